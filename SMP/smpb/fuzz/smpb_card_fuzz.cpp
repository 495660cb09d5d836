// Phonebook files as they come back from flash, and searched strings as
// requests carry them: card files of any length and content (the card,
// its summary line, a second encoding of what was read), melody and
// picture table files, cards of any field contents to encode, and name,
// digit, number and e-mail searches over a small book. Nothing is read
// past a file or a field, a stored length that does not fit its field is
// refused, and what was accepted encodes again within the file size.
// Input: a mode byte, then the bytes of that mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzzkit.h"
#include "smpb.h"

namespace {
u16 Count(const u8* f) { return f[1] == 0xFF ? 0 : f[1]; }

void CheckCard(const t_smb_RecordSmartMapi& c) {
  FUZZ_CHECK(Count(c.a_Name) <= SMPB_NAME_CHARS && Count(c.a_FirstName) <= SMPB_NAME_CHARS, "name past its field");
  FUZZ_CHECK(Count(c.a_Note) <= SMPB_NOTE_CHARS, "note past its field");
  FUZZ_CHECK(strnlen(c.a_EmailAdress, SMPB_EMAIL_SIZE) < SMPB_EMAIL_SIZE, "e-mail without its end");
  FUZZ_CHECK(strnlen(c.a_EmailAdress2, SMPB_EMAIL_SIZE) < SMPB_EMAIL_SIZE, "e-mail without its end");
}

void Book() {
  smc0_0Init();
  std::memset(a_smb_SMPBIT, 0xFF, sizeof a_smb_SMPBIT);
  a_smb_ListConfig[SMPB_LIST_PB] = {0, 0, 'P'};
  const char16_t* names[] = {u"Adam", u"carl", u"\u4E2D", u"Zoe"};
  const char* numbers[] = {"0612345678", "+3312", "12*4", ""};
  for (int i = 0; i < 4; ++i) {
    t_smb_RecordSmartMapi c;
    std::memset(&c, 0, sizeof c);
    c.a_Name[1] = static_cast<u8>(std::char_traits<char16_t>::length(names[i]));
    for (u8 k = 0; k < c.a_Name[1]; ++k) {
      c.a_Name[2 + 2 * k] = static_cast<u8>(names[i][k] >> 8);
      c.a_Name[3 + 2 * k] = static_cast<u8>(names[i][k]);
    }
    std::strcpy(c.a_Number[0].s_PhoneNum.a_PhoneNumber, numbers[i]);
    std::strcpy(c.a_EmailAdress, "a@b");
    c.v_MelodySetting = c.v_GraphicSetting = 0xFF;
    t_smc_TableLine l;
    smb2_21ComputeSPCTLine(&c, static_cast<u16>(2 * i + 2), 40, &l);
    u16 n;
    smc0_1CreateSPCT(&l, &n);
    smb2_1AddSMPBITIndex(n);
    ++a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  }
  smb2_0SortSMPBIT();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_Init = [] {
    upv5_11InitUCSHashTable();
    return true;
  }();
  (void)s_Init;
  fuzzkit::Input in(data, size);
  const u8 vl_Mode = in.Byte();
  smb4_399InitSettingTable(SMPB_MELODY);
  smb4_399InitSettingTable(SMPB_GRAPHIC);
  std::vector<u8> b = in.Rest();
  if (b.size() > 8000) b.resize(8000);
  const u16 n = static_cast<u16>(b.size());
  switch (vl_Mode % 4) {
    case 0: {  // a card file
      smb4_250TestData(b.data(), n, "12.vcf");
      t_smb_RecordSmartMapi c;
      if (smb2_13EncodingFmmToMapi(b.data(), n, &c) != SMPB_DONE) break;
      CheckCard(c);
      t_smc_TableLine l;
      smb2_21ComputeSPCTLine(&c, c.v_LUID, n, &l);
      u8 e[SMPB_FILE_SIZE];
      u16 m = 0;
      if (smb2_14EncodingMapiToFmm(&c, &m, e, 0) == SMPB_DONE) {
        FUZZ_CHECK(m <= SMPB_FILE_SIZE, "card past the file size");
        t_smb_RecordSmartMapi d;
        FUZZ_CHECK(smb2_13EncodingFmmToMapi(e, m, &d) == SMPB_DONE, "own encoding refused");
      }
      break;
    }
    case 1: {  // a melody or picture table file
      const u8 t = vl_Mode & 4 ? SMPB_GRAPHIC : SMPB_MELODY;
      if (!smb4_421DecodeTable(t, b.data(), n)) break;
      FUZZ_CHECK(a_smb_Assoc[t].v_Max <= SMPB_ASSOC_MAX, "table past its entries");
      static u8 s_Out[6 + SMPB_ASSOC_ENTRY * SMPB_ASSOC_MAX];
      FUZZ_CHECK(smb4_420EncodeTable(t, s_Out, sizeof s_Out) == n, "table length changed");
      char f[SMPB_FILE_NAME_SIZE] = "x.mid";
      const u16 i = smb4_400FindSettingInRam(t, f, 0x0C12, true);
      if (i != SMPB_NO_ENTRY) smb4_405DeleteSettingInRam(t, static_cast<u16>(0xF000 | i));
      break;
    }
    case 2: {  // a card of any field contents to encode
      t_smb_RecordSmartMapi c;
      std::memset(&c, 0xFF, sizeof c);
      if (!b.empty()) std::memcpy(&c, b.data(), std::min<size_t>(b.size(), sizeof c));
      u8 e[SMPB_FILE_SIZE];
      u16 m = 0;
      if (smb2_14EncodingMapiToFmm(&c, &m, e, static_cast<u8>(vl_Mode >> 2 & 3)) != SMPB_DONE) break;
      FUZZ_CHECK(m <= SMPB_FILE_SIZE, "card past the file size");
      t_smb_RecordSmartMapi d;
      FUZZ_CHECK(smb2_13EncodingFmmToMapi(e, m, &d) == SMPB_DONE, "own encoding refused");
      CheckCard(d);
      break;
    }
    default: {  // searched strings
      Book();
      char s[42];
      std::memset(s, 0, sizeof s);
      if (!b.empty()) std::memcpy(s, b.data(), std::min<size_t>(b.size(), sizeof s));
      const u16 full = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
      const u8 type = static_cast<u8>(2 + (vl_Mode >> 2) % 6);
      const u16 start = static_cast<u16>((vl_Mode >> 5) % (full + 1));
      u16 p = 0xFFFF;
      if (smb4_200ManageAlphaResearch(type, s, static_cast<u8>(vl_Mode & 0x80 ? 2 : 0), start, full, a_smb_SMPBIT, &p))
        FUZZ_CHECK(p < full, "name search past the book");
      s[41] = 0;
      if (smb4_201ManageDigitResearch(s, start, full, a_smb_SMPBIT, &p)) FUZZ_CHECK(p < full, "digit search");
      if (smb4_202ManagePhoneResearch(s, start, full, a_smb_SMPBIT, &p)) FUZZ_CHECK(p < full, "number search");
      char e[75];
      std::memset(e, 0, sizeof e);
      if (!b.empty()) std::memcpy(e, b.data(), std::min<size_t>(b.size(), sizeof e));
      u16 line;
      if (smb4_210SearchByEmail(1, e, start, &line) == 0xFF) FUZZ_CHECK(line < SMC_TABLE_ROWS, "e-mail search");
      break;
    }
  }
  return 0;
}
