// Inter-processor link: the fatal cause for the master, what the master
// wrote into the shared-memory record, and the shared security record.
#pragma once

#include "rtkgener.h"

// Writes the fatal cause into the shared-memory record and raises the
// master's interrupt.
void dpram_send_BDCause(u32 vp_Code);
u8 Tipc7_21GetStartType();   // byte 26: the start type
u8 Tipc7_23GetRamumpOn();    // byte 27: the RAM-dump flag
u32 Tipc7_25GetBDCause();    // bytes 20-23: the master's fatal cause
u8 Tipc7_27GetJackInitState();  // byte 28: a headset was plugged at the start
// Byte 120 of the settings shared memory: calibration section 3 still holds
// its defaults.
void Tipc10_SetCalCheck();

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
  u8 v_Reserved20;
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

extern tipc_SecInitSharedMemory_t* p_TipcSecInitSharedMemory;

// Tells the master whether a SIM is present (1) or not (0).
void dpram_send_SIM_NO(u8 vp_Present);

// The SIM start-up's news for the master: the IMSI has been read (1) or
// not; the MCC and MNC of the stored IMSI taken over; the IMSI not yet
// written (at the SIM phase).
void tipc_19Set_SlaveIMSI_Read(u8 vp_Flag);
void tipc_04GetSlaveImsiMccMnc();
bool tipc_20_SetSlaveImsiWriteFalse();
// The link keeps the remembered CHV1 of the shared security record for
// the master.
void Set_SaveReconfValue();

// Offered every object the MMI receives, first: forwards what the master
// must see; 1 when the link has taken the message (the MMI then leaves it
// alone), 0 for a timer and for everything the MMI keeps.
struct st_RtkObject;
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject* pp_Object);
