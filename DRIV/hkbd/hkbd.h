// Keyboard process (HKBD, process 31, task 11): physical key codes to
// logical key events for the editor. What other modules may call and the
// messages it receives.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  HARI_DKBD_PH_KEY_PRESSED_IND = 0x1E0B,
  HARI_DKBD_PH_KEY_RELEASED_IND = 0x1E13,
  MOBI_HKBD_CONFIG_REQ = 0x1F01,
  MOBI_HKBD_KEY_PRESSED_IND = 0x1F02,
  MOBI_HKBD_KEY_INFO_IND = 0x1F03,
  MOBI_HKBD_KEY_RELEASED_IND = 0x1F04,
  MOBI_HKBD_NO_MEANING_KEY_IND = 0x1F07,
  MOBI_HKBD_KEY_PRESSED_TO_ATP_IND = 0x1F08,
};
enum : u16 { HKBD_TIMER_LONG = 0x1F05, HKBD_MSG_LENGTH = 12 };

typedef struct st_hkbd_PhKeyPressedInd {
  t_MsgHeader s_Header;
  u8 v_KeyPressed;  // physical code
} t_hkbd_PhKeyPressedInd;

enum : u8 { HKBD_MAX_CONFIG_KEYS = 24 };
typedef struct st_hkbd_ConfigReq {
  t_MsgHeader s_Header;
  u8 v_KeyMode;  // 0..4
  u8 v_Length;
  u8 v_KeyInfo[HKBD_MAX_CONFIG_KEYS];  // logical events
} t_hkbd_ConfigReq;

// Bodies sent to the editor, the MMI, RR and the AT interpreter.
typedef struct st_hkbd_KeyPressedInd {
  t_MsgHeader s_Header;
  u8 v_KeyInfo;
  u8 v_DigitValue;
} t_hkbd_KeyPressedInd, t_hkbd_KeyReleasedInd;
typedef struct st_hkbd_KeyInfoInd {
  t_MsgHeader s_Header;
  u8 v_KeyInfo;
  u8 v_TypeOfPress;  // 0 press, 1 long, 2 repeat
  u8 v_DigitValue;
} t_hkbd_KeyInfoInd;
typedef struct st_hkbd_KeyPressedToAtpInd {
  t_MsgHeader s_Header;
  u8 v_KeyInfo;
  u8 v_DigitValue;
  u8 v_TypeOfPress;  // 0 press, 1 long, 3 release
} t_hkbd_KeyPressedToAtpInd;

enum : u8 { HKBD_PRESS = 0, HKBD_LONG = 1, HKBD_REPEAT = 2, HKBD_RELEASE_TRACE = 3 };

// Key codes used (index into the logical-event table).
enum : u8 {
  HKBD_MMI_USED_DIGIT_1 = 0, HKBD_MMI_USED_DIGIT_0 = 9, HKBD_MMI_USED_UP = 10, HKBD_MMI_USED_DOWN = 11,
  HKBD_MMI_USED_LEFT = 12, HKBD_MMI_USED_RIGHT = 13, HKBD_MMI_USED_OK = 14, HKBD_MMI_USED_SEND = 15,
  HKBD_MMI_USED_END = 16, HKBD_MMI_USED_MENU = 17, HKBD_MMI_USED_STAR = 18, HKBD_MMI_USED_HASH = 19,
  HKBD_MMI_USED_SOFTKEY1 = 20, HKBD_MMI_USED_SOFTKEY2 = 21, HKBD_MMI_USED_VOLUP = 22,
  HKBD_MMI_USED_EAR = 23, HKBD_MMI_USED_INT = 24, HKBD_MMI_USED_VOLDOWN = 25,
  HKBD_MMI_USED_SOFTKEY3 = 26, HKBD_MMI_USED_EXTRA = 27, HKBD_MMI_USED_CLEAR = 28,
  HKBD_MAX_KEY_USED_NBER = 29,
};
// Logical key events.
enum : u8 {
  HKBD_EV_NONE = 0, HKBD_EV_CLEAR_LONG = 1, HKBD_EV_CLEAR = 2, HKBD_EV_DIGIT = 3, HKBD_EV_SEND = 8,
  HKBD_EV_END = 9, HKBD_EV_STAR = 11, HKBD_EV_HASH = 12, HKBD_EV_VOLUP = 16, HKBD_EV_EAR = 17,
  HKBD_EV_VOLDOWN = 19, HKBD_NB_EVENTS = 24,
};

typedef struct st_hkbd_EdpKeyDef {
  u8 v_LogicalEvent;
  u8 v_DigitValue;
} t_hkbd_EdpKeyDef;
typedef struct st_hkbd_CurrentKeyState {
  u8 v_PhyCodeReceived;
  u8 v_PhyCodeUsed;
  t_hkbd_EdpKeyDef s_hkbd_EdpKey;
} t_hkbd_CurrentKeyState;

extern t_hkbd_CurrentKeyState s_hkbd_CurrentKey;
extern u8 a_hkbd_KeyMode[HKBD_NB_EVENTS];
extern u8 vl_previous_mode;
extern bool vl_previous_lcd_mode;
extern u8 v_hkb_Mailbox[3];
// Owned here, set by radio resource management and the AT interpreter.
extern u8 v_hdkb_u8Flags;
extern u8 gv_IsKeyTraceOK;
extern u8 gv_IsKeyTraceOnOff;

extern const u8 a_hkbd_phy_to_edp_tab1[29];
extern const u8 a_hkbd_type_dep_tab2[2];
extern const u8 a_hkbd_ProcessToScan[3];
extern const u8 a_hkbd_MaxMailbox[3];
extern const t_OperationDescriptor a_hkbd_Idle[], a_hkbd_Short[], a_hkbd_Long[];

void hkbd0_1Initialization();
void hkbd1_15SendAutoAnswer();
// Logical event and digit of a key code used; vp_Long selects the long
// meaning of CLEAR.
t_hkbd_EdpKeyDef hkbd2_0Translate(u8 vp_PhyCodeUsed, bool vp_Long);
bool hkbd2_1TranslateLogToPhy(u8 vp_LogicalEvent);
