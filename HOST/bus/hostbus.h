// Register bus: the processor's address space as the firmware reaches its
// devices, and the stand-ins that answer there.
//
//  - Devices: a stand-in attaches a device (its access handlers and power
//    hooks) with one or more address ranges. A byte address belongs to at
//    most one device: an attach that would take a byte another device owns
//    is refused and changes nothing. Attaching a device again over bytes it
//    already owns is accepted (a fixture may attach twice).
//  - Accesses: 8-bit at any address, 16-bit at even addresses. The bus is
//    big-endian: the byte at the even address is the high byte of the word.
//    A 16-bit access goes to the device that owns its even address. A device
//    serves the widths it has handlers for and the bus derives the others:
//    a word access without a 16-bit handler is two byte accesses to the same
//    device, high byte (even address) first; a byte read without an 8-bit
//    handler reads the word and takes its half; a byte write without one
//    reads the word, replaces its half and writes the word back. A direction
//    with no handler at all reads HOSTBUS_OPEN and ignores writes.
//    A block write (hostbus_Write16Block) goes to the device that owns its
//    address, looked up once: to its block handler when it has one, else
//    word by word as above.
//  - Faults: an access to an address that no device owns, and a 16-bit
//    access at an odd address, reach no device. Each is recorded (address,
//    width, direction, value written; each word of a block write counts; the last HOSTBUS_FAULT_LOG are kept)
//    and reads HOSTBUS_OPEN.
//  - Lookup takes constant time: a two-level page table over the 32-bit
//    space, 4096 regions of 1 MiB, each of 4096 pages of 256 bytes. A page
//    owned by one device (or none) names it directly; a page shared by
//    several names a table of 256 byte owners.
//  - Power: hostbus_PowerOn calls every device's power-on hook and
//    hostbus_WarmReset its reset hooks, in the order the devices were first
//    attached. The processor (HOST/cpu) is not a bus device: the caller
//    resets it before a power-on, and a warm reset resets it between the
//    devices' two reset hooks.
//
// The firmware reaches the bus through hostreg.h only. Everything here runs
// on the firmware thread; attaching is not meant for the hot path (a region
// or a shared page is set up on first use), accesses take nothing from the
// heap.
#pragma once

#include "hostreg.h"

enum : u16 { HOSTBUS_OPEN = 0 };
enum : u32 { HOSTBUS_MAX_DEVICES = 32, HOSTBUS_FAULT_LOG = 16 };

struct t_hostbus_Device {
  const char* p_Name;
  // Access handlers; any may be none (see above).
  u8 (*p_Read8)(u32 vp_Address);
  void (*p_Write8)(u32 vp_Address, u8 vp_Value);
  u16 (*p_Read16)(u32 vp_Address);
  void (*p_Write16)(u32 vp_Address, u16 vp_Value);
  // Power hooks; any may be none. Power-on runs after the processor's
  // reset. A warm reset (the chip's reset, the devices around it keep their
  // supply) runs p_PreReset before the processor's reset and p_WarmReset
  // after it.
  void (*p_PowerOn)();
  void (*p_PreReset)();
  void (*p_WarmReset)();
  // Words written in turn to one address, as many p_Write16 calls would
  // write them; none: the bus makes those calls (or the derived writes).
  void (*p_Write16Block)(u32 vp_Address, const u16* pp_Values, u32 vp_Count) = nullptr;
};

// Claims [vp_Low, vp_High] (inclusive) for the device. False, with nothing
// changed, when another device owns a byte of it, when vp_Low > vp_High,
// when HOSTBUS_MAX_DEVICES are attached already or the page table is full.
// The device must outlive its attachment.
bool hostbus_Attach(const t_hostbus_Device* pp_Device, u32 vp_Low, u32 vp_High);
// A device without registers of its own (one behind another device's
// interface) joins for its power hooks. False when the table is full.
bool hostbus_Join(const t_hostbus_Device* pp_Device);
// The device that owns an address; none when it is unclaimed.
const t_hostbus_Device* hostbus_Owner(u32 vp_Address);
// True when the device is attached or joined.
bool hostbus_Has(const t_hostbus_Device* pp_Device);

// No devices, no faults.
void hostbus_Reset();

void hostbus_PowerOn();
void hostbus_WarmReset(void (*pp_ProcessorReset)());

struct t_hostbus_Fault {
  u32 v_Address;
  u16 v_Value;  // the value written; 0 for a read
  u8 v_Width;   // 8 or 16
  bool v_Write;
};
// Faults since the last reset or clear.
u32 hostbus_FaultCount();
// Fault vp_Index counted from the oldest still kept: index 0 is fault
// max(0, count - HOSTBUS_FAULT_LOG). A default record when out of range.
t_hostbus_Fault hostbus_Fault(u32 vp_Index);
void hostbus_ClearFaults();
