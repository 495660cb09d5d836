// Power-management chip access: the process HECI (task 22) does every I2C
// transfer to the chip for callers that block on their own semaphore, and
// hands the chip's 24 interrupt sources to registered treatment
// procedures. The command layer (dpc) drives supplies, lights and the
// microphone bias through it.
#pragma once

#include "din0state.h"
#include "rtke.h"

enum : u8 { HECI_SLAVE = 0x12, HECI_NB_SOURCES = 24 };

// Requests.
enum : t_OperationType {
  HECI_WRITE_REQ = 0x4500,
  HECI_READ_REQ = 0x4501,
  HECI_ENABLE_REQ = 0x4502,
  HECI_DISABLE_REQ = 0x4503,
  HECI_MODIFY_BIT_REQ = 0x4504,
};

typedef struct {
  t_MsgHeader s_Header;
  u8* p_Addr_Data;
  u8 v_Addr_Register;
  u8 v_NbData;
  u8 v_SemaphoreId;
} t_heci_Write_Req;
typedef t_heci_Write_Req t_heci_Read_Req;

typedef struct {
  t_MsgHeader s_Header;
  u32 v_InterruptsToEnable;
  u8 v_SemaphoreId;
} t_heci_Enable_Req;

typedef struct {
  t_MsgHeader s_Header;
  u32 v_InterruptsToDisable;
  u8 v_SemaphoreId;
} t_heci_Disable_Req;

typedef struct {
  t_MsgHeader s_Header;
  u8 v_Register;
  u8 v_NumBit;  // bit mask
  u8 v_SemaphoreId;
  u8 v_SetBit;  // 1 set, else clear
} t_heci_Modify_Bit_Req;

typedef void (*t_heci_InterruptFct)();

// Synchronous services: the request goes to HECI with vp_Process as
// transmitter; the caller blocks on vp_Semaphore until it is done.
void heci1_5ReadRegister(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
void heci1_6WriteRegister(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
void heci1_9ModifyBitRegister(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8 vp_Mask, u8 vp_Set);
void heci0_1EnableInterrupt(u8 vp_Semaphore, u8 vp_Process, u32 vp_Sources);
void heci0_2DisableInterrupt(u8 vp_Semaphore, u8 vp_Process, u32 vp_Sources);
void heci0_30SetInterruptFunction(u8 vp_Semaphore, u8 vp_Process, u32 vp_Sources,
                                  t_heci_InterruptFct pp_Procedure);
void heci0_0InitReq(u8 vp_Semaphore, u8 vp_Process);
// The subset of the sources that is enabled.
u32 heci0_31GetInterruptStatus(u32 vp_Sources);
// Handler of the chip's interrupt line: event bit 0 of v_heci_OwnTaskNbr.
void heci0_29InterruptFct();

// Register accesses over I2C in the running task: 1 done, 0 failed.
u8 heci1_2ReadAccess(u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
u8 heci1_3WriteAccess(u8 vp_Register, const u8* pp_Data, u8 vp_Count);
// Calls the treatment procedures of the set bits, bit 0 first.
void heci0_7CallInterruptTreatmentFunction(const u8* pp_Flags);
void heci1_98NullProc();

extern t_heci_InterruptFct v_heci_InterruptTreatmentFunction[HECI_NB_SOURCES];
// Sources whose treatment their driver puts in at its start.
enum : u8 {
  HECI_SRC_ONKEY_RELEASED = 4, HECI_SRC_ONKEY_PRESSED = 5,
  HECI_SRC_SIM_VCCERR = 16, HECI_SRC_SIM_INSERT = 17, HECI_SRC_SIM_EXTRACT = 18,
  HECI_SRC_SIM_MUTE = 19, HECI_SRC_SIM_EARLY = 20, HECI_SRC_SIM_READY = 21,
};
extern u8 v_heci_InterruptMaskRegisterCopy[3];
extern u8 v_heci_OwnTaskNbr;

extern const t_OperationDescriptor s_heci_Idle[];

// ---- Command layer ----------------------------------------------------------

extern u8 v_dpw_PMURegister;       // starts 0x6C; bit 6 = analog supply on
extern u16 v_dpw_AVDDSSONBitField;  // one bit per user of the analog supply
extern u8 v_dpc_HAUMicBiasOn;
extern u8 v_dpc_HACDAccDetOn;
extern const u8 Dpc_MainLcdAATBacklightTab[6];

void dpc_0InitZMT7702x(u8 vp_Process, u8 vp_Semaphore);
void dpc_1ZMT7702xCommand(u8 vp_Register, u8 vp_Value);
void dpc_40CommandAVDDSSON();
void dpc_41CommandAVDDSSOFF();
void dpc_2AVDDSSON(u8 vp_Process, u8 vp_Semaphore, u16 vp_UserBit);
void dpc_3AVDDSSOFF(u8 vp_Process, u8 vp_Semaphore, u16 vp_UserBit);
void dpc_42BacklightOn();
void dpc_43BacklightOff();
void dpc_44VibratorOn();
void dpc_45VibratorOff();
void dpc_48HandsfreeOn(u8 vp_Process, u8 vp_Semaphore);
void dpc_49HandsfreeOff(u8 vp_Process, u8 vp_Semaphore);
void dpc_53KeyBacklightOn(u8 vp_Semaphore, u8 vp_Process);
void dpc_54KeyBacklightOff(u8 vp_Semaphore, u8 vp_Process);
void dpc_50ForceONModeForAVDD(u8 vp_Process, u8 vp_Semaphore);
void dpc_51UnforceONModeForAVDD(u8 vp_Process, u8 vp_Semaphore);
void dpc_55SwitchREC2Mode(u8 vp_Mode);
void dpc_53MicBiasOn(u8 vp_Process, u8 vp_Semaphore);
void dpc_54MicBiasOff(u8 vp_Process, u8 vp_Semaphore);
void dpc_60MainlightOn(u8 vp_Level, u8 vp_Semaphore, u8 vp_Process);
void dpc_61MainlightOff(u8 vp_Semaphore, u8 vp_Process);
void dpc_62MainlightFullOff(u8 vp_Semaphore, u8 vp_Process);
