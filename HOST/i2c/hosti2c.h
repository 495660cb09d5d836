// Stand-in for the baseband chip's I2C controller, the DMA unit behind it
// and the devices on the bus.
//
// Registers (chip addresses, 8-bit unless noted):
//   0xFFFF8503 control: 0x40 enable, 0x20 start, 0x10 stop, 0x08 interrupt
//              flag (write 0 to let the controller go on), 0x04 acknowledge,
//              0x80/0x02/0x01 bit rate: with 0x80 set the bus runs at
//              1 MHz, else at 400 kHz.
//   0xFFFF850B status: 0x08 start sent, 0x18/0x20 address+write acknowledged
//              or not, 0x28/0x30 data sent and acknowledged or not,
//              0x40/0x48 address+read acknowledged or not, 0x50/0x58 data
//              received and acknowledged or not, 0xF8 idle.
//   0xFFFF850F data.
//   DMA unit 5, 16-bit: 0xFFFF8252 control/status (write 0x0200 receive,
//              0x0600 transmit, 0 stop; read 0x0001 done, 0x0004 error,
//              0x0008 end of transmit, 0x0200 running, 0x0400 transmit),
//              0xFFFF8256 count, 0xFFFF8258/0xFFFF825A address high/low.
//
// Steps: writing the control register with the interrupt flag clear lets
// the controller go on: a stop is immediate (status 0xF8, no interrupt); a
// start, an address byte or a data byte completes its bus time later with
// the flag set and the status interrupt raised. A DMA unit started before
// the flag is cleared after an address phase moves the data bytes itself;
// no status interrupt is raised for them; after the last byte the
// controller sends a stop (status 0xF8) and the unit raises its own
// interrupt. A slave that refuses a byte during a DMA transmit stops it
// with status 0x30 and the status interrupt.
//
// Interrupt lines: status HOSTI2C_LINE_STATUS, DMA HOSTI2C_LINE_DMA.
// Devices are attached by their address byte (low bit clear).
#pragma once

#include "rtkgener.h"

enum : u32 {
  HOSTI2C_CONTROL = 0xFFFF8503,
  HOSTI2C_STATUS = 0xFFFF850B,
  HOSTI2C_DATA = 0xFFFF850F,
  HOSTI2C_DMA_CONTROL = 0xFFFF8252,
  HOSTI2C_DMA_COUNT = 0xFFFF8256,
  HOSTI2C_DMA_ADDR_HIGH = 0xFFFF8258,
  HOSTI2C_DMA_ADDR_LOW = 0xFFFF825A,
};
enum : u8 { HOSTI2C_LINE_STATUS = 12, HOSTI2C_LINE_DMA = 28 };
// Time of a start condition and of one byte (nine bits at 400 kHz, or at
// 1 MHz with bit-rate bit 0x80).
constexpr u64 HOSTI2C_START_NS = 5000;
constexpr u64 HOSTI2C_STEP_NS = 22500;
constexpr u64 HOSTI2C_FAST_STEP_NS = 9000;

// A device on the bus, as the controller meets it.
class hosti2c_Slave {
 public:
  virtual ~hosti2c_Slave() = default;
  // The address byte names this device; true to acknowledge.
  virtual bool Address(bool vp_Read) = 0;
  // A byte written by the controller; true to acknowledge.
  virtual bool Write(u8 vp_Byte) = 0;
  // The next byte the controller reads; vp_Ack tells whether the
  // controller acknowledges it (more bytes follow).
  virtual u8 Read(bool vp_Ack) = 0;
  // Stop condition, or a start that ends this device's transfer.
  virtual void Stop() = 0;
};

// Back to power-on: registers cleared (status 0xF8), no device attached,
// nothing pending, not silent.
void hosti2c_Reset();
// Reset of the processor: controller and DMA unit as at power-on; the
// devices stay on the bus.
void hosti2c_ResetController();
// The controller (0xFFFF8500..0xFFFF850F) and DMA unit 5 (0xFFFF8250..
// 0xFFFF825F) on the register bus; power-on is hosti2c_Reset, a warm reset
// hosti2c_ResetController.
bool hosti2c_AttachBus();
void hosti2c_Attach(u8 vp_Address, hosti2c_Slave* pp_Slave);
void hosti2c_Detach(u8 vp_Address);

// Register access.
u8 hosti2c_Read8(u32 vp_Address);
void hosti2c_Write8(u32 vp_Address, u8 vp_Value);
u16 hosti2c_Read16(u32 vp_Address);
void hosti2c_Write16(u32 vp_Address, u16 vp_Value);
// A busy-wait turn of a driver polling the controller: the processor
// clock moves by one poll.
void hosti2c_Poll();

// Faults for tests: a silent controller never completes a step; a DMA
// error sets the error bit of the unit and raises its interrupt.
void hosti2c_SetSilent(bool vp_On);
void hosti2c_DmaError();

// What went over the bus, for tests: address bytes (with the direction bit)
// seen, and whether the bus is held (started, not stopped).
u32 hosti2c_AddressCount();
u8 hosti2c_LastAddress();
bool hosti2c_BusBusy();

// A device that acknowledges everything and reads as 0xFF.
class hosti2c_AckSlave : public hosti2c_Slave {
 public:
  bool Address(bool) override { return true; }
  bool Write(u8) override { return true; }
  u8 Read(bool) override { return 0xFF; }
  void Stop() override {}
};

// Serial EEPROM (address byte 0xA0 in the handset's wiring): 16-bit memory
// addresses high byte first, pages of 32 bytes (a write wraps in its page),
// and a write cycle after the stop during which the device does not
// acknowledge its address.
class hosti2c_Eeprom : public hosti2c_Slave {
 public:
  enum : u32 { PAGE = 32 };
  static constexpr u64 WRITE_CYCLE_NS = 5000000;
  explicit hosti2c_Eeprom(u32 vp_Size);
  ~hosti2c_Eeprom() override;
  bool Address(bool vp_Read) override;
  bool Write(u8 vp_Byte) override;
  u8 Read(bool vp_Ack) override;
  void Stop() override;

  u8* Data() { return p_Data; }
  u32 Size() const { return v_Size; }
  u32 PageWrites() const { return v_PageWrites; }
  // The next n page writes are lost (the device acknowledges nothing).
  void FailNextWrites(u32 vp_Count) { v_FailWrites = vp_Count; }

 private:
  u8* p_Data;
  u32 v_Size;
  u16 v_Pointer = 0;
  u8 v_AddressBytes = 0;
  bool v_Writing = false;
  u8 a_Page[PAGE] = {};
  u8 v_PageCount = 0;
  u16 v_PageStart = 0;
  u32 v_Dirty = 0;
  u64 v_BusyUntil = 0;
  u32 v_PageWrites = 0;
  u32 v_FailWrites = 0;
  bool v_Refusing = false;
};
