// The IP stack against Linux, on a tun device in a network namespace of the
// test's own, in real time: Linux's ping to the handset (plain, fragmented,
// too large), a UDP echo on the Linux side answering a handset socket, and
// tshark's reading of every datagram the handset sent.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "iptun.h"
#include "ipstack.h"

namespace {

using ipdrvtest::Bytes;
using ipdrvtest::Child;
using ipdrvtest::Spawn;

class TunNet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ipdrvtest::StartStack());
    pcap = std::string("ipstack_net_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pcap";
    tun = std::make_unique<ipdrvtest::TunLink>(pcap);
    if (!tun->Ready()) GTEST_SKIP() << tun->Why();
  }

  static double AverageRtt(const std::string& ping) {
    std::smatch m;
    if (std::regex_search(ping, m, std::regex(R"(= [0-9.]+/([0-9.]+)/)"))) return std::stod(m[1]);
    return -1;
  }

  // tshark's reading of every datagram the handset sent: a 20-byte header,
  // good IP and transport checksums, identifications one apart, nothing
  // malformed. Returns how many there were.
  u32 CheckCapture() {
    Child t = Spawn("tshark -r " + pcap +
                    " -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE"
                    " -d udp.port==9007,data -d udp.port==9999,data"
                    " -Y 'ip.src==192.0.2.1 && !(icmp.type==3)' -T fields -E separator=,"
                    " -e ip.hdr_len -e ip.checksum.status -e udp.checksum.status -e icmp.checksum.status"
                    " -e ip.id -e _ws.malformed 2>/dev/null");
    std::string fields;
    for (;;) {
      char b[4096];
      const ssize_t n = read(t.out, b, sizeof b);
      if (n > 0) {
        fields.append(b, static_cast<size_t>(n));
      } else if (n == 0) {
        break;
      } else {
        usleep(1000);
      }
    }
    ipdrvtest::Stop(t);
    std::istringstream lines(fields);
    std::string line;
    u32 rows = 0;
    long last_id = -1;
    while (std::getline(lines, line)) {
      std::vector<std::string> f;
      std::stringstream ls(line);
      for (std::string x; std::getline(ls, x, ',');) f.push_back(x);
      f.resize(6);
      EXPECT_EQ(f[0], "20") << line;
      EXPECT_EQ(f[1], "1") << "IP checksum: " << line;
      EXPECT_EQ(f[2] + f[3], "1") << "transport checksum: " << line;
      EXPECT_EQ(f[5], "") << "malformed: " << line;
      const long id = f[4].empty() ? -1 : std::stol(f[4], nullptr, 0);
      if (last_id >= 0) {
        EXPECT_EQ(id, (last_id + 1) & 0xFFFF) << line;
      }
      last_id = id;
      ++rows;
    }
    return rows;
  }

  std::string pcap;
  std::unique_ptr<ipdrvtest::TunLink> tun;
};

TEST_F(TunNet, LinuxPingsTheHandset) {
  if (!ipdrvtest::Installed("ping")) GTEST_SKIP() << "ping not installed (iputils-ping)";
  const std::string plain = tun->Run(Spawn("ping -n -c 20 -s 56 -i 0.2 -W 2 192.0.2.1"), 30000);
  EXPECT_NE(plain.find(" 0% packet loss"), std::string::npos) << plain;

  // Linux fragments at its MTU of 1500; the handset reassembles and answers.
  const u16 done = gIP.itsStats16[IPS16_REAS_OK];
  const std::string big = tun->Run(Spawn("ping -n -c 5 -s 2900 -i 0.2 -W 2 192.0.2.1"), 30000);
  EXPECT_NE(big.find(" 0% packet loss"), std::string::npos) << big;
  EXPECT_EQ(gIP.itsStats16[IPS16_REAS_OK], done + 5);

  // Beyond the reassembly buffers: no answer, the drop counted.
  const u16 fails = gIP.itsStats16[IPS16_REAS_FAILS];
  const std::string huge = tun->Run(Spawn("ping -n -c 3 -s 3100 -i 0.2 -W 1 192.0.2.1"), 30000);
  EXPECT_NE(huge.find("100% packet loss"), std::string::npos) << huge;
  EXPECT_GE(gIP.itsStats16[IPS16_REAS_FAILS], fails + 3);
  EXPECT_EQ(enip_packet_in_use(), 0u);

  // Linux's own answer time, by the same ping in the same namespace.
  const std::string own = tun->Run(Spawn("ping -n -c 20 -s 56 -i 0.2 192.0.2.254"), 30000);
  std::printf("average round trip: handset %.3f ms, Linux itself %.3f ms\n", AverageRtt(plain), AverageRtt(own));
  EXPECT_EQ(tun->write_errors, 0u);
  if (!ipdrvtest::Installed("tshark")) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(CheckCapture(), 25u);  // 20 plain answers and 5 reassembled ones
}

TEST_F(TunNet, UdpEchoOnLinuxReturnsEveryDatagram) {
  if (!ipdrvtest::Installed("python3")) GTEST_SKIP() << "python3 not installed";
  Child echo = Spawn(
      "exec python3 -c 'import socket\n"
      "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
      "s.bind((\"192.0.2.254\", 9007))\n"
      "print(\"ready\", flush=True)\n"
      "while True:\n"
      "    d, a = s.recvfrom(65535)\n"
      "    s.sendto(d, a)\n'");
  std::string said;
  tun->Serve(5000, [&] {
    char b[64];
    ssize_t n = read(echo.out, b, sizeof b);
    if (n > 0) said.append(b, static_cast<size_t>(n));
    return said.find("ready") != std::string::npos;
  });
  ASSERT_NE(said.find("ready"), std::string::npos) << said;

  IPSocket h = 0;
  const u16 inst = 0;
  ASSERT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 0, &h, &inst), ENIP_OK);
  const u32 max = tun->peer->Info().itsMTU - 28;
  u32 ok = 0;
  for (u32 i = 0; i < 1000; ++i) {
    const u32 len = 1 + (i * 131) % max;
    Bytes d(len);
    for (u32 k = 0; k < len; ++k) d[k] = static_cast<u8>(i + k * 13);
    ASSERT_EQ(enip_socket_sendto(h, ipdrvtest::kTunLinux, 9007, d.data(), len), ENIP_OK) << i;
    u32 flag = 0;
    tun->Serve(2000, [&] { return enip_socket_is_data_available(h, &flag) == ENIP_OK && flag; });
    u8 buf[1500];
    u32 got = 0, src = 0;
    u16 sport = 0;
    ASSERT_EQ(enip_socket_recvfrom(h, &src, &sport, buf, sizeof buf, &got), ENIP_OK) << "datagram " << i;
    EXPECT_EQ(src, ipdrvtest::kTunLinux);
    EXPECT_EQ(sport, 9007);
    ok += Bytes(buf, buf + got) == d;
  }
  EXPECT_EQ(ok, 1000u);
  const Bytes too_long(max + 1);
  EXPECT_EQ(enip_socket_sendto(h, ipdrvtest::kTunLinux, 9007, too_long.data(), max + 1), ENIP_ERR_MSG_SIZE);

  // A closed port: Linux answers port unreachable.
  const u8 probe[4] = {1, 2, 3, 4};
  ASSERT_EQ(enip_socket_sendto(h, ipdrvtest::kTunLinux, 9999, probe, 4), ENIP_OK);
  tun->Serve(2000, [&] { return gIP.itsSockets[h & 7]->itsLastICMPUnreachableError != ICMP_ERR_NONE; });
  u8 buf[16];
  u32 got = 0;
  EXPECT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, &got), ENIP_ERR_REFUSED);
  ipdrvtest::Stop(echo);

  if (!ipdrvtest::Installed("tshark")) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(CheckCapture(), 1001u);
}

}  // namespace
