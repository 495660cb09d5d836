// The handset's own PPP client over a data call, in real time: an
// application's data connection manager transaction on a circuit-switched
// bearer dials the cell's small network, whose interworking function
// terminates RLP and L2R; its far end is the serial line of a Linux PC
// (tools/pclinux) where pppd is the dial-in server. IPCP gives the client
// pppd's address and DNS servers, Linux's pings are answered by the
// handset's IP stack, and the application's stop clears the call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "dcmi.h"
#include "handsetkeys.h"
#include "hostcelliwf.h"
#include "hostdspair.h"
#include "ipstack.h"
#include "pclinux.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using handsetcell::Seen;

constexpr u32 Addr(u8 a, u8 b, u8 c, u8 d) { return static_cast<u32>(a << 24 | b << 16 | c << 8 | d); }
constexpr u8 kApp = 1;

bool DcmTraffic(u8 from, u8 to, t_OperationType) { return from == PROCESS_DCM || to == PROCESS_DCM; }

class DataCallPpp : public handsetkeys::OnIdle {
 protected:
  void TearDown() override {
    if (pc) pc->Stop();
    OnIdle::TearDown();
    hostdsp_SetDataPeer(nullptr);
  }
  // Registered with the cell's own network in real time, the network's
  // interworking function on the traffic channel.
  void BootOnSmallNet() {
    t_air_Cell c = hostair_DefaultCell();
    c.s_Msc.v_On = true;
    c.s_Msc.v_DataCalls = true;
    realTime = true;
    Start(hostsim::DefaultProfile(), DcmTraffic, {c});
    ASSERT_TRUE(Serve([] { return hostair_MscState(0).v_Attached && v_spn_CurrRegState == 2; }, 60 * kSecond));
    handset->Inject([] {
      hostair_IwfReset();
      hostdsp_SetDataPeer(hostair_IwfFrame);
    });
  }
  // Runs the handset with the far end on the PC's line: octets move both
  // ways once the network's link is up (before, what the line gives is
  // dropped).
  bool Serve(const std::function<bool()>& done, u64 max_ns) {
    return handset->RunUntil(
        [&] {
          if (pc) Pump();
          return done();
        },
        max_ns);
  }
  void Pump() {
    u8 buf[1024];
    ssize_t n;
    while ((n = read(pc->Line(), buf, sizeof buf)) > 0)
      if (hostair_IwfState().v_Abm) hostair_IwfFarSend(Bytes(buf, buf + n));
    const Bytes up = hostair_IwfFarTake();
    toPc.insert(toPc.end(), up.begin(), up.end());
    if (toPc.empty()) return;
    const ssize_t w = write(pc->Line(), toPc.data(), toPc.size());
    if (w > 0) toPc.erase(toPc.begin(), toPc.begin() + w);
  }
  // The application's start: a non-transparent 9600 bit/s call to 1234
  // with the IP stack in the handset and PAP's name and password.
  void StartTransaction() {
    t_dcm_MapiStartTransactionReq r{};
    r.v_ApplicationId = kApp;
    r.v_TransactionProfileNb = 1;
    t_dcm_Profile& p = r.a_ProfileList[0];
    p.v_BearerType = DCM_BEARER_CSD;
    p.v_StackMode = DCM_STACK_OWN;
    t_dcm_CsdBearerProfile& c = p.u_BearerProfile.s_Csd;
    c.s_CalledNumber.v_TonNpi = 0x81;
    std::strcpy(c.s_CalledNumber.a_PhoneNumber, "1234");
    c.s_BcList.s_BcList1 = {7, {0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6}};
    std::strcpy(c.s_LoginPassword.a_UserName, "handset");
    std::strcpy(c.s_LoginPassword.a_Password, "secret");
    c.v_CsdBearerProfileMask = DCM_CSD_NUMBER | DCM_CSD_BC | DCM_CSD_USER | DCM_CSD_PASSWORD;
    handset->Inject([r] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSNET), rtk_MakeIdentity(0, PROCESS_DCM),
                  MAPI_DCM_START_TRANSACTION_REQ, r);
    });
  }
  const Seen* ToApp(t_OperationType op) const { return Sent(PROCESS_DCM, PROCESS_MMSNET, op); }
  std::string Logs() const {
    return "--- pppd.log\n" + pc->Read("pppd.log") + "--- guest.log\n" + pc->Read("guest.log");
  }

  std::unique_ptr<pclinux::Pc> pc;
  Bytes toPc;  // the handset's octets the line has not taken yet
};

// pppd as a silent dial-in server (it waits for the client's LCP), PAP
// required, 10.98.0.1:10.98.0.2 and two DNS servers; once Linux routes to
// the handset over ppp0, five pings, then pppd runs until the link ends:
// a pty has no carrier to lose, so pppd's echo requests find the call gone.
const char* const kScript =
    "printf 'handset * secret *\\n' > /etc/ppp/pap-secrets\n"
    "pppd /dev/ttyS0 115200 local nocrtscts silent noipdefault 10.98.0.1:10.98.0.2 ms-dns 10.98.0.1 "
    "ms-dns 10.98.0.3 require-pap lcp-echo-interval 2 lcp-echo-failure 3 nodetach debug logfile /tmp/rig/pppd.log > /dev/null 2>&1 &\n"
    "pid=$!\n"
    "(sleep 900; kill $pid) 2>/dev/null &\n"
    "echo listening > listening\n"
    "up=0\n"
    "while [ -d /proc/$pid ]; do\n"
    "  if ip route get 10.98.0.2 2>/dev/null | grep -q 'dev ppp0'; then up=1; break; fi\n"
    "  sleep 0.2\n"
    "done\n"
    "if [ $up = 1 ]; then\n"
    "  ping -c 5 -W 10 10.98.0.2 > ping.txt 2>&1\n"
    "  echo done >> ping.txt\n"
    "fi\n"
    "wait $pid\n"
    "echo pppd ended\n";

TEST_F(DataCallPpp, ClientGetsPppdsAddressesAnswersPingsAndHangsUp) {
  pc = std::make_unique<pclinux::Pc>("handset_datacall_ppp", FW_SOURCE_DIR);
  if (!pc->Ready()) GTEST_SKIP() << pc->Why();
  if (access("/usr/sbin/pppd", X_OK) != 0) GTEST_SKIP() << "pppd not installed (Debian ppp)";
  pc->Write("run.sh", kScript);
  ASSERT_TRUE(pc->Boot());
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  ASSERT_TRUE(Serve([&] { return pc->Exists("listening") || pc->Finished(); }, 120 * kSecond))
      << pc->Read("guest.log");
  ASSERT_FALSE(pc->Finished()) << pc->Read("guest.log");

  // Dialled, RLP up, PPP through LCP, PAP and IPCP: the confirmation.
  StartTransaction();
  ASSERT_TRUE(Serve([&] { return ToApp(MAPI_DCM_START_TRANSACTION_CNF) || ToApp(MAPI_DCM_START_TRANSACTION_ERR); },
                    120 * kSecond))
      << Logs();
  ASSERT_NE(ToApp(MAPI_DCM_START_TRANSACTION_CNF), nullptr) << Logs();
  const t_air_MscState& s = hostair_MscState(0);
  EXPECT_EQ(s.v_DataCalls, 1u);
  ASSERT_GE(s.a_Bearer.size(), 8u);
  EXPECT_EQ(s.a_Bearer[7] >> 5 & 3, 1) << "non-transparent";
  EXPECT_TRUE(hostair_IwfState().v_Abm);

  // IPCP's addresses and DNS servers as pppd gave them.
  u8 d = 0;
  while (d < IPSTACK_NB_DRIVERS && !gfPPPLinkOpened[d]) ++d;
  ASSERT_LT(d, IPSTACK_NB_DRIVERS);
  EXPECT_EQ(gPPPLocalIP[d], Addr(10, 98, 0, 2));
  EXPECT_EQ(gPPPRemoteIP[d], Addr(10, 98, 0, 1));
  EXPECT_EQ(gIPDriverInfo[d].itsLocalIP, Addr(10, 98, 0, 2));
  EXPECT_EQ(gIPDriverInfo[d].itsDNS1, Addr(10, 98, 0, 1));
  EXPECT_EQ(gIPDriverInfo[d].itsDNS2, Addr(10, 98, 0, 3));

  // Linux's pings, answered by the handset's IP stack over the call.
  ASSERT_TRUE(Serve([&] { return pc->Has("ping.txt", "done") || pc->Finished(); }, 120 * kSecond)) << Logs();
  EXPECT_TRUE(pc->Has("ping.txt", "5 packets transmitted, 5 received")) << pc->Read("ping.txt");
  EXPECT_TRUE(pc->Has("pppd.log", "PAP peer authentication succeeded for handset")) << Logs();
  EXPECT_TRUE(pc->Has("pppd.log", "remote IP address 10.98.0.2")) << Logs();
  std::printf("%s", pc->Read("ping.txt").c_str());

  // The application stops: the call is cleared, the stop confirmed, and
  // pppd finds the link gone.
  handset->Inject([] {
    t_dcm_MapiTransactionInfo r{};
    r.v_ApplicationId = kApp;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSNET), rtk_MakeIdentity(0, PROCESS_DCM), MAPI_DCM_STOP_TRANSACTION_REQ, r);
  });
  EXPECT_TRUE(Serve([&] { return ToApp(MAPI_DCM_STOP_TRANSACTION_CNF) && hostair_MscState(0).v_Releases == 1; },
                    60 * kSecond))
      << Logs();
  EXPECT_TRUE(Serve([&] { return pc->Finished(); }, 60 * kSecond)) << Logs();
  EXPECT_TRUE(pc->Has("pppd.log", "No response to 3 echo-requests")) << Logs();
  EXPECT_TRUE(pc->Has("pppd.log", "Connection terminated")) << Logs();
  EXPECT_EQ(pc->Status(), 0) << Logs();
}

}  // namespace
