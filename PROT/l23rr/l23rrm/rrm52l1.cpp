// Layer-1 requests of RR (power campaigns, BCCH reading, idle, access,
// dedicated channels, ciphering, test loops) and the readers of layer 1's
// results. Every request goes to the layer-1 task with an ordinary send,
// its body 0xFF where a field is not named.
#include <cstring>

#include "hkbd.h"
#include "lint.h"
#include "rrm0int.h"

namespace {

enum : u32 {
  // Some codes end in a zero octet because the offending value is ORed in: GD_PAGING_BLOCKS
  // carries the reserved block count and GD_CAMPAIGN the band configuration.
  GD_DEDI_TYPE = 0x0C340800,
  GD_BCCH_CELL_TYPE = 0x0C340D00,
  GD_CAMPAIGN = 0x0C341200,
  GD_CAMPAIGN_NOT_SEARCHED = 0x0C341201,
  GD_CAMPAIGN_NO_PLMN = 0x0C341202,
  GD_NO_BAND_MULTI = 0x0C341270,
  GD_NO_BAND_SINGLE = 0x0C341272,
  GD_CHANNEL_MODE = 0x0C342300,
  GD_PAGING_BLOCKS = 0x0C342500,
  GD_CCCH_CONF = 0x0C342600,
};
enum : u8 { CCCH_COMBINED = 1, BS_AG_BLKS_RES_MAX_COMBINED = 2 };

template <typename T>
T* Build(t_OperationType vp_Op) {
  return rrm_Build<T>(vp_Op, RRM_DEST_L1);
}

void SendEmpty(t_OperationType vp_Op) { rrm_SendEmpty(vp_Op, RRM_DEST_L1); }

T_radio_freq_no CampedArfcn() {
  return p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
}
T_radio_freq_no ArfcnOf(const T_cell_info* pp_Cell) { return pp_Cell != nullptr ? pp_Cell->bcch_arfcn : RRM_ARFCN_NONE; }

bool AmrOrHr() { return guf5_12GetAmrState() || guf5_9GetHrState(); }

u8 Dtx() {
  // The half-rate flag applies only to channel type 2 with AMR or half rate enabled, and then only
  // if a channel mode is set. Everything else follows the full-rate flag. Callers shift the result
  // into bit 7 of ActMode.
  const T_assign_data& a = s_rrm_Assign;
  if (!AmrOrHr() || a.channel_description.channel_type != 2) return rrm_Flag(RRM_DTX_ON_TCH_F);
  return rrm_Flag(RRM_DTX_ON_TCH_H) && a.channel_mode != 0;
}

u8 CcchGroup() {
  // The remainder W1 divided by the paging blocks gives the CCCH group. With 36 blocks, two CCCHs
  // and IMSI digits 850, W1 is 850 % 72 = 58 and the group is 1. The block count is at least 2, so
  // the division is always defined.
  const u16 vl_N = rrm52_37GetNbOfPageBlocks();
  return static_cast<u8>(rrm52_38GetTmpValueW1(vl_N) / vl_N);
}

// Channel: hopping allocation or single carrier, as layer 1 takes it.
void PutChannel(const T_channel_desc& rp_Desc, const T_mobile_alloc& rp_Ma, u8* pp_Maio, u8* pp_Hsn,
                u8* pp_FreqBand, u8* pp_NbFreq, u16* pp_Ma) {
  if (rp_Desc.hopping_chan == 1) {
    *pp_Maio = rp_Desc.maio;
    *pp_Hsn = rp_Desc.hsn;
    *pp_NbFreq = rp_Ma.rf_chan_cnt;
    *pp_FreqBand = rp_Ma.frequency_band;
    rrm52_36BuildMobileAllocation(pp_Ma, rp_Ma);
  } else {
    *pp_Maio = *pp_Hsn = *pp_NbFreq = 0;
  }
  // Reached by a channel without hopping and also by a hopping one whose allocation is empty.
  // Either way layer 1 gets exactly one carrier, the ARFCN of the channel description.
  if (*pp_NbFreq == 0) {
    *pp_NbFreq = 1;
    *pp_FreqBand = rrm64_06ArfcnInWhichBand(rp_Desc.arfcn);
    pp_Ma[0] = rp_Desc.arfcn;
  }
}

void PutKey(u8* pp_Out) {
  // The request body starts out as 0xFF, so the key field is cleared first and a shorter key ends
  // in zeros. At most 8 octets are copied, the size of the field.
  std::memset(pp_Out, 0, 8);
  std::memcpy(pp_Out, a_rrm_EncryptKey, v_rrm_EncryptKeyLength <= 8 ? v_rrm_EncryptKeyLength : 8);
}

void PutAmr(u16* pp_Out, const u16* pp_Words) {
  for (u8 i = 0; i < 3; ++i) pp_Out[i] = pp_Words[i];
}

u8 BaLength(const T_radio_freq_no* pp_List, u8 vp_Max) {
  u8 n = 0;
  while (n < vp_Max && pp_List[n] != RRM_ARFCN_NONE) ++n;
  return n;
}

// The octet after the message type of the received dedicated message, or
// 0xFF when the message is too short to hold it.
u8 OctetAfterType() {
  const T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  // v_Length includes the header, so reading body octet 4 needs five octets after it.
  if (pl_In->v_Length < sizeof(t_MsgHeader) + 5) return 0xFF;
  return rrm_Body(p_rrm_InFsmMsgPtr)[4];
}

// Copies the idle BA lists into the dedicated ones on an immediate assignment.
void TakeIdleBaLists() {
  T_neighbor_cell_data& rl_Ded = s_rrm_DedicatedBaCells;
  T_neighbor_cell_data& rl_UnfDed = s_rrm_UnfilteredDedicatedBaCells;
  u8 vl_N = 0, vl_UnfN = 0;
  // If the idle lists are not valid, both counts stay 0 and the loops further down empty the
  // dedicated lists, so no carriers of an earlier connection survive.
  if (s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY) {
    // The list kept for measurements replaces the unfiltered idle list only if it starts with a
    // real carrier; 0 or RRM_ARFCN_NONE means it was not filled.
    const T_radio_freq_no vl_First = a_rrm_UnfilteredBaListForMeas[0];
    if (vl_First != 0 && vl_First != RRM_ARFCN_NONE) {
      std::memcpy(s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels, a_rrm_UnfilteredBaListForMeas,
                  sizeof a_rrm_UnfilteredBaListForMeas);
    }
    vl_UnfN = BaLength(s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels, RRM_BA_SIZE - 1);
    vl_N = BaLength(s_rrm_IdleBaCells.rf_nei_cell_channels, RRM_BA_SIZE - 1);
    std::memcpy(rl_UnfDed.rf_nei_cell_channels, s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels,
                vl_UnfN * sizeof(T_radio_freq_no));
    std::memcpy(rl_Ded.rf_nei_cell_channels, s_rrm_IdleBaCells.rf_nei_cell_channels, vl_N * sizeof(T_radio_freq_no));
    const u8 vl_Ind = s_rrm_IdleBaCells.v_Header & RRM_BA_IND;
    // The BA indicator travels with the carriers, so the dedicated list keeps the indicator of the
    // list it was copied from. The other header bits are left alone here.
    rl_Ded.v_Header = static_cast<u8>((rl_Ded.v_Header & ~RRM_BA_IND) | vl_Ind);
    rl_UnfDed.v_Header = static_cast<u8>((rl_UnfDed.v_Header & ~RRM_BA_IND) |
                                         (s_rrm_UnfilteredIdleBaCells.v_Header & RRM_BA_IND));
  }
  for (u8 i = vl_N; i < RRM_BA_SIZE - 1; ++i) rl_Ded.rf_nei_cell_channels[i] = RRM_ARFCN_NONE;
  for (u8 i = vl_UnfN; i < RRM_BA_SIZE - 1; ++i) rl_UnfDed.rf_nei_cell_channels[i] = RRM_ARFCN_NONE;
  // The carriers came from idle mode, so the marks for dedicated system information are cleared.
  // The bis and ter marks are touched only on handsets that support those messages.
  u8 vl_Clear = RRM_BA_STATE_SI | RRM_BA_VALIDITY;
  if (rrm60_53IsSysInfoBisSupported()) vl_Clear |= RRM_BA_STATE_SIBIS;
  if (rrm60_54IsSysInfoTerSupported()) vl_Clear |= RRM_BA_STATE_SITER;
  rl_Ded.v_Header = static_cast<u8>(rl_Ded.v_Header & ~vl_Clear);
}

}  // namespace

// ---------------------------------------------------------------- shared routines

u8 rrm52_37GetNbOfPageBlocks() {
  u8 vl_AgBlks = v_rrm_BsAgBlksRes;
  // A combined CCCH has 3 blocks: BS_AG_BLKS_RES above 2 would leave none.
  if (v_rrm_CcchConf == CCCH_COMBINED && vl_AgBlks > BS_AG_BLKS_RES_MAX_COMBINED) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PAGING_BLOCKS | vl_AgBlks);
    vl_AgBlks = BS_AG_BLKS_RES_MAX_COMBINED;
  }
  // The 3-bit parameter stands for 2 to 9 multiframes. A value of 3 gives 5, and with one reserved
  // block on a separate CCCH the result is 5 * (9 - 1) = 40. Combined, with 2 reserved, it is 5 *
  // 1 = 5.
  const u8 vl_Mfrms = static_cast<u8>((v_rrm_BaPaMfrms & 7) + 2);
  return static_cast<u8>(vl_Mfrms * ((v_rrm_CcchConf == CCCH_COMBINED ? 3 : 9) - (vl_AgBlks & 7)));
}

u16 rrm52_38GetTmpValueW1(u16 vp_N) {
  u8 vl_Chans;
  switch (v_rrm_CcchConf) {
    case 0: case 1: vl_Chans = 1; break;
    case 2: vl_Chans = 2; break;
    case 4: vl_Chans = 3; break;
    case 6: vl_Chans = 4; break;
    // An unknown configuration is reported and handled as one CCCH, so the modulus below never
    // becomes zero.
    default:
      vl_Chans = 1;
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CCCH_CONF);
      break;
  }
  const T_ms_identity& rl_Ms = v_rrm_MsIdentity;
  u16 vl_Last3 = 0;
  // An identity with an unusable length leaves the digits at 0, so W1 is 0 and the handset falls
  // in the first group.
  if (rl_Ms.imsi_length >= 2 && rl_Ms.imsi_length <= sizeof(rl_Ms.imsi)) {
    const u8 vl_Last = rl_Ms.imsi[rl_Ms.imsi_length - 1], vl_Before = rl_Ms.imsi[rl_Ms.imsi_length - 2];
    // The odd flag shifts the digits by one nibble. Odd: octets 0x43, 0x65 end in 456. Even:
    // octets 0x54, 0xF6 also end in 456, because the high nibble of the last octet is filler and
    // must be skipped.
    if (rl_Ms.imsi[0] & 0x08) {
      vl_Last3 = static_cast<u16>((vl_Before >> 4) * 100 + (vl_Last & 0x0F) * 10 + (vl_Last >> 4));
    } else {
      vl_Last3 = static_cast<u16>((vl_Before & 0x0F) * 100 + (vl_Before >> 4) * 10 + (vl_Last & 0x0F));
    }
  }
  return static_cast<u16>(vl_Last3 % static_cast<u16>(vl_Chans * vp_N));
}

u8 rrm52_35BuildMapConf() {
  const T_assign_data& a = s_rrm_Assign;
  const u8 vl_Type = a.channel_description.channel_type;
  u8 vl_Code;
  switch (a.channel_mode) {
    case 0x00: vl_Code = 0; break;
    case 0x01: vl_Code = 1; break;
    case 0x13: vl_Code = 2; break;
    case 0x0B: vl_Code = 3; break;
    case 0x03: vl_Code = 4; break;
    case 0x21: vl_Code = 9; break;
    case 0x41: vl_Code = 17; break;
    default:
      vl_Code = 1;
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CHANNEL_MODE);
      break;
  }
  // The mode code sits above two channel bits. Mode 0x01 on type 1 gives 1 << 2 | 1 = 5; mode 0x21
  // on type 2 with AMR enabled gives 9 << 2 | 2 | 1 = 39. Type 3 sets bit 1 only.
  const bool vl_Bit1 = (vl_Type == 2 && AmrOrHr()) || vl_Type == 3;
  return static_cast<u8>(vl_Code << 2 | (vl_Bit1 ? 2 : 0) | (vl_Type == 1 || vl_Type == 2 ? 1 : 0));
}

void rrm52_36BuildMobileAllocation(u16* pp_Out, T_mobile_alloc sp_Ma) {
  // At most PH_MA_MAX carriers are written, the room in the request. An empty allocation leaves
  // the output untouched, and PutChannel then fills in a single carrier.
  const u8 vl_Count = sp_Ma.rf_chan_cnt <= PH_MA_MAX ? sp_Ma.rf_chan_cnt : u8{PH_MA_MAX};
  if (vl_Count == 0) return;
  // ARFCN 0 comes last in a decoded allocation and first on the air.
  if (sp_Ma.rf_chan_no[vl_Count - 1] == 0) {
    // The other carriers keep their order: 5, 20, 0 becomes 0, 5, 20.
    pp_Out[0] = 0;
    for (u8 i = 0; i + 1 < vl_Count; ++i) pp_Out[i + 1] = sp_Ma.rf_chan_no[i];
  } else {
    for (u8 i = 0; i < vl_Count; ++i) pp_Out[i] = sp_Ma.rf_chan_no[i];
  }
}

u16 rrm52_StartTime(const T_starting_time& rp_Time) {
  // 0xFFFF tells layer 1 that no starting time was given. A real result stays below 42432 and
  // cannot be mistaken for it.
  if (!rp_Time.start_time_present) return 0xFFFF;
  const u32 vl_T3 = rp_Time.n51, vl_T2 = rp_Time.n26;
  // Rebuilds the frame number from its three remainders; adding 26 first keeps the unsigned
  // difference from going negative. With n51 = 10, n26 = 3 and n32 = 2 the difference is 7 and the
  // frame is 357 + 10 + 2652 = 3019, which indeed leaves 10 modulo 51 and 3 modulo 26.
  const u32 vl_Diff = (vl_T3 + 26u - vl_T2 % 26u) % 26u;
  return static_cast<u16>((51u * vl_Diff + vl_T3 + 1326u * rp_Time.n32) % 42432u);
}

// ---------------------------------------------------------------- requests

void rrm52_12CreInitReq() {
  // A campaign mark left set would make rrm52_18CrePowerReq return without sending anything.
  v_rrm_PowerCampaignOccur = 0;
  if (rrm51_15SimTestCard()) std::memset(&a_rrm_PowerLevelList, 0, sizeof a_rrm_PowerLevelList);
  SendEmpty(PH_INIT_REQ);
}

void rrm52_18CrePowerReq(t_rrm_synchro_type vp_KeepSynchro) {
  v_rrm_BaOrHighRxLvlCellCheck = 0;
  // Only one campaign may be outstanding. The mark set at the end of this routine is cleared by
  // the initialisation, BCCH, idle and full CCCH requests; until then further calls change only
  // the check flag above.
  if (v_rrm_PowerCampaignOccur) return;
  rrm_ClearFlag(RRM_POWER_IND_RECEIVED);
  for (T_rrm_FalseNearInfo& rl_Entry : a_rrm_FalseNearInfo) {
    rl_Entry.arfcn = RRM_ARFCN_NONE;
    rl_Entry.RecvFalseNearSysinfoFlags = 0;
    // The table owns these message buffers. Setting the pointer to null after the release prevents
    // a second release in the next campaign.
    if (rl_Entry.msgPtr != nullptr) RtkReleaseMemory(rl_Entry.msgPtr);
    rl_Entry.msgPtr = nullptr;
  }
  auto* b = Build<Ph_PowerReq_t>(PH_POWER_REQ);
  b->KeepSynchro = vp_KeepSynchro;
  // The per-band limits of rrm51_32GetNextHighestCell start afresh with each campaign.
  v_rrm_searched_cells_850 = v_rrm_searched_cells_900 = v_rrm_searched_cells_1800 = v_rrm_searched_cells_1900 = 0;
  T_FreqBandReq& rl_Req = v_rrm_FreqBandReq;
  rl_Req = {{0, 0, 0, 0}, 0, vp_KeepSynchro};
  const u8 vl_Config = v_rrm_ConfigFreqBand;
  if (vl_Config & 0x04) rl_Req.List[0] |= 1;
  if (vl_Config & 0x02) rl_Req.List[0] |= 2;
  if (vl_Config & 0x08) rl_Req.List[0] |= 4;
  // The last two bands go into a second request if the first group is in use. Configuration 0x1A
  // gives 6 in List[0] and 8 in List[1], while 0x10 alone puts 8 in List[0]. This request sends
  // List[0]; rrm52_42CreNextPowerReq can send the others.
  const u8 vl_Next = rl_Req.List[0] != 0 ? 1 : 0;
  if (vl_Config & 0x20) rl_Req.List[vl_Next] |= 16;
  if (vl_Config & 0x10) rl_Req.List[vl_Next] |= 8;
  // With no band configured the campaign is reported, but still goes out with a default band bit
  // rather than an empty request.
  if (rl_Req.List[0] == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, (vl_Config & 0x01) ? GD_NO_BAND_MULTI : GD_NO_BAND_SINGLE);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CAMPAIGN | vl_Config);
    rl_Req.List[0] = 1;
  }
  b->FreqBand = rl_Req.List[0];

  T_radio_freq_no* pl_Ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  if (v_rrm_FastPwr) {
    if (v_rrm_RegistrationAccepted == 1) std::memcpy(pl_Ba, s_rrm_SaveBaList.rf_ba_list_cell, 16 * sizeof *pl_Ba);
    // The last serving cell is the likeliest one to be found again, so it is put into the list if
    // missing. The saved camped carrier stands in for it only when the list already holds
    // something.
    T_radio_freq_no vl_Last = lint02_05ReadLastServingCell();
    if (vl_Last == RRM_ARFCN_NONE && pl_Ba[0] != RRM_ARFCN_NONE) vl_Last = s_rrm_SaveBaList.LastCampedArfcn;
    if (vl_Last != RRM_ARFCN_NONE) {
      const u8 n = BaLength(pl_Ba, RRM_BA_SIZE);
      bool vl_Found = false;
      for (u8 i = 0; i < n; ++i) vl_Found = vl_Found || pl_Ba[i] == vl_Last;
      if (!vl_Found && n < RRM_BA_SIZE) {
        pl_Ba[n] = vl_Last;
        rrm57_34SortListByIncreasingArfcnOrder(pl_Ba, RRM_BA_SIZE, 0);
      }
    } else if (v_rrm_BaListNoService == 1) {
      v_rrm_BaListNoService = 0;
    }
    // Each carrier of 512-810 is also measured as a PCS carrier.
    T_radio_freq_no al_List[RRM_BA_SIZE];
    u8 n = 0;
    // The copy stops at RRM_BA_SIZE. A list with many carriers from 512 to 810 can double in size,
    // and then its last entries are dropped.
    for (u8 i = 0; i < RRM_BA_SIZE && pl_Ba[i] != RRM_ARFCN_NONE && n < RRM_BA_SIZE; ++i) {
      al_List[n++] = pl_Ba[i];
      const u16 a = pl_Ba[i];
      if ((vl_Config & 0x10) && a >= 512 && a <= 810 && n < RRM_BA_SIZE) al_List[n++] = a | RRM_ARFCN_PCS;
    }
    std::memcpy(pl_Ba, al_List, n * sizeof *pl_Ba);
    if (n < RRM_BA_SIZE) pl_Ba[n] = RRM_ARFCN_NONE;
    if (v_rrm_RegistrationAccepted == 1) std::memcpy(pl_Ba, s_rrm_SaveBaList.rf_ba_list_cell, 16 * sizeof *pl_Ba);
    n = BaLength(pl_Ba, RRM_BA_SIZE);
    for (u8 i = 0; i < n; ++i) b->BaArfcn[i] = pl_Ba[i];
    b->NbPwrMeas = n;
    // The count also becomes the mode flag, so an empty list switches the fast measurement off for
    // later campaigns.
    v_rrm_FastPwr = n;
  } else {
    b->NbPwrMeas = 0;
  }

  // Keeping synchronisation means that the cell list survives and is only sorted out; otherwise
  // list, PLMNs and camping state start from nothing.
  if (vp_KeepSynchro != 0) {
    const bool vl_Camped = v_rrm_CampedStatus != RRM_NOT_CAMPED && v_rrm_CampedStatus != RRM_CAMPED_ANY;
    u8 i = 0;
    while (i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE) {
      T_cell_info* pl_Cell = &a_rrm_CellList[i];
      pl_Cell->rxlev_access_min &= static_cast<u8>(~RRM_RXLEV_PLMN_SEARCH);
      const T_radio_freq_no vl_Arfcn = pl_Cell->bcch_arfcn;
      if (pl_Cell != p_rrm_CampedCellPtr && rrm_CtxStatus(pl_Cell) == RRM_CTX_NONE &&
          !rrm51_42IsKnownPlmnCell(vl_Arfcn)) {
        if (rr62_05NoPlmnDecoded(pl_Cell->lai)) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CAMPAIGN_NO_PLMN);
        // When not camped, a cell of no further use is removed. The index is not advanced
        // afterwards, so the row now at that place is examined as well. While camped, the cell
        // stays in the list and is marked far instead.
        if (!vl_Camped) {
          rrm60_10RemoveCell(pl_Cell);
          continue;
        }
        rrm_SetCtxStatus(pl_Cell, RRM_CTX_FAR);
      } else {
        if (rrm51_44IsNonGsmCell(vl_Arfcn)) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CAMPAIGN);
        if (!rrm51_37IsAlreadySearched(vl_Arfcn)) {
          if (!vl_Camped) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CAMPAIGN_NOT_SEARCHED);
          rrm51_36SetPowerLevListSearchStatus(vl_Arfcn, 1);
        }
      }
      ++i;
    }
  } else {
    if (v_rrm_TimerTimeToReadBcch == 1) rrm51_10StopTimer(T_RRM_TIME_TO_READ_BCCH);
    // Zero is a valid ARFCN, so clearing is not enough: rows must carry RRM_ARFCN_NONE, the value
    // at which every walk through this list stops.
    std::memset(a_rrm_CellList, 0, sizeof a_rrm_CellList);
    for (u8 i = 0; i < v_rrm_MaxNumberOfNeighbors && i < RRM_CELL_ROWS; ++i) a_rrm_CellList[i].bcch_arfcn = RRM_ARFCN_NONE;
    // Mask 6 drops delayed and known marks after camping; mask 2 keeps the delays running if the
    // handset was not camped. The call has to come before v_rrm_CampedStatus is reset below.
    rrm51_41ResetAllPowerLevListSearchStatus(v_rrm_CampedStatus != RRM_NOT_CAMPED ? 6 : 2);
    std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
    v_rrm_CampedStatus = RRM_NOT_CAMPED;
    rrm_ClearFlag(RRM_LOW_PRIORITY_SUITABLE);
  }
  v_rrm_PowerCampaignOccur = 1;
  rrm51_04PutMessageBuffer();
}

void rrm52_42CreNextPowerReq(t_rrm_synchro_type vp_KeepSynchro) {
  auto* b = Build<Ph_PowerReq_t>(PH_POWER_REQ);
  b->KeepSynchro = vp_KeepSynchro;
  b->NbPwrMeas = 0;
  // Sends the band group that rrm52_18CrePowerReq prepared at this index. The index is not
  // advanced here, and the mask keeps it within the four groups.
  b->FreqBand = v_rrm_FreqBandReq.List[v_rrm_FreqBandReq.index & 3];
  v_rrm_PowerCampaignOccur = 1;
  rrm51_04PutMessageBuffer();
}

void rrm52_13CreIsBcchReq(t_rrm_cell_type vp_CellType) {
  rrm51_10StopTimer(T_RRM_TIME_TO_READ_BCCH);
  T_radio_freq_no vl_Arfcn;
  // The type decides whether the searched cell or the ActLev cell supplies the carrier. Type 6
  // also makes the searched cell the camped one before its BCCH has been read.
  switch (vp_CellType) {
    case 0: case 2: vl_Arfcn = ArfcnOf(p_rrm_SearchedCellPtr); break;
    case 1: case 3: case 4: vl_Arfcn = ArfcnOf(p_rrm_ActLevPtr); break;
    case 6:
      vl_Arfcn = ArfcnOf(p_rrm_SearchedCellPtr);
      p_rrm_CampedCellPtr = p_rrm_SearchedCellPtr;
      if (p_rrm_CampedCellPtr != nullptr) p_rrm_CampedCellPtr->flags |= RRM_CELL_TRIED;
      break;
    default:
      vl_Arfcn = ArfcnOf(p_rrm_SearchedCellPtr);
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BCCH_CELL_TYPE);
      break;
  }
  auto* b = Build<Ph_IsBcchReq_t>(PH_IS_BCCH_REQ);
  b->Arfcn = vl_Arfcn;
  // rrm52_24IndMessageValid compares indications of type 3 with this value, so answers for an
  // earlier carrier are refused.
  v_rrm_LastReqArfcn = vl_Arfcn;
  v_rrm_ReceivedSysinfoFlags = 0;
  // Everything learnt from the previous cell is dropped: system information, counters and camping
  // status here, BSIC and context of each listed cell below. An 0xFF marks a value as not yet
  // known.
  v_rrm_CellSelectBsicErrorCntr = v_rrm_CellSelectSyncErrorCntr = v_rrm_CampedStatus = 0;
  v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = 0xFF;
  std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i) {
    a_rrm_CellList[i].bsic = 0xFF;
    rrm_SetCtxStatus(&a_rrm_CellList[i], RRM_CTX_NONE);
  }
  // Types 0 to 3 find the row through the carrier, and the row is marked only if the carrier is
  // really listed. Type 4 uses its pointer directly and ends the PLMN search marks; it drops the
  // searched and camped cells only now, after the carrier has been taken.
  if (vp_CellType <= 3) {
    T_cell_info* pl_Cell = rrm60_30SearchCellInList(vl_Arfcn);
    if (pl_Cell->bcch_arfcn != RRM_ARFCN_NONE) pl_Cell->rxlev_access_min |= RRM_RXLEV_BCCH_REQUESTED;
  } else if (vp_CellType == 4) {
    if (p_rrm_ActLevPtr != nullptr) p_rrm_ActLevPtr->rxlev_access_min |= RRM_RXLEV_BCCH_REQUESTED;
    for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i) {
      a_rrm_CellList[i].rxlev_access_min &= static_cast<u8>(~RRM_RXLEV_PLMN_SEARCH);
    }
    p_rrm_SearchedCellPtr = nullptr;
    p_rrm_CampedCellPtr = nullptr;
  }
  v_rrm_IsBcchSent = 1;
  v_rrm_PowerCampaignOccur = 0;
  rrm63_71CellListTrace();
  rrm51_04PutMessageBuffer();
}

void rrm52_31CreSysDecodeReq() {
  auto* b = Build<Ph_SysDecodeReq_t>(PH_SYS_DECODE_REQ);
  // The bits add up: 1 is always asked for, 2 when the stored SI2 has bit 0x20 set, and 4 when the
  // camped cell announces SI2ter. All three together give 7.
  b->SysinfoToDecode = (a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] & 0x20) ? 3 : 1;
  if (rrm60_54IsSysInfoTerSupported() && p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->si2terind) {
    b->SysinfoToDecode |= 4;
  }
  rrm51_04PutMessageBuffer();
}

void rrm52_11CreIdleReq(t_rrm_idle_mode vp_IdleMode) {
  v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = v_rrm_BcchChangeMark = 0xFF;
  v_rrm_StateIdlReqSi13 = 0;
  const T_radio_freq_no vl_Arfcn = CampedArfcn();
  v_rrm_FreqBandInUse = rrm64_06ArfcnInWhichBand(vl_Arfcn);
  if (v_rrm_BaListNoService == 1) v_rrm_BaListNoService = 0;
  rrm51_10StopTimer(T_RRM_TIME_TO_READ_BCCH);

  auto* b = Build<Ph_IdleReq_t>(PH_IDLE_REQ);
  // During a PLMN search no paging block is followed: 0xFE replaces the block position and the
  // CCCH parameters are zero.
  if (vp_IdleMode == RRM_IDLE_PLMN_SEARCH) {
    b->NoMulti51Pch = b->IdxBlocPch = 0xFE;
    b->BsAgBlkRes = b->CchCnfGrp = b->BsPaMfrms = 0;
  } else {
    const u16 vl_N = rrm52_37GetNbOfPageBlocks();
    const u16 vl_W1 = rrm52_38GetTmpValueW1(vl_N);
    if (vp_IdleMode == RRM_IDLE_NORMAL || vp_IdleMode == 8) {
      // Splits the paging group into a multiframe and a block in it. With 40 blocks over 5
      // multiframes there are 8 per multiframe, so group 29 is block 5 of multiframe 3. Other
      // modes leave both fields at 0xFF.
      const u16 vl_PagingGroup = vl_W1 % vl_N;
      const u16 vl_PerMultiframe = static_cast<u16>(vl_N / ((v_rrm_BaPaMfrms & 7) + 2));
      b->NoMulti51Pch = static_cast<u8>(vl_PagingGroup / vl_PerMultiframe);
      b->IdxBlocPch = static_cast<u8>(vl_PagingGroup % vl_PerMultiframe);
    }
    b->BsAgBlkRes = v_rrm_BsAgBlksRes;
    // The configuration takes the top three bits and the CCCH group the low ones: configuration 2
    // with group 1 gives 0x41.
    b->CchCnfGrp = static_cast<u8>(v_rrm_CcchConf << 5 | vl_W1 / vl_N);
    b->BsPaMfrms = v_rrm_BaPaMfrms;
  }
  b->Arfcn = vl_Arfcn;
  v_rrm_CurrentCellArfcn = vl_Arfcn;
  b->SysinfoToDecode = 1;
  switch (vp_IdleMode) {
    case RRM_IDLE_ANY_CELL:
      rrm80_23ConvertReselParamfromI52toI51();
      v_rrm_CampedStatus = RRM_CAMPED_ANY;
      b->SysReq = 0;
      // Must follow the general assignment above, which would otherwise put back the cell's own
      // paging period.
      b->BsPaMfrms = 7;
      v_rrm_ReattemptDelaySubTick = 0;
      rrm51_10StopTimer(T_PSI_1_13);
      rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
      v_hdkb_u8Flags = static_cast<u8>(v_hdkb_u8Flags | RRM_HDKB_CAMPAIGN);
      break;
    case RRM_IDLE_NORMAL:
      rrm80_23ConvertReselParamfromI52toI51();
      v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
      b->SysReq = 0;
      // Only normal camping records the carrier. It is forgotten again when the same carrier is
      // set to delayed in the power-level list.
      v_rrm_LastIdleCampedArfcn = vl_Arfcn;
      break;
    case 2: case 3: case 4: case 8:
      b->SysReq = 1;
      v_rrm_ReceivedSysinfoFlags = 0;
      break;
    default:
      break;
  }
  // The first RRM_ARFCN_NONE ends a BA list, so this one store empties the dedicated list.
  s_rrm_DedicatedBaCells.rf_nei_cell_channels[0] = RRM_ARFCN_NONE;
  v_rrm_LastReqArfcn = RRM_ARFCN_NONE;
  const bool vl_ReadSi = vp_IdleMode != 2 && vp_IdleMode != 4;
  // Request bit, decoding mark and SysReq are set together, so that RR expects exactly what layer
  // 1 was asked to read. In the other case the request bit and the mark are cleared; SysReq keeps
  // the value the idle mode gave it. SI2ter is handled alike below, except that mode 8 does not
  // exclude it.
  if ((v_rrm_ConfigFreqBand & 0x19) && (a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] & 0x20) && vl_ReadSi && vp_IdleMode != 8) {
    b->SysinfoToDecode |= 2;
    v_rrm_SysinfoL1IsDecoding |= 0x20;
    b->SysReq = 1;
  } else {
    b->SysinfoToDecode &= static_cast<u8>(~2);
    v_rrm_SysinfoL1IsDecoding &= static_cast<u8>(~0x20);
  }
  if (rrm60_54IsSysInfoTerSupported()) {
    if (p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->si2terind && vl_ReadSi) {
      b->SysinfoToDecode |= 4;
      v_rrm_SysinfoL1IsDecoding |= 0x80;
      b->SysReq = 1;
    } else {
      b->SysinfoToDecode &= static_cast<u8>(~4);
      v_rrm_SysinfoL1IsDecoding &= static_cast<u8>(~0x80);
    }
  }
  v_rrm_PowerCampaignOccur = 0;
  v_rrm_IdxBlocPch = b->IdxBlocPch;
  rrm51_04PutMessageBuffer();
  rrm63_71CellListTrace();
}

void rrm52_09CreFullCcchReq() {
  rrm_ClearFlag(RRM_IMM_ASS_REPEATED);
  rrm60_24InitRandomAccessData();
  auto* b = Build<Ph_FullCcchReq_t>(PH_FULL_CCCH_REQ);
  b->CchCnfGrp = static_cast<u8>(v_rrm_CcchConf << 5 | CcchGroup());
  b->RachPw = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->ms_txpwr_max_cch & 0x1F : 0xFF;
  const T_access_data& rl_Access = s_rrm_Access;
  // A return to the old cell, or reason 0x7F, only listens to the CCCH: no access bursts are
  // requested and their parameters stay at 0xFF.
  if (rrm59_16IsRrCcoReturnToOldCell() || rl_Access.establish_reason == 0x7F) {
    b->RachParam = b->EstabCause = b->RandSize = 0xFF;
    b->SendRach = 0;
  } else {
    // Retransmissions take bits 7 and 6, the Tx integer bits 5 to 2. With values 2 and 5 the octet
    // is 0x94.
    b->RachParam = static_cast<u8>((v_rrm_MaxRetrans << 6 & 0xC0) | (v_rrm_TxInteger << 2 & 0x3C));
    v_rrm_AccessMaxRetrans = v_rrm_MaxRetrans & 3;
    b->EstabCause = rl_Access.establish_reason == 0x11 ? 0x10 : rl_Access.establish_reason;
    b->RandSize = rl_Access.random_size;
    b->SendRach = 1;
  }
  rrm_ClearFlag(RRM_CIPH_CMD_RECEIVED);
  rrm_ClearFlag(RRM_ASSIGN_REJ_RECEIVED);
  v_rrm_PowerCampaignOccur = 0;
  rrm51_04PutMessageBuffer();
  // Halves of a two-part assignment from an earlier access must not be joined with a message that
  // answers this one.
  if (rrm42_18AccessIsForRrConnection() || rrm42_12AccessIsForUlTbf()) {
    v_rrm_FirstPartDlTbfIaIsValid = 0;
    v_rrm_FirstPartUlTbfIaIsValid = 0;
  }
  v_rrm_RetryBit = 0;
  rrm72_03CreDwUpdateRetryBit();
}

void rrm52_20CreStopRachReq() { SendEmpty(PH_STOP_RACH_REQ); }
void rrm52_19CreReestabReq() { SendEmpty(PH_REESTAB_REQ); }

void rrm52_08CreDedicatedReq(t_rrm_dedi_type vp_DediType) {
  const T_assign_data& a = s_rrm_Assign;
  if ((v_rrm_ConfigFreqBand & 0x01) && vp_DediType != 1) v_rrm_SysInfo5RecCounter = 0;
  v_rrm_RrCause = 0;
  auto* b = Build<Ph_DedicatedReq_t>(PH_DEDICATED_REQ);
  T_radio_freq_no vl_Arfcn = CampedArfcn();
  // Types 2 and 3 go to the handover target. Any other type uses the camped carrier, and one above
  // 3 is reported as well.
  if (vp_DediType == 2 || vp_DediType == 3) {
    vl_Arfcn = v_rrm_HandoverArfcn;
  } else if (vp_DediType > 3) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_DEDI_TYPE);
  }
  b->Arfcn = vl_Arfcn;
  b->GPRS_Access = vp_DediType == 0 && rrm42_12AccessIsForUlTbf() ? 1 : 0;
  b->StartTime = rrm52_StartTime(a.starting_time);
  b->TimeSlot = a.channel_description.timeslot_no;
  b->MapConf = rrm52_35BuildMapConf();
  b->Scn = a.channel_description.subchannel;
  if (vp_DediType == 0) {
    // The camped cell is remembered before the channel change. Indications of type 6 in
    // rrm52_24IndMessageValid are later compared with this carrier.
    v_rrm_LastCampedArfcn = CampedArfcn();
    if (p_rrm_CampedCellPtr != nullptr) std::memcpy(v_rrm_LastCampedLai, p_rrm_CampedCellPtr->lai, 5);
    v_rrm_DedicatedBaListChanged = 0;
    b->TimAdv = a.timing_advance;
    // With type 0 the power comes from the cell's SI3, since the assignment supplies none; later
    // channel changes bring their own in a.txpwr.
    b->TxPower = a_rrm_CampedSysinfo[RRM_SLOT_SI3][14] & 0x1F;
    u16 al_Amr[3];
    rrm56_67ConvMultiRateConfiguration(al_Amr, nullptr);
    PutAmr(b->AMRConf, al_Amr);
  } else {
    // The timing advance is valid only with synchronisation type 2. For the others 0xFF is passed.
    b->TimAdv = a.sync_ind == 2 ? a.timing_advance : 0xFF;
    b->TxPower = a.txpwr;
    PutAmr(b->AMRConf, a.amr_configuration);
  }
  const u8 vl_Common = static_cast<u8>(Dtx() << 7 | (v_rrm_PowerControl & 1) << 6);
  if (vp_DediType == 2 || vp_DediType == 3) {
    b->HandoRef = a.ho_access;
    // Bit 7 is DTX, bit 6 power control, bit 5 is set when atc is clear, bit 3 is nci and the low
    // three bits the synchronisation type. DTX and power control on, atc and nci clear and type 1
    // give 0xE1.
    b->ActMode = static_cast<u8>(vl_Common | (a.atc ? 0 : 0x20) | (a.nci ? 0x08 : 0) | (a.sync_ind & 7));
  } else {
    b->HandoRef = 0;
    b->ActMode = static_cast<u8>(vl_Common | (a.sync_ind & 7));
  }
  b->Rlt = v_rrm_RadioLinkTimeOut & 0x0F;
  // Bit 7 marks a radio link timeout that rrm52_15CreModeSysinfoReq still has to send. Only the
  // low four bits are the value, which is why they are masked above.
  if (vp_DediType != 0) v_rrm_RadioLinkTimeOut |= 0x80;
  b->Tsc = a.channel_description.tsc;
  PutChannel(a.channel_description, a.ma, &b->Maio, &b->Hsn, &b->FreqBand, &b->NbFreq, b->Ma);
  b->CiphMode = a.ciph_mode;
  // With RRM_CIPH_KEEP neither algorithm nor key is written, so both fields remain 0xFF.
  if (a.ciph_mode != RRM_CIPH_KEEP) {
    b->CiphAlgo = a.ciph_algo;
    PutKey(b->CiphKey);
  }
  if (a.before_channel_present) {
    PutChannel(a.before_channel_desc, a.before_ma, &b->MaioBefore, &b->HsnBefore, &b->FreqBandBefore,
               &b->NbFreqBefore, b->MaBefore);
  } else {
    b->MaioBefore = 0xFF;
  }
  if (a.sync_ind == 3) b->RealTimeDiff = a.time_difference;
  // Only type 0 comes from idle mode, so only then may the idle neighbour lists replace the
  // dedicated ones.
  if (vp_DediType == 0) TakeIdleBaLists();
  v_rrm_CampedStatus = RRM_DEDICATED_MODE;
  rrm51_04PutMessageBuffer();
}

void rrm52_10CreHandoverEndReq() {
  const u8 vl_Ta = OctetAfterType();
  auto* b = Build<Ph_HoEndReq_t>(PH_HO_END_REQ);
  b->TimAdv = vl_Ta & 0x3F;
  rrm51_04PutMessageBuffer();
}

void rrm52_15CreModeSysinfoReq() {
  auto* b = Build<Ph_ModSysinfoReq_t>(PH_MOD_SYSINFO_REQ);
  b->ActMode = static_cast<u8>(Dtx() << 7 | (v_rrm_PowerControl & 1) << 6 | 4);
  // The timeout is passed on once after a channel change and the mark is then cleared. Later
  // requests carry 0xFF in its place.
  if (v_rrm_RadioLinkTimeOut & 0x80) {
    b->Rlt = v_rrm_RadioLinkTimeOut & 0x0F;
    v_rrm_RadioLinkTimeOut &= 0x7F;
  } else {
    b->Rlt = 0xFF;
  }
  rrm51_04PutMessageBuffer();
}

void rrm52_16CreModeChannelReq() {
  const T_assign_data& a = s_rrm_Assign;
  auto* b = Build<Ph_ModChannelReq_t>(PH_MOD_CHANNEL_REQ);
  b->Tsc = a.channel_description.tsc;
  // MAIO and HSN mean something only with hopping; a single carrier gets 0 for both.
  const bool vl_Hopping = a.channel_description.hopping_chan == 1;
  b->Maio = vl_Hopping ? a.channel_description.maio : 0;
  b->Hsn = vl_Hopping ? a.channel_description.hsn : 0;
  b->MapConf = rrm52_35BuildMapConf();
  PutAmr(b->AMRConf, a.amr_configuration);
  rrm51_04PutMessageBuffer();
}

bool rrm52_14CreModeAllocReq(t_rrm_check_starting_time vp_Type) {
  if (vp_Type == 1) {
    // The deferred check applies only to cause 10. False means that no request was sent, so the
    // caller must not wait for a confirmation.
    if (v_rrm_RrCause != 10) return false;
    const T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
    // Body octet 7 gives the offset of the starting time. It is decoded only if three octets from
    // there on lie inside the message; otherwise the stored starting time stays in use.
    const u8 vl_Offset = pl_In->v_Length > sizeof(t_MsgHeader) + 7 ? rrm_Body(p_rrm_InFsmMsgPtr)[7] : 0xFF;
    if (sizeof(t_MsgHeader) + vl_Offset + 3u <= pl_In->v_Length) {
      rrm56_18ConvStartingTime(rrm_Body(p_rrm_InFsmMsgPtr) + vl_Offset);
    }
  }
  const T_assign_data& a = s_rrm_Assign;
  auto* b = Build<Ph_ModAllocReq_t>(PH_MOD_ALLOC_REQ);
  b->StartTime = rrm52_StartTime(a.starting_time);
  if (vp_Type == 1) {
    // Here only the starting time is new, so the channel fields are left unfilled.
    b->Maio = 0xFF;
  } else {
    b->Tsc = a.channel_description.tsc;
    PutChannel(a.channel_description, a.ma, &b->Maio, &b->Hsn, &b->FreqBand, &b->NbFreq, b->Ma);
  }
  rrm51_04PutMessageBuffer();
  return true;
}

void rrm52_06CreCipheringReq() {
  const u8 t = OctetAfterType();
  // The stored SIM key becomes the active key first, because PutKey reads the active one. Later
  // dedicated requests take their key from the same place.
  std::memcpy(a_rrm_EncryptKey, a_rrm_EncryptKeySimStored, 8);
  v_rrm_EncryptKeyLength = 8;
  auto* b = Build<Ph_CipheringReq_t>(PH_CIPHERING_REQ);
  // Bit 0 switches ciphering on and the next three bits select the algorithm: 0x03 means on with
  // algorithm 1. The key is written only when ciphering starts.
  b->CiphMode = t & 1;
  b->CiphAlgo = t >> 1 & 7;
  if (b->CiphMode == 1) PutKey(b->CiphKey);
  rrm_SetFlag(RRM_CIPH_CMD_RECEIVED);
  rrm51_04PutMessageBuffer();
}

void rrm52_21CreTestModeReq() {
  const u8 vl_Type = p_rrm_InFsmMsgPtr->v_Length >= sizeof(t_MsgHeader) + 4 ? rrm_Body(p_rrm_InFsmMsgPtr)[3] : 0xFF;
  const u8 t = OctetAfterType();
  v_rrm_LastTestModeReq = vl_Type;
  auto* b = Build<Ph_TestModeReq_t>(PH_TEST_MODE_REQ);
  switch (vl_Type) {
    case 0x00:
      // Bits 2 and 1 choose between modes 6, 5 and 4. If AMR or half rate is enabled, a nonzero
      // value in bits 3 and 4 overrides that: 0x08 gives mode 7.
      b->Mode = (t & 0x04) ? 6 : (t & 0x02) ? 5 : 4;
      if ((t >> 3 & 3) != 0 && AmrOrHr()) b->Mode = static_cast<u8>(6 + (t >> 3 & 3));
      break;
    case 0x06: b->Mode = 0; break;
    case 0x14: b->Mode = t == 0 ? 0 : t == 1 ? 1 : t == 2 ? 2 : t == 4 ? 3 : 0xFF; break;
    default: b->Mode = 0xFF; break;
  }
  rrm51_04PutMessageBuffer();
}

void rrm52_07CreConnectReq(u16 vp_Process) {
  rrm50_01AllocMsgBuffer(0);
  // The message goes to the process named by the caller instead of layer 1.
  v_rrm_DestProcess = vp_Process;
  v_rrm_OpType = DL_CONNECT_REQ;
  rrm51_04PutMessageBuffer();
  v_rrm_ReduceDelayCounter = 10;
}

// ---------------------------------------------------------------- readers

bool rrm52_24IndMessageValid(t_rrm_cell_type vp_CellType, u16 vp_IndType) {
  const T_radio_freq_no vl_Arfcn = rrm51_16GiveArfcnInMessage(vp_IndType);
  // Each type names the cell the indication must belong to. The numbers have their own meaning
  // here: type 1 is the camped cell, whereas in rrm52_13CreIsBcchReq it selects the ActLev cell.
  // Types without a case are refused.
  switch (vp_CellType) {
    case 1: return p_rrm_CampedCellPtr != nullptr && vl_Arfcn == p_rrm_CampedCellPtr->bcch_arfcn;
    case 2: {
      const T_cell_info* pl_Cell = rrm60_30SearchCellInList(vl_Arfcn);
      return pl_Cell->bcch_arfcn != RRM_ARFCN_NONE && rrm_IsNear(pl_Cell);
    }
    case 3: return vl_Arfcn == v_rrm_LastReqArfcn;
    case 5: {
      const T_cell_info* pl_Cell = rrm60_30SearchCellInList(vl_Arfcn);
      return pl_Cell->bcch_arfcn != RRM_ARFCN_NONE && (pl_Cell->rxlev_access_min & RRM_RXLEV_PLMN_SEARCH);
    }
    case 6: return vl_Arfcn == v_rrm_LastCampedArfcn;
    case 7: return p_rrm_TargetCellPtr != nullptr && vl_Arfcn == p_rrm_TargetCellPtr->bcch_arfcn;
    default: return false;
  }
}

namespace {
// A good frame clears the cell's synchronisation errors and some counters.
bool BadFrame(u8 vp_Bfi, T_radio_freq_no vp_Arfcn, u8 vp_KeepCounters) {
  // A bad frame changes nothing. On a good one the mask says which counter bits survive: 0x0F
  // clears the upper half after a CCCH or PBCCH frame, 0xFC the lowest two bits after a BSIC.
  if (vp_Bfi != 0) return true;
  T_cell_info* pl_Cell = rrm60_30SearchCellInList(vp_Arfcn);
  if (pl_Cell->bcch_arfcn != RRM_ARFCN_NONE) {
    pl_Cell->sync_errs = 0;
    pl_Cell->counters &= vp_KeepCounters;
  }
  return false;
}
}  // namespace

bool rrm52_03BadFrameCcchInd() {
  const auto* b = rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr);
  return BadFrame(b->Bfi, b->Arfcn, 0x0F);
}

bool rrm52_39BadFramePbcchInd() {
  const auto* b = rrm_BodyAs<const t_l1a_Ph_PackPbcchInd>(p_rrm_InFsmMsgPtr);
  return BadFrame(b->Bfi, b->Arfcn, 0x0F);
}

bool rrm52_02BadFrameBsic() {
  const auto* b = rrm_BodyAs<const Ph_BsicInd_t>(p_rrm_InFsmMsgPtr);
  return BadFrame(b->Bfi, b->Arfcn, 0xFC);
}

bool rrm52_05CcchMsgCorrect() {
  const T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  if (pl_In->v_Length < sizeof(t_MsgHeader) + sizeof(Ph_CcchInd_t)) return false;
  const u8* d = rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Data;
  if (d[1] != 0x06) return false;
  // The upper six bits hold the length, so 0x31 means 12 octets.
  const u8 vl_L = d[0] >> 2;
  // The block holds 22 octets after its length octet.
  if (vl_L > sizeof(Ph_CcchInd_t::Data) - 1) return false;
  switch (d[2]) {
    // This message contains a field whose own length is in d[4]. Four octets come before its
    // contents, so a field of 8 needs at least 12. The other types have fixed minimum lengths.
    case 0x21: return vl_L >= 4 + d[4];
    case 0x22: case 0x3F: return vl_L >= 11;
    case 0x24: case 0x3A: return vl_L >= 19;
    case 0x39: return vl_L >= 18;
    default: return false;
  }
}

void rrm52_27StoreBsicData() {
  const auto* b = rrm_BodyAs<const Ph_BsicInd_t>(p_rrm_InFsmMsgPtr);
  const T_radio_freq_no vl_Arfcn = b->Arfcn;
  T_cell_info* pl_Cell = rrm60_30SearchCellInList(vl_Arfcn);
  if (pl_Cell->bcch_arfcn == RRM_ARFCN_NONE) {
    // A full list has no row to spare.
    if (pl_Cell >= &a_rrm_CellList[RRM_MAX_NEIGHBORS]) return;
    // The search returned the end row, which is filled in and followed by a new end mark. Without
    // that mark later walks would run on into old rows.
    pl_Cell->bcch_arfcn = vl_Arfcn;
    pl_Cell->bsic = b->Bsic & 0x3F;
    pl_Cell->counters = 0;
    (pl_Cell + 1)->bcch_arfcn = RRM_ARFCN_NONE;
  } else {
    pl_Cell->bsic = b->Bsic & 0x3F;
    pl_Cell->counters &= 0xF0;
    pl_Cell->sync_errs = static_cast<u8>((pl_Cell->sync_errs & 0xC0) | (pl_Cell->rx_level & 0x3F));
  }
}

bool rrm52_30BsicUnchanged() {
  const auto* b = rrm_BodyAs<const Ph_BsicInd_t>(p_rrm_InFsmMsgPtr);
  T_cell_info* pl_Cell = rrm60_30SearchCellInList(b->Arfcn);
  // A cell without a decoded PLMN counts as changed even if the BSIC matches, because there is
  // nothing stored worth keeping.
  if (pl_Cell->bcch_arfcn == RRM_ARFCN_NONE || rr62_05NoPlmnDecoded(pl_Cell->lai)) return false;
  if ((b->Bsic & 0x3F) != (pl_Cell->bsic & 0x3F)) return false;
  pl_Cell->bsic &= 0x3F;
  return true;
}

void rrm52_28StoreIdleMeasure() {
  const T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  const auto* b = rrm_BodyAs<const Ph_IdleMeasInd_t>(p_rrm_InFsmMsgPtr);
  const bool vl_TestSim = rrm51_15SimTestCard();
  T_cell_info* pl_Camped = p_rrm_CampedCellPtr;
  const bool vl_CampedC1Ok = pl_Camped != nullptr && pl_Camped->c1 >= 5;
  auto smooth = [vl_TestSim, vl_CampedC1Ok](T_cell_info* pp_Cell, u8 vp_Level, bool vp_AverageUp) {
    // A falling level is averaged, so one poor reading does not discard a cell: 30 then 20 gives
    // 25. A rising level is taken at once, unless the camped cell has a C1 of at least 5 and the
    // caller allows averaging upwards. With a test SIM each reading is used as it is.
    if (vl_TestSim) {
      pp_Cell->rx_level = vp_Level;
    } else if (vp_Level < pp_Cell->rx_level || (vl_CampedC1Ok && vp_AverageUp)) {
      pp_Cell->rx_level = static_cast<u8>((pp_Cell->rx_level + vp_Level) >> 1);
    } else {
      pp_Cell->rx_level = vp_Level;
    }
  };
  const bool vl_AnyCell = v_rrm_CampedStatus == RRM_CAMPED_ANY;
  // A level of 0xFF means no measurement, and the old value is kept. In any-cell camping the
  // serving cell's rise is never averaged.
  if (pl_Camped != nullptr && b->Serving.RxLev < 0xFF) smooth(pl_Camped, b->Serving.RxLev, !vl_AnyCell);
  // Entries beyond what the indication holds are not read.
  const u32 vl_Room = pl_In->v_Length > sizeof(t_MsgHeader) + offsetof(Ph_IdleMeasInd_t, Meas)
                          ? (pl_In->v_Length - sizeof(t_MsgHeader) - offsetof(Ph_IdleMeasInd_t, Meas)) / sizeof(Measure_t)
                          : 0;
  u32 vl_Count = b->NbMeas < PH_BA_MAX ? b->NbMeas : u32{PH_BA_MAX};
  if (vl_Count > vl_Room) vl_Count = vl_Room;
  for (u32 i = 0; i < vl_Count; ++i) {
    const u8 vl_Level = b->Meas[i].RxLev;
    T_cell_info* pl_Cell = rrm60_30SearchCellInList(b->Meas[i].Arfcn);
    if (pl_Cell->bcch_arfcn == RRM_ARFCN_NONE || pl_Cell == pl_Camped || vl_Level >= 0xFF) continue;
    smooth(pl_Cell, vl_Level, true);
    // The remaining steps look for far cells strong enough to be tried, so near cells have only
    // their level updated.
    if (rrm_CtxStatus(pl_Cell) == RRM_CTX_NEAR) continue;
    if (vl_AnyCell && !rr62_05NoPlmnDecoded(pl_Cell->lai)) continue;
    // A far cell must exceed its threshold by at least 4 to count as strong. In any-cell camping
    // its waiting time is then cancelled too.
    if (pl_Cell->rx_level < rrm_Threshold(pl_Cell) + 4) {
      pl_Cell->flags &= static_cast<u16>(~RRM_CELL_FAR_STRONG);
    } else {
      pl_Cell->flags |= RRM_CELL_FAR_STRONG;
      if (vl_AnyCell) {
        pl_Cell->timer_counters = 0;
        rrm_SetDelayLevel(pl_Cell, 2);
      }
    }
  }
  // Every indication stands for 5 units of time in the counters here and below. Each one stops at
  // 0 instead of wrapping.
  if (v_rrm_LaChangeCounter != 0) v_rrm_LaChangeCounter = v_rrm_LaChangeCounter <= 5 ? 0 : v_rrm_LaChangeCounter - 5;
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i) {
    T_cell_info& c = a_rrm_CellList[i];
    if (c.timer_counters >= 5) {
      // Rounds down to a multiple of 5 and takes off 5, so 13 becomes 5 and 5 becomes 0.
      c.timer_counters = static_cast<u16>((c.timer_counters / 5 - 1) * 5);
    } else if (rrm_DelayLevel(&c) >= 5) {
      rrm_SetDelayLevel(&c, 2);
    }
    c.t_resel = c.t_resel <= 5 ? 0 : static_cast<u8>(c.t_resel - 5);
    c.pcco_valid_timer = c.pcco_valid_timer <= 5 ? 0 : static_cast<u8>(c.pcco_valid_timer - 5);
    // The timer counts up only until it has passed the limit. A penalty time of 2 gives a limit of
    // 60, so a timer running in fives stops at 65.
    if (rrm_CtxStatus(&c) == RRM_CTX_NEAR && c.penalty_time_timer <= 20 * (c.penalty_time + 1)) {
      c.penalty_time_timer = static_cast<u16>(c.penalty_time_timer + 5);
    }
    // C1 is worked out last, from the levels stored above, and only for cells whose PLMN has been
    // decoded.
    if (!rr62_05NoPlmnDecoded(c.lai)) rrm58_07CalculateC1(&c);
  }
  rrm51_17DisplayIdleCells();
}

void rrm52_29StoreRandomAccessData() {
  const auto* b = rrm_BodyAs<const Ph_AlohaInd_t>(p_rrm_InFsmMsgPtr);
  const u32 vl_Fn = b->FrameNumber;
  // Packs the frame number as an access reference. Frame 3019 gives 2 << 11 | 10 << 5 | 3 =
  // 0x1143. The cast to 16 bits reduces the top part modulo 32.
  const u16 vl_Ref = static_cast<u16>((vl_Fn / 1326u) << 11 | (vl_Fn % 51u) << 5 | (vl_Fn % 26u));
  // The slots form a ring holding the last three attempts; a fourth overwrites the first.
  u8* pl_Slot = s_rrm_Access.request_reference[s_rrm_Access.ra_retrans_counter % 3];
  pl_Slot[0] = b->AlohaRef;
  rtk_PutBe16(pl_Slot + 1, vl_Ref);
}

bool rrm52_22DedicatedOk() {
  const auto* b = rrm_BodyAs<const Ph_DedicatedCnf_t>(p_rrm_InFsmMsgPtr);
  // The measured values are stored before the result is checked, so they change on failure too.
  // Multiplying as unsigned keeps the scaling by 8 defined for negative differences.
  v_rrm_MobileTimeDiff = static_cast<s32>(static_cast<u32>(b->MobTimeDiff) * 8u);
  v_rrm_C_Value = b->C_Value;
  v_rrm_RxQual = b->RxQual;
  v_rrm_SignVar = b->SignVar;
  if (b->Crt == 0) return true;
  // Results 1 to 3 give cause 8 and higher ones cause 3. On success the cause is left unchanged.
  v_rrm_RrCause = b->Crt <= 3 ? 8 : 3;
  return false;
}

bool rrm52_34ModAllocOk() { return rrm_BodyAs<const Ph_Cnf_t>(p_rrm_InFsmMsgPtr)->Crt != 4; }

u8 rrm52_23ErrorType() {
  const u8 vl_Type = rrm_Body(p_rrm_InFsmMsgPtr)[0];
  // Type 2 of a packet error becomes 17, so callers can tell it from type 2 of other error
  // indications.
  return p_rrm_InFsmMsgPtr->v_OperationType == PH_PACK_ERROR_IND && vl_Type == 2 ? 17 : vl_Type;
}

void rrm52_26SortPowerCnf() {
  const T_radio_freq_no* pl_Ba = s_rrm_DedicatedBaCells.rf_nei_cell_channels;
  // Nothing is reordered: each dedicated neighbour becomes a new candidate again and is taken off
  // its band's count, so rrm51_32GetNextHighestCell can choose it once more.
  for (u8 i = 0; i < RRM_BA_SIZE && pl_Ba[i] != RRM_ARFCN_NONE; ++i) rrm51_39ResetAlreadySearched(pl_Ba[i]);
}
