// The editor and viewer node: a message shown (view mode) or written (edit
// mode) on the display manager, with its cursor, selection and objects.
#pragma once

#include <array>

#include "emsdisp.h"
#include "emsnav.h"

// Client commands and device events the editor answers.
enum : u8 {
  MU_ScrollLeft = 4,
  MU_ScrollRight = 5,
  MU_ScrollLeftWord = 6,
  MU_ScrollRightWord = 7,
  MU_ScrollUp = 8,
  MU_ScrollDown = 9,
  MU_NavigFocusLeft = 10,
  MU_NavigFocusRight = 11,
  MU_PageUp = 12,
  MU_PageDown = 13,
  MU_ExitMessage = 14,
  MU_PackedSize = 15,
  MU_Scrollbar = 16,
  MU_BuildTPDU = 17,
  MU_ExtractText = 18,
  MU_Backspace = 19,
  MU_InsertText = 21,
  MU_InsertTextHighlightCount = 22,
  MU_InsertFormatting = 23,
  MU_GetFormatting = 24,
  MU_GetContextStored = 25,
  MU_GetParagraphCount = 26,
  MU_InsertObject = 29,
  MU_NumberOfObjectsInFocus = 31,
  MU_GetFocusObject = 32,
  MU_DestroyObjectData = 33,
  MU_GetAllObjects = 34,
  MU_DestroyAllObjects = 35,
  MU_IsMessageContentForwardable = 36,
  MU_IsSMSMessage = 37,
  MU_BuildMessage = 38,
  MU_DestroyMessage = 39,
  MU_Redraw = 41,
  MU_NewSentence = 43,
  EBNX_KeyPressed = 46,
  EBNX_Character = 49,
  EBNX_ScrollUp = 55,
  EBNX_ScrollUpLong = 56,
  EBNX_ScrollDown = 57,
  EBNX_ScrollDownLong = 58,
  EBNX_ScrollLeft = 59,
  EBNX_ScrollLeftLong = 60,
  EBNX_ScrollRight = 61,
  EBNX_ScrollRightLong = 62,
  EBNX_GetEmbeddedObjectData = 67,
  EBNX_GetEmbeddedObjectCount = 68,
  EBNX_ResizeScreen = 69,
  EBNX_BeginCut = 70,
  EBNX_BeginCopy = 71,
  EBNX_Paste = 72,
  EBNX_EndAction = 73,
  EBNX_InsertEmbeddedObjectData = 81,
  EBNX_MelodyTermination = 85,
};
enum : u8 { EBNX_Type_DeviceEvent = 0, EBNX_Type_Format = 21 };
enum : MByte { MESSAGE_UPDATED = 1 };
enum : MByte { Editor_Mode_None = 0, Editor_Mode_View = 1, Editor_Mode_Edit = 2 };
enum : MByte { ENGINE_EDITOR = 7 };

#pragma pack(push, 4)
struct INSERTTEXT {
  const UCS2* text;
  MBool inverse;
};
struct INSERTTEXTHIGHLIGHTCOUNT {
  const UCS2* text;
  u16 count;
};
struct EXTRACTTEXT {
  UCS2* text;
  u16 len;  // capacity in, characters out
};
struct PACKEDSIZE {
  u16 num_tpdu;
  u16 num_bytes;
  MByte iDCS;
};
struct BUILDMSG {
  SMS_PACKET_LIST* pTpdu;
  u16 Total;
  MBool strip;
};
struct BUILDTPDU {
  const SMS_PACKET* msg;
  MByte* tpdu;  // at least 176 bytes
  MByte length;
};
struct FORMATREQ {
  MByte mask, value;
};
struct MUPICTURE {
  MByte bitsPerPixel, width, height;
  const MByte* data;
};
struct MUTEXT {
  MByte subType;
  u16 length;
  const UCS2* text;
};
struct MUBYTES {  // vCard, vCalendar
  u32 length;
  const MByte* data;
};
struct MEDIAOBJECT {
  MByte type;  // the tag base types
  u16 index;
  union {
    MUSOUND sound;
    MUANIM anim;
    MUPICTURE picture;
    MUTEXT text;
    MUBYTES bytes;
  } data;
};
struct FOCUSOBJECT {
  u16 ObjectNumber;
  MEDIAOBJECT* pObjectFocus;
  ESTATUS retval;
  MBool isProtected;
};
// An element of the object list (heap blocks are 4-byte aligned).
struct MediaObjectPtr {
  MEDIAOBJECT* object;
};
struct MEDIAOBJECTS {
  u16 mediaCount;
  MediaObjectPtr* pMedia;
  u32* pCheckSums;
};

struct EditorNode {
  Node node;
  DisplayView view;
  TMEditor ed;
  MByte mode;
  MByte status;  // the client holds a pointer to it
  uintptr_t clientWord;
  Envelope* envelope;
  MByte cursorStyle;
  u16 highlightCount, pendingForward;
  TMCursor anchor;
  MByte selecting, cut;
  u32 keyTimer;
};
#pragma pack(pop)

extern const MByte erEditors[3];

// Objects in the host's own form (the message screens' media items): a
// type, the tag's control byte and its parameters laid out as a tag's.
#pragma pack(push, 4)
enum : MByte {
  NT_PREDEFSOUND = 1,
  NT_PREDEFANIM = 2,
  NT_BUILTINPIC = 3,
  NT_PICTURE = 4,
  NT_ANIMATION = 5,
  NT_MELODY = 6,
  NT_PHONENUMBER = 7,
  NT_EMAIL = 8,
  NT_URL = 9,
  NT_VCARD = 10,
  NT_VCALENDAR = 11,
  NT_BINARY = 12,
};
struct MEDIAITEM {
  MByte type;
  MByte control;
  u16 spare;
  const TagParams* params;
};
struct MEDIAITEMS {
  MByte count;
  const MEDIAITEM* items;
};
// A tag described for the host; all zero for a tag it cannot take.
struct NATIVEOBJECT {
  MByte valid;
  MByte type;
  MByte control;
  const TagParams* params;
};
#pragma pack(pop)
// The built-in sounds (note and duration in ms, in pairs, ending with the
// note 0x0400), animations and pictures.
enum : MUint { BUILTIN_SOUNDS = 10, BUILTIN_ANIMS = 15, BUILTIN_PICS = 14, SOUND_END = 0x0400 };
extern const std::array<std::array<u16, 120>, BUILTIN_SOUNDS> Sounds;
extern const ANIM Animations[BUILTIN_ANIMS];
extern const ANIM UserDefPics[BUILTIN_PICS];

// The envelope of a new message: word 3 its number buffer (21 UCS-2
// characters with the zero), allocated with it; a copy has its own buffer.
enum : u32 { ENV_NUMBER = 3, ENVELOPE_NUMBER_BYTES = 42 };
Envelope* Envelope_New();
Envelope* Envelope_Copy(const Envelope* from);
void Envelope_Delete(Envelope* e);
UCS2* Envelope_Number(const Envelope* e);
// Segments of a chain; a chain stored in a mailbox under one new reference
// (one segment kind 3, more kind 4 numbered from 1; none ENotSupported; a
// store that fails part-way deletes the parts stored).
u16 NumSMS(const SMS_PACKET_LIST* chain);
ESTATUS StoreMessage(const SMS_PACKET_LIST* chain, MByte mailbox);
// The rest of the line after `key` and the next ':' (a line feed and the CR
// before it left out) as a new zero-terminated UCS-2 string in the UI heap;
// null when the bytes hold none. vCards by "PREF;", vCalendars by
// "SUMMARY;".
UCS2* FindAndCopyDataLine(const MByte* data, u32 n, const char* key);
UCS2* GetVCardDetails(const MByte* data, u32 n);
UCS2* GetVCalDetails(const MByte* data, u32 n);

// The text-options choices: back to the editor node (25), then the format
// bits {mask, value} of the choice to it; the predictive-text choices only
// go back.
ESTATUS TextOptions_AlignLeft();
ESTATUS TextOptions_AlignCentre();
ESTATUS TextOptions_AlignRight();
ESTATUS TextOptions_SmallFont();
ESTATUS TextOptions_MediumFont();
ESTATUS TextOptions_LargeFont();
ESTATUS TextOptions_BoldOn();
ESTATUS TextOptions_BoldOff();
ESTATUS TextOptions_ItalicOn();
ESTATUS TextOptions_ItalicOff();
ESTATUS TextOptions_UnderlineOn();
ESTATUS TextOptions_UnderlineOff();
ESTATUS TextOptions_StrikethroughOn();
ESTATUS TextOptions_StrikethroughOff();
ESTATUS TextOptions_PredictiveOn();
ESTATUS TextOptions_PredictiveOff();
// The text-options menu (row 12): items of kinds 13-19 (their sub-menu rows)
// labelled by the editor's format at the cursor (alignment 99/100/101,
// strike-through 73/74, underline 70/71, italic 67/68, bold 64/65, size
// 60/61/62, predictive 57/58); an item pushes its sub-menu, and on its
// return the labels are made again.
ESTATUS TextOptions_Initialise(Node* node, MPARAM state, MPARAM x);
ESTATUS TextOptions_Action(Node* node, u32 row, u32 p1, u32 p2);

// A message-options item hidden unless `focus` is of native type `type`;
// its index (parameter 1) the object's.
void SetMenuItemState(MenuItem* item, MByte type, const NATIVEOBJECT* focus);

MByte EO_LookupMediaType(MByte base, MByte sub);
// One item as a new tag (*tag null on failure).
ESTATUS CopyMediaItem(const MEDIAITEM* item, TInfo** tag);
// The items as a chain of new tags (linked by next) until the first failure;
// *index is how many were made. The caller owns the chain.
ESTATUS EO_ConvertFromNative(const MEDIAITEMS* list, TInfo** tags, u16* index);
void EO_ConvertToNative(const TInfo* tag, NATIVEOBJECT* out);

ESTATUS Editor_New(Node** out);
ESTATUS Editor_Procedure(Node* node, u32 id, u32 type, MPARAM data);
ESTATUS Editor_GetFocusObject(Node* node, NATIVEOBJECT* out);
ESTATUS Editor_InsertMediaData(EditorNode* e, const MEDIAITEMS* list);
MByte Editor_LookupMediaType(const TInfo* tag);
ESTATUS Editor_InsertObject(EditorNode* e, const MEDIAOBJECT* obj);
ESTATUS Editor_GetAllObjects(EditorNode* e, MEDIAOBJECTS* out);
void Editor_DestroyAllObjects(MEDIAOBJECTS* objects);
MBool Editor_IsSMSMessage(const EditorNode* e);
ESTATUS Editor_ExtractText(const EditorNode* e, EXTRACTTEXT* out);
ESTATUS Editor_MessageSize(EditorNode* e, PACKEDSIZE* out);

// Edit-mode cursor lines and ends, and the view mode's steps.
ESTATUS View_ForwardLine(DisplayView* v, MBool* moved);
ESTATUS View_BackwardLine(DisplayView* v, MBool* moved);
ESTATUS View_LeftOfLine(DisplayView* v);
ESTATUS View_RightOfLine(DisplayView* v);
void View_UpdateHorizontalAim(DisplayView* v);
ESTATUS View_ViewModeForward(DisplayView* v, MBool* scrolled);
ESTATUS View_ViewModeBackward(DisplayView* v, MBool* scrolled);
void View_MoveTagCursor(DisplayView* v, const DisplayItem& item, int delta);
// The display position of the editor's tag cursor.
ESTATUS View_CursorFromTag(DisplayView* v);
