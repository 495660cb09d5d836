// Factory-test power-chip family (TAT_PMU_REQ): raw register access to the
// power-management chip through its interface process, its interrupt
// sources, and the ON-key and RECO tests that wait for the chip's
// interrupt with a time-out. Bodies are big-endian (see tattop.h).
#pragma once

#include "heci.h"
#include "tattop.h"

enum : u16 {
  TATPMU_READ = 0x7100,
  TATPMU_WRITE = 0x7108,
  TATPMU_WRITE_SILENT = 0x7110,
  TATPMU_MODIFY_BIT = 0x7118,
  TATPMU_ENABLE_INT = 0x7120,
  TATPMU_DISABLE_INT = 0x7128,
  TATPMU_ONKEY = 0x7148,
  TATPMU_RECO1 = 0x7150,
  TATPMU_RECO2 = 0x7158,
  TATPMU_ONKEY_RESULT = 0x7160,
  TATPMU_RECO_RESULT = 0x7168,
};
// Request and answer fields.
enum : u16 {
  TATPMU_LENGTH = 10,       // v_ReadLength, v_WriteLength, v_NumBit
  TATPMU_STATE_BIT = 11,    // v_StateBit
  TATPMU_REGISTER = 12,     // v_RegisterAdr; v_InterruptDes of 0x7120/0x7128
  TATPMU_SLAVE = 16,        // v_SlaveAdr (carried, not used)
  TATPMU_DATA = 20,         // written bytes
  TATPMU_ACCESS_LENGTH = 20,
  TATPMU_INT_LENGTH = 16,
  TATPMU_TIMEOUT = 10,      // v_TimeOut (ms) of the tests
  TATPMU_TEST_LENGTH = 12,
  TATPMU_RESULT_RESPONSE = 10,  // 0x7160: v_Response
  TATPMU_RECO_IDENTITY = 10,    // 0x7168: v_RecoIdentity, v_Response at 12
  TATPMU_RECO_RESPONSE = 12,
  TATPMU_RESULT_LENGTH = 11,
  TATPMU_RECO_RESULT_LENGTH = 13,
  TATPMU_READ_DATA = 12,        // read bytes in the answer
  TATPMU_RESPONSE = 9,          // v_Response in the answers
};
enum : u16 { TATPMU_NB_REGISTERS = 256 };
// v_Response values.
enum : u8 {
  TATPMU_ONKEY_UP = 0,
  TATPMU_ONKEY_DOWN = 1,
  TATPMU_NO_EVENT = 2,
  TATPMU_ONKEY_HELD = 4,
  TATPMU_RECO2_LOW = 5,   // + 1 when the status bit reads 1
  TATPMU_RECO2_HIGH = 7,  // + 1 when the status bit reads 1
};
// The test routines' sources.
enum : u32 {
  TATPMU_SRC_ONKEY = 0x30,
  TATPMU_SRC_ONKEY_1S = 0x40,
  TATPMU_SRC_RECO1 = 0x300,
  TATPMU_SRC_RECO2_LOW = 0xC00,
  TATPMU_SRC_RECO2_HIGH = 0x3000,
  TATPMU_SOURCES = 0xFFFFFF,
};
enum : u32 {
  TATPMU_GD_HANDLER = 0xB5000002,  // a code of no command, an unknown RECO identity
  TATPMU_GD_TIMEOUT = 0xB5000102,
};

// The chip's registers and masks (configuration of the interface).
extern u8 v_imheci_zmt7702x_pins_status_reg, v_imheci_zmt7702x_control_reg;
extern u8 v_imheci_zmt7702x_onkey_status_mask, v_imheci_zmt7702x_rec1_status_mask,
    v_imheci_zmt7702x_rec2l_status_mask, v_imheci_zmt7702x_rec2h_status_mask, v_imheci_zmt7702x_tot_rst_mask,
    v_imheci_zmt7702x_rec2_en_mask;
extern u8 v_tat7702x_RespToInt;

// The family's only path to the chip: requester semaphore 43, process TAT.
// The last two run in the interface's interrupt context (its own task).
void imhecib0_00ReadRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
void imhecib0_01WriteRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
void imhecib0_02EnableInt(u32 vp_Sources);
void imhecib0_03DisableInt(u32 vp_Sources);
u8 imhecib0_04ReadRegUnderInt(u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
u8 imhecib0_05WriteRegUnderInt(u8 vp_Register, const u8* pp_Buffer, u8 vp_Count);

const t_OperationDescriptor* tatb0_00SemZmt7702xMain(t_RtkObject* pp_Object);
const t_OperationDescriptor* tatb0_04SemTimeoutOnkeyInterruptManagement(t_RtkObject* pp_Object);
const t_OperationDescriptor* tatb0_02SemTimeoutReco1InterruptManagement(t_RtkObject* pp_Object);
const t_OperationDescriptor* tatb0_03SemTimeoutReco2InterruptManagement(t_RtkObject* pp_Object);
// A test's time-out: null routines back, the stored transmitter answered
// with v_Response 2, the flag cleared (nothing when the test has ended).
void tatb0_05SemMainTimeoutInterruptManagement(u16 vp_Timer);

// Interrupt routines of the tests (the interface's context).
void tatb1_00MainOnkey();
void tatb1_01MainOnkey1s();
void tatb1_03Reco1ITTreatment();
void tatb1_04Reco2LITTreatment();
void tatb1_05Reco2HITTreatment();

void tatpmu_Reset();
