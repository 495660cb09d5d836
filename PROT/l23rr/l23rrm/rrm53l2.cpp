// RR's use of LAPDm on the dedicated connection: the send sequence number
// N(SD) that RR writes into every MM and CM message sent on SAPI 0, and the
// release and suspension requests.
#include "rrm0int.h"

namespace {
enum : u8 { N_SD_BIT = 0x40, SAPI_3 = 3 };
enum : u16 { DEST_SAPI_0 = 0, DEST_SAPI_3 = 256 };
u16 Instance(bool vp_Sapi3) { return static_cast<u16>(u16{PROCESS_L2M} + (vp_Sapi3 ? DEST_SAPI_3 : DEST_SAPI_0)); }
}  // namespace

u8 v_rrm_SendStateVariable;

void rrm53_ClearSendState(u8* pp_L3, u8 vp_Length) {
  if (vp_Length >= 2) pp_L3[1] = static_cast<u8>(pp_L3[1] & ~N_SD_BIT);
  v_rrm_SendStateVariable = 1;
}

u16 rrm53_12PreDlDataReq() {
  auto* pl_Req = rrm_BodyAs<T_rr_data_req>(p_rrm_InFsmMsgPtr);
  if (pl_Req->sapi == SAPI_3) return DEST_SAPI_3;
  if (pl_Req->length >= 2) {
    pl_Req->msg[1] = static_cast<u8>((pl_Req->msg[1] & ~N_SD_BIT) | (v_rrm_SendStateVariable != 0 ? N_SD_BIT : 0));
  }
  v_rrm_SendStateVariable ^= 1;
  return DEST_SAPI_0;
}

void rrm53_SendDlDataReq() {
  const u16 vl_Dest = rrm53_12PreDlDataReq();
  rrm51_05PutReceivedMessage(static_cast<u16>(vl_Dest + PROCESS_L2M), DL_DATA_REQ);
}

void rrm53_03CreDlReleaseReq(u8 vp_Mode, u8 vp_Sapi) {
  auto* b = rrm_Build<T_dl_release_req>(DL_RELEASE_REQ, Instance(vp_Sapi == SAPI_3));
  b->sapi = vp_Sapi;
  b->mode = vp_Mode;
  rrm51_04PutMessageBuffer();
}

void rrm53_05CreDlSuspendReq() { rrm_SendEmpty(DL_SUSPEND_REQ, Instance(false)); }

void rrm53_06CreMdlReleaseReq(u8 vp_Sapi3) { rrm_SendEmpty(MDL_RELEASE_REQ, Instance(vp_Sapi3 != 0)); }
