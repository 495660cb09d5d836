// Result texts and numbers, verbose +CME texts, the error translations, the
// GPRS-allowed commands and the interpreter's state tables.
#include <array>

#include "accessi.h"
#include "phonebook.h"
#include "orgpc.h"
#include "sms.h"
#include "atp9int.h"
#include "atpcmdtab.h"
#include "atp9sms.h"
#include "dsm.h"
#include "hkbd.h"
#include "smpb.h"
#include "ppps.h"
#include "hcl.h"
#include "spc.h"
#include "spn.h"
#include "spvdiri.h"
#include "spvpapi.h"
#include "spvseci.h"

// Gives the AT interpreter its constant data: result texts and numbers, error texts, translations
// from internal causes to +CME and +CMS numbers, a CRC table and one dispatch table for each
// interpreter state. The result arrays are read by position, so the text at an index here belongs
// to the number at the same index in a_atp_ResultNumber. The cause translators return plain
// numbers, and those of the +CME translator are also indexes into p_atp_CMEErrorParam. In a state
// table, a row ties an incoming operation to its handler and to the way the next state is found.
// Nothing here changes at run time, so the order and completeness of the entries are all that has
// to be kept right.
const char* const p_atp_ResultList[ATP_NB_RESULTS] = {
    "OK",           "CONNECT",      "RING",         "NO CARRIER",   "ERROR",
    "CONNECT 1200", "NO DIALTONE",  "BUSY",         "NO ANSWER",    "",
    "CONNECT 2400", "CONNECT 4800", "CONNECT 9600", "CONNECT 19200", "CARRIER 300",
    "CARRIER 1200", "CARRIER 2400", "CARRIER 4800", "CARRIER 9600",
};
// Numeric form of the result at the same index in p_atp_ResultList. Index and number agree only up
// to 12; after that they part, so index 13 ("CONNECT 19200") gives 16, index 14 ("CARRIER 300")
// gives 40 and index 18 ("CARRIER 9600") gives 50. A result added to one array needs its partner
// at the same place in the other, or the verbose and numeric answers will disagree.
const u8 a_atp_ResultNumber[ATP_NB_RESULTS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 40, 46, 47, 48, 50};

namespace {
// One entry of the sparse +CME list. Keeping the number beside its text lets the list skip the
// unused numbers, which CmeTexts later fills in.
struct CmeText {
  // Used directly as an array index by CmeTexts, so it must stay below ATP_NB_CME_TEXTS.
  u8 v_Number;
  const char* p_Text;
};
// The order of the entries does not matter, since each one is placed by its number. If a number
// were listed twice, the later text would silently replace the earlier one. Every number that
// atp1_116ExtractCMEError can return has an entry here; keep it so when adding a translation.
constexpr CmeText ka_Cme[] = {
    {0, "phone failure"}, {1, "no connection to phone"}, {2, "phone-adaptor link reserved"},
    {3, "operation not allowed"}, {4, "operation not supported"}, {10, "SIM not inserted"},
    {11, "SIM PIN required"}, {12, "SIM PUK required"}, {13, "SIM failure"}, {14, "SIM busy"},
    {15, "SIM wrong"}, {16, "incorrect password"}, {17, "SIM PIN2 required"}, {18, "SIM PUK2 required"},
    {20, "memory full"}, {21, "invalid index"}, {22, "not found"}, {23, "memory failure"},
    {24, "text string too long"}, {25, "invalid characters in text string"}, {26, "dial string too long"},
    {27, "invalid characters in dial string"}, {30, "no network service"}, {31, "network timeout"},
    {32, "network not allowed - emergency call only"}, {100, "unknown"}, {103, "Illegal MS"},
    {106, "Illegal ME"}, {107, "GPRS services not allowed"}, {111, "PLMN not allowed"},
    {112, "Location area not allowed"}, {113, "Roaming not allowed in this location area"},
    {132, "service option not supported"}, {133, "requested service option not subscribed"},
    {134, "service option temporarily out of order"}, {148, "unspecified GPRS error"},
    {149, "PDP authentication failure"}, {150, "invalid mobile class"},
};
// Spreads the sparse list into an array indexed by error number. First every slot gets the empty
// text, then each listed entry overwrites its own slot: slot 4 becomes "operation not supported",
// slots 5 to 9 keep the empty text, and slot 10 becomes "SIM not inserted".
constexpr std::array<const char*, ATP_NB_CME_TEXTS> CmeTexts() {
  std::array<const char*, ATP_NB_CME_TEXTS> al_Texts{};
  // The braces above leave every slot a null pointer. This pass must come before the one that
  // places the texts: without it a number with no entry would hand a null pointer to whoever reads
  // the text, and after it the texts would be wiped.
  for (const char*& p : al_Texts) p = "";
  for (const CmeText& t : ka_Cme) al_Texts[t.v_Number] = t.p_Text;
  return al_Texts;
}
// Being constexpr, this runs CmeTexts while compiling, so a number in ka_Cme beyond the end of the
// array stops the build instead of writing outside it at run time.
constexpr auto ka_CmeTexts = CmeTexts();
}  // namespace

// Plain array for the other modules, copied slot by slot from ka_CmeTexts, which is visible in
// this file only. The rows cover 0 to 149 in tens and T(150) closes the list, 151 entries in all.
// If ATP_NB_CME_TEXTS grows, rows must be added here too, because slots without an initializer
// would be null pointers, not empty texts.
const char* const p_atp_CMEErrorParam[ATP_NB_CME_TEXTS] = {
#define T(n) ka_CmeTexts[n]
#define T10(n) T(n), T(n + 1), T(n + 2), T(n + 3), T(n + 4), T(n + 5), T(n + 6), T(n + 7), T(n + 8), T(n + 9)
    T10(0),  T10(10),  T10(20),  T10(30),  T10(40),  T10(50),  T10(60),  T10(70),
    T10(80), T10(90),  T10(100), T10(110), T10(120), T10(130), T10(140), T(150),
#undef T10
#undef T
};

// D, H, O, +CGQREQ, +CGQMIN, +CGDCONT, +CGACT, +CGDATA, +CGPADDR, +CGSMS,
// +CGCLASS, +CGATT, +CGREG; then the row count.
const u8 a_atp_GPRSAllowedCommands[] = {ATP_ROW_D,      ATP_ROW_H,      ATP_ROW_O,      ATP_ROW_CGQREQ,  ATP_ROW_CGQMIN,
                                        ATP_ROW_CGDCONT, ATP_ROW_CGACT,  ATP_ROW_CGDATA, ATP_ROW_CGPADDR, ATP_ROW_CGSMS,
                                        ATP_ROW_CGCLASS, ATP_ROW_CGATT,  ATP_ROW_CGREG,  ATP_NB_COMMANDS};

// Finds the +CME number for a cause in two steps, first by the group in vp_CauseSelect, then by
// the cause within it. The group is needed because the same cause differs between groups: cause 1
// gives 3 in group 16, 23 in group 71, 100 in group 66 and 148 in group 73. No input is refused;
// whatever is not listed ends in a general number, so the caller always has something to report.
u16 atp1_116ExtractCMEError(u8 vp_CauseSelect, u8 vp_Cause) {
  switch (vp_CauseSelect) {
    // Several causes share one number here, so the result cannot be turned back into the cause: 1,
    // 23, 50 and 78 all become 3.
    case 16:
      switch (vp_Cause) {
        case 1: case 23: case 50: case 78: return 3;
        case 9: return 32;
        case 10: return 24;
        case 11: case 12: return 16;
        case 13: return 25;
        case 24: return 0;
        case 65: return 11;
        case 70: case 71: case 77: return 21;
        case 72: case 73: return 20;
        case 74: return 26;
        case 75: return 22;
        case 82: return 14;
        case 129: return 17;
        case 140: case 141: return 4;
        case 142: return 26;
        case 144: case 146: return 27;
        // The run has gaps. Causes 157, 160, 163 and 166 are not listed and lie above the range
        // tested in the default branch, so they give 100, while their neighbours give 27.
        case 156: case 158: case 159: case 161: case 162: case 164: case 165: case 167: return 27;
        // Covers the unbroken range 147 to 155 with one test instead of nine labels. Cause 150
        // gives 16; cause 145, below the range and not listed, gives 100. A new label inside this
        // range would take precedence over the test.
        default: return (vp_Cause >= 147 && vp_Cause <= 155) ? 16 : 100;
      }
    // The listed causes come out as 100 plus the cause, for example 11 as 111. They are still
    // listed one by one, because the sum would produce numbers with no text for the others: cause
    // 8 would give 108, whereas the default gives 100.
    case 66:
      switch (vp_Cause) {
        case 3: return 103;
        case 6: return 106;
        case 7: return 107;
        case 11: return 111;
        case 12: return 112;
        case 13: return 113;
        default: return 100;
      }
    // Unlike the other groups, an unlisted cause here gives 148, the unspecified GPRS error, and
    // not 100. Causes 32 to 34 come out as 100 plus the cause, but 29 gives 149, so the sum is no
    // general rule.
    case 73:
      switch (vp_Cause) {
        case 29: return 149;
        case 32: return 132;
        case 33: return 133;
        case 34: return 134;
        default: return 148;
      }
    // Shares the translation of group 71 except for cause 4, which gives 20 here and 100 there.
    // This label must stay directly above that of group 71, since the other causes drop into it:
    // cause 2 gives 22 in both groups.
    case 176:
      if (vp_Cause == 4) return 20;
      [[fallthrough]];
    // Reached for group 71 and, for causes other than 4, for group 176 as well. A change to a
    // cause below therefore alters both groups.
    case 71:
      switch (vp_Cause) {
        case 1: return 23;
        case 2: return 22;
        case 7: case 9: return 15;
        case 8: case 14: case 15: return 10;
        case 10: return 16;
        case 11: return 3;
        case 13: return 14;
        default: return 100;
      }
    // A group with no translation gives 100 whatever the cause, so the cause itself is lost to the
    // PC.
    default:
      return 100;
  }
}

// Counterpart of atp1_116ExtractCMEError for +CMS numbers, with the same selection by group and
// then by cause. The translated values run from 301 to 500, too large for a u8, hence the wider
// return type. The groups handled differ from the +CME ones: 65 exists only here, while 66, 73 and
// 176 have no case and end in the default branch.
u16 atp1_117ExtractCMSError(u8 vp_CauseSelect, u8 vp_Cause) {
  switch (vp_CauseSelect) {
    case 16:
      switch (vp_Cause) {
        case 1: return 302;
        case 6: case 77: case 90: return 321;
        case 9: return 331;
        case 33: return 301;
        case 65: return 311;
        case 91: return 322;
        case 92: case 93: return 330;
        case 129: return 317;
        default: return 500;
      }
    // Gives 500 whatever the cause. The case is needed although it looks at nothing, because
    // without it the default branch would return the cause itself: cause 21 would come out as 21.
    case 65:
      return 500;
    // Follows the +CME translation of the same group but is not a copy of it. Causes 9 and 10,
    // which give 15 and 16 there, are not listed here and give 500. The two lists have to be kept
    // up separately.
    case 71:
      switch (vp_Cause) {
        case 1: return 320;
        case 2: return 321;
        case 7: return 315;
        case 8: case 14: case 15: return 310;
        case 11: return 302;
        case 13: return 314;
        default: return 500;
      }
    // Here the cause passes through unchanged instead of becoming a general number, so cause 38 of
    // an unlisted group is returned as 38 and cause 0 as 0. This holds for group 176 too: its
    // cause 4 stays 4, although the +CME translator turns it into 20.
    default:
      return vp_Cause;
  }
}

// CRC-32 of IEEE 802.3, one entry per octet value.
namespace {
// Works out each entry by passing the octet through eight single-bit steps of the bit-reversed
// CRC, lowest bit first. The table therefore suits only a calculation that shifts right and
// indexes with the low octet of the running value. The starting value and the final inversion of
// the CRC are not part of the table and remain with its user.
constexpr std::array<u32, 256> CrcTable() {
  std::array<u32, 256> t{};
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i;
    // When the bit shifted out is 1, the reversed polynomial is mixed in; otherwise the value only
    // shifts. For i = 128, seven plain shifts bring c down to 1, then the eighth step drops that
    // bit and leaves 0xEDB88320 as the entry. For i = 0 nothing is ever mixed in and the entry
    // stays 0.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
// Evaluated while compiling, so no start-up step has to run before the first CRC is calculated.
constexpr auto ka_CrcTable = CrcTable();
}  // namespace
// Plain array for the other modules, filled from ka_CrcTable. Each C64 stands for 64 consecutive
// entries made of eight groups of eight, so C64(64) supplies 64 to 127, and the four together give
// exactly the 256 entries. The arguments must rise in steps of 64, or entries would land at the
// wrong octet.
const u32 atp_crcTable[256] = {
#define C(n) ka_CrcTable[n]
#define C8(n) C(n), C(n + 1), C(n + 2), C(n + 3), C(n + 4), C(n + 5), C(n + 6), C(n + 7)
#define C64(n) C8(n), C8(n + 8), C8(n + 16), C8(n + 24), C8(n + 32), C8(n + 40), C8(n + 48), C8(n + 56)
    C64(0), C64(64), C64(128), C64(192),
#undef C64
#undef C8
#undef C
};

// ---- State tables ------------------------------------------------------------------

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// For handlers whose outcome decides the state: the marker takes the place of a fixed next state,
// while ROW leaves that place null. The same handler may be used with either form, as
// atp1_27RegisterInd is: ROW in a_atp_Init, RET in a_atp_Idle. Check the form in each table when
// changing what such a handler returns.
#define RET(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Names the next state in the row itself, so it does not depend on the handler. The cast, here as
// in the other row macros, lets a row take a computed operation such as APPI_PB_EXEC_LOXR_CNF + 1,
// which is no longer a named constant.
#define TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
// Closing row of every state table below. An operation for which a state has no row of its own
// ends up at atp1_19Default, so leaving a row out is also a decision about how that operation is
// treated.
#define DEFAULT ROW(RTK_OP_DEFAULT, atp1_19Default)

namespace {
// The call supervisor's release of a call by another application.
constexpr t_OperationType APPI_CALL_DISCONNECT_IND = upv_OpWithKind(APPI_CALL_DISCONNECT_REQ, UPV_IND);
// Operations that the save row of a_atp_Overflow refers to, among them PC data, registration
// changes and received messages. The row holds only a pointer and no length, so RTK_OP_LIST_END
// must stay the last entry. An operation in neither this list nor a row of that table, such as
// APPI_CALL_SETUP_IND, is left to the default handler.
const t_OperationType ka_OverflowDeferred[] = {MOBI_MIS_DATA_IND, MAPI_ATP_GET_PERMISSION_RSP, APPI_NET_NO_REGISTRATION_IND,
                                                APPI_NET_REGISTRATION_IND, APPI_DIR_READ_CNF, APPI_DIR_READ_ERR,
                                                APPI_SMS_READ_MSG_CNF, APPI_SMS_READ_MSG_PDU_CNF,
                                                APPI_SMS_READ_MSG_ERR, APPI_SMS_READ_MSG_PDU_ERR,
                                                static_cast<t_OperationType>(APPI_SMS_MEREAD_MSG_CNF),
                                                APPI_SMS_RECEIVE_MSG_IND, APPI_SMS_RECEIVE_MSG_PDU_IND,
                                                APPI_CB_RECEIVE_MSG_IND, APPI_CB_RECEIVE_MSG_PDU_IND,
                                                RTK_OP_LIST_END};
}  // namespace

// State in which a connection is not yet in use: the answers to a connect request have rows here,
// and PC data goes to atp1_18Consume instead of the command input. Releases of a call go to
// atp1_37MTCallDisconnectDtrOff, not to the handlers that a_atp_Idle uses, and APPI_ACC_ERROR_IND
// is merely consumed, where the later states treat it like a disconnect.
const t_OperationDescriptor a_atp_Init[] = {
    ROW(MAPI_ATPCTM_QUERY_ATP_STATE_REQ, atp1_13QueryState),
    ROW(MOBI_MIS_DATA_IND, atp1_18Consume),
    ROW(MOBI_MIS_CONNECT_IND, atp1_1ConnectInd),
    RET(MOBI_MIS_DISCONNECT_IND, atp1_6DisconnectInd),
    RET(MAPI_ATP_SWITCH_OFF_REQ, atp1_7SwitchOffReq),
    RET(MAPI_ATP_CONNECT_RSP, atp1_2ConnectRsp),
    RET(MAPI_ATP_CONNECT_RJT, atp1_3ConnectRjt),
    ROW(MAPI_ATP_DISCONNECT_RSP, atp1_5DisconnectRsp),
    RET(MAPI_ATP_GET_PERMISSION_RSP, atp1_9GetPermissionRsp),
    ROW(MAPI_ATP_KILL_COM_REQ, atp1_8KillComReq),
    ROW(ATP_CMD_ABORT_TIMER, atp1_10AbortTimer),
    ROW(ATP_S1_RESET_TIMER, atp1_S1ResetTimer),
    ROW(ATP_BYTE_COUNT_TIMER, atp1_90ByteCountTimer),
    ROW(MAPI_DCM_READ_COUNTER_CNF, atp1_91MapiDcmReadCounterCnf),
    RET(ATP_CONNECT_DISCONNECT_TIMER, atp1_4ConnectTimer),
    ROW(APPI_ACC_SIM_CARD_IN_IND, atp1_11SimCard),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, atp1_11SimCard),
    ROW(APPI_ACC_ERROR_IND, atp1_18Consume),
    ROW(APPI_ACC_SIM_CONFIG_IND, atp1_12SimConfig),
    ROW(APPI_NET_NO_REGISTRATION_IND, atp1_27RegisterInd),
    ROW(APPI_NET_REGISTRATION_IND, atp1_27RegisterInd),
    ROW(APPI_PAP_BAT_FIELD_STATUS_IND, atp1_33BattFieldStatusInd),
    ROW(APPI_SEC_PIN_VERIFY_IND, atp1_215SecPinVerifyInd),
    ROW(APPI_SEC_PIN_UNBLOCK_IND, atp1_216SecPinUnblockInd),
    ROW(APPI_ACC_PIN_STATUS_IND, atp1_217AccPinStatusInd),
    RET(APPI_CALL_SETUP_IND, atp1_4IncomingCall),
    ROW(APPI_CALL_DISCONNECT_CNF, atp1_37MTCallDisconnectDtrOff),
    ROW(APPI_CALL_ASYNC_DISCONNECT_IND, atp1_37MTCallDisconnectDtrOff),
    ROW(APPI_CALL_DISCONNECT_IND, atp1_37MTCallDisconnectDtrOff),
    ROW(APPI_CALL_MO_SETUP_CNF, atp1_43AbortMoCall),
    ROW(APPI_CALL_USER_ALERT_IND, atp1_UserAlertInd),
    ROW(APPI_NET_GPRS_SWITCH_CLASS_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_NET_GPRS_AVAILABILITY_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_NET_GPRS_SWITCH_CLASS_CNF, atp1_86NetSwitchClassCnfIdle),
    RET(PPP_CLOSE_CNF, atp1_81PPPCtxtClosed),
    RET(PPP_CLOSE_IND, atp1_81PPPCtxtClosed),
    RET(PPP_OPEN_RJT, atp1_81PPPCtxtClosed),
    RET(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, atp1_84DcmAsyncStopTransactionInd),
    DEFAULT,
};

// State that takes command input. Bytes from the port and lines completed by ATPCTM arrive as
// different operations but share atp1_0SerialInput, so that handler has to tell them apart. The
// ring timer, the key trace and the protocol switch answer have rows in this table only. A
// phonebook read answer goes to atp1_SmsNameInd here, while a_atp_SpvWait gives the same operation
// to the handler of the pending command.
const t_OperationDescriptor a_atp_Idle[] = {
    RET(MAPI_ATPCTM_CMD_COMPLETE_REQ, atp1_0SerialInput),
    ROW(MOBI_HKBD_KEY_PRESSED_TO_ATP_IND, atp5_715KeyTrace),
    ROW(MAPI_ATPCTM_SEND_STRING_REQ, atp1_14SendString),
    ROW(MAPI_ATPCTM_QUERY_ATP_STATE_REQ, atp1_13QueryState),
    ROW(APPI_ACC_SIM_CARD_IN_IND, atp1_11SimCard),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, atp1_11SimCard),
    ROW(APPI_ACC_SIM_CONFIG_IND, atp1_12SimConfig),
    RET(APPI_ACC_ERROR_IND, atp1_6DisconnectInd),
    RET(MOBI_MIS_DATA_IND, atp1_0SerialInput),
    RET(MOBI_MIS_STATUS_IND, atp1_15StatusInd),
    ROW(MOBI_MIS_CONNECT_IND, atp1_1ConnectInd),
    RET(MOBI_MIS_DISCONNECT_IND, atp1_6DisconnectInd),
    RET(MAPI_ATP_SWITCH_OFF_REQ, atp1_7SwitchOffReq),
    RET(MAPI_ATP_PROT_SWITCH_RSP, atp1_17ProtSwitchRsp),
    RET(MAPI_ATP_GET_PERMISSION_RSP, atp1_9GetPermissionRsp),
    ROW(MAPI_ATP_KILL_COM_REQ, atp1_8KillComReq),
    ROW(ATP_CMD_ABORT_TIMER, atp1_10AbortTimer),
    ROW(ATP_S1_RESET_TIMER, atp1_S1ResetTimer),
    ROW(ATP_BYTE_COUNT_TIMER, atp1_90ByteCountTimer),
    ROW(MAPI_DCM_READ_COUNTER_CNF, atp1_91MapiDcmReadCounterCnf),
    RET(MOBI_MIS_DATA_TO_SEND_CNF, atp1_16DataToSendCnf),
    ROW(APPI_PAP_BAT_FIELD_STATUS_IND, atp1_33BattFieldStatusInd),
    RET(APPI_NET_NO_REGISTRATION_IND, atp1_27RegisterInd),
    RET(APPI_NET_REGISTRATION_IND, atp1_27RegisterInd),
    ROW(APPI_SEC_PIN_VERIFY_IND, atp1_215SecPinVerifyInd),
    ROW(APPI_SEC_PIN_UNBLOCK_IND, atp1_216SecPinUnblockInd),
    ROW(APPI_ACC_PIN_STATUS_IND, atp1_217AccPinStatusInd),
    RET(APPI_CALL_SETUP_IND, atp1_4IncomingCall),
    RET(APPI_CALL_MO_SETUP_CNF, atp1_43AbortMoCall),
    RET(APPI_CALL_USER_ALERT_IND, atp1_UserAlertInd),
    RET(ATP_RING_TIMER, atp1_RingTimer),
    RET(APPI_CALL_ANSWER_CNF, atp1_42DisconnectFromMMI),
    RET(APPI_CALL_DISCONNECT_CNF, atp1_11DisconnectCnf),
    RET(APPI_CALL_DISCONNECT_IND, atp1_11DisconnectCnf),
    ROW(APPI_CALL_ASYNC_DISCONNECT_IND, atp1_7DisconnectInd),
    RET(MOBI_DSM_DISCONNECT_IND, atp1_41DsmDisconnectInd),
    RET(ATP_COMPLETION_TIMER, atp1_17CompletionTimer),
    ROW(APPI_DIR_READ_CNF, atp1_SmsNameInd),
    ROW(APPI_DIR_READ_ERR, atp1_SmsNameInd),
    ROW(APPI_SMS_READ_PARAM_CNF, atp1_95SmsReadParamCnf),
    ROW(APPI_SMS_RECEIVE_MSG_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_SMS_RECEIVE_MSG_PDU_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_IND, atp1_51SmsCbReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_PDU_IND, atp1_51SmsCbReceiveMsgInd),
    ROW(APPI_NET_GPRS_SWITCH_CLASS_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_NET_GPRS_AVAILABILITY_IND, atp1_88NetSwitchClassInd),
    RET(APPI_NET_GPRS_SWITCH_CLASS_CNF, atp1_87NetSwitchClassCnf),
    RET(PPP_CLOSE_CNF, atp1_81PPPCtxtClosed),
    RET(PPP_CLOSE_IND, atp1_81PPPCtxtClosed),
    RET(PPP_OPEN_RJT, atp1_81PPPCtxtClosed),
    RET(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, atp1_84DcmAsyncStopTransactionInd),
    DEFAULT,
};

// State in which a command waits for its answer, hence the many confirmation and error rows. The
// APPI_PB_..._CNF + 1 rows rely on each refusal being numbered directly after its confirmation;
// renumbering those operations would break them without a compile error. A failed PIN check and
// both outcomes of an unblock return to a_atp_Idle by the row itself. MAPI_ATP_SWITCH_OFF_REQ and
// APPI_ACC_ERROR_IND have no row, so they reach the two closing rows, of which the save row has a
// null list and not a named one as in a_atp_Overflow.
const t_OperationDescriptor a_atp_SpvWait[] = {
    ROW(MAPI_ATPCTM_SEND_STRING_REQ, atp1_14SendString),
    ROW(MAPI_ATPCTM_QUERY_ATP_STATE_REQ, atp1_13QueryState),
    RET(MOBI_MIS_DATA_IND, atp1_0SerialInput),
    RET(MOBI_MIS_STATUS_IND, atp1_15StatusInd),
    ROW(MOBI_MIS_CONNECT_IND, atp1_1ConnectInd),
    RET(MOBI_MIS_DISCONNECT_IND, atp1_6DisconnectInd),
    ROW(ATP_CMD_ABORT_TIMER, atp1_10AbortTimer),
    RET(ATP_COMPLETION_TIMER, atp1_17CompletionTimer),
    RET(MAPI_ATP_GET_PERMISSION_RSP, atp1_9GetPermissionRsp),
    ROW(MAPI_ATP_KILL_COM_REQ, atp1_8KillComReq),
    ROW(ATP_BYTE_COUNT_TIMER, atp1_90ByteCountTimer),
    ROW(MAPI_DCM_READ_COUNTER_CNF, atp1_91MapiDcmReadCounterCnf),
    RET(MAPI_ATPCTM_CMD_COMPLETE_REQ, atp1_0SerialInput),
    RET(APPI_DIR_LIST_STATUS_CNF, atp1_19DirListStatusCnf),
    RET(MAPI_SMPB_LIST_STATUS_CNF, atp6_71SMPBStatusCnf),
    RET(MAPI_SMPB_LIST_STATUS_ERR, atp6_SMPBStatusErr),
    RET(MAPI_SMPB_READ_CNF, atp6_75SMPB_CPBRSetCnf),
    RET(MAPI_SMPB_READ_ERR, atp6_76SMPB_CPBRSetErr),
    RET(MAPI_SMPB_SAVE_CNF, atp6_79SMPB_CPBWDeleteCnf),
    RET(MAPI_SMPB_DELETE_CNF, atp6_79SMPB_CPBWDeleteCnf),
    RET(MAPI_SMPB_SAVE_ERR, atp6_80SMPB_CPBWErr),
    RET(MAPI_SMPB_DELETE_ERR, atp6_80SMPB_CPBWErr),
    RET(APPI_SCH_EXEC_SCXR_CNF, atp6_3SCXRSetCmdCnf),
    RET(APPI_SCH_EXEC_TOXR_CNF, atp6_11TOXRSetCmdCnf),
    RET(APPI_SCH_EXEC_ANXR_CNF, atp6_19ANXRSetCmdCnf),
    RET(APPI_SCH_EXEC_RCXR_CNF, atp6_27RCXRSetCmdCnf),
    RET(APPI_SCH_READ_SCXR_CNF, atp6_5SchReadCmdCnf),
    RET(APPI_SCH_READ_TOXR_CNF, atp6_5SchReadCmdCnf),
    RET(APPI_SCH_READ_ANXR_CNF, atp6_5SchReadCmdCnf),
    RET(APPI_SCH_READ_RCXR_CNF, atp6_29RCXRReadCmdCnf),
    RET(APPI_SCH_EXEC_SCXW_CNF, atp6_7SchWriteCmdCnf),
    RET(APPI_SCH_EXEC_TOXW_CNF, atp6_7SchWriteCmdCnf),
    RET(APPI_SCH_EXEC_ANXW_CNF, atp6_7SchWriteCmdCnf),
    RET(APPI_SCH_EXEC_RCXW_CNF, atp6_7SchWriteCmdCnf),
    RET(APPI_SCH_EXEC_SCXD_CNF, atp6_9SchDeleteCmdCnf),
    RET(APPI_SCH_EXEC_TOXD_CNF, atp6_9SchDeleteCmdCnf),
    RET(APPI_SCH_EXEC_ANXD_CNF, atp6_9SchDeleteCmdCnf),
    RET(APPI_SCH_EXEC_RCXD_CNF, atp6_9SchDeleteCmdCnf),
    RET(APPI_PB_EXEC_LOXR_CNF, atp6_35LOXRSetCmdCnf),
    RET(APPI_PB_READ_LOXR_CNF, atp6_37LOXRReadCmdCnf),
    RET(APPI_PB_EXEC_LOXD_CNF, atp6_39LOXResultCnf),
    RET(APPI_PB_EXEC_LOXE_CNF, atp6_39LOXResultCnf),
    RET(APPI_PB_EXEC_LOXT_CNF, atp6_43LOXTSetCmdCnf),
    RET(APPI_PB_EXEC_LOXC_CNF, atp6_45LOXCSetCmdCnf),
    RET(APPI_PB_EXEC_LOXR_CNF + 1, atp6_LOXRefused),
    RET(APPI_PB_READ_LOXR_CNF + 1, atp6_LOXRefused),
    RET(APPI_PB_EXEC_LOXD_CNF + 1, atp6_LOXRefused),
    RET(APPI_PB_EXEC_LOXE_CNF + 1, atp6_LOXRefused),
    RET(APPI_PB_EXEC_LOXT_CNF + 1, atp6_LOXRefused),
    RET(APPI_PB_EXEC_LOXC_CNF + 1, atp6_LOXRefused),
    RET(APPI_IMGMEL_READ_FSIF_CNF, atp6_47FSIFSetCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSCD_CNF, atp6_49FSCDSetCmdCnf),
    RET(APPI_IMGMEL_READ_FSCD_CNF, atp6_50FSCDReadCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSDI_CNF, atp6_52FSDISetCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSDL_CNF, atp6_54FSDLSetCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSFE_CNF, atp6_57FSFESetCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSFR_CNF, atp6_59FSFRSetCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSFW_CNF, atp6_62FSFWSetCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSSL_CNF, atp6_66FSSLSetCmdCnf),
    RET(APPI_IMGMEL_EXEC_FSCI_CNF, atp6_68FSCISetCmdCnf),
    RET(APPI_DIR_LIST_STATUS_ERR, atp1_20DirListStatusErr),
    RET(APPI_DIR_READ_CNF, atp1_21DirReadCnf),
    RET(APPI_DIR_READ_ERR, atp1_22DirReadErr),
    RET(APPI_DIR_SAVE_CNF, atp1_DirSaveCnf),
    RET(APPI_DIR_SAVE_ERR, atp1_DirRecordErr),
    RET(APPI_DIR_DELETE_CNF, atp1_DirDeleteCnf),
    RET(APPI_DIR_DELETE_ERR, atp1_DirRecordErr),
    RET(APPI_CALL_EMERGENCY_NUMBERS_CNF, atp1_25EmergencyCnf),
    RET(APPI_PAP_BAT_FIELD_STATUS_CNF, atp1_28PapStatusCnf),
    RET(APPI_NET_AVAILABLE_PLMN_CNF, atp1_32NetAvailablePlmn),
    RET(APPI_NET_AVAILABLE_PLMN_ERR, atp1_CmeErr),
    RET(APPI_NET_REGISTRATION_CNF, atp1_OkCnf),
    RET(APPI_NET_REGISTRATION_ERR, atp1_34NetRegistrationErr),
    RET(APPI_NET_RESTART_CNF, atp1_220NetRestartCnf),
    RET(MOBI_CLK_TIME_DATE_SETUP_CNF, atp1_OkCnf),
    RET(MOBI_CLK_TIME_DATE_SETUP_ERR, atp1_ClockSetupErr),
    RET(MOBI_CLK_TIME_DATE_CNF, atp1_36GetDateTimeCnf),
    RET(APPI_SEC_PIN_STATUS_CNF, atp1_210SecPinStatusCnf),
    RET(APPI_SEC_PIN_VERIFY_CNF, atp1_211SecPinVerifyCnf),
    TO(APPI_SEC_PIN_VERIFY_ERR, atp1_212SecPinVerifyErr, a_atp_Idle),
    TO(APPI_SEC_PIN_UNBLOCK_CNF, atp1_213SecPinUnblockCnf, a_atp_Idle),
    TO(APPI_SEC_PIN_UNBLOCK_ERR, atp1_214SecPinUnblockErr, a_atp_Idle),
    ROW(APPI_SEC_PIN_VERIFY_IND, atp1_215SecPinVerifyInd),
    ROW(APPI_SEC_PIN_UNBLOCK_IND, atp1_216SecPinUnblockInd),
    ROW(APPI_ACC_PIN_STATUS_IND, atp1_217AccPinStatusInd),
    RET(APPI_CALL_SETUP_IND, atp1_4IncomingCall),
    RET(APPI_CALL_MO_SETUP_CNF, atp1_2SetupCnf),
    RET(APPI_CALL_MO_SETUP_ERR, atp1_8SetupErr),
    RET(APPI_CALL_ANSWER_CNF, atp1_AnswerCnf),
    RET(APPI_CALL_ANSWER_ERR, atp1_AnswerCnf),
    RET(APPI_CALL_MO_CONNECT_IND, atp1_3ConnectInd),
    ROW(APPI_CALL_MO_PROCEED_IND, atp1_61MoProceedInd),
    RET(APPI_CALL_ASYNC_DISCONNECT_IND, atp1_7DisconnectInd),
    RET(APPI_CALL_DISCONNECT_CNF, atp1_11DisconnectCnf),
    RET(APPI_CALL_DISCONNECT_IND, atp1_11DisconnectCnf),
    RET(APPI_CALL_DISCONNECT_ERR, atp1_12DisconnectErr),
    RET(MOBI_DSM_CONNECT_IND, atp1_15DsmConnectInd),
    RET(MOBI_DSM_DISCONNECT_IND, atp1_41DsmDisconnectInd),
    RET(MAPI_DCM_START_COUNTER_IND, atp1_15DsmConnectInd),
    RET(APPI_NET_GPRS_SWITCH_CLASS_CNF, atp1_87NetSwitchClassCnf),
    ROW(APPI_NET_GPRS_SWITCH_CLASS_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_NET_GPRS_AVAILABILITY_IND, atp1_88NetSwitchClassInd),
    RET(MAPI_DCM_START_TRANSACTION_CNF, atp1_83ProcessDCMResponse),
    RET(MAPI_DCM_START_TRANSACTION_ERR, atp1_83ProcessDCMResponse),
    RET(MAPI_DCM_STOP_TRANSACTION_CNF, atp1_83ProcessDCMResponse),
    RET(MAPI_DCM_STOP_TRANSACTION_ERR, atp1_83ProcessDCMResponse),
    RET(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, atp1_84DcmAsyncStopTransactionInd),
    RET(PPP_CLOSE_CNF, atp1_81PPPCtxtClosed),
    RET(PPP_CLOSE_IND, atp1_81PPPCtxtClosed),
    RET(PPP_OPEN_RJT, atp1_81PPPCtxtClosed),
    RET(APPI_SMS_READ_MSG_CNF, atp1_49SmsReadMsgCnf),
    RET(APPI_SMS_READ_MSG_PDU_CNF, atp1_49SmsReadMsgCnf),
    RET(APPI_SMS_READ_MSG_ERR, atp1_52SmsReadMsgErr),
    RET(APPI_SMS_READ_MSG_PDU_ERR, atp1_52SmsReadMsgErr),
    RET(APPI_SMS_SEND_MSG_CNF, atp1_54SmsSendMsgCnf),
    RET(APPI_SMS_SEND_MSG_PDU_CNF, atp1_54SmsSendMsgCnf),
    RET(APPI_SMS_SEND_MSG_ERR, atp1_55SmsSendMsgErr),
    RET(APPI_SMS_SEND_MSG_PDU_ERR, atp1_55SmsSendMsgErr),
    RET(APPI_SMS_SAVE_MSG_CNF, atp1_56SmsSaveMsgCnf),
    RET(APPI_SMS_SAVE_MSG_PDU_CNF, atp1_56SmsSaveMsgCnf),
    RET(APPI_SMS_SAVE_MSG_ERR, atp1_57SmsSaveMsgErr),
    RET(APPI_SMS_SAVE_MSG_PDU_ERR, atp1_57SmsSaveMsgErr),
    RET(APPI_SMS_DELETE_MSG_CNF, atp1_SmsDeleteCnf),
    RET(APPI_SMS_DELETE_MSG_ERR, atp1_SmsDeleteCnf),
    RET(APPI_SMS_STATUS_MSG_LIST_CNF, atp1_44SmsStatusMsgListCnf),
    RET(APPI_SMS_STATUS_MSG_LIST_ERR, atp1_44SmsStatusMsgListCnf),
    RET(APPI_SMS_MESTATUS_MSG_LIST_CNF, atp1_44SmsStatusMsgListCnf),
    RET(APPI_SMS_MEREAD_MSG_CNF, atp1_49SmsReadMsgCnf),
    RET(APPI_SMS_MESAVE_MSG_CNF, atp1_56SmsSaveMsgCnf),
    RET(APPI_SMS_MESAVE_MSG_ERR, atp1_57SmsSaveMsgErr),
    RET(APPI_SMS_MEDELETE_MSG_CNF, atp1_SmsDeleteCnf),
    ROW(APPI_SMS_READ_PARAM_CNF, atp1_95SmsReadParamCnf),
    ROW(APPI_SMS_RECEIVE_MSG_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_SMS_RECEIVE_MSG_PDU_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_IND, atp1_51SmsCbReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_PDU_IND, atp1_51SmsCbReceiveMsgInd),
    {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE},
    DEFAULT,
};

// Still takes serial input and completed lines through atp1_0SerialInput, but has no rows for
// command confirmations. PPP_OPEN_CNF is handled only here and in a_atp_Data; the PPP close and
// reject operations let their handler choose the state. MOBI_MIS_CONNECT_IND and the call release
// operations have no row and fall to the default.
const t_OperationDescriptor a_atp_Blocked[] = {
    RET(MAPI_ATPCTM_CMD_COMPLETE_REQ, atp1_0SerialInput),
    ROW(MAPI_ATPCTM_SEND_STRING_REQ, atp1_14SendString),
    ROW(MAPI_ATPCTM_QUERY_ATP_STATE_REQ, atp1_13QueryState),
    RET(APPI_ACC_ERROR_IND, atp1_6DisconnectInd),
    RET(MOBI_MIS_DATA_IND, atp1_0SerialInput),
    RET(MOBI_MIS_STATUS_IND, atp1_15StatusInd),
    RET(MOBI_MIS_DISCONNECT_IND, atp1_6DisconnectInd),
    RET(MAPI_ATP_SWITCH_OFF_REQ, atp1_7SwitchOffReq),
    ROW(MAPI_ATP_DISCONNECT_RSP, atp1_5DisconnectRsp),
    RET(MAPI_ATP_GET_PERMISSION_RSP, atp1_9GetPermissionRsp),
    ROW(MAPI_ATP_KILL_COM_REQ, atp1_8KillComReq),
    ROW(ATP_CMD_ABORT_TIMER, atp1_10AbortTimer),
    ROW(ATP_S1_RESET_TIMER, atp1_S1ResetTimer),
    ROW(ATP_BYTE_COUNT_TIMER, atp1_90ByteCountTimer),
    ROW(MAPI_DCM_READ_COUNTER_CNF, atp1_91MapiDcmReadCounterCnf),
    RET(ATP_CONNECT_DISCONNECT_TIMER, atp1_4ConnectTimer),
    RET(APPI_NET_NO_REGISTRATION_IND, atp1_27RegisterInd),
    RET(APPI_NET_REGISTRATION_IND, atp1_27RegisterInd),
    ROW(APPI_SEC_PIN_VERIFY_IND, atp1_215SecPinVerifyInd),
    ROW(APPI_SEC_PIN_UNBLOCK_IND, atp1_216SecPinUnblockInd),
    ROW(APPI_ACC_PIN_STATUS_IND, atp1_217AccPinStatusInd),
    RET(APPI_CALL_SETUP_IND, atp1_4IncomingCall),
    RET(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, atp1_84DcmAsyncStopTransactionInd),
    ROW(PPP_OPEN_CNF, atp1_80PPPOpenCnf),
    RET(PPP_CLOSE_CNF, atp1_81PPPCtxtClosed),
    RET(PPP_CLOSE_IND, atp1_81PPPCtxtClosed),
    RET(PPP_OPEN_RJT, atp1_81PPPCtxtClosed),
    ROW(APPI_NET_GPRS_SWITCH_CLASS_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_NET_GPRS_AVAILABILITY_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_DIR_READ_CNF, atp1_SmsNameInd),
    ROW(APPI_DIR_READ_ERR, atp1_SmsNameInd),
    ROW(APPI_SMS_READ_PARAM_CNF, atp1_95SmsReadParamCnf),
    ROW(APPI_SMS_RECEIVE_MSG_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_SMS_RECEIVE_MSG_PDU_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_IND, atp1_51SmsCbReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_PDU_IND, atp1_51SmsCbReceiveMsgInd),
    DEFAULT,
};

// State in which MOBI_MIS_DATA_TO_SEND_CNF lets atp1_16DataToSendCnf decide where to go next. PC
// data has no row of its own and is covered by the save row through ka_OverflowDeferred. Lines
// already completed by ATPCTM are still accepted. An operation that must not be lost in this state
// needs either a row here or an entry in that list.
const t_OperationDescriptor a_atp_Overflow[] = {
    ROW(MAPI_ATPCTM_QUERY_ATP_STATE_REQ, atp1_13QueryState),
    RET(APPI_ACC_ERROR_IND, atp1_6DisconnectInd),
    RET(MOBI_MIS_STATUS_IND, atp1_15StatusInd),
    RET(MOBI_MIS_DISCONNECT_IND, atp1_6DisconnectInd),
    ROW(MOBI_MIS_CONNECT_IND, atp1_1ConnectInd),
    RET(MOBI_MIS_DATA_TO_SEND_CNF, atp1_16DataToSendCnf),
    RET(MAPI_ATPCTM_CMD_COMPLETE_REQ, atp1_0SerialInput),
    RET(MAPI_ATP_GET_PERMISSION_RSP, atp1_9GetPermissionRsp),
    RET(MAPI_ATP_SWITCH_OFF_REQ, atp1_7SwitchOffReq),
    ROW(MAPI_ATP_KILL_COM_REQ, atp1_8KillComReq),
    ROW(ATP_CMD_ABORT_TIMER, atp1_10AbortTimer),
    ROW(ATP_BYTE_COUNT_TIMER, atp1_90ByteCountTimer),
    ROW(MAPI_DCM_READ_COUNTER_CNF, atp1_91MapiDcmReadCounterCnf),
    {{.p_OpTypeToMemorize = ka_OverflowDeferred}, nullptr, RTK_OP_SAVE},
    DEFAULT,
};

// State in which bytes from the PC are not commands: they go to atp1_18Consume, and lines
// completed by ATPCTM have no row. The ways out are the rows whose handler chooses the state, such
// as the call, DSM and PPP endings. APPI_CALL_ASYNC_DISCONNECT_IND is one of them here, although
// a_atp_Idle runs the same handler without taking a state from it.
const t_OperationDescriptor a_atp_Data[] = {
    ROW(MAPI_ATPCTM_QUERY_ATP_STATE_REQ, atp1_13QueryState),
    RET(APPI_ACC_ERROR_IND, atp1_6DisconnectInd),
    RET(MOBI_MIS_STATUS_IND, atp1_15StatusInd),
    ROW(MOBI_MIS_CONNECT_IND, atp1_1ConnectInd),
    RET(MOBI_MIS_DISCONNECT_IND, atp1_6DisconnectInd),
    RET(MAPI_ATP_SWITCH_OFF_REQ, atp1_7SwitchOffReq),
    ROW(MAPI_ATP_KILL_COM_REQ, atp1_8KillComReq),
    ROW(ATP_CMD_ABORT_TIMER, atp1_10AbortTimer),
    ROW(ATP_S1_RESET_TIMER, atp1_S1ResetTimer),
    ROW(ATP_BYTE_COUNT_TIMER, atp1_90ByteCountTimer),
    ROW(MAPI_DCM_READ_COUNTER_CNF, atp1_91MapiDcmReadCounterCnf),
    ROW(MOBI_MIS_DATA_IND, atp1_18Consume),
    RET(APPI_NET_NO_REGISTRATION_IND, atp1_27RegisterInd),
    RET(APPI_NET_REGISTRATION_IND, atp1_27RegisterInd),
    RET(APPI_CALL_SETUP_IND, atp1_4IncomingCall),
    RET(APPI_CALL_ASYNC_DISCONNECT_IND, atp1_7DisconnectInd),
    RET(APPI_CALL_DISCONNECT_CNF, atp1_11DisconnectCnf),
    RET(APPI_CALL_DISCONNECT_IND, atp1_11DisconnectCnf),
    ROW(APPI_NET_GPRS_SWITCH_CLASS_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_NET_GPRS_AVAILABILITY_IND, atp1_88NetSwitchClassInd),
    RET(MOBI_DSM_DISCONNECT_IND, atp1_41DsmDisconnectInd),
    ROW(PPP_OPEN_CNF, atp1_80PPPOpenCnf),
    RET(PPP_CLOSE_CNF, atp1_81PPPCtxtClosed),
    RET(PPP_CLOSE_IND, atp1_81PPPCtxtClosed),
    RET(PPP_OPEN_RJT, atp1_81PPPCtxtClosed),
    RET(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, atp1_84DcmAsyncStopTransactionInd),
    ROW(APPI_DIR_READ_CNF, atp1_SmsNameInd),
    ROW(APPI_DIR_READ_ERR, atp1_SmsNameInd),
    ROW(APPI_SMS_RECEIVE_MSG_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_SMS_RECEIVE_MSG_PDU_IND, atp1_50SmsReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_IND, atp1_51SmsCbReceiveMsgInd),
    ROW(APPI_CB_RECEIVE_MSG_PDU_IND, atp1_51SmsCbReceiveMsgInd),
    DEFAULT,
};

// Has no rows for PC data, completed lines, PPP, messages or call release, so all of these reach
// the default handler. Like a_atp_Init it handles the answers to a connect request and the connect
// timer, each with a state chosen by the handler.
const t_OperationDescriptor a_atp_Obex[] = {
    ROW(MAPI_ATPCTM_QUERY_ATP_STATE_REQ, atp1_13QueryState),
    RET(APPI_ACC_ERROR_IND, atp1_6DisconnectInd),
    RET(MOBI_MIS_DISCONNECT_IND, atp1_6DisconnectInd),
    ROW(MOBI_MIS_CONNECT_IND, atp1_1ConnectInd),
    RET(MOBI_MIS_STATUS_IND, atp1_15StatusInd),
    RET(MAPI_ATP_SWITCH_OFF_REQ, atp1_7SwitchOffReq),
    RET(MAPI_ATP_CONNECT_RSP, atp1_2ConnectRsp),
    RET(MAPI_ATP_CONNECT_RJT, atp1_3ConnectRjt),
    ROW(ATP_CMD_ABORT_TIMER, atp1_10AbortTimer),
    ROW(ATP_S1_RESET_TIMER, atp1_S1ResetTimer),
    ROW(ATP_BYTE_COUNT_TIMER, atp1_90ByteCountTimer),
    ROW(MAPI_DCM_READ_COUNTER_CNF, atp1_91MapiDcmReadCounterCnf),
    RET(ATP_CONNECT_DISCONNECT_TIMER, atp1_4ConnectTimer),
    ROW(APPI_SEC_PIN_VERIFY_IND, atp1_215SecPinVerifyInd),
    ROW(APPI_SEC_PIN_UNBLOCK_IND, atp1_216SecPinUnblockInd),
    RET(APPI_CALL_SETUP_IND, atp1_4IncomingCall),
    RET(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, atp1_84DcmAsyncStopTransactionInd),
    ROW(APPI_NET_GPRS_SWITCH_CLASS_IND, atp1_88NetSwitchClassInd),
    ROW(APPI_NET_GPRS_AVAILABILITY_IND, atp1_88NetSwitchClassInd),
    DEFAULT,
};
