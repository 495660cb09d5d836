// DSP stand-in, packet transmit side; see hostdspptx.h.
#include "hostdspptx.h"

#include <cstring>

namespace {

enum : u16 { FAMILY = 0x31, STOP_JOB = 0x4104, STOP_SEL = 0xB444, RESULT_ALLOC = 0x8104 };
enum : u16 { KIND_DYNAMIC = 0x0200, KIND_AS_ASKED = 0x0400 };
enum : u8 { POSITIONS = 8, NO_USF = 0xFF, PCCCH_MODE = 16 };
// GSMTAP sub-types of PDCH blocks: PACCH, PDTCH.
enum : u8 { SUB_PACCH = 11, SUB_PDTCH = 13 };
enum : u32 { MAX_PENDING = 4 };
enum : size_t { KEPT = 1u << 16 };

struct t_Ptx {
  u16 v_Mode;
  u8 a_Usf[POSITIONS];
  u8 v_Blocks;                // blocks one USF match grants
  u8 a_GrantLeft[POSITIONS];  // periods still granted by an earlier match
  std::vector<std::vector<u16>> a_Pending;  // allocations handed over this frame
  std::vector<std::vector<u16>> a_Running;
  std::vector<t_hostdsp_Alloc> a_Record;
};
t_Ptx g;

void ClearMode() {
  g.v_Mode = 0;
  std::memset(g.a_Usf, NO_USF, sizeof g.a_Usf);
  std::memset(g.a_GrantLeft, 0, sizeof g.a_GrantLeft);
  g.v_Blocks = 1;
}

// A start: the mode, the granularity (3 x g + 1) and the USF pairs.
void Start(const u16* j, u32 n) {
  if (n < 7) return;
  ClearMode();
  g.v_Mode = j[3];
  g.v_Blocks = j[5] == 4 ? 4 : 1;
  const u32 vl_Pairs = j[6];
  for (u32 i = 0; i < vl_Pairs && 8 + 2 * i < n; ++i) {
    const u16 vl_Usf = j[7 + 2 * i], vl_Mask = j[8 + 2 * i];
    for (u8 p = 0; p < POSITIONS; ++p)
      if (vl_Mask & (1u << p)) g.a_Usf[p] = static_cast<u8>(vl_Usf & 7);
  }
}

bool PdchBlock(const t_air_Rx& r) {
  return r.v_Cell != 0xFFFF && r.v_Kind == AIR_NORMAL && (r.v_Sub == SUB_PDTCH || r.v_Sub == SUB_PACCH);
}

// The USF of the downlink block that ended on position p before frame F:
// its last burst in F - 1, or in F - 2 across a PTCCH or idle frame.
u8 DownlinkUsf(const t_hostdsp_PtxFrame& f, u8 p) {
  if (!f.p_Air || f.v_Carrier == 0xFFFF) return NO_USF;
  for (s64 d = 1; d <= 2; ++d) {
    const t_air_Rx r = f.p_Air->Receive(f.v_Carrier, f.v_FrameQb - d * AIR_QB_FRAME + p * AIR_QB_SLOT);
    if (!PdchBlock(r)) continue;
    if (r.v_Burst != 3) return NO_USF;
    return r.v_BlockError ? NO_USF : static_cast<u8>(r.a_Block[0] & 7);
  }
  return NO_USF;
}

void Allocate(const t_hostdsp_PtxFrame& f, const std::vector<u16>& j, std::vector<u16>& o) {
  const u32 vl_Entries = j[3] & 0xFF;
  const u8 vl_Receive = static_cast<u8>(j[3] >> 8);
  u8 vl_Asked = 0, vl_Granted = 0;
  for (u32 i = 0; i < vl_Entries; ++i) {
    const u16 w = j[4 + 3 * i];
    const u8 vl_Bit = static_cast<u8>(w);
    u8 p = 0;
    while (p < POSITIONS && !(vl_Bit & (1u << p))) ++p;
    if (p == POSITIONS) continue;
    bool vl_Send = false;
    if (w & KIND_AS_ASKED) {
      vl_Send = true;
    } else if (w & KIND_DYNAMIC) {
      const u8 u = g.a_Usf[p];
      if (u != NO_USF && DownlinkUsf(f, p) == u) {
        g.a_GrantLeft[p] = static_cast<u8>(g.v_Blocks - 1);
        vl_Send = true;
      } else if (g.a_GrantLeft[p] > 0) {
        --g.a_GrantLeft[p];
        vl_Send = true;
      }
    }
    if (w & (KIND_AS_ASKED | KIND_DYNAMIC)) vl_Asked = static_cast<u8>(vl_Asked | 1u << p);
    if (vl_Send) vl_Granted = static_cast<u8>(vl_Granted | 1u << p);
  }
  o.insert(o.end(), {RESULT_ALLOC, j[1], HOSTDSP_PTX_ALLOC, static_cast<u16>(vl_Granted | vl_Receive << 8)});
  if (g.a_Record.size() >= 2 * KEPT)
    g.a_Record.erase(g.a_Record.begin(), g.a_Record.begin() + static_cast<std::ptrdiff_t>(KEPT));
  g.a_Record.push_back({f.v_Frame, vl_Asked, vl_Receive, vl_Granted});
}

}  // namespace

u16 hostdsp_PtxMode() { return g.v_Mode; }
u8 hostdsp_PtxUsf(u8 p) { return p < POSITIONS ? g.a_Usf[p] : NO_USF; }
const std::vector<t_hostdsp_Alloc>& hostdsp_PtxAllocations() { return g.a_Record; }

bool hostdsp_PtxJob(const u16* j, u32 n) {
  if (n >= 4 && j[0] == STOP_JOB && j[2] == STOP_SEL && j[3] == 2) {
    ClearMode();
    return true;
  }
  if (n < 3 || j[0] >> 8 != FAMILY) return false;
  switch (j[2]) {
    case HOSTDSP_PTX_START:
    case HOSTDSP_PTX_PCCCH: Start(j, n); return true;
    case HOSTDSP_PTX_ALLOC:
      // The port side checked the layout: 4 + 3 x entries words.
      if (n >= 4 && n == 4u + 3u * (j[3] & 0xFF)) {
        if (g.a_Pending.size() >= MAX_PENDING) g.a_Pending.erase(g.a_Pending.begin());
        g.a_Pending.emplace_back(j, j + n);
      }
      return true;
    default: return false;  // ramp, control, the time base's move
  }
}

void hostdsp_PtxRun(const t_hostdsp_PtxFrame& f, std::vector<u16>& o) {
  g.a_Running.swap(g.a_Pending);
  g.a_Pending.clear();
  for (const std::vector<u16>& j : g.a_Running) Allocate(f, j, o);
  g.a_Running.clear();
}

void hostdsp_PtxReset() {
  g = t_Ptx{};
  ClearMode();
}
