// Message families between local messages and IPC messages. None is built
// yet: no local message encodes (the link process drops it) and no IPC
// message from the master decodes.
#include "tipclink.h"

u8 Tipc2_01MakeMmiTxMsg(t_RtkObject*, TipcMsg** pp_Out) {
  *pp_Out = nullptr;
  return 0;
}

u8 Tipc2_02MakeMmiRxMsg(const u8*, u16) { return 0; }
