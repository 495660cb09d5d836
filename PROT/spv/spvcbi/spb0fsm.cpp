// Cell-broadcast supervisor: its variables, replies and indications, the
// listen request, the state tables and the process start.
#include <cstring>

#include "accessi.h"
#include "din3gd.h"
#include "guf.h"
#include "hfda.h"
#include "rapi.h"
#include "sapi.h"
#include "smmi.h"
#include "spb0int.h"

// Holds the state that the request and page handlers work on, and turns it into messages for ACC,
// the MMI, RR and other requesters. The tables lead an operation to its handler, and a handler
// that changes state returns the next table. While a SIM file is being read or written, other
// operations are saved until the answer arrives. Handlers update the shared variables first and
// then call the functions here, which read them afresh, so a call made too early sends old values.
u8 gv_FlagNewSIM;
t_spb_FilterList s_spb_FilterList;
t_spb_DataDownloadList s_spb_DataDownloadList;
t_spb_LocalCode s_spb_LocalCode;
t_spb_InitStatus s_spb_InitStatus;
t_spb_HzStatus s_spb_HzStatus;
t_upv_RcvObject s_spb_TransmitProcessInfo, s_spb_SaveProcessInfo;
t_spb_AppiSaveFilterReq s_spb_SaveReq;
u16 v_spb_CbmiFileLength;

t_MsgHeader* spb_Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// Packs the place of a report into one number: module 100, function 30, site 1 give 0x64001E01.
void spb_Gd(u8 vp_Level, u8 vp_Function, u8 vp_Site) {
  din3_0GeneralDefense(vp_Level, static_cast<u32>(SPB_MODULE) << 24 | vp_Function << 8 | vp_Site);
}

// ACC is addressed directly by its instance; other requesters are reached through the router. The
// length has to be set here because spb_ReplyBody has just copied the body's own header over the
// message.
void spb_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_MsgHeader* pp_Msg, u16 vp_Length) {
  pp_Msg->v_Length = vp_Length;
  if (rp_Rcv.v_ProcessName == PROCESS_ACC) {
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPB), rtk_MakeIdentity(rp_Rcv.v_ProcessInst, PROCESS_ACC),
                            vp_Op, pp_Msg);
    return;
  }
  rap1_01SendAppiMessage(PROCESS_SPB, 0, rp_Rcv.v_ProcessName, rp_Rcv.v_ProcessInst, vp_Op, pp_Msg);
}

// The error operation is derived from the request's own, so rp_Rcv must still hold the operation
// that came in: a save request 0x2820 is answered with 0x2822.
void spb_FilterErr(const t_upv_RcvObject& rp_Rcv, u8 vp_CauseSelect, u8 vp_Cause, u8 vp_List) {
  t_spb_AppiFilterErr e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_List = vp_List;
  spb_ReplyBody(rp_Rcv, upv_OpWithKind(rp_Rcv.v_OperationType, UPV_ERR), e);
}

// Read from the block at each call, with no copy kept in RAM variables here; a missing block
// counts as no choice.
u8 spb_ActiveChoice() {
  const u8* b = hfd2_30ReadBlockNameInRamImage(SPB_BLOCK_CHOICE);
  return b != nullptr ? b[0] : u8{SPB_CHOICE_NONE};
}

// Entry 0 describes reading EF CBMI and entry 1 writing it. The read access is tested only once
// the list is loaded; until then entry 0 carries a value for the start-up state. A null requester
// turns the answer into an indication to the MMI.
void spb_ServicesInd(const t_upv_RcvObject* pp_Requester) {
  t_upv_AppiServicesCnf s{};
  s.v_ServiceBloc = 9;
  switch (s_spb_InitStatus.v_InitCbmi) {
    case SPB_INIT_NONE: s.a_AccConditions[0] = 0; break;
    case SPB_INIT_READING: s.a_AccConditions[0] = SPB_ERR_READING; break;
    case SPB_INIT_FAILED: s.a_AccConditions[0] = SPB_ERR_FAILED; break;
    default: s.a_AccConditions[0] = upv1_13TestAllAccessFiles(SPB_EF_CBMI); break;
  }
  s.a_AccConditions[1] = upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | u16{SPB_EF_CBMI});
  if (pp_Requester != nullptr)
    spb_ReplyBody(*pp_Requester, APPI_CB_SERVICES_CNF, s);
  else
    spb_ToMmiBody(APPI_CB_SERVICES_IND, s);
}

void spb_StatusInd(t_OperationType vp_Op, const t_upv_RcvObject* pp_Requester, u8 vp_FilterList) {
  t_spb_AppiStatusInfo s{};
  s.v_ActiveList = spb_ActiveChoice();
  s.v_FilterList = vp_FilterList;
  // The counts are those of the CBMI list even when vp_FilterList names the local one.
  s.v_NbMsgId = s_spb_FilterList.s_MsgIdList.v_NbMsgId;
  s.v_NbMaxMsgId = s_spb_FilterList.v_NbMaxMsgId;
  if (pp_Requester != nullptr)
    spb_ReplyBody(*pp_Requester, vp_Op, s);
  else
    spb_ToMmiBody(vp_Op, s);
}

// ---------------------------------------------------------------- listen request

void spb3_10SendSmscbListenReq() {
  u8 vl_Choice = spb_ActiveChoice();
  // Until the CBMI step is done, even the choices all and local are treated as none. Download
  // identifiers and an active homezone page are still asked for.
  if (s_spb_InitStatus.v_InitCbmi != SPB_INIT_DONE) vl_Choice = SPB_CHOICE_NONE;
  // The worst case is 15 CBMI, 10 download and one homezone identifier, 26 in all; a new source of
  // identifiers needs more room here.
  u16 a[SPB_NB_MSG_ID + SPB_NB_DOWNLOAD_ID + 1];
  u8 n = 0;
  const t_spb_MsgIdList& l = s_spb_FilterList.s_MsgIdList;
  const u16 vl_Hz = rtk_GetBe16(s_spb_HzStatus.a_HzSmscbHeader + 2);
  bool vl_HzListed = false;
  if (vl_Choice == SPB_CHOICE_CBMI)
    for (u8 i = 0; i < l.v_NbMsgId && i < SPB_NB_MSG_ID; ++i) {
      a[n++] = l.a_MsgId[i];
      vl_HzListed = vl_HzListed || l.a_MsgId[i] == vl_Hz;
    }
  if (vl_Choice == SPB_CHOICE_LOCAL && s_spb_LocalCode.v_MsgId != 0xFFFF) a[n++] = s_spb_LocalCode.v_MsgId;
  if (vl_Choice != SPB_CHOICE_ALL) {
    for (u8 i = 0; i < s_spb_DataDownloadList.v_NbDataDownloadMsgId && i < SPB_NB_DOWNLOAD_ID; ++i)
      a[n++] = s_spb_DataDownloadList.a_DataDownloadMsgId[i];
    // Left out when the CBMI list has already brought the same identifier.
    if (s_spb_HzStatus.v_HzActivation == 1 && !vl_HzListed) a[n++] = vl_Hz;
  }
  // Mode, the identifiers, two parameters absent.
  u8 p[1 + 1 + 2 * sizeof a / sizeof a[0] + 2];
  u16 k = 0;
  p[k++] = vl_Choice == SPB_CHOICE_ALL ? 0xFF : 0;
  // The length counts octets, not identifiers: two from CBMI, one download and one homezone
  // identifier give n = 4 and a length of 8.
  p[k++] = static_cast<u8>(2 * n);
  for (u8 i = 0; i < n; ++i) {
    rtk_PutBe16(p + k, a[i]);
    k = static_cast<u16>(k + 2);
  }
  p[k++] = CAPI_VAR_ABSENT;
  p[k++] = CAPI_VAR_ABSENT;
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + k));
  if (m == nullptr) return;
  std::memcpy(m + 1, p, k);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPB), rtk_MakeIdentity(0, PROCESS_RR),
                          CAPI_RMI_SMSCB_LISTEN_REQ, m);
}

// ---------------------------------------------------------------- state tables

namespace {
const t_upv_FsmTable ka_States[] = {{a_spb_InitIdle}, {a_spb_InitCbmi}, {a_spb_UpdateCbmi}, {a_spb_InitCbmid},
                                    {nullptr}};
}  // namespace

SPB_HANDLER(spb1_0UnexpectedEvent) {
  upv0_70UnexpectedEvent(SPB_MODULE, PROCESS_SPB, ka_States, pp_Object);
  return nullptr;
}

// ROW takes the next state from the handler's return value, where nullptr means stay. A handler
// that returns a table must therefore be entered with ROW, not STAY.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
#define STAY(handler, op) {{handler}, nullptr, op}
#define DEFER_ALL {{nullptr}, nullptr, RTK_OP_SAVE}

const t_OperationDescriptor a_spb_InitIdle[] = {
    ROW(spb1_1SpvStartInitCbmiCbmidReq, SPV_CB_START_INIT_CBMI_REQ),
    ROW(spb1_1SpvStartInitCbmiCbmidReq, SPV_CB_START_INIT_CBMID_REQ),
    STAY(spb1_6SpvNewStatusInd, SPV_NEW_STATUS_IND),
    STAY(spb1_30SpvCbListenFilterReq, SPV_CB_LISTEN_FILTER_REQ),
    STAY(spb1_5AppiCbServicesReq, APPI_CB_SERVICES_REQ),
    STAY(spb1_10AppiCbActiveFilterReq, APPI_CB_ACTIVE_FILTER_REQ),
    STAY(spb1_11AppiCbReadFilterReq, APPI_CB_READ_FILTER_REQ),
    ROW(spb1_12AppiCbSaveFilterReq, APPI_CB_SAVE_FILTER_REQ),
    STAY(spb1_13AppiCbStatusReq, APPI_CB_STATUS_REQ),
    STAY(spb1_15CapiRmiSmscbDataInd, CAPI_RMI_SMSCB_DATA_IND),
    STAY(spb1_31HzTimerExpiry, SPB_HZ_TIMER),
    STAY(spb1_0UnexpectedEvent, RTK_OP_DEFAULT),
};

// Requests are saved here, so no client is answered from a half-loaded list.
const t_OperationDescriptor a_spb_InitCbmi[] = {
    ROW(spb1_20CbmiBinaryReadCnf, MOBI_SAP_BINARY_READ_CNF),
    ROW(spb1_20CbmiBinaryReadCnf, MOBI_SMM_BINARY_READ_CNF),
    ROW(spb1_25CbmiBinaryReadErr, MOBI_SAP_BINARY_READ_ERR),
    DEFER_ALL,
};

// Saving further requests also protects s_spb_SaveReq and s_spb_SaveProcessInfo, which have room
// for one pending save.
const t_OperationDescriptor a_spb_UpdateCbmi[] = {
    ROW(spb1_22CbmiBinaryUpdateCnf, MOBI_SAP_BINARY_UPDATE_CNF),
    ROW(spb1_22CbmiBinaryUpdateCnf, MOBI_SMM_BINARY_UPDATE_CNF),
    ROW(spb1_27CbmiBinaryUpdateErr, MOBI_SAP_BINARY_UPDATE_ERR),
    DEFER_ALL,
};

const t_OperationDescriptor a_spb_InitCbmid[] = {
    ROW(spb1_21CbmidBinaryReadCnf, MOBI_SAP_BINARY_READ_CNF),
    ROW(spb1_26CbmidBinaryReadErr, MOBI_SAP_BINARY_READ_ERR),
    DEFER_ALL,
};

// ---------------------------------------------------------------- start

void spb0_0InitProcess() {
  upv0_4CreateInstance(PROCESS_SPB);
  std::memset(&s_spb_FilterList, 0, sizeof s_spb_FilterList);
  std::memset(&s_spb_DataDownloadList, 0, sizeof s_spb_DataDownloadList);
  s_spb_LocalCode.v_MsgId = 0xFFFF;
  s_spb_InitStatus = {};
  // The fill also covers the activation flag, so the flag is cleared after it.
  std::memset(&s_spb_HzStatus, 0xFF, sizeof s_spb_HzStatus);
  s_spb_HzStatus.v_HzActivation = 0;
  s_spb_TransmitProcessInfo = s_spb_SaveProcessInfo = {};
  v_spb_CbmiFileLength = 0;
}
