// Messaging engine ground: its heap on the area the device layer lends,
// object arenas, list nodes, strings, text conversions, the resumable WSP
// decoding primitives and dates. Everything here runs under the engine lock
// unless it says it takes the lock itself.
#pragma once

#include "mmstypes.h"

// The engine lock (filled by DeviceCreateSyncObject at engine start).
extern DEV_SYNCOBJECTID evtQueueSync;

// ---- Heap -----------------------------------------------------------------

// Starts the heap on [apHeapBase, apHeapBase + adwHeapSize); false for a
// null base or one not on a multiple of 4, a size below 16 or all ones.
MBool MMS_MemMgr_Initialise(void* apHeapBase, MDword adwHeapSize);
// Reports every block still allocated (DeviceMemoryBlock); frees nothing.
void MMS_MemMgr_Terminate();
// Null when nothing fits (also for a request whose block size would not fit
// 32 bits).
void* MMS_MemMgr_Allocate(MDword adwBytes);
// Zero-filled; null when the product does not fit 32 bits.
void* MMS_MemMgr_Callocate(MDword adwNumber, MDword adwBytes);
// Ignores null, pointers outside the area and pointers that do not start an
// allocated block.
void MMS_MemMgr_Deallocate(void* apBytes);
MDword MMS_MemMgr_BlockSize(const void* apBytes);
// Keeps apOldBytes when its usable size lies within [n, n + 64]; on failure
// answers null and leaves the old block as it was.
void* MMS_MemMgr_Reallocate(void* apOldBytes, MDword adwNewBytes);
// As MMS_MemMgr_Reallocate, but a failure releases the old block too.
void* mms_realloc_or_free(void* apOldBytes, MDword adwNewBytes);
// Free bytes usable by callers, summed over the holes and of the largest
// hole; both take the engine lock (the device layer asks from other tasks).
MDword MMS_MemMgr_TotalAvailableMemory();
MDword MMS_MemMgr_LargestAvailableMemory();
// Bytes of the allocated blocks (heads included), and their highest count
// since the start or the last restart (which sets it to the present count).
MDword MMS_MemMgr_BytesInUse();
MDword MMS_MemMgr_PeakBytesInUse(MBool abRestart);

// Allocator pair of the image codecs (chosen at engine start).
extern void* (*g_fpCodecAllocate)(MDword adwBytes);
extern void (*g_fpCodecDeallocate)(void* pUserBlock);
void* MMS_Codec_Allocate(MDword adwBytes);
void MMS_Codec_Deallocate(void* pUserBlock);

// ---- Object arenas --------------------------------------------------------

typedef u32 Q7_OBJECT_REF;
enum : Q7_OBJECT_REF { Q7_FIRST_OBJECT_REF = 0xFACEFADE, Q7_NO_OBJECT_REF = 0xFFFFFFFF };

struct Q7_OBJECT_HOLDER {
  void* object;
  int userCount;
  Q7_OBJECT_HOLDER* prev;
  Q7_OBJECT_HOLDER* next;
  Q7_OBJECT_REF ref;
};

struct Q7_OBJECT_ARENA {
  ORPHAN_MEM_HEADER memHdr;  // arenaDestructor
  Q7_OBJECT_HOLDER* first;   // newest first
  Q7_OBJECT_REF nextID;
};

Q7_OBJECT_ARENA* Q7_InitialiseObjectArena();
// A new zero-filled object of `size` bytes under the arena's next reference;
// Q7_NO_OBJECT_REF (and a null object) without memory or arena.
Q7_OBJECT_REF Q7_CreateAndInsertObject(Q7_OBJECT_ARENA* pArena, void** pObject, MDword size);
Q7_OBJECT_REF Q7_CreateAndInsertObjectWithId(Q7_OBJECT_ARENA* pArena, void** pObject, MDword size,
                                             Q7_OBJECT_REF ref);
Q7_OBJECT_REF Q7_InsertObjectWithId(Q7_OBJECT_ARENA* pArena, void* object, Q7_OBJECT_REF ref);
// The newest holder with that reference wins.
void* Q7_GetObject(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef);
Q7_OBJECT_HOLDER* Q7_GetObjectHolder(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef);
// The object after pObject (newest first); the newest for a null pObject;
// null after the last or for an object the arena does not hold.
void* Q7_GetNextObject(Q7_OBJECT_ARENA* pArena, const void* pObject);
// Unlinks and releases the holder, not the object.
MBool Q7_RemoveObject(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef);
// The new user count, or -1 when no holder has the reference.
int Q7_AddUser(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef);
int Q7_RemoveUser(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef);
MBool Q7_SetObjectRef(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF oldRef, const void* object, Q7_OBJECT_REF newRef);
// Releases the arena record itself, under the engine lock.
void arenaDestructor(void* pBuffer);

// ---- List nodes -----------------------------------------------------------

struct PP_S_LINK_LIST_NODE {
  PP_S_LINK_LIST_NODE* prev;
  PP_S_LINK_LIST_NODE* next;
  void* pData;
};

PP_S_LINK_LIST_NODE* CreateLLNode();
// apNewNode goes right after apCurNode.
V3_ESTATUS InsertIntoLLNode(PP_S_LINK_LIST_NODE* apCurNode, PP_S_LINK_LIST_NODE* apNewNode);
// Unlinks and releases the node (not its data); the list pointer is the
// caller's when the node was first.
V3_ESTATUS DeleteLLNode(PP_S_LINK_LIST_NODE* apCurNode);
V3_ESTATUS StoreInfoIntoLLNode(PP_S_LINK_LIST_NODE* apLLNode, void* apDocNode);
PP_S_LINK_LIST_NODE* GetNextLLNode(const PP_S_LINK_LIST_NODE* apCurNode);
PP_S_LINK_LIST_NODE* GetPrevLLNode(const PP_S_LINK_LIST_NODE* apCurNode);

// ---- Safe strings and UCS-2 strings ---------------------------------------

// size: bytes, terminator included.
struct MSafeString {
  ORPHAN_MEM_HEADER memHeader;
  MDword size;
  UCS2* pString;
};
struct MSafeData {
  ORPHAN_MEM_HEADER memHeader;
  MDword size;
  MByte* pData;
};

MSafeString* MakeSafeString();
MSafeString* MakeSafeStringFromString(const UCS2* source);
void SafeStringDestructor(void* pBuffer);
void StaticSafeStringDestructor(void* pBuffer);

MDword MMS_GetStringChars(const UCS2* pText);
MWord MMS_GetStringBytes(const UCS2* pText);
int MMS_FindChar(const UCS2* pString, UCS2 ch);
MBool MMS_StringCompare(const UCS2* pString1, const UCS2* pString2);
MBool MMS_StringICompare(const UCS2* pString1, const UCS2* pString2);
UCS2* MMS_AppendString(const UCS2* pString1, const UCS2* pString2);
UCS2* MMS_CreateCopyString(const UCS2* pSrc);
V3_ESTATUS MMS_CreateNullTerminatedString(UCS2** ppDest, const UCS2* pSrc, MDword aChars);
UCS2* CreateString(MDword aChars);
// Decimal text of a signed value into aCapacity code units (12 always do);
// V3_EOutOfMemory, nothing written, when it does not fit.
enum { MMS_SIGNED_WORD_CHARS = 12 };
V3_ESTATUS MMS_SignedWordToString(MInt32 dwValue, UCS2* pString, MDword aCapacity);
UCS2 ConvertCharToLowCase(UCS2 aUcs2Char);
UCS2* ConvertUcs2StrLowCase(UCS2* apUcs2Str);
V3_ESTATUS ConvertUCS2HexToMByte(const UCS2* apStr, MByte* apValue);
UCS2 MMS_DetermineHexCharacter(MDword val);

// ---- 8-bit strings --------------------------------------------------------

MWord MMS_GetByteStringLength(const char* pString);
int MMS_GetCharStringLength(const char* pString);
char* MMS_CreateCopyCharString(const char* pSrc);
// Copies pSrc with its terminator into aCapacity bytes; V3_EOutOfMemory,
// nothing copied, when it does not fit.
V3_ESTATUS STRING_CPY(char* pDest, MDword aCapacity, const char* pSrc);
MBool ByteStrCaseInSenComp(const char* apString1, const char* apString2);

// Widen / narrow uLength units, terminated. With a buffer its capacity (in
// its own units) must hold uLength + 1, else null; without one a new buffer.
UCS2* MMS_Convert8BitStringToUcs2(const MByte* p8BitString, MDword uLength, UCS2* pUcs2String, MDword aCapacity);
MByte* MMS_ConvertUcs2To8BitString(const UCS2* pUcs2String, MDword uLength, MByte* pBuffer, MDword aCapacity);
char* ConvertUcs2ToSigned8BitString(const UCS2* pUcs2String, MDword uLength, char* pBuffer, MDword aCapacity);
UCS2* GetUcs2String(const char* apchString);
// Append up to alSize bytes as code units at *aplUCS2DataSize (a zero byte
// is appended and ends the copy); V3_EOutOfMemory when the next unit would
// pass aCapacity (what fitted stays, the position counts it).
V3_ESTATUS Convert8BitToUCS2AndAppend(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                                      MDword* aplUCS2DataSize, MDword aCapacity);
V3_ESTATUS Convert7BitToUCS2AndAppend(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                                      MDword* aplUCS2DataSize, MDword aCapacity);
// V3_EMatchFound or V3_EMatchNotFound.
V3_ESTATUS CompareUCS2AndCharStr(const UCS2* apDest, const char* apSrc);
V3_ESTATUS CompareCaseInSensitiveStr(const UCS2* apDest, const char* apSrc);
V3_ESTATUS StringNCompare(const UCS2* apDest, const UCS2* apSrc, MDword aChars);

// ---- UTF-8, UTF-16 and byte order -----------------------------------------

// A UTF-8 sequence cut by the end of a chunk. Zero-filled before the first.
struct UTF_8_INFO {
  u16 nNumOfBytesTobeRead;
  u16 nNumOfBytesRead;
  u8 buffer[5];
};
// Byte order and an odd byte left by a chunk. Zero-filled before the first.
struct UTF_16_INFO {
  MBool bEndianChecked;
  MBool bEndianOrder;  // 0 big-endian, 1 little-endian
  u16 nNumOfBytesRead;
  u8 buffer[2];
};

// Encodes alUcs2Size units, each by itself, at byte *aSize of apOutData
// (aCapacity bytes); no terminator. V3_EOutOfMemory when a unit does not
// fit: the units before it stay and *aSize counts them.
V3_ESTATUS ConvertUCS2ToUtf_8(const UCS2* apucs2Data, MDword alUcs2Size, MByte* apOutData, MDword* aSize,
                              MDword aCapacity);
MDword EncIn2ByteUtf(UCS2 aUnit, MByte* apOut);
MDword EncIn3ByteUtf(UCS2 aUnit, MByte* apOut);
// Decodes aSize bytes (a zero byte ends the text) appending units at
// *aplUcs2DataSize of apucs2Data (aCapacity units); a sequence cut by the
// chunk's end waits in apUtfInfo. A malformed sequence (a lead byte without
// its continuation bytes, an overlong form, an encoded surrogate) gives its
// lead byte as its own value and decoding goes on after it; bytes that lead
// nothing (continuations, 0xF0 to 0xFF) give their own value; byte-order
// marks give nothing. V3_EOutOfMemory when a unit does not fit: what fitted
// stays.
V3_ESTATUS ConvertUTF8ToUCS2(const MByte* apInData, MDword aSize, UCS2* apucs2Data, MDword* aplUcs2DataSize,
                             MDword aCapacity, UTF_8_INFO* apUtfInfo);
UCS2 Extract2ByteUTF8(const MByte* apData);
UCS2 Extract3ByteUTF8(const MByte* apData);
// A whole UTF-16 stream: FF FE first means little-endian, FE FF big-endian
// (both skipped), else big-endian. Surrogate units pass as they are. An odd
// last byte gives V3_EInvalidCharacters after the whole units.
V3_ESTATUS ConvertUtf_16ToUCS2(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                               MDword* aplUCS2DataSize, MDword aCapacity);
// The same over chunks: the byte order is decided by the stream's first two
// bytes, an odd byte waits in the state for the next chunk.
V3_ESTATUS ConvertUtf_16ToUCS2_MultipleParts(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                                             MDword* aplUCS2DataSize, MDword aCapacity,
                                             UTF_16_INFO* apUtf16Info);
MBool IsLittleEndian();
void ReadBigEndianDataToHostOrder(MDword numBytes, const MByte* pInputBuff, void* pOutBuff);
void ReadLittleEndianDataToHostOrder(MDword numBytes, const MByte* pInputBuff, void* pOutBuff);
MByte GetLsbByte(u16 aValue);
MByte GetMsbByte(u16 aValue);
MDword GetAbsVal(const void* aEndAdd, const void* aStartAdd);

// ---- Resumable WSP decoding -----------------------------------------------
// Each returns V3_ENoError when the item ended within the chunk, or
// V3_EEndOfBuffer when the bytes ran out first (also for an empty chunk);
// the caller then calls again with the next chunk and the same output and
// counters. The last argument gets the bytes consumed by this call. Before
// an item the counters are 0 and the output pointer null.

// Value accumulates in *aplLen; V3_EIntValNot for a value past 32 bits or
// more than 5 bytes in one call.
V3_ESTATUS DecodeUintVar(const MByte* apStartData, MDword aSize, MDword* aplLen, MDword* apBytesRead);
// Short-integer (one byte, bit 7 cleared) or Long-integer; the value's bytes
// in a new array *pLongInt of *pIntLen bytes. V3_EIntValNot for a length of
// 31 or more.
V3_ESTATUS DecodeIntValue(const MByte* apStartData, MDword aSize, MByte** pLongInt, MDword* apIntByteCount,
                          MDword* pIntLen, MDword* apBytesCopied);
V3_ESTATUS DecodeLongInt(const MByte* apStartData, MDword aSize, MByte** pLongInt, MDword* apIntByteCount,
                         MDword* pIntLen, MDword* apBytesCopied);
// Texts grow in *apOutText and are zero-terminated after every call.
V3_ESTATUS DecodeTextString(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                            MDword* apBytesCopied);
V3_ESTATUS DecodeQuotedString(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                              MDword* apBytesCopied);
V3_ESTATUS DecodeTokenText(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                           MDword* apBytesCopied);
V3_ESTATUS DecodeExtensionMedia(const MByte* apStartData, MDword aSize, MByte** apOutText,
                                MDword* apTextByteCount, MDword* apBytesCopied);
V3_ESTATUS DecodeTextValue(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                           MDword* apBytesCopied);
// Bytes up to and including the first zero byte (*aFlag
// V3_EStringTerminatorFound), or aSize (*aFlag V3_EMimeError).
MDword GetCharCount(const MByte* apData, MDword aSize, V3_ESTATUS* aFlag);

// ---- Dates ----------------------------------------------------------------

// Seconds since 1970 into *aTime; a null time stamp leaves it, a month of 0
// (a null time stamp's) is refused with V3_EBadArgument.
V3_ESTATUS TIM_ConvertDateToSeconds(TIMESTAMP* aTime, const MM_S_TIME_STAMP* apDateTime);
// Fills year to second; type is not touched.
void TIM_ConvertTimeStamp(MM_S_TIME_STAMP* apDateTime, TIMESTAMP aTime);
MBool isLeapYear(MDword year);
