// RLC downlink: GPRS test mode B, the downlink data blocks looped back on
// the uplink timeslots of the translation table.
#include <cstring>

#include "rld0int.h"

// Loops received downlink data blocks back onto uplink timeslots. The indication that starts the
// test stops the timer, clears layer 1 and builds the downlink-to-uplink table. Each later receive
// indication is then walked block by block: sound data blocks are copied into a ring and sent on
// the uplink timeslots of their row, control blocks go to the normal treatment and cause the last
// copy to be sent again. The block with the final bit set ends the loop with release messages and
// another clear.
t_rld_TestModeParam s_rld_TestModeParam;
// Layer 1 is given the address of an entry, so an entry stays unchanged until the write index has
// gone round the ring.
t_rld_UplinkRlcDataBlock a_rld_UplinkRlcDataBlock[RLD_LOOP_RING];
u8 v_rld_LoopWriteIndex, v_rld_LastDataBlockIndex;
bool v_rld_DataBlockReceived;

namespace {

enum : u8 { RLD_NO_TS = 0xFF };

// One static request is rebuilt for each send; zeroing it first keeps fields of the previous
// request out of the next.
void SendReq(t_OperationType vp_Op, u16 vp_Length, u16 vp_Frame, u16 vp_Qb, u32 vp_Block) {
  t_pack_tx_PDCH_req& r = s_rld_SendTxPdchReq;
  std::memset(&r, 0, sizeof r);
  r.s_Header.s_FsmHeader.v_Length = vp_Length;
  r.s_Header.s_FsmHeader.v_OperationType = vp_Op;
  r.s_Header.s_FsmHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_RLD);
  r.s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
  r.s_Header.v_queue_id = L1S_Q_TBF_DATA;
  r.exec_time = {vp_Frame, vp_Qb};
  r.pdu_up.pdtch.p_data = vp_Block;
  l1s19_0FifoSend(reinterpret_cast<t_req*>(&r));
}

void ClearL1() { SendReq(MP_pack_clr_PDCH_req, sizeof(t_l1s_Header), 0, 0, 0); }

void Free(u32 vp_Block) { RtkReleaseMemory(rtk_U32ToPtr<void>(vp_Block)); }

}  // namespace

// Hands out consecutive uplink timeslots to the allocated downlink ones, starting the search at
// the offset and wrapping after 7. With allocation 0x03, offset 7, two uplink timeslots and first
// uplink 2, timeslot 7 gets 2 and timeslot 6 gets 3.
void rld5_FillTranslation(u8 vp_NbUplinkTimeslot, u8 vp_TimeslotAllocDw, u8 vp_DwTimeslotOffset,
                          u8 vp_FirstUplinkTimeslot) {
  t_rld_TestModeParam& p = s_rld_TestModeParam;
  std::memset(p.a_DwUpTranslation, RLD_NO_TS, sizeof p.a_DwUpTranslation);
  p.v_NbDwTimeslot = 0;
  // Each pass clears the lowest set bit: 0x03, 0x02, 0 counts two timeslots.
  for (u8 v = vp_TimeslotAllocDw; v != 0; v &= static_cast<u8>(v - 1)) ++p.v_NbDwTimeslot;
  u8 vl_Given = 0, vl_Up = vp_FirstUplinkTimeslot, vl_Last = RLD_NO_TS;
  for (u8 k = 0; k < 8 && vl_Given < vp_NbUplinkTimeslot && vl_Up < 8; ++k) {
    const u8 ts = (vp_DwTimeslotOffset + k) & 7;
    if ((vp_TimeslotAllocDw & (0x80 >> ts)) == 0) continue;
    p.a_DwUpTranslation[ts][0] = vl_Up++;
    ++vl_Given;
    // Remembers the downlink timeslot holding the highest uplink number, which takes any surplus:
    // allocation 0x01 with three uplink timeslots from 1 gives row 7 the entries 1, 2, 3.
    if (vl_Last == RLD_NO_TS || p.a_DwUpTranslation[ts][0] > p.a_DwUpTranslation[vl_Last][0]) vl_Last = ts;
  }
  // More uplink than downlink timeslots: the rest go with the highest.
  for (u8 c = 1; vl_Last != RLD_NO_TS && vl_Given < vp_NbUplinkTimeslot && c < 8 && vl_Up < 8; ++c, ++vl_Given)
    p.a_DwUpTranslation[vl_Last][c] = vl_Up++;
}

const t_OperationDescriptor* rld1_45GprsTestModeInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
  const auto* b = mac_Body<t_mac_RalDwTestModeInd>(m);
  if (b == nullptr) return nullptr;
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_RLD, RLD_T3190));
  // A control block arriving before the new test's first data block must not resend one from an
  // earlier test.
  v_rld_DataBlockReceived = false;
  ClearL1();
  rld5_FillTranslation(b->v_NbUplinkTimeslot, b->v_TimeslotAllocDw, b->v_DwTimeslotOffset & 7,
                       b->v_FirstUplinkTimeslot);
  return s_rld_TestMode;
}

void rld5_02TransmitUplinkRLCDataBlock(u8 vp_Index, u16 vp_Qb) {
  const u8* row = s_rld_TestModeParam.a_DwUpTranslation[(vp_Qb / L1_QB_PER_SLOT) & 7];
  u8 vl_Bsn = static_cast<u8>(a_rld_UplinkRlcDataBlock[vp_Index].BlockCpt);
  rld0_Trace(RLD_TRACE_LOOPED, &vl_Bsn, 1);
  for (u8 c = 0; c < 8 && row[c] != RLD_NO_TS; ++c)
    SendReq(MP_pack_tx_PDCH_req, sizeof(t_pack_tx_PDCH_req), 0xFFFF, static_cast<u16>(L1_QB_PER_SLOT * row[c]),
            rtk_PtrToU32(&a_rld_UplinkRlcDataBlock[vp_Index]));
}

void rld5_19PackRxPdchIndTestMode(const t_l1s_Msg* pp_Msg) {
  const t_pdu_received& r = pp_Msg->pack_rx_PDCH_ind.pdu_received;
  // The count is the low byte, capped at four: 0x0102 gives 2.
  const u32 n = (r.length & 0xFF) < 4 ? (r.length & 0xFF) : 4;
  bool vl_Stop = false;
  for (u32 k = 0; k < n; ++k) {
    const t_pdu_down_array& e = r.pdu_down_array[k];
    const u32 vl_Addr = e.pdu_down.pdu_block;
    if (vl_Addr == 0) continue;
    // Every non-zero block address is released exactly once, whichever branch handles it.
    if (vl_Stop || e.pdu_down.tfi_bfi == 1) {
      Free(vl_Addr);
      continue;
    }
    auto* pl_Block = rtk_U32ToPtr<t_pdu_block>(vl_Addr);
    const u8 pt = pl_Block->data[0] >> 6;
    if (pt == 1 || pt == 2) {
      rld2_TreatPdu(e, RLD_CH_PACCH);
      Free(vl_Addr);
      // Uses the control block's own timeslot to pick the row.
      if (v_rld_DataBlockReceived) rld5_02TransmitUplinkRLCDataBlock(v_rld_LastDataBlockIndex, e.exec_time.qb);
      continue;
    }
    if (e.pdu_down.tfi_bfi != 0 || pt != 0) {
      Free(vl_Addr);
      continue;
    }
    RtkStopTimer(rtk_TimerIdentity(0, PROCESS_RLD, RLD_T3190));
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_RLD, RLD_T3190), Rtk06_3DetermineTaskNumber(PROCESS_RLD), RLD_T3190_TICKS,
                  RTK_TIMER_ONE_SHOT, 0);
    t_rld_DataBlockHeader h;
    const bool vl_Sound = rld3_30TestModeDataBlock(e, pl_Block, &h);
    if (h.v_FBI) {
      RtkStopTimer(rtk_TimerIdentity(0, PROCESS_RLD, RLD_T3190));
      rld1_SendRelease(3);
      rld1_SendRelease(0);
      Free(vl_Addr);
      ClearL1();
      vl_Stop = true;
      continue;
    }
    const u8* row = s_rld_TestModeParam.a_DwUpTranslation[(e.exec_time.qb / L1_QB_PER_SLOT) & 7];
    if (vl_Sound && row[0] != RLD_NO_TS) {
      t_rld_UplinkRlcDataBlock& u = a_rld_UplinkRlcDataBlock[v_rld_LoopWriteIndex];
      // The copy skips the leading MAC header octet and must precede the release below.
      std::memcpy(u.RlcData, pl_Block->data + 1, sizeof u.RlcData);
      u.CodingScheme = pl_Block->cs;
      u.BlockCpt = h.v_BSN;
      u.MacHeader = 0x3C;  // uplink data block, CV 15, no stall, retry 0
      v_rld_LastDataBlockIndex = v_rld_LoopWriteIndex;
      v_rld_DataBlockReceived = true;
      rld5_02TransmitUplinkRLCDataBlock(v_rld_LoopWriteIndex, e.exec_time.qb);
      v_rld_LoopWriteIndex = static_cast<u8>((v_rld_LoopWriteIndex + 1) % RLD_LOOP_RING);
    }
    Free(vl_Addr);
  }
  rld2_DropUplinkAckNacks();
  rld2_SendLists();
}
