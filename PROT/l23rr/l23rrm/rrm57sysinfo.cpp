// System information of the cells RR reads: the camped cell's store of raw
// blocks with change detection, the parameters copied into RR's globals and
// the cell rows, rest octets read with the L/H convention, the SACCH
// messages of dedicated mode, and the target cell's store.
#include <cstring>

#include "rrm0int.h"
#include "rrm40gprs.h"

// Turns raw broadcast blocks into cell rows and globals. A received CCCH block enters through
// rrm57_09StoreSysinfo, while a target cell's saved blocks are replayed by
// rrm57_48UpdateCampedSysinfo; both end in StoreSysinfo, which finds the cell by ARFCN and
// branches on the message type in octet 2. For the camped store the handlers compare a block with
// its slot in a_rrm_CampedSysinfo before overwriting it, so the slots must stay in step with the
// globals derived from them. SACCH messages come in separately and reuse the SI2 family's slots.
// v_rrm_ReceivedSysinfoFlags gathers what has arrived until rrm57_17SysinfoCompleted finds the set
// whole.
u8 v_rrm_LaParamChanged, v_rrm_PagingParamChanged, v_rrm_CcchConfChanged;
u8 v_rrm_AccessControlClass[2];
Ph_CcchInd_t a_rrm_TargetSysinfoInCcchInd[RRM_SI_SLOTS];
Ph_CcchInd_t a_rrm_TargetSI13InCchInd;
// Bit set of the target slots that hold a block, using the same RRM_SI_FLAG_ bits as the camped
// flags; rrm57_48UpdateCampedSysinfo consumes it and sets it back to 0.
u16 v_rrm_TargetSysinfoFlags;

namespace {

enum : u32 {
  GD_SELECTED_PLMN = 0x0C390800, GD_SI5_TYPE = 0x0C390F00, GD_SI1_NO_CELL = 0x0C393400,
};

constexpr u8 LH_PADDING = 0x2B;

// Rest octets: bits most significant first; a bit is H when it differs from
// the padding pattern; past the end every bit reads as padding (L).
struct t_Rest {
  // The reader keeps a pointer into the caller's block and copies nothing, so the block must
  // outlive it.
  const u8* p_Data;
  u8 v_Size;  // octets
  u16 v_Pos = 0;
  u8 Raw() {
    const u16 p = v_Pos++;
    // The position advances past the end too, so a short block gives absent (L) optional fields
    // instead of reading beyond v_Size.
    if (p / 8 >= v_Size) return LH_PADDING >> (7 - p % 8) & 1;
    return p_Data[p / 8] >> (7 - p % 8) & 1;
  }
  // rrm57_41InterperateLHvalue: 1 for H.
  u8 LH() {
    // The bit position is taken before Raw() moves it on. With the padding 0010 1011, a first
    // octet of 0xAB differs in its top bit alone: the first LH() gives 1 and the next seven give
    // 0.
    const u8 p = static_cast<u8>(v_Pos % 8);
    return Raw() ^ (LH_PADDING >> (7 - p) & 1);
  }
  // rrm57_42DecodeCSN1Param: up to 8 bits.
  u8 Get(u8 n) {
    // Reads plain binary, without the padding comparison: bits 1, 0, 1 give 5. Past the end it
    // therefore returns padding bits, not zeros.
    u8 v = 0;
    for (u8 i = 0; i < n; ++i) v = static_cast<u8>(v << 1 | Raw());
    return v;
  }
  void Skip(u8 n) { v_Pos = static_cast<u16>(v_Pos + n); }
};

bool CampedStore(u8 vp_StoreType) { return vp_StoreType == RRM_STORE_CAMPED; }
// While this holds, the SI3 and SI4 paths of the camped cell leave its stored selection parameters
// alone.
bool InWaeWithPccch() { return rrm_ActiveState() == s_rrm_Wae && v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH; }

void SetFlag(u16 vp_Flag, bool vp_On) {
  v_rrm_ReceivedSysinfoFlags = static_cast<u16>(vp_On ? v_rrm_ReceivedSysinfoFlags | vp_Flag
                                                      : v_rrm_ReceivedSysinfoFlags & ~vp_Flag);
}

// Cell selection parameters (2 octets) into a cell.
void SelectionParams(T_cell_info* pp_Cell, const u8* pp_Octets) {
  // The masks keep the upper bits of both fields, which share their octet with the parameter. The
  // top three bits of the first broadcast octet and the top two of the second are dropped here.
  pp_Cell->ms_txpwr_max_cch = static_cast<u8>((pp_Cell->ms_txpwr_max_cch & 0xE0) | (pp_Octets[0] & 0x1F));
  pp_Cell->rxlev_access_min = static_cast<u8>((pp_Cell->rxlev_access_min & 0xC0) | (pp_Octets[1] & 0x3F));
}

// Clears the reselection offsets a cell without selection parameters has.
void ClearOffsets(T_cell_info* pp_Cell) {
  pp_Cell->cell_reselect_offset = 0;
  pp_Cell->cell_bar_qualify = 0;
  pp_Cell->temporary_offset = 0;
  pp_Cell->penalty_time = 0;
}

// CELL_BAR_ACCESS and class 15 of a cell from its RACH control octets.
void RachBarring(T_cell_info* pp_Cell, const u8* pp_Rach) {
  // Bit 1 of the first RACH octet is the bar bit, and bit 7 of the second is class 15. For octets
  // 0x02 and 0x80 the flag is set and acc15_barred becomes 1.
  pp_Cell->flags = static_cast<u16>((pp_Cell->flags & ~RRM_CELL_BAR_ACCESS) | ((pp_Rach[0] & 0x02) ? RRM_CELL_BAR_ACCESS : 0));
  pp_Cell->acc15_barred = pp_Rach[1] >> 7;
}

// Rest octets of SI4: after the optional CBCH description and mobile
// allocation; null when none are left in the block.
const u8* Si4Rest(const u8* d, u8* pp_Size) {
  // The fixed part of SI4 ends at octet 12. With 0x64 at 13 the position moves to 17; with 0x72
  // there and a length of 2 in octet 18 it moves on by 4 to 21, leaving RRM_SI_SIZE - 21 octets of
  // rest.
  u32 p = 13;
  if (p < RRM_SI_SIZE && d[p] == 0x64) p += 4;
  // The test on p + 1 keeps the read of the length octet inside the block, and the u32 position
  // cannot wrap when a large length is added.
  if (p + 1 < RRM_SI_SIZE && d[p] == 0x72) p += 2u + d[p + 1];  // any length: past the block is none left
  if (p >= RRM_SI_SIZE) return nullptr;
  *pp_Size = static_cast<u8>(RRM_SI_SIZE - p);
  return d + p;
}

// Sets or clears both flags, so a caller has to pass the full state for both channel types, not
// just the one that changed.
u8 DtxFlags(u8 vp_TchF, u8 vp_TchH) {
  if (vp_TchF) rrm_SetFlag(RRM_DTX_ON_TCH_F); else rrm_ClearFlag(RRM_DTX_ON_TCH_F);
  if (vp_TchH) rrm_SetFlag(RRM_DTX_ON_TCH_H); else rrm_ClearFlag(RRM_DTX_ON_TCH_H);
  return 1;
}

// The LAI of the stored SI3, else of SI4; null with neither.
const u8* StoredLai() {
  // A slot counts as filled when its discriminator and type octets match, which a zeroed slot
  // fails. The LAI sits two octets later in SI3 because the cell identity precedes it.
  const u8* s3 = a_rrm_CampedSysinfo[RRM_SLOT_SI3];
  const u8* s4 = a_rrm_CampedSysinfo[RRM_SLOT_SI4];
  if (s3[2] == RRM_MT_SI3 && s3[1] == 0x06) return s3 + 5;
  if (s4[2] == RRM_MT_SI4 && s4[1] == 0x06) return s4 + 3;
  return nullptr;
}

// Pairs the current v_rrm_BandIndicator with the stored PLMN, so the indicator must have been
// decoded from SI1 first; without a stored LAI nothing is recorded.
void RecordBandIndicator() {
  const u8* l = StoredLai();
  if (l != nullptr) rrm64_09UpdatePlmnBandIndList(rrm_LaiPlmn(l), v_rrm_BandIndicator);
}

bool Si1Stored() { return a_rrm_CampedSysinfo[RRM_SLOT_SI1][2] == RRM_MT_SI1; }

void StoreSysinfo(const Ph_CcchInd_t& rp_Ind, u8 vp_StoreType, u8 vp_UpdType);

}  // namespace

// ---------------------------------------------------------------- rest octets

// The GPRS part of the camped cell's SI4: its rest octets, behind the
// optional CBCH description and mobile allocation, when any are left.
void rrm40_74ProcessSi4RestOctets(const u8* pp_Block) {
  T_cell_info* c = p_rrm_CampedCellPtr;
  if (pp_Block == nullptr || c == nullptr || pp_Block[2] != RRM_MT_SI4) return;
  u8 vl_Size = 0;
  const u8* pl_Rest = Si4Rest(pp_Block, &vl_Size);
  if (pl_Rest != nullptr) rrm57_32DecodeSiRestOctets(pl_Rest, vl_Size, c, RRM_MT_SI4);
}

// Returns 0 for an unknown type. For SI3, SI4, SI7 and SI8 it also returns 0 when the block has no
// selection parameters and the cell is not marked GprsReselParamUpdatedI51Flag; the SI3 and SI4
// callers then clear the reselection offsets. Fields that are not used are still read or skipped,
// since the place of each later field depends on them.
u8 rrm57_32DecodeSiRestOctets(const u8* pp_SiRestOctets, u8 vp_Size, T_cell_info* pp_Cell, u8 vp_SysInfoType) {
  t_Rest r{pp_SiRestOctets, vp_Size};
  switch (vp_SysInfoType) {
    case RRM_MT_SI1:
      // The SI1 branch does not touch pp_Cell; its result goes to the global band indicator.
      if (r.LH()) r.Skip(5);
      v_rrm_BandIndicator = r.LH();
      return 1;
    case RRM_MT_SI6:
      if (r.LH()) {
        r.Skip(3);
        // This inner presence bit is plain binary, hence Raw() where the outer ones use LH().
        if (r.Raw()) r.Skip(3);
        r.Skip(1);
      }
      if (r.LH()) r.Skip(2);
      if (r.LH()) r.Skip(11);
      v_rrm_BandIndicator = r.LH();
      return 1;
    case RRM_MT_SI3: case RRM_MT_SI4: case RRM_MT_SI7: case RRM_MT_SI8: break;
    default: return 0;
  }
  u8 vl_Result;
  const bool vl_GprsParams = pp_Cell->GprsReselParamUpdatedI51Flag != 0;
  if (r.LH()) {
    const u8 vl_Cbq = r.Get(1);
    // The four values are read before the decision to discard them, otherwise the indicators
    // behind them would be taken from the wrong bits.
    const u8 vl_Cro = r.Get(6), vl_To = r.Get(3), vl_Pt = r.Get(5);
    const bool vl_Discard = vl_GprsParams || (pp_Cell == p_rrm_CampedCellPtr && InWaeWithPccch());
    if (!vl_Discard) {
      pp_Cell->cell_bar_qualify = vl_Cbq;
      pp_Cell->cell_reselect_offset = vl_Cro;
      pp_Cell->temporary_offset = vl_To;
      pp_Cell->penalty_time = vl_Pt;
    }
    // Parameters that were present but discarded still give 1, so the caller does not clear the
    // offsets kept in the cell.
    vl_Result = 1;
  } else {
    vl_Result = vl_GprsParams ? 1 : 0;
  }
  if (r.LH()) r.Skip(2);
  if (vp_SysInfoType == RRM_MT_SI3) {
    // Both bits are consumed even when SI2ter is not supported, and the order of the two
    // declarators is the order of the bits in the block.
    const u8 vl_Ter = r.LH(), vl_Ecsc = r.LH();
    if (rrm60_54IsSysInfoTerSupported()) {
      pp_Cell->si2terind = vl_Ter;
      pp_Cell->ecsc = vl_Ecsc;
    }
    if (r.LH()) r.Skip(3);
  }
  const u8 vl_Gprs = r.LH();
  switch (vp_SysInfoType) {
    // Each message type has its own flag and Si13PositionKnownFlag is their OR, so an SI4 without
    // the GPRS indicator does not cancel one seen in SI3.
    case RRM_MT_SI3: pp_Cell->Si3GprsIndicatorFlag = vl_Gprs; break;
    case RRM_MT_SI4: pp_Cell->Si4GprsIndicatorFlag = vl_Gprs; break;
    case RRM_MT_SI7: pp_Cell->Si7GprsIndicatorFlag = vl_Gprs; break;
    default: pp_Cell->Si8GprsIndicatorFlag = vl_Gprs; break;
  }
  pp_Cell->Si13PositionKnownFlag = pp_Cell->Si3GprsIndicatorFlag | pp_Cell->Si4GprsIndicatorFlag |
                                   pp_Cell->Si7GprsIndicatorFlag | pp_Cell->Si8GprsIndicatorFlag;
  if (vl_Gprs) {
    pp_Cell->ra_colour = r.Get(3);
    const u8 vl_Position = r.Get(1);
    // Compared before the new position is stored. When the same block is decoded again the
    // position no longer differs, so the decode request below is not repeated.
    const bool vl_Moved = vl_Position != pp_Cell->si13_location;
    pp_Cell->si13_location = vl_Position;
    if (vl_Moved && pp_Cell == p_rrm_CampedCellPtr && v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH &&
        rrm_ActiveState() != s_rrm_Cch && rrm_ActiveState() != s_rrm_Wae && v_rrm_MsMode != 1 &&
        rrm40_91CanL1HandleDecodeReq()) {
      // Position 1 asks for 0x400 and position 0 for 0x200. The first argument is 1 until an SI13
      // has been taken in, as recorded by v_rrm_PSI_1_13_RECEIPT.
      if (!rrm71_09CrePackSiDecodeReq(v_rrm_PSI_1_13_RECEIPT ? 0 : 1, vl_Position ? 0x400 : 0x200)) vl_Result = 0;
    }
  }
  return vl_Result;
}

// ---------------------------------------------------------------- RACH control

void rrm59_11RachData(const u8* pp_Octets) {
  // For a first octet of 0xB8 (1011 1000) the top two bits give 2 and the next four give 14. The
  // low two bits are not kept here.
  v_rrm_MaxRetrans = pp_Octets[0] >> 6;
  v_rrm_TxInteger = pp_Octets[0] >> 2 & 0x0F;
  v_rrm_AccessControlClass[0] = pp_Octets[1];
  v_rrm_AccessControlClass[1] = pp_Octets[2];
}

// ---------------------------------------------------------------- SI1

bool rrm57_18UpdateSysinfo1(const u8* pp_Block) {
  // The access parameters are refreshed before the comparison, because SI2, SI3 and SI4 write the
  // same globals and an unchanged SI1 must still put its own values there.
  rrm59_11RachData(pp_Block + 19);
  u8* s = a_rrm_CampedSysinfo[RRM_SLOT_SI1];
  // The 22 octets end with the RACH control; the rest octet at 22 is neither compared nor stored,
  // so a change in it alone returns false.
  if (std::memcmp(s, pp_Block, 22) == 0) return false;
  // The copy has to come before the channel decoding, which reads the slot and not pp_Block.
  std::memcpy(s, pp_Block, 22);
  rrm57_52DecodeSi1CellChanDesc();
  rrm57_32DecodeSiRestOctets(pp_Block + 22, 1, p_rrm_CampedCellPtr, RRM_MT_SI1);
  if (rrm_ActiveState() == s_rrm_Wae) RecordBandIndicator();
  return true;
}

bool rrm57_11Sysinfo1Changed(const u8* pp_Block) { return rrm57_18UpdateSysinfo1(pp_Block); }

void rrm57_52DecodeSi1CellChanDesc() {
  T_radio_freq_no* l = s_rrm_CellChannelDesc.rf_cell_channels;
  // Clearing first means a failed decode leaves an empty list rather than the channels of an
  // earlier cell.
  for (u8 i = 0; i < RRM_CA_SIZE; ++i) l[i] = RRM_ARFCN_NONE;
  const T_cell_info* c = p_rrm_CampedCellPtr;
  if (c == nullptr || c->bcch_arfcn == RRM_ARFCN_NONE || rrm_FindCell(c->bcch_arfcn) == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SI1_NO_CELL);
    return;
  }
  const u8* pl_Ca = a_rrm_CampedSysinfo[RRM_SLOT_SI1] + 3;
  // With no band configured beyond P-GSM the 16 octets are read directly as a bit map. Other
  // configurations need the format-aware decoder, which also takes the band of the BCCH carrier
  // and the band indicator looked up for the cell's PLMN.
  if ((v_rrm_ConfigFreqBand & ~RRM_BAND_PGSM) == 0) {
    rrm57_02CnvFreqBitPattToFreqList(pl_Ca, l, RRM_CA_SIZE - 1);
    return;
  }
  u8 vl_Indicator = 0;
  rrm64_10SearchPlmnInPlmnBandIndList(rrm_LaiPlmn(c->lai), &vl_Indicator);
  rrm57_22DecodeFreqList(pl_Ca, 16, l, RRM_CA_SIZE - 1, 0, rrm64_06ArfcnInWhichBand(c->bcch_arfcn), vl_Indicator);
}

// ---------------------------------------------------------------- SI3, SI4

bool rrm57_13Sysinfo3Changed(const u8* d) {
  // The three change flags describe the latest SI3 only: they are reset even when the block turns
  // out to be unchanged, and rrm57_03IdleReqParamChanged reads them afterwards.
  v_rrm_LaParamChanged = v_rrm_PagingParamChanged = v_rrm_CcchConfChanged = 0;
  u8* s = a_rrm_CampedSysinfo[RRM_SLOT_SI3];
  T_cell_info* c = p_rrm_CampedCellPtr;
  // Both bounds are inclusive, and the comparison is with the stored block, so the slot may not be
  // overwritten until the fields of that range have been handled.
  auto differs = [&](u8 from, u8 to) { return std::memcmp(s + from, d + from, to - from + 1) != 0; };
  const bool vl_Changed = differs(1, 18);
  if (differs(3, 4)) std::memcpy(v_rrm_CellIdentity, d + 3, 2);
  if (differs(5, 9)) {
    std::memcpy(c->lai, d + 5, 5);
    v_rrm_LaParamChanged = 1;
  }
  if (differs(10, 12)) {
    // Octet 10 mixes three fields, and the XOR tells which one moved. From 0x48 to 0x50 it is
    // 0x18, inside the 0x38 mask: the reserved block count goes from 1 to 2 and only the paging
    // flag is raised.
    if ((s[10] ^ d[10]) & 0x40) v_rrm_LaParamChanged = 1;
    if ((s[10] ^ d[10]) & 0x07) v_rrm_CcchConfChanged = 1;
    if (((s[10] ^ d[10]) & 0x38) || ((s[11] ^ d[11]) & 0x07)) v_rrm_PagingParamChanged = 1;
    if (s[12] != d[12]) v_rrm_LaParamChanged = 1;
    v_rrm_Attach = d[10] >> 6 & 1;
    v_rrm_BsAgBlksRes = d[10] >> 3 & 7;
    v_rrm_CcchConf = d[10] & 7;
    v_rrm_BaPaMfrms = d[11] & 7;
    v_rrm_T3212Value = d[12];
  }
  if (differs(13, 13)) {
    v_rrm_PowerControl = d[13] >> 6 & 1;
    v_rrm_Dtx = d[13] >> 4 & 3;
    v_rrm_RadioLinkTimeOut = d[13] & 0x0F;
    // DTX values 0 and 1 turn the full rate flag on, 2 and 3 turn it off. SI3 gives nothing for
    // half rate, so that flag is cleared.
    DtxFlags(v_rrm_Dtx <= 1, 0);
  }
  if (differs(14, 15) && !InWaeWithPccch()) {
    c->ms_txpwr_max_cch = static_cast<u8>((c->ms_txpwr_max_cch & 0xE0) | (d[14] & 0x1F));
    // The power limit is taken in any case here, but the minimum level yields to a value already
    // marked by GprsReselParamUpdatedI51Flag.
    if (!c->GprsReselParamUpdatedI51Flag) c->rxlev_access_min = static_cast<u8>((c->rxlev_access_min & 0xC0) | (d[15] & 0x3F));
    v_rrm_Neci = d[15] >> 6 & 1;
  }
  rrm59_11RachData(d + 16);
  // Only the first 19 octets are copied, so the rest octets can still be compared with the old
  // ones on the next line.
  if (vl_Changed) std::memcpy(s, d, 19);
  if (!differs(19, 22)) return vl_Changed;
  std::memcpy(s + 19, d + 19, 4);
  // Saved now because the decoder overwrites si2terind in the cell.
  const u8 vl_OldTer = c->si2terind;
  if (!rrm57_32DecodeSiRestOctets(d + 19, 4, c, RRM_MT_SI3)) ClearOffsets(c);
  if (rrm60_54IsSysInfoTerSupported() && c->si2terind != vl_OldTer) {
    if ((v_rrm_CampedStatus == RRM_CAMPED_NORMAL || v_rrm_CampedStatus == RRM_CAMPED_ANY) &&
        rrm_ActiveState() != s_rrm_Wae) {
      // A changed SI2ter announcement makes the neighbour information incomplete or outdated, so a
      // new read is requested, by one of two routes depending on v_rrm_StateIdlReqSi13.
      if (v_rrm_StateIdlReqSi13) {
        rrm40_85GetSI2ter2bisIfPresent(4);
        rrm80_20NMOChangeIndNeeded(2);
      } else {
        rrm52_31CreSysDecodeReq();
      }
    }
    T_neighbor_cell_data& ba = s_rrm_IdleBaCells;
    const u8 vl_State = c->si2terind ? RRM_PART_ANNOUNCED : RRM_PART_ABSENT;
    // Once SI2ter is no longer announced, its old block must not stay behind as something to
    // compare with.
    if (!c->si2terind) std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], 0, RRM_SI_SIZE);
    // The state of the ter part starts at bit 1 of the header. Clearing the validity bits as well
    // marks the idle list as no longer settled.
    ba.v_Header = static_cast<u8>((ba.v_Header & ~(RRM_BA_STATE_SITER | RRM_BA_VALIDITY)) | vl_State << 1);
  }
  return true;
}

bool rrm57_14Sysinfo4Changed(const u8* d) {
  u8* s = a_rrm_CampedSysinfo[RRM_SLOT_SI4];
  T_cell_info* c = p_rrm_CampedCellPtr;
  rrm59_11RachData(d + 10);
  const bool vl_Changed = std::memcmp(s + 3, d + 3, 10) != 0;
  // During packet idle with PCCCH in this state the first 13 octets are not copied, so the same
  // difference is found again, and applied, by the first SI4 after that state ends.
  if (vl_Changed && !InWaeWithPccch()) {
    if (std::memcmp(s + 3, d + 3, 5) != 0) std::memcpy(c->lai, d + 3, 5);
    if (std::memcmp(s + 8, d + 8, 2) != 0) {
      SelectionParams(c, d + 8);
      v_rrm_Neci = d[9] >> 6 & 1;
    }
    std::memcpy(s, d, 13);
  }
  // The rest octets are stored in every case but do not count towards the result; the caller
  // decodes them itself.
  std::memcpy(s + 13, d + 13, RRM_SI_SIZE - 13);
  return vl_Changed;
}

// ---------------------------------------------------------------- SI2 family, SACCH

bool rrm57_12Sysinfo2Changed(const u8* d) {
  u8 vl_Result;
  switch (d[2]) {
    case RRM_MT_SI2BIS:
      if (!rrm60_53IsSysInfoBisSupported()) return false;
      // True is returned only for RRM_BA_NEW_LIST, so other outcomes of the list processing look
      // like no change to the caller. The lengths 22 and 19 stop before the rest octets of SI2bis
      // and SI2ter.
      vl_Result = rrm57_33ProcessBaListInfo(a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS], d, 22, &s_rrm_IdleBaCells, d[2]);
      break;
    case RRM_MT_SI2TER:
      if (!rrm60_54IsSysInfoTerSupported()) return false;
      vl_Result = rrm57_33ProcessBaListInfo(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], d, 19, &s_rrm_IdleBaCells, d[2]);
      break;
    case RRM_MT_SI2:
      rrm59_11RachData(d + 20);
      vl_Result = rrm57_33ProcessBaListInfo(a_rrm_CampedSysinfo[RRM_SLOT_SI2], d, RRM_SI_SIZE, &s_rrm_IdleBaCells, d[2]);
      // Read from the slot and not from d, so this depends on the list processing having run
      // first.
      if (vl_Result == RRM_BA_NEW_LIST) v_rrm_PlmnsPermitted = a_rrm_CampedSysinfo[RRM_SLOT_SI2][19];
      break;
    default: return false;
  }
  return vl_Result == RRM_BA_NEW_LIST;
}

bool rrm57_19UpdateSysinfo2(const u8* d) { return rrm57_12Sysinfo2Changed(d); }

// The body of a DL_UNIT_DATA_IND: SAPI, length, then the message from its
// protocol discriminator.
bool rrm57_15Sysinfo5Changed(const T_l3_message* pp_Msg) {
  // 18 octets are the discriminator, the type and a 16 octet frequency list; any other length is
  // ignored.
  if (pp_Msg->length != 18) return false;
  const u8* m = pp_Msg->msg + 1;  // from the message type
  u8 vl_Slot;
  switch (m[0]) {
    case RRM_MT_SI5BIS:
      if (!rrm60_53IsSysInfoBisSupported()) return false;
      vl_Slot = RRM_SLOT_SI2BIS;
      break;
    case RRM_MT_SI5TER:
      if (!rrm60_54IsSysInfoTerSupported()) return false;
      vl_Slot = RRM_SLOT_SI2TER;
      break;
    case RRM_MT_SI5: {
      vl_Slot = RRM_SLOT_SI2;
      if (!(v_rrm_ConfigFreqBand & RRM_BAND_MULTI)) break;
      // Stopping at 255 keeps the counter from wrapping round to 2 and running the step below a
      // second time.
      if (v_rrm_SysInfo5RecCounter < 255) ++v_rrm_SysInfo5RecCounter;
      // The second SI5 is the point where parts not heard of are given up. A part whose state bits
      // are still 0 is marked absent and its slot zeroed; the first SI5 and those after the second
      // skip this.
      if (v_rrm_SysInfo5RecCounter != 2) break;
      T_neighbor_cell_data& ba = s_rrm_DedicatedBaCells;
      if ((ba.v_Header & RRM_BA_STATE_SITER) == 0) {
        ba.v_Header = static_cast<u8>((ba.v_Header & ~RRM_BA_VALIDITY) | RRM_PART_ABSENT << 1);
        std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], 0, RRM_SI_SIZE);
      }
      if ((ba.v_Header & RRM_BA_STATE_SIBIS) == 0) {
        ba.v_Header = static_cast<u8>((ba.v_Header & ~RRM_BA_VALIDITY) | RRM_PART_ABSENT << 3);
        std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS], 0, RRM_SI_SIZE);
      }
      break;
    }
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SI5_TYPE);
      return false;
  }
  // The slot layout starts with two octets before the message type, hence + 2 on the stored side,
  // where m already points at the type. The 17 octets are the type and the list.
  return rrm57_33ProcessBaListInfo(a_rrm_CampedSysinfo[vl_Slot] + 2, m, 17, &s_rrm_DedicatedBaCells, m[0]) ==
         RRM_BA_NEW_LIST;
}

u8 rrm57_16Sysinfo6Changed(const T_l3_message* pp_Msg) {
  if (pp_Msg->length != 11) return 0;
  const u8* m = pp_Msg->msg;  // PD, type, cell identity, LAI, cell options, NCC permitted, rest octets
  const u8 o = m[9];
  // Bit 7 of the options becomes bit 3 and bits 5-4 the low two. Options of 0x95 give 8 + 1 = 9,
  // which turns on both the full and half rate flags below; 0x20 gives 2 and turns both off.
  const u8 vl_Dtx = static_cast<u8>((o >> 7) << 3 | (o >> 4 & 3));
  const u8 vl_Pwrc = o >> 6 & 1, vl_Rlt = o & 0x0F;
  u8 vl_Changed = 0;
  if (m[10] != v_rrm_PlmnsPermitted) {
    v_rrm_PlmnsPermitted = m[10];
    vl_Changed = 1;
  }
  if (vl_Pwrc != v_rrm_PowerControl) {
    v_rrm_PowerControl = vl_Pwrc;
    vl_Changed = 1;
  }
  if (vl_Dtx != v_rrm_Dtx) {
    v_rrm_Dtx = vl_Dtx;
    DtxFlags((vl_Dtx & 3) != 2, vl_Dtx > 2);
    vl_Changed = 1;
  }
  // Compared without the 0x80 mark, which is added when SI6 changes the value and is absent after
  // SI3. Without the mask a marked value would look changed at every SI6.
  if (vl_Rlt != (v_rrm_RadioLinkTimeOut & 0x0F)) {
    v_rrm_RadioLinkTimeOut = static_cast<u8>(vl_Rlt | 0x80);
    vl_Changed = 1;
  }
  // The length of 11 ends at m[10], so the rest octets lie behind the counted part. Their band
  // indicator does not affect the result.
  rrm57_32DecodeSiRestOctets(m + 11, 7, p_rrm_CampedCellPtr, RRM_MT_SI6);
  return vl_Changed;
}

void rrm57_31UpdateSysinfo7_8(const u8* pp_Block) {
  if (p_rrm_CampedCellPtr == nullptr) return;
  rrm57_32DecodeSiRestOctets(pp_Block + 3, RRM_SI_SIZE - 3, p_rrm_CampedCellPtr, pp_Block[2]);
}

void rrm57_40UpdateSysinfo13(const u8* pp_Block) {
  // A failed decode leaves the stored block, flags and timers untouched, so the wait for SI13 goes
  // on.
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, pp_Block + 3, RRM_SI_SIZE - 3) != 0) return;
  // Taken by value, since the decoder's message buffer is shared and the calls below should not be
  // able to alter what is read here.
  const t_SI13RestOctetMsgType m = s_rrm_PakDLinkMsg.s_SI13RestOctetMsg;
  T_cell_info* c = p_rrm_CampedCellPtr;
  if (m.PageMode) {
    v_rrm_BcchChangeMark = m.BcchChangeMark;
    v_rrm_SiChangeField = m.SiChangeField;
    if (m.Si13ChangeFlag) {
      rrm57_46StoreGprsMobileAllocation(&m.s_ChgMarkGprsMAStructType.s_GprsMobileAllocation,
                                        m.s_ChgMarkGprsMAStructType.Si13ChangeMark);
    }
    if (c != nullptr) c->PbcchPresentFlag = m.PbcchPresentFlag & 1;
    if (m.PbcchPresentFlag) {
      // 255 stands for values this SI13 does not supply when a PBCCH exists. The next SI13 without
      // PBCCH then sees its control order differ, for example 255 against 0, and triggers the
      // measurement check.
      v_rrm_Rac = v_rrm_SpgcCcchSup = v_rrm_PriorityAccessThr = v_rrm_NetworkContolOrder = 255;
      v_rrm_Psi1RepeatPeriod = m.u_PbcchPresence.s_PbcchPresent.PsiRepeatPeriod;
      if (c != nullptr) c->psi1_repeat_period = v_rrm_Psi1RepeatPeriod;
      rrm57_45StorePbcchDescription(&m.u_PbcchPresence.s_PbcchPresent.s_PbcchDescription);
    } else {
      const auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
      // The old values are saved before the store calls so that the comparisons below can limit
      // the follow-up requests to real changes.
      const u8 vl_OldOrder = v_rrm_NetworkContolOrder, vl_OldAck = v_rrm_ControlAckType, vl_OldCv = v_rrm_BsCvMax;
      v_rrm_Rac = n.Rac;
      v_rrm_PriorityAccessThr = n.PriorityAccessThr;
      v_rrm_NetworkContolOrder = n.NetworkControlOrder;
      v_rrm_SpgcCcchSup = 0;
      rrm57_43StoreGrpsCellOptions(&n.s_GprsCellOptions);
      rrm57_44StoreGprsPwrCtrlParameters(&n.s_GprsPowerControlParams);
      if (vl_OldOrder != v_rrm_NetworkContolOrder) rrm83_26CheckMeasurementOrder();
      if ((vl_OldAck != v_rrm_ControlAckType || vl_OldCv != v_rrm_BsCvMax) && v_rrm_MsMode != 1 && rrm40_09GprsSupported()) {
        rrm72_02CreDwUpdateConfigReq();
      }
    }
  }
  // Reached for any block that decodes, even when PageMode is 0 and no parameters were taken from
  // it.
  std::memcpy(s_rrm_SysInfoBit.a_SiPsi13, pp_Block, RRM_SI_SIZE);
  v_rrm_ReceivedSysinfoFlags |= RRM_SI_FLAG_SI13;
  if (!rrm54_19NoPlmnReq()) {
    rrm51_09StartTimer(T_PSI_1_13);
    rrm51_09StartTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
  }
  v_rrm_PSI_1_13_RECEIPT = 1;
  rrm51_10StopTimer(T_RRM_WAITING_FOR_SI13);
}

// ---------------------------------------------------------------- storing

namespace {

void StoreSysinfo(const Ph_CcchInd_t& rp_Ind, u8 vp_StoreType, u8 vp_UpdType) {
  T_cell_info* c = rrm_FindCell(rp_Ind.Arfcn);
  if (c == nullptr) return;
  const u8* d = rp_Ind.Data;
  const u8 vl_Type = d[2];
  // The cell must already have a row; a block from an unknown ARFCN was dropped above without a
  // report.
  c->counters &= 0x0F;
  c->sync_errs = static_cast<u8>((c->sync_errs & 0xC0) | (c->rx_level & 0x3F));
  const bool vl_Camped = CampedStore(vp_StoreType);
  // A camped block with Scn 0 settles the question of SI1. If none was flagged, the slot is zeroed
  // and the flag set anyway, so rrm57_17SysinfoCompleted does not wait for it. SI13 is exempt
  // while v_rrm_NearCellSI13e is 1.
  auto no_si1 = [&] {
    if (rp_Ind.Scn != 0 || (vl_Type == RRM_MT_SI13 && v_rrm_NearCellSI13e == 1) || !vl_Camped) return;
    if (!(v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI1)) std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI1], 0, RRM_SI_SIZE);
    SetFlag(RRM_SI_FLAG_SI1, true);
  };
  no_si1();
  if (vl_Camped) {
    // Must precede the switch, because the handlers write through p_rrm_CampedCellPtr and take no
    // cell argument.
    p_rrm_CampedCellPtr = c;
    switch (vl_Type) {
      case RRM_MT_SI1:
        SetFlag(RRM_SI_FLAG_SI1, true);
        rrm57_18UpdateSysinfo1(d);
        break;
      case RRM_MT_SI13:
        if (v_rrm_MsMode != 1) rrm57_40UpdateSysinfo13(d);
        break;
      case RRM_MT_SI2BIS:
        if (!rrm60_53IsSysInfoBisSupported()) break;
        SetFlag(RRM_SI_FLAG_SI2BIS, true);
        std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS], d, 22);
        // Uses the announcement bit that an earlier SI3 left in the cell row.
        if (rrm60_54IsSysInfoTerSupported()) SetFlag(RRM_SI_FLAG_SI2TER_ANNOUNCED, c->si2terind);
        break;
      case RRM_MT_SI2TER:
        if (!rrm60_54IsSysInfoTerSupported()) break;
        SetFlag(RRM_SI_FLAG_SI2TER, true);
        std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], d, 19);
        break;
      case RRM_MT_SI2:
        SetFlag(RRM_SI_FLAG_SI2, true);
        // Bit 0x20 of octet 3 in SI2 announces SI2bis; the completeness check then waits for that
        // block too.
        if (rrm60_53IsSysInfoBisSupported()) SetFlag(RRM_SI_FLAG_SI2BIS_ANNOUNCED, (d[3] & 0x20) != 0);
        std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI2], d, RRM_SI_SIZE);
        break;
      case RRM_MT_SI3:
        SetFlag(RRM_SI_FLAG_SI3, true);
        rrm57_13Sysinfo3Changed(d);
        break;
      case RRM_MT_SI4:
        SetFlag(RRM_SI_FLAG_SI4, true);
        rrm57_14Sysinfo4Changed(d);
        rrm40_74ProcessSi4RestOctets(d);
        break;
      default: break;
    }
    // Tried after every camped block, since SI1 brings the indicator and SI3 or SI4 the PLMN, and
    // either may come first.
    if ((v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI1) && Si1Stored()) RecordBandIndicator();
  }
  // By now the SI1 flag is set for a camped block with Scn 0, so this second call does not wipe an
  // SI1 just stored.
  no_si1();
  switch (vl_Type) {
    case RRM_MT_SI7: case RRM_MT_SI8:
      rrm57_32DecodeSiRestOctets(d + 3, RRM_SI_SIZE - 3, c, vl_Type);
      rrm58_07CalculateC1(c);
      break;
    case RRM_MT_SI3:
      // The camped cell has already had its SI3 handled by rrm57_13Sysinfo3Changed.
      if (!vl_Camped) {
        std::memcpy(c->lai, d + 5, 5);
        if (!c->GprsReselParamUpdatedI51Flag) SelectionParams(c, d + 14);
        if (!rrm57_32DecodeSiRestOctets(d + 19, 4, c, vl_Type)) ClearOffsets(c);
      }
      break;
    case RRM_MT_SI4: {
      std::memcpy(c->lai, d + 3, 5);
      // The guard differs by store: the camped cell is protected by the packet idle state, another
      // cell by its own updated flag.
      const bool vl_Keep = vl_Camped ? InWaeWithPccch() : c->GprsReselParamUpdatedI51Flag != 0;
      if (!vl_Keep) SelectionParams(c, d + 8);
      u8 vl_Size = 0;
      const u8* pl_Rest = Si4Rest(d, &vl_Size);
      if (pl_Rest != nullptr && !rrm57_32DecodeSiRestOctets(pl_Rest, vl_Size, c, vl_Type)) ClearOffsets(c);
      break;
    }
    default: break;
  }
  if (vl_Type == RRM_MT_SI3 || vl_Type == RRM_MT_SI4) {
    if (v_rrm_CampedStatus == RRM_NOT_CAMPED || v_rrm_CampedStatus == RRM_CAMPED_ANY) {
      rrm51_36SetPowerLevListSearchStatus(c->bcch_arfcn, RRM_SEARCH_KNOWN);
    }
    // C1 depends on the selection parameters, so it is computed after they have been written.
    rrm58_07CalculateC1(c);
  }
  if (!vl_Camped) {
    switch (vl_Type) {
      // The RACH control octets lie at a different offset in each message, and this barring update
      // is made only outside the camped store.
      case RRM_MT_SI1: RachBarring(c, d + 19); break;
      case RRM_MT_SI2: RachBarring(c, d + 20); break;
      case RRM_MT_SI2BIS: if (rrm60_53IsSysInfoBisSupported()) RachBarring(c, d + 19); break;
      case RRM_MT_SI3: RachBarring(c, d + 16); break;
      case RRM_MT_SI4: RachBarring(c, d + 10); break;
      default: break;
    }
  }
  // The snapshot is taken last so that it holds the recomputed C1. It concerns the camped cell,
  // even when the block belonged to another one.
  if (vp_UpdType == 1 && p_rrm_CampedCellPtr != nullptr) {
    v_rrm_LastCampedC1 = p_rrm_CampedCellPtr->c1;
    std::memcpy(v_rrm_LastCampedLai, p_rrm_CampedCellPtr->lai, 5);
  }
}

}  // namespace

void rrm57_09StoreSysinfo(u8 vp_StoreType, u8 vp_UpdType) {
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  // The length is checked before the body is viewed as a Ph_CcchInd_t; a message that does not fit
  // is ignored silently.
  if (m == nullptr || m->v_OperationType != PH_CCCH_IND || m->v_Length < sizeof(t_MsgHeader) + sizeof(Ph_CcchInd_t)) return;
  StoreSysinfo(*rrm_BodyAs<const Ph_CcchInd_t>(const_cast<T_FsmMsg*>(m)), vp_StoreType, vp_UpdType);
}

// Replays a saved block as if the camped cell had just sent it. Update type 0 leaves the last
// camped C1 and LAI as they are.
void rrm57_49StoreTargetSysinfo(const Ph_CcchInd_t* pp_Ind) { StoreSysinfo(*pp_Ind, RRM_STORE_CAMPED, 0); }

// The order matters: SI2 goes before the SI2bis check, which reads its announcement bit from the
// slot, and SI3 before the SI2ter check, which reads si2terind from the cell. Slots of SI1, SI2bis
// and SI2ter without a target block are zeroed so nothing of the previous cell remains.
void rrm57_48UpdateCampedSysinfo() {
  const u16 f = v_rrm_TargetSysinfoFlags;
  const Ph_CcchInd_t* t = a_rrm_TargetSysinfoInCcchInd;
  v_rrm_ReceivedSysinfoFlags = 0;
  if ((f & RRM_SI_FLAG_SI1) && t[RRM_SLOT_SI1].Data[2] == RRM_MT_SI1) {
    rrm57_49StoreTargetSysinfo(&t[RRM_SLOT_SI1]);
  } else {
    std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI1], 0, RRM_SI_SIZE);
    v_rrm_BandIndicator = 0;
  }
  if (f & RRM_SI_FLAG_SI2) rrm57_49StoreTargetSysinfo(&t[RRM_SLOT_SI2]);
  if (f & RRM_SI_FLAG_SI2BIS) {
    rrm57_49StoreTargetSysinfo(&t[RRM_SLOT_SI2BIS]);
  } else {
    std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS], 0, RRM_SI_SIZE);
    // The part is marked absent only if SI2 does not announce it; an announced but missing SI2bis
    // keeps its state.
    if (!(a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] & 0x20)) {
      T_neighbor_cell_data& ba = s_rrm_IdleBaCells;
      ba.v_Header = static_cast<u8>((ba.v_Header & ~RRM_BA_STATE_SIBIS) | RRM_PART_ABSENT << 3);
    }
  }
  if (f & RRM_SI_FLAG_SI3) rrm57_49StoreTargetSysinfo(&t[RRM_SLOT_SI3]);
  if (f & RRM_SI_FLAG_SI2TER) {
    rrm57_49StoreTargetSysinfo(&t[RRM_SLOT_SI2TER]);
  } else {
    std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], 0, RRM_SI_SIZE);
    if (p_rrm_CampedCellPtr != nullptr && !p_rrm_CampedCellPtr->si2terind) {
      T_neighbor_cell_data& ba = s_rrm_IdleBaCells;
      ba.v_Header = static_cast<u8>((ba.v_Header & ~RRM_BA_STATE_SITER) | RRM_PART_ABSENT << 1);
    }
  }
  if (f & RRM_SI_FLAG_SI4) rrm57_49StoreTargetSysinfo(&t[RRM_SLOT_SI4]);
  if (f & RRM_SI_FLAG_SI13) rrm57_49StoreTargetSysinfo(&a_rrm_TargetSI13InCchInd);
  v_rrm_TargetSysinfoFlags = 0;
}

// ---------------------------------------------------------------- questions

bool rrm57_17SysinfoCompleted() {
  const u16 f = v_rrm_ReceivedSysinfoFlags;
  // The low four flags are mandatory; SI2bis and SI2ter count only when supported and announced.
  if ((f & 0x000F) != 0x000F) return false;
  if (rrm60_53IsSysInfoBisSupported() && (f & RRM_SI_FLAG_SI2BIS_ANNOUNCED) && !(f & RRM_SI_FLAG_SI2BIS)) return false;
  if (rrm60_54IsSysInfoTerSupported() && (f & RRM_SI_FLAG_SI2TER_ANNOUNCED) && !(f & RRM_SI_FLAG_SI2TER)) return false;
  // A question with a side effect: the channel list is rebuilt, because decoding it uses the
  // cell's LAI, which may have arrived after SI1.
  if (Si1Stored()) rrm57_52DecodeSi1CellChanDesc();
  return true;
}

bool rrm57_01CheckBcchData() {
  auto holds = [](u8 vp_Slot, u8 vp_Type) {
    return a_rrm_CampedSysinfo[vp_Slot][1] == 0x06 && a_rrm_CampedSysinfo[vp_Slot][2] == vp_Type;
  };
  const u8* s1 = a_rrm_CampedSysinfo[RRM_SLOT_SI1];
  // An all-zero SI1 slot is accepted, as this is how a cell without SI1 is stored. Anything else
  // there must be a proper SI1.
  bool vl_Empty = true;
  for (u8 i = 0; i < RRM_SI_SIZE; ++i) vl_Empty = vl_Empty && s1[i] == 0;
  return holds(RRM_SLOT_SI2, RRM_MT_SI2) && holds(RRM_SLOT_SI3, RRM_MT_SI3) && holds(RRM_SLOT_SI4, RRM_MT_SI4) &&
         (vl_Empty || holds(RRM_SLOT_SI1, RRM_MT_SI1));
}

// Mode 0 depends on the CCCH configuration alone, mode 1 on the paging parameters as well; any
// other mode reports no change.
bool rrm57_03IdleReqParamChanged(u8 vp_IdleMode) {
  if (vp_IdleMode == 0) return v_rrm_CcchConfChanged != 0;
  if (vp_IdleMode == 1) return v_rrm_PagingParamChanged != 0 || v_rrm_CcchConfChanged != 0;
  return false;
}

bool rrm57_08SelectedPlmn() {
  const u8* l = StoredLai();
  // With neither SI3 nor SI4 stored there is no PLMN to compare, so this is reported as a
  // non-blocking defence and answered with false.
  if (l == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SELECTED_PLMN);
    return false;
  }
  return rrm60_31SelectedPlmn(l);
}
