// RR's use of LAPDm on the dedicated connection: the send sequence number
// N(SD) that RR writes into every MM and CM message sent on SAPI 0, the
// release, suspension, reconnection and resumption requests, and the tests
// of LAPDm's answers.
#include <algorithm>

#include "rrm0int.h"

namespace {
// Numbers RR's outgoing SAPI 0 messages with an alternating bit and builds the link requests that
// go to LAPDm. The bit lives in v_rrm_SendStateVariable: rrm53_ClearSendState starts the sequence
// and rrm53_12PreDlDataReq stamps and advances it. The last channel confirmed on SAPI 0 is
// remembered by rrm53_10EstCnfForSapi0, and rrm53_02CreDlReconnectReq falls back to it.
enum : u8 {
  N_SD_BIT = 0x40, SAPI_3 = 3, PD_RR = 0x06, HANDOVER_COMPLETE = 0x2C, IEI_TIME_DIFFERENCE = 0x77,
  CHANNEL_TCH_F = 1, CHANNEL_TCH_H = 2,
};
// Added to the process number, so the SAPI travels in the destination's high octet.
enum : u16 { DEST_SAPI_0 = 0, DEST_SAPI_3 = 256 };
u16 Instance(bool vp_Sapi3) { return static_cast<u16>(u16{PROCESS_L2M} + (vp_Sapi3 ? DEST_SAPI_3 : DEST_SAPI_0)); }

// An RR message on SAPI 0 in a T_l3_chn_msg for the channel type.
void SendChannelMessage(t_OperationType vp_Op, u8 vp_ChannelType, std::initializer_list<u8> vp_Message) {
  const auto vl_Length = static_cast<u8>(vp_Message.size());
  rrm50_01AllocMsgBuffer(static_cast<u16>(2 + vl_Length));
  v_rrm_DestProcess = PROCESS_L2M;
  v_rrm_OpType = vp_Op;
  u8* b = rrm_Body(p_rrm_OutFsmMsgPtr);
  b[0] = static_cast<u8>(rrm53_ChannelNibble(vp_ChannelType) << 4);
  b[1] = vl_Length;
  std::copy(vp_Message.begin(), vp_Message.end(), b + 2);
  rrm51_04PutMessageBuffer();
}
}  // namespace

u8 v_rrm_SendStateVariable;

void rrm53_ClearSendState(u8* pp_L3, u8 vp_Length) {
  if (vp_Length >= 2) pp_L3[1] = static_cast<u8>(pp_L3[1] & ~N_SD_BIT);
  // The message just cleared used up number 0, so the next one carries 1.
  v_rrm_SendStateVariable = 1;
}

u16 rrm53_12PreDlDataReq() {
  auto* pl_Req = rrm_BodyAs<T_rr_data_req>(p_rrm_InFsmMsgPtr);
  // SAPI 3 leaves before the toggle: its messages neither carry nor consume a number.
  if (pl_Req->sapi == SAPI_3) return DEST_SAPI_3;
  if (pl_Req->length >= 2) {
    pl_Req->msg[1] = static_cast<u8>((pl_Req->msg[1] & ~N_SD_BIT) | (v_rrm_SendStateVariable != 0 ? N_SD_BIT : 0));
  }
  // Toggles between 0 and 1, even for a message too short to be stamped.
  v_rrm_SendStateVariable ^= 1;
  return DEST_SAPI_0;
}

void rrm53_SendDlDataReq() {
  const u16 vl_Dest = rrm53_12PreDlDataReq();
  rrm51_05PutReceivedMessage(static_cast<u16>(vl_Dest + PROCESS_L2M), DL_DATA_REQ);
}

void rrm53_03CreDlReleaseReq(u8 vp_Mode, u8 vp_Sapi) {
  auto* b = rrm_Build<T_dl_release_req>(DL_RELEASE_REQ, Instance(vp_Sapi == SAPI_3));
  b->sapi = vp_Sapi;
  b->mode = vp_Mode;
  rrm51_04PutMessageBuffer();
}

void rrm53_05CreDlSuspendReq() { rrm_SendEmpty(DL_SUSPEND_REQ, Instance(false)); }

void rrm53_06CreMdlReleaseReq(u8 vp_Sapi3) { rrm_SendEmpty(MDL_RELEASE_REQ, Instance(vp_Sapi3 != 0)); }

// A half-rate type gives L2M_FACCH_H only while the AMR or HR state holds; otherwise it is treated
// like full rate.
u8 rrm53_ChannelNibble(u8 vp_ChannelType) {
  if (vp_ChannelType == CHANNEL_TCH_H && (guf5_12GetAmrState() || guf5_9GetHrState())) return L2M_FACCH_H;
  return vp_ChannelType == CHANNEL_TCH_F || vp_ChannelType == CHANNEL_TCH_H ? L2M_FACCH_F : L2M_SDCCH;
}

void rrm53_02CreDlReconnectReq(u8 vp_Type, u8 vp_Cause) {
  SendChannelMessage(DL_RECONNECT_REQ, v_rrm_LastEstabChannelType, {PD_RR, vp_Type, vp_Cause});
  // The request above names the last established channel type; after it, the assignment returns to
  // the channel that was last confirmed.
  s_rrm_Assign.channel_description.channel_type = v_rrm_LastChannelTypeConnected;
  s_rrm_Assign.channel_mode = v_rrm_LastChannelModeConnected;
  rrm51_10StopTimer(T3124);
}

void rrm53_04CreDlResumeReq(u8 vp_Type) {
  const u8 vl_Channel = s_rrm_Assign.channel_description.channel_type;
  if (vp_Type != HANDOVER_COMPLETE || !s_rrm_Assign.rot) {
    SendChannelMessage(DL_RESUME_REQ, vl_Channel, {PD_RR, vp_Type, v_rrm_RrCause});
    return;
  }
  // Going through u32 keeps two's complement, and the low 24 bits are sent high octet first: -2
  // gives FF FF FE.
  const auto d = static_cast<u32>(v_rrm_MobileTimeDiff);
  SendChannelMessage(DL_RESUME_REQ, vl_Channel,
                     {PD_RR, vp_Type, v_rrm_RrCause, IEI_TIME_DIFFERENCE, 3, static_cast<u8>(d >> 16),
                      static_cast<u8>(d >> 8), static_cast<u8>(d)});
}

bool rrm53_09ErrorForSapi0() { return rrm_Body(p_rrm_InFsmMsgPtr)[0] == 0; }

// On SAPI 0 the test also records the current channel as the fallback for a reconnection; other
// SAPIs leave the record alone.
bool rrm53_10EstCnfForSapi0() {
  if (rrm_Body(p_rrm_InFsmMsgPtr)[0] != 0) return false;
  v_rrm_LastChannelTypeConnected = s_rrm_Assign.channel_description.channel_type;
  v_rrm_LastChannelModeConnected = s_rrm_Assign.channel_mode;
  return true;
}
