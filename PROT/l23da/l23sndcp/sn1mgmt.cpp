// NSAPI management: registration, SM's activation, deactivation,
// modification, sequence and release, and LLC's indications and
// confirmations.
#include <cstring>

#include "dmm.h"
#include "lint.h"
#include "sn0int.h"

namespace {

// The message's body when it is long enough, else a blocking report.
template <typename B>
const B* Body(const t_RtkObject* pp_Object, u8 vp_Function) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // v_Length counts the header as well as the body, so both sizes are added. The pointer returned
  // leads into the message itself; nothing is copied.
  if (m->v_Length < sizeof(t_MsgHeader) + sizeof(B)) {
    sn0_02Report(true, SN_GD(1, vp_Function, 0));
    return nullptr;
  }
  return reinterpret_cast<const B*>(m + 1);
}

// LLC's XID-type indications: the body up to the layer-3 block's end; a
// block longer than the message or the record reads as none.
const t_ll_XidCnf* XidBody(const t_RtkObject* pp_Object, u8 vp_Function, u8* pp_L3Lgth) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Only the fields in front of the layer-3 block are required, because LLC may send a block
  // shorter than the array.
  constexpr u16 k_Fixed = sizeof(t_MsgHeader) + offsetof(t_ll_XidCnf, v_L3XID);
  if (m->v_Length < k_Fixed) {
    sn0_02Report(true, SN_GD(1, vp_Function, 0));
    return nullptr;
  }
  const auto* b = reinterpret_cast<const t_ll_XidCnf*>(m + 1);
  *pp_L3Lgth = b->v_L3XIDLgth;
  if (*pp_L3Lgth != LL_NO_L3XID && (*pp_L3Lgth > LL_L3XID_MAX || m->v_Length < k_Fixed + *pp_L3Lgth)) {
    sn0_02Report(false, SN_GD(1, vp_Function, 1));
    *pp_L3Lgth = LL_NO_L3XID;
  }
  // Callers index a_sn_Sapi straight from v_SAPI after a non-null result, so an unknown SAPI must
  // stop here.
  if (sn_SapiIndex(b->v_SAPI) == SN_NO_SAPI) {
    sn0_02Report(true, SN_GD(1, vp_Function, 2));
    return nullptr;
  }
  return b;
}

void StoreN201(t_sn_Sapi& s, const t_ll_XidCnf& b) {
  s.v_N201U = b.v_N201U;
  s.v_N201I = b.v_N201I;
}

// Forgets which NSAPI the SAPI was waiting for. SM_ACT and SN_LL_XID_REQ are both 0, so this also
// drops the MODIFY waiting flags. v_State is not changed; callers set it themselves.
void ClearPending(t_sn_Sapi& s) {
  s.v_LastReqNsapi = SN_NO_NSAPI;
  s.v_XidReqFrom = SM_ACT;
  s.v_XidReqType = SN_LL_XID_REQ;
}

// Marks a request to LLC as outstanding and saves the state to return to. It must not run on a
// SAPI already in SN_PENDING, or the saved state would itself be SN_PENDING and sn1_11XidCnf would
// restore that.
void StartPending(t_sn_Sapi& s, u8 vp_Nsapi, u8 vp_From, u8 vp_Type) {
  s.v_LastSapiState = s.v_State;
  s.v_State = SN_PENDING;
  s.v_LastReqNsapi = vp_Nsapi;
  s.v_XidReqFrom = vp_From;
  s.v_XidReqType = vp_Type;
}

t_sn_Nsapi* PendingOf(const t_sn_Sapi& s) {
  // SN_NO_NSAPI fails the sn_Exists check, so an idle SAPI gives null.
  return sn_Exists(s.v_LastReqNsapi) ? &sn_Nsapi(s.v_LastReqNsapi) : nullptr;
}

// After the link was (re-)established: acknowledged NSAPIs in recovery,
// reassembly reset.
void AckNsapisRecover(u8 vp_Sapi) {
  for (t_sn_Nsapi& n : a_sn_Nsapi) {
    if (!n.v_Exists || n.v_Sapi != vp_Sapi || !sn_IsAck(n)) continue;
    sn4_03Recovery(n);
    sn0_11ResetReassembly(n);
  }
}

// The NSAPI's compression refused at activation: reported and deleted.
void RefuseActivation(u8 vp_Nsapi) {
  // The acknowledged count needs no correction, because an NSAPI is counted only once its
  // activation has been accepted.
  sn0_04StatusReq(static_cast<u16>(1u << vp_Nsapi), SN_SELECT_SNDCP, SN_CAUSE_INVALID_XID);
  sn0_09DeleteNsapi(vp_Nsapi);
}

void Deactivated(u8 vp_Nsapi) {
  // The SAPI is read first because deletion clears the record. The QoS refresh comes last, so that
  // it picks one of the NSAPIs that remain.
  const u8 vl_Sapi = sn_Nsapi(vp_Nsapi).v_Sapi;
  sn0_03SendToSm(SNSM_DEACT_RSP, vp_Nsapi);
  sn0_09DeleteNsapi(vp_Nsapi);
  sn0_14RefreshQos(vl_Sapi);
}

void LowerAckCount(t_sn_Sapi& s) {
  // The count is unsigned, so lowering it from 0 would wrap to 255.
  if (s.v_NsapiNumberInAckMode != 0) --s.v_NsapiNumberInAckMode;
}

// Answers the network's layer-3 block with an LL-SAP response.
void Answer(u8 vp_Sapi, t_OperationType vp_Op, const t_ll_XidCnf& b, u8 vp_L3Lgth) {
  u8 al_Out[LL_L3XID_MAX];
  u8 vl_Lgth = LL_NO_L3XID;
  // al_Out stays unfilled when there is no block, or may do so when sn5_14ProcessXidInd refuses
  // it; sn0_05XidTypeReq copies nothing for LL_NO_L3XID.
  if (vp_L3Lgth != LL_NO_L3XID) vl_Lgth = sn5_14ProcessXidInd(vp_Sapi, b.v_L3XID, vp_L3Lgth, al_Out);
  sn0_05XidTypeReq(vp_Sapi, vp_Op, al_Out, vl_Lgth);
}

// A MODIFY NSAPI's waiting flag on a SAPI is cleared; with no flag left
// on any SAPI the modification ends.
void ModifyFlagCleared(t_sn_Sapi& s, u8 vp_Nsapi, u8 vp_Flag) {
  constexpr u8 k_Flags = SN_MODIFY_WAITING_ESTABLISH | SN_MODIFY_WAITING_RELEASE;
  s.v_XidReqFrom = static_cast<u8>(s.v_XidReqFrom & ~vp_Flag);
  // A move between SAPIs can wait on both: flag 8 (release) on the old one and flag 4 (establish)
  // on the new one. If the new link comes up first, its flag goes here, but the loop below still
  // finds 8 on the old SAPI and returns. The later release clears that one, and only then does SM
  // get SNSM_MOD_RSP.
  if ((s.v_XidReqFrom & k_Flags) == 0) ClearPending(s);
  for (const t_sn_Sapi& k : a_sn_Sapi)
    if (k.v_LastReqNsapi == vp_Nsapi && (k.v_XidReqFrom & k_Flags) != 0) return;
  sn_Nsapi(vp_Nsapi).v_Status = ACTIVATED;
  sn0_03SendToSm(SNSM_MOD_RSP, vp_Nsapi);
  sn4_01DataTx(vp_Nsapi);
}

// A MODIFY NSAPI waits on a SAPI for a flag.
void WaitOn(t_sn_Sapi& s, u8 vp_Nsapi, u8 vp_Flag) {
  // Flags left by another NSAPI must not be mixed with this one's. No request goes to LLC here:
  // sn1_08EstablishInd or sn1_09ReleaseInd clears the flag when the network acts.
  if (s.v_LastReqNsapi != vp_Nsapi) s.v_XidReqFrom = 0;
  s.v_LastReqNsapi = vp_Nsapi;
  s.v_XidReqFrom = static_cast<u8>(s.v_XidReqFrom | vp_Flag);
}

}  // namespace

const t_OperationDescriptor* sn1_01RegisterReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // t_sn_RegisterReq contains the message header itself, so its size is compared directly and Body
  // is not used.
  if (m->v_Length < sizeof(t_sn_RegisterReq)) {
    sn0_02Report(true, SN_GD(1, 1, 0));
    return nullptr;
  }
  const auto* r = reinterpret_cast<const t_sn_RegisterReq*>(m);
  if (!sn_ValidNsapi(r->v_Nsapi)) {
    sn0_02Report(true, SN_GD(1, 1, 1));
    return nullptr;
  }
  const t_sn_NsapiCompDesc& d = r->s_NsapiCompDesc;
  // The parameters count only when V.42bis is asked for with values of its own: P0 at most 3, P1
  // at least 512, P2 from 6 to 250. A P2 of 5 refuses the whole registration and leaves the
  // earlier descriptor in place, even though compression is switched off further down.
  if (d.v_UseV42BisComp && !d.v_UseDefaultParameter &&
      (d.s_V42BisXidParam.v_P0 > 3 || d.s_V42BisXidParam.v_P1 < 512 || d.s_V42BisXidParam.v_P2 < 6 ||
       d.s_V42BisXidParam.v_P2 > 250)) {
    sn0_02Report(true, SN_GD(1, 1, 2));
    return nullptr;
  }
  t_sn_UserDesc& u = a_sn_NsapiCompboxUserDesc[r->v_Nsapi - SN_FIRST_NSAPI];
  // Registering again overwrites the descriptor, but an NSAPI that already exists keeps the user
  // process and instance copied at its creation.
  u.v_Registered = true;
  u.s_Desc = d;
  // Users in this system never get compression.
  u.s_Desc.v_UseRfc1144Comp = 0;
  u.s_Desc.v_UseV42BisComp = 0;
  return nullptr;
}

const t_OperationDescriptor* sn1_02ActInd(t_RtkObject* pp_Object) {
  const auto* a = Body<t_snsm_ActInd>(pp_Object, 2);
  if (a == nullptr) return nullptr;
  const u8 vl_Index = sn_SapiIndex(a->v_LlcSapi);
  if (!sn_ValidNsapi(a->v_Nsapi) || vl_Index == SN_NO_SAPI) {
    sn0_02Report(true, SN_GD(1, 2, 1));
    return nullptr;
  }
  // Without a registration there is no user entity for sn0_08CreateNsapi to copy, so the
  // activation is dropped and SM gets no answer.
  if (!a_sn_NsapiCompboxUserDesc[a->v_Nsapi - SN_FIRST_NSAPI].v_Registered) return nullptr;
  t_sn_Nsapi& n = sn_Nsapi(a->v_Nsapi);
  t_sn_Sapi& s = a_sn_Sapi[vl_Index];
  if (n.v_Exists && n.v_Status != DEACTIVATED) return nullptr;
  // A SAPI remembers a single pending NSAPI, so a second request cannot start until the first is
  // finished.
  if (s.v_State == SN_PENDING) return nullptr;
  // sn1_13ResetInd puts all acknowledged NSAPIs of a SAPI into RESET together, so looking at the
  // first is enough.
  const u8 vl_First = sn0_13FirstAckNsapi(a->v_LlcSapi);
  if (vl_First != SN_NO_NSAPI && sn_Nsapi(vl_First).v_Status == RESET) return nullptr;
  // The record must be filled before sn_IsAck(n) below, which reads the reliability class from it.
  // The reference n stays valid, since it refers to the table slot.
  sn0_08CreateNsapi(a->v_Nsapi, a->v_LlcSapi, a->s_Qos, a->v_Rp);
  sn5_60SetNewNsapiIndex(static_cast<u8>(a->v_Nsapi - SN_FIRST_NSAPI));
  sn5_63InitRecentDataVolume();
  ll01_24SetQualityOfService(a->v_LlcSapi, a->v_Rp, a->s_Qos.v_PeakThroughput);
  // Unacknowledged mode needs no link, only an XID exchange. SM is answered from sn1_11XidCnf.
  if (!sn_IsAck(n)) {
    n.v_Status = ACTIVATING;
    sn0_05XidTypeReq(a->v_LlcSapi, LL_XID_REQ, nullptr, 0);
    StartPending(s, a->v_Nsapi, SM_ACT, SN_LL_XID_REQ);
    return nullptr;
  }
  n.v_Recovery = RECOVERY;
  // The link is already up, so SM can be answered at once and the NSAPI counted here. Otherwise
  // establishment is requested, and sn1_07EstablishCnf does the counting and answering.
  if (s.v_State == ABM) {
    n.v_Status = ACTIVATED;
    ++s.v_NsapiNumberInAckMode;
    sn0_03SendToSm(SNSM_ACT_RSP, a->v_Nsapi);
    return nullptr;
  }
  n.v_Status = ACTIVATING;
  sn0_05XidTypeReq(a->v_LlcSapi, LL_ESTABLISH_REQ, nullptr, 0);
  StartPending(s, a->v_Nsapi, SM_ACT, SN_LL_ESTABLISH_REQ);
  return nullptr;
}

const t_OperationDescriptor* sn1_03DeactInd(t_RtkObject* pp_Object) {
  const auto* d = Body<t_snsm_DeactInd>(pp_Object, 3);
  if (d == nullptr) return nullptr;
  if (!sn_ValidNsapi(d->v_Nsapi)) {
    sn0_02Report(true, SN_GD(1, 3, 1));
    return nullptr;
  }
  if (!sn_Exists(d->v_Nsapi)) return nullptr;
  t_sn_Nsapi& n = sn_Nsapi(d->v_Nsapi);
  t_sn_Sapi& s = sn_SapiOf(n);
  // Only a fully active NSAPI on a SAPI with no outstanding request is deactivated; otherwise the
  // message is dropped without an answer.
  if (n.v_Status != ACTIVATED || s.v_State == SN_PENDING) return nullptr;
  // No NSAPI holds compression entities: no XID exchange is needed.
  if (sn_IsAck(n)) {
    LowerAckCount(s);
    // The link is shared by the SAPI's acknowledged NSAPIs. With two of them the count goes from 2
    // to 1 and the link stays; the last one takes it to 0 and releases it. ADM is set at once,
    // without waiting for LLC's indication.
    if (s.v_NsapiNumberInAckMode == 0) {
      sn0_06ReleaseReq(n.v_Sapi);
      s.v_State = ADM;
    }
  }
  // This comes last because it clears the record that n refers to.
  Deactivated(d->v_Nsapi);
  return nullptr;
}

const t_OperationDescriptor* sn1_04ModInd(t_RtkObject* pp_Object) {
  const auto* a = Body<t_snsm_ModInd>(pp_Object, 4);
  if (a == nullptr) return nullptr;
  const u8 vl_NewIndex = sn_SapiIndex(a->v_LlcSapi);
  if (!sn_ValidNsapi(a->v_Nsapi) || vl_NewIndex == SN_NO_SAPI) {
    sn0_02Report(true, SN_GD(1, 4, 1));
    return nullptr;
  }
  if (!sn_Exists(a->v_Nsapi)) return nullptr;
  const u8 vl_Nsapi = a->v_Nsapi;
  t_sn_Nsapi& n = sn_Nsapi(vl_Nsapi);
  t_sn_Sapi& o = sn_SapiOf(n);
  if (o.v_State == SN_PENDING) return nullptr;
  t_sn_Sapi& w = a_sn_Sapi[vl_NewIndex];
  const u8 vl_OldSapi = n.v_Sapi;
  // The old mode must be worked out now, since n.s_Qos is overwritten near the end. The pair of
  // old and new modes selects the branch; a change that keeps both SAPI and mode falls through and
  // is answered at once.
  const bool vl_OldAck = sn_IsAck(n), vl_NewAck = sn_AckMode(a->s_Qos);
  bool vl_Waiting = false;
  if (vl_OldSapi == a->v_LlcSapi) {
    if (!vl_OldAck && vl_NewAck) {
      // Numbering starts afresh when acknowledged mode begins.
      n.v_SendNpduNumber = n.v_ReceivedNpduNumber = 0;
      if (o.v_State == ADM) {
        WaitOn(o, vl_Nsapi, SN_MODIFY_WAITING_ESTABLISH);
        vl_Waiting = true;
      } else {
        // SN_PENDING was turned away above, so the state here is ABM: the link exists and the
        // NSAPI just joins it.
        ++o.v_NsapiNumberInAckMode;
      }
    } else if (vl_OldAck && !vl_NewAck) {
      // The queue serves acknowledged sending, so it is dropped with that mode. If this was the
      // last acknowledged NSAPI, the change is finished only when the link is released.
      sn0_10ReleaseQueue(n);
      n.v_SendNpduNumber = 0;
      LowerAckCount(o);
      if (o.v_NsapiNumberInAckMode == 0) {
        WaitOn(o, vl_Nsapi, SN_MODIFY_WAITING_RELEASE);
        vl_Waiting = true;
      }
    }
  } else {
    if (vl_OldAck && vl_NewAck) {
      n.v_Recovery = RECOVERY;
      if (n.p_TransmitQueue != nullptr) {
        // The N-PDU number sits above the low 4 bits of v_LastSnPduRef: 0x0123 gives 0x12, or 18.
        // Sending on the new SAPI starts again at the queue's head with that number. If the head
        // was never sent, v_SendNpduNumber is already right.
        if (n.p_TransmitQueue->v_NpduTransmitState == SN_ALREADY_TRANSMITTED)
          n.v_SendNpduNumber = static_cast<u16>(n.p_TransmitQueue->v_LastSnPduRef >> 4 & 0xFF);
        n.p_WaitingNpdu = n.p_TransmitQueue;
        for (t_sn_Npdu* q = n.p_TransmitQueue; q != nullptr; q = q->p_Next)
          q->v_NpduTransmitState = SN_NOT_YET_TRANSMITTED;
      }
      LowerAckCount(o);
      if (o.v_NsapiNumberInAckMode == 0) {
        WaitOn(o, vl_Nsapi, SN_MODIFY_WAITING_RELEASE);
        vl_Waiting = true;
      }
      // This wait is independent of the one on the old SAPI. Both may be set, and the modification
      // then ends after both links have changed.
      if (w.v_State == ADM) {
        WaitOn(w, vl_Nsapi, SN_MODIFY_WAITING_ESTABLISH);
        vl_Waiting = true;
      } else {
        ++w.v_NsapiNumberInAckMode;
      }
    } else if (!vl_OldAck && vl_NewAck) {
      // An unacknowledged NSAPI was not in the old SAPI's count, so only the new SAPI is touched.
      n.v_SendNpduNumber = n.v_ReceivedNpduNumber = 0;
      if (w.v_State == ADM) {
        WaitOn(w, vl_Nsapi, SN_MODIFY_WAITING_ESTABLISH);
        vl_Waiting = true;
      } else {
        ++w.v_NsapiNumberInAckMode;
      }
    } else if (vl_OldAck && !vl_NewAck) {
      sn0_10ReleaseQueue(n);
      n.v_SendNpduNumber = 0;
      LowerAckCount(o);
      if (o.v_NsapiNumberInAckMode == 0) {
        WaitOn(o, vl_Nsapi, SN_MODIFY_WAITING_RELEASE);
        vl_Waiting = true;
      }
    }
    n.v_Sapi = a->v_LlcSapi;
    // Segments received over the old SAPI are released rather than joined with those of the new
    // one.
    sn0_11ResetReassembly(n);
  }
  n.s_Qos = a->s_Qos;
  n.v_Rp = a->v_Rp;
  if (vl_Waiting) {
    // SM's answer is postponed to ModifyFlagCleared, though the new SAPI, QoS and radio priority
    // are already stored.
    n.v_Status = MODIFY;
    return nullptr;
  }
  sn0_03SendToSm(SNSM_MOD_RSP, vl_Nsapi);
  // The move may change which NSAPI comes first on either SAPI, so both are refreshed.
  sn0_14RefreshQos(vl_OldSapi);
  sn0_14RefreshQos(a->v_LlcSapi);
  sn4_01DataTx(vl_Nsapi);
  return nullptr;
}

const t_OperationDescriptor* sn1_05SeqInd(t_RtkObject* pp_Object) {
  const auto* q = Body<t_snsm_SeqInd>(pp_Object, 5);
  if (q == nullptr) return nullptr;
  t_snsm_SeqInd sl_Rsp{};
  u16 vl_Failed = 0, vl_Restart = 0;
  // A count larger than the array is cut to its size, which also bounds the answer built below.
  const u8 vl_Nb = q->v_NbItems <= SNSM_MAX_SEQ_ITEMS ? q->v_NbItems : u8{SNSM_MAX_SEQ_ITEMS};
  for (u8 i = 0; i < vl_Nb; ++i) {
    const u8 vl_Nsapi = q->a_Items[i][0], r = q->a_Items[i][1];
    if (!sn_Exists(vl_Nsapi)) {
      sn0_02Report(false, SN_GD(1, 5, 1));
      continue;
    }
    t_sn_Nsapi& n = sn_Nsapi(vl_Nsapi);
    if (!sn_IsAck(n)) {
      // Unacknowledged NSAPIs have no sequence to compare, so the network's number is returned
      // unchanged.
      sl_Rsp.a_Items[sl_Rsp.v_NbItems][0] = vl_Nsapi;
      sl_Rsp.a_Items[sl_Rsp.v_NbItems++][1] = r;
      continue;
    }
    bool vl_Ok = true;
    t_sn_Npdu* h = n.p_TransmitQueue;
    const u8 vl_Next = static_cast<u8>(n.v_SendNpduNumber);
    if (h == nullptr) {
      // With nothing queued, the only number the network can rightly expect is the next one to be
      // sent.
      vl_Ok = r == vl_Next;
    } else if (h->v_NpduTransmitState == SN_ALREADY_TRANSMITTED) {
      const u8 vl_First = static_cast<u8>(h->v_LastSnPduRef >> 4);
      // Distances from the first queued number are taken modulo 256, so wrapping does no harm.
      // With first 254 and next 2 the window is 4. An r of 1 has distance 3 and is accepted, and
      // the loop removes 254, 255 and 0. An r of 5 has distance 7 and fails.
      vl_Ok = static_cast<u8>(r - vl_First) <= static_cast<u8>(vl_Next - vl_First);
      // N-PDUs the network received leave the queue.
      while (vl_Ok && n.p_TransmitQueue != nullptr &&
             n.p_TransmitQueue->v_NpduTransmitState == SN_ALREADY_TRANSMITTED &&
             static_cast<u8>((n.p_TransmitQueue->v_LastSnPduRef >> 4) - vl_First) < static_cast<u8>(r - vl_First)) {
        t_sn_Npdu* d = n.p_TransmitQueue;
        n.p_TransmitQueue = d->p_Next;
        // The tail and waiting pointers must leave the N-PDU before it is released, or they would
        // refer to freed memory.
        if (n.p_TransmitQueue == nullptr) n.p_TransmitQueueTail = nullptr;
        if (n.p_WaitingNpdu == d) n.p_WaitingNpdu = d->p_Next;
        dmm0_5ReleaseMemory(d->p_NpduData);
        RtkReleaseMemory(d);
      }
    }
    if (!vl_Ok) {
      // A failed NSAPI is left out of the response and gathered into one status request, sent
      // after it.
      vl_Failed = static_cast<u16>(vl_Failed | 1u << vl_Nsapi);
      continue;
    }
    sl_Rsp.a_Items[sl_Rsp.v_NbItems][0] = vl_Nsapi;
    sl_Rsp.a_Items[sl_Rsp.v_NbItems++][1] = static_cast<u8>(n.v_ReceivedNpduNumber);
    t_sn_Sapi& s = sn_SapiOf(n);
    // Without a link the NSAPI waits as ACTIVATING. Recording it as the pending one lets
    // sn1_08EstablishInd find it; that function then activates every acknowledged NSAPI waiting on
    // the SAPI, so it does not matter that a later item overwrites this field.
    if (s.v_State == ADM) {
      n.v_Status = ACTIVATING;
      s.v_LastReqNsapi = vl_Nsapi;
    } else {
      n.v_Status = ACTIVATED;
      vl_Restart = static_cast<u16>(vl_Restart | 1u << vl_Nsapi);
    }
  }
  sn0_07Send(rtk_MakeIdentity(0, PROCESS_SMR), SNSM_SEQ_RSP, &sl_Rsp, sizeof sl_Rsp);
  if (vl_Failed != 0) sn0_04StatusReq(vl_Failed, SN_SELECT_SNDCP, SN_CAUSE_SEQ_FAILED);
  for (u8 i = SN_FIRST_NSAPI; i < SN_FIRST_NSAPI + SN_NB_NSAPI; ++i) {
    // Sending starts only after the sequence response has gone to SM, and only where the link is
    // up.
    if ((vl_Restart & 1u << i) && sn_SapiOf(sn_Nsapi(i)).v_State == ABM) sn4_01DataTx(i);
  }
  return nullptr;
}

const t_OperationDescriptor* sn1_06RelInd(t_RtkObject*) {
  for (u8 i = 0; i < SN_NB_SAPI; ++i) {
    // The release requests come before the deletions, because sn0_12NsapisOf reads the records
    // being deleted.
    if (sn0_12NsapisOf(a_sn_SapiValue[i], true) != 0) sn0_06ReleaseReq(a_sn_SapiValue[i]);
  }
  for (u8 i = SN_FIRST_NSAPI; i < SN_FIRST_NSAPI + SN_NB_NSAPI; ++i) sn0_09DeleteNsapi(i);
  // Registrations go as well, so users must register again before sn1_02ActInd accepts an
  // activation.
  for (t_sn_UserDesc& d : a_sn_NsapiCompboxUserDesc) d = {};
  for (t_sn_Sapi& s : a_sn_Sapi) sn0_15InitSapi(s);
  InitCompression();
  return nullptr;
}

const t_OperationDescriptor* sn1_07EstablishCnf(t_RtkObject* pp_Object) {
  u8 vl_L3Lgth = 0;
  const t_ll_XidCnf* b = XidBody(pp_Object, 7, &vl_L3Lgth);
  if (b == nullptr) return nullptr;
  t_sn_Sapi& s = a_sn_Sapi[sn_SapiIndex(b->v_SAPI)];
  // A confirmation makes sense only while a request is outstanding.
  if (s.v_State != SN_PENDING) {
    sn0_02Report(true, SN_GD(1, 7, 3));
    return nullptr;
  }
  StoreN201(s, *b);
  const u8 p = s.v_LastReqNsapi;
  // A saved state of ABM means the link was re-established, not set up for a first NSAPI. A
  // deactivation that was waiting is completed if the answer is acceptable; otherwise the NSAPI
  // goes back to ACTIVATED.
  if (s.v_LastSapiState == ABM) {
    if (s.v_XidReqFrom == SM_DEACT && sn_Exists(p)) {
      if (sn5_37CheckXidCnf(b->v_L3XID, vl_L3Lgth, SN_NO_NSAPI, p)) {
        LowerAckCount(s);
        Deactivated(p);
      } else {
        sn_Nsapi(p).v_Status = ACTIVATED;
      }
    }
    AckNsapisRecover(b->v_SAPI);
  } else if (sn_Exists(p)) {
    // Here the link was set up for an activation. The pending NSAPI is passed as the activated
    // one; in the deactivation case above it takes the other argument.
    if (sn5_37CheckXidCnf(b->v_L3XID, vl_L3Lgth, p, SN_NO_NSAPI)) {
      t_sn_Nsapi& n = sn_Nsapi(p);
      n.v_Status = ACTIVATED;
      n.v_Recovery = RECOVERY;
      ++s.v_NsapiNumberInAckMode;
      sn0_03SendToSm(SNSM_ACT_RSP, p);
    } else {
      RefuseActivation(p);
    }
  }
  // ABM must be set before sn4_02RestartSapi, which sends only for a SAPI in that state.
  s.v_State = ABM;
  ClearPending(s);
  sn4_02RestartSapi(b->v_SAPI);
  return nullptr;
}

const t_OperationDescriptor* sn1_08EstablishInd(t_RtkObject* pp_Object) {
  u8 vl_L3Lgth = 0;
  const t_ll_XidCnf* b = XidBody(pp_Object, 8, &vl_L3Lgth);
  if (b == nullptr) return nullptr;
  const u8 vl_Sapi = b->v_SAPI;
  t_sn_Sapi& s = a_sn_Sapi[sn_SapiIndex(vl_Sapi)];
  if (s.v_State == SN_PENDING && s.v_XidReqType == SN_LL_ESTABLISH_REQ) return nullptr;  // own establishment runs
  StoreN201(s, *b);
  if (s.v_State == ADM) {
    // A missing block is answered as an empty one, and is reported only in normal SIM mode.
    if (vl_L3Lgth == LL_NO_L3XID) {
      if (lint04_02IsSimMode(LINT_SIM_NORMAL)) sn0_02Report(false, SN_GD(1, 8, 4));
      vl_L3Lgth = 0;
    }
    const u8 p = s.v_LastReqNsapi;
    t_sn_Nsapi* n = PendingOf(s);
    const u8 vl_Status = n != nullptr ? n->v_Status : u8{DEACTIVATED};
    Answer(vl_Sapi, LL_ESTABLISH_RSP, *b, vl_L3Lgth);
    s.v_State = ABM;
    if (vl_Status == ACTIVATING) {
      // In ADM, ACTIVATING is left by sn1_05SeqInd, which has already answered SM, so no
      // SNSM_ACT_RSP is sent.
      for (t_sn_Nsapi& k : a_sn_Nsapi)
        if (k.v_Exists && k.v_Sapi == vl_Sapi && sn_IsAck(k) && k.v_Status == ACTIVATING) k.v_Status = ACTIVATED;
      ClearPending(s);
    } else if (vl_Status == MODIFY) {
      // No acknowledged link existed in ADM, so the modified NSAPI is the first to be counted.
      s.v_NsapiNumberInAckMode = 1;
      ModifyFlagCleared(s, p, SN_MODIFY_WAITING_ESTABLISH);
    } else if (vl_Status == RESET) {
      // sn1_13ResetInd recorded this NSAPI as pending. AckNsapisRecover, at the end, deals with
      // all the acknowledged ones of the SAPI.
      ClearPending(s);
    } else {
      // A network SABM with no NSAPI waiting: answered above.
      sn0_02Report(false, SN_GD(1, 8, 5));
      ClearPending(s);
    }
  } else if (s.v_State == ABM) {
    Answer(vl_Sapi, LL_ESTABLISH_RSP, *b, vl_L3Lgth);
  } else {
    Answer(vl_Sapi, LL_ESTABLISH_RSP, *b, vl_L3Lgth);
    const u8 p = s.v_LastReqNsapi;
    // The network's establishment cuts across an own XID exchange, which is given up: a
    // deactivating NSAPI becomes active again and an activating one is deleted.
    if (t_sn_Nsapi* n = PendingOf(s)) {
      if (n->v_Status == DEACTIVATING) n->v_Status = ACTIVATED;
      else if (n->v_Status == ACTIVATING) sn0_09DeleteNsapi(p);
    }
    s.v_State = ABM;
    ClearPending(s);
  }
  // Recovery resets reassembly and prepares the queues first; sending restarts only after that.
  AckNsapisRecover(vl_Sapi);
  sn4_02RestartSapi(vl_Sapi);
  return nullptr;
}

const t_OperationDescriptor* sn1_09ReleaseInd(t_RtkObject* pp_Object) {
  const auto* r = Body<t_ll_ReleaseInd>(pp_Object, 9);
  if (r == nullptr) return nullptr;
  const u8 vl_Index = sn_SapiIndex(r->v_SAPI);
  if (vl_Index == SN_NO_SAPI) {
    sn0_02Report(true, SN_GD(1, 9, 1));
    return nullptr;
  }
  t_sn_Sapi& s = a_sn_Sapi[vl_Index];
  u16 vl_Mask = 0;
  u8 vl_Cause = 0;
  // An invalid XID answer or a silent peer concerns all NSAPIs of the SAPI, while a DM or a normal
  // release concerns only those in acknowledged mode.
  switch (r->v_ReleaseCause) {
    case LL_INVALID_XID_RSP: vl_Mask = sn0_12NsapisOf(r->v_SAPI, false); vl_Cause = SN_CAUSE_INVALID_XID; break;
    case LL_DM_RCV: vl_Mask = sn0_12NsapisOf(r->v_SAPI, true); vl_Cause = SN_CAUSE_DM_RCV; break;
    case LL_NO_PEER_RSP: vl_Mask = sn0_12NsapisOf(r->v_SAPI, false); vl_Cause = SN_CAUSE_NO_PEER; break;
    case LL_NORMAL_RELEASE: vl_Mask = sn0_12NsapisOf(r->v_SAPI, true); vl_Cause = SN_CAUSE_NORMAL_RELEASE; break;
    default: sn0_02Report(true, SN_GD(1, 9, 2)); return nullptr;
  }
  const u8 p = s.v_LastReqNsapi;
  t_sn_Nsapi* n = PendingOf(s);
  // The pending NSAPI is added whatever its mode, so an unacknowledged one is reported too.
  if (n != nullptr) vl_Mask = static_cast<u16>(vl_Mask | 1u << p);
  const u8 vl_Status = n != nullptr ? n->v_Status : u8{DEACTIVATED};
  bool vl_Report = true;
  // A normal release is what a MODIFY NSAPI may be waiting for, so it is not reported as a
  // failure. It is reported when nothing is pending, during deactivation, and during activation
  // except in type approval mode.
  if (r->v_ReleaseCause == LL_NORMAL_RELEASE)
    vl_Report = n == nullptr || vl_Status == DEACTIVATING ||
                (vl_Status == ACTIVATING && !lint04_02IsSimMode(LINT_SIM_TYPE_APPROVAL));
  if (vl_Report && vl_Mask != 0) sn0_04StatusReq(vl_Mask, SN_SELECT_LLC, vl_Cause);
  if (vl_Status == MODIFY) {
    ModifyFlagCleared(s, p, SN_MODIFY_WAITING_RELEASE);
  } else if (vl_Status == ACTIVATING || vl_Status == DEACTIVATING) {
    sn0_09DeleteNsapi(p);
  }
  sn0_14RefreshQos(r->v_SAPI);
  s.v_State = ADM;
  // ModifyFlagCleared has already cleaned up for MODIFY, and a flag it kept for an establishment
  // still to come must survive.
  if (vl_Status != MODIFY) ClearPending(s);
    return nullptr;
}

const t_OperationDescriptor* sn1_10StatusInd(t_RtkObject* pp_Object) {
  const auto* r = Body<t_ll_StatusInd>(pp_Object, 10);
  if (r == nullptr) return nullptr;
  const u8 vl_Index = sn_SapiIndex(r->v_SAPI);
  // The range check must stand first, as SN_NO_SAPI would index past the table.
  if (vl_Index == SN_NO_SAPI || a_sn_Sapi[vl_Index].v_State != SN_PENDING) {
    sn0_02Report(true, SN_GD(1, 10, 1));
    return nullptr;
  }
  t_sn_Sapi& s = a_sn_Sapi[vl_Index];
  u8 vl_Cause = 0;
  if (r->v_LLStatus == LL_INVALID_XID_RSP) {
    vl_Cause = SN_CAUSE_INVALID_XID;
  } else if (r->v_LLStatus == LL_NO_PEER_RSP) {
    vl_Cause = SN_CAUSE_NO_PEER;
  } else {
    sn0_02Report(true, SN_GD(1, 10, 2));
    return nullptr;
  }
  // The mask is built before the deletion, so it still includes the pending NSAPI.
  sn0_04StatusReq(sn0_12NsapisOf(r->v_SAPI, false), SN_SELECT_LLC, vl_Cause);
  sn0_09DeleteNsapi(s.v_LastReqNsapi);
  // Only the failed request is undone: a link that was in ABM before it stays in ABM.
  s.v_State = s.v_LastSapiState;
  ClearPending(s);
  return nullptr;
}

const t_OperationDescriptor* sn1_11XidCnf(t_RtkObject* pp_Object) {
  u8 vl_L3Lgth = 0;
  const t_ll_XidCnf* b = XidBody(pp_Object, 11, &vl_L3Lgth);
  if (b == nullptr) return nullptr;
  t_sn_Sapi& s = a_sn_Sapi[sn_SapiIndex(b->v_SAPI)];
  if (s.v_State != SN_PENDING) {
    sn0_02Report(false, SN_GD(1, 11, 3));
    return nullptr;
  }
  StoreN201(s, *b);
  const u8 p = s.v_LastReqNsapi;
  if (sn_Exists(p) && s.v_XidReqFrom == SM_ACT) {
    if (sn5_37CheckXidCnf(b->v_L3XID, vl_L3Lgth, p, SN_NO_NSAPI)) {
      t_sn_Nsapi& n = sn_Nsapi(p);
      n.v_Status = ACTIVATED;
      n.v_SendNpduNumber = n.v_ReceivedNpduNumber = 0;
      // An NSAPI is counted only now that the network has accepted it; a refused one never enters
      // the count.
      if (sn_IsAck(n)) ++s.v_NsapiNumberInAckMode;
      sn0_03SendToSm(SNSM_ACT_RSP, p);
    } else {
      RefuseActivation(p);
    }
  } else if (sn_Exists(p) && s.v_XidReqFrom == SM_DEACT) {
    if (sn_IsAck(sn_Nsapi(p))) {
      LowerAckCount(s);
      if (s.v_NsapiNumberInAckMode == 0) {
        sn0_06ReleaseReq(b->v_SAPI);
        // The saved state is changed, not v_State, because the common ending below copies the
        // saved state back. The SAPI thus ends in ADM after the release.
        s.v_LastSapiState = ADM;
      }
    }
    if (sn5_37CheckXidCnf(b->v_L3XID, vl_L3Lgth, SN_NO_NSAPI, p)) {
      Deactivated(p);
    } else {
      // On a refused answer SM gets a status request for the SAPI's NSAPIs instead of
      // SNSM_DEACT_RSP, and the NSAPI is deleted all the same.
      sn0_04StatusReq(sn0_12NsapisOf(b->v_SAPI, false), SN_SELECT_SNDCP, SN_CAUSE_INVALID_XID);
      sn0_09DeleteNsapi(p);
    }
  }
  s.v_State = s.v_LastSapiState;
  ClearPending(s);
  // The NSAPI may have been deleted above, hence the second check. p was copied earlier because
  // ClearPending wipes the field.
  if (sn_Exists(p)) sn4_01DataTx(p);
  return nullptr;
}

const t_OperationDescriptor* sn1_12XidInd(t_RtkObject* pp_Object) {
  u8 vl_L3Lgth = 0;
  const t_ll_XidCnf* b = XidBody(pp_Object, 12, &vl_L3Lgth);
  if (b == nullptr) return nullptr;
  t_sn_Sapi& s = a_sn_Sapi[sn_SapiIndex(b->v_SAPI)];
  // The comparison must precede the update of v_N201U. It also decides the answer when no layer-3
  // block came: only a lowered value is answered then.
  const bool vl_Lower = b->v_N201U < s.v_N201U;
  if (s.v_State == SN_PENDING) {
    // During an own request N201-U may only shrink: with 500 stored, 400 is taken and 600 is
    // ignored. N201-I is taken either way.
    if (vl_Lower) s.v_N201U = b->v_N201U;
    s.v_N201I = b->v_N201I;
  } else {
    StoreN201(s, *b);
  }
  // LLC keeps waiting for the answer while SNDCP owes it, pending or not.
  if (vl_L3Lgth != LL_NO_L3XID)
    Answer(b->v_SAPI, LL_XID_RSP, *b, vl_L3Lgth);
  else if (vl_Lower)
    sn0_05XidTypeReq(b->v_SAPI, LL_XID_RSP, nullptr, LL_NO_L3XID);
  return nullptr;
}

const t_OperationDescriptor* sn1_13ResetInd(t_RtkObject* pp_Object) {
  const auto* r = Body<t_ll_ResetInd>(pp_Object, 13);
  if (r == nullptr) return nullptr;
  for (u8 i = 0; i < SN_NB_SAPI; ++i) {
    const u8 vl_Sapi = a_sn_SapiValue[i];
    t_sn_Sapi& s = a_sn_Sapi[i];
    const u8 vl_First = sn0_13FirstAckNsapi(vl_Sapi);
    // NSAPIs still in RESET mean that an earlier reset awaits its establishment, so the loop ends
    // here.
    if (vl_First != SN_NO_NSAPI && sn_Nsapi(vl_First).v_Status == RESET) break;
    std::memset(s.a_EntityState, 0, sizeof s.a_EntityState);
    s.VjPcomp = s.V42BisDcomp = 0;
    if (s.v_State == SN_PENDING) {
      // The unfinished request is settled before ClearPending forgets its NSAPI. Deleting an
      // activating one here also keeps it out of the RESET loop below.
      if (t_sn_Nsapi* n = PendingOf(s)) {
        if (n->v_Status == DEACTIVATING) n->v_Status = ACTIVATED;
        else if (n->v_Status == ACTIVATING) sn0_09DeleteNsapi(s.v_LastReqNsapi);
      }
    }
    ClearPending(s);
    s.v_State = ADM;
    for (t_sn_Nsapi& n : a_sn_Nsapi) {
      if (!n.v_Exists || n.v_Sapi != vl_Sapi) continue;
      if (!sn_IsAck(n)) {
        // Unacknowledged NSAPIs keep their status and only restart numbering, as they do not
        // depend on a link.
        n.v_SendNpduNumber = 0;
        continue;
      }
      n.v_Recovery = RECOVERY;
      n.v_Status = RESET;
    }
    // This must follow ClearPending, which would wipe it. It lets sn1_08EstablishInd recognise the
    // reset; with no acknowledged NSAPI it stays SN_NO_NSAPI.
    s.v_LastReqNsapi = sn0_13FirstAckNsapi(vl_Sapi);
    s.v_N201U = SN_N201U_DEFAULT;
    s.v_N201I = SN_N201I_RESET;
  }
  return nullptr;
}

const t_OperationDescriptor* sn1_14Unexpected(t_RtkObject* pp_Object) {
  // For a message the operation type forms the low part of the code, so type 0x1CF0 is reported as
  // 0xD8801CF0. Other objects carry no such type and give the fixed code 0xD8010E01.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE)
    sn0_02Report(true, 0xD8800000u | pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType);
  else
    sn0_02Report(true, SN_GD(1, 14, 1));
  return nullptr;
}
