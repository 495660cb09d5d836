// Service strings by keys on the test network's cell (virtual Um, real
// time), the booted handset on the lab subscriber 1001: "*#100#" SEND brings
// the MSC's "Your extension is 1001" on the screen; tshark reads REGISTER
// and RELEASE COMPLETE with their facilities in the capture, nothing
// malformed. The wall time from SEND to the answer is printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmlab.h"
#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "spvssi.h"

namespace {

using handsetlab::kSecond;

// Drives the handset with typed keys and looks through the recorded messages for the network's
// answer. The tests keep one order: network ready, start, registration, idle screen, keys, the
// answer's message, the report on screen, and the capture last.
class SsKeysLab : public handsetlab::LabHandset {
 protected:
  // Presses one key per character, looked up by its one-character name. A failed ASSERT here
  // returns from this helper only, so callers must check HasFatalFailure() before going on.
  void Keys(const char* keys) {
    for (const char* p = keys; *p != 0; ++p) {
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *p), &key)) << *p;
      ASSERT_TRUE(hs().PressAsPerson(key));
    }
  }
  // True once a message with this operation from any process to PROCESS_MMI has been recorded,
  // which is earlier than its text being on screen.
  bool ToMmi(t_OperationType op) const { return !Sent(kAny, PROCESS_MMI, op).empty(); }
};

TEST_F(SsKeysLab, UssdStringByKeysShowsTheOwnNumber) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("ssmmi_keys_lab.pcap", {PROCESS_SPS});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  // Registration alone is not enough: the string has to start from the idle screen, which the idle
  // animation marks.
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));

  Keys("*#100#");
  if (HasFatalFailure()) return;
  hs().RunFor(kSecond / 2);
  // The clock starts after the half second of settling, so the printed time covers the SEND press,
  // the network's answer and the wait for the report state.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kSend));
  ASSERT_TRUE(hs().RunUntil(
      [this] {
        // An error ends the wait as well, so a refusal fails on the text below instead of using up
        // the 70 seconds.
        return ToMmi(sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ)) || ToMmi(sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ));
      },
      70 * kSecond))
      << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 10 * kSecond)) << Trail();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("SEND to the USSD answer on screen: %.0f ms wall time\n", ms);
  // The read takes no position of its own, so the entry has to be selected first.
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "Your extension is 1001");
  EXPECT_EQ(hs().ExpectScreen(std::string(SS_GOLDEN_DIR) + "/ss-keys-ussd-answer.png"), "");

  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kEnd));
  EXPECT_TRUE(hs().RunUntil([] { return gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0; },
                            30 * kSecond))
      << Trail();
  // GTEST_SKIP leaves the test here, so the checks that need no tshark come before it.
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U CM Service Request", "D CM Service Accept",
                                                            "U Register", "D Release Complete"}),
            "");
  // The exact match also fixes the count: one facility up with the typed string, one down with the
  // answer, and no third.
  EXPECT_EQ(cmlab::Text(cmlab::Facilities(file)), "U 1 59 *#100#\nD 2 59 Your extension is 1001\n");
}

// "*#99#" SEND, a code the network does not serve: the MSC's answer reaches
// the screen as the error text of the supervisor's cause.
TEST_F(SsKeysLab, UnknownUssdCodeShowsTheNetworksError) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("ssmmi_keys_lab_unknown.pcap", {PROCESS_SPS});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));

  Keys("*#99#");
  if (HasFatalFailure()) return;
  hs().RunFor(kSecond / 2);
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kSend));
  const t_OperationType err = sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ);
  // A confirmation also ends the wait, so a network that serves the code fails at once on the
  // count of errors below.
  ASSERT_TRUE(hs().RunUntil([&] { return ToMmi(sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ)) || ToMmi(err); },
                            70 * kSecond))
      << Trail();
  const auto e = Sent(kAny, PROCESS_MMI, err);
  ASSERT_EQ(e.size(), 1u) << "the network answered the unknown code";
  // The offset counts from the start of the whole message, but body begins after the header. If
  // the field were at 20 and the header took 16 bytes, at would be 4 and the check below would
  // demand at least 6 bytes, enough for the select and the cause after it.
  constexpr size_t at = offsetof(t_sps_SsCommandErr, v_CauseSelect) - sizeof(t_MsgHeader);
  ASSERT_GT(e[0].body.size(), at + 1);
  std::printf("cause select 0x%02X, cause 0x%02X\n", e[0].body[at], e[0].body[at + 1]);
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 10 * kSecond)) << Trail();
  lk3_1SetEditBufferPosition(1);
  // The expected text is built from the cause bytes received, so this line ties the screen to
  // whatever cause the network gave.
  EXPECT_STREQ(lk3_3ReadEditBuffer(), lk2_13ErrorText(err, e[0].body[at], e[0].body[at + 1], SG_SS));
  // The handset must not answer the error with a rejection of its own.
  EXPECT_TRUE(Sent(PROCESS_MMI, kAny, APPI_SS_UNSTRUCTURED_RJT).empty());
  EXPECT_EQ(hs().ExpectScreen(std::string(SS_GOLDEN_DIR) + "/ss-keys-lab-ussd-unknown.png"), "");

  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kEnd));
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U CM Service Request", "D CM Service Accept",
                                                            "U Register", "D Release Complete"}),
            "");
  std::printf("%s", cmlab::Text(cmlab::Facilities(file)).c_str());
}

// Menu, Network services, Call barring, Cancel all with the password typed:
// the editor module's request goes out as a REGISTER with a deactivateSS
// invoke for all barring (0x90); the MSC's answer reaches the screen.
TEST_F(SsKeysLab, BarringCancelAllByKeysReachesTheNetwork) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("ssmmi_keys_lab_barring.pcap", {PROCESS_SPS, PROCESS_EDP});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));

  // Returns the result instead of asserting, so that a failed press ends the test itself.
  const auto Press = [this](harness::Key k) {
    return hs().PressAsPerson(k);
  };
  ASSERT_TRUE(Press(harness::Key::kLsk));
  ASSERT_TRUE(Press(harness::Key::k6));
  // Items are reached by counting: three steps down to Call barring, then five to Cancel all.
  // Reordering either menu changes these counts.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(harness::Key::kDown));
  ASSERT_TRUE(Press(harness::Key::kLsk));  // Call barring
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Press(harness::Key::kDown));
  ASSERT_TRUE(Press(harness::Key::kLsk));  // Cancel all
  // The password is typed only once the editor is in its editing state.
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 10 * kSecond)) << Trail();
  Keys("0000");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Press(harness::Key::kLsk));
  ASSERT_TRUE(hs().RunUntil(
      [this] { return ToMmi(sps_Cnf(APPI_SS_DEACTIVATION_REQ)) || ToMmi(sps_Err(APPI_SS_DEACTIVATION_REQ)); },
      70 * kSecond))
      << Trail();
  const auto req = Sent(PROCESS_EDP, PROCESS_SPS, APPI_SS_DEACTIVATION_REQ);
  ASSERT_EQ(req.size(), 1u);
  // After the APPI header: restriction 3, all barring, basic service "all", "0000".
  EXPECT_EQ(std::vector<u8>(req[0].body.begin() + 4, req[0].body.begin() + 11),
            (std::vector<u8>{3, 0x90, 255, '0', '0', '0', '0'}));
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 10 * kSecond)) << Trail();
  // Each round first gives the page 2 seconds to close by itself, and END is pressed only if it
  // has not, three times at most.
  for (int i = 0; i < 3 && !hs().RunUntil([] { return gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0; },
                                            2 * kSecond);
       ++i)
    ASSERT_TRUE(Press(harness::Key::kEnd));

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U CM Service Request", "D CM Service Accept",
                                                            "U Register", "D Release Complete"}),
            "");
  const std::vector<cmlab::Facility> f = cmlab::Facilities(file);
  ASSERT_FALSE(f.empty());
  EXPECT_TRUE(f[0].up);
  EXPECT_EQ(f[0].code, 13);  // deactivateSS
  // 144 is 0x90 in decimal (9 * 16), the same code as in the request above.
  EXPECT_EQ(cmlab::Field(file, "gsm_map.ss.ss_Code", "gsm_map.ss.ss_Code"), "144\n");
  std::printf("%s", cmlab::Text(f).c_str());
}

}  // namespace
