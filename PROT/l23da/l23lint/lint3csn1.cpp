// CSN.1 bit reader and writer of RLC/MAC control messages.
#include "lint.h"

namespace {

constexpr u32 kMaxOffset = 0xFFFFFFFFu;

u32 Saturated(u64 vp_Offset) { return vp_Offset > kMaxOffset ? kMaxOffset : static_cast<u32>(vp_Offset); }

// Byte vp_Index of the message, or the padding octet past its end.
u8 ByteAt(const u8* pp_Msg, u32 vp_MsgSize, u64 vp_Index) {
  return vp_Index < vp_MsgSize ? pp_Msg[vp_Index] : u8{LINT_PADDING};
}

// vp_Length (1 to 32) bits from bit vp_Start, right-aligned.
u32 ReadBits(const u8* pp_Msg, u32 vp_MsgSize, u64 vp_Start, u32 vp_Length) {
  const u64 vl_End = vp_Start + vp_Length;
  const u64 vl_First = vp_Start >> 3;
  const u64 vl_Last = (vl_End - 1) >> 3;
  u64 vl_Bits = 0;
  if (vl_Last < vp_MsgSize) {
    for (u64 i = vl_First; i <= vl_Last; ++i) vl_Bits = vl_Bits << 8 | pp_Msg[i];
  } else {
    for (u64 i = vl_First; i <= vl_Last; ++i) vl_Bits = vl_Bits << 8 | ByteAt(pp_Msg, vp_MsgSize, i);
  }
  // The field's first byte keeps its bits from the offset on; the last one
  // its top bits up to the end.
  vl_Bits >>= 7 - ((vl_End - 1) & 7);
  return static_cast<u32>(vl_Bits & ((u64{1} << vp_Length) - 1));
}

}  // namespace

u32 lint03_01Get1to32Bits(const u8* pp_Msg, u32 vp_MsgSize, u32* pp_Offset, u32 vp_Length) {
  if (vp_Length == 0) return 0;
  u64 vl_Start = *pp_Offset;
  if (vp_Length > 32) {
    vl_Start += vp_Length - 32;
    vp_Length = 32;
  }
  const u32 vl_Value = ReadBits(pp_Msg, vp_MsgSize, vl_Start, vp_Length);
  *pp_Offset = Saturated(vl_Start + vp_Length);
  return vl_Value;
}

bool lint03_02InterperateLHvalue(const u8* pp_Msg, u32 vp_MsgSize, u32* pp_Offset) {
  const u32 vl_Offset = *pp_Offset;
  const u8 vl_Mask = static_cast<u8>(0x80u >> (vl_Offset & 7));
  *pp_Offset = Saturated(u64{vl_Offset} + 1);
  return (ByteAt(pp_Msg, vp_MsgSize, vl_Offset >> 3) & vl_Mask) != (LINT_PADDING & vl_Mask);
}

bool lint03_03GetMoreThan32Bits(const u8* pp_Msg, u32 vp_MsgSize, u32* pp_Offset, u8 vp_Length, u8* pp_Out) {
  if (vp_Length < 32) return false;
  const u64 vl_Start = *pp_Offset;
  const u64 vl_End = vl_Start + vp_Length;
  const u32 vl_Bytes = (vp_Length + 7u) / 8u;
  if ((vl_End & 7) == 0 && (vl_End >> 3) <= vp_MsgSize) {
    // Byte-aligned end: the bytes as they are, the first one masked.
    const u8* pl_From = pp_Msg + ((vl_End >> 3) - vl_Bytes);
    for (u32 i = 0; i < vl_Bytes; ++i) pp_Out[i] = pl_From[i];
    pp_Out[0] = static_cast<u8>(pp_Out[0] & a_lint_RightMask[vl_Start & 7]);
  } else {
    // Output byte k from the end takes the 8 bits (fewer for the first) that
    // end 8k bits before the field's end.
    for (u32 k = 0; k < vl_Bytes; ++k) {
      const u64 vl_To = vl_End - 8u * k;
      const u32 vl_Count = vl_To - vl_Start < 8 ? static_cast<u32>(vl_To - vl_Start) : 8u;
      pp_Out[vl_Bytes - 1 - k] = static_cast<u8>(ReadBits(pp_Msg, vp_MsgSize, vl_To - vl_Count, vl_Count));
    }
  }
  *pp_Offset = Saturated(vl_End);
  return true;
}

s32 lint03_04Put1to32Bits(u8* pp_Msg, s32 vp_Offset, u32 vp_Value, u32 vp_Length, u32 vp_MsgSize) {
  if (vp_Offset < 0 || vp_Length > 32 || vp_MsgSize > LINT_WRITE_MAX_SIZE ||
      static_cast<u32>(vp_Offset) + vp_Length > vp_MsgSize * 8) {
    return -1;
  }
  if (vp_Length == 0) return vp_Offset;
  const u8 vl_Index = static_cast<u8>(static_cast<u32>(vp_Offset) >> 3);
  const u32 vl_Shift = static_cast<u32>(vp_Offset) & 7;
  const u32 vl_Left = vp_Value << (32 - vp_Length);
  const u32 vl_Word = vl_Left >> vl_Shift;
  const u8 al_Bytes[5] = {static_cast<u8>(vl_Word >> 24), static_cast<u8>(vl_Word >> 16),
                          static_cast<u8>(vl_Word >> 8), static_cast<u8>(vl_Word),
                          static_cast<u8>((vl_Left & 0xFFu) << (8 - vl_Shift))};
  pp_Msg[vl_Index] = static_cast<u8>(pp_Msg[vl_Index] | al_Bytes[0]);
  const u32 vl_Room = vp_MsgSize - vl_Index;
  const u32 vl_Count = vl_Room < 5 ? vl_Room : 5;
  for (u32 k = 1; k < vl_Count; ++k) pp_Msg[vl_Index + k] = al_Bytes[k];
  return vp_Offset + static_cast<s32>(vp_Length);
}

void lint03_05PadRemainingBits(s32 vp_Offset, u8* pp_Msg, u32 vp_MsgSize) {
  if (vp_Offset < 0 || vp_MsgSize > LINT_WRITE_MAX_SIZE) return;
  u32 vl_Index = static_cast<u32>(vp_Offset) >> 3;
  if (vl_Index >= vp_MsgSize) return;
  const u8 vl_Low = a_lint_RightMask[vp_Offset & 7];
  pp_Msg[vl_Index] = static_cast<u8>((pp_Msg[vl_Index] & ~vl_Low) | (LINT_PADDING & vl_Low));
  for (++vl_Index; vl_Index < vp_MsgSize; ++vl_Index) pp_Msg[vl_Index] = LINT_PADDING;
}
