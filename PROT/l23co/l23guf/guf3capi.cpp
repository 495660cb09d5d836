// CAPI decoder: one pass over a received parameter list that records where
// each parameter lies; nothing is copied.
#include "din3gd.h"
#include "guf.h"

namespace {
// Resolves an operation type to a pair of table indices, then walks the received message by the
// packed kinds and keeps a pointer to each parameter. The two accessors read those pointers later,
// so the message buffer has to outlive the table. A failed decode leaves the table as it was;
// check the returned bool before using it.
enum : u32 {
  GD_UNKNOWN_OPERATION = 0x2C030101,  // level 1
  GD_LIST_OVERRUN = 0x2C030102,       // level 2
};

// Parameter 5, for example, lies in byte 1 and is shifted right by 4.
u8 Kind(const t_CapiMessageDecode* pp_TypeField, u32 vp_Param) {
  return static_cast<u8>(pp_TypeField[vp_Param / 4] >> (6 - 2 * (vp_Param % 4)) & 3);
}
}  // namespace

bool guf3_2CapiGetEvent(t_OperationType vp_Op, u8* pp_MsgIndex, u8* pp_IfIndex) {
  const u8 vl_Interface = static_cast<u8>(vp_Op >> 8);
  for (u8 i = 0; i < NUMBER_OF_CAPI_INTERFACE; ++i) {
    if (a_guf_CapiInterfaceId[i] != vl_Interface) continue;
    const u16* pl_Ops = a_guf_CheckCapiMsg[i];
    for (u8 m = 0; m < a_guf_MaxNbMsg[i]; ++m) {
      if (pl_Ops[m] == vp_Op) {
        *pp_MsgIndex = m;
        *pp_IfIndex = i;
        return true;
      }
    }
    // The interface ids are distinct, so no later one can match.
    return false;
  }
  return false;
}

bool guf3_1CapiDecodeMsg(t_OperationType vp_Op, const t_MsgHeader* pp_Msg, T_capi_decode_table* pp_Table) {
  u8 vl_Msg, vl_If;
  if (!guf3_2CapiGetEvent(vp_Op, &vl_Msg, &vl_If)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UNKNOWN_OPERATION);
    return false;
  }
  const u8* pl_Offsets = a_guf_CapiMsgOffsetLookup[vl_If];
  const t_CapiMessageDecode* pl_Kinds = a_guf_CapiMessageDecode[vl_If];
  const u8 vl_First = pl_Offsets[vl_Msg];
  // The offset table has one entry more than there are messages, which gives the last message an
  // end too.
  const u8 vl_Count = static_cast<u8>(pl_Offsets[vl_Msg + 1] - vl_First);
  const u8* pl_Msg = reinterpret_cast<const u8*>(pp_Msg);
  // The walk never leaves the message: every parameter must end by v_Length.
  const u32 vl_End = pp_Msg->v_Length;
  const u8* al_Located[CAPI_MAX_PARAMETERS];
  u32 vl_Pos = sizeof(t_MsgHeader);
  for (u8 k = 0; k < vl_Count; ++k) {
    u32 vl_Size;
    const u8* pl_At = pl_Msg + vl_Pos;
    switch (Kind(pl_Kinds, vl_First + k)) {
      case CAPI_KIND_U8: vl_Size = 1; break;
      case CAPI_KIND_U16: vl_Size = 2; break;
      case CAPI_KIND_U32: vl_Size = 4; break;
      default:
        // The length octet itself lies past the end and must not be read; size 1 makes the check
        // below fail.
        if (vl_Pos + 1 > vl_End) {
          vl_Size = 1;
        } else if (pl_At[0] == CAPI_VAR_ABSENT) {
          vl_Size = 1;
          pl_At = nullptr;
        } else if (pl_At[0] == CAPI_VAR_LONG) {
          // A long length of 300 gives 303, marker and length octets included. If the length
          // octets are cut off, 3 already fails the check below.
          vl_Size = vl_Pos + 3 > vl_End ? 3 : 3u + rtk_GetBe16(pl_At + 1);
        } else {
          vl_Size = 1u + pl_At[0];
        }
        break;
    }
    if (vl_Pos + vl_Size > vl_End) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LIST_OVERRUN);
      return false;
    }
    al_Located[k] = pl_At;
    vl_Pos += vl_Size;
  }
  for (u8 k = 0; k < vl_Count; ++k) pp_Table->a_ParamLocateTable[k] = al_Located[k];
  pp_Table->v_MsgDecodeLen = vl_Count;
  return true;
}

// Null stands both for an absent parameter and for an index beyond the decoded count.
const u8* guf3_3CapiGetParameter(u16 vp_N, const T_capi_decode_table* pp_Table) {
  if (vp_N >= pp_Table->v_MsgDecodeLen || vp_N >= CAPI_MAX_PARAMETERS) return nullptr;
  return pp_Table->a_ParamLocateTable[vp_N];
}

// Valid for variable parameters: the first octet is taken as a length, and the result includes the
// length octets.
u16 guf3_4CapiGetParameterLen(u16 vp_N, const T_capi_decode_table* pp_Table) {
  const u8* pl_Param = guf3_3CapiGetParameter(vp_N, pp_Table);
  if (pl_Param == nullptr) return 0;
  if (pl_Param[0] == CAPI_VAR_LONG) return static_cast<u16>(rtk_GetBe16(pl_Param + 1) + 3);
  return static_cast<u16>(pl_Param[0] + 1);
}
