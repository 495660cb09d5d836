// SIM interface low level: the processor's SIM port and its DMA unit, the
// timer compare that times turn-around, clock stop and the end of each
// exchange, and the SIM supply part of the power chip. A function library
// without a process: the SIM card driver calls it from its task, the three
// interrupt entries call the driver's byte-level callbacks.
#pragma once

#include "rtkgener.h"

// Internal causes of an end of exchange.
enum : u8 {
  DSMC_CAUSE_DONE = 0, DSMC_CAUSE_WAITING = 2, DSMC_CAUSE_RX_PARITY = 4, DSMC_CAUSE_TX_PARITY = 5,
  DSMC_CAUSE_STATUS3 = 6, DSMC_CAUSE_PROCEDURE = 7, DSMC_CAUSE_BAD_TS = 8,
  DSMC_CAUSE_CLOCK_STOPPED = 11, DSMC_CAUSE_CLOCK_RESTARTED = 12, DSMC_CAUSE_FROM_STATUS = 255,
};

// Timer compare sources.
enum : u32 {
  DSMC_TIMER_END = 0x01, DSMC_TIMER_CLOCK_STOP = 0x02, DSMC_TIMER_CLOCK_RESTART = 0x04,
  DSMC_TIMER_CARD_EVENT = 0x08, DSMC_TIMER_DELAYED_TX = 0x20,
};

// Power chip registers and the semaphore of the driver's chip accesses.
enum : u8 { DSMC_CHIP_IT_STATUS = 2, DSMC_CHIP_SIM_CONTROL = 34, DSMC_CHIP_SIM_STATUS = 35 };
enum : u8 { DSMC_SEM_CHIP = 41 };
// Chip interrupt sources of the SIM interface (bit n = source n).
enum : u32 {
  DSMC_SRC_VCCERR = 1u << 16, DSMC_SRC_INSERTED = 1u << 17, DSMC_SRC_EXTRACTED = 1u << 18,
  DSMC_SRC_MUTE = 1u << 19, DSMC_SRC_EARLY = 1u << 20, DSMC_SRC_READY = 1u << 21,
};

// Sleep-veto bit of the SIM interface.
enum : u32 { DSMC_SLEEP_VETO = 0x400 };
extern u32 v_dpw_SleepBitField;

typedef void (*t_dsmc_Callback)();

extern u8 v_dsmc_InterfaceControl;
extern u8 v_dsmc_PowerDownAuthorized;
extern u32 v_dsmc_ParityErrorCounter;
extern u32 v_dsmc_InternalEventCause;
extern t_dsmc_Callback p_dsmc_CallbackAddr;
extern u8* p_dsmc_ReceptionPtr;
extern u8 v_dsmc_InterfaceStatus;
extern u8 v_dsmc_InternalEventTaskNbr, v_dsmc_InterfaceEventTaskNbr;
extern u16 v_dsmc_ITStatus;
extern u32 v_dsmc_TimerSource;
extern u16 v_dsmc_CptDMA;
extern u16 v_dsmc_TimeAtEndOfReception;
extern u16 v_dsmc_siscr0, v_dsmc_sisr0, v_dsmc_sirx0, v_dsmc_cguc, v_dsmc_pdcuc;
extern u32 v_dsmc_sleep;
extern u8 v_dsmc_InstructionCopy;

// Power chip access, synchronous, in task context only: the chip-interface
// process's services, or (module tests) a stand-in installed in their
// place; none given restores the services.
struct t_dsmc_ChipAccess {
  void (*p_Read)(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8* pp_Data, u8 vp_Count);
  void (*p_Write)(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8* pp_Data, u8 vp_Count);
  void (*p_Enable)(u8 vp_Semaphore, u8 vp_Process, u32 vp_Sources);
};
void dsmc2_0SetChipAccess(const t_dsmc_ChipAccess* pp_Access);

// The card driver's routines that the interface calls from its interrupts,
// installed by the driver at its start: the delayed transmission when its
// timer is due, and the instruction of the command in progress (kept with
// the registers at an error; 0 when none).
struct t_dsmc_DriverCalls {
  void (*p_SendDelayedData)();
  u8 (*p_CurrentInstruction)();
};
void dsmc2_5SetDriverCalls(const t_dsmc_DriverCalls* pp_Calls);
extern const t_dsmc_DriverCalls* p_dsmc_DriverCalls;
u8 dsmc2_1ChipRead(u8 vp_Register);
void dsmc2_2ChipWrite(u8 vp_Register, u8 vp_Value);
void dsmc2_3ChipEnable(u32 vp_Sources);

void dsmc1_0InitDriver();
u8 dsmc1_1InitInterface();
void dsmc1_2ReadInterfaceStatus(u8 vp_Register);
void dsmc1_3WriteInterfaceControl(u8 vp_Register);
void dsmc1_4SetDriverBaudrate(u16 vp_Base, u8 vp_Divisor);
void dsmc1_5NullFunction();
u8 dsmc1_6GetInternalCause();
// End of exchange with a cause: the driver's task hears of it 2 steps later.
void dsmc1_7EndExchange(u32 vp_Cause);
u8 dsmc1_8GetPresenceLineState();
void dsmc1_9SetSleepMode(u8 vp_Level);
void dsmc1_10SleepCard();
void dsmc1_11WakeupCard();
void dsmc1_12SendData(u16 vp_Count, u8* pp_Buffer);
void dsmc1_13RecvData(u16 vp_Count, u8* pp_Buffer);
void dsmc1_14InitTaskNumber();
void dsmc1_15ExternalSimDeactivation(u8 vp_Semaphore, u8 vp_Process);
// Card deactivation: control byte down to bit 2, written to register 34,
// sleep veto cleared.
void dsmc1_16DeactivateCard();
// The driver's delayed transmission starts after vp_Steps timer steps.
void dsmc1_17ArmDelayedTransmission(u16 vp_Steps);
// Stops the SIM DMA, clears control bits 0, 1 and 6 and every status bit
// but bit 7.
void dsmc1_18StopInterface();
void dsmc1_19ClearControlBits(u16 vp_Mask);
void dsmc1_20SetControlBits(u16 vp_Mask);
u16 dsmc1_21ReadStatus();

// Interrupt entries.
void dsmc0_0SIMStatInterrupt();
void dsmc0_1DMAStatInterrupt();
void dsmc0_2TimerInterrupt();

// Register addresses.
enum : u32 {
  DSMC_SISCR0 = 0xFFFF9202, DSMC_SISR0 = 0xFFFF9206, DSMC_SIRX0 = 0xFFFF920B, DSMC_SITX0 = 0xFFFF920F,
  DSMC_SIDIV0 = 0xFFFF9213, DSMC_SIWT0 = 0xFFFF9217,
  DSMC_TIMER_CONTROL = 0xFFFF8902, DSMC_TIMER_COUNTER = 0xFFFF890A, DSMC_TIMER_COMPARE1 = 0xFFFF890E,
  DSMC_TIMER_FLAGS = 0xFFFF891F,
  DSMC_CGUC = 0xFFFF9512, DSMC_PDCUC = 0xFFFF9502, DSMC_PIN_FUNCTION = 0xFFFF840A,
};
enum : u8 { DSMC_DMA_UNIT = 4 };

// Driver helpers: the waiting-time register (units of 320 ETU), the
// activation set-up of the interface (divisor 186, control bits 1, 5, 6,
// bit 9 cleared) and the interface's sleep-veto bit.
void dsmc1_22SetWaitingTime(u8 vp_Value);
void dsmc1_23PrepareActivation();
void dsmc1_24SetSleepVeto(bool vp_On);
