// A factory-test frame scenario as the PC sends it: any flags, resource
// types, return ids and radio fields, then the frame handed to the DSP.
// Impossible values are the scenario's fault and reported as such (blocking
// by design); the lists must stay inside their buffers and, when nothing
// was reported, be laid out as the DSP takes them.
// Input: the seven flags byte, the counter, then per resource: type byte,
// return id word, carrier word, band byte, start word, gain word, five
// small fields (timing advance, data type, power level, DAC low and high).

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dsp.h"
#include "dsptat.h"
#include "fuzzkit.h"
#include "hostdsp.h"

namespace {

void NoHandler() {}
void NoExpect(t_dsp_TatL1SExpect) {}

const u16 kCarriers[] = {1, 37, 124, 512, 698, 885, 128, 251, 0x8000 | 600, 0, 1023};
const u8 kBands[] = {1, 2, 4, 8, 0x10, 0, 3};

void Start() {
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  din3_GdClearReports();
  din2_9ResetDspResultIntTo(NoHandler);
  DSP7_0InitAll(2);
  dsp_StartState();
  v_dsp_PdchDes = {};
  v_dsp_LastTxMode = 0;
  v_dsp_TxRamping = 0;
  v_dsp_ToneCounter = 0;
  p_dsp_McTatExpect = NoExpect;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Start();
  t_dsp_TatRadioProgramming p{};
  const u8 f = in.Byte();
  p.StartGPRSMode = f & 1;
  p.StopGPRSMode = f & 2;
  p.ChangeOneTxPower = f & 4;
  p.GPRSMode = f & 8;
  v_dsp_LastTxMode = f & 16 ? 3 : 0;
  v_dsp_tatrandom = in.Byte();
  for (t_dsp_TatTypeRadioResource& r : p.a_dsp_TatTypeRadioResource) {
    if (in.Empty()) break;
    const u8 t = in.Byte();
    r.type_resource = t < 0xF0 ? t % 10 : t;
    r.return_id = in.Word();
    const u16 vl_Carrier = kCarriers[in.Byte() % (sizeof kCarriers / sizeof kCarriers[0])];
    const u8 vl_Band = kBands[in.Byte() % sizeof kBands];
    const s16 vl_Start = static_cast<s16>(in.Word() % 5000);
    const s16 vl_Agc = static_cast<s16>(in.Word());
    t_dsp_TatRadioResource& u = r.s_dsp_TatRadioResource;
    switch (r.type_resource) {
      case DSP_TAT_DC_OFFSET:
        u.dc.FreqBand = vl_Band;
        u.dc.Start = vl_Start;
        break;
      case DSP_TAT_TX_NB:
      case DSP_TAT_TX_SINEWAVE:
        u.tx.Freq = vl_Carrier;
        u.tx.FreqBand = vl_Band;
        u.tx.Start = vl_Start;
        u.tx.TimingAdvance = in.Byte();
        u.tx.Type_data = in.Byte();
        u.tx.PwrLevel = in.Byte();
        if (r.type_resource == DSP_TAT_TX_SINEWAVE) {
          u.fill.Type_data = u.tx.TimingAdvance;
          u.fill.PwrLevel = u.tx.Type_data;
        }
        break;
      case DSP_TAT_TX_AB:
        u.rach.Freq = vl_Carrier;
        u.rach.FreqBand = vl_Band;
        u.rach.Start = vl_Start;
        u.rach.PwrLevel = in.Byte();
        break;
      case DSP_TAT_INTERFERENCE:
        u.interf.Freq = vl_Carrier;
        u.interf.FreqBand = vl_Band;
        u.interf.Start = vl_Start;
        u.interf.Agc = vl_Agc;
        break;
      default:
        u.power_agc.Freq = vl_Carrier;
        u.power_agc.FreqBand = vl_Band;
        u.power_agc.Start = vl_Start;
        u.power_agc.Agc = vl_Agc;
        u.power_agc.Tsc = in.Byte() & 7;
        u.power_agc.vp_Dac = in.Word();
        break;
    }
  }
  DSP8_11TATRadioResource(&p);
  FUZZ_CHECK(p_dsp_TxBuffPtr >= a_dsp_TxBuffer && p_dsp_TxBuffPtr <= a_dsp_TxBuffer + DSP_TX_HALFWORDS,
             "command write position left the buffer");
  FUZZ_CHECK(p_dsp_SciBuffPtr >= a_dsp_SciBuffer && p_dsp_SciBuffPtr <= a_dsp_SciBuffer + DSP_SCI_HALFWORDS,
             "serial-control write position left the buffer");
  FUZZ_CHECK(v_dsp_NbRx_GPRSBlock <= 4, "more receive positions than the allocation holds");
  bool vl_Blocking = false;
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Level != DIN_GD_BLOCKING) continue;
    vl_Blocking = true;
    FUZZ_CHECK(r.v_Code >> 24 == 0x19 || r.v_Code >> 24 == 0x37 || r.v_Code >> 24 == 0x35,
               "blocking report outside the DSP, amplifier and transceiver builders");
  }
  if (!vl_Blocking) {
    DSP0_3Send();
    FUZZ_CHECK(hostdsp_Faults() == 0, "the DSP refused the frame's lists");
  }
  p_dsp_McTatExpect = nullptr;
  return 0;
}
