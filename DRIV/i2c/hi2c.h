// I2C bus driver: the process HI2C (task 21) serves one transfer at a time
// for clients that post a request and block on their own semaphore; two
// polled routines serve the start-up before the kernel runs.
#pragma once

#include "rtke.h"

// Requests.
enum : t_OperationType {
  I2C_READ_REQ = 0x4400,
  I2C_WRITE_REQ = 0x4408,
  I2C_TEST_SLAVE_PRESENCE_REQ = 0x4410,
  I2C_WATCHDOG_TIMER = 0x4406,
};

typedef struct {
  t_MsgHeader s_Header;
  u8* p_Data;    // destination
  u8* p_Status;  // 1 done, 0 failed
  u16 v_Length;
  u8 v_SemaphoreId;
  u8 v_SlaveAdr;  // address byte, low bit clear
} t_hi2c_ReadReq;

typedef struct {
  t_MsgHeader s_Header;
  u8* p_Data;  // source
  u8* p_Status;
  u16 v_Length;
  u8 v_SemaphoreId;
  u8 v_SlaveAdr;
} t_hi2c_WriteReq;

typedef struct {
  t_MsgHeader s_Header;
  u8* p_Status;  // 1 the slave answered, 0 not
  u8 v_SemaphoreId;
  u8 v_SlaveAdr;
} t_hi2c_TestSlavePresenceReq;

// Client calls: send the request with vp_Process as transmitter, then
// block on vp_Semaphore until the transfer is over.
void hi2c3_0SendReadReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u16 vp_Length, u8* pp_Data,
                        u8* pp_Status);
void hi2c3_1SendWriteReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u16 vp_Length,
                         const u8* pp_Data, u8* pp_Status);
void hi2c3_2SendTestSlavePresenceReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u8* pp_Status);

// Interrupt entries (controller status, DMA channel).
void hi2c2_7InterruptTreatment();
void hi2c2_8DmaInterruptTreatment();

// Start-up, interrupts off: 1 = success.
u8 hi2c2_11WriteByPolling(u8 vp_Slave, u8 vp_Length, const u8* pp_Data);
u8 hi2c2_12ReadByPolling(u8 vp_Slave, u8 vp_Register, u8* pp_Out);

// Task 21's init: creates the process instance.
void hi2c0_0InitProcess();

extern const t_OperationDescriptor s_hi2c_Idle[];
extern const t_OperationDescriptor s_hi2c_Wait[];

// Driver state.
extern u8 v_hi2c_TaskNumber;
extern u8 v_hi2c_Direction;
extern u8 v_hi2c_Slave;
extern u8 v_hi2c_SemaphoreId;
extern u8 v_hi2c_TestSlave;
extern u8 v_hi2c_Defense;
extern u8 v_hi2c_TransfertInProgress;
extern u16 v_hi2c_Length;
extern u8* pp_hi2c_Data;
extern u8* pp_hi2c_Status;

// Sleep-veto bit of a running transfer in v_dpw_SleepBitField.
enum : u32 { HI2C_SLEEP_VETO = 0x0200 };
