// The manual factory-test rows: MAT sends TAT the PC's commands and shows
// TAT's answers (TAT, the melody driver and the environment are recorders
// here; the answers are sent by hand). The information pages from the
// values of the stores and the layers, with RR not camped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ed.h"
#include "hfda.h"
#include "hau.h"
#include "hostbus.h"
#include "tipc.h"
#include "trace.h"
#include "hen.h"
#include "hfdfmm.h"
#include "mm.h"
#include "spn0int.h"
#include "dpw.h"
#include "cyc.h"
#include "l1s.h"
#include "rtkpool.h"
#include "l3proctest.h"
#include "mateng.h"
#include "rtke.h"
#include "rrm0int.h"
#include "rtkmsgtest.h"
#include "tatman.h"
#include "tattop.h"

namespace {

using Bytes = std::vector<u8>;
// The bytes are a copy of the whole message, header included, so an index into msg in the tests
// counts from the start of the header and not from the first parameter.
struct Rec {
  t_OperationType op;
  u8 to;
  Bytes msg;
};
// Recorder is a plain function with no object of its own, so it reaches the running test's list
// through this pointer. Null between tests, which makes Recorder drop what it gets.
std::vector<Rec>* g_Got;

// One function serves all the peers: the process that was addressed is read from the message
// header, not from the process that runs. The bytes are copied out because the tests look at them
// long after the message has been handled.
const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), Bytes(b, b + m->v_Length)});
  return nullptr;
}
// A process whose messages a test wants to see needs a row here and its number in SetUp's list,
// which routes it to this task.
const t_ProcessDescriptor g_Peers[] = {
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MMI},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_TAT},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MEL},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_ENV},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_FMM},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_SPM},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MEA},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_TIPC},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_SPN},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HAU},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MMS},
};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 10};

// High byte first, whatever the host's own order: the bytes 6D 40 give 0x6D40. There is no bounds
// check, so o + 1 must lie inside b.
u16 Be16At(const Bytes& b, size_t o) { return static_cast<u16>(b[o] << 8 | b[o + 1]); }

// A test sends a row with Run, which returns when the kernel has worked it off, then reads the
// recorded messages through To, Page or Fixed. Where a page waits for another process, the test
// plays that process by sending its answer. Run and Answer empty the list first; Plain and
// SmsAnswer add to it, so a test using those must clear got itself where it matters.
class Factory : public rtkmsgtest::KernelTest {
 protected:
  // The kernel comes first, then MAT's values, the recorder and the routing, and the two tasks
  // last, so that nothing runs before a message has somewhere to go.
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    tatman_Reset();
    // A known start for the transmitter rows: the channel decides which levels are allowed, and a
    // refused channel must leave this 65 in place.
    v_MAT_TxChannel = 65;
    v_MAT_TxLevelGSM = 5;
    v_MAT_TxLevelDCS = 0;
    g_Got = &got;
    // The recorded processes are pointed at the peer task, which keeps their requests away from
    // any real implementation; MAT alone is hosted as the real process below.
    for (u8 p : {PROCESS_MMI, PROCESS_EDP, PROCESS_TAT, PROCESS_MEL, PROCESS_ENV, PROCESS_FMM, PROCESS_SPM, PROCESS_MEA,
                 PROCESS_TIPC, PROCESS_SPN, PROCESS_HAU, PROCESS_MMS})
      s_ProcessImplementationTable[p] = {&g_PeerTask, 0};
    rtktest_HostProcess(PROCESS_MAT, s_mat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_MAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
  }
  // The list is a member and dies with the fixture, so the global pointer must not outlive it.
  void TearDown() override { g_Got = nullptr; }

  // Plays the MMI asking for a factory row. The list is emptied before sending, so afterwards To
  // and Page speak of this row only, and messages a test still needs must be copied out before the
  // next Run.
  void Run(u16 row, const char* params = "") {
    got.clear();
    t_tatman_DoActionReq r{};
    r.v_TablIndex = row;
    // The request starts zeroed and at most size - 1 characters are copied, so the parameter stays
    // terminated even when the text is too long.
    std::strncpy(r.a_CommandParam, params, sizeof r.a_CommandParam - 1);
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DO_ACTION_REQ, r);
    rtktest_RunFor(1'000'000);
  }
  // A request without parameters, from the MMI to MAT. The list is left as it was.
  void Plain(t_OperationType op) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), op);
    rtktest_RunFor(1'000'000);
  }
  // TAT's 12-byte answer with its error.
  void Answer(t_OperationType op, u8 error = 0) {
    // Emptied so that a page found afterwards can only come from this answer.
    got.clear();
    // Taken from the kernel's memory because the message is handed over with the send; the test
    // neither frees it nor touches it again.
    auto* a = static_cast<t_MsgHeader*>(RtkGetMemory(12));
    std::memset(a, 0, 12);
    a->v_Length = 12;
    // Zero means success, any other value used here brings the error page. For the radio requests
    // op repeats the code found at byte 8 of the request, while the audio requests are all
    // answered with 0x6B00.
    reinterpret_cast<u8*>(a)[8] = error;
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_TAT), rtk_MakeIdentity(0, PROCESS_MAT), op, a);
    rtktest_RunFor(1'000'000);
  }
  // The SMS supervisor's answer to a delete: record, or cause of a refusal.
  void SmsAnswer(t_OperationType op, u8 record, u8 cause) {
    // Does not empty the list, so a page that comes too early in a series of answers stays visible
    // to the caller's next check.
    auto* a = static_cast<t_MsgHeader*>(RtkGetMemory(16));
    std::memset(a, 0, 16);
    a->v_Length = 16;
    u8* b = reinterpret_cast<u8*>(a);
    // Only the confirmation names its record. A refusal has the fixed 16 in byte 12 and the cause
    // in byte 13, so the record argument has no effect on it.
    if (op == 0x2769) {
      b[12] = record;
    } else {
      b[12] = 16;
      b[13] = cause;
    }
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_MAT), op, a);
    // A hundredth of the other helpers' run, so a full series of 100 answers takes as long as one
    // of them.
    rtktest_RunFor(10'000);
  }
  // Copies in the order of arrival, which stay valid when a later Run empties the list. Empty when
  // the process got nothing, so check the size before indexing.
  std::vector<Rec> To(u8 p) {
    std::vector<Rec> r;
    for (const Rec& g : got)
      if (g.to == p) r.push_back(g);
    return r;
  }
  // The packed lines of the last page to the MMI.
  std::vector<std::string> Page() {
    // Only the newest message to the MMI counts, and without one the result is empty; tests that
    // index the result rely on a page having come.
    const std::vector<Rec> mmi = To(PROCESS_MMI);
    if (mmi.empty()) return {};
    const Bytes& b = mmi.back().msg;
    u16 n = 0;
    // The text length is stored in the host's own byte order, unlike the fields sent to TAT, so it
    // is copied and not read with Be16At.
    std::memcpy(&n, b.data() + 8, 2);
    std::vector<std::string> v;
    // The lines stand one after the other, each with its NUL, and the step is the length plus one.
    // With \"Tx Burst\" and \"ON\" the lines start at 0, 9 and 12. Reading ends at the length or
    // after three lines, whichever is first.
    for (u16 at = 0; at < n && v.size() < 3;) {
      v.emplace_back(reinterpret_cast<const char*>(b.data() + 10 + at));
      at = static_cast<u16>(at + v.back().size() + 1);
    }
    return v;
  }
  // The 7 fixed lines of the last page (trailing blanks and NULs dropped).
  std::vector<std::string> Fixed() {
    // Here each line has a fixed place of MAT_LINE_BYTES, so a line is found by its number and an
    // empty one keeps its position, which the packed form read by Page does not promise.
    const std::vector<Rec> mmi = To(PROCESS_MMI);
    std::vector<std::string> v;
    if (mmi.empty()) return v;
    const Bytes& b = mmi.back().msg;
    u16 n = 0;
    std::memcpy(&n, b.data() + 8, 2);
    EXPECT_EQ(n, MAT_PAGE_BYTES);
    for (u16 l = 0; l < MAT_PAGE_LINES; ++l) {
      const char* t = reinterpret_cast<const char*>(b.data() + 10 + l * MAT_LINE_BYTES);
      EXPECT_EQ(t[MAT_LINE_CHARS], 0) << l;
      // The search for the NUL stops at MAT_LINE_CHARS, so a line that fills its whole width is
      // still read correctly.
      std::string line(t, strnlen(t, MAT_LINE_CHARS));
      // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, which yields
      // the empty string.
      v.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return v;
  }
  std::vector<Rec> got;
};

TEST_F(Factory, ChannelAndLevelRanges) {
  struct Channel {
    const char* param;
    bool sent;
  };
  // Both sides of the limits: 124 is taken and 125 refused, 974 refused and 975 taken, 885 taken
  // and 886 refused. Channel 0 is valid too.
  const Channel k_Channels[] = {{"0124", true}, {"0975", true}, {"0512", true}, {"0885", true}, {"0125", false},
                                {"0974", false}, {"0886", false}, {"0930", false}, {"0000", true}};
  for (const Channel& c : k_Channels) {
    // Put back before each case, so that a refused channel can be seen to have changed nothing.
    v_MAT_TxChannel = 65;
    Run(12, c.param);
    const std::vector<Rec> tat = To(PROCESS_TAT);
    ASSERT_EQ(tat.size(), c.sent ? 1u : 0u) << c.param;
    if (c.sent) {
      EXPECT_EQ(tat[0].op, TAT_RF_REQ);
      EXPECT_EQ(tat[0].msg.size(), 28u);
      EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D40);
      // The parameter is decimal text with leading zeros, the message holds the number: \"0124\"
      // must arrive as 124.
      EXPECT_EQ(Be16At(tat[0].msg, 18), std::stoi(c.param));
    } else {
      EXPECT_EQ(v_MAT_TxChannel, 65) << c.param;
      EXPECT_EQ(Page()[1], "Parameter out") << c.param;
    }
  }
  struct Level {
    const char* channel;
    const char* level;
    bool sent;
  };
  // The same level can be right on one channel and wrong on another: channel 512 takes 0 and
  // refuses 16, channel 65 refuses 4 and takes 19.
  const Level k_Levels[] = {{"0512", "00", true}, {"0512", "16", false}, {"0885", "15", true},
                            {"0065", "04", false}, {"0065", "19", true}, {"0975", "05", true}};
  for (const Level& l : k_Levels) {
    // The channel has to be set before the level, because the level is checked against the channel
    // in force.
    Run(12, l.channel);
    Run(22, l.level);
    const std::vector<Rec> tat = To(PROCESS_TAT);
    ASSERT_EQ(tat.size(), l.sent ? 1u : 0u) << l.channel << " " << l.level;
    if (l.sent) {
      EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D38);
      EXPECT_EQ(tat[0].msg[12], std::stoi(l.level));
      Answer(0x6D38);
      EXPECT_EQ(Page()[0], "Tx Level:");
      // The page shows the number without the leading zero, \"05\" as \"5\", hence the way through
      // the integer.
      EXPECT_EQ(Page()[1], std::to_string(std::stoi(l.level)));
    }
  }
  // An answer with a nonzero error replaces the value by the error text on the second line; the
  // title does not matter here.
  Answer(0x6D38, 3);
  EXPECT_EQ(Page()[1], "!!! ERROR !!! ");
  Run(12, "0062");
  Answer(0x6D40);
  EXPECT_EQ(Page()[0], "Channel No");
  EXPECT_EQ(Page()[1], "62");
}

// The burst is two messages; its page comes with the second's answer.
TEST_F(Factory, TxBurstAndItsStop) {
  // The burst takes its channel and level from these two rows, so they must run first; 62 and 5
  // are found again in the slot message below.
  Run(12, "0062");
  Run(22, "05");
  Run(15, "2");
  std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 2u);
  const Bytes& slots = tat[0].msg;
  ASSERT_EQ(slots.size(), 128u);
  EXPECT_EQ(Be16At(slots, 8), 0x6D90);
  // Bytes 11 and 111 tell a start from a stop: 1 and 6 here, 3 and 0 in the stop further down.
  EXPECT_EQ(slots[11], 1);
  EXPECT_EQ(slots[108 + 3], 6);
  EXPECT_EQ(slots[108 + 0], 0xFF);
  EXPECT_EQ(Be16At(slots, 48), 62);
  EXPECT_EQ(slots[50], 5);
  EXPECT_EQ(slots[51], 2);
  EXPECT_EQ(slots[123], 55);  // radio temperature
  ASSERT_EQ(tat[1].msg.size(), 16u);
  EXPECT_EQ(Be16At(tat[1].msg, 8), 0x6D98);
  EXPECT_EQ(tat[1].msg[10], 3);
  EXPECT_EQ(tat[1].msg[12], 3);
  Answer(0x6D90);
  EXPECT_TRUE(Page().empty());
  Answer(0x6D98);
  EXPECT_EQ(Page(), (std::vector<std::string>{"Tx Burst", "ON", ""}));
  // The stop needs one message where the start needed two, and its page is there at once, without
  // an answer from TAT.
  Run(MAT_STOP_ROW);
  tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(tat[0].msg[11], 3);
  EXPECT_EQ(tat[0].msg[108 + 3], 0);
  EXPECT_EQ(Page()[0], "Command #*5200");
  EXPECT_EQ(Page()[1], "Stopped");
}

TEST_F(Factory, AudioLoopStopAndLateAnswer) {
  Run(11);
  std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(tat[0].op, TAT_AUDIO_REQ);
  ASSERT_EQ(tat[0].msg.size(), 40u);
  // Audio requests carry their code at byte 10, the radio requests at byte 8.
  EXPECT_EQ(Be16At(tat[0].msg, 10), 0x6B18);
  EXPECT_EQ(tat[0].msg[13], 3);  // out switch
  EXPECT_EQ(tat[0].msg[37], 16);
  // The same 0x6B00 answers the sidetone, the earpiece tone and the audio loop, so the title on
  // the page has to come from the row that MAT started last.
  Answer(0x6B00);
  EXPECT_EQ(Page(), (std::vector<std::string>{"Sidetone", "Enabled", ""}));
  Run(MAT_STOP_ROW);
  tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(Be16At(tat[0].msg, 10), 0x6B20);
  EXPECT_EQ(Page()[0], "Command #*4100");
  EXPECT_EQ(Page()[1], "Stopped");
  Answer(0x6B00);
  EXPECT_TRUE(To(PROCESS_MMI).empty());  // after a stop: nothing shown
  // With nothing running a second stop sends no request to TAT and shows the error page.
  Run(MAT_STOP_ROW);
  EXPECT_TRUE(To(PROCESS_TAT).empty());
  EXPECT_EQ(Page()[1], "!!! ERROR !!! ");
  // The earpiece tone and the accessory loop answer with their own texts.
  Run(13, "1");
  EXPECT_EQ(Be16At(To(PROCESS_TAT)[0].msg, 10), 0x6B28);
  EXPECT_EQ(To(PROCESS_TAT)[0].msg[30], 2);
  Answer(0x6B00);
  EXPECT_EQ(Page()[0], "Earpiece");
  Run(14);
  Answer(0x6B00);
  EXPECT_EQ(Page()[0], "Audio Loop");
}

TEST_F(Factory, MelodyAfcAndHardwareTest) {
  // The parameter picks the driver: 0 sounds the buzzer through the melody driver, 1 goes to TAT
  // as the earpiece tone in the test before. The buzzer's page does not wait for an answer.
  Run(13, "0");
  std::vector<Rec> mel = To(PROCESS_MEL);
  ASSERT_EQ(mel.size(), 1u);
  EXPECT_EQ(mel[0].op, 0x0C00);
  EXPECT_EQ(mel[0].msg[8], 0);
  EXPECT_EQ(mel[0].msg[9], 2);
  EXPECT_EQ(mel[0].msg[10], 3);
  EXPECT_EQ(Page()[0], "Buzzer");
  Run(24);
  EXPECT_EQ(To(PROCESS_MEL)[0].msg[8], 1);
  EXPECT_EQ(Page()[1], "Mute");
  Run(21, "4095");
  const std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D08);
  EXPECT_EQ(Be16At(tat[0].msg, 14), 4095);
  EXPECT_EQ(tat[0].msg[16], 1);
  EXPECT_EQ(tat[0].msg[17], 16);
  // The value is shown only when TAT has answered, unlike the melody pages above and the hardware
  // test below.
  Answer(0x6D08);
  EXPECT_EQ(Page()[1], "4095");
  Run(177);
  const std::vector<Rec> env = To(PROCESS_ENV);
  ASSERT_EQ(env.size(), 1u);
  EXPECT_EQ(env[0].op, 0x0A2B);
  EXPECT_EQ(Page()[1], "  HW Module Test");
}

// Not camped: the RX-level page is the single word, the layer-1 page names
// no channel; the page selector chooses among the three pages.
TEST_F(Factory, RxLevelMmAndLayerOnePagesBySelector) {
  struct Case {
    u16 row;
    u8 flag;
    const char* first;  // start of line 1
    const char* fourth;
  };
  // The two rows number their pages differently: flag 1 gives the MM page on row 25, flag 2 gives
  // it on row 26, while flag 2 on row 25 is the layer-1 page. An empty text matches any line,
  // since only the beginning is compared.
  const Case k_Cases[] = {
      {25, 0, "waiting", ""}, {25, 2, "", "TCH"}, {26, 2, "#", ""}, {25, 1, "#", ""}, {26, 0, "waiting", ""},
  };
  for (const Case& c : k_Cases) {
    v_ChangeFlag = c.flag;
    Run(c.row);
    const std::vector<std::string> l = Fixed();
    ASSERT_EQ(l.size(), 7u);
    // The MM page: not camped, channel 65535 and the two state texts pass
    // the first line.
    EXPECT_EQ(l[0].rfind(c.first, 0), 0u) << c.row << " " << int(c.flag) << " " << l[0];
    if (c.first[0] == '#') {
      EXPECT_EQ(l[4].rfind("G", 0), 0u) << l[4];
      EXPECT_EQ(l[5].rfind("A", 0), 0u) << l[5];
    }
    EXPECT_EQ(l[3].rfind(c.fourth, 0), 0u) << c.row << " " << int(c.flag) << " " << l[3];
    if (c.flag == 0) {
      for (size_t i = 1; i < l.size(); ++i) EXPECT_EQ(l[i], "") << i;
    }
    // 9999 stands for the missing serving channel.
    if (c.fourth[0] == 'T') {
      EXPECT_NE(l[0].find("9999"), std::string::npos) << l[0];
    }
    // Ends this page's refresh before the flag changes for the next case.
    Plain(MATMAN_STOP_REFRESH_REQ);
  }
  v_ChangeFlag = 0;
  // The second call returns the same address, so a caller that wants to keep the text must copy it
  // before calling again.
  const char* t = tat71_71DisplayRxLev1();
  EXPECT_STREQ(t, "waiting");
  EXPECT_EQ(t, tat71_71DisplayRxLev1());  // its own buffer
}

TEST_F(Factory, SynchronisationCountersLimitedTo999999) {
  // The counters are global, so they are zeroed to keep values of other tests off the pages.
  s_l1s_Dbg = {};
  // Above the limit on purpose. \"BCCH S: \" has 8 characters and six digits make 14, which just
  // fills the line.
  s_l1s_Dbg.BcchS_KO = 1234567;
  s_l1s_Dbg.BcchS_OK = 12;
  s_l1s_Dbg.Pdtch_Tx = 12345;
  // Row 73 shows the failed counts, row 74 the good ones, and the parameter is the page, 1 to 3;
  // page 4 is refused at the end.
  Run(73, "1");
  std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "L1 debug KO:");
  EXPECT_EQ(l[1], "BCCH S: 999999");
  Run(74, "1");
  EXPECT_EQ(Fixed()[1], "BCCH S: 12");
  Run(74, "3");
  l = Fixed();
  // The title takes 9 characters, so five digits fill the 14 of the line and a sixth, as after the
  // limit of 999999, no longer fits.
  EXPECT_EQ(l[4], "PDTCHTX: 12345");
  s_l1s_Dbg.Pdtch_Tx = 1000000;  // 999999 passes the line: the line says so
  Run(74, "3");
  EXPECT_EQ(Fixed()[4], "#");
  Run(73, "3");
  EXPECT_EQ(Fixed()[4], "");
  Run(73, "4");
  EXPECT_EQ(Page()[1], "Parameter out");
}

TEST_F(Factory, ImeiAndImsiPages) {
  s_hee_ImeiParam[8] = 0x35, s_hee_ImeiParam[9] = 0x12, s_hee_ImeiParam[10] = 0xAB, s_hee_ImeiParam[11] = 0x07;
  s_hee_ImeiParam[12] = 0x01, s_hee_ImeiParam[13] = 0x23, s_hee_ImeiParam[14] = 0x45;
  Run(2);
  const std::vector<std::string> p = Page();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], "IMEI:");
  EXPECT_EQ(p[1], "3512AB 07");
  // Only the six digits and the blank after them are compared; what follows on this line is left
  // open.
  EXPECT_EQ(p[2].substr(0, 7), "012345 ");
  // The IMSI comes with the parameter store's block answer.
  Run(3);
  const std::vector<Rec> fmm = To(PROCESS_FMM);
  ASSERT_EQ(fmm.size(), 1u);
  EXPECT_EQ(fmm[0].op, MOBI_FMM_READ_BLOCKNAME_REQ);
  // The block name is read low byte first here, in contrast to the codes sent to TAT.
  EXPECT_EQ(fmm[0].msg[8] | fmm[0].msg[9] << 8, 0x0F4B);
  // This answer is built by hand and not through Answer, so the list has to be emptied here.
  got.clear();
  auto* a = static_cast<t_fmm_ReadBlockNameCnf*>(RtkGetMemory(sizeof(t_fmm_ReadBlockNameCnf)));
  std::memset(a, 0, sizeof *a);
  a->s_Header.v_Length = sizeof *a;
  a->v_BlockName = 0x0F4B;
  const u8 k_Imsi[8] = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  std::memcpy(a->a_Data, k_Imsi, 8);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_FMM), rtk_MakeIdentity(0, PROCESS_MAT), MOBI_FMM_READ_BLOCKNAME_CNF,
                          &a->s_Header);
  rtktest_RunFor(1'000'000);
  const std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "IMSI:");
  EXPECT_EQ(l[2], "MCC: 0 0 1");
  EXPECT_EQ(l[3], "MNC: 0 1");
  EXPECT_EQ(l[4], "00 00 00 00 10");
  // A short answer shows nothing.
  got.clear();
  // 14 bytes cannot hold the block's data, so MAT must look at the length before it reads any of
  // it.
  auto* s = static_cast<t_MsgHeader*>(RtkGetMemory(14));
  std::memset(s, 0, 14);
  s->v_Length = 14;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_FMM), rtk_MakeIdentity(0, PROCESS_MAT), MOBI_FMM_READ_BLOCKNAME_CNF, s);
  rtktest_RunFor(1'000'000);
  EXPECT_TRUE(To(PROCESS_MMI).empty());
}

// Row 178 and the link's band selection on the band word (block 0x701).
TEST_F(Factory, BandSelection) {
  // A pointer into the RAM image itself, so the test plants a value and sees each change directly.
  // The word is stored high byte first and must go through the Be32 helpers.
  u8* w = hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS);
  ASSERT_NE(w, nullptr);
  const u32 kDefault = 1u << MATENG_BIT_EGSM | 1u << MATENG_BIT_DCS;
  // A value different from the default, so that the silent row 7 can be seen to have written.
  rtk_PutBe32(w, 1u << MATENG_BIT_GSM);
  Run(178, "7");
  EXPECT_EQ(rtk_GetBe32(w), kDefault);
  EXPECT_TRUE(To(PROCESS_MMI).empty());
  // Starts from the default of EGSM and DCS, so taking DCS away leaves EGSM alone.
  Run(178, "5");
  std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "DCS disable");
  EXPECT_EQ(l[5], "DCS  : 0");
  EXPECT_EQ(l[4], "EGSM : 1");
  rtk_PutBe32(w, 1u << MATENG_BIT_PCS1900);
  // Parameter 6 writes the same default as 7 but shows it; the title is cut to the 14 characters
  // of a line.
  Run(178, "6");
  l = Fixed();
  EXPECT_EQ(l, (std::vector<std::string>{"Default Settin", "1900 : 0", "850  : 0", "GSM  : 0", "EGSM : 1", "DCS  : 1", ""}));
  // Selection 5 switches DCS over: from the default the first call leaves 0x02, the second brings
  // back 0x03 and with it the default word. Selection 0 then reports the same bands, and selection
  // 1 adds 0x10.
  const u8 vl_First = tat71_220BandSelection(5);
  EXPECT_EQ(vl_First, 0x02);  // EGSM only
  EXPECT_EQ(tat71_220BandSelection(5), 0x03);
  EXPECT_EQ(rtk_GetBe32(w), kDefault);
  EXPECT_EQ(tat71_220BandSelection(0), 0x03);
  EXPECT_EQ(tat71_220BandSelection(1), 0x13);
}

// The full reset the processor link asks for (the master's key string)
// puts the set-up block's bands back to their default first, silently, as
// the engineering row does; the rest of the band word stays.
TEST_F(Factory, FullResetSetsTheDefaultBandsFirst) {
  u8* w = hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS);
  ASSERT_NE(w, nullptr);
  // Bit 3 is no band set by the default, so it shows whether the reset keeps the rest of the word.
  rtk_PutBe32(w, 1u << MATENG_BIT_GSM | 1u << MATENG_BIT_PCS1900 | 1u << 3);
  // Cleared first, so the value found afterwards must come from the call.
  v_fmm_ResetType = 0;
  tat71_201FullResetE2PSection();
  EXPECT_EQ(rtk_GetBe32(w), 1u << MATENG_BIT_EGSM | 1u << MATENG_BIT_DCS | 1u << 3);
  EXPECT_EQ(v_fmm_ResetType, HFD_RESET_FULL);
  // A page would travel as a message, so the kernel has to run before its absence means anything.
  rtktest_RunFor(1'000'000);
  EXPECT_TRUE(To(PROCESS_MMI).empty()) << "no page";
}

TEST_F(Factory, SwitchesOfTheStore) {
  u8* setup = hfd2_30ReadBlockNameInRamImage(0x0700);
  ASSERT_NE(setup, nullptr);
  // The four bytes are a priority list. Switching EFR on puts 2 in front and moves the old 0, 9, 0
  // back by one; switching it off moves them forward again and fills the end with 0.
  setup[48] = 0, setup[49] = 9, setup[50] = 0, setup[51] = 0;
  Run(174);
  EXPECT_EQ(Fixed()[0], "  EFR : ENABLE");
  EXPECT_EQ(Bytes(setup + 48, setup + 52), (Bytes{2, 0, 9, 0}));
  Run(174);
  EXPECT_EQ(Fixed()[0], "EFR :DISABLE");
  EXPECT_EQ(Bytes(setup + 48, setup + 52), (Bytes{0, 9, 0, 0}));
  Run(43, "1");
  EXPECT_EQ(Page(), (std::vector<std::string>{"Auto Attach", " Activated", ""}));
  const u8* gprs = hfd2_30ReadBlockNameInRamImage(0x1500);
  EXPECT_EQ(gprs[8] & 1, 1);
  Run(43, "0");
  EXPECT_EQ(Page()[1], " Deactivated");
  EXPECT_EQ(gprs[8] & 1, 0);
  Run(40);
  EXPECT_EQ(Page()[1], " Class B GPRS");
  // The class sits in the lowest three bits of a word stored high byte first: 2 for class B, 0 for
  // class C GSM.
  EXPECT_EQ(rtk_GetBe32(setup + 20) & 7, 2u);
  Run(38);
  EXPECT_EQ(Page()[1], " Class C GSM");
  EXPECT_EQ(rtk_GetBe32(setup + 20) & 7, 0u);
  Run(42);
  // Bits 9 to 13 of the same word; the shift is done before the mask.
  EXPECT_EQ(rtk_GetBe32(setup + 20) >> 9 & 0x1F, 4u);
}

TEST_F(Factory, DeletionsAndTheFormat) {
  Run(84);
  const std::vector<Rec> spm = To(PROCESS_SPM);
  ASSERT_EQ(spm.size(), 100u);
  for (u8 i = 0; i < 100; ++i) {
    EXPECT_EQ(spm[i].op, 0x2768);
    EXPECT_EQ(spm[i].msg.size(), 16u);
    // Record numbers start at 1, so the hundred requests cover 1 to 100.
    EXPECT_EQ(spm[i].msg[12], i + 1);
  }
  EXPECT_TRUE(To(PROCESS_MMI).empty()) << "nothing before the answers";
  // The page comes with the last answer: the records beyond the card
  // (cause 6) count as deleted, any other refusal or the time-out is an error.
  struct Case {
    u8 last_cnf;  // records 1 to this confirmed, the others refused
    u8 cause;     // of the refusals
    u8 answers;   // answers sent before the time-out
    const char* line;
  };
  // In the second case records 1 to 4 are confirmed and 5 to 100 refused with cause 6, which still
  // ends in DELETED. The third differs only in the cause. In the last one answer is held back, so
  // nothing but the time-out can end it.
  const Case k_Cases[] = {
      {100, 0, 100, "DELETED"},
      {4, 6, 100, "DELETED"},
      {4, 1, 100, "!!! ERROR !!!"},
      {100, 0, 99, "!!! ERROR !!!"},
  };
  for (const Case& c : k_Cases) {
    Run(84);
    for (u8 r = 1; r <= c.answers; ++r) {
      ASSERT_TRUE(To(PROCESS_MMI).empty()) << int(r);
      SmsAnswer(r <= c.last_cnf ? 0x2769 : 0x276A, r, c.cause);
    }
    if (c.answers < 100) {
      // Two steps enclose the time-out: no page after 29 s, the error page after 31 s.
      Tick(tat70_RefreshTicks(29000));
      rtktest_RunFor(10'000);
      EXPECT_TRUE(To(PROCESS_MMI).empty()) << "not at 29 s";
      Tick(tat70_RefreshTicks(2000));
      rtktest_RunFor(10'000);
    }
    const std::vector<std::string> p = Page();
    ASSERT_GE(p.size(), 2u) << c.line;
    EXPECT_EQ(p[1].substr(0, p[1].find_last_not_of(' ') + 1), c.line);
    got.clear();  // a late answer shows nothing
    SmsAnswer(0x2769, 1, 0);
    EXPECT_TRUE(To(PROCESS_MMI).empty());
  }
  // The format's page comes with the answer: its text on the confirmation,
  // the error page on the error.
  Run(101);
  ASSERT_EQ(To(PROCESS_MEA).size(), 1u);
  EXPECT_EQ(To(PROCESS_MEA)[0].op, 0x4728);
  EXPECT_TRUE(To(PROCESS_MMI).empty());
  // Both answers follow the single request above, so the error answer shows its page although the
  // confirmation came before it.
  for (t_OperationType op : {t_OperationType{0x4729}, t_OperationType{0x472A}}) {
    got.clear();
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MEA), rtk_MakeIdentity(0, PROCESS_MAT), op);
    rtktest_RunFor(1'000'000);
    if (op == 0x4729) {
      EXPECT_EQ(Fixed()[0], "Flash volume");
      EXPECT_EQ(Fixed()[1], "formated");
    } else {
      EXPECT_EQ(Page()[1], "!!! ERROR !!! ");
    }
  }
}

TEST_F(Factory, MmsBoxDeletionShownOnTheControllersAnswer) {
  Run(175);
  const std::vector<Rec> mms = To(PROCESS_MMS);
  ASSERT_EQ(mms.size(), 1u);
  EXPECT_EQ(mms[0].op, 0x4DB0);
  EXPECT_EQ(mms[0].msg.size(), 12u);
  // Copied into a real header, because a byte vector gives no guarantee of the alignment the
  // structure needs.
  t_MsgHeader h;
  std::memcpy(&h, mms[0].msg.data(), sizeof h);
  EXPECT_EQ(rtk_IdentityProcess(h.s_Transmitter), PROCESS_MAT) << "the answer comes back to MAT";
  EXPECT_TRUE(To(PROCESS_MMI).empty()) << "nothing before the answer";
  // 0x4DB1 done, 0x4DB2 failed, 0 the time-out (not at 29 s).
  for (t_OperationType op : {t_OperationType{0x4DB1}, t_OperationType{0x4DB2}, t_OperationType{0}}) {
    // Asked again in each round, since the answer or the time-out of the round before has closed
    // the request.
    Run(175);
    if (op != 0) {
      got.clear();
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MAT), op);
      rtktest_RunFor(1'000'000);
    } else {
      Tick(tat70_RefreshTicks(29000));
      rtktest_RunFor(10'000);
      EXPECT_TRUE(To(PROCESS_MMI).empty());
      Tick(tat70_RefreshTicks(2000));
      rtktest_RunFor(10'000);
    }
    const std::vector<std::string> p = Page();
    ASSERT_GE(p.size(), 2u) << op;
    if (op == 0x4DB1) {
      EXPECT_EQ(p[1], "      All MMS Msg");
      EXPECT_EQ(p[2], "         deleted");
    } else {
      EXPECT_EQ(p[1], "!!! ERROR !!! ") << op;
    }
    got.clear();  // a late answer shows nothing
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MAT), t_OperationType{0x4DB1});
    rtktest_RunFor(1'000'000);
    EXPECT_TRUE(To(PROCESS_MMI).empty()) << op;
  }
}

TEST_F(Factory, FreeRamAndImageSize) {
  Run(126);
  const std::vector<std::string> l = Fixed();
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "not used ram");
  // Taken from the same function as the page, so what is checked is how the number is shown, not
  // how much memory is free.
  const u32 vl_Free = tatman_UnusedRamBytes();
  EXPECT_EQ(std::strtoul(l[1].c_str(), nullptr, 16), vl_Free);
  char al_Mb[16];
  // The part after the point is the rest in KB, 0 to 1023, and not a decimal fraction: 0x507B14
  // bytes are 5150 KB, 5 MB and 30 KB, so \"5.030 MB\" below.
  std::snprintf(al_Mb, sizeof al_Mb, "%u.%03u MB", vl_Free >> 20, vl_Free >> 10 & 1023);
  EXPECT_EQ(l[2], al_Mb);
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], "binary size");
  EXPECT_EQ(l[5], "0x507B14");
  EXPECT_EQ(l[6], "5.030 MB");
  // The gap: none when the protected RAM is not above, clamped to 32 bits.
  static u8 al_Ram[64];
  struct Case {
    const void* end;
    const void* next;
    u32 gap;
  };
  // A null on either side counts as no gap, and so does an end that lies at or above the next
  // address.
  const Case k_Cases[] = {
      {al_Ram, al_Ram + 40, 40},
      {al_Ram + 40, al_Ram, 0},
      {al_Ram, al_Ram, 0},
      {nullptr, al_Ram, 0},
      {al_Ram, nullptr, 0},
  };
  for (const Case& c : k_Cases) EXPECT_EQ(tatman_RamGap(c.end, c.next), c.gap);
  // Only where addresses are wider than 32 bits. A distance of 0x100000000 would become 0 if it
  // were simply cut to 32 bits, hence the largest value. The far address is compared but not read.
  if constexpr (sizeof(void*) > 4) {
    const auto* pl_Far = reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(al_Ram) + 0x100000000ull);
    EXPECT_EQ(tatman_RamGap(al_Ram, pl_Far), 0xFFFFFFFFu);
  }
}

TEST_F(Factory, KernelStatisticsByGroup) {
  Run(88, "6");
  std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "Pool max size:");
  EXPECT_EQ(l[1], "          6/6");
  EXPECT_EQ(l[2].substr(0, 8), "Mbox 20:");
  EXPECT_EQ(l[4].substr(0, 8), "Mbox 22:");
  EXPECT_EQ(l[5], "");
  char want[16];
  std::snprintf(want, sizeof want, "Mbox 21: %.04X", Rtk50_9MaxSizeUsedClusters(21));
  EXPECT_EQ(l[3], want);
  Run(88, "1");
  l = Fixed();
  EXPECT_EQ(l[2].substr(0, 8), "Mbox 00:");
  EXPECT_EQ(l[6].substr(0, 8), "Mbox 04:");
  // Group 10 (the interrupt stack): the row's one digit cannot name it.
  got.clear();
  // Called without a row, so the list is emptied before and the kernel run after it by hand, as
  // Run would do.
  tat71_198DispRTKfreeTaskStack(10);
  rtktest_RunFor(1'000'000);
  l = Fixed();
  EXPECT_EQ(l[2].rfind("St IT: ", 0), 0u) << l[2];
  EXPECT_EQ(l[3], "");
  Run(124, "9");
  EXPECT_EQ(Fixed()[3].rfind("St 33: ", 0), 0u);
  EXPECT_EQ(Fixed()[4], "");
}

// The five sources with the most counts, equal counts in source order.
TEST_F(Factory, SleepCountersSortedAndAverages) {
  // Parameter 0 starts the counting, 2 shows the sorted list and 1 stops it; the flag's value is
  // what the title shows in brackets.
  Run(58, "0");
  EXPECT_EQ(v_dpw_sleepflagcount, 1);
  // ADC and Sim have equal counts and are set here in the reverse of their index order, so the
  // page must put index 4 before index 9. Only four sources have counts, and the fifth line goes
  // to a source with 0.
  a_dpw_SleepBit[9] = 7;   // Sim
  a_dpw_SleepBit[4] = 7;   // ADC
  a_dpw_SleepBit[31] = 9;  // Cam_IC
  a_dpw_SleepBit[20] = 1;  // TAT
  v_dpw_fncount = 42;
  Run(58, "2");
  std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "Sort DPWS(1)");
  EXPECT_EQ(l[1], "FN(42)");
  EXPECT_EQ(l[2], "Cam_IC : 9");
  EXPECT_EQ(l[3], "ADC : 7");
  EXPECT_EQ(l[4], "Sim : 7");
  EXPECT_EQ(l[5], "TAT : 1");
  EXPECT_EQ(l[6], "Cali_F : 0");
  Run(58, "1");
  EXPECT_EQ(v_dpw_sleepflagcount, 0);
  // Averages: after the reset no sample, 0 shown.
  v_dpw_CumulDeltaFoi = 100, v_dpw_NbOfSample = 4;
  Run(93, "1");
  EXPECT_EQ(Fixed()[5], "25");
  Run(94);
  EXPECT_EQ(Fixed()[1], "RESET");
  Run(93, "1");
  EXPECT_EQ(Fixed()[5], "0");
}

TEST_F(Factory, SectionStatusAndDefenceList) {
  Run(49, "7");
  std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "EEProm Status:");
  EXPECT_EQ(l[1], "Calendar 0");
  EXPECT_EQ(l[2], "");
  // Four records, newest at index 1: page 1 lists 1, 0, 14, 13.
  Bytes block(8 + 4 + 15 * 8, 0);
  block[8] = 4;
  block[9] = 1;
  // The list is a ring of 15: from the newest at index 1 it runs back to 0 and then round to 14
  // and 13. Record 14 has 15 in its first byte and 5B 00 00 0E in its last four, shown as \"15
  // 5B00000E\".
  for (u8 i : {0, 1, 13, 14}) {
    block[12 + 8 * i] = static_cast<u8>(i + 1);
    block[12 + 8 * i + 4] = 0x5B;
    block[12 + 8 * i + 7] = i;
  }
  // With four records page 3 has nothing to list and comes out blank, its title included.
  for (const char* page : {"1", "3"}) {
    Run(48, page);
    ASSERT_EQ(To(PROCESS_FMM).size(), 1u);
    got.clear();
    auto* a = static_cast<t_fmm_ReadBlockNameCnf*>(RtkGetMemory(sizeof(t_fmm_ReadBlockNameCnf)));
    std::memset(a, 0, sizeof *a);
    a->s_Header.v_Length = sizeof *a;
    a->v_BlockName = 0x0E00;
    std::memcpy(a->a_Data, block.data(), block.size());
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_FMM), rtk_MakeIdentity(0, PROCESS_MAT), MOBI_FMM_READ_BLOCKNAME_CNF,
                            &a->s_Header);
    rtktest_RunFor(1'000'000);
    l = Fixed();
    if (page[0] == '1') {
      EXPECT_EQ(l, (std::vector<std::string>{"Gen Defense", "2   5B000001", "1   5B000000", "15  5B00000E", "14  5B00000D", "", ""}));
    } else {
      EXPECT_EQ(l, (std::vector<std::string>(7, "")));
    }
  }
}

}  // namespace

namespace {

// Layer-1 counter pages: each row and page puts its counters on its lines.
TEST_F(Factory, LayerOneCounterPages) {
  s_l1s_Dbg = {};
  // The values differ from each other, so a counter printed on another's line is noticed.
  s_l1s_Dbg.BsPaMfrms = 5, s_l1s_Dbg.NbRlt = 7, s_l1s_Dbg.AHO = 3, s_l1s_Dbg.NbTch = 11;
  s_l1s_Dbg.Dbg1 = -1, s_l1s_Dbg.Dbg6 = 0x1234;
  s_l1s_Dbg.NbDsc = 9, s_l1s_Dbg.NcMode = 2, s_l1s_Dbg.NbUlFix = 4;
  // The base depends on the line: 0xAB must appear as AB, while 12 stays 12 and is not turned into
  // C.
  s_l1s_Dbg.DlAllocatedTN = 0xAB, s_l1s_Dbg.UlDlControlTN = 12;
  s_l1s_Dbg.NbReadNearBcchReq = 8, s_l1s_Dbg.NbDlSingleBlockReq = 6, s_l1s_Dbg.NbPackTestModeReq = 1;
  s_l1s_AfcDisplay = {-12, 40, 3, -7};
  struct Case {
    u16 row;
    const char* param;
    u8 line;
    const char* text;
  };
  const Case k_Cases[] = {
      {50, "", 0, "L1 AFC:"},         {50, "", 2, "DeltaF -12"},       {50, "", 5, "CumFoi -7"},
      {52, "1", 1, "BsPaMfrms 5"},    {52, "2", 2, "RLT 7"},           {53, "", 1, "Async HO 3"},
      {53, "", 5, "TCH 11"},          {82, "1", 1, "Dbg1: FFFFFFFF"},  {82, "2", 4, "Dbg6: 00001234"},
      {105, "", 5, "PiDsc 9"},        {106, "", 4, "NcMode 2"},        {107, "", 4, "UlFix 4"},
      {120, "1", 3, "DlAllocTN AB"},  {120, "2", 4, "UlDlCtrTN 12"},   {121, "1", 5, "ReadNearB 8"},
      {121, "2", 5, "DlSingBloc 6"},  {122, "3", 4, "PckTstMod 1"},    {122, "1", 0, "L1P7"},
  };
  for (const Case& c : k_Cases) {
    Run(c.row, c.param);
    const std::vector<std::string> l = Fixed();
    ASSERT_EQ(l.size(), 7u) << c.row;
    EXPECT_EQ(l[c.line], c.text) << c.row << " " << c.param;
  }
}

TEST_F(Factory, AudioAccessoryAndNetworkPages) {
  struct Case {
    u16 row;
    u8 organ;
    u32 accessories;
    u8 gprs_state, nmo;
    u8 line;
    const char* text;
  };
  // The network mode is shown one higher than it is stored, 0 as \"NMO 1\", except 255, which is
  // shown as it is. The accessories are bits of one word, here bits 0 and 19.
  const Case k_Cases[] = {
      {97, 2, 0, 0, 0, 2, "Mobile Normal"},     {97, 11, 0, 0, 0, 2, "Unknown"},
      {108, 0, 0, 0, 0, 2, "nothing"},          {108, 0, 1u | 1u << 19, 0, 0, 2, "Charger"},
      {108, 0, 1u | 1u << 19, 0, 0, 3, ""},     {108, 0, 1u | 1u << 19, 0, 0, 4, "Vibrator"},
      {56, 0, 0, 0, 0, 2, "NMO 1"},             {56, 0, 0, 0, 255, 2, "NMO 255"},
      {30, 5, 0, 0, 0, 0, "C05 D"},
  };
  for (const Case& c : k_Cases) {
    v_hau_CurrentOrgan = c.organ;
    v_hen_AccessoryPlugged = c.accessories;
    v_rrm_NMO = c.nmo;
    Run(c.row);
    const std::vector<std::string> l = Fixed();
    ASSERT_EQ(l.size(), 7u) << c.row;
    EXPECT_EQ(l[c.line].rfind(c.text, 0), 0u) << c.row << " " << l[c.line];
  }
  v_hen_AccessoryPlugged = 0;
  // The two states on either side of the limit: 6 is attached, 5 is not.
  for (u8 st : {6, 5}) {
    v_spn_CurrGprsState = st;
    Run(55);
    EXPECT_EQ(Page()[0], st > 5 ? "GPRS Attached" : "GPRS Detached");
  }
  v_spn_CurrGprsState = 0;
}

TEST_F(Factory, GprsKeyBlocksAndAuthentication) {
  u8* kc = hfd2_30ReadBlockNameInRamImage(0x1604);
  ASSERT_NE(kc, nullptr);
  // The bytes 00, 11 to 88 make each position recognisable; the page shows five of them on a line.
  for (u8 i = 0; i < 9; ++i) kc[i] = static_cast<u8>(0x11 * i);
  Run(86);
  std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "KCGPRS:");
  EXPECT_EQ(l[2], "00 11 22 33 44");
  EXPECT_EQ(l[3], "55 66 77 88");
  EXPECT_EQ(l[4], "");

  // The last authentication names the page: circuit-switched, GPRS, none.
  v_mma_tat_WhereAuthFailureComeFrom = 1;
  Run(29);
  l = Fixed();
  EXPECT_EQ(l[0], mma99_05DisplayString(1));
  EXPECT_EQ(l[1].rfind("CRand:    ", 0), 0u) << l[1];
  EXPECT_EQ(l[4].rfind("Sres: ", 0), 0u) << l[4];
  // Six characters of title and eight hex digits, which fill the line exactly.
  EXPECT_EQ(l[4].size(), 14u);
  v_mma_tat_WhereAuthFailureComeFrom = 2;
  v_mma_tat_Gmm_Rand_Requested = 0;
  v_mma_tat_gmm_SentAcRefNumber = 0xA;
  Run(29);
  l = Fixed();
  EXPECT_EQ(l[2], "A&C: a");
  v_mma_tat_Gmm_Rand_Requested = 1;
  Run(29);
  l = Fixed();
  EXPECT_EQ(l[2].rfind("GRand:    ", 0), 0u) << l[2];
  EXPECT_EQ(l[6], "A&C: a");
  // Global values, set back here also for the tests that follow; without a source the page shows
  // the text for no authentication.
  v_mma_tat_WhereAuthFailureComeFrom = 0;
  v_mma_tat_Gmm_Rand_Requested = 0;
  Run(29);
  EXPECT_EQ(Fixed()[0], mma99_05DisplayString(3));
}

// The debug screen for the master: RR and layer 1 without a cell, then the
// confirmation to the processor link.
TEST_F(Factory, DebugScreenRecord) {
  // Filled with a value that is not expected in the record, so that bytes the function leaves
  // alone can be told from bytes it sets to 0.
  std::memset(s_SlaveDebugScreen, 0xEE, sizeof s_SlaveDebugScreen);
  got.clear();
  tat71_76DebugScreenInfo();
  rtktest_RunFor(1'000'000);
  ASSERT_EQ(To(PROCESS_TIPC).size(), 1u);
  EXPECT_EQ(To(PROCESS_TIPC)[0].op, MATMAN_TIPC_DBGSCREEN_CNF);
  const u8* s = s_SlaveDebugScreen;
  EXPECT_EQ(s[0] << 8 | s[1], 0x7FFF);          // RR's 65535 without bit 15
  EXPECT_EQ(s[13], 0);                          // no neighbours
  EXPECT_EQ(s[118] << 8 | s[119], 9999);        // no layer-1 serving channel
  EXPECT_EQ(s[117], 0);
  EXPECT_EQ(s[130], 15);                        // hopping and ciphering outside mode D
  EXPECT_EQ(s[131], 15);
  EXPECT_EQ(s[121], 99);
  EXPECT_EQ(s[14], 0xEE);                       // gaps not written
  EXPECT_EQ(s[79], 0xEE);
  EXPECT_EQ(s[133], 0xEE);
  // Four bytes, high byte first, holding a signed number. The first is widened to u32 before the
  // shift, because a set top bit would not fit in an int.
  const s32 c1 = static_cast<s32>(static_cast<u32>(s[4]) << 24 | s[5] << 16 | s[6] << 8 | s[7]);
  EXPECT_GE(c1, -99);
  EXPECT_LE(c1, 999);
}

}  // namespace

namespace {

// Each toggle inverts its bit, saves its block and shows the new state.
TEST_F(Factory, TogglesInvertTheirBitAndShowTheNewState) {
  struct Case {
    u16 row;
    u16 block, at;
    u8 bit;
    bool native;
    const char* title;
    u8 state_line;
  };
  const Case k_Cases[] = {
      {64, 0x0700, 12, 8, false, "Copycat", 2},      {83, 0x0700, 8, 2, false, "L1C2G trace", 2},
      {89, 0x1600, 8, 0, false, "RLC allways", 2},   {98, 0x0700, 12, 15, false, "DCS support", 2},
      {100, 0x0700, 12, 14, false, "EGSM", 2},       {103, 0x0700, 12, 13, false, "GSM", 2},
      {112, 0x1500, 8, 1, true, "SMS Bearer CS", 2}, {118, 0x0700, 8, 0, false, "AVDDSS", 4},
      {99, 0x0700, 16, 7, false, "Data", 2},
  };
  for (const Case& c : k_Cases) {
    u8* b = hfd2_30ReadBlockNameInRamImage(c.block);
    ASSERT_NE(b, nullptr) << c.row;
    // Reads the block anew on each call, so it gives the state before or after a row depending on
    // where it is called. The native flag marks a word kept in the host's byte order instead of
    // high byte first.
    auto Bit = [&] {
      u32 w;
      std::memcpy(&w, b + c.at, 4);
      if (!c.native) w = rtk_GetBe32(b + c.at);
      return (w >> c.bit & 1) != 0;
    };
    const bool vl_Before = Bit();
    const Bytes vl_Image(b, b + c.at + 4);
    // Twice, so both texts are seen whatever the block held at the start, and the second run
    // restores the bit. That is why the bytes can be compared with the saved image afterwards.
    for (int i = 0; i < 2; ++i) {
      Run(c.row);
      const std::vector<std::string> l = Fixed();
      EXPECT_EQ(l[0], c.title) << c.row;
      EXPECT_EQ(Bit(), i == 0 ? !vl_Before : vl_Before) << c.row;
      EXPECT_EQ(l[c.state_line], Bit() ? "ACTIVATED" : "DEACTIVATED") << c.row;
    }
    EXPECT_EQ(Bytes(b, b + c.at + 4), vl_Image) << c.row << ": other bits unchanged";
  }
}

TEST_F(Factory, CrtpAutoAnswerAmrAndCodecEditor) {
  u8* crtp = hfd2_30ReadBlockNameInRamImage(0x0F51);
  u8* answer = hfd2_30ReadBlockNameInRamImage(0x0F0A);
  u8* setup = hfd2_30ReadBlockNameInRamImage(0x0700);
  ASSERT_TRUE(crtp && answer && setup);
  crtp[0] = 7;  // not 1: switched on
  Run(46);
  EXPECT_EQ(Page()[0], "CRTP ON");
  EXPECT_EQ(crtp[0], 1);
  EXPECT_EQ(v_hee_CRTP_SleepMode, 1);
  Run(46);
  EXPECT_EQ(Page()[0], "CRTP OFF");
  // The low part is 3 and not 1, which counts as off. Switching on must write 1 there and keep the
  // 0xF0 above it.
  rtk_PutBe32(answer, 0xF0u | 3u);
  Run(47);
  EXPECT_EQ(Page()[0], "AutoAnswer ON");
  EXPECT_EQ(rtk_GetBe32(answer), 0xF1u);
  Run(47);
  EXPECT_EQ(Page()[0], "AutoAnswer OFF");
  EXPECT_EQ(rtk_GetBe32(answer), 0xF0u);

  // Clears the word so that bit 20 starts at 0 and the first run of row 125 switches AMR on.
  rtk_PutBe32(setup + 8, 0);
  Run(125);
  std::vector<std::string> l = Fixed();
  EXPECT_EQ(l[0], "AMR-ACTIVATE");
  EXPECT_EQ(l[6], "Have to Reboot");  // cut to its line
  EXPECT_EQ(Bytes(setup + 48, setup + 52), (Bytes{5, 4, 2, 0}));
  EXPECT_EQ(rtk_GetBe32(setup + 8) >> 20 & 1, 1u);
  Run(125);
  EXPECT_EQ(Fixed()[0], "AMR-DEACTIVATE");
  EXPECT_EQ(Bytes(setup + 48, setup + 52), (Bytes{2, 0, 9, 0}));

  struct Case {
    u8 p[4];
    u8 line;
    const char* text;
    Bytes stored;
  };
  // The first four cases must leave the list that switching AMR off has stored: four nines only
  // show it, the next three are refused for a repeated value, a 9 before other entries and a value
  // that is not allowed. The accepted list comes last because it changes the bytes.
  const Case k_Cases[] = {
      {{9, 9, 9, 9}, 0, "VIEW-COD-PRIO", {2, 0, 9, 0}},
      {{2, 2, 9, 9}, 2, "WRONG SETTINGS", {2, 0, 9, 0}},
      {{9, 0, 2, 4}, 2, "NOT ALLOWED", {2, 0, 9, 0}},
      {{5, 3, 2, 0}, 4, "VALUES 3 6 7 8", {2, 0, 9, 0}},
      {{5, 4, 9, 9}, 0, "NEW-COD-PRIO", {5, 4, 9, 9}},
  };
  for (const Case& c : k_Cases) {
    got.clear();
    tat71_210SetCodecPriority(c.p[0], c.p[1], c.p[2], c.p[3]);
    rtktest_RunFor(1'000'000);
    l = Fixed();
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[c.line], c.text) << int(c.p[0]) << int(c.p[1]);
    EXPECT_EQ(Bytes(setup + 48, setup + 52), c.stored);
  }
  EXPECT_EQ(Fixed()[1], "1-Prio: 5");
}

// Attach and detach: the page comes with the supervisor's answer.
TEST_F(Factory, ClassRequestsShowTheirPageOnTheAnswer) {
  struct Case {
    u16 row;
    u8 gprs_state;
    u8 asked;
    t_OperationType answer;
    const char* page;
  };
  // Row 54 asks according to the state: 2 and \"Attached\" with state 6, 0 and \"Detached\" with
  // state 3. 0x2C59 confirms, 0x2C5A refuses.
  const Case k_Cases[] = {
      {54, 6, 2, 0x2C59, "GPRS Attached"}, {54, 3, 0, 0x2C59, "GPRS Detached"},
      {59, 0, 2, 0x2C59, "Class B"},       {54, 6, 2, 0x2C5A, "!!! ERROR !!! "},
  };
  for (const Case& c : k_Cases) {
    v_spn_CurrGprsState = c.gprs_state;
    Run(c.row);
    ASSERT_EQ(To(PROCESS_SPN).size(), 1u) << c.row;
    EXPECT_EQ(To(PROCESS_SPN)[0].op, 0x2C58);
    EXPECT_EQ(To(PROCESS_SPN)[0].msg.size(), 16u);
    EXPECT_EQ(To(PROCESS_SPN)[0].msg[12], c.asked);
    EXPECT_EQ(To(PROCESS_SPN)[0].msg[13], 0);
    EXPECT_TRUE(To(PROCESS_MMI).empty()) << "nothing before the answer";
    got.clear();
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPN), rtk_MakeIdentity(0, PROCESS_MAT), c.answer);
    rtktest_RunFor(1'000'000);
    const std::vector<std::string> p = Page();
    ASSERT_FALSE(p.empty());
    // The confirmed page has its text on the first line, the error page on the second.
    EXPECT_EQ(c.answer == 0x2C59 ? p[0] : p[1], c.page);
    got.clear();  // a second answer shows nothing
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPN), rtk_MakeIdentity(0, PROCESS_MAT), c.answer);
    rtktest_RunFor(1'000'000);
    EXPECT_TRUE(To(PROCESS_MMI).empty());
  }
  v_spn_CurrGprsState = 0;
  v_hau_CurrentOrgan = 15;
  Run(66);
  ASSERT_EQ(To(PROCESS_HAU).size(), 1u);
  EXPECT_EQ(To(PROCESS_HAU)[0].msg[9], 2);
  EXPECT_EQ(Fixed()[2], "DEACTIVATED");
  v_hau_CurrentOrgan = 2;
}

// Serial port, serial IO and the RAM dump flag.
u8 g_Sys[0x100];
// A register block backed by g_Sys: the low eight bits of the address are the index, which fits
// the 256 addresses attached below.
const t_hostbus_Device kSysCtl{"sysctl", [](u32 a) { return g_Sys[a & 0xFF]; }, [](u32 a, u8 v) { g_Sys[a & 0xFF] = v; },
                               nullptr, nullptr, nullptr, nullptr, nullptr};

TEST_F(Factory, SerialPortSerialIoAndRamDump) {
  u8* mode = hfd2_30ReadBlockNameInRamImage(0x0F79);
  u8* dump = hfd2_30ReadBlockNameInRamImage(0x0F7B);
  ASSERT_TRUE(mode && dump);
  Run(166);
  EXPECT_EQ(Fixed()[0], "Trace enable");
  EXPECT_EQ(kidTraceEnable, 1);
  EXPECT_EQ(mode[0], 0);
  Run(168);
  EXPECT_EQ(Fixed()[1], "TRACE mode");
  Run(167);
  EXPECT_EQ(kidTraceEnable, 0);
  // The stored byte is the opposite of the trace switch: 0 with the trace on, 1 in DCD mode.
  EXPECT_EQ(mode[0], 1);
  Run(168);
  EXPECT_EQ(Fixed()[1], "DCD mode");

  // The bus may still have the device from an earlier run of this test in the same program, so it
  // is attached only when it is not there.
  if (!hostbus_Has(&kSysCtl)) {
    ASSERT_TRUE(hostbus_Attach(&kSysCtl, 0xFFFF8000, 0xFFFF80FF));
  }
  g_Sys[2] = 0x12, g_Sys[3] = 0x34;
  struct Case {
    u16 row;
    u8 bits;
    const char* page;
  };
  // Only the top two bits of byte 3 may change: 0x34 becomes 0x74, 0xB4 and 0xF4. Row 169 stands
  // last so that it has bits to clear and must come back to 0x34.
  for (const Case& c : {Case{170, 0x40, "SIOY EXT_BT"}, Case{171, 0x80, "SIOY EXT_MASTE"}, Case{172, 0xC0, "SIOY EXT_DAI"},
                        Case{169, 0x00, "SIOY TRACING"}}) {
    Run(c.row);
    EXPECT_EQ(Fixed()[0], c.page);
    EXPECT_EQ(g_Sys[2], 0x12) << c.row;
    EXPECT_EQ(g_Sys[3], (0x34 & 0x3F) | c.bits) << c.row;
  }

  // Any nonzero value counts as on, so the first run switches the dump off and stores 0.
  dump[0] = 5;
  Run(173);
  EXPECT_EQ(Fixed()[0], "RAM Dump: Off");
  EXPECT_EQ(dump[0], 0);
  EXPECT_EQ(v_din_RamDumpOn, 0);
  Run(173);
  EXPECT_EQ(Fixed()[0], "RAM Dump: On");
  EXPECT_EQ(v_din_RamDumpOn, 1);
}

// The audio test mode switched off: the flag cleared and saved, no file
// read (the booted handset's test reads the file).
TEST_F(Factory, AudioTestModeOff) {
  u8* flag = hfd2_30ReadBlockNameInRamImage(0x0F9B);
  ASSERT_NE(flag, nullptr);
  // On at the start, so that the row takes the way to off.
  flag[0] = 1;
  Run(152);
  EXPECT_EQ(Fixed()[0], "Audio TAT: Off");
  EXPECT_EQ(flag[0], 0);
  EXPECT_EQ(v_din_TAT_AudioOn, 0);
}

}  // namespace

namespace {

// Calibration, sleep-time and fixed pages: a line of each, the separator
// byte kept, longer texts cut to their line.
TEST_F(Factory, CalibrationSleepAndFixedPages) {
  v_dpw_NbCalibrationOld = 0x12, v_dpw_CalibrationFOINew = 0xABCDEF01;
  // In GSM 26 frames last 120 ms, so 13000 frames are 500 times that, 60 s.
  v_dpw_SleptTimeNew = 13000;  // frames: 1.00 minute
  v_dpw_WakedUpTimeOld = 0;
  s_l1s_Dbg.NbToiN = -3;
  struct Case {
    u16 row;
    u8 line;
    // Texts with the separator are written as split literals, because a hex escape takes every hex
    // digit that follows: in \"\\x11BATTERY\" the B and A would become part of the number.
    const char* text;
  };
  // Rows 61 and 81 take a parameter they do not use.
  const Case k_Cases[] = {
      {60, 0, "Calibr.-Info"},    {60, 2, "Totl: 00000012"},  {117, 4, "FOI : ABCDEF01"},
      {69, 3, "sleep 1.00"},      {79, 4, "awake 0.00"},      {75, 2, "TOI N: -3"},
      {92, 4, "Dbg 3: 18"},       {61, 2, "For Cmd set"},     {62, 2, "DEBUG\x11" "WITH\x11" "PC"},
      {65, 2, "9600 bps"},        {72, 2, "115200 bps"},      {68, 2, "to 00H"},
      {70, 4, "DEBUG\x11" "BATTERY"}, {77, 0, "Voltage/Freq"},  {78, 2, "CMD: Set SWITC"},
      {80, 5, "IMPLEMENTED"},     {81, 0, "End of charge"},   {95, 4, "NOT YET"},
      {96, 2, "For Cmd set"},     {114, 0, "Time in L1"},     {119, 4, "RTKE\x11" "TRACE"},
  };
  for (const Case& c : k_Cases) {
    Run(c.row, c.row == 61 || c.row == 81 ? "1" : "");
    const std::vector<std::string> l = Fixed();
    ASSERT_EQ(l.size(), 7u) << c.row;
    EXPECT_EQ(l[c.line], c.text) << c.row;
  }
  // The DSP and E-OTD pages come as answers.
  for (const char* code : {"162", "163", "164", "165"}) {
    const u16 row = static_cast<u16>(std::atoi(code));
    // Each row gets a parameter of the width it expects: six digits, two, or one.
    Run(row, row == 162 ? "000001" : row == 164 ? "01" : "1");
    ASSERT_FALSE(To(PROCESS_MMI).empty()) << row;
    EXPECT_EQ(To(PROCESS_MMI).back().op, MATMAN_ACTION_OVR_RSP) << row;
    EXPECT_EQ(Fixed()[2], "CMD: Set") << row;
  }
  // Versions: packed lines; the approval texts sent with their own length.
  Run(128);
  std::vector<std::string> p = Page();
  EXPECT_EQ(p[0], std::string(" ") + a_MAT_FTATestApprovalVersion[0]);
  Bytes b = To(PROCESS_MMI).back().msg;
  u16 n = 0;
  std::memcpy(&n, b.data() + 8, 2);
  size_t want = 0;
  // Each text is sent with a blank in front and its NUL behind, hence two bytes more than its
  // length.
  for (const char* t : a_MAT_FTATestApprovalVersion) want += std::strlen(t) + 2;
  EXPECT_EQ(n, want);
  Run(127);
  p = Page();
  EXPECT_EQ(p[0].rfind(" HW: ", 0), 0u) << p[0];
  EXPECT_EQ(p[1], std::string(" SW:") + a_MAT_Version[1]);
}

}  // namespace
