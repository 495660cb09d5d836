// Received segments: chunks of first octet, TP-DCS, TP-UDL and user data
// (up to 140 bytes, the rest zero), parsed as one message. A message that
// parses goes to editor form and is packed; its segments parse again. After
// each message is destroyed the heap holds what it held before.
#include <cstring>
#include <vector>

#include "emsdevice.h"
#include "emshost.h"
#include "emsui.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emshost::Reset();
  FUZZ_CHECK(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE), "heap");
  ResetEMSTagOps(&gHeadTOp);
  const u16 blocks = MemMgr_BlockCount();
  fuzzkit::Input in(data, size);
  std::vector<SMS_PACKET> segs;
  while (!in.Empty() && segs.size() < 12) {
    SMS_PACKET p;
    std::memset(&p, 0, sizeof p);
    p.TPDUData.iHeaderByte1 = in.Byte();
    p.TPDUData.iDCS = in.Byte();
    p.TPDUData.iUserDataLength = in.Byte();
    const std::vector<u8> ud = in.Chunk();
    if (!ud.empty()) std::memcpy(p.TPDUData.iUserData, ud.data(), ud.size() < (size_t)SMS_USER_DATA ? ud.size() : (size_t)SMS_USER_DATA);
    segs.push_back(p);
  }
  std::vector<SMS_PACKET*> ptrs;
  for (auto& s : segs) ptrs.push_back(&s);
  EMSTagOps* ops = nullptr;
  const ESTATUS r = EMSParser_ParseFromPDUArray(ptrs.data(), (MUint)ptrs.size(), &ops);
  if (r != ENoError) {
    FUZZ_CHECK(gHeadTOp.EMSInfoList == nullptr && gHeadTOp.VanillaText == nullptr, "a failed parse kept a result");
    FUZZ_CHECK(MemMgr_BlockCount() == blocks, "a failed parse kept memory");
    return 0;
  }
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next)
    FUZZ_CHECK(t->next == nullptr || t->Position <= t->next->Position, "tags out of order");
  if (TagManager_PostParse(ops) == ENoError) {
    SMS_PACKET_LIST* out = nullptr;
    if (EMS_Packer(ops, &out, 0) == ENoError) {
      std::vector<SMS_PACKET> again;
      for (SMS_PACKET_LIST* l = out; l != nullptr; l = l->next) {
        again.push_back(l->SmsPacket);
        FUZZ_CHECK(l->SmsPacket.TPDUData.iUserDataLength <= 160, "a packed segment too long");
      }
      FreeSMS_PACKET_LIST(out);
      // The first message is kept aside while the packed one is parsed.
      EMSTagOps first = gHeadTOp;
      ResetEMSTagOps(&gHeadTOp);
      std::vector<SMS_PACKET*> p2;
      for (auto& s : again) p2.push_back(&s);
      EMSTagOps* back = nullptr;
      const ESTATUS r2 = EMSParser_ParseFromPDUArray(p2.data(), (MUint)p2.size(), &back);
      FUZZ_CHECK(r2 == ENoError || r2 == EOutOfMemory, "a packed message did not parse");
      DestroyEMSTagOps(&gHeadTOp);
      gHeadTOp = first;
    } else {
      FreeSMS_PACKET_LIST(out);
    }
  }
  DestroyEMSTagOps(&gHeadTOp);
  ResetEMSTagOps(&gHeadTOp);
  FUZZ_CHECK(MemMgr_BlockCount() == blocks, "a message kept memory");
  return 0;
}
