// Inter-processor link: what other subsystems call. The dual-port RAM's
// fatal-cause and SIM-number reports, and the accessors of the shared-memory
// record at the start of its share area.
#pragma once

#include "rtkgener.h"

// Writes the fatal cause into the shared L1 record (share 308) and raises
// command 9 for the master.
void dpram_send_BDCause(u32 vp_Code);
// Writes the SIM number (share 312) and its "set" flag (313), then raises
// command 5.
void dpram_send_SIM_NO(u8 vp_Sim);
u8 dpram_get_SIM_Init();  // share 313

// ---- Shared L1 record (share 288) ----------------------------------------
u8 Tipc7_21GetStartType();      // byte 26: the start type the master chose
u8 Tipc7_23GetRamumpOn();       // byte 27: the master asks for a RAM dump
u32 Tipc7_25GetBDCause();       // bytes 20-23: the fatal cause
u8 Tipc7_27GetJackInitState();  // byte 28: a headset was plugged at the start

// ---- Phonebook record (share 28) -----------------------------------------
// Settings of the Chinese name search by index 0-3 (stroke mode, create new
// for stroke, stroke or pinyin, power-on init); other indices write nothing
// and read 0.
void Tipc4_03DirSetSharedVar(u8 vp_Index, u8 vp_Value);
u8 Tipc4_03DirGetSharedVar(u8 vp_Index);

// ---- SMS record (share 52) -----------------------------------------------
// Used records of the phone-memory SMS store, as the master counts them.
u16 Tipc5_04SMSGetNbMeUsedSlot_SharedMemory();
// Counts the used records of a local store image (200 records of 67 bytes,
// used when the first byte is not 0) and stores the count.
void Tipc5_03SMSSetNbMeUsedSlot_SharedMemory(const u8* pp_StoreImage);
enum : u16 { TIPC_SMS_ME_RECORDS = 200, TIPC_SMS_ME_RECORD_SIZE = 67 };

// ---- MMS record (share 356) -----------------------------------------------
// Identity and size of the block transfer under way.
void Tipc8_SetSharedTransfer(u32 vp_MsgId, u32 vp_DataSize);
u32 Tipc8_GetSharedMsgId();
u32 Tipc8_GetSharedDataSize();

// ---- Settings record (share 76) ------------------------------------------
typedef struct st_Ipc_ImeiParam {
  u8 v_hee_Tac[3];
  u8 v_hee_Fac;
  u8 v_hee_Snr[3];
  u8 v_hee_CheckDigit;
  u8 v_hee_CryptedIMEI[8];
} t_Ipc_ImeiParam;
static_assert(sizeof(t_Ipc_ImeiParam) == 16);

void Tipc10_03SettingSetSharedVar(u8 vp_Value);  // RF-off flag of this side
u8 Tipc10_04SettingGetSharedVar();
void Tipc10_06SetSlaveImei(const t_Ipc_ImeiParam* pp_Imei);
// The version record: software version, label, build time and date from
// a_MAT_Version 1-4, hardware version, production line, PC number and time.
void Tipc10_SetSwHwVersion();
void Tipc10_SetBuildSoftwareVersion(const char* pp_Text);
void Tipc10_SetBuildSoftwareLabel(const char* pp_Text);
void Tipc10_SetHwVersion(const char* pp_Text);
void Tipc10_SetMatTime(const char* pp_Text);
void Tipc10_SetMatDate(const char* pp_Text);
void Tipc10_SetLineName(const u8* pp_Name);  // 3 bytes
void Tipc10_SetPcNumber(u16 vp_Number);
void Tipc10_SetProdTime(const u8* pp_Time);  // 5 bytes
// Byte 120 of the settings shared memory: calibration section 3 still holds
// its defaults.
void Tipc10_SetCalCheck();

// Build texts of the version record: entries 1 (software version), 2
// (label), 3 (build time) and 4 (build date).
extern const char* const a_MAT_Version[5];

// ---- Security record (share 208) -----------------------------------------
// A SIM file row as the master reads it: file id high byte first, then one
// byte per status field.
typedef struct st_Dpram_FileStatus {
  u8 a_FileId[2];
  u8 v_Activation;
  u8 v_Invalidation;
  u8 v_InvBit3;
  u8 v_Rfu;
  u8 v_MandatoryFile;
  u8 v_AccessRead;
  u8 v_AccessWrite;
  u8 a_Reserved[3];
} t_Dpram_FileStatus;
static_assert(sizeof(t_Dpram_FileStatus) == 12);

// The shared security record (80 bytes in the dual-port RAM).
typedef struct st_tipc_SecInitSharedMemory {
  char a_name[20];
  u8 gv_PhoneLock_Master;
  u8 gv_Pin1Status_Master;
  u8 gv_Puk1Status_Master;
  u8 gv_ReceivedCheckEndInd;
  u8 a_Reserved24[4];
  u8 gv_Pin1Status_Slave;
  u8 gv_Puk1Status_Slave;
  u8 gv_Pin2Status_Slave;
  u8 gv_Puk2Status_Slave;
  char a_spe_ReconfValue[9];  // the remembered CHV1
  u8 a_Reserved41[3];
  t_Dpram_FileStatus a_upv_StatusOfFile_Slave_IndexFDN;
  t_Dpram_FileStatus a_upv_StatusOfFile_Slave_IndexSDN;
  t_Dpram_FileStatus a_upv_StatusOfFile_Slave_IndexCHV1;
} tipc_SecInitSharedMemory_t;
static_assert(sizeof(tipc_SecInitSharedMemory_t) == 80);

// Its writers' copy in RAM; a writer publishes what it changed.
extern tipc_SecInitSharedMemory_t* p_TipcSecInitSharedMemory;
// Copies this side's PIN/PUK states (bytes 28-31) and the FDN, SDN and CHV1
// file rows (44-79) into the dual-port RAM at share 208; the remembered
// CHV1 stays here (the shared record reserves its bytes).
void Tipc10_PublishSecurityRecord();
// Copies the master's fields (bytes 20 to 23: phone lock, PIN1 and PUK1
// states, check end received) from the dual-port RAM into the record.
void Tipc10_ReadMasterSecurityRecord();
// The link keeps the remembered CHV1 of the shared security record for
// the master.
void Set_SaveReconfValue();

// ---- Network record (share 320) ------------------------------------------
// MCC and MNC words of the IMSI in parameter block 0x0F4B, its 8 bytes, and
// the write-end flag set.
void tipc_04GetSlaveImsiMccMnc();
u16 tipc_17GetSimPlmnByMnc();
u16 tipc_17GetSimPlmnByMcc();
// Copies the 8 IMSI bytes of the record into pp_Out.
void tipc_18_GetSimSlaveImsi(u8* pp_Out);
void tipc_19Set_SlaveIMSI_Read(u8 vp_Flag);
u8 tipc_19Get_SlaveIMSI_Read();
bool tipc_20_SetSlaveImsiWriteTrue();
bool tipc_20_SetSlaveImsiWriteFalse();
u8 tipc_20_GetSlaveImsiWriteVariable();

// Offered every object the MMI receives, first: forwards what the master
// must see; 1 when the link has taken the message (the MMI then leaves it
// alone), 0 for a timer and for everything the MMI keeps.
struct st_RtkObject;
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject* pp_Object);
