// PPP server: LCP. The server waits for the PC, asks for its ACCM and PAP,
// and rejects MRU changes, magic numbers and compression.
#include <cstring>

#include "ppp0int.h"

fsm lcp_fsm;
// The want set is the starting point, and got is what our current request asks for, shrinking or
// changing with Naks and Rejects. Allow says what the PC may ask for, and his holds what was
// accepted from its latest request.
lcp_options lcp_wantoptions, lcp_gotoptions, lcp_allowoptions, lcp_hisoptions;
u32 lcp_echo_interval, lcp_echo_fails, lcp_echos_pending, lcp_echo_number, lcp_echo_timer_running;
// Limit for successive Naks of our magic number; reaching it makes lcp_nakci close the link.
u32 lcp_loopbackfail = 10;
namespace {

enum : u8 { CI_MRU = 1, CI_ASYNCMAP = 2, CI_AUTHTYPE = 3, CI_QUALITY = 4, CI_MAGICNUMBER = 5, CI_PCOMP = 7, CI_ACCOMP = 8 };
enum : u8 { CHAP_MD5 = 5, CHAP_MS = 0x80 };
const u32 k_XmitAccm0 = 0;

lcp_options& wo = lcp_wantoptions;
lcp_options& go = lcp_gotoptions;
lcp_options& ao = lcp_allowoptions;
lcp_options& ho = lcp_hisoptions;

u16 Get16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
u32 Get32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }
// Writes high octet first and returns the position after the value, so that calls can be chained
// as in Put32.
u8* Put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
  return p + 2;
}
u8* Put32(u8* p, u32 v) { return Put16(Put16(p, static_cast<u16>(v >> 16)), static_cast<u16>(v)); }

// 1500 is the PPP default and need not be sent. The option appears only after a Nak has led to
// another value, or if another one is wanted. lcp_cilen, Build, lcp_nakci and lcp_rejci all rely
// on this same test.
bool SendMru(const lcp_options& o) { return o.neg_mru && o.mru != 1500; }
// A map of all ones is likewise the default, meaning that every control character is escaped.
bool SendAccm(const lcp_options& o) { return o.neg_asyncmap && o.asyncmap != 0xFFFFFFFF; }

void lcp_resetci(fsm*) {
  wo.magicnumber = ppp9_11Random() + 1u;
  wo.numloops = 0;
  go = wo;
  // fsm_sconfreq works out its room after this callback, so a fresh negotiation is measured
  // against the default MRU and not the one agreed last time.
  v_Gppp.v_PeerMru = 1500;
}

// Must add up to what Build writes. The values from ppp_lcp_init give 10 octets: 6 for the ACCM
// and 4 for PAP.
int lcp_cilen(fsm*) {
  return (SendMru(go) ? 4 : 0) + (SendAccm(go) ? 6 : 0) + (go.neg_chap ? 5 : go.neg_upap ? 4 : 0) +
         (go.neg_magicnumber ? 6 : 0) + (go.neg_pcompression ? 2 : 0) + (go.neg_accompression ? 2 : 0);
}

// Our request's options, in order; the length cut to *len.
int Build(u8* out) {
  u8* p = out;
  if (SendMru(go)) {
    *p++ = CI_MRU, *p++ = 4;
    p = Put16(p, go.mru);
  }
  if (SendAccm(go)) {
    *p++ = CI_ASYNCMAP, *p++ = 6;
    p = Put32(p, go.asyncmap);
  }
  // At most one authentication option is sent, and CHAP goes before PAP when both are wanted.
  if (go.neg_chap) {
    *p++ = CI_AUTHTYPE, *p++ = 5;
    p = Put16(p, PPP_CHAP);
    *p++ = go.chap_mdtype;
  } else if (go.neg_upap) {
    *p++ = CI_AUTHTYPE, *p++ = 4;
    p = Put16(p, PPP_PAP);
  }
  if (go.neg_magicnumber) {
    *p++ = CI_MAGICNUMBER, *p++ = 6;
    p = Put32(p, go.magicnumber);
  }
  if (go.neg_pcompression) *p++ = CI_PCOMP, *p++ = 2;
  if (go.neg_accompression) *p++ = CI_ACCOMP, *p++ = 2;
  return static_cast<int>(p - out);
}

void lcp_addci(fsm*, u8* out, int* len) {
  // The largest set is 4 + 6 + 5 + 6 + 2 + 2 = 25 octets, so 32 are enough.
  u8 tmp[32];
  const int n = Build(tmp);
  if (*len > n) *len = n;
  std::memcpy(out, tmp, static_cast<size_t>(*len));
}

int lcp_ackci(fsm*, const u8* p, int len) {
  u8 tmp[32];
  // Rebuilding the request works because go does not change between sending it and receiving its
  // answer. The Ack has to match octet for octet.
  const int n = Build(tmp);
  return len == n && std::memcmp(p, tmp, static_cast<size_t>(n)) == 0;
}

// Works on a copy, so a malformed Nak returns 0 and leaves go untouched. Options we sent are taken
// first, in the order Build wrote them; whatever follows must be something we did not ask for.
int lcp_nakci(fsm* f, const u8* p, int len) {
  lcp_options t = go;
  bool looped = false;
  if (SendMru(go) && len >= 4 && p[0] == CI_MRU && p[1] == 4) {
    const u16 v = Get16(p + 2);
    if (v <= wo.mru || v <= 1500) t.mru = v;
    p += 4, len -= 4;
  }
  if (SendAccm(go) && len >= 6 && p[0] == CI_ASYNCMAP && p[1] == 6) {
    // The PC can add characters to escape but not remove ours: 0x000A0000 with a suggested
    // 0x00000001 becomes 0x000A0001.
    t.asyncmap = go.asyncmap | Get32(p + 2);
    p += 6, len -= 6;
  }
  if ((go.neg_chap || go.neg_upap) && len >= 4 && p[0] == CI_AUTHTYPE && p[1] >= 4 && p[1] <= len) {
    const u16 proto = Get16(p + 2);
    const u8 l = p[1];
    // A PAP counter-proposal drops CHAP, after which Build offers PAP if it is still wanted. A
    // proposal of CHAP_MS only changes the algorithm, and anything else drops CHAP too.
    if (go.neg_chap) {
      if (proto == PPP_PAP && l == 4)
        t.neg_chap = 0;
      else if (proto == PPP_CHAP && l == 5 && p[4] == CHAP_MS)
        t.chap_mdtype = p[4];
      else
        t.neg_chap = 0;
    } else {
      // Refusing PAP while proposing PAP contradicts itself, so the whole Nak is ignored.
      if (proto == PPP_PAP) return 0;
      t.neg_upap = 0;
    }
    p += l, len -= l;
  }
  if (go.neg_magicnumber && len >= 6 && p[0] == CI_MAGICNUMBER && p[1] == 6) {
    // The PC naks a magic number when it sees its own, which hints at a looped line. A new random
    // number tells a real loop from chance.
    t.magicnumber = ppp9_11Random() + 1u;
    looped = true;
    p += 6, len -= 6;
  }
  if (go.neg_pcompression && len >= 2 && p[0] == CI_PCOMP && p[1] == 2) t.neg_pcompression = 0, p += 2, len -= 2;
  if (go.neg_accompression && len >= 2 && p[0] == CI_ACCOMP && p[1] == 2) t.neg_accompression = 0, p += 2, len -= 2;
  // Options the PC adds on its own.
  while (len > 2) {
    const u8 type = p[0], l = p[1];
    if (l < 2 || l > len) return 0;
    switch (type) {
      case CI_MRU:
        if (SendMru(go) || l != 4) return 0;
        // An unrequested MRU counts only below the default. It then passes SendMru and goes out
        // with the next request.
        if (Get16(p + 2) < 1500) t.mru = Get16(p + 2), t.neg_mru = 1;
        break;
      case CI_ASYNCMAP:
        if (SendAccm(go)) return 0;
        break;
      case CI_AUTHTYPE:
        if (go.neg_chap || go.neg_upap) return 0;
        break;
      case CI_QUALITY:
        if (go.neg_lqr) return 0;
        break;
      case CI_MAGICNUMBER:
        if (go.neg_magicnumber) return 0;
        break;
      case CI_PCOMP:
        if (go.neg_pcompression) return 0;
        break;
      case CI_ACCOMP:
        if (go.neg_accompression) return 0;
        break;
      default: break;
    }
    p += l, len -= l;
  }
  if (len != 0) return 0;
  // Only an unbroken run counts: one valid Nak without a magic number sets the count back to 0.
  t.numloops = looped ? go.numloops + 1 : 0;
  if (f->state != PPP_OPENED) {
    go = t;
    // From a negotiating state this close leads to PPP_CLOSING, so fsm_rconfnakrej sends no
    // further Configure-Request when it resumes.
    if (looped && go.numloops >= lcp_loopbackfail) lcp_close("Loopback detected");
  }
  return 1;
}

// A Reject must return options exactly as sent, values included and in the same order. Anything
// left over makes it invalid, and go then stays as it was.
int lcp_rejci(fsm* f, const u8* p, int len) {
  lcp_options t = go;
  if (SendMru(go) && len >= 4 && p[0] == CI_MRU && p[1] == 4 && Get16(p + 2) == go.mru) t.neg_mru = 0, p += 4, len -= 4;
  if (SendAccm(go) && len >= 6 && p[0] == CI_ASYNCMAP && p[1] == 6 && Get32(p + 2) == go.asyncmap)
    t.neg_asyncmap = 0, p += 6, len -= 6;
  if (go.neg_chap && len >= 5 && p[0] == CI_AUTHTYPE && p[1] == 5 && Get16(p + 2) == PPP_CHAP && p[4] == go.chap_mdtype) {
    t.neg_chap = 0;
    // Refusing CHAP clears PAP as well, so the next request has no authentication option.
    t.neg_upap = 0;
    p += 5, len -= 5;
  } else if (!go.neg_chap && go.neg_upap && len >= 4 && p[0] == CI_AUTHTYPE && p[1] == 4 && Get16(p + 2) == PPP_PAP) {
    t.neg_upap = 0;
    p += 4, len -= 4;
  }
  if (go.neg_magicnumber && len >= 6 && p[0] == CI_MAGICNUMBER && p[1] == 6 && Get32(p + 2) == go.magicnumber)
    t.neg_magicnumber = 0, p += 6, len -= 6;
  if (go.neg_pcompression && len >= 2 && p[0] == CI_PCOMP && p[1] == 2) t.neg_pcompression = 0, p += 2, len -= 2;
  if (go.neg_accompression && len >= 2 && p[0] == CI_ACCOMP && p[1] == 2) t.neg_accompression = 0, p += 2, len -= 2;
  if (len != 0) return 0;
  if (f->state != PPP_OPENED) go = t;
  return 1;
}

// Naks are gathered apart from the input because a suggestion can be longer than the option it
// answers. A 5-octet CHAP proposal for a 4-octet PAP option, written in place, would run over
// options not yet read.
u8 s_Nak[PPP_MAX_INFO + 16];

// Judges each option as Ack, Nak or Reject and returns the strongest verdict, Reject before Nak
// before Ack. Rejected options are packed at the start of inp, while Naks come from s_Nak. On an
// Ack, inp and *lenp stay as received.
int lcp_reqci(fsm*, u8* inp, int* lenp, int reject_if_disagree) {
  int rc = CONFACK;
  u8* rejp = inp;
  u8* nakp = s_Nak;
  u8* next = inp;
  int l = *lenp;
  ho = {};
  auto NakRoom = [&](int n) { return nakp + n <= s_Nak + sizeof s_Nak; };
  while (l) {
    int orc = CONFACK;
    u8* cip = next;
    u8* p = next;
    int cilen;
    u8 citype = 0;
    // A broken length leaves no way to find the next option, so all the remaining octets are
    // rejected as one piece and the loop ends.
    if (l < 2 || p[1] < 2 || p[1] > l) {
      orc = CONFREJ;
      cilen = l;
      l = 0;
    } else {
      citype = p[0];
      cilen = p[1];
      l -= cilen;
      next += cilen;
      switch (citype) {
        case CI_MRU:
          // ppp_lcp_init leaves ao.neg_mru at 0, which makes this branch reject the PC's MRU
          // option.
          if (!ao.neg_mru || cilen != 4) {
            orc = CONFREJ;
          } else if (Get16(p + 2) < 128) {
            orc = CONFNAK;
            if (NakRoom(4)) *nakp++ = CI_MRU, *nakp++ = 4, nakp = Put16(nakp, 128);
          } else {
            ho.neg_mru = 1;
            ho.mru = Get16(p + 2);
          }
          break;
        case CI_ASYNCMAP:
          if (!ao.neg_asyncmap || cilen != 6) {
            // Every character we need escaped must be in the PC's map. If 0x000A0000 is needed and
            // 0 is offered, the Nak suggests the union, 0x000A0000.
            orc = CONFREJ;
          } else if ((ao.asyncmap & ~Get32(p + 2)) != 0) {
            orc = CONFNAK;
            if (NakRoom(6)) *nakp++ = CI_ASYNCMAP, *nakp++ = 6, nakp = Put32(nakp, ao.asyncmap | Get32(p + 2));
          } else {
            ho.neg_asyncmap = 1;
            ho.asyncmap = Get32(p + 2);
          }
          break;
        case CI_AUTHTYPE: {
          if (cilen < 4 || !(ao.neg_upap || ao.neg_chap)) {
            orc = CONFREJ;
            break;
          }
          const u16 proto = Get16(p + 2);
          // Proposes the other protocol, or our own CHAP algorithm, in place of what the PC named.
          auto NakAuth = [&](bool chap) {
            orc = CONFNAK;
            if (!NakRoom(5)) return;
            *nakp++ = CI_AUTHTYPE;
            if (chap) {
              *nakp++ = 5;
              nakp = Put16(nakp, PPP_CHAP);
              *nakp++ = ao.chap_mdtype;
            } else {
              *nakp++ = 4;
              nakp = Put16(nakp, PPP_PAP);
            }
          };
          if (proto == PPP_PAP) {
            // Only one authentication option may be accepted per request; a second one is
            // rejected.
            if (ho.neg_chap || ho.neg_upap || cilen != 4)
              orc = CONFREJ;
            else if (!ao.neg_upap)
              NakAuth(true);
            else
              ho.neg_upap = 1;
          } else if (proto == PPP_CHAP) {
            if (ho.neg_upap || ho.neg_chap || cilen != 5)
              orc = CONFREJ;
            else if (!ao.neg_chap)
              NakAuth(false);
            else if (p[4] != CHAP_MD5 && p[4] != CHAP_MS)
              NakAuth(true);
            else
              ho.neg_chap = 1, ho.chap_mdtype = p[4];
          } else if (ho.neg_upap || ho.neg_chap) {
            orc = CONFREJ;
          } else {
            NakAuth(ao.neg_chap != 0);
          }
          break;
        }
        case CI_QUALITY:
          if (!ao.neg_lqr || cilen != 8) {
            orc = CONFREJ;
          } else if (Get16(p + 2) != 0xC025) {
            orc = CONFNAK;
            if (NakRoom(8)) *nakp++ = CI_QUALITY, *nakp++ = 8, nakp = Put16(nakp, 0xC025), nakp = Put32(nakp, ao.lqr_period);
          } else {
            ho.neg_lqr = 1;
          }
          break;
        case CI_MAGICNUMBER:
          if (!(ao.neg_magicnumber || go.neg_magicnumber) || cilen != 6) {
            // Our own number coming back suggests that we are reading our own request, so a
            // different one is suggested.
            orc = CONFREJ;
          } else if (go.neg_magicnumber && Get32(p + 2) == go.magicnumber) {
            orc = CONFNAK;
            if (NakRoom(6)) *nakp++ = CI_MAGICNUMBER, *nakp++ = 6, nakp = Put32(nakp, ppp9_11Random());
          } else {
            ho.neg_magicnumber = 1;
            ho.magicnumber = Get32(p + 2);
          }
          break;
        case CI_PCOMP:
          if (!ao.neg_pcompression || cilen != 2) orc = CONFREJ; else ho.neg_pcompression = 1;
          break;
        case CI_ACCOMP:
          if (!ao.neg_accompression || cilen != 2) orc = CONFREJ; else ho.neg_accompression = 1;
          break;
        default: orc = CONFREJ; break;
      }
    }
    // Nak and Reject replies list only the options in dispute, so acceptable ones are left out
    // from here on.
    if (orc == CONFACK && rc != CONFACK) continue;
    if (orc == CONFNAK) {
      // Past the Nak limit a disagreement turns into a Reject, except for a magic number clash,
      // where the PC should still choose a new number.
      if (reject_if_disagree && citype != CI_MAGICNUMBER) {
        orc = CONFREJ;
      } else {
        // Once something has been rejected, Naks are held back; they come up again when the PC
        // sends its next request.
        if (rc == CONFREJ) continue;
        rc = CONFNAK;
      }
    }
    if (orc == CONFREJ) {
      rc = CONFREJ;
      // Moves rejected options left over the accepted ones. After an accepted 6-octet ACCM, a
      // rejected 2-octet PCOMP moves from offset 6 to 0 and *lenp becomes 2. The ranges may
      // overlap, hence memmove.
      if (cip != rejp) std::memmove(rejp, cip, static_cast<size_t>(cilen));
      rejp += cilen;
    }
  }
  if (rc == CONFNAK) {
    *lenp = static_cast<int>(nakp - s_Nak);
    if (*lenp > PPP_MAX_INFO - 4) *lenp = PPP_MAX_INFO - 4;
    std::memcpy(inp, s_Nak, static_cast<size_t>(*lenp));
  } else if (rc == CONFREJ) {
    *lenp = static_cast<int>(rejp - inp);
  }
  return rc;
}

void lcp_up(fsm*) {
  if (!ho.neg_magicnumber) ho.magicnumber = 0;
  if (!go.neg_magicnumber) go.magicnumber = 0;
  // Without an agreed map the default applies, in which all control characters are escaped.
  v_Gppp.v_Saccm = ho.neg_asyncmap ? ho.asyncmap : 0xFFFFFFFF;
  v_Gppp.v_Raccm = go.neg_asyncmap ? go.asyncmap : 0xFFFFFFFF;
  // Capped at PPP_MAX_INFO, the size of the packet buffers here, even if the PC can receive more.
  if (ho.neg_mru) v_Gppp.v_PeerMru = ho.mru > PPP_MAX_INFO ? u16{PPP_MAX_INFO} : ho.mru;
}

void lcp_down(fsm*) {
  // The link is reported down first; afterwards sending falls back to the default map and MRU,
  // which a new negotiation has to use.
  ppp4_1LinkDown();
  v_Gppp.v_Saccm = 0xFFFFFFFF;
  v_Gppp.v_Raccm = go.neg_asyncmap ? go.asyncmap : 0xFFFFFFFF;
  v_Gppp.v_PeerMru = 1500;
}

void lcp_finished(fsm*) { ppp4_0LinkTerminated(); }

// Returns 1 for a code dealt with, even if the packet was dropped; 0 makes fsm_input answer with a
// Code-Reject.
int lcp_extcode(fsm* f, int code, int id, const u8* inp, int len) {
  switch (code) {
    case PROTREJ:
      // A PC that refuses IPCP gets that automaton taken down. Other refused protocols need no
      // action.
      if (f->state == PPP_OPENED && len >= 2 && Get16(inp) == PPP_IPCP) ipcp_protrej();
      return 1;
    case ECHOREQ: {
      // Without the four octets of a magic number the request is dropped.
      if (f->state != PPP_OPENED || len < 4) return 1;
      static u8 s_Echo[PPP_MAX_INFO];
      const u16 n = ppp4_23FitData(0, inp, static_cast<u16>(len));
      std::memcpy(s_Echo, inp, n);
      // The reply carries our magic number in place of the PC's, which is 0 if none was
      // negotiated; the remaining data is echoed back.
      Put32(s_Echo, go.magicnumber);
      fsm_sdata(f, ECHOREP, static_cast<u8>(id), s_Echo, n < 4 ? 4 : n);
      return 1;
    }
    case ECHOREP:
      if (len < 4) return 1;
      // A reply with our own number is our echo looped back. It does not prove the PC is alive, so
      // the pending count stays.
      if (go.neg_magicnumber && Get32(inp) == go.magicnumber) return 1;
      lcp_echos_pending = 0;
      return 1;
    case DISCREQ: return 1;
    default: return 0;
  }
}

// Filled by position, so the order must follow the fields of fsm_callbacks. The automaton tests
// optional entries for null before calling them.
const fsm_callbacks lcp_callbacks = {lcp_resetci, lcp_cilen, lcp_addci, lcp_ackci, lcp_nakci,  lcp_rejci,
                                     lcp_reqci,   lcp_up,    lcp_down,  nullptr,   lcp_finished, nullptr,
                                     nullptr,     lcp_extcode, "LCP"};

}  // namespace

void ppp_lcp_init() {
  fsm_init(&lcp_fsm);
  lcp_fsm.protocol = PPP_LCP;
  lcp_fsm.callbacks = &lcp_callbacks;
  wo = {};
  ao = {};
  ho = {};
  // Makes lcp_open set OPT_SILENT, so the server waits for the PC's first request.
  wo.silent = 1;
  wo.neg_mru = 1;
  wo.mru = 1500;
  wo.neg_asyncmap = 1;
  // Bits 17 and 19 stand for the control characters 0x11 and 0x13, XON and XOFF, which software
  // flow control could otherwise swallow.
  wo.asyncmap = 0x000A0000;
  wo.neg_upap = 1;
  wo.chap_mdtype = CHAP_MD5;
  ao.mru = 16384;
  ao.neg_asyncmap = 1;
  ao.asyncmap = 0x000A0000;
  ao.neg_upap = 1;
  ao.neg_chap = 1;
  ao.chap_mdtype = CHAP_MD5;
  go = wo;
  lcp_echo_interval = lcp_echo_fails = lcp_echos_pending = lcp_echo_number = lcp_echo_timer_running = 0;
}

void lcp_lowerup() {
  // These defaults have to be in place before fsm_lowerup, which may send a request at once.
  v_Gppp.v_Saccm = 0xFFFFFFFF;
  v_Gppp.v_Raccm = 0x000A0000;
  v_Gppp.v_PeerMru = 1500;
  // Replaces the map from ppp_lcp_init. With no bit required, the ACCM test in lcp_reqci accepts
  // whatever map the PC names.
  ao.asyncmap = k_XmitAccm0;
  fsm_lowerup(&lcp_fsm);
}

void lcp_lowerdown() { fsm_lowerdown(&lcp_fsm); }

void lcp_open() {
  // fsm_open reads OPT_SILENT, so the flags must be built first.
  lcp_fsm.flags = static_cast<u8>((wo.passive ? OPT_PASSIVE : 0) | (wo.silent ? OPT_SILENT : 0));
  fsm_open(&lcp_fsm);
}

void lcp_close(const char* reason) {
  // A silent or passive automaton in PPP_STOPPED has no peer to send a Terminate-Request to.
  // fsm_close would go to PPP_CLOSED without calling finished, so that is done here and the end of
  // the link is still reported.
  if (lcp_fsm.state == PPP_STOPPED && (lcp_fsm.flags & (OPT_PASSIVE | OPT_SILENT)) != 0) {
    lcp_fsm.state = PPP_CLOSED;
    lcp_finished(&lcp_fsm);
  } else {
    fsm_close(&lcp_fsm, reason);
  }
}

void lcp_input(const u8* packet, int len) { fsm_input(&lcp_fsm, packet, len); }

// Returns the refused frame to the PC under a fresh id, cut to what fits.
void lcp_sprotrej(const u8* frame, int len) {
  fsm_sdata(&lcp_fsm, PROTREJ, ++lcp_fsm.id, frame, ppp4_23FitData(0, frame, static_cast<u16>(len)));
}
