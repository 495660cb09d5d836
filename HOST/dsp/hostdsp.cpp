// DSP stand-in, audio side.
#include "hostdsp.h"

#include "hostbus.h"

#include <deque>

namespace {

enum : u16 { BLOCK_WRITE = 0x0200, BLOCK_READ = 0x0208, JOB_BASE = 0x0100, JOB_WRITE = 0x00BC };
enum : u16 { READ_MARK = 0x8002 };
enum : u32 { READ_TRAILER = 0x0EA00009, READ_MASK = 0xFFFF0FFF, READ_BASE = 0x0CA00009 };

struct t_Dsp {
  std::vector<t_hostdsp_Block> a_Blocks;
  std::vector<t_hostdsp_Job> a_Jobs;
  std::deque<t_hostdsp_Result> a_Results;
  u16 a_Converter[8];
  u32 v_Faults;
};
t_Dsp g_Dsp;

u32 Word(const u16* p) { return static_cast<u32>(p[0]) << 16 | p[1]; }

u16 Answer(u32 vp_ReadWord) {
  if ((vp_ReadWord & READ_MASK) != READ_BASE) return 0;  // the audio-off check reads 0
  const u8 vl_Field = static_cast<u8>((vp_ReadWord >> 12) & 0xF);
  return g_Dsp.a_Converter[(vl_Field - 6) & 7];
}

}  // namespace

void hostdsp_Reset() { g_Dsp = t_Dsp{}; }

namespace {
const t_hostbus_Device kDevice{"dsp", nullptr, nullptr, nullptr, nullptr, hostdsp_Reset, nullptr, hostdsp_Reset};
}  // namespace

bool hostdsp_JoinBus() { return hostbus_Join(&kDevice); }

void hostdsp_TakeSerialControl(const u16* p, u32 n) {
  u32 i = 0;
  while (i < n) {
    if (n - i < 4) break;
    const u16 h0 = p[i];
    // A two-word write block has the same first half-word as a read-back;
    // the fourth tells them apart.
    if (h0 == BLOCK_READ && p[i + 3] == READ_MARK) {
      if (n - i < 8 || p[i + 2] != 6 || Word(p + i + 6) != READ_TRAILER) break;
      const u32 vl_Read = Word(p + i + 4);
      g_Dsp.a_Blocks.push_back({p[i + 1], true, {vl_Read, READ_TRAILER}});
      g_Dsp.a_Results.push_back({p[i + 1], Answer(vl_Read)});
      i += 8;
      continue;
    }
    if (h0 < BLOCK_WRITE + 4 || h0 > BLOCK_WRITE + 0xFF) break;
    const u32 vl_Data = h0 - BLOCK_WRITE - 4u;
    if (vl_Data % 2 != 0 || vl_Data > n - i - 4 || p[i + 3] != vl_Data / 2 ||
        p[i + 2] != 3 * (vl_Data / 2)) {
      break;
    }
    t_hostdsp_Block b{p[i + 1], false, {}};
    for (u32 k = 0; k < vl_Data; k += 2) b.a_Words.push_back(Word(p + i + 4 + k));
    g_Dsp.a_Blocks.push_back(std::move(b));
    i += 4 + vl_Data;
  }
  if (i < n) ++g_Dsp.v_Faults;
}

void hostdsp_TakeCommands(const u16* p, u32 n) {
  u32 i = 0;
  while (i < n) {
    if (n - i < 6) break;
    const u32 vl_Length = p[i] - static_cast<u32>(JOB_BASE);
    const u16 vl_Count = p[i + 5];
    if (p[i] < JOB_BASE || vl_Length != 6u + vl_Count || vl_Length > n - i || p[i + 2] != JOB_WRITE ||
        p[i + 4] != 0) {
      break;
    }
    g_Dsp.a_Jobs.push_back({p[i + 1], p[i + 3], std::vector<u16>(p + i + 6, p + i + 6 + vl_Count)});
    i += vl_Length;
  }
  if (i < n) ++g_Dsp.v_Faults;
}

const std::vector<t_hostdsp_Block>& hostdsp_Blocks() { return g_Dsp.a_Blocks; }

std::vector<u32> hostdsp_Words() {
  std::vector<u32> v;
  for (const t_hostdsp_Block& b : g_Dsp.a_Blocks)
    if (!b.v_ReadBack) v.insert(v.end(), b.a_Words.begin(), b.a_Words.end());
  return v;
}

const std::vector<t_hostdsp_Job>& hostdsp_Jobs() { return g_Dsp.a_Jobs; }

void hostdsp_ClearRecords() {
  g_Dsp.a_Blocks.clear();
  g_Dsp.a_Jobs.clear();
}

u32 hostdsp_Faults() { return g_Dsp.v_Faults; }

void hostdsp_SetConverter(u8 vp_Channel, u16 vp_Value) { g_Dsp.a_Converter[vp_Channel & 7] = vp_Value; }

bool hostdsp_TakeResult(t_hostdsp_Result* pp_Result) {
  if (g_Dsp.a_Results.empty()) return false;
  *pp_Result = g_Dsp.a_Results.front();
  g_Dsp.a_Results.pop_front();
  return true;
}
