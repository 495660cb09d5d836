// Stand-in for the keypad controller, the ON key and the headset button,
// with a scripted key timeline in virtual time.
//
// Registers (chip addresses, big-endian bus):
//   0xFFFF860B key event (byte): action of the pending report, 1 pressed,
//              2 released, 3 pressed and released; 0 when none. Writing 0
//              takes the report: the next one (if any) is presented at once.
//   0xFFFF8607 key code (byte): physical code of the pending report.
//   0xFFFF8603 configuration (byte): plain register.
//   0xFFFF8402 control word (16 bits): bit 11 = controller on. Reports made
//              while the controller is off are lost, as on a keypad that
//              does not scan. Bits 6 and 7 are external lines 2 and 3
//              pending: a device raises them (hostkeypad_RaiseLines), the
//              firmware's writes clear them but never set them.
// A presented report raises the keypad interrupt source (3, mask 8).
//
// The ON key is not in the matrix: its edges go to the handler set by the
// power chip's side (the chip raises its on-key sources).
#pragma once

#include "rtkgener.h"

enum : u32 {
  HOSTKEYPAD_EVENT = 0xFFFF860B,
  HOSTKEYPAD_CODE = 0xFFFF8607,
  HOSTKEYPAD_CONFIG = 0xFFFF8603,
  HOSTKEYPAD_CONTROL = 0xFFFF8402,
};
enum : u8 { HOSTKEYPAD_SOURCE = 3 };
enum : u16 { HOSTKEYPAD_CONTROL_ON = 0x0800, HOSTKEYPAD_LINES_PENDING = 0x00C0 };
enum : u8 { HOSTKEYPAD_PRESSED = 1, HOSTKEYPAD_RELEASED = 2, HOSTKEYPAD_STROKE = 3 };
// Script code of the ON key (not a matrix code).
enum : u8 { HOSTKEYPAD_ON_KEY = 0xFF };

// Power-on state: no report, registers 0, empty script, no handlers.
void hostkeypad_Reset();
// The registers above on the register bus; power-on and warm reset are
// hostkeypad_Reset.
bool hostkeypad_AttachBus();

// Marks external lines pending in the control word (bits of
// HOSTKEYPAD_LINES_PENDING; others ignored).
void hostkeypad_RaiseLines(u16 vp_Bits);

u8 hostkeypad_Read8(u32 vp_Address);
void hostkeypad_Write8(u32 vp_Address, u8 vp_Value);
u16 hostkeypad_Read16(u32 vp_Address);
void hostkeypad_Write16(u32 vp_Address, u16 vp_Value);

// Where a report raises its interrupt (default: the processor line
// HOSTKEYPAD_SOURCE).
typedef void (*t_hostkeypad_Raise)(u8 vp_Source);
void hostkeypad_SetRaise(t_hostkeypad_Raise pp_Raise);
// ON-key edges (true = pressed).
typedef void (*t_hostkeypad_OnKey)(bool vp_Pressed);
void hostkeypad_SetOnKeyHandler(t_hostkeypad_OnKey pp_Handler);

// Timeline, in virtual nanoseconds (not before now). Code HOSTKEYPAD_ON_KEY
// means the ON key; a stroke of the ON key is a press then a release.
void hostkeypad_PressAt(u64 vp_Time, u8 vp_Code);
void hostkeypad_ReleaseAt(u64 vp_Time, u8 vp_Code);
void hostkeypad_StrokeAt(u64 vp_Time, u8 vp_Code);
// Press at vp_Time, release vp_HoldNs later.
void hostkeypad_KeyAt(u64 vp_Time, u8 vp_Code, u64 vp_HoldNs);

// Reports not yet taken by the firmware (the presented one included).
u32 hostkeypad_PendingReports();
// Reports lost because the controller was off.
u32 hostkeypad_LostReports();
