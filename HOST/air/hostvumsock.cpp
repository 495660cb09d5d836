// Virtual Um link: the multicast sockets, the ring of datagrams taken each
// frame, the uplink; see hostvumlink.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hostcpu.h"
#include "hostvumlink.h"
#include "hostwall.h"

namespace {

// Carries GSMTAP datagrams between two multicast groups on the loopback interface and the
// handset's radio. Open makes the sockets and hooks Send into o_Um as its sink. Frame then drains
// the downlink socket through a_Ring once per handset frame, offers the datagrams to o_Um and
// feeds the arrivals of the accepted ones to o_Lock. The lock gives back the frame's length and
// the frame number offset by which o_Um places its uplink. A descriptor of -1 marks a closed
// socket.
enum : u16 { FLAG_PCS = 0x8000, FLAG_UPLINK = 0x4000, MAX_CHANNEL = 1023 };

// Reads errno, so it has to run before any call that could change it.
bool Fail(std::string* pp_Error, const char* vp_Step) {
  *pp_Error = std::string(vp_Step) + ": " + std::strerror(errno);
  return false;
}

bool Multicast(const std::string& rp_Group, in_addr* pp_Address) {
  return inet_pton(AF_INET, rp_Group.c_str(), pp_Address) == 1 && IN_MULTICAST(ntohl(pp_Address->s_addr));
}

}  // namespace

// Returns the datagram's length, or 0 with the output untouched when a field is out of range.
u32 hostair_EncodeUplink(const t_air_Uplink& b, u8 (&o)[AIR_GSMTAP_MAX]) {
  const u16 vl_Channel = static_cast<u16>(b.v_Carrier & ~AIR_PCS);
  if (b.v_Length == 0 || b.v_Length > AIR_PDCH_BLOCK || b.v_Tn > 7 || b.v_Fn >= AIR_HYPERFRAME || vl_Channel > MAX_CHANNEL)
    return 0;
  // The flags sit above the ten channel bits: PCS channel 600 (0x0258) becomes 0xC258, sent as C2
  // 58.
  const u16 vl_Arfcn = static_cast<u16>(vl_Channel | FLAG_UPLINK | ((b.v_Carrier & AIR_PCS) ? FLAG_PCS : 0));
  const u8 h[AIR_GSMTAP_HEADER] = {2, 4, 1, b.v_Tn, static_cast<u8>(vl_Arfcn >> 8), static_cast<u8>(vl_Arfcn),
                                   static_cast<u8>(b.v_SignalDbm), 0, static_cast<u8>(b.v_Fn >> 24), static_cast<u8>(b.v_Fn >> 16),
                                   static_cast<u8>(b.v_Fn >> 8), static_cast<u8>(b.v_Fn), b.v_Sub, 0, b.v_SubSlot, 0};
  std::memcpy(o, h, sizeof h);
  std::memcpy(o + AIR_GSMTAP_HEADER, b.a_Data, b.v_Length);
  return AIR_GSMTAP_HEADER + b.v_Length;
}

bool hostair_ParseGroup(const std::string& rp_Text, std::string* pp_Group, u16* pp_Port) {
  const size_t c = rp_Text.rfind(':');
  // At most five digits follow the colon, so the sum below ends at 99999 and cannot overflow
  // before the range check.
  if (c == std::string::npos || c + 1 >= rp_Text.size() || rp_Text.size() - c - 1 > 5) return false;
  u32 vl_Port = 0;
  for (size_t i = c + 1; i < rp_Text.size(); ++i) {
    if (rp_Text[i] < '0' || rp_Text[i] > '9') return false;
    vl_Port = vl_Port * 10 + static_cast<u32>(rp_Text[i] - '0');
  }
  in_addr a{};
  const std::string vl_Group = rp_Text.substr(0, c);
  if (vl_Port < 1 || vl_Port > 65535 || !Multicast(vl_Group, &a)) return false;
  *pp_Group = vl_Group;
  *pp_Port = static_cast<u16>(vl_Port);
  return true;
}

// An earlier link is closed first, even if the new configuration is then refused. On failure both
// sockets are closed and pp_Error names the step.
bool VumLink::Open(const t_air_VumConfig& rp_Config, std::string* pp_Error) {
  Close();
  in_addr vl_Down{}, vl_Up{};
  if (!Multicast(rp_Config.v_DownGroup, &vl_Down) || !Multicast(rp_Config.v_UpGroup, &vl_Up)) {
    *pp_Error = "not an IPv4 multicast group";
    return false;
  }
  in_addr vl_Loopback{};
  vl_Loopback.s_addr = htonl(INADDR_LOOPBACK);
  const int d = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (d < 0) return Fail(pp_Error, "socket");
  // Stored at once, so that Close releases it if a later step fails.
  v_Down = d;
  const int one = 1, zero = 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(rp_Config.v_DownPort);
  sa.sin_addr = vl_Down;  // bound to the group: no other traffic to the port
  ip_mreq m{};
  m.imr_multiaddr = vl_Down;
  m.imr_interface = vl_Loopback;
  const char* vl_Step = nullptr;
  // The chain stops at the first failure, which keeps errno that step's own. SO_REUSEADDR must
  // precede bind to let several processes share the group and port.
  if (setsockopt(d, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0)
    vl_Step = "SO_REUSEADDR";
  else if (setsockopt(d, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero) < 0)
    vl_Step = "IP_MULTICAST_ALL";
  else if (setsockopt(d, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one) < 0)
    vl_Step = "SO_TIMESTAMPNS";
  else if (bind(d, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0)
    vl_Step = "bind";
  else if (setsockopt(d, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) < 0)
    vl_Step = "IP_ADD_MEMBERSHIP";
  if (!vl_Step) {
    // Beyond the system's limit where the process may, else up to it.
    const int vl_Bytes = RECEIVE_BUFFER;
    if (setsockopt(d, SOL_SOCKET, SO_RCVBUFFORCE, &vl_Bytes, sizeof vl_Bytes) < 0)
      setsockopt(d, SOL_SOCKET, SO_RCVBUF, &vl_Bytes, sizeof vl_Bytes);
  }
  if (!vl_Step) {
    v_Up = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    const u8 vl_Ttl = 1;
    if (v_Up < 0)
      vl_Step = "socket";
    else if (setsockopt(v_Up, IPPROTO_IP, IP_MULTICAST_IF, &vl_Loopback, sizeof vl_Loopback) < 0)
      vl_Step = "IP_MULTICAST_IF";
    else if (setsockopt(v_Up, IPPROTO_IP, IP_MULTICAST_TTL, &vl_Ttl, sizeof vl_Ttl) < 0)
      vl_Step = "IP_MULTICAST_TTL";
  }
  if (vl_Step) {
    // Before Close, whose calls may overwrite errno.
    Fail(pp_Error, vl_Step);
    Close();
    return false;
  }
  // Address and port are both kept in network order; Send copies them as they are.
  v_UpAddress = vl_Up.s_addr;
  v_UpPort = htons(rp_Config.v_UpPort);
  o_Um.Configure(rp_Config.a_Carriers);
  o_Um.SetHeard(false);
  // The sink holds a bare pointer to this link, so the object must stay at its address while o_Um
  // can transmit.
  o_Um.SetSink([](void* pp_Link, const t_air_Uplink& rp_Block) { static_cast<VumLink*>(pp_Link)->Send(rp_Block); },
               this);
  o_Lock.Reset();
  v_Received = v_Truncated = v_Sent = v_SendFailures = 0;
  return true;
}

void VumLink::Close() {
  if (v_Down >= 0) close(v_Down);
  if (v_Up >= 0) close(v_Up);
  v_Down = v_Up = -1;
}

// Returns 0 for an empty queue and for an error alike. Each call reuses a_Ring, so the caller must
// finish with one batch before asking for the next.
u32 VumLink::Receive() {
  mmsghdr al_Msgs[RING];
  iovec al_Iov[RING];
  alignas(cmsghdr) u8 al_Control[RING][CMSG_SPACE(sizeof(timespec))];
  for (u32 i = 0; i < RING; ++i) {
    al_Iov[i] = {a_Ring[i].a_Data, DATAGRAM};
    al_Msgs[i] = {};
    al_Msgs[i].msg_hdr.msg_iov = &al_Iov[i];
    al_Msgs[i].msg_hdr.msg_iovlen = 1;
    al_Msgs[i].msg_hdr.msg_control = al_Control[i];
    al_Msgs[i].msg_hdr.msg_controllen = sizeof al_Control[i];
  }
  const int n = recvmmsg(v_Down, al_Msgs, RING, MSG_DONTWAIT, nullptr);
  if (n <= 0) return 0;
  for (int i = 0; i < n; ++i) {
    t_Datagram& d = a_Ring[i];
    d.v_Length = al_Msgs[i].msg_len;
    d.v_Truncated = (al_Msgs[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
    // Zero stands for "no stamp"; Frame then falls back to the frame's start.
    d.v_RealtimeNs = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&al_Msgs[i].msg_hdr); c; c = CMSG_NXTHDR(&al_Msgs[i].msg_hdr, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec t;
      std::memcpy(&t, CMSG_DATA(c), sizeof t);
      d.v_RealtimeNs = static_cast<s64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
  }
  return static_cast<u32>(n);
}

u64 VumLink::Frame(u64 vp_Frame, u64 vp_Ns, s32 vp_ShiftQb) {
  o_Lock.Tick(vp_Frame, vp_Ns);
  o_Lock.SetDelay(vp_ShiftQb * (60000000.0 / 13.0 / static_cast<double>(AIR_QB_FRAME)));
  // The limit is checked between batches, so the last batch may pass it; what remains waits in the
  // socket for the next frame.
  for (u32 vl_Taken = 0; v_Down >= 0 && vl_Taken < PER_FRAME;) {
    const u32 n = Receive();
    if (n == 0) break;
    vl_Taken += n;
    for (u32 i = 0; i < n; ++i) {
      const t_Datagram& d = a_Ring[i];
      ++v_Received;
      if (d.v_Truncated) {
        ++v_Truncated;  // not a block of ours
        continue;
      }
      // Datagrams are still drained and counted during a fade, so none of them turn up late once
      // it ends.
      if (v_Faded) continue;
      if (o_Um.Take(d.a_Data, d.v_Length) != AIR_VUM_TAKEN) continue;
      const u32 vl_Fn = static_cast<u32>(d.a_Data[8]) << 24 | static_cast<u32>(d.a_Data[9]) << 16 |
                        static_cast<u32>(d.a_Data[10]) << 8 | d.a_Data[11];
      // In real time the arrival is the kernel's stamp; else the frame's start.
      const bool vl_Stamped = d.v_RealtimeNs != 0 && hostcpu_IsRealTime();
      o_Lock.Arrival(vl_Fn % AIR_HYPERFRAME, vl_Stamped ? hostcpu_VirtualAtRealtime(d.v_RealtimeNs) : vp_Ns);
    }
  }
  // Length uses up the errors gathered above, so it is called once per frame, after the last
  // Arrival.
  const u64 vl_Length = o_Lock.Length();
  o_Um.SetHeard(o_Lock.Locked());
  o_Um.SetFnOffset(static_cast<s32>(o_Lock.FnOffset()));
  return vl_Length;
}

bool VumLink::Send(const t_air_Uplink& rp_Block) {
  u8 al_Out[AIR_GSMTAP_MAX];
  const u32 n = hostair_EncodeUplink(rp_Block, al_Out);
  if (v_Faded) return false;
  if (n == 0 || v_Up < 0) {
    ++v_SendFailures;
    return false;
  }
  // Recorded before sending: the capture also holds blocks that sendto then fails to deliver.
  hostair_PcapDatagram(al_Out, n, hostcpu_Now());
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = v_UpPort;
  sa.sin_addr.s_addr = v_UpAddress;
  if (sendto(v_Up, al_Out, n, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != static_cast<ssize_t>(n)) {
    ++v_SendFailures;
    return false;
  }
  ++v_Sent;
  return true;
}
