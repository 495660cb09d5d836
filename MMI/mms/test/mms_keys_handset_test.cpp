// The MMS screens reached by keys on the booted handset: the menu key,
// Messages, then "Multimedia messages" or "MMS settings", and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "din0state.h"
#include "evmgr.h"
#include "handsetcell.h"
#include "handsetkeys.h"
#include "hmel0int.h"
#include "hostchip.h"
#include "hostdsp.h"
#include "hostsim.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk4ind.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8screen.h"
#include "look.h"
#include "mms.h"
#include "mmsbox.h"
#include "mmshook.h"
#include "mmsiconlist.h"
#include "mmsalert.h"
#include "mmscommon.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmsedit.h"
#include "mmsglobals.h"
#include "mmstask.h"
#include "mmssm.h"
#include "mmstore.h"
#include "mmsvalid.h"
#include "settings.h"

namespace {

using handsetcell::kSecond;
using harness::Key;

std::string Golden(const char* name) { return std::string(MMS_GOLDEN_DIR) + "/" + name + ".png"; }

// Run in the MMS task: a notification stored in the inbox through the
// controller as the MMI's requests do, and the store's count.
t_MMIEventStruct g_Create;
MDword g_Messages = 0xFFFF;
void StoreNotification(void*) {
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlInbox;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 19, 10, 0, 0};
  h->messageTypeHeader.mms.pFrom = GetUcs2String("+1001/TYPE=PLMN");
  h->messageTypeHeader.mms.pSubject = GetUcs2String("Holiday");
  h->messageTypeHeader.mms.size = 5000;
  h->messageTypeHeader.mms.expiryTime = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 26, 10, 0, 0};
  h->messageTypeHeader.mms.retrievalType = static_cast<Q7_E_MMS_RETRIEVAL_CONDITION>(2);  // deferred
  g_Create = t_MMIEventStruct{};
  g_Create.v_MMIEventType = MMI_MM_CREATE_MSG;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ,
              t_mmsctr_HeaderHandleReq{{}, &g_Create, h});
}
void CountMessages(void*) {
  g_Messages = 0xFFFF;
  MM_GetNumberOfMessages(&g_Messages);
}

// Run in the MMS task: manual reception, the alert "vibration then melody".
void ManualReceptionWithVibrationAndMelody(void*) {
  const u8 manual = MMS_RECEPTION_MANUAL, alert = 3, tone = 1, once = 0;
  mms4_1write_eeprom(MMS_EEPROM_MESSAGE_RECEPTION, &manual);
  mms4_1write_eeprom(MMS_EEPROM_ALERT_TYPE, &alert);
  mms4_1write_eeprom(MMS_EEPROM_TONE, &tone);
  mms4_1write_eeprom(MMS_EEPROM_REPETITION, &once);
}
// Run in the MMS task: the device layer's deferred path of a new
// notification (the decision, the deferred answer's start and its end, which
// sends the notification's indication to the MMI and frees its entry).
constexpr MDword kNotified = 0x51;
u8 g_Decision = 0xFF, g_StateAfter = 0xFF;
void DeferredNotification(void*) {
  const UCS2 from[] = {'+', '1', '0', '0', '1', 0};
  g_Decision = DeviceCheckMmsRetrievalCondition(kNotified, 5000, 128, from);
  DeviceBeginAck(kNotified);
  DeviceEndAck(kNotified, V3_ENoError);
  g_StateAfter = mms3_100GetReceivingMmsStatus(kNotified);
}
// The vibrator's line (GPIO bit 3) as written, with the virtual time; the
// DSP's reset line still goes to its model.
struct VibratorStep {
  bool on;
  u64 at;
};
std::vector<VibratorStep> g_Vibrator;
harness::Handset* g_Clock;
void GpioWritten(u16 vp_Old, u16 vp_New) {
  if (((vp_Old ^ vp_New) & 0x8) != 0) g_Vibrator.push_back({(vp_New & 0x8) != 0, g_Clock->Now()});
  hostdsp_GpioWritten(vp_Old, vp_New);
}

// A recorded message's body as the layout T (its header zeroed).
template <typename T>
T As(const handsetcell::Seen& s) {
  T t{};
  std::memcpy(reinterpret_cast<u8*>(&t) + sizeof(t_MsgHeader), s.body.data(),
              std::min(s.body.size(), sizeof t - sizeof(t_MsgHeader)));
  return t;
}

// Run in the MMS task: a stored message's subject, To list and packed body.
struct Stored {
  MM_MESSAGE_ID v_Id = 0xFFFFFFFF;
  V3_ESTATUS v_Header = V3_EOutOfMemory, v_Body = V3_EOutOfMemory;
  std::string subject, to, body;
};
Stored g_Read;
void ReadMessage(void*) {
  const MM_MESSAGE_ID vl_Id = g_Read.v_Id;
  g_Read = Stored{};
  g_Read.v_Id = vl_Id;
  MM_S_MESSAGE_HEADER* h = nullptr;
  g_Read.v_Header = MM_RetrieveMessageHeader(vl_Id, &h);
  if (g_Read.v_Header == V3_ENoError && h != nullptr) {
    for (const UCS2* p = h->messageTypeHeader.mms.pSubject; p != nullptr && *p != 0; ++p)
      g_Read.subject += static_cast<char>(*p);
    for (const UCS2* p = h->messageTypeHeader.mms.pToList; p != nullptr && *p != 0; ++p)
      g_Read.to += static_cast<char>(*p);
    h->memHdr.freeFunc(h);
  }
  static MByte buf[65536];
  MDword size = sizeof buf;
  g_Read.v_Body = MM_RetrieveMessageBody(vl_Id, buf, &size);
  if (g_Read.v_Body == V3_ENoError && size <= sizeof buf) g_Read.body.assign(reinterpret_cast<const char*>(buf), size);
}

// Run in the MMS task: a MIDI tune of 1,500 bytes in the MMS sounds folder.
void StoreTune(void*) {
  static u8 s_Tune[1500] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
  const u16 name[] = {'t', 'u', 'n', 'e', '.', 'm', 'i', 'd', 0};
  mmscommon0_0TFSCreateFile(MMS_FOLDER_SOUND, name, s_Tune, sizeof s_Tune);
}

// Run in the MMS task: a 16 x 16 WBMP (a black frame on white) in the MMS
// images folder.
void StorePicture(void*) {
  static u8 s_Picture[5 + 32];
  s_Picture[0] = 0, s_Picture[1] = 0, s_Picture[2] = 16, s_Picture[3] = 16;
  for (int y = 0; y < 16; ++y) {
    const bool edge = y == 0 || y == 15;
    s_Picture[4 + 2 * y] = edge ? 0x00 : 0x7F;
    s_Picture[5 + 2 * y] = edge ? 0x00 : 0xFE;
  }
  const u16 name[] = {'f', 'r', 'a', 'm', 'e', '.', 'w', 'b', 'm', 'p', 0};
  mmscommon0_0TFSCreateFile(MMS_FOLDER_IMAGE, name, s_Picture, 4 + 32);
}

// Run in the MMS task: a message retrieved into the inbox the way a
// retrieval stores it: its entry, then its body as one part and the last,
// empty part, which marks it retrieved and complete. The body: a
// multipart/mixed of one text/plain part.
std::vector<std::pair<V3_EVENT_ID, MESSAGE_PARAM>> g_Stored;
V3_ESTATUS StoreDone(V3_EVENT_ID vp_Id, V3_EVENT_TYPE, MESSAGE_PARAM vp_Param, EVT_HANDLE) {
  g_Stored.emplace_back(vp_Id, vp_Param);
  return V3_ENoError;
}
EVT_STRUCT g_StoreEvt{StoreDone, nullptr, nullptr, 0};
const char kRetrievedText[] = "Greetings from the cell";
std::string RetrievedBody() {
  std::string b("\x84\xa3\x01\x01", 4);  // multipart/mixed, one part, header length 1
  b += static_cast<char>(sizeof kRetrievedText - 1);
  b += '\x83';  // text/plain
  return b + kRetrievedText;
}
MM_MESSAGE_ID g_RetrievedId = 0xFFFFFFFF;
void CreateRetrievedEntry(void*) {
  g_Stored.clear();
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlInbox;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 19, 10, 30, 0};
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pFrom = GetUcs2String("+1001/TYPE=PLMN");
  m.pToList = GetUcs2String("+1002/TYPE=PLMN");
  m.pCcList = GetUcs2String("+1003/TYPE=PLMN");
  m.pSubject = GetUcs2String("Postcard");
  m.pContentType = GetUcs2String("application/vnd.wap.multipart.mixed");
  m.size = 1500;
  m.priority = 130;
  m.mmsClass = 128;
  m.retrievalType = static_cast<Q7_E_MMS_RETRIEVAL_CONDITION>(1);  // immediate, its answer sent
  if (MM_CreateMessageEntryAsync(&g_StoreEvt, h) != V3_ENoError) g_Stored.emplace_back(V3_EBNX_OpError, 0);
}
// An inbox entry of the box test: a retrieved message (its parts stored
// after it) or a notification left for retrieval.
struct InboxEntry {
  const char* subject;
  u8 read, minute;
  bool retrieved;
};
// Run in the MMS task: a stored message's read flag.
u8 g_ReadFlag = 0xFF;
void ReadFlag(void* pp_Id) {
  MM_S_MESSAGE_HEADER* h = nullptr;
  g_ReadFlag = 0xFF;
  if (MM_RetrieveMessageHeader(*static_cast<MM_MESSAGE_ID*>(pp_Id), &h) == V3_ENoError && h != nullptr) {
    g_ReadFlag = h->read;
    h->memHdr.freeFunc(h);
  }
}
void CreateInboxEntry(void* pp_Entry) {
  const auto& e = *static_cast<const InboxEntry*>(pp_Entry);
  g_Stored.clear();
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlInbox;
  h->read = e.read;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 19, 11, e.minute, 0};
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pFrom = GetUcs2String("+1001/TYPE=PLMN");
  m.pSubject = GetUcs2String(e.subject);
  m.pContentType = GetUcs2String("application/vnd.wap.multipart.mixed");
  m.size = e.retrieved ? 1500 : 5000;
  m.expiryTime = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 26, 10, 0, 0};
  m.retrievalType = static_cast<Q7_E_MMS_RETRIEVAL_CONDITION>(e.retrieved ? 1 : 2);
  if (MM_CreateMessageEntryAsync(&g_StoreEvt, h) != V3_ENoError) g_Stored.emplace_back(V3_EBNX_OpError, 0);
}
void StoreRetrievedPart(void* pp_Last) {
  g_Stored.clear();
  const std::string b = pp_Last != nullptr ? std::string() : RetrievedBody();
  MM_S_MESSAGE_PART* part =
      MM_CreateMessagePart(EMtMms, g_RetrievedId, b.empty() ? nullptr : reinterpret_cast<const MByte*>(b.data()),
                           static_cast<u32>(b.size()));
  if (part == nullptr || MM_StoreMessagePartAsync(&g_StoreEvt, part) != V3_ENoError)
    g_Stored.emplace_back(V3_EBNX_OpError, 0);
}

class MmsKeysHandset : public handsetkeys::OnIdle {
 protected:
  // The editor page, titled "New [nKB]".
  bool AwaitEditor() {
    return handset->RunUntil([] { return gp_MmsEditPage != nullptr && Title().rfind("New [", 0) == 0; }, 5 * kSecond);
  }
  // A retrieved message in the inbox, stored as a retrieval stores it.
  void StoreRetrieved() {
    mmstask::InMmsTask(*handset, CreateRetrievedEntry, nullptr);
    ASSERT_TRUE(handset->RunUntil([] { return !g_Stored.empty(); }, 10 * kSecond));
    ASSERT_EQ(g_Stored[0].first, V3_EBNX_FileOpDone);
    g_RetrievedId = g_Stored[0].second;
    static int s_Last = 1;
    for (void* last : {static_cast<void*>(nullptr), static_cast<void*>(&s_Last)}) {
      mmstask::InMmsTask(*handset, StoreRetrievedPart, last);
      ASSERT_TRUE(handset->RunUntil([] { return !g_Stored.empty(); }, 10 * kSecond));
      ASSERT_EQ(g_Stored[0].first, V3_EBNX_FileOpDone) << (last != nullptr ? "the last part" : "the body");
    }
  }
  // An inbox entry stored as the controller stores it: its id.
  MM_MESSAGE_ID StoreEntry(const InboxEntry& e) {
    mmstask::InMmsTask(*handset, CreateInboxEntry, const_cast<InboxEntry*>(&e));
    if (!handset->RunUntil([] { return !g_Stored.empty(); }, 10 * kSecond) || g_Stored[0].first != V3_EBNX_FileOpDone)
      return 0xFFFFFFFF;
    g_RetrievedId = g_Stored[0].second;
    static int s_Last = 1;
    for (void* last : {static_cast<void*>(nullptr), static_cast<void*>(&s_Last)}) {
      if (!e.retrieved) break;
      mmstask::InMmsTask(*handset, StoreRetrievedPart, last);
      if (!handset->RunUntil([] { return !g_Stored.empty(); }, 10 * kSecond) || g_Stored[0].first != V3_EBNX_FileOpDone)
        return 0xFFFFFFFF;
    }
    return g_RetrievedId;
  }
  // The first engine reply of this type from index `from` of seen on whose
  // record is `record`: its index, else seen's size.
  size_t ReplyOn(size_t from, t_OperationType op, const void* record) const {
    for (size_t i = from; i < seen.size(); ++i)
      if (seen[i].op == op && seen[i].from == PROCESS_MMS && seen[i].to == PROCESS_MMI &&
          As<t_mmsctr_EventCnf>(seen[i]).p_EvtHandle == record)
        return i;
    return seen.size();
  }
};

// Messages' second entry is the MMS main menu; CLEAR goes back to Messages,
// whose MMS settings entry opens the settings; END leaves for the idle
// screen with no list kept.
TEST_F(MmsKeysHandset, MainMenuAndSettingsFromTheMessagesMenu) {
  Boot();
  if (HasFatalFailure()) return;
  Keys({"LSK", "5"});  // the main grid, Messages
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  EXPECT_EQ(MaxItemMenu, 9);
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  ASSERT_NE(DspList.pList, nullptr);
  EXPECT_EQ(DspList.NumberOfList, 6);
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-main-menu")), "");

  Keys({"CLEAR"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr) << "the MMS menu's list released";
  EXPECT_EQ(MaxItemMenu, 9) << "back in Messages";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-messages-back")), "");

  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "SEND"});  // MMS settings
  ASSERT_TRUE(AwaitTitle("Multimedia message settings")) << Title();
  ASSERT_NE(DspList.pList, nullptr);
  EXPECT_EQ(DspList.NumberOfList, 3);

  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
}

// A notification in the inbox, by keys through the real controller and
// store: the inbox lists it, select opens "Msg. Notification" with its
// lines, Options offers Retrieve and Delete, and Delete removes it from
// the store; the empty inbox then reports "Empty" and the main menu comes
// back; END leaves with no list kept.
TEST_F(MmsKeysHandset, ANotificationIsViewedAndDeletedByKeys) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  mmstask::InMmsTask(*handset, StoreNotification, nullptr);
  handset->RunFor(kSecond);
  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  ASSERT_EQ(g_Messages, 1u);

  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Inbox [1/1]")) << Title();
  EXPECT_EQ(DspList.pList, nullptr) << "the icon list draws the rows";
  ASSERT_EQ(gp_MmsMsgBoxList->v_MmsListItemMaxNum, 1);
  EXPECT_STREQ(gp_MmsMsgBoxList->v_StringRow1[0], "Holiday");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Msg. Notification")) << Title();
  // The module's detail screen: subject, size, sender, date, validity,
  // five lines shown; DOWN scrolls until the last is in the bottom row.
  const t_MmsDetailScreen& d = *gp_MmsDetailScreen;
  ASSERT_EQ(d.v_MmsDetailTotalLine, 10);
  EXPECT_STREQ(d.a_MmsDetailScreenString[1], "Holiday");
  EXPECT_STREQ(d.a_MmsDetailScreenString[3], "5 KB");
  EXPECT_STREQ(d.a_MmsDetailScreenString[5], "+1001");
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-notification")), "");
  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN"});
  ASSERT_TRUE(AwaitTitle("Msg. Notification")) << Title();
  EXPECT_EQ(d.v_MmsDetailCurrentLine, 5) << "the last line in the bottom row";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-notification-end")), "");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Options"));
  ASSERT_EQ(DspList.NumberOfList, 2);
  EXPECT_STREQ(DspList.pList[0].pText, "Retrieve");
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 5 * kSecond));
  Keys({"LSK"});  // Yes
  ASSERT_TRUE(AwaitTitle("MMS Main menu")) << "deleted, the inbox empty";
  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  EXPECT_EQ(g_Messages, 0u) << "the store no longer holds it";
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
}

// Create from the MMS main menu: the editor page drawn by the module's
// editor screen (rows, scroll bar, "New [0KB]" over the page arrows, Add and
// Options with the page counter); DOWN moves its current row; END leaves
// and the unsaved entry is deleted from the store.
TEST_F(MmsKeysHandset, TheEditorPageIsDrawnAndItsRowsMoveByKeys) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"SEND"});
  ASSERT_TRUE(handset->RunUntil([] { return gp_MmsEditPage != nullptr && gs_look.s_me.v_State == MCC_USER_EVENT_WAIT_S; },
                                5 * kSecond));
  handset->RunFor(kSecond);
  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  EXPECT_EQ(g_Messages, 1u) << "the new message's store entry";
  EXPECT_EQ(Title(), "New [1KB]");
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-editor")), "");
  const s8 first = gp_MmsEditPage->v_CurrentItem;
  Keys({"DOWN"});
  EXPECT_EQ(gp_MmsEditPage->v_CurrentItem, first + 1);
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-editor-down")), "");
  Keys({"END"});
  handset->RunFor(kSecond);
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  EXPECT_EQ(g_Messages, 0u) << "left unsaved, the entry is deleted";
}

// A message composed by keys through the real controller: Create waits
// for the controller's document, a subject and a page text typed by
// multi-tap, the arrows move the editor's items again after them,
// recipient 1002 typed, Send. The engine's save ends (on the context's
// record) before the header is committed and the send queued, and the
// engine's editor is closed only after it: the store keeps the message
// whole, its text and subject readable.
TEST_F(MmsKeysHandset, AMessageComposedByKeysIsQueuedForSendingOnceSaved) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  auto pause = [this] { handset->RunFor(2 * kSecond); };
  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"LSK"});  // Create: the editor once the controller's document is made
  ASSERT_TRUE(AwaitEditor()) << Title();
  ASSERT_NE(gp_MmsEditPage, nullptr);
  const u32 vl_Id = gs_MmsContextEvent.v_MessageId;
  EXPECT_NE(vl_Id, 0xFFFFFFFFu) << "the store's new entry";

  Keys({"LSK"});  // the subject
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond));
  Keys({"4", "4"});
  pause();
  Keys({"4", "4", "4"});
  pause();
  Keys({"LSK"});  // Save
  ASSERT_TRUE(AwaitEditor());
  ASSERT_NE(gp_MmsEditPage, nullptr);
  EXPECT_STREQ(gp_MmsEditPage->s_Subject.a_Title, "Hi");

  // Up from the subject wraps to the page text: the subject's editor, left
  // open by its key, takes no arrow.
  Keys({"UP"});
  handset->RunFor(kSecond / 2);
  ASSERT_EQ(gp_MmsEditPage->v_CurrentItem, 3);
  Keys({"LSK"});  // the page text
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond));
  Keys({"4", "4"});
  pause();
  Keys({"3", "3"});
  pause();
  Keys({"9", "9", "9"});
  pause();
  Keys({"LSK"});  // its options
  ASSERT_TRUE(AwaitTitle("Options")) << Title();
  Keys({"LSK"});  // Done
  ASSERT_TRUE(AwaitEditor()) << Title();
  EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "Hey");

  Keys({"RSK", "DOWN", "LSK"});  // Options, Send
  ASSERT_TRUE(AwaitTitle("Send"));
  Keys({"LSK", "LSK"});  // the first row: Number
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond));
  Keys({"1", "0", "0", "2", "LSK"});
  ASSERT_TRUE(AwaitTitle("Send"));
  EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[0], "1002");
  const size_t sent = seen.size();
  const u64 key_at = handset->Now();
  const auto wall0 = std::chrono::steady_clock::now();
  Keys({"RSK"});  // Send
  EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_MMSSM, MAPI_MMSSM_ADD_SEND_SESSION_REQ)) << "the send queued";
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  handset->RunFor(kSecond);

  // In order: the save's end on the context's record, the header's
  // commit answered on its own record, the send queued once for this
  // message, the engine's editor closed.
  const t_OperationType commit = mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ);
  const size_t saved = ReplyOn(sent, commit, &gs_MmsContextEvent);
  ASSERT_LT(saved, seen.size()) << "the save's end";
  const size_t committed = ReplyOn(sent, commit, &gs_MmsCommitUpdateMMIEventHandleForSending);
  ASSERT_LT(committed, seen.size()) << "the header's commit";
  EXPECT_LT(saved, committed) << "the header is committed only after the save";
  std::vector<size_t> queued, exits;
  for (size_t i = sent; i < seen.size(); ++i) {
    const handsetcell::Seen& s = seen[i];
    if (s.op == MAPI_MMSSM_ADD_SEND_SESSION_REQ) {
      EXPECT_EQ(As<t_mmssm_AddSendReq>(s).v_MessageId, vl_Id);
      queued.push_back(i);
    }
    if (s.op == MAPI_MMSCTR_DAL_POST_MSG && As<t_mmsctr_DalPostMsg>(s).v_EventId == V3_EBNX_Exit) exits.push_back(i);
  }
  ASSERT_EQ(queued.size(), 1u) << "one send queued";
  std::printf("[ figures ] the Send key to the save's end %.1f ms, to the send queued %.1f ms virtual, "
              "%.3f s wall\n",
              (seen[saved].at - key_at) / 1e6, (seen[queued[0]].at - key_at) / 1e6,
              wall);
  EXPECT_LT(committed, queued[0]);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_LT(saved, exits[0]) << "the editor's exit waits for the save";

  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  EXPECT_EQ(g_Messages, 1u) << "the sent message stays in the store";
  g_Read.v_Id = vl_Id;
  mmstask::InMmsTask(*handset, ReadMessage, nullptr);
  ASSERT_EQ(g_Read.v_Header, V3_ENoError);
  EXPECT_EQ(g_Read.subject, "Hi");
  EXPECT_EQ(g_Read.to, "1002") << "the typed recipient is the header's To";
  ASSERT_EQ(g_Read.v_Body, V3_ENoError) << "the save packed the body";
  const size_t text = g_Read.body.find("</smil>");
  ASSERT_NE(text, std::string::npos) << "the page's layout packed";
  EXPECT_NE(g_Read.body.find("Hey", text), std::string::npos) << "the page's text packed after it";
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
}

// The page text typed by keys: select on the message row opens the text's
// editor; its left key ("Options") or SEND, then "Done", hand the text to
// the page and to the engine's slide, and the page shows it. A letter still
// being chosen counts. END then asks to save; No deletes the entry.
TEST_F(MmsKeysHandset, APageTextTypedByKeysReachesThePageAndTheDocument) {
  struct Case {
    u8 v_Input;  // the input menu's setting: 3 multi-tap, 2 predictive
    std::vector<const char*> a_First, a_Then;
    const char* p_Leave;
    const char* p_Text;
    const char* p_Golden;
  };
  const Case cases[] = {
      {3, {"4", "4"}, {"4", "4", "4"}, "LSK", "Hi", "mms-keys-editor-text"},
      {2, {"4", "4"}, {}, "SEND", "hi", nullptr},
  };
  const auto slideText = [] {
    std::string t;
    const PP_S_SMIL_DOC* d = pEditor != nullptr ? EV_Doc(pEditor) : nullptr;
    if (d == nullptr || d->pSmilSlide == nullptr) return t;
    const auto* sl = static_cast<const PP_S_SMIL_SLIDE*>(d->pSmilSlide->pData);
    if (sl != nullptr && sl->pText != nullptr)
      for (u16 k = 0; k < sl->pText->numOfChars; ++k) t += static_cast<char>(sl->pText->pTxtData[k]);
    return t;
  };
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  u8 vl_Input = 3;  // a fresh image's
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p_Leave);
    if (c.v_Input != vl_Input) {
      // Settings, Phone settings' sixth item, Input language: its list opens
      // on the marked line, the wanted one is as many lines up or down.
      Keys({"LSK", "9", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "LSK"});
      ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
      for (; vl_Input > c.v_Input; --vl_Input) Keys({"UP"});
      for (; vl_Input < c.v_Input; ++vl_Input) Keys({"DOWN"});
      Keys({"LSK"});
      handset->RunFor(3 * kSecond);  // "Saved", then the settings list
      for (int i = 0; i < 3 && !Idle(2 * kSecond); ++i) Keys({"END"});
      ASSERT_TRUE(Idle());
      ASSERT_EQ(*set1_0read_eeprom(18), c.v_Input) << "the input language chosen by keys";
    }
    Keys({"LSK", "5"});
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
    Keys({"DOWN", "SEND"});
    ASSERT_TRUE(AwaitTitle("MMS Main menu"));
    Keys({"LSK"});  // Create
    ASSERT_TRUE(AwaitEditor()) << Title();
    Keys({"UP"});  // from the subject up to the page text
    handset->RunFor(kSecond / 2);
    ASSERT_EQ(gp_MmsEditPage->v_CurrentItem, 3);
    Keys({"LSK"});
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond));
    Keys(c.a_First);
    handset->RunFor(2 * kSecond);
    Keys(c.a_Then);  // the last letter not yet taken
    Keys({c.p_Leave});
    ASSERT_TRUE(AwaitTitle("Options")) << Title();
    ASSERT_EQ(DspList.NumberOfList, 2);
    EXPECT_STREQ(DspList.pList[0].pText, "Done");
    Keys({"LSK"});  // Done
    ASSERT_TRUE(AwaitEditor()) << Title();
    ASSERT_NE(gp_MmsEditPage->p_Page, nullptr);
    EXPECT_TRUE(gp_MmsEditPage->p_Page->s_Message.v_IsStored);
    EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, c.p_Text);
    handset->RunFor(kSecond);
    EXPECT_EQ(slideText(), c.p_Text) << "the engine's slide";
    if (c.p_Golden != nullptr) {
      EXPECT_EQ(handset->ExpectScreen(Golden(c.p_Golden)), "");
    }
    Keys({"END"});
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 5 * kSecond))
        << "a page with a text asks to save";
    Keys({"RSK"});  // No
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
    EXPECT_EQ(gp_MmsEditPage, nullptr);
    mmstask::InMmsTask(*handset, CountMessages, nullptr);
    EXPECT_EQ(g_Messages, 0u) << "not saved, the entry is deleted";
  }
}

// A page's sound chosen by keys: the sound row's "Add sound", its first
// folder and the tune in it; the page holds the sound (its name and size),
// the engine's slide a sound object, and the page shows it.
TEST_F(MmsKeysHandset, APageSoundChosenByKeysReachesThePageAndTheDocument) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  mmstask::InMmsTask(*handset, StoreTune, nullptr);
  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"LSK"});  // Create
  ASSERT_TRUE(AwaitEditor()) << Title();
  Keys({"DOWN", "DOWN"});
  ASSERT_EQ(gp_MmsEditPage->v_CurrentItem, 2);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Add sound")) << Title();
  Keys({"LSK"});  // Downloaded sounds
  ASSERT_TRUE(AwaitTitle("Downloaded sounds")) << Title();
  ASSERT_NE(DspList.pList, nullptr);
  ASSERT_EQ(DspList.NumberOfList, 1);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitEditor()) << Title();
  const t_MmsEditPage* p = gp_MmsEditPage->p_Page;
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->s_Sound.v_IsStored);
  EXPECT_STREQ(p->s_Sound.a_Title, "tune.mid");
  EXPECT_EQ(p->s_Sound.v_Size, 1500u);
  handset->RunFor(kSecond);
  const PP_S_SMIL_DOC* d = pEditor != nullptr ? EV_Doc(pEditor) : nullptr;
  ASSERT_TRUE(d != nullptr && d->pSmilSlide != nullptr);
  EXPECT_NE(static_cast<const PP_S_SMIL_SLIDE*>(d->pSmilSlide->pData)->pSound, nullptr) << "the engine's slide";
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-editor-sound")), "");
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 5 * kSecond));
  Keys({"RSK"});  // No
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
}

// A page's picture chosen by keys: the picture row's "Add picture", its
// first folder and the picture in it; the page holds the picture (its name
// and size), the engine's slide an image object, and the page shows it.
TEST_F(MmsKeysHandset, APagePictureChosenByKeysReachesThePageAndTheDocument) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  mmstask::InMmsTask(*handset, StorePicture, nullptr);
  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"LSK"});  // Create
  ASSERT_TRUE(AwaitEditor()) << Title();
  Keys({"DOWN"});
  ASSERT_EQ(gp_MmsEditPage->v_CurrentItem, 1);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Add picture")) << Title();
  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Downloaded images")) << Title();
  ASSERT_NE(DspList.pList, nullptr);
  ASSERT_EQ(DspList.NumberOfList, 1);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitEditor()) << Title();
  const t_MmsEditPage* p = gp_MmsEditPage->p_Page;
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->s_Picture.v_IsStored);
  EXPECT_STREQ(p->s_Picture.a_Title, "frame.wbmp");
  EXPECT_EQ(p->s_Picture.v_Size, 36u);
  handset->RunFor(kSecond);
  const PP_S_SMIL_DOC* d = pEditor != nullptr ? EV_Doc(pEditor) : nullptr;
  ASSERT_TRUE(d != nullptr && d->pSmilSlide != nullptr);
  EXPECT_NE(static_cast<const PP_S_SMIL_SLIDE*>(d->pSmilSlide->pData)->pImage, nullptr) << "the engine's slide";
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-editor-picture")), "");
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 5 * kSecond));
  Keys({"RSK"});  // No
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
}

// A profile's GPRS password typed by keys in its editor: the letter a key
// is still choosing shows, then turns into a star; what is typed is kept
// as typed.
// Send settings' "Delivery report" (Off, On) by keys at a person's pace:
// the list opens with the cursor on the stored value, which it marks; select
// without a move keeps it (the list reopens as it was), one step down and
// select take the other value, which the reopened list marks and
// highlights.
TEST_F(MmsKeysHandset, ATwoRowSettingListOpensOnItsValue) {
  Boot();
  if (HasFatalFailure()) return;
  const auto step = [this](const char* pp_Key) {
    Key k;
    ASSERT_TRUE(harness::KeyByName(pp_Key, &k)) << pp_Key;
    ASSERT_TRUE(Press(k)) << pp_Key;
    handset->RunFor(kSecond / 2);
  };
  const auto open = [this, &step] {
    for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) step("END");
    ASSERT_TRUE(Idle());
    handset->RunFor(35 * kSecond);  // the light goes off
    for (const char* k : {"LSK", "5", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "SEND"}) step(k);
    ASSERT_TRUE(AwaitTitle("Multimedia message settings")) << Title();
    step("LSK");
    ASSERT_TRUE(AwaitTitle("Send settings")) << Title();
    for (const char* k : {"DOWN", "DOWN", "DOWN", "DOWN", "LSK"}) step(k);
    ASSERT_TRUE(AwaitTitle("Delivery report")) << Title();
    handset->RunFor(kSecond / 2);
  };
  const auto choose = [this, &step](int vp_Downs) {
    for (int i = 0; i < vp_Downs; ++i) step("DOWN");
    step("LSK");
    ASSERT_TRUE(AwaitTitle("Send settings")) << "back in the group after \"Saved\": " << Title();
  };
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-delivery-report-open")), "") << "the stored value highlighted";
  const std::vector<u16> vl_Opened = handset->Screen();
  ASSERT_NO_FATAL_FAILURE(choose(0));
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_TRUE(handset->Screen() == vl_Opened) << "select without a move kept the value";
  ASSERT_NO_FATAL_FAILURE(choose(1));
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_FALSE(handset->Screen() == vl_Opened) << "one step down changed the value";
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-delivery-report-changed")), "") << "the new value marked and highlighted";
  step("END");
}

TEST_F(MmsKeysHandset, AGprsPasswordIsTypedAsStars) {
  Boot();
  if (HasFatalFailure()) return;
  const auto shown = [] {
    const char* d = gs_Editor.s_InputBox.DspData.textinfo.data;
    return std::string(d != nullptr ? d : "");
  };
  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("Multimedia message settings")) << Title();
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Multimedia message Profiles")) << Title();
  Keys({"DOWN", "LSK"});  // Profile setting
  ASSERT_TRUE(AwaitTitle("Profile setting")) << Title();
  Keys({"LSK"});          // the first profile
  ASSERT_TRUE(handset->RunUntil([] { return DspList.pList != nullptr && DspList.NumberOfList == 4; }, 5 * kSecond))
      << Title();
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("GPRS setting")) << Title();
  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond)) << Title();
  // The first letter's echo comes with the bar cursor: a star at once.
  Keys({"2"});
  EXPECT_EQ(shown(), "* ");
  handset->RunFor(2 * kSecond);
  Keys({"3", "3"});
  EXPECT_EQ(shown(), "*e ") << "the letter being chosen";
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(shown(), "** ") << "taken";
  EXPECT_STREQ(gs_Editor.v_EditedString, "ae");
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
}

// The second profile set by keys: its server URL and APN typed by
// multi-tap, each drawn as typed and saved ("Saved"), the profile chosen as
// the current one; after a switch-off and on by the power key, the
// reopened editors show the saved values and the current profile's list
// its cursor on it.
TEST_F(MmsKeysHandset, AProfileTypedByKeysIsSavedChosenAndKeptOverARestart) {
  Boot();
  if (HasFatalFailure()) return;
  const auto shown = [] {
    const char* d = gs_Editor.s_InputBox.DspData.textinfo.data;
    return std::string(d != nullptr ? d : "");
  };
  const auto editing = [this] {
    return handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond);
  };
  // Letters by multi-tap: each group, then the pause that takes it.
  const auto letters = [this](const std::vector<std::vector<const char*>>& groups) {
    for (const auto& g : groups) {
      Keys(g);
      handset->RunFor(2 * kSecond);
    }
  };
  const auto profiles = [this] {
    Keys({"LSK", "5"});
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
    Keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "SEND"});
    ASSERT_TRUE(AwaitTitle("Multimedia message settings")) << Title();
    Keys({"DOWN", "DOWN", "LSK"});
    ASSERT_TRUE(AwaitTitle("Multimedia message Profiles")) << Title();
  };
  // The profile list's cursor starts on the current profile.
  const auto second_profile = [this](bool vp_Current) {
    Keys({"DOWN", "LSK"});  // Profile setting
    ASSERT_TRUE(AwaitTitle("Profile setting")) << Title();
    EXPECT_EQ(DspList.CurList, vp_Current ? 1 : 0);
    if (!vp_Current) Keys({"DOWN"});
    Keys({"LSK"});  // the second profile
    ASSERT_TRUE(handset->RunUntil([] { return DspList.pList != nullptr && DspList.NumberOfList == 4; }, 5 * kSecond))
        << Title();
    ASSERT_EQ(Title(), "Profile2");
  };
  profiles();
  if (HasFatalFailure()) return;
  second_profile(false);
  if (HasFatalFailure()) return;
  Keys({"DOWN", "LSK"});  // Server URL
  ASSERT_TRUE(editing()) << Title();
  EXPECT_EQ(shown(), "http:// ") << "the stored default";
  letters({{"6"}, {"6"}, {"7", "7", "7", "7"}, {"2", "2", "2"}});
  EXPECT_EQ(shown(), "http://mmsc ");
  Keys({"LSK"});  // Save
  ASSERT_TRUE(handset->RunUntil([] { return DspList.pList != nullptr && DspList.NumberOfList == 4; }, 10 * kSecond))
      << "the profile's menu again; " << Title();
  handset->RunFor(3 * kSecond);  // "Saved" goes
  EXPECT_EQ(Title(), "Profile2");
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("GPRS setting")) << Title();
  Keys({"DOWN", "DOWN", "LSK"});  // APN
  ASSERT_TRUE(editing()) << Title();
  EXPECT_EQ(shown(), " ") << "no APN yet";
  letters({{"4", "4", "4"}, {"6", "6"}, {"8"}, {"3", "3"}, {"7", "7", "7"}, {"6", "6"}, {"3", "3"}, {"8"}});
  EXPECT_EQ(shown(), "internet ");
  Keys({"LSK"});  // Save
  ASSERT_TRUE(AwaitTitle("GPRS setting")) << Title();
  handset->RunFor(3 * kSecond);
  Keys({"RSK"});
  ASSERT_TRUE(handset->RunUntil([] { return DspList.pList != nullptr && DspList.NumberOfList == 4; }, 5 * kSecond));
  Keys({"RSK"});
  ASSERT_TRUE(AwaitTitle("Profile setting")) << Title();
  Keys({"RSK"});
  ASSERT_TRUE(AwaitTitle("Multimedia message Profiles")) << Title();
  Keys({"LSK"});  // Current profile
  ASSERT_TRUE(AwaitTitle("Current profile")) << Title();
  EXPECT_EQ(DspList.CurList, 0) << "the first profile is the current one";
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Multimedia message Profiles", 10 * kSecond)) << Title();
  Keys({"END"});
  ASSERT_TRUE(Idle());

  // Off and on by the power key.
  handset->RunFor(30 * kSecond);  // the light goes off
  ASSERT_TRUE(handset->PressAsPerson(Key::kEnd, 3 * kSecond));
  ASSERT_TRUE(handset->RunUntil([this] { return !handset->Powered(); }, 30 * kSecond))
      << "switched off; switch-offs " << handset->SwitchOffs();
  handset->RunFor(5 * kSecond);
  ASSERT_TRUE(handset->PressKey(Key::kEnd, 3 * kSecond)) << "switched on";
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 90 * kSecond));
  ASSERT_TRUE(Idle());
  handset->RunFor(5 * kSecond);

  profiles();
  if (HasFatalFailure()) return;
  Keys({"LSK"});  // Current profile
  ASSERT_TRUE(AwaitTitle("Current profile")) << Title();
  EXPECT_EQ(DspList.CurList, 1) << "the second profile chosen";
  Keys({"RSK"});
  ASSERT_TRUE(AwaitTitle("Multimedia message Profiles")) << Title();
  second_profile(true);
  if (HasFatalFailure()) return;
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(editing()) << Title();
  EXPECT_EQ(shown(), "http://mmsc ");
  Keys({"RSK"});
  ASSERT_TRUE(handset->RunUntil([] { return DspList.pList != nullptr && DspList.NumberOfList == 4; }, 5 * kSecond));
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("GPRS setting")) << Title();
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(editing()) << Title();
  EXPECT_EQ(shown(), "internet ");
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
}

// The MMS memory status from Messages' memory menu, on the handset's
// flash: its screen with "Exit", back to the memory menu.
TEST_F(MmsKeysHandset, TheMemoryStatusFromTheMemoryMenu) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "SEND"});  // Memory status
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 2; }, 5 * kSecond))
      << MaxItemMenu;
  Keys({"DOWN", "SEND"});  // MMS
  ASSERT_TRUE(AwaitTitle("Memory status")) << Title();
  EXPECT_EQ(gs_Softkey.v_right, 11);
  EXPECT_GT(gs_MmsMemoryStatusScreen.v_FreeMemory, 0u) << "the flash's figures";
  Keys({"RSK"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 2; }, 5 * kSecond))
      << "the memory menu again";
  EXPECT_EQ(DspList.pList, nullptr) << "no list kept";
}

// A new notification with manual reception on the booted handset: the
// device layer frees the message's receiving entry right after its
// indication, and the MMI still alerts: six vibrator pulses in 17-tick
// steps, then the melody; the MMS indicator on for the unread notification.
TEST_F(MmsKeysHandset, ANotificationToFetchByHandAlertsWithVibrationThenMelody) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  mmstask::InMmsTask(*handset, ManualReceptionWithVibrationAndMelody, nullptr);
  mmstask::InMmsTask(*handset, StoreNotification, nullptr);
  handset->RunFor(kSecond);
  g_Vibrator.clear();
  g_Clock = handset.get();
  hostchip_OnGpioWrite(GpioWritten);
  handset->Inject([] { v_hm_LastStartPriority = 0; });
  handset->RunFor(kSecond / 10);
  const u64 t0 = handset->Now();
  mmstask::InMmsTask(*handset, DeferredNotification, nullptr);
  EXPECT_EQ(g_Decision, 2) << "deferred";
  EXPECT_EQ(g_StateAfter, MMS_IDLE) << "the entry freed after the indication";
  handset->RunFor(3 * kSecond);
  hostchip_OnGpioWrite(hostdsp_GpioWritten);
  ASSERT_EQ(g_Vibrator.size(), 12u);
  for (size_t i = 0; i < g_Vibrator.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_Vibrator[i].on, i % 2 == 0);
    if (i > 0) {
      const u64 step = g_Vibrator[i].at - g_Vibrator[i - 1].at;
      // 17 ticks of the step timer, and the expiry's way to the MMI and
      // the timer's restart at the next tick (120 s are 13,002 ticks).
      EXPECT_GE(step, 17 * 120 * kSecond / 13002);
      EXPECT_LE(step, 20 * 120 * kSecond / 13002);
    }
  }
  EXPECT_LT(g_Vibrator.front().at - t0, kSecond / 2);
  std::printf("[ figures ] alert: first pulse %.1f ms after the indication, steps %.1f ms\n",
              (g_Vibrator.front().at - t0) / 1e6, (g_Vibrator.back().at - g_Vibrator.front().at) / 11 / 1e6);
  EXPECT_EQ(v_hm_LastStartPriority, 133) << "the melody after the pulses";
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS), LK_IND_STATE_ON);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-alert")), "");
}

// A retrieved message in the inbox, by keys: the inbox lists it unread,
// select plays it in the viewer (its one text slide drawn), select
// again gives the options and Properties its details: the sender, To and
// Cc without their address type, size, priority and class; DOWN scrolls
// them to the end; CLEAR goes back to the options and END leaves with the
// viewer closed.
TEST_F(MmsKeysHandset, ARetrievedMessageIsPlayedAndItsPropertiesShownByKeys) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  StoreRetrieved();
  if (HasFatalFailure()) return;
  g_Read.v_Id = g_RetrievedId;
  mmstask::InMmsTask(*handset, ReadMessage, nullptr);
  ASSERT_EQ(g_Read.v_Body, V3_ENoError);
  EXPECT_EQ(g_Read.body, RetrievedBody());

  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Inbox [1/1]")) << Title();
  EXPECT_STREQ(gp_MmsMsgBoxList->v_StringRow1[0], "Postcard");
  Keys({"LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return (gv_MmsMsgStatus & 0x2) != 0 && gv_TotalSlide == 1; }, 10 * kSecond))
      << Title();
  handset->RunFor(kSecond);
  EXPECT_EQ(gv_NumSlide, 1);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-retrieved-viewer")), "");

  Keys({"LSK"});
  ASSERT_TRUE(AwaitTitle("Options")) << Title();
  ASSERT_EQ(DspList.NumberOfList, 10);
  EXPECT_STREQ(DspList.pList[8].pText, "Properties");
  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Properties")) << Title();
  const t_MmsDetailScreen& d = *gp_MmsDetailScreen;
  std::vector<std::string> lines;
  for (u8 i = 0; i < d.v_MmsDetailTotalLine; ++i) lines.emplace_back(d.a_MmsDetailScreenString[i]);
  EXPECT_EQ(lines, (std::vector<std::string>{"Date", "19.12.2026 10:30", "From", "+1001", "To", "+1002", "Cc",
                                             "+1003", "Size", "49 B", "Priority", "High", "Class", "Personal"}));
  EXPECT_EQ(d.v_MmsDetailOnlyTextLineEnd, d.v_MmsDetailTotalLine) << "no check-box line in the inbox";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-retrieved-properties")), "");
  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN"});
  EXPECT_EQ(d.v_MmsDetailCurrentLine, d.v_MmsDetailTotalLine - 5) << "the last line in the bottom row";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-retrieved-properties-end")), "");

  Keys({"CLEAR"});
  ASSERT_TRUE(AwaitTitle("Options")) << Title();
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(gv_MmsMsgStatus & 0x2, 0) << "the viewer closed";
}

// The inbox by keys with a read and an unread retrieved message, one
// being retrieved and one whose retrieval failed and waits for its retry
// (unread first, each group newest first): the icon list draws each row's
// status icon and subject, the current row's size, "Inbox [1/4]"; UP
// from the first goes to the last (fewer messages than rows: the window
// stays at 0); a message opened and left is listed again through the real
// controller with the cursor on it, an unread one stored read.
TEST_F(MmsKeysHandset, TheInboxShowsEachMessagesStatusIconAndItsCursorMovesByKeys) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  const InboxEntry entries[] = {{"Unread", 0, 40, true}, {"Retrieving", 0, 30, false}, {"Failed", 0, 20, false},
                                {"Read", 1, 10, true}};
  MM_MESSAGE_ID ids[4];
  for (int i = 0; i < 4; ++i) {
    ids[i] = StoreEntry(entries[i]);
    ASSERT_NE(ids[i], 0xFFFFFFFF) << entries[i].subject;
  }
  static MM_MESSAGE_ID s_Retrieving, s_Failed;
  s_Retrieving = ids[1], s_Failed = ids[2];
  handset->Inject([] {
    mms3_12SetRetrievingList(s_Retrieving, 2);
    mmssm2_1SetSessionListStatus(s_Failed, 0, MMSSM_TR_RETRIEVE_MANUAL, MMSSM_STATUS_PENDING, 255,
                                 MMS_MESSAGE_STATUS_CURRENT, 0);
  });

  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitTitle("Inbox [1/4]")) << Title();
  const t_MmsIconListMenu& l = *gp_MmsMsgBoxList;
  const u8 icons[] = {ICON_MMS_INBOX_UNREAD_NORMAL, ICON_MMS_INBOX_RETRIVING, ICON_MMS_RETRY,
                      ICON_MMS_INBOX_READ_NORMAL};
  ASSERT_EQ(l.v_MmsListScreenMaxNum, 4);
  for (u8 r = 0; r < 4; ++r) {
    EXPECT_STREQ(l.v_StringRow1[r], entries[r].subject);
    EXPECT_EQ(l.v_IconRow[r], mms1_00MmsIcon(icons[r])->bitmap) << entries[r].subject;
  }
  EXPECT_STREQ(l.v_ValueRow[0], " 1KB ") << "the stored body's 49 bytes";
  EXPECT_STREQ(l.v_ValueRow[1], " 5KB ");
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-inbox")), "");

  Keys({"UP"});
  ASSERT_TRUE(AwaitTitle("Inbox [4/4]")) << Title();
  EXPECT_EQ(l.v_MmsListItemCurrentIndex, 3);
  EXPECT_EQ(l.v_MmsListScreenStartIndex, 0) << "fewer messages than rows";
  EXPECT_EQ(l.v_MmsListScreenSelectedIndex, 3);
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-keys-inbox-last")), "");
  Keys({"LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return (gv_MmsMsgStatus & 0x2) != 0 && gv_TotalSlide == 1; }, 10 * kSecond))
      << Title();
  EXPECT_EQ(gs_MmsPlayMsgMMIEventHandle.v_InMessageId, ids[3]) << "the message under the cursor";
  handset->RunFor(kSecond / 2);
  Keys({"CLEAR"});
  ASSERT_TRUE(AwaitTitle("Inbox [4/4]")) << Title();
  EXPECT_STREQ(l.v_StringRow1[3], "Read");
  Keys({"DOWN"});
  ASSERT_TRUE(AwaitTitle("Inbox [1/4]")) << Title();
  // The unread one opened is stored read: listed again, it joins the read
  // messages (newest first) and the cursor follows it.
  Keys({"LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return (gv_MmsMsgStatus & 0x2) != 0 && gv_TotalSlide == 1; }, 10 * kSecond))
      << Title();
  EXPECT_EQ(gs_MmsPlayMsgMMIEventHandle.v_InMessageId, ids[0]);
  handset->RunFor(kSecond / 2);
  Keys({"CLEAR"});
  mmstask::InMmsTask(*handset, ReadFlag, &ids[0]);
  handset->RunFor(kSecond / 5);
  EXPECT_EQ(g_ReadFlag, 1) << "stored read";
  ASSERT_TRUE(AwaitTitle("Inbox [3/4]")) << Title();
  EXPECT_STREQ(l.v_StringRow1[2], "Unread");
  EXPECT_EQ(l.v_IconRow[2], mms1_00MmsIcon(ICON_MMS_INBOX_READ_NORMAL)->bitmap);
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
}

}  // namespace
