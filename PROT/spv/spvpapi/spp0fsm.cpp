// Parameter supervisor: status word, accessories, switch-off, network
// measurements, timing advance, services, the field-level step, the
// replies, and the state tables.
#include <algorithm>
#include <cstring>

#include "din0crash.h"
#include "din3gd.h"
#include "guf.h"
#include "rapi.h"
#include "sapi.h"
#include "smmi.h"
#include "spp0int.h"

// Runs the parameter supervisor as a set of state tables: the current table picks a handler for
// each message, and the handler returns the next table, or nullptr when it names none. Handlers
// for battery, field strength and ciphering update one packed status word and then send the MMI a
// full snapshot of it. Handlers for requests first store the requester, then answer from memory or
// ask the radio resource process and answer when its confirmation arrives. The process begins in
// a_spp_Init and reaches a_spp_Idle through the field-level step; the SIM wait states hold back
// work that belongs to Idle.
DIN_PROTECTED_RAM u32 s_spp_Status;
u32 v_spp_peripherals;
// Status, connection and services requests are accepted even while a SIM answer is pending, so
// they use the asynchronous slot. Storing them in s_spp_RcvObject would overwrite the requester
// who is still waiting.
t_upv_RcvObject s_spp_RcvObject, s_spp_AsynchronousRcvObject;
// Taken from the start-up request and read by spp_EndOfInit, so each step has to set it before it
// ends.
bool v_spp_ConfWanted;

namespace {
enum : u8 { SPP_MODULE = 105, EVENT_PLUGGED_IN = 0, EVENT_PLUGGED_OUT = 255, CAUSE_SELECT_SPV = 16 };
enum : u8 { MEAS_MAX = 16, BCCH_MAX = 40 };

// Answers from the radio resource process come later, with other requests handled in between. A
// slot for each kind keeps its requester until then.
t_upv_RcvObject s_spp_NetMesInfRcvObject, s_spp_TimingAdvanceRcvObject;

const t_MsgHeader* Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// Body byte n after the kernel header (0 when the message is shorter).
u8 Byte(const t_RtkObject* pp_Object, u16 n) {
  const t_MsgHeader* m = Msg(pp_Object);
  // v_Length counts the kernel header too: body byte 5 exists only if the length is at least the
  // header size plus 6.
  return m->v_Length > sizeof(t_MsgHeader) + n ? reinterpret_cast<const u8*>(m)[sizeof(t_MsgHeader) + n] : 0;
}

void ToMmi(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length) {
  pp_Msg->s_FsmHeader.v_Length = vp_Length;
  rap1_01SendAppiMessage(PROCESS_SPP, 0, PROCESS_MMI, 0, vp_Op, &pp_Msg->s_FsmHeader);
}
// T has to be a plain message structure that begins with s_Header, since it is copied byte by byte
// and its size becomes the message length.
template <typename T>
void ToMmiBody(t_OperationType vp_Op, const T& rp_Body) {
  T* pl_Msg = rtk_NewMsg<T>();
  // With no message memory the indication is dropped; callers are not told.
  if (pl_Msg == nullptr) return;
  // The copy covers the header as well, so ToMmi must fill in the length afterwards.
  std::memcpy(static_cast<void*>(pl_Msg), &rp_Body, sizeof(T));
  ToMmi(vp_Op, &pl_Msg->s_Header, sizeof(T));
}

// ---------------------------------------------------------------- status

void StatusInd() {
  t_spp_StatusInd i{};
  i.v_BatLevel = spp_Get(SPP_LEVEL);
  i.v_InCharge = spp_Get(SPP_CHARGE);
  i.v_LowBattery = spp_Get(SPP_LOW_OFF);
  i.v_FieldStrength = spp_Get(SPP_FIELD);
  i.v_Cipher = spp_Get(SPP_CIPHER);
  i.v_BatType = spp_Get(SPP_TYPE);
  i.v_FullCharge = spp_Get(SPP_FULL_CHARGE);
  i.v_Plugged_PowerOn = spp_Get(SPP_PLUGGED_POWER_ON);
  ToMmiBody(APPI_PAP_BAT_FIELD_STATUS_IND, i);
  // The power-on plug flag is reported once: whichever goes out first, this indication or the
  // answer in spp2_4StatusReq, clears it.
  spp_Set(SPP_PLUGGED_POWER_ON, 0);
}

// The slots go in pairs, read then write: 0 and 1 for EF PUCT, 2 and 3 for EF LP. Slot 4 is EF
// CSP, tested for reading only, and slot 5 is fixed at 1.
t_upv_AppiServicesCnf Services() {
  t_upv_AppiServicesCnf c{};
  c.v_ServiceBloc = 5;
  c.a_AccConditions[0] = upv1_13TestAllAccessFiles(SPP_EF_PUCT);
  c.a_AccConditions[1] = upv1_13TestAllAccessFiles(u16{SPP_EF_PUCT} | UPV_ACCESS_WRITE);
  c.a_AccConditions[2] = upv1_13TestAllAccessFiles(SPP_EF_LP);
  c.a_AccConditions[3] = upv1_13TestAllAccessFiles(u16{SPP_EF_LP} | UPV_ACCESS_WRITE);
  c.a_AccConditions[4] = upv1_13TestAllAccessFiles(SPP_EF_CSP);
  c.a_AccConditions[5] = 1;
  return c;
}

}  // namespace

// The result is a u8, so a field wider than 8 bits would lose its upper part.
u8 spp_Get(t_spp_Field f) { return static_cast<u8>(s_spp_Status >> f.v_Shift & ((1u << f.v_Width) - 1)); }

// Bits of v beyond the field are cut off and the neighbouring fields stay as they were. With shift
// 4 and width 2 the mask is 0x30, and storing 5 leaves 1 in the field. The width must stay below
// 32 for the shift to be defined.
void spp_Set(t_spp_Field f, u32 v) {
  const u32 vl_Mask = ((1u << f.v_Width) - 1) << f.v_Shift;
  s_spp_Status = (s_spp_Status & ~vl_Mask) | (v << f.v_Shift & vl_Mask);
}

// ---------------------------------------------------------------- replies

void spp_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length,
               bool vp_Instance0) {
  // rp_Rcv must already hold a stored request, as it supplies the address. vp_Instance0 keeps the
  // process but sends to its instance 0.
  pp_Msg->s_FsmHeader.v_Length = vp_Length;
  rap1_01SendAppiMessage(PROCESS_SPP, 0, rp_Rcv.v_ProcessName, vp_Instance0 ? 0 : rp_Rcv.v_ProcessInst, vp_Op,
                         &pp_Msg->s_FsmHeader);
}

// The error operation is derived from the stored request's own operation, so one function refuses
// any request kept in s_spp_RcvObject. Requests stored in the other slots can't be refused through
// it.
void spp_Error(u8 vp_CauseSelect, u8 vp_Cause) {
  t_spp_ErrBody e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  spp_ReplyBody(s_spp_RcvObject, upv_OpWithKind(s_spp_RcvObject.v_OperationType, UPV_ERR), e);
}

// A caller that already has a code for EF CSP passes it to replace the tested condition in slot 4;
// SPP_NO_CODE keeps the tested one.
void spp_ServicesInd(u8 vp_CspCode) {
  t_upv_AppiServicesCnf c = Services();
  if (vp_CspCode != SPP_NO_CODE) c.a_AccConditions[4] = vp_CspCode;
  ToMmiBody(APPI_PAP_SERVICES_IND, c);
}

void spp_EndOfInit(u8 vp_InitId) {
  // acc3_130EndOfSpvInit takes a request header, so one is rebuilt with just the transmitter from
  // the stored request. That lets a step end long after its request message was handled.
  t_MsgHeader sl_Request{};
  sl_Request.s_Transmitter = rtk_MakeIdentity(s_spp_RcvObject.v_ProcessInst, s_spp_RcvObject.v_ProcessName);
  acc3_130EndOfSpvInit(PROCESS_SPP, &sl_Request, v_spp_ConfWanted ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION,
                       vp_InitId);
}

// ---------------------------------------------------------------- battery, field, ciphering

const t_OperationDescriptor* spp2_1BatStatusInd(t_RtkObject* pp_Object) {
  spp_Set(SPP_LEVEL, Byte(pp_Object, 0));
  spp_Set(SPP_CHARGE, Byte(pp_Object, 1) & 3);
  // Only the value 1 raises the flag. Any other value, such as 2, counts as 0 instead of being cut
  // down to the field's width.
  spp_Set(SPP_LOW_OFF, Byte(pp_Object, 2) == 1 ? 1 : 0);
  spp_Set(SPP_TYPE, Byte(pp_Object, 3));
  spp_Set(SPP_FULL_CHARGE, Byte(pp_Object, 4) & 1);
  spp_Set(SPP_PLUGGED_POWER_ON, Byte(pp_Object, 5) & 1);
  StatusInd();
  return nullptr;
}

const t_OperationDescriptor* spp2_2FieldStrengthInd(t_RtkObject* pp_Object) {
  spp_Set(SPP_FIELD, Byte(pp_Object, 0));
  StatusInd();
  return nullptr;
}

const t_OperationDescriptor* spp2_3CipherInd(t_RtkObject* pp_Object) {
  spp_Set(SPP_CIPHER, Byte(pp_Object, 0) & 3);
  StatusInd();
  // The ciphering value lives only for the snapshot just sent. Without this reset, later battery
  // or field indications would repeat it.
  spp_Set(SPP_CIPHER, 0);
  return nullptr;
}

// Also listed in a_spp_Init, so it can answer before the field-level step with whatever the status
// word holds by then.
const t_OperationDescriptor* spp2_4StatusReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_AsynchronousRcvObject);
  t_spp_StatusCnf c{};
  c.v_BatLevel = spp_Get(SPP_LEVEL);
  c.v_InCharge = spp_Get(SPP_CHARGE);
  c.v_LowBattery = spp_Get(SPP_LOW_OFF);
  c.v_FieldStrength = spp_Get(SPP_FIELD);
  c.v_FullCharge = spp_Get(SPP_FULL_CHARGE);
  c.v_Plugged_PowerOn = spp_Get(SPP_PLUGGED_POWER_ON);
  spp_ReplyBody(s_spp_AsynchronousRcvObject, APPI_PAP_BAT_FIELD_STATUS_CNF, c);
  spp_Set(SPP_PLUGGED_POWER_ON, 0);
  return nullptr;
}

// ---------------------------------------------------------------- accessories, switch-off

const t_OperationDescriptor* spp2_5PlugInd(t_RtkObject* pp_Object) {
  struct t_Plug {
    t_MsgHeader s_Header;
    u32 v_AccessoryType;
  };
  // The new value replaces the old one for plugging in and out alike; nothing is added or masked
  // out.
  v_spp_peripherals = upv_Body<t_Plug>(Msg(pp_Object)).v_AccessoryType;
  t_spp_ConnectionInd i{};
  // Both plug operations share this handler, so the operation in the header decides the event.
  i.v_ConnectionEvent = Msg(pp_Object)->v_OperationType == MOBI_ENV_PLUG_IN_IND ? EVENT_PLUGGED_IN : EVENT_PLUGGED_OUT;
  i.v_Peripherals = v_spp_peripherals;
  ToMmiBody(APPI_PAP_CONNECTION_STATUS_IND, i);
  return nullptr;
}

const t_OperationDescriptor* spp2_6ConnectionStatusReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_AsynchronousRcvObject);
  struct {
    t_upv_AppiMsgHeader s_Header;
    u32 v_Peripherals;
  } c{};
  c.v_Peripherals = v_spp_peripherals;
  spp_ReplyBody(s_spp_AsynchronousRcvObject, APPI_PAP_CONNECTION_STATUS_CNF, c);
  return nullptr;
}

// A message without a body gives cause 0. The Init table lists this handler too, so a switch-off
// reaches the MMI before start-up is done.
const t_OperationDescriptor* spp2_7SwitchOffInd(t_RtkObject* pp_Object) {
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_SwitchOffCause;
  } i{};
  i.v_SwitchOffCause = Byte(pp_Object, 0);
  ToMmiBody(APPI_PAP_SWITCH_OFF_IND, i);
  return nullptr;
}

// ---------------------------------------------------------------- services, activation

const t_OperationDescriptor* spp2_8ServicesReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_AsynchronousRcvObject);
  spp_ReplyBody(s_spp_AsynchronousRcvObject, APPI_PAP_SERVICES_CNF, Services());
  return nullptr;
}

// The access conditions are tested afresh once the PIN check has ended, and the MMI gets them
// without asking.
const t_OperationDescriptor* spp2_9PinCheckEndInd(t_RtkObject*) {
  spp_ServicesInd();
  return nullptr;
}

// Every activation request is refused; the identifier from body byte 4 is echoed so that the
// requester can match the refusal.
const t_OperationDescriptor* spp2_10ActivationReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  t_spp_ActivationErr e{};
  e.v_Activation_ID = Byte(pp_Object, 4);
  e.v_CauseSelect = CAUSE_SELECT_SPV;
  e.v_Cause = 0;
  spp_ReplyBody(s_spp_RcvObject, APPI_PAP_ACTIVATION_ERR, e);
  return nullptr;
}

// ---------------------------------------------------------------- measurements

const t_OperationDescriptor* spp4_1NetMeasureReq(t_RtkObject* pp_Object) {
  // The requester is stored before the radio resource process is asked, because
  // spp4_2NetMeasureCnf takes the reply address from this slot. The state doesn't change
  // meanwhile.
  upv0_30StoreRcvMsg(pp_Object, &s_spp_NetMesInfRcvObject);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPP), rtk_MakeIdentity(0, PROCESS_RR), CAPI_RMI_NET_MEASURE_INF_REQ);
  return nullptr;
}

namespace {
// A variable parameter's contents after their first byte, at most vp_Max
// bytes (short or long length form).
void CopyParameter(const T_capi_decode_table& rp_Table, u16 n, u8* pp_Length, u8* pp_Contents, u8 vp_Max) {
  const u8* p = guf3_3CapiGetParameter(n, &rp_Table);
  // The size includes the length bytes. A parameter 3, 9, 1, 2 has size 4: the length 3 and the
  // first byte 9 are skipped, and 1, 2 are copied with *pp_Length = 2.
  const u16 vl_Size = guf3_4CapiGetParameterLen(n, &rp_Table);
  *pp_Length = 0;
  if (p == nullptr) return;
  const u16 vl_Skipped = p[0] == CAPI_VAR_LONG ? 4 : 2;  // length bytes and the first byte
  // Without this test a size of 1 would give 1 - 2, which becomes 65535 as u16, and the cap would
  // then let vp_Max bytes be copied from beyond the parameter.
  if (vl_Size <= vl_Skipped) return;
  *pp_Length = static_cast<u8>(std::min<u16>(vl_Size - vl_Skipped, vp_Max));
  std::memcpy(pp_Contents, p + vl_Skipped, *pp_Length);
}
}  // namespace

const t_OperationDescriptor* spp4_2NetMeasureCnf(t_RtkObject* pp_Object) {
  T_capi_decode_table sl_Table{};
  t_spp_MeasureCnf c{};
  // If decoding fails, the zeroed structure is still sent, so the requester gets a confirmation
  // with both lengths 0 rather than no answer.
  if (guf3_1CapiDecodeMsg(CAPI_RMI_NET_MEASURE_INF_CNF, Msg(pp_Object), &sl_Table)) {
    CopyParameter(sl_Table, 0, &c.v_MeasLength, c.a_MeasContents, MEAS_MAX);
    CopyParameter(sl_Table, 1, &c.v_BcchLength, c.a_BcchContents, BCCH_MAX);
  }
  spp_ReplyBody(s_spp_NetMesInfRcvObject, APPI_PAP_NET_MEASURE_INF_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* spp4_3TimingAdvanceReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_TimingAdvanceRcvObject);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPP), rtk_MakeIdentity(0, PROCESS_RR), CAPI_RMI_TIMING_ADVANCE_REQ);
  return nullptr;
}

const t_OperationDescriptor* spp4_4TimingAdvanceCnf(t_RtkObject* pp_Object) {
  T_capi_decode_table sl_Table{};
  t_spp_TimingAdvanceCnf c{};
  if (guf3_1CapiDecodeMsg(CAPI_RMI_TIMING_ADVANCE_CNF, Msg(pp_Object), &sl_Table)) {
    const u8* p0 = guf3_3CapiGetParameter(0, &sl_Table);
    const u8* p1 = guf3_3CapiGetParameter(1, &sl_Table);
    // An absent parameter is reported as 0, the same as when the whole message can't be decoded.
    c.v_MeStatus = p0 != nullptr ? p0[0] : 0;
    c.v_TimingAdvance = p1 != nullptr ? p1[0] : 0;
  }
  spp_ReplyBody(s_spp_TimingAdvanceRcvObject, APPI_PAP_TIMING_ADVANCE_CNF, c);
  return nullptr;
}

// ---------------------------------------------------------------- start-up steps

const t_OperationDescriptor* spp5_1FieldLevelStartInitReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  v_spp_ConfWanted = Byte(pp_Object, 5) == ACC_CONFIRMATION;
  spp_EndOfInit(SPP_INIT_FIELDLEV);
  // This is the way out of a_spp_Init: the step needs no SIM access, so it ends at once and moves
  // to Idle.
  return a_spp_Idle;
}

// Nothing is read from the SIM here. The step is reported as ended first, and only then does the
// MMI get the services indication.
const t_OperationDescriptor* spp5_2PuctStartInitReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  v_spp_ConfWanted = Byte(pp_Object, 5) == ACC_CONFIRMATION;
  spp_EndOfInit(SPP_INIT_PUCT);
  spp_ServicesInd();
  return nullptr;
}

// ---------------------------------------------------------------- state tables

namespace {
// SPP_STATES is expanded into one row per state table and closed by a null row. A table missing
// from that list would also be missing from what Unexpected passes on.
const t_upv_FsmTable ka_States[] = {
#define SPP_ROW(name) {a_spp_##name},
    SPP_STATES(SPP_ROW)
#undef SPP_ROW
        {nullptr}};

const t_OperationDescriptor* Unexpected(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(SPP_MODULE, PROCESS_SPP, ka_States, pp_Object);
  return nullptr;
}

// The next state comes from the handler's return value, so a row never names one itself.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}

// Every handler here returns nullptr, so any state can continue into this table without being
// left. The default row must stay last, since it takes whatever the rows above did not.
const t_OperationDescriptor a_spp_Common[] = {
    ROW(spp2_5PlugInd, MOBI_ENV_PLUG_IN_IND),
    ROW(spp2_5PlugInd, MOBI_ENV_PLUG_OUT_IND),
    ROW(spp2_6ConnectionStatusReq, APPI_PAP_CONNECTION_STATUS_REQ),
    ROW(spp2_8ServicesReq, APPI_PAP_SERVICES_REQ),
    ROW(spp2_9PinCheckEndInd, APPI_ACC_PIN_CHECK_END_IND),
    ROW(spp2_1BatStatusInd, MOBI_ENV_BAT_STATUS_IND),
    ROW(spp2_2FieldStrengthInd, CAPI_RMI_FIELD_STRENGTH_IND),
    ROW(spp2_4StatusReq, APPI_PAP_BAT_FIELD_STATUS_REQ),
    ROW(spp2_7SwitchOffInd, MOBI_ENV_SWITCHOFF_IND),
    ROW(spp2_3CipherInd, CAPI_RMI_CIPHER_IND),
    {{nullptr}, nullptr, SPV_NEW_STATUS_IND},  // nothing of ours depends on the codes' state
    ROW(Unexpected, RTK_OP_DEFAULT),
};

// One SIM transaction at a time: these wait for the return to Idle.
constexpr t_OperationType ka_IdleMemorized[] = {
    MOBI_ENV_BAT_STATUS_IND,      CAPI_RMI_FIELD_STRENGTH_IND,  CAPI_RMI_CIPHER_IND,
    SPV_PAP_START_INIT_CSP_REQ,   SPV_PAP_START_INIT_LP_REQ,    SPV_PAP_START_INIT_PUCT_REQ,
    SPV_PAP_START_INIT_PARAM_REQ, APPI_PAP_ACTIVATION_REQ,      APPI_PAP_READ_LANGUAGE_REQ,
    APPI_PAP_SAVE_LANGUAGE_REQ,   APPI_PAP_READ_PUCT_REQ,       APPI_PAP_SAVE_PUCT_REQ,
    APPI_PAP_READ_CSP_REQ,        APPI_PAP_NET_MEASURE_INF_REQ, CAPI_RMI_NET_MEASURE_INF_CNF,
    APPI_PAP_TIMING_ADVANCE_REQ,  CAPI_RMI_TIMING_ADVANCE_CNF,  RTK_OP_LIST_END};
// The save row has to come before the common table: battery, field and ciphering indications
// appear in both, and during a SIM wait they must be kept, not handled. The continue row hands
// over to another table, so it ends the state.
#define SAVE_AND_COMMON {{.p_OpTypeToMemorize = ka_IdleMemorized}, nullptr, RTK_OP_SAVE}, {{nullptr}, a_spp_Common, RTK_OP_CONTINUE}
}  // namespace

// The last row has no list of operations: whatever the three rows above don't take is saved until
// the state changes.
const t_OperationDescriptor a_spp_Init[] = {
    ROW(spp5_1FieldLevelStartInitReq, SPV_PAP_START_INIT_FIELDLEV_REQ),
    ROW(spp2_4StatusReq, APPI_PAP_BAT_FIELD_STATUS_REQ),
    ROW(spp2_7SwitchOffInd, MOBI_ENV_SWITCHOFF_IND),
    {{nullptr}, nullptr, RTK_OP_SAVE},
};

// The rows for start-up steps, SIM data and measurements stand here and not in the common table,
// so they run only when no SIM answer is awaited.
const t_OperationDescriptor a_spp_Idle[] = {
    ROW(spp5_1FieldLevelStartInitReq, SPV_PAP_START_INIT_FIELDLEV_REQ),
    ROW(spp6_9LPStartInitReq, SPV_PAP_START_INIT_LP_REQ),
    ROW(spp3_3CspStartInitReq, SPV_PAP_START_INIT_CSP_REQ),
    ROW(spp5_2PuctStartInitReq, SPV_PAP_START_INIT_PUCT_REQ),
    ROW(spp2_10ActivationReq, APPI_PAP_ACTIVATION_REQ),
    ROW(spp3_1ReadCspReq, APPI_PAP_READ_CSP_REQ),
    ROW(spp6_1ReadLanguageReq, APPI_PAP_READ_LANGUAGE_REQ),
    ROW(spp6_3SaveLanguageReq, APPI_PAP_SAVE_LANGUAGE_REQ),
    ROW(spp7_1ReadPuctReq, APPI_PAP_READ_PUCT_REQ),
    ROW(spp7_3SavePuctReq, APPI_PAP_SAVE_PUCT_REQ),
    ROW(spp4_1NetMeasureReq, APPI_PAP_NET_MEASURE_INF_REQ),
    ROW(spp4_2NetMeasureCnf, CAPI_RMI_NET_MEASURE_INF_CNF),
    ROW(spp4_3TimingAdvanceReq, APPI_PAP_TIMING_ADVANCE_REQ),
    ROW(spp4_4TimingAdvanceCnf, CAPI_RMI_TIMING_ADVANCE_CNF),
    {{nullptr}, a_spp_Common, RTK_OP_CONTINUE},
};

// The answers are the same operations as in a_spp_CSPSIMWait but go to other handlers; the state
// alone tells a start-up read from a requested one.
const t_OperationDescriptor a_spp_CSPInitSIMWait[] = {
    ROW(spp3_4CspInitSimBinaryReadCnf, MOBI_SAP_BINARY_READ_CNF),
    ROW(spp3_4CspInitSimBinaryReadCnf, MOBI_SMM_BINARY_READ_CNF),
    ROW(spp3_5CspInitSimBinaryReadErr, MOBI_SAP_BINARY_READ_ERR),
    SAVE_AND_COMMON,
};

const t_OperationDescriptor a_spp_CSPSIMWait[] = {
    ROW(spp3_2ReadCspAnswer, MOBI_SAP_BINARY_READ_CNF),
    ROW(spp3_2ReadCspAnswer, MOBI_SMM_BINARY_READ_CNF),
    ROW(spp3_2ReadCspAnswer, MOBI_SAP_BINARY_READ_ERR),
    SAVE_AND_COMMON,
};

const t_OperationDescriptor a_spp_LANGUAGEReadSIMWait[] = {
    ROW(spp6_2ReadLanguageData, MOBI_SAP_BINARY_READ_CNF),
    ROW(spp6_2ReadLanguageData, MOBI_SMM_BINARY_READ_CNF),
    ROW(spp6_2ReadLanguageData, MOBI_SAP_BINARY_READ_ERR),
    SAVE_AND_COMMON,
};

// Saving a language reads the file and then updates it within this one state, so the answer's
// operation shows which half has finished.
const t_OperationDescriptor a_spp_LANGUAGESIMWait[] = {
    ROW(spp6_4SaveLanguageData, MOBI_SAP_BINARY_READ_CNF),
    ROW(spp6_4SaveLanguageData, MOBI_SMM_BINARY_READ_CNF),
    ROW(spp6_5SaveLanguageUpdated, MOBI_SAP_BINARY_UPDATE_CNF),
    ROW(spp6_5SaveLanguageUpdated, MOBI_SMM_BINARY_UPDATE_CNF),
    ROW(spp6_6SaveLanguageErr, MOBI_SAP_BINARY_READ_ERR),
    ROW(spp6_6SaveLanguageErr, MOBI_SAP_BINARY_UPDATE_ERR),
    SAVE_AND_COMMON,
};

const t_OperationDescriptor a_spp_PuctReadSIMWait[] = {
    ROW(spp7_2ReadPuctAnswer, MOBI_SAP_BINARY_READ_CNF),
    ROW(spp7_2ReadPuctAnswer, MOBI_SAP_BINARY_READ_ERR),
    SAVE_AND_COMMON,
};

// Read data goes to spp7_4SavePuctData, while a refused read and both outcomes of the update end
// in the same handler.
const t_OperationDescriptor a_spp_PuctSaveSIMWait[] = {
    ROW(spp7_4SavePuctData, MOBI_SAP_BINARY_READ_CNF),
    ROW(spp7_5SavePuctAnswer, MOBI_SAP_BINARY_UPDATE_CNF),
    ROW(spp7_5SavePuctAnswer, MOBI_SAP_BINARY_READ_ERR),
    ROW(spp7_5SavePuctAnswer, MOBI_SAP_BINARY_UPDATE_ERR),
    SAVE_AND_COMMON,
};

void spp0_0InitProcess() {
  upv0_4CreateInstance(PROCESS_SPP);
  // Only mode 1 resets these fields. In other modes the status word keeps its values, whereas the
  // accessories and the confirmation flag below are cleared each time.
  if (v_din_InitMode == 1) {
    spp_Set(SPP_LOW_OFF, 0);
    spp_Set(SPP_LEVEL, 255);
    spp_Set(SPP_CHARGE, 0);
    spp_Set(SPP_FIELD, 255);
    spp_Set(SPP_CIPHER, 0);
    spp_Set(SPP_TYPE, 255);
  }
  v_spp_peripherals = 0;
  v_spp_ConfWanted = false;
  spp1_0ResetSimData();
}
