// Composing, previewing and playing one message: the editor record, the
// calls of the MMS application and the events it sends, the editor's state
// machine over the message tree, and its text editing.
#pragma once

#include "evextract.h"
#include "evlayout.h"
#include "evview.h"
#include "mmsdevice.h"
#include "mmstore.h"
#include "ppmime.h"

enum E_EDITOR_MODE : u8 { EEditor = 0, EViewer = 1, EPreview = 2 };
enum E_EDITOR_TYPE : u8 { EEmsEditor = 0, EXhtmlEditor = 1, ESmilEditor = 2 };
enum E_EDITOR_STATE : u8 { ENone = 0, EInit = 1, EEdit = 2, EInsert = 3, ESelect = 4, EPlay = 5 };
enum E_EDITOR_OPSTATUS : u8 { EEditorNoError = 0, EEditorError = 1 };
enum E_VISIBLE_STATE : u8 { ENotVisible = 0, EVisible = 1 };
enum E_OBJ_STATUS : u8 { EEVObjAdded = 0, EEVObjRemoved = 1, EEVObjReplaced = 2, EEVObjNoChange = 3 };
// Which object of a composed slide comes first (none before the first).
enum EV_E_OBJ_ORDER : u8 { EEVOrderNone = 0, EEVOrderTextFirst = 1, EEVOrderImageFirst = 2 };
enum EV_E_PLAYMODE : u8 {
  EPlayModeRun = 0, EPlayModePause = 1, EPlayModeReset = 2, EPlayModeStop = 3, EPlayModePauseFollowedByReset = 4,
  EPlayModeNone = 5
};
enum EV_E_SUSPEND_STATE : u8 { EEVNotSuspended = 0, EEVSuspended = 1 };
enum E_DECODE_STATUS : u8 { EVStarted = 0, EVFinished = 1, EVPending = 2, EVNoImage = 3 };
enum EV_E_OBJTYPE : u8 { EObjText = 0, EObjImage = 1, EObjAudio = 2, EObjAttachments = 3, EObjSlide = 4 };
enum EV_E_SIZE_UPDATE : u8 { EIncMsgSize = 0, EDecMsgSize = 1 };
enum EV_E_NEWSLIDE_POS : u8 { ENewSlideAfter = 0, ENewSlideBefore = 1 };
enum EV_SLIDE_REGION_DELETE : u8 { EDeleteText = 0, EDeleteImage = 1, EDeleteAudio = 2 };

// Sizes counted for the estimate of a message, in bytes.
enum : u32 {
  EV_SIZE_EMPTY_MESSAGE = 397, EV_SIZE_SLIDE = 27, EV_SIZE_TEXT_OBJECT = 189, EV_SIZE_MEDIA_EXTRA = 96,
  EV_SIZE_ATTACHMENT_EXTRA = 32
};
enum : u32 { EV_ERROR_WORD = 0x08000000, EV_CURSOR_BLINK_MS = 500, EV_TEXT_BLOCK_BYTES = 200, EV_TEXT_GROW_BYTES = 100 };
enum : u8 { EV_NO_KEY = 255 };
enum : u32 { EV_FSM_EVENTS = 43 };

struct S_TIMER_INFO {
  MDword timerId;  // 0: not running
  EVT_HANDLE evtHandle;
  MDword extendTime;
};
struct S_TIMERS {
  S_TIMER_INFO imageBegin, imageEnd, frameDuration, textBegin, textEnd, soundBegin, soundEnd, cursor, slideDuration;
};
enum : u32 { EV_TIMERS = 9 };

struct S_CURSOR {
  u32 uOffset;  // characters before the insertion point
  DM_E_FOCUS eObjectInFocus;
  PP_S_LINK_LIST_NODE* pMsgTreePos;  // the slide's node
};

struct S_MULTITAP_INFO {
  u8 prevKeyId;  // EV_NO_KEY: none pending
  MBool bFirstChar;
  MDword dwMultiTapTimerId;
  EVT_HANDLE multitapEVtHandle;
  MDword dwMultiTapTimerInterval;
};

struct EV_S_MESSAGE_SIZE {
  EV_E_OBJTYPE eObjType;
  MDword dwObjSize;
  EV_E_SIZE_UPDATE eUpdateType;
  PP_E_OBJECT_SRC_TYPE ObjSource;
  PP_OBJECT_ID ObjId;
};

struct S_DECODE_TIMER {
  MDword startTime;
  MDword duration;
  E_DECODE_STATUS status;
};

// Time spent on the shown slide: when it started and paused (seconds of the
// date, 0: not yet), the milliseconds paused, and whether its melody has
// played to its end.
struct S_PAUSE_INFO {
  u32 totalPauseDuration;
  TIMESTAMP startSlideTimeInSec, lastPausedTimeInSec;
  MBool bMelodyPlayComplete;
};

// A melody handed to the device: its data (parser object or object manager
// item) until it completes; the device answers on evt.
struct S_SOUND_CONTEXT {
  EVT_STRUCT evt;
  PP_S_OBJECT_DATA* pPpData;
  Q7_S_OBJECT_ITEM* pOmItem;
  u16 objSource, objType;
};
struct S_SOUND_INFO {
  u8 soundId;
  MBool melodyActive;
  S_SOUND_CONTEXT* pCurSoundContext;
  S_SOUND_CONTEXT* pNextSoundContext;  // queued behind the playing one
  MBool melodyCancelling;
};

// The shown picture's animation: frame (1-based), the decoder's delay in
// hundredths of a second, the repeat count it carries (kept, not applied).
struct S_ANIMATION_INFO {
  u16 curFrameNum;
  u16 frameDuration;
  u16 repeatCount, currentRepeatCount;
  MBool bCreateAnimationTimer;
};

struct S_MMS_EDITOR {
  ORPHAN_MEM_HEADER oms;  // FreeEditor
  E_EDITOR_MODE eEditorMode;
  E_EDITOR_TYPE eActiveEditor;
  E_EDITOR_STATE eFSMState;
  E_EDITOR_OPSTATUS eEditorOpStatus;
  V3_ESTATUS eLastErrorCode;
  EVT_HANDLE parentEvtHandle;
  S_TIMERS timer;
  PP_MESSAGE_HANDLE msgHandle;  // 0: none
  PP_S_MESSAGE_TREE* pMsgTree;
  DM_S_DISPLAY displayInfo;
  E_OBJ_STATE textState, imageState;
  MBool bUpdateTitleBar;
  E_VISIBLE_STATE textVisible, imageVisible;
  E_LAYOUT_TYPE eLayoutType;
  MUint currentSlideNum;  // 1-based, 0 without slides
  MBool bSlideChanged;
  Q7_E_IMAGE_SCALE_RULE scalingRule;
  S_CURSOR cursor;
  S_CURSOR selectAnchor;
  S_MULTITAP_INFO multiTapInfo;
  E_OBJ_STATE cursorState, screenState;
  MM_MESSAGE_ID outMessageId;
  E_OBJ_STATUS imageUpdateStatus;
  EV_E_OBJ_ORDER objInsertionOrder;
  MBool bSelecting, bCharInserted;
  E_OBJ_STATE soundState;
  EV_E_PLAYMODE playMode;
  MBool bPlayComplete;
  MDword dwTotalMsgSize;
  EV_S_MESSAGE_SIZE psMessageSize;
  EV_E_PLAYMODE playModeState;
  V3_EVENT_ID eCurrentCursorEvt;
  EV_E_SUSPEND_STATE suspendState;
  MBool bPreviewFromSuspend;
  S_DECODE_TIMER decodeTimer;
  MBool bScreenCleared;
  MBool disableSlideTimer;
  u8 eHighlightExtractableText;
  MBool enableAlternateMoLayout;
  // Playback.
  S_PAUSE_INFO pauseInfo;
  S_SOUND_INFO soundInfo;
  S_ANIMATION_INFO animation;
  EV_E_PLAYMODE EPlayMode;  // the last mode asked for (also the video's)
  MBool bVideoDeallocPending;
  MBool bSlideToDraw;  // the slide changed since it was last drawn
  void* pVideoCodec;   // the device's video decoder state
  u16 videoType;
};

// Parameter records (released through their header by the handler).
struct EV_S_NEWSLIDE_INFO {
  ORPHAN_MEM_HEADER omh;
  u32 slideDuration;
  EV_E_NEWSLIDE_POS slidePosition;
};
struct EV_S_OBJECT_DURATION {
  u32 begin, end;
};
struct EV_S_SLIDE_INFO {
  ORPHAN_MEM_HEADER omh;
  EV_S_OBJECT_DURATION imgDuration, textDuration, soundDuration;
  u32 slideDuration;
  COLOR backgroundColour, foregroundColour;
  u8 textFormat;
};
struct EV_S_STRING {
  ORPHAN_MEM_HEADER omh;
  u16 size;  // bytes, the 2-byte terminator included
  UCS2* pText;
};
struct EV_S_DELETE_ATTACHMENT {
  ORPHAN_MEM_HEADER omh;
  PP_E_OBJECT_SRC_TYPE objSource;
  PP_OBJECT_ID objId;
};

extern S_MMS_EDITOR* pEditor;
extern u32 g_TimerToBeIgnoredCount;

// ---- Calls of the MMS application (each under the engine lock) -------------------
V3_ESTATUS EV_Initialize();
V3_ESTATUS EV_Uninitialize();
V3_ESTATUS EV_OpenDocument(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId, MM_MESSAGE_ID aOutMessageId);
V3_ESTATUS EV_CreateDocument(EVT_HANDLE aevtHandle, MESSAGE_TYPE aMsgType, MM_MESSAGE_ID aOutMessageId);
V3_ESTATUS EV_PlayMessage(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId);
// Errors of an event go to the parent as V3_EBNX_OpError with the error
// word; the call then answers V3_ENoError.
V3_ESTATUS EV_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM ampParam, EVT_HANDLE aevtHandle);
// V3_EEditorUninitialised, nothing written, without an open document.
V3_ESTATUS EV_GetCurrentSlideInfo(EV_S_SLIDE_INFO* apInfo, MDword* apStatus);
// The extractable items of the message or its current slide (the record's
// tree and session); V3_EInvalidState in preview, V3_ENoMsgTree without a
// tree.
V3_ESTATUS EV_GetExtractableList(EV_E_EXTRACT_RANGE aRange, EV_S_EXTRACTABLE_IN_MESSAGE* apOut);
V3_ESTATUS EV_ReadExtractableItem(const EV_S_OBJECT_INFO* apObj, PP_S_OBJECT_DATA** appData);

// ---- Playback and drawing of the shown slide ----------------------------------------
// Lays out the timers and object states of the displayed slide from the
// time already played on it; V3_ETimerCreationFail or V3_EOutOfMemory end it.
V3_ESTATUS EVM_InitPlay(S_MMS_EDITOR* apEditor);
// A playback timer's expiry (viewer and preview); the slide is drawn again.
V3_ESTATUS EVM_PlayTimerHandler(S_MMS_EDITOR* apEditor, MDword aTimerId, EVT_HANDLE aHandle);
V3_ESTATUS EVM_SmilEndOfSlideTimerHandler(S_MMS_EDITOR* apEditor);
// Restarts an end timer for the decoding time not yet added:
// V3_ETimerExtended, or V3_ETimerComplete when nothing is left to add.
V3_ESTATUS EVM_ExtendTimer(S_MMS_EDITOR* apEditor, S_TIMER_INFO* apTimer);
V3_ESTATUS EVM_SetPlayMode(S_MMS_EDITOR* apEditor, u8 aMode);
V3_ESTATUS EVM_SetVideoPlayMode(S_MMS_EDITOR* apEditor, u8 aMode);
void EVM_ClearPauseInfo(S_MMS_EDITOR* apEditor);
// Starts a playback timer in the slot (one running there is stopped).
V3_ESTATUS EV_StartPlayTimer(S_MMS_EDITOR* apEditor, S_TIMER_INFO* apTimer, MDword aMs);

// The slide's pass in viewer and preview; the editor's drawing.
V3_ESTATUS VM_PlayMessage(S_MMS_EDITOR* apEditor);
V3_ESTATUS VM_DisplayMessage(S_MMS_EDITOR* apEditor);
// Starts, queues or stops the slide's melody by soundState.
V3_ESTATUS VM_PlayMelody(S_MMS_EDITOR* apEditor);
V3_ESTATUS VM_PlayMelodyComplete(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
// Cancels the melody and drops a queued one (the record is ending).
void VM_StopAllMelodies(S_MMS_EDITOR* apEditor);
V3_ESTATUS VM_ImageDeallocate(S_MMS_EDITOR* apEditor);
V3_ESTATUS VM_VideoDeallocated(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
MBool IsAmrMelody(const S_MMS_EDITOR* apEditor);
MBool _HasSlideCompleted(const S_MMS_EDITOR* apEditor);
// The display record follows the editor record.
void EV_SyncDisplay(S_MMS_EDITOR* apEditor);

// ---- Shared by the editor's files -------------------------------------------------
typedef V3_ESTATUS (*EV_FSM_HANDLER)(S_MMS_EDITOR* apEditor, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
// Row per state, column per event's low seven bits.
extern const EV_FSM_HANDLER SMILMsgTreeFSM[EPlay + 1][EV_FSM_EVENTS];

MESSAGE_PARAM EV_ErrorWord(V3_ESTATUS aStatus);
V3_ESTATUS CreateTimer(MDword* apTimerId, MDword aDuration, MBool aPeriodic, EVT_HANDLE aHandle);
// The kill's result: the caller releases the handle only on success.
V3_ESTATUS StopTimer(MDword* apTimerId);
void StopAndFreeAllTimers(S_MMS_EDITOR* apEditor);
EVT_HANDLE EV_NewTimerHandle(S_MMS_EDITOR* apEditor);
V3_ESTATUS EVM_TimerHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);

// Editor state machine.
V3_ESTATUS MTM_SmilCreateDocument(S_MMS_EDITOR* apEditor);
V3_ESTATUS MTM_Initialize(S_MMS_EDITOR* apEditor);
void MTM_ConvertPercentageToPixel(S_MMS_EDITOR* apEditor);
void MTM_InitLayoutInfo(S_MMS_EDITOR* apEditor);
V3_ESTATUS MTM_CreateCursor(S_MMS_EDITOR* apEditor);
V3_ESTATUS UpdateMsgSize(S_MMS_EDITOR* apEditor);
// Fills psMessageSize and counts it.
V3_ESTATUS EV_CountSize(S_MMS_EDITOR* apEditor, EV_E_OBJTYPE aType, EV_E_SIZE_UPDATE aUpdate,
                        PP_E_OBJECT_SRC_TYPE aSource, PP_OBJECT_ID aId, MDword aBytes);
V3_ESTATUS DM_GetMessageSize(S_MMS_EDITOR* apEditor);
MBool CheckForDuplicateImgObj(S_MMS_EDITOR* apEditor, PP_OBJECT_ID aId);
MBool CheckForDuplicateSndObj(S_MMS_EDITOR* apEditor, PP_OBJECT_ID aId);
PP_S_SMIL_DOC* EV_Doc(const S_MMS_EDITOR* apEditor);
PP_S_SMIL_SLIDE* EV_CursorSlide(const S_MMS_EDITOR* apEditor);
// The state a slide puts the editor in (cursor at offset 0).
E_EDITOR_STATE EV_StateForSlide(const PP_S_SMIL_SLIDE* apSlide);
void EV_CloseSelection(S_MMS_EDITOR* apEditor);
void EV_ReleaseParam(MESSAGE_PARAM amParam);
V3_ESTATUS RemoveEmptySlides(PP_S_SMIL_DOC* apDoc);

// Text buffers.
void CopyNCharacters(UCS2* apDest, const UCS2* apSrc, u32 aN);
V3_ESTATUS StoreInputCharacter(UCS2 aCh, PP_S_SMIL_SLIDE* apSlide);
V3_ESTATUS InsertCharAt(UCS2** appBuffer, u32* apBufferSize, UCS2 aCh, u32 aPos);
V3_ESTATUS InsertBufferAt(UCS2** appBuffer, u32* apBufferSize, const UCS2* apSrc, u32 aSrcBytes, u32 aPos);
void DeleteCharAt(UCS2* apBuffer, u32 aPos);
void DeleteNCharacters(UCS2* apText, u32 aN);
void MoveNCharacters(UCS2* apDest, UCS2* apSrc, u32 aN);
void ReplaceCharacter(UCS2* apBuffer, UCS2 aCh, u32 aPos);
V3_ESTATUS OptimizeBuffer(UCS2** appBuffer, u32* apBufferSize);
V3_ESTATUS OptimizeAllBuffer(S_MMS_EDITOR* apEditor);
// Characters dropped.
u32 OptimizeNewlineChar(PP_S_SMIL_TEXT_OBJECT* apText);
V3_ESTATUS OptimizeNewlineCharForAllSlide(S_MMS_EDITOR* apEditor);
