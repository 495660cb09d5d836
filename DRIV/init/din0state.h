// Start state that the drivers read: the start requests to the environment
// process, the power-on cause, the result of the RAM test, the on/off flag,
// the light state and the restart entry.
#pragma once

#include "rtkgener.h"

// Operation types of the start requests to the environment process.
enum : u16 {
  HARI_ENV_INIT_ON_REQ = 0x0A02,
  HARI_ENV_INIT_ERROR_REQ = 0x0A03,
  HARI_ENV_INIT_RESTART_REQ = 0x0A04,
  HARI_ENV_INIT_TAT_REQ = 0x0A05,
  HARI_ENV_INIT_SSITT_REQ = 0x0A06,
};

extern u8 v_din_PowerOnCause;
extern bool v_din_RamTestFailed;
// The factory-test start uses the UART0 flow control (the PC acknowledges
// each frame by changing CTS).
extern bool v_TatFlowControlActivated;
extern u8 Flip_On_Off_Flag;
extern u8 v_din_BacklightOn;
extern u8 v_din_LcdlightOn;
extern u8 v_din_LcdState;

// The restart of the running firmware (din0_4RestartInit), set at every
// reset; none where no start-up is linked.
extern void (*p_din0_Restart)();

bool din0_10BacklightState();
u8 din0_11LcdlightState();
