// What later issues of the SMS module build, in its least form: no image
// is ever loaded, the memory-full flags and message icon are not kept, no
// number is filtered, no call-back URL is recognised, texts are copied as
// they stand, the engine is not started. The media box holds no melody and
// no iMelody is converted.
#include <algorithm>
#include <cstring>

#include "smsint.h"

bool ForbidKeyImageNavi;

void sms2_54UpdateLookFlag(u8) {}
void sms2_57CtrlMsgIcon() {}
void sms2_UpdateLookFlag_4smsFull() {}
bool sms2_90IsFilteringNumber(const char*) { return false; }
bool sms5_13CheckCallbackUrl(const char*, u8) { return false; }
void sms_ModuleInitPending() {}

void sms_0CopyAndDeleteSpace(char* pp_To, size_t vp_Room, const u8* pp_From, size_t vp_Length) {
  if (vp_Room == 0) return;
  const size_t n = std::min(vp_Length, vp_Room - 1);
  std::memcpy(pp_To, pp_From, n);
  pp_To[n] = 0;
}

namespace {
constexpr kreMelody_t EmptySlot() {
  kreMelody_t m{};
  m.flash_index = MBOX_SLOT_EMPTY;
  return m;
}
}  // namespace
kreMelody_t UserMelodyList[MBOX_MELODY_SLOTS] = {EmptySlot(), EmptySlot(), EmptySlot(), EmptySlot(), EmptySlot(),
                                                 EmptySlot(), EmptySlot(), EmptySlot(), EmptySlot(), EmptySlot()};
void BnxMel_conv_kreMel(const u8*, u32) {}

// The media box holds no picture.
const t_MboxImageInfo* Mbox_GetImageInfo(u16) { return nullptr; }
u8* Mbox_GetImageFrame(u16, u32, u16) { return nullptr; }
