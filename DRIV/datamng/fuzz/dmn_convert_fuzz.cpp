// Texts from the PC, the card and the network through the converter: any
// format pair (the three formats, format 0 and unknown ones), both modes,
// any length, any bytes. Input: from, to, mode, then the text. Checks:
// nothing is read past the source (the source sits in a buffer of its exact
// size), the result fits length x target width (+ count or NUL), the length
// is the source's, and every block goes back to the pools.
#include <cstring>
#include <vector>

#include "dmn.h"
#include "fuzzkit.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {
const u8 ka_Formats[] = {DMN_FORMAT_NONE, DMN_UCS2, DMN_GSM, DMN_ASCII_IRV, 7};
u32 Free() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_Pools = [] {
    rtktest_Setup();
    return Rtk50_0StartPools() == 10;
  }();
  FUZZ_CHECK(s_Pools, "no pools");
  fuzzkit::Input in(data, size);
  const u8 vl_From = ka_Formats[in.Byte() % sizeof ka_Formats];
  const u8 vl_To = ka_Formats[in.Byte() % sizeof ka_Formats];
  const u8 vl_Mode = (in.Byte() & 1) != 0 ? DMN_MODE_COUNTED : DMN_MODE_PLAIN;
  std::vector<u8> text = in.Rest();
  const u8 vl_InWidth = dmn2_102CharacterLength(vl_From);
  const size_t vl_Head = vl_Mode == DMN_MODE_COUNTED && vl_From == DMN_UCS2 ? 2 : 0;
  if (text.size() < vl_Head) text.resize(vl_Head);
  const u16 vl_Length = static_cast<u16>((text.size() - vl_Head) / vl_InWidth);
  text.resize(vl_Head + static_cast<size_t>(vl_Length) * vl_InWidth);
  text.shrink_to_fit();
  const u32 vl_Before = Free();
  const t_dmn_String sl_Source = {text.empty() ? nullptr : text.data(), vl_Length, vl_From};
  t_dmn_ConvertedString* r = dmn2_00ConvertString(&sl_Source, vl_To, vl_Mode);
  FUZZ_CHECK(r != nullptr, "no result");
  FUZZ_CHECK(r->p_String != nullptr, "no text");
  FUZZ_CHECK(r->v_Length <= vl_Length, "longer than the source");
  if (r->v_Status != DMN_NO_ROUTE) FUZZ_CHECK(r->v_Length == vl_Length, "characters lost");
  FUZZ_CHECK(r->v_Status <= DMN_DEFAULT_USED || r->v_Status == DMN_NO_ROUTE, "unknown status");
  // The text lies in a block of its own; the written part is within it.
  const u32 vl_Written = static_cast<u32>(r->v_Length) * dmn2_102CharacterLength(vl_To) +
                         (vl_Mode != DMN_MODE_COUNTED ? 0 : vl_To == DMN_UCS2 ? 2 : vl_To == DMN_GSM ? 1 : 0);
  volatile u8 sink = 0;
  for (u32 k = 0; k < vl_Written; ++k) sink = static_cast<u8>(sink ^ r->p_String[k]);
  if (vl_Mode == DMN_MODE_COUNTED && vl_To == DMN_UCS2 && r->v_Status != DMN_NO_ROUTE && vl_From != DMN_UCS2)
    FUZZ_CHECK((r->p_String[0] << 8 | r->p_String[1]) == r->v_Length, "count");
  if (vl_Mode == DMN_MODE_COUNTED && vl_To == DMN_GSM)
    FUZZ_CHECK(r->p_String[r->v_Length] == 0, "no NUL after a GSM result");
  dmn2_01DesallocConvertString(r);
  FUZZ_CHECK(Free() == vl_Before, "pool blocks kept");
  return 0;
}
