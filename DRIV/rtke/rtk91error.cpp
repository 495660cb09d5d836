// The one entry of kernel error reports.
#include "rtkcore.h"

// Unpacks a packed error parameter, adds the calling context as top byte and passes the code to
// one replaceable hook; without a hook the report is dropped.
t_RtkExcptHandler ExcptHandler;

t_RtkExcptHandler Rtk91_SetExcptHandler(t_RtkExcptHandler pp_Handler) {
  t_RtkExcptHandler pl_Old = ExcptHandler;
  ExcptHandler = pp_Handler;
  return pl_Old;
}

void Rtk91_1IndirectExcptHandler(u32 vp_Parameters) {
  u32 vl_Error = (vp_Parameters >> 1) & 0xFF;
  u32 vl_Function = (vp_Parameters >> 9) & 0xFF;
  u32 vl_File = (vp_Parameters >> 17) & 0xFF;
  // File 90, function 2, error 145 from task 3 gives 0x035A0291.
  u32 vl_Code = static_cast<u32>(Rtk07_Determine_Source()) << 24 | vl_File << 16 | vl_Function << 8 |
                vl_Error;
  if (ExcptHandler != nullptr) ExcptHandler(vp_Parameters & 1, vl_Code);
}
