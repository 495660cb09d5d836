// Converter read requests: one outstanding read-back at a time, the others
// queued for layer 1's frame routine.
#include "bai.h"
#include "dpw.h"
#include "dsp.h"
#include "l1aprim.h"
#include "rtkcore.h"


namespace {

// Turns converter requests into read-backs, one on its way at a time. A request sets its bit in
// v_bai_ADCState and is sent at once if the layer 1 mode, the wait and forbid counters and the
// outstanding flag allow it; otherwise its channel joins a queue that is emptied oldest first. The
// burst channel is never queued, only flagged.
enum : u8 { BURST_CHANNEL = 4, CHANNELS = 5, MODULES = 2, QUEUE_MAX = 10 };
enum : u32 { BURST_BITS = 1u << 4 | 1u << 9 };

bool ModeAllowsRead() {
  return v_l1a_Mode == 0 || v_l1a_Mode == 1 || v_l1a_Mode == 2 || v_l1a_Mode == 5;
}

}  // namespace

void bai_SendAdcRead(u8 vp_Channel) {
  bai_WriteReadBack(static_cast<u16>(vp_Channel + 1),
                    0x0CA00009u | static_cast<u32>((vp_Channel + 6) & 0xF) << 12);
  v_bai_ADCasked_idle = true;
}

bool bai_AdcQueuePop(u8* pp_Channel) {
  if (v_bai_ADC_nb2send == 0) return false;
  *pp_Channel = static_cast<u8>(v_bai_ADC_fifo2send & 7);
  v_bai_ADC_fifo2send >>= 3;
  --v_bai_ADC_nb2send;
  return true;
}

void BAI2_0ReadADCLevel(u8 vp_ADC_channel, u8 vp_Module) {
  // Channels 0..4 of modules 0 and 1 have a request bit; others are refused.
  if (vp_ADC_channel >= CHANNELS || vp_Module >= MODULES) return;
  const u32 vl_Status = mc_rtk_save_disable_int();
  if ((v_bai_ADCState & ~BURST_BITS) == 0) v_dpw_SleepBitField |= BAI_SLEEP_ADC;
  // Module 0 has bits 0 to 4 and module 1 bits 5 to 9, so channel 2 of module 1 is bit 7.
  const u32 vl_Bit = 1u << (vp_Module * CHANNELS + vp_ADC_channel);
  const u32 vl_DriverBit = 1u << (CHANNELS + vp_ADC_channel);
  // Module 1 already waits for this channel, so no second read is needed.
  if (v_bai_ADCState & vl_DriverBit) {
    v_bai_ADCState |= vl_Bit;
    mc_rtk_restore_int(vl_Status);
    return;
  }
  v_bai_ADCState |= vl_Bit;
  const bool vl_Now = ModeAllowsRead() && !v_bai_ADCasked_idle && v_dsp_waitframe == 0 &&
                      vp_ADC_channel != BURST_CHANNEL && v_dsp_Forbid_All_ADC == 0;
  u8 vl_Channel = vp_ADC_channel;
  bool vl_Queue = !vl_Now;
  if (vl_Now && v_bai_ADC_nb2send != 0) {
    bai_AdcQueuePop(&vl_Channel);  // the oldest goes first, the new one last
    vl_Queue = true;
  }
  if (vl_Now) bai_SendAdcRead(vl_Channel);
  if (vl_Queue) {
    if (vp_ADC_channel == BURST_CHANNEL) {
      v_bai_ADC_In_Burst_Asked = true;
    } else if (v_bai_ADC_nb2send < QUEUE_MAX) {
      // Three bits a channel, so ten entries fill 30 of the 32 bits; 1 followed by 3 is stored as
      // 25.
      v_bai_ADC_fifo2send |= static_cast<u32>(vp_ADC_channel) << (3 * v_bai_ADC_nb2send);
      ++v_bai_ADC_nb2send;
    }
  }
  mc_rtk_restore_int(vl_Status);
}
