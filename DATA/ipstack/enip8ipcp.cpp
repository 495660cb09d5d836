// The PPP client's IPCP: its own address and two DNS servers asked of the
// peer, the peer's address acknowledged.
#include <cstring>

#include "ipstack.h"

namespace {

// Negotiates the IP addresses of the link with Configure-Requests. Starting sends the client's own
// request and repeats it on the restart timer, while IpcpFrameRead handles what the peer sends:
// ReplyConfigureRequest answers its request, and a Nak or Reject of ours changes the stored
// addresses before the next request. LCPS_ACK_SENT and LCPS_ACK_RCVD record the two directions,
// and the layer comes up when a run finds both set. IpcpUp must come before any run, since it sets
// the counters, ids and parameters.
enum : u8 { CODE_CONF_REQ = 1, CODE_CONF_ACK = 2, CODE_CONF_NAK = 3, CODE_CONF_REJ = 4, CODE_TERM_REQ = 5,
            CODE_TERM_ACK = 6 };
enum : u8 { OPT_IP_ADDRESS = 3, OPT_DNS1 = 129, OPT_DNS2 = 131 };
enum : u8 { MAX_OPTIONS = 16, HEADER = 4, INIT_CR = 5, INIT_CFG = 10 };
enum : u32 { RESTART_MS = 3000 };
enum : ParamID { PARAM_LOCAL_IP = 12, PARAM_REMOTE_IP = 5, PARAM_DNS1 = 7, PARAM_DNS2 = 8 };

TIPCP* IpcpOf(TAuto* a) { return reinterpret_cast<TIPCP*>(a); }
TPPP* PPPOf(TIPCP* i) { return i->itsProtocol.itsPPP; }
AutoState StateOf(const TIPCP* i) { return i->itsProtocol.itsAuto.itsState; }
AutoState ClassOf(const TIPCP* i) { return StateOf(i) & AUTO_CLASS_MASK; }

// IPCP has no closing phase here, so a change to stopping goes straight to down.
void ChangeState(TIPCP* i, AutoState s) {
  if ((s & AUTO_CLASS_MASK) == AUTO_STOPPING) s = AUTO_DOWN;
  if (s == AUTO_DOWN) enip_timer_cancel(&i->itsRestartTimer);
  enip_auto_change_state(&i->itsProtocol.itsAuto, s);
}

void Fail(TIPCP* i, PPPFailureCause cause) {
  enip_ppph_set_failure_cause(PPPOf(i), cause);
  ChangeState(i, AUTO_DOWN);
}

void AddAddress(u8*& o, u8 type, u32 address) {
  o[0] = type;
  o[1] = 6;
  c_write_u32(o + 2, address);
  o += 6;
}

// An address of 0 asks the peer to supply one through a Nak, while ENIP_ADDR_NONE leaves a DNS
// option out. With both DNS options the request holds 18 octets.
void SendConfigureRequest(TIPCP* i) {
  const bool vl_D1 = i->itsDNS1.itsIP != ENIP_ADDR_NONE, vl_D2 = i->itsDNS2.itsIP != ENIP_ADDR_NONE;
  const u32 n = 6u + (vl_D1 ? 6u : 0u) + (vl_D2 ? 6u : 0u);
  const u8 vl_ID = enip_ppp_next_request_id(&i->itsLastID, &i->itsLastCRID);
  if (TPacket* p = enip_lcp_allocate(&i->itsProtocol, n)) {
    u8* o = p->itsData;
    AddAddress(o, OPT_IP_ADDRESS, i->itsLocalIP.itsIP);
    if (vl_D1) AddAddress(o, OPT_DNS1, i->itsDNS1.itsIP);
    if (vl_D2) AddAddress(o, OPT_DNS2, i->itsDNS2.itsIP);
    enip_lcp_write(&i->itsProtocol, p, CODE_CONF_REQ, vl_ID);
  }
  // The flag is set even when no packet was allocated, so the timer governs the next attempt. An
  // Ack of an earlier request no longer counts.
  ChangeState(i, static_cast<AutoState>((StateOf(i) & ~LCPS_ACK_RCVD) | LCPS_CR_SENT));
}

void Starting(TIPCP* i) {
  if ((StateOf(i) & LCPS_ACK_SENT) && (StateOf(i) & LCPS_ACK_RCVD)) {
    ChangeState(i, AUTO_UP);
    return;
  }
  if (i->itsCFGCounter == 0) {
    Fail(i, PPP_CAUSE_TIMEOUT);
    return;
  }
  // An unknown local address is not an error: it is set to 0 so that the peer can assign one.
  if (enip_param_query(&i->itsLocalIP.itsParam) != PARAM_KNOWN) {
    i->itsLocalIP.itsIP = 0;
    enip_param_set_known(&i->itsLocalIP.itsParam);
  }
  if (StateOf(i) & LCPS_CR_SENT) {
    // A sent request with a stopped timer means that it was acknowledged and the peer's own
    // request is still awaited.
    if (!i->itsRestartTimer.itsfStarted || !enip_timer_expired(&i->itsRestartTimer)) return;
    enip_timer_cancel(&i->itsRestartTimer);
  }
  // Without replies five requests go at 0, 3, 6, 9 and 12 s, and the timeout follows at 15 s.
  if (i->itsCRCounter == 0) {
    Fail(i, PPP_CAUSE_TIMEOUT);
    return;
  }
  SendConfigureRequest(i);
  --i->itsCRCounter;
  enip_timer_start(&i->itsRestartTimer, i->itsRestartTimerCount);
}

void ReplyConfigureRequest(TIPCP* i, TPacket* p, u8 id, u32 len) {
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
    const u8* o = vl_Opts + vl_Pos;
    vl_Verdict[n] = CODE_CONF_REJ;
    if (o[0] == OPT_IP_ADDRESS && o[1] == 6 && c_read_u32(o + 2) != 0) {
      vl_Verdict[n] = CODE_CONF_ACK;
      i->itsRemoteIP.itsIP = c_read_u32(o + 2);
    }
    // The codes rise from Ack (2) to Reject (4), so the highest verdict decides the reply.
    if (vl_Verdict[n] > vl_Code) vl_Code = vl_Verdict[n];
  }
  // Once up, a request that cannot be fully accepted is dropped and the state stays up.
  if (ClassOf(i) == AUTO_UP && vl_Code != CODE_CONF_ACK) {
    enip_packet_release(p);
    return;
  }
  u8* w = vl_Opts;
  const u8* r = vl_Opts;
  for (u32 k = 0; k < n; ++k) {
    const u8 vl_Len = r[1];  // before the move, which may overwrite it
    // Only options with the deciding verdict stay. An unknown 6-octet option before a valid
    // address gives verdicts 4 and 2, so the Reject holds just the first 6 octets.
    if (vl_Verdict[k] == vl_Code) {
      std::memmove(w, r, vl_Len);
      w += vl_Len;
    }
    r += vl_Len;
  }
  enip_ppp_reply(&i->itsProtocol, p, vl_Code, id, static_cast<u32>(w - vl_Opts));
  if (vl_Code == CODE_CONF_ACK && ClassOf(i) == AUTO_STARTING)
    ChangeState(i, static_cast<AutoState>(StateOf(i) | LCPS_ACK_SENT));
}

void ManageNakReject(TIPCP* i, TPacket* p, u8 code, u8 id, u32 len) {
  if (id != i->itsLastCRID) {
    enip_packet_release(p);
    return;
  }
  // This makes itsLastID differ from itsLastCRID, so the next request takes a new id: from 1 and 1
  // to 2 and 1, then 3 and 3.
  i->itsLastID = static_cast<u8>(i->itsLastID + 1);
  const u8* vl_Opts = p->itsData + HEADER;
  const u32 vl_OptLen = len - HEADER;
  if (!enip_ppp_options_well_formed(vl_Opts, vl_OptLen)) {
    enip_packet_release(p);
    return;
  }
  bool vl_Seen = false;
  for (u32 vl_Pos = 0; vl_Pos < vl_OptLen; vl_Pos += vl_Opts[vl_Pos + 1]) {
    const u8* o = vl_Opts + vl_Pos;
    TIPAddressParam* a = o[0] == OPT_IP_ADDRESS ? &i->itsLocalIP
                         : o[0] == OPT_DNS1     ? &i->itsDNS1
                         : o[0] == OPT_DNS2     ? &i->itsDNS2
                                                : nullptr;
    if (!a) continue;
    vl_Seen = true;
    if (o[1] != 6) continue;
    if (code == CODE_CONF_NAK) {
      a->itsIP = c_read_u32(o + 2);
      if (a == &i->itsLocalIP) spy_trace(0, 3, o + 2, 4);
    } else if (a == &i->itsLocalIP) {
      enip_packet_release(p);
      Fail(i, PPP_CAUSE_BAD_VALUE);
      return;
    } else {
      a->itsIP = ENIP_ADDR_NONE;
    }
  }
  if (vl_Seen) {
    enip_timer_cancel(&i->itsRestartTimer);
    // Clearing LCPS_CR_SENT lets the next run send the changed request without waiting for the
    // timer.
    ChangeState(i, static_cast<AutoState>(StateOf(i) & ~(LCPS_CR_SENT | LCPS_ACK_RCVD)));
    enip_ppph_proto_ask_run(&i->itsProtocol);
  }
  enip_packet_release(p);
}

// While down, a Terminate-Request is still let through so that it gets its Ack.
bool Accepted(AutoState c, u8 code) {
  switch (c) {
    case AUTO_DOWN: return code == CODE_TERM_REQ;
    case AUTO_STARTING: return code >= CODE_CONF_REQ && code <= 7;
    case AUTO_UP: return code == CODE_CONF_REQ || code == CODE_TERM_REQ || code == CODE_TERM_ACK;
    default: return false;
  }
}

pmerror IpcpUp(TAuto* a) {
  TIPCP* i = IpcpOf(a);
  TPPP* ppp = PPPOf(i);
  i->itsCRCounter = INIT_CR;
  i->itsCFGCounter = INIT_CFG;
  i->itsRestartTimerCount = RESTART_MS;
  i->itsLastCRID = i->itsLastID = 1;
  enip_timer_cancel(&i->itsRestartTimer);
  enip_param_init(&i->itsLocalIP.itsParam, &ppp->itsModule, PARAM_LOCAL_IP, ppp->itsQueryParamProc);
  enip_param_init(&i->itsRemoteIP.itsParam, &ppp->itsModule, PARAM_REMOTE_IP, nullptr);
  enip_param_init(&i->itsDNS1.itsParam, &ppp->itsModule, PARAM_DNS1, nullptr);
  enip_param_init(&i->itsDNS2.itsParam, &ppp->itsModule, PARAM_DNS2, nullptr);
  i->itsLocalIP.itsIP = i->itsRemoteIP.itsIP = 0;
  // With itsfAsServer set, neither DNS option is requested.
  i->itsDNS1.itsIP = i->itsDNS2.itsIP = ppp->itsConfig.itsfAsServer ? u32{ENIP_ADDR_NONE} : 0u;
  ChangeState(i, AUTO_STARTING);
  enip_ppph_proto_ask_run(&i->itsProtocol);
  return ENIP_OK;
}

void IpcpDown(TAuto* a, bool) { ChangeState(IpcpOf(a), AUTO_DOWN); }

void IpcpRun(TAuto* a) {
  TIPCP* i = IpcpOf(a);
  if (ClassOf(i) == AUTO_STARTING) Starting(i);
}

void IpcpNotification(TAuto* a, AutoNotification n) {
  enip_ppph_proto_notification(reinterpret_cast<TPPPProtocol*>(a), n);
}

void IpcpFrameRead(TPPPProtocol* proto, TPacket* p) {
  TIPCP* i = reinterpret_cast<TIPCP*>(proto);
  if (p->itsDataLen < HEADER) {
    enip_packet_release(p);
    return;
  }
  const u8 vl_Code = p->itsData[0], vl_ID = p->itsData[1];
  const u32 vl_Len = c_read_u16(p->itsData + 2);
  // Each frame that gets this far while starting uses up the budget of 10, even one refused below,
  // so an endless exchange of Naks comes to an end.
  if (ClassOf(i) == AUTO_STARTING && i->itsCFGCounter > 0) --i->itsCFGCounter;
  if (vl_Len > p->itsDataLen || vl_Len < HEADER || !Accepted(ClassOf(i), vl_Code)) {
    enip_packet_release(p);
    return;
  }
  // Octets beyond the stated length are padding and are cut off.
  p->itsDataLen = vl_Len;
  switch (vl_Code) {
    case CODE_CONF_REQ: ReplyConfigureRequest(i, p, vl_ID, vl_Len); return;
    case CODE_CONF_ACK:
      if (vl_ID == i->itsLastCRID) {
        enip_timer_cancel(&i->itsRestartTimer);
        ChangeState(i, static_cast<AutoState>(StateOf(i) | LCPS_ACK_RCVD));
        enip_ppph_proto_ask_run(&i->itsProtocol);
      }
      break;
    case CODE_CONF_NAK:
    case CODE_CONF_REJ: ManageNakReject(i, p, vl_Code, vl_ID, vl_Len); return;
    case CODE_TERM_REQ: {
      const AutoState c = ClassOf(i);
      enip_ppp_reply(&i->itsProtocol, p, CODE_TERM_ACK, vl_ID, vl_Len - HEADER);
      if (c == AUTO_STARTING || c == AUTO_UP) Fail(i, PPP_CAUSE_PEER_TERMINATE);
      return;
    }
    default: break;
  }
  enip_packet_release(p);
}

}  // namespace

void enip_ipcp_init(TIPCP* i, TPPP* ppp) {
  std::memset(i, 0, sizeof *i);
  i->itsProtocol.itsAuto = TAuto{AUTO_DOWN, IpcpUp, IpcpDown, IpcpRun, IpcpNotification, false};
  i->itsProtocol.itsPPP = ppp;
  i->itsProtocol.itsProto = PPP_IPCP;
  i->itsProtocol.itsReadFrameProc = IpcpFrameRead;
  enip_timer_init(&i->itsRestartTimer, &ppp->itsModule);
}

void enip_ipcp_term(TIPCP*) {}
