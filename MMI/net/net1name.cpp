// Operator names: digit texts of the packed codes, naming by the tables,
// the idle-screen name and the SPN/ONS display rules.
#include <cstring>

#include "accessi.h"
#include "dsc0mmi.h"
#include "netint.h"
#include "upvi.h"

namespace {

// Look flag 60 bit 32: the service-provider name is shown first.
enum : u16 { LOOK_FLAG_60 = 60 };
enum : u32 { FLAG_SPN_FIRST = 32 };
enum : u8 { IND_LINE1 = 24, IND_LINE2 = 25, IDLE_FONT = 3, IDLE_LINE_WIDTH = 121 };

// Fixed operator names of the build: the home operator shown on its own
// network, and the names the exception rules compare.
constexpr char k_HomeOperatorName[] = "T-Mobile NL";
constexpr char k_ExceptionSpn[] = "vodafone NL";
constexpr char k_ExceptionOns655[] = "Vodacom";
constexpr char k_ExceptionOnsCellC[] = "Cell C";

// Codes are packed with swapped digits: 310 is 0x13F0, with the first digit in bits 8 to 11, the
// second in bits 12 to 15, F in bits 4 to 7 and the third digit in the lowest four bits.
constexpr u16 k_ThreeDigitCountries[] = {0x13F0, 0x03F2, 0x13F1, 0x33F4, 0x37F0, 0x07F6, 0x17F6, 0x27F2,
                                         0x33F2, 0x37F6, 0x45F4, 0x25F0, 0x47F4, 0x43F4, 0x73F0};

// Networks named by UI texts so that they read in the UI language.
struct UiName {
  u16 v_Mcc;
  u8 v_Mnc;
  u16 v_Text;
};
// The MNC is packed low digit first, so 0x10 is network 01. An entry takes effect only if the main
// table also has a row for the network, because the search starts there.
constexpr UiName k_UiNames[] = {
    {0x64F0, 0x00, 3455}, {0x64F0, 0x10, 3456}, {0x54F5, 0x00, 3460}, {0x54F5, 0x10, 3458},
    {0x54F5, 0x30, 3459}, {0x54F4, 0x01, 3461}, {0x54F4, 0x21, 3462}, {0x54F4, 0x40, 3463},
    {0x54F4, 0x60, 3457},
};

char Digit(u16 vp_Nibble) { return "0123456789abcdef"[vp_Nibble & 0xF]; }

// F in bits 4 to 7 marks a three-digit code: 0x13F0 has it, while the two-digit 0x10 does not.
bool ThreeDigitForm(u16 vp_Value) { return (vp_Value >> 4 & 0xF) == 0xF; }

// Text that is too long is cut to vp_Size - 1 bytes and the result is terminated, except for size
// 0, where nothing is written. Source and target must not overlap.
void Copy(char* pp_Out, size_t vp_Size, const char* pp_Text) {
  if (vp_Size == 0) return;
  const size_t n = ::strnlen(pp_Text, vp_Size - 1);
  std::memcpy(pp_Out, pp_Text, n);
  pp_Out[n] = 0;
}

const char* MainTableName(u16 vp_Mcc, u16 vp_Mnc, bool vp_UiTexts) {
  // Main table rows are matched only against two-digit codes, which fit in one byte.
  if (vp_Mnc > 0xFF) return nullptr;
  for (const s_Plmn& r : ga_gui_PLMNTable) {
    if (r.v_CountryCode != vp_Mcc || r.v_NetworkCode != vp_Mnc) continue;
    if (vp_UiTexts)
      for (const UiName& u : k_UiNames)
        if (u.v_Mcc == vp_Mcc && u.v_Mnc == vp_Mnc) return lk_get_text(u.v_Text);
    return r.p_Name;
  }
  return nullptr;
}

const char* UsaTableName(u16 vp_Mcc, u16 vp_Mnc) {
  for (const s_Plmn_ForUSA& r : ga_gui_PLMNTable_ForUSA)
    if (r.v_CountryCode == vp_Mcc && r.v_NetworkCode == vp_Mnc) return r.p_Name;
  return nullptr;
}

// In a three-digit country the form of the MNC picks the table: 410, packed as 0x14F0, is looked
// up in the USA table, but 0x14 in the main one. UI texts apply only to the other countries.
const char* TableName(u16 vp_Mcc, u16 vp_Mnc) {
  if (net_ThreeDigitCountry(vp_Mcc))
    return ThreeDigitForm(vp_Mnc) ? UsaTableName(vp_Mcc, vp_Mnc) : MainTableName(vp_Mcc, vp_Mnc, false);
  return MainTableName(vp_Mcc, vp_Mnc, true);
}

// Appends one UTF-8 character; false when it does not fit.
bool PutUtf8(u16 c, char* pp_Out, size_t& rp_At, size_t vp_Size) {
  const size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  // The test uses >= to keep one byte free for the terminator, which the caller's zeroed buffer
  // supplies. A character is written whole or not at all; 0x20AC needs three bytes, E2 82 AC.
  if (rp_At + n >= vp_Size) return false;
  if (n == 1) {
    pp_Out[rp_At++] = static_cast<char>(c);
  } else if (n == 2) {
    pp_Out[rp_At++] = static_cast<char>(0xC0 | c >> 6);
    pp_Out[rp_At++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    pp_Out[rp_At++] = static_cast<char>(0xE0 | c >> 12);
    pp_Out[rp_At++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    pp_Out[rp_At++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

bool StartsWith(const char* pp_Text, const char* pp_Prefix) {
  return std::strncmp(pp_Text, pp_Prefix, std::strlen(pp_Prefix)) == 0;
}

}  // namespace

bool net_ThreeDigitCountry(u16 vp_Mcc) {
  for (u16 m : k_ThreeDigitCountries)
    if (m == vp_Mcc) return true;
  return false;
}

// ---------------------------------------------------------------- digits

u16 net1_2Hex2BCDstring(u8* p_String, u16 v_HexValue, u8 v_Type) {
  if (p_String == nullptr) return 0;
  char* s = reinterpret_cast<char*>(p_String);
  // Type 1 forces three digits whatever the form. 0x13F0 gives "310", and p_String needs room for
  // four bytes.
  if (v_Type == 1 || ThreeDigitForm(v_HexValue)) {
    s[0] = Digit(v_HexValue >> 8);
    s[1] = Digit(v_HexValue >> 12);
    s[2] = Digit(v_HexValue);
    s[3] = 0;
    return 3;
  }
  // A return of 0 leaves the buffer untouched, which net_NetworkName relies on when it writes the
  // nibbles itself.
  if (v_Type != 2 || v_HexValue > 0xFF) return 0;
  s[0] = Digit(v_HexValue);
  s[1] = Digit(v_HexValue >> 4);
  s[2] = 0;
  return 2;
}

u16 net1_3BCDstring2Hex(const char* p_String) {
  if (p_String == nullptr) return 0xFFFF;
  // Reading stops after four characters, enough to recognise a text that is too long.
  const size_t n = ::strnlen(p_String, 4);
  if (n < 2 || n > 3) return 0xFFFF;
  u16 d[3] = {};
  for (size_t i = 0; i < n; ++i) {
    if (p_String[i] < '0' || p_String[i] > '9') return 0xFFFF;
    d[i] = static_cast<u16>(p_String[i] - '0');
  }
  // "01" becomes 0x10 and "204" becomes 0x02F4. Decimal digits cannot produce 0xFFFF, so that
  // value is free to report an error.
  if (n == 2) return static_cast<u16>(d[1] << 4 | d[0]);
  return static_cast<u16>(d[1] << 12 | d[0] << 8 | 0xF0 | d[2]);
}

// ---------------------------------------------------------------- naming

bool net_NetworkName(u16 vp_Mcc, u16 vp_Mnc, u8 vp_NetworkAllowed, char* pp_Out, size_t vp_Size) {
  if (pp_Out == nullptr || vp_Size == 0) return false;
  // Only a name from the tables returns true. The digit text below is also written to pp_Out but
  // returns false, so callers can tell the two apart.
  if (const char* pl_Name = TableName(vp_Mcc, vp_Mnc)) {
    Copy(pp_Out, vp_Size, pl_Name);
    return true;
  }
  // The longest text is '#', three MCC digits, a space and four nibbles, ten bytes with the
  // terminator.
  char t[16];
  size_t n = 0;
  if (vp_NetworkAllowed != 1 && vp_NetworkAllowed != 3) t[n++] = '#';
  n += net1_2Hex2BCDstring(reinterpret_cast<u8*>(t + n), vp_Mcc, 1);
  t[n++] = ' ';
  // Here the lowest three nibbles are printed, lowest first, so 0x0014 reads "410".
  if (net_ThreeDigitCountry(vp_Mcc) && !ThreeDigitForm(vp_Mnc)) {
    t[n++] = Digit(vp_Mnc);
    t[n++] = Digit(vp_Mnc >> 4);
    t[n++] = Digit(vp_Mnc >> 8);
    t[n] = 0;
  } else {
    const u16 m = net1_2Hex2BCDstring(reinterpret_cast<u8*>(t + n), vp_Mnc, 2);
    if (m == 0) {  // an MNC of neither form: its four nibbles
      for (int s = 12; s >= 0; s -= 4) t[n++] = Digit(static_cast<u16>(vp_Mnc >> s));
      t[n] = 0;
    }
  }
  Copy(pp_Out, vp_Size, t);
  return false;
}

// Both indicators are written on every call, so the one for the other line goes off; a value other
// than 1 or 2 turns off both.
void net_AlsIndicators(u8 vp_Line) {
  lk_ConvertIndicator(IND_LINE1, vp_Line == 1 ? 1 : 0);
  lk_ConvertIndicator(IND_LINE2, vp_Line == 2 ? 1 : 0);
}

void net1_12MccMnc2EBString(u8 v_Opcode, u16 v_MccValue, u16 v_MncValue, u8 v_NetworkAllowed) {
  gv_ind_ActiveLine = net_ActiveLine();
  char al_Name[NET_NAME_SIZE];
  if (net_NetworkName(v_MccValue, v_MncValue, v_NetworkAllowed, al_Name, sizeof al_Name))
    net_AlsIndicators(gv_ind_ActiveLine);
  // Opcode 1 writes at the current position. Opcode 2 writes at position 2 and then returns to 1.
  // Other values write no text.
  if (v_Opcode == 1) {
    net_EditBuffer(al_Name);
  } else if (v_Opcode == 2) {
    lk3_1SetEditBufferPosition(2);
    lk3_2WriteEditBuffer(al_Name);
    lk3_1SetEditBufferPosition(1);
  }
}

// A first byte of 0x80 means a count byte and 16-bit characters, high byte first: 80 02 00 41 20
// AC gives "A" and the euro sign in UTF-8. Other fields are copied as bytes. pp_Out must hold
// NET_NAME_SIZE bytes, since all of them are cleared first.
void net_DecodeSimText(const char* pp_Field, size_t vp_FieldSize, char* pp_Out) {
  std::memset(pp_Out, 0, NET_NAME_SIZE);
  if (pp_Field == nullptr || vp_FieldSize == 0) return;
  const auto* f = reinterpret_cast<const u8*>(pp_Field);
  if (f[0] != 0x80) {
    const size_t n = ::strnlen(pp_Field, vp_FieldSize < NET_NAME_SIZE ? vp_FieldSize : NET_NAME_SIZE - 1);
    std::memcpy(pp_Out, pp_Field, n);
    return;
  }
  if (vp_FieldSize < 2) return;
  size_t vl_Count = f[1] > 8 ? 8 : f[1];
  // The count byte is also limited by the field: ten bytes hold at most four characters after the
  // two leading ones.
  if (vl_Count > (vp_FieldSize - 2) / 2) vl_Count = (vp_FieldSize - 2) / 2;
  size_t vl_At = 0;
  for (size_t i = 0; i < vl_Count; ++i) {
    const u16 c = static_cast<u16>(f[2 + 2 * i] << 8 | f[3 + 2 * i]);
    if (c == 0 || !PutUtf8(c, pp_Out, vl_At, NET_NAME_SIZE)) break;
  }
}

// ---------------------------------------------------------------- idle name

void Split_PLMN(const char* p_String) {
  if (p_String == nullptr) return;
  char al_Text[NET_PLMN_STRING_SIZE];
  // Working on a copy allows the caller to pass ga_PLMNString, which is overwritten below.
  Copy(al_Text, sizeof al_Text, p_String);
  const size_t n = std::strlen(al_Text);
  // Without a suitable space the text is cut just past the middle and no character is lost: 12
  // characters become 7 and 5.
  size_t vl_First = n / 2 + 1, vl_Second = n / 2 + 1;
  // The search runs backwards, so the last space at index 8 to 15 wins and is itself dropped. With
  // spaces at 9 and 13 the second line starts at 14. Starting at n - 2 leaves at least one
  // character for that line.
  for (size_t i = n >= 2 ? n - 2 : 0; n >= 2; --i) {
    if (al_Text[i] == ' ' && i >= 8 && i <= 15) {
      vl_First = i;
      vl_Second = i + 1;
      break;
    }
    // The index is unsigned, so the loop has to stop at 0 before the decrement wraps.
    if (i == 0) break;
  }
  if (vl_First > n) vl_First = vl_Second = n;
  std::memcpy(ga_PLMNString, al_Text, vl_First);
  ga_PLMNString[vl_First] = 0;
  Copy(ga_PLMNString2, sizeof ga_PLMNString2, al_Text + vl_Second);
}

void net1_0BuildIdleName() {
  // The first matching source wins. The buffer must be at least NET_NAME_SIZE bytes, because
  // net_DecodeSimText and net_NetworkName are given that much to fill.
  char al_Name[NET_PLMN_STRING_SIZE] = {};
  if (gv_MccValue == 0xFFFF || gv_MncValue == 0xFF) {
    Copy(al_Name, sizeof al_Name, " ");
  } else if (gv_MccValue == 0x02F4 && gv_MncValue == 0x02 && acc3_102CheckOperatorSimCard(0x02F4, 0x02)) {
    Copy(al_Name, sizeof al_Name, k_HomeOperatorName);
  } else if (gs_PnnName.v_PnnNameAlphabet != 255 && gs_PnnName.a_Text[0] != 0) {
    net_DecodeSimText(gs_PnnName.a_Text, sizeof gs_PnnName.a_Text, al_Name);
  } else if (net1_15OnsSupport() && !net1_16ExceptionCase2() && gv_RoamingValue == 0) {
    Copy(al_Name, sizeof al_Name, ga_OnsName);
    net_AlsIndicators(net_ActiveLine());
  } else {
    net_NetworkName(gv_MccValue, gv_MncValue, 3, al_Name, NET_NAME_SIZE);
    gv_ind_ActiveLine = net_ActiveLine();
    if (TableName(gv_MccValue, gv_MncValue) != nullptr) net_AlsIndicators(gv_ind_ActiveLine);
  }
  net_EditBuffer(al_Name);
  Copy(ga_PLMNString, sizeof ga_PLMNString, al_Name);
  ga_PLMNString2[0] = 0;
  const auto* t = reinterpret_cast<const u8*>(ga_PLMNString);
  // A width of 120 stays on one line and 121 is split. The edit buffer has already received the
  // whole name.
  if (kreGetTextWidth(IDLE_FONT, 0, t, 0, static_cast<u16>(std::strlen(ga_PLMNString))) >= IDLE_LINE_WIDTH)
    Split_PLMN(al_Name);
}

// ---------------------------------------------------------------- SPN and ONS rules

bool net1_14SpnExist() { return ga_SpName[0] != 0; }

bool net1_15OnsSupport() { return v_upv_PhaseCPHS != 0 && ga_OnsName[0] != 0; }

bool net1_11SpnAvailable() { return net1_14SpnExist() && !net1_12Spn_vs_PLMN() && !net1_16ExceptionCase(); }

// True means the provider name adds nothing to the network name. Only the length of ga_SpName is
// compared, so "Tele" matches "Telecom" and an empty name matches everything. ga_PLMNString must
// be current, and after a split it holds just the first line.
bool net1_12Spn_vs_PLMN() {
  const bool vl_Special = (gv_MccValue == 0x02F4 && gv_MncValue == 0x61) ||
                          (gv_MccValue == 0x52F0 && (gv_MncValue == 0x10 || gv_MncValue == 0x20));
  if (vl_Special && acc3_102CheckOperatorSimCard(gv_MccValue, gv_MncValue)) return true;
  return std::strncmp(ga_SpName, ga_PLMNString, ::strnlen(ga_SpName, NET_NAME_SIZE)) == 0;
}

// The arguments are reversed on purpose of the match: the fixed name must begin with the SIM's
// text, so a shortened SIM name matches too. An empty one would as well, hence the test before it.
bool net1_16ExceptionCase() {
  return gv_MccValue == 0x02F4 && gv_MncValue == 0x40 && ga_SpName[0] != 0 && StartsWith(k_ExceptionSpn, ga_SpName);
}

bool net1_16ExceptionCase2() {
  if (ga_OnsName[0] == 0) return false;
  if (acc3_103CheckMccSimCard(0x56F5) && StartsWith(k_ExceptionOns655, ga_OnsName)) return true;
  return acc3_103CheckMccSimCard(0x56F5) && acc3_104CheckMncSimCard(0x70) && StartsWith(k_ExceptionOnsCellC, ga_OnsName);
}

// On the home side, bit 0 clear gives 1 and set gives 3; when roaming, bit 1 set gives 2 and clear
// gives 3. A condition of 0 thus yields 1 at home and 3 when roaming.
u8 net1_12CheckSpnDisplayCondition() {
  if (net_OfflineMode() || !net1_14SpnExist() || gv_RegState != 2) return 2;
  if (gv_RoamingValue != 0) return (gv_DispCondition & 2) != 0 ? 2 : 3;
  return (gv_DispCondition & 1) == 0 ? 1 : 3;
}

void net1_13FirstSPN_Display(u16 MccValue) {
  // Each path sets or resets the flag, so no setting from an earlier network survives.
  if (MccValue == 0xFFFF || MccValue == 0 || !net1_14SpnExist()) {
    ResetLookFlag(LOOK_FLAG_60, FLAG_SPN_FIRST);
    return;
  }
  if (acc3_103CheckMccSimCard(MccValue) && gv_RomingDisplayConditionValue != 0)
    SetLookFlag(LOOK_FLAG_60, FLAG_SPN_FIRST);
  else
    ResetLookFlag(LOOK_FLAG_60, FLAG_SPN_FIRST);
}
