// What later issues of the SMS module build, in its least form: no image
// is ever loaded,
// texts are copied as they stand, the engine is not started. The iMelody
// conversion is the device layer's.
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

// ---------------------------------------------------------------- the link's requests

u8 ga_sms_LinkReq[SMS_LINK_REQ_SIZE];
u16 gv_sms_LinkReqLength;
