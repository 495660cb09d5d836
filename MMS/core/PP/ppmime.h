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
// The output holds 3 bytes per 4 Base64 characters; in place, a group that
// borrows from ext can end up to 2 bytes past *DataEnd, which the caller's
// buffer must hold.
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
