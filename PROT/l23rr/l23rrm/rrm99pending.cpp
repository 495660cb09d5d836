// What RR's files still to come provide, in one list: the state tables of
// the idle, access, dedicated and GPRS states (for now their deferral row
// and the fallback), the handlers of fallback rows, and the functions the
// built files call. A file that builds one of these removes it here.
// Handlers do nothing and keep the state; functions do the least their
// callers need, as said at each.
#include <cstring>
#include <utility>

#include "rrm0int.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
#define COMMON {{nullptr}, s_rrm_Common, RTK_OP_CONTINUE}
#define RRM_STATE(name) const t_OperationDescriptor name[] = {COMMON}
#define RRM_STATE_SAVE(name, list) const t_OperationDescriptor name[] = {SAVE(list), COMMON}

// ---------------------------------------------------------------- fallback handlers

#define RRM_PENDING(name) \
  RRM_HANDLER(name) {     \
    (void)pp_Object;      \
    return nullptr;       \
  }

RRM_PENDING(rr01_17All_RR_GPRS_STATE_REQ)
RRM_PENDING(rr13_11Gap_PH_PACK_MEAS_IND)

// The access states answer a home-PLMN search with a refusal.
RRM_HANDLER(rr22_09Wae_RR_GET_HPLMN_REQ) {
  (void)pp_Object;
  rrm54_26CreRrGetHplmnRej();
  return nullptr;
}

// ---------------------------------------------------------------- GPRS, measurements, messages

void rrm80_ResetGprsReselParams() { rrm60_57ResetGprsReselParamUpdatedI51Flags(); }


