#include "l2m_air_rr.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "rrm0int.h"

namespace airrr {

namespace {

void InHand(const u8* pp_L3, u8 vp_Length) {
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + 2 + vp_Length);
  auto* m = static_cast<T_FsmMsg*>(RtkGetMemory(n));
  m->v_Length = n;
  m->v_OperationType = DL_DATA_IND;
  u8* b = rrm_Body(m);
  b[0] = 0;
  b[1] = vp_Length;
  std::memcpy(b + 2, pp_L3, vp_Length);
  Stop();
  p_rrm_InFsmMsgPtr = m;
}

void InHand(std::initializer_list<u8> vp_L3) { InHand(vp_L3.begin(), static_cast<u8>(vp_L3.size())); }

}  // namespace

void Start() {
  T_ms_identity& id = v_rrm_MsIdentity;
  id = {};
  id.imsi_length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
  std::memcpy(id.imsi, imsi, 8);
  id.tmsi_valid = 1;
  const u8 tmsi[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(id.tmsi, tmsi, 4);
  v_rrm_EncryptKeySeq = 2;
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  s_rrm_Assign = {};
  s_rrm_Assign.channel_description.channel_type = 3;
  s_rrm_Assign.channel_mode = 0x01;
  v_rrm_RrCause = 9;
  s_rrm_DedicatedBaCells.v_Header = RRM_BA_VALIDITY;
  T_radio_freq_no* ba = s_rrm_UnfilteredDedicatedBaCells.rf_nei_cell_channels;
  std::memset(ba, 0xFF, RRM_BA_SIZE * sizeof *ba);
  ba[0] = 20;
  ba[1] = 30;
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  a_rrm_CellList[0].bcch_arfcn = 30;
  a_rrm_CellList[0].bsic = 0x0B;
  v_rrm_PlmnsPermitted = 0x02;
  p_rrm_CampedCellPtr = nullptr;
}

void Stop() {
  if (p_rrm_InFsmMsgPtr != nullptr) RtkReleaseMemory(p_rrm_InFsmMsgPtr);
  p_rrm_InFsmMsgPtr = nullptr;
}

void PagingResponse(bool tmsi) {
  if (tmsi) rrm_SetFlag(RRM_TMSI_USED);
  else rrm_ClearFlag(RRM_TMSI_USED);
  rrm56_24CrePagingResponseMsg();
}

void Send(Message m) {
  switch (m) {
    case ASSIGNMENT_FAILURE: rrm56_19CreAssignFailure(); break;
    case HANDOVER_FAILURE: rrm56_22CreHandoverFailure(); break;
    case RR_STATUS: rrm56_25CreRrStatus(97); break;
    case CIPHERING_COMPLETE:
      InHand({0x06, 0x35, 0x11});  // asks for the IMEISV
      rrm56_21CreCipherModeComplete();
      break;
    case CLASSMARK_CHANGE: rrm56_52CreClassmarkChangeMessage(); break;
    case CLOSE_TCH_LOOP_ACK: rrm56_26CreTestModeCnf(); break;
    case MODE_MODIFY_ACK:
      InHand({0x06, 0x10, 0x0A, 0x60, 0x14, 0x01});
      rrm56_20CreChannelModeModifyAck(1);
      break;
  }
}

void MeasurementReport(bool valid) {
  Ph_DediMeasInd_t m{};
  m.RxLevFull = 40;
  m.RxLevSub = valid ? 38 : 255;
  m.RxQualFull = 2;
  m.RxQualSub = 3;
  m.NbMeasNear = 1;
  m.MeasNear[0].Arfcn = 30;
  m.MeasNear[0].RxLev = 33;
  rrm56_23CreMeasReport(&m);
}

}  // namespace airrr

namespace airrr {

int Examine(const unsigned char* l3, int length, int* cause) {
  InHand(l3, static_cast<u8>(length));
  const int vl_Accepted = rrm56_27DcchMsgCorrect();
  *cause = v_rrm_RrCause;
  return vl_Accepted;
}

}  // namespace airrr
