// Frame buffer head, classification of received frames, address check and
// the FRMR information field.
#include <cstring>

#include "din3gd.h"
#include "llcframe.h"
#include "dmm.h"
#include "rtkgener.h"

// Writes multi-octet values low octet first, so the head does not depend on the processor's byte
// order or alignment. llc01_02HeadLength and llc01_06ReleaseFrame read the same order back: a
// length of 0x0123 is stored as 0x23, 0x01.
void llc01_01WriteHead(u8* pp_Buffer, u32 vp_NPdu, u16 vp_Length, u8 vp_Offset) {
  if (vp_NPdu != LLC_HEAD_KEEP) {
    for (u8 i = 0; i < 4; ++i) pp_Buffer[LLC_HEAD_NPDU + i] = static_cast<u8>(vp_NPdu >> (8 * i));
  }
  pp_Buffer[LLC_HEAD_SIZE] = static_cast<u8>(vp_Length);
  pp_Buffer[LLC_HEAD_SIZE + 1] = static_cast<u8>(vp_Length >> 8);
  pp_Buffer[LLC_HEAD_OFFSET] = vp_Offset;
}

void llc01_06ReleaseFrame(u8* pp_Buffer) {
  if (pp_Buffer == nullptr) return;
  // An attached block of 0 means there is none. The address has to be read out before pp_Buffer is
  // released, since it is kept inside that buffer.
  u32 vl_NPdu = 0;
  for (u8 i = 0; i < 4; ++i) vl_NPdu |= static_cast<u32>(pp_Buffer[LLC_HEAD_NPDU + i]) << (8 * i);
  if (vl_NPdu != 0) dmm0_5ReleaseMemory(rtk_U32ToPtr<void>(vl_NPdu));
  dmm0_5ReleaseMemory(pp_Buffer);
}

bool llc01_07AcceptUI(u8* pp_Marks, u16* pp_VUR, u16 vp_NU) {
  // Distance below V(UR) - 1, modulo 512. With V(UR) = 2 and N(U) = 511 it is 2, because 1 and 0
  // are the two newer numbers.
  const u16 vl_Back = static_cast<u16>((*pp_VUR - 1 - vp_NU) & 511);
  if (vl_Back < 32) {
    if (pp_Marks[vl_Back] == 0) return false;
    pp_Marks[vl_Back] = 0;
    return true;
  }
  // Any N(U) outside the 32 marks counts as ahead, and the marks move by as many numbers as V(UR)
  // advances. With V(UR) = 10 and N(U) = 12 the shift is 3: entry 0 becomes 12, and entries 1 and
  // 2 (11 and 10) are marked not received.
  const u16 vl_Shift = static_cast<u16>(((vp_NU - *pp_VUR) & 511) + 1);
  // A shift of 32 or more leaves no old mark in the window, and 32u - vl_Shift below would wrap.
  if (vl_Shift >= 32) {
    std::memset(pp_Marks, 1, 32);
  } else {
    std::memmove(pp_Marks + vl_Shift, pp_Marks, 32u - vl_Shift);
    std::memset(pp_Marks + 1, 1, vl_Shift - 1u);
  }
  pp_Marks[0] = 0;
  *pp_VUR = static_cast<u16>((vp_NU + 1) & 511);
  return true;
}

u16 llc01_02HeadLength(const u8* pp_Buffer) {
  return static_cast<u16>(pp_Buffer[LLC_HEAD_SIZE] | pp_Buffer[LLC_HEAD_SIZE + 1] << 8);
}

u8 llc01_03Classify(const u8* f, u16 n, u16 vp_N201I, u16 vp_N201U, t_llc_FrameDesc* d) {
  *d = {};
  // Address, one control octet and the FCS make 5. This minimum also keeps the reads of f[2] and
  // f[3] below inside the frame, even where they fall on FCS octets.
  if (n < 5) return LLC_TOO_SHORT;
  d->v_CR = f[0] >> 6 & 1;
  const u8 c1 = f[1];
  if ((c1 & 0x80) == 0) {  // I with S
    static constexpr u8 ka_Type[4] = {LL_RRI_FRAME, LL_ACKI_FRAME, LL_RNRI_FRAME, LL_SACKI_FRAME};
    d->v_A = c1 >> 6 & 1;
    d->v_NS = static_cast<u16>((c1 & 0x1F) << 4 | f[2] >> 4);
    d->v_NR = static_cast<u16>((f[2] & 7) << 6 | f[3] >> 2);
    d->v_Type = ka_Type[f[3] & 3];
    d->v_ControlLgth = 3;
    if (d->v_Type == LL_SACKI_FRAME) {
      if (n < 9) return LLC_ISACK_BAD;
      // The low five bits hold the bitmap length minus one, so k is 1 to 32. The shortest frame
      // has 1 address, 3 control, 1 length, 1 bitmap and 3 FCS octets, which is the 9 checked
      // above.
      const u16 k = static_cast<u16>((f[4] & 0x1F) + 1);
      if (5u + k + LLC_FCS_LGTH > n) return LLC_ISACK_BAD;
      d->v_ControlLgth = 4;
      d->v_BitmapOffset = 5;
      d->v_BitmapLgth = static_cast<u8>(k);
      if (n > k + vp_N201I + 8u) return LLC_I_TOO_LONG;
    } else if (n > vp_N201I + 7u) {
      return LLC_I_TOO_LONG;
    }
  } else if ((c1 & 0xC0) == 0x80) {  // S
    static constexpr u8 ka_Type[4] = {LL_RR_FRAME, LL_ACK_FRAME, LL_RNR_FRAME, LL_SACK_FRAME};
    d->v_A = c1 >> 5 & 1;
    d->v_NR = static_cast<u16>((c1 & 7) << 6 | f[2] >> 2);
    d->v_Type = ka_Type[f[2] & 3];
    d->v_ControlLgth = 2;
    if (d->v_Type == LL_SACK_FRAME) {
      if (n < 7) return LLC_SACK_SHORT;
      // 38 is the address, 2 control octets, a full bitmap of 32 and the FCS. The bitmap has no
      // length octet here, so its length is what remains of the frame.
      if (n > 38) return LLC_S_LENGTH;
      d->v_BitmapOffset = 3;
      d->v_BitmapLgth = static_cast<u8>(n - 6);
    } else if (n != 6) {
      return LLC_S_LENGTH;
    }
  } else if ((c1 & 0xE0) == 0xC0) {  // UI
    d->v_Type = LL_UI_FRAME;
    d->v_NU = static_cast<u16>((c1 & 7) << 6 | f[2] >> 2);
    d->v_E = f[2] >> 1 & 1;
    d->v_PM = f[2] & 1;
    d->v_ControlLgth = 2;
    if (n > vp_N201U + 6u) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(1, 3, 5));
      return LLC_UI_TOO_LONG;
    }
  } else {  // U
    d->v_PF = c1 >> 4 & 1;
    d->v_M = c1 & 0x0F;
    d->v_ControlLgth = 1;
    switch (d->v_M) {
      case LLC_M_DM: d->v_Type = LL_DM_FRAME; if (n != 5) return LLC_U_LENGTH; break;
      case LLC_M_DISC: d->v_Type = LL_DISC_FRAME; if (n != 5) return LLC_U_LENGTH; break;
      case LLC_M_UA: d->v_Type = LL_UA_FRAME; if (n > vp_N201U + 5u) return LLC_U_LENGTH; break;
      case LLC_M_SABM: d->v_Type = LL_SABM_FRAME; if (n > vp_N201U + 5u) return LLC_U_LENGTH; break;
      case LLC_M_XID: d->v_Type = LL_XID_FRAME; if (n > vp_N201U + 5u) return LLC_U_LENGTH; break;
      // The 10 octets of the FRMR information field plus address, control and FCS give 15.
      case LLC_M_FRMR: d->v_Type = LL_FRMR_FRAME; if (n > 15) return LLC_U_LENGTH; break;
      default: return LLC_UNDEFINED_CONTROL;
    }
  }
  return LLC_VALID;
}

bool llc01_04AddressValid(u8 vp_Address) {
  // Bits 4 to 6 are not looked at, so 0x41 passes just as 0x01 does.
  if (vp_Address & 0x80) return false;
  switch (vp_Address & 0x0F) {
    case 1: case 3: case 5: case 7: case 9: case 11: return true;
    default: return false;
  }
}

void llc01_05FrmrField(u8* f, const u8* pp_Rejected, u16 vp_RejectedLgth, const t_llc_FrameDesc* d, u16 vp_VS,
                       u16 vp_VR, u8 vp_W) {
  std::memset(f, 0, 10);
  u16 c = d->v_ControlLgth;
  if (c > 6) c = 6;
  // A frame cut short inside its control field supplies only the octets it has after the address:
  // length 2 with a 3-octet control field copies one. The rest of the six stay zero from the
  // memset.
  if (vp_RejectedLgth < 1u + c) c = vp_RejectedLgth > 0 ? static_cast<u16>(vp_RejectedLgth - 1) : 0;
  if (c > 0) std::memcpy(f, pp_Rejected + 1, c);
  // Both state variables have nine bits and straddle octets. V(S) = 0x155 and V(R) = 0x0AA give
  // 0x0A, 0xA9, then 0x54 with the C/R bit in bit 0.
  f[6] = static_cast<u8>(vp_VS >> 5 & 0x0F);
  f[7] = static_cast<u8>((vp_VS & 0x1F) << 3 | (vp_VR >> 7 & 3));
  f[8] = static_cast<u8>((vp_VR & 0x7F) << 1 | (d->v_CR & 1));
  f[9] = static_cast<u8>(vp_W & 0x0F);
}
