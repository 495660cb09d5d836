// Predictive-text glue: field and input-state records, kit events and
// callbacks, the user word database, languages, the kit's timer list, key
// maps, multi-tap tables, character composition and the input modules.
#pragma once

#include "textentry.h"

// ---------------------------------------------------------------- records
struct MODULE;
typedef struct st_AuxState {
  MODULE* pLastActiveInputModule;
  MODULE* pPrimaryInputModule;
  int fCUdbAcronymEdit, fCUdbPhraseEdit, fCUdbPhraseCreate;
  u32 gSavePrimaryLanguage;
  int fChinTradAEditMode;
  MODULE* pLastActiveChineseModule;
} AuxState;

typedef struct st_GeneralPhoneState {
  MODULE* Module;
  AuxState* pAuxState;
  u32 iPrimaryInputLanguage, iSecondaryInputLanguage, iPrimaryConfiguredLanguage, iSecondaryConfiguredLanguage;
  char gcExternalDBFileName[100];
  u16 sLastT9Error, mLastExecutedApi;
  u32 iLastModule, iCurModule, iCurT9Module, iSaveModule;
  u32 fStateChange;  // 0 none, 1 mode changed, 2 no more words
  u32 TimerID;       // kernel timer identity of the kit's time-outs
  u16 fActiveStrok, fEnterT9Input;
  void* pPhraseListMenu;
} GeneralPhoneState;

enum : u32 { T9_STATE_NONE = 0, T9_STATE_CHANGED = 1, T9_STATE_NO_MORE_WORDS = 2 };

void SetT9FieldInfo(T9FieldInfo* pp_Field);
T9FieldInfo* T9GetFieldInfo();
void SetT9InputState(GeneralPhoneState* pp_State);
GeneralPhoneState* GetT9InputState();
extern u16 ValidFieldInfo;
// Right-to-left characters typed (languages 1 and 13).
extern u32 gnBidiCharCount;

// A field record and a state record (with its AuxState) from the kernel's
// memory, zeroed; released by T9FreeRecords. Null when memory is short.
T9FieldInfo* T9NewFieldInfo();
GeneralPhoneState* T9NewPhoneState();
void T9FreeRecords(T9FieldInfo* pp_Field, GeneralPhoneState* pp_State);

// Buffers of the current field: 1, or 0 when memory is short.
int AllocateT9(u32 vp_Len);
int DeallocateT9();
T9FieldInfo* T9GetSaveLatFieldInfo();
T9FieldInfo* T9GetSaveChnFieldInfo();
int T9SaveFieldInfoState(T9FieldInfo* pp_Dst);
int T9RestoreFieldInfoState(T9FieldInfo* pp_Src, int vp_KeepLanguage);

// ---------------------------------------------------------------- events
u16 SendT9HandleEvent(T9Event* pp_Event);
u16 InitializeT9(u32 vp_Lang);
void InitT9Passed(int vp_Set);
u16 TerminateT9();
u16 ProcessT9Key(u16 vp_Key);
u16 ProcessT9MultiTapKey(u16 vp_Key);
u16 ExplicitT9Symbol(u16 vp_Char);
u16 ProcessT9CtrlEvent(u16 vp_Id);
// Control with the status judged: 1 on 0, 1 with an error beep on 2..7, else 0.
int T9ControlEvent(u16 vp_Id);
u16 T9Timeout(int vp_Id);
u16 IsAlphabetic(u16 vp_Char);
u16 SetT9Language(u32 vp_Ldb);
u16 AdjustT9Cursor(u32 vp_Pos, u16 vp_Mode);
u16 ProcessT9Event(u8 vp_Type, u32 vp_Word);
u16 ProcessT9UdbCtrlEvent(u16 vp_Control);
u16 ProcessT9LdbCtrlEvent(u16 vp_Id, u16* pp_Buf, u32 vp_Len);
enum : u16 { T9_UDB_RESET = 50, T9_UDB_ADD = 53, T9_UDB_SCAN = 54, T9_UDB_FIRST = 55, T9_UDB_NEXT = 56,
             T9_UDB_DELETE = 57, T9_UDB_COUNT = 59 };
enum : u16 { T9_LDB_MULTITAP_SYMBOLS = 74 };
// The error tone chosen for the key being handled (80), read and cleared
// by the editor side.
void BeepError();
u8 T9TakeKeyTone();

// ---------------------------------------------------------------- callbacks
u16 T9HandleRequest(T9FieldInfo* pp_Field, T9Request* pp_Request);
u16 T9ConvertChar(T9FieldInfo* pp_Field, u16* pp_Char);
typedef u16 (*t_T9RequestHook)(T9FieldInfo* pp_Field, T9Request* pp_Request);
void SetTimerRequestHook(t_T9RequestHook pp_Hook);
void SetSymbolRequestHook(t_T9RequestHook pp_Hook);
void ClearTimerRequestHook();
void ClearSymbolRequestHook();
void EnableUdbCallback(u32 vp_Enable);
bool IsUbdCallbackEnabled();
u16 UnicodeToGSM(u16 vp_Char);
enum : u32 { T9_GSM_PAIRS = 351 };
extern const u16 UnicodeGSMTable[2][365];

// ---------------------------------------------------------------- user database
enum : u16 { T9_UDB_SIZE = 1024, T9_UDB_BLOCK = 0x1972, T9_CLASS_UNICODE = 15, T9_CLASS_GSM = 37, T9_CLASS_LATIN1 = 1 };
extern u8 HostUdb[T9_UDB_SIZE];
void AllocateT9UDB(u32 vp_Size, int vp_Flag);
void DeallocateT9UDB();
bool WriteUDBData();
u16 T9AddWord();
u16 T9AddWordToUdb(T9FieldInfo* pp_Field, u16* pp_Word, u32 vp_Len);
u16 T9ScanForUdbWords(T9FieldInfo* pp_Field, u16* pp_Text, u32 vp_Len);
u16 T9GetFirstUdbWord(T9FieldInfo* pp_Field, u16* pp_Word, u32 vp_Max, u32* pp_Len);
u16 T9GetNextUdbWord(T9FieldInfo* pp_Field, u16* pp_Word, u32 vp_Max, u32* pp_Len, u32* pp_Index);
u16 T9DeleteUdbWord(T9FieldInfo* pp_Field, u16* pp_Word, u32 vp_Len);
u16 T9GetUdbWordCount(T9FieldInfo* pp_Field, u32* pp_Count);
u16 T9UdbAndRdbReset(T9FieldInfo* pp_Field);

// ---------------------------------------------------------------- languages
typedef struct st_T9Lang {
  u16 LangName[54];
  u16 ShortName[4];
  u32 LangCode, DataSize, TotalSize;
  const u8* data;
} T9Lang_t;
extern T9Lang_t LangFile[5];
void T9ResInit();
void T9ResExit();
u8 T9Res_GetNbLangs();
int T9Res_GetCurrIndex();
void T9Res_SetCurrIndex(int vp_Index);
int T9Res_GetCurrLang();
const u16* T9Res_GetLangName(int vp_Index, u8* pp_Utf8);
const u16* T9Res_GetShortName(int vp_Index, u8* pp_Utf8);
u32 T9Res_GetLangCode(u32 vp_Setting);
int T9Res_GetFileIndex(u32 vp_Lang);
u32 T9Res_ReadData(u32 vp_Code, u32 vp_Offset, u32 vp_Count, u8* pp_Out);
u32 T9Res_GetT9DefaultLanguage();
void T9Res_ReadUdbData(T9UdbInfo* pp_Udb);
bool T9Res_WriteUdbData(const T9UdbInfo* pp_Udb);
bool IsPhoneticLanguage(u32 vp_Lang);

// ---------------------------------------------------------------- timer list
typedef struct st_TIMER {
  int iTimerID;
  int (*HandleTimeout)(int);
  int fRepeated;
  int iUnk;
  st_TIMER* pNext;
} TIMER;
extern TIMER* gpTimer;
int RequestTimer(int vp_Repeated, u32 vp_Ms, int (*pp_Handler)(int), int vp_Arg);
int RemoveTimer(TIMER* pp_Timer);
int ActivateTimer(int vp_Id);
TIMER* FindTimer(int (*pp_Handler)(int));
int FindTimerID(int (*pp_Handler)(int));
void RemoveT9Timer();
// The handler of the kit's time-outs (sends event 6).
int T9TimeoutHandler(int vp_Id);
// Kernel ticks of a time-out of vp_Ms milliseconds.
u32 T9TimerTicks(u32 vp_Ms);
bool GetT9KeyState();

// ---------------------------------------------------------------- field getters
u16* T9GetBuffer();
u32 T9GetBufferLength();
void T9SetBufferLength(u32 n);
u32 T9GetBufferLengthMax();
void T9SetBufferLengthMax(u32 n);
u32 T9GetCursorPos();
bool T9SetCursorPos(u32 vp_Pos);
bool IsCursorAtBegin();
bool IsCursorAtEnd();
u32 T9GetWordLen();
void T9SetWordLen(u32 n);
u32 T9GetWordComplLen();
u32 T9GetObjNum();
u32 T9GetTotalObjects();
u32 T9GetLanguage();
u32 T9GetMode();
void T9SetStateBits(u32 vp_Bits);
u16 T9GetSymbolClass();
u8* T9GetAuxBuffer();
T9UdbInfo* T9GetUdbInfo();
enum : u32 { T9_SHIFT = 1, T9_CAPS_LOCK = 2 };

// ---------------------------------------------------------------- text
int PutT9Char(u16 vp_Char);
u32 T9InsertText(const u16* pp_Text, u32 vp_Len);
u32 T9PutText(const u16* pp_Text, u32 vp_Len);
void T9OverwriteText(const u16* pp_Text);
void T9BufferInit();
int T9Comm_ClearTxt();
void T9PutInitText(const u8* pp_Utf8);
// Space after the last character and 0 after it.
void T9EndBuffer();
int T9CopyBuffers(u16* pp_Dst, const u16* pp_Src, u32 n);

// ---------------------------------------------------------------- key maps
enum : int {
  PKEY_1 = 5, PKEY_2 = 7, PKEY_3 = 11, PKEY_4 = 13, PKEY_5 = 17, PKEY_6 = 19, PKEY_7 = 23, PKEY_8 = 29,
  PKEY_9 = 31, PKEY_0 = 37, PKEY_HASH = 41, PKEY_STAR = 43, PKEY_CLEAR = 2, PKEY_LEFT = 47, PKEY_RIGHT = 53,
  PKEY_UP = 59, PKEY_DOWN = 61, PKEY_SELECT = 65, PKEY_SOFT = 83,
};
// Digit 0..9 of a digit phone key, -1 for others.
int PhoneKeyDigit(int vp_PhoneKey);
int TargetToT9Key(u8 vp_KeyInfo, u8 vp_DigitValue, int* pp_PhoneKey);
int PhoneKey2T9Key(int vp_PhoneKey, u16* pp_Key);
int PhoneKey2T9MultiTapKey(int vp_PhoneKey, u16* pp_Key);
typedef struct st_bopochar {
  u16 sbchar;
  const char* pronounciation;
  u16 unicode, ambigkey;
  u8 ambigkeypos;
  u16 spellkey;
  u8 spellkeypos;
} bopochar;
extern const bopochar LatinLowerTable[], LatinUpperTable[], LatinOnlyTable[], BopomofoTable[];
u16 GetSymbol(T9FieldInfo* pp_Field, T9Request* pp_Request);
u32 T9GetMultiTapSymbols(int vp_PhoneKey, int vp_Shift, int vp_Caps, u16* pp_Out);
u16 T9GetKeyForSymbol(u16 vp_Char);
int HandlePhoneKey(int vp_PhoneKey);

// ---------------------------------------------------------------- composition
bool phonal_IsCompositeChar(u16 vp_Char, u16 vp_Prev);
bool phonal_IsDeadChar(u16 vp_Char);
bool phonal_IsLegalInputChar(u16 vp_Char, u16 vp_Prev);
u32 phonal_countZeroWidth(const u16* pp_Text, u32 n);
int tonal_MoveRight(int vp_Key);
int tonal_MoveLeft(int vp_Key);
extern const u8 _Latin_CharClass[592];
extern const u8 _Latin_ToneMarks[112];
extern const u8 _Latin_CompositeRules[9][9];

// How the current editor stores its text, for the fit checks of symbols
// and multi-tap letters (set by the editor side; UTF-8 by default).
enum : u8 { T9_CODING_UTF8 = 0, T9_CODING_ALPHA_ID = 1, T9_CODING_MESSAGING = 2 };
void T9SetEditorCoding(u8 vp_Coding);
u8 T9GetEditorCoding();
// True when ch may be added to the current text (UTF-8 size, or in an
// alpha-identifier editor the GSM rule); vp_Slack is subtracted from the length.
bool T9CharFits(u16 vp_Char, u32 vp_Slack);
extern const u8 _TAC_Charclass[256];
extern const u8 _TAC_DisplayRules[17][17];
extern const u8 _TAC_Celltype_Inputcheck[17][17];
extern const u8 _TAC_WTT20_ThaiLevelAcceptRules[3][5];
extern const u8 _TAC_DeadCharacters[256];
// Installs a filter on phone keys (kit key in, next kit key out, 0 ends);
// returns the previous one.
int (*SetHandlePhoneKeyCallback(int (*fn)(int, void*), void* ctx))(int, void*);

// ---------------------------------------------------------------- input modules
struct MODULE {
  int (*HandleInit)(void* pp_Arg);
  int (*HandleButtonUp)(int vp_Key);
  int (*HandleButtonDown)(int vp_Key);
  int (*HandlePressHoldButton)(int vp_Key);
  int (*HandleTerminate)();
};
enum T9MODULES : u32 {
  DIGIT_MODULE = 0, PHONENUM_MODULE = 1, SYMBOLS_MODULE = 2, NUMBER_MODULE = 3, ENGLISH_SP_MODULE = 4,
  ONLY_ABC_MODULE = 5, ENGLISH_T9_MODULE = 6, SSTROKE_T9_MODULE = 7, TSTROKE_T9_MODULE = 8, PINYIN_T9_MODULE = 9,
  NB_MODULE = 10,
};
typedef struct st_T9MODULE_LIST {
  int iPrimaryInputLanguage, iSecondaryInputLanguage;
  MODULE* Module;
} T9MODULE_LIST;
extern const T9MODULE_LIST iT9Module[NB_MODULE];
extern MODULE DigitModule, PhonenumModule, SymbolModule, NumberModule, EnglishSpModule, LatinT9Module,
    ChineseStrokeModule, ChineseAmbiguousPhoneticModule;

int ChangeT9Mode(u32 vp_Module);
u32 GetCurModuleNumber();
u32 GetLastModule();
u32 GetSaveModule();
u32 GetCurT9Module();
int SetCurT9Module(u32 m);
u32 GetT9ModeIndex(u32 vp_Lang);
u32 GetT9PrimaryInputLanguage(u32 m);
u32 GetT9SecondaryInputLanguage(u32 m);
void SetT9PrimaryInputLanguage(u32 l);
void SetT9SecondaryInputLanguage(u32 l);
void GetCurModuleName(u8* pp_Out);
u32 GetStateChange();
void SetStateChange(u32 v);
void ResetStateChange();
u32 T9ReturnFlag(int vp_Result, int vp_Key);
u32 T9ReturnLongFlag(int vp_Result, int vp_Key);
int HandlePressHoldButtonCommon(int vp_Key);
int HandleClearKey(int vp_All);
int HandleUpArrowKey();
int HandleDownArrowKey();
int HandleNextKey(int vp_Key);
int HandlePrevKey(int vp_Key);
int IsMyWordMode();
void SetMyWordMode(int v);
extern int gnPrevMode;
// The keypad mode asked for by the active module (its number).
void T9SetKey(int vp_Mode);
int T9GetKeyMode();
// The editor type for the number module's hash and star (23: MMS numbers).
void T9SetEditorType(u8 vp_Type);

// Symbol table.
typedef struct st_SymbolTable_t {
  u16 title;
  u8 pages;
  u16 sym[5][9];
} SymbolTable_t;
extern const SymbolTable_t BasicLatin;
extern u8 gv_SymbolTableOldIndex;
u8 GetSymCurTable();
u16 GetSymTitleIndex();
u8 GetSymCurPage();
u8 GetSymTotalPage();
u8 GetSymTotalTable();
u16 GetSym(int i, u8* pp_Utf8);
u8 GetIndex();

// Start and end of a field's input: buffers, user database, languages,
// the module's init, shift on. Answers the kit's init status.
u16 InitializePhone(GeneralPhoneState* pp_State, u32 vp_Module, u32 vp_MaxLength);
void DestroyPhone();

// ---------------------------------------------------------------- more glue
u16 T9DeleteCurrentWord();
int HandleT9Key(u16 vp_Key);
// A kit event of the given type without arguments on the current field
// (event 16 with no control: the text starts again); the kit's status.
enum : u16 { T9_EVT_TEXT_RESTART = T9_EVT_UDB };
u16 HandleKeyEvent(u16 vp_Event);
// The kit's version texts into pp_Buf (T9_VERSION_LEN characters).
enum : u32 { T9_VERSION_LEN = 32 };
u16 GetT9CodeVersion(u16* pp_Buf);
u16 GetT9DBVersion(u16* pp_Buf);
u16 T9GetCurrentStatus();
u16 T9GetCurrentEvent();
void T9SetCurrentStatus(u16 v);
void T9SetCurrentEvent(u16 v);
void* T9MakeState();
// Extra word list: words separated by space, tab, CR, LF or U+00A0, ended by 0xFFFF.
extern const u16* MdbList;
u16 T9RegisterMDB(u32 vp_Fence, u32 vp_WordCompletion);
u16 T9UnregisterMDB();
u16 CheckMdbWord(u32 vp_Len, const u16* pp_Word);
// Next word from pp_Text[*pp_At]: at most vp_Max (at most 32) characters
// copied, its length in *pp_Len; false at the end of the list.
bool GetNextMDBWord(const u16* pp_Text, u32* pp_At, u32 vp_Max, u16* pp_Out, u32* pp_Len);
u16 ProcessMdbData(T9FieldInfo* pp_Field, u32* pp_Index, u16* pp_Word, u32 vp_Max, u32* pp_Len, u32 vp_Mode);
u32 T9GetUdbFence();
u32 T9GetMdbFence();
u32 T9GetCurMdbStates();
u32 T9GetCurrentStates();
u16 SetT9Mode(u16 vp_Id);
// Valid tones of the composed syllable (control 114): bit mask, 0 on failure.
u32 T9GetValidTones();

// The candidate page being shown (filled by the Chinese input side).
typedef struct st_T9SelectPage {
  u16 a_Cand[9];
  u8 v_Count;
} T9SelectPage;
extern T9SelectPage gs_T9SelectPage;
// Kit key k of the phone key inserts candidate k of the page; beyond it a beep and 0.
int HandleT9ButtonPick(int vp_PhoneKey);
int AddSelectPageChar(u32 vp_Index);

// ---------------------------------------------------------------- Chinese input
enum : u32 { T9_CHN_PRIVATE_SIZE = 64, T9_CHN_PHRASE_LEN = 32 };
// Kit events of Chinese input.
enum : u8 {
  T9_EVT_CHAR_STROKES = 64, T9_EVT_CHAR_SPELL = 65, T9_EVT_SET_TONE = 66, T9_EVT_SET_SPELL = 67,
  T9_EVT_CUDB_NTH = 68, T9_EVT_CUDB_NEXT = 69, T9_EVT_CUDB_OLDEST = 70, T9_EVT_CUDB_CREATE = 71,
  T9_EVT_CUDB_DELETE = 72, T9_EVT_CUDB_EDIT = 73, T9_EVT_DEFAULT_ACRONYM = 74, T9_EVT_INSERT_PHRASE = 75,
  T9_EVT_DYM_FENCE = 76, T9_EVT_CAUDB_FENCE = 77, T9_EVT_DYM_DEPTH = 78, T9_EVT_CAUDB_CTRL = 79, T9_EVT_PHRASE_FENCE = 80,
  T9_EVT_PHRASE_ACCEPT = 81, T9_EVT_PHRASE_REJECT = 82,
};
// The Chinese record of the current field (pinyin field: AllocateT9ChineseforPinyin);
// 1, or 0 while no field buffers are allocated or memory is short.
int AllocateT9Chinese(u32 vp_KeyLen, u32 vp_PageLen, u32 vp_SpellLen);
int DeallocateT9Chinese();
// Chinese user and associated-word databases: none for size 0.
int AllocateT9CUdb(u32 vp_Size, u16 vp_Class);
int AllocateT9CAUdb(u32 vp_Size, u16 vp_Class);
int PopulateT9CUDB();
int SaveT9CAUDB();
void LoadT9CAUDB();
void PopulateT9CAUDB();
extern T9UdbInfo *gpSimpCAUdbInfo, *gpTradCAUdbInfo;
// The Chinese record of a field (language byte 4), else null.
T9AuxChineseInfo* T9GetChineseInfo(const T9FieldInfo* pp_Field);

// Getters of the current field.
u8* T9GetKeyBuffer();
u32 T9GetKeyBufferLength();
u32 T9GetKeyBufferLengthMax();
u16* T9GetSelectionBuffer();
u32 T9GetSelectPageLen();
u32 T9GetSelectPageNum();
u32 T9GetSelectPageLengthMax();
u16 T9GetLanguageState();
u16 T9GetChineseState();
bool T9MoreSelectionsAvailable();
u8 T9GetTone();
u8 T9GetSpellCode();
u8* T9GetSpellBuffer();
u32 T9GetSpellBufferLengthMax();
u8 T9GetLdbSpellNumber();
u8 T9GetSpellNumFromLdb();
u8 T9GetSelectedMessage();
u8 IsCUdbSpell();
u16 T9GetCurrentComponent();
u8 T9GetNumCompStrokes();
u16* T9GetCurrentCUdbPhrase();
u32 T9GetCurrentCUdbPhraseLength();
void* T9GetCurrentCUdbHeader();
u16* T9GetCurrentCUdbAcronym();
u32 T9GetCurrentCUdbAcronymLength();
// Words of the Chinese user database (0 without one).
u32 T9GetCurrentCUdbWordCount();
bool T9GetSelectedCUDBPhraseNumber();
bool t9ccomm_PhraseCompletionActive();
// The current spelling (NUL-terminated letters, at most the key count) into
// pp_Out of vp_Max bytes; its length.
u32 T9GetSpellText(char* pp_Out, u32 vp_Max);

// Chinese kit events.
u16 T9GetCharStrokes(u16 vp_Char);
u16 T9GetCharSpell(u16 vp_Char);
bool T9SetTone(u8 vp_Tone);
bool T9SetSpell(u8 vp_Spell);
bool T9SetDymCtxtFence(u32 n);
bool T9SetCAUDBFence(u32 n);
bool T9SetDymCtxtSearchDepth(u32 n);
// The Chinese user database's entries: the phrase (Nth from vp_Index, next,
// oldest) into pp_Buf of vp_Len characters; the kit's status.
u16 T9HandleGetCUdbNthEvent(u16* pp_Buf, u32 vp_Len, u32 vp_Index, u32 vp_Flags);
u16 T9HandleGetCUdbNextEvent(u16* pp_Buf, u32 vp_Len, u32 vp_Index, u32 vp_Flags);
u16 T9HandleGetCUdbOldestEvent(u16* pp_Buf, u32 vp_Len, u32 vp_Index, u32 vp_Flags);
bool T9HandleCreateCUdbEvent();
bool T9HandleDeleteCUdbEvent();
bool T9HandleEditCUdbEvent();
bool T9HandleInsertPhraseEvent();
// The default acronym of the phrase being edited into pp_Buf.
bool T9HandleGetDefaultAcronymEvent(u16* pp_Buf, u32 vp_Len);
// Associated-word selection parameters (controls 119 and 118 of event 79)
// and the associated characters (control 111 for each word): the kit's
// status; GetCAUdbChars answers the characters written into pp_Out.
enum : u16 { T9_CAUDB_GET_CHARS = 111, T9_CAUDB_SET_SELPARAM = 118, T9_CAUDB_GET_SELPARAM = 119 };
u16 T9GetCAUDBCharSelParam(u16* pp_Param);
u16 T9SetCAUDBCharSelParam(u16* pp_Param);
u32 GetCAUdbChars(u16* pp_Out, u32 vp_Max);
bool T9ccomm_HandleSetPhraseCompFence(u32 n);
bool T9ccomm_HandleAcceptPhraseComp();
bool T9ccomm_HandleRejectPhraseComp();
int T9EnableComponents();
int T9DisableComponents();
int T9EnableFuzzyPinyin();
int T9DisableFuzzyPinyin();

// Chinese module globals.
extern u8 gbComponentState, gbSelectChar, gbSelectFilter;
extern u32 gnValidTones;
extern int giFirstStrokeCharPosition, giFirstTextCharPosition;
// The displayed spellings' window is the MMI strip's (gnFirstDisplayedSpelling).
extern u32 gnSelectedSpelling, gnTotalNumSpellings;
extern const u8 tone[6];
extern const u16 sFilterChars[5];
u32 T9ChineseReturnFlag(int vp_Result, int vp_Key, u32 vp_KeysBefore, u32 vp_KeysAfter);
// The candidate line: the page and 0, or in the tone filter five tone slots
// (glyph or space) and 0; pp_Out holds at least 6 characters.
int HandlePhoneticFilterSelectKey(int vp_Key, u8* pp_SelectChar, u8* pp_SelectFilter);
void FillPhoneticChineseSelectionWindow(u16* pp_Out, u8* pp_SelectChar, u8* pp_SelectFilter, u32* pp_ValidTones);
