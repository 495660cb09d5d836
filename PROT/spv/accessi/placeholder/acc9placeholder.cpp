// Placeholder of ACC until its process is built: a SIM error is only
// decoded, and the files served from phone memory have their owners.
#include "accessi.h"
#include "upvi.h"

u8 acc2_101ForwSimError(u8, t_MsgHeader* pp_SimError, u8) { return upv0_90DecodeSimErrorCause(pp_SimError); }

u8 acc3_100GetProcessName(u8 vp_IndexId) {
  switch (vp_IndexId) {
    case UPV_EF_ECC: return PROCESS_SPC;
    case UPV_EF_LP: return PROCESS_SPP;
    case 32: return PROCESS_SPB;  // EF CBMI
    case UPV_EF_SMSP:
    case UPV_EF_SMSS: return PROCESS_SPM;
    case 35:  // EF KcGPRS, EF LOCIGPRS
    case 36: return PROCESS_SPG;
    default: return RTK_PROCESS_NONE;
  }
}
