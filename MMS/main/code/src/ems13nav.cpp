// Client entry, node model and navigator of the EMS user-interface layer.
#include "emsnav.h"

#include "ems0int.h"
#include "emsedit.h"

// Runs the interface as a stack of nodes linked through previous, with gpForegroundNode on top.
// ClientProcessMessage turns the play, modify and create messages into a tag queue and pushes an
// editor node for it; events it doesn't handle itself go through EngineStateHandler to the top
// node or to the error handler. Navigator_Push builds a node from its constructor and its row in
// nrNodes, and the pop functions unlink a node before deleting it. gEngineState follows the node
// on top and is 0 while nothing is active. ClientInitApplication has to come first, since it sets
// up the heap that the tag queues are allocated from.
MByte gNodeRedrawAllowed = 1;
// Index into EngineStateHandler. 0 means inactive; push and Navigator_Pop copy it from the top
// node, and SetNextState moves it by event.
MByte gEngineState;
MByte gLastError;
// 0xFFFF stands for no key yet. DL_HandleKeyPress in the draw layer compares each new key with it.
u32 LastKeyID = 0xFFFF;
u32 g_dwSystemFlags;
u32 g_dwRuntimeFlags;
// The queue last given to PushEditor. It goes back to null when the push fails, because the queue
// is destroyed then.
EMSTagOps* ptag_info;
// Static because its address is passed to the new node's Initialise; word[1] holds the tag queue
// pointer as an integer.
Envelope MUEnvelope;

// The constructors by kind.
NodeNewFn Node_News[NK_KINDS] = {nullptr,    Portal_New, Proxy_New,       Menu_New,     Dialog_New, TextBox_New,
                                 Editor_New, Gallery_New, AddressBook_New, Progress_New, Preview_New, Mailbox_New};

// Three pairs of text id and action, for soft key positions 1, 2 and 3. Action 0 leaves the key
// disabled, as in the pair 23, 0.
#define KEYS(a, b, c, d, e, f) {{a, b}, {c, d}, {e, f}}
// A row's index in nrNodes is its node id, so rows can't be moved or removed without changing the
// ids used elsewhere. For example, the text box row has action parameter 39, and row 39 is the
// address book. An empty row keeps its place in the numbering, and NK_NONE makes Navigator_Push
// refuse it.
#define NONE_ROW {NK_NONE, 0, KEYS(23, 0, 23, 0, 23, 0), Node_NoAction, 0, 0, Node_NoInitialise}
// The null initialiser has a second effect: Node_Load also clears Terminate for such a row, so a
// node that was never initialised isn't terminated either.
#define MENU_ROW(sub) {NK_MENU, sub, KEYS(26, 1, 23, 0, 29, 3), Node_NoAction, 0, 1, nullptr}
#define MENU_INIT_ROW(sub) {NK_MENU, sub, KEYS(26, 1, 23, 0, 29, 3), Node_NoAction, 0, 1, Menu_Initialise}
#define GALLERY_ROW(sub, t, a) {NK_GALLERY, sub, KEYS(26, 1, 23, 0, t, a), Node_NoAction, 0, 1, nullptr}
// The initialisers, the text box's and the edit mode's actions belong to
// kinds not built yet: their rows carry none until then.
const NodeResource nrNodes[NODE_ROWS] = {
    NONE_ROW,
    {NK_PORTAL, 0, KEYS(23, 0, 23, 0, 23, 0), Node_NoAction, 0, 1, nullptr},
    {NK_PROXY, 1, KEYS(23, 0, 23, 0, 23, 0), Node_NoAction, 0, 1, nullptr},
    {NK_DIALOG, 1, KEYS(23, 0, 23, 0, 23, 0), Node_NoAction, 0, 1, Dialog_Initialise},
    {NK_TEXTBOX, 1, KEYS(24, 5, 27, 2, 33, 14), TextBox_LaunchAddressBook, 39, 1, TextBox_Initialise},
    MENU_ROW(1),
    {NK_MENU, 2, KEYS(26, 1, 23, 0, 29, 3), Node_NoAction, 0, 1, MediaLibrary_Initialise},
    {NK_MAILBOX, 3, KEYS(26, 1, 23, 0, 28, 12), Node_NoAction, 0, 1, InboxMessages_Initialise},
    {NK_MAILBOX, 4, KEYS(26, 1, 23, 0, 28, 12), Node_NoAction, 0, 1, OutboxMessages_Initialise},
    {NK_MAILBOX, 5, KEYS(26, 1, 30, 10, 31, 11), Node_NoAction, 0, 1, DraftMessages_Initialise},
    {NK_MENU, 6, KEYS(26, 1, 23, 0, 29, 3), Node_NoAction, 0, 1, MessageOptions_Initialise},
    {NK_MENU, 7, KEYS(26, 1, 23, 0, 29, 3), Node_NoAction, 0, 1, EditorMenu_Initialise},
    {NK_MENU, 8, KEYS(26, 1, 23, 0, 29, 3), Node_NoAction, 0, 1, TextOptions_Initialise},
    MENU_INIT_ROW(9), MENU_INIT_ROW(10), MENU_INIT_ROW(11), MENU_INIT_ROW(12), MENU_INIT_ROW(13), MENU_INIT_ROW(14),
    MENU_INIT_ROW(15),
    MENU_ROW(16), MENU_ROW(17), MENU_ROW(18), MENU_ROW(19),
    {NK_EDITOR, 1, KEYS(26, 1, 27, 2, 23, 0), Node_Push, 10, 1, nullptr},
    {NK_EDITOR, 2, KEYS(26, 1, 27, 2, 30, 10), Node_Push, EDITOR_MENU_ROW, 1, nullptr},
    GALLERY_ROW(1, 30, 10), GALLERY_ROW(2, 30, 10), GALLERY_ROW(3, 30, 10),
    GALLERY_ROW(4, 29, 3),
    GALLERY_ROW(5, 32, 13), GALLERY_ROW(6, 32, 13), GALLERY_ROW(7, 32, 13),
    GALLERY_ROW(8, 29, 3), GALLERY_ROW(9, 29, 3), GALLERY_ROW(10, 29, 3), GALLERY_ROW(11, 29, 3),
    GALLERY_ROW(12, 29, 3), GALLERY_ROW(13, 29, 3),
    {NK_ADDRESSBOOK, 1, KEYS(26, 1, 23, 0, 29, 3), Node_NoAction, 0, 1, AddressBook_Initialise},
    {NK_PROGRESS, 1, KEYS(23, 0, 23, 0, 23, 0), Node_NoAction, 0, 1, Progress_Initialise},
    {NK_PREVIEW, 1, KEYS(26, 1, 23, 0, 23, 0), Node_NoAction, 0, 1, nullptr},
    {NK_PREVIEW, 2, KEYS(26, 1, 23, 0, 23, 0), Node_NoAction, 0, 1, nullptr},
    {NK_PREVIEW, 3, KEYS(26, 1, 23, 0, 23, 0), Node_NoAction, 0, 1, nullptr},
    MENU_ROW(20),
    NONE_ROW,
    NONE_ROW,
};
#undef KEYS
#undef NONE_ROW
#undef MENU_ROW
#undef MENU_INIT_ROW
#undef GALLERY_ROW

namespace {

// 2 while the client holds the display, 1 after Node_StoreContext has given it up.
MByte fcController;
Node* gpForegroundNode;

// Bits of g_dwRuntimeFlags, so the values are 1 and 64.
enum : u32 { RT_ERROR_STATE = 1u << 0, RT_NEW_MESSAGE = 1u << 6 };
enum : MByte { ENGINE_STATES = 13, ENGINE_ERROR = 12 };

// The node isn't touched after its Procedure returns, so this step still holds if the procedure
// pops its own node.
ESTATUS HandleEngineNode(u32 eventId, u32 eventType, MPARAM param) {
  Node* n = gpForegroundNode;
  if (n == nullptr) return EInvalidState;
  return n->Procedure(n, eventId, eventType, param);
}
ESTATUS HandleEngineErrorEntry(u32 eventId, u32 eventType, MPARAM) { return HandleEngineError(eventId, eventType); }

typedef ESTATUS (*EngineHandler)(u32, u32, MPARAM);
// Indexed by gEngineState. Slot 0 is null and there are 13 slots, so ClientProcessMessage refuses
// 0 and anything from 13 up before it indexes. Slot 12 is the error state.
const EngineHandler EngineStateHandler[ENGINE_STATES] = {
    nullptr,          HandleEngineNode, HandleEngineNode, HandleEngineNode,      HandleEngineNode,
    HandleEngineNode, HandleEngineNode, HandleEngineNode, HandleEngineNode,      HandleEngineNode,
    HandleEngineNode, HandleEngineNode, HandleEngineErrorEntry,
};

ESTATUS Post(u32 eventId, u32 eventType, u32 param) { return DevicePostMessage(eventId, eventType, param); }

// The parse result moves into a new tag queue; gHeadTOp no longer owns it.
ESTATUS TakeParse(EMSTagOps** out) {
  EMSTagOps* q = nullptr;
  const ESTATUS r = TagQueue_Create(&q);
  // Without a queue to take it, the parse result is freed here, so gHeadTOp ends up empty on both
  // paths.
  if (r != ENoError) {
    DestroyEMSTagOps(&gHeadTOp);
    ResetEMSTagOps(&gHeadTOp);
    return r;
  }
  *q = gHeadTOp;
  // TagQueue_Destroy follows next, so the copied link must be cut for the queue to stand alone.
  q->next = nullptr;
  // Reset and not destroy: the text and the list now belong to q, and destroying them here would
  // leave q with dangling pointers.
  ResetEMSTagOps(&gHeadTOp);
  *out = q;
  return ENoError;
}

ESTATUS Parse(const PLAYMSG* msg) {
  if (msg == nullptr) return ENullsForbidden;
  // The pointer is needed for the call but not used afterwards; the result is picked up from
  // gHeadTOp by TakeParse.
  EMSTagOps* ops = nullptr;
  const ESTATUS r = EMSParser_ParseFromPDUArray(msg->ppTpdu, msg->Total, &ops);
  if (r != ENoError) {
    // What the parse had made goes with its failure.
    DestroyEMSTagOps(&gHeadTOp);
    ResetEMSTagOps(&gHeadTOp);
  }
  return r;
}

// The message into the editor node of `id`, as the entry's envelope.
}  // namespace

// On success the caller owns the queue and releases it with TagQueue_Destroy. On failure *out
// stays null.
ESTATUS Client_ParseMessage(const PLAYMSG* msg, EMSTagOps** out) {
  *out = nullptr;
  const ESTATUS r = Parse(msg);
  return r != ENoError ? r : TakeParse(out);
}

namespace {

// Takes over the queue whatever the outcome: the caller must not use or free it after a failure,
// because it is already destroyed by then.
ESTATUS PushEditor(u32 id, EMSTagOps* queue) {
  // The globals and the envelope are filled before the push because Initialise runs inside
  // Navigator_Push and gets the envelope's address.
  ptag_info = queue;
  MUEnvelope = Envelope{};
  MUEnvelope.word[1] = reinterpret_cast<uintptr_t>(queue);
  DL_GetClientRectAtOrigin(&AvailableRect);
  DeviceClearOffscreenBuffer();
  DeviceRefreshScreen();
  const ESTATUS r = Navigator_Push(id, reinterpret_cast<MPARAM>(&MUEnvelope), 0);
  if (r != ENoError) {
    // No node took the message: it goes rather than stay unowned.
    TagQueue_Destroy(queue);
    ptag_info = nullptr;
    MUEnvelope = Envelope{};
  }
  Navigator_SetController(2);
  DeviceDrawScrollbarUpdate(FORCE_UPDATE_SCROLLBAR);
  return r;
}

// Counts each 10 and each 13, so a CR LF pair adds 2. Once DeviceLimitParagraphs answers true for
// the count so far, further breaks are turned into spaces in the text itself and not counted. The
// caller checks that VanillaText isn't null.
void CountParagraphs(EMSTagOps* ops) {
  MUint paragraphs = 0;
  for (MUint k = 0; k < ops->VTextLen; k++) {
    UCS2& c = ops->VanillaText[k];
    if (c != 10 && c != 13) continue;
    if (DeviceLimitParagraphs(paragraphs))
      c = 32;
    else
      paragraphs++;
  }
  ops->ParagraphCount = (u16)paragraphs;
}

}  // namespace

// ---- Client entry ---------------------------------------------------------------

ESTATUS ClientInitApplication(u32, u32, u32, u32, u32 heapSize, void* heapArea) {
  // Statics and navigator are reset by plain assignment, without freeing, which fits a start where
  // the heap isn't set up yet. A second call would drop nodes and queues without deleting them.
  InitialiseStaticData();
  Navigator_Initialise();
  return MemMgr_Initialise(heapArea, heapSize) ? ENoError : ECriticalError;
}

ESTATUS ClientProcessMessage(u32 eventId, u32 eventType, MPARAM param) {
  switch (eventId) {
    case MU_PlayMessage: {
      ESTATUS r = Parse(reinterpret_cast<const PLAYMSG*>(param));
      if (r != ENoError) return r;
      EMSTagOps* q = nullptr;
      if ((r = TakeParse(&q)) != ENoError) return r;
      return PushEditor(NODE_VIEWER, q);
    }
    case MU_ModifyMsg: {
      ESTATUS r = Parse(reinterpret_cast<const PLAYMSG*>(param));
      if (r != ENoError) return r;
      // Conversion and counting work on gHeadTOp, so they must come before TakeParse empties it.
      // The count comes second and so sees the converted text.
      if (DeviceGetDataCodingScheme() == EGsm7 && gHeadTOp.VanillaText != nullptr)
        DeviceConvertToGSM7(gHeadTOp.VanillaText, gHeadTOp.VTextLen);
      if (gHeadTOp.VanillaText != nullptr) CountParagraphs(&gHeadTOp);
      EMSTagOps* q = nullptr;
      if ((r = TakeParse(&q)) != ENoError) return r;
      return PushEditor(NODE_EDITOR, q);
    }
    // Starts the editor on an empty queue; there is no message to parse.
    case MU_Create: {
      EMSTagOps* q = nullptr;
      const ESTATUS r = TagQueue_Create(&q);
      if (r != ENoError) return r;
      return PushEditor(NODE_EDITOR, q);
    }
    // Parses just to read one flag: no node is pushed, and the queue is destroyed once the flag
    // has been copied out.
    case MU_HasUPI: {
      UPIMSG* u = reinterpret_cast<UPIMSG*>(param);
      if (u == nullptr) return ENullsForbidden;
      ESTATUS r = Parse(&u->msg);
      if (r != ENoError) return r;
      EMSTagOps* q = nullptr;
      if ((r = TakeParse(&q)) != ENoError) return r;
      u->upi = q->UPIPresent;
      TagQueue_Destroy(q);
      return ENoError;
    }
    // Answers 0 here while inactive. In any other state the question goes on to the state's
    // handler like an ordinary event.
    case MU_ClientActive:
      if (gEngineState == 0) {
        MBool* answer = reinterpret_cast<MBool*>(param);
        if (answer != nullptr) *answer = 0;
        return ENoError;
      }
      break;
    default:
      break;
  }
  if (gEngineState == 0 || gEngineState >= ENGINE_STATES) return EInvalidState;
  return EngineStateHandler[gEngineState](eventId, eventType, param);
}

// ---- Navigator --------------------------------------------------------------------

void Navigator_Initialise() {
  fcController = 2;
  gpForegroundNode = nullptr;
}
Node* Navigator_Foreground() { return gpForegroundNode; }
void Navigator_SetController(MByte value) { fcController = value; }
MByte Navigator_GetController() { return fcController; }
// Values above 2 are reported as 0, so a stored 3 reads as 0 here but as 3 from
// Navigator_GetController.
MByte GetController() { return fcController <= 2 ? fcController : 0; }
MBool Navigator_IsClientActive() { return fcController == 2; }

// Construct, load, initialise, then link. Up to the link a failure deletes the new node and leaves
// the stack as it was.
ESTATUS Navigator_Push(u32 id, MPARAM p1, MPARAM p2) {
  // Nothing can be pushed over a dialog; it has to be popped first.
  if (gpForegroundNode != nullptr && gpForegroundNode->kind == NK_DIALOG) return ECriticalError;
  if (id >= NODE_ROWS) return EBadArgument;
  const MByte k = nrNodes[id].constructor;
  if (k == NK_NONE || k >= NK_KINDS || Node_News[k] == nullptr) return ECriticalError;
  Node* node = nullptr;
  ESTATUS r = Node_News[k](&node);
  if (r != ENoError) return r;
  // A constructor that answers success without a node goes no further.
  if (node == nullptr) return ECriticalError;
  // Load comes before Initialise because Node_Load is what copies the row's Initialise into the
  // node. Until then Node_Setup leaves Node_NoInitialise there, which fails.
  if ((r = node->Load(node, id)) != ENoError) {
    node->Delete(node);
    return r;
  }
  if (node->Initialise != nullptr && (r = node->Initialise(node, p1, p2)) != ENoError) {
    node->Delete(node);
    return r;
  }
  // The old node hears of its deactivation just before the link, so a failed load or initialise
  // doesn't disturb it.
  if (gpForegroundNode != nullptr)
    (void)gpForegroundNode->Procedure(gpForegroundNode, EBNX_ClientEvent, EBNX_Type_Deactivate, 0);
  // The Activate event posted below carries 1 for a fresh push; pops and Node_RestoreContext post
  // it with 0.
  node->previous = gpForegroundNode;
  gpForegroundNode = node;
  gEngineState = node->engineState;
  (void)Post(EBNX_ClientEvent, EBNX_Type_Activate, 1);
  return ENoError;
}

// A count larger than the stack empties it and still answers ENoError, with gEngineState at 0.
ESTATUS Navigator_Pop(u32 count) {
  for (u32 k = 0; k < count && gpForegroundNode != nullptr; k++) {
    Node* old = gpForegroundNode;
    // The stack moves on before Terminate and Delete run, so gpForegroundNode doesn't point at the
    // node being freed.
    gpForegroundNode = old->previous;
    gEngineState = gpForegroundNode != nullptr ? gpForegroundNode->engineState : 0;
    if (old->Terminate != nullptr) (void)old->Terminate(old);
    old->Delete(old);
  }
  // Posted once, for the node finally on top. With Navigator_Pop(2) the node in between is removed
  // without being activated.
  if (gpForegroundNode != nullptr) (void)Post(EBNX_ClientEvent, EBNX_Type_Activate, 0);
  return ENoError;
}

ESTATUS Navigator_PopTo(u32 id) {
  // Node 2 is a floor for any target but 1. With ids 1, 2, 5 from the bottom, a search for 10
  // deletes 5, stops at 2 and succeeds, while a search for 1 goes through 2 as well.
  while (gpForegroundNode != nullptr && gpForegroundNode->id != id && (id == 1 || gpForegroundNode->id != 2)) {
    Node* old = gpForegroundNode;
    gpForegroundNode = old->previous;
    if (old->Terminate != nullptr) (void)old->Terminate(old);
    old->Delete(old);
  }
  // A node not on the stack: the stack is empty, the layer inactive, and
  // nothing is activated.
  if (gpForegroundNode == nullptr) {
    gEngineState = 0;
    return EInvalidState;
  }
  (void)Post(EBNX_ClientEvent, EBNX_Type_Activate, 0);
  return ENoError;
}

// ---- Nodes ----------------------------------------------------------------------

ESTATUS Node_Push(Node*, u32 id, u32 p1, u32 p2) { return Navigator_Push(id, p1, p2); }
ESTATUS Node_Pop(Node*, u32 count) { return Navigator_Pop(count); }
ESTATUS Node_PopTo(Node*, u32 id) { return Navigator_PopTo(id); }
ESTATUS Node_CancelLong() { return Navigator_Pop(1); }

// The result of the pop is dropped, so the exit event is posted even if the stack ran empty.
ESTATUS Node_Exit(Node*, u32 param) {
  (void)Navigator_PopTo(1);
  return Post(EBNX_ExitApplication, 0, param);
}

ESTATUS Node_StoreContext(Node*) {
  DeviceReleaseDisplay();
  fcController = 1;
  return ENoError;
}

// Undoes Node_StoreContext. The display is requested before it is cleared, and the Activate event
// follows the clearing, which also resets AvailableRect.
ESTATUS Node_RestoreContext() {
  fcController = 2;
  DeviceRequestDisplay();
  DL_ClearDisplay();
  return Post(EBNX_ClientEvent, EBNX_Type_Activate, 0);
}

// Fallback for events a node doesn't handle itself. Unknown ones answer ENoError and so count as
// handled.
ESTATUS Node_DefaultProcedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  switch (eventId) {
    case EBNX_StoreContext:
      return Node_StoreContext(node);
    case EBNX_RestoreContext:
      return Node_RestoreContext();
    case EBNX_ExitApplication:
      return Node_Exit(node, (u32)param);
    case EBNX_SMSReceived: {
      const SMSReceived* s = reinterpret_cast<const SMSReceived*>(param);
      return s == nullptr ? ENullsForbidden : PDU_ASM_StoreSMSPacket(s->raw, s->rawLen, 1);
    }
    case EBNX_ClientEvent:
      if (eventType == EBNX_Type_CompleteMessage) DeviceSetNewMessageIndication(1);
      return ENoError;
    default:
      return ENoError;
  }
}

// Draws the content and then the soft keys; a content error returns before the keys. node->Draw
// must not be this function, or it would call itself without end.
ESTATUS Node_Draw(Node* node) {
  if (node->Draw != nullptr) {
    const ESTATUS r = node->Draw(node);
    if (r != ENoError) return r;
  }
  ESTATUS first = ENoError;
  // All the keys are drawn even if one fails, and the first error is the one reported.
  for (const Softkey& key : node->softkeys) {
    const ESTATUS r = Softkey_Draw(&key);
    if (first == ENoError) first = r;
  }
  return first;
}

void Node_NoDelete(Node*) {}
ESTATUS Node_NoLoad(Node*, u32) { return ECriticalError; }
ESTATUS Node_NoInitialise(Node*, MPARAM, MPARAM) { return ECriticalError; }
ESTATUS Node_NoTerminate(Node*) { return ECriticalError; }
ESTATUS Node_NoDraw(Node*) { return ECriticalError; }
ESTATUS Node_NoProcedure(Node*, u32, u32, MPARAM) { return ECriticalError; }
ESTATUS Node_NoAction(Node*, u32, u32, u32) { return ECriticalError; }

void Node_Preset(Node* node) {
  node->id = 0;
  node->kind = 0;
  node->subtype = 0;
  for (Softkey& key : node->softkeys) Softkey_Reset(&key);
  Action_Reset(&node->action);
  node->previous = nullptr;
  node->engineState = 0;
  node->popCount = 0;
  node->phase = 0;
  node->Delete = Node_NoDelete;
  node->Load = Node_NoLoad;
  node->Initialise = Node_NoInitialise;
  node->Terminate = Node_NoTerminate;
  node->Draw = Node_NoDraw;
  node->Procedure = Node_NoProcedure;
}

// The preset comes first because it overwrites all the handlers. Initialise isn't among those set
// here; it comes from the row at load time.
void Node_Setup(Node* node, MByte kind, MByte engineState, const NodeHandlers& handlers) {
  Node_Preset(node);
  node->kind = kind;
  node->engineState = engineState;
  node->Delete = handlers.Delete;
  node->Load = handlers.Load;
  node->Terminate = handlers.Terminate;
  node->Draw = handlers.Draw;
  node->Procedure = handlers.Procedure;
}

// For id 4 the keys become 24/5, 27/2 and 33/14 and the action gets parameter 39. A bad id is
// refused before the node is changed.
ESTATUS Node_Load(Node* node, u32 id) {
  if (id >= NODE_ROWS) return EBadArgument;
  const NodeResource& row = nrNodes[id];
  node->id = id;
  node->subtype = row.subtype;
  for (MByte k = 0; k < 3; k++) {
    const ESTATUS r = Softkey_Set(&node->softkeys[k], (MByte)(k + 1), row.keys[k].textId, row.keys[k].action);
    if (r != ENoError) return r;
  }
  (void)Action_Set(&node->action, row.action, row.actionParam, 0, 0);
  node->popCount = row.popCount;
  node->Initialise = row.initialise;
  // Initialise and Terminate go together: with no initialiser, the pop functions find a null
  // Terminate and skip it.
  if (row.initialise == nullptr) node->Terminate = nullptr;
  return ENoError;
}

// Positions count from 1, so position 3 is softkeys[2]. 0 and anything above 3 give null, which
// Node_SetSoftkey reports as EBadArgument.
Softkey* Node_GetSoftkey(Node* node, MUint position) {
  if (position < 1 || position > 3) return nullptr;
  return &node->softkeys[position - 1];
}

ESTATUS Node_SetSoftkey(Node* node, MUint position, u32 textId, MByte action) {
  Softkey* key = Node_GetSoftkey(node, position);
  if (key == nullptr) return EBadArgument;
  return Softkey_Set(key, (MByte)position, textId, action);
}

void Action_Reset(Action* action) { (void)Action_Set(action, Node_NoAction, 0, 0, 0); }

// Answers the address just past the record.
void* Action_Set(Action* action, ActionFn function, u32 p1, u32 p2, u32 p3) {
  action->function = function;
  action->param[0] = p1;
  action->param[1] = p2;
  action->param[2] = p3;
  return action + 1;
}

// ---- Soft keys --------------------------------------------------------------------

void Softkey_Reset(Softkey* key) {
  // Position 0 makes Softkey_Draw skip the key.
  key->position = 0;
  key->textId = 23;
  key->action = 0;
  key->enabled = 0;
}

ESTATUS Softkey_Set(Softkey* key, MByte position, u32 textId, MByte action) {
  key->position = position;
  key->textId = textId;
  key->action = action;
  // A key with action 0 is placed and drawn but disabled: 26, 1 is enabled and 23, 0 isn't.
  key->enabled = position != 0 && action != 0;
  return ENoError;
}

void Softkey_Enable(Softkey* key) {
  if (key->position <= 3) key->enabled = 1;
}
void Softkey_Disable(Softkey* key) {
  if (key->position <= 3) key->enabled = 0;
}

ESTATUS Softkey_Draw(const Softkey* key) {
  if (key->position == 0) return ENoError;
  const bool middle = key->position == 2;
  SoftkeyAttr a{};
  a.x = middle ? 16 : 0;
  a.width = 16;
  a.middle = middle ? 1 : 0;
  a.all = 0xFFFFFFFF;
  a.text = GetResourceString(key->textId);
  a.style = middle ? 0 : 2;
  a.style2 = middle ? 2 : 0;
  // Positions 1, 2, 3 become places 0, 1, 2. The outer two share x, width and styles, so place is
  // what tells them apart.
  a.place = (MByte)(key->position - 1);
  DeviceSetSoftKeyState(&a, key->enabled);
  DeviceDrawSoftKey(&a);
  return ENoError;
}

// ---- Static data and the error state ----------------------------------------------

void InitialiseStaticData() {
  LastKeyID = 0xFFFF;
  gHeadTOp.EMSInfoList = nullptr;
  gHeadTOp.VanillaText = nullptr;
  gHeadTOp.next = nullptr;
  gLastError = 0;
  gEngineState = 0;
  gNodeRedrawAllowed = 1;
}

void ResetStatics() {
  FS_ResetFileInfo();
  (void)DetermineNewMessageIndicator();
  // Cleared last, because DetermineNewMessageIndicator still has to read the new message bit.
  g_dwRuntimeFlags = 0;
}

// The flag works once: it is cleared when read, and the next call asks the file store, which must
// report both files and a nonzero message count. The device's indication is set either way.
MBool DetermineNewMessageIndicator() {
  MBool on = 0;
  if (g_dwRuntimeFlags & RT_NEW_MESSAGE) {
    g_dwRuntimeFlags &= ~RT_NEW_MESSAGE;
    on = 1;
  } else if (FS_HowManyFiles(3, 1) != 0) {
    u16 count = 0;
    on = FS_MessageCountByLocation(1, &count) == ENoError && count != 0;
  }
  DeviceSetNewMessageIndication(on);
  return on;
}

// Not a pure query, since it uses up the new message flag.
MBool CheckNewMessageArrived() { return DetermineNewMessageIndicator(); }

// Some moves depend on the current state: OK leaves only the error state 12, Cancel leaves 4 or
// 12, and success leaves 1. Storing the context or a failed operation leads to 3 from anywhere.
void SetNextState(u32 eventId, u32) {
  switch (eventId) {
    case EBNX_StoreContext:
    case EBNX_OpCompleteFail:
      gEngineState = 3;
      break;
    case EBNX_ExitApplication:
      gEngineState = 2;
      break;
    case EBNX_OK:
      if (gEngineState == ENGINE_ERROR) gEngineState = 3;
      break;
    case EBNX_Cancel:
      if (gEngineState == 4 || gEngineState == ENGINE_ERROR) gEngineState = 3;
      break;
    case EBNX_CancelLong:
      if (gEngineState == 4) gEngineState = 3;
      break;
    case EBNX_OpCompleteSuccess:
      if (gEngineState == 1) gEngineState = 3;
      break;
    case EBNX_InvokeMenu:
      gEngineState = 4;
      break;
    default:
      break;
  }
}

// While the error shows, four events end it and others are swallowed with ENoError. OK and Cancel
// move from 12 to 3 and answer EErrorDialogDismissed, so the caller can tell a dismissal from a
// swallowed event.
ESTATUS HandleEngineError(u32 eventId, u32 eventType) {
  switch (eventId) {
    case EBNX_StoreContext:
    case EBNX_ExitApplication:
    case EBNX_OK:
    case EBNX_Cancel:
      g_dwRuntimeFlags &= ~RT_ERROR_STATE;
      DeviceReleaseDisplay();
      break;
    default:
      return ENoError;
  }
  if (eventId == EBNX_StoreContext) {
    (void)DetermineNewMessageIndicator();
    gLastError = 0;
    SetNextState(EBNX_StoreContext, 0);
    return ENoError;
  }
  if (eventId == EBNX_ExitApplication) {
    gLastError = 0;
    SetNextState(EBNX_ExitApplication, 0);
    (void)Post(EBNX_ClientEvent, EBNX_Type_Terminate, 0);
    return ENoError;
  }
  (void)DetermineNewMessageIndicator();
  SetNextState(eventId, eventType);
  return EErrorDialogDismissed;
}

// ---- Tag queues ---------------------------------------------------------------------

ESTATUS TagQueue_Create(EMSTagOps** out) {
  EMSTagOps* q = static_cast<EMSTagOps*>(MemMgr_Allocate(sizeof(EMSTagOps)));
  if (q == nullptr) return EOutOfMemory;
  ResetEMSTagOps(q);
  *out = q;
  return ENoError;
}

// Frees the tail first by recursion, so the depth equals the queue's length; null ends it.
void TagQueue_Destroy(EMSTagOps* ops) {
  if (ops == nullptr) return;
  TagQueue_Destroy(ops->next);
  MemMgr_Deallocate(ops->VanillaText);
  DestroyTList(ops->EMSInfoList);
  MemMgr_Deallocate(ops);
}
