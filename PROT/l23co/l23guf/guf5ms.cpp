// The mobile station's own parameters for layer 3: IMEI and IMEISV,
// classmarks, bands and codec switches from the setup parameters, and the
// home PLMN with the PLMN comparison rules.
#include <cstring>

#include "guf.h"
#include "hfda.h"
#include "tatmain.h"

// Fills caller-supplied buffers with the mobile's identity and classmark elements, and keeps and
// compares the home PLMN. Feature switches are read from the setup image on each call, so nothing
// here has to be initialised for them. Classmark 3 also depends on the band indicator and the band
// in use, both defined here. guf5_5StHomePlmn has to run before guf5_4HomePlmn can give a useful
// answer, since it stores the value compared there.
u8 v_rrm_BandIndicator;
u8 v_rrm_FreqBandInUse;
T_plmn_selected s_guf_HomePlmn;
// 0xFF means unset: guf5_5StHomePlmn takes the acting PLMN when none of the three octets is 0xFF.
T_plmn_selected s_guf_ActingHplmn = {{0xFF, 0xFF}, 0xFF};

namespace {

enum : u16 { BLOCK_SETUP = 0x0700, BLOCK_FEATURES = 0x0701 };
enum : u32 { SETUP_WORD5 = 16 };  // fifth 32-bit word of the setup block

// Feature bits of the setup parameters (bit 0 = least significant).
enum : u8 {
  FEAT_EFR = 1, FEAT_UCS2 = 7, FEAT_PCS1900 = 11, FEAT_GSM850 = 12, FEAT_GSM = 13, FEAT_EGSM = 14,
  FEAT_DCS = 15, FEAT_HR = 25, FEAT_HR_PRIORITY = 26,
};
enum : u8 { WORD5_PLMN_SLOW_DISPLAY = 13, WORD5_AMR = 20 };

// A missing block reads as 0, so its switches count as off.
u32 Word(const u8* pp_At) { return pp_At != nullptr ? rtk_GetBe32(pp_At) : 0; }
u8 Features(u8 vp_Bit) { return static_cast<u8>(Word(hfd2_30ReadBlockNameInRamImage(BLOCK_FEATURES)) >> vp_Bit & 1); }
u8 SetupWord5(u8 vp_Bit) {
  const u8* pl_Setup = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP);
  return static_cast<u8>(Word(pl_Setup != nullptr ? pl_Setup + SETUP_WORD5 : nullptr) >> vp_Bit & 1);
}

// The 14 IMEI digits, 1-based.
u8 ImeiDigit(const t_hee_Imei& rp_Imei, u8 vp_Digit) {
  const u8 al_Bytes[7] = {rp_Imei.v_hee_Tac[0], rp_Imei.v_hee_Tac[1], rp_Imei.v_hee_Tac[2], rp_Imei.v_hee_Fac,
                          rp_Imei.v_hee_Snr[0], rp_Imei.v_hee_Snr[1], rp_Imei.v_hee_Snr[2]};
  // Two digits per byte, the odd one in the high nibble: digit 7 is the high nibble of byte 3.
  const u8 vl_Byte = al_Bytes[(vp_Digit - 1) / 2];
  return static_cast<u8>((vp_Digit % 2 != 0 ? vl_Byte >> 4 : vl_Byte) & 0x0F);
}

bool Gsm900Band(u8 vp_Band) { return vp_Band == GUF_BAND_PGSM || vp_Band == GUF_BAND_EGSM; }

}  // namespace

// The buffer needs 9 octets for an IMEI and 10 for an IMEISV, length octet included.
void guf5_1ReadImei(u8* pp_Out, u8 vp_Type) {
  t_hee_Imei sl_Imei;
  hee2_01ImeiReturn(&sl_Imei);
  const bool vl_Sv = vp_Type == GUF_IMEISV;
  pp_Out[0] = vl_Sv ? 9 : 8;
  // The low nibble holds the identity type and the odd-count bit: 0xA is type 2 with 15 digits,
  // 0x3 is type 3 with 16.
  pp_Out[1] = static_cast<u8>(ImeiDigit(sl_Imei, 1) << 4 | (vl_Sv ? 0x03 : 0x0A));
  for (u8 k = 1; k <= 6; ++k) {
    // Later digits sit in the low nibble first: k = 1 packs digit 3 above digit 2.
    pp_Out[1 + k] = static_cast<u8>(ImeiDigit(sl_Imei, static_cast<u8>(2 * k + 1)) << 4 | ImeiDigit(sl_Imei, 2 * k));
  }
  // A version byte of 0x12 puts 1 above digit 14 and ends the IMEISV with 0xF2, the F being
  // filler.
  const u8 vl_Svn = static_cast<u8>(v_hm_FtaSoftwareVersion);
  // IMEI: digit 14 and the spare digit 0; IMEISV: digit 14 and both SVN digits.
  pp_Out[8] = static_cast<u8>((vl_Sv ? (vl_Svn >> 4) << 4 : 0) | ImeiDigit(sl_Imei, 14));
  if (vl_Sv) pp_Out[9] = static_cast<u8>(0xF0 | (vl_Svn & 0x0F));
}

void guf5_2ReadClassmark1(u8* pp_Out, u8 vp_Band) {
  // The low bits are the RF power class: 3 stands for class 4 in the lower bands, 0 for class 1 at
  // 1800 and 1900 MHz.
  pp_Out[0] = vp_Band == GUF_BAND_DCS || vp_Band == GUF_BAND_PCS ? 0x30 : 0x33;
}

void guf5_3ReadClassmark2(u8* pp_Out, u8 vp_Band) {
  const bool vl_Low = vp_Band == GUF_BAND_PGSM || vp_Band == GUF_BAND_EGSM || vp_Band == GUF_BAND_850;
  const bool vl_Fc = Gsm900Band(vp_Band) && (guf5_7ReadBandCapability() & GUF_CAP_EGSM) != 0;
  pp_Out[0] = 3;
  pp_Out[1] = static_cast<u8>(0x30 | (vl_Low ? 3 : 0));
  pp_Out[2] = static_cast<u8>(0x58 | (vl_Fc ? 1 : 0));
  pp_Out[3] = 0x81;
}

// Octet 0 is the identifier and octet 1 the length, filled in last; the bit fields start at bit
// 16. The longest case, GSM 900 with 850 and PCS 1900 declared, takes 35 bits, so the buffer needs
// at least 7 octets.
void guf5_6ReadClassmark3(u8* pp_Out) {
  std::memset(pp_Out, 0, GUF_CLASSMARK3_SIZE);
  pp_Out[0] = 0x20;
  const u8 vl_Cap = guf5_7ReadBandCapability();
  const bool vl_Dcs = vl_Cap & GUF_CAP_DCS, vl_Pcs = vl_Cap & GUF_CAP_PCS;
  const bool vl_Egsm = vl_Cap & GUF_CAP_EGSM, vl_Pgsm = vl_Cap & GUF_CAP_PGSM, vl_850 = vl_Cap & GUF_CAP_850;
  bool vl_DcsBit = false, vl_PcsDeclared = false;
  // DCS 1800 and PCS 1900 are never declared together. With both supported, DCS wins if the band
  // indicator is 0 and PCS is not in use.
  if (vl_Dcs && vl_Pcs) {
    vl_DcsBit = v_rrm_BandIndicator == 0 && v_rrm_FreqBandInUse != GUF_BAND_PCS;
    vl_PcsDeclared = !vl_DcsBit;
  } else if (vl_Dcs) {
    vl_DcsBit = true;
  } else {
    vl_PcsDeclared = vl_Pcs;
  }
  u32 p = 16;
  auto put = [&](u32 vp_Value, u32 vp_Bits) {
    p = static_cast<u32>(guf5_12Put1to32Bits(pp_Out, p, vp_Value, vp_Bits, GUF_CLASSMARK3_SIZE));
  };
  put(0, 1);
  put(vl_DcsBit, 1);
  put(vl_Egsm ? 2 : vl_Pgsm ? 1 : 0, 2);
  put(0, 4);  // A5/7 .. A5/4
  const bool vl_Gsm900 = vl_Egsm || vl_Pgsm;
  // With two bands the first nibble is the 1800 power class and the second the 900 one; a single
  // band uses the second and leaves the first 0.
  if (vl_DcsBit && !vl_Gsm900) {
    put(0x0, 4);
    put(0x1, 4);
  } else if (vl_DcsBit) {
    put(0x1, 4);
    put(0x4, 4);
  } else if (vl_Gsm900) {
    put(0x0, 4);
    put(0x4, 4);
  }
  put(0, 2);  // R-GSM, multislot
  put(Features(FEAT_UCS2), 1);
  put(0, 6);  // extended and MS measurement, positioning, EDGE multislot and structure, GSM 400
  if (vl_850) {
    put(1, 1);
    put(0x4, 4);
  } else {
    put(0, 1);
  }
  if (vl_PcsDeclared) {
    put(1, 1);
    put(0x1, 4);
  } else {
    put(0, 1);
  }
  // Rounds up to whole octets: 35 bits give 5.
  pp_Out[1] = static_cast<u8>((p - 16 + 7) / 8);
}

u8 guf5_7ReadBandCapability() {
  u8 vl_Cap = 0;
  if (Features(FEAT_DCS)) vl_Cap |= GUF_CAP_DCS;
  if (Features(FEAT_GSM)) vl_Cap |= GUF_CAP_PGSM;
  if (Features(FEAT_EGSM)) vl_Cap |= GUF_CAP_EGSM;
  if (Features(FEAT_PCS1900)) vl_Cap |= GUF_CAP_PCS;
  if (Features(FEAT_GSM850)) vl_Cap |= GUF_CAP_850;
  return vl_Cap;
}

bool guf5_8GetEfrState() { return Features(FEAT_EFR) != 0; }
u8 guf5_9GetHrState() { return Features(FEAT_HR); }
u8 guf5_10GetHrPriority() { return Features(FEAT_HR_PRIORITY); }
u8 guf5_11GetPlmnSlowDisplay() { return SetupWord5(WORD5_PLMN_SLOW_DISPLAY); }
u8 guf5_12GetAmrState() { return SetupWord5(WORD5_AMR); }

u8 guf5_10GetCurrentFreqBand() {
  switch (v_rrm_FreqBandInUse) {
    case GUF_BAND_EGSM: return 1;
    case GUF_BAND_DCS: return 2;
    case GUF_BAND_PCS: return 3;
    // PGSM and 850 both report 0.
    default: return 0;
  }
}

void guf5_5StHomePlmn(const u8* pp_Imsi, T_plmn_selected* pp_Out) {
  const T_plmn_selected& rl_Acting = s_guf_ActingHplmn;
  if (rl_Acting.mcc[0] != 0xFF && rl_Acting.mcc[1] != 0xFF && rl_Acting.mnc != 0xFF) {
    s_guf_HomePlmn = rl_Acting;
  } else {
    // Digit 1 is the high nibble of the first octet, so pp_Imsi points past the length octet. An
    // IMSI starting 262019 gives 0x62, 0x92, 0x10; the sixth digit is stored as third MNC digit
    // even if the MNC has two.
    auto digit = [&](u8 n) -> u8 { return static_cast<u8>((n % 2 != 0 ? pp_Imsi[n / 2] >> 4 : pp_Imsi[n / 2]) & 0x0F); };
    s_guf_HomePlmn.mcc[0] = static_cast<u8>(digit(2) << 4 | digit(1));
    s_guf_HomePlmn.mcc[1] = static_cast<u8>(digit(6) << 4 | digit(3));
    s_guf_HomePlmn.mnc = static_cast<u8>(digit(5) << 4 | digit(4));
  }
  *pp_Out = s_guf_HomePlmn;
}

void guf5_19SetActingHplmn(const T_plmn_selected* pp_Plmn) { s_guf_ActingHplmn = *pp_Plmn; }

// The home PLMN goes second because its third MNC digit may merely be the next IMSI digit, which
// the comparison tolerates on that side.
bool guf5_4HomePlmn(const T_plmn_selected* pp_Plmn) { return guf5_20IsSamePlmn(pp_Plmn, &s_guf_HomePlmn); }

// Not symmetric: if the first PLMN has a third MNC digit, all digits must agree. If it has F
// there, the second one's third digit is ignored, so 0x62 0xF2 0x10 matches 0x62 0x92 0x10.
bool guf5_20IsSamePlmn(const T_plmn_selected* pp_A, const T_plmn_selected* pp_B) {
  if (pp_A->mcc[0] != pp_B->mcc[0] || (pp_A->mcc[1] & 0x0F) != (pp_B->mcc[1] & 0x0F)) return false;
  const u8 vl_Mnc3A = pp_A->mcc[1] >> 4, vl_Mnc3B = pp_B->mcc[1] >> 4;
  if (vl_Mnc3A != 0x0F) return pp_A->mnc == pp_B->mnc && vl_Mnc3A == vl_Mnc3B;
  // The digits are stored swapped: 0x13 and a low nibble of 0 give 310. In the range below a third
  // digit other than 0 or F counts as a difference.
  const u32 vl_Mcc = 100u * (pp_A->mcc[0] & 0x0F) + 10u * (pp_A->mcc[0] >> 4) + (pp_A->mcc[1] & 0x0F);
  // A stored two-digit MNC (digit 3 of F) is compared as such.
  if (vl_Mcc >= 310 && vl_Mcc <= 316 && vl_Mnc3B != 0 && vl_Mnc3B != 0x0F) return false;
  return pp_A->mnc == pp_B->mnc;
}

bool guf5_13CmpPlmn(const T_plmn_selected* pp_A, const T_plmn_selected* pp_B) {
  if (pp_A->mcc[0] == pp_B->mcc[0] && pp_A->mcc[1] == pp_B->mcc[1] && pp_A->mnc == pp_B->mnc) return true;
  return guf5_20IsSamePlmn(pp_A, pp_B);
}

// Writes the most significant bit first and returns the next free position, or 0 if nothing was
// written. Bits are only ever set, so the target has to be zeroed beforehand. Value 2 in 2 bits at
// position 18 sets 0x20 in octet 2.
s32 guf5_12Put1to32Bits(u8* pp_Buf, u32 vp_Pos, u32 vp_Value, u32 vp_NbBits, u32 vp_Size) {
  if (vp_NbBits == 0 || vp_NbBits > 32 || vp_Pos + vp_NbBits > vp_Size * 8) return 0;
  for (u32 i = 0; i < vp_NbBits; ++i) {
    if (vp_Value >> (vp_NbBits - 1 - i) & 1) {
      const u32 vl_Bit = vp_Pos + i;
      pp_Buf[vl_Bit / 8] = static_cast<u8>(pp_Buf[vl_Bit / 8] | 0x80 >> (vl_Bit % 8));
    }
  }
  return static_cast<s32>(vp_Pos + vp_NbBits);
}
