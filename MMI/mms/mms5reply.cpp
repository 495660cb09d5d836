// MMS module: a message begun from another: Reply, Reply all, Forward and
// Send from the box options, the editor's start waiting for the
// editor-viewer handshake, the page text's options with the templates, and
// the read reply asked for while a message is viewed. Scripts and their
// actions.
#include <cstdio>
#include <cstring>

#include "hfda.h"
#include "lk5menu.h"
#include "look.h"
#include "mmsbox.h"
#include "mmsreply.h"
#include "mmsscr.h"
#include "mmstask.h"
#include "mmstext.h"
#include "sms7scr.h"  // the preset texts' blocks

// ---------------------------------------------------------------- actions

namespace {

const char* EditBufferText() {
  const char* p = lk3_3ReadEditBuffer();
  return p != nullptr ? p : "";
}

// Preset text vp_Index as UTF-8 (its first 70 characters); false when
// blank or not stored.
bool Template(u8 vp_Index, char* pp_Out, size_t vp_Max) {
  pp_Out[0] = 0;
  if (vp_Index >= SMS_PRESET_COUNT) return false;
  const u8* b = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(SMS_BLOCK_PRESET + vp_Index));
  if (b == nullptr) return false;
  UCS2 al_Text[SMS_PRESET_CHARS + 1];
  u16 n = 0;
  for (; n < SMS_PRESET_CHARS; ++n) {
    const UCS2 c = static_cast<UCS2>(b[2 * n] << 8 | b[2 * n + 1]);
    if (c == 0 || c == 0xFFFF) break;
    al_Text[n] = c;
  }
  al_Text[n] = 0;
  mms1_Ucs2ToUtf8(al_Text, pp_Out, vp_Max);
  return pp_Out[0] != 0;
}

// The ten templates by their text ("Empty" for a blank one).
void TemplateList(u8 vp_Style) {
  if (DspList.pList != nullptr) List_Destroy(&DspList);
  if (!CreateList(&DspList, vp_Style, SMS_PRESET_COUNT, 0)) return;
  char al_Row[SMS_PRESET_UTF8_MAX + 1];
  for (u8 i = 0; i < SMS_PRESET_COUNT; ++i) {
    if (!Template(i, al_Row, SMS_PRESET_UTF8_MAX)) std::snprintf(al_Row, sizeof al_Row, "%s", lk_get_text(TX_MMS_EMPTY));
    AddList(&DspList, i, LK_ADD_TEXT, al_Row, 0);
  }
}

// The template of the list position goes in at the edit buffer's cursor
// when the page text can hold both; else only v_IsSizeOver is set.
void PresetMsgAdd(u16 a3) {
  t_MmsPresetMessage& r = gs_MmsPresetMessage;
  char al_Template[SMS_PRESET_UTF8_MAX + 1];
  r.v_IsEmptyMsg = !Template(static_cast<u8>(DspList.CurList), al_Template, SMS_PRESET_UTF8_MAX);
  if (r.v_IsEmptyMsg) return;
  const char* pl_Text = EditBufferText();
  const size_t vl_Length = strnlen(pl_Text, MMS_TEXT_MAX + 1), vl_Add = std::strlen(al_Template);
  if (a3 != MMS_ITEM_TEXT || vl_Length + vl_Add > MMS_TEXT_MAX) {
    r.v_IsSizeOver = true;
    return;
  }
  // The cursor within the text, on a whole character.
  const s32 vl_Cursor = lk3_6ReadInteger(MMS_EBUF_CURSOR);
  size_t c = vl_Cursor < 0 ? 0 : static_cast<size_t>(vl_Cursor);
  if (c > vl_Length) c = vl_Length;
  while (c > 0 && c < vl_Length && (static_cast<u8>(pl_Text[c]) & 0xC0) == 0x80) --c;
  char al_Out[MMS_TEXT_MAX + 1];
  std::snprintf(al_Out, sizeof al_Out, "%.*s%s%s", static_cast<int>(c), pl_Text, al_Template, pl_Text + c);
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(al_Out);
  lk3_7WriteInteger(MMS_EBUF_CURSOR, static_cast<s32>(c + vl_Add));
  mms1_CopyCut(ga_MmsMessageBackup, al_Out, MMS_TEXT_MAX);
  r.v_IsSizeOver = false;
}

// Field a3 of the current message becomes a4; the read-report answer also
// in the selected header and the stored one.
void FieldChange(u16 a3, u16 a4) {
  mms3_24ChangeFieldOfMessage(static_cast<u8>(a3), a4);
  if (a3 != MMS_HEADER_READ_REPORT) return;
  MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  if (h == nullptr) return;
  h->messageTypeHeader.mms.readReport = static_cast<decltype(h->messageTypeHeader.mms.readReport)>(a4);
  mms2_30MapiMmsctrMMUtilSetHeaderArgumentFieldReq(h->id, MMS_HEADER_READ_REPORT, a4);
}

}  // namespace

bool mms5_ReplyTask(u16 vp_Code, u16 a3, u16 a4) {
  switch (vp_Code) {
    case TASK_MMS_PRESET_MSG_ADD: PresetMsgAdd(a3); return true;
    case TASK_MMS_MSGBOX_MESSAGE_FIELD_CHANGE: FieldChange(a3, a4); return true;
    case TASK_MMS_MCC_CREATE_N_ADD_LIST:
      if (a3 != MMS_LIST_TEMPLATES) return false;
      TemplateList(static_cast<u8>(a4));
      return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- scripts

using namespace mmsscr;

namespace {

enum : u16 { ED_MMS_TEXT = 57 };

enum : u16 {
  IF_MSGBOX_LIST_DRM = 23, IF_PRESET_MSG_NOT_EXIST = 47, IF_CHECK_EDITOR_MODE = 73, IF_CHECK_READ_REPLY = 74,
  IF_OWN_NUMBER_AVAILABLE = 75, IF_MEMORY_FULL = 77, IF_MSGSIZE_OVER = 80,
};

}  // namespace

// The other scripts of the module these lead to.
extern const t_mcc mcc_mms_menu_write[], mcc_mms_menu_write_init[], mcc_mms_menu_write_exit[],
    mcc_mms_menu_write_end_key[], mcc_mms_menu_write_set_message_data_for_end_key[], mcc_mms_menu_msgbox_init[],
    mcc_mms_menu_msgbox_option[], mcc_mms_menu_msgbox_preview_end[], mcc_mms_menu_msgbox_preview_set_data_init[],
    mcc_mms_memory_full[];

// ---------------------------------------------------------------- the own number

// The SIM's own number into the module's from-data when the list holds
// one (the sender of a read reply, the own address a reply to all leaves
// out); a refusal leaves it unknown.
extern const t_mcc mcc_mms_read_ownnumber_end[];
MMS_SCRIPT(mcc_mms_read_ownnumber) = {
    Bsrp(BSRP_MMS_READ_OWNNUMBER_STATUS, mcc_mms_read_ownnumber_end),
    If(IF_OWN_NUMBER_AVAILABLE, 0, mcc_mms_read_ownnumber_end),
    Bsrp(BSRP_MMS_READ_OWNNUMBER, mcc_mms_read_ownnumber_end),
    k_Return,
};
MMS_SCRIPT(mcc_mms_read_ownnumber_end) = {k_Return};

// ---------------------------------------------------------------- reply, forward, send

// Each closes the viewer and opens the editor in its mode; the editor
// comes back to this box.
extern const t_mcc mcc_mms_menu_msgbox_option_reply_mms[], mcc_mms_menu_msgbox_option_reply_all_read_read_ownnumber[],
    mcc_mms_menu_msgbox_option_forward_drm[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_reply) = {
    k_DropList,
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_REPLY),
    Transf(mcc_mms_menu_msgbox_option_reply_mms),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_reply_mms) = {
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MSGBOX),
    Transf(mcc_mms_menu_write_init),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_reply_all) = {
    k_DropList,
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_REPLY_ALL),
    Transf(mcc_mms_menu_msgbox_option_reply_all_read_read_ownnumber),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_reply_all_read_read_ownnumber) = {
    Call(mcc_mms_read_ownnumber),
    Transf(mcc_mms_menu_msgbox_option_reply_mms),
};
// A protected message is not forwarded.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_forward) = {
    k_DropList,
    If(IF_MSGBOX_LIST_DRM, 1, mcc_mms_menu_msgbox_option_forward_drm),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_FORWARD),
    Transf(mcc_mms_menu_msgbox_option_reply_mms),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_forward_drm) = {Report(TX_MMS_DRM_CANT_FORWARD),
                                                      Transf(mcc_mms_menu_msgbox_option)};
// Sent again (outbox, draft, my folder): its recipients kept.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_send) = {
    k_DropList,
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_RESEND),
    Transf(mcc_mms_menu_msgbox_option_reply_mms),
};

// ---------------------------------------------------------------- the editor's start

// The editor waits for the controller's document (created, or opened for a
// forward); a refusal goes back where the editor was opened from. A
// forwarded message over the size limit is not edited.
extern const t_mcc mcc_mms_menu_write_editor_viewer_error[], mcc_mms_menu_write_forward_size_check[],
    mcc_mms_menu_write_forward_too_big[];
MMS_SCRIPT(mcc_mms_menu_write_check_editor_viewer) = {
    Bsrp(BSRP_MMS_CHECK_EDITOR_VIEWER, mcc_mms_menu_write_editor_viewer_error),
    If(IF_CHECK_EDITOR_MODE, MMS_EDITOR_FORWARD, mcc_mms_menu_write_forward_size_check),
    Transf(mcc_mms_menu_write),
};
MMS_SCRIPT(mcc_mms_menu_write_editor_viewer_error) = {Report(TX_MMS_UNABLE_TO_PROCESS),
                                                      Transf(mcc_mms_menu_write_exit)};
MMS_SCRIPT(mcc_mms_menu_write_forward_size_check) = {
    If(IF_MSGSIZE_OVER, 1, mcc_mms_menu_write_forward_too_big),
    Transf(mcc_mms_menu_write),
};
MMS_SCRIPT(mcc_mms_menu_write_forward_too_big) = {Report(TX_MMS_MSG_TOO_BIG), Transf(mcc_mms_menu_write_exit)};
// The editor left: back to the box it was opened from (else the main
// menu, mcc_mms_menu_write_exit's own way).
MMS_SCRIPT(mcc_mms_menu_write_return_msgbox) = {
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MAIN),
    Transf(mcc_mms_menu_msgbox_init),
};

// ---------------------------------------------------------------- the page text and its templates

// The page text typed (the edit buffer on entry); its options.
extern const t_mcc mcc_mms_menu_write_message_options[];
MMS_SCRIPT(mcc_mms_menu_write_message_ed_mms_message) = {
    Soft(SK_OPTIONS, SK_MMS_EXIT),
    Edit(ED_MMS_TEXT, TX_MMS_MESSAGE),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_set_message_data_for_end_key),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_write),
    OnKey(K_RSOFT, mcc_mms_menu_write),
    Transf(mcc_mms_menu_write_message_options),
};
// "Done" stores the text, "Templates" inserts one; back returns to the
// text as typed.
extern const t_mcc mcc_mms_menu_write_message_options_index[], mcc_mms_menu_write_message_options_return[],
    mcc_mms_menu_write_message_options_done[], mcc_mms_menu_write_message_options_preset_messages[],
    mcc_mms_menu_write_options_end_key[];
MMS_SCRIPT(mcc_mms_menu_write_message_options) = {
    Task(TASK_MMS_MESSAGE_BACKUP, 1),
    Transf(mcc_mms_menu_write_message_options_index),
};
MMS_SCRIPT(mcc_mms_menu_write_message_options_index) = {
    k_EditEnd,
    k_NewScreen,
    Title(TX_MMS_OPTIONS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(2),
    Add(0, TX_MMS_DONE),
    Add(1, TX_MMS_TEMPLATES),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_options_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_message_options_return),
    OnKey(K_RSOFT, mcc_mms_menu_write_message_options_return),
    OnItem(1, mcc_mms_menu_write_message_options_preset_messages),
    Transf(mcc_mms_menu_write_message_options_done),
};
MMS_SCRIPT(mcc_mms_menu_write_message_options_return) = {
    k_DropList,
    Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_TEXT),
    Transf(mcc_mms_menu_write_message_ed_mms_message),
};
MMS_SCRIPT(mcc_mms_menu_write_message_options_done) = {
    k_DropList,
    Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_TEXT),
    Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT),
    Transf(mcc_mms_menu_write),
};
// END in the text's lists: the text kept, then as END in the editor.
MMS_SCRIPT(mcc_mms_menu_write_options_end_key) = {
    k_DropList,
    Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_TEXT),
    Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT),
    Transf(mcc_mms_menu_write_end_key),
};
extern const t_mcc mcc_mms_menu_write_message_options_preset_messages_return[],
    mcc_mms_menu_write_message_options_preset_messages_insert[],
    mcc_mms_menu_write_message_options_preset_messages_insert_empty[],
    mcc_mms_menu_write_message_options_preset_messages_insert_too_long[];
MMS_SCRIPT(mcc_mms_menu_write_message_options_preset_messages) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_TEMPLATES),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_TEMPLATES),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_options_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_message_options_preset_messages_return),
    OnKey(K_RSOFT, mcc_mms_menu_write_message_options_preset_messages_return),
    Transf(mcc_mms_menu_write_message_options_preset_messages_insert),
};
MMS_SCRIPT(mcc_mms_menu_write_message_options_preset_messages_return) = {
    k_DropList, Transf(mcc_mms_menu_write_message_options_index)};
// The text as typed with the template at its cursor, back in the text's
// editor; a blank template "Empty", one that does not fit "Message too
// long", both back to the templates.
MMS_SCRIPT(mcc_mms_menu_write_message_options_preset_messages_insert) = {
    Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_TEXT),
    Task(TASK_MMS_PRESET_MSG_ADD, MMS_ITEM_TEXT),
    If(IF_PRESET_MSG_NOT_EXIST, 1, mcc_mms_menu_write_message_options_preset_messages_insert_empty),
    If(IF_PRESET_MSG_NOT_EXIST, MMS_PRESET_TOO_LONG,
       mcc_mms_menu_write_message_options_preset_messages_insert_too_long),
    k_DropList,
    Transf(mcc_mms_menu_write_message_ed_mms_message),
};
MMS_SCRIPT(mcc_mms_menu_write_message_options_preset_messages_insert_empty) = {
    k_DropList, Report(TX_MMS_EMPTY), Transf(mcc_mms_menu_write_message_options_preset_messages)};
MMS_SCRIPT(mcc_mms_menu_write_message_options_preset_messages_insert_too_long) = {
    k_DropList, Report(TX_MMS_TEXT_TOO_LONG), Transf(mcc_mms_menu_write_message_options_preset_messages)};

// ---------------------------------------------------------------- read reply

// A viewed message that asks for a read report: "Requested Read reply.
// Send ?" before its options. Yes sends the read reply (the own number as
// sender) and plays the message again; No goes to the options. Either
// answer is stored, so the question comes once.
extern const t_mcc mcc_mms_menu_msgbox_read_reply[], mcc_mms_menu_msgbox_read_reply_yes[],
    mcc_mms_menu_msgbox_read_reply_no[], mcc_mms_menu_msgbox_read_reply_read_ownnumber[],
    mcc_mms_menu_msgbox_read_reply_edit[], mcc_mms_menu_msgbox_read_reply_error[],
    mcc_mms_menu_msgbox_read_reply_memory_full[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_init) = {
    If(IF_CHECK_READ_REPLY, 1, mcc_mms_menu_msgbox_read_reply),
    Transf(mcc_mms_menu_msgbox_option),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_read_reply) = {
    Confirm(TX_MMS_READ_REPLY_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_preview_end),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_read_reply_no),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_read_reply_no),
    Transf(mcc_mms_menu_msgbox_read_reply_yes),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_read_reply_no) = {
    Task(TASK_MMS_MSGBOX_MESSAGE_FIELD_CHANGE, MMS_HEADER_READ_REPORT, MMS_READ_REPORT_ANSWERED),
    Transf(mcc_mms_menu_msgbox_option),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_read_reply_yes) = {
    If(IF_MEMORY_FULL, 1, mcc_mms_menu_msgbox_read_reply_memory_full),
    Task(TASK_MMS_MSGBOX_MESSAGE_FIELD_CHANGE, MMS_HEADER_READ_REPORT, MMS_READ_REPORT_ANSWERED),
    Notice(TX_MMS_SENDING_READ_REPLY),
    Transf(mcc_mms_menu_msgbox_read_reply_read_ownnumber),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_read_reply_read_ownnumber) = {
    Call(mcc_mms_read_ownnumber),
    Transf(mcc_mms_menu_msgbox_read_reply_edit),
};
// The viewer closed, the reply composed in the read-reply mode (the
// sender as recipient, "Read:" and the subject, the read text) and sent;
// the message is played again.
MMS_SCRIPT(mcc_mms_menu_msgbox_read_reply_edit) = {
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Task(TASK_MMS_EDIT_STOP),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_READ_REPLY),
    Task(TASK_MMS_EDIT_START),
    Bsrp(BSRP_MMS_CHECK_EDITOR_VIEWER, mcc_mms_menu_msgbox_read_reply_error),
    Bs(BSRP_MMS_EDIT_SEND),
    Task(TASK_MMS_EDIT_STOP),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_NONE),
    Transf(mcc_mms_menu_msgbox_preview_set_data_init),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_read_reply_error) = {
    Task(TASK_MMS_EDIT_STOP),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_NONE),
    Report(TX_MMS_SENDING_FAILED),
    Transf(mcc_mms_menu_msgbox_preview_set_data_init),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_read_reply_memory_full) = {Report(TX_MMS_MEMORY_FULL),
                                                          Transf(mcc_mms_menu_msgbox_option)};
