// One OBEX PUT packet (Name, Type, Length and a 4,000-byte body) through
// the stand-in's session into IRMC's command layer (header search, body
// chunk stored after compaction) and its response back out; the change log
// since counter 1 built from a full log of 30 entries.
#include <benchmark/benchmark.h>

#include "imc.h"
#include "obxsession.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

std::vector<u8> PutPacket() {
  std::vector<u8> h = {OBX_HI_NAME, 0, 13, 0, 'a', 0, '.', 0, 'v', 0, 'c', 0, 'f', 0, 0};
  // The length of the Name header counts its id and its own two bytes: 3 + five two-byte
  // characters + a two-byte terminator = 15, which replaces the 13 in the list.
  h[2] = static_cast<u8>(h.size());
  const std::string type = "text/x-vCard";
  // 12 characters, the id, two length bytes and the zero pushed below make 16.
  h.insert(h.end(), {OBX_HI_TYPE, 0, static_cast<u8>(type.size() + 4)});
  h.insert(h.end(), type.begin(), type.end());
  h.push_back(0);
  // 0x0FA0 is 4000: change it together with body.
  h.insert(h.end(), {OBX_HI_LENGTH, 0, 0, 0x0F, 0xA0});
  const u16 body = 4000;
  h.insert(h.end(), {OBX_HI_BODY, static_cast<u8>((body + 3) >> 8), static_cast<u8>(body + 3)});
  h.insert(h.end(), body, 'v');
  // The headers take 15 + 16 + 5 + 4003 = 4039 bytes, so the packet length is 4042, within the
  // 0x2000 maximum that the CONNECT packet below announces.
  std::vector<u8> p = {OBX_OP_PUT, static_cast<u8>((h.size() + 3) >> 8), static_cast<u8>(h.size() + 3)};
  p.insert(p.end(), h.begin(), h.end());
  return p;
}

void BM_PutPacketThroughStandInAndIrmc(benchmark::State& state) {
  rtktest_Setup();
  // The pools are started before the object memory is allocated; if either step fails, no
  // iteration runs.
  if (Rtk50_0StartPools() != RTK_OK || imc2_10AllocateObjectMem() != 1) {
    state.SkipWithError("no body buffer");
    return;
  }
  ObxSession s;
  std::vector<ObxIndication> ind;
  std::vector<u8> out;
  const std::vector<u8> connect = {OBX_OP_CONNECT, 0, 7, 0x10, 0, 0x20, 0};
  s.Receive(connect.data(), connect.size(), &ind, &out);
  s.Respond(OBX_RSP_SUCCESS, {}, &out);
  const std::vector<u8> put = PutPacket();
  for (auto _ : state) {
    ind.clear();
    out.clear();
    s.Receive(put.data(), put.size(), &ind, &out);
    imc2_14ResetObjectFields();
    // ind was emptied above, so ind[0] belongs to this PUT. The search result is passed to the
    // store, whose own result becomes the response code.
    u8 r = imc1_83SearchHeaders(ind[0].headers.data(), static_cast<u16>(ind[0].headers.size()));
    s_imc_ObjectFields.s_Body.p_VFPResult = s_imc_ObjectFields.s_Body.p_Buffer;
    s_imc_ObjectFields.s_Body.v_Status = 1;
    r = imc1_44StoreBodyForResponse(r, OBX_OP_PUT);
    s.Respond(r, {}, &out);
    benchmark::DoNotOptimize(out.data());
  }
  imc2_11DesallocateObjectMem();
}
BENCHMARK(BM_PutPacketThroughStandInAndIrmc)->Unit(benchmark::kMicrosecond);

void BM_ChangeLogOf30Entries(benchmark::State& state) {
  imc5_00ResetSyncInfo(IMC_DB_PHONEBOOK);
  // Even values 2 to 60 give 30 updates: 15 with 'M' (2, 6, ... 58) and 15 with 'D' (4, 8, ...
  // 60).
  for (u16 l = 2; l <= 60; l = static_cast<u16>(l + 2)) imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, l, l % 4 ? 'M' : 'D');
  char out[2048];
  for (auto _ : state) {
    const u16 n = imc5_98BuildChangeLog(IMC_DB_PHONEBOOK, 1, 31, out, sizeof out);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ChangeLogOf30Entries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
