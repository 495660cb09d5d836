// MMS module: the action hook of the framework's scripts (MCC_TASK with
// SG_MMS). Each action runs at once and has no result.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk8screen.h"  // gv_sms_extract_email
#include "look.h"
#include "melody.h"
#include "mmsalert.h"
#include "mmsbox.h"
#include "mmshook.h"
#include "mmsiconlist.h"
#include "mmsinfo.h"
#include "mmssm.h"
#include "mmstext.h"
#include "mmsvalid.h"
#include "phonebook.h"  // gv_FdnEnable
#include "mmsedit.h"
#include "mmsreply.h"
#include "mmstask.h"
#include "rtke.h"
#include "settings.h"    // gv_MMSSoundFileName
#include "sms7media.h"  // gv_NbMMSMelody
#include "tfsapp.h"
#include "upvi.h"  // a_Mms_ModuleFilter

// Turns one script action at a time into work on the MMS editor, message boxes, settings and
// reports: mms0_5task takes a code and two parameters, offers them to two other handlers, then
// picks a helper. Helpers pass little to each other directly; they meet in shared state, chiefly
// the list DspList, the edit buffer, the page chain under gp_MmsEditPage and gs_Recipients. An
// action therefore often relies on an earlier one, such as a list cursor remembered before the
// chosen file is used. Page edits are made both in the chain and by an event or request to the
// engine, so the two must stay in step.
static_assert(TX_MMS_END == 3340 && TX_MMS_END2 == 3597 && TX_MMS_END3 == 3610 &&
                  TX_MMS_END4 == 3627 && TX_MMS_END5 == 4318 && TX_MMS_END6 == 4256,
              "the texts of gentexts.py");

// The cursor remembered for each list, indexed by the list's code. ListReturn writes and restores
// it, and PictureFileOpen reads the images entry as the row of the chosen picture.
u16 ga_MmsListReturn[MMS_NB_LISTS];
// The picture data by slot. ItemSet hands the pointer of slot MMS_PICTURE_PAGE to the page without
// copying the bytes, so the block must stay valid as long as the page refers to it.
u8* ga_MmsDefaultPicture[MMS_PICTURE_SLOTS];
char ga_MmsDefaultPictureName[MMS_PICTURE_SLOTS][44];
u32 gv_MmsDefaultPictureSize[MMS_PICTURE_SLOTS];
bool gv_MmsDefaultPictureDRM[MMS_PICTURE_SLOTS];
// The message text on its way to the text editor: Backup fills it from the page or from the edit
// buffer, and ItemGet shows it. It has room for MMS_TEXT_MAX characters and the terminator.
char ga_MmsMessageBackup[MMS_TEXT_MAX + 1];
// The number of files found in the image folder. It is zero after a failed directory read, and
// FileList then creates no list.
u32 gv_MmsPictureMaxData;
u8 gv_MmsSendType;
char ga_MmsInfoTitle[40], ga_MmsInfoBody[200];
char ga_MmsGeneralInfoString[64];
// True while at least one of the popup flags is set or a delivery report's popup is counted; Popup
// works it out again after each change, so it is not set by hand elsewhere here.
bool gv_MmsPopupOnScreen;
// The marks of the trace module list, bit i for row i. This is a working copy: a mark reaches the
// live filter and the stored block when TraceModulesSet runs with a4 = 1.
u8 gv_MmsTraceModuleChecks;

const t_MmsTestMelody ka_MmsTestMelodies[MMS_NB_TEST_MELODIES] = {
    {"iMelody1.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:iMelody1\r\nBEAT:120\r\n"
                     "MELODY:c2d2e2f2g2\r\nEND:IMELODY\r\n"},
    {"iMelody2.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:iMelody2\r\nBEAT:140\r\n"
                     "MELODY:g2f2e2d2c2\r\nEND:IMELODY\r\n"},
    {"Funky.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Funky\r\nBEAT:160\r\n"
                  "MELODY:c3r3c3#d2g2r2\r\nEND:IMELODY\r\n"},
    {"Mystic.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Mystic\r\nBEAT:80\r\n"
                   "MELODY:a1e2a2*5c2\r\nEND:IMELODY\r\n"},
    {"Scary.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Scary\r\nBEAT:60\r\n"
                  "MELODY:c1&d1c1&d1\r\nEND:IMELODY\r\n"},
    {"MissYou.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:MissYou\r\nBEAT:100\r\n"
                    "MELODY:e2d2c2d2e2e2e1\r\nEND:IMELODY\r\n"},
};

namespace {

// Indexed by the task code, so the order must follow the codes exactly. A name too many does not
// compile, but a missing one shifts the later names and leaves a null pointer at the end, which
// the traces would pass to %s.
const char* const ka_TaskNames[TASK_MMS_END] = {
    "TASK_MMS_EDIT_START", "TASK_MMS_EDIT_STOP", "TASK_MMS_PREVIEW_START", "TASK_MMS_PREVIEW_STOP",
    "TASK_MMS_EDIT_DISP_SCREEN", "TASK_MMS_EDIT_DISP_SCREEN_UP", "TASK_MMS_EDIT_DISP_SCREEN_DOWN",
    "TASK_MMS_EDIT_DISP_SCREEN_LEFT", "TASK_MMS_EDIT_DISP_SCREEN_RIGHT", "TASK_MMS_PREVIEW_DISP_SCREEN",
    "TASK_MMS_PREVIEW_DISP_SCREEN_UP", "TASK_MMS_PREVIEW_DISP_SCREEN_DOWN", "TASK_MMS_PREVIEW_DISP_SCREEN_LEFT",
    "TASK_MMS_PREVIEW_DISP_SCREEN_RIGHT", "TASK_MMS_ITEM_GET_DATA", "TASK_MMS_ITEM_SET_DATA", "TASK_MMS_ITEM_CLEAR",
    "TASK_MMS_MESSAGE_BACKUP", "TASK_MMS_PAGE_ADD", "TASK_MMS_PAGE_DELETE", "TASK_MMS_PRESET_MSG_ADD",
    "TASK_MMS_PAGE_EFFECT", "TASK_MMS_TEXT_EFFECT", "TASK_MMS_MM_FILE_BACKUP", "TASK_MMS_DELETE_ALL_MSG",
    "TASK_MMS_DELETE_ALL_MSG_INDEX", "TASK_MMS_DELETE_ALL_MSG_DELETE", "TASK_MMS_MSGBOX_START",
    "TASK_MMS_MSGBOX_STOP", "TASK_MMS_MSGBOX_LOCATION", "TASK_MMS_MSGBOX_MESSAGE_ID",
    "TASK_MMS_MSGBOX_MESSAGE_HEADER", "TASK_MMS_MSGBOX_MESSAGE_NUMBER", "TASK_MMS_MSGBOX_MESSAGE_MOVE",
    "TASK_MMS_MSGBOX_MESSAGE_DELETE", "TASK_MMS_MSGBOX_MESSAGE_FIELD_CHANGE", "TASK_MMS_MSGBOX_MESSAGE_RETRIEVED",
    "TASK_MMS_ICON_LIST_MENU", "TASK_MMS_PICTURE_FOLDER_SELECT", "TASK_MMS_READ_FILE_TABLE",
    "TASK_MMS_PICTURE_FILE_CHANGE", "TASK_MMS_RECIPIENTS", "TASK_MMS_CURRENT_BEARER",
    "TASK_MMS_CSD_SENDING_RETRIEVING_CALL_TYPE_WAP", "TASK_MMS_MCC_CREATE_N_ADD_LIST",
    "TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN", "TASK_MMS_SHOWDETAIL", "TASK_MMS_SEARCH_PHONEBOOK_NAME",
    "TASK_MMS_SEARCH_PHONEBOOK_NAME_CHANGE", "TASK_MMS_MEMORY_STATUS", "TASK_MMS_EDIT_MODE",
    "TASK_MMS_INSERT_CALLBACK", "TASK_MMS_INSERT_CUT_ADDRESS", "TASK_MMS_INSERT_CUT_ADDRESS_SEND",
    "TASK_MMS_EDIT_MODE_CUT_ADDRESS", "TASK_MMS_MEDIA_MODE", "TASK_MMS_MEDIA_TYPE", "TASK_MMS_MEDIA_RENAME",
    "TASK_MMS_MEDIA_SOUND", "TASK_MMS_MEDIA_DISP_SCREEN", "TASK_MMS_MEDIA_STOP_GIF_TIMER",
    "TASK_MMS_SETTING_LOCATION", "TASK_MMS_SETTINGS_PROPERTY", "TASK_MMS_MSG_NOTIFICATION_BEEP",
    "TASK_MMS_MSG_RETRIEVING_CANCEL", "TASK_MMS_MSG_SENDING_CANCEL", "TASK_MMS_MSG_SESSION_LIST_CANCEL",
    "TASK_MMS_MSG_ALL_RETRIEVING_CANCEL", "TASK_MMS_MSG_ALL_SENDING_CANCEL", "TASK_MMS_GENERAL_INFORMATION",
    "TASK_MMS_POPUP", "TASK_MMS_CONTROL_LOOK_FLAG", "TASK_MMS_CONTROL_ICON", "TASK_MMS_CONTROL_MEMORY_FULL_ICON",
    "TASK_MMS_POWER_OFF", "TASK_MMS_CLEAR_USERWAIT_CTX", "TASK_MMS_PICTURE_MEMORY_FREE",
    "TASK_MMS_WRITE_MMS_RETURN", "TASK_MMS_REPORT_STRING", "TASK_MMS_CLIENT_LARGEST_AVAILABLE_HEAP_SIZE",
    "TASK_MMS_SET_DATA", "TASK_MMS_PROXY_NAME", "TASK_MMS_READ_EBUF", "TASK_MMS_WRITE_EBUF",
    "TASK_MMS_BEARER_SELECTED", "TASK_MMS_SEND_OPTIONS_DELETE", "TASK_MMS_MCC_CREATE_TEST_AMR_FILES",
    "TASK_MMS_MBOX_VOICE_FILE_LOAD", "TASK_MMS_MCC_CREATE_TEST_IMELODY_FILES", "TASK_MMS_PICTURE_FILE_OPEN",
    "TASK_MMS_PAGE_EFFECT_TIMING_EDIT_VIEW", "TASK_MMS_MEMORY_RECOVERY", "TASK_MBOX_RESTORE_VOICE_MEM",
    "TASK_MMS_HEADER_UPDATE", "TASK_MMS_VQX_SEND_TO_MEDIA_ALBUM", "TASK_MMS_VQX_SEND_TO_MEDIA_ALBUM_RETURN",
    "TASK_MMS_MSGBOX_LIST_RELOAD", "TASK_MMS_FREE_FILE_LIST", "TASK_MMS_DEBUGGING_MENU_TITLE",
    "TASK_MMS_DEBUGGING_MAIN_MENU", "TASK_MMS_DEBUGGING_MAKE_BASE_DIR", "TASK_MMS_DEBUGGING_READ_BASE_DIR",
    "TASK_MMS_DEBUGGING_REMOVE_BASE_DIR", "TASK_MMS_DEBUGGING_MAKE_DEFAULT_FILE", "TASK_MMS_TRACE_FILTER",
    "TASK_MMS_COPY_RECIPIENT_NAME", "TASK_MMS_COPY_RECIPIENT_NAME_FROM_PHBUFFER", "TASK_MMS_SEND_AVAILIBLITY",
    "TASK_MMS_CONTROL_MMS_CLIENT", "TASK_MMS_CANCEL_PROCESSING_REPORT", "TASK_MMS_TFFS_SYNC_SWITCH",
    "TASK_MMS_END_KEY_SET", "TASK_MMS_CHANGE_RECIPIENT", "TASK_MMS_MSGBOX_REMOVE_BCC",
    "TASK_MMS_DEBUG_PROXY_SETTING", "TASK_MMS_DEBUG_PROXY_SETTING_INT", "TASK_MMS_STORE_DELIVERY_REPORT",
    "TASK_MMS_SEND_SET_NAME_FOR_EMAIL", "TASK_DISP_MELODY_VOLUME", "TASK_MMS_DELIVERY_REPORT_RECEIPIENT",
};

// The recipients' types as the header's writers read them (0 is none).
enum : u8 { TYPE_TO = MMS_RECIPIENT_TO, TYPE_CC = MMS_RECIPIENT_CC, TYPE_BCC = MMS_RECIPIENT_BCC };
// Maps a recipient type to 0, 1 or 2 for the three-entry tables. A type outside To to Bcc, such as
// the 0 of an empty slot, reads as To, so the result is a valid index for any input.
u8 TypeIndex(u8 vp_Type) { return vp_Type >= TYPE_TO && vp_Type <= TYPE_BCC ? vp_Type - TYPE_TO : 0; }
enum : u8 { IMAGE_CHECKED = 27, IMAGE_UNCHECKED = 28 };
// The delete-all marks: bit 0 is the row that stands for all, bits 1 to 5 are the single boxes.
// BOX_BITS is 2+4+8+16+32 = 62, and bit 0 added to it gives 63.
enum : u8 { ALL_BOXES = 63, BOX_BITS = 62 };

// The length passed excludes the terminator and is cut to 16 bits, so the texts traced here are
// kept short.
void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }
char* T(u16 vp_Text) { return lk_get_text(vp_Text); }

// Indexes the name table without a check: callers must pass a code below TASK_MMS_END. The
// dispatcher's default case sorts out larger codes before it calls this.
void NotBuilt(u16 vp_Code) {
  char al_Text[96];
  std::snprintf(al_Text, sizeof al_Text, "mms0_5task %s : not built", ka_TaskNames[vp_Code]);
  Trace(al_Text);
}

// Gives an empty string in place of a null buffer, so callers can take the length or the first
// character without a test of their own.
const char* EditBuffer() {
  const char* p = lk3_3ReadEditBuffer();
  return p != nullptr ? p : "";
}
// The buffer is initialised before the write so that the new text starts it afresh instead of
// joining what was typed or shown before.
void PutEditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}
// A report of two entries: the text and an empty second line.
void PutReport(const char* pp_Text) {
  PutEditBuffer(pp_Text);
  lk3_1SetEditBufferPosition(2);
  lk3_2WriteEditBuffer("");
}

void Post(u16 vp_Event, u16 vp_Param1 = 0, u32 vp_Param2 = 0) {
  mms2_9MapiMmsctrDalPostMsg(vp_Event, vp_Param1, vp_Param2, nullptr);
}

// The current page, or null when no editor is set up or it has no page. Callers test the result,
// since a script can run an action outside the editor.
t_MmsEditPage* Page() { return gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr; }

// The message's size follows what the pages hold (the engine's count
// replaces it with the slide information).
void Grow(u32 vp_Bytes) {
  if (gp_MmsEditPage != nullptr) gp_MmsEditPage->v_SizeOfMsg += vp_Bytes;
}
// Takes bytes off the message size and stops at zero. The total may have been replaced by the
// engine's count, so it can be less than what is removed: 300 less 500 gives 0, where plain
// unsigned subtraction would wrap to a huge size.
void Shrink(u32 vp_Bytes) {
  if (gp_MmsEditPage == nullptr) return;
  u32& s = gp_MmsEditPage->v_SizeOfMsg;
  s = s > vp_Bytes ? s - vp_Bytes : 0;
}
// An item counts only while it is marked stored. Callers must therefore take the old size before
// they clear the mark or reset the item; the other order would remove 0 bytes and leave the total
// too high.
u32 TextBytes(const t_MmsEditText& rp_Text) { return rp_Text.v_IsStored ? static_cast<u32>(std::strlen(rp_Text.a_Data)) : 0; }
u32 PictureBytes(const t_MmsEditPicture& rp_Picture) { return rp_Picture.v_IsStored ? rp_Picture.v_Size : 0; }
u32 SoundBytes(const t_MmsEditSound& rp_Sound) { return rp_Sound.v_IsStored ? rp_Sound.v_Size : 0; }
// The recipient slot that the actions work on. The remainder keeps it inside the arrays whatever
// the stored index holds.
u8 Current() { return static_cast<u8>(gs_Recipients.v_RecipientsIndex % MMS_MAX_RECIPIENTS); }

// ---------------------------------------------------------------- editor

void MoveItem(s8 vp_Step) {
  t_MmsEditBasePage* e = gp_MmsEditPage;
  if (e == nullptr) return;
  // The step is taken in signed arithmetic so that going up from item 0 gives -1, which is below
  // the first item and wraps to the last. With items 0 to 3, down from 3 gives 4 and wraps to 0.
  s8 c = static_cast<s8>(e->v_CurrentItem + vp_Step);
  if (c < static_cast<s8>(e->v_FirstItem)) c = static_cast<s8>(e->v_LastItem);
  if (c > static_cast<s8>(e->v_LastItem)) c = static_cast<s8>(e->v_FirstItem);
  e->v_CurrentItem = c;
}

// Moves to a neighbouring page and stops at either end, with no wrap. The page pointer, the page
// number and the engine's slide change together; when there is no neighbour none of them does, so
// no stray slide event is posted.
void MovePage(bool vp_Next) {
  t_MmsEditBasePage* e = gp_MmsEditPage;
  if (e == nullptr || e->p_Page == nullptr) return;
  t_MmsEditPage* pl_To = vp_Next ? e->p_Page->p_NextPage : e->p_Page->p_PreviousPage;
  if (pl_To == nullptr) return;
  e->p_Page = pl_To;
  e->v_CurrentPage = static_cast<u8>(vp_Next ? e->v_CurrentPage + 1 : e->v_CurrentPage - 1);
  Post(vp_Next ? V3_EBNX_NextSlide : V3_EBNX_PreviousSlide);
}

// Inserts a blank page right after the current one and makes it current: on page 2 of 3, the new
// page becomes page 3 of 4. Nothing changes when the page limit is reached or memory runs out, as
// both are tested before the chain is touched.
void PageAdd() {
  t_MmsEditBasePage* e = gp_MmsEditPage;
  if (e == nullptr || e->p_Page == nullptr || e->v_TotalPage >= MMS_MAX_PAGES) return;
  auto* n = static_cast<t_MmsEditPage*>(RtkGetMemory(sizeof(t_MmsEditPage)));
  if (n == nullptr) return;
  // The zeroed block gives null links and items that are not stored; the two text effect values
  // that start at 1 are set after it, or the fill would wipe them.
  std::memset(n, 0, sizeof *n);
  n->s_TextEffect.v_Size = 1;
  n->s_TextEffect.v_Align = 1;
  t_MmsEditPage* c = e->p_Page;
  n->p_PreviousPage = c;
  // The current page's old next link is copied and its neighbour relinked before that link is
  // overwritten two lines below; in another order the rest of the chain would be lost.
  n->p_NextPage = c->p_NextPage;
  if (c->p_NextPage != nullptr) c->p_NextPage->p_PreviousPage = n;
  c->p_NextPage = n;
  e->p_Page = n;
  ++e->v_TotalPage;
  ++e->v_CurrentPage;
  // The fixed cost of an empty page, which PageDelete takes off again together with the page's
  // items.
  Grow(MMS_EMPTY_PAGE_SIZE);
  mms3_EditInsertSlide(ENewSlideAfter);
}

void PageDelete(u16 a4) {
  t_MmsEditBasePage* e = gp_MmsEditPage;
  // The only page is never deleted, so the editor keeps a current page. With at least two pages in
  // the chain, one of the two neighbours below exists.
  if (e == nullptr || e->p_Page == nullptr || e->v_TotalPage <= 1) return;
  t_MmsEditPage* c = e->p_Page;
  t_MmsEditPage* pl_Prev = c->p_PreviousPage;
  t_MmsEditPage* pl_Next = c->p_NextPage;
  if (pl_Prev != nullptr) pl_Prev->p_NextPage = pl_Next;
  if (pl_Next != nullptr) pl_Next->p_PreviousPage = pl_Prev;
  // Chooses the page shown next. The previous page is taken when the last page goes, or when a4 is
  // 2 and there is one. Otherwise the next page moves into the freed place and the page number
  // stays: deleting page 2 of 3 shows the old page 3, now page 2 of 2.
  const bool vl_Back = pl_Next == nullptr || (a4 == 2 && pl_Prev != nullptr);
  e->p_Page = vl_Back ? pl_Prev : pl_Next;
  if (vl_Back) --e->v_CurrentPage;
  --e->v_TotalPage;
  // The sizes are read from the page itself, so this has to come before its memory is released.
  Shrink(MMS_EMPTY_PAGE_SIZE + TextBytes(c->s_Message) + PictureBytes(c->s_Picture) + SoundBytes(c->s_Sound));
  // Frees the page's own block. The picture bytes it pointed to are not freed with it, as the page
  // held just a pointer from the picture slot.
  RtkReleaseMemory(c);
  Post(V3_EBNX_DeleteSlide);
  // The engine stands on the previous slide after a delete: on to the next
  // one, the page now current.
  if (!vl_Back && pl_Prev != nullptr) Post(V3_EBNX_NextSlide);
}

// Puts an item into the edit buffer before its editor opens. The subject comes straight from the
// message, but the text comes from the backup, so Backup has to run first or an older text is
// shown.
void ItemGet(u16 a3) {
  if (a3 == MMS_ITEM_SUBJECT) {
    PutEditBuffer(gp_MmsEditPage != nullptr ? gp_MmsEditPage->s_Subject.a_Title : "");
  } else if (a3 == MMS_ITEM_TEXT) {
    PutEditBuffer(ga_MmsMessageBackup);
    // Places the cursor behind the last character, so that typing continues the text.
    lk3_7WriteInteger(MMS_EBUF_CURSOR, static_cast<s32>(std::strlen(ga_MmsMessageBackup)));
  }
}

void SoundSet();

// Puts a chosen or typed item into the message. For the page's items the order is the same: take
// the old size off, delete the old object in the engine, fill in the new item, add its size, and
// ask the engine to insert it. It needs both an editor and a current page, even for the subject.
void ItemSet(u16 a3) {
  t_MmsEditBasePage* e = gp_MmsEditPage;
  t_MmsEditPage* p = Page();
  if (e == nullptr || p == nullptr) return;
  switch (a3) {
    case MMS_ITEM_SUBJECT:
      e->s_Subject.v_IsStored = false;
      mms1_CopyCut(e->s_Subject.a_Title, EditBuffer(), MMS_SUBJECT_MAX);
      // An emptied subject counts as not stored. The subject's length is not part of the running
      // size, so there is no Shrink or Grow here.
      e->s_Subject.v_IsStored = e->s_Subject.a_Title[0] != 0;
      return;
    case MMS_ITEM_PICTURE: {
      Shrink(PictureBytes(p->s_Picture));
      if (p->s_Picture.v_IsStored) {
        p->s_Picture.p_Data = nullptr;
        // The event's parameter names the object to delete: 0 is the text, 1 the picture and 2 the
        // sound, as in ItemClear. Deleting first lets the insert below replace the old picture.
        Post(V3_EBNX_DeleteObject, 1);
      }
      p->s_Picture.v_IsStored = true;
      p->s_Picture.v_ApplicationId = gv_ApplicationIdImage;
      p->s_Picture.v_ApplicationIdThumb = gv_ApplicationIdThumb;
      // Name, data and size all come from slot MMS_PICTURE_PAGE, so the chosen picture must have
      // been opened into that slot before this action runs.
      mms1_CopyCut(p->s_Picture.a_Title, ga_MmsDefaultPictureName[MMS_PICTURE_PAGE], sizeof p->s_Picture.a_Title - 1);
      p->s_Picture.p_Data = ga_MmsDefaultPicture[MMS_PICTURE_PAGE];
      p->s_Picture.v_Size = gv_MmsDefaultPictureSize[MMS_PICTURE_PAGE];
      Grow(p->s_Picture.v_Size);
      // The engine is given the picture's name, taken from the page's own copy of the title.
      mms2_17MapiMmsctrEVInsertObjectByNameReq(p->s_Picture.a_Title);
      return;
    }
    case MMS_ITEM_TEXT: {
      // Done while the text is still marked stored; once the mark is cleared TextBytes would
      // return 0.
      Shrink(TextBytes(p->s_Message));
      if (p->s_Message.v_IsStored) {
        p->s_Message.v_IsStored = false;
        Post(V3_EBNX_DeleteObject, 0);
      }
      mms1_CopyCut(p->s_Message.a_Data, EditBuffer(), MMS_TEXT_MAX);
      // Saving an empty text ends here: the old text has been removed from the page and the
      // engine, the item stays not stored, and no empty object is inserted.
      if (p->s_Message.a_Data[0] == 0) return;
      p->s_Message.v_IsStored = true;
      Grow(TextBytes(p->s_Message));
      mms3_EditInsertText(p->s_Message.a_Data);
      return;
    }
    // Remembers the list row under the cursor as the page's picture item and inserts nothing yet.
    case 6: p->s_Picture.v_ItemID = DspList.CurList; return;
    case 8: SoundSet(); return;
    default: {
      char al_Text[64];
      std::snprintf(al_Text, sizeof al_Text, "TASK_MMS_ITEM_SET_DATA %d : not built", a3);
      Trace(al_Text);
      return;
    }
  }
}

// Clears one item. The subject needs no page and no engine event; the picture, sound and text need
// a current page. In each of those the size is taken off before the reset, because the reset also
// clears the stored mark and the size that the count is read from.
void ItemClear(u16 a3) {
  t_MmsEditBasePage* e = gp_MmsEditPage;
  t_MmsEditPage* p = Page();
  if (e == nullptr) return;
  switch (a3) {
    case MMS_ITEM_SUBJECT: e->s_Subject = {}; return;
    case MMS_ITEM_PICTURE:
      if (p == nullptr) return;
      Shrink(PictureBytes(p->s_Picture));
      p->s_Picture = {};
      Post(V3_EBNX_DeleteObject, 1);
      return;
    case MMS_ITEM_SOUND:
      if (p == nullptr) return;
      Shrink(SoundBytes(p->s_Sound));
      p->s_Sound = {};
      Post(V3_EBNX_DeleteObject, 2);
      return;
    case MMS_ITEM_TEXT:
      if (p == nullptr) return;
      Shrink(TextBytes(p->s_Message));
      p->s_Message = {};
      Post(V3_EBNX_DeleteObject, 0);
      return;
    default: return;
  }
}

void Backup(u16 a3) {
  if (a3 == 0) {
    const t_MmsEditPage* p = Page();
    // A page without a stored text gives an empty backup, so the text of a page edited earlier
    // does not show up in this one.
    mms1_CopyCut(ga_MmsMessageBackup, p != nullptr && p->s_Message.v_IsStored ? p->s_Message.a_Data : "", MMS_TEXT_MAX);
  } else if (a3 == 1) {
    mms1_CopyCut(ga_MmsMessageBackup, EditBuffer(), MMS_TEXT_MAX);
  }
}

// Page timing: 4 stores the number typed, 5 puts the timing as a number.
void PageEffect(u16 a4) {
  t_MmsEditPage* p = Page();
  if (p == nullptr) return;
  switch (a4) {
    case 1:
      // In this list the row number is itself the timing that is stored, and case 2 puts the
      // cursor back by the same rule.
      p->s_PageEffect.v_Timing = static_cast<u8>(DspList.CurList);
      mms3_8SetCurrentSlideInfo(2);
      return;
    case 2: SetCurList(p->s_PageEffect.v_Timing); return;
    case 4: {
      const char* s = EditBuffer();
      unsigned v = 0;
      // Reads digits and stops once the value passes 255, so it cannot overflow. The result counts
      // only when the whole text was read: "30" stores 30, while "256" and "12a" leave the old
      // timing. An empty text gives 0, which the options list shows as no limit.
      for (; *s >= '0' && *s <= '9' && v <= 255; ++s) v = v * 10 + static_cast<unsigned>(*s - '0');
      if (*s == 0 && v <= 255) {
        p->s_PageEffect.v_Timing = static_cast<u8>(v);
        // Sends the changed timing on to the engine's current slide; without it only the page in
        // the chain would hold the new value.
        mms3_8SetCurrentSlideInfo(2);
      }
      return;
    }
    case 5: {
      char al_Text[8];
      std::snprintf(al_Text, sizeof al_Text, "%u", p->s_PageEffect.v_Timing);
      PutEditBuffer(al_Text);
      return;
    }
    default: return;
  }
}

// Text effects of the page: colour (list position = code; 0 black, or
// white on the dark skin) and the underline style; each change goes to the
// engine as the slide's colours and text format (the edit session's slide
// information, its effects part).
void TextEffect(u16 a3, u16 a4) {
  t_MmsEditPage* p = Page();
  if (p == nullptr) return;
  auto& t = p->s_TextEffect;
  if (a3 == MMS_EFFECT_COLOR) {
    // Only the first five rows are colours, so a cursor beyond them changes nothing. When the list
    // is shown, a stored colour out of that range puts the cursor on row 0.
    if (a4 == 1 && DspList.CurList < 5) {
      t.v_Color = static_cast<u8>(DspList.CurList);
      mms3_8SetCurrentSlideInfo(1);
    } else if (a4 == 2) {
      SetCurList(t.v_Color < 5 ? t.v_Color : 0);
    }
  } else if (a3 == MMS_EFFECT_STYLE) {
    // The check box: select turns it over, the list shows it.
    if (a4 == 1) {
      // Flips the underline bit alone, so other style bits keep their value. A style of 0 gains
      // the bit on the first select and loses it on the second.
      t.v_Style = static_cast<u8>(t.v_Style ^ MMS_STYLE_UNDERLINE);
      mms3_8SetCurrentSlideInfo(1);
    } else if (a4 == 2) {
      AddList(&DspList, 0, LK_ADD_ICON, nullptr,
              (t.v_Style & MMS_STYLE_UNDERLINE) != 0 ? u8{IMAGE_CHECKED} : u8{IMAGE_UNCHECKED});
    }
  } else {
    NotBuilt(TASK_MMS_TEXT_EFFECT);
  }
}

// ---------------------------------------------------------------- recipients


void Recipients(u16 a3) {
  // Steps of one recipient's editing, all on the current slot. Step 0 loads the slot into the
  // working buffers, 1 and 4 enclose a choice from the phone book, 2 shows the working address in
  // the edit buffer, and 3 stores what was typed. The slot's address does not change before step
  // 3.
  const u8 i = Current();
  t_Recipients& r = gs_Recipients;
  switch (a3) {
    case 0:
      if (r.v_IsStored[i]) {
        mms1_CopyCut(r.s_RecipientsAddressBuffer, r.s_RecipientsAddress[i], MMS_ADDRESS_LEN - 1);
        mms1_CopyCut(ga_RecipientName, r.s_RecipientsName[i], MMS_ADDRESS_LEN - 1);
      } else {
        // An empty slot clears both working buffers, so that the recipient edited before is not
        // offered again.
        r.s_RecipientsAddressBuffer[0] = 0;
        ga_RecipientName[0] = 0;
      }
      return;
    case 1:
      // The record is emptied before it is marked as in use, so a number left from an earlier
      // choice cannot be taken over at step 4.
      gs_MmsPhonebook = {};
      gs_MmsPhonebook.v_MmsPhonebook = true;
      return;
    case 2: PutEditBuffer(r.s_RecipientsAddressBuffer); return;
    case 3:
      mms1_CopyCut(r.s_RecipientsAddress[i], EditBuffer(), MMS_ADDRESS_LEN - 1);
      // An empty address frees the slot. A stored one becomes a To recipient, even if it was Cc or
      // Bcc before, so a choice of type has to follow the address.
      r.v_IsStored[i] = r.s_RecipientsAddress[i][0] != 0;
      if (r.v_IsStored[i]) r.v_RecipientsAddressType[i] = TYPE_TO;
      return;
    case 4:
      gs_MmsPhonebook.v_MmsPhonebook = false;
      // When no number was chosen the working address stays as it was before the phone book was
      // opened.
      if (gs_MmsPhonebook.a_MmsPhonebookPhoneNum[0] != 0)
        mms1_CopyCut(r.s_RecipientsAddressBuffer, gs_MmsPhonebook.a_MmsPhonebookPhoneNum, MMS_ADDRESS_LEN - 1);
      return;
    case 7: {
      char al_Title[32];
      // Slots count from 0 and the title from 1, so slot 0 is shown as recipient 1.
      std::snprintf(al_Title, sizeof al_Title, "%s %d", T(TX_MMS_RECIPIENT), i + 1);
      Reg_Draw_Title(al_Title, 0, 1);
      return;
    }
    default: return;
  }
}

// Empties the current slot in place. The other recipients do not move up, so their rows and
// remembered indexes remain right.
void RecipientDelete() {
  const u8 i = Current();
  gs_Recipients.v_IsStored[i] = false;
  gs_Recipients.v_RecipientsAddressType[i] = 0;
  gs_Recipients.s_RecipientsAddress[i][0] = 0;
  gs_Recipients.s_RecipientsName[i][0] = 0;
}

// The three types with the current one first; a3 = 1 stores the choice.
void ChangeRecipient(u16 a3) {
  // Row by the current type, column by the list position. With Cc current the list reads Cc, To,
  // Bcc, and choosing position 1 stores To. Both the list and the choice look up the same row, so
  // the type must not change between showing the list and storing the choice.
  static constexpr u8 ka_Order[3][3] = {{TYPE_TO, TYPE_CC, TYPE_BCC}, {TYPE_CC, TYPE_TO, TYPE_BCC},
                                        {TYPE_BCC, TYPE_TO, TYPE_CC}};
  const u8 i = Current();
  const u8 t = TypeIndex(gs_Recipients.v_RecipientsAddressType[i]);
  if (a3 == 2) {
    static constexpr u16 ka_Text[3] = {TX_MMS_TO, TX_MMS_CC, TX_MMS_BCC};
    if (!CreateList(&DspList, KCP_LISTINDEX_NUMBER, 3, 1)) return;
    for (u16 k = 0; k < 3; ++k) AddList(&DspList, k, LK_ADD_TEXT, T(ka_Text[TypeIndex(ka_Order[t][k])]), 0);
    SetCurList(0);
  } else if (a3 == 1 && DspList.CurList < 3) {
    gs_Recipients.v_RecipientsAddressType[i] = ka_Order[t][DspList.CurList];
  }
}

// ---------------------------------------------------------------- delete all

void DeleteAllToggle() {
  // Turns over one row of the delete-all list and keeps row 0 in agreement with the boxes: it is
  // marked exactly when all five boxes are. Rows past 5 have no box and are ignored.
  const u16 i = DspList.CurList;
  if (i > 5) return;
  const u8 bit = static_cast<u8>(1u << i);
  u8& d = gv_MessageDeleteAll;
  if ((d & bit) == 0) {
    // Marking row 0 marks everything at once. Marking the last free box does too: with 30 set, row
    // 5 adds 32 to make 62, which is all the boxes, and the value becomes 63.
    d = i == 0 ? u8{ALL_BOXES} : static_cast<u8>(d | bit);
    if ((d & BOX_BITS) == BOX_BITS) d = ALL_BOXES;
  } else {
    // Clearing row 0 clears everything. Clearing one box also clears row 0, as not all are marked
    // any more: from 63, row 2 gives 63 - 4 - 1 = 58.
    d = i == 0 ? u8{0} : static_cast<u8>(d & ~bit & ~1u);
  }
}

// ---------------------------------------------------------------- lists

void Add(u16 vp_Row, const char* pp_Text) { AddList(&DspList, vp_Row, LK_ADD_TEXT, const_cast<char*>(pp_Text), 0); }
void AddValue(u16 vp_Row, const char* pp_Text) {
  AddList(&DspList, vp_Row, LK_ADD_VALUE, const_cast<char*>(pp_Text), 0);
}

// Builds the editor's options. The row numbers are fixed, and two rows depend on the page: the
// timing shows its present value, and the clear row names the item under the editor's cursor.
void WriteOptions(u8 vp_Style) {
  if (!CreateList(&DspList, vp_Style, 8, 1)) return;
  const t_MmsEditPage* p = Page();
  const u8 t = p != nullptr ? p->s_PageEffect.v_Timing : 0;
  Add(0, T(TX_MMS_PREVIEW));
  Add(1, T(TX_MMS_SEND));
  Add(2, T(TX_MMS_ADD_PAGE));
  Add(3, T(TX_MMS_PAGE_TIMING));
  char al_Timing[24];
  if (t == 0) {
    std::snprintf(al_Timing, sizeof al_Timing, "%s", T(TX_MMS_LIMITLESS));
  } else {
    // "n Sec" with the number in place of n.
    const char* f = T(TX_MMS_N_SEC);
    // A leading n in the text is replaced by the number: a timing of 5 with "n Sec" gives "5 Sec".
    // A text that does not begin with n is appended whole.
    std::snprintf(al_Timing, sizeof al_Timing, "%u%s", t, f[0] == 'n' ? f + 1 : f);
  }
  AddValue(3, al_Timing);
  Add(4, T(TX_MMS_TEXT_EFFECT));
  static constexpr u16 ka_Clear[4] = {TX_MMS_CLEAR_SUBJECT, TX_MMS_CLEAR_PICTURE, TX_MMS_CLEAR_SOUND,
                                      TX_MMS_CLEAR_MESSAGE};
  // The items count as subject, picture, sound and message. Without an editor, or with an item
  // outside 0 to 3, the row offers to clear the subject, so the table is not read out of range.
  const s8 c = gp_MmsEditPage != nullptr ? gp_MmsEditPage->v_CurrentItem : 0;
  Add(5, T(ka_Clear[c >= 0 && c < 4 ? c : 0]));
  Add(6, T(TX_MMS_DELETE_PAGE));
  Add(7, T(TX_MMS_SAVE_MESSAGE));
}

// Each stored row shows the name, else the address, with its type.
char ga_RecipientRows[MMS_MAX_RECIPIENTS][MMS_ADDRESS_LEN];
// Every slot has its row, the empty ones included, so that the row number equals the slot number.
// ListReturn relies on this when it makes the chosen row the current recipient.
void RecipientList(u8 vp_Style) {
  if (!CreateList(&DspList, vp_Style, MMS_MAX_RECIPIENTS, 1)) return;
  static constexpr u16 ka_Type[3] = {TX_MMS_TO, TX_MMS_CC, TX_MMS_BCC};
  for (u16 i = 0; i < MMS_MAX_RECIPIENTS; ++i) {
    if (!gs_Recipients.v_IsStored[i]) {
      Add(i, T(TX_MMS_EMPTY));
      continue;
    }
    const char* s = gs_Recipients.s_RecipientsName[i][0] != 0 ? gs_Recipients.s_RecipientsName[i]
                                                              : gs_Recipients.s_RecipientsAddress[i];
    // The row text is copied into a static buffer of its own, so it stays valid after the function
    // returns and does not change while the slot is edited.
    mms1_CopyCut(ga_RecipientRows[i], s, MMS_ADDRESS_LEN - 1);
    Add(i, ga_RecipientRows[i]);
    AddValue(i, T(ka_Type[TypeIndex(gs_Recipients.v_RecipientsAddressType[i])]));
  }
}

// Picks the options by message box; a location without a table of its own gets the inbox's. The
// same row means different options in different boxes, so a row is meaningful only together with
// gv_MmsMsgBoxLocation.
void MsgboxOptions(u8 vp_Style) {
  static constexpr u16 ka_Inbox[] = {TX_MMS_DELETE,     TX_MMS_REPLAY,     TX_MMS_REPLY,      TX_MMS_REPLY_ALL,
                                     TX_MMS_FORWARD,    TX_MMS_CALL_BACK,  TX_MMS_SAVE_MEDIA, TX_MMS_CUT_ADDRESS,
                                     TX_MMS_PROPERTIES, TX_MMS_MOVE_MYFOLDER};
  static constexpr u16 ka_Outbox[] = {TX_MMS_DELETE, TX_MMS_REPLAY, TX_MMS_SEND, TX_MMS_PROPERTIES,
                                      TX_MMS_MOVE_MYFOLDER};
  static constexpr u16 ka_Draft[] = {TX_MMS_SEND, TX_MMS_REPLAY, TX_MMS_DELETE, TX_MMS_PROPERTIES};
  static constexpr u16 ka_MyFolder[] = {TX_MMS_DELETE,     TX_MMS_REPLAY,      TX_MMS_SEND,
                                        TX_MMS_SAVE_MEDIA, TX_MMS_CUT_ADDRESS, TX_MMS_PROPERTIES};
  const u16* t = ka_Inbox;
  u8 n = sizeof ka_Inbox / sizeof ka_Inbox[0];
  switch (gv_MmsMsgBoxLocation) {
    case MMS_MSGBOX_OUTBOX: t = ka_Outbox, n = sizeof ka_Outbox / sizeof ka_Outbox[0]; break;
    case MMS_MSGBOX_DRAFT: t = ka_Draft, n = sizeof ka_Draft / sizeof ka_Draft[0]; break;
    case MMS_MSGBOX_MYFOLDER1: t = ka_MyFolder, n = sizeof ka_MyFolder / sizeof ka_MyFolder[0]; break;
    default: break;
  }
  if (!CreateList(&DspList, vp_Style, n, 1)) return;
  for (u16 i = 0; i < n; ++i) Add(i, T(t[i]));
}

// The five server profiles by name: profile item 39 when set and shorter
// than 32 characters, else "Profile n".
char ga_ProfileRows[5][40];
const char* ProfileName(u8 vp_Index, char* pp_Out, size_t vp_Room) {
  const u8* n = wap1_0ReadEeprom(WAP_ID_PROFILE_NAME, static_cast<u8>(MMS_FIRST_PROFILE + vp_Index % 5));
  const char* s = reinterpret_cast<const char*>(n);
  // The length test stops at 32 characters, so a stored name without a terminator is not read
  // further. The index wraps at five: index 7 reads the third profile, and if its name is unset
  // the text is the profile word followed by 3.
  if (s != nullptr && s[0] != 0 && strnlen(s, 32) < 32) mms1_CopyCut(pp_Out, s, vp_Room - 1);
  else std::snprintf(pp_Out, vp_Room, "%s%d", T(TX_MMS_PROFILE), vp_Index % 5 + 1);
  return pp_Out;
}
void ProfileList(u8 vp_Style) {
  if (!CreateList(&DspList, vp_Style, 5, 1)) return;
  for (u8 i = 0; i < 5; ++i) Add(i, ProfileName(i, ga_ProfileRows[i], sizeof ga_ProfileRows[i]));
}

// A folder's files by name (copies the list releases).
void FileList(u8 vp_Style, u16 vp_Folder, u32 vp_Count) {
  // The list takes its size as one byte, so at most 255 files are shown. An empty folder creates
  // no list at all.
  const u32 n = vp_Count < 255 ? vp_Count : 255;
  if (n == 0 || !CreateList(&DspList, vp_Style, static_cast<u8>(n), 0)) return;
  char al_Name[TFS_ENTRY_NAME];
  for (u16 i = 0; i < n; ++i) {
    al_Name[0] = 0;
    // A file whose name cannot be read still gets a row, with an empty name. Leaving it out would
    // shift the rows after it, and the row is later used as the file's index in the folder.
    if (mmscommon0_35TFSGetAsciiFileName(static_cast<u8>(vp_Folder), i, al_Name) != TFS_SUCCESS) al_Name[0] = 0;
    // Ends the name inside the buffer even if the call filled it completely.
    al_Name[TFS_ENTRY_NAME - 1] = 0;
    Add(i, al_Name);
  }
}

// The downloaded sounds' table; their count for the empty-folder check.
void ReadSoundTable() {
  gv_ApplicationIdSound = MMS_FOLDER_SOUND;
  // Set before the directory is read, so a failure leaves an empty folder and not the count of an
  // earlier read.
  gv_NbMMSMelody = 0;
  const TFS_ERROR s = mmscommon0_32TFSReadDir(MMS_FOLDER_SOUND, 1);
  if (s != TFS_SUCCESS) {
    mmscommon0_20TFSErrManagement(s);
    return;
  }
  const u32 n = mmscommon0_42TFSGetNumOfFiles(MMS_FOLDER_SOUND);
  // Limited before the cast to one byte: 256 files would otherwise become 0 and look like an empty
  // folder.
  gv_NbMMSMelody = static_cast<u8>(n < 255 ? n : 255);
}

// The page's sound: the file at the remembered position of the sound list.
void SoundSet() {
  t_MmsEditPage* p = Page();
  if (p == nullptr) return;
  char al_Name[TFS_ENTRY_NAME] = {};
  u32 vl_Size = 0;
  const u8 vl_Folder = static_cast<u8>(gv_ApplicationIdSound);
  // The name and the size are both fetched before the page is changed. If either fails, the sound
  // already on the page stays, and so do the message size and the engine's object. The index was
  // set by ListReturn when the sound list's cursor was remembered.
  if (mmscommon0_35TFSGetAsciiFileName(vl_Folder, gv_MmsMelodyFileIndex, al_Name) != TFS_SUCCESS ||
      mmscommon0_34TFSGetFileSize(vl_Folder, gv_MmsMelodyFileIndex, &vl_Size) != TFS_SUCCESS) {
    Trace("TASK_MMS_ITEM_SET_DATA : no such sound");
    return;
  }
  mms1_CopyCut(gv_MMSSoundFileName, al_Name, sizeof gv_MMSSoundFileName - 1);
  // The old sound's size and mark are used here and on the next line, so both steps must come
  // before the item is reset.
  Shrink(SoundBytes(p->s_Sound));
  if (p->s_Sound.v_IsStored) Post(V3_EBNX_DeleteObject, 2);
  p->s_Sound = {};
  p->s_Sound.v_IsStored = true;
  p->s_Sound.v_ItemID = 1;
  p->s_Sound.v_ApplicationId = gv_ApplicationIdSound;
  p->s_Sound.v_Size = vl_Size;
  mms1_CopyCut(p->s_Sound.a_Title, al_Name, sizeof p->s_Sound.a_Title - 1);
  Grow(vl_Size);
  mms2_73MapiMmsctrEVInsertSoundObjectByNameReq(p->s_Sound.a_Title);
}

void ReadFileTable(u16 a4) {
  // Cleared first, so that a failed read leaves no count for FileList to build rows from.
  gv_MmsPictureMaxData = 0;
  // With a4 = 1 the folder chosen earlier is kept; other values go back to the standard image
  // folder.
  if (a4 != 1) gv_ApplicationIdImage = MMS_FOLDER_IMAGE, gv_ApplicationIdThumb = MMS_FOLDER_ROOT;
  const TFS_ERROR s = mmscommon0_32TFSReadDir(static_cast<u8>(gv_ApplicationIdImage), 1);
  if (s != TFS_SUCCESS) {
    mmscommon0_20TFSErrManagement(s);
    return;
  }
  gv_MmsPictureMaxData = mmscommon0_42TFSGetNumOfFiles(static_cast<u8>(gv_ApplicationIdImage));
}

// Code 89: slot 3 reads the page's picture item, here the row chosen in
// the list of names.
void PictureFileOpen(u16 a3) {
  // The row remembered when the image list was left becomes the page's picture item. This must
  // happen before the open below, which works from that item.
  if (a3 == MMS_PICTURE_PAGE)
    if (t_MmsEditPage* p = Page()) p->s_Picture.v_ItemID = ga_MmsListReturn[MMS_LIST_IMAGES];
  mms2_PictureFileOpen(static_cast<u8>(a3));
  if (a3 != MMS_PICTURE_PAGE) return;
  // The chosen picture's protection (condition 18): the folder's list of
  // names stands in for the chooser, which keeps its pictures' marks.
  gp_MmsPictureList->v_IsDRM = true;
  gv_MmsImageDRMFlag = gv_MmsDefaultPictureDRM[MMS_PICTURE_PAGE] ? 1 : 0;
}

// ---------------------------------------------------------------- message-box list

MM_S_MESSAGE_HEADER* HeaderAt(u16 vp_Row) {
  // Looks up a row of the sorted box. It gives null when there is no list or the row is past its
  // end, as in an empty box, so callers must test it. The pointer belongs to the listing and must
  // not be kept across a new one.
  if (gp_SortingMessageHeaderList == nullptr || vp_Row >= gv_SortingMessageHeaderNumber) return nullptr;
  return gp_SortingMessageHeaderList[vp_Row].p_Header;
}

// The box list: 5 rows, the subject and the current row's size, the DRM
// marks kept (condition 23 reads them); steps 3 and 4 set the class.
void BoxListInit(bool vp_Reload) {
  t_MmsIconListMenu* l = gp_MmsMsgBoxList;
  if (vp_Reload)
    mms1_49IconListMenuInitReload(l, 0, gv_SortingMessageHeaderNumber, 5, 1, 0, 1, 1);
  else
    mms1_24IconListMenuInit(l, 0, gv_SortingMessageHeaderNumber, 5, 1, 0, 1, 1, 0);
}

void BoxListShow() {
  mms1_35MsgBoxIconListMenuInitialize(gp_MmsMsgBoxList);
  mms1_26IconListMenuView(gp_MmsMsgBoxList, 7, 1);
}

// The inbox listed and sorted again, the cursor to be put back on the
// message it was on (0 when that one is gone; another box keeps its
// cursor); the update mark cleared.
void BoxListReload() {
  gv_MmsUpdateMsgBox = false;
  // The default for boxes other than the inbox: the cursor to restore is the present one.
  gp_MmsMsgBoxList->v_MmsListNewItemCurrentIndex = gp_MmsMsgBoxList->v_MmsListItemCurrentIndex;
  if (gv_MmsMsgBoxLocation != MMS_MSGBOX_INBOX) return;
  const MM_S_MESSAGE_HEADER* h = HeaderAt(gp_MmsMsgBoxList->v_MmsListItemCurrentIndex);
  // The id is copied out now because the header it comes from does not survive the new listing.
  // With no message under the cursor a value of all ones is searched for instead, and the cursor
  // falls back to row 0 unless a message has that id.
  const u32 vl_Id = h != nullptr ? h->id : 0xFFFFFFFF;
  // The listing frees the old headers; the sort takes the selected one
  // again by its id.
  mms2_23MapiMmsctrMMListMessagesByParamReq(MMS_GENERAL_MESSAGE_HEADER_LIST, gv_MmsMsgBoxLocation);
  mms3_15SortingMessageHeaderList(gv_MmsMsgBoxLocation);
  u16 vl_New = 0;
  // Finds the message's new row. If the message with id 41 stood on row 0 and a newer one is now
  // sorted above it, the cursor becomes 1 and stays on the same message.
  for (u16 i = 0; i < gv_SortingMessageHeaderNumber; ++i)
    if (HeaderAt(i) != nullptr && HeaderAt(i)->id == vl_Id) vl_New = i;
  gp_MmsMsgBoxList->v_MmsListNewItemCurrentIndex = vl_New;
}

// An unread inbox message read: the listed header and the stored one (a
// box listed again must not show it unread).
t_MMIEventStruct gs_ReadCommit;
void MarkRead(MM_S_MESSAGE_HEADER& h) {
  h.read = 1;
  // The count is unsigned, so it is not taken below zero; it would wrap to its highest value.
  if (gv_UnreadMessageNumber > 0) --gv_UnreadMessageNumber;
  // The stored header is changed between a begin and a commit for the same id. The listed header
  // was already changed above, so the view need not wait for the store.
  mms2_25MapiMmsctrMMBeginUpdateHeaderReq(h.id);
  mms2_30MapiMmsctrMMUtilSetHeaderArgumentFieldReq(h.id, MMS_HEADER_READ, 1);
  // The record is static because its address goes out with the commit; a local one would be gone
  // once this function returns.
  gs_ReadCommit = t_MMIEventStruct{};
  gs_ReadCommit.v_MessageId = h.id;
  mms2_26MapiMmsctrMMCommitUpdateHeaderReq(&gs_ReadCommit);
}

// The message under the cursor opened: view mode, its id to the play
// handle, an unread inbox message marked read.
void BoxOpen() {
  // Works on the selected header, which the message-header action has to set from the cursor
  // beforehand. With none selected nothing is opened and the mode stays as it was.
  MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  if (h == nullptr) return;
  mms1_36MsgBoxPreviewIconListMenuInitialize(gp_MmsMsgBoxList);
  gv_MmsEditorMode = MMS_EDITOR_VIEW;
  gs_MmsPlayMsgMMIEventHandle.v_MessageId = h->id;
  if (gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX && h->read == 0) MarkRead(*h);
  gs_MmsPlayMsgMMIEventHandle.v_InMessageId = h->id;
  // The engine plays only once a send's editor has ended.
  if (!mms5_4PlayAfterSave()) mms2_18MapiMmsctrEVPlayMessageReq(&gs_MmsPlayMsgMMIEventHandle);
}

// The viewer left: the play ends and the scheduler may run the sessions
// it held back.
void ViewerLeave() {
  gv_MmsEditorMode = MMS_EDITOR_NONE;
  Post(V3_EBNX_Exit);
  // The viewing bit is cleared before the scheduler is asked to run, so that it does not find the
  // viewer still marked as open.
  gv_MmsMsgStatus = static_cast<u8>(gv_MmsMsgStatus & ~0x2);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM), MAPI_MMSSM_RUN_SCHEDULER_REQ);
}

// The notification view and the properties: the detail screen's lines
// (mms1_7, mms1_3), five drawn from the first shown with the scroll bar
// (mms1_4); UP and DOWN scroll them a line (mms1_4_1).
void NotificationOpen() {
  MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  if (h == nullptr) return;
  if (h->read == 0) MarkRead(*h);
  mms1_7InitMsgNotification(gp_MmsDetailScreen);
}

void ShowDetail(u16 a3) {
  switch (a3) {
    case 0: mms1_3InitMultimediaDetail(gp_MmsDetailScreen); return;
    case 5: mms1_4DisplayMultimediaDetail(gp_MmsDetailScreen); return;
    case 8: mms1_4_1ScrollDetail(gp_MmsDetailScreen, false); return;
    case 9: mms1_4_1ScrollDetail(gp_MmsDetailScreen, true); return;
    default: return;
  }
}

// The selected message moved to the outbox (a3 2), draft (4) or my
// folder (8): its store location rewritten through the header-field
// request in an update of its own, the view's header with it. Right after the editor's save into a
// box it is the saved message, moved at the save's end.
void MessageMove(u16 a3) {
  MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  u8 vl_Location = 0;
  switch (a3) {
    // Translates the box code of the scripts into the engine's location code. A code without a
    // case leaves 0, which means no move: both the save's module and the test below refuse it.
    case MMS_MSGBOX_OUTBOX: vl_Location = EMlOutbox; break;
    case MMS_MSGBOX_DRAFT: vl_Location = EMlDraft; break;
    case MMS_MSGBOX_MYFOLDER1: vl_Location = EMlMyFolder1; break;
    default: break;
  }
  // Asked before the selected header is used. While a box save runs, the message to move is the
  // one being saved, and the header still selected may be another. The save takes one location; a
  // second request is not accepted there and goes on to the selected message.
  if (mms5_7MoveAfterSave(vl_Location)) return;
  if (h == nullptr || vl_Location == 0) return;
  mms3_SetMessageFolder(h->id, vl_Location);
  // The listed header is updated by hand, since the request above works by id and the view reads
  // this copy.
  h->location = static_cast<MM_E_MESSAGE_LOCATION>(vl_Location);
}

// The message under the cursor deleted: its id into the delete handle.
void MessageDelete(u16 a3) {
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  // Falls back to the context's message when none is selected, such as one not opened from a box
  // list.
  const u32 vl_Id = h != nullptr ? h->id : gs_MmsContextEvent.v_MessageId;
  // The parameter becomes the editor mode before the request goes out, so the mode is already in
  // place when the reply is handled.
  gv_MmsEditorMode = static_cast<u8>(a3);
  gs_MmsDeleteMsgMMIEventHandle.v_MessageId = vl_Id;
  mms2_24MapiMmsctrMMDeleteMessageReq(&gs_MmsDeleteMsgMMIEventHandle);
}

// For the message box (a3 = 7) the second parameter is a step. Step 0 or 14 prepares the list, 3
// or 4 sets its data, 5 draws it, 8 and 9 scroll it, and 6 and 7 open and leave the message. The
// drawing steps rely on the list having been prepared.
void IconListMenu(u16 a3, u16 a4) {
  // The downloaded sounds, or the media box's (its folder chosen first).
  if ((a3 == 2 || a3 == 4) && a4 == 0) {
    ReadSoundTable();
    return;
  }
  if (a3 != 7) {
    NotBuilt(TASK_MMS_ICON_LIST_MENU);
    return;
  }
  switch (a4) {
    case 0: BoxListInit(false); return;
    case 3: mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX); return;
    case 4: mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX_PREVIEW); return;
    case 5: BoxListShow(); return;
    case 6: BoxOpen(); return;
    case 7: ViewerLeave(); return;
    case 8: mms1_22IconListMenuScrollUp(gp_MmsMsgBoxList); return;
    case 9: mms1_23IconListMenuScrollDown(gp_MmsMsgBoxList); return;
    case 10: NotificationOpen(); return;
    case 11: mms1_4DisplayMultimediaDetail(gp_MmsDetailScreen); return;
    case 14: BoxListInit(true); return;
    default: NotBuilt(TASK_MMS_ICON_LIST_MENU); return;
  }
}

void CreateAndAdd(u16 a3, u16 a4) {
  const u8 vl_Style = static_cast<u8>(a4);
  // A list left filled would leak its items.
  if (DspList.pList != nullptr) List_Destroy(&DspList);
  // The list code picks the builder. The file lists use folder and count from the directory read
  // done before, so the table must be read first, or the list shows no files or an older count.
  switch (a3) {
    case MMS_LIST_WRITE_OPTIONS: WriteOptions(vl_Style); return;
    case MMS_LIST_PICTURE_FOLDERS:
      if (CreateList(&DspList, vl_Style, 1, 1)) Add(0, T(TX_MMS_DOWNLOADED_IMAGES));
      return;
    case MMS_LIST_RECIPIENTS: RecipientList(vl_Style); return;
    case MMS_LIST_IMAGES: FileList(vl_Style, gv_ApplicationIdImage, gv_MmsPictureMaxData); return;
    case MMS_LIST_SOUNDS: FileList(vl_Style, gv_ApplicationIdSound, gv_NbMMSMelody); return;
    case MMS_LIST_MSGBOX_OPTIONS: MsgboxOptions(vl_Style); return;
    case MMS_LIST_SERVER_PROFILES:
    case MMS_LIST_PROFILE_NAMES: ProfileList(vl_Style); return;
    default: {
      char al_Text[64];
      std::snprintf(al_Text, sizeof al_Text, "TASK_MMS_MCC_CREATE_N_ADD_LIST %d : not built", a3);
      Trace(al_Text);
      return;
    }
  }
}

// a4 = 1 remembers the cursor of list a3, 2 puts it back.
void ListReturn(u16 a3, u16 a4) {
  // Remembering and restoring the cursor is shared by all lists. Two of them also act on a
  // remembered row: the recipient list makes it the current recipient, and the sound list makes it
  // the file that SoundSet will insert.
  if (a3 >= MMS_NB_LISTS) return;
  u16& pos = ga_MmsListReturn[a3];
  if (a4 == 1) {
    pos = DspList.CurList;
    if (a3 == MMS_LIST_RECIPIENTS) gs_Recipients.v_RecipientsIndex = static_cast<u8>(pos % MMS_MAX_RECIPIENTS);
    if (a3 == MMS_LIST_SOUNDS) gv_MmsMelodyFileIndex = pos;
  } else if (a4 == 2) {
    // A remembered row that no longer exists goes back to the top: row 4 in a list now three rows
    // long gives row 0.
    SetCurList(DspList.pList != nullptr && pos < DspList.NumberOfList ? pos : 0);
  }
}

// ---------------------------------------------------------------- settings

// The settings item to its record (0: none).
u8 Record(u8 vp_Item) {
  // Translates a setting to its stored record: 1 to 8 keep their number, 10 to 15 move down by one
  // (10 is record 9, 15 is record 14), and 17 is the current server. Items such as 9 and 16 have
  // no record, and the caller then neither reads nor writes.
  if (vp_Item >= 1 && vp_Item <= 8) return vp_Item;
  if (vp_Item >= 10 && vp_Item <= 15) return static_cast<u8>(vp_Item - 1);
  if (vp_Item == 17) return MMS_EEPROM_CURRENT_SERVER;
  return 0;
}

// The stored profile being edited. The index always lands in the five places from
// MMS_FIRST_PROFILE on.
u8 EditedProfile() { return static_cast<u8>(gs_MMSServerProfile_Index % 5 + MMS_FIRST_PROFILE); }

// Compares without regard to capitals. A shorter text fails at its terminator, so nothing behind
// the end is read.
bool StartsHttp(const char* s) {
  static const char k[] = "http://";
  for (size_t i = 0; i < sizeof k - 1; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != k[i]) return false;
  }
  return true;
}

// The first parameter picks the property: 0 for the item in gv_MmsSettingLocation, 18 for the
// profile name, 19 for the server URL. The second is 1 to store what the user chose and 2 to show
// the stored value. The location must have been set by its own action before.
void SettingsProperty(u16 a3, u16 a4) {
  const u8 vl_Item = gv_MmsSettingLocation;
  if (a3 == 0) {
    if (a4 == 1) {
      const u8 v = static_cast<u8>(DspList.CurList);
      // Item 16 chooses which profile the following screens edit and stores nothing. Item 17
      // stores the server in use and also makes that profile the edited one.
      if (vl_Item == 16) {
        gs_MMSServerProfile_Index = static_cast<u8>(v % 5);
        return;
      }
      const u8 r = Record(vl_Item);
      if (r != 0) mms4_1write_eeprom(r, &v);
      if (vl_Item == 17) gs_MMSServerProfile_Index = static_cast<u8>(v % 5);
    } else if (a4 == 2) {
      if (vl_Item == 16) {
        SetCurList(gs_MMSServerProfile_Index);
        return;
      }
      const u8 r = Record(vl_Item);
      if (r == 0) return;
      const u8 v = mms4_0read_eeprom(r);
      if (vl_Item == 17) gs_MMSServerProfile_Index = static_cast<u8>(v % 5);
      SetCurList(v);
    }
    return;
  }
  if (a3 == 18) {
    if (a4 == 1) {
      wap1_1WriteEeprom(WAP_ID_PROFILE_NAME, EditedProfile(), reinterpret_cast<const u8*>(EditBuffer()));
      // Marks the network settings as changed after a profile field is written; the other places
      // that write a profile set the same mark.
      gv_MmsNetChanged = true;
    } else if (a4 == 2) {
      const u8* n = wap1_0ReadEeprom(WAP_ID_PROFILE_NAME, EditedProfile());
      PutEditBuffer(n != nullptr ? reinterpret_cast<const char*>(n) : "");
    }
    return;
  }
  if (a3 == 19) {
    if (a4 == 1) {
      const char* b = EditBuffer();
      char al_Url[WAP_HOME_URL_SIZE];
      const size_t vl_Length = std::strlen(b);
      // A URL the field cannot hold whole is refused, not cut.
      if (vl_Length >= sizeof al_Url) {
        Trace("TASK_MMS_SETTINGS_PROPERTY : server URL too long");
        return;
      }
      // A URL typed without the scheme gets it in front: 133 characters become 140 plus the
      // terminator. From 134 on the text is stored as typed, as is an empty one, which clears the
      // URL.
      if (b[0] != 0 && !StartsHttp(b) && vl_Length < 134) {
        std::memcpy(al_Url, "http://", 7);
        std::memcpy(al_Url + 7, b, vl_Length + 1);
      } else {
        std::memcpy(al_Url, b, vl_Length + 1);
        if (StartsHttp(b)) std::memcpy(al_Url, "http://", 7);
      }
      wap1_1WriteEeprom(WAP_ID_HOME_URL, EditedProfile(), reinterpret_cast<const u8*>(al_Url));
      gv_MmsNetChanged = true;
    } else if (a4 == 2) {
      const u8* u = wap1_0ReadEeprom(WAP_ID_HOME_URL, EditedProfile());
      PutEditBuffer(u != nullptr ? reinterpret_cast<const char*>(u) : "");
    }
  }
}

// A profile's fields typed in the edit buffer (TASK_MMS_READ_EBUF) and
// shown in it (TASK_MMS_WRITE_EBUF). Items 6, 20, 47 and 48 are addresses.
bool IsAddressItem(u16 a3) { return a3 == 6 || a3 == 20 || a3 == 47 || a3 == 48; }

// Four numbers of 0 to 255, one separator between each (the number
// editor's '*' as well as '.'), as a dotted address; false for anything else.
bool DottedAddress(const char* pp_Text, char* pp_Out, size_t vp_Room) {
  unsigned al_Part[4] = {};
  const char* p = pp_Text;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) {
      if (*p == 0 || (*p >= '0' && *p <= '9')) return false;
      ++p;
    }
    int vl_Digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      // Three digits at most per part, which also keeps the sum far from overflowing before it is
      // compared with 255.
      if (++vl_Digits > 3) return false;
      al_Part[i] = al_Part[i] * 10 + static_cast<unsigned>(*p - '0');
    }
    if (vl_Digits == 0 || al_Part[i] > 255) return false;
  }
  if (*p != 0) return false;
  std::snprintf(pp_Out, vp_Room, "%u.%u.%u.%u", al_Part[0], al_Part[1], al_Part[2], al_Part[3]);
  return true;
}

// The room of a profile's text field, terminator included (0: not a text
// field of the profile).
size_t FieldRoom(u16 a3) {
  switch (a3) {
    case WAP_ID_GPRS_APN: return WAP_GPRS_APN_SIZE;
    case WAP_ID_GPRS_LOGIN: return WAP_GPRS_LOGIN_SIZE;
    case WAP_ID_GPRS_PASSWORD: return WAP_GPRS_PASSWORD_SIZE;
    default: return 0;
  }
}

// What the field cannot hold whole is refused (traced), never cut: the
// stored value stays. The result's report text ("Saved", "Not saved")
// replaces the typed text in the edit buffer.
bool StoreEbuf(u16 a3);
// The argument is worked out first, so the typed text has been read and stored before the report
// overwrites the edit buffer.
void ReadEbuf(u16 a3) { PutReport(T(StoreEbuf(a3) ? u16{TX_MMS_SAVED} : u16{TX_MMS_NOT_SAVED})); }
bool StoreEbuf(u16 a3) {
  const char* b = EditBuffer();
  char al_Value[16];
  // Points at the typed text, or later at a fixed text or the rewritten address. The local buffer
  // is declared at function level so that it is still alive when the value is written at the end.
  const u8* pl_Value = reinterpret_cast<const u8*>(b);
  if (IsAddressItem(a3)) {
    // An address left empty is stored as all zeros, so the field holds a readable address in every
    // case.
    if (b[0] == 0) {
      pl_Value = reinterpret_cast<const u8*>("0.0.0.0");
    } else if (DottedAddress(b, al_Value, sizeof al_Value)) {
      pl_Value = reinterpret_cast<const u8*>(al_Value);
    } else {
      Trace("TASK_MMS_READ_EBUF : not an IP address");
      return false;
    }
  } else if (a3 == WAP_ID_GPRS_PORT) {
    u32 vl_Port = 0;
    for (const char* p = b; *p != 0; ++p) {
      // The limit is tested after each digit, so the value cannot overflow: 65535 passes and 65536
      // is refused. The number serves only for the check; the typed text is what gets stored,
      // leading zeros and all, and an empty text passes.
      if (*p < '0' || *p > '9' || (vl_Port = vl_Port * 10 + static_cast<u32>(*p - '0')) > 65535) {
        Trace("TASK_MMS_READ_EBUF : not a port");
        return false;
      }
    }
  } else if (const size_t vl_Room = FieldRoom(a3); vl_Room != 0 && std::strlen(b) >= vl_Room) {
    Trace("TASK_MMS_READ_EBUF : too long for its field");
    return false;
  }
  wap1_1WriteEeprom(static_cast<u8>(a3), EditedProfile(), pl_Value);
  gv_MmsNetChanged = true;
  return true;
}

// The stored password is not shown: its editor opens empty (what is typed
// replaces it).
void WriteEbuf(u16 a3) {
  // The items whose stored value may be shown. An item not listed opens an empty editor, so a new
  // readable field has to be added here.
  static constexpr u16 ka_Items[] = {5, 6, 8, 10, 11, 19, 20, 22, 26, 39, 47, 48};
  for (u16 i : ka_Items)
    if (i == a3) {
      const u8* p = wap1_0ReadEeprom(static_cast<u8>(a3), EditedProfile());
      PutEditBuffer(p != nullptr ? reinterpret_cast<const char*>(p) : "");
      return;
    }
  PutEditBuffer("");
}

// The bearer chosen (1 GSM only, 2 GPRS first, 3 GPRS only) stored as
// item a3 of the profile; MMS_BEARER_CURSOR puts the bearer list's cursor
// on the stored one.
void BearerSelected(u16 a3, u16 a4) {
  if (a4 == MMS_BEARER_CURSOR) {
    const u8* p = wap1_0ReadEeprom(static_cast<u8>(a3), EditedProfile());
    const u8 v = p != nullptr ? p[0] : 0;
    // The stored bearers 1 to 3 are rows 0 to 2, so GPRS first (2) puts the cursor on row 1. A
    // missing or unknown value gives row 0.
    SetCurList(v >= MMS_BEARER_GSM_ONLY && v <= MMS_BEARER_GPRS_ONLY ? v - 1u : 0u);
    return;
  }
  gv_MMSBearerSelected = static_cast<u8>(a4);
  wap1_1WriteEeprom(static_cast<u8>(a3), EditedProfile(), &gv_MMSBearerSelected);
  gv_MmsNetChanged = true;
}

// Call back: the sender of the selected message into the edit buffer for
// a call when it is a phone number, else the buffer emptied.
void InsertCallback() {
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  t_MmsAddress sl_Address{};
  if (h != nullptr)
    mms3_14GetAddressExceptType(h->messageTypeHeader.mms.pFrom, sl_Address.a_Data, sizeof sl_Address.a_Data);
  // The address starts zeroed, so without a selected message it is empty and the type check is not
  // even run. A sender that is an e-mail address leaves the buffer empty, and no call can be made
  // to it.
  const bool vl_Number = sl_Address.a_Data[0] != 0 && mms3_47CheckAddressType(&sl_Address) == MMS_ADDRESS_PHONE;
  PutEditBuffer(vl_Number ? sl_Address.a_Data : "");
}

// ---------------------------------------------------------------- debugging menu

void DebuggingTitle(u16 a3) {
  switch (a3) {
    case MMS_DEBUG_TITLE_MENU: Reg_Draw_Title(T(TX_MMS_DEBUG_MENU), 0, 1); return;
    case MMS_DEBUG_TITLE_MODULES: Reg_Draw_Title(T(TX_MMS_MODULE_SELECTER), 0, 1); return;
    case MMS_DEBUG_TITLE_PROTOCOL: Reg_Draw_Title(T(TX_MMS_PROTOCOL_FILTER), 0, 1); return;
    default: return;
  }
}

void DebuggingMainMenu() {
  if (DspList.pList != nullptr) List_Destroy(&DspList);
  static constexpr u16 ka_Items[] = {TX_MMS_MODULE_SELECTER, TX_MMS_PROTOCOL_FILTER, TX_MMS_MAKE_BASE_DIR,
                                     TX_MMS_READ_BASE_DIR,   TX_MMS_REMOVE_BASE_DIR, TX_MMS_MAKE_DEFAULT_FILE};
  if (!CreateList(&DspList, KCP_LISTINDEX_NUMBER, sizeof ka_Items / sizeof ka_Items[0], 1)) return;
  for (u16 i = 0; i < sizeof ka_Items / sizeof ka_Items[0]; ++i) Add(i, T(ka_Items[i]));
}

// The trace filter: the modules' filter bytes by row, and the stored
// block (eight module bytes, then the protocol filter's switch).
const u8 ka_TraceModuleBytes[MMS_TRACE_NB_MODULES] = {231, 232, 234, 235, 236, 237, 126, 134};

// Gives the caller a copy of the stored block, or zeros when there is none: no module chosen and
// the protocol filter off. Both filters share this block, so a change must start from this copy
// and save it whole, or the other filter's part would be lost.
void TraceFilterBlock(u8* pp_Block) {
  std::memset(pp_Block, 0, MMS_TRACE_PROTOCOL + 1);
  if (const u8* b = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_TRACE_FILTER)) std::memcpy(pp_Block, b, MMS_TRACE_PROTOCOL + 1);
}

// Drawn again after each mark, on the same row.
void TraceModulesList() {
  // The row is read before the list is destroyed, as it is to be restored afterwards. A cursor
  // left by a longer list falls back to row 0.
  const u16 vl_Row = DspList.CurList < MMS_TRACE_NB_MODULES ? DspList.CurList : 0;
  if (DspList.pList != nullptr) List_Destroy(&DspList);
  if (!CreateList(&DspList, KCP_LISTINDEX_NUMBER, MMS_TRACE_NB_MODULES, 1)) return;
  SetCurList(vl_Row);
  for (u16 i = 0; i < MMS_TRACE_NB_MODULES; ++i) {
    Add(i, T(static_cast<u16>(TX_MMS_TRACE_MODULE_FIRST + i)));
    AddList(&DspList, i, LK_ADD_ICON, nullptr,
            (gv_MmsTraceModuleChecks & 1u << i) != 0 ? u8{IMAGE_CHECKED} : u8{IMAGE_UNCHECKED});
  }
}

// With a4 = 0 one mark is turned over in the working copy, with 2 the marks are loaded from the
// stored block, and with 1 they are put into force and stored. Marks turned over and not stored
// are lost at the next load.
void TraceModulesSet(u16 a4) {
  if (a4 == 0) {
    if (DspList.CurList < MMS_TRACE_NB_MODULES)
      gv_MmsTraceModuleChecks = static_cast<u8>(gv_MmsTraceModuleChecks ^ 1u << DspList.CurList);
    return;
  }
  u8 al_Block[MMS_TRACE_PROTOCOL + 1];
  TraceFilterBlock(al_Block);
  if (a4 == 2) {
    gv_MmsTraceModuleChecks = 0;
    // The stored bytes may stand in any order, so every place is compared with every module. A
    // block that begins with 235 and 232 sets bits 3 and 1, a mark value of 10. The zeros of
    // unused places match no module.
    for (u8 i = 0; i < MMS_TRACE_NB_MODULES; ++i)
      for (u8 j = 0; j < MMS_TRACE_NB_MODULES; ++j)
        if (al_Block[MMS_TRACE_MODULES + j] == ka_TraceModuleBytes[i])
          gv_MmsTraceModuleChecks = static_cast<u8>(gv_MmsTraceModuleChecks | 1u << i);
    return;
  }
  if (a4 != 1) return;
  u8 n = 0;
  // The old bytes are cleared because the chosen ones are packed from the front. Marks of 10 give
  // 232, 235 and six zeros, with n = 2; without the clearing, modules no longer marked would stay
  // behind them.
  std::memset(al_Block + MMS_TRACE_MODULES, 0, MMS_TRACE_NB_MODULES);
  for (u8 i = 0; i < MMS_TRACE_NB_MODULES; ++i)
    if ((gv_MmsTraceModuleChecks & 1u << i) != 0) al_Block[MMS_TRACE_MODULES + n++] = ka_TraceModuleBytes[i];
  // The running filter is changed as well as the stored block, so the choice takes effect at once
  // and is there again when the block is next read.
  std::memcpy(a_Mms_ModuleFilter, al_Block + MMS_TRACE_MODULES, UPV_MODULE_FILTER);
  gv_ModuleFilterSize = n;
  hfd2_31SaveBlockNameInRamImage(MMS_BLOCK_TRACE_FILTER, al_Block);
}

void TraceProtocol(u16 a3, u16 a4) {
  u8 al_Block[MMS_TRACE_PROTOCOL + 1];
  TraceFilterBlock(al_Block);
  if (a3 == MMS_TRACE_LIST_PROTOCOL) {
    if (DspList.pList != nullptr) List_Destroy(&DspList);
    if (!CreateList(&DspList, KCP_LISTINDEX_RADIO, 2, 1)) return;
    Add(0, T(TX_MMS_FILTER_OFF));
    Add(1, T(TX_MMS_FILTER_ON));
    SetCurList(al_Block[MMS_TRACE_PROTOCOL] != 0 ? 1 : 0);
  } else if (a4 == 1) {
    // Only row 1 switches the filter on. The module bytes in the copy are left as read, so saving
    // the block does not disturb the module choice.
    al_Block[MMS_TRACE_PROTOCOL] = DspList.CurList == 1 ? 1 : 0;
    gv_ProtoSysTraOn = al_Block[MMS_TRACE_PROTOCOL] != 0;
    hfd2_31SaveBlockNameInRamImage(MMS_BLOCK_TRACE_FILTER, al_Block);
  } else if (a4 == 2) {
    SetCurList(al_Block[MMS_TRACE_PROTOCOL] != 0 ? 1 : 0);
  }
}

void TraceFilter(u16 a3, u16 a4) {
  switch (a3) {
    case MMS_TRACE_LIST_MODULES: TraceModulesList(); return;
    case MMS_TRACE_MODULES_SET: TraceModulesSet(a4); return;
    case MMS_TRACE_LIST_PROTOCOL:
    case MMS_TRACE_PROTOCOL_SET: TraceProtocol(a3, a4); return;
    default: return;
  }
}

// ---------------------------------------------------------------- information and reports

const char* StatusText(u8 vp_Status) {
  switch (vp_Status) {
    case MMS_DR_EXPIRED: return T(TX_MMS_DR_EXPIRED);
    case MMS_DR_RETRIEVED: return T(TX_MMS_DR_RETRIEVED);
    case MMS_DR_REJECTED: return T(TX_MMS_DR_REJECTED);
    case MMS_DR_DEFERRED: return T(TX_MMS_DR_DEFERRED);
    default: return T(TX_MMS_DR_UNRECOGNISED);
  }
}

// Removes and frees the oldest report. Its fields must be used before this call, as
// GeneralInformation does with the status and address.
void PopDeliveryReport() {
  t_MmsDeliveryReportList& l = gs_MmsDeliveryReportList;
  t_MmsDeliveryReport* r = l.p_First;
  if (r == nullptr) return;
  l.p_First = r->p_Next;
  // When the last report goes, the tail pointer must go with it; otherwise StoreDeliveryReport
  // would link the next report to released memory.
  if (l.p_First == nullptr) l.p_Last = nullptr;
  if (l.v_Count > 0) --l.v_Count;
  RtkReleaseMemory(r);
}

// The result's tone: in a call the in-call tone; else the one asked at the
// key-tone volume, none for a retrieval.
enum : u8 { MEL_INFO_IN_CALL = 82, LEVEL_INFO_IN_CALL = 3, PRIO_INFO_IN_CALL = 2, PRIO_INFO = 5 };
void InformationTone(u16 a3, u16 a4) {
  // Tested first, so in a call every result gives the in-call tone, retrievals included, and the
  // tone asked for is not used.
  if ((gs_look.v_flag & FL_INCALL) != 0) {
    hmel1_20SendStartMessage(MEL_INFO_IN_CALL, LEVEL_INFO_IN_CALL, PRIO_INFO_IN_CALL, 0, 0, 0);
    return;
  }
  if (a3 == MMS_INFO_RETRIEVED || a4 > 0xFF) return;
  // A key-tone volume of 0 still plays at level 1, so a result is heard even with silent keys. The
  // check above has made sure that the tone number fits one byte.
  hmel1_20SendStartMessage(static_cast<u8>(a4), keytone_volume != 0 ? keytone_volume : 1, PRIO_INFO, 0, 0, 0);
}

void GeneralInformation(u16 a3, u16 a4) {
  InformationTone(a3, a4);
  lk4_BackLight(0, 0, true);
  std::snprintf(ga_MmsInfoTitle, sizeof ga_MmsInfoTitle, "%s", T(TX_MMS_INFORMATION));
  char* b = ga_MmsInfoBody;
  const size_t n = sizeof ga_MmsInfoBody;
  // A parameter of 0 means that the kind of information was left in gv_GeneralInformation by
  // whoever raised it.
  const u16 vl_Info = a3 != 0 ? a3 : gv_GeneralInformation;
  switch (vl_Info) {
    case MMS_INFO_MEM_FULL:
      std::snprintf(b, n, "%s\n%s %s", T(TX_MMS_MEMORY_FULL), T(TX_MMS_CANNOT), T(TX_MMS_RETRIEVE));
      break;
    case MMS_INFO_MSG_NUM_OVER:
      std::snprintf(b, n, "%s %s.\n%s", T(TX_MMS_CANNOT), T(TX_MMS_RECEIVE), T(TX_MMS_DELETE_MSG_MAX));
      break;
    case MMS_INFO_DELIVERY_REPORT: {
      std::snprintf(ga_MmsInfoTitle, sizeof ga_MmsInfoTitle, "%s", T(TX_MMS_DELIVERY_REPORT));
      const t_MmsDeliveryReport* r = gs_MmsDeliveryReportList.p_First;
      // With no report waiting the body is emptied, so the text of the previous information is not
      // shown under this title.
      if (r == nullptr) {
        b[0] = 0;
        break;
      }
      // The text is composed before the report is removed, as its address lives in the report.
      // Each display takes one report, oldest first.
      std::snprintf(b, n, "%s\n%s", StatusText(r->v_Status), r->a_Address);
      PopDeliveryReport();
      break;
    }
    case MMS_INFO_NETWORK_FAIL: {
      const u8 vl_Fail = mmsnet3_8UtilGetNetFailCode();
      // The fixed-dialling text is used only while that restriction is on. The same failure code
      // with the restriction off, like any other code besides the configuration error, reads as
      // network unavailable.
      if (gv_FdnEnable != 0 && vl_Fail == MMS_NET_FAIL_FDN)
        std::snprintf(b, n, "%s", T(TX_MMS_INFO_FDN));
      else if (vl_Fail == MMS_NET_FAIL_CONFIG)
        std::snprintf(b, n, "%s", T(TX_MMS_INFO_CONFIG_ERROR));
      else
        std::snprintf(b, n, "%s %s", T(TX_MMS_NETWORK), T(TX_MMS_UNAVAILABLE));
      break;
    }
    default: std::snprintf(b, n, "%s", T(mms5_InfoText(vl_Info))); break;
  }
  // The edit buffer is filled in both cases; the in-call screen depends on it, while the box is
  // given the body directly.
  PutEditBuffer(b);
  // In a call the call screen shows the buffer; else the box, "Back" on
  // the right.
  if (gv_MmsIsInCallStatus == 0)
    DrawConfirm(REPORTTYPE_INFO, ga_MmsInfoTitle, "", 0, lk_get_sofk(SK_MMS_INFO_BACK), 0, b, 1);
}

// Reports the network sends faster than they are read wait here; past the
// limit the oldest are shown first and the newest are refused.
enum : u8 { MMS_MAX_DELIVERY_REPORTS = 20 };

void StoreDeliveryReport() {
  // With 20 reports waiting the new one is dropped, which bounds the memory that unread reports
  // can hold.
  if (gs_MmsDeliveryReportList.v_Count >= MMS_MAX_DELIVERY_REPORTS) {
    Trace("TASK_MMS_STORE_DELIVERY_REPORT : queue full");
    return;
  }
  auto* r = static_cast<t_MmsDeliveryReport*>(RtkGetMemory(sizeof(t_MmsDeliveryReport)));
  if (r == nullptr) {
    Trace("TASK_MMS_STORE_DELIVERY_REPORT : no memory");
    return;
  }
  // Also makes the new report's next link null, which marks the end of the queue.
  std::memset(r, 0, sizeof *r);
  // The status and address are taken from globals that hold just the latest report, so this action
  // must run before the next report overwrites them.
  r->v_Status = static_cast<u8>(gv_GeneralStatus);
  mms1_CopyCut(r->a_Address, ga_MmsGeneralInfoString, sizeof r->a_Address - 1);
  t_MmsDeliveryReportList& l = gs_MmsDeliveryReportList;
  // A null tail means an empty queue, and the report then becomes the first as well.
  // PopDeliveryReport keeps this true by clearing the tail when the queue runs empty.
  if (l.p_Last != nullptr) l.p_Last->p_Next = r;
  else l.p_First = r;
  l.p_Last = r;
  ++l.v_Count;
}

void Popup(u16 a3, u16 a4) {
  // Only 1 shows a popup; any other value removes it.
  const bool on = a3 == 1;
  switch (a4) {
    case 1: gv_GeneralInformationPopup_RetrievedReport = on; break;
    case 2: gv_GeneralInformationPopup_SentReport = on; break;
    case 3: gv_GeneralInformationPopup_AutoFail = on; break;
    case 4: gv_GeneralInformationPopup_MemFull = on; break;
    case 5: gv_GeneralInformationPopup_MsgFull = on; break;
    case 6: {
      // Delivery reports are counted, not flagged, as several can be up together: with two shown,
      // removing one leaves 1 and the popup still counts as on screen. The count stops at 255 and
      // at 0, so it does not wrap.
      u8& c = gv_GeneralInformationPopup_DeliveryReport;
      if (on) {
        if (c < 255) ++c;
      } else if (c > 1) {
        --c;
      } else {
        c = 0;
      }
      break;
    }
    default: return;
  }
  gv_MmsPopupOnScreen = gv_GeneralInformationPopup_RetrievedReport || gv_GeneralInformationPopup_SentReport ||
                        gv_GeneralInformationPopup_AutoFail || gv_GeneralInformationPopup_MemFull ||
                        gv_GeneralInformationPopup_MsgFull || gv_GeneralInformationPopup_DeliveryReport != 0;
}

// ---------------------------------------------------------------- test files

void CreateFile(u8 vp_Folder, const char* pp_Name, const void* pp_Data, s32 vp_Size) {
  u16 al_Name[TFS_ENTRY_NAME] = {};
  // Widens the name to 16-bit characters. The step through an unsigned byte keeps characters above
  // 127 from turning into large values by sign extension. The last place is left zero, so a name
  // too long is cut but still terminated.
  for (u32 i = 0; i + 1 < TFS_ENTRY_NAME && pp_Name[i] != 0; ++i) al_Name[i] = static_cast<u8>(pp_Name[i]);
  const TFS_ERROR s = mmscommon0_0TFSCreateFile(vp_Folder, al_Name, pp_Data, vp_Size);
  if (s != TFS_SUCCESS) mmscommon0_20TFSErrManagement(s);
}

void VoiceFiles() {
  static const char k_Data[] = "hell!";
  char al_Name[24];
  for (int i = 1; i <= 5; ++i) {
    std::snprintf(al_Name, sizeof al_Name, "Voice%d.amr", i);
    // The size of the array includes the terminator, so each voice file holds six bytes. The
    // melody files below use the text length and hold no terminator.
    CreateFile(MMS_FOLDER_VOICE, al_Name, k_Data, sizeof k_Data);
  }
}

void MelodyFiles() {
  for (const t_MmsTestMelody& m : ka_MmsTestMelodies)
    CreateFile(MMS_FOLDER_SOUND, m.p_Name, m.p_Text, static_cast<s32>(std::strlen(m.p_Text)));
}

}  // namespace

// Releases every waiting report one by one; resetting the list alone would lose their memory. The
// reset afterwards also clears the count.
void mms5_ClearDeliveryReports() {
  while (gs_MmsDeliveryReportList.p_First != nullptr) PopDeliveryReport();
  gs_MmsDeliveryReportList = {};
}

void mms0_5task(const t_mcc* pp_Mcc) {
  // A call without a script record does nothing, not even a trace.
  if (pp_Mcc == nullptr) return;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  const u16 a3 = pp_Mcc->v_attrib3, a4 = pp_Mcc->v_attrib4;
  char al_Text[112];
  std::snprintf(al_Text, sizeof al_Text, "mms0_5task %s : attrib3 = %d, attrib4 = %d",
                vl_Code < TASK_MMS_END ? ka_TaskNames[vl_Code] : "?", a3, a4);
  Trace(al_Text);
  // The reply and media handlers see the code first, and true from one of them ends the action. A
  // case below for a code that they take would not be reached, so check them before adding one
  // here.
  if (mms5_ReplyTask(vl_Code, a3, a4)) return;
  if (mms5_6MediaTask(vl_Code, a3, a4)) return;
  switch (vl_Code) {
    // ---- editor
    case TASK_MMS_EDIT_START: mms3_0EditScreenStart(); return;
    case TASK_MMS_EDIT_STOP: mms3_1EditScreenStop(); return;
    case TASK_MMS_PREVIEW_START:
      // The preview bit is set before the engine starts the preview. The stop action undoes the
      // steps in reverse: playback is suspended, editing resumes, the bit is cleared, and only
      // then is the scheduler asked to run.
      gv_MmsMsgStatus |= 0x4;
      Post(V3_EBNX_Preview);
      Post(V3_EBNX_Resume);
      return;
    case TASK_MMS_PREVIEW_STOP:
      Post(V3_EBNX_Suspend);
      Post(V3_EBNX_Edit);
      gv_MmsMsgStatus = static_cast<u8>(gv_MmsMsgStatus & ~0x4);
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM), MAPI_MMSSM_RUN_SCHEDULER_REQ);
      return;
    case TASK_MMS_EDIT_DISP_SCREEN: mms1_0EditScreen(); return;
    case TASK_MMS_EDIT_DISP_SCREEN_UP: MoveItem(-1); return;
    case TASK_MMS_EDIT_DISP_SCREEN_DOWN: MoveItem(1); return;
    case TASK_MMS_EDIT_DISP_SCREEN_LEFT: MovePage(false); return;
    case TASK_MMS_EDIT_DISP_SCREEN_RIGHT: MovePage(true); return;
    case TASK_MMS_PREVIEW_DISP_SCREEN_UP: Post(V3_EBNX_ScrollUp); return;
    case TASK_MMS_PREVIEW_DISP_SCREEN_DOWN: Post(V3_EBNX_ScrollDown); return;
    case TASK_MMS_PREVIEW_DISP_SCREEN_LEFT: Post(V3_EBNX_PreviousSlide); return;
    case TASK_MMS_PREVIEW_DISP_SCREEN_RIGHT: Post(V3_EBNX_NextSlide); return;
    case TASK_MMS_ITEM_GET_DATA: ItemGet(a3); return;
    case TASK_MMS_ITEM_SET_DATA: ItemSet(a3); return;
    case TASK_MMS_ITEM_CLEAR: ItemClear(a3); return;
    case TASK_MMS_MESSAGE_BACKUP: Backup(a3); return;
    case TASK_MMS_PAGE_ADD: PageAdd(); return;
    case TASK_MMS_PAGE_DELETE: PageDelete(a4); return;
    case TASK_MMS_PAGE_EFFECT: PageEffect(a4); return;
    case TASK_MMS_TEXT_EFFECT: TextEffect(a3, a4); return;
    case TASK_MMS_SHOWDETAIL: ShowDetail(a3); return;
    case TASK_MMS_EDIT_MODE:
      gv_MmsEditorMode = static_cast<u8>(a3);
      gv_MmsSendType = static_cast<u8>(a3);
      return;
    case TASK_MMS_EDIT_MODE_CUT_ADDRESS:
      if (a3 == 0) gv_MmsEditorMode = MMS_EDITOR_CUT_NUMBER;
      else if (a3 == 1) gv_MmsEditorMode = gv_sms_extract_email != 0 ? MMS_EDITOR_CUT_EMAIL_SMS : MMS_EDITOR_CUT_EMAIL;
      return;
    case TASK_MMS_WRITE_MMS_RETURN: gv_MmsWriteMMSReturn = static_cast<u8>(a3); return;
    case TASK_MMS_END_KEY_SET: gv_end_key_flag = a3; return;
    // ---- recipients
    case TASK_MMS_RECIPIENTS: Recipients(a3); return;
    case TASK_MMS_SEND_OPTIONS_DELETE: RecipientDelete(); return;
    case TASK_MMS_CHANGE_RECIPIENT: ChangeRecipient(a3); return;
    case TASK_MMS_COPY_RECIPIENT_NAME_FROM_PHBUFFER: {
      // The name from the phone book is preferred; without one, the name loaded at step 0 of
      // Recipients is kept, so editing just the number does not lose it.
      const char* n = gs_MmsPhonebook.a_MmsPhonebookName[0] != 0 ? gs_MmsPhonebook.a_MmsPhonebookName
                                                                : ga_RecipientName;
      mms1_CopyCut(gs_Recipients.s_RecipientsName[Current()], n, MMS_ADDRESS_LEN - 1);
      return;
    }
    case TASK_MMS_DELIVERY_REPORT_RECEIPIENT:
      // Copies the oldest report's address into the current slot and leaves the report waiting. It
      // has to run before the report is displayed, since the display removes it.
      if (gs_MmsDeliveryReportList.p_First != nullptr)
        mms1_CopyCut(gs_Recipients.s_RecipientsAddress[Current()], gs_MmsDeliveryReportList.p_First->a_Address,
                MMS_ADDRESS_LEN - 1);
      return;
    // ---- message boxes
    case TASK_MMS_DELETE_ALL_MSG:
      if (a3 == 0) gv_MessageDeleteAll = 0;
      else if (a3 == 1) DeleteAllToggle();
      return;
    case TASK_MMS_DELETE_ALL_MSG_INDEX:
      // Draws the check box of row a3 from the bit of the same number. The remainder keeps the
      // shift inside the byte.
      AddList(&DspList, a3, LK_ADD_ICON, nullptr,
              (gv_MessageDeleteAll & (1u << (a3 % 8))) != 0 ? u8{IMAGE_CHECKED} : u8{IMAGE_UNCHECKED});
      return;
    case TASK_MMS_DELETE_ALL_MSG_DELETE:
      if (gv_MessageDeleteAll != 0) mms3_83CheckMessageDeleteAll();
      return;
    case TASK_MMS_MSGBOX_LOCATION: gv_MmsMsgBoxLocation = static_cast<u8>(a3); return;
    case TASK_MMS_MSGBOX_LIST_RELOAD: BoxListReload(); return;
    case TASK_MMS_MSGBOX_MESSAGE_ID:
      // With no message under the cursor the context keeps its former id.
      if (const MM_S_MESSAGE_HEADER* h = HeaderAt(gp_MmsMsgBoxList->v_MmsListItemCurrentIndex))
        gs_MmsContextEvent.v_MessageId = h->id;
      return;
    case TASK_MMS_MSGBOX_MESSAGE_HEADER:
      if (MM_S_MESSAGE_HEADER* h = HeaderAt(gp_MmsMsgBoxList->v_MmsListItemCurrentIndex))
        gs_MmsContext.p_MM_SelectedMessageHeader = h;
      return;
    case TASK_MMS_ICON_LIST_MENU: IconListMenu(a3, a4); return;
    case TASK_MMS_MSGBOX_MESSAGE_RETRIEVED: gv_MmsContextMessageStatus = mms3_107CheckMessageStatusInMailBox(); return;
    case TASK_MMS_MSGBOX_MESSAGE_DELETE: MessageDelete(a3); return;
    case TASK_MMS_MSGBOX_MESSAGE_MOVE: MessageMove(a3); return;
    case TASK_MMS_MSGBOX_MESSAGE_NUMBER:
      // Each box is counted again, then the unread messages of the inbox, and the icon is updated
      // last so that it shows the new counts.
      for (u8 b : {MMS_MSGBOX_INBOX, MMS_MSGBOX_OUTBOX, MMS_MSGBOX_DRAFT, MMS_MSGBOX_MYFOLDER1})
        mms3_11ProcessMessageHeaderList(MMS_PROCESS_MESSAGE_NUMBER, b);
      gv_UnreadMessageNumber =
          static_cast<u16>(mms3_11ProcessMessageHeaderList(MMS_PROCESS_UNREAD_MESSAGE_NUMBER, MMS_MSGBOX_INBOX));
      mms3_95ControlIcon();
      return;
    // ---- pictures
    case TASK_MMS_PICTURE_FOLDER_SELECT:
      if (a3 == 0) gv_ApplicationIdImage = MMS_FOLDER_IMAGE, gv_ApplicationIdThumb = MMS_FOLDER_ROOT;
      return;
    case TASK_MMS_READ_FILE_TABLE: ReadFileTable(a4); return;
    case TASK_MMS_PICTURE_FILE_OPEN: PictureFileOpen(a3); return;
    // ---- lists
    case TASK_MMS_MCC_CREATE_N_ADD_LIST: CreateAndAdd(a3, a4); return;
    case TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN: ListReturn(a3, a4); return;
    case TASK_MMS_REPORT_STRING:
      // The empty-box report is written only once a box has been chosen.
      if (a3 == 0 && gv_MmsMsgBoxLocation != MMS_MSGBOX_INIT) PutReport(T(TX_MMS_EMPTY));
      return;
    // ---- settings
    case TASK_MMS_SETTING_LOCATION: gv_MmsSettingLocation = static_cast<u8>(a3); return;
    case TASK_MMS_SETTINGS_PROPERTY: SettingsProperty(a3, a4); return;
    case TASK_MMS_READ_EBUF: ReadEbuf(a3); return;
    case TASK_MMS_TRACE_FILTER: TraceFilter(a3, a4); return;
    case TASK_MMS_DEBUGGING_MENU_TITLE: DebuggingTitle(a3); return;
    case TASK_MMS_DEBUGGING_MAIN_MENU: DebuggingMainMenu(); return;
    case TASK_MMS_DEBUGGING_MAKE_BASE_DIR: TFFS_101TFFSMakeBaseTFFSDir(); return;
    case TASK_MMS_DEBUGGING_READ_BASE_DIR: TFFS_102TFFSReadBaseTFFSDir(); return;
    case TASK_MMS_DEBUGGING_REMOVE_BASE_DIR: TFFS_103TFFSRemoveBaseTFFSDir(); return;
    case TASK_MMS_INSERT_CALLBACK: InsertCallback(); return;
    case TASK_MMS_WRITE_EBUF: WriteEbuf(a3); return;
    case TASK_MMS_BEARER_SELECTED: BearerSelected(a3, a4); return;
    case TASK_MMS_PROXY_NAME: {
      char al_Title[40];
      Reg_Draw_Title(ProfileName(gs_MMSServerProfile_Index, al_Title, sizeof al_Title), 0, 1);
      return;
    }
    // ---- information and indicators
    case TASK_MMS_GENERAL_INFORMATION: GeneralInformation(a3, a4); return;
    case TASK_MMS_POPUP: Popup(a3, a4); return;
    case TASK_MMS_CONTROL_ICON: mms3_95ControlIcon(); return;
    case TASK_MMS_MSG_NOTIFICATION_BEEP:
      mms3_92ResetAlertParam();
      mms3_93ControlAlert(0);
      return;
    case TASK_MMS_CONTROL_LOOK_FLAG: mms3_96ControlLookFlag(); return;
    case TASK_MMS_CONTROL_MEMORY_FULL_ICON: mms3_116ControlMemoryFullIcon(); return;
    case TASK_MMS_POWER_OFF: gv_MmsIsPowerOff = 1; return;
    case TASK_MMS_STORE_DELIVERY_REPORT: StoreDeliveryReport(); return;
    case TASK_MMS_MSG_RETRIEVING_CANCEL: {
      // The selected message, or the context's when none is selected, as in MessageDelete.
      const u32 vl_Id = gs_MmsContext.p_MM_SelectedMessageHeader != nullptr
                            ? gs_MmsContext.p_MM_SelectedMessageHeader->id
                            : gs_MmsContextEvent.v_MessageId;
      // The engine is told to cancel only when a3 is 1. In either case the message is taken off
      // the retrieving list and the editor mode is reset, so the screens stop treating it as being
      // fetched.
      if (a3 == 1) mms2_43MapiMmsctrTMGetMessageCancelReq(vl_Id);
      mms3_12SetRetrievingList(vl_Id, 0);
      gv_MmsEditorMode = MMS_EDITOR_NONE;
      return;
    }
    case TASK_MMS_MSG_ALL_RETRIEVING_CANCEL: mms3_77RetrievingAllMessagesCancel(); return;
    case TASK_MMS_MSG_ALL_SENDING_CANCEL: mms3_78SendingAllMessagesCancel(); return;
    case TASK_MMS_SEND_AVAILIBLITY: {
      char al_Report[48];
      std::snprintf(al_Report, sizeof al_Report, "%s %s", T(TX_MMS_NETWORK), T(TX_MMS_UNAVAILABLE));
      PutReport(al_Report);
      return;
    }
    case TASK_MMS_CANCEL_PROCESSING_REPORT: {
      char al_Report[64];
      std::snprintf(al_Report, sizeof al_Report, "%s %s %s", T(TX_MMS_MMS), T(TX_MMS_CANCEL), T(TX_MMS_PROCESSING));
      PutEditBuffer(al_Report);
      return;
    }
    // ---- test files and the debugging menu
    case TASK_MMS_MCC_CREATE_TEST_AMR_FILES:
    case TASK_MMS_MBOX_VOICE_FILE_LOAD:
    case TASK_MBOX_RESTORE_VOICE_MEM: VoiceFiles(); return;
    case TASK_MMS_MCC_CREATE_TEST_IMELODY_FILES: MelodyFiles(); return;
    case TASK_MMS_DEBUGGING_MAKE_DEFAULT_FILE: return;
    case TASK_MMS_VQX_SEND_TO_MEDIA_ALBUM:
    case TASK_MMS_VQX_SEND_TO_MEDIA_ALBUM_RETURN: din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_BAD_TASK); return;
    default:
      // A code past the table is stopped here as an error, because NotBuilt would read a name
      // beyond the end. Known codes without a case are just traced.
      if (vl_Code >= TASK_MMS_END) {
        din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_BAD_TASK);
        return;
      }
      NotBuilt(vl_Code);
      return;
  }
}
