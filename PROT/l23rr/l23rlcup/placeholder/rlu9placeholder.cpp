// RLC uplink until it is built: it holds no frame.
#include "rlu.h"

bool rlu21_36IsBufferEmpty() { return true; }
