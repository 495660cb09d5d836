// The chip registers the I2C driver touches: the controller, its DMA unit
// and the interrupt control word.
#pragma once

#include "hostreg.h"

enum : u32 {
  HI2C_CONTROL = 0xFFFF8503,
  HI2C_STATUS = 0xFFFF850B,
  HI2C_DATA = 0xFFFF850F,
  HI2C_DMA_CONTROL = 0xFFFF8252,
  HI2C_DMA_LENGTH = 0xFFFF8256,
  HI2C_DMA_ADDR_HIGH = 0xFFFF8258,
  HI2C_DMA_ADDR_LOW = 0xFFFF825A,
  HI2C_INT_CONTROL = 0xFFFF8002,
};
enum : u8 {
  HI2C_CR_ENA = 0x40, HI2C_CR_STA = 0x20, HI2C_CR_STO = 0x10, HI2C_CR_SI = 0x08, HI2C_CR_AA = 0x04,
};

inline u8 hi2c_Rd8(u32 a) { return hostbus_Read8(a); }
inline void hi2c_Wr8(u32 a, u8 v) { hostbus_Write8(a, v); }
inline u16 hi2c_Rd16(u32 a) { return hostbus_Read16(a); }
inline void hi2c_Wr16(u32 a, u16 v) { hostbus_Write16(a, v); }
// One turn of a busy wait on the controller.
inline void hi2c_PollTurn() { hostbus_BusyPoll(); }
