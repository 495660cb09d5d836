// PPP server: PAP and CHAP as authenticator. The PC's credentials are not
// checked here: they go to the network in the PDP context's options.
#include <cstring>

#include "ppp0int.h"

// Runs the PAP and CHAP exchanges as two small state machines, each on one global state. The init
// functions come first, since they set the starting states and limits. The lower-up and auth-peer
// calls may then come in either order: the first one parks the machine as closed or pending and
// the second moves it on. Incoming packets are measured by PacketLength and stored in v_Gppp by
// Keep, and replies leave through Send in the shared s_ppp_SigFrame. The timeout functions close
// LCP when the peer stays silent.
upap_state upap;
chap_state chap;
const u8 k_ppp_ChapName[4] = {'P', 'P', 'P', 'S'};

namespace {

// Keeps a copy of a packet in a kernel block, replacing an older one.
void Keep(u8** pp_Copy, u16* pp_Len, const u8* packet, u16 len) {
  // The old block is freed before the new one is filled, so packet must not point into it. If
  // allocation fails, the pointer is null and the length 0, so the two stay in step.
  if (*pp_Copy != nullptr) RtkReleaseMemory(*pp_Copy);
  *pp_Copy = static_cast<u8*>(RtkGetMemory(len));
  *pp_Len = *pp_Copy != nullptr ? len : 0;
  if (*pp_Copy != nullptr) std::memcpy(*pp_Copy, packet, len);
}

// len counts only the data; the 4 added bytes are code, id and the two-byte length. The data
// starts at offset 9 of the frame.
void Send(u16 protocol, u8 code, u8 id, const u8* data, u16 len) {
  t_ppp_PPPUpLinkBuffer* b = &s_ppp_SigFrame;
  ppp4_3BuildPPPFrameHeader(b, static_cast<u16>(len + 4), protocol);
  ppp4_2BuildPPPDataHeader(b, protocol, code, id, len);
  if (len) std::memcpy(b->a_Frame + 9, data, len);
  ppp4_6SendSigFrame(b);
}

// The packet's length field, 0 when the packet is malformed.
u16 PacketLength(const u8* packet, int len) {
  if (len < 4) return 0;
  const u16 l = static_cast<u16>(packet[2] << 8 | packet[3]);
  // Bytes beyond the stated length are ignored: a field of 00 0A gives 10 when 12 bytes arrived,
  // but 0 when only 8 did.
  return l < 4 || l > len ? 0 : l;
}

void upap_sresp(u8 code, u8 id, const char* msg, u8 msglen) {
  // One length byte plus at most 8 characters, which "Login OK" fills exactly; a longer message
  // needs a larger array.
  u8 d[1 + 8];
  d[0] = msglen;
  std::memcpy(d + 1, msg, msglen);
  Send(PPP_PAP, code, id, d, static_cast<u16>(1 + msglen));
}

void ChapSendChallenge(chap_state* c) {
  u8 d[1 + CHAP_MAX_CHALLENGE + sizeof k_ppp_ChapName];
  d[0] = c->chal_len;
  std::memcpy(d + 1, c->challenge, c->chal_len);
  std::memcpy(d + 1 + c->chal_len, c->chal_name, sizeof k_ppp_ChapName);
  // Length byte, challenge and name: a 40-byte challenge gives n = 45 and a packet length of 49.
  const u16 n = static_cast<u16>(1 + c->chal_len + sizeof k_ppp_ChapName);
  u8 pkt[4 + sizeof d];
  pkt[0] = 1;
  pkt[1] = c->chal_id;
  pkt[2] = static_cast<u8>((n + 4) >> 8);
  pkt[3] = static_cast<u8>(n + 4);
  std::memcpy(pkt + 4, d, n);
  // The copy includes the four header bytes, while Send gets only d because it builds that header
  // itself.
  Keep(&v_Gppp.p_ChapChallenge, &v_Gppp.v_ChapChallengeLength, pkt, static_cast<u16>(n + 4));
  Send(PPP_CHAP, 1, c->chal_id, d, n);
  ppp9_10MacroStartCHAPTimer(c, c->timeouttime, 1);
  ++c->chal_transmits;
}

void ChapGenChallenge(chap_state* c) {
  c->chal_len = static_cast<u8>(32 + ppp9_11Random() % 32);
  for (u8 i = 0; i < c->chal_len; ++i) c->challenge[i] = static_cast<u8>(ppp9_11Random());
  // A new id is taken per challenge, not per transmission, so repeats carry the same id and bytes.
  c->chal_id = ++c->id;
  c->chal_transmits = 0;
}

}  // namespace

void upap_init() { upap = {UPAPSS_INITIAL, 0, 30}; }

void upap_lowerup() {
  if (upap.us_serverstate == UPAPSS_INITIAL)
    upap.us_serverstate = UPAPSS_CLOSED;
  else if (upap.us_serverstate == UPAPSS_PENDING)
    upap.us_serverstate = UPAPSS_LISTEN;
}

void upap_authpeer() {
  if (upap.us_serverstate == UPAPSS_INITIAL || upap.us_serverstate == UPAPSS_PENDING) {
    upap.us_serverstate = UPAPSS_PENDING;
    return;
  }
  upap.us_serverstate = UPAPSS_LISTEN;
  ppp9_9MacroStartPAPTimer(&upap, upap.us_reqtimeout, 1);
}

void upap_lowerdown() {
  // The request timer matters only while listening; upap_input stops it on moving to open.
  if (upap.us_serverstate == UPAPSS_LISTEN) ppp9_1MacroStopTimer(PPP_PAP);
  upap.us_serverstate = UPAPSS_INITIAL;
}

void upap_input(const u8* packet, int len) {
  const u16 l = PacketLength(packet, len);
  if (l == 0 || packet[0] != 1) return;
  Keep(&v_Gppp.p_PapAuthReq, &v_Gppp.v_PapAuthReqLength, packet, l);
  const u8 id = packet[1];
  switch (upap.us_serverstate) {
    case UPAPSS_LISTEN:
      upap_sresp(2, id, "Login OK", 8);
      upap.us_serverstate = UPAPSS_OPEN;
      ppp9_1MacroStopTimer(PPP_PAP);
      break;
    // A repeated request is acknowledged again, in case the peer missed the first answer.
    case UPAPSS_OPEN: upap_sresp(2, id, "", 0); break;
    case UPAPSS_BADAUTH: upap_sresp(3, id, "", 0); break;
    default: break;
  }
}

void upap_reqtimeout(upap_state* u) {
  // Ignores an expiry that arrives after the state has moved on.
  if (u->us_serverstate != UPAPSS_LISTEN) return;
  lcp_close("Authentication failed, ");
  u->us_serverstate = UPAPSS_BADAUTH;
}

void ChapInit() {
  chap = {};
  chap.serverstate = CHAPSS_INITIAL;
  chap.timeouttime = 3;
  chap.max_transmits = 10;
}

void ChapLowerUp() {
  if (chap.serverstate == CHAPSS_INITIAL) {
    chap.serverstate = CHAPSS_CLOSED;
  } else if (chap.serverstate == CHAPSS_PENDING) {
    ChapGenChallenge(&chap);
    ChapSendChallenge(&chap);
    chap.serverstate = CHAPSS_INITIAL_CHAL;
  }
}

void ChapAuthPeer(const u8* name, u8 digest) {
  // Only the pointer is stored, so the name must outlive the exchange and have at least the four
  // bytes ChapSendChallenge copies.
  chap.chal_name = name;
  chap.chal_type = digest;
  if (chap.serverstate == CHAPSS_INITIAL || chap.serverstate == CHAPSS_PENDING) {
    chap.serverstate = CHAPSS_PENDING;
    return;
  }
  ChapGenChallenge(&chap);
  ChapSendChallenge(&chap);
  chap.serverstate = CHAPSS_INITIAL_CHAL;
}

void ChapLowerDown() {
  if (chap.serverstate == CHAPSS_INITIAL_CHAL || chap.serverstate == CHAPSS_RECHALLENGE)
    ppp9_1MacroStopTimer(PPP_CHAP);
  chap.serverstate = CHAPSS_INITIAL;
}

void ChapInput(const u8* packet, int len) {
  const u16 l = PacketLength(packet, len);
  if (l == 0 || packet[0] != 2) return;
  Keep(&v_Gppp.p_ChapResponse, &v_Gppp.v_ChapResponseLength, packet, l);
  ppp9_1MacroStopTimer(PPP_CHAP);
  chap.serverstate = CHAPSS_OPEN;
  static const char k_Welcome[] = "Welcome";
  // The length 7 leaves out the terminating zero.
  Send(PPP_CHAP, 3, chap.chal_id, reinterpret_cast<const u8*>(k_Welcome), 7);
}

void ChapChallengeTimeout(chap_state* c) {
  if (c->serverstate != CHAPSS_INITIAL_CHAL && c->serverstate != CHAPSS_RECHALLENGE) return;
  // With max_transmits at 10, the first send counts as 1, nine expiries resend, and the tenth
  // closes the link.
  if (c->chal_transmits >= c->max_transmits) {
    c->serverstate = CHAPSS_BADAUTH;
    lcp_close("Peer failed to answer to CHAP challenge");
    return;
  }
  ChapSendChallenge(c);
}
