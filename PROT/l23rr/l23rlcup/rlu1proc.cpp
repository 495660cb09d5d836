// RLC uplink: the process, its records, the TBF's life, contention
// resolution, access retries, timers and the state tables.
#include <cstring>

#include "din3gd.h"
#include "llc.h"
#include "rld.h"
#include "rlu0int.h"
#include "rrm40gprs.h"

// Drives the uplink as a state machine: the tables at the end map each message or timer expiry to
// a handler, which returns the next state or nullptr to stay. A frame from LLM is filed by
// StoreRequest; RequestTbf then picks the next waiting frame and asks MAC for a TBF. MAC's
// confirmation sets the allowance and sends the first blocks, and layer-1 confirmations then pull
// further blocks until the countdown ends. Most ends go through Abort or GiveUp into the forbidden
// state, which is left when MAC reports ready. The handlers share the TBF, resource and queue
// records, so values needed after a reset must be read before it.
t_rlu_TbfMngt s_rlu_TbfMngt;
// Reloaded from the PanMax table at the first establishment answer after a cell change and lowered
// by v_PanDec at each T3182 expiry. Once it falls below 1, the release goes out with cause 4
// instead of 5.
s16 v_N3102;
// Zeroed when a TBF starts with contention open; reaching 3 * v_BsCvMax + 9 in that state counts
// as a failed contention.
u16 v_N3104;
// The second flag remembers that MAC announced the release, so the final acknowledgement is
// answered with a response instead of a release request. The third keeps a single layer-1 clear
// outstanding: rlu_ClearL1s sets it, and the clear confirmation or a new establishment drops it.
bool Flag_TransferInProgress, Flag_Send_RalUpTBFReleaseRsp, Flag_ClearL1sAlreadySent;
// State the wake-up handlers move to after an acknowledgement; nullptr keeps the current one.
const t_OperationDescriptor* v_rlu_AckNackNextState;
// State to return to once layer 1 has confirmed the clear; Modify saves it before moving to
// s_rlu_ClearL1sBuffer.
const t_OperationDescriptor* v_rlu_ClearL1sPreviousState;

namespace {

using t_State = const t_OperationDescriptor*;

constexpr t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_RLU); }
constexpr t_TimerID Timer(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_RLU, vp_Op); }
// The position of an entry is its bit number in v_rlu_TimersRunning, so the u8 mask has room for
// eight timers at most.
constexpr t_OperationType ka_Timers[] = {RLU_T3164, RLU_T3166, RLU_T3182, RLU_T3184, RLU_T3188};
u8 v_rlu_TimersRunning;  // bit per entry of ka_Timers

// RLU_T3182 is entry 2 and gives 4. An operation that is not in the list gives 0, so Running
// reports false for it and the mask stays unchanged.
u8 TimerBit(t_OperationType vp_Op) {
  for (u8 i = 0; i < sizeof ka_Timers / sizeof ka_Timers[0]; ++i)
    if (ka_Timers[i] == vp_Op) return static_cast<u8>(1 << i);
  return 0;
}
bool Running(t_OperationType vp_Op) { return (v_rlu_TimersRunning & TimerBit(vp_Op)) != 0; }

void StopTimers() {
  for (t_OperationType t : ka_Timers) rlu_StopTimer(t);
}

// Gives nullptr for an object that is not a message, such as a timer expiry, so that a handler can
// reject it before reading a header.
const t_MsgHeader* Msg(t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}
// Typed view of what follows the message header. The handlers test the result for nullptr before
// they read a field.
template <typename T>
const T* Body(t_RtkObject* pp_Object) {
  return mac_Body<T>(Msg(pp_Object));
}

// Needed by handlers that several tables share, such as MoreFrames and Modify, where the right
// action depends on the state they were called in.
t_State CurrentState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_RLU, 0, &s);
  return s;
}

void SendToMac(t_OperationType vp_Op) { rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_MAC), vp_Op); }

void GrrStatusInd(u8 vp_Status) {
  t_rlu_GrrStatusInd b{};
  b.v_Status = vp_Status;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_LLM), GRR_STATUS_IND, b);
}

// Shifts by 24, 16, 8 and 0, so 0x12345678 is stored as 12 34 56 78 whatever the byte order of the
// processor.
void PutBe32(u8* p, u32 v) {
  for (u8 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (24 - 8 * i));
}

// ---- records ----

void ResetTbf() {
  // The TLLI, the PAN parameters and the access attempt counts are not assigned here, because they
  // must outlast a single TBF; code that starts a new series of attempts zeroes the counts itself.
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  // Both flags survive the reset. The cell change in particular must last until the next
  // establishment answer, where ResetN3102AfterCellChange consumes it.
  const bool vl_Contention = t.v_TlliContention, vl_CellChange = t.v_CellChange;
  t.v_WindowStall = t.v_LastBlockSent = t.v_ResentLastBlockUnackMode = false;
  t.v_TlliContentionResolved = t.v_FinalAckReceived = t.v_CsChange = false;
  t.v_TlliContention = vl_Contention;
  t.v_CellChange = vl_CellChange;
  t.v_LastBlockBuilt = 0;
  t.v_Sapi = 0;
  // 5 lies just above the valid priorities 0 to 4. Callers that still need the old priority or
  // peak throughput to drop frames therefore copy them before calling ResetTbf.
  t.v_RadioPriority = RLU_NO_PRIORITY;
  // 15 means that no countdown has begun; the transfer handlers move to the countdown state as
  // soon as the value is below 15.
  t.v_CountdownValue = 15;
  t.v_RalUpTbfReleaseIndReceived = 0;
  t.v_VsAbsoluteBsn = 0;
  rlu18_ResetBlocks();
}

// Takes the mode and the quality of service from the current frame, as packed into its flags by
// StoreRequest. Without a current frame the earlier values stay in place.
void FillTbf() {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  const t_rlu_LlcCurrentFrame& c = s_rlu_LlcCurrentFrame;
  if (c.p_LlcFramePtr == nullptr) return;
  const u16 f = rlu_Head(c.p_LlcFramePtr)->v_Flags;
  t.v_TbfMode = c.v_Mode;
  t.v_Sapi = rlu_Sapi(f);
  t.v_RadioPriority = rlu_Priority(f);
  t.v_PeakThPut = rlu_Peak(f);
  t.v_EstabCause = rlu_Cause(f);
  t.v_LlPduType = rlu_PduType(f);
}

// Replaces the octet count with a fresh one from the queues, which also undoes an earlier cut to
// the allowance.
void Recount() { s_rlu_ResourceMngt.v_NbOctetNeeded = rlu18_03NbOctetNeeded(); }

// Acts once per cell change, since it clears the flag it tests. It must run after new PAN
// parameters have been stored, because the reload uses v_PanMax.
void ResetN3102AfterCellChange() {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (!t.v_CellChange) return;
  v_N3102 = a_rlu_PanMaxConversion[t.v_PanMax & 7];
  t.v_CellChange = false;
}

void SendEstablishReq(u8 vp_Reestab) {
  const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  // Remembered because a close-ended fixed allocation is later taken to cover exactly the octets
  // asked for here.
  s_rlu_ResourceMngt.v_NbOctetRequested = s_rlu_ResourceMngt.v_NbOctetNeeded;
  t_mac_RalUpTbfEstablishReq b;
  std::memset(&b, 0, sizeof b);
  b.v_EstabCause = t.v_EstabCause;
  b.v_RlcMode = t.v_TbfMode;
  // The reset value 5 would index past the five-entry table, so anything above 4 uses the last
  // entry.
  b.v_RadioPrio = a_rlu_RadioPriorityConversion[t.v_RadioPriority < 5 ? t.v_RadioPriority : 4];
  b.v_PeakThroughput = t.v_PeakThPut;
  PutBe32(b.v_Tlli, t.v_Tlli);
  const s16 n = s_rlu_ResourceMngt.v_NbOctetNeeded;
  rtk_PutBe16(b.v_NbOctetCount, static_cast<u16>(n < 0 ? 0 : n));
  b.v_LlPduType = t.v_LlPduType;
  b.v_ReestabReq = vp_Reestab;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_MAC), RAL_UP_TBF_ESTABLISH_REQ, b);
}

// Chooses the next frame and asks MAC for a TBF for it: false when none waits.
bool RequestTbf(u8 vp_Reestab) {
  // The order matters: the frame is chosen first, FillTbf reads its header, the octets are
  // counted, and the request is then built from those records.
  rlu18_15GoToNextLlcFrame();
  if (s_rlu_LlcCurrentFrame.p_LlcFramePtr == nullptr) return false;
  FillTbf();
  Recount();
  SendEstablishReq(vp_Reestab);
  return true;
}

// 1 once contention is over, 0 while blocks still have to carry the TLLI and so hold less payload.
u8 Resolved() { return s_rlu_TbfMngt.v_TlliContention ? 0 : 1; }

// Common cleanup at the end of a TBF. Layer 1 is asked to drop its blocks before the block records
// are reset, while the count of blocks it holds can still be tested. The attempt counts are left
// alone, so a series of failures goes on counting. The returned state sends no new request until
// MAC reports that it is ready.
t_State Abort() {
  if (v_rlu_NbBlocksInL1s != 0) rlu_ClearL1s();
  if (s_rlu_TestMode.v_TestModeARunning) rlu25_StopTestModeA();
  ResetTbf();
  rlu24_ResetResources();
  StopTimers();
  rlu21_02ResetLlcFrameBuffer();
  Flag_TransferInProgress = false;
  return s_rlu_TbfForbidden;
}

// Frames given up after access failures: LLM and MAC told.
t_State GiveUp(bool vp_ToMac) {
  // Unlike Abort, this also drops the frames being sent, reports status 0 to LLM and zeroes both
  // attempt counts, so the next access begins a new series.
  Flag_TransferInProgress = false;
  if (vp_ToMac) SendToMac(RAL_UP_PACKET_ACCESS_FAILURE_REQ);
  rlu21_13ClearSentLlcBuffer();
  GrrStatusInd(0);
  ResetTbf();
  rlu24_ResetResources();
  StopTimers();
  s_rlu_TbfMngt.v_NbEstabAttempt = s_rlu_TbfMngt.v_NbEstabAttemptT3168 = 0;
  return s_rlu_TbfForbidden;
}

// Re-establishment after a failed contention: new request, or release.
t_State RetryAfterContention() {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  // With a non-zero establishment type the mobile asks again at once with the re-establishment
  // flag set. With type 0 it releases with cause 5 and waits in the forbidden state for MAC.
  if (s_rlu_ResourceMngt.v_UpEstabType != 0) {
    rlu21_02ResetLlcFrameBuffer();
    // The counts are carried over the resets so that the limit of failed attempts tested by the
    // callers also covers the new request.
    const u8 vl_Attempts = t.v_NbEstabAttempt, vl_T3168 = t.v_NbEstabAttemptT3168;
    ResetTbf();
    rlu24_ResetResources();
    StopTimers();
    t.v_NbEstabAttempt = vl_Attempts;
    t.v_NbEstabAttemptT3168 = vl_T3168;
    return RequestTbf(1) ? s_rlu_WaitEstablishment : s_rlu_UplinkIdle;
  }
  rlu_SendRelease(5);
  return Abort();
}

// Ends a TBF in one of two ways. If MAC has already announced the release, it gets the response
// and the next waiting frame is requested at once; otherwise a release with cause 0 is requested
// and the process waits for MAC to be ready.
t_State FinalAckReception() {
  Flag_TransferInProgress = false;
  if (Flag_Send_RalUpTBFReleaseRsp) {
    SendToMac(RAL_UP_TBF_RELEASE_RSP);
    Flag_Send_RalUpTBFReleaseRsp = false;
    // Called for its cleanup only: the forbidden state it returns is dropped, because a new
    // request may follow immediately.
    Abort();
    return RequestTbf(0) ? s_rlu_WaitEstablishment : s_rlu_UplinkIdle;
  }
  rlu_SendRelease(0);
  return Abort();
}

// T3182 when the window is stalled or the last block has gone.
void StartT3182IfNeeded() {
  const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  // A timer already running is left alone; restarting it at each layer-1 confirmation would keep
  // pushing the expiry back while the window stays stalled.
  if ((t.v_WindowStall || t.v_LastBlockSent) && !Running(RLU_T3182)) rlu_StartTimer(RLU_T3182);
}

// The bsn pointer refers to the received message itself, so the record must not be kept after the
// handler returns.
struct t_Cnf {
  u16 frame;
  u8 n;
  const u16* bsn;
};
// Refuses a message too short for the whole confirmation, and cuts the reported number of blocks
// to L1_TX_BSN_MAX so that loops over bsn stay within the array.
bool ReadCnf(t_RtkObject* pp_Object, t_Cnf* pp_Out) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr || m->v_Length < sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH_cnf)) return false;
  const auto* l = reinterpret_cast<const t_l1s_Msg*>(m);
  const t_pdu_transmitted& p = l->pack_tx_PDCH_cnf.pdu_transmitted;
  *pp_Out = {l->pack_tx_PDCH_cnf.exec_time.tdma_frame,
             static_cast<u8>(p.length < L1_TX_BSN_MAX ? p.length : u16{L1_TX_BSN_MAX}), p.bsn};
  return true;
}

// Confirms the blocks of a layer-1 confirmation: the first transmissions.
u8 Confirm(const t_Cnf& c) {
  const u16 vl_Before = s_rlu_TbfMngt.v_VsAbsoluteBsn;
  rlu21_30ConfirmedRlcDataBlock(c.frame, c.n, c.bsn);
  // The absolute number wraps at 640, five rounds of the 128 sequence numbers. Adding 640 first
  // keeps the difference positive: from 638 to 2 gives (2 + 640 - 638) % 640 = 4.
  return static_cast<u8>((s_rlu_TbfMngt.v_VsAbsoluteBsn + 640 - vl_Before) % 640);
}

// ---- frames from LLM ----

// Files the frame of a GRR_DATA_REQ or GRR_UNITDATA_REQ: false when the
// request names no usable frame.
bool StoreRequest(t_RtkObject* pp_Object, bool vp_Unit) {
  const t_MsgHeader* m = Msg(pp_Object);
  // Both requests are 28 bytes long, so 24 bytes are enough when the four trace bytes are left
  // out.
  const u16 vl_Need = vp_Unit ? sizeof(t_rlu_GrrUnitDataReq) : sizeof(t_rlu_GrrDataReq);
  if (m == nullptr || m->v_Length < vl_Need - 4) {  // the frame trace is optional
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_BAD_FRAME);
    return false;
  }
  u32 vl_Ptr;
  // GRR_UNITDATA_REQ has no fields for the cause and the PDU type, so these defaults stand for it;
  // GRR_DATA_REQ overwrites them.
  u8 vl_Sapi, vl_Prio, vl_Peak, vl_Cause = RLU_CAUSE_USER_DATA, vl_Type = 1;
  if (vp_Unit) {
    const auto* r = reinterpret_cast<const t_rlu_GrrUnitDataReq*>(m);
    vl_Ptr = r->p_LlcFramePtr;
    vl_Sapi = r->v_Sapi;
    vl_Prio = r->v_RadioPriority;
    vl_Peak = r->v_PeakThPut;
  } else {
    const auto* r = reinterpret_cast<const t_rlu_GrrDataReq*>(m);
    vl_Ptr = r->p_LlcFramePtr;
    vl_Sapi = r->v_Sapi;
    vl_Prio = r->v_RadioPriority;
    vl_Peak = r->v_PeakThPut;
    vl_Cause = r->v_EstabCause;
    vl_Type = r->v_LlPduType;
  }
  // With a zero address there is no buffer to hand back or free, so the request is only reported.
  if (vl_Ptr == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_BAD_FRAME);
    return false;
  }
  u8* f = rtk_U32ToPtr<u8>(vl_Ptr);
  t_rlu_LlcFrameHeader* h = rlu_Head(f);
  // An empty frame gives nothing to send, and an offset below 12 would place the LLC frame on top
  // of the buffer's own head. The buffer belongs to RLC by now, so LLM is told and it is freed
  // here.
  if (h->v_Size == 0 || h->v_Offset < sizeof(t_rlu_LlcFrameHeader)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_BAD_FRAME);
    llm01_27FlushBufferCnf(f);
    rlu21_FreeFrame(f);
    return false;
  }
  // The priority also selects the queue, and there are five, so larger values share queue 4.
  if (vl_Prio > 4) vl_Prio = 4;
  if (vp_Unit && vl_Prio == 0) vl_Prio = 1;  // queue 0 of the unacknowledged buffer is not used
  // Rewrites the whole word, which also clears the bit that says LLM was told of the sending.
  // Cause 3, type 1, SAPI 3, peak 4 and priority 2 give 0xC000 + 0x2000 + 0x0600 + 0x0080 + 0x0008
  // = 0xE688. The peak is capped because its field has four bits.
  h->v_Flags = rlu_Flags(vl_Cause, vl_Type, vl_Sapi, vl_Peak > 15 ? 15 : vl_Peak, vl_Prio);
  rlu21_00StoreLlcFrame(vp_Unit ? RLU_MODE_UNACK : RLU_MODE_ACK, vl_Prio, f, 0);
  return true;
}

// ---- idle ----

t_State FirstFrame(t_RtkObject* pp_Object, bool vp_Unit) {
  // Entry from idle: a rejected request leaves the process idle, while a stored one starts a new
  // series of access attempts and asks for a TBF.
  if (!StoreRequest(pp_Object, vp_Unit)) return s_rlu_UplinkIdle;
  s_rlu_TbfMngt.v_NbEstabAttempt = s_rlu_TbfMngt.v_NbEstabAttemptT3168 = 0;
  return RequestTbf(0) ? s_rlu_WaitEstablishment : s_rlu_UplinkIdle;
}
t_State rlu01_00GrrDataReq(t_RtkObject* pp_Object) { return FirstFrame(pp_Object, false); }
t_State rlu01_01GrrUnitdataReq(t_RtkObject* pp_Object) { return FirstFrame(pp_Object, true); }

// Fills the unacknowledged queue with test PDUs and then requests a TBF as for ordinary frames. If
// none could be queued, the test is switched off again.
t_State rlu01_02RalUpTestModeInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpTestModeInd>(pp_Object);
  if (b == nullptr) return s_rlu_UplinkIdle;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  t.v_TbfMode = RLU_MODE_UNACK;
  s_rlu_TestMode.v_TestModeARunning = 1;
  s_rlu_TestMode.v_NbPduToTransmit = rtk_GetBe16(b->v_NbPdu);
  rlu25_FillTestPdu();
  t.v_NbEstabAttempt = t.v_NbEstabAttemptT3168 = 0;
  const u16 n = s_rlu_TestMode.v_NbPduToTransmit;
  // At most 21 PDUs are queued at the start: a count of 5 queues 5, and a count of 300 queues 21.
  // A count of 0 also queues 21.
  const u16 vl_First = n >= 1 && n <= 21 ? n : 21;
  s_rlu_TestMode.v_NbPduStored = 0;
  // Stops early when no buffer is left, so v_NbPduStored holds what was really queued.
  for (u16 i = 0; i < vl_First && rlu25_NewTestPdu(); ++i) ++s_rlu_TestMode.v_NbPduStored;
  if (RequestTbf(0)) return s_rlu_WaitEstablishment;
  s_rlu_TestMode.v_TestModeARunning = 0;
  return s_rlu_UplinkIdle;
}

// A cell change starts the access attempts afresh and arms the reload of N3102. A message without
// a body is treated as no change.
void MacReady(const t_mac_RalUpMacIsReadyInd* b) {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (b != nullptr && b->v_CellChange == 1) {
    t.v_CellChange = true;
    t.v_NbEstabAttempt = t.v_NbEstabAttemptT3168 = 0;
  } else {
    t.v_CellChange = false;
  }
}

// Used in idle, where there is no request to make: the cell change is noted and MAC is answered if
// it asked for a response.
t_State rlu20_03RalUpMacIsReadyInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpMacIsReadyInd>(pp_Object);
  MacReady(b);
  if (b != nullptr && b->v_RespStatus == 1) SendToMac(RAL_UP_MAC_IS_READY_RSP);
  return nullptr;
}

// Way out of the forbidden state. Frames stored in the meantime lead straight to a TBF request,
// which takes the place of the response; MAC gets the response, if it wanted one, when no frame is
// waiting.
t_State rlu03_00RalUpMacIsReadyInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpMacIsReadyInd>(pp_Object);
  MacReady(b);
  ResetTbf();
  rlu24_ResetResources();
  if (RequestTbf(0)) return s_rlu_WaitEstablishment;
  if (b != nullptr && b->v_RespStatus == 1) SendToMac(RAL_UP_MAC_IS_READY_RSP);
  return s_rlu_UplinkIdle;
}

// Spreads a new TLLI to the three places that use it: this process, the RLC downlink and layer 1.
// The octets arrive with the highest first.
t_State rlu20_02RlmUpUpdateConfigReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr || m->v_Length < sizeof(t_MsgHeader) + sizeof(t_rlu_RlmUpUpdateConfigReq)) return nullptr;
  const u8* p = reinterpret_cast<const t_rlu_RlmUpUpdateConfigReq*>(m + 1)->a_Tlli;
  const u32 vl_Tlli = u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3];
  s_rlu_TbfMngt.v_Tlli = vl_Tlli;
  t_rld_RllUpdateTxTlliReq r{};
  r.v_Tlli = vl_Tlli;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_RLD), RLL_UPDATE_TX_TLLI_REQ, r);
  // The request to layer 1 goes through its own queue instead of rtk_SendMsg, so the header is
  // filled by hand; clearing the record first leaves no undefined bytes in it.
  t_req q;
  std::memset(&q, 0, sizeof q);
  q.s_Header.s_FsmHeader.v_Length = 20;
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_update_TLLI_req;
  q.s_Header.s_FsmHeader.s_Transmitter = Self();
  q.s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
  q.s_Header.v_queue_id = L1S_Q_TLLI;
  q.pack_update_TLLI.exec_time = {0, 0};
  q.pack_update_TLLI.TLLI = vl_Tlli;
  l1s19_0FifoSend(&q);
  return nullptr;
}

// For the states without a running TBF: there is nothing to tear down, so MAC just gets its
// answer.
t_State rlu20_23RalUpTbfAbortInd(t_RtkObject*) {
  SendToMac(RAL_UP_TBF_ABORT_RSP);
  return nullptr;
}

// Lets rlu_ClearL1s send again. For the states that do not wait for the clear before going on.
t_State rlu20_24MpPackClrPdchCnf(t_RtkObject*) {
  Flag_ClearL1sAlreadySent = false;
  return nullptr;
}

// ---- establishment ----

// Octets needed cut to a close-ended allowance: false when nothing fits.
bool CutToAllowance(u8 vp_Payload, u32 vp_Code) {
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  // An open-ended TBF has no limit, and a countdown value of 15 means the end is not yet near, so
  // the count stays whole and more resources can still be requested.
  if (r.v_OpenEnded || rlu18_04ComputeCVvalue(vp_Payload, r.v_NbOctetNeeded) == 15) return true;
  if (r.v_NbOctetAllowed >= r.v_NbOctetNeeded) return true;
  // The need is larger than the allowance and the countdown is about to begin, so the count is
  // lowered to what can be sent before block numbers are derived from it.
  r.v_NbOctetNeeded = rlu21_04NbOctetAllowed();
  if (r.v_NbOctetNeeded > 0) return true;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return false;
}

// Turns MAC's grant into the records the block builder uses, then sends the first blocks. The next
// state depends on the grant: contention resolution while the TLLI is unconfirmed, otherwise the
// countdown for short data or the normal transfer.
t_State rlu02_02RalUpTbfEstablishCnf(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpTbfEstablishCnf>(pp_Object);
  if (b == nullptr) return nullptr;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  // An answer has arrived, so the series of 0x24 failures, which is counted separately, is over.
  t.v_NbEstabAttemptT3168 = 0;
  Flag_ClearL1sAlreadySent = false;
  const t_mac_RlcUpParam& p = b->s_RlcUpParam;
  t.v_BsCvMax = p.v_BsCvMax > 15 ? 15 : p.v_BsCvMax;
  // 255 means the message brings no PAN parameters and the earlier ones stay. If one of the three
  // is zero, all are set to zero, and T3182 expiries then leave N3102 as it is.
  if (p.v_PanDec != 255) {
    t.v_PanDec = p.v_PanDec;
    t.v_PanInc = p.v_PanInc;
    t.v_PanMax = p.v_PanMax;
    if (t.v_PanDec == 0 || t.v_PanInc == 0 || t.v_PanMax == 0) t.v_PanDec = t.v_PanInc = t.v_PanMax = 0;
  }
  ResetN3102AfterCellChange();
  t.v_DataCs = b->v_DataCs & 3;
  t.v_TlliCs = b->v_TlliCs & 1;
  t.v_Tfi = b->v_UpTfi & 31;
  r.v_OpenEnded = b->v_TbfType == 0;
  const bool vl_Resolved = b->v_ContentionStatus == 1;
  t.v_TlliContention = !vl_Resolved;
  t.v_TlliContentionResolved = false;
  // More resources may not be requested until the network has confirmed whose TBF this is.
  r.v_RequestOfResourcesAllowed = vl_Resolved;
  t.v_RetryBit = b->v_RetryBit & 1;
  r.v_DynamicAlloc = b->v_MacMode == 2 || b->v_MacMode == 3;
  r.v_UpEstabType = b->v_UpEstabType;
  r.v_StartingTime = rtk_GetBe16(b->v_StartingTime);
  u8 vl_Ts = 0;
  // Each step clears the lowest set bit, so the loop counts the allocated timeslots: 0x30 gives 2.
  for (u8 v = b->v_TimeslotAllocUp; v != 0; v &= static_cast<u8>(v - 1)) ++vl_Ts;
  rlu18_SetL1sBufferSize(vl_Ts);
  const u16 vl_Granted = rtk_GetBe16(b->v_NbBlockGranted);
  const u8 vl_Payload = rlu18_Payload(vl_Resolved);
  // The allowance depends on the kind of grant. With a payload of 20 octets, a close-ended fixed
  // allocation for 500 requested octets gives 500 / 20 + 1 = 26 blocks. A dynamic grant of 10
  // blocks gives 200 octets; one of 2000 blocks would give 40000 and is capped at 32767 to fit the
  // signed 16-bit field.
  if (r.v_OpenEnded) {
    r.v_NbBlockAllowed = RLU_BLOCKS_OPEN;
  } else if (!r.v_DynamicAlloc) {
    r.v_NbOctetAllowed = r.v_NbOctetRequested;
    r.v_NbBlockAllowed = static_cast<u16>(r.v_NbOctetAllowed / vl_Payload + 1);
  } else {
    const s32 a = s32{vl_Granted} * vl_Payload;
    r.v_NbOctetAllowed = static_cast<s16>(a > RLU_OCTETS_MAX ? RLU_OCTETS_MAX : a);
    r.v_NbBlockAllowed = vl_Granted;
  }
  v_rlu_NbBlocksInL1s = 0;
  Recount();
  Flag_TransferInProgress = true;
  if (vl_Resolved) {
    if (!CutToAllowance(vl_Payload, RLU_GD_CUT_RESOLVED)) {
      rlu_SendRelease(5);
      return Abort();
    }
    // Worked out after the cut, because the shortened count decides whether the countdown starts
    // with the first blocks. Only a value of 15 leaves room to look for more resources.
    const u8 vl_Cv = rlu18_04ComputeCVvalue(vl_Payload, r.v_NbOctetNeeded);
    if (vl_Cv == 15) rlu24_10ResourceActionOnTransfer(0);
    rlu18_20PrepareAndSendRlcDataBlocks(1);
    return vl_Cv < 15 ? s_rlu_CountdownProcedure : s_rlu_UplinkTransfer;
  }
  if (!CutToAllowance(vl_Payload, RLU_GD_CUT_OPEN)) {
    rlu_SendRelease(5);
    return Abort();
  }
  // Runs until the first layer-1 confirmation shows that a block has gone out; a fixed allocation
  // does not need it.
  if (r.v_DynamicAlloc) rlu_StartTimer(RLU_T3164);
  v_N3104 = 0;
  rlu18_20PrepareAndSendRlcDataBlocks(0);
  return s_rlu_ContentionResolution;
}

// The high four bits of the cause select the reaction: give up the frames being sent, forbid
// access, retry with a limit, or retry without counting.
t_State rlu02_01RalUpTbfEstablishRej(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_Reject>(pp_Object);
  if (b == nullptr) return nullptr;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  ResetN3102AfterCellChange();
  StopTimers();
  rlu24_ResetResources();
  // Refreshes the quality of service from the current frame, since it decides below which waiting
  // frames are dropped.
  FillTbf();
  const u8 vl_Cause = b->v_RejCause;
  switch (vl_Cause & 0xF0) {
    case 0x00:
      ResetTbf();
      t.v_NbEstabAttempt = 0;
      rlu21_13ClearSentLlcBuffer();
      GrrStatusInd(1);
      return s_rlu_UplinkIdle;
    // Access is barred without a status to LLM, and the process waits until MAC is ready.
    case 0x10:
      ResetTbf();
      rlu21_02ResetLlcFrameBuffer();
      return s_rlu_TbfForbidden;
    // Cause 0x24 has its own count. The fourth such failure, or the fifth of the others, ends the
    // attempts; before that the request is repeated and the state stays the same.
    case 0x20: {
      if (vl_Cause == 0x24) {
        ++t.v_NbEstabAttemptT3168;
      } else {
        ++t.v_NbEstabAttempt;
      }
      // In this SIM mode cause 0x21 is not retried, so the first such reject goes straight to
      // giving up.
      const bool vl_TypeApproval = vl_Cause == 0x21 && lint04_02IsSimMode(2);
      if (t.v_NbEstabAttempt < 5 && t.v_NbEstabAttemptT3168 < 4 && !vl_TypeApproval) {
        rlu21_02ResetLlcFrameBuffer();
        return RequestTbf(0) ? nullptr : s_rlu_UplinkIdle;
      }
      // Copied before ResetTbf sets the priority to 5. Waiting frames of the same priority and
      // peak are dropped, and a frame of another class then gets its own request.
      const u8 vl_Prio = t.v_RadioPriority, vl_Peak = t.v_PeakThPut;
      ResetTbf();
      t.v_NbEstabAttempt = t.v_NbEstabAttemptT3168 = 0;
      GrrStatusInd(0);
      rlu21_02ResetLlcFrameBuffer();
      rlu21_37ClearLlcFrameSameQoS(vl_Prio, vl_Peak);
      return RequestTbf(0) ? s_rlu_WaitEstablishment : s_rlu_UplinkIdle;
    }
    // Asks again without touching the counts, so these rejects do not bring the limit nearer.
    case 0x30:
      rlu21_02ResetLlcFrameBuffer();
      return RequestTbf(0) ? nullptr : s_rlu_UplinkIdle;
    default:
      ResetTbf();
      t.v_NbEstabAttempt = 0;
      rlu21_13ClearSentLlcBuffer();
      GrrStatusInd(0);
      return s_rlu_TbfForbidden;
  }
}

// ---- frames during a TBF ----

t_State MoreFrames(t_RtkObject* pp_Object, bool vp_Unit) {
  if (!StoreRequest(pp_Object, vp_Unit)) return nullptr;
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  const t_State s = CurrentState();
  // No block has been built yet, so counting the new frame in is enough; the establishment
  // confirmation counts again.
  if (s == s_rlu_WaitEstablishment) {
    Recount();
    return nullptr;
  }
  const u8 vl_Payload = rlu18_Payload(Resolved() == 1);
  // With no octets left the value is taken as 0, which leads to the countdown branch and not to a
  // request for resources.
  const u8 vl_Cv = r.v_NbOctetNeeded > 0 ? rlu18_04ComputeCVvalue(vl_Payload, r.v_NbOctetNeeded) : 0;
  // Below 15 the remaining blocks are already being numbered down, so the new frame may not simply
  // be added. rlu21_34UpdateNbOctetNeededDuringCountdown supplies the count that can be used, and
  // a result below 1 is reported as a blocking error.
  if (vl_Cv != 15) {
    if (s_rlu_LlcCurrentFrame.p_LlcFramePtr != nullptr) {
      const s16 n = rlu21_34UpdateNbOctetNeededDuringCountdown();
      if (n < 1) {
        din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Unit ? RLU_GD_CD_UNITDATA : RLU_GD_CD_DATA);
        return nullptr;
      }
      r.v_NbOctetNeeded = n;
    }
    return nullptr;
  }
  // The end is still far off, so the new frame is counted in full and may lead to a request for
  // more resources.
  Recount();
  rlu24_10ResourceActionOnTransfer(255);
  return nullptr;
}
t_State rlu20_04GrrDataReq(t_RtkObject* pp_Object) { return MoreFrames(pp_Object, false); }
t_State rlu20_05GrrUnitDataReq(t_RtkObject* pp_Object) { return MoreFrames(pp_Object, true); }

t_State FramesInCountdown(t_RtkObject* pp_Object, bool vp_Unit) {
  if (!StoreRequest(pp_Object, vp_Unit)) return nullptr;
  // With no frame being sent, storing the new one is enough; it waits for the next TBF request.
  // This is the usual path in the forbidden state, which shares this handler.
  if (s_rlu_LlcCurrentFrame.p_LlcFramePtr == nullptr) return nullptr;
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  const s16 vl_Recount = rlu18_03NbOctetNeeded();
  // A larger total is not taken as it is, since blocks already numbered fix how many may follow.
  // An equal or smaller one can replace the count directly.
  if (vl_Recount > r.v_NbOctetNeeded) {
    const s16 n = rlu21_34UpdateNbOctetNeededDuringCountdown();
    if (n < 1) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Unit ? RLU_GD_FD_UNITDATA : RLU_GD_FD_DATA);
      return nullptr;
    }
    r.v_NbOctetNeeded = n;
  } else {
    r.v_NbOctetNeeded = vl_Recount;
  }
  return nullptr;
}
t_State rlu12_02GrrDataReq(t_RtkObject* pp_Object) { return FramesInCountdown(pp_Object, false); }
t_State rlu12_03GrrUnitDataReq(t_RtkObject* pp_Object) { return FramesInCountdown(pp_Object, true); }

// Tells whether a flush touches the frames of the TBF in progress; a flush of both buffers does so
// in either mode.
bool OwnModeFlushed(u8 vp_Which) {
  return vp_Which == RLU_FLUSH_ALL || (vp_Which == RLU_FLUSH_ACK && s_rlu_TbfMngt.v_TbfMode == RLU_MODE_ACK) ||
         (vp_Which == RLU_FLUSH_UNACK && s_rlu_TbfMngt.v_TbfMode == RLU_MODE_UNACK);
}

t_State rlu20_06GrrFlushBufferReq(t_RtkObject* pp_Object) {
  const auto* b = Body<t_rlu_GrrFlushBufferReq>(pp_Object);
  if (b == nullptr || b->v_FrameBufferToFlushed > RLU_FLUSH_UNACK) return nullptr;
  rlu21_01FlushLlcFrameBuffer(b->v_FrameBufferToFlushed);
  // The flush hit the other mode's buffer, so the TBF goes on. While waiting for establishment the
  // count is renewed, as it may have included flushed frames.
  if (!OwnModeFlushed(b->v_FrameBufferToFlushed)) {
    if (CurrentState() == s_rlu_WaitEstablishment) Recount();
    return nullptr;
  }
  // The frames of this TBF are gone, so those already sent are cleared too and the TBF is released
  // normally with cause 0.
  rlu21_13ClearSentLlcBuffer();
  rlu_SendRelease(0);
  Flag_TransferInProgress = false;
  return Abort();
}

// In idle, frames may still wait (a reject gave up only those being sent):
// the flush empties their buffers.
t_State rlu20_25GrrFlushBufferReqInIdle(t_RtkObject* pp_Object) {
  const auto* b = Body<t_rlu_GrrFlushBufferReq>(pp_Object);
  if (b != nullptr && b->v_FrameBufferToFlushed <= RLU_FLUSH_UNACK) rlu21_01FlushLlcFrameBuffer(b->v_FrameBufferToFlushed);
  return nullptr;
}

// In the forbidden state there is no TBF to release, so a flush of the own mode just resets the
// records and counts what is left.
t_State rlu03_01GrrFlushBufferReq(t_RtkObject* pp_Object) {
  const auto* b = Body<t_rlu_GrrFlushBufferReq>(pp_Object);
  if (b == nullptr || b->v_FrameBufferToFlushed > RLU_FLUSH_UNACK) return nullptr;
  rlu21_01FlushLlcFrameBuffer(b->v_FrameBufferToFlushed);
  if (OwnModeFlushed(b->v_FrameBufferToFlushed)) {
    ResetTbf();
    rlu24_ResetResources();
    Recount();
  }
  return nullptr;
}

// ---- contention resolution ----

t_State ContentionFailed() {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  Flag_TransferInProgress = false;
  if (v_rlu_NbBlocksInL1s != 0) rlu_ClearL1s();
  // The first four failures lead to another try; the fifth gives the frames up.
  if (++t.v_NbEstabAttempt > 4) return GiveUp(true);
  return RetryAfterContention();
}

t_State rlu04_00MpPackTxPdchCnf(t_RtkObject* pp_Object) {
  t_Cnf c;
  if (!ReadCnf(pp_Object, &c)) return nullptr;
  // Tested before Confirm, which updates the block states and the send number the test relies on.
  // It holds for the first transmission of block 0 only, so a resent block 0 does not restart
  // T3166.
  bool vl_Bsn0 = false;
  for (u8 i = 0; i < c.n; ++i)
    vl_Bsn0 = vl_Bsn0 || ((c.bsn[i] & 0x7F) == 0 && a_rlu_Vb[0] == RLU_VB_BUILT && s_rlu_BlockBufferMngt.v_VsBsn == 0);
  Confirm(c);
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (vl_Bsn0 && t.v_TlliContention) rlu_StartTimer(RLU_T3166);
  StartT3182IfNeeded();
  // A confirmed transmission shows that the allocation is in use, so the wait for it is over.
  if (s_rlu_ResourceMngt.v_DynamicAlloc) rlu_StopTimer(RLU_T3164);
  // With v_BsCvMax at 6 the limit is 3 * 6 + 9 = 27.
  if (t.v_TlliContention && v_N3104 >= 3u * t.v_BsCvMax + 9) return ContentionFailed();
  rlu18_20PrepareAndSendRlcDataBlocks(Resolved());
  return nullptr;
}

t_State rlu04_01RllWakeUpInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  // The cause is the byte after the header. A message without one counts as 1, RLU_WAKE_SEND, the
  // harmless request to go on sending.
  const u8 vl_Cause = m != nullptr && m->v_Length > sizeof(t_MsgHeader) ? *reinterpret_cast<const u8*>(m + 1) : 1;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (vl_Cause == RLU_WAKE_SEND) {
    if (!rlu18_L1sFull()) rlu18_20PrepareAndSendRlcDataBlocks(Resolved());
    return nullptr;
  }
  // An acknowledgement carrying this mobile's TLLI has been handled. A final one ends the TBF;
  // otherwise sending goes on at the full payload, except when layer 1 is being cleared, where the
  // clear confirmation restarts it.
  if (t.v_TlliContentionResolved) {
    if (t.v_FinalAckReceived) return FinalAckReception();
    if (v_rlu_AckNackNextState != s_rlu_ClearL1sBuffer) {
      Recount();
      rlu18_20PrepareAndSendRlcDataBlocks(1);
    }
    return v_rlu_AckNackNextState;
  }
  if (!t.v_TlliContention) return nullptr;
  // The acknowledgement named another mobile, or none.
  if (v_rlu_NbBlocksInL1s != 0) rlu_ClearL1s();
  ++t.v_NbEstabAttempt;
  StopTimers();
  Flag_TransferInProgress = false;
  // The same limit as in ContentionFailed: the fifth failure gives the frames up and tells LLM and
  // MAC.
  if (t.v_NbEstabAttempt >= 5) {
    rlu21_13ClearSentLlcBuffer();
    GrrStatusInd(0);
    SendToMac(RAL_UP_PACKET_ACCESS_FAILURE_REQ);
    ResetTbf();
    rlu24_ResetResources();
    t.v_NbEstabAttempt = t.v_NbEstabAttemptT3168 = 0;
    return s_rlu_TbfForbidden;
  }
  return RetryAfterContention();
}

// ---- transfer and countdown ----

t_State rlu20_15MpPackTxPdchCnfDuringTransfer(t_RtkObject* pp_Object) {
  t_Cnf c;
  if (!ReadCnf(pp_Object, &c)) return nullptr;
  Confirm(c);
  StartT3182IfNeeded();
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  if (r.v_DynamicAlloc) rlu_StopTimer(RLU_T3164);
  // A prepared resource request is held back until the block it was tied to is confirmed as sent.
  // The search covers at most three entries per timeslot, so 2 timeslots mean the first 6.
  if (r.v_ResourcesToRequest) {
    const u8 vl_Nts = r.v_TimeslotAlloc;
    for (u8 i = 0; i < c.n && i < 3 * vl_Nts; ++i)
      if ((c.bsn[i] & 0x7F) == r.v_BsnOfLastSendBlock) {
        rlu_SendModifyReq(r.v_PriorityToRequest, r.v_PeakthputToRequest, r.v_NbOctetNeeded, r.v_TypeToRequest);
        r.v_ResourcesRequested = true;
        r.v_ResourcesToRequest = false;
        // Kept as the TBF's own values so that a repeat after a rejected modification asks for the
        // same quality of service.
        s_rlu_TbfMngt.v_RadioPriority = r.v_PriorityToRequest;
        s_rlu_TbfMngt.v_PeakThPut = r.v_PeakthputToRequest;
        break;
      }
  }
  rlu18_20PrepareAndSendRlcDataBlocks(1);
  return s_rlu_TbfMngt.v_CountdownValue < 15 ? s_rlu_CountdownProcedure : nullptr;
}

// Confirms without building new blocks, because layer 1 is being emptied and would drop them.
t_State rlu09_01MpPackTxPdchCnf(t_RtkObject* pp_Object) {
  t_Cnf c;
  if (!ReadCnf(pp_Object, &c)) return nullptr;
  Confirm(c);
  StartT3182IfNeeded();
  return nullptr;
}

// The state stays the same here: the countdown ends through an acknowledgement, a timer or an
// abort, not through a sent block.
t_State rlu12_01MpPackTxPdchCnf(t_RtkObject* pp_Object) {
  t_Cnf c;
  if (!ReadCnf(pp_Object, &c)) return nullptr;
  Confirm(c);
  StartT3182IfNeeded();
  rlu18_20PrepareAndSendRlcDataBlocks(Resolved());
  return nullptr;
}

// Either continues sending when layer 1 has room, or carries out what the last acknowledgement
// decided. A final acknowledgement takes precedence over the stored next state.
t_State rlu20_21RllWakeUpInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  const u8 vl_Cause = m != nullptr && m->v_Length > sizeof(t_MsgHeader) ? *reinterpret_cast<const u8*>(m + 1) : 1;
  if (vl_Cause == RLU_WAKE_SEND) {
    if (!rlu18_L1sFull()) rlu18_20PrepareAndSendRlcDataBlocks(Resolved());
    return s_rlu_TbfMngt.v_CountdownValue < 15 ? s_rlu_CountdownProcedure : nullptr;
  }
  if (s_rlu_TbfMngt.v_FinalAckReceived) return FinalAckReception();
  return v_rlu_AckNackNextState;
}

// Resumes after layer 1 has dropped its blocks. Their records are settled first, then sending
// restarts in the state saved by Modify.
t_State rlu09_00MpPackclrPdchCnf(t_RtkObject*) {
  Flag_ClearL1sAlreadySent = false;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  rlu21_32L1sBufferEmpty();
  // Moves the resend position back to the oldest unacknowledged block, since blocks waiting in
  // layer 1 may not have gone out.
  s_rlu_BlockBufferMngt.v_PendingAckBsn = s_rlu_BlockBufferMngt.v_VaBsn;
  if (!t.v_LastBlockSent) t.v_LastBlockBuilt = 0;
  if (t.v_FinalAckReceived) return FinalAckReception();
  rlu18_20PrepareAndSendRlcDataBlocks(Resolved());
  const t_State s = v_rlu_ClearL1sPreviousState;
  // The rebuilt blocks may have started the countdown, in which case the saved transfer state no
  // longer fits.
  if (s == s_rlu_UplinkTransfer && t.v_CountdownValue < 15) return s_rlu_CountdownProcedure;
  return s != nullptr ? s : s_rlu_UplinkTransfer;
}

t_State rlu02_00RalUpTbfReleaseInd(t_RtkObject*) {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  t.v_RalUpTbfReleaseIndReceived = 1;
  Flag_Send_RalUpTBFReleaseRsp = true;
  const t_rlu_LlcCurrentFrame& c = s_rlu_LlcCurrentFrame;
  if (c.p_LlcFramePtr == nullptr) return nullptr;
  // Limits what is left to the rest of the current frame, so later frames wait for another TBF. A
  // size of 100 with index 40 gives 61.
  s_rlu_ResourceMngt.v_NbOctetNeeded = static_cast<s16>(rlu_Head(c.p_LlcFramePtr)->v_Size - c.v_DataIndex + 1);
  return s_rlu_CountdownProcedure;
}

// Cause 2 cleans up without an answer, cause 1 tries again, and any other value, including a
// missing body, reports status 0 to LLM and answers MAC.
t_State rlu20_07RalUpTbfAbortInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpTbfAbortInd>(pp_Object);
  const u8 vl_Cause = b != nullptr ? b->v_AbortCause : 0;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (vl_Cause == 2) {
    Flag_TransferInProgress = false;
    return Abort();
  }
  if (vl_Cause != 1) {
    GrrStatusInd(0);
    Flag_TransferInProgress = false;
    SendToMac(RAL_UP_TBF_ABORT_RSP);
    return Abort();
  }
  ResetN3102AfterCellChange();
  StopTimers();
  rlu24_ResetResources();
  Flag_TransferInProgress = false;
  if (v_rlu_NbBlocksInL1s != 0) rlu_ClearL1s();
  // The fifth abort gives up the waiting frames of this quality of service; frames of another
  // class are still requested.
  if (++t.v_NbEstabAttempt >= 5) {
    const u8 vl_Prio = t.v_RadioPriority, vl_Peak = t.v_PeakThPut;
    ResetTbf();
    t.v_NbEstabAttempt = t.v_NbEstabAttemptT3168 = 0;
    GrrStatusInd(0);
    rlu21_02ResetLlcFrameBuffer();
    rlu21_37ClearLlcFrameSameQoS(vl_Prio, vl_Peak);
    SendToMac(RAL_UP_TBF_ABORT_RSP);
    return RequestTbf(0) ? s_rlu_WaitEstablishment : s_rlu_UplinkIdle;
  }
  rlu21_02ResetLlcFrameBuffer();
  ResetTbf();
  SendToMac(RAL_UP_TBF_ABORT_RSP);
  return RequestTbf(0) ? s_rlu_WaitEstablishment : s_rlu_UplinkIdle;
}

// For a fixed allocation only: T3188 starts here, and its expiry tells MAC that the allocation is
// used up without ending the TBF.
t_State rlu20_18MpPackExhaustAllocInd(t_RtkObject*) {
  if (!s_rlu_ResourceMngt.v_DynamicAlloc) rlu_StartTimer(RLU_T3188);
  return nullptr;
}

// Counts set bits by clearing the lowest one each time: 0x0C gives 2, and 0 gives 0.
u8 TimeslotsOf(u8 vp_Bitmap) {
  u8 n = 0;
  for (u8 v = vp_Bitmap; v != 0; v &= static_cast<u8>(v - 1)) ++n;
  return n;
}

t_State rlu20_19RalUpPdchReleaseIndInTransfer(t_RtkObject* pp_Object) {
  if (const auto* b = Body<t_mac_RalUpPdchReleaseInd>(pp_Object)) rlu18_SetL1sBufferSize(TimeslotsOf(b->v_TimeslotAllocUp));
  return nullptr;
}

t_State Modify(const t_mac_RalUpTbfModifyCnfInd& b) {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  // Blocks waiting in layer 1 were built with the old coding scheme and TFI, so a change of either
  // makes them unusable.
  const bool vl_Changed = (b.v_DataCs & 3) != t.v_DataCs || (b.v_UpTfi & 31) != t.v_Tfi;
  const t_State s = CurrentState();
  // The new resources are saved before the clear, so the blocks rebuilt afterwards use them. With
  // nothing in layer 1, or a clear already under way, saving them is enough.
  if (vl_Changed && v_rlu_NbBlocksInL1s != 0 && s != s_rlu_ClearL1sBuffer) {
    rlu24_03SaveReceivedResources(b);
    rlu_ClearL1s();
    v_rlu_ClearL1sPreviousState = s;
    return s_rlu_ClearL1sBuffer;
  }
  rlu24_03SaveReceivedResources(b);
  return nullptr;
}

t_State rlu20_16RalUpTbfModifyCnf(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpTbfModifyCnfInd>(pp_Object);
  if (b == nullptr) return nullptr;
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  r.v_ResourcesRequested = false;
  // The TBF stays close-ended only if it was so before, the confirmation says type 1 and the
  // allocation is dynamic; every other combination makes it open-ended.
  r.v_OpenEnded = !(!r.v_OpenEnded && b->v_TbfType == 1 && r.v_DynamicAlloc);
  return Modify(*b);
}

t_State rlu20_17RalUpTbfModifyInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpTbfModifyCnfInd>(pp_Object);
  if (b == nullptr) return nullptr;
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  r.v_OpenEnded = !(b->v_TbfType == 1 && !r.v_OpenEnded);
  // A running T3164 starts again so that the changed allocation gets the full waiting time.
  if (Running(RLU_T3164)) rlu_StartTimer(RLU_T3164);
  rlu18_SetL1sBufferSize(TimeslotsOf(b->v_TimeslotAllocUp));
  return Modify(*b);
}

// Counts modification rejects with cause 0x24, apart from the counts for establishment. The fourth
// ends the TBF.
u8 v_rlu_ModifyRejT3168;

t_State rlu20_20RalUpTbfModifyRej(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_Reject>(pp_Object);
  if (b == nullptr) return nullptr;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  if (b->v_RejCause == 0x24) {
    if (++v_rlu_ModifyRejT3168 > 3) {
      if (v_rlu_NbBlocksInL1s != 0) rlu_ClearL1s();
      v_rlu_ModifyRejT3168 = 0;
      Flag_TransferInProgress = false;
      SendToMac(RAL_UP_PACKET_ACCESS_FAILURE_REQ);
      // Saved before the resets below, which overwrite the priority used to pick the frames to
      // drop.
      const u8 vl_Prio = t.v_RadioPriority, vl_Peak = t.v_PeakThPut;
      rlu21_02ResetLlcFrameBuffer();
      rlu21_37ClearLlcFrameSameQoS(vl_Prio, vl_Peak);
      GrrStatusInd(0);
      ResetTbf();
      rlu24_ResetResources();
      StopTimers();
      return s_rlu_TbfForbidden;
    }
    // Repeats the request with the TBF's own values. An open-ended fixed allocation names no size
    // and sends 0.
    rlu_SendModifyReq(t.v_RadioPriority, t.v_PeakThPut, !r.v_DynamicAlloc && r.v_OpenEnded ? 0 : r.v_NbOctetNeeded,
                      t.v_LlPduType);
    return nullptr;
  }
  const u8 b1 = rlu18_Payload(true);
  // Checks whether the data plus one further block can still be counted down. If the value is 15
  // too much is left, so the TBF is released; otherwise it finishes on what it has. The sum is
  // made in 32 bits because it can exceed a signed 16-bit count.
  if (rlu18_04ComputeCVvalue(b1, s32{r.v_NbOctetNeeded} + b1) == 15) {
    Flag_TransferInProgress = false;
    rlu_SendRelease(5);
    return Abort();
  }
  r.v_ResourcesRequested = false;
  return nullptr;
}

t_State rlu20_22RalUpUpdateConfigInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalUpUpdateConfigInd>(pp_Object);
  if (b == nullptr) return nullptr;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  const t_mac_RlcUpParam& p = b->s_RlcUpParam;
  if (p.v_PanDec < 255) {
    t.v_PanDec = p.v_PanDec;
    t.v_PanInc = p.v_PanInc;
    t.v_PanMax = p.v_PanMax;
    if (t.v_PanDec == 0 || t.v_PanInc == 0 || t.v_PanMax == 0) t.v_PanDec = t.v_PanInc = t.v_PanMax = 0;
  }
  const s16 n = s_rlu_ResourceMngt.v_NbOctetNeeded;
  // A new maximum is taken only outside the countdown, because the values already sent were worked
  // out from the old one.
  if (n <= 0 || rlu18_04ComputeCVvalue(rlu18_Payload(Resolved() == 1), n) == 15)
    t.v_BsCvMax = p.v_BsCvMax > 15 ? 15 : p.v_BsCvMax;
  return nullptr;
}

// ---- timers ----

t_State rlu22_13TimerExpiry(t_OperationType vp_Op) {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  // The timers are one-shot, so an expired one is no longer running and its bit must go.
  v_rlu_TimersRunning = static_cast<u8>(v_rlu_TimersRunning & ~TimerBit(vp_Op));
  if (vp_Op == RLU_T3188) {
    SendToMac(RAL_UP_ALLOC_EXHAUSTED_REQ);
    return nullptr;
  }
  if (v_rlu_NbBlocksInL1s != 0) rlu_ClearL1s();
  rlu21_32L1sBufferEmpty();
  // Read before ResetTbf clears it; the T3182 branch below depends on it.
  const bool vl_UnackLast = t.v_ResentLastBlockUnackMode;
  ResetTbf();
  rlu24_ResetResources();
  switch (vp_Op) {
    case RLU_T3164:
    case RLU_T3166:
      Flag_TransferInProgress = false;
      // The limits differ: the fourth attempt ends the series for T3164 and the fifth for T3166.
      // Below the limit the TBF is released and the count is kept for the next access.
      if (++t.v_NbEstabAttempt < (vp_Op == RLU_T3166 ? 5 : 4)) {
        rlu_SendRelease(5);
        return Abort();
      }
      return GiveUp(true);
    case RLU_T3182:
      // With N3102 at 4 and a decrement of 2, the first expiry leaves 2 and releases with cause 5;
      // the second reaches 0 and releases with cause 4.
      v_N3102 = static_cast<s16>(v_N3102 - t.v_PanDec);
      if (v_N3102 < 1) {
        Flag_TransferInProgress = false;
        rlu_SendRelease(4);
        ResetTbf();
        rlu21_02ResetLlcFrameBuffer();
        StopTimers();
        return s_rlu_TbfForbidden;
      }
      // In unacknowledged mode the last block has already been resent without an answer, so the
      // transfer is closed as if it had been acknowledged.
      if (vl_UnackLast) return FinalAckReception();
      Flag_TransferInProgress = false;
      rlu_SendRelease(5);
      return Abort();
    default:  // T3184
      Flag_TransferInProgress = false;
      rlu_SendRelease(4);
      return Abort();
  }
}

t_State TimerExpiry(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_TIMER) return nullptr;
  // The low 16 bits of the timer identity are the operation type it was made from in Timer.
  return rlu22_13TimerExpiry(static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF));
}

t_State rlu20_11PackT3180ExpiryInd(t_RtkObject*) {
  if (v_rlu_NbBlocksInL1s != 0) rlu_ClearL1s();
  rlu21_32L1sBufferEmpty();
  ResetTbf();
  rlu24_ResetResources();
  Flag_TransferInProgress = false;
  rlu_SendRelease(5);
  return Abort();
}

// Reports a message or timer the state has no row for. N is the state number and fills bits 16 and
// up: operation 0x0603 in state 5 gives 0xD1850603.
template <u8 N>
t_State Unexpected(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  const u32 op = m != nullptr ? m->v_OperationType : pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_UNEXPECTED | u32{N} << 16 | op);
  return nullptr;
}

}  // namespace

// ---- shared ----

void rlu_StartTimer(t_OperationType vp_Op) {
  // Stopping first makes the call a restart, so a running timer gets its full time again.
  RtkStopTimer(Timer(vp_Op));
  RtkStartTimer(Timer(vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_RLU), RLU_TIMER_TICKS, RTK_TIMER_ONE_SHOT, 0);
  v_rlu_TimersRunning |= TimerBit(vp_Op);
}
void rlu_StopTimer(t_OperationType vp_Op) {
  RtkStopTimer(Timer(vp_Op));
  v_rlu_TimersRunning = static_cast<u8>(v_rlu_TimersRunning & ~TimerBit(vp_Op));
}

// Sends the process a message to itself, so that the work is done by its own state table and not
// inside the caller. The cause is the first byte after the header, where the wake-up handlers look
// for it.
void rlu_SendWakeUp(u8 vp_Cause) {
  struct {
    t_MsgHeader h;
    u8 cause;
    u8 pad[3];
  } b{};
  b.cause = vp_Cause;
  rtk_SendMsg(Self(), Self(), RLL_WAKE_UP_IND, b);
}

void rlu_ClearL1s() {
  // Several failure paths ask for a clear one after the other; one request is enough until it is
  // confirmed.
  if (Flag_ClearL1sAlreadySent) return;
  Flag_ClearL1sAlreadySent = true;
  t_req q;
  std::memset(&q, 0, sizeof q);
  q.s_Header.s_FsmHeader.v_Length = 12;
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_clr_PDCH_req;
  q.s_Header.s_FsmHeader.s_Transmitter = Self();
  q.s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
  q.s_Header.v_queue_id = L1S_Q_TBF_DATA;
  l1s19_0FifoSend(&q);
}

void rlu_SendModifyReq(u8 vp_Priority, u8 vp_Peak, s16 vp_Octets, u8 vp_Type) {
  t_mac_RalUpTbfModifyReq b;
  std::memset(&b, 0, sizeof b);
  PutBe32(b.v_Tlli, s_rlu_TbfMngt.v_Tlli);
  b.v_RadioPrio = a_rlu_RadioPriorityConversion[vp_Priority < 5 ? vp_Priority : 4];
  b.v_PeakThroughput = vp_Peak;
  rtk_PutBe16(b.v_NbOctetCount, static_cast<u16>(vp_Octets < 0 ? 0 : vp_Octets));
  // Remembered like the size of an establishment request, so the latest request is the one on
  // record.
  s_rlu_ResourceMngt.v_NbOctetRequested = vp_Octets;
  b.v_LlPduType = vp_Type;
  b.v_RepeatIndicator = 0;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_MAC), RAL_UP_TBF_MODIFY_REQ, b);
}

void rlu_SendRelease(u8 vp_Cause) {
  t_mac_Release b;
  std::memset(&b, 0, sizeof b);
  b.v_RelCause = vp_Cause;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_MAC), RAL_UP_TBF_RELEASE_REQ, b);
}

void rlu_SendAckNackReq(const t_rlu_PacketUplinkAckNack& d, u16 vp_Frame, u8 vp_Info, u8 vp_Purpose) {
  t_mac_RalUpUplinkAckNackReq b;
  // 0xFF marks the fields that the message did not supply. The optional parts are written only
  // when present, while the header is cleared separately.
  std::memset(&b, 0xFF, sizeof b);
  std::memset(&b.s_Header, 0, sizeof b.s_Header);
  rtk_PutBe16(b.v_FrameNumber, vp_Frame);
  b.v_UplinkAckNackInfo = vp_Info;
  const t_rlu_FixedAllocParams& f = d.s_FixedAllocParams;
  if (d.v_FixedAllocParamPresent) {
    b.v_TsOverride = f.v_TsOverride;
    b.s_UplinkFixedAllocForL1 = f.s_UplinkFixedAllocForL1;
    b.v_TimeslotAllocUp = f.v_TimeSlotAlloc;
    rtk_PutBe16(b.v_StartingTime, f.v_TbfStartingTime);
  }
  b.v_Alpha = d.v_Alpha;
  if (d.v_TimingAdvPresent) b.s_TA = d.s_TimingAdvance;
  std::memcpy(b.a_Gamma, d.a_Gamma, sizeof b.a_Gamma);
  b.v_UpAckNackPurpose = vp_Purpose;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_MAC), RAL_UP_UPLINK_ACKNACK_REQ, b);
}

void rlu00_00Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_RLU, &vl_Instance);
  s_rlu_TbfMngt = {};
  s_rlu_ResourceMngt = {};
  s_rlu_TestMode = {};
  ResetTbf();
  // Set so that the first establishment answer loads N3102, which starts at 0 and would otherwise
  // give up at the first T3182 expiry.
  s_rlu_TbfMngt.v_CellChange = true;
  Flag_TransferInProgress = Flag_Send_RalUpTBFReleaseRsp = Flag_ClearL1sAlreadySent = false;
  v_N3102 = 0;
  v_N3104 = 0;
  v_rlu_TimersRunning = 0;
  v_rlu_ModifyRejT3168 = 0;
  v_rlu_AckNackNextState = v_rlu_ClearL1sPreviousState = nullptr;
  rlu24_ResetResources();
  rlu21_ResetQueues();
}

// ---- state tables ----

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// A handler that returns a state needs a row with RTK_STATE_FROM_HANDLER, as ROW_RESULT supplies;
// plain ROW names no next state and suits handlers that return nullptr.
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Has no handler, so the message is dropped quietly instead of reaching the default row and being
// reported as unexpected.
#define IGNORE(op) {{nullptr}, nullptr, static_cast<t_OperationType>(op)}
// The listed messages are kept for a later state instead of being handled or lost.
#define DEFER(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
#define DEFAULT(n) {{Unexpected<n>}, nullptr, RTK_OP_DEFAULT}

namespace {
// The TLLI must not change while the network is still matching it, so configuration updates wait
// until contention is resolved.
const t_OperationType ka_DeferContention[] = {RLM_UP_UPDATE_CONFIG_REQ, RAL_UP_UPDATE_CONFIG_IND, RTK_OP_LIST_END};
// Frames, flushes and wake-ups would build or release blocks while layer 1 is being emptied, so
// they wait for the state that follows.
const t_OperationType ka_DeferClear[] = {GRR_DATA_REQ, GRR_UNITDATA_REQ, GRR_FLUSH_BUFFER_REQ, RLM_UP_UPDATE_CONFIG_REQ,
                                         RAL_UP_TBF_RELEASE_IND, RLL_WAKE_UP_IND, RTK_OP_LIST_END};
}  // namespace

// Late answers from MAC and layer 1 about a finished TBF are normal here and are ignored.
const t_OperationDescriptor s_rlu_UplinkIdle[] = {
    ROW_TO(GRR_DATA_REQ, rlu01_00GrrDataReq, RTK_STATE_FROM_HANDLER),
    ROW_TO(GRR_UNITDATA_REQ, rlu01_01GrrUnitdataReq, RTK_STATE_FROM_HANDLER),
    ROW(GRR_FLUSH_BUFFER_REQ, rlu20_25GrrFlushBufferReqInIdle),
    ROW(RAL_UP_MAC_IS_READY_IND, rlu20_03RalUpMacIsReadyInd),
    ROW(RLM_UP_UPDATE_CONFIG_REQ, rlu20_02RlmUpUpdateConfigReq),
    ROW(RAL_UP_TBF_ABORT_IND, rlu20_23RalUpTbfAbortInd),
    ROW_RESULT(RAL_UP_TEST_MODE_IND, rlu01_02RalUpTestModeInd),
    IGNORE(MP_pack_exhaust_alloc_ind), IGNORE(MP_pack_tx_PDCH_cnf),
    ROW(MP_pack_clr_PDCH_cnf, rlu20_24MpPackClrPdchCnf),
    IGNORE(MP_pack_update_TLLI_cnf), IGNORE(RAL_UP_PDCH_RELEASE_IND), IGNORE(RAL_UP_TBF_ESTABLISH_CNF),
    IGNORE(RAL_UP_TBF_ESTABLISH_REJ), IGNORE(RAL_UP_TBF_MODIFY_CNF), IGNORE(RAL_UP_TBF_MODIFY_IND),
    IGNORE(RAL_UP_TBF_MODIFY_REJ), IGNORE(RAL_UP_TBF_RELEASE_IND), IGNORE(0x02AB), IGNORE(0x02B3),
    IGNORE(RAL_UP_UPDATE_CONFIG_IND), IGNORE(RLL_WAKE_UP_IND),
    DEFAULT(RLU_ST_IDLE),
};

// A flush of the frames being requested leads to a release, while an abort from MAC just gets its
// answer because no TBF is running yet.
const t_OperationDescriptor s_rlu_WaitEstablishment[] = {
    ROW(GRR_DATA_REQ, rlu20_04GrrDataReq),
    ROW(GRR_UNITDATA_REQ, rlu20_05GrrUnitDataReq),
    ROW_RESULT(GRR_FLUSH_BUFFER_REQ, rlu20_06GrrFlushBufferReq),
    IGNORE(RAL_UP_MAC_IS_READY_IND),
    ROW(RLM_UP_UPDATE_CONFIG_REQ, rlu20_02RlmUpUpdateConfigReq),
    ROW(RAL_UP_TBF_ABORT_IND, rlu20_23RalUpTbfAbortInd),
    IGNORE(MP_pack_exhaust_alloc_ind), IGNORE(MP_pack_tx_PDCH_cnf),
    ROW(MP_pack_clr_PDCH_cnf, rlu20_24MpPackClrPdchCnf),
    IGNORE(MP_pack_update_TLLI_cnf), IGNORE(RAL_UP_PDCH_RELEASE_IND),
    ROW_RESULT(RAL_UP_TBF_ESTABLISH_CNF, rlu02_02RalUpTbfEstablishCnf),
    ROW_RESULT(RAL_UP_TBF_ESTABLISH_REJ, rlu02_01RalUpTbfEstablishRej),
    IGNORE(RAL_UP_TBF_MODIFY_CNF), IGNORE(RAL_UP_TBF_MODIFY_IND), IGNORE(RAL_UP_TBF_MODIFY_REJ),
    IGNORE(RAL_UP_TBF_RELEASE_IND), IGNORE(0x02AB), IGNORE(0x02B3), IGNORE(RAL_UP_UPDATE_CONFIG_IND),
    IGNORE(RLL_WAKE_UP_IND),
    ROW_RESULT(RLU_T3164, TimerExpiry),
    DEFAULT(RLU_ST_WAIT),
};

const t_OperationDescriptor s_rlu_ContentionResolution[] = {
    ROW(GRR_DATA_REQ, rlu20_04GrrDataReq),
    ROW(GRR_UNITDATA_REQ, rlu20_05GrrUnitDataReq),
    ROW_RESULT(GRR_FLUSH_BUFFER_REQ, rlu20_06GrrFlushBufferReq),
    ROW_RESULT(RAL_UP_TBF_ABORT_IND, rlu20_07RalUpTbfAbortInd),
    ROW(MP_pack_exhaust_alloc_ind, rlu20_18MpPackExhaustAllocInd),
    ROW_RESULT(MP_pack_tx_PDCH_cnf, rlu04_00MpPackTxPdchCnf),
    ROW(MP_pack_clr_PDCH_cnf, rlu20_24MpPackClrPdchCnf),
    IGNORE(MP_pack_update_TLLI_cnf),
    ROW(RAL_UP_PDCH_RELEASE_IND, rlu20_19RalUpPdchReleaseIndInTransfer),
    IGNORE(RAL_UP_TBF_ESTABLISH_CNF), IGNORE(RAL_UP_TBF_ESTABLISH_REJ),
    ROW_RESULT(RAL_UP_TBF_MODIFY_IND, rlu20_17RalUpTbfModifyInd),
    ROW_RESULT(RAL_UP_TBF_RELEASE_IND, rlu02_00RalUpTbfReleaseInd),
    IGNORE(0x02AB), IGNORE(0x02B3),
    ROW_RESULT(RLL_WAKE_UP_IND, rlu04_01RllWakeUpInd),
    ROW_RESULT(RLU_T3164, TimerExpiry), ROW_RESULT(RLU_T3166, TimerExpiry),
    ROW_RESULT(MP_pack_T3180_expiry_ind, rlu20_11PackT3180ExpiryInd),
    ROW_RESULT(RLU_T3182, TimerExpiry), ROW_RESULT(RLU_T3184, TimerExpiry), ROW_RESULT(RLU_T3188, TimerExpiry),
    DEFER(ka_DeferContention),
    DEFAULT(RLU_ST_CONTENTION),
};

// New frames are stored without asking for a TBF. RAL_UP_MAC_IS_READY_IND is the only row that can
// change the state.
const t_OperationDescriptor s_rlu_TbfForbidden[] = {
    ROW(GRR_DATA_REQ, rlu12_02GrrDataReq),
    ROW(GRR_UNITDATA_REQ, rlu12_03GrrUnitDataReq),
    ROW(GRR_FLUSH_BUFFER_REQ, rlu03_01GrrFlushBufferReq),
    ROW_RESULT(RAL_UP_MAC_IS_READY_IND, rlu03_00RalUpMacIsReadyInd),
    ROW(RLM_UP_UPDATE_CONFIG_REQ, rlu20_02RlmUpUpdateConfigReq),
    ROW(RAL_UP_TBF_ABORT_IND, rlu20_23RalUpTbfAbortInd),
    IGNORE(MP_pack_exhaust_alloc_ind), IGNORE(MP_pack_tx_PDCH_cnf),
    ROW(MP_pack_clr_PDCH_cnf, rlu20_24MpPackClrPdchCnf),
    IGNORE(MP_pack_update_TLLI_cnf), IGNORE(RAL_UP_PDCH_RELEASE_IND), IGNORE(RAL_UP_TBF_MODIFY_CNF),
    IGNORE(RAL_UP_TBF_MODIFY_IND), IGNORE(RAL_UP_TBF_MODIFY_REJ), IGNORE(RAL_UP_TBF_RELEASE_IND),
    IGNORE(0x02AB), IGNORE(0x02B3), IGNORE(RAL_UP_UPDATE_CONFIG_IND), IGNORE(RLL_WAKE_UP_IND),
    DEFAULT(RLU_ST_FORBIDDEN),
};

const t_OperationDescriptor s_rlu_UplinkTransfer[] = {
    ROW(GRR_DATA_REQ, rlu20_04GrrDataReq),
    ROW(GRR_UNITDATA_REQ, rlu20_05GrrUnitDataReq),
    ROW_RESULT(GRR_FLUSH_BUFFER_REQ, rlu20_06GrrFlushBufferReq),
    ROW(RLM_UP_UPDATE_CONFIG_REQ, rlu20_02RlmUpUpdateConfigReq),
    ROW_RESULT(RAL_UP_TBF_ABORT_IND, rlu20_07RalUpTbfAbortInd),
    ROW(MP_pack_exhaust_alloc_ind, rlu20_18MpPackExhaustAllocInd),
    ROW_RESULT(MP_pack_tx_PDCH_cnf, rlu20_15MpPackTxPdchCnfDuringTransfer),
    ROW(MP_pack_clr_PDCH_cnf, rlu20_24MpPackClrPdchCnf),
    IGNORE(MP_pack_update_TLLI_cnf),
    ROW(RAL_UP_PDCH_RELEASE_IND, rlu20_19RalUpPdchReleaseIndInTransfer),
    ROW_RESULT(RAL_UP_TBF_MODIFY_CNF, rlu20_16RalUpTbfModifyCnf),
    ROW_RESULT(RAL_UP_TBF_MODIFY_IND, rlu20_17RalUpTbfModifyInd),
    ROW_RESULT(RAL_UP_TBF_MODIFY_REJ, rlu20_20RalUpTbfModifyRej),
    ROW_RESULT(RAL_UP_TBF_RELEASE_IND, rlu02_00RalUpTbfReleaseInd),
    IGNORE(0x02AB), IGNORE(0x02B3),
    ROW(RAL_UP_UPDATE_CONFIG_IND, rlu20_22RalUpUpdateConfigInd),
    ROW_RESULT(RLL_WAKE_UP_IND, rlu20_21RllWakeUpInd),
    ROW_RESULT(RLU_T3166, TimerExpiry),
    ROW_RESULT(MP_pack_T3180_expiry_ind, rlu20_11PackT3180ExpiryInd),
    ROW_RESULT(RLU_T3182, TimerExpiry), ROW_RESULT(RLU_T3184, TimerExpiry), ROW_RESULT(RLU_T3188, TimerExpiry),
    DEFAULT(RLU_ST_TRANSFER),
};

// No row here builds new blocks except the clear confirmation, which restarts the transfer. An
// abort, a reject or a timer can still end the TBF first.
const t_OperationDescriptor s_rlu_ClearL1sBuffer[] = {
    ROW(RLM_UP_UPDATE_CONFIG_REQ, rlu20_02RlmUpUpdateConfigReq),
    ROW_RESULT(RAL_UP_TBF_ABORT_IND, rlu20_07RalUpTbfAbortInd),
    ROW(MP_pack_exhaust_alloc_ind, rlu20_18MpPackExhaustAllocInd),
    ROW(MP_pack_tx_PDCH_cnf, rlu09_01MpPackTxPdchCnf),
    ROW_RESULT(MP_pack_clr_PDCH_cnf, rlu09_00MpPackclrPdchCnf),
    IGNORE(MP_pack_update_TLLI_cnf),
    ROW(RAL_UP_PDCH_RELEASE_IND, rlu20_19RalUpPdchReleaseIndInTransfer),
    ROW_RESULT(RAL_UP_TBF_MODIFY_CNF, rlu20_16RalUpTbfModifyCnf),
    ROW_RESULT(RAL_UP_TBF_MODIFY_IND, rlu20_17RalUpTbfModifyInd),
    ROW_RESULT(RAL_UP_TBF_MODIFY_REJ, rlu20_20RalUpTbfModifyRej),
    IGNORE(0x02AB), IGNORE(0x02B3),
    ROW(RAL_UP_UPDATE_CONFIG_IND, rlu20_22RalUpUpdateConfigInd),
    ROW_RESULT(RLU_T3166, TimerExpiry),
    ROW_RESULT(MP_pack_T3180_expiry_ind, rlu20_11PackT3180ExpiryInd),
    ROW_RESULT(RLU_T3182, TimerExpiry), ROW_RESULT(RLU_T3184, TimerExpiry), ROW_RESULT(RLU_T3188, TimerExpiry),
    DEFER(ka_DeferClear),
    DEFAULT(RLU_ST_CLEAR),
};

// Shares the frame handlers with the forbidden state. A rejected modification is ignored, since
// the remaining blocks are already fixed.
const t_OperationDescriptor s_rlu_CountdownProcedure[] = {
    ROW(GRR_DATA_REQ, rlu12_02GrrDataReq),
    ROW(GRR_UNITDATA_REQ, rlu12_03GrrUnitDataReq),
    ROW_RESULT(GRR_FLUSH_BUFFER_REQ, rlu20_06GrrFlushBufferReq),
    ROW(RLM_UP_UPDATE_CONFIG_REQ, rlu20_02RlmUpUpdateConfigReq),
    ROW_RESULT(RAL_UP_TBF_ABORT_IND, rlu20_07RalUpTbfAbortInd),
    ROW(MP_pack_exhaust_alloc_ind, rlu20_18MpPackExhaustAllocInd),
    ROW(MP_pack_tx_PDCH_cnf, rlu12_01MpPackTxPdchCnf),
    ROW(MP_pack_clr_PDCH_cnf, rlu20_24MpPackClrPdchCnf),
    IGNORE(MP_pack_update_TLLI_cnf),
    ROW(RAL_UP_PDCH_RELEASE_IND, rlu20_19RalUpPdchReleaseIndInTransfer),
    ROW_RESULT(RAL_UP_TBF_MODIFY_CNF, rlu20_16RalUpTbfModifyCnf),
    ROW_RESULT(RAL_UP_TBF_MODIFY_IND, rlu20_17RalUpTbfModifyInd),
    IGNORE(RAL_UP_TBF_MODIFY_REJ),
    ROW_RESULT(RAL_UP_TBF_RELEASE_IND, rlu02_00RalUpTbfReleaseInd),
    IGNORE(0x02AB), IGNORE(0x02B3),
    ROW(RAL_UP_UPDATE_CONFIG_IND, rlu20_22RalUpUpdateConfigInd),
    ROW_RESULT(RLL_WAKE_UP_IND, rlu20_21RllWakeUpInd),
    ROW_RESULT(RLU_T3166, TimerExpiry),
    ROW_RESULT(MP_pack_T3180_expiry_ind, rlu20_11PackT3180ExpiryInd),
    ROW_RESULT(RLU_T3182, TimerExpiry), ROW_RESULT(RLU_T3184, TimerExpiry), ROW_RESULT(RLU_T3188, TimerExpiry),
    DEFAULT(RLU_ST_COUNTDOWN),
};
