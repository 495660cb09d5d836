// TCP segments for the stack's tests: a scripted peer builds them and reads
// what the handset sent. Test support only.
#pragma once

#include "ipstacktest.h"

namespace tcptest {

using ipdrvtest::Bytes;
using ipdrvtest::kLocal;
using ipdrvtest::kRemote;

// Builds raw IPv4 datagrams around TCP segments and takes the handset's datagrams apart again. A
// test fills a Seg, turns it into bytes with Datagram, and reads the reply through Parse into an
// Out, whose checksumOk tells whether the checksum held.
constexpr u16 kPeerPort = 80;
constexpr u32 kPeerIss = 7000;

struct Seg {
  u32 seq = 0;
  u32 ack = 0;
  u8 flags = TCP_ACK;
  u16 wnd = 65535;
  Bytes data;
  Bytes options;  // multiple of 4
  u16 sport = kPeerPort;
  u16 dport = 0;
};

// An IPv4 datagram carrying the segment, checksums right.
inline Bytes Datagram(const Seg& s, u32 src = kRemote, u32 dst = kLocal) {
  const size_t hdr = 20 + s.options.size();
  Bytes t(hdr + s.data.size());
  c_write_u16(t.data(), s.sport);
  c_write_u16(t.data() + 2, s.dport);
  c_write_u32(t.data() + 4, s.seq);
  c_write_u32(t.data() + 8, s.ack);
  // The header length is stored in 32-bit words: 20 bytes give 0x50, 24 give 0x60.
  t[12] = static_cast<u8>(hdr / 4 << 4);
  t[13] = s.flags;
  c_write_u16(t.data() + 14, s.wnd);
  std::copy(s.options.begin(), s.options.end(), t.begin() + 20);
  std::copy(s.data.begin(), s.data.end(), t.begin() + static_cast<long>(hdr));
  Bytes ph(12);
  c_write_u32(ph.data(), src);
  c_write_u32(ph.data() + 4, dst);
  ph[9] = 6;
  c_write_u16(ph.data() + 10, static_cast<u16>(t.size()));
  ph.insert(ph.end(), t.begin(), t.end());
  // The checksum field is still zero in the summed copy, as TCP's rule asks.
  c_write_u16(t.data() + 16, ipdrvtest::Sum(ph.data(), ph.size()));
  ipdrvtest::Ip ip;
  ip.proto = 6;
  ip.src = src;
  ip.dst = dst;
  return ipdrvtest::Datagram(ip, t);
}

// A segment the handset sent.
struct Out {
  u16 sport, dport;
  u32 seq, ack;
  u8 flags;
  u16 wnd;
  u16 mss = 0;  // from the MSS option
  Bytes data;
  bool checksumOk;
};

inline Out Parse(const Bytes& d) {
  const size_t ihl = (d[0] & 0x0Fu) * 4u;
  const u8* t = d.data() + ihl;
  const size_t len = d.size() - ihl;
  Out o{};
  o.sport = c_read_u16(t);
  o.dport = c_read_u16(t + 2);
  o.seq = c_read_u32(t + 4);
  o.ack = c_read_u32(t + 8);
  o.flags = t[13];
  o.wnd = c_read_u16(t + 14);
  const size_t off = (t[12] >> 4) * 4u;
  // The MSS is found only as the first option; otherwise mss stays 0.
  if (off >= 24 && t[20] == 2 && t[21] == 4) o.mss = c_read_u16(t + 22);
  o.data.assign(t + off, t + len);
  // Summing a segment with its right checksum in place gives 0.
  o.checksumOk = enip_tcph_compute_checksum(d.data(), t, static_cast<u32>(len)) == 0;
  return o;
}

inline Bytes Pattern(size_t n, u8 seed = 0) {
  Bytes b(n);
  // The i / 251 term breaks the 256-byte repeat of i * 7: with seed 0, byte 0 is 0 and byte 256 is
  // 1.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed + i * 7 + i / 251);
  return b;
}

}  // namespace tcptest
