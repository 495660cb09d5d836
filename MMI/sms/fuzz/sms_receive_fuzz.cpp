// Receive and report indications into the index and its texts. Input:
// byte 0 the hook code (receive, report, waiting), byte 1 the SIM position
// and the rest the indication's body, which is also the record image at
// that position; repeated while input lasts, then every entry is read.
#include <algorithm>
#include <cstring>

#include "fuzzgd.h"
#include "rtkgener.h"
#include "smsfuzz.h"

namespace {
alignas(8) u8 a_Msg[sizeof(t_spm_AppiReceiveMsgInd)];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4000) return 0;
  if (!smsfuzz::Boot()) std::abort();
  gv_NbSimRecords = SPM_NB_SMS;
  sms1_3MeInit();
  static const u8 ka_Code[] = {IP_SMS_MSG_RECEIVE_IND, IP_SMS_STATUS_REPORT_RECEIVE_IND, IP_SMS_WAITING_IND,
                               IP_SMS_SERVICE_IND};
  size_t at = 0;
  while (at + 2 <= size) {
    const u8 code = ka_Code[data[at] % 4];
    const u8 pos = static_cast<u8>(data[at + 1] % (SPM_NB_SMS + 1));
    at += 2;
    const size_t n = std::min(size - at, sizeof a_Msg);
    std::memset(a_Msg, 0, sizeof a_Msg);
    std::memcpy(a_Msg, data + at, n);
    at += n;
    auto* m = reinterpret_cast<t_spm_AppiReceiveMsgInd*>(a_Msg);
    m->s_Header.s_FsmHeader.v_Length = static_cast<u16>(std::max<size_t>(n, sizeof(t_upv_AppiMsgHeader)));
    if (code == IP_SMS_MSG_RECEIVE_IND && m->v_PosInSim != 0) m->v_PosInSim = pos;
    if (pos != 0) {
      t_spm_RecordImage& i = a_spm_RecordImage[pos - 1];
      std::memcpy(&i, data + at - n, std::min(n, sizeof i));
      if (i.v_Status == SPM_FREE) i.v_Status = m->v_MessageStatus;
    }
    t_mcc mcc{};
    mcc.v_attrib2 = code;
    sms0_3ip(rtk_PtrToU32(a_Msg), &mcc);
    if (strnlen(ga_SmsClass_0_Text, sizeof ga_SmsClass_0_Text) >= sizeof ga_SmsClass_0_Text) std::abort();
    if (strnlen(ga_StatusReport, sizeof ga_StatusReport) >= sizeof ga_StatusReport) std::abort();
  }
  smsfuzz::Walk();
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
