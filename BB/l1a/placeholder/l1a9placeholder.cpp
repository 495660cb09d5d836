// Layer 1's task until it is built: its loop receives and drops.
#include "l1a.h"

#include "rtke.h"

u8 v_l1a_Mode;

void l1a0_2AsynchTask() {
  for (;;) {
    t_RtkObject sl_Object;
    if (RtkReceive(1, &sl_Object) == RTK_OK && sl_Object.v_TypeOfObj == RTK_OBJ_MESSAGE)
      RtkReleaseMemory(sl_Object.u_ReceivedObj.p_MessageAddress);
  }
}
