// EDP: the editor stack, the requests of the MMI and the keys of the
// keyboard driver, the replies and echoes.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "edp0int.h"
#include "hkbd.h"
#include "lk8cursor.h"
#include "lk8orgscr.h"
#include "predict.h"
#include "rapi.h"
#include "rtkpool.h"
#include "t9glue.h"
#include "unicode.h"

// Runs the text editors as a message-driven process: the table at the end ties incoming messages
// and timers to handlers, which pick an editor slot, act on it through its row of the behaviour
// table and answer with a confirmation, an error or an echo. The slots and the index of the
// current editor live in the block behind p_edp_Data, which edp0_0Init must have set up, since
// handlers do nothing without it. A key arrives first as a press and then as key information; what
// the editor does not use is forwarded with an impact code. Replies are filled from one common
// snapshot of the editor and sent through edp1_62SendAppiMsg, which derives the receiver from the
// object being handled.
t_edp_InstanceUserData* p_edp_Data;
// Not the same as v_CurrentEditorInd: starting an editor and handing it a key set this pointer,
// and stopping any editor clears it even when another slot becomes current. The cursor access
// functions work on this pointer, so in between they see no editor.
t_edp_EditorDef* ptr_CurrentEditor;
// Process that received the last message sent by edp1_62SendAppiMsg.
u8 v_edp_PrcDest;

namespace {

// The top byte is EDP_MODULE and the slot number is added at the low end, so a priority request
// for free slot 2 reports 0x67000802.
enum : u32 { GD_PRIORITY_FREE_SLOT = 0x67000800, GD_RESET_FREE_SLOT = 0x67000B00 };
// Largest editor block asked of the pools (a 1000-character editor needs 3081).
enum : u32 { EDP_MAX_BLOCK = 9000, EDP_MIN_BLOCK = 32 };

const t_MsgHeader* MsgOf(const t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

// The received message as a record, zero past its end.
template <typename T>
T BodyOf(const t_RtkObject* pp_Object) {
  // Zeroing first means that a field a short message does not carry reads as 0, and that a timer
  // object gives a record of zeros. Where 0 would be a wrong answer the caller must test v_Length
  // itself, as edp0_18ChangeAccessLevel does.
  T sl_Copy{};
  if (const t_MsgHeader* m = MsgOf(pp_Object))
    std::memcpy(static_cast<void*>(&sl_Copy), m, std::min<size_t>(m->v_Length, sizeof(T)));
  return sl_Copy;
}

template <typename T>
T* NewAppi() {
  // Can give null when no memory is left, so callers test the result and then drop the message.
  return rtk_NewMsg<T>(static_cast<u16>(sizeof(T)));
}

// Null covers both a missing data block and an index outside the table, including the -1 that
// stands for no current editor.
t_edp_EditorDef* Slot(s8 vp_Index) {
  return p_edp_Data != nullptr && vp_Index >= 0 && vp_Index < EDP_NB_EDITORS ? &p_edp_Data->s_edp_Editor[vp_Index]
                                                                              : nullptr;
}
// Reads p_edp_Data without testing it, so handlers check the block before they get here. The range
// test comes first, so a slot number taken straight from a request may be passed in.
bool Used(u8 vp_Slot) {
  return vp_Slot < EDP_NB_EDITORS && p_edp_Data->s_edp_Editor[vp_Slot].v_EditorType != EDP_NOT_EDIT;
}
t_edp_EditorDef* Current() { return Slot(p_edp_Data != nullptr ? p_edp_Data->v_CurrentEditorInd : -1); }
// The search runs from the top down, so after a stop the highest slot still in use becomes
// current; -1 means that none is left.
s8 HighestUsed() {
  for (s8 i = EDP_NB_EDITORS - 1; i >= 0; --i)
    if (Used(static_cast<u8>(i))) return i;
  return -1;
}

// The size is narrowed to 16 bits for the pool but used in full by the memset, so a caller must
// stay below 65536. Editor blocks do, because edp0_3InitEditor refuses sizes above EDP_MAX_BLOCK
// before asking for them.
void* Block(u32 vp_Size) {
  void* p = RtkGetMemory(static_cast<u16>(vp_Size));
  if (p != nullptr) std::memset(p, 0, vp_Size);
  return p;
}
template <typename T>
void Release(T*& rp_Block) {
  // Takes the pointer by reference and clears it, so releasing the same field twice does nothing
  // the second time.
  if (rp_Block != nullptr) RtkReleaseMemory(rp_Block);
  rp_Block = nullptr;
}

// Fields shared by the init and state confirmations and the echo.
struct Reply {
  u16 v_Cursor;
  u8 v_CursorType, v_WordLength, v_CompLength, v_Status;
  u16 v_InputLength;
  s16 v_nbRemain;
  t_edp_State s_State;
  const char* p_String;
};
// Also writes to the editor: outside the predictive types the stored input length is refreshed
// from the string here. p_String points into the editor's own blocks, so it must be copied into
// the message before the editor changes or is released.
Reply ReplyOf(t_edp_EditorDef* e) {
  Reply r{};
  r.v_Cursor = e->v_CursorPosition;
  r.v_CursorType = edp4_GetCursorType(e);
  r.v_WordLength = e->v_WordLength;
  r.v_CompLength = edp_IsPredictive(e->v_EditorType) ? e->v_CompLength : u8{0};
  r.v_Status = edp1_102SearchStatus(e);
  if (!edp_IsPredictive(e->v_EditorType)) e->v_LengthOfInputString = edp_Len(e);
  r.v_InputLength = e->v_LengthOfInputString;
  r.v_nbRemain = e->nbRemain;
  edp4_GetT9State(e, &r.s_State);
  // Phone editors show their separate echo string once they have one; the other types, and a phone
  // editor without it, show the edited string itself.
  r.p_String = edp1_63CheckPhoneEditor(e->v_EditorType) && e->p_EchoStr != nullptr ? e->p_EchoStr : e->p_EditResult;
  return r;
}

void ForwardKey(t_RtkObject* pp_Rcv, u8 vp_Key, u8 vp_Press, u8 vp_Digit, u8 vp_Impact) {
  auto* m = NewAppi<t_edp_AppiKeyInfoInd>();
  if (m == nullptr) return;
  // Star and hash travel to the receiver as a digit key whose digit value is the key code, so the
  // receiver tells them from real digits by v_DigitValue.
  const bool vl_StarHash = vp_Key == EDP_KEY_STAR || vp_Key == EDP_KEY_HASH;
  m->v_KeyInfo = vl_StarHash ? u8{EDP_KEY_DIGIT} : vp_Key;
  m->v_TypeOfPress = vp_Press;
  m->v_DigitValue = vl_StarHash ? vp_Key : vp_Digit;
  m->v_EditedStringImpact = vp_Impact;
  edp1_62SendAppiMsg(APPI_EDP_KEY_INFO_IND, &m->s_Header, pp_Rcv);
}

void SendEmpty(u16 vp_Op, t_RtkObject* pp_Rcv) {
  if (auto* m = NewAppi<t_upv_AppiMsgHeader>()) edp1_62SendAppiMsg(vp_Op, m, pp_Rcv);
}

void SendPressed(t_RtkObject* pp_Rcv, u16 vp_Op) {
  // Serves the release message too, which is read with the layout of the press message.
  const auto k = BodyOf<t_hkbd_KeyPressedInd>(pp_Rcv);
  auto* m = NewAppi<t_edp_AppiKeyPressedInd>();
  if (m == nullptr) return;
  const bool vl_StarHash = k.v_KeyInfo == EDP_KEY_STAR || k.v_KeyInfo == EDP_KEY_HASH;
  m->v_KeyInfo = vl_StarHash ? u8{EDP_KEY_DIGIT} : k.v_KeyInfo;
  m->v_DigitValue = vl_StarHash ? k.v_KeyInfo : k.v_DigitValue;
  edp1_62SendAppiMsg(vp_Op, &m->s_Header, pp_Rcv);
}

void SendConfig(u8 vp_Mode, const u8* pp_Keys, u8 vp_Count) {
  t_hkbd_ConfigReq sl_Req{};
  sl_Req.v_KeyMode = vp_Mode;
  sl_Req.v_Length = vp_Count;
  // The caller must keep vp_Count within the size of v_KeyInfo, as nothing here limits it.
  std::memcpy(sl_Req.v_KeyInfo, pp_Keys, vp_Count);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_EDP), rtk_MakeIdentity(0, PROCESS_HKBD), MOBI_HKBD_CONFIG_REQ, sl_Req);
}

// The initial string's prefix kept by the conversion type: whole characters
// only, and never an invalid sequence.
u16 CutInitialString(const t_edp_EditorDef* e, const char* pp_Str, u16 vp_Room) {
  const u16 vl_Max = e->v_MaxLength;
  // For EDP_CONV_ALPHAID one character outside the GSM set changes the limit of the whole string,
  // so the text is scanned to its end before anything is cut.
  bool vl_AllGsm = true;
  if (e->v_ConvType == EDP_CONV_ALPHAID) {
    for (const utf8* p = reinterpret_cast<const utf8*>(pp_Str); *p != 0;) {
      u8 n = 0;
      const utf8* q = FindNextUTF8(p, &n);
      if (n == 0) break;
      ucs2 c = 0;
      UTF8toUCS2_char(&c, p);
      if (UI_IsGsmChar(c) == UI_NOT_GSM) vl_AllGsm = false;
      p = q;
    }
  }
  u32 vl_CharLimit = 0xFFFFFFFF, vl_ByteLimit = vp_Room;
  // Some types limit characters and others bytes, and the room in the block applies to them all.
  // With a maximum of 10, EDP_CONV_ALPHAID keeps 10 characters when all are GSM but (10 - 1) / 2 =
  // 4 otherwise. The test for 0 is needed because 0 - 1u would wrap to a huge limit.
  switch (e->v_ConvType) {
    case EDP_CONV_UNICODE: vl_CharLimit = vl_Max; break;
    case EDP_CONV_UTF8: vl_ByteLimit = std::min<u32>(vl_ByteLimit, vl_Max); break;
    case EDP_CONV_ALPHAID: vl_CharLimit = vl_AllGsm ? vl_Max : (vl_Max == 0 ? 0u : (vl_Max - 1u) / 2u); break;
    default: vl_ByteLimit = std::min<u32>(vl_ByteLimit, vl_Max * 3u); break;
  }
  u16 vl_Bytes = 0;
  u32 vl_Chars = 0;
  const utf8* p = reinterpret_cast<const utf8*>(pp_Str);
  while (p[vl_Bytes] != 0 && vl_Chars < vl_CharLimit) {
    u8 n = 0;
    FindNextUTF8(p + vl_Bytes, &n);
    // A size of 0 must end the loop, which would otherwise never advance. A character that would
    // cross the byte limit is left out whole: with a limit of 4, two characters of 3 bytes leave 3
    // bytes.
    if (n == 0 || vl_Bytes + n > vl_ByteLimit) break;
    vl_Bytes = static_cast<u16>(vl_Bytes + n);
    ++vl_Chars;
  }
  return vl_Bytes;
}

u32 EditBlockSize(u8 vp_Type, u16 vp_MaxLength) {
  // Three bytes per unit of maximum length and the terminator, with 80 more for passwords. A
  // maximum of 10 gives 31, raised to 32, while a password editor of the same length gets 111.
  const u32 vl_Size = vp_MaxLength * 3u + 1u + (vp_Type == EDP_PASSWORD_EDIT ? 80u : 0u);
  return std::max<u32>(vl_Size, EDP_MIN_BLOCK);
}

void ReleaseEditor(t_edp_EditorDef* e) {
  Release(e->p_EditResult);
  Release(e->p_CnfChar);
  Release(e->p_EchoStr);
  Release(e->p_BackupStr);
}

void StopSlot(t_RtkObject* pp_Rcv, u8 vp_Slot) {
  // edp1_115StopCurrentEditor ends by choosing the highest used slot as current, so a caller that
  // wants to keep another editor current must restore the index afterwards.
  p_edp_Data->v_CurrentEditorInd = static_cast<s8>(vp_Slot);
  edp1_115StopCurrentEditor(pp_Rcv, &p_edp_Data->s_edp_Editor[vp_Slot]);
}

}  // namespace

// ---------------------------------------------------------------- sending

bool edp_IsPredictive(u8 vp_Type) { return vp_Type >= EDP_T9_MODE_START && vp_Type <= EDP_T9_MODE_END; }
// True for the key information message alone; the earlier press message and the timers give false.
bool edp_IsKeyObject(const t_RtkObject* pp_Rcv) {
  const t_MsgHeader* m = MsgOf(pp_Rcv);
  return m != nullptr && m->v_OperationType == MOBI_HKBD_KEY_INFO_IND;
}
// The types from EDP_DIAL_PREP_EDIT to EDP_SCRATCH_PAD_EDIT are tested as a range, so their order
// in the enumeration matters; EDP_DIAL_STK_EDIT lies apart and is tested by itself.
bool edp1_63CheckPhoneEditor(u8 vp_Type) {
  return (vp_Type >= EDP_DIAL_PREP_EDIT && vp_Type <= EDP_SCRATCH_PAD_EDIT) || vp_Type == EDP_DIAL_STK_EDIT;
}

// The answer goes back to the sender of the received message, with its instance. Anything caused
// by the keyboard goes to the MMI instead, since the driver is not the one waiting for echoes. A
// null object gives instance 0 of the MMI.
void edp1_62SendAppiMsg(u16 vp_OpType, t_upv_AppiMsgHeader* pp_Msg, t_RtkObject* pp_ReceivedMsg) {
  u8 vl_Dest = PROCESS_MMI, vl_Instance = 0;
  if (const t_MsgHeader* m = MsgOf(pp_ReceivedMsg)) {
    vl_Dest = rtk_IdentityProcess(m->s_Transmitter);
    vl_Instance = rtk_IdentityInstance(m->s_Transmitter) & 0x0F;
    if (vl_Dest == PROCESS_HKBD) vl_Dest = PROCESS_MMI;
  } else if (pp_ReceivedMsg != nullptr && pp_ReceivedMsg->v_TypeOfObj == RTK_OBJ_TIMER) {
    // A timer has no sender, so the instance is taken from the top byte of its identifier:
    // 0x03000000 gives instance 3. CommitPending builds such an identifier on purpose.
    vl_Instance = static_cast<u8>(pp_ReceivedMsg->u_ReceivedObj.v_TimerID >> 24);
  }
  v_edp_PrcDest = vl_Dest;
  rap1_01SendAppiMessage(PROCESS_EDP, 0, vl_Dest, vl_Instance, vp_OpType, &pp_Msg->s_FsmHeader);
}

void edp1_64SendIndicate(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u16 vp_Msg, u8 vp_SendCursorAllowed) {
  auto* m = NewAppi<t_edp_AppiEditorEchoInd>();
  if (m == nullptr) return;
  m->v_EditorID = static_cast<u8>(p_edp_Data->v_CurrentEditorInd);
  edp4_GetT9State(e, &m->s_edp_State);
  m->v_TypeOfPress = e->v_TypeOfPress;
  // For EDP_T9_BRENIX outside module 2 the message carries just the editor number, the T9 state
  // and the type of press; string, cursor and lengths are not filled from the editor.
  if (!(e->v_EditorType == EDP_T9_BRENIX && GetCurModule() != 2)) {
    const Reply r = ReplyOf(e);
    // 0xFFFF tells the receiver that no cursor position is given.
    m->v_CursorPosition = vp_SendCursorAllowed != 0 ? r.v_Cursor : u16{0xFFFF};
    m->v_CursorType = r.v_CursorType;
    m->v_WordLength = r.v_WordLength;
    m->v_CompLength = r.v_CompLength;
    m->v_Status = r.v_Status;
    m->v_InputLength = r.v_InputLength;
    m->v_nbRemain = r.v_nbRemain;
    m->s_edp_State = r.s_State;
    edp_CopyString(m->v_EditedString, EDP_STRING_SIZE, r.p_String);
  }
  edp1_62SendAppiMsg(vp_Msg, &m->s_Header, pp_Rcv);
}

void edp1_104SendEchoIndication(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  edp1_64SendIndicate(pp_Rcv, e, APPI_EDP_EDITOR_ECHO_IND, 1);
}

// Works for the two keyboard messages only. Called while a timer or an MMI request is being
// handled, it sends nothing, so shared editing functions may call it whatever started them.
void edp1_105ForwardKeyInfo(t_RtkObject* pp_Rcv, u8 vp_StrImpact) {
  const t_MsgHeader* m = MsgOf(pp_Rcv);
  if (m == nullptr) return;
  if (m->v_OperationType == MOBI_HKBD_KEY_INFO_IND) {
    const auto k = BodyOf<t_hkbd_KeyInfoInd>(pp_Rcv);
    ForwardKey(pp_Rcv, k.v_KeyInfo, k.v_TypeOfPress, k.v_DigitValue, vp_StrImpact);
  } else if (m->v_OperationType == MOBI_HKBD_KEY_PRESSED_IND) {
    const auto k = BodyOf<t_hkbd_KeyPressedInd>(pp_Rcv);
    ForwardKey(pp_Rcv, k.v_KeyInfo, 0, k.v_DigitValue, vp_StrImpact);
  }
}

void edp1_SendKbdConfig(const t_edp_EditorDef* e) {
  // Null is accepted so that callers can pass Current() when no editor is left; the keyboard then
  // keeps the configuration it had.
  if (e == nullptr || e->v_EditorType == EDP_SCRATCH_PAD_EDIT) return;
  // The left key decides for the pair: when it is 0, keys 6 and 7 are sent, otherwise both come
  // from the editor.
  const u8 al_Keys[6] = {e->v_LeftEvt != 0 ? e->v_LeftEvt : u8{6}, e->v_LeftEvt != 0 ? e->v_RightEvt : u8{7},
                         3, 11, 12, 2};
  SendConfig(0, al_Keys, 6);
  const u8 vl_Clear = 2;
  SendConfig(3, &vl_Clear, 1);
}

u8 edp1_102SearchStatus(const t_edp_EditorDef* e) {
  const char* s = e->p_EditResult;
  const u16 vl_Len = edp_Len(e);
  const u16 c = e->v_CursorPosition;
  // These editors are judged by the cursor and not by the length: at 0 they count as empty even
  // with text behind the cursor, and at the end of the string as full.
  if ((edp_Row(e).v_Flags & EDP_STATUS_CALC) != 0) {
    if (c == 0) return EDP_EMPTY;
    return c >= vl_Len ? u8{EDP_FULL} : u8{EDP_NORMAL};
  }
  if (e->v_EditorType == EDP_IP_ADDRESS_EDIT) {
    if (std::strcmp(s, "0.0.0.0") == 0 && c == 0) return EDP_EMPTY;
    if (c < 3 || (c < vl_Len && s[c] != '.')) return EDP_NORMAL;
    if (s[c - 1] != '.' && s[c - 2] != '.' && s[c - 3] != '.') return EDP_FULL;
    return EDP_NORMAL;
  }
  if (vl_Len == 0) return EDP_EMPTY;
  // Full is tested before the minimum, so a string that reaches both reports EDP_FULL. A minimum
  // of 0xFFFF means that there is none. With a minimum of 4, three bytes give
  // EDP_END_OF_VALIDATION and four give EDP_START_OF_VALIDATION.
  if (vl_Len >= edp_FullLength(e)) return EDP_FULL;
  if (e->v_MinLength == 0xFFFF) return EDP_NORMAL;
  return vl_Len >= e->v_MinLength ? u8{EDP_START_OF_VALIDATION} : u8{EDP_END_OF_VALIDATION};
}

// The order matters: the keyboard configuration and the T9 shutdown still need the editor's type
// and data, so both precede the release. The type must become EDP_NOT_EDIT before HighestUsed
// runs, or the stopped slot could be chosen as current again.
void edp1_115StopCurrentEditor(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  edp1_SendKbdConfig(e);
  if (edp_IsPredictive(e->v_EditorType)) T9Destroy(e);
  // The multi-tap timer is stopped when a message caused the stop; while a timer object is being
  // handled it is left alone.
  if (e->v_AlphaNumTimeout != 0 && MsgOf(pp_Rcv) != nullptr) edp1_StopAlphaTimer();
  e->v_AlphaNumTimeout = 0;
  e->v_KeyLineInd = 0;
  e->v_CharInd = 0;
  ReleaseEditor(e);
  e->v_EditorType = EDP_NOT_EDIT;
  e->t9FieldInfo = nullptr;
  e->t9PhoneState = nullptr;
  p_edp_Data->v_CurrentEditorInd = HighestUsed();
  ptr_CurrentEditor = nullptr;
}

// ---------------------------------------------------------------- calls from task 15

void edp0_0Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_EDP, &vl_Instance);
  if (vl_Instance >= 2) return;
  auto* d = static_cast<t_edp_InstanceUserData*>(Block(sizeof(t_edp_InstanceUserData)));
  if (d == nullptr) return;
  // The zeroed block does not mean free slots: EDP_NOT_EDIT lies above the valid types, so a type
  // of 0 would count as an editor in use.
  for (t_edp_EditorDef& e : d->s_edp_Editor) e.v_EditorType = EDP_NOT_EDIT;
  d->v_CurrentEditorInd = -1;
  d->v_access_level = 2;
  // Published once the block is ready; after an early return above it is not set here, and the
  // handlers that test it stay idle.
  p_edp_Data = d;
  ptr_CurrentEditor = nullptr;
  T9ResInit();
  lk_SetCalculatorStateAccess(edp1_GetCurCalculatorState);
  lk_SetEditorCursorAccess(edp0_GetCursorPos, edp0_SetCursorPos);
  Rtk05_6SetProcessInstanceUserData(PROCESS_EDP, vl_Instance, static_cast<u32>(reinterpret_cast<uintptr_t>(d)));
}

u16 edp0_GetCursorPos() { return ptr_CurrentEditor != nullptr ? ptr_CurrentEditor->v_CursorPosition : u16{0}; }

void edp0_SetCursorPos(u16 CurPosUtf8, u16 CurPosUnicode) {
  t_edp_EditorDef* e = ptr_CurrentEditor;
  if (e == nullptr) return;
  // A position inside the string and on a character's start only.
  const u16 vl_Len = edp_Len(e);
  // Steps back over UTF-8 continuation bytes, so position 1 inside a two-byte first character
  // becomes 0.
  u16 vl_Pos = std::min(CurPosUtf8, vl_Len);
  while (vl_Pos > 0 && (static_cast<u8>(e->p_EditResult[vl_Pos]) & 0xC0) == 0x80) --vl_Pos;
  // The string's cursor counts bytes, while the T9 side is given the position counted in Unicode
  // characters, which is why the caller supplies both.
  e->v_CursorPosition = vl_Pos;
  if (edp_IsPredictive(e->v_EditorType)) T9SetCursorPos(e, CurPosUnicode);
}

// ---------------------------------------------------------------- handlers

namespace {

const t_OperationDescriptor* edp0_1PipeKeyPressed(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const auto k = BodyOf<t_hkbd_KeyPressedInd>(pp_Object);
  t_edp_EditorDef* e = Current();
  // Clear acts at the press for editors whose row lacks EDP_CLEAR_ACTION; edp0_5KeyInfoToEditor
  // then ignores the short clear that follows, or two characters would go. With the flag set, the
  // work waits for the key information. The press itself is reported to the MMI in either case.
  if (e != nullptr && e->v_EditorState != 0 && k.v_KeyInfo == EDP_KEY_CLEAR) {
    const t_edp_AllowedKeys& r = edp_Row(e);
    if (r.p_Clear != nullptr && (r.v_Flags & EDP_CLEAR_ACTION) == 0) {
      if (edp1_102SearchStatus(e) == EDP_EMPTY)
        edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_PROCESSED);
      else
        r.p_Clear(pp_Object, e, EDP_CLEAR_ONE);
    }
  }
  SendPressed(pp_Object, APPI_EDP_KEY_PRESSED_IND);
  return nullptr;
}

const t_OperationDescriptor* edp0_19KeyReleasedInd(t_RtkObject* pp_Object) {
  SendPressed(pp_Object, APPI_EDP_KEY_RELEASED_IND);
  return nullptr;
}

void PredictiveKey(t_RtkObject* pp_Object, t_edp_EditorDef* e) {
  // Keys are parsed in input states 0 and 3 only; in the others they go to the MMI as not
  // belonging to the editor.
  if (e->t9InputState != 0 && e->t9InputState != 3) {
    edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY);
    return;
  }
  const u16 vl_Result = e->v_EditorType == EDP_T9_BRENIX ? edp4_T9BrenixParser(pp_Object, e)
                                                         : edp4_T9KeyInfoParser(pp_Object, e);
  // The parser's result chooses the answer: 0 hands the key on, 2, 5 and 14 send a change
  // indication with 0, 1 and 2, and 0xFF00 sends nothing. For 3 and 9 the text is prepared before
  // the echo, and the remaining values are simply echoed.
  switch (vl_Result) {
    case 0: edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY); break;
    case 2: edp4_SendT9ChangeInd(pp_Object, e, 0); break;
    case 5: edp4_SendT9ChangeInd(pp_Object, e, 1); break;
    case 14: edp4_SendT9ChangeInd(pp_Object, e, 2); break;
    case 17: {
      // The text put back is echoed as the symbol module's, then the module is told.
      GeneralPhoneState* s = GetT9InputState();
      const u32 vl_Module = s != nullptr ? s->iCurModule : 0;
      if (s != nullptr) s->iCurModule = SYMBOLS_MODULE;
      edp1_104SendEchoIndication(pp_Object, e);
      // The module is put back before the change indication, so the swap lasts for the echo alone.
      if (s != nullptr) s->iCurModule = vl_Module;
      edp4_SendT9ChangeInd(pp_Object, e, 0);
      break;
    }
    case 0xFF00: break;
    case 9:
    case 3:
      edp4_T9BeforeEcho(e, vl_Result);
      edp1_104SendEchoIndication(pp_Object, e);
      break;
    default: edp1_104SendEchoIndication(pp_Object, e); break;
  }
}

const t_OperationDescriptor* edp0_5KeyInfoToEditor(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const auto k = BodyOf<t_hkbd_KeyInfoInd>(pp_Object);
  t_edp_EditorDef* e = Current();
  if (e == nullptr) {
    edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY);
    return nullptr;
  }
  // Kept in the editor because edp1_64SendIndicate puts it into the echo.
  e->v_TypeOfPress = k.v_TypeOfPress;
  ptr_CurrentEditor = e;
  if (e->v_EditorState == 0) {
    edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY);
    return nullptr;
  }
  if (edp_IsPredictive(e->v_EditorType)) {
    PredictiveKey(pp_Object, e);
    return nullptr;
  }
  const t_edp_AllowedKeys& r = edp_Row(e);
  const u8 vl_Key = k.v_KeyInfo, vl_Press = k.v_TypeOfPress;
  // The editor's own event keys are compared first and so win over the fixed key codes below. An
  // event left at 0 is unset, hence the test that the key is not 0. A move key without a function
  // in the row is absorbed without being forwarded.
  if (vl_Key != 0 && vl_Key == e->v_LeftEvt) {
    if (r.p_MoveLeft != nullptr) r.p_MoveLeft(pp_Object, e, vl_Press);
  } else if (vl_Key != 0 && vl_Key == e->v_RightEvt) {
    if (r.p_MoveRight != nullptr) r.p_MoveRight(pp_Object, e, vl_Press);
  } else if (vl_Key != 0 && vl_Key == e->v_UpperCaseEvt) {
    edp1_111ChangeUpperLowercase(pp_Object, e, 0);
  } else if (vl_Key != 0 && vl_Key == e->v_LowerCaseEvt) {
    edp1_111ChangeUpperLowercase(pp_Object, e, 128);
  } else if (vl_Key == EDP_KEY_DIGIT) {
    // Digit values 1..10 only; anything else is not the editor's key.
    if (r.p_AddDigit != nullptr && k.v_DigitValue >= 1 && k.v_DigitValue <= 10)
      r.p_AddDigit(pp_Object, e, k.v_DigitValue, vl_Press);
    else
      edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY);
  } else if (vl_Key == EDP_KEY_STAR || vl_Key == EDP_KEY_HASH) {
    // Star and hash reach p_AddDigit as their key code in place of a digit value, and only when
    // the row allows them.
    const u32 vl_Flag = vl_Key == EDP_KEY_STAR ? EDP_STAR_ALLOWED : EDP_HASH_ALLOWED;
    if ((r.v_Flags & vl_Flag) != 0 && r.p_AddDigit != nullptr)
      r.p_AddDigit(pp_Object, e, vl_Key, vl_Press);
    else
      edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY);
  } else if (vl_Key == EDP_KEY_CLEAR_LONG) {
    if (r.p_Clear == nullptr)
      edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY);
    else if (edp1_102SearchStatus(e) == EDP_EMPTY)
      edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_PROCESSED);
    else
      r.p_Clear(pp_Object, e, EDP_CLEAR_LONG);
  } else if (vl_Key == EDP_KEY_CLEAR) {
    if (r.p_Clear == nullptr) {
      // An editor without a clear function reports even a short clear as a long one, so the MMI
      // receives the same key in both cases.
      ForwardKey(pp_Object, EDP_KEY_CLEAR_LONG, EDP_PRESS_LONG, 0, EDP_NOT_EDITOR_KEY);
    } else if ((r.v_Flags & EDP_CLEAR_ACTION) == 0) {
      // handled on the key press
    } else if (edp1_102SearchStatus(e) == EDP_EMPTY) {
      ForwardKey(pp_Object, EDP_KEY_CLEAR_LONG, EDP_PRESS_LONG, 0, EDP_NOT_PROCESSED);
    } else if ((e->v_EditorType == EDP_DIAL_PREP_EDIT || e->v_EditorType == EDP_SCRATCH_PAD_EDIT) &&
               e->v_CursorPosition == 0) {
      // With text present but the cursor at the very start, nothing precedes the cursor to be
      // cleared, so these two editors hand the key back.
      edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_PROCESSED);
    } else {
      r.p_Clear(pp_Object, e, EDP_CLEAR_ONE);
    }
  } else {
    edp1_105ForwardKeyInfo(pp_Object, EDP_NOT_EDITOR_KEY);
  }
  return nullptr;
}

const t_OperationDescriptor* edp0_10ChangeKbdConfig(t_RtkObject* pp_Object) {
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The received block itself is passed on and not a copy, so it needs one more link before it is
  // sent.
  RtkLinkMemory(m);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_EDP), rtk_MakeIdentity(0, PROCESS_HKBD), MOBI_HKBD_CONFIG_REQ,
                          m);
  return nullptr;
}

const t_OperationDescriptor* edp0_6DiffuseKbdEvents(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const auto r = BodyOf<t_edp_AppiDiffKbdEventReq>(pp_Object);
  // The MMI has bit 1 and any other requester bit 2, so one side switching the events off leaves
  // the other's request standing: 3 becomes 2 when the MMI stops.
  const u8 vl_Bit = rtk_IdentityProcess(MsgOf(pp_Object)->s_Transmitter) == PROCESS_MMI ? 1 : 2;
  if (r.v_Diffuse != 0)
    p_edp_Data->v_edp_DiffRequired |= vl_Bit;
  else
    p_edp_Data->v_edp_DiffRequired &= static_cast<u8>(~vl_Bit);
  SendEmpty(APPI_EDP_DIFF_KBD_EVENT_CNF, pp_Object);
  return nullptr;
}

void SendStateCnf(t_RtkObject* pp_Object, t_edp_EditorDef* e) {
  auto* m = NewAppi<t_edp_AppiChangeEditorStateCnf>();
  if (m == nullptr) return;
  const Reply r = ReplyOf(e);
  m->v_EditorState = e->v_EditorState;
  m->v_CursorPosition = r.v_Cursor;
  m->v_CursorType = r.v_CursorType;
  m->v_WordLength = r.v_WordLength;
  m->v_CompLength = r.v_CompLength;
  m->v_InputLength = r.v_InputLength;
  m->v_Status = r.v_Status;
  m->v_EditorID = static_cast<u8>(p_edp_Data->v_CurrentEditorInd);
  m->v_nbRemain = r.v_nbRemain;
  m->s_edp_State = r.s_State;
  edp_CopyString(m->v_EditedString, EDP_STRING_SIZE, r.p_String);
  edp1_62SendAppiMsg(APPI_EDP_CHANGE_EDITOR_STATE_CNF, &m->s_Header, pp_Object);
}

const t_OperationDescriptor* edp0_2ChangeStateEditor(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const auto q = BodyOf<t_edp_AppiChangeEditorStateReq>(pp_Object);
  // A slot that holds no editor is refused like a request without editor.
  if (Current() == nullptr || !Used(q.v_EditorID)) {
    SendEmpty(APPI_EDP_CHANGE_EDITOR_STATE_ERR, pp_Object);
    return nullptr;
  }
  // Activation makes the named editor current, while switching one off restores the index and
  // leaves the current editor as it was.
  const s8 vl_Previous = p_edp_Data->v_CurrentEditorInd;
  p_edp_Data->v_CurrentEditorInd = static_cast<s8>(q.v_EditorID);
  t_edp_EditorDef* e = Current();
  const bool vl_Active = q.v_StateValue == EDP_EDITOR_ACTIF || q.v_StateValue == EDP_EDITOR_ACTIF_NOCNF;
  e->v_EditorState = vl_Active ? 1 : 0;
  if (!vl_Active) p_edp_Data->v_CurrentEditorInd = vl_Previous;
  if (edp_IsPredictive(e->v_EditorType))
    EditT9StateChange(e, e->v_EditorState);
  else
    edp1_SendKbdConfig(e);
  // EDP_EDITOR_ACTIF alone is confirmed; the variant without confirmation and a deactivation send
  // no reply. Current() is the named editor here, since activation has just selected it.
  if (q.v_StateValue == EDP_EDITOR_ACTIF) SendStateCnf(pp_Object, Current());
  return nullptr;
}

const t_OperationDescriptor* edp0_3InitEditor(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const t_MsgHeader* pl_Msg = MsgOf(pp_Object);
  auto* q = static_cast<t_edp_AppiInitEditorReq*>(Block(sizeof(t_edp_AppiInitEditorReq)));
  if (q == nullptr) return nullptr;
  std::memcpy(static_cast<void*>(q), pl_Msg, std::min<size_t>(pl_Msg->v_Length, sizeof *q));
  // Ends the string whatever the sender put there, as CutInitialString reads up to a terminator.
  q->v_EditedString[EDP_STRING_MAX] = 0;
  s8 vl_Slot = -1;
  for (s8 i = 0; i < EDP_NB_EDITORS && vl_Slot < 0; ++i)
    if (!Used(static_cast<u8>(i))) vl_Slot = i;
  const u32 vl_EditSize = EditBlockSize(q->v_EditorType, q->v_MaxLength);
  // The size is refused before any block is requested, which also keeps it within the 16 bits of
  // v_EditSize.
  if (vl_Slot < 0 || q->v_EditorType >= EDP_NOT_EDIT || vl_EditSize > EDP_MAX_BLOCK) {
    RtkReleaseMemory(q);
    SendEmpty(APPI_EDP_INIT_EDITOR_ERR, pp_Object);
    return nullptr;
  }
  t_edp_EditorDef* e = &p_edp_Data->s_edp_Editor[vl_Slot];
  *e = t_edp_EditorDef{};
  // Copies 14 bytes from v_EditorType onward over the start of the editor, so the request and
  // t_edp_EditorDef must keep these leading fields in the same order and layout.
  std::memcpy(e, &q->v_EditorType, 14);
  e->v_EditSize = static_cast<u16>(vl_EditSize);
  e->p_EditResult = static_cast<char*>(Block(vl_EditSize));
  e->p_BackupStr = static_cast<u16*>(Block(q->v_MaxLength * 2u + 1u));
  if (e->p_EditResult == nullptr || e->p_BackupStr == nullptr) {
    // Either block may be the missing one; ReleaseEditor skips the null pointers, and resetting
    // the type makes the slot free again.
    ReleaseEditor(e);
    e->v_EditorType = EDP_NOT_EDIT;
    RtkReleaseMemory(q);
    SendEmpty(APPI_EDP_INIT_EDITOR_ERR, pp_Object);
    return nullptr;
  }
  p_edp_Data->v_CurrentEditorInd = vl_Slot;
  ptr_CurrentEditor = e;
  if (vl_Slot != 0) edp1_SendKbdConfig(e);
  // Four bytes at the end of the zeroed block stay unused, so the copied text is always
  // terminated.
  const u16 vl_Keep = CutInitialString(e, q->v_EditedString, static_cast<u16>(vl_EditSize - 4));
  std::memcpy(e->p_EditResult, q->v_EditedString, vl_Keep);
  RtkReleaseMemory(q);
  e->v_EditorState = 1;
  const t_edp_AllowedKeys& r = edp_Row(e);
  // Runs after the text is in place and the editor is active, and before the snapshot, so the
  // confirmation shows whatever the type's own start function changed.
  if (r.p_Init != nullptr) r.p_Init(pp_Object, e);

  auto* m = NewAppi<t_edp_AppiInitEditorCnf>();
  if (m == nullptr) return nullptr;
  const Reply rp = ReplyOf(e);
  m->v_CursorPosition = rp.v_Cursor;
  m->v_CursorType = rp.v_CursorType;
  m->v_WordLength = rp.v_WordLength;
  m->v_InputLength = rp.v_InputLength;
  m->v_Status = rp.v_Status;
  m->v_EditorID = static_cast<u8>(vl_Slot);
  m->v_nbRemain = rp.v_nbRemain;
  m->s_edp_State = rp.s_State;
  edp_CopyString(m->v_EditedString, EDP_STRING_SIZE, rp.p_String);
  edp1_62SendAppiMsg(APPI_EDP_INIT_EDITOR_CNF, &m->s_Header, pp_Object);
  return nullptr;
}

const t_OperationDescriptor* edp0_4EndEditor(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const u8 vl_Id = BodyOf<t_edp_AppiEditorIdReq>(pp_Object).v_EditorID;
  const s8 vl_Current = p_edp_Data->v_CurrentEditorInd;
  if (vl_Id == EDP_END_ALL) {
    // Goes from the highest slot down; each stop frees its slot, so the search gives a lower one
    // every time and ends at -1.
    for (s8 s = HighestUsed(); s >= 0; s = HighestUsed()) StopSlot(pp_Object, static_cast<u8>(s));
    SendEmpty(APPI_EDP_END_EDITOR_CNF, pp_Object);
    return nullptr;
  }
  if ((vl_Id == EDP_END_CURRENT && vl_Current >= 0) || (vl_Id < EDP_NB_EDITORS && vl_Id == vl_Current)) {
    StopSlot(pp_Object, static_cast<u8>(vl_Current));
  } else if (Used(vl_Id)) {
    StopSlot(pp_Object, vl_Id);
    // Another editor than the current one was stopped, so the index that StopSlot moved is put
    // back. When the current editor itself ends, the highest remaining slot takes over.
    p_edp_Data->v_CurrentEditorInd = vl_Current;
  }
  // Confirmed even when the number matched no open editor. The keyboard is then set for whichever
  // editor is now current.
  SendEmpty(APPI_EDP_END_EDITOR_CNF, pp_Object);
  edp1_SendKbdConfig(Current());
  return nullptr;
}

const t_OperationDescriptor* edp0_8ChangePriorityEditor(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const u8 vl_Id = BodyOf<t_edp_AppiEditorIdReq>(pp_Object).v_EditorID;
  if (vl_Id >= EDP_NB_EDITORS) {
    SendEmpty(APPI_EDP_CHANGE_EDITOR_PRIORITY_ERR, pp_Object);
    return nullptr;
  }
  // A number outside the table gets an error reply, but a free slot inside it goes to the general
  // defence and is not answered here.
  if (!Used(vl_Id)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_PRIORITY_FREE_SLOT + vl_Id);
    return nullptr;
  }
  p_edp_Data->v_CurrentEditorInd = static_cast<s8>(vl_Id);
  edp1_SendKbdConfig(Current());
  auto* m = NewAppi<t_edp_AppiChangeEditorPriorityCnf>();
  if (m == nullptr) return nullptr;
  m->v_EditorID = vl_Id;
  edp1_62SendAppiMsg(APPI_EDP_CHANGE_EDITOR_PRIORITY_CNF, &m->s_Header, pp_Object);
  return nullptr;
}

const t_OperationDescriptor* edp0_9ChangeCapsMode(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  t_edp_EditorDef* e = Current();
  if (e == nullptr || e->v_EditorType != EDP_ALPHANUMERIC_EDIT) {
    SendEmpty(APPI_EDP_CHANGE_CAPS_MODE_ERR, pp_Object);
    return nullptr;
  }
  // Changes the mask for the alphanumeric editor alone; text already entered is not touched and no
  // echo is sent.
  e->v_MaskType = BodyOf<t_edp_AppiChangeCapsModeReq>(pp_Object).v_Mode;
  SendEmpty(APPI_EDP_CHANGE_CAPS_MODE_CNF, pp_Object);
  return nullptr;
}

const t_OperationDescriptor* edp0_11ResetEditor(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const u8 vl_Id = BodyOf<t_edp_AppiEditorIdReq>(pp_Object).v_EditorID;
  if (vl_Id >= EDP_NB_EDITORS) {
    SendEmpty(APPI_EDP_RESET_EDITOR_ERR, pp_Object);
    return nullptr;
  }
  if (!Used(vl_Id)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RESET_FREE_SLOT + vl_Id);
    return nullptr;
  }
  // The reset editor also becomes the current one and stays so. Its confirmation has the form of
  // an echo and therefore shows the string after the clear.
  p_edp_Data->v_CurrentEditorInd = static_cast<s8>(vl_Id);
  t_edp_EditorDef* e = Current();
  if (edp_Row(e).p_Clear != nullptr) edp_Row(e).p_Clear(pp_Object, e, EDP_CLEAR_RESET);
  edp1_64SendIndicate(pp_Object, e, APPI_EDP_RESET_EDITOR_CNF, 1);
  return nullptr;
}

// The pending multi-tap character is committed (time-out or request).
void CommitPending(t_RtkObject* pp_Object, u16 vp_Op) {
  t_edp_EditorDef* e = Current();
  if (e == nullptr) return;
  if (e->v_EditorType == EDP_ALPHANUMERIC_EDIT) {
    // A running time-out means that the last character is still open under the cursor; committing
    // it moves the cursor past all its bytes, so by 2 for a two-byte character. The flag is then
    // cleared, so a second commit does not move again.
    if (e->v_AlphaNumTimeout != 0) {
      e->v_CursorPosition = static_cast<u16>(e->v_CursorPosition + edp_CharSize(e->p_EditResult, e->v_CursorPosition));
    }
    e->v_AlphaNumTimeout = 0;
    edp1_113ReinitIndexTable(pp_Object, e);
  } else if (edp_IsPredictive(e->v_EditorType)) {
    edp4_T9Timeout(pp_Object, e);
  } else {
    return;
  }
  // The echo goes to the MMI with the timer's or the requester's instance.
  const t_MsgHeader* pl_Req = MsgOf(pp_Object);
  // Works on a copy so that the object being handled keeps its real sender. A requester other than
  // the MMI is replaced by a timer object holding its instance in the top byte, which makes
  // edp1_62SendAppiMsg choose the MMI: instance 3 becomes 0x03000000.
  t_RtkObject sl_Dest = *pp_Object;
  if (pl_Req != nullptr && rtk_IdentityProcess(pl_Req->s_Transmitter) != PROCESS_MMI) {
    sl_Dest.v_TypeOfObj = RTK_OBJ_TIMER;
    sl_Dest.u_ReceivedObj.v_TimerID = static_cast<t_TimerID>(rtk_IdentityInstance(pl_Req->s_Transmitter) & 0x0F)
                                      << 24;
  }
  edp1_64SendIndicate(&sl_Dest, e, vp_Op, 1);
}

const t_OperationDescriptor* edp0_12StopAlphaNumTimeout(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  t_edp_EditorDef* e = Current();
  // Stopped before the commit, so that a later expiry does not send a second echo for the same
  // character.
  if (e != nullptr && e->v_AlphaNumTimeout != 0) edp1_StopAlphaTimer();
  CommitPending(pp_Object, APPI_EDP_STOP_ALPHANUM_TIMEOUT_CNF);
  return nullptr;
}

const t_OperationDescriptor* edp0_7AlphaNumTimeoutExpiry(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  CommitPending(pp_Object, APPI_EDP_EDITOR_ECHO_IND);
  return nullptr;
}

const t_OperationDescriptor* edp0_BnxPackedTimer(t_RtkObject* pp_Object) {
  // Needs no test of p_edp_Data, because Current() gives null without it.
  t_edp_EditorDef* e = Current();
  if (e != nullptr && e->v_EditorType == EDP_T9_BRENIX) edp4_T9BrenixParser(pp_Object, e);
  return nullptr;
}

const t_OperationDescriptor* edp0_30T9MenuRsp(t_RtkObject* pp_Object) {
  if (p_edp_Data != nullptr) edp_SetT9Mode(pp_Object, Current());
  return nullptr;
}

const t_OperationDescriptor* edp0_18ChangeAccessLevel(t_RtkObject* pp_Object) {
  if (p_edp_Data == nullptr) return nullptr;
  const t_MsgHeader* m = MsgOf(pp_Object);
  // A message too short to hold the level leaves the old one in place, where BodyOf alone would
  // have set it to 0.
  if (m->v_Length > offsetof(t_tatman_AccLev_Ind, v_AccLevel))
    p_edp_Data->v_access_level = BodyOf<t_tatman_AccLev_Ind>(pp_Object).v_AccLevel;
  return nullptr;
}

const t_OperationDescriptor* edp0_20DefaultMsg(t_RtkObject* pp_Object) {
  t_MsgHeader* m = MsgOf(pp_Object) != nullptr ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
  // Timers stop here; a message no other row handles is relayed to the MMI under its own operation
  // type and with its sender's instance. The extra link is needed because the same block is sent
  // on.
  if (m == nullptr) return nullptr;
  RtkLinkMemory(m);
  rap1_01SendAppiMessage(PROCESS_EDP, 0, PROCESS_MMI, rtk_IdentityInstance(m->s_Transmitter), m->v_OperationType, m);
  return nullptr;
}

}  // namespace

// A new request needs its row here, otherwise edp0_20DefaultMsg passes it to the MMI. The external
// activation is the one row marked RTK_STATE_FROM_HANDLER, and the handlers defined above all
// return null.
const t_OperationDescriptor a_edp_StandbyEd[] = {
    {{edp0_1PipeKeyPressed}, nullptr, MOBI_HKBD_KEY_PRESSED_IND},
    {{edp0_19KeyReleasedInd}, nullptr, MOBI_HKBD_KEY_RELEASED_IND},
    {{edp0_5KeyInfoToEditor}, nullptr, MOBI_HKBD_KEY_INFO_IND},
    {{edp0_10ChangeKbdConfig}, nullptr, APPI_EDP_CHANGE_KBD_CONFIG_REQ},
    {{edp0_6DiffuseKbdEvents}, nullptr, APPI_EDP_DIFF_KBD_EVENT_REQ},
    {{edp0_2ChangeStateEditor}, nullptr, APPI_EDP_CHANGE_EDITOR_STATE_REQ},
    {{edp0_3InitEditor}, nullptr, APPI_EDP_INIT_EDITOR_REQ},
    {{edp0_4EndEditor}, nullptr, APPI_EDP_END_EDITOR_REQ},
    {{edp0_8ChangePriorityEditor}, nullptr, APPI_EDP_CHANGE_EDITOR_PRIORITY_REQ},
    {{edp0_9ChangeCapsMode}, nullptr, APPI_EDP_CHANGE_CAPS_MODE_REQ},
    {{edp0_11ResetEditor}, nullptr, APPI_EDP_RESET_EDITOR_REQ},
    {{edp0_12StopAlphaNumTimeout}, nullptr, APPI_EDP_STOP_ALPHANUM_TIMEOUT_REQ},
    {{edp0_30T9MenuRsp}, nullptr, APPI_EDP_T9_ENTERMENU_RSP},
    {{edp2_1StartActivationExterne}, RTK_STATE_FROM_HANDLER, APPI_EDP_ACTIVATION_EXT_IND},
    {{edp0_18ChangeAccessLevel}, nullptr, TATMAN_ACC_LEV_IND},
    {{edp0_7AlphaNumTimeoutExpiry}, nullptr, EDP_ALPHANUM_TIMER},
    {{edp0_BnxPackedTimer}, nullptr, EDP_BNX_PACKED_TIMER},
    {{edp0_20DefaultMsg}, nullptr, RTK_OP_DEFAULT},
};
