// The predictive editor types (18..24) of the editor process: start and
// stop of the field, key parsers, activation, state, menus and added words.
#include <algorithm>
#include <cstring>

#include "bnx.h"
#include "bnxedit.h"
#include "edp.h"
#include "hfda.h"
#include "hkbd.h"
#include "edp0mmi.h"
#include "predict.h"
#include "predint.h"
#include "rapi.h"
#include "rtke.h"
#include "t9glue.h"
#include "unicode.h"

// Runs the predictive editors by joining three parties: the input modules that work on the current
// field, the MMI that shows menus, and, for the messaging editor, a separate engine that holds the
// text. Each editor owns a field and a phone state, and an entry must make them current before it
// calls a module. A key goes to a parser, which asks the module for a result code, passes it to
// the engine if there is one, refreshes the echo and updates the keypad. Adding a word spans two
// editors, with the waiting one remembered in TempEditor until the word is saved.
u8 gv_CurT9Mode;

namespace {

enum : u32 { EDP_T9_TIMER_ID = 0x3737FF, EDP_BNX_TICKS = 109 };
// Marks a key that was taken but has nothing for the engine or the echo. It must differ from 0,
// which hands the key back as not handled.
enum : u16 { RESULT_NONE = 0xFF00 };
enum : u8 { TONE_ERROR = 80, TONE_KEY = 56, TONE_DIGIT = 86 };
enum : u8 { KEYINFO_CLEAR_LONG = 1, KEYINFO_DIGIT = 3, KEYINFO_SELECT = 15 };
// The MMI's integer holding the start cursor of an editor of cursor type 4.
enum : u16 { LK_INT_INIT_CURSOR = 65521 };
constexpr u16 k_SettingsBlock = 0x0F08;
constexpr u32 k_InputModeByte = 68, k_SavedModeByte = 71;

// The waiting editor of an add-word editor.
t_edp_EditorDef* TempEditor;
// Copies of the waiting editor's records, set by RememberWaiting and cleared by T9Destroy when
// that editor goes, so that edp4_addword_save does not switch to freed ones.
T9FieldInfo* TempFieldInfo;
GeneralPhoneState* TempPhoneState;
// A character set aside through setTempT9Buf. The messaging parser puts it back into the field
// when star is pressed in ENGLISH_SP_MODULE; zero means there is none.
u16 tempT9buf;
// Room for 32 characters and a closing zero. SaveWord fills it and the engine reads it through
// BnxInputState.
u16 BackupWord[33];
// Keypad mode last sent to the keyboard driver (-1: none).
int s_SentKeyMode = -1;

T9FieldInfo* Field(const t_edp_EditorDef* e) { return static_cast<T9FieldInfo*>(e->t9FieldInfo); }
GeneralPhoneState* State(const t_edp_EditorDef* e) { return static_cast<GeneralPhoneState*>(e->t9PhoneState); }
// The module calls take no editor; they work on one current field and state. Without this step
// they would change the text of whichever editor was used last.
void MakeCurrent(const t_edp_EditorDef* e) {
  SetT9FieldInfo(Field(e));
  SetT9InputState(State(e));
}
bool Predictive(const t_edp_EditorDef* e) {
  return e != nullptr && e->v_EditorType >= EDP_T9_MODE_START && e->v_EditorType <= EDP_T9_MODE_END;
}
bool Chinese(u32 m) { return m >= SSTROKE_T9_MODULE && m <= PINYIN_T9_MODULE; }
u32 Module() { return GetCurModuleNumber(); }

// A missing settings block reads as 0, which T9Initialize treats as its default case, the Pinyin
// module.
u8 SettingsByte(u32 i) {
  const u8* b = hfd2_30ReadBlockNameInRamImage(k_SettingsBlock);
  return b != nullptr ? b[i] : u8{0};
}

// ---------------------------------------------------------------- messages to the MMI and the keyboard
void SendToMmi(const t_RtkObject* pp_Rcv, t_OperationType vp_Op, t_upv_AppiMsgHeader* m) {
  u8 dest = PROCESS_MMI, inst = 0;
  if (pp_Rcv != nullptr && pp_Rcv->v_TypeOfObj == RTK_OBJ_MESSAGE && pp_Rcv->u_ReceivedObj.p_MessageAddress != nullptr) {
    const t_MsgHeader* h = pp_Rcv->u_ReceivedObj.p_MessageAddress;
    dest = rtk_IdentityProcess(h->s_Transmitter);
    inst = rtk_IdentityInstance(h->s_Transmitter) & 0x0F;
    // An answer goes back to the process that sent the message, but the keyboard driver is no user
    // of these indications, so a key's result goes to the MMI. Timers and null objects keep the
    // default, MMI instance 0.
    if (dest == PROCESS_HKBD) dest = PROCESS_MMI;
  }
  rap1_01SendAppiMessage(PROCESS_EDP, 0, dest, inst, vp_Op, &m->s_FsmHeader);
}

struct MenuInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MenuType, v_Select;
  u8 a_Filler[2];
};
struct ModeInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Type;
  u8 a_Filler[3];
  t_edp_State s_State;
};
// Four bytes follow the header in MenuInd, so the header takes 12 and the menu type and selection
// lie at bytes 12 and 13. edp_SetT9Mode reads the answer at the same offsets.
static_assert(sizeof(MenuInd) == 16 && sizeof(ModeInd) == 24);

void SendMenu(const t_RtkObject* pp_Rcv, u8 vp_Type) {
  auto* m = rtk_NewMsg<MenuInd>();
  if (m == nullptr) return;
  m->v_MenuType = vp_Type;
  SendToMmi(pp_Rcv, APPI_EDP_T9_ENTERMENU_IND, &m->s_Header);
}

// The message is cut after the last key used: its length is the offset of v_KeyInfo plus the
// number of keys, so seven keys add seven bytes. The list must fit v_KeyInfo, as the copy does not
// check.
void SendKbd(u8 vp_Mode, std::initializer_list<u8> vp_Keys) {
  t_hkbd_ConfigReq r{};
  r.v_KeyMode = vp_Mode;
  r.v_Length = static_cast<u8>(vp_Keys.size());
  std::copy(vp_Keys.begin(), vp_Keys.end(), r.v_KeyInfo);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_EDP), rtk_MakeIdentity(0, PROCESS_HKBD), MOBI_HKBD_CONFIG_REQ, r,
              static_cast<u16>(offsetof(t_hkbd_ConfigReq, v_KeyInfo) + r.v_Length));
}

// The keypad configuration of an input module: two requests.
void SendKeypad(int vp_Module) {
  s_SentKeyMode = vp_Module;
  switch (vp_Module) {
    case DIGIT_MODULE: SendKbd(0, {3, 15, 11, 12}); SendKbd(3, {6, 7, 2}); break;
    case PHONENUM_MODULE: SendKbd(0, {3, 11, 12}); SendKbd(3, {6, 7, 2}); break;
    case SSTROKE_T9_MODULE: case TSTROKE_T9_MODULE: case PINYIN_T9_MODULE:
      SendKbd(3, {6, 7, 2, 3, 15, 11, 12});
      SendKbd(2, {4, 5});
      break;
    default: SendKbd(3, {3, 15, 11, 12}); SendKbd(3, {6, 7, 2}); break;
  }
}
// Spares the driver two requests per key while the mode stays the same. Activation calls
// SendKeypad directly instead, so the keypad is set even if the mode matches the last one sent.
void KeypadIfChanged() {
  if (T9GetKeyMode() != s_SentKeyMode) SendKeypad(T9GetKeyMode());
}

// ---------------------------------------------------------------- packed-size timer
t_TimerID BnxTimer() { return rtk_TimerIdentity(0, PROCESS_EDP, EDP_BNX_PACKED_TIMER); }
// Stopping first makes each call restart the full period. The timer is one-shot, so the parser has
// to start it again on expiry if the size is still to be shown.
void StartBnxTimer() {
  RtkStopTimer(BnxTimer());
  RtkStartTimer(BnxTimer(), Rtk06_3DetermineTaskNumber(PROCESS_EDP), EDP_BNX_TICKS, RTK_TIMER_ONE_SHOT, 0);
}
void StopBnxTimer() { RtkStopTimer(BnxTimer()); }
bool BnxSizeShown() {
  u8 blocked = 0, last = 0;
  return bnx_CalculateMsgSize(&blocked, &last, 1) != 0;
}

// ---------------------------------------------------------------- the engine's input parser
// The messaging editor whose field the parser reads (the one started last).
const t_edp_EditorDef* s_BnxEditor;

// Gives the engine a view of the field at the moment it asks. The text is passed by pointer, not
// copied, while the lengths are cut to 16 bits with the cursor inside the text and the word inside
// the part before the cursor. False means that no messaging editor with a usable field is running.
bool BnxInputState(t_BnxInput* in) {
  const t_edp_EditorDef* e = s_BnxEditor;
  const T9FieldInfo* f = e != nullptr ? Field(e) : nullptr;
  const GeneralPhoneState* s = e != nullptr ? State(e) : nullptr;
  if (f == nullptr || s == nullptr || f->psTxtBuf == nullptr) return false;
  const auto len = [](u32 n) { return static_cast<u16>(std::min<u32>(n, 0xFFFF)); };
  in->p_Text = f->psTxtBuf;
  in->v_Length = len(f->nBufLen);
  in->v_Cursor = len(std::min(f->nCursor, f->nBufLen));
  in->v_WordLen = len(std::min(f->nWordLen, f->nCursor));
  in->v_MaxLen = len(f->nBufLenMax);
  in->v_Module = static_cast<u8>(Module());
  in->v_PrevModule = static_cast<u8>(s->iLastModule);
  in->v_Language = static_cast<u8>(f->nLdbNum & 0xFF);
  // The mask type that keeps the text's start from shifting (edp4_T9BeforeEcho).
  in->v_NoAutoCaps = (e->v_MaskType & 0x0F) == 3;
  in->p_BackupWord = BackupWord;
  in->p_Reset = [] { T9BufferInit(); };
  in->p_ShiftUpper = [] { HandleKeyEvent(T9_EVT_TEXT_RESTART); };
  return true;
}

// ---------------------------------------------------------------- add-word mode
void RememberWaiting(t_edp_EditorDef* e) {
  TempEditor = e;
  TempFieldInfo = Field(e);
  TempPhoneState = State(e);
  SetMyWordMode(1);
}

// Keeps the text while the symbol table uses the field. p_BackupStr must hold v_MaxLength 16-bit
// characters, and the cursor is cut to the part that was saved.
void Backup(t_edp_EditorDef* e) {
  const T9FieldInfo* f = Field(e);
  if (f == nullptr || f->psTxtBuf == nullptr || e->p_BackupStr == nullptr) return;
  const u32 n = std::min<u32>(f->nBufLen, e->v_MaxLength);
  std::memcpy(e->p_BackupStr, f->psTxtBuf, 2 * n);
  e->v_BackupLength = static_cast<u16>(n);
  e->v_BackupCurPos = static_cast<u16>(std::min(f->nCursor, n));
}
void Restore(t_edp_EditorDef* e) {
  T9FieldInfo* f = Field(e);
  if (f == nullptr || f->psTxtBuf == nullptr || e->p_BackupStr == nullptr) return;
  const u32 n = std::min<u32>(e->v_BackupLength, edp4_AllocLength(e));
  std::memcpy(f->psTxtBuf, e->p_BackupStr, 2 * n);
  f->nBufLen = n;
  // The limit may have been lowered for the symbol table's contents, so it is raised to cover the
  // restored text. Word and completion lengths were not saved and go to zero: the text comes back
  // as finished.
  f->nBufLenMax = std::max(f->nBufLenMax, n);
  f->nCursor = std::min<u32>(e->v_BackupCurPos, n);
  f->nWordLen = 0;
  f->nComplLen = 0;
  T9EndBuffer();
}

// The composed word before the cursor, for the messaging editor's menus.
void SaveWord() {
  std::memset(BackupWord, 0, sizeof BackupWord);
  const T9FieldInfo* f = T9GetFieldInfo();
  if (f == nullptr || f->psTxtBuf == nullptr) return;
  // The word ends at the cursor. With the cursor at 10 and a word of 4, characters 6 to 9 are
  // copied. The cap of 32 leaves the cleared last element as terminator.
  const u32 w = std::min<u32>({f->nWordLen, f->nCursor, 32});
  std::memcpy(BackupWord, f->psTxtBuf + f->nCursor - w, 2 * w);
}

// Select and soft keys of both parsers: a result, or -1 when not handled here.
int MenuKeys(const t_RtkObject* pp_Rcv, t_edp_EditorDef* e, int k, u8 press, bool brenix) {
  GeneralPhoneState* s = State(e);
  const u32 m = Module();
  if (k == PKEY_SELECT) {
    ResetStateChange();
    const u8 t = e->v_EditorType;
    if (!(t == EDP_T9_MODE || t == EDP_T9_ABC_MODE || t == EDP_T9_MMS_NUM_MODE || (brenix && t == EDP_T9_BRENIX)))
      return 0;
    if (press == HKBD_LONG) {
      // A held select that the module ignores gives RESULT_NONE rather than 0, so it is not handed
      // back as an unhandled key.
      const int r = s->Module->HandlePressHoldButton(PKEY_SELECT);
      return r == 0 ? RESULT_NONE : r;
    }
    if (m == SYMBOLS_MODULE) return s->Module->HandlePressHoldButton(PKEY_STAR);
    if (m == ONLY_ABC_MODULE) return 0;
    if (brenix) {
      // The menu may change the module or start an added word, so the size display pauses and the
      // composed word is kept for the engine before the request goes out.
      StopBnxTimer();
      SaveWord();
    }
    SendMenu(pp_Rcv, EDP_T9_MAINMENU_STATE);
    return RESULT_NONE;
  }
  if (k == PKEY_SOFT) {
    if (m == SYMBOLS_MODULE) return s->Module->HandlePressHoldButton(PKEY_STAR);
    // This state is left by the previous key, when up found a single candidate and gave result 13.
    // Both parsers skip ResetStateChange for 13 for this reason; clearing it there would make the
    // soft key fall through to the MMI.
    if (s->fStateChange == T9_STATE_NO_MORE_WORDS) {
      ResetStateChange();
      e->t9InputState = EDP_T9_ADDWORD_STATE;
      RememberWaiting(e);
      if (brenix) {
        StopBnxTimer();
        SaveWord();
      }
      SendMenu(pp_Rcv, EDP_T9_ADDWORD_STATE);
      return RESULT_NONE;
    }
    // Not the editor's: send, the soft keys and INT end it in the MMI.
    return 0;
  }
  return -1;
}

// A tone chosen by the module wins over the rules here, and an unhandled key stays silent. Digits
// have their own tones, so digit 5 plays 86 + 5 = 91. Left pressed at position 0 gives result 4
// with the cursor where it was, hence the error tone.
void PlayTone(u16 res, u8 keyInfo, u8 digit, u32 curBefore, u32 wordBefore, u8 chosen) {
  if (chosen != 0) {
    generate_key_tone(chosen);
    return;
  }
  if (res == 0) return;
  const T9FieldInfo* f = T9GetFieldInfo();
  if (keyInfo == KEYINFO_DIGIT) {
    generate_key_tone(static_cast<u8>(TONE_DIGIT + digit));
  } else if (res == 4 && Module() != SYMBOLS_MODULE && f != nullptr && f->nCursor == curBefore &&
             (wordBefore == 0 || f->nWordLen != 0)) {
    generate_key_tone(TONE_ERROR);  // a cursor key that could not move
  } else {
    generate_key_tone(TONE_KEY);
  }
}

// Returns null for anything but a key message long enough to include the digit. The pointer is
// writable on purpose: the parsers rewrite the key in place to tell the MMI to treat it as another
// one.
t_hkbd_KeyInfoInd* KeyOf(t_RtkObject* pp_Rcv) {
  if (pp_Rcv == nullptr || pp_Rcv->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* h = pp_Rcv->u_ReceivedObj.p_MessageAddress;
  if (h == nullptr || h->v_OperationType != MOBI_HKBD_KEY_INFO_IND ||
      h->v_Length < offsetof(t_hkbd_KeyInfoInd, v_DigitValue) + 1)
    return nullptr;
  return reinterpret_cast<t_hkbd_KeyInfoInd*>(h);
}

}  // namespace

// ---------------------------------------------------------------- start and stop

void setTempT9Buf(u16 c) { tempT9buf = c; }
u16 getTempT9Buf() { return tempT9buf; }
u8 GetCurModule() { return static_cast<u8>(GetCurModuleNumber()); }

// Returns 0 for an editor that is not editable, 1 if the records cannot be allocated, otherwise
// the status of InitializePhone. Records from an earlier start are destroyed first, so a second
// start does not leak them. On failed allocation the editor keeps null records, which the other
// entries test before working.
u16 T9Initialize(t_edp_EditorDef* e, const char* pp_Text) {
  if (e == nullptr || e->v_EditorType == EDP_NOT_EDIT) return 0;
  if (e->t9FieldInfo != nullptr || e->t9PhoneState != nullptr) T9Destroy(e);
  T9FieldInfo* f = T9NewFieldInfo();
  GeneralPhoneState* s = T9NewPhoneState();
  if (f == nullptr || s == nullptr) {
    T9FreeRecords(f, s);
    return 1;
  }
  e->t9FieldInfo = f;
  e->t9PhoneState = s;
  T9SetEditorType(e->v_EditorType);
  u32 m = PINYIN_T9_MODULE;
  switch (e->v_EditorType) {
    case EDP_T9_ABC_MODE: m = ENGLISH_SP_MODULE; break;
    case EDP_T9_ONLYABC_MODE: m = ONLY_ABC_MODULE; break;
    case EDP_T9_PHONENUM_MODE: m = PHONENUM_MODULE; break;
    case EDP_T9_MMS_NUM_MODE: m = NUMBER_MODULE; break;
    case EDP_T9_DIGIT_MODE: m = DIGIT_MODULE; break;
    default:
      switch (SettingsByte(k_InputModeByte)) {
        case 1: T9Res_SetCurrIndex(1); m = SSTROKE_T9_MODULE; break;
        case 2: T9Res_SetCurrIndex(0); m = ENGLISH_T9_MODULE; break;
        case 3: T9Res_SetCurrIndex(0); m = ENGLISH_SP_MODULE; break;
        case 4: m = NUMBER_MODULE; break;
        default: T9Res_SetCurrIndex(1); m = PINYIN_T9_MODULE; break;
      }
      s->iCurT9Module = m;
      break;
  }
  const u8 saved = SettingsByte(k_SavedModeByte);
  // A stored module number outside the table would later be used as a module, so it falls back to
  // 0.
  s->iSaveModule = saved < NB_MODULE ? saved : 0;
  s->TimerID = EDP_T9_TIMER_ID;
  // The coding and InitializePhone act on the current pair, so the new records must be made
  // current before either call.
  MakeCurrent(e);
  if (e->v_EditorType == EDP_T9_BRENIX)
    T9SetEditorCoding(T9_CODING_MESSAGING);
  else if (e->v_ConvType == EDP_CONV_UTF8)
    T9SetEditorCoding(T9_CODING_UTF8);
  else if (e->v_ConvType == EDP_CONV_ALPHAID || e->v_ConvType == EDP_CONV_SMS)
    T9SetEditorCoding(T9_CODING_ALPHA_ID);
  else
    T9SetEditorCoding(T9_CODING_MESSAGING);
  const u16 st = InitializePhone(s, m, edp4_AllocLength(e));
  const u8 mask = e->v_MaskType & 0x0F;
  if (mask == 2) {
    ProcessT9CtrlEvent(7);
    ProcessT9CtrlEvent(9);
  } else if (mask == 3 || mask == 10) {
    ProcessT9CtrlEvent(10);
    ProcessT9CtrlEvent(8);
  }
  // The messaging editor starts with an empty field because the engine holds its text; the field
  // carries just the part being typed.
  if (pp_Text != nullptr && pp_Text[0] != 0 && e->v_EditorType != EDP_T9_BRENIX) {
    T9PutInitText(reinterpret_cast<const u8*>(pp_Text));
    // Cursor type 4: the MMI chose where the cursor starts.
    if ((e->v_MaskType >> 4) == 4) {
      const s32 vl_Pos = lk3_6ReadInteger(LK_INT_INIT_CURSOR);
      const T9FieldInfo* pl_Field = T9GetFieldInfo();
      // The start cursor is limited to the text that was really loaded: a request for 12 in a text
      // of 8 characters gives 8. A negative value leaves the cursor where loading put it.
      if (vl_Pos >= 0 && pl_Field != nullptr) T9SetCursorPos(std::min(static_cast<u32>(vl_Pos), pl_Field->nBufLen));
    }
  } else {
    T9BufferInit();
  }
  return st;
}

void edp4_InitT9(t_RtkObject*, t_edp_EditorDef* e) {
  if (!Predictive(e)) return;
  edp4_RegisterStrip();
  const u16 st = T9Initialize(e, e->p_EditResult);
  e->t9InputState = EDP_T9_INPUT_STATE;
  e->t9State = 0;
  // Statuses 0 and 42 let the echo be built; after a failed allocation (1) the editor's string is
  // left as it was.
  if (st == 0 || st == 42) ConvertT9Info(e);
  if (e->v_EditorType == EDP_T9_BRENIX) {
    s_BnxEditor = e;
    // The engine fetches the field through this hook, so it is set together with s_BnxEditor
    // before any key can reach the engine.
    gp_bnx_InputState = BnxInputState;
    if (BnxSizeShown()) StartBnxTimer();
  }
}

// The order matters. The engine's link goes first so that it cannot read a dying field, then the
// records are made current because DestroyPhone takes no argument, and after they are freed both
// the current pointers and the editor's own are cleared. An editor without records passes through
// too, which lets the timer and keypad state still be reset.
void T9Destroy(t_edp_EditorDef* e) {
  if (e == nullptr) return;
  if (e == s_BnxEditor) s_BnxEditor = nullptr;
  T9FieldInfo* f = Field(e);
  GeneralPhoneState* s = State(e);
  if (f != nullptr || s != nullptr) {
    MakeCurrent(e);
    if (f != nullptr) DestroyPhone();
    T9FreeRecords(f, s);
  }
  SetT9FieldInfo(nullptr);
  SetT9InputState(nullptr);
  e->t9FieldInfo = nullptr;
  e->t9PhoneState = nullptr;
  e->LastKey = 0;
  if (IsMyWordMode() != 0) {
    SetMyWordMode(0);
    // Ending the add-word editor also ends the waiting editor's no-more-words state. The test
    // against s keeps this from writing to the state just freed when the waiting editor itself is
    // destroyed.
    if (TempPhoneState != nullptr && TempPhoneState != s) TempPhoneState->fStateChange = T9_STATE_NONE;
  }
  if (TempEditor == e) TempEditor = nullptr, TempFieldInfo = nullptr, TempPhoneState = nullptr;
  if (e->v_EditorType == EDP_T9_BRENIX) {
    StopBnxTimer();
    Bnx_ContextDestroy();
  }
  RemoveT9Timer();
  // The next editor may need the same mode, so forgetting it makes KeypadIfChanged send again.
  s_SentKeyMode = -1;
}

void edp4_ClearCharT9(t_RtkObject*, t_edp_EditorDef* e, u8 vp_TypeOfClear) {
  // Keys go through the parsers; a reset empties the text.
  if (vp_TypeOfClear != EDP_CLEAR_RESET || !Predictive(e) || Field(e) == nullptr) return;
  MakeCurrent(e);
  T9Comm_ClearTxt();
  ConvertT9Info(e);
}

// ---------------------------------------------------------------- state

void edp4_GetT9State(const t_edp_EditorDef* e, t_edp_State* o) {
  // The result is cleared before the editor is checked, so a caller gets zeros for an editor that
  // is not predictive or not started.
  if (o == nullptr) return;
  *o = t_edp_State{};
  if (!Predictive(e) || State(e) == nullptr || Field(e) == nullptr) return;
  // Indexed by module number, so the order must follow the module enumeration. A number outside it
  // is reported as EDP_T9_EXT.
  static constexpr u8 k_Mode[NB_MODULE] = {EDP_T9_EXT,   EDP_T9_EXT,     EDP_T9_SYMBOL, EDP_T9_NUMBER, EDP_T9_ABC,
                                           EDP_T9_ONLYABC, EDP_T9_QUICK, EDP_T9_SSTROKE, EDP_T9_TSTROKE, EDP_T9_PINYIN};
  const u32 m = State(e)->iCurModule;
  o->v_Mode = m < NB_MODULE ? k_Mode[m] : u8{EDP_T9_EXT};
  const u32 b = Field(e)->dwStateBits;
  // Shift is tested first: with both bits set the state is 1, not 2.
  o->v_Shift = (b & T9_SHIFT) != 0 ? 1 : (b & T9_CAPS_LOCK) != 0 ? 2 : 0;
  // T9GetTone reads the current field, and the editor asked about need not be the current one. The
  // former field is put back so that a mere query does not redirect later calls.
  T9FieldInfo* was = T9GetFieldInfo();
  SetT9FieldInfo(Field(e));
  o->v_ChineseTone = T9GetTone();
  SetT9FieldInfo(was);
  o->v_nbRemain = static_cast<u16>(std::max<s16>(e->nbRemain, 0));
  o->v_T9State = e->t9State;
}

u8 edp4_GetCursorType(const t_edp_EditorDef* e) {
  // The other types keep the bar the MMI draws for them.
  if (!Predictive(e)) return EDP_CURSORSTYLE_BAR;
  const GeneralPhoneState* s = State(e);
  const T9FieldInfo* f = Field(e);
  if (s == nullptr || f == nullptr) return EDP_CURSORSTYLE_BAR;
  const u32 m = s->iCurModule;
  // Modules below ENGLISH_T9_MODULE have no composed word to mark; an open multi-tap letter gets
  // the character cursor instead. The modules from there on mark the word while its length is not
  // zero.
  if (m < ENGLISH_T9_MODULE)
    return (m == ENGLISH_SP_MODULE || m == ONLY_ABC_MODULE) && GetT9KeyState() ? u8{EDP_CURSORSTYLE_CHAR}
                                                                               : u8{EDP_CURSORSTYLE_BAR};
  return f->nWordLen != 0 ? u8{EDP_CURSORSTYLE_WORD} : u8{EDP_CURSORSTYLE_BAR};
}

void edp4_T9BeforeEcho(t_edp_EditorDef* e, u16 vp_Result) {
  if (!Predictive(e) || Field(e) == nullptr) return;
  MakeCurrent(e);
  const T9FieldInfo* f = Field(e);
  const bool brenix = e->v_EditorType == EDP_T9_BRENIX;
  // Decides whether the text is at its start again, so that the next letter can be treated as a
  // first one. Result 9 is a held clear, which counts for the messaging editor alone. Result 3 is
  // a single clear and counts once nothing is left: the engine's size pair reads 1 and 1, or the
  // field is empty. Caps lock is the user's choice and blocks the restart.
  bool start = false;
  if (vp_Result == 9)
    start = brenix;
  else if (vp_Result == 3 && Module() >= ENGLISH_SP_MODULE)
    start = brenix ? gv_Bnx_CurPackedSize[0] == 1 && gv_Bnx_CurPackedSize[1] == 1
                   : f->nBufLen == 0 && f->nCursor == 0 && (e->v_MaskType & 0x0F) != 3;
  if (start && (f->dwStateBits & T9_CAPS_LOCK) == 0) HandleKeyEvent(T9_EVT_TEXT_RESTART);
}

void edp4_SendT9ChangeInd(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  auto* m = rtk_NewMsg<ModeInd>();
  if (m == nullptr) return;
  m->v_Type = vp_Type;
  edp4_GetT9State(e, &m->s_State);
  SendToMmi(pp_Rcv, APPI_EDP_T9_MODECHANGE_IND, &m->s_Header);
}

void EditT9StateChange(t_edp_EditorDef* e, u8 vp_State) {
  if (!Predictive(e) || Field(e) == nullptr) return;
  // State 1 is activation. Another editor may have been current meanwhile, so the records, the
  // editor type and the keypad are all set again.
  if (vp_State == 1) {
    MakeCurrent(e);
    T9SetEditorType(e->v_EditorType);
    SendKeypad(T9GetKeyMode());
  }
  if (e->v_EditorType != EDP_T9_BRENIX || Module() == SYMBOLS_MODULE) return;
  if (vp_State == 1) {
    Bnx_ContextActive();
    StartBnxTimer();
    if (e->t9InputState == EDP_T9_ADDWORD_STATE) {
      // A word added for the messaging editor waits in its field until now, because the engine's
      // context must be active to take it. A nonzero answer is reported to the MMI as too long.
      // The input state is restored either way, so the word is not offered twice.
      if (BnxInputParser(6, 0, 0, 0) != 0) {
        StopBnxTimer();
        SendMenu(nullptr, EDP_T9_TOO_LONG_ERR);
      }
      e->t9InputState = EDP_T9_INPUT_STATE;
    }
  } else {
    Bnx_ContextDeactive();
    StopBnxTimer();
  }
}

void edp4_T9Timeout(t_RtkObject*, t_edp_EditorDef* e) {
  if (!Predictive(e) || Field(e) == nullptr) return;
  MakeCurrent(e);
  // The expired multi-tap timer is looked up by its handler and run here, inside the editor's own
  // process, and the echo follows because the open letter may have changed.
  const TIMER* t = FindTimer(T9TimeoutHandler);
  if (t != nullptr) ActivateTimer(t->iTimerID);
  ConvertT9Info(e);
}

void T9SetCursorPos(t_edp_EditorDef* e, u16 vp_Pos) {
  if (!Predictive(e) || Field(e) == nullptr) return;
  MakeCurrent(e);
  // A position past the end goes to the end: 30 in a text of 12 becomes 12.
  if (vp_Pos > Field(e)->nBufLen) vp_Pos = static_cast<u16>(Field(e)->nBufLen);
  ProcessT9CtrlEvent(11);
  T9SetCursorPos(static_cast<u32>(vp_Pos));
  ConvertT9Info(e);
}

// ---------------------------------------------------------------- key parser

u16 edp4_T9KeyInfoParser(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  t_hkbd_KeyInfoInd* k = KeyOf(pp_Rcv);
  if (!Predictive(e) || k == nullptr || Field(e) == nullptr || State(e) == nullptr) return 0;
  MakeCurrent(e);
  GeneralPhoneState* s = State(e);
  T9FieldInfo* f = Field(e);
  int key = 0;
  if (TargetToT9Key(k->v_KeyInfo, k->v_DigitValue, &key) == 0) return 0;
  const u8 keyInfo = k->v_KeyInfo, digit = k->v_DigitValue, press = k->v_TypeOfPress;
  // Taken before the key is handled, so that PlayTone can see afterwards whether a cursor key
  // moved anything.
  const u32 curBefore = f->nCursor, wordBefore = f->nWordLen;
  // Discards a tone left from earlier, so the call at the end reports this key's own.
  T9TakeKeyTone();
  // Menu keys come first; a negative result means the key is still open and goes to the module
  // below.
  int res = MenuKeys(pp_Rcv, e, key, press, false);
  if (res < 0) {
    const u32 m = Module();
    const bool lr = key == PKEY_LEFT || key == PKEY_RIGHT, ud = key == PKEY_UP || key == PKEY_DOWN;
    // Editors with events for left or right hand up and down back to the MMI, except where the
    // symbol table or a Chinese module needs them to move through its choices.
    if (ud && m != SYMBOLS_MODULE && !Chinese(m) && (e->v_LeftEvt != 0 || e->v_RightEvt != 0)) {
      res = 0;
    } else {
      // ConvertT9Info shows no room when fewer than 3 bytes are left, yet a one-byte character
      // still fits. With 18 of 20 bytes used nbRemain is 0 and the field is closed, so hash opens
      // it by one unit.
      if (key == PKEY_HASH && press == HKBD_PRESS && e->v_ConvType == EDP_CONV_UTF8 && Chinese(m) &&
          e->nbRemain == 0 && e->v_LengthOfInputString < e->v_MaxLength)
        f->nBufLenMax = std::min<u32>(f->nBufLenMax + 1, edp4_AllocLength(e));
      s->TimerID = EDP_T9_TIMER_ID;
      const bool empty = f->nBufLen == 0 && f->nCursor == 0;
      if (key == PKEY_CLEAR && empty && m == SYMBOLS_MODULE) {
        // Clear with nothing typed in the symbol table becomes a select press in the message, and
        // the module gets the same held star that select gives it in MenuKeys.
        k->v_KeyInfo = KEYINFO_SELECT;
        k->v_TypeOfPress = HKBD_PRESS;
        res = s->Module->HandlePressHoldButton(PKEY_STAR);
      } else if (key == PKEY_CLEAR && empty) {
        // The MMI leaves the editor.
        k->v_KeyInfo = KEYINFO_CLEAR_LONG;
        k->v_TypeOfPress = HKBD_LONG;
        res = 0;
      } else {
        // A short press or a repeat goes to the button-up handler, any other kind of press to the
        // hold handler.
        res = press != HKBD_PRESS && press != HKBD_REPEAT ? s->Module->HandlePressHoldButton(key)
                                                         : s->Module->HandleButtonUp(key);
        // An arrow the module did not use still counts as a cursor key, so the MMI does not get it
        // back and the error tone can sound.
        if (res == 0 && lr) res = 4;
        // Up with a single candidate means there is nothing more to choose. Result 13 and this
        // state let the next soft key open the add-word menu.
        if (key == PKEY_UP && res == 1 && T9GetObjNum() == 1) {
          s->fStateChange = T9_STATE_NO_MORE_WORDS;
          res = 13;
        }
      }
    }
  }
  // Result 2 is a module change. The text is saved on entering the symbol table and put back when
  // select leaves it; 17 then tells the caller that the old text returned.
  if (res == 2 && Module() == SYMBOLS_MODULE) {
    Backup(e);
  } else if (key == PKEY_SELECT && res == 2 && s->iLastModule == SYMBOLS_MODULE) {
    Restore(e);
    res = 17;
  }
  // Results outside these leave the echo alone, among them 0 and RESULT_NONE. Result 13 refreshes
  // it but keeps the state that MenuKeys needs for the next key.
  if ((res >= 1 && res <= 14) || res == 17) {
    if (res != 13) ResetStateChange();
    ConvertT9Info(e);
  }
  e->t9State = static_cast<u16>(res);
  KeypadIfChanged();
  PlayTone(static_cast<u16>(res), keyInfo, digit, curBefore, wordBefore, T9TakeKeyTone());
  return static_cast<u16>(res);
}

// ---------------------------------------------------------------- messaging editor

u16 edp4_T9BrenixParser(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  if (e == nullptr || e->v_EditorType != EDP_T9_BRENIX || Field(e) == nullptr || State(e) == nullptr) return 0;
  MakeCurrent(e);
  GeneralPhoneState* s = State(e);
  T9FieldInfo* f = Field(e);
  const auto firstChar = [f] { return f->psTxtBuf != nullptr && f->nBufLen > 0 ? f->psTxtBuf[0] : u16{0}; };
  const auto prevChar = [f] {
    return f->psTxtBuf != nullptr && f->nCursor > 0 ? f->psTxtBuf[f->nCursor - 1] : u16{0};
  };
  int key = 0;
  u8 press = 0;
  int res = 0;
  bool leftSymbols = false;
  bool engine = false;  // the result goes to the engine
  // The character before the cursor as the key found it: the open multi-tap
  // character the engine still shows inverted, which the key closes.
  u16 pending = 0;
  if (pp_Rcv->v_TypeOfObj == RTK_OBJ_TIMER) {
    // The size timer touches neither text nor result state: it asks the MMI to draw the size and
    // runs on for as long as there is a size to show.
    if ((pp_Rcv->u_ReceivedObj.v_TimerID & 0xFFFF) == EDP_BNX_PACKED_TIMER) {
      if (auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>()) SendToMmi(nullptr, APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND, m);
      if (BnxSizeShown()) StartBnxTimer();
      return RESULT_NONE;
    }
    // Any other timer closes the open letter. Result 8 goes to the engine with the field's first
    // character, since the field holds just that letter.
    const TIMER* t = FindTimer(T9TimeoutHandler);
    if (t != nullptr) ActivateTimer(t->iTimerID);
    res = 8;
    engine = true;
  } else if (t_hkbd_KeyInfoInd* k = KeyOf(pp_Rcv)) {
    if (TargetToT9Key(k->v_KeyInfo, k->v_DigitValue, &key) == 0) return 0;
    press = k->v_TypeOfPress;
    // Must be read before MenuKeys and the module run, as both may empty or replace the field.
    pending = prevChar();
    T9TakeKeyTone();
    res = MenuKeys(pp_Rcv, e, key, press, true);
    const u32 m = Module();
    if (res < 0) {
      s->TimerID = EDP_T9_TIMER_ID;
      // The same key again while its letter is open goes on cycling that letter. Pressing 2 twice
      // is one letter; pressing 2 then 3 closes the first and starts a second.
      const bool continued = m == ENGLISH_SP_MODULE && key == e->LastKey && GetT9KeyState();
      // Noted now because the handler may end the selection, and the result has to be judged by
      // the state the key met.
      const bool selecting = m == PINYIN_T9_MODULE && gbSelectChar != 0;
      if (m >= ENGLISH_T9_MODULE) {
        e->LastKey = 0;
        SaveWord();
      } else if (m == ENGLISH_SP_MODULE) {
        // Another key closes the open letter: a shift (not caps lock) was
        // for that letter alone, as when its time runs out.
        if (!continued && GetT9KeyState() && (f->dwStateBits & (T9_SHIFT | T9_CAPS_LOCK)) == T9_SHIFT)
          ProcessT9CtrlEvent(8);
        // The closed letter already belongs to the engine's text, so the field is emptied;
        // otherwise the new letter would be appended to it.
        if (!continued) T9BufferInit();
      } else if (m != SYMBOLS_MODULE) {
        T9BufferInit();
        e->LastKey = 0;
      }
      const bool lr = key == PKEY_LEFT || key == PKEY_RIGHT, ud = key == PKEY_UP || key == PKEY_DOWN;
      if (press == HKBD_PRESS || press == HKBD_REPEAT) {
        if (key == PKEY_CLEAR && m == SYMBOLS_MODULE && f->nBufLen == 0) {
          res = s->Module->HandlePressHoldButton(PKEY_STAR);
        } else if (m != SYMBOLS_MODULE && !Chinese(m) &&
                   (lr || (ud && (m < ENGLISH_T9_MODULE || f->nWordLen == 0)))) {
          // The field has no surrounding text to move through, so the move is left to the engine
          // as result 4. Up and down stay with the module if a word is being composed in
          // ENGLISH_T9_MODULE, where they step through candidates.
          res = 4;
        } else {
          res = s->Module->HandleButtonUp(key);
          if (res == 0 && lr) res = 4;
          if (m == ENGLISH_T9_MODULE && ud && res == 0) res = 4;
          if (key == PKEY_UP && res == 1 && T9GetObjNum() == 1) {
            s->fStateChange = T9_STATE_NO_MORE_WORDS;
            res = 13;
          }
          // The engine has to delete from its own text, so clear is reported as 3 even if the
          // field had nothing to remove. A Chinese module that used the key for its own input
          // keeps its result.
          if (key == PKEY_CLEAR && !(Chinese(m) && res != 0)) res = 3;
          if (m == ENGLISH_SP_MODULE && key == PKEY_STAR) {
            // The kept character goes back, the open one ends at once.
            const u16 c = tempT9buf;
            if (c != 0) T9InsertText(&c, 1);
            const TIMER* t = FindTimer(T9TimeoutHandler);
            if (t != nullptr) ActivateTimer(t->iTimerID);
            BnxInputParser(8, 0, 0, 0);
          }
          // Result 16 asks for an empty field: it is cleared and the same key is given to the
          // module once more.
          if (res == 16) {
            T9BufferInit();
            res = s->Module->HandleButtonUp(key);
          }
          const int d = PhoneKeyDigit(key);
          // During character selection these keys are kept from the engine, as they enter no text.
          if (selecting && ((d >= 6 && d <= 9) || key == PKEY_HASH)) res = RESULT_NONE;
          // A continued tap is reported as 11 instead of 1, so the engine can tell a changed open
          // letter from a new one. A space ends the cycle: LastKey is cleared, the result stays 1,
          // and the test further down keeps LastKey from being set again.
          if (res == 1 && continued) {
            if (prevChar() == 0x20)
              e->LastKey = 0;
            else
              res = 11;
          }
        }
      } else {
        res = s->Module->HandlePressHoldButton(key);
        // A held clear is the engine's clear result 9, unless a Chinese module used it. After
        // other held keys the composed word is dropped, except when an arrow was handled.
        if (key == PKEY_CLEAR && (m < SSTROKE_T9_MODULE || res == 0)) res = 9;
        else if (!(lr && res != 0)) f->nWordLen = 0;
      }
      if (!(res == 1 && continued && prevChar() == 0x20)) e->LastKey = static_cast<u16>(key);
    }
    if (res == 2 && Module() == SYMBOLS_MODULE) Backup(e);
    leftSymbols = res == 2 && s->iLastModule == SYMBOLS_MODULE && Module() != SYMBOLS_MODULE;
    engine = res != static_cast<int>(RESULT_NONE);
  } else {
    // The menu answer that changed the module.
    res = 2;
    engine = true;
  }
  if (res == 2 || res == 5) {
    if (Module() == SYMBOLS_MODULE) StopBnxTimer(); else StartBnxTimer();
  }
  if (res != 13 && res != static_cast<int>(RESULT_NONE)) ResetStateChange();
  u8 tone = T9TakeKeyTone();
  if (engine && res != 0) {
    // The field still holds the symbol table's contents, which must not be taken for typed text.
    if (leftSymbols) T9BufferInit();
    const u8 t = BnxInputParser(static_cast<u16>(res), key, press,
                                res == 8 ? firstChar() : KeyOf(pp_Rcv) != nullptr ? pending : prevChar());
    // The engine's size pair of 1 and 1 means an empty message. Clear then has nothing left to do,
    // so the key is rewritten as a held clear and 0 is returned, which lets the MMI leave the
    // editor.
    const bool empty = gv_Bnx_CurPackedSize[0] == 1 && gv_Bnx_CurPackedSize[1] == 1;
    if ((res == 9 || res == 3) && empty) {
      if (t_hkbd_KeyInfoInd* k = KeyOf(pp_Rcv)) {
        k->v_KeyInfo = KEYINFO_CLEAR_LONG;
        k->v_TypeOfPress = HKBD_LONG;
      }
      res = 0;
      tone = 0;
    } else if (res == 7 || leftSymbols) {
      StopBnxTimer();
      SendMenu(pp_Rcv, EDP_T9_TOO_LONG_ERR);
    } else if (t != 0 && tone == 0) {
      tone = t;
    }
    if (BnxSizeShown() && Module() != SYMBOLS_MODULE) StartBnxTimer();
  }
  ConvertT9Info(e);
  e->t9State = static_cast<u16>(res);
  KeypadIfChanged();
  if (tone == 1 || tone == 15 || tone == 12) DeviceCancelMelody();
  if (tone != 0 && tone != 255) generate_key_tone(tone);
  return static_cast<u16>(res);
}

// ---------------------------------------------------------------- menus and added words

void edp_SetT9Mode(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  if (!Predictive(e) || Field(e) == nullptr || State(e) == nullptr) return;
  const t_MsgHeader* h = pp_Rcv != nullptr && pp_Rcv->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Rcv->u_ReceivedObj.p_MessageAddress
                                                                                      : nullptr;
  // Bytes 12 and 13 are read next, so the message must be at least 14 bytes long.
  if (h == nullptr || h->v_Length < 14) return;
  const u8 type = reinterpret_cast<const u8*>(h)[12], sel = reinterpret_cast<const u8*>(h)[13];
  MakeCurrent(e);
  GeneralPhoneState* s = State(e);
  if (type == EDP_T9_INPUT_STATE) {
    e->t9InputState = EDP_T9_INPUT_STATE;
  } else if (type == EDP_T9_MAINMENU_STATE) {
    // NB_MODULE stands for no change, so an unknown selection falls through without touching the
    // module.
    u32 m = NB_MODULE;
    switch (sel) {
      case EDP_T9_MENU_PINYIN: T9Res_SetCurrIndex(1); m = PINYIN_T9_MODULE; break;
      case EDP_T9_MENU_SIMP_STROKE: T9Res_SetCurrIndex(1); m = SSTROKE_T9_MODULE; break;
      case EDP_T9_MENU_QUICK_ENGLISH: T9Res_SetCurrIndex(0); m = ENGLISH_T9_MODULE; break;
      case EDP_T9_MENU_ENGLISH: T9Res_SetCurrIndex(0); m = ENGLISH_SP_MODULE; break;
      case EDP_T9_MENU_NUMBER: m = NUMBER_MODULE; gv_CurT9Mode = 4; break;
      case EDP_T9_MENU_SYMBOLIC: m = SYMBOLS_MODULE; gv_CurT9Mode = 5; break;
      default: break;
    }
    // Takes the same path as the soft key in MenuKeys: the editor is remembered and stays in the
    // add-word state. Zeroing the word length keeps the current word from being replaced by the
    // added one.
    if (sel == EDP_T9_MENU_ADDWORD) {
      s->fStateChange = T9_STATE_NO_MORE_WORDS;
      RememberWaiting(e);
      Field(e)->nWordLen = 0;
      e->t9InputState = EDP_T9_ADDWORD_STATE;
    } else {
      e->t9InputState = EDP_T9_INPUT_STATE;
      if (m < NB_MODULE && ChangeT9Mode(m) != 0) {
        // The message is not a key, so the parser takes its last branch and tells the engine of
        // the module change with result 2. That branch makes no backup, hence the one below.
        if (e->v_EditorType == EDP_T9_BRENIX) edp4_T9BrenixParser(pp_Rcv, e);
        if (m == SYMBOLS_MODULE) Backup(e);
        ConvertT9Info(e);
        KeypadIfChanged();
        edp4_SendT9ChangeInd(pp_Rcv, e, 0);
      }
    }
  } else if (type == EDP_T9_ADDWORD_STATE) {
    e->t9InputState = EDP_T9_INPUT_STATE;
    // Here e is the add-word editor and w the one waiting for the word. The waiting editor is made
    // current just long enough to refresh its echo, then e is current again, because it is still
    // the one running.
    t_edp_EditorDef* w = TempEditor;
    const u8 conv = w != nullptr ? w->v_ConvType : e->v_ConvType;
    if (edp4_addword_save(conv, pp_Rcv) == 0) SendMenu(pp_Rcv, EDP_T9_TOO_LONG_ERR);
    if (w != nullptr && Field(w) != nullptr) {
      MakeCurrent(w);
      // The messaging editor ends its wait when it is active again.
      if (w->v_EditorType != EDP_T9_BRENIX) {
        Field(w)->nWordLen = 0;
        w->t9InputState = EDP_T9_INPUT_STATE;
      }
      ConvertT9Info(w);
      MakeCurrent(e);
    }
  }
  if (e->t9InputState == EDP_T9_INPUT_STATE) ResetStateChange();
}

// Returns 1 if the word was placed whole or was empty, and 0 if there is no waiting field, no
// room, or a character the coding lacks. The caller then shows the too-long menu.
u8 edp4_addword_save(u8 vp_ConvType, t_RtkObject*) {
  T9FieldInfo* af = T9GetFieldInfo();
  GeneralPhoneState* as = GetT9InputState();
  t_edp_EditorDef* w = TempEditor;
  if (af == nullptr || af->psTxtBuf == nullptr || w == nullptr || Field(w) == nullptr) return 0;
  // The new word: the add-word editor's text, at most 32 characters.
  u16 word[33] = {};
  const u32 n = std::min<u32>(af->nBufLen, 32);
  std::memcpy(word, af->psTxtBuf, 2 * n);
  if (n > 0) {
    // Adds the word while the add-word editor is still current, since T9AddWord takes no text.
    // This comes before the room checks, so a word that does not fit is still added.
    T9AddWord();
    WriteUDBData();
  }
  SetT9FieldInfo(TempFieldInfo);
  SetT9InputState(TempPhoneState);
  T9FieldInfo* f = Field(w);
  // Brings nbRemain and the field's limit up to date for the checks below; both may be stale from
  // before the add-word editor opened.
  ConvertT9Info(w);
  u8 ok = 1;
  const auto back = [&] {
    SetT9FieldInfo(af);
    SetT9InputState(as);
  };
  if (n == 0) {
    back();
    return 1;
  }
  // With a composed word present the first insertion replaces it, so a full text is refused just
  // when there is no such word.
  if (w->v_EditorType != EDP_T9_BRENIX && f->nWordLen == 0 && w->nbRemain <= 0) {
    back();
    return 0;
  }
  if (vp_ConvType == EDP_CONV_GSMCODE && UI_IsGsmString(word, static_cast<u16>(n)) == UI_NOT_GSM) {
    back();
    return 0;
  }
  if (w->v_EditorType == EDP_T9_BRENIX) {
    // The engine judges the room, so the field is opened to its full size. The word's length stays
    // in nWordLen, where BnxInputState reports it when the editor becomes active again.
    f->nBufLenMax = std::min<u32>(w->v_MaxLength, edp4_AllocLength(w));
    f->nWordLen = T9PutText(word, n);
    ok = f->nWordLen == n ? 1 : 0;
  } else {
    u32 put = 0;
    // Goes one character at a time because each one changes the room left, which ConvertT9Info
    // recomputes. With 17 of 20 bytes used, one Chinese character fits and the second would need
    // 23, so the loop stops.
    for (u32 i = 0; i < n; ++i) {
      if (vp_ConvType == EDP_CONV_UTF8) {
        const u32 size = word[i] < 0x80 ? 1u : word[i] < 0x800 ? 2u : 3u;
        if (w->v_LengthOfInputString + size > w->v_MaxLength) break;
      }
      // The first call also replaces the word being composed.
      if (T9PutText(word + i, 1) != 1) break;
      ++put;
      ConvertT9Info(w);
      if (w->nbRemain < 1 && i + 1 < n) {
        // As with the hash key, 1 or 2 free bytes show as no room in a Chinese module. The limit
        // is raised by one unit, and the size test at the top of the loop decides whether the next
        // character fits.
        if (vp_ConvType == EDP_CONV_UTF8 && w->v_LengthOfInputString < w->v_MaxLength && Chinese(Module()))
          f->nBufLenMax = std::min<u32>(f->nBufLenMax + 1, edp4_AllocLength(w));
        else
          break;
      }
    }
    f->nWordLen = put > 0 ? 1 : 0;
    // A word cut short gives 0, but the characters already placed stay in the text.
    ok = put == n ? 1 : 0;
  }
  back();
  return ok;
}
