// Call family: IPC codes 1001-1088, their local operations, link lengths,
// destinations, call identity bytes and field maps.
#include <cstddef>

#include "spc.h"
#include "tipc2fam.h"

namespace {

// Describes each call message of the IPC protocol as table data: its code, local operation,
// lengths, destination, call identity handling and a list of field copies. Records laid out alike
// on both sides get one block copy of the body, built by TIPC_SAME and bounded by Min to the
// shorter record. Records laid out differently get a hand-written map, one entry per field, with
// its offset and size on both sides. ROW and NOBODY join map and message into a_tipc_CallRows, the
// table other code reads together with v_tipc_NbCallRows. Nothing here runs a copy; the data is
// constant.
constexpr u16 Min(size_t a, size_t b) { return static_cast<u16>(a < b ? a : b); }
// TIPC_SAME uses this as the body start on both sides, so it relies on the local header being as
// long as the IPC one. The hand-written maps spell their IPC offsets as plain numbers from 12 up,
// so changing the constant would not move them.
constexpr u16 H = TIPC_IPC_HEADER;

// Indications of the master's calls, which the supervisor does not raise.
enum : t_OperationType {
  // The underlying type is t_OperationType, so these values fit the operation column like the ones
  // from the headers. Each is used by one row below. If a header later declares one of these names
  // at global scope, its use in the table becomes ambiguous and the build stops.
  APPI_CALL_ANSWER_IND = 0x2D03, APPI_CALL_COMPLETION_IND = 0x2D23, APPI_CALL_DISCONNECT_IND = 0x2D3B,
  APPI_CALL_HOLD_IND = 0x2D5B, APPI_CALL_MO_SETUP_IND = 0x2D83, APPI_CALL_MPTY_IND = 0x2D8B,
  APPI_CALL_RETRIEVE_IND = 0x2DA3, APPI_CALL_SWAP_IND = 0x2DCB, APPI_CALL_TEXT_INFO_IND = 0x2DD3,
};

// Same fields in the same places: the body up to the smaller of the local
// record and the IPC record (link length less the link header).
#define TIPC_SAME(T, IPC_RECORD) \
  const t_tipc_Field T##_##IPC_RECORD[] = {{H, H, Min(sizeof(T) - H, (IPC_RECORD) - H), Min(sizeof(T) - H, (IPC_RECORD) - H), TIPC_F_BYTES}}
// The IPC offset and size are typed by hand, while the local offset and size follow the struct. A
// change to the struct is therefore picked up on the next build, but a change to the IPC layout
// must be made in the number columns.
#define F(IPC, T, M, ISZ, KIND) {IPC, offsetof(T, M), ISZ, sizeof(T::M), KIND}

// The suffix of the generated name is the IPC record length and must equal the link length in the
// row less 4: this map ends in 24 and its rows say 28. The local type must be at least H bytes
// long, because the unsigned subtraction would otherwise wrap and Min would pick the IPC length.
TIPC_SAME(t_spc_AppiCallCnf, 24);
// Has the same length as the confirmation record above, but its rows give the call identity at 21
// instead of 19, so the two cannot trade places in the table.
TIPC_SAME(t_spc_AppiCallErr, 24);
TIPC_SAME(t_spc_AppiAsyncDisconnectInd, 28);
TIPC_SAME(t_spc_AppiBcRejectInd, 16);
TIPC_SAME(t_spc_AppiCheckEmergencyReq, 60);
TIPC_SAME(t_spc_AppiCheckEmergencyCnf, 60);
// Shared by the communication end indication (1011) and the transfer error (1029); neither row
// adjusts a call identity.
TIPC_SAME(t_spc_AppiCausePair, 16);
TIPC_SAME(t_spc_AppiStkTi, 16);
TIPC_SAME(t_spc_AppiDisconnectCnf, 24);
// This type is mapped twice because 1022 has a 16-byte IPC record and 1023 an 18-byte one. The
// length in the name keeps the two arrays apart, and swapping them would change how many body
// bytes are copied.
TIPC_SAME(t_spc_AppiStkCause, 16);
TIPC_SAME(t_spc_AppiStkCause, 18);
TIPC_SAME(t_spc_AppiDtmfReq, 16);
TIPC_SAME(t_spc_AppiEctInd, 88);
// Serves 1033, 1037 and 1062, where the identity is the first body byte, at 12. Code 1001 has the
// same local type but carries the identity at 36, so it needs k_AnswerReq instead.
TIPC_SAME(t_spc_AppiCallId, 16);
TIPC_SAME(t_spc_AppiMoConnectInd, 92);
// The longest block copy here: 452 on the link less 4 gives 448. If the local struct is shorter,
// the tail of the IPC record is left out of the map.
TIPC_SAME(t_spc_AppiMoSetupErr, 448);
TIPC_SAME(t_spc_AppiMptyReq, 16);
TIPC_SAME(t_spc_AppiMptyCnf, 20);
TIPC_SAME(t_spc_AppiMptyErr, 24);
TIPC_SAME(t_spc_AppiMtSetupNotificationInd, 88);
TIPC_SAME(t_spc_AppiNotificationInd, 16);
TIPC_SAME(t_spc_AppiReadReq, 16);
TIPC_SAME(t_spc_AppiElementErr, 16);
TIPC_SAME(t_spc_AppiServicesCnf, 20);
TIPC_SAME(t_spc_AppiSetupRjt, 16);
// Shared by the status confirmation (1079) and by the swap confirmation and indication (1081,
// 1082), so a layout change in this struct affects all three.
TIPC_SAME(t_spc_AppiStatusList, 20);
TIPC_SAME(t_spc_AppiSwapErr, 24);
TIPC_SAME(t_spc_AppiUserAlertInd, 16);

// Records the supervisor does not define here: carried as they stand.
constexpr u16 k_CompletionInd = 84, k_ServicesReq = 16, k_TextInfoInd = 16;
// With no local struct to measure, the same length stands on both sides and the row is written out
// without ROW, which needs a type for sizeof. The length must stay 4 below the link length in the
// row, here 84 against 88.
const t_tipc_Field k_Completion[] = {{H, H, k_CompletionInd - H, k_CompletionInd - H, TIPC_F_BYTES}};
const t_tipc_Field k_Services[] = {{H, H, k_ServicesReq - H, k_ServicesReq - H, TIPC_F_BYTES}};
const t_tipc_Field k_TextInfo[] = {{H, H, k_TextInfoInd - H, k_TextInfoInd - H, TIPC_F_BYTES}};

// Moves a single byte: the identity lies at 36 in the IPC record but in v_CallId locally. The
// other body bytes of the 40-byte IPC record have no local source.
const t_tipc_Field k_AnswerReq[] = {{36, offsetof(t_spc_AppiCallId, v_CallId), 1, 1, TIPC_F_BYTES}};
// The identity comes last, at 24, after three 4-byte counters at 12, 16 and 20. The row repeats
// that 24 as its identity offset, so both must change together.
const t_tipc_Field k_CostInd[] = {
    F(12, t_spc_AppiCostInd, v_CallCost, 4, TIPC_F_U32),
    F(16, t_spc_AppiCostInd, v_AccumulatedCallMeter, 4, TIPC_F_U32),
    F(20, t_spc_AppiCostInd, v_AccumulatedCallMeterMax, 4, TIPC_F_U32),
    F(24, t_spc_AppiCostInd, v_CallId, 1, TIPC_F_BYTES),
};
const t_tipc_Field k_CostAlert[] = {F(12, t_spc_AppiCostAlertInd, v_RemainingTime, 4, TIPC_F_U32)};
const t_tipc_Field k_CugInfo[] = {
    F(12, t_spc_AppiCugInfoInd, v_CugIndex, 2, TIPC_F_U16),
    F(14, t_spc_AppiCugInfoInd, v_CallId, 1, TIPC_F_BYTES),
};
// The number field ends at 16 + 44 = 60, while the IPC record runs to 88 - 4 = 84. Bytes 14, 15
// and 60 to 83 are not mapped.
const t_tipc_Field k_DisconnectReq[] = {
    F(12, t_spc_AppiDisconnectReq, v_CallId, 1, TIPC_F_BYTES),
    F(13, t_spc_AppiDisconnectReq, v_DisconnectType, 1, TIPC_F_BYTES),
    F(16, t_spc_AppiDisconnectReq, s_DeflectedToNumber, 44, TIPC_F_STR),
};
// The text runs from 12 to 170 in a record of 176 - 4 = 172 bytes, so it can grow by two bytes at
// most before the link length must change.
const t_tipc_Field k_DtmfSendReq[] = {F(12, t_spc_AppiDtmfSendReq, a_DtmfBuffer, 158, TIPC_F_STR)};
// The IPC size is taken from the local entry type. The link length of 80 leaves 80 - 4 - 12 = 64
// body bytes, so eight entries fit only while each is no larger than 8 bytes.
const t_tipc_Field k_EmergencyNumbers[] = {
    F(12, t_spc_AppiEmergencyNumbersCnf, a_EmergencyNumbersList, 8 * sizeof(t_spc_EmergencyNumber), TIPC_F_BYTES)};
// Built on t_spc_AppiSaveReq but also used by 1054, whose local type is t_spc_AppiReadCnf. The
// value and the element identity must therefore sit at the same local offsets in both structs.
const t_tipc_Field k_Element[] = {
    F(12, t_spc_AppiSaveReq, v_ElementValue, 4, TIPC_F_U32),
    F(16, t_spc_AppiSaveReq, v_ElementId, 1, TIPC_F_BYTES),
};

// A bearer capability: 15 content bytes on the link, 13 here; a list of
// two takes 36 bytes on the link.
#define TIPC_BC(IPC, T, M)                                                                  \
  {IPC, offsetof(T, M.v_Length), 1, sizeof(T::M.a_Contents), TIPC_F_LEN},                   \
      {IPC + 1, offsetof(T, M.a_Contents), 15, sizeof(T::M.a_Contents), TIPC_F_BYTES}
// Expands to five entries. With IPC = 14 the indicator is at 14, the first length at 16 with
// contents from 17 to 31, and the second length at 32 with contents from 33 to 47. Byte 15 is
// skipped. A length entry holds the local content capacity in its local size column, not the size
// of the length byte.
#define TIPC_BCLIST(IPC, T, M) \
  {IPC, offsetof(T, M.v_RepeatIndicator), 1, 1, TIPC_F_BYTES}, TIPC_BC(IPC + 2, T, M.s_BcList1), TIPC_BC(IPC + 18, T, M.s_BcList2)

// The LLC list: 18 content bytes a side on the link, 13 here.
#define TIPC_LLC(IPC, T, M)                                                                                   \
  {IPC, offsetof(T, M.v_RepeatIndicator), 1, 1, TIPC_F_BYTES},                                                \
      {IPC + 1, offsetof(T, M.v_Llc1Length), 1, sizeof(T::M.a_Llc1Contents), TIPC_F_LEN},                     \
      {IPC + 2, offsetof(T, M.a_Llc1Contents), 18, sizeof(T::M.a_Llc1Contents), TIPC_F_BYTES},                \
      {IPC + 20, offsetof(T, M.v_Llc2Length), 1, sizeof(T::M.a_Llc2Contents), TIPC_F_LEN},                    \
      {IPC + 21, offsetof(T, M.a_Llc2Contents), 18, sizeof(T::M.a_Llc2Contents), TIPC_F_BYTES}

// The blocks must not overlap: the capability list takes 268 to 303, the LLC list starts at 304
// and its second contents end at 342, and the HLC bytes start at 344. The map holds no call
// identity, which is why row 1040 uses TIPC_ID_NONE.
const t_tipc_Field k_MoSetupReq[] = {
    F(12, t_spc_AppiMoSetupReq, v_RepeatCallAttemptNumber, 1, TIPC_F_BYTES),
    F(13, t_spc_AppiMoSetupReq, v_RestrictionCmd, 1, TIPC_F_BYTES),
    F(14, t_spc_AppiMoSetupReq, v_CallType, 1, TIPC_F_BYTES),
    F(15, t_spc_AppiMoSetupReq, v_ClirSelect, 1, TIPC_F_BYTES),
    F(16, t_spc_AppiMoSetupReq, a_DtmfBuffer, 158, TIPC_F_STR),
    F(176, t_spc_AppiMoSetupReq, s_CalledNumber, 44, TIPC_F_STR),
    TIPC_BCLIST(268, t_spc_AppiMoSetupReq, s_BcList),
    TIPC_LLC(304, t_spc_AppiMoSetupReq, s_LlcList),
    F(344, t_spc_AppiMoSetupReq, s_HlcList, 10, TIPC_F_BYTES),
    F(356, t_spc_AppiMoSetupReq, v_CugIndex, 2, TIPC_F_U16),
    F(358, t_spc_AppiMoSetupReq, v_CugSuppressIndication, 1, TIPC_F_BYTES),
    F(360, t_spc_AppiMoSetupReq, v_ALSLineId, 1, TIPC_F_BYTES),
};
// Serves both 1041 and 1042, which differ in destination and in identity rule. The DTMF text
// starts at 15 here, against 16 in the request, so the offsets of k_MoSetupReq cannot be reused.
const t_tipc_Field k_MoSetupCnf[] = {
    F(12, t_spc_AppiMoSetupCnf, v_CallId, 1, TIPC_F_BYTES),
    F(13, t_spc_AppiMoSetupCnf, v_CallType, 1, TIPC_F_BYTES),
    F(14, t_spc_AppiMoSetupCnf, v_EmergencyStatus, 1, TIPC_F_BYTES),
    F(15, t_spc_AppiMoSetupCnf, a_DtmfBuffer, 158, TIPC_F_STR),
    F(176, t_spc_AppiMoSetupCnf, s_CalledNumber, 44, TIPC_F_STR),
    TIPC_BCLIST(244, t_spc_AppiMoSetupCnf, s_BcList),
    F(281, t_spc_AppiMoSetupCnf, v_ALSLineId, 1, TIPC_F_BYTES),
};
// The calling number takes 46 bytes on the link, the called and redirecting numbers 44 each. Byte
// 14 and the gaps after the called number (144 to 191) and the redirecting number (236 to 259) are
// not mapped.
const t_tipc_Field k_SetupInd[] = {
    F(12, t_spc_AppiSetupInd, v_CallId, 1, TIPC_F_BYTES),
    F(13, t_spc_AppiSetupInd, v_CallType, 1, TIPC_F_BYTES),
    F(15, t_spc_AppiSetupInd, v_LineId, 1, TIPC_F_BYTES),
    TIPC_BCLIST(16, t_spc_AppiSetupInd, s_BcList),
    F(52, t_spc_AppiSetupInd, s_CallingNumber, 46, TIPC_F_STR),
    F(100, t_spc_AppiSetupInd, s_CalledNumber, 44, TIPC_F_STR),
    F(192, t_spc_AppiSetupInd, s_RedirectingNumber, 44, TIPC_F_STR),
    TIPC_LLC(260, t_spc_AppiSetupInd, s_LlcList),
    F(300, t_spc_AppiSetupInd, s_HlcList, 10, TIPC_F_BYTES),
    F(313, t_spc_AppiSetupInd, v_ALSLineId, 1, TIPC_F_BYTES),
};
const t_tipc_Field k_BcAcceptInd[] = {
    F(12, t_spc_AppiBcAcceptInd, v_CallId, 1, TIPC_F_BYTES),
    F(13, t_spc_AppiBcAcceptInd, v_CallType, 1, TIPC_F_BYTES),
    TIPC_BCLIST(14, t_spc_AppiBcAcceptInd, s_BcList),
};
// The list comes first and takes 36 bytes, which puts the identity at 12 + 36 = 48. Row 1039 must
// name 48 for that reason, not the usual 12.
const t_tipc_Field k_MoProceedInd[] = {
    TIPC_BCLIST(12, t_spc_AppiMoProceedInd, s_BcList),
    F(48, t_spc_AppiMoProceedInd, v_CallId, 1, TIPC_F_BYTES),
};
// Starts like k_BcAcceptInd but travels the other way, so its row subtracts from the identity
// where 1006 adds. The line identity follows the list at 14 + 36 = 50.
const t_tipc_Field k_SetupRsp[] = {
    F(12, t_spc_AppiSetupRsp, v_CallId, 1, TIPC_F_BYTES),
    F(13, t_spc_AppiSetupRsp, v_CallType, 1, TIPC_F_BYTES),
    TIPC_BCLIST(14, t_spc_AppiSetupRsp, s_BcList),
    F(50, t_spc_AppiSetupRsp, v_ALSLineId, 1, TIPC_F_BYTES),
};
// Audio control and tones: action or tone, value; kind at 14.
const t_tipc_Field k_Control[] = {{12, 12, 4, 4, TIPC_F_BYTES}};

// FIELDS must be a real array, since a pointer would make the sizeof count wrong, and the count
// must fit in a u8. Nothing checks that the map was built for T, so the pairing has to be kept by
// hand.
#define ROW(CODE, OP, LINK, T, TO, ADJ, AT, FIELDS) \
  {CODE, OP, LINK, sizeof(T), TO, ADJ, AT, FIELDS, static_cast<u8>(sizeof(FIELDS) / sizeof(t_tipc_Field))}
// For messages that are a header alone: a link length of 16 is 4 plus the 12-byte IPC header. The
// null map goes with a count of zero, so a reader must go by the count.
#define NOBODY(CODE, OP, LINK, TO) {CODE, OP, LINK, sizeof(t_upv_AppiMsgHeader), TO, TIPC_ID_NONE, 0, nullptr, 0}

}  // namespace

// Rows stand in ascending code order, with gaps for unused numbers. The number before the map is
// the identity's offset in the IPC record, as 36 in 1001 and 24 in 1016 show. Rows to TIPC_TO_SPC
// that touch the identity subtract, and those to the MMI or router add, so a call keeps one number
// on each side. Row 1087 has only a header on the link but a local record sized for
// t_spc_AppiCallId, so it maps no field and NOBODY does not fit. Rows 1086 and 1088 have no local
// operation and go to TIPC_TO_SELF.
const t_tipc_FamilyRow a_tipc_CallRows[] = {
    ROW(1001, APPI_CALL_ANSWER_REQ, 44, t_spc_AppiCallId, TIPC_TO_SPC, TIPC_ID_SUB, 36, k_AnswerReq),
    ROW(1002, APPI_CALL_ANSWER_CNF, 28, t_spc_AppiCallCnf, TIPC_TO_MMI, TIPC_ID_ADD, 19, t_spc_AppiCallCnf_24),
    ROW(1003, APPI_CALL_ANSWER_IND, 28, t_spc_AppiCallCnf, TIPC_TO_ROUTER, TIPC_ID_ADD, 19, t_spc_AppiCallCnf_24),
    ROW(1004, APPI_CALL_ANSWER_ERR, 28, t_spc_AppiCallErr, TIPC_TO_MMI, TIPC_ID_ADD, 21, t_spc_AppiCallErr_24),
    ROW(1005, APPI_CALL_ASYNC_DISCONNECT_IND, 32, t_spc_AppiAsyncDisconnectInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 21,
        t_spc_AppiAsyncDisconnectInd_28),
    ROW(1006, APPI_CALL_BC_ACCEPT_IND, 56, t_spc_AppiBcAcceptInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 12,
        k_BcAcceptInd),
    ROW(1007, APPI_CALL_BC_REJECT_IND, 20, t_spc_AppiBcRejectInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 14,
        t_spc_AppiBcRejectInd_16),
    ROW(1008, APPI_CALL_CHECK_EMERGENCY_REQ, 64, t_spc_AppiCheckEmergencyReq, TIPC_TO_SPC, TIPC_ID_NONE, 0,
        t_spc_AppiCheckEmergencyReq_60),
    ROW(1009, APPI_CALL_CHECK_EMERGENCY_CNF, 64, t_spc_AppiCheckEmergencyCnf, TIPC_TO_MMI, TIPC_ID_NONE, 0,
        t_spc_AppiCheckEmergencyCnf_60),
    NOBODY(1010, APPI_CALL_COM_START_IND, 16, TIPC_TO_ROUTER),
    ROW(1011, APPI_CALL_COM_END_IND, 20, t_spc_AppiCausePair, TIPC_TO_ROUTER, TIPC_ID_NONE, 0, t_spc_AppiCausePair_16),
    {1012, APPI_CALL_COMPLETION_IND, 88, k_CompletionInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 12, k_Completion, 1},
    ROW(1015, APPI_CALL_CONNECT_NOTIFICATION_IND, 20, t_spc_AppiStkTi, TIPC_TO_ROUTER, TIPC_ID_NONE, 0,
        t_spc_AppiStkTi_16),
    ROW(1016, APPI_CALL_COST_IND, 32, t_spc_AppiCostInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 24, k_CostInd),
    ROW(1017, APPI_CALL_COST_ALERT_IND, 20, t_spc_AppiCostAlertInd, TIPC_TO_MMI, TIPC_ID_NONE, 0, k_CostAlert),
    ROW(1018, APPI_CALL_CUG_INFO_IND, 20, t_spc_AppiCugInfoInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 14, k_CugInfo),
    ROW(1019, APPI_CALL_DISCONNECT_REQ, 88, t_spc_AppiDisconnectReq, TIPC_TO_SPC, TIPC_ID_SUB, 12, k_DisconnectReq),
    ROW(1020, APPI_CALL_DISCONNECT_CNF, 28, t_spc_AppiDisconnectCnf, TIPC_TO_MMI, TIPC_ID_ADD, 19,
        t_spc_AppiDisconnectCnf_24),
    ROW(1021, APPI_CALL_DISCONNECT_ERR, 28, t_spc_AppiCallErr, TIPC_TO_MMI, TIPC_ID_ADD, 21, t_spc_AppiCallErr_24),
    ROW(1022, APPI_CALL_DTMF_SEND_FINISH_IND, 20, t_spc_AppiStkCause, TIPC_TO_ROUTER, TIPC_ID_NONE, 0,
        t_spc_AppiStkCause_16),
    ROW(1023, APPI_CALL_DISCONNECT_NOTIFICATION_IND, 22, t_spc_AppiStkCause, TIPC_TO_ROUTER, TIPC_ID_NONE, 0,
        t_spc_AppiStkCause_18),
    ROW(1024, APPI_CALL_DISCONNECT_IND, 28, t_spc_AppiDisconnectCnf, TIPC_TO_ROUTER, TIPC_ID_ADD, 19,
        t_spc_AppiDisconnectCnf_24),
    ROW(1025, APPI_CALL_DTMF_REQ, 20, t_spc_AppiDtmfReq, TIPC_TO_SPC, TIPC_ID_NONE, 0, t_spc_AppiDtmfReq_16),
    ROW(1026, APPI_CALL_DTMF_SEND_REQ, 176, t_spc_AppiDtmfSendReq, TIPC_TO_SPC, TIPC_ID_NONE, 0, k_DtmfSendReq),
    NOBODY(1027, APPI_CALL_ECT_REQ, 16, TIPC_TO_SPC),
    NOBODY(1028, APPI_CALL_ECT_CNF, 16, TIPC_TO_MMI),
    ROW(1029, APPI_CALL_ECT_ERR, 20, t_spc_AppiCausePair, TIPC_TO_MMI, TIPC_ID_NONE, 0, t_spc_AppiCausePair_16),
    ROW(1030, APPI_CALL_ECT_IND, 92, t_spc_AppiEctInd, TIPC_TO_MMI, TIPC_ID_ADD, 12, t_spc_AppiEctInd_88),
    NOBODY(1031, APPI_CALL_EMERGENCY_NUMBERS_REQ, 16, TIPC_TO_SPC),
    ROW(1032, APPI_CALL_EMERGENCY_NUMBERS_CNF, 80, t_spc_AppiEmergencyNumbersCnf, TIPC_TO_MMI, TIPC_ID_NONE, 0,
        k_EmergencyNumbers),
    ROW(1033, APPI_CALL_HOLD_REQ, 20, t_spc_AppiCallId, TIPC_TO_SPC, TIPC_ID_SUB, 12, t_spc_AppiCallId_16),
    ROW(1034, APPI_CALL_HOLD_CNF, 28, t_spc_AppiCallCnf, TIPC_TO_MMI, TIPC_ID_ADD, 19, t_spc_AppiCallCnf_24),
    ROW(1035, APPI_CALL_HOLD_IND, 28, t_spc_AppiCallCnf, TIPC_TO_ROUTER, TIPC_ID_ADD, 19, t_spc_AppiCallCnf_24),
    ROW(1036, APPI_CALL_HOLD_ERR, 28, t_spc_AppiCallErr, TIPC_TO_MMI, TIPC_ID_ADD, 21, t_spc_AppiCallErr_24),
    ROW(1037, APPI_CALL_MO_ALERT_IND, 20, t_spc_AppiCallId, TIPC_TO_ROUTER, TIPC_ID_ADD, 12, t_spc_AppiCallId_16),
    ROW(1038, APPI_CALL_MO_CONNECT_IND, 96, t_spc_AppiMoConnectInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 12,
        t_spc_AppiMoConnectInd_92),
    ROW(1039, APPI_CALL_MO_PROCEED_IND, 56, t_spc_AppiMoProceedInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 48,
        k_MoProceedInd),
    ROW(1040, APPI_CALL_MO_SETUP_REQ, 368, t_spc_AppiMoSetupReq, TIPC_TO_SPC, TIPC_ID_NONE, 0, k_MoSetupReq),
    ROW(1041, APPI_CALL_MO_SETUP_CNF, 288, t_spc_AppiMoSetupCnf, TIPC_TO_MMI, TIPC_ID_ADD_NONZERO, 12, k_MoSetupCnf),
    ROW(1042, APPI_CALL_MO_SETUP_IND, 288, t_spc_AppiMoSetupCnf, TIPC_TO_ROUTER, TIPC_ID_ADD, 12, k_MoSetupCnf),
    ROW(1043, APPI_CALL_MO_SETUP_ERR, 452, t_spc_AppiMoSetupErr, TIPC_TO_MMI, TIPC_ID_ADD, 14,
        t_spc_AppiMoSetupErr_448),
    ROW(1045, APPI_CALL_MPTY_REQ, 20, t_spc_AppiMptyReq, TIPC_TO_SPC, TIPC_ID_SUB, 12, t_spc_AppiMptyReq_16),
    ROW(1046, APPI_CALL_MPTY_CNF, 24, t_spc_AppiMptyCnf, TIPC_TO_ROUTER, TIPC_ID_NONE, 0, t_spc_AppiMptyCnf_20),
    ROW(1047, APPI_CALL_MPTY_IND, 24, t_spc_AppiMptyCnf, TIPC_TO_ROUTER, TIPC_ID_NONE, 0, t_spc_AppiMptyCnf_20),
    ROW(1048, APPI_CALL_MPTY_ERR, 28, t_spc_AppiMptyErr, TIPC_TO_MMI, TIPC_ID_NONE, 0, t_spc_AppiMptyErr_24),
    ROW(1049, APPI_CALL_MT_SETUP_NOTIFICATION_IND, 92, t_spc_AppiMtSetupNotificationInd, TIPC_TO_ROUTER,
        TIPC_ID_NONE, 0, t_spc_AppiMtSetupNotificationInd_88),
    ROW(1050, APPI_CALL_NOTIFICATION_IND, 20, t_spc_AppiNotificationInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 12,
        t_spc_AppiNotificationInd_16),
    ROW(1053, APPI_CALL_READ_REQ, 0, t_spc_AppiReadReq, TIPC_TO_SPC, TIPC_ID_NONE, 0, t_spc_AppiReadReq_16),
    ROW(1054, APPI_CALL_READ_CNF, 24, t_spc_AppiReadCnf, TIPC_TO_NONE, TIPC_ID_NONE, 0, k_Element),
    ROW(1055, APPI_CALL_READ_ERR, 20, t_spc_AppiElementErr, TIPC_TO_NONE, TIPC_ID_NONE, 0, t_spc_AppiElementErr_16),
    ROW(1062, APPI_CALL_RETRIEVE_REQ, 20, t_spc_AppiCallId, TIPC_TO_SPC, TIPC_ID_SUB, 12, t_spc_AppiCallId_16),
    ROW(1063, APPI_CALL_RETRIEVE_CNF, 28, t_spc_AppiCallCnf, TIPC_TO_MMI, TIPC_ID_ADD, 19, t_spc_AppiCallCnf_24),
    ROW(1064, APPI_CALL_RETRIEVE_IND, 28, t_spc_AppiCallCnf, TIPC_TO_ROUTER, TIPC_ID_ADD, 19, t_spc_AppiCallCnf_24),
    ROW(1065, APPI_CALL_RETRIEVE_ERR, 28, t_spc_AppiCallErr, TIPC_TO_MMI, TIPC_ID_ADD, 21, t_spc_AppiCallErr_24),
    ROW(1066, APPI_CALL_SAVE_REQ, 0, t_spc_AppiSaveReq, TIPC_TO_SPC, TIPC_ID_NONE, 0, k_Element),
    ROW(1067, APPI_CALL_SAVE_CNF, 24, t_spc_AppiSaveReq, TIPC_TO_MMI, TIPC_ID_NONE, 0, k_Element),
    ROW(1068, APPI_CALL_SAVE_ERR, 20, t_spc_AppiElementErr, TIPC_TO_MMI, TIPC_ID_NONE, 0, t_spc_AppiElementErr_16),
    {1072, APPI_CALL_SERVICES_REQ, 20, k_ServicesReq, TIPC_TO_SPC, TIPC_ID_NONE, 0, k_Services, 1},
    ROW(1073, APPI_CALL_SERVICES_CNF, 24, t_spc_AppiServicesCnf, TIPC_TO_MMI, TIPC_ID_NONE, 0,
        t_spc_AppiServicesCnf_20),
    ROW(1074, APPI_CALL_SERVICES_IND, 24, t_spc_AppiServicesCnf, TIPC_TO_ROUTER, TIPC_ID_NONE, 0,
        t_spc_AppiServicesCnf_20),
    ROW(1075, APPI_CALL_SETUP_IND, 320, t_spc_AppiSetupInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 12, k_SetupInd),
    ROW(1076, APPI_CALL_SETUP_RSP, 60, t_spc_AppiSetupRsp, TIPC_TO_SPC, TIPC_ID_SUB, 12, k_SetupRsp),
    ROW(1077, APPI_CALL_SETUP_RJT, 20, t_spc_AppiSetupRjt, TIPC_TO_SPC, TIPC_ID_SUB, 14, t_spc_AppiSetupRjt_16),
    NOBODY(1078, APPI_CALL_STATUS_REQ, 16, TIPC_TO_SPC),
    ROW(1079, APPI_CALL_STATUS_CNF, 24, t_spc_AppiStatusList, TIPC_TO_MMI, TIPC_ID_NONE, 0, t_spc_AppiStatusList_20),
    NOBODY(1080, APPI_CALL_SWAP_REQ, 16, TIPC_TO_SPC),
    ROW(1081, APPI_CALL_SWAP_CNF, 24, t_spc_AppiStatusList, TIPC_TO_ROUTER, TIPC_ID_NONE, 0, t_spc_AppiStatusList_20),
    ROW(1082, APPI_CALL_SWAP_IND, 24, t_spc_AppiStatusList, TIPC_TO_ROUTER, TIPC_ID_NONE, 0, t_spc_AppiStatusList_20),
    ROW(1083, APPI_CALL_SWAP_ERR, 28, t_spc_AppiSwapErr, TIPC_TO_MMI, TIPC_ID_NONE, 0, t_spc_AppiSwapErr_24),
    {1084, APPI_CALL_TEXT_INFO_IND, 20, k_TextInfoInd, TIPC_TO_MMI, TIPC_ID_ADD, 12, k_TextInfo, 1},
    ROW(1085, APPI_CALL_USER_ALERT_IND, 20, t_spc_AppiUserAlertInd, TIPC_TO_ROUTER, TIPC_ID_ADD, 12,
        t_spc_AppiUserAlertInd_16),
    {1086, 0, 0, 16, TIPC_TO_SELF, TIPC_ID_NONE, 0, k_Control, 1},
    {1087, APPI_CALL_MO_PROGRESS_IND, 16, sizeof(t_spc_AppiCallId), TIPC_TO_MMI, TIPC_ID_NONE, 0, nullptr, 0},
    {1088, 0, 0, 16, TIPC_TO_SELF, TIPC_ID_NONE, 0, k_Control, 1},
};
// Computed here because sizeof needs the complete array, so a new row is counted without further
// edits. A const at namespace scope is visible to other source files only if a header included
// here declares it extern.
const u16 v_tipc_NbCallRows = sizeof(a_tipc_CallRows) / sizeof(a_tipc_CallRows[0]);
