// Accepted dedicated messages saved into the assignment record: assignment,
// handover, frequency redefinition, channel mode modify, PDCH assignment and
// RR cell change order; the kept message and the synchronised handover test.
// They run only after the examination, which has bounded every element by L.
#include <cstring>

#include "rrm02camp.h"
#include "rrm05ded.h"
#include "rrm0int.h"

// Converts commands of the dedicated mode into s_rrm_Assign and the cell allocation that goes with
// it. Assignment and handover share one path: ChannelChange checks the length and backs up the old
// channel, the saver converts the fixed fields and sets defaults, SaveElements overrides those
// from the optional elements, and Finish fills in what the message left out. That order matters,
// because defaults set later would wipe received values. Frequency redefinition and mode modify
// change the record without taking a backup.
T_assign_data s_rrm_AssignBackup;
u8 v_rrm_LastChannelTypeConnected, v_rrm_LastChannelModeConnected;
u8 v_rrm_ftm_EventCounter, v_rrm_ftm_TypeOfAssignment;
T_rr_cell_change_order s_rrm_RrCellChangeOrder = {RRM_ARFCN_NONE, 0, 0, 255};

namespace {

enum : u8 { MODE_AMR = 0x41, FTM_ASSIGNMENT = 0, FTM_MODE_MODIFY = 2, FTM_HANDOVER = 3 };
enum : u32 { GD_FREQ_BAND = 0x0C382B00, GD_PDCH_TYPE = 0x0C383F00 };

bool SequenceBands() { return (v_rrm_ConfigFreqBand & (RRM_BAND_EGSM | RRM_BAND_PGSM)) != 0; }

// The record and the cell allocation are copied together because a mobile allocation is expressed
// relative to the cell allocation. It has to run before the first write to either.
void Backup() {
  s_rrm_AssignBackup = s_rrm_Assign;
  s_rrm_CellChannelDescBackup = s_rrm_CellChannelDesc;
}

// A cell-channel description (16 octets) into the stored cell allocation.
void SaveCellAllocation(const u8* pp_Value) {
  T_radio_freq_no* l = s_rrm_CellChannelDesc.rf_cell_channels;
  std::memset(l, 0xFF, sizeof s_rrm_CellChannelDesc.rf_cell_channels);
  rrm56_CellAllocation(pp_Value, l);
}

// A frequency list (LV) or short list (9 octets) into a mobile allocation.
void FreqListToMa(const u8* pp_Value, u8 vp_Length, T_mobile_alloc* pp_Out) {
  rrm56_43ConvFreqListToMobileAllocation(pp_Value, vp_Length, pp_Out);
}

// Converts with no element given and leaves RRM_VALID_AMR_CONFIG as it is, unlike SaveAmr.
void DefaultAmr() { rrm56_67ConvMultiRateConfiguration(s_rrm_Assign.amr_configuration, nullptr); }

void SaveAmr(const u8* pp_Ie) {
  rrm56_67ConvMultiRateConfiguration(s_rrm_Assign.amr_configuration, pp_Ie + 1);
  rrm_SetFlag(RRM_VALID_AMR_CONFIG);
}

void Counters(u8 vp_Type) {
  ++v_rrm_ftm_EventCounter;
  v_rrm_ftm_TypeOfAssignment = vp_Type;
  // A handover: the engineering values keep the BCCH it leaves.
  if (vp_Type == 3 && p_rrm_CampedCellPtr != nullptr) v_rrm_ftm_OldBcchArfcn = p_rrm_CampedCellPtr->bcch_arfcn;
}

// Both BA lists are rebuilt from the new cell's SI5 family.
void ResetBaLists() {
  // With the state and validity bits gone, rrm57_33ProcessBaListInfo cannot report an unchanged
  // valid list and has to decode afresh. The list contents and RRM_BA_IND stay.
  u8 vl_Clear = RRM_BA_STATE_SI | RRM_BA_VALIDITY;
  if (rrm60_53IsSysInfoBisSupported()) vl_Clear |= RRM_BA_STATE_SIBIS;
  if (rrm60_54IsSysInfoTerSupported()) vl_Clear |= RRM_BA_STATE_SITER;
  for (T_neighbor_cell_data* b : {&s_rrm_IdleBaCells, &s_rrm_DedicatedBaCells}) {
    b->v_Header = static_cast<u8>(b->v_Header & ~vl_Clear);
  }
}

// The cell-description ARFCN (2 octets) with the PCS mark; the ARFCN
// octet alone with only P-GSM configured.
T_radio_freq_no CellArfcn(const u8* pp_Ie) {
  if ((v_rrm_ConfigFreqBand & ~RRM_BAND_MULTI) == RRM_BAND_PGSM) return pp_Ie[1];
  // The top two bits of the first octet are ARFCN bits 9 and 8; its low six hold the BSIC. Octets
  // 0x83 0x10 give 0x200 + 0x10 = 528, which is marked as PCS when the band indicator is set.
  T_radio_freq_no a = static_cast<T_radio_freq_no>((pp_Ie[0] & 0xC0) << 2 | pp_Ie[1]);
  if (v_rrm_BandIndicator && a >= 512 && a <= 810) a |= RRM_ARFCN_PCS;
  return a;
}

// What the element walk of an assignment or handover found.
struct t_Saved {
  bool amr, before_desc, before_freq;
};

// One optional element of an assignment (vp_Handover false) or handover.
void SaveElement(const u8* ie, bool vp_Handover, t_Saved& s) {
  T_assign_data& a = s_rrm_Assign;
  // Read from the record as it stands now, so the elements for the channel before the starting
  // time are taken only if the record already shows a starting time when the walk reaches them.
  const bool vl_Start = a.starting_time.start_time_present != 0;
  const u8 iei = ie[0];
  // Elements with the top bit set are a single octet with the value in the low nibble. 0x93 gives
  // ciph_mode 1 and ciph_algo 1; 0xD6 gives sync_ind 2, rot 1 and nci 0.
  if (iei & 0x80) {
    if ((iei & 0xF0) == 0x90) {
      a.ciph_mode = iei & 1;
      a.ciph_algo = (iei >> 1) & 7;
    } else if (vp_Handover && (iei & 0xF0) == 0xD0) {
      a.sync_ind = iei & 3;
      a.rot = (iei >> 2) & 1;
      a.nci = (iei >> 3) & 1;
    }
    return;
  }
  switch (iei) {
    case 0x05: FreqListToMa(ie + 2, ie[1], &a.ma); break;
    case 0x62: SaveCellAllocation(ie + 1); break;
    case 0x63:
      if (vp_Handover) {
        // Must come before channel_mode is overwritten below, since the comparison needs the old
        // mode. Going from a type above 2 to one of 0 to 2 gives 1, staying within 0 to 2 with a
        // new mode gives 2, and the rest gives 0.
        const u8 vl_Old = v_rrm_LastChannelTypeConnected;
        const bool vl_ToTch = a.channel_description.channel_type <= 2;
        if (vl_Old > 2 && vl_ToTch) v_rrm_SyncIndType = 1;
        else if (vl_Old <= 2 && vl_ToTch && ie[1] != a.channel_mode) v_rrm_SyncIndType = 2;
        else v_rrm_SyncIndType = 0;
      }
      a.channel_mode = ie[1];
      if (ie[1] != MODE_AMR) rrm_ClearFlag(RRM_VALID_AMR_CONFIG);
      break;
    case 0x72: rrm56_17ConvMobileAllocation(ie[1], ie + 2, &a.ma); break;
    case 0x7C: rrm56_18ConvStartingTime(ie + 1); break;
    case 0x03: SaveAmr(ie); s.amr = true; break;
    case 0x7B: if (vp_Handover && ie[1] != 0) a.time_difference = static_cast<s8>(ie[2]); break;
    case 0x7D: if (vp_Handover) a.timing_advance = ie[1]; break;
    case 0x02: if (vp_Handover) FreqListToMa(ie + 1, 9, &a.ma); break;
    case 0x69: if (vp_Handover) rrm56_16ConvFreqSequence(ie + 1, &a.ma); break;
    case 0x19:
      if (vl_Start) {
        FreqListToMa(ie + 2, ie[1], &a.before_ma);
        s.before_freq = true;
      }
      break;
    case 0x12:
      if (vl_Start && vp_Handover) {
        FreqListToMa(ie + 1, 9, &a.before_ma);
        s.before_freq = true;
      }
      break;
    case 0x21:
      if (vl_Start) {
        rrm56_17ConvMobileAllocation(ie[1], ie + 2, &a.before_ma);
        s.before_freq = true;
      }
      break;
    case 0x1E:
      if (vl_Start && SequenceBands()) {
        rrm56_16ConvFreqSequence(ie + 1, &a.before_ma);
        s.before_freq = true;
      }
      break;
    case 0x1C:
      if (vl_Start) {
        rrm56_14ConvChannelDescription(ie + 1, &a.before_channel_desc);
        s.before_desc = true;
      }
      break;
    default: break;  // 0x64, 0x66, 0x1D and others: skipped
  }
}

void SaveElements(const u8* m, u8 l, u8 p, u8 vp_Max, bool vp_Handover, t_Saved& s) {
  // Stops at the end of the message, at an element whose size comes back as 0, or after vp_Max
  // elements, whichever is first.
  for (u8 n = 0; n < vp_Max && p < l; ++n) {
    const u8 vl_Size = rrm56_ElementSize(m, p, l);
    if (vl_Size == 0) break;
    SaveElement(m + p, vp_Handover, s);
    p = static_cast<u8>(p + vl_Size);
  }
}

// Start of the assignment and handover savers: the message in hand (null
// when shorter than vp_Min), the old channel backed up and remembered.
const u8* ChannelChange(u8 vp_Min, u8* pp_Length) {
  const u8* m = rrm56_DcchMessage(pp_Length);
  // A short message is refused before the backup, so neither the record nor the previous backup
  // changes.
  if (*pp_Length < vp_Min) return nullptr;
  Backup();
  v_rrm_LastChannelTypeConnected = s_rrm_Assign.channel_description.channel_type;
  v_rrm_LastChannelModeConnected = s_rrm_Assign.channel_mode;
  return m;
}

// Tail of the assignment and handover savers.
void Finish(const t_Saved& s) {
  rrm56_54UpdateChannelBeforeTime(s.before_freq, s.before_desc);
  // AMR mode without a new configuration keeps the one already stored.
  if (!s.amr && s_rrm_Assign.channel_mode != MODE_AMR) DefaultAmr();
}

}  // namespace

void rrm56_43ConvFreqListToMobileAllocation(const u8* pp_Value, u8 vp_Length, T_mobile_alloc* pp_Out) {
  std::memset(pp_Out->rf_chan_no, 0xFF, sizeof pp_Out->rf_chan_no);
  // The decoder may return without writing, for an empty value or an unknown format. The fill
  // above then makes the count 0 and the band 0, with no error raised.
  rrm57_22DecodeFreqList(pp_Value, vp_Length, pp_Out->rf_chan_no, PH_MA_MAX, 0, v_rrm_FreqBandInUse,
                         v_rrm_BandIndicator);
  u8 n = 0;
  while (n < PH_MA_MAX && pp_Out->rf_chan_no[n] != RRM_ARFCN_NONE) ++n;
  pp_Out->rf_chan_cnt = n;
  pp_Out->frequency_band = n != 0 ? rrm64_06ArfcnInWhichBand(pp_Out->rf_chan_no[0]) : 0;
  if (n != 0 && pp_Out->frequency_band == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FREQ_BAND);
  }
}

void rrm56_16ConvFreqSequence(const u8* pp_Value, T_mobile_alloc* pp_Out) {
  u8 n = 0;
  u16 vl_Arfcn = pp_Value[0] & 0x7F;
  pp_Out->rf_chan_no[n++] = vl_Arfcn;
  for (u8 i = 0; i < 16; ++i) {
    const u8 d = i % 2 == 0 ? pp_Value[1 + i / 2] >> 4 : pp_Value[1 + i / 2] & 0x0F;
    // Each nibble is a step from the previous ARFCN, and 0 means advance by 15 without an entry.
    // Octets 0x05 0x30 0x20 start with 5, 8, then pass 23 silently and give 25. Sixteen non-zero
    // steps make 17 entries plus the end marker.
    vl_Arfcn = static_cast<u16>(vl_Arfcn + (d == 0 ? 15 : d));
    if (d != 0) pp_Out->rf_chan_no[n++] = vl_Arfcn;
  }
  pp_Out->rf_chan_cnt = n;
  pp_Out->rf_chan_no[n] = RRM_ARFCN_NONE;
  pp_Out->frequency_band = rrm64_06ArfcnInWhichBand(pp_Out->rf_chan_no[0]);
}

void rrm56_54UpdateChannelBeforeTime(bool vp_FreqListBeforePresent, bool vp_ChannelBeforePresent) {
  T_assign_data& a = s_rrm_Assign;
  if (!a.before_channel_present) return;
  if (!vp_ChannelBeforePresent) a.before_channel_desc = a.channel_description;
  // Tests the description that may just have been copied from the new channel, so this line has to
  // follow the one above.
  if (a.before_channel_desc.hopping_chan && !vp_FreqListBeforePresent) a.before_ma = a.ma;
}

void rrm56_32SaveAssCmdMessage() {
  u8 l = 0;
  const u8* m = ChannelChange(6, &l);
  if (m == nullptr) return;
  T_assign_data& a = s_rrm_Assign;
  rrm56_14ConvChannelDescription(m + 2, &a.channel_description);
  a.txpwr = m[5] & 0x1F;
  a.ciph_mode = RRM_CIPH_KEEP;
  // Outside the 0 to 3 a handover element can deliver, so rrm56_37SyncHandover answers false after
  // an assignment.
  a.sync_ind = 4;
  t_Saved s{};
  SaveElements(m, l, 6, 14, false, s);
  Finish(s);
  Counters(FTM_ASSIGNMENT);
}

void rrm56_35SaveHandoverCmdMessage() {
  u8 l = 0;
  const u8* m = ChannelChange(9, &l);
  if (m == nullptr) return;
  T_assign_data& a = s_rrm_Assign;
  v_rrm_HandoverArfcn = CellArfcn(m + 2);
  rrm56_14ConvChannelDescription(m + 4, &a.channel_description);
  a.ciph_mode = RRM_CIPH_KEEP;
  a.ho_access = m[7];
  a.txpwr = m[8] & 0x1F;
  a.atc = m[8] >> 7;
  // The values from here to v_rrm_SyncIndType are reset because their elements are optional;
  // otherwise those of an earlier handover would survive.
  a.sync_ind = 0;
  a.nci = 0;
  a.rot = 0;
  a.timing_advance = 255;
  v_rrm_SyncIndType = 0;
  t_Saved s{};
  SaveElements(m, l, 9, 20, true, s);
  Finish(s);
  ResetBaLists();
  Counters(FTM_HANDOVER);
}

void rrm56_34SaveFreqRedefMessage() {
  u8 l = 0;
  const u8* m = rrm56_DcchMessage(&l);
  // The mobile allocation has m[5] octets and a 2-octet starting time follows. With m[5] = 4 the
  // time is at 10, the optional element at 12, and 12 octets are the minimum.
  if (l < 8 || 6u + m[5] + 2 > l) return;
  const u8 vl_Time = static_cast<u8>(6 + m[5]);
  const u8 p = static_cast<u8>(vl_Time + 2);
  // Saved ahead of the mobile allocation, whose bits select entries of the cell allocation. The
  // element is its identifier plus 16 octets, hence 17.
  if (p + 17 <= l && m[p] == 0x62) SaveCellAllocation(m + p + 1);
  T_assign_data& a = s_rrm_Assign;
  rrm56_14ConvChannelDescription(m + 2, &a.channel_description);
  rrm56_17ConvMobileAllocation(m[5], m + 6, &a.ma);
  rrm56_18ConvStartingTime(m + vl_Time);
}

void rrm56_33SaveChnModeModifyMessage() {
  u8 l = 0;
  const u8* m = rrm56_DcchMessage(&l);
  if (l < 6) return;
  T_assign_data& a = s_rrm_Assign;
  if (l >= 8 && m[6] == 0x03 && 8u + m[7] <= l) {
    SaveAmr(m + 6);
  } else if (m[5] != MODE_AMR) {
    DefaultAmr();
  }
  rrm56_14ConvChannelDescription(m + 2, &a.channel_description);
  a.channel_mode = m[5];
  Counters(FTM_MODE_MODIFY);
}

void rrm56_63SavePdchAssCmdMessage() {
  Backup();
  const u8 vl_Type = s_rrm_Assign.pdch_type;
  // An unexpected type is reported, but the message is still kept.
  if (vl_Type != 1 && vl_Type != 2) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PDCH_TYPE | vl_Type);
  if (p_rrm_PdchAssignMsgPtr != nullptr) RtkReleaseMemory(p_rrm_PdchAssignMsgPtr);
  // The module holds its own link on the kept message and gives it up when a later message
  // replaces it. rrm56_36SaveLayer3Message works the same way with its own pointer.
  RtkLinkMemory(p_rrm_InFsmMsgPtr);
  p_rrm_PdchAssignMsgPtr = p_rrm_InFsmMsgPtr;
  v_rrm_OldCellArfcn = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
}

bool rrm56_64SaveRrCellChangeOrderCmdMessage() {
  u8 l = 0;
  const u8* m = rrm56_DcchMessage(&l);
  if (l < 5) return false;
  Backup();
  T_radio_freq_no vl_Arfcn = static_cast<T_radio_freq_no>((m[2] & 0xC0) << 2 | m[3]);
  if (v_rrm_BandIndicator && vl_Arfcn >= 512 && vl_Arfcn <= 810) vl_Arfcn |= RRM_ARFCN_PCS;
  T_cell_info* c = rrm_FindCell(vl_Arfcn);
  // The order names its target by ARFCN and BSIC together, so a known cell with another BSIC is
  // refused. The backup has been taken by then; the stored order and the BA lists are still
  // unchanged.
  if (c == nullptr || (c->bsic & 0x3F) != (m[2] & 0x3F)) return false;
  if (rrm63_14UpdCtxSynchCellChangeTargetCell(c) != 1) return false;
  s_rrm_RrCellChangeOrder.arfcn = vl_Arfcn;
  s_rrm_RrCellChangeOrder.ncMode = m[4] & 3;
  ResetBaLists();
  return true;
}

void rrm56_36SaveLayer3Message() {
  if (p_rrm_Layer3MessagePtr != nullptr) RtkReleaseMemory(p_rrm_Layer3MessagePtr);
  RtkLinkMemory(p_rrm_InFsmMsgPtr);
  p_rrm_Layer3MessagePtr = p_rrm_InFsmMsgPtr;
}

bool rrm56_37SyncHandover() {
  // The idle BA list is emptied whatever the answer turns out to be, so this is more than a query.
  s_rrm_IdleBaCells.v_Header = 0;
  std::memset(s_rrm_IdleBaCells.rf_nei_cell_channels, 0xFF, sizeof s_rrm_IdleBaCells.rf_nei_cell_channels);
  const u8 s = s_rrm_Assign.sync_ind;
  return s >= 1 && s <= 3;
}
