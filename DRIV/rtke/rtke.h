// The kernel: what every other module may call.
#pragma once

#include "rtkcore.h"
