// MMS module: the request, reply and indication hooks of the MMI
// framework's scripts, and the copy of a user melody for the editor.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "look.h"
#include "lk5menu.h"  // gv_ImageListIndex
#include "mmsbox.h"
#include "mmsdal.h"
#include "mmsedit.h"
#include "mmscut.h"
#include "mmshook.h"
#include "mmsreply.h"
#include "mmssm.h"
#include "mmsvalid.h"
#include "rtke.h"
#include "settings.h"  // gv_MMSSoundFileName
#include "sms7media.h"  // gv_NbImage
#include "spvdiri.h"
#include "tfsapp.h"

namespace {

// The trace call takes the length first, without the terminator. It fits 16 bits because the texts
// traced in this file come from local buffers of at most 96 bytes.
void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }

// Indexed by the request code itself, so the names must stand in the order of the codes. A code
// added before BSRP_MMS_END without a name here leaves a null entry, which TraceCode would hand to
// "%s".
const char* const ka_BsrpNames[BSRP_MMS_END] = {
    "BSRP_MMS_CHECK_EDITOR_VIEWER", "BSRP_MMS_CHECK_PLAY_VIEWER", "BSRP_MMS_EDIT_SEND",
    "BSRP_MMS_EDIT_SAVE", "BSRP_MMS_GET_MESSAGE", "BSRP_MMS_GET_TEMPLATES",
    "BSRP_MMS_SET_TEMPLATES", "BSRP_MMS_ADD_TEMPLATES", "BSRP_MMS_DELETE_TEMPLATES",
    "BSRP_MMS_TERMINATE", "BSRP_MMS_READ_OWNNUMBER_STATUS", "BSRP_MMS_READ_OWNNUMBER",
    "BSRP_MMS_CHANGED_PARAMETER_ASER",
};

// The format must hold exactly one "%s". A code from BSRP_MMS_END up is traced as "?", so a bad
// value from the framework does not index past the table.
void TraceCode(const char* pp_Format, u16 vp_Code) {
  char al_Text[80];
  std::snprintf(al_Text, sizeof al_Text, pp_Format, vp_Code < BSRP_MMS_END ? ka_BsrpNames[vp_Code] : "?");
  Trace(al_Text);
}

constexpr u16 k_OwnNumberList = 4;  // the SIM's own numbers
constexpr u8 k_ReadByRecord = 11;    // research type of a read by record number
constexpr u16 k_LineBlock = 0x0F05;  // settings block holding the active line

// Starts a manual retrieve of the message named by gs_MmsContextEvent. The mailbox status decides
// where the session manager takes up the transfer, and the request to it carries both that event
// and the status.
void GetMessage() {
  gv_MmsEditorMode = MMS_EDITOR_RETRIEVING;
  const u32 vl_Id = gs_MmsContextEvent.v_MessageId;
  // A refused status change is traced and reported, but if the report returns the retrieve still
  // goes on.
  if (!mms3_98SetReceivingMmsStatus(vl_Id, MMS_IDLE)) {
    char al_Text[48];
    std::snprintf(al_Text, sizeof al_Text, "Illegal MMS id=%u, Status=MMS_IDLE", static_cast<unsigned>(vl_Id));
    Trace(al_Text);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_ILLEGAL_RETRIEVE);
  }
  mms3_123SetReceivingMultitaskingFake(vl_Id, 0);
  const u8 vl_Status = mms3_107CheckMessageStatusInMailBox();
  // Fetching the message is the default event. It also holds for an unexpected status, which is
  // only traced below.
  u8 vl_Event = MMI_TM_GET_MSG;
  switch (vl_Status) {
    // In these four states the session manager is asked to process the acknowledgement instead of
    // getting the message.
    case MMS_DEFERRED_NOTI_ACK_FAIL: case MMS_IMMEDIATE_DOWNLOAD_FAIL: case MMS_IMMEDIATE_ACK_FAIL:
    case MMS_REJECT_NOTI_ACK_FAIL: vl_Event = MMI_TM_PROCESS_ACK; break;
    case MMS_DEFERRED_DOWNLOAD_FAIL: case MMS_REJECT_SUCCESS: break;
    default: {
      char al_Text[40];
      std::snprintf(al_Text, sizeof al_Text, "Illegal Message Status=%d", vl_Status);
      Trace(al_Text);
      break;
    }
  }
  t_mmssm_AddRetrieveReq sl_Req{};
  sl_Req.v_MessageId = vl_Id;
  sl_Req.v_MmsSmTrasmissionType = MMSSM_TR_RETRIEVE_MANUAL;
  sl_Req.v_MMIEventType = vl_Event;
  sl_Req.v_MmsMessageStatus = vl_Status;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM), MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ,
              sl_Req);
}

// Shared by the two own-number requests, which differ in operation and body type. Their answers
// are read in mms0_2rp.
template <typename T>
void ToPhonebook(t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPD), vp_Op, rp_Body);
}

// Asks the MMS task to insert a stored file, named by folder and file name. The controller link
// turns the folder into a directory id, so without the link nothing is sent.
void InsertByName(u16 vp_Folder, const char* pp_Name, bool vp_Wait) {
  t_mmsctr_InsertObjectReq sl_Req{};
  if (gp_mms_Controller == nullptr) return;
  sl_Req.v_DirectoryId = gp_mms_Controller->p_DirIndex(static_cast<u8>(vp_Folder));
  // Stops one short of the field's size. The request starts zeroed, so a name that is cut is still
  // terminated.
  for (u32 i = 0; i + 1 < MMS_FILE_NAME_CHARS && pp_Name[i] != 0; ++i)
    sl_Req.p_FileName[i] = static_cast<u8>(pp_Name[i]);
  // The wait must come before the send, so that this insert is not queued while the task is still
  // pending. The image inserts ask for it, the sound inserts do not.
  if (vp_Wait) mms2_72WaitForMmsTaskPending();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ,
              sl_Req);
}

// The editor is ready: a media-box choice goes onto the current page.
void EditorReady() {
  // Runs on the reply to the editor check. gv_MmsWriteMMSReturn tells which media box the user
  // came from; with any other value, or with no page, nothing is inserted.
  if (gp_MmsEditPage == nullptr || gp_MmsEditPage->p_Page == nullptr) return;
  t_MmsEditPage& p = *gp_MmsEditPage->p_Page;
  char al_Text[96];
  switch (gv_MmsWriteMMSReturn) {
    case MMS_WRITE_MMS_RETURN_MBOX_IMAGES: {
      char al_Name[TFS_ENTRY_NAME] = {};
      u32 vl_Size = 0;
      // The image list counts gv_NbImage entries ahead of the media-box files. With gv_NbImage at
      // 10, list index 12 is file 2 of the image folder.
      const u32 vl_Index = static_cast<u32>(gv_ImageListIndex - gv_NbImage);
      // Name and size are both fetched before the page is touched, so a failed lookup leaves the
      // page's earlier picture as it was.
      if (mmscommon0_35TFSGetAsciiFileName(MMS_FOLDER_IMAGE, vl_Index, al_Name) != TFS_SUCCESS ||
          mmscommon0_34TFSGetFileSize(MMS_FOLDER_IMAGE, vl_Index, &vl_Size) != TFS_SUCCESS)
        return;
      // Clearing the whole entry first keeps no field of a picture chosen before.
      p.s_Picture = {};
      p.s_Picture.v_ApplicationId = MMS_FOLDER_IMAGE;
      p.s_Picture.v_ApplicationIdThumb = MMS_FOLDER_ROOT;
      p.s_Picture.v_IsStored = true;
      p.s_Picture.v_ItemID = static_cast<u16>(vl_Index);
      p.s_Picture.v_Size = vl_Size;
      std::snprintf(p.s_Picture.a_Title, sizeof p.s_Picture.a_Title, "%s", al_Name);
      std::snprintf(al_Text, sizeof al_Text, "MMS_WRITE_MMS_RETURN_MBOX_IMAGES fileName=[%s]", p.s_Picture.a_Title);
      Trace(al_Text);
      // Kept in step with the page, because mms2_17MapiMmsctrEVInsertObjectByNameReq takes its
      // folder from this global.
      gv_ApplicationIdImage = MMS_FOLDER_IMAGE;
      InsertByName(MMS_FOLDER_IMAGE, p.s_Picture.a_Title, true);
      return;
    }
    // Both kinds of sound share this path. The folder is already in gv_ApplicationIdSound and the
    // name in gv_MMSSoundFileName, so both must be set before the editor reports ready.
    case MMS_WRITE_MMS_RETURN_MBOX_MMSSOUND:
    case MMS_WRITE_MMS_RETURN_MBOX_VOICE: {
      u16 vl_Name[TFS_ENTRY_NAME] = {};
      // The file system call takes 16-bit characters. The cast through u8 keeps a byte such as
      // 0xE9 at 0x00E9; a signed char would widen to 0xFFE9 and name another file.
      for (u32 i = 0; i + 1 < TFS_ENTRY_NAME && gv_MMSSoundFileName[i] != 0; ++i)
        vl_Name[i] = static_cast<u8>(gv_MMSSoundFileName[i]);
      s32 vl_Size = 0;
      if (mmscommon0_7TFSGetFileSize(static_cast<u8>(gv_ApplicationIdSound), vl_Name, &vl_Size) != TFS_SUCCESS) return;
      p.s_Sound = {};
      p.s_Sound.v_IsStored = true;
      p.s_Sound.v_ItemID = 1;
      p.s_Sound.v_ApplicationId = gv_ApplicationIdSound;
      p.s_Sound.v_Size = static_cast<u32>(vl_Size);
      std::snprintf(p.s_Sound.a_Title, sizeof p.s_Sound.a_Title, "%s", gv_MMSSoundFileName);
      InsertByName(gv_ApplicationIdSound, p.s_Sound.a_Title, false);
      return;
    }
    // A user melody is not inserted from its own folder. Its data is first copied to the temporary
    // folder under the name given in its header, and that copy is what the page and the insert
    // refer to.
    case MMS_WRITE_MMS_RETURN_MBOX_MELODY: {
      char al_Name[TFS_ENTRY_NAME] = {}, al_New[TFS_ENTRY_NAME] = {};
      u32 vl_Length = 0;
      if (mmscommon0_35TFSGetAsciiFileName(static_cast<u8>(gv_ApplicationIdSound), gv_MmsMelodyFileIndex, al_Name) !=
              TFS_SUCCESS ||
          !mms0_21CopyMelodyToTemp(gv_ApplicationIdSound, al_Name, al_New, &vl_Length))
        return;
      // The globals move to the temporary folder only after the copy succeeded, since the copy
      // still needs the melody's own folder as its source.
      gv_ApplicationIdSound = MMS_FOLDER_TEMP;
      std::memcpy(gv_MMSSoundFileName, al_New, sizeof gv_MMSSoundFileName);
      p.s_Sound = {};
      p.s_Sound.v_IsStored = true;
      p.s_Sound.v_ApplicationId = MMS_FOLDER_TEMP;
      // The size is that of the melody data alone, without the file's header.
      p.s_Sound.v_Size = vl_Length;
      std::memcpy(p.s_Sound.a_Title, al_New, sizeof p.s_Sound.a_Title);
      std::snprintf(al_Text, sizeof al_Text, "gv_ApplicationIdSound = %d", gv_ApplicationIdSound);
      Trace(al_Text);
      InsertByName(MMS_FOLDER_TEMP, p.s_Sound.a_Title, false);
      return;
    }
    default: return;
  }
}

// Runs on the reply to the viewer check and starts playing, unless bit 0x10 of gv_MmsMsgStatus
// holds it back.
void ViewerReady() {
  // The extraction is done for these two boxes only, and before the play posts below.
  if (gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX || gv_MmsMsgBoxLocation == MMS_MSGBOX_MYFOLDER1) {
    mms3_9ExtractInfosInMessage();
    // What the message gives to reuse (saved media, cut addresses).
    mms3_10ExtractObjectsInMessage();
  }
  // Bit 0x2 is set in either case; bit 0x10 stops only the two posts.
  gv_MmsMsgStatus |= 0x2;
  if ((gv_MmsMsgStatus & 0x10) == 0) {
    mms2_9MapiMmsctrDalPostMsg(V3_EBNX_Resume, 0, 0, nullptr);
    mms2_9MapiMmsctrDalPostMsg(V3_EBNX_PlayMode, 0, 0, nullptr);
  }
}

// Views a reply as the type T. A null pointer or a message shorter than T gives null, so a caller
// that tests the result may read every field of T.
template <typename T>
const T* Reply(u32 vp_Inparam) {
  const auto* pl_Msg = static_cast<const t_MsgHeader*>(rtk_U32ToPtr(vp_Inparam));
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(pl_Msg);
}

}  // namespace

// The confirm and error operations of each request, in the same order as ka_BsrpNames. The last
// pair is zero because BSRP_MMS_CHANGED_PARAMETER_ASER sends no request and mms0_2rp has no case
// for it.
t_ce ga_mms_cnf_err_tab[MMS_NB_CNF_ERR] = {
    {MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF, MAPI_MMSCTR_CHECK_EDITOR_VIEWER_ERR},
    {MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF, MAPI_MMSCTR_CHECK_PLAY_VIEWER_ERR},
    {MAPI_MMSCTR_EDIT_SEND_CNF, MAPI_MMSCTR_EDIT_SEND_ERR},
    {mmsctr_Cnf(MAPI_MMSCTR_EDIT_SAVE_REQ), mmsctr_Err(MAPI_MMSCTR_EDIT_SAVE_REQ)},
    {MAPI_MMSCTR_GET_MESSAGE_CNF, MAPI_MMSCTR_GET_MESSAGE_ERR},
    {mmsctr_Cnf(MAPI_MMSCTR_GET_TEMPLATES_REQ), mmsctr_Err(MAPI_MMSCTR_GET_TEMPLATES_REQ)},
    {mmsctr_Cnf(MAPI_MMSCTR_SET_TEMPLATES_REQ), mmsctr_Err(MAPI_MMSCTR_SET_TEMPLATES_REQ)},
    {mmsctr_Cnf(MAPI_MMSCTR_ADD_TEMPLATES_REQ), mmsctr_Err(MAPI_MMSCTR_ADD_TEMPLATES_REQ)},
    {mmsctr_Cnf(MAPI_MMSCTR_DELETE_TEMPLATES_REQ), mmsctr_Err(MAPI_MMSCTR_DELETE_TEMPLATES_REQ)},
    {mmsctr_Cnf(MAPI_MMSCTR_TERMINATE_REQ), mmsctr_Err(MAPI_MMSCTR_TERMINATE_REQ)},
    {APPI_DIR_LIST_STATUS_CNF, APPI_DIR_LIST_STATUS_ERR},
    {APPI_DIR_READ_CNF, APPI_DIR_READ_ERR},
    {0, 0},
};

// Must be answered before the number itself is read: the reply gives gs_FromData.v_Length, which
// limits the later copy. With the length still 0, the number comes out empty.
void mms2_78ReadOwnNumberStatusReq() {
  t_spd_AppiListStatusReq sl_Req{};
  sl_Req.v_ListTypeOnAppi = k_OwnNumberList;
  ToPhonebook(APPI_DIR_LIST_STATUS_REQ, sl_Req);
}

// Record 2 when line 2 is the active line (bits 10 to 12 of the first word
// of the settings block 0x0F05), else record 1.
void mms2_79ReadOwnNumberReq() {
  t_spd_AppiReadReq sl_Req{};
  sl_Req.v_ListTypeOnAppi = k_OwnNumberList;
  sl_Req.v_ResearchType = k_ReadByRecord;
  const u8* pl_Line = hfd2_30ReadBlockNameInRamImage(k_LineBlock);
  // A first word of 0x00000800 shifted right by 10 gives 2, so record 2 is read; 0x00000400 gives
  // 1 and record 1. A block that cannot be read counts as 0, which also means record 1.
  const u32 vl_Line = pl_Line != nullptr ? (rtk_GetBe32(pl_Line) >> 10 & 7) : 0;
  sl_Req.v_RecordId = vl_Line == 2 ? 2 : 1;
  ToPhonebook(APPI_DIR_READ_REQ, sl_Req);
}

// The folder is whatever gv_ApplicationIdImage holds at the call, so it must be set first. The
// sound form below works the same way on gv_ApplicationIdSound, but without the wait.
void mms2_17MapiMmsctrEVInsertObjectByNameReq(const char* pp_Name) { InsertByName(gv_ApplicationIdImage, pp_Name, true); }
void mms2_73MapiMmsctrEVInsertSoundObjectByNameReq(const char* pp_Name) {
  InsertByName(gv_ApplicationIdSound, pp_Name, false);
}

// The request hook: the code in v_attrib2 picks the request to start. The reply comes to mms0_2rp
// under the same code, so a new code needs a case in both switches and an entry in both tables.
void mms0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  TraceCode("mms0_1bs %s", vl_Code);
  switch (vl_Code) {
    // Nothing is sent from here for these codes. For the two viewer checks the work is done in
    // mms0_2rp when the reply arrives.
    case BSRP_MMS_CHECK_EDITOR_VIEWER:
    case BSRP_MMS_CHECK_PLAY_VIEWER:
    case BSRP_MMS_CHANGED_PARAMETER_ASER: break;
    case BSRP_MMS_EDIT_SEND:
      mms3_73DeleteCopiedMessage();
      gv_MmsEditorMode = MMS_EDITOR_SENDING;
      if (gp_MmsEditPage != nullptr) gp_MmsEditPage->v_IsSendMsg = 1;
      // The header's commit, which queues the send, follows the save's end
      // (the record is armed first: the MMS task may run the whole save at
      // once).
      mms5_0SendAfterSave();
      mms2_9MapiMmsctrDalPostMsg(V3_EBNX_SaveMsg, 0, 0, nullptr);
      break;
    case BSRP_MMS_EDIT_SAVE:
      mms3_73DeleteCopiedMessage();
      if (gp_MmsEditPage != nullptr) gp_MmsEditPage->v_IsSaveMsg = 1;
      // The header follows the save's end, which the editor's exit waits
      // for (armed first, as for the send).
      mms5_5BoxSave();
      mms2_1MapiMmsEditSaveReq();
      break;
    case BSRP_MMS_GET_MESSAGE: GetMessage(); break;
    case BSRP_MMS_GET_TEMPLATES: mms2_2MapiMmsGetTemplatesReq(); break;
    case BSRP_MMS_SET_TEMPLATES: mms2_3MapiMmsSetTemplatesReq(); break;
    case BSRP_MMS_ADD_TEMPLATES: mms2_4MapiMmsAddTemplatesReq(); break;
    case BSRP_MMS_DELETE_TEMPLATES: mms2_5MapiMmsDeleteTemplatesReq(); break;
    case BSRP_MMS_TERMINATE: mms2_6MapiMmsctrTerminateReq(); break;
    case BSRP_MMS_READ_OWNNUMBER_STATUS: mms2_78ReadOwnNumberStatusReq(); break;
    case BSRP_MMS_READ_OWNNUMBER: mms2_79ReadOwnNumberReq(); break;
    // An unknown code is a fault in the calling script, so it goes to the blocking defense.
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_BAD_REQUEST); break;
  }
}

// The reply hook. Message type 1 is a confirmation; the own-number cases read the message body
// only then. The editor and viewer cases run for whatever type arrives.
void mms0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  TraceCode("mms0_2rp %s", vl_Code);
  const bool vl_Cnf = v_msgtyp == 1;
  char al_Text[80];
  switch (vl_Code) {
    case BSRP_MMS_CHECK_EDITOR_VIEWER: EditorReady(); break;
    case BSRP_MMS_CHECK_PLAY_VIEWER: ViewerReady(); break;
    // The box save's header follows the save's end (mms5send.cpp).
    case BSRP_MMS_EDIT_SAVE:
    case BSRP_MMS_EDIT_SEND:
    case BSRP_MMS_GET_MESSAGE:
    case BSRP_MMS_GET_TEMPLATES:
    case BSRP_MMS_SET_TEMPLATES:
    case BSRP_MMS_ADD_TEMPLATES:
    case BSRP_MMS_DELETE_TEMPLATES:
    case BSRP_MMS_TERMINATE: break;
    case BSRP_MMS_READ_OWNNUMBER_STATUS:
      // Cleared first, so an error, a short reply or an empty list leaves the own number marked as
      // not available.
      gs_FromData.v_IsAvailable = false;
      if (const auto* m = vl_Cnf ? Reply<t_spd_AppiListStatusCnf>(v_inparam) : nullptr;
          m != nullptr && m->v_NbFullRecordInList != 0) {
        gs_FromData.v_IsAvailable = true;
        gs_FromData.v_Length = m->v_PhoneNumberLengthAllowed;
        std::snprintf(al_Text, sizeof al_Text, "Length Of Own Number : %d", gs_FromData.v_Length);
        Trace(al_Text);
      }
      break;
    case BSRP_MMS_READ_OWNNUMBER: {
      // Bounded by a_From whatever length the list reported.
      const u32 vl_Length = gs_FromData.v_Length < sizeof gs_FromData.a_From - 1 ? gs_FromData.v_Length
                                                                                  : sizeof gs_FromData.a_From - 1;
      // Clears the part in use and its terminator, at most the whole field. When the read fails,
      // the number is therefore an empty string and not the one read before.
      std::memset(gs_FromData.a_From, 0, vl_Length + 1);
      if (const auto* m = vl_Cnf ? Reply<t_spd_AppiReadCnf>(v_inparam) : nullptr) {
        const char* pl_Digits = m->s_Record.s_PhoneNum.a_PhoneNumber;
        // The second limit is the size of the field in the reply, so the copy neither overruns
        // a_From nor reads past the record.
        const u32 vl_Copy = vl_Length < sizeof m->s_Record.s_PhoneNum.a_PhoneNumber
                                ? vl_Length
                                : static_cast<u32>(sizeof m->s_Record.s_PhoneNum.a_PhoneNumber);
        std::memcpy(gs_FromData.a_From, pl_Digits, vl_Copy);
        // The copied digits may fill their field without a terminator. The index is in range
        // because vl_Copy is at most vl_Length, which is at most the size of a_From less one.
        gs_FromData.a_From[vl_Copy] = 0;
        std::snprintf(al_Text, sizeof al_Text, "Own Number : %s", gs_FromData.a_From);
        Trace(al_Text);
      }
      break;
    }
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_BAD_REPLY); break;
  }
}

// No indication is expected by this module, so each one that arrives goes to the blocking defense.
void mms0_3ip(u32, const t_mcc*) { din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_INDICATION); }

// ---- User melodies ---------------------------------------------------------------------------------

bool mms0_20ParseMelodyHeader(const u8* pp_Header, u32 vp_HeaderSize, s32 vp_FileSize, char* pp_Name,
                              u32* pp_Length) {
  // Both sizes must cover the header: the first makes the field reads below valid, the second
  // keeps the subtraction in the length check from going negative.
  if (pp_Header == nullptr || vp_HeaderSize < MMS_MELODY_HEADER || vp_FileSize < MMS_MELODY_HEADER) return false;
  const char* pl_Field = reinterpret_cast<const char*>(pp_Header + MMS_MELODY_NAME_AT);
  u32 n = 0;
  while (n < MMS_MELODY_NAME_MAX && pl_Field[n] != 0) ++n;
  if (n == 0 || n == MMS_MELODY_NAME_MAX) return false;  // empty or unterminated
  // A plain name in the temporary folder: no path, no parent, no control.
  if (std::memchr(pl_Field, '/', n) != nullptr || std::memchr(pl_Field, '\\', n) != nullptr) return false;
  if ((n == 1 && pl_Field[0] == '.') || (n == 2 && pl_Field[0] == '.' && pl_Field[1] == '.')) return false;
  // Tested as unsigned, since bytes from 0x80 up would be negative in a signed char and be refused
  // as control characters.
  for (u32 i = 0; i < n; ++i)
    if (static_cast<u8>(pl_Field[i]) < 0x20) return false;
  // The length is stored low byte first: 10 02 00 00 in hexadecimal gives 0x210, that is 528. The
  // top byte is widened before its shift, because 0x80 or more shifted by 24 does not fit a signed
  // int.
  const u8* b = pp_Header + MMS_MELODY_LENGTH_AT;
  const u32 vl_Length = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<u32>(b[3]) << 24);
  // The data must be there in full: a length of zero, or one beyond what follows the header in the
  // file, is refused. The caller relies on this when it writes that many bytes from its buffer.
  if (vl_Length == 0 || vl_Length > static_cast<u32>(vp_FileSize - MMS_MELODY_HEADER)) return false;
  // The outputs are written only once all the checks have passed, so a refused header leaves them
  // untouched.
  std::memcpy(pp_Name, pl_Field, n);
  std::memcpy(pp_Name + n, ".imy", 5);  // 36 + 4 + 1 fit the 44-byte field
  *pp_Length = vl_Length;
  return true;
}

// Reads the whole melody file, has the header checked, and writes the data behind it to the
// temporary folder. pp_NewName must have room for TFS_ENTRY_NAME bytes, as the whole buffer is
// copied; both outputs are set only on success.
bool mms0_21CopyMelodyToTemp(u16 vp_Folder, const char* pp_FileName, char* pp_NewName, u32* pp_Length) {
  u16 al_Name[TFS_ENTRY_NAME] = {};
  for (u32 i = 0; i + 1 < TFS_ENTRY_NAME && pp_FileName[i] != 0; ++i) al_Name[i] = static_cast<u8>(pp_FileName[i]);
  s32 vl_Size = 0;
  if (mmscommon0_7TFSGetFileSize(static_cast<u8>(vp_Folder), al_Name, &vl_Size) != TFS_SUCCESS ||
      vl_Size < MMS_MELODY_HEADER)
    return false;
  // From here on the buffer is owned by this function, and each path must reach the release below.
  auto* pl_File = static_cast<u8*>(Rtk50_11GetDynMemory(27, static_cast<u32>(vl_Size)));
  if (pl_File == nullptr) return false;
  bool vl_Done = false;
  char al_New[TFS_ENTRY_NAME] = {};
  u32 vl_Length = 0;
  // The whole file is in memory, so its size serves both as the bytes at hand and as the file size
  // for the parser.
  if (mmscommon0_1TFSReadFile(static_cast<u8>(vp_Folder), al_Name, pl_File, vl_Size, vl_Size) == TFS_SUCCESS &&
      mms0_20ParseMelodyHeader(pl_File, static_cast<u32>(vl_Size), vl_Size, al_New, &vl_Length)) {
    char al_Text[80];
    std::snprintf(al_Text, sizeof al_Text, "melodyHeader.name=[%s]", al_New);
    Trace(al_Text);
    std::snprintf(al_Text, sizeof al_Text, "melody type = %d, size = %u", pl_File[1], static_cast<unsigned>(vl_Length));
    Trace(al_Text);
    u16 al_NewUcs[TFS_ENTRY_NAME] = {};
    for (u32 i = 0; al_New[i] != 0; ++i) al_NewUcs[i] = static_cast<u8>(al_New[i]);
    // An earlier copy under the same name is removed before the create. The result is not looked
    // at, as there may be no such file.
    mmscommon0_3TFSDeleteFile(MMS_FOLDER_TEMP, al_NewUcs);
    // Only the stated length is written, so bytes after the melody data do not reach the copy.
    vl_Done = mmscommon0_0TFSCreateFile(MMS_FOLDER_TEMP, al_NewUcs, pl_File + MMS_MELODY_HEADER,
                                        static_cast<s32>(vl_Length)) == TFS_SUCCESS;
  }
  // Released before the outcome is tested, so that success and failure share the one release.
  RtkReleaseMemory(pl_File);
  if (!vl_Done) return false;
  std::memcpy(pp_NewName, al_New, TFS_ENTRY_NAME);
  *pp_Length = vl_Length;
  return true;
}
