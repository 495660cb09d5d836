// Any UCS-2 names through the pinyin field (as the phonebook supervisor asks
// the spelling of each character) and through a Chinese text field (the
// spellings of each character, then keys and picks of module 7 or 9): a
// first byte chooses the module and the sub-language, then chunks of
// UTF-16LE names. Spellings stay within their buffers and end with 0, key
// buffer and page within their lengths, the text within the field.
#include <cstring>

#include "fixture.h"
#include "fuzzkit.h"
#include "hostt9.h"
#include "rtkmsgtest.h"
#include "t9glue.h"

namespace {

std::vector<u8> Name(std::initializer_list<u16> cs) {
  std::vector<u8> b;
  for (u16 c : cs) b.push_back(static_cast<u8>(c)), b.push_back(static_cast<u8>(c >> 8));
  return b;
}

void WriteSeeds() {
  std::vector<u8> seed = {0};
  for (const auto& n : {Name({0x5F20, 0x4E09}), Name({0x6211, 0x0041, 0x9EC4}), Name({0xD800, 0xFFFF, 0x4E00})}) {
    seed.push_back(static_cast<u8>(n.size()));
    seed.insert(seed.end(), n.begin(), n.end());
  }
  fuzzkit::WriteSeed("names", seed);
  seed[0] = 3;  // strokes, traditional
  fuzzkit::WriteSeed("names-strokes", seed);
}

const int k_Keys[] = {PKEY_0, PKEY_1, PKEY_2, PKEY_3, PKEY_4, PKEY_5, PKEY_6, PKEY_7, PKEY_8,     PKEY_9,
                      PKEY_STAR, PKEY_HASH, PKEY_CLEAR, PKEY_LEFT, PKEY_RIGHT, PKEY_UP, PKEY_DOWN, PKEY_SOFT};

bool Ended(const u8* b, u32 n) { return b != nullptr && std::memchr(b, 0, n) != nullptr; }

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  hostt9::Install();
  hostt9::Reset();
  T9ResInit();
  const u8 mode = in.Byte();
  // The pinyin field, as the supervisor sets it up.
  T9FieldInfo pinyin{};
  SetT9FieldInfoPinyin(&pinyin);
  FUZZ_CHECK(AllocateT9forPinyin(80) == 1 && AllocateT9ChineseforPinyin(50, 5, 128) == 1, "pinyin field");
  pinyin.nLdbNum = (mode & 2) != 0 ? 0x0100 : 0x0204;
  // A Chinese text field.
  T9FieldInfo* f = T9NewFieldInfo();
  GeneralPhoneState* s = T9NewPhoneState();
  FUZZ_CHECK(f != nullptr && s != nullptr, "records");
  SetT9FieldInfo(f);
  SetT9InputState(s);
  T9SetEditorCoding(T9_CODING_UTF8);
  s->TimerID = rtk_TimerIdentity(0, PROCESS_EDP, 0x37FF);
  const u32 module = (mode & 1) != 0 ? (mode & 2) != 0 ? TSTROKE_T9_MODULE : SSTROKE_T9_MODULE : PINYIN_T9_MODULE;
  FUZZ_CHECK(InitializePhone(s, module, 40) == 0, "start");
  if ((mode & 2) != 0 && module == PINYIN_T9_MODULE) {
    s->iSecondaryInputLanguage = 0x100;  // bopomofo
    s->Module->HandleInit(nullptr);
  }
  const T9AuxChineseInfo* c = static_cast<const T9AuxChineseInfo*>(f->uLangData);
  FUZZ_CHECK(c != nullptr, "Chinese record");

  for (int step = 0; step < 32 && !in.Empty(); ++step) {
    const std::vector<u8> b = in.Chunk();
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
      const u16 ch = static_cast<u16>(b[i] | b[i + 1] << 8);
      T9Event e{T9_EVT_PINYIN};
      e.data.psChar = &ch;
      if (T9HandleEvent(&pinyin, &e) == T9_SUCCESS) {
        const auto* pc = static_cast<const T9AuxChineseInfo*>(pinyin.uLangData);
        FUZZ_CHECK(Ended(pc->pbSpellBuf, pc->nSpellBufLenMax), "pinyin spelling ended");
        for (const u8* p = pc->pbSpellBuf; *p != 0; ++p) FUZZ_CHECK((*p >= 'a' && *p <= 'z') || *p == ' ', "letters only");
      }
      T9GetCharSpell(ch);
      FUZZ_CHECK(Ended(c->pbSpellBuf, c->nSpellBufLenMax), "spell buffer ended");
      char spell[16];
      FUZZ_CHECK(T9GetSpellText(spell, sizeof spell) < sizeof spell, "spelling text");
      // The character's low bits as a key.
      s->Module->HandleButtonUp(k_Keys[ch % (sizeof k_Keys / sizeof k_Keys[0])]);
      FUZZ_CHECK(c->nKeyBufLen <= c->nKeyBufLenMax, "key buffer");
      FUZZ_CHECK(c->nSelectPageLen <= c->nSelectPageMax, "page");
      FUZZ_CHECK(Ended(c->pbSpellBuf, c->nSpellBufLenMax), "spellings ended");
      FUZZ_CHECK(f->nBufLen <= f->nBufLenMax && f->nCursor <= f->nBufLen, "text inside the field");
    }
  }
  DestroyPhone();
  while (gpTimer != nullptr) RemoveTimer(gpTimer);
  T9FreeRecords(f, s);
  FUZZ_CHECK(DeallocateT9forPinyin() == 0, "buffers kept while the Chinese record is held");
  DeallocateT9ChineseforPinyin();
  DeallocateT9forPinyin();
  hostt9::Reset();
  return 0;
}
