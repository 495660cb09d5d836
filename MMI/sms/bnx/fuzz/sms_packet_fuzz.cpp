// Any 176 bytes as the engine's short-message record (field order) encoded
// to a TPDU and read back; the same bytes as a received TPDU (and centre
// address) read, encoded and read again. A TPDU that reads must give back
// the same record. The bytes also as the supervisor's DELIVER and SUBMIT
// records and as a record's text: what encodes stays in its fields and a
// DELIVER written reads back.
#include <cstdlib>
#include <cstring>

#include "bnxtpdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SMS_PACKET p;
  std::memset(&p, 0, sizeof p);
  std::memcpy(&p, data, std::min(size, sizeof p));
  u8 raw[200];
  const u32 n = Bnx_PacketToRaw(&p, raw, sizeof raw);
  if (n > sizeof raw) std::abort();
  if (n != 0) {
    SMS_PACKET q;
    if (Bnx_RawToPacket(nullptr, 0, raw, n, &q) == BNX_OK) {
      u8 again[200];
      if (Bnx_PacketToRaw(&q, again, sizeof again) != n || std::memcmp(raw, again, n) != 0) std::abort();
    }
  }
  // The input as centre address (first 12 bytes) and TPDU (the rest).
  const u32 sca = static_cast<u32>(std::min<size_t>(size, 12));
  SMS_PACKET r;
  if (Bnx_RawToPacket(data, sca, data + sca, static_cast<u32>(size - sca), &r) == BNX_OK) {
    const u32 k = Bnx_PacketToRaw(&r, raw, sizeof raw);
    if (k == 0 || k > size - sca || std::memcmp(raw + 1, data + sca + 1, k - 1) != 0) std::abort();
  }
  t_upv_ShortPhoneNumber num;
  if (Brenix_DecodeTPDUAddress(data, static_cast<u32>(size), &num) > size) std::abort();
  if (num.a_PhoneNumber[sizeof num.a_PhoneNumber - 1] != 0) std::abort();

  t_spm_DeliverMessageTPDU d;
  std::memset(&d, 0, sizeof d);
  std::memcpy(&d, data, std::min(size, sizeof d));
  d.s_OriAdd.a_PhoneNumber[sizeof d.s_OriAdd.a_PhoneNumber - 1] = 0;
  u8 tpdu[164];
  if (const u32 k = Brenix_EncodeDeliverTPDU(&d, tpdu, sizeof tpdu); k != 0) {
    if (k > sizeof tpdu) std::abort();
    SMS_PACKET back;
    if (Bnx_RawToPacket(nullptr, 0, tpdu, k, &back) != BNX_OK) std::abort();
  }
  t_spm_SubmitMessageTPDU sm;
  std::memset(&sm, 0, sizeof sm);
  std::memcpy(&sm, data, std::min(size, sizeof sm));
  sm.s_DestAdd.a_PhoneNumber[sizeof sm.s_DestAdd.a_PhoneNumber - 1] = 0;
  SMS_PACKET pc;
  if (Tolvo_SMS_ME_ReadEncode(&sm, &pc) && pc.TPDUData.iOrigAddrLen > 20) std::abort();
  u8 build[161];
  if (ConvBuildMessage(&p, build) > sizeof build) std::abort();
  char text[162] = {};
  std::memcpy(text, data, std::min<size_t>(size, 161));
  for (u8 a = 0; a < 3; ++a) {
    u8 ud[141];
    const u8 udl = Brenix_EncodeUserData(text, ud, a);
    if (udl > (a == 0 ? 160 : 140) || (udl != 0 && ud[0] != udl)) std::abort();
  }
  return 0;
}
