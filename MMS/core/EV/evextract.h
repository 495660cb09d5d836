// Items a user can take out of a message: the text objects (e-mail
// addresses, URLs, IP addresses, phone numbers) found in a slide's text, and
// each slide's image and sound and the attachments with their names.
#pragma once

#include "evlines.h"
#include "mmsglobals.h"
#include "mmstypes.h"
#include "ppmime.h"

enum EV_E_TEXT_OBJ_TYPE : u8 {
  ENoText = 0,
  EFull = 1,
  EUrl = 2,
  EMail = 4,
  ENumber = 8,
  EIpAddress = 16,
  EPVXFile = 32,
};
enum EV_E_EXTRACT_RANGE : u8 { EAllMessage = 0, ECurrentPage = 1 };
enum EV_E_FOCUSED_OBJECT : u8 {
  EEVTextObj = 0,
  EEVImageObj = 1,
  EEVSoundObj = 2,
  EEVColocatedImageAndSound = 3,
  EEVNoFocusedObj = 4,
};

struct EV_S_TEXT_OBJ_DESC {
  const UCS2* StartOfObj;  // inside the slide's text, not a copy
  u16 LenOfObj;            // characters
  EV_E_TEXT_OBJ_TYPE TextObjType;
};

struct EV_S_TEXT_INFO {
  ORPHAN_MEM_HEADER omh;  // FreeTextInfo
  u16 NumOfObjects;
  EV_S_TEXT_OBJ_DESC* pTextObj;  // entry 0 the whole text, then in text order
};

union EV_U_OBJECT_ID {
  PP_OBJECT_ID ppObjectId;
  MDword omObjectId;
};

struct EV_S_OBJECT_INFO {
  PP_E_OBJECT_SRC_TYPE ObjectSource;
  EV_U_OBJECT_ID ObjectId;
  u16 ObjectType;
  u32 ObjectSize;
  u8 DrmInfo;
  UCS2* pObjectName;  // owned
};

struct EV_S_EXTRACTABLE_IN_SLIDE {
  ORPHAN_MEM_HEADER omh;  // FreeExtractableInSlide
  u16 SlideNumber;        // 1-based
  EV_S_OBJECT_INFO* pSoundInfo;
  EV_S_OBJECT_INFO* pImageInfo;
  EV_S_TEXT_INFO* pTextInfo;
};

struct EV_S_EXTRACTABLE_IN_MESSAGE {
  ORPHAN_MEM_HEADER omh;  // FreeExtractableInMessage
  u8 NumOfExtractableSlides;
  u16 NumberOfSlides;
  EV_S_EXTRACTABLE_IN_SLIDE* pExtractableInSlide;
  u8 NumOfAttachments;
  EV_S_OBJECT_INFO* pAttachmentsInMessage;
};

// ---- Character classes ------------------------------------------------------

// Space, LF, CR, NUL and every code from 0x0255 up (a tab is not).
MBool IsWhiteSpace(UCS2 aInputChar);
// 0-9, * and #.
MBool IsPhoneDigit(UCS2 aInputChar);
UCS2 UcsLower(UCS2 aInputChar);

// ---- Recognisers --------------------------------------------------------------
// Each looks for its kind starting at *upIndex of apBuf (len characters) and
// never reads at or past len. On a match *upIndex is left on the object's
// last character. GetNumber also moves it on no match: to where the attempt
// stopped (the scan goes on after it). upBeginOfTextObj is not used.

MBool GetMailId(const UCS2* apBuf, u16 len, u16* upIndex);
MBool GetUrl(const UCS2* apBuf, u16 len, u16* upIndex);
MBool GetIpAddress(const UCS2* apBuf, u16 len, u16* upIndex, u16* upBeginOfTextObj);
MBool GetNumber(const UCS2* apBuf, u16 len, u16* upIndex, u16* upBeginOfTextObj);

// Fills appTextObj with the whole text (entry 0, EFull) and the objects found
// in text order; an empty text gives no objects. V3_EOutOfMemory with
// pTextObj null when the array cannot be had.
V3_ESTATUS GetTextObj(const UCS2* apBuf, u16 auLenOfInputString, EV_S_TEXT_INFO* appTextObj);

// ---- Names ------------------------------------------------------------------------

// A new copy of aObjectNameLen characters (0: the whole string), terminated;
// a null name gives a null copy. V3_EOutOfMemory.
V3_ESTATUS _SetObjectName(UCS2** appDestStr, const UCS2* apObjectName, u16 aObjectNameLen);
// A new string without an enclosing < and > (both must be there; otherwise a
// plain copy); null when out of memory or for a null string.
UCS2* StripLTGTChars(const UCS2* pString);
// (BadCharsPresentInMimeName is the parser/packer's.)

// ---- The list -----------------------------------------------------------------

// What ExtractableList looks at, as the editor gives it: the message's
// parser session, its SMIL document and attachments (the whole message), or
// one slide node and its 1-based number (the current page).
struct EV_S_EXTRACT_SOURCE {
  PP_MESSAGE_HANDLE msgHandle;
  const PP_S_SMIL_DOC* pSmilDoc;
  const PP_S_LINK_LIST_NODE* pAttachment;  // of PP_S_MIME_OBJECT
  const PP_S_LINK_LIST_NODE* pCurrentSlide;
  u16 currentSlideNum;
};

// Fills the caller's record (its omh becomes FreeExtractableInMessage).
// V3_EInvalidAttrib when the last lookup met an object of unknown source (in
// a slide that object is left out; among attachments the whole list is);
// any other failure releases everything built and is returned.
V3_ESTATUS ExtractableList(const EV_S_EXTRACT_SOURCE* apSource, EV_E_EXTRACT_RANGE aExtractRange,
                           EV_S_EXTRACTABLE_IN_MESSAGE* apExtractableInMessage);

// ---- Highlighting text objects in the viewer ----------------------------------

// The text on the screen as offsets into the displayed slide's text.
struct S_SCREEN_INFO {
  u16 startScrcursorOffsetBase;       // first visible character
  u16 endScrcursorOffsetBase;         // last visible character
  u16 endoffirstLncursorOffsetBase;   // last character of the first visible line
  u16 startodlastLncursorOffsetBase;  // first character of the last visible line
};

struct EV_S_HIGHLIGHT_INFO {
  u16 uScreenStart, uScreenEnd, uFirstLineEnd, uLastLineStart;
  u8 bIsForward;       // 1: moving down
  u16 uCursorPos;      // first highlighted character
  u16 uLenOfTxtObj;    // 0: nothing highlighted
  u16 uObjIndex;       // into pTextObj, 0: none
  u16 nAnchorOffset, nCursorOffset;
};

// The displayed slide as the highlight sees it.
struct EV_S_HIGHLIGHT_VIEW {
  MBool bViewerMode;
  u8 eHighlightExtractableText;  // kinds highlighted (EV_E_TEXT_OBJ_TYPE bits)
  const UCS2* pText;             // the displayed slide's text
  u16 numOfChars;
  const DM_S_TEXT_LINES* pLines;
  MInt32 scrollPosition;
  MUint layoutTop, screenHeight;
};

// Line numbers of the first and last segments wholly in the view (0: none).
u32 getFirstVisibleLine(const EV_S_HIGHLIGHT_VIEW* apView);
u32 getLastVisibleLine(const EV_S_HIGHLIGHT_VIEW* apView);
// A new record (engine heap) of the visible text, all zero without visible
// lines; null when out of memory.
S_SCREEN_INFO* DM_GetVisibleScreenInfo(const EV_S_HIGHLIGHT_VIEW* apView);
// The first text object on a newly shown screen (any kind), into the
// highlight record; the slide record gets the slide's text objects.
// V3_EInvalidState outside viewer mode.
V3_ESTATUS IdentifyExtractableItem(const EV_S_HIGHLIGHT_VIEW* apView, EV_S_EXTRACTABLE_IN_SLIDE* apExtrInSlide,
                                   EV_S_HIGHLIGHT_INFO* apHighlightInfo);
// The next (bIsForward) or previous enabled text object on the screen from
// the current one, or the current one while it is on the screen.
V3_ESTATUS ExtractCursorMovement(const EV_S_HIGHLIGHT_VIEW* apView, const EV_S_EXTRACTABLE_IN_SLIDE* apExtrInSlide,
                                 EV_S_HIGHLIGHT_INFO* apHighlightInfo);
// Finds the item to highlight on the screen (on a slide change the first of
// any kind, else the first enabled one) and stores it in apStored.
V3_ESTATUS DM_GetExtractObjList(const EV_S_HIGHLIGHT_VIEW* apView, EV_S_EXTRACTABLE_IN_SLIDE* apExtrInSlide,
                                EV_S_HIGHLIGHT_INFO* apStored, MBool bSlideChange);

// Marks the span between the offsets in the display lines, highlights each
// marked segment on the screen (shifted up by the scroll position) and gives
// the device the focus (the item's index in apExtSlide's text objects).
V3_ESTATUS DM_HighlightExtractObject(const EV_S_HIGHLIGHT_VIEW* apView, DM_S_TEXT_LINES* apLines,
                                     EV_S_EXTRACTABLE_IN_SLIDE** appExtSlide, MInt32 aAnchorOffset,
                                     MInt32 aCursorOffset, u16 aObjIndex);
// Takes every segment's highlight back and tells the device no item has the
// focus.
void DM_DeHighlightExtractObject(const EV_S_HIGHLIGHT_VIEW* apView, DM_S_TEXT_LINES* apLines);

// ---- Release functions (take the engine lock) ----------------------------
void FreeTextInfo(void* pBlock);
void FreeExtractableInSlide(void* pBlock);
void FreeExtractableInMessage(void* pBlock);
