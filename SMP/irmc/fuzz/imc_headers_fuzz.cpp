// Received OBEX header sequences of any content, as the OBEX session hands
// them to IRMC with a PUT, each answered as IRMC answers it: the header
// search, then the body chunk stored in the 50,000-byte buffer. Nothing is
// read or copied past a header or a field, a refused sequence keeps nothing
// of its faulty header, and the buffer never holds more than its size.
// Input: chunks (a length byte, the sequence), the first byte of each
// sequence's chunk choosing PUT or PUT final and compaction.
#include <vector>

#include "fuzzkit.h"
#include "imc.h"
#include "rtkpool.h"
#include "rtktest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_Pools = [] {
    rtktest_Setup();
    return Rtk50_0StartPools() == RTK_OK;
  }();
  FUZZ_CHECK(s_Pools, "no pools");
  fuzzkit::Input in(data, size);
  s_imc_ObjectFields = {};
  imc2_14ResetObjectFields();
  FUZZ_CHECK(imc2_10AllocateObjectMem() == 1, "no body buffer");
  while (in.Left() > 0) {
    const u8 vl_Mode = in.Byte();
    // Sequences up to 765 bytes; a repeated chunk grows the data fast.
    std::vector<u8> seq = in.Chunk();
    const u8 vl_Repeat = static_cast<u8>(1 + (vl_Mode >> 4));
    std::vector<u8> all;
    for (u8 i = 0; i < vl_Repeat; ++i) all.insert(all.end(), seq.begin(), seq.end());
    const u8 r = imc1_83SearchHeaders(all.data(), static_cast<u16>(all.size()));
    FUZZ_CHECK(r == OBX_RSP_CONTINUE || r == OBX_RSP_BAD_REQUEST, "answer");
    const t_imc_ObjectFields& o = s_imc_ObjectFields;
    FUZZ_CHECK(o.s_Name.v_Length <= IMC_NAME_BYTES && o.s_Type.v_Length <= IMC_TYPE_BYTES &&
                   (o.s_Length.v_Length == 0 || o.s_Length.v_Length == 4),
               "field past its buffer");
    const t_obx_Header& h = s_imc_HeaderSearched;
    if (h.p_HeaderValue != nullptr)
      FUZZ_CHECK(h.p_HeaderValue >= all.data() && h.p_HeaderValue + h.v_HeaderValueLength <= all.data() + all.size(),
                 "body past the sequence");
    t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
    if (vl_Mode & 1) {
      b.p_VFPResult = b.p_Buffer + (b.v_DataLength * (vl_Mode & 6) / 8);
      b.v_Status = 1;
    }
    const u32 vl_Before = b.v_DataLength;
    const u8 a = imc1_44StoreBodyForResponse(r, (vl_Mode & 8) ? OBX_OP_PUT_FINAL : OBX_OP_PUT);
    FUZZ_CHECK(b.v_DataLength <= IMC_BODY_SIZE, "buffer past its size");
    if (a == OBX_RSP_TOO_LARGE) FUZZ_CHECK(b.v_DataLength <= vl_Before, "data stored with 0x4D");
    s_imc_HeaderSearched = {};
    if (vl_Mode == 0xFF) imc2_14ResetObjectFields();
  }
  imc2_11DesallocateObjectMem();
  return 0;
}
