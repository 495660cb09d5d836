// The bit reader the decoders share: the bounded CSN.1 reader over one
// message buffer and the caller's bit index.
#pragma once

#include "lint.h"
#include "mac0int.h"

struct t_mac_Reader {
  const u8* p_Msg;
  u32 v_Size;
  u32* p_Index;
  u32 Get(u32 n) const { return lint03_01Get1to32Bits(p_Msg, v_Size, p_Index, n); }
  u8 Get8(u32 n) const { return static_cast<u8>(Get(n)); }
  bool Bit() const { return Get(1) != 0; }
  void Skip(u32 n) const { *p_Index += n; }
  // Past the end of the message: presence loops stop there.
  bool Over() const { return lint03_06Overrun(*p_Index, v_Size); }
};

// A run of present fields ({1 <field>} ** 0): true while a bit 1 follows
// inside the message.
inline bool mac08_More(const t_mac_Reader& r) { return !r.Over() && r.Bit(); }

// Copies the bits [vp_Start, end) as ((end - start) / 8) + 1 bytes into
// pp_Out of vp_Room bytes; false, with nothing written, when they need more.
bool mac08_CopyRaw(const u8* pp_Msg, u32 vp_Size, u32 vp_Start, u32 vp_End, u8* pp_Out, u32 vp_Room);

void mac08_ReadUsfList(const t_mac_Reader& r, t_mac_DynAllocUp* pp_Dyn, u8* pp_Alpha, u8* pp_Gamma);
void mac08_ReadAllocBitmap(const t_mac_Reader& r, t_mac_FixedAllocUp* pp_Fixed);
u8 mac08_RestLength(const t_mac_Reader& r, u8 vp_MessageLength, u8 vp_Max);
void mac08_ReadMeasMapping(const t_mac_Reader& r, t_mac_MeasMapping* pp_Map);
u8 mac08_CheckAllocation(t_mac_MobileAllocation* pp_MA);
