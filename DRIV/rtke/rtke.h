// The kernel: what every other module may call.
#pragma once

#include "rtkcore.h"
#include "rtkmsg.h"
#include "rtkproc.h"
#include "rtktimer.h"
