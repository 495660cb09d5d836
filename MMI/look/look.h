// MMI framework: the MMI process (51) with its dispatcher, the deferred
// messages, the script interpreter and its context, the script variables
// and edit buffer; and what the drivers read of the user interface (start
// cause, date for crash records, LCD timer routine, melody flags).
#pragma once

#include <cstddef>

#include "kdx.h"
#include "lkdraw.h"
#include "mcc.h"
#include "rtkproc.h"

// ---------------------------------------------------------------- messages the MMI receives

enum : u16 {
  APPI_EDP_INIT_EDITOR_CNF = 0x3719,
  APPI_EDP_INIT_EDITOR_ERR = 0x371A,
  APPI_EDP_KEY_INFO_IND = 0x3753,
  APPI_EDP_KEY_RELEASED_IND = 0x3763,
  APPI_STK_NOTIFICATION_IND = 0x3613,
  APPI_CALL_MO_SETUP_IND = 0x2D83,
  APPI_CALL_DISCONNECT_IND = 0x2D3B,
  MOBI_CLK_EVENT_IND = 0x211B,
  MAPI_IRMC_INBOX_DISCONNECT_IND = 0x524B,
};

// A key from the editor process: key code, digit, press type (0 short,
// 1 long) at body bytes 12, 13 and 14 of the message.
typedef struct st_EdpKeyInfoInd {
  t_MsgHeader s_Header;
  u8 a_Rfu[4];
  u8 v_KeyInfo;
  u8 v_TypeOfPress;
  u8 v_DigitValue;
} t_EdpKeyInfoInd;
enum : u16 { LK_KEY_INFO_LENGTH = 15 };  // the message up to v_DigitValue
static_assert(offsetof(t_EdpKeyInfoInd, v_DigitValue) + 1 == LK_KEY_INFO_LENGTH);

// ---------------------------------------------------------------- script variables

typedef struct st_EBEntry {
  char* a_Buffer;  // NUL-terminated, a pool block of its own, or null
  u16 v_Size;
} t_EBEntry;

typedef struct st_EditBuffer {
  u16 v_Index;       // current entry
  u16 v_NumEntries;  // capacity of a_Entry
  t_EBEntry** a_Entry;  // pool block; null for an entry never written
} t_EditBuffer;

typedef struct st_InterfaceLookSg {
  t_EditBuffer s_EditBuffer;
  u32 v_VarU32;
  u32 v_int1, v_int2, v_int3;
  void* v_Pointer;
} t_InterfaceLookSg;

enum : u16 { INTEGER1 = 0xFFF1, INTEGER2 = 0xFFF2, INTEGER3 = 0xFFF3 };

extern t_InterfaceLookSg gs_InterfaceLookSg;
extern t_InterfaceLookSg gs_BackupInterfaceLookSg;

void lk3_0InitEditBuffer();
void lk3_1SetEditBufferPosition(u8 vp_Mode);  // 1 first entry, 2 next entry
void lk3_2WriteEditBuffer(const char* pp_Text);
const char* lk3_3ReadEditBuffer();
void lk3_4StoreEditBuffer();
void lk3_5RestoreEditBuffer();
struct st_me;
// Releases the buffer a saved context holds.
void lk3_DestroyEditBuffer(st_me* pp_Me);
void lk3_BackupEditBuffer();
void lk3_RestoreBackupEditBuffer();
u32 lk3_6ReadVariable();
void lk3_7WriteVariable(u32 vp_Value);
s32 lk3_6ReadInteger(u16 vp_Code);
void lk3_7WriteInteger(u16 vp_Code, s32 vp_Value);
void* lk3_8ReadPointer();
void lk3_9WritePointer(void* pp_Pointer);

// ---------------------------------------------------------------- script context

struct st_LookList;
typedef st_LookList t_LookList;
struct st_Menu;
typedef st_Menu Menu_t;

enum : u8 { LK_CALL_STACK = 20, LK_MENU_STACK = 20, LK_NB_STRING = 11, LK_STRING_SIZE = 17, LK_NB_RESTORE = 6 };

typedef struct st_call_stack {
  const t_mcc* p_mcc;  // the calling instruction
  bool v_IfCondition;
} t_call_stack;

typedef struct st_MenuStack {
  u8 v_Index;
  u8 v_MenuType;
  u8 a_State[LK_MENU_STACK];
  const t_mcc* a_Mcc[LK_MENU_STACK];
  t_LookList* a_List[LK_MENU_STACK];
  u8 CurrentMenuIndex[LK_MENU_STACK];
} t_MenuStack;

// A widget's restore procedure: its record and what the context store
// calls when the screen is stored, restored, let go, or gets an event.
enum : u16 { LK_RESTORE_DATA_SIZE = 248 };
typedef void (*t_RestoreStoreFunc)(void* pp_Data);
typedef void (*t_RestoreDestroyFunc)(void* pp_Data, u8 vp_DestroyMode, u8 vp_ContextType);
typedef u16 (*t_RestoreParserFunc)(void* pp_Data, u16 vp_Event, void* pp_Mes);
typedef struct st_RestoreProc {
  u16 v_RestoreType;  // 0: slot free
  alignas(8) u8 s_RestoreData[LK_RESTORE_DATA_SIZE];
  t_RestoreStoreFunc p_StoreFunc;
  t_RestoreStoreFunc p_RestoreFunc;
  t_RestoreDestroyFunc p_DestroyFunc;
  t_RestoreParserFunc p_EventParserFunc;
} t_RestoreProc;

typedef struct st_me {
  const t_mcc* p_mcc;
  u16 v_State;  // handler to run next: 0 no script, 1 started, an opcode, a wait
  u8 v_IfCondition;
  bool v_InMenu;
  u8 v_CallStackIndex;
  t_LookList* p_List;
  t_MenuStack s_MenuStack;
  t_call_stack a_CallStack[LK_CALL_STACK];
  char* p_String;
  char* p_BeginOfString;
  t_InterfaceLookSg s_InterfaceLookSg;
  u32 v_Flag;
  u16 v_KeyFilter;
  u16 v_MsgToBeRestored;
  u32 v_LongKeyFlag;
  u8 a_String[LK_NB_STRING][LK_STRING_SIZE];
  bool v_OpenedWithEditStart;
  u8 v_BSRP;
  u8 v_LastCallIcon, v_ModeLastCallIcon, v_TimerId, v_AnimationFrame, v_SubAnimationFrame, v_ITimerId,
      v_AnimIconFrame, v_backUpActSg, v_DisableNoActionTimeout, v_KbdConfig, v_IndicatorMainDisplay,
      v_IndicatorSubDisplay, v_EXT_free;
  u32 v_SaveCtxKey;
  const t_mcc* p_JumpMcc;
  struct {
    Menu_t* p_Menu;
  } s_UserData;
  struct {
    u8 v_FlagUse;
    u8 v_ScrMemId;
  } s_RestoreScrMemProc;
  t_RestoreProc a_RestoreProc[LK_NB_RESTORE];
} t_me;

// Kinds of deferred messages a waiting script lets through.
enum : u16 { LK_RESTORE_NONE = 0, LK_RESTORE_ALL = 63, LK_RESTORE_CALL_IND = 64, LK_RESTORE_IND = 128,
             LK_RESTORE_USER_EVENT = 1024, LK_RESTORE_BUSY = 0x200 };

// ---------------------------------------------------------------- framework state

enum : u16 { MMI_STATE_INIT = 1, MMI_STATE_WAIT = 2, MMI_STATE_OPERATIONAL = 3, MMI_STATE_FAILURE = 4,
             MMI_STATE_WAP = 5 };

// Bits of gs_look.v_flag the framework tests.
enum : u32 {
  FL_INCALL = 0x4,
  LK_FLAG_SWITCHING_OFF = 0x100,
  LK_FLAG_ALERT = 0x200,
  LK_FLAG_STK_SESSION = 0x100000,
  LK_FLAG_DATA_CALL = 0x800000,
  LK_FLAG_STARTED = 0x80000000u,
};

typedef struct st_look {
  u16 v_State;
  bool v_InRout;
  bool v_ContextStored;
  bool v_UpdateIdleScreen;
  u32 v_flag;
  u32 v_flag2;
  u32 v_LockFlag;
  t_me s_me;
  const t_mcc* p_AOCTimerSequence;
  const t_mcc* p_SwitchOffTimerSequence;
  const t_mcc* p_AutoAnswerTimerSequence;
  const t_mcc* p_IdleScreenTimerSequence;
  const t_mcc* p_StkHelpTimerSequence;
  const t_mcc* p_SmsLedTimerSequence;
  const t_mcc* p_AOCHourTimerSequence;
  const t_mcc* p_CallShiftTimerSequence;
  const t_mcc* p_SmsShiftTimerSequence;
  const t_mcc* p_CallDtmfStringTimerSequence;
  const t_mcc* p_CallRetryTimerSequence;
  bool v_UpdateIdleScreenStore;
} t_look;
extern t_look gs_look;

// ---------------------------------------------------------------- framework timers, keyboard

// Framework timers: kernel timers of process 51, operation 0x3300 + index.
enum : u8 {
  TIMER_AOC, TIMER_SWITCHOFF, TIMER_DISPLAY, TIMER_NO_KEY, TIMER_AUTO_ANSWER, TIMER_IDLE_SCREEN,
  TIMER_STK_HELP, TIMER_SMS_LED, TIMER_MINUTE, TIMER_ANIMATION, TIMER_ICON, TIMER_DISP, TIMER_DMENU,
  TIMER_DEFAULT, TIMER_VM, TIMER_ORG, TIMER_STOPWATCH, TIMER_TEXT_SHIFT, TIMER_LIST_INDEX_ACTIVE,
  TIMER_DISPLAY_SPN_PLMN, TIMER_LIST_TEXT_SLIDING, TIMER_LIST_VALUE_SLIDING, TIMER_TITLE_SLIDING,
  TIMER_ALARM_OUT, TIMER_ALARM_OUT_NOINPUT, TIMER_BRENIX, TIMER_T9, TIMER_CURSOR, TIMER_SMS_ALERT,
  TIMER_MMS_ALERT, TIMER_USER_DELAY, TIMER_VIB, TIMER_VIB_MEL_ONCE, TIMER_BRENIX_ANIM,
  TIMER_DISPLAY_CURSOR, TIMER_TEST, TIMER_WATCHDOG, TIMER_GAME1, TIMER_GAME2, TIMER_GAME3,
  TIMER_MBOX_ANIM, TIMER_SET_ANIM, TIMER_ME_FREEZE, TIMER_CALL_TEXT_SHIFT, TIMER_SMS_VIB, TIMER_MMS_VIB,
  TIMER_00, TIMER_01, TIMER_02, TIMER_03, TIMER_04, TIMER_05, TIMER_06, TIMER_REDIALMODE,
  TIMER_SMS_TEXT_SHIFT, TIMER_IDLE, TIMER_IDLE_SEARCH, TIMER_RTC_INIT_REQ, TIMER_TGETKEY_TIMEOUT,
  TIMER_DEBUG_UPDATE, TIMER_INIT_DELAY, TIMER_CALL_DTMF_STRING, TIMER_INCOMING_ALERT_SET_MENU,
  TIMER_SMS_ALERT_SET_MENU, TIMER_MMS_ALERT_SET_MENU, TIMER_USER_WAIT, TIMER_INDICATOR_FLASH,
  TIMER_POWER_OFF_KEY, TIMER_CALL_RETRY, TIMER_AUTOPOWER_OFF, TIMER_CB_REDISPLAY, TIMER_MMS_GIF_TIMER,
  TIMER_TOLVO_LOADING, TIMER_NO_KEY_AMR, TIMER_STK_NO_RESP, TIMER_NET_SEARCH_RESTART, MAX_TIMER
};
static_assert(TIMER_06 == 52 && MAX_TIMER == 76);
enum : u8 { LK_MMI_TASK = 15 };
constexpr u32 lk_TimerId(u8 vp_Index) { return 0x333300u + vp_Index; }
// The messaging engine's device timer (TIMER_BRENIX) expired; set by its
// device layer when it starts the timer.
extern void (*gp_lk_BnxTimer)();
// The EMS objects' frame timer (TIMER_BRENIX_ANIM) expired; set by the
// device layer when it starts the timer.
extern void (*gp_lk_BnxAnimTimer)();
// Redraws the messaging editor's size line (true: and invalidates it); set
// by the messaging write screen when it draws.
extern void (*gp_lk_BnxMsgSize)(bool);
// Milliseconds as kernel ticks: (ms x 1000 / 4615) / 2 + 1.
u32 lk_MsTicks(u32 vp_Ms);

// Keyboard configurations the editor process is given.
enum : u8 { KBD_NONE, KBD_NORMAL, KBD_NORMAL_MENU, KBD_MAIN_MENU, KBD_GETKEY_INCALL, KBD_GETKEY_ACCEPT_REJECT,
            KBD_INPUT, KBD_PB_SEARCH, KBD_DSP_TEXT, KBD_BNX_VIEW, KBD_LR_REPEAT, KBD_CALENDAR };
extern u8 gv_KbdConfig;
void lk2_set_keyboard(u8 vp_Config);

enum : u16 { APPI_EDP_CHANGE_KBD_CONFIG_REQ = 0x3768, APPI_MMI_INTERNAL_IND = 0x331B };
// One key class for the editor process: the class and its key codes.
typedef struct st_EdpConfigReq {
  t_MsgHeader s_Header;
  u8 v_KeyMode;
  u8 v_Length;
  u8 a_Keys[10];
} t_EdpConfigReq;
typedef struct st_MmiInternalInd {
  t_MsgHeader s_Header;
  u16 v_Event;
} t_MmiInternalInd;
enum : u16 { EVT_INTER_NONE, EVT_INTER_STOP_MOVE, EVT_INTER_RESTART_MOVE };
// Sends process 51 an internal event ahead of its other messages.
void lk2_send_internal_event(u16 vp_Event);

// The key passes a wait's filter (short presses by v_KeyFilter, long ones
// as the long-press rules say).
bool lk2_33key_in_filter(u8 vp_Key, u8 vp_Digit, u16 vp_KeyFilter, u32 vp_LongKeyFlag, u8 vp_TypeOfPress);

// The widgets' seven timer slots: codes 1 to 7, 0 none.
enum : u8 { LK_NB_WIDGET_TIMER = 7 };
extern u32 lk2_TimerList[LK_NB_WIDGET_TIMER];
void lk2_InitTimer();
u8 lk2_GetTimer();
void lk2_EndTimer(u8 vp_Code);
void lk2_StartTimer(u8 vp_Code, u32 vp_Ms);
void lk2_StopTimer(u8 vp_Code);

// Soft-key lines of the two-line display: 15 characters, and 13 for pop-ups.
const char* lk2_43BuildSoftkeyLine(const char* pp_Left, const char* pp_Right);
const char* lk2_43BuildSoftkeyLinePopup(const char* pp_Left, const char* pp_Right);
const char* lk2_100TraceState(u8 vp_Opcode);
u8 get_current_me_state();

// What routing, root and the control instructions keep.
extern u16 Vstate_of_SavedContext;  // the parked script's state while routing runs
extern u8 gv_sim_init_finished, gv_init_finished;
// The main light as its driver last reported it (0 fully off, 1 on); the
// master's audio path on the headset organ (1, set by the processor link):
// the default organ's confirmation then moves the audio to it.
extern u8 gv_MainlightStatus, gv_audiopath;
extern u32 gv_ErrParamPointer;  // the error whose script the root started
extern u8 GreetingStartId;      // 1 once the power-on greeting has started
// Power-on display: 0 not shown, 1 greeting on screen, 2 ended by the
// operator name, 3 over; a start-up check screen is expected; the MMI has
// powered on; the number of the next emergency call (6 characters).
extern u8 GreetingEndId, LockCheckId;
extern bool gv_MMIPowerOn;
enum : u8 { LK_EMERGENCY_NUMBER_SIZE = 7 };
extern char ga_EmergencyNumber[LK_EMERGENCY_NUMBER_SIZE];
// The user's greeting, the SIM's service-provider name, the operator name.
void GreetingDisplay(bool MainLCD, bool SubLCD);
void SPN_Display();
void ONS_Display();
extern u8 gv_InitRestoreCount;
extern u8 TestMode, VibMode;    // vibrator test screen
extern u16 VibOnTimer, VibOffTimer;

// ---------------------------------------------------------------- current and deferred messages

// Kind bits of a message.
enum : u8 { LK_MSG_CNF = 1, LK_MSG_ERR = 2, LK_MSG_IND = 4, LK_MSG_REQ = 8, LK_MSG_RSP = 16, LK_MSG_RJT = 32 };

typedef struct st_mes {
  u32 v_TimerID;
  u16 v_OperationType;
  t_ProcessIdentity s_Transmitter;
  bool v_IsTimer;
  u8 v_MessageType;
  u8 v_KeyInfo;
  u8 v_DigitValue;
  u8 v_TypeOfPress;
  u32 v_Inparam;  // address of the whole message; 0 for a timer
  const char* p_DebugString;
} t_mes;
extern t_mes s_mes;
extern t_mes* const p_mes;

enum : u8 { LK_NB_STORED_MSG = 20 };
typedef struct st_StoredMsgInfo {
  t_mes s_mes;
  bool v_Restored;
} t_StoredMsgInfo;
extern t_StoredMsgInfo a_StoredMsgInfoTable[LK_NB_STORED_MSG + 1];

typedef struct st_msg_tab {
  u16 v_OperationType;
  const char* v_DebugString;
} t_msg_tab;
extern const t_msg_tab a_ind_tab[];
extern const t_msg_tab a_cnf_tab[];
extern const t_msg_tab a_err_tab[];

void lk2_30SaveMessage(t_mes* pp_Mes, const st_RtkObject* pp_Object);
u8 lk2_34GetMsgType(const t_mes* pp_Mes);
const char* lk2_35GetMsgDebugString(const t_mes* pp_Mes);
void lk5_0StoreMsg(const t_mes* pp_Mes);
u32 lk5_1GetStoredMsg(u16 vp_MessageType, t_mes* pp_Mes);
void lk5_2FreeRestoredMsg();
void lk5_3DeleteAllStoredMsg();

// ---------------------------------------------------------------- process, dispatch, interpreter

void lk0_0InitLook();
void lk0_1PowerOnLook();
void lk2_10init_mmi_root_fsm();
void lk2_11init_menu_edit_fsm();
// The state table of process 51: one default row, the dispatcher.
extern const t_OperationDescriptor a_lk_StandbyLook[];
const st_OperationDescriptor* lk1_0dispatch(st_RtkObject* pp_Object);

// Runs or resumes the running script on s_mes: 1 consumed, 2 pass.
u8 lk1_2menu_edit_fsm();
// Starts a script in gs_look.s_me over whatever ran there, with pp_String
// (when not null) as the edit buffer, and runs it at once.
void lk2_12start_menu_edit_fsm(const t_mcc* pp_Mcc, const char* pp_String);
u32 lk1_run_mcc(u32 vp_Opcode, t_me* pp_Me);

typedef u16 (*t_mcc_handler)(t_me* pp_Me);
typedef struct st_mcc_proc {
  t_mcc_handler p_Handler;
  const char* p_Name;
} t_mcc_proc;
extern const t_mcc_proc mcc_proc[NB_MCC_CMD];

// ---------------------------------------------------------------- plug-in interface

extern const bs_func bs_func_tab[SG_NB];
extern const rp_func rp_func_tab[SG_NB];
extern const ip_func ip_func_tab[SG_NB];
extern const if_func if_func_tab[SG_NB];
extern const task_func task_func_tab[SG_NB];
extern t_ce* const ga_CnfErrTable[SG_NB];

// The message is the confirmation or the error awaited by the instruction.
bool lk_CheckBsrpMsg(const t_mes* pp_Mes, const t_mcc* pp_Mcc);

// ---------------------------------------------------------------- flags and bookkeeping

extern u8 gv_idle_inout;      // the idle screen is to be drawn anew
extern u8 gv_idle_cb_update;  // a cell-broadcast text changed the idle screen
extern u8 powerinputkeycheckflag;  // 255: keys sound the error tone while waiting
enum : u8 { LK_NB_INDICATOR_STATE = 37 };
extern u8 ga_IndicatorState[LK_NB_INDICATOR_STATE];
extern u8 gv_IgnoreLongAfterShort, gv_IdleSearchDisplay, gv_MainLcdIconDisplayId, gv_LastBatteryLevel,
    gv_LastRssiLevel, CurrentMenu, gv_IdleCheck, gv_IdleStart, gv_AnimationTimerId;
extern u16 gv_AnimationTimerValue;
extern u8 gv_DisplayOns, gv_CallRecording, gv_StartUpCause, gv_ClockEventCount;

// Key tone id under the key-tone settings.
void generate_key_tone(u8 vp_Id);

// The current editor (the fields the framework reads so far).
enum : u8 { ED_SS_INCALL = 14, ED_PBSEARCH = 24 };
// The input box's cursor and record (the editor display).
enum : u8 { KDX_CURSORSTYLE_NONE, KDX_CURSORSTYLE_BAR, KDX_CURSORSTYLE_CHAR, KDX_CURSORSTYLE_WORD,
            KDX_CURSORSTYLE_REVERSE, KDX_CURSORSTYLE_UNDERLINE };
enum : u8 { KDX_CURSORSTATE_OFF, KDX_CURSORSTATE_SHOW, KDX_CURSORSTATE_HIDE, KDX_CURSORSTATE_CHANGE };
enum : u8 { KDX_CURSOROP_SHOW = 0, KDX_CURSOROP_HIDE = 1 };
typedef struct KDX_CURSOR_T {
  kdxArea_t area, startarea;
  u8 style, state, Op;
  u16 index, wordlength, complength;
} kdxCursor_t;
enum : u8 { INPUTBOX_TEXT_OBJ, INPUTBOX_CURSOR_OBJ, INPUTBOX_SCROLLBAR_OBJ, INPUTBOX_FRAME_OBJ };
// The input mode in which the symbol table is shown.
enum : u8 { INPUT_SYMBOL_MODE = 4 };
typedef struct st_InputBox {
  u8 stObj[4];
  u8 WordLength, T9Mode, fShift, CursorType, FrameStyle, ChineseTone;
  u16 T9State;
  Position_t ClearPos, TotalPos, TextPos, ScrollbarPos, CursorPos;
  kdxTextStyle_t TextStyle;
  kdxText_t DspData;
  kdxCursor_t cursor;
  kdxScrollbar_t Scrollbar;
} InputBox_t;
// How the editor's caller lays the box out.
typedef struct st_editor_ext_info {
  Position_t ClearPos, TotalPos;
  u8 FrameStyle, ScrollType, CursorType;
  kdxTextStyle_t TextStyle;
} t_editor_ext_info;
enum : u16 { LK_EDITED_STRING = 1001 };

typedef struct st_editor {
  u8 v_Editor;
  u8 v_EditorId;
  u8 v_EditorMode;
  u8 v_EditorState;
  u16 v_MinSize;
  u16 v_MaxSize;
  u16 v_InputLength;
  s16 v_nbRemain;
  bool v_Started;
  u8 v_EdMode;
  u8 v_Format;  // low nibble display type, high nibble format (1: dial fonts)
  struct {
    u8 v_sg;
    u16 v_left, v_right, v_ext_left;  // soft-key ids, 0 none
  } s_Softkey;
  t_editor_ext_info v_ExtInfo;
  InputBox_t s_InputBox;
  char v_EditedString[LK_EDITED_STRING];
} t_editor;
extern t_editor gs_Editor;

// ---------------------------------------------------------------- for the drivers

extern u8 v_MMI_InitCause;  // 7 factory test, 4 and 2 other start kinds, 1 power-on
extern u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
extern u8 smafplaying2;  // the synthesiser plays
// What the melody functions read: quiet mode, the flag word (bit 2: no
// fixed polyphonic melodies), the synthesiser's flags.
extern u8 mmi_quiet_mode_onoff;
u32 GetLookFlag();
extern u8 gv_incomingMelody_Playing;  // 1 while an incoming-call ring is being started
extern u8 FolderCloseId;              // non-zero: the folder is closed
extern u8 gv_ActiveLine;              // the selected line; 2 = line 2
u8 FolderState();                     // FolderCloseId
void SetAbortedId(u16 vp_Id);
u16 GetAbortedId();
extern u8 Flag_For_Yamaha_Play_Continue;
void lk4_13TimerInterrupt();
bool lk_IsAlarmOrTimeoutState();  // the screen is in its alarm or time-out state
bool CheckInCallState();          // a call is in progress
bool CheckIdleMenu();             // the idle screen is shown
// The current date and time packed for file entries: hour in bits 0-4,
// minute from bit 5, years since 1980 from bit 16, month from bit 22, day
// from bit 27; 0 when the clock holds an impossible value.
u32 RtcGetDateNTime32Bit();
// Texts by language: the number of text languages, and for each its entry
// in the language-name table (1 English).
u8 lk_GetNbTextLang();
extern const u8 kit_text_LangIndex[];
// The text fits one line of 128 pixels in font 4.
bool chk_oneline_plmn_display(const char* pp_Text);
// The MMI's watchdog: armed (MMIWatchdogTimer 1, the hardware watchdog
// reloaded) and disarmed (its timer stopped).
extern u8 MMIWatchdogTimer;
void MMIWatchdogEnable();
void MMIWatchdogDisable();
// The indicative-tone setting (0 off) and whether a toolkit PLAY TONE
// session is running: what the checked melody start reads.
u8 lk_Get_Indicative_Tones_State();
bool lk_StkPlayToneActive();
// The MMI's flag word bit 8: a switch-off is in progress.
enum : u16 { LOOK_FLAG_SWITCH_OFF = 0x0100 };

// ---------------------------------------------------------------- flags and state queries

// Menu types of the script menu stack.
enum : u8 { MENU_NONE = 0, MENU_MAIN = 1, MENU_PHONEBOOK = 2, MENU_CALLLOG = 3, MENU_WAP_OPTION = 4,
            MENU_CLASS0_OPTION = 5, IDLE_SHORTCUT_START = 6, IDLE_SHORTCUT_END = 16 };
u32 GetLookFlag2();
u32 GetLook2Flag();
u32 Get_Lock_Flag();
u32 GetLookState();
// mcc MCC_FLAG (59): v_flag; any other value: v_flag2.
void SetLookFlag(u16 mcc, u32 p_flag);
void ResetLookFlag(u16 mcc, u32 p_flag);
bool CheckSwitchOffState();  // v_flag bit 8
bool CheckInAtCallState();   // v_flag bit 23: the call came through the AT interpreter
bool CheckIdleState();       // state 3 or 5
bool CheckIsOrgDisplay();
// Main and phonebook menus show their depth.
u8 IsMenuDepthVisable();
bool CheckPowerOnState();
bool CheckPowerOnTimerState();
bool CheckInCallAnimationState();
bool CheckbacklightOnInCallState();
// Switched on by the charger.
bool lk_IsChargingPowerOn();
// The saved message is one of the thirteen toolkit indications.
bool lk_IsStkIndMsg(const t_mes* p_mes);
u8 lk_GetMenuType();
void lk_SetMenuType(u8 type);
u8 GetSelectedIndex();
extern u8 MainLcdIconDspID, gv_SelectedMenu, gv_AlertsOnCall, gv_indicative_tones;
extern u16 ICFBSRP_ID;
void EnableMainLcdIcon();
void DisableMainLcdIcon();
// Indicator IconId may be drawn on the main display.
u8 CheckMainLcdIcon(u8 IconId);
void DisableCursor();
u8 GetCurrentEditor();
u8 GetCurrentEditorMode();
u8 GetAlertsOnCall();
// Returns no defined value (0).
u8 lk_Get_Command_Type_State();
// Screen-saver delay in milliseconds of a setting (0, 1, 2).
int SaverTime(u8 set_var);

// ---------------------------------------------------------------- texts by language

// The text of a number in the current language ("*ERROR*" from 3820; 1922,
// 1924, 1925 and 1927 the running toolkit command's texts).
char* lk_get_text(u16 Label);
// The soft-key label of a number in the current language; null from 188.
char* lk_get_sofk(u16 Label);
// The text of a supervisor's error answer: the first row of the cause
// select's list that has the cause, the operation's own text when there is
// no cause select, else text 675 ("Unknown Error").
const char* lk2_13ErrorText(u16 v_OperationType, u8 v_CauseSelect, u8 v_Cause, u8 v_ServiceGroup);
// Caller numbers are shown (0: every caller is "Unknown").
extern u16 gv_ShowCallerInfo;
u8 lk_GetTextLangIndex();
// Null from 2; copies the name without its terminator into pStr when given.
char* lk_GetTextLangName(u8 index, char* pStr);
u8 lk_MenuIndex2LanguageIndex(u8 MenuIndex);
u8 lk_LanguageIndex2MenuIndex(u8 LanguageIndex);

// ---------------------------------------------------------------- trace and assertion screen

void lk_trace(u8 v_ProcessLevel, const char* l_String);
void lk7_0trace_erase();
void lk7_1trace_write(u8 output, const char* format, ...);
void lk7_2trace_read();
void lk7_3Reload_Watchdog();
char* lk7_4trace_dump(void* p_ptr, int p_length);
// Shows the text and holds the running task until a key message reaches it.
void lk_assert_display(const char* aString);
extern u8 LcdPattern;  // display pattern: 0 dark skin, else light

// ---------------------------------------------------------------- LCD output and devices

// Format bits the writers interpret.
enum : u16 { LK_FMT_WRAP = 0x0002, LK_FMT_CENTRE = 0x0004, LK_FMT_RIGHT = 0x0100, LK_FMT_SHOW_END = 0x0200,
             LK_FMT_KEEP_Y = 0x0800, LK_FMT_EXTRA_PIXEL = 0x8000 };
enum : u8 { LK_WINDOW_2_TO_9 = 0x99 };
typedef struct st_PosWF {
  u16 x, y, w, h;
  u8 font;
} PosWF_t;
// The format area the format-area writer draws into and consumes.
extern s16 fx_pos, fy_pos, f_width, f_height;
extern u8 f_font;

void lk4_7WriteWindow(char v_Window, const char* v_String, int v_StrLen, u16 v_Format, u8 v_Invalid, u8 v_LcdId);
void lk4_10WriteWindow(const char* v_String, int v_StrLen, u16 v_Format, u8 v_Invalid, u8 v_back, u16 v_Color,
                       u8 v_LcdId);
void lk4_10WriteWindow1(s16 xpos, s16 ypos, s16 width, s16 height, u8 font, const char* v_String, int v_StrLen,
                        u16 v_Format, u8 v_Invalid, u8 v_back, u16 v_Color, u8 v_LcdId);
void lk4_10WriteWindowJAVA(PosWF_t PosData, const char* v_String, int v_StrLen, u16 v_Format, u8 v_Invalid,
                           u8 v_back, u8 v_LcdId);
void lk4_2WriteLCD(u8 v_AreaId, const u16* v_String, int v_StrLen, int v_ImgLen, u16 v_Format, u8 v_Invalid,
                   u8 v_LcdId, int v_StartOffset);
void lk4_11FmtWriteLCD(const u16* v_String, int v_StrLen, int v_ImgLen, u16 v_Format, u8 v_Invalid, u8 v_LcdId,
                       u8 v_back, u16 v_Color, int v_StartOffset);
void lk4_12FmtWriteLCD(s16 xpos, s16 ypos, s16 width, s16 height, u8 font, const u16* v_String, int v_StrLen,
                       int v_ImgLen, u16 v_Format, u8 v_Invalid, u8 v_back, u8 v_LcdId);
void lk4_FmtWriteLCDWF(PosWF_t PosData, const u16* v_String, int v_StrLen, int v_ImgLen, u16 v_Format,
                       u8 v_Invalid, u8 v_LcdId, u8 v_back, int v_StartOffset);
void lk4_SlidingText(const char* p_Text, u16 StrLength, u8 FontStyle, u8 ScreenId, u16 BackColor, u16 TextColor);
void lk4_8GraphicWindow(u8 v_AreaId, s16 x_pos, s16 y_pos, s16 width, s16 height, u32 size, u8 bit_size,
                        u8 version, const u8* Graphic, u8 rop, u8 invalid);
void lk4_20DrawFillBox(Position_t Pos, u16 color, u16 rop, u8 ScreenId);
void lk4_CopyScreen(u8 DstScreenId, u16 DstPos_x, u16 DstPos_y, u16 DstPos_w, u16 DstPos_h, u8 SrcScreenId,
                    u16 SrcPos_x, u16 SrcPos_y, u16 SrcPos_w, u16 SrcPos_h);
void lk4_9LcdInvalidate(s16 x_pos, s16 y_pos, s16 width, s16 height, u8 v_back, u8 mainsub);
void lk4_14BackLcdInvalidate(s16 x_pos, s16 y_pos, s16 width, s16 height, u8 v_back);
void lk4_8Clear();
void lk4_1IconLCD(u8 v_Icon, u8 v_Mode);
void lk4_1IconLCDReflash(u8 v_Icon, u8 v_Mode);
enum : u16 { LCD_CTRL_OFF = 1, LCD_CTRL_WAKE = 2 };
void lk4_LcdCtrlReq(u16 ctrl, u16 temp);
void lk4_10InitDisplayContext();

void lk4_4Mute(u8 v_Mute);
void lk4_9ChangeOrgan(u8 v_AudioType, u8 v_Organ);
void lk4_Whisper(u8 v_Whisper);
void lk4_SetAMRVolume(u8 v_VolumeLevel);
void lk4_3SwitchOff();
void lk4_5ActivateLed(u16 v_Loop, u16 v_ActiveTime, u16 v_PassiveTime);
void lk4_6DeactivateLed();
void lk4_BackLight(u8 BackLightId, u16 OnSec, bool UseE2p_TimeValue);
// The main light by the light and dim settings alone (a report in a call).
void lk4_ReportMainlight();
// A key press with the folder open: the main light and the backlight for
// the user's light and dim times, restarted.
void lk4_KeyLight();
// Light flags: each main-light request with settings clears both.
extern bool stopwatch_flag, java_download_flag;

// The 4 ms tick counter; types 0 s, 1 tenths, 2 hundredths, 3 ms, 4 us.
void lk_StartGlobalTimer();
void lk_StopGlobalTimer();
u32 lk_GetGlobalTickCount(u8 Type);
extern u32 v_Global_sec, v_Global_microsec;
// What the editor process reads and writes of the framework: the editor was
// opened with long presses accepted, the typed password, the date and time
// formats (DateFormat non-zero: year/month/day; TimeFormat 1: 12-hour clock)
// and the calculator's last result (fCalculatorResult 1 while it is shown).
extern u8 gv_accept_long_key;
extern char input_pwd[9];
extern u8 DateFormat, TimeFormat;
extern char CalculatorResultString[30];
extern u8 fCalculatorResult;

// ---------------------------------------------------------------- drawing primitives
// Names ending in Invalid draw into screen memory only; the same name
// without the suffix also invalidates its rectangle; Valid hands the
// invalidate flag to the graphic writer. Colour 0xFFFF in DrawFillBox stands
// for the skin's background (black under skin 0, 0xF79F under the others).

enum : u16 { LK_SKIN_BACKGROUND = 0xFFFF, LK_LIGHT_BACKGROUND = 0xF79F, LK_FOG_GREY = 0xE79A };
enum : u8 { FOGGYTYPE_DARK = 0, FOGGYTYPE_LIGHT = 1, FOGGYTYPE_GREY = 2 };
enum : u8 { POS_INSIDE = 0, POS_OUTSIDE = 1 };
enum : u8 { POPUP_FRAME_BOX = 0, ACTIVE_BOX = 1, NORMAL_BOX = 2, BOX_UP = 3, BOX_DOWN = 4, BOX_LEFT = 5,
            BOX_RIGHT = 6 };
enum : u8 { BOX_FILL = 0, BOX_EMPTY = 1 };
enum : u32 { LK_CAPTURE_BYTES = 32769 };

void DrawFillBox(Position_t Pos, u16 Color, u8 rop);
void DrawHLine(s16 x, s16 y, s16 len, s16 lwi, u16 color, u8 rop);
void DrawVLine(s16 x, s16 y, s16 len, s16 lwi, u16 color, u8 rop);
void Draw_Box(const Position_t* to, u8 w, u16 color, u16 rop, u8 u, u8 b, u8 l, u8 r);
void DrawBoxColor(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u16 color);
void DrawBoxInvalidColor(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u16 color);
void FillBoxColor(s16 x, s16 y, s16 w, s16 h, u16 color);
void FillBoxColorInvalid(s16 x, s16 y, s16 w, s16 h, u16 color);
void FillScreen(s16 x, s16 y, s16 w, s16 h, u16 color);
void FillScreenInvalid(s16 x, s16 y, s16 w, s16 h, u16 color);
void ClearAllScreen();
void ClearAllScreenInvalid();
void ClearScreen(const Position_t* Pos);
void ClearScreen_bw(const Position_t* Pos);
void DrawFillBoxTempScreen(u8 ScreenId, Position_t Pos, u16 Color, u8 rop);
void FillBoxColorInvalidArea(u8 AreaId, s16 x, s16 y, s16 w, s16 h, u16 color);
void FillBoxColorInverse(s16 x, s16 y, s16 w, s16 h);
void FillBoxColorInverseInvalid(s16 x, s16 y, s16 w, s16 h);

// Band bitmaps in TempImage (TotalByte: the size of the last one).
extern u16 TotalByte;
extern const u8 MaskImage[8];
u16 CountTotalByte(s16 width, s16 height);
u16 FillImage(s16 width, s16 height, u8 color1, u8 color2);
void FillBox(s16 x, s16 y, s16 w, s16 h, u8 color1, u8 color2);
void DrawBox(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u8 color1, u8 color2);
void DrawBoxValid(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u8 color1, u8 color2);
u16 FillImageColor(s16 width, s16 height, u16 color);

u16 MakeFoggyPixel(const u16* pScreenMem, u8 Type);
void kdxFoggy(const Position_t* to, u8 PosType, u8 FoggyType);
void Foggy(s16 x, s16 y, s16 w, s16 h, u16 color);
void FoggyInvalid(s16 x, s16 y, s16 w, s16 h, u16 color);
void FoggyMainMenuInvalid(s16 x, s16 y, s16 w, s16 h, u16 color);

void DrawRoundBox(const Position_t* Pos, u8 Type, u8 Fill, u16 color, u16 rop);

extern u8 CapImage[LK_CAPTURE_BYTES];
void CaptureImage(Position_t Pos, u8* CapImg);
void FillCapImage(Position_t Pos, const u8* CapImg);
void ChangeColor(Position_t Pos, u16 BeforeColor, u16 AfterColor);
u32 ConvImage16To24(u16 Image16);

// The skin's palette and icon choices.
extern u16 MainBackgroundColor, TitleColor, TitleBottomLineColor, SoftColor, PopupSoftColor, ListNormalColor,
    ListActiveColor, ListActiveBottomColor, ListOneLineColor, ValueLineColor, ValueMainColor, ValueShadowColor,
    PB_BackColor, ScrollBarBoxColor, ScrollBarMainColor, ScrollBarShadowColor, ReportColor, ReportTitleColor,
    PB_Shadow1Color, PB_Shadow2Color, PB_HighlightColor, PB_NumDispColor, PB_NumDispBottomColor,
    PB_SearchOutLineColorExt, PB_SearchOutLineColor, PB_FlashRocordColor1, OrgColor1, OrgColor3, OrgColor8,
    OrgColor9, OrgColor10, OrgColor11, OrgColor12, OrgColor13, OrgColor14, OrgColor15, OrgColor17, OrgColor19,
    OrgColor20, OrgMemoMainColor, OrgMemoLineColor, OrgMemo2LineColor, OrgMemoMlineColor, SmsInboxTitleColor,
    SmsInboxMainColor, TextBlackWhite;
extern u8 PopupIcon, PopupTitleIcon, PopupSoftIcon, ListTitleBarIcon, ListMainTitleBarIcon, ListNumBackIcon,
    ListNumBackActiveIcon, ListValueLeftIcon, ListValueRightIcon, SmsInboxLeftArrowIcon, SmsInboxRightArrowIcon,
    SmsInboxLeftNoArrowIcon, SmsInboxRightNoArrowIcon, SmsInboxLineIcon;
extern u16 GreetingMsgIcon;
enum : u16 { LK_BLOCK_LCD_SETTINGS = 0x0F5C };
void GetMenuColor();
void lk_Restore_LcdPattern();

// The current icon and the animated icon: loaded from IconTable, then
// drawn by the caller through lk4_8GraphicWindow.
extern u8 IconTimerV, Ibit_size, Iversion, Irop;
extern u16 IconTimerId, Isize, Iduration;
extern s16 Ix_pos, Iy_pos, Iwidth, Iheight;
extern const u8* IGraphic;
extern u8 AnimIconTimerV, AnimIbit_size, AnimIversion, AnimIrop;
extern u16 AnimIconTimerId, AnimIsize, AnimIduration;
extern s16 AnimIx_pos, AnimIy_pos, AnimIwidth, AnimIheight;
extern const u8* AnimIGraphic;
void lk_GetIconInfo(u16 v_IconIndex);
void DisplayIcon(u8 IconTimerV1);
void Dsp1LineIcon();
void Dsp1LineIconValid();
void Dsp1LineIconInvalid();

// ---------------------------------------------------------------- soft-key bar and title bar

// A left or right icon SK_EXIT is drawn as the text of soft key 14 ("Back").
enum : u8 { SK_EXIT = 13 };
// A label or text icon 0 is none; a label longer than 47 bytes is cut at a
// whole character.
void DrawSoftkey(const char* S_skl, u8 I_skl, const char* S_skr, u8 I_skr, const char* S_sketc, u16 I_sketc,
                 u8 invalid);
void Reg_Draw_Softkey(const char* S_skl, u8 I_skl, const char* S_skr, u8 I_skr, const char* S_sketc,
                      u16 I_sketc, u8 invalid);
// From soft-key ids: module v_attrib1, left id v_attrib3, right id v_attrib4.
void SoftkeyDisplay(u8 v_attrib1, u16 v_attrib3, u16 v_attrib4);
void SoftkeyDisplayInvalid(u8 v_attrib1, u16 v_attrib3, u16 v_attrib4);
void DspOkExitSoftkey();
void DrawSoftQTLNLogo();
// False where a two-digit item number would collide with the bar's logo.
bool IsQTLNLogo();
extern u8 gv_Loud_Spk_flag2;

enum : u8 { TITLE_FILLBOX1 = 0, TITLE_POPUP = 1, TITLE_FILLBOX_TWOLINE = 2, TITLE_NO_WRAP = 3,
            TITLE_FILLBOX_ARROW = 4, TITLE_FILLBOX_ARROW_WITH_ATTACHMENT = 5 };
// A title is at most 240 bytes (cut at a whole character); a registered
// copy carries its type at byte 244.
enum : u16 { LK_TITLE_BYTES = 240, LK_TITLE_TYPE_AT = 244 };
void DrawTitle(const char* S_Title, u8 Type, u8 Invalid);
void DisplayTitle(u16 SG, u16 Index, u8 Type, u8 Invalid);
void Reg_Draw_Title(const char* s_Title, u8 Type, u8 Invalid);
void DrawTitleBG();
// The main menu's title bar and its title ("n text" of the highlighted item).
void DrawMainTitleBG();
void MainMenuTitle();
// The slid title: its window, pixel step counter (17 at the start) and lines.
extern Position_t Title_SwingPos;
extern u16 Title_SwingCount, Title_SwingLines;
// Lines the text takes in a window PosWidth wide with that style.
u16 lk_GetNbTextLines(u16 PosWidth, const kdxTextStyle_t* p_TextStyle, const char* p_Text);

// ---------------------------------------------------------------- marquee texts

// TIMER_TEXT_SHIFT runs this many ticks between steps of a marquee text.
enum : u32 { LK_TEXT_SHIFT_TICKS = 76 };
// Text becomes a marquee of a pool copy of Src (pText and the old object
// released when pText is given); the shift timer starts when it moves.
void lk_MakeShiftText(const char* Src, char* pText, kdxText_t* Text, Position_t TextPos, u8 FontStyle);
void lk_ReleaseShiftText(char* pText, kdxText_t* Text);
// Resource text index (sg unused).
char* GetString(u16 sg, u16 index);
