// The state-machine engine of the tasks that host processes, and the
// operations on process instances.
#include "rtk70mbxint.h"

// Waits on a task's mailbox and hands each message, timer or user event to its process, either a
// plain function or a table-driven state machine. A state machine keeps a list of instances, each
// with its own states and user data. Before a handler runs, the states of its instance are copied
// to the context shared by the process, which most getters read. An instance must be created
// before anything is sent to it, since an unknown number ends the engine loop with an error.
const u16 a_ProcessMask[4] = {0x000F, 0x00F0, 0x0F00, 0xF000};

// Skipped when null. It sees an object before the timer is cleared and the handler runs; a
// deferred object does not reach it.
void (*p_RtkProcessTracePoint1)(t_RtkObject* pp_Object);

namespace {

enum : u8 { FILE_ENGINE = 5 };
enum : u8 {
  FN_RUN = 1,
  FN_CREATE = 3,
  FN_SET_USER_DATA = 6,
  FN_GET_INSTANCE = 7,
  FN_GET_PRECEDENT = 8,
  FN_GET_ACTIVE = 9,
  FN_GET_INSTANCE_STATE = 13
};
enum : u8 { ERR_PROCESS = 1, ERR_INSTANCE = 2, ERR_ALL_INSTANCES = 3, ERR_OBJECT = 4 };
enum : u8 { RTK_NB_INSTANCE = 8, RTK_NB_USER_EVENT_PROCESSES = 4 };
enum : u8 { NO_OBJECT = 0xFE };

inline u16 Error(u8 vp_Function, u8 vp_Error) {
  Rtk91_1IndirectExcptHandler(rtk_ErrParam(FILE_ENGINE, vp_Function, vp_Error));
  return vp_Error;
}

// The descriptor that hosts a process, through the process table; none for
// a process outside the table or a task without a process array.
const t_ProcessDescriptor* Descriptor(u8 vp_Process) {
  if (vp_Process >= RTK_NB_PROCESS_IN_SYS) return nullptr;
  const t_ProcessTaskSpecification& sl_Entry = s_ProcessImplementationTable[vp_Process];
  const t_TaskDescriptor* pl_Task = sl_Entry.p_TaskDescriptors;
  if (pl_Task == nullptr || pl_Task->p_AllProcessDescriptors == nullptr ||
      sl_Entry.v_ProcessNumberInTask >= pl_Task->v_NbProcessDescriptors) {
    return nullptr;
  }
  return &pl_Task->p_AllProcessDescriptors[sl_Entry.v_ProcessNumberInTask];
}

// The list is in ascending number order, so the search stops at the first larger number: with 0, 1
// and 3 present, a search for 2 ends at 3. Creation must keep this order.
t_InstanceCtx* FindInstance(const t_FsmCtx* pp_Ctx, u8 vp_Instance) {
  for (t_InstanceCtx* pl_I = pp_Ctx->p_InstanceCtxTop; pl_I != nullptr; pl_I = pl_I->p_Next) {
    if (pl_I->v_Instance_id == vp_Instance) return pl_I;
    if (pl_I->v_Instance_id > vp_Instance) break;
  }
  return nullptr;
}

inline void SetRunning(t_RtkTaskDesc* pp_Task, u8 vp_Instance, u8 vp_Process) {
  pp_Task->s_CurrentProcess = {vp_Instance, vp_Process};
}

// Without a list the save row defers every operation; with one, only those listed before
// RTK_OP_LIST_END.
bool SaveRowDefers(const t_OperationDescriptor* pp_Row, t_OperationType vp_Op) {
  const t_OperationType* pl_List = pp_Row->u_FsmPtr.p_OpTypeToMemorize;
  if (pl_List == nullptr) return true;
  for (; *pl_List != RTK_OP_LIST_END; ++pl_List) {
    if (*pl_List == vp_Op) return true;
  }
  return false;
}

// The row of the state that handles vp_Op, or none when a save row defers it.
const t_OperationDescriptor* FindRow(const t_OperationDescriptor* pp_State, t_OperationType vp_Op,
                                     bool vp_CanDefer) {
  // The first fitting row wins, so a row placed before a save row is used even if the save list
  // names its operation. The table carries no length: each state must end in a default or continue
  // row, or the walk would run past it.
  const t_OperationDescriptor* pl_Row = pp_State;
  for (;;) {
    t_OperationType vl_RowOp = pl_Row->s_OperationType;
    if (vl_RowOp == vp_Op || vl_RowOp == RTK_OP_DEFAULT) return pl_Row;
    // The walk moves to another row list and does not come back, so several states can share
    // common rows.
    if (vl_RowOp == RTK_OP_CONTINUE) {
      pl_Row = pl_Row->NextState;
      continue;
    }
    // User events cannot be queued: a save row lets them pass.
    if (vl_RowOp == RTK_OP_SAVE && vp_CanDefer && SaveRowDefers(pl_Row, vp_Op)) return nullptr;
    ++pl_Row;
  }
}

}  // namespace

u16 Rtk05_1RunProcess(const t_TaskDescriptor* pp_TaskDescriptor) {
  t_RtkTaskDesc* pl_Task = rtk_Task(pp_TaskDescriptor->s_TaskNumber);
  t_RtkObject sl_Object;
  for (;;) {
    sl_Object.v_UserEventMask = 0xFFFF;
    sl_Object.v_TypeOfObj = NO_OBJECT;
    void* pl_Elem = RtkWaitEvSysMsg(pp_TaskDescriptor->s_TaskMbx_id, &sl_Object);

    u8 vl_Instance;
    u8 vl_Index;
    t_OperationType vl_Op;
    t_MsgHeader* pl_Msg = nullptr;
    switch (sl_Object.v_TypeOfObj) {
      case RTK_OBJ_MESSAGE: {
        pl_Msg = sl_Object.u_ReceivedObj.p_MessageAddress;
        u8 vl_Process = rtk_IdentityProcess(pl_Msg->s_Receiver);
        vl_Instance = rtk_IdentityInstance(pl_Msg->s_Receiver);
        vl_Op = pl_Msg->v_OperationType;
        if (vl_Process >= RTK_NB_PROCESS_IN_SYS) return Error(FN_RUN, ERR_PROCESS);
        vl_Index = s_ProcessImplementationTable[vl_Process].v_ProcessNumberInTask;
        break;
      }
      case RTK_OBJ_TIMER: {
        // The identifier packs the target: bits 24 to 31 hold the instance, bits 16 to 23 the
        // process and the low bits the operation type. So 0x03020045 goes to instance 3 of process
        // 2.
        t_TimerID vl_Id = sl_Object.u_ReceivedObj.v_TimerID;
        u8 vl_Process = static_cast<u8>(vl_Id >> 16);
        vl_Instance = static_cast<u8>(vl_Id >> 24);
        vl_Op = static_cast<t_OperationType>(vl_Id);
        if (vl_Process >= RTK_NB_PROCESS_IN_SYS) return Error(FN_RUN, ERR_PROCESS);
        vl_Index = s_ProcessImplementationTable[vl_Process].v_ProcessNumberInTask;
        break;
      }
      case RTK_OBJ_USER_EVENT: {
        u16 vl_Pending = sl_Object.u_ReceivedObj.v_UserEvent;
        vl_Index = 0;
        // Each of the first four processes of the task owns four event bits, and the lowest group
        // with a pending bit is served. With 0x0120 pending, 0x000F gives nothing and 0x00F0
        // matches, so index 1 is chosen.
        while (vl_Index < RTK_NB_USER_EVENT_PROCESSES - 1 && !(a_ProcessMask[vl_Index] & vl_Pending)) {
          ++vl_Index;
        }
        // Only the bits of the chosen group are cleared: for 0x0120, bit 5 goes and bit 8 is left
        // for its own process. RtkSetEvent changes the same word, also with interrupts off.
        u32 vl_Status = mc_rtk_save_disable_int();
        pl_Task->v_Set_Event &= ~static_cast<u32>(a_ProcessMask[vl_Index] & vl_Pending);
        mc_rtk_restore_int(vl_Status);
        // User events carry no instance number, so in a state machine they go to instance 0.
        vl_Instance = 0;
        vl_Op = RTK_OP_USER_EVENT;
        break;
      }
      default:
        return Error(FN_RUN, ERR_OBJECT);
    }
    if (vl_Index >= pp_TaskDescriptor->v_NbProcessDescriptors) return Error(FN_RUN, ERR_PROCESS);
    const t_ProcessDescriptor* pl_Desc = &pp_TaskDescriptor->p_AllProcessDescriptors[vl_Index];
    bool vl_Deferred = false;

    if (pl_Desc->v_ProcessType == RTK_PROCESS_FUNCTION) {
      if (p_RtkProcessTracePoint1 != nullptr) p_RtkProcessTracePoint1(&sl_Object);
      if (sl_Object.v_TypeOfObj == RTK_OBJ_TIMER) Rtk8_ClearTimer(sl_Object.u_ReceivedObj.v_TimerID);
      SetRunning(pl_Task, vl_Instance, pl_Desc->v_ProcessName);
      pl_Desc->u_PtrProcess.p_CFunction(&sl_Object);
    } else if (pl_Desc->v_ProcessType == RTK_PROCESS_FSM) {
      t_FsmCtx* pl_Ctx = pl_Desc->u_PtrProcess.p_FsmPointer;
      t_InstanceCtx* pl_Inst = FindInstance(pl_Ctx, vl_Instance);
      if (pl_Inst == nullptr) return Error(FN_RUN, ERR_INSTANCE);
      // A snapshot for the getters. It is not refreshed after a transition, so it shows the state
      // in which the handler was started.
      pl_Ctx->p_ActiveState = pl_Inst->p_ActiveState;
      pl_Ctx->p_PrecedentState = pl_Inst->p_PrecedentState;
      pl_Ctx->v_RunningInstance_id = vl_Instance;
      // This is a copy: a value set by the handler through Rtk05_6SetProcessInstanceUserData shows
      // up in the object only at the next dispatch.
      sl_Object.v_UserData = pl_Inst->v_InstanceUserData;

      const t_OperationDescriptor* pl_Row =
          FindRow(pl_Inst->p_ActiveState, vl_Op, sl_Object.v_TypeOfObj != RTK_OBJ_USER_EVENT);
      if (pl_Row == nullptr) {
        // The object is still to be processed, so the handler is skipped, the timer is not cleared
        // and the message is not released.
        RtkSaveMsgQueue(pl_Elem, sl_Object.v_TypeOfObj);
        vl_Deferred = true;
      } else {
        if (p_RtkProcessTracePoint1 != nullptr) p_RtkProcessTracePoint1(&sl_Object);
        if (sl_Object.v_TypeOfObj == RTK_OBJ_TIMER) {
          Rtk8_ClearTimer(sl_Object.u_ReceivedObj.v_TimerID);
        }
        const t_OperationDescriptor* pl_Result = nullptr;
        if (pl_Row->u_FsmPtr.p_Function != nullptr) {
          SetRunning(pl_Task, vl_Instance, pl_Desc->v_ProcessName);
          pl_Result = pl_Row->u_FsmPtr.p_Function(&sl_Object);
        }
        // The handler's result counts only when the row says RTK_STATE_FROM_HANDLER. A null next
        // state or a null result leaves the instance where it is.
        const t_OperationDescriptor* pl_Next =
            pl_Row->NextState == RTK_STATE_FROM_HANDLER ? pl_Result : pl_Row->NextState;
        // Staying in the same state changes nothing, so the precedent state is not overwritten
        // with the active one. RtkRestoreMsgQueue also waits for a real change, because in the
        // same state FindRow would defer the same operations again.
        if (pl_Row->NextState != nullptr && pl_Next != nullptr &&
            pl_Next != pl_Inst->p_ActiveState) {
          pl_Inst->p_PrecedentState = pl_Inst->p_ActiveState;
          pl_Inst->p_ActiveState = pl_Next;
          RtkRestoreMsgQueue();
        }
      }
    } else {
      return Error(FN_RUN, ERR_PROCESS);
    }

    SetRunning(pl_Task, RTK_INSTANCE_NONE, RTK_PROCESS_NONE);
    // Handled messages are released here, so a handler must not release them too.
    if (pl_Msg != nullptr && !vl_Deferred) RtkReleaseMemory(pl_Msg);
  }
}

// Takes the lowest free number. With 0, 1 and 3 in the list the count stops at 2 and the new block
// is linked between 1 and 3; if 0 is free, the block becomes the head.
u16 Rtk05_3CreateProcessInstance(u8 sp_ProcessName, u8* pp_AddressFor_InstanceCreated_id) {
  const t_ProcessDescriptor* pl_Desc = Descriptor(sp_ProcessName);
  if (pl_Desc == nullptr || pl_Desc->v_ProcessType != RTK_PROCESS_FSM) {
    return Error(FN_CREATE, ERR_PROCESS);
  }
  t_FsmCtx* pl_Ctx = pl_Desc->u_PtrProcess.p_FsmPointer;
  t_InstanceCtx* pl_Prev = nullptr;
  u8 vl_Number = 0;
  for (t_InstanceCtx* pl_I = pl_Ctx->p_InstanceCtxTop; pl_I != nullptr && pl_I->v_Instance_id == vl_Number;
       pl_I = pl_I->p_Next) {
    pl_Prev = pl_I;
    ++vl_Number;
  }
  // Numbers run from 0 to 7. From here on a failure sets the output to 0, which is also a valid
  // number, so only the return code tells them apart.
  if (vl_Number >= RTK_NB_INSTANCE) {
    *pp_AddressFor_InstanceCreated_id = 0;
    return Error(FN_CREATE, ERR_ALL_INSTANCES);
  }
  void* pl_Block = RtkGetMemory(sizeof(t_InstanceCtx));
  if (pl_Block == nullptr) {
    // The pool has reported the exhaustion.
    *pp_AddressFor_InstanceCreated_id = 0;
    return ERR_ALL_INSTANCES;
  }
  t_InstanceCtx* pl_New = static_cast<t_InstanceCtx*>(pl_Block);
  *pl_New = {};
  // Both states start at the initial one, so the precedent state is defined before the first
  // transition.
  pl_New->p_ActiveState = pl_Desc->v_InitialState;
  pl_New->p_PrecedentState = pl_Desc->v_InitialState;
  pl_New->v_InstanceUserData = 0;
  pl_New->v_Instance_id = vl_Number;
  if (pl_Prev == nullptr) {
    pl_New->p_Next = pl_Ctx->p_InstanceCtxTop;
    pl_Ctx->p_InstanceCtxTop = pl_New;
  } else {
    pl_New->p_Next = pl_Prev->p_Next;
    pl_Prev->p_Next = pl_New;
  }
  *pp_AddressFor_InstanceCreated_id = vl_Number;
  return RTK_OK;
}

u16 Rtk05_6SetProcessInstanceUserData(u8 sp_ProcessName, u8 vp_ProcessInstance_id,
                                      u32 vp_InstanceUserData) {
  const t_ProcessDescriptor* pl_Desc = Descriptor(sp_ProcessName);
  // A function process has no instance list: the call succeeds and the value is dropped.
  if (pl_Desc != nullptr && pl_Desc->v_ProcessType == RTK_PROCESS_FUNCTION) return RTK_OK;
  if (pl_Desc == nullptr || pl_Desc->v_ProcessType != RTK_PROCESS_FSM) {
    return Error(FN_SET_USER_DATA, ERR_PROCESS);
  }
  t_InstanceCtx* pl_Inst = FindInstance(pl_Desc->u_PtrProcess.p_FsmPointer, vp_ProcessInstance_id);
  if (pl_Inst == nullptr) return Error(FN_SET_USER_DATA, ERR_INSTANCE);
  pl_Inst->v_InstanceUserData = vp_InstanceUserData;
  return RTK_OK;
}

namespace {

// Common checks of the getters: the context of a table-driven process, or
// none with *pp_Result set (10 for a function process, else the error).
t_FsmCtx* GetterCtx(u8 vp_Process, u8 vp_Function, u16* pp_Result) {
  const t_ProcessDescriptor* pl_Desc = Descriptor(vp_Process);
  if (pl_Desc != nullptr && pl_Desc->v_ProcessType == RTK_PROCESS_FUNCTION) {
    *pp_Result = RTK_OK;
    return nullptr;
  }
  if (pl_Desc == nullptr || pl_Desc->v_ProcessType != RTK_PROCESS_FSM) {
    *pp_Result = Error(vp_Function, ERR_PROCESS);
    return nullptr;
  }
  return pl_Desc->u_PtrProcess.p_FsmPointer;
}

}  // namespace

// Gives the instance dispatched last, even after its handler has returned. For a function process
// the answer is RTK_OK with the output untouched, as in the two getters that follow.
u16 Rtk05_7GetProcessInstance(u8 sp_ProcessName, u8* pp_AddressFor_Instance_id) {
  u16 vl_Result = RTK_OK;
  t_FsmCtx* pl_Ctx = GetterCtx(sp_ProcessName, FN_GET_INSTANCE, &vl_Result);
  if (pl_Ctx == nullptr) return vl_Result;
  *pp_AddressFor_Instance_id = pl_Ctx->v_RunningInstance_id;
  return RTK_OK;
}

u16 Rtk05_8GetPrecedentProcessState(u8 sp_ProcessName,
                                    const st_OperationDescriptor** sp_AddressFor_PrecedentState) {
  u16 vl_Result = RTK_OK;
  t_FsmCtx* pl_Ctx = GetterCtx(sp_ProcessName, FN_GET_PRECEDENT, &vl_Result);
  if (pl_Ctx == nullptr) return vl_Result;
  *sp_AddressFor_PrecedentState = pl_Ctx->p_PrecedentState;
  return RTK_OK;
}

u16 Rtk05_9GetActiveProcessState(u8 sp_ProcessName,
                                 const st_OperationDescriptor** pp_AddressFor_ActiveState) {
  u16 vl_Result = RTK_OK;
  t_FsmCtx* pl_Ctx = GetterCtx(sp_ProcessName, FN_GET_ACTIVE, &vl_Result);
  if (pl_Ctx == nullptr) return vl_Result;
  *pp_AddressFor_ActiveState = pl_Ctx->p_ActiveState;
  return RTK_OK;
}

// Reads the instance itself, not the snapshot, so after a transition it gives the new state.
// Unlike the getters above, it refuses a function process.
u16 Rtk05_13GetCurrentInstanceState(u8 sp_ProcessName, u8 vp_InstanceId,
                                    const st_OperationDescriptor** sp_AddressFor_CurrentState) {
  const t_ProcessDescriptor* pl_Desc = Descriptor(sp_ProcessName);
  if (pl_Desc == nullptr || pl_Desc->v_ProcessType != RTK_PROCESS_FSM) {
    return Error(FN_GET_INSTANCE_STATE, ERR_PROCESS);
  }
  t_InstanceCtx* pl_Inst = FindInstance(pl_Desc->u_PtrProcess.p_FsmPointer, vp_InstanceId);
  if (pl_Inst == nullptr) return Error(FN_GET_INSTANCE_STATE, ERR_INSTANCE);
  *sp_AddressFor_CurrentState = pl_Inst->p_ActiveState;
  return RTK_OK;
}

u16 Rtk05_12GetCurrentProcessIdentity(t_ProcessIdentityFields* pp_ProcessIdentity) {
  u32 vl_Status = mc_rtk_save_disable_int();
  if (v_RtkInitFlag) {
    *pp_ProcessIdentity = {RTK_INSTANCE_KERNEL_START, RTK_PROCESS_NONE};
  } else if (Rtk07_Determine_Source() == 0xFF) {
    *pp_ProcessIdentity = {RTK_INSTANCE_INTERRUPT, RTK_PROCESS_NONE};
  } else {
    *pp_ProcessIdentity = p_Rtk_PtrCurrentTask->s_CurrentProcess;
  }
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}
