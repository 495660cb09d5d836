// CAPI decoding of arbitrary bodies: the first octet chooses one of the
// decodable operation types (a receiver decodes only those it takes), the
// rest is the body. Every parameter located must end inside the message.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "guf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFF - sizeof(t_MsgHeader)) return 0;
  fixture_PowerOn();
  u8 vl_Pick = data[0] % (27 + 15 + 6 + 5 + 10), vl_Interface = 0;
  while (vl_Pick >= a_guf_MaxNbMsg[vl_Interface]) vl_Pick = static_cast<u8>(vl_Pick - a_guf_MaxNbMsg[vl_Interface++]);
  const t_OperationType op = a_guf_CheckCapiMsg[vl_Interface][vl_Pick];
  ++data;
  --size;
  std::vector<u8> raw(sizeof(t_MsgHeader) + size);
  const t_MsgHeader h{static_cast<u16>(raw.size()), 0x002C, 0x0015, op};
  std::memcpy(raw.data(), &h, sizeof h);
  std::memcpy(raw.data() + sizeof h, data, size);
  T_capi_decode_table t{};
  u8 vl_Msg = 0, vl_If = 0;
  if (guf3_1CapiDecodeMsg(op, reinterpret_cast<const t_MsgHeader*>(raw.data()), &t) &&
      guf3_2CapiGetEvent(op, &vl_Msg, &vl_If)) {
    const u8 vl_First = a_guf_CapiMsgOffsetLookup[vl_If][vl_Msg];
    for (u16 n = 0; n < t.v_MsgDecodeLen; ++n) {
      const u8* p = guf3_3CapiGetParameter(n, &t);
      if (p == nullptr) continue;
      const u32 vl_Param = vl_First + n;
      const u8 vl_Kind = a_guf_CapiMessageDecode[vl_If][vl_Param / 4] >> (6 - 2 * (vl_Param % 4)) & 3;
      const u32 vl_Size = vl_Kind == CAPI_KIND_VAR ? guf3_4CapiGetParameterLen(n, &t) : 1u << vl_Kind;
      if (p < raw.data() + sizeof h || p + vl_Size > raw.data() + raw.size()) std::abort();
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
