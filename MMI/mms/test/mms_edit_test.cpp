// The edit session around the editor model: its start by the way a message
// is begun (subject, recipients, mode, the store entry's create request),
// its stop (the entry deleted only when neither saved nor sent), the
// document requests after the entry, a forwarded message's slides, slide
// information to and from the engine, the read-reply text and calls; the
// controller's place answers the extractable list in task 27.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mmsbox.h"
#include "mmscut.h"
#include "mmsdaltest.h"
#include "lk6ctx.h"
#include "look.h"
#include "mmsdal.h"
#include "mmsedit.h"
#include "mmsiconlist.h"
#include "sms7media.h"
#include "mmsreply.h"
#include "mmstore.h"
#include "evmgr.h"
#include "din3gd.h"
#include "tffsal.h"
#include "tfsapp.h"

using namespace mmsdaltest;

void mms18_208S2M_Trace(u16, const char*) {}
// This rig has no clock chip: 31 December 2026, 23:05.
void RtcGetTimeAndDate(t_ClkDateTime* pp_Time) {
  *pp_Time = t_ClkDateTime{};
  pp_Time->v_Year = 26, pp_Time->v_Month = 12, pp_Time->v_Date = 31, pp_Time->v_Hour = 23, pp_Time->v_Minute = 5;
}

namespace {

using U16 = std::u16string;
const UCS2* P(const U16& s) { return reinterpret_cast<const UCS2*>(s.c_str()); }

// The forwarded message's slides: picture "p<n>.jpg" and text "slide <n>".
u16 g_Slides = 0;
int g_ListReleased = 0;
std::vector<U16> g_Names, g_Texts;

const t_OperationDescriptor* Engine(t_RtkObject* pp_Object) {
  Record(pp_Object);
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType != MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ) return nullptr;
  static EV_S_OBJECT_INFO sa_Info[16];
  static EV_S_TEXT_OBJ_DESC sa_Text[16][2];
  static EV_S_TEXT_INFO sa_TextInfo[16];
  static EV_S_EXTRACTABLE_IN_SLIDE sa_Slides[16];
  g_Names.assign(g_Slides, U16{});
  g_Texts.assign(g_Slides, U16{});
  for (u16 i = 0; i < g_Slides; ++i) {
    const std::string n = std::to_string(i + 1);
    g_Names[i] = U16(u"p") + U16(n.begin(), n.end()) + u".jpg";
    g_Texts[i] = U16(u"slide ") + U16(n.begin(), n.end());
    sa_Info[i] = {};
    sa_Info[i].ObjectType = EMtMimeJpeg;
    sa_Info[i].ObjectSize = 1000u + i;
    sa_Info[i].pObjectName = const_cast<UCS2*>(P(g_Names[i]));
    // A number first: only the whole text is the slide's message.
    sa_Text[i][0] = {P(g_Texts[i]) + 6, 1, ENumber};
    sa_Text[i][1] = {P(g_Texts[i]), static_cast<u16>(g_Texts[i].size()), EFull};
    sa_TextInfo[i] = {{nullptr}, 2, sa_Text[i]};
    sa_Slides[i] = {{nullptr}, static_cast<u16>(i + 1), nullptr, &sa_Info[i], &sa_TextInfo[i]};
  }
  auto* r = reinterpret_cast<const t_mmsctr_GetExtractableListReq*>(m);
  *r->p_ExtractableInMessage = {{[](void*) { ++g_ListReleased; }}, static_cast<u8>(g_Slides), g_Slides,
                                sa_Slides, 0, nullptr};
  return nullptr;
}

// The engine events posted, in order.
std::vector<u16> Posted() {
  std::vector<u16> v;
  for (const Msg& m : Of(MAPI_MMSCTR_DAL_POST_MSG)) v.push_back(static_cast<u16>(m.As<t_mmsctr_DalPostMsg>().v_EventId));
  return v;
}
std::vector<t_mmsctr_DalPostMsg> Posts() {
  std::vector<t_mmsctr_DalPostMsg> v;
  for (const Msg& m : Of(MAPI_MMSCTR_DAL_POST_MSG)) v.push_back(m.As<t_mmsctr_DalPostMsg>());
  return v;
}

class Session : public MmsTask {
 protected:
  void SetUp() override {
    MmsTask::SetUp();
    rtktest_HostFunction(PROCESS_MMS, Engine);
    ASSERT_EQ(rtktest_SpawnTask(27, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
    mms0_0init();
    g_Got.clear();
    g_Slides = 0;
    g_ListReleased = 0;
    gs_FromData = {};
    s_Header = {};
    s_Header.id = 41;
    gs_MmsContext.p_MM_SelectedMessageHeader = &s_Header;
  }
  void TearDown() override {
    mms3_2EditStop();
    gv_MmsEditorMode = MMS_EDITOR_NONE;
    gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
    MmsTask::TearDown();
  }
  static void Source(const U16& vp_Subject, const U16& vp_From, const U16& vp_To = u"", const U16& vp_Cc = u"",
                     const U16& vp_Bcc = u"") {
    s_Texts = {vp_Subject, vp_From, vp_To, vp_Cc, vp_Bcc};
    MM_S_MMS_MSG_HDR& h = s_Header.messageTypeHeader.mms;
    h.pSubject = const_cast<UCS2*>(P(s_Texts[0]));
    h.pFrom = const_cast<UCS2*>(P(s_Texts[1]));
    h.pToList = const_cast<UCS2*>(P(s_Texts[2]));
    h.pCcList = const_cast<UCS2*>(P(s_Texts[3]));
    h.pBccList = const_cast<UCS2*>(P(s_Texts[4]));
  }
  static u8 Start(u8 vp_Mode) {
    gv_MmsEditorMode = vp_Mode;
    u8 r = 0;
    InTask([&r] { r = mms3_0EditScreenStart(); });
    return r;
  }
  static std::vector<std::string> Recipients() {
    std::vector<std::string> v;
    for (u8 k = 0; k < MMS_MAX_RECIPIENTS && gs_Recipients.v_IsStored[k]; ++k)
      v.emplace_back(gs_Recipients.s_RecipientsAddress[k]);
    return v;
  }
  static inline MM_S_MESSAGE_HEADER s_Header{};
  static inline std::vector<U16> s_Texts;
};

// The subject takes the way's prefix and as many whole characters of the
// source's as fit 40 bytes; the ways reduce to create, forward and read
// reply, each with its recipients and event record; the create request
// carries a new header.
TEST_F(Session, StartSetsSubjectRecipientsAndModeByTheWayTheMessageIsBegun) {
  const U16 k_Long(20, u'\u00E4');  // 40 bytes of UTF-8
  const std::string k_Cut = [] {
    std::string s;
    for (int i = 0; i < 18; ++i) s += "\xC3\xA4";
    return s;
  }();
  struct Case {
    u8 mode;
    U16 subject;
    const char* title;
    std::vector<std::string> to;
    u8 mode_after;
    t_MMIEventType event;
  };
  const Case cases[] = {
      {MMS_EDITOR_REPLY, k_Long, "RE:", {"+4412345"}, MMS_EDITOR_CREATE, MMI_MM_CREATE_MSG},
      {MMS_EDITOR_REPLY_ALL, u"Hi", "RE:Hi", {"+4412345", "a@b.cc", "0612"}, MMS_EDITOR_CREATE, MMI_MM_CREATE_MSG},
      {MMS_EDITOR_FORWARD, u"Hi", "FW:Hi", {}, MMS_EDITOR_FORWARD, MMI_MM_EDIT_MSG},
      {MMS_EDITOR_READ_REPLY, u"Hi", "Read:Hi", {"+4412345"}, MMS_EDITOR_READ_REPLY, MMI_MM_CREATE_MSG},
      {MMS_EDITOR_RESEND, u"Hi", "Hi", {"a@b.cc", "0612", "7"}, MMS_EDITOR_FORWARD, MMI_MM_EDIT_MSG},
      {MMS_EDITOR_CREATE, u"Hi", "", {}, MMS_EDITOR_CREATE, MMI_MM_CREATE_MSG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    mms3_2EditStop();
    g_Got.clear();
    Source(c.subject, u"+4412345/TYPE=PLMN", u"a@b.cc", u"0612", u"7");
    ASSERT_EQ(Start(c.mode), 1);
    ASSERT_NE(gp_MmsEditPage, nullptr);
    const std::string title = c.mode == MMS_EDITOR_REPLY ? std::string("RE:") + k_Cut : c.title;
    EXPECT_EQ(gp_MmsEditPage->s_Subject.a_Title, title);
    EXPECT_LE(title.size(), 40u);
    EXPECT_EQ(gp_MmsEditPage->s_Subject.v_IsStored, !title.empty());
    EXPECT_EQ(Recipients(), c.to);
    EXPECT_EQ(gv_MmsEditorMode, c.mode_after);
    EXPECT_EQ(mms3_79CheckReadReplyMessage(), c.mode);
    const t_MMIEventStruct& e = gs_MmsContextEvent;
    EXPECT_EQ(e.v_MMIEventType, c.event);
    if (c.event == MMI_MM_EDIT_MSG) {
      EXPECT_EQ(e.v_InMessageId, 41u);
      EXPECT_EQ(e.v_MessageId, 41u);
      EXPECT_EQ(e.v_OutMessageId, 0xFFFFFFFFu);
    } else {
      EXPECT_EQ(e.v_MessageId, 0xFFFFFFFFu);
    }
    const auto req = Of(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ);
    ASSERT_EQ(req.size(), 1u);
    const auto r = req[0].As<t_mmsctr_HeaderHandleReq>();
    ASSERT_EQ(r.p_MMIEventHandle, &gs_MmsCreateMsgMMIEventHandle);
    EXPECT_EQ(r.p_MMIEventHandle->v_MMIEventType, c.event);
    ASSERT_EQ(r.p_MessageHeader, &gs_MmsNewMessageHeader);
    EXPECT_EQ(r.p_MessageHeader->id, 0xFFFFFFFFu);
    EXPECT_EQ(r.p_MessageHeader->location, EMlOutbox);
    EXPECT_EQ(r.p_MessageHeader->type, EMtMmsSmil);
    EXPECT_EQ(r.p_MessageHeader->messageTypeHeader.mms.mmsClass, 128);
    EXPECT_EQ(r.p_MessageHeader->messageTypeHeader.mms.priority, 129);
  }
  // A second start while a model exists changes nothing.
  g_Got.clear();
  EXPECT_EQ(Start(MMS_EDITOR_CREATE), 0);
  EXPECT_TRUE(g_Got.empty());
}

// Leaving deletes the new entry only when the message was neither saved
// nor sent (and the store made one); every editor way tells the engine to
// leave, and the model, mode and status go.
TEST_F(Session, StopDeletesOnlyAnUnsavedUnsentEntry) {
  struct Case {
    u8 saved, sent;
    u32 id;
    bool deleted;
  };
  for (const Case& c : {Case{0, 0, 77, true}, Case{1, 0, 77, false}, Case{0, 1, 77, false},
                        Case{0, 0, 0xFFFFFFFF, false}}) {
    SCOPED_TRACE(testing::Message() << int(c.saved) << int(c.sent) << " " << c.id);
    ASSERT_EQ(Start(MMS_EDITOR_CREATE), 1);
    if (c.id != 0xFFFFFFFF) InTask([&c] { mms3_EditEntryCreated(c.id); });
    gp_MmsEditPage->v_IsSaveMsg = c.saved;
    gp_MmsEditPage->v_IsSendMsg = c.sent;
    if (c.sent) gv_MmsEditorMode = MMS_EDITOR_SENDING;
    gv_MmsMsgStatus = 0x4;
    g_Got.clear();
    InTask([] { mms3_1EditScreenStop(); });
    const auto del = Of(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ);
    ASSERT_EQ(del.size(), c.deleted ? 1u : 0u);
    if (c.deleted) {
      EXPECT_EQ(del[0].As<t_mmsctr_HandleReq>().p_MMIEventHandle, &gs_MmsDeleteMsgMMIEventHandle);
      EXPECT_EQ(gs_MmsDeleteMsgMMIEventHandle.v_MessageId, 77u);
    }
    EXPECT_EQ(Posted(), (std::vector<u16>{V3_EBNX_Exit}));
    EXPECT_EQ(gp_MmsEditPage, nullptr);
    EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_NONE);
    EXPECT_EQ(gv_MmsMsgStatus, 0);
  }
  // Without a model nothing is sent.
  g_Got.clear();
  InTask([] { mms3_1EditScreenStop(); });
  EXPECT_TRUE(g_Got.empty());
}

// The entry's id: a new message's document is created on it, a forward opens
// the source into it; a created document gets its first slide and timing.
TEST_F(Session, TheNewEntryCreatesOrOpensTheDocument) {
  ASSERT_EQ(Start(MMS_EDITOR_CREATE), 1);
  g_Got.clear();
  InTask([] { mms3_EditEntryCreated(90); });
  EXPECT_EQ(gs_MmsContextEvent.v_MessageId, 90u);
  const auto created = Of(MAPI_MMSCTR_EV_CREATE_DOC_REQ);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].As<t_mmsctr_HandleReq>().p_MMIEventHandle, &gs_MmsContextEvent) << "the context's own record";
  g_Got.clear();
  gp_MmsEditPage->p_Page->s_PageEffect.v_Timing = 3;
  InTask([] { mms3_EditDocCreated(); });
  const auto p = Posts();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].v_EventId, V3_EBNX_InsertNewSlide);
  const auto* n = rtk_U32ToPtr<EV_S_NEWSLIDE_INFO>(p[0].v_MessageParam);
  ASSERT_EQ(n, &gs_MmsEditContext.v_NewSlideObject);
  EXPECT_EQ(n->slideDuration, 3000u);
  EXPECT_EQ(n->slidePosition, ENewSlideBefore);
  EXPECT_EQ(p[1].v_EventId, V3_EBNX_SetSlideInfo);

  mms3_2EditStop();
  Source(u"Hi", u"x");
  ASSERT_EQ(Start(MMS_EDITOR_FORWARD), 1);
  g_Got.clear();
  InTask([] { mms3_EditEntryCreated(91); });
  ASSERT_EQ(Of(MAPI_MMSCTR_EV_OPEN_DOC_REQ).size(), 1u);
  EXPECT_EQ(gs_MmsOpenDocMMIEventHandle.v_MessageId, 91u);
  EXPECT_EQ(gs_MmsOpenDocMMIEventHandle.v_InMessageId, 41u);
  EXPECT_EQ(gs_MmsContextEvent.v_OutMessageId, 91u);
  EXPECT_EQ(gs_MmsContextEvent.v_MMIEventType, MMI_EV_OPEN_MSG);
  // Another mode waits for nothing.
  g_Got.clear();
  gv_MmsEditorMode = MMS_EDITOR_VIEW;
  InTask([] { mms3_EditEntryCreated(92); });
  EXPECT_TRUE(g_Got.empty());
}

// A forwarded message gives its slides to the model, at most 10, each with
// its picture and its whole text; the engine's list is released.
TEST_F(Session, ForwardTakesAtMostTenSlides) {
  for (const auto& c : {std::pair<u16, u8>{12, 10}, {3, 3}, {0, 1}}) {
    SCOPED_TRACE(c.first);
    mms3_2EditStop();
    Source(u"Hi", u"x");
    ASSERT_EQ(Start(MMS_EDITOR_FORWARD), 1);
    g_Slides = c.first;
    g_ListReleased = 0;
    InTask([] { mms3_9ExtractInfosInMessage(); });
    EXPECT_EQ(g_ListReleased, 1);
    const t_MmsEditBasePage& e = *gp_MmsEditPage;
    EXPECT_EQ(e.v_TotalPage, c.second);
    EXPECT_EQ(e.v_CurrentPage, 1);
    u8 n = 0;
    const t_MmsEditPage* prev = nullptr;
    for (const t_MmsEditPage* p = e.p_Page; p != nullptr; prev = p, p = p->p_NextPage, ++n) {
      EXPECT_EQ(p->p_PreviousPage, prev);
      if (c.first == 0) continue;
      EXPECT_TRUE(p->s_Picture.v_IsStored);
      EXPECT_EQ(p->s_Picture.a_Title, "p" + std::to_string(n + 1) + ".jpg");
      EXPECT_EQ(p->s_Picture.v_Size, 1000u + n);
      EXPECT_EQ(p->s_Picture.p_Data, nullptr);
      EXPECT_EQ(p->s_Message.a_Data, "slide " + std::to_string(n + 1));
      EXPECT_EQ(p->s_TextEffect.v_Size, 1);
    }
    EXPECT_EQ(n, c.second);
  }
}

// Effects and timing to the engine and back; the offered durations; the
// room left for a sound never wraps.
TEST_F(Session, SlideInformationBothWays) {
  ASSERT_EQ(Start(MMS_EDITOR_CREATE), 1);
  t_MmsEditPage& p = *gp_MmsEditPage->p_Page;
  p.s_TextEffect = {MMS_TEXT_COLOR_RED, 2, 0x40, 0};
  p.s_PageEffect.v_Timing = 5;
  g_Got.clear();
  InTask([] { mms3_8SetCurrentSlideInfo(0); });
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 4u);
  EXPECT_EQ(posts[0].v_EventId, V3_EBNX_SetTextForegroundColour);
  EXPECT_EQ(posts[0].v_MessageParam, 0xF800u);
  EXPECT_EQ(posts[1].v_EventId, V3_EBNX_SetTextBackgroundColour);
  EXPECT_EQ(posts[1].v_MessageParam, 0xFFFFu);
  EXPECT_EQ(posts[2].v_EventId, V3_EBNX_SetTextFormat);
  EXPECT_EQ(posts[2].v_MessageParam, 0x40u | MMS_TEXT_FORMAT_LARGE | MMS_TEXT_FORMAT_LEFT);
  EXPECT_EQ(posts[3].v_EventId, V3_EBNX_SetSlideInfo);
  const EV_S_SLIDE_INFO& i = gs_MmsEditContext.v_CurrentSlideInfo;
  EXPECT_EQ(i.slideDuration, 5000u);
  EXPECT_EQ(i.soundDuration.end, 5000u);
  g_Got.clear();
  InTask([] { mms3_8SetCurrentSlideInfo(1); });
  EXPECT_EQ(Posts().size(), 3u);
  g_Got.clear();
  InTask([] { mms3_8SetCurrentSlideInfo(2); });
  EXPECT_EQ(Posted(), (std::vector<u16>{V3_EBNX_SetSlideInfo}));

  // Back from the engine: each colour and format bit.
  for (const auto& c : {std::pair<u16, u8>{0x001F, MMS_TEXT_COLOR_BLUE}, {0x07E0, MMS_TEXT_COLOR_GREEN},
                        {0xF800, MMS_TEXT_COLOR_RED}, {0xFFE0, MMS_TEXT_COLOR_YELLOW}}) {
    EV_S_SLIDE_INFO in{};
    in.slideDuration = 8000;
    in.foregroundColour = c.first;
    in.textFormat = MMS_TEXT_FORMAT_SMALL | MMS_TEXT_FORMAT_RIGHT | 0x40;
    mms3_7_1SlideInfoToPage(in);
    EXPECT_EQ(p.s_TextEffect.v_Color, c.second);
    EXPECT_EQ(p.s_TextEffect.v_Size, 0);
    EXPECT_EQ(p.s_TextEffect.v_Align, 2);
    EXPECT_EQ(p.s_TextEffect.v_Style, 0x40);
    EXPECT_EQ(p.s_PageEffect.v_Timing, 8);
  }

  const u32 k_Ms[] = {1000, 3000, 5000, 8000, 15000, 0, 0};
  for (u8 k = 0; k < 7; ++k) EXPECT_EQ(mms3_6GetSlideDuration(k), k_Ms[k]) << int(k);
  mms3_242SetPageDurationUpdate(0);
  EXPECT_EQ(p.s_PageEffect.v_Timing, 8);
  mms3_242SetPageDurationUpdate(3);
  EXPECT_EQ(p.s_PageEffect.v_Timing, 3);
  p.s_PageEffect.v_Timing = 0;
  mms3_242SetPageDurationUpdate(3);
  EXPECT_EQ(p.s_PageEffect.v_Timing, 0);

  p.s_Sound.v_Size = 1000;
  gp_MmsEditPage->v_SizeOfMsg = 20000;
  EXPECT_EQ(mms3_205MmsGetAvailableSoundSize(), 51200u - 20000 + 1000 + 96);
  gp_MmsEditPage->v_SizeOfMsg = 60000;
  EXPECT_EQ(mms3_205MmsGetAvailableSoundSize(), 0u);
}

// The read reply's text: the source's size in KB rounded up (B under
// 1,024), the own number and the date, posted as UCS-2 with its byte count.
TEST_F(Session, ReadReplyText) {
  for (const auto& c : {std::pair<u32, const char*>{1025, "2 KB"}, {600, "600 B"}}) {
    SCOPED_TRACE(c.first);
    mms3_2EditStop();
    s_Header.messageTypeHeader.mms.size = c.first;
    std::strcpy(gs_FromData.a_From, "+4470001");
    gs_FromData.v_Length = 8;
    ASSERT_EQ(Start(MMS_EDITOR_READ_REPLY), 1);
    gp_MmsEditPage->p_Page->s_PageEffect.v_Timing = 4;
    g_Got.clear();
    InTask([] { mms3_80InsertReadReplyMessage(); });
    const t_MmsEditPage& p = *gp_MmsEditPage->p_Page;
    const std::string text = p.s_Message.a_Data;
    EXPECT_TRUE(p.s_Message.v_IsStored);
    EXPECT_EQ(text.rfind(std::string("Your message has been read. \r\n \r\n") + c.second + "\r\n+4470001\r\n", 0), 0u)
        << text;
    EXPECT_EQ(text.size(), 33 + std::strlen(c.second) + 2 + 8 + 2 + 16u);
    EXPECT_EQ(p.s_PageEffect.v_Timing, 0);
    const auto posts = Posts();
    ASSERT_GE(posts.size(), 1u);
    EXPECT_EQ(posts[0].v_EventId, V3_EBNX_InsertString);
    const auto* s = rtk_U32ToPtr<EV_S_STRING>(posts[0].v_MessageParam);
    ASSERT_EQ(s, &gs_MmsEditContext.s_SafeString);
    EXPECT_EQ(s->size, text.size() * 2 + 2);
    EXPECT_EQ(Narrow(s->pText), text);
    EXPECT_EQ(posts.back().v_EventId, V3_EBNX_SetSlideInfo);
  }
}

// The page text reaches the engine as UCS-2: two- and three-byte characters
// become one unit each; a four-byte one, which UCS-2 cannot hold, is
// consumed whole and becomes one '_', the text after it kept.
TEST_F(Session, APageTextsCharactersPastUcs2AreReplacedWhole) {
  const struct {
    const char* text;
    U16 sent;
  } k_Cases[] = {
      {"a\xC3\xA4\xE2\x82\xAC" "b", u"a\u00E4\u20ACb"},
      {"a\xF0\x9F\x98\x80" "b", u"a_b"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81", u"__"},
      {"a\xF0\x9F", u"a_"},  // cut short at the end
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.text);
    g_Got.clear();
    InTask([&c] { mms3_EditInsertText(c.text); });
    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].v_EventId, V3_EBNX_InsertString);
    const auto* s = rtk_U32ToPtr<EV_S_STRING>(posts[0].v_MessageParam);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(U16(reinterpret_cast<const char16_t*>(s->pText)), c.sent);
    EXPECT_EQ(s->size, c.sent.size() * 2 + 2);
  }
}

// A page text handed over from outside (the SMS module's preset message):
// only the editor the SMS module opens to create a message takes it onto
// its first page, counted in the size, cut to 250 bytes of whole
// characters; its document gets the text after the first slide. Any start
// takes it away, so a later editor begins empty.
TEST_F(Session, AHandedOverTextBeginsTheSmsModulesNewMessage) {
  const std::string k_Long = std::string(249, 'a') + "\xC3\xA4";  // the last character past 250 bytes
  struct Case {
    const char* name;
    u8 mode, ret;
    std::string text, page;
    U16 units;  // the page text as the engine gets it
  };
  const Case cases[] = {
      {"from the SMS module", MMS_EDITOR_CREATE, MMS_WRITE_MMS_RETURN_SMS, "Call me \xE2\x98\xBA", "Call me \xE2\x98\xBA",
       u"Call me \u263A"},
      {"cut to whole characters", MMS_EDITOR_CREATE, MMS_WRITE_MMS_RETURN_SMS, k_Long, std::string(249, 'a'), U16(249, u'a')},
      {"the main menu's create", MMS_EDITOR_CREATE, MMS_WRITE_MMS_RETURN_MAIN, "Call me", "", u""},
      {"an SMS's e-mail address", MMS_EDITOR_CUT_EMAIL_SMS, MMS_WRITE_MMS_RETURN_SMS, "Call me", "", u""},
      {"a reply", MMS_EDITOR_REPLY, MMS_WRITE_MMS_RETURN_MSGBOX, "Call me", "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mms3_2EditStop();
    Source(u"Hi", u"+4412345/TYPE=PLMN");
    gv_MmsWriteMMSReturn = c.ret;
    mms3_SetEditorPageText(c.text.c_str());
    ASSERT_EQ(Start(c.mode), 1);
    const t_MmsEditPage& p = *gp_MmsEditPage->p_Page;
    EXPECT_EQ(p.s_Message.a_Data, c.page);
    EXPECT_EQ(p.s_Message.v_IsStored, !c.page.empty());
    EXPECT_EQ(gp_MmsEditPage->v_SizeOfMsg, MMS_EMPTY_MSG_BASE + MMS_EMPTY_PAGE_SIZE + c.page.size());
    char al_Left[MMS_TEXT_MAX + 1] = {};
    EXPECT_FALSE(mms3_TakeEditorPageText(al_Left, true)) << "taken away by the start";
    if (gv_MmsEditorMode != MMS_EDITOR_CREATE) continue;
    g_Got.clear();
    InTask([] { mms3_EditDocCreated(); });
    const auto posts = Posts();
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts[0].v_EventId, V3_EBNX_InsertNewSlide);
    EXPECT_EQ(posts[1].v_EventId, V3_EBNX_SetSlideInfo);
    if (c.page.empty()) {
      EXPECT_EQ(posts.size(), 2u) << "no text for the engine";
      continue;
    }
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[2].v_EventId, V3_EBNX_InsertString);
    const auto* t = rtk_U32ToPtr<EV_S_STRING>(posts[2].v_MessageParam);
    ASSERT_EQ(t, &gs_MmsEditContext.s_SafeString);
    EXPECT_EQ(t->size, c.units.size() * 2 + 2);
    EXPECT_EQ(U16(reinterpret_cast<const char16_t*>(t->pText)), c.units);
  }
  // Once taken, the next editor of the SMS module begins empty.
  mms3_2EditStop();
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_SMS;
  ASSERT_EQ(Start(MMS_EDITOR_CREATE), 1);
  EXPECT_FALSE(gp_MmsEditPage->p_Page->s_Message.v_IsStored);
}

// A call suspends the open viewer or editor and marks it; its end resumes
// only a recorded suspension.
TEST_F(Session, CallsResumeOnlyWhatTheyRecordedSuspending) {
  struct Case {
    u8 status;
    std::vector<u16> start, end;
  };
  const Case cases[] = {
      {0x2, {V3_EBNX_PlayMode}, {V3_EBNX_Resume, V3_EBNX_PlayMode}},
      {0x4, {V3_EBNX_Suspend, V3_EBNX_Edit}, {V3_EBNX_Preview, V3_EBNX_Resume}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.status));
    gv_MmsMsgStatus = c.status;
    gv_MmsDisplayStatus = MMSDAL_DISPLAY_GRANTED;
    g_Got.clear();
    // An end without a start: nothing.
    InTask([] { mms3_104CallMmsctrDalPostMsg(1); });
    EXPECT_TRUE(g_Got.empty());
    EXPECT_EQ(gv_MmsMsgStatus, c.status);
    EXPECT_EQ(gv_MmsDisplayStatus, MMSDAL_DISPLAY_GRANTED);

    InTask([] { mms3_104CallMmsctrDalPostMsg(0); });
    EXPECT_EQ(Posted(), c.start);
    EXPECT_EQ(gv_MmsMsgStatus, c.status | 0x10);
    EXPECT_EQ(gv_MmsDisplayStatus, 0);
    if (c.status == 0x2) {
      EXPECT_EQ(Posts()[0].v_EventType, 3);
    }
    g_Got.clear();
    InTask([] { mms3_104CallMmsctrDalPostMsg(1); });
    EXPECT_EQ(Posted(), c.end);
    EXPECT_EQ(gv_MmsMsgStatus, c.status);
    EXPECT_EQ(gv_MmsDisplayStatus, MMSDAL_DISPLAY_GRANTED | MMSDAL_DISPLAY_FULL_TITLE);
    // A second end finds nothing recorded.
    g_Got.clear();
    InTask([] { mms3_104CallMmsctrDalPostMsg(1); });
    EXPECT_TRUE(g_Got.empty());
  }
  gv_MmsMsgStatus = 0;
}

// The memory figures from the file system: the free space the check
// found, each folder's files; the full text names what cannot be done.
TEST_F(Session, MemoryStatusAndTheMemoryFullText) {
  EXPECT_EQ(mms3_75IsMemoryFull(), 0) << "a fresh volume";
  const std::vector<u8> data(3000, 0x5A);
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_INBOX, U("m1.mms").data(), data.data(), 3000), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_DRAFT, U("d1.mms").data(), data.data(), 1000), TFS_SUCCESS);
  gs_MmsMemoryStatusScreen = {};
  InTask([] { mms3_72GetMemoryStatus(); });
  const t_MmsMemoryStatusScreen& m = gs_MmsMemoryStatusScreen;
  EXPECT_EQ(m.s_DirUsedMemory.v_InboxUsedMemory, 3000u);
  EXPECT_EQ(m.s_DirUsedMemory.v_DraftUsedMemory, 1000u);
  EXPECT_EQ(m.s_DirUsedMemory.v_OutboxUsedMemory, 0u);
  EXPECT_EQ(m.v_TotalUsedMemory, 4000u);
  EXPECT_EQ(s32(m.v_FreeMemory), gv_MmsAvailableSpace);
  EXPECT_GT(m.v_FreeMemory, 219136u);

  struct Case {
    u8 from;
    const char* text;
  };
  for (const Case& c : {Case{0, "Memory full\nCannot write"}, Case{8, "Memory full\nCannot write"},
                        Case{2, "Memory full\nCannot send"}, Case{3, "Memory full\nCannot send"},
                        Case{4, "Memory full\nCannot retrieve"}, Case{5, "Memory full\nCannot save"},
                        Case{1, "Memory full"}, Case{12, "Memory full"}}) {
    gv_MmsMemoryReturn = c.from;
    mms3_64MmsMemoryFull();
    const char* t = lk3_3ReadEditBuffer();
    EXPECT_STREQ(t != nullptr ? t : "", c.text) << int(c.from);
  }
  lk3_DestroyEditBuffer(&gs_look.s_me);
}

// The long lists' providers answer the folder's files within the list and
// null past it; the page's picture is marked; the box stop clears the box.
TEST_F(Session, ListProvidersAndTheBoxStop) {
  const std::vector<u8> data(1500, 0x11);
  ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_IMAGE, U("sea.jpg").data(), data.data(), 1500), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_IMAGE, U("sun.gif").data(), data.data(), 900), TFS_SUCCESS);
  gv_ApplicationIdImage = MMS_FOLDER_IMAGE;
  ASSERT_EQ(mmscommon0_32TFSReadDir(MMS_FOLDER_IMAGE, 1), TFS_SUCCESS);  // the folder's file table
  gp_MmsPictureList->v_MmsListItemMaxNum = 2;
  gv_MmsPictureMaxData = 2;
  std::vector<std::string> names;
  for (u32 i = 0; i < 2; ++i) {
    const char* n = mms_GetImageListName(i);
    ASSERT_NE(n, nullptr) << i;
    names.emplace_back(n);
    const char* z = mms_GetImageListSize(i);
    ASSERT_NE(z, nullptr);
    EXPECT_STREQ(z, names.back() == "sea.jpg" ? "2 KB" : "1 KB");
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"sea.jpg", "sun.gif"}));
  EXPECT_EQ(mms_GetImageListName(2), nullptr);
  EXPECT_EQ(mms_GetImageListSize(2), nullptr);
  gv_NbMMSVoice = 0;
  EXPECT_EQ(mms_GetVoiceListName(0), nullptr);
  ASSERT_EQ(Start(MMS_EDITOR_CREATE), 1);
  t_MmsEditPicture& pic = gp_MmsEditPage->p_Page->s_Picture;
  pic.v_IsStored = true, pic.v_ApplicationId = MMS_FOLDER_IMAGE, pic.v_ItemID = 1;
  EXPECT_EQ(mms_GetImageListIndex(1), 25);
  EXPECT_EQ(mms_GetImageListIndex(0), 26);
  EXPECT_EQ(mms_GetMelodyListIndex(), 26);
  EXPECT_EQ(mms_GetVoiceListIndex(), 24);

  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  gv_MsgboxRealTimeUpdate = 1;
  gv_MmsMsgStatus = 0x6;
  gv_MessageDeleteAll = 6;
  gv_MmsWriteMMSReturn = 7;
  InTask([] { mms3_26MsgBoxStop(); });
  EXPECT_EQ(gv_MmsMsgBoxLocation, MMS_MSGBOX_INIT);
  EXPECT_EQ(gv_MsgboxRealTimeUpdate, 0);
  EXPECT_EQ(gv_MmsMsgStatus, 0);
  EXPECT_EQ(gv_MessageDeleteAll, 0);
  EXPECT_EQ(gv_MmsWriteMMSReturn, MMS_WRITE_MMS_RETURN_MAIN);
  EXPECT_EQ(gs_MmsContext.p_MM_SelectedMessageHeader, nullptr);
  gs_MmsContext.p_MM_SelectedMessageHeader = &s_Header;

  gv_MmsDisplayStatus = 0;
  mms1_6PreviewScreen();
  EXPECT_STREQ(ga_MmsMsgTitle, "Preview");
  EXPECT_EQ(gv_MmsDisplayStatus, MMSDAL_DISPLAY_FULL_TITLE);
  gv_MmsDisplayStatus = 0;
}

// Closing the folder drops the MMS sending wait and the MMS key state from
// the stored contexts, suspends the open editor and ends both sessions.
TEST_F(Session, FolderOffDropsTheMmsContextsAndEndsTheSessions) {
  static const t_mcc k_Wait[] = {{MCC_USER_EVENT_WAIT_S, 0, 0, 0, 7, nullptr, 0}};
  gs_look.v_flag = 0;
  gv_IndexContextNoCall = 3;
  ga_ContextNoCall[0] = {};
  ga_ContextNoCall[0].v_State = MCC_EDIT_S;
  ga_ContextNoCall[1] = {};
  ga_ContextNoCall[1].v_State = MCC_GETKEY_IN_MMS_S;
  ga_ContextNoCall[2] = {};
  ga_ContextNoCall[2].v_State = MCC_USER_EVENT_WAIT_S;
  ga_ContextNoCall[2].p_mcc = k_Wait;
  ASSERT_EQ(lk6_IsUserWaitStored(CT_NOCALL, 7), 3);
  ASSERT_EQ(Start(MMS_EDITOR_CREATE), 1);
  InTask([] { mms3_EditEntryCreated(55); });
  gv_MmsMsgStatus = 0x4;
  gv_MmsDisplayStatus = MMSDAL_DISPLAY_GRANTED;
  gv_MmsMsgBoxLocation = MMS_MSGBOX_OUTBOX;
  gv_GeneralInformationPopup_MemFull = true;
  g_Got.clear();
  InTask([] { mms3_120MmsFolderOff(); });
  EXPECT_EQ(lk6_IsUserWaitStored(CT_NOCALL, 7), 0);
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, MCC_GETKEY_IN_MMS_S), 0);
  EXPECT_EQ(gv_IndexContextNoCall, 1);
  EXPECT_EQ(ga_ContextNoCall[0].v_State, MCC_EDIT_S);
  EXPECT_EQ(gv_MmsDisplayStatus & MMSDAL_DISPLAY_GRANTED, 0);
  EXPECT_EQ(Posted(), (std::vector<u16>{V3_EBNX_Suspend, V3_EBNX_Edit, V3_EBNX_Exit}));
  EXPECT_EQ(Of(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ).size(), 1u) << "the unsaved entry";
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  EXPECT_EQ(gv_MmsMsgBoxLocation, MMS_MSGBOX_INIT);
  EXPECT_FALSE(gv_GeneralInformationPopup_MemFull);
  gv_IndexContextNoCall = 0;
  gs_MmsContext.p_MM_SelectedMessageHeader = &s_Header;
}

// ---- On the real controller, store and engine ------------------------------------------------

// The session with the controller in task 27: its answers to the MMI are
// handed to the module's reply processing as the MMI task gets them.
class SessionOnTheEngine : public MmsTask {
 protected:
  void SetUp() override {
    MmsTask::SetUp();
    StartController();
    Send(MAPI_MMSCTR_DAL_INIT_REQ, t_mmsctr_DummyReq{}, PROCESS_SMPB);
    mms0_0init();
    g_Got.clear();
  }
  void TearDown() override {
    mms3_2EditStop();
    gv_MmsEditorMode = MMS_EDITOR_NONE;
    MmsTask::TearDown();
  }
  // Delivers what reached the MMI until nothing more comes; the operations
  // delivered.
  static std::vector<t_OperationType> Deliver() {
    std::vector<t_OperationType> ops;
    for (int round = 0; round < 8; ++round) {
      std::vector<Msg> v;
      for (const Msg& m : g_Got)
        if (m.to == PROCESS_MMI) v.push_back(m);
      g_Got.clear();
      if (v.empty()) break;
      for (Msg& m : v) {
        ops.push_back(m.op);
        InTask([&m] { mms3_51ProcessOperation(reinterpret_cast<const t_MsgHeader*>(m.bytes.data())); });
      }
    }
    return ops;
  }
  static void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0, const char* pp_Typed = nullptr) {
    InTask([=] {
      if (pp_Typed != nullptr) {
        lk3_0InitEditBuffer();
        lk3_2WriteEditBuffer(pp_Typed);
      }
      const t_mcc c{MCC_TASK, SG_MMS, vp_Code, a3, a4, nullptr, 0};
      mms0_5task(&c);
    });
    rtktest_RunFor(100'000'000);
  }
  static MDword Messages() {
    MDword n = 0xFFFF;
    MM_GetNumberOfMessages(&n);
    return n;
  }
  // The engine's slides in order: text and duration.
  static std::vector<std::pair<std::string, u32>> Slides() {
    std::vector<std::pair<std::string, u32>> v;
    const PP_S_SMIL_DOC* d = pEditor != nullptr ? EV_Doc(pEditor) : nullptr;
    if (d == nullptr) return v;
    for (const PP_S_LINK_LIST_NODE* n = d->pSmilSlide; n != nullptr; n = n->next) {
      const auto* s = static_cast<const PP_S_SMIL_SLIDE*>(n->pData);
      std::string t;
      if (s != nullptr && s->pText != nullptr)
        for (u16 k = 0; k < s->pText->numOfChars; ++k) t += static_cast<char>(s->pText->pTxtData[k]);
      v.emplace_back(t, s != nullptr ? s->dur : 0u);
    }
    return v;
  }
};

// The SMS module's editor with a handed-over text: the engine's document
// holds it on its first slide once created, with no second slide and no
// blocking report.
TEST_F(SessionOnTheEngine, AHandedOverTextIsTheDocumentsFirstSlide) {
  gv_MmsEditorMode = MMS_EDITOR_CREATE;
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_SMS;
  mms3_SetEditorPageText("Meet at 5");
  InTask([] { ASSERT_EQ(mms3_0EditScreenStart(), 1); });
  rtktest_RunFor(100'000'000);
  Deliver();
  ASSERT_NE(pEditor, nullptr);
  EXPECT_EQ(Slides(), (std::vector<std::pair<std::string, u32>>{{"Meet at 5", 0}}));
  InTask([] { mms3_1EditScreenStop(); });
  rtktest_RunFor(200'000'000);
  Deliver();
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_MAIN;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
}

// A new message: the create-entry reply of the store gives the entry its
// id and the document its first slide; the page's text, timing and two
// added pages (the second after the first of three) reach the engine's
// document as the flows set them; leaving unsaved deletes the entry.
TEST_F(SessionOnTheEngine, TheFlowsPagesTextAndTimingReachTheEnginesDocument) {
  gv_MmsEditorMode = MMS_EDITOR_CREATE;
  InTask([] { ASSERT_EQ(mms3_0EditScreenStart(), 1); });
  rtktest_RunFor(100'000'000);
  const std::vector<t_OperationType> ops = Deliver();
  const auto At = [&ops](t_OperationType op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
  ASSERT_LT(At(mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ)), At(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ)));
  ASSERT_LT(At(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ)), static_cast<long>(ops.size()));
  EXPECT_EQ(Messages(), 1u) << "the store holds the new entry";
  EXPECT_NE(gs_MmsContextEvent.v_MessageId, 0xFFFFFFFFu);
  EXPECT_NE(gs_MmsContextEvent.v_MessageId, 0u);
  ASSERT_NE(pEditor, nullptr);
  EXPECT_EQ(Slides(), (std::vector<std::pair<std::string, u32>>{{"", 0}}));

  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT, 0, "Hello");
  Task(TASK_MMS_PAGE_EFFECT, 0, 4, "5");
  Task(TASK_MMS_PAGE_ADD);
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT, 0, "World");
  Task(TASK_MMS_EDIT_DISP_SCREEN_LEFT);
  Task(TASK_MMS_PAGE_ADD);
  Task(TASK_MMS_PAGE_EFFECT, 0, 4, "3");
  Deliver();
  EXPECT_EQ(gp_MmsEditPage->v_TotalPage, 3);
  EXPECT_EQ(gp_MmsEditPage->v_CurrentPage, 2);
  EXPECT_EQ(Slides(), (std::vector<std::pair<std::string, u32>>{{"Hello", 5000}, {"", 3000}, {"World", 0}}));
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  // A replaced text replaces the slide's.
  Task(TASK_MMS_EDIT_DISP_SCREEN_LEFT);
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT, 0, "Hi");
  Deliver();
  EXPECT_EQ(Slides().at(0), (std::pair<std::string, u32>{"Hi", 5000}));
  // The middle page deleted: the next one is current, in the engine too, so
  // a text typed then goes onto it.
  Task(TASK_MMS_EDIT_DISP_SCREEN_RIGHT);
  Task(TASK_MMS_PAGE_DELETE);
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT, 0, "Last");
  Deliver();
  EXPECT_EQ(gp_MmsEditPage->v_TotalPage, 2);
  EXPECT_EQ(gp_MmsEditPage->v_CurrentPage, 2);
  EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "Last");
  EXPECT_EQ(Slides(), (std::vector<std::pair<std::string, u32>>{{"Hi", 5000}, {"Last", 0}}));

  InTask([] { mms3_1EditScreenStop(); });
  rtktest_RunFor(200'000'000);
  Deliver();
  EXPECT_EQ(Messages(), 0u) << "left unsaved, the entry is deleted";
  EXPECT_EQ(pEditor, nullptr) << "the engine's editor left";
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code << " " << al_MmsBnxAssertString << ":" << std::dec
                                                 << gv_MmsBnxAssertLine;
}

}  // namespace
