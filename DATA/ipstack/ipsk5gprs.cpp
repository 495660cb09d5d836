// The network driver of a GPRS PDP context (network type 2): outgoing
// packets go to SNDCP as N-PDUs of the context's NSAPI, N-PDUs received for
// it go to the IP module.
#include <cstring>

#include "dmm.h"
#include "ipstack.h"
#include "sndcp.h"

namespace {

// Carries IP packets between the IP module and SNDCP for a GPRS context, without any framing of
// its own. _bsd_sndcp_up builds a driver in a free slot and brings its module up, and
// sndcp_AutoNotifyProc then registers it and stores the port for received packets. Outgoing
// packets enter at itsDriverPort and leave as N-PDU messages; incoming ones are matched by NSAPI
// in SNDCP_RunProc. Dynamic-memory blocks are passed along by pointer where possible, so each path
// must release or hand on its block exactly once.
enum : u8 { SNDCP_FRONT_OVERHEAD = 4, SNDCP_MTU_MARGIN = 9 };
enum : pmerror { SNDCP_NO_SLOT = 2, SNDCP_NOT_UP = 0x2061 };

TSndcpDriver* DriverOf(TModule* m) { return reinterpret_cast<TSndcpDriver*>(m); }

// Without the test of m, a null module would match an empty slot.
u8 SlotOf(const TModule* m) {
  for (u8 d = 0; d < IPSTACK_NB_DRIVERS; ++d)
    if (m && gPPP[d] == m) return d;
  return 0xFF;
}

// Its address also marks GPRS modules in gPPP, which CSD clients share.
pmerror SndcpUp(TAuto* a) { return enip_sndcp_up(enip_module_of(a)); }
void SndcpDown(TAuto* a, bool immediately) { enip_sndcp_down(enip_module_of(a), immediately); }
void SndcpRun(TAuto* a) { enip_sndcp_run(enip_module_of(a)); }

// Resets the slot's records but does not free the driver; callers do that afterwards, when gPPP no
// longer leads to it.
void ClearSlot(u8 d) {
  gPPP[d] = nullptr;
  gPPPLinkConfig[d] = TOSHelpConfig{};
  gIPDriverInfo[d] = TIPDriverInfo{};
  gPPPLocalIP[d] = gPPPRemoteIP[d] = 0;
  gfPPPLinkOpened[d] = false;
  gPPPFailureCause[d] = 0;
  gPPPUsers[d] = 0;
}

// Where an outgoing packet's data can travel as it is: the dynamic-memory
// block that holds it (header-only packets over such a block, and pool-23
// packets), and the data's offset in it; null when it must be copied.
u8* HandOver(TPacket* p, u8* offset) {
  u8* block = nullptr;
  if ((p->itsFlags & PKT_HEADER_ONLY) && p->itsFreeProc == dmm0_5ReleaseMemory && p->itsBuffer != p->itsInlineBuffer)
    block = p->itsBuffer;
  else if (p->itsFlags & PKT_UPLINK)
    block = reinterpret_cast<u8*>(p) - p->itsBlockPad;
  // The offset travels in one octet: data 300 octets into its block cannot be described and is
  // copied instead.
  if (!block || p->itsData < block || p->itsData - block > 0xFF) return nullptr;
  *offset = static_cast<u8>(p->itsData - block);
  return block;
}

}  // namespace

// ---- Module procedures ------------------------------------------------------

void enip_sndcp_init(TModule* m, const char* name, TAutoNotificationProc notify, TPostRunProc postRun,
                     TPacketAvailProc param) {
  enip_module_init(m, name, SndcpUp, SndcpDown, SndcpRun, notify, postRun, param);
}

pmerror enip_sndcp_up(TModule* m) {
  TSndcpDriver* s = DriverOf(m);
  s->itsTxPackets = s->itsRxPackets = s->itsDropped = 0;
  enip_module_change_state(m, AUTO_UP);
  if ((m->itsAuto.itsState & AUTO_CLASS_MASK) != AUTO_UP) return SNDCP_NOT_UP;
  return ENIP_OK;
}

void enip_sndcp_down(TModule* m, bool force) {
  if (!force && (m->itsAuto.itsState & AUTO_CLASS_MASK) == AUTO_UP) enip_module_change_state(m, AUTO_STOPPING);
  enip_module_change_state(m, AUTO_DOWN);
}

void enip_sndcp_run(TModule*) {}

void enip_sndcp_term(TModule* m) { enip_module_term(m); }

// Leaves the DNS, registration and IP port fields alone; sndcp_AutoNotifyProc relies on that for
// the DNS servers it has just restored.
u32 enip_sndcp_fill_ip_driver_info(TModule* m, TIPDriverInfo* info) {
  if ((m->itsAuto.itsState & AUTO_CLASS_MASK) != AUTO_UP) return 0;
  TSndcpDriver* s = DriverOf(m);
  info->itsDriverPort = &s->itsDriverPort;
  info->itsLocalIP = s->itsLocalIP;
  info->itsMTU = s->itsMTU;
  info->itsFrontOverhead = SNDCP_FRONT_OVERHEAD;
  info->itsBackOverhead = 0;
  info->its_ntype = s->its_ntype;
  info->its_nsapi = s->itsNsapi;
  return 1;
}

void enip_sndcp_set_ip_out_port(TModule* m, TPort* port) { DriverOf(m)->itsOutPort = port; }

void sndcp_PostRunProc(TModule* m) { m->itsAuto.itsfRunAgain = false; }

// Up: registered with the IP module (its address and the DNS servers of the
// context's options), the applications told; stopping and down as the
// data-call driver does.
void sndcp_AutoNotifyProc(TAuto* a, AutoNotification n) {
  TModule* m = enip_module_of(a);
  const u8 d = SlotOf(m);
  if (d == 0xFF) return;
  TIPDriverInfo& info = gIPDriverInfo[d];
  if (n == AUTO_NOTIFY_UP) {
    // Saved because the reset below would wipe them; zero becomes ENIP_ADDR_NONE.
    const u32 dns1 = info.itsDNS1, dns2 = info.itsDNS2;
    info = TIPDriverInfo{};
    info.itsDNS1 = dns1 ? dns1 : ENIP_ADDR_NONE;
    info.itsDNS2 = dns2 ? dns2 : ENIP_ADDR_NONE;
    enip_sndcp_fill_ip_driver_info(m, &info);
    // The slot makes the ID unique: slot 1 gives 0x534E0001, used again to unregister.
    info.itsRegistrationID = 0x534E0000u | d;
    gPPPLocalIP[d] = info.itsLocalIP;
    PPP_AutoNotifyProc(m, 1);
    // Open only if registration produced a port, so a failed one is not unregistered later.
    gfPPPLinkOpened[d] = info.itsIPPort != nullptr;
    if (gfPPPLinkOpened[d]) enip_sndcp_set_ip_out_port(m, info.itsIPPort);
  } else {
    if (gfPPPLinkOpened[d]) enip_ip_unregister_driver(info.itsRegistrationID);
    gfPPPLinkOpened[d] = false;
    // From here on received packets are dropped in SNDCP_RunProc.
    enip_sndcp_set_ip_out_port(m, nullptr);
    PPP_AutoNotifyProc(m, n == AUTO_NOTIFY_STOPPING ? 2 : 3);
  }
}

// ---- Data ---------------------------------------------------------------------

void enip_sndcp_ip_frame_read_from_ip(TPort* port, TPacket* p) {
  TSndcpDriver* s = DriverOf(port->itsModule);
  t_sn_NpduReq r{};
  r.v_Nsapi = s->itsNsapi;
  r.v_HeaderCompType = r.v_DataCompType = SN_NOT_COMPRESSED;
  // v_NpduLength has 16 bits; a longer packet would be sent with a wrapped length.
  if (p->itsDataLen == 0 || p->itsDataLen > 0xFFFF) {
    ++s->itsDropped;
    enip_packet_release(p);
    return;
  }
  r.v_NpduLength = static_cast<u16>(p->itsDataLen);
  u8 offset = 0;
  if (u8* block = HandOver(p, &offset)) {
    r.p_NpduPtr = block;
    r.v_NpduOffset = offset;
    // The block now belongs to the message, so p must not be released as well.
    enip_packet_hand_over(p);
  } else {
    // Data in kernel memory or another pool: a pool-23 copy with the same room in front.
    r.v_NpduOffset = SNDCP_FRONT_OVERHEAD;
    // 1000 octets of data take a 1004-octet block, the data starting at offset 4.
    r.p_NpduPtr = static_cast<u8*>(dmm0_4GetMemoryNoTrap(ENIP_POOL_UPLINK, 0, u32{r.v_NpduLength} + r.v_NpduOffset));
    if (!r.p_NpduPtr) {
      ++s->itsDropped;
      enip_packet_release(p);
      return;
    }
    std::memcpy(r.p_NpduPtr + r.v_NpduOffset, p->itsData, r.v_NpduLength);
    enip_packet_release(p);
  }
  ++s->itsTxPackets;
  // A refused message leaves the block with us, whether handed over or copied.
  if (!rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_PPP), rtk_MakeIdentity(0, PROCESS_SN), SN_NPDU_REQ, r))
    dmm0_5ReleaseMemory(r.p_NpduPtr);
}

void SNDCP_RunProc(const t_sn_NpduInd* n) {
  if (!n->p_NpduPtr) return;
  TSndcpDriver* s = nullptr;
  for (TModule* m : gPPP)
    if (m && m->itsAuto.itsUpProc == SndcpUp && DriverOf(m)->itsNsapi == n->v_Nsapi) s = DriverOf(m);
  if (!s || n->v_NpduLength == 0) {
    dmm0_5ReleaseMemory(n->p_NpduPtr);
    return;
  }
  const TSndcpPacket k{n->p_NpduPtr, n->v_NpduLength, n->v_NpduOffset};
  TPacket* p = enip_packet_convert(&s->itsModule, &k, dmm0_5ReleaseMemory);
  // Until conversion succeeds the raw block is released here; afterwards releasing the packet does
  // it.
  if (!p) {
    dmm0_5ReleaseMemory(n->p_NpduPtr);
    return;
  }
  if (!s->itsOutPort) {
    ++s->itsDropped;
    enip_packet_release(p);
    return;
  }
  ++s->itsRxPackets;
  enip_port_send(s->itsOutPort, p);
}

// ---- Socket layer's driver entries ----------------------------------------------

pmerror _bsd_sndcp_up(u32 entry, const t_ipstack_IPNetDesc* desc) {
  u8 d = 0;
  while (d < IPSTACK_NB_DRIVERS && gPPP[d]) ++d;
  if (d == IPSTACK_NB_DRIVERS) return SNDCP_NO_SLOT;
  auto* s = static_cast<TSndcpDriver*>(os_malloc(sizeof(TSndcpDriver)));
  if (!s) return SNDCP_NOT_UP;
  // Zeroing leaves itsOutPort null, which SNDCP_RunProc takes as not registered.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  TModule* m = &s->itsModule;
  enip_sndcp_init(m, "SNDCPInst", sndcp_AutoNotifyProc, sndcp_PostRunProc, nullptr);
  enip_listport_init(&s->itsListPort, m);
  // If a pool packet holds 1400 octets, the MTU is 1400 - 4 - 9 = 1387.
  s->itsMTU = enip_packet_maxdatalen(m, PKT_UPLINK) - SNDCP_FRONT_OVERHEAD - SNDCP_MTU_MARGIN;
  enip_port_init(&s->itsDriverPort, m, enip_sndcp_ip_frame_read_from_ip);
  s->its_ntype = desc->v_Type;
  s->itsNsapi = static_cast<u8>(desc->v_Nsapi);
  m->its_nsapi = s->itsNsapi;
  s->itsUsers = 1;
  s->itsLocalIP = desc->v_LocalAddr;
  TOSHelpConfig& c = gPPPLinkConfig[d];
  c = TOSHelpConfig{};
  // At most 31 characters go into the cleared field, so a terminator always follows.
  std::memcpy(c.itsUserName, desc->a_Username, strnlen(desc->a_Username, sizeof c.itsUserName - 1));
  std::memcpy(c.itsPassword, desc->a_Password, strnlen(desc->a_Password, sizeof c.itsPassword - 1));
  // Set before enip_module_up, because sndcp_AutoNotifyProc ignores a module that SlotOf cannot
  // find.
  gPPP[d] = m;
  gPPPUsers[d] = 1;
  gStackTaskId[entry].ipa_drv_id = d;
  if (enip_module_up(m) == ENIP_OK) return ENIP_OK;
  enip_sndcp_down(m, true);
  ClearSlot(d);
  os_free(s);
  return SNDCP_NOT_UP;
}

pmerror _bsd_sndcp_down(u32 entry) {
  const u16 d = gStackTaskId[entry].ipa_drv_id;
  if (d >= IPSTACK_NB_DRIVERS || !gPPP[d] || gPPP[d]->itsAuto.itsUpProc != SndcpUp) return ENIP_OK;
  TModule* m = gPPP[d];
  // The order matters: the notifications need the slot, and the memory goes last.
  enip_sndcp_down(m, false);
  ClearSlot(d);
  os_free(DriverOf(m));
  PostMessage(PROCESS_PPP, IPSTACK_EV_CLEANUP, 0);
  return ENIP_OK;
}

void ipsk_sndcp_install() {
  ga_bsd_DrvUp[2] = _bsd_sndcp_up;
  ga_bsd_DrvDown[2] = _bsd_sndcp_down;
}
