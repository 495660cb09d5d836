// The IP stack until it is built: its task receives and drops.
#include "ipstack.h"

#include "rtke.h"

void init_ipstack() {}

void run_ipstack() {
  for (;;) {
    t_RtkObject sl_Object;
    if (RtkReceive(13, &sl_Object) == RTK_OK && sl_Object.v_TypeOfObj == RTK_OBJ_MESSAGE)
      RtkReleaseMemory(sl_Object.u_ReceivedObj.p_MessageAddress);
  }
}
