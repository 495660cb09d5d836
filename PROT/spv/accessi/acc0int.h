// What the parts of ACC share: its tables, its variables and its helpers.
#pragma once

#include <cstring>

#include "accessi.h"

// ---------------------------------------------------------------- tables (acc0tab.cpp)

enum : u8 { ACC_TRANSPARENT = 1, ACC_LINEAR = 2, ACC_CYCLIC = 3, ACC_NONE = 255 };
enum : u8 { ACC_NB_LISTS = 23, ACC_NB_STEPS = 40, ACC_MAX_FILES = 9, ACC_NB_SST_FILES = 27 };

typedef struct st_acc_InvPrefSubList {
  u8 v_IndexId;     // 255 ends the list
  u8 v_TypeOfFile;
  u8 v_InitIdxId;   // position of the step that reads it, 255 = none
} t_acc_InvPrefSubList;

typedef struct st_acc_InvPrefList {
  u8 v_ProcessName;  // 255 ends the table
  u8 v_InstNumber;
  u8 v_ServicesId;   // 255 = none
  t_acc_InvPrefSubList a_SubList[ACC_MAX_FILES + 1];
} t_acc_InvPrefList;

typedef struct st_acc_SpvInit {
  u8 v_ProcessName;  // 255 ends the table
  u8 v_InstNumber;
  u8 v_InitId;
} t_acc_SpvInit;

typedef struct st_acc_SstFileInfo {
  u8 v_InvListIdx;
  u8 v_SstFileIndex;
  u8 a_SstFileList[ACC_NB_SST_FILES + 1];  // ended by 255
} t_acc_SstFileInfo;

typedef struct st_acc_MsgConversion {
  t_OperationType v_Received, v_Sent;
  u8 v_Process, v_Instance;
} t_acc_MsgConversion;

extern const t_acc_InvPrefList ar_acc_InvPrefList[ACC_NB_LISTS + 1];
extern const t_acc_SpvInit ar_acc_SpvInitList[ACC_NB_STEPS + 1];
extern const t_acc_SstFileInfo a_acc_SstFileInfo[2];
extern const t_acc_MsgConversion ar_acc_MsgConversion[2];
enum : u8 { ACC_NB_INIT_SIM_FILES = 13 };
extern const u8 arl_InitSimFiles[ACC_NB_INIT_SIM_FILES];

// Lists and steps named by the code.
enum : u8 {
  ACC_LIST_PHASE = 2, ACC_LIST_AD = 3, ACC_LIST_SST = 4, ACC_LIST_CPHS = 5, ACC_LIST_IMSI = 6,
  ACC_LIST_CHV1 = 14,
  ACC_STEP_NET_DATA = 0, ACC_STEP_ECC = 1, ACC_STEP_FIELDLEV = 2, ACC_STEP_LP = 3, ACC_STEP_CHV1 = 4,
  ACC_STEP_STK = 24, ACC_STEP_ADN = 31,
};
enum : u8 {
  ACC_EF_LOCIGPRS = 36, ACC_EF_LOCI = 57, ACC_EF_TERMINAL_SUPPORT = 25, ACC_EF_PHASE = 59,
  ACC_ROW_STK_69 = 69, ACC_ROW_CALL_CONTROL = 75, ACC_ROW_MO_SMS_CONTROL = 77, ACC_EF_CSP = 41,
  ACC_EF_HPLMN = 52,
};

// ---------------------------------------------------------------- variables

extern u8 v_acc_StartupCause, v_acc_SimCardType, v_acc_CurrRegState;
extern u32 a_acc_InvPrefListTaskComplete;
extern u64 a_acc_SpvPrefListTaskComplete, a_acc_SpvPrefListTaskToDo;
extern u16 a_acc_ServicesReadySent;
extern u32 v_acc_CurrentFileList;
extern u8 v_acc_FileIndexCounter, v_acc_LastFileInList, v_acc_ImsiLociFlag;
extern u8 v_acc_CauseSelect, v_acc_Cause;

typedef struct st_acc_IntValues {
  u8 v_FdnMode : 1;
  u8 v_AutoHangOn : 1;
  u8 v_TccInitDone : 1;
  u8 v_NewSimCard : 1;
  u8 v_ConfWaited : 1;
  u8 v_NbFilesExceeded : 6;
  u8 v_SstInfoIdx : 2;
  u8 v_rfu : 3;
} t_acc_IntValues;
extern t_acc_IntValues s_acc_IntValues;
extern t_acc_PinStatusCnf s_acc_PinStatus;  // the last SPV_SEC_PIN_STATUS_CNF

// Supervision (7.109).
extern t_upv_RcvObject s_acc_SetupCall, s_acc_ProcessId;
extern t_MsgHeader* p_acc_Restriction;  // the restriction request kept
extern u8 v_acc_RestrictionCmd, v_acc_LimitedLength;
extern u8 v_acc_FlagRefresh, v_acc_FileRefreshed, v_acc_TermProfReset, v_acc_ErrorInSpvInit;

// ---------------------------------------------------------------- states

#define ACC_STATES(X)                                                                           \
  X(FirstState) X(AutoTestWaitCard) X(EmergencyCodes) X(Chv1StatusVerification)                   \
  X(ReconfigurationStatus) X(WaitChv1Verification) X(SimPhase) X(AdministrativeData)             \
  X(SstFileStatus) X(ImsiLociStatus) X(RehabilitateRpFiles) X(ImsiReading) X(InitSpvSec) X(InitSpv) \
  X(Idle) X(Blocked) X(SwitchOff) X(SwitchOffRsp) X(SimToolkit) X(CheckRestrictions)
#define ACC_DECLARE(name) extern const t_OperationDescriptor ar_acc_##name[];
ACC_STATES(ACC_DECLARE)
#undef ACC_DECLARE

typedef const t_OperationDescriptor* t_acc_Handler(t_RtkObject* pp_Object);

// ---------------------------------------------------------------- helpers

t_MsgHeader* acc_Msg(t_RtkObject* pp_Object);
// A received message as its record: zeros past a short message's end, a
// long one cut.
template <typename T>
T acc_Body(const t_MsgHeader* pp_Msg) {
  T v{};
  std::memcpy(static_cast<void*>(&v), pp_Msg, pp_Msg->v_Length < sizeof v ? pp_Msg->v_Length : sizeof v);
  return v;
}
// Sends from ACC to a process; the body after the header.
void acc_Send(u8 vp_Process, t_OperationType vp_Op, t_MsgHeader* pp_Msg);
void acc_SendByte(u8 vp_Process, t_OperationType vp_Op, u8 vp_Value);
void acc_SendEmpty(u8 vp_Process, t_OperationType vp_Op);
// An APPI_ message to the MMI through the router.
void acc_ToMmi(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length);
void acc_ToMmiEmpty(t_OperationType vp_Op);
template <typename T>
void acc_ToMmiMsg(t_OperationType vp_Op, T* pp_Msg) {
  if (pp_Msg != nullptr) acc_ToMmi(vp_Op, &pp_Msg->s_Header, sizeof(T));
}
// An empty APPI_ message to a process through the router.
void acc_AppiEmpty(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op);
template <typename T>
T* acc_New() {
  return rtk_NewMsg<T>();
}
// Starts step pos with or without a confirmation.
void acc_StartStep(u8 vp_Pos, u8 vp_Confirmation);
bool acc_ListComplete(u8 vp_List);
void acc_SetListComplete(u8 vp_List, bool vp_Complete);
bool acc_StepDone(u8 vp_Pos);
void acc_SetStepDone(u8 vp_Pos, bool vp_Done);

// Start-up (acc1start.cpp).
const t_OperationDescriptor* acc1_101Automa();
const t_OperationDescriptor* acc1_4SimCardIn();
void acc1_111NetworkOperations(u8 vp_State);
bool acc1_111WouldDeregister(u8 vp_State);
// Supervision (acc2sup.cpp).
const t_OperationDescriptor* acc1_2SimCardOut();
const t_OperationDescriptor* acc2_5NetworkErrors();
const t_OperationDescriptor* acc2_103BlockingError(u8 vp_CauseSelect, u8 vp_Cause, u8 vp_Sw1, u8 vp_Sw2);
void acc2_10ReleaseCalls(u8 vp_CallStatus);
void acc4_200ReinitProcess(u8 vp_Access);
void acc4_201RestartProcess();
void acc2_20SetChv1(bool vp_Verified);
void acc2_21SetChv2(bool vp_Verified);
// Refresh (acc5ref.cpp).
const t_OperationDescriptor* acc5_100EndRefreshCommand();
