// Command layer on the chip interface: set-up, supplies, lights,
// hands-free output and microphone bias.
#include "dsp.h"
#include "hfda.h"
#include "hi2chw.h"
#include "heci.h"

// Most calls here become register writes or bit changes that HECI carries out while the caller
// waits on a semaphore. The main light is pulsed on a port bit instead. The analog supply and the
// microphone bias have several users, so a bit field and two flags remember who still needs them,
// and the last one to leave switches off. dpc_2AVDDSSON and dpc_3AVDDSSOFF change the shadow byte
// and the trace buffer and send no request to the chip.
u8 v_dpw_PMURegister = 0x6C;
u16 v_dpw_AVDDSSONBitField;
u8 v_dpc_HAUMicBiasOn;
u8 v_dpc_HACDAccDetOn;
const u8 Dpc_MainLcdAATBacklightTab[6] = {15, 11, 9, 7, 5, 1};

namespace {

// A block write runs on into the following registers, so the five bytes sent to 22 also fill 23,
// which is REG_AVDD.
enum : u8 {
  REG_ONOFF = 3, REG_SETUP_18 = 18, REG_HANDSFREE = 21, REG_SETUP_22 = 22, REG_AVDD = 23,
  REG_SETUP_27 = 27, REG_SETUP_28 = 28, REG_SETUP_32 = 32, REG_SETUP_37 = 37,
};
enum : u8 { SEM_COMMAND = 43, SEM_AVDD = 23, SEM_HACD = 40 };
enum : u8 { PMU_AVDD_ON = 0x40 };
enum : u32 { PORT = 0xFFFF840A, TIMER_FLAGS = 0xFFFF891F, TIMER_COUNTER = 0xFFFF890A, TIMER_COMPARE = 0xFFFF891A };
enum : u16 { LIGHT_BIT = 0x0040 };
// A settling wait gives up after this many polls (the compare is 5 steps).
enum : u32 { SETTLE_POLLS = 1000 };

bool SetupAvddssManagement() { return s_hee_Features1 & 1; }

// The request carries the address of vp_Value, which must stay valid until HECI has read it; the
// wait inside the call sees to that.
void Write(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8 vp_Value) {
  heci1_6WriteRegister(vp_Semaphore, vp_Process, vp_Register, &vp_Value, 1);
}

// A two-word record in the trace event buffer, which wraps at its end.
void TraceEvent(u16 vp_Id, u16 vp_Value) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  const u16* pl_End = v_dsp_PhysicalTrace + DSP_TRACE_WORDS;
  // A record must fit whole: with two words left it goes at the end, with one left it goes to the
  // start. A null or too low pointer also restarts there.
  if (p_TRA_BuffPtr == nullptr || p_TRA_BuffPtr < v_dsp_PhysicalTrace || p_TRA_BuffPtr + 2 > pl_End)
    p_TRA_BuffPtr = v_dsp_PhysicalTrace;
  *p_TRA_BuffPtr++ = vp_Id;
  *p_TRA_BuffPtr++ = vp_Value;
  mc_rtk_restore_int(vl_Status);
}

void WaitSupplySettled() {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  const u8 vl_Control = hi2c_Rd8(TIMER_FLAGS);
  hi2c_Wr8(TIMER_FLAGS, static_cast<u8>((vl_Control & ~0x10) | 0x0F));
  // Interrupts are off so that no handler can delay this write until the counter has passed the
  // new compare value. The sum wraps at 16 bits: 0xFFFE + 5 gives 3.
  hi2c_Wr16(TIMER_COMPARE, static_cast<u16>(hi2c_Rd16(TIMER_COUNTER) + 5));
  mc_rtk_restore_all_int(vl_Status);
  for (u32 i = 0; i < SETTLE_POLLS && !(hi2c_Rd8(TIMER_FLAGS) & 0x10); ++i) hi2c_PollTurn();
}

void Pulses(u8 vp_Count, u16 vp_LowTurns) {
  // Interrupts stay off for the whole train, so no handler stretches a low phase or changes the
  // port between read and write. The line ends high.
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  for (u8 i = 0; i < vp_Count; ++i) {
    hi2c_Wr16(PORT, static_cast<u16>(hi2c_Rd16(PORT) & ~LIGHT_BIT));
    for (u16 t = 0; t < vp_LowTurns; ++t) (void)hi2c_Rd16(PORT);
    hi2c_Wr16(PORT, static_cast<u16>(hi2c_Rd16(PORT) | LIGHT_BIT));
  }
  mc_rtk_restore_all_int(vl_Status);
}

}  // namespace

void dpc_0InitZMT7702x(u8 vp_Process, u8 vp_Semaphore) {
  u8 al_18[] = {0x29, 0xE0};
  u8 al_22[] = {0x20, 0x20, 0x80, 0x80, 0x00};
  u8 al_28[] = {0x00, 0x00};
  u8 al_32[] = {0xFF, 0xFF};
  heci1_6WriteRegister(vp_Semaphore, vp_Process, REG_SETUP_18, al_18, sizeof al_18);
  heci1_6WriteRegister(vp_Semaphore, vp_Process, REG_SETUP_22, al_22, sizeof al_22);
  heci1_6WriteRegister(vp_Semaphore, vp_Process, REG_SETUP_28, al_28, sizeof al_28);
  heci1_6WriteRegister(vp_Semaphore, vp_Process, REG_SETUP_32, al_32, sizeof al_32);
  Write(vp_Semaphore, vp_Process, REG_SETUP_37, 0x1C);
  Write(vp_Semaphore, vp_Process, REG_SETUP_27, 0x02);
}

void dpc_1ZMT7702xCommand(u8 vp_Register, u8 vp_Value) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_dpw_PMURegister = vp_Value;
  mc_rtk_restore_int(vl_Status);
  Write(SEM_COMMAND, PROCESS_TAT, vp_Register, vp_Value);
}

void dpc_40CommandAVDDSSON() { dpc_1ZMT7702xCommand(REG_AVDD, 0xE0); }
void dpc_41CommandAVDDSSOFF() { dpc_1ZMT7702xCommand(REG_AVDD, 0x00); }

void dpc_2AVDDSSON(u8, u8, u16 vp_UserBit) {
  // Without supply management, bit 6 set in the shadow, as in the start value 0x6C, means that
  // there is nothing to do.
  if (!SetupAvddssManagement() && (v_dpw_PMURegister & PMU_AVDD_ON)) return;
  RtkSemConsume(SEM_AVDD);
  // Only the first user switches on and waits. The semaphore is held meanwhile, so a second user
  // gets past it only after the wait.
  if (v_dpw_AVDDSSONBitField == 0) {
    const u32 vl_Status = mc_rtk_save_disable_int();
    v_dpw_PMURegister = static_cast<u8>(v_dpw_PMURegister | PMU_AVDD_ON);
    mc_rtk_restore_int(vl_Status);
    TraceEvent(0x9E02, 1);
    TraceEvent(0x9F02, 1);
    WaitSupplySettled();
  }
  v_dpw_AVDDSSONBitField = static_cast<u16>(v_dpw_AVDDSSONBitField | vp_UserBit);
  RtkSemProduce(SEM_AVDD);
}

void dpc_3AVDDSSOFF(u8, u8, u16 vp_UserBit) {
  if (!SetupAvddssManagement()) return;
  RtkSemConsume(SEM_AVDD);
  // Users are bits, not a count, so one off undoes repeated ons. 0x12 without 0x10 leaves 0x02 and
  // the supply on; without 0x02 it reaches 0, and the shadow goes from 0x6C to 0x2C.
  v_dpw_AVDDSSONBitField = static_cast<u16>(v_dpw_AVDDSSONBitField & ~vp_UserBit);
  if (v_dpw_AVDDSSONBitField == 0) {
    const u32 vl_Status = mc_rtk_save_disable_int();
    v_dpw_PMURegister = static_cast<u8>(v_dpw_PMURegister & ~PMU_AVDD_ON);
    mc_rtk_restore_int(vl_Status);
    TraceEvent(0x9E02, 0);
    TraceEvent(0x9F02, 0);
  }
  RtkSemProduce(SEM_AVDD);
}

void dpc_42BacklightOn() {}
void dpc_43BacklightOff() {}
void dpc_44VibratorOn() {}
void dpc_45VibratorOff() {}

// Register 21 is written whole here and by the key backlight calls, so the latest call decides all
// its bits. The process comes first here, the semaphore first there.
void dpc_48HandsfreeOn(u8 vp_Process, u8 vp_Semaphore) { Write(vp_Semaphore, vp_Process, REG_HANDSFREE, 0x35); }
void dpc_49HandsfreeOff(u8 vp_Process, u8 vp_Semaphore) { Write(vp_Semaphore, vp_Process, REG_HANDSFREE, 0x15); }
void dpc_53KeyBacklightOn(u8 vp_Semaphore, u8 vp_Process) { Write(vp_Semaphore, vp_Process, REG_HANDSFREE, 0xF7); }
void dpc_54KeyBacklightOff(u8 vp_Semaphore, u8 vp_Process) { Write(vp_Semaphore, vp_Process, REG_HANDSFREE, 0x00); }

void dpc_50ForceONModeForAVDD(u8 vp_Process, u8 vp_Semaphore) {
  // Forcing means clearing the bit: 0xE0 becomes 0xC0. The shadow byte is not updated.
  heci1_9ModifyBitRegister(vp_Semaphore, vp_Process, REG_AVDD, 0x20, 0);
}

void dpc_51UnforceONModeForAVDD(u8 vp_Process, u8 vp_Semaphore) {
  heci1_9ModifyBitRegister(vp_Semaphore, vp_Process, REG_AVDD, 0x20, 1);
}

void dpc_55SwitchREC2Mode(u8 vp_Mode) {
  if (vp_Mode > 1) return;
  heci1_9ModifyBitRegister(SEM_HACD, PROCESS_HACD, REG_ONOFF, 0x40, vp_Mode);
}

void dpc_53MicBiasOn(u8 vp_Process, u8 vp_Semaphore) {
  u8 vl_Value = 0;
  heci1_5ReadRegister(vp_Semaphore, vp_Process, REG_ONOFF, &vl_Value, 1);
  // Bit 0x40 is cleared before 0x04 is set: 0x42 becomes 0x02, then 0x06. A second user finds 0x40
  // clear and changes only its flag.
  if (vl_Value & 0x40) {
    dpc_55SwitchREC2Mode(0);
    heci1_9ModifyBitRegister(vp_Semaphore, vp_Process, REG_ONOFF, 0x04, 1);
  }
  if (vp_Process == PROCESS_HAU) v_dpc_HAUMicBiasOn = 1;
  if (vp_Process == PROCESS_HACD) v_dpc_HACDAccDetOn = 1;
}

void dpc_54MicBiasOff(u8 vp_Process, u8 vp_Semaphore) {
  if (vp_Process == PROCESS_HAU) v_dpc_HAUMicBiasOn = 0;
  if (vp_Process == PROCESS_HACD) v_dpc_HACDAccDetOn = 0;
  // The last user to leave reverses the order, 0x06 to 0x02 to 0x42, so the two bits are not set
  // together on the way.
  if (!v_dpc_HAUMicBiasOn && !v_dpc_HACDAccDetOn) {
    heci1_9ModifyBitRegister(vp_Semaphore, vp_Process, REG_ONOFF, 0x04, 0);
    dpc_55SwitchREC2Mode(1);
  }
}

void dpc_60MainlightOn(u8 vp_Level, u8, u8) {
  // Level 3 gives 7 short pulses. A level past the table gives none, yet the states below are
  // still set.
  if (vp_Level < sizeof Dpc_MainLcdAATBacklightTab) Pulses(Dpc_MainLcdAATBacklightTab[vp_Level], 1);
  v_din_LcdlightOn = 1;
  v_din_LcdState = 1;
}

void dpc_61MainlightOff(u8, u8) {
  Pulses(17, 15);
  Pulses(15, 15);
  v_din_LcdlightOn = 2;
  v_din_LcdState = 1;
}

void dpc_62MainlightFullOff(u8, u8) {
  hi2c_Wr16(PORT, static_cast<u16>(hi2c_Rd16(PORT) & ~LIGHT_BIT));
  v_din_LcdlightOn = 4;
  v_din_LcdState = 0;
}
