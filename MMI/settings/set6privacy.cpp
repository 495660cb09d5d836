// The privacy gates of the media box's pictures and sounds (in the box and
// in the wallpaper menu): when the privacy mask protects images
// (bit 8) or sounds (bit 16), the phone password is asked before the
// protected screen; a short or wrong one asks again, END, soft key 2 or a
// long clear leave.
#include "sec.h"
#include "secscr.h"
#include "settext.h"
#include "settings.h"

extern const t_mcc mcc_mbox_image[], mcc_mbox_melody[], mcc_mbox_delete_all_image[], mcc_mbox_delete_all_sound[];

namespace {
using secscr::I;
constexpr t_mcc Sec(u16 vp_Code, u16 a3 = 0) { return I(MCC_TASK, SG_SEC, vp_Code, a3); }
constexpr t_mcc IfSec(u16 vp_Code, u16 a3, const t_mcc* pp_Link) { return I(MCC_IF, SG_SEC, vp_Code, a3, 0, pp_Link); }
constexpr t_mcc Goto(const t_mcc* pp_Link) { return I(MCC_TRANSF, 0, 0, 0, 0, pp_Link); }
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, secscr::ED_IP_KEY); }
constexpr t_mcc OnKey(u16 vp_Key, const t_mcc* pp_Link) { return I(MCC_IF, SG_ED, secscr::ED_IF_KEY, vp_Key, 0, pp_Link); }
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
// Condition 78: the privacy mask protects what a3 names.
enum : u16 { SET_IF_PRIVACY = 78, PRIVACY_IMAGES = 8, PRIVACY_SOUNDS = 16 };
enum : u16 { SEC_IF_HAS_PASSWORD = 16, SEC_IF_PASSWORD_OK = 23, SEC_IF_TOO_SHORT = 29, SEC_TASK_CLEAR = 29 };
enum : u16 { ED_PASSWORD = 9 };
}  // namespace

extern const t_mcc mcc_set_privacy_password[], mcc_set_privacy_password_short[], mcc_set_privacy_password_wrong[],
    mcc_set_privacy_leave[], mcc_set_privacy_open[];

// Called: returns once the right password is typed (at once when none is
// registered, as then nothing can be protected).
const t_mcc mcc_set_privacy_password[] = {
    IfSec(SEC_IF_HAS_PASSWORD, 0, mcc_set_privacy_open),
    I(MCC_EBUF, 0),
    I(MCC_EDIT_END),
    I(MCC_TASK, SG_ACC, secscr::ACC_TASK_PROMPT, TX_SEC_ENTER_PASSWORD),
    I(MCC_SKDISPLAY, SG_SEC, 0, SK_SEC_OK, SK_SEC_BACK, nullptr, 1),
    I(MCC_EDIT, SG_SET, ED_PASSWORD, secscr::PROMPT_KEYS, TX_SEC_ENTER_PASSWORD),
    TakeKey(),
    OnKey(secscr::KEY_RSOFT, mcc_set_privacy_leave),
    OnKey(secscr::KEY_CLEAR_HELD, mcc_set_privacy_leave),
    OnKey(secscr::KEY_END, mcc_set_privacy_leave),
    KEEP_CODE(secscr::CODE_PASSWD),
    IfSec(SEC_IF_TOO_SHORT, 1, mcc_set_privacy_password_short),
    IfSec(SEC_IF_PASSWORD_OK, 0, mcc_set_privacy_password_wrong),
    Sec(SEC_TASK_CLEAR),
    I(MCC_EBUF, 0),
    I(MCC_EDIT_END),
    k_Return,
};
const t_mcc mcc_set_privacy_open[] = {k_Return};
const t_mcc mcc_set_privacy_password_short[] = {
    Sec(SEC_TASK_CLEAR), secscr::Report(TX_SEC_PASSWORD_TOO_SHORT, secscr::REPORT_WARNING),
    Goto(mcc_set_privacy_password)};
const t_mcc mcc_set_privacy_password_wrong[] = {
    Sec(SEC_TASK_CLEAR), secscr::Report(TX_SEC_WRONG_PASSWORD, secscr::REPORT_ERROR), Goto(mcc_set_privacy_password)};
const t_mcc mcc_set_privacy_leave[] = {I(MCC_EDIT_END), Sec(SEC_TASK_CLEAR), I(MCC_EBUF, 0), I(MCC_EXIT)};

// The gates: the password when protected, then the screen.
const t_mcc mcc_set_privacy_read_image_in_mediabox[] = {
    secscr::IfCall(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_IMAGES, mcc_set_privacy_password), Goto(mcc_mbox_image)};
const t_mcc mcc_set_privacy_read_image_in_wallpaper[] = {
    secscr::IfCall(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_IMAGES, mcc_set_privacy_password), Goto(mcc_set_user_image)};
const t_mcc mcc_set_privacy_read_sound_in_mediabox[] = {
    secscr::IfCall(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_SOUNDS, mcc_set_privacy_password), Goto(mcc_mbox_melody)};
const t_mcc mcc_set_privacy_read_images_in_deleteall[] = {
    secscr::IfCall(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_IMAGES, mcc_set_privacy_password),
    Goto(mcc_mbox_delete_all_image)};
const t_mcc mcc_set_privacy_read_sounds_in_deleteall[] = {
    secscr::IfCall(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_SOUNDS, mcc_set_privacy_password),
    Goto(mcc_mbox_delete_all_sound)};
