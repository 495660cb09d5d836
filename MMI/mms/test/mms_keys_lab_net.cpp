// An MMS written by keys on one booted handset and read by keys on another,
// over GPRS on the test network with the test MMSC behind the GGSN: A
// (card 1001) composes a picture, a subject and a page text, recipient
// 1002, Send, and shows the sent result; B (card 1002) gets the push as an
// SMS, its own MMS module retrieves the message (automatic reception),
// alerts, and its inbox and viewer show it by keys; each handset's server
// URL and APN are typed by keys in its MMS settings (B's in a start of its
// own before A sends); a second message, left
// for manual reception, is retrieved from B's inbox by keys. Real time, the
// test in the MMI's place for the registration's class switch only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "din0state.h"
#include "harness.h"
#include "hmel0int.h"
#include "hostchip.h"
#include "hostdsp.h"
#include "lk4ind.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lk8screen.h"
#include "look.h"
#include "mms.h"
#include "mmsedit.h"
#include "mmsiconlist.h"
#include "mmslab.h"
#include "mmstore.h"
#include "settings.h"

namespace {

using handsetlab::kSecond;
using harness::Key;
using mmslab::kServerHost;
using mmslab::WallNow;
using mmstask::InMmsTask;

std::string Golden(const char* name) { return std::string(MMS_GOLDEN_DIR) + "/" + name + ".png"; }

// Run in the MMS task: a 16 x 16 WBMP (a white frame round black, to be
// seen on the viewer's black) in the MMS images folder.
void StorePicture(void*) {
  static u8 s_Picture[4 + 32];
  s_Picture[0] = 0, s_Picture[1] = 0, s_Picture[2] = 16, s_Picture[3] = 16;
  for (int y = 0; y < 16; ++y) {
    const bool edge = y == 0 || y == 15;
    s_Picture[4 + 2 * y] = edge ? 0xFF : 0x80;
    s_Picture[5 + 2 * y] = edge ? 0xFF : 0x01;
  }
  const u16 name[] = {'f', 'r', 'a', 'm', 'e', '.', 'w', 'b', 'm', 'p', 0};
  mmscommon0_0TFSCreateFile(MMS_FOLDER_IMAGE, name, s_Picture, sizeof s_Picture);
}

// Run in the MMS task: the reception setting, and the alert "vibration then
// melody", once.
u8 g_Reception = MMS_RECEPTION_AUTOMATIC;
void Reception(void*) {
  const u8 alert = 3, tone = 1, once = 0;
  mms4_1write_eeprom(MMS_EEPROM_MESSAGE_RECEPTION, &g_Reception);
  mms4_1write_eeprom(MMS_EEPROM_ALERT_TYPE, &alert);
  mms4_1write_eeprom(MMS_EEPROM_TONE, &tone);
  mms4_1write_eeprom(MMS_EEPROM_REPETITION, &once);
}

// The vibrator's line (GPIO bit 3) as written, with the virtual time; the
// DSP's reset line still goes to its model.
struct VibratorStep {
  bool on;
  u64 at;
};
std::vector<VibratorStep> g_Vibrator;
const harness::Handset* g_Clock = nullptr;
void GpioWritten(u16 vp_Old, u16 vp_New) {
  if (((vp_Old ^ vp_New) & 0x8) != 0) g_Vibrator.push_back({(vp_New & 0x8) != 0, g_Clock->Now()});
  hostdsp_GpioWritten(vp_Old, vp_New);
}

// An m-send-req to 1002 posted to the MMSC from the network's side: the
// MMSC stores it and pushes its notification. The answer's status line.
std::string PostSendReq(u16 port, const std::string& subject) {
  static const char kHead[] = "\x8c\x80\x98P2\0\x8d\x90\x89\x01\x81\x97+1002/TYPE=PLMN\0\x96";
  std::string pdu(kHead, sizeof kHead - 1);
  pdu += subject + std::string(1, '\0');
  // multipart/mixed, one part: headers 1 octet, data 5, text/plain
  pdu += std::string("\x84\xa3\x01\x01\x05\x83", 6) + "Later";
  return mmslab::Post(port, pdu);
}

// The octets of the message the MMSC stored under that id, from its log.
long StoredOctets(const std::string& log, const std::string& id) {
  const size_t at = log.find("stored as " + id + ": ");
  return at == std::string::npos ? -1 : std::atol(log.c_str() + at + 12 + id.size());
}

class MmsKeysLab : public mmslab::MmsLab {
 protected:
  // B's flash image across its two starts.
  harness::ScratchImage b_image{"mmskeys_b"};
  void Keys(const std::vector<const char*>& keys) {
    for (const char* name : keys) {
      Key k;
      ASSERT_TRUE(harness::KeyByName(name, &k)) << name;
      ASSERT_TRUE(hs().PressAsPerson(k)) << name;
      hs().RunFor(kSecond / 5);
    }
  }
  // Letters by multi-tap: each group of presses, then the pause that takes it.
  void Letters(const std::vector<std::vector<const char*>>& groups) {
    for (const auto& g : groups) {
      Keys(g);
      hs().RunFor(2 * kSecond);
    }
  }
  // A digit in a text editor: the key held (its long press).
  void Digit(char c) {
    Key k;
    ASSERT_TRUE(harness::KeyByName(std::string(1, c), &k)) << c;
    ASSERT_TRUE(hs().PressAsPerson(k, 3 * kSecond / 2)) << c;
    hs().RunFor(kSecond);
  }
  // The first profile by keys, as a person sets it up: Messages, MMS
  // settings, Profiles, Profile setting, the first profile; its server URL
  // "http://" + host:port and its APN "internet", each saved.
  void ProfileByKeys(const std::string& host_port) {
    ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 10 * kSecond));
    Keys({"LSK", "5"});
    ASSERT_TRUE(AwaitState(MCC_NAVIG_S));
    Keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "SEND"});
    ASSERT_TRUE(AwaitTitle("Multimedia message settings")) << Title();
    Keys({"DOWN", "DOWN", "LSK"});
    ASSERT_TRUE(AwaitTitle("Multimedia message Profiles")) << Title();
    Keys({"DOWN", "LSK"});
    ASSERT_TRUE(AwaitTitle("Profile setting")) << Title();
    Keys({"LSK"});
    ASSERT_TRUE(AwaitTitle("Profile1")) << Title();
    Keys({"DOWN", "LSK"});  // Server URL, "http://" in it
    ASSERT_TRUE(AwaitState(MCC_EDIT_S));
    // The editor's first long press also leaves the key's letter: a
    // person's first key is a short one, taken back by CLEAR.
    Letters({{"1"}});
    Keys({"CLEAR"});
    for (char c : host_port) {
      if (c == '.') {
        Letters({{"1"}});
      } else if (c == ':') {
        Letters({{"1", "1", "1", "1", "1", "1", "1", "1", "1"}});
      } else {
        Digit(c);
      }
      if (HasFatalFailure()) return;
    }
    EXPECT_STREQ(gs_Editor.v_EditedString, ("http://" + host_port).c_str());
    Keys({"LSK"});  // Save
    ASSERT_TRUE(AwaitTitle("Profile1", 10 * kSecond)) << Title();
    hs().RunFor(3 * kSecond);
    Keys({"DOWN", "DOWN", "LSK"});
    ASSERT_TRUE(AwaitTitle("GPRS setting")) << Title();
    Keys({"DOWN", "DOWN", "LSK"});  // APN
    ASSERT_TRUE(AwaitState(MCC_EDIT_S));
    Letters({{"4", "4", "4"}, {"6", "6"}, {"8"}, {"3", "3"}, {"7", "7", "7"}, {"6", "6"}, {"3", "3"}, {"8"}});
    EXPECT_STREQ(gs_Editor.v_EditedString, "internet");
    Keys({"LSK"});  // Save
    ASSERT_TRUE(AwaitTitle("GPRS setting", 10 * kSecond)) << Title();
    hs().RunFor(3 * kSecond);
    Keys({"END"});
    ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 10 * kSecond));
  }
  static std::string Title() {
    const auto* t = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
    return t != nullptr ? t : "";
  }
  bool AwaitTitle(const std::string& title, u64 max_ns = 5 * kSecond) {
    return hs().RunUntil([&title] { return Title() == title; }, max_ns);
  }
  bool AwaitEditor() {
    return hs().RunUntil([] { return gp_MmsEditPage != nullptr && Title().rfind("New [", 0) == 0; }, 5 * kSecond);
  }
  bool AwaitState(u8 state) {
    return hs().RunUntil([state] { return gs_look.s_me.v_State == state; }, 5 * kSecond);
  }
  // From the idle screen to the MMS main menu.
  void MainMenu() {
    ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 10 * kSecond));
    Keys({"LSK", "5"});
    ASSERT_TRUE(AwaitState(MCC_NAVIG_S));
    Keys({"DOWN", "SEND"});
    ASSERT_TRUE(AwaitTitle("MMS Main menu")) << Title();
  }
  // The idle screen with the MMI up, after the registration.
  void Idle() {
    ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  }
};

// A's message written by keys reaches the MMSC over GPRS and A shows it
// sent; B's own MMS module retrieves it after the push, alerts with six
// vibrator pulses and the melody, and B's inbox and viewer show its text
// and picture; a second message for 1002, with B in manual reception, waits
// in B's inbox as a notification and is retrieved by keys.
TEST_F(MmsKeysLab, AMessageWrittenByKeysOn1001IsRetrievedAndShownOn1002) {
  mmslab::Mmsc mmsc;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_TRUE(mmsc.Start(net)) << "the test MMSC did not start";
  const std::string host_port = std::string(kServerHost) + ":" + std::to_string(mmsc.port);
  // ---- B's profile by keys first, before a message waits for it (its
  // module retrieves a push at once, as it registers); its flash image
  // kept for its second start.
  image_path = b_image.path();
  ReadyHandset("1002", "001010000000002", "mmskeys_b0.pcap", mmsc, false);
  if (HasFatalFailure()) return;
  Idle();
  if (HasFatalFailure()) return;
  ProfileByKeys(host_port);
  if (HasFatalFailure()) return;
  TearDown();
  seen.clear();
  image_path.clear();
  // ---- A writes and sends
  ReadyHandset("1001", "001010000000001", "mmskeys_a.pcap", mmsc, false);
  if (HasFatalFailure()) return;
  Idle();
  if (HasFatalFailure()) return;
  ProfileByKeys(host_port);
  if (HasFatalFailure()) return;
  InMmsTask(hs(), StorePicture, nullptr);
  hs().Inject([] {
    const u8 multitap = 3;  // the input menu's English multi-tap
    set1_1write_eeprom(18, &multitap);
  });
  MainMenu();
  if (HasFatalFailure()) return;
  Keys({"LSK"});  // Create
  ASSERT_TRUE(AwaitEditor()) << Title();
  Keys({"DOWN", "LSK"});  // the picture row, Add picture
  ASSERT_TRUE(AwaitTitle("Add picture")) << Title();
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Downloaded images")) << Title();
  ASSERT_EQ(DspList.NumberOfList, 1);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitEditor()) << Title();
  ASSERT_TRUE(gp_MmsEditPage->p_Page != nullptr && gp_MmsEditPage->p_Page->s_Picture.v_IsStored);
  ASSERT_EQ(gp_MmsEditPage->v_CurrentItem, 1);
  Keys({"UP", "LSK"});  // the subject
  ASSERT_TRUE(AwaitState(MCC_EDIT_S));
  Letters({{"4", "4"}, {"4", "4", "4"}});
  Keys({"LSK"});  // Save
  ASSERT_TRUE(AwaitEditor());
  EXPECT_STREQ(gp_MmsEditPage->s_Subject.a_Title, "Hi");
  Keys({"UP"});  // up from the subject wraps to the page text
  hs().RunFor(kSecond / 2);
  ASSERT_EQ(gp_MmsEditPage->v_CurrentItem, 3);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitState(MCC_EDIT_S));
  Letters({{"4", "4"}, {"3", "3"}, {"9", "9", "9"}});
  Keys({"LSK"});  // its options
  ASSERT_TRUE(AwaitTitle("Options")) << Title();
  Keys({"LSK"});  // Done
  ASSERT_TRUE(AwaitEditor()) << Title();
  EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "Hey");
  Keys({"RSK", "DOWN", "LSK"});  // Options, Send
  ASSERT_TRUE(AwaitTitle("Send")) << Title();
  Keys({"LSK", "LSK"});  // the first row: Number
  ASSERT_TRUE(AwaitState(MCC_EDIT_S));
  Keys({"1", "0", "0", "2", "LSK"});
  ASSERT_TRUE(AwaitTitle("Send")) << Title();
  size_t from = seen.size();
  const double wall0 = WallNow();
  const u64 virt0 = hs().Now();
  Keys({"RSK"});  // Send
  const t_OperationType send_cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ);
  t_mmsctr_TmEventCnf c{};
  ASSERT_TRUE(hs().RunUntil([&] { return Ended(send_cnf, from, &c); }, 300 * kSecond))
      << "no end of the send" << MmsTrail(from) << "\n" << mmsc.Log();
  ASSERT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << MmsTrail(from) << "\n" << mmsc.Log();
  const double send_wall = WallNow() - wall0;
  const u64 virt0_end = hs().Now();
  std::string log = mmsc.Log();
  EXPECT_NE(log.find("to ['1002'], subject 'Hi'"), std::string::npos) << log;
  EXPECT_NE(log.find("request 'POST / HTTP/1.1' host '" + host_port + "'"), std::string::npos)
      << "the URL typed by keys; " << log;
  const long sent_octets = StoredOctets(log, "00000001");
  EXPECT_GT(sent_octets, 0) << log;
  ASSERT_TRUE(AwaitTitle("Information", 10 * kSecond)) << "the sent result" << Title();
  hs().RunFor(kSecond / 2);
  // Not compared: the status line (the cell's signal bars, the clock).
  EXPECT_EQ(hs().ExpectScreen(Golden("mms-lab-sent"), {{0, 15}}), "");
  Keys({"END"});
  ContextReleased();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  TearDown();
  seen.clear();

  // ---- B: the push, its own retrieval, the alert, the message by keys
  image_path = b_image.path();
  ReadyHandset("1002", "001010000000002", "mmskeys_b.pcap", mmsc, false);
  if (HasFatalFailure()) return;
  Idle();
  if (HasFatalFailure()) return;
  g_Reception = MMS_RECEPTION_AUTOMATIC;
  InMmsTask(hs(), Reception, nullptr);
  g_Vibrator.clear();
  g_Clock = &hs();
  hostchip_OnGpioWrite(GpioWritten);
  hs().Inject([] { v_hm_LastStartPriority = 0; });
  const t_OperationType handed = mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ);
  ASSERT_TRUE(hs().RunUntil([&] { return !Sent(PROCESS_MMS, PROCESS_MMI, handed).empty(); }, 120 * kSecond))
      << "no push reached the controller" << MmsTrail(0) << "\n" << CentreTexts();
  const double wall1 = WallNow();
  const u64 virt1 = hs().Now();
  from = seen.size();
  const t_OperationType get_cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ);
  ASSERT_TRUE(hs().RunUntil([&] { return Ended(get_cnf, from, &c); }, 300 * kSecond))
      << "no retrieval by B's own MMS module" << MmsTrail(from) << "\n" << mmsc.Log();
  ASSERT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << MmsTrail(from) << "\n" << mmsc.Log();
  const double get_wall = WallNow() - wall1;
  const u64 virt1_end = hs().Now();
  // The alert: six pulses of the vibrator in 17-tick steps (17 ticks of the
  // step timer, the expiry's way to the MMI and the restart at the next
  // tick; 120 s are 13,002 ticks), then the melody; the MMS indicator on.
  hs().RunUntil([] { return g_Vibrator.size() >= 12 && v_hm_LastStartPriority == 133; }, 20 * kSecond);
  hs().RunFor(kSecond);
  hostchip_OnGpioWrite(hostdsp_GpioWritten);
  ASSERT_EQ(g_Vibrator.size(), 12u) << "the new-message alert";
  for (size_t i = 0; i < g_Vibrator.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_Vibrator[i].on, i % 2 == 0);
    if (i > 0) {
      const u64 step = g_Vibrator[i].at - g_Vibrator[i - 1].at;
      EXPECT_GE(step, 17 * 120 * kSecond / 13002);
      EXPECT_LE(step, 20 * 120 * kSecond / 13002);
    }
  }
  EXPECT_EQ(v_hm_LastStartPriority, 133) << "the melody after the pulses";
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS), LK_IND_STATE_ON);
  std::printf("[ figures ] alert on the network: first pulse %.1f ms after the retrieval's end, steps %.1f ms\n",
              (static_cast<double>(g_Vibrator.front().at) - static_cast<double>(virt1_end)) / 1e6,
              (g_Vibrator.back().at - g_Vibrator.front().at) / 11 / 1e6);
  hs().RunUntil([&] { return mmsc.Log().find("m-acknowledge-ind") != std::string::npos ||
                             mmsc.Log().find("m-notifyresp-ind") != std::string::npos; },
                60 * kSecond);
  EXPECT_NE(mmsc.Log().find("message 00000001 retrieved"), std::string::npos) << mmsc.Log();
  // Whatever result box the retrieval left, then the inbox by keys.
  if (Title() == "Information") Keys({"RSK"});
  hs().RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 10 * kSecond);
  MainMenu();
  if (HasFatalFailure()) return;
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Inbox [1/1]")) << Title();
  ASSERT_EQ(gp_MmsMsgBoxList->v_MmsListItemMaxNum, 1);
  // Unread, its subject.
  EXPECT_STREQ(gp_MmsMsgBoxList->v_StringRow1[0], "Hi");
  EXPECT_EQ(gp_MmsMsgBoxList->v_IconRow[0], mms1_00MmsIcon(ICON_MMS_INBOX_UNREAD_NORMAL)->bitmap);
  from = seen.size();
  Keys({"LSK"});  // the viewer
  const t_OperationType played = mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ);
  const auto since = [&](int f, int t, t_OperationType op) {
    for (size_t k = from; k < seen.size(); ++k)
      if (seen[k].from == f && seen[k].to == t && seen[k].op == op) return true;
    return false;
  };
  ASSERT_TRUE(hs().RunUntil([&] { return since(PROCESS_MMS, PROCESS_MMI, played); }, 20 * kSecond))
      << "no play" << MmsTrail(from) << " title " << Title();
  hs().RunFor(3 * kSecond);
  EXPECT_EQ(gv_NumSlide, 1) << MmsTrail(from) << " title " << Title() << " state " << int(gs_look.s_me.v_State);
  EXPECT_EQ(gv_TotalSlide, 1);
  EXPECT_EQ(hs().ExpectScreen(Golden("mms-lab-viewer")), "") << "the text and the picture";
  Keys({"CLEAR"});
  ASSERT_TRUE(AwaitTitle("Inbox [1/1]")) << Title();
  Keys({"END"});
  ContextReleased();

  // ---- The second message, manual reception: the notification in B's
  // inbox, retrieved by keys.
  g_Reception = MMS_RECEPTION_MANUAL;
  InMmsTask(hs(), Reception, nullptr);
  const size_t handed_before = Sent(PROCESS_MMS, PROCESS_MMI, handed).size();
  const std::string answer = PostSendReq(mmsc.port, "Later");
  ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer << "\n" << mmsc.Log();
  ASSERT_TRUE(hs().RunUntil([&] { return Sent(PROCESS_MMS, PROCESS_MMI, handed).size() > handed_before; },
                            120 * kSecond))
      << "no second push" << MmsTrail(0);
  from = seen.size();
  ASSERT_TRUE(hs().RunUntil(
      [&] {
        for (size_t k = from; k < seen.size(); ++k)
          if (seen[k].op == MAPI_MMSDAL_NOTIFY_IND && seen[k].to == PROCESS_MMI) return true;
        return false;
      },
      120 * kSecond))
      << "no notification to the MMI" << MmsTrail(from) << "\n" << mmsc.Log();
  ContextReleased();
  if (Title() == "Information") Keys({"RSK"});
  hs().RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 10 * kSecond);
  MainMenu();
  if (HasFatalFailure()) return;
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Inbox [1/2]")) << Title();
  ASSERT_EQ(gp_MmsMsgBoxList->v_MmsListItemMaxNum, 2);
  size_t row = 0;
  while (row < 2 && std::string(gp_MmsMsgBoxList->v_StringRow1[row]).find("Later") == std::string::npos) ++row;
  ASSERT_LT(row, 2u) << gp_MmsMsgBoxList->v_StringRow1[0] << " / " << gp_MmsMsgBoxList->v_StringRow1[1];
  for (size_t k = 0; k < row; ++k) Keys({"DOWN"});
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Msg. Notification")) << Title();
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Options")) << Title();
  ASSERT_STREQ(DspList.pList[0].pText, "Retrieve");
  from = seen.size();
  const double wall2 = WallNow();
  const u64 virt2 = hs().Now();
  Keys({"LSK"});
  ASSERT_TRUE(hs().RunUntil([&] { return Ended(get_cnf, from, &c); }, 300 * kSecond))
      << "no end of the retrieval by keys" << MmsTrail(from) << "\n" << mmsc.Log();
  EXPECT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << MmsTrail(from) << "\n" << mmsc.Log();
  const double get2_wall = WallNow() - wall2;
  const u64 virt2_end = hs().Now();
  hs().RunUntil([&] { return mmsc.Log().find("message 00000002 retrieved") != std::string::npos; }, 30 * kSecond);
  log = mmsc.Log();
  EXPECT_NE(log.find("message 00000002 retrieved"), std::string::npos) << log;
  const long later_octets = StoredOctets(log, "00000002");
  ContextReleased();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  // tshark on the GGSN's side: A's send and its answer, B's retrieval and
  // its answers; on B's air the two pushes (SMS, WSP, m-notification-ind).
  // The answers are deferred (the engine's decision in both receptions),
  // the retrievals acknowledged; the test's own post from the network's
  // side is in the same capture.
  const std::vector<std::string> rows = GtpMmse(mmsc.port);
  std::string types;
  for (const std::string& r : rows) types += " " + r;
  EXPECT_EQ(rows, (std::vector<std::string>{"|0x80", "|0x81", "|0x83", "|0x84", "|0x85", "|0x80", "|0x81", "|0x83",
                                            "|0x84", "|0x85"}))
      << "A: m-send-req, m-send-conf; B: m-notifyresp-ind, m-retrieve-conf, m-acknowledge-ind; the test's post; B "
         "again; nothing malformed";
  TearDown();
  EXPECT_EQ(handsetlab::Fields(rrmlab::Capture(net, "mmskeys_b.pcap"), "mmse", {"_ws.malformed", "mmse.message_type"}),
            (std::vector<std::string>{"\t0x82", "\t0x82"}))
      << "the pushes on B's air";
  std::printf("[ figures ] MMS rows on the GGSN's side:%s\n", types.c_str());
  std::printf("[ figures ] A: the Send key to the send confirmed (%ld-octet m-send-req): %.1f s wall, %.1f s virtual; "
              "%s\n",
              sent_octets, send_wall, (virt0_end - virt0) / 1e9,
              AirBlocks("mmskeys_a.pcap", virt0 / 1e9, virt0_end / 1e9).c_str());
  std::printf("[ figures ] B automatic: the push handed over (then about 10 s for a master) to the message retrieved: "
              "%.1f s wall, %.1f s virtual; "
              "%s\n",
              get_wall, (virt1_end - virt1) / 1e9, AirBlocks("mmskeys_b.pcap", virt1 / 1e9, virt1_end / 1e9).c_str());
  std::printf("[ figures ] B manual (%ld octets): the Retrieve key to the message retrieved: %.1f s wall, %.1f s "
              "virtual; %s\n",
              later_octets, get2_wall, (virt2_end - virt2) / 1e9,
              AirBlocks("mmskeys_b.pcap", virt2 / 1e9, virt2_end / 1e9).c_str());
  std::printf("[ figures ] A's Send key to B's message retrieved (B's boot and attach included): %.1f s wall\n",
              wall1 + get_wall - wall0);
}

}  // namespace
