// Menu and mailbox nodes on the test host: moves, the long item's scroll,
// actions on activation, soft keys, opening a message and its delete
// confirmation, and the user-programmable items' save and discard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emshost.h"
#include "emsedit.h"
#include "emsmsgkit.h"
#include "emsnav.h"
#include "rtkgener.h"

using namespace emskit;

namespace {

enum : u32 { ROW_MENU1 = 5, ROW_ALIGN = 13, ROW_MAILBOX = 7, ROW_UPI_PIC = 21, ROW_UPI_ANIM = 22, ROW_UPI_MEL = 23 };

// Log written by Record and cleared in SetUp; tests also clear it to count the actions of a single
// step.
std::vector<std::string> g_Calls;

// Null reads as an empty string, so an item without text can be compared without a null check.
std::u16string Text16(const UCS2* s) { return s != nullptr ? reinterpret_cast<const char16_t*>(s) : u""; }

// Copies size() + 1 units, so the terminator comes along. The text must live in the UI heap
// because the menu that takes the item releases it there.
UCS2* Heap(const std::u16string& s) {
  auto* p = static_cast<UCS2*>(MemMgr_Allocate((u32)(s.size() + 1) * 2));
  std::memcpy(p, s.c_str(), (s.size() + 1) * 2);
  return p;
}

class EmsMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(emshost::StartLayer(), ENoError);
    // Messages the layer sends to its client go straight back into the layer, so an activation
    // requested by a push is handled at once, without a queue.
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    g_Calls.clear();
    // Taken after the layer has started, so that blocks it allocates for itself are not counted as
    // leaks.
    start_ = MemMgr_BytesInBlocks();
  }
  // The pop comes first, because the nodes still on the stack hold heap blocks. Comparing the
  // total with start_ then makes every test in this fixture a leak check.
  void TearDown() override {
    Navigator_Pop(100);
    // A test may have replaced these constructors, and the table outlives the test.
    Node_News[NK_PREVIEW] = Preview_New;
    Node_News[NK_EDITOR] = Editor_New;
    EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
    emshost::SetClient(nullptr);
  }
  // Returns null for a dialog or any other kind, because the cast is valid just for the two kinds
  // laid out as a MenuNode.
  MenuNode* Top() {
    Node* n = Navigator_Foreground();
    return n != nullptr && (n->kind == NK_MENU || n->kind == NK_MAILBOX) ? reinterpret_cast<MenuNode*>(n) : nullptr;
  }
  // An item of the test's own at the end of the foreground menu.
  // The foreground menu emptied of its table's items.
  void Empty() { Menu_RemoveItems(Top()); }
  // The item is zeroed first, so it starts visible and unscrolled. The menu owns it once added,
  // and the returned pointer is good until the menu removes its items. A null fn stands for an
  // action that is not built.
  MenuItem* Add(const std::u16string& text, ActionFn fn = nullptr, u32 param = 0) {
    auto* item = static_cast<MenuItem*>(MemMgr_Allocate(sizeof(MenuItem)));
    std::memset(item, 0, sizeof *item);
    item->text = Heap(text);
    item->glyphs[0] = GLYPH_PRESENT;
    Action_Set(&item->action, fn, param, 0, 0);
    EXPECT_EQ(Menu_AddItem(Top(), item), ENoError);
    return item;
  }
  ESTATUS Key(u32 event) { return ClientProcessMessage(event, 0, 0); }
  u32 start_ = 0;
};

// Logs how many texts had been drawn when the action ran, which lets a test prove the action came
// before drawing. The parameter 1 clears the node's phase; any other value leaves it set.
ESTATUS Record(Node* node, u32 p, u32, u32) {
  g_Calls.push_back("act" + std::to_string(p) + " texts=" + std::to_string(emshost::Rec().texts.size()));
  if (p == 1) node->phase = 0;  // done: the menu may draw
  return ENoError;
}

TEST_F(EmsMenu, MovesWrapBothWaysAndNeverSelectHiddenItems) {
  ASSERT_EQ(Navigator_Push(ROW_ALIGN, 0, 0), ENoError);
  MenuNode* m = Top();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(gEngineState, 4);
  ASSERT_EQ(m->count, 3);
  EXPECT_EQ(m->visible, 3);  // drawn on activation
  struct Step {
    u32 key;
    MByte hide1;
    u16 selected;
  };
  // One continuous walk, each step starting where the last one ended. The first six moves end on
  // item 2; with item 1 hidden, Up from there lands on 0 and Down goes from 0 straight to 2. Left
  // acts as Up and Right as Down.
  const Step steps[] = {
      {EBNX_ScrollDown, 0, 1}, {EBNX_ScrollDown, 0, 2}, {EBNX_ScrollDown, 0, 0},  // last -> first
      {EBNX_ScrollUp, 0, 2},   {EBNX_ScrollLeft, 0, 1}, {EBNX_ScrollRight, 0, 2},
      {EBNX_ScrollUp, 1, 0},   {EBNX_ScrollDown, 1, 2}, {EBNX_ScrollDown, 1, 0},  // item 1 hidden
      {EBNX_ScrollUp, 1, 2},
  };
  for (const Step& s : steps) {
    // The flag is set directly on the item, so the move itself has to skip it; nothing tells the
    // menu about the change.
    m->items[1].item->hidden = s.hide1;
    ASSERT_EQ(Key(s.key), ENoError);
    EXPECT_EQ(m->selected, s.selected) << s.key;
    EXPECT_EQ(m->top, 0);
  }
  EXPECT_EQ(m->visible, 2);  // the hidden item is not drawn
}

TEST_F(EmsMenu, AListLongerThanTheScreenKeepsTheSelectionInView) {
  // The bottom edge is inclusive: rows 0 to 39 make 40 pixels. It is set before the push so that
  // the menu is laid out for it.
  emshost::Rec().client[3] = 39;  // five rows of 8 pixels
  ASSERT_EQ(Navigator_Push(10, 0, 0), ENoError);  // menu 6: 13 items
  MenuNode* m = Top();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->count, 13);
  // No message below: the object items are hidden; shown again for the moves.
  for (u16 k = 0; k < m->count; k++) m->items[k].item->hidden = 0;
  ASSERT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Activate, 0), ENoError);
  EXPECT_EQ(m->visible, 5);
  ASSERT_EQ(Key(EBNX_ScrollUp), ENoError);  // first -> last, the last five filling the screen
  EXPECT_EQ(m->selected, 12);
  // Five rows ending at item 12 start at 12 - 5 + 1 = 8.
  EXPECT_EQ(m->top, 8);
  EXPECT_EQ(m->bottom, 12);
  // Items 11 down to 8 are already in view, so top stays put for four moves; the fifth selects 7
  // and pulls top along.
  for (int k = 0; k < 5; k++) ASSERT_EQ(Key(EBNX_ScrollUp), ENoError);
  EXPECT_EQ(m->selected, 7);
  EXPECT_EQ(m->top, 7);
  ASSERT_EQ(Key(EBNX_ScrollDown), ENoError);
  // With the single move above, six in all: 8, 9, 10, 11, 12 and then the wrap to 0.
  for (int k = 0; k < 5; k++) ASSERT_EQ(Key(EBNX_ScrollDown), ENoError);
  EXPECT_EQ(m->selected, 0);  // wrapped to the first
  EXPECT_EQ(m->top, 0);
}

TEST_F(EmsMenu, ALongSelectedItemScrollsWordByWordEverySecond) {
  ASSERT_EQ(Navigator_Push(ROW_MENU1, 0, 0), ENoError);
  Empty();
  // 15 five-letter words: about three widths of the 122-pixel item text.
  std::u16string text;
  for (int k = 0; k < 15; k++) text += std::u16string(u"word") + (char16_t)(u'a' + k) + u" ";
  Add(text);
  Add(u"short");
  ASSERT_EQ(Node_Draw(Navigator_Foreground()), ENoError);
  auto& rec = emshost::Rec();
  EXPECT_EQ(rec.timerPeriod, MENU_SCROLL_MS);
  std::vector<u16> starts;
  for (int s = 0; s < 12; s++) {
    rec.texts.clear();
    emshost::AdvanceMs(MENU_SCROLL_MS);
    ASSERT_FALSE(rec.texts.empty());
    const std::u16string& shown = rec.texts[0].text;
    // The words differ in their fifth letter, so the first five characters shown identify one
    // position in the text. If the display began inside a word, the character before that position
    // would not be a space and the check below would fail.
    const size_t at = text.find(shown.substr(0, 5));
    ASSERT_NE(at, std::u16string::npos);
    EXPECT_TRUE(at == 0 || text[at - 1] == u' ') << at;  // a word's start
    starts.push_back((u16)at);
  }
  // On by words, back to 0 once the end was shown, then on again.
  const auto zero = std::find(starts.begin() + 1, starts.end(), 0);
  ASSERT_NE(zero, starts.end());
  EXPECT_GT(starts[0], 0);
  // Until the return to 0 each start must lie beyond the one before, so the scroll neither stalls
  // nor steps back.
  for (auto it = starts.begin() + 1; it != zero; ++it) EXPECT_GT(*it, *(it - 1));
  // A move stops it; the short item selected needs no timer.
  const u32 killed = rec.timerKilled;
  ASSERT_EQ(Key(EBNX_ScrollDown), ENoError);
  EXPECT_GT(rec.timerKilled, killed);
  EXPECT_EQ(Top()->timer, 0u);
  // Leaving the item resets its scroll, so it begins at the first word when selected again.
  EXPECT_EQ(Top()->items[0].item->scroll, 0);
}

TEST_F(EmsMenu, ActivationWithThePhaseSetActsFirstAndSoftKeys) {
  struct Case {
    u32 param;
    bool drawn;
  };
  // Action 1 clears the phase and the menu goes on to draw; action 2 leaves it set, and activation
  // ends without any drawing.
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    Navigator_Pop(100);
    ASSERT_EQ(Navigator_Push(ROW_MENU1, 0, 0), ENoError);
    Empty();
    Add(u"act", Record, c.param);
    g_Calls.clear();
    // The push has already drawn the menu once; clearing here makes sure that any text counted
    // below comes from the activation under test.
    emshost::Rec().texts.clear();
    Navigator_Foreground()->phase = 1;
    ASSERT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Activate, 0), ENoError);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0], "act" + std::to_string(c.param) + " texts=0");  // before any drawing
    EXPECT_EQ(!emshost::Rec().texts.empty(), c.drawn) << c.param;
  }
  // Soft keys: 3 is no key, the right key (action 3) acts, the left (1) pops.
  g_Calls.clear();
  EXPECT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 3), ENullsForbidden);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
  // One call in total: the refused key 3 did not run the action.
  EXPECT_EQ(g_Calls.size(), 1u);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 0), ENoError);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  // An item whose action is not built says so.
  ASSERT_EQ(Navigator_Push(ROW_MENU1, 0, 0), ENoError);
  Empty();
  Add(u"none");
  EXPECT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENotSupported);
}

// ---- Mailboxes ------------------------------------------------------------------------

// The node a message opens into: keeps the envelope and frees it.
#pragma pack(push, 4)
struct Opened {
  // Must stay the first member, because the functions below cast between Node* and Opened*.
  Node node;
  Envelope* envelope;
};
#pragma pack(pop)
// Makes OpenedNew fail before it allocates anything, which the mailbox sees as a message that
// cannot be opened.
bool g_RefuseOpen;
// Kept as a copy, because the envelope belongs to the list and the test looks at the number after
// the call returns.
std::u16string g_OpenedNumber;
bool g_OpenedMessage;
// As the viewer: the message is the node's, the envelope the list's.
void OpenedDelete(Node* n) {
  // word[1] carries the message's tag queue as a pointer value. This node has to destroy it, or
  // the byte count in TearDown would not return to its start; the envelope itself is left alone.
  TagQueue_Destroy(reinterpret_cast<EMSTagOps*>(reinterpret_cast<Opened*>(n)->envelope->word[1]));
  MemMgr_Deallocate(n);
}
// The first parameter is the envelope's address passed as an integer. A non-zero word[1] shows
// that the message had been read before the node was initialised.
ESTATUS OpenedInit(Node* n, MPARAM p1, MPARAM) {
  auto* e = reinterpret_cast<Envelope*>(p1);
  reinterpret_cast<Opened*>(n)->envelope = e;
  g_OpenedNumber = reinterpret_cast<const char16_t*>(Envelope_Number(e));
  g_OpenedMessage = e->word[1] != 0;
  return ENoError;
}
ESTATUS OpenedLoad(Node* n, u32 id) {
  const ESTATUS r = Node_Load(n, id);
  // Set after Node_Load, so that this hook stands whatever the load put there.
  n->Initialise = OpenedInit;
  return r;
}
ESTATUS OpenedNew(Node** out) {
  if (g_RefuseOpen) return EOutOfMemory;
  auto* o = static_cast<Opened*>(MemMgr_Allocate(sizeof(Opened)));
  std::memset(o, 0, sizeof *o);
  Node_Setup(&o->node, NK_EDITOR, 7, {OpenedDelete, OpenedLoad, nullptr, Node_NoDraw, Node_NoProcedure});
  *out = &o->node;
  return ENoError;
}

TEST_F(EmsMenu, AMailboxOpensItsMessageOrAsksToDeleteIt) {
  Node_News[NK_EDITOR] = OpenedNew;  // the viewer's place
  struct Case {
    bool refuse;
    u32 answerKey;  // on the confirmation: 0 yes, 2 no
    u16 left;       // messages left in the box
  };
  // The three cases are an open that works, a failed open answered "no", and a failed open
  // answered "yes". Just the last one empties the inbox.
  for (const Case c : {Case{false, 0, 1}, Case{true, 2, 1}, Case{true, 0, 0}}) {
    // Gives each case its own number in the trace: 0, 12 and 10.
    SCOPED_TRACE(c.refuse * 10 + c.answerKey);
    SMS_PACKET_LIST seg{};
    seg.SmsPacket = Deliver({}, T("hi"));
    ASSERT_EQ(StoreMessage(&seg, 1), ENoError);
    ASSERT_EQ(Navigator_Push(ROW_MAILBOX, 0, 0), ENoError);
    MenuNode* box = Top();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->node.kind, NK_MAILBOX);
    ASSERT_EQ(box->count, 1);  // built from the inbox
    EXPECT_FALSE(FS_GetReadIndicator(&box->files[0]));
    UCS2 number[21] = {};
    FS_GetPhoneNumber(&box->files[0], number, 21);
    g_RefuseOpen = c.refuse;
    // Cleared so that a number left from an earlier case cannot pass the comparison.
    g_OpenedNumber.clear();
    const ESTATUS r = ClientProcessMessage(EBNX_Softkey, 0, 2);  // Open (28/12)
    if (!c.refuse) {
      EXPECT_EQ(r, ENoError);
      ASSERT_NE(Navigator_Foreground(), &box->node);
      EXPECT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
      EXPECT_EQ(g_OpenedNumber, reinterpret_cast<const char16_t*>(number));
      EXPECT_TRUE(g_OpenedMessage);  // read from the store
      EXPECT_TRUE(FS_GetReadIndicator(&box->files[0]));
      EXPECT_EQ(box->node.phase, 0);
    } else {
      // The error dialog, then, once it is closed, the delete confirmation.
      EXPECT_EQ(r, EOutOfMemory);
      // The phase carries the failed open across dialogs: 1 means the confirmation is still to be
      // asked, 2 that it is showing, 0 that nothing is pending. Closing the error dialog activates
      // the box again, and that moves it from 1 to 2.
      EXPECT_EQ(box->node.phase, 1);
      ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
      EXPECT_EQ(box->node.phase, 2);
      ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, c.answerKey), ENoError);
      if (c.answerKey == 0) {
        // The acknowledgement; closed, the box is empty and says so.
        ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
        ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
        ASSERT_NE(Navigator_Foreground(), nullptr);
        EXPECT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
        EXPECT_EQ(Text16(reinterpret_cast<DialogNode*>(Navigator_Foreground())->text),
                  Text16(GetResourceString(37)));
      } else {
        EXPECT_EQ(Navigator_Foreground(), &box->node);
        EXPECT_EQ(box->node.phase, 0);
        // The "no" has been used up, so a later activation will not act on an old answer.
        EXPECT_EQ(box->result, 0);
        EXPECT_EQ(box->count, 1);
      }
    }
    Navigator_Pop(100);
    u16 n = 0;
    FileInfo* list = nullptr;
    EXPECT_EQ(FS_ListSMS(1, &n, &list), ENoError);
    EXPECT_EQ(n, c.left);
    // Removes what the case left, since the next one expects exactly one message in the box.
    for (u16 k = 0; k < n; k++) FS_DeleteAllSMSParts(&list[k]);
    FS_FreeFileInfo(list, n, 1);
  }
  g_RefuseOpen = false;
}

TEST_F(EmsMenu, BoxesListTheirMessagesNewestFirst) {
  // Two received messages a minute apart, the older one read; a three-part draft.
  SMS_PACKET_LIST seg{};
  seg.SmsPacket = Deliver({}, T("old"));
  ASSERT_EQ(StoreMessage(&seg, 1), ENoError);
  // The clock has to move between the two, or their times would be equal and the order by age
  // undefined.
  emshost::AdvanceSeconds(60);
  seg.SmsPacket = Deliver({}, T("new"));
  ASSERT_EQ(StoreMessage(&seg, 1), ENoError);
  SMS_PACKET_LIST parts[3];
  for (int k = 0; k < 3; k++) {
    parts[k].SmsPacket = Deliver({}, T("part"));
    parts[k].next = k < 2 ? &parts[k + 1] : nullptr;
  }
  // Stored as linked parts, this message is listed in box 3 as a single entry. The inbox is
  // counted after this and must still hold 2.
  ASSERT_EQ(StoreMessage(parts, 3), ENoError);
  u16 n = 0;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListSMSByAge(1, &n, &list), ENoError);
  ASSERT_EQ(n, 2);
  ASSERT_GT(list[0].Time, list[1].Time);
  // The list runs from newest to oldest, so index 1 is the older message.
  FS_SetReadIndicator(&list[1], 1);
  // Numbers are copied out before the list is freed, to be compared with the item texts later; the
  // draft's reference is saved for the same reason.
  UCS2 numbers[2][21] = {};
  for (int k = 0; k < 2; k++) FS_GetPhoneNumber(&list[k], numbers[k], 21);
  FS_FreeFileInfo(list, n, 1);
  ASSERT_EQ(FS_ListSMS(3, &n, &list), ENoError);
  ASSERT_EQ(n, 1);
  const u16 draftRef = list[0].Reference;
  FS_FreeFileInfo(list, n, 1);

  // From the messages menu: the inbox by its count, newest first, icons 5 unread, 6 read.
  ASSERT_EQ(Navigator_Push(ROW_MENU1, 0, 0), ENoError);
  ASSERT_EQ(Key(EBNX_ScrollDown), ENoError);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
  MenuNode* box = Top();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->node.id, (u32)ROW_MAILBOX);
  ASSERT_EQ(box->count, 2);
  for (int k = 0; k < 2; k++) {
    EXPECT_EQ(Text16(box->items[k].item->text), Text16(numbers[k]));
    EXPECT_EQ(box->items[k].item->glyphs[0], GLYPH_PRESENT | (k == 0 ? 5u : 6u));
    EXPECT_EQ(box->items[k].item->action.param[0], NODE_VIEWER);
  }
  Navigator_Pop(1);
  // The outbox is empty: its dialog instead.
  ASSERT_EQ(Key(EBNX_ScrollDown), ENoError);
  ASSERT_EQ(Key(EBNX_ScrollDown), ENoError);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
  ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
  EXPECT_EQ(Text16(reinterpret_cast<DialogNode*>(Navigator_Foreground())->text), Text16(GetResourceString(40)));
  Navigator_Pop(100);
  // The drafts: one item for three parts, "Draft " and the reference + 1, opened in the editor.
  ASSERT_EQ(Navigator_Push(9, 0, 0), ENoError);
  box = Top();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count, 1);
  std::u16string want = u"Draft ";
  // The text shows the stored reference plus one: reference 4 gives "Draft 5". Skipping the six
  // characters of "Draft " later leaves "5" for the question "Delete message(5)".
  for (char ch : std::to_string(draftRef + 1)) want += (char16_t)ch;
  EXPECT_EQ(Text16(box->items[0].item->text), want);
  EXPECT_EQ(box->items[0].item->action.param[0], NODE_EDITOR);
  // Options (30/10) asks to delete it: "no" keeps it, "yes" deletes its three parts.
  for (u32 answerKey : {2u, 0u}) {
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 1), ENoError);
    auto* d = reinterpret_cast<DialogNode*>(Navigator_Foreground());
    ASSERT_EQ(d->node.kind, NK_DIALOG);
    EXPECT_EQ(Text16(d->text), u"Delete message(" + want.substr(6) + u")");
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, answerKey), ENoError);
    ASSERT_EQ(FS_ListSMS(3, &n, &list), ENoError);
    FS_FreeFileInfo(list, n, 1);
    EXPECT_EQ(n, answerKey == 0 ? 0 : 1);
    if (answerKey == 2) {
      EXPECT_EQ(Top(), box);
    }
  }
  // The acknowledgement, then the empty box goes with its dialog.
  auto* ack = reinterpret_cast<DialogNode*>(Navigator_Foreground());
  ASSERT_EQ(ack->node.kind, NK_DIALOG);
  EXPECT_EQ(Text16(ack->text), Text16(GetResourceString(148)));
  // The emptied box is still under the acknowledgement. It is replaced when the closing dialog
  // activates it again, which is why the next dialog has nothing below it.
  const Node* below = ack->node.previous;
  EXPECT_EQ(below, &box->node);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
  ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
  EXPECT_EQ(Text16(reinterpret_cast<DialogNode*>(Navigator_Foreground())->text), Text16(GetResourceString(38)));
  const Node* under = Navigator_Foreground()->previous;
  EXPECT_EQ(under, nullptr);
  Navigator_Pop(100);
}

// ---- User-programmable items ------------------------------------------------------------

TEST_F(EmsMenu, UserProgrammableItemsSaveOrDiscard) {
  // 16 * 16 pixels at 1 bit are 256 bits, hence 32 bytes. The logo check further down compares
  // this address, so the client is expected to get the item's own buffer.
  static MByte bits[32] = {0xA5};
  static const MByte melody[] = "BEGIN:IMELODY\r\nMELODY:c1d1\r\nEND:IMELODY\r\n";
  static TInfo picture{}, sound{};
  picture.u.Anim.HSizePixels = 16;
  picture.u.Anim.VSizePixels = 16;
  picture.u.Anim.bitsPerPixel = 1;
  picture.u.Anim.frames = 1;
  picture.u.Anim.AnimData = bits;
  sound.u.Sound.iMelodyData = melody;
  // The array's terminating zero is not part of the melody, so it is left out of the length.
  sound.u.Sound.iMelodyLength = sizeof melody - 1;
  struct Case {
    u32 row;
    u16 item;
    const TInfo* tag;
    bool refuse;
    ESTATUS result;
    size_t logos, tones;
    u32 title, line;  // the acknowledgement's texts; 0: none
  };
  // Item 1 saves and item 3 discards: a save leaves one logo or ring tone in the host's record, a
  // discard none, and both are acknowledged. A refused ring tone returns the error and stays on
  // the menu without a dialog.
  const Case cases[] = {
      {ROW_UPI_PIC, 1, &picture, false, ENoError, 1, 0, 157, 158},
      {ROW_UPI_PIC, 3, &picture, false, ENoError, 0, 0, 157, 159},
      {ROW_UPI_ANIM, 1, &picture, false, ENoError, 1, 0, 160, 158},
      {ROW_UPI_ANIM, 3, &picture, false, ENoError, 0, 0, 160, 161},
      {ROW_UPI_MEL, 1, &sound, false, ENoError, 0, 1, 154, 155},
      {ROW_UPI_MEL, 1, &sound, true, EUpdateRingToneFailed, 0, 0, 0, 0},
      {ROW_UPI_MEL, 3, &sound, false, ENoError, 0, 0, 154, 156},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.item));
    auto& rec = emshost::Rec();
    // The record collects calls across cases, so it is emptied before each one to let the counts
    // stand for this case alone.
    rec.logos.clear();
    rec.ringTones.clear();
    rec.refuseRingTone = c.refuse;
    ASSERT_EQ(Navigator_Push(c.row, 0, rtk_PtrToU32(c.tag)), ENoError);
    // The selection starts at item 0, so the item's index is also the number of moves down.
    for (u16 k = 0; k < c.item; k++) ASSERT_EQ(Key(EBNX_ScrollDown), ENoError);
    rec.texts.clear();
    EXPECT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), c.result);
    ASSERT_EQ(rec.logos.size(), c.logos);
    if (c.logos) {
      EXPECT_EQ(rec.logos[0].width, 16);
      EXPECT_EQ(rec.logos[0].height, 16);
      EXPECT_EQ(rec.logos[0].bpp, 1);
      EXPECT_EQ(rec.logos[0].data, bits);
    }
    ASSERT_EQ(rec.ringTones.size(), c.tones);
    if (c.tones) {
      EXPECT_EQ(rec.ringTones[0].first, EMelodyiMelody);
      EXPECT_EQ(rec.ringTones[0].second, std::vector<MByte>(melody, melody + sizeof melody - 1));
    }
    Node* top = Navigator_Foreground();
    ASSERT_NE(top, nullptr);
    if (c.title == 0) {
      EXPECT_EQ(top->kind, NK_MENU);
    } else {
      ASSERT_EQ(top->kind, NK_DIALOG);
      const DialogNode* d = reinterpret_cast<const DialogNode*>(top);
      EXPECT_EQ(Text16(d->text), Text16(GetResourceString(c.title)));
      ASSERT_EQ(d->lineCount, 1);
      EXPECT_EQ(Text16(d->lines[0].line->text), Text16(GetResourceString(c.line)));
    }
    Navigator_Pop(100);
  }
  emshost::Rec().refuseRingTone = false;
}

}  // namespace
