// The SMS application until it is built: no image is ever loaded; the
// message index is always ready and keeps nothing, so every message the
// supervisor stores lives on the SIM; phone memory has no room. The media
// box holds no melody and no iMelody is converted.
#include "sms.h"

bool ForbidKeyImageNavi;

void sms3_67InitMenuTable(bool) {}
void sms3_01SmsInsertMsgIntoMenuTable(const void*, u8, u8) {}
bool sms3_72InitDone() { return true; }
u8 sms3_66GetMenuIndexByAbsPosLocationListType(u8, u8, bool) { return 255; }
bool sms3_70IsConcatenatedMsg(u8, bool) { return false; }
void sms3_73DeleteIndexListbyAbsPos(u8, bool, u8, u8) {}
bool sms3_69CheckAllConcMsgDeleted(u8, bool) { return true; }
u16 sms3_43GetSimAbsPos(u8, bool) { return 0xFFFF; }
void sms3_45DeleteMeIndexList(u8, bool) {}
void sms3_02SmsDeleteMsgFromMenuTable(u8, bool) {}
void sms3_65UpdateOutboxOaDa(u16, const void*) {}
void sms2_54UpdateLookFlag(u8) {}
void sms2_57CtrlMsgIcon() {}
u8 sms2_21GetTotalNumOfSimUsedRecord() { return 0; }
bool sms2_5IsMeMemoryFull() { return true; }
bool sms2_90IsFilteringNumber(const char*) { return false; }
bool sms5_13CheckCallbackUrl(const char*, u8) { return false; }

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
