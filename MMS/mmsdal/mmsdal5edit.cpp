// What the message editor asks of the device: the display taken and given
// back, the multi-tap characters of each key and their interval, the
// clipboard, and the editor's settings.
#include "mms.h"
#include "mmsdal.h"
#include "mmsglobals.h"

namespace {

// Holds the editor's device state in file-level variables: one display grant, the last multi-tap
// key with its step, and one clipboard. Taking the display sets bits in the shared
// gv_MmsDisplayStatus, and giving it back clears the same bits. Each key press depends on the one
// before, and a clipboard read is bounded by the byte count the last copy left.
enum : MDword { MMSDAL_KEY_INTERVAL_MS = 1000, MMSDAL_MAX_CHARS = 5120, MMSDAL_CLIPBOARD_CHARS = 1024 };

struct t_KeyChars {
  u8 v_Key;
  const char* p_Chars;
};
constexpr t_KeyChars ka_KeyChars[] = {
    {'1', ".,?!1"}, {'2', "abc2"},  {'3', "def3"}, {'4', "ghi4"}, {'5', "jkl5"}, {'6', "mno6"},
    {'7', "pqrs7"}, {'8', "tuv8"},  {'9', "wxyz9"}, {'0', " 0\r"}, {'*', "*+"},  {'#', "#"},
};

u8 gv_LastKey = 0xFF;
u8 gv_KeyStep = 0;
bool gv_DisplayTaken = false;
UCS2 ga_Clipboard[MMSDAL_CLIPBOARD_CHARS];
MDword gv_ClipboardBytes = 0;

}  // namespace

V3_ESTATUS DeviceMMSRequestDisplay() {
  // The grant is exclusive: a second request before DeviceMMSReleaseDisplay gets V3_EClientBusy
  // and leaves the status bits as they are.
  if (gv_DisplayTaken) return V3_EClientBusy;
  gv_DisplayTaken = true;
  gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus | MMSDAL_DISPLAY_GRANTED | MMSDAL_DISPLAY_FULL_TITLE);
  return V3_ENoError;
}
void DeviceMMSReleaseDisplay() {
  gv_DisplayTaken = false;
  gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus & ~(MMSDAL_DISPLAY_GRANTED | MMSDAL_DISPLAY_FULL_TITLE));
}

MDword DeviceMMSGetKeyTimerInterval() { return MMSDAL_KEY_INTERVAL_MS; }

UCS2 DeviceMMSGetNextChar(u8 vp_Key, MBool vp_First) {
  for (const t_KeyChars& k : ka_KeyChars) {
    if (k.v_Key != vp_Key) continue;
    u8 n = 0;
    while (k.p_Chars[n] != 0) ++n;
    // The step wraps at the key's character count: '2' has n = 4, so repeated presses give a, b,
    // c, 2 and then a again. Another key restarts at 0 even when vp_First is false.
    gv_KeyStep = vp_First || gv_LastKey != vp_Key ? 0 : static_cast<u8>((gv_KeyStep + 1) % n);
    gv_LastKey = vp_Key;
    return static_cast<UCS2>(k.p_Chars[gv_KeyStep]);
  }
  return 0;
}

MDword DeviceMMSQueryClipboard() { return gv_ClipboardBytes; }

V3_ESTATUS DeviceMMSCopyFromClipboard(MDword vp_Bytes, UCS2* pp_Buffer) {
  // With an empty clipboard only a request for 0 bytes passes.
  if (pp_Buffer == nullptr || vp_Bytes > gv_ClipboardBytes) return V3_EBadArgument;
  for (MDword i = 0; i < vp_Bytes / 2; ++i) pp_Buffer[i] = ga_Clipboard[i];
  return V3_ENoError;
}

// A text longer than the clipboard is refused whole.
V3_ESTATUS DeviceMMSCopyToClipboard(MDword vp_Bytes, const UCS2* pp_Buffer) {
  if (pp_Buffer == nullptr) return V3_EBadArgument;
  // The limit counts whole characters: 2049 bytes make 1024 characters and pass, and the odd byte
  // is dropped from the stored count, 2048.
  if (vp_Bytes / 2 > MMSDAL_CLIPBOARD_CHARS) return V3_EOutOfMemory;
  for (MDword i = 0; i < vp_Bytes / 2; ++i) ga_Clipboard[i] = pp_Buffer[i];
  gv_ClipboardBytes = vp_Bytes & ~1u;
  return V3_ENoError;
}

MDword DeviceGetMaximumCharsToDisplay() { return MMSDAL_MAX_CHARS; }
MBool DeviceConfigUseAlternateLayout() { return MFalse; }
u8 DeviceHighlightExtractableText() { return 0; }
