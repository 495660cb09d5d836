// Uplink transmit power of the packet transfer: GPRS open-loop power
// control per transmit position.
#include "l1s.h"
#include "l1t.h"

namespace {
// Works out a power level for the uplink positions from gamma, alpha and the level C, and gives
// the DSP a power order when something differs from the remembered one.
// l1s65_18TxPowerCoefficients computes in half dBm, takes its ceiling from l1s15_38PmaxToHalfdBm
// and turns the result into a level with l1s15_39CnToLevel. The remembered values live in
// s_l1s_Lo.tran.
enum : u8 { GAMMA_NOT_GIVEN = 31, PAIRS = 4 };
enum : u32 { C_REF = 124 };

bool Gsm(u8 vp_Band) { return vp_Band == 1 || vp_Band == 2 || vp_Band == 0x10; }
}  // namespace

u8 l1s15_38PmaxToHalfdBm() {
  const t_tran_local& t = s_l1s_Lo.tran;
  const u32 L = t.pmax;
  if (Gsm(t.pdtch_freq_band)) {
    if (L <= 2) return 78;
    // Level 5 gives 2 * (43 - 10) = 66 half dBm, or 33 dBm.
    if (L <= 18) return static_cast<u8>(2 * (43 - 2 * L));
    return 10;
  }
  if (L <= 14) return static_cast<u8>(2 * (30 - 2 * L));
  if (L <= 28) return 0;
  if (L <= 31) return static_cast<u8>(2 * (94 - 2 * L));
  return 0;
}

u8 l1s15_39CnToLevel(u8 vp_cn) {
  const s32 d = vp_cn;
  if (Gsm(s_l1s_Lo.tran.pdtch_freq_band)) {
    if (d <= 5) return 19;
    if (d >= 33) return 2;
    return static_cast<u8>((40 - d) / 2 + 2);
  }
  if (d == 0) return 15;
  if (d < 32) return static_cast<u8>((31 - d) / 2);
  return static_cast<u8>((37 - d) / 2 + 29);
}

void l1s65_18TxPowerCoefficients() {
  t_tran_local& t = s_l1s_Lo.tran;
  const t_seq_global& g = s_l1s_Gl;
  const t_ts_attribute& a = t.ts_attribute;
  const s32 G0 = Gsm(t.pdtch_freq_band) ? 78 : 72;
  const u32 vl_Alpha = alpha_table[t.alpha > 10 ? 10 : t.alpha];
  const u32 C = g.c_algo.cn;
  t_dsp_CtrlSetPower& o = s_l1s_TxPower;
  bool vl_Changed = false;
  u8 k = 0;
  for (u32 p = a.low_tx; p <= a.high_tx && p < 8 + 3u && k < PAIRS; ++p, ++k) {
    // Reloaded from the remembered values because the PTCCH set-up writes its own pair into this
    // same record.
    o.PwrInd[2 * k] = t.PwrInd_old[2 * k];
    o.PwrInd[2 * k + 1] = t.PwrInd_old[2 * k + 1];
    const u32 ts = p - 3 + g.first_slot;
    // A position past slot 7 has no gamma; 0xFF fails the test below and pmax is used.
    const u8 G = ts < 8 ? t.gamma.gamma_ts[ts] : u8{0xFF};
    u8 vl_Level = t.pmax;
    if (G <= GAMMA_NOT_GIVEN) {
      // P = G0 - 4 GAMMA - ALPHA (C - 124), ALPHA in 16.16.
      s32 P = C > C_REF ? G0 - 4 * G - static_cast<s32>((u64{vl_Alpha} * (C - C_REF)) >> 16)
                        : G0 + static_cast<s32>((u64{vl_Alpha} * (C_REF - C)) >> 16) - 4 * G;
      if (P < 0) P = 0;
      // A P above the ceiling keeps pmax. In the GSM bands, P = 18 becomes 9 dBm and then level
      // 17.
      if (l1s15_38PmaxToHalfdBm() >= P) {
        vl_Level = l1s15_39CnToLevel(static_cast<u8>((P + 1) >> 1));
        l1s6_26CheckGmskTxPowerRange(&vl_Level, t.pdtch_freq_band);
      }
    }
    if (vl_Level != t.PwrInd_old[2 * k]) {
      o.PwrInd[2 * k] = t.PwrInd_old[2 * k] = vl_Level;
      vl_Changed = true;
    }
    const u8 vl_Pos = static_cast<u8>(p - 3);
    if (vl_Pos != t.PwrInd_old[2 * k + 1]) {
      o.PwrInd[2 * k + 1] = t.PwrInd_old[2 * k + 1] = vl_Pos;
      vl_Changed = true;
    }
  }
  o.TS_nb = a.nbr_tx_ts;
  o.FreqBand = t.pdtch_freq_band;
  if (o.TS_nb != t.TS_nb_old) {
    t.TS_nb_old = o.TS_nb;
    vl_Changed = true;
  }
  if (vl_Changed) dsp7_2CtrlSetTxPower(&o);
}
