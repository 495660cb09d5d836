// The messaging engine's shared vocabulary: basic types, event ids, status
// codes, the event handle and the release header of engine records.
#pragma once

#include "rtkgener.h"

// Fixes the integer widths, numeric codes and record layouts that the engine's modules exchange;
// it holds declarations only, no code that runs. An event travels as an id, a type and a 32-bit
// parameter to an EVT_HANDLE, whose handler takes all three plus the handle and answers with a
// V3_ESTATUS. Records released on their own begin with ORPHAN_MEM_HEADER, so a holder can free
// them through the stored function. The remaining types describe stored times, file modes, content
// kinds, screen areas and decoded images. Most enums name their underlying type, which keeps their
// size fixed inside records.
typedef u8 MBool;
typedef u8 MByte;
typedef u8 MOctet;
typedef u16 MWord;
typedef u32 MDword;
typedef s16 MInt16;
typedef s32 MInt32;
typedef unsigned int MUint;
// Same underlying type as MWord, so the compiler accepts one for the other and cannot catch a byte
// count passed as a unit count. Five characters with their terminator are 6 units but 12 bytes.
typedef u16 UCS2;

// MBool is a plain u8 and can hold values other than these two. Test it against MFalse or for
// non-zero: a masked flag such as 2 is true, yet differs from MTrue.
enum : MBool { MFalse = 0, MTrue = 1 };

// Engine event ids: bit 15 set marks a command routed by id, the others are
// completions and notifications delivered to a handle.
enum V3_EVENT_ID : u16 {
  // Bits 10 to 13 number a group within the ids: 0x8801 and 0x4801 both give 2, one as a command
  // and one as a completion. This block has bits 15 and 14 both set, so bit 14 alone does not tell
  // a completion from a command; look at bit 15.
  V3_EBNX_Character = 0xC080,
  V3_EBNX_InsertObject = 0xC081,
  V3_EBNX_BackSpace = 0xC082,
  V3_EBNX_SetTextFormat = 0xC083,
  V3_EBNX_CursorLeft = 0xC084,
  V3_EBNX_CursorRight = 0xC085,
  V3_EBNX_CursorUp = 0xC086,
  V3_EBNX_CursorDown = 0xC087,
  V3_EBNX_EditSelectStart = 0xC088,
  V3_EBNX_EditCut = 0xC089,
  V3_EBNX_EditCopy = 0xC08A,
  V3_EBNX_EditPaste = 0xC08B,
  V3_EBNX_EditSelectCancel = 0xC08C,
  V3_EBNX_InsertNewSlide = 0xC08D,
  V3_EBNX_PreviousSlide = 0xC08E,
  V3_EBNX_NextSlide = 0xC08F,
  V3_EBNX_SaveMsg = 0xC090,
  V3_EBNX_DeleteAll = 0xC091,
  V3_EBNX_SetSlideInfo = 0xC092,
  V3_EBNX_KeyPressed = 0xC093,
  V3_EBNX_InsertString = 0xC094,
  V3_EBNX_DeleteSlide = 0xC095,
  V3_EBNX_DeleteSlideAtIndex = 0xC096,
  V3_EBNX_InsertSymbol = 0xC097,
  V3_EBNX_SetWordCompletionMode = 0xC098,
  V3_EBNX_SetInputMode = 0xC099,
  V3_EBNX_T9_Next = 0xC09A,
  V3_EBNX_T9_Previous = 0xC09B,
  V3_EBNX_ShiftKey = 0xC09C,
  V3_EBNX_SetLanguage = 0xC09D,
  V3_EBNX_StartOfLine = 0xC09E,
  V3_EBNX_EndOfLine = 0xC09F,
  V3_EBNX_StartOfSlide = 0xC0A0,
  V3_EBNX_EndOfSlide = 0xC0A1,
  V3_EBNX_StartOfMessage = 0xC0A2,
  V3_EBNX_EndOfMessage = 0xC0A3,
  V3_EBNX_MultiTapTimer = 0xC0A4,
  V3_EBNX_InsertAttachment = 0xC0A5,
  V3_EBNX_DeleteAttachment = 0xC0A6,
  V3_EBNX_DeleteObject = 0xC0A7,
  V3_EBNX_SetTextForegroundColour = 0xC0A8,
  V3_EBNX_SetTextBackgroundColour = 0xC0A9,
  // Alias of the highest id in the block that starts at 0xC080, not a value past it. A range test
  // has to include it or V3_EBNX_SetTextDefaultColours is missed, and a switch cannot have a case
  // for both names. An id appended to the block needs this alias moved along.
  V3_EBNX_LastEVFSMEvent = 0xC0AA,
  V3_EBNX_SetTextDefaultColours = 0xC0AA,
  // Ids drop below the previous block here, so the enum is not in ascending order; range tests
  // hold only within one block.
  V3_EBNX_Preview = 0x8001,
  V3_EBNX_Edit = 0x8002,
  V3_EBNX_Refresh = 0x8003,
  V3_EBNX_ScrollDown = 0x8004,
  V3_EBNX_ScrollUp = 0x8005,
  V3_EBNX_ScrollRight = 0x8006,
  V3_EBNX_ScrollLeft = 0x8007,
  V3_EBNX_Exit = 0x8008,
  V3_EBNX_ResizeScreen = 0x8009,
  V3_EBNX_Suspend = 0x800A,
  V3_EBNX_Resume = 0x800B,
  V3_EBNX_PlayMode = 0x800C,
  V3_EBNX_GetMessageSize = 0x800D,
  V3_EBNX_GetPackedMessageSize = 0x800E,
  V3_EBNX_VideoPlayMode = 0x800F,
  V3_EBNX_VideoTermination = 0x8010,
  V3_EBNX_OpenMessage = 0x8401,
  V3_EBNX_PackMessageTree = 0x8402,
  V3_EBNX_MM1HandleMessageData = 0x8801,
  V3_EBNX_MM1HandleMessageEnd = 0x8802,
  V3_EBNX_MM1UPMmsPostStart = 0x8803,
  V3_EBNX_MM1UPMmsGet = 0x8804,
  V3_EBNX_MM1UPMmsPostCancel = 0x8805,
  V3_EBNX_MM1HandlePushMsg = 0x8806,
  V3_EBNX_MM1RequestPostData = 0x8807,
  V3_EBNX_MM1HandleMessageStart = 0x8808,
  V3_EBNX_MM1GetMessage = 0x8809,
  V3_EBNX_TM_UPMmsPostStart = 0x8C04,
  V3_EBNX_TM_UPMmsGet = 0x8C05,
  V3_EBNX_TM_UPMmsPostCancel = 0x8C06,
  V3_EBNX_OK = 0xB801,
  V3_EBNX_PageDown = 0xB803,
  V3_EBNX_PageUp = 0xB804,
  V3_EBNX_SaveEmbeddedObjectData = 0xB805,
  V3_EBNX_RestoreContext = 0xB806,
  V3_EBNX_StoreContext = 0xB807,
  V3_EBNX_Null = 0xB808,
  V3_EBNX_CodecOpProgress = 0xB809,
  V3_EBNX_MsgRetrieveComplete = 0xB80A,
  V3_EBNX_CancelOp = 0xB80B,
  V3_EBNX_NewSmsRecieved = 0xB80C,
  // The low bits of a completion do not follow those of its command: V3_EBNX_MM1HandleMessageStart
  // is 0x8808, while V3_EBNX_MM1HandleMsgStartDone is 0x4803. One cannot be computed from the
  // other by swapping the top bits.
  V3_EBNX_MM1_OpDone = 0x4801,
  V3_EBNX_MM1HandlePushMsgDone = 0x4802,
  V3_EBNX_MM1HandleMsgStartDone = 0x4803,
  V3_EBNX_MM1HandleMsgEndDone = 0x4804,
  V3_EBNX_MM1HandleMsgDataDone = 0x4805,
  V3_EBNX_MM1MmsPostCancelDone = 0x4806,
  V3_EBNX_DataReady = 0x4807,
  V3_EBNX_SockError = 0x4808,
  V3_EBNX_SockOpDone = 0x4809,
  V3_EBNX_NetworkOpDone = 0x4C01,
  V3_EBNX_TMPushMsgDone = 0x4C02,
  V3_EBNX_TMStoreMsgDone = 0x4C03,
  V3_EBNX_DnsNetworkOpDone = 0x4C07,
  V3_EBNX_MM1UpMmsGetDone = 0x5401,
  V3_EBNX_MM1UpMmsPostStartDone = 0x5402,
  V3_EBNX_MM_OpDone = 0x5801,
  V3_EBNX_FileOpDone = 0x7C01,
  V3_EBNX_OpError = 0x7C02,
  V3_EBNX_PackDone = 0x7C03,
  V3_EBNX_OpProgress = 0x7C04,
  V3_EBNX_PlayComplete = 0x7C05,
  V3_EBNX_PreviewComplete = 0x7C06,
  V3_EBNX_Timer = 0x7C07,
  V3_EBNX_End = 0x7C08,
  V3_EBNX_MelodyTermination = 0x7C09,
  V3_EBNX_KillTimerDone = 0x7C0A,
  V3_EBNX_MMSNET_Timer = 0x7C0B,
  V3_EBNX_VideoDeallocated = 0x7C0C,
  V3_EBNX_NetworkOpError = 0x7C0D,
};

// Zero is the general success value, but a non-zero status is not necessarily a failure: 600, 710,
// 715 and 1020 report outcomes a caller may be waiting for. The numbering has gaps (9 is unused,
// 65 is followed by 500), so a table indexed by status needs an answer for the holes.
enum V3_ESTATUS : u16 {
  V3_ENoError = 0,
  V3_EOutOfMemory = 1,
  V3_ENullsForbidden = 2,
  V3_EUnableToAddFormDefinition = 3,
  V3_EUnableToParseTagStream = 4,
  V3_EBadCommand = 5,
  V3_EMissingFreeText = 6,
  V3_EInvalidShortcutPrompt = 7,
  V3_EInvalidEncryptionMethod = 8,
  V3_EMissingFormattingCharacter = 10,
  V3_EInvalidDataType = 11,
  V3_EBadTextFormattingBlock = 12,
  V3_EMissingPromptText = 13,
  V3_EMissingOptionBlock = 14,
  V3_EBadPDU = 15,
  V3_EBadArgument = 16,
  V3_EFileNotFound = 17,
  V3_EInvalidArgument = 18,
  V3_EInvalidCharacters = 19,
  V3_EUnknownError = 20,
  V3_ECriticalError = 21,
  V3_ENotSupported = 22,
  V3_ENotActive = 23,
  V3_EClientBusy = 24,
  V3_EFSEraseError = 25,
  V3_EAsyncPending = 26,
  V3_EErrorDialogDismissed = 27,
  V3_EMediaLibraryInitFailed = 28,
  V3_ENotEnoughSpaceForSMS = 29,
  V3_EClientTerminated = 30,
  V3_EPduError = 31,
  V3_EFSCorrupt = 32,
  V3_EFSReadError = 33,
  V3_EFSWriteError = 34,
  V3_EHasNoButton = 35,
  V3_EInvalidMailbox = 36,
  V3_EInvalidMediaType = 37,
  V3_ESendSMSFail = 38,
  V3_EUpdateLogoFailed = 39,
  V3_EUpdateRingToneFailed = 40,
  V3_EInvalidState = 41,
  V3_EFailNoError = 42,
  V3_EStorageFull = 43,
  V3_ESoundDataCorrupted = 44,
  V3_ENSMHeader = 45,
  V3_ENotEnoughSpaceForMMS = 46,
  V3_ENoSlide = 47,
  V3_EInvalidEditor = 48,
  V3_EInvalidMsgTreeType = 49,
  V3_EUnExpectedMessageType = 50,
  V3_EUnExpectedTransactionId = 51,
  V3_EFileSystemMemoryUnavailable = 52,
  V3_EUnExpectedStatus = 53,
  V3_EMessageRetrievedEarlier = 54,
  V3_ENotifyNotProcessed = 55,
  V3_ENotifyAlreadyProcessed = 56,
  V3_EMsgReadEarlier = 57,
  V3_EHeaderIncomplete = 58,
  V3_ENoNextSlide = 59,
  V3_ENoPreviousSlide = 60,
  V3_ETimerCreationFail = 61,
  V3_EEditorUninitialised = 62,
  V3_ENoMsgTree = 63,
  V3_EEmptyMessage = 64,
  V3_ESmallScreenWidth = 65,
  V3_ESendMMSFail = 500,
  V3_EInvalidMsgHandle = 501,
  V3_EInitFailure = 502,
  V3_EUnInitFailure = 503,
  V3_EInvalidPlayMode = 504,
  V3_EInavlidEditor = 505,
  V3_ETransactionCancelled = 506,
  V3_ESendMMSFailUnspecified = 507,
  V3_ESendMMSFailServiceDenied = 508,
  V3_ESendMMSFailMessageFormatCorrupt = 509,
  V3_ESendMMSFailSendingAddressUnresolved = 510,
  V3_ESendMMSFailMessageNotFound = 511,
  V3_ESendMMSFailNetworkProblem = 512,
  V3_ESendMMSFailContentNotAccepted = 513,
  V3_ESendMMSFailUnsupportedMessage = 514,
  V3_ESendMMSFailTransientFailure = 515,
  V3_ESendMMSFailTransientSendAddressUnresolved = 516,
  V3_ESendMMSFailTransientMessageNotFound = 517,
  V3_ESendMMSFailTransientNetworkProblem = 518,
  V3_ESendMMSFailPermFailure = 519,
  V3_ESendMMSFailPermServiceDenied = 520,
  V3_ESendMMSFailPermMessageFormatCorrupt = 521,
  V3_ESendMMSFailPermSendAddressUnresolved = 522,
  V3_ESendMMSFailPermMessageNotFound = 523,
  V3_ESendMMSFailPermContentNotAccepted = 524,
  V3_ESendMMSFailPermRepChrgLimitationsNotMet = 525,
  V3_ESendMMSFailPermRepChrgRequestNotAccepted = 526,
  V3_ESendMMSFailPermRepChrgForwardingDenied = 527,
  V3_ESendMMSFailPermRepChrgNotSupported = 528,
  V3_EForwardMMSFail = 529,
  V3_EWAPDecodeSucc = 600,
  V3_EWAPDecodeFail = 601,
  V3_EWAPEncodeSucc = 602,
  V3_EWAPEncodeFail = 603,
  V3_EWAPInvldIeId = 604,
  V3_EWAPMandatoryIeMissing = 605,
  V3_EWAPInvalidMessageType = 606,
  V3_EInvalidSmilDoc = 700,
  V3_EParseError = 701,
  V3_EMsgTableFull = 702,
  V3_EInvalidInParam = 703,
  V3_EContIdNotFound = 704,
  V3_EObjIdNotFound = 705,
  V3_EMsgTypeNotSupported = 706,
  V3_EInvalidMsgId = 707,
  V3_EMsgMgrOpFailed = 708,
  V3_EReturnMsgTree = 709,
  // Found and not found (712) are both non-zero. A comparison that returns them must be checked
  // against the name; used as a plain condition, its result is true either way.
  V3_EMatchFound = 710,
  V3_EInvalidAttrib = 711,
  V3_EMatchNotFound = 712,
  V3_EUnknownContentType = 713,
  V3_EMimeError = 714,
  V3_EStringTerminatorFound = 715,
  // Asks for more input rather than reporting a broken item. A caller that drops its output
  // pointer and counters on every non-zero status would lose the part already decoded.
  V3_EEndOfBuffer = 716,
  V3_EIntValNot = 717,
  V3_EParamIsNotTyped = 718,
  V3_EPackError = 719,
  V3_EMsgInComplete = 720,
  V3_ESrcContentID = 721,
  V3_ESrcContentLoc = 722,
  V3_EMimePackOver = 723,
  V3_EObjectNotFound = 724,
  V3_ENonDeletableObject = 725,
  V3_EObjectAlreadyExists = 726,
  V3_EUnableToSendMMS = 727,
  V3_EIdNotFound = 728,
  V3_EIdFinished = 729,
  V3_EFSOpenModeDiffer = 730,
  V3_EFSAlreadyOpen = 731,
  V3_EFSEndOfFile = 732,
  V3_EFSOpenError = 733,
  V3_EHeaderNotFound = 800,
  V3_EInitialiseFailed = 801,
  V3_EFileOpFailed = 802,
  V3_EDeleteFailed = 803,
  V3_EHeaderUpdateFailed = 804,
  V3_EInvalidMessageId = 805,
  V3_EWAPBusy = 900,
  V3_EWAPBadParameter = 901,
  V3_EWAPRequestFail = 902,
  V3_EWAPBadConfig = 903,
  V3_EWAPNetFail = 904,
  V3_EWAPBadRequest = 905,
  V3_EWAPServerConnectFail = 906,
  V3_EWAPBadServerResponse = 907,
  V3_EWAPSecurityError = 908,
  V3_EWAPDataError = 909,
  V3_EWAPServerError = 910,
  V3_EWAPMessageNotFound = 911,
  V3_EWAPNetUnreachable = 912,
  V3_ENetworkFailure = 913,
  V3_ENetworkUnavailible = 914,
  V3_ENetworkDown = 915,
  V3_EDuplicateTransaction = 916,
  // Lower marker of the HTTP block; the codes between the markers run in the order of the standard
  // HTTP statuses. From 1001 to 1013 the HTTP status is the value minus 596 (1001 gives 405, 1013
  // gives 417); from 1014 to 1018 it is the value minus 513 (1014 gives 501, 1018 gives 505).
  // Inserting a code in the middle would break both offsets.
  V3_EHTTPFirst = 1000,
  V3_EHTTPMethodNotAllowed = 1001,
  V3_EHTTPNotAcceptable = 1002,
  V3_EHTTPProxyAuthenticationRequired = 1003,
  V3_EHTTPRequestTimeout = 1004,
  V3_EHTTPConflict = 1005,
  V3_EHTTPGone = 1006,
  V3_EHTTPLengthRequired = 1007,
  V3_EHTTPPreconditionRequired = 1008,
  V3_EHTTPRequestEntityTooLarge = 1009,
  V3_EHTTPRequestURITooLarge = 1010,
  V3_EHTTPUnsupportedMediaType = 1011,
  V3_EHTTPRequestedRangeNotSatisfyable = 1012,
  V3_EHTTPExpectationFailed = 1013,
  V3_EHTTPNotImplemented = 1014,
  V3_EHTTPBadGateway = 1015,
  V3_EHTTPServiceUnavailable = 1016,
  V3_EHTTPGatewayTimeout = 1017,
  V3_EHTTPVersionNotSupported = 1018,
  V3_EHTTPLast = 1019,
  // Success within the socket codes is 1020, not 0, so a value from this group must not be
  // compared with V3_ENoError alone.
  V3_ESocketSucc = 1020,
  V3_ESocketNotConnected = 1021,
  V3_ESocketNoData = 1022,
  V3_ESocketQueueFull = 1023,
  V3_ESocketQueueEmpty = 1024,
  V3_ESocketInvalid = 1025,
  V3_ESocketErr = 1026,
  V3_ESocketWouldBlock = 1027,
  V3_ESocketConnRefused = 1028,
  V3_ESocketNetUnreach = 1029,
  V3_ESocketTimedout = 1030,
  V3_ESocketNetDown = 1031,
  V3_ESocketAddressNotValid = 1032,
  V3_ESocketAlreadyConnected = 1033,
  V3_ESysBadConfig = 1034,
  V3_ECodecInComplete = 1035,
  V3_ETimerExtended = 1036,
  V3_ETimerComplete = 1037,
  V3_EMessageProtected = 1038,
  V3_EDRM_OpNotPermitted = 1200,
  V3_EDRM_NoEntry = 1201,
  V3_EDRM_IO = 1202,
  V3_EDRM_BadFileDescriptor = 1203,
  V3_EDRM_ResourceUnavailable = 1204,
  V3_EDRM_NoMemory = 1205,
  V3_EDRM_SearchPermissionDenied = 1206,
  V3_EDRM_InvalidPath = 1207,
  V3_EDRM_DirectoryBusy = 1208,
  V3_EDRM_FileExists = 1209,
  V3_EDRM_NotADirectory = 1210,
  V3_EDRM_ObjectIsDirectory = 1211,
  V3_EDRM_InvalidArg = 1212,
  V3_EDRM_TooManyFilesOpen = 1213,
  V3_EDRM_MaxFileSizeExceeded = 1214,
  V3_EDRM_DeviceFull = 1215,
  V3_EDRM_ReadOnlyFS = 1216,
  V3_EDRM_ArgOutOfRange = 1217,
  V3_EDRM_LengthTooLong = 1218,
  V3_EDRM_DirNotEmpty = 1219,
  V3_EDRM_UnknownError = 1220,
  // One past the last real code, 1220, so it serves as an exclusive bound, unlike
  // V3_EBNX_LastEVFSMEvent among the event ids. Codes added at the end must go below it and push
  // it up.
  V3_ELastErrorCode = 1221,
};

// Sub-kind of an event chosen by its poster; type 1 always goes to the handle.
typedef u16 V3_EVENT_TYPE;
// A status, a value or a 32-bit address, per event.
typedef u32 MESSAGE_PARAM;
// A queue slot; negative stands for the oldest queued event.
typedef int RTOS_EVENT_ID;

// Declared ahead because the definitions are circular: the handler type takes a handle, and the
// structure behind the handle contains a handler.
struct EVT_STRUCT;
typedef EVT_STRUCT* EVT_HANDLE;
// amParam carries no mark of what it holds, so a handler has to decide from aeId, and where needed
// aeType, before reading it as a status, a value or an address.
typedef V3_ESTATUS (*EVT_HANDLER)(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                  EVT_HANDLE aevtHandle);

// The handle an asynchronous operation answers to. Engine components put it
// first in their context records, so a handler receives its own context.
struct EVT_STRUCT {
  // Turning the handle back into the enclosing context works by a cast, which relies on both
  // having the same address. Placing a member ahead of the EVT_STRUCT in a context record would
  // make the handler read the wrong memory.
  EVT_HANDLER handler;
  EVT_HANDLE parentEvtHandle;
  void* pData;
  int userFlag;
};

// First member of every engine record that is released on its own: the
// holder calls freeFunc with the record without knowing its type.
struct ORPHAN_MEM_HEADER {
  // Receives the address of the whole record, which equals the header's address only while the
  // header stays the first member. The function belongs to the record, not to its type:
  // MSafeString has two destructors of this signature to choose from. It must be set before the
  // record is handed to a holder.
  void (*freeFunc)(void* pRecord);
};

// The engine lock's object in the device layer.
typedef u32 DEV_SYNCOBJECTID;

// Stored time stamp (the message store's record).
enum Q7_E_TIMESTAMP_VAR : u8 { ETimestampNull = 0, ETimestampRelative = 1, ETimestampAbsolute = 2 };
// With u16 aligned to 2, year sits at offset 2 after a padding byte and the structure takes 10
// bytes, although its fields add up to 8. Reordering or widening fields changes the stored form,
// and a bytewise comparison would also compare the padding.
struct MM_S_TIME_STAMP {
  Q7_E_TIMESTAMP_VAR type;
  u16 year;
  u8 month;
  u8 day;
  u8 hour;
  u8 min;
  u8 sec;
};
// Seconds since 1970-01-01 00:00:00.
typedef u32 TIMESTAMP;

// A store file: its file id (a non-zero id is its name) and open modes.
typedef u32 FS_FILE_ID;
// Consecutive numbers despite the type's name, not bits to combine. Append (3) equals OverWrite |
// ReadWrite and ReadOnly is 0, so masking gives wrong answers; compare for equality.
enum FS_MODE_FLAGS : u8 { ReadOnly = 0, OverWrite = 1, ReadWrite = 2, Append = 3 };

// Object types of message content (the parser/packer's PP_E_CONTENT_TYPE).
enum Q7_E_OBJECT_TYPE : u16 {
  // These numbers have to agree with the other enumeration named above, so existing ones must not
  // be renumbered. Zero is also what a zero-filled record reads as. Values beyond 255 occur, which
  // is why the type is u16.
  EMtUnknown = 0,
  EMtEmsPredefBitmap = 1,
  EMtEmsPredefAnimation = 2,
  EMtEmsPredefMelody = 3,
  EMtEmsBitmap = 4,
  EMtEmsAnimation = 5,
  EMtEmsMelody = 6,
  EMtEmsNoteFormat = 7,
  EMtMimeJpeg = 8,
  EMtMimeGif = 9,
  EMtMimeAmr = 10,
  EMtMimeMidi = 11,
  EMtMimeSMidi = 12,
  EMtVCard = 13,
  EMtVCal = 14,
  EMtSmil = 15,
  EMtRPDU = 16,
  EMtTextPlain = 17,
  EMtMultiPartMixed = 18,
  EMtMultiPartAlter = 19,
  EMtMultiPartRelated = 20,
  EAudioWav = 21,
  EMultiOctetStream = 22,
  EMtMimeWbmp = 23,
  EMtMimePng = 24,
  EMtTextPhoneNumber = 25,
  EMtTextURL = 26,
  EMtTextEmail = 27,
  EMtTextIPAddress = 28,
  EMtOmaDrmMessage = 29,
  EMtQorDrmMessage = 30,
  EMtOmaDrmContent = 100,
  EMtTextUnknown = 200,
  EMtMimeBmp = 201,
  EMtMimeVideoMpeg = 300,
  EMtMimeVideo3gpp = 301,
  EMtMimeVideo3gpp2 = 302,
  EMtMimeVideoMp4_es = 303,
  EMtMimeVideoH263_1998 = 304,
  EMtMimeVideoH263_2000 = 305,
  EMtSMAF = 400,
  EMtMp3 = 401,
  EMtAAC = 402,
  EMtPlaceHolder = 403,
  EMtMimeAudioMp4 = 404,
  EMtMimeAudioAvi = 405,
  EMtMimeAudio3gpp = 406,
  EMtMimeAudioAac = 407,
  EMtMimeWmf = 408,
  EMtMimeEmf = 409,
  // Lies outside the 300 to 305 run of the other video types. Kinds of media are not contiguous
  // here, audio included (10 and 401, for example), so classify by listing values, not by range.
  EMtMimeVideoAvi = 410,
  EMtMimeRfc822 = 411,
  EMtMimeHtml = 412,
  EMtMimeMsWord = 413,
  EMtMimeMsExcel = 414,
  EMtMimeMsPowerPoint = 415,
  EMtMimeAdobePdf = 416,
};

enum Q7_E_IMAGE_SCALE_RULE : u8 { EScaleNone = 0, EScaleFitWidth = 1, EScaleFitAll = 2 };


// Screen geometry of the device layer.
typedef u16 COLOR;  // RGB565
// Height comes before width, the reverse of the usual order. An initialiser of {128, 160}
// describes an area 160 wide and 128 high.
struct V3_MSize {
  u16 uHeight;
  u16 uWidth;
};
struct V3_MPoint {
  MInt16 uX;
  MInt16 uY;
};
struct V3_MRegion {
  // Held by value, although the prefix suggests a pointer. The corner is signed and may lie left
  // of or above the origin, while the extents are unsigned; take care with the sign when adding or
  // comparing them.
  V3_MPoint pTopLeft;
  u16 uHeight;
  u16 uWidth;
};
// Both corners inclusive.
struct V3_MRect {
  // Width is right minus left plus 1, so a region at (10, 20) that is 30 wide and 40 high has
  // corners (10, 20) and (39, 59). Equal corners cover one pixel, not an empty area.
  V3_MPoint topLeft;
  V3_MPoint bottomRight;
};
// The device layer's bitmap: the fields of a decoded image buffer's 16-byte
// header, and the buffer itself (header included; pixels 16 bytes on).
struct V3_M_MMS_BitStruct {
  u16 FormatSignature;  // 0x4346
  u8 ColorDepth;
  // The bits are independent, so test each with a mask: the value 3 means both apply.
  u8 ImageFlags;  // bit 0 low byte first, bit 1 TransparencyColor in use
  u16 BytesPerPixelRow;
  // Step from row to row by this value instead of deriving it from width and depth. With 200 bytes
  // per row, row 3 starts at pBytes + 16 + 600.
  u16 ImageWidth;
  u16 ImageHeight;
  u16 Reserved;
  // Already assembled into a number: header bytes 00 00 F8 1F give 0x0000F81F. It has meaning only
  // while bit 1 of ImageFlags is set, since any value, zero included, could be a colour.
  u32 TransparencyColor;  // header bytes 12-15, big-endian
  // Points at the header, so pixel access has to add the 16 bytes. The fields above are a separate
  // copy: changing one does not alter the buffer. They also span 16 bytes, but copying the raw
  // header over them would reverse TransparencyColor on a little-endian processor.
  MByte* pBytes;
};
