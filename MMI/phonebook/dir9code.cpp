// The dialling-code directory's screens ("Information" in the phonebook's
// menu): city or country codes, a window of lines over the table with a
// search field under it; up and down step (wrapping at both ends), a typed
// code, name or Chinese text moves the window to the first match.
#include "dir9flow.h"

using namespace dirflow;

namespace {
enum : u16 {
  T_CODE_TYPE = 256, T_CODE_LINES = 257, T_CODE_CLEAR = 258, T_CODE_BACKGROUND = 259, T_CODE_FIRST_LINE = 260,
  T_CODE_LINES_LEFT = 261, T_CODE_NEXT_LINE = 262, T_CODE_DRAW = 263, T_CODE_UP = 264, T_CODE_DOWN = 265,
  T_CODE_SEARCH_START = 266,
  IF_CODE_SEARCH_START = 159, IF_CODE_FOUND = 160, IF_CODE_CHINESE_INPUT = 161, IF_CODE_WRAP_UP = 162,
  IF_CODE_WRAP_DOWN = 163, IF_CODE_LINES_READ = 164,
  CODE_CITY = 0, CODE_COUNTRY = 1, TX_CITY_CODE = 3915, LEVEL_CODE = 2,
};
}  // namespace

extern const t_mcc mcc_dir_information_city[], mcc_dir_information_country[], mcc_dir_code_search_init[],
    mcc_dir_code_search_name_list[], mcc_read_record_code[], mcc_code_me_dsp_scroll[],
    mcc_code_me_dsp_scroll_change_key[], mcc_code_me_dsp_use_scrmenm[], mcc_code_me_redisplay_bg[],
    mcc_code_me_dsp_scroll_continue[], mcc_code_me_dsp_scroll_continue_change_key[], mcc_code_me_dsp_scroll_field[],
    mcc_code_me_dsp_scroll_input[],
    mcc_code_search_inputed_name_list[], mcc_search_code_and_name_input[],
    mcc_code_search_inputed_name_list_chinese[], mcc_code_not_search[], mcc_display_code_entry[],
    mcc_code_scroll_up_new[], mcc_code_scroll_down_new[], mcc_code_retmenu[], mcc_code_exit[];

// "City code", "Country code".
DIR_SCRIPT(mcc_dir_code_information) = {
    Menu(LEVEL_CODE, 2, TX_CITY_CODE),
    Item(MCC_NAVIGSA, TX_CITY_CODE, mcc_dir_information_city),
    Item(MCC_NAVIGEA, TX_CITY_CODE + 1, mcc_dir_information_country),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_information_city) = {Task(T_CODE_TYPE, CODE_CITY), Transf(mcc_dir_code_search_init)};
DIR_SCRIPT(mcc_dir_information_country) = {Task(T_CODE_TYPE, CODE_COUNTRY), Transf(mcc_dir_code_search_init)};

// The window at the table's first row, an empty search text.
DIR_SCRIPT(mcc_dir_code_search_init) = {
    Task(T_CODE_LINES),
    Task(T_CODE_CLEAR),
    Task(T_CODE_BACKGROUND),
    I(MCC_EBUF, 0),
    Task(T_SEARCH_TEXT_KEEP),
    Transf(mcc_dir_code_search_name_list),
};
DIR_SCRIPT(mcc_dir_code_search_name_list) = {
    Task(T_CODE_SEARCH_START, 0),
    Task(T_INPUT_EDIT_ID, 0),
    Transf(mcc_code_me_redisplay_bg),
};
// The window's lines filled from its first row (a wrap and a search keep
// the search field's text).
DIR_SCRIPT(mcc_code_me_redisplay_bg) = {
    Task(T_CODE_FIRST_LINE),
    Task(T_CODE_LINES_LEFT),
    Transf(mcc_read_record_code),
};
DIR_SCRIPT(mcc_read_record_code) = {
    If(IF_CODE_LINES_READ, 0, mcc_code_me_dsp_use_scrmenm),
    Task(T_CODE_NEXT_LINE),
    Transf(mcc_read_record_code),
};
DIR_SCRIPT(mcc_code_me_dsp_use_scrmenm) = {
    If(IF_CODE_SEARCH_START, 0, mcc_code_me_dsp_scroll_continue),
    Transf(mcc_code_me_dsp_scroll),
};

// The list and its search field.
DIR_SCRIPT(mcc_code_me_dsp_scroll) = {
    Task(T_INPUT_EDIT_ID, 0),
    Transf(mcc_code_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_code_me_dsp_scroll_continue) = {
    Call(mcc_display_code_entry),
    Task(T_CODE_SEARCH_START, 1),
    I(MCC_EBUF, 1),  // the typed text goes to the first line
    If(IF_LIST_FIELD_OPEN, 0, mcc_code_me_dsp_scroll_field),
    Edit(ED_PBSEARCH, LIST_KEYS, TX_ENTER_NAME),
    Transf(mcc_code_me_dsp_scroll_input),
};
// After a typed search the field's editor goes on.
DIR_SCRIPT(mcc_code_me_dsp_scroll_field) = {I(MCC_EDIT_CURRENT), Transf(mcc_code_me_dsp_scroll_input)};
DIR_SCRIPT(mcc_code_me_dsp_scroll_input) = {
    Ip(IP_LIST_INPUT),
    If(IF_LIST_TYPED, 0, mcc_code_search_inputed_name_list),
    Transf(mcc_code_me_dsp_scroll_continue_change_key),
};
DIR_SCRIPT(mcc_code_me_dsp_scroll_continue_change_key) = {
    TakeKey(),
    OnKey(K_END, mcc_code_exit),
    OnKey(K_BACK_HELD, mcc_code_retmenu),
    OnKey(K_BACK_SOFT, mcc_code_retmenu),
    OnKey(K_UP, mcc_code_scroll_up_new),
    OnKey(K_VOL_UP, mcc_code_scroll_up_new),
    OnKey(K_DOWN, mcc_code_scroll_down_new),
    OnKey(K_VOL_DOWN, mcc_code_scroll_down_new),
    Transf(mcc_code_me_dsp_scroll_continue),
};
// The same keys once the window was redrawn by a step.
DIR_SCRIPT(mcc_code_me_dsp_scroll_change_key) = {Transf(mcc_code_me_dsp_scroll_continue_change_key)};
DIR_SCRIPT(mcc_display_code_entry) = {Task(T_CODE_DRAW), Return()};

// A typed text: Chinese text where a Chinese name can match, else a code
// or a Latin name; no match leaves the window as it was.
DIR_SCRIPT(mcc_code_search_inputed_name_list) = {
    If(IF_EBUF_EMPTY, 0, mcc_code_not_search),
    If(IF_CODE_CHINESE_INPUT, 0, mcc_code_search_inputed_name_list_chinese),
    Transf(mcc_search_code_and_name_input),
};
DIR_SCRIPT(mcc_code_search_inputed_name_list_chinese) = {Transf(mcc_search_code_and_name_input)};
DIR_SCRIPT(mcc_search_code_and_name_input) = {
    If(IF_CODE_FOUND, 1, mcc_code_me_redisplay_bg),
    Transf(mcc_code_not_search),
};
DIR_SCRIPT(mcc_code_not_search) = {Transf(mcc_code_me_dsp_scroll_continue)};

// Up from the first row shows the last rows; down from the last row the
// first.
DIR_SCRIPT(mcc_code_scroll_up_new) = {
    If(IF_CODE_WRAP_UP, 0, mcc_code_me_redisplay_bg),
    Task(T_CODE_UP),
    Transf(mcc_code_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_code_scroll_down_new) = {
    If(IF_CODE_WRAP_DOWN, 0, mcc_code_me_redisplay_bg),
    Task(T_CODE_DOWN),
    Transf(mcc_code_me_dsp_scroll_continue),
};

DIR_SCRIPT(mcc_code_retmenu) = {Task(T_CODE_SEARCH_START, 0), Transf(mcc_dir_retmenu1)};
DIR_SCRIPT(mcc_code_exit) = {Task(T_CODE_SEARCH_START, 0), Transf(mcc_dir_exit)};
