// Dialog nodes: confirmations, acknowledgements and the error dialog. The
// soft key that closes a dialog leaves its action code in the caller's
// result byte; the dialog then pops itself.
#include "ems0int.h"
#include "emsnav.h"

namespace {

// Builds each dialog from a title and an array of line blocks, hands them to the navigator in a
// DialogParams, and lets the pushed node draw itself and answer its soft keys. The Bnx builders
// and ShowMessage allocate their lines and end in Push, while ErrorHandler pushes static storage
// instead. Ownership travels as flags: the node frees the title and lines only where ownsText and
// ownsLines are set. The answer comes back through a result pointer, which must stay valid until
// the dialog closes.
const MByte dlgID = 0;
enum : u32 { DIALOG_ROW = 3 };
enum : u32 { ERROR_TITLE = 133, GLYPH_NUMBER = 0x00010005, GLYPH_ERROR = 0x00010007 };

// Receives the action code of acknowledgement, message and error dialogs, whose callers are given
// no answer.
MByte gStaticResult;
DialogLineBlock staticDialogLineBlocks[1];
DialogLinePtr gErrorLines[1];

// A null string copies as an empty one, so nullptr comes back only when memory runs out. With max
// 21, a 25-character string gives 21 characters and a terminator, 22 units in all. The caller
// frees the copy.
UCS2* Copy(const UCS2* s, MUint max = 0xFFFF) {
  MUint n = 0;
  while (s != nullptr && s[n] != 0 && n < max) n++;
  UCS2* c = static_cast<UCS2*>(MemMgr_Allocate((u32)(n + 1) * sizeof(UCS2)));
  if (c == nullptr) return nullptr;
  for (MUint k = 0; k < n; k++) c[k] = s[k];
  c[n] = 0;
  return c;
}

void DialogDelete(Node* node) {
  // Casting back from Node works only while node is the first member of DialogNode.
  DialogNode* d = reinterpret_cast<DialogNode*>(node);
  if (d->ownsText) MemMgr_Deallocate(d->text);
  Dialog_DestroyAllLinesAndPointerArray(d);
  MemMgr_Deallocate(d);
}

ESTATUS DialogTerminate(Node*) { return ENoError; }

// Frees the pointer array as well as the lines, so it takes only arrays from MemMgr_Allocate;
// gErrorLines must not come here.
void FreeLines(DialogLinePtr* lines, MUint n) {
  if (lines == nullptr) return;
  for (MUint k = 0; k < n; k++) DialogLineBlock_Delete(lines[k].line);
  MemMgr_Deallocate(lines);
}

// Pushes a dialog of `lines`; on failure everything made is freed.
ESTATUS Push(MByte type, UCS2* title, MByte ownsTitle, DialogLinePtr* lines, u16 count, MByte* result) {
  // The 1 gives the lines to the node. Dialog_Initialise copies the fields out, so the block can
  // live on the stack.
  DialogParams p{type, title, lines, count, 1, ownsTitle};
  const ESTATUS r = Navigator_Push(DIALOG_ROW, reinterpret_cast<MPARAM>(&p), reinterpret_cast<MPARAM>(result));
  if (r != ENoError) {
    FreeLines(lines, count);
    if (ownsTitle) MemMgr_Deallocate(title);
  }
  return r;
}

// The title, with " (n)" when asked: owned then.
ESTATUS Title(u32 titleId, MBool withNumber, u16 number, UCS2** out, MByte* owned) {
  const UCS2* t = GetResourceString(titleId);
  static const UCS2 kEmpty[1] = {0};
  if (t == nullptr) t = kEmpty;
  *owned = 0;
  *out = const_cast<UCS2*>(t);
  if (!withNumber) return ENoError;
  // If this fails, owned is still 0 and out still holds the resource string, so callers can return
  // without freeing a title.
  UCS2* with = AppendNumberInBrackets(t, number);
  if (with == nullptr) return EOutOfMemory;
  *out = with;
  *owned = 1;
  return ENoError;
}

}  // namespace

// ---- Line blocks ------------------------------------------------------------------

DialogLineBlock* DialogLineBlock_New(u32 glyph, const UCS2* text) {
  DialogLineBlock* l = static_cast<DialogLineBlock*>(MemMgr_Allocate(sizeof(DialogLineBlock)));
  if (l == nullptr) return nullptr;
  l->word = 0;
  l->glyph = glyph;
  // The block holds its own copy, so the caller may free or reuse text straight after the call.
  l->text = Copy(text);
  if (l->text == nullptr) {
    MemMgr_Deallocate(l);
    return nullptr;
  }
  return l;
}

void DialogLineBlock_Delete(DialogLineBlock* line) {
  // The static block was not allocated and its text is a borrowed error string, so neither may
  // reach the deallocator.
  if (line == nullptr || line == &staticDialogLineBlocks[0]) return;
  MemMgr_Deallocate(line->text);
  MemMgr_Deallocate(line);
}

DialogLineBlock* DialogLineBlock_GetSaticDialogLineBlocks(MUint i) { return i == 0 ? &staticDialogLineBlocks[0] : nullptr; }

// ---- The node -----------------------------------------------------------------------

ESTATUS Dialog_New(Node** out) {
  DialogNode* d = static_cast<DialogNode*>(MemMgr_Allocate(sizeof(DialogNode)));
  if (d == nullptr) return EOutOfMemory;
  // Zeroed fields mean no lines and no owned title, so DialogDelete can handle a node that was
  // never initialised.
  MEM_SET(d, 0, sizeof *d);
  Node_Setup(&d->node, NK_DIALOG, 5, {DialogDelete, Node_Load, DialogTerminate, Dialog_Draw, Dialog_Procedure});
  d->classMarker = &dlgID;
  *out = &d->node;
  return ENoError;
}

// The address of dlgID identifies the type; its value plays no part.
ESTATUS Dialog_InstanceOf(const Node* node) {
  if (node == nullptr) return ENullsForbidden;
  return reinterpret_cast<const DialogNode*>(node)->classMarker == &dlgID ? ENoError : EInvalidDataType;
}

// Checks everything before storing, so a refusal leaves the node as it was. An array already held
// is replaced without being freed, so it has to be destroyed first.
ESTATUS Dialog_AssignLineArray(DialogNode* d, DialogLinePtr* lines, MByte owns, u16 capacity, u16 count) {
  if (lines == nullptr || capacity == 0 || count > capacity) return EBadCommand;
  d->lines = lines;
  d->ownsLines = owns;
  d->lineCapacity = capacity;
  d->lineCount = count;
  return ENoError;
}

void Dialog_DestroyAllLinesAndPointerArray(DialogNode* d) {
  // A borrowed array, such as the error dialog's, is merely forgotten. Clearing the pointer and
  // counts makes a second call do nothing.
  if (d->lines != nullptr && d->ownsLines) FreeLines(d->lines, d->lineCount);
  d->lines = nullptr;
  d->lineCount = d->lineCapacity = 0;
}

void Dialog_SetupSoftKeys(DialogNode* d) {
  Softkey* left = Node_GetSoftkey(&d->node, 1);
  Softkey* right = Node_GetSoftkey(&d->node, 3);
  switch (d->type) {
    case 1:
    case 2:
    case 3:
    case 5:
      // These types have a single answer, so the left key is off and the right one reports
      // DLG_YES.
      Softkey_Disable(left);
      Softkey_Set(right, 3, 25, DLG_YES);
      break;
    case 4:
      Softkey_Set(left, 1, 25, DLG_YES);
      Softkey_Set(right, 3, 24, DLG_NO);
      break;
    case 6:
      // Type 6 reports 1 from the left key and 13 from the right, so its caller must compare with
      // those codes.
      Softkey_Set(left, 1, 26, 1);
      Softkey_Set(right, 3, 32, 13);
      break;
    default:
      break;
  }
}

ESTATUS Dialog_Initialise(Node* node, MPARAM params, MPARAM result) {
  DialogNode* d = reinterpret_cast<DialogNode*>(node);
  const DialogParams* p = reinterpret_cast<const DialogParams*>(params);
  if (p == nullptr) return ENullsForbidden;
  d->type = p->type;
  d->text = p->text;
  d->ownsText = p->ownsText;
  // May be null; Dialog_Procedure then closes the dialog without reporting an answer.
  d->result = reinterpret_cast<MByte*>(result);
  // The count serves as the capacity too, so a dialog with no lines is refused with EBadCommand.
  const ESTATUS r = Dialog_AssignLineArray(d, p->lines, p->ownsLines, p->count, p->count);
  if (r != ENoError) {
    // Nothing taken: the caller still owns what it gave.
    d->type = 0;
    d->text = nullptr;
    // Push frees the title when the push fails. Had the node kept this flag, DialogDelete would
    // free the same title a second time.
    d->ownsText = 0;
    d->result = nullptr;
    return r;
  }
  Dialog_SetupSoftKeys(d);
  return ENoError;
}

ESTATUS Dialog_Draw(Node* node) {
  DialogNode* d = reinterpret_cast<DialogNode*>(node);
  ESTATUS r = DL_DrawTitledScreen(d->text);
  if (r != ENoError) return r;
  u16 top = AvailableRect.topLeft.uY;
  // Each line gets a band three font heights tall. With a font height of 12 and top at 20, the
  // first band covers 20 to 55 and the next starts at 56.
  const u16 lineHeight = (u16)(DL_GetFontHeight(0) * 3);
  for (u16 k = 0; k < d->lineCount; k++) {
    const DialogLineBlock* l = d->lines[k].line;
    // A null entry is skipped and takes no room on the screen.
    if (l == nullptr) continue;
    DrawTextInfo text{};
    text.text = l->text;
    text.flags = DT_WRAP;
    DrawItembarInfo line{{l->glyph, 0, 0, 0}, &text, 0};
    const MRect rect{{AvailableRect.topLeft.uX, top}, {AvailableRect.bottomRight.uX, (u16)(top + lineHeight - 1)}};
    if ((r = DL_DrawItemBar(&line, &rect)) != ENoError) return r;
    top = (u16)(top + lineHeight);
  }
  return ENoError;
}

ESTATUS Dialog_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  DialogNode* d = reinterpret_cast<DialogNode*>(node);
  switch (eventId) {
    case EBNX_Softkey: {
      // For a soft key event param is the index into softkeys, so 0 to 2 are accepted.
      if (param > 2) return ENullsForbidden;
      const Softkey& key = node->softkeys[param];
      if (!key.enabled) return ENoError;
      // Stored before the pop, since the node may be gone afterwards.
      if (d->result != nullptr) *d->result = key.action;
      return Navigator_Pop(node->popCount);
    }
    case EBNX_CancelLong:
      // Leaves without writing the result, so the caller's byte keeps its earlier value. Setting
      // it beforehand lets the caller tell this exit from an answer.
      return Navigator_Pop(1);
    case EBNX_ClientEvent:
      if (eventType == EBNX_Type_Activate) return Node_Draw(node);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    default:
      return Node_DefaultProcedure(node, eventId, eventType, param);
  }
}

// ---- Building dialogs -------------------------------------------------------------------

ESTATUS BnxDialog(u32 titleId, u32 textId, MByte* result, MByte type, MBool withNumber, u16 number) {
  UCS2* title = nullptr;
  MByte owned = 0;
  ESTATUS r = Title(titleId, withNumber, number, &title, &owned);
  if (r != ENoError) return r;
  DialogLinePtr* lines = static_cast<DialogLinePtr*>(MemMgr_Allocate(sizeof(DialogLinePtr)));
  // If the array could not be allocated the line is not attempted, so the one test of line covers
  // both failures.
  DialogLineBlock* line = lines != nullptr ? DialogLineBlock_New(0, GetResourceString(textId)) : nullptr;
  if (line == nullptr) {
    MemMgr_Deallocate(lines);
    if (owned) MemMgr_Deallocate(title);
    return EOutOfMemory;
  }
  lines[0].line = line;
  return Push(type, title, owned, lines, 1, result);
}

// The number is fixed at 0 here, so a confirmation that shows a real number calls BnxDialog
// directly.
ESTATUS BnxConfirm(u32 titleId, u32 textId, MByte* result, MBool withNumber) {
  return BnxDialog(titleId, textId, result, DLG_CONFIRM, withNumber, 0);
}

ESTATUS BnxAcknowledge(u32 titleId, u32 textId, MBool withNumber, u16 number) {
  return BnxDialog(titleId, textId, &gStaticResult, DLG_ACKNOWLEDGE, withNumber, number);
}

// Puts the number with its glyph above the text line. The title is requested without a number, so
// it is not owned and the failure paths have no title to free.
ESTATUS BnxDialogContainingInfo(u32 titleId, u32 textId, MByte* result, MByte type, const UCS2* number) {
  UCS2* title = nullptr;
  MByte owned = 0;
  ESTATUS r = Title(titleId, 0, 0, &title, &owned);
  if (r != ENoError) return r;
  DialogLinePtr* lines = static_cast<DialogLinePtr*>(MemMgr_Allocate(2 * sizeof(DialogLinePtr)));
  if (lines == nullptr) return EOutOfMemory;
  // The number: 21 characters at most.
  UCS2* num = Copy(number, 21);
  lines[0].line = num != nullptr ? DialogLineBlock_New(GLYPH_NUMBER, num) : nullptr;
  // DialogLineBlock_New made its own copy, so the shortened number is just a temporary.
  MemMgr_Deallocate(num);
  lines[1].line = lines[0].line != nullptr ? DialogLineBlock_New(0, GetResourceString(textId)) : nullptr;
  // The second line is null if any earlier step failed, so one test covers them all. The first may
  // then be null too, which DialogLineBlock_Delete accepts.
  if (lines[1].line == nullptr) {
    DialogLineBlock_Delete(lines[0].line);
    MemMgr_Deallocate(lines);
    return EOutOfMemory;
  }
  return Push(type, title, owned, lines, 2, result);
}

ESTATUS ShowMessage(u32 titleId, const UCS2* const* texts, MUint n) {
  UCS2* title = nullptr;
  MByte owned = 0;
  ESTATUS r = Title(titleId, 0, 0, &title, &owned);
  if (r != ENoError) return r;
  // At least one slot is requested, so that n of 0 does not become an allocation of zero bytes.
  auto* lines = static_cast<DialogLinePtr*>(MemMgr_Allocate((u32)((n != 0 ? n : 1) * sizeof(DialogLinePtr))));
  u16 count = 0;
  for (MUint k = 0; lines != nullptr && k < n; k++) {
    // Null texts are dropped and the rest close up: {a, null, b} gives a count of 2. If none
    // remain, Dialog_AssignLineArray refuses the count of 0.
    if (texts[k] == nullptr) continue;
    DialogLineBlock* l = DialogLineBlock_New(0, texts[k]);
    if (l == nullptr) {
      // Just the first count entries have been filled, so no more are freed. Setting the array to
      // null then signals the failure below.
      FreeLines(lines, count);
      lines = nullptr;
      break;
    }
    lines[count++].line = l;
  }
  if (lines == nullptr) {
    if (owned) MemMgr_Deallocate(title);
    return EOutOfMemory;
  }
  return Push(DLG_ACKNOWLEDGE, title, owned, lines, count, &gStaticResult);
}

ESTATUS ErrorHandler(u32 code) {
  // The line and its array are static, so this function allocates nothing itself even when the
  // error is EOutOfMemory. Both ownership flags below are 0, which keeps the node from freeing
  // them. Each call rewrites this one block, and an error dialog still open points to it as well.
  DialogLineBlock& l = staticDialogLineBlocks[0];
  l.word = 0;
  l.glyph = GLYPH_ERROR;
  l.text = const_cast<UCS2*>(GetErrorString(code));
  gErrorLines[0].line = &l;
  UCS2* title = const_cast<UCS2*>(GetResourceString(ERROR_TITLE));
  DialogParams p{DLG_ERROR, title, gErrorLines, 1, 0, 0};
  return Navigator_Push(DIALOG_ROW, reinterpret_cast<MPARAM>(&p), reinterpret_cast<MPARAM>(&gStaticResult));
}

// ---- The table of confirmations and acknowledgements ----------------------------------------

ESTATUS DeletePictureConfirm(MByte* r) { return BnxConfirm(113, 117, r, 0); }
ESTATUS DeleteAnimationConfirm(MByte* r) { return BnxConfirm(114, 117, r, 0); }
ESTATUS DeleteMelodyConfirm(MByte* r) { return BnxConfirm(115, 117, r, 0); }
ESTATUS DiscardODIMediaConfirm(MByte* r) { return BnxConfirm(167, 168, r, 0); }
ESTATUS OverwritePictureConfirm(MByte* r) { return BnxConfirm(118, 140, r, 0); }
ESTATUS OverwriteAnimationConfirm(MByte* r) { return BnxConfirm(119, 141, r, 0); }
ESTATUS OverwriteMelodyConfirm(MByte* r) { return BnxConfirm(120, 142, r, 0); }
// Goes to BnxDialog because the message number belongs in the title: number 5 adds " (5)".
ESTATUS DeleteMessageConfirm(MByte* r, u16 number) { return BnxDialog(148, 117, r, DLG_CONFIRM, 1, number); }
ESTATUS DeletePictureAcknowledge() { return BnxAcknowledge(113, 134, 0, 0); }
ESTATUS DeleteAnimationAcknowledge() { return BnxAcknowledge(114, 135, 0, 0); }
ESTATUS DeleteMelodyAcknowledge() { return BnxAcknowledge(115, 136, 0, 0); }
ESTATUS SavePictureAcknowledge() { return BnxAcknowledge(143, 137, 0, 0); }
ESTATUS SaveAnimationAcknowledge() { return BnxAcknowledge(144, 138, 0, 0); }
ESTATUS SaveMelodyAcknowledge() { return BnxAcknowledge(145, 139, 0, 0); }
ESTATUS SendMessageAcknowledge(u16 segments) { return BnxAcknowledge(146, 147, 1, segments); }
ESTATUS SendMessageAcknowledgeFailure() { return BnxAcknowledge(146, 162, 0, 0); }
// Text 1 is shared with StoreMessageOutOfMemory; the title tells the two apart.
ESTATUS SendMessageOutOfMemory() { return BnxAcknowledge(146, 1, 0, 0); }
ESTATUS StoreDraftAcknowledge(u16 number) { return BnxAcknowledge(128, 129, 1, number); }
ESTATUS StoreDraftAcknowledgeFailure() { return BnxAcknowledge(128, 163, 0, 0); }
ESTATUS StoreMessageOutOfMemory() { return BnxAcknowledge(128, 1, 0, 0); }
ESTATUS DeleteMessageAcknowledge() { return BnxAcknowledge(148, 149, 0, 0); }
ESTATUS SaveVCardAcknowledge() { return BnxAcknowledge(150, 151, 0, 0); }
ESTATUS SaveVCalendarAcknowledge() { return BnxAcknowledge(152, 153, 0, 0); }
ESTATUS UPISaveRingtoneAcknowledge() { return BnxAcknowledge(154, 155, 0, 0); }
ESTATUS UPIMelodyDiscardedAcknowledge() { return BnxAcknowledge(154, 156, 0, 0); }
ESTATUS UPISavePictureLogoAcknowledge() { return BnxAcknowledge(157, 158, 0, 0); }
ESTATUS UPIPictureDiscardedAcknowledge() { return BnxAcknowledge(157, 159, 0, 0); }
ESTATUS UPISaveAnimationLogoAcknowledge() { return BnxAcknowledge(160, 158, 0, 0); }
ESTATUS UPIAnimationDiscardedAcknowledge() { return BnxAcknowledge(160, 161, 0, 0); }

ESTATUS EmptyMailBoxDialog(MByte box) {
  // Title and text are chosen by the same box values and must stay in step: box 8 gives 40 and
  // 165. A value other than 7, 8 or 9 falls to 34 and 112.
  const u32 title = box == 7 ? 37 : box == 8 ? 40 : box == 9 ? 38 : 34;
  const u32 text = box == 7 ? 164 : box == 8 ? 165 : box == 9 ? 166 : 112;
  return BnxAcknowledge(title, text, 0, 0);
}
