// The DSP's tone generator: started on a ring of note descriptors in ARM
// memory, which it reads while it plays; stopped.
#include "din3gd.h"
#include "dpwdata.h"
#include "dsp.h"
#include "dspcmd.h"
#include "rtkcore.h"

namespace {
enum : u32 { GD_TONE_TWICE = 0x19090001 };
enum : u16 { JOB_TONE_START = 0x4108, JOB_TONE_STOP = 0x4104, TONE_ADDRESS = 0xB43F, TONE_MARK = 0xFFF6 };
}  // namespace

// The job carries only the ring's address, so the buffer must stay valid after this returns.
void DSP9_0CtrlStartTone(u8 vp_notes_buff_count, u16* pp_notes_desc_buff) {
  if (++v_dsp_ToneCounter > 1) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TONE_TWICE);
  // Interrupts stay masked until the job and the flags that record the running tone are all
  // written.
  const u32 vl_Status = mc_rtk_save_disable_int();
  DSP9_2MutingAudio(1, 1);
  const u32 a = rtk_PtrToU32(pp_notes_desc_buff);
  // The address goes high half first: 0x00801234 is sent as 0x0080, 0x1234.
  dsp_TxJob({JOB_TONE_START, dsp0_NewJobWord(0xA7), TONE_ADDRESS, 8, TONE_MARK, vp_notes_buff_count,
             static_cast<u16>(a >> 16), static_cast<u16>(a)});
  v_dpw_SleepBitField |= DPW_MELODY_DSP_IN_PROGRESS;
  v_dsp_ToneActive = true;
  v_dsp_DSPFeaturesConfig |= 0x10000u;
  mc_rtk_restore_int(vl_Status);
}

void DSP9_1CtrlStopTone() {
  // Done before interrupts are masked, so a wait here does not hold them off.
  if (v_dsp_StopMelPending) RtkSemConsume(DSP_SEM_TONE_STOP);
  const u32 vl_Status = mc_rtk_save_disable_int();
  // This only sends the stop job; v_dsp_ToneActive and the sleep bit set at start are still set on
  // return.
  dsp_TxJob({JOB_TONE_STOP, dsp0_NewJobWord(0xA7), TONE_ADDRESS, 2});
  mc_rtk_restore_int(vl_Status);
}
