// The MMS editor begun on a page text handed over from outside (the SMS
// module's preset message): the text kept until the next editor start and
// the script that opens the editor on it.
#include <cstring>

#include "look.h"
#include "mms.h"
#include "mmsedit.h"
#include "mmstask.h"
#include "mmstext.h"

namespace {

char ga_MmsGivenPageText[MMS_TEXT_MAX + 1];

constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return {MCC_TASK, SG_MMS, code, a3, a4, nullptr, 0}; }
constexpr t_mcc Transf(const t_mcc* link) { return {MCC_TRANSF, 0, 0, 0, 0, link, 0}; }

}  // namespace

void mms3_SetEditorPageText(const char* pp_Text) {
  mms1_CopyCut(ga_MmsGivenPageText, pp_Text != nullptr ? pp_Text : "", MMS_TEXT_MAX);
}

bool mms3_TakeEditorPageText(char* pp_Out, bool vp_Use) {
  const bool vl_Given = ga_MmsGivenPageText[0] != 0;
  if (vp_Use && vl_Given) mms1_CopyCut(pp_Out, ga_MmsGivenPageText, MMS_TEXT_MAX);
  ga_MmsGivenPageText[0] = 0;
  return vp_Use && vl_Given;
}

extern const t_mcc mcc_mms_menu_write_init[];
extern const t_mcc mcc_mms_menu_write_message_into_mms_message[];
// A new message whose first page holds the text handed over; leaving the
// editor goes to the MMS main menu, as from the SMS module's other ways in.
const t_mcc mcc_mms_menu_write_message_into_mms_message[] = {
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_SMS),
    Task(TASK_MMS_MEMORY_STATUS, 1, 1),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_CREATE),
    Transf(mcc_mms_menu_write_init),
};
