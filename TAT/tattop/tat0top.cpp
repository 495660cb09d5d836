// Factory test, common part: answers, the unknown-event answer, the
// resource words and the UART0 flow control.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "rtke.h"
#include "tattop.h"

// One word per command family; a set bit means that command is still running, and zero means all
// are free.
u32 s_tataudio_ressources, s_tatrf_ressources, s_tatsc_ressources, s_tat7702x_ressources;

t_ProcessIdentity v_tatsc_IgnTransmitter, v_tatsc_Reco1Transmitter, v_tatsc_Reco2Transmitter,
    v_tatsc_Reco3Transmitter, v_tatsc_UartTestTransmitter, v_tatsc_UartChangedTransmitter;
t_ProcessIdentity v_tatrf_PowerMeasureTransmitter, v_tatrf_RxOffsetTransmitter, v_tatrf_ReadBBIRegTransmitter;
t_ProcessIdentity v_tat7702x_OnkeyTransmitter, v_tat7702x_Reco1Transmitter, v_tat7702x_Reco2Transmitter;

// While true, the four UART0 flow-control functions return at once; the timeout handler does not
// look at it.
bool v_tattop_deactivated;
// Counts CTS interrupts since the last accepted level change. Being a u8, it stays within the low
// byte of the report codes it is ORed into.
u8 v_tattop_CountCheckCts;
u8 v_tattop_TxUart0FlowControlInitialState;

namespace {

// A receiver the system hosts: a PC may write any transmitter.
bool Hosted(t_ProcessIdentity vp_Id) {
  // The range check must come first, because the process number indexes the implementation table.
  const u8 p = rtk_IdentityProcess(vp_Id);
  return p < RTK_NB_PROCESS_IN_SYS && s_ProcessImplementationTable[p].p_TaskDescriptors != nullptr;
}

enum : u32 { TAT_GD_ANSWER_UNHOSTED = 0x50000104 };

// Takes over pp_Msg: on either failure it is released here, so callers must not touch it
// afterwards. Only an unhosted receiver is reported; a failed send is dropped silently.
void Send(t_ProcessIdentity vp_From, t_ProcessIdentity vp_To, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  if (!Hosted(vp_To)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TAT_GD_ANSWER_UNHOSTED);
    RtkReleaseMemory(pp_Msg);
    return;
  }
  if (Rtk05_2SendMsgToProcess(vp_From, vp_To, vp_Op, pp_Msg) != RTK_OK) RtkReleaseMemory(pp_Msg);
}

// Reduced to 0 or 1 so that it compares directly with the stored initial level.
u8 Cts() { return (din5_Rd8(TAT_UART0_UBCON) & TAT_UBCON_CTS) ? 1 : 0; }

void ClearFlowOut() { din5_Wr8(TAT_UART0_UBCON, static_cast<u8>(din5_Rd8(TAT_UART0_UBCON) & ~TAT_UBCON_FLOW_OUT)); }

// Start and stop both build the identity here, so they address the same timer.
t_TimerID FlowTimer() { return rtk_TimerIdentity(0, PROCESS_TAT, TAT_TIMER_FLOW_CONTROL); }

}  // namespace

// ---- Answers -------------------------------------------------------------------

t_MsgHeader* tattop_NewMsg(u16 vp_Length) {
  // A shorter block could not hold the header whose v_Length is written below.
  if (vp_Length < sizeof(t_MsgHeader)) return nullptr;
  void* pl_Block = RtkGetMemory(vp_Length);
  if (pl_Block == nullptr) return nullptr;
  // Fields a command leaves alone therefore go out as 0, which in v_Error means no error.
  std::memset(pl_Block, 0, vp_Length);
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(pl_Block);
  pl_Msg->v_Length = vp_Length;
  return pl_Msg;
}

void tat0_01InstanceManagement(const t_MsgHeader* pp_Command, t_OperationType vp_Operation,
                               t_MsgHeader* pp_Answer) {
  // The requester's instance travels in the sender's identity. A command from instance 3 of
  // process P is answered by instance 3 of the receiving process, to instance 0 of P.
  const t_ProcessIdentity vl_From = rtk_MakeIdentity(rtk_IdentityInstance(pp_Command->s_Transmitter),
                                                     rtk_IdentityProcess(pp_Command->s_Receiver));
  const t_ProcessIdentity vl_To = rtk_MakeIdentity(0, rtk_IdentityProcess(pp_Command->s_Transmitter));
  Send(vl_From, vl_To, vp_Operation, pp_Answer);
}

void tattop_Answer12(const t_MsgHeader* pp_Command, t_OperationType vp_Operation, u8 vp_Error, u8 vp_Response) {
  t_MsgHeader* pl_Answer = tattop_NewMsg(TATTOP_ANSWER_LENGTH);
  // With the pools empty the requester gets no answer at all.
  if (pl_Answer == nullptr) return;
  tattop_Bytes(pl_Answer)[TATTOP_ERROR] = vp_Error;
  tattop_Bytes(pl_Answer)[TATTOP_ERROR + 1] = vp_Response;
  tat0_01InstanceManagement(pp_Command, vp_Operation, pl_Answer);
}

// Serves results that arrive after the command message is gone, so PROCESS_TAT stands in for the
// command's receiver.
void tattop_AnswerTo(t_ProcessIdentity vp_Transmitter, t_OperationType vp_Operation, t_MsgHeader* pp_Answer) {
  Send(rtk_MakeIdentity(rtk_IdentityInstance(vp_Transmitter), PROCESS_TAT),
       rtk_MakeIdentity(0, rtk_IdentityProcess(vp_Transmitter)), vp_Operation, pp_Answer);
}

const t_OperationDescriptor* tat1_01SemUnknownEvent(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Never answered: an unknown-event answer, and what TAT sent itself (a PC
  // may name TAT as transmitter); either would answer itself forever.
  if (m->v_OperationType == TAT_UNKNOWN_EVENT_IND || rtk_IdentityProcess(m->s_Transmitter) == PROCESS_TAT)
    return nullptr;
  t_MsgHeader* pl_Answer = tattop_NewMsg(sizeof(t_MsgHeader));
  if (pl_Answer == nullptr) return nullptr;
  // Unlike command answers, this one keeps the transmitter's instance in the destination and
  // leaves from instance 0.
  Send(rtk_MakeIdentity(0, PROCESS_TAT), m->s_Transmitter, TAT_UNKNOWN_EVENT_IND, pl_Answer);
  return nullptr;
}

const t_OperationDescriptor* tat0_03SemIdle(t_RtkObject*) { return nullptr; }

// ---- Resource words --------------------------------------------------------------

bool tattop_Reserve(u32* pp_Word, u32 vp_Mask) {
  // Test and set share one masked section; otherwise two tasks could both find the bit free. With
  // word 0x80000000 and mask 0xC0000000 the result is false and the second bit stays clear.
  const u32 vl_Status = mc_rtk_save_disable_int();
  const bool vl_Free = (*pp_Word & vp_Mask) == 0;
  if (vl_Free) *pp_Word |= vp_Mask;
  mc_rtk_restore_int(vl_Status);
  return vl_Free;
}

void tattop_Release(u32* pp_Word, u32 vp_Mask) {
  // Nothing checks who set the bits, so only the holder of a reservation may call this. A mask of
  // 0 changes nothing.
  const u32 vl_Status = mc_rtk_save_disable_int();
  *pp_Word &= ~vp_Mask;
  mc_rtk_restore_int(vl_Status);
}

// ---- Family dispatch -----------------------------------------------------------

namespace {
const t_OperationDescriptor* Refuse(t_RtkObject* pp_Object, u32 vp_Code) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return tat1_01SemUnknownEvent(pp_Object);
}
}  // namespace

// Length and code are checked before anything is reserved, so a refused message leaves no bit set.
// From the reservation on, each synchronous path must clear the bit again. The return value is
// nullptr on every path.
const t_OperationDescriptor* tattop_Dispatch(t_RtkObject* pp_Object, const t_tattop_Family& vp_Family) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The code occupies bytes 8 and 9, so at least 10 bytes are needed before it can be read.
  if (m->v_Length < TATTOP_COMMAND_END) return Refuse(pp_Object, TATTOP_GD_SHORT);
  const u16 vl_Code = tattop_Get16(m, TATTOP_COMMAND);
  const t_tattop_Command* c = nullptr;
  // The scan does not stop at a match, so of two entries with the same code the later one runs.
  for (u8 i = 0; i < vp_Family.v_NbCommands; ++i)
    if (vp_Family.p_Commands[i].v_Code == vl_Code) c = &vp_Family.p_Commands[i];
  if (c == nullptr) return Refuse(pp_Object, vp_Family.v_GdCode);
  if (m->v_Length < c->v_CommandLength) return Refuse(pp_Object, TATTOP_GD_SHORT);
  u32* pl_Word = vp_Family.p_Resources;
  const bool vl_Mute = vp_Family.p_Mute != nullptr && *vp_Family.p_Mute;
  // On a busy command the bit belongs to the earlier run and must not be released here.
  if (pl_Word != nullptr && c->v_Resource != 0 && !tattop_Reserve(pl_Word, c->v_Resource)) {
    if (!vl_Mute) tattop_Answer12(m, vl_Code, TAT_ERR_BUSY);
    return nullptr;
  }
  // Raised to at least 12 bytes so that v_Error at offset 8 always fits; a table length of 0 gives
  // 12.
  const u16 vl_Length = c->v_AnswerLength < TATTOP_ANSWER_LENGTH ? u16{TATTOP_ANSWER_LENGTH} : c->v_AnswerLength;
  // The answer is taken before the command runs, so a command has no effect when its answer cannot
  // be built.
  t_MsgHeader* pl_Answer = tattop_NewMsg(vl_Length);
  if (pl_Answer == nullptr) {
    // Without this the command would stay busy after one failed allocation.
    if (pl_Word != nullptr) tattop_Release(pl_Word, c->v_Resource);
    return nullptr;
  }
  // Stored after p_Run returns, so it overrides whatever p_Run wrote at that offset.
  tattop_Bytes(pl_Answer)[TATTOP_ERROR] = c->p_Run(m, pl_Answer);
  // The returned v_Error is discarded with the answer, and the resource bit stays set until the
  // asynchronous side releases it.
  if (c->v_Async) {
    RtkReleaseMemory(pl_Answer);
    return nullptr;
  }
  // Cleared before sending, so a requester that repeats the command on receiving the answer does
  // not find it busy because of this run.
  if (pl_Word != nullptr) tattop_Release(pl_Word, c->v_Resource);
  // Mute is tested as it was before and as it is after the run, so a command that switches it on
  // or off is not answered either.
  if (vl_Mute || (vp_Family.p_Mute != nullptr && *vp_Family.p_Mute)) {
    RtkReleaseMemory(pl_Answer);
    return nullptr;
  }
  tat0_01InstanceManagement(m, vl_Code, pl_Answer);
  return nullptr;
}

// ---- UART0 flow control -----------------------------------------------------------

void tat0_12Uart0RxFlowControl() {
  if (v_tattop_deactivated) return;
  // Each received frame flips the output level, 0x00 to 0x08 and back, leaving the other bits as
  // read.
  din5_Wr8(TAT_UART0_UBCON, static_cast<u8>(din5_Rd8(TAT_UART0_UBCON) ^ TAT_UBCON_FLOW_OUT));
}

void tat0_16TxUart0FlowControlInitialState() {
  if (v_tattop_deactivated) return;
  // Held from here until tat0_18 sees CTS change, which keeps a single frame in flight.
  RtkSemConsume(TAT_SEM_UART0);
  ClearFlowOut();
  din2_2EnableInterrupt(TAT_ICU_EXT1);
  v_tattop_TxUart0FlowControlInitialState = Cts();
}

void tat0_14Uart0TxFlowControl() {
  if (v_tattop_deactivated) return;
  // Bounds the wait for the acknowledgement; if the timer is not stopped by tat0_18, its expiry
  // reaches tat0_19.
  RtkStartTimer(FlowTimer(), Rtk06_3DetermineTaskNumber(PROCESS_TAT), TAT_FLOW_TIMEOUT_TICKS, RTK_TIMER_ONE_SHOT, 0);
}

void tat0_18Uart0TxFlowControlTreatment() {
  if (v_tattop_deactivated) return;
  ClearFlowOut();
  ++v_tattop_CountCheckCts;
  // Any difference from the level sampled before transmission is the acknowledgement, whether 0 to
  // 1 or 1 to 0.
  if (Cts() != v_tattop_TxUart0FlowControlInitialState) {
    // Ends the exchange: the timer, the interrupt and the semaphore were taken by tat0_14 and
    // tat0_16, and the next frame needs all three back.
    RtkStopTimer(FlowTimer());
    din2_11DisableInterrupt(TAT_ICU_EXT1);
    RtkSemProduce(TAT_SEM_UART0);
    v_tattop_CountCheckCts = 0;
    return;
  }
  // The level is unchanged, so the semaphore stays taken and the timer is left alone. The first
  // such interrupt reports 0x50001201.
  din3_0GeneralDefense(DIN_GD_BLOCKING, TAT_GD_FLOW_NO_CHANGE | v_tattop_CountCheckCts);
}

const t_OperationDescriptor* tat0_19Uart0TxFlowControlTimeout(t_RtkObject* pp_Object) {
  // A message that carries the timer's operation is not its expiry.
  if (pp_Object->v_TypeOfObj != RTK_OBJ_TIMER) return tat1_01SemUnknownEvent(pp_Object);
  // The low byte tells how many interrupts came without a level change; 0x50001300 means CTS never
  // triggered one.
  din3_0GeneralDefense(DIN_GD_BLOCKING, TAT_GD_FLOW_TIMEOUT | v_tattop_CountCheckCts);
  return nullptr;
}

// Resets variables only; a running flow timer, a taken semaphore or an enabled interrupt is left
// as it is.
void tattop_Reset() {
  s_tataudio_ressources = s_tatrf_ressources = s_tatsc_ressources = s_tat7702x_ressources = 0;
  v_tatsc_IgnTransmitter = v_tatsc_Reco1Transmitter = v_tatsc_Reco2Transmitter = v_tatsc_Reco3Transmitter = 0;
  v_tatsc_UartTestTransmitter = v_tatsc_UartChangedTransmitter = 0;
  v_tatrf_PowerMeasureTransmitter = v_tatrf_RxOffsetTransmitter = v_tatrf_ReadBBIRegTransmitter = 0;
  v_tat7702x_OnkeyTransmitter = v_tat7702x_Reco1Transmitter = v_tat7702x_Reco2Transmitter = 0;
  v_tattop_deactivated = false;
  v_tattop_CountCheckCts = 0;
  v_tattop_TxUart0FlowControlInitialState = 0;
}
