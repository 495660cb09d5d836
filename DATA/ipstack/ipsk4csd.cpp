// The network driver of a circuit-switched data call: a PPP client on the
// call's byte stream, registered with the IP layer while its link is up.
#include <cstring>

#include "dsm.h"
#include "ipstack.h"

namespace {

// Runs a PPP client over the byte stream of a data call, one per driver slot. CsdUp takes the
// first slot free in gPPP, opens the link, ties client and stream together and starts the module;
// CsdNotify then follows its state, registering the interface or taking it away. Bytes pass
// through the procedures given to ipsk_csd_set_link or, without them, through DSM, whose link
// event Link_RunProc turns into reading and flow control. The slot index ties the per-driver
// arrays together.
TStreamProc p_CsdRead;
TStreamProc p_CsdWrite;
TStream a_CsdStream[IPSTACK_NB_DRIVERS];
u8 a_CsdReadBuf[IPSTACK_NB_DRIVERS][PPP_STREAM_READ_BUF];
u8 a_CsdWriteBuf[IPSTACK_NB_DRIVERS][PPP_STREAM_WRITE_BUF];
bool a_LinkOpen[IPSTACK_NB_DRIVERS];

// The link's notifications as the socket layer turns them into interface
// events: up registers the interface (its addresses and DNS servers from
// IPCP), stopping records the failure cause.
void CsdNotify(TAuto* a, AutoNotification n) {
  // Works because TAuto opens TModule and TModule opens TPPP, so all three share one address.
  TPPP* ppp = reinterpret_cast<TPPP*>(a);
  TModule* m = &ppp->itsModule;
  const u8 d = PPP_GetInstanceId(m);
  if (d == 0xFF) return;
  if (n == AUTO_NOTIFY_UP) {
    TIPDriverInfo& info = gIPDriverInfo[d];
    info = TIPDriverInfo{};
    enip_ppp_fill_ip_driver_info(ppp, &info);
    info.its_ntype = ppp->its_ntype;
    gPPPLocalIP[d] = enip_ppp_get_local_ip(ppp);
    gPPPRemoteIP[d] = enip_ppp_get_remote_ip(ppp);
    gfPPPLinkOpened[d] = true;
    // info is filled before the link is announced, and itsIPPort is read only after the call.
    PPP_AutoNotifyProc(m, 1);
    ppp->itsPPPIP.itsOutPort = info.itsIPPort;
  } else if (n == AUTO_NOTIFY_STOPPING || n == AUTO_NOTIFY_DOWN) {
    // Stopping and down both come here; the flag lets the driver be unregistered once.
    if (gfPPPLinkOpened[d]) enip_ip_unregister_driver(gIPDriverInfo[d].itsRegistrationID);
    gfPPPLinkOpened[d] = false;
    ppp->itsPPPIP.itsOutPort = nullptr;
    gPPPFailureCause[d] = ppp->itsFailureCause;
    PPP_AutoNotifyProc(m, n == AUTO_NOTIFY_STOPPING ? 2 : 3);
    // The link stays open while stopping and closes at down alone.
    if (n == AUTO_NOTIFY_DOWN && a_LinkOpen[d]) os_link_down(d, &gPPPLinkConfig[d]);
  }
}

// Copies a field of the description with its terminator: false when it has
// none within the field.
bool Terminated(const char* field, u32 size, char* out) {
  // A 32-octet field holds at most 31 characters; at 32 no terminator was found and nothing is
  // copied.
  const size_t n = strnlen(field, size);
  if (n >= size) return false;
  std::memcpy(out, field, n + 1);
  return true;
}

// Every failure after the allocation frees the client and closes the link if it is open, leaving
// the slot free for another try.
pmerror CsdUp(u32 entry, const t_ipstack_IPNetDesc* desc) {
  u8 d = 0;
  while (d < IPSTACK_NB_DRIVERS && gPPP[d]) ++d;
  if (d == IPSTACK_NB_DRIVERS) return 2;  // no translation: socket error 200
  char vl_User[sizeof desc->a_Username], vl_Pass[sizeof desc->a_Password];
  if (!Terminated(desc->a_Username, sizeof desc->a_Username, vl_User) ||
      !Terminated(desc->a_Password, sizeof desc->a_Password, vl_Pass))
    return ENIP_ERR_INVALID_ARG;
  TPPP* ppp = static_cast<TPPP*>(os_malloc(sizeof(TPPP)));
  if (!ppp) return 0x2061;
  enip_ppp_init(ppp, "PPPCInst", CsdNotify, PPP_PostRunProc, nullptr);
  ppp->its_ntype = desc->v_Type;
  TOSHelpConfig& c = gPPPLinkConfig[d];
  os_load_config(nullptr, &c);
  c.itsLinkType = OS_LINK_DSM;
  pmerror e = os_link_up(d, &c, 0);
  if (e == ENIP_OK) e = enip_ppp_set_client_config(ppp, nullptr, 0, c.itsPPPAuth, vl_User, vl_Pass);
  if (e != ENIP_OK) {
    if (a_LinkOpen[d]) os_link_down(d, &c);
    os_free(ppp);
    return e;
  }
  std::memcpy(c.itsUserName, vl_User, sizeof c.itsUserName);
  std::memcpy(c.itsPassword, vl_Pass, sizeof c.itsPassword);
  ppp->its_UpCount = 1;
  TStream* s = &a_CsdStream[d];
  s->itsReadBuf = a_CsdReadBuf[d];
  s->itsWriteBuf = a_CsdWriteBuf[d];
  enip_stream_init(s, p_CsdRead ? p_CsdRead : dsm_link_read, p_CsdWrite ? p_CsdWrite : dsm_link_write);
  ppp->itsLink = s;
  // Entered before enip_module_up, as ipsk_csd_stream and Link_RunProc find a running client only
  // through gPPP.
  gPPP[d] = &ppp->itsModule;
  gPPPUsers[d] = 1;
  gStackTaskId[entry].ipa_drv_id = d;
  enip_module_connect_to_stream(&ppp->itsModule, s);
  const pmerror u = enip_module_up(&ppp->itsModule);
  if (u != ENIP_OK) {
    enip_module_down(&ppp->itsModule, true);
    // CsdNotify may have closed the link during the forced down, hence the test.
    if (a_LinkOpen[d]) os_link_down(d, &c);
    gPPP[d] = nullptr;
    gPPPUsers[d] = 0;
    os_free(ppp);
    return 0x2061;
  }
  return u;
}

// Asks for an orderly end and does not clear the slot itself; an entry without a client counts as
// success.
pmerror CsdDown(u32 entry) {
  const u16 d = gStackTaskId[entry].ipa_drv_id;
  if (d < IPSTACK_NB_DRIVERS && gPPP[d]) enip_module_down(gPPP[d], false);
  return ENIP_OK;
}

}  // namespace

// CsdUp reads these when it sets up a stream, so a change reaches later calls only; null selects
// DSM.
void ipsk_csd_set_link(TStreamProc read, TStreamProc write) {
  p_CsdRead = read;
  p_CsdWrite = write;
}

TStream* ipsk_csd_stream(u8 driver) {
  return driver < IPSTACK_NB_DRIVERS && gPPP[driver] ? &a_CsdStream[driver] : nullptr;
}

void ipsk_csd_install() {
  ga_bsd_DrvUp[1] = CsdUp;
  ga_bsd_DrvDown[1] = CsdDown;
}

// ---- The data services manager's link ---------------------------------------

pmerror os_link_up(u8 driver, TOSHelpConfig* config, u32) {
  if (driver >= IPSTACK_NB_DRIVERS || !config || config->itsLinkType != OS_LINK_DSM) return ENIP_ERR_INVALID_ARG;
  return dsm_link_up(driver);
}

pmerror os_link_down(u8 driver, TOSHelpConfig* config) {
  if (driver >= IPSTACK_NB_DRIVERS || !config || config->itsLinkType != OS_LINK_DSM) return ENIP_ERR_INVALID_ARG;
  return dsm_link_down(driver);
}

pmerror os_link_configure(u8, TOSHelpConfig*) { return ENIP_OK; }

void os_link_flush(u8 driver) {
  if (driver < IPSTACK_NB_DRIVERS && gPPP[driver]) enip_stream_flush(&a_CsdStream[driver]);
}

pmerror dsm_link_up(u8 driver) {
  t_dsm_RegisterReq r{};
  r.v_TimeOut = 100;
  r.v_RegisterType = 0;
  r.v_TaskId = PROCESS_PPP;
  r.v_EventNumber = IPSTACK_EVENT_CSD_LINK;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_PPP), rtk_MakeIdentity(0, PROCESS_DSM), MOBI_DSM_REGISTER_REQ, r);
  t_dsm_StatusParam f{};
  dsm5_02WriteFlow(&f);
  a_LinkOpen[driver] = true;
  return ENIP_OK;
}

pmerror dsm_link_down(u8 driver) {
  a_LinkOpen[driver] = false;
  return ENIP_OK;
}

u32 dsm_link_read(TStream*, u8* buffer, u32 length) {
  // The count is 16 bits wide: 70000 is cut to 65535 where a plain cast would wrap to 4464.
  return dsm3_01ReadData(buffer, static_cast<u16>(length > 0xFFFF ? 0xFFFF : length), DSM_BUFFER_TYPE_DN);
}

u32 dsm_link_write(TStream*, u8* buffer, u32 length) {
  return dsm3_02WriteData(buffer, static_cast<u16>(length > 0xFFFF ? 0xFFFF : length), DSM_BUFFER_TYPE_UP);
}

// Serves the first slot that has both an open link and a client. Reading is signalled even when X
// stops output, since the bit governs our sending alone.
void Link_RunProc() {
  const t_dsm_StatusParam* f = dsm5_01ReadFlow();
  u8 d = 0;
  while (d < IPSTACK_NB_DRIVERS && !(a_LinkOpen[d] && gPPP[d])) ++d;
  if (d == IPSTACK_NB_DRIVERS) return;
  TStream* s = &a_CsdStream[d];
  enip_stream_notify_read_available(s);
  if (f && f->v_X) {
    s->itsFlags |= STREAM_STOPPED;
    return;
  }
  s->itsFlags &= static_cast<u8>(~STREAM_STOPPED);
  if (s->itsWriteEnd > s->itsWriteStart) enip_stream_flush(s);
  // Tested again because the flush may have emptied the buffer; more output is invited only once
  // nothing waits.
  if (s->itsWriteEnd <= s->itsWriteStart) enip_stream_notify_write_available(s);
}
