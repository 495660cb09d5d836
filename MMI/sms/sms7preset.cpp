// Preset messages: UCS2 texts (big-endian, 70 characters) in parameter
// blocks from SMS_BLOCK_PRESET, loaded into the edit buffer, saved from it,
// deleted, and inserted into the message being written.
#include <cstring>

#include <cstdio>

#include "bnxedit.h"
#include "lk5popup.h"
#include "lk8screen.h"
#include "mms.h"
#include "hfda.h"
#include "look.h"
#include "rtktimer.h"
#include "sms7media.h"
#include "sms7scr.h"
#include "unicode.h"

// Each entry point works on the one block that gv_PresetMsgIndex selects: Block() finds it in the
// RAM image and Chars() turns its bytes into text. Saving and deleting rewrite the block and hand
// it back to the store under the same index. The caller must therefore set the index first, and an
// index out of range makes a preset step or a save do nothing. The object step at the end has an
// index of its own.
u8 gv_PresetMsgIndex, gv_IsEmptyPresetMsg, gv_SmsPresetObjectIndex;
u8 gv_FlagOverwrite, gv_FlagOverwrite_Return, gv_OverWriteBookmark;

namespace {

// Null for an index past the last preset, so callers test the result before they touch the bytes.
u8* Block() {
  if (gv_PresetMsgIndex >= SMS_PRESET_COUNT) return nullptr;
  return hfd2_30ReadBlockNameInRamImage(static_cast<u16>(SMS_BLOCK_PRESET + gv_PresetMsgIndex));
}

// The block's characters up to the first 0 (or erased) one; their count.
u16 Chars(const u8* b, ucs2* pp_Out) {
  u16 n = 0;
  for (; n < SMS_PRESET_CHARS; ++n) {
    // The high byte comes first: 0x04 0x1F gives 0x041F.
    const u16 c = static_cast<u16>(b[2 * n] << 8 | b[2 * n + 1]);
    if (c == 0 || c == 0xFFFF) break;
    pp_Out[n] = c;
  }
  // pp_Out needs room for SMS_PRESET_CHARS + 1, since a full block puts this 0 at index 70.
  pp_Out[n] = 0;
  return n;
}

}  // namespace

bool sms7_PresetHoldsText() {
  const u8* b = Block();
  ucs2 al_Text[SMS_PRESET_CHARS + 1];
  return b != nullptr && Chars(b, al_Text) != 0;
}

bool sms7_SavePreset(const char* pp_Utf8) {
  u8* b = Block();
  if (b == nullptr) return false;
  // At most 210 bytes of the edit buffer, cut to the block's 70 characters.
  const size_t n = pp_Utf8 == nullptr ? 0 : strnlen(pp_Utf8, SMS_PRESET_UTF8_MAX);
  ucs2 al_Text[SMS_PRESET_CHARS + 1];
  // Cutting at 210 bytes loses nothing the block could hold: 70 characters of three bytes are 210,
  // so a character split at the cut has at least 70 whole ones before it.
  const u16 c = UTF8toUCS2byLen(reinterpret_cast<const utf8*>(pp_Utf8), static_cast<u16>(n), al_Text,
                                SMS_PRESET_CHARS);
  // The zeros after a short text are what Chars() stops on; a text of 70 characters ends by the
  // count instead.
  u8 al_Block[SMS_PRESET_BYTES] = {};
  for (u16 i = 0; i < c; ++i) {
    al_Block[2 * i] = static_cast<u8>(al_Text[i] >> 8);
    al_Block[2 * i + 1] = static_cast<u8>(al_Text[i]);
  }
  std::memcpy(b, al_Block, sizeof al_Block);
  return hfd2_31SaveBlockNameInRamImage(static_cast<u16>(SMS_BLOCK_PRESET + gv_PresetMsgIndex), b) != nullptr;
}

void sms7_Preset(u16 vp_Step) {
  u8* b = Block();
  if (b == nullptr) return;
  ucs2 al_Text[SMS_PRESET_CHARS + 1];
  const u16 n = Chars(b, al_Text);
  switch (vp_Step) {
    case SMS_PRESET_EDIT: {
      // A UCS2 character takes at most three bytes in UTF-8, so 70 need 210, plus one for the
      // closing 0.
      u8 al_Utf8[SMS_PRESET_CHARS * 3 + 1];
      const u16 m = UCS2toUTF8byLen(al_Text, n, al_Utf8, sizeof al_Utf8 - 1);
      al_Utf8[m] = 0;
      gv_IsEmptyPresetMsg = n == 0 ? 1 : 0;
      lk3_0InitEditBuffer();
      lk3_2WriteEditBuffer(reinterpret_cast<const char*>(al_Utf8));
      break;
    }
    case SMS_PRESET_DELETE:
      std::memset(b, 0, SMS_PRESET_BYTES);
      hfd2_31SaveBlockNameInRamImage(static_cast<u16>(SMS_BLOCK_PRESET + gv_PresetMsgIndex), b);
      break;
    case SMS_PRESET_INSERT:
      if (n != 0) ClientInsertText(al_Text, n, 0);
      break;
    case SMS_PRESET_MMS: {
      // The text as the first page of the next MMS editor's message.
      u8 al_Utf8[SMS_PRESET_CHARS * 3 + 1];
      const u16 m = UCS2toUTF8byLen(al_Text, n, al_Utf8, sizeof al_Utf8 - 1);
      al_Utf8[m] = 0;
      mms3_SetEditorPageText(reinterpret_cast<const char*>(al_Utf8));
      break;
    }
    default: break;
  }
}

// The preset texts, one line each ("Empty" for a blank one), the selected
// one marked; 0 up and 1 down move (wrapping) before the list is drawn.
void sms7_PresetList(u16 vp_Step) {
  // A step other than 0 or 1 only redraws the list.
  if (gv_PresetMsgIndex >= SMS_PRESET_COUNT) gv_PresetMsgIndex = 0;
  // The count is added before the 1 is taken off, so index 0 wraps to the last preset instead of
  // going negative.
  if (vp_Step == 0) gv_PresetMsgIndex = static_cast<u8>((gv_PresetMsgIndex + SMS_PRESET_COUNT - 1) % SMS_PRESET_COUNT);
  if (vp_Step == 1) gv_PresetMsgIndex = static_cast<u8>((gv_PresetMsgIndex + 1) % SMS_PRESET_COUNT);
  const u8 vl_Selected = gv_PresetMsgIndex;
  char b[sizeof gv_SmsScreenText] = {};
  size_t n = 0;
  // Six lines are shown with the selected one kept in view: 5 starts at 0, 7 starts at 2 and is
  // the last line.
  const u8 first = vl_Selected >= 6 ? static_cast<u8>(vl_Selected - 5) : 0;
  for (u8 i = first; i < SMS_PRESET_COUNT && i < first + 6; ++i) {
    // Block() reads the global index, so it is borrowed for each line and put back after the loop.
    gv_PresetMsgIndex = i;
    const u8* p = Block();
    ucs2 al_Text[SMS_PRESET_CHARS + 1];
    const u16 c = p == nullptr ? 0 : Chars(p, al_Text);
    u8 al_Utf8[SMS_PRESET_CHARS * 3 + 1];
    const u16 m = UCS2toUTF8byLen(al_Text, c, al_Utf8, sizeof al_Utf8 - 1);
    al_Utf8[m] = 0;
    const int w = std::snprintf(b + n, sizeof b - n, "%c%s\n", i == vl_Selected ? '>' : ' ',
                                c == 0 ? lk_get_text(TX_SMS_EMPTY) : reinterpret_cast<const char*>(al_Utf8));
    if (w < 0) break;
    // snprintf returns the length it wanted, not what it wrote; the limit keeps b + n inside the
    // buffer after a cut line.
    n = std::min(sizeof b - 1, n + static_cast<size_t>(w));
  }
  gv_PresetMsgIndex = vl_Selected;
  std::snprintf(gv_SmsScreenText, sizeof gv_SmsScreenText, "%s", b);
  lk_DestroyConfirmText();
  Reg_Draw_Confirm(4, lk_get_text(TX_SMS_PRESET), lk_get_sofk(SK_SMS_OK), 0, lk_get_sofk(SK_SMS_BACK), 0,
                   gv_SmsScreenText, 1);
}

void sms7_PresetObjectStep(u16 vp_Step) {
  const u8 n = gv_SmsObjectType == SMS_OBJ_ANIMATION ? SMS_PRESET_ANIMATIONS
               : gv_SmsObjectType == SMS_OBJ_PICTURE ? SMS_PRESET_PICTURES
                                                      : 0;
  if (n == 0) return;
  RtkStopTimer(lk_TimerId(TIMER_BRENIX_ANIM));  // the shown animation's frames
  const u8 i = gv_SmsPresetObjectIndex < n ? gv_SmsPresetObjectIndex : 0;
  // 0 shows the first object, 1 the next and 2 the one before, both wrapping: from 0, step 2 gives
  // n - 1.
  if (vp_Step == 0) gv_SmsPresetObjectIndex = 0;
  else if (vp_Step == 1) gv_SmsPresetObjectIndex = static_cast<u8>((i + 1) % n);
  else if (vp_Step == 2) gv_SmsPresetObjectIndex = static_cast<u8>((i + n - 1) % n);
  sms7_ShowPresetObject();
}
