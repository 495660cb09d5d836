// Drawing the slide's text, cursor and guard band, shifted up by the scroll
// position and kept within the client area; the screen, title and scroll
// bar.
#include "ev0int.h"
#include "evview.h"

namespace {

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and put
// the object above the screen.
MInt16 Y16(s64 y) { return static_cast<MInt16>(y < -0x8000 ? -0x8000 : y > 0x7FFF ? 0x7FFF : y); }
// Limits sizes in the same way: -5 becomes 0 and 70000 becomes 65535.
u16 U16(s64 v) { return static_cast<u16>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// Clears the part of [top, top + height) that lies in the client area.
void ClearClipped(const DM_S_DISPLAY* d, s64 left, s64 top, s64 height, s64 width) {
  // Works in 64 bits so that a top scrolled above zero stays negative. With the client area at 20
  // to 120, a region with top 10 and height 30 is cut to 20 to 40.
  const s64 lo = d->layoutTop, hi = static_cast<s64>(d->layoutTop) + d->screenHeight;
  const s64 a = top > lo ? top : lo, b = top + height < hi ? top + height : hi;
  // An empty overlap means that the region is scrolled out of view; nothing is cleared then.
  if (b <= a || width <= 0) return;
  const V3_MRegion r{{static_cast<MInt16>(left), Y16(a)}, U16(b - a), U16(width)};
  DeviceMMSClearRegion(&r);
}

}  // namespace

// Clears the client area and leaves the rest of the buffer alone. The state is optional; with null
// the area is cleared without being recorded.
V3_ESTATUS VM_ClearOffScreenBuffer(DM_S_DISPLAY* d, VM_S_STATE* st) {
  if (d == nullptr) return V3_EBadArgument;
  const V3_MRegion r{{static_cast<MInt16>(d->layoutLeft), static_cast<MInt16>(d->layoutTop)}, U16(d->screenHeight),
                     U16(d->screenWidth)};
  DeviceMMSClearRegion(&r);
  if (st != nullptr) {
    st->bScreenCleared = MTrue;
    // Counts on even after a drawing has reset bScreenCleared, which lets VM_PlayMessage tell that
    // a clearing took place during its pass.
    ++st->clears;
  }
  return V3_ENoError;
}

// Draws the lines from startLineNum to endLineNum, or clears the text region when the state is
// ERemove. Either way the state ends as EInactive, even if there was nothing to draw. While
// suspended it is kept for later.
V3_ESTATUS VM_DrawText(DM_S_DISPLAY* d, VM_S_STATE* st) {
  if (d == nullptr || st == nullptr) return V3_EBadArgument;
  if (d->bSuspended) return V3_ENoError;
  const PP_S_SMIL_TEXT_OBJECT* t = d->pSlide != nullptr ? d->pSlide->pText : nullptr;
  if (st->textState == ERemove) {
    const DM_S_AREA& a = d->textRegion;
    ClearClipped(d, a.left, static_cast<s64>(a.top) - d->scrollPosition, a.height, a.width);
    st->textState = EInactive;
    return V3_ENoError;
  }
  if (st->textState != EActive) return V3_ENoError;
  st->textState = EInactive;
  // Has to come before the first list node is read below.
  if (d->lines.pDispLines == nullptr || t == nullptr) return V3_ENoError;
  const u8 style = DM_TextStyle(&t->txtFormat);
  const COLOR colour = t->txtColor;
  const u32 firstLine = static_cast<const S_DISPLAY_TEXTDATA*>(d->lines.pDispLines->pData)->lineNum;
  const u32 start = d->lines.startLineNum > firstLine ? d->lines.startLineNum : firstLine;
  const u32 end = d->lines.endLineNum;
  // Line numbers count from 1 here, so a 0 at either end means that no line is shown. The buffer
  // is then left uncleared.
  if (d->lines.startLineNum == 0 || end == 0 || start > end) return V3_ENoError;
  if (!st->bScreenCleared) VM_ClearOffScreenBuffer(d, st);
  for (const PP_S_LINK_LIST_NODE* p = d->lines.pDispLines; p != nullptr; p = p->next) {
    const auto* seg = static_cast<const S_DISPLAY_TEXTDATA*>(p->pData);
    if (seg->lineNum < start) continue;
    // Ends the loop at the first line past the range, which needs the list to be in ascending
    // order of lineNum.
    if (seg->lineNum > end) break;
    // Segment positions are relative to the unscrolled slide, so the scroll position is taken off
    // at drawing time and the list can stay as it is.
    const V3_MPoint at{seg->topLeft.uX, Y16(static_cast<s64>(seg->topLeft.nY) - d->scrollPosition)};
    DeviceMMSDrawText(&at, seg->pBuf, seg->numOfChars, style, &colour);
    // The highlight works on what is already in the buffer, so it follows its text, shifted by the
    // same scroll position.
    if (seg->highlightFlag == EEVHighlight) {
      const DM_S_TEXT_REGION& h = seg->highlightRegion;
      const V3_MRegion r{{h.uX, Y16(static_cast<s64>(h.nY) - d->scrollPosition)}, h.uHeight, h.uWidth};
      DeviceHighlightRegion(&r, 1);
    }
  }
  // The buffer now holds text, so the next drawing clears it first unless the caller sets the flag
  // again.
  st->bScreenCleared = MFalse;
  return V3_ENoError;
}

namespace {

// The picture's bytes: the parser's object data or the object manager's
// item, released at the end.
struct Picture {
  u16 type = EMtUnknown;
  // Points into pp or item and is therefore valid as long as this Picture lives.
  const MByte* bytes = nullptr;
  MDword size = 0;
  PP_S_OBJECT_DATA* pp = nullptr;
  Q7_S_OBJECT_ITEM* item = nullptr;
  // Releases the object on every way out of the drawing functions, failed decodings included. A
  // Picture must not be copied, or both copies would release the same object.
  ~Picture() {
    if (pp != nullptr && pp->oms.freeFunc != nullptr) pp->oms.freeFunc(pp);
    if (item != nullptr && item->memHdr.freeFunc != nullptr) item->memHdr.freeFunc(item);
  }
};

// Fetches the picture; its type DM_PLACEHOLDER_DRM's placeholder for a
// protected one in the editor (no bytes then).
V3_ESTATUS Fetch(const DM_S_DISPLAY* d, const PP_S_SMIL_IMAGE_OBJECT* img, Picture* pic, u16* placeholder) {
  const bool editor = d->mode == EDMEditorMode;
  if (img->objSource == EMessageParser) {
    // Decided before the object is fetched, so the parser is not asked for a protected picture's
    // data in the editor.
    if (editor && img->drmInfo != 0) {
      *placeholder = DM_PLACEHOLDER_DRM;
      return V3_ENoError;
    }
    const V3_ESTATUS r = PP_GetObjectByID(d->imageCtx.msgHandle, img->imageId, &pic->pp);
    if (r != V3_ENoError) return r;
    pic->type = static_cast<u16>(pic->pp->contentType);
    // Data that is not binary leaves null bytes with the type and size still filled in.
    pic->bytes = pic->pp->dataType == EPPBinary ? pic->pp->objData.pByteData : nullptr;
    pic->size = pic->pp->lObjectDataSize;
    return V3_ENoError;
  }
  if (img->objSource == EMediaManager) {
    Q7_S_OBJECT_ATTRIB* a = nullptr;
    V3_ESTATUS r = OM_GetAttrib(img->imageId, &a);
    if (r != V3_ENoError) return r;
    // Protection counts if either the stored object or the slide's reference to it says so. Both
    // this and the type are read before the attributes are released.
    const bool drm = a->drmInfo != 0 || img->drmInfo != 0;
    pic->type = static_cast<u16>(a->type);
    if (a->memHdr.freeFunc != nullptr) a->memHdr.freeFunc(a);
    if (editor && drm) {
      *placeholder = DM_PLACEHOLDER_DRM;
      return V3_ENoError;
    }
    r = OM_RetrieveObject(&pic->item, img->imageId);
    if (r != V3_ENoError) return r;
    pic->bytes = pic->item->pData;
    pic->size = pic->item->objectSize;
    return V3_ENoError;
  }
  return V3_EInvalidArgument;
}

// Draws a placeholder bitmap at the region's corner.
V3_ESTATUS DrawPlaceholder(u16 id, const V3_MRegion& region) {
  // The call serves as a check that the bitmap is known; the size it returns is not used, and the
  // bitmap is drawn at the region's corner without scaling.
  V3_MSize size{};
  const V3_ESTATUS r = DM_SetDefaultImageInfo(id, &size, nullptr);
  if (r != V3_ENoError) return r;
  DeviceDrawMMSBitStruct(&region.pTopLeft, DeviceGetResource(id));
  return V3_ENoError;
}

}  // namespace

// Decodes one frame of the picture into the buffer, or clears the picture region for ERemove. A
// video is left at EActive for VM_DrawVideo, and a failed fetch also leaves the state as it was.
V3_ESTATUS VM_DrawImage(DM_S_DISPLAY* d, VM_S_STATE* st) {
  if (d == nullptr || st == nullptr) return V3_EBadArgument;
  if (d->bSuspended) return V3_ENoError;
  const PP_S_SMIL_IMAGE_OBJECT* img = d->pSlide != nullptr ? d->pSlide->pImage : nullptr;
  const DM_S_AREA& a = d->imageRegion;
  if (st->imageState == ERemove) {
    ClearClipped(d, a.left, static_cast<s64>(a.top) - d->scrollPosition, a.height, a.width);
    st->imageState = EInactive;
    return V3_ENoError;
  }
  if (st->imageState != EActive) return V3_ENoError;
  if (img == nullptr) {
    st->imageState = EInactive;
    return V3_ENoError;
  }
  st->bRendered = MFalse;
  Picture pic;
  u16 placeholder = 0;
  const V3_ESTATUS got = Fetch(d, img, &pic, &placeholder);
  if (got != V3_ENoError) return got;
  if (placeholder == 0 && (pic.type == 0 || pic.type == DM_PLACEHOLDER_TYPE)) placeholder = DM_PLACEHOLDER_UNREADABLE;
  // Comes before the video check, so for a video the buffer is already clear when VM_DrawVideo
  // gets to it.
  if (!st->bScreenCleared) VM_ClearOffScreenBuffer(d, st);
  // A video stays active for the video drawing.
  if (placeholder == 0 && pic.type >= EMtMimeVideoMpeg && pic.type <= EMtMimeVideoH263_2000) return V3_ENoError;
  st->imageState = EInactive;
  const V3_MRegion region{{static_cast<MInt16>(a.left), Y16(static_cast<s64>(a.top) - d->scrollPosition)},
                          U16(a.height), U16(a.width)};
  // Callers that draw text beside the picture set the flag again, otherwise VM_DrawText would
  // clear the picture away.
  st->bScreenCleared = MFalse;
  if (placeholder != 0) return DrawPlaceholder(placeholder, region);
  // Height goes before width, as in V3_MRegion.
  const V3_MSize scaled{img->imageScaledHeight, img->imageScaledWidth};
  const V3_MPoint origin{0, 0};
  MUint duration = 0;
  V3_MRegion rendered{};
  void* codec = nullptr;
  const auto type = static_cast<Q7_E_OBJECT_TYPE>(pic.type);
  // Frames are numbered from 1, so a current frame of 0 also means the first one.
  const u16 frame = st->bFirstFrame || st->curFrameNum == 0 ? 1 : st->curFrameNum;
  // The first call passes MTrue to begin; the loop passes MFalse and the same codec to carry on
  // until the decoder no longer reports V3_ECodecInComplete.
  V3_ESTATUS r = DeviceImageRender(pic.bytes, type, &scaled, &origin, &region, frame, MTrue, &duration, &rendered,
                                   &codec, pic.size);
  while (r == V3_ECodecInComplete)
    r = DeviceImageRender(pic.bytes, type, &scaled, &origin, &region, frame, MFalse, &duration, &rendered, &codec,
                          pic.size);
  // Released after success and failure alike, since each frame is decoded with a codec of its own.
  DeviceImageDeallocate(&codec, type);
  if (r == V3_ENoError) {
    // The animation timer for the next frame is set from this delay.
    st->frameDelay = duration;
    st->bRendered = MTrue;
    return V3_ENoError;
  }
  // A picture that cannot be decoded shows a placeholder, never part of it.
  return DrawPlaceholder(r == V3_EInvalidMediaType ? DM_PLACEHOLDER_UNREADABLE : DM_PLACEHOLDER_CORRUPT, region);
}

// A partly visible picture counts. With the client area at 20 to 120, a picture with top 150 and
// height 40 is visible at scroll position 60 (90 to 130), but not at 200 (-50 to -10).
MBool DM_IsImageVisible(const DM_S_DISPLAY* d) {
  if (d == nullptr || d->pSlide == nullptr || d->pSlide->pImage == nullptr) return MFalse;
  const s64 top = static_cast<s64>(d->imageRegion.top) - d->scrollPosition;
  const s64 lo = d->layoutTop, hi = static_cast<s64>(d->layoutTop) + d->screenHeight;
  return d->imageRegion.height != 0 && top < hi && top + d->imageRegion.height > lo ? MTrue : MFalse;
}

// Renders a video whose state VM_DrawImage left at EActive. Unlike a still picture's codec, this
// one is handed back through apCodec and stays with the caller, who needs the type from apType to
// release it.
V3_ESTATUS VM_DrawVideo(DM_S_DISPLAY* d, VM_S_STATE* st, u8 aPlayMode, void** apCodec, u16* apType) {
  if (d == nullptr || st == nullptr || apCodec == nullptr || apType == nullptr) return V3_EBadArgument;
  // A video out of view keeps its EActive state and can be drawn once it is scrolled in. The
  // visibility check also ensures that the slide and its picture exist for the lines below.
  if (d->bSuspended || st->imageState != EActive || !DM_IsImageVisible(d)) return V3_ENoError;
  const PP_S_SMIL_IMAGE_OBJECT* img = d->pSlide->pImage;
  Picture pic;
  u16 placeholder = 0;
  const V3_ESTATUS got = Fetch(d, img, &pic, &placeholder);
  if (got != V3_ENoError) return got;
  if (placeholder != 0 || pic.type < EMtMimeVideoMpeg || pic.type > EMtMimeVideoH263_2000) return V3_ENoError;
  if (!st->bScreenCleared) VM_ClearOffScreenBuffer(d, st);
  // Set before rendering, so a video that fails shows its placeholder and is not tried again until
  // it is made active.
  st->imageState = EInactive;
  const DM_S_AREA& a = d->imageRegion;
  const V3_MRegion region{{static_cast<MInt16>(a.left), Y16(static_cast<s64>(a.top) - d->scrollPosition)},
                          U16(a.height), U16(a.width)};
  const V3_MSize scaled{img->imageScaledHeight, img->imageScaledWidth};
  const V3_MPoint origin{0, 0};
  MUint duration = 0;
  V3_MRegion rendered{};
  const auto type = static_cast<Q7_E_OBJECT_TYPE>(pic.type);
  *apType = pic.type;
  V3_ESTATUS r = DeviceVideoRender(pic.bytes, type, &scaled, &origin, &region, aPlayMode, MTrue, &duration, &rendered,
                                   apCodec, pic.size);
  while (r == V3_ECodecInComplete)
    r = DeviceVideoRender(pic.bytes, type, &scaled, &origin, &region, aPlayMode, MFalse, &duration, &rendered, apCodec,
                          pic.size);
  st->bScreenCleared = MFalse;
  if (r == V3_ENoError) {
    st->bRendered = MTrue;
    return V3_ENoError;
  }
  return DrawPlaceholder(r == V3_EInvalidMediaType ? DM_PLACEHOLDER_UNREADABLE : DM_PLACEHOLDER_CORRUPT, region);
}

V3_ESTATUS VM_DrawCursor(DM_S_DISPLAY* d, VM_S_STATE* st) {
  if (d == nullptr || st == nullptr) return V3_EBadArgument;
  if (d->bSuspended || st->cursorState == EInactive) return V3_ENoError;
  const DM_S_CURSOR& c = d->cursor;
  // Both cursor points belong to the cursor, hence the + 1: rows 10 to 25 make a height of 16.
  const V3_MRegion r{{c.lineTop.uX, Y16(static_cast<s64>(c.lineTop.nY) - d->scrollPosition)},
                     U16(static_cast<s64>(c.lineBottom.nY) - c.lineTop.nY + 1),
                     U16(static_cast<s64>(c.lineBottom.uX) - c.lineTop.uX + 1)};
  // EActive highlights the cursor's area; ERemove clears it, along with anything else drawn there.
  if (st->cursorState == EActive) {
    DeviceHighlightRegion(&r, 1);
  } else {
    DeviceMMSClearRegion(&r);
  }
  st->cursorState = EInactive;
  return V3_ENoError;
}

V3_ESTATUS VM_DrawGuardBand(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  const DM_S_AREA& g = d->guardBand;
  s64 top = static_cast<s64>(g.top) - d->scrollPosition;
  s64 height = g.height;
  // The part scrolled above the client area is taken off the height: with the area starting at 20,
  // a band with top 5 and height 30 becomes top 20 and height 15.
  if (top < static_cast<s64>(d->layoutTop)) {
    height -= d->layoutTop - top;
    top = d->layoutTop;
  }
  if (height > 0 && top < static_cast<s64>(d->layoutTop) + d->screenHeight) ClearClipped(d, g.left, top, height, g.width);
  return V3_ENoError;
}

V3_ESTATUS VM_RefreshScreen(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  // While suspended the buffer is not shown, and the caller still gets V3_ENoError.
  if (!d->bSuspended) DeviceUpdateScreen();
  return V3_ENoError;
}

// Takes screen coordinates, so no scroll position is subtracted. Rows are limited to the client
// area; the left and right edges are passed on as they are.
void VM_UpdateRegion(DM_S_DISPLAY* d, const V3_MRegion* r) {
  if (d == nullptr || r == nullptr || d->bSuspended) return;
  const s64 lo = d->layoutTop, hi = static_cast<s64>(d->layoutTop) + d->screenHeight;
  s64 top = r->pTopLeft.uY, bottom = static_cast<s64>(r->pTopLeft.uY) + r->uHeight;
  // Both edges are limited in the same way, so a region wholly above or below the area shrinks to
  // no rows and the check below drops it.
  top = top < lo ? lo : top > hi ? hi : top;
  bottom = bottom < lo ? lo : bottom > hi ? hi : bottom;
  if (bottom - top < 1) return;
  // The rectangle is given by two corners instead of a corner and a size.
  const V3_MRect rect{{r->pTopLeft.uX, Y16(top)}, {static_cast<MInt16>(r->pTopLeft.uX + r->uWidth), Y16(bottom)}};
  DeviceUpdateScreenRegion(&rect);
}

V3_ESTATUS VM_UpdateTitleBar(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  V3_ESTATUS r = V3_ENoError;
  if (d->bUpdateTitleBar) r = DeviceSetTitle(&d->titleInfo);
  // The time fields are used up by each call, whether or not the title was set, so old times do
  // not show up in a later update.
  d->titleInfo.txtTimeInfo = d->titleInfo.imgTimeInfo = d->titleInfo.sndTimeInfo = 0;
  d->bUpdateTitleBar = MFalse;
  return r;
}

V3_ESTATUS VM_SetScrollBarInfo(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  V3_ESTATUS r = V3_ENoError;
  if (d->bEnableScrollBar) {
    r = DeviceEnableScroll();
    // The position is set once the bar has been enabled successfully; otherwise the enabling error
    // is returned.
    if (r == V3_ENoError) r = DeviceSetScroll(&d->scrollInfo);
  } else {
    r = DeviceDisableScroll();
  }
  // The pending position change is settled here, even when the device reported an error.
  d->eScrollPosUpdate = EEVScrollPosNoChange;
  return r;
}
