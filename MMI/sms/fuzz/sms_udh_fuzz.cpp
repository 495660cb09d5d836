// A user-data header of any length and content, then the same bytes as a
// received packet's TPDU: decoded and classed. Input: the header (its
// first byte the header length; cut or padded with zeros to that length).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "smsint.h"
#include "spm0int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Exactly the bytes the header length announces.
  std::vector<u8> h(data, data + size);
  h.resize(h[0] + 1u, 0);
  t_SmsUdhDecode d{};
  const bool ok = sms2_34DecodeSmsUdh(&d, h.data());
  if (h[0] >= 161 && ok) std::abort();
  if (d.v_ConcatPresent != ((d.v_Flags & (SMS_UDH_CONCAT_8 | SMS_UDH_CONCAT_16)) != 0)) std::abort();
  SMS_PACKET p;
  std::memset(&p, 0xFF, sizeof p);
  std::memcpy(p.a_Tpdu, data, std::min<size_t>(size, sizeof p.a_Tpdu));
  const t_SmsMsgType k = sms2_35DecodeMessageType(&p);
  if (k >= SMS_TYPE_NONE) std::abort();
  sms2_36CheckCompatibleMessage(&p);
  return 0;
}
