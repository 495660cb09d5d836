// The interpreter's own calls between its files.
#pragma once

#include <cstring>

#include "atp.h"
#include "dcmi.h"
#include "upvi.h"

// Holds plain pointers and no copies, so the state table and the setup response they point to must
// still exist when the permission answer is handled.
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
  // A length shorter than the record is raised to its size, so a record is never sent in part. A
  // longer one is allowed, for messages with more bytes behind the record.
  if (vp_Length < sizeof(T)) vp_Length = sizeof(T);
  // Bytes between the record's end and vp_Length go out as zeros. Records are limited to 64 bytes,
  // and a longer length sends nothing at all, so a new message type must fit.
  alignas(8) u8 al_Buffer[64] = {};
  if (vp_Length > sizeof(al_Buffer)) return;
  std::memcpy(al_Buffer, &rp_Record, sizeof(T));
  atp5_350Send(vp_To, vp_Op, al_Buffer, vp_Length);
}

// A received message's record, as much of it as came (the rest zero);
// a timer gives an all-zero record.
template <class T>
T atp_Body(t_RtkObject* pp_Object) {
  // Zeroed first because the copy below may fill only part of it: fields beyond the received
  // length read as 0.
  T sl_Body{};
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return sl_Body;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The copy starts at the message header, so T must begin with that header and v_Length must
  // count it. Of a 12-byte message a 20-byte T gets 12 bytes and 8 zeros; of a 30-byte message it
  // gets the first 20.
  const u16 n = m->v_Length < sizeof(T) ? m->v_Length : static_cast<u16>(sizeof(T));
  std::memcpy(static_cast<void*>(&sl_Body), m, n);
  return sl_Body;
}

u8 atp1_ControlByte();
const t_OperationDescriptor* atp1_NextState();
const t_OperationDescriptor* atp1_CollectLine(const u8* pp_Data, u16 vp_Length);
const t_OperationDescriptor* atp1_PermissionRsp(u8 vp_InhibitActions);
const t_OperationDescriptor* atp1_SmsText(const u8* pp_Data, u16 vp_Length);
// The line is handed out as a pointer through pp_Line and not copied into a buffer of the
// caller's.
u16 atp1_LastCmd(const char** pp_Line);
// MAPI_ATPCTM_COMMAND_END_IND with the result code (21: the line ended with
// no final result).
void atp1_CommandEnd(u8 vp_Code);
// Keeps the rest of a line (up to its S3) to run after the waiting command;
// length 0 forgets it.
void atp1_SetLineRest(const char* pp_Rest, u16 vp_Length);

// The text of +CMGS/+CMGW goes to this handler (the SMS commands'); its
// result: 0 wait for the supervisor, 4 ERROR, other values keep collecting.
extern u8 (*p_atp_SmsTextHandler)(const char* pp_Text, u16 vp_Length);
// Has the same signature as p_atp_SmsTextHandler, so it can be stored there.
u8 atp9_SmsTextNotLanded(const char* pp_Text, u16 vp_Length);

// State-table handlers.
const t_OperationDescriptor* atp1_0SerialInput(t_RtkObject* pp_Object);
// Handlers take the received object and return the state to go to. The phonebook's handlers, for
// instance, return a_atp_SpvWait while an answer is still due and a_atp_Idle once the command has
// ended. The object can be a timer as well as a message, so the body is best read through
// atp_Body, which checks this first.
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
// 255 is kept as the failure value, so callers must test for it before using the result as a
// register number.
u8 atp5_SRegisterOfName(const char* pp_Name);  // "S7" -> 7; 255 when not a number
u8 atp5_109SetIfBoolean(u8 vp_Shift);
// Command handlers take no arguments; the phonebook code shows the pattern, reading the current
// command and its parameters through Cmd, Has and Param. The returned code alone does not say that
// a command is over: atp6_70SMPBStatusReq returns ATP_OK but sets v_atp_ReturnState to
// ATP_RET_SPV_WAIT, and the final result follows from a state-table handler.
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
u8 atp5_33CGSNCommand();
u8 atp5_27SetCMEEParameter();
u8 atp5_48SetCSCSParameter();
u8 atp5_36SetCREGParameter();
u8 atp5_99IgnoredCommand();
// Shares the signature of the command handlers, so it can take the place of any of them.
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

// ---- Factory and test commands (atp5fact.cpp) ------------------------------------------
// The DSP version TEST reports (the DSP's own read unless a test replaces it).
extern u16 (*p_atp_ReadDspVersion)();
// Requests to the cyclic and environment processes (atp5light.cpp).
void atp5_SendMainLight(bool vp_On);
// Takes a number where atp5_SendMainLight takes a bool, so values other than 0 and 1 reach it
// unchanged.
void atp5_SendKeyLight(u8 vp_On);
void atp5_SendPartTest(u8 vp_Value);
void atp5_SendHwModuleTest();
u8 atp5_600KeyCommand();
u8 atp5_717KeyTraceOnOff();
u8 atp5_712KeyCheckCmdOn();
u8 atp5_713KeyCheckCmdOff();
// Unlike its neighbours this is a state-table handler: it takes a received object and returns the
// next state, not a result code.
const t_OperationDescriptor* atp5_715KeyTrace(t_RtkObject* pp_Object);
u8 atp5_502SleepModeOnOffCmd();
u8 atp5_400TestCmd();
u8 atp5_353SWVERCmd();
u8 atp5_710ImeiNumCmd();
u8 atp5_4405SOSTestCmd();
u8 atp5_500TraceEnCmd();
u8 atp5_501BlockingResetCmd();
u8 atp5_701BackLightOnSetCmd();
u8 atp5_702BackLightOffSetCmd();
u8 atp5_703KeyLedOnSetCmd();
u8 atp5_704KeyLedOffSetCmd();
u8 atp5_705VibOnSetCmd();
u8 atp5_706VibOffSetCmd();
u8 atp5_707TestModeOnSetCmd();
u8 atp5_708TestModeOffSetCmd();
u8 atp5_709SimpleTestSetCmd();
u8 atp5_714BlueToothTest();
u8 atp5_79GprsCellSetCmd();
u8 atp3_82GprsCellReadCmd();
u8 atp6_1INFOCmd();

// ---- Phone-memory phonebook "ME" (atp6smpb.cpp) ----------------------------------------
u8 atp6_70SMPBStatusReq(u16 vp_ListType);
// D>: the number found (empty: +CME ERROR: 22) becomes the dial command.
const t_OperationDescriptor* atp1_DirectDialNumber(const char* pp_Number);
// The second step of each phone-memory command. It stores the card count, then does the work of
// +CPBS, +CPBR, +CPBW or D>, because index checks need a current count. Any other command that
// arrives here ends with ERROR.
const t_OperationDescriptor* atp6_71SMPBStatusCnf(t_RtkObject* pp_Object);
// The status request failed, so none of the command's own work has started. The cause becomes the
// extended error.
const t_OperationDescriptor* atp6_SMPBStatusErr(t_RtkObject* pp_Object);
// Prints the card and asks for the next one until the last index is reached, so it runs once per
// card. For D> it passes the card's first number to atp1_DirectDialNumber instead.
const t_OperationDescriptor* atp6_75SMPB_CPBRSetCnf(t_RtkObject* pp_Object);
// A refused read ends a +CPBR listing with OK, but a D> with the extended error.
const t_OperationDescriptor* atp6_76SMPB_CPBRSetErr(t_RtkObject* pp_Object);
// Takes the confirmation of a save as well as that of a deletion, in spite of its name, and
// answers with the card's index followed by OK.
const t_OperationDescriptor* atp6_79SMPB_CPBWDeleteCnf(t_RtkObject* pp_Object);
// Reports the cause of a refused save or deletion as the extended error. Under any other command
// the message is ignored and the wait goes on.
const t_OperationDescriptor* atp6_80SMPB_CPBWErr(t_RtkObject* pp_Object);

// ---- PC companion's organiser and call logs (atp6org.cpp) ------------------------------
u8 atp6_2SCXRSetCmdReq();
u8 atp6_4SCXRReadCmdReq();
u8 atp6_6SCXWSetCmdReq();
u8 atp6_8SCXDSetCmdReq();
u8 atp6_10TOXRSetCmdReq();
u8 atp6_12TOXRReadCmdReq();
u8 atp6_14TOXWSetCmdReq();
u8 atp6_16TOXDSetCmdReq();
u8 atp6_18ANXRSetCmdReq();
u8 atp6_20ANXRReadCmdReq();
u8 atp6_22ANXWSetCmdReq();
u8 atp6_24ANXDSetCmdReq();
u8 atp6_26RCXRSetCmdReq();
u8 atp6_28RCXRReadCmdReq();
u8 atp6_30RCXWSetCmdReq();
u8 atp6_32RCXDSetCmdReq();
u8 atp6_34LOXRSetCmdReq();
u8 atp6_36LOXRReadCmdReq();
u8 atp6_38LOXDSetCmdReq();
u8 atp6_40LOXESetCmdReq();
u8 atp6_42LOXTSetCmdReq();
u8 atp6_44LOXCSetCmdReq();
// The confirmation of a set request carries the request's number plus one: 2 is paired with 3, 10
// with 11, 18 with 19 and 26 with 27.
const t_OperationDescriptor* atp6_3SCXRSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_11TOXRSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_19ANXRSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_27RCXRSetCmdCnf(t_RtkObject* pp_Object);
// Status of schedules, to-do items and anniversaries; of call reminders.
const t_OperationDescriptor* atp6_5SchReadCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_29RCXRReadCmdCnf(t_RtkObject* pp_Object);
// The one write confirmation declared for the four requests SCXW, TOXW, ANXW and RCXW. The
// deletion handler below likewise stands alone against SCXD, TOXD, ANXD and RCXD, so a change to
// either can touch four commands.
const t_OperationDescriptor* atp6_7SchWriteCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_9SchDeleteCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_35LOXRSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_37LOXRReadCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_39LOXResultCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_43LOXTSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_45LOXCSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_LOXRefused(t_RtkObject* pp_Object);

// ---- PC companion's files (atp6fs.cpp) -------------------------------------------------
// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, start 0xFFFFFFFF, complemented).
extern const u32 atp_crcTable[256];
// With the parameters above, the nine ASCII digits 123456789 give 0xCBF43926, and an empty input
// gives 0.
u32 atp6_64FileCRCCheck(const u8* pp_Data, u32 vp_Length);
u8 atp6_46FSIFSetCmdReq();
u8 atp6_48FSCDSetCmdReq();
u8 atp6_50FSCDReadCmdReq();
u8 atp6_51FSDISetCmdReq();
u8 atp6_53FSDLSetCmdReq();
u8 atp6_56FSFESetCmdReq();
u8 atp6_58FSFRSetCmdReq();
u8 atp6_61FSFWSetCmdReq();
u8 atp6_65FSSLSetCmdReq();
u8 atp6_67FSCISetCmdReq();
// These names also use the request's number plus one, 46 with 47 or 58 with 59. The read of FSCD
// is the exception: request and confirmation both have number 50, and only Req and Cnf tell them
// apart.
const t_OperationDescriptor* atp6_47FSIFSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_49FSCDSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_50FSCDReadCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_52FSDISetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_54FSDLSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_57FSFESetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_59FSFRSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_62FSFWSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_66FSSLSetCmdCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp6_68FSCISetCmdCnf(t_RtkObject* pp_Object);
// The PC's bytes while a list, a download or an upload runs.
const t_OperationDescriptor* atp6_55ListOfFileDownload(const u8* pp_Data, u16 vp_Length);
// These functions take raw bytes and a length where state-table handlers take a t_RtkObject, so
// they cannot be entered in a state table themselves: a handler has to unpack the message and call
// them.
const t_OperationDescriptor* atp6_60FSFRFileDownload(const u8* pp_Data, u16 vp_Length);
const t_OperationDescriptor* atp6_63FSFWFileUpload(const u8* pp_Data, u16 vp_Length);
const t_OperationDescriptor* atp6_FileData(const u8* pp_Data, u16 vp_Length);
// Ends a transfer: the flags cleared, the file buffer released.
void atp6_EndFileTransfer();

// ---- SIM, phone status and network (atp5net.cpp) ------------------------------------
// The cause that starts a supervisor's refusal or no-registration indication.
typedef struct st_atp_CauseBody {
  // The header must stay first and the fields in the order of the message, because a received
  // message is copied over the structure from its header on. If read with atp_Body, a field the
  // message is too short for is 0.
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_RegState;
} t_atp_CauseBody;

// Gives the bound of the array below, so it has to change together with the array's list of texts.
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
// Declared only by name to keep the organiser's header out of this one. A file that calls or
// defines atp1_127FillDate needs the full t_gda_TimeZone, because the zone is passed by value.
struct t_gda_DateBitField;
struct t_gda_TimeZone;
bool atp5_ParseClock(const char* pp_Text, u8 vp_Length, t_gda_DateBitField* pp_Date, t_gda_TimeZone* pp_Zone);
// Takes the write position in the result line and returns the next one, the form that lets such
// calls be nested or chained.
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
// vp_Record has 8 bits here while atp1_125DirReadNextReq takes 16: a record number of 256 would
// arrive as 0, so callers must stay within 255.
u8 atp5_111WriteNewEntry(u16 vp_ListType, u8 vp_Record, const char* pp_Number, u8 vp_Type, u32 vp_MaxText);
void atp5_114SendCPBRResponse(u32 vp_Index, const char* pp_Number, u32 vp_Type);
// The name alone is enough here, since the declarations below use the record only by reference or
// pointer.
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
// The name of a short message's address: the phonebook asked (list types
// 3, search by number) and its answer taken for the message waiting.
void atp1_140SearchAlphaInPhonebook(const char* pp_Number, u16 vp_ListType = 0x0003);
bool atp1_SmsNameAwaited();
// A search of both lists refused for the state of one (a card without
// fixed dialling): asked again of the card's list alone; false when not.
bool atp1_SmsNameRetry(u8 vp_Cause, u16 vp_ListType, const char* pp_Searched);
const t_OperationDescriptor* atp1_SmsNameAnswer(const struct st_spd_RecordAppi* pp_Record);
// A phonebook answer in a state without a command: only a name awaited takes it.
const t_OperationDescriptor* atp1_SmsNameInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_25EmergencyCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_DirSaveCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_DirDeleteCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_DirRecordErr(t_RtkObject* pp_Object);

// ---- Settings helpers (atp1proc.cpp) --------------------------------------------------------
// One-byte blocks (S-registers aside): read, and write marked for the save.
u8 atp_GetByte(u16 vp_Block);
void atp_SetByte(u16 vp_Block, u8 vp_Value);
// A block changed in place in the RAM image, saved with the line's blocks.
void atp_MarkBlock(u16 vp_Block);
void atp1_StartConnectTimer();
// The timer to stop is chosen by an operation type, not by a handle, so there is nothing for the
// caller to keep from the start.
void atp1_StopTimer(t_OperationType vp_Op);
void atp1_SendDisconnectInd();

// ---- Calls and data connections (atp5call.cpp) -----------------------------------------------
// Fields of block 0x1101 (bit positions of their lowest bits).
enum : u8 {
  // Only the lowest bits are given; a field can reach up to the next shift. That leaves at most 8
  // bits for TOA, 4 for RATE, 3 for ITC, 2 for CE and CMOD and one each for SYNC, TMODE and CRC. A
  // larger value spills into its neighbour: a rate of 16 shifted by 19 sets bit 23, which belongs
  // to TOA. CR is the top bit of a 32-bit word, so shift it as an unsigned value.
  ATP_SHIFT_CR = 31, ATP_SHIFT_TOA = 23, ATP_SHIFT_RATE = 19, ATP_SHIFT_SYNC = 18, ATP_SHIFT_TMODE = 17,
  ATP_SHIFT_ITC = 14, ATP_SHIFT_CE = 12, ATP_SHIFT_CRC = 11, ATP_SHIFT_CMOD = 9, ATP_SHIFT_CGREG = 3,
};
enum : u16 {
  ATP_BLOCK_CRLP_IWS = 0x1106, ATP_BLOCK_CAUSE_SELECT = 0x110A, ATP_BLOCK_CAUSE = 0x110B,
  ATP_BLOCK_CONTEXTS = 0x111C, ATP_BLOCK_SETUP = 0x0700,
};
// ATP_NO_CALL marks the absence of a call and so cannot serve as a call id. The two sizes are used
// differently: a_atp_PhoneNumber adds a byte to ATP_NUMBER_SIZE and has 43, while a_atp_DTMF is
// exactly ATP_DTMF_SIZE, also 43.
enum : u8 { ATP_NO_CALL = 255, ATP_CALL_ALERTING = 17, ATP_NUMBER_SIZE = 42, ATP_DTMF_SIZE = 43 };
// atp5_132SendResponse codes.
enum : u8 { ATP_RSP_CONNECT = 1, ATP_RSP_NO_CARRIER = 3, ATP_RSP_CTX_RELEASED = 7 };

extern u8 v_atp_CurrentCallId, v_atp_DebugBearer, v_atp_PCDisconnectCallId, gv_atp_IncomingCallFlag;
extern char a_atp_DTMF[ATP_DTMF_SIZE];
extern char a_atp_PhoneNumber[ATP_NUMBER_SIZE + 1];
// Declared without a bound, so sizeof cannot be used on it from this declaration; the length must
// come from the text itself.
extern const char k_atp_DebugBearerCode[];

void atp5_101FillBcList(t_upv_BcList* pp_Bc);
u8 atp5_103FillLlcList(u8* pp_Llc);  // the first entry's length (6 bytes at most)
u8 atp5_100SetUpCall(const char* pp_Dial, u8 vp_Length);
u8 atp5_137DisconnectNextCSCall();
void atp5_108DisconnectCall();
// The codes for CONNECT and NO CARRIER equal the numeric results of V.250, 1 and 3.
// ATP_RSP_CTX_RELEASED does not follow that list, where 7 means BUSY, so the codes must not be
// sent on as numeric results without a look at each.
void atp5_132SendResponse(u8 vp_Code);
void atp5_ComInfoInd(u8 vp_ComId, u8 vp_ComType, const char* pp_Info);
void atp5_ComIdInd(t_OperationType vp_Op, u8 vp_ComId);
void atp1_133InitCallVariable();
void atp1_130StopAllTimers();
void atp1_114SendCrResult();
// The first bearer's octets to the PC (bearer debugging).
void atp1_148DisplayBearer(const t_upv_BcList* pp_Bc);
// The offered list is only read; the outcome for the bearer goes into pp_Answer, which the caller
// provides.
u8 atp1_105BearerNegociation(const t_upv_BcList* pp_Offered, t_upv_BcList* pp_Answer);
bool atp1_160BearerSupported(const t_upv_BcList* pp_Bc);
bool atp1_149CheckIfBearerIsSpeech(const t_upv_BcList* pp_Bc);

u8 atp5_1DCommand();
u8 atp5_2ACommand();
u8 atp5_5HCommand();
u8 atp5_13OCommand();
u8 atp5_10SetCBSTParameter();
u8 atp5_4SetCRLPParameter();
u8 atp5_20SetCMODParameter();
u8 atp5_7SetFCLASSParameter();
u8 atp5_23SetCRParameter();
u8 atp5_22SetCRCParameter();
u8 atp5_8SetCSTAParameter();

// The number in a handler's name does not identify it: atp1_2SetupCnf stands beside
// atp1_2ConnectRsp, and atp1_4IncomingCall beside atp1_4ConnectTimer. Search for the full name
// when you change a state table.
const t_OperationDescriptor* atp1_2SetupCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_8SetupErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_61MoProceedInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_3ConnectInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_15DsmConnectInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_7DisconnectInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_11DisconnectCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_12DisconnectErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_41DsmDisconnectInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_17CompletionTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_43AbortMoCall(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_4IncomingCall(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_42DisconnectFromMMI(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_37MTCallDisconnectDtrOff(t_RtkObject* pp_Object);
// A call alerts for the PC: RING (+CRING with +CRC) every 542 ticks, S1
// counts the rings and returns to 0 867 ticks after they stop.
void atp1_RingNow();
const t_OperationDescriptor* atp1_UserAlertInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_RingTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_S1ResetTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_AnswerCnf(t_RtkObject* pp_Object);

// ---- GPRS (atp5gprs.cpp) ------------------------------------------------------------------------
enum : u8 { ATP_NB_CIDS = 3, ATP_APN_SIZE = 100, ATP_STORED_APN = 63, ATP_CONTEXT_RECORD = 68 };
// Context states.
enum : u8 {
  // The values do not rise with the progress of a context: 3 has no name, and ATP_CTX_CLEANUP at 4
  // lies between ATP_CTX_ACTIVATED and ATP_CTX_ACTIVE. States must therefore be compared for
  // equality and not by size. Zero is inactive, so a cleared state field already has a valid
  // value.
  ATP_CTX_INACTIVE = 0, ATP_CTX_REQUESTED = 1, ATP_CTX_ACTIVATED = 2, ATP_CTX_CLEANUP = 4, ATP_CTX_ACTIVE = 5,
  ATP_CTX_PPP_OPENING = 6, ATP_CTX_PPP_OPEN = 7, ATP_CTX_PPP_CLOSING = 8, ATP_CTX_RELEASED = 9,
  ATP_CTX_DEACTIVATING = 10,
};
// v_DefMask bits.
enum : u32 {
  // ATP_DEF_CONTEXT is the sum of type, APN, address and both compressions: 0x01 + 0x02 + 0x04 +
  // 0x10 + 0x20 = 0x37. The confirmed address, 0x08, is left out of it.
  ATP_DEF_TYPE = 0x01, ATP_DEF_APN = 0x02, ATP_DEF_ADDRESS = 0x04, ATP_DEF_ADDRESS_CNF = 0x08,
  ATP_DEF_DCOMP = 0x10, ATP_DEF_HCOMP = 0x20, ATP_DEF_CONTEXT = 0x37, ATP_DEF_QOS_REQ = 0x1F0000,
  // Each quality-of-service mask is five bits wide and sits directly above the one before:
  // requested in bits 16 to 20, minimum in 21 to 25, confirmed in 26 to 30. Shifting one mask left
  // by 5 gives the next.
  ATP_DEF_QOS_MIN = 0x3E00000, ATP_DEF_QOS_CNF = 0x7C000000,
};
// Open commands: +CGDATA, D*98, D*99.
enum : u8 { ATP_OPEN_CGDATA = 0, ATP_OPEN_D98 = 1, ATP_OPEN_D99 = 2, ATP_OPEN_RELEASED = 3 };

// One context's whole definition and state. The requested and the confirmed values are kept side
// by side, and v_DefMask has separate bits for them, so a confirmation need not overwrite what was
// asked for.
typedef struct st_atp_PDP_Param {
  u8 v_PDP_Active;
  u8 v_PDP_type;
  u8 v_DComp;
  u8 v_HComp;
  u8 v_Locked;
  u8 v_Nsapi;
  u8 v_DCMInstance;
  u8 v_OpenCommand;
  // Made of ATP_DEF_ bits. It tells a value that was never given from one that is given as zero,
  // which the fields themselves cannot show.
  u32 v_DefMask;
  u8 a_PDPAddressReq[4];
  u8 a_PDPAddressCnf[4];
  // The extra byte is for the closing zero: an APN can have up to ATP_APN_SIZE, that is 100,
  // characters.
  char a_Apn[ATP_APN_SIZE + 1];
  t_Qos s_QosReq, s_QosMin, s_QosCnf;
} t_atp_PDP_Param;

// The one pending GPRS request: an activation list or a data session.
typedef struct st_atp_SavedParams {
  // There is only one such record, so an activation list and a data session cannot be pending
  // together. v_Kind must be looked at before v_State, whose meaning depends on it.
  u8 v_Used;
  u8 v_Kind;   // 0 activation list, 1 data session
  u8 v_State;  // activation list: 0 or 1; data session: its open command
  u8 v_Count;  // cids left in the list
  u8 v_Cid;    // data session
  // Has room for 8 entries, more than the three contexts there are, so v_Count must stay within 8.
  // A data session uses v_Cid instead.
  u8 a_Cids[8];
} t_atp_SavedParams;

// Indexed from 0 to 2 while cids run from 1 to 3, so using a cid directly as the index would pick
// the wrong context, and for cid 3 would leave the array. Go through atp_Ctx.
extern t_atp_PDP_Param s_atp_PDP_Param[ATP_NB_CIDS];
extern t_atp_SavedParams s_atp_SavedParams;
extern u8 v_atp_PDP_ClosingAction, v_atp_ActivationError, v_atp_ActionUponAttach, v_atp_GPRS_Attach_State,
    v_atp_DefaultCid, v_atp_LastActivatedCid, v_atp_FirstStart, v_atp_SMS_Bearer;

// Returns a reference, so changes made through it act on the table itself. A reference has no way
// to report a bad cid, so the caller must have a valid one before the call.
t_atp_PDP_Param& atp_Ctx(u8 vp_Cid);  // cid 1 to 3
u8 atp_GprsClass();
u8 atp5_136CheckCid(const t_atp_ParamList& rp_Param);
void atp5_134SendGprsSwitchClassReq(u8 vp_Class, u8 vp_PdpActivation);
u8 atp5_135ActDeactPDPContexts();
void atp5_131StartGPRSDataCom(u8 vp_Cid, u8 vp_OpenType);
void atp5_133CloseAllContexts();
u8 atp5_GprsDial();
u8 atp1_162CountPdpInState(u8 vp_State);
u8 atp1_166CountOpenedCtxt();
void atp1_164ResetCtxtOrProfile(u8 vp_Cid, u8 vp_What);
void atp1_165StartByteCounterTimer();
void atp1_163SendCgregInd(u8 vp_Stat);
void atp1_103LoadContexts();

u8 atp5_72CGDCONTSetCmd();
u8 atp5_71CGQREQSetCmd();
u8 atp5_73CGACTSetCmd();
u8 atp5_74CGDATASetCmd();
u8 atp5_77CGATTSetCmd();
u8 atp5_75CGSMSSetCmd();
u8 atp5_76CGCLASSSetCmd();
u8 atp3_65CGQREQTestCmd();
u8 atp3_66CGQREQReadCmd();
u8 atp3_67CGDCONTTestCmd();
u8 atp3_68CGDCONTReadCmd();
u8 atp3_69CGACTTestCmd();
u8 atp3_70CGACTReadCmd();
u8 atp3_71CGDATATestCmd();
u8 atp3_72CGPADDRTestCmd();
u8 atp3_73CGPADDRReadCmd();
u8 atp3_74CGSMSTestCmd();
u8 atp3_75CGSMSReadCmd();
u8 atp3_76CGCLASSTestCmd();
u8 atp3_77CGCLASSReadCmd();
u8 atp3_78CGATTTestCmd();
u8 atp3_79CGATTReadCmd();
// The name is handed back as a pointer stored in *pp_NameOut and not as copied text, so the caller
// supplies no text buffer.
u8 atp3_217ConvertClass(u8 vp_Class, const char* pp_Name, bool vp_ToClass, const char** pp_NameOut);

const t_OperationDescriptor* atp1_83ProcessDCMResponse(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_84DcmAsyncStopTransactionInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_80PPPOpenCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_81PPPCtxtClosed(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_87NetSwitchClassCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_86NetSwitchClassCnfIdle(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_88NetSwitchClassInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_90ByteCountTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_91MapiDcmReadCounterCnf(t_RtkObject* pp_Object);
