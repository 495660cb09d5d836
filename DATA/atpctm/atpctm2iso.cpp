// ATPCTM: isolation of the commands of a line into the command list.
#include <cstring>

#include "atpctm.h"

namespace {

// Splits one AT command line into a list of commands, each with its type, action, name and
// parameter text. The scanner finds where each command starts and ends, Append fills the next
// entry of a_Cmds, and Store copies the two texts into a_Text. The list is published through
// p_atpctm_CmdSeq only after the whole line has been accepted; a refused line leaves it null.
// Entries and texts are static and reused, so a new scan or atpctm1_105FreeCmdSeq ends the life of
// the previous list.
t_atpctm_ATCmd a_Cmds[ATPCTM_MAX_CMDS + 1];
// Names and parameter texts of the list, NUL-terminated one after another.
char a_Text[2 * ATPCTM_LINE_SIZE + 2 * (ATPCTM_MAX_CMDS + 1)];
u16 v_TextUsed;
u8 v_NbCmds;

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool NameChar(char c) { return Letter(c) || Digit(c) || std::strchr("!%-./:_", c) != nullptr; }

// No room check is made here: a_Text is sized for it, since the name and parameter ranges of one
// line do not overlap and each command adds two NULs.
char* Store(const char* pp_Text, u16 vp_Length, bool vp_Name) {
  char* pl_Out = a_Text + v_TextUsed;
  u16 n = 0;
  for (u16 i = 0; i < vp_Length; ++i) {
    // Blanks are dropped and letters raised in names only; parameters keep both, as quoted text
    // may depend on them.
    if (vp_Name && Blank(pp_Text[i])) continue;
    pl_Out[n++] = vp_Name ? Upper(pp_Text[i]) : pp_Text[i];
  }
  pl_Out[n] = 0;
  v_TextUsed = static_cast<u16>(v_TextUsed + n + 1);
  return pl_Out;
}

// One command appended; false when the list is full.
bool Append(u8 vp_Type, u8 vp_Action, const char* pp_Line, u16 vp_NameStart, u16 vp_NameEnd, u16 vp_ParamStart,
            u16 vp_ParamEnd) {
  // Entry ATPCTM_MAX_CMDS is kept for the terminator, so it is never filled with a command.
  if (v_NbCmds >= ATPCTM_MAX_CMDS) return false;
  t_atpctm_ATCmd& r = a_Cmds[v_NbCmds++];
  r.v_CmdType = vp_Type;
  r.v_ActionType = vp_Action;
  r.v_NameStart = vp_NameStart;
  // Start and length describe the source line, blanks included, so they can differ from the stored
  // text: "+CSQ ?" gives length 5 but the name "+CSQ".
  r.v_NameLength = static_cast<u16>(vp_NameEnd - vp_NameStart);
  r.v_ParamStart = vp_ParamStart;
  r.v_ParamsLength = static_cast<u16>(vp_ParamEnd - vp_ParamStart);
  r.a_CmdName = Store(pp_Line + vp_NameStart, r.v_NameLength, true);
  r.a_CmdParams = Store(pp_Line + vp_ParamStart, r.v_ParamsLength, false);
  r.v_CmdNumber = ATPCTM_NO_INTERCEPTION;
  // The search starts at 1 and does not stop at a match, so the highest matching index would win;
  // without a match the entry keeps ATPCTM_NO_INTERCEPTION.
  for (u16 k = 1; k < ATPCTM_MAX_CUSTOM_CMD; ++k)
    if (std::strcmp(r.a_CmdName, CustomCmd[k]) == 0) r.v_CmdNumber = k;
  // A zeroed entry follows the last command, so the list is terminated after each append.
  a_Cmds[v_NbCmds] = {};
  return true;
}

}  // namespace

void atpctm1_105FreeCmdSeq() {
  p_atpctm_CmdSeq = nullptr;
  v_NbCmds = 0;
  v_TextUsed = 0;
  a_Cmds[0] = {};
}

// A scanner over the line after "AT"; blanks are skipped everywhere.
bool atpctm1_104IsolateCommands(const char* pp_Line, u16 vp_Length) {
  atpctm1_105FreeCmdSeq();
  // Four characters are "AT", one more and the CR; a bare "AT" with its CR is refused. The upper
  // limit protects a_Text.
  if (vp_Length < 4 || vp_Length > ATPCTM_LINE_SIZE) return false;
  const char vl_Cr = static_cast<char>(s_atpctm_AtpConf.v_CR);
  // Positions count from the start of the line, so 2 is the first character after "AT", which is
  // not checked here.
  u16 i = 2;
  bool vl_Ok = true, vl_End = false;
  auto Skip = [&] {
    while (i < vp_Length && Blank(pp_Line[i])) ++i;
  };
  auto Digits = [&] {
    for (;;) {
      Skip();
      if (i >= vp_Length || !Digit(pp_Line[i])) return;
      ++i;
    }
  };
  while (vl_Ok && !vl_End) {
    Skip();
    if (i >= vp_Length) {
      vl_Ok = false;  // no CR: the scan did not end
      break;
    }
    const char c = pp_Line[i];
    const char u = Upper(c);
    // Only a CR met between commands ends the scan with success, so the branches below leave it
    // unconsumed, except the dial command, which checks it itself.
    if (c == vl_Cr) {
      vl_End = true;
    } else if (c == '+' || c == '*' || c == '#') {
      // Extended: the prefix is part of the name ("*CHECKSTATE").
      const u16 vl_NameStart = i++;
      for (;;) {
        Skip();
        if (i >= vp_Length || !NameChar(pp_Line[i])) break;
        ++i;
      }
      const u16 vl_NameEnd = i;
      // A zero stands for the end of the line and falls to the refusing branch below.
      const char d = i < vp_Length ? pp_Line[i] : 0;
      if (d == ';' || d == vl_Cr) {
        vl_Ok = Append(ATPCTM_CMD_EXT, ATPCTM_ACT_EXEC, pp_Line, vl_NameStart, vl_NameEnd, i, i);
        if (d == ';') ++i;
      } else if (d == '?') {
        ++i;
        vl_Ok = Append(ATPCTM_CMD_EXT, ATPCTM_ACT_READ, pp_Line, vl_NameStart, vl_NameEnd, i, i);
        // The ';' after a read is optional here: another command may follow directly.
        Skip();
        if (i < vp_Length && pp_Line[i] == ';') ++i;
      } else if (d == '=') {
        ++i;
        Skip();
        u8 vl_Action = ATPCTM_ACT_SET;
        if (i < vp_Length && pp_Line[i] == '?') {
          vl_Action = ATPCTM_ACT_TEST;
          ++i;
          Skip();
        }
        const u16 vl_ParamStart = i;
        // A ';' inside quotes belongs to the parameter, as in +X="a;b". The CR ends the parameter
        // even while a quote is open.
        bool vl_Quoted = false;
        while (i < vp_Length && pp_Line[i] != vl_Cr && (vl_Quoted || pp_Line[i] != ';')) {
          if (pp_Line[i] == '"') vl_Quoted = !vl_Quoted;
          ++i;
        }
        vl_Ok = Append(ATPCTM_CMD_EXT, vl_Action, pp_Line, vl_NameStart, vl_NameEnd, vl_ParamStart, i);
        if (i < vp_Length && pp_Line[i] == ';') ++i;
      } else {
        vl_Ok = false;
      }
    } else if (u == 'S') {
      const u16 vl_NameStart = i++;
      Digits();
      // The register number is part of the name: "S0=1" gives the name "S0" and the parameter "1".
      const u16 vl_NameEnd = i;
      Skip();
      if (i < vp_Length && pp_Line[i] == '=') {
        ++i;
        Skip();
        const u16 vl_ParamStart = i;
        Digits();
        vl_Ok = Append(ATPCTM_CMD_SREG, ATPCTM_ACT_SET, pp_Line, vl_NameStart, vl_NameEnd, vl_ParamStart, i);
      } else if (i < vp_Length && pp_Line[i] == '?') {
        ++i;
        vl_Ok = Append(ATPCTM_CMD_SREG, ATPCTM_ACT_READ, pp_Line, vl_NameStart, vl_NameEnd, i, i);
      } else {
        vl_Ok = Append(ATPCTM_CMD_SREG, ATPCTM_ACT_EXEC, pp_Line, vl_NameStart, vl_NameEnd, i, i);
      }
    } else if (u == 'D') {
      // The rest of the line up to the final CR is the dial string.
      const u16 vl_ParamStart = static_cast<u16>(i + 1);
      // A ';' does not separate commands here. "ATD123;" and its CR make 8 characters, so the
      // parameter runs from 3 up to 7 and is "123;".
      const u16 vl_Last = static_cast<u16>(vp_Length - 1);
      if (pp_Line[vl_Last] != vl_Cr) {
        vl_Ok = false;
        break;
      }
      vl_Ok = Append(ATPCTM_CMD_BASIC, ATPCTM_ACT_SET, pp_Line, i, vl_ParamStart, vl_ParamStart, vl_Last);
      vl_End = true;
    } else if (c == '&') {
      ++i;
      // The letter must follow '&' at once; this is one place where a blank is not skipped.
      if (i >= vp_Length || !Letter(pp_Line[i])) {
        vl_Ok = false;
        break;
      }
      const u16 vl_NameStart = static_cast<u16>(i - 1);
      ++i;
      const u16 vl_NameEnd = i;
      Skip();
      const u16 vl_ParamStart = i;
      Digits();
      vl_Ok = Append(ATPCTM_CMD_BASIC, ATPCTM_ACT_SET, pp_Line, vl_NameStart, vl_NameEnd, vl_ParamStart, i);
    } else if (Letter(c)) {
      const u16 vl_NameStart = i++;
      Skip();
      const u16 vl_ParamStart = i;
      Digits();
      // The name is one letter and i is already past the digits, so its end is computed from its
      // start. "ATE0V1" gives E with "0", then V with "1", with no separator needed.
      vl_Ok = Append(ATPCTM_CMD_BASIC, ATPCTM_ACT_SET, pp_Line, vl_NameStart, static_cast<u16>(vl_NameStart + 1),
                     vl_ParamStart, i);
    } else {
      vl_Ok = false;
    }
  }
  if (!vl_Ok) {
    // Commands appended before the error are dropped too, so a line is taken whole or not at all.
    atpctm1_105FreeCmdSeq();
    return false;
  }
  p_atpctm_CmdSeq = a_Cmds;
  return true;
}
