// PPP server: deframing, frame dispatch, control frames, downlink escaping
// and the flag-only framers of open types 1 and 3.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "ppp0int.h"

// Turns the octet stream from the PC into checked PPP frames, hands them to their protocols, and
// builds, checksums and escapes what goes back. Uplink, the deframer keeps its place in
// v_Gppp.v_RState and the buffer's v_Offset, so a frame may span indications; a closing flag leads
// to the dispatcher, which chooses by protocol and phase. Control answers are laid out by the two
// header builders, then escaped and sent in one message. IP and raw downlink data is announced to
// MIS by length, and MIS pulls it through a read callback. The switch below selects the plain
// octet-by-octet paths.
bool g_ppp_OctetByOctet = false;
// Counts frames under 8 octets, flags included, which ppp4_5DispatchFrame drops before checking
// the FCS.
u32 v_ppp_ShortFrames;
u32 v_ppp_FcsErrors;
t_ppp_PPPUpLinkBuffer s_ppp_SigFrame;

namespace {

enum : u8 { FLAG = 0x7E, ESC = 0x7D, TRANS = 0x20 };
// Octets of a frame around its packet: flag, address, control, protocol
// (5) and FCS, flag (3).
enum : u16 { FRAME_HEAD = 5, FRAME_TAIL = 3, FRAME_EXTRA = FRAME_HEAD + FRAME_TAIL };

// The received control packet, so that answers may be built in the frame buffer.
u8 s_Rx[PPP_MAX_INFO + 32];  // room for the options IPCP appends to a Nak
// The escaped control frame: never v_ppp_OutPacketBuf, which MIS may be
// reading while a downlink chunk is outstanding.
u8 s_SigOut[PPP_OUT_SIZE];

// There is no bound check here: v_Offset must be below PPP_FRAME_SIZE on entry. The deframers keep
// this by abandoning a frame as soon as the buffer is full.
inline void Store(t_ppp_PPPUpLinkBuffer* b, u8 c) { b->a_Frame[b->v_Offset++] = c; }

// Testing c < TRANS first keeps the shift below 32. With accm 0x000A0000 (bits 17 and 19) the
// control octets 0x11 and 0x13 are escaped; 0x7D and 0x7E are escaped whatever the map says.
inline bool Escaped(u8 c, u32 accm, bool all) {
  return c == FLAG || c == ESC || (c < TRANS && (all || ((accm >> c) & 1) != 0));
}

void EndFrame(u8 vp_Phase, t_ppp_PPPUpLinkBuffer* b) {
  // Dispatch must come before v_Offset is reset, because it takes the frame length from there. A
  // frame marked invalid ends without dispatch, and clearing the mark limits the loss to that
  // frame.
  if (!v_Gppp.v_InvalidFrame) ppp4_5DispatchFrame(vp_Phase);
  v_Gppp.v_RState = PPP_RSTATE_HUNT;
  b->v_Offset = 0;
  v_Gppp.v_InvalidFrame = false;
}

// A frame that reached the buffer's size without its closing flag: the
// rest of the indication is dropped and whatever follows up to the next
// flag is discarded with it.
void Abandon(t_ppp_PPPUpLinkBuffer* b) {
  // v_RState stays in the frame state, so later octets are stored from the start of the buffer
  // again until a flag ends the frame undispatched.
  b->v_Offset = 0;
  v_Gppp.v_InvalidFrame = true;
}

// The check sequence 4 octets a step: table k gives the effect of an octet
// followed by k zero octets (table 0 is FCS16Table's).
struct t_ppp_FcsSlices {
  u16 a_Tab[4][256];
};
constexpr t_ppp_FcsSlices MakeFcsSlices() {
  t_ppp_FcsSlices t{};
  for (u32 b = 0; b < 256; ++b) {
    u16 v = static_cast<u16>(b);
    // Eight shifts of the reflected polynomial. For octet 0x80, seven shifts leave 1, and the
    // eighth shifts that out and yields 0x8408.
    for (int k = 0; k < 8; ++k) v = static_cast<u16>(v & 1 ? v >> 1 ^ 0x8408 : v >> 1);
    t.a_Tab[0][b] = v;
  }
  for (u32 k = 1; k < 4; ++k) {
    for (u32 b = 0; b < 256; ++b) {
      const u16 v = t.a_Tab[k - 1][b];
      // Passes one more zero octet through table 0. For b = 1 the previous entry is 0x1189, so the
      // new one is 0x11 ^ 0x19C9 (table 0 at 0x89) = 0x19D8.
      t.a_Tab[k][b] = static_cast<u16>(v >> 8 ^ t.a_Tab[0][v & 0xFF]);
    }
  }
  return t;
}
constexpr t_ppp_FcsSlices s_FcsSlices = MakeFcsSlices();

// Yields exactly 0 or 1, so the downlink loop can use it both as a condition and as a pointer
// step. The mask keeps the shift legal for octets from 0x20 up, whose result the first comparison
// then zeroes.
inline u32 EscapedBit(u8 c, u32 accm) { return (u32{c < TRANS} & accm >> (c & 0x1F)) | u32{c == FLAG} | u32{c == ESC}; }

}  // namespace

// Both paths give the same value, so a sum may be continued from an earlier result. With count 10,
// two steps take 8 octets and the loop below takes the last 2.
u16 ppp14_04MacroComputeFCS16(u16 fcs, const u8* data, u32 count) {
  if (g_ppp_OctetByOctet) return ppp14_05ComputeFCS16Bytewise(fcs, data, count);
  const auto& t = s_FcsSlices.a_Tab;
  u32 i = 0;
  for (; i + 4 <= count; i += 4) {
    // The running 16-bit value affects just the first two octets, low half first. The first octet
    // is followed by three others in the step, hence table 3 for it and table 0 for the last.
    const u32 a = (fcs ^ data[i]) & 0xFF, b = (fcs >> 8 ^ data[i + 1]) & 0xFF;
    fcs = static_cast<u16>(t[3][a] ^ t[2][b] ^ t[1][data[i + 2]] ^ t[0][data[i + 3]]);
  }
  for (; i < count; ++i) fcs = static_cast<u16>(FCS16Table[(fcs ^ data[i]) & 0xFF] ^ (fcs >> 8));
  return fcs;
}

// State persists between calls, so data may stop anywhere, even between 0x7D and its octet. b must
// be v_Gppp.s_UpLinkBuffer, because the dispatcher reads that buffer and not b.
void ppp14_01BuildPPPFrame(u8 vp_Phase, t_ppp_PPPUpLinkBuffer* b, const u8* data, u16 count) {
  u8& st = v_Gppp.v_RState;
  for (u16 i = 0; i < count; ++i) {
    const u8 c = data[i];
    if (st == PPP_RSTATE_HUNT) {
      b->v_Offset = 0;
      if (c == FLAG) {
        Store(b, FLAG);
        st = PPP_RSTATE_FLAG;
      } else if (c == 0xFF) {
        Store(b, FLAG);
        Store(b, 0xFF);
        st = PPP_RSTATE_FLAG;
        ppp_Gd(0xDC0E01FF);
      } else {
        v_Gppp.v_InvalidFrame = false;
        ppp_Gd(0xDC0E0100u | c);
      }
      continue;
    }
    // Mapped control octets are dropped before the escape test, so one inserted between 0x7D and
    // its octet does not disturb the pair.
    if (c < TRANS && ((v_Gppp.v_Raccm >> c) & 1) != 0) continue;
    // The run stops one short of a full buffer. The last place is left to the steps below, which
    // either store a closing flag there or abandon the frame.
    if (!g_ppp_OctetByOctet && !(st & PPP_RSTATE_ESCAPE) && c != FLAG && c != ESC && b->v_Offset + 1u < PPP_FRAME_SIZE) {
      // A plain octet in a frame: it and the plain ones after it stored in
      // one run while the buffer keeps room (the steps below, fewer loads).
      const u32 vl_Accm = v_Gppp.v_Raccm;
      u16 o = b->v_Offset;
      u8* const f = b->a_Frame;
      f[o++] = c;
      u16 j = static_cast<u16>(i + 1);
      for (; j < count && o + 1u < PPP_FRAME_SIZE; ++j) {
        const u8 x = data[j];
        // A mapped control octet ends the run instead of being skipped here; the outer loop drops
        // it and may start another run.
        if (x == FLAG || x == ESC || (x < TRANS && ((vl_Accm >> x) & 1) != 0)) break;
        f[o++] = x;
      }
      b->v_Offset = o;
      st = PPP_RSTATE_FRAME;
      // Steps back by one because the loop's own increment follows.
      i = static_cast<u16>(j - 1);
      continue;
    }
    if (c == FLAG) {
      if (st & PPP_RSTATE_ESCAPE) {
        // 0x7D 0x7E aborts the frame; the flag opens the next one.
        b->v_Offset = 0;
        Store(b, FLAG);
        v_Gppp.v_InvalidFrame = false;
        st = PPP_RSTATE_FLAG;
        continue;
      }
      // Repeated flags between frames are fill: v_Offset stays at 1 and no empty frame is
      // dispatched.
      if (st == PPP_RSTATE_FLAG) continue;
      // The closing flag is stored as well, since the length the dispatcher checks counts both
      // flags.
      Store(b, FLAG);
      EndFrame(vp_Phase, b);
      continue;
    }
    if (st & PPP_RSTATE_ESCAPE) {
      // Undoes the escape: 0x7D 0x5E is stored as 0x7E, which is data here and does not end the
      // frame. The new state also clears the escape bit.
      Store(b, c ^ TRANS);
      st = PPP_RSTATE_FRAME;
    } else if (c == ESC) {
      st |= PPP_RSTATE_ESCAPE;
      continue;
    } else {
      Store(b, c);
      st = PPP_RSTATE_FRAME;
    }
    if (b->v_Offset >= PPP_FRAME_SIZE) {
      Abandon(b);
      return;
    }
  }
}

t_ppp_CI ppp4_15GetConfReqCI(const u8* options, int length, u8 type) {
  const u8* p = ppp4_100GetPtrConfReqCI(options, length, type);
  // An option that is present but too short for an address gives {0, true}, while an absent one
  // gives {0, false}; callers treat the two differently.
  if (p == nullptr || p[1] < 6) return {0, p != nullptr};
  return {ppp9_15GetAddr(p + 2), true};
}

// Walks type-length-value options and returns the whole option, which then lies inside the given
// length. For 4- and 6-octet options and a search for the second, length goes from 10 to 6 before
// the match.
const u8* ppp4_100GetPtrConfReqCI(const u8* options, int length, u8 type) {
  while (length >= 2) {
    const u8 l = options[1];
    // A length under 2 would stall or misalign the walk and one beyond the rest would leave the
    // packet, so the search ends there.
    if (l < 2 || l > length) return nullptr;
    if (options[0] == type) return options;
    options += l;
    length -= l;
  }
  return nullptr;
}

void ppp4_5DispatchFrame(u8 vp_Phase) {
  t_ppp_PPPUpLinkBuffer* b = &v_Gppp.s_UpLinkBuffer;
  b->v_DataLen = b->v_Offset;
  const u8* f = b->a_Frame;
  if (b->v_DataLen < FRAME_EXTRA) {
    ++v_ppp_ShortFrames;
    return;
  }
  // The sum runs from the address through the received FCS, leaving out the two flags, and a good
  // frame gives a constant. For v_DataLen 12 it covers 10 octets, and the packet is 4.
  if (ppp14_04MacroComputeFCS16(PPP_INITFCS, f + 1, b->v_DataLen - 2u) != PPP_GOODFCS) {
    ++v_ppp_FcsErrors;
    return;
  }
  if (f[1] != 0xFF || f[2] != 0x03) return;
  const u16 vl_Proto = static_cast<u16>(f[3] << 8 | f[4]);
  const u16 n = static_cast<u16>(b->v_DataLen - FRAME_EXTRA);
  const u8* info = f + FRAME_HEAD;
  const u8 vl_Code = n != 0 ? info[0] : 0;
  // True when MIS has confirmed the last chunk and the current downlink frame went out whole.
  const bool vl_Idle = v_Gppp.v_CnfMis && v_Gppp.v_FrameSent;
  auto Copy = [&] {
    std::memcpy(s_Rx, info, n);
    return s_Rx;
  };
  switch (vl_Proto) {
    case PPP_LCP:
      if (vp_Phase == PPP_LINK_DEAD_PHASE) return;
      // The handlers read these two fields after deframing to learn what arrived, so they are set
      // even when the frame is then held back from the automaton.
      v_Gppp.v_PppProtocol = PPP_LCP;
      v_Gppp.v_LcpFrameCode = vl_Code;
      // Relies on the numeric order of the phases. Raising v_FlushQueue makes new downlink packets
      // refused; while a chunk is outstanding the frame itself is dropped, leaving the peer to
      // repeat it.
      if (vp_Phase >= PPP_NETWORK_PHASE) {
        if (vl_Code == CONFREQ || vl_Code == CONFACK || vl_Code == CONFREJ || vl_Code == TERMREQ)
          v_Gppp.v_FlushQueue = true;
        if (!vl_Idle) return;
      }
      lcp_input(Copy(), n);
      return;
    case PPP_PAP:
    case PPP_CHAP:
      if (vp_Phase == PPP_ESTABLISH_PHASE || vp_Phase == PPP_NETWORK_PHASE) return;
      v_Gppp.v_PppProtocol = vl_Proto;
      if (vl_Proto == PPP_PAP)
        upap_input(Copy(), n);
      else
        ChapInput(Copy(), n);
      return;
    case PPP_IP:
      if (vp_Phase == PPP_ESTABLISH_PHASE || vp_Phase == PPP_TERMINATE_PHASE) return;
      // v_PppProtocol is not set for IP, so the handlers see such an indication as carrying no
      // control frame.
      ppp4_27UplinkIp(info, n);
      return;
    case PPP_IPCP:
      if (vp_Phase == PPP_WAITPDP_PHASE) {
        v_Gppp.v_PppProtocol = PPP_IPCP;
        v_Gppp.v_IpcpFrameCode = vl_Code;
        // IPCP's automaton is not up yet in this phase, so a request goes to the code that starts
        // the PDP context. The 4 octets are needed for its read of the length field.
        if (vl_Code == CONFREQ && n >= 4) ppp4_26FirstIpcpConfReq(Copy(), n);
        return;
      }
      if (vp_Phase != PPP_NETWORK_PHASE) return;
      v_Gppp.v_PppProtocol = PPP_IPCP;
      if (ipcp_fsm.state == PPP_OPENED) {
        v_Gppp.v_FlushQueue = true;
        if (!vl_Idle) return;
      }
      ipcp_input(Copy(), n);
      return;
    default:
      // From the protocol field on.
      std::memcpy(s_Rx, f + 3, n + 2u);
      lcp_sprotrej(s_Rx, n + 2);
      return;
  }
}

// Writes the 4-octet packet header in front of data that belongs at FRAME_HEAD + 4. Data length 6
// gives 10, stored as 00 0A and returned as the packet length for ppp4_3BuildPPPFrameHeader.
u16 ppp4_2BuildPPPDataHeader(t_ppp_PPPUpLinkBuffer* b, u16 protocol, u8 code, u8 id, u16 length) {
  u8* p = b->a_Frame + FRAME_HEAD;
  const u16 l = static_cast<u16>(length + 4);
  p[0] = code;
  p[1] = id;
  p[2] = static_cast<u8>(l >> 8);
  p[3] = static_cast<u8>(l);
  b->v_Proto = protocol;
  return l;
}

void ppp4_3BuildPPPFrameHeader(t_ppp_PPPUpLinkBuffer* b, u16 packetLength, u16 protocol) {
  // Counts the FCS and closing flag, which ppp4_6SendSigFrame fills in later: a packet of 10 gives
  // 18.
  b->v_DataLen = static_cast<u16>(packetLength + FRAME_EXTRA);
  u8* f = b->a_Frame;
  f[0] = FLAG;
  f[1] = 0xFF;
  f[2] = 0x03;
  f[3] = static_cast<u8>(protocol >> 8);
  f[4] = static_cast<u8>(protocol);
  b->v_Proto = protocol;
  b->v_Offset = 0;
}

namespace {
// Worst case of the escaped frame around a packet's data: flags, then
// address, control, protocol, packet header and FCS each escaped.
constexpr u16 k_FixedCost = 2 + 2 * (4 + 4 + 2);
}  // namespace

// Returns how many leading octets of data fit behind the packet header and vp_Header further
// octets, within both the peer's MRU and the escaped output. With MRU 1500 and vp_Header 5 the
// first limit is 1491.
u16 ppp4_23FitData(u16 vp_Header, const u8* data, u16 len) {
  const u16 vl_Mru = v_Gppp.v_PeerMru > 4 + vp_Header ? static_cast<u16>(v_Gppp.v_PeerMru - 4 - vp_Header) : 0;
  u32 room = PPP_OUT_SIZE - k_FixedCost - 2u * vp_Header;
  u16 n = 0;
  while (n < len && n < vl_Mru) {
    // Counts control octets as pairs whatever the current map, so the result holds even when the
    // sender escapes them all.
    const u32 cost = Escaped(data[n], 0, true) ? 2 : 1;
    if (cost > room) break;
    room -= cost;
    ++n;
  }
  return n;
}

// Cuts at an option boundary. For options of 4, 6 and 6 octets with room for 12, it returns 10.
u16 ppp4_24FitOptions(u16 vp_Header, const u8* opts, u16 len) {
  const u16 vl_Fit = ppp4_23FitData(vp_Header, opts, len);
  u16 n = 0;
  while (n + 2 <= len && opts[n + 1] >= 2 && n + opts[n + 1] <= len) {
    if (n + opts[n + 1] > vl_Fit) return n;
    n = static_cast<u16>(n + opts[n + 1]);
  }
  // A malformed rest goes whole or not at all.
  return len <= vl_Fit ? len : n;
}

void ppp4_6SendSigFrame(t_ppp_PPPUpLinkBuffer* b) {
  // Needs v_DataLen and v_Proto from the header builders; a packet above the peer's MRU is
  // refused.
  if (b->v_DataLen < FRAME_EXTRA || b->v_DataLen > PPP_FRAME_SIZE || b->v_DataLen - FRAME_EXTRA > v_Gppp.v_PeerMru) {
    ppp_Gd(0xDC040601);
    return;
  }
  u8* f = b->a_Frame;
  const u8 vl_Code = f[FRAME_HEAD];
  // LCP negotiation packets ignore the negotiated map, as the peer may not be applying it at that
  // point.
  if (b->v_Proto == PPP_LCP && vl_Code >= CONFREQ && vl_Code <= CODEREJ)
    b->v_Caps |= PPP_CAPS_ESCAPE_ALL;
  else
    b->v_Caps &= static_cast<u8>(~PPP_CAPS_ESCAPE_ALL);
  const u16 n = b->v_DataLen;
  // Covers address to end of packet: n less two flags and two FCS octets. The complement is stored
  // low octet first.
  const u16 fcs = static_cast<u16>(~ppp14_04MacroComputeFCS16(PPP_INITFCS, f + 1, n - 4u));
  f[n - 3] = static_cast<u8>(fcs);
  f[n - 2] = static_cast<u8>(fcs >> 8);
  f[n - 1] = FLAG;
  const bool all = (b->v_Caps & PPP_CAPS_ESCAPE_ALL) != 0;
  u16 o = 0;
  s_SigOut[o++] = FLAG;
  for (u16 i = 1; i + 1 < n; ++i) {
    const u8 c = f[i];
    // Reserves a pair plus the closing flag, so the writes below and after the loop stay inside
    // s_SigOut.
    if (o + 3 > PPP_OUT_SIZE) {
      ppp_Gd(0xDC040602);  // does not fit the escaped frame: not sent
      b->v_Offset = 0;
      return;
    }
    if (Escaped(c, v_Gppp.v_Saccm, all)) {
      s_SigOut[o++] = ESC;
      s_SigOut[o++] = c ^ TRANS;
    } else {
      s_SigOut[o++] = c;
    }
  }
  s_SigOut[o++] = FLAG;
  auto* m = static_cast<t_mis_DataReq*>(RtkGetMemory(static_cast<u16>(sizeof(t_mis_DataReq) + o + 3)));
  b->v_Offset = 0;
  if (m == nullptr) return;
  std::memset(m, 0, sizeof *m);
  m->s_Header.v_Length = static_cast<u16>(sizeof(t_mis_DataReq) + o + 3);
  m->v_ManTransactionId = v_Gppp.v_ManTransactionId;
  m->v_ControlByte = PPP_CTRL_NORMAL;
  m->v_Length = o;
  std::memcpy(m + 1, s_SigOut, o);
  // The message is released here just when sending fails; otherwise it is the receiver's.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_PPPS), rtk_MakeIdentity(0, PROCESS_MIS), MOBI_MIS_DATA_REQ,
                              &m->s_Header) != RTK_OK)
    RtkReleaseMemory(m);
}

namespace {
void ToSendReq(u16 vp_Length, t_mis_CallBack pp_Read) {
  t_mis_DataToSendReq r{};
  r.v_ManTransactionId = v_Gppp.v_ManTransactionId;
  r.v_Length = vp_Length;
  r.p_ReadFunctionToCall = pp_Read;
  // Marks the chunk as outstanding; the confirmation handlers set it back to true.
  v_Gppp.v_CnfMis = false;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_PPPS), rtk_MakeIdentity(0, PROCESS_MIS), MOBI_MIS_DATA_TO_SEND_REQ, r);
}

inline u8 Control() { return v_ppp_XoffSent ? PPP_CTRL_XOFF : PPP_CTRL_NORMAL; }

u16 Read(const u8* pp_Chunk, u16 vp_Len, u16* pp_Off, u16 vp_Max, u8* pp_Control, u8* pp_Data) {
  *pp_Control = Control();
  // Gives out what is left, at most vp_Max: 1000 octets read 400 at a time come as 400, 400, 200
  // and then 0. The comparison keeps the subtraction from wrapping.
  const u16 n = std::min<u16>(vp_Max, vp_Len > *pp_Off ? static_cast<u16>(vp_Len - *pp_Off) : 0);
  // What reaches the driver with octets is remembered for the confirmation.
  if (n) {
    std::memcpy(pp_Data, pp_Chunk + *pp_Off, n);
    v_ppp_ChunkControl = *pp_Control;
  }
  *pp_Off = static_cast<u16>(*pp_Off + n);
  return n;
}
}  // namespace

// Fills one output chunk from d->v_Offset on. If the frame does not fit, v_FrameSent stays false
// and the confirmation calls this again for the rest.
void ppp14_02TranscodeAndSendIpFrame(t_ppp_PPPDownLinkBuffer* d) {
  v_Gppp.v_FrameSent = false;
  const u8* p = d->p_Data;
  const u16 n = d->v_DataLen;
  const u32 accm = v_Gppp.v_Saccm;
  u16 i = d->v_Offset, o = 0;
  if (!g_ppp_OctetByOctet && n >= 2) {
    // The opening flag as it stands, then the octets between the flags
    // without branches while the output has room for each as a pair: both
    // stored, the second kept when escaped.
    if (i == 0) {
      v_ppp_OutPacketBuf[o++] = p[0];
      i = 1;
    }
    // Stops before the closing flag, which must go out unescaped, and takes at most half the free
    // output since each step stores two octets.
    const u16 vl_Run = static_cast<u16>(std::min<u32>(i < n - 1 ? n - 1 - i : 0, (PPP_OUT_SIZE - o) / 2u));
    u8* w = v_ppp_OutPacketBuf + o;
    for (const u8* q = p + i; q < p + i + vl_Run; ++q) {
      const u8 c = *q;
      const u32 e = EscapedBit(c, accm);
      // 0x7E gives 7D 5E and moves w by 2; 0x41 gives 41 61 and moves w by 1, so the next octet
      // overwrites the 61.
      w[0] = e ? u8{ESC} : c;
      w[1] = static_cast<u8>(c ^ TRANS);
      w += 1 + e;
    }
    i = static_cast<u16>(i + vl_Run);
    o = static_cast<u16>(w - v_ppp_OutPacketBuf);
  }
  while (i < n) {
    const u8 c = p[i];
    if (i != 0 && i != n - 1 && Escaped(c, accm, false)) {
      // A pair is not split between chunks: i still points at the octet, which starts the next
      // chunk.
      if (o + 2 > PPP_OUT_SIZE) break;
      v_ppp_OutPacketBuf[o++] = ESC;
      v_ppp_OutPacketBuf[o++] = c ^ TRANS;
    } else {
      if (o + 1 > PPP_OUT_SIZE) break;
      v_ppp_OutPacketBuf[o++] = c;
    }
    ++i;
  }
  d->v_Offset = i;
  if (i >= n) {
    v_Gppp.v_FrameSent = true;
    d->v_Offset = 0;
  }
  // Length and offset must be in place before the request, because MIS reads them through the
  // callback.
  v_Gppp.v_IpTranscodedPacketLen = o;
  v_Gppp.v_IpTranscodedPacketOffset = 0;
  ToSendReq(o, ppp14_03DownlinkReadBuffer);
}

// Types 1 and 3: the next chunk of the current descriptor, unescaped.
void ppp4_32SendRawChunk() {
  t_ppp_PPPDownLinkBuffer* d = v_Gppp.p_DownLinkBuffer;
  const u16 n = std::min<u16>(static_cast<u16>(d->v_DataLen - d->v_Offset), PPP_OUT_SIZE);
  // d->v_Offset is not advanced here, as the read callbacks address the chunk from it; RawSendCnf
  // moves it once the chunk is confirmed.
  v_Gppp.v_FrameSent = false;
  if (v_Gppp.v_OpenType == TYPE_FTA) {
    v_Gppp.v_FtaLen = n;
    v_Gppp.v_FtaOffset = 0;
    ToSendReq(n, ppp4_14FTATransfertToMis);
  } else {
    v_Gppp.v_PppLen = n;
    v_Gppp.v_PppOffset = 0;
    ToSendReq(n, ppp4_21PppTransfertToMis);
  }
}

u16 ppp14_03DownlinkReadBuffer(u16 vp_Max, u8* pp_Control, u8* pp_Data) {
  return Read(v_ppp_OutPacketBuf, v_Gppp.v_IpTranscodedPacketLen, &v_Gppp.v_IpTranscodedPacketOffset, vp_Max,
              pp_Control, pp_Data);
}

u16 ppp4_21PppTransfertToMis(u16 vp_Max, u8* pp_Control, u8* pp_Data) {
  const t_ppp_PPPDownLinkBuffer* d = v_Gppp.p_DownLinkBuffer;
  // The descriptor can be released by a close before MIS fetches the chunk; it then gets no octets
  // but still a control byte.
  if (d == nullptr) {
    *pp_Control = Control();
    return 0;
  }
  return Read(d->p_Data + d->v_Offset, v_Gppp.v_PppLen, &v_Gppp.v_PppOffset, vp_Max, pp_Control, pp_Data);
}

u16 ppp4_14FTATransfertToMis(u16 vp_Max, u8* pp_Control, u8* pp_Data) {
  const t_ppp_PPPDownLinkBuffer* d = v_Gppp.p_DownLinkBuffer;
  if (d == nullptr) {
    *pp_Control = Control();
    return 0;
  }
  return Read(d->p_Data + d->v_Offset, v_Gppp.v_FtaLen, &v_Gppp.v_FtaOffset, vp_Max, pp_Control, pp_Data);
}

namespace {
// Flag-only framing; vp_Whole: the frame with its flags goes up (type 1),
// else the octets between them (type 3).
void FlagFrame(t_ppp_PPPUpLinkBuffer* b, const u8* data, u16 count, bool vp_Whole) {
  u8& st = v_Gppp.v_RState;
  for (u16 i = 0; i < count; ++i) {
    const u8 c = data[i];
    if (st == PPP_RSTATE_HUNT) {
      b->v_Offset = 0;
      // Neither escapes nor the FCS are looked at in this framing, so the content passes as
      // received.
      v_Gppp.v_InvalidFrame = false;
      if (c == FLAG) {
        Store(b, FLAG);
        st = PPP_RSTATE_FLAG;
      } else if (vp_Whole && c == 0xFF) {
        Store(b, FLAG);
        Store(b, 0xFF);
        st = PPP_RSTATE_FLAG;
        ppp_Gd(0xDC0416FF);
      }
      continue;
    }
    if (c == FLAG) {
      if (st == PPP_RSTATE_FLAG) continue;
      Store(b, FLAG);
      if (!v_Gppp.v_InvalidFrame) {
        if (vp_Whole)
          ppp4_28SendNpdu(b->a_Frame, b->v_Offset);
        else
          ppp4_28SendNpdu(b->a_Frame + 1, static_cast<u16>(b->v_Offset - 2));
      }
      st = PPP_RSTATE_HUNT;
      b->v_Offset = 0;
      v_Gppp.v_InvalidFrame = false;
      continue;
    }
    Store(b, c);
    st = PPP_RSTATE_FRAME;
    if (b->v_Offset >= PPP_FRAME_SIZE) {
      Abandon(b);
      return;
    }
  }
}
}  // namespace

// The flags are stripped for this type; Downlink puts a pair around what comes the other way.
void ppp4_8BuildFTAFrame(t_ppp_PPPUpLinkBuffer* b, const u8* data, u16 count) { FlagFrame(b, data, count, false); }

void ppp4_22ForwardPppFrame(t_ppp_PPPUpLinkBuffer* b, const u8* data, u16 count) { FlagFrame(b, data, count, true); }
