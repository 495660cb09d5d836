// The EMS user-interface layer's ground: its heap, byte and string library,
// resources, locale, software timers, its file store, its settings records,
// and the SMS TPDU codec with the GSM 7-bit alphabet. Everything runs on the
// caller's task; nothing here blocks.
#pragma once

#include <cstddef>

#include "rtkgener.h"

typedef u8 MBool;
typedef u8 MByte;
typedef u32 MDword;
typedef unsigned int MUint;
typedef u16 UCS2;

// Status of every operation of the layer.
enum ESTATUS : u8 {
  ENoError = 0,
  EOutOfMemory = 1,
  ENullsForbidden = 2,
  EBadCommand = 5,
  EUnableToParseTagStream = 4,
  EInvalidDataType = 11,
  EBadPDU = 15,
  ENotEnoughSpace = 16,
  EBadArgument = 17,
  EInvalidObject = 22,
  ENoMoreSlots = 18,
  EFileNotFound = 19,
  EInvalidArgument = 29,
  EInvalidCharacters = 30,
  EUnknownError = 31,
  EFSReadError = 57,
  EFSWriteError = 58,
  ECriticalError = 61,
  ENotSupported = 62,
  EFSEraseError = 65,
  EAsyncPending = 69,
  EErrorDialogDismissed = 70,
  ENotEnoughSpaceForSMS = 72,
  EClientTerminated = 73,
  EFSCorrupt = 75,
  EInvalidMailbox = 77,
  EInvalidMediaType = 78,
  ESendSMSFail = 79,
  EUpdateLogoFailed = 80,
  EUpdateRingToneFailed = 81,
  EInvalidState = 82,
};

// Client events of the layer that this ground posts or receives.
enum : u8 { EBNX_ClientEvent = 44, EBNX_OpCompleteSuccess = 63, EBNX_OpCompleteFail = 64 };
enum : u8 { EBNX_Type_CompleteMessage = 15 };

// Records that may live in the UI heap, whose blocks are 4-byte aligned as on
// the target, keep the target's 4-byte alignment (pointers included).
#pragma pack(push, 4)

// ---- Heap -------------------------------------------------------------------
enum : u32 { MEMMGR_MAX_AREA = 65536, MEMMGR_MAX_REQUEST = 65000, MEMMGR_HEADER = 4 };

MBool MemMgr_Initialise(void* area, u32 size);
void* MemMgr_Allocate(u32 n);
void MemMgr_Deallocate(void* p);
void* MemMgr_Reallocate(void* p, u32 n);
u32 MemMgr_BlockSize(const void* p);
u32 MemMgr_BytesInHoles();
u32 MemMgr_BytesInBlocks();
u32 MemMgr_TotalAvailableMemory();
u32 MemMgr_LargestAvailableMemory();
u16 MemMgr_HoleCount();
u16 MemMgr_BlockCount();
void MemMgr_Terminate();

// ---- Bytes and strings ------------------------------------------------------
void MEM_SET(void* p, MByte value, u32 n);
void MEM_CPY(void* dst, const void* src, u32 n);
void MEM_MOV(void* dst, const void* src, u32 n);
u32 MEM_CMP(const void* a, const void* b, u32 n);

u16 GetStringChars(const UCS2* s);
u16 DetermineStringLength(const UCS2* s, u16 n);
UCS2* CreateCopyString(const UCS2* s);
MBool CreateNullTerminatedString(UCS2** out, const UCS2* s, u16 n);
UCS2* AppendString(const UCS2* a, const UCS2* b);
UCS2* AppendNumberInBrackets(const UCS2* s, u16 n);
MBool StringCompare(const UCS2* a, const UCS2* b);
u32 FindChar(const UCS2* s, UCS2 ch);
MBool IsADigit(UCS2 ch);
// out holds at least 12 characters.
MBool SignedWordToString(s32 v, UCS2* out);
MBool StringToUnsignedInteger(const UCS2* s, u16 n, u16* out);
MBool StringToSignedWord(const UCS2* s, u16 n, u32* out);
MBool StringToFloatingPoint(const UCS2* s, u16 n, double* out);
u32 ConvertStringTo16Bit(const MByte* bytes, u16 n, UCS2** out);
void Convert8BitStringToUcs2(const MByte* bytes, u16 n, UCS2* dst);
MByte* ConvertUcs2To8BitString(const UCS2* s, u16 n, MByte* dst);
MByte* Convert8BitPhoneStrToSemiOctet(const MByte* digits, MByte* dst, u16* len);
u16 GetByteStringLength(const MByte* s);
u16 BinaryToUnsignedInteger(const MByte* bytes, u16 n);
u32 BinaryToUnsignedDword(const MByte* bytes, u16 n);
UCS2 DetermineHexCharacter(u32 n);
// Templates with "%d" replaced by the numbers; out holds 64 characters.
void FormatOutputString1(UCS2* out, const UCS2* format, s32 value);
void FormatOutputString2(UCS2* out, const UCS2* format, s32 first, s32 second);

// ---- Resources, locale, timers ----------------------------------------------
enum : u8 { SLUT_SIZE = 81, GLYPH_COUNT = 16, GLYPH_RECORD = 11 };
extern const u16 SLUT[SLUT_SIZE];
extern const MByte GlyphResources[GLYPH_COUNT][GLYPH_RECORD];

// A picture record laid out like a tag's animation parameters.
struct ANIM {
  MByte AnimNo;
  MByte frames;
  MByte bitsPerPixel;
  MByte HSizePixels;
  MByte VSizePixels;
  MByte repeatCnt;
  u16 Duration;
  const MByte* AnimData;
  u32 DataLength;
  u32 Zero;
};
// A tag's sound parameters.
struct SOUND {
  MByte SoundNo;
  const void* pNoteMelody;
  const MByte* iMelodyData;
  u16 iMelodyLength;
  u16 PolyLength;
  const MByte* pPolyData;
};
extern const ANIM MusicNote, InvalidMusicNote, vCard, vCal, blobAnim;

const UCS2* GetResourceString(u32 id);
const UCS2* GetErrorString(u32 code);
const MByte* GetGlyph(u32 n);

u16 Locale_GetCode(u32 i);
const MByte* Locale_GetMnemonic(u32 i);
MByte Locale_CurrentIndex();

enum : u8 { TM_TIMERS = 10 };
struct TIME_STAMP {
  u16 year;
  MByte month, day, hour, minute, second;
};
u16 TM_CreateTimer(u32 period, MBool periodic);
void TM_KillTimer(u16 handle);
u16 TM_CheckTimers();
MBool isLeapYear(u32 year);  // the MMS engine's, shared
void TM_ConvertTimeStamp(TIME_STAMP* out, u32 seconds);

// Device hooks answered inside the layer with fixed results.
void DeviceGetCurrentLanguage(MByte* out);
MBool DeviceSetTextEntryMode(u32 mode);
MBool DeviceEnableNumericOnlyEntry();
MBool DeviceUpdateRingToneNotes(const MByte* data, u32 length);
u32 DeviceGetGSMVersion();
u32 DeviceGetNextMsgRef();
u32 DeviceGetKeyTimerInterval();
UCS2 DeviceGetNextChar(UCS2 key, u32 tap);
const MByte* DeviceGetGlyph(u32 n);
const UCS2* DeviceGetResourceString(u32 id);
u32 DevicePredTextInitialise();
u32 DevicePredTextSetMaxCandidatesLength(u32 n);
u32 DevicePredTextSetMaxCandidates(u32 n);
u32 DevicePredTextGetWord(UCS2* out, u32 n);
u32 DevicePredTextGetNextPrev(MBool next);
u32 DevicePredTextIsRecognisedWord(const UCS2* word);
MBool ReadMemory(void* base, u32 size);
MBool PersistMemory(void* base, u32 size);
MBool DeviceReadMemory(void* base, u32 size);
MBool DevicePersistMemory(void* base, u32 size);
MBool EraseMemory();
MBool DeviceEraseMemory();
MBool DevicePhoneBookFindFirstNumber(UCS2* out, u32 n);
MBool DevicePhoneBookFindFirstName(UCS2* out, u32 n);
MBool DeviceLaunchPhoneBook();
MBool DevicePhoneBookFindNext(UCS2* out, u32 n);
u32 DeviceCopyFromClipboard(UCS2* out, u32 n);
u32 DeviceQueryClipboard();
u32 DeviceCopyToClipboard(const UCS2* text, u32 n);
void DeviceDisableNumericOnlyEntry();
void DeviceEnableUpperCaseEntry();
void DeviceSetNewMessageIndication(MBool on);
void DeviceReleaseDisplay();
void DeviceRequestDisplay();
void DevicePlayNote(u32 note);
void DeviceCancelNote();
struct SoftkeyAttr;
void DeviceDrawSoftKey(const SoftkeyAttr* attr);
void DeviceSetSoftKeyState(const SoftkeyAttr* attr, MBool enabled);
void DevicePredTextRelease();
void DeviceNotify(const void* record);
void DL_DrawOldMessageScrollBar();
void DeviceDashRegion(const void* region);
void DeviceFocusChange(MBool focus);

// ---- File store -------------------------------------------------------------
enum : u32 {
  FS_SLOTS = 64,
  FS_SLOT_SIZE = 24,
  FS_HEADER_SIZE = 16 + FS_SLOTS * FS_SLOT_SIZE,  // 1,552
  FS_MEDIA_DESCRIPTOR = 20,
  FS_PURGE_AGE = 86400,
};
enum : MByte {
  FS_TYPE_FREE = 0,
  FS_TYPE_SETTINGS = 1,
  FS_TYPE_PERSONAL = 2,
  FS_TYPE_SMS = 3,
  FS_TYPE_PICTURE = 5,
  FS_TYPE_MELODY = 6,
  FS_TYPE_ANIMATION = 7,
};
enum : MByte { FS_FLAG_INCOMPLETE = 1, FS_FLAG_UNREAD = 2, FS_FLAG_NOT_SENT = 4 };
enum : MByte { FS_KIND_SINGLE = 3, FS_KIND_SEGMENT = 4 };
enum : MByte { FS_IDLE = 0, FS_READING = 1, FS_WRITING = 2, FS_ERASING = 3 };

// A file's description and key, and an entry of the lists.
struct FileInfo {
  MByte Type;
  MByte Match;  // bit 0: kind and reference; bit 1: also sequence and total
  MByte Flags;
  MByte Kind;
  u16 Reference;
  MByte Sequence;
  MByte Total;
  u32 Time;
  u32 Size;
  MByte* pData;  // owned by the record once retrieved
  MByte Mailbox;
  MByte Extra;
};
extern FileInfo gFileInfo;
void FS_ResetFileInfo();

ESTATUS FS_Initialise(void* base, u32 size, u32 reserved);
ESTATUS FS_ReadFlash();
ESTATUS FS_WriteFlash();
ESTATUS FS_EraseFlash(MBool force);
ESTATUS FS_Terminate();
ESTATUS FS_Blank();
MByte FS_InProgress();
u32 FS_Checksum();

ESTATUS FS_StoreFile(FileInfo* info);
ESTATUS FS_RetrieveFile(FileInfo* info);
ESTATUS FS_DeleteFile(FileInfo* info);
ESTATUS FS_FindFile(FileInfo* info, u16* slot);
ESTATUS FS_FindFreeSlot(u16* slot);
ESTATUS FS_FlagComplete(FileInfo* info);
ESTATUS FS_Defragment();
ESTATUS FS_DeleteAllSMSParts(FileInfo* info);
ESTATUS FS_Purge();
u16 FS_NewMessageReference();
ESTATUS FS_SetFileRead(FileInfo* info, MBool read);
MBool FS_GetFileRead(FileInfo* info);
ESTATUS FS_ListFiles(MByte type, MByte mode, u16* count, FileInfo** list);
u16 FS_HowManyFiles(MByte type, MByte mode);
ESTATUS FS_ListSMS(MByte mailbox, u16* count, FileInfo** list);
ESTATUS FS_ListSMSByAge(MByte mailbox, u16* count, FileInfo** list);
ESTATUS FS_SetFileInfo(FileInfo* info, u16 slot);
void FS_FreeFileInfo(FileInfo* list, u16 count, MBool freeList);
// Header words, for the client and tests.
u32 FS_FreeBytes();
u32 FS_ContiguousBytes();
u32 FS_NextOffset();

ESTATUS FS_StoreNewMedia(MByte type, MByte extra, const void* descriptor);
ESTATUS FS_ReplaceMedia(FileInfo* info, const void* descriptor);
ESTATUS FS_RetrieveMedia(FileInfo* info, void* descriptor);
ESTATUS FS_DeleteMedia(FileInfo* info);
ESTATUS FS_DeleteAllMedia();
MBool FS_HasSpaceForMedia(MByte type, const void* descriptor);

u16 FS_CountUnreadEMSMessages();
u16 FS_CountReadEMSMessages();
ESTATUS FS_ListAllEMSMessages(u16* count, FileInfo** list);
ESTATUS FS_GetFileLocation(FileInfo* info, u8* location);
ESTATUS FS_MessageCountByLocation(u8 location, u16* count);
ESTATUS FS_ListEMSMessagesByDateTime(u16* count, FileInfo** list, u8 location);
ESTATUS FS_SetReadIndicator(FileInfo* info, MBool read);
MBool FS_GetReadIndicator(FileInfo* info);
ESTATUS FS_SetSentIndicator(FileInfo* info, MBool sent);
MBool FS_GetSentIndicator(FileInfo* info);
u16 FS_GetSMSCNumber(FileInfo* info, UCS2* buf, u16 n);
u16 FS_GetPhoneNumber(FileInfo* info, UCS2* buf, u16 n);
ESTATUS FS_GetTimeStamp(FileInfo* info, u32* time);
u16 FS_CountMediaObjectsByType(MByte type);
ESTATUS FS_ListMediaObjectsByType(MByte type, u16* count, FileInfo** list);
ESTATUS FS_WriteMediaObject(FileInfo* info);
ESTATUS FS_ReadMediaObject(FileInfo* info);
ESTATUS FS_DeleteMediaObject(FileInfo* info);
ESTATUS FS_DeleteAllMediaObjects(FileInfo* list, u16 n);
void FS_ReleaseFileInfo(FileInfo* list);
MBool FS_SetDestinationNumber(FileInfo* info, const UCS2* number);

// ---- Settings records -------------------------------------------------------
enum : u32 {
  INI_OWN_NUMBER = 31,
  INI_RESERVED = 32,
  INI_SERVERS = 10,
  INI_SERVER_ENTRY = 13,
  INI_RECORD = 4 + 2 + INI_OWN_NUMBER + INI_RESERVED + 2 + 2 + INI_SERVERS * INI_SERVER_ENTRY,  // 203
  PI_FORENAME = 16,
  PI_SURNAME = 26,
  PI_HOUSE = 5,
  PI_POSTCODE = 11,
  PI_RECORD = PI_FORENAME + PI_SURNAME + PI_HOUSE + PI_POSTCODE,  // 58
  SMS_ADDRESS = 12,
};

ESTATUS IniSettings_Initialise();
ESTATUS IniSettings_Terminate();
ESTATUS IniSettings_Read();
ESTATUS IniSettings_Write();
void IniSettings_SetDefault();
u32 IniSettings_SystemFlags();
void IniSettings_SetSystemFlags(u32 flags);
u16 IniSettings_MessageReference();
const MByte* IniSettings_PhoneNumber();
u16 IniSettings_LocaleCode();
void IniSettings_SetLocaleCode(u16 code);
u16 IniSettings_NumberOfServers();
u16 IniSettings_AddServer(const MByte* address);
MBool IniSettings_DeleteServer(u16 index);
const MByte* IniSettings_GetServerNumber(u16 index);
u16 IniSettings_GetServerIndex(const MByte* address);
MBool CompareSMSAddresses(const MByte* a, const MByte* b);

ESTATUS PISettings_Initialise();
ESTATUS PISettings_Terminate();
ESTATUS PISettings_Read();
ESTATUS PISettings_Write();
void PISettings_SetDefault();
const MByte* PISettings_Forename();
const MByte* PISettings_Surname();
const MByte* PISettings_HouseNumber();
const MByte* PISettings_PostCode();
MBool PISettings_SetForename(const UCS2* s);
MBool PISettings_SetSurname(const UCS2* s);
MBool PISettings_SetHouseNumber(const UCS2* s);
MBool PISettings_SetPostCode(const UCS2* s);

// ---- SMS TPDUs and the GSM 7-bit alphabet -----------------------------------
enum : u32 { SMS_ADDR_BYTES = 10, SMS_USER_DATA = 140, SMS_PACKET_SIZE = 176, SMS_SCTS = 7 };

struct SERVICE_CENTER_ADDRESS {
  MByte iAddressLen;
  MByte iAddressType;
  MByte iAddress[SMS_ADDR_BYTES];
};
struct TPDU {
  MByte iHeaderByte1;
  MByte iMessRef;
  MByte iOrigAddrLen;
  MByte iOrigAddrType;
  MByte iOrigAddr[SMS_ADDR_BYTES];
  MByte iPID;
  MByte iDCS;
  MByte iSCTimeStamp[SMS_SCTS];
  MByte iUserDataLength;
  MByte iUserData[SMS_USER_DATA];
};
struct SMS_PACKET {
  SERVICE_CENTER_ADDRESS SCAddr;
  TPDU TPDUData;
};
struct SMS_PACKET_LIST {
  SMS_PACKET SmsPacket;
  SMS_PACKET_LIST* next;
};

// First-octet fields.
enum : MByte { TP_MTI_MASK = 0x03, TP_MTI_DELIVER = 0, TP_MTI_SUBMIT = 1, TP_VPF_SHIFT = 3, TP_UDHI = 0x40 };
enum : MByte { TP_VPF_NONE = 0, TP_VPF_ENHANCED = 1, TP_VPF_RELATIVE = 2, TP_VPF_ABSOLUTE = 3 };

void InitialiseSMS_PACKET(SMS_PACKET* p);
void FreeSMS_PACKET_LIST(SMS_PACKET_LIST* list);
// The packet as it is kept in a file (176 bytes, field order).
void SMS_PACKET_Encode(const SMS_PACKET* p, MByte out[SMS_PACKET_SIZE]);
void SMS_PACKET_Decode(const MByte in[SMS_PACKET_SIZE], SMS_PACKET* p);

ESTATUS SmsToBytestream(const SMS_PACKET* p, MBool withSCA, MByte** out, MByte* length);
// raw[0]: service-centre address (length byte first) or null; raw[1]: TPDU.
// rawLen gives the bytes behind each pointer.
ESTATUS GetSMSInfo(const MByte* const raw[2], const u32 rawLen[2], SMS_PACKET* p);
ESTATUS BytestreamToSms(const MByte* bytes, u32 length, MBool withSCA, SMS_PACKET* p);
ESTATUS PDU_ASM_StoreSMSPacket(const MByte* const raw[2], const u32 rawLen[2], MByte box);
void GetConcatInfo(const MByte* elements, MByte udhl, FileInfo* info);

MBool IsGSM7Char(UCS2 c, MByte* escaped, MByte* code);
MBool IsTextGSM7(const UCS2* text, MUint n);
MUint FindSeptetsInText(const UCS2* text, MUint n);
UCS2 GetGSM7Char(MByte code, MByte* escapeState);
MUint PackSevenBitsToEight(MByte* dst, const UCS2* text, MUint headerBytes, MUint n);
MUint PackUCS2ToEight(MByte* dst, const UCS2* text, MUint n);
MUint UnPack7BitToUCS2(const MByte* src, UCS2** dst, MUint headerBytes, MUint septets);
MUint UnPack8BitToUCS2(const MByte* src, UCS2** dst, MUint headerBytes, MUint n);
MUint UnPack16BitToUCS2(const MByte* src, UCS2** dst, MUint headerBytes, MUint n);
MUint UnPack7BitTo8Bit(const MByte* src, MByte* dst, MUint headerBytes, MUint septets);
MUint utilGetBits(const MByte* buf, MUint bitPos, MUint n);
void utilSetBits(MByte* buf, MUint bitPos, MUint n, MUint value);
MUint NumBytesForNumSeptets(MUint septets, MUint headerBytes);
MUint NumSeptetsInNumBytes(MUint bytes);
ESTATUS UDHIEICheck(const MByte* elements, MUint udhl);
MUint AddressByteCopyLen(MUint digits);
MByte swapNibbles(MByte b);
const MByte* FindTagInfo(const MByte* elements, MUint udhl, MByte iei);
ESTATUS GetASCDecItem(const UCS2* chars, MUint n, MUint* value);

extern const UCS2 GSMLookup[128];
extern const UCS2 GSMLookup2[128];
extern const MByte GSMLookup3[96];

// ---- EMS tag model ----------------------------------------------------------
// Information elements of the user-data header that the layer reads and writes.
enum : MByte {
  IEI_CONCAT8 = 0x00,
  IEI_CONCAT16 = 0x08,
  IEI_TEXTFORMAT = 0x0A,
  IEI_PREDEFSOUND = 0x0B,
  IEI_USERSOUND = 0x0C,
  IEI_PREDEFANIM = 0x0D,
  IEI_LARGEANIM = 0x0E,
  IEI_SMALLANIM = 0x0F,
  IEI_LARGEPIC = 0x10,
  IEI_SMALLPIC = 0x11,
  IEI_VARPIC = 0x12,
  IEI_UPI = 0x13,
  IEI_EXTOBJ = 0x14,
  IEI_REUSEOBJ = 0x15,
  IEI_COMPRESSION = 0x16,
  IEI_ODI = 0x17,
  IEI_NONE = 0xFF,
};
// Extended-object types.
enum : MByte {
  EO_PREDEFSOUND = 0,
  EO_IMELODY = 1,
  EO_BITMAP1 = 2,
  EO_BITMAP2 = 3,
  EO_BITMAP6 = 4,
  EO_PREDEFANIM = 5,
  EO_ANIM1 = 6,
  EO_ANIM2 = 7,
  EO_ANIM6 = 8,
  EO_VCARD = 9,
  EO_VCALENDAR = 0x0A,
  EO_POLYPHONIC = 0x58,
};
// What a tag is to the user interface.
enum : MByte {
  BT_PREDEFSOUND = 1,
  BT_PREDEFANIM = 2,
  BT_BUILTINPIC = 3,
  BT_PICTURE = 4,
  BT_ANIMATION = 5,
  BT_USERSOUND = 6,
  BT_TEXT = 7,
  BT_VCARD = 8,
  BT_VCALENDAR = 9,
  BT_BINARY = 10,
  BT_NONE = 255,
};
enum : MByte { CD_ODI = 0x01, CD_UPI = 0x02 };
enum : MByte { FMT_DEFAULT = 3, FMT_ALIGN_MASK = 3, FMT_BOLD = 0x10, FMT_ITALIC = 0x20, FMT_UNDERLINE = 0x40 };
enum : MByte { ST_TEXT = 0, ST_ENDTEXT = 5 };
enum : MUint { EMS_MAX_SEGMENTS = 255 };

struct FTEXT {
  MByte boLineBreak;
  u16 Length;  // PDU form: characters covered; editor form: characters held
  MByte Format;
  UCS2* pData;  // editor form: the run's characters
};
struct BINDATA {
  MByte* BlobData;
  u16 BlobLength;
};
// A tag's parameters by its kind.
union TagParams {
  FTEXT FText;
  SOUND Sound;
  ANIM Anim;
  BINDATA Bin;
};
// One tag; a tag owns its data buffers (predefined objects excepted).
struct TInfo {
  MByte Type;
  MByte ExtendedType;
  MByte BaseType;
  MByte SubType;
  MByte ControlData;
  MByte ExtraControl;
  u16 Position;
  u16 Length;  // extended-object data length
  MByte ObjectRefNo;
  u32 ChkSum;
  TagParams u;
  TInfo* next;
  TInfo* prev;
};
// One message: PDU form (text plus ranges) or editor form (runs).
struct EMSTagOps {
  TInfo* EMSInfoList;
  MByte UPIPresent;
  UCS2* VanillaText;
  u16 VTextLen;
  u16 ParagraphCount;
  MByte VTextEncoding;  // 1 UCS-2, 0 GSM 7-bit
  MByte boEditorFormat;
  EMSTagOps* next;
};
extern EMSTagOps gHeadTOp;

// Predefined objects of the device.
typedef MByte OBJECTTYPE;
enum : OBJECTTYPE { OBJ_SOUND = 1, OBJ_ANIM = 2 };
typedef MByte MELODY_FORMAT;
enum : MELODY_FORMAT { EMelodyNone = 0, EMelodyNoteFormat = 1, EMelodyiMelody = 2, EMelodyPoly = 3 };
struct MUSOUND {
  MELODY_FORMAT format;
  MDword length;
  const MByte* data;
};
struct MUANIM {
  MByte frames;
  MByte bitsPerPixel;
  MByte width;
  MByte height;
  u16 duration;
  const MByte* data;
};
union MEDIADATA {
  MUSOUND sound;
  MUANIM anim;
};
enum EDataCodingScheme : MByte { EUnicode = 0, EGsm7 = 1, EAuto = 2 };

// Built-in media: the animation shown for an unknown predefined one, and the
// note description of a sound the device does not supply (one rest, end).
extern const MByte NotDefinedAnimation[128];
extern const MByte Pause[4];

TInfo* CreateTInfo();
void DestroyTInfo(TInfo* tag);
void DestroyTList(TInfo* head);
void InsertTagIntoList(TInfo* tag, EMSTagOps* ops);
MBool RemoveTagFromList(TInfo* tag, EMSTagOps* ops);
void ResetEMSTagOps(EMSTagOps* ops);
void DestroyEMSTagOps(EMSTagOps* ops);
MBool IsUPIMessage(const EMSTagOps* ops);
MBool IsODIMessage(const EMSTagOps* ops);
MByte DecodeDCS(MByte dcs);
// Characters that `septets` septets of text take (text holds `chars`);
// septets past the text count one character each.
MUint ConvertGSM7length(const UCS2* text, MUint chars, MUint septets);
// Bytes of a picture: frames x ceil(w x h x bpp / 8).
u32 PictureSize(MUint frames, MUint w, MUint h, MUint bpp);
// A copy of an extended object into `to` (data copied).
ESTATUS CloneEOTag(const TInfo* from, TInfo* to);

// Received segments (in sequence) into gHeadTOp.
ESTATUS EMSParser_ParseFromPDUArray(SMS_PACKET** packets, MUint count, EMSTagOps** out);
ESTATUS EMSParser(SMS_PACKET** packets, MUint count, EMSTagOps** out);

// LZSS streams; -1 for a malformed stream (nothing to use of it).
int LZSSExpand(const MByte* src, MByte* dst, int srcLen, MBool write);
int LZSSCompress(const MByte* src, MByte* dst, int srcLen, MBool write);
ESTATUS TagParser_AddImpliedMediaTags(EMSTagOps* ops);

// ---- Formatted-text tag manager ---------------------------------------------
// Where the editor's cursor stands: a tag (null: before the first) and, on a
// run, the index of the character.
struct TMCursor {
  TInfo* tag;
  u16 index;
};
// What an edit needs of the editor: its message, cursor, the format of the
// characters typed and the paragraph's alignment.
struct TMEditor {
  EMSTagOps* ops;
  TMCursor cursor;
  MByte format;
  MByte alignment;
  MBool editMode;
};

MByte TagAccessor_GetBaseType(const TInfo* tag);
MBool TagAccessor_IsFormattedTextTag(const TInfo* tag);
MBool TagAccessor_IsVisualTag(const TInfo* tag);
MBool TagAccessor_IsAuralTag(const TInfo* tag);
MBool TagAccessor_IsFocusableTag(const TInfo* tag);
MBool TagAccessor_IsExtractableTag(const TInfo* tag);
MByte TagAccessor_GetTextAlignment(const TInfo* tag);
void TagAccessor_SetTextAlignment(TInfo* tag, MByte alignment);

ESTATUS TagManager_PostParse(EMSTagOps* ops);
ESTATUS TagManager_PrePack(EMSTagOps* ops);
ESTATUS TagManager_ConvertToViewerEditorMode(EMSTagOps* ops);
ESTATUS TagManager_ConvertToPDUMode(EMSTagOps* ops);

ESTATUS TagManager_InsertCharacter(TMEditor* ed, UCS2 ch);
ESTATUS TagManager_ReplaceCharacter(TMEditor* ed, UCS2 ch);
ESTATUS TagManager_Backspace(TMEditor* ed);
ESTATUS TagManager_InsertMedia(TMEditor* ed, TInfo* tag);
ESTATUS TagManager_DeleteTextTags(TMEditor* ed, TMCursor start, TMCursor end, TMCursor* newCursor);
MBool TagManager_Forward(TMEditor* ed);
MBool TagManager_Backward(TMEditor* ed);

TInfo* TagManager_CreateFormattedTextTag(const UCS2* chars, MUint n, MByte format);
ESTATUS TagManager_SplitFormattedTextTag(EMSTagOps* ops, TInfo* tag, MUint index);
ESTATUS TagManager_MergeFormattedTextTags(EMSTagOps* ops, TInfo* run);
void TagManager_InsertTagIntoList(EMSTagOps* ops, TInfo* after, TInfo* tag);
void TagManager_RemoveTagFromList(TInfo* tag, EMSTagOps* ops, MBool destroy);
MBool TagManager_IsTagInList(const EMSTagOps* ops, const TInfo* tag);
MByte TagManager_GetAlignment(const TMEditor* ed, const TInfo* tag);
void TagManager_PropagateAlignment(TInfo* run, MByte alignment);
MUint CountBaseTypes(const EMSTagOps* ops, MByte base);
MBool TagAccessor_IsAuralOrVisualTag(const TInfo* tag);
MBool TagAccessor_IsSoundNumberValid(MUint n);
TInfo* TagManager_GetNextFormattedTextTag(TInfo* tag);
TInfo* TagManager_GetPrevFormattedTextTag(TInfo* tag);
MBool TagManager_IsLastCharacter(const TMCursor* cursor);
MBool TagManager_IsLineBreakCharacter(UCS2 ch);
ESTATUS TagManager_InsertCharBefore(TInfo* run, MUint index, UCS2 ch);
// Removes character `index` of a run (a run left empty goes); a line break
// ending the run ends its paragraph no more.
ESTATUS TagManager_DeleteCharacter(EMSTagOps* ops, TInfo* run, MUint index);
// Objects that must not be forwarded leave the message.
void TagManager_RemoveODIMedia(EMSTagOps* ops);
void TagManager_ColocateAndSeparateMedia(EMSTagOps* ops);
// Objects that are user prompts, in list order.
TInfo* TagManager_GetFirstUPITag(const EMSTagOps* ops);
TInfo* TagManager_GetNextUPITag(const TInfo* tag);
// A formatting range's end (Position + Length); an end at or before the
// start gives length 0.
u16 TagManager_GetFormattingEndPosition(const TInfo* range);
void TagManager_SetFormattingEndPosition(TInfo* range, u16 end);

// ---- EMS packer ---------------------------------------------------------------
// The message as SMS-SUBMIT segments (*out, freed with FreeSMS_PACKET_LIST);
// the message itself is not changed. More than 255 segments: ENotEnoughSpace.
ESTATUS EMS_Packer(EMSTagOps* ops, SMS_PACKET_LIST** out, MUint unused);
ESTATUS EMS_PackWithForwarding(EMSTagOps* ops, SMS_PACKET_LIST** out, MBool includeProtected, MUint unused);
MUint GetTagSize(const TInfo* tag);
MUint CalcBytesForText(const UCS2* text, MUint chars, MBool ucs2, MUint headerBytes);
MUint FindFittingChars(const UCS2* text, MUint maxChars, MUint headerBytes, MBool ucs2);
MUint ConvertToGSM7length(const UCS2* text, MUint chars, MBool ucs2);
// Whether a message in PDU form (its alphabet in VTextEncoding) with an
// extended-object stream of eoBytes needs concatenation.
MBool IsConcatenationRequired(const EMSTagOps* ops, MUint eoBytes);
// Whether an element of the stream may start after `used` header and text
// bytes of a segment of `limit` bytes.
MBool IsSpaceForEOHeader(MUint used, MByte iei, MUint limit);
MByte FindEMSIEI(TInfo* tag, MBool preferBasic);
MBool IsR4Tag(const TInfo* tag, MByte* iei);
MUint SetConcatTag(MByte* dst, MUint ref, MUint seq, MBool ref16);
EMSTagOps* MakeTagListCopy(const EMSTagOps* ops);
void DestroyTagListCopy(EMSTagOps* copy);

// Fixed answers of the layer: most predefined sounds, animations, vCards and
// vCalendars in one message.
MUint DeviceGetMaxPredefSounds();
MUint DeviceGetMaxPredefAnimations();
u8 DeviceGetMaxVcard();
u8 DeviceGetMaxVcalendar();

#pragma pack(pop)
