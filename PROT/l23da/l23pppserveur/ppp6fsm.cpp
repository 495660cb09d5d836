// PPP server: the option-negotiation automaton shared by LCP and IPCP.
#include <cstring>

#include "ppp0int.h"

namespace {

// Scratch space for the options of an outgoing Configure-Request, used by both automata in turn.
// fsm_sdata copies it into the frame before it returns, so the contents need not last beyond one
// fsm_sconfreq call.
u8 s_Opts[PPP_MAX_INFO];

void StartTimer(fsm* f) { ppp9_0MacroStartRetransmissionTimer(f, f->timeouttime, 1); }
void StopTimer(fsm* f) { ppp9_1MacroStopTimer(f->protocol); }

// Counts down the budget that fsm_timeout tests. With maxtermtransmits at 2, fsm_close sends the
// first request (2 to 1), the first timeout repeats it (1 to 0) and the second timeout gives up.
void SendTermReq(fsm* f) {
  f->reqid = ++f->id;
  fsm_sdata(f, TERMREQ, f->reqid, f->term_reason, f->term_reason_len);
  StartTimer(f);
  --f->retransmits;
}

void fsm_sconfreq(fsm* f, bool retransmit) {
  const fsm_callbacks* cb = f->callbacks;
  // Outside these three states a new negotiation begins, so resetci reloads the wanted options.
  // Inside them, values learned from Naks and Rejects must survive. Callers therefore assign
  // PPP_REQSENT only after this call; done earlier, it would skip the reset.
  if (f->state != PPP_REQSENT && f->state != PPP_ACKRCVD && f->state != PPP_ACKSENT) {
    if (cb->resetci) cb->resetci(f);
    f->nakloops = 0;
  }
  // A retransmission keeps its id, so an answer to either copy still matches reqid.
  if (!retransmit) {
    f->retransmits = static_cast<s8>(f->maxconfreqtransmits);
    f->reqid = ++f->id;
  }
  // Allows one answer to this request; fsm_rconfack and fsm_rconfnakrej drop further ones once the
  // flag is set.
  f->seen_ack = 0;
  int len = 0;
  if (cb->cilen && cb->addci) {
    len = cb->cilen(f);
    // Four octets go to code, id and length: a peer MRU of 1500 leaves 1496 for options. addci
    // takes len as the room available and returns the octets written.
    const int room = v_Gppp.v_PeerMru > 4 ? v_Gppp.v_PeerMru - 4 : 0;
    if (len > room) len = room;
    cb->addci(f, s_Opts, &len);
  }
  fsm_sdata(f, CONFREQ, f->reqid, s_Opts, len);
  --f->retransmits;
  StartTimer(f);
}

void Up(fsm* f) {
  if (f->callbacks->up) f->callbacks->up(f);
}
void Down(fsm* f) {
  if (f->callbacks->down) f->callbacks->down(f);
}
void Finished(fsm* f) {
  if (f->callbacks->finished) f->callbacks->finished(f);
}

// Answers the peer's request under the peer's id. reqci chooses the code and edits the options in
// place, so inp and len describe the reply afterwards.
void fsm_rconfreq(fsm* f, u8 id, u8* inp, int len) {
  switch (f->state) {
    case PPP_CLOSED: fsm_sdata(f, TERMACK, id, nullptr, 0); return;
    case PPP_CLOSING:
    case PPP_STOPPING: return;
    case PPP_OPENED:
      // The upper layer goes down before renegotiation starts. Our new request leaves first, then
      // the peer's request is answered below as if in PPP_REQSENT.
      Down(f);
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
      break;
    case PPP_STOPPED:
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
      break;
    default: break;
  }
  u8 code;
  // After maxnakloops Naks without an Ack between them, reqci is told to reject what it would have
  // nakked, which keeps two stubborn sides from haggling forever.
  if (f->callbacks->reqci)
    code = static_cast<u8>(f->callbacks->reqci(f, inp, &len, f->nakloops >= f->maxnakloops));
  else
    code = len ? CONFREJ : CONFACK;
  // Only Nak and Reject lists may be trimmed; an Ack has to repeat the request exactly.
  if (code != CONFACK) len = ppp4_24FitOptions(0, inp, static_cast<u16>(len));
  fsm_sdata(f, code, id, inp, len);
  if (code == CONFACK) {
    // The peer had already acked our request, so this Ack completes both directions. Otherwise
    // PPP_ACKSENT waits for the peer's Ack.
    if (f->state == PPP_ACKRCVD) {
      StopTimer(f);
      f->state = PPP_OPENED;
      Up(f);
    } else {
      f->state = PPP_ACKSENT;
    }
    f->nakloops = 0;
  } else {
    // Refusing the peer's new request cancels an Ack we sent earlier, but not the Ack we hold from
    // the peer.
    if (f->state != PPP_ACKRCVD) f->state = PPP_REQSENT;
    if (code == CONFNAK) ++f->nakloops;
  }
}

void fsm_rconfack(fsm* f, u8 id, const u8* inp, int len) {
  if (id != f->reqid || f->seen_ack) return;
  // ackci must recognise exactly the options that were sent. Without that callback only an empty
  // Ack counts.
  if (f->callbacks->ackci ? !f->callbacks->ackci(f, inp, len) : len != 0) return;
  f->seen_ack = 1;
  switch (f->state) {
    case PPP_CLOSED:
    case PPP_STOPPED: fsm_sdata(f, TERMACK, id, nullptr, 0); break;
    case PPP_REQSENT:
      f->state = PPP_ACKRCVD;
      // The timer keeps running because the peer's own request is still awaited, and the budget is
      // refilled for that wait.
      f->retransmits = static_cast<s8>(f->maxconfreqtransmits);
      break;
    case PPP_ACKRCVD:
      StopTimer(f);
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
      break;
    case PPP_ACKSENT:
      StopTimer(f);
      f->state = PPP_OPENED;
      f->retransmits = static_cast<s8>(f->maxconfreqtransmits);
      Up(f);
      break;
    case PPP_OPENED:
      Down(f);
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
      break;
    default: break;
  }
}

void fsm_rconfnakrej(fsm* f, u8 code, u8 id, const u8* inp, int len) {
  if (id != f->reqid || f->seen_ack) return;
  int (*check)(fsm*, const u8*, int) = code == CONFNAK ? f->callbacks->nakci : f->callbacks->rejci;
  // The callback both checks the list and adopts its values, and it must run before any state
  // change because it leaves its options alone in PPP_OPENED.
  if (check == nullptr || !check(f, inp, len)) return;
  f->seen_ack = 1;
  switch (f->state) {
    case PPP_CLOSED:
    case PPP_STOPPED: fsm_sdata(f, TERMACK, id, nullptr, 0); break;
    case PPP_REQSENT:
    case PPP_ACKSENT:
      StopTimer(f);
      // The state is still a negotiating one, so no reset happens and the new request carries the
      // values just adopted.
      fsm_sconfreq(f, false);
      break;
    case PPP_ACKRCVD:
      StopTimer(f);
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
      break;
    case PPP_OPENED:
      Down(f);
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
      break;
    default: break;
  }
}

void fsm_rtermreq(fsm* f, u8 id) {
  switch (f->state) {
    case PPP_ACKRCVD:
    case PPP_ACKSENT: f->state = PPP_REQSENT; break;
    case PPP_OPENED:
      Down(f);
      // With a budget of 0 no Terminate-Request of ours follows. The timer just leaves a pause
      // after the Ack, and its first expiry moves to PPP_STOPPED and calls finished.
      f->retransmits = 0;
      f->state = PPP_STOPPING;
      StartTimer(f);
      break;
    default: break;
  }
  fsm_sdata(f, TERMACK, id, nullptr, 0);
}

void fsm_rtermack(fsm* f) {
  switch (f->state) {
    case PPP_CLOSING:
      StopTimer(f);
      f->state = PPP_CLOSED;
      Finished(f);
      break;
    case PPP_STOPPING:
      StopTimer(f);
      f->state = PPP_STOPPED;
      Finished(f);
      break;
    case PPP_ACKRCVD: f->state = PPP_REQSENT; break;
    case PPP_OPENED:
      Down(f);
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
      break;
    default: break;
  }
}

}  // namespace

// Sets the common defaults only. The caller must fill in protocol and callbacks before using any
// other fsm function, since callbacks is dereferenced without a test.
void fsm_init(fsm* f) {
  f->state = PPP_INITIAL;
  f->flags = 0;
  f->id = 0;
  f->timeouttime = 3;
  f->maxconfreqtransmits = 6;
  f->maxtermtransmits = 2;
  f->maxnakloops = 5;
  f->term_reason = nullptr;
  f->term_reason_len = 0;
}

void fsm_lowerup(fsm* f) {
  if (f->state == PPP_INITIAL) {
    f->state = PPP_CLOSED;
  } else if (f->state == PPP_STARTING) {
    // A silent automaton sends nothing by itself. It waits in PPP_STOPPED until fsm_rconfreq
    // receives a request, and then sends its own along with the answer.
    if (f->flags & OPT_SILENT) {
      f->state = PPP_STOPPED;
    } else {
      fsm_sconfreq(f, false);
      f->state = PPP_REQSENT;
    }
  }
}

void fsm_lowerdown(fsm* f) {
  switch (f->state) {
    case PPP_CLOSED: f->state = PPP_INITIAL; break;
    case PPP_STOPPED:
      f->state = PPP_STARTING;
      if (f->callbacks->starting) f->callbacks->starting(f);
      break;
    case PPP_CLOSING:
      f->state = PPP_INITIAL;
      StopTimer(f);
      break;
    case PPP_STOPPING:
    case PPP_REQSENT:
    case PPP_ACKRCVD:
    case PPP_ACKSENT:
      f->state = PPP_STARTING;
      StopTimer(f);
      break;
    case PPP_OPENED:
      // No timer needs stopping here, as both ways into PPP_OPENED stop it first.
      Down(f);
      f->state = PPP_STARTING;
      break;
    default: break;
  }
}

void fsm_open(fsm* f) {
  switch (f->state) {
    case PPP_INITIAL:
      f->state = PPP_STARTING;
      if (f->callbacks->starting) f->callbacks->starting(f);
      break;
    case PPP_CLOSED:
      if (f->flags & OPT_SILENT) {
        f->state = PPP_STOPPED;
      } else {
        fsm_sconfreq(f, false);
        f->state = PPP_REQSENT;
      }
      break;
    // Reopening during a close only changes where it ends: the Terminate-Ack then leads to
    // PPP_STOPPED instead of PPP_CLOSED.
    case PPP_CLOSING: f->state = PPP_STOPPING; [[fallthrough]];
    case PPP_STOPPED:
    case PPP_OPENED:
      if (f->flags & OPT_RESTART) {
        fsm_lowerdown(f);
        fsm_lowerup(f);
      }
      break;
    default: break;
  }
}

void fsm_close(fsm* f, const char* reason) {
  // Only the pointer is kept, and each repeated Terminate-Request reads it again, so the text must
  // outlive the closing phase. String literals do.
  f->term_reason = reinterpret_cast<const u8*>(reason);
  f->term_reason_len = reason ? static_cast<u8>(std::strlen(reason)) : 0;
  switch (f->state) {
    case PPP_STARTING: f->state = PPP_INITIAL; break;
    case PPP_STOPPED: f->state = PPP_CLOSED; break;
    case PPP_STOPPING: f->state = PPP_CLOSING; break;
    case PPP_REQSENT:
    case PPP_ACKRCVD:
    case PPP_ACKSENT:
    case PPP_OPENED:
      if (f->state != PPP_OPENED)
        StopTimer(f);
      else
        Down(f);
      f->retransmits = static_cast<s8>(f->maxtermtransmits);
      SendTermReq(f);
      f->state = PPP_CLOSING;
      break;
    default: break;
  }
}

void fsm_timeout(fsm* f) {
  switch (f->state) {
    case PPP_CLOSING:
    case PPP_STOPPING:
      if (f->retransmits <= 0) {
        f->state = f->state == PPP_CLOSING ? PPP_CLOSED : PPP_STOPPED;
        Finished(f);
      } else {
        SendTermReq(f);
      }
      break;
    case PPP_REQSENT:
    case PPP_ACKRCVD:
    case PPP_ACKSENT:
      if (f->retransmits <= 0) {
        f->state = PPP_STOPPED;
        // A passive automaton stays in PPP_STOPPED without reporting the end, still ready to
        // answer a later request.
        if ((f->flags & OPT_PASSIVE) == 0) Finished(f);
      } else {
        if (f->callbacks->retransmit) f->callbacks->retransmit(f);
        fsm_sconfreq(f, true);
        // The repeated request asks for a new answer, so the Ack received earlier no longer
        // counts.
        if (f->state == PPP_ACKRCVD) f->state = PPP_REQSENT;
      }
      break;
    default: break;
  }
}

void fsm_input(fsm* f, const u8* packet, int len) {
  if (len < 4) return;
  const u8 code = packet[0], id = packet[1];
  const int plen = packet[2] << 8 | packet[3];
  // The packet's own length field rules. Of 20 octets received with a length field of 10, 6 are
  // data and the rest is ignored as padding.
  if (plen < 4 || plen > len) return;
  if (f->state == PPP_INITIAL || f->state == PPP_STARTING) return;
  // The packet lies in the dispatcher's receive copy, which the answer may edit.
  u8* inp = const_cast<u8*>(packet) + 4;
  const int l = plen - 4;
  switch (code) {
    case CONFREQ: fsm_rconfreq(f, id, inp, l); break;
    case CONFACK: fsm_rconfack(f, id, inp, l); break;
    case CONFNAK:
    case CONFREJ: fsm_rconfnakrej(f, code, id, inp, l); break;
    case TERMREQ: fsm_rtermreq(f, id); break;
    case TERMACK: fsm_rtermack(f); break;
    case CODEREJ:
      if (l >= 4 && f->state == PPP_ACKRCVD) f->state = PPP_REQSENT;
      break;
    default:
      // A code that extcode does not claim is returned to the peer in a Code-Reject, cut to what
      // fits.
      if (f->callbacks->extcode == nullptr || !f->callbacks->extcode(f, code, id, inp, l))
        fsm_sdata(f, CODEREJ, ++f->id, packet, ppp4_23FitData(0, packet, static_cast<u16>(plen)));
      break;
  }
}

// Every packet of both automata is built in the one s_ppp_SigFrame. Data may be null when datalen
// is 0, as for a Terminate-Ack, because the copy is then skipped.
void fsm_sdata(fsm* f, u8 code, u8 id, const u8* data, int datalen) {
  if (datalen < 0) datalen = 0;
  if (datalen > PPP_MAX_INFO - 4) datalen = PPP_MAX_INFO - 4;
  t_ppp_PPPUpLinkBuffer* b = &s_ppp_SigFrame;
  ppp4_3BuildPPPFrameHeader(b, static_cast<u16>(datalen + 4), f->protocol);
  ppp4_2BuildPPPDataHeader(b, f->protocol, code, id, static_cast<u16>(datalen));
  if (datalen) std::memmove(b->a_Frame + 9, data, static_cast<size_t>(datalen));
  ppp4_6SendSigFrame(b);
}
