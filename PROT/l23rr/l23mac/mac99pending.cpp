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

MAC_PENDING(mac07_32PeerDwAssDuringCtrlBckSendOrUpEstAfterRrmSynch, 7, 32)
MAC_PENDING(mac07_34RamImmediateAssignForDwReq, 7, 34)
MAC_PENDING(mac40_09RamImmediateAssignForDwReq, 40, 9)
MAC_PENDING(mac40_10RamPdchAssignForDwReq, 40, 10)
MAC_PENDING(mac50_00RalPeerUpAssignReq, 50, 0)
MAC_PENDING(mac50_02RalPeerTimeslotReconfReq, 50, 2)
MAC_PENDING(mac50_03RalPeerAccessRejectReq, 50, 3)
MAC_PENDING(mac50_04RalPeerTbfReleaseReq, 50, 4)
MAC_PENDING(mac50_05RalPeerPdchReleaseReq, 50, 5)
MAC_PENDING(mac50_08RalUpTbfReleaseReq, 50, 8)
MAC_PENDING(mac50_09RalDwTbfReleaseReq, 50, 9)
MAC_PENDING(mac50_10RamAbortMacProcedureReq, 50, 10)
MAC_PENDING(mac50_30MacphPackRepeatAllocCnf, 50, 30)
MAC_PENDING(mac50_31MacphPackRepeatAllocRej, 50, 31)
MAC_PENDING(mac51_01T3168Expired, 51, 1)
MAC_PENDING(mac51_02RalPeerUpAssignReq, 51, 2)
MAC_PENDING(mac51_03RalPeerTimeslotReconfReq, 51, 3)
MAC_PENDING(mac51_04RalPeerAccessRejectReq, 51, 4)
MAC_PENDING(mac51_05RalPeerTbfReleaseReq, 51, 5)
MAC_PENDING(mac51_06RalPeerPdchReleaseReq, 51, 6)
MAC_PENDING(mac51_09RalUpAllocExhaustedReq, 51, 9)
MAC_PENDING(mac51_10RalDwTbfReleaseReq, 51, 10)
MAC_PENDING(mac51_11RalUpTbfReleaseReq, 51, 11)
MAC_PENDING(mac51_12RalUpPacketAccessFailureReq, 51, 12)
MAC_PENDING(mac52_00MacphPackTransferCnf, 52, 0)
MAC_PENDING(mac52_01MacphPackTransferRej, 52, 1)
MAC_PENDING(mac52_02RamAbortMacProcedureReq, 52, 2)
MAC_PENDING(mac52_03RalPeerTimeslotReconfReq, 52, 3)
MAC_PENDING(mac53_00MacphPackTransferCnf, 53, 0)
MAC_PENDING(mac53_01MacphPackTransferRej, 53, 1)
MAC_PENDING(mac53_02RamAbortMacProcedureReq, 53, 2)
MAC_PENDING(mac53_03RalUpPacketAccessFailureReq, 53, 3)
MAC_PENDING(mac56_01RalDwTbfReleaseReq, 56, 1)
MAC_PENDING(mac56_02RalPeerTbfReleaseReq, 56, 2)
MAC_PENDING(mac56_03RalPeerPdchReleaseReq, 56, 3)
MAC_PENDING(mac56_04MacphPackTransferCnf, 56, 4)
MAC_PENDING(mac56_05RalUpTbfEstablishReq, 56, 5)
MAC_PENDING(mac56_06RalPeerTimeslotReconfReq, 56, 6)
MAC_PENDING(mac56_07RalPeerUpAssignReq, 56, 7)
MAC_PENDING(mac56_08MacphPackTransferRej, 56, 8)
MAC_PENDING(mac60_04RamImmediateAssignForDwReq, 60, 4)
MAC_PENDING(mac60_05RamPdchAssignForDwReq, 60, 5)
