// Reselection traces: the traced cells (serving, near, far) and their C2.
#include "rrm0int.h"

namespace {

// Lowest s16 value; it marks a C1 that could not be given and goes out as 0x8000 on encoding.
constexpr s16 C_UNKNOWN = static_cast<s16>(0x8000);

u8 Rows() {
  u8 n = 0;
  while (n < RRM_MAX_NEIGHBORS && a_rrm_CellList[n].bcch_arfcn != RRM_ARFCN_NONE) ++n;
  return n;
}

// Inserts an ARFCN into a list kept in ascending order.
void Insert(u16* pp_List, u8* pp_Count, u8 vp_Max, u16 vp_Arfcn) {
  // A full list drops the new ARFCN even if it is lower than those held, so the list keeps the
  // first vp_Max offered, not the lowest.
  if (*pp_Count >= vp_Max) return;
  u8 i = *pp_Count;
  while (i > 0 && pp_List[i - 1] > vp_Arfcn) {
    pp_List[i] = pp_List[i - 1];
    --i;
  }
  pp_List[i] = vp_Arfcn;
  ++*pp_Count;
}

}  // namespace

T_rrm_C1Trace v_rrm_C1Trace;

void rrm58_04BuildArfcnTrace() {
  T_rrm_ArfcnTrace& t = v_rrm_ArfcnTrace;
  const T_cell_info* s = p_rrm_CampedCellPtr;
  t.serv_arfcn = s != nullptr ? s->bcch_arfcn : RRM_ARFCN_NONE;
  t.serv_bsic = s != nullptr ? s->bsic : 0xFF;
  // Insert uses the counts as the next free index, so they must be 0 before the rows are walked.
  t.v_NbrOfNear = t.v_NbrOfFar = 0;
  for (u16& a : t.nei_arfcn) a = RRM_ARFCN_NONE;
  for (u16& a : t.far_arfcn) a = RRM_ARFCN_NONE;
  for (u8 i = 0; i < Rows(); ++i) {
    const T_cell_info& c = a_rrm_CellList[i];
    const u8 vl_Ctx = rrm_CtxStatus(&c);
    if (vl_Ctx == RRM_CTX_NEAR || vl_Ctx == RRM_CTX_NEAR_PCCCH) {
      Insert(t.nei_arfcn, &t.v_NbrOfNear, RRM_TRACE_NEAR, c.bcch_arfcn);
    } else if (vl_Ctx == RRM_CTX_FAR) {
      Insert(t.far_arfcn, &t.v_NbrOfFar, RRM_TRACE_FAR, c.bcch_arfcn);
    }
  }
  t.v_State = rrm51_26GetDebugCurrentState();
}

void rrm58_05BuildC1Trace(u8 vp_Valid) {
  rrm58_04BuildArfcnTrace();
  T_rrm_C1Trace& t = v_rrm_C1Trace;
  const T_cell_info* s = p_rrm_CampedCellPtr;
  t.serv_c1 = vp_Valid && s != nullptr ? s->c1 : C_UNKNOWN;
  const bool vl_Pbcch = s != nullptr && s->PbcchPresentFlag;
  // Entry i of nei_c1 belongs to entry i of nei_arfcn, so the ARFCN trace has to be rebuilt first,
  // as done above.
  for (u8 i = 0; i < RRM_TRACE_NEAR; ++i) {
    const T_cell_info* c = v_rrm_ArfcnTrace.nei_arfcn[i] != RRM_ARFCN_NONE ? rrm_FindCell(v_rrm_ArfcnTrace.nei_arfcn[i])
                                                                            : nullptr;
    // When the serving cell has a PBCCH, a synchronised neighbour counts as known; otherwise its
    // PLMN must have been decoded.
    const bool vl_Known = c != nullptr && (vl_Pbcch ? rrm_SyncStatus(c) == RRM_SYNC_OK : !rr62_05NoPlmnDecoded(c->lai));
    t.nei_c1[i] = vp_Valid && vl_Known ? c->c1 : C_UNKNOWN;
  }
  // A longer stored IMSI is cut to the trace field, which keeps the read below within t.imsi.
  const u8 n = v_rrm_MsIdentity.imsi_length <= sizeof t.imsi ? v_rrm_MsIdentity.imsi_length : u8{sizeof t.imsi};
  t.imsi_length = n;
  for (u8 i = 0; i < sizeof t.imsi; ++i) t.imsi[i] = i < n ? v_rrm_MsIdentity.imsi[i] : 0xFF;
  t.dtx = v_rrm_Dtx;
}

void rrm58_EncodeC1Trace(u8* o) {
  const T_rrm_C1Trace& t = v_rrm_C1Trace;
  rtk_PutBe16(o, static_cast<u16>(t.serv_c1));
  // Two octets per cell from offset 2; the IMSI length at octet 14 leaves room for six entries.
  for (u8 i = 0; i < RRM_TRACE_NEAR; ++i) rtk_PutBe16(o + 2 + 2 * i, static_cast<u16>(t.nei_c1[i]));
  o[14] = t.imsi_length;
  for (u8 i = 0; i < sizeof t.imsi; ++i) o[15 + i] = t.imsi[i];
  o[23] = t.dtx;
}
