// Paging block helpers of the idle modes: the extended paging block's
// distance and the BA measurements made per paging block.
#include "din3gd.h"
#include "l1s1idle.h"
#include "l1t.h"

namespace {
enum : u8 { CCCH_BLOCKS = 9, MAX_MONITORING = 7, MONITORING_B0 = 4 };
enum : s16 { MIN_EXT_DISTANCE = 4 };
}  // namespace

void l1s6_15CalcExtPag(const t_paging_param* paging_param) {
  const t_paging_param& p = *paging_param;
  s16 D;
  if (p.comb && p.bs_ag_blk_res == 2) {
    D = 102;  // one paging block per multiframe
  } else {
    const u32 i = u32{p.paging_index} + p.bs_ag_blk_res;
    u32 j = i + 2;
    if (p.comb && i > 0) {
      j = i + p.bs_ag_blk_res - 1;  // the next multiframe
      if (j > 2) return l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13060F00);
    } else if (!p.comb && i >= 7) {
      j = i + 2 - (9 - u32{p.bs_ag_blk_res});
      if (j > 8) return l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13060F01);
    }
    // A block index past the table is refused like the wrapped one.
    if (i >= CCCH_BLOCKS || j >= CCCH_BLOCKS) return l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13060F01);
    D = static_cast<s16>(a_l1s_CcchIndex[j] - a_l1s_CcchIndex[i]);
    if (D <= 0) D = static_cast<s16>(D + 51);
  }
  if (D < MIN_EXT_DISTANCE) return l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13060F02);
  t_IDLE_local& l = s_l1s_Lo.idle;
  l.dist_ext_to_normpag = static_cast<s16>(l.Periode[L1S_SLOT_PAGING] - D);
}

void l1s6_27ComputeNbMonitoring() {
  const u8 vl_Length = s_l1s_Gl.ba_length;
  u32 vl_Total = 0;
  if (vl_Length == 1) {
    vl_Total = 1;
  } else if (vl_Length > 1) {
    const u32 L = vl_Length - 1u;
    const u32 vl_Product = (u32{s_l1s_Gl.paging_param.bs_pa_frms} * (5 * L + 6)) % 65536;
    vl_Total = (vl_Product + 19) / 20;
  }
  if (vl_Total > MAX_MONITORING) vl_Total = MAX_MONITORING;
  v_l1s_Nb_MonitoringB0 = static_cast<u8>(vl_Total < MONITORING_B0 ? vl_Total : u32{MONITORING_B0});
  v_l1s_Nb_MonitoringB1 = static_cast<u8>(vl_Total > MONITORING_B0 ? vl_Total - MONITORING_B0 : 0u);
}
