// Factory-test system-control family: versions, sleep measurement, DSP
// version and registers, process substitution, register access and port
// toggling on the chip's register map, clock, interrupt routines, I2C,
// UART loop tests, the IGN and RECO line tests, the display refresh and
// the customer versions.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dpwdata.h"
#include "dsp.h"
#include "dspcmd.h"
#include "hi2c.h"
#include "hostreg.h"
#include "l1s.h"
#include "rtke.h"
#include "sl3.h"
#include "tatmain.h"
#include "tatrf.h"

// Handles one command per message: tat90_00SemSCMain passes the message to tattop_Dispatch
// together with a_tatsc_Commands, which ties a command code to its handler. A handler reads its
// fields at fixed byte offsets, works on the chip, fills the answer and returns an error code.
// Waits for the chip are busy polls inside the handler, so it does not return until they end. Some
// state outlives the message: Substitute saves entries for Restitute, and a UART test started by
// one message is ended by its own frame in UartTest or by the timer in tat97_01SemTimerUART.
u8 a_tatsc_CustMmiVersion[TATSC_VERSION_BYTES] = {'M', 'M', 'I', ' ', '0', '1', '.', '0', '0', 0, 0};
// Nine characters and two zeros fill the 11 bytes. CustVersion copies all 11, so the padding goes
// out with the text.
u8 a_tatsc_CustBitmapVersion[TATSC_VERSION_BYTES] = {'B', 'M', 'P', ' ', '0', '1', '.', '0', '0', 0, 0};

namespace {

enum : u16 {
  TATSC_VERSIONS = 0x6F00,
  TATSC_IGN = 0x6F10,
  TATSC_SLEEP = 0x6F20,
  TATSC_DSP_VERSION = 0x6F68,
  TATSC_SUBSTITUTE = 0x6F70,
  TATSC_REGISTER = 0x6F78,
  TATSC_RESTITUTE = 0x6F80,
  TATSC_FREQUENCY = 0x6F88,
  TATSC_DSP_RESULT_INT = 0x6F90,
  TATSC_FRAME_INT = 0x6F98,
  TATSC_PORT_TOGGLE = 0x6FA0,
  TATSC_UART1_TEST = 0x6FB0,
  TATSC_UART_FRAME = 0x6FB8,
  TATSC_UART0_TEST = 0x6FC0,
  TATSC_I2C = 0x6FD0,
  TATSC_CALIBRATION = 0x6FE0,
  TATSC_DSP_REGISTER = 0x6FE8,
  TATSC_RECO1 = 0x8030,
  TATSC_RECO2 = 0x8038,
  TATSC_RECO3 = 0x8040,
  TATSC_LCD_REFRESH = 0x8048,
  TATSC_MMI_VERSION = 0x8050,
  TATSC_BITMAP_VERSION = 0x8058,
  TATSC_BURST_MODE = 0x8068,
};
enum : u16 { TATSC_FIELD = 10, TATSC_VERSIONS_LENGTH = 20, TATSC_HIGH_VERSION = 12, TATSC_LOW_VERSION = 16 };
enum : u32 { TATSC_GD_HANDLER = 0x59090002, TATSC_GD_I2C_MODE = 0x59600A00, TATSC_GD_CLOCK_LOSS = 0xB6A01200 };

// Chip registers of this family (the emulated baseband's).
enum : u32 {
  REG_CLOCK = 0xFFFF9504u,
  REG_CLOCK_CONTROL1 = 0xFFFF9506u,
  REG_CLOCK_CONTROL2 = 0xFFFF9507u,
  REG_GPIO_DIR = 0xFFFF8408u,
  REG_GPIO_DATA = DIN_REG_GPIO,
  REG_GPIO_CON = 0xFFFF840Cu,
  REG_POWER_DOWN = 0xFFFF8010u,
  REG_GPON = 0xFFFF8410u,
  REG_ICU_PENDING = DIN_REG_ICU_PENDING_CLEAR,
  REG_SLEEP_COUNTER = 0xFFFF9306u,
  REG_CLOCK_STOP = 0xFFFF9502u,
  REG_UART0 = 0xFFFF9000u,
  REG_UART1 = 0xFFFF9100u,
  REG_UART1_USCON3 = 0xFFFF9107u,
  REG_LCD_DATA = 0x02000002u,  // the display's data port
};
enum : u16 { CLOCK_STOP_BIT = 0x0400 };
enum : u8 { UART_LOOP_BIT = 0x10 };
// Offsets from a UART's base address: 0x13 gives 0xFFFF9013 on UART0 and 0xFFFF9113 on UART1,
// which lets WritePolling serve both.
enum : u32 { UART_USCON1 = 0x03, UART_USBUF = 0x13 };
enum : u8 { UART_SENT = 0x02 };
// Bit 20 is not among the veto bits SleepRefusal tests. Sleep clears it for the test and sets it
// at the end, whatever it was before.
enum : u32 { SLEEP_VETO_TAT = 1u << 20 };

// One timer tick is one busy poll of the chip; the waits that expect an
// event give up after these many.
enum : u32 { EVENT_POLLS = 100000 };

// Integer arithmetic, rounded down twice, then one added so that a time of 0 still gives one tick.
// 1000 ms: 1000000 / 4615 = 216, half is 108, result 109. The largest input, 65535, stays within
// 32 bits.
constexpr u32 Ticks(u16 vp_Ms) { return (static_cast<u32>(vp_Ms) * 1000u / 4615u) / 2u + 1u; }

// Offsets count from the start of the message header, so the caller must keep them below the
// message's length.
u8 B(const t_MsgHeader* m, u16 o) { return reinterpret_cast<const u8*>(m)[o]; }
u16 W(const t_MsgHeader* m, u16 o) { return tattop_Get16(m, o); }
u32 L(const t_MsgHeader* m, u16 o) { return tattop_Get32(m, o); }

void WaitTicks(u32 vp_Ticks) {
  for (u32 i = 0; i < vp_Ticks; ++i) hostbus_BusyPoll();
}

// ---- Register access on the chip's map ------------------------------------------------

// A register of width 8, 16 or 32 that lies in the map (16 and 32 bits
// aligned on a word).
bool RegisterOk(u32 vp_Reg, u8 vp_Bits) {
  if (vp_Bits != 8 && vp_Bits != 16 && vp_Bits != 32) return false;
  if (vp_Bits != 8 && (vp_Reg & 1)) return false;
  // The last byte is computed so that a register running over the top of the address space is
  // refused: 32 bits at 0xFFFFFFFE end at 0x00000001, which is below the start.
  const u32 vl_Last = vp_Reg + vp_Bits / 8u - 1u;
  return vl_Last >= vp_Reg && hostbus_Mapped(vp_Reg, vl_Last);
}
// Expects an address and width that RegisterOk accepted. A 32-bit register is read as two
// half-words, high half first, which is why alignment on 2 bytes is enough; the two reads are
// separate bus accesses.
u32 ReadReg(u32 a, u8 vp_Bits) {
  if (vp_Bits == 8) return din5_Rd8(a);
  if (vp_Bits == 16) return din5_Rd16(a);
  return static_cast<u32>(din5_Rd16(a)) << 16 | din5_Rd16(a + 2);
}
void WriteReg(u32 a, u8 vp_Bits, u32 v) {
  if (vp_Bits == 8) {
    din5_Wr8(a, static_cast<u8>(v));
  } else if (vp_Bits == 16) {
    din5_Wr16(a, static_cast<u16>(v));
  } else {
    // Same order as in ReadReg: the high half goes to the lower address first.
    din5_Wr16(a, static_cast<u16>(v >> 16));
    din5_Wr16(a + 2, static_cast<u16>(v));
  }
}
// 32 bits are taken apart because shifting a 32-bit one by 32 is undefined. With 16 bits,
// 0x00051234 becomes 0x1234.
u32 Cut(u32 v, u8 vp_Bits) { return vp_Bits == 32 ? v : v & ((1u << vp_Bits) - 1u); }

// ---- Line tests and versions ---------------------------------------------------------

// Keeps the transmitter and starts the line test's time-out.
u8 LineTest(const t_MsgHeader* m, t_ProcessIdentity* pp_Transmitter, u16 vp_Timer) {
  *pp_Transmitter = m->s_Transmitter;
  const t_TimerID vl_Timer = rtk_TimerIdentity(0, PROCESS_TAT, vp_Timer);
  // Stopping first makes a repeated command restart the time-out; the newest transmitter has
  // already replaced the one kept before.
  RtkStopTimer(vl_Timer);
  RtkStartTimer(vl_Timer, Rtk06_3DetermineTaskNumber(PROCESS_TAT), Ticks(W(m, TATSC_FIELD)), RTK_TIMER_ONE_SHOT, 0);
  return TAT_ERR_NONE;
}

u8 Versions(const t_MsgHeader*, t_MsgHeader* pp_Answer) {
  tattop_Put32(pp_Answer, TATSC_HIGH_VERSION, v_hm_HighProductSoftwareVersion);
  tattop_Put32(pp_Answer, TATSC_LOW_VERSION, v_hm_LowProductSoftwareVersion);
  return TAT_ERR_NONE;
}
u8 Ign(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_IgnTransmitter, TAT_TIMER_IGN); }
u8 Reco1(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_Reco1Transmitter, TAT_TIMER_RECO1); }
u8 Reco2(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_Reco2Transmitter, TAT_TIMER_RECO2); }
u8 Reco3(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_Reco3Transmitter, TAT_TIMER_RECO3); }

u8 BurstMode(const t_MsgHeader*, t_MsgHeader*) { return TAT_ERR_NONE; }

u8 CustVersion(t_MsgHeader* a, const u8* pp_Version) {
  // Bytes 9 to 19 are filled, which ends exactly at the answer length of 20.
  std::memcpy(tattop_Bytes(a) + TATSC_CUST_VERSION, pp_Version, TATSC_VERSION_BYTES);
  return TAT_ERR_NONE;
}
u8 MmiVersion(const t_MsgHeader*, t_MsgHeader* a) { return CustVersion(a, a_tatsc_CustMmiVersion); }
u8 BitmapVersion(const t_MsgHeader*, t_MsgHeader* a) { return CustVersion(a, a_tatsc_CustBitmapVersion); }

// ---- Sleep measurement ---------------------------------------------------------------

void SleepModePb() {
  // Sleep installs this routine for the time of the measurement and takes it out again afterwards.
  // It reports the event and sets the whole port data register to 0, not a single line.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATSC_GD_CLOCK_LOSS);
  din5_Wr16(REG_GPIO_DATA, 0);
}

// What Sleep overwrites with values from the command. The members are filled by position, so their
// order must match the initialiser in Sleep.
struct t_SleepSave {
  u16 v_Dir, v_Data, v_Con, v_PowerDown;
  u8 a_Gpon[3];
};

// The result code of what keeps the processor awake (0: nothing).
u8 SleepRefusal(u16 vp_Pending, u32 vp_Veto) {
  // P tests a pending interrupt source, V a bit of the sleep veto. The first match decides the
  // code, so the order of the tests is the priority: with sources 2 and 11 both pending (0x0804)
  // the result is 18, not 22.
  auto P = [&](u8 s) { return (vp_Pending >> s & 1) != 0; };
  auto V = [&](u8 b) { return (vp_Veto >> b & 1) != 0; };
  if (P(0) || P(1)) return 17;
  if (P(2)) return 18;
  if (P(3)) return 19;
  if (P(4)) return 20;
  for (u8 s = 5; s <= 10; ++s)
    if (P(s)) return 21;
  if (V(7)) return 21;
  if (P(11) || V(10)) return 22;
  if (P(12) || V(9)) return 23;
  if (V(6) || V(5)) return 25;
  if (V(4)) return 32;
  // Source 13 comes last and is reported only when none of the causes above applies. Sources 14
  // and 15 are not looked at.
  if (P(13)) return 24;
  return 0;
}

u8 Sleep(const t_MsgHeader* m, t_MsgHeader*) {
  // The meaning of this field depends on the mode: the value for the sleep counter, or the number
  // of rounds in the two loop modes. After a refusal it scales the final wait.
  const u16 vl_Time = W(m, 10);
  const u8 vl_Sc = B(m, 12), vl_Dsp = B(m, 13);
  const bool vl_Enable = B(m, 25) != 0;
  // 1. Prepare.
  din5_Wr8(TAT_UART0_UBCON, static_cast<u8>(din5_Rd8(TAT_UART0_UBCON) | TAT_UBCON_FLOW_OUT));
  v_dpw_SleepBitField &= ~SLEEP_VETO_TAT;
  // The same source is enabled again at the end without regard to its state on entry.
  din2_11DisableInterrupt(1u << 2);
  din2_33SetOOLCInt(SleepModePb);
  // 2. Save and load the port and power-down registers.
  t_SleepSave s{din5_Rd16(REG_GPIO_DIR), din5_Rd16(REG_GPIO_DATA), din5_Rd16(REG_GPIO_CON), din5_Rd16(REG_POWER_DOWN),
                {din5_Rd8(REG_GPON), din5_Rd8(REG_GPON + 1), din5_Rd8(REG_GPON + 2)}};
  // From here on the registers hold the command's values, so every path has to reach the restore
  // further down; that is why a refusal does not return early.
  din5_Wr16(REG_GPIO_DIR, W(m, 16));
  din5_Wr16(REG_GPIO_DATA, W(m, 18));
  din5_Wr16(REG_GPIO_CON, W(m, 20));
  din5_Wr16(REG_POWER_DOWN, W(m, 14));
  for (u8 i = 0; i < 3; ++i) din5_Wr8(REG_GPON + i, B(m, static_cast<u16>(22 + i)));
  WaitTicks(500);
  // 3. Away from the frame's edges, the frame interrupt not pending.
  for (u32 i = 0; i < EVENT_POLLS; ++i) {
    // Interrupts are off so that the time base and the pending bit are read as one moment. They
    // come back on before the next poll, which lets interrupts be served while waiting.
    const u32 vl_Status = mc_rtk_save_disable_int();
    const u16 t = din5_Rd16(DSP_TIMEBASE);
    const bool vl_Frame = din5_Rd16(REG_ICU_PENDING) >> DIN_SRC_FRAME & 1;
    mc_rtk_restore_int(vl_Status);
    // Accepts time base values from 2201 to 17399. If no poll meets the condition, the test goes
    // on after the last one.
    if (t > 2200 && t < 17400 && !vl_Frame) break;
    hostbus_BusyPoll();
  }
  // 4. What would wake the processor at once.
  const u16 vl_Pending = din5_Rd16(REG_ICU_PENDING);
  const u8 vl_Result = SleepRefusal(vl_Pending, v_dpw_SleepBitField);
  if (vl_Result == 0) {
    const u16 vl_Mask = din5_Rd16(DIN_REG_ICU_ENABLE);
    // Both masks hold bits 3, 13 and 14; the enable byte of the command adds bits 0 and 1 as
    // sources that stay on during the sleep.
    const u16 vl_Sleep = vl_Enable ? 0x600B : 0x6008;
    // The two mode bytes are valid as pairs. A pair that matches no branch sleeps not at all and
    // still returns 0.
    if ((vl_Sc == 2 && vl_Dsp == 3) || (vl_Sc == 0 && vl_Dsp == 1)) {
      din5_Wr16(DIN_REG_ICU_ENABLE, vl_Sleep);
      DSP4_2SleepDSP();
      // The counter must be loaded before the stop bit is set, as the stop takes effect with that
      // next write.
      din5_Wr16(REG_SLEEP_COUNTER, vl_Time);
      din5_Wr16(REG_CLOCK_STOP, static_cast<u16>(din5_Rd16(REG_CLOCK_STOP) | CLOCK_STOP_BIT));
      for (u32 i = 0; i < EVENT_POLLS && (din5_Rd16(REG_CLOCK_STOP) & CLOCK_STOP_BIT); ++i) hostbus_BusyPoll();
      // The poll above ends when the bit drops or the limit is reached; clearing it here covers
      // the second case, so the stop request does not stay behind.
      din5_Wr16(REG_CLOCK_STOP, static_cast<u16>(din5_Rd16(REG_CLOCK_STOP) & ~CLOCK_STOP_BIT));
      din5_Wr16(DIN_REG_ICU_ENABLE, vl_Mask);
    } else if (vl_Sc == 4 && (vl_Dsp == 5 || vl_Dsp == 7)) {
      din5_Wr16(DIN_REG_ICU_ENABLE, vl_Sleep);
      // Here the time field counts rounds, with one DSP sleep request and one poll in each; mode 7
      // also runs the speech encoder first.
      for (u16 r = 0; r < vl_Time; ++r) {
        if (vl_Dsp == 7) DSP8_7WorkSpeechEncoder();
        DSP4_2SleepDSP();
        hostbus_BusyPoll();
      }
      if (vl_Dsp == 7) {
        DSP4_2SleepDSP();
        DSP4_2SleepDSP();
        din5_Wr16(REG_ICU_PENDING, 0xDFFF);
      }
      din5_Wr16(DIN_REG_ICU_ENABLE, vl_Mask);
    } else if (vl_Sc == 6 && (vl_Dsp == 5 || vl_Dsp == 7)) {
      for (u16 r = 0; r < vl_Time; ++r) {
        if (vl_Dsp == 7) DSP8_7WorkSpeechEncoder();
        // This mode leaves the interrupt mask alone and sends the DSP no sleep request. A round
        // waits for the frame source to be pending, at most 100000 polls.
        for (u32 i = 0; i < EVENT_POLLS && !(din5_Rd16(REG_ICU_PENDING) >> DIN_SRC_FRAME & 1); ++i)
          hostbus_BusyPoll();
      }
    }
  }
  // Runs after a refusal too, since the port and power-down registers were loaded before the
  // check.
  din5_Wr16(REG_GPIO_DIR, s.v_Dir);
  din5_Wr16(REG_GPIO_DATA, s.v_Data);
  din5_Wr16(REG_GPIO_CON, s.v_Con);
  din5_Wr16(REG_POWER_DOWN, s.v_PowerDown);
  for (u8 i = 0; i < 3; ++i) din5_Wr8(REG_GPON + i, s.a_Gpon[i]);
  din2_34RestoreOOLCInt();
  din2_2EnableInterrupt(1u << 2);
  // 6. The veto back; a refusal waits for the controller to report.
  v_dpw_SleepBitField |= SLEEP_VETO_TAT;
  // The wait ends at the first pending source. A time of 10 allows at most 2350 polls; the
  // largest, 65535 * 235, still fits in 32 bits.
  if (vl_Result != 0)
    for (u32 i = 0; i < static_cast<u32>(vl_Time) * 235u && din5_Rd16(REG_ICU_PENDING) == 0; ++i)
      hostbus_BusyPoll();
  return vl_Result;
}

// ---- DSP ---------------------------------------------------------------------------

u8 DspVersion(const t_MsgHeader*, t_MsgHeader* a) {
  const u16 vl_Source = 1u << DIN_SRC_DSP_RESULT;
  // The version is read with the DSP result interrupt off, so the installed result routine does
  // not run in between. It is enabled afterwards in any case.
  din2_11DisableInterrupt(vl_Source);
  const u16 vl_Version = DSP8_2ReadDSPVersion();
  din2_2EnableInterrupt(vl_Source);
  // The 16-bit version goes into a 32-bit field, so its upper half is zero.
  tattop_Put32(a, TATSC_DSP_VERSION_AT, vl_Version);
  return TAT_ERR_NONE;
}

u8 Calibration(const t_MsgHeader*, t_MsgHeader*) {
  DSP4_1ConfigTBUC(1, 0);
  return TAT_ERR_NONE;
}

u8 DspRegister(const t_MsgHeader* m, t_MsgHeader* a) {
  // The low byte of the field selects the register: 0x0112 asks for 0x12.
  const u8 vl_Register = static_cast<u8>(W(m, TATSC_FIELD));
  // Must be cleared before the request; otherwise the acknowledgement of an earlier read could end
  // the wait at once with an old value.
  v_dsp_ReadRegisterAck = false;
  DSP4_0ReadRegister(vl_Register, 0);
  // The DSP may never answer: the wait ends as a time-out.
  for (u32 i = 0; i < EVENT_POLLS; ++i) {
    // The number is compared as well, so an acknowledgement for another register does not end the
    // wait.
    if (v_dsp_ReadRegisterAck && v_dsp_ReadRegisterNumber == vl_Register) {
      tattop_Put16(a, TATSC_DSP_REGISTER_AT, v_dsp_ReadRegisterValue);
      return TAT_ERR_NONE;
    }
    if (v_dsp_RFinit_frames == 1) return TAT_ERR_NONE;
    hostbus_BusyPoll();
  }
  return TAT_ERR_TIMEOUT;
}

// ---- Processes and interrupt routines --------------------------------------------------

bool Hosted(u8 p) { return p < RTK_NB_PROCESS_IN_SYS && s_ProcessImplementationTable[p].p_TaskDescriptors != nullptr; }

u8 Substitute(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Old = static_cast<u8>(W(m, 10)), vl_New = static_cast<u8>(W(m, 12));
  // Both must be processes of the system: an empty entry would stop the
  // next sender to the old process.
  if (!Hosted(vl_Old) || !Hosted(vl_New)) return TAT_ERR_FAILED;
  // Saves the entry at the first substitution only. If a process is replaced twice in a row,
  // Restitute still brings back the original and not the first replacement.
  if (!a_tatsc_Substituted[vl_Old].v_Saved)
    a_tatsc_Substituted[vl_Old] = {s_ProcessImplementationTable[vl_Old], true};
  Rtk06_2ReplaceProcess(vl_Old, vl_New);
  return TAT_ERR_NONE;
}

u8 Restitute(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Process = static_cast<u8>(W(m, 10));
  // The number comes from the message and indexes two tables, so it is checked before either is
  // touched.
  if (vl_Process >= RTK_NB_PROCESS_IN_SYS) return TAT_ERR_FAILED;
  t_tatsc_SavedProcess& s = a_tatsc_Substituted[vl_Process];
  // A process that was never substituted is left as it is and answered without error. Dropping the
  // mark lets the next Substitute save a fresh entry.
  if (s.v_Saved) {
    s_ProcessImplementationTable[vl_Process] = s.s_Entry;
    s.v_Saved = false;
  }
  return TAT_ERR_NONE;
}

u8 DspResultInt(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 f = B(m, 10);
  // Codes 19 and 84 both choose layer 1's result routine, 85 the test's job control. Other codes
  // change nothing and are answered without error.
  if (f == 19 || f == 84) din2_9ResetDspResultIntTo(l1s60_0HandleResults);
  if (f == 85) din2_9ResetDspResultIntTo(tatf0_02JobControl);
  return TAT_ERR_NONE;
}

u8 FrameInt(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 f = B(m, 10);
  // Unlike in DspResultInt, 84 goes with 85 here: it combines the test's frame routine with layer
  // 1's result routine.
  if (f == 19) din2_8ResetFrameIntTo(l1s58_9TdmaInterrupt);
  if (f == 84 || f == 85) tat1_06InstallIdle();
  return TAT_ERR_NONE;
}

u8 Frequency(const t_MsgHeader* m, t_MsgHeader*) {
  static const u16 k_Clock[3] = {0x40D0, 0x28D0, 0x30D0};
  const u8 f = B(m, 10);
  // Refused before any write, so a bad index leaves the clock registers untouched.
  if (f > 2) return TAT_ERR_UNKNOWN;
  din5_Wr16(REG_CLOCK, k_Clock[f]);
  din5_Wr8(REG_CLOCK_CONTROL1, 0xF9);
  din5_Wr8(REG_CLOCK_CONTROL2, 0xFF);
  return TAT_ERR_NONE;
}

// ---- Registers and ports ------------------------------------------------------------------

u8 Register(const t_MsgHeader* m, t_MsgHeader* a) {
  // Byte 10 is the width, byte 11 the access, then a 32-bit address at 12 and a 32-bit value at
  // 16. Address and width are checked before the access kind, so a bad address fails even with an
  // unknown kind.
  const u8 vl_Bits = B(m, 10), vl_Rw = B(m, 11);
  const u32 vl_Reg = L(m, 12), vl_Value = L(m, 16);
  if (!RegisterOk(vl_Reg, vl_Bits)) return TAT_ERR_FAILED;
  u32 vl_Out = 0;
  u8 vl_Error = TAT_ERR_NONE;
  switch (vl_Rw) {
    case 0:
      vl_Out = ReadReg(vl_Reg, vl_Bits);
      break;
    case 1:
      // The answer carries the value as cut to the width, not one read back from the register.
      vl_Out = Cut(vl_Value, vl_Bits);
      WriteReg(vl_Reg, vl_Bits, vl_Out);
      break;
    case 2:
      // In this access the upper half of the value is the wait, so it can't hold 32 bits of data.
      // With 16 bits, 0x00640001 writes 0x0001 and then waits 100 polls. A width of 32 writes
      // nothing, still waits, and answers with an error and the value 0.
      if (vl_Bits == 32) {
        vl_Error = TAT_ERR_UNKNOWN;
      } else {
        vl_Out = Cut(vl_Value, vl_Bits);
        WriteReg(vl_Reg, vl_Bits, vl_Out);
      }
      WaitTicks(vl_Value >> 16);
      break;
    default:
      return TAT_ERR_UNKNOWN;
  }
  tattop_Put32(a, TATSC_REGISTER_VALUE, vl_Out);
  return vl_Error;
}

u8 PortToggle(const t_MsgHeader* m, t_MsgHeader*) {
  const u16 vl_High = W(m, 10), vl_Low = W(m, 16);
  const u32 vl_Reg = L(m, 12);
  const u8 vl_Bit = B(m, 18), vl_Periods = B(m, 19), vl_Bits = B(m, 20);
  // An unsupported width still spends waiting time for the requested periods before it fails,
  // while an address outside the map fails at once.
  if (vl_Bits != 8 && vl_Bits != 16 && vl_Bits != 32) {
    for (u8 p = 0; p < vl_Periods; ++p) WaitTicks(static_cast<u16>(vl_High + vl_Low));
    return TAT_ERR_FAILED;
  }
  if (!RegisterOk(vl_Reg, vl_Bits)) return TAT_ERR_FAILED;
  const u32 vl_Saved = ReadReg(vl_Reg, vl_Bits);
  // Shifting by 32 or more is undefined, so such a bit number gives an empty mask: the register is
  // rewritten unchanged and the timing is kept. A bit above the width, such as 9 with 8 bits, is
  // cut off by WriteReg.
  const u32 vl_Mask = vl_Bit < 32 ? 1u << vl_Bit : 0u;
  for (u8 p = 0; p < vl_Periods; ++p) {
    WriteReg(vl_Reg, vl_Bits, ReadReg(vl_Reg, vl_Bits) | vl_Mask);
    WaitTicks(vl_High);
    WriteReg(vl_Reg, vl_Bits, ReadReg(vl_Reg, vl_Bits) & ~vl_Mask);
    WaitTicks(vl_Low);
  }
  // Puts back the whole register as read before the first period, including the toggled bit's
  // first level.
  WriteReg(vl_Reg, vl_Bits, vl_Saved);
  return TAT_ERR_NONE;
}

u8 LcdRefresh(const t_MsgHeader* m, t_MsgHeader*) {
  // Comes before the check of the address, so the resource is given back on failure too.
  tattop_Release(&s_tatsc_ressources, TAT_RES_LCD_REFRESH);
  const u32 vl_From = L(m, 12);
  // The picture is 12544 bytes, so the last address is the start plus 12543; a sum below the start
  // means the range wrapped.
  const u32 vl_Last = vl_From + TATSC_LCD_BYTES - 1u;
  // The picture is read through the chip's map, never from host memory.
  if (vl_Last < vl_From || !hostbus_Mapped(vl_From, vl_Last)) return TAT_ERR_FAILED;
  // One byte per 16-bit write, upper half zero, and all to the same port address.
  for (u32 i = 0; i < TATSC_LCD_BYTES; ++i) din5_Wr16(REG_LCD_DATA, din5_Rd8(vl_From + i));
  return TAT_ERR_NONE;
}

// ---- I2C -----------------------------------------------------------------------------

// The answer is 12 bytes, or 12 + the length read.
u8 I2c(const t_MsgHeader* m, t_MsgHeader* a) {
  const u16 vl_Length = W(m, 10);
  // The answer arrives at its full allocated length. That is kept as the room for a read before
  // the length is cut, so that refusals go out short.
  const u16 vl_Room = a->v_Length;
  a->v_Length = TATTOP_ANSWER_LENGTH;
  const u8 vl_Slave = B(m, 12), vl_Mode = B(m, 13);
  // The status starts at 0 and 1 alone counts as success, so a request that leaves it unset is
  // answered as failed.
  u8 vl_Status = 0;
  if (vl_Mode == 0) {
    // The data must be in the message.
    if (vl_Length > TATSC_I2C_MAX || m->v_Length < TATSC_I2C_DATA + vl_Length) return TAT_ERR_FAILED;
    hi2c3_1SendWriteReq(TAT_SEM_REQUESTER, PROCESS_TAT, vl_Slave, vl_Length,
                        reinterpret_cast<const u8*>(m) + TATSC_I2C_DATA, &vl_Status);
    return vl_Status == 1 ? TAT_ERR_NONE : TAT_ERR_FAILED;
  }
  if (vl_Mode == 1) {
    if (vl_Length > TATSC_I2C_MAX || vl_Room < TATSC_I2C_READ_AT + vl_Length) return TAT_ERR_FAILED;
    // Reading 4 bytes gives an answer of 16. The length is set before the transfer and stays so
    // when the transfer fails.
    a->v_Length = static_cast<u16>(TATSC_I2C_READ_AT + vl_Length);
    hi2c3_0SendReadReq(TAT_SEM_REQUESTER, PROCESS_TAT, vl_Slave, vl_Length, tattop_Bytes(a) + TATSC_I2C_READ_AT,
                       &vl_Status);
    return vl_Status == 1 ? TAT_ERR_NONE : TAT_ERR_FAILED;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATSC_GD_I2C_MODE);
  return TAT_ERR_UNKNOWN;
}

// ---- UART loop tests -------------------------------------------------------------------

t_TimerID UartTimer() { return rtk_TimerIdentity(0, PROCESS_TAT, TAT_TIMER_UART_TEST); }

void UartLoop(bool vp_On) {
  const u8 v = din5_Rd8(REG_UART1_USCON3);
  din5_Wr8(REG_UART1_USCON3, static_cast<u8>(vp_On ? v | UART_LOOP_BIT : v & ~UART_LOOP_BIT));
}

void StartUartTimer() {
  RtkStopTimer(UartTimer());
  RtkStartTimer(UartTimer(), Rtk06_3DetermineTaskNumber(PROCESS_TAT), TATSC_UART_TIMEOUT_TICKS, RTK_TIMER_ONE_SHOT,
                0);
  // This mark tells a running test from a stray frame or a late expiry; UartTest and
  // tat97_01SemTimerUART both check it and clear it.
  v_tatsc_UartTestPending = true;
}

// Writes the frame by polling; a UART that sends nothing (not set up)
// leaves the rest unsent and the test to its time-out.
void WritePolling(u32 vp_Uart, const u8* pp_Frame) {
  for (u8 i = 0; i < TATSC_UART_FRAME_LENGTH; ++i) {
    din5_Wr8(vp_Uart + UART_USBUF, pp_Frame[i]);
    u32 n = 0;
    while (!(din5_Rd8(vp_Uart + UART_USCON1) & UART_SENT)) {
      // The limit applies to one byte, as the count starts again with the next.
      if (++n == EVENT_POLLS) return;
      hostbus_BusyPoll();
    }
    // The sent bit is cleared by hand; left set, it would end the next byte's wait before that
    // byte is out.
    din5_Wr8(vp_Uart + UART_USCON1, static_cast<u8>(din5_Rd8(vp_Uart + UART_USCON1) & ~UART_SENT));
  }
}

// UART1's frame goes through the serial link's driver, which then receives
// it when it comes back; a UART1 the link cannot have is written by polling.
// The loop-back bit is set once the driver has set the UART up.
u8 a_Uart1Frame[TATSC_UART_FRAME_LENGTH];
void LoopUart1() {
  tatsc_UartTestFrame(a_Uart1Frame);
  const bool vl_Link = sl3_Uart1TestOpen();
  UartLoop(true);
  // The driver's write is tried only when the open succeeded; if either fails, polling sends the
  // same frame. The buffer is static, so it stays valid after this call returns.
  if (!vl_Link || !sl3_Uart1TestWrite(a_Uart1Frame, TATSC_UART_FRAME_LENGTH))
    WritePolling(REG_UART1, a_Uart1Frame);
}

// The UART1 receive interrupt goes back off only when the test turned it on.
bool v_Uart1RxTurnedOn;
void Uart1RxOn() {
  // The mask has to be read before the enable below, which would otherwise make the source look as
  // if it had been on already.
  v_Uart1RxTurnedOn = (din5_Rd16(DIN_REG_ICU_ENABLE) & TATSC_UART1_SOURCE) == 0;
  din2_2EnableInterrupt(TATSC_UART1_SOURCE);
}
void Uart1RxBack() {
  if (v_Uart1RxTurnedOn) din2_11DisableInterrupt(TATSC_UART1_SOURCE);
  v_Uart1RxTurnedOn = false;
}

// The answers of the UART tests go to the stored transmitter.
void UartAnswer(t_OperationType vp_Op, u8 vp_Error) {
  t_MsgHeader* a = tattop_NewMsg(TATTOP_ANSWER_LENGTH);
  if (a == nullptr) return;
  tattop_Bytes(a)[TATTOP_ERROR] = vp_Error;
  tattop_AnswerTo(v_tatsc_UartTestTransmitter, vp_Op, a);
}

u8 UartTest(const t_MsgHeader* m, t_MsgHeader*) {
  const u16 vl_Code = W(m, TATTOP_COMMAND);
  u8 al_Frame[TATSC_UART_FRAME_LENGTH];
  tatsc_UartTestFrame(al_Frame);
  // The looped-back frame arrives as a command of this family and ends the test here. It names TAT
  // as both ends, so the outcome goes to the transmitter stored at the start, not to the sender of
  // this message.
  if (vl_Code == TATSC_UART_FRAME) {
    // Only the frame of a running test ends it.
    if (!v_tatsc_UartTestPending) return TAT_ERR_NONE;
    UartLoop(false);
    Uart1RxBack();
    sl3_Uart1TestClose();
    RtkStopTimer(UartTimer());
    v_tatsc_UartTestPending = false;
    UartAnswer(TATSC_UART_FRAME, TAT_ERR_NONE);
    return TAT_ERR_NONE;
  }
  v_tatsc_UartTestTransmitter = m->s_Transmitter;
  if (vl_Code == TATSC_UART1_TEST) {
    Uart1RxOn();
    LoopUart1();
  } else {
    WritePolling(REG_UART0, al_Frame);
  }
  StartUartTimer();
  // This answer says that the test has started and carries the start command's code. The outcome
  // follows later under TATSC_UART_FRAME.
  UartAnswer(vl_Code, TAT_ERR_NONE);
  return TAT_ERR_NONE;
}

constexpr u16 kShort = TATTOP_COMMAND_END;
// The lengths in a row must agree with what its handler touches: PortToggle reads up to byte 20
// and has 21, Versions writes up to byte 19 and has 20. The I2C row asks for the largest answer,
// 12 + 256 bytes, because I2c only shortens it.
const t_tattop_Command a_tatsc_Commands[] = {
    {TATSC_VERSIONS, TAT_RES_CONFIG, kShort, TATSC_VERSIONS_LENGTH, false, Versions},
    {TATSC_IGN, TAT_RES_IGN, 12, TATTOP_ANSWER_LENGTH, true, Ign},
    {TATSC_SLEEP, TAT_RES_SLEEP_MODE, 28, TATTOP_ANSWER_LENGTH, false, Sleep},
    {TATSC_DSP_VERSION, TAT_RES_SET_DSP, kShort, 16, false, DspVersion},
    {TATSC_SUBSTITUTE, TAT_RES_SUBSTITUT_PROCESS, 14, TATTOP_ANSWER_LENGTH, false, Substitute},
    {TATSC_REGISTER, TAT_RES_SET_REGISTER, 20, 16, false, Register},
    {TATSC_RESTITUTE, TAT_RES_RESTITUT_PROCESS, 12, TATTOP_ANSWER_LENGTH, false, Restitute},
    {TATSC_FREQUENCY, TAT_RES_FREQUENCY, 11, TATTOP_ANSWER_LENGTH, false, Frequency},
    {TATSC_DSP_RESULT_INT, TAT_RES_RESET_DSP_RESULT_INT, 11, TATTOP_ANSWER_LENGTH, false, DspResultInt},
    {TATSC_FRAME_INT, TAT_RES_RESET_FRAME_INT, 11, TATTOP_ANSWER_LENGTH, false, FrameInt},
    {TATSC_PORT_TOGGLE, 0, 21, TATTOP_ANSWER_LENGTH, false, PortToggle},
    {TATSC_UART1_TEST, 0, kShort, TATTOP_ANSWER_LENGTH, true, UartTest},
    {TATSC_UART_FRAME, 0, kShort, TATTOP_ANSWER_LENGTH, true, UartTest},
    {TATSC_UART0_TEST, 0, kShort, TATTOP_ANSWER_LENGTH, true, UartTest},
    {TATSC_I2C, TAT_RES_I2C_CMD, 14, TATSC_I2C_READ_AT + TATSC_I2C_MAX, false, I2c},
    {TATSC_CALIBRATION, TAT_RES_CALI_13M_32K, kShort, TATTOP_ANSWER_LENGTH, false, Calibration},
    {TATSC_DSP_REGISTER, TAT_RES_DSP_READ_REGISTER, 12, TATTOP_ANSWER_LENGTH, false, DspRegister},
    {TATSC_RECO1, TAT_RES_RECO_1, 12, TATTOP_ANSWER_LENGTH, true, Reco1},
    {TATSC_RECO2, TAT_RES_RECO_2, 12, TATTOP_ANSWER_LENGTH, true, Reco2},
    {TATSC_RECO3, TAT_RES_RECO_3, 12, TATTOP_ANSWER_LENGTH, true, Reco3},
    {TATSC_LCD_REFRESH, 0, 16, TATTOP_ANSWER_LENGTH, false, LcdRefresh},
    {TATSC_MMI_VERSION, TAT_RES_MMI, kShort, TATSC_CUST_VERSION_LENGTH, false, MmiVersion},
    {TATSC_BITMAP_VERSION, TAT_RES_CUST_BIT_MAP, kShort, TATSC_CUST_VERSION_LENGTH, false, BitmapVersion},
    {TATSC_BURST_MODE, TAT_RES_BURST_MODE, 11, TATTOP_ANSWER_LENGTH, false, BurstMode},
};
const t_tattop_Family s_tatsc_Family = {&s_tatsc_ressources, a_tatsc_Commands,
                                        sizeof a_tatsc_Commands / sizeof a_tatsc_Commands[0], TATSC_GD_HANDLER,
                                        nullptr};

}  // namespace

t_tatsc_SavedProcess a_tatsc_Substituted[RTK_NB_PROCESS_IN_SYS];
bool v_tatsc_UartTestPending;

void tatsc_UartTestFrame(u8* pp_Frame) {
  // A 12-byte message with its length in front, TAT twice as process, then the operation and, at
  // byte 8, the command that brings it back to UartTest.
  const u8 al_Msg[12] = {0, 12, 0, PROCESS_TAT, 0, PROCESS_TAT, u8(TAT_SC_REQ >> 8), u8(TAT_SC_REQ),
                         u8(TATSC_UART_FRAME >> 8), u8(TATSC_UART_FRAME), 0, 0};
  pp_Frame[0] = 0xAA;
  pp_Frame[1] = 3;
  pp_Frame[2] = 0;
  pp_Frame[3] = 12;
  for (u8 i = 0; i < 12; ++i) pp_Frame[4 + i] = al_Msg[i];
  // The serial link's checksum: two's complement of the sum from the type on.
  u8 vl_Sum = 0;
  // Byte 0 is left out, so bytes 1 to 16 add up to 0 modulo 256. A sum of 0x5A gives the checksum
  // 0xA6.
  for (u8 i = 1; i < 16; ++i) vl_Sum = static_cast<u8>(vl_Sum + pp_Frame[i]);
  pp_Frame[16] = static_cast<u8>(-vl_Sum);
}

const t_OperationDescriptor* tat90_00SemSCMain(t_RtkObject* pp_Object) {
  return tattop_Dispatch(pp_Object, s_tatsc_Family);
}

const t_OperationDescriptor* tat97_01SemTimerUART(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_TIMER) return tat1_01SemUnknownEvent(pp_Object);
  // An expiry that comes after the frame has ended the test is dropped here, so no second outcome
  // is sent.
  if (!v_tatsc_UartTestPending) return nullptr;
  v_tatsc_UartTestPending = false;
  // UART1 is put back before the answer is allocated, so running out of messages does not leave
  // the loop on.
  UartLoop(false);
  Uart1RxBack();
  sl3_Uart1TestClose();
  t_MsgHeader* a = tattop_NewMsg(TATTOP_ANSWER_LENGTH);
  if (a == nullptr) return nullptr;
  tattop_Bytes(a)[TATTOP_ERROR] = TAT_ERR_TIMEOUT;
  tattop_AnswerTo(rtk_MakeIdentity(0, PROCESS_MIS), TATSC_UART_FRAME, a);
  return nullptr;
}

void tatsc_Reset() {
  // Forgets the saved entries without writing them back; a later Restitute then changes nothing.
  std::memset(a_tatsc_Substituted, 0, sizeof a_tatsc_Substituted);
  v_tatsc_UartTestPending = false;
}
