// Registers of the SIM interface, its DMA unit and the timer compare, and
// what the interrupt entries share with the operations.
#pragma once

#include "dsmc.h"
#include "kid.h"
#include "kidhw.h"

// Gives the SIM driver typed handles on its registers, each built from an address constant, and
// the bit masks that go with them. The handles are inline constants, so all sources that include
// them share one definition. The DMA unit is reached through the common table of instances
// instead.
inline const t_kidReg16 dsmc_Control{DSMC_SISCR0};
inline const t_kidReg16 dsmc_Status{DSMC_SISR0};
inline const t_kidReg8 dsmc_Receive{DSMC_SIRX0};
inline const t_kidReg8 dsmc_Transmit{DSMC_SITX0};
inline const t_kidReg8 dsmc_Divisor{DSMC_SIDIV0};
inline const t_kidReg8 dsmc_Waiting{DSMC_SIWT0};
inline const t_kidReg16 dsmc_TimerControl{DSMC_TIMER_CONTROL};
inline const t_kidReg16 dsmc_TimerCounter{DSMC_TIMER_COUNTER};
inline const t_kidReg16 dsmc_TimerCompare1{DSMC_TIMER_COMPARE1};
inline const t_kidReg8 dsmc_TimerFlags{DSMC_TIMER_FLAGS};
inline const t_kidReg16 dsmc_Cguc{DSMC_CGUC};
inline const t_kidReg16 dsmc_Pdcuc{DSMC_PDCUC};
inline const t_kidReg16 dsmc_PinFunction{DSMC_PIN_FUNCTION};

inline const t_DMAU& dsmc_Dma() { return aDMAU_TableOfInstances[DSMC_DMA_UNIT]; }

// Each mask is a single bit, so they combine with |; 0x0020 has no name here.
enum : u16 {
  DSMC_ST_SENT = 0x0001, DSMC_ST_RECEIVED = 0x0002, DSMC_ST_RX_PARITY = 0x0004, DSMC_ST_BIT3 = 0x0008,
  DSMC_ST_WAITING = 0x0010, DSMC_ST_TS = 0x0040, DSMC_ST_CARD_EVENT = 0x0080, DSMC_ST_TX_PARITY = 0x0100,
};
enum : u16 {
  DSMC_DMA_DONE = 0x0001, DSMC_DMA_ERROR = 0x0004, DSMC_DMA_TX_DONE = 0x0008, DSMC_DMA_RUN = 0x0200,
  DSMC_DMA_TX = 0x0400,
};
enum : u16 { DSMC_TIMER_CTL_COMPARE1 = 0x0008 };
enum : u8 { DSMC_TIMER_FLAG_COMPARE1 = 0x02 };

void dsmc_ArmTimer(u32 vp_Source, u16 vp_Steps);
void dsmc_StopClockNow();
// Takes semaphore and process as arguments, for callers that cannot use the fixed pair of
// dsmc2_2ChipWrite.
void dsmc2_4ChipWriteAs(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8 vp_Value);
