// MMS module: the condition hook of the MMI framework's scripts
// (MCC_IF, MCC_ELSEIF): one test per condition code.
#include <cstdio>
#include <cstring>

#include "calint.h"  // gv_PhoneNumber
#include "din3gd.h"
#include "lk5menu.h"  // DspList
#include "lk8screen.h"  // gv_sms_extract_email
#include "look.h"
#include "mmsalert.h"
#include "mmsbox.h"
#include "mmscut.h"
#include "mmshook.h"
#include "mmsiconlist.h"
#include "mmsedit.h"
#include "mmstask.h"
#include "mmsvalid.h"
#include "sms.h"  // sms3_76CmpPhoneNumber
#include "mmssm.h"
#include "settings.h"  // gv_MMSSoundFileName
#include "smsscan.h"
#include "sms7media.h"  // gv_NbImage, gv_NbMMSMelody
#include "tfsapp.h"

namespace {

// Indexed by the condition code, so the position of a name is its code: the first is 0 and
// IF_MMS_50 stands at 50. The table serves only the trace in mms0_4if; the tests go by the numbers
// in its switch, so a new name has to go at the index of its code or the trace shows the wrong
// one.
const char* const ka_IfNames[MMS_NB_IF] = {
    "IF_MMS_CURRENT_ITEM",
    "IF_MMS_EDIT_START",
    "IF_MMS_EDIT_STOP",
    "IF_MMS_EDIT_SUBJECT_STORED",
    "IF_MMS_EDIT_PICTURE_STORED",
    "IF_MMS_EDIT_SOUND_STORED",
    "IF_MMS_EDIT_MESSAGE_STORED",
    "IF_MMS_EDIT_VCARD_STORED",
    "IF_MMS_EDIT_VCAL_STORED",
    "IF_MMS_EDIT_RECIPIENTS_STORED",
    "IF_MMS_EDIT_RECIPIENTS_IS_NUM",
    "IF_MMS_EDIT_RECIPIENTS_TO_DIR_IS_NUM",
    "IF_MMS_LIST_INDEX",
    "IF_MMS_MSGBOX_LOCATION",
    "IF_MMS_PICTURE_LIST_INDEX",
    "IF_MMS_MSGBOX_LIST_INDEX",
    "IF_MMS_PICTURE_NOT_EXIST",
    "IF_MMS_LIST_SCREEN_CHANGED",
    "IF_MMS_PICTURE_LIST_DRM_CHECK",
    "IF_MMS_VOICE_LIST_DRM_CHECK",
    "IF_MMS_SOUND_LIST_DRM_CHECK",
    "IF_MMS_MBOX_IMAGE_DRM_CHECK",
    "IF_MMS_MBOX_MMSSOUND_DRM_CHECK",
    "IF_MMS_MSGBOX_LIST_DRM_CHECK",
    "IF_MMS_PICTURE_FOLDER",
    "IF_MMS_MORE_THAN_ONE_PAGE",
    "IF_MMS_NO_PHONE_NUMBER",
    "IF_MMS_RECIPIENTS_EMPTY",
    "IF_MMS_CLIENT_LARGEST_AVAILABLE_HEAP_SIZE_FOR_PREVIEW_SMALL_CHECK",
    "IF_MMS_CLIENT_LARGEST_AVAILABLE_HEAP_SIZE_FOR_MSGBOX_PLAY_SMALL_CHECK",
    "IF_MMS_CLIENT_LARGEST_AVAILABLE_HEAP_SIZE_FOR_UPDOWNLOAD_SMALL_CHECK",
    "IF_MMS_CHECK_WAP_GET_SEM",
    "IF_MMS_CHECK_INCALL",
    "IF_MMS_MSGBOX_MSG_NOT_EXIST",
    "IF_MMS_DELETE_ALL_MSG_NOT_CHECKED",
    "IF_MMS_DELETE_ALL_MSG_NOT_EXIST",
    "IF_MMS_DELETE_ALL_MSG_NOT_EXIST_FIRST",
    "IF_MMS_SMS_EXTRACT_EMAIL",
    "IF_MMS_DELETE_ALL_MSG_COMPLETE",
    "IF_MMS_DELETE_ALL_MSG_RETRIEVING",
    "IF_MMS_DELETE_ONLY_RETRING_MSG_RETRIEVE",
    "IF_MMS_DELETE_ALL_MSG_SENDING",
    "IF_MMS_DELETE_ONLY_RETRING_MSG_SEND",
    "IF_MMS_CUT_ADDRESS_LOCATION",
    "IF_MMS_ADDRESS_IN_MSG_NOT_EXIST",
    "IF_MMS_PICTURE_IN_MSG_NOT_EXIST",
    "IF_MMS_SOUND_IN_MSG_NOT_EXIST",
    "IF_MMS_PRESET_MSG_NOT_EXIST",
    "IF_MMS_SOUND_VOICE_NUM",
    "IF_MMS_PHONE_NUMBER_NOT_EXIST",
    "IF_MMS_50",
    "IF_MMS_CHECK_PAGE_NUMBER",
    "IF_MMS_CHECK_MEDIA_TYPE",
    "IF_MMS_CHECK_MEDIA_SOUND_AMR",
    "IF_MMS_CHECK_MEDIA_SOUND_PLAYSTATUS",
    "IF_MMS_CHECK_MEDIA_SOUND_PLAYING",
    "IF_MMS_CHECK_MEDIA_SAVE_RESULT",
    "IF_MMS_CHECK_TM_EMPTY_SESSION",
    "IF_MMS_CHECK_TM_IN_SESSION_LIST",
    "IF_MMS_CHECK_SENDING",
    "IF_MMS_CHECK_PENDING",
    "IF_MMS_CHECK_UPDATE_MSGBOX",
    "IF_MMS_CHECK_GPRS_BEARER",
    "IF_MMS_CHECK_RETRIEVING",
    "IF_MMS_CHECK_RETRIEVED",
    "IF_MMS_CHECK_GENERAL_INFORMATION",
    "IF_MMS_CHECK_EV_PLAY_INCOMPLETE_MSG",
    "IF_MMS_CHECK_POPUP",
    "IF_MMS_CHECK_RETRIEVAL_CONDITION",
    "IF_MMS_CHECK_UNREAD_MESSAGE_NUMBER",
    "IF_MMS_CHECK_MESSAGE_SAVED",
    "IF_MMS_CHECK_MESSAGE_EMPTY",
    "IF_MMS_CHECK_LEAVE_A_COPY",
    "IF_MMS_CHECK_EDITOR_MODE",
    "IF_MMS_CHECK_READ_REPLY",
    "IF_MMS_OWN_NUMBER_AVAILABLE",
    "IF_MMS_WRITE_MMS_RETURN",
    "IF_MMS_MEMORY_FULL",
    "IF_MMS_MEMORY_FULL_RETURN",
    "IF_MMS_MEMORY_STATUS_RETURN",
    "IF_MMS_MSGSIZE_OVER",
    "IF_MMS_MSG_TEXTSIZE_OVER",
    "IF_MMS_MBOX_IMAGE_SIZE_OVER",
    "IF_MMS_MBOX_MMSSOUND_SIZE_OVER",
    "IF_MMS_CSD_BEARER_CHECK",
    "IF_MMS_IP_ADDRESS_VALID",
    "IF_MMS_SELECTED_ANALOGIC",
    "IF_MMS_BEARER_SELECTED",
    "IF_MMS_CURRENT_PROXY_CHECK",
    "IF_MMS_CHECK_WAP_SESSION_USE",
    "IF_MMS_CHECK_WAP_BROWSER_ACTIVATED",
    "IF_AMR_AVAILABLE_RECORD_STORE",
    "IF_CHECK_MMS_AMR_NOT_CHANGE",
    "IF_MMS_PICTURE_FILE_OPEN_ERROR",
    "IF_MMS_SOUND_MELODY_NUM",
    "IF_MMS_MSG_NUM_OVER",
    "IF_IS_NOT_AVAILABLE_SAVE",
    "IF_MMS_DEBUG_MENU_LIST",
    "IF_MMS_SEARCH_PHONEBOOK_NAME",
    "IF_MMS_CUTADDRESS_SEND",
    "IF_MMS_PHONEBOOKNAME_BUFFER_EMPTY",
    "IF_MMS_WRITE_ITEM_MAX_RETURN",
    "IF_MMS_WRITE_MMS_RETURN_TO_OUTBOX",
    "IF_MMS_SOUND_POLY_CHECK",
    "IF_MMS_END_KEY_PRESSED",
    "IF_MMS_EMAIL_ADDRESS_IS_VALID",
    "IF_MMS_ADD_PAGE_MAX_SIZE_OVER",
    "IF_MMS_PROXY_ENABLE",
    "IF_MMS_IDLE_POPUP_FALSE",
    "IF_MMS_SOUND_LIST_ADD_CHECK",
    "IF_MMS_INITIALIZED",
    "IF_MMS_CHECK_DELIVERY_REPORT_WAITTING_TO_BE_DISPLAYED",
    "IF_MMS_IS_RECIPIENT_ADDRESS_CORRECT",
    "IF_MMS_CHECK_EDIT_STARTED",
    "IF_MMS_CHECK_RECEPTION",
    "IF_MMS_SELECTED_SEND_SETTING_VALUE",
    "IF_MMS_CHECK_SESSION_SENDING_RETRIEVING",
    "IF_SKIN_IS_BLACK",
    "IF_MMS_VALIDATE_CUT_MEDIA",
    "IF_MMS_EDIT_RECIPIENTS_IS_EMAIL",
    "IF_MMS_EDIT_RECIPIENTS_EMAIL_AVAILABLE",
    "IF_MMS_EDIT_RECIPIENT_IS_DUPLICATED",
    "IF_MMS_EDIT_MODE_MMS_EDITOR_REPLY_ALL",
    "IF_MMS_READ_REPLY_ALL_NAME",
    "IF_MMS_RECIPIENT_NUMBER_NOT_EMPTY",
    "IF_MMS_CHECK_PICTURE_NAME_NULL",
    "IF_MMS_CHECK_SOUND_NAME_NULL",
    "IF_MMS_CSD_USING",
    "IF_MMS_CHECK_RETRIEVING_OR_PENDING",
    "IF_MMS_MSG_CUR_MSGBOX_STATUS",
    "IF_MMS_ARM_LOWBAT_RETURN",
    "IF_MMS_MMF_CHECK_64POLY",
};

// The length passed is that of the text without its terminating zero.
void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }

// Message id of the selected header, or all ones when nothing is selected, so that the session
// tests can pass the result on without a null check of their own.
u32 SelectedId() {
  return gs_MmsContext.p_MM_SelectedMessageHeader != nullptr ? gs_MmsContext.p_MM_SelectedMessageHeader->id
                                                              : 0xFFFFFFFF;
}

// Null both without an open editor and without a current page; the page tests in mms0_4if rely on
// this single check.
t_MmsEditPage* Page() { return gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr; }

// Turns a null edit buffer into an empty string, since callers read the first character or scan
// the text directly.
const char* EditBuffer() {
  const char* p = lk3_3ReadEditBuffer();
  return p != nullptr ? p : "";
}

// "%d%*c%d%*c%d%*c%d": four numbers, each followed by one character.
bool IsIpv4(const char* pp_Text) {
  if (pp_Text[0] == 0) pp_Text = "0.0.0.0";
  int a[4];
  // The suppressed %*c items do not add to the result, so a complete address gives 4. "10.0.0"
  // yields only 3 numbers and is refused.
  if (std::sscanf(pp_Text, "%d%*c%d%*c%d%*c%d", &a[0], &a[1], &a[2], &a[3]) != 4) return false;
  // %d also accepts a sign, hence the test below zero besides the one above 255.
  for (int v : a)
    if (v < 0 || v > 255) return false;
  return true;
}

bool IsEmailLike(const char* pp_Text) {
  const char* pl_At = std::strrchr(pp_Text, '@');
  return pl_At != nullptr && std::strchr(pl_At, '.') != nullptr;
}

// The extension of a file the sound list cannot add: aac, mp3, mp4, 3gp.
bool IsCompressedSound(const char* pp_Name) {
  const char* pl_Dot = std::strrchr(pp_Name, '.');
  // At least three characters must follow the last dot, or the copy below would run past the end
  // of the name.
  if (pl_Dot == nullptr || std::strlen(pl_Dot + 1) < 3) return false;
  char al_Ext[4];
  for (int i = 0; i < 3; ++i) {
    const char c = pl_Dot[1 + i];
    // Lower-cases ASCII letters, so "song.MP3" compares as "mp3". Only the first three characters
    // after the dot take part.
    al_Ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  al_Ext[3] = 0;
  return std::strcmp(al_Ext, "aac") == 0 || std::strcmp(al_Ext, "mp3") == 0 || std::strcmp(al_Ext, "mp4") == 0 ||
         std::strcmp(al_Ext, "3gp") == 0;
}

// Every stored recipient is a valid MMS address.
bool RecipientsValid() {
  // Slots that are not stored are skipped, so a list with no stored recipient counts as valid.
  for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i)
    if (gs_Recipients.v_IsStored[i] && !mms3_302ValidateMMSAddress(gs_Recipients.s_RecipientsAddress[i])) return false;
  return true;
}

// Another stored recipient has the current one's address: the current row
// goes back to what it held before the edit (its address buffer), so that
// an edited row keeps its earlier address.
bool RecipientDuplicated() {
  t_Recipients& r = gs_Recipients;
  // The index can stand at MMS_MAX_RECIPIENTS after condition 123 has stepped past the last slot;
  // the modulo keeps the access inside the arrays and maps that value to slot 0.
  const u8 c = static_cast<u8>(r.v_RecipientsIndex % MMS_MAX_RECIPIENTS);
  if (!r.v_IsStored[c]) return false;
  bool vl_Dup = false;
  // Stops at the first match. Equal text always matches; the phone number comparison is tried only
  // when the current address does not look like an e-mail address.
  for (u8 i = 0; i < MMS_MAX_RECIPIENTS && !vl_Dup; ++i)
    vl_Dup = i != c && r.v_IsStored[i] &&
             (std::strcmp(r.s_RecipientsAddress[i], r.s_RecipientsAddress[c]) == 0 ||
              (!IsEmailLike(r.s_RecipientsAddress[c]) && sms3_76CmpPhoneNumber(r.s_RecipientsAddress[i], r.s_RecipientsAddress[c])));
  if (!vl_Dup) return false;
  ga_RecipientName[0] = 0;
  // Puts back the text from before the edit. If slot 1 held "456" and was changed to slot 0's
  // "123", it holds "456" again. The whole field is copied, so the next line ends it with a zero
  // in case the buffer has none.
  std::memcpy(r.s_RecipientsAddress[c], r.s_RecipientsAddressBuffer, MMS_ADDRESS_LEN);
  r.s_RecipientsAddress[c][MMS_ADDRESS_LEN - 1] = 0;
  // A new row has an empty buffer, so it ends up not stored, while an edited row with an earlier
  // address stays stored.
  r.v_IsStored[c] = r.s_RecipientsAddress[c][0] != 0;
  return true;
}

// Counts the slots in use; they need not be adjacent, so the result is not an index for the next
// free one.
u8 StoredRecipients() {
  u8 n = 0;
  for (bool b : gs_Recipients.v_IsStored) n = static_cast<u8>(n + (b ? 1 : 0));
  return n;
}

// Every box chosen for delete-all is empty (counted afresh); false at the
// first that holds messages.
bool ChosenBoxesEmpty() {
  // The counters are cleared first so that no figure from an earlier count can decide the answer
  // below.
  gs_NumberInMsgBox = {};
  // Bits of the choice as used here: 0x2 and 0x4 for the inbox by read and unread messages, 0x8
  // outbox, 0x10 draft, 0x20 my folder 1. A choice of 0x12 thus tests read inbox messages and then
  // drafts; a choice of 0 counts nothing and gives true.
  const u8 d = gv_MessageDeleteAll;
  if ((d & 0x2) != 0 && mms3_11ProcessMessageHeaderList(MMS_PROCESS_READ_MESSAGE_NUMBER_INBOX, MMS_MSGBOX_INBOX) != 0)
    return false;
  if ((d & 0x4) != 0 &&
      mms3_11ProcessMessageHeaderList(MMS_PROCESS_UNREAD_MESSAGE_NUMBER_INBOX, MMS_MSGBOX_INBOX) != 0)
    return false;
  if ((d & 0x6) != 0) mms3_11ProcessMessageHeaderList(MMS_PROCESS_UNREAD_MESSAGE_NUMBER, MMS_MSGBOX_INBOX);
  struct Box {
    u8 bit, box;
    const u32* count;
  };
  // The entries point at the global counters instead of copying them, so the loop sees the value
  // as it stands after its own count request.
  const Box ka_Boxes[] = {{0x8, MMS_MSGBOX_OUTBOX, &gs_NumberInMsgBox.v_NumberInOutbox},
                          {0x10, MMS_MSGBOX_DRAFT, &gs_NumberInMsgBox.v_NumberInDraft},
                          {0x20, MMS_MSGBOX_MYFOLDER1, &gs_NumberInMsgBox.v_NumberInMyfolder1}};
  for (const Box& b : ka_Boxes) {
    if ((d & b.bit) == 0) continue;
    mms3_11ProcessMessageHeaderList(MMS_PROCESS_MESSAGE_NUMBER, b.box);
    if (*b.count != 0) return false;
  }
  return true;
}

// The engine's heap against what a preview, a play or a transfer needs
// beside the active sessions; the figures are kept.
bool HeapTooSmall(u32 vp_Need) {
  // Both figures start at zero, so without a controller there is no memory to offer and a need
  // above zero is reported as too small.
  gv_LargestAvailableMemory = gv_TotalAvailableMemory = 0;
  if (gp_mms_Controller != nullptr) gp_mms_Controller->p_Heap(&gv_LargestAvailableMemory, &gv_TotalAvailableMemory);
  const u32 vl_Sessions = gp_mms_Scheduler != nullptr ? gp_mms_Scheduler->p_NumActive() : 0;
  // The total figure decides, not the largest block. Each active session adds MMS_SESSION_HEAP to
  // the need: with two sessions, a need of 71680 becomes 71680 plus twice that amount.
  return gv_TotalAvailableMemory < vp_Need + MMS_SESSION_HEAP * vl_Sessions;
}
// The object type of the saved-media sound in view.
u16 CutSoundType() { return gs_CutMedia.a_SoundObjectType[gs_CutMedia.v_CurrentIndex % 10]; }

// Limits a message size before it is scaled in the heap tests, so an oversized message asks for no
// more heap than one of the maximum size.
u32 Capped(u32 vp_Size) { return vp_Size < MMS_MSG_SIZE_MAX ? vp_Size : MMS_MSG_SIZE_MAX; }

// A file at least the size the editor takes.
bool TooBig(TFS_ERROR vp_Status, u32 vp_Size) { return vp_Status == TFS_SUCCESS && vp_Size >= 50176; }

// The scheduler's answers; none without a scheduler.
u8 Sched(u8 (*t_mms_SchedulerLink::*pp_Query)()) {
  // The scheduler link holds plain function pointers, and pp_Query names which of them to call.
  // That lets one null check serve the different queries.
  return gp_mms_Scheduler != nullptr ? (gp_mms_Scheduler->*pp_Query)() : 0;
}
// Same as Sched for queries about one message. The id may be the all-ones value from SelectedId.
u8 SchedId(u8 (*t_mms_SchedulerLink::*pp_Query)(u32), u32 vp_Id) {
  return gp_mms_Scheduler != nullptr ? (gp_mms_Scheduler->*pp_Query)(vp_Id) : 0;
}
// Without a scheduler a message is never pending.
bool Pending(u32 vp_Id) {
  return gp_mms_Scheduler != nullptr && gp_mms_Scheduler->p_Field(vp_Id, MMSSM_STATUS_TYPE) == MMSSM_STATUS_PENDING;
}
// The delete tests pass mask 2 for retrievals and mask 1 for sendings.
u8 NumPending(u8 vp_Mask) { return gp_mms_Scheduler != nullptr ? gp_mms_Scheduler->p_NumPending(vp_Mask) : 0; }

// The first byte of an item of the current MMS server profile.
u8 ProfileByte(u8 vp_Item) {
  // Reads from the profile of the proxy in use now. An item that cannot be read gives 0, which a
  // script cannot tell from a stored 0.
  const u8* p = wap1_0ReadEeprom(vp_Item, mms4_3GetCurrentProxy());
  return p != nullptr ? p[0] : 0;
}

// A dialling string: digits, '+', '*' and '#' only (empty counts: the
// empty-send options list, which would decide otherwise, has no store).
bool IsDialString(const char* pp_Text) {
  // Blanks and dashes fail as well: "+12*3#" passes, "12-3" does not.
  for (; *pp_Text != 0; ++pp_Text) {
    const char c = *pp_Text;
    if (!((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#')) return false;
  }
  return true;
}

// The number handed to the phonebook: digits and '+' only (empty counts).
bool PhonebookNumberIsNumber() {
  // The size bound comes first in the condition, so a number filling the whole array without a
  // terminating zero is not read past its end.
  for (size_t i = 0; i < sizeof gv_PhoneNumber && gv_PhoneNumber[i] != 0; ++i)
    if (!((gv_PhoneNumber[i] >= '0' && gv_PhoneNumber[i] <= '9') || gv_PhoneNumber[i] == '+')) return false;
  return true;
}

// The modulo keeps the index inside the recipient list, as in RecipientDuplicated.
const char* CurrentAddress() {
  return gs_Recipients.s_RecipientsAddress[gs_Recipients.v_RecipientsIndex % MMS_MAX_RECIPIENTS];
}

// The DRM mark of a folder's file by its ASCII name.
bool NamedFileDrm(u8 vp_Folder, const char* pp_Name, size_t vp_Room) {
  // Widens the name to 16 bits. The array starts zeroed and the loop leaves its last place alone,
  // so the result is terminated even for a name that is too long. The cast to u8 keeps characters
  // above 127 from being sign-extended.
  u16 al_Wide[TFS_ENTRY_NAME] = {};
  for (u32 i = 0; i + 1 < TFS_ENTRY_NAME && i < vp_Room && pp_Name[i] != 0; ++i) al_Wide[i] = static_cast<u8>(pp_Name[i]);
  return mmscommon0_53TFSDRMCheck(vp_Folder, al_Wide);
}

// The DRM mark of file vp_Index of a folder; false when its name cannot be read.
bool FileDrm(u8 vp_Folder, u32 vp_Index) {
  char al_Name[TFS_ENTRY_NAME] = {};
  // A name that cannot be read counts as unmarked, so conditions 20 and 21 then hold for attrib3
  // 0.
  if (mmscommon0_35TFSGetAsciiFileName(vp_Folder, vp_Index, al_Name) != TFS_SUCCESS) return false;
  return NamedFileDrm(vp_Folder, al_Name, sizeof al_Name);
}

// The stored value of the settings item being edited (as the settings
// action reads it): the profile index for 16, none for 9.
u16 StoredSetting() {
  const u8 vl_Item = gv_MmsSettingLocation;
  if (vl_Item == 16) return gs_MMSServerProfile_Index;
  if (vl_Item >= 1 && vl_Item <= 8) return mms4_0read_eeprom(vl_Item);
  // Item 9 has no stored value, so the settings after it sit one place lower in the store: item 10
  // reads entry 9 and item 15 reads entry 14.
  if (vl_Item >= 10 && vl_Item <= 15) return mms4_0read_eeprom(static_cast<u8>(vl_Item - 1));
  if (vl_Item == 17) return mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER);
  // Reached for item 9 and for numbers outside the known ranges; condition 115 then compares its
  // attrib4 with 0.
  return 0;
}

// The saved-media candidate in view fails the media check (other kinds pass).
bool CutMediaInvalid() {
  // Media type 1 selects the picture arrays and 0 the sound arrays, both with the same index, held
  // between 0 and 9.
  const u8 i = gs_CutMedia.v_CurrentIndex % 10;
  if (gv_MmsMediaType == 1)
    return !mms3_321ValidateMedia(gs_CutMedia.a_PictureObjectType[i], gs_CutMedia.p_PictureData[i],
                                  gs_CutMedia.a_PictureSize[i]);
  if (gv_MmsMediaType == 0)
    return !mms3_321ValidateMedia(gs_CutMedia.a_SoundObjectType[i], gs_CutMedia.p_SoundData[i],
                                  gs_CutMedia.a_SoundSize[i]);
  return false;
}

// The edit buffer after leading blanks is empty or the chosen sound's name
// without its last four characters.
bool SoundNameUnchanged() {
  const char* b = EditBuffer();
  while (*b == ' ') ++b;
  // A name of blanks only is treated like an empty one: nothing new was entered.
  if (*b == 0) return true;
  const size_t n = strnlen(gv_MMSSoundFileName, sizeof gv_MMSSoundFileName);
  // With "ring.amr" chosen, n is 8 and the first 4 characters count: " ring" is unchanged, "ring2"
  // is not. Trailing blanks are not dropped, so "ring " counts as a change. The n >= 4 test comes
  // first to keep n - 4 from wrapping.
  return n >= 4 && std::strlen(b) == n - 4 && std::strncmp(b, gv_MMSSoundFileName, n - 4) == 0;
}

// The current recipient undone: its name cleared, its address back in the
// address buffer, the slot not stored.
void UndoRecipient() {
  // The copy runs from the slot to the buffer, the opposite way to RecipientDuplicated. The text
  // in the slot itself stays, so a test that looks at the text instead of v_IsStored, such as
  // condition 124, still finds it.
  const u8 i = gs_Recipients.v_RecipientsIndex % MMS_MAX_RECIPIENTS;
  ga_RecipientName[0] = 0;
  std::memcpy(gs_Recipients.s_RecipientsAddressBuffer, gs_Recipients.s_RecipientsAddress[i], MMS_ADDRESS_LEN);
  gs_Recipients.v_IsStored[i] = false;
}

// One '@', not first, and a '.' after it followed by a character, the
// last '.' followed by one too.
bool EmailShape(const char* pp_Address) {
  const char* pl_At = std::strchr(pp_Address, '@');
  if (pl_At == nullptr || pl_At == pp_Address || pl_At != std::strrchr(pp_Address, '@')) return false;
  const char* pl_Dot = std::strchr(pl_At, '.');
  const char* pl_Last = std::strrchr(pp_Address, '.');
  return pl_Dot != nullptr && pl_Dot[1] != 0 && pl_Last[1] != 0;
}

// The current recipient's address is one e-mail address as the SMS
// scanner finds it, the whole address or its first word (which then
// replaces it); else the recipient is undone.
bool EmailAvailable() {
  char* pl_Address = gs_Recipients.s_RecipientsAddress[gs_Recipients.v_RecipientsIndex % MMS_MAX_RECIPIENTS];
  // Static, so the list stays off the stack, but it is shared between calls: the function must not
  // be entered again while it runs.
  static char sa_List[SMS_CUT_LIST_SIZE];
  bool vl_Usable = false;
  // Exactly one address must be found; with none or several the recipient is undone.
  if (sms5_07ExtractEmail(pl_Address, sa_List) == 1) {
    const size_t vl_Found = std::strlen(sa_List);
    const char* pl_Word = pl_Address;
    while (*pl_Word == ' ') ++pl_Word;
    size_t vl_Word = 0;
    while (pl_Word[vl_Word] != 0 && pl_Word[vl_Word] != ' ') ++vl_Word;
    if (vl_Found == std::strlen(pl_Address)) {
      vl_Usable = true;
    } else if (vl_Word == vl_Found && vl_Found < MMS_ADDRESS_LEN) {
      // The size check in the condition above leaves room for the terminating zero, which the + 1
      // copies too.
      std::memcpy(pl_Address, sa_List, vl_Found + 1);
      vl_Usable = true;
    }
    // Applied after a possible replacement, so it judges the text the slot will keep. If it fails,
    // UndoRecipient saves this shortened text in the address buffer, not the one first entered.
    vl_Usable = vl_Usable && EmailShape(pl_Address);
  }
  if (!vl_Usable) UndoRecipient();
  return vl_Usable;
}

// The editor was opened on an address taken from a message, an SMS or the
// call log: that address becomes the first "To" recipient.
bool CutAddressSend() {
  // Only the editor modes listed here change anything; in other modes the recipient index and type
  // stay as they were. The address text itself is not written here.
  const u8 m = mms3_79CheckReadReplyMessage();
  if (m != MMS_EDITOR_CUT_NUMBER && m != MMS_EDITOR_CUT_EMAIL && m != MMS_EDITOR_CUT_EMAIL_SMS &&
      m != MMS_EDITOR_CALL_LOG)
    return false;
  gs_Recipients.v_RecipientsIndex = 0;
  gs_Recipients.v_RecipientsAddressType[0] = MMS_RECIPIENT_TO;
  return true;
}

// The phonebook gave no name and none is kept, or the address was edited.
bool PhonebookNameEmpty() {
  // The second half compares the address buffer with the current slot. A difference gives true
  // even when a name is known, since that name may belong to the other address.
  return (gs_MmsPhonebook.a_MmsPhonebookName[0] == 0 && ga_RecipientName[0] == 0) ||
         std::strcmp(gs_Recipients.s_RecipientsAddressBuffer, CurrentAddress()) != 0;
}

constexpr u16 k_TextNoNumber = 1912;  // "No number"

// Row vp_Row below the box list's first visible row: its stored phonebook
// name becomes recipient vp_Row's; true when the script must look the
// address up (the message has one, but no stored name).
bool SearchPhonebookName(u16 vp_Row) {
  // The sum is made in 32 bits: a first visible row of 20 and vp_Row 3 give entry 23 of the sorted
  // list.
  const u32 vl_Index = gp_MmsMsgBoxList->v_MmsListScreenStartIndex + u32{vp_Row};
  char al_Text[64];
  std::snprintf(al_Text, sizeof al_Text, "vl_Index : %u, gv_SortingMessageHeaderNumber : %u",
                static_cast<unsigned>(vl_Index), static_cast<unsigned>(gv_SortingMessageHeaderNumber));
  Trace(al_Text);
  // Two separate limits: vp_Row also indexes the recipient names, while vl_Index must lie inside
  // the sorted list. A row beyond either needs no look-up, so the answer is false.
  if (vp_Row >= MMS_MAX_RECIPIENTS || gp_SortingMessageHeaderList == nullptr ||
      vl_Index >= gv_SortingMessageHeaderNumber)
    return false;
  const MM_S_MESSAGE_HEADER* h = gp_SortingMessageHeaderList[vl_Index].p_Header;
  const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  // The inbox shows who sent a message, the other boxes whom it is addressed to.
  const UCS2* pl_Address = gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX ? m.pFrom : m.pToList;
  // The result is inverted: once the stored name has been copied, the script has nothing left to
  // look up.
  if (pl_Address != nullptr && pl_Address[0] != 0)
    return !mms3_227CopyPhonebookNameToRecipientNameInMsgList(h->pName, static_cast<u8>(vp_Row));
  // Without an address the row shows the "No number" text in brackets, cut to the size of the name
  // field.
  std::snprintf(gs_Recipients.s_RecipientsName[vp_Row], MMS_ADDRESS_LEN, "(%s)", lk_get_text(k_TextNoNumber));
  return false;
}

// Flags widen to 1 or 0, so a script asks for the opposite answer with attrib3 0. The comparison
// is made in 32 bits, so a value above 65535 does not match by its low half.
bool Eq(u32 vp_Value, u16 vp_Attrib) { return vp_Value == vp_Attrib; }

}  // namespace

// Answers one script condition: attrib2 picks the test, attrib3 is usually the expected value, and
// attrib4 serves condition 115 only. Some tests ignore attrib3 and name a fixed state. Several are
// not pure questions: they step the recipient index, restore an address, clear deletion bits or
// use up a pending value. Asking these twice, or in another order, can change the result, so
// scripts depend on the order of their MCC_IF and MCC_ELSEIF lines.
bool mms0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  const u16 a3 = pp_Mcc->v_attrib3;
  char al_Text[96];
  // The bound on the code guards the name table; an unknown code is traced as "?" and reaches the
  // report at the end.
  std::snprintf(al_Text, sizeof al_Text, "mms0_4if %s : attrib3 = %d", vl_Code < MMS_NB_IF ? ka_IfNames[vl_Code] : "?",
                a3);
  Trace(al_Text);
  const t_MmsEditBasePage* e = gp_MmsEditPage;
  // Both pointers may be null. Most editor tests then give false even for attrib3 0, so a missing
  // editor is not taken for an unset flag; conditions 2 and 71 instead count a missing editor as
  // 1.
  const t_MmsEditPage* p = Page();
  switch (vl_Code) {
    // ---- editor model
    case 0: return e != nullptr && Eq(static_cast<u32>(e->v_CurrentItem), a3);
    case 1: return Eq(mms3_0EditScreenStart(), a3);
    case 2: return Eq(e == nullptr ? 1 : 0, a3);
    case 3: return e != nullptr && Eq(e->s_Subject.v_IsStored, a3);
    case 4: return p != nullptr && Eq(p->s_Picture.v_IsStored, a3);
    case 5: return p != nullptr && Eq(p->s_Sound.v_IsStored, a3);
    case 6: return p != nullptr && Eq(p->s_Message.v_IsStored, a3);
    // False for either value of attrib3, so a script line asking for "not stored" is not taken
    // either.
    case 7:
    case 8: return false;
    case 25: return e != nullptr && e->v_TotalPage > 1;
    case 51: return e != nullptr && e->v_TotalPage >= 10;
    case 70: return e != nullptr && Eq(e->v_IsSaveMsg, a3);
    // A message is empty when its size is just the fixed overhead: the base plus
    // MMS_EMPTY_PAGE_SIZE for each page, so three blank pages are still empty. A stored subject
    // makes it non-empty whatever the size.
    case 71:
      return Eq(e == nullptr || (!e->s_Subject.v_IsStored &&
                                 e->v_SizeOfMsg == MMS_EMPTY_MSG_BASE + MMS_EMPTY_PAGE_SIZE * e->v_TotalPage)
                    ? 1
                    : 0,
                a3);
    case 80: return e != nullptr && e->v_SizeOfMsg > MMS_MSG_SIZE_MAX;
    // True while fewer than 700 bytes remain. For a message already over the maximum the cast
    // turns the negative difference into a very large number, so this gives false and condition 80
    // answers instead.
    case 81: return e != nullptr && static_cast<u32>(MMS_MSG_SIZE_MAX - e->v_SizeOfMsg) < 700;
    case 106: return e != nullptr && e->v_SizeOfMsg >= 51171;
    case 113: return e != nullptr;
    // ---- recipients and addresses
    case 9: return Eq(gs_Recipients.v_IsStored[gs_Recipients.v_RecipientsIndex % MMS_MAX_RECIPIENTS], a3);
    case 26: return Eq(EditBuffer()[0] == 0 ? 1 : 0, a3);
    // True on a difference, unlike the equality tests around it: with attrib3 0 it holds as soon
    // as one recipient is stored.
    case 27: return StoredRecipients() != a3;
    case 105: return IsEmailLike(EditBuffer()) ? a3 == 1 : a3 == 0;
    // One step of a loop over the recipients. Starting at 0 it gives true MMS_MAX_RECIPIENTS
    // times, the last time leaving the index one past the final slot; the next call sets it back
    // to 0 and gives false, which ends the loop.
    case 123: {
      const u8 vl_Old = gs_Recipients.v_RecipientsIndex;
      if (vl_Old < MMS_MAX_RECIPIENTS) {
        gs_Recipients.v_RecipientsIndex = static_cast<u8>(vl_Old + 1);
        return true;
      }
      gs_Recipients.v_RecipientsIndex = 0;
      return false;
    }
    case 112: return Eq(RecipientsValid() ? 1 : 0, a3);
    // When this finds a duplicate it also restores the current row, so asking again compares the
    // restored address.
    case 121: return Eq(RecipientDuplicated() ? 1 : 0, a3);
    case 124: return gs_Recipients.s_RecipientsAddress[gs_Recipients.v_RecipientsIndex % MMS_MAX_RECIPIENTS][0] != 0;
    // ---- lists, folders and media
    case 13: return Eq(gv_MmsMsgBoxLocation, a3);
    case 16: return Eq(gv_MmsPictureMaxData == 0 ? 1 : 0, a3);
    case 24: return Eq(gv_ApplicationIdImage, a3);
    case 45: return Eq(gs_CutMedia.v_NumberOfPicture, a3);
    case 46: return Eq(gs_CutMedia.v_NumberOfSound, a3);
    case 47:
      // a3 2: the template did not fit (TASK_MMS_PRESET_MSG_ADD).
      return a3 == MMS_PRESET_TOO_LONG ? gs_MmsPresetMessage.v_IsSizeOver : Eq(gs_MmsPresetMessage.v_IsEmptyMsg, a3);
    case 48: return Eq(gv_NbMMSVoice, a3);
    case 52: return Eq(gv_MmsMediaType, a3);
    case 53: return CutSoundType() == 10;
    case 54: return Eq(gs_CutMedia.v_IsMelodyPlayStatus, a3);
    case 55: return Eq(gs_CutMedia.v_IsMelodyPlaying, a3);
    case 56: return Eq(static_cast<u32>(gs_CutMedia.v_SavedResult), a3);
    case 109: {
      char al_Name[TFS_ENTRY_NAME] = {};
      // An unreadable name gives false, the same answer as for a sound that is not compressed.
      if (mmscommon0_35TFSGetAsciiFileName(static_cast<u8>(gv_ApplicationIdSound), gv_MmsMelodyFileIndex, al_Name) !=
          TFS_SUCCESS)
        return false;
      if (IsCompressedSound(al_Name)) return true;
      Trace("This file is not mp3 or aac or 3gp");
      return false;
    }
    case 82: {
      u32 vl_Size = 0;
      // The image list counts gv_NbImage entries before the files of the folder, so with 5 of them
      // list index 7 is file 2. The list index must therefore not be below gv_NbImage. A size that
      // cannot be read does not count as too big.
      return TooBig(mmscommon0_34TFSGetFileSize(MMS_FOLDER_IMAGE, static_cast<u32>(gv_ImageListIndex - gv_NbImage), &vl_Size),
                    vl_Size);
    }
    case 83: {
      u16 al_Name[TFS_ENTRY_NAME] = {};
      for (u32 i = 0; i + 1 < TFS_ENTRY_NAME && gv_MMSSoundFileName[i] != 0; ++i)
        al_Name[i] = static_cast<u8>(gv_MMSSoundFileName[i]);
      s32 vl_Size = 0;
      const TFS_ERROR vl_Status = mmscommon0_7TFSGetFileSize(static_cast<u8>(gv_ApplicationIdSound), al_Name, &vl_Size);
      // A negative size is set to 0 before the cast; otherwise it would become a huge unsigned
      // number and pass as too big.
      return TooBig(vl_Status, vl_Size > 0 ? static_cast<u32>(vl_Size) : 0);
    }
    case 94: return Eq(gv_NbMMSMelody, a3);
    case 96:
      return gv_MmsMediaType == a3 && CutSoundType() == 11 &&
             gs_CutMedia.a_SoundSize[gs_CutMedia.v_CurrentIndex % 10] >= 245760;
    case 125: return EditBuffer()[0] == 0 && gv_MmsMediaType == 1;
    case 126: return EditBuffer()[0] == 0 && gv_MmsMediaType == 0;
    // ---- message boxes and deletion
    case 33:
      if (gv_MmsMsgBoxLocation == MMS_MSGBOX_INIT) return false;
      // The box is listed and sorted again on each evaluation, and the number is compared only
      // afterwards, so attrib3 0 asks whether the box is empty now.
      mms2_23MapiMmsctrMMListMessagesByParamReq(MMS_GENERAL_MESSAGE_HEADER_LIST, gv_MmsMsgBoxLocation);
      mms3_15SortingMessageHeaderList(gv_MmsMsgBoxLocation);
      return Eq(gv_SortingMessageHeaderNumber, a3);
    // Two codes for one test: before the deletion it means nothing was chosen, later that
    // conditions 39 to 42 have cleared what was chosen.
    case 34:
    case 38: return gv_MessageDeleteAll == 0;
    case 35: return ChosenBoxesEmpty();
    case 39:
      if ((gv_MessageDeleteAll & 0x6) != 0 && mms3_13GetRetrievingStatus()) {
        // Takes the inbox out of the choice while a retrieval runs, so that the other boxes can
        // still be handled: 0x0E becomes 0x08. Asked again, the test is false because the bits are
        // gone.
        gv_MessageDeleteAll = static_cast<u8>(gv_MessageDeleteAll & ~0x6);
        return true;
      }
      return false;
    case 40:
      if ((gv_MessageDeleteAll & 0x6) != 0 && NumPending(2) != 0) {
        gv_MessageDeleteAll = static_cast<u8>(gv_MessageDeleteAll & ~0x6);
        return true;
      }
      return false;
    case 41:
      if ((gv_MessageDeleteAll & 0x8) != 0 && mms3_220GetSendingStatus()) {
        // Clears bit 0x1 together with the outbox bit: 0x0B becomes 0x02.
        gv_MessageDeleteAll = static_cast<u8>(gv_MessageDeleteAll & ~0x9);
        return true;
      }
      return false;
    case 42:
      if ((gv_MessageDeleteAll & 0x8) != 0 && NumPending(1) != 0) {
        gv_MessageDeleteAll = static_cast<u8>(gv_MessageDeleteAll & ~0x9);
        return true;
      }
      return false;
    case 36:
      // Counts the four boxes whatever was chosen for deletion, unlike condition 35, and requires
      // each counter to be zero.
      for (u8 vl_Box : {MMS_MSGBOX_INBOX, MMS_MSGBOX_OUTBOX, MMS_MSGBOX_DRAFT, MMS_MSGBOX_MYFOLDER1})
        mms3_11ProcessMessageHeaderList(MMS_PROCESS_MESSAGE_NUMBER, vl_Box);
      return gs_NumberInMsgBox.v_NumberInInbox == 0 && gs_NumberInMsgBox.v_NumberInOutbox == 0 &&
             gs_NumberInMsgBox.v_NumberInDraft == 0 && gs_NumberInMsgBox.v_NumberInMyfolder1 == 0;
    case 37: return gv_sms_extract_email != 0;
    case 43: return Eq(gv_MmsCutAddressLocation, a3);
    case 44:
      return Eq(gs_CutAddress.v_NumberOfENumber == 0 && gs_CutAddress.v_NumberOfEMail == 0 &&
                        gs_CutAddress.v_NumberOfEUrl == 0
                    ? 1
                    : 0,
                a3);
    // ---- transfer sessions, memory and state
    case 28: return Eq(HeapTooSmall(15 * Capped(e != nullptr ? e->v_SizeOfMsg : 0) / 10 + 20480) ? 1 : 0, a3);
    case 29: {
      const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
      // The need is two and a half times the message size plus 20480; for 10000 bytes that is
      // 45480. Multiplying by 25 before dividing by 10 keeps the half in whole numbers. Without a
      // selected message only the 20480 remain.
      return Eq(HeapTooSmall(25 * Capped(h != nullptr ? h->messageTypeHeader.mms.size : 0) / 10 + 20480) ? 1 : 0, a3);
    }
    case 30: return Eq(HeapTooSmall(71680) ? 1 : 0, a3);
    case 31: return Eq(v_TaskGetSem == 16 ? 1 : 0, a3);
    case 32:
      // A voice call, or a data or fax call set up from the AT interface.
      gv_MmsIsInCallStatus = CheckInCallState() || CheckInAtCallState() ? 1 : 0;
      return Eq(gv_MmsIsInCallStatus, a3);
    // True when no further session fits: one is the limit on bearer 1, MMS_MAX_SCHEDULER_SESSIONS
    // on the others. Without a scheduler the count is 0.
    case 57: return Sched(&t_mms_SchedulerLink::p_NumAll) >= (gv_MmsCurrentBearer == 1 ? 1 : MMS_MAX_SCHEDULER_SESSIONS);
    case 58: return Eq(SchedId(&t_mms_SchedulerLink::p_InSession, SelectedId()), a3);
    case 59: return Eq(SchedId(&t_mms_SchedulerLink::p_Sending, SelectedId()), a3);
    case 60: return Eq(Pending(SelectedId()) ? 1 : 0, a3);
    case 61: return Eq(gv_MmsUpdateMsgBox, a3);
    case 62: return Eq(gv_MmsCurrentBearer != 1 ? 1 : 0, a3);
    case 63: {
      const u32 vl_Id = SelectedId();
      // A message counts as being retrieved if either the scheduler or the separate retrieving
      // list knows its id.
      return Eq(SchedId(&t_mms_SchedulerLink::p_Retrieving, vl_Id) != 0 || mms3_130CheckRetrievingListWithMessageId(vl_Id) ? 1 : 0,
                a3);
    }
    case 64: return Eq(gv_MmsContextMessageStatus, a3);
    case 65: {
      // Only these numbers are compared with the stored information; other values of attrib3 are
      // always true.
      const bool vl_Listed = (a3 >= 1 && a3 <= 6) || a3 == 61 || a3 == 62;
      const bool vl_True = !vl_Listed || gv_GeneralInformation == a3;
      // A true answer uses the information up. With 4 stored, asking for 3 is false and leaves it,
      // asking for 4 is true and clears it, and asking for 4 again is false.
      if (vl_True) gv_GeneralInformation = 0;
      return vl_True;
    }
    case 66: {
      std::snprintf(al_Text, sizeof al_Text, "EV Play Error status : %d", gv_EVPlayErrorStatus);
      Trace(al_Text);
      const u16 s = gv_EVPlayErrorStatus;
      // Cleared whatever the answer, so one play error is judged only once; the copy in s is what
      // the test uses.
      gv_EVPlayErrorStatus = 0;
      return s == 720 || s == 701 || s == 17 || s == 32;
    }
    case 67:
      switch (a3) {
        case 1: return gv_GeneralInformationPopup_RetrievedReport;
        case 2: return gv_GeneralInformationPopup_SentReport;
        case 3: return gv_GeneralInformationPopup_AutoFail;
        case 4: return gv_GeneralInformationPopup_MemFull;
        case 5: return gv_GeneralInformationPopup_MsgFull;
        case 6: return gv_GeneralInformationPopup_DeliveryReport > 3;
        default: return gv_GeneralInformationPopup_ErrorMsg;
      }
    case 68: return Eq(mms3_20CheckMessageReception(), a3);
    case 69: return Eq(gv_UnreadMessageNumber, a3);
    case 73: return Eq(gv_MmsEditorMode, a3);
    case 74: {
      // Cleared before the request, so an answer left from an earlier message cannot pass for this
      // one.
      gv_MmsHeaderArgument = 0;
      mms2_29MapiMmsctrMMUtilGetHeaderArgumentFieldReq(gs_MmsContextEvent.v_MessageId, MMS_HEADER_READ_REPORT);
      // The wanted value sits in the top byte: 0x80000000 gives 128.
      const u8 vl_Asked = static_cast<u8>(gv_MmsHeaderArgument >> 24);
      const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
      // A read reply needs a sender to go to, hence the tests on the box, the header and a
      // non-empty pFrom.
      return gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX && (vl_Asked == 128 || vl_Asked == 1) && h != nullptr &&
             h->messageTypeHeader.mms.pFrom != nullptr && h->messageTypeHeader.mms.pFrom[0] != 0;
    }
    case 75: return Eq(gs_FromData.v_IsAvailable, a3);
    case 76: return Eq(gv_MmsWriteMMSReturn, a3);
    case 77:
      mms3_116ControlMemoryFullIcon();
      return Eq(mms3_75IsMemoryFull() != 0 ? 1 : 0, a3);
    case 78: return Eq(gv_MmsMemoryReturn, a3);
    case 79: return Eq(gv_MmsMemoryStatusReturn, a3);
    case 84: return false;
    case 85: return Eq(IsIpv4(EditBuffer()) ? 1 : 0, a3);
    case 86: return Eq(ProfileByte(9), a3);
    case 87:
      gv_MMSBearerSelected = ProfileByte(WAP_ID_BEARER);
      return Eq(gv_MMSBearerSelected, a3);
    case 88: return true;
    case 89: return gv_BrowserActivated == 1;
    case 90: return Eq(gv_BrowserActivated, a3);
    case 91: {
      // A sound already on the page counts as room; otherwise at least 1024 bytes must be left in
      // the message. Attrib3 is read as yes or no here, so 2 means the same as 1.
      const bool vl_Room = (p != nullptr && p->s_Sound.v_IsStored) ||
                           (e != nullptr && e->v_SizeOfMsg <= MMS_MSG_SIZE_MAX - 1024);
      return vl_Room ? a3 != 0 : a3 == 0;
    }
    case 95: return gp_mms_Controller != nullptr && gp_mms_Controller->p_NumberOfMsg() >= 30;
    case 101: return Eq(gv_MmsWriteMaxReturn, a3);
    case 102: return a3 == 0;
    case 103: return gv_MmsSoundPolyCheck == 0;
    case 104: return Eq(gv_end_key_flag, a3);
    case 107: return Eq(ProfileByte(WAP_ID_PROXY_USE), a3);
    case 108: return gp_mms_Scheduler != nullptr && gp_mms_Scheduler->p_IdlePopUp() == 0;
    case 110: return Eq(gp_mms_Controller != nullptr && gp_mms_Controller->p_Idle() ? 1 : 0, a3);
    case 111: return gs_MmsDeliveryReportList.p_First != nullptr;
    case 114: return mms3_114CheckReception();
    case 116: return Sched(&t_mms_SchedulerLink::p_NumActive) != 0;
    case 117: return LcdPattern == 0;
    case 127: return gv_MmsCurrentBearer == 3 && Sched(&t_mms_SchedulerLink::p_NumTransferring) != 0;
    case 128: {
      const u32 vl_Id = SelectedId();
      // The test of condition 63 widened by the pending state.
      const bool vl_Busy = SchedId(&t_mms_SchedulerLink::p_Retrieving, vl_Id) != 0 || mms3_130CheckRetrievingListWithMessageId(vl_Id) ||
                           Pending(vl_Id);
      return Eq(vl_Busy ? 1 : 0, a3);
    }
    // ---- recipients, lists and media checks
    case 10: return Eq(IsDialString(gs_Recipients.s_RecipientsAddressBuffer) ? 1 : 0, a3);
    // The inverse of the dialling test, so an address with any other character counts, even one
    // without an '@'. It reads the current slot, while condition 10 reads the address buffer.
    case 119: return Eq(IsDialString(CurrentAddress()) ? 0 : 1, a3);
    case 11: return Eq(PhonebookNumberIsNumber() ? 1 : 0, a3);
    case 122: {
      // Remembered first because the send type is cleared below: a second evaluation gives false.
      // The index goes back to 0, where a loop with condition 123 can start.
      const bool vl_Reply = gv_MmsSendType == 9 || gv_MmsSendType == 3;
      gs_Recipients.v_RecipientsIndex = 0;
      gv_MmsSendType = 0;
      return vl_Reply;
    }
    case 49: return !(gs_Address.v_Type == MMS_ADDRESS_PHONE && gs_Address.a_Data[0] != 0);
    case 12: return Eq(DspList.CurList, a3);
    // Only the low byte of the list position counts: 0x0203 compares as 3.
    case 97: return Eq(DspList.CurList & 0xFF, a3);
    // True when the value in attrib4 differs from the stored setting and CurList is 1, so choosing
    // the value already stored does not count as a change.
    case 115: return StoredSetting() != pp_Mcc->v_attrib4 && DspList.CurList == 1;
    case 14: return Eq(gp_MmsPictureList->v_MmsListItemCurrentIndex, a3);
    case 15: return Eq(gp_MmsMsgBoxList->v_MmsListItemCurrentIndex, a3);
    case 17: return Eq(gp_MmsPictureList->v_IsListScreenChanged, a3);
    // Without the list's v_IsDRM the answer is false for either value of attrib3.
    case 18: return gp_MmsPictureList->v_IsDRM && Eq(gv_MmsImageDRMFlag, a3);
    case 19:
    case 22:
      return Eq(NamedFileDrm(static_cast<u8>(gv_ApplicationIdSound), gv_MMSSoundFileName, sizeof gv_MMSSoundFileName)
                    ? 1
                    : 0,
                a3);
    case 20: return Eq(FileDrm(static_cast<u8>(gv_ApplicationIdSound), gv_MmsMelodyFileIndex) ? 1 : 0, a3);
    case 21:
      return Eq(FileDrm(MMS_FOLDER_IMAGE, static_cast<u32>(gv_ImageListIndex - gv_NbImage)) ? 1 : 0, a3);
    case 23:
      // The listing is refreshed before the selected header is read below. With no box set the
      // refresh is skipped, but the header is still tested.
      if (gv_MmsMsgBoxLocation != MMS_MSGBOX_INIT) {
        mms2_23MapiMmsctrMMListMessagesByParamReq(MMS_GENERAL_MESSAGE_HEADER_LIST, gv_MmsMsgBoxLocation);
        mms3_15SortingMessageHeaderList(gv_MmsMsgBoxLocation);
      }
      return gp_MmsMsgBoxList->v_IsDRM && gs_MmsContext.p_MM_SelectedMessageHeader != nullptr &&
             gs_MmsContext.p_MM_SelectedMessageHeader->drmSet == 2;
    case 98: return SearchPhonebookName(a3);
    case 99: return CutAddressSend();
    case 100: return PhonebookNameEmpty();
    case 120: return Eq(EmailAvailable() ? 1 : 0, a3);
    case 92: return SoundNameUnchanged();
    // A slot number out of range counts as a missing picture; that test comes first and so guards
    // the array access.
    case 93: return a3 >= MMS_PICTURE_SLOTS || ga_MmsDefaultPicture[a3] == nullptr;
    case 118: return CutMediaInvalid();
    case 130: {
      const bool vl_Low = gv_voice_lowbat_check == 1;
      // The low battery mark is used up by the question, so a second evaluation gives false.
      gv_voice_lowbat_check = 0;
      return vl_Low;
    }
    case 131: return false;
    default: break;  // 50, 72, 129 and 132 on have no test
  }
  // Codes without a case leave the switch and are reported here before the condition counts as
  // false; a code with a name in the table but no test, such as 72, ends here too.
  din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_BAD_CONDITION);
  return false;
}
