// Screen contexts: the in-call and no-call stacks of stored script
// contexts, the screen snapshots that go with them, the widgets' restore
// procedures and the widget events.
#pragma once

#include "look.h"

enum : u8 { CT_INCALL = 0, CT_NOCALL = 1, CT_BY_CALL = 2, CT_CURRENT = 3 };
enum : u8 { LK_NB_CONTEXT = 8, NB_RESTORE_SCRMEM = 5, LK_NO_RESTORE_PROC = 255 };
enum : u8 { NOT_USE_RESTORE_SCRMEM = 0, USE_RESTORE_SCRMEM = 1 };
enum : u16 { LK_STATE_NEWEST = 228, LK_STATE_NEWEST_STK = 229 };

enum : u16 {
  RESTORE_NONE = 0,
  RESTORE_IMAGE = 0x1000,
  RESTORE_DSPTEXT = 0x1001,
  RESTORE_MENU = 0x8000,
  RESTORE_CONFIRM = 0x8001,
  RESTORE_TITLE = 0x8002,
  RESTORE_SOFTKEY = 0x8003,
  RESTORE_FILLBOX = 0x8004,
  RESTORE_EDIT = 0x8005,
  RESTORE_GAME = 0x8006,
  RESTORE_BRENIX = 0x8007,
  RESTORE_LIST = 0x8008,
  RESTORE_TIMEOUT = 0x8009,
  RESTORE_LONGLIST = 0x800A,
  RESTORE_CONTRAST = 0x800B,
  RESTORE_SKIN = 0x800C,
};

// Widget event codes.
enum : u16 { EVT_NONE = 0, EVT_TIMER_0 = 1, EVT_TIMER_6 = 7, EVT_KEY_INFO = 8, EVT_INTERNAL = 9 };

extern t_me ga_ContextInCall[LK_NB_CONTEXT];
extern t_me ga_ContextNoCall[LK_NB_CONTEXT];
extern u8 gv_IndexContextInCall, gv_IndexContextNoCall;
extern u8 gv_ContextSimType;
extern t_me* p_current_me;

typedef struct st_RestoreScrMem {
  u8 v_FlagUse;
  u16 v_RestoreMem[128][128];
} t_RestoreScrMem;
extern t_RestoreScrMem ga_RestoreScrMem[NB_RESTORE_SCRMEM];

// Stacks.
void lk6_0StoreContext(u8 vp_ContextType, u8 vp_FlagSaveDisplay);
void lk6_1RestoreContext(u8 vp_ContextType, u8 vp_CtxIdx);
void lk6_ClearOneContext(u8 vp_ContextType, u8 vp_CtxIdx);
void lk6_2ClearContext(u8 vp_ContextType);
void lk6_InitOneContext(u8 vp_ContextType);
void lk6_ClearContextPtr(t_me* pp_Me);
bool lk6_3IsContextStored(u8 vp_ContextType);
u8 lk6_IsStateStored(u8 vp_ContextType, u16 vp_State);
const t_mcc* lk6_GetMccPtr(u8 vp_ContextType, u8 vp_ContextIndex);
u8 lk6_IsUserWaitStored(u8 vp_ContextType, u16 vp_UserWaitId);
void ClearTimerId(u8 vp_TimerId);
void lk6_TerminateContext(t_me* pp_Me, u8 vp_ContextType);

// Overlap relations of the image and text widgets on the main screen
// (lk6dsp.cpp): each record names the earlier widgets under it (parents)
// and the later ones over it (children), slots 0 to 5, 255 none.
u8 IsOverrapRect(const Position_t* pRect1, const Position_t* pRect2);
void lk_find_and_make_relation(u16 cur_proc);
void lk6_common_display(u16 v_RestoreType, void* p_Ud);
void lk6_common_parent_display(const u8* pp_Parents);
void lk6_common_child_display(const u8* pp_Children);
u16 lk9_image_register(u8 v_Store_type, u16 v_AniId, u16 v_BkColor, u8 rop, u16 v_mode);

// Menu state of a context waiting in a menu (lk6menu.cpp): a pool record
// linked from p_Menu, released with its context.
void lk_menu_api_SaveMenuData_NoCall(t_me* pp_Me, u8 vp_FlagSaveDisplay);
void lk_menu_api_RestoreMenuData_NoCall(t_me* pp_Me);
void lk_menu_api_DisplayMenu();
void lk_menu_api_TerminateMenu(t_me* pp_Me);
void lk_menu_api_ReleaseMenuData(t_me* pp_Me);
// Awaited events of a dynamic menu while its context is stored.
extern u16 ga_InactiveMenu_WaitingEvent[4][5];
extern u8 gv_InactiveMenu_WaitingEvent_ArrivalFlag;

// Widget events.
u16 lk6_context_event_parser(t_mes* pp_Mes);
u16 lk6_get_opcode(const t_mes* pp_Mes);
u16 lk6_msg_to_opcode(u32 vp_RtkId);
u32 lk6_opcode_to_msg(u32 vp_Opcode);

// Snapshots.
// The screen memory is saved with the context of a half (0 no call, 1
// in call).
extern bool gv_lkUseScrMem[2];
void lk6_RegisterRestoreScrMem();
void lk6_InitRestoreScrMem();
u8 lk6_GetRestoreScrMemId();
void lk6_RunStoreScrMemProc();
void lk6_RunRestoreScrMemProc();
void lk6_ClearRestoreScrMem(t_me* pp_Me, u8 vp_ContextType);

// Restore procedures of the running context.
void lk6_RunStoreProc();
void lk6_RunRestoreProc();
void lk6_InitRestoreProc();
void lk6_ClearRestoreProc(t_me* pp_Me, u8 vp_ContextType);
// The slot taken, LK_NO_RESTORE_PROC when none is free.
u8 lk6_RegisterRestoreProcedure(u16 vp_Type, const void* pp_Data, t_RestoreStoreFunc pp_Store,
                                t_RestoreStoreFunc pp_Restore, t_RestoreParserFunc pp_Parser,
                                t_RestoreDestroyFunc pp_Destroy);
u8 lk6_RegisterRestoreProc(u16 vp_Type, const void* pp_Data, t_RestoreStoreFunc pp_Store,
                           t_RestoreStoreFunc pp_Restore, t_RestoreDestroyFunc pp_Destroy);
u8 lk6_GetRestoreProc(u16 vp_Type);
void* lk6_GetRestoreData(u16 vp_Type, u8 vp_Slot);
u16 lk6_GetRestoreDataSize(u16 vp_Type);

// Widgets.
typedef struct st_DspTitle {
  char str_Title[241];
  u16 Title_SwingCount;
  u8 Type;
} t_DspTitle;
static_assert(offsetof(t_DspTitle, Type) == LK_TITLE_TYPE_AT);
void lk6_look_title_register(const char* pp_Title, u8 vp_Type);
void lk6_look_skin_register();
void lk6_look_list_register();
void lk6_look_longlist_register();
typedef struct st_TimeOut {
  u32 v_TimerId;
  u32 v_RemainTick;
} t_TimeOut;
void lk6_look_timeout_register(u8 vp_Timer, u32 vp_Ms);
typedef struct st_UdbEditor {
  u8 v_Editor, v_EditorId, v_EditorMode, v_EditorState;
  u16 v_MinSize, v_MaxSize, v_InputLength;
  bool v_Started;
  u8 v_EdMode, v_InCtx;
  u8 a_Softkey[8];
  u8 v_InputMode, v_EditorCtx;
} t_UdbEditor;
void lk6_look_editor_register();
// Brings a stored editor record back as the running editor and asks the
// editor process to resume it; a stored-input record is cleared.
void lk6_look_editor_restore(const t_UdbEditor* pp_Record);
// Stored-input records of the messaging (3) and memo (4) editors.
enum : u8 { ED_NEWMEMO = 44, ED_BNX = 55, LK_INPUT_BNX = 3, LK_INPUT_MEMO = 4 };
extern t_UdbEditor gs_StoreInputBuf[5];
extern u8 gv_CheckBnxEditSaved;  // the messaging or memo text was saved by its application
extern u8 fBnx_Invalidate;

// Editor requests to the editor process.
enum : u16 { APPI_EDP_END_EDITOR_REQ = 0x3710, APPI_EDP_CHANGE_EDITOR_STATE_REQ = 0x3720,
             APPI_EDP_CHANGE_CAPS_MODE_REQ = 0x3738, APPI_EDP_T9_ENTERMENU_RSP = 0x3794 };
enum : u8 { ED_SCRATCHPAD_1 = 13, LK_ALL_EDITORS = 4 };
void lk2_23_ed_change_state(u8 vp_EditorId, u8 vp_State);
void lk2_send_stop_editor(u8 vp_EditorId);
void lk2_21_stop_editor();
void lk_stop_all_editor();
void lk_destroy_editor();
void lk2_23_ed_change_caps_mode();  // mode 1 -> 2 -> 3 -> 1
void lk2_20_t9menu_rsp(u8 vp_MenuType, u8 vp_Selection);
u16 lk2_42StringToDigit(const char* pp_Text);
const char* lk2_40DigitToString(u8 vp_Digit);
// DTMF tone of a dial key's digit value (1-9 -> 13-21, 0 -> 12, * -> 22,
// # -> 23), 0 for none; the digit marked pending is sent by
// lk2_ChaeckStartDTMF.
u8 lk2_DtmfTone(u8 vp_Digit);
// A restored editor whose resume the editor process has not confirmed yet.
extern bool gv_EditorResuming;
// END in an editor: the editor is ended, also while its resume is
// unconfirmed.
void lk2_AbandonEditor();
// An editor its accepted key left open while its resume was unconfirmed
// (for the actions that read its code there) is ended. The next editor's
// start, a menu's start and the dispatcher with no script left running
// call it: the editor would take the keys meant for them. A started or
// stored editor is left alone.
void lk2_EndEditorLeftOpen();

// Editor specifications; an editor type of 0 with a maximum of 0 is no editor.
enum : u8 { LK_NB_EDITOR = 70 };
enum : u16 { APPI_EDP_INIT_EDITOR_REQ = 0x3718, LK_EDIT_TEXT_MAX = 1000 };
typedef struct st_editor_spec {
  u8 v_EditorType;
  u16 v_MaxSize;
  u16 v_MinSize;  // 0xFFFF none; INTEGER1 to INTEGER3 from the script integers
  u8 v_Format;
  u8 v_ConvType;
  u8 v_LeftEvt, v_RightEvt;
  u8 v_PinID;
} t_editor_spec;
extern const t_editor_spec ga_EditorSpecTable[LK_NB_EDITOR];
// Starts editor vp_Editor with the current edit-buffer text (vp_Restore_chk
// 1: the first entry); false for an identifier with no editor.
bool lk2_20_init_editor(u8 vp_Editor, u8 vp_Restore_chk);
// A toolkit editor's box: vp_Height pixels (20 a line, 1 to 4 lines) ending
// above the soft keys; other editors and heights change nothing.
void lk2_ChangeEditWindowHeight(u8 vp_Editor, u16 vp_Height);
bool lk2_22_init_editor_stk(u8 vp_Editor);
// Whether an editor's screen shows its text as stars (a password of
// letters and digits: the network settings' password editor). The PIN
// editors hide theirs by their display format.
bool lk2_EditorHidesText(u8 vp_Editor);
void lk2_MarkDtmf(u8 vp_Digit);
