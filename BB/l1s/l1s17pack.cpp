// Result handling of the packet idle and access modes: the readers and
// sample windows the handlers share.
#include "l1s17pack.h"

#include "din3gd.h"
#include "l1s16psi.h"
#include "l1s60int.h"
#include "l1t.h"

namespace {

enum : u8 { PD_RR = 6, PAGING_REQUEST_1 = 0x21, LR_WORDS = 4 };
enum : s16 { EXT_WINDOW = 56, EXT_GAIN_MOVE = 50, AGC_MARKER = -240, AGC_STEP = 48, AGC_END = 40 };
enum : s16 { AGC_MIN = -220, AGC_MAX = 101, AGC_BELOW = 60, AGC_ABOVE = 20, NO_POWER = 4095 };
enum : u16 { QB_PER_FRAME = 5000 };

void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

t_agc_arfcn* NeighCarrier() {
  t_req* r = s_l1s_Gl.ncell_msg;
  if (!r) return nullptr;
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_req: return &r->rx_FCH_req.agc_arfcn;
    case MP_rx_SCH_req: return &r->rx_SCH_req.agc_arfcn;
    case MP_rx_BCCH_req: return &r->BCCH_req.agc_arfcn;
    case MP_pack_rx_AGC_req: return &r->pack_rx_AGC_req.agc_arfcn;
    default: return &r->freq_req.agc_arfcn;
  }
}
bool AgcRequest() {
  return s_l1s_Gl.ncell_msg && s_l1s_Gl.ncell_msg->s_Header.s_FsmHeader.v_OperationType == MP_pack_rx_AGC_req;
}

}  // namespace

bool l1s17_EmptyPagingBlock(const u8* d) {
  if (d[1] != PD_RR) return true;
  if (d[2] == PAGING_REQUEST_1) return d[4] == 0 || (d[4] == 1 && (d[5] & 7) == 0);
  return d[0] == 1 && d[2] != 0;
}

bool l1s17_5DetectEmptyPaging() {
  if (s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_52) return true;
  return l1s17_EmptyPagingBlock(l1s10_Result().rxnbdecode.Data);
}

void l1s17_13FoiToiHandling() {
  const t_dsp_Rx_NB_Info& r = l1s10_Info();
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
}

void l1s17_14DecodeFoiToiHandling() {
  const t_dsp_Rx_NB_Decode& r = l1s10_Result().rxnbdecode;
  t_l1s_Dbg& d = s_l1s_Dbg;
  const s16 vl_Serving = d.Serv_Foi;
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
  d.Serv_Foi = vl_Serving;
  d.Foi = r.Foi;
}

void l1s17_12MarkDecodedPsi() {
  t_seq_global& g = s_l1s_Gl;
  t_l1s_PsiRead& s = s_l1s_Psi;
  const u8 h = g.search_hr_cnt ? static_cast<u8>(g.search_hr_cnt - 1) : u8{0};
  const u8 l = g.search_lr_cnt ? static_cast<u8>(g.search_lr_cnt - 1) : u8{0};
  switch (g.dsp_rate_group) {
    case 0:
      if (h < 16) s.decod_hr_lr[0] &= static_cast<u16>(~(1u << h));
      break;
    case 2:
      s.psi1_decoded = 1;
      s.psi_30_sec_mfrm_cnt = 0;
      break;
    default:
      if (l / 16 >= LR_WORDS) return Defense(0x13110C01);
      s.decod_hr_lr[1 + l / 16] &= static_cast<u16>(~(1u << (l % 16)));
      break;
  }
}

void l1s17_ExtMeasSample(s16 vp_Level) {
  t_seq_global& g = s_l1s_Gl;
  if (g.nb_ext_meas == 0) return;
  u8& j = g.dsp_read_ext_index;
  if (j >= g.nb_ext_meas || j >= L1_EXT_MAX) j = 0;
  const s16 G = g.ext_agc[j];
  if (G - EXT_WINDOW < vp_Level && vp_Level < G + EXT_WINDOW) {
    g.ext_rxlev[j] += vp_Level;
    ++g.nr_ext_rxlev[j];
    g.ext_agc[j] = l1s55_0AdjustAgc(vp_Level, G, 8);
  } else {
    // A level at the top edge is above the window, as any higher one.
    g.ext_agc[j] = static_cast<s16>(vp_Level >= G + EXT_WINDOW ? G + EXT_GAIN_MOVE : G - EXT_GAIN_MOVE);
  }
  j = static_cast<u8>(j + 1 >= g.nb_ext_meas ? 0 : j + 1);
  s_l1s_Dbg.MeasuredPower = vp_Level;
}

void l1s17_AgcAcquisition(s16 P) {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Dbg.MeasuredPower = P;
  t_agc_arfcn* a = NeighCarrier();
  if (!a || a->agc != AGC_MARKER) return;
  const s16 S = g.dsp_read_synch_agc;
  if (S - AGC_BELOW < P && P < S + AGC_ABOVE) {
    a->agc = P <= AGC_MIN ? AGC_MIN : P >= AGC_MAX ? AGC_MAX : P;
    g.neigh_power = static_cast<u16>(P);
    if (AgcRequest()) l1s9_31SendMpPackRxAgcCnf(P);
  }
  g.dsp_read_synch_agc = static_cast<s16>(S + AGC_STEP);
  if (g.dsp_read_synch_agc == AGC_END && a->agc == AGC_MARKER && AgcRequest()) {
    g.neigh_power = NO_POWER;
    l1s9_31SendMpPackRxAgcCnf(NO_POWER);
    a->agc = NO_POWER;  // answered: a later measurement answers no more
  }
}

void l1s17_FchPosition(u16 vp_Code, s16 vp_Toi) {
  t_seq_global& g = s_l1s_Gl;
  if (vp_Code == 117) {
    const s32 x = s32{vp_Toi} + 3437;
    if (x < QB_PER_FRAME) {
      g.neigh_qb = static_cast<u16>(x);
    } else {
      g.neigh_qb = static_cast<u16>(vp_Toi - 1563);
      ++g.neigh_fn;
    }
    return;
  }
  const s32 x = s32{vp_Toi} + (vp_Code == 115 ? 3750 : 1875);
  g.neigh_fn = static_cast<u16>(g.neigh_fn + x / QB_PER_FRAME);
  g.neigh_qb = static_cast<u16>(x % QB_PER_FRAME);
}
