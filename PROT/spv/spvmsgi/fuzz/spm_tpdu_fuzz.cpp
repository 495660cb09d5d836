// Short messages from the air and the SIM: byte 0 chooses the reader and a
// status, the rest is an encoded message ({SC address, TPDU} as a record
// or a CAPI parameter holds it), an EF SMSP record, a user-data header or a
// length-prefixed PDU for the PDU helpers. What decodes is encoded again
// and the encoding decoded once more.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "sms.h"
#include "spvmsgi.h"

namespace {

void Message(const std::vector<u8>& b, u8 vp_Status) {
  t_spm_Sms s;
  spm2_5DecodeSms(b.data(), static_cast<u16>(b.size()), &s, vp_Status, SPM_UD_RAW);
  if (s.v_Status != SPM_READ && s.v_Status != SPM_TO_BE_READ && s.v_Status != SPM_SENT &&
      s.v_Status != SPM_TO_BE_SENT)
    return;
  u8 pdu[SPM_PDU_MAX];
  const u16 n = spm2_35EncodeSms(&s, pdu);
  if (n == 0) return;
  if (n > SPM_PDU_MAX || pdu[0] + 1u != n) std::abort();
  t_spm_Sms again;
  spm2_5DecodeSms(pdu + 1, pdu[0], &again, s.v_Status, SPM_UD_RAW);
  spm2_108GetLengthOfTpduSms(pdu);
}

void Smsp(const std::vector<u8>& b) {
  v_spm_SmspAlphaIdLength = b.size() > SPM_SMSP_FIXED ? static_cast<u8>(std::min<size_t>(b.size() - 28, 227)) : 0;
  t_spm_Smsp p;
  spm2_6DecodeSmsp(b.data(), static_cast<u16>(b.size()), &p);
  std::vector<u8> rec(v_spm_SmspAlphaIdLength + SPM_SMSP_FIXED);
  spm2_79EncodeSmsp(&p, rec.data());
}

void Header(const std::vector<u8>& b) {
  if (b.empty() || b[0] + 1u > b.size()) return;
  t_SmsUdhDecode d;
  sms2_34DecodeSmsUdh(&d, b.data());
}

void Pdu(const std::vector<u8>& b) {
  if (b.empty()) return;
  u8 pdu[SPM_PDU_MAX];
  std::memset(pdu, 0xFF, sizeof pdu);
  std::memcpy(pdu, b.data(), std::min<size_t>(b.size(), sizeof pdu));
  spm2_155GetTypePDU(pdu);
  spm2_157GetPosVPInSmsSubmitPDU(pdu);
  spm2_158GetPosUDLInSmsSubmitPDU(pdu);
  spm2_108GetLengthOfTpduSms(pdu);
  u8 out[SPM_UD_MAX + sizeof(t_upv_ShortPhoneNumber) + sizeof(t_spm_TimeInfo)];
  for (u8 sel : {SPM_EL_FLAGS, SPM_EL_ORIGINATOR, SPM_EL_DCS, SPM_EL_SCA, SPM_EL_SCTS, SPM_EL_USER_DATA})
    if (spm2_155GetTypePDU(pdu) == SPM_PDU_DELIVER) spm2_100ExtractElementInEncodedSms(pdu, out, sel);
  for (u8 sel : {SPM_EL_FLAGS, SPM_EL_DCS, SPM_EL_MR, SPM_EL_DESTINATION, SPM_EL_SCA})
    if (spm2_155GetTypePDU(pdu) == SPM_PDU_SUBMIT) spm2_100ExtractElementInEncodedSms(pdu, out, sel);
  const t_upv_ShortPhoneNumber sca = {0x91, 0, "+4478"};
  spm2_101EncodeNewScaInLengthAndMsgPdu(pdu, &sca);
  u8 rec[SPM_RECORD_LENGTH];
  std::memset(rec, 0xFF, sizeof rec);
  std::memcpy(rec, b.data(), std::min<size_t>(b.size(), sizeof rec));
  if (spm2_155GetTypePDU(pdu) != SPM_PDU_OTHER) spm2_110EncodeNewScaInStatusAndMsgPdu(rec, &sca);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 400) return 0;
  fixture_PowerOn();
  // The bytes in a block of their exact length, so that a read past them is seen.
  const std::vector<u8> b(data + 1, data + size);
  static const u8 ka_Status[] = {SPM_STATUS_UNKNOWN, SPM_READ, SPM_TO_BE_READ, SPM_SENT, SPM_TO_BE_SENT};
  switch (data[0] % 4) {
    case 0: Message(b, ka_Status[(data[0] >> 2) % 5]); break;
    case 1: Smsp(b); break;
    case 2: Header(b); break;
    default: Pdu(b); break;
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
