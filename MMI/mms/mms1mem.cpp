// The MMS memory-status screen: the user's and the system's share of the
// memory (214 KB of the free space held back for the system) and the
// message count against the 30 the store keeps.
#include <cstdio>
#include <cstring>

#include "lk5menu.h"
#include "look.h"
#include "mmsalert.h"
#include "mmsedit.h"
#include "mmstext.h"
#include "settings.h"

namespace {
// Turns the stored byte counts into two percentages and draws them as five text lines, with a
// title above. Free and used memory are converted to KB, mms1_2_1MemoryStatusPercent splits them
// into the user's and the system's share, and each line is formatted into one shared buffer and
// drawn before the next overwrites it. Backgrounds go down before the text that lies on them.
enum : u8 { LINE_FONT = 7, MMS_MAX_MESSAGES = 30 };
enum : u16 { STYLE_LINE = 0x1001, STYLE_BAND = 0x91, TX_USER = 3703, TX_SYSTEM = 3704, TX_USED = 3705, TX_MULTIMEDIA = 3706,
             TX_MMS = 3254, TX_MEMORY_STATUS = 3304 };
const char* T(u16 vp_Text) {
  const char* t = lk_get_text(vp_Text);
  return t != nullptr ? t : "";
}
void Line(s16 y, const char* pp_Text, u16 vp_Style) {
  lk4_10WriteWindow1(3, y, 125, 16, LINE_FONT, pp_Text, static_cast<int>(std::strlen(pp_Text)), vp_Style, 0, 0, 0, 0);
}
}  // namespace

void mms1_2DisplayMsgMemoryStatus() {
  FillBoxColorInvalid(0, 21, 128, 90, LcdPattern != 0 ? u16{0xFFFF} : u16{0x0000});
  FillBoxColorInvalid(0, 21, 128, 90, ListNormalColor);
  const t_MmsMemoryStatusScreen& m = gs_MmsMemoryStatusScreen;
  const t_MmsMemoryStatus& d = m.s_DirUsedMemory;
  const u32 vl_Free = mms3_62GetUsedSizeInKB(m.v_FreeMemory);
  u32 vl_Used = 0;
  // Each category is converted to KB on its own and then added, so the total is a sum of KB
  // figures, not a conversion of the summed bytes.
  for (u32 b : {d.v_InboxUsedMemory, d.v_OutboxUsedMemory, d.v_DraftUsedMemory, d.v_MyFolderUsedMemory,
                d.v_TemplateUsedMemory, d.v_AudioUsedMemory, d.v_MmsImageUsedMemory, d.v_MmsSoundUsedMemory,
                d.v_UserImageUsedMemory, d.v_UserSoundUsedMemory, d.v_UserWallpaperUsedMemory})
    vl_Used += mms3_62GetUsedSizeInKB(b);
  u8 vl_User = 0, vl_System = 0;
  // The used total travels as 16 bits, so it is exact only up to 65535 KB.
  mms1_2_1MemoryStatusPercent(vl_Free, static_cast<u16>(vl_Used), &vl_User, &vl_System);
  const u16 vl_Line = lk_ListLineFormat(STYLE_LINE);
  char al_Text[64];
  std::snprintf(al_Text, sizeof al_Text, "%s :", T(TX_USER));
  Line(22, al_Text, vl_Line);
  std::snprintf(al_Text, sizeof al_Text, "%d%s %s", vl_User, "%", T(TX_USED));
  Line(40, al_Text, vl_Line);
  // The band covers y 56 to 91, under the two system lines at 58 and 76. It has to be filled
  // before them, or it would paint over their text.
  FillBoxColorInvalid(0, 56, 128, 36, ListActiveColor);
  std::snprintf(al_Text, sizeof al_Text, "%s :", T(TX_SYSTEM));
  Line(58, al_Text, STYLE_BAND);
  std::snprintf(al_Text, sizeof al_Text, "%d%s %s", vl_System, "%", T(TX_USED));
  Line(76, al_Text, STYLE_BAND);
  // Languages 1 and 2 take the multimedia label, the others the MMS one.
  std::snprintf(al_Text, sizeof al_Text, "%s : %lu/%lu",
                gv_TextLanguage == 1 || gv_TextLanguage == 2 ? T(TX_MULTIMEDIA) : T(TX_MMS),
                static_cast<unsigned long>(mms3_207GetNumberOfMsg()), static_cast<unsigned long>(MMS_MAX_MESSAGES));
  Line(94, al_Text, vl_Line);
  DrawTitleBG();
  Reg_Draw_Title(T(TX_MEMORY_STATUS), TITLE_FILLBOX1, 0);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}
