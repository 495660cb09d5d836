// Inside the editor process: string primitives and the editor types' functions.
#pragma once

#include "edp.h"

// Tones of the key handling.
enum : u8 {
  EDP_TONE_DIGIT_BASE = 85, EDP_TONE_MOVE = 56, EDP_TONE_REFUSED = 80, EDP_TONE_POINT = 95,
  EDP_TONE_STAR = 96, EDP_TONE_HASH = 97,
};
enum : u8 { EDP_MODULE = 0x67 };

// ---- strings (UTF-8 bytes, cursor in bytes)
u16 edp_Len(const t_edp_EditorDef* pp_Ed);
// Bytes the string may reach: FULL is reached there.
u16 edp_FullLength(const t_edp_EditorDef* pp_Ed);
// Bytes of the character starting at vp_Pos (0 at the end).
u8 edp_CharSize(const char* pp_Str, u16 vp_Pos);
// Start of the character before vp_Pos.
u16 edp_PrevChar(const char* pp_Str, u16 vp_Pos);
// Characters before byte vp_Pos.
u16 edp_CharIndex(const char* pp_Str, u16 vp_Pos);
// Inserts vp_Count bytes at vp_Pos when the block has room; false otherwise.
bool edp_InsertBytes(t_edp_EditorDef* pp_Ed, u16 vp_Pos, const char* pp_Bytes, u16 vp_Count);
// Removes vp_Count bytes at vp_Pos.
void edp_RemoveBytes(t_edp_EditorDef* pp_Ed, u16 vp_Pos, u16 vp_Count);
// Copies the string into a block of vp_Size bytes (terminated, cut at a character).
void edp_CopyString(char* pp_To, u16 vp_Size, const char* pp_From);
bool edp_IsKeyObject(const t_RtkObject* pp_Rcv);
void edp_Tone(u8 vp_Tone);
bool edp_IsPredictive(u8 vp_Type);
const t_edp_AllowedKeys& edp_Row(const t_edp_EditorDef* pp_Ed);

// ---- shared primitives
bool edp1_103InsertOneInEditedString(t_edp_EditorDef* pp_Ed, char vp_Char);
void edp1_107RemoveDigitInEditedString(t_edp_EditorDef* pp_Ed);
void edp1_108ClearEditedString(t_edp_EditorDef* pp_Ed, u8 vp_TypeOfClear);
void edp1_114InitPhoneEditData(t_edp_EditorDef* pp_Ed);
void edp1_113ReinitIndexTable(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed);
void edp1_111ChangeUpperLowercase(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed, u8 vp_Command);
void edp1_123SearchGSMIdentifier(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed);
void edp1_StopAlphaTimer();
void edp1_StartAlphaTimer();

// ---- dial-string analysis and external activation
// Password procedure modes: from the dial analysis, at a phone editor's
// start (check only, nothing sent), from a password editor (PUK rows only).
enum : u8 { EDP_SEARCH_DIAL = 0, EDP_SEARCH_INIT = 1, EDP_SEARCH_PASSWORD = 2 };
// Each returns 1 when it recognised the string and reported it (its echo
// sent first).
u8 edp1_116SearchPassword(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed, u8 vp_InitOrEdit);
u8 edp1_117SearchDirectAccessPhonebook(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed);
u8 edp1_118SearchTarveloIdentifier(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed);
// The current editor's string ("" when no editor is open).
const char* edp1_200GetEditedResult(t_RtkObject* pp_Rcv);
const t_OperationDescriptor* edp2_1StartActivationExterne(t_RtkObject* pp_Rcv);
// The PIN change or unblock request of an action; false when the action has
// none or a code does not fit (then gv_GsmStringError says so).
bool edp2_200SendChangePasswordReq(u8 vp_Action, const char* pp_Old, const char* pp_New1, const char* pp_New2);
// Sends a request straight to a supervisor, from EDP, not broadcast.
void edp2_51NoDiffAppiMessages(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, t_ProcessName vp_To);

// Tables of the analysis.
typedef struct st_edp_GSMIdentifier {
  char a_Str[16];
  u8 v_ActionType;
} t_edp_GSMIdentifier;
extern const t_edp_GSMIdentifier s_edp_GSMStrDef[13];
typedef struct st_edp_PasswordCode {
  char a_Code[7];
  u8 v_Action;
} t_edp_PasswordCode;
extern const t_edp_PasswordCode a_edp_PasswordCodes[5];
enum : u8 { EDP_FIRST_PUK_ROW = 2 };
typedef struct st_edp_PinRequest {
  u8 v_Action, v_PinId;
  u16 v_Operation;
} t_edp_PinRequest;
extern const t_edp_PinRequest a_edp_PinRequests[5];
typedef struct st_edp_BarringAction {
  u8 v_Action, v_SsCode;
  u16 v_BasicService;
} t_edp_BarringAction;
enum : u8 { EDP_NB_BARRING = 52 };
extern const t_edp_BarringAction a_edp_BarringActions[EDP_NB_BARRING + 1];
// Barring actions up to this one activate; the others deactivate.
bool edp2_IsBarringActivation(u8 vp_Action);
// Rows of the engineering-code table the analysis never or rarely accepts.
enum : u16 { EDP_DBG_NEVER_ROW = 44, EDP_DBG_NO_SIM_ROW = 177 };

// ---- editor types (the behaviour table's functions)
void edp1_50InitNumericEditorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_106AddDigitInEditedString(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_147AddDigitInPuct(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_126ClearNumericDigit(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_53InitPhoneEditorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_109AddPhoneDigitInEditedString(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_127ClearPhoneDigit(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_132ClearPhoneRestrictedDigit(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_152MoveLeftForRestrictedPhoneEditor(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_51InitPasswordEditorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_125PasswordDigitInEditedString(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_129ClearPasswordDigit(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_52InitAlphanumericEditorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_110AddCharInEditedString(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_128ClearChar(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_150MoveLeft(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_151MoveRight(t_RtkObject*, t_edp_EditorDef*, u8);

void edp1_55InitDateEditorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_101AddDateDigitInEditedString(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_MoveLeftDate(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_MoveRightDate(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_54InitTimeEditorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_100AddTimeDigitInEditedString(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_MoveLeftTime(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_MoveRightTime(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_56InitTimeAutoIncDecEditorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_140AddTimeDigitInAutoIncDec(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_156MoveLeftTimeInAutoIncDec(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_157MoveRightTimeInAutoIncDec(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_InitCalculatorData(t_RtkObject*, t_edp_EditorDef*);
void edp1_AddDigitInCalculator(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_ClearCalculator(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_CalculatorMoveLeft(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_CalculatorMoveRight(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_InitConversionData(t_RtkObject*, t_edp_EditorDef*);
void edp1_AddDigitInConversion(t_RtkObject*, t_edp_EditorDef*, u8, u8);
void edp1_ClearConversion(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_ConversionMoveLeft(t_RtkObject*, t_edp_EditorDef*, u8);
void edp1_ConversionMoveRight(t_RtkObject*, t_edp_EditorDef*, u8);

// Predictive rows (the predictive-text side's functions).
void edp4_InitT9Row(t_RtkObject*, t_edp_EditorDef*);
void edp4_ClearCharT9Row(t_RtkObject*, t_edp_EditorDef*, u8);

// ---- tables
extern const char ar_edp_ASCIINum[14];
extern const char ar_edp_PhoneChar[19];
enum : u8 { EDP_MT_LINES = 11, EDP_MT_LINE = 14 };
extern const u8 ar_edp_ASCIIChar[2][EDP_MT_LINES][EDP_MT_LINE];
