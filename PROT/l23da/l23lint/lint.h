// GPRS common library: stored GPRS data, SIM mode and the CSN.1 bit
// reader and writer, as the protocol stack calls it.
#pragma once

#include "rtkgener.h"

// Last serving cell (0xFFFF: none).
void lint02_04SetLastServingCell(u16 vp_Arfcn);
u16 lint02_05ReadLastServingCell();
// Records the SIM mode (SIM configuration) given at registration.
void lint04_01SetSimMode(u8 vp_Mode);
// The SIM mode recorded at registration has a bit of the mask.
bool lint04_02IsSimMode(u8 vp_Mask);
// A routing-area update is owed at switch-off.
bool lint02_06ReadRauAtSwitchOff();

// The next vp_NbOfBits bits from *pp_Offset (bit 0 = most significant bit
// of pp_Data[0]), right-aligned; the offset advances by vp_NbOfBits. No
// bound is checked. Above 32 bits only the last 32 are kept.
u32 lint03_01Get1to32Bits(const u8* pp_Data, u32* pp_Offset, u32 vp_NbOfBits);
// The bit at *pp_Offset is H (true) when it differs from the bit at the same
// position of the spare pattern 0x2B; the offset advances by 1.
bool lint03_02InterperateLHvalue(const u8* pp_Data, u32* pp_Offset);
// Writes the low vp_NbOfBits (1..32) bits of vp_Value from bit vp_BitPos,
// most significant first (the first octet is ORed, the next ones
// overwritten); the new bit position, or -1 without writing when the field
// passes vp_BufSize octets.
s32 lint03_04Put1to32Bits(u8* pp_Buf, s32 vp_BitPos, u32 vp_Value, u32 vp_NbOfBits, u32 vp_BufSize);
// Completes the octet of vp_BitPos with the low bits of the spare pattern
// 0x2B and sets every following octet up to vp_BufSize to 0x2B.
void lint03_05PadRemainingBits(s32 vp_BitPos, u8* pp_Buf, u32 vp_BufSize);
// GPRS capability elements of the Attach and Routing area update requests:
// the value octets into pp_Value (room for 64) and their count.
void lint01_01MsNeCapa(u8* pp_Value, u8* pp_Length, void* pp_Work);
void lint01_02MsRaCapa(u8* pp_Value, u8* pp_Length, void* pp_Work);
void lint01_03MsDRXParameter(u8* pp_Value, u8* pp_Length, void* pp_Work);
// The GPRS frame traces are on.
bool lint01_04Trace();
