// Display lines of a slide's text: the text cut into paragraphs at line
// feeds and into line segments that fit the text region (left to right), and
// the lines visible at a scroll position.
#pragma once

#include "mmsglobals.h"
#include "mmstypes.h"
#include "ppmime.h"

enum E_HIGHLIGHT_TEXT : u8 { EEVNoHighlight = 0, EEVHighlight = 1 };
enum E_RTLParaDirection : u8 { EBNXParaDirection_L = 3, EBNXParaDirection_R = 4 };
enum E_LAYOUT_TYPE : u8 { ETextLeft = 0, ETextTop = 1, EImageLeft = 2, EImageTop = 3 };

// A segment's top left corner. The y is 32 bits: a text of 65,535 line feeds
// lays out far below 32,767 pixels.
struct DM_S_TEXT_POINT {
  MInt16 uX;
  MInt32 nY;
};

// A highlighted part of a segment (y 32 bits as the segment's).
struct DM_S_TEXT_REGION {
  MInt16 uX;
  MInt32 nY;
  u16 uHeight;
  u16 uWidth;
};

// One display line segment (a node of the display-line list).
struct S_DISPLAY_TEXTDATA {
  const UCS2* pBuf;  // into the slide's text
  u16 numOfChars;
  // A line feed stands right before the segment (first segment of a
  // paragraph after one, or the empty segment of an empty paragraph, which
  // points at that line feed).
  MBool bNewLineCharPresent;
  DM_S_TEXT_POINT topLeft;
  u32 lineNum;  // 1-based
  DM_S_TEXT_REGION highlightRegion;
  E_HIGHLIGHT_TEXT highlightFlag;
  V3_MRegion predictiveRegion;
  u8 charDirection;
  E_RTLParaDirection paraDirection;
};

// The display lines of the displayed slide's text.
struct DM_S_TEXT_LINES {
  PP_S_LINK_LIST_NODE* pDispLines;  // of S_DISPLAY_TEXTDATA, in text order
  u32 totalNumOfLines;
  MUint textLineHeight;  // last measured height
  u32 startLineNum, endLineNum;  // visible lines, 0 0 when none
};

// The style byte of a slide text: size small 8, normal 0, large 4; bold 0x10,
// italic 0x20, underline 0x40, strikethrough 0x80.
u8 DM_TextStyle(const PP_S_TEXT_FORMAT* apFormat);
// Index of the next break (space, tab, LF, CR) after start; the character
// after a no-break space, non-breaking hyphen or zero-width no-break space
// is passed over. 0xFFFF when none.
u16 FindNextWordBreak(const UCS2* apText, u16 aLength, u16 aStart);
// Characters from aStart up to the next line feed (not counted).
u16 GetNumOfCharsInPara(const UCS2* apText, u16 aLength, u16 aStart);
// Releases the old lines and lays out aNumOfChars characters of apText in
// the region's left edge and aWidth pixels from it. V3_ENotEnoughSpaceForMMS
// with no lines when a segment cannot be allocated.
V3_ESTATUS DM_SetTextNode(const UCS2* apText, u16 aNumOfChars, u8 aStyle, DM_S_TEXT_LINES* apLines, MUint aWidth,
                          const V3_MRegion* apRegion);
void DM_FreeTextLines(DM_S_TEXT_LINES* apLines);
// Sets startLineNum and endLineNum for the view at aScrollPosition.
void DM_SetTextBoundary(DM_S_TEXT_LINES* apLines, E_LAYOUT_TYPE aLayout, const V3_MRegion* apTextRegion,
                        MInt32 aScrollPosition, MUint aScreenHeight, MUint aLayoutTop);
MBool DM_IsTextVisible(const DM_S_TEXT_LINES* apLines);

// ---- Cursor and selection --------------------------------------------------------
// Offsets count the text's characters, line feeds included; they are 32
// bits wide, as a text may hold 65,535 characters.

// The editing cursor: a one-pixel bar of one line's height.
struct DM_S_CURSOR {
  DM_S_TEXT_POINT lineTop, lineBottom;
  u32 lineNum;      // 1-based
  u32 prevLineNum;  // before the last placement
};
enum DM_E_FOCUS : u8 { EDMFocusText = 0, EDMFocusImage = 1, EDMFocusSound = 2 };

// Places the cursor at the offset after the event (the cursor keys, start
// and end of line; select start and cancel leave it).
void DM_SetDisplayCursorPosition(const DM_S_TEXT_LINES* apLines, DM_S_CURSOR* apCursor, const V3_MRegion* apTextRegion,
                                 u8 aStyle, MInt32 aOffset, V3_EVENT_ID aEvent);
// The offset on the line below (above) nearest the cursor's x; -1 on the
// last (first) line, without lines or with the focus on an image, 0 with
// the focus on a sound.
MInt32 DM_GetNewCursorPositionDown(const DM_S_TEXT_LINES* apLines, const DM_S_CURSOR* apCursor, DM_E_FOCUS aFocus,
                                   u8 aStyle);
MInt32 DM_GetNewCursorPositionUp(const DM_S_TEXT_LINES* apLines, const DM_S_CURSOR* apCursor, DM_E_FOCUS aFocus,
                                 u8 aStyle);
// The offset of the start (V3_EBNX_StartOfLine) or end (V3_EBNX_EndOfLine)
// of the cursor's line; -1 with the cursor above the first segment's line.
MInt32 SetCursorToBeginOrEndOfLine(const DM_S_TEXT_LINES* apLines, const DM_S_CURSOR* apCursor, V3_EVENT_ID aEvent);
// Marks the characters between the two offsets in the segments holding
// them (highlightFlag and highlightRegion); nothing when they are equal.
V3_ESTATUS DM_HighlightRegion(DM_S_TEXT_LINES* apLines, MInt32 aCursorOffset, MInt32 aAnchorOffset, u8 aStyle);
// Clears every segment's highlight.
void DM_ClearHighlight(DM_S_TEXT_LINES* apLines);
