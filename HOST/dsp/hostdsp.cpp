// DSP stand-in, audio side.
#include "hostdsp.h"

#include <deque>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

enum : u16 { BLOCK_WRITE = 0x0200, BLOCK_READ = 0x0208, JOB_BASE = 0x0100, JOB_WRITE = 0x00BC };
enum : u16 { READ_MARK = 0x8002 };
enum : u32 { READ_TRAILER = 0x0EA00009, READ_MASK = 0xFFFF0FFF, READ_BASE = 0x0CA00009 };

struct t_Dsp {
  std::vector<t_hostdsp_Block> a_Blocks;
  std::vector<t_hostdsp_Job> a_Jobs;
  std::deque<u16> a_Out;  // words waiting at the port
  u16 a_In[8];            // the message being written
  u32 v_InCount;
  u8 v_StatusKept;
  u16 a_Converter[8];
  u32 v_Faults;
  std::vector<u16> a_Written;
  std::vector<t_hostdsp_DataWrite> a_DataWrites;
  u32 v_Hold;
  u32 v_Silent;
  u32 v_StatusReads;
};
t_Dsp g_Dsp;

u32 Word(const u16* p) { return static_cast<u32>(p[0]) << 16 | p[1]; }

u16 Answer(u32 vp_ReadWord) {
  if ((vp_ReadWord & READ_MASK) != READ_BASE) return 0;  // the audio-off check reads 0
  const u8 vl_Field = static_cast<u8>((vp_ReadWord >> 12) & 0xF);
  return g_Dsp.a_Converter[(vl_Field - 6) & 7];
}

void PostReadBack(u16 vp_Tag, u32 vp_ReadWord) {
  const u32 vl_Serial = static_cast<u32>(Answer(vp_ReadWord)) << 8 | ((vp_ReadWord >> 12) & 0xF) << 4 | 9;
  hostdsp_Queue({u16{HOSTDSP_READBACK_MSG}, vp_Tag, static_cast<u16>(vl_Serial >> 16), static_cast<u16>(vl_Serial)});
}

enum : u32 { MAX_LIST = 0x4000 };  // half-words of one handed-over list

void TakeMessage(const u16* m, u32 n) {
  if (n == 4 && m[1] == HOSTDSP_DATA_MSG) {
    g_Dsp.a_DataWrites.push_back({m[2], m[3]});
    return;
  }
  if (n != 5 || m[1] != HOSTDSP_BUFFER_MSG) {
    ++g_Dsp.v_Faults;
    return;
  }
  const u32 vl_Count = m[2] >> 3;
  const u32 vl_Address = static_cast<u32>(m[3]) << 16 | m[4];
  if (vl_Address == 0 || vl_Address % 2 != 0 || vl_Count > MAX_LIST || (m[2] & 7) > 1) {
    ++g_Dsp.v_Faults;
    return;
  }
  const u16* pl_List = rtk_U32ToPtr<const u16>(vl_Address);
  if (m[2] & 1)
    hostdsp_TakeSerialControl(pl_List, vl_Count);
  else
    hostdsp_TakeCommands(pl_List, vl_Count);
}

const t_hostbus_Device kDevice{"dsp",           hostdsp_Read8, hostdsp_Write8, hostdsp_Read16,
                               hostdsp_Write16, hostdsp_Reset, nullptr,        hostdsp_Reset};

}  // namespace

void hostdsp_Reset() { g_Dsp = t_Dsp{}; }

bool hostdsp_AttachBus() { return hostbus_Attach(&kDevice, 0xFFFF8300, 0xFFFF830F); }

u8 hostdsp_Read8(u32 a) {
  if (a == HOSTDSP_STATUS) {
    ++g_Dsp.v_StatusReads;
    u8 vl_Status = g_Dsp.v_StatusKept;
    if (g_Dsp.v_Hold > 0)
      --g_Dsp.v_Hold;
    else
      vl_Status |= HOSTDSP_TAKES;
    if (g_Dsp.v_Silent > 0)
      --g_Dsp.v_Silent;
    else if (!g_Dsp.a_Out.empty())
      vl_Status |= HOSTDSP_WAITING;
    return vl_Status;
  }
  return static_cast<u8>(hostdsp_Read16(a & ~1u) >> ((a & 1) ? 0 : 8));
}

void hostdsp_Write8(u32 a, u8 v) {
  if (a == HOSTDSP_STATUS) g_Dsp.v_StatusKept = static_cast<u8>(v & ~(HOSTDSP_TAKES | HOSTDSP_WAITING));
}

u16 hostdsp_Read16(u32 a) {
  if (a == (HOSTDSP_STATUS & ~1u)) return hostdsp_Read8(HOSTDSP_STATUS);
  if (a != HOSTDSP_READ || g_Dsp.a_Out.empty()) return 0;
  const u16 w = g_Dsp.a_Out.front();
  g_Dsp.a_Out.pop_front();
  return w;
}

void hostdsp_Write16(u32 a, u16 v) {
  if (a == (HOSTDSP_STATUS & ~1u)) {
    hostdsp_Write8(HOSTDSP_STATUS, static_cast<u8>(v));
    return;
  }
  if (a != HOSTDSP_WRITE) return;
  g_Dsp.a_Written.push_back(v);
  // A first word of 0 or beyond what a modelled message holds starts no
  // message: it is a fault on its own.
  if (g_Dsp.v_InCount == 0 && (v == 0 || v > sizeof g_Dsp.a_In / sizeof g_Dsp.a_In[0])) {
    ++g_Dsp.v_Faults;
    return;
  }
  g_Dsp.a_In[g_Dsp.v_InCount++] = v;
  if (g_Dsp.v_InCount == g_Dsp.a_In[0]) {
    TakeMessage(g_Dsp.a_In, g_Dsp.v_InCount);
    g_Dsp.v_InCount = 0;
  }
}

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
      PostReadBack(p[i + 1], vl_Read);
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
  std::deque<u16>& q = g_Dsp.a_Out;
  if (q.size() < 4) return false;
  const u32 vl_Serial = static_cast<u32>(q[2]) << 16 | q[3];
  *pp_Result = {q[1], static_cast<u16>(vl_Serial >> 8)};
  q.erase(q.begin(), q.begin() + 4);
  return true;
}

void hostdsp_Queue(const std::vector<u16>& pp_Words) {
  const bool vl_WasEmpty = g_Dsp.a_Out.empty();
  g_Dsp.a_Out.insert(g_Dsp.a_Out.end(), pp_Words.begin(), pp_Words.end());
  if (vl_WasEmpty && !g_Dsp.a_Out.empty()) hostcpu_RaiseLine(HOSTDSP_RESULT_SOURCE);
}

u32 hostdsp_Waiting() { return static_cast<u32>(g_Dsp.a_Out.size()); }

std::vector<u16> hostdsp_Written() {
  std::vector<u16> v;
  v.swap(g_Dsp.a_Written);
  return v;
}

const std::vector<t_hostdsp_DataWrite>& hostdsp_DataWrites() { return g_Dsp.a_DataWrites; }

void hostdsp_HoldPort(u32 vp_Reads) { g_Dsp.v_Hold = vp_Reads; }

void hostdsp_FallSilent(u32 vp_Reads) { g_Dsp.v_Silent = vp_Reads; }

u32 hostdsp_StatusReads() { return g_Dsp.v_StatusReads; }
