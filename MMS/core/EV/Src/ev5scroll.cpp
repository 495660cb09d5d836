// Moving the view: scrolling by lines or image quarters, paging, stops at a
// video below the text, the cursor kept on the screen; and the title record.
#include "ev0int.h"
#include "evlayout.h"

namespace {

// Holds a value at the ends of the 16-bit range instead of letting it wrap.
u16 Sat16(s64 v) { return static_cast<u16>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// The view's measures, 64 bits wide.
struct View {
  s64 S, L, H, I, quarter, pos, imageTop, imageHeight, layoutTop, fillerH;
  bool image, video, imageBelow;
};

// Takes one snapshot of the display for a scroll decision. It does not follow later changes, so
// the callers work out a new position from it and store that through Commit.
View Measure(const DM_S_DISPLAY* d) {
  View v{};
  v.S = d->screenHeight;
  v.L = d->lines.textLineHeight;
  v.H = d->contentHeight;
  v.I = d->imageRegion.height;
  // An image step is a quarter of the image region but at most one screen: a region 200 high gives
  // 50, or 40 on a screen 40 high.
  v.quarter = v.I / 4 < v.S ? v.I / 4 : v.S;
  v.pos = d->scrollPosition;
  v.layoutTop = d->layoutTop;
  v.image = d->pSlide != nullptr && d->pSlide->pImage != nullptr;
  v.video = v.image && d->bVideo;
  v.imageTop = d->imageRegion.top;
  v.imageHeight = v.image ? d->pSlide->pImage->imageScaledHeight : 0;
  // An image that does not start at the layout's top is treated as lying below the text; this
  // picks the branch in both downward moves and in Back.
  v.imageBelow = d->imageRegion.top != static_cast<MInt32>(d->layoutTop);
  const PP_S_SMIL_TEXT_OBJECT* t = d->pSlide != nullptr ? d->pSlide->pText : nullptr;
  // Height of the lines counted in textLinesAdded, the filler between the text and the image.
  v.fillerH = t != nullptr ? static_cast<s64>(t->textLinesAdded) * v.L : 0;
  return v;
}

bool ImageVisibleAt(const View& v, s64 pos) {
  if (!v.image || v.imageHeight == 0) return false;
  // Positions count from the layout's top, while image coordinates include it, so the two are
  // brought together here. Touching edges do not count: an image at 100 is out of sight for a
  // screen of 100 at position 0, and in sight at position 1.
  const s64 top = pos + v.layoutTop;
  return v.imageTop < top + v.S && v.imageTop + v.imageHeight > top;
}

V3_MRegion TextRegion16(const DM_S_DISPLAY* d) {
  const DM_S_AREA& a = d->textRegion;
  // The top is held at 0x7FFF because a plain cast would make 0x8000 negative and put the text
  // above the screen.
  return V3_MRegion{{static_cast<MInt16>(a.left), static_cast<MInt16>(a.top > 0x7FFF ? 0x7FFF : a.top)},
                    Sat16(a.height), Sat16(a.width)};
}

// Refreshes the visible line range from the current position. It has to follow each change of
// position, because the scroll steps ask DM_IsTextVisible, which reads that range.
void Boundary(DM_S_DISPLAY* d) {
  if (d->lines.pDispLines == nullptr) return;
  const V3_MRegion r = TextRegion16(d);
  DM_SetTextBoundary(&d->lines, d->layout, &r, d->scrollPosition, d->screenHeight, d->layoutTop);
}

V3_ESTATUS StopVideo(const DM_S_DISPLAY* d) {
  return DeviceImageStopRendering(nullptr, static_cast<Q7_E_OBJECT_TYPE>(d->imageRender.imageType), nullptr, 0);
}

// Stores a moved position.
void Commit(DM_S_DISPLAY* d, s64 pos) {
  if (pos < 0) pos = 0;
  if (pos > 0x7FFFFFFF) pos = 0x7FFFFFFF;
  // An unchanged position raises no change flag and leaves the line range as it is, so a key
  // pressed at either end of the content has no effect here.
  if (pos == d->scrollPosition) return;
  d->scrollPosition = static_cast<MInt32>(pos);
  d->eScrollPosUpdate = EEVScrollPosChanged;
  // The scroll bar's field is 16 bits wide and stops at 0xFFFF, while scrollPosition keeps the
  // full value.
  d->scrollInfo.Position = Sat16(pos);
  Boundary(d);
}

// Back over a video: to the layout's top, or to the last screen of the text
// above it (less its filler lines).
V3_ESTATUS Back(DM_S_DISPLAY* d, s64 step) {
  // Shared by line and page moves upward. The given step counts unless a video is on the screen,
  // in which case the target is worked out from the video's place. Commit turns a negative target
  // into 0.
  const View v = Measure(d);
  s64 pos = v.pos - step;
  V3_ESTATUS r = V3_ENoError;
  if (v.video && ImageVisibleAt(v, v.pos)) {
    if (!v.imageBelow) {
      pos = 0;
    } else {
      // Puts the bottom of the view where the filler begins. Video top 500, layout top 20, screen
      // 200 and filler 40 give position 240, so the view ends at 460, 40 above the video.
      pos = (v.imageTop - v.layoutTop) - v.S - v.fillerH;
      // A failed stop is reported to the caller, but the view still moves.
      r = StopVideo(d);
    }
  }
  Commit(d, pos);
  return r;
}

bool IsMelodyType(u16 t) {
  switch (t) {
    case EMtEmsMelody: case EMtMimeAmr: case EMtMimeMidi: case EMtMimeSMidi: case EAudioWav: case EMtSMAF:
    case EMtMp3: return true;
    default: return false;
  }
}

// The sound's type and protection. V3_EUnknownError for another source.
V3_ESTATUS SoundTypeOf(const DM_S_DISPLAY* d, const PP_S_SMIL_SOUND_OBJECT* snd, u16* type, bool* drm) {
  // The two sources deliver different attribute records, each released through its own freeFunc
  // when it has one. The values are therefore copied out first, and the outputs are written just
  // on success.
  if (snd->objSource == EMediaManager) {
    Q7_S_OBJECT_ATTRIB* a = nullptr;
    const V3_ESTATUS r = OM_GetAttrib(snd->soundID, &a);
    if (r != V3_ENoError || a == nullptr) return r != V3_ENoError ? r : V3_EUnknownError;
    *type = static_cast<u16>(a->type);
    *drm = snd->drmInfo != 0;
    if (a->memHdr.freeFunc != nullptr) a->memHdr.freeFunc(a);
    return V3_ENoError;
  }
  if (snd->objSource == EMessageParser) {
    PP_S_OBJECT_ATTRIB* a = nullptr;
    const V3_ESTATUS r = PP_GetObjectAttributes(d->imageCtx.msgHandle, snd->soundID, &a);
    if (r != V3_ENoError || a == nullptr) return r != V3_ENoError ? r : V3_EUnknownError;
    *type = static_cast<u16>(a->contentType);
    *drm = a->DRMBit == EDrmSet;
    if (a->oms.freeFunc != nullptr) a->oms.freeFunc(a);
    return V3_ENoError;
  }
  return V3_EUnknownError;
}

}  // namespace

V3_ESTATUS DM_ScrollUp(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  if (!d->bEnableScrollBar) return V3_ENoError;
  const View v = Measure(d);
  // The step depends on what is on the screen: a text line if text shows, otherwise a quarter of
  // the image, otherwise a whole screen to cross an empty stretch.
  const s64 step = DM_IsTextVisible(&d->lines) ? v.L : ImageVisibleAt(v, v.pos) ? v.quarter : v.S;
  return Back(d, step);
}

V3_ESTATUS DM_PageUp(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  if (!d->bEnableScrollBar) return V3_ENoError;
  // Four fifths of the screen, so a page keeps some of the old view: a screen of 200 moves by 160
  // and 40 stay visible.
  return Back(d, d->screenHeight * 8 / 10);
}

V3_ESTATUS DM_ScrollDown(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  if (!d->bEnableScrollBar) return V3_ENoError;
  const View v = Measure(d);
  const bool text = DM_IsTextVisible(&d->lines);
  const bool imageBefore = ImageVisibleAt(v, v.pos);
  V3_ESTATUS r = V3_ENoError;
  s64 pos = v.pos;
  // With the image below, the view walks through the text, then the filler, then the image. A
  // video is not shown in slices on the way: the view either lands on its top or holds still.
  if (v.imageBelow) {
    s64 step = v.S;
    bool fromText = false, filler = false;
    if (text) {
      step = v.L;
      fromText = true;
      // The filler lines are passed in one step once the image is near.
      if (v.fillerH != 0 && v.imageTop < v.pos + v.fillerH + v.L / 2 + v.layoutTop + v.S) {
        step = v.fillerH;
        filler = true;
      }
    } else if (imageBefore) {
      step = v.quarter;
    }
    pos += step;
    if (v.video) {
      if (filler) {
        // The jump replaces the filler step and sets the video's top at the top of the view.
        pos = v.imageTop - v.layoutTop;
      } else if (ImageVisibleAt(v, pos)) {
        // The step would uncover part of the video without passing the filler, so it is taken
        // back.
        pos -= step;
      }
    } else {
      bool quarterAdded = false;
      // With text and image both on the screen, one line would hardly advance the image, so a
      // quarter of it is added.
      if (imageBefore && fromText) {
        pos += v.quarter;
        quarterAdded = true;
      }
      const s64 viewTop = pos + v.layoutTop;
      // The same addition when the step itself brings the image's top inside the view;
      // quarterAdded keeps it from being applied twice. Layout top 20, position 100 and screen 200
      // span 120 to 320, so an image at 300 gets the quarter.
      if (v.layoutTop != 0 && !quarterAdded && v.imageTop < viewTop + v.S && v.imageTop > viewTop) pos += v.quarter;
    }
    // A view aligned on the video's top is kept even when the video is
    // shorter than the screen.
    const bool aligned = v.video && filler;
    // H - S is the position where the content's end meets the screen's bottom. A target more than
    // a step past it is undone for a video and otherwise set to the end position.
    if (!aligned && pos > v.H - v.S + step) {
      if (v.video) {
        pos -= step;
      } else {
        pos = v.H - v.S + 2;
      }
    }
    // Covers the smaller overshoots that the test above lets through. With content 500 and screen
    // 200, a target of 310 becomes 302, and a further key press ends at 302 again.
    if (!v.video && pos != v.pos && pos + v.S > v.H) pos = v.H - v.S + 2;
  } else {
    s64 step = 0;
    bool wholeVideo = false;
    if (imageBefore) {
      if (v.video) {
        // Past the video: its rest when it is partly scrolled already.
        step = v.imageTop - v.layoutTop + v.imageHeight - v.pos;
        wholeVideo = true;
        r = StopVideo(d);
      } else {
        step = v.quarter;
      }
    } else if (text) {
      // Text moves by lines until the content's end has reached the bottom of the screen.
      step = v.pos < v.H - v.S ? v.L : 0;
    } else {
      step = v.S;
    }
    pos += step;
    // The jump past a video is exempt from the end limit, so the text after it starts at the top
    // of the view even if it fills less than a screen.
    if (!wholeVideo && pos > v.H - v.S) pos = v.H - v.S;
  }
  // Going down never moves the view up.
  if (pos < v.pos) pos = v.pos;
  Commit(d, pos);
  return r;
}

V3_ESTATUS DM_PageDown(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  if (!d->bEnableScrollBar) return V3_ENoError;
  const View v = Measure(d);
  const bool text = DM_IsTextVisible(&d->lines);
  s64 step = v.S * 8 / 10;
  s64 pos = v.pos;
  V3_ESTATUS r = V3_ENoError;
  if (v.imageBelow) {
    pos += step;
    if (pos > v.H - v.S + 2) pos = v.H - v.S + 2;
    // A page that would run from the text into a video stops with the video's top aligned to the
    // view.
    if (v.video && text && ImageVisibleAt(v, pos)) pos = v.imageTop - v.layoutTop;
  } else {
    if (v.video && ImageVisibleAt(v, v.pos)) {
      step = v.imageTop - v.layoutTop + v.imageHeight - v.pos;
      r = StopVideo(d);
      pos += step;
    } else {
      pos += step;
      // Contrast with the video case above, where the target is the video's lower edge and this
      // limit is not applied.
      if (pos > v.H - v.S) pos = v.H - v.S;
    }
  }
  if (pos < v.pos) pos = v.pos;
  Commit(d, pos);
  return r;
}

// The result copies the scroll position but points at the display's own lines and text. It must be
// built anew after a scroll, and must not outlive the display or its text.
EV_S_HIGHLIGHT_VIEW DM_HighlightView(const DM_S_DISPLAY* d) {
  const PP_S_SMIL_TEXT_OBJECT* t = d->pSlide != nullptr ? d->pSlide->pText : nullptr;
  return EV_S_HIGHLIGHT_VIEW{d->mode == EDMViewerMode ? MTrue : MFalse,
                             d->eHighlightExtractableText,
                             t != nullptr ? t->pTxtData : nullptr,
                             t != nullptr ? t->numOfChars : static_cast<u16>(0),
                             &d->lines,
                             d->scrollPosition,
                             d->layoutTop,
                             d->screenHeight};
}

namespace {

// Highlights the stored item when there is one.
V3_ESTATUS HighlightStored(DM_S_DISPLAY* d) {
  const EV_S_HIGHLIGHT_VIEW view = DM_HighlightView(d);
  V3_ESTATUS r = DM_GetExtractObjList(&view, d->pExtSlideInfo, &d->shighligtinfo, MFalse);
  // Object index 0 stands for no item, which is a normal outcome and not an error.
  if (r != V3_ENoError || d->shighligtinfo.uObjIndex == 0) return r;
  const EV_S_HIGHLIGHT_INFO& h = d->shighligtinfo;
  return DM_HighlightExtractObject(&view, &d->lines, &d->pExtSlideInfo, h.nAnchorOffset, h.nCursorOffset,
                                   h.uObjIndex);
}

// The scroll keys among the text objects on the screen.
V3_ESTATUS Navigate(V3_EVENT_ID aEvent, DM_S_DISPLAY* d) {
  EV_S_HIGHLIGHT_INFO& stored = d->shighligtinfo;
  // The movement is tried on a copy, so an error in the first search leaves the stored highlight
  // state untouched.
  EV_S_HIGHLIGHT_INFO w = stored;
  w.bIsForward = aEvent == V3_EBNX_ScrollDown ? 1 : 0;
  EV_S_HIGHLIGHT_VIEW view = DM_HighlightView(d);
  V3_ESTATUS r = ExtractCursorMovement(&view, d->pExtSlideInfo, &w);
  if (r != V3_ENoError) return r;
  V3_ESTATUS scrolled = V3_ENoError;
  if (w.uCursorPos == stored.uCursorPos) {
    // No further item on this screen: scroll and look again.
    scrolled = aEvent == V3_EBNX_ScrollDown ? DM_ScrollDown(d) : DM_ScrollUp(d);
    // The old view still carries the position from before the scroll; the second search needs the
    // new one.
    view = DM_HighlightView(d);
    S_SCREEN_INFO* scr = DM_GetVisibleScreenInfo(&view);
    if (scr != nullptr) {
      // The new screen's bounds go into the working copy before the second search, which would
      // otherwise run with the old screen's offsets. The record from DM_GetVisibleScreenInfo is
      // the caller's to free.
      w.uScreenStart = scr->startScrcursorOffsetBase;
      w.uScreenEnd = scr->endScrcursorOffsetBase;
      w.uFirstLineEnd = scr->endoffirstLncursorOffsetBase;
      w.uLastLineStart = scr->startodlastLncursorOffsetBase;
      MMS_MemMgr_Deallocate(scr);
      scrolled = V3_ENoError;
    }
    r = ExtractCursorMovement(&view, d->pExtSlideInfo, &w);
    if (r != V3_ENoError) return r;
    stored.uScreenStart = w.uScreenStart;
    stored.uScreenEnd = w.uScreenEnd;
    stored.uFirstLineEnd = w.uFirstLineEnd;
    stored.uLastLineStart = w.uLastLineStart;
    stored.uLenOfTxtObj = w.uLenOfTxtObj;
  }
  stored.uCursorPos = w.uCursorPos;
  // The old highlight comes off before any new one is set, and also before a scroll error is
  // returned, so a failed scroll leaves no item marked.
  DM_DeHighlightExtractObject(&view, &d->lines);
  if (scrolled != V3_ENoError) return scrolled;
  if (w.uLenOfTxtObj == 0 && stored.uLenOfTxtObj == 0) return V3_ENoError;
  // The anchor is the item's end and the cursor its start: an item at 12 with length 5 is passed
  // as 17 and 12.
  if (w.uObjIndex != 0)
    return DM_HighlightExtractObject(&view, &d->lines, &d->pExtSlideInfo, w.uCursorPos + w.uLenOfTxtObj, w.uCursorPos,
                                     w.uObjIndex);
  return HighlightStored(d);
}

// After paging in the viewer: the first item of the new screen.
V3_ESTATUS AfterPaging(DM_S_DISPLAY* d, V3_ESTATUS r) {
  // A failed page move, another mode or missing item data passes the result through without
  // touching the highlight.
  if (r != V3_ENoError || d->mode != EDMViewerMode || d->pExtSlideInfo == nullptr) return r;
  const EV_S_HIGHLIGHT_VIEW view = DM_HighlightView(d);
  DM_DeHighlightExtractObject(&view, &d->lines);
  return HighlightStored(d);
}

}  // namespace

V3_ESTATUS HighlightExtraxctableText(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  // With highlighting off or no item data there is nothing to do, and that counts as success.
  if (d->mode != EDMViewerMode || d->eHighlightExtractableText == 0 || d->pExtSlideInfo == nullptr)
    return V3_ENoError;
  return HighlightStored(d);
}

V3_ESTATUS DM_UpdateScrollInfo(V3_EVENT_ID aEvent, DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  if (d->pTree == nullptr) return V3_ENoMsgTree;
  V3_ESTATUS r = V3_ENoError;
  // In the viewer with highlighting on, the line keys move between items first, and Navigate
  // scrolls when the cursor finds no further item. Page keys skip this and go through AfterPaging.
  if (d->mode == EDMViewerMode && d->eHighlightExtractableText != 0 && d->pExtSlideInfo != nullptr &&
      (aEvent == V3_EBNX_ScrollDown || aEvent == V3_EBNX_ScrollUp))
    return Navigate(aEvent, d);
  switch (aEvent) {
    case V3_EBNX_PageUp: return AfterPaging(d, DM_PageUp(d));
    case V3_EBNX_PageDown: return AfterPaging(d, DM_PageDown(d));
    case V3_EBNX_ScrollDown: r = DM_ScrollDown(d); break;
    case V3_EBNX_ScrollUp: r = DM_ScrollUp(d); break;
    default: return V3_ENotSupported;
  }
  // In the editor a line scroll clears the marks on the lines and, during a selection, sets them
  // again from the cursor and anchor offsets.
  if (r == V3_ENoError && d->mode == EDMEditorMode && d->lines.pDispLines != nullptr) {
    DM_ClearHighlight(&d->lines);
    if (d->bSelecting) r = DM_HighlightRegion(&d->lines, d->cursorOffset, d->anchorOffset, d->textStyle);
  }
  return r;
}

// Moves the view just far enough to show the cursor's line. With layout top 0, screen 200 and
// position 0, a line bottom at 230 gives position 30. The visible line range is not refreshed
// here; DM_CursorHandler does that afterwards.
void DM_ScrollBasedOnCursorPos(DM_S_DISPLAY* d) {
  if (d == nullptr) return;
  const s64 top = d->cursor.lineTop.nY, bottom = d->cursor.lineBottom.nY;
  const s64 y = d->layoutTop, S = d->screenHeight, H = d->contentHeight;
  s64 pos = d->scrollPosition;
  if (top < pos + y) {
    pos = top - y;
  } else if (bottom > pos + S + y) {
    pos = bottom - y - S;
    if (pos > H - S) pos = H - S;
  }
  if (pos < 0) pos = 0;
  if (pos != d->scrollPosition) {
    d->scrollPosition = static_cast<MInt32>(pos > 0x7FFFFFFF ? 0x7FFFFFFF : pos);
    d->scrollInfo.Position = Sat16(pos);
    d->eScrollPosUpdate = EEVScrollPosChanged;
  }
}

V3_ESTATUS DM_CursorHandler(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  const V3_MRegion region = TextRegion16(d);
  // The order matters: the cursor's coordinates are set first, scrolling reads them, and the line
  // range is then taken from the resulting position.
  DM_SetDisplayCursorPosition(&d->lines, &d->cursor, &region, d->textStyle, d->cursorOffset, d->cursorEvt);
  DM_ScrollBasedOnCursorPos(d);
  Boundary(d);
  DM_ClearHighlight(&d->lines);
  V3_ESTATUS r = V3_ENoError;
  if (d->bSelecting) r = DM_HighlightRegion(&d->lines, d->cursorOffset, d->anchorOffset, d->textStyle);
  // The title is updated even if highlighting failed; the highlight error takes precedence in the
  // result.
  const V3_ESTATUS t = UpdateTitleBarInfo(d);
  return r != V3_ENoError ? r : t;
}

// ---- Title ---------------------------------------------------------------------

void GetCursorAtBeginOrEndofLine(const DM_S_DISPLAY* d, MInt16* apState) {
  // The output starts as 2, meaning neither end of a line, and keeps that value when there are no
  // lines or none has the cursor's number.
  if (apState == nullptr) return;
  *apState = 2;
  if (d == nullptr || d->lines.pDispLines == nullptr) return;
  s64 before = 0;
  for (const PP_S_LINK_LIST_NODE* p = d->lines.pDispLines; p != nullptr; p = p->next) {
    const auto* s = static_cast<const S_DISPLAY_TEXTDATA*>(p->pData);
    // Rebuilds text offsets from the records. The line feed is not part of numOfChars, so it is
    // added here: in "ab\ncd" the lines span 0 to 2 and 3 to 5.
    const s64 start = before + (s->bNewLineCharPresent ? 1 : 0);
    const s64 end = start + s->numOfChars;
    if (s->lineNum == d->cursor.lineNum) {
      // The end is tested first, so on an empty line, where start and end coincide, the end is
      // reported.
      if (d->cursorOffset == end) {
        *apState = EV_ENDOFLINE;
      } else if (d->cursorOffset == start) {
        *apState = EV_STARTOFLINE;
      }
      return;
    }
    before = end;
  }
}

V3_ESTATUS UpdateTitleBarInfo(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  EV_S_TITLE_INFO& ti = d->titleInfo;
  const PP_S_SMIL_DOC* doc =
      d->pTree != nullptr && d->pTree->msgTreeType == ESmilTree ? d->pTree->messageDoc.pSmilDoc : nullptr;
  // The document is used just for a SMIL tree; for other trees, or none, the slide count is 0.
  ti.numSlides = doc != nullptr ? doc->numOfSlides : 0;
  ti.numThisSlide = d->slideNum;
  ti.dwMsgSize = d->msgSize;
  ti.bVideo = d->bVideo;
  // Cleared up front, so a slide without sound or a message without attachments does not show
  // values from an earlier call.
  ti.soundInfo = eNoSound;
  ti.numberOfAttachments = ti.numberOfVCards = ti.numberOfVCals = 0;
  const PP_S_SMIL_SLIDE* s = d->pSlide;
  if (s != nullptr) {
    ti.slideDuration = s->dur;
    ti.timerInfo = s->dur != 0 ? eTimerEnable : eTimerManual;
    if (s->pSound != nullptr) {
      u16 type = EMtUnknown;
      bool drm = false;
      const V3_ESTATUS r = SoundTypeOf(d, s->pSound, &type, &drm);
      // Returning here leaves the attachment counts at 0 and the cursor state as it was before the
      // call.
      if (r != V3_ENoError) return r;
      if (!IsMelodyType(type)) {
        ti.soundInfo = eSoundFormatNotSupported;
      } else if (drm && d->mode != EDMViewerMode) {
        ti.soundInfo = eDrmSetSound;
      } else {
        ti.soundInfo = eSoundFormatSupported;
      }
    }
  }
  if (d->pTree != nullptr) {
    u32 cal = 0, card = 0, other = 0;
    for (const PP_S_LINK_LIST_NODE* p = d->pTree->pAttachment; p != nullptr; p = p->next) {
      const auto* o = static_cast<const PP_S_MIME_OBJECT*>(p->pData);
      if (o == nullptr) continue;
      if (o->contentType == EMtVCal) {
        ++cal;
      } else if (o->contentType == EMtVCard) {
        ++card;
      } else {
        ++other;
      }
    }
    // Counting is done in 32 bits and held at 255 for the byte fields. The attachment total
    // includes the calendar and card items: 2, 1 and 3 others give 6.
    const auto b = [](u32 v) { return static_cast<u8>(v > 0xFF ? 0xFF : v); };
    ti.numberOfVCals = b(cal);
    ti.numberOfVCards = b(card);
    ti.numberOfAttachments = b(cal + card + other);
  }
  // Where the cursor stands (editor only).
  if (doc == nullptr || doc->numOfSlides == 0 || s == nullptr) {
    // Without a slide the cursor is at both the start and the end of the message, except in a
    // viewer whose document does have slides.
    ti.cursorState = d->mode == EDMViewerMode && doc != nullptr && doc->numOfSlides != 0 ? 0 : EV_STARTMSG | EV_ENDMSG;
    return V3_ENoError;
  }
  if (d->mode != EDMEditorMode) {
    ti.cursorState = 0;
    return V3_ENoError;
  }
  MInt16 st = 0;
  // Slide numbers start at 1, so the last slide's number equals the slide count.
  const bool last = d->slideNum == doc->numOfSlides;
  const u32 len = s->pText != nullptr ? s->pText->numOfChars : 0;
  // On a slide without image, sound or text the cursor is at the start and the end at once, so the
  // offset and line tests are skipped.
  if (s->pImage == nullptr && s->pSound == nullptr && len == 0) {
    st = EV_STARTSLIDE | EV_ENDSLIDE;
    if (d->slideNum == 1) st |= EV_STARTMSG;
    if (last) st |= EV_ENDMSG;
    ti.cursorState = st;
    return V3_ENoError;
  }
  if (d->cursorOffset == 0) {
    st |= EV_STARTSLIDE;
    if (d->slideNum == 1) st |= EV_STARTMSG;
  }
  // Offset 0 is excluded, so a slide with an image but no text reports its start and not its end
  // as well.
  if (d->cursorOffset != 0 && static_cast<u32>(d->cursorOffset) == len) {
    st |= EV_ENDSLIDE;
    if (last) st |= EV_ENDMSG;
  }
  // The first line is tested before the last, so text of a single line is reported as the start
  // line.
  if (d->cursor.lineNum == 1) {
    st |= EV_STARTLINE;
  } else if (d->cursor.lineNum != 0 && d->cursor.lineNum == d->lines.totalNumOfLines) {
    st |= EV_ENDLINE;
  }
  MInt16 line = 2;
  GetCursorAtBeginOrEndofLine(d, &line);
  if (line != 2) st |= line;
  ti.cursorState = st;
  return V3_ENoError;
}
