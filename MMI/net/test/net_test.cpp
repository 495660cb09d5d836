// The network module against the supervisor's messages: what it sends, what
// it keeps of the replies and indications, the available-network list and
// its PNN names, the conditions and tasks the scripts use, the bands.
#include <cstring>

#include "cb.h"
#include "din0state.h"
#include "henmsg.h"
#include "nettest.h"

using namespace nettest;

namespace {

// Plays both neighbours of the network module: the scripts, through Request, Task and If, and the
// supervisor, through Reply and Ind. What the module sends collects in g_Sent until a test clears
// it; what it keeps is read from its globals, the settings words and the edit buffer entries. The
// builders below make the message bodies, and CNF or ERR tells Reply which outcome to deliver. The
// network list needs a fixed order: the available list arrives, Task(11) prepares, Request(4) and
// its reply run once per network while condition 20 holds, and Task(1, 3) builds the selection
// list.
enum : u8 { CNF = 1, ERR = 2 };

// Builds the message without delivering it, so a test can change fields before Ind(0, ...).
// Country 0xFFFF with network 0xFF means no network.
t_spn_AppiRegistrationInd Registration(u16 vp_Mcc, u16 vp_Mnc, u16 vp_Lac, u8 vp_State = 2) {
  t_spn_AppiRegistrationInd r{};
  r.v_MccValue = vp_Mcc;
  r.v_MncValue = vp_Mnc;
  r.v_LacIdentity = vp_Lac;
  r.v_RegState = vp_State;
  r.s_PnnName.v_PnnNameAlphabet = 255;
  r.v_Line1ZonalIndicator = r.v_Line2ZonalIndicator = 255;  // no area information
  return r;
}

// The byte order is the message's layout: select, cause, state. It serves error replies as well as
// the no-registration indication.
u32 CauseMsg(u8 vp_Select, u8 vp_Cause, u8 vp_State) {
  const u8 b[3] = {vp_Select, vp_Cause, vp_State};
  return Msg(0, b, sizeof b);
}

// vp_Count 0xFF means "the real number"; another value lets the message claim more entries than it
// carries. The copy loop has no bound of its own, so pass no more networks than s_Plmn holds.
u32 AvailList(std::initializer_list<t_spn_AvailPlmn> vp_Plmns, u8 vp_Count = 0xFF) {
  t_spn_AppiAvailPlmnCnf c{};
  c.v_NbPlmn = vp_Count != 0xFF ? vp_Count : static_cast<u8>(vp_Plmns.size());
  u8 i = 0;
  for (const t_spn_AvailPlmn& p : vp_Plmns) c.s_Plmn[i++] = p;
  return Msg(c);
}

// An empty list is a valid answer: the network has no PNN name. As above, vp_Count can overstate
// the length.
u32 PnnList(std::initializer_list<const char*> vp_Names, u8 vp_Count = 0xFF) {
  t_spn_AppiGetPnnListCnf c{};
  c.v_PnnListLength = vp_Count != 0xFF ? vp_Count : static_cast<u8>(vp_Names.size());
  u8 i = 0;
  for (const char* n : vp_Names) {
    std::strncpy(c.a_PnnNameList[i].a_Text, n, sizeof c.a_PnnNameList[i].a_Text - 1);
    c.a_PnnNameList[i++].v_PnnNameAlphabet = 4;
  }
  return Msg(c);
}

// The three networks of the virtual cells: 001-01, 001-02 (forbidden), 262-01.
void ThreeNetworks() {
  // A last field of 0 makes 001-02 the forbidden one, which browsing shows as "#001 02".
  Reply(1, CNF, AvailList({{0x00F1, 0x10, 1, 255}, {0x00F1, 0x20, 1, 0}, {0x62F2, 0x10, 7, 255}}));
}

// Asks for the PNN names of the next network; the answer comes from pp_Answer.
template <typename F>
void ReadPnn(F pp_Answer) {
  // Condition 20 holds while a network is still to be asked; past the last one Request(4) sends
  // nothing. The request must come before the answer, since an answer that was not asked for is
  // dropped.
  ASSERT_TRUE(If(20));
  Request(4);
  pp_Answer();
}
// Each empty answer still leaves one unnamed entry, so the list ends with one entry per network.
void ReadAllPnnEmpty(int vp_Count) {
  for (int i = 0; i < vp_Count; ++i) ReadPnn([] { Reply(4, CNF, PnnList({})); });
}

class NetModuleTest : public NetTest {};

// The lengths are a 12-byte header plus the body: 20 is 12 + 8 and 16 is 12 + 4. Values go low
// byte first, so 0x62F2 is sent as F2 62.
TEST_F(NetModuleTest, RequestsCarryTheirBodies) {
  gs_AppiAvailablePlmnList.v_NbPlmn = 1;
  // Request(4) takes its network from this list. The row for code 4 therefore stands before the
  // one for code 1, whose search empties the list.
  gs_AppiAvailablePlmnList.s_Plmn[0] = {0x62F2, 0x10, 0x1234, 255};
  struct Case {
    u16 code, a3, op, length;
    Bytes body;
  } cases[] = {
      {0, 1, 0x2C08, 20, {0xFF, 0xFF, 0xFF, 0, 0}},  // automatic: no network, mode 0
      {0, 4, 0x2C08, 20, {0xFF, 0xFF, 0xFF, 0, 2}},
      {4, 0, 0x2C70, 20, {0xF2, 0x62, 0x10, 0, 0x34, 0x12}},
      {1, 0, 0x2C38, 12, {}},
      {2, 1, 0x2C00, 16, {1}},
      {3, 0, 0x2C20, 12, {}},
      {5, 0, 0x2C28, 12, {}},
      {6, 0, 0x2C30, 12, {}},
  };
  for (const Case& c : cases) {
    g_Sent.clear();
    Request(c.code, c.a3);
    ASSERT_EQ(g_Sent.size(), 1u) << c.code;
    EXPECT_EQ(g_Sent[0].v_To, PROCESS_SPN);
    EXPECT_EQ(g_Sent[0].v_Op, c.op);
    EXPECT_EQ(g_Sent[0].v_Length, c.length);
    // Compares just the leading bytes a row lists; the rest of the body is left unchecked.
    EXPECT_EQ(Bytes(g_Sent[0].v_Body.begin(), g_Sent[0].v_Body.begin() + c.body.size()), c.body) << c.code;
  }
  EXPECT_EQ(gv_AvailablePlmnNb, 1);
  EXPECT_EQ(gs_AppiAvailablePlmnList.v_NbPlmn, 0);  // cleared by the search request
  g_Sent.clear();
  Request(4);  // no further network
  EXPECT_TRUE(g_Sent.empty());
}

// The old country survives in Temp_MccValue when the current values are wiped. RegistrationErrors
// covers the case where a failed request brings the network back.
TEST_F(NetModuleTest, ReRegistrationClearsTheNetworkEvenWhenNothingIsSent) {
  Ind(0, Msg(Registration(0x62F2, 0x10, 7)));
  ASSERT_EQ(gv_MccValue, 0x62F2);
  Request(0, 5);
  EXPECT_TRUE(g_Sent.empty());
  EXPECT_EQ(gv_MccValue, 0xFFFF);
  EXPECT_EQ(gv_MncValue, 0xFF);
  EXPECT_EQ(gv_RegState, 255);
  EXPECT_EQ(ga_SpName[0], 0);
  EXPECT_EQ(Temp_MccValue, 0x62F2);
}

TEST_F(NetModuleTest, ManualSelectionsSendTheChosenNetwork) {
  ThreeNetworks();
  Task(11);
  ReadAllPnnEmpty(3);
  Task(1, 3);
  ManualSelect_PLMNLIST.v_SelectedItem = 2;
  Request(0, 0);
  // Three PNN requests come first, so the selection is the fourth message, index 3. Item 2 counts
  // from 0 and is 262-01; the 1 in the fifth byte is manual mode.
  ASSERT_EQ(g_Sent.size(), 4u);
  EXPECT_EQ(g_Sent[3].v_Body, (Bytes{0xF2, 0x62, 0x10, 0, 1, 0, 0, 0}));
  // Typed codes: 310 260 in the three-digit form; text that is no code sends nothing.
  struct Case {
    const char *mcc, *mnc;
    bool sent;
    Bytes body;
  } cases[] = {
      {"310", "260", true, {0xF0, 0x13, 0xF0, 0x62, 1}},
      {"262", "01", true, {0xF2, 0x62, 0x10, 0, 1}},
      {"26", "01", false, {}},
      {"2x2", "01", false, {}},
      {"262", "", false, {}},
  };
  for (const Case& c : cases) {
    g_Sent.clear();
    // Starts each row with a fresh buffer, so an empty network code cannot pick up the text of the
    // row before. Entry 1 holds the country, entry 2 the network.
    lk3_0InitEditBuffer();
    lk3_1SetEditBufferPosition(1);
    lk3_2WriteEditBuffer(c.mcc);
    lk3_1SetEditBufferPosition(2);
    lk3_2WriteEditBuffer(c.mnc);
    Request(0, 3);
    ASSERT_EQ(g_Sent.size(), c.sent ? 1u : 0u) << c.mcc << " " << c.mnc;
    if (c.sent) {
      EXPECT_EQ(Bytes(g_Sent[0].v_Body.begin(), g_Sent[0].v_Body.begin() + 5), c.body);
    }
  }
}

TEST_F(NetModuleTest, RegistrationIndicationKeepsTheNetworkAndStoresIt) {
  auto r = Registration(0x62F2, 0x10, 0x0102);
  r.v_RoamingValue = 1;
  r.v_DisplayCondition = 1;
  // SPN in UCS2: ten characters given, eight kept.
  const u8 sp[] = {0x80, 10, 0, 'A', 0, 'B', 0x04, 0x10, 0, 'C', 0, 'D', 0, 'E', 0, 'F', 0, 'G', 0, 'H', 0, 'I'};
  std::memcpy(r.a_SpName, sp, sizeof sp);
  std::strcpy(r.s_PnnName.a_Text, "Net");
  std::memset(r.s_PnnName.a_Text, 'x', sizeof r.s_PnnName.a_Text);  // no end: kept ended
  r.s_PnnName.v_PnnNameAlphabet = 4;
  // A count other than 0 beforehand, so that the reset by a good registration can be seen.
  gv_Count_NoRegi_IND = 3;
  Ind(0, Msg(r));
  EXPECT_EQ(gv_MccValue, 0x62F2);
  EXPECT_EQ(gv_MncValue, 0x10);
  EXPECT_EQ(gv_RegState, 2);
  EXPECT_EQ(gv_RegStart, 2);
  EXPECT_EQ(gv_RoamingValue, 1);
  EXPECT_EQ(gv_CauseSelect, 255);
  EXPECT_EQ(gv_Count_NoRegi_IND, 0);
  // U+0410 is D0 90 in UTF-8. The literal is split because C, D, E and F are hex digits and would
  // be read into the \x90 escape.
  EXPECT_STREQ(ga_SpName, "AB\xD0\x90" "CDEFG");
  EXPECT_EQ(std::strlen(gs_PnnName.a_Text), sizeof gs_PnnName.a_Text - 1);
  EXPECT_EQ(LastRegNetwork.v_Lac, 0x0102);
  // The settings words hold the country and the network code in their upper 16 bits.
  EXPECT_EQ(Word(0x0F3B) >> 16, 0x62F2u);
  EXPECT_EQ(Word(0x0F3C) >> 16, 0x10u);
  // An indication without a network keeps the last one.
  Ind(0, Msg(Registration(0xFFFF, 0xFF, 0xFFFF, 0)));
  EXPECT_EQ(LastRegNetwork.v_Mcc, 0x62F2);
}

TEST_F(NetModuleTest, RegistrationErrors) {
  // Previous network 262-01, then a re-registration that fails.
  Ind(0, Msg(Registration(0x62F2, 0x10, 7)));
  struct Case {
    u8 select, cause, state, mode, from_menu;
    u16 mcc;
    u8 regstate, regstart, count, mode_after;
  } cases[] = {
      {0, 0, 2, 0, 0, 0x62F2, 2, 2, 0, 0},       // restored
      {0x42, 12, 0, 0, 0, 0xFFFF, 0, 1, 0, 1},   // rejected in automatic mode: manual stored
      {0x42, 12, 0, 1, 1, 0xFFFF, 0, 1, 5, 1},   // manual from the menu
      {0x42, 11, 1, 0, 0, 0xFFFF, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // The selection mode is the top byte of this word: 0 automatic, 1 manual.
    SetWord(0x0F05, static_cast<u32>(c.mode) << 24);
    gv_ManualSelect_FromMenu = c.from_menu;
    // Registers afresh for each row, which also sets the failure count back to 0; the 5 in the
    // third row thus comes from that one error. The request then wipes the network, and the error
    // reply either restores it (state 2) or leaves 0xFFFF.
    Ind(0, Msg(Registration(0x62F2, 0x10, 7)));
    Request(0, 1);
    Reply(0, ERR, CauseMsg(c.select, c.cause, c.state));
    EXPECT_EQ(gv_MccValue, c.mcc) << int(c.select) << "/" << int(c.cause);
    EXPECT_EQ(gv_RegState, c.regstate);
    EXPECT_EQ(gv_RegStart, c.regstart);
    EXPECT_EQ(gv_Count_NoRegi_IND, c.count);
    EXPECT_EQ(net_PlmnMode(), c.mode_after);
    // 0x2C0A is the request's 0x2C08 plus 2, the error form of the same operation.
    EXPECT_EQ(Entry(1), lk2_13ErrorText(0x2C0A, c.select, c.cause, SG_NET));
  }
}

// Each failure in manual mode adds to the count, whether or not its select byte has a text: 0x43
// writes entry 1, 0x44 leaves the old text there and still counts.
TEST_F(NetModuleTest, NoRegistrationIndicationCountsManualFailures) {
  SetWord(0x0F05, 1u << 24);  // manual
  Ind(0, Msg(Registration(0x62F2, 0x10, 7)));
  Ind(1, CauseMsg(0x43, 11, 1));
  EXPECT_EQ(gv_MccValue, 0xFFFF);
  EXPECT_EQ(gv_RegStart, 1);
  EXPECT_EQ(gv_NoRegRejectCause, 11);
  EXPECT_EQ(gv_Count_NoRegi_IND, 1);
  EXPECT_EQ(Entry(1), lk2_13ErrorText(0x2C13, 0x43, 11, SG_NET));
  Ind(1, CauseMsg(0x44, 11, 1));  // 'D': no text
  EXPECT_EQ(gv_Count_NoRegi_IND, 2);
  EXPECT_EQ(Entry(1), lk2_13ErrorText(0x2C13, 0x43, 11, SG_NET));
  // Condition 12 takes the first failure once.
  gv_Count_NoRegi_IND = 1;
  EXPECT_TRUE(If(12));
  EXPECT_EQ(gv_Count_NoRegi_IND, 2);
  EXPECT_FALSE(If(12));
  // From 6 the next failure gives 2, not 7. At 2 condition 12 is false, so the first-failure
  // branch is not taken again. A failure with state 0 clears the count.
  gv_Count_NoRegi_IND = 6;
  Ind(1, CauseMsg(0x43, 11, 1));
  EXPECT_EQ(gv_Count_NoRegi_IND, 2);
  Ind(1, CauseMsg(0x43, 11, 0));  // state 0
  EXPECT_EQ(gv_Count_NoRegi_IND, 0);
}

// Four entries come from three networks: "A", "B", "A" gives two because the repeated name is
// dropped, the empty answer gives one and the error gives one.
TEST_F(NetModuleTest, PnnNamesFillTheAvailableList) {
  ThreeNetworks();
  EXPECT_TRUE(If(0, 3));
  Task(11);
  ReadPnn([] { Reply(4, CNF, PnnList({"A", "B", "A"})); });
  ReadPnn([] { Reply(4, CNF, PnnList({})); });
  // The third network's answer is an error: one entry without a name.
  ReadPnn([] { Reply(4, ERR, CauseMsg(0x47, 1, 0)); });
  EXPECT_FALSE(If(20));
  ASSERT_EQ(AvailPlmnList.NbList, 4);
  EXPECT_STREQ(AvailPlmnList.AvailPlmnInfo[0].PlmnName, "A");
  EXPECT_STREQ(AvailPlmnList.AvailPlmnInfo[1].PlmnName, "B");
  EXPECT_EQ(AvailPlmnList.AvailPlmnInfo[2].Mnc, 0x20);
  EXPECT_STREQ(AvailPlmnList.AvailPlmnInfo[2].PlmnName, "");
  EXPECT_EQ(AvailPlmnList.AvailPlmnInfo[3].Mcc, 0x62F2);
  // The selection list names them from PNN, the tables and the digits.
  Task(1, 3);
  auto* l = static_cast<t_LookList*>(lk3_8ReadPointer());
  ASSERT_EQ(l, &ManualSelect_PLMNLIST);
  ASSERT_EQ(l->v_NumberOfItems, 4);
  // The PNN name wins over the table's "TEST" for 001-01. The forbidden 001-02 appears here
  // without the "#" that browsing puts in front.
  EXPECT_STREQ(l->v_ListItems[0].v_ItemName, "A");
  EXPECT_STREQ(l->v_ListItems[2].v_ItemName, "001 02");
  EXPECT_STREQ(l->v_ListItems[3].v_ItemName, "Telekom");
}

TEST_F(NetModuleTest, ListsAreBounded) {
  // A count past the entries the message holds keeps eight.
  Reply(1, CNF, AvailList({{0x00F1, 0x10, 1, 255}}, 200));
  EXPECT_EQ(gs_AppiAvailablePlmnList.v_NbPlmn, SPN_MAX_AVAIL);
  Task(11);
  // Twenty names for each of eight networks: the list stops at 20.
  std::initializer_list<const char*> names = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
  // The limit of 8 ends the loop even if condition 20 should stay true.
  for (int i = 0; i < 8 && If(20); ++i) {
    Request(4);
    Reply(4, CNF, PnnList(names, 250));  // a count past twenty
  }
  EXPECT_EQ(AvailPlmnList.NbList, 20);
  Task(1, 3);
  EXPECT_EQ(ManualSelect_PLMNLIST.v_NumberOfItems, 20);
  // A PNN answer nobody asked for appends nothing.
  net0_0init();
  // No Request(4) has gone out since the reset, so this answer belongs to no network.
  Reply(4, CNF, PnnList({"x"}));
  EXPECT_EQ(AvailPlmnList.NbList, 0);
}

// Task(13) restarts the tries: condition 21 is false twice and true the third time. After the
// second Task(13) it is true at once, so that comes from the error and not from the tries.
TEST_F(NetModuleTest, AvailableListErrorShowsTheTextAndStopsResearch) {
  Task(13);
  EXPECT_FALSE(If(21));
  EXPECT_FALSE(If(21));
  EXPECT_TRUE(If(21));
  Task(13);
  Reply(1, ERR, CauseMsg(0x41, 0x20, 0));
  EXPECT_EQ(Entry(1), lk2_13ErrorText(0x2C3A, 0x41, 0x20, SG_NET));
  EXPECT_TRUE(If(21));
}

// The expected values hold for this order of messages: a start indication first, then a completed
// registration on a three-digit network. Conditions 5 and 8 are asked in between, while
// registration is still under way.
TEST_F(NetModuleTest, ConditionsFollowTheState) {
  Ind(2, Msg(t_spn_AppiRegistrationStartInd{{}, 0, 0, 1, {}, 0, 0, {}}));
  EXPECT_TRUE(If(5));
  EXPECT_TRUE(If(8, 1));
  Ind(0, Msg(Registration(0x13F0, 0x26F0, 7)));
  struct Case {
    u16 code, a3;
    bool want;
  } cases[] = {{3, 0, true}, {1, 0, false}, {10, 0, false}, {9, 0, true}, {6, 0, false},
               {19, 0, true}, {11, 0, true}, {11, 1, false}, {23, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(If(c.code, c.a3), c.want) << c.code;
  const u8 gprs[] = {1};
  Ind(3, Msg(0, gprs, 1));
  EXPECT_TRUE(If(7, 1));
  // Display off or its light dimmed, with the folder open.
  const struct {
    u8 lcd, light, folder;
    bool want;
  } displays[] = {{0, 4, 0, true}, {1, 2, 0, true}, {1, 1, 0, false}, {0, 4, 1, false}};
  for (const auto& d : displays) {
    v_din_LcdState = d.lcd, v_din_LcdlightOn = d.light, FolderCloseId = d.folder;
    EXPECT_EQ(If(15), d.want) << int{d.lcd} << " " << int{d.light} << " " << int{d.folder};
  }
  // Leaves the display on, undimmed and with the folder open, a state in which condition 15 is
  // false, rather than the last row's values.
  v_din_LcdState = 1, v_din_LcdlightOn = 1, FolderCloseId = 0;
}

// The second argument picks the list, 0 for the known networks and 1 for the available ones; the
// third steps, 1 forward and 2 back. With three available networks the index goes 0, 1, 2 and back
// to 0.
TEST_F(NetModuleTest, BrowsingWrapsAtBothEnds) {
  Task(1, 0, 2);  // previous of the first: the last row
  EXPECT_EQ(gv_selected_index_known_plmn, 495);
  EXPECT_EQ(Entry(1), ga_gui_PLMNTable[495].p_Name);
  Task(1, 0, 1);
  EXPECT_EQ(gv_selected_index_known_plmn, 0);
  ThreeNetworks();
  Task(1, 1, 0);
  Task(1, 1, 1);
  EXPECT_EQ(Entry(1), "#001 02") << "forbidden";
  Task(1, 1, 1);
  Task(1, 1, 1);
  EXPECT_EQ(gv_selected_index_available_plmn, 0);
  EXPECT_EQ(Entry(1), "TEST");
}

TEST_F(NetModuleTest, StatusLineAndTheFailedRegistrationCheck) {
  Task(2, 0, 733);
  EXPECT_STREQ(ga_PLMNString, lk_get_text(733));
  gv_AutomaticSelectStatus = 1;
  Task(2, 0, 736);
  EXPECT_STREQ(ga_PLMNString, lk_get_text(733)) << "automatic selection keeps the line";
  // With no GPRS, two available networks and this value at 0, indication 4 raises bit 128. The
  // second pass changes nothing but GPRS availability, and the bit goes away.
  gv_RegInitial = 0;
  gv_AvailablePlmnNb = 2;
  Ind(4, 0);
  EXPECT_NE(GetLookFlag2() & 128, 0u);
  gv_GprsAvailability = 1;
  Ind(4, 0);
  EXPECT_EQ(GetLookFlag2() & 128, 0u);
}

// The status tells whether a network was there when automatic mode was chosen: 1 without a
// registration, 2 with one.
TEST_F(NetModuleTest, AutomaticModeTaskStoresTheModeAndTheStatus) {
  Task(4, 1);
  EXPECT_EQ(net_PlmnMode(), 1);
  Task(4, 0);
  EXPECT_EQ(net_PlmnMode(), 0);
  EXPECT_EQ(gv_AutomaticSelectStatus, 1);
  Ind(0, Msg(Registration(0x62F2, 0x10, 7)));
  Task(4, 0);
  EXPECT_EQ(gv_AutomaticSelectStatus, 2);
}

// Bits 14 and 15 belong to band 0 and bit 11 to band 1; all three, 0xC800, read as 2. Bit 11
// together with bit 12 is no known pattern and reads as 0. The 0x5 is there to show that other
// bits do not disturb the reading.
TEST_F(NetModuleTest, Bands) {
  struct Case {
    u32 bits;
    u8 band;
  } cases[] = {
      {1u << 11 | 1u << 14 | 1u << 15, 2}, {1u << 14, 0}, {1u << 11, 1}, {1u << 11 | 1u << 12, 0}, {0, 0}};
  for (const Case& c : cases) {
    SetWord(0x0701, c.bits | 0x5);
    EXPECT_EQ(net1_14CurrentBand(), c.band) << std::hex << c.bits;
    EXPECT_EQ(If(18, c.band), true);
  }
  struct Sel {
    u8 param;
    u32 bits;
  } sels[] = {{0, 0xC000}, {1, 0x0800}, {2, 0xC800}, {6, 0xC800}};
  for (const Sel& s : sels) {
    // Starts with the band bits clear and others set, so the result must be the old word plus the
    // new bits: 0xFFFF0005 with selection 1 becomes 0xFFFF0805. Selection 6 writes the same as 2.
    SetWord(0x0701, 0xFFFF0005);
    net1_13BandSelection(s.param);
    EXPECT_EQ(Word(0x0701), 0xFFFF0005u | s.bits) << int(s.param);
  }
}

// Storing the band sends no message by itself: after both tasks g_Sent holds the restart request
// alone.
TEST_F(NetModuleTest, RestartAfterABandChangeIsTheEnvironmentsOrderedRestart) {
  Task(8, 1);
  EXPECT_EQ(net1_14CurrentBand(), 1);
  EXPECT_EQ(g_Saves, 1);  // stored before the restart
  Task(9);
  EXPECT_TRUE(g_Reports.empty());
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_ENV);
  EXPECT_EQ(g_Sent[0].v_Op, HARI_ENV_INIT_RESTART_REQ);
}

// The task's argument is not sent as it is: 1 goes out as class 2, while 0 stays 0. Length 16 is
// the 12-byte header plus a 4-byte body.
TEST_F(NetModuleTest, GprsClassAndRadioMode) {
  Task(7, 1);
  Task(7, 0);
  ASSERT_EQ(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].v_Op, APPI_NET_GPRS_SWITCH_CLASS_REQ);
  EXPECT_EQ(g_Sent[0].v_Length, 16);
  EXPECT_EQ(g_Sent[0].v_Body[0], 2);
  EXPECT_EQ(g_Sent[1].v_Body[0], 0);
}

}  // namespace
