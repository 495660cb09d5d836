// DSP stand-in, packet transmit side; see hostdspptx.h.
#include "hostdspptx.h"

#include <cstring>

#include "hostdsp.h"
#include "hostdsp9int.h"
#include "hostdsppdch.h"

namespace {

enum : u16 { FAMILY = 0x31, STOP_JOB = 0x4104, STOP_SEL = 0xB444, RESULT_ALLOC = 0x8104 };
enum : u16 { TX_FAMILY = 0x11, TX_GPRS = 0x6078, TX_USF = 0x1000, RESULT_TX = 0x8107 };
enum : u16 { KIND_DYNAMIC = 0x0200, KIND_AS_ASKED = 0x0400, RACH_MARK = 0xFFFF, RACH_11 = 0x4000 };
enum : u8 { POSITIONS = 8, NO_USF = 0xFF, TX_WORDS = 4, TX_AHEAD = 3 };
// GSMTAP sub-types of PDCH blocks: PACCH, PDTCH.
enum : u8 { SUB_PACCH = 11, SUB_PDTCH = 13 };
enum : u32 { MAX_PENDING = 8, HEAD = 3, RACH_BYTES = 8 };
enum : size_t { KEPT = 1u << 16 };
// Octets of an uplink block by coding scheme 1..4, the last one's spare
// bits included.
constexpr u8 kLength[4] = {23, 34, 40, 54};

// What a granted position sends in the block period.
struct t_Send {
  u8 v_Position;
  bool v_Access;
  bool v_Access11;
  u16 v_Word;  // the block's BSN field, for the transmit result
  t_hostdsp_PtxBlock s_Block;
};

struct t_Ptx {
  u16 v_Mode;
  bool v_Pccch;  // started by the full-PCCCH start
  u8 a_Usf[POSITIONS];
  u8 v_Blocks;                // blocks one USF match grants
  u8 a_GrantLeft[POSITIONS];  // periods still granted by an earlier match
  t_hostdsp9_Jobs<MAX_PENDING> a_Lists[2];  // allocations and transmit jobs handed over this frame, running
  u8 v_Pending;                             // the list being handed over
  std::vector<t_hostdsp_Alloc> a_Record;
  t_Send a_Send[POSITIONS];
  u8 v_Sends;
  u8 v_NotReceived;  // receive positions given up for this period's transmissions
  u16 v_PendingCarrier;  // of the radio jobs handed over this frame
  u16 v_Carrier;
  std::vector<t_hostdsp_PtxBurst> a_Bursts;
};
t_Ptx g;

void ClearMode() {
  g.v_Mode = 0;
  g.v_Pccch = false;
  std::memset(g.a_Usf, NO_USF, sizeof g.a_Usf);
  std::memset(g.a_GrantLeft, 0, sizeof g.a_GrantLeft);
  g.v_Blocks = 1;
  g.v_Sends = 0;
  g.v_NotReceived = 0;
}

template <typename T>
void Keep(std::vector<T>& v, const T& x) {
  if (v.size() >= 2 * KEPT) v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(KEPT));
  v.push_back(x);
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

bool TxJob(const u16* j, u32 n) {
  return n >= 8 && j[0] >> 8 == TX_FAMILY && (j[2] & ~TX_USF) == TX_GPRS;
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

// What the entry's address holds: the access-burst descriptor {0xFFFF,
// kind, BSIC, data}, or a block {BSN word, coding scheme 0..3, octets}.
// False (and the fatal message) for an area outside the program's storage
// or a coding scheme above 3.
bool Load(u32 vp_Address, t_Send* s) {
  if (!hostdsp9_InRam(vp_Address, RACH_BYTES)) {
    hostdsp_Fault(HOSTDSP_FATAL_TX_BLOCK);
    return false;
  }
  const u8* b = rtk_U32ToPtr<const u8>(vp_Address);
  u16 w[4];
  std::memcpy(w, b, sizeof w);
  if (w[0] == RACH_MARK) {
    s->v_Access = true;
    s->v_Access11 = (w[1] & RACH_11) != 0;
    s->v_Word = 0;
    s->s_Block.v_Length = 2;
    s->s_Block.a_Data[0] = static_cast<u8>(w[3] >> 8 & (s->v_Access11 ? 7 : 0));
    s->s_Block.a_Data[1] = static_cast<u8>(w[3]);
    return true;
  }
  const u8 vl_Cs = b[2];
  if (vl_Cs > 3 || !hostdsp9_InRam(vp_Address, HEAD + kLength[vl_Cs & 3])) {
    hostdsp_Fault(HOSTDSP_FATAL_TX_BLOCK);
    return false;
  }
  s->v_Access = s->v_Access11 = false;
  s->v_Word = w[0];
  s->s_Block.v_Cs = static_cast<u8>(vl_Cs + 1);
  s->s_Block.v_Length = kLength[vl_Cs];
  std::memcpy(s->s_Block.a_Data, b + HEAD, s->s_Block.v_Length);
  return true;
}

void Allocate(const t_hostdsp_PtxFrame& f, const t_hostdsp9_Job& j, std::vector<u16>& o) {
  const u32 vl_Entries = j[3] & 0xFF;
  const u8 vl_Receive = static_cast<u8>(j[3] >> 8);
  u8 vl_Asked = 0, vl_Granted = 0;
  g.v_Sends = 0;
  g.v_NotReceived = 0;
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
    if (!vl_Send) continue;
    vl_Granted = static_cast<u8>(vl_Granted | 1u << p);
    t_Send& s = g.a_Send[g.v_Sends];
    s = {};
    s.v_Position = p;
    const u32 vl_Address = static_cast<u32>(j[5 + 3 * i] & 0x1FFF) << 16 | j[6 + 3 * i];
    if (g.v_Sends < TX_WORDS && Load(vl_Address, &s)) ++g.v_Sends;
  }
  // Receptions where a granted burst goes out, and in the slot before it.
  if (!g.v_Pccch)
    for (u8 p = 0; p < POSITIONS; ++p)
      if (vl_Granted >> p & 1) g.v_NotReceived = static_cast<u8>(g.v_NotReceived | (0x3u << (p + TX_AHEAD - 1)));
  const u8 vl_Received = static_cast<u8>((vl_Receive | hostdsp_PdchUsfMap()) & ~g.v_NotReceived);
  o.insert(o.end(), {RESULT_ALLOC, j[1], HOSTDSP_PTX_ALLOC, static_cast<u16>(vl_Granted | vl_Received << 8)});
  Keep(g.a_Record, t_hostdsp_Alloc{f.v_Frame, vl_Asked, vl_Receive, vl_Granted, vl_Received});
}

// One burst of the block period on each granted position, three slots
// after its receive position, earlier by the timing advance; burst 0
// answers with the sent blocks' BSN words when anything is granted.
void Transmit(const t_hostdsp_PtxFrame& f, const t_hostdsp9_Job& j, std::vector<u16>& o) {
  const u32 u = (j[2] & TX_USF) ? 1 : 0;
  if (j.size() < 7 + u) return;
  const u8 vl_Burst = static_cast<u8>(j[5 + u] & 3);
  const u8 vl_Ta = static_cast<u8>(j[6 + u] & 0x3F);
  u16 vl_Carrier = f.v_Carrier;
  s32 vl_Pulled = 0;
  if (!hostdsp9_Carrier(j.data(), static_cast<u32>(j.size()), &vl_Carrier, &vl_Pulled)) vl_Carrier = f.v_Carrier;
  u16 al_Words[TX_WORDS] = {};
  for (u8 k = 0; k < g.v_Sends; ++k) {
    const t_Send& s = g.a_Send[k];
    al_Words[k] = s.v_Word;
    t_air_Tx x{};
    x.v_Carrier = vl_Carrier;
    x.v_StartQb = f.v_FrameQb + (s.v_Position + TX_AHEAD) * AIR_QB_SLOT - 4 * s64{vl_Ta};
    x.v_Access = s.v_Access;
    x.v_Access11 = s.v_Access11;
    x.v_Burst = vl_Burst;
    x.v_Length = s.s_Block.v_Length;
    std::memcpy(x.a_Data, s.s_Block.a_Data, s.s_Block.v_Length);
    Keep(g.a_Bursts, t_hostdsp_PtxBurst{f.v_Frame, s.v_Position, vl_Burst, vl_Carrier, s.v_Access, s.v_Word, s.s_Block, vl_Ta});
    if (f.p_Air && vl_Carrier != 0xFFFF) f.p_Air->Transmit(x);
  }
  if (vl_Burst != 0 || g.v_Sends == 0) return;
  o.insert(o.end(), {RESULT_TX, j[1], j[2]});
  o.insert(o.end(), al_Words, al_Words + TX_WORDS);
}

}  // namespace

u16 hostdsp_PtxMode() { return g.v_Mode; }
u8 hostdsp_PtxNotReceived() { return g.v_NotReceived; }
u8 hostdsp_PtxUsf(u8 p) { return p < POSITIONS ? g.a_Usf[p] : NO_USF; }
const std::vector<t_hostdsp_Alloc>& hostdsp_PtxAllocations() { return g.a_Record; }
const std::vector<t_hostdsp_PtxBurst>& hostdsp_PtxBursts() { return g.a_Bursts; }

bool hostdsp_PtxJob(const u16* j, u32 n) {
  // The PDCH's carrier, from the RF words of a GPRS receive or transmit job.
  s32 vl_Pulled;
  if (n >= 3 && j[0] >> 8 == TX_FAMILY) (void)hostdsp9_Carrier(j, n, &g.v_PendingCarrier, &vl_Pulled);
  if (n >= 4 && j[0] == STOP_JOB && j[2] == STOP_SEL && j[3] == 2) {
    ClearMode();
    return true;
  }
  if (TxJob(j, n)) {
    if (!g.a_Lists[g.v_Pending].Add(j, n)) hostdsp_Fault(HOSTDSP_FATAL_TX_BLOCK);
    return true;
  }
  if (n < 3 || j[0] >> 8 != FAMILY) return false;
  switch (j[2]) {
    case HOSTDSP_PTX_START:
    case HOSTDSP_PTX_PCCCH:
      Start(j, n);
      g.v_Pccch = j[2] == HOSTDSP_PTX_PCCCH;
      return true;
    case HOSTDSP_PTX_ALLOC:
      // The port side checked the layout: 4 + 3 x entries words.
      if (n >= 4 && n == 4u + 3u * (j[3] & 0xFF) && !g.a_Lists[g.v_Pending].Add(j, n))
        hostdsp_Fault(HOSTDSP_FATAL_TX_BLOCK);
      return true;
    default: return false;  // ramp, control, the time base's move
  }
}

void hostdsp_PtxRun(const t_hostdsp_PtxFrame& rp_Frame, std::vector<u16>& o) {
  const t_hostdsp9_Jobs<MAX_PENDING>& vl_Running = g.a_Lists[g.v_Pending];
  g.v_Pending ^= 1;
  g.a_Lists[g.v_Pending].Clear();
  g.v_Carrier = g.v_PendingCarrier;
  g.v_PendingCarrier = 0xFFFF;
  t_hostdsp_PtxFrame f = rp_Frame;
  if (f.v_Carrier == 0xFFFF) f.v_Carrier = g.v_Carrier;
  // The period's allocation before its first burst.
  for (const t_hostdsp9_Job& j : vl_Running)
    if (!TxJob(j.data(), static_cast<u32>(j.size()))) Allocate(f, j, o);
  for (const t_hostdsp9_Job& j : vl_Running)
    if (TxJob(j.data(), static_cast<u32>(j.size()))) Transmit(f, j, o);
}

void hostdsp_PtxReset() {
  g = t_Ptx{};
  g.v_PendingCarrier = g.v_Carrier = 0xFFFF;
  ClearMode();
}
