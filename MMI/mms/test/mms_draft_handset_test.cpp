// A message saved as a draft by keys on the booted handset, with the real
// controller, engine and store: the editor's exit waits for the engine's
// save, the draft keeps its subject and packed page and is in the box the
// user chose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "din0state.h"
#include "handsetcell.h"
#include "handsetkeys.h"
#include "hostsim.h"
#include "lk4int.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "look.h"
#include "mmsctr.h"
#include "mmsedit.h"
#include "mmsglobals.h"
#include "mmsbox.h"
#include "mmshook.h"
#include "mmssm.h"
#include "mmstask.h"
#include "mmstore.h"
#include "mmsvalid.h"
#include "settings.h"

namespace {

using handsetcell::kSecond;
using harness::Key;

// Run in the MMS task: the store's count, a message's box, subject and body.
MDword g_Messages = 0xFFFF;
void CountMessages(void*) {
  g_Messages = 0xFFFF;
  MM_GetNumberOfMessages(&g_Messages);
}
struct Draft {
  MM_MESSAGE_ID v_Id = 0xFFFFFFFF;
  V3_ESTATUS v_Header = V3_EOutOfMemory, v_Body = V3_EOutOfMemory;
  std::string subject, body;
};
Draft g_Draft;
void ReadDraft(void*) {
  const MM_MESSAGE_ID vl_Id = g_Draft.v_Id;
  g_Draft = Draft{};
  g_Draft.v_Id = vl_Id;
  MM_S_MESSAGE_HEADER* h = nullptr;
  g_Draft.v_Header = MM_RetrieveMessageHeader(vl_Id, &h);
  if (g_Draft.v_Header == V3_ENoError && h != nullptr) {
    for (const UCS2* p = h->messageTypeHeader.mms.pSubject; p != nullptr && *p != 0; ++p)
      g_Draft.subject += static_cast<char>(*p);
    h->memHdr.freeFunc(h);
  }
  static MByte buf[65536];
  MDword size = sizeof buf;
  g_Draft.v_Body = MM_RetrieveMessageBody(vl_Id, buf, &size);
  if (g_Draft.v_Body == V3_ENoError && size <= sizeof buf) g_Draft.body.assign(reinterpret_cast<const char*>(buf), size);
}

// The ids the store lists for a box's flag (what a box view lists).
MM_LIST_PARAM g_Box = 0;
std::vector<MM_MESSAGE_ID> g_Listed;
void ListBox(void*) {
  g_Listed.clear();
  MM_S_MESSAGE_HEADER_LIST* l = nullptr;
  if (MM_ListMessagesByParam(&l, g_Box) != V3_ENoError || l == nullptr) {
    g_Listed.push_back(0xFFFFFFFF);  // no list
    return;
  }
  for (MDword i = 0; i < l->size; ++i) g_Listed.push_back(l->ppList[i]->id);
  l->memHdr.freeFunc(l);
}

class MmsDraftHandset : public handsetkeys::OnIdle {
 protected:
  bool AwaitEditor() {
    return handset->RunUntil([] { return gp_MmsEditPage != nullptr && Title().rfind("New [", 0) == 0; },
                             10 * kSecond);
  }
  std::vector<MM_MESSAGE_ID> Listed(MM_LIST_PARAM vp_Box) {
    g_Box = vp_Box;
    mmstask::InMmsTask(*handset, ListBox, nullptr);
    return g_Listed;
  }
};

// Subject "Hi" and page text "Hey" typed, CLEAR, "Save to draft?" Yes,
// "Draft": "Saved" and the main menu; the engine's editor exits only after
// the save's end, once; the store holds the one message with its subject
// and its page packed, listed in Draft and not in the Outbox its entry was
// made in; nothing is queued for sending. A second message (subject "Yo")
// saved into "My folder" is listed there.
TEST_F(MmsDraftHandset, ADraftSavedByKeysKeepsItsSubjectAndPage) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  handset->Inject([] {
    const u8 multitap = 3;  // the input menu's English multi-tap
    set1_1write_eeprom(18, &multitap);
  });
  auto pause = [this] { handset->RunFor(2 * kSecond); };
  Keys({"LSK", "5"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  Keys({"LSK"});  // Create
  ASSERT_TRUE(AwaitEditor()) << Title();
  const u32 vl_Id = gs_MmsContextEvent.v_MessageId;
  Keys({"LSK"});  // the subject
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond));
  Keys({"4", "4"});
  pause();
  Keys({"4", "4", "4"});
  pause();
  Keys({"LSK"});
  ASSERT_TRUE(AwaitEditor());
  Keys({"UP"});
  handset->RunFor(kSecond / 2);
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
  ASSERT_STREQ(gp_MmsEditPage->s_Subject.a_Title, "Hi");

  Keys({"CLEAR"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 5 * kSecond));
  Keys({"LSK"});  // Yes
  ASSERT_TRUE(AwaitTitle("Save to")) << Title();
  const size_t from = seen.size();
  Keys({"LSK"});  // Draft
  ASSERT_TRUE(AwaitTitle("MMS Main menu")) << Title();
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  handset->RunFor(2 * kSecond);

  const t_OperationType commit = mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ);
  size_t saved = seen.size(), exit = seen.size(), exits = 0, sends = 0;
  for (size_t i = from; i < seen.size(); ++i) {
    const handsetcell::Seen& s = seen[i];
    if (s.op == commit && saved == seen.size() && s.body.size() >= sizeof(t_mmsctr_EventCnf) - sizeof(t_MsgHeader)) {
      t_mmsctr_EventCnf c{};
      std::memcpy(reinterpret_cast<u8*>(&c) + sizeof(t_MsgHeader), s.body.data(), sizeof c - sizeof(t_MsgHeader));
      if (c.p_EvtHandle == &gs_MmsContextEvent.s_EventHandle) saved = i;
    }
    if (s.op == MAPI_MMSCTR_DAL_POST_MSG && s.body.size() >= sizeof(t_mmsctr_DalPostMsg) - sizeof(t_MsgHeader)) {
      t_mmsctr_DalPostMsg p{};
      std::memcpy(reinterpret_cast<u8*>(&p) + sizeof(t_MsgHeader), s.body.data(), sizeof p - sizeof(t_MsgHeader));
      if (p.v_EventId == V3_EBNX_Exit) ++exits, exit = exit == seen.size() ? i : exit;
    }
    if (s.op == MAPI_MMSSM_ADD_SEND_SESSION_REQ) ++sends;
  }
  ASSERT_LT(saved, seen.size()) << "the save's end";
  EXPECT_EQ(exits, 1u);
  EXPECT_LT(saved, exit) << "the editor's exit waits for the save";
  EXPECT_EQ(sends, 0u) << "a draft is not sent";

  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  EXPECT_EQ(g_Messages, 1u);
  g_Draft.v_Id = vl_Id;
  mmstask::InMmsTask(*handset, ReadDraft, nullptr);
  ASSERT_EQ(g_Draft.v_Header, V3_ENoError);
  EXPECT_EQ(g_Draft.subject, "Hi") << "the editor's subject written";
  ASSERT_EQ(g_Draft.v_Body, V3_ENoError) << "the save packed the body";
  EXPECT_NE(g_Draft.body.find("Hey"), std::string::npos);
  EXPECT_EQ(Listed(MM_FLAG_DRAFT), std::vector<MM_MESSAGE_ID>{vl_Id});
  EXPECT_EQ(Listed(MM_FLAG_OUTBOX), std::vector<MM_MESSAGE_ID>{});

  Keys({"LSK"});  // Create
  ASSERT_TRUE(AwaitEditor()) << Title();
  const u32 vl_Second = gs_MmsContextEvent.v_MessageId;
  ASSERT_NE(vl_Second, vl_Id);
  Keys({"LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 5 * kSecond));
  Keys({"9", "9", "9"});
  pause();
  Keys({"6", "6", "6"});
  pause();
  Keys({"LSK"});
  ASSERT_TRUE(AwaitEditor());
  Keys({"CLEAR"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 5 * kSecond));
  Keys({"LSK"});  // Yes
  ASSERT_TRUE(AwaitTitle("Save to")) << Title();
  Keys({"DOWN", "LSK"});  // My folder
  ASSERT_TRUE(AwaitTitle("MMS Main menu")) << Title();
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(Listed(MM_FLAG_MYFOLDER1), std::vector<MM_MESSAGE_ID>{vl_Second});
  EXPECT_EQ(Listed(MM_FLAG_DRAFT), std::vector<MM_MESSAGE_ID>{vl_Id});
  EXPECT_EQ(Listed(MM_FLAG_OUTBOX), std::vector<MM_MESSAGE_ID>{});
  g_Draft.v_Id = vl_Second;
  mmstask::InMmsTask(*handset, ReadDraft, nullptr);
  EXPECT_EQ(g_Draft.subject, "Yo");
  // The scheduler holds no session of either (it lives in memory only and
  // takes a send only from a send's commit).
  EXPECT_EQ(mmssm2_14CheckSessionListWithMessageId(vl_Id), 0);
  EXPECT_EQ(mmssm2_14CheckSessionListWithMessageId(vl_Second), 0);
  sends = 0;
  for (size_t i = from; i < seen.size(); ++i) sends += seen[i].op == MAPI_MMSSM_ADD_SEND_SESSION_REQ;
  EXPECT_EQ(sends, 0u) << "neither is sent";
  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
}

}  // namespace
