// RR's indications to the supervisors: field strength, ciphering, network
// mode, the network measurement results and the timing advance.
#include <cstring>

#include "rrm02camp.h"

// Reports radio conditions to the supervising processes and holds the latest packed measurement
// result. rrm65_06CreMeasReport writes that result into this buffer without sending it;
// rrm65_05CreNetMeasureInfCnf later copies it out, with a channel list when asked. The buffer
// therefore keeps its last content while no new valid measurement arrives. The small indications
// for strength, ciphering and network mode read RR's globals directly.
u8 s_rrm_NMR[RRM_NMR_SIZE];

namespace {

enum : u32 { GD_NO_CAMPED_CELL = 0x0C370100 };
enum : u8 { NMR_BODY = 16, NCELL_MAX = 6, BA_MAX = 32, CHANNEL_LIST_MAX = 41 };
constexpr u16 DEST_SPP = PROCESS_SPP, DEST_SPN = PROCESS_SPN;

// Writes fields most significant bit first.
struct BitWriter {
  u8* p;
  u16 bit;
  // Sets or clears each bit, so old buffer content within the field does not matter. Starting at
  // bit 6, the two-bit value 2 sets 0x02 and clears 0x01 of the octet.
  void Put(u16 vp_Value, u8 vp_Bits) {
    for (u8 i = vp_Bits; i-- > 0;) {
      const u8 vl_Mask = static_cast<u8>(0x80 >> (bit & 7));
      if (vp_Value >> i & 1) {
        p[bit >> 3] = static_cast<u8>(p[bit >> 3] | vl_Mask);
      } else {
        p[bit >> 3] = static_cast<u8>(p[bit >> 3] & ~vl_Mask);
      }
      ++bit;
    }
  }
};

// Dedicated is whatever is not listed: a new state that is not dedicated has to be added here, or
// it is reported as 1.
u8 Dedicated() {
  const t_OperationDescriptor* s = rrm_ActiveState();
  for (const t_OperationDescriptor* i : {s_rrm_Idl, s_rrm_Emi, s_rrm_Cch, s_rrm_Sel, s_rrm_Gap, s_rrm_Null, s_rrm_Psa,
                                         s_rrm_I51, s_rrm_I52, s_rrm_Ptr}) {
    if (s == i) return 0;
  }
  return 1;
}

struct NCell {
  u8 level, index, bsic;
};

}  // namespace

// ---------------------------------------------------------------- field strength, ciphering, network mode

void rrm55_01CreFieldStrengthInd(u8 vp_Kind) {
  u8 vl_Value = 0;
  if (vp_Kind == 1) {
    // Kind 1 reports 0 and also marks the stored strength as unknown.
    v_rrm_CampedFieldStrength = 255;
  } else if (p_rrm_CampedCellPtr == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_CAMPED_CELL);
  } else {
    vl_Value = v_rrm_CampedFieldStrength;
  }
  *rrm_Build<u8>(CAPI_RMI_FIELD_STRENGTH_IND, DEST_SPP) = vl_Value;
}

void rrm55_03sendFieldBarInfoToMMI(u8 vp_Kind) {
  rrm55_01CreFieldStrengthInd(vp_Kind);
  rrm51_04PutMessageBuffer();
}

void rrm55_04SendCiphIndToMMI(u8 vp_State) {
  *rrm_Build<u8>(CAPI_RMI_CIPHER_IND, DEST_SPP) = vp_State;
  rrm51_04PutMessageBuffer();
}

void rrm55_06SendNMOChangeIndToMMI() {
  const T_cell_info* c = p_rrm_CampedCellPtr;
  // Without a PBCCH, mode 2 is told as 1, matching what FillCell reports to MM.
  const u8 vl_Mode = c != nullptr && !c->PbcchPresentFlag && v_rrm_NMO == 2 ? 1 : v_rrm_NMO;
  *rrm_Build<u8>(CAPI_RMI_NMO_CHANGE_IND, DEST_SPN) = vl_Mode;
  rrm51_04PutMessageBuffer();
  // "No mode" was told: the previous mode is stored again.
  if (v_rrm_NMO == 254) {
    v_rrm_NMO = v_rrm_OldNMO;
    v_rrm_OldNMO = 254;
  }
}

void rrm55_02HandleBatteryInfoInd() {
  v_rrm_ExternalPowerAttached = p_rrm_InFsmMsgPtr->v_OperationType == MOBI_ENV_PLUG_IN_IND ? 1 : 0;
}

// ---------------------------------------------------------------- measurement results

void rrm65_01StoreNetMeasureInfReq() {
  T_capi_decode_table sl_Table{};
  guf3_1CapiDecodeMsg(CAPI_RMI_NET_MEASURE_INF_REQ, p_rrm_InFsmMsgPtr, &sl_Table);
}

u8 rrm65_04CreBcchChannelListPar(const T_radio_freq_no* pp_Ba, u8* pp_Out) {
  u8 n = 0;
  while (n < BA_MAX && pp_Ba[n] != RRM_ARFCN_NONE) ++n;
  // Ten bits per carrier, rounded up: three carriers need 30 bits, so 4 octets. The maximum of 32
  // gives 40, which with the length octet fills CHANNEL_LIST_MAX.
  const u8 vl_Octets = static_cast<u8>((n * 10 + 7) / 8);
  std::memset(pp_Out, 0, 1u + vl_Octets);
  pp_Out[0] = vl_Octets;
  BitWriter w{pp_Out + 1, 0};
  // The mask drops flag bits above the ten-bit carrier number.
  for (u8 i = 0; i < n; ++i) w.Put(pp_Ba[i] & 0x3FF, 10);
  return static_cast<u8>(1 + vl_Octets);
}

void rrm65_05CreNetMeasureInfCnf(u8 vp_Kind, const T_neighbor_cell_data* pp_Ba) {
  u8* b = rrm_Build<u8[RRM_NMR_SIZE + CHANNEL_LIST_MAX]>(CAPI_RMI_NET_MEASURE_INF_CNF, DEST_SPP)[0];
  std::memcpy(b, s_rrm_NMR, RRM_NMR_SIZE);
  b[0] = NMR_BODY;
  if (vp_Kind == 2) {
    rrm65_04CreBcchChannelListPar(pp_Ba->rf_nei_cell_channels, b + RRM_NMR_SIZE);
  } else {
    // A zero length octet stands for an absent channel list.
    b[RRM_NMR_SIZE] = 0;
  }
  rrm51_04PutMessageBuffer();
}

void rrm65_07CreTimingAdvanceCnf() {
  u8* b = rrm_Build<u8[2]>(CAPI_RMI_TIMING_ADVANCE_CNF, DEST_SPP)[0];
  b[0] = Dedicated();
  b[1] = s_rrm_Assign.timing_advance;
  rrm51_04PutMessageBuffer();
}

void rrm65_06CreMeasReport(const T_neighbor_cell_data* pp_Ba, u8 vp_RxLevSub, u8 vp_RxLevFull, u8 vp_RxQualSub,
                           u8 vp_RxQualFull) {
  if (!(pp_Ba->v_Header & RRM_BA_VALIDITY)) return;
  // With all four values missing, the previous report stays in the buffer.
  if (vp_RxLevSub == 255 && vp_RxLevFull == 255 && vp_RxQualSub == 255 && vp_RxQualFull == 255) return;
  // The reported index is a position in the unfiltered list, so that list is walked even though
  // validity comes from the one passed in.
  const T_neighbor_cell_data& u = pp_Ba == &s_rrm_DedicatedBaCells ? s_rrm_UnfilteredDedicatedBaCells
                                                                    : s_rrm_UnfilteredIdleBaCells;
  NCell al_Cells[NCELL_MAX];
  u8 n = 0;
  const NCell* pl_Other = nullptr;
  NCell sl_Other{};
  for (u8 i = 0; i < BA_MAX && u.rf_nei_cell_channels[i] != RRM_ARFCN_NONE; ++i) {
    const T_cell_info* c = rrm_FindCell(u.rf_nei_cell_channels[i]);
    // A skipped cell still uses up its index, which keeps the others aligned with the list.
    if (c == nullptr || c->rx_level == 255 || rrm_SyncStatus(c) != RRM_SYNC_OK) continue;
    const NCell e{c->rx_level, i, static_cast<u8>(c->bsic & 0x3F)};
    const u8 vl_Category = rrm_CtxStatus(c);
    if (vl_Category == RRM_CTX_NEAR) {
      if (n < NCELL_MAX) al_Cells[n++] = e;
    } else if (vl_Category <= RRM_CTX_SERVING) {
      sl_Other = e;
      pl_Other = &sl_Other;
    }
  }
  const bool vl_ServingKnown = p_rrm_CampedCellPtr != nullptr && rrm_CtxStatus(p_rrm_CampedCellPtr) == RRM_CTX_SERVING;
  if (vl_ServingKnown && pl_Other != nullptr && n < NCELL_MAX) al_Cells[n++] = *pl_Other;
  u8* r = s_rrm_NMR;
  r[0] = NMR_BODY;
  // The header takes 26 bits and six cells of 17 bits take 102, together the 128 bits of the
  // 16-octet body.
  BitWriter w{r + 1, 0};
  w.Put((pp_Ba->v_Header & RRM_BA_IND) ? 1 : 0, 1);
  w.Put(v_rrm_Dtx ? 1 : 0, 1);
  w.Put(vp_RxLevFull & 0x3F, 6);
  w.Put(0, 2);
  w.Put(vp_RxLevSub & 0x3F, 6);
  w.Put(0, 1);
  w.Put(vp_RxQualFull & 7, 3);
  w.Put(vp_RxQualSub & 7, 3);
  w.Put(n, 3);
  // Unused places are written as zeros, which keeps the length fixed and wipes cells of an earlier
  // report.
  for (u8 i = 0; i < NCELL_MAX; ++i) {
    const NCell e = i < n ? al_Cells[i] : NCell{0, 0, 0};
    w.Put(e.level & 0x3F, 6);
    w.Put(e.index & 0x1F, 5);
    w.Put(e.bsic, 6);
  }
}
