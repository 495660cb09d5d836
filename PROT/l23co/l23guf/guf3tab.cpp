// Description tables of the five CAPI interfaces: operation types in table
// order, each message's first parameter, and the 2-bit kind of every
// parameter (four per byte, the first in the top bits).
#include <array>

#include "guf.h"

namespace {

// Builds the decoder's lookup tables at compile time from one message list per interface.
// Templates derive the operation types, the running parameter offsets and the packed kinds from
// the same list, so the three stay in step when a message is added. The arrays at the end make
// every interface reachable through one index, which is why the order call, reg, sms, ss, rmi has
// to be the same in each of them.
constexpr u8 B = CAPI_KIND_U8, W = CAPI_KIND_U16, V = CAPI_KIND_VAR;

// One message: its operation type and its parameter kinds.
struct t_Msg {
  u16 v_Op;
  // Has to match the number of kinds listed: unlisted entries are zero, and too large a count
  // would pack them as kind 0.
  u8 v_Count;
  u8 a_Kinds[CAPI_MAX_PARAMETERS];
};

// Has to be computable at compile time, because the result is the template argument that sizes the
// packed array.
template <size_t N>
constexpr u32 NbParameters(const t_Msg (&ap_Msgs)[N]) {
  u32 vl_Sum = 0;
  for (const t_Msg& m : ap_Msgs) vl_Sum += m.v_Count;
  return vl_Sum;
}

template <size_t N>
constexpr std::array<u16, N> EventId(const t_Msg (&ap_Msgs)[N]) {
  std::array<u16, N> al{};
  for (size_t i = 0; i < N; ++i) al[i] = ap_Msgs[i].v_Op;
  return al;
}

// Running sum with one closing entry. The first counts of k_Call, 1, 11, 0 and 3, give 0, 1, 12,
// 12, 15. Offsets are u8, so an interface may describe at most 255 parameters.
template <size_t N>
constexpr std::array<u8, N + 1> CapiMsg(const t_Msg (&ap_Msgs)[N]) {
  std::array<u8, N + 1> al{};
  for (size_t i = 0; i < N; ++i) al[i + 1] = static_cast<u8>(al[i] + ap_Msgs[i].v_Count);
  return al;
}

// The size rounds up to whole bytes: the 87 parameters of k_Call need 22. Messages follow each
// other without padding, so one may begin in the middle of a byte.
template <size_t P, size_t N>
constexpr std::array<t_CapiMessageDecode, (P + 3) / 4> TypeField(const t_Msg (&ap_Msgs)[N]) {
  std::array<t_CapiMessageDecode, (P + 3) / 4> al{};
  u32 p = 0;
  for (const t_Msg& m : ap_Msgs) {
    for (u8 k = 0; k < m.v_Count; ++k, ++p) {
      // Parameter 6 of an interface goes to byte 1, shifted left by 2. A kind must stay below 4,
      // or it would spill into its neighbour's bits.
      al[p / 4] = static_cast<u8>(al[p / 4] | m.a_Kinds[k] << (6 - 2 * (p % 4)));
    }
  }
  return al;
}

// The position in this list is the message index the decoder hands out. The high byte of an
// operation has to be the interface id, 0x16 here as in 0x1623, or the search never reaches the
// entry.
constexpr t_Msg k_Call[] = {
    {CAPI_CALL_ALERT_REQ, 1, {B}},
    {CAPI_CALL_SETUP_REQ, 11, {V, V, V, V, V, V, V, V, V, V, V}},
    {CAPI_CALL_SETUP_EMERGENCY_REQ, 0, {}},
    {CAPI_CALL_SETUP_CNF, 3, {B, B, B}},
    {CAPI_CALL_SETUP_IND, 12, {B, V, V, V, V, V, V, V, V, V, V, V}},
    {0x1623, 4, {B, V, V, V}},
    {0x1624, 4, {B, B, B, V}},
    {0x1628, 1, {B}},
    {CAPI_CALL_CONNECT_RSP, 2, {B, V}},
    {CAPI_CALL_CONNECT_ACTIVE_IND, 3, {B, V, V}},
    {CAPI_CALL_DISCONNECT_REQ, 6, {B, B, B, B, V, V}},
    {CAPI_CALL_DISCONNECT_CNF, 3, {B, B, B}},
    {CAPI_CALL_DISCONNECT_IND, 3, {B, B, B}},
    {CAPI_CALL_DTMF_START_REQ, 2, {B, B}},
    {CAPI_CALL_DTMF_STOP_REQ, 1, {B}},
    {CAPI_CALL_DTMF_SEND_REQ, 2, {B, V}},
    {CAPI_CALL_DTMF_SEND_FINISH_IND, 3, {B, B, B}},
    {CAPI_CALL_HOLD_REQ, 1, {B}},
    {CAPI_CALL_HOLD_CNF, 3, {B, B, B}},
    {CAPI_CALL_INFO_REQ, 4, {B, B, B, V}},
    {CAPI_CALL_INFO_IND, 4, {B, B, B, V}},
    // Three further u8 are neither sent nor read: not described, so the
    // bounded walk takes the three that are sent.
    {CAPI_CALL_LISTEN_REQ, 3, {B, B, B}},
    {CAPI_CALL_CDUR_RESUME_IND, 1, {B}},
    {CAPI_CALL_RETRIEVE_REQ, 1, {B}},
    {CAPI_CALL_RETRIEVE_CNF, 3, {B, B, B}},
    {CAPI_CALL_SETUP_RSP, 5, {B, B, B, V, B}},
    {CAPI_CALL_CDUR_SUSPEND_IND, 1, {B}},
};

// The two state indications hold the 16-bit parameters, fifth in each. A wrong kind would displace
// every parameter after it, since the walk finds each one from the size of those before.
constexpr t_Msg k_Reg[] = {
    {CAPI_REG_AVAIL_PLMN_REQ, 0, {}},
    {CAPI_REG_AVAIL_PLMN_CNF, 3, {B, B, V}},
    {CAPI_REG_UPD_SEL_PLMN_REQ, 1, {V}},
    {CAPI_REG_DEREGISTRATION_REQ, 2, {B, B}},
    {CAPI_REG_DEREGISTRATION_CNF, 0, {}},
    {CAPI_REG_REGISTRATION_REQ, 7, {B, B, B, B, B, V, V}},
    {CAPI_REG_SET_PLMN_MODE_REQ, 2, {B, V}},
    {CAPI_REG_SET_PLMN_MODE_CNF, 0, {}},
    {CAPI_REG_START_IND, 2, {B, B}},
    {CAPI_REG_STATE_IND, 6, {B, B, B, B, W, V}},
    {CAPI_REG_AVAIL_PLMN_ABORT_REQ, 0, {}},
    {CAPI_REG_SIM_ERROR_IND, 4, {B, B, B, B}},
    {CAPI_REG_SIM_REFRESH_PARTIAL_REQ, 3, {B, B, V}},
    {CAPI_REG_HPLMN_STATE_IND, 6, {B, B, B, B, W, V}},
    {CAPI_REG_SIM_REFRESH_REQ, 7, {B, B, B, B, B, V, V}},
    {CAPI_REG_GO_BACK_LAST_PLMN_REQ, 0, {}},
};

constexpr t_Msg k_Sms[] = {
    {CAPI_SMS_TRANSMIT_REQ, 2, {B, V}},
    {CAPI_SMS_TRANSMIT_CNF, 4, {B, B, B, V}},
    {CAPI_SMS_RECEIVE_IND, 2, {B, V}},
    {CAPI_SMS_RECEIVE_RSP, 3, {B, B, V}},
    {CAPI_SMS_MEMORY_AVAIL_REQ, 1, {B}},
    {CAPI_SMS_MEMORY_AVAIL_CNF, 3, {B, B, B}},
};

// The 15 kinds of the facility confirmation are the longest entry of the five lists, so
// CAPI_MAX_PARAMETERS cannot go below 15.
constexpr t_Msg k_Ss[] = {
    {CAPI_SS_CLEAR_REQ, 0, {}},
    {CAPI_SS_FACILITY_REQ, 9, {B, B, V, V, V, V, V, V, V}},
    {CAPI_SS_FACILITY_CNF, 15, {B, B, V, V, V, V, V, V, V, V, V, V, V, V, V}},
    {CAPI_SS_FACILITY_IND, 7, {B, B, V, V, V, V, V}},
    {CAPI_SS_FACILITY_RSP, 5, {B, B, V, V, V}},
    {CAPI_SS_FACILITY_COMPLETE_IND, 0, {}},
};

// A message without parameters still needs its entry: it is then recognised and decodes to a count
// of 0.
constexpr t_Msg k_Rmi[] = {
    {CAPI_RMI_FIELD_STRENGTH_IND, 0, {}},
    {CAPI_RMI_SMSCB_LISTEN_REQ, 3, {B, V, V}},
    {CAPI_RMI_SMSCB_RESEND_PAGES_REQ, 1, {V}},
    {CAPI_RMI_SMSCB_DATA_IND, 1, {V}},
    {CAPI_RMI_NET_MEASURE_INF_REQ, 0, {}},
    {CAPI_RMI_NET_MEASURE_INF_CNF, 2, {V, V}},
    {CAPI_RMI_TIMING_ADVANCE_REQ, 0, {}},
    {CAPI_RMI_TIMING_ADVANCE_CNF, 2, {B, B}},
    {CAPI_RMI_NMO_CHANGE_IND, 1, {B}},
    {CAPI_RMI_CIPHER_IND, 1, {B}},
};

}  // namespace

// Named as the interfaces name them; the pointer tables below are what the
// decoder uses.
constexpr auto a_guf_capi_call_EventId = EventId(k_Call);
constexpr auto a_guf_capi_call_CapiMsg = CapiMsg(k_Call);
// The count is computed from the list first, because a function parameter cannot serve as a
// template argument inside TypeField.
constexpr auto a_guf_capi_call_TypeField = TypeField<NbParameters(k_Call)>(k_Call);
constexpr auto a_guf_capi_reg_EventId = EventId(k_Reg);
constexpr auto a_guf_capi_reg_CapiMsg = CapiMsg(k_Reg);
constexpr auto a_guf_capi_reg_TypeField = TypeField<NbParameters(k_Reg)>(k_Reg);
constexpr auto a_guf_capi_sms_EventId = EventId(k_Sms);
constexpr auto a_guf_capi_sms_CapiMsg = CapiMsg(k_Sms);
constexpr auto a_guf_capi_sms_TypeField = TypeField<NbParameters(k_Sms)>(k_Sms);
constexpr auto a_guf_capi_ss_EventId = EventId(k_Ss);
constexpr auto a_guf_capi_ss_CapiMsg = CapiMsg(k_Ss);
constexpr auto a_guf_capi_ss_TypeField = TypeField<NbParameters(k_Ss)>(k_Ss);
constexpr auto a_guf_capi_rmi_EventId = EventId(k_Rmi);
constexpr auto a_guf_capi_rmi_CapiMsg = CapiMsg(k_Rmi);
constexpr auto a_guf_capi_rmi_TypeField = TypeField<NbParameters(k_Rmi)>(k_Rmi);

// Compared with the high byte of the operation type; the matching position is the index into the
// arrays below.
const u8 a_guf_CapiInterfaceId[NUMBER_OF_CAPI_INTERFACE] = {0x16, 0x10, 0x18, 0x17, 0x03};
// The decoder searches this many entries of each list, whatever the list's own size.
const u8 a_guf_MaxNbMsg[NUMBER_OF_CAPI_INTERFACE] = {27, 15, 6, 5, 10};
// Brace initialisation refuses narrowing, so a list of more than 255 messages would not compile.
const u8 a_guf_NbDescribedMsg[NUMBER_OF_CAPI_INTERFACE] = {
    std::size(k_Call), std::size(k_Reg), std::size(k_Sms), std::size(k_Ss), std::size(k_Rmi)};

// These pointers stay valid because the arrays they point into have static storage.
const u16* const a_guf_CheckCapiMsg[NUMBER_OF_CAPI_INTERFACE] = {
    a_guf_capi_call_EventId.data(), a_guf_capi_reg_EventId.data(), a_guf_capi_sms_EventId.data(),
    a_guf_capi_ss_EventId.data(), a_guf_capi_rmi_EventId.data()};
const u8* const a_guf_CapiMsgOffsetLookup[NUMBER_OF_CAPI_INTERFACE] = {
    a_guf_capi_call_CapiMsg.data(), a_guf_capi_reg_CapiMsg.data(), a_guf_capi_sms_CapiMsg.data(),
    a_guf_capi_ss_CapiMsg.data(), a_guf_capi_rmi_CapiMsg.data()};
const t_CapiMessageDecode* const a_guf_CapiMessageDecode[NUMBER_OF_CAPI_INTERFACE] = {
    a_guf_capi_call_TypeField.data(), a_guf_capi_reg_TypeField.data(), a_guf_capi_sms_TypeField.data(),
    a_guf_capi_ss_TypeField.data(), a_guf_capi_rmi_TypeField.data()};
