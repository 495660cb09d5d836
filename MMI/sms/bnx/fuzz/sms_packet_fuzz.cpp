// Any 176 bytes as the engine's short-message record (field order) encoded
// to a TPDU and read back; the same bytes as a received TPDU (and centre
// address) read, encoded and read again. A TPDU that reads must give back
// the same record.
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
  return 0;
}
