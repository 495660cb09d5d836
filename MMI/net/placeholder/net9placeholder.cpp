// The network-selection application until it is built: no automatic
// selection running.
#include "net.h"

u8 gv_AutomaticSelectStatus;
u8 gv_DispCondition;
u8 gv_RegState;
