// Session management until it is built: no SM entity exists, so nothing is
// held or timed; the hold flag is kept; SM frames carry no trace.
#include "sm.h"

namespace {
bool gv_smr_PdpActReqDuringRau;
}

void smr2_12DataCnf(u8, u8, u8) {}
bool smr2_16StoreSmEntity(u8, u8, u8) { return false; }
void smr2_17SetPdpActReqRau() { gv_smr_PdpActReqDuringRau = true; }
bool smr2_18IsSetPdpActReqRau() { return gv_smr_PdpActReqDuringRau; }
void smr2_15RestartT3380(u8) {}
u8 smr2_11IsPdpCtxActive() { return 0; }
u16 sm5_05GetTraceLength(t_OperationType, u16) { return 0; }
void sm5_04TraceSm(t_OperationType, void*, u16) {}
