// Network supervisor: the preferred PLMN list (EF PLMNsel) with its
// forbidden marks (EF FPLMN), the list step, the manual search, and the
// services it offers.
#include <algorithm>
#include <cstring>

#include "guf.h"
#include "sapi.h"
#include "spn0int.h"

namespace {

enum : u8 { PLMN_SIZE = 3, NB_FPLMN = 4, ALLOWED = 255, FORBIDDEN = 0, SERVICE_BLOC = 7, CAUSE_NO_NETWORK = 17 };
enum : u16 { IMAGE_SIZE = 255 };

t_spn_AppiGetPlmnListCnf g_ListCnf;      // p_spn_SendPlmnListCnf
t_spn_AppiSavePlmnListReq g_SaveReq;      // p_spn_SavePlmnListCnf
// Room for 85 entries of 3 octets, the image written to the SIM and then passed to PROCESS_MM by
// spn1_28.
u8 a_PackedPlmns[IMAGE_SIZE];
u8 v_PackedEntries;

u8 ReadCode() { return upv1_13TestAllAccessFiles(SPN_EF_PLMNSEL); }
u8 WriteCode() { return upv1_13TestAllAccessFiles(u16{SPN_EF_PLMNSEL} | UPV_ACCESS_WRITE); }

// CAPI_REG_UPD_SEL_PLMN_REQ: 3 bytes per entry, the length 255 from 85 entries.
void SendSelPlmn(const u8* pp_Plmns, u8 vp_Entries) {
  // The first octet is the length of the list in octets: 10 entries give 30 and a message of 31
  // octets. Entries beyond SPN_MAX_PLMN are cut off.
  u8 al_Params[1 + IMAGE_SIZE];
  const u8 vl_Entries = std::min<u8>(vp_Entries, SPN_MAX_PLMN);
  al_Params[0] = vp_Entries >= SPN_MAX_PLMN ? u8{255} : static_cast<u8>(vl_Entries * PLMN_SIZE);
  std::memcpy(al_Params + 1, pp_Plmns, vl_Entries * PLMN_SIZE);
  spn_SendCapi(PROCESS_MM, CAPI_REG_UPD_SEL_PLMN_REQ, al_Params, static_cast<u16>(1 + vl_Entries * PLMN_SIZE));
}

void SendList() {
  spn_ReplyBody(s_spn_CurrCtxt, APPI_NET_GET_PLMN_LIST_CNF, g_ListCnf);
}

}  // namespace

// Gives the MMI one code for the list: 0 if the file or its length is unavailable, refused if the
// file has no room for an entry, and otherwise the write condition.
u8 spn1_120GetAccCondition() {
  const u8 r = ReadCode(), w = WriteCode();
  if (r == UPV_ACCESS_NOT_AVAILABLE || w == UPV_ACCESS_NOT_AVAILABLE || v_spn_LengthPlmnSel == 255) return 0;
  if (v_spn_LengthPlmnSel == 0) return UPV_ACCESS_REFUSED;
  return w;
}

// Must run after the names or the list length have been updated, as it sends their current state.
void spn_ServicesInd() {
  t_spn_AppiServicesInd i{};
  i.v_ServiceBloc = SERVICE_BLOC;
  i.a_AccConditions = spn1_120GetAccCondition();
  spn_FillNames(i.a_SpName, &i.v_AlphabetSpName, &i.v_AlphabetOperatorName, i.a_OperatorName);
  spn_ToMmiBody(APPI_NET_SERVICES_IND, i);
}

SPN_HANDLER(spn1_50ServicesReq) {
  // A local context is used because the reply follows at once; s_spn_CurrCtxt may still belong to
  // a request that is waiting for the SIM.
  t_upv_RcvObject sl_Rcv{};
  upv0_30StoreRcvMsg(pp_Object, &sl_Rcv);
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_ServiceBloc, a_AccConditions;
  } c{};
  c.v_ServiceBloc = SERVICE_BLOC;
  c.a_AccConditions = spn1_120GetAccCondition();
  spn_ReplyBody(sl_Rcv, APPI_NET_SERVICES_CNF, c);
  return nullptr;
}

SPN_HANDLER(spn1_9NewStatusInd) {
  (void)pp_Object;
  spn_ServicesInd();
  return nullptr;
}

// ---------------------------------------------------------------- list step

namespace {
// Carries the wish for a confirmation from the start request to the handler of the SIM answer.
bool g_ConfPlmnSel;
}

SPN_HANDLER(spn1_10StartInitReq) {
  const auto r = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object));
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  g_ConfPlmnSel = r.v_Confirmation == ACC_CONFIRMATION;
  spn_Set(SPN_CONF_PLMNSEL, g_ConfPlmnSel ? 1 : 0);
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_PLMNSEL)) return a_spn_WaitInitReadPlmn;
  spn_EndOfInit(g_ConfPlmnSel, SPN_INIT_PLMNSEL);
  spn_ServicesInd();
  return nullptr;
}

SPN_HANDLER(spn1_52PlmnInitSimBinaryReadCnf) {
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  // Entries, not octets: 24 octets make 8. The limit of 254 keeps 255 free as the mark for an
  // unknown length.
  v_spn_LengthPlmnSel = static_cast<u8>(std::min<u16>(d.v_Length / PLMN_SIZE, 254));
  SendSelPlmn(d.a_Data, v_spn_LengthPlmnSel);
  spn_EndOfInit(g_ConfPlmnSel, SPN_INIT_PLMNSEL);
  spn_ServicesInd();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_53PlmnInitSimBinaryReadErr) {
  spn_IncorrectInit(g_ConfPlmnSel, SPN_INIT_PLMNSEL, spn_Msg(pp_Object));
  spn_ServicesInd();
  return a_spn_Idle;
}

// ---------------------------------------------------------------- reading the list

SPN_HANDLER(spn1_25GetPlmnListReq) {
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  u8 vl_Code = ReadCode();
  // The length overrides the file's own access code: unknown counts as unavailable, and 0 as
  // refused. The resulting code is also the cause in the error reply.
  if (v_spn_LengthPlmnSel == 255) vl_Code = 0;
  else if (v_spn_LengthPlmnSel == 0) vl_Code = UPV_ACCESS_REFUSED;
  if (upv_AccessGranted(vl_Code) && upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_PLMNSEL)) return a_spn_WaitReadPlmn;
  spn_Error(s_spn_CurrCtxt, ACC_CAUSE_SELECT_SPV, vl_Code);
  return nullptr;
}

SPN_HANDLER(spn1_26SimBinaryReadCnf) {
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  v_spn_LengthPlmnSel = static_cast<u8>(std::min<u16>(d.v_Length / PLMN_SIZE, 254));
  g_ListCnf = {};
  g_ListCnf.v_MaxNbPlmn = std::min<u8>(v_spn_LengthPlmnSel, SPN_MAX_PLMN);
  for (u8 i = 0; i < g_ListCnf.v_MaxNbPlmn; ++i) {
    const u8* p = d.a_Data + i * PLMN_SIZE;
    // Blank entries may lie between used ones. They are skipped and the rest closes up, so
    // v_NbPlmn can be lower than v_MaxNbPlmn, which tells the MMI how many would fit.
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
    t_spn_PlmnEntry& e = g_ListCnf.s_Plmn[g_ListCnf.v_NbPlmn++];
    upv3_50GetPlmnElements(PLMN_SIZE, p, &e.v_MccValue, &e.v_MncValue);
    e.v_NetworkAllowed = ALLOWED;
  }
  // The reply waits in g_ListCnf for the forbidden marks. If EF FPLMN can't be requested, it goes
  // out with the entries still marked as allowed.
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_FPLMN)) return a_spn_WaitReadFplmn;
  SendList();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_30ReadFplmnFile) {
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  // Only complete entries are looked at: 12 octets give 4, and 7 octets give 2.
  for (u8 f = 0; f < NB_FPLMN && (f + 1) * PLMN_SIZE <= d.v_Length; ++f) {
    u16 vl_Mcc = 0, vl_Mnc = 0;
    upv3_50GetPlmnElements(PLMN_SIZE, d.a_Data + f * PLMN_SIZE, &vl_Mcc, &vl_Mnc);
    if (vl_Mcc == SPN_NO_PLMN) continue;
    for (u8 i = 0; i < g_ListCnf.v_NbPlmn; ++i) {
      t_spn_PlmnEntry& e = g_ListCnf.s_Plmn[i];
      // Both words must be equal. The inner loop has no early exit, so a network listed twice is
      // marked in both places.
      if (e.v_MccValue == vl_Mcc && e.v_MncValue == vl_Mnc) e.v_NetworkAllowed = FORBIDDEN;
    }
  }
  SendList();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_31BadFplmnFile) {
  // The list itself was read correctly, so it is still delivered, without forbidden marks.
  acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
  SendList();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_29SimErrorInd) {
  const u8 vl_Cause = upv0_90DecodeSimErrorCause(spn_Msg(pp_Object));
  spn_Error(s_spn_CurrCtxt, ACC_CAUSE_SELECT_SIM, vl_Cause);
  return a_spn_Idle;
}

// ---------------------------------------------------------------- saving the list

SPN_HANDLER(spn1_27SavePlmnListReq) {
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  const auto r = upv_Body<t_spn_AppiSavePlmnListReq>(spn_Msg(pp_Object));
  u8 vl_Code = spn1_120GetAccCondition();
  // More entries than the file or the message can hold: this cause replaces the access code, and
  // the test below then judges it.
  if (r.v_NbPlmn > std::min<u8>(v_spn_LengthPlmnSel, SPN_MAX_PLMN))
    vl_Code = SPN_CAUSE_TOO_MANY;
  if (!upv_AccessGranted(vl_Code)) {
    spn_Error(s_spn_CurrCtxt, ACC_CAUSE_SELECT_SPV, vl_Code);
    return nullptr;
  }
  g_SaveReq = r;
  // 0xFF marks an entry as blank. As the file is rewritten over its length, old entries behind a
  // shorter new list are erased.
  std::memset(a_PackedPlmns, 0xFF, sizeof a_PackedPlmns);
  v_PackedEntries = 0;
  for (u8 i = 0; i < std::min<u8>(r.v_NbPlmn, SPN_MAX_PLMN); ++i) {
    // An entry without a network takes no slot, so the packed entries stay contiguous and in the
    // order given.
    if (r.s_Plmn[i].v_MncValue == SPN_NO_PLMN) continue;
    u8 vl_Length = 0;
    upv3_51SavePlmnElements(r.s_Plmn[i].v_MccValue, r.s_Plmn[i].v_MncValue, &vl_Length,
                            a_PackedPlmns + v_PackedEntries * PLMN_SIZE);
    ++v_PackedEntries;
  }
  // With 8 file entries this is 24 octets; 3 networks then fill 9 of them and 15 stay 0xFF. The
  // result is capped at the 255 octets of the image.
  const u16 vl_FileLength = static_cast<u16>(std::min<u16>(v_spn_LengthPlmnSel * PLMN_SIZE, IMAGE_SIZE));
  if (upv1_16SimAllowedBinaryUpdReq(PROCESS_SPN, SPN_EF_PLMNSEL, vl_FileLength, a_PackedPlmns, vl_FileLength))
    return a_spn_WaitSavePlmn;
  spn_Error(s_spn_CurrCtxt, ACC_CAUSE_SELECT_SPV, WriteCode());
  return nullptr;
}

SPN_HANDLER(spn1_28SimBinaryUpdateCnf) {
  (void)pp_Object;
  // PROCESS_MM learns of the new list only now, after the SIM has confirmed the update, so the two
  // don't diverge when a write fails.
  SendSelPlmn(a_PackedPlmns, std::min<u8>(g_SaveReq.v_NbPlmn, v_spn_LengthPlmnSel));
  spn_ReplyBody(s_spn_CurrCtxt, APPI_NET_SAVE_PLMN_LIST_CNF, g_SaveReq);
  return a_spn_Idle;
}

// ---------------------------------------------------------------- available PLMNs

SPN_HANDLER(spn1_32GetAvailablePlmnListReq) {
  // The search has its own context, so its late answer still finds the right requester if
  // s_spn_CurrCtxt has been reused meanwhile.
  upv0_30StoreRcvMsg(pp_Object, &s_spn_AvailPlmn);
  spn_SendCapi(PROCESS_MM, CAPI_REG_AVAIL_PLMN_REQ, nullptr, 0);
  return a_spn_Idle;
}

SPN_HANDLER(spn1_33GetAvailablePlmnCnf) {
  T_capi_decode_table sl_Table{};
  if (!guf3_1CapiDecodeMsg(CAPI_REG_AVAIL_PLMN_CNF, spn_Msg(pp_Object), &sl_Table)) return a_spn_Idle;
  const u8* c = guf3_3CapiGetParameter(0, &sl_Table);
  const u8* k = guf3_3CapiGetParameter(1, &sl_Table);
  const u8 vl_Class = c != nullptr ? *c : 0, vl_Cause = k != nullptr ? *k : 0;
  // Cause 17 is not treated as a failure: the search found nothing, and the MMI gets a
  // confirmation with an empty list.
  if (vl_Class != 0 && vl_Cause != CAUSE_NO_NETWORK) {
    spn_Error(s_spn_AvailPlmn, vl_Class, vl_Cause);
    return a_spn_Idle;
  }
  t_spn_AppiAvailPlmnCnf r{};
  const u8* l = guf3_3CapiGetParameter(2, &sl_Table);
  if (l != nullptr && vl_Class == 0) {
    // The list has either a one-octet length or the CAPI_VAR_LONG marker followed by a 16-bit
    // length, so its data starts at octet 1 or 3.
    const bool vl_Long = l[0] == CAPI_VAR_LONG;
    const u16 vl_Length = vl_Long ? rtk_GetBe16(l + 1) : l[0];
    const u8* e = l + (vl_Long ? 3 : 1);
    // Each network takes 6 octets: a status, 3 of PLMN and 2 of LAC. A length of 18 gives 3
    // networks, and bit 0 of the status says whether each is allowed.
    r.v_NbPlmn = static_cast<u8>(std::min<u16>(vl_Length / 6, SPN_MAX_AVAIL));
    for (u8 i = 0; i < r.v_NbPlmn; ++i, e += 6) {
      upv3_50GetPlmnElements(PLMN_SIZE, e + 1, &r.s_Plmn[i].v_MccValue, &r.s_Plmn[i].v_MncValue);
      r.s_Plmn[i].v_LacValue = rtk_GetBe16(e + 4);
      r.s_Plmn[i].v_NetworkAllowed = e[0] & 1;
    }
  }
  spn_ReplyBody(s_spn_AvailPlmn, APPI_NET_AVAILABLE_PLMN_CNF, r);
  return a_spn_Idle;
}
