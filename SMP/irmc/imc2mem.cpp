// The object being exchanged: its fields and the body buffer of pool 25.
#include <cstring>

#include "din3gd.h"
#include "imc.h"
#include "rtkpool.h"

t_imc_ObjectFields s_imc_ObjectFields;
t_obx_Header s_imc_HeaderSearched;

// Returns 1 when a buffer is available. A second call reports the event but keeps the existing
// buffer and its data.
u8 imc2_10AllocateObjectMem() {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  if (b.v_MemAllocated) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, IMC_GD_SECOND_ALLOCATION);
    return 1;
  }
  b.p_Buffer = static_cast<u8*>(Rtk50_11GetDynMemory(IMC_BODY_POOL | RTK_DYN_NO_TRAP, IMC_BODY_SIZE));
  if (b.p_Buffer == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, IMC_GD_NO_MEMORY);
    return 0;
  }
  std::memset(b.p_Buffer, 0, IMC_BODY_SIZE);
  b.p_VFPResult = b.p_Buffer;
  b.v_Size = IMC_BODY_SIZE;
  b.v_DataLength = 0;
  b.v_Status = 0;
  b.v_MemAllocated = 1;
  return 1;
}

// Clearing the whole structure resets v_MemAllocated, so a repeated call releases nothing and
// imc2_12StoreChunk refuses data.
void imc2_11DesallocateObjectMem() {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  if (b.v_MemAllocated && b.p_Buffer != nullptr) RtkReleaseMemory(b.p_Buffer);
  b = {};
}

u8 imc2_12StoreChunk(const u8* pp_Data, u32 vp_Length) {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  // Comparing with the remaining room avoids overflow in a sum; it relies on v_DataLength never
  // exceeding v_Size.
  if (!b.v_MemAllocated || vp_Length > b.v_Size - b.v_DataLength) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, IMC_GD_CHUNK_TOO_LARGE);
    return 0;
  }
  if (vp_Length != 0) std::memcpy(b.p_Buffer + b.v_DataLength, pp_Data, vp_Length);
  b.v_DataLength += vp_Length;
  return 1;
}

void imc2_13CompactBuffer() {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  if (!b.v_MemAllocated) return;
  // With 100 bytes stored and p_VFPResult 40 bytes in, the last 60 move to the front and
  // v_DataLength becomes 60.
  u32 vl_Read = static_cast<u32>(b.p_VFPResult - b.p_Buffer);
  // A read position outside the stored data counts as everything read, which empties the buffer.
  if (b.p_VFPResult < b.p_Buffer || vl_Read > b.v_DataLength) vl_Read = b.v_DataLength;
  const u32 vl_Rest = b.v_DataLength - vl_Read;
  // The two ranges can overlap, hence memmove.
  std::memmove(b.p_Buffer, b.p_Buffer + vl_Read, vl_Rest);
  std::memset(b.p_Buffer + vl_Rest, 0, b.v_Size - vl_Rest);
  b.v_DataLength = vl_Rest;
  b.p_VFPResult = b.p_Buffer;
  b.v_Status = 0;
}

// Prepares for another object without giving up the body buffer: p_Buffer, v_Size and
// v_MemAllocated stay, and old bytes are not wiped.
void imc2_14ResetObjectFields() {
  t_imc_ObjectFields& o = s_imc_ObjectFields;
  o.s_Name = {};
  o.s_Type = {};
  o.s_Type.v_Value = IMC_TYPE_UNKNOWN;
  o.s_Length = {};
  o.s_Body.v_DataLength = 0;
  o.s_Body.p_VFPResult = o.s_Body.p_Buffer;
  o.s_Body.v_Status = 0;
  s_imc_HeaderSearched = {};
}
