// Clock generation unit driver and the interrupt-mask pair of the drivers.
#include "kid.h"
#include "rtkcore.h"

namespace {
// Field of cguc for each pair of codes 3/4 .. 11/12: {shift, width}.
struct t_Field {
  u8 v_Shift, v_Width;
};
const t_Field kFields[5] = {{13, 3}, {11, 2}, {4, 2}, {2, 2}, {0, 2}};
}  // namespace

t_kidError CGU2_04Ioctl(u16, u16, u16 vp_Code, t_kidArg vp_Argument) {
  if (vp_Code == 0 || vp_Code >= 13) return KIDERR_INVALID_ARGUMENTS;
  const bool read = vp_Code % 2 == 0;
  if (read && !vp_Argument.p_Out) return KIDERR_INVALID_ARGUMENTS;
  if (vp_Code <= 2) {
    if (read) {
      *vp_Argument.p_Out = kid_cguc;
    } else {
      kid_cguc = static_cast<u16>(vp_Argument.v_Value);
    }
    return KIDERR_OK;
  }
  const t_Field f = kFields[(vp_Code - 3) / 2];
  const u16 mask = static_cast<u16>(((1u << f.v_Width) - 1) << f.v_Shift);
  if (read) {
    *vp_Argument.p_Out = (kid_cguc & mask) >> f.v_Shift;
  } else {
    kid_cguc = static_cast<u16>((kid_cguc & ~mask) | ((vp_Argument.v_Value << f.v_Shift) & mask));
  }
  return KIDERR_OK;
}

u32 SC1_11SuspendInterrupts() { return mc_rtk_save_disable_all_int(); }

void SC1_12ResumeInterrupts(u32 vp_Bits) { mc_rtk_restore_all_int(vp_Bits); }
