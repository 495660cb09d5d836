// Packet layer-1 requests of RR: packet idle on CCCH and on PBCCH/PCCCH
// with their split paging, PSI and SI decoding, neighbour BCCH and SCH
// reading, interference, extended and NC measurements, the return to the
// old cell.
#include <cstring>

#include "rrm40gprs.h"

// Turns RR's view of the camped cell into layer-1 requests for packet idle, system information
// decoding and measurements. The two packet idle functions do most of the work: they record the
// new camped state, compute the paging blocks, choose what to decode and describe the carriers.
// Small helpers fill the substructures both share. The measurement requests draw on the lists
// stored from PSI4, PSI5 or a measurement order. Several steps read reception flags or acquisition
// state that the same function resets later, so their order matters.
u16 v_rrm_sysinfo_Flags;
// Goes out unchanged as NC_Mode in rrm71_05; the reporting periods are filled in only when it is
// 1.
u8 v_rrm_SendNcReport;
// Number of s_rrm_SyncResult entries to put in the SCH request; rrm71_08 uses at most six.
u8 v_rrm_ExtMeasFreqRequested;
u8 v_rrm_BsicForExtMeasRecd;
// FreqIndex in each entry points into the extended frequency list in force, so that list must not
// change between filling these entries and sending the SCH request.
t_rrm_SyncResult s_rrm_SyncResult[6];

namespace {

constexpr u32 GD_IDLE51_MODE = 0x0C470200, GD_IDLE52_MODE = 0x0C470300, GD_OLD_CELL = 0x0C470A00,
              GD_NO_KC = 0x0C470001;
enum : u8 { RRM_PCCCH = 2, RRM_CCCH = 1, RRM_SPLIT_CODE = 8, RRM_SPLIT_CCCH_MAX = 32 };
// Bits of SI_ToDecode. RRM_SI13_UNKNOWN is the normal and extended bits together (0x0200 |
// 0x0400), so layer 1 looks in both places.
enum : u16 {
  RRM_SI_BASIC = 0x0033, RRM_SI_2BIS = 0x0004, RRM_SI_2TER = 0x0008, RRM_SI_7_8 = 0x00C0, RRM_SI13_NORM = 0x0200,
  RRM_SI13_EXT = 0x0400, RRM_SI13_UNKNOWN = 0x0600,
};

template <typename T>
T* Build(t_OperationType vp_Op) {
  return rrm_Build<T>(vp_Op, RRM_DEST_L1);
}

T_radio_freq_no CampedArfcn() { return p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE; }

// Marks one paging block; a word or bit outside the map is dropped rather than written past its
// end.
void SetBit(u16* pp_Map, u16 vp_Word, u16 vp_Bit) {
  if (vp_Word >= std::size(t_l1a_SplitPagingParam{}.PagingBitMap) || vp_Bit >= 16) return;
  pp_Map[vp_Word] = static_cast<u16>(pp_Map[vp_Word] | 1u << vp_Bit);
}

u16 Max(u16 a, u16 b) { return a > b ? a : b; }

// Returns the channel count used as a divisor by the split paging formulas. A count of 0 is
// reported and replaced by 1 to avoid dividing by zero.
u8 Kc(u8 vp_Channel) {
  const u8 vl_Kc = rrm80_09CalulateKC(vp_Channel);
  if (vl_Kc != 0) return vl_Kc;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_KC);
  return 1;
}

// GSM 05.02 split paging on the 51-multiframe CCCH.
u16 CcchSplitPaging(t_l1a_SplitPagingParam* pp_Param) {
  u16 vl_Split = rrm80_15SplitPgCycle(RRM_SPLIT_CODE);
  if (vl_Split > RRM_SPLIT_CCCH_MAX) vl_Split = RRM_SPLIT_CCCH_MAX;
  const u16 M = rrm80_08CalculateM(RRM_CCCH), KC = Kc(RRM_CCCH), I = rrm80_10CalculateImsiMod1000();
  u16 N = rrm52_37GetNbOfPageBlocks();
  if (N == 0) N = 1;
  // The paging blocks in one multiframe; the M blocks of the cycle cover 64 multiframes, one map
  // word each.
  const u16 B = static_cast<u16>(M / 64);
  for (u16 m = 0; m < (M < vl_Split ? M : vl_Split); ++m) {
    // Max keeps the offsets distinct when the split value exceeds M, where m * M / split would
    // repeat. Example: M = 576, split 32, I = 123, KC = 1, N = 9 and m = 3 give 117 + 6 + 54 =
    // 177. With B = 9 that is word 19, block 6, and with no reserved blocks bit 7.
    const u16 vl_Pg = static_cast<u16>(((I / (KC * N)) * N + I % N + Max(static_cast<u16>(m * M / vl_Split), m)) % M);
    SetBit(pp_Param->PagingBitMap, static_cast<u16>(vl_Pg / B), static_cast<u16>(vl_Pg % B + v_rrm_BsAgBlksRes + 1));
  }
  return vl_Split;
}

// The same on the 52-multiframe PCCCH; the PCCCH group of the mobile.
u16 PccchSplitPaging(t_l1a_SplitPagingParam* pp_Param, u8* pp_Group) {
  const u16 vl_Split = rrm80_15SplitPgCycle(RRM_SPLIT_CODE);
  const u16 M = rrm80_08CalculateM(RRM_PCCCH), KC = Kc(RRM_PCCCH), I = rrm80_10CalculateImsiMod1000();
  const u16 B = static_cast<u16>(M / 64);
  const u8 vl_Row = rrm80_PccchRow();
  for (u16 m = 0; m < (M < vl_Split ? M : vl_Split); ++m) {
    // I / KC sets the mobile's starting block while the remainder I % KC is its PCCCH group, so I
    // = 123 with KC = 2 starts from 61 in group 1.
    const u16 vl_Pg = static_cast<u16>((I / KC + Max(static_cast<u16>(m * M / vl_Split), m)) % M);
    const u16 vl_Index = static_cast<u16>(vl_Pg % B);
    // The position within the multiframe is not the bit number: the table row gives the radio
    // block that carries the position-th paging block.
    SetBit(pp_Param->PagingBitMap, static_cast<u16>(vl_Pg / B), vl_Index < 11 ? v_rrm_BlkPagePccch[vl_Row][vl_Index] : 0);
  }
  *pp_Group = static_cast<u8>(I % KC);
  return vl_Split;
}

// The GSM paging values of packet idle on CCCH.
void GsmPaging(t_l1a_CCCH_Desc* pp_Ccch, t_l1a_NormalPagingParam* pp_Normal) {
  const u16 vl_N = rrm52_37GetNbOfPageBlocks();
  // W1 yields both the CCCH group (W1 / N) and the paging group (W1 % N). With N = 36, W1 = 50 and
  // a BS_PA_MFRMS value of 2, the CCCH group is 1 and the paging group 14; at 36 / 4 = 9 blocks
  // per multiframe that is multiframe 1, block 5.
  const u16 vl_W1 = rrm52_38GetTmpValueW1(vl_N);
  if (vl_N != 0) {
    const u16 vl_Group = vl_W1 % vl_N;
    const u16 vl_PerMultiframe = static_cast<u16>(vl_N / ((v_rrm_BaPaMfrms & 7) + 2));
    // Callers using split paging pass null here, as they have no normal paging position to fill
    // in.
    if (pp_Normal != nullptr && vl_PerMultiframe != 0) {
      pp_Normal->NoMulti51Pch = static_cast<u8>(vl_Group / vl_PerMultiframe);
      pp_Normal->IdxBlocPch = static_cast<u8>(vl_Group % vl_PerMultiframe);
    }
  }
  pp_Ccch->BsAgBlkRes = v_rrm_BsAgBlksRes;
  // The CCCH configuration sits above bit 4 and the CCCH group below it.
  pp_Ccch->CchCnfGrp = static_cast<u8>(v_rrm_CcchConf << 5 | (vl_N != 0 ? vl_W1 / vl_N : 0));
  pp_Ccch->BsPaMfrms = v_rrm_BaPaMfrms;
}

void PowerControl(t_l1a_GlobalPowerControlParam* pp_Pc, bool vp_WithPb) {
  pp_Pc->Alpha = v_rrm_Alpha;
  pp_Pc->T_AVG_W = v_rrm_TavgW;
  pp_Pc->T_AVG_T = v_rrm_TavgT;
  if (vp_WithPb) pp_Pc->Pb = v_rrm_Pb;
  pp_Pc->PC_MeasChan = v_rrm_PcMeasChan;
  pp_Pc->N_AVG_I = v_rrm_NavgI;
}

// Network control orders 1 and 2 both become mode 1 with the stored reporting periods; otherwise
// the mode is 0 and the periods are 0xFF.
void NcParams(t_l1a_NC_MeasParam* pp_Nc) {
  if (rrm80_11IsNetworkCtrlOrder(1) || rrm80_11IsNetworkCtrlOrder(2)) {
    pp_Nc->NC_Mode = 1;
    pp_Nc->NC_ReportingPeriod_I = s_rrm_NcParamStruct.NcRepPeriodI;
    pp_Nc->NC_ReportingPeriod_T = s_rrm_NcParamStruct.NcRepPeriodT;
  } else {
    pp_Nc->NC_Mode = 0;
    pp_Nc->NC_ReportingPeriod_I = pp_Nc->NC_ReportingPeriod_T = 0xFF;
  }
}

u16 Si13Position() {
  return p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->si13_location ? RRM_SI13_EXT : RRM_SI13_NORM;
}

// The stored SI2 counts only while its reception flag is set, so this must be asked before
// v_rrm_ReceivedSysinfoFlags is cleared.
bool Si2HasExtInd() {
  return (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI2) != 0 && (a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] & 0x20) != 0;
}
bool Si2terInd() { return p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->si2terind; }

// Joins the byte maps into 16-bit words with the lower-indexed byte in the low half: bytes 0x34,
// 0x12 become 0x1234.
void LrHrMaps(t_l1a_PSI_Decoding* pp_Dec) {
  pp_Dec->PSI_HR_BitMap = static_cast<u16>(a_rrm_HrBitMap[1] << 8 | a_rrm_HrBitMap[0]);
  for (u8 k = 0; k < 4; ++k) {
    pp_Dec->PSI_LR_BitMap[k] = static_cast<u16>(a_rrm_LrBitMap[2 * k + 1] << 8 | a_rrm_LrBitMap[2 * k]);
  }
}

// Describes a carrier without hopping, shown by 0xFF in Maio and Hsn. The band is ORed into
// FreqBand, so the caller must have cleared that field first.
void SingleCarrier(t_l1a_FreqAlloc* pp_Alloc, T_radio_freq_no vp_Arfcn) {
  pp_Alloc->Maio = pp_Alloc->Hsn = 0xFF;
  pp_Alloc->NbFreq = 1;
  pp_Alloc->MA[0] = vp_Arfcn;
  pp_Alloc->FreqBand = static_cast<u8>(pp_Alloc->FreqBand | rrm64_06ArfcnInWhichBand(vp_Arfcn));
}

// A hopping carrier from the GPRS MA table entry of the MA number (the
// first entry for vp_First); false when none matches.
bool Hopping(t_l1a_FreqAlloc* pp_Alloc, u8 vp_Maio, bool vp_First, u8 vp_MaNumber) {
  const t_GprsMATable& t = s_rrm_GprsMATable;
  for (u8 i = 0; i < t.NumEntries && i < RRM_MA_MAX; ++i) {
    // With vp_First the number is ignored and the first table entry is taken, as PbcchCarrier
    // does.
    if (!vp_First && t.s_Ma[i].MaNumber != vp_MaNumber) continue;
    pp_Alloc->Maio = vp_Maio;
    pp_Alloc->Hsn = t.s_Ma[i].HSN;
    pp_Alloc->NbFreq = t.s_Ma[i].NbFreq < RRM_MA_FREQS ? t.s_Ma[i].NbFreq : u8{RRM_MA_FREQS};
    for (u8 f = 0; f < pp_Alloc->NbFreq; ++f) {
      pp_Alloc->MA[f] = t.s_Ma[i].FreqList[f];
      // The band bits of all frequencies accumulate, so a list spanning two bands has both set.
      pp_Alloc->FreqBand = static_cast<u8>(pp_Alloc->FreqBand | rrm64_06ArfcnInWhichBand(t.s_Ma[i].FreqList[f]));
    }
    return true;
  }
  return false;
}

// Flag 0 puts the PBCCH on the BCCH carrier. Any flag not listed leaves the allocation as
// ResetAlloc set it, with no frequencies.
void PbcchCarrier(t_l1a_FreqAlloc* pp_Alloc) {
  switch (v_rrm_ArfcnFlag) {
    case 0: SingleCarrier(pp_Alloc, CampedArfcn()); break;
    case RRM_ARFCN_GIVEN: SingleCarrier(pp_Alloc, v_rrm_ARFCN); break;
    case RRM_MAIO_GIVEN: Hopping(pp_Alloc, v_rrm_MAOI, true, 0); break;
    default: break;
  }
}

// Must run before a carrier is filled in, because the fill functions only add bits to FreqBand.
void ResetAlloc(t_l1a_FreqAlloc* pp_Alloc) {
  pp_Alloc->Maio = pp_Alloc->Hsn = 0xFF;
  pp_Alloc->FreqBand = 0;
  pp_Alloc->NbFreq = 0;
  std::memset(pp_Alloc->MA, 0xFF, sizeof pp_Alloc->MA);
}

// The PCCCH description holding the timeslot of the PCCCH group.
void PccchCarrier(t_l1a_Ph_PackIdle52Req* b, u8 vp_Group) {
  u8 vl_Seen = 0;
  for (u8 i = 0; i < s_rrm_PccchDesc.NumEntries && i < RRM_PCCCH_MAX; ++i) {
    const auto& e = s_rrm_PccchDesc.s_PccchList[i];
    const u8 vl_Map = e.Type == 0 ? e.s_PccchElem.s_Fixed.TimeSlot : e.s_PccchElem.s_Hop.TimeSlot;
    for (u8 tn = 0; tn < 8; ++tn) {
      if (!(vl_Map & (0x80 >> tn))) continue;
      // Groups are numbered by counting the set timeslot bits across all descriptions, with 0x80
      // as timeslot 0. If the first map is 0x41, group 0 is timeslot 1, group 1 is timeslot 7 and
      // group 2 is the first timeslot of the next description.
      if (vl_Seen++ != vp_Group) continue;
      b->TimeSlot_PCCCH = tn;
      if (e.Type == 0) {
        b->Tsc_PCCCH = e.s_PccchElem.s_Fixed.Tsc;
        SingleCarrier(&b->FreqAlloc_PCCCH, e.s_PccchElem.s_Fixed.Arfcn);
      } else {
        b->Tsc_PCCCH = e.s_PccchElem.s_Hop.Tsc;
        b->FreqAlloc_PCCCH.Maio = e.s_PccchElem.s_Hop.Maio;
        Hopping(&b->FreqAlloc_PCCCH, e.s_PccchElem.s_Hop.Maio, false, e.s_PccchElem.s_Hop.MaNumber);
      }
      return;
    }
  }
}

// What packet idle on either channel begins with.
void CommonStart(u16* pp_Arfcn) {
  if (v_rrm_BaListNoService == 1) v_rrm_BaListNoService = 0;
  const T_radio_freq_no vl_Arfcn = CampedArfcn();
  v_rrm_FreqBandInUse = rrm64_06ArfcnInWhichBand(vl_Arfcn);
  *pp_Arfcn = vl_Arfcn;
}

// Drops the dedicated-mode neighbour list head, the last requested carrier and the power campaign
// mark, which belong to the state being left.
void CommonEnd() {
  s_rrm_DedicatedBaCells.rf_nei_cell_channels[0] = RRM_ARFCN_NONE;
  v_rrm_LastReqArfcn = RRM_ARFCN_NONE;
  v_rrm_PowerCampaignOccur = 0;
}

}  // namespace

// Reads the stored SI4, so the answer holds only for the cell that block came from.
bool rrm40_27Si7And8Present() { return (a_rrm_CampedSysinfo[RRM_SLOT_SI4][9] & 0x80) != 0; }

// Mode 1 is packet idle with paging on CCCH, mode 2 normal camping while SI13 is awaited, and mode
// 3 reads system information without paging. Each mode sets the camped status, reception flags or
// acquisition state as far as it changes them, and the SI bits gathered on the way are written to
// the request at the end.
void rrm71_02CrePackIdle51Req(u8 vp_I51Mode) {
  v_rrm_StateIdlReqSi13 = 1;
  auto* b = Build<t_l1a_Ph_PackIdle51Req>(PH_PACK_IDLE_51_REQ);
  CommonStart(&b->Arfcn);
  const T_radio_freq_no vl_Arfcn = CampedArfcn();
  if (vl_Arfcn != v_rrm_CurrentCellArfcn) {
    v_rrm_CurrentCellArfcn = vl_Arfcn;
    // On a change of cell 0xFF makes the GPRS cell parameters unknown. Mode 1 keeps them, mode 2
    // resets them, and mode 3 resets them unless a complete acquisition is running with SI13 not
    // yet received. This needs the flags as they were before mode 3 resets them below.
    const bool vl_KeepDuringAcq =
        v_rrm_AcqInProgress == RRM_ACQ_SI_COMPLETE && !(v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI13);
    if (vp_I51Mode == 2 || (vp_I51Mode == 3 && !vl_KeepDuringAcq)) v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = 0xFF;
  }
  CommonEnd();
  std::memset(&b->SplitPagingParam, 0, sizeof b->SplitPagingParam);
  b->SI_Decoding.SI_ToDecode = 0;
  // Pb stays 0xFF on CCCH, since PowerControl is called there without it.
  b->GlobalPowerControlParam.Pb = 0xFF;
  u16 vl_Si = 0;
  switch (vp_I51Mode) {
    case 1: {
      const bool vl_NonDrx = v_rrm_NonDrxFlags != 0;
      const bool vl_Split = v_rrm_SpgcCcchSup == 1 && !rrm80_01IsGmmState(1);
      // Actions 0 and 2 are split paging in DRX and non-DRX, 1 and 3 the same for normal paging; 4
      // is used where no paging is read.
      b->PagingAction = vl_Split ? (vl_NonDrx ? 2 : 0) : (vl_NonDrx ? 3 : 1);
      GsmPaging(&b->CCCH_Desc, vl_Split ? nullptr : &b->NormalPagingParam);
      if (vl_Split) b->SplitPagingParam.Split_PG_Cycle = CcchSplitPaging(&b->SplitPagingParam);
      PowerControl(&b->GlobalPowerControlParam, false);
      rrm80_23ConvertReselParamfromI52toI51();
      v_rrm_CampedStatus = RRM_PACKET_IDLE_CCCH;
      vl_Si = Si13Position();
      if (v_rrm_AcqInProgress != RRM_ACQ_NONE) {
        // During an acquisition the SI messages gathered in v_rrm_sysinfo_Flags are requested
        // along with SI13.
        vl_Si = static_cast<u16>(vl_Si | v_rrm_sysinfo_Flags);
        if (v_rrm_AcqInProgress == RRM_ACQ_SI2 || v_rrm_AcqInProgress == RRM_ACQ_SI_COMPLETE) {
          if (rrm60_53IsSysInfoBisSupported() && Si2HasExtInd()) vl_Si |= RRM_SI_2BIS;
          if (rrm60_54IsSysInfoTerSupported() && Si2terInd()) vl_Si |= RRM_SI_2TER;
        }
      }
      v_rrm_LastIdleCampedArfcn = vl_Arfcn;
      NcParams(&b->NC_MeasParam);
      v_rrm_PSI_1_13_RECEIPT = 1;
      break;
    }
    case 2:
      b->PagingAction = v_rrm_NonDrxFlags != 0 ? 3 : 1;
      v_rrm_BcchChangeMark = 0xFF;
      GsmPaging(&b->CCCH_Desc, &b->NormalPagingParam);
      rrm80_23ConvertReselParamfromI52toI51();
      v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
      // v_rrm_SysinfoL1IsDecoding mirrors the request, 0x20 for SI2bis and 0x80 for SI2ter. Both
      // branches write the bit so that none is left over from the previous cell.
      if (rrm60_53IsSysInfoBisSupported() && Si2HasExtInd()) {
        vl_Si |= RRM_SI_2BIS;
        v_rrm_SysinfoL1IsDecoding |= 0x20;
      } else {
        v_rrm_SysinfoL1IsDecoding = static_cast<u8>(v_rrm_SysinfoL1IsDecoding & ~0x20);
      }
      if (rrm60_54IsSysInfoTerSupported() && Si2terInd()) {
        vl_Si |= RRM_SI_2TER;
        v_rrm_SysinfoL1IsDecoding |= 0x80;
      } else {
        v_rrm_SysinfoL1IsDecoding = static_cast<u8>(v_rrm_SysinfoL1IsDecoding & ~0x80);
      }
      // With SI2bis, SI2ter, SI7/SI8 and SI13 in the normal position the mask comes to 0x02FF.
      vl_Si = static_cast<u16>(vl_Si | RRM_SI_BASIC | (rrm40_27Si7And8Present() ? RRM_SI_7_8 : 0) | Si13Position());
      // Cleared only now, because Si2HasExtInd above still needs the SI2 flag.
      v_rrm_ReceivedSysinfoFlags = 0;
      b->NC_MeasParam.NC_Mode = b->NC_MeasParam.NC_ReportingPeriod_I = b->NC_MeasParam.NC_ReportingPeriod_T = 0;
      rrm51_09StartTimer(T_RRM_WAITING_FOR_SI13);
      break;
    case 3:
      b->PagingAction = 4;
      b->CCCH_Desc = {0, 0, 0, 0xFF};
      if (rrm60_53IsSysInfoBisSupported()) v_rrm_SysinfoL1IsDecoding = static_cast<u8>(v_rrm_SysinfoL1IsDecoding & ~0x20);
      if (rrm60_54IsSysInfoTerSupported()) v_rrm_SysinfoL1IsDecoding = static_cast<u8>(v_rrm_SysinfoL1IsDecoding & ~0x80);
      vl_Si = static_cast<u16>(RRM_SI_BASIC | (rrm40_27Si7And8Present() ? RRM_SI_7_8 : 0));
      // Until the position of SI13 is known for this cell, both possible positions are requested.
      if (p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->Si13PositionKnownFlag) {
        vl_Si |= Si13Position();
      } else {
        vl_Si |= RRM_SI13_UNKNOWN;
      }
      // An SI13 already received during a complete acquisition stays valid and only the other
      // flags are dropped. The test must come before the acquisition flag is set to RRM_ACQ_NONE
      // below.
      if (v_rrm_AcqInProgress == RRM_ACQ_SI_COMPLETE && (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI13)) {
        v_rrm_ReceivedSysinfoFlags = RRM_SI_FLAG_SI13;
      } else {
        v_rrm_ReceivedSysinfoFlags = 0;
      }
      v_rrm_sysinfo_Flags = 0;
      rrm40_25SetAcqFlag(RRM_ACQ_NONE);
      b->NC_MeasParam.NC_Mode = b->NC_MeasParam.NC_ReportingPeriod_I = b->NC_MeasParam.NC_ReportingPeriod_T = 0;
      break;
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_IDLE51_MODE); break;
  }
  b->SI_Decoding.SI_ToDecode = vl_Si;
  b->SI_Decoding.SI_DecodingMode = 1;
  rrm51_04PutMessageBuffer();
  rrm63_71CellListTrace();
}

// Modes 2 and 4 camp on PCCCH with split paging; modes 1 and 3 only read PSI, with paging action
// 4. Mode 3 starts a full PSI acquisition and so sends the PCCCH organisation as 0xFF, while mode
// 1 uses the values already stored.
void rrm71_03CrePackIdle52Req(u8 vp_I52Mode, u8 vp_StartPsi1) {
  auto* b = Build<t_l1a_Ph_PackIdle52Req>(PH_PACK_IDLE_52_REQ);
  const bool vl_NoPaging = vp_I52Mode == 1 || vp_I52Mode == 3;
  b->PagingAction = vl_NoPaging ? 4 : (v_rrm_NonDrxFlags != 0 ? 2 : 0);
  // The value 2 is an internal variant of 1: layer 1 sees 1, and the paging branch also uses it to
  // choose decoding mode 3.
  b->Start_PSI1 = vp_StartPsi1 == 2 ? 1 : vp_StartPsi1;
  CommonStart(&b->Arfcn);
  const T_radio_freq_no vl_Arfcn = CampedArfcn();
  if (vl_Arfcn != v_rrm_CurrentCellArfcn) {
    v_rrm_CurrentCellArfcn = vl_Arfcn;
    v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = 0xFF;
  }
  CommonEnd();
  std::memset(&b->SplitPagingParam, 0, sizeof b->SplitPagingParam);
  b->PSI_Decoding = {};
  b->TimeSlot_PBCCH = b->Tsc_PBCCH = b->TimeSlot_PCCCH = b->Tsc_PCCCH = 0;
  ResetAlloc(&b->FreqAlloc_PBCCH);
  ResetAlloc(&b->FreqAlloc_PCCCH);
  T_cell_info* c = p_rrm_CampedCellPtr;
  const u8 vl_PbcchTn = c != nullptr ? c->pbcch_location : 0;
  if (!vl_NoPaging && (vp_I52Mode == 2 || vp_I52Mode == 4)) {
    v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
    v_rrm_LastIdleCampedArfcn = vl_Arfcn;
    // The PBCCH block count is sent less one, so 4 blocks go out as 3.
    b->PCCCH_Org = {static_cast<u8>(v_rrm_BsPbcchBlks - 1), v_rrm_BsPagBlksRes, v_rrm_BsPrachBlks, 0xFF};
    u8 vl_Group = 0;
    b->SplitPagingParam.Split_PG_Cycle = PccchSplitPaging(&b->SplitPagingParam, &vl_Group);
    b->PSI_Param = {c != nullptr ? c->psi1_repeat_period : u8{0xFF}, v_rrm_PsiCountHr, v_rrm_PsiCountLr, 0xFF};
    if (vp_StartPsi1 == 2) {
      b->PSI_Decoding.PSI_DecodingMode = 3;
      b->PSI_Decoding.PSI_ToDecode = vp_I52Mode == 4 ? 1 : 0;
    } else {
      b->PSI_Decoding.PSI_DecodingMode = 1;
      b->PSI_Decoding.PSI_ToDecode = vp_I52Mode == 4 ? 1 : 2;
    }
    // The bitmaps are reset before LrHrMaps copies them, except for decode value 1, which
    // continues with the PSIs already marked.
    if (b->PSI_Decoding.PSI_ToDecode != 1) rrm40_88ResetLrHrBitMap();
    LrHrMaps(&b->PSI_Decoding);
    b->TimeSlot_PBCCH = vl_PbcchTn;
    b->Tsc_PBCCH = v_rrm_Tsc;
    PbcchCarrier(&b->FreqAlloc_PBCCH);
    // Uses the group computed by PccchSplitPaging, so it has to follow that call.
    PccchCarrier(b, vl_Group);
    PowerControl(&b->GlobalPowerControlParam, true);
    NcParams(&b->NC_MeasParam);
    b->Start_PSI1 = 1;
    GsmPaging(&b->CCCH_Desc, &b->NormalPagingParam);
  } else {
    if (vp_I52Mode == 3) {
      rrm40_18ResetPsiRcvFlags();
      rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
      rrm40_62InitPartialAck();
      b->PCCCH_Org = {0xFF, 0xFF, 0xFF, 0xFF};
      b->PSI_Param = {c != nullptr ? c->psi1_repeat_period : u8{0xFF}, 0xFF, 0xFF, 0xFF};
      b->PSI_Decoding.PSI_ToDecode = 2;
    } else if (vp_I52Mode == 1) {
      b->PCCCH_Org = {static_cast<u8>(v_rrm_BsPbcchBlks - 1), v_rrm_BsPagBlksRes, v_rrm_BsPrachBlks, 0xFF};
      b->PSI_Param = {v_rrm_Psi1RepeatPeriod, v_rrm_PsiCountHr, v_rrm_PsiCountLr, 0xFF};
      b->PSI_Decoding.PSI_ToDecode = 0;
      LrHrMaps(&b->PSI_Decoding);
    } else {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_IDLE52_MODE);
    }
    b->PSI_Decoding.PSI_DecodingMode = 3;
    // No PCCCH is chosen in these modes, so its timeslot, training sequence and carrier are those
    // of the PBCCH.
    b->TimeSlot_PBCCH = b->TimeSlot_PCCCH = vl_PbcchTn;
    b->Tsc_PBCCH = b->Tsc_PCCCH = v_rrm_Tsc;
    PbcchCarrier(&b->FreqAlloc_PBCCH);
    PbcchCarrier(&b->FreqAlloc_PCCCH);
    // In mode 3 on a cell with PBCCH only Pb is supplied; the other power control values are not
    // written here.
    if (c != nullptr && c->PbcchPresentFlag && vp_I52Mode == 3) {
      b->GlobalPowerControlParam.Pb = v_rrm_Pb;
    } else {
      PowerControl(&b->GlobalPowerControlParam, true);
    }
    b->NC_MeasParam = {0, 0xFF, 0xFF, 0xFF};
  }
  rrm51_04PutMessageBuffer();
  rrm63_71CellListTrace();
}

void rrm71_06CrePackPsiDecodeReq(u8 vp_PsiDecodingMode, u8 vp_PsiToDecode) {
  // Values 2 and 3 start a new collection, so the bitmaps are reset before they are copied into
  // the request.
  if (vp_PsiToDecode == 2 || vp_PsiToDecode == 3) rrm40_88ResetLrHrBitMap();
  auto* b = Build<t_l1a_Ph_PackPsiDecodeReq>(PH_PACK_PSI_DECODE_REQ);
  b->PSI_Decoding.PSI_DecodingMode = vp_PsiDecodingMode;
  b->PSI_Decoding.PSI_ToDecode = vp_PsiToDecode;
  LrHrMaps(&b->PSI_Decoding);
  rrm51_04PutMessageBuffer();
}

// Returns false with nothing sent when layer 1 cannot take a decode request or RR is in s_rrm_Wae;
// the caller must then ask again later.
bool rrm71_09CrePackSiDecodeReq(u8 vp_SiDecodingMode, u16 vp_SiToDecode) {
  if (!rrm40_91CanL1HandleDecodeReq() || rrm_ActiveState() == s_rrm_Wae) return false;
  auto* b = Build<t_l1a_Ph_PackSiDecodeReq>(PH_PACK_SI_DECODE_REQ);
  b->SI_Decoding.SI_ToDecode = vp_SiToDecode;
  b->SI_Decoding.SI_DecodingMode = vp_SiDecodingMode;
  rrm51_04PutMessageBuffer();
  return true;
}

void rrm71_07CrePackReadNearBcchReq(u16 vp_SiToDecode) {
  auto* b = Build<t_l1a_Ph_PackReadNearBcchReq>(PH_PACK_READ_NEAR_BCCH_REQ);
  b->Arfcn = p_rrm_SearchedCellPtr != nullptr ? p_rrm_SearchedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  b->SI_ToDecode = vp_SiToDecode;
  rrm51_04PutMessageBuffer();
}

namespace {
// The extended parameters in force: a measurement order's, else PSI5's.
const t_rrm_ExtParamStruct* ExtSource() {
  // A valid measurement order takes precedence over PSI5; null means neither supplies extended
  // measurement parameters.
  if (v_rrm_PmoValidForExtMeas == 1) return &s_rrm_PackMeasOrder;
  return s_rrm_Psi5Msg.ExtMeasFlag == 1 ? &s_rrm_Psi5Msg.s_rrm_ExtParamStruct : nullptr;
}
}  // namespace

void rrm71_08CrePackSchReq() {
  auto* b = Build<t_l1a_Ph_PackSchReq>(PH_PACK_SCH_REQ);
  // Unused positions must read as no carrier, since only the first n are filled below.
  for (auto& a : b->ArfcnList_SCH) a = RRM_ARFCN_NONE;
  // A new SCH request starts a new count of received BSICs.
  v_rrm_BsicForExtMeasRecd = 0;
  const u8 n = v_rrm_ExtMeasFreqRequested < 6 ? v_rrm_ExtMeasFreqRequested : 6;
  b->NbMeas_SCH = n;
  const t_rrm_ExtParamStruct* s = v_rrm_PmoValidForExtMeas == 1 ? &s_rrm_PackMeasOrder : &s_rrm_Psi5Msg.s_rrm_ExtParamStruct;
  for (u8 i = 0; i < n; ++i) {
    const u8 k = s_rrm_SyncResult[i].FreqIndex;
    b->ArfcnList_SCH[i] = k < RRM_EXT_FREQS ? s->ExtFreqList[k] : RRM_ARFCN_NONE;
  }
  rrm51_04PutMessageBuffer();
}

void rrm71_01CrePackExtMeasReq() {
  const t_rrm_ExtParamStruct* s = ExtSource();
  if (s == nullptr) return;
  auto* b = &Build<t_l1a_Ph_PackExtMeasReq>(PH_PACK_EXT_MEAS_REQ)->ExtMeasParam;
  // The interference carrier is an index into the frequency list and counts only for report type 2
  // with its flag set and the index in range.
  const bool vl_Int = s->ExtRepType == 2 && s->u.s_Int.IntFreqFlag == 1 && s->u.s_Int.IntFreq < RRM_EXT_FREQS;
  b->IntArfcn_EM = vl_Int ? s->ExtFreqList[s->u.s_Int.IntFreq] : RRM_ARFCN_NONE;
  u8 n = 0;
  // A measurement order's list ends at RRM_ARFCN_NONE and has to be counted, while PSI5 carries
  // its own count.
  if (s == &s_rrm_PackMeasOrder) {
    while (n < RRM_EXT_FREQS && s->ExtFreqList[n] != RRM_ARFCN_NONE) ++n;
  } else {
    n = s->NumExtFreq < RRM_EXT_FREQS ? s->NumExtFreq : u8{RRM_EXT_FREQS};
  }
  b->NbMeas_EM = n;
  for (u8 i = 0; i < n; ++i) b->ArfcnList_EM[i] = s->ExtFreqList[i];
  rrm51_04PutMessageBuffer();
}

// Sends one request per PSI4 channel, each built and handed over before the next. The first has
// IntMode 2 and later ones 1, so three channels give 2, 1, 1; an empty list gives a single request
// with IntMode 0.
void rrm71_04CrePackIntMeasReq() {
  // Gives each request the same blank channel, in particular FreqBand 0, to which Hopping and
  // SingleCarrier add their bits.
  auto start = [] {
    auto* b = &Build<t_l1a_Ph_PackIntMeasReq>(PH_PACK_INT_MEAS_REQ)->IntMeasParam;
    std::memset(b->IntChan.FreqAlloc.MA, 0xFF, sizeof b->IntChan.FreqAlloc.MA);
    b->N_AVG_I = v_rrm_NavgI;
    b->IntChan.IntChanId = 0xFF;
    b->IntChan.TimeslotAllocation = 0;
    b->IntChan.FreqAlloc.Maio = b->IntChan.FreqAlloc.Hsn = b->IntChan.FreqAlloc.NbFreq = 0xFF;
    b->IntChan.FreqAlloc.FreqBand = 0;
    return b;
  };
  const t_rrm_Psi4Msg& l = s_rrm_Psi4Msg;
  if (l.ChannelListLength == 0) {
    auto* b = start();
    b->IntMode = 0;
    rrm51_04PutMessageBuffer();
    return;
  }
  for (u8 i = 0; i < l.ChannelListLength && i < RRM_PSI4_LIST; ++i) {
    const auto& ch = l.s_rrm_ChannelListStruct[i];
    auto* b = start();
    b->IntMode = i == 0 ? 2 : 1;
    if (ch.ArfcnFlag == RRM_MAIO_GIVEN) {
      b->IntChan.FreqAlloc.FreqBand = 0;
      if (Hopping(&b->IntChan.FreqAlloc, ch.u.s_Ma.Maio, false, ch.u.s_Ma.MaNumber)) {
        // A hopping channel is identified by its MA number, except 14 and 15, which are sent as
        // 0xFF; a single carrier has 0xFE.
        b->IntChan.IntChanId = ch.u.s_Ma.MaNumber == 14 || ch.u.s_Ma.MaNumber == 15 ? 0xFF : ch.u.s_Ma.MaNumber;
        b->IntChan.TimeslotAllocation = ch.TimeslotAlloc;
      } else {
        b->IntChan.FreqAlloc.Maio = 0xFF;
      }
    } else {
      b->IntChan.IntChanId = 0xFE;
      b->IntChan.TimeslotAllocation = ch.TimeslotAlloc;
      b->IntChan.FreqAlloc.NbFreq = 0;
      SingleCarrier(&b->IntChan.FreqAlloc, ch.u.Arfcn);
      b->IntChan.FreqAlloc.Maio = b->IntChan.FreqAlloc.Hsn = 0xFF;
    }
    rrm51_04PutMessageBuffer();
  }
}

void rrm71_05CrePackNc12MeasReq() {
  auto* b = Build<t_l1a_Ph_PackNc12MeasReq>(PH_PACK_NC12_MEAS_REQ);
  b->NC_MeasParam.NC_Mode = v_rrm_SendNcReport;
  if (v_rrm_SendNcReport == 1) {
    b->NC_MeasParam.NC_ReportingPeriod_I = s_rrm_NcParamStruct.NcRepPeriodI;
    b->NC_MeasParam.NC_ReportingPeriod_T = s_rrm_NcParamStruct.NcRepPeriodT;
  } else {
    b->NC_MeasParam.NC_ReportingPeriod_I = b->NC_MeasParam.NC_ReportingPeriod_T = 0xFF;
  }
  rrm51_04PutMessageBuffer();
}

void rrm71_10CrePackReestablishReq() {
  // Sent before the old cell is looked up, so layer 1 gets the request even if that cell is no
  // longer listed; the camped cell pointer then stays as it was.
  rrm_SendEmpty(PH_PACK_REESTAB_REQ, RRM_DEST_L1);
  T_cell_info* c = rrm_FindCell(v_rrm_OldCellArfcn);
  if (c == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_OLD_CELL);
    return;
  }
  p_rrm_CampedCellPtr = c;
}
