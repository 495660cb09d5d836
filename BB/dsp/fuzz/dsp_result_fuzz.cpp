// What the DSP offers at the host port, through the result treatment into
// the slots and the readers: any words, counts, job words, procedure ids and
// data lengths, with the port busy or silent at times.
// Input: events: 0 a message (type index, count byte, id word, data words,
// a byte that may cut it short), 1 raw words (a length byte, then words),
// 2 the port held / silent for a number of status reads, 3 the treatment
// run, 4 the ADC and first-time state set.

#include <cstring>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dsp.h"
#include "dspcmd.h"
#include "fuzzgd.h"
#include "hostdsp.h"

namespace {

u32 g_LateWords;

// A word that never came: the DSP answers late with a zero word, so the
// read that reported it polls on (the handset would stop here).
void Treatment(u8 vp_Level, u32 vp_Code) {
  if (vp_Level == DIN_GD_BLOCKING && vp_Code == (DSP_CODE_RESULT | 0xF6)) {
    ++g_LateWords;
    FUZZ_CHECK(g_LateWords < 4096, "result treatment keeps reading a silent port");
    hostdsp_Queue({0});
  }
}

template <typename T>
T FromSlot(const t_DspResult& rp_Slot) {
  T t;
  static_assert(sizeof(T) <= sizeof rp_Slot.words, "reader record larger than a slot");
  std::memcpy(&t, rp_Slot.words, sizeof t);
  return t;
}

// Every reader on a copy of the slot the handler is called for: layer 1
// picks one by the procedure id, the fuzzer tries them all.
void Handler() {
  FUZZ_CHECK(v_dsp_QueueId < DSP_NB_QUEUES, "handler called for a queue without a slot");
  const t_DspResult& s = a_Dsp_JobResult[v_dsp_QueueId];
  t_dsp_PwResult pw{};
  DSP1_1ReadPowerMeasure(&pw);
  t_dsp_InterfResult in{};
  DSP1_5ReadInterferenceMeasure(&in);
  t_dsp_SearchFch fch = FromSlot<t_dsp_SearchFch>(s);
  DSP2_3ReadSearchFch(&fch);
  t_dsp_RxSch sch = FromSlot<t_dsp_RxSch>(s);
  DSP2_7ReadRxSch(&sch);
  t_dsp_RxSchImmediate imm = FromSlot<t_dsp_RxSchImmediate>(s);
  DSP2_5ReadRxSchImmediate(&imm);
  t_dsp_Rx_NB_Info info = FromSlot<t_dsp_Rx_NB_Info>(s);
  DSP5_4ReadRx_NB_Info(&info);
  t_dsp_Rx_NB_Decode nb = FromSlot<t_dsp_Rx_NB_Decode>(s);
  DSP5_5ReadRx_NB_Decode(&nb);
  t_dsp_DecodeTch tch = FromSlot<t_dsp_DecodeTch>(s);
  DSP6_5ReadDecodeTch(&tch);
  t_dsp_DcOffsetMeasure dc = FromSlot<t_dsp_DcOffsetMeasure>(s);
  DSP7_6ReadDcOffsetMeasure(&dc);
  DSP5_6ReadDtxUsed();
  t_dsp_ReadAllocation alloc{};
  DSP13_2ReadTSAllocation(&alloc);
  FUZZ_CHECK(v_dsp_NbTx <= 8 && v_dsp_FirstAllocatedTS < 8, "allocation read past the eight positions");
  t_dsp_Rx_NB_Info_GPRS gprs = FromSlot<t_dsp_Rx_NB_Info_GPRS>(s);
  DSP13_4ReadRx_NB_InfoGPRS(&gprs);
  t_dsp_Rx_NB_InfoBis_GPRS bis{};
  DSP13_4bisReadRx_NB_InfoGPRS(&bis);
}

void Start() {
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  din3_GdClearReports();
  p_din3_Treatment = Treatment;
  g_LateWords = 0;
  din2_9ResetDspResultIntTo(Handler);
  DSP7_0InitAll(2);
  dsp_StartState();
  v_dsp_First_Time = true;
  v_bai_ADCState = 0;
  v_bai_ADC_fifo2read = 0;
  v_bai_ADC_nb2read = 0;
  v_dsp_ToneCounter = 0;
  v_dsp_Forbid_All_ADC = 0;
}

const u8 kTypes[] = {0x81, 0x90, 0x82, 0x83, 0xA0, 0xC0, 0xFF};

// The DSP's own faults (protocol, fatal) and the readers' checks are
// blocking by design; anything else is a fault of the treatment.
bool Expected(u32 vp_Code) {
  const u32 vl_Function = vp_Code & 0xFFFFFF00u;
  return vl_Function == DSP_CODE_RESULT || vl_Function == 0x19081700u || vp_Code == 0x19020301u ||
         vp_Code == 0x19020502u;
}

void Check() {
  for (u8 q = 0; q < DSP_NB_QUEUES; ++q) {
    const u16* p = a_dsp_PtrJobResult[q];
    FUZZ_CHECK(p >= a_Dsp_JobResult[q].words && p <= a_Dsp_JobResult[q].words + 44, "slot write position left its slot");
  }
  FUZZ_CHECK(p_TRA_BuffPtr >= v_dsp_PhysicalTrace && p_TRA_BuffPtr <= v_dsp_PhysicalTrace + DSP_HWL_WORDS,
             "trace position left the trace area");
  fuzzkit_CheckNoBlockingReport(Expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Start();
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 5) {
      case 0: {
        const u8 t = in.Byte();
        const u8 n = in.Byte();
        std::vector<u16> m = {static_cast<u16>((t < 0xF0 ? kTypes[t % sizeof kTypes] : t) << 8 | n), in.Word()};
        for (u32 i = 2; i < n && !in.Empty(); ++i) m.push_back(in.Word());
        const u8 cut = in.Byte();
        if (cut < m.size()) m.resize(cut);
        hostdsp_Queue(m);
        break;
      }
      case 1: {
        std::vector<u16> m(in.Byte());
        for (u16& w : m) w = in.Word();
        hostdsp_Queue(m);
        break;
      }
      case 2: {
        const u8 k = in.Byte();
        if (k & 1)
          hostdsp_HoldPort(k >> 1);
        else
          hostdsp_FallSilent(k >> 1);
        break;
      }
      case 3:
        DSP0_4ResultTreatment();
        Check();
        break;
      case 4:
        v_bai_ADCState = static_cast<u32>(in.Word()) << 16 | in.Word();
        v_bai_ADC_fifo2read = static_cast<u32>(in.Word()) << 16 | in.Word();
        v_bai_ADC_nb2read = in.Byte();
        v_bai_SciCode = in.Byte();
        v_dsp_First_Time = in.Byte() & 1;
        v_dsp_ToneCounter = static_cast<s16>(in.Byte());
        break;
    }
  }
  // The port speaks again: the next interrupt reads all that waits.
  hostdsp_HoldPort(0);
  hostdsp_FallSilent(0);
  DSP0_4ResultTreatment();
  Check();
  FUZZ_CHECK(hostdsp_Waiting() == 0, "words left at the port after the treatment");
  p_din3_Treatment = nullptr;
  return 0;
}
