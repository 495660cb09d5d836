// The formatted-text tag manager: a message between its PDU form (one text
// and formatting ranges) and its editor form (runs that own their
// characters, one format each, ending at most at one line break), and every
// edit of the editor form.
#include "ems0int.h"

namespace {

enum : UCS2 { LF = 10, CR = 13, SPACE = 32 };

// Accepts null, so callers can pass a prev or next link without checking it.
bool IsText(const TInfo* t) { return t != nullptr && t->BaseType == BT_TEXT; }
bool IsBreak(UCS2 c) { return c == LF || c == CR; }
MByte Align(const TInfo* t) { return t->u.FText.Format & FMT_ALIGN_MASK; }

// Takes it on trust that t is in the list: a stray tag with no prev would overwrite the list head.
// TagManager_RemoveTagFromList checks membership first. Both links are cleared so that the tag can
// be linked again.
void Unlink(EMSTagOps* ops, TInfo* t) {
  if (t->prev != nullptr)
    t->prev->next = t->next;
  else
    ops->EMSInfoList = t->next;
  if (t->next != nullptr) t->next->prev = t->prev;
  t->next = t->prev = nullptr;
}

void LinkBefore(EMSTagOps* ops, TInfo* before, TInfo* t) {
  t->next = before;
  t->prev = before->prev;
  if (before->prev != nullptr)
    before->prev->next = t;
  else
    ops->EMSInfoList = t;
  before->prev = t;
}

// The search starts behind t, which must not be null, and skips objects; the result is null when
// no run follows.
TInfo* NextRun(TInfo* t) {
  for (t = t->next; t != nullptr && !IsText(t); t = t->next) {}
  return t;
}
TInfo* PrevRun(TInfo* t) {
  for (t = t->prev; t != nullptr && !IsText(t); t = t->prev) {}
  return t;
}

// A run of n characters (copied) in the given format.
TInfo* NewRun(const UCS2* chars, MUint n, MByte format) {
  TInfo* t = CreateTInfo();
  if (t == nullptr) return nullptr;
  t->Type = IEI_TEXTFORMAT;
  t->BaseType = BT_TEXT;
  t->u.FText.Format = format;
  t->u.FText.Length = (u16)n;
  if (n != 0) {
    t->u.FText.pData = static_cast<UCS2*>(MemMgr_Allocate(n * 2));
    if (t->u.FText.pData == nullptr) {
      MemMgr_Deallocate(t);
      return nullptr;
    }
    // With chars null the block is allocated but left unfilled for the caller.
    if (chars != nullptr) MEM_CPY(t->u.FText.pData, chars, n * 2);
  }
  return t;
}

// Room for `extra` more characters of a run.
bool GrowRun(TInfo* run, MUint extra) {
  // Moves the characters to a larger block and leaves Length alone; the caller adds the characters
  // and raises Length. When memory runs out the run is unchanged. After success, earlier copies of
  // pData point to freed memory.
  FTEXT& f = run->u.FText;
  UCS2* d = static_cast<UCS2*>(MemMgr_Allocate((f.Length + extra) * 2));
  if (d == nullptr) return false;
  if (f.Length != 0) MEM_CPY(d, f.pData, f.Length * 2u);
  if (f.pData != nullptr) MemMgr_Deallocate(f.pData);
  f.pData = d;
  return true;
}

// Only direct neighbours are compared, so an object between two runs keeps them apart. Format
// includes the alignment bits, and a run that ends a paragraph never absorbs the next one.
bool CanMerge(const TInfo* pred, const TInfo* run) {
  return IsText(pred) && IsText(run) && pred->u.FText.Format == run->u.FText.Format &&
         !pred->u.FText.boLineBreak && pred->SubType == 0 && run->SubType == 0;
}

// Merges run into its predecessor when both allow it.
bool TryMerge(EMSTagOps* ops, TInfo* run) {
  if (run == nullptr || !CanMerge(run->prev, run)) return false;
  // The merge also returns ENoError when it leaves both runs standing, so the list is searched to
  // see whether run is gone. After true, run is destroyed and must not be used.
  return TagManager_MergeFormattedTextTags(ops, run) == ENoError && !TagManager_IsTagInList(ops, run);
}

// ---- To editor form -------------------------------------------------------------

void RemoveInvalidFormattingTags(EMSTagOps* ops) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr;) {
    TInfo* next = t->next;
    // Objects past the text move to its end, whereas ranges there are dropped. A range that runs
    // over is cut: with 10 characters, position 8 and length 5 leave length 2.
    if (t->Position > ops->VTextLen) t->Position = ops->VTextLen;
    if (IsText(t)) {
      if (t->Position >= ops->VTextLen || t->u.FText.Length == 0)
        TagManager_RemoveTagFromList(t, ops, 1);
      else if (t->Position + t->u.FText.Length > ops->VTextLen)
        t->u.FText.Length = (u16)(ops->VTextLen - t->Position);
    }
    t = next;
  }
}

// At each position the objects stand before the formatting ranges.
void EnsureCorrectTagOrder(EMSTagOps* ops) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr;) {
    // Needs the list sorted by Position, as only neighbours with equal positions form a group. An
    // object left behind a range of the same position would end up after that range's text once
    // the text is embedded.
    const u16 pos = t->Position;
    TInfo* firstFmt = nullptr;
    while (t != nullptr && t->Position == pos) {
      TInfo* next = t->next;
      if (IsText(t)) {
        if (firstFmt == nullptr) firstFmt = t;
      } else if (firstFmt != nullptr) {
        Unlink(ops, t);
        LinkBefore(ops, firstFmt, t);
      }
      t = next;
    }
  }
}

ESTATUS ReplaceReuseTags(EMSTagOps* ops) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    if (t->Type != IEI_REUSEOBJ) continue;
    TInfo* src = ops->EMSInfoList;
    while (src != nullptr && !(src->Type == IEI_EXTOBJ && src->ObjectRefNo == t->ObjectRefNo)) src = src->next;
    if (src == nullptr) return EUnableToParseTagStream;
    // The tag keeps its own place in the message, whatever position CloneEOTag leaves in it.
    const u16 pos = t->Position;
    ESTATUS r = CloneEOTag(src, t);
    t->Position = pos;
    if (r != ENoError) return r;
  }
  return ENoError;
}

// Overlapping ranges to non-overlapping pieces, later ranges in the list
// winning; uncovered stretches stay without a range.
ESTATUS FlattenFormattingTags(EMSTagOps* ops) {
  EMSTagOps pieces;
  ResetEMSTagOps(&pieces);
  MUint at = 0;
  const MUint end = ops->VTextLen;
  TInfo* lastPiece = nullptr;
  const TInfo* lastWin = nullptr;
  // Sweeps the text from cut to cut. With 12 characters, range A over 0-10 and a later B over 3-6,
  // the pieces are A 0-3, B 3-6 and A 6-10, and 10-12 stays bare.
  while (at < end) {
    const TInfo* win = nullptr;
    MUint next = end;
    for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
      if (!IsText(t)) continue;
      const MUint s = t->Position, e = s + t->u.FText.Length;
      if (s <= at && at < e) {
        // No break here: a later range that also covers this place must overwrite the winner.
        win = t;
        if (e < next) next = e;
      } else if (s > at && s < next) {
        next = s;
      }
    }
    // Where the winner ends early, a later start or end cuts the piece.
    if (win != nullptr) {
      TInfo* p = CreateTInfo();
      if (p == nullptr) {
        DestroyTList(pieces.EMSInfoList);
        return EOutOfMemory;
      }
      *p = *win;
      // The struct copy brought along the links and character pointer of the winner; a piece must
      // hold neither, as it goes into another list and has no text yet.
      p->next = p->prev = nullptr;
      p->u.FText.pData = nullptr;
      p->Position = (u16)at;
      p->u.FText.Length = (u16)(next - at);
      // Adjacent pieces of one range stay one piece.
      if (lastPiece != nullptr && lastWin == win && lastPiece->Position + lastPiece->u.FText.Length == at) {
        lastPiece->u.FText.Length = (u16)(lastPiece->u.FText.Length + p->u.FText.Length);
        MemMgr_Deallocate(p);
      } else {
        InsertTagIntoList(p, &pieces);
        lastPiece = p;
        lastWin = win;
      }
    }
    at = next;
  }
  // The old ranges go only when all pieces exist: win and lastWin point to them, and running out
  // of memory above leaves the message as it was.
  for (TInfo* t = ops->EMSInfoList; t != nullptr;) {
    TInfo* next = t->next;
    if (IsText(t)) TagManager_RemoveTagFromList(t, ops, 1);
    t = next;
  }
  for (TInfo* p = pieces.EMSInfoList; p != nullptr;) {
    TInfo* next = p->next;
    p->next = p->prev = nullptr;
    InsertTagIntoList(p, ops);
    p = next;
  }
  return ENoError;
}

ESTATUS BreakFormattingAtNonFormattingTags(EMSTagOps* ops) {
  TInfo* active = nullptr;
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    if (IsText(t)) {
      active = t;
      continue;
    }
    if (active == nullptr) continue;
    const MUint s = active->Position, e = s + active->u.FText.Length;
    // Only an object strictly inside the range splits it. A range over 0-10 with an object at 4
    // becomes 0-4 and 4-10 with the object between them.
    if (!(s < t->Position && t->Position < e)) continue;
    TInfo* rest = CreateTInfo();
    if (rest == nullptr) return EOutOfMemory;
    *rest = *active;
    rest->next = rest->prev = nullptr;
    rest->Position = t->Position;
    rest->u.FText.Length = (u16)(e - t->Position);
    active->u.FText.Length = (u16)(t->Position - s);
    InsertTagIntoList(rest, ops);
    // The shortened range is finished. The rest becomes active when the walk meets it, so a second
    // object can split it again; this relies on InsertTagIntoList putting the rest behind the
    // object.
    active = nullptr;
  }
  return ENoError;
}

ESTATUS InsertDefaultTagsAndEmbedText(EMSTagOps* ops) {
  const UCS2* text = ops->VanillaText;
  const MUint len = ops->VTextLen;
  // Counts the characters already given to a run. With 10 characters and one range over 4-7, the
  // runs are 0-4 default, 4-7 in the range's format and 7-10 default.
  MUint at = 0;
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    const MUint pos = t->Position < len ? t->Position : len;
    if (pos > at) {
      TInfo* d = NewRun(text + at, pos - at, FMT_DEFAULT);
      if (d == nullptr) return EOutOfMemory;
      LinkBefore(ops, t, d);
      at = pos;
    }
    if (IsText(t)) {
      MUint n = t->u.FText.Length;
      if (pos + n > len) n = len - pos;
      t->u.FText.Length = (u16)n;
      t->u.FText.pData = n == 0 ? nullptr : static_cast<UCS2*>(MemMgr_Allocate(n * 2));
      if (n != 0 && t->u.FText.pData == nullptr) return EOutOfMemory;
      if (n != 0) MEM_CPY(t->u.FText.pData, text + pos, n * 2);
      t->u.FText.boLineBreak = 0;
      at = pos + n;
    }
  }
  if (at < len) {
    TInfo* d = NewRun(text + at, len - at, FMT_DEFAULT);
    if (d == nullptr) return EOutOfMemory;
    // With an empty list last stays null, and the run becomes the head.
    TInfo* last = ops->EMSInfoList;
    while (last != nullptr && last->next != nullptr) last = last->next;
    TagManager_InsertTagIntoList(ops, last, d);
  }
  // Runs of no characters (past the text) go.
  for (TInfo* t = ops->EMSInfoList; t != nullptr;) {
    TInfo* next = t->next;
    // In editor form the order of the list alone gives the place; TagManager_ConvertToPDUMode
    // works the positions out again.
    t->Position = 0;
    if (IsText(t) && t->u.FText.Length == 0) TagManager_RemoveTagFromList(t, ops, 1);
    t = next;
  }
  // Each run now owns a copy of its characters, so the common text can go. An earlier error return
  // leaves it in place.
  if (ops->VanillaText != nullptr) MemMgr_Deallocate(ops->VanillaText);
  ops->VanillaText = nullptr;
  ops->VTextLen = 0;
  return ENoError;
}

// Removes character i of a run.
void RemoveChar(TInfo* run, MUint i) {
  // Needs i below Length. The block keeps its size, and a run may become empty here, which the
  // caller must deal with.
  FTEXT& f = run->u.FText;
  MEM_MOV(f.pData + i, f.pData + i + 1, (f.Length - i - 1) * 2u);
  f.Length--;
}

ESTATUS MarkAndBreakTagsAtLineBreak(EMSTagOps* ops, TInfo* run) {
  TInfo* prevRun = nullptr;
  // A split links the remainder right behind t, so the loop reaches it next and cuts it at its own
  // first break. "ab\ncd\ne" thus ends as three runs.
  for (TInfo* t = run; t != nullptr; t = t->next) {
    if (!IsText(t)) continue;
    FTEXT& f = t->u.FText;
    for (MUint i = 0; i < f.Length; i++) {
      if (!IsBreak(f.pData[i])) continue;
      // A CR LF pair counts as one break: the LF is dropped and the CR stays.
      if (f.pData[i] == CR && i + 1 < f.Length && f.pData[i + 1] == LF) RemoveChar(t, i + 1);
      if (i + 1 < f.Length) {
        ESTATUS r = TagManager_SplitFormattedTextTag(ops, t, i);
        if (r != ENoError) return r;
      }
      // Set after the split, because the split hands the old flag to the remainder and clears it
      // here.
      f.boLineBreak = 1;
      break;
    }
    // A paragraph has one alignment. Where it changes without a break, an LF is added to the
    // earlier run to end the paragraph there. This looks across objects, while the merge below
    // needs direct neighbours.
    if (prevRun != nullptr && !prevRun->u.FText.boLineBreak) {
      if (Align(prevRun) != Align(t)) {
        if (!GrowRun(prevRun, 1)) return EOutOfMemory;
        prevRun->u.FText.pData[prevRun->u.FText.Length++] = LF;
        prevRun->u.FText.boLineBreak = 1;
      } else if (prevRun == t->prev && TryMerge(ops, t)) {
        // The merge destroyed t, so the walk goes on from the run that took its characters.
        t = prevRun;
      }
    }
    prevRun = t;
  }
  return ENoError;
}

// ---- To PDU form ----------------------------------------------------------------

void RemoveRedundantFormatTagLists(EMSTagOps* ops) {
  // Works on positions and lengths only. Default text needs no range, and objects do not reset
  // prevRange, so 0-4 and 4-10 around an object become 0-10 again if their formats are equal.
  TInfo* prevRange = nullptr;
  for (TInfo* t = ops->EMSInfoList; t != nullptr;) {
    TInfo* next = t->next;
    if (IsText(t)) {
      if (t->u.FText.Format == FMT_DEFAULT) {
        TagManager_RemoveTagFromList(t, ops, 1);
      } else if (prevRange != nullptr && prevRange->u.FText.Format == t->u.FText.Format &&
                 prevRange->Position + prevRange->u.FText.Length == t->Position) {
        prevRange->u.FText.Length = (u16)(prevRange->u.FText.Length + t->u.FText.Length);
        TagManager_RemoveTagFromList(t, ops, 1);
      } else {
        prevRange = t;
      }
    }
    t = next;
  }
}

// ---- Edits ----------------------------------------------------------------------

bool VerifyAndSetUpEditorVariables(TMEditor* ed) {
  // Every cursor operation starts here. A null tag is valid and means the place before the first
  // element. Otherwise the cursor stands on a character or an object, and insertions go behind it.
  if (ed == nullptr || ed->ops == nullptr) return false;
  TMCursor& c = ed->cursor;
  if (c.tag == nullptr) return true;
  // Compares pointers only, so a cursor left on a destroyed tag is refused before it is read.
  if (!TagManager_IsTagInList(ed->ops, c.tag)) return false;
  if (IsText(c.tag)) {
    if (c.tag->u.FText.Length == 0) return false;
    // An index past the end, as after a deletion, is drawn back to the last character.
    if (c.index >= c.tag->u.FText.Length) c.index = (u16)(c.tag->u.FText.Length - 1);
  } else {
    c.index = 0;
  }
  return true;
}

bool OnLastChar(const TMCursor& c) { return IsText(c.tag) && c.index + 1u == c.tag->u.FText.Length; }

// The run whose paragraph holds the tag.
TInfo* ParagraphRun(TInfo* t) {
  // An object belongs to the paragraph of the run before it unless that run ended with a break;
  // then the run after it counts. The result is null if there is no such run.
  if (t == nullptr || IsText(t)) return t;
  TInfo* p = PrevRun(t);
  if (p != nullptr && !p->u.FText.boLineBreak) return p;
  return NextRun(t);
}

void InsertCharAt(TInfo* run, MUint index, UCS2 ch) {
  // The caller must have made room with GrowRun. An index equal to Length appends.
  FTEXT& f = run->u.FText;
  MEM_MOV(f.pData + index + 1, f.pData + index, (f.Length - index) * 2u);
  f.pData[index] = ch;
  f.Length++;
}

MUint CountBreaks(const TInfo* run) {
  MUint n = 0;
  for (MUint i = 0; i < run->u.FText.Length; i++) n += IsBreak(run->u.FText.pData[i]) ? 1 : 0;
  return n;
}

}  // namespace

// ---- Accessors ------------------------------------------------------------------

MByte TagAccessor_GetBaseType(const TInfo* tag) { return tag == nullptr ? (MByte)BT_NONE : tag->BaseType; }
MBool TagAccessor_IsFormattedTextTag(const TInfo* tag) { return TagAccessor_GetBaseType(tag) == BT_TEXT; }
MBool TagAccessor_IsVisualTag(const TInfo* tag) {
  const MByte b = TagAccessor_GetBaseType(tag);
  return b >= BT_PREDEFANIM && b <= BT_ANIMATION;
}
MBool TagAccessor_IsAuralTag(const TInfo* tag) {
  const MByte b = TagAccessor_GetBaseType(tag);
  return b == BT_PREDEFSOUND || b == BT_USERSOUND;
}
MBool TagAccessor_IsExtractableTag(const TInfo* tag) {
  // A null tag has base type BT_NONE and takes the default branch, so the cases that read tag
  // always have one.
  switch (TagAccessor_GetBaseType(tag)) {
    case BT_PICTURE:
    case BT_ANIMATION:
    case BT_VCARD:
    case BT_VCALENDAR:
    case BT_BINARY:
      return 1;
    case BT_USERSOUND:
      return tag->u.Sound.SoundNo == 255;
    case BT_TEXT:
      return tag->SubType >= 1 && tag->SubType <= 3;
    default:
      return 0;
  }
}
MBool TagAccessor_IsFocusableTag(const TInfo* tag) {
  switch (TagAccessor_GetBaseType(tag)) {
    case BT_PREDEFSOUND:
      return tag->u.Sound.SoundNo < 10;
    case BT_PREDEFANIM:
      return tag->u.Anim.AnimNo != 255;
    case BT_BUILTINPIC:
      return 1;
    default:
      return TagAccessor_IsExtractableTag(tag);
  }
}
// For anything but text all alignment bits come back set, which stands for "no alignment".
MByte TagAccessor_GetTextAlignment(const TInfo* tag) { return IsText(tag) ? Align(tag) : (MByte)FMT_ALIGN_MASK; }
void TagAccessor_SetTextAlignment(TInfo* tag, MByte alignment) {
  if (IsText(tag))
    tag->u.FText.Format = (MByte)((tag->u.FText.Format & ~FMT_ALIGN_MASK) | (alignment & FMT_ALIGN_MASK));
}

MBool TagAccessor_IsAuralOrVisualTag(const TInfo* tag) {
  const MByte b = TagAccessor_GetBaseType(tag);
  return b >= BT_PREDEFSOUND && b <= BT_USERSOUND;
}
MBool TagAccessor_IsSoundNumberValid(MUint n) { return n < 10 || n == 255; }

// ---- List and run operations ------------------------------------------------------

TInfo* TagManager_GetNextFormattedTextTag(TInfo* tag) { return tag == nullptr ? nullptr : NextRun(tag); }
TInfo* TagManager_GetPrevFormattedTextTag(TInfo* tag) { return tag == nullptr ? nullptr : PrevRun(tag); }
MBool TagManager_IsLastCharacter(const TMCursor* cursor) { return cursor != nullptr && OnLastChar(*cursor); }
MBool TagManager_IsLineBreakCharacter(UCS2 ch) { return IsBreak(ch); }

ESTATUS TagManager_InsertCharBefore(TInfo* run, MUint index, UCS2 ch) {
  // An index equal to Length is allowed and appends. Neither the line-break flag nor the paragraph
  // count changes here, even if ch is a break.
  if (!IsText(run) || index > run->u.FText.Length) return EBadArgument;
  if (!GrowRun(run, 1)) return EOutOfMemory;
  InsertCharAt(run, index, ch);
  return ENoError;
}

ESTATUS TagManager_DeleteCharacter(EMSTagOps* ops, TInfo* run, MUint index) {
  if (!IsText(run) || index >= run->u.FText.Length) return EBadArgument;
  FTEXT& f = run->u.FText;
  // Removing the closing break opens the paragraph to the next one. Joining the alignments and
  // runs is left to the caller, as TagManager_Backspace does.
  if (index + 1u == f.Length && f.boLineBreak && IsBreak(f.pData[index])) {
    f.boLineBreak = 0;
    if (ops->ParagraphCount > 0) ops->ParagraphCount--;
  }
  RemoveChar(run, index);
  // The run is destroyed with its last character, because an empty run has no place for a cursor.
  // The caller must not use run afterwards unless it knows characters remain.
  if (f.Length == 0) TagManager_RemoveTagFromList(run, ops, 1);
  return ENoError;
}

void TagManager_RemoveODIMedia(EMSTagOps* ops) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr;) {
    TInfo* next = t->next;
    if (t->ControlData & CD_ODI) TagManager_RemoveTagFromList(t, ops, 1);
    t = next;
  }
}

// Edit mode keeps every object where the message placed it: the walk moves
// none (the packer places them again when it packs).
void TagManager_ColocateAndSeparateMedia(EMSTagOps* ops) {
  for (const TInfo* t = ops != nullptr ? ops->EMSInfoList : nullptr; t != nullptr; t = t->next) {
  }
}

TInfo* TagManager_GetFirstUPITag(const EMSTagOps* ops) {
  TInfo* t = ops->EMSInfoList;
  while (t != nullptr && !(t->ControlData & CD_UPI)) t = t->next;
  return t;
}

TInfo* TagManager_GetNextUPITag(const TInfo* tag) {
  TInfo* t = tag == nullptr ? nullptr : tag->next;
  while (t != nullptr && !(t->ControlData & CD_UPI)) t = t->next;
  return t;
}

u16 TagManager_GetFormattingEndPosition(const TInfo* range) {
  // Meaningful in PDU form, where Position is kept; the end is exclusive.
  return (u16)(range->Position + range->u.FText.Length);
}

void TagManager_SetFormattingEndPosition(TInfo* range, u16 end) {
  // An end before the start gives an empty range: position 5 and end 3 leave length 0.
  range->u.FText.Length = (u16)(end > range->Position ? end - range->Position : 0);
}

void TagManager_InsertTagIntoList(EMSTagOps* ops, TInfo* after, TInfo* tag) {
  // A null after puts the tag at the head. The tag must not be in a list already, since its links
  // are overwritten.
  tag->prev = after;
  tag->next = after != nullptr ? after->next : ops->EMSInfoList;
  if (tag->next != nullptr) tag->next->prev = tag;
  if (after != nullptr)
    after->next = tag;
  else
    ops->EMSInfoList = tag;
}

void TagManager_RemoveTagFromList(TInfo* tag, EMSTagOps* ops, MBool destroy) {
  // A tag outside the list is neither unlinked nor destroyed. With destroy 0 the unlinked tag
  // passes to the caller.
  if (!TagManager_IsTagInList(ops, tag)) return;
  Unlink(ops, tag);
  if (destroy) DestroyTInfo(tag);
}

MBool TagManager_IsTagInList(const EMSTagOps* ops, const TInfo* tag) {
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next)
    if (t == tag) return 1;
  return 0;
}

TInfo* TagManager_CreateFormattedTextTag(const UCS2* chars, MUint n, MByte format) {
  return NewRun(chars, n, format);
}

ESTATUS TagManager_SplitFormattedTextTag(EMSTagOps* ops, TInfo* tag, MUint index) {
  // The character at index stays in the first part: "abcdef" at 2 gives "abc" and "def". The last
  // index is refused, as the second part would be empty.
  if (!IsText(tag) || index + 1 >= tag->u.FText.Length) return EBadArgument;
  FTEXT& f = tag->u.FText;
  TInfo* rest = NewRun(f.pData + index + 1, f.Length - index - 1, f.Format);
  if (rest == nullptr) return EOutOfMemory;
  rest->SubType = tag->SubType;
  // The break stands at the end of the characters, so its flag moves with them to the new run.
  rest->u.FText.boLineBreak = f.boLineBreak;
  f.boLineBreak = 0;
  f.Length = (u16)(index + 1);
  TagManager_InsertTagIntoList(ops, tag, rest);
  return ENoError;
}

ESTATUS TagManager_MergeFormattedTextTags(EMSTagOps* ops, TInfo* run) {
  TInfo* pred = run != nullptr ? run->prev : nullptr;
  if (!IsText(pred) || !IsText(run) || pred->u.FText.Format != run->u.FText.Format || pred->u.FText.boLineBreak)
    return EBadArgument;
  // Runs with a SubType stay apart, yet this counts as success; a caller that must know whether
  // run survived has to look in the list.
  if (pred->SubType != 0 || run->SubType != 0) return ENoError;
  if (!GrowRun(pred, run->u.FText.Length)) return EOutOfMemory;
  MEM_CPY(pred->u.FText.pData + pred->u.FText.Length, run->u.FText.pData, run->u.FText.Length * 2u);
  pred->u.FText.Length = (u16)(pred->u.FText.Length + run->u.FText.Length);
  pred->u.FText.boLineBreak = run->u.FText.boLineBreak;
  TagManager_RemoveTagFromList(run, ops, 1);
  return ENoError;
}

MUint CountBaseTypes(const EMSTagOps* ops, MByte base) {
  MUint n = 0;
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) n += t->BaseType == base ? 1 : 0;
  return n;
}

MByte TagManager_GetAlignment(const TMEditor* ed, const TInfo* tag) {
  if (IsText(tag)) return Align(tag);
  if (tag != nullptr) {
    // An object takes the alignment of its paragraph, by the same choice as ParagraphRun; only
    // without a run on either side does the editor's setting apply, and only in edit mode.
    const TInfo* p = PrevRun(const_cast<TInfo*>(tag));
    if (p != nullptr && !p->u.FText.boLineBreak) return Align(p);
    const TInfo* n = NextRun(const_cast<TInfo*>(tag));
    if (n != nullptr) return Align(n);
  }
  return ed != nullptr && ed->editMode ? ed->alignment : (MByte)FMT_ALIGN_MASK;
}

void TagManager_PropagateAlignment(TInfo* run, MByte alignment) {
  if (!IsText(run)) return;
  // Goes forward up to and including the run that holds the break, then back to the run after the
  // previous break, so the whole paragraph gets the alignment whichever of its runs is passed.
  for (TInfo* t = run; t != nullptr; t = t->next) {
    if (!IsText(t)) continue;
    TagAccessor_SetTextAlignment(t, alignment);
    if (t->u.FText.boLineBreak) break;
  }
  for (TInfo* t = PrevRun(run); t != nullptr && !t->u.FText.boLineBreak; t = PrevRun(t))
    TagAccessor_SetTextAlignment(t, alignment);
}

// ---- Form changes -----------------------------------------------------------------

ESTATUS TagManager_ConvertToViewerEditorMode(EMSTagOps* ops) {
  if (ops == nullptr) return ENullsForbidden;
  // The order matters: later steps need clipped ranges, objects ahead of ranges at equal
  // positions, and no overlaps. Text is embedded only once the ranges are final, and breaks can be
  // sought only in embedded text.
  RemoveInvalidFormattingTags(ops);
  EnsureCorrectTagOrder(ops);
  ESTATUS r = ReplaceReuseTags(ops);
  if (r == ENoError) r = FlattenFormattingTags(ops);
  if (r == ENoError) r = BreakFormattingAtNonFormattingTags(ops);
  if (r == ENoError) r = InsertDefaultTagsAndEmbedText(ops);
  if (r == ENoError) r = MarkAndBreakTagsAtLineBreak(ops, ops->EMSInfoList);
  if (r == ENoError) r = TagParser_AddImpliedMediaTags(ops);
  // Set only when all steps succeeded; after an error the list may be partly converted.
  if (r == ENoError) ops->boEditorFormat = 1;
  return r;
}

ESTATUS TagManager_ConvertToPDUMode(EMSTagOps* ops) {
  if (ops == nullptr) return ENullsForbidden;
  if (ops->VanillaText != nullptr) MemMgr_Deallocate(ops->VanillaText);
  ops->VanillaText = nullptr;
  ops->VTextLen = 0;
  u32 total = 0;
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next)
    if (IsText(t)) total += t->u.FText.Length;
  // Position, Length and VTextLen are 16 bits wide. The runs still own their characters at this
  // point, so the editor form is intact on this return.
  if (total > 0xFFFF) return ENotEnoughSpace;
  UCS2* text = static_cast<UCS2*>(MemMgr_Allocate(total * 2 + 2));
  if (text == nullptr) return EOutOfMemory;
  MUint at = 0;
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    // Each tag gets the number of characters before it: "Hi", a picture and "there" get 0, 2 and
    // 2, and the text is 7 long.
    t->Position = (u16)at;
    if (!IsText(t)) continue;
    FTEXT& f = t->u.FText;
    if (f.Length != 0) MEM_CPY(text + at, f.pData, f.Length * 2u);
    at += f.Length;
    if (f.pData != nullptr) MemMgr_Deallocate(f.pData);
    f.pData = nullptr;
    f.boLineBreak = 0;
  }
  text[at] = 0;
  ops->VanillaText = text;
  ops->VTextLen = (u16)at;
  // Comes after the loop, because it compares the new positions and destroys default runs, whose
  // characters must already be in the common text.
  RemoveRedundantFormatTagLists(ops);
  ops->boEditorFormat = 0;
  return ENoError;
}

ESTATUS TagManager_PostParse(EMSTagOps* ops) {
  if (ops == nullptr) return ENullsForbidden;
  // The flag makes repeated calls harmless: a message already in editor form is not converted
  // twice.
  return ops->boEditorFormat ? ENoError : TagManager_ConvertToViewerEditorMode(ops);
}

ESTATUS TagManager_PrePack(EMSTagOps* ops) {
  if (ops == nullptr) return ENullsForbidden;
  return ops->boEditorFormat ? TagManager_ConvertToPDUMode(ops) : ENoError;
}

// ---- Cursor -------------------------------------------------------------------------

MBool TagManager_Forward(TMEditor* ed) {
  if (!VerifyAndSetUpEditorVariables(ed)) return 0;
  TMCursor& c = ed->cursor;
  const TMCursor was = c;
  if (IsText(c.tag) && !OnLastChar(c)) {
    c.index++;
  } else {
    // From the place before the first element the step leads to the head of the list; an object
    // takes one step. At the end the cursor stays and the result is 0.
    TInfo* next = c.tag == nullptr ? ed->ops->EMSInfoList : c.tag->next;
    if (next != nullptr) c = {next, 0};
  }
  return c.tag != was.tag || c.index != was.index;
}

MBool TagManager_Backward(TMEditor* ed) {
  if (!VerifyAndSetUpEditorVariables(ed)) return 0;
  TMCursor& c = ed->cursor;
  const TMCursor was = c;
  if (c.tag == nullptr) return 0;
  if (IsText(c.tag) && c.index > 0) {
    c.index--;
  } else {
    TInfo* prev = c.tag->prev;
    // Stepping back from the first element gives a null tag, the place before the list. Length - 1
    // relies on runs never being empty.
    c = {prev, (u16)(IsText(prev) ? prev->u.FText.Length - 1 : 0)};
  }
  return c.tag != was.tag || c.index != was.index;
}

// ---- Edits --------------------------------------------------------------------------

ESTATUS TagManager_InsertCharacter(TMEditor* ed, UCS2 ch) {
  if (!VerifyAndSetUpEditorVariables(ed)) return EBadArgument;
  EMSTagOps* ops = ed->ops;
  // The 151st paragraph is refused: its line break goes as a space.
  if (IsBreak(ch)) {
    if (!DeviceLimitParagraphs(ops->ParagraphCount + 1u))
      ops->ParagraphCount++;
    else
      ch = SPACE;
  }
  // Style comes from the editor's format and alignment from its own field; whatever alignment bits
  // format holds are masked out.
  const MByte format = (MByte)((ed->format & ~FMT_ALIGN_MASK) | (ed->alignment & FMT_ALIGN_MASK));
  TMCursor& c = ed->cursor;
  TInfo* cur = c.tag;
  // Alignment is left out of the comparison, as the last step sets it for the whole paragraph
  // anyway.
  const bool same = IsText(cur) && ((cur->u.FText.Format ^ format) & ~FMT_ALIGN_MASK) == 0;
  bool placed = false;
  // On a closing break the character belongs to the next paragraph, so this run is passed over.
  if (IsText(cur) && !(OnLastChar(c) && cur->u.FText.boLineBreak)) {
    if (same) {
      if (!GrowRun(cur, 1)) return EOutOfMemory;
      InsertCharAt(cur, c.index + 1u, ch);
      c.index++;
      placed = true;
    } else if (!OnLastChar(c)) {
      // Made before the split, so that running out of memory leaves the run in one piece. A
      // character of another style after index 1 of "abcd" gives "ab", the new run and "cd".
      TInfo* r = NewRun(&ch, 1, format);
      if (r == nullptr) return EOutOfMemory;
      ESTATUS e = TagManager_SplitFormattedTextTag(ops, cur, c.index);
      if (e != ENoError) {
        DestroyTInfo(r);
        return e;
      }
      TagManager_InsertTagIntoList(ops, cur, r);
      c = {r, 0};
      placed = true;
    }
  }
  if (!placed) {
    // Before starting a new run, the character is offered to the front of the following one if
    // that has the same style.
    TInfo* next = cur == nullptr ? ops->EMSInfoList : cur->next;
    if (IsText(next) && ((next->u.FText.Format ^ format) & ~FMT_ALIGN_MASK) == 0) {
      if (!GrowRun(next, 1)) return EOutOfMemory;
      InsertCharAt(next, 0, ch);
      c = {next, 0};
    } else {
      TInfo* r = NewRun(&ch, 1, format);
      if (r == nullptr) return EOutOfMemory;
      TagManager_InsertTagIntoList(ops, cur, r);
      c = {r, 0};
    }
  }
  if (IsBreak(ch)) {
    // Text behind the new break starts the next paragraph. A break typed after the b of "ab\n"
    // gives "ab\n\n", split into "ab\n" and "\n"; the old flag goes to the second run and the
    // first is marked below.
    if (!OnLastChar(c)) {
      ESTATUS e = TagManager_SplitFormattedTextTag(ops, c.tag, c.index);
      if (e != ENoError) return e;
    }
    c.tag->u.FText.boLineBreak = 1;
  }
  TagManager_PropagateAlignment(c.tag, ed->alignment);
  return ENoError;
}

ESTATUS TagManager_ReplaceCharacter(TMEditor* ed, UCS2 ch) {
  if (!VerifyAndSetUpEditorVariables(ed) || !IsText(ed->cursor.tag)) return EBadArgument;
  TMCursor& c = ed->cursor;
  TInfo* run = c.tag;
  FTEXT& f = run->u.FText;
  if (f.pData[c.index] == ch) return ENoError;
  f.pData[c.index] = ch;
  if (IsBreak(ch)) {
    if (!OnLastChar(c)) {
      ESTATUS e = TagManager_SplitFormattedTextTag(ed->ops, run, c.index);
      if (e != ENoError) return e;
    }
    // The split keeps run as the first part, so f still refers to the run that now ends in the
    // break.
    f.boLineBreak = 1;
  } else if (OnLastChar(c) && f.boLineBreak) {
    // Cleared before the alignment is spread, so that the walk crosses into the following
    // paragraph. With the alignments equal, the next run may then be merged.
    f.boLineBreak = 0;
    TagManager_PropagateAlignment(run, Align(run));
    TryMerge(ed->ops, run->next);
  }
  return ENoError;
}

ESTATUS TagManager_Backspace(TMEditor* ed) {
  if (!VerifyAndSetUpEditorVariables(ed)) return EBadArgument;
  EMSTagOps* ops = ed->ops;
  TMCursor& c = ed->cursor;
  if (c.tag == nullptr) return ENoError;
  const TMCursor old = c;
  // The cursor steps back before the deletion, which may destroy the tag it stands on. At index 0
  // it moves to the previous element, otherwise it stays in the run one character earlier.
  TagManager_Backward(ed);
  bool breakRemoved = false;
  if (IsText(old.tag)) {
    const FTEXT& f = old.tag->u.FText;
    // Read before the deletion, which clears the flag and can free the run.
    breakRemoved = old.index + 1u == f.Length && f.boLineBreak && IsBreak(f.pData[old.index]);
    ESTATUS e = TagManager_DeleteCharacter(ops, old.tag, old.index);
    if (e != ENoError) return e;
  } else {
    TagManager_RemoveTagFromList(old.tag, ops, 1);
  }
  if (breakRemoved) {
    // The joined paragraph takes the alignment at the cursor. With the cursor before the first
    // element, a run at the head of the list is used.
    TInfo* run = ParagraphRun(c.tag);
    if (run == nullptr) run = ops->EMSInfoList != nullptr && IsText(ops->EMSInfoList) ? ops->EMSInfoList : nullptr;
    if (run != nullptr) TagManager_PropagateAlignment(run, TagManager_GetAlignment(ed, c.tag != nullptr ? c.tag : run));
  }
  // The later run goes into the earlier one, so the cursor's tag and index stay valid.
  if (c.tag != nullptr) TryMerge(ops, c.tag->next);
  return ENoError;
}

ESTATUS TagManager_InsertMedia(TMEditor* ed, TInfo* tag) {
  if (tag == nullptr) return ENullsForbidden;
  if (!VerifyAndSetUpEditorVariables(ed)) return EBadArgument;
  EMSTagOps* ops = ed->ops;
  MUint limit = 0;
  switch (tag->BaseType) {
    case BT_PREDEFSOUND:
      limit = DeviceGetMaxPredefSounds();
      break;
    case BT_PREDEFANIM:
      limit = DeviceGetMaxPredefAnimations();
      break;
    case BT_VCARD:
      limit = DeviceGetMaxVcard();
      break;
    case BT_VCALENDAR:
      limit = DeviceGetMaxVcalendar();
      break;
    default:
      break;
  }
  // A limit of 0 means the number is not checked, as for types without a case above. On an error
  // return the tag is not in the list and still belongs to the caller.
  if (limit != 0 && CountBaseTypes(ops, tag->BaseType) >= limit) return ENotEnoughSpace;
  TMCursor& c = ed->cursor;
  if (IsText(c.tag) && !OnLastChar(c)) {
    ESTATUS e = TagManager_SplitFormattedTextTag(ops, c.tag, c.index);
    if (e != ENoError) return e;
  }
  tag->Position = 0;
  TagManager_InsertTagIntoList(ops, c.tag, tag);
  c = {tag, 0};
  if (IsText(tag)) {
    // A text tag passed in must hold at least one character.
    c.index = (u16)(tag->u.FText.Length - 1);
    if (IsText(tag->prev) && CanMerge(tag->prev, tag)) {
      TInfo* pred = tag->prev;
      // Worked out first, as the merge changes the length of pred and destroys tag: lengths 4 and
      // 3 put the cursor at 4 + 2 = 6. The caller must not use a text tag after this call.
      const MUint at = pred->u.FText.Length + c.index;
      if (TryMerge(ops, tag)) c = {pred, (u16)at};
    }
    // Joins the inserted text with the part split off above if their formats agree.
    TryMerge(ops, c.tag->next);
  }
  TInfo* run = ParagraphRun(c.tag);
  if (run != nullptr) TagManager_PropagateAlignment(run, ed->alignment);
  return ENoError;
}

ESTATUS TagManager_DeleteTextTags(TMEditor* ed, TMCursor start, TMCursor end, TMCursor* newCursor) {
  if (!VerifyAndSetUpEditorVariables(ed)) return EBadArgument;
  EMSTagOps* ops = ed->ops;
  // The character at start stays and the one at end goes. A null start tag means from the
  // beginning, but end must name a tag in the list.
  if ((start.tag != nullptr && !TagManager_IsTagInList(ops, start.tag)) || end.tag == nullptr ||
      !TagManager_IsTagInList(ops, end.tag))
    return EBadArgument;
  if (IsText(start.tag) && start.index + 1u < start.tag->u.FText.Length) {
    // A stretch inside one run: the end moves into the split-off part.
    if (end.tag == start.tag) {
      if (end.index <= start.index) return EBadArgument;
      // With start 2 and end 6 the split-off part begins at old index 3, so the end becomes 6 - 2
      // - 1 = 3 there.
      end.index = (u16)(end.index - start.index - 1);
      ESTATUS e = TagManager_SplitFormattedTextTag(ops, start.tag, start.index);
      if (e != ENoError) return e;
      end.tag = start.tag->next;
    } else {
      ESTATUS e = TagManager_SplitFormattedTextTag(ops, start.tag, start.index);
      if (e != ENoError) return e;
    }
  }
  if (IsText(end.tag) && end.index + 1u < end.tag->u.FText.Length) {
    ESTATUS e = TagManager_SplitFormattedTextTag(ops, end.tag, end.index);
    if (e != ENoError) return e;
  }
  // Taken after the splits, so the part behind end is kept as the first survivor.
  TInfo* after = end.tag->next;
  TInfo* t = start.tag == nullptr ? ops->EMSInfoList : start.tag->next;
  while (t != nullptr && t != after) {
    TInfo* next = t->next;
    // Only text is deleted; objects within the stretch stay in the list.
    if (IsText(t)) {
      // Counts the break characters themselves, and the paragraph count stops at 0 instead of
      // wrapping round.
      const MUint breaks = CountBreaks(t);
      ops->ParagraphCount = (u16)(ops->ParagraphCount > breaks ? ops->ParagraphCount - breaks : 0);
      TagManager_RemoveTagFromList(t, ops, 1);
    }
    t = next;
  }
  // After the split the start run ends with the start character, so its last index is the place
  // before the deleted stretch.
  TMCursor nc = {start.tag, (u16)(IsText(start.tag) ? start.tag->u.FText.Length - 1 : 0)};
  ed->cursor = nc;
  if (newCursor != nullptr) *newCursor = nc;
  // Joins the text on both sides when they are now neighbours of equal format. The start run is
  // the one that survives, so the cursor set above stays valid.
  if (after != nullptr) TryMerge(ops, after);
  return ENoError;
}
