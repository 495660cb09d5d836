// RLC downlink: the address filters of downlink control messages.
#include <cstring>

#include "din3gd.h"
#include "rld0int.h"

namespace {

// General Defense codes of reserved address forms.
enum : u32 {
  GD_CELL_CHANGE = 0xD2040200, GD_DW_ASSIGN = 0xD2040300, GD_MEAS_ORDER = 0xD2040400, GD_POLLING = 0xD2040700,
  GD_TS_RECONF = 0xD2040B00, GD_TBF_RELEASE = 0xD2040C00, GD_UP_ACKNACK = 0xD2040D00,
};

// A CSN.1 reader over one message; reads past its end give padding bits.
struct Reader {
  const u8* m;
  u32 n;
  // Offset in bits, moved on by Get. Reading past the end does not fail, so lists and optional
  // parts test Over before they act on a value.
  u32 o;
  u32 Get(u32 vp_Bits) { return lint03_01Get1to32Bits(m, n, &o, vp_Bits); }
  bool Over() const { return lint03_06Overrun(o, n); }
};

// The same computation as in rld1_31AckControlOrDataBlock, so a held message is tied to the time
// of the answer to its own block.
t_ExecTime Polled() {
  const t_rld_ControlBlock& c = s_rld_ControlBlock;
  return rld1_40ComputeExecTime(c.s_BlockInfo.v_TdmaFrame, c.s_BlockInfo.v_QB, c.s_BlockHeader.v_RRBP);
}

template <typename T>
T* New(t_OperationType vp_Op, u8 vp_To) {
  return reinterpret_cast<T*>(rld1_NewMsg(sizeof(T), vp_Op, vp_To));
}

// A message carrying only the raw octets behind its header.
template <typename T, size_t N>
t_MsgHeader* Raw(t_OperationType vp_Op, u8 vp_To, u8 (T::*pp_Field)[N], const u8* pp_Msg, u8 vp_Length) {
  struct Msg {
    t_MsgHeader s_Header;
    T s_Body;
  };
  auto* m = New<Msg>(vp_Op, vp_To);
  if (m == nullptr) return nullptr;
  mac_CopyPeerMessage(m->s_Body.*pp_Field, pp_Msg, vp_Length);
  return &m->s_Header;
}

// Reads an optional 16-bit field that stands in front of any address, so it must run before the
// address is compared. The message goes to RR whether or not that address matches.
void Persistence(Reader& r, t_rld_FilterOut* pp_Out) {
  if (r.Get(1) == 0) return;
  const u16 v = static_cast<u16>(r.Get(16));
  if (r.Over()) return;
  struct Msg {
    t_MsgHeader s_Header;
    t_rld_UpdatePersistenceLevelInd s_Body;
  };
  auto* m = New<Msg>(RLM_DW_UPDATE_PERSISTENCE_LEVEL_IND, PROCESS_RR);
  if (m == nullptr) return;
  m->s_Body.v_PersistenceLevel = v;
  if (pp_Out->p_Persistence != nullptr) RtkReleaseMemory(pp_Out->p_Persistence);
  pp_Out->p_Persistence = &m->s_Header;
}

u8 CompareDwTfi(u8 vp_Tfi) { return rld4_CompareDwTfi(vp_Tfi); }
u8 CompareUpTfi(u8 vp_Tfi) { return rld4_CompareUpTfi(vp_Tfi); }

// The first bit is the direction, 1 for downlink. A matching uplink TFI also moves the poll answer
// to the uplink queue.
u8 CompareTfi(Reader& r) {
  if (r.Get(1)) return CompareDwTfi(static_cast<u8>(r.Get(5)));
  if (!CompareUpTfi(static_cast<u8>(r.Get(5)))) return 0;
  v_rld_AckQueue = L1S_Q_UL_CTRL_ACK;
  return 1;
}

u8 CompareTqi(u16 vp_Tqi) {
  return s_rld_FilterFromMac.v_FilterType == MAC_FILTER_TQI && vp_Tqi == s_rld_FilterFromMac.v_Tqi;
}

u8 ComparePacketRequestReference(u16 vp_Rai, u16 vp_Frame) {
  const t_FilterFromMac& f = s_rld_FilterFromMac;
  if (f.v_FilterType != MAC_FILTER_REQ_REF) return 0;
  const s32 t1 = vp_Frame >> 11, t3 = vp_Frame >> 5 & 63, t2 = vp_Frame & 31;
  // Rebuilds the frame number from T1, T3 and T2; 26 is added because the remainder of a negative
  // number is negative. 2388 splits into T1 1, T3 10 and T2 20: 51 * 16 + 10 + 1326 = 2152, before
  // the modulo.
  const u32 fn = static_cast<u32>(51 * (((t3 - t2) % 26 + 26) % 26) + t3 + 1326 * t1) % L1_FN_MOD;
  for (const t_PacketReqRef* p : {&f.s_PacketReqRef1, &f.s_PacketReqRef2, &f.s_PacketReqRef3})
    if (p->v_ReqRefValid && p->v_RandomAccessInfo == vp_Rai && p->v_FrameNumber == fn) return 1;
  return 0;
}
u8 ComparePrr(Reader& r) {
  const u16 vl_Rai = static_cast<u16>(r.Get(11));
  return ComparePacketRequestReference(vl_Rai, static_cast<u16>(r.Get(16)));
}

// Returns 0 so that callers can return it directly: a reserved address form counts as not ours.
u8 Report(u32 vp_Code) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return 0;
}

// 0 TFI, 10 TLLI, 11 reserved.
u8 TfiOrTlli(Reader& r, u32 vp_Reserved) {
  if (r.Get(1) == 0) return CompareTfi(r);
  if (r.Get(1) == 0) return rld4_22CompareTlli(r.Get(32));
  return Report(vp_Reserved);
}

u8 CellChangeOrder(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  if (!TfiOrTlli(r, GD_CELL_CHANGE)) return 0;
  t_MsgHeader* m = Raw(RLM_DW_CELL_CHANGE_IND, PROCESS_RR, &t_rld_CellChangeInd::a_PacketCellChangeOrder, pp_Msg,
                       vp_Length);
  // Without memory the order is lost but still counts as ours, so its poll is answered.
  if (m == nullptr) return 1;
  // A polled order is held rather than queued, together with the time of its answer; a newer one
  // releases the order held before. With no filter set, v_StartCtrlAck makes
  // rld1_30AnalyseCtrlMessage tell MAC that time.
  if (s_rld_ControlBlock.s_BlockHeader.v_SP) {
    if (p_rld_SaveRlmDwCellChangeInd != nullptr) RtkReleaseMemory(p_rld_SaveRlmDwCellChangeInd);
    p_rld_SaveRlmDwCellChangeInd = m;
    s_rld_ExecTimePacketCellChangeOrder = Polled();
    if (s_rld_FilterFromMac.v_FilterType == MAC_FILTER_NONE) o->v_StartCtrlAck = true;
  } else {
    o->p_Main = m;
  }
  return 1;
}

u8 DownlinkAssignment(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  Persistence(r, o);
  if (!TfiOrTlli(r, GD_DW_ASSIGN)) return 0;
  auto* m = New<t_mac_RalPeerDwAssignReq>(RAL_PEER_DW_ASSIGN_REQ, PROCESS_MAC);
  if (m == nullptr) return 1;
  rtk_PutBe16(m->v_FrameNumber, s_rld_ControlBlock.s_BlockInfo.v_TdmaFrame);
  mac_CopyPeerMessage(m->a_CtrlContents, pp_Msg, vp_Length);
  // v_PollingExecTime is left for rld1_30AnalyseCtrlMessage to fill in.
  o->p_Main = &m->s_Header;
  return 1;
}

template <typename T>
t_MsgHeader* Short(t_OperationType vp_Op, const u8* pp_Msg, u8 vp_Length) {
  auto* m = New<T>(vp_Op, PROCESS_MAC);
  if (m != nullptr) mac_CopyPeerMessage(m->a_CtrlContents, pp_Msg, vp_Length);
  return m == nullptr ? nullptr : &m->s_Header;
}

// Shared by types 7 and 10, which is why rld1_30AnalyseCtrlMessage can write the polling time
// through one structure type for both.
t_MsgHeader* UplinkLike(t_OperationType vp_Op, const u8* pp_Msg, u8 vp_Length) {
  auto* m = New<t_mac_RalPeerUpAssignReq>(vp_Op, PROCESS_MAC);
  if (m == nullptr) return nullptr;
  rtk_PutBe16(m->v_FrameNumber, s_rld_ControlBlock.s_BlockInfo.v_TdmaFrame);
  m->v_CtrlContentsLength = mac_CopyPeerMessage(m->a_CtrlContents, pp_Msg, vp_Length);
  return &m->s_Header;
}

u8 PollingRequest(Reader& r, t_rld_FilterOut* o) {
  u8 vl_Match;
  if (r.Get(1) == 0) {
    vl_Match = CompareTfi(r);
  } else if (r.Get(1) == 0) {
    vl_Match = rld4_22CompareTlli(r.Get(32));
  } else if (r.Get(1) == 0 && s_rld_FilterFromMac.v_FilterType == MAC_FILTER_TQI) {
    vl_Match = CompareTqi(static_cast<u16>(r.Get(16)));
  } else {
    return Report(GD_POLLING);
  }
  if (!vl_Match) return 0;
  // Read here because rld1_30AnalyseCtrlMessage sends a deferred answer right after the filter,
  // with this burst type.
  v_rld_BurstType = r.Get(1) ? RLD_BURST_NORMAL : RLD_BURST_ACCESS;
  o->p_Main = rld1_NewMsg(sizeof(t_MsgHeader), RAL_PEER_POLLING_REQUEST_REQ, PROCESS_MAC);
  return 1;
}

u8 PowerControl(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  u8 vl_Match;
  if (r.Get(1) == 0) {
    vl_Match = CompareTfi(r);
  } else {
    // The address forms are 0 for TFI, 1x0 for TQI and 1x1 for a packet request reference; the
    // middle bit is not tested.
    r.Get(1);
    vl_Match = r.Get(1) ? ComparePrr(r) : CompareTqi(static_cast<u16>(r.Get(16)));
  }
  if (!vl_Match) return 0;
  o->p_Main = Short<t_mac_RalPeerPwrCtrlTimingAdvReq>(RAL_PEER_PWRCTRL_TIMINGADV_REQ, pp_Msg, vp_Length);
  return 1;
}

u8 QueueingNotification(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  // The reference starts at bit 11, past the eight bits that rld4_Filter has skipped and three
  // more.
  r.o = 11;
  if (!ComparePrr(r)) return 0;
  v_rld_AckQueue = L1S_Q_UL_CTRL_ACK;
  o->p_Main = Short<t_mac_RalPeerQueuingNotificationReq>(RAL_PEER_QUEUING_NOTIFICATION_REQ, pp_Msg, vp_Length);
  return 1;
}

u8 TimeslotReconfigure(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  if (r.Get(1) != 0) return Report(GD_TS_RECONF);
  if (!CompareTfi(r)) return 0;
  o->p_Main = UplinkLike(RAL_PEER_TIMESLOT_RECONF_REQ, pp_Msg, vp_Length);
  return 1;
}

u8 TbfRelease(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  if (r.Get(1) != 0) return Report(GD_TBF_RELEASE);
  if (!CompareTfi(r)) return 0;
  t_MsgHeader* m = Short<t_mac_RalPeerTbfReleaseReq>(RAL_PEER_TBF_RELEASE_REQ, pp_Msg, vp_Length);
  // Without a poll there is no answer to wait for, and the release is queued at once. A null
  // message takes the same way, since rld2_QueueMessage ignores it.
  if (m == nullptr || !s_rld_ControlBlock.s_BlockHeader.v_SP) {
    o->p_Main = m;
    return 1;
  }
  // Held until the answer has gone; a third takes the second slot and
  // the message it held is dropped.
  if (!rld_Used(s_rld_ExecTimePacketTbfRelease) && p_rld_SavedPacketTbfRelease == nullptr) {
    p_rld_SavedPacketTbfRelease = m;
    s_rld_ExecTimePacketTbfRelease = Polled();
  } else {
    if (p_rld_SavedPacketTbfRelease2 != nullptr) RtkReleaseMemory(p_rld_SavedPacketTbfRelease2);
    p_rld_SavedPacketTbfRelease2 = m;
    s_rld_ExecTimePacketTbfRelease2 = Polled();
  }
  return 1;
}

u8 UplinkAckNack(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  if (r.Get(2) != 0) return Report(GD_UP_ACKNACK);
  if (!CompareUpTfi(static_cast<u8>(r.Get(5)))) return 0;
  v_rld_AckQueue = L1S_Q_UL_CTRL_ACK;
  if (vp_Length > 2 && (pp_Msg[2] & 0x20)) {
    s_rld_ExecTimeFAI = Polled();
    t_rld_ControlBlockHeader& h = s_rld_ControlBlock.s_BlockHeader;
    // A final acknowledgement is answered even if the block did not poll. When the header's TFI
    // had matched, rld1_31AckControlOrDataBlock was already called and returned because v_SP was
    // 0; setting v_rld_AckBlock makes rld1_30AnalyseCtrlMessage call it again, now with v_SP set.
    if (!h.v_SP) {
      h.v_SP = 1;
      v_rld_AckBlock = true;
    }
  }
  o->v_UplinkAckNack = true;
  return 1;
}

u8 UplinkAssignment(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  Persistence(r, o);
  u8 vl_Match;
  // Address forms: 0 TFI, 10 TLLI, 110 TQI, 111 packet request reference.
  if (r.Get(1) == 0) {
    vl_Match = CompareTfi(r);
  } else if (r.Get(1) == 0) {
    vl_Match = rld4_22CompareTlli(r.Get(32));
  } else if (r.Get(1) == 0) {
    vl_Match = CompareTqi(static_cast<u16>(r.Get(16)));
  } else {
    vl_Match = ComparePrr(r);
  }
  if (!vl_Match) return 0;
  v_rld_AckQueue = L1S_Q_UL_CTRL_ACK;
  o->p_Main = UplinkLike(RAL_PEER_UP_ASSIGN_REQ, pp_Msg, vp_Length);
  return 1;
}

// Walks the list of rejections until one names this mobile, then passes the whole message to MAC.
u8 AccessReject(Reader& r, const u8* pp_Msg, u8 vp_Length, t_rld_FilterOut* o) {
  for (;;) {
    u8 vl_Match;
    if (r.Get(1) == 0) {
      vl_Match = rld4_22CompareTlli(r.Get(32));
    } else if (r.Get(1) == 0) {
      vl_Match = ComparePrr(r);
    } else {
      vl_Match = CompareTfi(r);
    }
    // Checked before the match is used, because an address that runs past the end was completed
    // with padding bits.
    if (r.Over()) return Report(RLD_GD_SHORT_LIST);
    if (vl_Match) break;
    if (r.Get(1)) r.Get(9);  // wait indication
    if (r.Get(1) == 0 || r.Over()) return r.Over() ? Report(RLD_GD_SHORT_LIST) : 0;
  }
  o->p_Main = Short<t_mac_RalPeerAccessRejectReq>(RAL_PEER_ACCESS_REJECT_REQ, pp_Msg, vp_Length);
  return 1;
}

// A mobile identity: 4-bit length, then its octets, against the IMSI.
bool ImsiMatches(Reader& r) {
  const u8 n = static_cast<u8>(r.Get(4));
  const t_FilterFromRRM& f = s_rld_FilterFromRRM;
  bool vl_Match = n == f.a_Imsi[0] && n <= sizeof f.a_Imsi - 1;
  // All n octets are read even after a mismatch, so that the reader stands at the next field. The
  // four-bit length can reach 15, so from the ninth octet on the index goes back to 1 instead of
  // growing.
  for (u8 i = 0; i < n; ++i)
    if (static_cast<u8>(r.Get(8)) != f.a_Imsi[1 + (i < 8 ? i : 0)]) vl_Match = false;
  return vl_Match;
}

// Sent at once instead of queued. Zeroing both identities makes it a single notice: the next call
// finds nothing to report.
void OldTlliInvalid() {
  t_FilterFromRRM& f = s_rld_FilterFromRRM;
  if (f.v_OldTlli != 0 || f.v_OldPtmsi != 0) {
    if (t_MsgHeader* m = rld1_NewMsg(sizeof(t_MsgHeader), RLM_DW_OLD_TLLI_INVALID_IND, PROCESS_RR))
      Rtk05_10SendFilledMsgToProcess(m);
  }
  f.v_OldTlli = f.v_OldPtmsi = 0;
}

u8 PagingRequest(Reader& r, t_rld_FilterOut* o) {
  Persistence(r, o);
  const u8 vl_Nln = r.Get(1) ? static_cast<u8>(r.Get(2)) : 255;
  // Packet pages count only under this condition, but they are still read in full below so that
  // later entries stay aligned.
  const bool vl_Packet = s_rld_ControlBlock.s_BlockInfo.v_FullPccch == 0 && s_rld_FilterFromMac.v_Paging == 0;
  t_FilterFromRRM& f = s_rld_FilterFromRRM;
  u8 vl_Any = 0;
  t_rld_CircuitPagingInd sl_Circuit{};
  bool vl_CircuitFound = false;
  u8 vl_PacketType = 0;
  r.Get(1);
  // An entry starts with 1 for a circuit page, 01 for a packet page by IMSI and 00 for one by
  // P-TMSI. The first match of each kind counts; later entries are still read to reach the repeat
  // bit.
  do {
    if (r.Get(1)) {  // circuit-switched
      u8 vl_Identity;
      bool vl_Match;
      if (r.Get(1)) {
        vl_Match = ImsiMatches(r);
        // Identity types: 1 for IMSI, and 4 for TMSI or P-TMSI in the branches below.
        vl_Identity = 1;
      } else {
        vl_Match = r.Get(32) == f.v_Tmsi;
        vl_Identity = 4;
      }
      const u8 vl_Channel = static_cast<u8>(r.Get(2));
      if (r.Get(1)) r.Get(3);
      if (vl_Match && !vl_CircuitFound) {
        sl_Circuit = {vl_Nln, vl_Channel, vl_Identity, 0};
        vl_CircuitFound = true;
        vl_Any = 1;
      }
    } else if (r.Get(1)) {  // packet, by IMSI
      const bool vl_Match = ImsiMatches(r);
      if (vl_Packet && vl_Match && vl_PacketType == 0) {
        vl_PacketType = 1;
        vl_Any = 1;
      }
    } else {  // packet, by P-TMSI
      const u32 vl_Ptmsi = r.Get(32);
      if (vl_Packet && vl_PacketType == 0) {
        if (vl_Ptmsi == f.v_NewPtmsi) {
          // A page by the new P-TMSI retires the old identities; one by the old P-TMSI, below,
          // keeps them and selects the old TLLI.
          OldTlliInvalid();
          v_rld_CurrentTlliForDwTBF = f.v_NewTlli;
          vl_PacketType = 4;
          vl_Any = 1;
        } else if (vl_Ptmsi == f.v_OldPtmsi) {
          v_rld_CurrentTlliForDwTBF = f.v_OldTlli;
          vl_PacketType = 4;
          vl_Any = 1;
        }
      }
    }
    // A list cut short produces no paging message, even for matches found so far, as both messages
    // are built only after the loop.
    if (r.Over()) return Report(RLD_GD_SHORT_LIST);
  } while (r.Get(1));
  // Catches a repeat bit that itself lay beyond the end.
  if (r.Over()) return Report(RLD_GD_SHORT_LIST);
  if (vl_CircuitFound) {
    struct Msg {
      t_MsgHeader s_Header;
      t_rld_CircuitPagingInd s_Body;
    };
    if (auto* m = New<Msg>(RLM_DW_CIRCUIT_PAGING_IND, PROCESS_RR)) {
      m->s_Body = sl_Circuit;
      o->p_Main = &m->s_Header;
    }
  }
  // Circuit and packet pages have separate places in the result, so one request can produce both.
  if (vl_PacketType != 0) {
    struct Msg {
      t_MsgHeader s_Header;
      t_rld_PccchPacketPagingInd s_Body;
    };
    if (auto* m = New<Msg>(RR_PCCCH_PACKET_PAGING_IND, PROCESS_GMM)) {
      m->s_Body.v_IdentityType = vl_PacketType;
      o->p_Paging = &m->s_Header;
    }
  }
  return vl_Any;
}

}  // namespace

// A TFI matches only while the filter holds it: that of an ended TBF is
// another mobile's.
u8 rld4_CompareDwTfi(u8 vp_Tfi) {
  const t_FilterFromMac& f = s_rld_FilterFromMac;
  return (f.v_FilterType == MAC_FILTER_DW_TFI || f.v_FilterType == MAC_FILTER_UP_AND_DW_TFI) && vp_Tfi == f.v_DwTfi;
}
u8 rld4_CompareUpTfi(u8 vp_Tfi) {
  const t_FilterFromMac& f = s_rld_FilterFromMac;
  return (f.v_FilterType == MAC_FILTER_UP_TFI || f.v_FilterType == MAC_FILTER_UP_AND_DW_TFI) && vp_Tfi == f.v_UpTfi;
}

u8 rld4_22CompareTlli(u32 vp_Tlli) {
  t_FilterFromRRM& f = s_rld_FilterFromRRM;
  if (vp_Tlli == f.v_NewTlli) {
    // A match also selects the TLLI under which Deliver passes frames to LLC.
    v_rld_CurrentTlliForDwTBF = vp_Tlli;
    OldTlliInvalid();
    return 1;
  }
  if (vp_Tlli == f.v_OldTlli) {
    v_rld_CurrentTlliForDwTBF = vp_Tlli;
    return 1;
  }
  return 0;
}

// Returns 1 when the message counts as ours, which lets a deferred poll be answered. The contents
// of o matter even with 0, since a persistence level may be in it. Messages put there belong to
// the caller.
u8 rld4_Filter(u8 vp_Type, u8 vp_Length, const u8* pp_Msg, t_rld_FilterOut* o) {
  Reader r{pp_Msg, vp_Length, 8};
  switch (vp_Type) {
    case 1: return CellChangeOrder(r, pp_Msg, vp_Length, o);
    case 2: return DownlinkAssignment(r, pp_Msg, vp_Length, o);
    case 3:
      if (!TfiOrTlli(r, GD_MEAS_ORDER)) return 0;
      o->p_Main = Raw(RLM_DW_MEASUREMENT_ORDER_IND, PROCESS_RR, &t_rld_MeasurementOrderInd::a_PacketMeasurementOrder,
                      pp_Msg, vp_Length);
      return 1;
    case 4: return PollingRequest(r, o);
    case 5: return PowerControl(r, pp_Msg, vp_Length, o);
    case 6: return QueueingNotification(r, pp_Msg, vp_Length, o);
    case 7: return TimeslotReconfigure(r, pp_Msg, vp_Length, o);
    case 8: return TbfRelease(r, pp_Msg, vp_Length, o);
    case 9: return UplinkAckNack(r, pp_Msg, vp_Length, o);
    case 10: return UplinkAssignment(r, pp_Msg, vp_Length, o);
    case 33: return AccessReject(r, pp_Msg, vp_Length, o);
    case 34: return PagingRequest(r, o);
    case 35: {
      // Types 35, 36 and 49 to 55 have no address test and count as ours.
      auto* m = New<t_mac_RalPeerPdchReleaseReq>(RAL_PEER_PDCH_RELEASE_REQ, PROCESS_MAC);
      if (m != nullptr) {
        // The timeslot is derived from the quarter-bit position at which the block came.
        m->v_TimeslotNumber = static_cast<u8>(s_rld_ControlBlock.s_BlockInfo.v_QB / L1_QB_PER_SLOT);
        mac_CopyPeerMessage(m->a_CtrlContents, pp_Msg, vp_Length);
        o->p_Main = &m->s_Header;
      }
      return 1;
    }
    case 36:
      o->p_Main = Raw(RLM_DW_FORWARD_PRACH_IND, PROCESS_RR, &t_rld_ForwardPrachInd::a_PacketPrachParametersInformation,
                      pp_Msg, vp_Length);
      return 1;
    // Only the persistence level is taken; returning 0 leaves a deferred poll unanswered.
    case 37: Persistence(r, o); return 0;
    case 48: case 56: case 57: case 58: case 60: case 61: case 62: return 0;
    default:
      if (vp_Type >= 49 && vp_Type <= 55) {
        o->p_Main = Raw(RLM_DW_FORWARD_PSI_IND, PROCESS_RR, &t_rld_ForwardPsiInd::a_PacketSystemInformation, pp_Msg,
                        vp_Length);
        return 1;
      }
      return Report(RLD_GD_UNKNOWN_MSG);
  }
}
