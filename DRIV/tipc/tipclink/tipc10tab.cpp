// Supplementary-services and price family: IPC codes 6001-6054, their local
// operations, link lengths and field maps.
#include <cstddef>

#include "spvpapi.h"
#include "spvssi.h"
#include "tipc2fam.h"

namespace {

// Maps supplementary-service and price messages between their local records and their layout on
// the link. Each row ties an IPC code to a local operation, a link length, a local record size, a
// destination and a field list. Tipc10_01MakeSettingMsgToWriteDpram and
// Tipc10_02SettingMsgSendToModule hand the rows to the shared encoder and decoder, so a change
// here alters the wire format without touching code. A field entry gives the IPC offset, local
// offset, IPC size, local size and kind.
#define F(IPC, T, M, ISZ, KIND) {IPC, offsetof(T, M), ISZ, sizeof(T::M), KIND}
// A list of one entry for a body that keeps its order on both sides. IPC sizes leave out the
// 4-byte link header that the row's link length includes: 248 here goes with 252 in row 6001.
#define RUN(NAME, LOCAL, IPC) const t_tipc_Field NAME[] = {TIPC_BODY_RUN(LOCAL, IPC)}

// Records the supervisors do not define in a header: carried as they stand.
enum : u16 { k_Raw16 = 16, k_Raw36 = 36 };
RUN(k_Raw, k_Raw16, k_Raw16);
RUN(k_ServicesCnf, k_Raw36, k_Raw36);

RUN(k_RegistrationReq, sizeof(t_upv_AppiRegistrationReq), 248);
RUN(k_ErasureReq, sizeof(t_upv_AppiErasureReq), 16);
// Also used by deactivation row 6010, which takes its size from t_upv_AppiDeactivationReq, so both
// records must keep the same body layout.
RUN(k_ActivationReq, sizeof(t_upv_AppiActivationReq), 20);
RUN(k_InterrogationReq, sizeof(t_upv_AppiInterrogationReq), 40);
RUN(k_PasswordReq, sizeof(t_upv_AppiRegisterPasswordReq), 32);
RUN(k_UssdReq, sizeof(t_upv_AppiUnstructuredSendReq), 180);
RUN(k_Ussd, sizeof(t_sps_AppiUssd), 244);
RUN(k_CauseRjt, sizeof(t_sps_AppiCauseRjt), 16);
RUN(k_GetPasswordInd, sizeof(t_sps_AppiGetPasswordInd), 16);
RUN(k_GetPasswordRsp, sizeof(t_sps_AppiGetPasswordRsp), 20);
RUN(k_Asn1, sizeof(t_sps_AppiAsn1NotifyInd), 256);
RUN(k_PapErr, sizeof(t_spp_ErrBody), 16);
RUN(k_Puct, sizeof(t_spp_PuctRecord), 28);

// A feature: 27 bytes here, 52 on the link (service, status, no-reply
// time, a pad byte, the limited number, the sub-address).
constexpr u16 k_Feature = sizeof(t_sps_FeatureStruct);
// Two entries per feature, because the link's pad byte breaks the run. Feature 1 has its three
// bytes at link offset 68, the pad at 71 and the 24-byte string at 72; link bytes 96 to 119 have
// no entry.
#define FEATURE(I)                                                                                  \
  {16 + 52 * (I), offsetof(t_sps_AppiSsCnf, a_Feature_Ss) + (I) * k_Feature, 3, 3, TIPC_F_BYTES},    \
      {20 + 52 * (I), offsetof(t_sps_AppiSsCnf, a_Feature_Ss) + (I) * k_Feature + 3, 24, 24, TIPC_F_STR}
// All five slots are mapped whatever v_NumberOfSSFeatures holds. The last one ends at 16 + 52 * 5
// = 276, which with the link header gives the 280 of the CNF rows.
const t_tipc_Field k_SsCnf[] = {
    F(12, t_sps_AppiSsCnf, v_SsCode, 1, TIPC_F_BYTES), F(13, t_sps_AppiSsCnf, v_NumberOfSSFeatures, 1, TIPC_F_BYTES),
    FEATURE(0), FEATURE(1), FEATURE(2), FEATURE(3), FEATURE(4),
};
// Guards the hand-written numbers: 3 + 24 local bytes per feature and five FEATURE entries. A
// larger maximum needs more entries and a longer link length.
static_assert(k_Feature == 27 && SPS_MAX_FEATURES == 5);

// Link byte 15 is left unmapped. The restriction data fills 16 to 199 and the alpha id 200 to 443,
// hence the link length of 448. Local sizes come from the record and may differ from the link's.
const t_tipc_Field k_SsErr[] = {
    F(12, t_sps_SsCommandErr, v_CauseSelect, 1, TIPC_F_BYTES),
    F(13, t_sps_SsCommandErr, v_Cause, 1, TIPC_F_BYTES),
    F(14, t_sps_SsCommandErr, v_RestrictionType, 1, TIPC_F_BYTES),
    F(16, t_sps_SsCommandErr, u_RestrictionData, 184, TIPC_F_BYTES),
    F(200, t_sps_SsCommandErr, s_AlphaId, 244, TIPC_F_BYTES),
};

// The string to check, and its parsed request: the request's body at 28
// (166 bytes here), its operation code at 12.
constexpr u16 k_CheckStringReq = u16{TIPC_IPC_HEADER} + u16{SPS_STRING_MAX} + 1;
// Takes v_OperationType as the end of the request body, so that member has to stay directly behind
// the body in t_upv_AppiSsRestriction.
constexpr u16 k_ParsedBody = offsetof(t_upv_AppiSsRestriction, v_OperationType) - TIPC_IPC_HEADER;
// Keeps the local body within the 168 bytes the link gives it; the 166 in use leave two spare.
static_assert(k_ParsedBody <= 168);
const t_tipc_Field k_CheckString[] = {{12, 12, 164, SPS_STRING_MAX + 1, TIPC_F_STR}};
// The two sides differ in order: locally the body comes first and the operation code after it, on
// the link the code is at 12 and the body at 28.
const t_tipc_Field k_CheckStringCnf[] = {
    {28, 12, 168, k_ParsedBody, TIPC_F_BYTES},
    F(12, t_upv_AppiSsRestriction, v_OperationType, 1, TIPC_F_BYTES),
};


enum : t_OperationType { k_SavePuctInd = 0x2953 };

// The field count is worked out with sizeof, so FIELDS must be the array itself and not a pointer
// to it. The count is held in a u8.
#define ROW(CODE, OP, LINK, SIZE, TO, FIELDS) \
  {CODE, OP, LINK, SIZE, TO, TIPC_ID_NONE, 0, FIELDS, static_cast<u8>(sizeof(FIELDS) / sizeof(t_tipc_Field))}
// For messages that are a bare header: a null list with a count of 0, and the common header as the
// local size. The usual link length of 16 is the 12-byte IPC header plus the link header.
#define NOBODY(CODE, OP, LINK, TO) {CODE, OP, LINK, sizeof(t_upv_AppiMsgHeader), TO, TIPC_ID_NONE, 0, nullptr, 0}
#define MMI TIPC_TO_MMI
#define SPS TIPC_TO_SPS
#define SPP TIPC_TO_SPP
#define CNF(CODE, OP) ROW(CODE, OP, 280, sizeof(t_sps_AppiSsCnf), MMI, k_SsCnf)
#define ERR(CODE, OP) ROW(CODE, OP, 448, sizeof(t_sps_SsCommandErr), MMI, k_SsErr)

}  // namespace

// Kept in code order, with no row for 6041. ReadCspCnf looks up the 6043 row by its code and
// builds its message from it, so that row has to stay although it lists no fields.
const t_tipc_FamilyRow a_tipc_SsRows[] = {
    ROW(6001, APPI_SS_REGISTRATION_REQ, 252, sizeof(t_upv_AppiRegistrationReq), SPS, k_RegistrationReq),
    CNF(6002, sps_Cnf(APPI_SS_REGISTRATION_REQ)),
    ERR(6003, sps_Err(APPI_SS_REGISTRATION_REQ)),
    ROW(6004, APPI_SS_ERASURE_REQ, 20, sizeof(t_upv_AppiErasureReq), SPS, k_ErasureReq),
    CNF(6005, sps_Cnf(APPI_SS_ERASURE_REQ)),
    ERR(6006, sps_Err(APPI_SS_ERASURE_REQ)),
    ROW(6007, APPI_SS_ACTIVATION_REQ, 24, sizeof(t_upv_AppiActivationReq), SPS, k_ActivationReq),
    CNF(6008, sps_Cnf(APPI_SS_ACTIVATION_REQ)),
    ERR(6009, sps_Err(APPI_SS_ACTIVATION_REQ)),
    ROW(6010, APPI_SS_DEACTIVATION_REQ, 24, sizeof(t_upv_AppiDeactivationReq), SPS, k_ActivationReq),
    CNF(6011, sps_Cnf(APPI_SS_DEACTIVATION_REQ)),
    ERR(6012, sps_Err(APPI_SS_DEACTIVATION_REQ)),
    ROW(6013, APPI_SS_INTERROGATION_REQ, 44, sizeof(t_upv_AppiInterrogationReq), SPS, k_InterrogationReq),
    CNF(6014, sps_Cnf(APPI_SS_INTERROGATION_REQ)),
    ERR(6015, sps_Err(APPI_SS_INTERROGATION_REQ)),
    ROW(6016, APPI_SS_REGISTER_PASSWORD_REQ, 36, sizeof(t_upv_AppiRegisterPasswordReq), SPS, k_PasswordReq),
    ROW(6017, sps_Cnf(APPI_SS_REGISTER_PASSWORD_REQ), 20, k_Raw16, MMI, k_Raw),
    ERR(6018, sps_Err(APPI_SS_REGISTER_PASSWORD_REQ)),
    ROW(6019, APPI_SS_UNSTRUCTURED_SEND_REQ, 184, sizeof(t_upv_AppiUnstructuredSendReq), SPS, k_UssdReq),
    ROW(6020, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ), 248, sizeof(t_sps_AppiUssd), MMI, k_Ussd),
    ERR(6021, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ)),
    NOBODY(6022, APPI_SS_CHECK_SS_IND, 16, MMI),
    ROW(6023, APPI_SS_UNSTRUCTURED_IND, 248, sizeof(t_sps_AppiUssd), MMI, k_Ussd),
    ROW(6024, APPI_SS_UNSTRUCTURED_RSP, 248, sizeof(t_sps_AppiUssd), SPS, k_Ussd),
    ROW(6025, APPI_SS_UNSTRUCTURED_RJT, 20, sizeof(t_sps_AppiCauseRjt), SPS, k_CauseRjt),
    ROW(6026, APPI_SS_UNSTRUCTURED_NOTIFY_IND, 248, sizeof(t_sps_AppiUssd), MMI, k_Ussd),
    NOBODY(6027, APPI_SS_UNSTRUCTURED_NOTIFY_RSP, 16, SPS),
    ROW(6028, APPI_SS_UNSTRUCTURED_NOTIFY_RJT, 20, sizeof(t_sps_AppiCauseRjt), SPS, k_CauseRjt),
    ROW(6029, APPI_SS_GET_PASSWORD_IND, 20, sizeof(t_sps_AppiGetPasswordInd), MMI, k_GetPasswordInd),
    ROW(6030, APPI_SS_GET_PASSWORD_RSP, 24, sizeof(t_sps_AppiGetPasswordRsp), SPS, k_GetPasswordRsp),
    NOBODY(6031, APPI_SS_CLEAR_REQ, 16, SPS),
    NOBODY(6032, APPI_SS_CLEAR_CNF, 16, SPS),
    NOBODY(6033, APPI_SS_CLEAR_ERR, 16, SPS),
    ROW(6034, APPI_SS_CHECK_GSM_STRING_REQ, 180, k_CheckStringReq, SPS, k_CheckString),
    ROW(6035, APPI_SS_CHECK_GSM_STRING_CNF, 268, sizeof(t_upv_AppiSsRestriction), TIPC_TO_ROUTER, k_CheckStringCnf),
    ROW(6036, APPI_SS_SERVICES_REQ, 20, k_Raw16, SPS, k_Raw),
    ROW(6037, APPI_SS_SERVICES_CNF, 40, k_Raw36, MMI, k_ServicesCnf),
    ROW(6038, APPI_SS_SERVICES_IND, 40, k_Raw36, MMI, k_ServicesCnf),
    ROW(6039, APPI_SS_ASN1_NOTIFY_IND, 260, sizeof(t_sps_AppiAsn1NotifyInd), MMI, k_Asn1),
    ROW(6040, APPI_SS_FEATURE_SS_IND, 280, sizeof(t_sps_AppiSsCnf), MMI, k_SsCnf),
    NOBODY(6042, APPI_PAP_READ_CSP_REQ, 16, SPP),
    // Sent by the family's own encoder (one byte per service).
    NOBODY(6043, APPI_PAP_READ_CSP_CNF, 96, TIPC_TO_NONE),
    ROW(6044, APPI_PAP_READ_CSP_ERR, 20, sizeof(t_spp_ErrBody), MMI, k_PapErr),
    ROW(6045, APPI_PAP_SERVICES_REQ, 20, k_Raw16, SPP, k_Raw),
    ROW(6046, APPI_PAP_SERVICES_CNF, 40, k_Raw36, MMI, k_ServicesCnf),
    ROW(6047, APPI_PAP_SERVICES_IND, 40, k_Raw36, MMI, k_ServicesCnf),
    NOBODY(6048, APPI_PAP_READ_PUCT_REQ, 0, SPP),
    ROW(6049, APPI_PAP_READ_PUCT_CNF, 32, sizeof(t_spp_PuctRecord), TIPC_TO_NONE, k_Puct),
    ROW(6050, APPI_PAP_READ_PUCT_ERR, 20, sizeof(t_spp_ErrBody), TIPC_TO_NONE, k_PapErr),
    ROW(6051, APPI_PAP_SAVE_PUCT_REQ, 0, sizeof(t_spp_PuctRecord), SPP, k_Puct),
    ROW(6052, APPI_PAP_SAVE_PUCT_CNF, 32, sizeof(t_spp_PuctRecord), TIPC_TO_NONE, k_Puct),
    ROW(6053, k_SavePuctInd, 32, sizeof(t_spp_PuctRecord), TIPC_TO_NONE, k_Puct),
    ROW(6054, APPI_PAP_SAVE_PUCT_ERR, 20, sizeof(t_spp_ErrBody), TIPC_TO_NONE, k_PapErr),
};
// Follows the table by itself when a row is added. A code outside 6001 to 6054 also needs k_First
// or k_Last in tipc10ss.cpp changed.
const u16 v_tipc_NbSsRows = sizeof(a_tipc_SsRows) / sizeof(a_tipc_SsRows[0]);
