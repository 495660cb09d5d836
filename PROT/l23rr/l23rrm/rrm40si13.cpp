// SI13 and GSM system information in GPRS states: the change-mark tests of
// SI13 and PSI13, the parameter-change tests, the PBCCH change test and the
// partial and complete re-reads of system information on BCCH.
#include "rrm40gprs.h"

namespace {

T_cell_info* Camped() { return p_rrm_CampedCellPtr; }

// Reads the announcement from the raw SI2 kept in its slot, while the SI2ter test below uses a
// flag in the camped cell's record and answers false when no cell is camped on.
bool Si2bisAnnounced() { return (a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] & 0x20) != 0; }
bool Si2terAnnounced() { return Camped() != nullptr && Camped()->si2terind; }

// The SI_CHANGE_FIELD 0 set: SI1 to SI4, SI7/SI8 when announced, the bis
// and ter parts when supported.
u16 AllSi() {
  u16 vl_Bits = RRM_SIF_SI1 | RRM_SIF_SI2 | RRM_SIF_SI3 | RRM_SIF_SI4;
  if (rrm40_27Si7And8Present()) vl_Bits |= RRM_SIF_SI7 | RRM_SIF_SI8;
  if (rrm60_53IsSysInfoBisSupported()) vl_Bits |= RRM_SIF_SI2BIS;
  if (rrm60_54IsSysInfoTerSupported()) vl_Bits |= RRM_SIF_SI2TER;
  return vl_Bits;
}

// When layer 1 cannot take a decode request, nothing is sent. The callers have already updated
// v_rrm_sysinfo_Flags and the acquisition flag by then, so the pending set stays recorded.
void Request(u16 vp_Bits) {
  if (!rrm40_91CanL1HandleDecodeReq()) return;
  v_rrm_PsiOnPbcch = 2;
  rrm71_09CrePackSiDecodeReq(1, vp_Bits);
}

// The GPRS parameters of an SI13 or PSI13 just decoded (without PBCCH).
const t_Psi13MsgType& Si13() { return s_rrm_PakDLinkMsg.s_Psi13Msg; }

}  // namespace

// The result is meant for the request to layer 1 and is not stored in v_rrm_sysinfo_Flags, which
// tracks the pending SI messages themselves.
u16 rrm40_Si13PositionBits() {
  const T_cell_info* c = Camped();
  if (c == nullptr || !c->Si13PositionKnownFlag) return RRM_SI13_UNKNOWN_POS;
  return c->si13_location ? RRM_SI13_EXT_POS : RRM_SI13_NORM_POS;
}

// The mark is a 3-bit counter, so the successor wraps: after a stored 7 the next mark is (7 + 1) &
// 7 = 0.
bool rrm40_12BcchChMkIncOne(u8 vp_Received) { return ((v_rrm_BcchChangeMark + 1) & 7) == vp_Received; }

bool rrm40_11BcchChMkIncMoreOne(u8 vp_Received, u8 vp_SiChangeField) {
  // The distance is taken modulo 8, so a stored 7 and a received 1 give (1 - 7) & 7 = 2 steps. A
  // single step counts as more than one when the change field is 0 or at least 5, because it then
  // names no single group of messages.
  const u8 vl_Steps = static_cast<u8>((vp_Received - v_rrm_BcchChangeMark) & 7);
  return vl_Steps >= 2 || (vl_Steps == 1 && (vp_SiChangeField == 0 || vp_SiChangeField >= 5));
}

// Decodes the message first and then compares it with the working variables. A failed decode
// reports no change, and so does a message announcing a PBCCH, since it does not carry the
// parameters compared here.
bool rrm40_89CheckSiPsi13HasChanged(u8 vp_Kind) {
  const bool vl_Psi13 = vp_Kind == RRM_PMT_PSI13;
  const u8* vl_Text = vl_Psi13 ? s_rrm_SysInfoBit.a_SiPsi13 : nullptr;
  if (vl_Psi13) {
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, vl_Text, RRM_PSI_SIZE) != 0) return false;
  } else if (p_rrm_InFsmMsgPtr != nullptr) {
    // Decoding starts behind the first three octets, and the length shrinks by the same 3 so that
    // the decoder stays within the message.
    const u8* d = rrm_BodyAs<Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Data;
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, d + 3, RRM_SI_SIZE - 3) != 0) return false;
  }
  const t_Psi13MsgType& m = Si13();
  if ((!vl_Psi13 && !m.PageMode) || m.PbcchPresentFlag) return false;
  const auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
  const auto& pc = n.s_GprsPowerControlParams;
  // rrm40_65SavePsi13 leaves 255 in v_rrm_SpgcCcchSup with a PBCCH and 0 without one, so a nonzero
  // value here also reports that the PBCCH has gone.
  return n.Rac != v_rrm_Rac || v_rrm_SpgcCcchSup != 0 || n.PriorityAccessThr != v_rrm_PriorityAccessThr ||
         pc.Alpha != v_rrm_Alpha || pc.TAvgW != v_rrm_TavgW || pc.TAvgT != v_rrm_TavgT ||
         pc.PcMeasChan != v_rrm_PcMeasChan || pc.NAvgI != v_rrm_NavgI ||
         (vl_Psi13 && n.NetworkControlOrder != v_rrm_NetworkContolOrder);
}

// Decodes nothing itself: the message of the given kind must already be in s_rrm_PakDLinkMsg.
bool rrm40_92MmParametersChanged(u8 vp_Kind) {
  if (vp_Kind == RRM_PMT_PSI1) return s_rrm_PakDLinkMsg.s_Psi1Msg.s_GprsCellOptions.NMO != v_rrm_NMO;
  if (vp_Kind != 0 && vp_Kind != RRM_PMT_PSI13) return false;
  const t_Psi13MsgType& m = Si13();
  if (m.PbcchPresentFlag) return false;
  const auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
  // For the priority threshold only a crossing between 2 and 3 matters: 3 to 6 is no change, 2 to
  // 3 is one.
  const bool vl_OldLow = v_rrm_PriorityAccessThr <= 2, vl_NewLow = n.PriorityAccessThr <= 2;
  return n.Rac != v_rrm_Rac || v_rrm_SpgcCcchSup != 0 || n.s_GprsCellOptions.NMO != v_rrm_NMO || vl_OldLow != vl_NewLow;
}

bool rrm40_64PbcchChgOrActivated() {
  const t_Psi13MsgType& m = Si13();
  const T_cell_info* c = Camped();
  if (c == nullptr) return false;
  if (c->PbcchPresentFlag != (m.PbcchPresentFlag & 1)) return true;
  if (!m.PbcchPresentFlag) return false;
  const t_PbcchDescriptionType& d = m.u_PbcchPresence.s_PbcchPresent.s_PbcchDescription;
  if (d.Pb != v_rrm_Pb || d.Tsc != v_rrm_Tsc || d.Tn != c->pbcch_location) return true;
  // The stored ARFCN has been through rrm51_33SetPCS1900Bit, so it is cut to its low 10 bits
  // before it is compared with the received one.
  if (v_rrm_ArfcnFlag == RRM_ARFCN_GIVEN) return d.u_ArfcnVal.Arfcn != (v_rrm_ARFCN & 0x3FF);
  if (v_rrm_ArfcnFlag == RRM_MAIO_GIVEN) return d.u_ArfcnVal.Maio != v_rrm_MAOI;
  return false;
}

// The SI messages SI_CHANGE_FIELD asks to read again, with the position
// bits unless in transfer with PSI1/PSI13 known, and those still pending
// when a re-read runs.
void rrm40_14PartialSiAcq() {
  const u8 vl_Field = v_rrm_SiChangeField;
  u16 vl_Bits = 0;
  u8 vl_Flag = v_rrm_AcqInProgress;
  switch (vl_Field) {
    case 0:
      vl_Bits = AllSi();
      vl_Flag = RRM_ACQ_SI_COMPLETE;
      break;
    case 1:
      vl_Bits = RRM_SIF_SI1;
      vl_Flag = RRM_ACQ_SI_PARTIAL;
      break;
    case 2:
      vl_Bits = RRM_SIF_SI2;
      if (rrm60_53IsSysInfoBisSupported()) vl_Bits |= RRM_SIF_SI2BIS;
      if (rrm60_54IsSysInfoTerSupported() && Si2terAnnounced()) vl_Bits |= RRM_SIF_SI2TER;
      vl_Flag = RRM_ACQ_SI2;
      break;
    case 3:
      vl_Bits = RRM_SIF_SI3 | RRM_SIF_SI4;
      if (rrm40_27Si7And8Present()) vl_Bits |= RRM_SIF_SI7 | RRM_SIF_SI8;
      vl_Flag = RRM_ACQ_SI_PARTIAL;
      break;
    // Value 4 adds no SI message, so the pending set and the acquisition flag stay untouched and
    // nothing is requested.
    case 4: return;
    // Other values add no bits and keep the current flag; a running re-read is then requested
    // again with what it still awaits.
    default: break;
  }
  // The range test relies on the re-read states lying between RRM_ACQ_SI_COMPLETE and RRM_ACQ_SI2.
  // During a re-read new bits join the pending ones, so SI3 pending plus change field 1 gives SI3
  // and SI1; otherwise old leftovers are dropped.
  const bool vl_Running = v_rrm_AcqInProgress >= RRM_ACQ_SI_COMPLETE && v_rrm_AcqInProgress <= RRM_ACQ_SI2;
  v_rrm_sysinfo_Flags = static_cast<u16>((vl_Running ? v_rrm_sysinfo_Flags : 0) | vl_Bits);
  u16 vl_Request = v_rrm_sysinfo_Flags;
  if (!(rrm_ActiveState() == s_rrm_Ptr && v_rrm_PSI_1_13_RECEIPT)) vl_Request |= rrm40_Si13PositionBits();
  rrm40_25SetAcqFlag(vl_Flag);
  Request(vl_Request);
}

// Replaces the pending set instead of merging into it, because the full set starts the reading
// afresh.
void rrm40_69PrepareSiAcquisition() {
  v_rrm_sysinfo_Flags = AllSi();
  rrm40_25SetAcqFlag(RRM_ACQ_SI_COMPLETE);
  u16 vl_Request = v_rrm_sysinfo_Flags;
  if (!(rrm_ActiveState() == s_rrm_Ptr && v_rrm_PSI_1_13_RECEIPT)) vl_Request |= rrm40_Si13PositionBits();
  Request(vl_Request);
}

// Whether SI2bis and SI2ter must still be read for the BA list (kinds 1 to
// 4: request them, mark a re-read, also add SI2, nothing).
void rrm40_85GetSI2ter2bisIfPresent(u8 vp_Kind) {
  if (vp_Kind < 1 || vp_Kind > 4) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0C285501);
    return;
  }
  if (vp_Kind == 4) return;
  const bool vl_Si2 = (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI2) != 0;
  if (vp_Kind == 3 && !vl_Si2) {
    v_rrm_sysinfo_Flags |= RRM_SIF_SI2;
    s_rrm_IdleBaCells.v_Header = static_cast<u8>(s_rrm_IdleBaCells.v_Header & ~RRM_BA_STATE_SI);
  }
  // The shifts bring both two-part states down to the same scale, so that each can be compared
  // with RRM_PART_RECEIVED.
  const u8 vl_Bis = (s_rrm_IdleBaCells.v_Header & RRM_BA_STATE_SIBIS) >> 3;
  const u8 vl_Ter = (s_rrm_IdleBaCells.v_Header & RRM_BA_STATE_SITER) >> 1;
  bool vl_Needed = false;
  if ((vl_Si2 || vp_Kind == 3) && rrm60_53IsSysInfoBisSupported() && Si2bisAnnounced() && vl_Bis != RRM_PART_RECEIVED) {
    v_rrm_sysinfo_Flags |= RRM_SIF_SI2BIS;
    vl_Needed = true;
  }
  if ((vl_Si2 || vp_Kind == 3) && rrm60_54IsSysInfoTerSupported() && Si2terAnnounced() && vl_Ter != RRM_PART_RECEIVED) {
    v_rrm_sysinfo_Flags |= RRM_SIF_SI2TER;
    vl_Needed = true;
  }
  // Kind 1 sends the whole pending set, even if nothing was added above. The other kinds just mark
  // the re-read, and leave the flag alone if an acquisition already runs.
  if (vp_Kind == 1) {
    rrm71_09CrePackSiDecodeReq(1, v_rrm_sysinfo_Flags);
  } else if (vl_Needed && v_rrm_AcqInProgress == RRM_ACQ_NONE) {
    rrm40_25SetAcqFlag(RRM_ACQ_SI2);
  }
}
