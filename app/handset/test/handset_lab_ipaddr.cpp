/*
 * Thin wrappers let lab tests drive the firmware's own IP stack: a connect yields a handle that
 * the state, send, receive, shutdown and destroy calls then take. Failures come back as plain
 * values (-1, 0 or 0xFF) rather than as stack result codes. Apart from the sockets, a hook on the
 * kernel's report treatment and a text dump of the stack's counters help explain a failed test.
 */
#include "handset_lab_ipaddr.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>

#include "din3gd.h"
#include "dnr.h"
#include "ipstack.h"
#include "mmsctr.h"
#include "rtkpool.h"

u32 LabIpStackAddress(u16 instance) { return _bsd_GetIpAddress(instance); }

// The request carries only the two pointers, so whatever arg points to must stay valid until fn
// has run.
void LabInMmsTask(void (*fn)(void*), void* arg) {
  t_mmsctr_FreeFuncReq r{};
  r.omh.freeFunc = fn;
  r.p_Object = arg;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_FREE_FUNC_REQ, r);
}

s32 LabSocketConnect(u16 instance, u32 address, u16 port, s32* error) {
  const s32 s = bsd_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, instance);
  if (s < 0) {
    *error = _bsd_getlasterror(instance);
    return -1;
  }
  bsd_sockaddr to{};
  to.family = BSD_AF_INET;
  to.port = port;
  to.address = address;
  if (bsd_connect(static_cast<u32>(s), &to, sizeof to) != 0) {
    *error = _bsd_getlasterror(instance);
    // The error is read before this, so that destroying the socket cannot disturb it; the caller
    // gets no handle to destroy.
    enip_socket_destroy(static_cast<IPSocket>(s));
    return -1;
  }
  *error = 0;
  return s;
}

u8 LabSocketState(s32 socket) {
  // The low three bits of the handle pick one of eight slots, so handles 0x0A and 0x12 both land
  // in slot 2. Comparing the whole handle keeps a later socket in that slot from passing for this
  // one.
  const TIPSocket* p = gIP.itsSockets[static_cast<u32>(socket) & 7];
  return p != nullptr && p->itsHandle == static_cast<IPSocket>(socket) ? p->itsState : 0xFF;
}

u32 LabSocketSend(s32 socket, const u8* data, u32 length) {
  u32 n = 0;
  // A failed send also gives 0, so the caller cannot tell it from nothing taken.
  return enip_socket_send(static_cast<IPSocket>(socket), data, length, &n) == ENIP_OK ? n : 0;
}

u32 LabSocketRecv(s32 socket, u8* buffer, u32 size) {
  u32 n = 0;
  return enip_socket_recv(static_cast<IPSocket>(socket), buffer, size, &n, false) == ENIP_OK ? n : 0;
}

void LabSocketShutdown(s32 socket) { enip_socket_shutdown(static_cast<IPSocket>(socket), 2, 0); }
void LabSocketDestroy(s32 socket) { enip_socket_destroy(static_cast<IPSocket>(socket)); }

s32 LabResolve(const char* name, u16 instance) {
  // Static, so the buffer outlives the call; all queries share it.
  alignas(8) static u8 host[DNR_HOSTENT_BYTES];
  s32 len = 0;
  return bsd_gethostbyname(name, reinterpret_cast<bsd_hostent*>(host), &len, instance, 0);
}

t_OperationType LabDnrNotificationOp() { return DNR_NOTIFICATION_IND; }

namespace {
t_din3_Treatment g_Treatment;
void TraceBlocking(u8 level, u32 code) {
  if (level == DIN_GD_BLOCKING) {
    std::fprintf(stderr, "blocking report %08X at:\n", code);
    void* frames[48];
    // Writes straight to the descriptor without allocating memory, unlike backtrace_symbols.
    backtrace_symbols_fd(frames, backtrace(frames, 48), STDERR_FILENO);
  }
  if (g_Treatment) g_Treatment(level, code);
}
}  // namespace

void LabTraceBlockingReports() {
  // A second installation would save the hook as its own predecessor, and the next report would
  // recurse without end.
  if (p_din3_Treatment == TraceBlocking) return;
  g_Treatment = p_din3_Treatment;
  p_din3_Treatment = TraceBlocking;
}

std::string LabIpStackState() {
  char b[320];
  // Output is cut at 319 characters, losing the tail first.
  std::snprintf(b, sizeof b,
                "ip out %u/%u octets, in %u/%u, ttl drops %u, no if %u; alloc failures general %u uplink %u internal %u; "
                "uplink allowed %d, pool 23 free %u, pool 25 free %u; packets in use %u",
                gIP.itsStats32[IPS32_OUT_DATAGRAMS], gIP.itsStats32[IPS32_OUT_OCTETS], gIP.itsStats32[IPS32_IN_DATAGRAMS],
                gIP.itsStats32[IPS32_IN_OCTETS], gIP.itsStats16[IPS16_OUT_TTL_DROPS], gIP.itsStats16[IPS16_NO_IF],
                ga_enip_PacketAllocFailures[1], ga_enip_PacketAllocFailures[2], ga_enip_PacketAllocFailures[3],
                gfUplinkAllowed ? 1 : 0, Rtk50_13AvailableDynPoolSize(23), Rtk50_13AvailableDynPoolSize(25),
                enip_packet_in_use());
  return b;
}
