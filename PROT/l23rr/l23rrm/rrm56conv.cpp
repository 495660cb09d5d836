// Conversions of the network's elements into the assignment record, and
// the completeness of an accepted command's frequency information.
#include <cstring>

#include "rrm0int.h"

// Unpacks the three octets of a channel description. Only the fields of the branch taken are
// written: a hopping channel leaves the old arfcn in pp_Out, a fixed one the old maio and hsn, so
// readers must look at hopping_chan first.
void rrm56_14ConvChannelDescription(const u8* pp_Ie, T_channel_desc* pp_Out) {
  T_channel_desc& d = *pp_Out;
  d.hopping_chan = (pp_Ie[1] & 0x10) ? 1 : 0;
  if (d.hopping_chan) {
    // The MAIO straddles two octets: 0x15 0x43 give 5 << 2 | 1 = 21, with an hsn of 3.
    d.maio = static_cast<u8>((pp_Ie[1] & 0x0F) << 2 | pp_Ie[2] >> 6);
    d.hsn = pp_Ie[2] & 0x3F;
  } else {
    const bool vl_OnlyPgsm = (v_rrm_ConfigFreqBand & ~RRM_BAND_MULTI) == RRM_BAND_PGSM;
    d.arfcn = vl_OnlyPgsm ? static_cast<T_radio_freq_no>(pp_Ie[2] & 0x7F)
                          : static_cast<T_radio_freq_no>((pp_Ie[1] & 3) << 8 | pp_Ie[2]);
    // Numbers 512 to 810 exist in both DCS and PCS. The band indicator settles which is meant, and
    // RRM_ARFCN_PCS keeps the answer in the number itself.
    if (!vl_OnlyPgsm && v_rrm_BandIndicator && d.arfcn >= 512 && d.arfcn <= 810) d.arfcn |= RRM_ARFCN_PCS;
  }
  const u8 t = pp_Ie[0];
  // The highest set bit decides the type, so the tests must run from 0x40 down. 0x4A gives type 4,
  // subchannel 1, timeslot 2.
  if (t & 0x40) {
    d.channel_type = 4;
    d.subchannel = (t >> 3) & 7;
  } else if (t & 0x20) {
    d.channel_type = 3;
    d.subchannel = (t >> 3) & 3;
  } else if (!(t & 0x10)) {
    d.channel_type = 1;
    d.subchannel = 0;
  } else {
    d.channel_type = 2;
    d.subchannel = (t >> 3) & 1;
  }
  d.timeslot_no = t & 7;
  d.tsc = pp_Ie[1] >> 5;
}

void rrm56_17ConvMobileAllocation(u8 vp_Length, const u8* pp_Bits, T_mobile_alloc* pp_Out) {
  const T_radio_freq_no* ca = s_rrm_CellChannelDesc.rf_cell_channels;
  u8 n = 0;
  for (u8 i = 0; i < 64 && i < 8u * vp_Length && ca[i] != RRM_ARFCN_NONE; ++i) {
    // Bits count from the lowest bit of the last octet upwards: octets 0x01 0x05 pick entries 0, 2
    // and 8 of the cell allocation.
    if (pp_Bits[vp_Length - 1 - i / 8] >> (i % 8) & 1) pp_Out->rf_chan_no[n++] = ca[i];
  }
  pp_Out->rf_chan_cnt = n;
  // A full list gets no end mark, so readers need rf_chan_cnt as well.
  if (n < PH_MA_MAX) pp_Out->rf_chan_no[n] = RRM_ARFCN_NONE;
  pp_Out->frequency_band = n != 0 ? rrm64_06ArfcnInWhichBand(pp_Out->rf_chan_no[0]) : 0;
}

void rrm56_18ConvStartingTime(const u8* pp_Ie) {
  T_starting_time& t = s_rrm_Assign.starting_time;
  t.start_time_present = 1;
  t.n32 = pp_Ie[0] >> 3;
  // Octets 0x2B 0x45 give n32 = 5, n51 = 3 << 3 | 2 = 26 and n26 = 5.
  t.n51 = static_cast<u8>((pp_Ie[0] & 7) << 3 | pp_Ie[1] >> 5);
  t.n26 = pp_Ie[1] & 0x1F;
}

void rrm56_67ConvMultiRateConfiguration(u16* pp_AmrConf, const u8* pp_Ie) {
  if (pp_Ie == nullptr) {
    pp_AmrConf[0] = 0;
    pp_AmrConf[1] = pp_AmrConf[2] = 0xFFFF;
    return;
  }
  u8 al_Value[6];
  // Octets the element does not bring stay 0xFF, so a four-octet element leaves the third word at
  // 0xFFFF.
  std::memset(al_Value, 0xFF, sizeof al_Value);
  std::memcpy(al_Value, pp_Ie + 1, pp_Ie[0] < 6 ? pp_Ie[0] : 6);
  for (u8 i = 0; i < 3; ++i) pp_AmrConf[i] = rtk_GetBe16(al_Value + 2 * i);
}

// ---------------------------------------------------------------- completeness

namespace {

enum : u8 { ASSIGNMENT = 0x2E, HANDOVER = 0x2B, PDCH_ASSIGNMENT = 0x23, CAUSE_MODE = 9, CAUSE_NO_CA = 101 };

bool SequenceBands() { return (v_rrm_ConfigFreqBand & (RRM_BAND_EGSM | RRM_BAND_PGSM | RRM_BAND_850)) != 0; }

}  // namespace

u8 rrm56_12ChannelInfoComplete() {
  u8 l = 0;
  const u8* m = rrm56_DcchMessage(&l);
  // Preset for the refusals below; only the mismatch test at the end replaces it.
  v_rrm_RrCause = CAUSE_NO_CA;
  if (l < 2) return 0;
  const u8 vl_Type = m[1];
  u8 p = 0, vl_Max = 0, vl_Desc = 0;
  switch (vl_Type) {
    case HANDOVER: p = 9; vl_Max = 20; vl_Desc = 4; break;
    case ASSIGNMENT: p = 6; vl_Max = 14; vl_Desc = 2; break;
    case PDCH_ASSIGNMENT: p = 5; vl_Max = 10; vl_Desc = 2; break;
    default: return 0;
  }
  // The whole channel description must be there before its octets are read further down.
  if (vl_Desc + 3 > l) return 0;
  // The elements present, and where the two channel descriptions are.
  bool al_Has[256] = {};
  const u8* pl_Before = nullptr;
  const u8* pl_Second = nullptr;
  for (u8 n = 0; n < vl_Max && p < l; ++n) {
    const u8 s = rrm56_ElementSize(m, p, l);
    if (s == 0) break;
    // Elements with the top bit set carry a value in the low nibble, so 0x93 is recorded as 0x90.
    const u8 iei = m[p] & 0x80 ? static_cast<u8>(m[p] & 0xF0) : m[p];
    al_Has[iei] = true;
    if (iei == 0x1C) pl_Before = m + p + 1;
    if (iei == 0x64) pl_Second = m + p + 1;
    p = static_cast<u8>(p + s);
  }
  const bool vl_Hops = (m[vl_Desc + 1] & 0x10) != 0;
  const bool vl_Start = al_Has[0x7C];
  // For assignment and handover commands this flag comes from rrm56_47ExamineChannelDescBefore, so
  // rrm56_27DcchMsgCorrect has to run on the command first.
  const bool vl_BeforeHops = s_rrm_Assign.before_channel_desc.hopping_chan == 1;
  const bool vl_Seq = SequenceBands() && al_Has[0x1E];
  const bool vl_Ca = s_rrm_CellChannelDesc.rf_cell_channels[0] != RRM_ARFCN_NONE;
  bool vl_Complete = false;
  switch (vl_Type) {
    case HANDOVER: {
      T_radio_freq_no vl_Arfcn = static_cast<T_radio_freq_no>((m[2] & 0xC0) << 2 | m[3]);
      if ((v_rrm_ConfigFreqBand & ~RRM_BAND_MULTI) == RRM_BAND_PGSM) vl_Arfcn = m[3];
      else if (v_rrm_BandIndicator && vl_Arfcn >= 512 && vl_Arfcn <= 810) vl_Arfcn |= RRM_ARFCN_PCS;
      bool vl_Known = false;
      for (u8 i = 0; i < v_rrm_MaxNumberOfNeighbors && i < RRM_MAX_NEIGHBORS; ++i)
        if (a_rrm_CellList[i].bcch_arfcn == vl_Arfcn) vl_Known = true;
      // A handover to a cell outside the neighbour list is refused, whatever frequencies it
      // brings.
      if (!vl_Known) return 0;
      const bool vl_After = !vl_Hops || al_Has[0x62] || al_Has[0x02] || al_Has[0x05] || al_Has[0x69];
      const bool vl_BeforeOk = !vl_Start || !vl_BeforeHops || al_Has[0x62] || al_Has[0x1C] || vl_Seq ||
                               al_Has[0x05] || al_Has[0x02] || al_Has[0x12] || al_Has[0x69];
      vl_Complete = vl_After && vl_BeforeOk;
      break;
    }
    case ASSIGNMENT:
      vl_Complete = vl_Ca || ((!vl_Hops || al_Has[0x62] || al_Has[0x05]) &&
                              (!vl_Start || !vl_BeforeHops || al_Has[0x21] || vl_Seq || al_Has[0x19]));
      break;
    default: {  // PDCH assignment
      const bool vl_BeforeNeeded = vl_Start && vl_BeforeHops;
      const bool vl_BeforeOk = al_Has[0x19] || al_Has[0x21] || vl_Seq;
      const bool vl_AfterOk = al_Has[0x05] || al_Has[0x72] || !vl_Hops;
      if (vl_Ca) {
        vl_Complete = (!vl_Hops && !vl_BeforeNeeded) || (vl_BeforeOk && vl_AfterOk);
      } else {
        vl_Complete = !vl_Hops && !vl_BeforeHops;
      }
      // A PDCH assignment has its before-time description compared with the mandatory one.
      pl_Second = m + vl_Desc;
      break;
    }
  }
  if (!vl_Complete) return 0;
  // Before and after may differ in frequency, but not in type, subchannel, timeslot or training
  // sequence.
  if (pl_Before != nullptr && pl_Second != nullptr &&
      (pl_Before[0] != pl_Second[0] || (pl_Before[1] >> 5) != (pl_Second[1] >> 5))) {
    v_rrm_RrCause = CAUSE_MODE;
    return 0;
  }
  return 1;
}
