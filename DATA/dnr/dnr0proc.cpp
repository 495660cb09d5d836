// The resolver's process and the applications' calls: requests, queries
// over UDP sockets, their timers and answers.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "dnr.h"
#include "trace.h"

// Lookups are answered at once from the localhost entry or the cache; otherwise a slot of
// a_DnrRequest is taken, a cache entry reserved and the query sent. The rest happens in
// dnr0_1TreatEvent: a socket message leads to dnr_read_response, which fills the entry and
// notifies the application, and a timer expiry sends the query again or gives up. The
// applications' calls and the process share GDNR and the request slots, and itsMutex is held
// whenever an entry moves in the cache order. dnr0_0Init has to run first, as lookups are refused
// while there is no cache.
TDNR* GDNR;
t_dnr_Request a_DnrRequest[DNR_NB_REQUESTS];

void dnr_reuse_cache_entry(TDNRCacheEntry* e);
void dnr_invalidate_cache_entry(TDNRCacheEntry* e);
TDNRCacheEntry* dnr_find_cache_entry();

namespace {

enum : u32 {
  GD_BAD_ARGUMENT = 0x3400030Du,
  GD_NO_SLOT_REVERSE = 0x3400040Du,
  GD_NO_MEMORY = 0x3401000Du,
  GD_NO_CACHE_MEMORY = 0x3401050Du,
  GD_NO_CACHE_ENTRY = 0x3401170Du,
  GD_NO_PROCESS_QUERY = 0x340117BDu,
  GD_NO_PROCESS_ANSWER = 0x340114BDu,
  GD_NO_PROCESS_END = 0x340001BDu,
  GD_BAD_TIMER = 0x34000114u,
  GD_BAD_EVENT = 0x34000115u,
  GD_BAD_MESSAGE = 0x34000116u,
  // The low octet is zero to take the socket error or cause added to it: error 201 is reported as
  // 0x340114C9.
  GD_RETRY = 0x34011400u,
};
enum : u32 { NO_SOCKET = 0xFFFFFFFFu, NO_SERVER = 0xFFFFFFFFu, LOCALHOST = 0x7F000001u };
enum : u16 { NO_INSTANCE = 0xFFFF, DNS_PORT = 53 };
enum : s32 { ERR_WOULD_BLOCK = 201, ERR_NO_BUFFER = 213, ERR_UNREACHABLE = 217 };

void Report(u32 code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, code); }

// Both 0 and all ones mean no server, so a caller may pass either as dnsServer to have the
// interface's own server used.
bool ServerKnown(u32 a) { return a != 0 && a != NO_SERVER; }

// Only overwrites the fields: an open socket, a running timer or a reserved entry must have been
// given up before, as dnr_reset_request does.
void ResetSlot(t_dnr_Request& r, u16 id) {
  r.v_DnsServerAddr = NO_SERVER;
  r.v_TimerId = 0;
  r.p_Entry = nullptr;
  r.v_SocketId = NO_SOCKET;
  r.v_AppInstance = NO_INSTANCE;
  r.v_CurrentRetries = 0;
  r.v_RequestId = id;
}

// The slot sits in the high octet and the operation in the low one: slot 3 gives 3 * 256 + 14 =
// 782, which OnTimer splits again.
t_TimerID TimerOf(u32 slot) {
  return rtk_TimerIdentity(0, PROCESS_DNR, static_cast<u16>(slot * 256 + DNR_TIMER_OP));
}

// Tells the application how its request ended.
bool Notify(const t_dnr_Request& r, u8 status, u8 cause, u32 gdCode) {
  const t_ipstack_ProcessId to = _bsd_GetProcessId(r.v_AppInstance);
  if (to.ProcessName == 0) {
    Report(gdCode);
    return false;
  }
  // Zeroed first, so the name copied below stays terminated and a failure carries no address or
  // name.
  t_dnr_NotificationInd sl_Ind{};
  sl_Ind.v_RequestId = r.v_RequestId;
  sl_Ind.v_DnrStatus = status;
  sl_Ind.v_DnrErrorCause = cause;
  if (status == DNR_DONE && r.p_Entry) {
    const TDNRHostent& he = r.p_Entry->itsDNRHE;
    sl_Ind.v_HostAddr = he.itsNbAddr ? he.itsAddr[0] : 0;
    const u32 n = he.itsNamesLen ? static_cast<u32>(strnlen(he.itsNames, he.itsNamesLen)) : 0;
    std::memcpy(sl_Ind.a_HostName, he.itsNames, n < DNR_NAME_MAX ? n : DNR_NAME_MAX - 1);
  }
  return rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_DNR), rtk_MakeIdentity(to.ProcessInst, to.ProcessName),
                     DNR_NOTIFICATION_IND, sl_Ind);
}

// The slot is marked free last, after its socket, entry and timer are given up, because ResetSlot
// wipes the fields that lead to them.
void dnr_reset_request(u32 slot) {
  t_dnr_Request& r = a_DnrRequest[slot];
  if (r.v_SocketId != NO_SOCKET) bsd_close(r.v_SocketId);
  // dnr_read_response clears DNR_CACHE_IN_USE before calling here, so the flag tells a failed
  // request, whose entry is dropped, from an answered one, whose entry stays in the cache.
  if (r.p_Entry && GDNR) {
    os_get_mutex(GDNR->itsMutex);
    // A request that ended without an answer leaves nothing to find.
    if (r.p_Entry->itsFlags & DNR_CACHE_IN_USE) dnr_invalidate_cache_entry(r.p_Entry);
    r.p_Entry->itsFlags &= static_cast<u8>(~DNR_CACHE_IN_USE);
    os_release_mutex(GDNR->itsMutex);
  }
  RtkStopTimer(TimerOf(slot));
  ResetSlot(r, DNR_REQUEST_FREE);
}

// Ends a request with a cause: the application is told, the slot freed.
void EndRequest(u32 slot, u8 cause) {
  // Notify comes first because it needs the slot's application and request id, which the reset
  // wipes.
  Notify(a_DnrRequest[slot], DNR_FAILED, cause, GD_NO_PROCESS_END);
  dnr_reset_request(slot);
}

// The server of the application's interface, asked again.
u8 AskServer(t_dnr_Request& r) {
  const u32 a = _bsd_GetDnsAddress(r.v_AppInstance);
  if (!ServerKnown(a)) return DNR_NO_SERVER;
  // The socket was connected to the former server; dropping it makes dnr_send_query open and
  // connect a new one.
  if (r.v_SocketId != NO_SOCKET) {
    bsd_close(r.v_SocketId);
    r.v_SocketId = NO_SOCKET;
  }
  r.v_DnsServerAddr = a;
  return DNR_DONE;
}

// Sends the stored query; DNR_DONE when sent (the transfer timer runs).
u8 dnr_send_query(u32 slot) {
  t_dnr_Request& r = a_DnrRequest[slot];
  // A second pass happens only after ERR_UNREACHABLE on the first, with the server asked again.
  // The address is built inside the loop so that it picks up the new one.
  for (int vl_Try = 0; vl_Try < 2; ++vl_Try) {
    bsd_sockaddr sl_Addr{};
    sl_Addr.family = BSD_AF_INET;
    sl_Addr.port = DNS_PORT;
    sl_Addr.address = r.v_DnsServerAddr;
    if (r.v_SocketId == NO_SOCKET) {
      const s32 h = bsd_socket(BSD_AF_INET, BSD_SOCK_DGRAM, 0, r.v_AppInstance);
      if (h < 0 || h == 0xFFFF) return DNR_NO_SOCKET;
      r.v_SocketId = static_cast<u32>(h);
      if (bsd_connect(r.v_SocketId, &sl_Addr, sizeof sl_Addr) != 0) return DNR_NO_CONNECT;
    }
    const u8* q = r.p_Entry->itsQueryBuffer;
    const s32 n = bsd_sendto(r.v_SocketId, q + 2, c_read_u16(q), 0, &sl_Addr, sizeof sl_Addr);
    s32 vl_Err = n >= 0 ? 0 : _bsd_getlasterror(r.v_AppInstance);
    if (vl_Err == ERR_UNREACHABLE && vl_Try == 0) {
      const u8 a = AskServer(r);
      if (a != DNR_DONE) return a;
      continue;
    }
    // A lack of buffers passes as sent: the timer started below brings the next attempt.
    if (vl_Err != 0 && vl_Err != ERR_NO_BUFFER) return vl_Err == ERR_UNREACHABLE ? u8{DNR_SOCK_UNREACHABLE} : u8{DNR_NOT_SENT};
    r.v_TimerId = TimerOf(slot);
    RtkStopTimer(r.v_TimerId);
    RtkStartTimer(r.v_TimerId, Rtk06_3DetermineTaskNumber(PROCESS_DNR), DNR_TIMER_TICKS, RTK_TIMER_ONE_SHOT, 0);
    return DNR_DONE;
  }
  return DNR_NOT_SENT;
}

// Starts a request's query: 0 when sent, else 7 (the application was told).
u8 dnr_query(const char* name, u16 type, u32 slot) {
  t_dnr_Request& r = a_DnrRequest[slot];
  u8 vl_Cause = DNR_DONE;
  if (!ServerKnown(r.v_DnsServerAddr)) r.v_DnsServerAddr = _bsd_GetDnsAddress(r.v_AppInstance);
  if (!ServerKnown(r.v_DnsServerAddr)) {
    vl_Cause = DNR_NO_SERVER;
  } else if (!(r.p_Entry = dnr_find_cache_entry())) {
    Report(GD_NO_CACHE_ENTRY);
    vl_Cause = DNR_NO_ENTRY;
  } else if ((vl_Cause = dnr_build_query(r.p_Entry, name, type)) == DNR_DONE && type == DNR_QTYPE_A) {
    const size_t n = std::strlen(name);
    if (n > DNR_NAME_MAX - 1) {
      vl_Cause = DNR_BAD_NAME;
    } else {
      // The asked name becomes the host name now, since the parser does not keep the owner names
      // of address records. A CNAME in the answer later moves it to the aliases.
      std::memcpy(r.p_Entry->itsDNRHE.itsNames, name, n + 1);
      r.p_Entry->itsDNRHE.itsNamesLen = static_cast<u16>(n + 1);
    }
  }
  if (vl_Cause == DNR_DONE) vl_Cause = dnr_send_query(slot);
  if (vl_Cause == DNR_DONE) {
    os_get_mutex(GDNR->itsMutex);
    // The entry is marked valid while still in use. dnr_lookup_cache skips entries in use, so it
    // is not found before the answer is in.
    dnr_reuse_cache_entry(r.p_Entry);
    r.p_Entry->itsFlags |= DNR_CACHE_VALID;
    os_release_mutex(GDNR->itsMutex);
    return 0;
  }
  Notify(r, DNR_FAILED, vl_Cause, GD_NO_PROCESS_QUERY);
  return DNR_FAILED;
}

// Taken slots have the ids 0 to 4, so DNR_REQUEST_FREE, 6, cannot be mistaken for one. The result
// is -1 when all are taken.
int FreeSlot() {
  for (u32 i = 0; i < DNR_NB_REQUESTS; ++i)
    if (a_DnrRequest[i].v_RequestId == DNR_REQUEST_FREE) return static_cast<int>(i);
  return -1;
}

// A request for name or address: the slot taken, the query started.
s32 StartRequest(const char* name, u16 type, u16 appInstance, u32 dnsServer, int slot) {
  // The slot number returned, 0 to 4, is also the request id in the later notification. Results
  // start at DNR_FAILED, 7, so the two ranges do not meet. A failure reaches the application both
  // as a notification and as the return value.
  t_dnr_Request& r = a_DnrRequest[slot];
  ResetSlot(r, static_cast<u16>(slot));
  r.v_AppInstance = appInstance;
  r.v_DnsServerAddr = ServerKnown(dnsServer) ? dnsServer : NO_SERVER;
  if (dnr_query(name, type, static_cast<u32>(slot)) == 0) return slot;
  dnr_reset_request(static_cast<u32>(slot));
  return DNR_FAILED;
}

int SlotOfSocket(u32 socket) {
  // Requests without an open socket hold NO_SOCKET too, and would match it without this test.
  if (socket == NO_SOCKET) return -1;
  for (u32 i = 0; i < DNR_NB_REQUESTS; ++i)
    if (a_DnrRequest[i].v_RequestId != DNR_REQUEST_FREE && a_DnrRequest[i].v_SocketId == socket)
      return static_cast<int>(i);
  return -1;
}

// One more transmission after an unusable answer; the request ends at the
// sixth.
void Retry(u32 slot, bool askServer) {
  // v_CurrentRetries is shared with OnTimer, so timeouts and unusable answers use up the same five
  // retries.
  t_dnr_Request& r = a_DnrRequest[slot];
  if (++r.v_CurrentRetries >= DNR_MAX_RETRIES + 1) {
    tra1_3trace(PROCESS_DNR, "DNR_RETRY_COUNT + 1");
    EndRequest(slot, DNR_NO_ANSWER);
    return;
  }
  if (askServer && AskServer(r) != DNR_DONE) {
    EndRequest(slot, DNR_NO_SERVER);
    return;
  }
  const u8 s = dnr_send_query(slot);
  if (s != DNR_DONE) EndRequest(slot, s);
}

void dnr_read_response(u32 slot) {
  t_dnr_Request& r = a_DnrRequest[slot];
  TBSDBuffer sl_Buf{};
  const s32 n = _bsd_recvudpbuffer(r.v_SocketId, &sl_Buf, 0, nullptr, nullptr);
  if (n < 0) {
    const s32 e = _bsd_getlasterror(r.v_AppInstance);
    if (e == ERR_WOULD_BLOCK || e == ERR_UNREACHABLE) {
      Report(GD_RETRY + static_cast<u32>(e & 0xFF));
      Retry(slot, e == ERR_UNREACHABLE);
    } else {
      EndRequest(slot, DNR_RECEIVE_ERROR);
    }
    return;
  }
  const u8 vl_Result = dnr_parse_response(r.p_Entry, sl_Buf.itsData, static_cast<u32>(n));
  _bsd_releasebuffer(&sl_Buf);
  if (vl_Result == DNR_DONE) {
    // The notification copies from the entry while it is still reserved. Clearing DNR_CACHE_IN_USE
    // before the reset then keeps the entry, which dnr_reset_request would otherwise invalidate.
    const bool vl_Told = Notify(r, DNR_DONE, 0, GD_NO_PROCESS_ANSWER);
    (void)vl_Told;
    os_get_mutex(GDNR->itsMutex);
    dnr_reuse_cache_entry(r.p_Entry);
    r.p_Entry->itsFlags = static_cast<u8>((r.p_Entry->itsFlags | DNR_CACHE_VALID) & ~DNR_CACHE_IN_USE);
    os_release_mutex(GDNR->itsMutex);
    dnr_reset_request(slot);
  } else if (vl_Result == DNR_NAME_ERROR || vl_Result == DNR_SERVER_FAILURE || vl_Result == DNR_NO_USABLE_ANSWER) {
    Report(GD_RETRY + vl_Result);
    Retry(slot, false);
  } else {
    EndRequest(slot, vl_Result);
  }
}

void OnTimer(t_TimerID id) {
  const u16 op = static_cast<u16>(id & 0xFFFF);
  if ((op & 0xFF) != DNR_TIMER_OP) {
    Report(GD_BAD_TIMER);
    return;
  }
  const u32 slot = op >> 8;
  if (slot >= DNR_NB_REQUESTS || a_DnrRequest[slot].v_RequestId == DNR_REQUEST_FREE) return;
  t_dnr_Request& r = a_DnrRequest[slot];
  // Expiries 1 to 5 send again and the sixth ends the request. With no reply at all that makes six
  // transmissions and 6 * 1084 = 6504 ticks of waiting.
  if (++r.v_CurrentRetries > DNR_MAX_RETRIES) {
    tra1_3trace(PROCESS_DNR, "DNR_MAX_RETRIES");
    EndRequest(slot, DNR_NO_ANSWER);
    return;
  }
  const u8 s = dnr_send_query(slot);
  if (s != DNR_DONE) EndRequest(slot, s);
}

void OnMessage(t_MsgHeader* m) {
  if (m->v_OperationType != IPSTACK_NOTIFICATION_IND || m->v_Length < sizeof(t_tcpip_SockNotificationInd)) {
    Report(GD_BAD_MESSAGE);
    return;
  }
  const auto* n = reinterpret_cast<const t_tcpip_SockNotificationInd*>(m);
  if (n->v_Event == IPSTACK_EV_SENT) return;
  if (n->v_Event != IPSTACK_EV_BUFFERS && n->v_Event != IPSTACK_EV_DATA) {
    Report(GD_BAD_EVENT);
    return;
  }
  const int slot = SlotOfSocket(n->v_SocketId);
  if (slot < 0) return;
  // The timer can stop here because each way out of dnr_read_response either ends the request or
  // sends again, which starts it anew.
  RtkStopTimer(TimerOf(static_cast<u32>(slot)));
  dnr_read_response(static_cast<u32>(slot));
}

bool IsOurs(u32 handle) { return dnr0_2IsSocketUsed(handle) != 0; }

void dnr_init() {
  TDNRHostent& h = GDNR->itsLocalhostHE;
  h = TDNRHostent{};
  h.itsNbAddr = 1;
  h.itsAddr[0] = LOCALHOST;
  std::memcpy(h.itsNames, "localhost", 10);
  h.itsNamesLen = 10;
}

// Copes with either allocation having failed, and leaves itsCache null so that Ready refuses
// lookups.
void dnr_cleanup() {
  if (GDNR->itsCache) RtkReleaseMemory(GDNR->itsCache);
  GDNR->itsCache = nullptr;
  if (GDNR->itsMutex) os_destroy_mutex(GDNR->itsMutex);
  GDNR->itsMutex = 0;
}

// Writes each entry in full, so all start neither in use nor valid, with ranks that match their
// positions in itsCacheMRU.
void dnr_reset() {
  for (u32 i = 0; i < DNR_NB_CACHE; ++i) {
    GDNR->itsCache[i] = TDNRCacheEntry{};
    GDNR->itsCache[i].itsMRUIndex = static_cast<u8>(i);
    GDNR->itsCacheMRU[i] = static_cast<u8>(i);
  }
  GDNR->itsQueryID = static_cast<u16>(os_get_tick_count() / 1000u + c_xrand_imp(65535));
}

bool dnr_allocate_memory() {
  GDNR->itsCache = static_cast<TDNRCacheEntry*>(RtkGetMemory(sizeof(TDNRCacheEntry) * DNR_NB_CACHE));
  GDNR->itsMutex = os_create_mutex();
  if (!GDNR->itsCache || !GDNR->itsMutex) {
    Report(GD_NO_CACHE_MEMORY);
    dnr_cleanup();
    return false;
  }
  return true;
}

void dnr1_00InitDnr() {
  // Done before any allocation, so events find free slots even if memory runs out.
  for (u32 i = 0; i < DNR_NB_REQUESTS; ++i) ResetSlot(a_DnrRequest[i], DNR_REQUEST_FREE);
  GDNR = static_cast<TDNR*>(RtkGetMemory(sizeof(TDNR)));
  if (!GDNR) {
    Report(GD_NO_MEMORY);
    return;
  }
  std::memset(static_cast<void*>(GDNR), 0, sizeof(TDNR));
  dnr_init();
  if (dnr_allocate_memory()) dnr_reset();
  enip_sockp_set_resolver_check(IsOurs);
}

bool Ready() { return GDNR && GDNR->itsCache; }

}  // namespace

// ---- Process ---------------------------------------------------------------------

void dnr0_0Init() { dnr1_00InitDnr(); }

const t_OperationDescriptor* dnr0_1TreatEvent(t_RtkObject* o) {
  if (o->v_TypeOfObj == RTK_OBJ_TIMER) {
    OnTimer(o->u_ReceivedObj.v_TimerID);
  } else if (o->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    // The kernel's engine releases the message once this returns.
    OnMessage(o->u_ReceivedObj.p_MessageAddress);
  }
  return nullptr;
}

u32 dnr0_2IsSocketUsed(u32 socket) { return SlotOfSocket(socket) >= 0 ? 1u : 0u; }

// ---- The applications' calls --------------------------------------------------------

s32 bsd_gethostbyname(const char* name, bsd_hostent* host, s32* hostLen, u16 appInstance, u32 dnsServer) {
  // hostLen is only written, so the caller must provide DNR_HOSTENT_BYTES (364) octets at host
  // whatever it held.
  if (!name || !*name || !host || !hostLen || !Ready()) {
    Report(GD_BAD_ARGUMENT);
    return DNR_BAD_ARGUMENT;
  }
  *hostLen = DNR_HOSTENT_BYTES;
  if (std::strlen(name) == 9 && strncasecmp(name, "localhost", 9) == 0) {
    dnr_fill_user_buffer(&GDNR->itsLocalhostHE, host);
    return DNR_DONE;
  }
  if (TDNRCacheEntry* e = dnr_lookup_cache(name, DNR_QTYPE_A)) {
    dnr_fill_user_buffer(&e->itsDNRHE, host);
    return DNR_DONE;
  }
  const int slot = FreeSlot();
  if (slot < 0) {
    Report(GD_BAD_ARGUMENT);
    return DNR_BAD_ARGUMENT;
  }
  // A slot number tells the caller to wait for the notification. host is not filled on this path;
  // a later call can be served from the cache.
  return StartRequest(name, DNR_QTYPE_A, appInstance, dnsServer, slot);
}

s32 bsd_gethostbyaddr(const u8* addr, s32 len, s32 type, bsd_hostent* host, s32* hostLen, u16 appInstance,
                      u32 dnsServer) {
  if (!addr || len != 4 || type != 1 || !host || !hostLen || !Ready()) return DNR_FAILED;
  *hostLen = DNR_HOSTENT_BYTES;
  // The whole 127 block counts as local, not just 127.0.0.1.
  if (addr[0] == 127) {
    dnr_fill_user_buffer(&GDNR->itsLocalhostHE, host);
    return DNR_DONE;
  }
  char* n = GDNR->itsLookupBuffer;
  std::snprintf(n, sizeof GDNR->itsLookupBuffer, "%u.%u.%u.%u.in-addr.arpa", addr[3], addr[2], addr[1], addr[0]);
  if (TDNRCacheEntry* e = dnr_lookup_cache(n, DNR_QTYPE_PTR)) {
    dnr_fill_user_buffer(&e->itsDNRHE, host);
    return DNR_DONE;
  }
  const int slot = FreeSlot();
  if (slot < 0) {
    Report(GD_NO_SLOT_REVERSE);
    return DNR_FAILED;
  }
  return StartRequest(n, DNR_QTYPE_PTR, appInstance, dnsServer, slot);
}

s32 bsd_gethostname(char* name, s32* len) {
  if (!name || !len) return DNR_FAILED;
  // Ten octets with the terminator, so name must have room for them; len is not consulted
  // beforehand.
  std::memcpy(name, "localhost", 10);
  *len = 10;
  return DNR_DONE;
}

void dnr_SetDnsAddress(u16 appInstance, const u8* dns1, const u8* dns2) {
  if (appInstance >= IPSTACK_NB_APPL || !dns1 || !dns2) return;
  os_get_mutex(gStackMutex);
  TIPDriverInfo& d = gIPDriverInfo[gStackTaskId[appInstance].ipa_drv_id % IPSTACK_NB_DRIVERS];
  // Servers already known are kept: the new pair is stored only when neither is set.
  if (!ServerKnown(d.itsDNS1) && !ServerKnown(d.itsDNS2)) {
    d.itsDNS1 = c_read_u32(dns1);
    d.itsDNS2 = c_read_u32(dns2);
  }
  tra1_3trace(PROCESS_DNR, "DNS servers %08X %08X", static_cast<unsigned>(d.itsDNS1), static_cast<unsigned>(d.itsDNS2));
  os_release_mutex(gStackMutex);
}

void dnr_SetNextDnsAddress(u16 appInstance) {
  if (appInstance >= IPSTACK_NB_APPL) return;
  os_get_mutex(gStackMutex);
  TIPDriverInfo& d = gIPDriverInfo[gStackTaskId[appInstance].ipa_drv_id % IPSTACK_NB_DRIVERS];
  const u32 a = d.itsDNS1;
  d.itsDNS1 = d.itsDNS2;
  d.itsDNS2 = a;
  os_release_mutex(gStackMutex);
}
