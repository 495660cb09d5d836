// The serial link layer until it is built: there is no buffer to mark.
#include "sl3.h"

void sl303_03SetEndBufferFlag() {}
