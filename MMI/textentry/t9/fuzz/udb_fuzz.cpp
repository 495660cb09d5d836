// Block 0x1972 of any content (the first byte chooses whether its header
// is made valid so the kit reads the records), then operations: a kind byte
// (modulo 5) and a chunk of UTF-16LE text: 0 add a word, 1 scan a text,
// 2 list every word, 3 delete a word, 4 save and read the block again.
// Every word listed stays within the block, the header's area length never
// passes it and words come back as they were added.
#include <cstring>

#include "fixture.h"
#include "fuzzkit.h"
#include "hfda.h"
#include "hostt9.h"
#include "rtkmsgtest.h"
#include "t9glue.h"

namespace {

std::vector<u16> Chars(const std::vector<u8>& b) {
  std::vector<u16> w;
  for (size_t i = 0; i + 1 < b.size(); i += 2) w.push_back(static_cast<u16>(b[i] | b[i + 1] << 8));
  return w;
}

std::vector<u8> Text(const char* s) {
  std::vector<u8> b;
  for (; *s != 0; ++s) b.push_back(static_cast<u8>(*s)), b.push_back(0);
  return b;
}

void WriteSeeds() {
  std::vector<u8> seed = {1};
  seed.resize(1 + 1024);
  for (const char* w : {"zork", "blorp"}) {
    const std::vector<u8> t = Text(w);
    seed.push_back(0);
    seed.push_back(static_cast<u8>(t.size()));
    seed.insert(seed.end(), t.begin(), t.end());
  }
  const std::vector<u8> scan = Text("good quux home");
  seed.push_back(1);
  seed.push_back(static_cast<u8>(scan.size()));
  seed.insert(seed.end(), scan.begin(), scan.end());
  seed.insert(seed.end(), {2, 0, 4, 0, 2, 0});
  fuzzkit::WriteSeed("add-scan-list", seed);
  std::vector<u8> full = {1};
  full.resize(1 + 1024, 0x41);
  full[1 + 10] = 0xF0, full[1 + 11] = 0x03;  // area length 1008
  full.insert(full.end(), {2, 0, 3, 2, 0x41, 0x41, 2, 0});
  fuzzkit::WriteSeed("records-to-the-end", full);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  hostt9::Install();
  const u8 valid = in.Byte();
  std::vector<u8> block = in.Bytes(1024);
  block.resize(1024);
  if ((valid & 1) != 0) {
    block[0] = 0x00, block[1] = 0x04;  // 1024
    block[6] = 15, block[7] = 0;
  }
  hfd2_31SaveBlockNameInRamImage(T9_UDB_BLOCK, block.data());
  T9ResInit();
  T9FieldInfo* f = T9NewFieldInfo();
  GeneralPhoneState* s = T9NewPhoneState();
  FUZZ_CHECK(f != nullptr && s != nullptr, "records");
  SetT9FieldInfo(f);
  SetT9InputState(s);
  FUZZ_CHECK(InitializePhone(s, ENGLISH_T9_MODULE, 40) == 0, "start");

  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const u8 kind = in.Byte() % 5;
    std::vector<u16> w = Chars(in.Chunk());
    switch (kind) {
      case 0: {
        const u16 st = T9AddWordToUdb(f, w.data(), static_cast<u32>(w.size()));
        if (st == 0 && !w.empty()) FUZZ_CHECK(hostt9::UdbHas(f->pUdbInfo, w.data(), static_cast<u32>(w.size())), "added word found");
        break;
      }
      case 1:
        T9ScanForUdbWords(f, w.data(), static_cast<u32>(w.size()));
        break;
      case 2: {
        u32 count = 0;
        T9GetUdbWordCount(f, &count);
        u16 out[hostt9::UDB_MAX_WORD];
        u32 len = 0, index = 0, listed = 0;
        if (T9GetFirstUdbWord(f, out, hostt9::UDB_MAX_WORD, &len) == 0) {
          ++listed;
          index = 1;
          while (T9GetNextUdbWord(f, out, hostt9::UDB_MAX_WORD, &len, &index) == 0) {
            FUZZ_CHECK(len >= 1 && len <= hostt9::UDB_MAX_WORD, "word length");
            ++listed;
          }
        }
        FUZZ_CHECK(listed == count, "every counted word listed");
        break;
      }
      case 3:
        T9DeleteUdbWord(f, w.data(), static_cast<u32>(w.size()));
        break;
      default:
        FUZZ_CHECK(WriteUDBData(), "saved");
        AllocateT9UDB(1024, 1);
        break;
    }
    const T9UdbInfo* u = f->pUdbInfo;
    FUZZ_CHECK(u != nullptr && u->wDataSize == 1024, "database header");
    // Words the kit wrote are whole records inside the block.
    if (kind == 0 || kind == 1) FUZZ_CHECK(hostt9::UdbWordCount(u) <= (1024 - sizeof(T9UdbInfo)) / 4, "record count");
    // Typing over the database.
    for (int k : {PKEY_4, PKEY_6, PKEY_6, PKEY_3}) s->Module->HandleButtonUp(k);
    FUZZ_CHECK(f->nBufLen <= f->nBufLenMax && f->nCursor <= f->nBufLen, "text inside the field");
    T9Comm_ClearTxt();
  }
  DestroyPhone();
  while (gpTimer != nullptr) RemoveTimer(gpTimer);
  T9FreeRecords(f, s);
  return 0;
}
