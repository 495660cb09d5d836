// Keypad raw-event layer and key-action process (process DKBD, task 11):
// what other modules may call.
#pragma once

#include "rtkproc.h"

// Hardware and raw-layer (re)initialisation; keypad configuration byte.
void dkb0_1InitKBD();
void dkb0_2ConfigKBD();
// Keypad interrupt entry; ON-key edges from the power chip's treatment table.
void dkb0_0Interrupt();
void dkb0_5ReleasedOnkeyInterrupt();
void dkb0_6PressedOnkeyInterrupt();
// Body of process 30 (event bits of task 11, its timers).
const t_OperationDescriptor* dkb0_3TreatKeyAction(t_RtkObject* pp_Object);

// ---- Raw layer, in RAM ---------------------------------------------------
enum : u8 { DKB_IT_BUFFER = 12 };
enum : u8 { DKB_PRESSED = 1, DKB_RELEASED = 2, DKB_STROKE = 3 };
enum : u8 { DKB_VALUE_START = 95, DKB_VALUE_CONSUMED = 98 };
typedef struct st_dkb_ItElement {
  u8 KeyAction;
  u8 KeyValue;
} t_dkb_ItElement;
extern t_dkb_ItElement a_dkb_KbdItBuffer[DKB_IT_BUFFER];
extern u8 v_dkb_WritePtrItBuf;
extern u8 v_dkb_ReadPtrItBuf;
enum : u8 {
  DKB_OVERFLOW_IT_BUF = 0x80,
  DKB_MSG1_TO_SEND = 0x40,
  DKB_MSG2_TO_SEND = 0x20,
  DKB_ERROR = 0x10,
  DKB_KEY_REL_EXPECTED = 0x08,
};
extern u8 v_dkb_Flags;
enum : u8 { DKB_STATE_START = 0x11, DKB_STATE_DOWN = 0x22, DKB_STATE_RELEASED = 0x33, DKB_STATE_STROKE = 0x44 };
extern u8 v_dkb_PreviousState;
extern u8 v_dkb_PrevKeyValue;
extern u8 v_dkb_OnOffKeyPhyCode;
extern bool v_dkb_StdKeyBeingPressed;
extern bool v_dkb_OnKeyBeingPressed;
extern u8 v_dkb_HashPressed;
extern u8 v_dkb_OKPending;
extern u8 v_dkb_DKBD_Task_Nber;
extern s32 v_dkb_HeadsetConfirmCount;

// Stores one raw event (interrupts disabled by the caller).
void dkb0_4StoreKeyInRolledBuffer(u8 vp_Action, u8 vp_Code);

// Keypad registers and interrupt-controller masks.
enum : u32 {
  DKB_REG_EVENT = 0xFFFF860B,
  DKB_REG_CODE = 0xFFFF8607,
  DKB_REG_CONFIG = 0xFFFF8603,
  DKB_REG_CONTROL = 0xFFFF8402,
};
enum : u16 { DKB_INT_MASK_1 = 0x0001, DKB_INT_MASK_8 = 0x0008 };

// Timers of process 30 (instance 0).
enum : u16 { DKB_TIMER_HEADSET_PRESS = 0x1E2E, DKB_TIMER_HEADSET_RELEASE = 0x1E36 };
enum : u8 { DKB_HEADSET_CODE = 22 };
