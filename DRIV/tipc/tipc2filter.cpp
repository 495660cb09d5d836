// The forwarding filter offered every object the MMI receives. The message
// families it forwards to the master are not built yet: the MMI keeps every
// object.
#include "tipc.h"

u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }
