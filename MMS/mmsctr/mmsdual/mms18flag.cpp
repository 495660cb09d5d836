// The master's trace switch, read by the trace service: in a file of its
// own, so a program that takes only the switch takes nothing else.
#include "mmsdual.h"

u8 gb_TraceToMaster;  // 1: the master asked for trace texts
