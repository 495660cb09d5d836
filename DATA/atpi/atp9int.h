// The interpreter's own calls between its files.
#pragma once

#include <cstring>

#include "atp.h"
#include "upvi.h"

typedef struct st_atp_MmiPermissionParams {
  u8 v_EventDescription;
  const t_OperationDescriptor* p_OriginalState;
  const void* p_spc_AppiSetupRsp;
} t_atp_MmiPermissionParams;

// The task that hosts the interpreter and ATPCTM.
inline u8 atp9_Task() { return Rtk06_3DetermineTaskNumber(PROCESS_ATPCTM); }

// Sends a record through ATPCTM (ATPCTM's own messages straight to it).
template <rtk_MessageRecord T>
void atp_Out(u8 vp_To, t_OperationType vp_Op, const T& rp_Record, u16 vp_Length = sizeof(T)) {
  if (vp_Length < sizeof(T)) vp_Length = sizeof(T);
  alignas(8) u8 al_Buffer[64] = {};
  if (vp_Length > sizeof(al_Buffer)) return;
  std::memcpy(al_Buffer, &rp_Record, sizeof(T));
  atp5_350Send(vp_To, vp_Op, al_Buffer, vp_Length);
}

u8 atp1_ControlByte();
const t_OperationDescriptor* atp1_NextState();
const t_OperationDescriptor* atp1_CollectLine(const u8* pp_Data, u16 vp_Length);
const t_OperationDescriptor* atp1_PermissionRsp(u8 vp_InhibitActions);
const t_OperationDescriptor* atp1_SmsText(const u8* pp_Data, u16 vp_Length);
u16 atp1_LastCmd(const char** pp_Line);

// The text of +CMGS/+CMGW goes to this handler (the SMS commands'); its
// result: 0 wait for the supervisor, 4 ERROR, other values keep collecting.
extern u8 (*p_atp_SmsTextHandler)(const char* pp_Text, u16 vp_Length);
u8 atp9_SmsTextNotLanded(const char* pp_Text, u16 vp_Length);

// State-table handlers.
const t_OperationDescriptor* atp1_0SerialInput(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_1ConnectInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_2ConnectRsp(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_3ConnectRjt(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_4ConnectTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_5DisconnectRsp(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_6DisconnectInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_7SwitchOffReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_8KillComReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_9GetPermissionRsp(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_10AbortTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_11SimCard(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_12SimConfig(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_13QueryState(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_14SendString(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_15StatusInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_16DataToSendCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_17ProtSwitchRsp(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_18Consume(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_19Default(t_RtkObject* pp_Object);

// Command handlers built here (the others answer +CME ERROR: 4).
extern u8 v_atp_SCurrentRegister;
extern u8 v_atp_BattChg, v_atp_FieldStrength;
// APPI_ENV_KVRPL_SYNC_IND to the environment (atp5env.cpp).
void atp5_SendKvrplSync();
u8 atp5_SRegisterOfName(const char* pp_Name);  // "S7" -> 7; 255 when not a number
u8 atp5_109SetIfBoolean(u8 vp_Shift);
u8 atp5_3ECommand();
u8 atp5_12QCommand();
u8 atp5_11VCommand();
u8 atp5_14XCommand();
u8 atp5_17zCCommand();
u8 atp5_18zDCommand();
u8 atp5_43zKCommand();
u8 atp5_41SetIFCParameter();
u8 atp5_40SetICFParameter();
u8 atp5_6SetIPRParameter();
u8 atp5_56WCommand();
u8 atp5_19SetSParameter();
u8 atp5_15ZCommand();
u8 atp5_16zFCommand();
u8 atp5_35zWCommand();
u8 atp5_34zVCommand();
u8 atp5_39ICommand();
u8 atp5_67GCAPCommand();
u8 atp5_30CGMICommand();
u8 atp5_31CGMMCommand();
u8 atp5_32CGMRCommand();
u8 atp5_27SetCMEEParameter();
u8 atp5_48SetCSCSParameter();
u8 atp5_36SetCREGParameter();
u8 atp5_99IgnoredCommand();
u8 atp9_NotLanded();

// Read and test handlers.
u8 atp3_1CRLPTestCmd();
u8 atp3_2CRLPReadCmd();
u8 atp3_3IPRTestCmd();
u8 atp3_4IPRReadCmd();
u8 atp3_5FCLASSTestCmd();
u8 atp3_6FCLASSReadCmd();
u8 atp3_7FRH_FTHReadTestCmd();
u8 atp3_8FRM_FTMTestCmd();
u8 atp3_9FRM_FTMReadCmd();
u8 atp3_10CBSTTestCmd();
u8 atp3_11CBSTReadCmd();
u8 atp3_12SReadCmd();
u8 atp3_13CMODReadCmd();
u8 atp3_14CMODTestCmd();
u8 atp3_15BooleanTestCmd();
u8 atp3_16CRCReadCmd();
u8 atp3_17CRReadCmd();
u8 atp3_18CSTATestCmd();
u8 atp3_19CSTAReadCmd();
u8 atp3_20CPBSTestCmd();
u8 atp3_25CMEETestCmd();
u8 atp3_26CMEEReadCmd();
u8 atp3_27CREGTestCmd();
u8 atp3_31CBCTestCmd();
u8 atp3_32ICFTestCmd();
u8 atp3_33ICFReadCmd();
u8 atp3_34IFCTestCmd();
u8 atp3_35IFCReadCmd();
u8 atp3_36CSQTestCmd();
u8 atp3_37CINDTestCmd();
u8 atp3_38CINDReadCmd();
u8 atp3_39CMERTestCmd();
u8 atp3_40CMERReadCmd();
u8 atp3_41CMECTestCmd();
u8 atp3_42CMECReadCmd();
u8 atp3_44CSCSTestCmd();
u8 atp3_45CSCSReadCmd();
u8 atp3_46CMGLTestCmd();
u8 atp3_49CSMSTestCmd();
u8 atp3_50CSMSReadCmd();
u8 atp3_51CPMSTestCmd();
u8 atp3_53CPASTestCmd();
u8 atp3_54CMGFTestCmd();
u8 atp3_55CMGFReadCmd();
u8 atp3_56CSCAReadCmd();
u8 atp3_58CSDHTestCmd();
u8 atp3_59CSDHReadCmd();
u8 atp3_60SettingsTetCmd();
u8 atp3_62CProtCmd();
u8 atp3_63CNMITestCmd();
u8 atp3_64CNMIReadCmd();

// ---- SIM, phone status and network (atp5net.cpp) ------------------------------------
// The cause that starts a supervisor's refusal or no-registration indication.
typedef struct st_atp_CauseBody {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_RegState;
} t_atp_CauseBody;

enum : u8 { ATP_NB_CPIN_TEXTS = 5 };
extern const char* const p_atp_CpinParam[ATP_NB_CPIN_TEXTS];
extern u8 v_atp_CREGstat, v_atp_CGREGstat;
extern u16 v_atp_LacIdentity, v_atp_CellIdentity, v_atp_VisitedMcc, v_atp_VisitedMnc;
extern u8 v_atp_Pin1Status, v_atp_Pin2Status, v_atp_Password1Status, v_atp_Password2Status;
extern u16 v_atp_AddCpinInfo;
extern u8 v_atp_CauseSelect, v_atp_CauseValue, v_atp_CopsFormat, v_atp_AbortCmd;

// The extended error vp_Error as the command's result.
u8 atp5_117ReturnCMEError(u16 vp_Error);
// Sends +CME ERROR vp_Error as the final result.
void atp1_CmeResult(u16 vp_Error);
void atp1_115SendCregInd(u8 vp_Stat);
struct t_gda_DateBitField;
struct t_gda_TimeZone;
bool atp5_ParseClock(const char* pp_Text, u8 vp_Length, t_gda_DateBitField* pp_Date, t_gda_TimeZone* pp_Zone);
u16 atp1_127FillDate(u16 pos, const t_gda_DateBitField& rp_Date, t_gda_TimeZone sp_Zone);

u8 atp5_200SetCPINParameter();
u8 atp5_201CPINTestCmd();
u8 atp5_202CPINReadCmd();
u8 atp5_53CPASCommand();
u8 atp5_38CBCParameter();
u8 atp5_46CCLKCommand();
u8 atp3_43CCLKReadCmd();
u8 atp5_37SetCOPSParameter();
u8 atp3_29COPSTestCmd();
u8 atp3_30COPSReadCmd();
u8 atp3_28CREGReadCmd();
u8 atp5_78SetCGREGParameter();
u8 atp3_80CGREGTestCmd();
u8 atp3_81CGREGReadCmd();
u8 atp5_44CMERSetCmd();
u8 atp5_45CMECSetCmd();
u8 atp5_42CEERCommand();
u8 atp5_81CIMICommand();
u8 atp5_352BandSelectionCmd();
u8 atp5_70CProtSetCmd();

const t_OperationDescriptor* atp1_27RegisterInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_28PapStatusCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_32NetAvailablePlmn(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_33BattFieldStatusInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_34NetRegistrationErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_36GetDateTimeCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_210SecPinStatusCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_211SecPinVerifyCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_212SecPinVerifyErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_213SecPinUnblockCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_214SecPinUnblockErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_215SecPinVerifyInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_216SecPinUnblockInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_217AccPinStatusInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_220NetRestartCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_OkCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_CmeErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_ClockSetupErr(t_RtkObject* pp_Object);

// ---- Phonebook (atp5pbk.cpp) ------------------------------------------------------------
extern u16 v_atp_First, v_atp_LastIndex;
u16 atp5_113GetListType(const char* pp_Name);
u8 atp5_9SetCPBSParameter();
u8 atp3_22ReqStorageInfo();
u8 atp5_28CNUMCommand();
u8 atp3_206SendListStatusReq(u16 vp_ListType);
u8 atp3_204FillSendCPBSReadRsp(u32 vp_Used, u32 vp_Total);
u8 atp3_205FillSendCPBRTestRsp(u32 vp_First, u32 vp_Total, u32 vp_NumberLength, u32 vp_TextLength);
u8 atp3_208FillSendCPBWTestRsp(u32 vp_First, u32 vp_Total, u32 vp_NumberLength, u32 vp_TextLength);
void atp3_210FillCnumCmd();
void atp1_125DirReadNextReq(u16 vp_Record, const char* pp_Searched, u8 vp_Alphabet, u16 vp_ListType);
u8 atp5_24SetCPBRParameter(u32 vp_Entries);
u8 atp5_25SetCPBFParameter(u32 vp_MaxText);
u8 atp5_26SetCPBWParameter(u32 vp_Entries, u32 vp_NumberLength, u32 vp_MaxText);
u8 atp5_111WriteNewEntry(u16 vp_ListType, u8 vp_Record, const char* pp_Number, u8 vp_Type, u32 vp_MaxText);
void atp5_114SendCPBRResponse(u32 vp_Index, const char* pp_Number, u32 vp_Type);
struct st_spd_RecordAppi;
u16 atp1_120FillCnumResult(u16 pos, const st_spd_RecordAppi& rp_Record);
void atp1_121GetPhoneNumber(const char* pp_Number);
u16 atp1_122CheckEmergencyRecord(u32 vp_Count);
u8 atp5_29DirectDialCommand();
u8 atp5_47FillDirectDiallingCmd(u32 vp_Entries, u32 vp_MaxText);
const t_OperationDescriptor* atp1_19DirListStatusCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_20DirListStatusErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_21DirReadCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_22DirReadErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_25EmergencyCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_DirSaveCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_DirDeleteCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_DirRecordErr(t_RtkObject* pp_Object);
