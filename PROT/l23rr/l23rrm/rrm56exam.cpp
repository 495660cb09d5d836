// The network's RR messages on a dedicated channel: examination by type
// (lengths, element order, element checks, causes), the completeness of
// their frequency information, and the conversions into s_rrm_Assign.
#include <cstring>

#include "dsm.h"
#include "rrm0int.h"

// Set to 1 beside a refusal for an unknown message type, for a comprehension-required element, and
// for a message below its minimum length where ka_Minimum says so. rrm56_27DcchMsgCorrect resets
// it at the start of each examination.
u8 v_rrm_StatusToBeSend;

namespace {

enum : u8 {
  FREQ_REDEF = 0x14, ASSIGNMENT = 0x2E, HANDOVER = 0x2B, PDCH_ASSIGNMENT = 0x23, PHYSICAL_INFO = 0x2D,
  CIPHER_CMD = 0x35, CHANNEL_RELEASE = 0x0D, RR_STATUS = 0x12, CLASSMARK_ENQUIRY = 0x13, CELL_CHANGE_ORDER = 0x08,
  MODE_MODIFY = 0x10, PARTIAL_RELEASE = 0x0A, ADDITIONAL_ASSIGNMENT = 0x3B,
};
enum : u8 {
  CAUSE_MODE = 9, CAUSE_FREQUENCY = 10, CAUSE_SEMANTIC = 95, CAUSE_MANDATORY = 96, CAUSE_CONDITIONAL = 100,
  CAUSE_NO_CA = 101, CAUSE_PROTOCOL = 111,
};
enum : u8 { MODE_AMR = 0x41 };
enum : u32 {
  GD_MODIFY_AMR = 0x0C381B20, GD_HO_AMR_ELEMENT = 0x0C381B22, GD_HO_AMR_MISSING = 0x0C381B23,
  GD_ASS_AMR_ELEMENT = 0x0C381B24, GD_ASS_AMR_MISSING = 0x0C381B25,
};

// The message in hand: octets 0.. (protocol discriminator first), length L.
struct t_Msg {
  const u8* m;
  u8 l;
};

// From 0x80 up only the high nibble identifies an element, the low one being its value: 0x93
// matches 0x90, whereas 0x63 does not match 0x62.
bool Is(u8 vp_Iei, u8 vp_Want) { return vp_Want >= 0x80 ? (vp_Iei & 0xF0) == vp_Want : vp_Iei == vp_Want; }

bool Configured(u8 vp_Bands) { return (v_rrm_ConfigFreqBand & vp_Bands) != 0; }
bool OnlyPgsm() {
  return (v_rrm_ConfigFreqBand & (RRM_BAND_EGSM | RRM_BAND_PGSM | RRM_BAND_DCS | RRM_BAND_PCS | RRM_BAND_850)) ==
         RRM_BAND_PGSM;
}

// Returns false so that a check can store its cause and fail in one expression. A later call
// overwrites an earlier cause.
bool Reject(u8 vp_Cause) {
  v_rrm_RrCause = vp_Cause;
  return false;
}

}  // namespace

// Gives the size of the element including its IEI octet, or 0 when it does not fit in the message.
// Callers must stop on 0, since adding it to their position would loop forever.
u8 rrm56_ElementSize(const u8* pp_Msg, u8 vp_At, u8 vp_Length) {
  const u8 iei = pp_Msg[vp_At];
  u8 n = 0;
  if (iei & 0x80) {
    n = 1;
  } else {
    switch (iei) {
      case 0x62: n = 17; break;
      case 0x63: case 0x66: case 0x7D: n = 2; break;
      case 0x64: case 0x1C: case 0x1D: n = 4; break;
      case 0x7C: n = 3; break;
      case 0x02: case 0x12: case 0x1E: case 0x69: n = 10; break;
      default:
        // The length octet itself may lie past the end, so it is tested before it is read.
        if (vp_At + 1 >= vp_Length) return 0;
        // A length of 253 gives 255, the largest size a u8 can hold; 254 and 255 would wrap and
        // count as not fitting.
        n = static_cast<u8>(pp_Msg[vp_At + 1] + 2 > 255 ? 0 : pp_Msg[vp_At + 1] + 2);
        break;
    }
  }
  // A 0x62 at octet 6 of a 20-octet message would end at 23, so it yields 0.
  return vp_At + n <= vp_Length ? n : 0;
}

// ---------------------------------------------------------------- element checks

bool rrm56_61ArfcnIsAllowed(T_radio_freq_no vp_Arfcn) {
  const T_radio_freq_no a = vp_Arfcn & 0x3FF;
  const bool vl_Pcs = (vp_Arfcn & RRM_ARFCN_PCS) != 0;
  // A number flagged as PCS is measured against that band alone. Without the flag, 512 to 810
  // passes if either DCS or PCS is configured.
  if (vl_Pcs) return Configured(RRM_BAND_PCS) && a >= 512 && a <= 810;
  return (Configured(RRM_BAND_PGSM) && a >= 1 && a <= 124) ||
         (Configured(RRM_BAND_EGSM) && (a <= 124 || (a >= 975 && a <= 1023))) ||
         (Configured(RRM_BAND_PCS) && a >= 512 && a <= 810) || (Configured(RRM_BAND_DCS) && a >= 512 && a <= 885) ||
         (Configured(RRM_BAND_850) && a >= 128 && a <= 251);
}

// An empty list passes. The caller must fill unused entries with the end mark beforehand, because
// the walk relies on it to stop early.
bool rrm56_72CheckAllFreqInSameBand(const T_radio_freq_no* pp_List, u8 vp_Max) {
  u8 vl_Band = 0;
  for (u8 i = 0; i < vp_Max && pp_List[i] != RRM_ARFCN_NONE; ++i) {
    const u8 b = rrm64_06ArfcnInWhichBand(pp_List[i]);
    if (i == 0) vl_Band = b;
    if (b != vl_Band) return false;
  }
  return true;
}

// Besides checking the description, a success records full or half rate in RRM_TCH_FR or
// RRM_TCH_HR. The channel mode and multirate checks read these flags, so the description has to be
// examined before them.
bool rrm56_03ExamineChannelDesc(const u8* pp_Ie) {
  if (pp_Ie[0] & 0x80) return Reject(CAUSE_MANDATORY);
  const bool vl_Half = guf5_12GetAmrState() || guf5_9GetHrState();
  const u8 vl_Type = pp_Ie[0] >> 3;
  // Half rate, first octet 0x10 to 0x1F, needs either AMR or plain half rate to be enabled; which
  // of the two fits is settled later by the channel mode.
  if (!vl_Half && (pp_Ie[0] >> 4) == 1) return Reject(CAUSE_MODE);
  if (vl_Half && (pp_Ie[0] & 0x78) == 0) return Reject(CAUSE_MODE);
  // A hopping description holds MAIO and HSN in these bits instead of an ARFCN, so its frequencies
  // are checked through the lists and allocations.
  if (!(pp_Ie[1] & 0x10) && !rrm56_61ArfcnIsAllowed(static_cast<T_radio_freq_no>((pp_Ie[1] & 3) << 8 | pp_Ie[2]))) {
    return Reject(CAUSE_FREQUENCY);
  }
  // The flags are only set here, never cleared, so those of several descriptions in one message
  // add up.
  if (vl_Type == 1) rrm_SetFlag(RRM_TCH_FR);
  if ((pp_Ie[0] >> 4) == 1) rrm_SetFlag(RRM_TCH_HR);
  return true;
}

bool rrm56_02ExamineCellDesc(const u8* pp_Ie) {
  const T_radio_freq_no a = static_cast<T_radio_freq_no>((pp_Ie[0] & 0xC0) << 2 | pp_Ie[1]);
  return rrm56_61ArfcnIsAllowed(a) || Reject(CAUSE_FREQUENCY);
}

bool rrm56_01ExamineCellChannelDesc(u8 vp_CChd) {
  // A handset with P-GSM alone takes just the format whose top two bits are 0, the one
  // rrm56_CellAllocation then decodes as a bit pattern.
  if (OnlyPgsm()) return (vp_CChd & 0xC0) == 0 || Reject(CAUSE_FREQUENCY);
  return (vp_CChd & 0x40) == 0 || Reject(CAUSE_MANDATORY);
}

bool rrm56_04ExamineChannelMode(u8 vp_Mode) {
  switch (vp_Mode) {
    case 0x00: case 0x01: case 0x03: case 0x0B: case 0x13: case 0x21:
      rrm_ClearFlag(RRM_MODE_FIRST_CHAN_INDICATES_AMR);
      if (rrm_Flag(RRM_TCH_HR) && !guf5_9GetHrState()) return Reject(CAUSE_MODE);
      return true;
    case MODE_AMR:
      rrm_SetFlag(RRM_MODE_FIRST_CHAN_INDICATES_AMR);
      // AMR on half rate needs the AMR state; otherwise the channel must be known as full rate, so
      // a signalling channel is refused.
      if (rrm_Flag(RRM_TCH_HR) ? !guf5_12GetAmrState() : !rrm_Flag(RRM_TCH_FR)) return Reject(CAUSE_MODE);
      return true;
    default:
      return Reject(CAUSE_MODE);
  }
}

namespace {

// The cell allocation a mobile allocation indexes: from the message's
// element when given, else the stored one.
u8 CellAllocation(const u8* pp_CellChanDesc, T_radio_freq_no* pp_Ca) {
  // A null pointer means the message brought no cell channel description, and the allocation
  // stored for the cell applies.
  if (pp_CellChanDesc == nullptr) {
    std::memcpy(pp_Ca, s_rrm_CellChannelDesc.rf_cell_channels, sizeof s_rrm_CellChannelDesc.rf_cell_channels);
    u8 n = 0;
    while (n < RRM_CA_SIZE && pp_Ca[n] != RRM_ARFCN_NONE) ++n;
    return n;
  }
  return rrm56_CellAllocation(pp_CellChanDesc, pp_Ca);
}

// Frequencies of a mobile allocation (vp_Length octets of bits).
u8 SelectAllocation(u8 vp_Length, const u8* pp_Bits, const T_radio_freq_no* pp_Ca, u8 vp_CaCount,
                    T_radio_freq_no* pp_Out) {
  u8 n = 0;
  // Bits beyond the end of the cell allocation select nothing and are no error.
  for (u8 i = 0; i < vp_CaCount && i < 8u * vp_Length && n < PH_MA_MAX; ++i) {
    // The bit order must stay that of rrm56_17ConvMobileAllocation, or the check would look at
    // other frequencies than those later used.
    if (pp_Bits[vp_Length - 1 - i / 8] >> (i % 8) & 1) pp_Out[n++] = pp_Ca[i];
  }
  if (n < PH_MA_MAX) pp_Out[n] = RRM_ARFCN_NONE;
  return n;
}

}  // namespace

u8 rrm56_CellAllocation(const u8* pp_Value, T_radio_freq_no* pp_Out) {
  if (OnlyPgsm()) {
    rrm57_02CnvFreqBitPattToFreqList(pp_Value, pp_Out, RRM_CA_SIZE - 1);
  } else {
    rrm57_22DecodeFreqList(pp_Value, 16, pp_Out, RRM_CA_SIZE - 1, 0, v_rrm_FreqBandInUse, v_rrm_BandIndicator);
  }
  u8 n = 0;
  while (n < RRM_CA_SIZE && pp_Out[n] != RRM_ARFCN_NONE) ++n;
  return n;
}

bool rrm56_06ExamineMobileAllocation(const u8* pp_MobAllocIE, const u8* pp_CellChanDescIE) {
  // Eight octets cover 64 cell allocation entries, the most that rrm56_17ConvMobileAllocation
  // looks at.
  if (pp_MobAllocIE[0] > 8) return Reject(CAUSE_FREQUENCY);
  T_radio_freq_no al_Ca[RRM_CA_SIZE];
  std::memset(al_Ca, 0xFF, sizeof al_Ca);
  const u8 vl_Count = CellAllocation(pp_CellChanDescIE, al_Ca);
  T_radio_freq_no al_Ma[PH_MA_MAX];
  // The count is not needed, as the band check stops at the end mark written behind the last
  // frequency.
  SelectAllocation(pp_MobAllocIE[0], pp_MobAllocIE + 1, al_Ca, vl_Count, al_Ma);
  return rrm56_72CheckAllFreqInSameBand(al_Ma, PH_MA_MAX) || Reject(CAUSE_FREQUENCY);
}

bool rrm56_42ExamineFreqList(const u8* pp_Ie) {
  const u8 vl_Length = pp_Ie[0];
  if (vl_Length == 0) return Reject(CAUSE_FREQUENCY);
  const u8 f = pp_Ie[1];
  if (OnlyPgsm()) {
    if (vl_Length != 16 || (f & 0xC0) != 0) return Reject(CAUSE_FREQUENCY);
  } else {
    // Formats use identifiers of different widths, hence the different masks: 0x87 passes under
    // 0xC8 because its low three bits are already data, while 0xC0 matches none.
    const bool vl_Format = (f & 0xC0) == 0 || (f & 0xC8) == 0x80 || (f & 0xCE) == 0x88 || (f & 0xCE) == 0x8A ||
                           (f & 0xCE) == 0x8C || (f & 0xCE) == 0x8E;
    if (vl_Length >= 132 || !vl_Format) return Reject(CAUSE_FREQUENCY);
  }
  T_radio_freq_no al_List[PH_MA_MAX];
  std::memset(al_List, 0xFF, sizeof al_List);
  rrm57_22DecodeFreqList(pp_Ie + 1, vl_Length, al_List, PH_MA_MAX, 0, v_rrm_FreqBandInUse, v_rrm_BandIndicator);
  return rrm56_72CheckAllFreqInSameBand(al_List, PH_MA_MAX) || Reject(CAUSE_FREQUENCY);
}

bool rrm56_41ExamineFreqShortList(const u8* pp_Ie) {
  if ((pp_Ie[0] & 0xC0) == 0) return false;
  T_radio_freq_no al_List[PH_MA_MAX];
  std::memset(al_List, 0xFF, sizeof al_List);
  // The value is always nine octets, agreeing with the size of 10 that rrm56_ElementSize gives for
  // 0x02 and 0x12.
  rrm57_22DecodeFreqList(pp_Ie, 9, al_List, PH_MA_MAX, 0, v_rrm_FreqBandInUse, v_rrm_BandIndicator);
  return rrm56_72CheckAllFreqInSameBand(al_List, PH_MA_MAX) || Reject(CAUSE_FREQUENCY);
}

bool rrm56_46ExamineFreqChannelSeq(const u8* pp_Ie) {
  u16 vl_Arfcn = pp_Ie[0] & 0x7F;
  if (vl_Arfcn < 1 || vl_Arfcn > 124) return Reject(CAUSE_FREQUENCY);
  for (u8 i = 0; i < 16; ++i) {
    const u8 d = i % 2 == 0 ? pp_Ie[1 + i / 2] >> 4 : pp_Ie[1 + i / 2] & 0x0F;
    // A nibble of 0 moves on by 15 without naming a channel, so its sum is not checked. From 10,
    // the nibbles 3, 0, 2 give 13, then 28 as a mere step, then 30.
    vl_Arfcn = static_cast<u16>(vl_Arfcn + (d == 0 ? 15 : d));
    if (d != 0 && vl_Arfcn > v_rrm_MaxNumberOfBaRfCh) return Reject(CAUSE_FREQUENCY);
  }
  return true;
}

bool rrm56_66ExamineMultiRateConfiguration(const u8* pp_Ie) {
  const u8 vl_Length = pp_Ie[0];
  if (vl_Length < 2 || (pp_Ie[1] >> 5) != 1) return Reject(CAUSE_MODE);
  // The start mode counts only when its indicator bit 0x08 is set.
  const u8 vl_Start = pp_Ie[1] & 0x08 ? pp_Ie[1] & 3 : 0;
  const u8 vl_Set = pp_Ie[2];
  // The two highest codec modes are accepted on a full rate channel only.
  if ((vl_Set & 0xC0) && !rrm_Flag(RRM_TCH_FR)) return Reject(CAUSE_MODE);
  u8 vl_Modes = 0;
  // Each round clears the lowest set bit, so the rounds count the modes: 0x15 gives 3.
  for (u8 b = vl_Set; b != 0; b = static_cast<u8>(b & (b - 1))) ++vl_Modes;
  static constexpr u8 ka_Length[] = {0, 2, 4, 5, 6};
  // The start mode counts from 0, so start 2 needs at least three modes. The test for more than 4
  // must come before the table is indexed, and the exact length ensures that the threshold octets
  // read below exist.
  if (vl_Modes < 1 || vl_Modes > 4 || vl_Modes <= vl_Start || vl_Length != ka_Length[vl_Modes]) {
    return Reject(CAUSE_MODE);
  }
  // Thresholds (6 bits) and hystereses (4 bits) packed from octet 3.
  auto bits = [&](u32 vp_At, u32 vp_N) {
    u32 v = 0;
    for (u32 i = 0; i < vp_N; ++i) v = v << 1 | (pp_Ie[3 + (vp_At + i) / 8] >> (7 - (vp_At + i) % 8) & 1);
    return v;
  };
  if (vl_Modes >= 3) {
    // Two spare bits come first. Three modes use bits up to 21 of the three octets present, four
    // modes all 32 bits of four octets.
    const u32 t1 = bits(2, 6), h1 = bits(8, 4), t2 = bits(12, 6), h2 = bits(18, 4);
    // Both the thresholds and their sums with the hystereses must not fall. With t1 = 20, h1 = 10,
    // t2 = 25, h2 = 4 the thresholds rise, but 30 > 29 refuses the element.
    if (t1 > t2 || t1 + h1 > t2 + h2) return Reject(CAUSE_MODE);
    if (vl_Modes == 4) {
      const u32 t3 = bits(22, 6), h3 = bits(28, 4);
      if (t2 > t3 || t2 + h2 > t3 + h3) return Reject(CAUSE_MODE);
    }
  }
  return true;
}

// Bit 0 asks for ciphering to start, which is accepted only once a ciphering command has been
// received.
bool rrm56_48ExamineCiphering(u8 vp_Setting) {
  return !(vp_Setting & 1) || rrm_Flag(RRM_CIPH_CMD_RECEIVED) || Reject(CAUSE_PROTOCOL);
}

// Sets no cause of its own; the caller adds one. Values 0 to 63 pass.
bool rrm56_49ExamineTimingAdvance(u8 vp_Ta) { return (vp_Ta & 0xC0) == 0; }

bool rrm56_07ExamineRrCause(u8 vp_Cause) {
  return vp_Cause <= 5 || vp_Cause == 65 || (vp_Cause >= 95 && vp_Cause <= 98) || vp_Cause == 100 ||
         vp_Cause == 101 || vp_Cause == 111;
}

// ---------------------------------------------------------------- examination

namespace {

// State of one examination.
struct t_Exam {
  t_Msg g;
  u8 p;  // next element
  // Once false it stays false for the rest of the examination, and Take then returns null for
  // everything.
  bool valid;
  // after_freq and before_freq note that a frequency element was seen for the time after or before
  // the starting time, so that a second one can be refused.
  bool start_time, after_freq, before_freq, amr_element, mode_given;
  u8 mode;
  const u8* cell_chan_desc;  // 0x62 of the message
};

// Skips the elements that are not wanted here up to one that is (or to
// one whose IEI's high nibble is 0, left to the final scan).
void SkipUnknown(t_Exam& e, std::initializer_list<u8> vp_Known) {
  while (e.p < e.g.l) {
    const u8 iei = e.g.m[e.p];
    // The known elements must be tested before the high nibble, since 0x02, 0x03 and 0x05 are
    // wanted here and would otherwise count as comprehension required.
    for (u8 k : vp_Known)
      if (Is(iei, k)) return;
    if ((iei & 0xF0) == 0) return;
    const u8 n = rrm56_ElementSize(e.g.m, e.p, e.g.l);
    if (n == 0) {
      // An unknown element cut off by the message end finishes the walk without making the message
      // invalid.
      e.p = e.g.l;
      return;
    }
    e.p = static_cast<u8>(e.p + n);
  }
}

// The element vp_Iei at the current position, or null; an element running
// past L makes the message invalid (optional: 95).
const u8* Take(t_Exam& e, u8 vp_Iei, std::initializer_list<u8> vp_Known) {
  if (!e.valid) return nullptr;
  SkipUnknown(e, vp_Known);
  // A known element other than vp_Iei stays where it is. The calls must therefore follow the order
  // of the message: an element out of order, or repeated, holds up the later calls and is left to
  // FinalScan.
  if (e.p >= e.g.l || !Is(e.g.m[e.p], vp_Iei)) return nullptr;
  const u8 n = rrm56_ElementSize(e.g.m, e.p, e.g.l);
  if (n == 0) {
    e.valid = Reject(CAUSE_SEMANTIC);
    return nullptr;
  }
  const u8* pl_Ie = e.g.m + e.p;
  e.p = static_cast<u8>(e.p + n);
  return pl_Ie;
}

// The argument is worked out before the call, even when the message is already invalid, so a
// further failing check can still replace the cause.
void Check(t_Exam& e, bool vp_Ok) {
  if (e.valid && !vp_Ok) e.valid = false;
}

// Optional elements of the assignment and handover commands, in order.
void ChannelElements(t_Exam& e, bool vp_Handover, std::initializer_list<u8> k) {
  const u8* ie = nullptr;
  // Nothing is read from this element; taking it only moves the position past it.
  if (vp_Handover && (ie = Take(e, 0xD0, k)) != nullptr) {}
  if (vp_Handover && (ie = Take(e, 0x02, k)) != nullptr) {
    Check(e, rrm56_41ExamineFreqShortList(ie + 1));
    e.after_freq = true;
  }
  if ((ie = Take(e, 0x05, k)) != nullptr) {
    // A second frequency element refuses the command with the preset CAUSE_CONDITIONAL, unless the
    // check below finds a cause of its own.
    if (e.after_freq) e.valid = false;
    Check(e, rrm56_42ExamineFreqList(ie + 1));
    e.after_freq = true;
  }
  if ((ie = Take(e, 0x62, k)) != nullptr) {
    Check(e, rrm56_01ExamineCellChannelDesc(ie[1]));
    // Kept for the mobile allocations 0x72 and 0x21 further on, whose bits index this list instead
    // of the stored one.
    e.cell_chan_desc = ie + 1;
  }
  if ((ie = Take(e, 0x63, k)) != nullptr) {
    rrm_SetFlag(RRM_MODE_FIRST_CHAN_PRESENT);
    e.mode_given = true;
    e.mode = ie[1];
    Check(e, rrm56_04ExamineChannelMode(ie[1]));
  }
  if ((ie = Take(e, 0x64, k)) != nullptr) Check(e, rrm56_03ExamineChannelDesc(ie + 1));
  if ((ie = Take(e, 0x66, k)) != nullptr) e.valid = false;
  if (vp_Handover && (ie = Take(e, 0x69, k)) != nullptr) {
    if (e.after_freq) e.valid = false;
    Check(e, rrm56_46ExamineFreqChannelSeq(ie + 1));
    e.after_freq = true;
  }
  if ((ie = Take(e, 0x72, k)) != nullptr) {
    // An empty mobile allocation selects no frequency and needs no check.
    if (e.after_freq) e.valid = false;
    else if (ie[1] != 0) Check(e, rrm56_06ExamineMobileAllocation(ie + 1, e.cell_chan_desc));
  }
  if ((ie = Take(e, 0x7C, k)) != nullptr) e.start_time = true;
  if (vp_Handover) {
    Take(e, 0x7B, k);
    if ((ie = Take(e, 0x7D, k)) != nullptr) Check(e, rrm56_49ExamineTimingAdvance(ie[1]) || Reject(CAUSE_MANDATORY));
  }
  // Before-time elements count only with a starting time; one frequency
  // element at most.
  auto before = [&](bool vp_Ok) {
    // vp_Ok was worked out before this test, so a bad element without a starting time can leave a
    // cause behind while the message stays valid. rrm56_27DcchMsgCorrect zeroes it on success.
    if (!e.start_time) return;
    if (e.before_freq) e.valid = false;
    e.before_freq = true;
    Check(e, vp_Ok);
  };
  if (vp_Handover && (ie = Take(e, 0x12, k)) != nullptr) before(rrm56_41ExamineFreqShortList(ie + 1));
  if ((ie = Take(e, 0x19, k)) != nullptr) before(rrm56_42ExamineFreqList(ie + 1));
  if ((ie = Take(e, 0x1C, k)) != nullptr && e.start_time) {
    Check(e, rrm56_47ExamineChannelDescBefore(ie + 1));
    s_rrm_Assign.before_channel_present = 1;
  }
  Take(e, 0x1D, k);
  const bool vl_SeqBands = vp_Handover ? Configured(RRM_BAND_EGSM | RRM_BAND_PGSM | RRM_BAND_850)
                                       : Configured(RRM_BAND_EGSM | RRM_BAND_PGSM);
  if (vl_SeqBands && (ie = Take(e, 0x1E, k)) != nullptr) before(rrm56_46ExamineFreqChannelSeq(ie + 1));
  if ((ie = Take(e, 0x21, k)) != nullptr) before(rrm56_06ExamineMobileAllocation(ie + 1, e.cell_chan_desc));
  // The setting sits in the low nibble of the IEI octet itself.
  if ((ie = Take(e, 0x90, k)) != nullptr) Check(e, rrm56_48ExamineCiphering(ie[0] & 0x0F));
  e.amr_element = false;
  const u8* pl_Amr = Take(e, 0x03, k);
  if (pl_Amr != nullptr) e.amr_element = true;
  // An invalid command must get no further, because the steps below change the AMR flag and act on
  // the data call.
  if (!e.valid) return;
  // Multirate consistency.
  const u8 vl_Stored = s_rrm_Assign.channel_mode;
  // Without a mode element the stored channel mode goes on, so an AMR call stays AMR.
  const bool vl_NewAmr = e.mode_given ? e.mode == MODE_AMR : vl_Stored == MODE_AMR;
  const bool vl_FromFull = s_rrm_Assign.channel_description.channel_type == 1;
  if (!e.amr_element) {
    // AMR without a configuration element is possible only when an earlier valid configuration can
    // be kept. Going from full to half rate it cannot, and the branch below refuses such a
    // command.
    if (vl_NewAmr && !rrm_Flag(RRM_VALID_AMR_CONFIG)) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Handover ? GD_HO_AMR_MISSING : GD_ASS_AMR_MISSING);
      e.valid = Reject(CAUSE_MODE);
    } else if (vl_Stored == MODE_AMR && rrm_Flag(RRM_TCH_HR) &&
               (vl_FromFull || (vp_Handover && s_rrm_Assign.channel_description.channel_type > 2))) {
      e.valid = Reject(CAUSE_MODE);
    }
  } else if (!vl_NewAmr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Handover ? GD_HO_AMR_ELEMENT : GD_ASS_AMR_ELEMENT);
    e.valid = Reject(CAUSE_MODE);
  } else {
    const bool vl_Ok = rrm56_66ExamineMultiRateConfiguration(pl_Amr + 1);
    if (vl_Ok) rrm_SetFlag(RRM_VALID_AMR_CONFIG); else rrm_ClearFlag(RRM_VALID_AMR_CONFIG);
    e.valid = vl_Ok;
  }
  if (e.valid) {
    // A running data call must accept the new channel.
    dsm1_03PauseReq();
    // In a handover the cell description takes octets 2 and 3, which moves the channel description
    // to 4.
    const u8* pl_Desc = e.g.m + (vp_Handover ? 4 : 2);
    // The call is resumed only on refusal; after success it is still paused when this method
    // returns. 255 is passed when the command gives no mode.
    if (!dsm1_05ModifyReq(pl_Desc[0], e.mode_given ? e.mode : 255)) {
      dsm1_04ResumeReq();
      e.valid = Reject(CAUSE_MODE);
    }
  }
  if (e.valid && e.before_freq) s_rrm_Assign.before_channel_present = 1;
}

// Last look at what remains: a comprehension-required element is refused.
void FinalScan(t_Exam& e) {
  while (e.valid && e.p < e.g.l) {
    const u8 iei = e.g.m[e.p];
    // A high nibble of 0 marks an element the handset must understand, so it may not be skipped
    // like the others.
    if ((iei & 0xF0) == 0) {
      v_rrm_StatusToBeSend = 1;
      e.valid = Reject(CAUSE_MANDATORY);
      return;
    }
    const u8 n = rrm56_ElementSize(e.g.m, e.p, e.g.l);
    if (n == 0) {
      e.valid = Reject(CAUSE_SEMANTIC);
      return;
    }
    e.p = static_cast<u8>(e.p + n);
  }
}

// A command without a starting time or before-time channel of its own
// keeps none of an earlier one.
void ResetTimes() {
  // This clears the live record before the command is accepted; if the command is refused,
  // rrm56_27DcchMsgCorrect puts the old values back.
  s_rrm_Assign.starting_time.start_time_present = 0;
  s_rrm_Assign.before_channel_desc.channel_type = 0xFF;
  s_rrm_Assign.before_channel_desc.hopping_chan = 0;
  s_rrm_Assign.before_channel_present = 0;
}

struct t_Minimum {
  // The length counts from the protocol discriminator and covers the mandatory octets; status
  // tells whether a shorter message also sets v_rrm_StatusToBeSend.
  u8 type, length;
  bool status;
};
// The switch in rrm56_27DcchMsgCorrect reads fixed octets on the strength of these lengths. Mode
// modify, for example, needs 6 because m[5] is read without a further test.
const t_Minimum ka_Minimum[] = {
    {FREQ_REDEF, 8, false},     {ASSIGNMENT, 6, true},        {HANDOVER, 9, true},
    {PDCH_ASSIGNMENT, 5, true}, {PHYSICAL_INFO, 3, false},    {CIPHER_CMD, 3, false},
    {CHANNEL_RELEASE, 3, false}, {RR_STATUS, 3, false},       {CLASSMARK_ENQUIRY, 2, false},
    {CELL_CHANGE_ORDER, 5, true}, {MODE_MODIFY, 6, false},    {PARTIAL_RELEASE, 5, false},
    {ADDITIONAL_ASSIGNMENT, 5, false},
};

}  // namespace

bool rrm56_47ExamineChannelDescBefore(const u8* pp_Ie) {
  if (!rrm56_03ExamineChannelDesc(pp_Ie)) return false;
  // The flag is only ever set here; ResetTimes must have cleared it, or one from an earlier
  // command would count.
  if (pp_Ie[1] & 0x10) s_rrm_Assign.before_channel_desc.hopping_chan = 1;
  return true;
}

const u8* rrm56_DcchMessage(u8* pp_Length) {
  const T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  const u8* b = rrm_BodyAs<const u8>(const_cast<T_FsmMsg*>(pl_In));
  // The length octet b[1] is not taken on its word but cut to what the body holds. Testing before
  // subtracting keeps a message with no room from wrapping to a huge value.
  const u16 vl_Room = pl_In->v_Length > sizeof(t_MsgHeader) + 2 ? static_cast<u16>(pl_In->v_Length - sizeof(t_MsgHeader) - 2) : 0;
  *pp_Length = b[1] <= vl_Room ? b[1] : static_cast<u8>(vl_Room);
  return b + 2;
}

u8 rrm56_27DcchMsgCorrect() {
  // Preset for the failures that set no cause of their own, such as two frequency elements for the
  // same time.
  v_rrm_RrCause = CAUSE_CONDITIONAL;
  v_rrm_StatusToBeSend = 0;
  // The checks only set the rate flags, so those of the previous message must go first.
  // RRM_VALID_AMR_CONFIG is left out because a configuration outlasts the message that brought it.
  for (u16 f : {RRM_TCH_HR, RRM_TCH_FR, RRM_MODE_FIRST_CHAN_PRESENT, RRM_MODE_FIRST_CHAN_INDICATES_AMR}) {
    rrm_ClearFlag(f);
  }
  // A rejected message leaves the assignment record as it was.
  const T_assign_data sl_Before = s_rrm_Assign;
  t_Exam e{};
  e.g.m = rrm56_DcchMessage(&e.g.l);
  e.valid = true;
  // 0xFF is not in ka_Minimum, so a message too short to hold a type is handled as an unknown one.
  const u8 vl_Type = e.g.l >= 2 ? e.g.m[1] : 0xFF;
  const t_Minimum* pl_Min = nullptr;
  for (const t_Minimum& m : ka_Minimum)
    if (m.type == vl_Type) pl_Min = &m;
  if (pl_Min == nullptr) {
    v_rrm_StatusToBeSend = 1;
    return 0;
  }
  if (e.g.l < pl_Min->length) {
    v_rrm_RrCause = CAUSE_MANDATORY;
    if (pl_Min->status) v_rrm_StatusToBeSend = 1;
    return 0;
  }
  const u8* m = e.g.m;
  switch (vl_Type) {
    case FREQ_REDEF: {
      Check(e, rrm56_03ExamineChannelDesc(m + 2));
      // The mobile allocation has variable length and a two-octet starting time follows it. With
      // m[5] = 2 it ends at octet 8, the time fills 8 and 9, and the optional element can begin at
      // 10.
      const u8 vl_MaEnd = static_cast<u8>(6 + m[5]);
      if (vl_MaEnd + 2 > e.g.l) {
        e.valid = Reject(CAUSE_MANDATORY);
        break;
      }
      e.p = static_cast<u8>(vl_MaEnd + 2);
      const u8* pl_Cell = Take(e, 0x62, {0x62});
      if (e.valid) Check(e, rrm56_06ExamineMobileAllocation(m + 5, pl_Cell ? pl_Cell + 1 : nullptr));
      if (e.valid && !dsm1_05ModifyReq(m[2], 255)) e.valid = Reject(CAUSE_MODE);
      break;
    }
    case ASSIGNMENT:
      ResetTimes();
      s_rrm_Assign.pdch_type = 3;
      Check(e, rrm56_03ExamineChannelDesc(m + 2));
      e.p = 6;
      ChannelElements(e, false, {0x05, 0x62, 0x63, 0x64, 0x66, 0x72, 0x7C, 0x19, 0x1C, 0x1D, 0x1E, 0x21, 0x90, 0x03});
      break;
    case HANDOVER:
      ResetTimes();
      Check(e, rrm56_02ExamineCellDesc(m + 2));
      // Testing e.valid first skips the channel check after a bad cell description, which keeps
      // the cause already set.
      Check(e, e.valid && rrm56_03ExamineChannelDesc(m + 4));
      e.p = 9;
      ChannelElements(e, true, {0xD0, 0x02, 0x05, 0x62, 0x63, 0x64, 0x66, 0x69, 0x72, 0x7C, 0x7B, 0x7D, 0x12, 0x19,
                                0x1C, 0x1D, 0x1E, 0x21, 0x90, 0x03});
      break;
    case PDCH_ASSIGNMENT: {
      const std::initializer_list<u8> k = {0x62, 0x05, 0x72, 0x7C, 0x19, 0x1C, 0x1E, 0x21, 0x22, 0x23};
      Check(e, rrm56_03ExamineChannelDesc(m + 2));
      e.p = 5;
      const u8* ie = nullptr;
      if ((ie = Take(e, 0x62, k)) != nullptr) Check(e, rrm56_01ExamineCellChannelDesc(ie[1]));
      if ((ie = Take(e, 0x05, k)) != nullptr) {
        Check(e, rrm56_42ExamineFreqList(ie + 1));
        e.after_freq = true;
      }
      // A frequency list and a mobile allocation exclude each other.
      if ((ie = Take(e, 0x72, k)) != nullptr && e.after_freq) e.valid = false;
      if (Take(e, 0x7C, k) != nullptr) e.start_time = true;
      // The order of this list is the order in which the elements must come, since Take does not
      // look ahead.
      for (u8 iei : {0x19, 0x1C, 0x1E, 0x21}) {
        if (Take(e, iei, k) != nullptr && e.start_time && iei != 0x1C) {
          if (e.before_freq) e.valid = false;
          e.before_freq = true;
        }
      }
      // The type is 3 with neither element, 1 with 0x22 and 2 with 0x23; both together are
      // refused.
      s_rrm_Assign.pdch_type = 3;
      const bool vl_Up = Take(e, 0x22, k) != nullptr;
      if (vl_Up) s_rrm_Assign.pdch_type = 1;
      if (Take(e, 0x23, k) != nullptr) {
        if (vl_Up) e.valid = false;
        else s_rrm_Assign.pdch_type = 2;
      }
      break;
    }
    case CHANNEL_RELEASE:
    case RR_STATUS:
      if (!rrm56_07ExamineRrCause(m[2])) e.valid = Reject(CAUSE_MANDATORY);
      e.p = 3;
      break;
    case PHYSICAL_INFO:
    case CIPHER_CMD: e.p = 3; break;
    case CLASSMARK_ENQUIRY: e.p = 2; break;
    case CELL_CHANGE_ORDER:
      Check(e, rrm56_02ExamineCellDesc(m + 2));
      e.p = 5;
      break;
    case MODE_MODIFY: {
      Check(e, rrm56_03ExamineChannelDesc(m + 2));
      Check(e, e.valid && rrm56_04ExamineChannelMode(m[5]));
      e.p = 6;
      const u8* pl_Amr = Take(e, 0x03, {0x03});
      // Leaving here keeps an invalid message from touching the AMR configuration flag.
      if (!e.valid) break;
      if (pl_Amr != nullptr) {
        if (m[5] != MODE_AMR) {
          din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_MODIFY_AMR);
          e.valid = Reject(CAUSE_MODE);
        } else {
          const bool vl_Ok = rrm56_66ExamineMultiRateConfiguration(pl_Amr + 1);
          if (vl_Ok) rrm_SetFlag(RRM_VALID_AMR_CONFIG); else rrm_ClearFlag(RRM_VALID_AMR_CONFIG);
          e.valid = vl_Ok;
        }
      } else if (m[5] == MODE_AMR && !rrm_Flag(RRM_VALID_AMR_CONFIG)) {
        e.valid = Reject(CAUSE_MODE);
      }
      // The data call is asked last, when the message has passed its own checks.
      if (e.valid && !dsm1_05ModifyReq(m[2], m[5])) e.valid = Reject(CAUSE_MODE);
      break;
    }
    default: e.p = 5; break;  // partial release, additional assignment
  }
  // Each case has left e.p behind what it consumed, so the scan sees just the remaining elements.
  FinalScan(e);
  if (!e.valid) {
    s_rrm_Assign = sl_Before;
    return 0;
  }
  // Clears the preset cause, which would otherwise outlive an accepted message.
  if (!v_rrm_StatusToBeSend) v_rrm_RrCause = 0;
  return 1;
}
