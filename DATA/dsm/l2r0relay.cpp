// L2R: characters and line status between the data buffers and the
// information fields of RLP's I frames.
#include <cstring>

#include "din3gd.h"
#include "dsm0int.h"

// Moves characters and line status between the serial side's buffers and RLP's numbered slots.
// Upward, l2r0_01Up fills the slot at V(D), marks it RLP_SEND and steps on; downward, l2r1_01Dn
// unpacks slots from V(R) for as long as they are marked received. The status last sent is kept
// here, so that a change alone can cause a PDU.
t_dsm_StatusParam s_l2r_OldStatusParam = {1, 1, 1, 0};

namespace {
u8 Status(const t_dsm_StatusParam& s) { return static_cast<u8>((s.v_SA & 1) << 7 | (s.v_SB & 1) << 6 | (s.v_X & 1) << 5); }
bool Same(const t_dsm_StatusParam& a, const t_dsm_StatusParam& b) {
  return a.v_SA == b.v_SA && a.v_SB == b.v_SB && a.v_X == b.v_X && a.v_BreakLen == b.v_BreakLen;
}
}  // namespace

// Zero characters give a lone status octet; fewer than L2R_MAX_DATA give a count, the characters
// and a closing status; a full slot has no room for that closing octet.
void l2r0_02BuildPDU(u8 vp_Count, const u8* pp_Data, u8* pp_Slot, const t_dsm_StatusParam* pp_Status) {
  const u8 s = Status(*pp_Status);
  const u8 vl_End = static_cast<u8>(s | (pp_Status->v_BreakLen ? L2R_ADDR_BREAK : L2R_ADDR_END));
  if (vp_Count > L2R_MAX_DATA) vp_Count = L2R_MAX_DATA;
  if (vp_Count == 0) {
    pp_Slot[0] = vl_End;
  } else if (vp_Count < L2R_MAX_DATA) {
    pp_Slot[0] = static_cast<u8>(s | vp_Count);
    std::memcpy(pp_Slot + 1, pp_Data, vp_Count);
    pp_Slot[vp_Count + 1] = vl_End;
  } else {
    pp_Slot[0] = static_cast<u8>(s | L2R_ADDR_FULL);
    std::memcpy(pp_Slot + 1, pp_Data, L2R_MAX_DATA);
  }
}

void l2r0_01Up() {
  t_RlpContext* pl = vp_RlpVar;
  if (pl == nullptr || pl->v_L2rPause || pl->a_SndFlag[pl->v_VD] != RLP_IDLE) return;
  t_RlpContext& l = *pl;
  const t_dsm_StatusParam* pl_St = dsm5_03RdFlow();
  if (pl_St == nullptr) return;
  t_dsm_StatusParam st = *pl_St;
  u8 a_Data[L2R_MAX_DATA];
  u16 n = 0;
  // With a break pending no characters are read, so the PDU carries the break alone.
  if (st.v_BreakLen == 0) {
    n = dsm3_01ReadData(a_Data, L2R_MAX_DATA, DSM_BUFFER_TYPE_UP);
    // A short read emptied the buffer, so the status is read again to follow those characters.
    if (n < L2R_MAX_DATA) st = *dsm5_03RdFlow();
  }
  // With v_dsm_TestSimCard at 1 a status change alone sends nothing.
  const bool vl_Send = v_dsm_TestSimCard == 1 ? n > 0 : (n > 0 || !Same(st, s_l2r_OldStatusParam));
  if (!vl_Send) return;
  l2r0_02BuildPDU(static_cast<u8>(n), a_Data, l.a_Snd[l.v_VD], &st);
  l.a_SndFlag[l.v_VD] = RLP_SEND;
  l.v_VD = static_cast<u8>((l.v_VD + 1) % RLP_MODULO);
  s_l2r_OldStatusParam = st;
  // At most five more slots follow, while reads come back full. When exactly two full slots of
  // characters were waiting, a third PDU carries status only.
  for (u8 k = 0; k < 5 && n == L2R_MAX_DATA && l.a_SndFlag[l.v_VD] == RLP_IDLE; ++k) {
    n = dsm3_01ReadData(a_Data, L2R_MAX_DATA, DSM_BUFFER_TYPE_UP);
    if (n < L2R_MAX_DATA) st = *dsm5_03RdFlow();
    l2r0_02BuildPDU(static_cast<u8>(n), a_Data, l.a_Snd[l.v_VD], &st);
    l.a_SndFlag[l.v_VD] = RLP_SEND;
    l.v_VD = static_cast<u8>((l.v_VD + 1) % RLP_MODULO);
    s_l2r_OldStatusParam = st;
  }
}

void l2r0_03PauseReq() {
  if (vp_RlpVar) vp_RlpVar->v_L2rPause = 1;
}
void l2r0_04ResumeReq() {
  if (vp_RlpVar) vp_RlpVar->v_L2rPause = 0;
}

void l2r1_02Extract(t_RlpContext* pp_Link) {
  const u8* p = pp_Link->a_Rvd[pp_Link->v_VR];
  t_dsm_StatusParam st = p_dsm ? *p_dsm->p_DnStatusIn : t_dsm_StatusParam{1, 1, 1, 0};
  st.v_BreakLen = 0;
  u8 i = 0, a = 0;
  while (i < RLP_INFO_BYTES) {
    const u8 o = p[i++];
    a = o & 0x1F;
    if (a >= L2R_MAX_DATA && a < L2R_ADDR_BREAK) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, L2R_GD_BAD_ADDRESS);
      break;
    }
    st = {static_cast<u8>(o >> 7 & 1), static_cast<u8>(o >> 6 & 1), static_cast<u8>(o >> 5 & 1), 0};
    if (a == L2R_ADDR_BREAK) {
      st = {0, 0, 0, 0};
      break;
    }
    if (a == L2R_ADDR_END) break;
    u8 n = a == L2R_ADDR_FULL ? static_cast<u8>(RLP_INFO_BYTES - i) : a;
    if (n > RLP_INFO_BYTES - i) n = static_cast<u8>(RLP_INFO_BYTES - i);  // announced past the field
    dsm3_02WriteData(const_cast<u8*>(p + i), n, DSM_BUFFER_TYPE_DN);
    i = static_cast<u8>(i + n);
    if (a == L2R_ADDR_FULL) break;
  }
  // With a plain count as the last address, the field ran out before a closing status.
  if (a < L2R_ADDR_BREAK && !(a >= L2R_MAX_DATA)) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, L2R_GD_BAD_END | i);
  dsm5_04WrFlow(&st);
}

void l2r1_01Dn(t_RlpContext* pp_Link) {
  t_RlpContext& l = *pp_Link;
  while (l.a_RvdFlag[l.v_VR] == RLP_RECEIVED) {
    l2r1_02Extract(&l);
    l.a_RvdFlag[l.v_VR] = RLP_IDLE;
    l.v_VR = static_cast<u8>((l.v_VR + 1) % RLP_MODULO);
  }
}
