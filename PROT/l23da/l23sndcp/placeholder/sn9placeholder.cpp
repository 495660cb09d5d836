// SNDCP until it is built: no NSAPI has an entity.
#include "sndcp.h"

void sn3_03GetNbBytes(u8, u32* pp_Received, u32* pp_Sent) {
  *pp_Received = 0xFFFFFFFF;
  *pp_Sent = 0xFFFFFFFF;
}
