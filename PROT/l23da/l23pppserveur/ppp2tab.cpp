// PPP server: the state tables and the FCS-16 table.
#include "ppp0int.h"

namespace {
// Gives the FCS table entry for one byte by shifting it out over eight steps, lowest bit first,
// and folding in 0x8408 whenever a 1 drops out. That constant is the bit-reversed CCITT polynomial
// 0x1021, which fits the right shift. For b = 1 the steps give 8408, 4204, 2102, 1081, 8C48, 4624,
// 2312 and finally 1189.
constexpr u16 FcsEntry(u16 b) {
  u16 v = b;
  for (int i = 0; i < 8; ++i) v = static_cast<u16>(v & 1 ? (v >> 1) ^ 0x8408 : v >> 1);
  return v;
}
struct FcsTable {
  u16 a[256];
};
constexpr FcsTable MakeFcs() {
  FcsTable t{};
  // The index is wider than a byte because a u8 would wrap from 255 to 0 and the loop would not
  // end.
  for (u16 b = 0; b < 256; ++b) t.a[b] = FcsEntry(b);
  return t;
}
constexpr FcsTable k_Fcs = MakeFcs();
// Pins two entries at compile time, so a changed polynomial or bit order stops the build instead
// of producing wrong checksums.
static_assert(k_Fcs.a[1] == 0x1189 && k_Fcs.a[255] == 0x0F78);
}  // namespace

// Each R(i) expands to eight neighbouring entries, so the 32 uses from R(0) to R(248) cover
// indexes 0 to 255. Dropping one would still compile, but would shift later entries and leave
// zeros at the end.
const u16 FCS16Table[256] = {
#define R(i) k_Fcs.a[i], k_Fcs.a[i + 1], k_Fcs.a[i + 2], k_Fcs.a[i + 3], k_Fcs.a[i + 4], k_Fcs.a[i + 5], k_Fcs.a[i + 6], \
             k_Fcs.a[i + 7]
    R(0),   R(8),   R(16),  R(24),  R(32),  R(40),  R(48),  R(56),  R(64),  R(72),  R(80),
    R(88),  R(96),  R(104), R(112), R(120), R(128), R(136), R(144), R(152), R(160), R(168),
    R(176), R(184), R(192), R(200), R(208), R(216), R(224), R(232), R(240), R(248),
#undef R
};

// Handlers take the object and return a pointer of the type the state tables are made of, so a
// handler can name the next table.
#define PPP_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* o)
PPP_HANDLER(ppp1_0OpenReq);
PPP_HANDLER(ppp1_1CloseCnfStay);
PPP_HANDLER(ppp1_2ReleaseNpdu);
PPP_HANDLER(ppp1_3LcpTimeout);
PPP_HANDLER(ppp1_4PassOn);
PPP_HANDLER(ppp1_5Ignore);
PPP_HANDLER(ppp1_6Unexpected);
PPP_HANDLER(ppp2_0EstablishData);
PPP_HANDLER(ppp2_1EstablishLcpTimeout);
PPP_HANDLER(ppp2_2OpenTimeout);
PPP_HANDLER(ppp2_3EstablishClose);
PPP_HANDLER(ppp3_0AuthData);
PPP_HANDLER(ppp3_1PapTimeout);
PPP_HANDLER(ppp3_2ChapTimeout);
PPP_HANDLER(ppp3_3AuthClose);
PPP_HANDLER(ppp10_0DcmStartTransactionCnf);
PPP_HANDLER(ppp10_1PdpData);
PPP_HANDLER(ppp10_2DcmStartErr);
PPP_HANDLER(ppp10_3DcmStopAnswer);
PPP_HANDLER(ppp10_4PdpClose);
PPP_HANDLER(ppp11_0NetworkData);
PPP_HANDLER(ppp11_1Npdu);
PPP_HANDLER(ppp11_2SendCnf);
PPP_HANDLER(ppp11_3IpcpTimeout);
PPP_HANDLER(ppp11_4AsyncStop);
PPP_HANDLER(ppp11_5NetworkClose);
PPP_HANDLER(ppp12_0TermData);
PPP_HANDLER(ppp12_1TermStopAnswer);
PPP_HANDLER(ppp12_2TermClose);
PPP_HANDLER(ppp12_3TermTimeout);
PPP_HANDLER(ppp12_4TermSendCnf);
PPP_HANDLER(ppp13_0FtaData);
PPP_HANDLER(ppp13_1RawSendCnf);
PPP_HANDLER(ppp13_2FtaClose);
PPP_HANDLER(ppp14_0GprsData);
PPP_HANDLER(ppp14_1GprsSendCnf);
PPP_HANDLER(ppp14_2GprsStartCnf);
PPP_HANDLER(ppp14_3GprsStartErr);
PPP_HANDLER(ppp14_4GprsStopAnswer);
PPP_HANDLER(ppp14_5GprsAsyncStop);
PPP_HANDLER(ppp14_6StartCounter);
PPP_HANDLER(ppp14_7GprsClose);

// The state column is the same in each ROW, so transitions cannot be read from these tables; look
// in the handlers for them.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
// Closes each state table and catches operations without a row of their own. Keep it last and add
// new rows above it.
#define DEFAULT_ROW ROW(ppp1_6Unexpected, RTK_OP_DEFAULT)

namespace {
// List for the save row of s_ppp_Terminate: an open request arriving during termination is kept
// for later and does not reach the default row. RTK_OP_LIST_END must stay last.
const t_OperationType k_SaveOpen[] = {PPP_OPEN_REQ, RTK_OP_LIST_END};
}

// The only table with a handler for PPP_OPEN_REQ.
const t_OperationDescriptor s_ppp_LinkDead[] = {
    ROW(ppp1_0OpenReq, PPP_OPEN_REQ),
    ROW(ppp1_1CloseCnfStay, PPP_CLOSE_REQ),
    ROW(ppp1_2ReleaseNpdu, SN_NPDU_IND),
    DEFAULT_ROW,
};

const t_OperationDescriptor s_ppp_Establish[] = {
    ROW(ppp2_0EstablishData, MOBI_MIS_DATA_IND),
    ROW(ppp2_1EstablishLcpTimeout, PPP_TIMER_LCP),
    ROW(ppp2_2OpenTimeout, PPP_TIMER_OPEN),
    ROW(ppp2_3EstablishClose, PPP_CLOSE_REQ),
    ROW(ppp1_2ReleaseNpdu, SN_NPDU_IND),
    DEFAULT_ROW,
};

// PAP and CHAP timers have rows only here, so they must be stopped before leaving this state; a
// late expiry elsewhere lands in ppp1_6Unexpected.
const t_OperationDescriptor s_ppp_Authenticate[] = {
    ROW(ppp3_0AuthData, MOBI_MIS_DATA_IND),
    ROW(ppp3_1PapTimeout, PPP_TIMER_PAP),
    ROW(ppp3_2ChapTimeout, PPP_TIMER_CHAP),
    ROW(ppp1_3LcpTimeout, PPP_TIMER_LCP),
    ROW(ppp3_3AuthClose, PPP_CLOSE_REQ),
    ROW(ppp1_2ReleaseNpdu, SN_NPDU_IND),
    DEFAULT_ROW,
};

// Start confirmation and start error have separate handlers, while both stop answers share one.
const t_OperationDescriptor s_ppp_PdpActivation[] = {
    ROW(ppp10_1PdpData, MOBI_MIS_DATA_IND),
    ROW(ppp10_0DcmStartTransactionCnf, MAPI_DCM_START_TRANSACTION_CNF),
    ROW(ppp10_2DcmStartErr, MAPI_DCM_START_TRANSACTION_ERR),
    ROW(ppp10_3DcmStopAnswer, MAPI_DCM_STOP_TRANSACTION_CNF),
    ROW(ppp10_3DcmStopAnswer, MAPI_DCM_STOP_TRANSACTION_ERR),
    ROW(ppp10_4PdpClose, PPP_CLOSE_REQ),
    ROW(ppp1_4PassOn, MAPI_DCM_START_COUNTER_IND),
    ROW(ppp1_4PassOn, MAPI_DCM_STOP_COUNTER_IND),
    ROW(ppp1_3LcpTimeout, PPP_TIMER_LCP),
    ROW(ppp1_2ReleaseNpdu, SN_NPDU_IND),
    DEFAULT_ROW,
};

// Here SN_NPDU_IND goes to ppp11_1Npdu, as in s_ppp_Fta and s_ppp_PppOverGprs; the other states
// send it to ppp1_2ReleaseNpdu.
const t_OperationDescriptor s_ppp_Network[] = {
    ROW(ppp11_0NetworkData, MOBI_MIS_DATA_IND),
    ROW(ppp11_1Npdu, SN_NPDU_IND),
    ROW(ppp11_2SendCnf, MOBI_MIS_DATA_TO_SEND_CNF),
    ROW(ppp11_3IpcpTimeout, PPP_TIMER_IPCP),
    ROW(ppp1_3LcpTimeout, PPP_TIMER_LCP),
    ROW(ppp11_4AsyncStop, MAPI_DCM_ASYNC_STOP_TRANSACTION_IND),
    ROW(ppp11_5NetworkClose, PPP_CLOSE_REQ),
    ROW(ppp1_5Ignore, MOBI_MIS_STATUS_IND),
    ROW(ppp1_4PassOn, MAPI_DCM_START_COUNTER_IND),
    ROW(ppp1_4PassOn, MAPI_DCM_STOP_COUNTER_IND),
    DEFAULT_ROW,
};

// LCP and IPCP expiries share one handler, so an IPCP timer still running from s_ppp_Network is
// also accounted for.
const t_OperationDescriptor s_ppp_Terminate[] = {
    ROW(ppp12_0TermData, MOBI_MIS_DATA_IND),
    ROW(ppp12_1TermStopAnswer, MAPI_DCM_STOP_TRANSACTION_CNF),
    ROW(ppp12_1TermStopAnswer, MAPI_DCM_STOP_TRANSACTION_ERR),
    ROW(ppp12_2TermClose, PPP_CLOSE_REQ),
    ROW(ppp12_3TermTimeout, PPP_TIMER_LCP),
    ROW(ppp12_3TermTimeout, PPP_TIMER_IPCP),
    ROW(ppp1_2ReleaseNpdu, SN_NPDU_IND),
    ROW(ppp12_4TermSendCnf, MOBI_MIS_DATA_TO_SEND_CNF),
    ROW(ppp1_4PassOn, MAPI_DCM_STOP_COUNTER_IND),
    ROW(ppp1_5Ignore, MOBI_MIS_STATUS_IND),
    {{.p_OpTypeToMemorize = k_SaveOpen}, nullptr, RTK_OP_SAVE},
    DEFAULT_ROW,
};

const t_OperationDescriptor s_ppp_Fta[] = {
    ROW(ppp13_0FtaData, MOBI_MIS_DATA_IND),
    ROW(ppp11_1Npdu, SN_NPDU_IND),
    ROW(ppp13_1RawSendCnf, MOBI_MIS_DATA_TO_SEND_CNF),
    ROW(ppp13_2FtaClose, PPP_CLOSE_REQ),
    ROW(ppp1_5Ignore, MOBI_MIS_STATUS_IND),
    DEFAULT_ROW,
};

// Has rows for the DCM transactions but none for the PPP timers. The start counter indication gets
// its own handler here, whereas s_ppp_PdpActivation and s_ppp_Network give it to ppp1_4PassOn.
const t_OperationDescriptor s_ppp_PppOverGprs[] = {
    ROW(ppp14_0GprsData, MOBI_MIS_DATA_IND),
    ROW(ppp11_1Npdu, SN_NPDU_IND),
    ROW(ppp14_1GprsSendCnf, MOBI_MIS_DATA_TO_SEND_CNF),
    ROW(ppp14_2GprsStartCnf, MAPI_DCM_START_TRANSACTION_CNF),
    ROW(ppp14_3GprsStartErr, MAPI_DCM_START_TRANSACTION_ERR),
    ROW(ppp14_4GprsStopAnswer, MAPI_DCM_STOP_TRANSACTION_CNF),
    ROW(ppp14_4GprsStopAnswer, MAPI_DCM_STOP_TRANSACTION_ERR),
    ROW(ppp14_5GprsAsyncStop, MAPI_DCM_ASYNC_STOP_TRANSACTION_IND),
    ROW(ppp14_6StartCounter, MAPI_DCM_START_COUNTER_IND),
    ROW(ppp1_4PassOn, MAPI_DCM_STOP_COUNTER_IND),
    ROW(ppp14_7GprsClose, PPP_CLOSE_REQ),
    ROW(ppp1_5Ignore, MOBI_MIS_STATUS_IND),
    DEFAULT_ROW,
};
