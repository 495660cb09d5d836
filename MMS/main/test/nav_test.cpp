// The client entry, the node stack and the navigator, with a node kind of
// the test's own in the editor's and the dialog's constructor slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emshost.h"
#include "emsmsgkit.h"
#include "emsedit.h"
#include "emsnav.h"

using namespace emskit;

namespace {

// What the soft keys gave the host.
struct Drawn {
  // Copied when the key is drawn, so a test can still check it after the key's own record has
  // changed.
  SoftkeyAttr attr;
  // The flag from the state call that came before this draw; the state call carries no copy of its
  // own into the list.
  MBool enabled;
};
std::vector<Drawn> g_Keys;
// Holds the flag from DeviceSetSoftKeyState until the next DeviceDrawSoftKey stores it. The
// pairing is right only while the state is set before the key is drawn.
MBool g_Enabled;

// Test kind: every event its procedure sees is logged as "id:event/type/param".
struct Probe {
  // Must stay the first member: the hooks get a Node* and cast it to Probe*, and ProbeDelete frees
  // the block through that same address.
  Node node;
  // Creation number, taken from g_NextTag, by which the log tells one probe from another of the
  // same kind.
  u32 tag;
};
std::vector<std::string> g_Log;
int g_Deleted, g_Terminated;
// Where creating a probe goes wrong. NEW gives an error and no node, NEW_NULL reports success
// without a node, LOAD and INIT refuse once the node exists.
enum Fail { NONE, NEW, NEW_NULL, LOAD, INIT };
Fail g_Fail;
u32 g_NextTag;
// First parameter of the latest Initialise, recorded even when that call is told to fail.
MPARAM g_InitP1;
// Engine state given to the next probe. Tests change it between pushes so that gEngineState shows
// which node it was taken from.
MByte g_State = 7;

// Accepts everything. Event 9 of type 0 with parameter 5, sent to the probe with tag 2, is logged
// as "2:9/0/5".
ESTATUS ProbeProcedure(Node* n, u32 e, u32 t, MPARAM p) {
  g_Log.push_back(std::to_string(reinterpret_cast<Probe*>(n)->tag) + ":" + std::to_string(e) + "/" +
                  std::to_string(t) + "/" + std::to_string(p));
  return ENoError;
}
void ProbeDelete(Node* n) {
  g_Deleted++;
  MemMgr_Deallocate(n);
}
ESTATUS ProbeTerminate(Node*) {
  g_Terminated++;
  return ENoError;
}
ESTATUS ProbeInit(Node*, MPARAM p1, MPARAM) {
  g_InitP1 = p1;
  return g_Fail == INIT ? EOutOfMemory : ENoError;
}
// The hooks are set after Node_Load so that loading the row cannot replace them. A LOAD failure
// returns before that, so such a node has neither the test's Initialise nor its Terminate.
ESTATUS ProbeLoad(Node* n, u32 id) {
  if (g_Fail == LOAD) return EBadArgument;
  const ESTATUS r = Node_Load(n, id);
  n->Initialise = ProbeInit;
  n->Terminate = ProbeTerminate;
  return r;
}
ESTATUS ProbeNew(Node** out) {
  if (g_Fail == NEW) return EOutOfMemory;
  // Leaves *out untouched: a constructor that claims success but delivers nothing, which the
  // navigator must notice by itself.
  if (g_Fail == NEW_NULL) return ENoError;
  Probe* p = static_cast<Probe*>(MemMgr_Allocate(sizeof(Probe)));
  if (p == nullptr) return EOutOfMemory;
  // The preset comes first so that the kind, state and hooks assigned below are the ones that
  // remain.
  Node_Preset(&p->node);
  p->node.kind = NK_EDITOR;
  p->node.engineState = g_State;
  p->node.Delete = ProbeDelete;
  p->node.Load = ProbeLoad;
  p->node.Procedure = ProbeProcedure;
  // Counted only once the allocation has succeeded, so refused creations leave no gaps in the
  // tags.
  p->tag = g_NextTag++;
  *out = &p->node;
  return ENoError;
}
// Builds a probe, then changes its kind and state to a dialog's. Success alone does not prove
// there is a node (see NEW_NULL), hence the pointer test as well.
ESTATUS DialogNew(Node** out) {
  const ESTATUS r = ProbeNew(out);
  if (r == ENoError && *out != nullptr) {
    (*out)->kind = NK_DIALOG;
    (*out)->engineState = 5;
  }
  return r;
}

// Walks from the foreground down the previous links; an empty stack gives 0.
u32 Depth() {
  u32 n = 0;
  for (Node* p = Navigator_Foreground(); p != nullptr; p = p->previous) n++;
  return n;
}
// Needs a foreground node that ProbeNew made; with an empty stack there is nothing to read.
u32 Tag() { return reinterpret_cast<Probe*>(Navigator_Foreground())->tag; }

// Runs the real navigator over probe nodes. The constructor table and the g_ variables are global,
// so SetUp puts them into a known state and TearDown gives the table its real constructors back.
class EmsNav : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    // Lets the host deliver events into the client through the same entry that the tests call
    // directly.
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    Node_News[NK_EDITOR] = ProbeNew;
    Node_News[NK_DIALOG] = DialogNew;
    // The proxy's slot gets the plain probe, so a node pushed from the proxy's row has the proxy's
    // id but the kind NK_EDITOR.
    Node_News[NK_PROXY] = ProbeNew;
    g_Log.clear();
    g_Keys.clear();
    g_Deleted = g_Terminated = 0;
    g_Fail = NONE;
    g_NextTag = 1;
    g_State = 7;
    // Taken last, after the client has set itself up, so that any later difference is memory a
    // test's nodes or messages still hold.
    heapStart_ = MemMgr_BytesInBlocks();
  }
  void TearDown() override {
    // More than any test here stacks, so nodes left behind by a failed ASSERT go as well.
    Navigator_Pop(100);
    // The fixtures further down use the real dialog and proxy, so the probes must not stay in the
    // table.
    Node_News[NK_EDITOR] = Editor_New;
    Node_News[NK_DIALOG] = Dialog_New;
    Node_News[NK_PROXY] = Proxy_New;
    emshost::SetClient(nullptr);
  }
  // The message queue travels as an address in the second word of the envelope. It can be read
  // after a successful push and until TagQueue_Destroy.
  EMSTagOps* Message() { return reinterpret_cast<EMSTagOps*>(MUEnvelope.word[1]); }
  u32 heapStart_ = 0;
};

TEST_F(EmsNav, StartLeavesTheLayerInactiveAndARefusedHeapIsCritical) {
  EXPECT_EQ(gEngineState, 0);
  EXPECT_EQ(LastKeyID, 0xFFFFu);
  EXPECT_EQ(gNodeRedrawAllowed, 1);
  EXPECT_EQ(GetController(), 2);
  EXPECT_TRUE(Navigator_IsClientActive());
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  // A heap of 7 bytes is too small to be taken.
  EXPECT_EQ(ClientInitApplication(0, 0, 0, 0, 7, emshost::HeapArea()), ECriticalError);
}

TEST_F(EmsNav, WithNoNodeOnlyClientActiveIsAnswered) {
  // Starts at 9 so that the expected 0 can only come from the client writing it.
  MBool active = 9;
  EXPECT_EQ(ClientProcessMessage(MU_ClientActive, 0, reinterpret_cast<MPARAM>(&active)), ENoError);
  EXPECT_EQ(active, 0);
  for (u32 e : {0u, 1u, 9u, 14u, 41u, 52u, 63u, 87u}) EXPECT_EQ(ClientProcessMessage(e, 0, 0), EInvalidState) << e;
}

TEST_F(EmsNav, PlayMessageParsesAndPushesTheViewer) {
  // Both parts carry reference 7 and a total of 2; the last argument is the part's own number.
  std::vector<SMS_PACKET> segs = {Deliver(Concat8(7, 2, 1), T("Hello ")), Deliver(Concat8(7, 2, 2), T("world"))};
  SMS_PACKET* ptrs[] = {&segs[0], &segs[1]};
  PLAYMSG m{ptrs, 2};
  // Changes the host's client area beforehand; the 99 has to turn up in AvailableRect, which shows
  // that the area is read again while the message is opened.
  emshost::Rec().client[2] = 99;
  ASSERT_EQ(ClientProcessMessage(MU_PlayMessage, 0, reinterpret_cast<MPARAM>(&m)), ENoError);
  ASSERT_NE(Navigator_Foreground(), nullptr);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
  EXPECT_EQ(Navigator_Foreground()->subtype, 1u);
  EXPECT_EQ(gEngineState, 7);
  // The node is initialised with the address of the global envelope, not with the message itself.
  EXPECT_EQ(g_InitP1, reinterpret_cast<MPARAM>(&MUEnvelope));
  ASSERT_EQ(Message(), ptag_info);
  EXPECT_EQ(VText(ptag_info), T("Hello world"));
  EXPECT_EQ(Ptr(gHeadTOp.VanillaText), nullptr);  // the queue owns the text now
  EXPECT_EQ(AvailableRect.bottomRight.uX, 99);
  EXPECT_EQ(emshost::Rec().clears, 1);
  EXPECT_EQ(emshost::Rec().refreshes, 1);
  EXPECT_EQ(emshost::Rec().scrollbar, std::vector<MByte>{FORCE_UPDATE_SCROLLBAR});
  EXPECT_EQ(GetController(), 2);
  EXPECT_EQ(g_Log, std::vector<std::string>{"1:44/18/1"});  // a push activation
  // The view node's soft keys and action come from its row.
  const Node* n = Navigator_Foreground();
  EXPECT_EQ(n->softkeys[0].textId, 26u);
  EXPECT_EQ(n->softkeys[1].action, 2);
  EXPECT_FALSE(n->softkeys[2].enabled);
  EXPECT_EQ(n->action.function, &Node_Push);
  EXPECT_EQ(n->action.param[0], 10u);
  // The probe ignores the message it was given, so the test has to destroy the queue.
  TagQueue_Destroy(ptag_info);
}

TEST_F(EmsNav, ModifyConvertsToGsmAndTurnsRefusedBreaksIntoSpaces) {
  // 153 line breaks: the host takes 151 paragraphs (it refuses past 150).
  std::u16string text(155, u'\n');
  // The text is 155 characters: this one, the 'a', and line breaks at indexes 2 to 154.
  text[0] = u'\x0105';  // no GSM code
  text[1] = u'a';
  // Split into 60, 60 and 35 characters. In UCS2, 60 characters are 120 octets, which leaves room
  // for the concatenation header in the 140 octets of one message.
  std::vector<SMS_PACKET> segs = {Deliver(Concat8(3, 3, 1), text.substr(0, 60), 0x08),
                                  Deliver(Concat8(3, 3, 2), text.substr(60, 60), 0x08),
                                  Deliver(Concat8(3, 3, 3), text.substr(120), 0x08)};
  SMS_PACKET* ptrs[] = {&segs[0], &segs[1], &segs[2]};
  PLAYMSG m{ptrs, 3};
  emshost::Rec().dcs = EGsm7;
  ASSERT_EQ(ClientProcessMessage(MU_ModifyMsg, 0, reinterpret_cast<MPARAM>(&m)), ENoError);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  const EMSTagOps* q = Message();
  ASSERT_EQ(q->VTextLen, 155);
  EXPECT_EQ(q->VanillaText[0], 32);
  EXPECT_EQ(q->VanillaText[1], 'a');
  // 151 breaks are kept, those at indexes 2 to 152. The two left over, at 153 and 154, have become
  // spaces, so the length is still 155.
  EXPECT_EQ(q->ParagraphCount, 151);
  EXPECT_EQ(q->VanillaText[154], 32);
  EXPECT_EQ(q->VanillaText[153], 32);
  EXPECT_EQ(q->VanillaText[152], 10);
  TagQueue_Destroy(ptag_info);

  // Without the GSM setting the character stays.
  emshost::Rec().dcs = EUnicode;
  // The first editor has to go before the message is opened again. The packets are the same ones,
  // so only the changed dcs can explain the different first character.
  Navigator_Pop(1);
  ASSERT_EQ(ClientProcessMessage(MU_ModifyMsg, 0, reinterpret_cast<MPARAM>(&m)), ENoError);
  EXPECT_EQ(Message()->VanillaText[0], 0x105);
  TagQueue_Destroy(ptag_info);
}

TEST_F(EmsNav, CreatePushesAnEmptyEditorAndHasUpiAnswersTheFlag) {
  ASSERT_EQ(ClientProcessMessage(MU_Create, 0, 0), ENoError);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  // Even an empty message has a queue entry, with no text and no list of elements, and it has to
  // be destroyed like any other.
  EXPECT_EQ(Message()->VTextLen, 0);
  EXPECT_EQ(Ptr(Message()->EMSInfoList), nullptr);
  TagQueue_Destroy(ptag_info);
  Navigator_Pop(1);
  const u32 before = MemMgr_BytesInBlocks();
  // Length 33 is one octet of position plus 32 octets of picture, 16 by 16 dots at one bit each.
  const Bytes pic = Bytes{IEI_SMALLPIC, 33, 0} + Bytes(32, 0x5A);
  for (bool upi : {true, false}) {
    // The UPI element goes before the picture and announces one object after it. The second round
    // sends the picture alone.
    std::vector<SMS_PACKET> segs = {Deliver(upi ? Bytes{IEI_UPI, 1, 1} + pic : pic, T("xy"))};
    SMS_PACKET* ptrs[] = {&segs[0]};
    // The answer field starts at 7, so both a 1 and a 0 must have been written by the client.
    UPIMSG u{{ptrs, 1}, 7};
    ASSERT_EQ(ClientProcessMessage(MU_HasUPI, 0, reinterpret_cast<MPARAM>(&u)), ENoError);
    EXPECT_EQ(u.upi, upi ? 1 : 0);
    // The question only looks: whatever was parsed to answer it is freed before the call returns.
    EXPECT_EQ(MemMgr_BytesInBlocks(), before);
  }
}

TEST_F(EmsNav, APushThatFailsLeavesTheStackAndFreesTheMessage) {
  // One healthy node at the bottom, tag 1, which each failed push below must leave in the
  // foreground.
  ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
  g_Log.clear();
  const u32 before = MemMgr_BytesInBlocks();
  struct Case {
    Fail fail;
    ESTATUS result;
    int deleted;
  };
  // The last column follows from how far creation got. NEW and NEW_NULL made no node, so there is
  // nothing to delete; after LOAD and INIT the node exists and must be deleted exactly once.
  for (const Case& c : {Case{NEW, EOutOfMemory, 0}, Case{NEW_NULL, ECriticalError, 0}, Case{LOAD, EBadArgument, 1},
                        Case{INIT, EOutOfMemory, 1}}) {
    g_Fail = c.fail;
    g_Deleted = 0;
    EXPECT_EQ(ClientProcessMessage(MU_Create, 0, 0), c.result) << c.fail;
    EXPECT_EQ(g_Deleted, c.deleted) << c.fail;
    EXPECT_EQ(Depth(), 1u);
    EXPECT_EQ(Tag(), 1u);
    // The message was parsed before the push failed, so the client has to destroy the queue and
    // clear the global pointer too.
    EXPECT_EQ(ptag_info, nullptr);
    EXPECT_EQ(MemMgr_BytesInBlocks(), before) << c.fail;
  }
  EXPECT_TRUE(g_Log.empty());  // no deactivation
  // A kind not built yet has no constructor.
  Node_News[NK_EDITOR] = nullptr;
  g_Fail = NONE;
  EXPECT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ECriticalError);
  // Row numbers end at NODE_ROWS - 1, so this one is refused as an argument. Row 0 passes that
  // check and fails later with a different result.
  EXPECT_EQ(Navigator_Push(NODE_ROWS, 0, 0), EBadArgument);
  EXPECT_EQ(Navigator_Push(0, 0, 0), ECriticalError);
  EXPECT_EQ(Depth(), 1u);
}

TEST_F(EmsNav, PushDeactivatesPopReactivatesAndNothingGoesOverADialog) {
  ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
  // Differs from the viewer's 7, so the state after the push shows that it was taken from the new
  // node.
  g_State = 4;
  ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
  EXPECT_EQ(gEngineState, 4);
  // The old node is deactivated (type 19) before the new one is activated (type 18).
  EXPECT_EQ(g_Log, (std::vector<std::string>{"1:44/18/1", "1:44/19/0", "2:44/18/1"}));
  ASSERT_EQ(Navigator_Push(3, 0, 0), ENoError);  // the dialog row
  EXPECT_EQ(gEngineState, 5);
  // Refused because the foreground is of kind NK_DIALOG; the depth of 3 shows that the stack was
  // left alone.
  EXPECT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ECriticalError);
  EXPECT_EQ(Depth(), 3u);
  g_Log.clear();
  ASSERT_EQ(Navigator_Pop(1), ENoError);
  EXPECT_EQ(gEngineState, 4);
  // The popped node gets no deactivation. The node uncovered is activated with parameter 0, where
  // a fresh push gives 1.
  EXPECT_EQ(g_Log, std::vector<std::string>{"2:44/18/0"});
  EXPECT_EQ(g_Terminated, 1);
  EXPECT_EQ(g_Deleted, 1);
  // Events go to the foreground's procedure.
  EXPECT_EQ(ClientProcessMessage(9, 0, 5), ENoError);
  EXPECT_EQ(g_Log.back(), "2:9/0/5");
}

TEST_F(EmsNav, PoppingTheLastNodeEmptiesTheStackWithoutActivation) {
  ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
  g_Log.clear();
  EXPECT_EQ(Navigator_Pop(1), ENoError);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  // With no node left to take a state from, the engine state falls back to 0.
  EXPECT_EQ(gEngineState, 0);
  EXPECT_TRUE(g_Log.empty());
  EXPECT_EQ(ClientProcessMessage(9, 0, 0), EInvalidState);
  EXPECT_EQ(MemMgr_BytesInBlocks(), heapStart_);
}

TEST_F(EmsNav, PopToKeepsTheLastPoppedStateAndAMissingNodeEmptiesTheStack) {
  // Each node gets a state of its own, 3, 4 and 7 from the bottom up, so the state left after a
  // pop names its source.
  g_State = 3;
  ASSERT_EQ(Navigator_Push(2, 0, 0), ENoError);  // the proxy's row
  g_State = 4;
  ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
  g_State = 7;
  ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
  g_Log.clear();
  // To node 24: one pop, the state stays the popped editor's.
  EXPECT_EQ(Navigator_PopTo(NODE_VIEWER), ENoError);
  EXPECT_EQ(Depth(), 2u);
  // Unlike Navigator_Pop, which took over the uncovered node's state in the test above, this
  // leaves 7 and not the viewer's 4.
  EXPECT_EQ(gEngineState, 7);
  EXPECT_EQ(g_Log, std::vector<std::string>{"2:44/18/0"});
  // Any other node stops at the proxy.
  EXPECT_EQ(Navigator_PopTo(30), ENoError);
  EXPECT_EQ(Depth(), 1u);
  EXPECT_EQ(Navigator_Foreground()->id, 2u);
  // Only the portal lies below the proxy; without it the stack empties.
  g_Log.clear();
  // The search goes past the proxy and finds no node 1, so every node is popped and the result is
  // an error.
  EXPECT_EQ(Navigator_PopTo(1), EInvalidState);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  EXPECT_EQ(gEngineState, 0);
  EXPECT_TRUE(g_Log.empty());
  EXPECT_EQ(MemMgr_BytesInBlocks(), heapStart_);
}

TEST_F(EmsNav, ContextGoesToTheHostAndBack) {
  ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
  g_Log.clear();
  Node_StoreContext(Navigator_Foreground());
  // Controller 1 is the host and 2 the client; Navigator_IsClientActive follows this value.
  EXPECT_EQ(GetController(), 1);
  EXPECT_FALSE(Navigator_IsClientActive());
  // Changed while the host has the display. Restoring must read the area again, or the client
  // would go on with the old size.
  emshost::Rec().client[3] = 80;
  Node_RestoreContext();
  EXPECT_EQ(GetController(), 2);
  EXPECT_EQ(AvailableRect.bottomRight.uY, 80);
  // Handing over logs nothing; only taking the display back activates the node, with parameter 0
  // as after a pop.
  EXPECT_EQ(g_Log, std::vector<std::string>{"1:44/18/0"});
  // A value that stands for neither side is stored as 0.
  Navigator_SetController(7);
  EXPECT_EQ(GetController(), 0);
  // Exit pops to the portal (none here) and posts the exit with its parameter.
  emshost::Rec().events.clear();
  Node_Exit(nullptr, 4);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  ASSERT_EQ(emshost::Rec().events.size(), 1u);
  EXPECT_EQ(emshost::Rec().events[0].id, EBNX_ExitApplication);
  EXPECT_EQ(emshost::Rec().events[0].param, 4u);
}

TEST_F(EmsNav, SoftkeysTakePositionsOneToThreeAndDrawTheirRecords) {
  // Lives on the test's own stack and is never pushed, so the softkey functions are tried without
  // the navigator.
  Probe p{};
  Node_Preset(&p.node);
  EXPECT_EQ(Node_Load(&p.node, 9), ENoError);
  // Positions count from 1 while the softkeys array counts from 0: position 3 is softkeys[2].
  EXPECT_EQ(Node_GetSoftkey(&p.node, 0), nullptr);
  EXPECT_EQ(Node_GetSoftkey(&p.node, 4), nullptr);
  EXPECT_EQ(Node_SetSoftkey(&p.node, 4, 25, 4), EBadArgument);
  EXPECT_EQ(Node_SetSoftkey(&p.node, 3, 25, 4), ENoError);
  EXPECT_EQ(Node_GetSoftkey(&p.node, 3)->textId, 25u);
  EXPECT_TRUE(Node_GetSoftkey(&p.node, 3)->enabled);
  Node_SetSoftkey(&p.node, 1, 24, 0);  // no action: disabled
  EXPECT_FALSE(Node_GetSoftkey(&p.node, 1)->enabled);
  // Its position, 5, lies outside 1 to 3, so enabling it has no effect.
  Softkey outside{5, 23, 1, 0};
  Softkey_Enable(&outside);
  EXPECT_FALSE(outside.enabled);
  // A node without a Draw is not an error: its three keys are still drawn.
  p.node.Draw = nullptr;
  EXPECT_EQ(Node_Draw(&p.node), ENoError);
  ASSERT_EQ(g_Keys.size(), 3u);
  // The host counts places from 0. Only the middle key differs: it starts at 16 instead of 0, and
  // its two style values are swapped.
  for (MByte k = 0; k < 3; k++) {
    const SoftkeyAttr& a = g_Keys[k].attr;
    EXPECT_EQ(a.place, k);
    EXPECT_EQ(a.x, k == 1 ? 16u : 0u);
    EXPECT_EQ(a.width, 16u);
    EXPECT_EQ(a.middle, k == 1 ? 1 : 0);
    EXPECT_EQ(a.style, k == 1 ? 0 : 2);
    EXPECT_EQ(a.style2, k == 1 ? 2 : 0);
    EXPECT_EQ(a.all, 0xFFFFFFFFu);
  }
  // Off because position 1 was given action 0 above, while position 3 was given action 4.
  EXPECT_EQ(g_Keys[0].enabled, 0);
  EXPECT_EQ(g_Keys[1].enabled, 1);  // 30/10 of the drafts row
  EXPECT_EQ(g_Keys[2].enabled, 1);
  // A key without position draws nothing; a failing Draw stops before the keys.
  g_Keys.clear();
  Softkey none{};
  Softkey_Reset(&none);
  Softkey_Draw(&none);
  // This Draw reports ECriticalError, which Node_Draw passes on before it reaches the keys.
  p.node.Draw = Node_NoDraw;
  EXPECT_EQ(Node_Draw(&p.node), ECriticalError);
  EXPECT_TRUE(g_Keys.empty());
}

TEST_F(EmsNav, TheErrorStateAndTheNextState) {
  struct Case {
    u32 event;
    MByte from, to;
  };
  // Each row is event, state before, state after. Event 52 ends state 12 but leaves 4, event 54
  // does the reverse, and 53 ends both; state 7 is touched by none of them.
  for (const Case& c : {Case{0, 9, 9}, Case{1, 9, 3}, Case{64, 9, 3}, Case{3, 9, 2}, Case{52, 12, 3}, Case{52, 4, 4},
                        Case{53, 4, 3}, Case{53, 12, 3}, Case{53, 7, 7}, Case{54, 4, 3}, Case{54, 12, 12},
                        Case{63, 1, 3}, Case{63, 2, 2}, Case{65, 9, 4}, Case{9, 5, 5}}) {
    gEngineState = c.from;
    SetNextState(c.event, 0);
    EXPECT_EQ(gEngineState, c.to) << c.event << " from " << (int)c.from;
  }
  // In the error state the dialog's keys dismiss it, exit terminates.
  gEngineState = 12;
  g_dwRuntimeFlags = 0x41;
  EXPECT_EQ(ClientProcessMessage(EBNX_OK, 0, 0), EErrorDialogDismissed);
  EXPECT_EQ(gEngineState, 3);
  EXPECT_EQ(g_dwRuntimeFlags, 0u);  // the error bit and the shown new-message bit
  gEngineState = 12;
  emshost::Rec().events.clear();
  EXPECT_EQ(ClientProcessMessage(EBNX_ExitApplication, 0, 0), ENoError);
  EXPECT_EQ(gEngineState, 2);
  ASSERT_FALSE(emshost::Rec().events.empty());
  EXPECT_EQ(emshost::Rec().events[0].type, EBNX_Type_Terminate);
  gEngineState = 12;
  g_dwRuntimeFlags = 1;
  // The stack is empty here, yet the answer is not EInvalidState: in state 12 other events are
  // accepted and dropped, and state and flags stay as they were.
  EXPECT_EQ(ClientProcessMessage(9, 0, 0), ENoError);
  EXPECT_EQ(gEngineState, 12);
  EXPECT_EQ(g_dwRuntimeFlags, 1u);
  // The state was written by hand with no node on the stack, so it is also put back by hand.
  gEngineState = 0;
}

// ---- Portal and proxy ---------------------------------------------------------------

std::vector<const void*> g_Notified;

// Uses the real portal and proxy on the host's store. The store's reads and writes finish later,
// when the host settles, so the tests call Settle wherever the client waits for a completion.
class EmsPortal : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    g_Notified.clear();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    // Names the same heap area that was just given to ClientInitApplication, plus the area for the
    // store.
    start_ = PortalStart{emshost::HeapArea(), emshost::HEAP_SIZE, emshost::StoreArea(), emshost::STORE_SIZE, 0};
  }
  void TearDown() override {
    Navigator_Pop(100);
    // Takes out the probe that the proxy test puts in the menu's slot.
    Node_News[NK_MENU] = nullptr;
    emshost::SetClient(nullptr);
  }
  // The portal pushed and started; the proxy over it.
  void Start() {
    ASSERT_EQ(Navigator_Push(1, 0, 0), ENoError);
    EXPECT_EQ(gEngineState, ENGINE_PORTAL_START);
    // The store is read asynchronously, so a good start answers EAsyncPending. The proxy is pushed
    // only after the completion has been delivered.
    ASSERT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Initialise, reinterpret_cast<MPARAM>(&start_)),
              EAsyncPending);
    ASSERT_EQ(emshost::Settle(), 1);  // the first read (no store file: it fails, the store is blanked)
    ASSERT_NE(Navigator_Foreground(), nullptr);
    ASSERT_EQ(Navigator_Foreground()->kind, NK_PROXY);
    EXPECT_EQ(gEngineState, ENGINE_PROXY);
    EXPECT_EQ(Navigator_Foreground()->previous->engineState, ENGINE_PORTAL);
  }
  PortalStart start_{};
};

TEST_F(EmsPortal, StartBringsTheStoreUpAndExitTakesItDown) {
  Start();
  EXPECT_EQ(GetController(), 2);  // the proxy of subtype 1 keeps the display
  EXPECT_EQ(FS_HowManyFiles(FS_TYPE_SMS, 3), 0);
  // The start may already have written, so the exit is measured against this count and not against
  // zero.
  const int persists = emshost::Rec().persists;
  EXPECT_EQ(ClientProcessMessage(EBNX_ExitApplication, 0, 0), ENoError);
  // The blanked store is written at exit: the portal waits for that write.
  ASSERT_EQ(emshost::Rec().persists, persists + 1);
  // The proxy is gone but the portal stays until the completion arrives; only then does it pop
  // itself and leave the stack empty.
  ASSERT_NE(Navigator_Foreground(), nullptr);
  EXPECT_EQ(Navigator_Foreground()->kind, NK_PORTAL);
  EXPECT_EQ(emshost::Settle(), 1);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  EXPECT_EQ(gEngineState, 0);
  EXPECT_EQ(ClientProcessMessage(9, 0, 0), EInvalidState);
}

TEST_F(EmsPortal, ExitBeforeTheStartTerminatesAndABadStartIsCritical) {
  ASSERT_EQ(Navigator_Push(1, 0, 0), ENoError);
  // Nothing has been started, so there is no write to wait for and the client ends at once.
  EXPECT_EQ(ClientProcessMessage(EBNX_ExitApplication, 0, 0), EClientTerminated);
  // A fresh copy for each case, so that only one field is wrong at a time.
  PortalStart bad = start_;
  bad.storeSize = 3;
  EXPECT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Initialise, reinterpret_cast<MPARAM>(&bad)),
            ECriticalError);
  bad = start_;
  bad.heapSize = 7;
  EXPECT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Initialise, reinterpret_cast<MPARAM>(&bad)),
            ECriticalError);
  // A completion with no read under way.
  EXPECT_EQ(ClientProcessMessage(EBNX_OpCompleteSuccess, 0, 0), ECriticalError);
}

TEST_F(EmsPortal, TheProxyStoresReceivedMessagesAndHandsControlOver) {
  Start();
  // A received DELIVER goes to the inbox.
  const std::vector<MByte> sca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  // 12 counts the sender's digits, which fill six octets. The coding 0x04 is 8-bit data, so the
  // length 2 counts the octets of "hi" directly.
  std::vector<MByte> tpdu = {0x04, 12, 0x91, 0x44, 0x21, 0x43, 0x65, 0x87, 0x09, 0x00, 0x04,
                             0x62, 0x21, 0x51, 0x32, 0x54, 0x00, 0x00, 2, 'h', 'i'};
  SMSReceived m{{sca.data(), tpdu.data()}, {(u32)sca.size(), (u32)tpdu.size()}};
  ASSERT_EQ(ClientProcessMessage(EBNX_SMSReceived, 0, reinterpret_cast<MPARAM>(&m)), ENoError);
  u16 n = 0;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListSMS(1, &n, &list), ENoError);
  EXPECT_EQ(n, 1);
  // The list is allocated for the caller, who has to free it.
  MemMgr_Deallocate(list);
  // The 12 octets left end just after the first of the seven time stamp octets. Shrinking does not
  // move the vector's data, so only the length in m has to be updated.
  tpdu.resize(12);  // cut short: refused
  m.rawLen[1] = (u32)tpdu.size();
  EXPECT_EQ(ClientProcessMessage(EBNX_SMSReceived, 0, reinterpret_cast<MPARAM>(&m)), EBadPDU);

  // Kind 3 opens the first menu with the incoming and result records.
  Node_News[NK_MENU] = ProbeNew;
  g_Log.clear();
  g_NextTag = 5;
  CCD change{3, 9, nullptr, 0};
  ASSERT_EQ(ClientProcessMessage(EBNX_ChangeControl, 0, reinterpret_cast<MPARAM>(&change)), ENoError);
  EXPECT_EQ(Navigator_Foreground()->id, 5u);
  auto* proxy = reinterpret_cast<ProxyNode*>(Navigator_Foreground()->previous);
  // The menu gets a pointer into the proxy node. It stays valid because the proxy lies beneath the
  // menu and outlives it.
  EXPECT_EQ(g_InitP1, reinterpret_cast<MPARAM>(&proxy->incoming));
  EXPECT_EQ(proxy->incoming.value, 9);
  EXPECT_EQ(proxy->result.kind, 6);
  // Back from the menu: the proxy gives the display to the host with its result.
  Navigator_Pop(1);
  EXPECT_EQ(GetController(), 1);
  ASSERT_FALSE(g_Notified.empty());
  // The record is passed by address, so the test checks that it is the proxy's own result and not
  // a copy.
  EXPECT_EQ(g_Notified.back(), &proxy->result);
  // The reply slot's kind takes the display back and pops the proxy.
  u32 target = 0, source = 0xABCD;
  // The place for the reply has to be set before the reply comes in: the value behind the reply's
  // pointer is copied to it, not the pointer itself.
  proxy->reply.pointer = &target;
  CCD reply{2, 4, &source, 77};
  ASSERT_EQ(ClientProcessMessage(EBNX_ChangeControl, 0, reinterpret_cast<MPARAM>(&reply)), ENoError);
  EXPECT_EQ(GetController(), 2);
  EXPECT_EQ(Navigator_Foreground()->kind, NK_PORTAL);
  EXPECT_EQ(target, 0xABCDu);
}

// ---- Dialogs ---------------------------------------------------------------------------

std::string Narrow(const UCS2* s) {
  // Each unit is cut down to a char, which is enough for the plain ASCII texts here. A null
  // pointer gives an empty string, so a missing text shows up as a failed comparison.
  std::string r;
  for (; s != nullptr && *s; s++) r += (char)*s;
  return r;
}

class EmsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    g_Keys.clear();
    start_ = MemMgr_BytesInBlocks();
  }
  void TearDown() override {
    Navigator_Pop(100);
    emshost::SetClient(nullptr);
  }
  // Gives null when the stack is empty or the foreground is no dialog, so the cast is made only
  // after Dialog_InstanceOf has agreed.
  DialogNode* Top() {
    Node* n = Navigator_Foreground();
    return n != nullptr && Dialog_InstanceOf(n) == ENoError ? reinterpret_cast<DialogNode*>(n) : nullptr;
  }
  u32 start_ = 0;
};

TEST_F(EmsDialog, AConfirmationWritesTheClosingKeysActionAndPopsItself) {
  for (u32 key : {0u, 2u}) {
    // The dialog keeps this address and writes to it on closing, so the variable must live at
    // least as long as the dialog.
    MByte result = 0;
    ASSERT_EQ(DeleteMessageConfirm(&result, 12), ENoError);
    DialogNode* d = Top();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gEngineState, 5);
    EXPECT_EQ(Narrow(d->text), "Delete message(12)");
    ASSERT_EQ(d->lineCount, 1);
    EXPECT_EQ(Narrow(d->lines[0].line->text), "Delete?");
    // Drawn on activation: the title and the line.
    ASSERT_GE(emshost::Rec().texts.size(), 2u);
    EXPECT_EQ(emshost::Rec().texts[0].text, u"Delete message(12)");
    // Nothing goes over a dialog.
    EXPECT_EQ(SavePictureAcknowledge(), ECriticalError);
    // Keys are numbered 0 to 2, left, middle and right; 3 is refused and the dialog stays open.
    EXPECT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 3), ENullsForbidden);
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, key), ENoError);
    EXPECT_EQ(result, key == 0 ? DLG_YES : DLG_NO);
    EXPECT_EQ(Navigator_Foreground(), nullptr);
    EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
    // Otherwise the second round would find the first dialog's title at index 0.
    emshost::Rec().texts.clear();
  }
}

TEST_F(EmsDialog, SoftKeysByType) {
  struct Case {
    MByte type;
    u32 leftText;
    MByte leftAction;
    bool leftOn;
    u32 rightText;
    MByte rightAction;
  };
  // The dialog row's keys are empty (23/0) until the type sets them.
  for (const Case& c : {Case{1, 23, 0, false, 25, 4}, Case{3, 23, 0, false, 25, 4}, Case{5, 23, 0, false, 25, 4},
                        Case{4, 25, 4, true, 24, 5}, Case{6, 26, 1, true, 32, 13}, Case{7, 23, 0, false, 23, 0}}) {
    MByte result = 0;
    ASSERT_EQ(BnxDialog(146, 147, &result, c.type, 0, 0), ENoError);
    const Node* n = Navigator_Foreground();
    EXPECT_EQ(n->softkeys[0].textId, c.leftText) << (int)c.type;
    EXPECT_EQ(n->softkeys[0].action, c.leftAction) << (int)c.type;
    EXPECT_EQ(n->softkeys[0].enabled, c.leftOn ? 1 : 0) << (int)c.type;
    EXPECT_EQ(n->softkeys[2].textId, c.rightText) << (int)c.type;
    EXPECT_EQ(n->softkeys[2].action, c.rightAction) << (int)c.type;
    // A disabled key closes nothing.
    if (!c.leftOn) {
      // The event itself succeeds; it is the missing action that keeps the dialog open.
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 0), ENoError);
      EXPECT_NE(Navigator_Foreground(), nullptr);
    }
    // Type 7 has no working key at either side, so code has to close it; the others are closed
    // here in the same way.
    Navigator_Pop(1);
  }
  EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
}

TEST_F(EmsDialog, AcknowledgementsAndTheErrorDialogFromTheirTexts) {
  ASSERT_EQ(SendMessageAcknowledge(3), ENoError);
  EXPECT_EQ(Narrow(Top()->text), "Send(3)");
  EXPECT_EQ(Narrow(Top()->lines[0].line->text), "Message sent");
  Navigator_Pop(1);
  ASSERT_EQ(EmptyMailBoxDialog(9), ENoError);
  EXPECT_EQ(Narrow(Top()->text), "Drafts");
  EXPECT_EQ(Narrow(Top()->lines[0].line->text), "No drafts");
  Navigator_Pop(1);
  // 24 characters before the closing zero; the dialog line made from them holds 21.
  const UCS2 number[] = {'+', '4', '4', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2',
                         '3', '4', '5', '6', '7', '8', '9', '9', '9', 0};
  MByte result = 0;
  ASSERT_EQ(BnxDialogContainingInfo(148, 117, &result, DLG_CONFIRM, number), ENoError);
  // The number takes a line of its own in addition to the question.
  ASSERT_EQ(Top()->lineCount, 2);
  EXPECT_EQ(Narrow(Top()->lines[0].line->text).size(), 21u);
  EXPECT_EQ(Top()->lines[0].line->glyph, 0x00010005u);
  Navigator_Pop(1);
  EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
  // The error dialog is static: nothing of it is freed.
  ASSERT_EQ(ErrorHandler(15), ENoError);
  EXPECT_EQ(Narrow(Top()->text), "Error");
  EXPECT_EQ(Narrow(Top()->lines[0].line->text), "Message format not supported");
  EXPECT_EQ(Top()->lines[0].line->glyph, 0x00010007u);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
  EXPECT_EQ(Narrow(GetResourceString(25)), "OK");
  EXPECT_EQ(GetResourceString(9999), nullptr);
}

TEST_F(EmsDialog, AllocationFailuresFreeWhatWasMade) {
  // Fills the heap with small blocks until nothing more can be had, so the first attempt fails at
  // its first allocation.
  std::vector<void*> hold;
  while (void* p = MemMgr_Allocate(8)) hold.push_back(p);
  // Free room for some of the pieces only, step by step.
  int refused = 0;
  // Each round gives back one more block, so the dialog gets further before it is refused. It
  // stops at the first success or after twelve rounds.
  for (size_t give = 0; give < 12 && !hold.empty(); give++) {
    MByte result = 0;
    // Measured anew each round, because the blocks given back lower the count.
    const u32 before = MemMgr_BytesInBlocks();
    const ESTATUS r = DeleteMessageConfirm(&result, 7);
    if (r == ENoError) {
      Navigator_Pop(1);
      break;
    }
    EXPECT_EQ(r, EOutOfMemory);
    refused++;
    EXPECT_EQ(Navigator_Foreground(), nullptr);
    EXPECT_EQ(MemMgr_BytesInBlocks(), before) << give;
    MemMgr_Deallocate(hold.back());
    hold.pop_back();
  }
  EXPECT_GE(refused, 3);  // title, array, line and node each refused in turn
  for (void* p : hold) MemMgr_Deallocate(p);
  EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
}

// ---- Progress ----------------------------------------------------------------------------

class EmsProgress : public EmsDialog {
 protected:
  // A chain of n SUBMIT packets of one character each.
  SMS_PACKET_LIST* Chain(int n) {
    SMS_PACKET_LIST* head = nullptr;
    // Built from the last part to the first, each put in front, so the head is 'a' and the parts
    // go out in order.
    for (int k = n - 1; k >= 0; k--) {
      auto* l = static_cast<SMS_PACKET_LIST*>(MemMgr_Allocate(sizeof(SMS_PACKET_LIST)));
      InitialiseSMS_PACKET(&l->SmsPacket);
      // The two lowest bits, 01, mark the packet as a SUBMIT.
      l->SmsPacket.TPDUData.iHeaderByte1 = 0x01;
      l->SmsPacket.TPDUData.iUserDataLength = 1;
      l->SmsPacket.TPDUData.iUserData[0] = (MByte)('a' + k);
      l->next = head;
      head = l;
    }
    return head;
  }
  ESTATUS Send(const char* number, int parts) {
    // One more for the closing zero, which memcpy copies along with the digits.
    const size_t n = std::strlen(number) + 1;
    auto* num = static_cast<MByte*>(MemMgr_Allocate((u32)n));
    std::memcpy(num, number, n);
    data_ = ProgressDataIn_New(Chain(parts), num, 1, 1, 1);
    // Neither success nor failure, so the 0 seen after activation and the final value must both
    // have been written by the node.
    result_ = 9;
    // The node keeps the address of result_. It is a member of the fixture, so it is still there
    // after this helper returns.
    return Navigator_Push(PROGRESS_ROW, reinterpret_cast<MPARAM>(data_), reinterpret_cast<MPARAM>(&result_));
  }
  ProgressDataIn* data_ = nullptr;
  MByte result_ = 0;
};

TEST_F(EmsProgress, ThreePartsEachConfirmedGiveResultOne) {
  ASSERT_EQ(Send("+1234567", 3), ENoError);
  auto& sub = emshost::Rec().submitted;
  ASSERT_EQ(sub.size(), 1u);  // the first on activation
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(emshost::Rec().timerPeriod, 20000u);
  // Each confirmation sends the next part, so two of them bring the count from one to three.
  for (int k = 1; k < 3; k++) ASSERT_EQ(ClientProcessMessage(EBNX_OpCompleteSuccess, 0, 0), ENoError);
  ASSERT_EQ(sub.size(), 3u);
  for (size_t k = 0; k < 3; k++) {
    // SUBMIT: first octet, reference, address length 7, type 145, "1234567".
    ASSERT_GE(sub[k].size(), 8u);
    EXPECT_EQ(sub[k][2], 7);
    EXPECT_EQ(sub[k][3], 145);
    // Digits are packed in swapped pairs: "12" becomes 0x21, and the lone 7 at the end is filled
    // up to 0xF7. Type 145 comes from the leading plus.
    EXPECT_EQ(sub[k][4], 0x21);
    EXPECT_EQ(sub[k][7], 0xF7);
  }
  // All parts are out, but the last one is not yet confirmed, so the node waits.
  EXPECT_NE(Navigator_Foreground(), nullptr);
  ASSERT_EQ(ClientProcessMessage(EBNX_OpCompleteSuccess, 0, 0), ENoError);
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
}

TEST_F(EmsProgress, FailuresSilenceAndBadNumbersEndWithResultZero) {
  // A refused confirmation.
  ASSERT_EQ(Send("1002", 2), ENoError);
  // Without a leading plus the address type is 129.
  EXPECT_EQ(emshost::Rec().submitted.back()[3], 129);
  // The first failure ends the whole send; the second part is not tried.
  EXPECT_EQ(ClientProcessMessage(EBNX_OpCompleteFail, 0, 0), ESendSMSFail);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  // No confirmation within the guard.
  ASSERT_EQ(Send("1002", 2), ENoError);
  EXPECT_EQ(ClientProcessMessage(EBNX_TimerComplete, 0, 24), ENoError);  // another timer
  EXPECT_NE(Navigator_Foreground(), nullptr);
  // The guard timer is number 25. When it expires, silence counts as failure, though the event
  // itself is answered with ENoError.
  EXPECT_EQ(ClientProcessMessage(EBNX_TimerComplete, 0, 25), ENoError);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  // A host that does not take the TPDU, and numbers that do not fit.
  emshost::Rec().refuseSubmit = true;
  // The push still succeeds. The refusal happens during activation, where the node writes its
  // result and pops itself.
  ASSERT_EQ(Send("1002", 1), ENoError);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  EXPECT_EQ(result_, 0);
  emshost::Rec().refuseSubmit = false;
  const size_t before = emshost::Rec().submitted.size();
  // In turn: 21 digits, one more than fits, a letter among the digits, a plus with no digits, and
  // nothing at all.
  for (const char* bad : {"+123456789012345678901", "12a4", "+", ""}) {
    ASSERT_EQ(Send(bad, 1), ENoError);
    EXPECT_EQ(Navigator_Foreground(), nullptr) << bad;
    EXPECT_EQ(result_, 0);
  }
  // Bad numbers are caught before anything reaches the host.
  EXPECT_EQ(emshost::Rec().submitted.size(), before);
  EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
  // Twenty digits fit.
  ProgressDataIn* d = ProgressDataIn_New(Chain(1), nullptr, 0, 1, 0);
  MByte twenty[] = "+12345678901234567890";
  d->number = twenty;
  EXPECT_EQ(ProgressDataIn_SubmitNextSmsTpdu(d), ENoError);
  EXPECT_EQ(ProgressDataIn_SubmitNextSmsTpdu(d), EBadCommand);  // no packet left
  ProgressDataIn_Delete(d);
}

}  // namespace

// Keeps only the address, so a test may compare it but can read the record only while its owner
// still exists.
void DeviceNotify(const void* record) { g_Notified.push_back(record); }

// Joins a copy of the record with the flag from the last state call.
void DeviceDrawSoftKey(const SoftkeyAttr* attr) { g_Keys.push_back({*attr, g_Enabled}); }
void DeviceSetSoftKeyState(const SoftkeyAttr*, MBool enabled) { g_Enabled = enabled; }
