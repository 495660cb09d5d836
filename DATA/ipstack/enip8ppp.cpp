// The PPP client: configuration, link phases and the order of its
// protocols, the negotiation and close timers, HDLC-like framing with the
// 16-bit check sequence, and the adapter that makes an up link an IP
// interface.
#include <cstring>

#include "ipstack.h"
#include "trace.h"

namespace {

// RS_ESCAPE is a flag bit set on top of one of the other states, so an escape octet that ends one
// run is still remembered in the next; the low 7 bits hold the state itself.
enum : u8 { RS_HUNT = 0, RS_FLAG = 1, RS_FRAME = 2, RS_ESCAPE = 0x80 };
enum : u8 { WS_OPEN_FLAG = 0, WS_BYTES = 1, WS_CLOSE_FLAG = 2 };
enum : u8 { HDLC_FLAG = 0x7E, HDLC_ESC = 0x7D, HDLC_XOR = 0x20, HDLC_ADDR = 0xFF, HDLC_CTRL = 0x03 };
// RUN_BYTES bounds the work of one run in each direction. The 9 octets of overhead are 3 left free
// in front of a received frame plus 6 for address, control, protocol and check sequence.
enum : u32 { RUN_BYTES = 4096, MAX_PACKET_OVERHEAD = 9, DEFAULT_MTU = 1400, TRACE_BYTES = 64 };

// The cast holds only while itsModule is the first member of TPPP and itsAuto the first of the
// module; moving either breaks the procedures that get a TAuto.
TPPP* PPPOf(TAuto* a) { return reinterpret_cast<TPPP*>(a); }
AutoState ClassOf(AutoState s) { return s & AUTO_CLASS_MASK; }
AutoState Phase(const TPPP* ppp) { return ppp->itsModule.itsAuto.itsState; }
bool InClass(const TPPPProtocol* p, AutoState c) { return ClassOf(p->itsAuto.itsState) == c; }

void Count16(TPPP* ppp, int i) { ++ppp->itsStats.itsStats16[i]; }

// Trace of a frame: at most its first 64 octets, with the password of a
// PAP request and the value of a CHAP response written as 0xFF. data starts
// at the protocol number.
void TraceFrame(TPPP* ppp, u8 type, const u8* data, u32 len) {
  u8 vl_Copy[TRACE_BYTES];
  const u32 n = len < TRACE_BYTES ? len : TRACE_BYTES;
  std::memcpy(vl_Copy, data, n);
  // Type 1 is a frame being sent, as enip_ppph_write passes it. The offsets count from the
  // protocol number: code at 2, and at 6 the length octet of the user name or of the CHAP value.
  if (type == 1 && len >= 6) {
    const PPPProto vl_Proto = c_read_u16(data);
    const u8 vl_Code = data[2];
    u32 vl_From = 0, vl_To = 0;
    if (vl_Proto == PPP_PAP && vl_Code == 1 && len >= 7) {
      // With a 4-octet user name, data[6] is 4, the password length stands at 11 and the password
      // starts at 12.
      const u32 vl_Pw = 7u + data[6];  // password length octet
      if (vl_Pw < len) {
        vl_From = vl_Pw + 1;
        vl_To = vl_From + data[vl_Pw];
      }
    } else if (vl_Proto == PPP_CHAP && vl_Code == 2 && len >= 7) {
      vl_From = 7;
      vl_To = vl_From + data[6];
    }
    // The lengths come from the frame, so the range may reach past the copy; the test against n
    // keeps the writes inside it.
    for (u32 i = vl_From; i < vl_To && i < n; ++i) vl_Copy[i] = 0xFF;
  }
  spy_trace(Phase(ppp), type, vl_Copy, len);
}

// ---- Receiving --------------------------------------------------------------

// Takes the next byte of the stream, refilling its buffer through the
// read procedure; false when the stream has nothing.
bool NextByte(TStream* s, u8* c) {
  if (s->itsReadStart >= s->itsReadEnd) {
    if (!(s->itsFlags & STREAM_DATA) || !s->itsReadProc) return false;
    u32 n = s->itsReadProc(s, s->itsReadBuf, PPP_STREAM_READ_BUF);
    if (n > PPP_STREAM_READ_BUF) n = PPP_STREAM_READ_BUF;
    s->itsReadStart = s->itsReadBuf;
    s->itsReadEnd = s->itsReadBuf + n;
    // With both flags cleared, later runs do not try to read until the stream sets them again.
    if (n == 0) {
      s->itsFlags &= static_cast<u8>(~(STREAM_DATA | STREAM_READ_EVENT));
      return false;
    }
  }
  *c = *s->itsReadStart++;
  return true;
}

// The packet stays in itsReading and is filled again from its start. The caller picks the state:
// RS_FLAG when the flag just read can open the next frame, RS_HUNT when the rest of the frame must
// be skipped.
void BadFrame(TPPP* ppp, u8 state) {
  Count16(ppp, PPPS16_BAD_FRAMES);
  ppp->itsRState = state;
  if (ppp->itsReading) ppp->itsReading->itsDataLen = 0;
}

// Reads bytes until a frame is complete: true with the frame in itsReading.
bool ReadBytes(TPPP* ppp) {
  TStream* s = ppp->itsLink;
  TPacket* p = ppp->itsReading;
  // Room beyond the MRU for address and control (2), protocol (2) and check sequence (2). An MRU
  // of 1500 thus allows 1506 octets after unescaping.
  const u32 vl_Max = u32{ppp->itsMRU} + 6;
  u8 c = 0;
  for (u32 vl_Taken = 0; vl_Taken < RUN_BYTES; ++vl_Taken) {
    if (!NextByte(s, &c)) return false;
    ++ppp->itsStats.itsStats32[PPPS32_BYTES_READ];
    // The conditions leave out each octet that the steps below treat specially, so both ways give
    // the same packet, state and counts. A change to one way must be made in the other.
    if (!g_enip_PppOctetByOctet && ppp->itsRState != RS_HUNT && !(ppp->itsRState & RS_ESCAPE) && c != HDLC_FLAG &&
        c != HDLC_ESC && !(c < 0x20 && (ppp->itsRACCM >> c & 1u)) && p->itsDataLen < vl_Max) {
      // A plain octet in a frame: it and those after it in the stream's
      // buffer taken in one run (the per-octet steps below, fewer loads).
      const u32 vl_Accm = ppp->itsRACCM;
      u8* d = p->itsData + p->itsDataLen;
      u8* const vl_DataEnd = p->itsData + vl_Max;
      u8* r = s->itsReadStart;
      const u8* const vl_ReadEnd = s->itsReadEnd;
      // The octet in c has used one step that the loop has not counted yet. With vl_Taken at 4090,
      // 5 more may follow; the run then adds 5 and the loop's own increment makes 4096.
      u32 vl_Budget = RUN_BYTES - vl_Taken - 1;
      *d++ = c;
      while (r < vl_ReadEnd && d < vl_DataEnd && vl_Budget != 0) {
        const u8 x = *r;
        if (x == HDLC_FLAG || x == HDLC_ESC || (x < 0x20 && (vl_Accm >> x & 1u))) break;
        *d++ = x;
        ++r;
        --vl_Budget;
      }
      const u32 vl_Run = static_cast<u32>(r - s->itsReadStart);
      s->itsReadStart = r;
      vl_Taken += vl_Run;
      // Only the octets after c are added here, since c was counted when it was read.
      ppp->itsStats.itsStats32[PPPS32_BYTES_READ] += vl_Run;
      p->itsDataLen = static_cast<u32>(d - p->itsData);
      ppp->itsRState = RS_FRAME;
      continue;
    }
    const bool vl_Esc = ppp->itsRState & RS_ESCAPE;
    const u8 vl_State = ppp->itsRState & 0x7F;
    if (vl_State == RS_HUNT) {
      if (c == HDLC_FLAG) ppp->itsRState = RS_FLAG;
      continue;
    }
    // Control octets named in the receive map are dropped as noise of the line, before the escape
    // test, so one that falls between an escape and its octet leaves the escape pending.
    if (c < 0x20 && (ppp->itsRACCM >> c & 1u)) continue;
    if (c == HDLC_FLAG) {
      // An escape followed by a flag is the sender's way to abort a frame. The flag still counts
      // as the start of the next one.
      if (vl_Esc) {
        BadFrame(ppp, RS_FLAG);
      } else if (vl_State == RS_FRAME) {
        // The state goes back to RS_FLAG and not to RS_HUNT, so a single flag can close one frame
        // and open the next. A flag that follows another flag directly makes no empty frame.
        ppp->itsRState = RS_FLAG;
        return true;
      }
      continue;
    }
    if (c == HDLC_ESC && !vl_Esc) {
      ppp->itsRState = static_cast<u8>(vl_State | RS_ESCAPE);
      continue;
    }
    // A frame of exactly vl_Max octets still passes when its flag comes next; one more octet
    // discards it, and hunting skips what is left of it.
    if (p->itsDataLen >= vl_Max) {
      BadFrame(ppp, RS_HUNT);
      continue;
    }
    // The escaped octet is restored by the XOR: 7D 5E on the line becomes 7E in the packet, where
    // it is data and not a flag.
    p->itsData[p->itsDataLen++] = vl_Esc ? static_cast<u8>(c ^ HDLC_XOR) : c;
    ppp->itsRState = RS_FRAME;
  }
  // The budget is used up while octets may still wait, so another run is asked for. The partial
  // frame stays in itsReading and its state in itsRState.
  enip_module_post_run(&ppp->itsModule);
  return false;
}

// Checks a complete frame and takes its header off: true when it is to be
// handed to a protocol.
bool ReadFrame(TPPP* ppp, TPacket* p, PPPProto* proto) {
  // The sum runs over the received check sequence as well, which gives the constant PPP_FCS_GOOD
  // for an intact frame, so the two octets need not be taken out and compared.
  if (p->itsDataLen < 3 || enip_compute_fcs16(PPP_FCS_INIT, p->itsData, p->itsDataLen) != PPP_FCS_GOOD) {
    Count16(ppp, PPPS16_FCS_ERRORS);
    return false;
  }
  spy_trace(Phase(ppp), 2, p->itsData, p->itsDataLen);
  p->itsDataLen -= 2;
  const LCPOption vl_Opt = ppp->itsLCP.itsOptions;
  // Address and control are taken off whenever they are present, even if their compression was
  // agreed, because the peer may still send them. Without that agreement a frame that lacks them
  // is dropped.
  if (p->itsDataLen >= 2 && p->itsData[0] == HDLC_ADDR && p->itsData[1] == HDLC_CTRL) {
    p->itsData += 2;
    p->itsDataLen -= 2;
  } else if (!(vl_Opt & LCPO_ACFC_RECV)) {
    Count16(ppp, PPPS16_DROPPED);
    return false;
  }
  if (p->itsDataLen == 0) {
    Count16(ppp, PPPS16_DROPPED);
    return false;
  }
  // The low bit of the first octet tells the two forms apart: 21 is odd and stands alone as
  // protocol 0x0021, while 00 21 starts with an even octet and is read as two. A lone octet is
  // also taken as the protocol, and the empty frame that results is dropped below.
  if (p->itsDataLen < 2 || ((vl_Opt & LCPO_PFC_RECV) && (p->itsData[0] & 1))) {
    *proto = p->itsData[0];
    p->itsData += 1;
    p->itsDataLen -= 1;
  } else {
    *proto = c_read_u16(p->itsData);
    p->itsData += 2;
    p->itsDataLen -= 2;
  }
  if (p->itsDataLen == 0) {
    Count16(ppp, PPPS16_DROPPED);
    return false;
  }
  ++ppp->itsStats.itsStats32[PPPS32_GOOD_FRAMES_IN];
  ppp->itsStats.itsStats32[PPPS32_GOOD_BYTES_IN] += p->itsDataLen;
  return true;
}

// ---- Sending ----------------------------------------------------------------

bool MustEscape(const TPPP* ppp, u8 c) {
  if (c == HDLC_FLAG || c == HDLC_ESC) return true;
  return c < 0x20 && (ppp->itsfWritingMustEscape || (ppp->itsSACCM >> c & 1u));
}
// The same with the map read once: vp_Map all ones where every control
// character is escaped.
inline u32 MustEscapeMap(u32 vp_Map, u8 c) {
  // The result is exactly 0 or 1, because its three terms exclude each other; the writer adds it
  // to its pointer. Masking with 0x1F keeps the shift below 32 for octets that are not control
  // characters.
  return (u32{c < 0x20} & vp_Map >> (c & 0x1F)) | u32{c == HDLC_FLAG} | u32{c == HDLC_ESC};
}

// Prepares the next queued packet: header and check sequence added.
void StartFrame(TPPP* ppp, TPacket* p) {
  // Queued packets start with the 2-octet protocol number put there by enip_ppph_write, so this
  // remembers the payload alone for EndFrame to restore.
  ppp->itsWritingOrigData = p->itsData + 2;
  ppp->itsWritingOrigLen = p->itsDataLen - 2;
  const PPPProto vl_Proto = c_read_u16(p->itsData);
  const LCPOption vl_Opt = ppp->itsLCP.itsOptions;
  // LCP codes 1 to 7 go out with every control character escaped, whatever map was agreed, since
  // they must get through while the two ends may not yet share the same settings.
  ppp->itsfWritingMustEscape = vl_Proto == PPP_LCP && p->itsDataLen >= 3 && p->itsData[2] >= 1 && p->itsData[2] <= 7;
  // Protocol numbers below 0x100 have a zero high octet, which is dropped: 00 21 goes out as 21.
  // LCP's own number is above that and keeps both octets.
  if ((vl_Opt & LCPO_PFC_SEND) && vl_Proto < 0x100) {
    ++p->itsData;
    --p->itsDataLen;
  }
  // LCP frames carry address and control even when compression was agreed, so that a peer with
  // other settings can still read them.
  if (!(vl_Opt & LCPO_ACFC_SEND) || vl_Proto == PPP_LCP) {
    p->itsData -= 2;
    p->itsDataLen += 2;
    p->itsData[0] = HDLC_ADDR;
    p->itsData[1] = HDLC_CTRL;
  }
  // The sum covers the header in its final, compressed form and is taken before escaping, which
  // happens only on the way into the stream. Its complement is sent low octet first.
  const u16 vl_Fcs = static_cast<u16>(~enip_compute_fcs16(PPP_FCS_INIT, p->itsData, p->itsDataLen));
  p->itsData[p->itsDataLen++] = static_cast<u8>(vl_Fcs);
  p->itsData[p->itsDataLen++] = static_cast<u8>(vl_Fcs >> 8);
  p->itsMarker = p->itsData;
  ppp->itsWriting = p;
  ppp->itsWState = WS_OPEN_FLAG;
  ppp->itsNextByteToSend = 0;
  ++ppp->itsStats.itsStats32[PPPS32_FRAMES_OUT];
}

void EndFrame(TPPP* ppp) {
  TPacket* p = ppp->itsWriting;
  ppp->itsWriting = nullptr;
  // Another holder still has the packet, so it gets back the payload without the header and check
  // sequence that StartFrame added. A sole owner gives it up at once and needs no repair.
  if (p->itsRefCount >= 2) {
    p->itsData = ppp->itsWritingOrigData;
    p->itsDataLen = ppp->itsWritingOrigLen;
  }
  enip_packet_release(p);
}

// One octet into the stream's write buffer; false when the buffer is full
// and could not be flushed (the octet is then not taken).
bool PutByte(TPPP* ppp, u8 c) {
  TStream* s = ppp->itsLink;
  if (s->itsWriteEnd - s->itsWriteBuf >= static_cast<ptrdiff_t>(PPP_STREAM_WRITE_BUF)) {
    enip_stream_flush(s);
    if (s->itsWriteEnd - s->itsWriteBuf >= static_cast<ptrdiff_t>(PPP_STREAM_WRITE_BUF)) return false;
  }
  *s->itsWriteEnd++ = c;
  ++ppp->itsStats.itsStats32[PPPS32_BYTES_WRITTEN];
  return true;
}

}  // namespace

namespace {

// The check sequence 4 octets a step: table k gives the effect of an octet
// followed by k zero octets (table 0 is ka_enip_Fcs16Tab's).
struct t_enip_Fcs16Slices {
  u16 a_Tab[4][256];
};
constexpr t_enip_Fcs16Slices MakeFcs16Slices() {
  t_enip_Fcs16Slices t{};
  for (u32 b = 0; b < 256; ++b) {
    u16 v = static_cast<u16>(b);
    // One octet is shifted out low bit first, with 0x8408 being the bit-reversed form of the
    // polynomial 0x1021.
    for (int k = 0; k < 8; ++k) v = static_cast<u16>(v & 1 ? v >> 1 ^ 0x8408 : v >> 1);
    t.a_Tab[0][b] = v;
  }
  for (u32 k = 1; k < 4; ++k) {
    for (u32 b = 0; b < 256; ++b) {
      const u16 v = t.a_Tab[k - 1][b];
      // Each table is the one before it with one more zero octet run through the sum, so table 3
      // covers an octet that has three others after it.
      t.a_Tab[k][b] = static_cast<u16>(v >> 8 ^ t.a_Tab[0][v & 0xFF]);
    }
  }
  return t;
}
constexpr t_enip_Fcs16Slices s_enip_Fcs16 = MakeFcs16Slices();

}  // namespace

// When set, reading, writing and the check sequence use their octet-by-octet forms in place of the
// faster ones; the octets on the line stay the same.
bool g_enip_PppOctetByOctet = false;

u16 enip_compute_fcs16(u16 fcs, const u8* data, u32 length) {
  if (g_enip_PppOctetByOctet) return enip_compute_fcs16_bytewise(fcs, data, length);
  const auto& t = s_enip_Fcs16.a_Tab;
  u32 i = 0;
  for (; i + 4 <= length; i += 4) {
    // The 16-bit sum reaches only the first two octets of a group; the last two enter their tables
    // unchanged. The first octet has three after it and so uses table 3, the last uses table 0.
    const u32 a = (fcs ^ data[i]) & 0xFF, b = (fcs >> 8 ^ data[i + 1]) & 0xFF;
    fcs = static_cast<u16>(t[3][a] ^ t[2][b] ^ t[1][data[i + 2]] ^ t[0][data[i + 3]]);
  }
  // Takes the 0 to 3 octets left over, or the whole of a shorter block.
  for (; i < length; ++i) fcs = static_cast<u16>(fcs >> 8 ^ ka_enip_Fcs16Tab[(fcs ^ data[i]) & 0xFF]);
  return fcs;
}

u16 enip_compute_fcs16_bytewise(u16 fcs, const u8* data, u32 length) {
  for (u32 i = 0; i < length; ++i) fcs = static_cast<u16>(fcs >> 8 ^ ka_enip_Fcs16Tab[(fcs ^ data[i]) & 0xFF]);
  return fcs;
}

// Returns at most one frame, which the caller then owns, or null. A frame still incomplete stays
// in itsReading, so the next call goes on where this one stopped.
TPacket* enip_pppf_link_read_frame(TPPP* ppp, PPPProto* proto) {
  if (!ppp->itsReading) {
    TPacket* p = enip_ppph_allocate(ppp, u32{ppp->itsMRU} + MAX_PACKET_OVERHEAD, true);
    if (!p) {
      Count16(ppp, PPPS16_NO_PACKET);
      return nullptr;
    }
    // These 3 octets and the vl_Max of ReadBytes (MRU + 6) add up to the MRU + 9 allocated above;
    // the three numbers must change together.
    p->itsData += 3;
    p->itsDataLen = 0;
    ppp->itsReading = p;
  }
  if (!ReadBytes(ppp)) return nullptr;
  TPacket* p = ppp->itsReading;
  // The frame is detached first, since from here on it is either returned or released. The posted
  // run is needed because one run takes one frame only.
  ppp->itsReading = nullptr;
  // More may wait in the stream.
  if (ppp->itsLink->itsFlags & STREAM_READ_EVENT) enip_module_post_run(&ppp->itsModule);
  if (!ReadFrame(ppp, p, proto)) {
    enip_packet_release(p);
    return nullptr;
  }
  return p;
}

// Moves queued packets into the stream's buffer as flag, escaped octets and flag. Its place is
// kept in itsWState, itsMarker and itsNextByteToSend, so it can stop after any octet and resume in
// a later run.
void enip_pppf_write_frame(TPPP* ppp) {
  TStream* s = ppp->itsLink;
  for (u32 vl_Budget = RUN_BYTES; vl_Budget > 0; --vl_Budget) {
    if (!(s->itsFlags & STREAM_WRITE_EVENT)) return;
    // No octets are added while a flush is pending; enip_ppph_run carries on the flush before it
    // calls here again.
    if (s->itsFlags & STREAM_FLUSH) {
      s->itsFlags &= static_cast<u8>(~STREAM_WRITE_EVENT);
      return;
    }
    if (!ppp->itsWriting) {
      TPacket* p = static_cast<TPacket*>(DLL_RemHead(&ppp->itsWritingList.itsPacketList));
      if (!p) return;
      StartFrame(ppp, p);
    }
    TPacket* p = ppp->itsWriting;
    bool vl_Put = true;
    // The second half of a split escape pair goes before anything else. Zero can mean "none",
    // because it would need an escaped 0x20, and that octet is never escaped.
    if (ppp->itsNextByteToSend) {
      vl_Put = PutByte(ppp, ppp->itsNextByteToSend);
      if (vl_Put) ppp->itsNextByteToSend = 0;
    } else if (ppp->itsWState == WS_OPEN_FLAG) {
      vl_Put = PutByte(ppp, HDLC_FLAG);
      if (vl_Put) ppp->itsWState = WS_BYTES;
    } else if (ppp->itsWState == WS_BYTES) {
      const u8* vl_End = p->itsData + p->itsDataLen;
      if (p->itsMarker >= vl_End) {
        ppp->itsWState = WS_CLOSE_FLAG;
        continue;
      }
      // Straight into the buffer while it has room for an escape pair.
      u8* w = s->itsWriteEnd;
      // One short of the buffer's end, so w below vl_Stop means that two more octets fit.
      u8* const vl_Stop = s->itsWriteBuf + PPP_STREAM_WRITE_BUF - 1;
      u8* m = p->itsMarker;
      const u32 vl_Map = ppp->itsfWritingMustEscape ? 0xFFFFFFFFu : ppp->itsSACCM;
      if (g_enip_PppOctetByOctet) {
        while (m < vl_End && w < vl_Stop && vl_Budget > 1) {
          const u8 c = *m++;
          if (MustEscape(ppp, c)) {
            *w++ = HDLC_ESC;
            *w++ = static_cast<u8>(c ^ HDLC_XOR);
          } else {
            *w++ = c;
          }
          --vl_Budget;
        }
      } else {
        // Without branches: both octets of a pair stored, the second kept
        // only when escaped (the buffer has room for a pair).
        while (m < vl_End && w < vl_Stop && vl_Budget > 1) {
          // As many as surely fit, checked once.
          u32 n = static_cast<u32>(vl_End - m);
          // Half the free room, as each octet may become two. With 9 octets free, vl_Stop - w is 8
          // and (8 + 1) / 2 allows 4 octets, at most 8 in the buffer.
          const u32 vl_Fit = static_cast<u32>(vl_Stop - w + 1) / 2;
          if (n > vl_Fit) n = vl_Fit;
          // One step is held back for the outer loop's own decrement; without it the unsigned
          // budget would wrap below zero.
          if (n > vl_Budget - 1) n = vl_Budget - 1;
          if (n > 1) {
            for (const u8* const vl_Last = m + n; m < vl_Last;) {
              const u8 c = *m++;
              const u32 e = MustEscapeMap(vl_Map, c);
              w[0] = e ? u8{HDLC_ESC} : c;
              w[1] = static_cast<u8>(c ^ HDLC_XOR);
              // Moves on by 1 or 2. When the octet was not escaped, the spare w[1] is overwritten
              // by the next one.
              w += 1 + e;
            }
            vl_Budget -= n;
            continue;
          }
          const u8 c = *m++;
          const u32 e = MustEscapeMap(vl_Map, c);
          w[0] = e ? u8{HDLC_ESC} : c;
          w[1] = static_cast<u8>(c ^ HDLC_XOR);
          w += 1 + e;
          --vl_Budget;
        }
      }
      // Counted from the distance moved, so this must come before itsWriteEnd is set to w.
      ppp->itsStats.itsStats32[PPPS32_BYTES_WRITTEN] += static_cast<u32>(w - s->itsWriteEnd);
      s->itsWriteEnd = w;
      p->itsMarker = m;
      if (m < vl_End && w < vl_Stop) continue;
      if (m >= vl_End) continue;
      // The buffer has room for one octet at most here, so PutByte is used, which can flush it. An
      // escape pair may be split, its second octet waiting in itsNextByteToSend.
      const u8 c = *p->itsMarker;
      if (MustEscape(ppp, c)) {
        vl_Put = PutByte(ppp, HDLC_ESC);
        if (vl_Put) ppp->itsNextByteToSend = static_cast<u8>(c ^ HDLC_XOR);
      } else {
        vl_Put = PutByte(ppp, c);
      }
      // The marker moves only when the octet was taken; otherwise the same octet is tried again
      // later.
      if (vl_Put) ++p->itsMarker;
    } else {
      vl_Put = PutByte(ppp, HDLC_FLAG);
      if (vl_Put) {
        enip_stream_flush(s);
        EndFrame(ppp);
        if (ppp->itsWritingList.itsPacketList.itsHead) enip_module_post_run(&ppp->itsModule);
      }
    }
    if (!vl_Put) {
      s->itsFlags &= static_cast<u8>(~STREAM_WRITE_EVENT);
      return;
    }
  }
  // The budget ran out before the stream filled up, so the rest is left to another run and the
  // other work of the module gets its turn.
  enip_module_post_run(&ppp->itsModule);
}

// ---- Configuration and calls of the socket layer -----------------------------

void enip_ppp_init(TPPP* ppp, const char* name, TAutoNotificationProc notification, TPostRunProc postRun,
                   TQueryParamProc queryParam) {
  tra1_3trace(PROCESS_PPP, "[PPPC READ] enip_ppp_init : enip_module_init");
  // Clears the whole object, so it must come before any other step here. The module follows,
  // because the list port and the timer are tied to it.
  std::memset(ppp, 0, sizeof *ppp);
  enip_module_init(&ppp->itsModule, name, enip_ppph_up, enip_ppph_down, enip_ppph_run, notification, postRun,
                   nullptr);
  ppp->itsQueryParamProc = queryParam;
  enip_listport_init(&ppp->itsWritingList, &ppp->itsModule);
  enip_timer_init(&ppp->itsTotalTimer, &ppp->itsModule);
  ppp->itsConfig = TPPPConfig{false, 2000, 18000, 10000, 0x000A0000u, 0};
  ppp->its_ntype = 1;
  enip_lcp_init(&ppp->itsLCP, ppp);
  enip_auth_init(&ppp->itsAuth, ppp);
  enip_ipcp_init(&ppp->itsIPCP, ppp);
  enip_ppp_ip_init(&ppp->itsPPPIP, ppp);
}

void enip_ppp_term(TPPP* ppp) {
  enip_lcp_term(&ppp->itsLCP);
  enip_ipcp_term(&ppp->itsIPCP);
  enip_ppp_ip_term(&ppp->itsPPPIP);
  enip_module_term(&ppp->itsModule);
}

pmerror enip_ppp_set_client_config(TPPP* ppp, const char*, u32, u8 allowedAuth, const char* userName,
                                   const char* password) {
  // Stored before the names are checked, so the allowed methods change even when the call returns
  // ENIP_ERR_INVALID_ARG.
  ppp->itsLCP.itsAllowedAuth.itsAllowedAuth = allowedAuth;
  enip_param_set_known(&ppp->itsLCP.itsAllowedAuth.itsParam);
  if (!userName || !password) return ENIP_ERR_INVALID_ARG;
  const size_t vl_User = std::strlen(userName), vl_Pass = std::strlen(password);
  // A field must also hold the closing zero, so a name may have at most PPP_AUTH_FIELD - 1
  // characters. Both are checked before either is copied, and a refused call leaves the old pair
  // whole.
  if (vl_User >= PPP_AUTH_FIELD || vl_Pass >= PPP_AUTH_FIELD) return ENIP_ERR_INVALID_ARG;
  TAuthParam& a = ppp->itsAuth.itsAuthParam;
  std::memcpy(a.itsUsername, userName, vl_User + 1);
  std::memcpy(a.itsPassword, password, vl_Pass + 1);
  enip_param_set_known(&a.itsParam);
  return ENIP_OK;
}

bool enip_ppp_fill_ip_driver_info(TPPP* ppp, TIPDriverInfo* info) {
  if (ClassOf(Phase(ppp)) != AUTO_UP || !info) return false;
  info->itsDriverPort = &ppp->itsPPPIP.itsInPort;
  info->itsLocalIP = ppp->itsIPCP.itsLocalIP.itsIP;
  info->itsDNS1 = ppp->itsIPCP.itsDNS1.itsIP;
  info->itsDNS2 = ppp->itsIPCP.itsDNS2.itsIP;
  info->itsMTU = ppp->itsMTU;
  // The room the IP layer must leave around a datagram: 2 octets for the protocol number and 2 for
  // address and control in front, 2 for the check sequence behind. It must agree with
  // enip_ppph_write and StartFrame, which write there without checking.
  info->itsFrontOverhead = 4;
  info->itsBackOverhead = 2;
  info->itsRegistrationID = static_cast<u32>(reinterpret_cast<uintptr_t>(ppp));
  return true;
}

u32 enip_ppp_get_local_ip(TPPP* ppp) { return ppp->itsIPCP.itsLocalIP.itsIP; }
u32 enip_ppp_get_remote_ip(TPPP* ppp) { return ppp->itsIPCP.itsRemoteIP.itsIP; }

// ---- Module procedures ---------------------------------------------------------

pmerror enip_ppph_up(TAuto* a) {
  TPPP* ppp = PPPOf(a);
  if (Phase(ppp) != PPP_PHASE_DOWN) return ENIP_ERR_PPP_STARTED;
  // The largest payload for which a packet of the module still has room for the framing; MRU and
  // MTU are both cut to it.
  ppp->itsMaxPPPData = enip_packet_max_size(&ppp->itsModule) - MAX_PACKET_OVERHEAD;
  const u32 vl_Max = static_cast<u32>(ppp->itsMaxPPPData);
  ppp->itsMRU = static_cast<u16>(ppp->itsConfig.itsRequestedMRU < vl_Max ? ppp->itsConfig.itsRequestedMRU : vl_Max);
  ppp->itsMTU = static_cast<u16>(DEFAULT_MTU < vl_Max ? DEFAULT_MTU : vl_Max);
  ppp->itsFailureCause = PPP_CAUSE_NONE;
  ppp->itsRState = RS_HUNT;
  std::memset(&ppp->itsStats, 0, sizeof ppp->itsStats);
  enip_timer_start(&ppp->itsTotalTimer, ppp->itsConfig.itsConfigureTimer);
  // Bit n of these maps stands for control octet n. The send map starts with all bits set, so each
  // control octet is escaped until another map is put in its place.
  ppp->itsRACCM = ppp->itsConfig.itsLCPACCM;
  ppp->itsSACCM = 0xFFFFFFFFu;
  // Closing leaves the protocols linked, so the list of the last connection is dropped here.
  ppp->itsRunningProtocols = nullptr;
  // Comes last, because it starts LCP, and LCP may use the fields set above.
  enip_ppph_change_state(ppp, AUTO_STARTING);
  return ENIP_OK;
}

void enip_ppph_down(TAuto* a, bool immediately) {
  TPPP* ppp = PPPOf(a);
  // Takes effect only if no cause was noted before, so a link closed after a timeout still reports
  // the timeout.
  enip_ppph_set_failure_cause(ppp, PPP_CAUSE_CLOSED);
  if (immediately) {
    enip_ppph_change_state(ppp, PPP_PHASE_DOWN);
  } else {
    const AutoState c = ClassOf(Phase(ppp));
    if (c == AUTO_STARTING || c == AUTO_UP) enip_ppph_change_state(ppp, PPP_PHASE_TERMINATING);
  }
}

AutoState enip_ppph_change_state(TPPP* ppp, AutoState state) {
  // The general states are mapped to this module's own phases first, so the test for "no change"
  // below compares like with like.
  if (state == AUTO_STARTING) state = PPP_PHASE_ESTABLISHING;
  if (state == AUTO_STOPPING_FAILED) state = PPP_PHASE_DOWN;
  if (state == Phase(ppp)) return state;
  switch (state) {
    case PPP_PHASE_ESTABLISHING:
      // The phase changes before LCP is started, since enip_ppph_proto_notification lets the next
      // protocol begin only while the link is starting.
      enip_module_change_state(&ppp->itsModule, state);
      enip_ppph_add_proto(ppp, &ppp->itsLCP.itsProtocol);
      break;
    case PPP_PHASE_UP:
      // The timer limits the whole opening, from LCP to the IP adapter; an open link has no such
      // limit.
      enip_timer_cancel(&ppp->itsTotalTimer);
      enip_module_change_state(&ppp->itsModule, state);
      break;
    case PPP_PHASE_TERMINATING:
      // With the phase changed first, the notifications that the protocols send while going down
      // no longer find a starting or open link and cannot start the closing again.
      enip_module_change_state(&ppp->itsModule, state);
      for (TPPPProtocol* p = ppp->itsRunningProtocols; p; p = p->itsNext)
        if (InClass(p, AUTO_STARTING) || InClass(p, AUTO_UP)) enip_auto_down(&p->itsAuto, false);
      // The same timer now limits the closing. If it expires, enip_ppph_run takes the link down
      // without waiting for the protocols.
      enip_timer_start(&ppp->itsTotalTimer, ppp->itsConfig.itsTerminateTimer);
      break;
    default:
      // The link is down first, so the protocols' notifications are ignored.
      enip_module_change_state(&ppp->itsModule, PPP_PHASE_DOWN);
      for (TPPPProtocol* p = ppp->itsRunningProtocols; p; p = p->itsNext)
        if (!InClass(p, AUTO_DOWN)) enip_auto_down(&p->itsAuto, true);
      if (ppp->itsReading) enip_packet_release(ppp->itsReading);
      ppp->itsReading = nullptr;
      if (ppp->itsWriting) EndFrame(ppp);
      enip_timer_cancel(&ppp->itsTotalTimer);
      break;
  }
  enip_module_post_run(&ppp->itsModule);
  return Phase(ppp);
}

void enip_ppph_run(TAuto* a) {
  TPPP* ppp = PPPOf(a);
  if (enip_timer_expired(&ppp->itsTotalTimer)) {
    enip_timer_cancel(&ppp->itsTotalTimer);
    enip_ppph_set_failure_cause(ppp, PPP_CAUSE_TIMEOUT);
    if (ClassOf(Phase(ppp)) == AUTO_STARTING)
      enip_ppph_change_state(ppp, PPP_PHASE_TERMINATING);
    else if (ClassOf(Phase(ppp)) == AUTO_STOPPING)
      enip_ppph_change_state(ppp, PPP_PHASE_DOWN);
  }
  if (Phase(ppp) < PPP_PHASE_ESTABLISHING || ClassOf(Phase(ppp)) == AUTO_DOWN) return;
  TPacket* vl_Frame = nullptr;
  PPPProto vl_Proto = 0;
  if (TStream* s = ppp->itsLink) {
    if (s->itsFlags & STREAM_FLUSH) enip_stream_do_flush(s);
    if (s->itsFlags & STREAM_WRITE_EVENT) enip_pppf_write_frame(ppp);
    if (s->itsFlags & STREAM_READ_EVENT) vl_Frame = enip_pppf_link_read_frame(ppp, &vl_Proto);
  }
  // A protocol added during this walk is put at the end of the list, so it is still reached in the
  // same run.
  for (TPPPProtocol* p = ppp->itsRunningProtocols; p; p = p->itsNext) {
    if (vl_Frame && p->itsProto == vl_Proto) {
      TPacket* f = vl_Frame;
      // Cleared to show that the frame found its protocol. If that protocol is down, the frame is
      // released without a reject.
      vl_Frame = nullptr;
      if (InClass(p, AUTO_DOWN) || !p->itsReadFrameProc)
        enip_packet_release(f);
      else
        p->itsReadFrameProc(p, f);
    }
    // Cleared before the run procedure and read after it, so that a request made inside it leads
    // to another run.
    p->itsAuto.itsfRunAgain = false;
    if (p->itsAuto.itsRunProc) p->itsAuto.itsRunProc(&p->itsAuto);
    if (p->itsAuto.itsfRunAgain) enip_module_post_run(&ppp->itsModule);
  }
  // No protocol on the list has this number, as with an IP datagram that arrives before IPCP is
  // up. LCP takes over the packet.
  if (vl_Frame) enip_lcp_protocol_reject(&ppp->itsLCP, vl_Frame, vl_Proto);
  bool vl_Starting = false, vl_Stopping = false;
  for (TPPPProtocol* p = ppp->itsRunningProtocols; p; p = p->itsNext) {
    vl_Starting |= InClass(p, AUTO_STARTING);
    vl_Stopping |= InClass(p, AUTO_STOPPING);
  }
  // Each protocol is added while the one before it reports that it is up, so the list does not
  // look finished between two steps.
  if (ClassOf(Phase(ppp)) == AUTO_STARTING && !vl_Starting) {
    enip_ppph_change_state(ppp, PPP_PHASE_UP);
  } else if (Phase(ppp) == PPP_PHASE_TERMINATING && !vl_Stopping && !ppp->itsWriting &&
             !ppp->itsWritingList.itsPacketList.itsHead) {
    enip_ppph_change_state(ppp, PPP_PHASE_DOWN);
  }
}

// ---- Services of the protocols ----------------------------------------------

void enip_ppph_write(TPPP* ppp, TPacket* p, PPPProto proto) {
  p->itsData -= 2;
  p->itsDataLen += 2;
  c_write_u16(p->itsData, proto);
  TraceFrame(ppp, 1, p->itsData, p->itsDataLen);
  enip_port_send(&ppp->itsWritingList.itsPort, p);
}

TPacket* enip_ppph_allocate(TPPP* ppp, u32 length, bool forReading) {
  if (forReading) return enip_packet_allocate(&ppp->itsModule, length, PKT_GENERAL);
  // For a length of 10, 16 octets are allocated and the payload starts at 4, which leaves 4 + 10 +
  // 2 with the last 2 for the check sequence.
  TPacket* p = enip_packet_allocate(&ppp->itsModule, length + 6, PKT_UPLINK);
  if (!p) return nullptr;
  p->itsData += 4;
  p->itsDataLen = length;
  return p;
}

void enip_ppph_set_failure_cause(TPPP* ppp, PPPFailureCause cause) {
  // The first cause is kept, since later ones are mostly its results; PPP_CAUSE_NONE always passes
  // and resets it.
  if (cause != PPP_CAUSE_NONE && ppp->itsFailureCause != PPP_CAUSE_NONE) return;
  ppp->itsFailureCause = cause;
}

void enip_ppph_add_proto(TPPP* ppp, TPPPProtocol* proto) {
  proto->itsNext = nullptr;
  TPPPProtocol** pp = &ppp->itsRunningProtocols;
  while (*pp && *pp != proto) pp = &(*pp)->itsNext;
  // Linked before it is started, because starting it may at once bring a notification that adds
  // the next protocol behind it.
  if (!*pp) *pp = proto;
  enip_auto_up(&proto->itsAuto);
  if (proto->itsAuto.itsfRunAgain) enip_module_post_run(&ppp->itsModule);
}

void enip_ppph_proto_ask_run(TPPPProtocol* proto) {
  proto->itsAuto.itsfRunAgain = true;
  enip_module_post_run(&proto->itsPPP->itsModule);
}

// Drives the opening: LCP, then authentication if LCP agreed on one, then IPCP, then the IP
// adapter. The adapter's own report starts nothing more, and enip_ppph_run then finds the link up.
// If any protocol stops while the link is opening or open, the whole link closes.
void enip_ppph_proto_notification(TPPPProtocol* proto, AutoNotification n) {
  TPPP* ppp = proto->itsPPP;
  const AutoState c = ClassOf(Phase(ppp));
  if (n == AUTO_NOTIFY_UP && c == AUTO_STARTING) {
    if (proto == &ppp->itsLCP.itsProtocol) {
      if (ppp->itsLCP.itsAuthProto) {
        // One authentication object serves whichever method LCP agreed on, so its protocol number
        // must be set before it is added, or its frames would not be matched.
        ppp->itsAuth.itsProtocol.itsProto = ppp->itsLCP.itsAuthProto;
        ppp->itsAuth.itsCHAPAlgo = ppp->itsLCP.itsCHAPAlgo;
        enip_ppph_add_proto(ppp, &ppp->itsAuth.itsProtocol);
      } else {
        enip_ppph_add_proto(ppp, &ppp->itsIPCP.itsProtocol);
      }
    } else if (proto == &ppp->itsAuth.itsProtocol) {
      enip_ppph_add_proto(ppp, &ppp->itsIPCP.itsProtocol);
    } else if (proto == &ppp->itsIPCP.itsProtocol) {
      enip_ppph_add_proto(ppp, &ppp->itsPPPIP.itsProtocol);
    }
  } else if ((n == AUTO_NOTIFY_STOPPING || n == AUTO_NOTIFY_DOWN) && (c == AUTO_STARTING || c == AUTO_UP)) {
    // Must be cleared before the phase changes, because that change already calls LCP's down
    // procedure.
    if (proto != &ppp->itsLCP.itsProtocol) ppp->itsLCP.itsfPassive = false;
    enip_ppph_change_state(ppp, PPP_PHASE_TERMINATING);
  }
}

// ---- IP adapter ------------------------------------------------------------------

namespace {

TPPPIP* AdapterOf(TAuto* a) { return reinterpret_cast<TPPPIP*>(a); }

// The adapter negotiates nothing, so it is up as soon as it is added.
pmerror IpUp(TAuto* a) {
  enip_auto_change_state(a, AUTO_UP);
  return ENIP_OK;
}
void IpDown(TAuto* a, bool) { enip_auto_change_state(a, AUTO_DOWN); }
void IpRun(TAuto*) {}
void IpNotification(TAuto* a, AutoNotification n) {
  enip_ppph_proto_notification(reinterpret_cast<TPPPProtocol*>(a), n);
}

// A datagram from the link to the IP layer.
void IpFromPPP(TPPPProtocol* proto, TPacket* p) {
  TPPPIP* ip = AdapterOf(&proto->itsAuto);
  if (ip->itsOutPort)
    enip_port_send(ip->itsOutPort, p);
  else
    enip_packet_release(p);
}

// A datagram from the IP layer to the link.
void IpFromIP(TPort* port, TPacket* p) {
  // The port was initialised with the module of its TPPP, which lies at the start of that object,
  // so the cast leads back to it.
  TPPP* ppp = reinterpret_cast<TPPP*>(port->itsModule);
  // IPCP has not finished, or the link is closing; the datagram is dropped and not queued for
  // later.
  if (ClassOf(ppp->itsPPPIP.itsProtocol.itsAuto.itsState) != AUTO_UP) {
    enip_packet_release(p);
    return;
  }
  enip_ppph_write(ppp, p, PPP_IP);
}

}  // namespace

void enip_ppp_ip_init(TPPPIP* ip, TPPP* ppp) {
  // Starts down, with no run requested; the procedures stand in the order up, down, run,
  // notification.
  ip->itsProtocol.itsAuto = TAuto{AUTO_DOWN, IpUp, IpDown, IpRun, IpNotification, false};
  ip->itsProtocol.itsNext = nullptr;
  ip->itsProtocol.itsPPP = ppp;
  ip->itsProtocol.itsProto = PPP_IP;
  ip->itsProtocol.itsReadFrameProc = IpFromPPP;
  enip_port_init(&ip->itsInPort, &ppp->itsModule, IpFromIP);
  ip->itsOutPort = nullptr;
}

void enip_ppp_ip_term(TPPPIP* ip) { ip->itsOutPort = nullptr; }
