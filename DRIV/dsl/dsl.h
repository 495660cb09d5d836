// Serial data link: the AT and data byte stream on UART0.
#pragma once

#include "rtkgener.h"

void dsl0_9ActivatedDriver();
void dsl0_8DeactivatedDriver();
