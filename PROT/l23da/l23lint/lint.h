// GPRS common library: the CSN.1 bit reader and writer of RLC/MAC control
// messages, the GPRS values kept in the parameter store, the SIM mode, and
// the MS capability elements of attach and routing-area-update requests
// and of the Packet Resource Request. Everything runs in the caller's task.
#pragma once

#include "rtkgener.h"

// ---- CSN.1 bit reader and writer (lint3csn1.cpp) ----------------------------
// Bit n of a message is bit n mod 8, counted from the most significant bit,
// of byte n / 8; a field is read and written most significant bit first.

enum : u8 { LINT_PADDING = 0x2B };           // padding octet; its bits are the "L" values
enum : u32 { LINT_WRITE_MAX_SIZE = 255 };    // the writer's byte index is 8 bits wide

extern const u8 a_lint_LeftMask[8];   // entry i keeps bits 0 to i of a byte
extern const u8 a_lint_RightMask[8];  // entry i keeps bits i to 7 of a byte

// The vp_Length bits from *pp_Offset, right-aligned; the offset advances by
// vp_Length. Bits at or past vp_MsgSize bytes read as the padding's bits at
// their positions: nothing is read outside the message, and the offset
// then ends past 8 x vp_MsgSize (lint03_06Overrun). Above 32 bits only the
// last 32 are kept; 0 bits read 0.
u32 lint03_01Get1to32Bits(const u8* pp_Msg, u32 vp_MsgSize, u32* pp_Offset, u32 vp_Length);
// True when the bit at *pp_Offset is H, that is differs from the padding's
// bit at its position; the offset advances by 1. Past the message: L.
bool lint03_02InterperateLHvalue(const u8* pp_Msg, u32 vp_MsgSize, u32* pp_Offset);
// A field of 32 to 255 bits into ceil(vp_Length / 8) bytes of pp_Out,
// right-aligned (the first byte's unused high bits are 0); the offset
// advances by vp_Length. False, with nothing read and the offset unchanged,
// below 32 bits. Past the message as lint03_01Get1to32Bits.
bool lint03_03GetMoreThan32Bits(const u8* pp_Msg, u32 vp_MsgSize, u32* pp_Offset, u8 vp_Length, u8* pp_Out);
// Writes the low vp_Length (1 to 32) bits of vp_Value at vp_Offset: the
// first byte is ORed, the next ones (up to four, as far as the message
// reaches) are overwritten, which clears the bits behind the field. Fields
// go in increasing offset order into a message whose first byte was
// cleared. The new offset, or -1 with nothing written when the field does
// not fit in vp_MsgSize bytes, the offset is negative, vp_Length is above
// 32 or vp_MsgSize above LINT_WRITE_MAX_SIZE. 0 bits: the offset, nothing
// written.
s32 lint03_04Put1to32Bits(u8* pp_Msg, s32 vp_Offset, u32 vp_Value, u32 vp_Length, u32 vp_MsgSize);
// From vp_Offset to the end of the message: the bits of the padding octet at
// their positions (the bits before vp_Offset in its byte stay). Nothing is
// written at or past the end, for a negative offset, or for a message above
// LINT_WRITE_MAX_SIZE bytes.
void lint03_05PadRemainingBits(s32 vp_Offset, u8* pp_Msg, u32 vp_MsgSize);
// A read ended past the message: what it gave came from the padding.
inline bool lint03_06Overrun(u32 vp_Offset, u32 vp_MsgSize) {
  return static_cast<u64>(vp_Offset) > static_cast<u64>(vp_MsgSize) * 8;
}

// ---- Stored GPRS data (lint2data.cpp) ---------------------------------------
// The multislot class (bits 13..9 of s_hee_FeaturesGPRS1 in block 0x0700),
// the last serving cell and the routing-area-update-at-switch-off flag
// (block 0x1600), kept over a switch-off by the parameter store.

enum : u16 { LINT_NO_CELL = 0xFFFF };

// RAM copy of the multislot class; 0xFF until the block is first read.
extern u8 v_lint_MultiSlotClass;
// The multislot class as stored (0 to 31); read from the block once.
u8 lint02_01GetMultislotClass();
// Stores the low five bits of vp_Class.
void lint02_02SetMultislotClass(u8 vp_Class);
// 4 -> 8 -> 9 -> 10 -> 4, any other class -> 4; stored and returned.
u8 lint02_03PermutMultislotClass();
// Last serving cell (LINT_NO_CELL: none); saved when it changes.
void lint02_04SetLastServingCell(u16 vp_Cell);
u16 lint02_05ReadLastServingCell();
// 1 when a routing-area update is owed at switch-off, else 0.
u8 lint02_06ReadRauAtSwitchOff();

// ---- SIM mode (lint4sim.cpp) --------------------------------------------------

enum : u8 {
  LINT_SIM_NORMAL = 0x01,
  LINT_SIM_TYPE_APPROVAL = 0x02,
  LINT_SIM_MAINTENANCE = 0x04,
  LINT_SIM_CELL_TEST = 0x08,
};

// The SIM's operation mode (the first byte of its administrative data)
// replaces the mode: 0x00/0x01 normal, 0x80/0x81 type approval, 0x02
// maintenance, 0x04 cell test; any other value keeps the mode.
void lint04_01SetSimMode(u8 vp_OperationMode);
// The mode shares a bit with vp_Mask (none before the first mode is set).
bool lint04_02IsSimMode(u8 vp_Mask);

// ---- MS capabilities (lint1capa.cpp) ------------------------------------------
// Value parts of the MS network capability, MS radio access capability and
// DRX parameter: the bytes into pp_Value, their count and the bits written.

enum : u8 { LINT_MS_RA_CAPA_SIZE = 15 };  // room the radio access capability needs

// 0xF4: 1 byte, 6 bits.
void lint01_01MsNeCapa(u8* pp_Value, u8* pp_ByteLength, u8* pp_BitLength);
// One access-technology entry per band of the setup section, the first one
// complete; pp_Value holds LINT_MS_RA_CAPA_SIZE bytes.
void lint01_02MsRaCapa(u8* pp_Value, u8* pp_ByteLength, u8* pp_BitLength);
// 0x08 0x00: 2 bytes, 16 bits.
void lint01_03MsDRXParameter(u8* pp_Value, u8* pp_ByteLength, u8* pp_BitLength);
// The GPRS traces of LLC, SNDCP, SM and GMM are on.
bool lint01_04Trace();
// The stored multislot class (lint02_01GetMultislotClass).
u8 lint01_05MsGprsMultiSlotClass();
// Appends one access-technology entry at vp_Pos of a LINT_MS_RA_CAPA_SIZE
// buffer: a 1 bit first unless *pp_First, then the entry, complete when
// *pp_First (which it clears), abbreviated otherwise. The new position, or
// -1 when it did not fit.
s32 lint01_07AddATTInMsRaCapa(u8* pp_Buf, s32 vp_Pos, bool* pp_First, u8 vp_Technology, u8 vp_RfPower);
