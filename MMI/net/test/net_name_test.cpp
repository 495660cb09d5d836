// Operator names: the digit texts, naming by the tables, the tables' shape,
// the idle-screen name and its split, the SPN and ONS display rules.
#include <cstring>
#include <set>
#include <string>

#include "nettest.h"

using namespace nettest;

namespace {

// Checks how a country and network code pair becomes the text a user reads, from single digit
// groups up to the idle line. The codes are swapped BCD: 0x62F2 with 0x10 reads 262 01. The
// idle-name test feeds a registration through Register and then runs Task(0), which rebuilds
// ga_PLMNString and ga_PLMNString2 from the globals. Where a test changes those globals directly,
// Task(0) has to run again before the strings are compared.
std::string Name(u16 vp_Mcc, u16 vp_Mnc, u8 vp_Allowed) {
  char s[NET_NAME_SIZE];
  net_NetworkName(vp_Mcc, vp_Mnc, vp_Allowed, s, sizeof s);
  return s;
}

// The zeroed struct and the copy of size - 1 keep a_SpName terminated. PNN alphabet 255 stands for
// "no PNN name", so the idle name falls through to the later sources.
void Register(u16 vp_Mcc, u16 vp_Mnc, u8 vp_Roaming = 0, const char* pp_Spn = "") {
  t_spn_AppiRegistrationInd r{};
  r.v_MccValue = vp_Mcc;
  r.v_MncValue = vp_Mnc;
  r.v_LacIdentity = 1;
  r.v_RegState = 2;
  r.v_RoamingValue = vp_Roaming;
  r.v_DisplayCondition = 1;
  std::strncpy(r.a_SpName, pp_Spn, sizeof r.a_SpName - 1);
  r.s_PnnName.v_PnnNameAlphabet = 255;
  Ind(0, Msg(r));
}

class NetNameTest : public NetTest {};

// In 0x64F0 the high byte gives 4 (low nibble) then 6 (high nibble), and the low byte gives 0
// under an F filler: "460". A network code of one byte gives its low nibble first, so 0x10 is
// "01".
TEST_F(NetNameTest, DigitTexts) {
  struct Case {
    u16 value;
    u8 type;
    const char* text;
  } cases[] = {{0x64F0, 1, "460"}, {0x10, 2, "01"},   {0x13F0, 1, "310"}, {0x62F0, 2, "260"},
               {0x0F, 2, "f0"},    {0x00F1, 1, "001"}, {0x10, 3, "keep"}, {0x1234, 2, "keep"}};
  for (const Case& c : cases) {
    // Preset text shows that a refused input writes nothing: type 3, or 0x1234 with no F filler,
    // must leave "keep".
    u8 t[8] = "keep";
    net1_2Hex2BCDstring(t, c.value, c.type);
    EXPECT_STREQ(reinterpret_cast<char*>(t), c.text) << std::hex << c.value;
  }
  struct Back {
    const char* text;
    u16 value;
  } backs[] = {{"460", 0x64F0}, {"01", 0x10}, {"370", 0x73F0}, {"4a0", 0xFFFF}, {"1234", 0xFFFF}, {"7", 0xFFFF}};
  // Going back, 0xFFFF is the answer for a non-digit or a wrong length, so callers can tell it
  // from a real code.
  for (const Back& b : backs) EXPECT_EQ(net1_3BCDstring2Hex(b.text), b.value) << b.text;
}

// A table name is used as it is; without a row the digits are shown, with "#" in front when the
// last argument is 0 or 2 and without it for 1 or 3. In country 310 both 0x99F0 and 0x99 must read
// "310 990".
TEST_F(NetNameTest, NetworksAreNamedByTheTablesOrTheirDigits) {
  const s_Plmn_ForUSA& us = ga_gui_PLMNTable_ForUSA[10];
  struct Case {
    u16 mcc, mnc;
    u8 allowed;
    std::string name;
  } cases[] = {
      {0x62F2, 0x10, 0, "Telekom"},
      {0x64F0, 0x99, 0, "#460 99"},
      {0x64F0, 0x99, 1, "460 99"},
      {0x64F0, 0x99, 3, "460 99"},
      {0x00F1, 0x20, 1, "001 02"},
      {0x64F0, 0x00, 0, lk_get_text(3455)},  // named in the UI language
      {0x54F4, 0x60, 0, lk_get_text(3457)},
      {us.v_CountryCode, us.v_NetworkCode, 0, us.p_Name},
      {0x13F0, 0x99F0, 1, "310 990"},  // three-digit form, no row
      {0x13F0, 0x99, 1, "310 990"},    // two-digit form in a three-digit country
      {0x62F2, 0x12F4, 2, "#262 214"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.mcc, c.mnc, c.allowed), c.name) << std::hex << c.mcc << "/" << c.mnc;
  net1_12MccMnc2EBString(1, 0x62F2, 0x20, 1);
  EXPECT_EQ(Entry(1), "Vodafone");
  net1_12MccMnc2EBString(2, 0x64F0, 0x99, 0);
  EXPECT_EQ(Entry(1), "Vodafone");
  EXPECT_EQ(Entry(2), "#460 99");
}

TEST_F(NetNameTest, TablesHoldOneRowPerNetworkGroupedByCountry) {
  std::set<std::pair<u16, u16>> seen;
  std::set<u16> closed;
  u16 last = 0;
  // A country goes into closed when its first row comes up. Meeting it again after another country
  // makes the insert fail, which is how a split group is found.
  auto check = [&](const char* name, u16 mcc, u16 mnc) {
    EXPECT_TRUE(seen.insert({mcc, mnc}).second) << name;
    EXPECT_EQ(mcc >> 4 & 0xF, 0xF) << name;
    ASSERT_NE(name, nullptr);
    EXPECT_GT(std::strlen(name), 0u);
    EXPECT_LT(std::strlen(name), size_t{NET_NAME_SIZE});
    if (mcc != last) {
      EXPECT_TRUE(closed.insert(mcc).second) << "country split: " << std::hex << mcc;
      last = mcc;
    }
  };
  for (const s_Plmn& r : ga_gui_PLMNTable) check(r.p_Name, r.v_CountryCode, r.v_NetworkCode);
  // The second table is checked on its own, so a network may stand in both tables.
  seen.clear();
  closed.clear();
  last = 0;
  for (const s_Plmn_ForUSA& r : ga_gui_PLMNTable_ForUSA) {
    check(r.p_Name, r.v_CountryCode, r.v_NetworkCode);
    EXPECT_TRUE(net_ThreeDigitCountry(r.v_CountryCode));
    EXPECT_EQ(r.v_NetworkCode >> 4 & 0xF, 0xF);
  }
  // 495 is the index of the last row, not the row count: browsing backwards from row 0 lands on
  // it.
  EXPECT_EQ(gv_gui_MaxPLMN, 495);
  EXPECT_EQ(gv_gui_MaxPLMN_ForUSA, 64);
  // China by its calling code and language.
  for (const s_Plmn& r : ga_gui_PLMNTable) {
    if (r.v_CountryCode == 0x64F0) {
      EXPECT_EQ(r.v_IntDialCode, 86);
    }
  }
}

// With no usable blank the first part takes length / 2 + 1 characters: 30 gives 16 and 14, 5 gives
// 3 and 2. A blank used for the split is in neither part.
TEST_F(NetNameTest, LongNamesSplitAtABlankOrInTheMiddle) {
  struct Case {
    const char *name, *first, *second;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOP", "QRSTUVWXYZ1234"},
      {"Operator Telecom Mobile", "Operator", "Telecom Mobile"},  // the blank at 16 is too far
      {"Abcdefghijk Lmnop Qrstu", "Abcdefghijk", "Lmnop Qrstu"},
      {"Short", "Sho", "rt"},
  };
  for (const Case& c : cases) {
    Split_PLMN(c.name);
    EXPECT_STREQ(ga_PLMNString, c.first) << c.name;
    EXPECT_STREQ(ga_PLMNString2, c.second) << c.name;
  }
}

TEST_F(NetNameTest, IdleNameFollowsTheRules) {
  Task(0);
  EXPECT_STREQ(ga_PLMNString, " ");
  Register(0x62F2, 0x10);
  Task(0);
  EXPECT_STREQ(ga_PLMNString, "Telekom");
  EXPECT_EQ(Entry(1), "Telekom");
  EXPECT_STREQ(ga_PLMNString2, "");
  // The card's operator name string at home (CPHS), the table abroad.
  v_upv_PhaseCPHS = 2;
  std::strcpy(ga_OnsName, "Home Net");
  Task(0);
  EXPECT_STREQ(ga_PLMNString, "Home Net");
  gv_RoamingValue = 1;
  Task(0);
  EXPECT_STREQ(ga_PLMNString, "Telekom");
  // PNN first.
  std::strcpy(gs_PnnName.a_Text, "PNN Name");
  // Alphabet 4 makes the PNN text count; Register had left 255 there.
  gs_PnnName.v_PnnNameAlphabet = 4;
  Task(0);
  EXPECT_STREQ(ga_PLMNString, "PNN Name");
  // A name too wide for one line is split.
  std::strcpy(gs_PnnName.a_Text, "A Long Network Operator X");
  Task(0);
  EXPECT_STRNE(ga_PLMNString2, "");
  EXPECT_EQ(std::string(ga_PLMNString) + " " + ga_PLMNString2, "A Long Network Operator X");
}

// Every row fits a result read as bits, 1 for the SPN and 2 for the network name. At home
// condition 0 gives 1 and condition 1 gives 3; abroad condition 0 gives 3 and condition 2 gives 2.
TEST_F(NetNameTest, SpnDisplayCondition) {
  struct Case {
    bool offline;
    const char* spn;
    u8 state, roaming, cond, want;
  } cases[] = {
      {true, "SPN", 2, 0, 1, 2}, {false, "", 2, 0, 1, 2},   {false, "SPN", 1, 0, 1, 2},
      {false, "SPN", 2, 1, 2, 2}, {false, "SPN", 2, 1, 0, 3}, {false, "SPN", 2, 0, 0, 1},
      {false, "SPN", 2, 0, 1, 3},
  };
  for (const Case& c : cases) {
    SetWord(0x0F7E, c.offline ? 1u << 24 : 0);
    std::strcpy(ga_SpName, c.spn);
    gv_RegState = c.state;
    gv_RoamingValue = c.roaming;
    gv_DispCondition = c.cond;
    EXPECT_EQ(net1_12CheckSpnDisplayCondition(), c.want) << c.offline << c.spn << int(c.state) << int(c.roaming);
  }
}

TEST_F(NetNameTest, SpnFirstFlag) {
  Register(0x00F1, 0x10, 0, "OsmoLab");  // the SIM's own country, display condition set
  EXPECT_NE(GetLookFlag2() & 32, 0u);
  // Clears the flag first, so the two registrations below show that they do not set it again.
  net1_13FirstSPN_Display(0xFFFF);
  EXPECT_EQ(GetLookFlag2() & 32, 0u);
  Register(0x62F2, 0x10, 1, "OsmoLab");  // abroad
  EXPECT_EQ(GetLookFlag2() & 32, 0u);
  Register(0x00F1, 0x10, 0, "");  // no SPN
  EXPECT_EQ(GetLookFlag2() & 32, 0u);
}

TEST_F(NetNameTest, SpnAgainstTheNetworkName) {
  Register(0x62F2, 0x10, 0, "Telekom");
  Task(0);
  EXPECT_TRUE(net1_14SpnExist());
  EXPECT_TRUE(net1_12Spn_vs_PLMN());
  EXPECT_FALSE(net1_11SpnAvailable());
  Register(0x62F2, 0x10, 0, "MyBrand");
  Task(0);
  EXPECT_TRUE(net1_11SpnAvailable());
  // The operator's own card on its special network.
  g_SimMcc = 0x02F4;
  // SIM and network now carry the same code, 204 16, and the SPN counts as matching although
  // "MyBrand" is not the network's name.
  g_SimMnc = 0x61;
  Register(0x02F4, 0x61, 0, "MyBrand");
  EXPECT_TRUE(net1_12Spn_vs_PLMN());
}

}  // namespace
