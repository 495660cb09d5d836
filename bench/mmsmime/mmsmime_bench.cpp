// MIME layer: parse and pack throughput over the corpus of tools/mimebin
// (40 messages, 1 to 20 parts, up to 300 KB; made at start with python3
// unless MIMEBENCH_CORPUS names a directory of NNN.bin files). Bodies are
// held in stored parts of 5000 octets. Python's rate on the text form of
// the same messages: tools/mimebin/mimebin.py bench DIR.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mmsdevtest.h"
#include "ppmime.h"

namespace {

alignas(16) u8 g_Area[2 << 20];

// A stored message outside the engine heap that a session close leaves.
struct Stored {
  std::vector<u8> body;
  std::vector<MM_S_MESSAGE_PART_DATA> parts;
  std::vector<MM_S_MESSAGE_PART_DATA*> ptrs;
  MM_S_MESSAGE msg{};
};

void Keep(void*) {}

std::vector<Stored>& Corpus() {
  static std::vector<Stored> c;
  if (!c.empty()) return c;
  std::string dir = std::getenv("MIMEBENCH_CORPUS") != nullptr ? std::getenv("MIMEBENCH_CORPUS") : "";
  if (dir.empty()) {
    dir = (std::filesystem::temp_directory_path() / "mmsmime_bench_corpus").string();
    const std::string cmd = std::string("python3 ") + PP_MIMEBIN + " corpus --no-tshark --count 40 --out " + dir;
    if (std::system(cmd.c_str()) != 0) return c;
  }
  for (int i = 0; i < 40; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "/%03d.bin", i);
    std::ifstream in(dir + n, std::ios::binary);
    if (!in) break;
    c.emplace_back();
    Stored& s = c.back();
    s.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (Stored& s : c) {
    for (size_t k = 0; k < s.body.size(); k += MM_BODY_PART_BYTES) {
      const size_t len = std::min<size_t>(MM_BODY_PART_BYTES, s.body.size() - k);
      s.parts.push_back({static_cast<u32>(len), 0, s.body.data() + k});
    }
    for (MM_S_MESSAGE_PART_DATA& p : s.parts) s.ptrs.push_back(&p);
    s.msg.memHdr.freeFunc = Keep;
    s.msg.pBody.numMessageParts = static_cast<MDword>(s.ptrs.size());
    s.msg.pBody.ppMessageParts = s.ptrs.data();
  }
  return c;
}

void Start() {
  mmsdevtest::Reset();
  MMS_MemMgr_Initialise(g_Area, sizeof g_Area);
  Mime_Initialize();
}

void BM_MimeParse(benchmark::State& state) {
  std::vector<Stored>& c = Corpus();
  if (c.empty()) {
    state.SkipWithError("no corpus (python3 and tools/mimebin)");
    return;
  }
  Start();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (Stored& s : c) {
      PP_MESSAGE_HANDLE h = 0;
      if (Mime_OpenParserSession(&s.msg, &h) != V3_ENoError) state.SkipWithError("parse failed");
      Mime_CloseParseSession(h);
      bytes += static_cast<int64_t>(s.body.size());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MimeParse);

// Every object of a parsed message forwarded into a pack session, packed
// into parts; bytes are those of the packed bodies.
void BM_MimePack(benchmark::State& state) {
  std::vector<Stored>& c = Corpus();
  if (c.empty()) {
    state.SkipWithError("no corpus (python3 and tools/mimebin)");
    return;
  }
  Start();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (Stored& s : c) {
      state.PauseTiming();
      PP_MESSAGE_HANDLE h = 0;
      Mime_OpenParserSession(&s.msg, &h);
      state.ResumeTiming();
      PP_MESSAGE_HANDLE pk = 0;
      Mime_OpenPackSession(&pk);
      for (MIME_S_OBJECT_INFO_TABLE* o = ParserTable[h - 1].pObjectTable->pNext; o != nullptr; o = o->pNext) {
        UCS2* loc = nullptr;
        if (Mime_GetContentLocbyObjID(pk, o->objId, nullptr, EMessageParser, MIME_DISP_ATTACHMENT, &loc) ==
            V3_ENoError)
          MMS_MemMgr_Deallocate(loc);
      }
      for (;;) {
        MM_S_MESSAGE_PART* p = nullptr;
        const V3_ESTATUS r = Mime_GetMsgPart(pk, 1, &p);
        if (p != nullptr) {
          bytes += p->pData->size;
          p->memHdr.freeFunc(p);
        }
        if (r != V3_ENoError) break;
      }
      Mime_ClosePackSession(pk);
      state.PauseTiming();
      Mime_CloseParseSession(h);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MimePack);

}  // namespace

BENCHMARK_MAIN();
