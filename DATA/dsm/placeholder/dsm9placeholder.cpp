// The data services manager until it is built: there is never a data call,
// so pausing and resuming do nothing and a channel is refused only in the
// test-card case.
#include "dsm.h"

u8 v_dsm_TestSimCard;

void dsm1_03PauseReq() {}
void dsm1_04ResumeReq() {}

u8 dsm1_05ModifyReq(u8, u8 vp_ChannelMode) {
  return v_dsm_TestSimCard == 1 && (vp_ChannelMode == 0x0B || vp_ChannelMode == 0x13) ? 0 : 1;
}
