// The resolver against dnsmasq on Linux, over the IP stack on a tun device
// in a network namespace of the test's own, in real time: an address, a
// CNAME chain, a name error asked six times, and a TTL of 2 s.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "dnr.h"
#include "iptun.h"
#include "rtktestcore.h"

namespace {

using ipdrvtest::Child;
using ipdrvtest::Spawn;

// Notifications in order of arrival. The vector is global and outlives a fixture object, so SetUp
// empties it before each test.
std::vector<t_dnr_NotificationInd> g_Inds;

// Keeps a copy of each DNR_NOTIFICATION_IND and passes over other events. The message belongs to
// the engine once this returns, so only the copy may be read later.
const t_OperationDescriptor* App(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == DNR_NOTIFICATION_IND) {
    t_dnr_NotificationInd i;
    std::memcpy(&i, m, sizeof i);
    g_Inds.push_back(i);
  }
  return nullptr;  // the engine releases the message
}

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

// Each Lookup hands over this same buffer, so a later lookup can overwrite what an earlier one
// left.
alignas(8) u8 g_Host[DNR_HOSTENT_BYTES];

class DnrNet : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Inds.clear();
    // A skip returns from SetUp at once. The test body is then not run, but TearDown still is,
    // with no dnsmasq started.
    if (!ipdrvtest::Installed("dnsmasq")) GTEST_SKIP() << "dnsmasq not installed";
    ASSERT_TRUE(ipdrvtest::StartStack());
    tun = std::make_unique<ipdrvtest::TunLink>("dnr_net_" + std::string(::testing::UnitTest::GetInstance()
                                                                             ->current_test_info()
                                                                             ->name()) +
                                               ".pcap");
    if (!tun->Ready()) GTEST_SKIP() << tun->Why();
    using Fn = const t_OperationDescriptor* (*)(t_RtkObject*);
    std::vector<u8> tasks;
    for (auto [p, f] : {std::pair<u8, Fn>{PROCESS_DNR, dnr0_1TreatEvent}, std::pair<u8, Fn>{PROCESS_MMSNET, App},
                        std::pair<u8, Fn>{PROCESS_DCM, Sink}}) {
      rtktest_HostFunction(p, f);
      const u8 t = rtktest_TaskOf(p);
      // Processes may share a task, so each task number is kept once and spawned once.
      if (std::find(tasks.begin(), tasks.end(), t) == tasks.end()) tasks.push_back(t);
    }
    for (u8 t : tasks)
      rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
    dnr0_0Init();
    _IPApplTaskDB& e = gStackTaskId[0];
    e.ipa_ntype = 2;
    e.ipa_pid = PROCESS_MMSNET;
    e.ipa_app_iid = 0;
    e.ipa_dcm_pid = PROCESS_DCM;
    e.ipa_drv_id = 0;
    gIPDriverInfo[0].itsDNS1 = ipdrvtest::kTunLinux;
    gIPDriverInfo[0].itsDNS2 = ENIP_ADDR_NONE;
    // The options are the test's data: c.test is an alias of a.test, names under nx.test have no
    // address, and a TTL of 2 s lets the cache expire quickly. Queries() counts what --log-queries
    // writes.
    dns = Spawn(std::string("exec dnsmasq --no-daemon --no-resolv --no-hosts --bind-interfaces --listen-address=") +
                ipdrvtest::kTunLinuxText +
                " --host-record=a.test,10.1.1.1 --cname=c.test,a.test --address=/nx.test/ --local-ttl=2 --log-queries");
    // dnsmasq is ready once it logs that it started.
    tun->Serve(3000, [&] {
      Read();
      return log.find("started") != std::string::npos;
    });
  }
  void TearDown() override {
    if (dns.pid > 0) ipdrvtest::Stop(dns);
  }

  // Appends the output waiting in the pipe to log. The loop ends when read gives 0 or an error, so
  // it relies on a descriptor that doesn't block.
  void Read() {
    char b[4096];
    ssize_t n;
    while (dns.out >= 0 && (n = read(dns.out, b, sizeof b)) > 0) log.append(b, static_cast<size_t>(n));
  }

  // Looks a name up; a query is served until its notification arrives.
  s32 Lookup(const char* name, u32 ms = 5000) {
    s32 len = 0;
    // Counted before the call, so that only a notification newer than this lookup ends the wait.
    const size_t before = g_Inds.size();
    const s32 r = bsd_gethostbyname(name, reinterpret_cast<bsd_hostent*>(g_Host), &len, 0, 0);
    // Results 0 to 4 are request numbers, for which a notification will follow. With other results
    // there is nothing to wait for, as with an answer from the cache.
    if (r >= 0 && r <= 4)
      tun->Serve(ms, [&] {
        rtktest_RunUntilIdle();
        Read();
        return g_Inds.size() > before;
      });
    return r;
  }

  size_t Queries(const std::string& name) {
    Read();
    size_t n = 0;
    // The space after the name keeps a longer name with the same beginning from counting, and ++p
    // moves the search past the match just found.
    for (size_t p = 0; (p = log.find("query[A] " + name + " ", p)) != std::string::npos; ++p) ++n;
    return n;
  }

  std::unique_ptr<ipdrvtest::TunLink> tun;
  Child dns;
  std::string log;
};

TEST_F(DnrNet, AddressCnameAndTtl) {
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(Lookup("a.test"), 0);
  ASSERT_EQ(g_Inds.size(), 1u) << log;
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_EQ(g_Inds[0].v_DnrStatus, DNR_DONE);
  EXPECT_EQ(g_Inds[0].v_HostAddr, ipdrvtest::Addr(10, 1, 1, 1));
  EXPECT_STREQ(reinterpret_cast<const char*>(g_Inds[0].a_HostName), "a.test");
  std::printf("bsd_gethostbyname to DNR_NOTIFICATION_IND against dnsmasq: %lld us\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
  // From the cache within the TTL; asked again after it.
  EXPECT_EQ(Lookup("a.test"), DNR_DONE);
  EXPECT_EQ(Queries("a.test"), 1u);
  // Three seconds of real time outlast the TTL of 2 s, so the next lookup has to ask again.
  tun->Serve(3000);
  EXPECT_EQ(Lookup("a.test"), 0);
  EXPECT_EQ(Queries("a.test"), 2u);
  ASSERT_EQ(g_Inds.size(), 2u);
  EXPECT_EQ(g_Inds[1].v_HostAddr, ipdrvtest::Addr(10, 1, 1, 1));

  ASSERT_EQ(Lookup("c.test"), 0);
  ASSERT_EQ(g_Inds.size(), 3u) << log;
  EXPECT_EQ(g_Inds[2].v_DnrStatus, DNR_DONE) << int{g_Inds[2].v_DnrErrorCause} << log;
  EXPECT_EQ(g_Inds[2].v_HostAddr, ipdrvtest::Addr(10, 1, 1, 1));
  // no
  EXPECT_STREQ(reinterpret_cast<const char*>(g_Inds[2].a_HostName), "a.test");
}

TEST_F(DnrNet, NameErrorIsAskedSixTimes) {
  // Each name error leads to another transmission, so this lookup is given twice the usual time.
  ASSERT_EQ(Lookup("x.nx.test", 10000), 0);
  ASSERT_EQ(g_Inds.size(), 1u) << log;
  EXPECT_EQ(g_Inds[0].v_DnrStatus, DNR_FAILED);
  // The application sees DNR_NO_ANSWER, not a name error, once all six transmissions are used up.
  EXPECT_EQ(g_Inds[0].v_DnrErrorCause, DNR_NO_ANSWER);
  EXPECT_EQ(Queries("x.nx.test"), 6u) << log;
}

}  // namespace
