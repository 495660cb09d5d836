// The resolver on the IP stack with a test driver as its network: queries
// as they leave, answers as a DNS server gives them, timers on kernel ticks,
// DNR_NOTIFICATION_IND as the application gets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "dnr.h"
#include "ipdrvtest.h"
#include "rtktestcore.h"

namespace {

using ipdrvtest::Addr;
using ipdrvtest::Bytes;
using ipdrvtest::kLocal;

constexpr u32 kServer1 = Addr(192, 0, 2, 53), kServer2 = Addr(192, 0, 2, 54);

// One notification as the application got it: the receiver's process and instance and the length
// from the message header, then a copy of the whole message.
struct Ind {
  u8 to, instance;
  u16 length;
  t_dnr_NotificationInd body;
};
std::vector<Ind> g_Inds;

const t_OperationDescriptor* App(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == DNR_NOTIFICATION_IND) {
    Ind i{rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Receiver), m->v_Length, {}};
    // Copied by the size of the structure, not by v_Length, which is kept apart so that a test can
    // check it. The message itself is gone after the return.
    std::memcpy(&i.body, m, sizeof i.body);
    g_Inds.push_back(i);
  }
  return nullptr;  // the engine releases the message
}

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

// A query as it left: the server it was sent to, the resolver's own port, to which the answer must
// go, and the DNS message without its IP and UDP headers.
struct Query {
  u32 server;
  u16 port;
  Bytes dns;
};

// Host entries live below 4 GiB, as firmware buffers do.
alignas(8) u8 g_Host[DNR_HOSTENT_BYTES];
bsd_hostent* Host() { return reinterpret_cast<bsd_hostent*>(g_Host); }

// Turns a dotted name into its DNS form, each label behind its length and a zero octet at the end.
// "a.test" becomes 1 'a' 4 't' 'e' 's' 't' 0, 8 octets. Lengths are not checked against the limit
// of 63, so callers must pass labels that fit.
Bytes Name(const std::string& dotted) {
  Bytes b;
  size_t p = 0;
  while (p < dotted.size()) {
    size_t e = dotted.find('.', p);
    if (e == std::string::npos) e = dotted.size();
    b.push_back(static_cast<u8>(e - p));
    b.insert(b.end(), dotted.begin() + static_cast<long>(p), dotted.begin() + static_cast<long>(e));
    p = e + 1;
  }
  b.push_back(0);
  return b;
}

// Network order, highest octet first: 0x0A010101 gives 10, 1, 1, 1.
Bytes Be32(u32 v) { return {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)}; }

// A resource record: owner (a pointer to the question by default), type,
// class 1, TTL, data.
Bytes Record(u16 type, u32 ttl, const Bytes& data, const Bytes& owner = {0xC0, 0x0C}) {
  // The default owner, 0xC0 0x0C, is a compression pointer to offset 12, where the question's name
  // starts right behind the 12-octet header. With it an A record takes 2 + 2 + 2 + 4 + 2 + 4 = 16
  // octets, a size the parser tests build on.
  Bytes r = owner;
  r.insert(r.end(), {static_cast<u8>(type >> 8), static_cast<u8>(type), 0, 1});
  const Bytes t = Be32(ttl);
  r.insert(r.end(), t.begin(), t.end());
  r.push_back(static_cast<u8>(data.size() >> 8));
  r.push_back(static_cast<u8>(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// The response to a query: its question echoed, the records behind it.
Bytes Response(const Bytes& query, u8 rcode, const std::vector<Bytes>& answers) {
  // Starting from the query keeps its identifier in octets 0 and 1, without which the parser
  // rejects the response.
  Bytes r = query;
  // The top bit of octet 2 marks a response; the other flags stay as the query had them.
  r[2] |= 0x80;
  r[3] = static_cast<u8>(0x80 | rcode);
  r[6] = 0;
  // Only the low octet of the answer count is filled, which is enough for up to 255 records. The
  // count is the number of records passed, so tests that want a wrong count patch octet 7
  // afterwards.
  r[7] = static_cast<u8>(answers.size());
  for (const Bytes& a : answers) r.insert(r.end(), a.begin(), a.end());
  return r;
}

// Runs the resolver with a test driver in place of a network. A test calls Lookup, takes the
// datagrams that left with Queries, feeds a reply back with Answer and then reads g_Inds. Time
// passes only through Tick, so timeouts and cache expiry are exact and need no waiting.
class Dnr : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ipdrvtest::StartStack());
    g_Inds.clear();
    std::vector<u8> tasks;
    using Fn = const t_OperationDescriptor* (*)(t_RtkObject*);
    for (auto [p, f] : {std::pair<u8, Fn>{PROCESS_DNR, dnr0_1TreatEvent}, std::pair<u8, Fn>{PROCESS_MMSNET, App},
                        std::pair<u8, Fn>{PROCESS_DCM, Sink}}) {
      rtktest_HostFunction(p, f);
      const u8 t = rtktest_TaskOf(p);
      // Two processes may run in the same task, which must be spawned only once.
      if (std::find(tasks.begin(), tasks.end(), t) == tasks.end()) tasks.push_back(t);
    }
    for (u8 t : tasks)
      rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
    dnr0_0Init();
    ASSERT_NE(GDNR, nullptr);
    _IPApplTaskDB& e = gStackTaskId[0];
    e.ipa_ntype = 2;
    e.ipa_pid = PROCESS_MMSNET;
    // A nonzero instance, so that a test can tell whether the notification went to the registered
    // instance or just to instance 0.
    e.ipa_app_iid = 3;
    e.ipa_dcm_pid = PROCESS_DCM;
    e.ipa_dcm_iid = 0;
    e.ipa_drv_id = 0;
    peer = std::make_unique<ipdrvtest::Peer>(kLocal);
    ASSERT_TRUE(peer->registered);
    gIPDriverInfo[0].itsDNS1 = kServer1;
    // With no second server, every query goes to kServer1 unless a test changes this.
    gIPDriverInfo[0].itsDNS2 = ENIP_ADDR_NONE;
  }

  static void Settle() {
    // What a task handles can give the stack more to do, and the reverse, so the two run in turn
    // for a few rounds instead of once.
    for (int i = 0; i < 3; ++i) {
      ipdrvtest::Pump();
      rtktest_RunUntilIdle();
    }
  }

  // Kernel ticks of 9.23 ms, each expiry handled.
  static void Tick(u32 n) {
    // Tasks run after every single tick, so a timer started on an expiry counts from that tick and
    // not from the end of the whole batch.
    for (u32 i = 0; i < n; ++i) {
      RtkEnterRegion();
      Rtk8_TimerHandler();
      RtkLeaveRegion();
      rtktest_RunUntilIdle();
    }
    Settle();
  }

  // DNS queries sent since the last look.
  std::vector<Query> Queries() {
    std::vector<Query> q;
    // seen_ also moves past datagrams that are not queries, so each datagram is looked at once and
    // a second call returns only what was sent in between.
    for (; seen_ < peer->sent.size(); ++seen_) {
      const Bytes& d = peer->sent[seen_];
      // 28 octets are the smallest IP header, 20, plus the UDP header, 8. Octet 9 is the IP
      // protocol, and 17 is UDP.
      if (d.size() < 28 || d[9] != 17) continue;
      // The low four bits count words of 4 octets: 0x45 gives 5 * 4 = 20. The UDP header starts
      // there, with the source port first and the destination port 2 octets on.
      const u32 ihl = (d[0] & 0x0F) * 4u;
      EXPECT_EQ(c_read_u16(&d[ihl + 2]), 53);
      q.push_back({c_read_u32(&d[16]), c_read_u16(&d[ihl]), Bytes(d.begin() + ihl + 8, d.end())});
    }
    return q;
  }

  // Sends the reply from the queried server's port 53 to the port the query came from. A failed
  // ASSERT leaves only this function, so the calling test goes on.
  void Answer(const Query& q, const Bytes& dns) {
    ipdrvtest::Ip h;
    h.src = q.server;
    h.dst = kLocal;
    ASSERT_TRUE(peer->Deliver(ipdrvtest::Datagram(h, ipdrvtest::Udp(q.server, kLocal, 53, q.port, dns))));
    Settle();
  }

  // Looks a name up in the shared buffer and lets the query leave before returning, so Queries can
  // be called directly afterwards. The result is a request number when a query is under way, or a
  // DNR_ code.
  s32 Lookup(const char* name, u32 server = 0) {
    s32 len = 0;
    const s32 r = bsd_gethostbyname(name, Host(), &len, 0, server);
    // The length is set even when the lookup fails or is still waiting for its answer; only a
    // refused argument is exempt from the check.
    if (r != DNR_BAD_ARGUMENT) {
      EXPECT_EQ(len, 364);
    }
    Settle();
    return r;
  }

  std::unique_ptr<ipdrvtest::Peer> peer;
  size_t seen_ = 0;
};

TEST_F(Dnr, LocalhostInAnyCaseAtOnceAndWithADotQueried) {
  for (const char* n : {"localhost", "LOCALHOST", "LocalHost"}) {
    // Cleared each time, so that the entry of the previous spelling can't satisfy the checks.
    std::memset(g_Host, 0, sizeof g_Host);
    EXPECT_EQ(Lookup(n), DNR_DONE) << n;
    EXPECT_EQ(dnr_HostAddr(Host(), 0), 0x7F000001u);
    EXPECT_STREQ(dnr_HostName(Host()), "localhost");
    EXPECT_EQ(dnr_HostAddr(Host(), 1), 0u);
    EXPECT_EQ(Host()->h_addrtype, 1);
    EXPECT_EQ(Host()->h_length, 4);
  }
  // The documented layout: lists and names inside the caller's buffer.
  EXPECT_EQ(Host()->h_name, rtk_PtrToU32(g_Host + 64));
  EXPECT_EQ(Host()->h_addr_list, rtk_PtrToU32(g_Host + 16));
  EXPECT_EQ(Host()->h_aliases, rtk_PtrToU32(g_Host + 52));
  EXPECT_TRUE(Queries().empty());
  // With a dot at the end the text no longer equals "localhost", so it is asked like other names.
  // The dot adds no label, so the question is the same as for the name without it.
  EXPECT_EQ(Lookup("localhost."), 0);
  auto q = Queries();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(Bytes(q[0].dns.begin() + 12, q[0].dns.end()), [] {
    Bytes b = Name("localhost");
    b.insert(b.end(), {0, 1, 0, 1});
    return b;
  }());
  char name[16];
  s32 len = 0;
  EXPECT_EQ(bsd_gethostname(name, &len), DNR_DONE);
  EXPECT_STREQ(name, "localhost");
  // Nine characters and the terminating zero.
  EXPECT_EQ(len, 10);
  EXPECT_EQ(bsd_gethostname(nullptr, &len), DNR_FAILED);
}

TEST_F(Dnr, QueryAnswerNotificationAndCache) {
  ASSERT_EQ(Lookup("a.test"), 0);
  auto q = Queries();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].server, kServer1);
  const Bytes& m = q[0].dns;
  ASSERT_GE(m.size(), 12u);
  // Of the flags, only "recursion desired" is set.
  EXPECT_EQ(c_read_u16(&m[2]), 0x0100);
  // One question, and no answer, authority or additional records.
  EXPECT_EQ(Bytes(m.begin() + 4, m.begin() + 12), (Bytes{0, 1, 0, 0, 0, 0, 0, 0}));
  Bytes question = Name("a.test");
  question.insert(question.end(), {0, 1, 0, 1});
  EXPECT_EQ(Bytes(m.begin() + 12, m.end()), question);
  // The socket counts as the resolver's own while request 0 waits for its answer.
  EXPECT_TRUE(dnr0_2IsSocketUsed(a_DnrRequest[0].v_SocketId));
  EXPECT_FALSE(dnr0_2IsSocketUsed(0xFFFFFFFFu));

  Answer(q[0], Response(m, 0, {Record(1, 2, Be32(Addr(10, 1, 1, 1)))}));
  ASSERT_EQ(g_Inds.size(), 1u);
  // The stack's notification was released once, by the kernel's engine.
  EXPECT_TRUE(rtktest_Reports().empty()) << rtktest_Reports().size() << " kernel errors";
  const Ind& i = g_Inds[0];
  EXPECT_EQ(i.to, PROCESS_MMSNET);
  EXPECT_EQ(i.instance, 3);
  EXPECT_EQ(i.length, 316);
  EXPECT_EQ(i.body.v_RequestId, 0);
  EXPECT_EQ(i.body.v_DnrStatus, DNR_DONE);
  EXPECT_EQ(i.body.v_DnrErrorCause, 0);
  EXPECT_EQ(i.body.v_HostAddr, Addr(10, 1, 1, 1));
  EXPECT_STREQ(reinterpret_cast<const char*>(i.body.a_HostName), "a.test");
  // The slot is given back with the notification, which is why later lookups can get number 0
  // again.
  EXPECT_EQ(a_DnrRequest[0].v_RequestId, DNR_REQUEST_FREE);

  // Within the TTL: from the cache, nothing sent.
  std::memset(g_Host, 0, sizeof g_Host);
  EXPECT_EQ(Lookup("a.test"), DNR_DONE);
  EXPECT_EQ(dnr_HostAddr(Host(), 0), Addr(10, 1, 1, 1));
  EXPECT_STREQ(dnr_HostName(Host()), "a.test");
  EXPECT_TRUE(Queries().empty());
  // The name is compared exactly.
  EXPECT_EQ(Lookup("A.test"), 0);
  // This query is left unanswered on purpose and keeps request 0 busy.
  EXPECT_EQ(Queries().size(), 1u);
  // After the TTL of 2 s: a new query.
  Tick(3000 * 1000 / 9230);
  // The new lookup gets 1 because "A.test" still holds 0. The 325 ticks make about 3 s, past the
  // TTL but too short for "A.test" to be sent again, so the one query counted below is the new
  // one.
  EXPECT_EQ(Lookup("a.test"), 1);
  EXPECT_EQ(Queries().size(), 1u);
}

TEST_F(Dnr, CnameChainKeepsTheQueriedNameAsAlias) {
  ASSERT_EQ(Lookup("c.test"), 0);
  auto q = Queries();
  ASSERT_EQ(q.size(), 1u);
  // c.test CNAME a.test; a.test A 10.1.1.1 (the owner points at the CNAME's data).
  const Bytes cname = Record(5, 600, Name("a.test"));
  // The offset of the CNAME's data in the response. The query takes 12 + 8 + 4 = 24 octets and the
  // CNAME record 20, of which the last 8 are the name: 24 + 20 - 8 = 36. The owner of the A record
  // is then 0xC0 0x24.
  const u16 target = static_cast<u16>(q[0].dns.size() + cname.size() - Name("a.test").size());
  const Bytes a = Record(1, 600, Be32(Addr(10, 1, 1, 1)), {static_cast<u8>(0xC0 | target >> 8), static_cast<u8>(target)});
  Answer(q[0], Response(q[0].dns, 0, {cname, a}));
  ASSERT_EQ(g_Inds.size(), 1u);
  EXPECT_EQ(g_Inds[0].body.v_HostAddr, Addr(10, 1, 1, 1));
  EXPECT_STREQ(reinterpret_cast<const char*>(g_Inds[0].body.a_HostName), "a.test");
  // The cache is searched by the name that was asked, although the entry now carries a.test as its
  // host name and c.test as an alias.
  EXPECT_EQ(Lookup("c.test"), DNR_DONE);
  EXPECT_STREQ(dnr_HostName(Host()), "a.test");
  ASSERT_NE(dnr_HostAlias(Host(), 0), nullptr);
  EXPECT_STREQ(dnr_HostAlias(Host(), 0), "c.test");
  EXPECT_EQ(dnr_HostAlias(Host(), 1), nullptr);
}

TEST_F(Dnr, NoAnswerSixTransmissionsThenCode11) {
  ASSERT_EQ(Lookup("quiet.test"), 0);
  EXPECT_EQ(Queries().size(), 1u);
  // The first transmission was counted above, so five repeats make six.
  for (int k = 1; k <= 5; ++k) {
    // A kernel timer of n ticks fires at the tick after its count.
    Tick(DNR_TIMER_TICKS);
    EXPECT_TRUE(Queries().empty()) << k;
    // The repeat must come at exactly this tick: none after DNR_TIMER_TICKS, one after a single
    // tick more.
    Tick(1);
    auto q = Queries();
    ASSERT_EQ(q.size(), 1u) << k;
    EXPECT_EQ(q[0].server, kServer1);
  }
  EXPECT_TRUE(g_Inds.empty());
  // The sixth transmission gets its full waiting time too. Only when that runs out is the failure
  // reported, without a seventh query.
  Tick(DNR_TIMER_TICKS + 1);
  EXPECT_TRUE(Queries().empty());
  ASSERT_EQ(g_Inds.size(), 1u);
  EXPECT_EQ(g_Inds[0].body.v_DnrStatus, DNR_FAILED);
  EXPECT_EQ(g_Inds[0].body.v_DnrErrorCause, DNR_NO_ANSWER);
  EXPECT_EQ(g_Inds[0].body.v_HostAddr, 0u);
  EXPECT_EQ(a_DnrRequest[0].v_RequestId, DNR_REQUEST_FREE);
  // Nothing of the failed query is found later.
  EXPECT_EQ(Lookup("quiet.test"), 0);
}

TEST_F(Dnr, NameErrorAskedAgainUntilTheSixthTransmission) {
  ASSERT_EQ(Lookup("nx.test"), 0);
  // No ticks pass here: each name error makes the resolver send the next query at once, and the
  // following round picks it up. The sixth error ends the request, with the same cause as silence.
  for (int k = 1; k <= 6; ++k) {
    auto q = Queries();
    ASSERT_EQ(q.size(), 1u) << k;
    EXPECT_TRUE(g_Inds.empty());
    Answer(q[0], Response(q[0].dns, 3, {}));
  }
  EXPECT_TRUE(Queries().empty());
  ASSERT_EQ(g_Inds.size(), 1u);
  EXPECT_EQ(g_Inds[0].body.v_DnrErrorCause, DNR_NO_ANSWER);
}

TEST_F(Dnr, RequestSlotsCacheEntriesAndArguments) {
  // Three cache entries: a fourth query at once finds none.
  for (s32 k = 0; k < 3; ++k) EXPECT_EQ(Lookup(("n" + std::to_string(k) + ".test").c_str()), k);
  // A request slot is still free, so the lookup takes number 3 and fails only for want of a cache
  // entry. The application therefore gets a notification with that number, and the slot is free
  // again afterwards.
  EXPECT_EQ(Lookup("n3.test"), DNR_FAILED);
  ASSERT_EQ(g_Inds.size(), 1u);
  EXPECT_EQ(g_Inds[0].body.v_DnrStatus, DNR_FAILED);
  EXPECT_EQ(g_Inds[0].body.v_DnrErrorCause, DNR_NO_ENTRY);
  EXPECT_EQ(g_Inds[0].body.v_RequestId, 3);
  EXPECT_EQ(a_DnrRequest[3].v_RequestId, DNR_REQUEST_FREE);
  // With all five slots taken the next request gets 9.
  a_DnrRequest[3].v_RequestId = 3;
  // Set by hand, because with three cache entries real lookups can't hold all five slots at once.
  a_DnrRequest[4].v_RequestId = 4;
  EXPECT_EQ(Lookup("n5.test"), DNR_BAD_ARGUMENT);
  // Freed again, so that the DNR_BAD_ARGUMENT results below come from the arguments and not from a
  // lack of slots.
  a_DnrRequest[3].v_RequestId = a_DnrRequest[4].v_RequestId = DNR_REQUEST_FREE;
  s32 len = 0;
  EXPECT_EQ(bsd_gethostbyname("", Host(), &len, 0, 0), DNR_BAD_ARGUMENT);
  EXPECT_EQ(bsd_gethostbyname(nullptr, Host(), &len, 0, 0), DNR_BAD_ARGUMENT);
  EXPECT_EQ(bsd_gethostbyname("x", nullptr, &len, 0, 0), DNR_BAD_ARGUMENT);
  EXPECT_EQ(bsd_gethostbyname("x", Host(), nullptr, 0, 0), DNR_BAD_ARGUMENT);
}

TEST_F(Dnr, LabelsAndServers) {
  gIPDriverInfo[0].itsDNS1 = ENIP_ADDR_NONE;
  EXPECT_EQ(Lookup("a.test"), DNR_FAILED);
  ASSERT_EQ(g_Inds.size(), 1u);
  EXPECT_EQ(g_Inds[0].body.v_DnrErrorCause, DNR_NO_SERVER);
  gIPDriverInfo[0].itsDNS1 = kServer1;
  // A label may have 63 characters at most, so these two sit on either side of the limit.
  const std::string l63(63, 'a'), l64(64, 'a');
  EXPECT_EQ(Lookup((l64 + ".test").c_str()), DNR_FAILED);
  EXPECT_EQ(g_Inds.back().body.v_DnrErrorCause, DNR_BAD_NAME);
  EXPECT_EQ(Lookup("a..test"), DNR_FAILED);
  EXPECT_EQ(g_Inds.back().body.v_DnrErrorCause, DNR_BAD_NAME);
  EXPECT_EQ(Lookup(std::string(301, 'a').c_str()), DNR_FAILED);
  // Request number 0 shows that the failed lookups before it gave their slots back.
  EXPECT_EQ(Lookup((l63 + ".test").c_str()), 0);
  // Two servers alternate; a server given with the call is used as given.
  gIPDriverInfo[0].itsDNS2 = kServer2;
  EXPECT_EQ(Lookup("b.test"), 1);
  EXPECT_EQ(Lookup("c.test"), 2);
  auto q = Queries();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].server, kServer1);
  // Alternation begins with the first lookup made after the second server was set: that one still
  // goes to kServer1, the next to kServer2.
  EXPECT_EQ(q[1].server, kServer1);
  EXPECT_EQ(q[2].server, kServer2);
  // The three queries hold all three cache entries. Answering the first frees request 0 and lets
  // its entry be reused, although its TTL of 60 s has not run out; otherwise the next lookup would
  // fail.
  Answer(q[0], Response(q[0].dns, 0, {Record(1, 60, Be32(1))}));
  EXPECT_EQ(Lookup("d.test", Addr(198, 51, 100, 53)), 0);
  q = Queries();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].server, Addr(198, 51, 100, 53));
}

TEST_F(Dnr, ReverseLookup) {
  const u8 loop[4] = {127, 0, 0, 9}, addr[4] = {10, 1, 1, 1};
  s32 len = 0;
  EXPECT_EQ(bsd_gethostbyaddr(loop, 4, 1, Host(), &len, 0, 0), DNR_DONE);
  EXPECT_STREQ(dnr_HostName(Host()), "localhost");
  // Only an address of 4 octets with type 1 is accepted; this call has a wrong length and the next
  // a wrong type.
  EXPECT_EQ(bsd_gethostbyaddr(addr, 16, 1, Host(), &len, 0, 0), DNR_FAILED);
  EXPECT_EQ(bsd_gethostbyaddr(addr, 4, 2, Host(), &len, 0, 0), DNR_FAILED);
  ASSERT_EQ(bsd_gethostbyaddr(addr, 4, 1, Host(), &len, 0, 0), 0);
  // Called directly here and not through Lookup, so the query has to be let out before Queries
  // looks for it.
  Settle();
  auto q = Queries();
  ASSERT_EQ(q.size(), 1u);
  Bytes question = Name("1.1.1.10.in-addr.arpa");
  question.insert(question.end(), {0, 12, 0, 1});
  EXPECT_EQ(Bytes(q[0].dns.begin() + 12, q[0].dns.end()), question);
  Answer(q[0], Response(q[0].dns, 0, {Record(12, 60, Name("a.test"))}));
  ASSERT_EQ(g_Inds.size(), 1u);
  EXPECT_EQ(g_Inds[0].body.v_DnrStatus, DNR_DONE);
  EXPECT_STREQ(reinterpret_cast<const char*>(g_Inds[0].body.a_HostName), "a.test");
  EXPECT_EQ(bsd_gethostbyaddr(addr, 4, 1, Host(), &len, 0, 0), DNR_DONE);
  EXPECT_STREQ(dnr_HostName(Host()), "a.test");
}

TEST_F(Dnr, ServersGivenByTheApplication) {
  const u8 a[4] = {192, 0, 2, 77}, b[4] = {192, 0, 2, 78};
  dnr_SetDnsAddress(0, a, b);  // the interface has one already
  EXPECT_EQ(gIPDriverInfo[0].itsDNS1, kServer1);
  gIPDriverInfo[0].itsDNS1 = ENIP_ADDR_NONE;
  dnr_SetDnsAddress(0, a, b);
  EXPECT_EQ(gIPDriverInfo[0].itsDNS1, Addr(192, 0, 2, 77));
  EXPECT_EQ(gIPDriverInfo[0].itsDNS2, Addr(192, 0, 2, 78));
  // Swaps the two servers, so a second call would restore the first order.
  dnr_SetNextDnsAddress(0);
  EXPECT_EQ(gIPDriverInfo[0].itsDNS1, Addr(192, 0, 2, 78));
  EXPECT_EQ(gIPDriverInfo[0].itsDNS2, Addr(192, 0, 2, 77));
  dnr_SetDnsAddress(9, a, b);  // no such instance: nothing happens
}

// The parser alone, on a query for "a.test".
class DnrParse : public Dnr {
 protected:
  void SetUp() override {
    Dnr::SetUp();
    entry = TDNRCacheEntry{};
    ASSERT_EQ(dnr_build_query(&entry, "a.test", DNR_QTYPE_A), DNR_DONE);
    // The buffer starts with a length of 2 octets, and the DNS message follows. For "a.test" the
    // message has 24 octets.
    query.assign(entry.itsQueryBuffer + 2, entry.itsQueryBuffer + 2 + c_read_u16(entry.itsQueryBuffer));
    // The queried name, as a query keeps it.
    std::memcpy(entry.itsDNRHE.itsNames, "a.test", 7);
    entry.itsDNRHE.itsNamesLen = 7;
  }
  // Parses into the same entry each time, so a test with several responses also shows that results
  // of an earlier one don't carry over.
  u8 Parse(const Bytes& m) { return dnr_parse_response(&entry, m.data(), static_cast<u32>(m.size())); }
  TDNRCacheEntry entry;
  Bytes query;
};

TEST_F(DnrParse, ResultsOfMalformedAndUnusableResponses) {
  const Bytes a = Record(1, 60, Be32(Addr(10, 1, 1, 1)));
  const Bytes good = Response(query, 0, {a});
  EXPECT_EQ(Parse(good), DNR_DONE);
  // The TTL is kept in milliseconds: 60 s become 60000.
  EXPECT_EQ(entry.itsTTL, 60000u);
  struct Case {
    const char* what;
    Bytes msg;
    u8 result;
  };
  Bytes wrongId = good;
  wrongId[1] ^= 1;
  Bytes notResponse = good;
  notResponse[2] &= 0x7F;
  Bytes countPastEnd = good;
  countPastEnd[7] = 3;
  // The bad record starts at offset query.size(), 24, and its owner points to 24 as well, so
  // following the pointer would never end.
  Bytes loop = Response(query, 0, {Record(1, 60, Be32(1), {0xC0, static_cast<u8>(query.size())})});
  // Offset 255 lies ahead of the pointer and beyond the message, which has only 40 octets.
  Bytes forward = Response(query, 0, {Record(1, 60, Be32(1), {0xC0, 0xFF})});
  Bytes rdPast = good;
  // The message ends with two octets of RDLENGTH and four of address, so the fifth from the end is
  // the low octet of the length. It claims 9 octets where 4 are left.
  rdPast[rdPast.size() - 5] = 9;  // RDLENGTH past the end
  // Cut after the 12-octet header, the first label's length and its 'a', so the name has no end.
  Bytes noQuestionEnd(query.begin(), query.begin() + 14);
  noQuestionEnd[2] |= 0x80;
  noQuestionEnd[7] = 1;
  // The response code is judged before the records: the error cases carry a good address, which
  // must not be used. A missing record is no usable answer if nothing follows the question, but
  // malformed if the records stop short of the count. In the last case r[5] is the low octet of
  // the class, and the good record behind the skipped one still counts.
  const std::vector<Case> cases = {
      {"short", Bytes(good.begin(), good.begin() + 11), DNR_MALFORMED},
      {"wrong identifier", wrongId, DNR_MALFORMED},
      {"not a response", notResponse, DNR_MALFORMED},
      {"server failure", Response(query, 2, {a}), DNR_SERVER_FAILURE},
      {"name error", Response(query, 3, {a}), DNR_NAME_ERROR},
      {"refused", Response(query, 5, {a}), DNR_NO_USABLE_ANSWER},
      {"no answer", Response(query, 0, {}), DNR_NO_USABLE_ANSWER},
      {"nothing after the question", [&] { Bytes b = Response(query, 0, {}); b[7] = 1; return b; }(),
       DNR_NO_USABLE_ANSWER},
      {"question runs past the end", noQuestionEnd, DNR_MALFORMED},
      {"answer count past the end", countPastEnd, DNR_MALFORMED},
      {"pointer to itself", loop, DNR_MALFORMED},
      {"pointer forward", forward, DNR_MALFORMED},
      {"A of 5 octets", Response(query, 0, {Record(1, 60, {1, 2, 3, 4, 5})}), DNR_MALFORMED},
      {"RDATA past the end", rdPast, DNR_MALFORMED},
      {"CNAME only", Response(query, 0, {Record(5, 60, Name("b.test"))}), DNR_NO_USABLE_ANSWER},
      {"other class skipped", [&] { Bytes r = Record(1, 60, Be32(1)); r[5] = 3; return Response(query, 0, {r, a}); }(),
       DNR_DONE},
  };
  for (const Case& k : cases) EXPECT_EQ(Parse(k.msg), k.result) << k.what;
}

TEST_F(DnrParse, AddressesAliasesAndLongNames) {
  std::vector<Bytes> rr;
  for (u8 i = 1; i <= 6; ++i) rr.push_back(Record(1, 100u * i, Be32(Addr(10, 0, 0, i))));
  ASSERT_EQ(Parse(Response(query, 0, rr)), DNR_DONE);
  // Six addresses are offered and the first four kept; the others are dropped without making the
  // response fail.
  EXPECT_EQ(entry.itsDNRHE.itsNbAddr, 4);
  EXPECT_EQ(entry.itsDNRHE.itsAddr[3], Addr(10, 0, 0, 4));
  // The smallest TTL of the records, 100 s, in milliseconds.
  EXPECT_EQ(entry.itsTTL, 100000u);
  // A CNAME target longer than 299 characters is skipped; the answer stands.
  std::string longName;
  // Six labels of 60 characters with their dots and "test" make 6 * 61 + 4 = 370 characters.
  for (int i = 0; i < 6; ++i) longName += std::string(60, 'x') + ".";
  longName += "test";
  Bytes lname = Name(longName);
  ASSERT_EQ(Parse(Response(query, 0, {Record(5, 60, lname), Record(1, 60, Be32(7))})), DNR_DONE);
  EXPECT_STREQ(entry.itsDNRHE.itsNames, "a.test");
  // The new address takes the first place and is not added behind the four from the response
  // before.
  EXPECT_EQ(entry.itsDNRHE.itsAddr[0], 7u);
  // A target of 70 one-character labels is read whole and becomes the name.
  Bytes chain;
  // 70 characters and 69 dots make 139, well within the limit for a name, so only the number of
  // labels is unusual.
  for (int i = 0; i < 70; ++i) chain.insert(chain.end(), {1, 'z'});
  chain.push_back(0);
  ASSERT_EQ(Parse(Response(query, 0, {Record(5, 60, chain), Record(1, 60, Be32(8))})), DNR_DONE);
  // The target has become the name, and the queried a.test has moved to the aliases.
  EXPECT_EQ(entry.itsDNRHE.itsNbAliases, 1);
}

}  // namespace
