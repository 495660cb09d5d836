// The radio link protocol's process: the manager's primitives, received
// frames in each link state, timers and XID.
#include <cstddef>
#include <cstring>

#include "din3gd.h"
#include "dsm0int.h"

namespace {

// Runs the radio link protocol's link states. Requests from the data manager and timer expiries
// enter through the rlp0_ handlers, received frames through rlp_ReceiveFrame, which acts on the
// state in v_ActiveState; results go back as messages through ToDsm. Sending is only requested
// here: for SABM, DISC and XID a state field is set to 1, and an answer counts once that field is
// 4. They share the context at vp_RlpVar, which rlp0_02OpenReq allocates and rlp0_10CloseReq
// frees.
void Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// The message belongs to the receiver once the send returns RTK_OK; otherwise it is released here.
// When no memory is left the primitive is dropped without a report.
void ToDsm(t_OperationType vp_Op, const u8* pp_Body = nullptr, u16 vp_Len = 0) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Len)));
  if (m == nullptr) return;
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Len);
  if (vp_Len) std::memcpy(m + 1, pp_Body, vp_Len);
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_RLP), rtk_MakeIdentity(0, PROCESS_DSM), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}
void ToDsmResult(t_OperationType vp_Op, u8 vp_Result) { ToDsm(vp_Op, &vp_Result, 1); }

// Stores the state as well as returning it, because rlp_ReceiveFrame changes state without
// returning a table.
const t_OperationDescriptor* Go(const t_OperationDescriptor* pp_State) {
  v_ActiveState = pp_State;
  return pp_State;
}

u8 Next(u8 v) { return static_cast<u8>((v + 1) % RLP_MODULO); }

// Clearing the flag matters as much as stopping the timer: an expiry that still arrives finds it
// at 0 and rlp0_13Timer discards it.
void StopT1(t_RlpContext& l) {
  l.v_T1Flag = 0;
  rlp_StopTimer(RLP_TIMER_T1);
}
void StopRcv(t_RlpContext& l) {
  l.v_TRcvrFlag = 0;
  rlp_StopTimer(RLP_TIMER_RCV);
}
void StopXid(t_RlpContext& l) {
  l.v_TXidFlag = 0;
  rlp_StopTimer(RLP_TIMER_XID);
}

// Resets sequence numbers, slots and exchanges for a fresh link. The window sizes, N2, T2 and the
// timer duration are left alone, so negotiated values survive a reset.
void rlp13_10InitLinkVar(t_RlpContext& l) {
  l.v_AcknState = 0;
  l.v_AcknFBit = false;
  l.v_PollState = 0;
  l.v_PollCount = 0;
  l.v_SeqRetransCount = 0;
  l.v_PollXchg = 0;  // the SABM's poll is answered
  l.v_RejState = 0;
  l.v_SabmState = 0;
  l.v_DiscState = 0;
  l.v_VS = l.v_VR = l.v_VD = l.v_VA = 0;
  StopT1(l);
  StopRcv(l);
  l.v_RRR = 0;
  l.v_LRR = 1;
  std::memset(const_cast<u8*>(l.a_SndFlag), 0, RLP_MODULO);
  std::memset(l.a_RvdFlag, 0, RLP_MODULO);
}

const t_OperationDescriptor* rlp13_02Error(t_RlpContext& l) {
  StopT1(l);
  StopRcv(l);
  StopXid(l);
  ToDsm(RLP_ERROR_IND);
  return Go(s_rlp_Error);
}

// Tests a sequence number against a window that may wrap. With the protocol's modulus of 62, a
// start of 60 and a span of 4, number 1 gives a distance of 3 and is inside, while 2 gives 4 and
// is outside.
bool InRange(u8 v, u8 vp_From, u8 vp_Span) { return (v + RLP_MODULO - vp_From) % RLP_MODULO < vp_Span; }

// Goes back to N(R): with N(R) 5 and V(S) 8, slots 5, 6 and 7 are marked for sending again and
// V(S) becomes 5. The mark is read from v_PollState, so callers must set that first.
void rlp13_14DecreaseVStoNR(t_RlpContext& l) {
  const u8 vl_Mark = l.v_PollState == RLP_RETRANS ? RLP_RESEND : RLP_SEND;
  for (u8 i = l.v_NR; i != l.v_VS; i = Next(i)) l.a_SndFlag[i] = vl_Mark;
  l.v_VS = l.v_NR;
}

// Frees the acknowledged slots for l2r0_01Up. N(R) must already lie between V(A) and V(S), as
// rlp5_01DataInd checks, or unacknowledged slots would be freed.
void AdvanceVA(t_RlpContext& l) {
  for (u8 i = l.v_VA; i != l.v_NR; i = Next(i)) l.a_SndFlag[i] = RLP_IDLE;
  l.v_VA = l.v_NR;
}

// Skips the waiting slots from V(A) on, then those still to be resent, and returns the first
// number after both runs. The counters end the loops when all slots are in one state.
u8 rlp13_27GetLastNsOfSeq(const t_RlpContext& l) {
  u8 i = l.v_VA;
  for (u8 k = 0; k < RLP_MODULO && l.a_SndFlag[i] == RLP_WAIT; ++k) i = Next(i);
  for (u8 k = 0; k < RLP_MODULO && l.a_SndFlag[i] == RLP_RESEND; ++k) i = Next(i);
  return i;
}

// The I part of a frame; whether its supervisory part still applies.
bool rlp13_11IHandler(t_RlpContext& l, const u8* pp_Info) {
  // A number outside the receive window makes the caller drop the supervisory part too.
  if (!InRange(l.v_NS, l.v_VR, l.v_RvdW)) return false;
  if (l.v_NS == l.v_VR) {
    std::memcpy(l.a_Rvd[l.v_VR], pp_Info, RLP_INFO_BYTES);
    l.a_RvdFlag[l.v_VR] = RLP_RECEIVED;
    l.v_RejState = 0;
    StopRcv(l);
    l.v_AcknState = 1;
    // Must follow the marking above, since this call takes the slot and moves V(R) on.
    l2r1_01Dn(&l);
    return true;
  }
  // Only the first gap sets the reject state; later frames out of sequence are dropped whole until
  // the missing one arrives or the reject state is cleared.
  if (l.v_RejState != 0) return false;
  l.v_RejState = 1;
  return true;
}

void rlp13_12SHandler(t_RlpContext& l) {
  // Bit 0 marks a frame that also carries information, so clearing it leaves the supervisory type
  // alone.
  const u8 t = l.v_SF & 0xFE;
  // A command with the P bit is owed an answer with the F bit, and any reject in progress is given
  // up.
  if (l.v_CRBit && l.v_PFBit) {
    l.v_AcknState = 1;
    l.v_AcknFBit = true;
    l.v_RejState = 0;
    StopRcv(l);
  }
  bool vl_Fresh = false;
  if (l.v_PollState == 1 || l.v_PollState == 4) {
    // While a poll is open, only an RR or RNR response with the F bit counts.
    if (!(l.v_PFBit && !l.v_CRBit) || t == REJ || t == SREJ) return;
    // The peer still lacks frames if N(R) is short of V(S), so a retransmission round begins and
    // is counted.
    if (l.v_NR != l.v_VS) {
      l.v_PollState = RLP_RETRANS;
      ++l.v_SeqRetransCount;
    } else {
      l.v_PollState = 0;
      l.v_SeqRetransCount = 0;
    }
    l.v_PollCount = 0;
    l.v_RRPoll = 1;
    l.v_PollXchg = 0;
    rlp13_14DecreaseVStoNR(l);
    vl_Fresh = true;
  }
  if (t == Rr || t == RNR) {
    // vl_Fresh keeps the frame that began the retransmission from also ending it. The round is
    // over when N(R) reaches the number after the resent run.
    if (l.v_PollState == RLP_RETRANS && !vl_Fresh && l.v_NR == rlp13_27GetLastNsOfSeq(l)) {
      l.v_PollState = 0;
      l.v_SeqRetransCount = 0;
    }
    AdvanceVA(l);
    l.v_RRR = t == Rr ? 1 : 0;
    l.v_RRPoll = 0;
    if (l.v_VS == l.v_VA) StopT1(l);
  } else if (t == REJ) {
    v_rlp_LastHeader = 0;
    if (l.v_PollState == RLP_RETRANS) {
      l.v_PollState = 0;
      l.v_SeqRetransCount = 0;
    }
    // Acknowledged slots are freed before the rest are marked again; both V(A) and V(S) end at
    // N(R), so T1 stops.
    AdvanceVA(l);
    l.v_RRR = 1;
    rlp13_14DecreaseVStoNR(l);
    if (l.v_VS == l.v_VA) StopT1(l);
  } else if (t == SREJ) {
    v_rlp_LastHeader = 0;
    // Only the slot asked for is sent again; V(A) and V(S) stay where they are.
    l.a_SndFlag[l.v_NR] = l.v_PollState == RLP_RETRANS ? RLP_RESEND : RLP_SEND;
    StopT1(l);
  }
}

void rlp5_01DataInd(t_RlpContext& l, const u8* pp_Info) {
  // A response with the F bit that no open poll asked for is dropped.
  if (!l.v_CRBit && l.v_PFBit && l.v_PollXchg != 4 && l.v_PollState != 4) return;
  // The added 1 lets N(R) equal V(S), meaning everything is acknowledged. With modulus 62, V(A) 60
  // and V(S) 3, the span is 6: 60, 61, 0, 1, 2 and 3.
  if (l.v_NR >= RLP_MODULO || !InRange(l.v_NR, l.v_VA, static_cast<u8>((l.v_VS + RLP_MODULO - l.v_VA) % RLP_MODULO + 1)))
    return;
  if ((l.v_SF & 1) && !rlp13_11IHandler(l, pp_Info)) return;
  rlp13_12SHandler(l);
}

// DISC in an open state: UA due, to the disconnected mode.
const t_OperationDescriptor* rlp13_08Disc(t_RlpContext& l) {
  l.v_UaState = 1;
  l.v_UaFBit = l.v_PFBit;
  StopT1(l);
  StopRcv(l);
  // No indication when the link is already down; in s_rlp_Disconnect the caller sends a
  // confirmation instead.
  if (v_ActiveState != s_rlp_Adma && v_ActiveState != s_rlp_Disconnect) ToDsm(RLP_DISC_IND);
  return Go(s_rlp_Adma);
}

void rlp13_07Xid(t_RlpContext& l, const u8* pp_Info) {
  // Starts from the values in force. The timer is held in milliseconds but passed in tens, so 480
  // becomes 48.
  t_dsm_XidParameters x{0, l.v_Version, l.v_RvdW, l.v_SndW, static_cast<u8>(l.v_TimerDuration / 10), l.v_N2, l.v_T2};
  rlp13_25DecodeXidParameters(pp_Info, &x);
  if (!l.v_CRBit) {
    if (!l.v_PFBit || l.v_XidCState != 4) return;
    x.v_Type = DSM_XID_RSP;
    l.v_PollXchg = 0;
    StopXid(l);
    l.v_XidCState = 0;
  } else if (l.v_XidCState != 0) {
    // Both sides sent a command: the own one is abandoned and the manager is told of the
    // contention.
    x = {DSM_XID_CONTENTION, 0, 0, 0, 0, 0, 0};
    l.v_PollXchg = 0;
    StopXid(l);
    l.v_XidCState = 0;
  } else {
    x.v_Type = DSM_XID_CMD;
    // State 4 records that an answer is owed, which the next rlp0_11XidReq supplies.
    l.v_XidRState = 4;
    l.v_XidRFBit = l.v_PFBit;
  }
  ToDsm(RLP_XID_IND, reinterpret_cast<const u8*>(&x), sizeof x);
}

// DISC, UI, XID and TEST, which every state from the disconnected mode on
// takes; true when the frame was one of them.
bool Common(t_RlpContext& l, u8 t, const u8* pp_Info, const t_OperationDescriptor** pp_Next) {
  switch (t) {
    case DISC: *pp_Next = rlp13_08Disc(l); return true;
    case UI: ToDsm(RLP_UI_IND, pp_Info, RLP_INFO_BYTES); return true;
    case XID: rlp13_07Xid(l, pp_Info); return true;
    case TEST:
      if (l.v_CRBit) {
        std::memcpy(l.a_TestRData, pp_Info, RLP_INFO_BYTES);
        l.v_TestRState = 1;
        l.v_TestRFBit = l.v_PFBit;
      }
      return true;
    default: return false;
  }
}

const t_OperationDescriptor* Connected(t_RlpContext& l, u8 vp_Result) {
  StopT1(l);
  ToDsmResult(RLP_CONN_CNF, vp_Result);
  rlp13_10InitLinkVar(l);
  return Go(s_rlp_Abm);
}

}  // namespace

void rlp_StartTimer(t_OperationType vp_Op) {
  const t_TimerID id = rtk_TimerIdentity(0, PROCESS_RLP, vp_Op);
  const u16 ms = vp_RlpVar ? vp_RlpVar->v_TimerDuration : 480;
  RtkStopTimer(id);
  // The duration is counted in pairs of 4615 microsecond frames: 480 ms gives 104 frames, 52
  // pairs, and 53 with the extra one that makes up for rounding down.
  RtkStartTimer(id, Rtk06_3DetermineTaskNumber(PROCESS_RLP), (u32{ms} * 1000u / 4615u) / 2u + 1u, RTK_TIMER_ONE_SHOT, 0);
}
void rlp_StopTimer(t_OperationType vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_RLP, vp_Op)); }

// A received frame in the current state.
void rlp_ReceiveFrame(const u8* pp_Frame) {
  t_RlpContext* pl = vp_RlpVar;
  const t_OperationDescriptor* s = v_ActiveState;
  if (pl == nullptr || s == s_rlp_Close || s == s_rlp_Error) return;
  t_RlpContext& l = *pl;
  const u8 t = rlp13_01DecodRlpHeader(&l, static_cast<u16>(pp_Frame[0] | pp_Frame[1] << 8));
  const u8* info = pp_Frame + 2;
  const t_OperationDescriptor* n = nullptr;
  if (s == s_rlp_Admi) {
    if (t == SABM || t == DISC) {
      l.v_DmState = 1;
      // The answer to SABM always has the F bit set; the answer to DISC copies the P bit.
      l.v_DmFBit = t == SABM ? true : l.v_PFBit;
    }
    return;
  }
  if (Common(l, t, info, &n)) {
    // s still holds the state before the frame, although Common has already moved on to
    // s_rlp_Adma.
    if (s == s_rlp_Disconnect && t == DISC) ToDsm(RLP_DISC_CNF);
    return;
  }
  if (s == s_rlp_Adma) {
    if (t == SABM) {
      ToDsm(RLP_CONN_IND);
      Go(s_rlp_PenConInd);
    }
  } else if (s == s_rlp_PenConReq) {
    if (t == SABM) {
      // Both ends asked to connect at once, so the peer's SABM counts as success and is still owed
      // a UA.
      Connected(l, 1);
      l.v_UaState = 1;
      l.v_UaFBit = true;
    } else if ((t == UA || t == DM) && l.v_SabmState == 4) {
      if (!l.v_PFBit) {
        Report(RLP_GD_BAD_F);
      } else if (t == UA) {
        Connected(l, 1);
      } else {
        StopT1(l);
        ToDsmResult(RLP_CONN_CNF, 2);
        l.v_PollXchg = 0;
        Go(s_rlp_Adma);
      }
    }
  } else if (s == s_rlp_Abm) {
    if (t == SABM) {
      StopT1(l);
      StopRcv(l);
      ToDsm(RLP_RESET_IND);
      Go(s_rlp_PenResetInd);
    } else if (t >= Rr && t <= SREJ_I) {
      rlp5_01DataInd(l, info);
    }
  } else if (s == s_rlp_PenResetReq) {
    if (t == SABM || (t == UA && l.v_SabmState == 4 && l.v_PFBit)) {
      StopT1(l);
      ToDsm(RLP_RESET_CNF);
      rlp13_10InitLinkVar(l);
      if (t == SABM) {
        l.v_UaState = 1;
        l.v_UaFBit = true;
      }
      Go(s_rlp_Abm);
    } else if (t == UA && l.v_SabmState == 4) {
      Report(RLP_GD_BAD_F);
    } else if (t == DM) {
      rlp13_02Error(l);
    }
  } else if (s == s_rlp_Disconnect) {
    if ((t == UA || t == DM) && l.v_DiscState == 4) {
      // The answer must carry the same bit as the DISC that was sent.
      if (l.v_PFBit != l.v_DiscPBit) {
        Report(RLP_GD_BAD_F);
        return;
      }
      StopT1(l);
      if (l.v_PFBit) l.v_PollXchg = 0;
      ToDsm(RLP_DISC_CNF);
      Go(s_rlp_Adma);
    }
  }
}

// ---------------------------------------------------------------- rows

const t_OperationDescriptor* rlp0_02OpenReq(t_RtkObject*) {
  auto* l = static_cast<t_RlpContext*>(RtkGetMemory(sizeof(t_RlpContext)));
  u8* pl_Slots = static_cast<u8*>(RtkGetMemory(2 * RLP_MODULO * RLP_INFO_BYTES));
  u8* pl_Xid = static_cast<u8*>(RtkGetMemory(RLP_INFO_BYTES));
  u8* pl_Test = static_cast<u8*>(RtkGetMemory(RLP_INFO_BYTES));
  // All four blocks or none: those obtained are released and vp_RlpVar is left untouched.
  if (!l || !pl_Slots || !pl_Xid || !pl_Test) {
    for (void* p : {static_cast<void*>(l), static_cast<void*>(pl_Slots), static_cast<void*>(pl_Xid),
                    static_cast<void*>(pl_Test)})
      if (p) RtkReleaseMemory(p);
    return nullptr;
  }
  std::memset(static_cast<void*>(l), 0, sizeof *l);
  std::memset(pl_Slots, 0, 2 * RLP_MODULO * RLP_INFO_BYTES);
  for (u8 i = 0; i < RLP_MODULO; ++i) {
    l->a_Snd[i] = pl_Slots + i * RLP_INFO_BYTES;
    // Receive slots follow the send slots in one block: with modulus 62 and 25 octets, receive
    // slot 3 starts at 65 * 25 = 1625. Closing frees the block through a_Snd[0], so that pointer
    // must stay at its start.
    l->a_Rvd[i] = pl_Slots + (RLP_MODULO + i) * RLP_INFO_BYTES;
  }
  l->a_XidCData = pl_Xid;
  l->a_TestRData = pl_Test;
  std::memset(pl_Xid, 0, RLP_INFO_BYTES);
  std::memset(pl_Test, 0, RLP_INFO_BYTES);
  l->v_RvdW = l->v_SndW = 61;
  l->v_N2 = 6;
  l->v_T2 = 8;
  l->v_TimerDuration = 480;
  l->v_LRR = 1;
  vp_RlpVar = l;
  ToDsm(RLP_OPEN_CNF);
  return Go(s_rlp_Admi);
}

const t_OperationDescriptor* rlp0_03ActivReq(t_RtkObject*) {
  vp_RlpVar->v_UaState = 0;
  return Go(s_rlp_Adma);
}

const t_OperationDescriptor* rlp0_04InactivReq(t_RtkObject*) {
  vp_RlpVar->v_DmState = 0;
  return Go(s_rlp_Admi);
}

const t_OperationDescriptor* rlp0_05ConnReq(t_RtkObject*) {
  vp_RlpVar->v_SabmState = 1;
  vp_RlpVar->v_SabmCount = 0;
  return Go(s_rlp_PenConReq);
}

const t_OperationDescriptor* rlp0_06ConnRsp(t_RtkObject* pp_Object) {
  t_RlpContext& l = *vp_RlpVar;
  const auto* m = reinterpret_cast<const t_rlp_ResultMsg*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // A message too short to hold a result counts as a refusal, which is answered with DM.
  if (m->s_Header.v_Length > offsetof(t_rlp_ResultMsg, v_Result) && m->v_Result == 1) {
    rlp13_10InitLinkVar(l);
    l.v_UaState = 1;
    l.v_UaFBit = true;
    return Go(s_rlp_Abm);
  }
  l.v_DmState = 1;
  l.v_DmFBit = true;
  return Go(s_rlp_Adma);
}

const t_OperationDescriptor* rlp0_07ResetReq(t_RtkObject*) {
  t_RlpContext& l = *vp_RlpVar;
  StopT1(l);
  StopRcv(l);
  l.v_PollXchg = 0;
  l.v_SabmState = 1;
  l.v_SabmCount = 0;
  return Go(s_rlp_PenResetReq);
}

const t_OperationDescriptor* rlp0_08ResetRsp(t_RtkObject*) {
  t_RlpContext& l = *vp_RlpVar;
  rlp13_10InitLinkVar(l);
  l.v_UaState = 1;
  l.v_UaFBit = true;
  return Go(s_rlp_Abm);
}

const t_OperationDescriptor* rlp0_09DiscReq(t_RtkObject*) {
  t_RlpContext& l = *vp_RlpVar;
  StopT1(l);
  l.v_DiscState = 1;
  l.v_DiscCount = 0;
  // The P bit is left out while another poll exchange is still open.
  l.v_DiscPBit = l.v_PollXchg != 4;
  return Go(s_rlp_Disconnect);
}

const t_OperationDescriptor* rlp0_10CloseReq(t_RtkObject*) {
  v_rlp_LastHeader = 0xFFFF;
  rlp_StopTimer(RLP_TIMER_T1);
  rlp_StopTimer(RLP_TIMER_RCV);
  rlp_StopTimer(RLP_TIMER_XID);
  t_RlpContext* l = vp_RlpVar;
  Go(s_rlp_Close);
  // The shared pointer is cleared before the memory goes back, so that it never points at freed
  // blocks.
  vp_RlpVar = nullptr;
  if (l != nullptr) {
    RtkReleaseMemory(l->a_Snd[0]);
    RtkReleaseMemory(l->a_XidCData);
    RtkReleaseMemory(l->a_TestRData);
    RtkReleaseMemory(l);
  }
  return s_rlp_Close;
}

const t_OperationDescriptor* rlp0_11XidReq(t_RtkObject* pp_Object) {
  t_RlpContext& l = *vp_RlpVar;
  const auto* m = reinterpret_cast<const t_rlp_XidMsg*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  if (m->s_Header.v_Length < offsetof(t_rlp_XidMsg, s_Xid) + sizeof(t_dsm_XidParameters)) return nullptr;
  if (l.v_XidRState == 1) {
    Report(RLP_GD_XID_QUEUED);  // a response is already queued
    return nullptr;
  }
  rlp13_24CodeXidParameters(&m->s_Xid, l.a_XidCData);
  // An owed answer takes precedence; otherwise the parameters go out as a new command with its
  // retry count at zero.
  if (l.v_XidRState == 4) {
    l.v_XidRState = 1;
  } else {
    l.v_XidCState = 1;
    l.v_XidCount = 0;
    l.v_XidCPBit = true;
  }
  return nullptr;
}

const t_OperationDescriptor* rlp0_12DataInd(t_RtkObject* pp_Object) {
  const auto* m = reinterpret_cast<const t_rlp_FrameMsg*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  if (m->s_Header.v_Length >= offsetof(t_rlp_FrameMsg, a_Frame) + RLP_FRAME_BYTES) rlp_ReceiveFrame(m->a_Frame);
  return v_ActiveState;
}

const t_OperationDescriptor* rlp0_13Timer(t_RtkObject* pp_Object) {
  t_RlpContext* pl = vp_RlpVar;
  if (pl == nullptr) return nullptr;
  t_RlpContext& l = *pl;
  const t_OperationType op = static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID);
  const t_OperationDescriptor* s = v_ActiveState;
  u8* pl_Flag = op == RLP_TIMER_T1 ? &l.v_T1Flag : op == RLP_TIMER_RCV ? &l.v_TRcvrFlag : &l.v_TXidFlag;
  if (!*pl_Flag) {
    Report(RLP_GD_TIMER);
    return nullptr;
  }
  *pl_Flag = 0;
  if (op == RLP_TIMER_XID) {
    l.v_PollXchg = 0;
    if (l.v_XidCount >= l.v_N2) return rlp13_02Error(l);
    l.v_XidCState = 1;
    return nullptr;
  }
  if (op == RLP_TIMER_RCV) {
    // Lets a new reject be sent if the missing frame has still not come.
    if (s == s_rlp_Abm) l.v_RejState = 0;
    return nullptr;
  }
  if (s == s_rlp_Abm) {
    l.v_PollXchg = 0;
    // The first expiry opens a poll. Later ones repeat it until a count passes its N2 limit, which
    // ends in s_rlp_Error.
    if (l.v_PollState == 0) {
      l.v_PollState = 1;
      l.v_PollCount = 0;
    } else if (l.v_PollState == 4) {
      if (l.v_PollCount > l.v_N2) return rlp13_02Error(l);
      l.v_PollState = 1;
    } else if (l.v_PollState == RLP_RETRANS) {
      if (l.v_SeqRetransCount >= l.v_N2) return rlp13_02Error(l);
      l.v_PollState = 1;
    }
  } else if (s == s_rlp_PenConReq || s == s_rlp_PenResetReq) {
    l.v_PollXchg = 0;
    if (l.v_SabmCount > l.v_N2) return rlp13_02Error(l);
    l.v_SabmState = 1;
  } else if (s == s_rlp_Disconnect) {
    if (l.v_DiscPBit) l.v_PollXchg = 0;
    if (l.v_DiscCount > l.v_N2) return rlp13_02Error(l);
    l.v_DiscState = 1;
  }
  return nullptr;
}

const t_OperationDescriptor* rlp0_14Unexpected(t_RtkObject* pp_Object) {
  // Only messages are reported; other objects are passed over.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) Report(RLP_GD_UNEXPECTED);
  return nullptr;
}

void rlp13_18XidParameters(const t_dsm_XidParameters* pp_Xid) {
  t_RlpContext* l = vp_RlpVar;
  if (l == nullptr) return;
  l->v_Version = pp_Xid->v_Version;
  l->v_RvdW = pp_Xid->v_IWFToMS;
  l->v_SndW = pp_Xid->v_MSToIWF;
  l->v_N2 = pp_Xid->v_N2;
  l->v_T2 = pp_Xid->v_T2;
  // Back from tens to milliseconds, the reverse of the division in rlp13_07Xid.
  l->v_TimerDuration = static_cast<u16>(pp_Xid->v_T1 * 10u);
}

void rlp13_21PauseReq() { l2r0_03PauseReq(); }
void rlp13_22ResumeReq() { l2r0_04ResumeReq(); }
void rlp13_23SetLrrReq(u8 vp_Ready) {
  if (vp_RlpVar) vp_RlpVar->v_LRR = vp_Ready ? 1 : 0;
}
