// Menu and mailbox nodes: a titled list of items, moved through with the
// scroll keys (a long selected item scrolls word by word), whose selected
// item's action runs on the select key; and the actions of the menus for a
// user-programmable item.
#include "ems0int.h"
#include "emsdevice.h"
#include "emsedit.h"
#include "emsnav.h"
#include "rtkgener.h"

namespace {

// Stands in m->bottom while no row has been drawn, so that StepDown does not compare the selection
// with a stale row.
enum : u16 { NO_ITEM = 0xFFFF };
enum : u32 { SCROLL_STYLE = 9 };

MenuItem* Item(const MenuNode* m, u16 k) { return m->items[k].item; }

// Rows are at least 8 high: a font height of 5 gives 8, one of 12 stays 12.
u16 ItemHeight() {
  const u16 h = DL_GetFontHeight(0);
  return h > 8 ? h : 8;
}

void FreeItem(MenuItem* item) {
  if (item == nullptr) return;
  MemMgr_Deallocate(item->text);
  MemMgr_Deallocate(item);
}

// Also true for an empty menu. Menu_MMI_Down and Menu_MMI_Up depend on this check, since their
// loops over hidden items would not end if no item could be shown.
MBool AllHidden(const MenuNode* m) {
  for (u16 k = 0; k < m->count; k++)
    if (!Item(m, k)->hidden) return 0;
  return 1;
}

// One step down or up, wrapping at the ends.
void StepDown(MenuNode* m) {
  if (m->selected + 1 >= m->count) {
    m->selected = 0;
    m->top = 0;
    m->bottom = NO_ITEM;
    return;
  }
  m->selected++;
  // The window moves by one row once the selection passes the last row drawn. With 6 items, top 0
  // and bottom 2, a step from item 2 to 3 makes top 1. The bottom used here comes from the last
  // draw and is renewed by the next one.
  if (m->bottom != NO_ITEM && m->selected > m->bottom && m->top + 1 < m->count) m->top++;
}

void StepUp(MenuNode* m) {
  if (m->selected == 0) {
    m->selected = (u16)(m->count - 1);
    // When all items fit, or nothing has been drawn yet, the list simply starts at the top.
    // Otherwise top walks back from the last item, counting only rows that show: with 6 items,
    // none hidden, and 3 visible, it goes 5, 4, 3 and stops at 3.
    if (m->count > m->visible && m->visible > 0) {
      // The last visible items fill the screen.
      u16 top = m->selected, shown = 1;
      while (top > 0 && shown < m->visible) {
        top--;
        if (!Item(m, top)->hidden) shown++;
      }
      m->top = top;
    } else {
      m->top = 0;
    }
    return;
  }
  m->selected--;
  if (m->selected < m->top) m->top = m->selected;
}

// Draws the list alone; title, background and scroll bar stay as the last Menu_MMI_Draw left them.
ESTATUS Redraw(MenuNode* m) {
  MRect rect = AvailableRect;
  const ESTATUS r = Menu_MMI_DrawItemList(m, &rect);
  DL_RefreshDisplay();
  return r;
}

}  // namespace

// ---- Records -----------------------------------------------------------------

void Menu_MMI_Preset(MenuNode* m) {
  // Forgets the timer's id without stopping the timer, so a running one must be killed first, as
  // Menu_Reset does.
  m->top = m->selected = 0;
  m->visible = 0;
  m->bottom = NO_ITEM;
  m->timer = 0;
}

// Drops the title and items without freeing them, so it is only for a record that is new or
// already emptied.
void Menu_Preset(MenuNode* m) {
  m->title = nullptr;
  m->count = 0;
  m->items = nullptr;
  m->result = 0;
  Menu_MMI_Preset(m);
}

void Menu_Set(MenuNode* m) {
  Menu_MMI_Preset(m);
  DL_ClearDisplay();
}

ESTATUS Menu_New(Node** out) {
  MenuNode* m = static_cast<MenuNode*>(MemMgr_Allocate(sizeof(MenuNode)));
  if (m == nullptr) return EOutOfMemory;
  // The clearing also sets m->opened to null, which Menu_Preset does not touch and Menu_Reset
  // later hands to Envelope_Delete.
  MEM_SET(m, 0, sizeof *m);
  // The node given out here is cast back to MenuNode by the handlers, so node must remain the
  // first member of MenuNode.
  Node_Setup(&m->node, NK_MENU, 4, {Menu_Delete, Menu_Load, Menu_Terminate, Menu_MMI_Draw, Menu_Procedure});
  Menu_Preset(m);
  Menu_Set(m);
  *out = &m->node;
  return ENoError;
}

void Menu_RemoveItems(MenuNode* m) {
  for (u16 k = 0; k < m->count; k++) FreeItem(Item(m, k));
  MemMgr_Deallocate(m->items);
  m->items = nullptr;
  m->count = 0;
}

void Menu_RemoveItem(MenuNode*, u16) {}

// Frees all the menu holds but not the record itself, and leaves the pointers null and the count
// 0, so a second call finds nothing to free twice.
void Menu_Reset(MenuNode* m) {
  Menu_MMI_KillTimer(m);
  Menu_MMI_Preset(m);
  Menu_RemoveItems(m);
  // An envelope the menu opened a message with (the editor above has gone).
  Envelope_Delete(m->opened);
  m->opened = nullptr;
  if (m->title != nullptr) {
    MemMgr_Deallocate(m->title->text);
    MemMgr_Deallocate(m->title);
    m->title = nullptr;
  }
}

void Menu_Delete(Node* node) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  Menu_Reset(m);
  MemMgr_Deallocate(m);
}

// The menu owns the item only on success. On failure the old array and count are unchanged and the
// item still belongs to the caller, which is why Menu_Load frees it itself.
ESTATUS Menu_AddItem(MenuNode* m, MenuItem* item) {
  auto* grown = static_cast<MenuItemPtr*>(MemMgr_Reallocate(m->items, (u32)(m->count + 1) * sizeof(MenuItemPtr)));
  if (grown == nullptr) return EOutOfMemory;
  m->items = grown;
  m->items[m->count++].item = item;
  return ENoError;
}

// Takes over the title and its text and frees the previous pair. A null title is refused and
// leaves the old one in place.
ESTATUS Menu_SetTitleBar(MenuNode* m, MenuTitle* title) {
  if (title == nullptr) return ENullsForbidden;
  if (m->title != nullptr) {
    MemMgr_Deallocate(m->title->text);
    MemMgr_Deallocate(m->title);
  }
  m->title = title;
  return ENoError;
}

ESTATUS Menu_Load(Node* node, u32 id) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  ESTATUS r = Node_Load(node, id);
  if (r != ENoError) return r;
  // Rows whose own initialisers are not built pass their parameters on.
  if (node->Initialise == nullptr) node->Initialise = Menu_Initialise;
  node->Terminate = Menu_Terminate;
  // Keeps the index within mrMenus before the resource is read.
  if (node->subtype >= MENU_COUNT) return EBadArgument;
  const MenuResource& res = mrMenus[node->subtype];
  auto* title = static_cast<MenuTitle*>(MemMgr_Allocate(sizeof(MenuTitle)));
  if (title == nullptr) return EOutOfMemory;
  title->text = CreateCopyString(GetResourceString(res.titleId));
  if (title->text == nullptr) {
    MemMgr_Deallocate(title);
    return EOutOfMemory;
  }
  for (MUint k = 0; k < 4; k++) title->glyphs[k] = res.glyphs[k];
  (void)Menu_SetTitleBar(m, title);
  // Rows past MENU_MAX_ITEMS are left out.
  for (u16 k = 0; k < res.count && k < MENU_MAX_ITEMS; k++) {
    const MenuItemResource& ir = res.items[k];
    auto* item = static_cast<MenuItem*>(MemMgr_Allocate(sizeof(MenuItem)));
    if (item == nullptr) return EOutOfMemory;  // the node's delete frees what was added
    MEM_SET(item, 0, sizeof *item);
    item->text = CreateCopyString(GetResourceString(ir.textId));
    // In both failing cases the item is not in the menu's array, so freeing it here cannot clash
    // with the node's delete.
    if (item->text == nullptr || Menu_AddItem(m, item) != ENoError) {
      FreeItem(item);
      return EOutOfMemory;
    }
    for (MUint g = 0; g < 4; g++) item->glyphs[g] = ir.glyphs[g];
    (void)Action_Set(&item->action, ir.action, ir.param, 0, 0);
  }
  return ENoError;
}

// Writes the node's two parameters into each item's action, where Menu_Action picks them up as the
// second and third arguments. param[0] keeps the value from the menu's resource.
ESTATUS Menu_Initialise(Node* node, MPARAM p1, MPARAM p2) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  for (u16 k = 0; k < m->count; k++) {
    Item(m, k)->action.param[1] = (u32)p1;
    Item(m, k)->action.param[2] = (u32)p2;
  }
  node->Terminate = Menu_Terminate;
  return ENoError;
}

// Frees nothing: items and title live until Menu_Reset, so a menu can be terminated and
// initialised again with its rows intact.
ESTATUS Menu_Terminate(Node*) { return ENoError; }

// Runs the selected item's function with this node and its three parameters. An empty menu or a
// selection out of range counts as success with nothing done; an item without a function gives
// ENotSupported.
ESTATUS Menu_Action(Node* node) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  if (m->count == 0 || m->selected >= m->count) return ENoError;
  const Action& a = Item(m, m->selected)->action;
  if (a.function == nullptr) return ENotSupported;
  return a.function(node, a.param[0], a.param[1], a.param[2]);
}

// ---- Drawing -------------------------------------------------------------------

ESTATUS Menu_MMI_Draw(Node* node) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  DL_ClearDisplay();
  MRect rect = AvailableRect;
  DL_ClearRect(&rect, 0);
  DL_DrawBackground();
  DL_DrawTitle(m->title != nullptr ? m->title->text : nullptr);
  const ESTATUS r = Menu_MMI_DrawItemList(m, &rect);
  DL_DrawScrollBar(SCROLL_STYLE);
  DL_RefreshDisplay();
  return r;
}

ESTATUS Menu_MMI_ReDraw(MenuNode* m) { return Menu_MMI_Draw(&m->node); }

// Besides drawing, this records how many rows fitted (visible) and the index of the last one
// (bottom), which StepDown and StepUp use to move the window.
ESTATUS Menu_MMI_DrawItemList(MenuNode* m, const MRect* rect) {
  const u16 h = ItemHeight();
  // Both corners are inside the rectangle, hence the 1: rows 10 to 57 are 48 high. With items 16
  // high they start at 10, 26 and 42, and a fourth at 58 would pass the edge, so three are drawn.
  const int height = (int)rect->bottomRight.uY - (int)rect->topLeft.uY + 1;
  m->visible = 0;
  m->bottom = NO_ITEM;
  if (m->count == 0 || m->top >= m->count) return ENoError;
  int y = rect->topLeft.uY;
  for (u16 k = m->top; k < m->count; k++) {
    MenuItem* item = Item(m, k);
    if (item->hidden) continue;
    if (y + h > rect->topLeft.uY + height) break;
    const bool selected = k == m->selected;
    DrawTextInfo text{};
    text.text = item->text;
    text.firstChar = item->scroll;
    // The selected item gets no ellipsis because it scrolls through its whole text instead.
    text.flags = selected ? 0 : DT_ELLIPSIS;
    DrawItembarInfo bar{{item->glyphs[0], item->glyphs[1], item->glyphs[2], item->glyphs[3]}, &text,
                        (MByte)(selected ? 1 : 0)};
    const MRect r{{rect->topLeft.uX, (u16)y}, {rect->bottomRight.uX, (u16)(y + h - 1)}};
    const ESTATUS e = DL_DrawItemBar(&bar, &r);
    if (e != ENoError) return e;
    // Takes back the start position the drawing may have changed. This must come before the timer
    // call, which replaces it with the start of the next step.
    item->scroll = text.firstChar;
    if (selected) Menu_MMI_CreateScrollTimer(m, &text);
    m->visible++;
    m->bottom = k;
    y += h;
  }
  return ENoError;
}

void Menu_MMI_KillTimer(MenuNode* m) {
  if (m->timer != 0) DeviceKillTimer(m->timer);
  m->timer = 0;
}

// Sets where the selected text starts next time and arms the timer for it. It needs charsDrawn, so
// the item must have been drawn first. When the timer fires, the redraw comes back here, which
// keeps the scroll going.
void Menu_MMI_CreateScrollTimer(MenuNode* m, const DrawTextInfo* shown) {
  MenuItem* item = Item(m, m->selected);
  const MUint n = GetStringChars(item->text);
  const MUint first = shown->firstChar, drawn = shown->charsDrawn;
  if (first == 0 && first + drawn >= n) return;  // it fits
  Menu_MMI_KillTimer(m);
  MUint next;
  if (first + drawn >= n) {
    next = 0;  // its end was shown: back to the start
  } else {
    next = first + drawn;
    // Searches back from the first undrawn character for a break, so the next step starts on a
    // word. With 20 characters, 12 drawn from 0 and a break at index 8, next is 9; with no break
    // it stays 12. If 11 more are then drawn from 9, the end is reached and the text returns to 0.
    for (MUint k = first + drawn; k > first + 1; k--) {
      if (DL_IsBreakChar(&item->text[k - 1])) {
        next = k;
        break;
      }
    }
  }
  item->scroll = (u16)next;
  m->timer = DeviceCreateTimer(MENU_SCROLL_MS, 0);
}

void Menu_MMI_Down(MenuNode* m) {
  Menu_MMI_KillTimer(m);
  if (m->count == 0 || AllHidden(m)) return;
  // The item being left is set back to its start, so it is not shown cut off at the front.
  Item(m, m->selected)->scroll = 0;
  // Steps at least once and goes on past hidden items; the check above makes sure the loop ends.
  do StepDown(m);
  while (Item(m, m->selected)->hidden);
  (void)Redraw(m);
}

void Menu_MMI_Up(MenuNode* m) {
  Menu_MMI_KillTimer(m);
  if (m->count == 0 || AllHidden(m)) return;
  Item(m, m->selected)->scroll = 0;
  do StepUp(m);
  while (Item(m, m->selected)->hidden);
  (void)Redraw(m);
}

// ---- Events ---------------------------------------------------------------------

ESTATUS Menu_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  switch (eventId) {
    case EBNX_TimerComplete:
      // This timer has run out, so its id is dropped before the redraw, which may arm a new one.
      m->timer = 0;
      return Redraw(m);
    case EBNX_StoreContext:
      Menu_MMI_KillTimer(m);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_Softkey: {
      // The parameter is the index of one of the softkeys, 0 to 2.
      if (param > 2) return ENullsForbidden;
      const Softkey& key = node->softkeys[param];
      if (!key.enabled) return ENoError;
      switch (key.action) {
        case 1:
          return Navigator_Pop(node->popCount);
        case 3:
        case 11:
        case 12:
          return Menu_Action(node);
        default:
          return ENoError;
      }
    }
    case EBNX_CancelLong:
      return Navigator_Pop(1);
    case EBNX_ScrollUp:
    case EBNX_ScrollLeft:
      Menu_MMI_Up(m);
      return ENoError;
    case EBNX_ScrollDown:
    case EBNX_ScrollRight:
      Menu_MMI_Down(m);
      return ENoError;
    case EBNX_ClientEvent:
      switch (eventType) {
        case EBNX_Type_Activate: {
          ESTATUS r = ENoError;
          // A phase other than 0 means an action is waiting for something it put in front, such as
          // a confirmation. Coming back to the foreground runs the same action again to carry on
          // from that phase.
          if (node->phase) r = Menu_Action(node);
          Node* top = Navigator_Foreground();
          // Asked after the action because it may have changed the stack. No draw follows if the
          // front node is itself in mid-action or redrawing was switched off; the flag is set
          // again here, so it holds back one draw only.
          if ((top != nullptr && top->phase) || gNodeRedrawAllowed == 0) {
            gNodeRedrawAllowed = 1;
            return r;
          }
          // The action may have pushed another node or popped this one, so it is drawn only if it
          // is still in front.
          if (top == node) (void)Node_Draw(node);
          return r;
        }
        case EBNX_Type_Push:
          return Menu_Action(node);
        default:
          return Node_DefaultProcedure(node, eventId, eventType, param);
      }
    default:
      return Node_DefaultProcedure(node, eventId, eventType, param);
  }
}

// ---- Mailboxes ----------------------------------------------------------------------

void Mailbox_Preset(MenuNode* m) { Menu_Preset(m); }
void Mailbox_Set(MenuNode* m) { Menu_Set(m); }
void Mailbox_Reset(MenuNode* m) { Menu_Reset(m); }

void Mailbox_Delete(Node* node) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  Mailbox_Reset(m);
  MemMgr_Deallocate(m);
}

ESTATUS Mailbox_Load(Node*, u32) { return ENoError; }

// A mailbox is a menu record with another kind and its own Delete; drawing, scrolling and events
// stay those set by Menu_New.
ESTATUS Mailbox_New(Node** out) {
  const ESTATUS r = Menu_New(out);
  if (r != ENoError) return r;
  (*out)->kind = NK_MAILBOX;
  (*out)->Delete = Mailbox_Delete;
  return ENoError;
}

// Works in phases across activations. Phase 0 loads the message and pushes the node that shows it;
// if that fails, the error is reported and phase 1 follows. Phase 1 asks whether to delete the
// message, and phase 2 acts on the answer left in m->result.
ESTATUS Mailbox_DoOpenMessage(Node* node, u32 id, u32 message, u32) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  FileInfo* info = rtk_U32ToPtr<FileInfo>(message);
  switch (node->phase) {
    case 0: {
      Envelope* e = Envelope_New();
      ESTATUS r = EOutOfMemory;
      if (e != nullptr) {
        e->word[0] = reinterpret_cast<uintptr_t>(info);
        if (info != nullptr) (void)FS_GetPhoneNumber(info, Envelope_Number(e), ENVELOPE_NUMBER_BYTES / 2);
        // The message itself, read from the store for the viewer or editor.
        EMSTagOps* q = nullptr;
        r = BoxMessages_LoadMessage(info, &q);
        if (r == ENoError) {
          e->word[1] = reinterpret_cast<uintptr_t>(q);
          r = Navigator_Push(id, reinterpret_cast<MPARAM>(e), 0);
          // The tags are destroyed here only if the push failed; after a successful one the pushed
          // node is working with them.
          if (r != ENoError) TagQueue_Destroy(q);
        }
        if (r == ENoError) {
          if (info != nullptr) (void)FS_SetReadIndicator(info, 1);
          // Kept until the list is built again or left.
          Envelope_Delete(m->opened);
          m->opened = e;
          return ENoError;
        }
        Envelope_Delete(e);
      }
      node->phase = 1;
      (void)ErrorHandler(r);
      return r;
    }
    case 1:
      // If the question cannot be put, the phase stays 1 and the next activation asks again.
      if (DeleteMessageConfirm(&m->result, info != nullptr ? info->Reference : 0) == ENoError) node->phase = 2;
      return ENoError;
    case 2: {
      ESTATUS r = ENoError;
      const MByte answer = m->result;
      // Answer and phase are cleared before the deletion, so the next open starts afresh however
      // it ends.
      m->result = 0;
      node->phase = 0;
      if (answer == DLG_YES && info != nullptr) {
        r = FS_DeleteAllSMSParts(info);
        if (r == ENoError) r = DeleteMessageAcknowledge();
      }
      return r;
    }
    default:
      node->phase = 0;
      return EInvalidState;
  }
}

// ---- User-programmable items --------------------------------------------------------

namespace {

// Hands the tag's pixels to the device without copying them, with the size and depth of one frame
// and no frame count. The acknowledgement to show is the only difference between pictures and
// animations.
ESTATUS SaveLogo(u32 tag, ESTATUS (*acknowledge)()) {
  const TInfo* t = rtk_U32ToPtr<const TInfo>(tag);
  if (t == nullptr) return ENullsForbidden;
  const ANIM& a = t->u.Anim;
  if (a.AnimData == nullptr) return EBadArgument;
  MBitStruct bits{};
  bits.uSize.uHeight = a.VSizePixels;
  bits.uSize.uWidth = a.HSizePixels;
  bits.uBitsPerPixel = a.bitsPerPixel;
  bits.pBytes = const_cast<MByte*>(a.AnimData);
  DeviceUpdateLogo(&bits);
  return acknowledge();
}

}  // namespace

// The tag comes as the last argument, which is param[2] of the item's action, filled from the
// second parameter of Menu_Initialise.
ESTATUS upi_SavePictureAsLogo(Node*, u32, u32, u32 tag) { return SaveLogo(tag, UPISavePictureLogoAcknowledge); }
ESTATUS upi_SaveAnimationAsLogo(Node*, u32, u32, u32 tag) {
  return SaveLogo(tag, UPISaveAnimationLogoAcknowledge);
}

// Only iMelody data is accepted: a sound that has just pPolyData gives EBadArgument. If the device
// refuses the melody, no acknowledgement is shown.
ESTATUS upi_SaveMelodyAsRingtone(Node*, u32, u32, u32 tag) {
  const TInfo* t = rtk_U32ToPtr<const TInfo>(tag);
  if (t == nullptr) return ENullsForbidden;
  const SOUND& s = t->u.Sound;
  if (s.iMelodyData == nullptr || s.iMelodyLength == 0) return EBadArgument;
  if (!DeviceUpdateRingToneMelody(EMelodyiMelody, s.iMelodyData, s.iMelodyLength)) return EUpdateRingToneFailed;
  return UPISaveRingtoneAcknowledge();
}

ESTATUS upi_DiscardPicture(Node*, u32, u32, u32) { return UPIPictureDiscardedAcknowledge(); }
ESTATUS upi_DiscardAnimation(Node*, u32, u32, u32) { return UPIAnimationDiscardedAcknowledge(); }
ESTATUS upi_DiscardMelody(Node*, u32, u32, u32) { return UPIMelodyDiscardedAcknowledge(); }

// ---- Cut, copy and paste ------------------------------------------------------------

namespace {

// The menu first: a post reaches the foreground node at once.
ESTATUS PopAndPost(Node* node, u32 eventId) {
  // popCount is read before the pop, and the node is not used afterwards, as the pop may have
  // deleted it. If the pop fails, nothing is posted.
  const ESTATUS r = Navigator_Pop(node->popCount);
  if (r != ENoError) return r;
  return DevicePostMessage(eventId, EBNX_Type_DeviceEvent, 0);
}

}  // namespace

ESTATUS DoPostCutMessage(Node* node, u32, u32, u32) { return PopAndPost(node, EBNX_BeginCut); }
ESTATUS DoPostCopyMessage(Node* node, u32, u32, u32) { return PopAndPost(node, EBNX_BeginCopy); }
ESTATUS DoPostPasteMessage(Node* node, u32, u32, u32) { return PopAndPost(node, EBNX_Paste); }
ESTATUS DoPostStopMessage(Node* node, u32, u32, u32) { return PopAndPost(node, EBNX_EndAction); }
ESTATUS DoPostCancelMessage(Node* node, u32, u32, u32) { return PopAndPost(node, EBNX_Cancel); }
