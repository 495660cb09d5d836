// GPRS idle helpers used to build layer-1 requests: paging parameters of
// CCCH and PCCCH (M, KC, IMSI mod 1000, split paging cycle), the GMM state
// and the network control order; cell tests of reselection and the network
// mode told to the MMI.
#include <cstring>

#include "rrm02camp.h"
#include "rrm40gprs.h"

namespace {
enum : u8 { RRM_PCCCH = 2 };
constexpr u32 GD_M_NO_BLOCKS = 0x0C500801, GD_PCCCH_ROW = 0x0C505001;
// Must match the row count of v_rrm_BlkPagePccch, which rrm80_PccchRow indexes.
constexpr u8 RRM_PCCCH_ROWS = 11;
}  // namespace

u8 v_rrm_MacProcedure_RlcMode, v_rrm_MacProcedure_LlPduType, v_rrm_MacProcedure_PeakThroughput;
u16 v_rrm_MacProcedure_NbOctetCount;

bool rrm80_01IsGmmState(u8 vp_State) { return v_rrm_GmmState == vp_State; }

// Type, radio priority, RLC mode, LLC PDU type, octet count (high octet
// first) and peak throughput; a short body leaves the rest 0.
void rrm80_06StoreMacProcedureMsg() {
  enum : u8 { BODY = 7 };
  u8 b[BODY] = {};
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  // A length not above the header would make the unsigned subtraction below wrap to a huge count.
  if (m != nullptr && m->v_Length > sizeof(t_MsgHeader)) {
    const u32 n = m->v_Length - sizeof(t_MsgHeader);
    std::memcpy(b, rrm_Body(const_cast<T_FsmMsg*>(m)), n < BODY ? n : u32{BODY});
  }
  v_rrm_MacProcedure_Type = b[0];
  v_rrm_MacProcedure_RadioPrio = b[1];
  v_rrm_MacProcedure_RlcMode = b[2];
  v_rrm_MacProcedure_LlPduType = b[3];
  // High octet first whatever the byte order of the processor: 0x01 and 0x2C give 300.
  v_rrm_MacProcedure_NbOctetCount = static_cast<u16>(b[4] << 8 | b[5]);
  v_rrm_MacProcedure_PeakThroughput = b[6];
}

// Paging groups of the cycle. A PSI1 or SI3 that leaves no paging block
// (its difference not above 0) is reported and taken as one block per
// multiframe.
u16 rrm80_08CalculateM(u8 vp_Channel) {
  // Signed, so that reserved blocks exceeding the total show up as a negative value and reach the
  // check below. With one PBCCH block and two reserved ones, 12 - 2 - 1 = 9 blocks give 576 paging
  // groups.
  s16 vl_Diff;
  if (vp_Channel == RRM_PCCCH) {
    vl_Diff = static_cast<s16>(12 - v_rrm_BsPagBlksRes - v_rrm_BsPbcchBlks);
  } else {
    vl_Diff = static_cast<s16>((v_rrm_CcchConf == 1 ? 3 : 9) - v_rrm_BsAgBlksRes);
  }
  if (vl_Diff <= 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_M_NO_BLOCKS);
    vl_Diff = 1;
  }
  return static_cast<u16>(vl_Diff * 64);
}

// Number of channels that carry paging. On PCCCH it is the number of timeslot bits set over all
// listed entries: masks 0x0C and 0x80 give 3. On CCCH it follows from the configuration code, and
// a code outside the cases gives 0.
u8 rrm80_09CalulateKC(u8 vp_Channel) {
  if (vp_Channel == RRM_PCCCH) {
    u8 vl_Count = 0;
    // The second bound keeps the loop at RRM_PCCCH_MAX entries even if the received count is
    // larger.
    for (u8 i = 0; i < s_rrm_PccchDesc.NumEntries && i < RRM_PCCCH_MAX; ++i) {
      const auto& e = s_rrm_PccchDesc.s_PccchList[i];
      const u8 vl_Ts = e.Type == 0 ? e.s_PccchElem.s_Fixed.TimeSlot : e.s_PccchElem.s_Hop.TimeSlot;
      vl_Count = static_cast<u8>(vl_Count + __builtin_popcount(vl_Ts));
    }
    return vl_Count;
  }
  switch (v_rrm_CcchConf) {
    case 0: case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 6: return 4;
    default: return 0;
  }
}

// Takes the last three digits from the packed identity, two digits to an octet with the earlier
// digit in the low nibble. Bit 0x08 of the first octet tells an odd number of digits. An identity
// shorter than two octets or longer than its buffer gives 0.
u16 rrm80_10CalculateImsiMod1000() {
  const T_ms_identity& m = v_rrm_MsIdentity;
  const u8 n = m.imsi_length;
  if (n < 2 || n > sizeof m.imsi) return 0;
  const u8 vl_Last = m.imsi[n - 1], vl_Before = m.imsi[n - 2];
  // Odd count: the last octet is full. Octets 0x54 and 0x76 end in the digits 5, 6, 7 and give
  // 567.
  if (m.imsi[0] & 0x08) return static_cast<u16>(100 * (vl_Before >> 4) + 10 * (vl_Last & 0x0F) + (vl_Last >> 4));
  // Even count: the high nibble of the last octet is filler. Octets 0x65 and 0xF7 give 567 as
  // well.
  return static_cast<u16>(100 * (vl_Before & 0x0F) + 10 * (vl_Before >> 4) + (vl_Last & 0x0F));
}

bool rrm80_11IsNetworkCtrlOrder(u8 vp_Order) { return s_rrm_NcParamStruct.NcOrder == vp_Order; }

// Codes 1 to 64 stand for themselves; 65 to 98 index the 34 table entries, so 65 gives 71 and 98
// gives 352. Code 0 gives 704, and a code above 98 falls back to 1.
u16 rrm80_15SplitPgCycle(u8 vp_Code) {
  if (vp_Code == 0) return 704;
  if (vp_Code <= 64) return vp_Code;
  if (vp_Code <= 98) return a_rrm_SplitPgCycle[vp_Code - 65];
  return 1;
}

// Row of v_rrm_BlkPagePccch for the current organisation. One PBCCH block and two reserved ones
// select row 2, whose nine non-zero entries agree with the 12 - 1 - 2 blocks of
// rrm80_08CalculateM. With both counts 0 the index would be -1 and row 0 is taken; one too high is
// reported and held at the last row.
u8 rrm80_PccchRow() {
  const s16 vl_Row = static_cast<s16>(v_rrm_BsPbcchBlks + v_rrm_BsPagBlksRes - 1);
  if (vl_Row < 0) return 0;
  if (vl_Row >= RRM_PCCCH_ROWS) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PCCCH_ROW);
    return RRM_PCCCH_ROWS - 1;
  }
  return static_cast<u8>(vl_Row);
}

bool rrm80_02PbcchPresentInCell(const T_cell_info* c) { return c->PbcchPresentFlag && v_rrm_MsMode != 1; }
bool rrm80_03Psi13LocationKnown(const T_cell_info* c) { return c->Si13PositionKnownFlag; }
bool rrm80_12IsNormalNonBarredCellGprsPbcch(const T_cell_info* c) { return !c->cell_bar_access_2 && !c->exc_acc; }

// The upper three of the six BSIC bits are the network colour code. Without a BSIC from the
// network (255) that code must be permitted: BSIC 0x2B has code 5, so bit 5 of
// v_rrm_PlmnsPermitted decides. With one, all six bits must agree.
bool rrm80_14BsicAllowed(const T_cell_info* c) {
  const u8 vl_Bsic = c->bsic & 0x3F;
  if (c->bsic_recieved_from_nw == 255) return (v_rrm_PlmnsPermitted >> (vl_Bsic >> 3) & 1) != 0;
  return vl_Bsic == c->bsic_recieved_from_nw;
}

void rrm80_20NMOChangeIndNeeded(u8 vp_Kind) {
  enum : u8 { NMO_UNKNOWN = 255, NMO_NONE = 254 };
  const bool vl_Known = v_rrm_NMO != NMO_UNKNOWN;
  // Kind 3 reports a changed mode even if it is unknown; kind 1 does so only for a known mode and
  // otherwise joins kind 2, which puts NMO_NONE in its place.
  if ((vp_Kind == 1 && vl_Known) || vp_Kind == 3) {
    if (v_rrm_NMO == v_rrm_OldNMO) return;
    v_rrm_OldNMO = v_rrm_NMO;
    rrm55_06SendNMOChangeIndToMMI();
  } else if (vp_Kind == 1 || vp_Kind == 2) {
    if (v_rrm_OldNMO == NMO_NONE) return;
    v_rrm_OldNMO = v_rrm_NMO;
    v_rrm_NMO = NMO_NONE;
    rrm55_06SendNMOChangeIndToMMI();
  }
}

// The cause is written only on refusal. The T3142 and priority tests apply on CCCH only; the
// access class test applies to both channels.
bool rrm42_03AccessForTbfAllowed(u8 vp_OnCcch, u8 vp_RadioPrio, u8* pp_Cause) {
  enum : u8 { CAUSE_NOT_ALLOWED = 0, CAUSE_T3142 = 17, CAUSE_PRIORITY = 32, THR_UNKNOWN = 255, THR_FIRST = 3 };
  if (vp_OnCcch == 1) {
    if (v_rrm_T3142Running) {
      *pp_Cause = CAUSE_T3142;
      return false;
    }
    const u8 vl_Thr = v_rrm_PriorityAccessThr;
    // Thresholds below 3 refuse every priority. From 3 on, the limit is the threshold minus 3:
    // threshold 4 admits priorities 0 and 1 and refuses 2.
    if (vl_Thr != THR_UNKNOWN && (vl_Thr < THR_FIRST || vp_RadioPrio > vl_Thr - THR_FIRST)) {
      *pp_Cause = CAUSE_PRIORITY;
      return false;
    }
  }
  const u8* own = a_rrm_MsAccessControlClass;
  const u8* barred = v_rrm_AccessControlClass;
  // One own class of the ordinary ones that is not barred is enough. Only when all of them are
  // barred do the special classes count, and these are tied to the home country or home network.
  if ((own[1] & ~barred[1]) != 0 || (own[0] & RRM_ACC_8_9 & ~barred[0]) != 0) return true;
  const T_cell_info* c = p_rrm_CampedCellPtr;
  if (c != nullptr && rrm58_46IsHPLMNCountry(c)) {
    if (rrm58_42Acc11To15Allowed(1)) return true;
    if (guf5_4HomePlmn(rrm_LaiPlmn(c->lai)) && rrm58_42Acc11To15Allowed(2)) return true;
  }
  *pp_Cause = CAUSE_NOT_ALLOWED;
  return false;
}

// The octet behind the RR message in hand (where its length octet points):
// GPRS resumption (high nibble 0xC) with its ACK bit sets the status. An
// octet outside the received block is not read and changes nothing.
void rrm80_21GetGprsResumptionStatus() {
  enum : u8 { IEI_GPRS_RESUMPTION = 0xC0, ACK = 0x01, HEAD = 2 };
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  const u32 vl_Body = m != nullptr && m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  if (vl_Body < HEAD) return;
  const u8* b = rrm_BodyAs<const u8>(const_cast<T_FsmMsg*>(m));
  // With a length octet of 3 the octet wanted is number 5, so the body must have at least six.
  const u32 vl_At = HEAD + b[1];
  if (vl_At >= vl_Body) return;
  if ((b[vl_At] & 0xF0) == IEI_GPRS_RESUMPTION && (b[vl_At] & ACK) != 0) v_rrm_GprsResumptionStatus = 1;
}

bool rrm80_17BsicSameAsFromNw() {
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  if (m == nullptr || m->v_Length < sizeof(t_MsgHeader) + sizeof(Ph_BsicInd_t)) return false;
  const auto* b = rrm_BodyAs<const Ph_BsicInd_t>(p_rrm_InFsmMsgPtr);
  const u8 vl_Bsic = b->Bsic & 0x3F;
  const T_cell_info* c = rrm_FindCell(b->Arfcn);
  const u8 vl_FromNw = c != nullptr ? c->bsic_recieved_from_nw : u8{255};
  const T_cell_info* s = p_rrm_CampedCellPtr;
  // A camped cell with PBCCH demands an exact match. An unknown cell keeps 255, which no six-bit
  // BSIC equals, so the answer is then false.
  if (s != nullptr && rrm80_02PbcchPresentInCell(s)) return vl_Bsic == vl_FromNw;
  if (v_rrm_PccoRecd && vl_FromNw != 255) return vl_Bsic == vl_FromNw;
  return (v_rrm_PlmnsPermitted >> (vl_Bsic >> 3) & 1) != 0;
}

// Rewrites the neighbour rows for use on CCCH; the camped row is left alone. Coming from PCCCH,
// the GPRS bar criteria are folded into the ordinary bar flag and the PCCCH parameters are
// converted or cleared.
void rrm80_23ConvertReselParamfromI52toI51() {
  const bool vl_FromPbcch = v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH;
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i) {
    T_cell_info& c = a_rrm_CellList[i];
    if (&c == p_rrm_CampedCellPtr) continue;
    if (vl_FromPbcch) {
      c.cell_reselect_offset = 0;
      c.cell_bar_qualify = 0;
      const bool vl_Params = c.GprsReselParamRecvFlag;
      if (vl_Params && (c.cell_bar_access_2 || c.exc_acc)) {
        c.flags |= RRM_CELL_BAR_ACCESS;
      } else {
        c.flags &= static_cast<u16>(~RRM_CELL_BAR_ACCESS);
      }
      // The code counts steps of 10 on PCCCH and of 20 on CCCH, as the limits in CountDown show.
      // Code 5 means 10 * 5 + 10 = 60 and becomes 2, which is 20 * 2 + 20 = 60. Codes 0 and 1
      // become 0.
      c.penalty_time = vl_Params && c.penalty_time != 1 ? static_cast<u8>((c.penalty_time - 1) / 2) : 0;
      // Of the flags octet only these three stay.
      const u8 vl_Pbcch = c.PbcchPresentFlag, vl_Recv = c.GprsReselParamRecvFlag, vl_Bar = c.cell_bar_access_2;
      c.Si13PositionKnownFlag = c.Si8GprsIndicatorFlag = c.Si7GprsIndicatorFlag = 0;
      c.Si4GprsIndicatorFlag = c.Si3GprsIndicatorFlag = 0;
      c.PbcchPresentFlag = vl_Pbcch;
      c.GprsReselParamRecvFlag = vl_Recv;
      c.cell_bar_access_2 = vl_Bar;
    }
    // What is known of a neighbour's PBCCH is dropped unless a network command supplied it; the
    // old cell keeps its own.
    if (c.bcch_arfcn != v_rrm_OldCellArfcn && !v_rrm_PccoRecd && !v_rrm_GprsParamRecdInPmo) {
      c.PbcchPresentFlag = 0;
      c.pbcch_location = c.psi1_repeat_period = c.bsic_recieved_from_nw = 255;
    }
  }
}

void rrm80_24CalculateAndStartNonDrxTimer() {}
