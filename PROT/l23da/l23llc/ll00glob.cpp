// The entities' contexts, start, defaults, timers, frames handed to RLC,
// the stored command and resets.
#include "din3gd.h"
#include "dmm.h"
#include "ll0int.h"

// The index into this array is also the kernel's process instance number and the index into
// a_ll_SAPI and the per-entity default tables, so the order of all of them must agree.
t_ll a_ll_Context[LL_NB_ENTITIES];

// The kernel keeps each instance's context address as user data, set by ll00_01InitProcess. A zero
// value falls back to the first entity, so the reference can be used in every case.
t_ll& ll_Ctx(const t_RtkObject* pp_Object) {
  auto* c = rtk_U32ToPtr<t_ll>(pp_Object->v_UserData);
  return c != nullptr ? *c : a_ll_Context[0];
}

// An unknown SAPI yields LL_NB_ENTITIES, one past the last index, which callers must test before
// indexing a_ll_Context.
u8 ll_InstanceOf(u8 vp_Sapi) {
  for (u8 i = 0; i < LL_NB_ENTITIES; ++i)
    if (a_ll_SAPI[i] == vp_Sapi) return i;
  return LL_NB_ENTITIES;
}

// The whole table is cleared first, so a parameter without a line below reads as 0. The entity's
// index picks the values that differ by SAPI, hence v_InstanceValue must be set before the call.
void ll00_02Defaults(const t_ll& c, u32* p) {
  const u8 i = c.v_InstanceValue;
  for (u8 t = 0; t < LLC_NB_L2_PARAM; ++t) p[t] = 0;
  p[LLC_XID_IOV_I] = a_ll_IOV_I_DEFAULT[i];
  p[LLC_XID_T200] = a_ll_T200_DEFAULT[i];
  p[LLC_XID_N200] = 3;
  p[LLC_XID_N201_U] = 500;
  p[LLC_XID_N201_I] = 1503;
  p[LLC_XID_MD] = a_ll_MD_DEFAULT[i];
  p[LLC_XID_MU] = a_ll_MU_DEFAULT[i];
  p[LLC_XID_KD] = a_ll_KD_DEFAULT[i];
  p[LLC_XID_KU] = a_ll_KU_DEFAULT[i];
}

// Numbering restarts in both directions. Every mark in a_RcvUIBuffer becomes 1, not 0, so a plain
// clear of the context does not replace this call.
void ll00_03UnackInit(t_ll& c) {
  c.v_VU = c.v_VUR = 0;
  c.v_OC_UI_Up = c.v_OC_UI_Dn = 0;
  for (u8& m : c.a_RcvUIBuffer) m = 1;
}

// Each list entry owns a request message, which in turn names a frame buffer. The frame's address
// is read from the request before the request is released, and the list moves on before its entry
// goes.
void ll00_04DiscardHeld(t_ll& c) {
  while (c.p_SuspendUnitDataReq != nullptr) {
    t_ll_SuspendUnitDataReq* n = c.p_SuspendUnitDataReq;
    c.p_SuspendUnitDataReq = n->p_Next;
    const auto* q = reinterpret_cast<const t_rlu_GrrDataReq*>(n->p_UnitDataReq);
    llc01_06ReleaseFrame(rtk_U32ToPtr<u8>(q->p_LlcFramePtr));
    RtkReleaseMemory(n->p_UnitDataReq);
    RtkReleaseMemory(n);
  }
  c.p_SuspendUnitDataReqWr = nullptr;
}

namespace {

// T201 and the SNPDU wait live in the ABM record, so without that record they have no timer and
// callers get null.
t_ll_Timer* Timer(t_ll& c, t_OperationType vp_Timer) {
  if (vp_Timer == LL_T200_EXP) return &c.s_T200Timer;
  if (c.p_AckMode == nullptr) return nullptr;
  return vp_Timer == LL_T201_EXP ? &c.p_AckMode->s_T201Timer : &c.p_AckMode->s_WaitSNPDUTimer;
}

// Kernel ticks (two TDMA frames, 9.23 ms) of a duration in ms; one at least.
u32 Ticks(u32 vp_Ms) {
  // Rounds up so that a timer never runs short: 1000 ms gives 1009229 / 9230 = 109 ticks, about
  // 1006 ms.
  const u32 t = (vp_Ms * 1000 + 9229) / 9230;
  return t == 0 ? 1 : t;
}

}  // namespace

void ll00_05StartTimer(t_ll& c, t_OperationType vp_Timer) {
  t_ll_Timer* t = Timer(c, vp_Timer);
  if (t == nullptr) return;
  u32 vl_Ms = 1000;
  if (vp_Timer != LL_WAIT_SNPDU_EXP) {
    const u32 v = ll_Param(c, LLC_XID_T200);
    // T200 is held in tenths of a second and runs 500 ms short of its value: 50 gives 4500 ms. Up
    // to 5 the result is 0, which Ticks turns into one tick; without the test, smaller values
    // would wrap around as unsigned.
    vl_Ms = v <= 5 ? 0 : v * 100 - 500;
  }
  t->v_Value = static_cast<u16>(vl_Ms / 100);
  const t_TimerID vl_Id = rtk_TimerIdentity(c.v_InstanceValue, PROCESS_LL, vp_Timer);
  // Stopping first makes this a restart when the timer already runs. The repetition counter is
  // left alone, so repeated starts do not lose the count.
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, Rtk06_3DetermineTaskNumber(PROCESS_LL), Ticks(vl_Ms), RTK_TIMER_ONE_SHOT, 0);
  t->v_Pending = true;
}

void ll00_06StopTimer(t_ll& c, t_OperationType vp_Timer) {
  t_ll_Timer* t = Timer(c, vp_Timer);
  // A timer that is not pending is left untouched, including its retransmission counter.
  if (t == nullptr || !t->v_Pending) return;
  RtkStopTimer(rtk_TimerIdentity(c.v_InstanceValue, PROCESS_LL, vp_Timer));
  t->v_Pending = false;
  t->v_RetransmissionCounter = 0;
}

void ll00_07Send(const t_ll& c, void* pp_Body, u8 vp_Process, t_OperationType vp_Op) {
  // pp_Body points just past the message header, as ll_NewBody hands it out, so one step back
  // finds the message. The message is given up in either case: to the receiver, or to the pool
  // when sending fails.
  auto* pl_Msg = static_cast<t_MsgHeader*>(pp_Body) - 1;
  if (Rtk05_2SendMsgToProcess(ll_Self(c), rtk_MakeIdentity(0, vp_Process), vp_Op, pl_Msg) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

void ll00_08StatusToLlm(const t_ll& c, u8 vp_Status) {
  auto* b = ll_NewBody<t_lle_StatusInd>();
  if (b == nullptr) return;
  b->v_LLMStatus = vp_Status;
  ll00_07Send(c, b, PROCESS_LLM, LLE_STATUS_IND);
}

void ll00_09ReleaseInd(const t_ll& c, u8 vp_Cause) {
  auto* b = ll_NewBody<t_ll_ReleaseInd>();
  if (b == nullptr) return;
  b->v_SAPI = c.v_SAPIValue;
  b->v_ReleaseCause = vp_Cause;
  ll00_07Send(c, b, PROCESS_SN, LL_RELEASE_IND);
}

// Takes over one reference to the buffer b: it passes to RLC with the message, or is released here
// when no message can be had or sent. The caller must not release it as well.
void ll00_10SendFrame(const t_ll& c, u8* b, u16 n, t_OperationType vp_Op, u8 vp_PduType) {
  auto* q = rtk_NewMsg<t_rlu_GrrDataReq>();
  if (q == nullptr) {
    RtkReleaseMemory(b);
    return;
  }
  q->p_LlcFramePtr = rtk_PtrToU32(b);
  q->v_PduLength = n;
  q->v_Sapi = c.v_SAPIValue;
  q->v_RadioPriority = c.v_RadioPriority;
  q->v_PeakThPut = c.v_PeakThPut;
  if (vp_Op == GRR_DATA_REQ) {
    q->v_EstabCause = RLU_CAUSE_USER_DATA;
    q->v_LlPduType = vp_PduType;
  }
  // The buffer's head records where the frame starts, so own frames and frames with another offset
  // are traced alike.
  const u8* f = b + b[LLC_HEAD_OFFSET];
  for (u8 i = 0; i < 3; ++i) q->v_FrameTrace[i] = f[i];
  if (Rtk05_2SendMsgToProcess(ll_Self(c), rtk_MakeIdentity(0, PROCESS_RLU), vp_Op, &q->s_Header) != RTK_OK) {
    RtkReleaseMemory(q);
    RtkReleaseMemory(b);
  }
}

// Returns the frame's first octet, while pp_Buffer gets the start of the block, which is the
// address to release. Both are null when memory runs out.
u8* ll00_11NewOwnFrame(u16 n, u8** pp_Buffer) {
  const u16 vl_Size = static_cast<u16>(LLC_OWN_FRAME_OFFSET + n);
  auto* b = static_cast<u8*>(RtkGetMemory(vl_Size));
  *pp_Buffer = b;
  if (b == nullptr) return nullptr;
  std::memset(b, 0, vl_Size);
  llc01_01WriteHead(b, 0, n, LLC_OWN_FRAME_OFFSET);
  return b + LLC_OWN_FRAME_OFFSET;
}

// The frame is address, control, information field and FCS, the last filled in by the DSP
// treatment before sending. False means that no buffer was had; a failed hand-over to RLC still
// gives true.
bool ll00_12SendUFrame(t_ll& c, u8 vp_CR, u8 vp_Control, const u8* pp_Info, u16 vp_InfoLgth, bool vp_Store) {
  const u16 n = static_cast<u16>(2 + vp_InfoLgth + LLC_FCS_LGTH);
  u8* b = nullptr;
  u8* f = ll00_11NewOwnFrame(n, &b);
  if (f == nullptr) return false;
  f[0] = llc01_Address(vp_CR, c.v_SAPIValue);
  f[1] = vp_Control;
  if (vp_InfoLgth != 0) std::memcpy(f + 2, pp_Info, vp_InfoLgth);
  t_dsp_LLCParam sl_Param{};
  llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, llc03_04FcsBytes(false, n), 0, n, false, LLC_KIND_OTHER, 0, 1, 0,
                      0, 0);
  llc03_06Treat(&sl_Param);
  if (vp_Store) {
    // An earlier command must be released before its pointer is overwritten. The context then
    // keeps the buffer's first reference, and ll00_13ResendStored adds another for the sending.
    ll00_14ReleaseStored(c);
    c.p_StoreUCmdFrame = b;
    c.v_StoreUCmdLgth = n;
    ll00_13ResendStored(c);
    return true;
  }
  ll00_10SendFrame(c, b, n, GRR_DATA_REQ, 1);
  return true;
}

// The stored command goes again in the same buffer, counted once more for
// RLC's release.
void ll00_13ResendStored(t_ll& c) {
  if (c.p_StoreUCmdFrame == nullptr) return;
  // Without this extra count, the release after sending would free the buffer that the next T200
  // expiry sends again.
  RtkLinkMemory(c.p_StoreUCmdFrame);
  ll00_10SendFrame(c, c.p_StoreUCmdFrame, c.v_StoreUCmdLgth, GRR_DATA_REQ, 1);
}

void ll00_14ReleaseStored(t_ll& c) {
  if (c.p_StoreUCmdFrame != nullptr) RtkReleaseMemory(c.p_StoreUCmdFrame);
  c.p_StoreUCmdFrame = nullptr;
}

// Brings the entity back to its unexchanged state: ABM record, held requests, numbering, timer,
// stored command and XID states. With vp_Defaults false the negotiated parameters stay, as for a
// reset by XID, whose caller then applies the values from the frame.
void ll00_15Reset(t_ll& c, bool vp_Defaults) {
  ll04_00Drop(c);
  ll00_04DiscardHeld(c);
  ll00_03UnackInit(c);
  if (vp_Defaults) {
    ll00_02Defaults(c, c.a_L2ParameterCurrentValue);
    c.v_NewN201UValue = LLC_XID_NO_PENDING;
  }
  ll00_06StopTimer(c, LL_T200_EXP);
  ll00_14ReleaseStored(c);
  c.v_PollExchange = 0;
  c.v_XIDCmdState = LL_XID_IDLE;
  c.v_SABMCmdState = LL_SABM_IDLE;
  c.v_XIDRspState = LL_XID_RSP_IDLE;
  c.v_InvalidXIDRsp = false;
}

// The same request as in ll00_12SendUFrame but with direction 1, so the FCS is checked instead of
// written. The treatment may change the FCS octets in the buffer.
bool ll00_16FcsRight(const t_ll& c, u8* f, u16 n) {
  t_dsp_LLCParam sl_Param{};
  llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, llc03_04FcsBytes(false, n), 1, n, false, LLC_KIND_OTHER, 0, 0, 0,
                      0, 0);
  return llc03_06Treat(&sl_Param);
}

void ll00_17ReleaseInd(const t_MsgHeader* m) {
  // A shorter message does not hold the frame pointer, so nothing can be read or released from it.
  if (m->v_Length < sizeof(t_rld_GrrDataInd)) return;
  dmm0_5ReleaseMemory(rtk_U32ToPtr<void>(reinterpret_cast<const t_rld_GrrDataInd*>(m)->p_LlcFramePtr));
}

const t_OperationDescriptor* ll00_18State(const t_ll& c) {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_LL, c.v_InstanceValue, &s);
  return s;
}

void ll00_19XidCnfBody(const t_ll& c, t_ll_XidCnf* b, u16 vp_N201U, const u8* pp_L3, u8 vp_L3Lgth) {
  b->v_N201U = vp_N201U;
  b->v_N201I = static_cast<u16>(ll_Param(c, LLC_XID_N201_I));
  b->v_SAPI = c.v_SAPIValue;
  // A missing or oversized block is reported as LL_NO_L3XID. A length of 0 is different: it passes
  // as a block that is present but empty.
  if (pp_L3 == nullptr || vp_L3Lgth == LL_NO_L3XID || vp_L3Lgth > LL_L3XID_MAX) {
    b->v_L3XIDLgth = LL_NO_L3XID;
    return;
  }
  b->v_L3XIDLgth = vp_L3Lgth;
  if (vp_L3Lgth != 0) std::memcpy(b->v_L3XID, pp_L3, vp_L3Lgth);
}

void ll01_24SetQualityOfService(u8 vp_SAPI, u8 vp_RadioPriority, u8 vp_PeakThPut) {
  const u8 i = ll_InstanceOf(vp_SAPI);
  if (i == LL_NB_ENTITIES) return;
  a_ll_Context[i].v_RadioPriority = vp_RadioPriority;
  a_ll_Context[i].v_PeakThPut = vp_PeakThPut;
}

void ll00_01InitProcess() {
  for (u8 i = 0; i < LL_NB_ENTITIES; ++i) {
    u8 vl_Instance = 0;
    // The kernel must number the instances in loop order, since the context, SAPI and timers are
    // all found by that number. Any other result is a blocking error and ends the start.
    if (Rtk05_3CreateProcessInstance(PROCESS_LL, &vl_Instance) != RTK_OK || vl_Instance != i) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, LL_GD(0, 1, 1));
      return;
    }
    t_ll& c = a_ll_Context[i];
    c = {};
    c.v_SAPIValue = a_ll_SAPI[i];
    c.v_InstanceValue = i;
    // Set after the clear because the "nothing pending" mark is a value of its own, tested by the
    // XID code.
    c.v_NewN201UValue = LLC_XID_NO_PENDING;
    c.v_LocalReceiverReady = c.v_RemoteReceiverReady = true;
    c.v_MaxLLPDULgth = LLC_MAX_LLPDU_LGTH;
    ll00_02Defaults(c, c.a_L2ParameterCurrentValue);
    ll00_03UnackInit(c);
    Rtk05_6SetProcessInstanceUserData(PROCESS_LL, i, rtk_PtrToU32(&c));
  }
}
