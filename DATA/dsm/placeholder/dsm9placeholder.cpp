// The data services manager until it is built: there is never a data call,
// so pausing, resuming and configuring do nothing, a channel is refused
// only in the test-card case, the DSP's data events do nothing and the
// serial side has no connection context.
#include "dsm.h"

u8 v_dsm_TestSimCard;
u8 DSM_DATA_TX_BUFFER[DSM_DATA_BUFFER_BYTES];
u8 DSM_DATA_RX_BUFFER[DSM_DATA_BUFFER_BYTES];

void dsm1_03PauseReq() {}
void dsm1_04ResumeReq() {}

u8 dsm1_05ModifyReq(u8, u8 vp_ChannelMode) {
  return v_dsm_TestSimCard == 1 && (vp_ChannelMode == 0x0B || vp_ChannelMode == 0x13) ? 0 : 1;
}

void dsm1_21ConfigureDsp(const u8*) {}

void dsm4_01UplinkData() {}
void dsm4_02DownlinkData() {}

u16 dsm3_01ReadData(u8*, u16, t_dsm_BufferType) { return 0; }
u16 dsm3_02WriteData(u8*, u16, t_dsm_BufferType) { return 0; }
t_dsm_StatusParam* dsm5_01ReadFlow() { return nullptr; }
void dsm5_02WriteFlow(t_dsm_StatusParam*) {}
