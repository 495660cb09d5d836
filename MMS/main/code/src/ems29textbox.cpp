// Text box and address book nodes: a short text such as a recipient's
// number typed with multi-tap keys into the caller's buffer, and the
// phone book stepped through one entry at a time to fill it.
#include "ems0int.h"
#include "emsdevice.h"
#include "emsedit.h"
#include "emsnav.h"

namespace {

// Its address is the mark, not its value: AddressBook_New stores the address and
// AddressBook_Delete compares it before freeing.
const MByte addrBookID = 0;
struct TextBoxResource {
  u32 titleId, promptId;
  u32 glyphs[4];
};
// Indexed by subtype. Subtype 0 uses text 173 as both title and prompt; the title of subtype 1 is
// replaced in TextBox_Initialise by text 174 with a number in brackets.
const TextBoxResource tbrTextBoxs[2] = {{173, 173, {}}, {174, 175, {}}};
const u32 abrAddressBooks[2] = {112, 170};
// Compared with a softkey's action, and also written to the caller's result, so callers see these
// same values.
enum : u32 { ACTION_LAUNCH = 2, ACTION_CANCEL = 4, ACTION_CLEAR = 5, ACTION_CONFIRM = 14 };

// The caller's memory, set by TextBox_Initialise; before that call the pointer is null.
UCS2* Buffer(TextBoxNode* t) { return t->text->text; }

// The text goes before the struct that points to it. Clearing the pointer makes a second call do
// nothing.
void FreeTitle(TextBoxNode* t) {
  if (t->title == nullptr) return;
  MemMgr_Deallocate(t->title->text);
  MemMgr_Deallocate(t->title);
  t->title = nullptr;
}

// Returns the first key with this action in the order below, so position 3 wins if two keys share
// it, and null if none has it.
Softkey* FindKey(Node* node, MByte action) {
  static const MUint kOrder[3] = {3, 2, 1};  // right, middle, left
  for (MUint p : kOrder) {
    Softkey* k = Node_GetSoftkey(node, p);
    if (k->action == action) return k;
  }
  return nullptr;
}

// An entry read through the hook, with its zeros forced.
u32 ReadEntry(u32 op, AddressBookEntry* e) {
  // As used here, op 0 reads the starting entry, 1 steps forward and 2 steps back; a result of 0
  // means an entry was read. The last element of each array is zeroed even after a failure, so
  // loops over the strings end.
  const u32 r = DevicePhoneBook(op, e->name, e->number, 0);
  e->name[ADDRESS_NAME_CHARS - 1] = 0;
  e->number[ADDRESS_NUMBER_BYTES - 1] = 0;
  return r;
}

}  // namespace

// ---- Text box ------------------------------------------------------------------

ESTATUS TextBox_New(Node** out) {
  auto* t = static_cast<TextBoxNode*>(MemMgr_Allocate(sizeof(TextBoxNode)));
  auto* title = static_cast<MenuTitle*>(MemMgr_Allocate(sizeof(MenuTitle)));
  auto* text = static_cast<DrawTextInfo*>(MemMgr_Allocate(sizeof(DrawTextInfo)));
  // One check covers all three blocks: if any is missing the others are released and *out is left
  // untouched.
  if (t == nullptr || title == nullptr || text == nullptr) {
    MemMgr_Deallocate(t);
    MemMgr_Deallocate(title);
    MemMgr_Deallocate(text);
    return EOutOfMemory;
  }
  // Later code relies on these zeros: the entry, result and timer are tested against null or 0
  // before use.
  MEM_SET(t, 0, sizeof *t);
  MEM_SET(title, 0, sizeof *title);
  MEM_SET(text, 0, sizeof *text);
  Node_Setup(&t->node, NK_TEXTBOX, 6,
             {TextBox_Delete, TextBox_Load, TextBox_Terminate, TextBox_Draw, TextBox_Procedure});
  t->title = title;
  t->text = text;
  *out = &t->node;
  return ENoError;
}

ESTATUS TextBox_Load(Node* node, u32 id) {
  TextBoxNode* t = reinterpret_cast<TextBoxNode*>(node);
  ESTATUS r = Node_Load(node, id);
  if (r != ENoError) return r;
  // Set again after Node_Load, so this handler stands whatever that call left in the field.
  node->Terminate = TextBox_Terminate;
  // The subtype indexes a table of two rows, so it must be checked before the lookup.
  if (node->subtype >= 2) return EBadArgument;
  const TextBoxResource& res = tbrTextBoxs[node->subtype];
  // Copies, because the node later frees both strings and TextBox_Initialise may replace the
  // title.
  t->title->text = CreateCopyString(GetResourceString(res.titleId));
  t->prompt = CreateCopyString(GetResourceString(res.promptId));
  if (t->title->text == nullptr || t->prompt == nullptr) {
    MemMgr_Deallocate(t->title->text);
    MemMgr_Deallocate(t->prompt);
    // Cleared after freeing, so TextBox_Delete does not free them a second time.
    t->title->text = nullptr;
    t->prompt = nullptr;
    return EOutOfMemory;
  }
  for (MUint k = 0; k < 4; k++) t->title->glyphs[k] = res.glyphs[k];
  return ENoError;
}

// Ties the node to the caller's buffer and result field, which must both outlive it. Capacity
// counts characters including the closing zero. The buffer is wiped before the initial text is
// copied, so that text must not lie in the same buffer.
ESTATUS TextBox_Initialise(Node* node, MPARAM p1, MPARAM p2) {
  TextBoxNode* t = reinterpret_cast<TextBoxNode*>(node);
  const auto* a = reinterpret_cast<const TextBoxParams1*>(p1);
  auto* b = reinterpret_cast<TextBoxParams2*>(p2);
  if (a == nullptr || b == nullptr || b->buffer == nullptr || b->capacity == 0) return ENullsForbidden;
  t->capacity = b->capacity;
  t->result = &b->result;
  UCS2* buffer = b->buffer;
  MEM_SET(buffer, 0, (u32)b->capacity * sizeof(UCS2));
  // Stops one short of the capacity to keep a zero: with capacity 5 and "1234567", "1234" is
  // copied and n, the cursor, becomes 4.
  MUint n = 0;
  if (a->initial != nullptr)
    for (; a->initial[n] != 0 && n + 1 < b->capacity; n++) buffer[n] = a->initial[n];
  DrawTextInfo* d = t->text;
  MEM_SET(d, 0, sizeof *d);
  d->text = buffer;
  d->cursor = (u16)n;
  d->flags = DT_WRAP | DT_CARET | 2;
  t->framed = a->framed;
  if (node->subtype == 1) {
    // The new title is built before the old one is freed, so running out of memory leaves the old
    // title in place.
    UCS2* titled = AppendNumberInBrackets(GetResourceString(174), a->number);
    if (titled == nullptr) return EOutOfMemory;
    MemMgr_Deallocate(t->title->text);
    t->title->text = titled;
  }
  return ENoError;
}

// Puts back mode 1, since activating a subtype 1 box switches the device to mode 3.
ESTATUS TextBox_Terminate(Node*) {
  (void)DeviceSetTextEntryMode(1);
  return ENoError;
}

void TextBox_Delete(Node* node) {
  TextBoxNode* t = reinterpret_cast<TextBoxNode*>(node);
  FreeTitle(t);
  MemMgr_Deallocate(t->prompt);
  MemMgr_Deallocate(t->text);  // not the caller's buffer
  MemMgr_Deallocate(t->entry);
  MemMgr_Deallocate(t);
}

// Inserts at the cursor, or overwrites the character before it when replace is set or the buffer
// is full. With "ab", cursor 1 and "x", an insert gives "axb" and cursor 2, while a replace gives
// "xb" and leaves the cursor at 1.
void TextBoxAddCharToBuffer(TextBoxNode* t, UCS2 ch, MBool replace) {
  if (t->capacity < 2) return;  // no room beside the zero
  UCS2* buf = Buffer(t);
  const MUint len = GetStringChars(buf);
  u16& cursor = t->text->cursor;
  if (!replace && len < (MUint)t->capacity - 1) {
    // Runs from the end backwards, so each character is moved before its place is overwritten.
    for (MUint k = len; k > cursor; k--) buf[k] = buf[k - 1];
    buf[cursor++] = ch;
    buf[len + 1] = 0;
    return;
  }
  buf[cursor > 0 ? cursor - 1 : 0] = ch;
}

// Turns a key into a character by multi-tap. A repeated tap normally replaces the character before
// the cursor, so tapping on cycles through the key's characters.
void TextBoxKeyPressed(TextBoxNode* t, UCS2 key) {
  MBool repeated = 0;
  UCS2 c = DL_HandleKeyPress(key, &t->keyTimer, &repeated);
  const u16 cursor = t->text->cursor;
  // "+" only as the text's first character.
  if (c == '+' && !(cursor == 0 || (cursor == 1 && repeated))) c = DeviceGetNextChar(key, 0);
  // Zero means that the key gives no character, so the text and the last character stay as they
  // are.
  if (c == 0) return;
  // The same character as last time is inserted as a new one even on a repeated tap; replacing it
  // with itself would lose the key press.
  if (c == t->last)
    TextBoxAddCharToBuffer(t, c, 0);
  else
    TextBoxAddCharToBuffer(t, c, repeated);
  t->last = c;
}

void TextBoxRemoveAllChars(TextBoxNode* t) {
  MEM_SET(Buffer(t), 0, (u32)t->capacity * sizeof(UCS2));
  t->text->cursor = 0;
  t->text->firstChar = 0;
}

void TextBoxMoveCursorLeft(TextBoxNode* t) {
  if (t->text->cursor > 0) t->text->cursor--;
}

// The cursor may stand just after the last character, where typing appends, but no further.
void TextBoxMoveCursorRight(TextBoxNode* t) {
  if (t->text->cursor < GetStringChars(Buffer(t))) t->text->cursor++;
}

// The timer is stopped before the pop, so it does not run on for a box that has been closed.
ESTATUS TextBoxCloseDown(TextBoxNode* t) {
  if (t->keyTimer != 0) DeviceKillTimer(t->keyTimer);
  t->keyTimer = 0;
  return Navigator_Pop(t->node.popCount);
}

// Here key is an index from 0 to 2, while Node_GetSoftkey is called with positions 1 to 3. A
// disabled key does nothing and leaves the result alone.
ESTATUS TextBoxHandleSoftKey(TextBoxNode* t, u32 key) {
  if (key > 2) return ENullsForbidden;
  const Softkey& k = t->node.softkeys[key];
  if (!k.enabled) return ENoError;
  // Written before the action runs and for every enabled key, including those that do not close
  // the box.
  if (t->result != nullptr) *t->result = k.action;
  switch (k.action) {
    case ACTION_LAUNCH: {
      // The function stored in the node's action opens the next screen with its three stored
      // parameters; without one the key has no effect.
      const Action& a = t->node.action;
      return a.function != nullptr ? a.function(&t->node, a.param[0], a.param[1], a.param[2]) : ENoError;
    }
    case ACTION_CLEAR:
      TextBoxRemoveAllChars(t);
      return TextBoxCloseDown(t);
    // Both close the box and keep the typed text in the caller's buffer. Only the result tells
    // them apart, so the caller must look at it before using the text.
    case ACTION_CANCEL:
    case ACTION_CONFIRM:
      return TextBoxCloseDown(t);
    default:
      return ENoError;
  }
}

// Allocates the entry on first use, keeps it for later launches and hands its address to the
// pushed screen to be filled in. TextBox_Delete frees it.
ESTATUS TextBox_LaunchAddressBook(Node* node, u32 id, u32, u32) {
  TextBoxNode* t = reinterpret_cast<TextBoxNode*>(node);
  if (t->entry == nullptr) {
    t->entry = static_cast<AddressBookEntry*>(MemMgr_Allocate(sizeof(AddressBookEntry)));
    if (t->entry == nullptr) return EOutOfMemory;
    AddressBookEntry_Reset(t->entry);
  }
  const ESTATUS r = Navigator_Push(id, 0, reinterpret_cast<MPARAM>(t->entry));
  // Marks that an answer is awaited. It is set only if the push worked, so a failed launch cannot
  // bring in an old entry.
  if (r == ENoError) node->phase = 1;
  return r;
}

// Run at each activation, but acts once per launch because the phase is reset first. If no entry
// was selected the typed text stays; otherwise the number replaces it all. With capacity 6,
// "12345678" becomes "12345" with the cursor at 5.
void TextBox_AddressBookAction(TextBoxNode* t) {
  if (t->node.phase != 1) return;
  t->node.phase = 0;
  if (t->entry == nullptr || t->entry->status != AB_SELECTED) return;
  // The number, cut to what the buffer holds beside its zero.
  UCS2* buf = Buffer(t);
  MEM_SET(buf, 0, (u32)t->capacity * sizeof(UCS2));
  MUint n = 0;
  for (; n + 1 < t->capacity && n < ADDRESS_NUMBER_BYTES && t->entry->number[n] != 0; n++) buf[n] = t->entry->number[n];
  t->text->cursor = (u16)n;
  t->text->firstChar = 0;
}

// Lets the user confirm only when there is text. It runs at each draw of a subtype 1 box, so the
// key follows every edit.
ESTATUS TextBox_HandleEmpty(TextBoxNode* t) {
  Softkey* k = FindKey(&t->node, ACTION_CONFIRM);
  if (k == nullptr) return ENoError;
  if (GetStringChars(Buffer(t)) > 0)
    Softkey_Enable(k);
  else
    Softkey_Disable(k);
  return Softkey_Draw(k);
}

ESTATUS TextBoxDrawTitle(TextBoxNode* t) {
  DL_ClearDisplay();
  DL_DrawBackground();
  DrawTextInfo title{};
  title.text = t->title != nullptr ? t->title->text : nullptr;
  title.alignment = 1;
  DrawItembarInfo bar{{0, 0, 0, 0}, title.text != nullptr ? &title : nullptr, 1};
  return DL_DrawTitleBar(&bar);
}

ESTATUS TextBoxDrawTextBuffer(TextBoxNode* t, const MRect* rect) {
  if (t->node.subtype == 1) (void)TextBox_HandleEmpty(t);
  (void)DL_ClearRect(rect, 0);
  DrawTextInfo* d = t->text;
  // Layout starts from the first character at each draw; the values read after DL_EditText
  // describe what was then shown.
  d->firstChar = 0;
  const u16 fh = DL_GetFontHeight(d->font);
  ESTATUS r;
  if (t->framed) {
    // Two smaller and moved by one leaves a pixel on each side for the frame.
    MRect inner = *rect;
    DL_AdjustRectSize(&inner, -2, -2);
    DL_RectOffset(&inner, 1, 1);
    d->rect = inner;
    if ((r = DL_EditText(d)) != ENoError) return r;
    // An empty text still gets a frame one line high.
    const u16 lines = d->linesDrawn > 0 ? d->linesDrawn : 1;
    MRect frame = *rect;
    // The frame hugs the drawn lines: top 20, two lines and font height 10 give 20 + 20 + 2 = 42,
    // unless the area ends sooner.
    const u32 bottom = (u32)rect->topLeft.uY + (u32)lines * fh + 2;
    if (bottom < frame.bottomRight.uY) frame.bottomRight.uY = (u16)bottom;
    (void)DL_DrawRect(&frame);
  } else {
    d->rect = *rect;
    if ((r = DL_EditText(d)) != ENoError) return r;
  }
  const MUint total = GetStringChars(d->text);
  // With 50 characters, firstChar 10 and 30 drawn, 40 < 50 sets 8 for more below and 10 > 0 sets 1
  // for more above, so the bar gets 9.
  const bool below = d->firstChar + d->charsDrawn < total, above = d->firstChar > 0;
  DL_DrawScrollBar((below ? 8u : 0u) | (above ? 1u : 0u));
  DL_RefreshDisplay();
  return ENoError;
}

ESTATUS TextBox_Draw(Node* node) {
  TextBoxNode* t = reinterpret_cast<TextBoxNode*>(node);
  ESTATUS r = TextBoxDrawTitle(t);
  if (r != ENoError) return r;
  const u16 fh = DL_GetFontHeight(0);
  DrawTextInfo prompt{};
  prompt.text = t->prompt;
  // The bottom row is inclusive: with top 16 and font height 10 the prompt takes rows 16 to 25,
  // and the text area starts at 26.
  prompt.rect = {AvailableRect.topLeft, {AvailableRect.bottomRight.uX, (u16)(AvailableRect.topLeft.uY + fh - 1)}};
  if (prompt.text != nullptr && (r = DL_EditText(&prompt)) != ENoError) return r;
  const MRect rest{{AvailableRect.topLeft.uX, (u16)(AvailableRect.topLeft.uY + fh)}, AvailableRect.bottomRight};
  return TextBoxDrawTextBuffer(t, &rest);
}

ESTATUS TextBox_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  TextBoxNode* t = reinterpret_cast<TextBoxNode*>(node);
  switch (eventId) {
    case EBNX_KeyPressed:
      TextBoxKeyPressed(t, (UCS2)param);
      (void)Node_Draw(node);
      // Started after the redraw, so drawing time does not shorten the wait for the next tap.
      t->keyTimer = DL_CreateKeyTimer();
      return ENoError;
    case EBNX_TimerComplete:
      DL_HandleKeyTimer(&t->keyTimer);
      return ENoError;
    case EBNX_BackSpace: {
      if (t->text->cursor > 0) {
        TextBoxMoveCursorLeft(t);
        UCS2* buf = Buffer(t);
        // Closes the gap and moves the zero too: "abc" with cursor 2 becomes "ac" with cursor 1.
        for (MUint k = t->text->cursor; buf[k] != 0; k++) buf[k] = buf[k + 1];
      }
      return Node_Draw(node);
    }
    case EBNX_ScrollLeft:
      TextBoxMoveCursorLeft(t);
      return Node_Draw(node);
    case EBNX_ScrollRight:
      TextBoxMoveCursorRight(t);
      return Node_Draw(node);
    case EBNX_ScrollDown:
      (void)DeviceSetTextEntryMode(1);
      return Node_Draw(node);
    case EBNX_Cancel:
      return Node_Draw(node);
    // Empties the buffer and closes without writing the result, which keeps whatever it held
    // before.
    case EBNX_CancelLong:
      TextBoxRemoveAllChars(t);
      return TextBoxCloseDown(t);
    case EBNX_Softkey:
      return TextBoxHandleSoftKey(t, (u32)param);
    case EBNX_ClientEvent:
      if (eventType == EBNX_Type_Activate) {
        // Comes before the draw, so a number just picked in the address book is shown at once.
        TextBox_AddressBookAction(t);
        (void)DeviceSetTextEntryMode(node->subtype == 1 ? 3 : 1);
        return Node_Draw(node);
      }
      return Node_DefaultProcedure(node, eventId, eventType, param);
    default:
      return Node_DefaultProcedure(node, eventId, eventType, param);
  }
}

// ---- Address book -------------------------------------------------------------------

void AddressBookEntry_Reset(AddressBookEntry* e) {
  MEM_SET(e, 0, sizeof *e);
  e->status = AB_NONE;
}

// Looks ahead by stepping the device forward into a scratch entry, then back, so its position
// still matches the entry on screen. When the forward step fails there is no step back.
MBool AddressBook_DoesNextEntryExist() {
  AddressBookEntry scratch;
  AddressBookEntry_Reset(&scratch);
  if (ReadEntry(1, &scratch) != 0) return 0;
  (void)ReadEntry(2, &scratch);
  return 1;
}

// Zeroing also sets hasPrevious to 0, which is right for the first entry shown.
ESTATUS AddressBook_New(Node** out) {
  auto* a = static_cast<AddressBookNode*>(MemMgr_Allocate(sizeof(AddressBookNode)));
  if (a == nullptr) return EOutOfMemory;
  MEM_SET(a, 0, sizeof *a);
  Node_Setup(&a->node, NK_ADDRESSBOOK, 9,
             {AddressBook_Delete, AddressBook_Load, AddressBook_Terminate, AddressBook_Draw, AddressBook_Procedure});
  a->classMarker = &addrBookID;
  *out = &a->node;
  return ENoError;
}

ESTATUS AddressBook_Load(Node* node, u32 id) {
  AddressBookNode* a = reinterpret_cast<AddressBookNode*>(node);
  const ESTATUS r = Node_Load(node, id);
  if (r != ENoError) return r;
  node->Terminate = AddressBook_Terminate;
  // A subtype out of range falls back to title 112 instead of failing. The string is the resource
  // itself, not a copy, hence titleOwned 0 below and the const_cast.
  a->title = const_cast<UCS2*>(GetResourceString(abrAddressBooks[node->subtype < 2 ? node->subtype : 0]));
  a->titleOwned = 0;
  return ENoError;
}

// The entry belongs to the caller, must outlive this node and is not freed here.
ESTATUS AddressBook_Initialise(Node* node, MPARAM, MPARAM entry) {
  AddressBookNode* a = reinterpret_cast<AddressBookNode*>(node);
  a->entry = reinterpret_cast<AddressBookEntry*>(entry);
  if (a->entry == nullptr) return ENullsForbidden;
  AddressBookEntry_Reset(a->entry);
  if (ReadEntry(0, a->entry) != 0) {
    // With nothing to read the screen still opens, but blank: key 3 is disabled and the entry is
    // reset in case the failed read left something in it.
    Softkey_Disable(Node_GetSoftkey(node, 3));
    AddressBookEntry_Reset(a->entry);
    return ENoError;
  }
  a->hasNext = AddressBook_DoesNextEntryExist();
  return ENoError;
}

// Frees the title only if the node owns it, then clears both fields so that a repeated call is
// harmless.
ESTATUS AddressBook_Terminate(Node* node) {
  AddressBookNode* a = reinterpret_cast<AddressBookNode*>(node);
  if (a->titleOwned) MemMgr_Deallocate(a->title);
  a->title = nullptr;
  a->titleOwned = 0;
  return ENoError;
}

void AddressBook_Delete(Node* node) {
  // A node without this class's mark is left alone.
  if (node == nullptr || reinterpret_cast<AddressBookNode*>(node)->classMarker != &addrBookID) return;
  MemMgr_Deallocate(node);
}

// Only pointers are stored for the text, so it must live until the drawing is done.
void AddressBook_SetupDrawTextInfo(DrawTextInfo* info, UCS2* text, const MRect* rect) {
  MEM_SET(info, 0, sizeof *info);
  info->text = text;
  info->rect = *rect;
  info->alignment = 1;
  info->flags = DT_WRAP;
}

// Steps back one entry, then probes one further to learn whether another exists. With entries A,
// B, C and C shown, it reads B, the probe reads A, and a forward step puts the device back on B.
void AddressBook_PrevPhoneBookEntry(AddressBookNode* a) {
  a->hasNext = 1;
  (void)ReadEntry(2, a->entry);
  AddressBookEntry probe;
  AddressBookEntry_Reset(&probe);
  if (ReadEntry(2, &probe) == 0) {
    (void)ReadEntry(1, &probe);
    a->hasPrevious = 1;
  } else {
    a->hasPrevious = 0;
  }
}

ESTATUS AddressBook_ReDraw(AddressBookNode* a) {
  // Between StoreContext and RestoreContext the display is left untouched.
  if (a->suspended) return ENoError;
  DL_ClearDisplay();
  DrawTextInfo title{};
  title.text = a->title;
  title.alignment = 1;
  DrawItembarInfo bar{{0, 0, 0, 0}, a->title != nullptr ? &title : nullptr, 1};
  ESTATUS r = DL_DrawTitleBar(&bar);
  if (r != ENoError) return r;
  DrawTextInfo name;
  AddressBook_SetupDrawTextInfo(&name, a->entry->name, &AvailableRect);
  if ((r = DL_EditText(&name)) != ENoError) return r;
  // The number is stored in bytes but drawn as UCS2, so it is widened into a local array that
  // lasts until the draw below.
  UCS2 number[ADDRESS_NUMBER_BYTES];
  MUint n = 0;
  for (; n + 1 < ADDRESS_NUMBER_BYTES && a->entry->number[n] != 0; n++) number[n] = a->entry->number[n];
  number[n] = 0;
  MRect below = AvailableRect;
  // The number goes under the name: top 16 and two lines of height 12 give 40, held to the bottom
  // of the area if the name is long.
  const u32 top = (u32)below.topLeft.uY + (u32)name.linesDrawn * DL_GetFontHeight(0);
  below.topLeft.uY = (u16)(top < below.bottomRight.uY ? top : below.bottomRight.uY);
  DrawTextInfo num;
  AddressBook_SetupDrawTextInfo(&num, number, &below);
  if ((r = DL_EditText(&num)) != ENoError) return r;
  DL_DrawScrollBar((a->hasNext ? 8u : 0u) | (a->hasPrevious ? 1u : 0u));
  DL_RefreshDisplay();
  return ENoError;
}

ESTATUS AddressBook_Draw(Node* node) { return AddressBook_ReDraw(reinterpret_cast<AddressBookNode*>(node)); }

ESTATUS AddressBook_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  AddressBookNode* a = reinterpret_cast<AddressBookNode*>(node);
  switch (eventId) {
    case EBNX_ScrollDown:
      if (!a->hasNext) return ENoError;
      a->hasPrevious = 1;
      (void)ReadEntry(1, a->entry);
      // Must follow the step to the new entry, since it looks one past the device's current
      // position.
      a->hasNext = AddressBook_DoesNextEntryExist();
      return Node_Draw(node);
    case EBNX_ScrollUp:
      if (!a->hasPrevious) return ENoError;
      AddressBook_PrevPhoneBookEntry(a);
      return Node_Draw(node);
    case EBNX_Softkey: {
      if (param > 2) return ENullsForbidden;
      const Softkey& k = node->softkeys[param];
      // Only these two actions close the screen; other keys are ignored.
      if (!k.enabled || (k.action != AB_BACKED_OUT && k.action != AB_SELECTED)) return ENoError;
      // The opener learns the outcome from this field, so it is set before the pop.
      a->entry->status = k.action;
      return Navigator_Pop(node->popCount);
    }
    case EBNX_StoreContext:
      a->suspended = 1;
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_RestoreContext:
      a->suspended = 0;
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_CancelLong:
      // Status stays AB_NONE from AddressBook_Initialise, so the text box copies nothing.
      return Navigator_Pop(1);
    case EBNX_ClientEvent:
      if (eventType == EBNX_Type_Activate && !node->phase) return Node_Draw(node);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    default:
      return Node_DefaultProcedure(node, eventId, eventType, param);
  }
}
