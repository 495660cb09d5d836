// SMS and EMS application: the image flag that the keyboard reads, the
// message index that the SMS supervisor fills, and the user-data header
// decoder.
#pragma once

#include "mcc.h"
#include "rtkgener.h"
#include "upvi.h"

// 1 while an image is being loaded for display: every key is ignored.
extern bool ForbidKeyImageNavi;

// ---------------------------------------------------------------- message index

// The SMS supervisor fills the module's message index: cleared before EF
// SMS is read (first: EF SMSR not started yet), one entry per stored
// message (location 0 = SIM).
void sms3_67InitMenuTable(bool vp_First);
void sms3_01SmsInsertMsgIntoMenuTable(const void* pp_RecordImage, u8 vp_Position, u8 vp_Location);
// The index is ready; until then received messages are refused.
bool sms3_72InitDone();
// Index upkeep after a deletion (outbox: the entry is in the outbox).
u8 sms3_66GetMenuIndexByAbsPosLocationListType(u8 vp_Position, u8 vp_Location, bool vp_Outbox);
bool sms3_70IsConcatenatedMsg(u8 vp_Entry, bool vp_Outbox);
void sms3_73DeleteIndexListbyAbsPos(u8 vp_Entry, bool vp_Outbox, u8 vp_Position, u8 vp_Location);
bool sms3_69CheckAllConcMsgDeleted(u8 vp_Entry, bool vp_Outbox);
// The next SIM position of the entry, 0xFFFF when none is left.
u16 sms3_43GetSimAbsPos(u8 vp_Entry, bool vp_Outbox);
// The entry's phone-memory records deleted; false when the file could not
// be written (nothing deleted).
bool sms3_45DeleteMeIndexList(u8 vp_Entry, bool vp_Outbox);
void sms3_02SmsDeleteMsgFromMenuTable(u8 vp_Entry, bool vp_Outbox);
void sms3_65UpdateOutboxOaDa(u16 vp_MenuIndex, const void* pp_Address);
// Memory-full flags and the new-message indicator after the store changed.
void sms2_54UpdateLookFlag(u8 vp_Flag);
void sms2_57CtrlMsgIcon();
// The new-message alert (1: the pulse timer expired) and its repetition
// timer (true when this call started it); the voice-mail alert.
void sms2_47CtrlSmsAlert(u8 vp_VibTimer);
bool sms2_56CtrlSmsAlertRepetition();
void sms2_60AlertVoiceMailWaitingInd();
// The in-call beep for a message was given (cleared by the module).
extern u8 gv_SmsAlertInCallFlag;
// Byte vp_AlertInfo (SMS_ALERT_INFO_*) of the alert block saved; a running
// repetition follows the new setting.
void sms2_53SaveAlertInfo(u8 vp_AlertInfo, u8 vp_AlertValue);
void sms2_55ResetSmsAlertParam();
// Flag-2 bit 9 from the multimedia store, its icon refreshed.
void sms2_63ControlMemoryFullIcon();
// The repetition timer expired: flags again, the pulse state reset, alert.
void sms2_RepeatTimerExpired();
// The extracted animation's frame timer (0x3328) expired: its next frame,
// while the screen that shows it stands.
void sms7_ExtractedAnimationTimer();
// SIM records in use according to the index; no phone-memory slot free.
u8 sms2_21GetTotalNumOfSimUsedRecord();
bool sms2_5IsMeMemoryFull();


// ---------------------------------------------------------------- module state

enum : u8 { SMS_LIST_INBOX = 0, SMS_LIST_OUTBOX = 1, LT_SMS_NEW = 2, LT_SMS_ALL = 3 };
enum : u8 {
  SMS_STORE_MSG_NORMAL = 0, SMS_NOT_STORE_MSG_CLASS0 = 1, SMS_NOT_STORE_MSG_SIM_EXCEED = 2,
  SMS_NOT_STORE_MSG_MEM_EXCEED = 3, SMS_STORE_MSG_SIM_FULL = 4,
};
enum : u8 {
  SMS_VOICE_MAIL_ICON_OFF = 0, SMS_VOICE_MAIL_ICON_NO_LINE_ON = 1, SMS_VOICE_MAIL_ICON_LINE_1_ON = 2,
  SMS_VOICE_MAIL_ICON_LINE_2_ON = 3, SMS_VOICE_MAIL_ICON_LINE_12_ON = 4,
};
enum : u8 { SAVE_TO_PHONE = 6, SAVE_TO_SIM = 7 };
enum : u8 {
  IP_SMS_STATUS_MSG = 1, IP_SMS_MSG_RECEIVE_IND = 2, IP_SMS_WAITING_IND = 3, IP_SMS_STATUS_REPORT_RECEIVE_IND = 4,
  IP_SMS_SERVICE_IND = 5,
};
extern u8 gv_SmsListType;
// Set by task 223; call forwarding's number pre-fill then proposes the
// operator's answering service.
extern u8 gv_Flag_SMS_Divert;
extern u16 gv_NbInboxList, gv_NbOutboxList;
extern u8 gv_NbSimRecords;
extern bool gv_SmsServiceReadInitEnd, gv_SmsInitEnd, gv_SmsPhoneInitDone, gv_SmsPBInit;
extern u8 gv_StoredMsgType;
extern u8 g_ReceivedClass0MsgAttributes[320];
extern char ga_SmsClass_0_Text[484];
extern u8 gv_SmsConcatEnded, gv_MeMemCapaExceeded, gv_SmsFlagOutOfMemory;
extern char ga_StatusReport[300];
extern u8 gv_SmsNbMsgWaiting, gv_SmsVoiceMailIconStatus, gv_SmsVmWaitingIndLineInfo, gv_SmsVMWaitingIndReceiveStep,
    gv_SmsVmWaitingIndMode;
extern char ga_ServiceCentreNumber[22];
extern char ga_SCAddrOnce[22];
extern u8 gv_SmsValidTimePeriod, gv_SmsValidTimePeriodIndex, gvSmsSubmitMessageType;
extern u8 gv_SmsSaveTo, gv_SmsMsgType, gv_SmsEditMode, gv_NotKeepLock, gv_SmsTransferSaveStatus;
// Date and time formats of the settings (0 day first / 24 hours).
extern u8 gv_SmsDateFormat, gv_SmsTimeFormat;
extern char gp_SmsSender[243];
extern char ga_SmsDateString[15], ga_SmsTimeString[15];

// ---------------------------------------------------------------- phone-memory store

u16 sms2_55GetSmsDataFileSize();
// Loads /app/sms.dat and indexes its messages.
void sms1_3MeInit();
// Slot lists end with a value above 65534. False when the file could not
// be written back or no working buffer was had (nothing changed then).
bool sms2_52WriteMeFlash(const u16* pp_Slots, const u8* pp_Records);
bool sms2_38DeleteMeFlashNew(const u16* pp_Slots);
u16 sms2_6GetNumOfMeFreeSlot();
u8 sms2_20GetTotalNumOfMeUsedRecord();

// ---------------------------------------------------------------- message index (lists 0 inbox, 1 outbox)

void sms3_04SmsSortMenuTable(u8 p_Status, u8 vp_List);
// True when the announced message is complete.
bool sms3_50ReceiveNewMsg(const void* pp_ReceiveMsgInd);
// False when nothing was stored (no free record, write failed).
bool sms3_40SaveMeMsg(u8 vp_Status);
// The entry's parts into the write buffer, by their order; with vp_From a
// store (0 SIM, 1 phone memory), only its parts (the others' places stay
// cleared); 0xFF every part.
void sms3_51CopyMsgToSaveBuffer(u8 vp_List, u16 vp_Index, u8 vp_From = 0xFF);
// Parts of other entries of the same chain (sender, reference, size) moved
// into the entry's free places, an entry left with none taken out of the
// list (its records untouched); the entry's index afterwards.
u16 sms3_MergeChain(u8 vp_List, u16 vp_Index);
// A chain entry's phone-memory parts out of the list (their records were
// deleted); its SIM parts stay.
void sms3_DropMeParts(u8 vp_List, u16 vp_Index);
bool sms3_52TransferMsgToMe();
bool sms3_32ChangeStatusMe(u16 vp_Index, u8 vp_List, u8 p_Status);
// Sets or clears the protection flag on every phone-memory part of the
// entry, in the file and the record images.
bool sms3_SetLockMe(u16 vp_Index, u8 vp_List, bool vp_Lock);
bool sms3_55ChangeStatusSimRecordImage(u8 vp_List, u16 vp_Index, const char* pp_Number);
void sms3_44DeleteSimIndexList(u16 vp_Index, u8 vp_List);
void sms3_62DeleteAllSimInboxAndOutbox(u8 vp_List);
// False when the file could not be written (nothing changed, locks kept).
bool sms3_63DeleteAllMeInboxAndOutbox(u8 vp_List);
void sms3_103ChangeLockedSmsToNormal(u8 vp_List);
void sms3_49DeleteAll();
u8 sms3_53GetRecordStatus(u16 vp_Position, u8 vp_Location);
bool sms3_13IsValidRecord(u16 vp_Position, u8 vp_Location);
u8 sms3_58GetNbConcatMsg(u8 vp_List, u16 vp_Index, u8* pp_Total, u8* pp_Present);
u8 sms3_71GetNumMsgOfMenuIndex(u16 vp_Index, u8 vp_List);
void sms3_18GetRepresentativeMsgInfo(u8 vp_List, u16 vp_Index, u8* pp_Status, u16* pp_Position, u8* pp_Location,
                                     u8* pp_Incomplete);
u8 sms3_54CheckMemoryStatus();
// First part in that store with that status (0xFFFF none); parts of a store.
u16 sms3_31GetAbsPosByStatus(u16 vp_Index, u8 vp_List, u8 vp_Location, u8 vp_Status);
u8 sms3_90GetNumOfSimOrMeInMenuTable(u16 vp_Index, u8 vp_List, u8 vp_Location);
bool sms3_42MsgSavedInSim(u16 vp_Index, u8 vp_List);
bool sms3_47MsgExistByMenuAndLocation(u8 vp_List, u8 vp_Location);
u16 sms3_48GetFirstUsedSimAbsPos();
u8 sms3_88GetNumSimMsgByList(u8 vp_List);
bool sms3_61GetSimFirstMenuIndexAndAbsPosByMenuId(u8 vp_List, u16* pp_Index, u16* pp_Position);
// pp_Positions: 12 SIM record numbers of the parts with that status.
bool sms3_56SetTobeReadSentListSim(u8 vp_List, u16 vp_Index, u16* pp_Positions, u8 vp_Status);
// For the current list type: 128 when locked, else the status; 0 on the SIM.
u8 sms3_102GetMeMsgStatus(u16 vp_Index);
void sms3_57InitMemCapVar();
// Icon of a list entry, its name text.
u8 sms3_87GetListIndex(u8 vp_List, u16 vp_Index);
u8 sms3_89GetStateIcon(u8 vp_List, u16 vp_Index);
const char* sms3_86GetListName(void* p_Data, u16 i);

// ---------------------------------------------------------------- reading, names, texts

// Fills ga_SmsReadBuf; the result is left in gv_SmsMsgType and returned.
u8 sms3_16PlayMessage(u8 vp_List, u16 vp_Index, u8 p_TakeTheTiming);
enum : u8 {
  SMS_READ_OK = 0, SMS_READ_INCOMPATIBLE = 13, SMS_READ_REPORT = 16, SMS_READ_INCOMPLETE = 17,
  SMS_READ_BAD_LIST = 20, SMS_READ_INVALID = 22,
};
// A packet: service-centre address (12 octets) then the TPDU (164 octets).
enum : u8 { SMS_PACKET_SCA = 12, SMS_PACKET_TPDU = 164, SMS_MAX_PACKETS = 12 };
typedef struct st_SMS_PACKET {
  u8 a_Sca[SMS_PACKET_SCA];
  u8 a_Tpdu[SMS_PACKET_TPDU];
} SMS_PACKET;
extern SMS_PACKET ga_SmsReadBuf[SMS_MAX_PACKETS];
extern SMS_PACKET ga_SmsWriteBuf[SMS_MAX_PACKETS];
// The engine's play command (event 20) with n packets; false: refused.
enum : u8 { SMS_ENGINE_PLAY = 20 };
extern bool (*gp_sms_EnginePlay)(u8 vp_Event, SMS_PACKET* const* pp_Packets, u8 vp_Count);
void sms3_67ConvertTimeString(const u8* pp_Scts);
void sms3_68ConvTo12HourFormat(u8 vp_Hour, char* pp_Out, bool* pp_Pm);
bool sms3_76CmpPhoneNumber(const char* pp_A, const char* pp_B);
void sms3_75ProcessPhonebookChangeEvent(const char* pp_Number, const char* pp_Name, u8 vp_Event);
bool sms3_85GetMenuIndexToSearch(u16 vp_From, u16 vp_To, char* pp_Number);
void sms3_84SearchSameNumAndPutName(u8 vp_List, u16 vp_Index, const char* pp_Name);
// A new inbox message takes a name already found for its number; else the
// first unsearched entry of the range is prepared. True: search it.
bool sms3_68PutNumForSearch(u8 vp_List, bool p_ReceivedMsg, u16 vp_From, u16 vp_To);
// Inbox only: a report, or a record that is not a readable TPDU.
bool sms3_163CheckNotNormalMsg(u8 vp_List, u16 vp_Index);
// The user-data header of a port and concatenation; 0 when it does not fit.
typedef struct st_sms_Udh {
  u16 v_SrcPort, v_DstPort;
  u8 v_Ref, v_Total, v_Seq;
} t_sms_Udh;
u8 sms3_100WriteDataHeader(u8* pp_Buffer, u8 vp_Room, const t_sms_Udh* pp_Udh, u8 p_Type);

// ---------------------------------------------------------------- received messages

// The number filter: blocked senders, written by the master through the
// link (an empty number marks an unused entry).
enum : u8 { SMS_NB_FILTERING = 10, SMS_FILTER_NAME = 43, SMS_FILTER_NUMBER = 23 };
typedef struct st_SmsPhoneNumber {
  bool v_SmsPhonebook;
  char a_SmsPhonebookName[SMS_FILTER_NAME];
  char a_SmsPhonebookPhoneNum[SMS_FILTER_NUMBER];
} t_SmsPhoneNumber;
static_assert(sizeof(t_SmsPhoneNumber) == 67);
extern t_SmsPhoneNumber ga_SmsFilteringNumber[SMS_NB_FILTERING];
// Writes entry vp_Index (0-9) whole, under the critical section, so that
// no reader sees half of it; false for another index. Strings are ended
// within their fields.
bool sms2_91SetFilteringNumber(u8 vp_Index, const t_SmsPhoneNumber& rp_Entry);
// The originator is in the user's number filter: the same string, or the
// same last N characters (N by the visited country) when both are as long.
bool sms2_90IsFilteringNumber(const char* pp_Number);
// The pairwise test: the shorter number (without one leading "+") is a tail
// of the longer, lengths below 11 being equal; or both 12 or more long and
// only the first character differs.
bool sms3_76CmpPhoneNumber_blacklist(const char* pp_A, const char* pp_B);
// A call-back URL message (kept in phone memory).
bool sms5_13CheckCallbackUrl(const char* pp_UserData, u8 vp_Alphabet);

// A user-data header decoded: concatenation and application ports (8 or
// 16 bit), the special-SMS indication (kept for the voice-mail type only),
// and the WCMP flag.
typedef struct st_SmsUdhDecode {
  bool v_ConcatPresent;
  u16 v_ConcatRef;
  u8 v_ConcatTotal;
  u8 v_ConcatSeq;
  bool v_PortPresent;
  u16 v_PortSource;
  u16 v_PortDestination;
  bool v_SpecialPresent;
  u8 v_SpecialType;   // the indication octet (bit 7: store), 0 unless voice mail
  u8 v_SpecialCount;  // 0 unless voice mail
  bool v_Wcmp;
  u16 v_Flags;  // SMS_UDH_ bits of the elements found
} t_SmsUdhDecode;
enum : u16 {
  SMS_UDH_CONCAT_8 = 0x01, SMS_UDH_SPECIAL = 0x02, SMS_UDH_PORT_8 = 0x04, SMS_UDH_PORT_16 = 0x08,
  SMS_UDH_CONCAT_16 = 0x40, SMS_UDH_WCMP = 0x80,
};
// pp_Header: the UDHL octet and the UDHL octets after it, all readable.
// False when an element runs past the header (what was found is kept, the
// destination port cleared) or the header length is 161 or more.
bool sms2_34DecodeSmsUdh(t_SmsUdhDecode* pp_Decoded, const u8* pp_Header);

// ---------------------------------------------------------------- media box melodies

// A melody of the media box (56 bytes); the data address in its 32-bit
// form. flash_index: the slot 0 to 9, 255 for an empty one.
enum : u8 { MBOX_MELODY_SLOTS = 10, MBOX_SLOT_EMPTY = 255, KRE_MELODY_IMELODY = 2 };
typedef struct st_kreMelody {
  u8 type;
  u8 mode;  // 2 iMelody, otherwise SMAF
  u8 a_Reserved[2];
  u32 size;
  u32 data;
  u8 Used;
  u8 copyright;
  u8 flash_index;
  char name[40];
  u8 v_Reserved;
} kreMelody_t;
static_assert(sizeof(kreMelody_t) == 56);
extern kreMelody_t UserMelodyList[MBOX_MELODY_SLOTS];

// Converts iMelody text into the player's words of melody 106 and plays it
// at the ringer level.
void BnxMel_conv_kreMel(const u8* pp_Text, u32 vp_Length);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// SMS and EMS module, and its reply rows (row k answers request k).
void sms0_0init();
void sms0_1bs(const t_mcc* pp_Mcc);
void sms0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void sms0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool sms0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void sms0_5task(const t_mcc* pp_Mcc);
enum : u8 { SMS_NB_CNF_ERR = 9 };
extern t_ce ga_sms_cnf_err_tab[SMS_NB_CNF_ERR];
// The module's scripts that others name.
extern const t_mcc mcc_sms_pre_menu[], mcc_sms_main_menu[], mcc_sms_menu_read_inbox[], mcc_sms_class_0_display[],
    mcc_sms_exec_cmgd_req[], mcc_sms_exec_cmgr_req[],
    mcc_sms_exec_cmgw_req[], mcc_sms_exec_fscd_req[], mcc_sms_exec_fsci_req[], mcc_sms_exec_fsdi_req[],
    mcc_sms_exec_fsdl_req[], mcc_sms_exec_fsfe_req[], mcc_sms_exec_fsfr_req[], mcc_sms_exec_fsfw_req[],
    mcc_sms_exec_fssl_req[], mcc_sms_menu_send_init[], mcc_sms_read_cmgr_req[], mcc_sms_read_fscd_req[],
    mcc_sms_read_fsif_req[], mcc_sms_receive_msg_ind[], mcc_sms_search_name_for_receive_msg[], mcc_sms_send_rp_cnf[],
    mcc_sms_send_rp_err[], mcc_sms_services_ind[], mcc_sms_status_msg_list_ind[], mcc_sms_waiting_ind[],
    mcc_sms_exit[], mcc_sms_phone_number_editor_after_set[], mcc_sms_phone_number_insert_editor_from_pb[],
    mcc_sms_dir_send_init[], mcc_sms_cl_send[], mcc_sms_insert_phonebook[], mcc_sms_insert_phonebook_retmenu[],
    mcc_sms_cut_email_mms_send[], mcc_sms_cutnum_menu_send_mms[], mcc_sms_preset_msg_send_sms[],
    mcc_sms_preset_msg_send_mms[];

// The processor link's media or phone-memory message request being served:
// its body and length.
// Bodies of the link requests: the largest, the phone-memory save, fits.
enum : u16 { SMS_LINK_REQ_SIZE = 268 };

// Phone-memory store requests of the PC connection (+CPMS "ME") and their
// answers, from the MMI to ATPCTM. Status {list id, mask} answers {list
// id, mask, count}; read takes the supervisor's read request and answers
// as its read confirmation; save takes its save request and answers {place}
// or, refused, {cause select, cause}; delete {place} answers {place}.
enum : u16 {
  APPI_SMS_MESTATUS_MSG_LIST_REQ = 0x7958, APPI_SMS_MESTATUS_MSG_LIST_CNF = 0x7959,
  APPI_SMS_MEREAD_MSG_REQ = 0x7960, APPI_SMS_MEREAD_MSG_CNF = 0x7961,
  APPI_SMS_MESAVE_MSG_REQ = 0x7968, APPI_SMS_MESAVE_MSG_CNF = 0x7969, APPI_SMS_MESAVE_MSG_ERR = 0x796A,
  APPI_SMS_MEDELETE_MSG_REQ = 0x7970, APPI_SMS_MEDELETE_MSG_CNF = 0x7971,
};
enum : u8 { SMS_ME_PLACES = 200 };
// The executors, run by their tasks on the request copied in ga_sms_LinkReq.
void AppiSmsReadCMGRReq();
void AppiSmsExecCMGRReq();
void AppiSmsExecCMGWReq();
void AppiSmsExecCMGDReq();
extern u8 ga_sms_LinkReq[SMS_LINK_REQ_SIZE];
extern u16 gv_sms_LinkReqLength;

// The PC connection's media-folder requests ("/Downloaded images" is folder
// 16, "/Sounds/My sounds" folder 18) and their answers, from the MMI to
// ATPCTM (request + 1). err: 600 done, 601 ready for the data, else a
// file-layer result or 20 (unknown folder), 2000 (no file or buffer), 2007
// (no room).
enum : u16 {
  APPI_IMGMEL_READ_FSIF_REQ = 0x7908, APPI_IMGMEL_READ_FSIF_CNF = 0x7909,
  APPI_IMGMEL_READ_FSCD_REQ = 0x7910, APPI_IMGMEL_READ_FSCD_CNF = 0x7911,
  APPI_IMGMEL_EXEC_FSCD_REQ = 0x7918, APPI_IMGMEL_EXEC_FSCD_CNF = 0x7919,
  APPI_IMGMEL_EXEC_FSCI_REQ = 0x7920, APPI_IMGMEL_EXEC_FSCI_CNF = 0x7921,
  APPI_IMGMEL_EXEC_FSDI_REQ = 0x7928, APPI_IMGMEL_EXEC_FSDI_CNF = 0x7929,
  APPI_IMGMEL_EXEC_FSDL_REQ = 0x7930, APPI_IMGMEL_EXEC_FSDL_CNF = 0x7931,
  APPI_IMGMEL_EXEC_FSFE_REQ = 0x7938, APPI_IMGMEL_EXEC_FSFE_CNF = 0x7939,
  APPI_IMGMEL_EXEC_FSFR_REQ = 0x7940, APPI_IMGMEL_EXEC_FSFR_CNF = 0x7941,
  APPI_IMGMEL_EXEC_FSFW_REQ = 0x7948, APPI_IMGMEL_EXEC_FSFW_CNF = 0x7949,
  APPI_IMGMEL_EXEC_FSSL_REQ = 0x7950, APPI_IMGMEL_EXEC_FSSL_CNF = 0x7951,
};
enum : u16 { SMS_FS_OK = 600, SMS_FS_READY = 601, SMS_FS_NO_DIR = 20, SMS_FS_FAIL = 2000, SMS_FS_NO_ROOM = 2007 };
enum : u8 {
  SMS_FS_PATH = 67, SMS_FS_CI_PATH = 20, SMS_FS_NAME = 88, SMS_FS_COMMENT = 10, SMS_FS_DATE = 20,
  SMS_FS_TYPES = 53, SMS_FS_BATCH = 5,
};
typedef u8 t_spm_FsDate[SMS_FS_DATE];
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 StartIndex;
  u32 TotalSize, BytePerPacket;
  u16 filename_len, filecomment_len;
  u8 PreventChar[10];
  u8 CodingSchema, AllowDupFileName, LockLevle, SupportDir, DirSeparatorChar, MaxDirDepth;
  u16 DirNameLen, DirCommentLen;
  u8 DirPreventChar[10];
  u16 err;
} t_spm_AppiImgMelReadFsifCnf;
// FSCD: the set request and the read answer carry a path; FSDI and FSDL
// requests too (FSDL with Is_First).
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u8 DirectoryPath[SMS_FS_PATH];
  u8 Is_First;
  u16 err;
} t_spm_AppiImgMelPath;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 err;
} t_spm_AppiImgMelErr;
typedef struct {
  u8 FileIdentifyType;
  u8 FullPath[46];
  u16 FileNum;
  u8 Comment[SMS_FS_COMMENT];
  u16 DirSize;
  u32 LimitedSize;
  u16 LimitedFileNumber;
  u8 LimitedFileTypes[SMS_FS_TYPES];
  u16 MaxFilenameLength;
  u8 AllowUpDownload, LockStatus;
  t_spm_FsDate CreateDate, ModifyDate, AccessDate;
  u8 Attribute;
  u32 Reserved1;
  u8 Reserved2[10];
} t_spm_ParamFsdi;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  t_spm_ParamFsdi p_fsdi[SMS_FS_BATCH];
  u8 NumOfDir;
  u16 err;
} t_spm_AppiImgMelExecFsdiCnf;
typedef struct {
  u16 FileID;
  u8 FileName[SMS_FS_NAME];
  u16 FileType;
  u8 Comment[SMS_FS_COMMENT];
  u8 Attribute, AllowDupFileName;
  u32 FileSize;
  u8 LockStatus;
  t_spm_FsDate CreateDate, ModifyDate, AccessDate;
} t_spm_ParamFsdl;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u8 NumofFile, Is_Last;
  t_spm_ParamFsdl p_fsdl[SMS_FS_BATCH];
  u16 err;
} t_spm_AppiImgMelExecFsdlCnf;
// FSFE and FSFR requests: id and name (8-bit text).
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 FileID;
  u8 FileName[SMS_FS_NAME];
} t_spm_AppiImgMelFileReq;
// The file read: data is a block of dynamic pool 27 that passes to the
// receiver, who releases it.
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 FileID;
  u8 FileName[SMS_FS_NAME];
  u16 FileType;
  u8 Comment[SMS_FS_COMMENT];
  u8 Attribute, AllowDupFileName;
  u32 FileSize;
  u8 LockStatus;
  t_spm_FsDate CreateDate, ModifyDate, AccessDate;
  u32 PacketSize;
  u8* data;
  u16 err;
} t_spm_AppiImgMelExecFsfrCnf;
// The file write: FileSize 0 asks for room for COMP_MaxSize bytes; else
// FileSize bytes at data (the sender's, kept by it) are saved.
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 FileID;
  u8 FileName[SMS_FS_NAME];
  u16 FileType;
  u8 Comment[SMS_FS_COMMENT];
  u32 FileSize;
  const u8* data;
  u32 CRC;
  u16 err;
  u32 COMP_MaxSize;
} t_spm_AppiImgMelExecFsfwReq;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 FileID;
  u8 FileName[SMS_FS_NAME];
  u8 Attribute, LockStatus;
  u8 Password[15];
} t_spm_AppiImgMelExecFsslReq;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  char DirectoryPath[SMS_FS_CI_PATH];
} t_spm_AppiImgMelExecFsciReq;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u8 FileIdentifyType;
  u8 DirName[61];
  u16 FileNumber;
  u8 Comment[SMS_FS_COMMENT];
  u16 DirSize;
  u32 LimitedSize;
  u16 LimitedFileNumber;
  u8 LimitedFileTypes[SMS_FS_TYPES];
  u16 MaxFilenameLength;
  u8 AllowUpDownload, LockStatus;
  t_spm_FsDate CreateDate, ModifyDate, AccessDate;
  u16 err;
} t_spm_AppiImgMelExecFsciCnf;
static_assert(sizeof(t_spm_AppiImgMelExecFsfwReq) - sizeof(t_MsgHeader) <= SMS_LINK_REQ_SIZE);
void AppiImgMelReadFSIFReq();
void AppiImgMelReadFSCDReq();
void AppiImgMelExecFSCDReq();
void AppiImgMelExecFSCIReq();
void AppiImgMelExecFSDIReq();
void AppiImgMelExecFSDLReq();
void AppiImgMelExecFSFEReq();
void AppiImgMelExecFSFRReq();
void AppiImgMelExecFSFWReq();
void AppiImgMelExecFSSLReq();
// The current PC folder: its path and file-system folder (2001: none).
enum : u16 { SMS_FS_APP_NONE = 2001, SMS_FS_CURRENT_DIR = 256 };
extern char gv_current_dir[SMS_FS_CURRENT_DIR];
extern u16 gv_ApplicationId;

// The media box's pictures: the record of a picture (the image-resource
// record layout, its frame count in the byte after the duration), null when
// there is none; and the data of one frame, null when absent.
struct t_MboxImageInfo {
  s16 x, y, width, height;
  u32 size;
  u8 bit_size, version;
  const u8* bitmap;
  u16 duration;
  u8 nb_frame;
};
const t_MboxImageInfo* Mbox_GetImageInfo(u16 id);
u8* Mbox_GetImageFrame(u16 index, u32 size, u16 frame);
// Frame of image-list position index; sets the player's placement.
u8* Mbox_GetAnimFrame(u16 index, u32 size, u16 frame);

// ---------------------------------------------------------------- settings, counters, message kinds

// The SIM's SMS parameters as last read (the profile confirmation).
typedef struct st_Sms_ProfileInfo {
  u8 v_Alphabet;
  char a_AlphaId[51];     // UTF-8
  u8 v_ParamIndicators;   // SPM_PI_VP only: the validity period is absent
  char a_ServCentAdd[22];
  char a_DestAdd[22];
  u8 v_PID;               // coded TP-PID
  u8 v_DCS;
  u8 v_SmsValidTimePeriod;  // coded relative TP-VP
  u8 v_SmsValidTimePeriodIndex;
} t_Sms_ProfileInfo;
static_assert(sizeof(t_Sms_ProfileInfo) == 101);
extern t_Sms_ProfileInfo gs_Sms_ProfileInfo;

enum : u8 { SMS_VAL_PERIOD_1H = 0, SMS_VAL_PERIOD_6H = 1, SMS_VAL_PERIOD_24H = 2, SMS_VAL_PERIOD_1W = 3,
            SMS_VAL_PERIOD_MAX = 4 };
enum : u8 {
  SMS_SUBMIT_MSG_TYPE_TEXT = 0, SMS_SUBMIT_MSG_TYPE_FAX = 1, SMS_SUBMIT_MSG_TYPE_VOICE = 2,
  SMS_SUBMIT_MSG_TYPE_ERMES = 3, SMS_SUBMIT_MSG_TYPE_X400 = 4, SMS_SUBMIT_MSG_TYPE_E_MAIL = 5,
};
// Alert block bytes.
enum : u8 { SMS_ALERT_INFO_TONE = 0, SMS_ALERT_INFO_TYPE = 1, SMS_ALERT_INFO_REPETITION = 2 };
enum : u16 { SMS_BLOCK_SETTINGS_2 = 0x0F06, SMS_BLOCK_SETTINGS_3 = 0x0F07, SMS_BLOCK_ALERT = 0x0F5D };

u8 sms2_53GetReplyPath();
u8 sms2_54GetDeliveryReport();
u8 sms2_41GetSmsAlertInfo(u8 vp_Which);
u8 sms2_52GetValidityPeriod();
struct st_spm_RelativeTime;
void sms2_3GetRelativeTime(st_spm_RelativeTime* pp_Time);
u8 sms2_52GetMessageType();
// The profile's service-centre digits, or the text "Empty".
const char* sms2_52GetSericeCenter();
u8 sms2_2GetListStatus(u8 vp_ListType);

u8 sms2_45GetNumOfSimFreeSlot();
u16 sms2_40GetTotalNumMsgInbox();
u16 sms2_40GetTotalNumMsgOutbox();
u16 sms2_46GetNumOfToReadMsg();
u8 sms2_58GetNbMsgWaiting();

enum t_SmsMsgType : u8 {
  SMS_TYPE_NORMAL = 0, SMS_TYPE_SIMAT = 1, SMS_TYPE_CHAT = 2, SMS_TYPE_WAP_PUSH_WITH_STRING = 3,
  SMS_TYPE_WAP_PUSH_WITH_DATA = 4, SMS_TYPE_SMT_PICTURE = 5, SMS_TYPE_SMT_ICON = 6, SMS_TYPE_SMT_LOGO = 7,
  SMS_TYPE_SMT_RINGTONE = 8, SMS_TYPE_SMT_URLCALLBACK = 9, SMS_TYPE_WAIT_IND_BY_DCS = 10,
  SMS_TYPE_WAIT_IND_BY_UDH = 11, SMS_TYPE_WAIT_IND_BY_CPHS = 12, SMS_TYPE_MESSAGE_TYPE_ERROR = 13,
  SMS_TYPE_Z4Z_SIM_UPDATE_MSG = 15, SMS_TYPE_STATUS_REPORT = 16, SMS_TYPE_INCOMPLETE_MESSAGE = 17,
  SMS_TYPE_CALLBACK_URL = 18, SMS_TYPE_SIM_UPDATE_MSG = 19, SMS_TYPE_INVALID_BOX_ID = 20,
  SMS_TYPE_SMT_CLI_ICON = 21, SMS_TYPE_NONE = 22,
};
// The kind of a packet by its header ports and contents; a packet that is
// no TPDU is SMS_TYPE_MESSAGE_TYPE_ERROR.
t_SmsMsgType sms2_35DecodeMessageType(const SMS_PACKET* pp_Packet);
// Copies at most n characters, ends them and drops trailing blanks.
void sms2_1CopyAndDeleteSpace(const char* pp_Source, char* pp_Target, u8 vp_Count);
// UCS2 pairs of n bytes to one byte each (a pair with a high byte: ","),
// up to a pair 0x0000 or 0xFFFF; no terminator is written.
void sms2_64ExtractTextUcs2Asc(const u8* pp_Source, char* pp_Target, u16 vp_Count);
// The length of the name's extension with its dot (0: none), appended to
// pp_Target when given.
u16 getAsciiFileNameExtension(char* pp_Target, const char* pp_Name);
// Sets gv_SmsMsgType; false for WAP push, smart-messaging objects and
// callback URLs.
bool sms2_36CheckCompatibleMessage(const SMS_PACKET* pp_Packet);
