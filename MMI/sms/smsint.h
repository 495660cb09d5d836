// SMS module: the message index, the phone-memory store and the module
// state that its files share.
#pragma once

#include "sms.h"
#include "spvmsgi.h"
#include "spvmsgi.h"
#include "tipc.h"

// ---------------------------------------------------------------- store file

enum : u16 {
  SMS_ME_RECORDS = 200, SMS_RECORD_SIZE = 198, SMS_FILE_SIZE = 39600, SMS_NO_POS = 0xFFFF, SMS_MARKER_OFS = 190,
};
enum : u8 { SMS_LOC_SIM = 0, SMS_LOC_ME = 1, SMS_LOC_BOTH = 2, SMS_LOC_NONE = 0xFF };
enum : u8 { SMS_POOL_STORE = 27, SMS_MAX_PART = 12, SMS_NUMBER_MAX = 22, SMS_STATUS_LOCK = 0x80 };
enum : u16 { SMS_LIST_MAX = 300 };
constexpr u16 SMS_PARTS_BYTES = 12 * 198;
enum : u8 { SMS_SEM_INDEX = 61 };

// The stored record, decoded from its 198 bytes (big-endian status).
typedef struct st_sms_Decode {
  u16 v_Status;
  u8 a_BCDScad[12];
  u8 v_Mti;
  u8 v_Mr;
  u8 a_BCDOaDa[12];
  u8 v_Pid;
  u8 v_Dcs;
  u8 a_VpScts[7];
  u8 v_Udl;
  u8 v_Ud[140];
  u8 a_TpDt[7];
  u8 v_TpSt;
  u8 v_TpPi;
  u8 v_Pad[3];
  u8 v_Marker[8];
} t_sms_Decode;
void sms2_FromBytes(const u8* pp_Bytes, t_sms_Decode* pp_Record);
void sms2_ToBytes(const t_sms_Decode* pp_Record, u8* pp_Bytes);
// The 198 bytes hold a message: known status and the marker.
bool sms2_IsUsedRecord(const u8* pp_Bytes);
void sms2_SetMarker(t_sms_Decode* pp_Record);
// Used, and its address, user-data length and header fit their fields.
bool sms2_IsSoundRecord(const u8* pp_Bytes);
// The user data of this coding scheme is packed 7-bit text.
bool sms_IsGsm7(u8 vp_Dcs);

// ---------------------------------------------------------------- index records

typedef struct st_sms_ConcIndexTable {
  u16 v_AbsPos;
  u8 v_Location;
} t_sms_ConcIndexTable;

typedef struct st_sms_ConcMsgInfo {
  char a_Oada[23];
  u16 v_ConcMsgRef;
  u8 v_ConcMsgMax;
  u8 v_NbToReceive;
  u8 v_MenuId;
  t_sms_ConcIndexTable* p_SmsIndexList;
  st_sms_ConcMsgInfo* p_Prev;
  st_sms_ConcMsgInfo* p_Next;
  t_sms_ConcIndexTable a_Slots[SMS_MAX_PART];  // what p_SmsIndexList points at
} T_sms_ConcMsgInfo;

typedef struct st_sms_MenuTable {
  u16 v_AbsPos;
  u8 v_Location;
  bool v_PhonebookSearched;
  char a_OaDa[23];
  u8 v_CheckState;
  char v_Name[243];
  T_sms_ConcMsgInfo* p_ConcMsgInfo;
  u8 v_Mti;
} t_sms_MenuTable;

typedef struct st_sms_PhoneRecordImage {
  u8 v_Status;
  u8 v_Scad[23];
  u8 v_Mti;
  u8 v_Mr;
  char a_OaDa[23];
  u8 v_Pid;
  u8 v_Dcs;
  u8 a_VpScts[7];
  u8 a_TpDt[7];
  u8 v_TpSt;
  u8 v_TpPi;
} t_sms_PhoneRecordImage;
static_assert(sizeof(t_sms_PhoneRecordImage) == TIPC_SMS_ME_RECORD_SIZE);

extern t_sms_MenuTable ga_sms_InboxMenuTable[SMS_LIST_MAX];
extern t_sms_MenuTable ga_sms_OutboxMenuTable[SMS_LIST_MAX];
extern t_sms_PhoneRecordImage ga_sms_PhoneRecordImage[SMS_ME_RECORDS];
extern T_sms_ConcMsgInfo* gv_SmsFirstConcMsgInfo;
extern T_sms_ConcMsgInfo* gv_SmsLastConcMsgInfo;


// Index lock: every public index operation holds it; nested calls of the
// same task pass.
class t_sms_IndexLock {
 public:
  t_sms_IndexLock();
  ~t_sms_IndexLock();
  t_sms_IndexLock(const t_sms_IndexLock&) = delete;
  t_sms_IndexLock& operator=(const t_sms_IndexLock&) = delete;

 private:
  bool v_Taken;
};

// A TPDU walked: DELIVER or SUBMIT, every length checked.
typedef struct st_sms_Tpdu {
  u8 v_Mti, v_Mr;
  bool v_Submit, v_HasUdh;
  const u8* p_Addr;
  u8 v_AddrLen;
  u8 v_Pid, v_Dcs;
  u8 a_Time[7];
  u8 v_TimeLen;
  u8 v_Udl, v_UdOctets;
  const u8* p_Ud;
} t_sms_Tpdu;
bool sms_ParseTpdu(const u8* pp_Tpdu, u16 vp_Length, t_sms_Tpdu* pp_Fields);

// Recipients of a send; User[TotalNumber] is the one being sent to.
enum : u8 { SMS_MULTI_DEST = 10 };
typedef struct st_SmsMultiDest {
  u8 TotalNumber;
  char User[SMS_MULTI_DEST][23];
} t_SmsMultiDest;
extern t_SmsMultiDest gs_MultiDest;

// One stored record (198 bytes) or its packet, read from the file.
bool sms_ReadMeRecord(u16 vp_Slot, u8* pp_Bytes);
bool sms_ReadMeRecordPacket(u16 vp_Slot, SMS_PACKET* pp_Packet);
// A SIM record image as a packet (SC address in BCD, TPDU encoded).
bool sms03_17SpmMsgToSmsPacket(const t_spm_RecordImage* pp_Image, SMS_PACKET* pp_Packet);

// Texts of the module (what later parts build keeps its least form in
// sms9pending.cpp).
const char* sms_StatusWord(u8 vp_TpSt);
void sms_0CopyAndDeleteSpace(char* pp_To, size_t vp_Room, const u8* pp_From, size_t vp_Length);
// The text of a TPDU's user data (the supervisor's raw form, its alphabet)
// as the module's screens keep it (UCS-2 behind 0x80 and its count).
void sms_UserDataText(const char* pp_UserData, size_t vp_Size, u8 vp_Alphabet, char* pp_Out, size_t vp_OutSize);
// The last message read, in the read confirmation's form: the read path
// keeps its first part here, as does the read request's answer.
extern t_spm_AppiReadMsgCnf gs_ReadMsgCnf;
void sms3_KeepReadMsg(const SMS_PACKET& rp_Packet, u16 vp_Position, u8 vp_Location, u8 vp_List);
void sms2_UpdateLookFlag_4smsFull();
void sms_ModuleInitPending();
extern char gv_SmsPhoneNumber[52];
extern u16 gv_SmsMenuIndexForSearchName;

// Basic-form user data (161 bytes: PCC text, {0, length, bytes} or
// {0x80, count, UCS2 pairs}) as 8-bit text; other UCS2 characters read "?".
void sms_BasicToText(const char* pp_Ud, u8 vp_Alphabet, char* pp_Out, u16 vp_Room);
// The text of one stored part (SIM record or phone-memory slot); false when
// it cannot be read.
bool sms5_PartText(u8 vp_Location, u16 vp_Pos, char* pp_Out, u16 vp_Room);

// ga_SmsDateString and ga_SmsTimeString of a stored message (empty when it
// has no time stamp).
void sms3_15ConvertTimeString(u16 vp_Position, u8 vp_Location);
void sms_DevFail(const char* pp_File, int vp_Line, int vp_Code);
#define SMS_DEVFAIL(code) sms_DevFail(__FILE__, __LINE__, (code))

// File types of the PC connection's folder lists: type and upper-case
// extension.
struct t_sms_FileType {
  u16 v_Type;
  char a_Ext[11];
};
enum : u8 { SMS_NB_FILE_TYPE = 19 };
extern const t_sms_FileType ga_file_type[SMS_NB_FILE_TYPE];
void sms_Trace(const char* pp_Format, ...) __attribute__((format(printf, 1, 2)));

// Internal steps of the index.
u8 sms3_23InsertSimMsg(const t_spm_RecordImage* pp_Image, u16 vp_Position);
u8 sms3_24InsertMeMsg(const t_sms_Decode* pp_Record, u16 vp_Position);
// One message {length, SC address, TPDU} (DELIVER or SUBMIT) saved with its
// status at the first free place and indexed; the place, or SMS_NO_POS.
u16 sms3_SaveMePdu(const u8* pp_Pdu, u8 vp_Status);
void sms3_29ConvDecodeDataToPhoneRecordImage(const t_sms_Decode* pp_Record, t_sms_PhoneRecordImage* pp_Image);
void sms3_25DeleteMenuTable(u16 vp_Index, u8 vp_List);
// Removes an entry with its chain; its phone-memory images become free.
void sms3_DeleteEntry(u16 vp_Index, u8 vp_List);
u16 sms3_41SearchMeEmptyEntry(u16 vp_From);
t_sms_MenuTable* sms_Table(u8 vp_List);
u16* sms_Count(u8 vp_List);
// Publishes the used image entries to the shared record.
void sms2_PublishUsed();
