// Network family: IPC codes 4001-4041 (network, SIM state, PIN, GPRS
// settings), their local operations, link lengths and field maps.
#include <cstddef>

#include "spn.h"
#include "spvpapi.h"
#include "spvseci.h"
#include "tipc2fam.h"

namespace {

constexpr u16 H = TIPC_IPC_HEADER;
// The local offset and width come from the struct, so moving a member keeps the map right; the IPC
// offset and width are fixed by hand.
#define F(IPC, T, M, ISZ, KIND) {IPC, offsetof(T, M), ISZ, sizeof(T::M), KIND}
// Makes a one-entry map for a body carried as a single run. The IPC length given is four less than
// the row's link length, as 20 against 24 for 4001, because the link header takes TIPC_HEADER_SIZE
// bytes.
#define RUN(NAME, LOCAL, IPC) const t_tipc_Field NAME[] = {TIPC_BODY_RUN(LOCAL, IPC)}

// Records the supervisors do not define in a header: carried as they stand.
enum : u16 { k_Raw16 = 16 };
RUN(k_Raw, k_Raw16, k_Raw16);

// Local form of 4006. The mapped bytes end at IPC offset 17, while link length 24 leaves 20 bytes
// of IPC message, so this map does not cover the last three.
typedef struct st_RegistrationReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_MccValue, v_MncValue;
  u8 v_RegMode;
} t_RegistrationReq;
const t_tipc_Field k_RegistrationReq[] = {
    F(12, t_RegistrationReq, v_MccValue, 2, TIPC_F_U16),
    F(14, t_RegistrationReq, v_MncValue, 2, TIPC_F_U16),
    F(16, t_RegistrationReq, v_RegMode, 1, TIPC_F_BYTES),
};

// Registration confirmation and indication: four words, then bytes to the
// PNN name.
constexpr u16 k_RegBytes = sizeof(t_spn_AppiRegistrationInd) - offsetof(t_spn_AppiRegistrationInd, v_RegState);
// Shared by 4005 and 4007, so t_spn_AppiRegistrationCnf has to begin with the layout of the
// indication. The last entry runs from v_RegState to the end of the struct, tail padding included,
// so a member added there lengthens the run on the link too.
const t_tipc_Field k_Registration[] = {
    F(12, t_spn_AppiRegistrationInd, v_MccValue, 2, TIPC_F_U16),
    F(14, t_spn_AppiRegistrationInd, v_MncValue, 2, TIPC_F_U16),
    F(16, t_spn_AppiRegistrationInd, v_CellIdentity, 2, TIPC_F_U16),
    F(18, t_spn_AppiRegistrationInd, v_LacIdentity, 2, TIPC_F_U16),
    {20, offsetof(t_spn_AppiRegistrationInd, v_RegState), k_RegBytes, k_RegBytes, TIPC_F_BYTES},
};
// The name travels inside the byte run, so its place on the link follows its place in the struct.
// A member resized in front of it would shift it unnoticed; this stops the build instead.
static_assert(offsetof(t_spn_AppiRegistrationInd, s_PnnName) == 108);

constexpr u16 k_StartBytes =
    sizeof(t_spn_AppiRegistrationStartInd) - offsetof(t_spn_AppiRegistrationStartInd, v_RegState);
// Only two words come before the bytes here, so the run starts at IPC offset 16 and not at 20 as
// in k_Registration.
const t_tipc_Field k_RegistrationStart[] = {
    F(12, t_spn_AppiRegistrationStartInd, v_MccValue, 2, TIPC_F_U16),
    F(14, t_spn_AppiRegistrationStartInd, v_MncValue, 2, TIPC_F_U16),
    {16, offsetof(t_spn_AppiRegistrationStartInd, v_RegState), k_StartBytes, k_StartBytes, TIPC_F_BYTES},
};

// Available networks: 8 entries of 8 bytes from 16 (MCC, MNC, LAC, allowed).
#define PLMN(I)                                                                                         \
  {16 + 8 * (I), offsetof(t_spn_AppiAvailPlmnCnf, s_Plmn) + (I) * sizeof(t_spn_AvailPlmn), 2, 2, TIPC_F_U16},     \
      {18 + 8 * (I), offsetof(t_spn_AppiAvailPlmnCnf, s_Plmn) + (I) * sizeof(t_spn_AvailPlmn) + 2, 2, 2, TIPC_F_U16}, \
      {20 + 8 * (I), offsetof(t_spn_AppiAvailPlmnCnf, s_Plmn) + (I) * sizeof(t_spn_AvailPlmn) + 4, 2, 2, TIPC_F_U16}, \
      {22 + 8 * (I), offsetof(t_spn_AppiAvailPlmnCnf, s_Plmn) + (I) * sizeof(t_spn_AvailPlmn) + 6, 1, 1, TIPC_F_BYTES}
// All eight entries are mapped whatever v_NbPlmn says. Entry 7 starts at 16 + 8 * 7 = 72 and its
// last byte is 78, within the 80 bytes that link length 84 leaves after the link header.
const t_tipc_Field k_AvailPlmn[] = {
    F(12, t_spn_AppiAvailPlmnCnf, v_NbPlmn, 1, TIPC_F_BYTES),
    PLMN(0), PLMN(1), PLMN(2), PLMN(3), PLMN(4), PLMN(5), PLMN(6), PLMN(7),
};
// PLMN uses literal offsets 2, 4 and 6 and is written out eight times, so another entry size or
// count needs both the macro and the list changed.
static_assert(sizeof(t_spn_AvailPlmn) == 8 && SPN_MAX_AVAIL == 8);

RUN(k_Battery, sizeof(t_spp_StatusInd), 20);
RUN(k_Services, sizeof(t_spn_AppiServicesInd), 70);
RUN(k_SimCard, sizeof(t_acc_AppiSimCardInd), 16);
RUN(k_PinStatusInd, sizeof(t_acc_PinStatusCnf), 64);
// Serves verify, disable and enable alike, so a change here alters all three requests.
RUN(k_PinReq, sizeof(t_spe_AppiPinReq), 24);
RUN(k_PinChangeReq, sizeof(t_spe_AppiPinChangeReq), 40);
RUN(k_PinCnf, sizeof(t_spe_AppiPinCnf), 16);
RUN(k_PinErr, sizeof(t_spe_AppiPinErr), 20);
RUN(k_PinStatusReq, sizeof(t_acc_PinStatusReq), 20);
RUN(k_RadioModeReq, sizeof(t_acc_AppiOneByte), 16);

// Local offsets 8 and 9 follow the eight-byte t_MsgHeader, hence the local size of 10 in row 4041.
const t_tipc_Field k_GprsFunction[] = {{12, 8, 1, 1, TIPC_F_BYTES}, {13, 9, 1, 1, TIPC_F_BYTES}};

enum : t_OperationType { k_PinCheckEndInd = 0x226B };

// The entry count comes from sizeof, so FIELDS must be an array and not a pointer. The cast to u8
// limits a map to 255 entries; k_AvailPlmn has 1 + 8 * 4 = 33.
#define ROW(CODE, OP, LINK, SIZE, TO, FIELDS) \
  {CODE, OP, LINK, SIZE, TO, TIPC_ID_NONE, 0, FIELDS, static_cast<u8>(sizeof(FIELDS) / sizeof(t_tipc_Field))}
#define NOBODY(CODE, OP, LINK, TO) {CODE, OP, LINK, sizeof(t_upv_AppiMsgHeader), TO, TIPC_ID_NONE, 0, nullptr, 0}
#define MMI TIPC_TO_MMI

}  // namespace

// Codes 4012 to 4014 and 4040 have no row. Rows that share a map also share its offsets, so give a
// message its own map before changing the layout of just one.
const t_tipc_FamilyRow a_tipc_NetRows[] = {
    ROW(4001, APPI_PAP_BAT_FIELD_STATUS_IND, 24, sizeof(t_spp_StatusInd), MMI, k_Battery),
    ROW(4002, APPI_NET_SERVICES_IND, 74, sizeof(t_spn_AppiServicesInd), MMI, k_Services),
    ROW(4003, APPI_NET_REGISTRATION_START_IND, 78, sizeof(t_spn_AppiRegistrationStartInd), MMI, k_RegistrationStart),
    ROW(4004, APPI_NET_NO_REGISTRATION_IND, 20, k_Raw16, MMI, k_Raw),
    ROW(4005, APPI_NET_REGISTRATION_IND, 140, sizeof(t_spn_AppiRegistrationInd), MMI, k_Registration),
    ROW(4006, APPI_NET_REGISTRATION_REQ, 24, sizeof(t_RegistrationReq), TIPC_TO_SPN, k_RegistrationReq),
    ROW(4007, APPI_NET_REGISTRATION_CNF, 144, sizeof(t_spn_AppiRegistrationCnf), MMI, k_Registration),
    ROW(4008, APPI_NET_REGISTRATION_ERR, 20, k_Raw16, MMI, k_Raw),
    NOBODY(4009, APPI_NET_AVAILABLE_PLMN_REQ, 16, TIPC_TO_SPN),
    ROW(4010, APPI_NET_AVAILABLE_PLMN_CNF, 84, sizeof(t_spn_AppiAvailPlmnCnf), MMI, k_AvailPlmn),
    ROW(4011, APPI_NET_AVAILABLE_PLMN_ERR, 20, k_Raw16, MMI, k_Raw),
    ROW(4015, APPI_ACC_SIM_CARD_IN_IND, 20, sizeof(t_acc_AppiSimCardInd), MMI, k_SimCard),
    ROW(4016, APPI_ACC_SIM_CARD_OUT_IND, 20, sizeof(t_acc_AppiSimCardInd), MMI, k_SimCard),
    ROW(4017, APPI_ACC_PIN_STATUS_IND, 68, sizeof(t_acc_PinStatusCnf), MMI, k_PinStatusInd),
    NOBODY(4018, k_PinCheckEndInd, 16, MMI),
    ROW(4019, APPI_SEC_PIN_VERIFY_REQ, 28, sizeof(t_spe_AppiPinReq), TIPC_TO_SPE, k_PinReq),
    ROW(4020, APPI_SEC_PIN_VERIFY_CNF, 20, sizeof(t_spe_AppiPinCnf), MMI, k_PinCnf),
    ROW(4021, APPI_SEC_PIN_VERIFY_ERR, 24, sizeof(t_spe_AppiPinErr), MMI, k_PinErr),
    ROW(4022, APPI_SEC_PIN_CHANGE_REQ, 44, sizeof(t_spe_AppiPinChangeReq), TIPC_TO_SPE, k_PinChangeReq),
    ROW(4023, 0x2621, 20, sizeof(t_spe_AppiPinCnf), MMI, k_PinCnf),
    ROW(4024, 0x2622, 24, sizeof(t_spe_AppiPinErr), MMI, k_PinErr),
    ROW(4025, APPI_SEC_PIN_UNBLOCK_REQ, 44, sizeof(t_spe_AppiPinChangeReq), TIPC_TO_SPE, k_PinChangeReq),
    ROW(4026, APPI_SEC_PIN_UNBLOCK_CNF, 20, sizeof(t_spe_AppiPinCnf), MMI, k_PinCnf),
    ROW(4027, APPI_SEC_PIN_UNBLOCK_ERR, 24, sizeof(t_spe_AppiPinErr), MMI, k_PinErr),
    ROW(4028, APPI_SEC_PIN_DISABLE_REQ, 28, sizeof(t_spe_AppiPinReq), TIPC_TO_SPE, k_PinReq),
    ROW(4029, 0x2631, 20, sizeof(t_spe_AppiPinCnf), MMI, k_PinCnf),
    ROW(4030, 0x2632, 24, sizeof(t_spe_AppiPinErr), MMI, k_PinErr),
    ROW(4031, APPI_SEC_PIN_ENABLE_REQ, 28, sizeof(t_spe_AppiPinReq), TIPC_TO_SPE, k_PinReq),
    ROW(4032, 0x2629, 20, sizeof(t_spe_AppiPinCnf), MMI, k_PinCnf),
    ROW(4033, 0x262A, 24, sizeof(t_spe_AppiPinErr), MMI, k_PinErr),
    ROW(4034, APPI_SEC_PIN_STATUS_REQ, 24, sizeof(t_acc_PinStatusReq), TIPC_TO_SPE, k_PinStatusReq),
    ROW(4035, APPI_SEC_PIN_STATUS_CNF, 68, sizeof(t_acc_PinStatusCnf), MMI, k_PinStatusInd),
    ROW(4036, APPI_NET_SET_RADIO_MODE_REQ, 20, sizeof(t_acc_AppiOneByte), TIPC_TO_SPN, k_RadioModeReq),
    ROW(4037, APPI_NET_SET_RADIO_MODE_CNF, 20, k_Raw16, MMI, k_Raw),
    NOBODY(4038, APPI_ACC_NEW_SIM_CARD_IN_IND, 16, TIPC_TO_NONE),
    ROW(4039, APPI_NET_GPRS_SWITCH_CLASS_REQ, 20, k_Raw16, TIPC_TO_SPN, k_Raw),
    ROW(4041, TIPC_FUNCTIONAL_GPRS_REQ, 20, 10, TIPC_TO_SELF, k_GprsFunction),
};
const u16 v_tipc_NbNetRows = sizeof(a_tipc_NetRows) / sizeof(a_tipc_NetRows[0]);
