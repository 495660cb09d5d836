// The index file after a crash: any bytes as the index, body files of ids 2
// to 9 in every folder. The store starts on it without reading past a
// record, keeps only what it could read, and the index it writes reads back
// to the same index; it releases all its memory when it stops.
#include <vector>

#include "fuzzkit.h"
#include "mmsdevtest.h"
#include "mmstore.h"
#include "dalrun.h"

namespace {

std::vector<u8> StartAndStop() {
  FUZZ_CHECK(mmsdevtest::StartEngine() == V3_ENoError, "the engine did not start");
  for (const MM_S_MESSAGE_NODE* n = mm_message_list.pHead; n != nullptr; n = n->pNext)
    FUZZ_CHECK(n->header.type < MT_NUM_MESSAGE_TYPES, "a record of an unknown type was kept");
  mmsdevtest::Rec().leaked.clear();
  DAL_ApplicationUnInitialise();
  FUZZ_CHECK(mmsdevtest::Rec().leaked.empty(), "the store kept memory");
  return mmsdevtest::FileBytes(EMlInbox, MM_INDEX_FILE_ID);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  fuzzkit::Input in(data, size);
  mmsdevtest::PutFile(EMlInbox, MM_INDEX_FILE_ID, in.Rest());
  const std::vector<u8> noParts = {0, 0};
  for (u8 folder = 1; folder <= 7; ++folder)
    for (u32 id = 2; id <= 9; ++id) mmsdevtest::PutFile(folder, id, noParts);
  const std::vector<u8> first = StartAndStop();
  const std::vector<u8> second = StartAndStop();
  FUZZ_CHECK(first == second, "the repaired index did not read back the same");
  return 0;
}
