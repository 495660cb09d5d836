// Reports of the synchronous part that become indications to RR and LAPDm,
// and the confirmation of a dedicated channel.
#include <cstring>

#include "l1aint.h"
#include "l1t.h"

namespace {

// Handlers here fill a new primitive from the report and hand it to RR, or to L2 for SACCH blocks;
// if none can be allocated, that indication is dropped. Measurement reports also refresh the level
// and quality in s_l1a_Dbg that the engineering getters read. The channel confirmation takes the
// pending context and cell left by the mode order, makes them serving and keeps the old context in
// s_Reestab, from which a re-establishment brings it back.
enum : u16 { NO_TA = 127 };

// Gives 0 while there is no serving cell, so indications still go out.
u16 ServingCarrier() { return p_l1a_MainCell ? p_l1a_MainCell->BcchFreq : 0; }

// Multiframe number modulo 8 of a serving frame.
u8 Scn(u16 vp_Frame) { return static_cast<u8>((vp_Frame / 51) % 8); }

// Neighbours of a measurement record: (length - 5) / 2, at most 33.
u8 Neighbours(const t_meas& sp_Meas) {
  // Without this test the unsigned subtraction would wrap and the cap would turn a short record
  // into 33 neighbours.
  if (sp_Meas.length < 5) return 0;
  const u32 n = (sp_Meas.length - 5u) / 2;
  return static_cast<u8>(n < L1_BA_MAX ? n : u32{L1_BA_MAX});
}

// The serving cell can be in the synchronised list too, so it is excluded by pointer.
bool IsSynchronisedNear(u16 vp_Arfcn) {
  const t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  return pl_Cell && pl_Cell != p_l1a_MainCell;
}

void DediMeasureInd(const t_meas& sp_Meas) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_DediMeasInd_t));
  if (!pl_Msg) return;
  Ph_DediMeasInd_t& sl_Ind = pl_Msg->Body.Ph_DediMeasInd;
  sl_Ind.Arfcn = ServingCarrier();
  sl_Ind.RxLevFull = l1a1_RxLev(sp_Meas.rxlev_full);
  sl_Ind.RxLevSub = l1a1_RxLev(sp_Meas.rxlev_sub);
  sl_Ind.RxQualFull = sp_Meas.rxqual_full;
  sl_Ind.RxQualSub = sp_Meas.rxqual_sub;
  sl_Ind.DtxUsed = sp_Meas.dtx;
  s_l1a_Dbg.RxLev = sl_Ind.RxLevFull;
  s_l1a_Dbg.RxQual = sl_Ind.RxQualFull;
  // While a carrier is locked, only the serving values are reported and both neighbour counts stay
  // untouched.
  if (l1a_LockedCarrier() == 0) {
    const u8 n = Neighbours(sp_Meas);
    for (u8 i = 0; i < n; ++i) {
      const Measure_t sl_Entry = {sp_Meas.freq_neighb[i], l1a1_RxLev(sp_Meas.rxlev_neighb[i])};
      // MeasNear holds six: a further near cell is reported among the far ones.
      if (IsSynchronisedNear(sl_Entry.Arfcn) && sl_Ind.NbMeasNear < PH_NEAR_MAX)
        sl_Ind.MeasNear[sl_Ind.NbMeasNear++] = sl_Entry;
      else
        sl_Ind.MeasFar[sl_Ind.NbMeasFar++] = sl_Entry;
    }
  }
  l1a2_19SendRRMsg(pl_Msg, PH_DEDI_MEASURE_IND);
}

}  // namespace

// Serves BCCH and CCCH reports alike: both are read through rx_BCCH_ind, so the two must share
// that layout.
void l1a1_21CcchInd(t_l1s_Msg* pp_Msg) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_CcchInd_t));
  if (!pl_Msg) return;
  Ph_CcchInd_t& sl_Ind = pl_Msg->Body.Ph_CcchInd;
  const bool vl_Bcch = pp_Msg->s_Header.s_FsmHeader.v_OperationType == MP_rx_BCCH_ind;
  sl_Ind.ChanType = vl_Bcch ? PH_CHAN_BCCH : PH_CHAN_CCCH;
  // Frame 460 gives 460 / 51 = 9 and 9 % 8 = 1; a CCCH block carries 0.
  sl_Ind.Scn = vl_Bcch ? Scn(pp_Msg->rx_BCCH_ind.exec_time.tdma_frame) : 0;
  l1_WordsToBytes(sl_Ind.Data, pp_Msg->rx_BCCH_ind.data, PH_L2_FRAME);
  sl_Ind.Bfi = 0;
  sl_Ind.Arfcn = ServingCarrier();
  l1a2_19SendRRMsg(pl_Msg, PH_CCCH_IND);
}

// A bad block is still reported, with Bfi set and Data not filled in.
void l1a1_23RxCbchInd(t_l1s_Msg* pp_Msg) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_SmscbDataInd_t));
  if (!pl_Msg) return;
  Ph_SmscbDataInd_t& sl_Ind = pl_Msg->Body.Ph_SmscbDataInd;
  const t_CBCH_ind& sl_Report = pp_Msg->CBCH_ind;
  if (sl_Report.bfi == 0)
    l1_WordsToBytes(sl_Ind.Data, sl_Report.data, PH_L2_FRAME);
  else
    sl_Ind.Bfi = 1;
  sl_Ind.Arfcn = ServingCarrier();
  // The report counts slots from 0, RR from 1; l1a1_3SmscbReadReq converts the other way.
  sl_Ind.SmscbSlotNumber = static_cast<u8>(sl_Report.slot + 1);
  sl_Ind.Scn = Scn(sl_Report.exec_time.tdma_frame);
  l1a2_19SendRRMsg(pl_Msg, PH_SMSCB_DATA_IND);
}

void l1a1_22RxSacchInd(t_l1s_Msg* pp_Msg) {
  const t_SACCH_ind& sl_Report = pp_Msg->SACCH_ind;
  if (sl_Report.bfi == 0) {
    u8 al_Block[PH_L2_FRAME];
    l1_WordsToBytes(al_Block, sl_Report.data, PH_L2_FRAME - 1);
    // The words hold all but the last byte, which travels in a field of its own.
    al_Block[PH_L2_FRAME - 1] = sl_Report.data23;
    if (t_l1a_CtxMain* c = p_l1a_MainCtx) {
      c->TxPower = al_Block[0];
      // The value 127 brings no timing advance, so the one in use stays; 0x85 is masked to 5.
      if ((al_Block[1] & 0x7F) != NO_TA) c->TimingAdvance = al_Block[1] & 0x7F;
    }
    if (Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_DataInd_t))) {
      pl_Msg->Body.Ph_DataInd.DataChanType = PH_CHAN_SACCH;
      std::memcpy(pl_Msg->Body.Ph_DataInd.Data, al_Block, PH_L2_FRAME);
      l1a2_21SendL2Msg(pl_Msg, PH_DATA_IND);
    }
  }
  // Measurements do not depend on the block: they are reported even when bfi is set.
  if (sl_Report.meas.meas_valid) DediMeasureInd(sl_Report.meas);
}

void l1a1_20IdleMeasInd(t_l1s_Msg* pp_Msg) {
  const t_meas& sl_Meas = pp_Msg->meas_ind.meas;
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_IdleMeasInd_t));
  if (!pl_Msg) return;
  Ph_IdleMeasInd_t& sl_Ind = pl_Msg->Body.Ph_IdleMeasInd;
  sl_Ind.Serving = {ServingCarrier(), l1a1_RxLev(sl_Meas.rxlev_full)};
  s_l1a_Dbg.RxLev = sl_Ind.Serving.RxLev;
  sl_Ind.NbMeas = Neighbours(sl_Meas);
  for (u8 i = 0; i < sl_Ind.NbMeas; ++i)
    sl_Ind.Meas[i] = {sl_Meas.freq_neighb[i], l1a1_RxLev(sl_Meas.rxlev_neighb[i])};
  l1a2_19SendRRMsg(pl_Msg, PH_IDLE_MEASURE_IND);
}

void l1a1_27PagingModeInd() {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_PageModeInd_t));
  if (!pl_Msg) return;
  pl_Msg->Body.Ph_PageModeInd.PageMode = p_l1a_MainCtx ? p_l1a_MainCtx->PagingMode : 0;
  l1a2_19SendRRMsg(pl_Msg, PH_PAGE_MODE_IND);
}

void l1a1_18Aloha51Ind(t_l1s_Msg* pp_Msg) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_AlohaInd_t));
  if (!pl_Msg) return;
  pl_Msg->Body.Ph_AlohaInd.FrameNumber = pp_Msg->aloha_51_ind.fn;
  pl_Msg->Body.Ph_AlohaInd.AlohaRef = pp_Msg->aloha_51_ind.random_reference;
  l1a2_19SendRRMsg(pl_Msg, PH_ALOHA_IND);
}

void l1a1_19ModeTchCnf(t_l1s_Msg* pp_Msg) {
  t_l1a_CtxMain* pl_New = p_l1a_NewMainCtx;
  t_l1a_CtxCell* pl_NewCell = p_l1a_NewMainCell;
  // Cleared first, with the pair held in locals, so that it no longer counts as pending.
  p_l1a_NewMainCtx = nullptr;
  l1a1_31ChangeModeCnf(pl_New, pl_NewCell);
  if (v_l1a_LastRRMsg == PH_DEDICATED_REQ) {
    if (v_l1a_SecondChanDesc || !pl_New) return;
    // The older kept context is released before its pointer is overwritten. With the same context
    // there is nothing to swap.
    if (pl_New != p_l1a_MainCtx) {
      l1a_ReleaseCtx(&s_Reestab.Ctx);
      s_Reestab.Ctx = p_l1a_MainCtx;
      p_l1a_MainCtx = pl_New;
    }
    p_l1a_MainCell = pl_NewCell;
    l1a1_SendDedicatedCnf(0, &pp_Msg->mode_SDCCH_cnf);
  } else if (v_l1a_LastRRMsg == PH_REESTAB_REQ) {
    if (s_Reestab.Ctx) {
      // A null cell means that the failed channel was on the same cell, so the serving cell stays.
      if (s_Reestab.Cell) p_l1a_MainCell = s_Reestab.Cell;
      l1a_ReleaseCtx(&p_l1a_MainCtx);
      p_l1a_MainCtx = s_Reestab.Ctx;
      // The kept context is now the serving one; clearing s_Reestab leaves it a single owner.
      s_Reestab = {};
    }
    if (Msg_t* pl_Msg = l1a2_41BuildCnfMsg(0)) l1a2_19SendRRMsg(pl_Msg, PH_REESTAB_CNF);
  }
}
