// DSP stand-in, packet receive side; see hostdsppdch.h.
#include "hostdsppdch.h"

#include <cstring>

#include "hostdsp.h"
#include "hostdsp9int.h"
#include "hostdspptx.h"

namespace {

enum : u16 { RF_FAMILY = 0x11, RX_FAMILY = 0x01, RESULT_MSG = 0x8100, EVENT_MSG = 0xA002, DMA_EVENT = 0x0124 };
enum : u16 { USF_MAP = 0x1000, SNR_CELL = 8, FOI_RE = 1000, TOI_BIAS = 12, BFI_BAD = 0x0100 };
enum : u8 { POSITIONS = 8, BLOCKS = 4, BLOCK_QUEUE = 3, CONTROL_PAYLOAD = 0x40 };
enum : u32 { RX_WORDS = 11, RX_LAST_WORDS = 14, BLOCK_BYTES = 1 + AIR_PDCH_BLOCK, MAX_PENDING = 64 };
enum : size_t { KEPT = 1u << 16 };

// Jobs are buffered over two frames: hostdsp_PdchJob fills a_Lists[v_Pending], and the next
// hostdsp_PdchRun flips the index and works through that list while new jobs collect in the other.
struct t_Pdch {
  t_hostdsp9_Jobs<MAX_PENDING> a_Lists[2];  // handed over in this frame, running
  u8 v_Pending;                             // the list being handed over
  std::vector<t_hostdsp_PdchRx> a_Record;
};
t_Pdch g;

// The mask drops bit 12, so 0x8054 and 0x9054 (with a USF map) both match. At least four words are
// required because hostdsp_PdchUsfMap reads j[3].
bool RfJob(const u16* j, u32 n) { return n >= 4 && j[0] >> 8 == RF_FAMILY && (j[2] & 0xEFFF) == HOSTDSP_PDCH_RF; }
bool RxJob(const u16* j, u32 n) {
  return n >= 3 && j[0] >> 8 == RX_FAMILY && j[2] == HOSTDSP_PDCH_RX && (n == RX_WORDS || n == RX_LAST_WORDS);
}

// Gives the lowest set bit: map 0x04 is position 2. An empty map gives POSITIONS, which the caller
// must test before using the result as an index or a shift.
u8 Position(u16 vp_Map) {
  u8 p = 0;
  while (p < POSITIONS && !(vp_Map & (1u << p))) ++p;
  return p;
}

bool PdchBlock(const t_air_Rx& r) {
  return r.v_Cell != 0xFFFF && r.v_Kind == AIR_NORMAL && r.v_Sub == AIR_SUB_PDCH;
}

void Keep(const t_hostdsp_PdchRx& x) {
  // Dropping 65536 entries at once when 131072 are held makes the costly shift rare; the newest
  // 65536 stay.
  if (g.a_Record.size() >= 2 * KEPT)
    g.a_Record.erase(g.a_Record.begin(), g.a_Record.begin() + static_cast<std::ptrdiff_t>(KEPT));
  g.a_Record.push_back(x);
}

// The block of the last burst into BLK_adr; false when refused.
bool Transfer(const t_air_Rx& r, bool vp_Decoded, u32 vp_Address) {
  // The length is checked before the copy below, since b holds only the coding scheme octet and
  // AIR_PDCH_BLOCK octets.
  if (vp_Decoded && r.v_Length > AIR_PDCH_BLOCK) {
    hostdsp_Fault(HOSTDSP_FATAL_BLOCK);
    return false;
  }
  if (!hostdsp9_InRam(vp_Address, BLOCK_BYTES)) {
    hostdsp_Fault(HOSTDSP_FATAL_BLOCK);
    return false;
  }
  // The zeros fill the rest behind a short block, and form the whole area when nothing decoded, so
  // no octets of an earlier block remain at the address.
  u8 b[BLOCK_BYTES] = {};
  if (vp_Decoded) {
    b[0] = static_cast<u8>(r.v_Cs - 1);
    std::memcpy(b + 1, r.a_Block, r.v_Length);
  }
  std::memcpy(rtk_U32ToPtr<u8>(vp_Address), b, sizeof b);
  return true;
}

}  // namespace

bool hostdsp_PdchJob(const u16* j, u32 n) {
  if (!RfJob(j, n) && !RxJob(j, n)) return false;
  if (!g.a_Lists[g.v_Pending].Add(j, n)) hostdsp_Fault(HOSTDSP_FATAL_BLOCK);
  return true;
}

// Must run after hostdsp_PtxRun in the same frame: that call reads the USF map from the list still
// pending here and sets the positions given up, which this loop skips.
void hostdsp_PdchRun(u64 vp_Frame, s64 vp_FrameQb, Air* pp_Air, std::vector<u16>& o) {
  const t_hostdsp9_Jobs<MAX_PENDING>& vl_Running = g.a_Lists[g.v_Pending];
  // vl_Running was bound before the flip, so it still names the jobs of the last frame; the list
  // cleared is the one already run.
  g.v_Pending ^= 1;
  g.a_Lists[g.v_Pending].Clear();
  u16 vl_Carrier = 0xFFFF;
  s32 vl_Pulled = 0;
  u16 al_Bfi[BLOCKS] = {};
  u8 vl_Blocks = 0;
  u16 vl_BlockWord = 0;
  u16 al_Dma[2 * POSITIONS];
  u32 vl_Dma = 0;
  for (const t_hostdsp9_Job& j : vl_Running) {
    if (RfJob(j.data(), static_cast<u32>(j.size()))) {
      // A failed lookup clears the carrier, so the receive jobs that follow hear nothing instead
      // of using an earlier RF job's carrier.
      if (!hostdsp9_Carrier(j.data(), static_cast<u32>(j.size()), &vl_Carrier, &vl_Pulled)) vl_Carrier = 0xFFFF;
      continue;
    }
    const u8 p = Position(j[3] >> 8);
    if (p == POSITIONS || (hostdsp_PtxNotReceived() >> p & 1)) continue;
    const u8 vl_Burst = static_cast<u8>(j[10] & 3);
    const s64 vl_Window = vp_FrameQb + p * AIR_QB_SLOT;
    t_air_Rx r{};
    r.v_Cell = 0xFFFF;
    r.v_LevelDbm = AIR_NOISE_DBM;
    r.v_StartQb = vl_Window;
    if (pp_Air && vl_Carrier != 0xFFFF) r = pp_Air->Receive(vl_Carrier, vl_Window);
    const bool vl_Cell = r.v_Cell != 0xFFFF;
    const bool vl_Pdch = PdchBlock(r) && !r.v_BlockError;
    const s32 vl_Foi = vl_Cell ? r.v_FreqHz - vl_Pulled : 0;
    // Level and offset are scaled into 16-bit words: -80 dBm becomes -640, sent as 0xFD80, and an
    // offset of 869 Hz gives 1000. Without a reception the time word is just TOI_BIAS.
    o.insert(o.end(), {static_cast<u16>(RESULT_MSG | 10), j[1], HOSTDSP_PDCH_RX,
                       static_cast<u16>(static_cast<s16>(r.v_LevelDbm * 8)), static_cast<u16>(vl_Cell ? SNR_CELL : 0),
                       static_cast<u16>(r.v_StartQb - vl_Window + TOI_BIAS), FOI_RE,
                       static_cast<u16>(static_cast<s16>(vl_Foi * FOI_RE / 869)),
                       static_cast<u16>(vl_Pdch ? r.a_Block[0] & 7 : 0), 0});
    t_hostdsp_PdchRx x{vp_Frame, p, vl_Burst, r.v_Fn, r.v_Tn, false, 0};
    if (vl_Burst == 3 && j.size() == RX_LAST_WORDS) {
      // The high word gives only its low 11 bits: 0x0812 and 0x3456 make address 0x00123456.
      const u32 vl_Address = static_cast<u32>(j[11] & 0x07FF) << 16 | j[12];
      // The air's own burst index must also be 3, so a job out of step with the cell's block does
      // not decode. The range of v_Cs keeps the octet written by Transfer within 0..3.
      const bool vl_Decoded = vl_Pdch && r.v_Burst == 3 && r.v_Cs >= 1 && r.v_Cs <= 4;
      x.v_BlkAdr = vl_Address;
      if (vl_Blocks == 0) vl_BlockWord = static_cast<u16>((j[1] & 0xFFF0) | BLOCK_QUEUE);
      if (Transfer(r, vl_Decoded, vl_Address)) {
        x.v_Decoded = vl_Decoded;
        if (vl_Dma + 2 <= 2 * POSITIONS) {
          al_Dma[vl_Dma++] = EVENT_MSG;
          al_Dma[vl_Dma++] = DMA_EVENT;
        }
        if (vl_Decoded) {
          const bool vl_Control = (r.a_Block[0] & 0xC0) != 0;
          hostdsp9_Tap(vl_Carrier, r.v_Tn, r.v_BlockFn, vl_Control ? AIR_SUB_PACCH : AIR_SUB_PDCH, r.a_Block,
                       r.v_Length, r.v_LevelDbm);
        }
      }
      if (vl_Blocks < BLOCKS) al_Bfi[vl_Blocks] = vl_Decoded ? 0 : BFI_BAD;
      ++vl_Blocks;
    }
    Keep(x);
  }
  // Events are held back until here so that they follow all burst results and precede the block
  // result.
  o.insert(o.end(), al_Dma, al_Dma + vl_Dma);
  if (vl_Blocks == 0) return;
  o.insert(o.end(), {static_cast<u16>(RESULT_MSG | 11), vl_BlockWord, HOSTDSP_PDCH_RX});
  for (u16 b : al_Bfi) o.insert(o.end(), {0, b});
}

void hostdsp_PdchReset() { g = t_Pdch{}; }

// Looks at the pending list without flipping it, so it sees the right jobs only before
// hostdsp_PdchRun of that frame.
u8 hostdsp_PdchUsfMap() {
  for (const t_hostdsp9_Job& j : g.a_Lists[g.v_Pending])
    if (RfJob(j.data(), static_cast<u32>(j.size())) && (j[2] & USF_MAP)) return static_cast<u8>(j[3] >> 8);
  return 0;
}
const std::vector<t_hostdsp_PdchRx>& hostdsp_PdchReceptions() { return g.a_Record; }
