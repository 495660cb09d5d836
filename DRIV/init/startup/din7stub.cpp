// Stubs for modules that are not part of this system.
#include "din7idle.h"
#include "dfd.h"
#include "mm.h"

// Gives callers of absent modules something to link to: void entries mostly do nothing and the
// others mostly return fixed answers. The exceptions echo their argument, pass the flash query on
// to dfd, or decide from the cell identity.
u32 dummy0_eotd(u32 x) { return x; }
void cps0_01Init() {}
void dummy_Cust() {}
void dummy() {}
void dummy0_wcr() {}
void dummy0_wnt() {}
void dummy0_rtp() {}
void dummy0_hfm() {}
void slh01_1Initiation() {}
void MC_DSP_LLC_REQ() {}
void MC_GPRS_TRACE_ENABLE() {}
void SR7_4AbortSpeechGprs() {}
void dsc0_11LCDAddressRecognition() {}
void bud1_29RxUart1Treatment() {}
void bud1_30TxUart1Treatment() {}
void bud1_31Uart1StatTreatment() {}
void bud1_32RxUart1DmaTreatment() {}
void bud1_33TxUart1DmaTreatment() {}
const st_OperationDescriptor* Dummy_FsmRout(st_RtkObject*) { return nullptr; }
bool svc0_6IsCallAllowedForAtp() { return false; }
bool svc0_7GiveWapState() { return true; }
u32 dv60_30TestFunction(u32, u32, u32) { return 0; }
u32 dv60_33LCDInvertScreen(u32) { return 0; }
u32 dv60_34LCDNormalScreen(u32) { return 0; }
u8 spg0_0AllocateNsapi() { return 12; }
bool hfl0_7DataStorage() { return false; }
void hfl1_1MainFlashInfo(u16* pp_Manufacturer, u16* pp_Device) { dfd0_5GetFlashInfo(pp_Manufacturer, pp_Device); }
u8 MC_SPN_GPRS_REVERT_MODE_IN_NMO3() {
  // The first element is the high half: 0 and 123 give 123 and so 5, while 1 and 123 give 65659
  // and so 4.
  u32 vl_Word = static_cast<u32>(v_mma_cell_identity[0]) << 16 | v_mma_cell_identity[1];
  return vl_Word == 123 ? 5 : 4;
}
