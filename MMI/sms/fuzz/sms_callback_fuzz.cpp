// Callback-URL texts of any content: the header check on each basic form,
// the field decoder over exactly the bytes given, and a SIM message with
// that user data decoded from the index. Input: a first byte selecting
// the alphabet (mod 3), then the text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "smsint.h"
#include "spm0int.h"
#include "smsscan.h"

namespace {
void Now(char* pp_Out, size_t vp_Room) { std::snprintf(pp_Out, vp_Room, "2026-12-16T05:00:00Z"); }
bool Ended(const char* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  gp_sms_NowText = Now;
  const u8 vl_Alphabet = data[0] % 3;
  const size_t n = std::min<size_t>(size - 1, 0xFFFF);
  std::unique_ptr<char[]> text(new char[n == 0 ? 1 : n]);
  std::memcpy(text.get(), data + 1, n);

  t_SmsCallbackUrlFlag f;
  sms5_10GetURLComponent(text.get(), static_cast<u16>(n), &f);
  if (!Ended(f.a_URL, sizeof f.a_URL) || !Ended(f.a_Message, sizeof f.a_Message)) std::abort();
  char out[16];
  if (sms5_15ConvStr(text.get(), static_cast<u16>(n), out, sizeof out) && std::strlen(out) != n) std::abort();

  char ud[SPM_UD_MAX] = {};
  std::memcpy(ud, data + 1, std::min<size_t>(n, sizeof ud));
  sms5_13CheckCallbackUrl(ud, vl_Alphabet);

  // The same user data in a SIM record of the inbox.
  sms3_67InitMenuTable(true);
  gv_NbSimRecords = 1;
  t_spm_RecordImage& r = a_spm_RecordImage[0];
  std::memset(&r, 0, sizeof r);
  r.v_Status = SPM_TO_BE_READ;
  r.u_SmsTPDU.s_Deliver.s_DCS = {vl_Alphabet, 4};
  std::memcpy(r.u_SmsTPDU.s_Deliver.a_UserData, ud, sizeof ud);
  std::strcpy(r.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "1002");
  sms3_01SmsInsertMsgIntoMenuTable(&r, 1, 0);
  char shown[SMS_CBURL_TEXT];
  for (u16 pos : {u16{0}, u16{1}, u16{300}}) {
    sms5_14DecodeCallbackUrlData(SMS_LIST_INBOX, pos, shown, &f);
    if (!Ended(shown, sizeof shown)) std::abort();
  }
  sms3_67InitMenuTable(true);
  return 0;
}
