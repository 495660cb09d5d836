// The synchronous part's state and engineering records, and its start.
#include "din3gd.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1t.h"

t_seq_global s_l1s_Gl;
t_l1s_Local s_l1s_Lo;
u8 v_l1s_FirstSynchro;
u8 v_l1s_RandInit;
t_l1s_Ftm s_l1s_Ftm;
DIN_PROTECTED_RAM t_l1s_Dbg s_l1s_Dbg;

void l1s7_0InitGlobal() {
  // The whole record is cleared first; the lines below set only what must not start at zero.
  s_l1s_Gl = {};
  for (u8 q = 0; q < L1S_NB_FIFO; ++q) {
    s_l1s_Fifo[q].count = 0;
    s_l1s_Gl.queue_idx[q] = 0;
  }
  l1s19_3InitFifos();
  for (u8 q = 0; q < L1S_NB_RINGS; ++q) {
    // Each ring is a stretch of L1S_RING entries in one shared array. Equal read and write
    // pointers make it start empty.
    s_l1s_Gl.wret[q] = s_l1s_Gl.rret[q] = s_l1s_Gl.ret + q * L1S_RING;
    s_l1s_Gl.wdebug[q] = s_l1s_Gl.rdebug[q] = s_l1s_Gl.debug + q * L1S_RING;
  }
  for (t_expect_code& vl_Code : s_l1s_Gl.ret) vl_Code = 0xFFFF;
  // 0xFFFF marks an empty BA entry.
  for (u16& vl_Freq : s_l1s_Gl.BaFreq) vl_Freq = 0xFFFF;
  s_l1s_Gl.PowerCnfMsgUsed = 0;
  s_l1s_Gl.mode = L1S_MODE_NONE;
  s_l1s_Gl.neigh_power = 4095;
  s_l1s_Gl.calc_freq = l1s6_8CalcNormal;  // until a dedicated channel gives its hopping
  s_l1s_CtxTime = {};
  dsp0_1CtxTime(&s_l1s_CtxTime);
  s_l1s_Afc.FoiMode = 0;
  // CumFoi and the two offsets restart here, unlike the correction count.
  s_l1s_AfcDisplay.DeltaF = s_l1s_AfcDisplay.AdjustFoi = s_l1s_AfcDisplay.CumFoi = 0;  // NbAfcCorr kept
  s_l1s_Dbg.NbReselection = 0;
  s_l1s_Gl.psi_to_decode.psi_to_decode = 3;
  s_l1s_Gl.ext_int_arfcn = 0xFFFF;
  // The pointer goes to the live frame number, so its readers follow the changes made by
  // synchronisation.
  p_l1t_FrameNumber = &s_l1s_Gl.fn;
}

u32 l1s7_1GetFramenum() { return static_cast<u32>(s_l1s_Gl.fn); }

// ---- Field-test getters: read only ------------------------------------------------

u8 l1s20_0TxPower() { return v_l1a_Mode == L1A_D ? s_l1s_Ftm.TxPower_DBG : u8{255}; }
u16 l1s20_1RLTC() { return v_l1a_Mode == L1A_PT ? u16{0xFFFF} : s_l1s_Ftm.RLTC_DBG; }
// 127 means that no timing advance is ordered.
u8 l1s20_2OrderedTa() { return s_l1s_Ftm.OrderedTa_DBG == 127 ? u8{255} : s_l1s_Ftm.OrderedTa_DBG; }
u16 l1s20_3TCHFreq() { return v_l1a_Mode == L1A_D ? s_l1s_Ftm.TchFreq_DBG : u16{0xFFFF}; }
