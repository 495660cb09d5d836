// The fax adaptor's process: open and close, the T.30 phases in both
// directions (frames, training check, page) and the channel mode change.
#include <cstring>

#include "din3gd.h"
#include "fax0int.h"

namespace {

// The context and its five records, in one kernel block.
struct t_fax_Block {
  // Must stay the first member, because fax12_03Release frees the whole block through the
  // context's own address.
  t_fax s_Fax;
  t_fax_UpHdlc s_UpHdlc;
  t_fax_DnHdlc s_DnHdlc;
  t_fax_UpData s_UpData;
  t_fax_DnData s_DnData;
  t_fax_MsgSync s_MsgSync;
};

const t_MsgHeader* Msg(const t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
const u8* Body(const t_RtkObject* o) { return reinterpret_cast<const u8*>(Msg(o) + 1); }
// v_Length counts the header too, so the header is taken off here. An object that is not a message
// has length 0, and Param and Final then return 0 and false without reading an octet.
u16 BodyLength(const t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return 0;
  const u16 n = Msg(o)->v_Length;
  return n > sizeof(t_MsgHeader) ? static_cast<u16>(n - sizeof(t_MsgHeader)) : u16{0};
}
// The command's parameter and final flag.
u8 Param(const t_RtkObject* o) { return BodyLength(o) >= 1 ? Body(o)[0] : u8{0}; }
bool Final(const t_RtkObject* o) { return BodyLength(o) >= 2 && Body(o)[1] != 0; }

void Respond(u8 vp_Code) { fax11_01AtResponse(vp_Code); }

// Sends 7 for a 7.2 kbit/s user rate whatever the radio rate is. Otherwise v_RadioRate picks the
// entry, and an index above 2 falls back to entry 0.
void ModifyInd() {
  const t_fax& c = *p_fax;
  static const u8 ka_Channel[3] = {3, 11, 19};
  const u8 ch = c.v_7200UserRate ? u8{7} : ka_Channel[c.v_RadioRate < 3 ? c.v_RadioRate : 0];
  fax_SendDsm(FAX_MODIFY_IND, &ch, 1);
}

// vp_Frames counts the full sync frames. fax9_02SendSync adds a short one after them that
// completes the sync word.
void QueueSync(u16 vp_Frames) { fax2_05LinkUpList(fax2_01NewMsg(FAX_UP_SYNC, FAX_UP_FINAL, vp_Frames)); }

// Makes the frame at the head the last one, so that fax9_03SendHdlc closes the stream instead of
// sending flags until another frame is queued.
void FlagHeadFinal() {
  if (p_fax->p_UpMsgRd != nullptr) p_fax->p_UpMsgRd->v_Flag = FAX_UP_FINAL;
}

// Giving frames (+FRH).
const t_OperationDescriptor* fax3_03Frh(u8 vp_Param);
// Taking frames (+FTH).
const t_OperationDescriptor* fax4_02FthReq(u8 vp_Param);

// After a frame was given: the training check follows a final DCS.
const t_OperationDescriptor* AfterGiven() {
  // The low two bits of v_TcfTraSubState follow the radio side: 1 waiting for data, 2 data
  // running, 3 data ended. The value 4 is added once the PC has sent +FRM, so 6 means that data is
  // running and the PC is taking it.
  t_fax& c = *p_fax;
  if (c.v_DnStatusFinalFlag && c.v_DnDataEnable == FAX_TCF_ENABLE) {
    c.v_TcfTraSubState = static_cast<u8>(c.v_TcfTraSubState + 1);
    return s_fax_TcfTra;
  }
  return s_fax_Idle;
}

// Gives the PC the oldest stored frame, or waits in s_fax_BcsTra for one to arrive. Only carrier 3
// is accepted; another value ends the command and leaves the stored frames in place.
const t_OperationDescriptor* fax3_03Frh(u8 vp_Param) {
  t_fax& c = *p_fax;
  if (vp_Param != 3) {
    Respond(FAX_FCERROR_RESPONSE);
    return s_fax_Idle;
  }
  // This has to run before a frame is given: fax3_04SendHdlcFrame sends CONNECT itself when it
  // finds substate 1, then overwrites the substate. From 4 the CONNECT goes out here, and 5 keeps
  // a repeated +FRH from sending it again.
  switch (c.v_BcsTraSubState) {
    case 0: c.v_BcsTraSubState = 1; break;
    case 2: c.v_BcsTraSubState = 3; break;
    case 4:
      c.v_BcsTraSubState = 5;
      Respond(FAX_CONNECT_RESPONSE);
      break;
    case 3:
    case 5: break;
    default: fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_FRH_SUB); break;
  }
  // The frame is unlinked before its memory goes back. When the list runs empty the tail is
  // cleared as well, or StoreFrame would append to a released entry.
  if (t_fax_DnStatusStore* d = c.p_DnStatusMsgRd) {
    fax3_04SendHdlcFrame(d->p_HdlcFrame, d->v_Length);
    c.p_DnStatusMsgRd = d->p_DnStatusMsgNext;
    if (c.p_DnStatusMsgRd == nullptr) c.p_DnStatusMsgWr = nullptr;
    RtkReleaseMemory(d->p_HdlcFrame);
    RtkReleaseMemory(d);
    return AfterGiven();
  }
  // Nothing is stored. After a non-final frame more must follow, so the command stays open. After
  // a final one the PC gets NO CARRIER, and clearing the flag lets the next +FRH wait for a new
  // frame.
  if (!c.v_DnStatusFinalFlag) return s_fax_BcsTra;
  c.v_DnStatusFinalFlag = false;
  Respond(FAX_NO_CARRIER_RESPONSE);
  return s_fax_Idle;
}

// The PC turns to sending, so frames stored for it are out of date and are dropped, even when the
// carrier is then refused. Substate 2 makes the next +FRH go to 3.
const t_OperationDescriptor* fax4_02FthReq(u8 vp_Param) {
  t_fax& c = *p_fax;
  c.v_DnStatusFinalFlag = false;
  c.v_BcsTraSubState = 2;
  fax2_06FlushDnStatus();
  if (vp_Param == 3) {
    Respond(FAX_CONNECT_RESPONSE);
    return s_fax_BcsRec;
  }
  Respond(FAX_ERROR_RESPONSE);
  return s_fax_Idle;
}

// Leaving a page or a training check for +FRH or +FTH.
const t_OperationDescriptor* FrhOrFth(const t_RtkObject* o) {
  return Msg(o)->v_OperationType == FAX_FRH_REQ ? fax3_03Frh(Param(o)) : fax4_02FthReq(Param(o));
}

// The stored frame at the tail of the list.
void StoreFrame(const t_RtkObject* o) {
  // The body is a length octet followed by the frame. A body of 5 octets can carry a length of up
  // to 4; a larger length, or one above FAX_T30_MAX, drops the frame. So does a failed allocation,
  // and the entry already obtained is then released.
  t_fax& c = *p_fax;
  const u16 n = BodyLength(o);
  if (n < 1) return;
  const u8 len = Body(o)[0];
  if (len > FAX_T30_MAX || len + 1u > n) return;
  auto* d = static_cast<t_fax_DnStatusStore*>(RtkGetMemory(sizeof(t_fax_DnStatusStore)));
  if (d == nullptr) return;
  d->p_HdlcFrame = static_cast<u8*>(RtkGetMemory(static_cast<u16>(len + 2)));
  if (d->p_HdlcFrame == nullptr) {
    RtkReleaseMemory(d);
    return;
  }
  std::memcpy(d->p_HdlcFrame, Body(o) + 1, len);
  d->v_Length = len;
  d->p_DnStatusMsgNext = nullptr;
  // A null tail means an empty list, so the new entry becomes the head as well.
  if (c.p_DnStatusMsgWr != nullptr)
    c.p_DnStatusMsgWr->p_DnStatusMsgNext = d;
  else
    c.p_DnStatusMsgRd = d;
  c.p_DnStatusMsgWr = d;
}

// ---------------------------------------------------------------- training check to the PC

void DeliverTcf() {
  // p_RdTcf and p_WrTcf are offsets into a buffer that is filled once, not a ring. With 40 read
  // and 100 written, 60 octets go to the PC and the read offset becomes 100.
  t_fax& c = *p_fax;
  if (p_fax_DownlinkTCFBuffer == nullptr || c.p_WrTcf > FAX_TCF_BUFFER) return;
  // One reading of the offset serves both the length and the new read position, so octets that
  // arrive meanwhile are left for the next call.
  const u32 w = c.p_WrTcf;  // written by the interrupt
  if (w > c.p_RdTcf) fax11_08Write(p_fax_DownlinkTCFBuffer + c.p_RdTcf, static_cast<u16>(w - c.p_RdTcf));
  c.p_RdTcf = w;
}

// Callers run DeliverTcf first, since the offsets are set back to 0 here and undelivered octets
// would be lost. DLE ETX has to follow the last data and precede NO CARRIER.
const t_OperationDescriptor* FinishTcf() {
  t_fax& c = *p_fax;
  fax11_08Write(a_fax_DleEtx, 2);
  Respond(FAX_NO_CARRIER_RESPONSE);
  c.v_TcfTraSubState = 0;
  c.v_DnDataEnable = FAX_DISABLE;
  c.p_RdTcf = c.p_WrTcf = 0;
  return s_fax_Idle;
}

}  // namespace

// ---------------------------------------------------------------- frames to the PC

void fax3_09DcsFrameAnalyse(const u8* pp_Fcf, u8 vp_Left) {
  // pp_Fcf points at the frame's third octet, so index 2 is the second octet of the DCS
  // information. Its two rate bits are compared with v_DcsSpeedField: 0 for 2400, 8 for 4800, 4
  // for 9600, while 12 means 7200.
  t_fax& c = *p_fax;
  if (vp_Left < 3) return;  // no DCS bits 9 to 16
  const u8 code = pp_Fcf[2] & 0x0C;
  c.v_7200UserRate = code == 12;
  if (code == c.v_DcsSpeedField) {
    c.v_CMMPending = 0;
    return;
  }
  // A 9600 channel also carries 7200, so code 12 needs a new user rate but no channel change.
  if (c.v_RadioRate == FAX_9600_BPS && (code == 4 || code == 12)) {
    c.v_NewUserRate = 1;
    c.v_CMMPending = 0;
    return;
  }
  // The channel must change. v_CMMPending counts two events that may come in either order, this
  // DCS and fax12_05Modify, so 1 means one of them is still awaited and 2 that both have happened.
  c.v_CMMPending = static_cast<u8>(c.v_CMMPending + 1);
  c.v_NewUserRate = 1;
}

// Passes one received frame to the PC with DLE doubling, an end mark and a result code. It also
// records whether the frame was final and whether it was a DCS, which AfterGiven uses to choose
// the next state.
void fax3_04SendHdlcFrame(const u8* p, u8 n) {
  t_fax& c = *p_fax;
  // The check runs over the frame together with its FCS octets. The word is set back to 0xFFFF
  // afterwards because both directions share it.
  c.v_FcsWord = 0xFFFF;
  fax11_02FcsCalculation(p, n);
  bool vl_Good = fax11_03FcsCheck();
  c.v_FcsWord = 0xFFFF;
  c.v_DnStatusFinalFlag = n > 1 && (p[1] & 0x10) != 0;
  // The shift drops the lowest bit, so 0x82 and 0x83 both count as DCS.
  const bool vl_Dcs = n > 2 && (p[2] >> 1) == 0x41;
  if (vl_Dcs) {
    c.v_DnDataEnable = FAX_TCF_ENABLE;
    fax3_09DcsFrameAnalyse(p + 2, static_cast<u8>(n - 2));
  } else if (c.v_Origination == DSM_MOC && n > 2 && (p[2] & 0x0E) == 0x0E) {
    // On an MOC call a frame with these three bits set is answered with ERROR even when its FCS is
    // right. Its octets are still delivered.
    vl_Good = false;
  }
  if (c.v_BcsTraSubState == 1) Respond(FAX_CONNECT_RESPONSE);
  // After a final frame the next +FRH takes the substate from 2 to 3, after any other from 0 to 1.
  c.v_BcsTraSubState = c.v_DnStatusFinalFlag ? 2 : 0;
  // A DCS that needs a channel change is withheld from the PC: neither its octets nor a result
  // code go out, though the flags and the substate are already updated.
  if (c.v_CMMPending != 0 && vl_Dcs) return;
  // Sized for a frame in which each octet is a DLE and is doubled, plus the closing DLE ETX.
  // Callers must therefore keep n within FAX_T30_MAX.
  u8 a[2 * FAX_T30_MAX + 2];
  u16 w = fax10_17AddTransp(p, n, a);
  a[w++] = DLE;
  a[w++] = ETX;
  fax11_08Write(a, w);
  Respond(vl_Good ? FAX_OK_RESPONSE : FAX_ERROR_RESPONSE);
}

// ---------------------------------------------------------------- rows

const t_OperationDescriptor* fax12_01OpenReq(t_RtkObject* o) {
  if (BodyLength(o) < sizeof(t_dsm_Service)) return nullptr;
  t_dsm_Service s;
  std::memcpy(&s, Body(o), sizeof s);
  u8 vl_Rate, vl_Factor, vl_Field;
  // The factor is the rate divided by 2400, and the field is the code that fax3_09DcsFrameAnalyse
  // compares. fax12_05Modify sets the same three values and must be kept in step.
  switch (s.v_UserRate) {
    case DSM_UR_2400_BPS: vl_Rate = FAX_2400_BPS, vl_Factor = 1, vl_Field = 0; break;
    case DSM_UR_4800_BPS: vl_Rate = FAX_4800_BPS, vl_Factor = 2, vl_Field = 8; break;
    case DSM_UR_9600_BPS: vl_Rate = FAX_9600_BPS, vl_Factor = 4, vl_Field = 4; break;
    default: fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_RATE); return nullptr;
  }
  if (s.v_Origination != DSM_MOC && s.v_Origination != DSM_MTC) {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_ORIGIN);
    return nullptr;
  }
  // Both blocks are obtained before any global is touched, so a failed open frees whichever one it
  // got and leaves no half-built context behind.
  auto* b = static_cast<t_fax_Block*>(RtkGetMemory(sizeof(t_fax_Block)));
  u8* pl_Tcf = static_cast<u8*>(RtkGetMemory(FAX_TCF_BUFFER));
  if (b == nullptr || pl_Tcf == nullptr) {
    if (b) RtkReleaseMemory(b);
    if (pl_Tcf) RtkReleaseMemory(pl_Tcf);
    return nullptr;
  }
  // Fields not set below rely on this zero: empty queues, substates at 0 and no mode change
  // pending.
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  t_fax& c = b->s_Fax;
  c.p_UpHdlc = &b->s_UpHdlc;
  c.p_DnHdlc = &b->s_DnHdlc;
  c.p_UpData = &b->s_UpData;
  c.p_DnData = &b->s_DnData;
  c.p_MsgSync = &b->s_MsgSync;
  c.v_RadioState = FAX_SYNC;
  c.v_SADn = 1;
  c.s_FthTimer = {5000, false, false};
  c.s_MsgTraTimer = {5000, false, false};
  c.s_FtmTimer = {5000, false, false};
  c.s_RndTripTimer = {300, false, false};
  c.v_RadioRate = vl_Rate;
  c.v_SpeedFactor = vl_Factor;
  c.v_DcsSpeedField = vl_Field;
  c.v_Origination = s.v_Origination;
  p_fax_DownlinkTCFBuffer = pl_Tcf;
  v_fax_CmdParam = 0;
  v_fax_State = FAX_AT;
  v_fax_AtParsingState = FAX_WAIT_A;
  v_fax_T30ParsingState = FAX_WAIT_FF;
  v_fax_T30Indice = 0;
  // Published once the fields are filled in, because the uplink interrupt reads this pointer. It
  // must still precede the two init calls, as fax9_10UpInit works through p_fax.
  p_fax = &c;
  fax9_10UpInit();
  fax10_16DnInit();
  // An MOC call starts as if +FRH had already been accepted, waiting for the first frame. An MTC
  // call starts by taking frames from the PC.
  c.v_BcsTraSubState = s.v_Origination == DSM_MOC ? 3 : 2;
  const u8 ok = 1;
  fax_SendDsm(FAX_OPEN_CNF, &ok, 1);
  return s.v_Origination == DSM_MOC ? s_fax_BcsTra : s_fax_BcsRec;
}

// Everything the context holds goes back: the queues, a frame being
// received, the training-check buffer, the context with its records.
void fax12_03Release() {
  // A second call finds no context and returns.
  t_fax* c = p_fax;
  if (c == nullptr) return;
  // Timers and queues are dealt with while p_fax is still set, since the calls take no context
  // argument.
  for (t_OperationType t : {FAX_RND_TRIP_TIMER, FAX_MSG_TRA_TIMER, FAX_FTH_TIMER, FAX_FTM_TIMER, FAX_MTC_CONNECT_TIMER})
    fax11_07StopTimer(t);
  fax2_07FlushUp();
  fax2_06FlushDnStatus();
  // With interrupts off the pointer changes between two frames, so fax9_01Up sees either the whole
  // context or none. Memory goes back only after that.
  const u32 s = mc_rtk_save_disable_int();
  p_fax = nullptr;
  mc_rtk_restore_int(s);
  if (c->p_DnHdlc->p_HdlcFrame != nullptr) RtkReleaseMemory(c->p_DnHdlc->p_HdlcFrame);
  if (p_fax_DownlinkTCFBuffer != nullptr) RtkReleaseMemory(p_fax_DownlinkTCFBuffer);
  p_fax_DownlinkTCFBuffer = nullptr;
  RtkReleaseMemory(c);  // the block starts with the context
}

const t_OperationDescriptor* fax12_02CloseReq(t_RtkObject*) {
  fax12_03Release();
  return s_fax_Close;
}

// Answers on the last of a series: without the final flag in the second body octet nothing is
// sent.
const t_OperationDescriptor* fax0_FrsFts(t_RtkObject* o) {
  if (Final(o)) Respond(FAX_OK_RESPONSE);
  return nullptr;
}

const t_OperationDescriptor* fax0_Unexpected(t_RtkObject*) {
  fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_UNEXPECTED);
  return nullptr;
}

const t_OperationDescriptor* fax0_Ignore(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* fax0_Error(t_RtkObject*) {
  Respond(FAX_ERROR_RESPONSE);
  return nullptr;
}

const t_OperationDescriptor* fax1_Process(t_RtkObject*) {
  fax1_0DoProcessing();
  return nullptr;
}

// s_fax_Idle
const t_OperationDescriptor* fax5_01StoreFrame(t_RtkObject* o) {
  StoreFrame(o);
  return nullptr;
}
const t_OperationDescriptor* fax5_02Frh(t_RtkObject* o) { return fax3_03Frh(Param(o)); }
const t_OperationDescriptor* fax5_03Fth(t_RtkObject* o) { return fax4_02FthReq(Param(o)); }

// Queues the page announcement, which repeats until another message stands behind it. CONNECT is
// not sent yet; fax8_10SendData does that.
const t_OperationDescriptor* fax8_01FtmReq(t_RtkObject* o) {
  t_fax& c = *p_fax;
  c.v_DnStatusFinalFlag = false;
  if (!fax11_05CheckDataCarrier(Param(o))) {
    Respond(FAX_ERROR_RESPONSE);
    return s_fax_Idle;
  }
  fax2_05LinkUpList(fax2_01NewMsg(FAX_UP_MSG_REC, FAX_UP_FINAL, 0));
  fax11_04StartTimer(FAX_MSG_TRA_TIMER);
  c.v_RadioState = FAX_MSG_REC;
  return s_fax_MsgRec;
}

// s_fax_BcsTra
const t_OperationDescriptor* fax6_01GiveNow(t_RtkObject* o) {
  const u16 n = BodyLength(o);
  if (n < 1 || Body(o)[0] > FAX_T30_MAX || Body(o)[0] + 1u > n) return nullptr;
  fax3_04SendHdlcFrame(Body(o) + 1, Body(o)[0]);
  return AfterGiven();
}
// A repeated +FRH for carrier 3 leaves the wait as it is; another carrier ends it.
const t_OperationDescriptor* fax6_02Frh(t_RtkObject* o) {
  if (Param(o) == 3) return nullptr;
  Respond(FAX_FCERROR_RESPONSE);
  return s_fax_Idle;
}
const t_OperationDescriptor* fax6_03Fth(t_RtkObject* o) {
  p_fax->v_RadioState = FAX_SYNC;
  fax10_09HdlcInit();
  return fax4_02FthReq(Param(o));
}

// s_fax_BcsRec
const t_OperationDescriptor* fax4_01T30(t_RtkObject* o) {
  // Turns a frame from the PC into an uplink message with its FCS appended. A non-final frame is
  // answered with CONNECT here, while the OK for a final one comes from fax9_03SendHdlc once its
  // octets are coded.
  t_fax& c = *p_fax;
  const u16 bl = BodyLength(o);
  if (bl < sizeof(t_fax_T30DataReq) - sizeof(t_MsgHeader)) return nullptr;
  const auto* r = reinterpret_cast<const t_fax_T30DataReq*>(Msg(o));
  const u8 n = r->v_Length;
  if (n < 1 || n > FAX_T30_MAX) {
    Respond(FAX_ERROR_RESPONSE);
    return nullptr;
  }
  t_fax_UpMsg* m = fax2_01NewMsg(FAX_UP_STATUS, FAX_UP_FINAL, static_cast<u16>(n + 2));
  // The octets get a block of their own, with two extra for the FCS, because the interrupt reads
  // them after this handler has returned.
  u8* d = static_cast<u8*>(RtkGetMemory(static_cast<u16>(n + 2)));
  if (m == nullptr || d == nullptr) {
    if (m) RtkReleaseMemory(m);
    if (d) RtkReleaseMemory(d);
    Respond(FAX_ERROR_RESPONSE);
    return nullptr;
  }
  std::memcpy(d, r->a_Data, n);
  c.v_FcsWord = 0xFFFF;
  fax11_02FcsCalculation(d, n);
  // The FCS is sent complemented, high octet first. A word of 0x1234 gives 0xEDCB, so 0xED is
  // looked up for d[n] and 0xCB for d[n + 1].
  const u16 f = static_cast<u16>(0xFFFF - c.v_FcsWord);
  d[n] = FAX_REVERSE[f >> 8];
  d[n + 1] = FAX_REVERSE[f & 0xFF];
  c.v_FcsWord = 0xFFFF;
  // p_DataPtr moves along as fax9_09GetHdlcByte takes octets, while p_Data keeps the start of the
  // block.
  m->p_Data = m->p_DataPtr = d;
  const bool vl_Final = n > 1 && (d[1] & 0x10) != 0;
  c.v_UpStatusFinalFlag = vl_Final;
  m->v_Flag = vl_Final ? FAX_UP_FINAL : FAX_UP_NOT_FINAL;
  const bool vl_Dcs = n > 2 && (d[2] >> 1) == 0x41;
  c.v_UpStatusDcsDetect = vl_Dcs;
  if (vl_Dcs) fax3_09DcsFrameAnalyse(d + 2, static_cast<u8>(n - 2));
  // Linked last: from here the interrupt may take the message, so its flag and data must be
  // complete.
  fax2_05LinkUpList(m);
  if (!vl_Final) {
    Respond(FAX_CONNECT_RESPONSE);
    // Limits the wait for the PC's next frame; fax7_03FthTimer handles the expiry.
    fax11_04StartTimer(FAX_FTH_TIMER);
    return nullptr;
  }
  // A final DCS is followed by the training check, with four full sync frames between them.
  if (vl_Dcs) {
    QueueSync(4);
    c.v_TcfRecSubState = 1;
    return s_fax_TcfRec;
  }
  return s_fax_Idle;
}
// The PC stops sending without a final frame, so the one at the head has to close the stream
// before the direction turns.
const t_OperationDescriptor* fax7_02Frh(t_RtkObject* o) {
  FlagHeadFinal();
  fax11_07StopTimer(FAX_FTH_TIMER);
  fax9_12HdlcInit();
  return fax3_03Frh(Param(o));
}
const t_OperationDescriptor* fax7_03FthTimer(t_RtkObject*) {
  FlagHeadFinal();
  fax9_12HdlcInit();
  Respond(FAX_ERROR_RESPONSE);
  return s_fax_Idle;
}
const t_OperationDescriptor* fax7_04MtcConnect(t_RtkObject*) {
  Respond(FAX_CONNECT_RESPONSE);
  return nullptr;
}

// s_fax_TcfTra
const t_OperationDescriptor* fax5_10DataStart(t_RtkObject*) {
  t_fax& c = *p_fax;
  if (c.v_TcfTraSubState == 1 || c.v_TcfTraSubState == 5) {
    c.v_TcfTraSubState = static_cast<u8>(c.v_TcfTraSubState + 1);
    if (c.v_TcfTraSubState == 6) {
      Respond(FAX_CONNECT_RESPONSE);
      DeliverTcf();
    }
  } else {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFTRA_START);
  }
  return nullptr;
}
// From 6 the check is complete and is closed at once. From 2 it becomes 3, and the buffer is held
// until +FRM.
const t_OperationDescriptor* fax5_11DataEnd(t_RtkObject*) {
  t_fax& c = *p_fax;
  if (c.v_TcfTraSubState == 2 || c.v_TcfTraSubState == 6) {
    c.v_TcfTraSubState = static_cast<u8>(c.v_TcfTraSubState + 1);
    if (c.v_TcfTraSubState == 7) {
      DeliverTcf();
      return FinishTcf();
    }
  } else {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFTRA_END);
  }
  return nullptr;
}
const t_OperationDescriptor* fax5_12Frm(t_RtkObject* o) {
  t_fax& c = *p_fax;
  c.v_DnStatusFinalFlag = false;
  if (!fax11_05CheckDataCarrier(Param(o))) {
    Respond(FAX_FCERROR_RESPONSE);
    c.v_TcfTraSubState = 0;
    c.v_DnDataEnable = FAX_DISABLE;
    return s_fax_Idle;
  }
  // With a channel change pending this training check is abandoned, and the PC gets no answer to
  // its +FRM.
  if (c.v_CMMPending != 0) {
    c.v_TcfTraSubState = 0;
    c.v_DnDataEnable = FAX_DISABLE;
    return s_fax_Idle;
  }
  switch (c.v_TcfTraSubState) {
    case 0:
    case 5:
    case 6:
    case 7: Respond(FAX_ERROR_RESPONSE); return nullptr;
    case 1:
    case 2:
    case 3:
      // Adding 4 keeps the radio side's progress: 1 becomes 5 and still waits for data, 2 becomes
      // 6 and starts delivery, 3 becomes 7 and delivers and finishes in this one call.
      c.v_TcfTraSubState = static_cast<u8>(c.v_TcfTraSubState + 4);
      if (c.v_TcfTraSubState >= 6) {
        Respond(FAX_CONNECT_RESPONSE);
        DeliverTcf();
      }
      if (c.v_TcfTraSubState == 7) return FinishTcf();
      return nullptr;
    default: fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFTRA_FRM); return nullptr;
  }
}
const t_OperationDescriptor* fax5_13Process(t_RtkObject*) {
  const u8 s = p_fax->v_TcfTraSubState;
  if (s >= 1 && s <= 3)
    fax1_0DoProcessing();
  else if (s >= 5 && s <= 7)
    DeliverTcf();
  else
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFTRA_PROCESS);
  return nullptr;
}
const t_OperationDescriptor* fax5_14Frh(t_RtkObject* o) {
  t_fax& c = *p_fax;
  // Without a stored frame the state is kept. NO CARRIER is sent once, as the flag is cleared with
  // it.
  if (c.p_DnStatusMsgRd == nullptr) {
    c.p_DnStatusMsgWr = nullptr;
    if (c.v_DnStatusFinalFlag) {
      c.v_DnStatusFinalFlag = false;
      Respond(FAX_NO_CARRIER_RESPONSE);
    }
    return nullptr;
  }
  c.v_TcfTraSubState = 0;
  c.v_RadioState = FAX_SYNC;
  fax10_15DataInit();
  return fax3_03Frh(Param(o));
}
const t_OperationDescriptor* fax5_15Fth(t_RtkObject* o) {
  t_fax& c = *p_fax;
  c.v_TcfTraSubState = 0;
  c.v_RadioState = FAX_SYNC;
  fax10_15DataInit();
  return fax4_02FthReq(Param(o));
}

// s_fax_TcfRec
const t_OperationDescriptor* fax6_10Ftm(t_RtkObject* o) {
  t_fax& c = *p_fax;
  // At 1 the channel change is half done, so the carrier is kept and nothing is answered; on an
  // MOC call fax12_05Modify later sends the command again. At 2 both halves are done and the
  // command goes on.
  switch (c.v_CMMPending) {
    case 1:
      c.v_CMMParam = Param(o);
      c.v_CMMPending = 5;
      return nullptr;
    case 2: c.v_CMMPending = 0; break;
    case 0: break;
    default:
      // A second +FTM while the change is awaited: not taken.
      fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFREC_FTM);
      return nullptr;
  }
  if (!fax11_05CheckDataCarrier(Param(o))) {
    Respond(FAX_ERROR_RESPONSE);
    return nullptr;
  }
  switch (c.v_TcfRecSubState) {
    case 1:
    case 2:
      fax2_05LinkUpList(fax2_01NewMsg(FAX_UP_TCF, FAX_UP_FINAL, 75));
      // Two parties have to finish, in either order. Steps of 4 follow the PC's data: 5 waiting, 9
      // reading, 13 ended. A step of 1 records that the radio side is done, so 5, 9 and 13 become
      // 6, 10 and 14.
      c.v_TcfRecSubState = static_cast<u8>(c.v_TcfRecSubState + 4);
      Respond(FAX_CONNECT_RESPONSE);
      fax11_04StartTimer(FAX_FTM_TIMER);
      break;
    case 0: case 5: case 6: case 9: case 10: case 13: case 14: Respond(FAX_ERROR_RESPONSE); break;
    default: fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFREC_FTM); break;
  }
  return nullptr;
}
const t_OperationDescriptor* fax6_11Process(t_RtkObject*) {
  t_fax& c = *p_fax;
  const u8 s = c.v_TcfRecSubState;
  switch (s) {
    case 1:
    case 2: fax1_0DoProcessing(); return nullptr;
    case 5:
    case 6:
      if (dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP) > 0) c.v_TcfRecSubState = static_cast<u8>(s + 4);
      return nullptr;
    case 9:
    case 10:
      if (dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP) > 0) {
        c.v_TcfRecTimeOut = 0;
        u8 a[FAX_TCF_DRAIN];
        u8 vl_Last[2] = {0, 0};
        // The PC's training data is read and thrown away, at most 450 octets a call, since
        // fax9_06SendTcf generates its own zeros. Just the last two octets are kept, to recognise
        // DLE ETX.
        for (u16 left = 450; left > 0;) {
          const u16 n = dsm3_01ReadData(a, left < sizeof a ? left : u16{sizeof a}, DSM_BUFFER_TYPE_UP);
          if (n == 0) break;
          if (n >= 2) {
            vl_Last[0] = a[n - 2];
          } else {
            // A piece of one octet moves the earlier last octet down, so a DLE ETX split between
            // two pieces is still found.
            vl_Last[0] = vl_Last[1];
          }
          vl_Last[1] = a[n - 1];
          left = static_cast<u16>(left - n);
        }
        if (vl_Last[0] == DLE && vl_Last[1] == ETX) c.v_TcfRecSubState = static_cast<u8>(s + 4);
      } else if (c.v_TcfRecTimeOut == 4) {
        c.v_TcfRecTimeOut = 0;
        c.v_TcfRecSubState = static_cast<u8>(s + 4);
      } else {
        ++c.v_TcfRecTimeOut;
      }
      if (c.v_TcfRecSubState == 14) {
        c.v_TcfRecSubState = 0;
        fax11_07StopTimer(FAX_FTM_TIMER);  // else it would end the next page
        Respond(FAX_OK_RESPONSE);
        return s_fax_Idle;
      }
      return nullptr;
    // The PC has finished; fax6_12TcfEnd gives the OK when the radio side ends.
    case 13: return nullptr;
    default: fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFREC_PROCESS); return nullptr;
  }
}
const t_OperationDescriptor* fax6_12TcfEnd(t_RtkObject*) {
  t_fax& c = *p_fax;
  switch (c.v_TcfRecSubState) {
    case 5:
    case 9: c.v_TcfRecSubState = static_cast<u8>(c.v_TcfRecSubState + 1); return nullptr;
    case 13:
      c.v_TcfRecSubState = 0;
      Respond(FAX_OK_RESPONSE);
      fax11_07StopTimer(FAX_FTM_TIMER);
      return s_fax_Idle;
    default: fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_TCFREC_END); return nullptr;
  }
}
const t_OperationDescriptor* fax6_13FtmTimer(t_RtkObject*) {
  p_fax->v_TcfRecSubState = 0;
  fax9_11NextMsg();
  return s_fax_Idle;
}
const t_OperationDescriptor* fax6_14FrhFth(t_RtkObject* o) {
  p_fax->v_TcfRecSubState = 0;
  fax11_07StopTimer(FAX_FTM_TIMER);
  fax9_11NextMsg();
  return FrhOrFth(o);
}

// s_fax_MsgTra (also the announcement and +FRM in s_fax_Idle)
void QueueMsgTra() {
  fax2_05LinkUpList(fax2_01NewMsg(FAX_UP_MSG_TRA, FAX_UP_FINAL, 0));
  p_fax->v_DnDataEnable = FAX_DATA_ENABLE;
}
// Bit 1 of v_MsgTraSubState records the announcement and bit 0 the PC's +FRM. At 3 both are there
// and the answer is queued. A repeated announcement finds a value above 1 and changes nothing.
const t_OperationDescriptor* fax7_10MsgRecReq(t_RtkObject*) {
  t_fax& c = *p_fax;
  if (c.v_MsgTraSubState <= 1) {
    c.v_MsgTraSubState = static_cast<u8>(c.v_MsgTraSubState + 2);
    if (c.v_MsgTraSubState == 3) {
      QueueMsgTra();
      fax11_04StartTimer(FAX_RND_TRIP_TIMER);
    }
  }
  return s_fax_MsgTra;
}
const t_OperationDescriptor* fax7_11Frm(t_RtkObject* o) {
  t_fax& c = *p_fax;
  c.v_DnStatusFinalFlag = false;
  if (!fax11_05CheckDataCarrier(Param(o))) {
    Respond(FAX_FCERROR_RESPONSE);
    return c.v_MsgTraSubState == 0 ? s_fax_Idle : s_fax_MsgTra;
  }
  // Bit 0 is already set, so this is a second +FRM for the same page.
  if (c.v_MsgTraSubState & 1) {
    Respond(FAX_ERROR_RESPONSE);
    return s_fax_MsgTra;
  }
  // Cleared after sending, so a new user rate is indicated once.
  if (c.v_NewUserRate) {
    ModifyInd();
    c.v_NewUserRate = 0;
  }
  c.v_MsgTraSubState = static_cast<u8>(c.v_MsgTraSubState + 1);
  if (c.v_MsgTraSubState == 3) {
    // The page is taken after the round trip whichever came first.
    QueueMsgTra();
    fax11_04StartTimer(FAX_RND_TRIP_TIMER);
  }
  return s_fax_MsgTra;
}
const t_OperationDescriptor* fax7_12RndTrip(t_RtkObject*) {
  p_fax->s_RndTripTimer.v_Flag = true;
  return nullptr;
}
// Queuing a message behind the announcement is what makes SendMessagePattern end it.
const t_OperationDescriptor* fax7_13DataStart(t_RtkObject*) {
  QueueSync(1);
  return nullptr;
}
const t_OperationDescriptor* fax7_14DataEnd(t_RtkObject*) {
  fax11_08Write(a_fax_DleEtx, 2);
  p_fax->v_MsgTraSubState = 0;
  Respond(FAX_NO_CARRIER_RESPONSE);
  return s_fax_Idle;
}
const t_OperationDescriptor* fax7_15FrhFth(t_RtkObject* o) {
  t_fax& c = *p_fax;
  c.v_MsgTraSubState = 0;
  fax11_07StopTimer(FAX_RND_TRIP_TIMER);
  // Takes the announcement off the queue; with nothing behind it, it would go on repeating.
  fax9_11NextMsg();
  c.v_RadioState = FAX_SYNC;
  fax9_13MsgInit();
  fax10_15DataInit();
  return FrhOrFth(o);
}

// s_fax_MsgRec
const t_OperationDescriptor* fax8_10SendData(t_RtkObject*) {
  t_fax& c = *p_fax;
  Respond(FAX_CONNECT_RESPONSE);
  if (c.v_NewUserRate) {
    ModifyInd();
    c.v_NewUserRate = 0;
  }
  // The page waits behind the announcement with FAX_UP_DATA_WAIT until SendMessagePattern has seen
  // enough PC data. CONNECT above is what makes the PC start sending it.
  fax2_05LinkUpList(fax2_01NewMsg(FAX_UP_DATA, FAX_UP_DATA_WAIT, 0));
  return nullptr;
}
const t_OperationDescriptor* fax8_11UpDataEnd(t_RtkObject*) {
  Respond(FAX_OK_RESPONSE);
  return s_fax_Idle;
}
const t_OperationDescriptor* fax8_12Timeout(t_RtkObject*) {
  t_fax& c = *p_fax;
  Respond(FAX_ERROR_RESPONSE);
  fax9_19DataInit();
  // The sync frames are queued before the head is dropped, so the uplink passes straight on to
  // them.
  fax9_23SendFiveSync();
  fax9_11NextMsg();
  c.v_RadioState = FAX_SYNC;
  fax9_13MsgInit();
  fax9_19DataInit();
  return s_fax_Idle;
}
const t_OperationDescriptor* fax8_13FrhFth(t_RtkObject* o) {
  t_fax& c = *p_fax;
  fax11_07StopTimer(FAX_FTM_TIMER);
  fax11_07StopTimer(FAX_MSG_TRA_TIMER);
  fax9_11NextMsg();
  c.v_RadioState = FAX_SYNC;
  fax9_13MsgInit();
  fax9_19DataInit();
  return FrhOrFth(o);
}

// ---------------------------------------------------------------- channel mode change

bool fax12_05Modify(u8 vp_Mode) {
  // Takes the new channel rate into the context and advances a pending change. Returns false, with
  // nothing altered, when no context is open or the mode is unknown.
  t_fax* pc = p_fax;
  if (pc == nullptr) return false;
  t_fax& c = *pc;
  switch (vp_Mode) {
    case DSM_CHANNEL_MODE_9600: c.v_RadioRate = FAX_9600_BPS, c.v_SpeedFactor = 4, c.v_DcsSpeedField = 4; break;
    case DSM_CHANNEL_MODE_4800: c.v_RadioRate = FAX_4800_BPS, c.v_SpeedFactor = 2, c.v_DcsSpeedField = 8; break;
    case DSM_CHANNEL_MODE_2400: c.v_RadioRate = FAX_2400_BPS, c.v_SpeedFactor = 1, c.v_DcsSpeedField = 0; break;
    default: return false;
  }
  c.p_DnHdlc->v_HdlcCount = 0;
  switch (c.v_CMMPending) {
    case 0:
    case 1: c.v_CMMPending = static_cast<u8>(c.v_CMMPending + 1); break;
    case 5:
      if (c.v_Origination == DSM_MOC) {
        c.v_CMMPending = 0;
        // Sends the held +FTM again with its carrier and the final flag. Pending is already 0, so
        // fax6_10Ftm now handles it as a first request.
        const u8 r[2] = {c.v_CMMParam, 1};
        fax_SendSelf(FAX_FTM_REQ, r, 2);
      } else if (c.v_Origination != DSM_MTC) {
        fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_MODIFY_ORIGIN);
      }
      break;
    default:
      // A change already counted: the rate is taken, the state left as it is.
      fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_MODIFY_PENDING);
      break;
  }
  return true;
}
