// Display manager: layout of the editor's tags into display lines, read
// lazily, and the line geometry and invalidation over it.
#include "emsdisp.h"

#include "ems0int.h"

namespace {

bool IsTextTag(const TInfo* t) { return t != nullptr && TagAccessor_GetBaseType(t) == BT_TEXT; }
u16 TagChars(const TInfo* t) { return t->u.FText.Length; }
u16 FontOf(const TInfo* t) { return t->u.FText.Format; }

// An empty run has width zero and never reaches the device. The height is dropped, since BuildList
// takes element heights from DL_GetFontHeight.
MUint Measure(const UCS2* text, MUint n, u16 font) {
  if (n == 0) return 0;
  MUint w = 0, h = 0;
  DeviceTextMeasure(text, n, font, &w, &h);
  return w;
}

// One more element at slot `idx`, growing the list by 20 when it is full;
// every pointer into the list moves with it.
ESTATUS Room(DisplayView* v, MUint idx, DisplayElement** pos) {
  if (idx < v->capacity) return ENoError;
  const MUint cap = (MUint)v->capacity + DM_GROWTH;
  // capacity is a u16, so a growth that would pass 65535 slots is refused.
  if (cap > 0xFFFF) return EOutOfMemory;
  DisplayElement* old = v->list;
  auto* grown = static_cast<DisplayElement*>(MemMgr_Reallocate(old, (u32)(cap * sizeof(DisplayElement))));
  if (grown == nullptr) return EOutOfMemory;
  for (MUint k = v->capacity; k < cap; k++) grown[k] = DisplayElement{};
  // Each pointer is carried over by its index in the old block, and null stays null.
  auto moved = [&](DisplayElement* p) { return p != nullptr ? grown + (p - old) : nullptr; };
  v->readPos = moved(v->readPos);
  v->cursorElement = moved(v->cursorElement);
  if (pos != nullptr) *pos = moved(*pos);
  v->list = grown;
  v->capacity = (u16)cap;
  return ENoError;
}

}  // namespace

// DisplayMgr_GetDisplayInfo leaves the position untouched when it does not meet the cursor's tag,
// so a preset line of 0xFFFF still tells that nothing was found.
void DisplayPosition_Preset(DisplayPosition* pos) {
  pos->element = nullptr;
  pos->character = 0;
  pos->line = 0xFFFF;
}

void DisplayMgr_Preset(DisplayView* v) {
  v->list = v->readPos = v->cursorElement = nullptr;
  v->capacity = 0;
  v->readForward = 1;
}

// Slot 0 becomes the permanent start element and slot 1 stays invalid, so no tag is looked at yet.
// The first forward read returns the start; the second finds slot 1 invalid and has BuildList lay
// out the first line. If the allocation fails, the view is left as it was.
ESTATUS DisplayMgr_Set(DisplayView* v) {
  auto* list = static_cast<DisplayElement*>(MemMgr_Allocate(DM_GROWTH * sizeof(DisplayElement)));
  if (list == nullptr) return EOutOfMemory;
  for (MUint k = 0; k < DM_GROWTH; k++) list[k] = DisplayElement{};
  list[0].type = DE_START;
  list[0].valid = 1;
  list[0].height = 8;
  list[1].valid = 0;
  v->list = list;
  v->capacity = DM_GROWTH;
  v->readPos = v->cursorElement = list;
  v->cursorChar = 0;
  v->cursorLine = 0;
  v->readForward = 1;
  return ENoError;
}

void DisplayMgr_Reset(DisplayView* v) {
  MemMgr_Deallocate(v->list);
  DisplayMgr_Preset(v);
}

// A forward read of the last slot leaves the position one past the list, so this test must come
// before the element's valid flag is looked at.
bool EndOfList(const DisplayView* v, const DisplayElement* e) { return e - v->list >= v->capacity; }

// Tells how many characters from firstChar may share one element, so that no element straddles an
// edge of the selection, and sets highlight when firstChar lies inside it. With 20 characters,
// selEnd 12 and selCount 5, the selection starts at 7: firstChar 0 gives 7, firstChar 7 gives 5
// highlighted, and firstChar 12 gives the remaining 8.
u16 DisplayMgr_HighlightText(DisplayView* v, DisplayElement* element, u16 firstChar) {
  const TInfo* tag = element->tag;
  const u16 rest = firstChar < TagChars(tag) ? (u16)(TagChars(tag) - firstChar) : 0;
  if (v->mode != 2 || v->selCount == 0 || v->selTag != tag) return rest;
  const u16 end = v->selEnd, start = end >= v->selCount ? (u16)(end - v->selCount) : 0;
  if (firstChar < start) return (u16)(start - firstChar) < rest ? (u16)(start - firstChar) : rest;
  if (firstChar < end) {
    element->highlight = 1;
    return (u16)(end - firstChar) < rest ? (u16)(end - firstChar) : rest;
  }
  return rest;
}

// Lays out one line from the slot *pos points to. That slot must be the first of its line, because
// the tag, character and line number to begin with are derived from the element before it.
// Elements are added from left to right until one does not fit, text fills the width, a line break
// ends the line or the tags run out. A second pass then settles height, alignment and x positions.
ESTATUS BuildList(DisplayView* v, DisplayElement** pos) {
  MUint idx = (MUint)(*pos - v->list);
  const bool fromStart = idx == 0;
  if (idx == 0) idx = 1;
  const TInfo* tag;
  u16 from = 0, line;
  if (idx == 1) {
    tag = v->editor->ops->EMSInfoList;
    line = 0;
  } else {
    const DisplayElement& p = v->list[idx - 1];
    // The previous line stopped inside this tag: firstChar 10 and charCount 15 in a tag of 40
    // characters make the new line go on at character 25.
    if (p.type == DE_TEXT && p.firstChar + p.charCount < TagChars(p.tag)) {
      tag = p.tag;
      from = (u16)(p.firstChar + p.charCount);
    } else {
      tag = p.tag != nullptr ? p.tag->next : nullptr;
    }
    line = (u16)(p.line + 1);
  }
  const MUint first = idx;
  // firstCounts stays set only while the line is empty; a lone line break character is accepted as
  // an element just in that state.
  bool firstCounts = !fromStart, prevCut = false, ended = false;
  int x = 2;
  while (!ended) {
    ESTATUS r = Room(v, idx, nullptr);
    if (r != ENoError) return r;
    DisplayElement e{};
    e.valid = 1;
    e.line = line;
    e.tag = const_cast<TInfo*>(tag);
    const DisplayElement* prev = idx > first ? &v->list[idx - 1] : nullptr;
    // The end element has no tag and borrows the height of its neighbour. It stays on the current
    // line, so it need not have a line to itself.
    if (tag == nullptr) {
      e.type = DE_END;
      e.height = v->list[idx - 1].height;
      v->list[idx++] = e;
      break;
    }
    const MByte bt = TagAccessor_GetBaseType(tag);
    if (bt != BT_TEXT) {
      switch (bt) {
        case BT_PREDEFSOUND:
        case BT_USERSOUND:
          e.type = DE_MELODY;
          e.width = MusicNote.HSizePixels;
          e.height = MusicNote.VSizePixels;
          break;
        case BT_PREDEFANIM:
        case BT_BUILTINPIC:
        case BT_PICTURE:
        case BT_ANIMATION:
          e.type = DE_PICTURE;
          e.width = tag->u.Anim.HSizePixels;
          e.height = tag->u.Anim.VSizePixels;
          break;
        case BT_VCARD:
          e.type = DE_VCARD;
          e.width = e.height = 16;
          break;
        case BT_VCALENDAR:
          e.type = DE_VCAL;
          e.width = e.height = 16;
          break;
        case BT_BINARY:
          e.type = DE_BINARY;
          e.width = e.height = 16;
          break;
        default:
          // Tags of other types take no slot in the list and leave x alone.
          tag = tag->next;
          continue;
      }
      // What does not fit opens the next line. A picture at the left margin is taken regardless,
      // since one wider than the view would fit on no line at all.
      if (x + e.width + 2 > v->viewWidth && !(e.type == DE_PICTURE && x == 2)) break;
      v->list[idx++] = e;
      x += e.width + 2;
      firstCounts = false;
      prevCut = false;
      tag = tag->next;
      from = 0;
      if (e.type == DE_PICTURE && x >= v->viewWidth) break;
      continue;
    }
    // A text run.
    e.type = DE_TEXT;
    e.firstChar = from;
    const u16 font = FontOf(tag);
    const UCS2* text = tag->u.FText.pData;
    const u16 rest = (u16)(TagChars(tag) - from);
    int xf = x;
    // x already includes a gap of 2 after the last element, and adjoining text runs must touch. A
    // first run 30 pixels wide leaves x at 34, so the next run starts at 32.
    if (prev != nullptr && prev->type == DE_TEXT) xf = x >= 2 ? x - 2 : 0;
    MUint cnt = 0, px = 0;
    if (xf + 2 < v->viewWidth && rest > 0)
      DL_GetFittingChars(text + from, font, v->viewWidth, (MUint)xf + 2, &cnt, &px, rest, 1);
    bool cut = false;
    const u16 allow = DisplayMgr_HighlightText(v, &e, from);
    // More characters fit than the selection's edge allows, so the run is measured again up to the
    // edge. cut records that the line is not full, and the rest of the tag follows as a separate
    // element.
    if (cnt > allow) {
      DL_GetFittingChars(text + from, font, v->viewWidth, (MUint)xf + 2, &cnt, &px, allow, 0);
      if (cnt > allow) cnt = allow;
      cut = true;
    }
    // A zero count at the left margin would leave the line without elements, and DisplayMgr_Read
    // would answer EBadArgument. The run is therefore tried a second time here, as it is directly
    // after a cut.
    if (cnt == 0 && rest > 0 && (xf == 2 || prevCut) && xf + 2 < v->viewWidth)
      DL_GetFittingChars(text + from, font, v->viewWidth, (MUint)xf + 2, &cnt, &px, allow > 0 ? allow : rest, 0);
    if (cnt == 0) break;
    // A word running on into the next formatted run moves down whole.
    if (from + cnt == TagChars(tag) && IsTextTag(tag->next) && tag->next->u.FText.Length > 0) {
      const TInfo* n = tag->next;
      MUint w = 0;
      while (w < n->u.FText.Length && !DeviceIsBreakChar(&n->u.FText.pData[w])) w++;
      // The tail of the word includes the break character that closes it, and is measured in this
      // run's font.
      if (w < n->u.FText.Length) w++;
      const MUint word = Measure(n->u.FText.pData, w, font);
      const int room = (int)v->viewWidth - (xf + 2 + (int)px);
      if ((int)word > room && !DeviceIsBreakChar(&text[from + cnt - 1]) && !DeviceIsBreakChar(&n->u.FText.pData[0])) {
        // Steps back to just after the last break character. If a space is one, "see th" followed
        // by "is one" keeps 4 characters, "see ", and "th" opens the next line. Without a break
        // character in the run, the count stays as it is.
        for (MUint k = cnt - 1; k >= 1; k--) {
          if (DeviceIsBreakChar(&text[from + k - 1])) {
            cnt = k;
            px = Measure(text + from, cnt, font);
            break;
          }
        }
      }
    }
    e.height = DL_GetFontHeight((u16)(font & 12));
    const bool reachesEnd = from + cnt == TagChars(tag);
    if (reachesEnd && tag->u.FText.boLineBreak) {
      // The last character of such a tag is the break itself, and it is left for the next line. A
      // tag of 6 characters places 5 here; the next call starts at character 5 and stores it as a
      // zero-width element with lineBreak set.
      if (cnt > 1) {
        cnt--;
        px = Measure(text + from, cnt, font);
        ended = true;
      } else if (firstCounts) {
        e.lineBreak = 1;
        px = 0;
        if (idx == 1 && line == 0) e.line = line = 1;
      } else {
        break;
      }
    } else if (!reachesEnd && !cut) {
      // Stopping short of the tag's end without a selection cut means that the width is used up.
      ended = true;
    }
    e.charCount = (u16)cnt;
    e.width = (u16)px;
    v->list[idx++] = e;
    x = xf + (int)px + 2;
    firstCounts = false;
    prevCut = cut;
    if (ended) continue;
    if (reachesEnd) {
      tag = tag->next;
      from = 0;
    } else {
      from = (u16)(from + cnt);  // cut at a selection's edge: the line goes on
    }
  }

  // The line is complete: place its elements.
  const MUint last = idx;  // one past the line's last element
  // The invalid slot bounds the laid-out part: scans of the list stop here, and a read that
  // arrives here triggers the next line. Elements left behind it from an earlier layout are not
  // looked at.
  if (last < v->capacity) v->list[last].valid = 0;
  if (last == first) return ENoError;
  u16 tallest = 0;
  bool counted = false;
  for (MUint k = first; k < last; k++) {
    const DisplayElement& e = v->list[k];
    // Zero-width text does not count towards the height, unless the line holds nothing else; then
    // the first element's height is used.
    if (e.type == DE_TEXT && e.width == 0) continue;
    if (e.height > tallest) tallest = e.height;
    counted = true;
  }
  const u16 lineHeight = (u16)((counted ? tallest : v->list[first].height) + 2);
  const TInfo* alignTag = v->list[first].tag;
  // A leading break belongs to the tag that ended above, so the element after it decides the
  // alignment.
  if (v->list[first].lineBreak && first + 1 < last && v->list[first + 1].tag != nullptr)
    alignTag = v->list[first + 1].tag;
  const MByte align = alignTag != nullptr ? TagManager_GetAlignment(v->editor, alignTag) : 0;
  // x holds the margin of 2, the widths and a closing gap of 2. One element 30 wide in a view of
  // 100 leaves x at 34 and room at 70: alignment 1 puts it at 35, and alignment 2 at 68, ending 2
  // pixels before the edge.
  const int room = (int)v->viewWidth - x + 4;
  int px = align == 1 ? room / 2 : align == 2 ? room - 2 : 2;
  if (px < 0) px = 0;
  for (MUint k = first; k < last; k++) {
    DisplayElement& e = v->list[k];
    if (k > first) {
      const DisplayElement& p = v->list[k - 1];
      // Takes back the gap between text runs, as xf did while measuring.
      if ((p.type == DE_TEXT && p.width == 0) || (e.type == DE_TEXT && p.type == DE_TEXT && p.width > 0))
        px = px >= 2 ? px - 2 : 0;
    }
    e.x = (u16)px;
    px += e.width + 2;
    // Elements share a bottom edge: beside a tallest element of 16, the line height is 18 and a 12
    // pixel text gets offset 6.
    e.yOffset = (u16)(lineHeight - e.height);
  }
  // The start element takes over the place and height of the first real element but stays zero
  // wide.
  if (first == 1) {
    DisplayElement& s = v->list[0];
    DisplayElement& f = v->list[1];
    // The end copied its height from the start element, which may still carry that of an earlier
    // first element, so an empty message is set back to 8.
    if (f.type == DE_END) f.height = 8;
    s.x = f.x;
    s.yOffset = f.yOffset;
    s.height = f.height;
    s.width = 0;
  }
  *pos = v->list + first;
  return ENoError;
}

// Text, bitmap and melody pointers refer to the tag's own data, so an item must not outlive its
// tag.
void ExtractElement(const DisplayElement* list, const DisplayElement* e, DisplayItem* item) {
  *item = DisplayItem{};
  item->element = (u16)(e - list);
  item->line = e->line;
  item->x = e->x;
  item->yOffset = e->yOffset;
  item->width = e->width;
  item->height = e->height;
  item->el = const_cast<DisplayElement*>(e);
  const TInfo* t = e->tag;
  auto icon = [&](const ANIM& a) {
    item->kind = DI_PICTURE;
    item->bits = MBitStruct{{a.VSizePixels, a.HSizePixels}, const_cast<MByte*>(a.AnimData), a.bitsPerPixel};
    item->frames = a.frames;
    item->duration = a.Duration;
    item->repeat = a.repeatCnt;
  };
  switch (e->type) {
    case DE_START:
      item->kind = DI_START;
      break;
    case DE_END:
      item->kind = DI_END;
      break;
    case DE_TEXT:
      item->kind = DI_TEXT;
      item->text = t->u.FText.pData + e->firstChar;
      // The break character counts in the layout but yields no characters to draw.
      item->chars = e->lineBreak ? 0 : e->charCount;
      item->font = FontOf(t);
      break;
    case DE_PICTURE:
      icon(t->u.Anim);
      break;
    case DE_MELODY: {
      const MByte n = t->u.Sound.SoundNo;
      // Numbers 0 to 9 and 255 show the ordinary note for each type; 10 to 253 are invalid only
      // for types 11 and 20.
      const bool invalid = n == 254 || (n >= 10 && n <= 253 && (t->Type == 11 || t->Type == 20));
      icon(invalid ? InvalidMusicNote : MusicNote);
      // The first source present wins, in the order note melody, iMelody, poly data.
      if (t->u.Sound.pNoteMelody != nullptr) {
        item->melodyFormat = EMelodyNoteFormat;
        item->melody = static_cast<const MByte*>(t->u.Sound.pNoteMelody);
      } else if (t->u.Sound.iMelodyData != nullptr) {
        item->melodyFormat = EMelodyiMelody;
        item->melody = t->u.Sound.iMelodyData;
        item->melodyLength = t->u.Sound.iMelodyLength;
      } else if (t->u.Sound.pPolyData != nullptr) {
        item->melodyFormat = EMelodyPoly;
        item->melody = t->u.Sound.pPolyData;
        item->melodyLength = t->u.Sound.PolyLength;
      }
      break;
    }
    case DE_VCARD:
      icon(vCard);
      break;
    case DE_VCAL:
      icon(vCal);
      break;
    case DE_BINARY:
      icon(blobAnim);
      break;
    default:
      item->kind = DI_NOTHING;
      break;
  }
}

// Returns the element at readPos and then moves one step. An invalid slot is laid out first, one
// line at a time, so a message is measured only as far as somebody reads.
ESTATUS DisplayMgr_Read(DisplayView* v, DisplayItem* item) {
  DisplayElement* at = v->readPos;
  if (!(at - v->list < v->capacity && at->valid && at->type == DE_END)) {
    if (EndOfList(v, at) || !at->valid) {
      const ESTATUS r = BuildList(v, &at);
      if (r != ENoError) return r;
      v->readPos = at;
      if (EndOfList(v, at) || !at->valid) {
        item->kind = DI_NOTHING;
        return EBadArgument;
      }
    }
  }
  ExtractElement(v->list, at, item);
  // Reading the end steps back even when going forward, so a loop must stop at DI_END or it meets
  // the last elements again. Backward reading rests on the start element.
  if (v->readForward && item->kind != DI_END)
    v->readPos = at + 1;
  else if (at != v->list)
    v->readPos = at - 1;
  return ENoError;
}

void DisplayMgr_SetReadForward(DisplayView* v) { v->readForward = 1; }
void DisplayMgr_SetReadBackward(DisplayView* v) { v->readForward = 0; }

int DisplayMgr_SetAtLineStart(DisplayView* v, u16 line) {
  for (MUint k = 0; k < v->capacity && v->list[k].valid; k++) {
    if (v->list[k].line == line) {
      v->readPos = v->list + k;
      return line;
    }
  }
  v->readPos = v->list;
  return 0;
}

int DisplayMgr_SetAtLineEnd(DisplayView* v, u16 line) {
  MUint found = v->capacity;
  for (MUint k = 0; k < v->capacity && v->list[k].valid; k++)
    if (v->list[k].line == line) found = k;
  if (found == v->capacity) {
    v->readPos = v->list;
    return 0;
  }
  v->readPos = v->list + found;
  return line;
}

// Answers -1 when the cursor's element is missing or no longer valid.
int DisplayMgr_SetAtCursor(DisplayView* v) {
  v->readPos = v->cursorElement;
  return v->cursorElement != nullptr && v->cursorElement->valid ? v->cursorElement->line : -1;
}

// Reads from the start of the list, laying out lines as needed, until a later line or the end
// appears. EBadArgument means that the message has no such line, which View_Update uses to detect
// the end.
ESTATUS DisplayMgr_GetLineHeight(DisplayView* v, u16 line, u16* height) {
  DisplayElement* keep = v->readPos;
  const MByte dir = v->readForward;
  v->readPos = v->list;
  v->readForward = 1;
  u16 withWidth = 0, zero = 0;
  bool any = false, found = false;
  ESTATUS r = ENoError;
  for (;;) {
    DisplayItem it;
    if ((r = DisplayMgr_Read(v, &it)) != ENoError) break;
    if (it.line > line || (it.kind == DI_END && it.line < line)) break;
    if (it.line == line) {
      found = true;
      if (it.kind == DI_START) continue;
      if (it.width > 0) {
        any = true;
        if (it.height > withWidth) withWidth = it.height;
      } else if (it.height > zero) {
        zero = it.height;
      }
    }
    if (it.kind == DI_END) break;
  }
  v->readPos = keep;
  v->readForward = dir;
  if (r != ENoError) return r;
  if (!found) return EBadArgument;
  // Elements with width decide: heights 12 and 16 give 18. Zero-width ones count only when alone,
  // and a line holding just the start element uses that element's height.
  if (any)
    *height = (u16)(withWidth + 2);
  else if (zero > 0)
    *height = (u16)(zero + 2);
  else
    *height = (u16)(v->list[0].height + 2);
  return ENoError;
}

// The heights of the lines above, as DisplayMgr_GetLineHeight gives each,
// summed in one reading of the list.
ESTATUS DisplayMgr_GetLinePosition(DisplayView* v, u16 line, u32* y) {
  if (line == 0) {
    *y = 0;
    return ENoError;
  }
  DisplayElement* keep = v->readPos;
  const MByte dir = v->readForward;
  v->readPos = v->list;
  v->readForward = 1;
  u32 sum = 0;
  u16 cur = 0, withWidth = 0, zero = 0;
  bool any = false, found = false, ended = false;
  ESTATUS r = ENoError;
  for (;;) {
    DisplayItem it;
    // Reading on after the end would step back, so an impossible line number closes the last line
    // instead.
    if (ended) {
      it.line = 0xFFFF;
    } else if ((r = DisplayMgr_Read(v, &it)) != ENoError) {
      break;
    }
    // The first item of another line closes line cur, and is then itself counted for the new line.
    if (it.line != cur) {
      if (!found) {
        r = EBadArgument;
        break;
      }
      sum += any ? withWidth + 2u : zero > 0 ? zero + 2u : v->list[0].height + 2u;
      if (++cur >= line) break;
      if (it.line != cur) {
        r = EBadArgument;
        break;
      }
      withWidth = zero = 0;
      any = found = false;
    }
    found = true;
    if (it.kind != DI_START) {
      if (it.width > 0) {
        any = true;
        if (it.height > withWidth) withWidth = it.height;
      } else if (it.height > zero) {
        zero = it.height;
      }
    }
    if (it.kind == DI_END) ended = true;
  }
  v->readPos = keep;
  v->readForward = dir;
  if (r != ENoError) return r;
  *y = sum;
  return ENoError;
}

// A cursor without a tag means the start of the message. If the tag is not met before the end, the
// result is still ENoError and *pos is not written.
ESTATUS DisplayMgr_GetDisplayInfo(DisplayView* v, const TMCursor* cursor, DisplayPosition* pos) {
  if (cursor == nullptr || cursor->tag == nullptr) {
    *pos = DisplayPosition{v->list, 0, 0};
    return ENoError;
  }
  DisplayElement* keep = v->readPos;
  const MByte dir = v->readForward;
  v->readPos = v->list;
  v->readForward = 1;
  ESTATUS r = ENoError;
  for (;;) {
    DisplayItem it;
    if ((r = DisplayMgr_Read(v, &it)) != ENoError || it.kind == DI_END) break;
    const DisplayElement* e = it.el;
    if (e->tag != cursor->tag) continue;
    if (e->type != DE_TEXT) {
      *pos = DisplayPosition{it.el, 0, e->line};
      break;
    }
    // An index on the border belongs to the later element: with runs 0 to 4 and 5 to 9, index 5
    // gives the second run, character 0.
    if (e->firstChar + e->charCount > cursor->index) {
      *pos = DisplayPosition{it.el, (u16)(cursor->index - e->firstChar), e->line};
      break;
    }
  }
  v->readPos = keep;
  v->readForward = dir;
  return r;
}

void DisplayMgr_Invalidate(DisplayView* v, const TInfo* tag) {
  if (tag != nullptr) {
    MUint lastOfTag = 0;
    for (MUint k = 1; k < v->capacity && v->list[k].valid; k++) {
      if (v->list[k].tag == tag) {
        lastOfTag = k;
        continue;
      }
      if (lastOfTag == 0) continue;
      // Lay out again from the line that holds the tag's last element.
      MUint s = lastOfTag;
      while (s > 1 && v->list[s - 1].line == v->list[lastOfTag].line) s--;
      // The invalid slot has to be the first of its line, because BuildList numbers the new line
      // one above the element before it.
      v->list[s].valid = 0;
      v->readPos = v->list + s;
      return;
    }
  }
  // Reached for a null tag, a tag not laid out, or one with no valid element after it: everything
  // but the start element is laid out again.
  v->readPos = v->list;
  if (v->capacity > 1) v->list[1].valid = 0;
}

// Marking the line's first element is enough, since scans stop there and the following lines drop
// out with it. Slot 0 is skipped so that the start element stays valid.
void DisplayMgr_InvalidateLine(DisplayView* v, u16 line) {
  for (MUint k = 1; k < v->capacity && v->list[k].valid; k++) {
    if (v->list[k].line == line) {
      v->list[k].valid = 0;
      return;
    }
  }
}
