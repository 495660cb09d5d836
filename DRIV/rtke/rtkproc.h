// Processes: identities, message header, process table, task descriptors,
// state tables and the engine that runs them.
#pragma once

#include "rtkcore.h"
#include "rtktimer.h"

// ---------------------------------------------------------------- identities

// t_ProcessName, t_ProcessInstance, t_ProcessIdentity and its byte view
// t_ProcessIdentityFields come with the task control block.
typedef u16 t_OperationType;
typedef u8 t_Mailbox_id;

// The instance goes into the high byte and the process into the low byte, so instance 2 of
// PROCESS_MM (16) becomes 0x0210. The shift works on an int, so no instance bit is lost before the
// cast.
constexpr t_ProcessIdentity rtk_MakeIdentity(u8 vp_Instance, u8 vp_Process) {
  return static_cast<t_ProcessIdentity>(vp_Instance << 8 | vp_Process);
}
constexpr u8 rtk_IdentityInstance(t_ProcessIdentity sp_Id) { return static_cast<u8>(sp_Id >> 8); }
constexpr u8 rtk_IdentityProcess(t_ProcessIdentity sp_Id) { return static_cast<u8>(sp_Id); }
// The braces fill the result by position, so this relies on t_ProcessIdentityFields declaring the
// instance before the process; rtk_FieldsIdentity reads the same members by name to go back.
constexpr t_ProcessIdentityFields rtk_IdentityFields(t_ProcessIdentity sp_Id) {
  return {rtk_IdentityInstance(sp_Id), rtk_IdentityProcess(sp_Id)};
}
constexpr t_ProcessIdentity rtk_FieldsIdentity(t_ProcessIdentityFields sp_Fields) {
  return rtk_MakeIdentity(sp_Fields.v_FsmInstance, sp_Fields.v_ProcessName);
}

// Reserved identities.
enum : u8 { RTK_INSTANCE_KERNEL_START = 0xFD, RTK_INSTANCE_INTERRUPT = 0xFE, RTK_INSTANCE_NONE = 0xFF };
enum : u8 { RTK_PROCESS_NONE = 0xFF };

// The order fixes the numbers, which are used as indexes into the process table and as bytes in
// message and timer identities. A name inserted in the middle renumbers everything behind it, and
// a process that is to receive must stay below RTK_NB_PROCESS_IN_SYS.
enum : u8 {
  PROCESS_L1A, PROCESS_L2M, PROCESS_MAC, PROCESS_RR, PROCESS_RLP, PROCESS_FAX, PROCESS_RLU,
  PROCESS_RLD, PROCESS_HA2D, PROCESS_CYC, PROCESS_ENV, PROCESS_HACD, PROCESS_MEL, PROCESS_HAU,
  PROCESS_LL, PROCESS_LLM, PROCESS_MM, PROCESS_GMM, PROCESS_HSMC, PROCESS_MIS, PROCESS_SAP,
  PROCESS_CMR, PROCESS_CC, PROCESS_SS, PROCESS_SMS, PROCESS_GSMS, PROCESS_SMR, PROCESS_SM,
  PROCESS_SN, PROCESS_DSM, PROCESS_DKBD, PROCESS_HKBD, PROCESS_HSC, PROCESS_CLK, PROCESS_ACC,
  PROCESS_FMM, PROCESS_FVMI, PROCESS_PPP, PROCESS_SPE, PROCESS_SPM, PROCESS_SPB, PROCESS_SPP,
  PROCESS_SPD, PROCESS_SPS, PROCESS_SPN, PROCESS_SPC, PROCESS_SPO_N, PROCESS_SMM, PROCESS_SPG,
  PROCESS_DCM, PROCESS_DNR, PROCESS_MMI, PROCESS_ATP_PS, PROCESS_ATPCTM, PROCESS_STK,
  PROCESS_EDP, PROCESS_WCTR, PROCESS_WNET, PROCESS_HBAT, PROCESS_TD_SC, PROCESS_TAT,
  PROCESS_MAT, PROCESS_KDT, PROCESS_TD_PC, PROCESS_FM, PROCESS_PPPS, PROCESS_DSL, PROCESS_SL3,
  PROCESS_HI2C, PROCESS_HECI, PROCESS_SPA, PROCESS_MEA, PROCESS_FSS, PROCESS_ADD_PROC_CUST1,
  PROCESS_ADD_PROC_CUST2, PROCESS_ADD_PROC_CUST3, PROCESS_ADD_PROC_CUST4, PROCESS_MMS,
  PROCESS_MMSPCI, PROCESS_MMSMEDIA, PROCESS_MMSSM, PROCESS_DFRG, PROCESS_IRMC, PROCESS_SMO,
  PROCESS_SMPB, PROCESS_GC, PROCESS_MMSNET, PROCESS_TIPC,
  // Transmitters only.
  PROCESS_SL8003, PROCESS_L1S, PROCESS_TSTP, PROCESS_DATA_PC, PROCESS_PCX_SEND, PROCESS_KBD_IT,
  PROCESS_SMA_ACC, PROCESS_I2C, PROCESS_WUI, PROCESS_DIRF, PROCESS_ACCVIR,
  PROCESS_TD_SC_VIRTUAL, PROCESS_MIS_VIRTUAL, PROCESS_FMM_V1, PROCESS_TAT_VIRTUAL,
  PROCESS_CC_VIRTUAL, PROCESS_SERV, PROCESS_TATMAIN, PROCESS_TATRW, PROCESS_TATAUDIO,
  PROCESS_TATADC, PROCESS_TATRF, PROCESS_TATSIM, PROCESS_TATSC, PROCESS_TATFLASH,
  PROCESS_TAT7702X, PROCESS_FMM_V2, PROCESS_UPVVIR, PROCESS_ACCVIR1, PROCESS_MAC_VIRTUAL,
  PROCESS_RR_VIRTUAL, PROCESS_DSM_VIRTUAL, PROCESS_ACC1, PROCESS_SPM_VIRTUAL,
  PROCESS_SPC_VIRTUAL, PROCESS_ATP_PS_VIRTUAL, PROCESS_ATP_VIRTUAL, PROCESS_WCTR_VIRTUAL,
  PROCESS_MMS_VIRTUAL, PROCESS_MMS_VIRTUAL1, PROCESS_TATSC_VIRTUAL,
  RTK_NB_PROCESS_NAMES
};
// Catches a name added or removed on either side of the boundary between receivers and
// transmitters, but not two names swapped within one side.
static_assert(PROCESS_TIPC == 87 && PROCESS_SL8003 == 88 && RTK_NB_PROCESS_NAMES == 129);

// Sizes s_ProcessImplementationTable and must stay PROCESS_TIPC + 1; the assertion above checks
// the names but not this constant.
enum : u8 { RTK_NB_PROCESS_IN_SYS = 88 };
extern u8 v_NbProcessInSys;  // 88
extern const char* const a_ProcessNames[RTK_NB_PROCESS_NAMES];

// ---------------------------------------------------------------- messages

// First 8 bytes of every message; the block header lies right in front.
typedef struct st_MsgHeader {
  u16 v_Length;
  t_ProcessIdentity s_Transmitter;
  t_ProcessIdentity s_Receiver;
  t_OperationType v_OperationType;
} t_MsgHeader;
// Four 16-bit fields without padding, so whatever follows the header in a message starts at offset
// 8.
static_assert(sizeof(t_MsgHeader) == 8);

// ---------------------------------------------------------------- state tables

struct st_RtkObject;
struct st_OperationDescriptor;
struct st_FsmCtx;

// Row handler: returns a state table (used when the row's next state says so).
typedef const st_OperationDescriptor* (*t_FsmFunction)(st_RtkObject* pp_Object);

// Reserved operation types of state rows.
enum : t_OperationType {
  RTK_OP_USER_EVENT = 0xFFF0,  // what user events are dispatched as
  RTK_OP_CONTINUE = 0xFFFD,    // continue the search in the table named by NextState
  RTK_OP_SAVE = 0xFFFE,        // defer (all, or the listed operation types)
  RTK_OP_DEFAULT = 0xFFFF,     // matches everything; always the last row
  // Shares its value with RTK_OP_DEFAULT; the place tells them apart, one being a row's type and
  // the other a list entry. A save list can therefore not name 0xFFFF as a type to defer.
  RTK_OP_LIST_END = 0xFFFF,    // end of a save row's list
};

// The row's operation type decides which member is meant: the list for RTK_OP_SAVE, the handler
// otherwise. Plain braces set the handler, so a list needs a designated initialiser. A null list
// defers every type, and a null handler lets a row change state without running code.
typedef union un_FsmPtr {
  t_FsmFunction p_Function;
  const t_OperationType* p_OpTypeToMemorize;
} t_FsmPtr;

// A table carries no length, so its last row has to end the search, either as a default row or as
// a continue row leading to a table that has one. Specific rows belong in front of save-all and
// default rows, which would otherwise take their operations.
typedef struct st_OperationDescriptor {
  t_FsmPtr u_FsmPtr;
  // In an RTK_OP_CONTINUE row this is only the table to search next, and the active state does not
  // become that table. Null already means stay, which is why taking the handler's result needs the
  // separate all-ones value.
  const st_OperationDescriptor* NextState;  // none: stay; RTK_STATE_FROM_HANDLER; or a state
  t_OperationType s_OperationType;
} t_OperationDescriptor;

// NextState value "all ones": the handler's result is the next state.
#define RTK_STATE_FROM_HANDLER \
  (reinterpret_cast<const st_OperationDescriptor*>(~static_cast<uintptr_t>(0)))

// Instances form a list in ascending number order, so a gap can be found and filled in place: with
// 0, 1 and 3 present, a new instance 2 is linked between 1 and 3.
typedef struct st_InstanceCtx {
  st_InstanceCtx* p_Next;  // next instance, higher number
  const st_OperationDescriptor* p_ActiveState;
  const st_OperationDescriptor* p_PrecedentState;
  u32 v_InstanceUserData;
  u8 v_Instance_id;
} t_InstanceCtx;

// One context per table-driven process, holding the head of its instance list; the list is empty
// until an instance is created. The state fields repeat those of an instance, so the instance's
// own entry is the one to look at for a particular instance.
typedef struct st_FsmCtx {
  const st_OperationDescriptor* p_ActiveState;
  const st_OperationDescriptor* p_PrecedentState;
  st_InstanceCtx* p_InstanceCtxTop;
  u8 v_RunningInstance_id;
} t_FsmCtx;

enum : u8 { RTK_OBJ_MESSAGE = 0, RTK_OBJ_TIMER = 1, RTK_OBJ_USER_EVENT = 0xFF };

// v_TypeOfObj in t_RtkObject selects the valid member. A timer is passed by identity rather than
// by element address, so the element can be given back before the handler runs.
typedef union un_ReceivedObj {
  st_MsgHeader* p_MessageAddress;
  t_TimerID v_TimerID;
  u16 v_UserEvent;
} t_ReceivedObj;

typedef struct st_RtkObject {
  t_ReceivedObj u_ReceivedObj;
  u32 v_UserData;
  u16 v_UserEventMask;
  u8 v_TypeOfObj;
} t_RtkObject;
typedef t_RtkObject t_FsmObject;

extern const u16 a_ProcessMask[4];

// ---------------------------------------------------------------- tasks and process table

enum : u8 { RTK_PROCESS_FUNCTION = 0, RTK_PROCESS_FSM = 1 };

typedef union un_PtrProcess {
  st_FsmCtx* p_FsmPointer;
  t_FsmFunction p_CFunction;  // result ignored
} t_PtrProcess;

// v_ProcessType selects the union member: the context for RTK_PROCESS_FSM, the function for
// RTK_PROCESS_FUNCTION. Only the former needs v_InitialState, where a new instance starts.
typedef struct st_ProcessDescriptor {
  t_PtrProcess u_PtrProcess;
  const st_OperationDescriptor* v_InitialState;
  u8 v_ProcessType;
  t_ProcessName v_ProcessName;
} t_ProcessDescriptor;

typedef struct st_TaskDescriptor {
  const st_ProcessDescriptor* p_AllProcessDescriptors;
  u8 s_TaskNumber;
  t_Mailbox_id s_TaskMbx_id;
  u8 v_NbProcessDescriptors;
} t_TaskDescriptor;

// v_ProcessNumberInTask is the index into the task's p_AllProcessDescriptors, so reordering that
// array means changing these entries with it.
typedef struct st_ProcessTaskSpecification {
  const st_TaskDescriptor* p_TaskDescriptors;
  u8 v_ProcessNumberInTask;
} t_ProcessTaskSpecification;

// Filled from the system's task table at the kernel start.
extern t_ProcessTaskSpecification s_ProcessImplementationTable[RTK_NB_PROCESS_IN_SYS];

// ---------------------------------------------------------------- operations

u16 Rtk06_2ReplaceProcess(u8 vp_OldProcess, u8 vp_NewProcess);
u8 Rtk06_3DetermineTaskNumber(u8 vp_ProcessName);

u16 Rtk05_1RunProcess(const t_TaskDescriptor* pp_TaskDescriptor);
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity sp_Transmitter, t_ProcessIdentity sp_Receiver,
                            t_OperationType sp_OperationType, t_MsgHeader* pp_Message);
// The lowest free number is chosen and stored through the pointer. The engine tests expect result
// 3 and a stored 0 once instances 0 to 7 exist.
u16 Rtk05_3CreateProcessInstance(u8 sp_ProcessName, u8* pp_AddressFor_InstanceCreated_id);
u16 Rtk05_5SendMsgPrioToProcess(t_ProcessIdentity sp_Transmitter, t_ProcessIdentity sp_Receiver,
                                t_OperationType sp_OperationType, t_MsgHeader* pp_Message);
u16 Rtk05_6SetProcessInstanceUserData(u8 sp_ProcessName, u8 vp_ProcessInstance_id,
                                      u32 vp_InstanceUserData);
u16 Rtk05_7GetProcessInstance(u8 sp_ProcessName, u8* pp_AddressFor_Instance_id);
u16 Rtk05_8GetPrecedentProcessState(u8 sp_ProcessName,
                                    const st_OperationDescriptor** sp_AddressFor_PrecedentState);
// For a function process the tests expect RTK_OK with nothing written, so a caller should
// initialise the pointer before relying on it.
u16 Rtk05_9GetActiveProcessState(u8 sp_ProcessName,
                                 const st_OperationDescriptor** pp_AddressFor_ActiveState);
u16 Rtk05_10SendFilledMsgToProcess(t_MsgHeader* pp_Message);
u16 Rtk05_11SendFilledMsgPrioToProcess(t_MsgHeader* pp_Message);
u16 Rtk05_12GetCurrentProcessIdentity(t_ProcessIdentityFields* pp_ProcessIdentity);
u16 Rtk05_13GetCurrentInstanceState(u8 sp_ProcessName, u8 vp_InstanceId,
                                    const st_OperationDescriptor** sp_AddressFor_CurrentState);

// Trace hooks: before each dispatch, and in every send.
extern void (*p_RtkProcessTracePoint1)(t_RtkObject* pp_Object);
extern void (*p_RtkProcessTracePoint2)(t_MsgHeader* pp_Message);
