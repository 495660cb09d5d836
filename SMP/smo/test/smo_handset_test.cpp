// The whole handset: the organiser store loads once the SIM card is
// reported, keeps cards saved from the organiser's place across a power
// cycle, and programs the clock's alarm from a card's two-week reminder
// again after the restart; reminders fire at their minutes through the
// clock, also when the handset is powered on by the chip's kept alarm, and
// move with a zone change set through the clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "hcl.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "smo.h"

extern const t_OperationDescriptor ar_smo_Ready[];

namespace {

struct Seen {
  t_OperationType op;
  u8 to;
  std::vector<u8> bytes;
  u32 rtc;  // the chip's clock when sent
};
std::vector<Seen> g_Seen;

void Watch(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) != PROCESS_SMO) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), std::vector<u8>(b, b + m->v_Length),
                    hostpmic_RtcCounter()});
}
const Seen* Last(t_OperationType op) {
  for (auto it = g_Seen.rbegin(); it != g_Seen.rend(); ++it)
    if (it->op == op) return &*it;
  return nullptr;
}
template <typename T>
T As(const Seen* s) {
  T t{};
  std::memcpy(static_cast<void*>(&t), s->bytes.data(), std::min(sizeof t, s->bytes.size()));
  return t;
}

class OrganiserHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::ProfileError err;
    ASSERT_TRUE(hostsim::DefaultProfileWith({}, profile_, err)) << err.text;
    card_ = std::make_unique<hostsim::SimCard>(profile_);
  }
  void TearDown() override {
    handset_.reset();
    hostsim_InsertCard(nullptr);
  }
  // Powers on and waits until the store has loaded (and run its start walk).
  bool Boot() {
    handset_.reset();
    harness::Options o;
    o.image_path = image_.path();
    o.sim_card = card_.get();
    handset_ = std::make_unique<harness::Handset>(o);
    g_Seen.clear();
    if (!handset_->PowerOn()) return false;
    handset_->Inject([] { p_RtkProcessTracePoint2 = Watch; });
    return handset_->RunUntil(
        [] {
          const t_OperationDescriptor* s = nullptr;
          Rtk05_13GetCurrentInstanceState(PROCESS_SMO, 0, &s);
          return s == ar_smo_Ready && Last(MAPI_SMO_LIST_STATUS_IND) != nullptr;
        },
        60'000'000'000ull);
  }
  template <typename T>
  const Seen* Ask(t_OperationType op, const T& body) {
    g_Seen.clear();
    handset_->Inject([op, body] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMO), op, body);
    });
    const t_OperationType cnf = static_cast<t_OperationType>(op + 1), err = static_cast<t_OperationType>(op + 2);
    handset_->RunUntil([&] { return Last(cnf) != nullptr || Last(err) != nullptr; }, 60'000'000'000ull);
    return Last(cnf) != nullptr ? Last(cnf) : Last(err);
  }
  harness::ScratchImage image_{"smo_handset"};
  hostsim::SimProfile profile_;
  std::unique_ptr<hostsim::SimCard> card_;
  std::unique_ptr<harness::Handset> handset_;
};

t_smo_CardRecord Card(u8 type, t_gda_DateBitField start, t_gda_DateBitField end, u8 flags) {
  t_smo_CardRecord c;
  std::memset(&c, 0, sizeof c);
  c.v_CardType = type;
  c.s_StartDateTime = start;
  c.s_EndDateTime = end;
  c.s_OriginDate = smo_MakeDate(start.Year(), start.Month(), start.Day());
  c.s_CardInfo.v_Flags = flags;
  c.a_text[0] = 3, c.a_text[1] = 'D', c.a_text[2] = 'a', c.a_text[3] = 'y';
  return c;
}

TEST_F(OrganiserHandset, CardsAndTheirAlarmSurviveAPowerCycle) {
  ASSERT_TRUE(Boot());
  t_smo_MapiSaveReq r{};
  r.v_CardId = SMO_NONE;
  r.s_CardRecord = Card(SMO_CARD_MEETING, gda_MakeDate(2030, 6, 20, 10), gda_MakeDate(2030, 6, 20, 11),
                        SMO_FLAG_REMINDER);
  r.s_CardRecord.s_AnticipateTime = {SMO_ANT_WEEKS, 2};
  const Seen* a = Ask(MAPI_SMO_SAVE_REQ, r);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->op, MAPI_SMO_SAVE_CNF);
  const u16 luid = As<t_smo_MapiSaveCnf>(a).s_CardRecord.v_Luid;
  EXPECT_EQ(luid % 2, 1);
  ASSERT_NE(Last(MOBI_CLK_ALARM_SETUP_REQ), nullptr);
  EXPECT_EQ(As<t_clk_MobiAlarmSetupReq>(Last(MOBI_CLK_ALARM_SETUP_REQ)).s_DateTime.Value(),
            gda_MakeDate(2030, 6, 6, 10).Value());
  r.s_CardRecord = Card(SMO_CARD_TO_DO, gda_MakeDate(2030, 1, 2, 9), gda_MakeDate(2030, 1, 2, 9), SMO_PERIOD_DAILY);
  r.s_CardRecord.s_RepeatUntil = smo_MakeDate(2030, 1, 31);
  a = Ask(MAPI_SMO_SAVE_REQ, r);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->op, MAPI_SMO_SAVE_CNF);

  // Power off and on with the same flash image.
  handset_->RunFor(5'000'000'000ull);
  ASSERT_TRUE(Boot());
  ASSERT_NE(Last(MOBI_CLK_ALARM_SETUP_REQ), nullptr) << "the start walk programs the alarm again";
  EXPECT_EQ(As<t_clk_MobiAlarmSetupReq>(Last(MOBI_CLK_ALARM_SETUP_REQ)).s_DateTime.Value(),
            gda_MakeDate(2030, 6, 6, 10).Value());
  EXPECT_EQ(As<t_smo_MapiListStatusInd>(Last(MAPI_SMO_LIST_STATUS_IND)).v_CardNb, 2);
  t_smo_MapiReadReq q{};
  q.v_CardId = luid;
  q.v_CardType = SMO_TYPES_ALL;
  q.v_ResearchType = 1;
  a = Ask(MAPI_SMO_READ_REQ, q);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->op, MAPI_SMO_READ_CNF);
  const t_smo_CardRecord back = As<t_smo_MapiReadCnf>(a).s_CardRecord;
  EXPECT_EQ(back.s_AnticipateTime.v_AnticipateValue, 2);
  EXPECT_EQ(back.a_text[0], 3);
  EXPECT_EQ(back.a_text[3], 'y');
  EXPECT_EQ(back.s_StartDateTime.Value(), gda_MakeDate(2030, 6, 20, 10).Value());
  for (u32 i = 0; i < handset_->GdCount(); ++i)
    EXPECT_NE(handset_->Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << handset_->Gd(i).v_Code;
}

t_gda_DateBitField DateOf(u32 counter) {
  t_hclk_Date_Time t;
  hclk2_2FullCounterToTime(counter, &t);
  return gda_MakeDate(t.v_Year, t.v_Month, t.v_Date, t.v_Hour, t.v_Minute);
}
u32 ChipAlarm() {
  return hostpmic_Peek(10) | hostpmic_Peek(11) << 8 | hostpmic_Peek(12) << 16 | u32{hostpmic_Peek(13)} << 24;
}

TEST_F(OrganiserHandset, RemindersFireAtTheirMinutesAlsoAfterAPowerOnByTheAlarm) {
  ASSERT_TRUE(Boot());
  // Three single events with a reminder at their start, minutes apart.
  const u32 base = (hostpmic_RtcCounter() / 60 + 2) * 60;
  const struct {
    u32 at;  // chip counter of the start (and alarm)
    u8 type;
  } k_Cards[] = {{base + 60, SMO_CARD_MEETING}, {base + 180, SMO_CARD_SCHEDULE}, {base + 420, SMO_CARD_HOLIDAY}};
  for (const auto& c : k_Cards) {
    t_smo_MapiSaveReq r{};
    r.v_CardId = SMO_NONE;
    r.s_CardRecord = Card(c.type, DateOf(c.at), DateOf(c.at + 1800), SMO_FLAG_REMINDER);
    const Seen* a = Ask(MAPI_SMO_SAVE_REQ, r);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->op, MAPI_SMO_SAVE_CNF);
  }
  EXPECT_EQ(ChipAlarm(), k_Cards[0].at);
  g_Seen.clear();

  // The first two while the handset runs: each in its own minute, carrying
  // its type and the types still waiting to be displayed.
  u8 vl_Types = 0;
  for (int i = 0; i < 2; ++i) {
    const size_t n = g_Seen.size();
    ASSERT_TRUE(handset_->RunUntil(
        [n] {
          for (size_t k = n; k < g_Seen.size(); ++k)
            if (g_Seen[k].op == MAPI_SMO_ALARM_IND) return true;
          return false;
        },
        600'000'000'000ull));
    const Seen* ind = Last(MAPI_SMO_ALARM_IND);
    EXPECT_GE(ind->rtc, k_Cards[i].at) << i;
    EXPECT_LT(ind->rtc, k_Cards[i].at + 60) << i;
    vl_Types |= k_Cards[i].type;
    EXPECT_EQ(As<t_smo_MapiAlarmInd>(ind).v_CardType, vl_Types) << i;
    handset_->RunFor(5'000'000'000ull);
    EXPECT_EQ(ChipAlarm(), k_Cards[i + 1].at) << "the next reminder is programmed";
  }
  u32 vl_Inds = 0;
  for (const Seen& s : g_Seen) vl_Inds += s.op == MAPI_SMO_ALARM_IND;
  EXPECT_EQ(vl_Inds, 2u);

  // Power off with the battery in; the chip's alarm powers the handset on
  // at the third reminder, which the store's start walk reports in its minute.
  handset_->RunFor(30'000'000'000ull);
  ASSERT_EQ(ChipAlarm(), k_Cards[2].at);
  const u32 vl_At = k_Cards[2].at;
  handset_->PowerOffKeepingClock();
  ASSERT_FALSE(handset_->PowerOnAtAlarm(60'000'000'000ull)) << "the alarm is more than a minute away";
  g_Seen.clear();
  ASSERT_TRUE(handset_->PowerOnAtAlarm(600'000'000'000ull));
  handset_->Inject([] { p_RtkProcessTracePoint2 = Watch; });
  ASSERT_TRUE(handset_->RunUntil([] { return Last(MAPI_SMO_ALARM_IND) != nullptr; }, 120'000'000'000ull));
  const Seen* ind = Last(MAPI_SMO_ALARM_IND);
  EXPECT_GE(ind->rtc, vl_At);
  EXPECT_LT(ind->rtc, vl_At + 60);
  EXPECT_EQ(As<t_smo_MapiAlarmInd>(ind).v_CardType, SMO_CARD_MEETING | SMO_CARD_SCHEDULE | SMO_CARD_HOLIDAY);
  for (u32 i = 0; i < handset_->GdCount(); ++i)
    EXPECT_NE(handset_->Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << handset_->Gd(i).v_Code;
}

TEST_F(OrganiserHandset, AZoneChangeReachesTheStoreAndMovesTheReminder) {
  ASSERT_TRUE(Boot());
  const u32 at = (hostpmic_RtcCounter() / 60 + 60) * 60;
  t_smo_MapiSaveReq r{};
  r.v_CardId = SMO_NONE;
  r.s_CardRecord = Card(SMO_CARD_MEETING, DateOf(at), DateOf(at + 1800), SMO_FLAG_REMINDER);
  const Seen* a = Ask(MAPI_SMO_SAVE_REQ, r);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->op, MAPI_SMO_SAVE_CNF);
  EXPECT_EQ(ChipAlarm(), at);
  // The zone one hour on, the time kept: the card (no time-record flag)
  // moves with it, and so does the clock's alarm.
  g_Seen.clear();
  t_clk_MobiTimeDateSetupReq z{};
  z.s_DateTime = DateOf(hostpmic_RtcCounter());
  z.s_TimeZone = gda_MakeZone(false, 4);
  handset_->Inject([z] {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_CLK), MOBI_CLK_TIME_DATE_SETUP_REQ, z);
  });
  ASSERT_TRUE(handset_->RunUntil([] { return Last(MOBI_CLK_ALARM_SETUP_REQ) != nullptr; }, 60'000'000'000ull));
  EXPECT_EQ(As<t_clk_MobiAlarmSetupReq>(Last(MOBI_CLK_ALARM_SETUP_REQ)).s_DateTime.Value(), DateOf(at + 3600).Value());
  handset_->RunFor(2'000'000'000ull);
  EXPECT_EQ(ChipAlarm(), at + 3600);
}

}  // namespace
