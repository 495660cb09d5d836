// Slide layout and view: the text and image regions of the displayed slide,
// the scrollable height and scroll bar, scrolling and paging, the filler
// lines that start a video on a fresh screen, the cursor kept in view and the
// title record.
#pragma once

#include "evextract.h"
#include "evimage.h"
#include "evlines.h"
#include "mmsglobals.h"
#include "mmstypes.h"
#include "ppmime.h"

enum DM_E_MODE : u8 { EDMEditorMode = 0, EDMViewerMode = 1, EDMPreviewMode = 2 };
enum E_INSERTION_ORDER : u8 { EEVTextFirst = 0, EEVImageFirst = 1 };
enum E_SCROLLPOS_UPDATE : u8 { EEVScrollPosNoChange = 0, EEVScrollPosChanged = 1 };

// A region in screen pixels; 32 bits, as a long text lays out below 65,535.
struct DM_S_AREA {
  MInt32 top, left;
  u32 height, width;
};

// The layout part of the display information: what is shown, the screen,
// the regions, the display lines, the cursor and the view.
struct DM_S_DISPLAY {
  DM_E_MODE mode;
  PP_S_MESSAGE_TREE* pTree;   // null: no message
  PP_S_SMIL_SLIDE* pSlide;    // displayed slide (the cursor's in the editor)
  u16 slideNum;               // 1-based
  u32 msgSize;                // for the title
  DM_S_IMAGE_CTX imageCtx;
  DM_S_IMAGE_RENDER imageRender;
  E_INSERTION_ORDER insertionOrder;
  E_LAYOUT_TYPE layout;
  MBool bVideo;  // the slide's image is a video
  // Client area.
  MUint screenHeight, screenWidth, layoutTop, layoutLeft;
  u32 rootHeight, rootWidth;
  DM_S_AREA textRegion, imageRegion, guardBand;
  // Text.
  DM_S_TEXT_LINES lines;
  u8 textStyle;
  // Editor cursor (offsets in the slide's text).
  DM_S_CURSOR cursor;
  MInt32 cursorOffset, anchorOffset;
  MBool bSelecting;
  V3_EVENT_ID cursorEvt;
  // View.
  MInt32 scrollPosition;
  u32 contentHeight;
  MBool bEnableScrollBar;
  E_SCROLLPOS_UPDATE eScrollPosUpdate;
  EV_S_SCROLL_INFO scrollInfo;
  MBool bRescaleWithResize;
  MBool bUpdateTitleBar;
  MBool bSuspended;  // no layout while set
  EV_S_TITLE_INFO titleInfo;
  // Viewer highlight of text objects: the kinds enabled (0: the scroll keys
  // only scroll), the displayed slide's items and the highlighted one.
  u8 eHighlightExtractableText;
  EV_S_EXTRACTABLE_IN_SLIDE* pExtSlideInfo;
  EV_S_HIGHLIGHT_INFO shighligtinfo;
};

// The line height ("ABCD" in the style) and the client area; the record is
// reset. V3_ESmallScreenWidth for a client area under 13 pixels wide.
V3_ESTATUS DM_InitDisplay(DM_S_DISPLAY* apDisp);
// Releases the display lines and clears the view and the title.
void DM_ResetDisplay(DM_S_DISPLAY* apDisp);

// Opening a message: every slide's filler count cleared, every image's
// natural size taken as its scaled size; in the viewer the first slide
// becomes the displayed one and the title is to be updated.
V3_ESTATUS DM_Initialize(DM_S_DISPLAY* apDisp);
// The first slide displayed (none without slides).
void DM_SetFirstSlideAsCurSlide(DM_S_DISPLAY* apDisp);

// Region widths and heights of the displayed slide (bForPacking: the largest
// image and text of all slides). The text's display lines must be laid out
// for display.
V3_ESTATUS DM_SetLayoutRegionTypeWidth(DM_S_DISPLAY* apDisp, MBool bForPacking);
V3_ESTATUS DM_SetLayoutRegionHeight(DM_S_DISPLAY* apDisp, MBool bForPacking);
// The content height, the scroll bar's need and the scroll record.
MBool DM_EnableAndSetScrollBarInfo(DM_S_DISPLAY* apDisp);

// Rebuilds the displayed slide's layout (after a change of slide, content,
// screen or scroll position).
V3_ESTATUS DM_CreateDisplayInfo(DM_S_DISPLAY* apDisp, MBool bSlideChanged);
// Re-reads the client area and lays out again (rescaling images when asked).
V3_ESTATUS DM_ResizeScreen(DM_S_DISPLAY* apDisp, MBool bRescaleWithResize);

// Scrolling and paging; nothing without a scroll bar.
V3_ESTATUS DM_ScrollDown(DM_S_DISPLAY* apDisp);
V3_ESTATUS DM_ScrollUp(DM_S_DISPLAY* apDisp);
V3_ESTATUS DM_PageDown(DM_S_DISPLAY* apDisp);
V3_ESTATUS DM_PageUp(DM_S_DISPLAY* apDisp);
// Page or scroll keys: V3_ENoMsgTree without a message, V3_ENotSupported
// for other events. In the viewer with text objects enabled the scroll keys
// move the highlight from item to item, scrolling when the next one is not
// on the screen; paging highlights the first item of the new screen.
V3_ESTATUS DM_UpdateScrollInfo(V3_EVENT_ID aEvent, DM_S_DISPLAY* apDisp);
// The viewer's highlight after a slide is shown: the first enabled item
// on the screen.
V3_ESTATUS HighlightExtraxctableText(DM_S_DISPLAY* apDisp);
// The displayed slide as the highlight sees it.
EV_S_HIGHLIGHT_VIEW DM_HighlightView(const DM_S_DISPLAY* apDisp);

// Moves the view so that the editing cursor is on the screen.
void DM_ScrollBasedOnCursorPos(DM_S_DISPLAY* apDisp);
// After a cursor event in the editor: cursor, view, visible lines,
// selection and title.
V3_ESTATUS DM_CursorHandler(DM_S_DISPLAY* apDisp);

// The title record of the displayed (editor: cursor) slide.
V3_ESTATUS UpdateTitleBarInfo(DM_S_DISPLAY* apDisp);
// EV_ENDOFLINE or EV_STARTOFLINE of the cursor on its display line, else 2.
void GetCursorAtBeginOrEndofLine(const DM_S_DISPLAY* apDisp, MInt16* apState);
