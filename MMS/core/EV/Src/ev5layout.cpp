// Slide layout: client area, text and image regions, filler lines before a
// video, the scrollable height and scroll bar, and the rebuild of a slide.
#include "ev0int.h"
#include "evlayout.h"

namespace {

// Sample characters whose measured height serves as the height of every text line.
const UCS2 kRef[] = {'A', 'B', 'C', 'D'};
const UCS2 kThreshold[] = {'s', 's', 's', 's', 's', 's', 's', 's', 's', 's'};

// Limits a value to what a 16-bit field holds instead of letting it wrap: 70000 becomes 65535 and
// -5 becomes 0.
u16 Sat16(s64 v) { return static_cast<u16>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// The result depends on textStyle, so it must be measured again after the style changes and before
// heights are computed.
void MeasureLineHeight(DM_S_DISPLAY* d) {
  MUint w = 0, h = 0;
  DeviceMMSTextMeasure(kRef, 4, d->textStyle, &w, &h);
  d->lines.textLineHeight = h;
}

void ReadClientRect(DM_S_DISPLAY* d) {
  V3_MRect r{};
  DeviceMMSGetClientRect(&r);
  d->layoutTop = static_cast<MUint>(r.topLeft.uY < 0 ? 0 : r.topLeft.uY);
  d->layoutLeft = static_cast<MUint>(r.topLeft.uX < 0 ? 0 : r.topLeft.uX);
  // The corners are inclusive, hence the + 1: columns 0 to 175 make a width of 176.
  const s32 h = r.bottomRight.uY - r.topLeft.uY + 1, w = r.bottomRight.uX - r.topLeft.uX + 1;
  d->screenHeight = static_cast<MUint>(h < 0 ? 0 : h);
  d->screenWidth = static_cast<MUint>(w < 0 ? 0 : w);
  // The root starts as large as the screen. DM_SetLayoutRegionHeight later raises its height when
  // the content is taller.
  d->rootWidth = d->screenWidth;
  d->rootHeight = d->screenHeight;
  PP_S_SMIL_DOC* doc = d->pTree != nullptr && d->pTree->msgTreeType == ESmilTree ? d->pTree->messageDoc.pSmilDoc
                                                                                 : nullptr;
  if (doc != nullptr) {
    doc->width = Sat16(d->rootWidth);
    doc->height = Sat16(d->rootHeight);
  }
}

// Null unless the message tree is a SMIL tree, so callers need just this one check.
PP_S_SMIL_DOC* Doc(const DM_S_DISPLAY* d) {
  return d->pTree != nullptr && d->pTree->msgTreeType == ESmilTree ? d->pTree->messageDoc.pSmilDoc : nullptr;
}

const PP_S_SMIL_TEXT_OBJECT* Text(const DM_S_DISPLAY* d) { return d->pSlide != nullptr ? d->pSlide->pText : nullptr; }

V3_MRegion TextRegion16(const DM_S_DISPLAY* d) {
  const DM_S_AREA& a = d->textRegion;
  // A tall image above the text can push the top past the signed 16-bit range, so it is held at
  // 32767 rather than turning negative.
  return V3_MRegion{{static_cast<MInt16>(a.left), static_cast<MInt16>(a.top > 0x7FFF ? 0x7FFF : a.top)},
                    Sat16(a.height), Sat16(a.width)};
}

// Lines of a text laid out at the width (for packing).
u32 CountLines(const PP_S_SMIL_TEXT_OBJECT* t, u8 style, MUint width) {
  // Works on a line list of its own, so the lines of the displayed slide are not disturbed. An
  // empty text, or one that fails to lay out, counts as 0 lines.
  if (t == nullptr || t->pTxtData == nullptr || t->numOfChars == 0) return 0;
  DM_S_TEXT_LINES l{};
  const V3_MRegion r{{0, 0}, 0, Sat16(width)};
  const u32 n = DM_SetTextNode(t->pTxtData, t->numOfChars, style, &l, width, &r) == V3_ENoError ? l.totalNumOfLines : 0;
  DM_FreeTextLines(&l);
  return n;
}

void SetDocRegion(PP_S_SMIL_REGION* r, const DM_S_AREA& a) {
  r->top = Sat16(a.top);
  r->left = Sat16(a.left);
  r->height = Sat16(a.height);
  r->width = Sat16(a.width);
}

// A range test, which holds only while the video types stay next to each other in the enumeration.
bool IsVideoType(u16 t) { return t >= EMtMimeVideoMpeg && t <= EMtMimeVideoH263_2000; }

// The image's type from its attributes (EMtUnknown when unreadable).
u16 ImageType(const DM_S_IMAGE_CTX* ctx, const PP_S_SMIL_IMAGE_OBJECT* img) {
  u16 type = EMtUnknown;
  if (img->objSource == EMediaManager) {
    Q7_S_OBJECT_ATTRIB* a = nullptr;
    // Reads the attributes alone, which gives the type without fetching the image data.
    if (OM_GetAttrib(img->imageId, &a) == V3_ENoError && a != nullptr) {
      type = static_cast<u16>(a->type);
      if (a->memHdr.freeFunc != nullptr) a->memHdr.freeFunc(a);
    }
  } else if (img->objSource == EMessageParser) {
    PP_S_OBJECT_ATTRIB* a = nullptr;
    if (PP_GetObjectAttributes(ctx->msgHandle, img->imageId, &a) == V3_ENoError && a != nullptr) {
      type = static_cast<u16>(a->contentType);
      if (a->oms.freeFunc != nullptr) a->oms.freeFunc(a);
    }
  }
  return type;
}

// Appends the line feeds that start a video below the text on a fresh
// screen; nothing when the text would pass 65,535 characters.
V3_ESTATUS AddFillerLines(DM_S_DISPLAY* d) {
  PP_S_SMIL_TEXT_OBJECT* t = d->pSlide->pText;
  const s64 n = d->lines.totalNumOfLines, L = d->lines.textLineHeight, S = d->screenHeight;
  // A non-zero textLinesAdded means the text already has its filler, so running the layout again
  // does not add more.
  if (t == nullptr || t->pTxtData == nullptr || t->textLinesAdded != 0 || n == 0 || L == 0 || S == 0)
    return V3_ENoError;
  // Rounds the text up to whole screens and counts the lines still free. With 3 lines of 16 on a
  // screen of 100, pages is 1 and k is 100 / 16 - 3 = 3, so k + 1 = 4 line feeds are added.
  const s64 pages = (n * L + S - 1) / S;
  const s64 k = pages * S / L - n;
  if (k <= 0) return V3_ENoError;
  const s64 chars = static_cast<s64>(t->numOfChars) + k + 1;
  if (chars > 0xFFFF) return V3_ENoError;
  // Two bytes for each character, plus one more for the closing zero. The text's fields change
  // only after the new block has been obtained.
  auto* grown = static_cast<UCS2*>(MMS_MemMgr_Reallocate(t->pTxtData, static_cast<MDword>((chars + 1) * 2)));
  if (grown == nullptr) return V3_EOutOfMemory;
  for (s64 i = t->numOfChars; i < chars; ++i) grown[i] = '\n';
  grown[chars] = 0;
  t->pTxtData = grown;
  t->numOfChars = static_cast<u16>(chars);
  t->bufferSize = static_cast<u32>((chars + 1) * 2);
  t->textLinesAdded = static_cast<u16>(k + 1);
  return V3_ENoError;
}

// Regions, then the text in its region, then the heights again with the
// text's lines.
V3_ESTATUS Layout(DM_S_DISPLAY* d) {
  V3_ESTATUS r = DM_SetLayoutRegionTypeWidth(d, MFalse);
  // This first pass still uses the previous line count. It is needed to place the text region
  // before the text is laid out in it, and the pass after DM_SetTextNode corrects the heights.
  if (r == V3_ENoError) r = DM_SetLayoutRegionHeight(d, MFalse);
  if (r != V3_ENoError) return r;
  const PP_S_SMIL_TEXT_OBJECT* t = Text(d);
  if (t != nullptr && t->pTxtData != nullptr && t->numOfChars != 0) {
    // The style has to be set before measuring, because the line height is taken in that style.
    d->textStyle = DM_TextStyle(&t->txtFormat);
    MeasureLineHeight(d);
    const V3_MRegion region = TextRegion16(d);
    r = DM_SetTextNode(t->pTxtData, t->numOfChars, d->textStyle, &d->lines, d->textRegion.width, &region);
    if (r != V3_ENoError) return r;
    MeasureLineHeight(d);
    r = DM_SetLayoutRegionHeight(d, MFalse);
  } else {
    DM_FreeTextLines(&d->lines);
  }
  return r;
}

}  // namespace

// Drops all that belongs to the slide on show and returns the scroll, cursor and title state to
// their defaults. The current slide, the screen size and the layout order are kept.
void DM_ResetDisplay(DM_S_DISPLAY* d) {
  if (d == nullptr) return;
  DM_FreeTextLines(&d->lines);
  if (d->pExtSlideInfo != nullptr) {
    // Frees what the structure holds, then the structure itself. The null pointer afterwards makes
    // DM_CreateDisplayInfo build the item list again in viewer mode.
    FreeExtractableInSlide(d->pExtSlideInfo);
    MMS_MemMgr_Deallocate(d->pExtSlideInfo);
    d->pExtSlideInfo = nullptr;
  }
  d->shighligtinfo = EV_S_HIGHLIGHT_INFO{};
  d->cursor = DM_S_CURSOR{};
  d->imageRender = DM_S_IMAGE_RENDER{};
  d->bVideo = MFalse;
  d->scrollPosition = 0;
  d->contentHeight = 0;
  d->scrollInfo = EV_S_SCROLL_INFO{};
  d->titleInfo = EV_S_TITLE_INFO{};
  d->titleInfo.timerInfo = eTimerEnable;
  d->titleInfo.soundInfo = eNoSound;
  d->eScrollPosUpdate = EEVScrollPosNoChange;
}

V3_ESTATUS DM_InitDisplay(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  MeasureLineHeight(d);
  ReadClientRect(d);
  // A screen less than 13 wide is refused before any display state is reset.
  if (d->screenWidth < 13) return V3_ESmallScreenWidth;
  d->imageRender.frames = 1;
  DM_ResetDisplay(d);
  return V3_ENoError;
}

// Slide numbers start at 1, and 0 means there is no current slide.
void DM_SetFirstSlideAsCurSlide(DM_S_DISPLAY* d) {
  if (d == nullptr) return;
  const PP_S_SMIL_DOC* doc = Doc(d);
  d->pSlide = doc != nullptr && doc->pSmilSlide != nullptr ? static_cast<PP_S_SMIL_SLIDE*>(doc->pSmilSlide->pData)
                                                           : nullptr;
  d->slideNum = d->pSlide != nullptr ? 1 : 0;
}

V3_ESTATUS DM_Initialize(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  PP_S_SMIL_DOC* doc = Doc(d);
  if (doc == nullptr) return V3_ENoMsgTree;
  for (PP_S_LINK_LIST_NODE* p = doc->pSmilSlide; p != nullptr; p = p->next) {
    auto* s = static_cast<PP_S_SMIL_SLIDE*>(p->pData);
    // Allows filler lines to be worked out again for each text.
    if (s != nullptr && s->pText != nullptr) s->pText->textLinesAdded = 0;
  }
  if (d->mode == EDMViewerMode) {
    DM_SetFirstSlideAsCurSlide(d);
    d->bUpdateTitleBar = MTrue;
  }
  return DM_SetImageHeightWidth(&d->imageCtx, doc);
}

// Both regions get the full width and the same left edge; the order of text and image changes only
// their tops. Must run before DM_SetLayoutRegionHeight, which reads the layout chosen here.
V3_ESTATUS DM_SetLayoutRegionTypeWidth(DM_S_DISPLAY* d, MBool) {
  if (d == nullptr) return V3_EBadArgument;
  if (d->pSlide == nullptr) return V3_ENoError;
  d->layout = d->insertionOrder == EEVImageFirst ? EImageTop : ETextTop;
  d->textRegion.width = d->imageRegion.width = d->rootWidth;
  d->textRegion.left = d->imageRegion.left = static_cast<MInt32>(d->layoutLeft);
  return V3_ENoError;
}

// Stacks the two regions and lets the lower one take the rest of the root height. With an image of
// 60 above a text of 20 on a screen of 100, the text region starts at 60 and is 40 high. For
// packing, the heights are the tallest image and the tallest text over all slides, so one layout
// fits each of them.
V3_ESTATUS DM_SetLayoutRegionHeight(DM_S_DISPLAY* d, MBool bForPacking) {
  if (d == nullptr) return V3_EBadArgument;
  PP_S_SMIL_DOC* doc = Doc(d);
  const s64 L = d->lines.textLineHeight, S = d->screenHeight, W = d->rootWidth;
  s64 t = 0, i = 0;
  bool hasText = false, hasImage = false;
  if (bForPacking) {
    if (doc == nullptr) return V3_ENoMsgTree;
    V3_MSize m{};
    DM_GetImageMaxScaledHeightWidth(doc, &m);
    i = m.uHeight;
    for (PP_S_LINK_LIST_NODE* p = doc->pSmilSlide; p != nullptr; p = p->next) {
      const auto* s = static_cast<const PP_S_SMIL_SLIDE*>(p->pData);
      if (s == nullptr) continue;
      hasImage = hasImage || s->pImage != nullptr;
      if (s->pText != nullptr) {
        hasText = true;
        const s64 h = static_cast<s64>(CountLines(s->pText, DM_TextStyle(&s->pText->txtFormat),
                                                  static_cast<MUint>(W))) * L;
        if (h > t) t = h;
      }
    }
  } else {
    if (d->pSlide == nullptr) return V3_ENoError;
    if (d->pSlide->pImage != nullptr) {
      hasImage = true;
      i = d->pSlide->pImage->imageScaledHeight;
    }
    hasText = d->pSlide->pText != nullptr;
    t = static_cast<s64>(d->lines.totalNumOfLines) * L;
  }
  const s64 top = d->layoutTop, left = d->layoutLeft;
  DM_S_AREA& tr = d->textRegion;
  DM_S_AREA& ir = d->imageRegion;
  DM_S_AREA& g = d->guardBand;
  g = DM_S_AREA{};
  // The root is never shorter than the screen, but grows with the content: 60 and 48 on a screen
  // of 100 give 108.
  s64 root = t + i > S ? t + i : S;
  if (d->layout == EImageTop) {
    ir.top = static_cast<MInt32>(top);
    ir.height = static_cast<u32>(i);
    tr.top = static_cast<MInt32>(top + i);
    tr.height = static_cast<u32>(root - i);
    // The guard band has no height and marks the seam between the regions. It stays zeroed when
    // there is no lower object.
    if (hasText) g = DM_S_AREA{static_cast<MInt32>(top + i), static_cast<MInt32>(left), 0, static_cast<u32>(W)};
  } else {
    // The editor keeps one line for an empty text.
    if (t == 0 && d->mode == EDMEditorMode) {
      t = L;
      // The text height has just changed, so the root has to be worked out again.
      root = t + i > S ? t + i : S;
    }
    tr.top = static_cast<MInt32>(top);
    tr.height = static_cast<u32>(t);
    ir.top = static_cast<MInt32>(top + t);
    ir.height = static_cast<u32>(root - t);
    if (hasImage) g = DM_S_AREA{static_cast<MInt32>(top + t), static_cast<MInt32>(left), 0, static_cast<u32>(W)};
  }
  tr.left = ir.left = static_cast<MInt32>(left);
  tr.width = ir.width = static_cast<u32>(W);
  d->rootHeight = static_cast<u32>(root);
  // The document receives copies cut to 16 bits, while the display keeps the full values.
  if (doc != nullptr) {
    doc->height = Sat16(root);
    doc->width = Sat16(W);
    SetDocRegion(&doc->regionText, tr);
    SetDocRegion(&doc->regionImage, ir);
    SetDocRegion(&doc->regionGuardBand, g);
  }
  return V3_ENoError;
}

// Works out the content height, limits the scroll position to it and reports whether a bar is
// needed. It changes fields only; the caller switches the device's scrolling.
MBool DM_EnableAndSetScrollBarInfo(DM_S_DISPLAY* d) {
  if (d == nullptr) return MFalse;
  const s64 S = d->screenHeight;
  const bool image = d->pSlide != nullptr && d->pSlide->pImage != nullptr;
  const bool text = d->lines.pDispLines != nullptr;
  const s64 i = image ? d->pSlide->pImage->imageScaledHeight : 0;
  const s64 t = text ? static_cast<s64>(d->lines.totalNumOfLines) * d->lines.textLineHeight : 0;
  s64 H = S;
  bool on = false;
  if (d->layout == ETextTop || d->layout == EImageTop) {
    // -1 stands for no content and can never exceed the screen height.
    s64 c = -1;
    if (d->layout == ETextTop) {
      // Uses the upper region's height, which is exactly its content. The lower region is
      // stretched to fill the root and would count empty space.
      c = image ? static_cast<s64>(d->textRegion.height) + i : text ? t : -1;
    } else {
      c = text ? static_cast<s64>(d->imageRegion.height) + t : image ? i : -1;
    }
    if (c > S) {
      on = true;
      H = c + d->guardBand.height;
    }
  } else if (t > S || i > S) {
    on = true;
    H = t > i ? t : i;
  }
  // The last valid position shows the final screenful: content of 250 on a screen of 100 stops at
  // 150. If everything fits, the position returns to 0. Videos keep their position.
  if (!d->bVideo && d->scrollPosition > H - S) d->scrollPosition = static_cast<MInt32>(H - S > 0 ? H - S : 0);
  d->contentHeight = static_cast<u32>(H);
  d->scrollInfo = EV_S_SCROLL_INFO{Sat16(H), Sat16(S), Sat16(d->scrollPosition)};
  d->bEnableScrollBar = on ? MTrue : MFalse;
  return d->bEnableScrollBar;
}

// Rebuilds the display of the current slide in a fixed order: image sizes, scaling, regions and
// text, cursor and selection, scroll bar, then the viewer's item list. Each step reads what the
// earlier ones stored. With bSlideChanged unset, the cursor and scroll state carry over.
V3_ESTATUS DM_CreateDisplayInfo(DM_S_DISPLAY* d, MBool bSlideChanged) {
  if (d == nullptr) return V3_EBadArgument;
  V3_ESTATUS r = V3_ENoError;
  if (bSlideChanged) {
    // Scrolling goes off before the client area is read, so the first layout gets the width
    // without a bar.
    r = DeviceDisableScroll();
    if (r != V3_ENoError) return r;
    d->bEnableScrollBar = MFalse;
    ReadClientRect(d);
    // Makes the scaling step run even when the new slide has no image.
    d->bRescaleWithResize = MTrue;
    DeviceMMSFocusChange(nullptr, EEVNoFocusedObj, 0);
    DM_ResetDisplay(d);
  }
  PP_S_SMIL_DOC* doc = Doc(d);
  if (d->bUpdateTitleBar) UpdateTitleBarInfo(d);
  if (d->pSlide == nullptr || doc == nullptr) return V3_ENoError;
  if (d->pSlide->eFirstObject != EPPNone)
    d->insertionOrder = d->pSlide->eFirstObject == EPPTextFirst ? EEVTextFirst : EEVImageFirst;
  // Image sizes and scaling.
  const bool resize = d->pSlide->pImage != nullptr && (bSlideChanged || d->mode == EDMEditorMode);
  if (resize) {
    // Returns the image to its natural size first, so the scaling below starts afresh.
    r = DM_SetCurrentImageHeightWidth(&d->imageCtx, d->pSlide->pImage, &d->imageRender);
    if (r != V3_ENoError) return r;
    d->bVideo = IsVideoType(ImageType(&d->imageCtx, d->pSlide->pImage)) ? MTrue : MFalse;
  }
  if (resize || d->bRescaleWithResize) {
    Q7_E_IMAGE_SCALE_RULE rule = EScaleNone;
    DeviceGetImageScalingRules(&rule);
    V3_MSize m{};
    DM_GetImageMaxHeightWidth(doc, &m);
    // The test uses the largest sizes in the document, so one image that is too wide rescales
    // those of all slides. Passing the natural maximum as the height leaves the width as the real
    // limit.
    if (rule == EScaleFitWidth && m.uWidth > d->screenWidth) {
      r = DM_SetImageScaledHeightWidth(&d->imageCtx, doc, m.uHeight, Sat16(d->screenWidth));
    } else if (rule == EScaleFitAll && (m.uWidth > d->screenWidth || m.uHeight > d->screenHeight)) {
      r = DM_SetImageScaledHeightWidth(&d->imageCtx, doc, Sat16(d->screenHeight), Sat16(d->screenWidth));
    }
    if (r != V3_ENoError) return r;
  }
  // While suspended, sizes are kept up to date but nothing is laid out.
  if (d->bSuspended) return V3_ENoError;
  r = Layout(d);
  if (r != V3_ENoError) return r;
  // A video below the text starts on a fresh screen.
  if (d->mode != EDMEditorMode && d->bVideo && d->pSlide->pImage != nullptr &&
      d->imageRegion.top != static_cast<MInt32>(d->layoutTop) && Text(d) != nullptr &&
      Text(d)->textLinesAdded == 0) {
    // AddFillerLines also succeeds when it adds nothing, so a changed character count is the sign
    // that a second layout is needed.
    const u16 before = Text(d)->numOfChars;
    r = AddFillerLines(d);
    if (r != V3_ENoError) return r;
    if (Text(d)->numOfChars != before) r = Layout(d);
    if (r != V3_ENoError) return r;
  }
  if (d->mode == EDMEditorMode && d->lines.pDispLines != nullptr) {
    const V3_MRegion region = TextRegion16(d);
    // Cursor and highlight positions are read from the laid-out lines, so both must follow the
    // layout.
    DM_SetDisplayCursorPosition(&d->lines, &d->cursor, &region, d->textStyle, d->cursorOffset, d->cursorEvt);
    DM_ClearHighlight(&d->lines);
    if (d->bSelecting) {
      r = DM_HighlightRegion(&d->lines, d->cursorOffset, d->anchorOffset, d->textStyle);
      if (r != V3_ENoError) return r;
    }
  }
  // Read before the next call, which overwrites the flag.
  const MBool wasOn = d->bEnableScrollBar;
  // The inner rebuild through DM_ResizeScreen passes MFalse for bSlideChanged, so it cannot enter
  // this branch again.
  if (DM_EnableAndSetScrollBarInfo(d) && bSlideChanged && !wasOn) {
    r = DeviceEnableScroll();
    if (r != V3_ENoError) return r;
    // The client area is narrower with the bar: lay out once more.
    r = DM_ResizeScreen(d, MTrue);
    if (r != V3_ENoError) return r;
    // The inner rebuild works the flag out anew; it is set here to match the device, where
    // scrolling is now on.
    d->bEnableScrollBar = MTrue;
  }
  if (d->mode == EDMEditorMode) DM_ScrollBasedOnCursorPos(d);
  if (d->lines.pDispLines != nullptr) {
    // Taken again because the inner rebuild may have moved the text region.
    const V3_MRegion region = TextRegion16(d);
    DM_SetTextBoundary(&d->lines, d->layout, &region, d->scrollPosition, d->screenHeight, d->layoutTop);
  }
  // The viewer finds the items of the slide and the first one on the screen.
  if (d->mode == EDMViewerMode && d->pExtSlideInfo == nullptr) {
    d->pExtSlideInfo =
        static_cast<EV_S_EXTRACTABLE_IN_SLIDE*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_EXTRACTABLE_IN_SLIDE)));
    if (d->pExtSlideInfo == nullptr) return V3_EOutOfMemory;
    d->pExtSlideInfo->omh.freeFunc = FreeExtractableInSlide;
    d->pExtSlideInfo->SlideNumber = d->slideNum;
    const EV_S_HIGHLIGHT_VIEW view = DM_HighlightView(d);
    // If this fails, the structure stays attached to the display and DM_ResetDisplay frees it
    // later.
    r = DM_GetExtractObjList(&view, d->pExtSlideInfo, &d->shighligtinfo, MTrue);
    if (r != V3_ENoError) return r;
  }
  if (d->bUpdateTitleBar) UpdateTitleBarInfo(d);
  return V3_ENoError;
}

// Measures the screen anew and lays the same slide out again, keeping cursor and scroll state.
// While suspended, only the measurements are refreshed.
V3_ESTATUS DM_ResizeScreen(DM_S_DISPLAY* d, MBool bRescale) {
  if (d == nullptr) return V3_EBadArgument;
  MeasureLineHeight(d);
  ReadClientRect(d);
  // The caller's choice applies to this rebuild alone, so the old flag is put back even when the
  // rebuild fails.
  const MBool saved = d->bRescaleWithResize;
  d->bRescaleWithResize = bRescale ? MTrue : MFalse;
  V3_ESTATUS r = V3_ENoError;
  if (!d->bSuspended) r = DM_CreateDisplayInfo(d, MFalse);
  d->bRescaleWithResize = saved;
  return r;
}
