// RF transceiver control: receive gain, the start-up and test serial-control
// messages, the RF signal-state job, the default calibration copy.
#include <cstring>

#include "din3gd.h"
#include "dsp.h"
#include "dsprf.h"
#include "dspcal.h"
#include "hen0data.h"
#include "rtkcore.h"

// Builds the serial words and jobs that set up the RF transceiver and works out the receive gain
// for a wanted level. Most words combine a fixed pattern with fields from the radio calibration,
// and rf_SciMessage packs them into one message under the current job id. The start-up sequence is
// driven by a frame number, one step per call. RF0_1InitRAMRadioParameter fills the working
// calibration from the defaults, which the other functions read through a view, so it belongs
// before them when defaults are used.
s8 v_rf_Pant2_GSM, v_rf_Pant2_DCS, v_rf_Pant2_PCS, v_rf_Pant2_GSM850;
s32 v_rf_RadioTemperature;
st_rf_DcOffsetCompensation a_rf_DcOffsetCompensation[2];

namespace {

enum : u32 {
  I20 = 0x0C60B020, I21A = 0x0C60AEA1, I21B = 0x0C600961, I04 = 0x0C604004, T22 = 0x0C640022,
  I08A = 0x0C620308, I08B = 0x0C620208, I08C = 0x0C620008,
};

u32 I08(u32 vp_Base) {
  return vp_Base | static_cast<u32>(t_hee_RadioView{}.Trx8(HEE_T_CONFIG08H) & 0xF) << 11;
}
u32 I03() { return 0x0C604003u | static_cast<u32>(t_hee_RadioView{}.Trx8(HEE_T_DCXO_CDAC)) << 6; }

// The order must follow the band indices of pa_BandIndex: GSM 900, DCS, PCS, GSM 850.
s8* Pant2(u8 b) {
  static s8* const a[HEE_NB_BANDS] = {&v_rf_Pant2_GSM, &v_rf_Pant2_DCS, &v_rf_Pant2_PCS, &v_rf_Pant2_GSM850};
  return a[b];
}

}  // namespace

u32 rf_I05() {
  const u32 c = t_hee_RadioView{}.Trx16(HEE_T_CONFIG05H);
  // Splits the calibration value around bit 14, which stays clear: bits 0-6 move to 7-13 and bits
  // 7-12 to 15-20. A value of 0x00FF gives 0x0C60BF85.
  return 0x0C600005u | (c & 0x7F) << 7 | (c & 0x1F80) << 8;
}

u32 rf_T21(u16 vp_Channel, u8 vp_Band) {
  // The mask drops the PCS marker in bit 15 of the channel, so the band has to bring it back as
  // bit 16. Channel 0x8000 + 600 in PCS gives 0x0C619621.
  return 0x0C600021u | static_cast<u32>(vp_Channel & 0x3FF) << 6 | (vp_Band == PA_BAND_PCS ? 0x00010000u : 0);
}

u32 rf_T23(u8 vp_Band) {
  const u8 b = pa_BandIndex(vp_Band);
  // Zero cannot be mistaken for a real word, because the fixed pattern is never zero.
  if (b == 255) return 0;
  // Stored order: GSM 900, DCS, PCS, GSM 850.
  return 0x0C600023u | static_cast<u32>(t_hee_RadioView{}.Trx16(HEE_T_TXBURST + 2u * b) & 0x1FF) << 6;
}

u8 rf_TempBand() {
  const t_hee_RadioView E;
  // The comparison is strict, so a temperature equal to a bound falls into the next band. The
  // first match wins, which requires the first bound to be the larger one.
  if (E.TempBound(0) < v_rf_RadioTemperature) return 0;
  if (E.TempBound(1) < v_rf_RadioTemperature) return 1;
  return 2;
}

void rf_SciMessage(const u32* pp_Words, u32 vp_Count) {
  // Four header halfwords plus two per serial word: four words need 12 halfwords and a first
  // halfword of 0x020C. The length shares that halfword with 0x0200, so it must stay below 256.
  u16* w = dsp_SciAppend(4 + 2 * vp_Count);
  if (!w) return;
  *w++ = static_cast<u16>(0x0200 | (4 + 2 * vp_Count));
  *w++ = v_dsp_JobId;
  *w++ = static_cast<u16>(3 * vp_Count);
  *w++ = static_cast<u16>(vp_Count);
  for (u32 i = 0; i < vp_Count; ++i) w = dsp_PutSerial(w, pp_Words[i]);
}

// Frame numbers without a case send nothing, so a caller can simply count through the sequence.
void RF0_0InitRfRegisters(u8 vp_Frame) {
  switch (vp_Frame) {
    case 1: {
      const u32 a[] = {rf_I05()};
      rf_SciMessage(a, 1);
      break;
    }
    case 2:
    case 7: RF1_1CtrlRfsigState(0, 0); break;
    case 5:
    case 8: RF1_1CtrlRfsigState(3, 0); break;
    case 6: {
      const u32 a[] = {I20, I21A, I08(I08A)};
      rf_SciMessage(a, 3);
      break;
    }
    case 9: {
      // Bit 6 is clear in what rf_I05 returns, so this step differs from the other uses by that
      // bit alone.
      const u32 a[] = {rf_I05() | 0x40, I20, I21B, I08(I08B)};
      rf_SciMessage(a, 4);
      break;
    }
    case 23: {
      const u32 a[] = {I04, I03(), rf_I05(), I08(I08C)};
      rf_SciMessage(a, 4);
      dsp_ResetAfc();
      break;
    }
    default: break;
  }
}

void RF0_1InitRAMRadioParameter() {
  const u8* d = s_dsp_Store.p_RadioDefault;
  u8* r = s_dsp_Store.p_Radio;
  std::memcpy(r, d, HEE_TX);
  std::memcpy(r + HEE_GENERIC, d + HEE_DEF_GENERIC, HEE_GENERIC_SIZE + HEE_TRX_SIZE + HEE_DCXO_SIZE);
  // The defaults hold one transmit set per amplifier type, the working copy only the selected one.
  // v_hen_PA_TypeSource2 must therefore be settled before this runs. In the defaults the shapes
  // follow their set directly.
  const u8* pl_Set = d + (v_hen_PA_TypeSource2 ? HEE_DEF_PA2_TX : HEE_DEF_PA1_TX);
  std::memcpy(r + HEE_TX, pl_Set, HEE_TX_SIZE);
  std::memcpy(r + HEE_HAMMING, pl_Set + HEE_TX_SIZE, HEE_HAMMING_SIZE);
}

void RF1_0CtrlRxGain(s8 vp_Level, u16 vp_Channel, st_rf_RxParam* pp_Out) {
  const t_hee_RadioView E;
  const u8 vl_Steps = E.AgcStepNumber();
  // The upper limits are refreshed for all bands on each call, not just for the band of this
  // channel.
  for (u8 b = 0; b < HEE_NB_BANDS; ++b) *Pant2(b) = static_cast<s8>(E.Rx(b).Pant1() + vl_Steps);
  const u8 vl_Code = rf_BandOfFreq(vp_Channel);
  const u8 b = pa_BandIndex(vl_Code);
  const t_hee_RxView R = E.Rx(b);
  const s32 vl_Low = R.Pant1(), vl_High = *Pant2(b);
  // The level is held between the band's limits, and the index counts down from the upper one.
  // With limits -110 and -50, level -80 gives index 30, and -120 is raised to -110 and gives 60.
  const s32 vl_Level = vp_Level < vl_Low ? vl_Low : vp_Level > vl_High ? vl_High : vp_Level;
  // The gain table holds 87 words: a larger step count is kept inside it.
  s32 vl_Index = vl_High - vl_Level;
  if (vl_Index >= static_cast<s32>(HEE_RX_AGC_WORDS)) vl_Index = HEE_RX_AGC_WORDS - 1;
  if (vl_Index < 0) vl_Index = 0;
  u16 vl_Word = E.RxAgc(static_cast<u32>(vl_Index));
  // In the two high bands the offset is subtracted only from words whose bit 9 is clear.
  if ((b == HEE_BAND_DCS || b == HEE_BAND_PCS) && !(vl_Word & 0x200))
    vl_Word = static_cast<u16>(vl_Word - E.AgcOffsetLbHb());
  pp_Out->Agc = vl_Word & 0x3FF;
  const u32 t = rf_TempBand();
  s32 vl_Key = vp_Channel & 0x7FFF;
  if (b == HEE_BAND_GSM) vl_Key = vp_Channel < 125 ? vp_Channel + 49 : vp_Channel - 975;
  u32 vl_Sub = 4;
  for (u32 i = 0; i < 4; ++i)
    if (R.ChanBound(i) >= vl_Key) {
      vl_Sub = i;
      break;
    }
  // Uses the limited level, not the requested one. Margin 20 and level -80 give (16 - 80) * 8 =
  // -512 before the fine gain, whose table has five sub-bands per temperature band: band 2,
  // sub-band 3 is entry 13.
  pp_Out->Pref = static_cast<s16>((((E.RxMargin() + 12) >> 1) + vl_Level) * 8 + R.FineGain(5 * t + vl_Sub));
}

void RF1_1CtrlRfsigState(u8 vp_Operation, u8 vp_Band) {
  // The band matters only for operations 1 and 2; the start-up steps pass 0 with operations 0 and
  // 3.
  const bool vl_Low = vp_Band == PA_BAND_GSM1 || vp_Band == PA_BAND_GSM || vp_Band == PA_BAND_GSM850;
  const bool vl_High = vp_Band == PA_BAND_DCS || vp_Band == PA_BAND_PCS;
  u16 vl_Value = 0;
  switch (vp_Operation) {
    case 0: break;
    case 1:
      if (vl_Low || vl_High)
        vl_Value = vl_Low ? 0x0C80 : 0x0C82;
      else
        din3_0GeneralDefense(DIN_GD_BLOCKING, 0x35010102);
      break;
    case 2:
      if (vl_Low || vl_High)
        vl_Value = vl_Low ? 0x1480 : 0x1482;
      else
        din3_0GeneralDefense(DIN_GD_BLOCKING, 0x35010101);
      break;
    case 3: vl_Value = 0x0400; break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x35010101); break;
  }
  // Interrupts are held off so that nothing else can add to the command list while the job is
  // being appended.
  const u32 vl_Status = mc_rtk_save_disable_int();
  dsp_TxJob({0x0108, v_dsp_JobId, 0x00BC, 0xB542, 0x0000, 0x0002, vl_Value, vl_Value});
  mc_rtk_restore_int(vl_Status);
}

// The band comes from the channel number, so a PCS channel must carry bit 15. The third argument
// is ignored, and operations other than 1 and 2 send nothing.
void RF2_3TATSwitchRadio(u8 vp_Operation, u16 vp_Channel, u32) {
  const u8 vl_Band = rf_BandOfFreq(vp_Channel);
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (vp_Operation == 1) {
    const u32 a[] = {rf_I05(), rf_T21(vp_Channel, vl_Band), T22, I20};
    rf_SciMessage(a, 4);
  } else if (vp_Operation == 2) {
    const u32 vl_T23 = rf_T23(vl_Band);
    if (vl_T23 == 0) din3_0GeneralDefense(DIN_GD_BLOCKING, 0x35020342);
    const u32 a[] = {rf_T21(vp_Channel, vl_Band), T22, vl_T23};
    rf_SciMessage(a, 3);
  }
  mc_rtk_restore_int(vl_Status);
}
