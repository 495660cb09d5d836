// Content types and object names as the synchronisation process receives
// them from a PC: a MIME type of any bytes and a UCS-2 name whose count
// may claim more characters than it has, into the content-type look-ups
// and the extension of a name. Nothing is read past the type's end or the
// name's characters, and every block given out is released.
// Input: a length byte and the type, then the name's count word and its
// characters (the count is cut to the characters present).
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "mea.h"
#include "rtkpool.h"
#include "rtktest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_Pools = [] {
    rtktest_Setup();
    return Rtk50_0StartPools() == RTK_OK;
  }();
  FUZZ_CHECK(s_Pools, "no pools");
  fuzzkit::Input in(data, size);
  const std::vector<u8> t = in.Chunk();
  const std::string type(t.begin(), t.end());
  std::vector<u16> name{in.Word()};
  while (in.Left() >= 2 && name.size() < 300) name.push_back(in.Word());
  if (name[0] > name.size() - 1) name[0] = static_cast<u16>(name.size() - 1);
  const bool vl_NoType = type.empty();
  t_mea_ContentType* c = mea1_0CheckContentType(vl_NoType ? nullptr : type.c_str(), name.data());
  if (c != nullptr) {
    FUZZ_CHECK(c->v_ApplicationId != 0 || c->p_ContentType != nullptr, "a match without a row");
    if (c->p_ContentType != nullptr) RtkReleaseMemory(c->p_ContentType);
    RtkReleaseMemory(c);
  }
  mea1_1GetApplicationId(name.data(), vl_NoType ? nullptr : type.c_str(), 1);
  mea1_1GetApplicationId(name.data(), vl_NoType ? nullptr : type.c_str(), 0);
  char* e = mea1_4ExtractFileExtension(name.data() + 1, name[0]);
  if (e != nullptr) {
    FUZZ_CHECK(std::strlen(e) < name[0], "extension longer than the name");
    RtkReleaseMemory(e);
  }
  char m[32];
  u8 l = static_cast<u8>(t.empty() ? 0 : t[0]) % 33;
  mea1_2GetMimeType(name[0], m, &l);
  FUZZ_CHECK(l <= 32, "type past the buffer");
  return 0;
}
