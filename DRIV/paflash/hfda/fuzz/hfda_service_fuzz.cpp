// The service tool's requests from a PC: modify, read and reset requests of
// any index, options and length, on a started parameter store. Every
// request but a reset of area 7 is answered once; nothing blocks.
// Input: records of {kind byte (modify, read, reset), length byte, body}.
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "hfd12serv.h"
#include "hfdtest.h"
#include "rtke.h"
#include "rtktest.h"
#include "tffsal.h"

namespace {

// Zeroed by Start, raised by Mis and compared with the expected count at the end of a run. As a
// global it would otherwise carry over from one input to the next.
u32 g_Answers;

[[noreturn]] void Mis() {
  for (;;) {
    t_RtkObject o;
    // A failed receive or an object that is not a message is skipped, so it neither counts as an
    // answer nor reaches the release below.
    if (RtkReceive(8, &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    ++g_Answers;
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

void Start() {
  hostnor_PowerOff();
  fixture_PowerOn();
  hfdtest_Boot(nullptr);
  hfdtest_Start();
  TAT_Mode = 1;
  hfdtest_MountFiles(true);
  TAT_Mode = 0;
  g_Answers = 0;
  rtktest_SpawnTask(8, 170, Mis);
}

const t_OperationType k_Ops[] = {MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_REQ,
                                 MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_REQ,
                                 MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_REQ};

// Builds one input record. The index goes in high byte first, opts is cut or zero-padded to 4
// bytes, and the body is capped at 255 so that the length byte matches what follows: a record of
// 228 gives 4 + 4 + 228 = 236.
std::vector<u8> Request(u8 kind, u16 index, std::vector<u8> opts, size_t record) {
  std::vector<u8> v = {kind, 0};
  std::vector<u8> body = {static_cast<u8>(index >> 8), static_cast<u8>(index), 0, 0};
  opts.resize(4);
  body.insert(body.end(), opts.begin(), opts.end());
  body.resize(body.size() + record, 0x41);
  v[1] = static_cast<u8>(body.size() > 255 ? 255 : body.size());
  v.insert(v.end(), body.begin(), body.begin() + v[1]);
  return v;
}

void WriteSeeds() {
  fuzzkit::WriteSeed("settings-modify", Request(0, 2, {0}, 228));
  fuzzkit::WriteSeed("wap-read", Request(1, 4, {1, 2, 0}, 0));
  fuzzkit::WriteSeed("bookmark-modify", Request(0, 5, {3, 4}, 176));
  fuzzkit::WriteSeed("reset-wap", Request(2, 8, {}, 0));
  std::vector<u8> many = Request(0, 13, {1}, 8);
  for (u8 i : {3, 9, 10, 11, 12, 14, 15, 100}) {
    // Odd indexes become reads and even ones modifies. With the first request this makes 9
    // records, within the 16 that a run takes.
    const std::vector<u8> r = Request(static_cast<u8>(i & 1), i, {1, 1, 1}, 40);
    many.insert(many.end(), r.begin(), r.end());
  }
  fuzzkit::WriteSeed("mixed", many);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Start();
  u32 vl_Expected = 0;
  for (int n = 0; n < 16 && !in.Empty(); ++n) {
    const u8 kind = static_cast<u8>(in.Byte() % 3);
    const std::vector<u8> body = in.Chunk();
    // The index is read high byte first, as Request writes it. A reset body under 4 bytes still
    // counts as expecting an answer.
    const bool vl_SwitchOff = kind == 2 && body.size() >= 4 && body[0] == 0 && body[1] == 7;
    hfdtest_Send(k_Ops[kind], body.data(), static_cast<u16>(body.size()));
    hfdtest_Tick(2);
    if (!vl_SwitchOff) ++vl_Expected;
  }
  // Gives late answers time to arrive; the equality then catches missing and duplicate ones alike.
  hfdtest_Tick(20);
  FUZZ_CHECK(g_Answers == vl_Expected, "a request answered other than once");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
