// The message box's long list on the test network's CS cell (virtual Um,
// real time), with the SMS and phonebook supervisors real: six texts from
// 1002 sent to 1001 by the MSC reach the inbox; a test script shows the
// inbox as a long list with no sender named, and DOWN past the page's last
// row asks the phonebook supervisor for "1002" (APPI_DIR_READ_REQ) before the
// list moves; the move and the redraw come once the answers are in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "handsetlab.h"
#include "harness.h"
#include "din0state.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8list.h"
#include "look.h"
#include "sms.h"
#include "smsint.h"
#include "spm0int.h"

namespace {

using handsetlab::kSecond;

enum : u16 { APPI_DIR_READ_REQ_OP = 0x2A20, APPI_DIR_READ_CNF_OP = 0x2A21, APPI_DIR_READ_ERR_OP = 0x2A22 };
enum : u8 { TEXTS = 6 };

constexpr t_mcc k_InboxList[] = {{MCC_LONG_LIST, 0, 0, 0, 0, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

class LongListLab : public handsetlab::LabHandset {
 protected:
  bool AwaitWait(u16 vp_State, u64 vp_Ns = 10 * kSecond) {
    return hs().RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Ns);
  }
  // The entries listed, read on the firmware's processor.
  u16 InboxCount() {
    static u16 s_N;
    hs().Inject([] { s_N = gv_NbInboxList; });
    hs().RunFor(kSecond / 100);
    return s_N;
  }
  // The read requests' searched numbers (42 bytes from offset 6 of the body).
  std::vector<std::string> ReadNumbers(size_t from) const {
    std::vector<std::string> out;
    for (const handsetlab::Seen& s : Of(APPI_DIR_READ_REQ_OP, from)) {
      if (s.from != PROCESS_MMI || s.to != PROCESS_SPD) continue;
      const std::string b(s.body.begin(), s.body.end());
      out.push_back(b);
    }
    return out;
  }
};

TEST_F(LongListLab, APageMoveLooksUpTheSenderAtThePhonebookSupervisorFirst) {
  Start("look_longlist_lab.pcap", {PROCESS_MMI, PROCESS_SPD, PROCESS_SMPB});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                            90 * kSecond))
      << Trail();
  const u16 before = InboxCount();
  for (int k = 1; k <= TEXTS; ++k) {
    const std::string out =
        Vty("msc", "subscriber msisdn 1001 sms sender msisdn 1002 send Long list text " + std::to_string(k));
    EXPECT_EQ(out.find('%'), std::string::npos) << out;
  }
  ASSERT_TRUE(hs().RunUntil([&] { return gv_NbInboxList >= before + TEXTS; }, 180 * kSecond))
      << "inbox " << InboxCount() << " of " << before + TEXTS << Trail();
  // The new-message screens closed; back at idle.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(hs().PressAsPerson(harness::Key::kEnd));
    hs().RunFor(kSecond);
  }
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == 0 && AnimationTimerId == IDLE_ANIMATION; }, 20 * kSecond));

  // The test script: the inbox as a long list, its cursor on the page's last
  // row, no sender named yet; the phonebook marked ready for the look-ups, as
  // the inbox's own script does before its list.
  hs().Inject([] {
    // Opened from idle as a key opens a screen: the idle frames stop.
    RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
    AnimationTimerId = gv_AnimationTimerId = 255;
    gv_idle_inout = 1;
    gv_SmsListType = SMS_LIST_INBOX;
    gv_SmsPhoneInitDone = true;
    for (u16 i = 0; i < gv_NbInboxList; ++i) ga_sms_InboxMenuTable[i].v_PhonebookSearched = false;
    lk_PutLongList(&DspLongList, LONGLIST_SMS_INBOX, ga_sms_InboxMenuTable, gv_NbInboxList, 4, 0);
    const Position_t pos{0, 21, 128, 90};
    lk_SetLongListExtInfo(&DspLongList, &pos, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
    lk2_12start_menu_edit_fsm(k_InboxList, nullptr);
  });
  ASSERT_TRUE(AwaitWait(MCC_LONG_LIST_SMS_INBOX_S)) << Trail();
  hs().RunFor(kSecond);
  EXPECT_EQ(DspLongList.CurList, 4);
  EXPECT_EQ(DspLongList.FirstDspList, 0);
  const std::vector<u16> page = hs().Screen();
  const size_t mark = seen.size();
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kDown));
  ASSERT_TRUE(hs().RunUntil([] { return DspLongList.CurList == 5; }, 20 * kSecond))
      << "the move never came" << Trail();
  EXPECT_EQ(DspLongList.FirstDspList, 1);
  // The read for the new row's sender went first, and its answer came back.
  const std::vector<std::string> reads = ReadNumbers(mark);
  ASSERT_FALSE(reads.empty()) << Trail();
  EXPECT_NE(reads.front().find("1002"), std::string::npos);
  const auto answers = Of(APPI_DIR_READ_CNF_OP, mark).size() + Of(APPI_DIR_READ_ERR_OP, mark).size();
  EXPECT_GE(answers, 1u);
  size_t req = 0, ans = 0;
  for (size_t i = mark; i < seen.size(); ++i) {
    if (seen[i].op == APPI_DIR_READ_REQ_OP && req == 0) req = i;
    if ((seen[i].op == APPI_DIR_READ_CNF_OP || seen[i].op == APPI_DIR_READ_ERR_OP) && seen[i].to == PROCESS_MMI && ans == 0)
      ans = i;
  }
  EXPECT_LT(req, ans) << "the answer follows the request";
  hs().RunFor(kSecond);
  EXPECT_NE(hs().Screen(), page) << "the page moved on the panel";
  EXPECT_EQ(gs_look.s_me.v_State, MCC_LONG_LIST_SMS_INBOX_S);
  EXPECT_EQ(gs_look.s_me.v_MsgToBeRestored, 4) << "the wait takes keys again";
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kEnd));
  EXPECT_EQ(UnexpectedGd(), "");
}

}  // namespace
