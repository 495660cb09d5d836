// The MMS module's reply processing and the user melody's header: messages
// of the MMS processes of any operation the module processes, any body and
// any length, among headers of any content with any file size. A header
// the parser takes names a plain file with ".imy" within the 44-byte field
// and a length within the file; no message ends in a blocking report.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "mmsdal.h"
#include "mmshook.h"
#include "mmssm.h"
#include "rtkmsgtest.h"

// This rig has no file system: the MMS memory is never full.
u8 mms3_75IsMemoryFull() { return 0; }

namespace {
const t_OperationType kOps[] = {
    MAPI_MMSCTR_DAL_INIT_REQ, MAPI_MMSCTR_GENERAL_INFORMATION_IND, MAPI_MMSDAL_NOTIFY_IND,
    MAPI_MMSDAL_NOTIFY_MSG_CHANGE_IND, MAPI_MMSDAL_BEGIN_RETRIEVAL_IND, MAPI_MMSDAL_END_RETRIEVAL_IND,
    MAPI_MMSDAL_BEGIN_ACK_IND, MAPI_MMSDAL_END_ACK_IND, MAPI_MMSDAL_DELETENOTI_IND, MAPI_MMSSM_START_SEND_IND,
    MAPI_MMSSM_START_RETRIEVE_IND, 0x4D01, 0x4D09, 0x4D29, 0x4D11, MAPI_MMSCTR_GET_MESSAGE_CNF,
    MAPI_MMSCTR_GET_MESSAGE_ERR, MAPI_MMSCTR_EDIT_SEND_CNF, MAPI_MMSCTR_EDIT_SEND_ERR, 0x7E89, 0x7E81, 0x7ED1,
    0x7EB9, 0x7E01, 0x1234,
};

void Drain() {
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
}

void Header(fuzzkit::Input& in) {
  const std::vector<u8> h = in.Chunk();
  s32 vl_Size = 0;
  const std::vector<u8> s = in.Chunk();
  if (!s.empty()) std::memcpy(&vl_Size, s.data(), std::min<size_t>(s.size(), sizeof vl_Size));
  char al_Name[44];
  std::memset(al_Name, 0x55, sizeof al_Name);
  u32 vl_Length = 0;
  if (!mms0_20ParseMelodyHeader(h.data(), static_cast<u32>(h.size()), vl_Size, al_Name, &vl_Length)) return;
  const size_t n = strnlen(al_Name, sizeof al_Name);
  FUZZ_CHECK(n < sizeof al_Name && n > 4, "name not terminated in its field");
  FUZZ_CHECK(std::strcmp(al_Name + n - 4, ".imy") == 0, "no .imy");
  const std::string vl_Base(al_Name, n - 4);
  FUZZ_CHECK(vl_Base.find('/') == std::string::npos && vl_Base != "." && vl_Base != "..", "not a plain name");
  FUZZ_CHECK(vl_Length != 0 && vl_Length <= static_cast<u32>(vl_Size) - MMS_MELODY_HEADER, "length past the file");
}

void Reply(fuzzkit::Input& in) {
  const t_OperationType vl_Op = kOps[in.Byte() % std::size(kOps)];
  const std::vector<u8> body = in.Chunk();
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + std::min<size_t>(body.size(), 200));
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
  if (m == nullptr) std::abort();
  std::memset(m, 0, sizeof *m);
  if (!body.empty()) std::memcpy(m + 1, body.data(), vl_Length - sizeof(t_MsgHeader));
  m->v_Length = vl_Length;
  m->v_OperationType = vl_Op;
  mms3_51ProcessOperation(m);
  RtkReleaseMemory(m);
  Drain();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 800) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  mms0_0init();
  fuzzkit::Input in(data, size);
  while (!in.Empty()) {
    if (in.Byte() % 2 == 0)
      Header(in);
    else
      Reply(in);
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}

FUZZ_SEEDS([] {
  std::vector<u8> h(1, 0);
  std::vector<u8> hdr(56, 0);
  std::memcpy(hdr.data() + 15, "Tune", 4);
  hdr[52] = 6;
  h.push_back(56);
  h.insert(h.end(), hdr.begin(), hdr.end());
  h.insert(h.end(), {4, 62, 0, 0, 0});
  fuzzkit::WriteSeed("melody_header", h);
  fuzzkit::WriteSeed("retrieval_end", {1, 11, 20, 0, 0, 0x4C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12});
  fuzzkit::WriteSeed("notification", {1, 2, 16, 0x34, 0x12, 0, 0, 0, 1, 0, 0, 0, 0, 46, 0, 3, 2, 0, 0});
})
