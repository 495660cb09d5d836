// Layer 1's synchronous part until it is built: the routines do nothing and
// the frame number stays 0.
#include "l1s.h"

void l1s58_9TdmaInterrupt() {}
void l1s60_0HandleResults() {}
u32 l1s7_1GetFramenum() { return 0; }
