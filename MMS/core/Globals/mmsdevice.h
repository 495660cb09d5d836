// What the messaging engine calls of its device layer. The MMS application
// implements it; the engine's tests link a recording test layer instead.
#pragma once

#include "mmstypes.h"

// Gives the engine lock: writes its object id and answers V3_ENoError.
V3_ESTATUS DeviceCreateSyncObject(DEV_SYNCOBJECTID* pSyncObjectId);
// Take and give back the engine lock (recursive within one task).
void TraceDeviceEnterCriticalSection(DEV_SYNCOBJECTID syncObjectId, int nLineNo, const char* pbFileName);
void TraceDeviceLeaveCriticalSection(DEV_SYNCOBJECTID syncObjectId, int nLineNo, const char* pbFileName);
// Reports a false condition and returns; the engine goes on after it.
void DeviceDebugAssert(int cond, const char* fileName, int lineNumber);
// Announces one queued engine event to the process that must run it.
void DevicePostRTOSMessage(RTOS_EVENT_ID aevtId);
// Trace only: a block still allocated when the heap ends; a heap call
// started while another was in progress.
void DeviceMemoryBlock(void* apBlock, MDword aBlockSize);
void DeviceMemoryManagerReentered();
// Whether the image codecs take their memory from the device's pool.
MBool DeviceUseDeviceMemForCodecs();
void* DeviceMmsMalloc(MDword adwBytes);
void DeviceMmsFree(void* apBytes);
// Trace lines of the engine; answers 1 when written.
int SimLog_AddEntry(const char* message, const char* fileName, u16 lineNumber, int logType, MBool dumpToFile);

// ---- Store files: whole files kept in a buffer while open ------------------
// A non-zero file id names the file by its decimal text (apFilename unused);
// aLocation is the folder (1 to 7).
V3_ESTATUS NFS_OpenFile(FS_FILE_ID aId, u8 aLocation, const UCS2* apFilename, FS_MODE_FLAGS aFlag,
                        FS_FILE_ID* apFileHandle, MDword adwExpectedSizeToWrite);
V3_ESTATUS NFS_ReadFile(FS_FILE_ID aId, MByte* apData, MDword bytesToRead, MDword* pBytesRead);
V3_ESTATUS NFS_WriteFile(FS_FILE_ID aId, const MByte* apData, MDword bytesToWrite, MDword* pBytesWritten);
// Writes a changed file to flash as a whole and forgets it.
V3_ESTATUS NFS_CloseFile(FS_FILE_ID aId);
// NFS_CloseFile, then V3_EBNX_FileOpDone (type 1) with its status to ahEvt.
V3_ESTATUS NFS_CloseFileAsync(EVT_HANDLE ahEvt, FS_FILE_ID aId);
V3_ESTATUS NFS_DeleteFile(FS_FILE_ID aId, u8 aLocation, const UCS2* apFilename);
V3_ESTATUS NFS_MoveFile(FS_FILE_ID aId, u8 aeLocationOld, u8 aeLocationNew);
V3_ESTATUS NFS_GetFileSize(FS_FILE_ID aId, u8 aLocation, const UCS2* apFilename, MDword* apSize);
// Asked to reinitialise a damaged index file; answers 1.
int NFS_InitialiseMMMasterFile(FS_FILE_ID aId, u8 aLocation);
// Told the message id after each index rewrite.
void DeviceNotifyMessageChange(u32 aId);
// Two UCS-2 addresses agree up to where either ends or reaches ",".
MBool DeviceCompareAddresses(const UCS2* apAddress1, const UCS2* apAddress2);

// ---- Pictures ---------------------------------------------------------------
// Draws a decoded picture with its top left corner at apPoint.
void DeviceDrawMMSBitStruct(const V3_MPoint* apPoint, const V3_M_MMS_BitStruct* apBits);
void DeviceGetImageScalingRules(Q7_E_IMAGE_SCALE_RULE* apRule);

// ---- Content types, file names and media ------------------------------------

// A row of the device's content-type table: the WSP well-known number (0xFF
// none), the object type and the MIME type text.
struct MIME_S_CONT_TYPE_TABLE {
  u16 nWellknowValue;
  u16 eContTypeEnum;
  char contStr[60];
};
// Looks up by number, else by type, else by text (ASCII case ignored); the
// first matching row, or the final row {0xFF, 0, ""} (never null).
const MIME_S_CONT_TYPE_TABLE* DeviceDecodeMimeType(const u16* apWellKnown, const u16* apType, const char* apText);
// The extension with its dot (".jpg"), or null for a type without one.
const char* DeviceGetFileExtension(Q7_E_OBJECT_TYPE aeType);
// Longest stored file name, in characters.
MUint DeviceGetMaxFilenameLength();
// The MMS display's client area (4 pixels narrower with the scroll bar).
void DeviceMMSGetClientRect(V3_MRect* apRect);
// The scroll bar's figures and the title record the device draws.
struct EV_S_SCROLL_INFO {
  u16 PageSize;  // content height
  u16 ViewSize;  // screen height
  u16 Position;  // scroll offset
};

enum EV_E_TITLE_SOUND_INFO : u8 {
  eSoundFormatSupported = 0, eSoundFormatNotSupported = 1, eSoundMuted = 2, eNoSound = 3, eDrmSetSound = 4,
  eSoundCorrupted = 5
};
enum EV_E_TITLE_TIMER_INFO : u8 { eTimerManual = 0, eTimerEnable = 1, eTimerDisable = 2 };
enum : MInt16 {
  EV_STARTMSG = 1, EV_ENDMSG = 2, EV_STARTSLIDE = 4, EV_ENDSLIDE = 8, EV_STARTLINE = 16, EV_ENDLINE = 32,
  EV_STARTOFLINE = 64, EV_ENDOFLINE = 128
};

struct EV_S_TITLE_INFO {
  u16 numSlides, numThisSlide;
  MBool bVideo;
  EV_E_TITLE_SOUND_INFO soundInfo;
  EV_E_TITLE_TIMER_INFO timerInfo;
  u8 txtTimeInfo, imgTimeInfo, sndTimeInfo;
  u8 numberOfAttachments, numberOfVCards, numberOfVCals;
  MInt16 cursorState;
  u32 dwMsgSize;
  u32 slideDuration;  // ms
};

// Draws the text at the point into the off-screen buffer (style byte:
// size 0x0C, bold 0x10, italic 0x20, underline 0x40, strikethrough 0x80).
void DeviceMMSDrawText(const V3_MPoint* apPoint, const UCS2* apText, MUint aCount, u8 aStyle,
                       const COLOR* apColour);
// Fills the region of the off-screen buffer with the background.
void DeviceMMSClearRegion(const V3_MRegion* apRegion);
void DeviceMMSClearOffscreenBuffer();
// Shows the off-screen buffer, or a rectangle of it.
void DeviceUpdateScreen();
void DeviceUpdateScreenRegion(const V3_MRect* apRect);
V3_ESTATUS DeviceSetTitle(const EV_S_TITLE_INFO* apTitle);
V3_ESTATUS DeviceSetScroll(const EV_S_SCROLL_INFO* apInfo);
// Decodes the picture and draws it into the region at the scaled size
// (V3_ECodecInComplete: call again with aStartRender 0); the decoder's
// state stays in *apCodecInfo until DeviceImageDeallocate.
V3_ESTATUS DeviceImageRender(const MByte* apData, Q7_E_OBJECT_TYPE aType, const V3_MSize* apScaledSize,
                             const V3_MPoint* apSourceOffset, const V3_MRegion* apDestination, u16 aFrameNumber,
                             MBool aStartRender, MUint* apDuration, V3_MRegion* apRendered, void** apCodecInfo,
                             MDword aObjSize);
V3_ESTATUS DeviceImageDeallocate(void** apCodecInfo, Q7_E_OBJECT_TYPE aType);
// Set or clear the display's scroll-bar flag.
V3_ESTATUS DeviceEnableScroll();
V3_ESTATUS DeviceDisableScroll();
// Stops a video's rendering (nothing to stop on this device).
V3_ESTATUS DeviceImageStopRendering(const MByte* apData, Q7_E_OBJECT_TYPE aType, void* apCodecInfo, MDword aSize);
// Default SMIL fit of new regions.
u8 DeviceConfigDefaultFitAttribute();

// The object manager (media gallery files). Records come from the engine
// heap and are released through memHdr.
struct Q7_S_OBJECT_FILE {
  MWord fileNameLen;  // characters
  UCS2* pFileName;
};
struct Q7_S_OBJECT_ATTRIB {
  ORPHAN_MEM_HEADER memHdr;
  MDword objectId;
  Q7_E_OBJECT_TYPE type;
  MDword objectSize;
  u8 drmInfo;
  Q7_S_OBJECT_FILE objectFile;
};
struct Q7_S_OBJECT_ITEM {
  ORPHAN_MEM_HEADER memHdr;
  MDword objectSize;
  MByte* pData;
};
// V3_EIdNotFound for an unknown id, or the file layer's status.
V3_ESTATUS OM_GetAttrib(MDword aObjectId, Q7_S_OBJECT_ATTRIB** appAttrib);
V3_ESTATUS OM_RetrieveObject(Q7_S_OBJECT_ITEM** appItem, MDword aObjectId);

// ---- MM1 transport and the MMS settings --------------------------------------

struct MSafeString;
enum E_TRANSACTION_ID_RULE : u8 { EIncrement = 0, EDateTimeRandomIncrement = 1 };
enum M_TRISTATE_OPTION : u8 { EOptUnset = 0, EOptOff = 1, EOptOn = 2 };
enum Q7_E_FUNCTION : u8 { E_FunPack = 0 };

// Transport requests: a non-zero result means none was started. The
// response comes through Q7_MmsHandleMsgStart, Data and End with the handle
// written to *apMsgHandle; a post pulls its PDU through Q7_MmsRequestPostData.
V3_ESTATUS DevicePostRequest(MDword* apMsgHandle, const char* apServerURL, const char* apContentTypeName,
                             MDword aPduSize);
V3_ESTATUS DeviceGetRequest(MDword* apMsgHandle, const char* apServerURL);
// No up-call for the handle follows.
void DeviceCancelRequest(MDword aMsgHandle);
// Largest response accepted, in octets.
MDword DeviceMaxReceivedMMSMessageSize();
// An error the engine could not give to a requester.
V3_ESTATUS DevicePostError(Q7_E_FUNCTION aFunction, u8 aError);

// MMS version octets of the profile.
u8 DeviceConfigOmaVersion();
u8 DeviceConfigMSendReqOmaVersion();
u8 DeviceConfigAckOmaVersion();
E_TRANSACTION_ID_RULE DeviceConfigTransactionIdRule();
// Milliseconds of the current day.
MDword DeviceGetSystemTick();
// The current local date and time (absolute).
void DeviceMMSGetTime(MM_S_TIME_STAMP* apTime);
// Relative stamps from the settings, type 0 for none.
void DeviceConfigMmsExpiryTime(MM_S_TIME_STAMP* apTime, MDword aMessageId);
void DeviceConfigMmsDeliverTime(MM_S_TIME_STAMP* apTime, MDword aMessageId);
u8 DeviceConfigMmsPriority(MDword aMessageId);
MBool DeviceConfigMmsDeliverReport(MDword aMessageId);
MBool DeviceConfigMmsReadReply(MDword aMessageId);
M_TRISTATE_OPTION DeviceConfigMmsHideOrigin();
MBool DeviceConfigMmsReportsAllowed();
// A new safe string with the MMS server's URL (empty when none is set), or
// V3_EOutOfMemory.
V3_ESTATUS MMS_DeviceConfigDefaultServer(MSafeString** appServer);

// Phases of a retrieval and of a notification's answer.
void DeviceBeginRetrieval(MDword aMessageId);
void DeviceEndRetrieval(MDword aMessageId, V3_ESTATUS aStatus);
void DeviceBeginAck(MDword aMessageId);
void DeviceEndAck(MDword aMessageId, V3_ESTATUS aStatus);
void DeviceNotifyMMSNotifyRespInd(MDword aMessageId, V3_ESTATUS aStatus);
// A delivery report for a sent message (0xFFFFFFFF: not found).
void DeviceNotifyMMSDelivered(MDword aMessageId, const UCS2* apTo, const MM_S_TIME_STAMP* apDate, u8 aStatus);
// Whether a notified message is fetched at once, later, or refused
// (Q7_E_MMS_RETRIEVAL_CONDITION).
u8 DeviceCheckMmsRetrievalCondition(MDword aMessageId, u32 aSize, u8 aClass, const UCS2* apFrom);
// Free octets of the file store.
V3_ESTATUS NFS_GetFreeFileSpace(MDword* apAvailable);
// A retrieved message: the server's Retrieve-Text (or null) and -Status.
void DeviceNotifyMMSRetrieved(MDword aMessageId, const UCS2* apResponseText, u8 aResponseStatus);
// The server's answer to a send: its Response-Text (or null) and -Status.
void DeviceNotifyMMSSent(MDword aMessageId, const UCS2* apResponseText, u8 aResponseStatus);

// The data connection for MMS. After V3_ENoError exactly one
// V3_EBNX_NetworkOpDone follows on the handle: for an activation its
// parameter is the outcome (0 = up); a release answers when it is done.
V3_ESTATUS DeviceNetworkActivateAsync(MDword aMessageId, EVT_HANDLE aHandle);
V3_ESTATUS DeviceNetworkDeactivateAsync(MDword aMessageId, EVT_HANDLE aHandle);

// ---- SMIL presentations ------------------------------------------------------

// Whether SMIL regions are written in pixels (else in percent).
MBool DeviceConfigLayoutInPixels();
// Remembers a presentation's background colour for the display.
void DeviceSetBackgroundColour(COLOR aColour);

// ---- Extractable items -----------------------------------------------------------

// Longest URL, in characters, looked at for a PVX file name.
u16 DeviceConfigMaxPvxUrlLength();

// ---- Slide display -------------------------------------------------------------

// Width and height in pixels of aCount characters drawn in the style;
// nothing for a null text or a zero count.
void DeviceMMSTextMeasure(const UCS2* apText, MUint aCount, u8 aStyle, MUint* apWidth, MUint* apHeight);
// Marks a screen region in a highlight style (1: block); a second call on the
// same region takes the mark back.
void DeviceHighlightRegion(const V3_MRegion* apRegion, u8 aStyle);
// Tells the application which extractable item has the focus (the slide's
// items, the kind of item, its index); null and 4 (no item) when none.
struct EV_S_EXTRACTABLE_IN_SLIDE;
// Size, and for a GIF its frames, first disposal and repeat count, of an
// image of the type; V3_EBadArgument for null data, a failure otherwise.
V3_ESTATUS DeviceImageGetParameters(const MByte* apData, Q7_E_OBJECT_TYPE aType, V3_MSize* apSize, u16* apDisposal,
                                    u16* apFrames, u16* apRepeat, MDword aObjectSize);
// The size the image takes scaled into the box (height, width).
V3_ESTATUS DeviceImageGetScaledSize(const MByte* apData, Q7_E_OBJECT_TYPE aType, V3_MSize aBox, V3_MSize* apSize,
                                    MDword aObjectSize);
// Placeholder bitmaps 2 (protected), 3 (not shown), 4 (corrupt); null when
// the device has none.
const V3_M_MMS_BitStruct* DeviceGetResource(u16 aId);
void DeviceMMSFocusChange(EV_S_EXTRACTABLE_IN_SLIDE** appSlide, u8 aFocusedObj, u16 aIndex);

// ---- Slide playback --------------------------------------------------------------
// The class of a type (1 image, 2 video, 3 sound, 4 text, 5 multipart, 0 none).
u8 DeviceGetObjectClass(Q7_E_OBJECT_TYPE aeType);
// Plays a melody; its id. V3_EBNX_MelodyTermination follows on the handle
// (parameter 0 played to its end, 1 cancelled, 2 not playable); the data
// stay the caller's until then.
u8 DeviceMMSPlayMelody(Q7_E_OBJECT_TYPE aeType, const MByte* apData, MDword adwSize, EVT_HANDLE ahEvt);
void DeviceMMSCancelMelody(u8 aId);
// Whether a slide's melody, or its animation, stops at the slide's end.
MBool DeviceStopMelody();
MBool DeviceStopAnimation();
// A video drawn into the region in the play mode (run, pause, reset, stop);
// V3_ECodecInComplete: call again with aStartRender 0.
V3_ESTATUS DeviceVideoRender(const MByte* apData, Q7_E_OBJECT_TYPE aType, const V3_MSize* apScaledSize,
                             const V3_MPoint* apSourceOffset, const V3_MRegion* apDestination, u8 aPlayMode,
                             MBool aStartRender, MUint* apDuration, V3_MRegion* apRendered, void** apCodecInfo,
                             MDword aObjSize);
// Releases a video's decoder; V3_EBNX_VideoDeallocated follows on the handle.
V3_ESTATUS DeviceVideoDeallocateAsync(void** apCodecInfo, Q7_E_OBJECT_TYPE aType, EVT_HANDLE ahEvt);

// ---- Composing a message ---------------------------------------------------------

// The MMS display taken for a document and given back at its end.
V3_ESTATUS DeviceMMSRequestDisplay();
void DeviceMMSReleaseDisplay();
// A timer that posts V3_EBNX_Timer (parameter: its id) to the handle after
// aDuration ms (again every aDuration ms when periodic); 0 when none is free.
MDword DeviceMMSCreateTimer(MDword aDuration, MBool aPeriodic, EVT_HANDLE aHandle);
// True when the timer was running; false when its expiry is already queued.
MBool DeviceMMSKillTimer(MDword aTimerId);
// Time within which a second press of a key goes on through its characters.
MDword DeviceMMSGetKeyTimerInterval();
// The next character of the key's multi-tap sequence (aFirst restarts it).
UCS2 DeviceMMSGetNextChar(u8 aKey, MBool aFirst);
// Bytes the clipboard holds; copies of UCS-2 text in and out.
MDword DeviceMMSQueryClipboard();
V3_ESTATUS DeviceMMSCopyFromClipboard(MDword aBytes, UCS2* apBuffer);
V3_ESTATUS DeviceMMSCopyToClipboard(MDword aBytes, const UCS2* apBuffer);
// Longest slide text the editor keeps, in characters.
MDword DeviceGetMaximumCharsToDisplay();
// Composed messages take the fixed top and bottom layout.
MBool DeviceConfigUseAlternateLayout();
// The kinds of text object the viewer highlights (0: none).
u8 DeviceHighlightExtractableText();
