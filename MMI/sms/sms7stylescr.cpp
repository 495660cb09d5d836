// Scripts of the editor's text style: size, mode, bold, italic and
// alignment, each a setting list with the current value marked; Chinese
// text offers mode and alignment only. Not offered once the message fills
// its last part.
#include "sms7scr.h"

using namespace smsscr;

// Leads from the editor to one style setting and back. The check script picks the full or the
// Chinese menu, a menu line opens a setting list, and a chosen line runs a select script, which
// passes an attribute number to TASK_SMS_SET_TEXT_STYLE_FLAG and goes to the editor. Back from a
// list runs the check script again, while back from a menu runs the return script. The scripts
// refer to each other in a circle, so they are declared before the first definition.
extern const t_mcc mcc_sms_text_editor[];
extern const t_mcc mcc_sms_text_style_check_last_tpdu[], mcc_sms_text_style_return[], mcc_sms_chinese_text_style[],
    mcc_sms_text_style[], mcc_sms_text_style_size[], mcc_sms_text_style_size_select[], mcc_sms_text_style_mode[],
    mcc_sms_text_style_mode_select[], mcc_sms_text_style_bold[], mcc_sms_text_style_bold_select[],
    mcc_sms_text_style_italic[], mcc_sms_text_style_italic_select[], mcc_sms_text_style_alignment[],
    mcc_sms_text_style_alignment_select[];

namespace {
// Attribute numbers for the task, not menu positions: alignment is the second line of the Chinese
// menu, yet its select script still passes 4.
enum : u16 { STYLE_SIZE = 0, STYLE_MODE = 1, STYLE_BOLD = 2, STYLE_ITALIC = 3, STYLE_ALIGNMENT = 4 };
}

// The last-part test comes first, so neither menu opens when it yields 1. The return script tests
// the same condition: on this path it is still 1, so the jump for 0 is not taken and the report
// appears. Back from a menu with 0 reaches the editor without a report.
SMS_SCRIPT(mcc_sms_text_style_check_last_tpdu) = {
    If(IF_SMS_LAST_TPDU, 1, mcc_sms_text_style_return),
    If(IF_SMS_CHECK_CHINESE, 0, mcc_sms_chinese_text_style),
    Transf(mcc_sms_text_style),
};
// Back from the style menus, and the report when no style can be added.
SMS_SCRIPT(mcc_sms_text_style_return) = {
    If(IF_SMS_LAST_TPDU, 0, mcc_sms_text_editor),
    Report(TX_SMS_NOT_ALLOWED, REPORT_WARNING),
    Transf(mcc_sms_text_editor),
};
// The 5 matches the number of Item lines, as the count does in each menu and list here.
// MCC_NAVIGSA stands on the first line, MCC_NAVIGEA on the last, MCC_NAVIGA on those between.
SMS_SCRIPT(mcc_sms_text_style) = {
    Menu(4, 5, TX_SMS_STYLE_SIZE),
    Item(MCC_NAVIGSA, TX_SMS_STYLE_SIZE, mcc_sms_text_style_size),
    Item(MCC_NAVIGA, TX_SMS_STYLE_MODE, mcc_sms_text_style_mode),
    Item(MCC_NAVIGA, TX_SMS_STYLE_BOLD, mcc_sms_text_style_bold),
    Item(MCC_NAVIGA, TX_SMS_STYLE_ITALIC, mcc_sms_text_style_italic),
    Item(MCC_NAVIGEA, TX_SMS_STYLE_ALIGNMENT, mcc_sms_text_style_alignment),
    Transf(mcc_sms_text_style_return),
};
// Shares its two lists with the full menu. They go back through the check script, which finds the
// right menu again, because a list cannot tell which menu opened it.
SMS_SCRIPT(mcc_sms_chinese_text_style) = {
    Menu(4, 2, TX_SMS_CHSTYLE_MODE),
    Item(MCC_NAVIGSA, TX_SMS_CHSTYLE_MODE, mcc_sms_text_style_mode),
    Item(MCC_NAVIGEA, TX_SMS_CHSTYLE_ALIGNMENT, mcc_sms_text_style_alignment),
    Transf(mcc_sms_text_style_return),
};

// Each list: the chosen line is the setting; back returns to the menu.
SMS_SCRIPT(mcc_sms_text_style_size) = {
    SettingMenu(5, 3, TX_SMS_SIZE_SMALL),
    SetItem(MCC_ENAVIGSA, IF_SMS_TEXT_SIZE, 0, TX_SMS_SIZE_SMALL, mcc_sms_text_style_size_select),
    SetItem(MCC_ENAVIGA, IF_SMS_TEXT_SIZE, 1, TX_SMS_SIZE_NORMAL, mcc_sms_text_style_size_select),
    SetItem(MCC_ENAVIGEA, IF_SMS_TEXT_SIZE, 2, TX_SMS_SIZE_LARGE, mcc_sms_text_style_size_select),
    Transf(mcc_sms_text_style_check_last_tpdu),
};
// Only the attribute is passed here, not the chosen value, so the three size lines can share one
// script and the task must find the selection itself.
SMS_SCRIPT(mcc_sms_text_style_size_select) = {Task(TASK_SMS_SET_TEXT_STYLE_FLAG, STYLE_SIZE),
                                              Transf(mcc_sms_text_editor)};
// A line is marked when IF_SMS_TEXT_MODE yields its number: with 2, strike is the current one.
SMS_SCRIPT(mcc_sms_text_style_mode) = {
    SettingMenu(5, 4, TX_SMS_MODE_NORMAL),
    SetItem(MCC_ENAVIGSA, IF_SMS_TEXT_MODE, 0, TX_SMS_MODE_NORMAL, mcc_sms_text_style_mode_select),
    SetItem(MCC_ENAVIGA, IF_SMS_TEXT_MODE, 1, TX_SMS_MODE_UNDERLINE, mcc_sms_text_style_mode_select),
    SetItem(MCC_ENAVIGA, IF_SMS_TEXT_MODE, 2, TX_SMS_MODE_STRIKE, mcc_sms_text_style_mode_select),
    SetItem(MCC_ENAVIGEA, IF_SMS_TEXT_MODE, 3, TX_SMS_MODE_REVERSE, mcc_sms_text_style_mode_select),
    Transf(mcc_sms_text_style_check_last_tpdu),
};
SMS_SCRIPT(mcc_sms_text_style_mode_select) = {Task(TASK_SMS_SET_TEXT_STYLE_FLAG, STYLE_MODE),
                                              Transf(mcc_sms_text_editor)};
SMS_SCRIPT(mcc_sms_text_style_bold) = {
    SettingMenu(5, 2, TX_SMS_OFF),
    SetItem(MCC_ENAVIGSA, IF_SMS_TEXT_BOLD, 0, TX_SMS_OFF, mcc_sms_text_style_bold_select),
    SetItem(MCC_ENAVIGEA, IF_SMS_TEXT_BOLD, 1, TX_SMS_ON, mcc_sms_text_style_bold_select),
    Transf(mcc_sms_text_style_check_last_tpdu),
};
SMS_SCRIPT(mcc_sms_text_style_bold_select) = {Task(TASK_SMS_SET_TEXT_STYLE_FLAG, STYLE_BOLD),
                                              Transf(mcc_sms_text_editor)};
SMS_SCRIPT(mcc_sms_text_style_italic) = {
    SettingMenu(5, 2, TX_SMS_OFF),
    SetItem(MCC_ENAVIGSA, IF_SMS_TEXT_ITALIC, 0, TX_SMS_OFF, mcc_sms_text_style_italic_select),
    SetItem(MCC_ENAVIGEA, IF_SMS_TEXT_ITALIC, 1, TX_SMS_ON, mcc_sms_text_style_italic_select),
    Transf(mcc_sms_text_style_check_last_tpdu),
};
SMS_SCRIPT(mcc_sms_text_style_italic_select) = {Task(TASK_SMS_SET_TEXT_STYLE_FLAG, STYLE_ITALIC),
                                                Transf(mcc_sms_text_editor)};
SMS_SCRIPT(mcc_sms_text_style_alignment) = {
    SettingMenu(5, 3, TX_SMS_ALIGN_LEFT),
    SetItem(MCC_ENAVIGSA, IF_SMS_TEXT_ALIGNMENT, 0, TX_SMS_ALIGN_LEFT, mcc_sms_text_style_alignment_select),
    SetItem(MCC_ENAVIGA, IF_SMS_TEXT_ALIGNMENT, 1, TX_SMS_ALIGN_CENTRE, mcc_sms_text_style_alignment_select),
    SetItem(MCC_ENAVIGEA, IF_SMS_TEXT_ALIGNMENT, 2, TX_SMS_ALIGN_RIGHT, mcc_sms_text_style_alignment_select),
    Transf(mcc_sms_text_style_check_last_tpdu),
};
SMS_SCRIPT(mcc_sms_text_style_alignment_select) = {Task(TASK_SMS_SET_TEXT_STYLE_FLAG, STYLE_ALIGNMENT),
                                                   Transf(mcc_sms_text_editor)};
