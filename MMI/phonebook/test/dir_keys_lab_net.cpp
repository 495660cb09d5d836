// The phonebook by keys alone on the test network's cell (virtual Um, real
// time), the booted handset on the lab subscriber 1001 (its card asks for
// the PIN) and a second handset process on card 1002 (cm_lab_peer): the
// PIN at power-on, "Bob" 1002 typed onto the SIM and "Carl" 1002 onto the
// phone by multi-tap from the main grid's digit 2, Bob found by typing "B"
// in the name list, SEND reaches the second handset (the SETUP to 1002 in
// tshark), the dialled list opened by keys names Bob, speed dial 2 set to
// Bob from his entry and called by 2 held and by "2" and SEND, and after a
// power cycle both entries and the key are still there. The card's
// commands go to a SIM capture: tshark reads Bob's UPDATE RECORD. Each
// phonebook screen is compared with its golden.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
#include "sec.h"
#include "settings.h"
#include "spc.h"

namespace {

using handsetlab::kSecond;

// The card with CHV1 "1234" on, without its own "Bob" (the list then holds one).
hostsim::SimProfile PinCardWithoutBob() {
  std::string text(hostsim::DefaultProfileText());
  const size_t at = text.find("record 2 \"Bob\"");
  text.erase(at, text.find('\n', at) + 1 - at);
  const std::string off = "chv1 \"1234\" disabled";
  text.replace(text.find(off), off.size(), "chv1 \"1234\"");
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
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(hs().PressAsPerson(key));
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
  // The panel against its golden once the screen settled; the indicator
  // line (the real cell's signal bars) and any band in vp_Also (a time
  // taken from the running clock) are left out.
  void Golden(const char* name, std::vector<std::pair<int, int>> vp_Also = {}) {
    hs().RunFor(kSecond / 2);
    vp_Also.insert(vp_Also.begin(), {0, 15});
    EXPECT_EQ(hs().ExpectScreen(std::string(DIR_GOLDEN_DIR) + "/" + name + ".png", vp_Also), "") << name;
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
  // The phonebook's menu ("Phonebook initializing" while the card and the
  // phone store are read is tried again).
  void PhonebookMenu() {
    for (int i = 0; i < 20; ++i) {
      ASSERT_NO_FATAL_FAILURE(GridItem("2"));
      if (gs_look.s_me.v_State == MCC_NAVIG_S && CurrentMenu == 1) return;
      hs().RunFor(3 * kSecond);
      ASSERT_NO_FATAL_FAILURE(ToIdle());
    }
    FAIL() << "the phonebook's menu";
  }
  // "Add entry", "Save to" SIM or Phone (a card of type Mobile), the
  // number and the name typed, the location the one proposed; the new
  // entry's view. The screens of the SIM road against their goldens.
  void AddByKeys(bool vp_Sim, const char* vp_Number, const char* vp_Typed, std::initializer_list<const char*> vp_Name) {
    ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
    if (vp_Sim) Golden("dir-lab-menu");
    Keys({"DOWN", "DOWN", "LSK"});
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "Save to";
    if (vp_Sim) Keys({"DOWN"});
    if (vp_Sim) Golden("dir-lab-save-to");
    Keys({"LSK"});
    if (!vp_Sim) {
      ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the number's type";
      Keys({"LSK"});
    }
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the number";
    for (const char* d = vp_Number; *d != 0; ++d) {
      const char k[2] = {*d, 0};
      Keys({k});
    }
    if (vp_Sim) Golden("dir-lab-number");
    Keys({"LSK"});
    ASSERT_TRUE(hs().RunUntil(
        [] {
          const char* e = lk3_3ReadEditBuffer();
          return gs_look.s_me.v_State == MCC_EDIT_S && gs_Editor.v_Started && e != nullptr && e[0] == 0;
        },
        30 * kSecond))
        << "the name";
    const size_t from = seen.size();
    Keys(vp_Name);
    hs().RunFor(2 * kSecond);
    ASSERT_STREQ(lk3_3ReadEditBuffer(), vp_Typed) << Echoes(from);
    if (vp_Sim) Golden("dir-lab-name");
    Keys({"LSK"});
    if (vp_Sim) {
      hs().RunFor(kSecond);
      ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the location";
      Keys({"LSK"});
    }
    ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved";
    ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the new entry's view";
    if (vp_Sim) Golden("dir-lab-bob");
    ASSERT_NO_FATAL_FAILURE(ToIdle());
  }
  // The editor's echoes since the nth message seen, with their virtual times.
  std::string Echoes(size_t from) const {
    std::string out;
    char b[32];
    for (size_t i = from; i < seen.size(); ++i) {
      const handsetlab::Seen& m = seen[i];
      if (m.to != PROCESS_MMI || m.from != PROCESS_EDP) continue;
      std::snprintf(b, sizeof b, "\n%.3f %04X ", m.at / 1e9, m.op);
      out += b;
      if (m.op == 0x370B && m.body.size() > 24) out += std::string(m.body.begin() + 24, m.body.end()).c_str();
    }
    return out;
  }
  // "Find name" and "B" typed by multi-tap: Bob highlighted.
  void FindBob(const char* vp_Golden) {
    ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
    Keys({"LSK"});
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
    Keys({"2", "2"});
    ASSERT_TRUE(hs().RunUntil([] { return Row() == "Bob"; }, 5 * kSecond)) << Row();
    if (vp_Golden != nullptr) Golden(vp_Golden);
  }
  // The PIN typed at the prompt that comes by itself, then registered and idle.
  void PinThenIdle(const char* vp_Golden) {
    ASSERT_TRUE(hs().RunUntil([] { return gv_Pin1Status == SEC_ENABLED; }, 60 * kSecond)) << Trail();
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the PIN prompt";
    if (vp_Golden != nullptr) {
      hs().RunFor(kSecond / 2);
      // Not the code's box with its blinking cursor (rows 71 to 90).
      EXPECT_EQ(hs().ExpectScreen(std::string(ACC_GOLDEN_DIR) + "/" + vp_Golden + ".png", {{71, 90}}), "");
    }
    const size_t from = seen.size();
    Keys({"1", "2", "3", "4", "LSK"});
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond, from)) << Trail();
    ASSERT_TRUE(hs().RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 30 * kSecond));
    ASSERT_TRUE(AtIdle(60 * kSecond));
  }
  // A second handset on 1002 that answers one call, registered; the
  // handset runs on meanwhile.
  void PeerReady(cmlab::Peer& peer) {
    ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=300", "CMLAB_PEER_CONNECT_MS=2000"}));
    ASSERT_TRUE(hs().RunUntil([&peer] { return peer.Said("registered") || peer.Said("failed"); }, 150 * kSecond));
    ASSERT_TRUE(peer.Said("registered")) << "the second handset did not register: " << peer.Progress();
  }
  // The call just dialled connects at the second handset; the end key
  // clears it. Skipped when the BTS did not bring it there.
  void AnsweredThenEnded(cmlab::Peer& peer) {
    const size_t from = seen.size();
    auto ToMmiSince = [this, from](t_OperationType op) {
      for (size_t i = from; i < seen.size(); ++i)
        if (seen[i].to == PROCESS_MMI && seen[i].op == op) return true;
      return false;
    };
    ASSERT_TRUE(hs().RunUntil(
        [&] { return ToMmiSince(APPI_CALL_MO_CONNECT_IND) || ToMmiSince(APPI_CALL_ASYNC_DISCONNECT_IND); },
        60 * kSecond))
        << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
    if (!ToMmiSince(APPI_CALL_MO_CONNECT_IND) && peer.Progress().find("setup") == std::string::npos)
      GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
    ASSERT_TRUE(ToMmiSince(APPI_CALL_MO_CONNECT_IND)) << "cleared; the second handset: " << peer.Progress();
    ASSERT_TRUE(hs().RunUntil([&peer] { return peer.Said("active"); }, 10 * kSecond)) << peer.Progress();
    Keys({"END"});
    ASSERT_TRUE(hs().RunUntil([&] { return ToMmiSince(APPI_CALL_DISCONNECT_CNF); }, 30 * kSecond)) << Trail();
    EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
    EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                              30 * kSecond));
    EXPECT_TRUE(hs().RunUntil([&peer] { return peer.Said("idle"); }, 40 * kSecond)) << peer.Progress();
    ASSERT_NO_FATAL_FAILURE(ToIdle());
  }
  // The numbers of the MMI's call set-up requests so far.
  std::vector<std::string> Dialled() const {
    std::vector<std::string> out;
    for (const handsetlab::Seen& s : Sent(PROCESS_MMI, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ)) {
      t_spc_AppiMoSetupReq r{};
      std::memcpy(reinterpret_cast<u8*>(&r) + sizeof(t_MsgHeader), s.body.data(),
                  std::min(s.body.size(), sizeof r - sizeof(t_MsgHeader)));
      const char* n = r.s_CalledNumber.a_PhoneNumber;
      out.emplace_back(n, strnlen(n, sizeof r.s_CalledNumber.a_PhoneNumber));
    }
    return out;
  }
  // The list's highlighted line, a SIM entry's or a card's name.
  static std::string Row() {
    const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
    return (ga_SimPhoneId[L] & 0x0F) == 0 ? ga_DirSIMName[L] : ga_DirFLASHName[L];
  }
  // ADN records holding "Bob" with 1002 (length 3, type 0x81, BCD).
  int BobOnTheCard() const {
    int n = 0;
    for (const hostsim::SimFile& f : card->Profile().files) {
      if (f.id != 0x6F3A || f.recordLength < 18) continue;
      for (size_t at = 0; at + f.recordLength <= f.data.size(); at += f.recordLength) {
        const u8* r = f.data.data() + at;
        const size_t alpha = f.recordLength - 14u;
        const u8 want[] = {0x03, 0x81, 0x01, 0x20};
        if (std::memcmp(r, "Bob", 3) == 0 && r[3] == 0xFF && std::memcmp(r + alpha, want, sizeof want) == 0) ++n;
      }
    }
    return n;
  }
  static std::string Block(u16 block, size_t at, size_t n) {
    const char* p = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(block));
    return p == nullptr ? std::string() : std::string(p + at, strnlen(p + at, n));
  }
};

TEST_F(DirKeysLab, BobAndCarlAddedCalledFromTheListAndBySpeedDialAndKeptOverAPowerCycle) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=300", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  Start("dir_keys_lab.pcap", {PROCESS_SPC}, PinCardWithoutBob());
  if (HasFatalFailure()) return;
  // The card's commands from the power-on on, in a SIM capture.
  const std::string sim_pcap = ::testing::TempDir() + "dir_keys_lab_sim." + std::to_string(::getpid()) + ".pcap";
  hostsim::ApduPcap capture;
  std::string err;
  ASSERT_TRUE(capture.Open(sim_pcap, err)) << err;
  capture.Attach(*card, [this] { return hs().Now(); });
  ASSERT_NO_FATAL_FAILURE(PinThenIdle("pin-enter"));
  hs().Inject([] {
    const u8 multitap = 3;
    set1_1write_eeprom(18, &multitap);
  });

  // Bob 1002 onto the SIM, Carl 1002 onto the phone.
  ASSERT_EQ(BobOnTheCard(), 0);
  ASSERT_NO_FATAL_FAILURE(AddByKeys(true, "1002", "Bob", {"2", "2", "-", "6", "6", "6", "-", "2", "2"}));
  EXPECT_STREQ(ga_MsgDirName, "Bob");
  EXPECT_EQ(BobOnTheCard(), 1);
  const u16 cards = SMPBTotalRecord;
  ASSERT_NO_FATAL_FAILURE(AddByKeys(false, "1002", "Carl", {"2", "2", "2", "-", "2", "-", "7", "7", "7", "-", "5", "5", "5"}));
  EXPECT_EQ(SMPBTotalRecord, cards + 1);

  // Found by "B"; SEND calls him.
  ASSERT_NO_FATAL_FAILURE(FindBob("dir-lab-list-b"));
  Keys({"SEND"});
  ASSERT_NO_FATAL_FAILURE(AnsweredThenEnded(peer));
  if (IsSkipped()) return;
  EXPECT_EQ(Dialled(), std::vector<std::string>{"1002"});

  // The dialled list by keys (the call log's third item): Bob's call.
  ASSERT_NO_FATAL_FAILURE(GridItem("1"));
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIGSD_S)) << "the dialled list";
  EXPECT_STREQ(dir7_RamList(DIR_CL_DIALLED)[0].a_Name, "Bob");
  EXPECT_STREQ(dir7_RamList(DIR_CL_DIALLED)[0].a_PhoneNumber, "1002");
  Golden("dir-lab-dialled");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the call's page";
  // The number, then the call's date and time in the user's formats.
  EXPECT_THAT(std::string(gv_DirScreenText), ::testing::MatchesRegex("1002\n[0-9]{2}/[0-9]{2}/[0-9]{4}\n[0-9]{2}:[0-9]{2}"));
  Golden("dir-lab-dialled-bob", {{58, 86}});
  ASSERT_NO_FATAL_FAILURE(ToIdle());

  // Speed dial 2 from Bob's entry: "Assign speed dial", key 2, "Save?".
  ASSERT_NO_FATAL_FAILURE(FindBob(nullptr));
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "Bob's view";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the options";
  Keys({"DOWN", "DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the keys";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S)) << "Save?";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved";
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the keys again";
  Golden("dir-lab-speed-dial");
  EXPECT_EQ(Block(0x0904, 0, 51), "Bob");
  EXPECT_EQ(Block(0x0904, 51, 42), "1002");
  ASSERT_NO_FATAL_FAILURE(ToIdle());

  // 2 held calls him (a second handset for each call).
  {
    cmlab::Peer second;
    ASSERT_NO_FATAL_FAILURE(PeerReady(second));
    ASSERT_TRUE(hs().PressAsPerson(harness::Key::k2, harness::kKeyLongNs));
    ASSERT_NO_FATAL_FAILURE(AnsweredThenEnded(second));
    if (IsSkipped()) return;
  }
  // "2" and SEND likewise.
  {
    cmlab::Peer third;
    ASSERT_NO_FATAL_FAILURE(PeerReady(third));
    Keys({"2", "SEND"});
    ASSERT_NO_FATAL_FAILURE(AnsweredThenEnded(third));
    if (IsSkipped()) return;
  }
  EXPECT_EQ(Dialled(), (std::vector<std::string>{"1002", "1002", "1002"}));

  // A power cycle: the PIN again; Bob and Carl in the list, key 2 kept.
  hs().PowerOffKeepingClock();
  ASSERT_NO_FATAL_FAILURE(PowerOn());
  ASSERT_NO_FATAL_FAILURE(PinThenIdle(nullptr));
  ASSERT_NO_FATAL_FAILURE(FindBob("dir-lab-list-b-again"));
  std::vector<std::string> rows{Row()};
  for (int i = 0; i < 3; ++i) {
    Keys({"DOWN"});
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    rows.push_back(Row());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Bob", "Carl", "Voicemail", "Alice"}));
  EXPECT_EQ(SMPBTotalRecord, cards + 1);
  EXPECT_EQ(Block(0x0904, 0, 51), "Bob");
  EXPECT_EQ(Block(0x0904, 51, 42), "1002");
  ASSERT_NO_FATAL_FAILURE(ToIdle());
  EXPECT_EQ(GdAtLevel(1), "");
  capture.Close();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the captures not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n1002\n1002\n");
  // The card's capture: the PIN taken, and one UPDATE RECORD of ADN with
  // Bob's alpha identifier and number 1002 (length 3, type 0x81, BCD).
  EXPECT_EQ(handsetlab::Fields(sim_pcap, "gsm_sim.apdu.ins == 0x20", {"gsm_sim.apdu.sw"}),
            (std::vector<std::string>{"0x9000", "0x9000"}));
  std::vector<std::string> bob;
  for (const std::string& d : handsetlab::Fields(sim_pcap, "gsm_sim.apdu.ins == 0xdc", {"gsm_sim.apdu.data"})) {
    const handsetlab::Bytes b = handsetlab::HexBytes(d);
    if (b.size() >= 3 && std::memcmp(b.data(), "Bob", 3) == 0) bob.push_back(handsetlab::Hex(b));
  }
  ASSERT_EQ(bob.size(), 1u);
  EXPECT_EQ(bob[0], "426f62ffffffffffffffffffffffffff03810120ffffffffffffffffffff") << "a 30-octet record";
  std::remove(sim_pcap.c_str());
}

}  // namespace
