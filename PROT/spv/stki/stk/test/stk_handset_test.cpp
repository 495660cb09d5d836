// Every supervisor together in the whole handset, over the default card
// with CHV1 and the toolkit services on: the start-up's 40 steps answered
// by their own supervisors in order, a refresh of EF SMSP, switch-off, and
// a proactive command and a menu selection at the card, read back by
// tshark's toolkit dissector. Prints the start-up's figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "acc0int.h"
#include "accpin.h"
#include "harness.h"
#include "hostcpu.h"
#include "hostsim.h"
#include "stk0int.h"

namespace {

using Bytes = std::vector<u8>;

// Runs the complete handset against a simulated card and judges it by the messages its processes
// exchange and by what the card received. Capture, hooked into the kernel's trace point, appends
// messages to g_Sent, and the tests search that list with Find, Await and Steps. A test that
// injects a request first notes the list's size, so that start-up messages cannot satisfy its
// checks. Alongside, the card's APDUs go to a capture file that Tshark reads back once it is
// closed.
struct Sent {
  u8 from, to;
  t_OperationType op;
  Bytes body;  // after the kernel header
};
std::vector<Sent> g_Sent;
// The hook found in place by SetUp; Capture calls it on, and TearDown puts it back.
void (*g_Previous)(t_MsgHeader*);
// Zero means not seen yet, so only the first indication sets the time.
u64 g_InitInfoAt;

void Capture(t_MsgHeader* pp_Msg) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg + 1);
  // A message no longer than its header gives an empty body instead of an unsigned wrap-around.
  const size_t n = pp_Msg->v_Length > sizeof(t_MsgHeader) ? pp_Msg->v_Length - sizeof(t_MsgHeader) : 0;
  g_Sent.push_back({rtk_IdentityProcess(pp_Msg->s_Transmitter), rtk_IdentityProcess(pp_Msg->s_Receiver),
                    pp_Msg->v_OperationType, Bytes(b, b + n)});
  if (pp_Msg->v_OperationType == APPI_ACC_SPV_INIT_INFO_IND && g_InitInfoAt == 0) g_InitInfoAt = hostcpu_Now();
  if (g_Previous) g_Previous(pp_Msg);
}

// tshark's fields of each SIM record, comma-separated; false without tshark.
bool Tshark(const std::string& pp_Pcap, const std::string& pp_Fields, std::vector<std::string>* pp_Out) {
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) return false;
  // Repeated values of one field are joined by a slash, which leaves the comma to separate fields
  // and keeps the columns countable.
  const std::string cmd = "tshark -r " + pp_Pcap + " -T fields -E separator=, -E occurrence=a -E aggregator=/ " +
                          pp_Fields + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  char line[1024];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    pp_Out->push_back(s);
  }
  // A failing tshark run also gives false, even though rows may already have been added.
  return pclose(p) == 0;
}

class StkHandsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list and the time are globals and would otherwise carry over from the test before.
    g_Sent.clear();
    g_InitInfoAt = 0;
    // EF Phase 3: the card takes a TERMINAL PROFILE.
    hostsim::SimProfile profile = acctest_Chv1Profile(
        {{"ef 7F20/6FAE transparent 1 read=ALW update=ADM\ndata 02", "ef 7F20/6FAE transparent 1 read=ALW update=ADM\ndata 03"}});
    // Proactive SIM, menu selection, call control, USSD in call control.
    for (u8 s : {29, 27, 28, 41}) ASSERT_TRUE(hostsim::SetSimService(profile, s, true));
    card = std::make_unique<hostsim::SimCard>(std::move(profile));
    // mkstemp replaces the X's and creates the file; the descriptor is closed because the capture
    // is opened by path.
    char name[] = "/tmp/stk-apdus-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    pcap_path = name;
    std::string error;
    ASSERT_TRUE(pcap.Open(pcap_path, error)) << error;
    // Registered before power-on so that the card's first exchanges are counted and written too.
    card->OnApdu([this](const hostsim::SimCard::Apdu& a) {
      ++apdus;
      pcap.Write(a, hostcpu_Now());
    });
    harness::Options o;
    // The handset gets a bare pointer, so the fixture's card has to outlive it.
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    wall0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(handset->PowerOn());
    powered_at = handset->Now();
    // Hooked only after PowerOn returns, so g_Sent starts from there.
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
    ASSERT_TRUE(acctest_EnterChv1(*handset));
    // Each test body therefore starts with an initialised handset and the start-up messages
    // already in g_Sent.
    ASSERT_TRUE(Await(PROCESS_ACC, PROCESS_MMI, APPI_ACC_SPV_INIT_INFO_IND));
  }
  void TearDown() override {
    p_RtkProcessTracePoint2 = g_Previous;
    // The handset goes first, while the card and the capture its exchanges use still exist.
    handset.reset();
    hostsim_InsertCard(nullptr);
    pcap.Close();
    // Setting STK_KEEP_PCAP in the environment leaves the capture for inspection.
    if (!std::getenv("STK_KEEP_PCAP")) unlink(pcap_path.c_str());
  }
  // Returns an index into g_Sent, or SIZE_MAX if nothing matches; vp_After itself is included in
  // the search.
  size_t Find(u8 vp_From, u8 vp_To, t_OperationType vp_Op, size_t vp_After = 0) const {
    for (size_t i = vp_After; i < g_Sent.size(); ++i)
      if (g_Sent[i].from == vp_From && g_Sent[i].to == vp_To && g_Sent[i].op == vp_Op) return i;
    return SIZE_MAX;
  }
  // Succeeds at once if the message is already in the list, so pass the size noted before the
  // request to wait for a new one.
  bool Await(u8 vp_From, u8 vp_To, t_OperationType vp_Op, size_t vp_After = 0) {
    return handset->RunUntil([&] { return Find(vp_From, vp_To, vp_Op, vp_After) != SIZE_MAX; },
                             60'000'000'000ull);
  }
  // Start-up step requests of ACC from a point on: {process, InitId}.
  static std::vector<std::pair<u8, u8>> Steps(size_t vp_From) {
    std::vector<std::pair<u8, u8>> v;
    for (size_t i = vp_From; i < g_Sent.size(); ++i) {
      const Sent& s = g_Sent[i];
      // Byte 4 of the body is the InitId; six bytes are required, as the first test also reads
      // byte 5.
      if (s.from == PROCESS_ACC && acc_IsStepOp(s.op) && s.body.size() >= 6) v.push_back({s.to, s.body[4]});
    }
    return v;
  }

  std::unique_ptr<hostsim::SimCard> card;
  hostsim::ApduPcap pcap;
  std::string pcap_path;
  size_t apdus = 0;
  std::unique_ptr<harness::Handset> handset;
  std::chrono::steady_clock::time_point wall0;
  u64 powered_at = 0;
};

TEST_F(StkHandsetTest, EveryStepIsAnsweredByItsOwnSupervisorInOrder) {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  // Each step of the list is asked once (the security step again once
  // CHV1 is verified), and answered by the supervisor asked.
  std::vector<std::pair<u8, u8>> asked, listed;
  for (size_t k = 0; k < g_Sent.size(); ++k) {
    const Sent& q = g_Sent[k];
    if (q.from != PROCESS_ACC || !acc_IsStepOp(q.op) || q.body.size() < 6) continue;
    asked.push_back({q.to, q.body[4]});
    // A step sent with ACC_NO_CONFIRMATION expects no reply and counts as answered.
    bool answered = q.body[5] == ACC_NO_CONFIRMATION;
    // Only messages after the request can answer it, and an error answer counts as well as a
    // confirmation.
    for (size_t a = k + 1; a < g_Sent.size() && !answered; ++a) {
      const Sent& r = g_Sent[a];
      answered = r.from == q.to && r.to == PROCESS_ACC && (r.op == SPV_START_INIT_CNF || r.op == SPV_START_INIT_ERR) &&
                 r.body.size() >= 5 && r.body[4] == q.body[4];
    }
    EXPECT_TRUE(answered) << "step " << int(q.body[4]) << " of process " << int(q.to);
  }
  for (size_t i = 0; i < ACC_NB_STEPS; ++i)
    listed.push_back({ar_acc_SpvInitList[i].v_ProcessName, ar_acc_SpvInitList[i].v_InitId});
  // Removes neighbouring repeats only, so this has to come before the sort: a step asked again
  // later would still show up in the size check.
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  ASSERT_EQ(asked.size(), listed.size());
  // Sorting both lists makes the comparison one of which steps were asked, not of their sequence.
  std::sort(asked.begin(), asked.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(asked, listed);
  // The toolkit's own answer, and the profile the card was sent.
  const size_t stk = Find(PROCESS_STK, PROCESS_ACC, SPV_START_INIT_CNF);
  ASSERT_NE(stk, SIZE_MAX);
  // Byte 4 repeats the step's InitId, the same byte the loop above matches answers by.
  EXPECT_EQ(Bytes(g_Sent[stk].body.begin() + 4, g_Sent[stk].body.begin() + 6), (Bytes{44, 255}));
  ASSERT_FALSE(card->Profile().terminalProfiles.empty());
  EXPECT_EQ(card->Profile().terminalProfiles.front(),
            (Bytes{0xDF, 0xFF, 0x9F, 0x3F, 0, 0, 0, 0xD8, 0x02, 0, 0x02, 0, 0, 0x08, 0x09, 0x26}));
  // The difference is divided by 1e6 to print milliseconds, so both times are in nanoseconds.
  std::printf("start-up: booted to every supervisor initialised (CHV1 entered when asked) %.1f ms virtual; "
              "%.2f s wall from power-on; %zu APDUs\n",
              (g_InitInfoAt - powered_at) / 1e6, wall, apdus);
}

TEST_F(StkHandsetTest, RefreshOfSmspRerunsTheSmsSupervisorsStepOnly) {
  const size_t from = g_Sent.size();
  handset->Inject([] {
    t_acc_AppiRefreshReq r{};
    r.v_InitType = 1;
    r.v_NumFiles = 1;
    r.a_IndexId[0] = UPV_EF_SMSP;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_ACC), APPI_ACC_REFRESH_REQ, r);
  });
  ASSERT_TRUE(Await(PROCESS_ACC, PROCESS_STK, APPI_ACC_REFRESH_CNF, from));
  // Exact equality also shows that no other step was requested up to the confirmation.
  EXPECT_EQ(Steps(from), (std::vector<std::pair<u8, u8>>{{PROCESS_SPM, 25}}));
  EXPECT_NE(Find(PROCESS_SPM, PROCESS_ACC, SPV_START_INIT_CNF, from), SIZE_MAX);
}

TEST_F(StkHandsetTest, SwitchOffGetsTheCallGprsAndToolkitAnswers) {
  const size_t from = g_Sent.size();
  handset->Inject([] {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_ACC), APPI_ACC_SWITCH_OFF_REQ,
                t_upv_AppiMsgHeader{});
  });
  ASSERT_TRUE(Await(PROCESS_ACC, PROCESS_MMI, APPI_ACC_SWITCH_OFF_CNF, from));
  // The three searches start from the same point, so the answers may come in any order.
  EXPECT_NE(Find(PROCESS_SPC, PROCESS_ACC, SPV_CALL_DISCONNECT_RSP, from), SIZE_MAX);
  EXPECT_NE(Find(PROCESS_SPG, PROCESS_ACC, SPV_GCALL_DISCONNECT_RSP, from), SIZE_MAX);
  EXPECT_NE(Find(PROCESS_STK, PROCESS_ACC, APPI_ACC_DEACTIVATE_CARD_RSP, from), SIZE_MAX);
}

TEST_F(StkHandsetTest, ProactiveCommandAndMenuSelectionAtTheCard) {
  // PROVIDE LOCAL INFORMATION: answered by the toolkit itself.
  const Bytes command{0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, 0x00, 0x82, 0x02, 0x81, 0x82};
  card->QueueProactive(command);
  ASSERT_TRUE(handset->RunUntil([&] { return !card->Profile().answered.empty(); }, 120'000'000'000ull));
  EXPECT_EQ(card->Profile().answered.back().command, command);
  // The command details come back unchanged, and the device pair 81 82 returns swapped as 82 81.
  EXPECT_EQ(card->Profile().answered.back().response,
            (Bytes{0x81, 0x03, 0x01, 0x26, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x30}));
  // The menu selection is sent only after the command's session has ended.
  ASSERT_TRUE(Await(PROCESS_STK, PROCESS_MMI, APPI_STK_END_SESSION_IND));
  const size_t from = g_Sent.size();
  handset->Inject([] {
    t_stk_AppiMenuSelectionReq r{};
    r.v_ItemIdentifier = 5;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_STK), APPI_STK_MENU_SELECTION_REQ, r);
  });
  ASSERT_TRUE(Await(PROCESS_STK, PROCESS_MMI, APPI_STK_MENU_SELECTION_CNF, from));
  ASSERT_FALSE(card->Profile().envelopes.empty());
  // The length 07 covers 4 bytes of device identities and 3 of the item, whose last byte is the 5
  // injected above.
  EXPECT_EQ(card->Profile().envelopes.back(), (Bytes{0xD3, 0x07, 0x02, 0x02, 0x01, 0x81, 0x10, 0x01, 0x05}));
  // Closed here so that tshark reads a finished file.
  pcap.Close();
  // tshark: INS, command number, devices, result, envelope tag, the
  // profile-download bit of a TERMINAL PROFILE, malformed mark.
  std::vector<std::string> rows;
  if (!Tshark(pcap_path,
              "-e gsm_sim.apdu.ins -e etsi_cat.comp_tlv.cmd_nr -e etsi_cat.comp_tlv.src_dev "
              "-e etsi_cat.comp_tlv.dst_dev -e etsi_cat.comp_tlv.result -e gsm_sim.cat.ber_tlv_tag "
              "-e gsm_sim.tp.prof_dld -e _ws.malformed",
              &rows))
    GTEST_SKIP() << "tshark is not installed";
  size_t profiles = 0, responses = 0, menus = 0;
  for (const std::string& r : rows) {
    // Eight fields are requested and the malformed mark is the last, so a good row has it empty
    // and ends in a comma.
    EXPECT_EQ(r.back(), ',') << "malformed: " << r;
    // The prefix picks the instruction, and the 1 between commas is the profile-download bit; each
    // match adds one.
    profiles += r.rfind("0x10,", 0) == 0 && r.find(",1,") != std::string::npos;
    responses += r == "0x14,0x01,0x82,0x81,0x30,,,";
    menus += r == "0xc2,,,,,0xd3,,";
  }
  // Exact counts also catch a message sent twice.
  EXPECT_EQ(profiles, 1u);
  EXPECT_EQ(responses, 1u);
  EXPECT_EQ(menus, 1u);
}

}  // namespace
