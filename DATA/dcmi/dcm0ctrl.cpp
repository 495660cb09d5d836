// Data connection manager: the records, look-ups and senders, the start
// profile checks, and the controller (instance 0).
#include <cstring>

#include "dcm0int.h"
#include "din3gd.h"
#include "hfda.h"
#include "spn.h"

// Slot i belongs to FSM instance i + 1, since instance 0 is the controller. A null slot is a free
// transaction.
t_dcm_ContextTable* p_ContextTable[DCM_NB_TRANSACTIONS];
t_dcm_BearersInfos s_dcm_BearersInfos;
// Set by dcm_Msg from the receiver of the message. dcm_Ctx and dcm_SendAppi depend on it, so a
// handler calls dcm_Msg before it looks up a context or sends.
u8 v_dcm_CurrentInstance;
// While set, new start requests are refused. StopAllCnf clears it.
bool v_dcm_StopAllTransactionsFlag;

namespace {

// Contexts and application records live here for the process's life.
t_dcm_ContextTable a_dcm_Contexts[DCM_NB_TRANSACTIONS];
// One record for each application place of each transaction, so the pool is large enough to fill
// all contexts at once.
t_dcm_ConnectedApplications a_dcm_Records[DCM_NB_TRANSACTIONS * DCM_NB_APPLI];
bool a_dcm_RecordUsed[DCM_NB_TRANSACTIONS * DCM_NB_APPLI];

// Takes the first unused record and clears it, so nothing of its previous user remains. Gives null
// when the pool is used up.
t_dcm_ConnectedApplications* NewRecord() {
  for (u32 i = 0; i < sizeof a_dcm_Records / sizeof a_dcm_Records[0]; ++i)
    if (!a_dcm_RecordUsed[i]) {
      a_dcm_RecordUsed[i] = true;
      a_dcm_Records[i] = t_dcm_ConnectedApplications{};
      return &a_dcm_Records[i];
    }
  return nullptr;
}

// An application is known by process, FSM instance and application id together, so one process can
// hold several under different ids. A null record matches nothing, which lets callers pass empty
// places.
bool SameId(const t_dcm_ConnectedApplications* a, t_ProcessIdentityFields sp_Id, u8 vp_AppId) {
  return a && a->s_ProcessIdentity.v_ProcessName == sp_Id.v_ProcessName &&
         a->s_ProcessIdentity.v_FsmInstance == sp_Id.v_FsmInstance && a->v_ApplicationId == vp_AppId;
}

t_ProcessIdentityFields Sender(const t_MsgHeader* m) { return rtk_IdentityFields(m->s_Transmitter); }

// A name field of a profile: terminated, and short enough for the PPP client.
bool NameFits(const char* pp_Field) { return strnlen(pp_Field, 33) <= 31; }

}  // namespace

// ---------------------------------------------------------------- common

t_MsgHeader* dcm_Msg(const t_RtkObject* pp_Object) {
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // This side effect is why handlers call dcm_Msg even when they ignore the message itself.
  v_dcm_CurrentInstance = rtk_IdentityInstance(m->s_Receiver);
  return m;
}

void dcm_Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// Null for the controller and for an instance number out of range, as well as for a transaction
// that has no context.
t_dcm_ContextTable* dcm_Ctx() {
  const u8 i = v_dcm_CurrentInstance;
  return i >= 1 && i <= DCM_NB_TRANSACTIONS ? p_ContextTable[i - 1] : nullptr;
}

// Clears the references in the contexts before the record is marked unused. Otherwise a context
// could still point to a record that NewRecord gives to another application.
void dcm_FreeAppli(t_dcm_ConnectedApplications* pp_App) {
  for (t_dcm_ContextTable* c : p_ContextTable) {
    if (!c) continue;
    for (auto*& a : c->p_ConnectedApplications)
      if (a == pp_App) a = nullptr;
  }
  // The index comes from the record's position in the pool; one outside the pool leaves the flags
  // untouched.
  const u32 k = static_cast<u32>(pp_App - a_dcm_Records);
  if (k < sizeof a_dcm_Records / sizeof a_dcm_Records[0]) a_dcm_RecordUsed[k] = false;
}

void dcm_FreeContext() {
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return;
  // The records go first, while the context is still in the table, because dcm_FreeAppli searches
  // the table for references. The context's storage is static, so clearing the slot is all that
  // frees it.
  for (auto* a : c->p_ConnectedApplications)
    if (a) dcm_FreeAppli(a);
  p_ContextTable[v_dcm_CurrentInstance - 1] = nullptr;
}

// ---------------------------------------------------------------- look-ups

t_dcm_ConnectedApplications* dcm3_2DedicatedAppliFound(t_ProcessIdentityFields sp_Id, u8 vp_AppId, u8* pp_Instance) {
  // Searches all transactions. The instance is written just on success, counted from 1, and the
  // caller may pass null if it does not need it.
  for (u8 i = 0; i < DCM_NB_TRANSACTIONS; ++i) {
    if (!p_ContextTable[i]) continue;
    for (auto* a : p_ContextTable[i]->p_ConnectedApplications)
      if (SameId(a, sp_Id, vp_AppId)) {
        if (pp_Instance) *pp_Instance = static_cast<u8>(i + 1);
        return a;
      }
  }
  return nullptr;
}

t_dcm_ConnectedApplications* dcm3_17AppliFoundWithCurrentInstance(t_ProcessIdentityFields sp_Id, u8 vp_AppId) {
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return nullptr;
  for (auto* a : c->p_ConnectedApplications)
    if (SameId(a, sp_Id, vp_AppId)) return a;
  return nullptr;
}

t_dcm_ConnectedApplications* dcm3_13AppliFoundWithPppInstance(u32 vp_PppInstance) {
  for (t_dcm_ContextTable* c : p_ContextTable) {
    if (!c) continue;
    // AddRecord leaves a new record with its interface down and PPP instance 0. The status test
    // keeps such a record from answering a search for instance 0.
    for (auto* a : c->p_ConnectedApplications)
      if (a && a->v_StackMode == DCM_STACK_OWN && a->v_StackStatus != DCM_IF_DOWN && a->v_PPPInstance == vp_PppInstance)
        return a;
  }
  return nullptr;
}

u8 dcm3_20NumberOfAppliConnected() {
  const t_dcm_ContextTable* c = dcm_Ctx();
  u8 n = 0;
  if (c)
    for (auto* a : c->p_ConnectedApplications) n = static_cast<u8>(n + (a != nullptr));
  return n;
}

bool dcm3_3SeveralAppliOnTransaction() { return dcm3_20NumberOfAppliConnected() > 1; }

// Gives an instance number, not a slot index: a CSD context in slot 0 gives 1, and 0 means there
// is none. With several, the lowest slot wins.
u8 dcm3_4CSDTransactionActive() {
  for (u8 i = 0; i < DCM_NB_TRANSACTIONS; ++i)
    if (p_ContextTable[i] && p_ContextTable[i]->v_BearerType == DCM_BEARER_CSD) return static_cast<u8>(i + 1);
  return 0;
}

u8 dcm3_40GetNbOfGprsConnections() {
  u8 n = 0;
  for (const t_dcm_ContextTable* c : p_ContextTable) n = static_cast<u8>(n + (c && c->v_BearerType == DCM_BEARER_GPRS));
  return n;
}

u8 dcm3_41GetNbOfCsdConnections() {
  u8 n = 0;
  for (const t_dcm_ContextTable* c : p_ContextTable) n = static_cast<u8>(n + (c && c->v_BearerType == DCM_BEARER_CSD));
  return n;
}

bool dcm3_38StopAllTransactionsFlag() { return v_dcm_StopAllTransactionsFlag; }

// ---------------------------------------------------------------- senders

void dcm_SendAppi(t_ProcessIdentity sp_To, t_OperationType vp_Op, const void* pp_Body, u16 vp_Length) {
  // vp_Length counts the body alone, the header is added here. With no memory left the message is
  // dropped without notice to the caller.
  const u16 vl_Length = static_cast<u16>(sizeof(t_upv_AppiMsgHeader) + vp_Length);
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>(vl_Length);
  if (!m) return;
  // Clears everything behind the kernel header, so the remaining header fields go out as 0. A null
  // body is allowed when the length is 0.
  std::memset(reinterpret_cast<u8*>(m) + sizeof(t_MsgHeader), 0, vl_Length - sizeof(t_MsgHeader));
  if (vp_Length) std::memcpy(m + 1, pp_Body, vp_Length);
  // The sender is the current instance. If the kernel refuses the message the block still belongs
  // to this function and has to be released here.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(v_dcm_CurrentInstance, PROCESS_DCM), sp_To, vp_Op, &m->s_FsmHeader) !=
      RTK_OK)
    RtkReleaseMemory(m);
}

void dcm_SendToController(t_OperationType vp_Op, const void* pp_Body, u16 vp_Length) {
  dcm_SendAppi(rtk_MakeIdentity(0, PROCESS_DCM), vp_Op, pp_Body, vp_Length);
}

namespace {
t_ProcessIdentity To(const t_dcm_ConnectedApplications* a) { return rtk_FieldsIdentity(a->s_ProcessIdentity); }

void SendErr(t_ProcessIdentity sp_To, t_OperationType vp_Op, u8 vp_AppId, u8 vp_Select, u8 vp_Cause) {
  const u8 b[] = {vp_AppId, vp_Select, vp_Cause};
  dcm_SendAppi(sp_To, vp_Op, b, sizeof b);
}

void SendId(const t_dcm_ConnectedApplications* a, t_OperationType vp_Op) {
  dcm_SendAppi(To(a), vp_Op, &a->v_ApplicationId, 1);
}

// The GPRS counts of an application's transaction (0, 0 otherwise).
void Counts(const t_dcm_ContextTable* c, u32* pp_Tx, u32* pp_Rx) {
  *pp_Tx = *pp_Rx = 0;
  // The byte counter call takes the received count first, the reverse of this function's
  // parameters.
  if (c && c->v_BearerType == DCM_BEARER_GPRS) spg1_080GetNbBytes(c->v_NSapi, pp_Rx, pp_Tx);
}

// The body is packed by hand into 9 bytes: sent count at 0, received count at 4, application id at
// 8. A struct could add padding at its end.
void SendCounters(t_ProcessIdentity sp_To, t_OperationType vp_Op, u32 vp_Tx, u32 vp_Rx, u8 vp_AppId) {
  u8 b[9];
  std::memcpy(b, &vp_Tx, 4);
  std::memcpy(b + 4, &vp_Rx, 4);
  b[8] = vp_AppId;
  dcm_SendAppi(sp_To, vp_Op, b, sizeof b);
}
}  // namespace

void dcm3_9SendToMapiStartTransErr(const t_dcm_ConnectedApplications* a, u8 vp_Select, u8 vp_Cause) {
  SendErr(To(a), MAPI_DCM_START_TRANSACTION_ERR, a->v_ApplicationId, vp_Select, vp_Cause);
}

// Takes an identity instead of a record, because a stop request can come from an application that
// has no record.
void dcm3_10SendToMapiStopTransErr(t_ProcessIdentityFields sp_To, u8 vp_AppId, u8 vp_Select, u8 vp_Cause) {
  SendErr(rtk_FieldsIdentity(sp_To), MAPI_DCM_STOP_TRANSACTION_ERR, vp_AppId, vp_Select, vp_Cause);
}

void dcm3_11SendToMapiStopTransCnf(const t_dcm_ConnectedApplications* a) { SendId(a, MAPI_DCM_STOP_TRANSACTION_CNF); }

void dcm3_14SendToMapiAsyncStopTransInd(const t_dcm_ConnectedApplications* a) {
  SendErr(To(a), MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, a->v_ApplicationId, a->v_CauseSelect, a->v_Cause);
}

void dcm3_15SendToMapiStartTransCnf(const t_dcm_ConnectedApplications* a) {
  t_dcm_MapiStartTransactionCnf b{};
  b.v_ApplicationId = a->v_ApplicationId;
  b.v_ProfileIndex = 0;
  b.v_StackMode = a->v_StackMode;
  const t_dcm_ContextTable* c = dcm_Ctx();
  // The two branches fill different members of one union. A PPP server application gets the
  // negotiated values of the current transaction, the others get their PPP instance number.
  if (a->v_StackMode == DCM_STACK_PPP_SERVER && c) {
    t_dcm_PdpInfo& i = b.u_TransactionInfo.s_PdpInfo;
    i.s_PdPAddressInfo = c->s_PdPAddressInfoNeg;
    i.s_Pco = c->s_PcoNeg;
    i.s_Qos = c->s_QoSNeg;
    i.v_NSapi = c->v_NSapi;
  } else {
    b.u_TransactionInfo.v_PPPInstance = a->v_PPPInstance;
  }
  // dcm_SendAppi builds its own header, so the copy starts at v_ApplicationId. That works as long
  // as this field directly follows s_Header.
  dcm_SendAppi(To(a), MAPI_DCM_START_TRANSACTION_CNF, &b.v_ApplicationId, sizeof b - sizeof b.s_Header);
}

void dcm3_32SendToMapiStartCounterInd(const t_dcm_ConnectedApplications* a) { SendId(a, MAPI_DCM_START_COUNTER_IND); }

void dcm3_33SendToMapiStopCounterInd(const t_dcm_ConnectedApplications* a) {
  const t_dcm_ContextTable* c = dcm_Ctx();
  u32 tx, rx;
  Counts(c, &tx, &rx);
  SendCounters(To(a), MAPI_DCM_STOP_COUNTER_IND, tx, rx, a->v_ApplicationId);
  // The indication carries the counts as they were read, but a count of 0xFFFFFFFF is not added to
  // the saved volume. Other bearers report 0 and 0 and save nothing.
  if (c && c->v_BearerType == DCM_BEARER_GPRS) {
    if (tx != 0xFFFFFFFFu) sn5_62SaveDataVolume(c->v_NSapi, true, tx);
    if (rx != 0xFFFFFFFFu) sn5_62SaveDataVolume(c->v_NSapi, false, rx);
  }
}

// ---------------------------------------------------------------- causes and bearers

u8 dcm_MapPppCause(u16 vp_PppCause) {
  switch (vp_PppCause) {
    case 3: return 0;
    case 6: return 1;
    case 2: return 2;
    default: return 3;
  }
}

// A CSD call in progress blocks both bearers. CSD needs the GSM state to be exactly 1, while GPRS
// accepts any state but 0.
bool dcm2_2BearerAvailability(u8 vp_Bearer) {
  const t_dcm_BearersInfos& b = s_dcm_BearersInfos;
  if (vp_Bearer == DCM_BEARER_CSD) return b.v_GsmNetworkRegistrationState == 1 && !b.v_CsdCallInProgress;
  if (vp_Bearer == DCM_BEARER_GPRS) return b.v_GprsNetworkRegistrationState != 0 && !b.v_CsdCallInProgress;
  dcm_Gd(0x6F020200);
  return false;
}

// Meant to be asked after dcm2_2BearerAvailability has said no. With GSM state 1 the call in
// progress must then be the cause, hence busy. For GPRS, state 2 gives busy, whereas state 1
// during a call gives refused.
u8 dcm2_4ReasonForBearerFailure(u8 vp_Bearer) {
  const t_dcm_BearersInfos& b = s_dcm_BearersInfos;
  if (vp_Bearer == DCM_BEARER_CSD) return b.v_GsmNetworkRegistrationState == 1 ? DCM_BUSY : DCM_REFUSED;
  return b.v_GprsNetworkRegistrationState == 2 ? DCM_BUSY : DCM_REFUSED;
}

void dcm2_1SetAndSendModifiedBearers() {}

u8 dcm2_5GetGprsNetworkAvailability() { return s_dcm_BearersInfos.v_GprsNetworkRegistrationState; }

// ---------------------------------------------------------------- profiles

bool dcm3_1IncomingStartParamOK(const t_dcm_MapiStartTransactionReq& r) {
  // Exactly one profile is accepted, so the rest of the controller can work with entry 0 alone.
  if (r.v_TransactionProfileNb != 1) return false;
  const t_dcm_Profile& p = r.a_ProfileList[0];
  if (p.v_StackMode > DCM_STACK_PPP_SERVER) return false;
  if (p.v_BearerType == DCM_BEARER_CSD) {
    const t_dcm_CsdBearerProfile& c = p.u_BearerProfile.s_Csd;
    const u16 m = c.v_CsdBearerProfileMask;
    // A CSD start needs both the number and the bearer capability; one of them alone is refused.
    if ((m & (DCM_CSD_NUMBER | DCM_CSD_BC)) != (DCM_CSD_NUMBER | DCM_CSD_BC)) return false;
    if ((m & DCM_CSD_USER) && !NameFits(c.s_LoginPassword.a_UserName)) return false;
    if ((m & DCM_CSD_PASSWORD) && !NameFits(c.s_LoginPassword.a_Password)) return false;
    return true;
  }
  if (p.v_BearerType != DCM_BEARER_GPRS) return false;
  const t_dcm_GprsBearerProfile& g = p.u_BearerProfile.s_Gprs;
  const u16 m = g.v_GprsBearerProfileMask;
  // dcm3_8BearerAndProfileCompatible later compares as many bytes as these lengths say, so they
  // have to stay within their arrays. A field whose mask bit is clear is not checked here because
  // dcm3_25CsdAndGprsProfileConfiguration empties it.
  if ((m & DCM_GPRS_APN) && g.s_Apn.v_Length > sizeof g.s_Apn.a_ApnValue) return false;
  if ((m & DCM_GPRS_ADDRESS) && g.s_PdPAddressInfo.v_Length > sizeof g.s_PdPAddressInfo.a_AddressInfo) return false;
  if (g.v_IdOrPcoType == 0) {
    if ((m & DCM_GPRS_USER) && !NameFits(g.u_IdOrPco.s_LoginPassword.a_UserName)) return false;
    if ((m & DCM_GPRS_PASSWORD) && !NameFits(g.u_IdOrPco.s_LoginPassword.a_Password)) return false;
  } else if (g.u_IdOrPco.s_Pco.v_Length > sizeof g.u_IdOrPco.s_Pco.a_PcoValue) {
    return false;
  }
  return true;
}

// Gives the fields the mask leaves out a fixed value, so two profiles that omit the same field do
// not differ by leftover bytes. The mask itself stays as the application sent it.
void dcm3_25CsdAndGprsProfileConfiguration(t_dcm_Profile* p) {
  if (p->v_BearerType == DCM_BEARER_CSD) {
    t_dcm_CsdBearerProfile& c = p->u_BearerProfile.s_Csd;
    const u16 m = c.v_CsdBearerProfileMask;
    if (!(m & DCM_CSD_NUMBER)) dcm_Gd(0x6F031900);
    if (!(m & DCM_CSD_BC)) dcm_Gd(0x6F031901);
    if (!(m & DCM_CSD_USER)) std::memset(c.s_LoginPassword.a_UserName, 0, sizeof c.s_LoginPassword.a_UserName);
    if (!(m & DCM_CSD_PASSWORD)) std::memset(c.s_LoginPassword.a_Password, 0, sizeof c.s_LoginPassword.a_Password);
    return;
  }
  t_dcm_GprsBearerProfile& g = p->u_BearerProfile.s_Gprs;
  const u16 m = g.v_GprsBearerProfileMask;
  // The parameter block is read when at least one of the two QoS sets is missing. Without the
  // block both words are 0, and so are the values taken from them.
  if ((m & (DCM_GPRS_QOS | DCM_GPRS_QOS_MIN)) != (DCM_GPRS_QOS | DCM_GPRS_QOS_MIN)) {
    const u8* b = hfd2_30ReadBlockNameInRamImage(0x0700);
    auto Be32 = [b](u32 i) { return b ? static_cast<u32>(b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]) : 0u; };
    const u32 w0 = Be32(20), w1 = Be32(24);
    // Takes n bits starting at bit lo: F(0x50, 4, 3) shifts to 5, masks with 7 and gives 5.
    auto F = [](u32 w, u32 lo, u32 n) { return static_cast<u8>(w >> lo & ((1u << n) - 1)); };
    if (!(m & DCM_GPRS_QOS)) g.s_QoS = {F(w1, 4, 3), F(w1, 8, 3), F(w1, 11, 4), F(w0, 30, 2), F(w1, 16, 8)};
    if (!(m & DCM_GPRS_QOS_MIN)) g.s_QoSMin = {F(w0, 16, 3), F(w0, 19, 3), F(w1, 0, 4), F(w0, 14, 2), F(w0, 22, 8)};
  }
  if (!(m & DCM_GPRS_ADDRESS)) g.s_PdPAddressInfo = {};
  if (!(m & DCM_GPRS_TYPE)) g.s_PdPType = {1, 0x21};
  if (!(m & DCM_GPRS_APN)) g.s_Apn = {};
  // Login and PCO share a union, so clearing the names while a PCO is present would overwrite it.
  if (g.v_IdOrPcoType == 0) {
    t_dcm_LoginPassword& l = g.u_IdOrPco.s_LoginPassword;
    if (!(m & DCM_GPRS_USER)) std::memset(l.a_UserName, 0, sizeof l.a_UserName);
    if (!(m & DCM_GPRS_PASSWORD)) std::memset(l.a_Password, 0, sizeof l.a_Password);
  }
  if (!(m & DCM_GPRS_HCOMP)) g.v_HComp = 0;
  if (!(m & DCM_GPRS_DCOMP)) g.v_DComp = 0;
}

namespace {
bool SameQos(const t_spg_Qos& a, const t_spg_Qos& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// The comparison stops at the terminator, so bytes behind the end of a name make no difference.
bool SameLogin(const t_dcm_LoginPassword& a, const t_dcm_LoginPassword& b) {
  return strncmp(a.a_UserName, b.a_UserName, sizeof a.a_UserName) == 0 &&
         strncmp(a.a_Password, b.a_Password, sizeof a.a_Password) == 0;
}
}  // namespace

// Decides whether a new application can share a running transaction. The first record stands for
// the others, since an application joins with the same stack mode. A context without records
// matches nothing.
bool dcm3_8BearerAndProfileCompatible(const t_dcm_ContextTable& c, const t_dcm_Profile& p) {
  const t_dcm_ConnectedApplications* first = nullptr;
  for (auto* a : c.p_ConnectedApplications)
    if (a && !first) first = a;
  if (!first || c.v_BearerType != p.v_BearerType || first->v_StackMode != p.v_StackMode) return false;
  if (p.v_BearerType == DCM_BEARER_CSD) {
    const t_dcm_CsdBearerProfile &x = c.u_BearerProfile.u_BearerProfile.s_Csd, &y = p.u_BearerProfile.s_Csd;
    // Number and bearer capabilities are compared as whole structures, so bytes beyond the used
    // part count too.
    return x.v_CsdBearerProfileMask == y.v_CsdBearerProfileMask &&
           std::memcmp(&x.s_CalledNumber, &y.s_CalledNumber, sizeof x.s_CalledNumber) == 0 &&
           std::memcmp(&x.s_BcList, &y.s_BcList, sizeof x.s_BcList) == 0 && SameLogin(x.s_LoginPassword, y.s_LoginPassword);
  }
  const t_dcm_GprsBearerProfile &x = c.u_BearerProfile.u_BearerProfile.s_Gprs, &y = p.u_BearerProfile.s_Gprs;
  if (x.v_IdOrPcoType != y.v_IdOrPcoType || x.v_GprsBearerProfileMask != y.v_GprsBearerProfileMask) return false;
  if (!SameQos(x.s_QoS, y.s_QoS) || !SameQos(x.s_QoSMin, y.s_QoSMin)) return false;
  // The lengths are compared first; after that one length serves for both arrays.
  if (x.s_PdPAddressInfo.v_Length != y.s_PdPAddressInfo.v_Length ||
      std::memcmp(x.s_PdPAddressInfo.a_AddressInfo, y.s_PdPAddressInfo.a_AddressInfo, x.s_PdPAddressInfo.v_Length))
    return false;
  if (std::memcmp(&x.s_PdPType, &y.s_PdPType, sizeof x.s_PdPType)) return false;
  if (x.s_Apn.v_Length != y.s_Apn.v_Length || std::memcmp(x.s_Apn.a_ApnValue, y.s_Apn.a_ApnValue, x.s_Apn.v_Length))
    return false;
  if (x.v_HComp != y.v_HComp || x.v_DComp != y.v_DComp) return false;
  if (x.v_IdOrPcoType == 0) return SameLogin(x.u_IdOrPco.s_LoginPassword, y.u_IdOrPco.s_LoginPassword);
  // Reached when the type is not 0, so both unions hold a PCO here.
  const t_Pco &a = x.u_IdOrPco.s_Pco, &b = y.u_IdOrPco.s_Pco;
  return a.v_Length == b.v_Length && std::memcmp(a.a_PcoValue, b.a_PcoValue, a.v_Length) == 0;
}

// ---------------------------------------------------------------- controller

namespace {

// The application's message again, to a transaction instance.
void Forward(const t_MsgHeader* m, u8 vp_Instance) {
  // Sends an unchanged copy under the application's own identity, so the transaction instance sees
  // the application as the sender. Defaults the controller filled in are not in this copy, they
  // are in the context's stored profile.
  auto* c = rtk_NewMsg<t_MsgHeader>(m->v_Length);
  if (!c) return;
  std::memcpy(c, m, m->v_Length);
  if (Rtk05_2SendMsgToProcess(m->s_Transmitter, rtk_MakeIdentity(vp_Instance, PROCESS_DCM), m->v_OperationType, c) !=
      RTK_OK)
    RtkReleaseMemory(c);
}

// Uses the first empty place of the context. It fails when the context is full or no record is
// left, and in both cases the context stays as it was.
bool AddRecord(t_dcm_ContextTable* c, t_ProcessIdentityFields sp_Id, u8 vp_AppId, u8 vp_StackMode) {
  for (auto*& a : c->p_ConnectedApplications) {
    if (a) continue;
    a = NewRecord();
    if (!a) return false;
    a->s_ProcessIdentity = sp_Id;
    a->v_ApplicationId = vp_AppId;
    a->v_StackMode = vp_StackMode;
    a->v_StackStatus = DCM_IF_DOWN;
    a->v_TransactionState = DCM_ST_STARTING;
    a->v_CauseSelect = a->v_Cause = 255;
    return true;
  }
  return false;
}

void StartErr(const t_MsgHeader* m, u8 vp_AppId, u8 vp_Cause) {
  SendErr(m->s_Transmitter, MAPI_DCM_START_TRANSACTION_ERR, vp_AppId, DCM_SELECT, vp_Cause);
}

// Confirms to the MMI and lifts the block on new starts, so the two cannot get out of step.
void StopAllCnf() {
  dcm_SendAppi(rtk_MakeIdentity(0, PROCESS_MMI), MAPI_DCM_STOP_ALL_TRANSACTIONS_CNF, nullptr, 0);
  v_dcm_StopAllTransactionsFlag = false;
}

// First byte behind the 12-byte header, the application id in requests. A short message gives 0,
// which could also be an id, so callers that search with it test the length as well.
u8 Byte12(const t_MsgHeader* m) { return m->v_Length > 12 ? reinterpret_cast<const u8*>(m)[12] : u8{0}; }

}  // namespace

// The transaction instances move to a_dcm_Idle, while the controller gets null.
DCM_HANDLER(dcm1_41InstanceMgmt) {
  dcm_Msg(pp_Object);
  return v_dcm_CurrentInstance == 0 ? nullptr : a_dcm_Idle;
}

// Checks the request, then tries to join a matching transaction, and opens a new one if there is
// none. Each refusal answers the application with an error here; an accepted request is forwarded
// to the instance, which carries it on.
DCM_HANDLER(dcm1_1CtrlStartTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  if (m->v_Length < sizeof(t_dcm_MapiStartTransactionReq)) {
    StartErr(m, m->v_Length > 12 ? Byte12(m) : u8{0}, DCM_INVALID);
    return nullptr;
  }
  // A local copy, so filling in defaults below leaves the received message as it was.
  auto r = upv_Body<t_dcm_MapiStartTransactionReq>(m);
  const t_ProcessIdentityFields vl_Id = Sender(m);
  if (!dcm3_1IncomingStartParamOK(r)) {
    StartErr(m, r.v_ApplicationId, DCM_INVALID);
    return nullptr;
  }
  if (v_dcm_StopAllTransactionsFlag) {
    StartErr(m, r.v_ApplicationId, DCM_NO_RESOURCES);
    return nullptr;
  }
  // The search covers all transactions: one application id cannot be started twice by the same
  // sender, even with another profile.
  if (dcm3_2DedicatedAppliFound(vl_Id, r.v_ApplicationId, nullptr)) {
    StartErr(m, r.v_ApplicationId, DCM_INVALID);
    return nullptr;
  }
  t_dcm_Profile& p = r.a_ProfileList[0];
  // Has to come before the comparison, because the stored profiles have had their defaults filled
  // in the same way.
  dcm3_25CsdAndGprsProfileConfiguration(&p);
  // Joining comes before the availability check. During a CSD call the bearer counts as
  // unavailable, yet a second application with the same profile can still share that call.
  for (u8 i = 0; i < DCM_NB_TRANSACTIONS; ++i) {
    t_dcm_ContextTable* c = p_ContextTable[i];
    if (!c || !dcm3_8BearerAndProfileCompatible(*c, p)) continue;
    // If the matching transaction is full the request fails; no second transaction is opened for
    // the same profile.
    if (!AddRecord(c, vl_Id, r.v_ApplicationId, p.v_StackMode))
      StartErr(m, r.v_ApplicationId, DCM_NO_RESOURCES);
    else
      Forward(m, static_cast<u8>(i + 1));
    return nullptr;
  }
  if (!dcm2_2BearerAvailability(p.v_BearerType)) {
    StartErr(m, r.v_ApplicationId, dcm2_4ReasonForBearerFailure(p.v_BearerType));
    return nullptr;
  }
  for (u8 i = 0; i < DCM_NB_TRANSACTIONS; ++i) {
    if (p_ContextTable[i]) continue;
    t_dcm_ContextTable& c = a_dcm_Contexts[i];
    // The storage is reused from one transaction to the next, so it is wiped before the new
    // profile goes in.
    c = t_dcm_ContextTable{};
    c.u_BearerProfile = p;
    c.v_BearerType = p.v_BearerType;
    c.v_CallConnectionState = DCM_NOT_CONNECTED;
    c.v_CallId = DCM_NO_CALL_ID;
    c.v_NSapi = 0;
    p_ContextTable[i] = &c;
    if (!AddRecord(&c, vl_Id, r.v_ApplicationId, p.v_StackMode)) {
      // Takes the slot back, otherwise a context without applications would occupy it.
      p_ContextTable[i] = nullptr;
      StartErr(m, r.v_ApplicationId, DCM_NO_RESOURCES);
    } else {
      Forward(m, static_cast<u8>(i + 1));
    }
    return nullptr;
  }
  StartErr(m, r.v_ApplicationId, DCM_NO_RESOURCES);
  return nullptr;
}

DCM_HANDLER(dcm1_2CtrlStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  const u8 vl_AppId = Byte12(m);
  u8 vl_Instance = 0;
  // The length test keeps a message without an id from matching an application whose id is 0.
  if (m->v_Length > 12 && dcm3_2DedicatedAppliFound(Sender(m), vl_AppId, &vl_Instance))
    Forward(m, vl_Instance);
  else
    dcm3_10SendToMapiStopTransErr(Sender(m), vl_AppId, DCM_SELECT, DCM_INVALID);
  return nullptr;
}

// A confirmation goes out in each case: an unknown application, or a transaction that is not a
// connected GPRS one, is reported through dcm_Gd and answered with counts of 0.
DCM_HANDLER(dcm1_39ReadCounterReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  const u8 vl_AppId = Byte12(m);
  u8 vl_Instance = 0;
  u32 tx = 0, rx = 0;
  if (m->v_Length <= 12 || !dcm3_2DedicatedAppliFound(Sender(m), vl_AppId, &vl_Instance)) {
    dcm_Gd(0x6F032700);
  } else {
    const t_dcm_ContextTable* c = p_ContextTable[vl_Instance - 1];
    if (c->v_BearerType == DCM_BEARER_GPRS && c->v_CallConnectionState == DCM_CONNECTED)
      Counts(c, &tx, &rx);
    else
      dcm_Gd(0x6F032701);
  }
  // A request from the PPP server is answered to ATPCTM instance 0 instead of its sender.
  const t_ProcessIdentity vl_To = rtk_IdentityProcess(m->s_Transmitter) == PROCESS_PPPS
                                      ? rtk_MakeIdentity(0, PROCESS_ATPCTM)
                                      : m->s_Transmitter;
  SendCounters(vl_To, MAPI_DCM_READ_COUNTER_CNF, tx, rx, vl_AppId);
  return nullptr;
}

DCM_HANDLER(dcm1_35CtrlStopAllTransReq) {
  dcm_Msg(pp_Object);
  v_dcm_StopAllTransactionsFlag = true;
  // Without a CSD transaction the confirmation goes out at once and the flag is cleared again.
  // With one, it waits for dcm1_34CtrlEndCommunicationInd. GPRS transactions get the stop request
  // too but do not delay the confirmation.
  if (dcm3_41GetNbOfCsdConnections() == 0) StopAllCnf();
  for (u8 i = 0; i < DCM_NB_TRANSACTIONS; ++i)
    if (p_ContextTable[i])
      dcm_SendAppi(rtk_MakeIdentity(static_cast<u8>(i + 1), PROCESS_DCM), MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ, nullptr, 0);
  return nullptr;
}

DCM_HANDLER(dcm1_34CtrlEndCommunicationInd) {
  dcm_Msg(pp_Object);
  // The flag tells a pending stop-all from the ordinary end of a call, which needs no confirmation
  // to the MMI.
  if (dcm3_41GetNbOfCsdConnections() == 0 && v_dcm_StopAllTransactionsFlag) StopAllCnf();
  return nullptr;
}

// Call-control messages go to the first CSD transaction.
DCM_HANDLER(dcm1_3CtrlMoSetupInd) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // Instance 0 means there is no CSD transaction, and the message is then dropped.
  if (const u8 i = dcm3_4CSDTransactionActive()) Forward(m, i);
  return nullptr;
}

// Both DSM indications take the same route; Forward keeps the operation type, so the instance can
// tell them apart.
DCM_HANDLER(dcm1_4CtrlDsmConnectInd) { return dcm1_3CtrlMoSetupInd(pp_Object); }
DCM_HANDLER(dcm1_33CtrlDsmDisconnectInd) { return dcm1_3CtrlMoSetupInd(pp_Object); }

DCM_HANDLER(dcm1_5CtrlComStartInd) {
  dcm_Msg(pp_Object);
  // dcm2_2BearerAvailability refuses new transactions on either bearer until dcm1_6CtrlComEndInd
  // clears this.
  s_dcm_BearersInfos.v_CsdCallInProgress = 1;
  dcm2_1SetAndSendModifiedBearers();
  return nullptr;
}

DCM_HANDLER(dcm1_6CtrlComEndInd) {
  dcm_Msg(pp_Object);
  s_dcm_BearersInfos.v_CsdCallInProgress = 0;
  dcm2_1SetAndSendModifiedBearers();
  return nullptr;
}

DCM_HANDLER(dcm1_7CtrlRegistrationInd) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  constexpr u32 k_RegState = offsetof(t_spn_AppiRegistrationInd, v_RegState);
  // State 2 is stored as 1 and other values as 0, and a message too short to hold the field counts
  // as 0 as well.
  s_dcm_BearersInfos.v_GsmNetworkRegistrationState =
      m->v_Length > k_RegState && reinterpret_cast<const u8*>(m)[k_RegState] == 2 ? 1 : 0;
  dcm2_1SetAndSendModifiedBearers();
  return nullptr;
}

DCM_HANDLER(dcm1_8CtrlNoRegistrationInd) {
  dcm_Msg(pp_Object);
  s_dcm_BearersInfos.v_GsmNetworkRegistrationState = 0;
  dcm2_1SetAndSendModifiedBearers();
  return nullptr;
}

DCM_HANDLER(dcm4_1CtrlGprsSwitchClassInd) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // A message without the byte leaves the last known state in place.
  if (m->v_Length > 12) s_dcm_BearersInfos.v_GprsNetworkRegistrationState = Byte12(m);
  dcm2_1SetAndSendModifiedBearers();
  return nullptr;
}

DCM_HANDLER(dcm4_3CtrlGprsSwitchClassReq) {
  dcm_Msg(pp_Object);
  const u8 b[] = {2, 1};
  dcm_SendAppi(rtk_MakeIdentity(0, PROCESS_SPN), APPI_NET_GPRS_SWITCH_CLASS_REQ, b, sizeof b);
  return nullptr;
}

DCM_HANDLER(dcm4_4CtrlGprsSwitchClassCnf) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // Unlike the indication, the confirmation is also passed to each GPRS transaction.
  for (u8 i = 0; i < DCM_NB_TRANSACTIONS; ++i)
    if (p_ContextTable[i] && p_ContextTable[i]->v_BearerType == DCM_BEARER_GPRS) Forward(m, static_cast<u8>(i + 1));
  if (m->v_Length > 12) s_dcm_BearersInfos.v_GprsNetworkRegistrationState = Byte12(m);
  return nullptr;
}

DCM_HANDLER(dcm1_0UnexpectedEvent) {
  // Other objects carry no message to take a receiver from, so the current instance stays as it
  // is.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) dcm_Msg(pp_Object);
  upv0_70UnexpectedEvent(DCM_UNEXPECTED_MODULE, PROCESS_DCM, ar_dcm_FsmTable, pp_Object);
  return nullptr;
}

// The controller is created first and then one instance for each transaction, so that the numbers
// run from 0 and match the slots plus one.
void dcm0_0InitProcess() {
  upv0_4CreateInstance(PROCESS_DCM);
  for (u8 i = 1; i <= DCM_NB_TRANSACTIONS; ++i) {
    upv0_4CreateInstance(PROCESS_DCM);
    // The init messages are sent in the controller's name.
    v_dcm_CurrentInstance = 0;
    dcm_SendAppi(rtk_MakeIdentity(i, PROCESS_DCM), DCM_INIT_INSTANCE_REQ, nullptr, 0);
  }
  // Clearing the pointers and the used flags is enough: contexts and records are wiped when they
  // are next taken.
  for (auto& c : p_ContextTable) c = nullptr;
  for (bool& u : a_dcm_RecordUsed) u = false;
  s_dcm_BearersInfos = t_dcm_BearersInfos{};
  v_dcm_StopAllTransactionsFlag = false;
  v_dcm_CurrentInstance = 0;
}
