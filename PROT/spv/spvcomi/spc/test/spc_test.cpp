// The call supervisor: the emergency numbers by requester, SIM and
// country, their list, and the call instances with their identities and
// status lists.
#include <cstring>
#include <string>

#include "accessi.h"
#include "spc.h"
#include "spvtest.h"

// Calls the supervisor's functions directly and checks their results and the globals they leave
// behind. Each test starts from reset supervisor data, a normal card and a readable EF ECC, then
// changes the shared state it needs: card type, country code, number table or file status.
// Emergency and List turn plain strings into the supervisor's structures and back. State carries
// over from line to line within a test, so the order of its steps matters.
extern u8 v_acc_SimCardType;

namespace {

using Bytes = std::vector<u8>;

class SpcTest : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    SpvTest::SetUp();
    s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
    spc0_ResetData();
    v_acc_SimCardType = ACC_SIM_NORMAL;
    Ecc(true);
  }
  void TearDown() override {
    spc0_ResetData();
    SpvTest::TearDown();
  }
  // EF ECC readable, or never.
  static void Ecc(bool vp_Readable) {
    // Both other status fields stay at yes, so the read condition alone decides whether the card's
    // numbers count.
    t_upv_FileStatus& r = a_upv_StatusOfFile[39];
    r.v_Activation = UPV_STATUS_YES;
    r.v_Invalidation = UPV_STATUS_YES;
    r.v_AccessRead = vp_Readable ? UPV_AC_ALWAYS : UPV_AC_NEVER;
  }
  static bool Emergency(const char* pp_Number, u8 vp_Process = PROCESS_MMI, u8 vp_Cmd = 0) {
    t_upv_PhoneNumber n{};
    n.v_TonNpi = UPV_TONNPI_UNKNOWN;
    // strncpy pads a short number with zeros but leaves no terminator when the number fills the
    // whole field.
    std::strncpy(n.a_PhoneNumber, pp_Number, sizeof n.a_PhoneNumber);
    return spc3_09CheckEmergencyNumber(vp_Process, &n, vp_Cmd);
  }
  // EF ECC's entries 1.. (3 BCD bytes each).
  static void SimList(const std::vector<Bytes>& vp_Entries) {
    // Entry 0 is never written here, and entries beyond those given keep their earlier contents.
    // Each entry must hold at least three bytes.
    for (size_t i = 0; i < vp_Entries.size(); ++i) std::memcpy(a_spc_EmergencyNumber[i + 1], vp_Entries[i].data(), 3);
  }
  static std::vector<std::string> List() {
    t_spc_EmergencyNumber l[SPC_NB_EMERGENCY];
    spc3_08GetEmergencyNumbers(l);
    std::vector<std::string> v;
    // strnlen stops at the field's size, so a text that fills it needs no terminator; an unused
    // place gives an empty string.
    for (const auto& e : l) v.emplace_back(e.a_EmergencyNumber, strnlen(e.a_EmergencyNumber, SPC_EMERGENCY_TEXT));
    return v;
  }
};

TEST_F(SpcTest, FixedEmergencyNumbersByRequesterSimAndCountry) {
  struct Case {
    const char* number;
    // The same number is tried with different requesters and cards: 911 passes from the MMI but
    // not from STK, and 110 only without a card. The last two rows show that the whole number must
    // match, not a prefix or a part.
    u8 process, card;
    u32 mcc;
    bool emergency;
  } cases[] = {
      {"112", PROCESS_MMI, ACC_SIM_NORMAL, 0, true},     {"112", PROCESS_STK, ACC_SIM_NO_CARD, 0, true},
      {"911", PROCESS_MMI, ACC_SIM_NORMAL, 0, true},     {"911", PROCESS_STK, ACC_SIM_NORMAL, 0, false},
      {"110", PROCESS_MMI, ACC_SIM_NORMAL, 0, false},    {"110", PROCESS_MMI, ACC_SIM_NO_CARD, 0, true},
      {"08", PROCESS_ATPCTM, ACC_SIM_NO_CARD, 0, true},  {"000", PROCESS_MMI, ACC_SIM_NORMAL, 0, false},
      {"999", PROCESS_MMI, ACC_SIM_NORMAL, 0x454, true}, {"999", PROCESS_MMI, ACC_SIM_NORMAL, 0x262, false},
      {"1122", PROCESS_MMI, ACC_SIM_NORMAL, 0, false},   {"11", PROCESS_MMI, ACC_SIM_NORMAL, 0, false},
  };
  for (const Case& c : cases) {
    v_acc_SimCardType = c.card;
    // Country codes are BCD digits written in hex, so 0x454 is country 454; 0 matches no country
    // here.
    spvtest::g_CurrentMcc = c.mcc;
    EXPECT_EQ(Emergency(c.number, c.process), c.emergency) << c.number << " from " << int(c.process);
  }
}

TEST_F(SpcTest, TheSimsNumbersOnlyWhenReadableAndAllowed) {
  // Digits are packed low half first and F fills the rest: 0x21 0x43 0x65 reads 123456, and 0x99
  // 0xF9 0xFF reads 999.
  SimList({{0x99, 0xF9, 0xFF}, {0x11, 0xF0, 0xFF}, {0x21, 0x43, 0x65}});  // 999, 110, 123456
  spvtest::g_CurrentMcc = 0x262;
  // A card listing 999 keeps it outside MCC 454; 110 counts only without a card.
  EXPECT_TRUE(Emergency("999"));
  EXPECT_FALSE(Emergency("110"));
  EXPECT_TRUE(Emergency("123456"));
  EXPECT_FALSE(Emergency("12345"));
  EXPECT_FALSE(Emergency("999", PROCESS_STK));
  // These two commands shut out the card's numbers even for the MMI, while command 1 below does
  // not.
  EXPECT_FALSE(Emergency("999", PROCESS_MMI, SPC_RESTRICTION_CMD_4));
  EXPECT_FALSE(Emergency("999", PROCESS_MMI, SPC_RESTRICTION_CMD_8));
  EXPECT_TRUE(Emergency("999", PROCESS_MMI, 1));
  // The entries stay in memory; only the access condition changes. 112 still passes because it
  // does not come from the card.
  Ecc(false);
  EXPECT_FALSE(Emergency("123456"));
  EXPECT_TRUE(Emergency("112"));
}

TEST_F(SpcTest, EmergencyListAddsNineNineNineWhenItHasRoom) {
  EXPECT_EQ(List(), (std::vector<std::string>{"112", "999", "", "", "", ""}));
  // The empty middle entry leaves no gap in the list, and 999 appears once although the card holds
  // it too.
  SimList({{0x11, 0xF0, 0xFF}, {0xFF, 0xFF, 0xFF}, {0x99, 0xF9, 0xFF}});
  EXPECT_EQ(List(), (std::vector<std::string>{"112", "110", "999", "", "", ""}));
  // Five card entries and the leading 112 fill all six places, so no 999 is added.
  SimList({{0x11, 0xF0, 0xFF}, {0x11, 0xF8, 0xFF}, {0x00, 0xF0, 0xFF}, {0x80, 0xFF, 0xFF}, {0x21, 0x43, 0x65}});
  EXPECT_EQ(List(), (std::vector<std::string>{"112", "110", "118", "000", "08", "123456"}));
}

TEST_F(SpcTest, EfEccEntriesWithoutADouble112) {
  const Bytes ecc = {0x11, 0xF2, 0xFF, 0x99, 0xF9, 0xFF, 0x11, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF,
                     0x11, 0xF8, 0xFF, 0x21, 0x43, 0x65, 0x80, 0xFF, 0xFF};
  spc_StoreEcc(ecc.data(), static_cast<u16>(ecc.size()));
  // The first five entries are 112, 999, 110, an empty one and 118. The card's 112 is dropped as a
  // double, and 123456 and 08 lie beyond the fifth.
  EXPECT_EQ(List(), (std::vector<std::string>{"112", "999", "110", "118", "", ""}));  // five entries read
  // A cut entry is not taken; a shorter file empties what it does not fill.
  spc_StoreEcc(ecc.data() + 3, 7);
  // Seven bytes from offset 3 hold 999, 110 and one byte of the next entry; 118 from the earlier
  // call is gone.
  EXPECT_EQ(List(), (std::vector<std::string>{"112", "999", "110", "", "", ""}));
  spc_StoreEcc(ecc.data(), 0);
  EXPECT_EQ(List(), (std::vector<std::string>{"112", "999", "", "", "", ""}));
}

TEST_F(SpcTest, InstancesIdentitiesAndStatusList) {
  u8 id[SPC_NB_CALLS + 1];
  for (u8 k = 0; k < SPC_NB_CALLS; ++k) {
    const u8 i = spc3_43CreateInstance();
    ASSERT_EQ(i, k);
    EXPECT_EQ(p_spc_Call[i]->v_Ti, SPC_NO_TI);
    EXPECT_EQ(p_spc_Call[i]->v_SpeechCall, 1);
    // The identity counts as taken through the instance's v_CallId, so it is stored before the
    // next one is asked for.
    id[k] = p_spc_Call[i]->v_CallId = spc3_41AssignCallId();
    EXPECT_EQ(id[k], k + 1);
  }
  EXPECT_EQ(spc3_43CreateInstance(), SPC_NO_INSTANCE);  // the eighth call
  EXPECT_EQ(spc3_41AssignCallId(), 0);
  // Identities are reused lowest first.
  spc3_49KillInstance(4);
  spc3_49KillInstance(2);
  // Instances 4 and 2 held identities 5 and 3, so 3 is the lowest free one.
  EXPECT_EQ(spc3_41AssignCallId(), 3);
  EXPECT_EQ(spc3_43CreateInstance(), 2);
  EXPECT_EQ(spc3_40GetInstanceOfCallId(5), SPC_NO_INSTANCE);
  EXPECT_EQ(spc3_40GetInstanceOfCallId(7), 6);
  // Status by state, hold and multiparty state and line.
  struct Case {
    u8 state, hold, mpty, line, status;
  } cases[] = {
      {SPC_MO_CHECK, 0, 0, 0, 0},     {SPC_MT_WAIT_CHANNEL, 0, 0, 0, 0}, {SPC_MT_RINGING, 0, 0, 0, 1},
      {SPC_MT_ANSWERED, 0, 0, 1, 0x81}, {SPC_ACTIVE, 0, 0, 0, 2},        {SPC_ACTIVE, 2, 0, 0, 4},
      {SPC_ACTIVE, 1, 0, 0, 16},      {SPC_ACTIVE, 3, 2, 0, 24},         {SPC_ACTIVE, 0, 2, 0, 10},
      {SPC_ACTIVE, 0, 1, 0, 2},       {SPC_RELEASING, 0, 0, 0, 16},      {SPC_RELEASED_SWITCH_OFF, 0, 0, 1, 0x90},
  };
  t_spc_Call& c = *p_spc_Call[0];
  for (const Case& k : cases) {
    c.v_CallState = k.state, c.v_HoldState = k.hold, c.v_MptyState = k.mpty, c.v_LineId = k.line;
    u8 l[SPC_NB_CALLS];
    spc2_93SetCallIdListStatus(l);
    EXPECT_EQ(l[0], k.status) << int(k.state) << "/" << int(k.hold) << "/" << int(k.mpty);
    // Instance 4 was killed above and not created again.
    EXPECT_EQ(l[4], SPC_STATUS_NONE);
  }
  c.v_CallState = SPC_MT_RINGING;
  EXPECT_TRUE(spc3_46CallSetupInProgress());
  // The last instance gone: no swap, transfer or multiparty operation left.
  s_spc_Indicators.v_SwapIndicator = 1;
  s_spc_Indicators.v_MptyIndicator = 124;
  // Instance 4 is already gone, so this also kills an instance that does not exist.
  for (u8 i = 0; i < SPC_NB_CALLS; ++i) spc3_49KillInstance(i);
  EXPECT_FALSE(spc3_46CallSetupInProgress());
  EXPECT_EQ(s_spc_Indicators.v_SwapIndicator, 0);
  EXPECT_EQ(s_spc_Indicators.v_MptyIndicator, SPC_NO_MPTY_OPERATION);
  EXPECT_EQ(Held(), 0);
}

}  // namespace
