// MM's frame: the received and the built message, sending, the active
// state with its indices, and the default handler.
#include <cstring>

#include "mma0int.h"

namespace {
enum : u32 { GD_OTHERWISE = 0x0D800000 };
}

// Handlers run this before touching p_mma_InFsmMsgPtr. It may run twice for one object, as when
// mma17_14RrAbortCnf hands on to mma17_02RrReleaseInd; the second run latches the same message
// again.
void mma_Take(t_RtkObject* pp_Object) {
  mma3_51SendCmmAppliModeMsg();
  // Null for timers and user events, so a message left from an earlier event cannot be read as the
  // current one.
  p_mma_InFsmMsgPtr =
      pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
  mma_TimerExpired(pp_Object);
}

// The size stored in v_Length covers header plus body. The new message replaces
// p_mma_OutFsmMsgPtr, so send a pending one first. Body bytes the caller leaves alone stay zero.
u8* mma_NewMsg(u16 vp_BodyLength) {
  const u16 vl_Size = static_cast<u16>(sizeof(t_MsgHeader) + vp_BodyLength);
  auto* pl_Msg = static_cast<T_FsmMsg*>(RtkGetMemory(vl_Size));
  std::memset(pl_Msg, 0, vl_Size);
  pl_Msg->v_Length = vl_Size;
  p_mma_OutFsmMsgPtr = pl_Msg;
  return mma_Body(pl_Msg);
}

void mma4_01CreateEmptyMsgBuf() { mma_NewMsg(0); }

// Addresses the built message without sending it; a builder must have set p_mma_OutFsmMsgPtr
// before.
void mma7_04PutMsgBuffer(u8 vp_Process, t_OperationType vp_Op) {
  T_FsmMsg* pl_Msg = p_mma_OutFsmMsgPtr;
  pl_Msg->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
  pl_Msg->s_Receiver = rtk_MakeIdentity(0, vp_Process);
  pl_Msg->v_OperationType = vp_Op;
}

void mma7_01PmbP0(u8 vp_Process, t_OperationType vp_Op) {
  mma7_04PutMsgBuffer(vp_Process, vp_Op);
  Rtk05_10SendFilledMsgToProcess(p_mma_OutFsmMsgPtr);
  // Once handed over, the message must not be written again through MM's pointer.
  p_mma_OutFsmMsgPtr = nullptr;
}

void mma7_02PmbP1(u8 vp_Process, t_OperationType vp_Op) {
  mma7_04PutMsgBuffer(vp_Process, vp_Op);
  Rtk05_11SendFilledMsgPrioToProcess(p_mma_OutFsmMsgPtr);
  p_mma_OutFsmMsgPtr = nullptr;
}

// Re-addresses the received buffer itself instead of building a new one, so later reads of its
// v_OperationType see vp_Op. A timer event has no message and nothing is sent.
void mma7_03PrmP0(u8 vp_Process, t_OperationType vp_Op) {
  T_FsmMsg* pl_Msg = p_mma_InFsmMsgPtr;
  if (pl_Msg == nullptr) return;
  RtkLinkMemory(pl_Msg);
  pl_Msg->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
  pl_Msg->s_Receiver = rtk_MakeIdentity(0, vp_Process);
  pl_Msg->v_OperationType = vp_Op;
  Rtk05_10SendFilledMsgToProcess(pl_Msg);
}

void mma_SendEmpty(u8 vp_Process, t_OperationType vp_Op) {
  mma4_01CreateEmptyMsgBuf();
  mma7_01PmbP0(vp_Process, vp_Op);
}

const t_OperationDescriptor* mma_ActiveState() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_MM, &pl_State);
  return pl_State;
}

// Compares descriptor addresses, not contents.
bool mma_InState(const t_OperationDescriptor* pp_State) { return mma_ActiveState() == pp_State; }

namespace {
// MM's instance state, also read from other tasks.
const t_mma_StateInfo* Info() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MM, 0, &pl_State);
  for (const t_mma_StateInfo& rl_I : a_mma_StateInfo) {
    if (rl_I.p_State == pl_State) return &rl_I;
  }
  // A state without a row gives null, which the index getters below turn into 0.
  return nullptr;
}
}  // namespace

u8 mma3_50GetMMCurrentStateByInt() {
  const t_mma_StateInfo* pl_I = Info();
  return pl_I != nullptr ? pl_I->v_EngIndex : 0;
}
u8 mma99_06GetMMStateIndex() { return mma3_50GetMMCurrentStateByInt(); }
u8 mma_DefenceIndex() {
  const t_mma_StateInfo* pl_I = Info();
  return pl_I != nullptr ? pl_I->v_DefenceIndex : 0;
}

MMA_HANDLER(mma10_21DoNothing) {
  mma_Take(pp_Object);
  return nullptr;
}

MMA_HANDLER(mma11_11OtherwiseEvent) {
  mma_Take(pp_Object);
  const u16 vl_Op = pp_Object->v_TypeOfObj == RTK_OBJ_TIMER     ? static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID)
                    : pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType
                                                                : u16{RTK_OP_USER_EVENT};
  // Index in bits 16 and up, event code in the low 16: index 5 with code 0x0123 gives 0x0D850123.
  // An index above 0x7F would merge with bit 23 of the base.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_OTHERWISE | static_cast<u32>(mma_DefenceIndex()) << 16 | vl_Op);
  return nullptr;
}

// The timer is started again here, so the erasure repeats with every expiry handled.
MMA_HANDLER(mma3_28EraseForbLaiListAndRestartTimer) {
  mma_Take(pp_Object);
  mma3_28EraseForbLaiList();
  mma2_05StartTimer(TMMA_FORB_LAI);
  return nullptr;
}
