// Infrared exchange module inside: the exchange state, the entries being
// sent, the received card and the list of received objects.
#pragma once

#include "smpb.h"
#include "smtp.h"
#include "smtppick.h"

enum : u16 {
  IRDA_NOACTION = 0x0000,
  IRDA_ONE_PB = 0x0100,
  IRDA_ONE_CLIENT = 0x0101,
  IRDA_ONE_SERVER = 0x0110,
  IRDA_ALL_PB = 0x1000,
  IRDA_ALL_TX_START = 0x1001,
  IRDA_ALL_TX_WAIT = 0x1002,
  IRDA_ALL_CLIENT = 0x1004,
  IRDA_ALL_TX_END = 0x1008,
  IRDA_ALL_RX_SATRT = 0x1010,
  IRDA_ALL_RX_WAIT = 0x1020,
  IRDA_ALL_SERVER = 0x1040,
  IRDA_ALL_RX_END = 0x1080,
  IRDA_ALL_SERVER_NO_DISPLAY = 0x2040,
  IRDA_ALL_MASK = 0xF000,
};
enum : u8 { NONE_PB_TYPE = 0, TOTAL_PB_TYPE = 1, ONLY_SIM_PB_TYPE = 2, ONLY_ME_PB_TYPE = 4 };
enum : u8 { NONE_OBJECT = 0, PHONE_OBJECT = 1, SIM_OBJECT = 2 };
enum : u8 { INDEX_OK = 0, ME_INDEX_END = 1, SIM_INDEX_END = 2, TOTAL_INDEX_END = 3 };
enum : u8 { NO_IRDA_CNF = 0, ONE_SAVETO_CNF = 1, ALL_SAVETO_CNF = 2 };
// NONE: the last object could not be taken (the scripts drop it).
enum : u8 { SMTP_OBJ_CARD = 0, SMTP_OBJ_COMMAND = 3, SMTP_OBJ_NONE = 0xFF };
enum : u8 { SMTP_LIST_MAX = 50, SMTP_NAME = 61, SMTP_NUMBER = 43, SMTP_NAME_CHARS = 21 };

// Requests (and reply rows).
enum : u8 {
  BSRP_SMTP_MIS_ACTIVATE_REQ = 0,
  BSRP_SMTP_MIS_DESACTIVATE_REQ = 1,
  BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ = 2,
  BSRP_SMTP_IRMC_SIM_PHONEBOOK_SEND_REQ = 3,
  BSRP_SMTP_IRMC_ABORT_OPERATION_REQ = 4,
  BSRP_SMTP_IRMC_INBOX_READ_REQ = 5,
  BSRP_SMTP_IRMC_INBOX_DELETE_REQ = 6,
  BSRP_SMTP_PHONEBOOK_SEND_ALL_START_REQ = 7,
  BSRP_SMTP_PHONEBOOK_SEND_ALL_START_CNF = 8,
  BSRP_SMTP_PHONEBOOK_SEND_ALL_END_REQ = 9,
  BSRP_SMTP_PHONEBOOK_SEND_ALL_END_CNF = 10,
  BSRP_SMTP_READ_SMPB_ME = 11,
  BSRP_SMTP_FIND_SMPB_INDEX = 12,
  BSRP_SMTP_FIND_SPD_INDEX = 13,
  RP_SMTP_IRMC_INBOX_OBJECT_IND_FOR_COMMAND = 14,
  BS_SMTP_IRMC_INBOX_CONNECT_RSP = 15,
  BS_SMTP_IRMC_INBOX_CONNECT_RJT = 16,
  BS_SMTP_PHONEBOOK_SEND_ALL_FDN_MODE = 17,
  // Not in the reply table: the PC's synchronisation accepted or refused.
  BS_SMTP_IRMC_START_SYNCHRO_RSP = 18,
  BS_SMTP_IRMC_START_SYNCHRO_RJT = 19,
  SMTP_NB_BS = 20,
};
enum : u8 { SMTP_RP_CNF = 1, SMTP_RP_ERR = 2 };

// Conditions and actions.
enum : u8 {
  IF_SMTP_INBOX_OBJECT_TYPE, IF_SMTP_INBOX_OBJECT_CMD_NAME, IF_SMTP_SET_SEND_ALL_TYPE, IF_SMTP_PB_RECORD_EMPTY,
  IF_SMTP_ONLY_SIM_PB, IF_SMTP_ONLY_ME_PB, IF_SMTP_SET_SENDING_PB_TYPE, IF_SMTP_CHECK_INDEX_END,
  IF_SMTP_SEND_ALL_TARGET, IF_SMTP_INCALL, IF_SMTP_IRMC_MODE, IF_SMTP_INBOXLIST_EMPTY, IF_SMTP_CHECK_IDENTICAL_INDEX,
  IF_SMTP_ZERO_ENTRY_SAVED, IF_SMTP_SET_REC_ALL_RJT_FLAG, IF_SMTP_NULL_EDIT_BUF, IF_SMTP_SET_ABORT_BY_CALL_FLAG,
  IF_SMTP_IS_FOLDER_CLOSED, IF_SMTP_IRDA_MASK_TYPE, IF_SMTP_IRDA_STATE, IF_SMTP_IRDA_CNF_STATE,
  IF_SMTP_MAX_NUM_OF_ONE_SERVER,
  // Not in the condition table of the documents: the exchange screen's
  // wait was ended by a key (the client wait goes on at its next step
  // for a key and for the awaited answer alike).
  IF_SMTP_ENDED_BY_KEY = 22,
  SMTP_NB_IF,
};
enum : u8 {
  TASK_SMTP_GET_INBOX_OBJECT_DATA, TASK_SMTP_SET_SEND_ALL_STATE, TASK_SMTP_SET_PB_SEND_ALL_TYPE,
  TASK_SMTP_SET_PB_SENDING_TYPE, TASK_SMTP_SET_PB_SEND_ALL_TARGET, TASK_SMTP_INCREASE_PB_INDEX,
  TASK_SMTP_CHECK_PB_INDEX, TASK_SMTP_INIT_INBOXLIST, TASK_SMTP_SEND_ALL_INIT, TASK_SMTP_CHOICE_TOTAL_SEND_ALL,
  TASK_SMTP_SIM_WRITE_SEARCHSTRING, TASK_SMTP_RECEIVE_ALL_CONFIRM, TASK_SMTP_REMOVE_LIST_ELEM,
  TASK_SMTP_DISP_PB_CLIENT, TASK_SMTP_COMPARE_NAME, TASK_SMTP_SET_IRDA_CONFIRM_FLAG,
  TASK_SMTP_INIT_NUM_OF_SAVED_ENTRY, TASK_SMTP_INCREASE_NUM_OF_SAVED_ENTRY, TASK_SMTP_DISPLAY_NUM_OF_SAVED_ENTRY,
  TASK_SMTP_FDN_ENABLED_REPORT, TASK_SMTP_RECEIVE_ALL_ERR_DISPLAY, TASK_SMTP_SET_REC_ALL_RJT_FLAG,
  TASK_SMTP_SET_ABORT_BY_CALL_FLAG, TASK_SMTP_DISP_DEVICE_CONNECT_IND, TASK_SMTP_IRDA_STATE_SETTING,
  TASK_SMTP_SET_SENDING_OBJ_TYPE, TASK_SMTP_CHECK_STORED_CONTEXT,
  // Not in the action table of the documents: edit buffer = text a3 (the
  // first line of a saved-entry summary).
  TASK_SMTP_TEXT_TO_EDIT_BUF = 27,
  SMTP_NB_TASK,
};

// Reports.
enum : u32 { SMTP_GD_ABORT_ERR = 0xFE000203u };

// ---- the generic list (elements from the kernel pools)
struct DListElem_t {
  DListElem_t* prev;
  DListElem_t* next;
  void* data;
};
struct DList_t {
  int size;
  int nbCurList;
  int (*match)(const void*, const void*);
  int (*destroy)(void*);
  DListElem_t* head;
  DListElem_t* tail;
};
void dlist_init(DList_t* list, int (*destroy)(void*));
int dlist_ins_next(DList_t* list, DListElem_t* element, void* data);
int dlist_ins_prev(DList_t* list, DListElem_t* element, void* data);
int dlist_remove(DList_t* list, DListElem_t* element, void** data);
void dlist_destroy(DList_t* list);
int InboxList_destroy(void* data);
// A free card of the received list's table (null when all 50 are held).
t_smb_RecordSmartMapi* smtp_NewListCard();

// ---- module state
extern u8 gv_NumOfDiscover, gv_FlagProcessingAllSend, v_PbSendAllType, gv_IRServerMaxEntryF, v_SendingObjType,
    v_PbSendingType, v_InboxObjectType, v_PbSaveTarget, v_TempLimit, v_IsIrdaInConfirmState;
extern bool v_RecAllRjt, v_AbortByIncomingCall, v_SendingFlag;
extern u16 v_TempSimPrevIndex, v_TempMePrevIndex, v_NbOfSavedEntry, v_PreIrdaState;
extern char a_TempMeNb[SMTP_NUMBER], a_TempMeName[SMTP_NAME], a_SmtpCommandName[66], a_LastSavedName[SMTP_NAME];
extern t_smb_RecordSmartMapi s_SmtpRecord;
extern DList_t InboxList;
extern DListElem_t* CurInboxList;
// The command texts by command number.
extern const char* const ga_SmtpCommandText[5];

// ---- services
void smtp0_IrdaInitVar();
bool smtp0_IsValidInboxObjType();
void smtp0_GetSmartPhonebookData(const t_smb_RecordSmartMapi* pp_Inbox);
// A card's name field (16-bit count, big-endian characters) as UTF-8,
// at most 21 characters, ending at 0 or 0xFFFF, cut on a character.
void smtp_CardNameToUtf8(const u8* pp_Field, size_t vp_FieldSize, char* pp_Out, size_t vp_OutSize);
// UTF-8 to the request form: 0, character count, up to 20 big-endian
// characters (42 bytes).
void smtp_Utf8ToNameForm(const char* pp_Utf8, u8 pp_Out[42]);

// ---- what goes to and comes from the IrMC process (smtp4imc.cpp)
// The IrMC request of request code vp_Code (the entry, the command or the
// object id from the module's state); false for a code that is none.
bool smtp_SendIrmc(u8 vp_Code);
// A received object (indication or read confirmation) taken: false when
// the message is too short or its type is neither card nor command.
bool smtp_TakeInboxObject(const t_MsgHeader* pp_Msg);
// The cause selector and cause of an IrMC error (0, 0 when it is short).
void smtp_IrmcCause(const t_MsgHeader* pp_Msg, u8* pp_Select, u8* pp_Cause);
u8 smtp_IrmcMode();
// IrMC's error replies (the framework's error texts are by operation).
enum : u16 { SMTP_INBOX_OBJECT_IND = 0x5213, SMTP_PUSH_OBJECT_ERR = 0x5222, SMTP_INBOX_READ_ERR = 0x520A, SMTP_INBOX_DELETE_ERR = 0x5202 };
