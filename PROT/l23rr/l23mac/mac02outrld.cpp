// MAC's primitives to the RLC downlink (process 7).
#include "mac0int.h"

namespace {
// Builds the messages for the RLC downlink and posts them to PROCESS_RLD through this helper. The
// values come from the caller's arguments, except in the T3192 update, which reads the shared cell
// record. Each sender returns quietly when the allocation fails, so a caller cannot tell that
// nothing was sent.
void Send(auto* pp_Msg, t_OperationType vp_Op) { mac_Send(pp_Msg, vp_Op, PROCESS_RLD); }
}  // namespace

void mac02_01SendRalDwTbfChannelRequestInd(u8 vp_RlcMode, u8 vp_RadioPrio, u8 vp_PeakThroughput, u8 vp_LlPduType,
                                           u16 vp_NbOctetCount) {
  auto* m = mac_NewFilled<t_mac_RalDwTbfChannelRequestInd>();
  if (m == nullptr) return;
  m->v_RlcMode = vp_RlcMode;
  m->v_RadioPrio = vp_RadioPrio;
  m->v_PeakThroughput = vp_PeakThroughput;
  m->v_LlPduType = vp_LlPduType;
  rtk_PutBe16(m->v_NbOctetCount, vp_NbOctetCount);
  Send(m, RAL_DW_TBF_CHANNEL_REQUEST_IND);
}

void mac02_02SendRalDwTbfEstablishInd(u8 vp_T3192Value, u8 vp_DwTfi, u8 vp_RlcMode, u8 vp_RespStatus, u32 vp_Tlli) {
  auto* m = mac_NewFilled<t_mac_RalDwTbfEstablishInd>();
  if (m == nullptr) return;
  m->v_T3192Value = vp_T3192Value;
  m->v_DwTfi = vp_DwTfi;
  m->v_RlcMode = vp_RlcMode;
  m->v_RespStatus = vp_RespStatus;
  // The TLLI goes out high byte first: 0x12345678 becomes 12 34 56 78.
  rtk_PutBe32(m->v_Tlli, vp_Tlli);
  Send(m, RAL_DW_TBF_ESTABLISH_IND);
}

void mac02_03SendRalDwTbfModifyInd(u8 vp_DwTfi, u8 vp_RlcMode) {
  auto* m = mac_NewFilled<t_mac_RalDwTbfModifyInd>();
  if (m == nullptr) return;
  m->v_DwTfi = vp_DwTfi;
  m->v_RlcMode = vp_RlcMode;
  Send(m, RAL_DW_TBF_MODIFY_IND);
}

// Sends the T3192 value that s_mac_CellInfo holds at this moment, so the cell record must be
// updated before the call.
void mac02_06SendRalDwUpdateConfigInd() {
  auto* m = mac_NewFilled<t_mac_RalDwUpdateConfigInd>();
  if (m == nullptr) return;
  m->v_T3192Value = s_mac_CellInfo.v_T3192Value;
  Send(m, RAL_DW_UPDATE_CONFIG_IND);
}

// Only the fields of the filter type carry values; types 0 to 5 carry
// v_Paging 2.
void mac02_07SendRalRefToFilterInd(u8 vp_Paging, u8 vp_FilterType, u16 vp_Tqi, const t_mac_PacketReqRef* pp_PacketReqRef,
                                   u8 vp_DwTfi, u8 vp_TimeslotAllocDw, u8 vp_UpTfi, u8 vp_TimeslotAllocUp,
                                   u8 vp_RetryBit) {
  auto* m = mac_NewFilled<t_mac_RalRefToFilterInd>();
  if (m == nullptr) return;
  m->v_FilterType = vp_FilterType;
  // The caller's paging value goes out for MAC_FILTER_T3172 alone; for another type it is replaced
  // by 2, whatever was passed.
  m->v_Paging = vp_FilterType == MAC_FILTER_T3172 ? vp_Paging : 2;
  switch (vp_FilterType) {
    case MAC_FILTER_REQ_REF:
      // Without a reference the field keeps what mac_NewFilled put there, and the message is still
      // sent with the retry bit.
      if (pp_PacketReqRef != nullptr) m->s_PacketReqRef = *pp_PacketReqRef;
      m->v_RetryBit = vp_RetryBit;
      break;
    case MAC_FILTER_TQI: rtk_PutBe16(m->v_Tqi, vp_Tqi); break;
    case MAC_FILTER_DW_TFI:
      m->v_DwTfi = vp_DwTfi;
      m->v_TimeslotAllocDw = vp_TimeslotAllocDw;
      break;
    case MAC_FILTER_UP_TFI:
      m->v_UpTfi = vp_UpTfi;
      m->v_TimeslotAllocUp = vp_TimeslotAllocUp;
      break;
    case MAC_FILTER_UP_AND_DW_TFI:
      m->v_DwTfi = vp_DwTfi;
      m->v_TimeslotAllocDw = vp_TimeslotAllocDw;
      m->v_UpTfi = vp_UpTfi;
      m->v_TimeslotAllocUp = vp_TimeslotAllocUp;
      break;
    // MAC_FILTER_T3172 has no case above and ends here, as does an unknown type: the message then
    // carries just the type and the paging value.
    default: break;
  }
  Send(m, RAL_REF_TO_FILTER_IND);
}

void mac02_08SendRalDwTestModeInd(u8 vp_NbUplinkTimeslot, u8 vp_TimeslotAllocDw, u8 vp_DwTimeslotOffset,
                                  u8 vp_FirstUplinkTimeslot) {
  auto* m = mac_NewFilled<t_mac_RalDwTestModeInd>();
  if (m == nullptr) return;
  m->v_NbUplinkTimeslot = vp_NbUplinkTimeslot;
  m->v_TimeslotAllocDw = vp_TimeslotAllocDw;
  m->v_DwTimeslotOffset = vp_DwTimeslotOffset;
  m->v_FirstUplinkTimeslot = vp_FirstUplinkTimeslot;
  Send(m, RAL_DW_TEST_MODE_IND);
}
