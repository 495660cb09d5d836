// Received TPDUs: the first byte says whether a service-centre address comes
// first, then chunks (a length byte, then the bytes), each one TPDU in a
// buffer of its own size. Each is read into a packet and stored as a
// received segment. A packet read is written back and reads back the same;
// the store stays sound.
#include <cstring>
#include <vector>

#include "emshost.h"
#include "emsui.h"
#include "fuzzkit.h"

namespace {

bool SamePacket(const SMS_PACKET& a, const SMS_PACKET& b) {
  MByte x[SMS_PACKET_SIZE], y[SMS_PACKET_SIZE];
  SMS_PACKET_Encode(&a, x);
  SMS_PACKET_Encode(&b, y);
  return std::memcmp(x, y, sizeof x) == 0;
}

u32 StoredChecksum() {
  const MByte* b = emshost::StoreArea();
  return (u32)b[0] << 24 | (u32)b[1] << 16 | (u32)b[2] << 8 | b[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emshost::Reset();
  FUZZ_CHECK(MemMgr_Initialise(emshost::HeapArea(), 8192), "heap");
  FUZZ_CHECK(FS_Initialise(emshost::StoreArea(), 4096, 0) == EAsyncPending, "store start");
  emshost::Settle();
  FS_ReadFlash();
  FS_Blank();
  IniSettings_SetDefault();
  fuzzkit::Input in(data, size);
  const MBool withSCA = in.Byte() & 1;
  while (!in.Empty()) {
    const std::vector<u8> raw = in.Chunk();
    if (raw.empty()) continue;
    SMS_PACKET p;
    std::memset(&p, 0, sizeof p);
    const u32 blocks = MemMgr_BlockCount();
    if (BytestreamToSms(raw.data(), (u32)raw.size(), withSCA, &p) == ENoError) {
      MByte* out = nullptr;
      MByte len = 0;
      FUZZ_CHECK(SmsToBytestream(&p, withSCA, &out, &len) == ENoError, "a packet read could not be written");
      std::vector<u8> written(out, out + len);
      MemMgr_Deallocate(out);
      SMS_PACKET back;
      std::memset(&back, 0, sizeof back);
      FUZZ_CHECK(BytestreamToSms(written.data(), (u32)written.size(), withSCA, &back) == ENoError,
                 "a written packet did not read back");
      FUZZ_CHECK(SamePacket(p, back), "a written packet read back different");
    }
    FUZZ_CHECK(MemMgr_BlockCount() == blocks, "the codec kept memory");
    const u8* tpdu = raw.data();
    u32 tpduLen = (u32)raw.size();
    const u8* sca = nullptr;
    u32 scaLen = 0;
    if (withSCA) {
      scaLen = 1u + raw[0] < raw.size() ? 1u + raw[0] : (u32)raw.size();
      sca = raw.data();
      tpdu += scaLen;
      tpduLen -= scaLen;
    }
    std::vector<u8> own(tpdu, tpdu + tpduLen);  // exactly its size
    const MByte* parts[2] = {sca, own.empty() ? nullptr : own.data()};
    const u32 lens[2] = {scaLen, tpduLen};
    ESTATUS r = PDU_ASM_StoreSMSPacket(parts, lens, 1);
    FUZZ_CHECK(r == ENoError || r == EBadPDU || r == ENotEnoughSpaceForSMS || r == ENoMoreSlots,
               "an unexpected result of storing a segment");
    FUZZ_CHECK(FS_Checksum() == StoredChecksum(), "the store's checksum is wrong after storing");
    FUZZ_CHECK(MemMgr_BlockCount() == blocks, "storing kept memory");
  }
  return 0;
}
