// Parser/packer records and the MIME layer: message tree records with their
// defaults, the content-type vocabulary, MIME objects and their names,
// Base64 and number texts, the multipart parser and packer. Everything runs
// under the engine lock.
#pragma once

#include "mmsdevice.h"
#include "mmsglobals.h"
#include "mmstore.h"

typedef Q7_E_OBJECT_TYPE PP_E_CONTENT_TYPE;
typedef u16 PP_MESSAGE_HANDLE;  // session index + 1 (1 to 3)
enum : PP_MESSAGE_HANDLE { PP_NO_MIME_SESSION = 0xFFFF };
typedef u32 PP_OBJECT_ID;
enum : PP_OBJECT_ID { PP_NEW_OBJECT_ID = 0xFFFE };

enum PP_E_OBJECT_SRC_TYPE : u8 { EMessageParser = 0, EMediaManager = 1, ETextBuffer = 2, ESrcTypeUnknown = 3 };
enum PP_E_TYPE_OF_DATA : u8 { EPPText = 0, EPPBinary = 1 };
enum OM_E_DRM_INFO : u8 { EDrmNotSet = 0, EDrmSet = 1 };

// ---- Records handed out (each released through its oms) -------------------

struct PP_S_OBJECT_ATTRIB {
  ORPHAN_MEM_HEADER oms;  // FreeObjectAttribute
  OM_E_DRM_INFO DRMBit;
  PP_OBJECT_ID objId;
  UCS2* pContentId;  // with its angle brackets
  UCS2* pContentLoc;
  PP_E_CONTENT_TYPE contentType;
  u32 objectSize;
  u8 contentEnc;
  UCS2* pObjectName;
};

union PP_U_RAW_DATA {
  MByte* pByteData;
  UCS2* pUcsData;
};
struct PP_S_OBJECT_DATA {
  ORPHAN_MEM_HEADER oms;  // FreeObjectData
  PP_E_TYPE_OF_DATA dataType;
  PP_U_RAW_DATA objData;
  u32 lObjectDataSize;  // bytes, or characters of text
  PP_E_CONTENT_TYPE contentType;
};

struct PP_S_MIME_OBJECT {
  ORPHAN_MEM_HEADER oms;  // FreeMimeObject
  PP_OBJECT_ID objId;
  u16 contentType;
  PP_E_OBJECT_SRC_TYPE objSource;
};
struct PP_S_MIME_OBJECT_ARRAY {
  ORPHAN_MEM_HEADER oms;  // FreeMimeObjectArray
  u16 numOfObjects;
  PP_S_MIME_OBJECT* pMsgObject;
};

// ---- Presentation tree ------------------------------------------------------

typedef COLOR TEXT_COLOUR;
enum PP_E_MESSAGE_TREE_TYPE : u8 { EEmsTree = 0, ESmilTree = 1, EXhtmlTree = 2 };
enum PP_E_SMIL_FIT : u8 { ESmilFitSlice = 0, ESmilFitMeet = 1, ESmilFitHidden = 2, ESmilFitScroll = 3, ESmilFitFill = 4 };
enum PP_E_OBJ_ORDER : u8 { EPPNone = 0, EPPTextFirst = 1, EPPImageFirst = 2 };

struct PP_S_SMIL_REGION {
  ORPHAN_MEM_HEADER oms;
  UCS2* regionId;
  u16 height, width, top, left;
  u8 unitHtInPixel, unitWidthInPixel, unitTopInPixel, unitLeftInPixel;  // 1 pixels, 0 percent
  PP_E_SMIL_FIT fit;
};

struct PP_S_META_DATA {
  ORPHAN_MEM_HEADER oms;  // FreeMetaData
  UCS2* name;
  UCS2* content;
};

struct PP_S_SMIL_SEQ_DESCRIPTER {
  ORPHAN_MEM_HEADER oms;  // FreeSmilSeqDesc
  u16 slideNumber;
  u16 numOfSlides;
  u16 repeatCount;
};

struct PP_S_TEXT_FORMAT {
  u8 bold, italic, strikeThrough, underline;
  u8 smallOrBig;  // 0 small, 1 normal, 2 large
  u8 alignment;
};

struct PP_S_SMIL_TEXT_OBJECT {
  ORPHAN_MEM_HEADER oms;  // FreeSmilTextObject
  PP_OBJECT_ID textId;
  PP_E_OBJECT_SRC_TYPE objSource;
  UCS2* pAltBuf;
  UCS2* pRegionId;
  UCS2* pTxtData;
  u16 numOfChars;
  u16 textWidth, numOfDisplayLines;
  u32 bufferSize;  // bytes
  u8 drmInfo;
  u32 beginTime, endTime;  // ms
  u8 boT9OwnData;
  PP_S_TEXT_FORMAT txtFormat;
  TEXT_COLOUR txtColor;
  s32 msgCharIndex, maxLineDecoded;
  u16 textLinesAdded;
};

struct PP_S_SMIL_IMAGE_OBJECT {
  ORPHAN_MEM_HEADER oms;  // FreeSmilImageObject
  PP_OBJECT_ID imageId;
  PP_E_OBJECT_SRC_TYPE objSource;
  UCS2* pAltBuf;
  UCS2* pRegionId;
  u8 drmInfo;
  u32 mediaSize;
  u16 imageWidth, imageHeight, imageScaledWidth, imageScaledHeight;
  u32 beginTime, endTime;
  UCS2* pSmilName;
};

struct PP_S_SMIL_SOUND_OBJECT {
  ORPHAN_MEM_HEADER oms;  // FreeSmilSoundObject
  PP_OBJECT_ID soundID;
  PP_E_OBJECT_SRC_TYPE objSource;
  UCS2* pAltBuf;
  u8 drmInfo;
  u32 mediaSize;
  u32 beginTime, endTime;
  UCS2* pSmilName;
};

struct PP_S_SMIL_SLIDE {
  ORPHAN_MEM_HEADER oms;  // FreeSmilSlide
  u32 dur;                // ms
  PP_S_SMIL_TEXT_OBJECT* pText;
  PP_S_SMIL_IMAGE_OBJECT* pImage;
  PP_S_SMIL_SOUND_OBJECT* pSound;
  PP_S_LINK_LIST_NODE* pRefList;  // records with an oms first
  PP_E_OBJ_ORDER eFirstObject;
};

struct PP_S_SMIL_DOC {
  ORPHAN_MEM_HEADER oms;  // FreeSmilDoc
  PP_S_LINK_LIST_NODE* pMetaList;
  u16 height, width;
  COLOR bgColor;
  PP_S_SMIL_REGION regionImage, regionText, regionGuardBand;
  PP_S_LINK_LIST_NODE* pSeqList;
  u16 numOfSlides;
  PP_S_LINK_LIST_NODE* pSmilSlide;
};

union PP_U_MESSAGE_DOC {
  PP_S_SMIL_DOC* pSmilDoc;
  void* pEmsDoc;  // a record with an oms first
};

struct PP_S_MESSAGE_TREE {
  ORPHAN_MEM_HEADER oms;  // FreeMsgTree
  PP_E_MESSAGE_TREE_TYPE msgTreeType;
  PP_U_MESSAGE_DOC messageDoc;
  PP_S_LINK_LIST_NODE* pAttachment;  // of PP_S_MIME_OBJECT
};

// Constructors: null when memory runs out (nothing stays allocated). A tree
// type other than EEmsTree, ESmilTree and EXhtmlTree gives null.
PP_S_MESSAGE_TREE* CreateMsgTree(u8 apMsgTreeType);
PP_S_SMIL_DOC* CreateSmilDoc();
PP_S_SMIL_SLIDE* CreateSmilSlide();
PP_S_SMIL_TEXT_OBJECT* CreateSmilTextObject();
PP_S_SMIL_IMAGE_OBJECT* CreateSmilImageObject();
PP_S_SMIL_SOUND_OBJECT* CreateSmilSoundObject();
PP_S_META_DATA* CreateSmilMetaData();
PP_S_SMIL_SEQ_DESCRIPTER* CreateSmilSeqDescp();
PP_S_MIME_OBJECT* CreatePPMimeObject(MDword aNum);
PP_S_MIME_OBJECT_ARRAY* CreatePPMimeObjectArray();
PP_S_OBJECT_ATTRIB* CreatePPObjectAttributes(MDword aNum);
PP_S_OBJECT_DATA* CreatePPObjectData(MDword aNum);

// Releases: each ignores null.
void FreeMsgTree(void* apTree);
void FreeSmilDoc(void* apDoc);
void FreeSmilSlide(void* apSlide);
void FreeSmilTextObject(void* apObj);
void FreeSmilImageObject(void* apObj);
void FreeSmilSoundObject(void* apObj);
void FreeMetaData(void* apMeta);
void FreeSmilSeqDesc(void* apSeq);
void FreeAttachmentList(PP_S_LINK_LIST_NODE* apNode);
void FreeMetaDataList(PP_S_LINK_LIST_NODE* apNode);
void FreeSeqDescList(PP_S_LINK_LIST_NODE* apNode);
void FreeSmilSlideList(PP_S_LINK_LIST_NODE* apNode);
void FreeRefList(PP_S_LINK_LIST_NODE* apNode);
void FreeMimeObject(void* apObj);
void FreeMimeObjectArray(void* apArray);
void FreeObjectAttribute(void* apAttrib);
void FreeObjectData(void* apData);

// ---- MIME sessions ------------------------------------------------------------

enum MIME_E_TYPE_OF_CONT_TYPE : u8 { EStrContType = 1, EWellKnownContType = 2 };
union MIME_U_CONT_TYPE_VALUES {
  u16 assNum;     // unknown type sent as a number
  char* pStrVal;  // unknown type sent as text
};
struct MIME_S_CONT_TYPE_HDR {
  PP_E_CONTENT_TYPE eContTypeEnum;
  MIME_E_TYPE_OF_CONT_TYPE valueType;
  MIME_U_CONT_TYPE_VALUES contTypeVal;
  u16 charSet;  // IANA MIBenum
  char* pStartParam;
  UCS2* pucs2Name;
};
struct MIME_S_CONTENT_ID {
  u16 ContSize;  // characters
  UCS2* pContIdData;
};
enum : u8 { MIME_SPAN_BORROWED = 1, MIME_SPAN_OWNED = 2 };
struct MIME_S_OBJ_POINTERS {
  u8 freeFlag;
  MByte* pStartPtr;
  MByte* pEndPtr;  // not included
  MIME_S_OBJ_POINTERS* pNext;
};
enum : u8 { MIME_DISP_FORM_DATA = 128, MIME_DISP_ATTACHMENT = 129, MIME_DISP_INLINE = 130 };
struct MIME_S_OBJECT_INFO_TABLE {
  OM_E_DRM_INFO dRMBit;
  u8 dispInfo;
  u8 contentEnc;
  u8 curStatus;  // packing: 0 not started, 1 partly written, 2 written
  PP_OBJECT_ID objId;
  PP_E_OBJECT_SRC_TYPE eObjSrcType;
  UCS2* pContLoc;
  MIME_S_CONT_TYPE_HDR contType;
  MIME_S_CONTENT_ID contId;
  MIME_S_OBJ_POINTERS* pObjData;  // empty head span; data spans follow
  MIME_S_OBJECT_INFO_TABLE* pNext;
  u32 lObjDataSize;
};
struct MIME_S_PARSER_TABLE {
  u16 nNumOfObjects;
  MIME_S_OBJECT_INFO_TABLE* pObjectTable;  // root, null when free
  MM_S_MESSAGE* pMessage;                  // parse sessions only
};
enum { MIME_SESSIONS = 3 };
extern MIME_S_PARSER_TABLE ParserTable[MIME_SESSIONS];
extern u16 gObjIdCounter;
extern u16 gnContLocCount;

V3_ESTATUS Mime_Initialize();
V3_ESTATUS Mime_UnInitialize();
// Parses a retrieved message (the body as stored: Content-Type field, then
// the binary multipart). On success the session owns apMessage. After a
// failure the session stays taken with the objects read before the fault
// (the caller closes it; it owns apMessage then). V3_EMsgTableFull, and
// V3_EOutOfMemory before a session is taken (*apMsgHandle unchanged), take
// nothing.
V3_ESTATUS Mime_OpenParserSession(MM_S_MESSAGE* apMessage, PP_MESSAGE_HANDLE* apMsgHandle);
V3_ESTATUS Mime_CloseParseSession(PP_MESSAGE_HANDLE aHandle);
MIME_S_OBJECT_INFO_TABLE* CreateObjInfoTable();
void FreeObjInfoTable(MIME_S_OBJECT_INFO_TABLE* apEntry);

// ---- Objects of a session (unknown id or free session: V3_EObjIdNotFound) ---

V3_ESTATUS Mime_ListObjects(PP_MESSAGE_HANDLE aHandle, PP_S_MIME_OBJECT_ARRAY** appArray);
V3_ESTATUS Mime_GetObjectAttributes(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId, PP_S_OBJECT_ATTRIB** appAttrib);
// Text and SMIL objects as UCS-2 text, every other as a copy of its bytes.
V3_ESTATUS Mime_GetObjectByID(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId, PP_S_OBJECT_DATA** appData);
V3_ESTATUS Mime_GetDRMStatus(PP_MESSAGE_HANDLE aHandle, MBool* apDrm);
V3_ESTATUS Mime_GetMessageSize(PP_MESSAGE_HANDLE aHandle, MDword* apSize);
V3_ESTATUS Mime_GetAttachments(PP_MESSAGE_HANDLE aHandle, PP_S_LINK_LIST_NODE** appList);
// The object a SMIL src names ("cid:" for a Content-ID), marked inline.
V3_ESTATUS Mime_GetObjAtrribByObjSrc(PP_MESSAGE_HANDLE aHandle, const UCS2* apObjSrc, PP_S_OBJECT_ATTRIB** appAttrib);
V3_ESTATUS Mime_SetObjectName(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId, const UCS2* apName);
V3_ESTATUS ShortenFilenameMsgId(UCS2** appOut, const UCS2* apFilename, PP_MESSAGE_HANDLE aHandle,
                                PP_E_CONTENT_TYPE aeType);

// ---- Content types -------------------------------------------------------------

PP_E_CONTENT_TYPE GetEnumByContTypeVal(u16 aNumber);
PP_E_CONTENT_TYPE GetEnumByContTypeString(const char* apText);
V3_ESTATUS GetEnumAndIntByContTypeString(const char* apText, PP_E_CONTENT_TYPE* apType, u16* apNumber);
V3_ESTATUS GetContTypeIntbyEnum(const MIME_S_CONT_TYPE_HDR* apHdr, u16* apNumber);
// The text is the table's or the header's own (not a copy).
V3_ESTATUS GetContTypeStringbyEnum(const MIME_S_CONT_TYPE_HDR* apHdr, const char** appText);
MBool Mime_IsImageObj(u16 aeType);
MBool Mime_IsAudioObj(u16 aeType);
MBool Mime_IsTextObj(u16 aeType);

// ---- Names -------------------------------------------------------------------

V3_ESTATUS GenarateUniqueContLoc(const MIME_S_OBJECT_INFO_TABLE* apRoot, PP_E_CONTENT_TYPE aeType, UCS2** appOut);
// V3_EMatchFound when an object of the session has the location, else
// V3_EMatchNotFound.
V3_ESTATUS CheckForUniqueContLoc(const MIME_S_OBJECT_INFO_TABLE* apRoot, const UCS2* apLoc);
// apOut holds DeviceGetMaxFilenameLength() + 1 characters. Names with a
// character above 127, "%", a character forbidden in MIME names, and the
// names "", "." and ".." give a generated location.
V3_ESTATUS ShortenFilename(UCS2* apOut, const UCS2* apFilename, const MIME_S_OBJECT_INFO_TABLE* apRoot,
                           PP_E_CONTENT_TYPE aeType);
V3_ESTATUS CreateContentIdString(const UCS2* apText, MIME_S_CONTENT_ID* apId);
MBool BadCharsPresentInMimeName(const UCS2* apName);

// ---- Packing -----------------------------------------------------------------

V3_ESTATUS Mime_OpenPackSession(PP_MESSAGE_HANDLE* apMsgHandle);
V3_ESTATUS Mime_GetContentLocAndTypebyObjID(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aObjId, const UCS2* apData,
                                            PP_E_OBJECT_SRC_TYPE aObjSrcType, MByte dispInfo,
                                            UCS2** appContentLoc, Q7_E_OBJECT_TYPE* pType);
V3_ESTATUS Mime_GetContentLocbyObjID(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aObjId, const UCS2* apData,
                                     PP_E_OBJECT_SRC_TYPE aObjSrcType, MByte dispInfo, UCS2** appContentLoc);
V3_ESTATUS Mime_AddAttachments(PP_S_LINK_LIST_NODE* apList, PP_MESSAGE_HANDLE aHandle);
// Puts the SMIL text first; frees apPresObj in every case.
V3_ESTATUS Mime_InsertObject(PP_MESSAGE_HANDLE aHandle, PP_S_OBJECT_DATA* apPresObj);
// The next part of the packed body (released through its memHdr);
// V3_EMimePackOver with the last one.
V3_ESTATUS Mime_GetMsgPart(PP_MESSAGE_HANDLE aHandle, MM_MESSAGE_ID aMsgId, MM_S_MESSAGE_PART** appMsgPartData);
V3_ESTATUS Mime_ClosePackSession(PP_MESSAGE_HANDLE aHandle);
// WSP uintvar of aValue into apOut (5 bytes always do); answers its length.
MDword EncVarInt(MDword aValue, MByte* apOut);

// ---- Base64 and numbers --------------------------------------------------------

// Decodes [infile, *DataEnd) into outfile (which may be infile) and sets
// *DataEnd to the output's end; a group cut by the end of the input takes
// its characters from ext (borrowed: bytes of ext examined). Never fails.
// The output holds 3 bytes per 4 Base64 characters, those of ext's borrowed
// ones included; in place it stops at *DataEnd (a short input's borrowed
// group loses the bytes that would run past it).
void Q7_Base64Decode(MByte* infile, MByte* outfile, MByte** DataEnd, const MByte* ext, MDword ext_length,
                     MDword* borrowed);
// Encodes the zero-terminated pPlain into pBuffer of iBufferLen bytes. The
// output is cut at iBufferLen - 2 characters (the caller sizes the buffer:
// 4 per 3 input bytes, rounded up, plus 3); the buffer's last byte is 0.
void Q7_Base64Encode(const MByte* pPlain, MByte* pBuffer, int iBufferLen);
void decodeblock(const MByte in[4], MByte out[3]);
// A decimal number filling exactly uNumberOfChars characters.
MBool ConvStrToFloatPoint(const UCS2* pString, MUint uNumberOfChars, double* pValue);
double FindPower(MByte byBase, MByte byIndex);
MBool IsCharDigit(UCS2 aChar);

// ---- DRM messages ------------------------------------------------------------------

// Turns a DRM entry whose data spans hold a DRM message into an object of
// the inner type with its DRM bit set, decoding in place; apParams are the
// entry's content-type parameters. V3_EParseError or V3_EOutOfMemory.
V3_ESTATUS ParseOmaDrm(MIME_S_OBJECT_INFO_TABLE* apMimeObj, const MByte* apParams, MDword aParamLen);
MBool IsCR(MByte b);
MBool IsLF(MByte b);
MBool ValidTagChar(MByte b);

// ---- Markup parser and SMIL document handler ------------------------------------

enum PP_E_TOKEN_TYPE : u8 {
  ETag = 0, EComment = 1, EProcessInstr = 2, EText = 3, EWhiteSpace = 4, ESpecialChar = 5, EEntity = 6,
  EDocType = 7, EEof = 8
};
// Longest token the tokeniser hands out, in characters of the document.
enum : MDword { PP_MAX_TOKEN_CHARS = 255 };

struct PP_S_ATTRIBNODEINFO {
  UCS2* pucsAttribName;
  UCS2* pucsAttribVal;
  PP_S_ATTRIBNODEINFO* pNextAttribNodeInfo;  // reverse of document order
};

struct PP_S_SMIL_REF {
  ORPHAN_MEM_HEADER oms;  // FreeSmilRef
  UCS2* pUriBuf;
  UCS2* pAltBuf;
  UCS2* pRegionId;
  u32 beginTime, endTime;
};
void FreeSmilRef(void* apRef);

// Tokeniser over a zero-terminated UCS-2 text. Each token is a new string;
// the previous one is freed at each call. V3_EInvalidSmilDoc for a token of
// more than PP_MAX_TOKEN_CHARS characters.
void InitializeTokenizer(UCS2* apDoc);
V3_ESTATUS Tokeniser_GetNextToken(UCS2** appToken, PP_E_TOKEN_TYPE* apType);
void UnInitializeTokenizer(UCS2** appToken);
// The parser record: cleared, freed, and the attribute being read moved to
// the front of the element's list.
void InitializeParser();
void UnInitializeParser();
V3_ESTATUS AddAttribNode();

// Parses the UCS-2 text of a SMIL object into a presentation tree; frees
// apObjData in every case. V3_EInvalidSmilDoc or V3_EOutOfMemory, nothing
// kept, on failure.
V3_ESTATUS Parser_ParseDoc(PP_S_OBJECT_DATA* apObjData, PP_MESSAGE_HANDLE aMsgHandle,
                           PP_S_MESSAGE_TREE** appMsgTree);

// Document handler events (the parser's).
V3_ESTATUS Smil_StartDocument();
V3_ESTATUS Smil_StartElement(const UCS2* apName, const PP_S_ATTRIBNODEINFO* apAttribs, PP_MESSAGE_HANDLE aHandle);
V3_ESTATUS Smil_EndElement(const UCS2* apName);
// V3_EReturnMsgTree with the tree, or V3_EInvalidSmilDoc.
V3_ESTATUS Smil_EndDocument(PP_S_MESSAGE_TREE** appTree, PP_MESSAGE_HANDLE aHandle);
void UnInitializeDocHdlr();
// The tree of a message without a usable SMIL; frees apArray in every case.
V3_ESTATUS Smil_GetDefaultSmilTree(PP_S_MIME_OBJECT_ARRAY* apArray, PP_MESSAGE_HANDLE aHandle,
                                   PP_S_MESSAGE_TREE** appTree);
// Value readers: time in ms; dimension with its unit byte (1 pixels, 0
// percent). False when unreadable.
MBool GetValForTimeAttrib(const UCS2* apVal, u32* apMs);
MBool GetValAndUnit(const UCS2* apVal, u16* apValue, u8* apUnitInPixel);

// ---- SMIL packer ----------------------------------------------------------------

// Writes the tree's SMIL text, adding every medium and then the attachments
// to the pack session aMsgHandle. The record (EPPText, EMtSmil) takes the text.
V3_ESTATUS Smil_Pack(PP_S_MESSAGE_TREE* apMsgTree, PP_MESSAGE_HANDLE aMsgHandle, PP_S_OBJECT_DATA** appsObjData);

// ---- Parser/packer manager -------------------------------------------------------

enum : u32 { PP_OP_ERROR_BASE = 0x08400000 };
enum E_PACK_CONTEXT_STATE : u8 {
  EPackContextBegin = 0, EPackContextPackSmil = 1, EPackContextGetMsgPart = 2, EPackContextComplete = 3,
  EPackContextReturn = 4
};
struct S_PACK_CONTEXT_DATA {
  ORPHAN_MEM_HEADER oms;  // freeContextData
  MM_S_MESSAGE_HEADER* pMsgHdr;
  PP_MESSAGE_HANDLE msgHandle;
  PP_S_MESSAGE_TREE* pMsgTree;  // the caller's
  E_PACK_CONTEXT_STATE state;
  u32 totalSize;
  u32 curSize;
  MM_MESSAGE_ID msgId;
};

V3_ESTATUS PP_Initialize();
V3_ESTATUS PP_UnInitialize();
// Answers V3_EBNX_FileOpDone (the handle) or V3_EBNX_OpError to aEvtHandle.
V3_ESTATUS PP_OpenMessageAsync(EVT_HANDLE aEvtHandle, MM_MESSAGE_ID aMsgId);
V3_ESTATUS PP_CloseMessageSession(PP_MESSAGE_HANDLE aMsgHandle);
V3_ESTATUS PP_ListMessageObjects(PP_MESSAGE_HANDLE aMsgHandle, PP_S_MIME_OBJECT_ARRAY** appMimeObjList);
V3_ESTATUS PP_GetObjectAttributes(PP_MESSAGE_HANDLE aMsgHandle, PP_OBJECT_ID aObjId, PP_S_OBJECT_ATTRIB** appObjAttrib);
V3_ESTATUS PP_GetObjectByID(PP_MESSAGE_HANDLE aMsgHandle, PP_OBJECT_ID aObjId, PP_S_OBJECT_DATA** appObjData);
V3_ESTATUS PP_GetMessageDrmStatus(PP_MESSAGE_HANDLE aMsgHandle, MBool* apDrmStatus);
// aObjId is the SMIL object or 0xFFFF. Handle 0xFFFF: V3_EInvalidMsgHandle.
V3_ESTATUS PP_GetMessageDoc(PP_MESSAGE_HANDLE aMsgHandle, PP_OBJECT_ID aObjId, PP_S_MESSAGE_TREE** appMsgTree);
// Progress events, the parts to the store, then V3_EBNX_PackDone (or
// V3_EBNX_OpError) to aEvtHandle.
V3_ESTATUS PP_CreateMessageAsync(EVT_HANDLE aEvtHandle, PP_S_MESSAGE_TREE* apMsgTree, MM_MESSAGE_ID aMsgId);
V3_ESTATUS PP_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
V3_ESTATUS PP_OpenMessageRoutine(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
V3_ESTATUS PP_CreateMessageRoutine(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                   EVT_HANDLE aevtHandle);
V3_ESTATUS PP_UpdateDRMSetting(MM_S_MESSAGE_HEADER* apHdr, PP_MESSAGE_HANDLE aMsgHandle, EVT_HANDLE aParent);
// Slide repair after a SMIL parse: broken references take unreferenced
// objects of their class, or go.
V3_ESTATUS MoveAttachmentsToBadSmilSlides(PP_S_MESSAGE_TREE* apTree, PP_MESSAGE_HANDLE aMsgHandle);
void PP_FreeMessagePart(void* apPart);
