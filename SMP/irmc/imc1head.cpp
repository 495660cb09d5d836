// The search of a received OBEX header sequence, and the body chunk stored
// behind a response to a PUT.
#include <cstring>

#include "imc.h"

namespace {

struct Header {
  u8 id;
  const u8* value;
  u16 length;
};

// The next header at *pp_Pos; false when it runs past the sequence.
bool Next(const u8* s, u16 n, u16* pp_Pos, Header* h) {
  // The position is written back only on success, so a rejected header leaves *pp_Pos where it
  // was.
  const u16 p = *pp_Pos;
  if (p >= n) return false;
  h->id = s[p];
  u32 vl_Total;
  switch (h->id & OBX_HI_KIND) {
    case OBX_HI_BYTE1: vl_Total = 2; break;
    case OBX_HI_BYTE4: vl_Total = 5; break;
    default:  // counted: the 16-bit length covers the identifier and itself
      if (n - p < 3) return false;
      // High byte first: bytes 00 0B give a total of 11, so the value is 8 bytes.
      vl_Total = static_cast<u32>(s[p + 1] << 8 | s[p + 2]);
      // A total below 3 would make the length computed below wrap around.
      if (vl_Total < 3) return false;
      break;
  }
  if (vl_Total > static_cast<u32>(n - p)) return false;
  // Counted kinds compare at or below OBX_HI_BYTES and have a 3-byte head; the fixed kinds have
  // only the identifier before the value.
  const u32 vl_Head = (h->id & OBX_HI_KIND) <= OBX_HI_BYTES ? 3 : 1;
  h->value = s + p + vl_Head;
  h->length = static_cast<u16>(vl_Total - vl_Head);
  *pp_Pos = static_cast<u16>(p + vl_Total);
  return true;
}

}  // namespace

// Walks the sequence with Next and can run once per packet of an object: name, type and length
// keep the first non-empty value until imc2_14ResetObjectFields clears them. A null sequence
// counts as empty. Fields stored before a bad header stay stored.
u8 imc1_83SearchHeaders(const u8* pp_HeadersSeq, u16 vp_Length) {
  t_imc_ObjectFields& o = s_imc_ObjectFields;
  if (pp_HeadersSeq == nullptr) vp_Length = 0;
  u16 p = 0;
  Header h;
  while (p < vp_Length) {
    if (!Next(pp_HeadersSeq, vp_Length, &p, &h)) return OBX_RSP_BAD_REQUEST;
    switch (h.id) {
      case OBX_HI_NAME:
        // UCS-2 with its terminating zero character.
        if (h.length > IMC_NAME_BYTES || (h.length & 1) != 0) return OBX_RSP_BAD_REQUEST;
        if (o.s_Name.v_Length == 0) {
          std::memcpy(o.s_Name.a_Buffer, h.value, h.length);
          o.s_Name.v_Length = h.length;
        }
        break;
      case OBX_HI_TYPE:
        if (h.length > IMC_TYPE_BYTES) return OBX_RSP_BAD_REQUEST;
        if (o.s_Type.v_Length == 0) {
          std::memcpy(o.s_Type.a_Buffer, h.value, h.length);
          o.s_Type.v_Length = h.length;
        }
        break;
      case OBX_HI_LENGTH:
        if (o.s_Length.v_Length == 0) {
          std::memcpy(o.s_Length.a_Buffer, h.value, 4);
          o.s_Length.v_Length = 4;
          // Big-endian: 00 00 01 2C gives 300.
          o.s_Length.v_Value = static_cast<u32>(h.value[0]) << 24 | static_cast<u32>(h.value[1]) << 16 |
                               static_cast<u32>(h.value[2]) << 8 | h.value[3];
        }
        break;
      case OBX_HI_BODY:
      case OBX_HI_END_OF_BODY:
        // Only the pointer is kept, so the received sequence must stay intact until
        // imc1_44StoreBodyForResponse has copied the chunk.
        s_imc_HeaderSearched = {h.value, h.length, h.id};
        break;
      default:
        break;  // other headers are not IRMC's
    }
  }
  return OBX_RSP_CONTINUE;
}

u8 imc1_44StoreBodyForResponse(u8 vp_Response, u8 vp_LastOperation) {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  if ((vp_Response != OBX_RSP_CONTINUE && vp_Response != OBX_RSP_SUCCESS) ||
      (vp_LastOperation != OBX_OP_PUT && vp_LastOperation != OBX_OP_PUT_FINAL) || !b.v_MemAllocated)
    return vp_Response;
  // Compacting comes before the room check because it frees the space of bytes already read.
  if (b.v_Status) imc2_13CompactBuffer();
  const t_obx_Header& h = s_imc_HeaderSearched;
  if (h.p_HeaderValue == nullptr || h.v_HeaderValueLength == 0) return vp_Response;
  if (b.v_Size - b.v_DataLength < h.v_HeaderValueLength) return OBX_RSP_TOO_LARGE;
  imc2_12StoreChunk(h.p_HeaderValue, h.v_HeaderValueLength);
  // Forgetting the chunk keeps a later response from appending it twice.
  s_imc_HeaderSearched = {};
  return vp_Response;
}
