// The editor's menu: storing a message as a draft and sending it, the
// number asked in a text box and the segments sent by the progress node.
#include "ems0int.h"
#include "emsedit.h"
#include "emsnav.h"
#include "rtkgener.h"

namespace {

enum : MByte { TEXTBOX_CONFIRMED = 14 };
enum : u32 { ENV_MESSAGE = 1, ENV_STATUS = 2 };

// The send routine's state: one send at a time.
struct SendState {
  MByte step;
  Node* menu;  // the menu whose item runs the send
  u16 segments;
  SMS_PACKET_LIST* chain;
  ProgressDataIn* progress;
  MByte result;  // the progress node's: 1 all sent
  TextBoxParams1 box1;
  TextBoxParams2 box2;
  UCS2 number[SEND_NUMBER_CHARS];
  UCS2 initial[SEND_INITIAL_CHARS + 1];
};
SendState gSend;

void SendRelease() {
  ProgressDataIn_Delete(gSend.progress);
  FreeSMS_PACKET_LIST(gSend.chain);
  gSend.progress = nullptr;
  gSend.chain = nullptr;
  gSend.segments = 0;
  gSend.step = SEND_IDLE;
  if (gSend.menu != nullptr) gSend.menu->phase = 0;
  gSend.menu = nullptr;
}

// The message packed. Through the editor node when it holds the message,
// so that its form and cursor come back as they were.
ESTATUS Pack(EMSTagOps* msg, SMS_PACKET_LIST** out) {
  *out = nullptr;
  if (msg == nullptr) return EBadArgument;
  Node* n = FindEditorNode(Navigator_Foreground());
  ESTATUS r;
  if (n != nullptr && n->kind == NK_EDITOR && reinterpret_cast<EditorNode*>(n)->ed.ops == msg) {
    BUILDMSG b{nullptr, 0, 1};
    r = n->Procedure(n, MU_BuildMessage, EBNX_Type_DeviceEvent, reinterpret_cast<MPARAM>(&b));
    *out = b.pTpdu;
  } else {
    r = EMS_Packer(msg, out, 0);
  }
  if (r != ENoError) {
    FreeSMS_PACKET_LIST(*out);
    *out = nullptr;
  }
  return r;
}

// Step 0: pack and ask the number.
ESTATUS SendAskNumber(Node* node, const Envelope* request) {
  SendRelease();
  SMS_PACKET_LIST* chain = nullptr;
  const ESTATUS r = Pack(reinterpret_cast<EMSTagOps*>(request->word[ENV_MESSAGE]), &chain);
  if (r == EOutOfMemory) return SendMessageOutOfMemory();
  if (r != ENoError) return r;
  if (chain == nullptr) return Navigator_Pop(1);
  gSend.chain = chain;
  gSend.segments = NumSMS(chain);
  // A number the envelope brings (a reply's) is offered, at most 20 characters.
  const UCS2* given = reinterpret_cast<const UCS2*>(request->word[ENV_NUMBER]);
  MUint n = 0;
  if (given != nullptr)
    for (; n < SEND_INITIAL_CHARS && given[n] != 0; n++) gSend.initial[n] = given[n];
  gSend.initial[n] = 0;
  gSend.box1 = TextBoxParams1{0, gSend.initial, 1, 0};
  gSend.box2 = TextBoxParams2{SEND_NUMBER_CHARS, gSend.number, 0};
  const ESTATUS p = Navigator_Push(TEXTBOX_ROW, reinterpret_cast<MPARAM>(&gSend.box1),
                                   reinterpret_cast<MPARAM>(&gSend.box2));
  if (p != ENoError) {
    SendRelease();
    return p;
  }
  gSend.step = SEND_NUMBER;
  gSend.menu = node;
  node->phase = 1;
  return ENoError;
}

// Step 1: the number entered; the progress node sends the segments.
ESTATUS SendTransmit() {
  if (gSend.box2.result != TEXTBOX_CONFIRMED || gSend.number[0] == 0) {
    SendRelease();
    return ENoError;
  }
  MUint n = 0;
  while (n < SEND_NUMBER_CHARS && gSend.number[n] != 0) n++;
  auto* digits = static_cast<MByte*>(MemMgr_Allocate((u32)n + 1));
  if (digits == nullptr) {
    SendRelease();
    return ErrorHandler(EOutOfMemory);
  }
  // A character beyond 8 bits becomes one the number check refuses.
  for (MUint k = 0; k < n; k++) digits[k] = gSend.number[k] < 0x100 ? (MByte)gSend.number[k] : (MByte)'?';
  digits[n] = 0;
  gSend.progress = ProgressDataIn_New(gSend.chain, digits, 0, 0, 1);
  if (gSend.progress == nullptr) {
    MemMgr_Deallocate(digits);
    SendRelease();
    return ErrorHandler(EOutOfMemory);
  }
  gSend.result = 0;
  gSend.step = SEND_TRANSMIT;
  const ESTATUS r = Navigator_Push(PROGRESS_ROW, reinterpret_cast<MPARAM>(gSend.progress),
                                   reinterpret_cast<MPARAM>(&gSend.result));
  if (r != ENoError) {
    SendRelease();
    return ErrorHandler(r);
  }
  return ENoError;
}

// Step 2: the progress node has returned.
ESTATUS SendDone() {
  SMS_PACKET_LIST* chain = gSend.chain;
  const MByte sent = gSend.result;
  const u16 segments = gSend.segments;
  gSend.chain = nullptr;
  SendRelease();
  (void)Navigator_Pop(1);
  ESTATUS r = ENoError;
  if (sent == 1) {
    r = StoreMessage(chain, MAILBOX_OUTBOX);
    (void)SendMessageAcknowledge(segments);
  } else {
    (void)SendMessageAcknowledgeFailure();
  }
  FreeSMS_PACKET_LIST(chain);
  return r;
}

}  // namespace

Node* FindEditorNode(Node* node) {
  for (; node != nullptr; node = node->previous)
    if (node->id == NODE_VIEWER || node->id == NODE_EDITOR) return node;
  return nullptr;
}

ESTATUS EditorMenu_Initialise(Node* node, MPARAM envelope, MPARAM p2) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  if (m->count > EDITOR_MENU_ITEMS) return ECriticalError;
  const ESTATUS r = Menu_Initialise(node, envelope, p2);
  if (r != ENoError) return r;
  node->Terminate = EditorMenu_Terminate;
  const auto* e = reinterpret_cast<const Envelope*>(envelope);
  if (e == nullptr) return ENoError;
  MenuItemPtr* items = m->items;
  if (m->count > 0) items[0].item->action.param[1] = (u32)e->word[ENV_STATUS];
  if (m->count > EDITOR_MENU_STORE) items[EDITOR_MENU_STORE].item->action.param[2] = (u32)e->word[ENV_MESSAGE];
  if (m->count > EDITOR_MENU_SEND) items[EDITOR_MENU_SEND].item->action.param[2] = rtk_PtrToU32(e);
  return ENoError;
}

ESTATUS EditorMenu_Terminate(Node* node) {
  // A menu left while its send is open takes the send with it.
  if (gSend.menu == node) SendRelease();
  return Menu_Terminate(node);
}

ESTATUS EditorMenu_StoreMessage(Node*, u32, u32, u32 message) {
  SMS_PACKET_LIST* chain = nullptr;
  ESTATUS r = Pack(rtk_U32ToPtr<EMSTagOps>(message), &chain);
  if (r == EOutOfMemory) return SendMessageOutOfMemory();
  const u16 segments = NumSMS(chain);
  if (r == ENoError) r = StoreMessage(chain, MAILBOX_DRAFTS);
  FreeSMS_PACKET_LIST(chain);
  (void)Navigator_Pop(1);
  if (r == ENoError) return StoreDraftAcknowledge(segments);
  (void)StoreDraftAcknowledgeFailure();
  return r;
}

ESTATUS EditorMenu_SendMessage(Node* node, u32, u32, u32 envelope) {
  const Envelope* request = rtk_U32ToPtr<const Envelope>(envelope);
  switch (gSend.step) {
    case SEND_IDLE:
      if (request == nullptr) return ENullsForbidden;
      return SendAskNumber(node, request);
    case SEND_NUMBER:
      return SendTransmit();
    case SEND_TRANSMIT:
      return SendDone();
    default:
      SendRelease();
      return ECriticalError;
  }
}

MByte EditorMenu_SendStep() { return gSend.step; }

// ---- The message options: reply ------------------------------------------------------

namespace {

Envelope* gReply;    // the reply's envelope while its editor is open
Envelope* gForward;  // the forwarded message's envelope while its editor is open
MByte gForwardAnswer;
enum : MByte { FORWARD_OPEN = 1, FORWARD_ASKING = 2 };

void ReplyRelease() {
  Envelope_Delete(gReply);
  gReply = nullptr;
}

void ForwardRelease() {
  Envelope_Delete(gForward);
  gForward = nullptr;
}

bool HasProtectedObject(const EMSTagOps* ops) {
  for (const TInfo* t = ops != nullptr ? ops->EMSInfoList : nullptr; t != nullptr; t = t->next)
    if ((t->ControlData & 1) || (t->ExtraControl & 1)) return true;
  return false;
}

// The message packed without its protected objects and read back as a new
// message: the forward's own, so the viewer keeps its message.
ESTATUS CopyForForwarding(EMSTagOps* msg, EMSTagOps** out) {
  *out = nullptr;
  SMS_PACKET_LIST* chain = nullptr;
  ESTATUS r = Pack(msg, &chain);
  if (r != ENoError) return r;
  const u16 n = NumSMS(chain);
  void* raw = MemMgr_Allocate((u32)(n * sizeof(SMS_PACKET*) + alignof(SMS_PACKET*)));
  if (raw == nullptr) {
    FreeSMS_PACKET_LIST(chain);
    return EOutOfMemory;
  }
  // The heap's blocks are 4-byte aligned; the pointer array is aligned within its block.
  const uintptr_t a = reinterpret_cast<uintptr_t>(raw);
  auto** ptrs = reinterpret_cast<SMS_PACKET**>((a + alignof(SMS_PACKET*) - 1) & ~(uintptr_t)(alignof(SMS_PACKET*) - 1));
  u16 k = 0;
  for (SMS_PACKET_LIST* p = chain; p != nullptr; p = p->next) ptrs[k++] = &p->SmsPacket;
  const PLAYMSG play{ptrs, (MUint)n};
  r = Client_ParseMessage(&play, out);
  MemMgr_Deallocate(raw);
  FreeSMS_PACKET_LIST(chain);
  return r;
}

ESTATUS ForwardOpen(Node* node, const Envelope* from) {
  EMSTagOps* q = nullptr;
  ESTATUS r = CopyForForwarding(reinterpret_cast<EMSTagOps*>(from->word[ENV_MESSAGE]), &q);
  if (r != ENoError) return ErrorHandler(r);
  Envelope* e = Envelope_Copy(from);
  if (e == nullptr) {
    TagQueue_Destroy(q);
    return ErrorHandler(EOutOfMemory);
  }
  e->word[ENV_MESSAGE] = reinterpret_cast<uintptr_t>(q);
  r = Navigator_Push(NODE_EDITOR, reinterpret_cast<MPARAM>(e), 0);
  if (r != ENoError) {
    TagQueue_Destroy(q);
    Envelope_Delete(e);
    return ErrorHandler(r);
  }
  gForward = e;
  node->phase = FORWARD_OPEN;
  return ENoError;
}

}  // namespace

namespace {

// The native type each option item asks of the focused object (0: always shown).
const MByte kOptionTypes[MESSAGE_OPTIONS_ITEMS] = {0, 0, 0, NT_PICTURE, NT_ANIMATION, NT_MELODY, NT_VCARD, NT_VCALENDAR,
                                                   0, NT_PHONENUMBER, NT_PHONENUMBER, NT_EMAIL, NT_URL};

}  // namespace

void SetMenuItemState(MenuItem* item, MByte type, const NATIVEOBJECT* focus) {
  // The editor reports one focused object: index 0.
  const bool present = focus != nullptr && focus->valid && focus->type == type;
  item->hidden = present ? 0 : 1;
  item->action.param[0] = 0;
}

ESTATUS MessageOptions_Initialise(Node* node, MPARAM record, MPARAM p2) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  const ESTATUS r = Menu_Initialise(node, record, p2);
  if (r != ENoError) return r;
  node->Terminate = MessageOptions_Terminate;
  NATIVEOBJECT focus{};
  Node* viewer = FindEditorNode(Navigator_Foreground());
  if (viewer != nullptr && Editor_GetFocusObject(viewer, &focus) != ENoError) MEM_SET(&focus, 0, sizeof focus);
  for (u16 k = 0; k < m->count && k < MESSAGE_OPTIONS_ITEMS; k++)
    if (kOptionTypes[k] != 0) SetMenuItemState(m->items[k].item, kOptionTypes[k], &focus);
  return ENoError;
}

ESTATUS MessageOptions_Terminate(Node* node) {
  ReplyRelease();
  ForwardRelease();
  return Menu_Terminate(node);
}

ESTATUS ReplyMessage(Node* node, u32, u32 record, u32) {
  if (node->phase != 0) {
    // Back from the reply's editor.
    node->phase = 0;
    ReplyRelease();
    return ENoError;
  }
  const Envelope* from = rtk_U32ToPtr<const Envelope>(record);
  // Without a number the reply does nothing (the item stays in the list).
  if (from == nullptr || Envelope_Number(from) == nullptr || Envelope_Number(from)[0] == 0) return EInvalidState;
  ReplyRelease();
  Envelope* e = Envelope_New();
  EMSTagOps* q = nullptr;
  if (e == nullptr || TagQueue_Create(&q) != ENoError) {
    Envelope_Delete(e);
    return ErrorHandler(EOutOfMemory);
  }
  MEM_CPY(Envelope_Number(e), Envelope_Number(from), ENVELOPE_NUMBER_BYTES);
  Envelope_Number(e)[ENVELOPE_NUMBER_BYTES / 2 - 1] = 0;
  e->word[ENV_MESSAGE] = reinterpret_cast<uintptr_t>(q);
  const ESTATUS r = Navigator_Push(NODE_EDITOR, reinterpret_cast<MPARAM>(e), 0);
  if (r != ENoError) {
    TagQueue_Destroy(q);
    Envelope_Delete(e);
    return ErrorHandler(r);
  }
  gReply = e;
  node->phase = 1;
  return ENoError;
}

ESTATUS ForwardMessage(Node* node, u32, u32 record, u32) {
  const Envelope* from = rtk_U32ToPtr<const Envelope>(record);
  switch (node->phase) {
    case 0:
      if (from == nullptr || from->word[ENV_MESSAGE] == 0) return EInvalidState;
      ForwardRelease();
      if (!HasProtectedObject(reinterpret_cast<const EMSTagOps*>(from->word[ENV_MESSAGE]))) return ForwardOpen(node, from);
      gForwardAnswer = 0;
      {
        const ESTATUS r = DiscardODIMediaConfirm(&gForwardAnswer);
        if (r == ENoError) node->phase = FORWARD_ASKING;
        return r;
      }
    case FORWARD_ASKING:
      node->phase = 0;
      if (gForwardAnswer != DLG_YES || from == nullptr) return ENoError;
      return ForwardOpen(node, from);
    default:
      // Back from the forward's editor.
      node->phase = 0;
      ForwardRelease();
      return ENoError;
  }
}

// ---- The message options: details ---------------------------------------------------

namespace {

enum : MUint { DETAIL_CHARS = 64 };

// A line built in place, cut at its buffer's end.
struct DetailLine {
  UCS2 text[DETAIL_CHARS + 1];
  MUint n;
  void Add(const UCS2* s) {
    for (; s != nullptr && *s != 0 && n < DETAIL_CHARS; s++) text[n++] = *s;
    text[n] = 0;
  }
  void Add(const char* s) {
    for (; s != nullptr && *s != 0 && n < DETAIL_CHARS; s++) text[n++] = (UCS2)(MByte)*s;
    text[n] = 0;
  }
  void Add2(MUint v) {
    const char d[3] = {(char)('0' + v / 10 % 10), (char)('0' + v % 10), 0};
    Add(d);
  }
  void AddNumber(MUint v) {
    char d[12];
    int k = 11;
    d[k] = 0;
    do d[--k] = (char)('0' + v % 10); while ((v /= 10) != 0 && k > 0);
    Add(d + k);
  }
};

}  // namespace

ESTATUS MessageDetails(Node*, u32, u32 record, u32) {
  const Envelope* e = rtk_U32ToPtr<const Envelope>(record);
  FileInfo* info = e != nullptr ? reinterpret_cast<FileInfo*>(e->word[0]) : nullptr;
  if (info == nullptr) return EInvalidState;
  static DetailLine lines[4];
  for (DetailLine& l : lines) l.n = 0, l.text[0] = 0;
  const MByte box = info->Mailbox;
  UCS2 number[22] = {};
  (void)FS_GetPhoneNumber(info, number, 21);
  if (box == MAILBOX_INBOX || box == MAILBOX_OUTBOX) lines[0].Add(GetResourceString(box == MAILBOX_INBOX ? 122 : 123));
  lines[0].Add(number);
  TIME_STAMP t{};
  TM_ConvertTimeStamp(&t, info->Time);
  lines[1].Add(GetResourceString(box == MAILBOX_INBOX ? 124 : box == MAILBOX_OUTBOX ? 125 : 112));
  lines[1].AddNumber(t.day);
  lines[1].Add(" ");
  lines[1].Add(t.month >= 1 && t.month <= 12 ? MonthMnemonicsArray[t.month - 1] : "");
  lines[1].Add(" ");
  lines[1].Add2(t.hour);
  lines[1].Add(":");
  lines[1].Add2(t.minute);
  lines[2].AddNumber(info->Kind == FS_KIND_SINGLE || info->Total == 0 ? 1u : (MUint)info->Total);
  lines[2].Add(GetResourceString(126));
  UCS2 centre[22] = {};
  (void)FS_GetSMSCNumber(info, centre, 21);
  lines[3].Add(GetResourceString(127));
  lines[3].Add(centre);
  const UCS2* texts[4] = {lines[0].text, lines[1].text, lines[2].text, lines[3].text};
  return ShowMessage(121, texts, 4);
}

// ---- The message options: delete --------------------------------------------------

namespace {

MByte gDeleteAnswer;
enum : MByte { DELETE_ASKING = 1 };

}  // namespace

ESTATUS DeleteMessage(Node* node, u32, u32 record, u32) {
  const Envelope* e = rtk_U32ToPtr<const Envelope>(record);
  FileInfo* info = e != nullptr ? reinterpret_cast<FileInfo*>(e->word[0]) : nullptr;
  if (node->phase == 0) {
    // Only a stored message can be deleted.
    if (info == nullptr) return EInvalidState;
    gDeleteAnswer = 0;
    const ESTATUS r = DeleteMessageConfirm(&gDeleteAnswer, (u16)(info->Reference + 1));
    if (r == ENoError) node->phase = DELETE_ASKING;
    return r;
  }
  node->phase = 0;
  const MByte answer = gDeleteAnswer;
  gDeleteAnswer = 0;
  if (answer != DLG_YES || info == nullptr) return ENoError;
  // The parts go; back to the list, built again from the store (an empty
  // one goes at once with its dialog).
  const u32 box = info->Mailbox == MAILBOX_OUTBOX ? OUTBOX_ROW : INBOX_ROW;
  ESTATUS r = FS_DeleteAllSMSParts(info);
  if (r != ENoError) return ErrorHandler(r);
  if (FindByID(box, Navigator_Foreground()) != nullptr)
    (void)Navigator_PopTo(box);
  else
    (void)Navigator_Pop(2);  // the options and the viewer
  // An emptied list has gone with its own dialog, which says enough.
  const Node* top = Navigator_Foreground();
  if (top != nullptr && top->kind == NK_DIALOG) return ENoError;
  return DeleteMessageAcknowledge();
}

// ---- The message options: the focused object's text and details ---------------------

namespace {

// The focused object of the viewer or editor below `node`, when it is of `type`.
const TagParams* FocusedOfType(Node* node, MByte type, u32 index) {
  Node* viewer = FindEditorNode(node);
  NATIVEOBJECT focus{};
  if (viewer == nullptr || index != 0 || Editor_GetFocusObject(viewer, &focus) != ENoError) return nullptr;
  if (!focus.valid || focus.type != type || focus.params == nullptr) return nullptr;
  return focus.params;
}

// A new zero-terminated copy of `n` characters.
UCS2* CopyChars(const UCS2* text, u32 n) {
  auto* s = static_cast<UCS2*>(MemMgr_Allocate((n + 1) * sizeof(UCS2)));
  if (s == nullptr) return nullptr;
  if (n != 0) MEM_CPY(s, text, n * sizeof(UCS2));
  s[n] = 0;
  return s;
}

ESTATUS ShowOne(u32 title, UCS2* text) {
  const UCS2* texts[1] = {text};
  const ESTATUS r = ShowMessage(title, texts, 1);
  MemMgr_Deallocate(text);
  return r;
}

}  // namespace

ESTATUS ExtractTextAndDisplayResult(Node* node, u32 title, MByte type) {
  const TagParams* p = FocusedOfType(node, type, 0);
  if (p == nullptr) return EInvalidState;
  if (p->FText.pData == nullptr || p->FText.Length == 0 || GetResourceString(title) == nullptr) return EUnknownError;
  UCS2* text = CopyChars(p->FText.pData, p->FText.Length);
  if (text == nullptr) return EOutOfMemory;
  return ShowOne(title, text);
}

ESTATUS CallPhoneNumber(Node* node, u32, u32, u32) { return ExtractTextAndDisplayResult(node, 102, NT_PHONENUMBER); }
ESTATUS SavePhoneNumber(Node* node, u32, u32, u32) { return ExtractTextAndDisplayResult(node, 103, NT_PHONENUMBER); }
ESTATUS SendEmailTo(Node* node, u32, u32, u32) { return ExtractTextAndDisplayResult(node, 104, NT_EMAIL); }
ESTATUS LaunchURL(Node* node, u32, u32, u32) { return ExtractTextAndDisplayResult(node, 105, NT_URL); }

ESTATUS SaveObject(Node* node, u32 index, MByte type, u32 title, UCS2* (*details)(const MByte*, u32)) {
  const TagParams* p = FocusedOfType(node, type, index);
  if (p == nullptr) return EInvalidState;
  UCS2* text = details(p->Bin.BlobData, p->Bin.BlobLength);
  if (text == nullptr) return EUnknownError;
  return ShowOne(title, text);
}

ESTATUS SaveVCard(Node* node, u32 index, u32, u32) { return SaveObject(node, index, NT_VCARD, 223, GetVCardDetails); }
ESTATUS SaveVCal(Node* node, u32 index, u32, u32) { return SaveObject(node, index, NT_VCALENDAR, 224, GetVCalDetails); }

// ---- Creating a message -------------------------------------------------------------

ESTATUS DoCreateMessage(Node* node, u32 id, u32, u32) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  // The menu keeps the new message's envelope until the editor returns.
  Envelope_Delete(m->opened);
  m->opened = nullptr;
  if (node->phase != 0) {
    node->phase = 0;
    return ENoError;
  }
  Envelope* e = Envelope_New();
  EMSTagOps* q = nullptr;
  if (e == nullptr || TagQueue_Create(&q) != ENoError) {
    Envelope_Delete(e);
    return ErrorHandler(EOutOfMemory);
  }
  e->word[ENV_MESSAGE] = reinterpret_cast<uintptr_t>(q);
  const ESTATUS r = Navigator_Push(id, reinterpret_cast<MPARAM>(e), 0);
  if (r != ENoError) {
    TagQueue_Destroy(q);
    Envelope_Delete(e);
    return ErrorHandler(r);
  }
  m->opened = e;
  node->phase = 1;
  return ENoError;
}
