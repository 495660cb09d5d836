// The socket core: slots and handles, binding and ports, options, and who
// gets the notifications.
#include <gtest/gtest.h>

#include "ipstacktest.h"

namespace {

using namespace ipstacktest;

// Adds nothing to the fixture but a suite name. The tests use the fixture's peer and reach into
// gIP, where a handle's low three bits index itsSockets and the peer's interface sits at index 0.
class Sockets : public IpStack {};

// A handle is a slot number in its low three bits plus a part that changes when the slot is
// reused. That is how a handle kept after destroy is told from the new one in the same slot.
TEST_F(Sockets, EightSlotsAndStaleHandlesAreRefused) {
  std::vector<IPSocket> h;
  u16 inst = 0;
  for (int i = 0; i < 8; ++i) {
    IPSocket s = 0;
    // Even slots get datagram sockets and odd ones stream sockets, so slot 3 changes type when it
    // is refilled below and a mix-up of old and new would show.
    ASSERT_EQ(enip_socket_create(i % 2 ? SOCK_STREAM_TYPE : SOCK_DGRAM_TYPE, 0, &s, &inst), ENIP_OK);
    EXPECT_EQ(s & 7, static_cast<u32>(i));
    h.push_back(s);
  }
  IPSocket s = 0;
  EXPECT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 0, &s, &inst), ENIP_ERR_NO_MEMORY);
  EXPECT_EQ(enip_socket_destroy(h[3]), ENIP_OK);
  ASSERT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 17, &s, &inst), ENIP_OK);
  EXPECT_EQ(s & 7, 3u);
  EXPECT_NE(s, h[3]);
  u8 type = 9;
  EXPECT_EQ(enip_socket_get_type(h[3], &type), ENIP_ERR_BAD_HANDLE);
  EXPECT_EQ(enip_socket_destroy(h[3]), ENIP_ERR_BAD_HANDLE);
  EXPECT_EQ(enip_socket_get_type(s, &type), ENIP_OK);
  EXPECT_EQ(type, SOCK_DGRAM_TYPE);
  u8 proto = 0;
  // Slot 1 was created with protocol 0, which stands for the default of the type: a stream socket
  // reports TCP.
  EXPECT_EQ(enip_socket_get_proto(h[1], &proto), ENIP_OK);
  EXPECT_EQ(proto, IPPROTO_TCP_NUM);
}

TEST_F(Sockets, CreationChecksTypeAndProtocol) {
  IPSocket s = 0;
  u16 inst = 0;
  EXPECT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 0, nullptr, &inst), ENIP_ERR_INVALID_ARG);
  // 6 is TCP and 17 is UDP, so both pairs here are crossed; a protocol other than 0 must fit the
  // type.
  EXPECT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 6, &s, &inst), ENIP_ERR_PROTO);
  EXPECT_EQ(enip_socket_create(SOCK_STREAM_TYPE, 17, &s, &inst), ENIP_ERR_PROTO);
  EXPECT_EQ(enip_socket_create(2, 0, &s, &inst), ENIP_ERR_NOT_SUPPORTED);
  // Stream sockets take no datagram operations.
  ASSERT_EQ(enip_socket_create(SOCK_STREAM_TYPE, 6, &s, &inst), ENIP_OK);
  EXPECT_EQ(enip_socket_sendto(s, kRemote, 9, nullptr, 0), ENIP_ERR_NOT_SUPPORTED);
  EXPECT_EQ(enip_sockh_is_valid(s), ENIP_ERR_NOT_CONNECTED);
  const IPSocket u = UdpSocket();
  EXPECT_EQ(enip_sockh_is_valid(u), ENIP_ERR_PROTO);
  // Adding 8 leaves the slot bits alone and alters only the rest, so the slot is in use but the
  // handle does not match it.
  EXPECT_EQ(enip_sockh_is_valid(u + 8), ENIP_ERR_BAD_HANDLE);
}

TEST_F(Sockets, NothingWhileTheIpModuleIsDown) {
  const IPSocket u = UdpSocket();
  // The socket made before this stays in its slot, but its handle now gives the module's state
  // instead of the ENIP_ERR_PROTO a datagram socket gets while the module is up. Creation reports
  // no memory although slots are free.
  enip_module_change_state(&gIP.itsModule, AUTO_DOWN);
  IPSocket s = 0;
  u16 inst = 0;
  EXPECT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 0, &s, &inst), ENIP_ERR_NO_MEMORY);
  EXPECT_EQ(enip_sockh_is_valid(u), ENIP_ERR_IP_DOWN);
}

TEST_F(Sockets, LoopbackBindingLeavesTheSocketUnboundUntilItsFirstSend) {
  const IPSocket h = UdpSocket();
  ASSERT_EQ(enip_socket_bind(h, ipdrvtest::Addr(127, 0, 0, 1), 7100), ENIP_OK);
  TIPSocket* s = gIP.itsSockets[h & 7];
  // Binding to loopback records just the port. The interface is chosen by the first send, which
  // also sets IPSOCK_AUTO_IF.
  EXPECT_EQ(s->itsIF, nullptr);
  EXPECT_EQ(s->itsLocalPort, 7100);
  ASSERT_EQ(enip_socket_sendto(h, kRemote, 9, reinterpret_cast<const u8*>("x"), 1), ENIP_OK);
  EXPECT_EQ(s->itsIF, &gIP.itsInterfaces[0]);
  EXPECT_TRUE(s->itsIPFlags & IPSOCK_AUTO_IF);
  ASSERT_EQ(peer->sent.size(), 1u);
  // The IP header has no options and takes 20 octets, so the UDP source port starts at offset 20.
  EXPECT_EQ(c_read_u16(peer->sent[0].data() + 20), 7100);
}

TEST_F(Sockets, BindingRules) {
  const IPSocket a = UdpSocket();
  IPSocket t = 0;
  u16 inst = 0;
  ASSERT_EQ(enip_socket_create(SOCK_STREAM_TYPE, 0, &t, &inst), ENIP_OK);
  ASSERT_EQ(enip_socket_bind(a, kLocal, 7000), ENIP_OK);
  // One local port per interface, across UDP and TCP.
  EXPECT_EQ(enip_socket_bind(t, kLocal, 7000), ENIP_ERR_ADDR_IN_USE);
  EXPECT_EQ(gIP.itsSockets[t & 7]->itsIF, nullptr);  // the interface chosen in that call is given up
  EXPECT_EQ(enip_socket_bind(t, kLocal, 7001), ENIP_OK);
  // A bind may repeat what the socket has but not change it: a holds kLocal and 7000, so a new
  // port or another address fails, even with the other argument left at 0.
  EXPECT_EQ(enip_socket_bind(a, 0, 7002), ENIP_ERR_NO_IF);  // has a port already
  EXPECT_EQ(enip_socket_bind(a, kRemote, 0), ENIP_ERR_NO_IF);  // has an interface already
  EXPECT_EQ(enip_socket_bind(a, kLocal, 7000), ENIP_OK);  // the same again
  const IPSocket b = UdpSocket();
  EXPECT_EQ(enip_socket_bind(b, ENIP_ADDR_NONE, 0), ENIP_ERR_INVALID_ARG);
  EXPECT_EQ(enip_socket_bind(b, kRemote, 0), ENIP_ERR_NO_LOCAL_ADDR);
  EXPECT_EQ(enip_socket_bind(b, 0, 7001), ENIP_OK);  // no interface yet: not checked
  // The port check skipped in the previous bind happens now that an interface is named: b's 7001
  // collides with the stream socket t on kLocal.
  EXPECT_EQ(enip_socket_bind(b, kLocal, 0), ENIP_ERR_ADDR_IN_USE);
  EXPECT_EQ(enip_socket_sendto(b, kRemote, 9, nullptr, 0), ENIP_ERR_NO_IF);  // no interface where 7001 is free
}

TEST_F(Sockets, AutomaticPortsStayInRangeAndRunOut) {
  TIPInterface& itf = gIP.itsInterfaces[0];
  EXPECT_GE(itf.itsAutoBindPort, 4096);
  EXPECT_LE(itf.itsAutoBindPort, 8190);
  // The counter is advanced before use: 8189 yields 8190 for the first socket, then wraps to 4096
  // for the second.
  itf.itsAutoBindPort = 8189;
  const IPSocket a = UdpSocket(), b = UdpSocket();
  ASSERT_EQ(enip_socket_sendto(a, kRemote, 9, nullptr, 0), ENIP_OK);
  ASSERT_EQ(enip_socket_sendto(b, kRemote, 9, nullptr, 0), ENIP_OK);
  u16 pa = 0, pb = 0;
  enip_socket_get_local_port(a, &pa);
  enip_socket_get_local_port(b, &pb);
  EXPECT_EQ(pa, 8190);
  EXPECT_EQ(pb, 4096);  // 8191 is never given
  // Every other automatic port taken by sockets of the list.
  std::vector<TIPSocket> fake(4095 - 2);
  // 4096 to 8190 makes 4095 ports. Sockets a and b hold the two ends, so the 4093 records run from
  // 4097 to 8189.
  u16 port = 4097;
  for (TIPSocket& f : fake) {
    f = TIPSocket{};
    f.itsLocalPort = port++;
    DLL_InsTail(&itf.itsSockets, &f);
  }
  const IPSocket c = UdpSocket();
  // The search has to stop after a full round and report the port error. A fixed port that is
  // taken gave ENIP_ERR_NO_IF in BindingRules.
  EXPECT_EQ(enip_socket_sendto(c, kRemote, 9, nullptr, 0), ENIP_ERR_ADDR_IN_USE);
  // The list links the records themselves, so they must come out before the vector is freed. This
  // also frees their ports, and c can send after its failed attempt.
  for (TIPSocket& f : fake) DLL_RemElem(&itf.itsSockets, &f);
  EXPECT_EQ(enip_socket_sendto(c, kRemote, 9, nullptr, 0), ENIP_OK);
  ExpectPoolsFlat();
}

TEST_F(Sockets, OptionsByNumber) {
  const IPSocket h = UdpSocket();
  const u8 ttl = 9, zero = 0, tos = 0x10;
  const u32 yes = 7, no = 0;
  EXPECT_EQ(enip_socket_set_option(h, 0, &ttl, 1), ENIP_OK);
  EXPECT_EQ(enip_socket_set_option(h, 0, &zero, 1), ENIP_ERR_INVALID_ARG);
  // The length must match the option exactly: one octet for 0 and 1, four for the flags.
  EXPECT_EQ(enip_socket_set_option(h, 0, &ttl, 4), ENIP_ERR_INVALID_ARG);
  EXPECT_EQ(enip_socket_set_option(h, 1, &tos, 1), ENIP_OK);
  EXPECT_EQ(enip_socket_set_option(h, 3, &yes, 4), ENIP_OK);
  EXPECT_EQ(enip_socket_set_option(h, 3, &yes, 1), ENIP_ERR_INVALID_ARG);
  EXPECT_EQ(enip_socket_set_option(h, 2, &yes, 4), ENIP_OK);
  EXPECT_EQ(enip_socket_set_option(h, 5, &yes, 4), ENIP_OK);
  EXPECT_EQ(enip_socket_set_option(h, 6, &no, 4), ENIP_OK);
  EXPECT_EQ(enip_socket_set_option(h, 7, &yes, 4), ENIP_ERR_NO_OPTION);
  u8 v[4] = {};
  u32 len = 0;
  EXPECT_EQ(enip_socket_get_option(h, 0, v, 4, &len), ENIP_OK);
  EXPECT_EQ(v[0], 9);
  EXPECT_EQ(len, 1u);
  // Options 2 and 3 were set with 7 and read back as 1, so any nonzero value is stored as true.
  // Option 4 is not set in this test and reads 0.
  const struct {
    u32 option;
    u32 value;
  } bools[] = {{2, 1}, {3, 1}, {4, 0}};
  for (const auto& c : bools) {
    u32 got = 99;
    EXPECT_EQ(enip_socket_get_option(h, c.option, &got, 4, &len), ENIP_OK);
    EXPECT_EQ(got, c.value) << c.option;
    EXPECT_EQ(len, 4u);
  }
  // Options 5 and 6 can be set, as above, but not read.
  EXPECT_EQ(enip_socket_get_option(h, 5, v, 4, &len), ENIP_ERR_NO_OPTION);
  EXPECT_EQ(enip_socket_get_option(h, 6, v, 4, &len), ENIP_ERR_NO_OPTION);
  EXPECT_EQ(enip_socket_set_option(h, 2, &no, 4), ENIP_OK);
  u32 nodelay = 9;
  enip_socket_get_option(h, 2, &nodelay, 4, &len);
  EXPECT_EQ(nodelay, 0u);
  // TTL, TOS and don't-fragment reach the header.
  ASSERT_EQ(enip_socket_sendto(h, kRemote, 9, nullptr, 0), ENIP_OK);
  ASSERT_EQ(peer->sent.size(), 1u);
  // Octet 1 of the IP header is TOS, octets 6 and 7 hold the flags and fragment offset, where
  // 0x4000 is don't-fragment alone, and octet 8 is TTL.
  EXPECT_EQ(peer->sent[0][1], 0x10);
  EXPECT_EQ(c_read_u16(peer->sent[0].data() + 6), 0x4000);
  EXPECT_EQ(peer->sent[0][8], 9);
}

// Claims whatever handle is in slot 1, so the order in which the test below creates its sockets
// decides who is told.
bool ResolverOwns(u32 handle) { return (handle & 7) == 1; }

TEST_F(Sockets, NotificationsGoToTheOwnerTheResolverOrTheManager) {
  enip_sockp_set_resolver_check(ResolverOwns);
  const IPSocket app = UdpSocket(7000);  // slot 0
  const IPSocket dnr = UdpSocket(7001);  // slot 1
  ASSERT_EQ(enip_socket_sendto(app, kRemote, 9, nullptr, 0), ENIP_OK);
  ASSERT_EQ(enip_socket_sendto(dnr, kRemote, 53, nullptr, 0), ENIP_OK);
  PostMessageToApp(IPSTACK_EV_IF_UP, ENIP_SOCKET_NONE, 0, false);
  // Code 7 maps to 0xFF in the table checked below, and 12 lies beyond its ten entries; neither
  // may add a note to the expected list.
  enip_sockh_notification(gIP.itsSockets[0], 7);   // no event
  enip_sockh_notification(gIP.itsSockets[0], 12);  // no event
  enip_sockh_notification(gIP.itsSockets[0], SOCKN_CONNECTED);
  Settle();
  // Notes come in the order they were raised. An event without a socket goes to PROCESS_DCM.
  EXPECT_EQ(g_Notes, (std::vector<Note>{{PROCESS_MMSNET, app, 0, IPSTACK_EV_SENT},
                                        {PROCESS_DNR, dnr, 0, IPSTACK_EV_SENT},
                                        {PROCESS_DCM, ENIP_SOCKET_NONE, 0, IPSTACK_EV_IF_UP},
                                        {PROCESS_MMSNET, app, 0, IPSTACK_EV_CONNECTED}}));
  // The code-to-event map.
  const u8 map[10] = {4, 5, 6, 7, 8, 9, 10, 0xFF, 0xFF, 11};
  for (u8 c = 0; c < 10; ++c) EXPECT_EQ(ar_enip_SockEvent[c], map[c]);
}

TEST_F(Sockets, OnlyInstancesZeroToFourAreTold) {
  const u16 bad = 5;
  IPSocket h = 0;
  // An instance outside the range does not stop creation or sending; only the notification is
  // dropped.
  ASSERT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 0, &h, &bad), ENIP_OK);
  ASSERT_EQ(enip_socket_sendto(h, kRemote, 9, nullptr, 0), ENIP_OK);
  PostMessageToApp(IPSTACK_EV_IF_DOWN, ENIP_SOCKET_NONE, 7, false);
  Settle();
  EXPECT_TRUE(g_Notes.empty());
  EXPECT_TRUE(GdHas(0xDB0300BDu));
  // An unused record has nobody to tell.
  gStackTaskId[2].ipa_pid = 0xFF;
  PostMessageToApp(IPSTACK_EV_DATA, 1, 2, true);
  Settle();
  EXPECT_TRUE(g_Notes.empty());
}

TEST_F(Sockets, AnInterfaceThatGoesTakesItsSocketsAndTheLastOneTakesAll) {
  ipdrvtest::Peer second(ipdrvtest::Addr(192, 0, 2, 2), 1500, 0x2222);
  ASSERT_TRUE(second.registered);
  EXPECT_EQ(second.Info().itsMTU, 1409u);  // lowered to the packet size
  // One socket on each interface and one on neither, to separate losing an interface from losing
  // the last one.
  const IPSocket a = UdpSocket(), b = UdpSocket(), loose = UdpSocket();
  ASSERT_EQ(enip_socket_bind(a, kLocal, 0), ENIP_OK);
  ASSERT_EQ(enip_socket_bind(b, ipdrvtest::Addr(192, 0, 2, 2), 0), ENIP_OK);
  In(ipdrvtest::Datagram(ipdrvtest::Ip{}, ipdrvtest::Udp(kRemote, kLocal, 1, 0, {})));
  second.Unregister();
  u8 t = 0;
  EXPECT_EQ(enip_socket_get_type(b, &t), ENIP_ERR_BAD_HANDLE);
  EXPECT_EQ(enip_socket_get_type(a, &t), ENIP_OK);
  EXPECT_EQ(enip_socket_get_type(loose, &t), ENIP_OK);
  peer->Unregister();
  EXPECT_EQ(enip_socket_get_type(a, &t), ENIP_ERR_BAD_HANDLE);
  // The unbound socket outlived the first removal; it goes now because no interface is left.
  EXPECT_EQ(enip_socket_get_type(loose, &t), ENIP_ERR_BAD_HANDLE);
  EXPECT_EQ(enip_iph_find_IF(kLocal), nullptr);
  ExpectPoolsFlat();
}

}  // namespace

namespace {

using namespace ipstacktest;

TEST_F(Sockets, ADatagramFindsItsSocketByPortAndForTcpByPeer) {
  const IPSocket u = UdpSocket(7000);
  IPSocket t = 0;
  const u16 inst = 0;
  ASSERT_EQ(enip_socket_create(SOCK_STREAM_TYPE, 0, &t, &inst), ENIP_OK);
  ASSERT_EQ(enip_socket_bind(t, kLocal, 7001), ENIP_OK);
  // The peer is written straight into the record, so the lookup can be tried without a handshake.
  TIPSocket* ts = gIP.itsSockets[t & 7];
  ts->itsRemoteIP = kRemote;
  ts->itsRemotePort = 80;
  auto Header = [](u8 proto, u16 sport, u16 dport) {
    ipdrvtest::Ip ip;
    ip.proto = proto;
    // Just the two ports follow the IP header, high octet first: 7000 is 0x1B58 and goes in as
    // 0x1B, 0x58.
    return ipdrvtest::Datagram(ip, {static_cast<u8>(sport >> 8), static_cast<u8>(sport), static_cast<u8>(dport >> 8),
                                    static_cast<u8>(dport)});
  };
  TIPInterface* itf = &gIP.itsInterfaces[0];
  TIPSocket* s = enip_sockh_from_ipheader(itf, false, Header(17, 1, 7000).data());
  ASSERT_EQ(s, gIP.itsSockets[u & 7]);
  // A match comes back with its mutex held, so each successful lookup needs a release before the
  // next one. A null result leaves nothing to release.
  os_release_mutex(s->itsMutex);
  s = enip_sockh_from_ipheader(itf, false, Header(6, 80, 7001).data());
  ASSERT_EQ(s, ts);
  os_release_mutex(s->itsMutex);
  EXPECT_EQ(enip_sockh_from_ipheader(itf, false, Header(6, 81, 7001).data()), nullptr);  // other peer port
  EXPECT_EQ(enip_sockh_from_ipheader(itf, false, Header(6, 1, 7000).data()), nullptr);   // UDP's port
  // What this station sent: the source port is the local one.
  Bytes sent = Header(17, 7000, 9);
  // With the flag true the ports swap roles: source port 7000 is compared with the socket's local
  // port.
  s = enip_sockh_from_ipheader(itf, true, sent.data());
  EXPECT_EQ(s, gIP.itsSockets[u & 7]);
  // EXPECT_EQ lets the test go on after a mismatch, unlike the ASSERT_EQ lines above, so null has
  // to be checked here.
  if (s) os_release_mutex(s->itsMutex);
}

}  // namespace
