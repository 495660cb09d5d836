// Start state shared with the drivers.
#include "din0state.h"

#include "din3gd.h"

// Holds start state shared with the drivers; the backlight getter reduces its byte to yes or no,
// the other returns it unchanged.
DIN_NOINIT_RAM u8 v_din_PowerOnCause;
DIN_NOINIT_RAM bool v_din_RamTestFailed;
bool v_TatFlowControlActivated;
DIN_NOINIT_RAM u8 Flip_On_Off_Flag;
u8 v_din_BacklightOn;
u8 v_din_LcdlightOn;
u8 v_din_LcdState;
DIN_NOINIT_RAM void (*p_din0_Restart)();

bool din0_10BacklightState() { return v_din_BacklightOn != 0; }
u8 din0_11LcdlightState() { return v_din_LcdlightOn; }
