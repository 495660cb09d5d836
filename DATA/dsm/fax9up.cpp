// The fax adaptor's uplink frames, built once per radio frame in the DSP
// result interrupt from the head of the uplink queue: sync frames, the
// PC's HDLC frames as a stuffed bit stream, the message announcements, the
// training check and the page data.
#include <cstring>

#include "din3gd.h"
#include "fax0int.h"

namespace {

// F[0] is the number of octets that follow it, F[1] the frame type, and the data starts at F[2]. A
// frame with n data octets therefore has F[0] = n + 1.
u8* const F = DSM_DATA_TX_BUFFER;

u8 DataOctets() { return a_fax_TxBufferLength[p_fax->v_RadioRate < 3 ? p_fax->v_RadioRate : 0]; }

// Puts the SA bit into the top bit of the type octet, or 1 when no flow status is available. It
// must run after F[1] has been written.
void fax9_24WriteFlow() {
  const t_dsm_StatusParam* s = dsm5_03RdFlow();
  const u8 sa = s != nullptr ? static_cast<u8>(s->v_SA & 1) : u8{1};
  F[1] = static_cast<u8>(F[1] | sa << 7);
}

// ---------------------------------------------------------------- sync

void fax9_02SendSync(t_fax_UpMsg& m, u8 n) {
  F[1] = FAX_UP_SYNC;
  if (m.v_Length > 0) {
    for (u8 i = 0; i < n; ++i) {
      F[2 + i] = a_fax_SyncWord[m.v_BytePosition];
      m.v_BytePosition = static_cast<u8>((m.v_BytePosition + 1) & 7);
    }
    --m.v_Length;
    return;
  }
  const u8 p = m.v_BytePosition;
  if (p != 0) {
    for (u8 k = p; k < 8; ++k) F[2 + k - p] = a_fax_SyncWord[k];
    F[0] = static_cast<u8>(9 - p);
  } else {
    F[0] = 1;
  }
  fax9_11NextMsg();
}

// ---------------------------------------------------------------- HDLC

void fax9_08AddHdlcByte(t_fax_UpHdlc& h, u8 o) {
  h.a_HdlcByte[h.v_HdlcWr] = o;
  h.v_HdlcWr = static_cast<u8>((h.v_HdlcWr + 1) % 5);
}

// Codes one octet, low bit first, into the five-octet ring. After five ones a bit position is
// skipped, which leaves a 0 there and shifts the rest. From a clean start 0xFF becomes 0x1DF: 0xDF
// goes into the ring, and one bit stays in v_Word for the next octet. Flags are coded without
// stuffing to keep their six ones.
void fax9_04EncodeHdlc(u8 o, bool vp_Stuffing) {
  t_fax_UpHdlc& h = *p_fax->p_UpHdlc;
  for (u8 i = 0; i < 8; ++i) {
    if ((o >> i) & 1) {
      h.v_Word = static_cast<u16>(h.v_Word | a_fax_Mask[(h.v_WordOffset + i) & 15]);
      ++h.v_OneCount;
    } else {
      h.v_OneCount = 0;
    }
    if (vp_Stuffing && h.v_OneCount == 5) {
      ++h.v_WordOffset;
      h.v_OneCount = 0;
    }
  }
  fax9_08AddHdlcByte(h, static_cast<u8>(h.v_Word));
  h.v_Word = static_cast<u16>(h.v_Word >> 8);
  // The inserted zeros have added up to an octet of their own, so this call puts two into the
  // ring.
  if (h.v_WordOffset >= 8) {
    fax9_08AddHdlcByte(h, static_cast<u8>(h.v_Word));
    h.v_Word = 0;
    h.v_WordOffset = 0;
  }
}

// The next octet into the ring: a preamble flag, or the next frame octet.
bool fax9_09GetHdlcByte(t_fax_UpMsg& m) {
  // Returns false when neither preamble nor frame octets are left, which tells fax9_03SendHdlc to
  // end the stream.
  t_fax_UpHdlc& h = *p_fax->p_UpHdlc;
  if (h.v_NbPreambleBytes > 0) {
    fax9_04EncodeHdlc(0x7E, false);
    --h.v_NbPreambleBytes;
    return true;
  }
  if (m.v_Length > 0 && m.p_DataPtr != nullptr) {
    fax9_04EncodeHdlc(*m.p_DataPtr++, true);
    --m.v_Length;
    return true;
  }
  return false;
}

// Sends the coded stream at the slow HDLC rate by repeating each ring octet in 4 * v_SpeedFactor
// pairs, 16 of them at 9600. The ring is refilled when it runs empty.
void fax9_03SendHdlc(t_fax_UpMsg& m, u8 n) {
  t_fax& c = *p_fax;
  t_fax_UpHdlc& h = *c.p_UpHdlc;
  F[1] = FAX_UP_STATUS;
  const bool vl_Coded = m.v_Length == 0;
  const bool vl_Edge = h.v_Index == 0 || h.v_Index > c.v_SpeedFactor;
  const u8 vl_Next = static_cast<u8>((h.v_HdlcRd + 1) % 5);
  // The last frame is coded and the ring is nearly used up. The PC gets its OK now, ahead of the
  // final bits, and v_EndHdlc keeps this from running twice.
  if (m.v_Flag == FAX_UP_FINAL && vl_Coded && vl_Next >= h.v_HdlcWr && vl_Edge && !h.v_EndHdlc) {
    fax11_01AtResponse(FAX_OK_RESPONSE);
    c.v_BcsTraSubState = 2;
    fax9_04EncodeHdlc(0x7E, false);
    // Fills the open octet with ones above the pending bits, so the second flag starts on an octet
    // boundary. With offset 3 and pending bits 010 the octet is 0xFA.
    fax9_08AddHdlcByte(h, static_cast<u8>(h.v_Word ^ (0xFFu << h.v_WordOffset)));
    h.v_Word = 0;
    h.v_WordOffset = 0;
    fax9_04EncodeHdlc(0x7E, false);
    h.v_EndHdlc = true;
  } else if (m.v_Flag == FAX_UP_NOT_FINAL && vl_Coded && vl_Next == h.v_HdlcWr && vl_Edge) {
    fax9_04EncodeHdlc(0x7E, false);
    if (m.p_UpMsgNext != nullptr) {
      // The next frame follows after this flag, without a new preamble.
      fax9_11NextMsg();
    }
  }
  // Read again because fax9_11NextMsg may have replaced the head; m must not be used from here on.
  t_fax_UpMsg* pl_Head = c.p_UpMsgRd;
  const u8 vl_Pairs = static_cast<u8>(n / 2);
  for (u8 k = 0; k < vl_Pairs; ++k) {
    if (h.v_Index == 0) {
      h.v_HdlcRd = static_cast<u8>((h.v_HdlcRd + 1) % 5);
      // Ring and message are both exhausted, so the frame is cut after k pairs: with k = 3, F[0]
      // is 7.
      if (h.v_HdlcRd == h.v_HdlcWr && (pl_Head == nullptr || !fax9_09GetHdlcByte(*pl_Head))) {
        F[0] = static_cast<u8>(2 * k + 1);
        fax9_11NextMsg();
        fax9_12HdlcInit();
        return;
      }
    }
    h.v_Index = static_cast<u8>((h.v_Index + 1) % (4 * c.v_SpeedFactor));
    F[2 + 2 * k] = 0x88;
    F[3 + 2 * k] = h.a_HdlcByte[h.v_HdlcRd];
  }
}

// ---------------------------------------------------------------- message patterns

void Pattern(t_fax_UpMsg& m, u8 vp_At, u8 vp_Count, bool vp_Toggle) {
  // Alternates an 8-octet sync word with 8 octets of identifier. The switch comes at position 0,
  // and fax9_13MsgInit presets the sync type so that the first switch selects the identifier. With
  // vp_Toggle false the current block is completed without switching.
  t_fax_MsgSync& s = *p_fax->p_MsgSync;
  const u8 vl_Id = m.v_Type == FAX_UP_MSG_REC ? 0xCC : 0x22;
  for (u8 k = 0; k + 2 <= vp_Count; k = static_cast<u8>(k + 2)) {
    if (vp_Toggle && m.v_BytePosition == 0) s.v_FrameType ^= 1;
    if (s.v_FrameType == FAX_SYNC_FRAME) {
      F[vp_At + k] = a_fax_SyncWord[m.v_BytePosition];
      F[vp_At + k + 1] = a_fax_SyncWord[m.v_BytePosition + 1];
    } else {
      F[vp_At + k] = vl_Id;
      F[vp_At + k + 1] = 0xF0;
    }
    m.v_BytePosition = static_cast<u8>((m.v_BytePosition + 2) & 7);
  }
}

void fax9_05SendData(t_fax_UpMsg& m, u8 n);

void SendMessagePattern(t_fax_UpMsg& m, u8 n) {
  t_fax& c = *p_fax;
  F[1] = m.v_Type;
  t_fax_UpMsg* pl_Next = m.p_UpMsgNext;
  if (pl_Next == nullptr) {
    Pattern(m, 2, n, true);
    return;
  }
  if (m.v_Type == FAX_UP_MSG_REC && pl_Next->v_Flag == FAX_UP_DATA_WAIT) {
    // The page starts once 250 octets are buffered. Until then the announcement goes on, and the
    // timer is started once to limit the wait.
    if (dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP) < 250) {
      if (!c.s_FtmTimer.v_Launch) fax11_04StartTimer(FAX_FTM_TIMER);
    } else {
      fax11_07StopTimer(FAX_FTM_TIMER);
      pl_Next->v_Flag = FAX_UP_DATA_OK;
    }
    Pattern(m, 2, n, true);
    return;
  }
  // Finishes the current 8-octet block and lets page data use the rest of the frame. At position 6
  // the pad is 2, so the data starts at F[4].
  const u8 vl_Pad = m.v_BytePosition != 0 ? static_cast<u8>(8 - m.v_BytePosition) : u8{0};
  if (m.v_Type == FAX_UP_MSG_REC) c.p_UpData->v_Index = vl_Pad;
  Pattern(m, 2, vl_Pad, false);
  F[0] = static_cast<u8>(vl_Pad + 1);
  fax9_11NextMsg();
  fax9_13MsgInit();
  t_fax_UpMsg* pl_Head = c.p_UpMsgRd;
  if (pl_Head != nullptr && pl_Head->v_Type == FAX_UP_DATA) {
    // Full length again before the data is filled in, since fax9_05SendData may shorten the frame
    // itself.
    F[0] = static_cast<u8>(n + 1);
    fax9_05SendData(*pl_Head, n);
  }
}

// ---------------------------------------------------------------- page data and training check

// Completes the sync word at frame octet vp_At; the frame ends there.
void fax9_17PadWithSync(u8 p, u8 vp_At) {
  // At 9600 a page ending at position 5 gets three sync octets to complete the group of eight. At
  // the lower rates one octet is added after an odd position.
  const t_fax& c = *p_fax;
  u8 vl_End = vp_At;
  if (p != 0 && c.v_RadioRate == FAX_9600_BPS) {
    for (u8 k = 0; k + p < 8 && vl_End < DSM_DATA_BUFFER_BYTES; ++k) F[vl_End++] = a_fax_SyncWord[k];
  } else if ((p & 1) && c.v_RadioRate != FAX_9600_BPS) {
    F[vl_End++] = a_fax_SyncWord[0];
  }
  F[0] = static_cast<u8>(vl_End - 1);
}

// Takes the held PC octets into n frame octets at vp_At, undoing DLE
// doubling; true at the end of the page. *pp_Used: octets consumed.
bool fax9_15DleEtxDetect(u8 n, u8 vp_At, u8* pp_Used) {
  // v_LastByte carries the DLE state from frame to frame, so a pair split between two frames is
  // still recognised. DLE DLE yields one DLE, DLE ETX ends the page, and DLE with another octet is
  // dropped together with that octet.
  t_fax& c = *p_fax;
  t_fax_UpData& d = *c.p_UpData;
  t_fax_UpMsg& m = *c.p_UpMsgRd;
  u8 w = 0, i = 0;
  auto Put = [&](u8 o) {
    F[vp_At + w++] = o;
    m.v_BytePosition = static_cast<u8>((m.v_BytePosition + 1) & 7);
  };
  while (w < n && i < c.v_NbInputDataBytes) {
    const u8 o = c.a_InputDataBuffer[i++];
    if (o == DLE) {
      if (d.v_LastByte == DLE) {
        Put(DLE);
        d.v_LastByte = 0xFF;
      } else {
        d.v_LastByte = DLE;
      }
      continue;
    }
    if (d.v_LastByte != DLE) {
      Put(o);
    } else if (o == ETX) {
      d.v_LastByte = ETX;
      *pp_Used = i;
      fax9_17PadWithSync(m.v_BytePosition, static_cast<u8>(vp_At + w));
      return true;
    }
    d.v_LastByte = o;
  }
  *pp_Used = i;
  // The input ran out before the frame was full. After a 0 octet the gap is filled with zeros and
  // the page goes on; after another value the page is taken as ended.
  if (w == n) return false;
  if (d.v_LastByte == 0) {
    std::memset(F + vp_At + w, 0, n - w);
    m.v_BytePosition = 0;
    return false;
  }
  fax9_17PadWithSync(m.v_BytePosition, static_cast<u8>(vp_At + w));
  return true;
}

bool fax9_20FillV110Data(u8 n, u8 vp_At) {
  t_fax& c = *p_fax;
  // Up to 2 * n octets are needed, as each may be a doubled DLE. With n = 24 and 10 octets held,
  // 38 are read. Unused octets move to the front for the next call.
  u16 vl_Want = 2 * n > c.v_NbInputDataBytes ? static_cast<u16>(2 * n - c.v_NbInputDataBytes) : u16{0};
  const u16 vl_Room = static_cast<u16>(sizeof c.a_InputDataBuffer - c.v_NbInputDataBytes);
  if (vl_Want > vl_Room) {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_INPUT);
    vl_Want = vl_Room;
  }
  c.v_NbInputDataBytes = static_cast<u8>(
      c.v_NbInputDataBytes + dsm3_01ReadData(c.a_InputDataBuffer + c.v_NbInputDataBytes, vl_Want, DSM_BUFFER_TYPE_UP));
  if (c.v_NbInputDataBytes > 0) {
    fax11_07StopTimer(FAX_FTM_TIMER);
    u8 vl_Used = 0;
    const bool vl_End = fax9_15DleEtxDetect(n, vp_At, &vl_Used);
    c.v_NbInputDataBytes = static_cast<u8>(c.v_NbInputDataBytes - vl_Used);
    std::memmove(c.a_InputDataBuffer, c.a_InputDataBuffer + vl_Used, c.v_NbInputDataBytes);
    return vl_End;
  }
  if (c.p_UpData->v_LastByte != 0) {
    fax9_17PadWithSync(c.p_UpMsgRd->v_BytePosition, vp_At);
    return true;
  }
  if (!c.s_FtmTimer.v_Launch) fax11_04StartTimer(FAX_FTM_TIMER);
  std::memset(F + vp_At, 0, n);
  c.p_UpMsgRd->v_BytePosition = 0;
  return false;
}

// The 7.2 kbit/s cycle: three 8-octet regions, one of them a sync word in
// three frames of four. Data regions come from vp_Fill; true at the end.
template <typename Fill>
bool Cycle7200(u8 vp_From, Fill vp_Fill) {
  // The counter runs from 0 to 3. One frame in four carries three data regions and the others two,
  // so 9 of 12 regions hold data, which is 7.2 out of 9.6 kbit/s.
  t_fax_UpData& d = *p_fax->p_UpData;
  const u8 vl_Sync = d.v_InsSyncFrame;  // region holding the sync word + 1; 0: none
  d.v_InsSyncFrame = static_cast<u8>((d.v_InsSyncFrame + 1) & 3);
  for (u8 r = 0; r < 3; ++r) {
    const u8 a = static_cast<u8>(2 + 8 * r), e = static_cast<u8>(a + 8);
    // Regions already covered by the announcement's pad are skipped, and one covered in part
    // starts at vp_From.
    if (e <= vp_From) continue;
    const u8 s = a < vp_From ? vp_From : a;
    if (vl_Sync == r + 1) {
      for (u8 k = s; k < e; ++k) F[k] = a_fax_SyncWord[k - a];
    } else if (vp_Fill(static_cast<u8>(e - s), s)) {
      return true;
    }
  }
  return false;
}

void fax9_05SendData(t_fax_UpMsg& m, u8 n) {
  t_fax& c = *p_fax;
  t_fax_UpData& d = *c.p_UpData;
  F[1] = FAX_UP_DATA;
  if (d.v_Index >= n) {
    // The announcement's pad fills the frame: the page starts in the next.
    d.v_Index = 0;
    return;
  }
  const u8 vl_From = static_cast<u8>(2 + d.v_Index);
  bool vl_End;
  if (c.v_RadioRate == FAX_9600_BPS && c.v_7200UserRate)
    vl_End = Cycle7200(vl_From, fax9_20FillV110Data);
  else
    vl_End = fax9_20FillV110Data(static_cast<u8>(n + 2 - vl_From), vl_From);
  d.v_Index = 0;
  (void)m;
  // At the end of the page leftover PC octets are dropped, and the sync frames are queued before
  // the page leaves the head, so they follow it directly.
  if (!vl_End) return;
  fax_SendSelf(FAX_UP_DATA_END);
  fax9_19DataInit();
  fax9_23SendFiveSync();
  fax9_11NextMsg();
  c.v_RadioState = FAX_SYNC;
}

// Sends v_Length frames of zeros, then a short one that pads to eight octets from the start of the
// sync word. At position 6 that is two octets and F[0] is 3.
void fax9_06SendTcf(t_fax_UpMsg& m, u8 n) {
  t_fax& c = *p_fax;
  F[1] = FAX_UP_DATA;
  if (m.v_Length > 0) {
    if (c.v_RadioRate == FAX_9600_BPS && c.v_7200UserRate) {
      Cycle7200(2, [](u8 k, u8 at) {
        std::memset(F + at, 0, k);
        return false;
      });
    } else {
      std::memset(F + 2, 0, n);
    }
    m.v_BytePosition = static_cast<u8>((m.v_BytePosition + n) & 7);
    --m.v_Length;
    return;
  }
  const u8 p = m.v_BytePosition;
  if (p != 0) {
    for (u8 k = 0; k + p < 8; ++k) F[2 + k] = a_fax_SyncWord[k];
    F[0] = static_cast<u8>(9 - p);
  } else {
    F[0] = 1;
  }
  fax_SendSelf(FAX_UP_TCF_END);
  fax9_11NextMsg();
  fax9_19DataInit();
}

}  // namespace

void fax9_12HdlcInit() {
  t_fax& c = *p_fax;
  t_fax_UpHdlc& h = *c.p_UpHdlc;
  h = t_fax_UpHdlc{};
  // The slot after 4 is 0, equal to the write index, so the ring counts as empty and the first
  // octet read is the first one written.
  h.v_HdlcRd = 4;
  h.v_HdlcWr = 0;
  h.v_NbPreambleBytes = 36;
  c.v_FcsWord = 0xFFFF;
}

void fax9_13MsgInit() { p_fax->p_MsgSync->v_FrameType = FAX_SYNC_FRAME; }

void fax9_19DataInit() {
  t_fax& c = *p_fax;
  *c.p_UpData = t_fax_UpData{};
  // 0xFF is neither DLE nor 0, so no escape is open and no zero fill is in progress.
  c.p_UpData->v_LastByte = 0xFF;
  c.v_NbInputDataBytes = 0;
}

void fax9_10UpInit() {
  p_fax->v_UpStatusDcsDetect = false;
  fax9_12HdlcInit();
  fax9_13MsgInit();
  fax9_19DataInit();
}

void fax9_23SendFiveSync() {
  static const u8 ka_Frames[3] = {2, 4, 7};
  const u8 r = p_fax->v_RadioRate;
  fax2_05LinkUpList(fax2_01NewMsg(FAX_UP_SYNC, FAX_UP_FINAL, ka_Frames[r < 3 ? r : 0]));
}

// Runs in the interrupt, so a null p_fax is normal while the adaptor is closed. The length is
// preset to a full frame, which the senders shorten when needed, and the flow bit is added last
// because they write the whole type octet.
void fax9_01Up() {
  t_fax* pc = p_fax;
  if (pc == nullptr) {
    dsm_IdleFrame();
    return;
  }
  t_fax_UpMsg* m = pc->p_UpMsgRd;
  if (m == nullptr) {
    F[0] = 1;
    F[1] = 0;
    fax9_24WriteFlow();
    return;
  }
  const u8 n = DataOctets();
  F[0] = static_cast<u8>(n + 1);
  switch (m->v_Type) {
    case FAX_UP_SYNC: fax9_02SendSync(*m, n); break;
    case FAX_UP_STATUS: fax9_03SendHdlc(*m, n); break;
    case FAX_UP_DATA: fax9_05SendData(*m, n); break;
    case FAX_UP_TCF: fax9_06SendTcf(*m, n); break;
    case FAX_UP_MSG_REC:
    case FAX_UP_MSG_TRA: SendMessagePattern(*m, n); break;
    default: break;
  }
  fax9_24WriteFlow();
}
