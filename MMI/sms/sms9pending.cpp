// What later issues of the SMS module build, in its least form: no image
// is ever loaded,
// texts are copied as they stand, the engine is not started. The iMelody
// conversion is the device layer's. The PC-companion scripts end at once.
#include <algorithm>
#include <cstring>

#include "sms7media.h"
#include "smsint.h"

bool ForbidKeyImageNavi;

void sms_ModuleInitPending() {}

void sms_0CopyAndDeleteSpace(char* pp_To, size_t vp_Room, const u8* pp_From, size_t vp_Length) {
  if (vp_Room == 0) return;
  const size_t n = std::min(vp_Length, vp_Room - 1);
  std::memcpy(pp_To, pp_From, n);
  pp_To[n] = 0;
}

// ---------------------------------------------------------------- plug-in entries and scripts

// The PC-companion scripts of the media folders.
const t_mcc mcc_sms_exec_fscd_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_exec_fsci_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_exec_fsdi_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_exec_fsdl_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_exec_fsfe_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_exec_fsfr_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_exec_fsfw_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_exec_fssl_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_read_fscd_req[] = {MCC_PLACEHOLDER};
const t_mcc mcc_sms_read_fsif_req[] = {MCC_PLACEHOLDER};
u8 ga_sms_LinkReq[SMS_LINK_REQ_SIZE];
u16 gv_sms_LinkReqLength;
