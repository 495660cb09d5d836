// The display manager of the EMS editor: the editor's tag list laid out, a
// line at a time and only as far as it is read, into a display list of
// positioned elements (text runs, pictures, icons).
#pragma once

#include "emsdraw.h"
#include "emsui.h"

#pragma pack(push, 4)

enum : MByte {
  DE_OTHER = 1,
  DE_START = 2,
  DE_END = 3,
  DE_TEXT = 4,
  DE_PICTURE = 5,
  DE_MELODY = 6,
  DE_VCARD = 7,
  DE_VCAL = 8,
  DE_BINARY = 9,
};
struct DisplayElement {
  MByte type;
  MByte valid;
  u16 line, x, yOffset, height, width;
  u16 firstChar, charCount;  // text runs
  MByte lineBreak;           // the run is only a paragraph end
  MByte highlight;           // 0 none, 1 inverted selection, 2 one-pixel frame
  TInfo* tag;
};
enum : MByte { DI_NOTHING = 1, DI_START = 2, DI_END = 3, DI_TEXT = 4, DI_PICTURE = 5 };
struct DisplayItem {
  MByte kind;
  u16 element, line, x, yOffset, width, height;
  // text
  const UCS2* text;
  u16 chars;  // 0 for a line-break element
  u16 font;
  // picture or icon
  MBitStruct bits;
  MByte frames;
  u16 duration;
  MByte repeat;
  MELODY_FORMAT melodyFormat;
  const MByte* melody;
  u32 melodyLength;
  DisplayElement* el;
};
// Where the cursor stands in the display list.
struct DisplayPosition {
  DisplayElement* element;
  u16 character;
  u16 line;
};
// The view state of the editor the display manager works on.
struct DisplayView {
  MByte mode;  // 1 view, 2 edit
  TMEditor* editor;
  DisplayElement* cursorElement;
  u16 cursorChar, cursorLine;
  u16 viewWidth, viewHeight;
  DisplayElement* list;
  DisplayElement* readPos;
  u16 capacity;
  MByte readForward;
  // A selection of selCount characters ending at offset selEnd of selTag.
  const TInfo* selTag;
  u16 selEnd, selCount;
  // A selection across tags: after selFrom's character up to and with
  // selTo's (selFrom without a tag: from the message's first character).
  MByte selSpan;
  TMCursor selFrom, selTo;
  // The window over the lines.
  MByte cursorMode;  // 0 none, 1 caret, 2 focus box, 3 selecting
  u32 topLineY;
  u16 scrollStep;
  u16 firstLine, lastLine, linesOnScreen;
  u16 firstVisibleLine, firstLineOffset, firstLineHeight, lastVisibleLine;
  u16 overflow;
  u16 horizontalAim;
  // The item under the cursor and the focused object's media.
  DisplayItem focusItem;
  u16 cursorX;
  s16 cursorY;
  u16 frameIndex, repeatsLeft;
  u32 animationTimer;
  u32 melodyId;
  MByte renderRequest;  // 1 whole screen, 2 refresh, 3 blink, 4 next frame
  MByte blinkPhase;
  u32 blinkTimer;
  u16 screenFlags;
};
enum : MByte { RR_WHOLE = 1, RR_REFRESH = 2, RR_BLINK = 3, RR_FRAME = 4 };
enum : u32 { BLINK_MS = 500 };

#pragma pack(pop)

enum : u16 { DM_GROWTH = 20 };

void DisplayPosition_Preset(DisplayPosition* pos);
void DisplayMgr_Preset(DisplayView* v);
ESTATUS DisplayMgr_Set(DisplayView* v);
void DisplayMgr_Reset(DisplayView* v);
int DisplayMgr_SetAtLineStart(DisplayView* v, u16 line);
int DisplayMgr_SetAtLineEnd(DisplayView* v, u16 line);
int DisplayMgr_SetAtCursor(DisplayView* v);
void DisplayMgr_SetReadForward(DisplayView* v);
void DisplayMgr_SetReadBackward(DisplayView* v);
ESTATUS DisplayMgr_Read(DisplayView* v, DisplayItem* item);
ESTATUS DisplayMgr_GetLineHeight(DisplayView* v, u16 line, u16* height);
ESTATUS DisplayMgr_GetLinePosition(DisplayView* v, u16 line, u32* y);
ESTATUS DisplayMgr_GetDisplayInfo(DisplayView* v, const TMCursor* cursor, DisplayPosition* pos);
void DisplayMgr_Invalidate(DisplayView* v, const TInfo* tag);
void DisplayMgr_InvalidateLine(DisplayView* v, u16 line);
u16 DisplayMgr_HighlightText(DisplayView* v, DisplayElement* element, u16 firstChar);
ESTATUS BuildList(DisplayView* v, DisplayElement** pos);
void ExtractElement(const DisplayElement* list, const DisplayElement* element, DisplayItem* item);
bool EndOfList(const DisplayView* v, const DisplayElement* element);

// The window over the display list: whole lines, a line taller than the
// view in steps of a fifth of its height.
void View_Preset(DisplayView* v);
ESTATUS View_Update(DisplayView* v);
void View_UpdateCursor(DisplayView* v);
ESTATUS View_ScrollDown(DisplayView* v, MBool* scrolled);
ESTATUS View_ScrollUp(DisplayView* v, MBool* scrolled);
bool View_ScrollUpRequired(const DisplayView* v);
bool View_ScrollDownRequired(const DisplayView* v);
bool View_PartialScrollDownRequired(const DisplayView* v);

// Rendering: the visible lines drawn item by item. Screen flags: bit 0
// something lies above, bit 3 something lies below.
enum : u16 { SF_ABOVE = 1u << 0, SF_BELOW = 1u << 3 };
ESTATUS Render_WholeScreen(DisplayView* v, u16* screenFlags);
ESTATUS Render_Object(const DisplayItem* item, DisplayView* v, int lineY);
void Render_HighlightObject(const DisplayItem* item, DisplayView* v, int lineY);

// Focus in view mode: one focusable object at a time; nothing in focus when
// the cursor element is the list's start. Page keys work in view mode only.
enum : MByte { FOCUS_MARK = 0x40 };
bool View_NothingIsInFocus(const DisplayView* v);
void View_ResetFocus(DisplayView* v);
bool View_IsCursorItemVisibleOnScreen(const DisplayView* v);
void View_SetDisplayReadPos(DisplayView* v, MBool forward);
MBool View_QueryMoveFocus(DisplayView* v, const DisplayItem* previous, const DisplayItem* item);
void View_MoveFocus(DisplayView* v, const DisplayItem* item);
void View_UpdateFocusableItemIfNotVisibleOnScreen(DisplayView* v);
ESTATUS View_FocusForward(DisplayView* v, MBool* moved, MBool anyLine);
ESTATUS View_FocusBackward(DisplayView* v, MBool* moved, MBool anyLine);
ESTATUS View_ScrollCursorIntoView(DisplayView* v, MBool* scrolled);
ESTATUS View_FocusLeft(DisplayView* v);
ESTATUS View_FocusRight(DisplayView* v);
ESTATUS View_PageDown(DisplayView* v);
ESTATUS View_PageUp(DisplayView* v);
ESTATUS View_TopOfMessage(DisplayView* v);
ESTATUS View_BottomOfMessage(DisplayView* v);

// The sizes the host's scroll bar asks for (MU_Scrollbar): with quick set
// the walk stops at what is not laid out yet or below the screen.
#pragma pack(push, 4)
struct SCROLLBAR {
  u32 max, viewtop, viewbottom;
  MByte quick;
};
#pragma pack(pop)
ESTATUS Render_Size(DisplayView* v, SCROLLBAR* sb);

// The cursor's item (the focus item), its character and its y on screen
// (-1 above the first visible line); the answer is its line, -1 without one.
int DisplayMgr_GetCursor(DisplayView* v, DisplayItem* item, u16* cursorChar);
// Media of the focused object: frames on the animation timer, its melody.
ESTATUS Render_StartMediaPlaying(DisplayView* v);
void Render_StopMediaPlaying(DisplayView* v);
ESTATUS Render_NextFrame(DisplayView* v);

// The cursor, drawn by inversion (a second call takes it away): a caret in
// edit mode, a box round the focused object in view mode.
void Render_ToggleCursor(DisplayView* v);
void Render_StartCursorBlinking(DisplayView* v);
void Render_StopCursorBlinking(DisplayView* v);
ESTATUS Render_Display(DisplayView* v);
