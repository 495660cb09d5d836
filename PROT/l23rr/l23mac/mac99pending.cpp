// The handlers of MAC's rows whose procedures are not built yet, in one
// list: each reports "not built" (General Defense level 2, code
// 0xD099 << 16 | file << 8 | function) and keeps the state, or takes the
// next state its row names. A file that builds one removes it here.
#include "mac0int.h"

namespace {
const t_OperationDescriptor* NotBuilt(u8 vp_File, u8 vp_Function) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_NOT_BUILT | u32{vp_File} << 8 | vp_Function);
  return nullptr;
}
}  // namespace

#define MAC_PENDING(name, file, function) \
  MAC_HANDLER(name) {                      \
    (void)pp_Object;                       \
    return NotBuilt(file, function);       \
  }

MAC_PENDING(mac07_34RamImmediateAssignForDwReq, 7, 34)
