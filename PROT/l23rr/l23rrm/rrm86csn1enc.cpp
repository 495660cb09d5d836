// CSN.1 encoders of RR's uplink control blocks: Packet Measurement Report
// (NC or extended, split over several blocks) and Packet cell change
// failure, into a_rrm_CtrlBlockArray.
#include <cstring>

#include "din3gd.h"
#include "lint.h"
#include "rrm85csn1.h"

u8 a_rrm_CtrlBlockArray[27];
t_NcMeasRepStructType s_rrm_PackNcMeasReport;
t_ExtMeasRepStructType s_rrm_PackExtMeasReport;
t_PakCellChgFailType s_rrm_PackCellChFailureRep;
t_NcExtMeasTrack s_rrm_NcExtMeasTrack;
u8 v_rrm_Csn1EncodInitFlag;
u8 v_rrm_LastNCMeas;
u8 v_rrm_LastExtMeas;
u8 v_rrm_EntireNcReportSent;
u8 v_rrm_ExtReportPending;
u8 v_rrm_PmoValidForNcMeas;
u8 v_rrm_Psi5ChangeMark;

namespace {

constexpr u32 RRM_BLOCK_BITS = 8u * RRM_CTRL_BLOCK;
enum : u8 { RRM_MT_PCCF = 0, RRM_MT_PMR = 4 };

// Writes a field at *pp_Pos; false (and the position -1) once one did not fit.
bool Put(s32* pp_Pos, u32 vp_Value, u32 vp_Bits) {
  if (*pp_Pos < 0) return false;
  *pp_Pos = lint03_04Put1to32Bits(a_rrm_CtrlBlockArray, *pp_Pos, vp_Value, vp_Bits, RRM_CTRL_BLOCK);
  return *pp_Pos >= 0;
}

u32 Tlli() {
  const u8* t = v_rrm_MsIdentity.tlli;
  return static_cast<u32>(t[0]) << 24 | static_cast<u32>(t[1]) << 16 | static_cast<u32>(t[2]) << 8 | t[3];
}

// Header place (MAC writes it), message type and TLLI.
s32 Start(u8 vp_Type) {
  std::memset(a_rrm_CtrlBlockArray, 0, sizeof a_rrm_CtrlBlockArray);
  s32 vl_Pos = 0;
  Put(&vl_Pos, 0, 8);
  Put(&vl_Pos, vp_Type, 6);
  Put(&vl_Pos, Tlli(), 32);
  return vl_Pos;
}

// The padding bits: a 0, then the spare pattern. The result is the
// position before them.
s32 Pad(s32 vp_Pos) {
  if (vp_Pos < 0) return -1;
  s32 vl_Pos = vp_Pos;
  if (static_cast<u32>(vl_Pos) < RRM_BLOCK_BITS) Put(&vl_Pos, 0, 1);
  lint03_05PadRemainingBits(vl_Pos, a_rrm_CtrlBlockArray, RRM_CTRL_BLOCK);
  return vp_Pos;
}

// Entries of a report for this block, from the bit position after the
// count field: those that end below the block's last bit.
u8 EntriesThatFit(const t_NcMeasListType* pp_List, u8 vp_First, u8 vp_Remaining, s32 vp_Pos) {
  u32 vl_Sum = static_cast<u32>(vp_Pos);
  u8 n = 0;
  for (; n < vp_Remaining; ++n) {
    vl_Sum += pp_List[vp_First + n].BsicFlag == 1 ? 19u : 13u;
    if (vl_Sum >= RRM_BLOCK_BITS) break;
  }
  return n;
}

// Steps 1 to 4 of a split report: counts this block's entries, advances
// the track and writes the count field and the entries. The completion
// flag is for the caller.
s32 Entries(const t_NcMeasListType* pp_List, u8 vp_Total, u8 vp_Capacity, u8* pp_Last, u32 vp_CountBits, s32 vp_Pos) {
  t_NcExtMeasTrack& t = s_rrm_NcExtMeasTrack;
  u8 vl_First = 0;
  if (v_rrm_Csn1EncodInitFlag == 1) {
    t.TotNoOfNcExtMeas = vp_Total < vp_Capacity ? vp_Total : vp_Capacity;
    t.NoOfNcExtMeasSent = 0;
  } else {
    vl_First = *pp_Last;
  }
  if (vl_First > t.TotNoOfNcExtMeas) vl_First = t.TotNoOfNcExtMeas;
  const u8 vl_Remaining = static_cast<u8>(t.TotNoOfNcExtMeas - vl_First);
  const u8 n = EntriesThatFit(pp_List, vl_First, vl_Remaining, vp_Pos + static_cast<s32>(vp_CountBits));
  t.NoOfNcExtMeasToBeSent = n;
  t.NoOfNcExtMeasSent = static_cast<u8>(t.NoOfNcExtMeasSent + n);
  *pp_Last = static_cast<u8>(vl_First + n);
  s32 vl_Pos = vp_Pos;
  Put(&vl_Pos, n, vp_CountBits);
  for (u8 i = vl_First; i < vl_First + n; ++i) {
    const t_NcMeasListType& e = pp_List[i];
    Put(&vl_Pos, e.Frequency_N, 6);
    if (e.BsicFlag == 1) {
      Put(&vl_Pos, 1, 1);
      Put(&vl_Pos, e.Bsic_N, 6);
    } else {
      Put(&vl_Pos, 0, 1);
    }
    Put(&vl_Pos, e.RxLev_N, 6);
  }
  return vl_Pos;
}

bool Complete() { return s_rrm_NcExtMeasTrack.NoOfNcExtMeasSent >= s_rrm_NcExtMeasTrack.TotNoOfNcExtMeas; }

}  // namespace

void rr86_05Csn1EncodInit() { s_rrm_NcExtMeasTrack = {}; }

s32 rrm86_08Csn1EncodPmoNcMeasRep(s32 vp_Pos) {
  const t_NcMeasRepStructType& r = s_rrm_PackNcMeasReport;
  s32 vl_Pos = vp_Pos;
  Put(&vl_Pos, r.NcMode, 1);
  Put(&vl_Pos, r.RxLevServCell, 6);
  if (v_rrm_Csn1EncodInitFlag == 1 && r.InterferenceFlag == 1) {
    Put(&vl_Pos, 1, 1);
    Put(&vl_Pos, r.InterferenceServingCell, 6);
  } else {
    Put(&vl_Pos, 0, 1);
  }
  if (vl_Pos < 0) return -1;
  vl_Pos = Entries(r.s_NcMeasList, r.NoOfNcMeas, RRM_NC_MEAS, &v_rrm_LastNCMeas, 3, vl_Pos);
  v_rrm_EntireNcReportSent = Complete() ? 1 : 0;
  return vl_Pos;
}

s32 rrm86_09Csn1EncodPmoExtMeasRep(s32 vp_Pos) {
  const t_ExtMeasRepStructType& r = s_rrm_PackExtMeasReport;
  s32 vl_Pos = vp_Pos;
  Put(&vl_Pos, r.ExtRepType, 2);
  if (v_rrm_Csn1EncodInitFlag == 1 && r.TnFlag == 1) {
    Put(&vl_Pos, 1, 1);
    for (u8 tn = 0; tn < 8; ++tn) {
      if (r.TnFlagArray[tn] == 1) {
        Put(&vl_Pos, 1, 1);
        Put(&vl_Pos, r.TnILevelArray[tn], 6);
      } else {
        Put(&vl_Pos, 0, 1);
      }
    }
  } else {
    Put(&vl_Pos, 0, 1);
  }
  if (vl_Pos < 0) return -1;
  vl_Pos = Entries(r.s_NcMeasList, r.NoOfMeas, RRM_EXT_MEAS, &v_rrm_LastExtMeas, 5, vl_Pos);
  v_rrm_ExtReportPending = Complete() ? 0 : 1;
  return vl_Pos;
}

s32 rrm86_07Csn1EncodPakMeasRep(u8 vp_TypeOfRep) {
  s32 vl_Pos = Start(RRM_MT_PMR);
  const u8 vl_FromPmo = vp_TypeOfRep == RRM_REPORT_EXT ? v_rrm_PmoValidForExtMeas : v_rrm_PmoValidForNcMeas;
  if (vl_FromPmo != 1 && s_rrm_PsiRcvFlags.Psi5ToBeRcv && s_rrm_PsiRcvFlags.Psi5) {
    Put(&vl_Pos, 1, 1);
    Put(&vl_Pos, v_rrm_Psi5ChangeMark, 2);
  } else {
    Put(&vl_Pos, 0, 1);
  }
  if (vp_TypeOfRep == RRM_REPORT_NC) {
    Put(&vl_Pos, 0, 1);
    if (vl_Pos >= 0) vl_Pos = rrm86_08Csn1EncodPmoNcMeasRep(vl_Pos);
  } else if (vp_TypeOfRep == RRM_REPORT_EXT) {
    Put(&vl_Pos, 1, 1);
    if (vl_Pos >= 0) vl_Pos = rrm86_09Csn1EncodPmoExtMeasRep(vl_Pos);
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0C560700);
  }
  return Pad(vl_Pos);
}

s32 rrm86_06Csn1EncodPakCellChgFail() {
  const t_PakCellChgFailType& f = s_rrm_PackCellChFailureRep;
  s32 vl_Pos = Start(RRM_MT_PCCF);
  Put(&vl_Pos, f.Arfcn, 10);
  Put(&vl_Pos, f.Bsic, 6);
  Put(&vl_Pos, f.Cause, 4);
  return Pad(vl_Pos);
}

s32 rrm86_10Csn1EncodMain(u16 vp_InfoType, u8 vp_TypeOfRep) {
  if (vp_InfoType == RRM_CSN_MEAS_REPORT) {
    if (v_rrm_Csn1EncodInitFlag == 1) rr86_05Csn1EncodInit();
    return rrm86_07Csn1EncodPakMeasRep(vp_TypeOfRep);
  }
  if (vp_InfoType == RRM_CSN_CELL_CHG_FAIL) return rrm86_06Csn1EncodPakCellChgFail();
  return 0;
}
