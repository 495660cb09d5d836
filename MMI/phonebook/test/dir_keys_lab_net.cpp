// The phonebook by keys alone on the test network's cell (virtual Um, real
// time), the booted handset on the lab subscriber 1001 and a second handset
// process on card 1002 (cm_lab_peer): "Bob" 1002 typed onto the SIM from
// the main grid's digit 2, found in the name list, SEND reaches the second
// handset (the SETUP to 1002 in tshark), and the dialled list names Bob.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "call.h"
#include "din0state.h"
#include "cmlab.h"
#include "dirint.h"
#include "handsetlab.h"
#include "harness.h"
#include "hfda.h"
#include "hostsim.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "settings.h"
#include "spc.h"

namespace {

using handsetlab::kSecond;

// The default card without its own "Bob" (the list then holds one).
hostsim::SimProfile CardWithoutBob() {
  std::string text(hostsim::DefaultProfileText());
  const size_t at = text.find("record 2 \"Bob\"");
  text.erase(at, text.find('\n', at) + 1 - at);
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, err)) << err.line << ": " << err.text;
  return p;
}

class DirKeysLab : public handsetlab::LabHandset {
 protected:
  // Keys by name; "-" waits 2 s (the multi-tap letter is taken).
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      if (std::string(k) == "-") {
        hs().RunFor(2 * kSecond);
        continue;
      }
      hs().Inject([] { v_din_LcdState = 1; });  // a key in the dark is swallowed
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(hs().PressKey(key));
    }
  }
  bool AwaitWait(u16 vp_State, u64 vp_Max = 30 * kSecond) {
    return hs().RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  bool AtIdle(u64 vp_Max = 30 * kSecond) {
    return hs().RunUntil(
        [] {
          return AnimationTimerId == IDLE_ANIMATION && (gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0);
        },
        vp_Max);
  }
  void ToIdle() {
    for (int i = 0; i < 4 && !AtIdle(2 * kSecond); ++i) Keys({"END"});
    ASSERT_TRUE(AtIdle());
  }
  // A main grid item from the idle screen by its digit.
  void GridItem(const char* vp_Digit) {
    Keys({"LSK"});
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the main grid";
    ASSERT_EQ(CurrentMenu, 0);
    Keys({vp_Digit});
    ASSERT_TRUE(hs().RunUntil([] { return CurrentMenu != 0 && CurrentMenu < 255; }, 10 * kSecond))
        << "item " << vp_Digit << " not opened";
  }
  bool ToMmi(t_OperationType op) const { return !Sent(kAny, PROCESS_MMI, op).empty(); }
  static std::string Row() {
    const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
    return ga_DirSIMName[L];
  }
};

TEST_F(DirKeysLab, BobTypedFoundAndCalledIsTheDialledListsFirstEntry) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=300", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  Start("dir_keys_lab.pcap", {PROCESS_SPC}, CardWithoutBob());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(AtIdle(60 * kSecond));
  hs().Inject([] {
    const u8 multitap = 3;
    set1_1write_eeprom(18, &multitap);
  });

  // "Add entry", "Save to" SIM, 1002, "Bob", the location proposed
  // ("Phonebook initializing" while the card is read is tried again).
  for (int i = 0; i < 20; ++i) {
    ASSERT_NO_FATAL_FAILURE(GridItem("2"));
    if (gs_look.s_me.v_State == MCC_NAVIG_S && CurrentMenu == 1) break;
    hs().RunFor(3 * kSecond);
    ASSERT_NO_FATAL_FAILURE(ToIdle());
  }
  ASSERT_EQ(CurrentMenu, 1) << "the phonebook's menu";
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "Save to";
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the number";
  Keys({"1", "0", "0", "2", "LSK"});
  hs().RunFor(kSecond);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name";
  Keys({"2", "2", "-", "6", "6", "6", "-", "2", "2", "-", "LSK"});
  hs().RunFor(kSecond);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the location";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved";
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the new entry's view";
  EXPECT_STREQ(ga_MsgDirName, "Bob");
  EXPECT_STREQ(ga_MsgDirPhoneNb, "1002");
  ASSERT_NO_FATAL_FAILURE(ToIdle());

  // "Find name": Alice, then Bob; SEND calls him.
  ASSERT_NO_FATAL_FAILURE(GridItem("2"));
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
  for (int i = 0; i < 4 && Row() != "Bob"; ++i) {
    Keys({"DOWN"});
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  }
  ASSERT_EQ(Row(), "Bob");
  Keys({"SEND"});
  ASSERT_TRUE(hs().RunUntil(
      [this] { return ToMmi(APPI_CALL_MO_CONNECT_IND) || ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 60 * kSecond))
      << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
  if (!ToMmi(APPI_CALL_MO_CONNECT_IND) && peer.Progress().find("setup") == std::string::npos)
    GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
  ASSERT_TRUE(ToMmi(APPI_CALL_MO_CONNECT_IND)) << "cleared; the second handset: " << peer.Progress();
  ASSERT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();
  Keys({"END"});
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_DISCONNECT_CNF); }, 30 * kSecond)) << Trail();
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                            30 * kSecond));
  EXPECT_TRUE(peer.WaitFor("idle", 40)) << peer.Progress();
  ASSERT_NO_FATAL_FAILURE(ToIdle());

  // The dialled list's newest record: 1002 with the name found, Bob.
  auto Text = [](u16 block, size_t n) {
    const char* p = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(block));
    return p == nullptr ? std::string() : std::string(p, strnlen(p, n));
  };
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 1);
  EXPECT_EQ(Text(dir7_RecordBlock(DIR_CL_DIALLED, 0), 42), "1002");
  EXPECT_EQ(Text(dir7_NameBlock(DIR_CL_DIALLED, 0), 51), "Bob");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
}

}  // namespace
