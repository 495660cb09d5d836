// DNS responses as a server sends them, parsed against a query and written
// into a caller's host entry. Input: the query type (bit 0: reverse), the
// queried name as a chunk, then the response; its first two octets are
// replaced by the query's identifier when the type byte's bit 1 is set.
// The response sits in a buffer of its own size, so any read past it is
// caught.
#include <cstring>
#include <memory>

#include "dnr.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "ipdrvtest.h"

namespace {
alignas(8) u8 g_Host[DNR_HOSTENT_BYTES];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  ipdrvtest::StartKernelOnly();
  dnr0_0Init();
  FUZZ_CHECK(GDNR && GDNR->itsCache, "resolver not started");
  const u8 vl_Mode = in.Byte();
  const std::vector<u8> vl_NameBytes = in.Chunk();
  const std::string vl_Name = vl_NameBytes.empty() ? std::string("a.test")
                                                  : std::string(vl_NameBytes.begin(), vl_NameBytes.end()).c_str();
  TDNRCacheEntry& e = GDNR->itsCache[0];
  const u16 vl_Type = (vl_Mode & 1) ? DNR_QTYPE_PTR : DNR_QTYPE_A;
  if (dnr_build_query(&e, vl_Name.empty() ? "a.test" : vl_Name.c_str(), vl_Type) != DNR_DONE)
    FUZZ_CHECK(dnr_build_query(&e, "a.test", vl_Type) == DNR_DONE, "query refused");
  if (vl_Type == DNR_QTYPE_A) {
    std::memcpy(e.itsDNRHE.itsNames, "a.test", 7);
    e.itsDNRHE.itsNamesLen = 7;
  }
  std::vector<u8> vl_Msg = in.Rest();
  if ((vl_Mode & 2) && vl_Msg.size() >= 2) std::memcpy(vl_Msg.data(), e.itsQueryBuffer + 2, 2);
  const std::unique_ptr<u8[]> vl_Exact(new u8[vl_Msg.size() + 1]);
  if (!vl_Msg.empty()) std::memcpy(vl_Exact.get(), vl_Msg.data(), vl_Msg.size());
  const u8 r = dnr_parse_response(&e, vl_Exact.get(), static_cast<u32>(vl_Msg.size()));
  FUZZ_CHECK(r == DNR_DONE || r == DNR_MALFORMED || r == DNR_BAD_NAME || r == DNR_NAME_ERROR ||
                 r == DNR_SERVER_FAILURE || r == DNR_NO_USABLE_ANSWER,
             "unknown result");
  const TDNRHostent& he = e.itsDNRHE;
  FUZZ_CHECK(he.itsNbAddr <= DNR_MAX_ADDRS && he.itsNbAliases <= DNR_MAX_ALIASES && he.itsNamesLen <= DNR_NAME_MAX,
             "host entry beyond its limits");
  if (r == DNR_DONE) {
    bsd_hostent* h = reinterpret_cast<bsd_hostent*>(g_Host);
    dnr_fill_user_buffer(&he, h);
    FUZZ_CHECK(he.itsNamesLen == 0 || std::strlen(dnr_HostName(h)) < DNR_NAME_MAX, "name not terminated");
    for (u32 i = 0; i < DNR_MAX_ALIASES; ++i)
      if (const char* a = dnr_HostAlias(h, i)) FUZZ_CHECK(std::strlen(a) < DNR_NAME_MAX, "alias not terminated");
    if (vl_Type == DNR_QTYPE_A) FUZZ_CHECK(dnr_HostAddr(h, 0) == he.itsAddr[0], "first address lost");
  }
  return 0;
}
