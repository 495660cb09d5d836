// Supplementary-services supervisor: service strings (GSM 02.30) parsed
// into requests, built back from them, and compared for fixed dialling.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "sps0int.h"

// Turns a dialled string into a request structure, rebuilds a string from such a request, and
// compares two strings by what they ask for. Parsing strips a leading "+", tries the CPHS reset,
// then a phone number, then the rows of the grammar table, whose per-code rules say which elements
// follow. Text that fits nothing becomes a USSD request holding the whole string. Building walks
// the same rules, then parses its own output to get the result code. Comparison parses both
// strings; the flag below makes it demand identical text, except between phone numbers with the
// same CLIR choice.
bool v_sps_SetupSsInFdn;

namespace {

// The low byte is zero so that the failing operation can be ORed in when the error is reported.
enum : u32 { GD_SS_CODE_NOT_IN_ROW = 0x6B032800 };
// NO_ENTRY is also a possible u8 index, so a code list has to stay shorter than 255 entries.
enum : u8 { NO_ENTRY = 255, NB_PASSWORDS = 3, NUMBER_MAX = 40 };

// The fields of one string, whatever the operation.
struct t_Fields {
  // These defaults mean "not given": empty elements leave or restore them, and FieldText writes no
  // text for them.
  u8 v_SsCode = SPS_SS_NONE, v_BasicService = SPS_BS_NONE, v_Time = SPS_NO_TIME, v_Ccbs = 255;
  // Four characters and a zero each, indexed by the field constant minus SPS_F_PASSWORD.
  char a_Password[NB_PASSWORDS][5] = {};
  t_upv_PhoneNumber s_Number{};
};

// The string being parsed: its elements run to the next "*" or, for the
// last one, to the character before the closing one.
struct t_Cursor {
  // Points into the caller's text, which must outlive the cursor and every element cut from it.
  const char* s;
  // n counts the closing character; at is the first character not yet read.
  u16 n, at;
};
struct t_Element {
  // Not terminated: the text ends after n characters, so string functions must not be used on it.
  const char* p;
  u8 n;
};

// Cuts the next element and moves the cursor past its star. In "**21*123#" (n = 9, at = 2) the
// first call returns "21" and sets at to 5, the second returns "123" and sets at to 8, and later
// calls return empty elements.
t_Element NextElement(t_Cursor& c) {
  // Only the closing character is left, so the element is empty and the cursor stays where it is.
  // Rules may therefore ask for more elements than the string has.
  if (c.at + 1 >= c.n) return {c.s + c.at, 0};
  const char* pl_Start = c.s + c.at;
  // The search length leaves out the closing character, so it never becomes part of an element.
  const char* pl_Star = static_cast<const char*>(std::memchr(pl_Start, '*', c.n - 1 - c.at));
  if (pl_Star != nullptr) {
    c.at = static_cast<u16>(pl_Star - c.s + 1);
    return {pl_Start, static_cast<u8>(pl_Star - pl_Start)};
  }
  const u16 vl_Length = static_cast<u16>(c.n - 1 - c.at);
  // Parks the cursor on the closing character, which the final check for unread characters takes
  // as the end.
  c.at = static_cast<u16>(c.n - 1);
  return {pl_Start, static_cast<u8>(vl_Length)};
}

// An empty element passes, so callers that need a value must test the length themselves.
bool Digits(const t_Element& e) {
  for (u8 i = 0; i < e.n; ++i)
    if (e.p[i] < '0' || e.p[i] > '9') return false;
  return true;
}

// Expects digits, so callers run Digits first. Larger values are capped rather than cut to eight
// bits: "300" gives 255, not 44.
u8 Decimal(const t_Element& e) {
  u16 v = 0;
  for (u8 i = 0; i < e.n; ++i) v = static_cast<u16>(v * 10 + (e.p[i] - '0'));
  return static_cast<u8>(std::min<u16>(v, 255));
}

// The first row with this operation wins; nullptr means the operation has no service-string form.
const t_sps_GsmStringFormat* RowOfOperation(u8 vp_Operation) {
  for (const t_sps_GsmStringFormat& r : ar_sps_GsmStringFormat)
    if (r.v_Operation == vp_Operation) return &r;
  return nullptr;
}

// Index of a code in a row's list (255: the entry without code), NO_ENTRY
// when the row does not allow it.
u8 EntryOf(const t_sps_GsmStringFormat& r, u8 vp_SsCode) {
  // There is no bound on the index: each list must end with its SPS_SS_NONE entry or the loop runs
  // off the table.
  for (u8 i = 0;; ++i) {
    // Tested before the end marker, so that asking for SPS_SS_NONE itself returns the last entry
    // instead of NO_ENTRY.
    if (r.p_Codes[i].v_SsCode == vp_SsCode) return i;
    if (r.p_Codes[i].v_SsCode == SPS_SS_NONE) return NO_ENTRY;
  }
}

// Reverse lookup of the digits for a service code; nullptr when the table has no text for it, as
// for SPS_SS_NONE.
const char* SsCodeText(u8 vp_SsCode) {
  for (const t_sps_SsCodeConversion* c = ar_sps_SsCodeConversion; c->p_Text[0] != 0; ++c)
    if (c->v_SsCode == vp_SsCode) return c->p_Text;
  return nullptr;
}

// ---------------------------------------------------------------- converters

u8 sps3_10SsCodeToStruct(const t_Element& e, const t_sps_GsmStringFormat& r, t_Fields& f, u8* pp_Entry) {
  // No code given: the row's closing entry supplies the rules, as for "**03**" followed by
  // passwords.
  if (e.n == 0) {
    f.v_SsCode = SPS_SS_NONE;
    *pp_Entry = EntryOf(r, SPS_SS_NONE);
    return SPS_VALID;
  }
  for (const t_sps_SsCodeConversion* c = ar_sps_SsCodeConversion; c->p_Text[0] != 0; ++c) {
    // Length and content must both match, since "33" is also the start of "331" and the element
    // has no terminator.
    if (std::strlen(c->p_Text) != e.n || std::memcmp(c->p_Text, e.p, e.n) != 0) continue;
    const u8 vl_Entry = EntryOf(r, c->v_SsCode);
    // The code exists but this row does not allow it. "##43#" ends here, because 0x41 is missing
    // from the erasure list.
    if (vl_Entry == NO_ENTRY || c->v_SsCode == SPS_SS_NONE) return SPS_ERR_SS_CODE;
    f.v_SsCode = c->v_SsCode;
    *pp_Entry = vl_Entry;
    return SPS_VALID;
  }
  return SPS_ERR_SS_CODE;
}

// Keeps the number as dialled, not the network code; the conversion serves only to check that the
// number is known. "11" is stored as 11, while "00" is refused.
u8 sps3_12BsCodeToStruct(const t_Element& e, t_Fields& f) {
  f.v_BasicService = SPS_BS_NONE;
  if (e.n == 0) return SPS_VALID;
  if (!Digits(e)) return SPS_ERR_BASIC_SERVICE;
  const u8 vl_Number = Decimal(e);
  if (sps3_11ConvertBsCode(vl_Number).v_Kind == 255) return SPS_ERR_BASIC_SERVICE;
  f.v_BasicService = vl_Number;
  return SPS_VALID;
}

// An empty element gives an empty password. The length of a non-empty one has already been checked
// by Field, and the fifth byte stays zero as terminator.
u8 sps3_16PasswordToStruct(const t_Element& e, char* pp_Password) {
  if (!Digits(e)) return SPS_NOT_DIGITS;
  std::memset(pp_Password, 0, 5);
  std::memcpy(pp_Password, e.p, std::min<u8>(e.n, 4));
  return SPS_VALID;
}

// Fills s_Number before judging it, so a refused number is still left in the fields; the caller
// drops them on an error.
u8 sps3_18PhoneNumberToStruct(const t_Element& e, t_Fields& f) {
  std::memset(&f.s_Number, 0, sizeof f.s_Number);
  // One byte less than the array is copied, so the cleared last byte ends the string.
  std::memcpy(f.s_Number.a_PhoneNumber, e.p, std::min<u8>(e.n, sizeof f.s_Number.a_PhoneNumber - 1));
  upv3_10StdTonNpi(&f.s_Number);
  if (e.n == 0) return SPS_VALID;
  // Tested after the empty case, since an absent number is acceptable here; a missing mandatory
  // one is caught in Field.
  if (f.s_Number.v_TonNpi == UPV_TONNPI_NONE) return SPS_ERR_NUMBER;
  const char* pl_P = static_cast<const char*>(std::memchr(e.p, 'P', e.n));
  // Only the part before a "P" counts towards the limit: 39 characters including a leading "+",
  // otherwise 38.
  const u8 vl_Length = pl_P != nullptr ? static_cast<u8>(pl_P - e.p) : e.n;
  return vl_Length <= (e.p[0] == '+' ? NUMBER_MAX - 1 : NUMBER_MAX - 2) ? u8{SPS_VALID} : u8{SPS_ERR_NUMBER};
}

// Accepts 5 to 30 inclusive; an empty element means no time was given. "20" is stored as 20, "04"
// is an error.
u8 sps3_14NoReplyTimerToStruct(const t_Element& e, t_Fields& f) {
  f.v_Time = SPS_NO_TIME;
  if (e.n == 0) return SPS_VALID;
  // Digits must come first, as Decimal gives meaningless values for other characters.
  if (!Digits(e) || Decimal(e) < 5 || Decimal(e) > 30) return SPS_ERR_NO_REPLY_TIME;
  f.v_Time = Decimal(e);
  return SPS_VALID;
}

// Accepts 1 to 5; 255 stands for no index.
u8 sps3_19CcbsIndexToStruct(const t_Element& e, t_Fields& f) {
  f.v_Ccbs = 255;
  if (e.n == 0) return SPS_VALID;
  if (!Digits(e) || Decimal(e) < 1 || Decimal(e) > 5) return SPS_ERR_CCBS_INDEX;
  f.v_Ccbs = Decimal(e);
  return SPS_VALID;
}

// The service code is not handled here because its converter also needs the row and returns the
// entry. Unknown fields are accepted without effect.
u8 Convert(u8 vp_Field, const t_Element& e, t_Fields& f) {
  switch (vp_Field) {
    case SPS_F_BASIC_SERVICE: return sps3_12BsCodeToStruct(e, f);
    case SPS_F_PASSWORD:
    case SPS_F_NEW_PASSWORD:
    // Relies on the three password field constants being consecutive and in the order of
    // a_Password.
    case SPS_F_NEW_PASSWORD_AGAIN: return sps3_16PasswordToStruct(e, f.a_Password[vp_Field - SPS_F_PASSWORD]);
    case SPS_F_NUMBER: return sps3_18PhoneNumberToStruct(e, f);
    case SPS_F_NO_REPLY_TIME: return sps3_14NoReplyTimerToStruct(e, f);
    case SPS_F_CCBS_INDEX: return sps3_19CcbsIndexToStruct(e, f);
    default: return SPS_VALID;
  }
}

// ---------------------------------------------------------------- records

void Clear(t_upv_AppiSsRestriction* pp_Command) { std::memset(pp_Command, 0, sizeof *pp_Command); }

// sps3_3ReturnSsError: the whole string as a USSD request.
u8 sps3_3ReturnSsError(const char* pp_String, u16 vp_Length, t_upv_AppiSsRestriction* pp_Command, u8 vp_Result) {
  Clear(pp_Command);
  t_upv_AppiUnstructuredSendReq& u = pp_Command->u_AppiCommands.s_Ussd;
  u.v_UssdType = 0;
  u.s_UssdString.v_Alphabet = 0;
  std::memcpy(u.s_UssdString.a_UssdString, pp_String, std::min<u16>(vp_Length, SPS_STRING_MAX));
  pp_Command->v_OperationType = SPS_OP_USSD;
  return vp_Result;
}

// sps3_6UpdAppiCmd: the fields into the request of the operation.
void sps3_6UpdAppiCmd(u8 vp_Operation, const t_Fields& f, t_upv_AppiSsRestriction* pp_Command) {
  Clear(pp_Command);
  auto& c = pp_Command->u_AppiCommands;
  pp_Command->v_OperationType = vp_Operation;
  switch (vp_Operation) {
    case SPS_OP_REGISTER:
      c.s_Registration.v_SsCode = f.v_SsCode;
      c.s_Registration.v_BasicServiceCode = f.v_BasicService;
      c.s_Registration.v_NoReplyTimer = f.v_Time;
      c.s_Registration.s_PhoneNumber = f.s_Number;
      break;
    case SPS_OP_ERASE:
    // Interrogation is written through the erasure member, and FieldsOf reads it the same way.
    case SPS_OP_INTERROGATE:
      c.s_Erasure.v_SsCode = f.v_SsCode;
      c.s_Erasure.v_BasicServiceCode = f.v_BasicService;
      break;
    case SPS_OP_ACTIVATE:
    case SPS_OP_DEACTIVATE:
      c.s_Activation.v_SsCode = f.v_SsCode;
      c.s_Activation.v_BasicServiceCode = f.v_BasicService;
      std::memcpy(c.s_Activation.a_Password, f.a_Password[0], 5);
      break;
    case SPS_OP_REGISTER_PASSWORD:
      c.s_RegPassword.v_SsCode = f.v_SsCode;
      std::memcpy(c.s_RegPassword.a_Password, f.a_Password[0], 5);
      std::memcpy(c.s_RegPassword.a_NewPassword1, f.a_Password[1], 5);
      std::memcpy(c.s_RegPassword.a_NewPassword2, f.a_Password[2], 5);
      break;
    default: break;
  }
}

// The fields of a request (the inverse of sps3_6UpdAppiCmd).
t_Fields FieldsOf(const t_upv_AppiSsRestriction& rp_Command) {
  t_Fields f;
  const auto& c = rp_Command.u_AppiCommands;
  switch (rp_Command.v_OperationType) {
    case SPS_OP_REGISTER:
      f.v_SsCode = c.s_Registration.v_SsCode;
      f.v_BasicService = c.s_Registration.v_BasicServiceCode;
      f.v_Time = c.s_Registration.v_NoReplyTimer;
      f.s_Number = c.s_Registration.s_PhoneNumber;
      break;
    case SPS_OP_ERASE:
    case SPS_OP_INTERROGATE:
      f.v_SsCode = c.s_Erasure.v_SsCode;
      f.v_BasicService = c.s_Erasure.v_BasicServiceCode;
      break;
    case SPS_OP_ACTIVATE:
    case SPS_OP_DEACTIVATE:
      f.v_SsCode = c.s_Activation.v_SsCode;
      f.v_BasicService = c.s_Activation.v_BasicServiceCode;
      std::memcpy(f.a_Password[0], c.s_Activation.a_Password, 5);
      break;
    case SPS_OP_REGISTER_PASSWORD:
      f.v_SsCode = c.s_RegPassword.v_SsCode;
      std::memcpy(f.a_Password[0], c.s_RegPassword.a_Password, 5);
      std::memcpy(f.a_Password[1], c.s_RegPassword.a_NewPassword1, 5);
      std::memcpy(f.a_Password[2], c.s_RegPassword.a_NewPassword2, 5);
      break;
    default: break;
  }
  // A request may come from a caller with unterminated arrays; the forced zeros make the later
  // string functions stay inside them.
  for (auto& p : f.a_Password) p[4] = 0;
  f.s_Number.a_PhoneNumber[sizeof f.s_Number.a_PhoneNumber - 1] = 0;
  return f;
}

// ---------------------------------------------------------------- parsing

bool CphsLangReset(const char* s, u16 n, t_upv_AppiSsRestriction* pp_Command) {
  if (v_upv_PhaseCPHS == 0 || n != 7 || s[0] != '*' || s[1] != '#' || s[6] != '#') return false;
  for (u8 i = 0; i < v_sps_NbCphsLangReset; ++i) {
    if (std::memcmp(ar_sps_CphsLangResetFormat[i], s + 2, 4) != 0) continue;
    Clear(pp_Command);
    t_upv_AppiCphsLangReset& r = pp_Command->u_AppiCommands.s_CphsLangReset;
    // The first table row is the automatic choice, so its position matters.
    r.v_Automatic = i == 0;
    // The four characters equal a table row of digits, so the arithmetic is sound: "0044" gives
    // 44.
    r.v_IntDialCode = static_cast<u16>((s[2] - '0') * 1000 + (s[3] - '0') * 100 + (s[4] - '0') * 10 + (s[5] - '0'));
    pp_Command->v_OperationType = SPS_OP_CPHS_LANG_RESET;
    return true;
  }
  return false;
}

// Stores the number without its CLIR prefix, which goes into v_ClirSelect instead: "*31#123" gives
// UPV_CLIR_SUPPRESS and "123".
u8 PhoneNumber(const char* s, u16 n, t_upv_AppiSsRestriction* pp_Command, bool vp_Plus) {
  Clear(pp_Command);
  t_upv_AppiPhoneNumberReq& p = pp_Command->u_AppiCommands.s_PhoneType;
  p.v_ClirSelect = n >= 4 && std::memcmp(s, "*31#", 4) == 0   ? u8{UPV_CLIR_SUPPRESS}
                   : n >= 4 && std::memcmp(s, "#31#", 4) == 0 ? u8{UPV_CLIR_INVOKE}
                                                             : u8{UPV_CLIR_NONE};
  const u16 vl_From = p.v_ClirSelect != UPV_CLIR_NONE ? 4 : 0;
  const u16 vl_Max = sizeof p.s_PhoneNumber.a_PhoneNumber - (vp_Plus ? 1 : 2);
  std::memcpy(p.s_PhoneNumber.a_PhoneNumber, s + vl_From, std::min<u16>(n - vl_From, vl_Max));
  upv3_10StdTonNpi(&p.s_PhoneNumber);
  pp_Command->v_OperationType = SPS_OP_PHONE_NUMBER;
  return SPS_IS_PHONE_NUMBER;
}

// The 8-character erasure "##cc*bb#" whose basic service stands where the
// row has the number.
bool ShortErasure(const char* s, u16 n) {
  if (n != 8 || s[0] != '#' || s[1] != '#' || s[4] != '*' || s[7] != '#') return false;
  const bool vl_Code = (s[2] == '2' && s[3] == '1') || (s[2] == '6' && (s[3] == '7' || s[3] == '1' || s[3] == '2'));
  return vl_Code && s[5] >= '0' && s[5] <= '9' && s[6] >= '0' && s[6] <= '9';
}

// One field: its element read and checked by the rule, then converted.
u8 Field(t_Cursor& c, u8 vp_Field, u8 vp_Presence, t_Fields& f, bool* pp_ShortErasure,
         const t_sps_GsmStringFormat& r, u8* pp_Entry) {
  const t_sps_FieldLength& l = ar_sps_FieldLength[vp_Field];
  t_Element e = NextElement(c);
  if (vp_Presence == SPS_MANDATORY && e.n == 0) {
    // A mandatory number may be preceded by one empty element: "**21**123#" reads "" and then
    // "123". Other mandatory fields fail at once.
    e = NextElement(c);
    if (vp_Field != SPS_F_NUMBER || e.n == 0) return static_cast<u8>(l.v_Error + 1);
  }
  // The short erasure is accepted but not converted here; the flag tells the caller to do so once
  // the remaining rules have run.
  if (vp_Presence == SPS_FORBIDDEN && e.n != 0) {
    if (!ShortErasure(c.s, c.n)) return static_cast<u8>(l.v_Error + 2);
    *pp_ShortErasure = true;
    return SPS_VALID;
  }
  // Empty optional elements skip the length check; otherwise the minimum would make them
  // mandatory.
  if ((e.n != 0 || vp_Presence == SPS_MANDATORY) && (e.n < l.v_Min || e.n > l.v_Max)) return l.v_Error;
  // A forbidden element that is empty has still been consumed, which keeps later fields in their
  // places.
  if (vp_Presence == SPS_FORBIDDEN) return SPS_VALID;
  if (vp_Field == SPS_F_SS_CODE) return sps3_10SsCodeToStruct(e, r, f, pp_Entry);
  return Convert(vp_Field, e, f);
}

// Needs 1 <= n <= SPS_STRING_MAX: the text is copied into a fixed array and its last character is
// read. A "+" has already been removed by the caller and is known only through vp_Plus.
u8 sps3_0CheckBasicCodeValidity(const char* s, u16 n, t_upv_AppiSsRestriction* pp_Command, bool vp_Plus) {
  // Must precede the row search, where "*#0044#" would match the interrogation prefix.
  if (CphsLangReset(s, n, pp_Command)) return SPS_VALID;
  char al_Text[SPS_STRING_MAX + 1] = {};
  std::memcpy(al_Text, s, n);
  if (upv0_61CheckPhoneNumFormat(al_Text) == UPV_VALID || (vp_Plus && n == 1))
    return PhoneNumber(s, n, pp_Command, vp_Plus);
  const t_sps_GsmStringFormat* pl_Row = nullptr;
  u16 vl_At = 0;
  // The password row's prefix ends in a star, so this short form would otherwise fall to the "**"
  // row as service "03". Starting at the closing "#" makes all its elements empty.
  if (n == 5 && std::memcmp(s, "**03#", 5) == 0) {
    pl_Row = &ar_sps_GsmStringFormat[0];
    vl_At = 4;
  }
  // The first matching prefix wins, so the table must list longer prefixes before their own
  // beginnings.
  for (u8 i = 0; pl_Row == nullptr && i < SPS_NB_ROWS; ++i) {
    const u16 vl_Prefix = static_cast<u16>(std::strlen(ar_sps_GsmStringFormat[i].p_Prefix));
    if (n >= vl_Prefix && std::memcmp(s, ar_sps_GsmStringFormat[i].p_Prefix, vl_Prefix) == 0) {
      pl_Row = &ar_sps_GsmStringFormat[i];
      vl_At = vl_Prefix;
    }
  }
  // An operation ends with "#".
  if (pl_Row == nullptr) return sps3_3ReturnSsError(s, n, pp_Command, SPS_IS_USSD);
  if (s[n - 1] != '#') return sps3_3ReturnSsError(s, n, pp_Command, SPS_CHARACTERS_LEFT);
  t_Fields f;
  t_Cursor c{s, n, vl_At};
  bool vl_ShortErasure = false;
  u8 vl_Entry = NO_ENTRY;
  // The service code comes first because its entry selects the rules for the remaining elements.
  u8 vl_Result = Field(c, SPS_F_SS_CODE, pl_Row->v_CodePresence, f, &vl_ShortErasure, *pl_Row, &vl_Entry);
  // Field can succeed without setting the entry, when the code is forbidden; NO_ENTRY must not be
  // used as an index below.
  if (vl_Result == SPS_VALID && vl_Entry == NO_ENTRY) vl_Result = SPS_ERR_SS_CODE;
  for (u8 i = 0; vl_Result == SPS_VALID && i < 3; ++i) {
    // A rule without a field is skipped and consumes no element.
    const t_sps_FieldRule& rl_Rule = pl_Row->p_Codes[vl_Entry].a_Fields[i];
    if (rl_Rule.v_Field != SPS_NONE_FIELD)
      vl_Result = Field(c, rl_Rule.v_Field, rl_Rule.v_Presence, f, &vl_ShortErasure, *pl_Row, &vl_Entry);
  }
  // Has to follow the loop: the basic-service rule meets an empty element there and would reset
  // the value to SPS_BS_NONE. For "##21*11#" this converts the "11" at offset 5.
  if (vl_Result == SPS_VALID && vl_ShortErasure) vl_Result = sps3_12BsCodeToStruct({s + 5, 2}, f);
  // Text beyond the rules is an error: "*#30*11#" stops with at = 5 and n = 8. A single trailing
  // star, as in "*#30*#", passes.
  if (vl_Result == SPS_VALID && c.at + 1 < c.n) vl_Result = SPS_CHARACTERS_LEFT;
  if (vl_Result != SPS_VALID) return sps3_3ReturnSsError(s, n, pp_Command, vl_Result);
  sps3_6UpdAppiCmd(pl_Row->v_Operation, f, pp_Command);
  return SPS_VALID;
}

// The number of a parsed command, nullptr when it has none.
const t_upv_PhoneNumber* NumberOf(const t_upv_AppiSsRestriction& rp_Command) {
  if (rp_Command.v_OperationType == SPS_OP_REGISTER) return &rp_Command.u_AppiCommands.s_Registration.s_PhoneNumber;
  if (rp_Command.v_OperationType == SPS_OP_PHONE_NUMBER) return &rp_Command.u_AppiCommands.s_PhoneType.s_PhoneNumber;
  return nullptr;
}

// Commands without a number report UPV_TONNPI_NONE, which the callers treat as "no opinion".
u8 TonNpiOf(const t_upv_AppiSsRestriction& rp_Command) {
  const t_upv_PhoneNumber* n = NumberOf(rp_Command);
  return n != nullptr ? n->v_TonNpi : u8{UPV_TONNPI_NONE};
}

// Appends text to a string of SPS_STRING_MAX characters at most.
void Append(char* pp_Out, const char* pp_Text) {
  const size_t n = std::strlen(pp_Out);
  std::strncat(pp_Out, pp_Text, SPS_STRING_MAX - std::min<size_t>(n, SPS_STRING_MAX));
}

// The text of a field of a request.
void FieldText(u8 vp_Field, const t_Fields& f, char* pp_Out) {
  pp_Out[0] = 0;
  switch (vp_Field) {
    case SPS_F_SS_CODE:
      if (const char* t = SsCodeText(f.v_SsCode); t != nullptr) std::strcpy(pp_Out, t);
      break;
    case SPS_F_BASIC_SERVICE:
      if (f.v_BasicService != SPS_BS_NONE) std::snprintf(pp_Out, 4, "%u", f.v_BasicService);
      break;
    case SPS_F_NO_REPLY_TIME:
      if (f.v_Time != SPS_NO_TIME) std::snprintf(pp_Out, 4, "%u", f.v_Time);
      break;
    case SPS_F_PASSWORD:
    case SPS_F_NEW_PASSWORD:
    case SPS_F_NEW_PASSWORD_AGAIN: std::strcpy(pp_Out, f.a_Password[vp_Field - SPS_F_PASSWORD]); break;
    case SPS_F_NUMBER:
      // An international number stored without its "+" gets one, so that parsing the text again
      // sees the same type; an empty number does not.
      if (f.s_Number.v_TonNpi == UPV_TONNPI_INTERNATIONAL && f.s_Number.a_PhoneNumber[0] != '+' &&
          f.s_Number.a_PhoneNumber[0] != 0)
        std::strcpy(pp_Out, "+");
      std::strcat(pp_Out, f.s_Number.a_PhoneNumber);
      break;
    default: break;
  }
}

// A copy of a text of at most SPS_STRING_MAX characters, its "?" taking
// the other text's character at the same place.
void Resolve(const char* pp_Text, const char* pp_Other, char* pp_Out) {
  const size_t n = strnlen(pp_Text, SPS_STRING_MAX);
  const size_t m = strnlen(pp_Other, SPS_STRING_MAX);
  std::memcpy(pp_Out, pp_Text, n);
  pp_Out[n] = 0;
  for (size_t i = 0; i < n && i < m; ++i)
    if (pp_Out[i] == '?') pp_Out[i] = pp_Other[i];
}

// An empty number equals only another empty one; the number comparison is not asked.
bool SameNumber(const char* a, const char* b, u8 vp_Length) {
  if (a[0] == 0 || b[0] == 0) return a[0] == b[0];
  return upv3_30CmpPhoneNumber(a, b, vp_Length) != 0;
}

}  // namespace

// ---------------------------------------------------------------- public

t_sps_BsCode sps3_11ConvertBsCode(u8 vp_Number) {
  // Bearer services are searched first and the first match wins. Table numbers above 100 are not
  // accepted here, though sps4_110BasicServiceCode can return them.
  if (vp_Number < 101) {
    for (u8 i = 0; i < v_sps_NbBearerBasicServiceCode; ++i)
      if (ar_sps_BearerBasicServiceCode[i].v_Number == vp_Number)
        return {SPS_BS_BEARER, ar_sps_BearerBasicServiceCode[i].v_Code};
    for (u8 i = 0; i < v_sps_NbTeleBasicServiceCode; ++i)
      if (ar_sps_TeleBasicServiceCode[i].v_Number == vp_Number)
        return {SPS_BS_TELESERVICE, ar_sps_TeleBasicServiceCode[i].v_Code};
  }
  return {255, 255};
}

// Inverse lookup, where the first row with the code wins: bearer 0x20 gives 27, not 202. Kinds
// other than bearer use the teleservice table.
u8 sps4_110BasicServiceCode(u8 vp_Kind, u8 vp_NetworkCode) {
  const bool vl_Bearer = vp_Kind == SPS_BS_BEARER;
  const t_sps_BasicServiceCode* t = vl_Bearer ? ar_sps_BearerBasicServiceCode : ar_sps_TeleBasicServiceCode;
  const u8 n = vl_Bearer ? v_sps_NbBearerBasicServiceCode : v_sps_NbTeleBasicServiceCode;
  for (u8 i = 0; i < n; ++i)
    if (t[i].v_Code == vp_NetworkCode) return t[i].v_Number;
  return SPS_BS_NONE;
}

// The request is filled on failure too, then as USSD, so callers can use it whatever the result.
// The text is read up to SPS_STRING_MAX characters.
u8 sps3_1CheckGsmString(const char* pp_String, t_upv_AppiSsRestriction* pp_Command) {
  const u16 vl_Length = static_cast<u16>(strnlen(pp_String, SPS_STRING_MAX));
  const bool vl_Plus = vl_Length > 0 && pp_String[0] == '+';
  const char* s = pp_String + (vl_Plus ? 1 : 0);
  const u16 n = static_cast<u16>(vl_Length - (vl_Plus ? 1 : 0));
  // An empty string or a lone "+" ends here, which also keeps the read of the last character in
  // bounds.
  if (n == 0) return sps3_3ReturnSsError(pp_String, vl_Length, pp_Command, SPS_IS_USSD);
  u8 vl_Result = sps3_0CheckBasicCodeValidity(s, n, pp_Command, vl_Plus);
  // An activation that is really a registration: "*21*number#".
  if (vl_Result != SPS_VALID && vl_Result != SPS_IS_PHONE_NUMBER && s[0] == '*' && n >= 2 && s[1] != '*' &&
      s[1] != '#' && n < SPS_STRING_MAX) {
    // Two spare bytes: one for the added star, one for the terminator.
    char al_Again[SPS_STRING_MAX + 2] = "*";
    std::memcpy(al_Again + 1, s, n);
    t_upv_AppiSsRestriction sl_Again;
    // Parsed into a separate command, so that a failed second try leaves the first USSD request
    // and its error code in place.
    if (sps3_0CheckBasicCodeValidity(al_Again, static_cast<u16>(n + 1), &sl_Again, vl_Plus) == SPS_VALID) {
      *pp_Command = sl_Again;
      vl_Result = SPS_VALID;
    }
  }
  if (vl_Plus) {
    // The "+" was removed before parsing and is now given back: to the number of a registration or
    // call, or to the USSD text.
    switch (pp_Command->v_OperationType) {
      case SPS_OP_REGISTER: {
        t_upv_PhoneNumber& p = pp_Command->u_AppiCommands.s_Registration.s_PhoneNumber;
        upv3_12AddInterCharacter(&p);
        p.v_TonNpi = UPV_TONNPI_INTERNATIONAL;
        break;
      }
      case SPS_OP_PHONE_NUMBER: {
        t_upv_PhoneNumber& p = pp_Command->u_AppiCommands.s_PhoneType.s_PhoneNumber;
        upv3_12AddInterCharacter(&p);
        p.v_TonNpi = UPV_TONNPI_INTERNATIONAL;
        break;
      }
      // Refills the request with the full text including "+", keeping the earlier result.
      case SPS_OP_USSD: sps3_3ReturnSsError(pp_String, vl_Length, pp_Command, vl_Result); break;
      // A "+" has no place in the other operations, so even a valid one is turned into USSD.
      default: vl_Result = sps3_3ReturnSsError(pp_String, vl_Length, pp_Command, SPS_IS_USSD); break;
    }
  }
  // Done last, since an interrogation written with "+" has become USSD by now.
  if (pp_Command->v_OperationType == SPS_OP_INTERROGATE) pp_Command->u_AppiCommands.s_Interrogation.v_InfoStorage = 255;
  return vl_Result;
}

// The returned code is that of parsing the built string, not of the building itself, unless it
// stops early for an unknown operation or code.
u8 sps3_40ConvertSsStruct(const t_upv_AppiSsRestriction* pp_Command, t_upv_SsString* pp_String) {
  std::memset(pp_String, 0, sizeof *pp_String);
  pp_String->v_Config = UPV_CONFIG_GIVEN;
  char* out = pp_String->a_SsString;
  const u8 vl_Operation = pp_Command->v_OperationType;
  const auto& c = pp_Command->u_AppiCommands;
  if (vl_Operation == SPS_OP_USSD) {
    std::memcpy(out, c.s_Ussd.s_UssdString.a_UssdString, strnlen(c.s_Ussd.s_UssdString.a_UssdString, SPS_STRING_MAX));
  } else if (vl_Operation == SPS_OP_PHONE_NUMBER) {
    const u8 vl_Clir = c.s_PhoneType.v_ClirSelect;
    Append(out, vl_Clir == UPV_CLIR_SUPPRESS ? "*31#" : vl_Clir == UPV_CLIR_INVOKE ? "#31#" : "");
    char al_Number[sizeof c.s_PhoneType.s_PhoneNumber.a_PhoneNumber + 1] = {};
    std::memcpy(al_Number, c.s_PhoneType.s_PhoneNumber.a_PhoneNumber, sizeof al_Number - 1);
    Append(out, al_Number);
  } else if (vl_Operation == SPS_OP_CPHS_LANG_RESET) {
    // The remainder keeps the code at four digits, the width CphsLangReset expects: 44 gives
    // "*#0044#".
    std::snprintf(out, SPS_STRING_MAX, "*#%04u#", c.s_CphsLangReset.v_IntDialCode % 10000u);
  } else {
    const t_sps_GsmStringFormat* r = RowOfOperation(vl_Operation);
    if (r == nullptr) return SPS_IS_USSD;
    const t_Fields f = FieldsOf(*pp_Command);
    const u8 vl_Entry = EntryOf(*r, f.v_SsCode);
    // A missing text is acceptable only for SPS_SS_NONE; otherwise the code would vanish from the
    // string unnoticed.
    if (vl_Entry == NO_ENTRY || (f.v_SsCode != SPS_SS_NONE && SsCodeText(f.v_SsCode) == nullptr)) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SS_CODE_NOT_IN_ROW | vl_Operation);
      return SPS_ERR_SS_CODE;
    }
    char al_Text[48];
    Append(out, r->p_Prefix);
    FieldText(SPS_F_SS_CODE, f, al_Text);
    Append(out, al_Text);
    Append(out, "*");
    for (const t_sps_FieldRule& rl_Rule : r->p_Codes[vl_Entry].a_Fields) {
      if (rl_Rule.v_Field == SPS_NONE_FIELD) continue;
      // A forbidden field contributes just its star, so the next ones keep their positions:
      // erasing 0x21 for service 11 gives "##21**11#".
      if (rl_Rule.v_Presence != SPS_FORBIDDEN) {
        FieldText(rl_Rule.v_Field, f, al_Text);
        Append(out, al_Text);
      }
      Append(out, "*");
    }
    // Drops the stars of empty trailing fields. A password request without code or passwords
    // shrinks to "**03#", the form the parser treats specially.
    for (size_t n = std::strlen(out); n > 0 && out[n - 1] == '*'; --n) out[n - 1] = 0;
    Append(out, "#");
  }
  t_upv_AppiSsRestriction sl_Parsed;
  const u8 vl_Result = sps3_1CheckGsmString(out, &sl_Parsed);
  const u8 vl_Own = TonNpiOf(*pp_Command), vl_Parsed = TonNpiOf(sl_Parsed);
  // The request's own type wins only if the string parses to one with a number; otherwise the
  // parsed type is used.
  pp_String->v_TonNpi = vl_Own != UPV_TONNPI_NONE && vl_Parsed != UPV_TONNPI_NONE ? vl_Own : vl_Parsed;
  return vl_Result;
}

// Updates the type of a stored number and may also shorten its text by a leading "+".
void sps3_2GsmStringType(t_upv_PhoneNumber* pp_Number) {
  // The extra byte terminates the copy even when the array is full.
  char al_Text[sizeof pp_Number->a_PhoneNumber + 1] = {};
  std::memcpy(al_Text, pp_Number->a_PhoneNumber, sizeof pp_Number->a_PhoneNumber);
  t_upv_AppiSsRestriction sl_Command;
  sps3_1CheckGsmString(al_Text, &sl_Command);
  // The "+" alone may have forced USSD: "+*#21#" is USSD, but "*#21#" is valid, so the stored text
  // loses its "+".
  if (al_Text[0] == '+' && sl_Command.v_OperationType == SPS_OP_USSD &&
      sps3_1CheckGsmString(al_Text + 1, &sl_Command) == SPS_VALID) {
    std::memmove(pp_Number->a_PhoneNumber, pp_Number->a_PhoneNumber + 1, sizeof pp_Number->a_PhoneNumber - 1);
    pp_Number->a_PhoneNumber[sizeof pp_Number->a_PhoneNumber - 1] = 0;
  }
  const u8 vl_Command = TonNpiOf(sl_Command);
  if (pp_Number->v_TonNpi == UPV_TONNPI_NONE || vl_Command == UPV_TONNPI_NONE) pp_Number->v_TonNpi = vl_Command;
  pp_Number->v_Config = UPV_CONFIG_GIVEN;
}

// Zero means different. "?" in either string is filled from the other before parsing, so it can
// match any character, a star or "#" included.
u8 sps3_50CmpGsmString(const char* pp_String, const char* pp_Number, u8 vp_Length) {
  char al_A[SPS_STRING_MAX + 1], al_B[SPS_STRING_MAX + 1];
  Resolve(pp_String, pp_Number, al_A);
  Resolve(pp_Number, pp_String, al_B);
  t_upv_AppiSsRestriction a, b;
  sps3_1CheckGsmString(al_A, &a);
  sps3_1CheckGsmString(al_B, &b);
  // Two phone numbers: the number comparison's own result (its matching
  // digits; 255 asks for the stored number as a prefix), which the
  // phonebook's searches and fixed-dialling check rely on.
  if (a.v_OperationType == SPS_OP_PHONE_NUMBER && b.v_OperationType == SPS_OP_PHONE_NUMBER &&
      a.u_AppiCommands.s_PhoneType.v_ClirSelect == b.u_AppiCommands.s_PhoneType.v_ClirSelect)
    return upv3_30CmpPhoneNumber(al_A, al_B, vp_Length);
  // Exact text is required here, so "*21*123#" and "**21*123#" differ although both parse to the
  // same registration.
  if (v_sps_SetupSsInFdn || vp_Length == 255) return std::strcmp(al_A, al_B) == 0;
  if (a.v_OperationType != b.v_OperationType) return 0;
  switch (a.v_OperationType) {
    case SPS_OP_USSD: return std::strcmp(al_A, al_B) == 0;
    case SPS_OP_PHONE_NUMBER: return 0;  // CLIR prefixes differ
    case SPS_OP_CPHS_LANG_RESET:
      return a.u_AppiCommands.s_CphsLangReset.v_IntDialCode == b.u_AppiCommands.s_CphsLangReset.v_IntDialCode;
    default: break;
  }
  // Compares meaning, so only operations with service fields get this far; passwords count as
  // well.
  const t_Fields fa = FieldsOf(a), fb = FieldsOf(b);
  if (fa.v_SsCode != fb.v_SsCode || fa.v_BasicService != fb.v_BasicService || fa.v_Time != fb.v_Time) return 0;
  for (u8 i = 0; i < NB_PASSWORDS; ++i)
    if (std::strcmp(fa.a_Password[i], fb.a_Password[i]) != 0) return 0;
  return SameNumber(fa.s_Number.a_PhoneNumber, fb.s_Number.a_PhoneNumber, vp_Length);
}
