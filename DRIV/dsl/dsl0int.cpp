// Serial data link, interrupt side: UART0's configuration, the receive poll
// on timer 1 channel 2, the end of a transmission, line errors and the DTR
// input on external interrupt 1.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dsl.h"
#include "dsl9int.h"
#include "rtke.h"

// Passes the bytes received on UART0 up to the switch and turns the DTR level into on, off and
// escape indications. A compare interrupt of timer 1 drives reception: the poll disarms it, sends
// at most one message and arms it again. DTR is a state machine in v_dsl_DtrState, moved by the
// edge interrupt, the expiry of the drop window, activation and deactivation. The process side
// opens UART0 with the configuration filled here and sets p_dsl_duart_services, without which the
// poll does nothing. Transmit blocks in p_dsl_Data are released when their transmission ends.
t_duart_services* p_dsl_duart_services;
t_duart_configuration s_dsl_DuartConfiguration;
// The size must agree with Buffer1024 in the receive configuration; the ring is aligned on its own
// length.
alignas(DSL_RING_BYTES) u8 DSL_BUFFER_Base[DSL_RING_BYTES];
u8 a_dsl_HandOver[SL3_PC_BYTES];
u8 v_dsl_HandOverLength;

namespace {

enum : u32 {
  REG_T1_CONTROL = 0xFFFF9702, REG_T1_COUNTER = 0xFFFF970A, REG_T1_COMPARE2 = 0xFFFF9716,
  REG_T1_FLAGS = 0xFFFF971F, REG_EXT_EDGE = 0xFFFF8402, REG_EXT_ROUTING = 0xFFFF8406,
};
enum : u16 { T1_COMPARE2_IT = 0x00C0, DTR_INACTIVE = 0x0200, EXT1_FROM_GPIO = 0x1800 };
enum : u8 { T1_COMPARE2_REACHED = 0x08, EXT1_SOURCE = 1 };

const t_ProcessIdentity kSelf = rtk_MakeIdentity(0, PROCESS_DSL);
const t_ProcessIdentity kMis = rtk_MakeIdentity(0, PROCESS_MIS);

// The input is active low: a cleared bit means DTR is on.
bool DtrOnNow() { return (din5_Rd16(DIN_REG_GPIO) & DTR_INACTIVE) == 0; }

// Bits are cleared before others are set, so a bit given in both masks ends up set.
void EdgeWrite(u16 vp_Clear, u16 vp_Set) {
  din5_Wr16(REG_EXT_EDGE, static_cast<u16>((din5_Rd16(REG_EXT_EDGE) & ~vp_Clear) | vp_Set));
}

// Uses the constant object type, since v_dsl_ObjType is filled only at a connection and DTR may
// change before one.
void SendDtr(t_OperationType vp_Op) {
  t_drv_DtrInd sl_Ind{};
  sl_Ind.v_ObjectType = DSL_OBJECT;
  sl_Ind.v_ChannelNb = 0xFF;
  rtk_SendMsg(kSelf, kMis, vp_Op, sl_Ind);
}

}  // namespace

// Must run before UART0 is opened. The structure is reset first, so no field keeps a value from an
// earlier connection.
void dsl0_5SetDuartParameters() {
  t_duart_configuration& c = s_dsl_DuartConfiguration;
  c = t_duart_configuration{};
  c.v_UartID = UART0;
  c.v_UartConfig = {false, DataBits8, None, One};
  c.v_Speed = 115200;
  c.v_RxMode.v_Mode = DMA_Ring;
  c.v_RxMode.v_RxModeParameter.v_Ring = {Buffer1024, DSL_BUFFER_Base};
  c.v_TxMode = {DMA_Linear, dsl0_4TxUart0DmaInterrupt, nullptr};
  c.v_FlowControlConfig = {Software, 3};
  c.v_ErrorConfig = {true, true, dsl0_2ErrorTreatment};
  c.v_IO_Config = {0, 0};
  c.v_IT_Stat = {1, 1};
  c.v_IT_Rx = {0, 4};
  c.v_IT_Tx = {1, 1};
}

// The old compare flag is cleared before the interrupt is enabled, or a past match could fire at
// once. The sum may wrap at 16 bits: counter 65000 plus 5577 gives 5041.
void dsl0_10ArmRxTimer() {
  const u32 s = mc_rtk_save_disable_int();
  din5_Wr8(REG_T1_FLAGS, static_cast<u8>(din5_Rd8(REG_T1_FLAGS) & ~T1_COMPARE2_REACHED));
  din5_Wr16(REG_T1_COMPARE2, static_cast<u16>(din5_Rd16(REG_T1_COUNTER) + v_dsl_RxTimerPeriod));
  din5_Wr16(REG_T1_CONTROL, static_cast<u16>(din5_Rd16(REG_T1_CONTROL) | T1_COMPARE2_IT));
  mc_rtk_restore_int(s);
}

void dsl0_11StopRxTimer() {
  const u32 s = mc_rtk_save_disable_int();
  din5_Wr16(REG_T1_CONTROL, static_cast<u16>(din5_Rd16(REG_T1_CONTROL) & ~T1_COMPARE2_IT));
  mc_rtk_restore_int(s);
}

// What waits in the ring goes up in chunks of at most DSL_MAX_CHUNK, the
// bytes of the hand-over ahead of the first; a chunk that finds no block
// stays for the next poll.
void dsl0_0RxTimerExpired() {
  dsl0_11StopRxTimer();
  t_duart_services* s = p_dsl_duart_services;
  // Not connected: the timer stays disarmed until the next connection arms it.
  if (!s) return;
  const u16 h = v_dsl_HandOverLength;
  u16 n = s->p_ReadStatus ? s->p_ReadStatus() : 0;
  // With 20 hand-over bytes and 1000 in the ring, 472 are read and 528 wait for the next poll. The
  // hand-over must not be longer than DSL_MAX_CHUNK, or the difference turns negative.
  if (n > DSL_MAX_CHUNK - h) n = static_cast<u16>(DSL_MAX_CHUNK - h);
  if (h + n > 0) {
    t_drv_DataInd* pl_Ind = rtk_NewMsg<t_drv_DataInd>(static_cast<u16>(sizeof(t_drv_DataInd) + h + n));
    if (pl_Ind) {
      u8* pl_Data = reinterpret_cast<u8*>(pl_Ind) + sizeof(t_drv_DataInd);
      pl_Ind->v_ObjectType = v_dsl_ObjType;
      pl_Ind->v_Length = static_cast<u16>(h + n);
      pl_Ind->v_ChannelNb = 0xFF;
      std::memcpy(pl_Data, a_dsl_HandOver, h);
      // Cleared only once the bytes are in a block, so a failed allocation keeps them for the next
      // poll.
      v_dsl_HandOverLength = 0;
      if (n > 0) s->p_Read(n, pl_Data + h);
      if (Rtk05_2SendMsgToProcess(kSelf, kMis, MOBI_DRV_DATA_IND, &pl_Ind->s_Header) != RTK_OK)
        RtkReleaseMemory(pl_Ind);
    }
  }
  // Armed again even when nothing was received or no block was found, otherwise reception would
  // stop.
  dsl0_10ArmRxTimer();
}

// The pointer is taken and cleared with interrupts off; dsl1_3DisconnectReq does the same, so only
// one of them releases the block. The event lets the task send the next waiting request outside
// the interrupt.
void dsl0_4TxUart0DmaInterrupt() {
  const u32 s = mc_rtk_save_disable_int();
  u8* pl_Data = p_dsl_Data;
  p_dsl_Data = nullptr;
  mc_rtk_restore_int(s);
  if (pl_Data) RtkReleaseMemory(pl_Data);
  RtkSetEvent(v_DslTaskNumber, DSL_EVT_SENT);
}

void dsl0_2ErrorTreatment() { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, DSL_ERR_LINE); }

// ---- DTR ----------------------------------------------------------------------

void dsl0_6DtrInterruptTreatment() {
  EdgeWrite(0x20, 0xC0);
  // The level read now decides together with the state; an edge that does not fit the state is
  // ignored.
  const bool vl_On = DtrOnNow();
  switch (v_dsl_DtrState) {
    case DSL_DTR_OFF:
      if (!vl_On) return;
      v_dsl_DtrState = DSL_DTR_ON;
      SendDtr(MOBI_DRV_DTR_ACTIVE_IND);
      EdgeWrite(0, 0x1E0);
      return;
    case DSL_DTR_ON:
      if (vl_On) return;
      // Nothing is sent yet: if DTR returns within the window it is an escape, if not,
      // dsl0_7DtrTimerExpired reports it off.
      v_dsl_DtrState = DSL_DTR_DROPPED;
      RtkStartTimer(rtk_TimerIdentity(0, PROCESS_DSL, DSL_TIMER_DTR), v_DslTaskNumber, DSL_DTR_WINDOW_TICKS,
                    RTK_TIMER_ONE_SHOT, 0);
      return;
    default:
      if (!vl_On) return;
      v_dsl_DtrState = DSL_DTR_ON;
      RtkStopTimer(rtk_TimerIdentity(0, PROCESS_DSL, DSL_TIMER_DTR));
      SendDtr(MOBI_DRV_DTR_ESC_IND);
      return;
  }
}

// The window's end: DTR stayed away for 2 s. An expiry that meets DTR back
// already (the window was stopped after it ran out) changes nothing.
const t_OperationDescriptor* dsl0_7DtrTimerExpired(t_RtkObject*) {
  if (v_dsl_DtrState != DSL_DTR_DROPPED) return nullptr;
  v_dsl_DtrState = DSL_DTR_OFF;
  EdgeWrite(0x100, 0xE0);
  SendDtr(MOBI_DRV_DTR_DESACTIVE_IND);
  return nullptr;
}

void dsl0_9ActivatedDriver() {
  p_sl3_Uart0PcActive = DtrOnNow;
  // A DTR that is already on gives no edge, so it is reported here.
  if (DtrOnNow()) {
    v_dsl_DtrState = DSL_DTR_ON;
    SendDtr(MOBI_DRV_DTR_ACTIVE_IND);
  }
  // Installed once: a second activation keeps the routine in place.
  if (p_din_AddressExt1Int != dsl0_6DtrInterruptTreatment) din2_46SetExt1Int(dsl0_6DtrInterruptTreatment);
  const u32 vl_Status = mc_rtk_save_disable_int();
  din2_55ModifyInterruptType(1u << EXT1_SOURCE, 0);
  din2_64ModifyInterruptLevel(EXT1_SOURCE, 1);
  mc_rtk_restore_int(vl_Status);
  EdgeWrite(0x20, 0x01);
  din5_Wr16(REG_EXT_ROUTING, static_cast<u16>(din5_Rd16(REG_EXT_ROUTING) | EXT1_FROM_GPIO));
  // Enabled last, once routine, type, level and routing are in place.
  din2_2EnableInterrupt(1u << EXT1_SOURCE);
}

void dsl0_8DeactivatedDriver() {
  // Leaving the dropped state here also makes a window that is still running expire without a
  // second indication.
  if (!DtrOnNow() && v_dsl_DtrState != DSL_DTR_OFF) {
    v_dsl_DtrState = DSL_DTR_OFF;
    SendDtr(MOBI_DRV_DTR_DESACTIVE_IND);
  }
  din2_11DisableInterrupt(1u << EXT1_SOURCE);
  p_sl3_Uart0PcActive = nullptr;
  // Restored only if the installed routine is still this one.
  if (p_din_AddressExt1Int == dsl0_6DtrInterruptTreatment) din2_47RestoreExt1Int();
}
