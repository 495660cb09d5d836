// MMS module: the edit session around the editor model: start and stop by
// the way the message is begun, slide information to and from the engine,
// a forwarded message's slides, the read-reply text and calls.
#include <cstdio>
#include <cstring>

#include "lk6ctx.h"
#include "look.h"
#include "mmsbox.h"
#include "mmscommon.h"
#include "mmscut.h"
#include "mmsalert.h"
#include "mmsdal.h"
#include "mmsedit.h"
#include "mmsreply.h"
#include "mmstext.h"
#include "mmsvalid.h"
#include "rtke.h"
#include "tfsapp.h"

// Runs one edit session from start to stop, keeping the editor model at gp_MmsEditPage in step
// with the engine's document. mms3_0EditScreenStart fills recipients and subject by
// gv_MmsEditorMode and asks for a store entry; mms3_EditEntryCreated takes the entry's id and asks
// for a new or an opened document; mms3_EditDocCreated puts a slide and any text into a new one.
// Changes go out as posted events, some carrying the address of a record in gs_MmsEditContext.
// mms3_1EditScreenStop removes an entry neither saved nor sent and resets the shared state.
t_MmsEditContext gs_MmsEditContext;
// This header and the event below are handed to the create request by address, so they live
// outside the function that fills them.
MM_S_MESSAGE_HEADER gs_MmsNewMessageHeader;
t_MMIEventStruct gs_MmsCreateMsgMMIEventHandle;

namespace {

void Post(u16 vp_Event, u16 vp_Type = 0, u32 vp_Param = 0) { mms2_9MapiMmsctrDalPostMsg(vp_Event, vp_Type, vp_Param, nullptr); }
// Only the record's address travels in the event. The record must therefore outlive the call,
// which is why callers pass members of gs_MmsEditContext and not locals.
template <typename T>
void PostRecord(u16 vp_Event, T* pp_Record) {
  mms2_9MapiMmsctrDalPostMsg(vp_Event, 0, rtk_PtrToU32(pp_Record), nullptr);
}

// Null both without a model and with a model that has no page, so one test covers the two cases.
t_MmsEditPage* Page() { return gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr; }

// UTF-8 to UCS-2 (up to vp_Max units), the units written. A character
// past UCS-2 (a 4-byte sequence) is consumed whole and becomes '_'.
u16 ToUcs2(const char* pp_Text, UCS2* pp_Out, u16 vp_Max) {
  // The terminator goes in after up to vp_Max units, so the output needs room for vp_Max + 1.
  u16 n = 0;
  const auto* p = reinterpret_cast<const u8*>(pp_Text);
  while (*p != 0 && n < vp_Max) {
    UCS2 c = *p++;
    if (c >= 0xF0) {
      // At most three bytes are skipped, and only continuation bytes, so a broken sequence does
      // not swallow the next character or the terminator. 0xF0 0x9F 0x98 0x80 becomes a single
      // '_'.
      for (u8 k = 0; k < 3 && (*p & 0xC0) == 0x80; ++k) ++p;
      c = '_';
    } else if (c >= 0xE0 && p[0] != 0 && p[1] != 0) {
      // The bytes after the lead were tested for zero in order, so p cannot step over the
      // terminator.
      c = static_cast<UCS2>((c & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F)), p += 2;
    } else if (c >= 0xC0 && p[0] != 0) {
      c = static_cast<UCS2>((c & 0x1F) << 6 | (p[0] & 0x3F)), ++p;
    }
    pp_Out[n++] = c;
  }
  pp_Out[n] = 0;
  return n;
}

t_MmsEditPage* NewSlide() {
  auto* p = static_cast<t_MmsEditPage*>(RtkGetMemory(sizeof(t_MmsEditPage)));
  if (p == nullptr) return nullptr;
  std::memset(p, 0, sizeof *p);
  // Size 1 and alignment 1 are the middle values, for which mms3_TextFormat sets no flag.
  p->s_TextEffect.v_Size = 1;
  p->s_TextEffect.v_Align = 1;
  return p;
}

// Null when no message is selected. The result points into the selected header, so it is valid
// only as long as that header.
const MM_S_MMS_MSG_HDR* Source() {
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  return h != nullptr ? &h->messageTypeHeader.mms : nullptr;
}

// Recipient slot 0 onwards from an address text.
void AddRecipient(const char* pp_Address, const char* pp_Name) {
  if (pp_Address == nullptr || pp_Address[0] == 0) return;
  // Takes the first free slot. With all slots in use the address is dropped without notice, and
  // equal addresses are not looked for.
  for (u8 k = 0; k < MMS_MAX_RECIPIENTS; ++k) {
    if (gs_Recipients.v_IsStored[k]) continue;
    mms1_CopyCut(gs_Recipients.s_RecipientsAddress[k], pp_Address, MMS_ADDRESS_LEN - 1);
    mms1_CopyCut(gs_Recipients.s_RecipientsName[k], pp_Name != nullptr ? pp_Name : "", MMS_ADDRESS_LEN - 1);
    gs_Recipients.v_RecipientsAddressType[k] = MMS_RECIPIENT_TO;
    gs_Recipients.v_IsStored[k] = true;
    return;
  }
}

// With vp_AsName the address doubles as the recipient's name; otherwise the name stays empty.
void AddSender(bool vp_AsName) {
  const MM_S_MMS_MSG_HDR* s = Source();
  if (s == nullptr || s->pFrom == nullptr) return;
  char al_From[MMS_ADDRESS_LEN] = {};
  mms3_14GetAddressExceptType(s->pFrom, al_From, sizeof al_From);
  AddRecipient(al_From, vp_AsName ? al_From : nullptr);
}

// The prefixed subject of a reply, forward, read reply or resend.
void Subject(const char* pp_Prefix) {
  // Writes straight into the editor model, so it may run only after mms3_1EditStart has succeeded.
  const MM_S_MMS_MSG_HDR* s = Source();
  char al_Subject[MMS_SUBJECT_MAX + 1] = {};
  if (s != nullptr) mms1_Ucs2ToUtf8(s->pSubject, al_Subject, MMS_SUBJECT_MAX);
  // The prefix is passed along so that prefix and subject together keep within MMS_SUBJECT_MAX.
  mms3_213CutSubjectByLength(pp_Prefix, al_Subject, MMS_SUBJECT_MAX);
  auto& t = gp_MmsEditPage->s_Subject;
  std::snprintf(t.a_Title, sizeof t.a_Title, "%s%s", pp_Prefix, al_Subject);
  // Without a source subject a reply still stores its prefix, while a resend, whose prefix is
  // empty, stores nothing.
  t.v_IsStored = t.a_Title[0] != 0;
}

// Sets up a message not yet in the store: 0xFFFFFFFF stands for no id. Changing the mode here
// makes the later steps treat every such way alike; how the session began stays in
// v_SavedEditorMode.
void Create(u8 vp_Mode) {
  t_MMIEventStruct& c = gs_MmsContextEvent;
  c.v_MessageId = 0xFFFFFFFF;
  c.v_MMIEventType = MMI_MM_CREATE_MSG;
  gv_MmsEditorMode = vp_Mode;
}

bool InEditor(u8 vp_Mode, std::initializer_list<u8> vp_Modes) {
  for (u8 m : vp_Modes)
    if (m == vp_Mode) return true;
  return false;
}

void StopTitleSliding() { RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING)); }

// A page text handed over from outside onto the new model's first page,
// counted in the message's size; it reaches the engine with the document.
void FirstPageText(bool vp_Use) {
  t_MmsEditPage* p = Page();
  if (p == nullptr || !mms3_TakeEditorPageText(p->s_Message.a_Data, vp_Use)) return;
  p->s_Message.v_IsStored = true;
  gp_MmsEditPage->v_SizeOfMsg += static_cast<u32>(std::strlen(p->s_Message.a_Data));
}

}  // namespace

void mms3_86GeneralInformationPopupFlagInit() {
  gv_GeneralInformationPopup_AutoFail = gv_GeneralInformationPopup_MemFull = false;
  gv_GeneralInformationPopup_RetrievedReport = gv_GeneralInformationPopup_SentReport = false;
  gv_GeneralInformationPopup_MsgFull = gv_GeneralInformationPopup_ErrorMsg = false;
  gv_GeneralInformationPopup_DeliveryReport = 0;
}

void mms3_2InitMessageFields(MM_S_MESSAGE_HEADER* h) {
  if (h == nullptr) return;
  std::memset(h, 0, sizeof *h);
  h->id = 0xFFFFFFFF;
  mmsdal1_14GetCurrentDateAndTime(&h->timestamp);
  h->timestamp.type = static_cast<Q7_E_TIMESTAMP_VAR>(2);
  h->location = EMlOutbox;
  // The header is a static record, so its release function must do nothing.
  h->memHdr.freeFunc = mmsdal1_6DummyNullFunction;
  h->type = EMtMmsSmil;
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.mmsClass = 128;
  m.version = 1;
  mmsdal1_13ComputeExpiryTime(mms4_0read_eeprom(MMS_EEPROM_VALIDITY_PERIOD), &m.expiryTime);
  mmsdal1_14GetCurrentDateAndTime(&m.currentDate);
  m.priority = 129;
}

u8 mms3_0EditScreenStart() {
  // A second start during a running session changes nothing and returns 0, as does a failed
  // mms3_1EditStart.
  if (gp_MmsEditPage != nullptr) return 0;
  gs_Recipients = {};
  mms3_86GeneralInformationPopupFlagInit();
  // Kept in a local because the second switch below rewrites gv_MmsEditorMode while the steps
  // still go by the original way.
  const u8 vl_Mode = gv_MmsEditorMode;
  // Only the two reply ways drop the cut collections. The ways that start from a cut number or
  // e-mail address read gs_CutAddress further down and would find it empty.
  if (vl_Mode == MMS_EDITOR_REPLY || vl_Mode == MMS_EDITOR_REPLY_ALL) mms3_66ExtractableMediaMemoryFree();
  if (!mms3_1EditStart()) return 0;
  gs_MmsEditContext.v_SavedEditorMode = vl_Mode;
  FirstPageText(vl_Mode == MMS_EDITOR_CREATE && gv_MmsWriteMMSReturn == MMS_WRITE_MMS_RETURN_SMS);

  switch (vl_Mode) {
    case MMS_EDITOR_REPLY:
    case MMS_EDITOR_REPLY_ALL: Subject("RE:"); break;
    case MMS_EDITOR_FORWARD: Subject("FW:"); break;
    case MMS_EDITOR_READ_REPLY: Subject("Read:"); break;
    case MMS_EDITOR_RESEND: Subject(""); break;
    default: break;
  }

  t_MMIEventStruct& c = gs_MmsContextEvent;
  const MM_S_MESSAGE_HEADER* pl_Source = gs_MmsContext.p_MM_SelectedMessageHeader;
  switch (vl_Mode) {
    case MMS_EDITOR_FORWARD:
    case MMS_EDITOR_RESEND:
      if (vl_Mode == MMS_EDITOR_RESEND && pl_Source != nullptr) {
        const MM_S_MMS_MSG_HDR& s = pl_Source->messageTypeHeader.mms;
        // Recipients of a resent message keep their To, Cc or Bcc kind. For a message from
        // MMS_MSGBOX_MYFOLDER1 the To list is left out.
        if (gv_MmsMsgBoxLocation != MMS_MSGBOX_MYFOLDER1) mms3_45GetToListInMessage(s.pToList, MMS_RECIPIENT_TO);
        mms3_45GetToListInMessage(s.pCcList, MMS_RECIPIENT_CC);
        mms3_45GetToListInMessage(s.pBccList, MMS_RECIPIENT_BCC);
      }
      // The source's id is kept as the incoming message; the outgoing id stays open until
      // mms3_EditEntryCreated gets the new entry.
      c.v_InMessageId = c.v_MessageId = pl_Source != nullptr ? pl_Source->id : 0xFFFFFFFF;
      c.v_OutMessageId = 0xFFFFFFFF;
      c.v_MMIEventType = MMI_MM_EDIT_MSG;
      // From here a resend runs as a forward, so that its source document is opened instead of a
      // new one being created.
      gv_MmsEditorMode = MMS_EDITOR_FORWARD;
      gs_MmsExtractinfosInMessageDone = 0;
      break;
    case MMS_EDITOR_READ_REPLY:
      // Create is not used here: the mode has to stay MMS_EDITOR_READ_REPLY so that
      // mms3_EditDocCreated writes the report text.
      AddSender(true);
      c.v_MessageId = 0xFFFFFFFF;
      c.v_MMIEventType = MMI_MM_CREATE_MSG;
      break;
    case MMS_EDITOR_REPLY: AddSender(false); Create(MMS_EDITOR_CREATE); break;
    case MMS_EDITOR_REPLY_ALL:
      AddSender(true);
      // The sender was added first and so holds the first slot. Former Cc recipients are entered
      // as To as well, and any entry without a name then gets its address as the name.
      if (pl_Source != nullptr) {
        mms3_45GetToListInMessage(pl_Source->messageTypeHeader.mms.pToList, MMS_RECIPIENT_TO);
        mms3_45GetToListInMessage(pl_Source->messageTypeHeader.mms.pCcList, MMS_RECIPIENT_TO);
      }
      for (u8 k = 0; k < MMS_MAX_RECIPIENTS; ++k)
        if (gs_Recipients.v_IsStored[k] && gs_Recipients.s_RecipientsName[k][0] == 0)
          std::memcpy(gs_Recipients.s_RecipientsName[k], gs_Recipients.s_RecipientsAddress[k], MMS_ADDRESS_LEN);
      Create(MMS_EDITOR_CREATE);
      break;
    // The call log's number, or an e-mail address cut out of a short
    // message: the edit buffer's first entry.
    case MMS_EDITOR_CALL_LOG:
    case MMS_EDITOR_CUT_EMAIL_SMS: {
      // The position is set first because the read that follows takes the entry at the current
      // position. The text is copied out before it is used.
      lk3_1SetEditBufferPosition(1);
      const char* pl_Number = lk3_3ReadEditBuffer();
      char al_Number[MMS_ADDRESS_LEN] = {};
      mms1_CopyCut(al_Number, pl_Number, MMS_ADDRESS_LEN - 1);
      AddRecipient(al_Number, nullptr);
      Create(MMS_EDITOR_CREATE);
      break;
    }
    case MMS_EDITOR_CUT_NUMBER:
      // The index is checked against both the count and the ten rows. If it is out of range, the
      // editor still opens, with no recipient.
      if (gs_CutAddress.v_CurrentEIndex < gs_CutAddress.v_NumberOfENumber && gs_CutAddress.v_CurrentEIndex < 10)
        AddRecipient(gs_CutAddress.a_ENumber[gs_CutAddress.v_CurrentEIndex], nullptr);
      Create(MMS_EDITOR_CREATE);
      break;
    case MMS_EDITOR_CUT_EMAIL:
      if (gs_CutAddress.v_CurrentEIndex < gs_CutAddress.v_NumberOfEMail && gs_CutAddress.v_CurrentEIndex < 10)
        AddRecipient(gs_CutAddress.a_EMail[gs_CutAddress.v_CurrentEIndex], nullptr);
      Create(MMS_EDITOR_CREATE);
      break;
    default: Create(MMS_EDITOR_CREATE); break;
  }

  // Every way makes a SMIL multimedia message (the engine takes any other
  // type for a text message's editor, which has no slides).
  c.v_MessageType = EMtMmsSmil;
  // The request gets its own event record, filled from the context, so later changes to the
  // context do not reach it.
  gs_MmsCreateMsgMMIEventHandle = {};
  gs_MmsCreateMsgMMIEventHandle.v_MessageType = EMtMmsSmil;
  gs_MmsCreateMsgMMIEventHandle.v_MMIEventType = c.v_MMIEventType;
  gs_MmsCreateMsgMMIEventHandle.v_MessageId = c.v_MessageId;
  gs_MmsCreateMsgMMIEventHandle.v_InMessageId = c.v_InMessageId;
  mms3_2InitMessageFields(&gs_MmsNewMessageHeader);
  mms2_20MapiMmsctrMMCreateMessageEntryReq(&gs_MmsCreateMsgMMIEventHandle, &gs_MmsNewMessageHeader);
  return 1;
}

void mms3_EditEntryCreated(u32 vp_MessageId) {
  t_MMIEventStruct& c = gs_MmsContextEvent;
  switch (gv_MmsEditorMode) {
    case MMS_EDITOR_CREATE:
    case MMS_EDITOR_READ_REPLY:
      // The new document on the context's own record.
      c.v_MessageId = vp_MessageId;
      // The context itself serves as the request record here, so the id must be set before the
      // call.
      mms2_12MapiMmsctrEVCreateDocReq(&c);
      return;
    case MMS_EDITOR_FORWARD:
      // For a forward both current and outgoing id become the new entry, while v_InMessageId still
      // names the source. The open request needs both: one to read from, one to write to.
      c.v_MessageId = c.v_OutMessageId = vp_MessageId;
      gs_MmsOpenDocMMIEventHandle = {};
      gs_MmsOpenDocMMIEventHandle.v_MessageId = vp_MessageId;
      gs_MmsOpenDocMMIEventHandle.v_InMessageId = c.v_InMessageId;
      gs_MmsOpenDocMMIEventHandle.v_OutMessageId = vp_MessageId;
      mms2_14MapiMmsctrEVOpenDocReq(&gs_MmsOpenDocMMIEventHandle);
      // Copied after the call, so the context carries the event type that the request left in its
      // record.
      c.v_MMIEventType = gs_MmsOpenDocMMIEventHandle.v_MMIEventType;
      return;
    default: return;
  }
}

void mms3_EditInsertSlide(EV_E_NEWSLIDE_POS vp_Position) {
  const t_MmsEditPage* p = Page();
  EV_S_NEWSLIDE_INFO& n = gs_MmsEditContext.v_NewSlideObject;
  n = {};
  n.omh.freeFunc = mmsdal1_6DummyNullFunction;
  // The page holds seconds and the engine takes milliseconds: 5 becomes 5000. Without a page the
  // duration is 0.
  n.slideDuration = 1000u * (p != nullptr ? p->s_PageEffect.v_Timing : 0);
  n.slidePosition = vp_Position;
  PostRecord(V3_EBNX_InsertNewSlide, &n);
}

void mms3_EditInsertText(const char* pp_Text) {
  t_MmsEditContext& x = gs_MmsEditContext;
  // A null text is sent as an empty one, which still has its terminator.
  const u16 n = ToUcs2(pp_Text != nullptr ? pp_Text : "", x.a_SafeText, MMS_TEXT_MAX + 1);
  x.s_SafeString = {};
  // The text lives in the context: nothing to free.
  x.s_SafeString.omh.freeFunc = mmsdal1_6DummyNullFunction;
  // The size is in bytes with the terminator: "abc" has 3 units and gives 8.
  x.s_SafeString.size = static_cast<u16>(n * 2 + 2);
  x.s_SafeString.pText = x.a_SafeText;
  PostRecord(V3_EBNX_InsertString, &x.s_SafeString);
}

void mms3_EditDocCreated() {
  // A forwarded message is opened with its own slides, so nothing may be inserted for it.
  if (gv_MmsEditorMode != MMS_EDITOR_CREATE && gv_MmsEditorMode != MMS_EDITOR_READ_REPLY) return;
  // The slide has to come first: the duration and the text sent after it are meant for that slide.
  mms3_EditInsertSlide(ENewSlideBefore);
  mms3_8SetCurrentSlideInfo(2);
  if (gv_MmsEditorMode == MMS_EDITOR_READ_REPLY) {
    mms3_80InsertReadReplyMessage();
    return;
  }
  // A text the page was begun with.
  const t_MmsEditPage* p = Page();
  if (p != nullptr && p->s_Message.v_IsStored) mms3_EditInsertText(p->s_Message.a_Data);
}

void mms3_1EditScreenStop() {
  if (gp_MmsEditPage == nullptr) return;
  // The mode is read once, because the steps below depend on it until the end, where it is reset.
  const u8 m = gv_MmsEditorMode;
  if (InEditor(m, {MMS_EDITOR_CREATE, MMS_EDITOR_REPLY, MMS_EDITOR_FORWARD, MMS_EDITOR_RESEND})) StopTitleSliding();
  if (InEditor(m, {MMS_EDITOR_CREATE, MMS_EDITOR_REPLY, MMS_EDITOR_FORWARD, MMS_EDITOR_RESEND, MMS_EDITOR_READ_REPLY,
                   MMS_EDITOR_CUT_NUMBER, MMS_EDITOR_CUT_EMAIL, MMS_EDITOR_CUT_EMAIL_SMS, MMS_EDITOR_CALL_LOG})) {
    const u32 vl_Id = gs_MmsContextEvent.v_MessageId;
    // Only an entry the store made has anything to delete.
    if (gp_MmsEditPage->v_IsSaveMsg != 1 && gp_MmsEditPage->v_IsSendMsg != 1 && vl_Id != 0xFFFFFFFF && vl_Id != 0) {
      // Reached when the message was neither saved nor sent, so that leaving the editor does not
      // leave an unfinished entry in the store. The model's flags are read for this before
      // mms3_2EditStop runs.
      gs_MmsDeleteMsgMMIEventHandle = {};
      gs_MmsDeleteMsgMMIEventHandle.v_MessageId = vl_Id;
      mms2_24MapiMmsctrMMDeleteMessageReq(&gs_MmsDeleteMsgMMIEventHandle);
      gs_MmsContextEvent.v_MMIEventType = gs_MmsDeleteMsgMMIEventHandle.v_MMIEventType;
    }
  }
  if (InEditor(m, {MMS_EDITOR_CREATE, MMS_EDITOR_REPLY, MMS_EDITOR_FORWARD, MMS_EDITOR_RESEND, MMS_EDITOR_READ_REPLY,
                   MMS_EDITOR_CUT_NUMBER, MMS_EDITOR_CUT_EMAIL, MMS_EDITOR_CUT_EMAIL_SMS, MMS_EDITOR_CALL_LOG,
                   MMS_EDITOR_SENDING, MMS_EDITOR_SENDING_FAIL, MMS_EDITOR_SENDING_CANCEL, MMS_EDITOR_SENDED}))
    mms5_1EditorExit();  // held while the send's save runs
  mms3_2EditStop();
  if (m == MMS_EDITOR_VIEW) Post(V3_EBNX_Exit);
  // The engine answers its exit on the context's handle after this: the
  // handle stays, so its end finds the controller's handler.
  const EVT_STRUCT sl_Handle = gs_MmsContextEvent.s_EventHandle;
  // The context is cleared after the delete request and the exit, both of which need its contents.
  gs_MmsContextEvent = {};
  gs_MmsContextEvent.s_EventHandle = sl_Handle;
  mms5_2EditorLeft();
  gs_MmsEditContext = {};
  gv_MmsEditorMode = MMS_EDITOR_NONE;
  gs_MmsPhonebook.v_MmsPhonebook = false;
  gv_MmsMsgStatus = 0;
  // Covers picture slots 0 to 4; the function itself stops at MMS_PICTURE_SLOTS if there are
  // fewer.
  mms3_27PictureMemoryFree(0, 4);
  mms1_47StopAnimatedGif();
}

void mms3_27PictureMemoryFree(u8 vp_First, u8 vp_Last) {
  // Both ends are included. The pointers are set to null after release, so calling this twice for
  // the same slots does no harm.
  for (u8 k = vp_First; k <= vp_Last && k < MMS_PICTURE_SLOTS; ++k) {
    if (ga_MmsDefaultPicture[k] != nullptr) RtkReleaseMemory(ga_MmsDefaultPicture[k]);
    ga_MmsDefaultPicture[k] = nullptr;
    gv_MmsDefaultPictureSize[k] = 0;
    ga_MmsDefaultPictureName[k][0] = 0;
    gv_MmsDefaultPictureDRM[k] = false;
  }
}

u8 mms3_5GetEditPageCurrentItem() {
  return gp_MmsEditPage != nullptr ? static_cast<u8>(gp_MmsEditPage->v_CurrentItem) : 0;
}

// Turns a choice of 0 to 4 into milliseconds: index 2 gives 5000. An index past the table gives 0.
u32 mms3_6GetSlideDuration(u8 vp_Index) {
  static constexpr u32 ka_Ms[] = {1000, 3000, 5000, 8000, 15000};
  return vp_Index < sizeof ka_Ms / sizeof ka_Ms[0] ? ka_Ms[vp_Index] : 0;
}

// Colours in 16 bits, five for red, six for green and five for blue, so yellow is 0xF800 | 0x07E0.
// mms3_7_1SlideInfoToPage matches these exact values on the way back; change both together.
u16 mms3_TextColour(u8 vp_Color) {
  switch (vp_Color) {
    case MMS_TEXT_COLOR_BLUE: return 0x001F;
    case MMS_TEXT_COLOR_GREEN: return 0x07E0;
    case MMS_TEXT_COLOR_RED: return 0xF800;
    case MMS_TEXT_COLOR_YELLOW: return 0xFFE0;
    default: return 0x0000;
  }
}

// Packs size, style and alignment into one byte. Normal size and middle alignment, both 1, have no
// flag of their own: they are what remains when no flag is set. vp_Style must hold style bits
// only, as it is taken over unchanged.
u8 mms3_TextFormat(u8 vp_Size, u8 vp_Style, u8 vp_Align) {
  u8 f = vp_Style;
  if (vp_Size == 0) f |= MMS_TEXT_FORMAT_SMALL;
  if (vp_Size == 2) f |= MMS_TEXT_FORMAT_LARGE;
  if (vp_Align == 0) f |= MMS_TEXT_FORMAT_LEFT;
  if (vp_Align == 2) f |= MMS_TEXT_FORMAT_RIGHT;
  return f;
}

void mms3_7_1SlideInfoToPage(const EV_S_SLIDE_INFO& i) {
  t_MmsEditPage* p = Page();
  if (p == nullptr) return;
  // Whole seconds only: 3500 ms becomes 3.
  p->s_PageEffect.v_Timing = static_cast<u8>(i.slideDuration / 1000);
  auto& e = p->s_TextEffect;
  e = {};
  switch (i.foregroundColour) {
    case 0x001F: e.v_Color = MMS_TEXT_COLOR_BLUE; break;
    case 0x07E0: e.v_Color = MMS_TEXT_COLOR_GREEN; break;
    case 0xF800: e.v_Color = MMS_TEXT_COLOR_RED; break;
    case 0xFFE0: e.v_Color = MMS_TEXT_COLOR_YELLOW; break;
    // Any other colour, black included, becomes 0 or 255 depending on the display pattern.
    default: e.v_Color = LcdPattern != 0 ? 0 : 255; break;
  }
  // Undoes mms3_TextFormat. If both size flags are set, small wins; likewise left wins over right.
  e.v_Size = (i.textFormat & MMS_TEXT_FORMAT_SMALL) ? 0 : (i.textFormat & MMS_TEXT_FORMAT_LARGE) ? 2 : 1;
  e.v_Style = i.textFormat & MMS_TEXT_FORMAT_STYLE;
  e.v_Align = (i.textFormat & MMS_TEXT_FORMAT_LEFT) ? 0 : (i.textFormat & MMS_TEXT_FORMAT_RIGHT) ? 2 : 1;
}

// Sends the current page's settings to the engine: part 1 is the text's colours and format, part 2
// the durations, and 0 both. The record is cleared whichever part is asked for.
void mms3_8SetCurrentSlideInfo(u8 vp_Part) {
  const t_MmsEditPage* p = Page();
  if (p == nullptr) return;
  EV_S_SLIDE_INFO& i = gs_MmsEditContext.v_CurrentSlideInfo;
  i = {};
  i.omh.freeFunc = mmsdal1_6DummyNullFunction;
  if (vp_Part == 0 || vp_Part == 1) {
    const auto& e = p->s_TextEffect;
    Post(V3_EBNX_SetTextForegroundColour, 0, mms3_TextColour(e.v_Color));
    Post(V3_EBNX_SetTextBackgroundColour, 0, 0xFFFF);
    Post(V3_EBNX_SetTextFormat, 0, mms3_TextFormat(e.v_Size, e.v_Style, e.v_Align));
  }
  if (vp_Part == 0 || vp_Part == 2) {
    i.slideDuration = 1000u * p->s_PageEffect.v_Timing;
    // Picture, text and sound all run from 0 to the end of the slide.
    i.imgDuration = i.textDuration = i.soundDuration = {0, i.slideDuration};
    PostRecord(V3_EBNX_SetSlideInfo, &i);
  }
}

u32 mms3_205MmsGetAvailableSoundSize() {
  if (gp_MmsEditPage == nullptr) return 0;
  const t_MmsEditPage* p = Page();
  const u32 vl_Sound = p != nullptr ? p->s_Sound.v_Size : 0;
  // The present sound's size is added back because a new sound takes its place. With a sound of
  // 20000 and a message of 50000 bytes, the result is MMS_MSG_SIZE_MAX + 96 - 30000.
  const u32 vl_Room = MMS_MSG_SIZE_MAX + vl_Sound + 96;
  // A message already past its limit leaves no room, not a wrapped figure.
  return vl_Room > gp_MmsEditPage->v_SizeOfMsg ? vl_Room - gp_MmsEditPage->v_SizeOfMsg : 0;
}

void mms3_242SetPageDurationUpdate(u8 vp_Seconds) {
  t_MmsEditPage* p = Page();
  // A page timing of 0 is a setting of its own, used by the read reply, and is not overwritten. A
  // new value of 0 is ignored.
  if (p != nullptr && vp_Seconds != 0 && p->s_PageEffect.v_Timing != 0) p->s_PageEffect.v_Timing = vp_Seconds;
}

// Returns the mode the session began with, not a yes or no; callers compare it themselves.
// gv_MmsEditorMode would not do, since the start rewrites it for most ways.
u8 mms3_79CheckReadReplyMessage() { return gs_MmsEditContext.v_SavedEditorMode; }

void mms3_73DeleteCopiedMessage() {
  if (gv_MmsEditorMode != MMS_EDITOR_FORWARD ||
      (gv_MmsMsgBoxLocation != MMS_MSGBOX_DRAFT && gv_MmsMsgBoxLocation != MMS_MSGBOX_OUTBOX))
    return;
  t_MMIEventStruct& c = gs_MmsContextEvent;
  // Both 0 and 0xFFFFFFFF mean there is no source message to delete.
  if (c.v_InMessageId == 0 || c.v_InMessageId == 0xFFFFFFFF) return;
  gs_MmsDeleteMsgMMIEventHandle = {};
  gs_MmsDeleteMsgMMIEventHandle.v_MessageId = c.v_InMessageId;
  mms2_24MapiMmsctrMMDeleteMessageReq(&gs_MmsDeleteMsgMMIEventHandle);
  // Marks the source as gone, so a second call deletes nothing. The context then points at the
  // outgoing message alone.
  c.v_InMessageId = 0xFFFFFFFF;
  c.v_MMIEventType = gs_MmsDeleteMsgMMIEventHandle.v_MMIEventType;
  c.v_MessageId = c.v_OutMessageId;
}

void mms3_80InsertReadReplyMessage() {
  t_MmsEditPage* p = Page();
  if (p == nullptr) return;
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  const u32 vl_Size = h != nullptr ? h->messageTypeHeader.mms.size : 0;
  char al_Size[24];
  // Sizes from 1024 up are shown in KB, smaller ones in bytes: 1023 gives "1023 B". With no
  // message selected it reads "0 B".
  if (vl_Size >= 1024)
    std::snprintf(al_Size, sizeof al_Size, "%lu %s", static_cast<unsigned long>(mms3_62GetUsedSizeInKB(vl_Size)), "KB");
  else
    std::snprintf(al_Size, sizeof al_Size, "%lu %s", static_cast<unsigned long>(vl_Size), "B");
  MM_S_TIME_STAMP sl_Now{};
  mmsdal1_14GetCurrentDateAndTime(&sl_Now);
  char al_Date[MMS_DATE_TIME_CHARS + 1] = {};
  mms1_20ComputeDateAndTimeToString(al_Date, &sl_Now, &sl_Now);
  char al_From[sizeof gs_FromData.a_From + 1] = {};
  // The sender's text is copied by its length, limited to the field, into a buffer one byte
  // larger, so a full field still ends with a terminator.
  mms1_CopyCut(al_From, gs_FromData.a_From, gs_FromData.v_Length < sizeof gs_FromData.a_From ? gs_FromData.v_Length
                                                                                           : sizeof gs_FromData.a_From);
  std::snprintf(p->s_Message.a_Data, sizeof p->s_Message.a_Data, "Your message has been read. \r\n \r\n%s\r\n%s\r\n%s",
                al_Size, al_From, al_Date);
  p->s_Message.v_IsStored = true;
  mms3_EditInsertText(p->s_Message.a_Data);
  // Set before the call below, which then sends a duration of 0 together with the text settings.
  p->s_PageEffect.v_Timing = 0;
  mms3_8SetCurrentSlideInfo(0);
}

void mms3_9ExtractInfosInMessage() {
  t_MmsEditBasePage* e = gp_MmsEditPage;
  EV_S_EXTRACTABLE_IN_MESSAGE& l = gs_MmsExtract.s_ExtractableInMessage;
  l = EV_S_EXTRACTABLE_IN_MESSAGE{};
  gs_MmsExtract.v_ExtractRange = EAllMessage;
  mms2_16MapiMmsctrEVGetExtractableListReq();
  // Every way out must pass through this, since the engine's list holds memory of its own. The
  // list is emptied afterwards so that no old pointers remain.
  const auto Release = [&l] {
    if (l.omh.freeFunc != nullptr) l.omh.freeFunc(&l);
    l = EV_S_EXTRACTABLE_IN_MESSAGE{};
  };
  if (e == nullptr || e->p_Page == nullptr || l.NumberOfSlides == 0) {
    Release();
    return;
  }
  // The model's own first slide, any later ones released.
  t_MmsEditPage* pl_First = e->p_Page;
  while (pl_First->p_PreviousPage != nullptr) pl_First = pl_First->p_PreviousPage;
  // The follower is read before the slide is released, as the link lies in the released memory.
  for (t_MmsEditPage* q = pl_First->p_NextPage; q != nullptr;) {
    t_MmsEditPage* n = q->p_NextPage;
    RtkReleaseMemory(q);
    q = n;
  }
  pl_First->p_NextPage = nullptr;
  e->p_Page = pl_First;
  // Slides beyond MMS_MAX_PAGES are not taken into the model.
  const u16 vl_Slides = l.NumberOfSlides < MMS_MAX_PAGES ? l.NumberOfSlides : u16{MMS_MAX_PAGES};
  e->v_TotalPage = static_cast<u8>(vl_Slides);
  e->v_CurrentPage = 1;
  t_MmsEditPage* p = pl_First;
  for (u16 i = 0; i < vl_Slides; ++i) {
    if (i > 0) {
      t_MmsEditPage* n = NewSlide();
      if (n == nullptr) {
        // Out of memory, the model keeps the slides made so far. i is exactly their number,
        // because slide i + 1 could not be made.
        e->v_TotalPage = static_cast<u8>(i);
        break;
      }
      n->p_PreviousPage = p;
      p->p_NextPage = n;
      p = n;
    }
    for (u8 k = 0; l.pExtractableInSlide != nullptr && k < l.NumOfExtractableSlides; ++k) {
      const EV_S_EXTRACTABLE_IN_SLIDE& s = l.pExtractableInSlide[k];
      // Slide numbers count from 1 while i counts from 0. The whole list is searched for each
      // slide, so its entries need not be in order.
      if (s.SlideNumber != i + 1) continue;
      if (s.pImageInfo != nullptr) {
        p->s_Picture.v_IsStored = true;
        p->s_Picture.v_Size = s.pImageInfo->ObjectSize;
        mms1_Ucs2ToUtf8(s.pImageInfo->pObjectName, p->s_Picture.a_Title, sizeof p->s_Picture.a_Title - 1);
      }
      if (s.pSoundInfo != nullptr) {
        p->s_Sound.v_IsStored = true;
        p->s_Sound.v_Size = s.pSoundInfo->ObjectSize;
        mms1_Ucs2ToUtf8(s.pSoundInfo->pObjectName, p->s_Sound.a_Title, sizeof p->s_Sound.a_Title - 1);
      }
      const EV_S_TEXT_INFO* t = s.pTextInfo;
      for (u16 o = 0; t != nullptr && t->pTextObj != nullptr && o < t->NumOfObjects; ++o) {
        const EV_S_TEXT_OBJ_DESC& d = t->pTextObj[o];
        // Only the entry with the slide's full text is wanted; numbers, addresses and links found
        // inside it are separate entries.
        if (d.TextObjType != EFull || d.StartOfObj == nullptr) continue;
        UCS2 al_Text[MMS_TEXT_MAX + 1] = {};
        // Text past MMS_TEXT_MAX units is cut. The buffer is zeroed and one unit longer, so the
        // copy is terminated even though the source is read by length.
        const u16 n = d.LenOfObj < MMS_TEXT_MAX ? d.LenOfObj : u16{MMS_TEXT_MAX};
        std::memcpy(al_Text, d.StartOfObj, n * sizeof(UCS2));
        mms1_Ucs2ToUtf8(al_Text, p->s_Message.a_Data, MMS_TEXT_MAX);
        p->s_Message.v_IsStored = p->s_Message.a_Data[0] != 0;
        break;
      }
    }
  }
  e->p_Page = pl_First;
  Release();
}

// Stops and restarts whatever is running when something else needs the screen: 0 suspends, 1
// resumes and 2 ends the engine's session. Bits 0x2, 0x4 and 0x8 of gv_MmsMsgStatus choose what to
// act on, the lowest set bit winning, and bit 0x10 remembers the suspension.
void mms3_104CallMmsctrDalPostMsg(u8 vp_Kind) {
  switch (vp_Kind) {
    case 0:
      gv_MmsMsgStatus |= 0x10;
      StopTitleSliding();
      if (gv_MmsMsgStatus & 0x2) {
        // The display right is withdrawn before the event is posted, and given back before the
        // resuming events below.
        gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus & ~MMSDAL_DISPLAY_GRANTED);
        Post(V3_EBNX_PlayMode, 3);
      } else if (gv_MmsMsgStatus & 0x4) {
        gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus & ~MMSDAL_DISPLAY_GRANTED);
        Post(V3_EBNX_Suspend);
        Post(V3_EBNX_Edit);
      } else if (gv_MmsMsgStatus & 0x8) {
        RtkStopTimer(lk_TimerId(TIMER_MMS_GIF_TIMER));
      }
      return;
    case 1:
      // Only a suspension that was recorded is resumed.
      if ((gv_MmsMsgStatus & 0x10) == 0) return;
      // The mark is removed first, so a second resume without a new suspension does nothing.
      gv_MmsMsgStatus = static_cast<u8>(gv_MmsMsgStatus & ~0x10);
      if (gv_MmsMsgStatus & 0x2) {
        gv_MmsDisplayStatus |= MMSDAL_DISPLAY_GRANTED | MMSDAL_DISPLAY_FULL_TITLE;
        Post(V3_EBNX_Resume);
        Post(V3_EBNX_PlayMode, 0);
      } else if (gv_MmsMsgStatus & 0x4) {
        gv_MmsDisplayStatus |= MMSDAL_DISPLAY_GRANTED | MMSDAL_DISPLAY_FULL_TITLE;
        Post(V3_EBNX_Preview);
        Post(V3_EBNX_Resume);
      } else if (gv_MmsMsgStatus & 0x8) {
        // Worked through for a duration of 10: 100000 / 4615 is 21, half of it is 10, plus 1 makes
        // 11 ticks. The + 1 keeps the timer from being started with 0.
        const u32 vl_Ticks = (gv_MmsAnimatedGif.v_Duration * 10u * 1000u / 4615u) / 2u + 1u;
        RtkStartTimer(lk_TimerId(TIMER_MMS_GIF_TIMER), LK_MMI_TASK, vl_Ticks, RTK_TIMER_ONE_SHOT, 1);
      }
      return;
    case 2: Post(V3_EBNX_Exit); return;
    default: return;
  }
}

void mms3_25MsgBoxStart() {
  static const char k_Text[] = "mms3_25MsgBoxStart";
  mms18_208S2M_Trace(sizeof k_Text - 1, k_Text);
}

void mms3_26MsgBoxStop() {
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_MAIN;
  gv_MsgboxRealTimeUpdate = 0;
  // The header list goes before the context is cleared, and clearing the context drops its pointer
  // to the selected header.
  mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  gs_MmsContext = {};
  mms3_66ExtractableMediaMemoryFree();
  gv_MmsMsgStatus = 0;
  gv_MessageDeleteAll = 0;
  RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING));
  RtkStopTimer(lk_TimerId(TIMER_DISP));
  mmscommon0_63TFSFreeSetFileList();
  gv_MmsUpdateMsgBox = false;
}

namespace {
// Drops a stored context of the wait or state from the list by call state;
// true when one was there.
bool DropUserWait(u16 vp_Wait) {
  const u8 l = lk6_IsUserWaitStored(CT_BY_CALL, vp_Wait);
  if (l != 0) lk6_ClearOneContext(CT_BY_CALL, l);  // its 1-based level
  return l != 0;
}
bool DropState(u16 vp_State) {
  const u8 l = lk6_IsStateStored(CT_BY_CALL, vp_State);
  if (l != 0) lk6_ClearOneContext(CT_BY_CALL, l);  // its 1-based level
  return l != 0;
}
enum : u16 { USER_WAIT_MMS_SENDING = 7, USER_WAIT_MMS_RETRIEVING = 8 };
}  // namespace

void mms3_120MmsFolderOff() {
  // A waiting retrieval is dropped only if no waiting send was found.
  if (!DropUserWait(USER_WAIT_MMS_SENDING)) DropUserWait(USER_WAIT_MMS_RETRIEVING);
  if (DropState(MCC_GETKEY_IN_MMS_S))
    gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus & ~MMSDAL_DISPLAY_GRANTED);
  DropState(MCC_CONFIRM_S);
  // Has to come before mms3_1EditScreenStop, which clears gv_MmsMsgStatus and with it the bit
  // tested here.
  if (gv_MmsMsgStatus & 0x4) {
    Post(V3_EBNX_Suspend);
    Post(V3_EBNX_Edit);
  }
  // Remembered now because the calls below stop the animation; the flag decides afterwards whether
  // the picture codec is released.
  const bool vl_Animated = gv_MmsAnimatedGif.v_Started;
  mms3_1EditScreenStop();
  mms3_26MsgBoxStop();
  mms3_86GeneralInformationPopupFlagInit();
  // mms3_1EditScreenStop returns early when no editor is open, so the animation is stopped here as
  // well.
  mms1_47StopAnimatedGif();
  if (vl_Animated) mms3_121ImageCodecDealloc(9);
}
