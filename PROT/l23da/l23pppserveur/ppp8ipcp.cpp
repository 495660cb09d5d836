// PPP server: IPCP. The PC gets the address and the DNS/NBNS addresses the
// network assigned; compression is rejected.
#include <cstring>

#include "dmm.h"
#include "ppp0int.h"

fsm ipcp_fsm;
ipcp_options ipcp_wantoptions, ipcp_gotoptions, ipcp_allowoptions, ipcp_hisoptions;
// Our own address until another is agreed; ppp_ipcp_init puts it into the want set.
const char k_ppp_DefaultOurAddr[] = "10.64.64.64";

namespace {

enum : u8 { CI_ADDRS = 1, CI_COMPRESSTYPE = 2, CI_ADDR = 3, CI_MS_DNS1 = 129, CI_MS_WINS1 = 130, CI_MS_DNS2 = 131,
            CI_MS_WINS2 = 132 };

ipcp_options& wo = ipcp_wantoptions;
ipcp_options& go = ipcp_gotoptions;
ipcp_options& ao = ipcp_allowoptions;
ipcp_options& ho = ipcp_hisoptions;

// Writes a 6-octet option of type, length and address, and returns the position after it.
u8* PutAddr(u8* p, u8 type, u32 held) {
  p[0] = type;
  p[1] = 6;
  ppp9_16PutAddr(p + 2, held);
  return p + 6;
}

void ipcp_resetci(fsm*) {
  wo.req_addr = wo.neg_addr && ao.neg_addr;
  // Address 0 means not known, so the PC's proposal for that side may be accepted.
  if (wo.ouraddr == 0) wo.accept_local = 1;
  if (wo.hisaddr == 0) wo.accept_remote = 1;
  wo.req_dns1 = wo.req_dns2 = 0;
  go = wo;
}

// 10 octets for the old option with both addresses, 6 for the one with ours alone. This must agree
// with Build.
int ipcp_cilen(fsm*) { return go.neg_addr ? (go.old_addrs ? 10 : 6) : 0; }

int Build(u8* out) {
  u8* p = out;
  if (go.neg_addr) {
    if (go.old_addrs) {
      *p++ = CI_ADDRS, *p++ = 10;
      ppp9_16PutAddr(p, go.ouraddr);
      ppp9_16PutAddr(p + 4, go.hisaddr);
      p += 8;
    } else {
      p = PutAddr(p, CI_ADDR, go.ouraddr);
    }
  }
  return static_cast<int>(p - out);
}

void ipcp_addci(fsm*, u8* out, int* len) {
  u8 tmp[16];
  const int n = Build(tmp);
  if (*len > n) *len = n;
  std::memcpy(out, tmp, static_cast<size_t>(*len));
}

int ipcp_ackci(fsm*, const u8* p, int len) {
  u8 tmp[16];
  const int n = Build(tmp);
  return len == n && std::memcmp(p, tmp, static_cast<size_t>(n)) == 0;
}

// As in LCP, changes are made on a copy and adopted only if the whole list parses and the
// automaton is not open.
int ipcp_nakci(fsm* f, const u8* p, int len) {
  ipcp_options t = go;
  if (go.neg_addr && go.old_addrs && len >= 10 && p[0] == CI_ADDRS && p[1] == 10) {
    const u32 a1 = ppp9_15GetAddr(p + 2), a2 = ppp9_15GetAddr(p + 6);
    // An address from the PC replaces ours only if we are free to take it and it is not 0.
    if (go.accept_local && a1) t.ouraddr = a1;
    if (go.accept_remote && a2) t.hisaddr = a2;
    p += 10, len -= 10;
  } else if (go.neg_addr && !go.old_addrs && len >= 6 && p[0] == CI_ADDR && p[1] == 6) {
    const u32 a = ppp9_15GetAddr(p + 2);
    if (go.accept_local && a) t.ouraddr = a;
    p += 6, len -= 6;
  }
  while (len > 2) {
    const u8 type = p[0], l = p[1];
    if (l < 2 || l > len) return 0;
    // The PC may also propose an address form we did not send. The next request then uses that
    // form.
    if (type == CI_ADDRS && l == 10 && !go.neg_addr) {
      t.neg_addr = 1;
      t.old_addrs = 1;
      const u32 a1 = ppp9_15GetAddr(p + 2), a2 = ppp9_15GetAddr(p + 6);
      if (a1 && go.accept_local) t.ouraddr = a1;
      if (a2 && go.accept_remote) t.hisaddr = a2;
    } else if (type == CI_ADDR && l == 6 && (!go.neg_addr || go.old_addrs)) {
      t.neg_addr = 1;
      t.old_addrs = 0;
      const u32 a = ppp9_15GetAddr(p + 2);
      if (a && go.accept_local) t.ouraddr = a;
    }
    p += l, len -= l;
  }
  if (len != 0) return 0;
  if (f->state != PPP_OPENED) go = t;
  return 1;
}

int ipcp_rejci(fsm* f, const u8* p, int len) {
  ipcp_options t = go;
  if (go.neg_addr && go.old_addrs && len >= 10 && p[0] == CI_ADDRS && p[1] == 10 &&
      ppp9_15GetAddr(p + 2) == go.ouraddr && ppp9_15GetAddr(p + 6) == go.hisaddr) {
    // The old form is the last one tried. After its rejection our request carries no options.
    t.neg_addr = 0;
    p += 10, len -= 10;
  } else if (go.neg_addr && !go.old_addrs && len >= 6 && p[0] == CI_ADDR && p[1] == 6 &&
             ppp9_15GetAddr(p + 2) == go.ouraddr) {
    t.old_addrs = 1;  // the next request names both addresses
    p += 6, len -= 6;
  }
  if (len != 0) return 0;
  if (f->state != PPP_OPENED) go = t;
  return 1;
}

// Naks can be edited inside inp here, because every suggested address takes the same room as the
// one it replaces. Both addresses and name servers are judged, and the kept options are packed at
// ucp.
int ipcp_reqci(fsm*, u8* inp, int* lenp, int reject_if_disagree) {
  int rc = CONFACK;
  u8* ucp = inp;
  u8* next = inp;
  int l = *lenp;
  bool dns_seen = false;
  ho = {};
  while (l) {
    int orc = CONFACK;
    u8* cip = next;
    u8* p = next;
    int cilen;
    if (l < 2 || p[1] < 2 || p[1] > l) {
      orc = CONFREJ;
      cilen = l;
      l = 0;
    } else {
      const u8 citype = p[0];
      cilen = p[1];
      l -= cilen;
      next += cilen;
      switch (citype) {
        case CI_ADDRS: {
          if (!ao.neg_addr || cilen != 10) {
            orc = CONFREJ;
            break;
          }
          // The first address is the PC's own and the second is ours, seen from the PC.
          const u32 a1 = ppp9_15GetAddr(p + 2);
          if (a1 != wo.hisaddr && (a1 == 0 || !wo.accept_remote)) {
            orc = CONFNAK;
            if (!reject_if_disagree) ppp9_16PutAddr(p + 2, wo.hisaddr);
          } else if (a1 == 0 && wo.hisaddr == 0) {
            wo.req_addr = 0;
            orc = CONFREJ;
            break;
          }
          const u32 a2 = ppp9_15GetAddr(p + 6);
          if (a2 != wo.ouraddr) {
            if (a2 == 0 || !wo.accept_local) {
              orc = CONFNAK;
              if (!reject_if_disagree) ppp9_16PutAddr(p + 6, wo.ouraddr);
            } else {
              // The PC's idea of our address is taken over when we have no firm one, and later
              // requests of ours name it.
              go.ouraddr = a2;
            }
          }
          ho.neg_addr = ho.old_addrs = 1;
          ho.hisaddr = a1;
          ho.ouraddr = a2;
          break;
        }
        case CI_ADDR: {
          if (!ao.neg_addr || cilen != 6) {
            orc = CONFREJ;
            break;
          }
          const u32 a = ppp9_15GetAddr(p + 2);
          if (a != wo.hisaddr && (a == 0 || !wo.accept_remote)) {
            orc = CONFNAK;
            // Edited only for a real Nak. When disagreements become Rejects, the option has to go
            // back as received.
            if (!reject_if_disagree) ppp9_16PutAddr(p + 2, wo.hisaddr);
          } else if (a == 0 && wo.hisaddr == 0) {
            wo.req_addr = 0;
            orc = CONFREJ;
            break;
          }
          ho.neg_addr = 1;
          ho.hisaddr = a;
          break;
        }
        case CI_MS_DNS1:
        case CI_MS_DNS2:
        case CI_MS_WINS1:
        case CI_MS_WINS2: {
          const bool dns = citype == CI_MS_DNS1 || citype == CI_MS_DNS2;
          if (dns) dns_seen = true;
          // The comparison serves as index: 0 picks the first server and 1 the second.
          const u32 allowed = dns ? ao.dnsaddr[citype == CI_MS_DNS2] : ao.winsaddr[citype == CI_MS_WINS2];
          // A server we have no address for is rejected, so the PC stops asking for it.
          if (cilen != 6 || allowed == 0) {
            orc = CONFREJ;
          } else if (ppp9_15GetAddr(p + 2) != allowed) {
            orc = CONFNAK;
            if (!reject_if_disagree) ppp9_16PutAddr(p + 2, allowed);
          }
          break;
        }
        default: orc = CONFREJ; break;
      }
    }
    // Once the reply is a Nak or Reject, accepted options are no longer copied into it.
    if (orc == CONFACK && rc != CONFACK) continue;
    if (orc == CONFNAK) {
      if (reject_if_disagree) {
        orc = CONFREJ;
      } else {
        if (rc == CONFREJ) continue;
        if (rc == CONFACK) {
          rc = CONFNAK;
          ucp = inp;  // naks only from now on
        }
      }
    }
    if (orc == CONFREJ && rc != CONFREJ) {
      rc = CONFREJ;
      // Starts the list afresh, dropping Naks and accepted options gathered so far. With a nakked
      // DNS option followed by an unknown one, only the unknown one is returned.
      ucp = inp;
    }
    if (ucp != cip) std::memmove(ucp, cip, static_cast<size_t>(cilen));
    ucp += cilen;
  }
  // The PC named no address, so a Nak asks it to use wo.hisaddr. If nothing else was in dispute,
  // req_addr is cleared so that the same prompt does not repeat until ipcp_resetci sets it again.
  if (rc != CONFREJ && !ho.neg_addr && wo.req_addr && !reject_if_disagree) {
    if (rc == CONFACK) {
      rc = CONFNAK;
      ucp = inp;
      wo.req_addr = 0;
    }
    ucp = PutAddr(ucp, CI_ADDR, wo.hisaddr);
  }
  // Offers both DNS addresses to a PC that did not ask for any. v_nakDnsJustOnce limits this to
  // one attempt, so a PC that ignores the hint can still finish negotiating.
  if (v_Gppp.v_DnsOptionInFirstConfReq && rc != CONFREJ && !reject_if_disagree && !dns_seen &&
      v_Gppp.v_nakDnsJustOnce == 0) {
    if (rc == CONFACK) {
      rc = CONFNAK;
      ucp = inp;
    }
    ucp = PutAddr(ucp, CI_MS_DNS1, ao.dnsaddr[0]);
    ucp = PutAddr(ucp, CI_MS_DNS2, ao.dnsaddr[1]);
    v_Gppp.v_nakDnsJustOnce = 1;
  }
  if (rc != CONFACK) *lenp = static_cast<int>(ucp - inp);
  return rc;
}

void ipcp_up(fsm*) {
  // IPCP can come up many times, but the flow control callback is registered once.
  if (!v_ppp_FlowRegistered) {
    v_ppp_FlowRegistered = true;
    dmm0_3Register(PPP_POOL, ppp4_11DmmFlowControl);
  }
  // A PC that never named its address is given the assigned one.
  if (!ho.neg_addr) ho.hisaddr = wo.hisaddr;
  if (ho.hisaddr == 0) {
    // The automaton has already entered PPP_OPENED when it calls up, so this close sends a
    // Terminate-Request in the normal way.
    ipcp_close("Could not determine remote IP address");
    return;
  }
  if (go.ouraddr == 0) {
    ipcp_close("Could not determine local IP address");
    return;
  }
  // Keeps the agreed address, so a renegotiation starts from it after ipcp_resetci.
  wo.ouraddr = go.ouraddr;
}

// IP is the one network protocol carried, so the link ends together with IPCP.
void ipcp_finished(fsm*) { lcp_close("No network protocols running"); }

// There is no extcode entry, so codes beyond the common ones are answered with a Code-Reject.
const fsm_callbacks ipcp_callbacks = {ipcp_resetci, ipcp_cilen, ipcp_addci, ipcp_ackci, ipcp_nakci,    ipcp_rejci,
                                      ipcp_reqci,   ipcp_up,    nullptr,    nullptr,    ipcp_finished, nullptr,
                                      nullptr,      nullptr,    "IPCP"};

}  // namespace

void ppp_ipcp_init() {
  fsm_init(&ipcp_fsm);
  ipcp_fsm.protocol = PPP_IPCP;
  ipcp_fsm.callbacks = &ipcp_callbacks;
  wo = {};
  ao = {};
  ho = {};
  wo.neg_addr = 1;
  wo.ouraddr = ppp9_8InetAddr(k_ppp_DefaultOurAddr);
  wo.vj_protocol = 45;
  wo.maxslotindex = 15;
  wo.cflag = 1;
  ao.neg_addr = 1;
  ao.maxslotindex = 15;
  ao.cflag = 1;
  go = wo;
  ipcp_fsm.flags = OPT_SILENT;
  // Puts the automaton where fsm_open would take it from PPP_INITIAL. With OPT_SILENT set,
  // ipcp_lowerup then moves it to PPP_STOPPED to wait for the PC's request. Both assignments must
  // follow fsm_init, which resets them.
  ipcp_fsm.state = PPP_STARTING;
}

void ipcp_open() { fsm_open(&ipcp_fsm); }
void ipcp_close(const char* reason) { fsm_close(&ipcp_fsm, reason); }
void ipcp_lowerup() { fsm_lowerup(&ipcp_fsm); }
void ipcp_lowerdown() { fsm_lowerdown(&ipcp_fsm); }
void ipcp_input(const u8* packet, int len) { fsm_input(&ipcp_fsm, packet, len); }
// Handled like a lost lower layer: a PC that does not know IPCP could not answer a
// Terminate-Request either.
void ipcp_protrej() { fsm_lowerdown(&ipcp_fsm); }
