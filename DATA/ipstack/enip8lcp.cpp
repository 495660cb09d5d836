// The PPP client's LCP: a class (down, starting, up, stopping) and six flags,
// the Configure- and Terminate-Requests it sends, its answer to every
// option of the peer, echoes and Protocol-Rejects.
#include <cstring>

#include "ipstack.h"

namespace {

// Opens and closes the PPP link, and supplies the packet helpers that IPCP also uses. LcpUp resets
// the counters and asks for a run; Starting then sends Configure-Requests and Closing sends
// Terminate-Requests, both paced by one restart timer. LcpFrameRead checks a received frame
// against the state class, then acts on it or passes it to a handler, which takes over the packet.
// ChangeState turns a complete pair of flags into up or down, so its callers need only report what
// happened.
enum : u8 {
  CODE_CONF_REQ = 1,
  CODE_CONF_ACK = 2,
  CODE_CONF_NAK = 3,
  CODE_CONF_REJ = 4,
  CODE_TERM_REQ = 5,
  CODE_TERM_ACK = 6,
  CODE_CODE_REJ = 7,
  CODE_PROTO_REJ = 8,
  CODE_ECHO_REQ = 9,
  CODE_ECHO_REP = 10,
  CODE_DISCARD = 11,
};
enum : u8 { OPT_MRU = 1, OPT_ACCM = 2, OPT_AUTH = 3, OPT_MAGIC = 5, OPT_PFC = 7, OPT_ACFC = 8 };
enum : u8 { MAX_OPTIONS = 16, HEADER = 4 };
enum : u16 { DEFAULT_MRU = 1400 };
enum : u8 { INIT_CR = 10, INIT_TR = 2, INIT_CFG = 15 };
enum : u32 { RESTART_MS = 3000 };

TLCP* LcpOf(TAuto* a) { return reinterpret_cast<TLCP*>(a); }
TLCP* LcpOf(TPPPProtocol* p) { return reinterpret_cast<TLCP*>(p); }
TPPP* PPPOf(TLCP* lcp) { return lcp->itsProtocol.itsPPP; }
AutoState StateOf(const TLCP* lcp) { return lcp->itsProtocol.itsAuto.itsState; }
AutoState ClassOf(const TLCP* lcp) { return StateOf(lcp) & AUTO_CLASS_MASK; }

// A sent Terminate-Request with its Ack gives down, and an Ack in both directions gives up. The
// plain class replaces the whole value, so the flags of the finished exchange are dropped with it.
void ChangeState(TLCP* lcp, AutoState s) {
  if ((s & LCPS_TR_SENT) && (s & LCPS_TA_RCVD)) s = AUTO_DOWN;
  if ((s & LCPS_ACK_SENT) && (s & LCPS_ACK_RCVD)) s = AUTO_UP;
  if (s == AUTO_DOWN) enip_timer_cancel(&lcp->itsRestartTimer);
  enip_auto_change_state(&lcp->itsProtocol.itsAuto, s);
}

void AskRun(TLCP* lcp) { enip_ppph_proto_ask_run(&lcp->itsProtocol); }

void SetOption(u8* p, u8 type, u8 len) {
  p[0] = type;
  p[1] = len;
}

// ---- Sending requests ----------------------------------------------------------

void SendConfigureRequest(TLCP* lcp) {
  TPPP* ppp = PPPOf(lcp);
  const bool vl_Mru = ppp->itsMRU != DEFAULT_MRU;
  const bool vl_Accm = ppp->itsRACCM != 0xFFFFFFFFu;
  // The size must match the options written below. ACCM, both compressions and a magic number take
  // 6 + 2 + 2 + 6 = 16 octets.
  const u32 n = (vl_Mru ? 4u : 0u) + (vl_Accm ? 6u : 0u) + ((lcp->itsOptions & LCPO_PFC_RECV) ? 2u : 0u) +
                ((lcp->itsOptions & LCPO_ACFC_RECV) ? 2u : 0u) + ((lcp->itsOptions & LCPO_MAGIC) ? 6u : 0u);
  const u8 vl_ID = enip_ppp_next_request_id(&lcp->itsLastID, &lcp->itsLastCRID);
  if (TPacket* p = enip_lcp_allocate(&lcp->itsProtocol, n)) {
    u8* o = p->itsData;
    if (vl_Mru) {
      SetOption(o, OPT_MRU, 4);
      c_write_u16(o + 2, ppp->itsMRU);
      o += 4;
    }
    if (vl_Accm) {
      SetOption(o, OPT_ACCM, 6);
      c_write_u32(o + 2, ppp->itsRACCM);
      o += 6;
    }
    if (lcp->itsOptions & LCPO_PFC_RECV) {
      SetOption(o, OPT_PFC, 2);
      o += 2;
    }
    if (lcp->itsOptions & LCPO_ACFC_RECV) {
      SetOption(o, OPT_ACFC, 2);
      o += 2;
    }
    if (lcp->itsOptions & LCPO_MAGIC) {
      SetOption(o, OPT_MAGIC, 6);
      c_write_u32(o + 2, lcp->itsMagicOut);
    }
    enip_lcp_write(&lcp->itsProtocol, p, CODE_CONF_REQ, vl_ID);
  }
  // The flag is set even without a packet, so that a failed allocation is retried by the timer and
  // not on the very next run.
  ChangeState(lcp, static_cast<AutoState>((StateOf(lcp) & ~LCPS_ACK_RCVD) | LCPS_CR_SENT));
}

// True when the restart timer says a request is outstanding; an expired
// timer is cancelled (the request goes again).
bool Waiting(TLCP* lcp, u8 flag) {
  if (!(StateOf(lcp) & flag)) return false;
  if (!lcp->itsRestartTimer.itsfStarted || !enip_timer_expired(&lcp->itsRestartTimer)) return true;
  enip_timer_cancel(&lcp->itsRestartTimer);
  return false;
}

void Fail(TLCP* lcp) {
  enip_ppph_set_failure_cause(PPPOf(lcp), PPP_CAUSE_TIMEOUT);
  ChangeState(lcp, AUTO_DOWN);
}

// Needs no test for both Acks, as ChangeState has already moved to up by then. Without replies ten
// requests go 3 s apart, the last at 27 s, and the timeout comes at 30 s.
void Starting(TLCP* lcp) {
  if (lcp->itsCFGCounter == 0) {
    Fail(lcp);
    return;
  }
  // Also without a timer: the Ack came and the peer's request is awaited.
  if (Waiting(lcp, LCPS_CR_SENT)) return;
  if (lcp->itsCRCounter == 0) {
    Fail(lcp);
    return;
  }
  SendConfigureRequest(lcp);
  --lcp->itsCRCounter;
  enip_timer_start(&lcp->itsRestartTimer, lcp->itsRestartTimerCount);
}

// With two tries the Terminate-Requests go at 0 and 3 s and the state is down at 6 s. With the
// single try of a passive close, down follows at 3 s. Running out of tries sets no failure cause.
void Closing(TLCP* lcp) {
  if (Waiting(lcp, LCPS_TR_SENT)) return;
  if (lcp->itsTRCounter == 0) {
    ChangeState(lcp, AUTO_DOWN);
    return;
  }
  const u8 vl_ID = enip_ppp_next_request_id(&lcp->itsLastID, &lcp->itsLastCRID);
  if (TPacket* p = enip_lcp_allocate(&lcp->itsProtocol, 0)) enip_lcp_write(&lcp->itsProtocol, p, CODE_TERM_REQ, vl_ID);
  ChangeState(lcp, static_cast<AutoState>((StateOf(lcp) & ~LCPS_TA_RCVD) | LCPS_TR_SENT));
  --lcp->itsTRCounter;
  enip_timer_start(&lcp->itsRestartTimer, lcp->itsRestartTimerCount);
}

// ---- The peer's Configure-Request ---------------------------------------------

// The verdict on one option (2 Ack, 3 Nak, 4 Reject), with its effects.
u8 Examine(TLCP* lcp, const u8* o) {
  TPPP* ppp = PPPOf(lcp);
  const u8 vl_Len = o[1];
  switch (o[0]) {
    case OPT_MRU: {
      if (vl_Len != 4) return CODE_CONF_REJ;
      const u32 v = c_read_u16(o + 2);
      ppp->itsMTU = static_cast<u16>(v < ppp->itsMaxPPPData ? v : ppp->itsMaxPPPData);
      return CODE_CONF_ACK;
    }
    case OPT_ACCM: {
      const u32 vl_Want = ppp->itsConfig.itsLCPACCM;
      if (vl_Want == 0xFFFFFFFFu || vl_Len != 6) return CODE_CONF_REJ;
      const u32 v = c_read_u32(o + 2);
      // The peer's map must contain every bit wanted here. With 0x000A0000 wanted and 0 offered
      // the verdict is Nak, and the reply then carries 0x000A0000.
      if ((v & vl_Want) != vl_Want) return CODE_CONF_NAK;
      ppp->itsSACCM = v;
      return CODE_CONF_ACK;
    }
    case OPT_AUTH: {
      if (enip_param_query(&lcp->itsAllowedAuth.itsParam) != PARAM_KNOWN) {
        enip_auto_down(&lcp->itsProtocol.itsAuto, false);
        return CODE_CONF_REJ;
      }
      const u8 vl_Allowed = lcp->itsAllowedAuth.itsAllowedAuth;
      if (vl_Len < 4) return CODE_CONF_REJ;
      const PPPProto vl_Proto = c_read_u16(o + 2);
      if (vl_Proto == PPP_CHAP) {
        if (vl_Len != 5) return CODE_CONF_REJ;
        const u8 a = o[4];
        if ((a == CHAP_MD5 && (vl_Allowed & PPP_AUTH_CHAP_MD5)) || (a == CHAP_MS && (vl_Allowed & PPP_AUTH_MSCHAP))) {
          lcp->itsAuthProto = PPP_CHAP;
          lcp->itsCHAPAlgo = a;
          return CODE_CONF_ACK;
        }
        // A Nak proposes PAP in the reply, so it is used only where PAP is allowed.
        return (vl_Allowed & PPP_AUTH_PAP) ? CODE_CONF_NAK : CODE_CONF_REJ;
      }
      if (vl_Proto == PPP_PAP && (vl_Allowed & PPP_AUTH_PAP)) {
        lcp->itsAuthProto = PPP_PAP;
        return CODE_CONF_ACK;
      }
      return CODE_CONF_REJ;
    }
    case OPT_MAGIC: {
      const u32 v = vl_Len == 6 ? c_read_u32(o + 2) : 0;
      // The value is kept even when the option is rejected, since the loopback and echo checks
      // compare with it. A wrong length stores 0, which those checks take as no magic number.
      lcp->itsMagicIn = v;
      return (lcp->itsOptions & LCPO_MAGIC) && vl_Len == 6 && v != 0 ? CODE_CONF_ACK : CODE_CONF_REJ;
    }
    case OPT_PFC:
      if (!(lcp->itsOptions & LCPO_PFC_ALLOWED) || vl_Len != 2) return CODE_CONF_REJ;
      lcp->itsOptions |= LCPO_PFC_SEND;
      return CODE_CONF_ACK;
    case OPT_ACFC:
      if (!(lcp->itsOptions & LCPO_ACFC_ALLOWED) || vl_Len != 2) return CODE_CONF_REJ;
      lcp->itsOptions |= LCPO_ACFC_SEND;
      return CODE_CONF_ACK;
    default: return CODE_CONF_REJ;
  }
}

void ReplyConfigureRequest(TLCP* lcp, TPacket* p, u8 id, u32 len) {
  u8* vl_Opts = p->itsData + HEADER;
  const u32 vl_OptLen = len - HEADER;
  if (!enip_ppp_options_well_formed(vl_Opts, vl_OptLen)) {
    enip_packet_release(p);
    return;
  }
  u8 vl_Verdict[MAX_OPTIONS];
  u32 n = 0, vl_Pos = 0;
  u8 vl_Code = CODE_CONF_ACK;
  for (; vl_Pos < vl_OptLen && n < MAX_OPTIONS; vl_Pos += vl_Opts[vl_Pos + 1], ++n) {
    vl_Verdict[n] = Examine(lcp, vl_Opts + vl_Pos);
    // The highest code wins, so one Reject hides the Naks: verdicts 2, 3 and 4 give a Reject with
    // the third option alone.
    if (vl_Verdict[n] > vl_Code) vl_Code = vl_Verdict[n];
  }
  // On a running link a request that cannot be fully acknowledged takes the link down unanswered.
  if (ClassOf(lcp) == AUTO_UP && vl_Code != CODE_CONF_ACK) {
    enip_packet_release(p);
    ChangeState(lcp, AUTO_DOWN);
    return;
  }
  // Getting back our own magic number means that the line returns what we send.
  if ((lcp->itsOptions & LCPO_MAGIC) && lcp->itsMagicIn != 0 && lcp->itsMagicIn == lcp->itsMagicOut) {
    enip_packet_release(p);
    enip_ppph_set_failure_cause(PPPOf(lcp), PPP_CAUSE_LOOPBACK);
    ChangeState(lcp, AUTO_DOWN);
    return;
  }
  // Options of the reply's verdict, in order, packed in place.
  u8* w = vl_Opts;
  const u8* r = vl_Opts;
  for (u32 i = 0; i < n; ++i) {
    // Read before the move, which may overwrite this option.
    const u8 vl_Type = r[0], vl_Len = r[1];
    const u8* vl_Next = r + vl_Len;
    if (vl_Verdict[i] == vl_Code) {
      // A Nak on authentication arises only for a 5-octet CHAP option; the PAP option takes 4, so
      // writing it cannot reach the options still to be read.
      if (vl_Code == CODE_CONF_NAK && vl_Type == OPT_AUTH) {
        SetOption(w, OPT_AUTH, 4);
        c_write_u16(w + 2, PPP_PAP);
        w += 4;
      } else {
        std::memmove(w, r, vl_Len);
        if (vl_Code == CODE_CONF_NAK && vl_Type == OPT_ACCM)
          c_write_u32(w + 2, c_read_u32(w + 2) | PPPOf(lcp)->itsConfig.itsLCPACCM);
        w += vl_Len;
      }
    }
    r = vl_Next;
  }
  const bool vl_WasUp = ClassOf(lcp) == AUTO_UP;
  enip_ppp_reply(&lcp->itsProtocol, p, vl_Code, id, static_cast<u32>(w - vl_Opts));
  // Acknowledging a request on a running link must not add LCPS_ACK_SENT to the up state.
  if (vl_Code == CODE_CONF_ACK && !vl_WasUp) ChangeState(lcp, static_cast<AutoState>(StateOf(lcp) | LCPS_ACK_SENT));
}

void ManageNakReject(TLCP* lcp, TPacket* p, u8 code, u8 id, u32 len) {
  if (id != lcp->itsLastCRID) {
    enip_packet_release(p);
    return;
  }
  // Moving itsLastID on makes enip_ppp_next_request_id give the corrected request a new id.
  lcp->itsLastID = static_cast<u8>(lcp->itsLastID + 1);
  const u8* vl_Opts = p->itsData + HEADER;
  const u32 vl_OptLen = len - HEADER;
  if (!enip_ppp_options_well_formed(vl_Opts, vl_OptLen)) {
    enip_packet_release(p);
    return;
  }
  TPPP* ppp = PPPOf(lcp);
  bool vl_Seen = false;
  for (u32 vl_Pos = 0; vl_Pos < vl_OptLen; vl_Pos += vl_Opts[vl_Pos + 1]) {
    const u8* o = vl_Opts + vl_Pos;
    switch (o[0]) {
      case OPT_ACCM:
        vl_Seen = true;
        if (o[1] == 6) ppp->itsRACCM = code == CODE_CONF_NAK ? c_read_u32(o + 2) : 0xFFFFFFFFu;
        break;
      case OPT_MRU: {
        vl_Seen = true;
        if (o[1] != 4) break;
        const u16 vl_Mru = code == CODE_CONF_NAK ? c_read_u16(o + 2) : u16{DEFAULT_MRU};
        if (vl_Mru > ppp->itsMaxPPPData) {
          // The MRU stays one the packets hold, so the close can be received.
          enip_ppph_set_failure_cause(ppp, PPP_CAUSE_BAD_VALUE);
          enip_packet_release(p);
          enip_auto_down(&lcp->itsProtocol.itsAuto, false);
          return;
        }
        ppp->itsMRU = vl_Mru;
        break;
      }
      case OPT_PFC:
        vl_Seen = true;
        lcp->itsOptions &= static_cast<LCPOption>(~LCPO_PFC_RECV);
        break;
      case OPT_ACFC:
        vl_Seen = true;
        lcp->itsOptions &= static_cast<LCPOption>(~LCPO_ACFC_RECV);
        break;
      case OPT_MAGIC:
        vl_Seen = true;
        // Without LCPO_MAGIC the loopback and echo checks are skipped too, and a magic number from
        // the peer is rejected.
        lcp->itsOptions &= static_cast<LCPOption>(~LCPO_MAGIC);
        break;
      default: break;
    }
  }
  if (vl_Seen) {
    enip_timer_cancel(&lcp->itsRestartTimer);
    // Clearing the sent flag makes Starting send at once; LCPS_ACK_SENT stays, as our answer to
    // the peer still holds.
    ChangeState(lcp, static_cast<AutoState>(StateOf(lcp) & ~(LCPS_CR_SENT | LCPS_ACK_RCVD)));
    AskRun(lcp);
  }
  enip_packet_release(p);
}

// Returns the echo data, with the first four octets replaced by our magic number when one is in
// use. A received number that is neither 0 nor the peer's counts as a loopback and takes the link
// down.
void ReplyEcho(TLCP* lcp, TPacket* p, u8 id, u32 len) {
  if ((lcp->itsOptions & LCPO_MAGIC) && len >= HEADER + 4) {
    const u32 m = c_read_u32(p->itsData + HEADER);
    if (m != 0 && m != lcp->itsMagicIn) {
      enip_packet_release(p);
      enip_ppph_set_failure_cause(PPPOf(lcp), PPP_CAUSE_LOOPBACK);
      ChangeState(lcp, AUTO_DOWN);
      return;
    }
    c_write_u32(p->itsData + HEADER, lcp->itsMagicOut);
  }
  enip_ppp_reply(&lcp->itsProtocol, p, CODE_ECHO_REP, id, len - HEADER);
}

// A link that is down still answers a Terminate-Request. Once up, answers to a Configure-Request
// come too late and are refused. The default covers stopping, where only the terminate codes
// matter.
bool Accepted(AutoState c, u8 code) {
  switch (c) {
    case AUTO_DOWN: return code == CODE_TERM_REQ;
    case AUTO_STARTING: return code >= CODE_CONF_REQ && code <= CODE_CODE_REJ;
    case AUTO_UP: return code != CODE_CONF_ACK && code != CODE_CONF_NAK && code != CODE_CONF_REJ && code >= 1 &&
                         code <= CODE_DISCARD;
    default: return code == CODE_TERM_REQ || code == CODE_TERM_ACK;
  }
}

// ---- Procedures ----------------------------------------------------------------

pmerror LcpUp(TAuto* a) {
  TLCP* lcp = LcpOf(a);
  TPPP* ppp = PPPOf(lcp);
  lcp->itsCRCounter = lcp->itsInitCRCounter;
  lcp->itsCFGCounter = lcp->itsInitCFGCounter;
  LCPOption o = ppp->itsConfig.itsLCPOptions & 0x0F;
  if (o & LCPO_PFC_ALLOWED) o |= LCPO_PFC_RECV;
  if (o & LCPO_ACFC_ALLOWED) o |= LCPO_ACFC_RECV;
  lcp->itsOptions = o;
  if (o & LCPO_MAGIC) {
    lcp->itsMagicIn = 0;
    lcp->itsMagicOut = c_xrand_imp(0xFFFFFFFFu) + 1;
  }
  enip_timer_cancel(&lcp->itsRestartTimer);
  lcp->itsAuthProto = 0;
  // A restart must not reuse the last request's id: after the init both ids are 1, this gives 2,
  // and the first request goes out with 3.
  lcp->itsLastID = static_cast<u8>(lcp->itsLastID + 1);
  lcp->itsfPassive = false;
  ChangeState(lcp, AUTO_STARTING);
  AskRun(lcp);
  return ENIP_OK;
}

// Closes in steps unless told to go down immediately. The change to stopping leaves LCPS_TR_SENT
// clear, so the next run sends the first Terminate-Request.
void LcpDown(TAuto* a, bool immediately) {
  TLCP* lcp = LcpOf(a);
  if (ClassOf(lcp) != AUTO_STARTING && ClassOf(lcp) != AUTO_UP) return;
  if (immediately) {
    ChangeState(lcp, AUTO_DOWN);
    return;
  }
  lcp->itsTRCounter = lcp->itsfPassive ? 1 : lcp->itsInitTRCounter;
  enip_timer_cancel(&lcp->itsRestartTimer);
  ChangeState(lcp, AUTO_STOPPING);
  AskRun(lcp);
}

void LcpRun(TAuto* a) {
  TLCP* lcp = LcpOf(a);
  if (ClassOf(lcp) == AUTO_STARTING)
    Starting(lcp);
  else if (ClassOf(lcp) == AUTO_STOPPING)
    Closing(lcp);
}

void LcpNotification(TAuto* a, AutoNotification n) {
  enip_ppph_proto_notification(reinterpret_cast<TPPPProtocol*>(a), n);
}

void LcpFrameRead(TPPPProtocol* proto, TPacket* p) {
  TLCP* lcp = LcpOf(proto);
  if (p->itsDataLen < HEADER) {
    enip_packet_release(p);
    return;
  }
  const u8 vl_Code = p->itsData[0], vl_ID = p->itsData[1];
  const u32 vl_Len = c_read_u16(p->itsData + 2);
  // Each frame that gets this far while starting uses up the budget of 15, refused ones included,
  // which ends a negotiation that never converges.
  if (ClassOf(lcp) == AUTO_STARTING && lcp->itsCFGCounter > 0) --lcp->itsCFGCounter;
  if (vl_Len > p->itsDataLen || vl_Len < HEADER || !Accepted(ClassOf(lcp), vl_Code)) {
    enip_packet_release(p);
    return;
  }
  p->itsDataLen = vl_Len;
  switch (vl_Code) {
    case CODE_CONF_REQ: ReplyConfigureRequest(lcp, p, vl_ID, vl_Len); return;
    case CODE_CONF_ACK:
      if (vl_ID == lcp->itsLastCRID) {
        enip_timer_cancel(&lcp->itsRestartTimer);
        ChangeState(lcp, static_cast<AutoState>(StateOf(lcp) | LCPS_ACK_RCVD));
      }
      break;
    case CODE_CONF_NAK:
    case CODE_CONF_REJ: ManageNakReject(lcp, p, vl_Code, vl_ID, vl_Len); return;
    case CODE_TERM_REQ: {
      const AutoState c = ClassOf(lcp);
      enip_ppp_reply(&lcp->itsProtocol, p, CODE_TERM_ACK, vl_ID, vl_Len - HEADER);
      ChangeState(lcp, static_cast<AutoState>(StateOf(lcp) | LCPS_TR_RCVD));
      if (c == AUTO_STARTING || c == AUTO_UP) {
        enip_ppph_set_failure_cause(PPPOf(lcp), PPP_CAUSE_PEER_TERMINATE);
        // Set before the layer is taken down, because LcpDown reads it to choose the number of
        // tries.
        lcp->itsfPassive = true;
        enip_auto_down(&lcp->itsProtocol.itsAuto, false);
      }
      return;
    }
    case CODE_TERM_ACK:
      if (vl_ID == lcp->itsLastCRID) {
        enip_timer_cancel(&lcp->itsRestartTimer);
        ChangeState(lcp, static_cast<AutoState>(StateOf(lcp) | LCPS_TA_RCVD));
      }
      break;
    case CODE_ECHO_REQ: ReplyEcho(lcp, p, vl_ID, vl_Len); return;
    default: break;
  }
  enip_packet_release(p);
}

}  // namespace

// An option's length counts its type and length octets, so a value below 2 is refused; a 0 would
// also keep the callers' loops from advancing. An empty list is valid. With 8 octets, a first
// length of 6 leaves 2, just enough for one more option.
bool enip_ppp_options_well_formed(const u8* options, u32 length) {
  for (u32 vl_Pos = 0; vl_Pos < length;) {
    if (length - vl_Pos < 2 || options[vl_Pos + 1] < 2 || options[vl_Pos + 1] > length - vl_Pos) return false;
    vl_Pos += options[vl_Pos + 1];
  }
  return true;
}

// Returns the same id for a repeat and a new one after lastID has moved on. With 1 and 1 it
// returns 1; with 2 and 1 both become 3. The id wraps from 255 to 0.
u8 enip_ppp_next_request_id(u8* lastID, u8* lastCRID) {
  if (*lastID != *lastCRID) *lastID = *lastCRID = static_cast<u8>(*lastID + 1);
  return *lastCRID;
}

// Sends n octets found after the old header as a reply, in the received packet where possible. It
// takes over the packet, so callers must not touch it afterwards.
void enip_ppp_reply(TPPPProtocol* proto, TPacket* p, u8 code, u8 id, u32 n) {
  p->itsData += HEADER;
  p->itsDataLen = n;
  const u32 vl_Front = static_cast<u32>(p->itsData - p->itsBuffer);
  const u32 vl_Back = p->itsBufferLen - vl_Front - n;
  // The old buffer serves only with 8 octets in front, 2 behind and no other holder. Otherwise a
  // copy is made, and if that fails the reply is dropped.
  if (vl_Front < HEADER + 4 || vl_Back < 2 || p->itsRefCount > 1) {
    TPacket* c = enip_lcp_allocate(proto, n);
    if (c) std::memcpy(c->itsData, p->itsData, n);
    enip_packet_release(p);
    if (!c) return;
    p = c;
  }
  enip_lcp_write(proto, p, code, id);
}

void enip_lcp_init(TLCP* lcp, TPPP* ppp) {
  std::memset(lcp, 0, sizeof *lcp);
  lcp->itsProtocol.itsAuto = TAuto{AUTO_DOWN, LcpUp, LcpDown, LcpRun, LcpNotification, false};
  lcp->itsProtocol.itsPPP = ppp;
  lcp->itsProtocol.itsProto = PPP_LCP;
  lcp->itsProtocol.itsReadFrameProc = LcpFrameRead;
  lcp->itsInitCRCounter = INIT_CR;
  lcp->itsInitTRCounter = INIT_TR;
  lcp->itsInitCFGCounter = INIT_CFG;
  lcp->itsRestartTimerCount = RESTART_MS;
  lcp->itsLastCRID = lcp->itsLastID = 1;
  enip_timer_init(&lcp->itsRestartTimer, &ppp->itsModule);
  enip_param_init(&lcp->itsAllowedAuth.itsParam, &ppp->itsModule, 2, ppp->itsQueryParamProc);
}

void enip_lcp_term(TLCP*) {}

void enip_lcp_protocol_reject(TLCP* lcp, TPacket* p, PPPProto proto) {
  if (ClassOf(lcp) != AUTO_UP) {
    enip_packet_release(p);
    return;
  }
  const u32 vl_MTU = PPPOf(lcp)->itsMTU;
  // The whole reject must fit the MTU: with 1500, 4 octets go to the header and 2 to the protocol
  // number, so at most 1494 are copied.
  const u32 vl_Room = vl_MTU > HEADER + 2u ? vl_MTU - HEADER - 2u : 0u;
  const u32 n = p->itsDataLen < vl_Room ? p->itsDataLen : vl_Room;
  TPacket* r = enip_lcp_allocate(&lcp->itsProtocol, n + 2);
  if (r) {
    c_write_u16(r->itsData, proto);
    std::memcpy(r->itsData + 2, p->itsData, n);
  }
  enip_packet_release(p);
  if (!r) return;
  lcp->itsLastID = static_cast<u8>(lcp->itsLastID + 1);
  enip_lcp_write(&lcp->itsProtocol, r, CODE_PROTO_REJ, lcp->itsLastID);
}

// Needs four free octets before itsData, as enip_lcp_allocate and enip_ppp_reply leave them. The
// length field includes the header.
void enip_lcp_write(TPPPProtocol* proto, TPacket* p, u8 code, u8 identifier) {
  p->itsData -= HEADER;
  p->itsDataLen += HEADER;
  p->itsData[0] = code;
  p->itsData[1] = identifier;
  c_write_u16(p->itsData + 2, static_cast<u16>(p->itsDataLen));
  enip_ppph_write(proto->itsPPP, p, proto->itsProto);
}

// The data pointer starts behind the space for the header: for 20 octets, 24 are requested and
// itsDataLen is 20 until enip_lcp_write adds the header again. Returns null when no packet is
// available.
TPacket* enip_lcp_allocate(TPPPProtocol* proto, u32 length) {
  TPacket* p = enip_ppph_allocate(proto->itsPPP, length + HEADER, false);
  if (!p) return nullptr;
  p->itsData += HEADER;
  p->itsDataLen = length;
  return p;
}
