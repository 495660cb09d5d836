// Text entry: the predictive-text kit's entries.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

struct st_T9FieldInfo;
// A request of the kit to the system (through the field's T9HandleRequest).
typedef struct st_T9Request {
  u16 mType;  // 1 time-out, 2 symbol, 8 associated words, 11 user-word check
  union {
    struct { u16 mTimerType, mTimerID; } sSetTimeout;
    struct { u16 mKeyId, sSymbol; } sGetSymbol;
    struct { const u16* psUdbCandidateWord; u32 nUdbCandidateWordLen; } sUDBWordEntry;
  } data;
} T9Request;
// The user word database header; the data area follows it.
typedef struct st_T9UdbInfo {
  u16 wDataSize, wDataCheck, wUpdateCounter, wSymbolClass, wAddWordCount, wAddDataAreaLen,
      wReorderWordCount, wLastDelCutOffFreq, wReorderDataAreaLen;
} T9UdbInfo;
typedef struct st_T9MdbInfo {
  u32 bStateBits, nMdbFence;
  // From *pp_Index, the next word of the wanted length (*pp_Len in; mode 1
  // exactly, 2 at least) into pp_Word (at most vp_Max); its length and the
  // index after it come back; 0 found, 1 none.
  u16 (*T9ReadMdbData)(st_T9FieldInfo* pp_Field, u32* pp_Index, u16* pp_Word, u32 vp_Max, u32* pp_Len, u32 vp_Mode);
} T9MdbInfo;
enum : u32 { T9_PRIVATE_SIZE = 96 };
// The kit's field record (zero it before use), filled by whoever allocates
// it (the glue for the text fields and the pinyin field). nLdbNum is the
// field's language database (low byte language, second byte sub-language).
typedef struct st_T9FieldInfo {
  u16* psTxtBuf;  // 2 x nBufLenMax + 10 bytes
  u8* paAuxBuf;   // nBufLenMax + 5 bytes
  u32 nBufLenMax, nBufLen, nCursor, nWordLen, nComplLen, nObjNum;
  u32 nLdbNum;
  u16 wSymbolClass;  // 15 Unicode, 37 GSM, 1 Latin-1
  u32 nUdbFence, nTotObjCnt;
  T9UdbInfo* pUdbInfo;
  T9MdbInfo MdbInfo;
  u32 dwStateBits;  // bit 0 shift, bit 1 caps lock
  u32 dwAutoHelpTypes;
  void* uLangData;  // T9AuxChineseInfo for language byte 4
  u8 T9Private[T9_PRIVATE_SIZE];
  void* pOEMPrivate;
  u32 dwReserved;
  u16 (*T9HandleRequest)(st_T9FieldInfo* pp_Field, T9Request* pp_Request);
  const void* T9ReadLdbData;
  u16 (*T9ConvertChar)(st_T9FieldInfo* pp_Field, u16* pp_Char);
} T9FieldInfo;
// The Chinese record of a field (uLangData for language byte 4). A
// character's spellings (event 0x41) land in pbSpellBuf: letters and
// one-byte codes from 0x80, separated by spaces, ended by 0.
typedef struct st_T9AuxChineseInfo {
  u8* pbKeyBuf;
  u32 nKeyBufLenMax, nKeyBufLen;
  u16* pwSelectPage;
  u8* pbAuxSelectBuf;  // non-zero where the page holds a candidate
  u32 nSelectPageMax, nSelectPageLen, nSelectPageNum;
  u8 bToneCode;   // 0 none, 1..5
  u8 bSpellCode;  // current spelling, from 1
  u16 wChineseState;  // bit 0: further candidate pages
  u8* pbSpellBuf;     // spellings separated by spaces, ended by 0
  u32 nSpellBufLenMax;
  u16 wComponent;
  const u16* pwRelatedComponents;
  u8 bNumCompStrokes;
  u16 wFirstComponent, wLastComponent;
  u32 nDymCtxtFence, nDymCtxtSearchDepth;
  u8 bPhraseCompFence, bPhraseCompLen;
  u16 wPhraseCompCursor;
  T9UdbInfo* pCUdbInfo;
  void* pCUdbCurrentEntry;
  void* pCUdbLast;
  T9UdbInfo* pCAUdbInfo;
  u16* pwCAUdbBuffer;
  u32 nCAUdbFence;
  u16* pbAcronymBuf;
  u32 nAcronymBufLen, nAcronymBufLenMax;
  u16* pbPhraseBuf;
  u32 nPhraseBufLenMax, nPhraseBufLen;
  u16 wDatabaseFormat;
  u8 bLdbModuleFlag, bSpellMatchFromLdb, bSpellMatchFromCUdb;
  u32 nCUdbSelectedPhraseNum;
  u8* pT9Private;
  void* pOEMPrivate;
  const void* upDatabase;
} T9AuxChineseInfo;
// An event to the kit: mType is its type; data its arguments (dwArg first
// argument first; psChar the character of events 64 and 65; psBuf and
// nBufLen a buffer argument); response what the kit hands back (a key, a
// length, a count, a tone mask).
typedef struct st_T9Event {
  u16 mType;
  struct {
    u32 dwArg[4] = {};
    const u16* psChar = nullptr;
    u16* psBuf = nullptr;
    u32 nBufLen = 0;
  } data = {};
  u32 response = 0;
} T9Event;
// Event types of the text fields.
enum : u8 {
  T9_EVT_INIT = 1, T9_EVT_TERMINATE = 2, T9_EVT_KEY = 3, T9_EVT_SYMBOL = 4, T9_EVT_CONTROL = 5,
  T9_EVT_TIMEOUT = 6, T9_EVT_CHARKEY = 8, T9_EVT_LANGUAGE = 10, T9_EVT_CURSOR = 11, T9_EVT_UDB = 16,
  T9_EVT_LDBCTRL = 18, T9_EVT_MDB = 19, T9_EVT_MDBWORD = 20,
};
// Kit keys.
enum : u16 {
  T9KEY_STAR = 16, T9KEY_NEXT = 17, T9KEY_PREV = 18, T9KEY_HASH = 19, T9KEY_DEL = 20, T9KEY_LEFT = 21,
  T9KEY_RIGHT = 22,
};
enum : u8 { T9_EVT_SELECT_LDB = 1, T9_EVT_PINYIN = 0x41 };
enum : u8 { T9_SUCCESS = 0, T9_WRONG_LDB = 7, T9_NOT_INITIALISED = 8, T9_NO_KIT = 0xFF };
// The kit's entry, installed by whoever supplies the kit (null: none).
typedef struct st_T9Kit {
  u16 (*T9HandleEvent)(T9FieldInfo* pp_Field, T9Event* pp_Event);
} t_T9Kit;
extern const t_T9Kit* p_txt_T9Kit;
// Without a kit: T9_NO_KIT.
u16 T9HandleEvent(T9FieldInfo* pp_Field, T9Event* pp_Event);
// The pinyin field (glue, MMI/textentry/t9): the current one (null: none
// yet); its text and auxiliary buffers (2n + 10 and n + 5 bytes) and its
// Chinese record, each 1 on success; the buffers are not freed while the
// Chinese record is held.
T9FieldInfo* T9GetFieldInfoPinyin();
void SetT9FieldInfoPinyin(T9FieldInfo* pp_Field);
int AllocateT9forPinyin(u16 vp_TextBuffer);
int AllocateT9ChineseforPinyin(u16 vp_Buffer1, u16 vp_Buffer2, u16 vp_Buffer3);
int DeallocateT9forPinyin();
int DeallocateT9ChineseforPinyin();
