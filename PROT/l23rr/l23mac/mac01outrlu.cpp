// MAC's primitives to the RLC uplink (process 6).
#include "mac0int.h"

namespace {
// Builds the messages that tell the RLC uplink about its TBF, the cell parameters and test mode,
// and posts them to PROCESS_RLU through this helper. Each sender allocates a message, fills it
// from the shared MAC records or the caller's arguments and hands it over. When the allocation
// fails the sender just returns, so the caller gets no sign that nothing was sent.
void Send(auto* pp_Msg, t_OperationType vp_Op) { mac_Send(pp_Msg, vp_Op, PROCESS_RLU); }
}  // namespace

// Also stores the TBF type in s_mac_UplinkTbf, where mac01_02SendRalUpTbfModifyCnfInd reads it
// later. If the allocation fails, the stored type stays as it was.
void mac01_00SendRalUpTbfEstablishCnf(u8 vp_ContentionStatus) {
  auto* m = mac_NewFilled<t_mac_RalUpTbfEstablishCnf>();
  if (m == nullptr) return;
  const u8 vl_MacMode = s_mac_UpAndDwTbf.v_MacMode;
  u8 vl_TbfType;
  // In fixed mode, type 1 needs both a contention status and a requested octet count other than 0;
  // otherwise a nonzero number of granted blocks is enough.
  if (vl_MacMode == MAC_MODE_FIXED) {
    vl_TbfType = vp_ContentionStatus != 0 && s_mac_UplinkTbf.s_ChannelReqDesc.v_NbOctetCount != 0 ? 1 : 0;
  } else {
    vl_TbfType = s_mac_UplinkTbf.v_NbBlocksGranted != 0 ? 1 : 0;
  }
  s_mac_UplinkTbf.v_TbfType = vl_TbfType;
  m->s_RlcUpParam = s_mac_CellInfo.s_RlcUpParam;
  m->v_DataCs = s_mac_UplinkTbf.v_DataCs;
  m->v_TlliCs = s_mac_UplinkTbf.v_TlliCs;
  m->v_UpTfi = s_mac_UplinkTbf.v_UpTfi;
  m->v_TbfType = vl_TbfType;
  m->v_ContentionStatus = vp_ContentionStatus;
  m->v_RetryBit = static_cast<u8>(mac_Flag(macflag::RetryBit));
  m->v_MacMode = vl_MacMode;
  m->v_UpEstabType = (s_mac_UplinkTbf.v_Flags & MAC_UP_PDCH_ASSIGN) != 0 ? 1 : 0;
  // Read but not reset here. The layer-1 senders that take the starting time leave MAC_NO_TIME
  // behind, so this message must be built before them to carry it.
  rtk_PutBe16(m->v_StartingTime, s_mac_UpAndDwTbf.v_StartingTime);
  rtk_PutBe16(m->v_NbBlockGranted, s_mac_UplinkTbf.v_NbBlocksGranted);
  m->v_TimeslotAllocUp = s_mac_UplinkTbf.v_TimeslotAllocUp;
  Send(m, RAL_UP_TBF_ESTABLISH_CNF);
}

void mac01_01SendRalUpMacIsReadyInd(u8 vp_CellChange, u8 vp_RespStatus) {
  auto* m = mac_NewFilled<t_mac_RalUpMacIsReadyInd>();
  if (m == nullptr) return;
  m->v_RespStatus = vp_RespStatus;
  m->v_CellChange = vp_CellChange;
  Send(m, RAL_UP_MAC_IS_READY_IND);
}

void mac01_02SendRalUpTbfModifyCnfInd(t_OperationType vp_MsgType) {
  auto* m = mac_NewFilled<t_mac_RalUpTbfModifyCnfInd>();
  if (m == nullptr) return;
  // In these fixed-mode cases the message reports type 0, while the type in s_mac_UplinkTbf stays
  // unchanged.
  const bool vl_FixedReset = s_mac_UpAndDwTbf.v_MacMode == MAC_MODE_FIXED &&
                             (mac_Flag(macflag::MSRequestedModification) != 0 || mac_Flag(macflag::SignalTypeForRlcUp) == 1);
  m->v_DataCs = s_mac_UplinkTbf.v_DataCs;
  m->v_UpTfi = s_mac_UplinkTbf.v_UpTfi;
  m->v_TbfType = vl_FixedReset ? 0 : s_mac_UplinkTbf.v_TbfType;
  m->v_TimeslotAllocUp = s_mac_UplinkTbf.v_TimeslotAllocUp;
  rtk_PutBe16(m->v_StartingTime, s_mac_UpAndDwTbf.v_StartingTime);
  rtk_PutBe16(m->v_NbBlockGranted, s_mac_UplinkTbf.v_NbBlocksGranted);
  Send(m, vp_MsgType);
}

void mac01_04SendRalUpUpdateConfigInd() {
  auto* m = mac_NewFilled<t_mac_RalUpUpdateConfigInd>();
  if (m == nullptr) return;
  m->s_RlcUpParam = s_mac_CellInfo.s_RlcUpParam;
  Send(m, RAL_UP_UPDATE_CONFIG_IND);
}

void mac01_05SendRalUpPdchReleaseInd() {
  auto* m = mac_NewFilled<t_mac_RalUpPdchReleaseInd>();
  if (m == nullptr) return;
  m->v_TimeslotAllocUp = s_mac_UplinkTbf.v_TimeslotAllocUp;
  Send(m, RAL_UP_PDCH_RELEASE_IND);
}

// Not cleared: only the cause is written.
void mac01_06SendRalUpTbfAbortInd(u8 vp_AbortCause) {
  auto* m = static_cast<t_mac_RalUpTbfAbortInd*>(RtkGetMemory(sizeof(t_mac_RalUpTbfAbortInd)));
  if (m == nullptr) return;
  m->s_Header.v_Length = sizeof(t_mac_RalUpTbfAbortInd);
  m->v_AbortCause = vp_AbortCause;
  Send(m, RAL_UP_TBF_ABORT_IND);
}

void mac01_09SendRalUpTestModeInd(u16 vp_NbPdu) {
  auto* m = mac_NewFilled<t_mac_RalUpTestModeInd>();
  if (m == nullptr) return;
  rtk_PutBe16(m->v_NbPdu, vp_NbPdu);
  Send(m, RAL_UP_TEST_MODE_IND);
}
