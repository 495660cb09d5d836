// RR's circuit-switched requests: camping, measurement context, cell
// broadcast, random access, dedicated channels, handover and
// re-establishment, channel and allocation changes, ciphering, system
// information, test loops; the production power answer and the
// temperature reading.
#include <cstring>

#include "din3gd.h"
#include "ha2d.h"
#include "l1a9pending.h"
#include "l1aint.h"
#include "l1t.h"
#include "upvi.h"

// Turns RR's messages into orders for the synchronous part: a handler typically updates a context,
// fills an order from l1a_NewOrder and queues it with l1a2_16FifoSend. Mode orders carry two
// times, the execution time counted on v_l1a_RefTime and the matching GSM time of the cell. A
// dedicated request builds a new context and leaves it pending with its cell until the
// confirmation makes it serving. A start too far ahead is kept with a timer, and the same handler
// runs again when the message returns. s_Reestab holds what a return to the old channel needs.
s32 vl_l1a_MobileTimeDiff;

namespace {

// NO_START in a start time means that no start frame is set. A kernel tick spans TICK_FRAMES
// frames, and a start more than PRESENT_WINDOW frames ahead has to wait on a timer.
constexpr u16 NO_GAIN = 4095, NO_START = 0xFFFF, TICK_FRAMES = 2, PRESENT_WINDOW = 10;
// The value 255 has three separate uses here, so pick the name by the field: no paging, no
// before-allocation, or leave the present value alone.
enum : u8 { NOT_GIVEN = 254, NO_PAGING = 255, NO_BEFORE = 255, UNCHANGED = 255 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// These readers accept a null cell or one without near data and give 0, so callers need no test of
// their own.
u16 CellMod(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->Time.fn_mod42432 : 0; }
u16 CellDiv(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->Time.fn_div42432 : 0; }
s16 CellQb(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->Time.Qb : 0; }
u8 CellBsic(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->BSIC : 0; }
u16 Carrier(const t_l1a_CtxCell* pp_Cell) { return pp_Cell ? pp_Cell->BcchFreq : 0; }

// Types from 4 up are SDCCH sub-channels.
bool IsTch(u8 vp_ChanType) { return vp_ChanType >= 1 && vp_ChanType <= 3; }
bool OnTch() { return v_l1a_Mode == L1A_D && p_l1a_MainCtx && IsTch(p_l1a_MainCtx->ChanType); }
// The low three bits are the access type. The other bits of ActMode are flags: bit 7 DTX, bit 6
// power control, bit 5 the kind of access burst, bit 3 the refusal of a timing advance out of
// range.
u8 AccessType(u8 vp_ActMode) { return vp_ActMode & 7; }

// Carries from the frame count into fn_div42432, which itself wraps at L1_FN_DIV.
void StepGsm(t_gsm_time* pp_Time) {
  if (++pp_Time->fn_mod42432 >= L1_FN_MOD) {
    pp_Time->fn_mod42432 = 0;
    pp_Time->fn_div42432 = static_cast<u16>((pp_Time->fn_div42432 + 1) % L1_FN_DIV);
  }
}

void SendCnf(t_OperationType vp_Op, u8 vp_Crt) {
  if (Msg_t* pl_Msg = l1a2_41BuildCnfMsg(vp_Crt)) l1a2_19SendRRMsg(pl_Msg, vp_Op);
}

// The lookup gives 255 for a carrier that is not in the array; the test keeps duplicates out.
void InsertInBa(u16 vp_Arfcn) {
  if (l1a2_34FindCellInBaArray(vp_Arfcn) == 255) l1a2_35InsertInBaArray(vp_Arfcn);
}

// Kernel timer vp_Id for the frames beyond the 10 an order may be ahead.
void StartTimer(u8 vp_Id, u16 vp_Delay) {
  // Rounded up to whole ticks: a delay of 25 gives (25 - 10 + 1) / 2 = 8. The delay must exceed
  // 10, as both callers check, or the subtraction wraps to a huge count.
  const u32 vl_Ticks = (vp_Delay - PRESENT_WINDOW + TICK_FRAMES - 1u) / TICK_FRAMES;
  RtkStartTimer(vp_Id, 1, vl_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

void ChanDesc(t_chan_desc* pp_Desc, const t_l1a_CtxMain* pp_Ctx) {
  *pp_Desc = {pp_Ctx->ChanType, pp_Ctx->TimeSlotNumber, pp_Ctx->ChanMode, static_cast<u8>(pp_Ctx->ActMode >> 7 & 1),
              static_cast<u8>(pp_Ctx->ActMode >> 6 & 1), static_cast<u8>(pp_Ctx->Tsc)};
}

// The count is capped at L1_MA_MAX so that the copy stays inside the order's list.
void Ma(t_ma* pp_Ma, u8 vp_Maio, u8 vp_Hsn, u8 vp_Nb, const u16* pp_List) {
  const u8 vl_Nb = vp_Nb <= L1_MA_MAX ? vp_Nb : u8{L1_MA_MAX};
  pp_Ma->maio = vp_Maio;
  pp_Ma->hsn = vp_Hsn;
  pp_Ma->length = vl_Nb;
  std::memcpy(pp_Ma->ma, pp_List, vl_Nb * sizeof(u16));
}

// Frames a half-rate start moves on at position r of the 26-multiframe.
u16 TchHalfAdvance(u32 r) { return static_cast<u16>(r <= 4 ? 4 - r : r <= 13 ? 13 - r : r <= 21 ? 21 - r : 30 - r); }

// Frames a data start on a traffic channel moves on at position r of 13.
u16 DataAdvance(u32 r) { return r == 0 ? 4 : r % 4 == 0 ? 0 : static_cast<u16>(4 - r % 4); }

// Bars two windows of four frames, 0 to 3 and 15 to 18. l1a1_25CreateModeTchReq applies it to both
// the 51 and the 102 position.
bool SdcchPositionBad(u32 p) { return p <= 3 || (p >= 15 && p <= 18); }

// Serving-context values of an allocation change.
void StoreAlloc(t_l1a_CtxMain* pp_Ctx, const Ph_ModAllocReq_t& sp_Req) {
  // Only the training sequence and the frequency set change; channel type, slot and mode keep
  // their values.
  pp_Ctx->Tsc = sp_Req.Tsc;
  pp_Ctx->Maio = sp_Req.Maio;
  pp_Ctx->Hsn = sp_Req.Hsn;
  pp_Ctx->FreqBand = sp_Req.FreqBand;
  l1a2_12DecodeMobAlloc(sp_Req.NbFreq, sp_Req.Ma, sp_Req.FreqBand, pp_Ctx->Ma, &pp_Ctx->NbAlloc);
}

void PostAtOnce(t_OperationType vp_Op) { l1a2_16FifoSend(l1a_NewOrder(vp_Op)); }

// Timing advance of a handover by access type; false when it is refused.
bool HandoverTa(const Ph_DedicatedReq_t& sp_Req, u8* pp_Ta) {
  u8 vl_Ta = 0;
  // Type 1 drops whole frames from the measured difference, type 3 subtracts the difference given
  // by the network, and the others use 0 or the value in the request. An absent value, 255,
  // becomes 1 for type 2 and 0 for types from 4 up.
  switch (AccessType(sp_Req.ActMode)) {
    case 0: vl_Ta = 0; break;
    case 1: vl_Ta = static_cast<u8>(vl_l1a_MobileTimeDiff % 2500); break;
    case 2: vl_Ta = sp_Req.TimAdv == 255 ? 1 : sp_Req.TimAdv; break;
    case 3: vl_Ta = static_cast<u8>(vl_l1a_MobileTimeDiff - sp_Req.RealTimeDiff); break;
    default: vl_Ta = sp_Req.TimAdv == 255 ? 0 : sp_Req.TimAdv; break;
  }
  // A slightly negative result wraps in the u8, for example -3 to 253, and counts as 0. What
  // remains above 63 is refused when bit 3 of ActMode is set, otherwise cut to 63.
  if (vl_Ta > 230) vl_Ta = 0;
  if (vl_Ta > 63) {
    if (sp_Req.ActMode & 0x08) return false;
    vl_Ta = 63;
  }
  *pp_Ta = vl_Ta;
  return true;
}

// Indexed by access type 0 to 4; the caller must check the range first.
const u8 a_LastEvent[5] = {L1A_EV_NSH, L1A_EV_SH, L1A_EV_PSH, L1A_EV_SSH, L1A_EV_AS};

}  // namespace

// Refusals pass no report, and the measured fields are then not filled in. The confirmation
// handler passes the report of the new channel with Crt 0.
void l1a1_SendDedicatedCnf(u8 vp_Crt, const t_mode_SDCCH_cnf* pp_Report) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_DedicatedCnf_t));
  if (!pl_Msg) return;
  Ph_DedicatedCnf_t& sl_Cnf = pl_Msg->Body.Ph_DedicatedCnf;
  sl_Cnf.Crt = vp_Crt;
  if (pp_Report) {
    sl_Cnf.C_Value = pp_Report->c_value;
    sl_Cnf.RxQual = pp_Report->rxqual;
    sl_Cnf.SignVar = pp_Report->sign_var;
    // This is the difference l1a1_8DedicatedReq last worked out for another cell; a change within
    // the cell does not renew it.
    sl_Cnf.MobTimeDiff = vl_l1a_MobileTimeDiff;
  }
  l1a2_19SendRRMsg(pl_Msg, PH_DEDICATED_CNF);
}

u8 l1a1_RxLev(s16 vp_HalfDb) {
  // The value 510 marks a missing measurement and must not reach the conversion, which would treat
  // it as a level.
  if (vp_HalfDb == 510) return 255;
  return l1s9_RxLev(vp_HalfDb);
}

// ---- Mode orders ------------------------------------------------------------------------

void l1a1_24CreateModeIdleReq(t_exec_time* pp_ExecTime, t_gsm_time* pp_GsmTime, s16 vp_Agc, bool vp_DecodeImmediately) {
  t_req* pl_Order = l1a_NewOrder(MP_mode_idle_req);
  t_mode_idle_req& sl_Req = pl_Order->mode_idle_req;
  sl_Req.exec_time = *pp_ExecTime;
  sl_Req.gsm_time = *pp_GsmTime;
  // Without a serving context the order still goes out, but paging, system information and
  // training sequence are not set here.
  if (const t_l1a_CtxMain* c = p_l1a_MainCtx) {
    sl_Req.paging_param = {c->BsPaMfrms, c->PagingMode,   c->Scn,
                           c->NoMulti51PCH, static_cast<u8>(c->SD4Combined), c->BsAgBlkRes};
    sl_Req.sys_data = {static_cast<u8>(vp_DecodeImmediately), c->SysinfoToDecode};
    sl_Req.tsc = c->Tsc;
  }
  sl_Req.agc_arfcn = {Carrier(p_l1a_MainCell), vp_Agc};
  // Keeps the quarter-bit offset of the latest mode order; l1a1_25CreateModeTchReq updates it as
  // well.
  v_l1a_QbOffset = pp_ExecTime->qb;
  l1a2_16FifoSend(pl_Order);
}

// Works out the start on two clocks: x counts on the layer-1 reference, g is the same moment in
// the target cell's frame count. Whatever delays the start must move both, or execution time and
// GSM time drift apart. The pair passed in becomes the pending one, also for a channel change or a
// re-establishment.
void l1a1_25CreateModeTchReq(t_l1a_CtxMain* vp_NewMainCtxPtr, t_l1a_CtxCell* vp_NewMainCellPtr, u16 vp_Delay,
                             u16 vp_RrMessage) {
  t_l1a_CtxMain* c = vp_NewMainCtxPtr;
  t_l1a_CtxCell* pl_Cell = vp_NewMainCellPtr;
  if (!c) return;
  const bool vl_Tch = IsTch(c->ChanType);
  const bool vl_Start = c->StartTime != NO_START;
  u32 vl_Delay = vp_Delay;
  if (vl_Start) {
    // A given start is ordered two frames early; a smaller delay would wrap below zero.
    if (vl_Delay < 2) return Blocking(0x1B011900);
    vl_Delay -= 2;
  }
  u32 x = u32{v_l1a_RefTime} + vl_Delay;
  u32 g = CellMod(pl_Cell) + x;
  if (!vl_Start && !vl_Tch) {
    const bool vl_Sd8 = (c->ChanType & 8) != 0;
    // Type 13 is 8 + 5, so SDCCH/8 sub-channel 5; type 6 is 4 + 2, so SDCCH/4 sub-channel 2.
    const u8 vl_Sub = c->ChanType & (vl_Sd8 ? 7 : 3);
    u32 a = ((g + 2) % 51 + (vl_Sd8 ? a_l1a_Sdcch8Shift[vl_Sub] : a_l1a_Sdcch4Shift[vl_Sub])) % 51;
    u32 b = ((g + 2) % 102 + (vl_Sd8 ? a_l1s_Sacch8Shift[vl_Sub] : a_l1s_Sacch4Shift[vl_Sub])) % 102;
    // Moves on frame by frame until neither position is barred. With a = 16 and b = 40 it takes
    // three steps, to 19 and 43. The limit of 102 steps is one full period, so the loop ends even
    // if no position fits.
    for (u32 i = 0; i < 102 && (SdcchPositionBad(a) || SdcchPositionBad(b)); ++i) {
      a = (a + 1) % 51;
      b = (b + 1) % 102;
      ++g;
      ++x;
    }
  } else if (!vl_Start && !(c->ChanMode > 2 && OnTch())) {
    // Full rate takes its advance from a table over 13 frames, half rate from the position in 26:
    // position 6 moves on 7 frames to 13. The step is left out when a traffic channel is already
    // running and the new mode is above 2.
    const u16 vl_Advance = c->ChanType == 1 ? a_l1a_TchFullAdvance[g % 13] : TchHalfAdvance(g % 26);
    g += vl_Advance;
    x += vl_Advance;
  }
  // The slot is added to the cell's offset. With GSM's 625 quarter bits a slot and 5000 a frame,
  // offset 1000 and slot 7 give 5375, so 375 in the next frame. Only x moves, because the cell's
  // own frame number stays the same.
  s32 vl_Qb = CellQb(pl_Cell) + L1_QB_PER_SLOT * c->TimeSlotNumber;
  if (vl_Qb >= L1_QB_PER_FRAME) {
    vl_Qb -= L1_QB_PER_FRAME;
    ++x;
  }
  if (!vl_Start && OnTch() && vl_Tch && c->ChanMode >= 4) {
    // A data mode ordered from a running traffic channel starts at position 4, 8 or 12 of 13:
    // position 6 waits two frames, position 0 waits four. It comes after the slot carry because it
    // looks at the final x.
    const u16 vl_Advance = DataAdvance(x % 13);
    x += vl_Advance;
    g += vl_Advance;
  }

  t_req* pl_Order = l1a_NewOrder(vl_Tch ? MP_mode_TCH_req : MP_mode_SDCCH_req);
  // Both kinds of order are filled through this view, so a TCH order must begin with the same
  // fields as an SDCCH order.
  t_mode_SDCCH_req& r = pl_Order->mode_SDCCH_req;
  r.exec_time = {static_cast<u16>(x % L1_FN_MOD), static_cast<u16>(vl_Qb)};
  // Here g may exceed the modulus; the overflow is carried into the upper part so that the GSM
  // time stays continuous.
  r.gsm_time = {static_cast<u16>(g % L1_FN_MOD), static_cast<u16>((CellDiv(pl_Cell) + g / L1_FN_MOD) % L1_FN_DIV)};
  r.access_bursts.random_ref = c->HandoRef;
  r.access_bursts.bsic = CellBsic(pl_Cell);
  // A mode change on the running channel sends no access bursts and leaves link counter, timing
  // advance and power as they are.
  if (vp_RrMessage == PH_MOD_CHANNEL_REQ) {
    r.rlc = UNCHANGED;
    r.ta_power = {UNCHANGED, UNCHANGED};
    r.access_bursts.type = 0;
  } else {
    const u8 vl_Access = AccessType(c->ActMode);
    // Type 0 gives 3, types 1 to 3 give bit 5 of ActMode, and the rest give 0. An ActMode of 0x21
    // has type 1 with bit 5 set and so gives 1.
    r.access_bursts.type = vl_Access == 0 ? 3 : vl_Access <= 3 ? static_cast<u8>(c->ActMode >> 5 & 1) : 0;
    r.rlc = static_cast<u16>(c->Rlt);
    r.ta_power = {c->TimingAdvance, c->TxPower};
  }
  ChanDesc(&r.chan_desc, c);
  r.ciphering.ciphermode = c->CipheringFlag;
  l1_BytesToWords(r.ciphering.cipherkey, c->CipherKey, sizeof c->CipherKey);
  r.c0_arfcn = Carrier(pl_Cell);
  r.agc = NO_GAIN;
  r.gprs_access = c->GPRS_Access;
  // With a start time and a before-allocation, the channel first runs on the before list.
  // l1a1_8DedicatedReq orders the change to the final list when the timer returns.
  if (!vl_Start || c->MaioBefore == NO_BEFORE) {
    Ma(&r.ma, c->Maio, c->Hsn, c->NbAlloc, c->Ma);
    r.FreqBand = c->FreqBand;
  } else {
    Ma(&r.ma, c->MaioBefore, c->HsnBefore, c->NbFreqBefore, c->MaBefore);
    r.FreqBand = c->FreqBandBefore;
  }
  v_l1a_QbOffset = static_cast<u16>(vl_Qb);
  if (vl_Tch) {
    t_mode_TCH_req& t = pl_Order->mode_TCH_req;
    // This pattern is how a request says that it has no AMR configuration.
    const bool vl_NoAmr = c->AMRConf[0] == 0 && c->AMRConf[1] == 0xFFFF && c->AMRConf[2] == 0xFFFF;
    // Returning to the old channel uses action 2 without a configuration. A channel change copies
    // the configuration even when it is the empty pattern; a new channel copies it only when there
    // is one and otherwise uses action 3.
    if (vp_RrMessage == PH_REESTAB_REQ) {
      t.config_action = 2;
    } else if (vp_RrMessage == PH_MOD_CHANNEL_REQ || (AccessType(c->ActMode) <= 4 && !vl_NoAmr)) {
      t.config_action = 1;
      std::memcpy(t.amr_config, c->AMRConf, sizeof t.amr_config);
    } else if (AccessType(c->ActMode) <= 4) {
      t.config_action = 3;
    }
  }
  // Set before the order is queued, because l1a1_19ModeTchCnf takes the pair from here.
  p_l1a_NewMainCtx = c;
  p_l1a_NewMainCell = pl_Cell;
  l1a2_16FifoSend(pl_Order);
}

void l1a1_26CreateFreqRedefReq(t_l1a_CtxMain* vp_NewMainCtxPtr, t_l1a_CtxCell* vp_NewMainCellPtr, u16 vp_StartTime) {
  if (!vp_NewMainCtxPtr) return;
  const t_l1a_CtxMain* c = vp_NewMainCtxPtr;
  t_req* pl_Order = l1a_NewOrder(MP_freq_redef_req);
  t_freq_redef_req& r = pl_Order->freq_redef_req;
  u16 vl_Div = CellDiv(vp_NewMainCellPtr);
  // A start frame below the reference lies after the wrap of the frame count: with reference 42000
  // and start 100, the upper part is one higher.
  if (vp_StartTime < v_l1a_RefTime) vl_Div = static_cast<u16>((vl_Div + 1) % L1_FN_DIV);
  r.gsm_time = {vp_StartTime, vl_Div};
  r.FreqBand = c->FreqBand;
  ChanDesc(&r.chan_desc, c);
  Ma(&r.ma, c->Maio, c->Hsn, c->NbAlloc, c->Ma);
  l1a2_16FifoSend(pl_Order);
}

void l1a1_29CreateNewBaReq() {
  t_req* pl_Order = l1a_NewOrder(MP_new_BA_req);
  u8 vl_Used = 0;
  // Free slots hold 0xFFFF and are copied too, so the positions match a_l1a_MonCellArray; ba_len
  // counts only the used ones.
  for (u8 i = 0; i < L1_BA_MAX; ++i) {
    pl_Order->new_ba_req.ba[i] = a_l1a_MonCellArray[i];
    if (a_l1a_MonCellArray[i] != 0xFFFF) ++vl_Used;
  }
  pl_Order->new_ba_req.ba_len = vl_Used;
  l1a2_16FifoSend(pl_Order);
}

// Changes the mode without a new start time. l1a1_11ModChannelReq uses it when the channel does
// not cross between data and the other modes.
void l1a1_30CreateChanModeReq() {
  const t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c) return;
  t_req* pl_Order = l1a_NewOrder(MP_chan_mode_req);
  ChanDesc(&pl_Order->chan_mode_req.chan_desc, c);
  Ma(&pl_Order->chan_mode_req.ma, c->Maio, c->Hsn, c->NbAlloc, c->Ma);
  std::memcpy(pl_Order->chan_mode_req.amr_config, c->AMRConf, sizeof c->AMRConf);
  l1a2_16FifoSend(pl_Order);
}

// ---- Requests ------------------------------------------------------------------------------

void l1a1_0InitReq() {
  l1a9_44ProduceLLCSem();
  v_l1a_CsCallPending = 0;
  PostAtOnce(MP_mode_null_req);
}

// Gives up all that was kept for a return, then camps in one of two ways. On the present cell only
// the slot changes, so the offset is relative to the current slot; for another cell the offset and
// frame number come from its synchronisation data.
void l1a1_1IdleReq(Msg_t* pp_Msg) {
  const Ph_IdleReq_t& sl_Req = pp_Msg->Body.Ph_IdleReq;
  // Deleted cells are kept because l1a1_8DedicatedReq may still pick one as a target; going idle
  // ends that need.
  l1a_ForEachCell(&s_l1a_DeletedCellList, [](t_l1a_CtxCell* c) { l1a_DropCell(c); });
  l1a_ReleaseCtx(&s_Reestab.Ctx);
  s_Reestab.Cell = nullptr;
  l1a_ReleaseCtx(&s_ReestabPacketIdle.Ctx);
  s_ReestabPacketIdle.Cell = nullptr;
  v_l1a_CsCallPending = 0;
  // Types from 4 up are SDCCH, so leaving a traffic channel does not produce the semaphore here.
  if (v_l1a_Mode == L1A_F || v_l1a_Mode == L1A_PF ||
      (v_l1a_Mode == L1A_D && p_l1a_MainCtx && p_l1a_MainCtx->ChanType >= 4))
    l1a9_44ProduceLLCSem();

  // The group picks an even slot: group 3 means slot 6.
  const u8 vl_Group = sl_Req.CchCnfGrp & 3;
  t_gsm_time sl_Gsm;
  s32 q;
  if (p_l1a_MainCell && sl_Req.Arfcn == p_l1a_MainCell->BcchFreq && v_l1a_Mode != L1A_W && v_l1a_Mode != L1A_S) {
    sl_Gsm = {v_l1a_RefTime, CellDiv(p_l1a_MainCell)};
    // From slot 4 to group 1, slot 2, the distance is -2 slots. That becomes +6 slots, which
    // belong to the next GSM frame, hence the step.
    q = L1_QB_PER_SLOT * (2 * vl_Group - (p_l1a_MainCtx ? p_l1a_MainCtx->TimeSlotNumber : 0));
    if (q < 0) {
      q += L1_QB_PER_FRAME;
      StepGsm(&sl_Gsm);
    }
  } else {
    InsertInBa(sl_Req.Arfcn);
    t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, sl_Req.Arfcn);
    // Camping needs the cell's timing, so a cell that is not synchronised ends the request before
    // the serving cell is replaced.
    if (!pl_Cell || !pl_Cell->Near) return Blocking(0x1B010100);
    ++s_l1s_Dbg.NbReselection;
    p_l1a_MainCell = pl_Cell;
    const u32 vl_Frame = u32{v_l1a_RefTime} + CellMod(pl_Cell);
    sl_Gsm = {static_cast<u16>(vl_Frame % L1_FN_MOD),
              static_cast<u16>((CellDiv(pl_Cell) + vl_Frame / L1_FN_MOD) % L1_FN_DIV)};
    q = 2 * L1_QB_PER_SLOT * vl_Group + CellQb(pl_Cell);
    // The execution frame stays v_l1a_RefTime. Taking a whole frame off the offset therefore needs
    // a GSM time one frame earlier, and adding one needs a GSM time one frame later.
    if (q >= L1_QB_PER_FRAME) {
      q -= L1_QB_PER_FRAME;
      l1a2_23SubFromGsmTime(&sl_Gsm, 1);
    } else if (q < 0) {
      q += L1_QB_PER_FRAME;
      StepGsm(&sl_Gsm);
    }
  }
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c) return;
  c->TimeSlotNumber = static_cast<u8>(2 * vl_Group);
  c->TimingAdvance = 0;
  // The low three bits of the BSIC, the base station colour code, are the training sequence of the
  // common channels.
  c->Tsc = CellBsic(p_l1a_MainCell) & 7;
  if (sl_Req.IdxBlocPch != NOT_GIVEN && sl_Req.BsAgBlkRes != NOT_GIVEN) {
    // RR codes the paging period from 0, which stands for two multiframes, so 7 becomes 9.
    c->BsPaMfrms = static_cast<u8>(sl_Req.BsPaMfrms + 2);
    c->BsAgBlkRes = sl_Req.BsAgBlkRes;
    c->NoMulti51PCH = sl_Req.NoMulti51Pch;
    c->Scn = sl_Req.IdxBlocPch;
    c->PagingMode = 0;
  } else {
    // Without paging data the earlier values stay in use. A period of 0 means there are none, so
    // defaults are filled in.
    if (c->BsPaMfrms == 0) {
      c->BsAgBlkRes = 1;
      c->BsPaMfrms = 9;
      c->Scn = 0;
      c->NoMulti51PCH = 0;
    }
    c->PagingMode = 4;
  }
  c->SysinfoToDecode = sl_Req.SysinfoToDecode;
  c->CipheringFlag = 0;
  c->NbSlotSmscb = 0;
  // Must follow the block above, as it overrides the period. The 0 makes a later request without
  // paging data take the defaults.
  if (sl_Req.NoMulti51Pch == NO_PAGING) c->BsPaMfrms = 0;
  // A configuration of 0x21 has 1 in its top three bits, so it is combined, and its group is 1.
  c->SD4Combined = (sl_Req.CchCnfGrp >> 5) == 1;
  t_exec_time sl_Exec = {v_l1a_RefTime, static_cast<u16>(q)};
  l1a1_24CreateModeIdleReq(&sl_Exec, &sl_Gsm, NO_GAIN, sl_Req.SysReq != 0);
}

void l1a1_2MultiCtxReq(Msg_t* pp_Msg) {
  const Ph_MultiCtxReq_t& sl_Req = pp_Msg->Body.Ph_MultiCtxReq;
  ++s_l1s_Dbg.NbPackMultiCtxReq;
  if (sl_Req.NbOfCtx > PH_CTX_MAX) return Blocking(0x1B010201);
  // Old neighbours go before the table is applied, so its entries build the set from nothing.
  if (sl_Req.NewCtx) {
    l1a2_4DeleteNeighb();
    v_l1a_NewBaList = true;
  }
  for (u8 i = 0; i < sl_Req.NbOfCtx; ++i) {
    const u16 a = sl_Req.CtxInfo[i].Arfcn;
    switch (sl_Req.CtxInfo[i].CtxParam) {
      case 1: l1a2_5NearCreation(a, L1A_NEAR); break;
      case 2: l1a2_36FarCreation(a); break;
      case 3: l1a2_6FarToNear(a, L1A_NEAR); break;
      case 4: l1a2_7NearToFar(a); break;
      case 5: l1a2_8CellDeletion(a); break;
      case 6: l1a2_5NearCreation(a, L1A_NEAR_ACTION1); break;
      case 7: l1a9_7NearToNear(a, L1A_NEAR); break;
      case 8: l1a9_7NearToNear(a, L1A_NEAR_ACTION1); break;
      case 9: l1a2_6FarToNear(a, L1A_NEAR_ACTION1); break;
      case 10: l1a2_5NearCreation(a, L1A_NEAR_SYSINFO); break;
      // An unknown code does not break off the table; the loop goes on to the next entry.
      default: Blocking(0x1B010200); break;
    }
  }
  // One order covers the whole table, so it waits until the last entry has been applied.
  if (v_l1a_NewBaList) {
    l1a1_29CreateNewBaReq();
    v_l1a_NewBaList = false;
  }
}

void l1a1_3SmscbReadReq(Msg_t* pp_Msg) {
  const Ph_SmscbReadReq_t& sl_Req = pp_Msg->Body.Ph_SmscbReadReq;
  if (sl_Req.NbSmscbSlot != 255 && sl_Req.NbSmscbSlot > PH_SMSCB_SLOTS) return Blocking(0x1B010301);
  t_CBCH_params sl_Params{};
  // 255 selects every slot and skips the table, which holds no valid entries for that count.
  if (sl_Req.NbSmscbSlot == 255) {
    sl_Params.slot0_15 = sl_Params.slot16_31 = sl_Params.slot32_47 = 0xFFFF;
    sl_Params.slot48 = 1;
  } else {
    for (u8 i = 0; i < sl_Req.NbSmscbSlot; ++i) {
      const u8 n = sl_Req.SmscbSlotTable[i];
      // Slots count from 1. The check comes before an order is allocated, so returning here leaves
      // nothing behind.
      if (n == 0 || n > PH_SMSCB_SLOTS) return Blocking(0x1B010300);
      // Slot 18 has index 17 and becomes bit 1 of the second word; index 48 has the field slot48
      // to itself.
      const u16 vl_Bit = static_cast<u16>(1u << ((n - 1) % 16));
      switch ((n - 1) / 16) {
        case 0: sl_Params.slot0_15 |= vl_Bit; break;
        case 1: sl_Params.slot16_31 |= vl_Bit; break;
        case 2: sl_Params.slot32_47 |= vl_Bit; break;
        default: sl_Params.slot48 = 1; break;
      }
    }
  }
  // The sub-channel is merged into the type: sub-channel 2 gives 6 on SDCCH/4 and 10 on SDCCH/8.
  sl_Params.channel_type = static_cast<u8>(sl_Req.Scn | ((sl_Req.MapConf & 2) ? 4 : 8));
  sl_Params.timeslot = sl_Req.TimeSlot;
  sl_Params.tsc = sl_Req.Tsc;
  // Turns RR's count from 1 into one from 0; a value out of range starts at slot 0.
  sl_Params.index = sl_Req.SmscbNextSlotIndex >= 1 && sl_Req.SmscbNextSlotIndex <= PH_SMSCB_SLOTS
                        ? static_cast<u8>(sl_Req.SmscbNextSlotIndex - 1)
                        : 0;
  t_req* pl_Order = l1a_NewOrder(MP_CBCH_read_req);
  pl_Order->CBCH_read_req.CBCH_params = sl_Params;
  t_ma& sl_Ma = pl_Order->CBCH_read_req.ma;
  sl_Ma.maio = sl_Req.Maio;
  sl_Ma.hsn = sl_Req.Hsn;
  u8 vl_Nb = 0;
  l1a2_12DecodeMobAlloc(sl_Req.NbFreq, sl_Req.Ma, sl_Req.FreqBand, sl_Ma.ma, &vl_Nb);
  sl_Ma.length = vl_Nb;
  if (p_l1a_MainCtx) p_l1a_MainCtx->NbSlotSmscb = sl_Req.NbSmscbSlot;
  l1a2_16FifoSend(pl_Order);
}

// Skip and stop share one order and differ in which field is set. Skipping leaves NbSlotSmscb
// alone, while l1a1_5SmscbStopReq clears it.
void l1a1_4SmscbSkipReq() {
  t_req* pl_Order = l1a_NewOrder(MP_CBCH_skip_stop_req);
  pl_Order->CBCH_skip_stop_req = {1, 0};
  l1a2_16FifoSend(pl_Order);
}

void l1a1_5SmscbStopReq() {
  t_req* pl_Order = l1a_NewOrder(MP_CBCH_skip_stop_req);
  pl_Order->CBCH_skip_stop_req = {0, 1};
  if (p_l1a_MainCtx) p_l1a_MainCtx->NbSlotSmscb = 0;
  l1a2_16FifoSend(pl_Order);
}

void l1a1_6FullCcchReq(Msg_t* pp_Msg) {
  const Ph_FullCcchReq_t& sl_Req = pp_Msg->Body.Ph_FullCcchReq;
  v_l1a_CsCallPending = 1;
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c) return;
  c->CipheringFlag = 0;
  c->TxPower = sl_Req.RachPw;
  c->PagingMode = 4;
  c->TimeSlotNumber = static_cast<u8>(2 * (sl_Req.CchCnfGrp & 3));
  t_req* pl_Order = l1a_NewOrder(MP_mode_CCCH_req);
  t_mode_CCCH_req& r = pl_Order->mode_CCCH_req;
  l1a2_22SetGsmTime(&r.gsm_time);
  r.access_bursts = {0, CellBsic(p_l1a_MainCell), 1};
  r.ta_power = {0, c->TxPower};
  // A RachParam of 0xB8 gives 2 from its top two bits and 14 from the four bits below them.
  r.max_retrans = static_cast<u8>(sl_Req.RachParam >> 6 & 3);
  r.tx_integer = static_cast<u8>(sl_Req.RachParam >> 2 & 0xF);
  r.estabcause = sl_Req.EstabCause;
  r.rach_random_size = sl_Req.RandSize;
  l1a2_16FifoSend(pl_Order);
}

void l1a1_7StopRachReq() {
  t_req* pl_Order = l1a_NewOrder(MP_stop_rach_req);
  // Five frames ahead, wrapped at the end of the frame count.
  pl_Order->stop_rach_req.exec_time = {static_cast<u16>((v_l1a_RefTime + 5u) % L1_FN_MOD), 0};
  l1a2_16FifoSend(pl_Order);
}

// Runs once for a new request and, if the start is far off, again when the timer returns the kept
// message. The new context stays separate from the serving one until the order is confirmed, so a
// refusal only has to release it.
void l1a1_8DedicatedReq(Msg_t* pp_Msg) {
  const Ph_DedicatedReq_t& sl_Req = pp_Msg->Body.Ph_DedicatedReq;
  l1a7_3StopPackTransferTimer();
  l1a7_4StopPackDlSingleBlockTimer();
  l1a7_5StopPackUlSingleBlockTimer();
  l1a_ReleaseCtx(&s_ReestabPacketIdle.Ctx);
  s_ReestabPacketIdle.Cell = nullptr;

  if (v_l1a_HoStartTimeExpired) {  // the kept request, back from timer 2
    // The channel may already run on the before-allocation: then it serves.
    t_l1a_CtxMain* c = p_l1a_NewMainCtx ? p_l1a_NewMainCtx : p_l1a_MainCtx;
    t_l1a_CtxCell* pl_Cell = p_l1a_NewMainCtx ? p_l1a_NewMainCell : p_l1a_MainCell;
    v_l1a_HoStartTimeExpired = false;
    l1a_Forget(&p_l1a_HoMsg);
    v_l1a_LastRRMsg = PH_DEDICATED_REQ;
    if (!c) return;
    const u16 vl_Delay = l1a2_15CalcDelay(c->StartTime, (v_l1a_RefTime + CellMod(pl_Cell)) % L1_FN_MOD, nullptr);
    // Without a before-allocation nothing has been ordered yet, so the channel is opened now.
    // Otherwise it was already ordered on the before list, and only the frequencies change.
    if (c->MaioBefore == NO_BEFORE) {
      l1a1_25CreateModeTchReq(c, pl_Cell, vl_Delay, PH_DEDICATED_REQ);
    } else {
      c->MaioBefore = NO_BEFORE;
      v_l1a_SecondChanDesc = true;
      l1a1_26CreateFreqRedefReq(c, pl_Cell, c->StartTime);
    }
    // Cleared last, because both orders above read it.
    c->StartTime = NO_START;
    return;
  }

  v_l1a_SecondChanDesc = false;
  t_l1a_CtxMain* c = l1a_NewMainCtx();
  if (!c) return;
  l1a2_2MainCtxSet(c, &sl_Req);
  std::memcpy(c->AMRConf, sl_Req.AMRConf, sizeof c->AMRConf);  // {0, 0xFFFF, 0xFFFF}: none
  const u8 vl_Access = AccessType(sl_Req.ActMode);
  if (vl_Access < 5) s_l1a_Dbg.LastEvent = a_LastEvent[vl_Access];
  ++s_l1s_Dbg.NbDedicated;

  t_l1a_CtxCell* pl_Target = p_l1a_MainCell;
  if (!p_l1a_MainCell || sl_Req.Arfcn != p_l1a_MainCell->BcchFreq) {
    pl_Target = l1a2_42FindCellNear(&s_l1a_SyncCellList, sl_Req.Arfcn);
    if (!pl_Target) {
      // A target may have been deleted as a neighbour shortly before; its timing is still usable,
      // so it goes back to the synchronised list.
      pl_Target = l1a2_42FindCellNear(&s_l1a_DeletedCellList, sl_Req.Arfcn);
      if (pl_Target) {
        RtkDeleteQueueEnv(&s_l1a_DeletedCellList, pl_Target);
        if (RtkQueueEnv(&s_l1a_SyncCellList, pl_Target) != RTK_OK) {
          // At this point the cell is in neither list, so it would be lost if it were not dropped
          // here.
          l1a_DropCell(pl_Target);
          pl_Target = nullptr;
        }
      }
    }
    if (!pl_Target || !pl_Target->Near) {
      l1a_ReleaseCtx(&c);
      return l1a1_SendDedicatedCnf(2, nullptr);
    }
    // The old serving carrier becomes a neighbour to be monitored.
    if (p_l1a_MainCell) InsertInBa(p_l1a_MainCell->BcchFreq);
    const t_l1a_CtxNear& t = *pl_Target->Near;
    const u16 vl_Frames = l1a2_25T1MinusT2Mod42432(t.Time.fn_mod42432, CellMod(p_l1a_MainCell));
    // Counted in half bits, 2500 to a frame. Timing advance 2, one frame and 100 quarter bits give
    // 2 + 2500 + 50 = 2552, from which access type 1 takes 52. It must be set before HandoverTa,
    // which reads it.
    vl_l1a_MobileTimeDiff = (p_l1a_MainCtx ? p_l1a_MainCtx->TimingAdvance : 0) + 2500 * static_cast<s32>(vl_Frames) +
                            (t.Time.Qb - CellQb(p_l1a_MainCell)) / 2;
    u8 vl_Ta = 0;
    if (!HandoverTa(sl_Req, &vl_Ta)) {
      l1a_ReleaseCtx(&c);
      return l1a1_SendDedicatedCnf(3, nullptr);
    }
    // Stored only after the refusals above, so a refused request leaves the earlier return cell in
    // place.
    s_Reestab.Cell = p_l1a_MainCell;
    c->TimingAdvance = vl_Ta;
    if (vl_Access != 0)
      ++s_l1s_Dbg.SHO;
    else
      ++s_l1s_Dbg.AHO;
  } else {
    // A null cell tells a later re-establishment that the old channel is on the serving cell.
    s_Reestab.Cell = nullptr;
    c->TimingAdvance = sl_Req.TimAdv != 255 ? sl_Req.TimAdv : (p_l1a_MainCtx ? p_l1a_MainCtx->TimingAdvance : 0);
    if (IsTch(c->ChanType))
      ++s_l1s_Dbg.NbTch;
    else
      ++s_l1s_Dbg.NbSdcch;
  }
  l1a_ForgetNewMainCtx();  // one not yet confirmed is replaced
  p_l1a_NewMainCtx = c;
  p_l1a_NewMainCell = pl_Target;

  // Passing the context lets l1a2_15CalcDelay set its StartTime to NO_START, so the order must be
  // built afterwards.
  const u16 vl_Delay = l1a2_15CalcDelay(c->StartTime, (v_l1a_RefTime + CellMod(pl_Target)) % L1_FN_MOD, c);
  if (vl_Delay > PRESENT_WINDOW) {
    StartTimer(L1A_TIMER_HO, vl_Delay);
    l1a_Keep(&p_l1a_HoMsg, pp_Msg);
    // With a before-allocation the channel opens on it in five frames and moves to the final list
    // later. Without one the old channel stays until the timer returns.
    if (c->MaioBefore < NO_BEFORE) {
      ++v_l1a_FreqRedefAndReestab;
      l1a1_25CreateModeTchReq(c, pl_Target, 5, PH_DEDICATED_REQ);
    }
    return;
  }
  // Counts channel starts since a frequency change was kept. l1a1_12ModAllocReq uses it to tell
  // whether the kept change belongs to the serving channel or to the one left behind.
  ++v_l1a_FreqRedefAndReestab;
  // The start is near enough to use the final list directly, so the before list is disabled.
  c->MaioBefore = NO_BEFORE;
  l1a1_25CreateModeTchReq(c, pl_Target, vl_Delay, PH_DEDICATED_REQ);
}

void l1a1_9ReestabReq() {
  t_l1a_CtxMain* c = s_Reestab.Ctx;
  if (!c) return Blocking(0x1B010900);
  ++s_l1s_Dbg.HO_Fail;
  // Makes the access type 4 and keeps the other bits, 0xC2 becoming 0xC4, so the return sends no
  // access bursts.
  c->ActMode = static_cast<u8>((c->ActMode & ~3u) | 4u);
  t_l1a_CtxCell* pl_Target = s_Reestab.Cell;
  if (pl_Target)
    InsertInBa(pl_Target->BcchFreq);
  else
    pl_Target = p_l1a_MainCell;
  l1a0_5StopHoTimer();
  // Takes back the count of the failed channel, so a kept frequency change applies to the serving
  // channel again.
  if (v_l1a_FreqRedefAndReestab) --v_l1a_FreqRedefAndReestab;
  l1a1_25CreateModeTchReq(c, pl_Target, 5, PH_REESTAB_REQ);
}

void l1a1_10HoEndReq(Msg_t* pp_Msg) {
  const u8 vl_Ta = pp_Msg->Body.Ph_HoEndReq.TimAdv;
  if (t_l1a_CtxMain* c = p_l1a_MainCtx) {
    c->TimingAdvance = vl_Ta;
    // The handover is over: only the DTX and power control flags survive, with access type 4. For
    // example 0xA9 becomes 0x84.
    c->ActMode = static_cast<u8>((c->ActMode & 0xC0) | 4);
  }
  t_req* pl_Order = l1a_NewOrder(MP_HO_end_req);
  pl_Order->HO_end_req.ta = vl_Ta;
  l1a2_16FifoSend(pl_Order);
}

void l1a1_11ModChannelReq(Msg_t* pp_Msg) {
  const Ph_ModChannelReq_t& sl_Req = pp_Msg->Body.Ph_ModChannelReq;
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c) return;
  // Read before l1a2_3SetChannel overwrites it, as the comparison below needs the old mode.
  const u8 vl_OldMode = c->ChanMode;
  c->Tsc = sl_Req.Tsc;
  c->Maio = sl_Req.Maio;
  c->Hsn = sl_Req.Hsn;
  l1a2_3SetChannel(c, sl_Req.MapConf, c->Scn, sl_Req.AMRConf);
  // The mode sits in bits 2 to 6: 0x04 gives 1 and 0x0C gives 3.
  const u8 m = (sl_Req.MapConf >> 2) & 0x1F;
  const bool vl_SignallingOrSpeech = m == 0 || m == 1 || m == 9 || m == 17;
  // Crossing between data, modes from 4 up, and signalling or speech needs a full channel order
  // with a new start. From mode 1, the value 1 only changes the mode, while 3 restarts the
  // channel.
  if ((vl_OldMode < 4 && !vl_SignallingOrSpeech) || (vl_OldMode >= 4 && vl_SignallingOrSpeech))
    l1a1_25CreateModeTchReq(c, p_l1a_MainCell, 5, PH_MOD_CHANNEL_REQ);
  else
    l1a1_30CreateChanModeReq();
}

void l1a1_12ModAllocReq(Msg_t* pp_Msg) {
  const Ph_ModAllocReq_t& sl_Req = pp_Msg->Body.Ph_ModAllocReq;
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  // A MAIO of 255 only asks whether the start time is still usable; no allocation changes.
  if (sl_Req.Maio == 255) {
    u8 vl_Crt = 0;
    if (c) {
      // Preset to a value other than NO_START, so that finding NO_START afterwards shows that the
      // calculation rejected the start; RR then gets 4.
      c->StartTime = 0;
      l1a2_15CalcDelay(sl_Req.StartTime, v_l1a_RefTime, c);
      vl_Crt = c->StartTime == NO_START ? 4 : 0;
      c->StartTime = NO_START;
    }
    return SendCnf(PH_MOD_ALLOC_CNF, vl_Crt);
  }
  if (sl_Req.StartTime == NO_START) return Blocking(0x1B010C00);
  if (pp_Msg == p_l1a_FreqRedef) {  // back from timer 1
    l1a_Forget(&p_l1a_FreqRedef);
    // With no channel start since the message was kept, the change is for the serving channel and
    // is ordered. With one, it belongs to the old channel and is only stored for a possible
    // return. In other cases it is dropped.
    if (v_l1a_FreqRedefAndReestab == 0) {
      if (!c) return;
      StoreAlloc(c, sl_Req);
      l1a1_26CreateFreqRedefReq(c, p_l1a_MainCell, sl_Req.StartTime);
    } else if (v_l1a_FreqRedefAndReestab == 1 && s_Reestab.Ctx) {
      StoreAlloc(s_Reestab.Ctx, sl_Req);
    }
    return;
  }
  const u16 vl_Delay = l1a2_15CalcDelay(sl_Req.StartTime, v_l1a_RefTime, nullptr);
  if (vl_Delay > PRESENT_WINDOW) {
    l1a_Keep(&p_l1a_FreqRedef, pp_Msg);
    // Counting begins anew with each kept message.
    v_l1a_FreqRedefAndReestab = 0;
    StartTimer(L1A_TIMER_FREQ_REDEF, vl_Delay);
    return;
  }
  if (!c) return;
  StoreAlloc(c, sl_Req);
  // A start within the window is not awaited exactly: the change is ordered five frames from now.
  l1a1_26CreateFreqRedefReq(c, p_l1a_MainCell, static_cast<u16>((v_l1a_RefTime + 5u) % L1_FN_MOD));
}

void l1a1_13CipheringReq(Msg_t* pp_Msg) {
  const Ph_CipheringReq_t& sl_Req = pp_Msg->Body.Ph_CipheringReq;
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c) return;
  std::memcpy(c->CipherKey, sl_Req.CiphKey, sizeof c->CipherKey);
  // Mode 1 stores the algorithm plus one, so algorithm 0 gives 1 and 0 is left to mean off. Mode 2
  // keeps the flag, though the new key is still stored and sent.
  if (sl_Req.CiphMode == 1)
    c->CipheringFlag = static_cast<u8>(sl_Req.CiphAlgo + 1);
  else if (sl_Req.CiphMode != 2)
    c->CipheringFlag = 0;
  t_req* pl_Order = l1a_NewOrder(MP_ciphering_req);
  pl_Order->ciphering_req.ciphering.ciphermode = c->CipheringFlag;
  l1_BytesToWords(pl_Order->ciphering_req.ciphering.cipherkey, c->CipherKey, sizeof c->CipherKey);
  l1a2_16FifoSend(pl_Order);
}

void l1a1_14ModSysinfoReq(Msg_t* pp_Msg) {
  const Ph_ModSysinfoReq_t& sl_Req = pp_Msg->Body.Ph_ModSysinfoReq;
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  t_req* pl_Order = l1a_NewOrder(MP_mod_sysinfo_req);
  t_mod_sysinfo_req& r = pl_Order->mod_sysinfo_req;
  r.rlc = UNCHANGED;
  // The timeout is coded in steps of four: 3 gives 16 and 15 gives 64. With 255 the stored value
  // stays and the order says unchanged.
  if (sl_Req.Rlt < 255) {
    const s8 vl_Rlt = static_cast<s8>((sl_Req.Rlt + 1) * 4);
    if (c) c->Rlt = vl_Rlt;
    r.rlc = static_cast<u8>(vl_Rlt);
  }
  // Only the two top flags are replaced; the access type and the other bits must survive.
  if (c) c->ActMode = static_cast<u8>((c->ActMode & 0x3F) | (sl_Req.ActMode & 0xC0));
  r.dtx = sl_Req.ActMode >> 7 & 1;
  r.pwrc = sl_Req.ActMode >> 6 & 1;
  l1a2_16FifoSend(pl_Order);
}

void l1a1_15TestModeReq(Msg_t* pp_Msg) {
  t_req* pl_Order = l1a_NewOrder(MP_test_req);
  pl_Order->test_req.test_mode = pp_Msg->Body.Ph_TestModeReq.Mode;
  l1a2_16FifoSend(pl_Order);
}

void l1a1_16SysDecodeReq(Msg_t* pp_Msg) {
  t_req* pl_Order = l1a_NewOrder(MP_sysinfo_dec_req);
  pl_Order->sysinfo_dec_req.sys_data = {1, pp_Msg->Body.Ph_SysDecodeReq.SysinfoToDecode};
  l1a2_16FifoSend(pl_Order);
}

void l1a1_28ProdFastPowerReq() {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_PowerInd_t));
  if (!pl_Msg) return;
  Ph_PowerInd_t& sl_Ind = pl_Msg->Body.Ph_PowerInd;
  const u16 vl_Test = s_l1a_FastPwrReq.CellArfcn;
  const s8 vl_Power = s_l1a_FastPwrReq.CellPower;
  u8 vl_Level = 255;
  // Maps dBm to a level: -110 and below give 0, -47 and above give 63, and -70 gives 40. The
  // reading -1 means no measurement and leaves 255.
  if (vl_Power != -1) vl_Level = vl_Power <= -110 ? 0 : vl_Power >= -47 ? 63 : static_cast<u8>(vl_Power + 110);
  sl_Ind.Meas[0] = {vl_Test, vl_Level};
  for (u16 i = 1; i < PH_POWER_ENTRIES; ++i) sl_Ind.Meas[i] = {i, 0};
  // The tested carrier is already in entry 0, so its own entry gets a number outside the table;
  // otherwise it would appear twice, the second time with level 0.
  if (vl_Test >= 1 && vl_Test < PH_POWER_ENTRIES) sl_Ind.Meas[vl_Test].Arfcn = PH_POWER_ENTRIES + 1;
  l1a2_19SendRRMsg(pl_Msg, PH_POWER_IND);
  s_l1a_FastPwrReq.CellArfcn = 0;
}

// Only asks for the reading. The answer comes back as a message, and l1a1_47Ha2dReadCnf passes it
// on.
void l1a1_46Ha2dReadReq() {
  auto* pl_Req = static_cast<t_Ha2dReadRequestMsg*>(RtkGetMemory(sizeof(t_Ha2dReadRequestMsg)));
  if (!pl_Req) return;
  pl_Req->Header.v_Length = sizeof(t_Ha2dReadRequestMsg);
  pl_Req->Body = {2, 1, PROCESS_L1A, 1, 0};
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1A), rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_READ_REQ,
                          &pl_Req->Header);
}

void l1a1_47Ha2dReadCnf(Msg_t* pp_Msg) {
  // The message arrives under the general type but has the converter's layout, so only its read
  // confirmation may be routed here.
  const t_Ha2dReadConfirm& sl_Cnf = reinterpret_cast<t_Ha2dReadConfirmMsg*>(pp_Msg)->Body;
  t_req* pl_Order = l1a_NewOrder(MP_temp_meas_cnf);
  pl_Order->temp_meas_cnf.exec_time = {v_l1a_RefTime, 0};
  pl_Order->temp_meas_cnf.temperature = sl_Cnf.v_AdcValue;
  l1a2_16FifoSend(pl_Order);
}
