// The command-line parser: splits the line into commands, isolates each
// command's name, kind and parameters, checks the restrictions and hands
// it to the dispatcher.
#include <cstring>

#include "atp9int.h"
#include "atpcmdtab.h"

// One record serves the whole parser: atp4_0FreeStructure empties it before each command, the
// parse functions fill it, and the restriction check and handlers read it.
t_atp_CurrentCommandInfo s_atp_CurrentCommandInfo;

namespace {

// The parameters' text, one NUL-terminated copy after another; emptied with
// the record.
char a_ParamArea[ATP_LINE_SIZE + 2 * ATP_MAX_PARAM + 8];
// Offset of the first free byte in a_ParamArea. Each stored text takes its length plus the NUL, so
// "12" and then "abc" move it from 0 to 3 to 7.
u16 v_ParamUsed;
// An extended set command written with "=" and no parameter.
bool v_EqualsNoParam;

// The line being parsed; past its end reads as S3.
char* p_L;
// Length of the line in p_L. It shrinks when atp2_4ParseDCmd removes brackets, so it must be read
// afresh, not cached across a parse call.
u16 v_N;
char v_S3;

// Because positions from v_N on read as the terminator, loops that test for v_S3 need no bounds
// check of their own. Direct p_L[i] reads do need one.
char At(u16 i) { return i < v_N ? p_L[i] : v_S3; }
bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Compares without regard to case; u has to be given in upper case, since only c is converted.
bool Is(char c, char u) { return static_cast<u8>(atp2_7CharUppercase(static_cast<u8>(c))) == static_cast<u8>(u); }
u16 SkipBlanks(u16 i) {
  while (i < v_N && Blank(p_L[i])) ++i;
  return i;
}

u8 Fail(u16* pp_Pos, u16 vp_At) {
  *pp_Pos = vp_At;
  return ATP_ERROR;
}

// strncpy writes no NUL when the source fills the space, so the last byte is set by hand. Longer
// names are cut.
void SetName(const char* pp_Name) {
  std::strncpy(s_atp_CurrentCommandInfo.a_Command, pp_Name, ATP_NAME_SIZE - 1);
  s_atp_CurrentCommandInfo.a_Command[ATP_NAME_SIZE - 1] = 0;
}

// ---- Parameters -------------------------------------------------------------------

// After "=": the parameter list up to S3 or ";".
u8 atp2_6ParseParameters(u16* pp_Pos) {
  u16 i = SkipBlanks(*pp_Pos);
  const u8 vl_Row = s_atp_CurrentCommandInfo.v_CurrentCommand;
  // "=" with nothing behind it is an error only if the row's first parameter is mandatory.
  // Otherwise the command goes on with no parameter, and the flag lets a handler tell this form
  // from one without "=".
  if (At(i) == v_S3 || At(i) == ';') {
    *pp_Pos = i;
    v_EqualsNoParam = true;
    return a_atp_CommandList[vl_Row].a_SupportedParam[0].v_SetOption == ATP_PARAM_MANDATORY ? ATP_ERROR : 0;
  }
  u8 vl_Count = 0;
  // Each pass takes one parameter. An empty place is stored with length 0 so that later ones keep
  // their index: "1,,3" gives "1", "" and "3".
  for (;;) {
    i = SkipBlanks(i);
    char al_Value[ATP_LINE_SIZE];
    u16 n = 0;
    bool vl_Quoted = false;
    if (At(i) == '"') {
      // To a closing quote followed (after blanks) by ",", ";" or S3.
      u16 j = static_cast<u16>(i + 1);
      for (;;) {
        // The line ended inside the quotes, so the string has no closing quote.
        if (j >= v_N || p_L[j] == v_S3) return Fail(pp_Pos, j);
        if (p_L[j] == '"') {
          // A quote inside the text does not end it unless a separator follows: "ab"cd",5 yields
          // ab"cd and then 5.
          const char c = At(SkipBlanks(static_cast<u16>(j + 1)));
          if (c == ',' || c == ';' || c == v_S3) break;
        }
        ++j;
      }
      n = static_cast<u16>(j - i - 1);
      std::memcpy(al_Value, p_L + i + 1, n);
      i = static_cast<u16>(j + 1);
      vl_Quoted = true;
    } else {
      // Blanks within an unquoted value are dropped, so 1 2 is stored as 12.
      while (At(i) != ',' && At(i) != ';' && At(i) != v_S3) {
        if (!Blank(p_L[i])) al_Value[n++] = p_L[i];
        ++i;
      }
    }
    // Leading zeros go from bare values only: 007 becomes 7, while "007" in quotes keeps its
    // zeros. A parameter one past the limit is counted but not stored, and the test after the loop
    // then refuses the command.
    if (vl_Count < ATP_MAX_PARAM &&
        !atp4_2StoreParameter(al_Value, n, !vl_Quoted, vl_Quoted ? ATP_PARAM_STRING : ATP_PARAM_BARE))
      return Fail(pp_Pos, i);
    ++vl_Count;
    i = SkipBlanks(i);
    if (At(i) == ',') {
      ++i;
      continue;
    }
    if (At(i) == ';' || At(i) == v_S3) break;
    return Fail(pp_Pos, i);
  }
  *pp_Pos = i;
  return vl_Count > ATP_MAX_PARAM ? ATP_ERROR : 0;
}

// After "S<n>=": one bare value.
u8 atp2_9ParseSParameter(u16* pp_Pos) {
  // The value is either a run of digits or one single other character; whatever follows is left
  // for the line loop to judge.
  u16 i = *pp_Pos;
  if (At(i) == v_S3 || At(i) == ';') return Fail(pp_Pos, i);
  const u16 vl_Start = i;
  if (atp4_103IsDigit(static_cast<u8>(At(i)))) {
    while (i < v_N && atp4_103IsDigit(static_cast<u8>(p_L[i]))) ++i;
  } else {
    ++i;
  }
  if (!atp4_2StoreParameter(p_L + vl_Start, static_cast<u16>(i - vl_Start), true, ATP_PARAM_BARE))
    return Fail(pp_Pos, i);
  // The ";" must be taken here. S commands run with v_ExtendedCmd at 0, and for those the line
  // loop does not accept ";" as a separator.
  if (At(i) == ';') ++i;
  *pp_Pos = i;
  return 0;
}

// ---- Command kinds -------------------------------------------------------------------

u8 atp2_5ParseBasicCmd(u16* pp_Pos) {
  u16 i = *pp_Pos;
  // Zero-filled, so a name of one letter or of "&" and a letter is already terminated.
  char al_Name[3] = {};
  if (At(i) == '&') {
    al_Name[0] = '&';
    ++i;
    if (!Letter(At(i))) return Fail(pp_Pos, i);
    al_Name[1] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(p_L[i++])));
  } else {
    if (!Letter(At(i))) return Fail(pp_Pos, i);
    al_Name[0] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(p_L[i++])));
  }
  SetName(al_Name);
  char al_Digits[ATP_LINE_SIZE];
  u16 n = 0;
  // Blanks before and between the digits are skipped, so "V 1" gives parameter "1". The scan stops
  // at the first other character, which is where the next command of the line starts.
  for (i = SkipBlanks(i); i < v_N && (atp4_103IsDigit(static_cast<u8>(p_L[i])) || Blank(p_L[i])); ++i)
    if (!Blank(p_L[i])) al_Digits[n++] = p_L[i];
  *pp_Pos = i;
  // Without digits nothing is stored, and the handler sees v_NumberOfParam at 0 rather than an
  // empty parameter.
  if (n != 0 && !atp4_2StoreParameter(al_Digits, n, true, ATP_PARAM_BARE)) return ATP_ERROR;
  s_atp_CurrentCommandInfo.v_CurrentCommand = atp4_100FindCommand(al_Name);
  return s_atp_CurrentCommandInfo.v_CurrentCommand == ATP_NB_COMMANDS ? ATP_ERROR : 0;
}

u8 atp2_3ParseExtCmd(u16* pp_Pos) {
  t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  u16 i = *pp_Pos;
  r.v_ExtendedCmd = 1;
  char al_Name[ATP_LINE_SIZE];
  u16 n = 0;
  bool vl_SReg = false;
  // "#" stays part of the name that is looked up, while "+" and "*" are dropped. For S the digits
  // belong to the name as well, so "S0=1" looks up "S0" with parameter "1".
  if (At(i) == '#') {
    al_Name[n++] = '#';
    ++i;
  } else if (Is(At(i), 'S')) {
    r.v_ExtendedCmd = 0;
    vl_SReg = true;
    al_Name[n++] = 'S';
    ++i;
  } else {
    ++i;  // "+" or "*"
  }
  while (i < v_N && Letter(p_L[i])) al_Name[n++] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(p_L[i++])));
  if (vl_SReg)
    while (i < v_N && atp4_103IsDigit(static_cast<u8>(p_L[i]))) al_Name[n++] = p_L[i++];
  al_Name[n] = 0;
  // An overlong name counts as unknown without a lookup, because SetName stores it cut and the cut
  // form could match another command.
  r.v_CurrentCommand = n < ATP_NAME_SIZE ? atp4_100FindCommand(al_Name) : static_cast<u8>(ATP_NB_COMMANDS);
  SetName(al_Name);
  // Preset for any later failure of this command. Short-message rows keep the plain type, which
  // CmsForSms needs to see before it turns their ERROR into a +CMS error.
  if (r.v_ExtendedCmd != 0 && !atp_IsSmsRow(r.v_CurrentCommand)) {
    v_atp_ErrorType = ATP_ERR_CME;
    v_atp_AddInfo = 3;
  }
  // A name the handset has no row for is "operation not supported" (4): a
  // PC's program takes 3 ("not allowed") as the phone refusing and stops.
  // A row not open before the SIM keeps 3.
  if (r.v_CurrentCommand == ATP_NB_COMMANDS) {
    if (r.v_ExtendedCmd != 0 && !atp4_110CommandExists(al_Name)) v_atp_AddInfo = 4;
    return Fail(pp_Pos, i);
  }
  i = SkipBlanks(i);
  if (At(i) == '=') {
    i = SkipBlanks(static_cast<u16>(i + 1));
    if (At(i) == '?') {
      r.v_CommandType = ATP_KIND_TEST;
      *pp_Pos = static_cast<u16>(i + 1);
      return 0;
    }
    *pp_Pos = i;
    return vl_SReg ? atp2_9ParseSParameter(pp_Pos) : atp2_6ParseParameters(pp_Pos);
  }
  *pp_Pos = i;
  if (At(i) == '?') {
    r.v_CommandType = ATP_KIND_READ;
    *pp_Pos = static_cast<u16>(i + 1);
    return 0;
  }
  // No "=" and no "?": the kind stays ATP_KIND_SET from atp2_2IsolateCommand, and the row must
  // either take no parameters or be able to run without them.
  if (a_atp_CommandList[r.v_CurrentCommand].v_MaxParameters == 0 || atp_RunsWithoutParams(r.v_CurrentCommand)) return 0;
  return ATP_ERROR;
}

// ---- Dial commands ----------------------------------------------------------------------

// "D*98..." and "D*99..." from the "*"; the name is set by the caller.
u8 atp4_7GPRSDialling(u16* pp_Pos, bool vp_99) {
  // Steps over the "*", the "9" and the digit after it, to the first field or the "#".
  u16 i = static_cast<u16>(*pp_Pos + 3);
  // The "#" is compulsory. When it is missing the command fails, but a ";" anywhere in the line is
  // still recorded.
  const char* pl_Hash = static_cast<const char*>(std::memchr(p_L + i, '#', v_N - i));
  if (pl_Hash == nullptr) {
    if (std::memchr(p_L, ';', v_N) != nullptr) s_atp_Flags.v_SemicolonFound = 1;
    return Fail(pp_Pos, v_N);
  }
  const u16 vl_Hash = static_cast<u16>(pl_Hash - p_L);
  u8 vl_Fields = 0;
  // Each field starts with "*" and ends before the next "*" or the "#". Empty fields are stored
  // too, so "*99***1#" gives "", "" and "1", with the 1 still in third place.
  while (i < vl_Hash) {
    if (p_L[i] != '*') return Fail(pp_Pos, i);
    const u16 vl_Start = static_cast<u16>(++i);
    while (i < vl_Hash && p_L[i] != '*') ++i;
    const u16 vl_Len = static_cast<u16>(i - vl_Start);
    ++vl_Fields;
    bool vl_Digits = true;
    for (u16 k = vl_Start; k < i; ++k) vl_Digits = vl_Digits && atp4_103IsDigit(static_cast<u8>(p_L[k]));
    // After *98 there may be one field at most, and it must be non-empty digits: "*98#" and
    // "*98*1#" pass, "*98*#" does not.
    if (!vp_99 && (vl_Fields > 1 || !vl_Digits || vl_Len == 0)) return Fail(pp_Pos, i);
    // After *99 up to three fields are allowed. Only the third is limited to digits, and it may be
    // empty because vl_Digits starts as true.
    if (vp_99 && (vl_Fields > 3 || (vl_Fields == 3 && !vl_Digits))) {
      v_atp_ErrorType = ATP_ERR_CME;
      v_atp_AddInfo = 3;
      return Fail(pp_Pos, i);
    }
    if (!atp4_2StoreParameter(p_L + vl_Start, vl_Len, false, ATP_PARAM_BARE)) return Fail(pp_Pos, i);
  }
  // The "#" has to be the last character before S3; even a blank behind it is refused.
  if (At(static_cast<u16>(vl_Hash + 1)) != v_S3) return Fail(pp_Pos, vl_Hash);
  *pp_Pos = static_cast<u16>(vl_Hash + 1);
  return 0;
}

// Reads the optional dial suffixes in the fixed order I, G, ";", with blanks allowed after the
// letters. Case matters for the first: "i" invokes and "I" suppresses. A G is accepted in either
// case but leaves no trace in the flags.
void ClirAndSemicolon(u16* pp_Pos) {
  u16 i = *pp_Pos;
  s_atp_Flags.v_ClirSelect = 0;
  if (At(i) == 'i') s_atp_Flags.v_ClirSelect = ATP_CLIR_INVOKE;
  if (At(i) == 'I') s_atp_Flags.v_ClirSelect = ATP_CLIR_SUPPRESS;
  if (s_atp_Flags.v_ClirSelect != 0) i = SkipBlanks(static_cast<u16>(i + 1));
  if (Is(At(i), 'G')) i = SkipBlanks(static_cast<u16>(i + 1));
  if (At(i) == ';') {
    s_atp_Flags.v_SemicolonFound = 1;
    ++i;
  }
  *pp_Pos = i;
}

// Takes either a quoted text with optional digits behind it, or digits alone. D>"SM"3; stores "SM"
// as a string and "3" as a bare value, so handlers can tell the forms apart by parameter count and
// type.
u8 atp4_6DirectDialling(u16* pp_Pos) {
  u16 i = SkipBlanks(static_cast<u16>(*pp_Pos + 2));
  SetName("D>");
  s_atp_CurrentCommandInfo.v_CurrentCommand = ATP_ROW_DIR;
  if (At(i) == '"') {
    const u16 vl_Start = static_cast<u16>(i + 1);
    u16 j = vl_Start;
    while (j < v_N && p_L[j] != '"' && p_L[j] != v_S3) ++j;
    // Refuses both a missing closing quote and an empty text.
    if (At(j) != '"' || j == vl_Start) return Fail(pp_Pos, j);
    if (!atp4_2StoreParameter(p_L + vl_Start, static_cast<u16>(j - vl_Start), false, ATP_PARAM_STRING))
      return Fail(pp_Pos, j);
    i = SkipBlanks(static_cast<u16>(j + 1));
    const u16 vl_Digits = i;
    while (i < v_N && atp4_103IsDigit(static_cast<u8>(p_L[i]))) ++i;
    if (i != vl_Digits && !atp4_2StoreParameter(p_L + vl_Digits, static_cast<u16>(i - vl_Digits), true, ATP_PARAM_BARE))
      return Fail(pp_Pos, i);
  } else {
    const u16 vl_Digits = i;
    while (i < v_N && atp4_103IsDigit(static_cast<u8>(p_L[i]))) ++i;
    if (i == vl_Digits) return Fail(pp_Pos, i);
    if (!atp4_2StoreParameter(p_L + vl_Digits, static_cast<u16>(i - vl_Digits), true, ATP_PARAM_BARE))
      return Fail(pp_Pos, i);
  }
  ClirAndSemicolon(&i);
  *pp_Pos = i;
  return 0;
}

u8 atp2_4ParseDCmd(u16* pp_Pos) {
  u16 i = *pp_Pos;
  // Every "(" and ")" of the rest of the line goes.
  u16 w = i;
  // Compacts the line in place; w never overtakes k, so no unread character is overwritten.
  // "D(012)34" becomes "D01234".
  for (u16 k = i; k < v_N; ++k)
    if (p_L[k] != '(' && p_L[k] != ')') p_L[w++] = p_L[k];
  // Both lengths must shrink together, or the leftover tail behind the compacted text would be
  // read as part of the number.
  v_N = w;
  v_atp_LengthReceivedCommand = w;
  s_atp_Flags.v_SemicolonFound = 0;
  s_atp_Flags.v_ClirSelect = 0;
  auto Gprs = [&](u16 at) { return At(at) == '*' && At(static_cast<u16>(at + 1)) == '9' &&
                                   (At(static_cast<u16>(at + 2)) == '8' || At(static_cast<u16>(at + 2)) == '9'); };
  const char c = At(static_cast<u16>(i + 1));
  // 0 can stand for "no packet dialling", since a real star lies behind the D and so at position 1
  // or later.
  u16 vl_Star = 0;
  if (Gprs(static_cast<u16>(i + 1))) {
    vl_Star = static_cast<u16>(i + 1);
  } else if ((Is(c, 'T') || Is(c, 'P')) && Gprs(static_cast<u16>(i + 2))) {
    // This changes the line buffer itself: "DT*99#" becomes "DD*99#", and i moves on so that a D
    // again stands right before the star.
    p_L[i + 1] = 'D';
    ++i;
    vl_Star = static_cast<u16>(i + 1);
  }
  if (vl_Star != 0) {
    const bool vl_99 = p_L[vl_Star + 2] == '9';
    SetName(vl_99 ? "D*99" : "D*98");
    u16 vl_Pos = vl_Star;
    const u8 vl_Result = atp4_7GPRSDialling(&vl_Pos, vl_99);
    *pp_Pos = vl_Pos;
    // On failure the row stays at ATP_NB_COMMANDS, as atp2_2IsolateCommand set it.
    if (vl_Result == 0) s_atp_CurrentCommandInfo.v_CurrentCommand = ATP_ROW_D;
    return vl_Result;
  }
  if (c == '>') return atp4_6DirectDialling(pp_Pos);
  // Voice or data: the dial characters and blanks up to ";", "I" or "G".
  SetName("D");
  s_atp_CurrentCommandInfo.v_CurrentCommand = ATP_ROW_D;
  u16 j = static_cast<u16>(i + 1);
  // ";" belongs to the set atp4_104IsPhonenum accepts, so it needs its own test here to end the
  // number.
  while (j < v_N && p_L[j] != ';' && !Is(p_L[j], 'I') && !Is(p_L[j], 'G') &&
         (atp4_104IsPhonenum(static_cast<u8>(p_L[j])) || Blank(p_L[j])))
    ++j;
  char al_Dial[ATP_LINE_SIZE];
  u16 n = 0;
  u16 k = static_cast<u16>(i + 1);
  while (k < j && Blank(p_L[k])) ++k;
  // Only the first T or P is taken as the dialling method and dropped; a later P is kept as part
  // of the number.
  if (k < j && (Is(p_L[k], 'T') || Is(p_L[k], 'P'))) ++k;
  // Keeps what may go into the number, turns W into P and silently drops the rest, such as blanks
  // and commas: "T0123,45W6" is stored as "012345P6".
  for (; k < j; ++k) {
    const char d = p_L[k];
    if (atp4_103IsDigit(static_cast<u8>(d)) || d == '*' || d == '#' || d == '+' || Is(d, 'A') || Is(d, 'B') ||
        Is(d, 'C'))
      al_Dial[n++] = d;
    else if (Is(d, 'P') || Is(d, 'W'))
      al_Dial[n++] = 'P';
  }
  ClirAndSemicolon(&j);
  // Nothing may follow the suffixes, so a dial command has to be the last one on its line.
  if (At(j) != v_S3) return Fail(pp_Pos, j);
  *pp_Pos = j;
  // Leading zeros are kept because they are part of the number dialled. With no digits at all an
  // empty parameter is stored, not none.
  return atp4_2StoreParameter(al_Dial, n, false, ATP_PARAM_BARE) ? 0 : ATP_ERROR;
}

// Kind of the command at the position; the position after it.
u8 atp2_2IsolateCommand(u16* pp_Pos) {
  // These are reset for every command, so nothing carries over from the one before it and an early
  // failure leaves no valid row behind.
  s_atp_CurrentCommandInfo.v_ExtendedCmd = 0;
  s_atp_CurrentCommandInfo.v_CommandType = ATP_KIND_SET;
  s_atp_CurrentCommandInfo.v_CurrentCommand = ATP_NB_COMMANDS;
  v_EqualsNoParam = false;
  const char c = At(*pp_Pos);
  // S and D have to be picked out before the basic parser, which would accept them as ordinary
  // one-letter names.
  if (c == '#' || c == '*' || c == '+' || Is(c, 'S')) return atp2_3ParseExtCmd(pp_Pos);
  if (Is(c, 'D')) return atp2_4ParseDCmd(pp_Pos);
  return atp2_5ParseBasicCmd(pp_Pos);
}

bool Gprs(u8 vp_Row) {
  // The table ends with ATP_NB_COMMANDS, which is no row; without that entry the loop would run
  // past its end.
  for (const u8* p = a_atp_GPRSAllowedCommands; *p != ATP_NB_COMMANDS; ++p)
    if (*p == vp_Row) return true;
  return false;
}

}  // namespace

// Tells about the command isolated last; the next atp2_2IsolateCommand clears it, so a handler
// must ask while its own command is current.
bool atp2_EqualsWithoutParameter() { return v_EqualsNoParam; }

// ---- Helpers -------------------------------------------------------------------------

u8 atp2_7CharUppercase(u8 vp_Char) {
  return (vp_Char >= 'a' && vp_Char <= 'z') ? static_cast<u8>(vp_Char - 'a' + 'A') : vp_Char;
}
u8 atp2_8RemoveSpace(const char* pp) {
  u8 n = 0;
  while (pp[n] == ' ' || pp[n] == '\t') ++n;
  return n;
}
bool atp4_103IsDigit(u8 vp_Char) { return vp_Char >= '0' && vp_Char <= '9'; }
bool atp4_104IsPhonenum(u8 vp_Char) {
  if (atp4_103IsDigit(vp_Char)) return true;
  const u8 u = atp2_7CharUppercase(vp_Char);
  // strchr also finds the terminating NUL, so 0 has to be excluded separately.
  return std::strchr("*#+ABCD,TWP@;!", u) != nullptr && u != 0;
}
// Returns 1 for digits only, 2 if other dial characters occur and 0 if anything else does: "123"
// gives 1, "+12" gives 2, "1x" gives 0. An empty text gives 1.
u8 atp4_102CheckCharacterSet(const char* pp_Parameter) {
  u8 vl_Set = 1;
  for (; *pp_Parameter != 0; ++pp_Parameter) {
    const u8 c = static_cast<u8>(*pp_Parameter);
    if (atp4_103IsDigit(c)) continue;
    if (!atp4_104IsPhonenum(c)) return 0;
    vl_Set = 2;
  }
  return vl_Set;
}
// Goes by the length, not by a NUL, and allows blanks. An empty text counts as a number.
bool atp2_11CheckIfPhoneNumber(const char* pp_String, u16 vp_Length) {
  for (u16 i = 0; i < vp_Length; ++i) {
    const char c = pp_String[i];
    if (c == ';' || c == 'I' || c == 'G') return false;
    if (!atp4_104IsPhonenum(static_cast<u8>(c)) && !Blank(c)) return false;
  }
  return true;
}

// Setting v_ParamUsed to 0 reuses the area from its start, so parameter pointers kept from an
// earlier command will show the new command's text.
void atp4_0FreeStructure() {
  t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  r.a_Command[0] = 0;
  for (u8 k = 0; k < ATP_MAX_PARAM; ++k) r.a_ParamList[k] = {};
  r.v_NumberOfParam = 0;
  v_ParamUsed = 0;
}

// Copies the text, so the caller may pass a local buffer or a piece of the line. It returns false,
// with nothing stored, when the list or the area is full or the text is too long.
bool atp4_2StoreParameter(const char* pp_Param, u16 vp_Length, bool vp_WithRemovingLeadingZero, u8 vp_ParamType) {
  t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  if (r.v_NumberOfParam >= ATP_MAX_PARAM) return false;
  // The last character is left standing, so "000" becomes "0" and not an empty text.
  if (vp_WithRemovingLeadingZero)
    while (vp_Length > 1 && *pp_Param == '0') {
      ++pp_Param;
      --vp_Length;
    }
  // A parameter never exceeds a byte's length; longer ones are refused.
  if (vp_Length > 255 || static_cast<size_t>(v_ParamUsed + vp_Length + 1) > sizeof(a_ParamArea)) return false;
  char* pl_Copy = a_ParamArea + v_ParamUsed;
  std::memcpy(pl_Copy, pp_Param, vp_Length);
  pl_Copy[vp_Length] = 0;
  v_ParamUsed = static_cast<u16>(v_ParamUsed + vp_Length + 1);
  r.a_ParamList[r.v_NumberOfParam++] = {static_cast<u8>(vp_Length), vp_ParamType, pl_Copy};
  return true;
}

// Sorts the command into class bits and refuses it if one of them is set in vp_InhibitActions. A
// command that passes gets vp_Result back unchanged.
u8 atp2_12CheckCommandRestrictions(u8 vp_InhibitActions, u8 vp_Result) {
  const t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  const u8 vl_Row = r.v_CurrentCommand;
  u8 vl_Class = Gprs(vl_Row) ? ATP_CLASS_GPRS : ATP_CLASS_OTHER;
  // H does not count as a GPRS command while v_atp_PdpOpen is 0.
  if (vl_Row == ATP_ROW_H && v_atp_PdpOpen == 0) vl_Class = ATP_CLASS_OTHER;
  // Voice and packet dialling share this row, so the name set by atp2_4ParseDCmd is what tells
  // them apart.
  if (vl_Row == ATP_ROW_D)
    vl_Class = (std::strcmp(r.a_Command, "D*98") == 0 || std::strcmp(r.a_Command, "D*99") == 0)
                   ? ATP_CLASS_GPRS | ATP_CLASS_GPRS_DIAL
                   : ATP_CLASS_OTHER;
  // With both bits set, these two are refused when either class is inhibited.
  if (vl_Row == ATP_ROW_CGACT || vl_Row == ATP_ROW_CGDATA) vl_Class |= ATP_CLASS_OTHER;
  if ((vl_Class & vp_InhibitActions) != 0) return ATP_ERROR;
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  // In the blocked state H and CHUP still pass, CPROT is answered with NO CARRIER and all other
  // rows get ERROR.
  if (pl_State == a_atp_Blocked) {
    if (vl_Row == ATP_ROW_CPROT) return ATP_NO_CARRIER;
    if (vl_Row != ATP_ROW_H && vl_Row != ATP_ROW_CHUP) return ATP_ERROR;
  }
  return vp_Result;
}

namespace {
// A short-message command's plain ERROR is its +CMS error once +CMEE asks
// for error numbers: invalid PDU or text-mode parameter by the mode.
void CmsForSms() {
  static constexpr const char* ka_Sms[] = {"CMGF", "CSCA", "CSMP", "CSDH", "CSMS", "CNMI", "CPMS", "CMGR",
                                           "CMGL", "CMGD", "CMGS", "CMGW", "CMSS", "CRES", "CSAS"};
  // An error type already set by a handler is left alone.
  if (v_atp_Result != ATP_ERROR || v_atp_ErrorType != ATP_ERR_PLAIN) return;
  if (atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2) == 0 || s_atp_CurrentCommandInfo.v_ExtendedCmd == 0) return;
  for (const char* pl_Name : ka_Sms)
    if (std::strcmp(s_atp_CurrentCommandInfo.a_Command, pl_Name) == 0) {
      v_atp_ErrorType = ATP_ERR_CMS;
      v_atp_AddInfo = atp_GetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1) != 0 ? 305 : 304;
      return;
    }
}
}  // namespace

// Runs the commands of one line from left to right and returns the result of the last one handled;
// the first error ends the line.
u8 atp2_1ParseLine(u8 vp_InhibitActions) {
  v_atp_Result = ATP_OK;
  // Drops a rest kept from an earlier line, so that it cannot be continued after this one.
  atp1_SetLineRest(nullptr, 0);
  if (p_atp_ReceivedCommand == nullptr) return ATP_OK;
  p_L = p_atp_ReceivedCommand;
  v_N = v_atp_LengthReceivedCommand;
  v_S3 = static_cast<char>(atp_S3());
  u16 i = SkipBlanks(0);
  // "A/" repeats the last line by copying it over the received one. The copy is not tested for
  // "AT" again; its first two characters are simply skipped below.
  if (v_N - i >= 2 && Is(p_L[i], 'A') && p_L[i + 1] == '/') {
    const char* pl_Last = nullptr;
    const u16 vl_Last = atp1_LastCmd(&pl_Last);
    if (vl_Last == 0) return ATP_OK;
    std::memcpy(p_L, pl_Last, vl_Last);
    v_N = vl_Last;
    v_atp_LengthReceivedCommand = vl_Last;
    i = SkipBlanks(0);
  } else {
    const bool vl_At = v_N - i >= 2 && Is(p_L[i], 'A') && Is(p_L[i + 1], 'T');
    // "AT" and S3 make three characters, so such a line has no command and is answered OK. "ATZ"
    // with S3 has four and is parsed.
    if (v_N - i < 4) return vl_At ? ATP_OK : ATP_ERROR;
    if (!vl_At) return ATP_ERROR;
  }
  i = static_cast<u16>(i + 2);
  for (;;) {
    atp4_0FreeStructure();
    i = SkipBlanks(i);
    if (At(i) == v_S3) break;
    v_atp_ErrorType = ATP_ERR_PLAIN;
    v_atp_AddInfo = 0;
    if (atp2_2IsolateCommand(&i) != 0) {
      v_atp_Result = ATP_ERROR;
      break;
    }
    i = SkipBlanks(i);
    const char c = At(i);
    // An extended command must be closed by ";" or S3, while a basic one may be followed directly
    // by the next: "ATE0V1+CMEE=1" holds three commands.
    const bool vl_Next = s_atp_CurrentCommandInfo.v_ExtendedCmd != 0
                             ? (c == ';' || c == v_S3)
                             : (Letter(c) || c == '&' || c == '+' || c == v_S3);
    if (!vl_Next) {
      v_atp_Result = ATP_ERROR;
      break;
    }
    if (c == ';') ++i;
    v_atp_Result = atp2_12CheckCommandRestrictions(vp_InhibitActions, ATP_OK);
    if (v_atp_Result == ATP_OK) v_atp_Result = atp4_3TreatCommand();
    // Comes after both the restriction check and the handler, since either may have left a plain
    // ERROR.
    CmsForSms();
    const u8 vl_Row = s_atp_CurrentCommandInfo.v_CurrentCommand;
    // Answering and dialling end the line: moving i to v_N makes the test below read S3 and leave
    // the loop.
    if (vl_Row == ATP_ROW_A || vl_Row == ATP_ROW_D || vl_Row == ATP_ROW_DIR) i = v_N;
    if ((v_atp_Result != ATP_OK && v_atp_Result != ATP_NO_FINAL_RESULT) || At(i) == v_S3 ||
        v_atp_ReturnState == ATP_RET_STOP_LINE)
      break;
    // i already stands behind the ";", so the saved rest starts at the next command and has no
    // "AT" in front.
    if (v_atp_ReturnState == ATP_RET_SPV_WAIT) {
      // The rest runs once the supervisor's answer ended this one in OK.
      if (i < v_N) atp1_SetLineRest(p_L + i, static_cast<u16>(v_N - i));
      break;
    }
  }
  // The last command's record stays until the next line (handlers that
  // wait for a supervisor read it).
  return v_atp_Result;
}
