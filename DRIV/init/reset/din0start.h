// Reset entry and start-up: crash record of an abnormal previous run, power
// chip set-up, UART0 boot handshake, start routines, RAM initialisation,
// kernel start.
#pragma once

#include "rtkgener.h"

// Boot handshake: prompt and answers (the PC tools use the same values).
enum : u8 {
  DIN_BOOT_PROMPT = 0x49,
  DIN_ANSWER_TAT = 0xA0,
  DIN_ANSWER_SSITT = 0xA1,
  DIN_ANSWER_CCENTER = 0xA2,
  DIN_ANSWER_MTX = 0xA3,
  DIN_ANSWER_CUSTOMER = 0xB0,
  DIN_ANSWER_TAT_FLOW = 0xA4,
};
enum : u32 { DIN_HANDSHAKE_PROMPTS = 4, DIN_HANDSHAKE_WAIT = 50000 };

// Reset entry: starts the firmware on the start-up stack with the stack
// pointers found at reset. Here it returns when the firmware gives the
// processor back to the machine (the harness or the runner).
void SetStackPointers();
void SetStackPointers_AfterReconf();

// Entries.
void din0_00Startup(u32 vp_SystemSp, u32 vp_FiqSp);
void din0_0Main();
void din0_1NormalInit();
void din0_2TATInit();
void din0_3ErrorInit();
// Restart of the running firmware: starts over on the mode stacks, keeps
// the protected RAM, sends the environment its restart request.
void din0_4RestartInit();
void din0_6SSITTInit();
void din0_7CCENTERInit();
void din0_8MTXInit();
void din0_9HardwareInit();
void din2_0InitRam(u8 vp_Mode);
void din2_1InitRtk(u8 vp_Mode);
bool din2_35InitStatusReceivedByte();
