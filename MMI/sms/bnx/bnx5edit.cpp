// The engine editor's text: insert, clear and cursor events, the 12-part
// size check, the text style and the device's small text functions.
#include <algorithm>
#include <cstring>

#include "bnx.h"
#include "bnxedit.h"
#include "bnxmel.h"
#include "emsdevice.h"
#include "predict.h"
#include "unicode.h"

// Carries edits from the input side to the engine as events and keeps the text within its size
// limit. Insertions, clears and cursor moves go out through CLIENTPROCESSMESSAGE2; after an
// insertion Bnx_ClientBlockInput asks the engine for the packed size and takes the new characters
// back when the text has grown too long. SetWriteTextStyle just stores values, which
// ChangeWriteTextStyle then combines and sends. The Old variables hold what the input parser
// remembers between its calls.
u8 gv_BnxWriteStyleSize = 1, gv_BnxWriteStyleMode, gv_BnxWriteStyleBold, gv_BnxWriteStyleItalic,
   gv_BnxWriteStyleAlignment;
u16 gv_BnxCurFont;
u8 gv_BnxSizeOver;

u16 ustrlen(const u16* s) {
  if (s == nullptr) return 0;
  u16 n = 0;
  while (s[n] != 0 && n < 0xFFFF) ++n;
  return n;
}

// The terminator follows at most vp_Max characters, so pp_To needs room for vp_Max + 1; a null
// source gives an empty string.
u16* ustrncpy(u16* pp_To, const u16* pp_From, u16 vp_Max) {
  u16 i = 0;
  for (; pp_From != nullptr && i < vp_Max && pp_From[i] != 0; ++i) pp_To[i] = pp_From[i];
  pp_To[i] = 0;
  return pp_To;
}

namespace {
void Insert(const u16* pp_Text, u16 vp_NbChar, u8 vp_Inverse) {
  if (pp_Text == nullptr || vp_NbChar == 0) return;
  u16 al_Text[BNX_INSERT_MAX + 1];
  // The caller passes a count and its text may lack a terminator, so a terminated copy is sent.
  // Text past BNX_INSERT_MAX is dropped here, so longer text must come in pieces.
  const u16 n = std::min<u16>(vp_NbChar, BNX_INSERT_MAX);
  std::memcpy(al_Text, pp_Text, n * sizeof(u16));
  al_Text[n] = 0;
  CLIENTPROCESSMESSAGE2(MU_InsertText, vp_Inverse, al_Text);
}
}  // namespace

void ClientInsertText(const u16* pp_Text, u16 vp_NbChar, u8 vp_Inverse) {
  if (pp_Text != nullptr && vp_NbChar == 1) setTempT9Buf(pp_Text[0]);
  Insert(pp_Text, vp_NbChar, vp_Inverse);
}

void ClientInsertTextWhenOverflow(const u16* pp_Text, u16 vp_NbChar, u8 vp_Inverse) {
  // When the text ends in a full stop, just that stop goes in, and by way of Insert, so the T9
  // buffer that ClientInsertText would set is left alone.
  if (pp_Text != nullptr && vp_NbChar != 0 && pp_Text[vp_NbChar - 1] == '.') {
    Insert(pp_Text + vp_NbChar - 1, 1, vp_Inverse);
    return;
  }
  ClientInsertText(pp_Text, vp_NbChar, vp_Inverse);
}

void ClientClearText(u16 vp_NbChar, u8 vp_Invalidate) {
  if (vp_NbChar == 0) return;
  const u8 v = fBnx_Invalidate;
  if (vp_Invalidate == 0) fBnx_Invalidate = 0;
  CLIENTPROCESSMESSAGE2(MU_Backspace, vp_NbChar, nullptr);
  // After a quiet clear the flag is nonzero even if it was 0 before.
  if (vp_Invalidate == 0) fBnx_Invalidate = v != 0 ? v : 1;
}

void ClientCursorMove(u8 vp_Key, u8 vp_CurMode, u8 vp_KeyPress) {
  gv_BnxScrollTopBottom = 0;
  u16 e;
  switch (vp_Key) {
    case BNX_KEY_LEFT: e = vp_KeyPress == 1 ? EBNX_ScrollUpLong : vp_CurMode != 0 ? MU_ScrollLeftWord : MU_ScrollLeft; break;
    case BNX_KEY_RIGHT:
      e = vp_KeyPress == 1 ? EBNX_ScrollDownLong : vp_CurMode != 0 ? MU_ScrollRightWord : MU_ScrollRight;
      break;
    case BNX_KEY_UP: e = MU_ScrollUp; break;
    case BNX_KEY_DOWN: e = MU_ScrollDown; break;
    default: return;
  }
  CLIENTPROCESSMESSAGE2(e, 0, nullptr);
}

// OldWordStartPos has a meaning only while OldWordLen is nonzero: the parser zeroes the lengths
// and the cursor after a reset but leaves the start as it was.
u16 OldTextLen, OldCurPos, OldWordLen, OldWordStartPos, gv_OldWordLen;
u16 gv_BnxOldPrevChar;

void ClientBuffInit() {
  OldTextLen = OldCurPos = OldWordLen = OldWordStartPos = gv_OldWordLen = 0;
  gv_BnxOldPrevChar = 0;
}

void ClientT9BuffInit() {
  ClientBuffInit();
  setTempT9Buf(0);
}

// ---------------------------------------------------------------- style

u16 Bnx_StyleFont() {
  u16 f = 0;
  if (gv_BnxInputModule < 7) {
    // Size 1 sets no bit. In a module below 7, size 2 with bold, mode 0 and alignment 1 gives 0x04
    // | 0x10 | 0x01 = 0x15; from module 7 up, size, bold and italic are left out.
    if (gv_BnxWriteStyleSize == 0) f |= 0x08;
    if (gv_BnxWriteStyleSize == 2) f |= 0x04;
    if (gv_BnxWriteStyleBold != 0) f |= 0x10;
    if (gv_BnxWriteStyleItalic != 0) f |= 0x20;
  }
  static constexpr u16 ka_Mode[4] = {0, 0x40, 0x80, 0x100};
  f |= ka_Mode[gv_BnxWriteStyleMode & 3];
  f |= gv_BnxWriteStyleAlignment == 1 || gv_BnxWriteStyleAlignment == 2 ? gv_BnxWriteStyleAlignment : 3;
  return f;
}

void ChangeWriteTextStyle() {
  gv_BnxCurFont = Bnx_StyleFont();
  CLIENTPROCESSMESSAGE2(MU_InsertFormatting, gv_BnxCurFont, nullptr);
}

void SetWriteTextStyle(u8 vp_Which, u8 vp_Value) {
  switch (vp_Which) {
    case BNX_STYLE_SIZE: gv_BnxWriteStyleSize = vp_Value; break;
    case BNX_STYLE_MODE: gv_BnxWriteStyleMode = vp_Value; break;
    case BNX_STYLE_BOLD: gv_BnxWriteStyleBold = vp_Value; break;
    case BNX_STYLE_ITALIC: gv_BnxWriteStyleItalic = vp_Value; break;
    case BNX_STYLE_ALIGN: gv_BnxWriteStyleAlignment = vp_Value; break;
    default: break;
  }
}

void InitBnxWriteVar() {
  gv_BnxWriteStyleSize = 1;
  gv_BnxWriteStyleMode = gv_BnxWriteStyleBold = gv_BnxWriteStyleItalic = gv_BnxWriteStyleAlignment = 0;
  gv_BnxSizeOver = gv_isLastTpdu = gv_BnxBlockInput = 0;
  gv_BnxCltActive = 1;
}

// ---------------------------------------------------------------- size

u8 Bnx_ClientBlockInput(u8 vp_Last, u16 vp_NbAddChar, const u16* pp_InsertText, u16 vp_TextLength) {
  // With vp_Last 0 the engine is not asked and the input passes unchecked.
  if (vp_Last == 0) return 0;
  u8 s[3] = {};
  // A size the engine can't tell is treated as a refusal, so the added characters are taken out
  // again.
  if (CLIENTPROCESSMESSAGE2(MU_PackedSize, 0, s) != 0) {
    ClientClearText(vp_NbAddChar, 1);
    ClientT9BuffInit();
    return BNX_REFUSED;
  }
  std::memcpy(gv_Bnx_CurPackedSize, s, sizeof s);
  const u8 parts = s[0], used = s[1];
  if (parts < 12) {
    gv_isLastTpdu = gv_BnxBlockInput = gv_BnxSizeOver = 0;
    return 0;
  }
  if (parts == 12) {
    gv_isLastTpdu = 1;
    // Input that just reaches the limit stays in the text and is accepted; this only raises the
    // flag. With a maximum of 100, 100 used sets it and 99 does not.
    gv_BnxBlockInput = used > BnxWriteMaxChar(parts, used, s[2]) - 1 ? 1 : 0;
    return 0;
  }
  // Past 12 parts: what was added goes, the buffers are cleared.
  ClientClearText(vp_NbAddChar, 1);
  ClientT9BuffInit();
  gv_BnxSizeOver = 1;
  // Unless a single character was added, the text handed in as pp_InsertText goes back in and the
  // size is counted again. The result is a refusal either way.
  if (vp_NbAddChar != 1 && pp_InsertText != nullptr && vp_TextLength != 0) {
    ClientInsertTextWhenOverflow(pp_InsertText, vp_TextLength, 0);
    bnx_CalculateMsgSize(nullptr, nullptr, 1);
  }
  return BNX_REFUSED;
}

u16 Bnx_TruncateLinefeed(const u16* pp_In, u16* pp_Out, u16 vp_Length) {
  u16 k = 0;
  for (u16 i = 0; pp_In != nullptr && i < vp_Length && i < BNX_LF_AREA; ++i)
    if (pp_In[i] != 0x000A) pp_Out[k++] = pp_In[i];
  // A full area gets no terminator, so callers must go by the returned count.
  if (k < BNX_LF_AREA) pp_Out[k] = 0;
  return k;
}

bool Bnx_CheckMaxParagraphs(const u16* pp_Text, u16 vp_Length) {
  u32 n = 0;
  if (CLIENTPROCESSMESSAGE2(MU_GetParagraphCount, 0, &n) != 0) n = 0;
  // Line feeds in the new text add to the engine's own count; reaching the limit exactly is still
  // allowed.
  for (u16 i = 0; pp_Text != nullptr && i < vp_Length; ++i) n += pp_Text[i] == 0x000A;
  return n > BNX_MAX_PARAGRAPHS;
}

// ---------------------------------------------------------------- device text

bool DeviceIsBreakChar(const u16* pp_Char) {
  if (pp_Char == nullptr) return false;
  const u16 c = *pp_Char;
  return c == 0x0A || c == 0x0D || c == 0x20 || c == '-';
}

u16 DeviceConvertToGSM7(u16* pp_Text, u16 vp_Length) {
  if (pp_Text == nullptr) return 0;
  for (u16 i = 0; i < vp_Length; ++i) {
    // The conversion works in place and keeps the length: zeros stay, and a character without a
    // GSM code becomes a space.
    if (pp_Text[i] == 0) continue;
    const u16 g = UI_IsGsmChar(pp_Text[i]);
    pp_Text[i] = g == UI_NOT_GSM ? 0x20 : g;
  }
  return vp_Length;
}

EDataCodingScheme DeviceGetDataCodingScheme() {
  // Chinese text typed into the engine never goes out as 7-bit, whatever
  // the setting (the engine's 7-bit path would turn it into spaces).
  if (gv_BnxCltActive != 0 && IsT9EditStateChinese(true)) return EUnicode;
  switch (gv_SmsMmsCharacterSupportIndex) {
    case 0: return EGsm7;
    case 1: return EUnicode;
    default: return EAuto;
  }
}

MBool DeviceLimitParagraphs(MUint vp_Count) { return vp_Count > BNX_MAX_PARAGRAPHS; }
