// LAPDm's state tables, and the default row of every state.
#include "l2m0int.h"

#define ROW(op, fn) {{fn}, nullptr, op}
// The row alone decides the next state and the handler's null result does not hold it back:
// l2m02_01Connect returns null, yet moves NULL to IDLE.
#define ROW_TO(op, fn, next) {{fn}, next, op}
// The handler's return value is the next state; null stays in the present one.
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, op}
// All four T200 identities lead to one handler, which has to find out itself which slot ran out.
#define T200_ROWS(fn) ROW_RESULT(0x01F0, fn), ROW_RESULT(0x01F1, fn), ROW_RESULT(0x01F2, fn), ROW_RESULT(0x01F3, fn)
#define T200_IGNORED ROW(0x01F0, l2m01_Ignore), ROW(0x01F1, l2m01_Ignore), ROW(0x01F2, l2m01_Ignore), ROW(0x01F3, l2m01_Ignore)
#define DEFAULT_ROW {{l2m01_03OTHERWISE_EVENT}, nullptr, RTK_OP_DEFAULT}

// Frames received before DL_CONNECT_REQ need their own row; the default row would report each of
// them.
const t_OperationDescriptor s_l2m_NULL[] = {
    ROW_TO(DL_CONNECT_REQ, l2m02_01Connect, s_l2m_IDLE),
    ROW(PH_DATA_IND, l2m01_Ignore),
    DEFAULT_ROW,
};

// A T200 expiry that still comes in after the link was given up is dropped here without a report.
const t_OperationDescriptor s_l2m_IDLE[] = {
    ROW_RESULT(PH_DATA_IND, l2m02_02Idle_PH_DATA_IND),
    ROW_RESULT(DL_ESTABLISH_REQ, l2m02_03Idle_DL_ESTABLISH_REQ),
    ROW(DL_RELEASE_REQ, l2m02_04Idle_DL_RELEASE_REQ),
    ROW_TO(MDL_RELEASE_REQ, l2m01_Ignore, s_l2m_NULL),
    T200_IGNORED,
    ROW(DL_CONNECT_REQ, l2m02_01Connect),
    ROW(DL_UNIT_DATA_REQ, l2m02_05UnitDataReq),
    DEFAULT_ROW,
};

// DL_ESTABLISH_REQ and DL_DATA_REQ have no row, so a request that comes before the establishment
// ends is only reported and the attempt goes on.
const t_OperationDescriptor s_l2m_EIP[] = {
    ROW_RESULT(PH_DATA_IND, l2m02_06Eip_PH_DATA_IND),
    T200_ROWS(l2m02_07Eip_T200),
    ROW_TO(DL_RELEASE_REQ, l2m02_08Eip_DL_RELEASE_REQ, s_l2m_IDLE),
    ROW_TO(MDL_RELEASE_REQ, l2m01_Ignore, s_l2m_NULL),
    ROW(DL_UNIT_DATA_REQ, l2m02_05UnitDataReq),
    DEFAULT_ROW,
};

const t_OperationDescriptor s_l2m_MFES[] = {
    ROW_RESULT(PH_DATA_IND, l2m05_01Mfes_PH_DATA_IND),
    T200_ROWS(l2m05_02Mfes_T200),
    ROW(DL_DATA_REQ, l2m05_03Mfes_DL_DATA_REQ),
    ROW(DL_ESTABLISH_REQ, l2m05_04Mfes_DL_ESTABLISH_REQ),
    ROW_TO(DL_SUSPEND_REQ, l2m05_05Mfes_DL_SUSPEND_REQ, s_l2m_SUSPEND),
    ROW_RESULT(DL_RELEASE_REQ, l2m05_06Mfes_DL_RELEASE_REQ),
    ROW_TO(MDL_RELEASE_REQ, l2m05_08Mfes_MDL_RELEASE_REQ, s_l2m_NULL),
    ROW(DL_UNIT_DATA_REQ, l2m02_05UnitDataReq),
    DEFAULT_ROW,
};

// There are no T200 rows, so an expiry in this state ends in the default row's report.
const t_OperationDescriptor s_l2m_SUSPEND[] = {
    ROW(PH_DATA_IND, l2m05_09Suspend_PH_DATA_IND),
    ROW_RESULT(DL_RESUME_REQ, l2m05_10Suspend_DL_RESUME_REQ),
    ROW_RESULT(DL_RECONNECT_REQ, l2m05_11Suspend_DL_RECONNECT_REQ),
    ROW_RESULT(DL_RELEASE_REQ, l2m05_12Suspend_DL_RELEASE_REQ),
    ROW_TO(MDL_RELEASE_REQ, l2m05_08Mfes_MDL_RELEASE_REQ, s_l2m_NULL),
    ROW(DL_DATA_REQ, l2m05_13QueueDataReq),
    ROW(DL_SUSPEND_REQ, l2m05_07Suspend_DL_SUSPEND_REQ),
    DEFAULT_ROW,
};

// Release, reconnection, suspension and queued data use the same handlers as SUSPEND; a change to
// one of them acts in both states.
const t_OperationDescriptor s_l2m_RESUME[] = {
    ROW_RESULT(PH_DATA_IND, l2m06_01Resume_PH_DATA_IND),
    ROW(DL_DATA_REQ, l2m05_13QueueDataReq),
    ROW_RESULT(DL_RELEASE_REQ, l2m05_12Suspend_DL_RELEASE_REQ),
    ROW_TO(MDL_RELEASE_REQ, l2m05_08Mfes_MDL_RELEASE_REQ, s_l2m_NULL),
    ROW_RESULT(DL_RECONNECT_REQ, l2m05_11Suspend_DL_RECONNECT_REQ),
    ROW(DL_SUSPEND_REQ, l2m05_07Suspend_DL_SUSPEND_REQ),
    T200_ROWS(l2m06_02Resume_T200),
    DEFAULT_ROW,
};

// A second DL_RELEASE_REQ does not wait for the peer any longer: its row goes straight to IDLE.
const t_OperationDescriptor s_l2m_RELEASE[] = {
    ROW_RESULT(PH_DATA_IND, l2m06_03Release_PH_DATA_IND),
    ROW_TO(DL_RELEASE_REQ, l2m06_04Release_DL_RELEASE_REQ, s_l2m_IDLE),
    ROW_TO(MDL_RELEASE_REQ, l2m06_05Release_MDL_RELEASE_REQ, s_l2m_NULL),
    T200_ROWS(l2m06_06Release_T200),
    ROW(DL_UNIT_DATA_REQ, l2m02_05UnitDataReq),
    DEFAULT_ROW,
};

namespace {

enum : u32 { GD_OTHERWISE = 0x0F130000 };

struct t_StateIndex {
  const t_OperationDescriptor* state;
  u8 index;
};
// The index goes into the report's code, so a state must keep its number; 4 is not in use.
const t_StateIndex ka_StateIndex[] = {
    {s_l2m_NULL, 0}, {s_l2m_IDLE, 1},    {s_l2m_EIP, 2},     {s_l2m_MFES, 3},
    {s_l2m_SUSPEND, 5}, {s_l2m_RESUME, 6}, {s_l2m_RELEASE, 7},
};

}  // namespace

// Reports the unexpected event and keeps the state. DL_DATA_REQ (0x0138) in IDLE (index 1) gives
// 0x0F130000 | 0x0100 | 0x38 = 0x0F130138.
t_l2m_Next l2m01_03OTHERWISE_EVENT(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_L2M, l2m_InstanceId(p), &pl_State);
  // Stays 9 when the current state is none of the table's.
  u8 vl_Index = 9;
  for (const t_StateIndex& s : ka_StateIndex)
    if (s.state == pl_State) vl_Index = s.index;
  // Only the low octet fits the code, so operations that differ in the high octet alone look the
  // same in a report.
  const u8 vl_Op = pp_Object->v_TypeOfObj == RTK_OBJ_TIMER ? static_cast<u8>(pp_Object->u_ReceivedObj.v_TimerID)
                   : pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE
                       ? static_cast<u8>(pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType)
                       : static_cast<u8>(pp_Object->u_ReceivedObj.v_UserEvent);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_OTHERWISE | vl_Index << 8 | vl_Op);
  return nullptr;
}

// Does nothing itself, but under ROW_TO the state still changes, as for MDL_RELEASE_REQ in IDLE.
t_l2m_Next l2m01_Ignore(t_RtkObject*) { return nullptr; }
