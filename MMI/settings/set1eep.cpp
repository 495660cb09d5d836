// Settings store: every user setting by item id, over the parameter
// blocks; the strtok of the settings texts; the text language from the
// SIM's country or a dialled country code.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "look.h"
#include "net.h"
#include "rapi.h"
#include "rtke.h"
#include "setint.h"
#include "spvpapi.h"
#include "ssmmi.h"
#include "tatmain.h"
#include "tipc.h"

// Maps numbered settings onto parameter blocks held in a RAM image, and picks the language of the
// texts. A read or write of an item finds its row through ItemOf, then goes to a bit field or a
// byte of a block; a write changes the image and hands the same block back to be saved. Reads
// answer with a pointer into static storage that later reads reuse, so a caller must take the
// value out before it reads again. The language functions turn a country match into an index,
// store it as an item and send the matching language code to the SPP process.
u8 gv_TextLanguage;

namespace {

// These are bits, so RW is 3 and an access of 0 refuses both directions.
enum : u8 { R = 1, W = 2, RW = R | W };
enum : u8 { FIELD = 0, BYTE = 1 };

// Where an item lives: a bit field of a big-endian word (index = word) or a
// byte (index = offset).
struct t_Item {
  // The index counts 32-bit words for a FIELD, so word 2 starts at byte 8, but counts bytes for a
  // BYTE. The shift is taken from the least significant bit of the word once it has been read as
  // big-endian.
  u16 v_Block;
  u8 v_Kind, v_Index, v_Width, v_Shift, v_Access;
};

// With access 0, reading such an item gives 0 and writing it raises the non-blocking defence.
constexpr t_Item k_None = {0, 0, 0, 0, 0, 0};
constexpr t_Item F(u16 b, u8 word, u8 width, u8 shift, u8 access = RW) { return {b, FIELD, word, width, shift, access}; }
// The width of 8 makes the mask in set1_1write_eeprom 0xFF, so a byte item keeps its whole value.
constexpr t_Item B(u16 b, u8 offset, u8 access = RW) { return {b, BYTE, offset, 8, 0, access}; }

// Item 2 is the line-1 melody here; the line-2 row below replaces it.
constexpr t_Item k_Items[SET_NB_ITEMS] = {
    F(SET_BLOCK_SOUND, 0, 3, 17),                // 0 ring volume
    F(SET_BLOCK_SOUND, 0, 3, 2),                 // 1 speaker volume
    F(SET_BLOCK_SOUND, 0, 6, 26),                // 2 line melody
    k_None, k_None, k_None, k_None,              // 3-6 texts
    F(SET_BLOCK_SOUND, 0, 2, 10),                // 7 key-tone alert
    F(SET_BLOCK_SOUND, 0, 3, 5, W),              // 8 key-tone volume
    F(SET_BLOCK_SOUND, 0, 2, 15),                // 9 alert type
    k_None, k_None,                              // 10, 11
    F(SET_BLOCK_SETTINGS, 0, 1, 28),             // 12 battery-low alert
    F(SET_BLOCK_GPRS_APPLI, 0, 1, 2),            // 13 GPRS incoming call
    F(SET_BLOCK_SETTINGS, 1, 3, 1),              // 14 dim
    F(SET_BLOCK_SETTINGS, 2, 4, 28),             // 15 mono font
    F(SET_BLOCK_SETTINGS, 0, 4, 6),              // 16 show caller info
    B(SET_BLOCK_PHONE, 75),                      // 17 privacy mask
    B(SET_BLOCK_PHONE, 68),                      // 18 language
    B(SET_BLOCK_PHONE, 69),                      // 19 text language
    B(SET_BLOCK_PHONE, 70),                      // 20 voice language
    B(SET_BLOCK_PHONE, 71),                      // 21 input mode
    F(SET_BLOCK_SETTINGS, 0, 3, 21),             // 22 backlight
    k_None,                                      // 23
    F(SET_BLOCK_SETTINGS, 0, 3, 16, W),          // 24 contrast
    F(SET_BLOCK_ACCESSORIES, 0, 3, 0),           // 25 auto answer
    F(SET_BLOCK_SETTINGS, 0, 1, 20),             // 26 any-key answer
    k_None,                                      // 27
    F(SET_BLOCK_SETTINGS1, 0, 1, 9),             // 28 auto redial
    k_None, k_None,                              // 29, 30
    F(SET_BLOCK_SOUND, 0, 2, 13),                // 31 power on/off melody
    F(SET_BLOCK_SOUND, 0, 1, 12),                // 32 connection tone
    F(SET_BLOCK_SOUND, 0, 1, 9),                 // 33 minute minder
    F(SET_BLOCK_SOUND, 0, 1, 1),                 // 34 indicative tones
    F(SET_BLOCK_SOUND, 0, 1, 8),                 // 35 quiet-mode vibration / mute
    F(SET_BLOCK_SETTINGS, 0, 1, 13),             // 36 quiet mode on
    F(SET_BLOCK_SETTINGS, 0, 2, 30),             // 37 active folder
    B(SET_BLOCK_PHONE, 73),                      // 38 side key
    k_None,                                      // 39
    B(SET_BLOCK_LCD, 1, W),                      // 40 wallpaper text
    B(SET_BLOCK_LCD, 2, W),                      // 41 its colour
};
// Bits 20 to 25, directly below the line-1 melody in bits 26 to 31 of the same word.
constexpr t_Item k_Line2Melody = F(SET_BLOCK_SOUND, 0, 6, 20);

// The id must already be below SET_NB_ITEMS, because the table is indexed without a test here;
// both callers test it first. The melody row follows gv_selected_line at the moment of the call.
const t_Item& ItemOf(u8 vp_Id) {
  if (vp_Id == SET_ITEM_LINE_MELODY && gv_selected_line == 2) return k_Line2Melody;
  return k_Items[vp_Id];
}

// One byte shared by the reads of all byte and field items: the next read overwrites it.
u8 s_Value;
// The IMEI text takes 22 characters, the line break and two software-version digits included, plus
// the terminator.
char s_Imei[23];
// One buffer per version item, so reading one version text leaves the other two intact.
char s_Version[3][105];

// Shifting a 32-bit value by 32 is undefined, hence the separate case for full width. A width of 3
// gives 7.
u32 Mask(u8 vp_Width) { return vp_Width >= 32 ? 0xFFFFFFFFu : (1u << vp_Width) - 1; }

// A version text entry: empty when the table has no such entry.
const char* VersionText(u8 vp_Index) {
  constexpr u8 n = sizeof a_MAT_Version / sizeof a_MAT_Version[0];
  return vp_Index < n && a_MAT_Version[vp_Index] != nullptr ? a_MAT_Version[vp_Index] : "";
}

const char* ImeiText() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(SET_BLOCK_IMEI);
  u8 i[8] = {};
  // If the block is absent the zeros stay, and the text is still well formed, with every IMEI
  // digit 0.
  if (p != nullptr) std::memcpy(i, p + 8, sizeof i);
  // The check digit is one digit; a corrupt byte must not widen the text.
  std::snprintf(s_Imei, sizeof s_Imei, "%02x%02x%02x %02x %02x%02x%02x /%01x\n%02x", i[0], i[1], i[2], i[3], i[4],
                i[5], i[6], i[7] & 0x0F, static_cast<unsigned>(v_hm_FtaSoftwareVersion & 0xFF));
  return s_Imei;
}

const char* HwVersion() {
  const u8* p = hfd2_81ReadSlaveHWVersion();
  // 9 octets of the production block, not terminated when full.
  static char al_Hw[12];
  // The precision of 9 stops the read at the end of the field even when no terminator follows it.
  std::snprintf(al_Hw, sizeof al_Hw, "%.*s", 9, p != nullptr ? reinterpret_cast<const char*>(p) : "");
  return al_Hw;
}

// The text language index of a language code, or none.
bool IndexOfCode(u8 vp_Code, u8* pp_Index) {
  // Takes the first match. On a miss the caller's index is left untouched, which
  // set1_11LangDefault relies on for its fallback.
  const u8 n = lk_GetNbTextLang();
  for (u8 i = 0; i < n; ++i) {
    if (kit_text_LangIndex[i] == vp_Code) {
      *pp_Index = i;
      return true;
    }
  }
  return false;
}

// Changes the live variable and the stored item together, so that both name the same language.
void SetTextLanguage(u8 vp_Index) {
  gv_TextLanguage = vp_Index;
  set1_1write_eeprom(SET_ITEM_TEXT_LANGUAGE, &vp_Index);
}

// Falls back to table index 1. The item holds the index, while the request carries the language
// code found at that index.
void DefaultTextLanguage() {
  SetTextLanguage(1);
  set1_13SendSaveLpReq(kit_text_LangIndex[1]);
}

// Where the next call of set1_2strtok goes on. It points into the caller's own buffer, which must
// therefore outlive the whole series of calls.
char* p_saves1;

}  // namespace

// ---------------------------------------------------------------- blocks

u32 set_BlockWord(u16 vp_Block, u8 vp_Index) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? rtk_GetBe32(p + 4 * vp_Index) : 0;
}

u8 set_BlockField(u16 vp_Block, u8 vp_Index, u8 vp_Width, u8 vp_Shift) {
  // Width 3 and shift 17 pick bits 17 to 19: the word 0x000A0000 gives 5. The result is a u8, so a
  // field wider than 8 bits would lose its upper part.
  return static_cast<u8>(set_BlockWord(vp_Block, vp_Index) >> vp_Shift & Mask(vp_Width));
}

void set_SaveBlockField(u16 vp_Block, u8 vp_Index, u8 vp_Width, u8 vp_Shift, u32 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  // For width 3 and shift 17 the mask is 0x000E0000.
  const u32 m = Mask(vp_Width) << vp_Shift;
  const u32 w = rtk_GetBe32(p + 4 * vp_Index);
  // The value is masked after the shift, so surplus bits of a too large value cannot spill into
  // the neighbouring settings of the word.
  rtk_PutBe32(p + 4 * vp_Index, (w & ~m) | (vp_Value << vp_Shift & m));
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
}

u8 set_BlockByte(u16 vp_Block, u16 vp_Offset) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? p[vp_Offset] : 0;
}

void set_SaveBlockByte(u16 vp_Block, u16 vp_Offset, u8 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  p[vp_Offset] = vp_Value;
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
}

// ---------------------------------------------------------------- items

u8* set1_0read_eeprom(u8 vp_EepID) {
  // Cleared first, so that unknown ids and items without read access answer 0 and not the value of
  // an earlier read.
  s_Value = 0;
  switch (vp_EepID) {
    case SET_ITEM_IMEI: return reinterpret_cast<u8*>(const_cast<char*>(ImeiText()));
    case SET_ITEM_SW_VERSION:
      std::snprintf(s_Version[0], sizeof s_Version[0], " %s %s", VersionText(2), VersionText(1));
      return reinterpret_cast<u8*>(s_Version[0]);
    case SET_ITEM_BUILD_VERSION:
      std::snprintf(s_Version[1], sizeof s_Version[1], " %s %s ", VersionText(6), VersionText(1));
      return reinterpret_cast<u8*>(s_Version[1]);
    case SET_ITEM_HW_VERSION:
      std::snprintf(s_Version[2], sizeof s_Version[2], " %s %s", VersionText(2), HwVersion());
      return reinterpret_cast<u8*>(s_Version[2]);
    default: break;
  }
  if (vp_EepID >= SET_NB_ITEMS) return &s_Value;
  const t_Item& t = ItemOf(vp_EepID);
  // Write-only rows such as the contrast or the wallpaper text end here with 0; their real value
  // has to be read from the block itself.
  if ((t.v_Access & R) == 0) return &s_Value;
  s_Value = t.v_Kind == BYTE ? set_BlockByte(t.v_Block, t.v_Index)
                             : set_BlockField(t.v_Block, t.v_Index, t.v_Width, t.v_Shift);
  return &s_Value;
}

void set1_1write_eeprom(u8 vp_EepID, const u8* pp_Data) {
  // The "no item" id is dropped silently, while any other id that cannot be written is reported.
  if (vp_EepID == SET_ITEM_NONE) return;
  const bool vl_Writable = vp_EepID < SET_NB_ITEMS && (ItemOf(vp_EepID).v_Access & W) != 0;
  if (!vl_Writable || pp_Data == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SET_GD_BAD_ITEM | vp_EepID);
    return;
  }
  const t_Item& t = ItemOf(vp_EepID);
  // A value too large for its field is cut, not refused: 9 written to a 3-bit item is stored as 1.
  const u8 v = static_cast<u8>(*pp_Data & Mask(t.v_Width));
  if (t.v_Kind == BYTE)
    set_SaveBlockByte(t.v_Block, t.v_Index, v);
  else
    set_SaveBlockField(t.v_Block, t.v_Index, t.v_Width, t.v_Shift, v);
  // The live quiet-mode variables follow the stored value at once, so a write needs no reload.
  if (vp_EepID == SET_ITEM_QUIET_VIBMUTE) mmi_quiet_mode_vibmute = v;
  if (vp_EepID == SET_ITEM_QUIET_ONOFF) mmi_quiet_mode_onoff = v;
}

u8 set1_0read_eepromT9() { return set_BlockByte(SET_BLOCK_PHONE, 71); }
void set1_1write_eepromT9(const u8* pp_data) { set1_1write_eeprom(SET_ITEM_INPUT_MODE, pp_data); }

// ---------------------------------------------------------------- texts

char* set1_2strtok(char* p_s1, const char* p_s2) {
  static char al_Empty[1];
  // A null string goes on from the saved place; before any first string there is none, and the
  // empty buffer ends the series at once.
  char* s = p_s1 != nullptr ? p_s1 : p_saves1 != nullptr ? p_saves1 : al_Empty;
  s += std::strspn(s, p_s2);
  if (*s == 0) {
    // Saving the place of the terminator makes further calls with null return null again.
    p_saves1 = s;
    return nullptr;
  }
  char* e = s + std::strcspn(s, p_s2);
  // Cuts the caller's text in place, so it must be writable. At the end of the text e stays on the
  // terminator. With "," as separator "a,,b" gives "a", then "b": empty tokens are skipped.
  if (*e != 0) *e++ = 0;
  p_saves1 = e;
  return s;
}

// ---------------------------------------------------------------- languages

void set1_13SendSaveLpReq(u8 v_Language) {
  auto* m = rtk_NewMsg<t_spp_LanguageReq>(SET_SAVE_LANGUAGE_BYTES);
  if (m == nullptr) return;
  u8 i;
  m->v_NumberOfLanguages = 1;
  // A code missing from the text table is replaced by 1, though the trace below still shows the
  // code asked for.
  m->a_ListOfPreferedLanguages[0] = IndexOfCode(v_Language, &i) ? v_Language : 1;
  char al_Trace[40];
  std::snprintf(al_Trace, sizeof al_Trace, "Save LP v_Language : 0x%02x", v_Language);
  lk_trace(0, al_Trace);
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPP, 0, APPI_PAP_SAVE_LANGUAGE_REQ, &m->s_Header.s_FsmHeader);
}

void set1_11LangDefault(u8 v_DefaultLang, u8 v_LP) {
  u8 vl_Index = 1;
  // The preferred language wins unless it is 255 or not in the table; then the default is tried.
  // If neither is known, index 1 stands.
  if (v_LP == 255 || !IndexOfCode(v_LP, &vl_Index)) IndexOfCode(v_DefaultLang, &vl_Index);
  SetTextLanguage(vl_Index);
  set1_13SendSaveLpReq(kit_text_LangIndex[vl_Index]);
}

void set1_10AutomaticLanguageReset() {
  const u8 b0 = set_BlockByte(SET_BLOCK_IMSI, 0), b1 = set_BlockByte(SET_BLOCK_IMSI, 1);
  const u16 d1 = b0 >> 4, d2 = b1 & 0x0F, d3 = b1 >> 4;
  // Packs the three country digits in swapped order with a filler nibble F, the form handed to the
  // matcher. Bytes 0x49 and 0x05 hold the digits 4, 5, 0 and give 0x54F0; the low nibble of the
  // first byte is not a digit of the country.
  const u16 vl_Mcc = static_cast<u16>(d2 << 12 | d1 << 8 | 0xF0 | d3);
  u8 vl_LP = 0, vl_Default = 0;
  const u8 r = net1_11AutoLangMatch(vl_Mcc, &vl_LP, &vl_Default);
  // The languages returned by the matcher are used for results 2 and 3 alone; any other result
  // takes the fallback.
  if (r == 2 || r == 3)
    set1_11LangDefault(vl_Default, vl_LP);
  else
    DefaultTextLanguage();
  char al_Trace[96];
  std::snprintf(al_Trace, sizeof al_Trace, "Auto vl_MatchResult : %d, vl_SimMcc : 0x%04x, LP : %d, Lang : %d", r,
                vl_Mcc, vl_LP, vl_Default);
  lk_trace(0, al_Trace);
}

void set1_12ManualLanguageReset() {
  const u16 vl_Code = ss1_35GetIntDialCodeForLangReset();
  u8 vl_LP = 0, vl_Default = 0;
  const u8 r = net1_12ManualIntDialCodeMatch(vl_Code, &vl_LP, &vl_Default);
  char al_Trace[96];
  // Unlike the automatic reset, the fallback here needs result 4. Results other than 2, 3 and 4
  // are just traced and leave the language as it was.
  if (r == 4) {
    DefaultTextLanguage();
  } else if (r == 2 || r == 3) {
    set1_11LangDefault(vl_Default, vl_LP);
  } else {
    std::snprintf(al_Trace, sizeof al_Trace, "DevFail : %s(%d : %d)", "set1eep", 1265, 0);
    lk_trace(0, al_Trace);
  }
  std::snprintf(al_Trace, sizeof al_Trace, "Manual vl_MatchResult : %d, vl_IntDialCode : 0x%04x, LP : %d, Lang : %d",
                r, vl_Code, vl_LP, vl_Default);
  lk_trace(0, al_Trace);
}
