// Entry into the GSM idle and null modes: the idle context and the own
// paging block's countdown.
#include "din3gd.h"
#include "l1s1idle.h"
#include "l1t.h"

namespace {

enum : s16 { OFF = L1S_NOTHING_PLANNED };
enum : u8 { DEFAULT_BS_PA_MFRMS = 9, CCCH_BLOCKS = 9, DSC_START = 91 };

// Sleep and Periode are cleared as a pair, so no old period stays behind with an idle countdown.
void SlotOff(u8 k) {
  s_l1s_Lo.idle.Sleep[k] = OFF;
  s_l1s_Lo.idle.Periode[k] = static_cast<s16>(L1S_NO_PERIOD);
}

}  // namespace

// A null message selects the defaults, nine multiframes and the first block, and leaves
// PagingMode, dsc and dsc_act as they were.
void l1s0_0IdleInit(const t_mode_idle_req* idle_msg) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  s_l1s_CipherInit.CipheringFlag = 0;
  dsp7_8CtrlCipherInit(&s_l1s_CipherInit);
  i.Action = i.NeighAction = L1S_ACT_INIT;
  i.Burst = 0;
  i.OldSleepCounter = g.SleepCounter = 0;
  for (u8 k : {u8{L1S_SLOT_CBCH}, u8{L1S_SLOT_NEIGH}, u8{5}}) SlotOff(k);
  s_l1s_Ftm.RLTC_DBG = 0xFFFF;
  s_l1s_Ftm.TxPower_DBG = 255;
  for (t_dsp_RxParam* o : {&s_l1s_Cbch, &s_l1s_Neigh}) {
    o->CmiBuffId = 1;
    o->CCH_compare = o->Copy_CCH_CMI_BUFF = false;
  }
  // P = bs_pa_frms, M = paging_mfrm_index, I = paging_index, R = bs_ag_blk_res.
  u8 P = DEFAULT_BS_PA_MFRMS, M = 0, I = 0, R = 0;
  if (!idle_msg) {
    i.PagingAction = 0;
  } else {
    const t_paging_param& p = idle_msg->paging_param;
    // No paging period given: P keeps the default of nine, and R = 1 selects the second entry of
    // the block table.
    if (p.paging_mode == 0 && p.bs_pa_frms == 0) {
      R = 1;
      i.PagingAction = 2;
      i.PagingMode = 0;
    } else {
      P = p.bs_pa_frms;
      M = p.paging_mfrm_index;
      I = p.paging_index;
      R = p.bs_ag_blk_res;
      if (p.paging_mode == 0) {
        i.PagingAction = i.PagingMode = 0;
      } else if (p.paging_mode == 1) {
        i.PagingAction = 4;
        i.PagingMode = 1;
      }
    }
  }
  // Parameters that would divide by zero or read past the block table are
  // reported like a multiframe index out of range.
  const bool vl_Valid = P != 0 && I + R < CCCH_BLOCKS;
  // vl_Valid was taken before these repairs, so the report below still sees the bad input.
  if (P == 0) P = DEFAULT_BS_PA_MFRMS;
  if (I + R >= CCCH_BLOCKS) I = R = 0;
  g.paging_param.bs_pa_frms = P;
  i.Periode[L1S_SLOT_PAGING] = static_cast<s16>(51 * P);
  // Frames to the own block, negative once it has passed. With P = 4, M = 1, the current
  // multiframe at phase 3, t3 = 10 and a table entry of 6: 51 * (1 - 3) + 6 - 10 = -106, and one
  // period of 204 makes it 98. Zero also moves on a whole period.
  s32 vl_Paging = 51 * (s32{M} - (g.fn / 51) % P) + a_l1s_CcchIndex[I + R] - g.t3;
  if (vl_Paging <= 0) vl_Paging += i.Periode[L1S_SLOT_PAGING];
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(vl_Paging);
  if (M >= P || !vl_Valid) l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13000000);
  // The division truncates: 22 for P = 4, 10 for P = 9.
  if (idle_msg) g.dsc_act = g.dsc = s_l1s_Ftm.RLTC_DBG = DSC_START / P;
  s_l1s_Dbg.BsPaMfrms = P;
}

void l1s0_1NullInit() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  l1s0_0IdleInit(nullptr);
  v_l1s_FirstSynchro = 1;
  i.nb_freq_estim_ok = 0;
  g.ba_index = g.ba_length = 0;
  // l1s0_0IdleInit has just planned a paging block from its defaults, so the paging slot has to be
  // switched off after that call.
  for (u8 k : {u8{L1S_SLOT_BCCH}, u8{L1S_SLOT_PAGING}, u8{L1S_SLOT_REPORT}}) SlotOff(k);
  g.mode = L1S_MODE_NULL;
  l1s1_0IdleBuildMinSleepTime();
}
