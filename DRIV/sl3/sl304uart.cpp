// Serial link layer on the UARTs: opening and closing, the hunt for frames
// and their reception, the transmission of one frame at a time.
#include "sl3int.h"

#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "dpw.h"
#include "rtke.h"

// Moves frames between the UART driver and the link process. Opening a UART registers the
// callbacks and starts the hunt; from then on Received steps through HUNT, HEADER and BODY, each
// completed read starting the next, and Post hands a copy of the frame to the process. A frame to
// send is built in its own memory and written whole; Sent signals the process, which must call
// sl305_ReleaseSent before the next one. The sleep vetoes are kept per UART and direction, so
// ending one leaves the others standing.
void (*p_sl3_RxUart0FlowControl)();
void (*p_sl3_TxUart0FlowControlInitialState)();
void (*p_sl3_TxUart0FlowControl)();
bool (*p_sl3_Uart0PcActive)();

namespace {

enum t_Phase : u8 { HUNT, HEADER, BODY };
enum : u32 {
  VETO_TX0 = 0x4000, VETO_RX0 = 0x8000, VETO_TX1 = 0x40000, VETO_RX1 = 0x80000,
};

t_duart_configuration s_sl3_UartConfiguration[2];
t_duart_services* p_sl3_UartConnexionId[2];
// Holds a whole frame from the start byte on: 4 bytes of header, up to 1019 of data and the
// checksum make 1024.
u8 a_sl3_RxBuffer[2][SL3_RX_BUFFER];
t_Phase a_sl3_Phase[2];
// Not null while a frame built here is being sent; the memory belongs to this slot.
u8* p_sl3_MessageToSend[2];
u8 a_sl3_PcBytes[SL3_PC_BYTES];
u8 v_sl3_PcByteCount;

constexpr u32 kRxVeto[2] = {VETO_RX0, VETO_RX1};
constexpr u32 kTxVeto[2] = {VETO_TX0, VETO_TX1};

void Veto(u32 vp_Bit, bool vp_On) {
  const u32 s = mc_rtk_save_disable_int();
  v_dpw_SleepBitField = vp_On ? v_dpw_SleepBitField | vp_Bit : v_dpw_SleepBitField & ~vp_Bit;
  mc_rtk_restore_int(s);
}

// The receive source: fast at priority 6 while a header is awaited (its
// completion only starts the next read), standard at priority 4 for the
// body, whose completion posts the frame to the process.
void RxKind(u8 n, bool vp_Fast) {
  const u8 vl_Source = n == 0 ? 10 : 7;
  // Type and level change under a raised mask, so no interrupt is taken between the two steps.
  const u8 vl_Saved = din2_56SaveLevelAndMaskInterrupt(7);
  din2_55ModifyInterruptType(static_cast<u16>(1u << vl_Source), vp_Fast ? 1 : 0);
  din2_64ModifyInterruptLevel(vl_Source, vp_Fast ? 6 : 4);
  din2_57RestoreInterruptMaskLevel(vl_Saved);
}

// The hunt: one byte at a time until the start byte.
void Hunt(u8 n) {
  // Set before the read, whose completion decides by the phase.
  a_sl3_Phase[n] = HUNT;
  if (p_sl3_UartConnexionId[n]) p_sl3_UartConnexionId[n]->p_Read(1, a_sl3_RxBuffer[n]);
}

// vp_Length counts the data only; the 5 are start byte, type, length and checksum. The copy frees
// the buffer for the next hunt, and without memory the frame is dropped while reception goes on.
void Post(u8 n, u16 vp_Length) {
  const u16 vl_Size = static_cast<u16>(sizeof(t_sl3_DataInd) + vp_Length + 5);
  t_sl3_DataInd* pl_Ind = static_cast<t_sl3_DataInd*>(RtkGetMemory(vl_Size));
  if (!pl_Ind) return;
  std::memset(pl_Ind, 0, sizeof *pl_Ind);
  pl_Ind->s_Header.v_Length = vl_Size;
  pl_Ind->v_UartId = n;
  std::memcpy(reinterpret_cast<u8*>(pl_Ind) + sizeof *pl_Ind, a_sl3_RxBuffer[n], vp_Length + 5u);
  const t_ProcessIdentity vl_Self = rtk_MakeIdentity(0, PROCESS_SL3);
  Rtk05_2SendMsgToProcess(vl_Self, vl_Self, SL3_DATA_IND, &pl_Ind->s_Header);
}

// The driver's callbacks take no argument, so the UART number is a template parameter.
template <u8 n>
void Received() {
  u8* b = a_sl3_RxBuffer[n];
  switch (a_sl3_Phase[n]) {
    case HUNT:
      if (n == 0 && p_sl3_Uart0PcActive && p_sl3_Uart0PcActive()) {
        // The PC's, not a frame: kept for the AT link (beyond the room, lost).
        if (v_sl3_PcByteCount < SL3_PC_BYTES) a_sl3_PcBytes[v_sl3_PcByteCount++] = b[0];
        Veto(kRxVeto[n], false);  // a start byte among them opens no frame
        Hunt(n);
        return;
      }
      if (b[0] != SL3_FRAME_START) {
        Hunt(n);
        return;
      }
      a_sl3_Phase[n] = HEADER;
      p_sl3_UartConnexionId[n]->p_Read(3, b + 1);
      return;
    case HEADER: {
      const u16 vl_Length = rtk_GetBe16(b + 2);
      if (vl_Length > SL3_MAX_DATA) {  // does not fit the buffer: dropped
        Veto(kRxVeto[n], false);
        Hunt(n);
        return;
      }
      a_sl3_Phase[n] = BODY;
      RxKind(n, false);
      // Data and checksum together: at most 1020 bytes from offset 4, which just fills the buffer.
      p_sl3_UartConnexionId[n]->p_Read(static_cast<u16>(vl_Length + 1), b + 4);
      return;
    }
    case BODY:
      RxKind(n, true);
      Post(n, rtk_GetBe16(b + 2));
      if (n == 0 && p_sl3_RxUart0FlowControl) p_sl3_RxUart0FlowControl();
      Veto(kRxVeto[n], false);
      if (p_sl3_UartConnexionId[n]->p_ActivateMatching) p_sl3_UartConnexionId[n]->p_ActivateMatching();
      Hunt(n);
      return;
  }
}

// The start byte has been seen: no sleep until the frame is complete, dropped or broken off by an
// error.
template <u8 n>
void Matching() {
  Veto(kRxVeto[n], true);
}

template <u8 n>
void RxError() {
  Veto(kRxVeto[n], false);
  // sl304_CloseUart clears the pointer before it closes the driver, so an error reported during
  // the close ends here.
  if (!p_sl3_UartConnexionId[n]) return;
  RxKind(n, true);
  if (p_sl3_UartConnexionId[n]->p_ActivateMatching) p_sl3_UartConnexionId[n]->p_ActivateMatching();
  Hunt(n);
}

// Leaves the frame's memory and the queues to the process; events 5 and 6 are the bits that
// sl301_11SemAll_UserEvt tests.
template <u8 n>
void Sent() {
  Veto(kTxVeto[n], false);
  if (n == 0 && p_sl3_TxUart0FlowControl) p_sl3_TxUart0FlowControl();
  RtkSetEvent(Rtk06_3DetermineTaskNumber(PROCESS_SL3), n == 0 ? 5 : 6);
}

void Ignore() {}

void SetDuartParameters(u8 n, u32 vp_Speed) {
  t_duart_configuration& c = s_sl3_UartConfiguration[n];
  c = t_duart_configuration{};
  c.v_UartID = n == 0 ? UART0 : UART1;
  c.v_UartConfig = {false, DataBits8, None, One};
  c.v_Speed = vp_Speed;
  c.v_MatchConfig = {SL3_FRAME_START, Matching<0>, Matching<1>};
  c.v_AltMatchConfig = {0, Ignore};
  c.v_RxMode.v_Mode = DMA_Linear;
  c.v_RxMode.v_RxModeParameter.v_CallBacks = {Received<0>, Received<0>, Received<1>, Received<1>};
  c.v_TxMode = {DMA_Linear, Sent<0>, Sent<1>};
  c.v_FlowControlConfig = {NoFlowControl, 0};
  c.v_ErrorConfig = {true, true, n == 0 ? RxError<0> : RxError<1>};
  c.v_IT_Stat = {1, 1};
  c.v_IT_Rx = {0, 4};
  c.v_IT_Tx = {1, 1};
}

}  // namespace

// If the driver refuses, the pointer stays null and sl304_IsOpen answers false.
bool sl304_OpenUart(u8 n, u32 vp_Speed) {
  SetDuartParameters(n, vp_Speed);
  if (n == 0) v_sl3_PcByteCount = 0;
  p_sl3_UartConnexionId[n] = dua1Init_1Open(&s_sl3_UartConfiguration[n]);
  if (!p_sl3_UartConnexionId[n]) return false;
  Veto(kRxVeto[n], false);
  RxKind(n, true);
  if (p_sl3_UartConnexionId[n]->p_ActivateMatching) p_sl3_UartConnexionId[n]->p_ActivateMatching();
  Hunt(n);
  return true;
}

// The pointer is cleared first, so a callback during the close starts no new hunt.
void sl304_CloseUart(u8 n) {
  t_duart_services* s = p_sl3_UartConnexionId[n];
  p_sl3_UartConnexionId[n] = nullptr;
  if (s) dua1Init_2Close(s);
  Veto(kRxVeto[n], false);
  // A frame cut by the close never reports its end.
  const u32 vl_Status = mc_rtk_save_disable_int();
  // Taken out of the slot with interrupts off, then released; the transmit veto goes too, as Sent
  // will not lift it.
  u8* pl_Frame = p_sl3_MessageToSend[n];
  p_sl3_MessageToSend[n] = nullptr;
  mc_rtk_restore_int(vl_Status);
  if (pl_Frame) {
    RtkReleaseMemory(pl_Frame);
    Veto(kTxVeto[n], false);
  }
}

// Empties the store whatever the room: with 10 bytes kept and vp_Max 4, 4 are returned and 6 are
// lost. Interrupts are off because the hunt adds bytes.
u8 sl304_TakePcBytes(u8* pp_Out, u8 vp_Max) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  const u8 vl_Count = v_sl3_PcByteCount < vp_Max ? v_sl3_PcByteCount : vp_Max;
  std::memcpy(pp_Out, a_sl3_PcBytes, vl_Count);
  v_sl3_PcByteCount = 0;
  mc_rtk_restore_int(vl_Status);
  return vl_Count;
}

bool sl304_IsOpen(u8 n) { return p_sl3_UartConnexionId[n] != nullptr; }
t_duart_services* sl304_Connexion(u8 n) { return p_sl3_UartConnexionId[n]; }

// The queue must be open and its UART idle, since the slot for the frame is overwritten. Without
// memory or an open UART the data are dropped and the available bit stays as it was.
void sl305_00SendMessageOnUart(u8 vp_Queue, const u8* pp_Data, u16 vp_Length, bool vp_Polling) {
  const u8 n = a_sl3_pSl3QueueObjList[vp_Queue]->v_UartId;
  u8* pl_Frame = static_cast<u8*>(RtkGetMemory(static_cast<u16>(vp_Length + 5)));
  if (!pl_Frame || !p_sl3_UartConnexionId[n]) {
    if (pl_Frame) RtkReleaseMemory(pl_Frame);
    return;
  }
  u8 vl_Type = a_sl3_Sl3QueueParam[vp_Queue].v_ApType;
  // A poll goes out under the link's type with the polling bit added, whichever queue was given,
  // and counts as unanswered until a link frame arrives.
  if (vp_Polling) {
    vl_Type = static_cast<u8>(a_sl3_Sl3QueueParam[SL3_QUEUE_LINK].v_ApType | SL3_POLLING);
    ++v_sl3_YBusPollingFrameCounter;
  }
  sl305_03BuildFrame(vl_Type, pp_Data, vp_Length, pl_Frame);
  s_sl3_CtrlFlags = static_cast<u8>(s_sl3_CtrlFlags & ~(n == 0 ? SL3_UART0_AVAILABLE : SL3_UART1_AVAILABLE));
  if (n == 0 && p_sl3_TxUart0FlowControlInitialState) p_sl3_TxUart0FlowControlInitialState();
  // Slot and veto are set before the write: a completion that came first would have its veto set
  // again behind it.
  p_sl3_MessageToSend[n] = pl_Frame;
  Veto(kTxVeto[n], true);
  p_sl3_UartConnexionId[n]->p_Write(static_cast<u16>(vp_Length + 5), pl_Frame);
}

// The slot is null after a frame of the UART1 loop test, which keeps its own memory.
void sl305_ReleaseSent(u8 n) {
  if (p_sl3_MessageToSend[n]) RtkReleaseMemory(p_sl3_MessageToSend[n]);
  p_sl3_MessageToSend[n] = nullptr;
}
