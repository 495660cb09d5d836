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

t_l1s_PackBaRead s_l1s_PackBaRead;

void l1s17_BaCursorMove(bool vp_Wrap) {
  const t_seq_global& g = s_l1s_Gl;
  t_l1s_PackBaRead& c = s_l1s_PackBaRead;
  u8 i = c.dsp_read_ba_index;
  // Neither walk leaves the list: with no valid entry ahead the index
  // stays at its end, which the next wrap reports.
  if (vp_Wrap) {
    c.GprsNeighPowerFieldIndex = static_cast<u8>(c.GprsNeighPowerFieldIndex + 1 >= L1S_NEIGH_POWERS ? 0 : c.GprsNeighPowerFieldIndex + 1);
    i = 0;
  } else if (i < L1_BA_MAX) {
    ++i;
  }
  while (i < L1_BA_MAX && g.BaFreq[i] == 0xFFFF) ++i;
  c.dsp_read_ba_index = i;
}

void l1s17_NeighSample(s16 P, bool vp_Wrap, bool vp_ServingStep) {
  t_seq_global& g = s_l1s_Gl;
  const t_l1s_PackBaRead& c = s_l1s_PackBaRead;
  const u8 i = c.dsp_read_ba_index;
  if (i < L1_BA_MAX) {
    g.GprsNbNeighPower[i] = static_cast<u8>(g.GprsNbNeighPower[i] < 0xFF ? g.GprsNbNeighPower[i] + 1 : 0xFF);
    s32& vl_Sample = g.GprsNeighPower[L1S_NEIGH_POWERS * i + c.GprsNeighPowerFieldIndex % L1S_NEIGH_POWERS];
    vl_Sample = g.GprsNbNeighPower[i] <= L1S_NEIGH_POWERS ? P : vl_Sample + P;
    g.NbNcPower[i] = static_cast<u16>(g.NbNcPower[i] + 1);
    g.NcPower[i] += P;
    g.BaAgc[i] = l1s55_0AdjustAgc(P, g.BaAgc[i], 8);
    if (vp_ServingStep && g.BaFreq[i] == g.c0_arfcn) {
      l1s17_PackBcchWindow(P);
      g.c0_agc = l1s55_0AdjustAgc(P, g.c0_agc, 8);
    }
  }
  s_l1s_Dbg.MeasuredPower = P;
  l1s17_BaCursorMove(vp_Wrap);
}

void l1s17_BaCursorAfterUpdate() {
  t_seq_global& g = s_l1s_Gl;
  t_l1s_PackBaRead& c = s_l1s_PackBaRead;
  const u8 vl_Max = g.ba_indexMax > L1_BA_MAX ? u8{L1_BA_MAX} : g.ba_indexMax;
  u8 i = c.dsp_read_ba_index < vl_Max ? c.dsp_read_ba_index : 0;
  for (u8 n = 0; n < vl_Max && g.BaFreq[i] == 0xFFFF; ++n) {
    if (++i >= vl_Max) {
      i = 0;
      c.GprsNeighPowerFieldIndex = static_cast<u8>((c.GprsNeighPowerFieldIndex + 1) % L1S_NEIGH_POWERS);
    }
  }
  c.dsp_read_ba_index = g.ba_index = i;
}

void l1s17_PackBcchWindow(s16 vp_Power) {
  t_seq_global& g = s_l1s_Gl;
  g.NbBcchPower = static_cast<u8>(g.NbBcchPower < 0xFF ? g.NbBcchPower + 1 : 0xFF);
  s16& vl_Sample = g.BcchPower[g.IndexBcchPower % L1S_BCCH_POWERS];
  vl_Sample = static_cast<s16>(g.NbBcchPower > L1S_BCCH_POWERS ? vl_Sample + vp_Power : vp_Power);
  g.IndexBcchPower = static_cast<u8>(g.IndexBcchPower + 1 >= L1S_BCCH_POWERS ? 0 : g.IndexBcchPower + 1);
}
