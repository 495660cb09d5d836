// Overflow counters, cipher input, octets under the FCS, and the frame
// treatment by the DSP.
#include "din3gd.h"
#include "dsp.h"
#include "llcframe.h"
#include "rtkgener.h"

t_ll_TLLIContext a_llm_TLLIContext[2];
u8 v_llm_TLLIIndex;
u32 v_llm_IOV_UI;
u8 v_llm_CipherUIFrame, v_llm_CipherIFrame;

// The counter steps by 512 per N(U) cycle. With V(UR) = 500, N(U) = 3 belongs to the next cycle
// and raises both values. With V(UR) = 5, N(U) = 490 is a late frame of the previous cycle, so
// only its own counter is lowered. N(U) = 511 in sequence still uses the old counter, and the next
// frame the raised one.
void llc03_01DownlinkOcUI(u16 vp_NU, u16 vp_VUR, u32 vp_StoredOc, u32* pp_FrameOc, u32* pp_NewStoredOc) {
  *pp_FrameOc = vp_StoredOc;
  *pp_NewStoredOc = vp_StoredOc;
  if (vp_NU == 511 && vp_VUR == 511) {
    *pp_NewStoredOc = vp_StoredOc + 512;
  } else if (vp_VUR >= 32 && vp_NU < vp_VUR - 32) {
    *pp_NewStoredOc = *pp_FrameOc = vp_StoredOc + 512;
  } else if (vp_VUR < 32 && vp_NU >= vp_VUR + 480) {
    *pp_FrameOc = vp_StoredOc - 512;
  }
}

void llc03_02DownlinkOcI(u16 vp_NS, u16 vp_VR, u16 vp_KD, u32 vp_StoredOc, u32* pp_FrameOc, u32* pp_NewStoredOc) {
  *pp_FrameOc = vp_StoredOc;
  *pp_NewStoredOc = vp_StoredOc;
  // Upper end of the receive window. With V(R) = 510 and kD = 16 it is 526, so N(S) = 3 is past
  // the wrap and uses the next cycle; the stored counter waits until 511 arrives in sequence.
  const u32 vl_Top = static_cast<u32>(vp_VR) + vp_KD;
  if (vp_NS == 511 && vp_VR == 511) {
    *pp_NewStoredOc = vp_StoredOc + 512;
  } else if (vl_Top > 511 && vp_NS < vl_Top - 512) {
    *pp_FrameOc = vp_StoredOc + 512;
  }
}

u32 llc03_03CipherInput(bool vp_UI, u8 vp_Sapi, u32 vp_Iov, u16 vp_Seq, u32 vp_Oc) {
  // SAPI 3 turns into the mask 0x98000000 for a UI frame. The sum below wraps modulo 2^32.
  const u32 vl_Iov = vp_UI ? vp_Iov ^ (static_cast<u32>(vp_Sapi) << 27 | 0x80000000u) : vp_Iov;
  return vl_Iov + vp_Seq + vp_Oc;
}

u16 llc03_04FcsBytes(bool vp_UIUnprotected, u16 vp_Length) {
  // Frames shorter than the FCS give 0 instead of wrapping. A length of 40 gives 37, or 7 for an
  // unprotected UI frame.
  const u16 vl_All = vp_Length >= LLC_FCS_LGTH ? static_cast<u16>(vp_Length - LLC_FCS_LGTH) : 0;
  return vp_UIUnprotected && vl_All > 7 ? u16{7} : vl_All;
}

void llc03_05FillRequest(t_dsp_LLCParam* p, const u8* pp_Frame, u8 vp_Sapi, u16 vp_FcsBytes, u8 vp_Direction,
                         u16 vp_FrameBytes, bool vp_Cipher, u8 vp_Kind, u32 vp_Iov, u8 vp_TLLIIndex,
                         u16 vp_CipherStart, u16 vp_Seq, u32 vp_Oc) {
  p->v_LLCFrameAdr = rtk_PtrToU32(pp_Frame);
  p->v_NbFrameBytes = vp_FrameBytes;
  p->v_NbFCSBytes = vp_FcsBytes;
  p->v_Direction = vp_Direction;
  if (vp_Cipher && (vp_Kind == LLC_KIND_I || vp_Kind == LLC_KIND_UI)) {
    const u8* k = a_llm_TLLIContext[vp_TLLIIndex & 1].a_Kc;
    // The words run from the end of the key: octets 6 and 7 form word 0, octets 0 and 1 word 3.
    for (u8 i = 0; i < 4; ++i) p->a_Kc[i] = static_cast<u16>(k[6 - 2 * i] << 8 | k[7 - 2 * i]);
    p->v_CipherStartOffset = vp_CipherStart;
    p->v_Input = llc03_03CipherInput(vp_Kind == LLC_KIND_UI, vp_Sapi, vp_Iov, vp_Seq, vp_Oc);
    p->v_CipherAlgo = 1;
  } else {
    for (u16& w : p->a_Kc) w = 0;
    p->v_CipherStartOffset = 0;
    p->v_Input = 0;
    p->v_CipherAlgo = 0;
  }
}

bool llc03_06Treat(t_dsp_LLCParam* p) {
  DSP13_10CtrlLLCFrameRequest(p);
  const u8* f = rtk_U32ToPtr<u8>(p->v_LLCFrameAdr);
  // The verdict replaces the frame's last octet, so it can be read only after the request has
  // returned.
  return p->v_Direction == 0 || (p->v_NbFrameBytes > 0 && f[p->v_NbFrameBytes - 1] == 0);
}

bool llc03_07CheckTlli(u32 vp_Tlli) {
  // Without this test a TLLI of 0 would match an unassigned record.
  if (vp_Tlli == 0) return false;
  if (a_llm_TLLIContext[0].v_TLLI == 0 && a_llm_TLLIContext[1].v_TLLI == 0) return false;
  if (vp_Tlli == a_llm_TLLIContext[1].v_TLLI) {
    v_llm_TLLIIndex = 1;
    return true;
  }
  if (vp_Tlli == a_llm_TLLIContext[0].v_TLLI) {
    v_llm_TLLIIndex = 0;
    return true;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(3, 2, 1));
  return false;
}
