// Virtual Um: the downlink of a network's virtual air interface as GSMTAP
// datagrams, with FCCH and SCH synthesised; see hostair.h.
#include <cstring>

#include "hostair.h"

namespace {

enum : u8 { GSMTAP_VERSION = 2, GSMTAP_UM = 1, HEADER_WORDS = 4, HEADER = 16 };
enum : u16 { FLAG_PCS = 0x8000, FLAG_UPLINK = 0x4000, CHANNEL = 0x3FFF };

enum : u32 { PDCH_T = 52, PTCCH_A = 12, PTCCH_B = 38, PTCCH_SPACING = 26, BURSTS = 4 };

s64 FloorDiv(s64 a, s64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The coding scheme of a PDCH block by its length (the scheme's spare
// bits in its last octet); 0 for another length.
u8 CodingScheme(size_t n) {
  // The four lengths differ (23, 34, 40, 54), so the length alone settles the scheme.
  for (u8 cs = 1; cs <= 4; ++cs)
    if (n == hostair_CsLength(cs)) return cs;
  return 0;
}

// Speech payloads vary in length, so Take asks for just one octet of them and queues them apart
// from the blocks.
bool Voice(u8 vp_Sub) { return vp_Sub == AIR_SUB_VOICE_F || vp_Sub == AIR_SUB_VOICE_H; }

bool PtcchFrame(u32 vp_Fn) { return vp_Fn % PDCH_T == PTCCH_A || vp_Fn % PDCH_T == PTCCH_B; }

// The burst of a block sent at vp_BlockFn that frame vp_Fn holds: 0..3,
// else 4. A PTCCH/D block and the SACCH of a traffic channel take four
// frames 26 apart (one a 26-multiframe).
u32 BurstOf(const t_air_VumBlock& b, u32 vp_Fn) {
  // The hyperframe is added first so that the unsigned difference can't go below zero: a block
  // sent two frames before the wrap has its burst 3 in frame 1.
  const u32 d = (vp_Fn + AIR_HYPERFRAME - b.v_Fn) % AIR_HYPERFRAME;
  if (b.v_Sub != AIR_SUB_PTCCH && b.v_Sub != AIR_SUB_SACCHTF && b.v_Sub != AIR_SUB_SACCHTH)
    return d < BURSTS ? d : BURSTS;
  // Frames in between belong to other channels, so only exact multiples of 26 count: a distance of
  // 52 is burst 2.
  return d % PTCCH_SPACING == 0 && d / PTCCH_SPACING < BURSTS ? d / PTCCH_SPACING : BURSTS;
}

u32 Wrap(s64 vp_Fn) {
  const s64 m = vp_Fn % AIR_HYPERFRAME;
  return static_cast<u32>(m < 0 ? m + AIR_HYPERFRAME : m);
}

}  // namespace

// Queued blocks and speech belong to the old carriers, so they go with them.
void VirtualUm::Configure(const std::vector<t_air_VumCarrier>& rp_Carriers) {
  a_Carriers = rp_Carriers;
  Clear();
}

// Empties the block ring, the speech queue and the drop counts. The read counters, the frame
// offset and v_Heard are left as they are.
void VirtualUm::Clear() {
  for (t_air_VumBlock& b : a_Blocks) b.v_Used = false;
  v_Next = 0;
  v_SpeechHead = v_SpeechCount = v_SpeechOverruns = 0;
  for (u32& d : a_Drops) d = 0;
}

// Hands out the oldest queued frame for the carrier and the timeslot nearest vp_Qb, and removes
// it. The frame number is not compared; the caller finds it in the result.
bool VirtualUm::TakeSpeech(u16 vp_Carrier, s64 vp_Qb, t_air_Speech* pp_Frame) {
  const s64 vl_Slot = FloorDiv(vp_Qb + AIR_QB_SLOT / 2, AIR_QB_SLOT);
  const u8 vl_Tn = static_cast<u8>(vl_Slot - FloorDiv(vl_Slot, 8) * 8);
  for (u32 i = 0; i < v_SpeechCount; ++i) {
    const u32 k = (v_SpeechHead + i) % VUM_SPEECH;
    if (a_Speech[k].v_Carrier != vp_Carrier || a_Speech[k].v_Tn != vl_Tn) continue;
    *pp_Frame = a_Speech[k];
    // Close the gap: the frames behind it move up.
    for (u32 j = i; j + 1 < v_SpeechCount; ++j)
      a_Speech[(v_SpeechHead + j) % VUM_SPEECH] = a_Speech[(v_SpeechHead + j + 1) % VUM_SPEECH];
    --v_SpeechCount;
    return true;
  }
  return false;
}

// The pointer leads into a_Carriers and holds until the next Configure. Receive also derives the
// cell number from it.
const t_air_VumCarrier* VirtualUm::Find(u16 vp_Carrier) const {
  for (const t_air_VumCarrier& c : a_Carriers)
    if (c.v_Carrier == vp_Carrier) return &c;
  return nullptr;
}

t_air_VumDrop VirtualUm::Take(const u8* p, size_t n) {
  t_air_VumDrop vl_Why = AIR_VUM_TAKEN;
  // The size test has to come first, because the tests after it read fields of the fixed header.
  // The header's own length, p[1] in words of 4 octets, is then checked together with the payload
  // it leaves.
  if (n < HEADER)
    vl_Why = AIR_VUM_SHORT;
  else if (p[0] != GSMTAP_VERSION)
    vl_Why = AIR_VUM_VERSION;
  else if (p[2] != GSMTAP_UM)
    vl_Why = AIR_VUM_TYPE;
  else if (p[1] < HEADER_WORDS || n < p[1] * 4u + (Voice(p[12]) ? 1u : u32{AIR_BLOCK}))
    vl_Why = AIR_VUM_SHORT;
  if (vl_Why != AIR_VUM_TAKEN) {
    ++a_Drops[vl_Why];
    return vl_Why;
  }
  const u16 vl_Channel = static_cast<u16>(p[4] << 8 | p[5]);
  // The datagram's PCS flag becomes the AIR_PCS mark that the configured carriers use; without it
  // the two bands' equal channel numbers would be confused.
  const u16 vl_Carrier = static_cast<u16>((vl_Channel & CHANNEL) | ((vl_Channel & FLAG_PCS) ? AIR_PCS : 0));
  if (vl_Channel & FLAG_UPLINK)
    vl_Why = AIR_VUM_UPLINK;
  else if (p[3] > 7 || !Find(vl_Carrier))
    vl_Why = AIR_VUM_CARRIER;
  if (vl_Why != AIR_VUM_TAKEN) {
    ++a_Drops[vl_Why];
    return vl_Why;
  }
  const size_t vl_Length = n - p[1] * 4u;
  // The frame number is sent with its high octet first and is brought into the hyperframe, which
  // BurstOf relies on.
  const u32 vl_Fn =
      (static_cast<u32>(p[8]) << 24 | static_cast<u32>(p[9]) << 16 | static_cast<u32>(p[10]) << 8 | p[11]) %
      AIR_HYPERFRAME;
  if (Voice(p[12])) {
    // A full queue gives up its oldest frame, so speech that is not fetched can't hold back newer
    // speech.
    if (v_SpeechCount == VUM_SPEECH) {
      v_SpeechHead = (v_SpeechHead + 1) % VUM_SPEECH;
      --v_SpeechCount;
      ++v_SpeechOverruns;
    }
    t_air_Speech& f = a_Speech[(v_SpeechHead + v_SpeechCount++) % VUM_SPEECH];
    f = {};
    f.v_Carrier = vl_Carrier;
    f.v_Tn = p[3];
    f.v_Fn = vl_Fn;
    f.v_Sub = p[12];
    f.v_Length = static_cast<u32>(vl_Length);
    std::memcpy(f.a_Data, p + p[1] * 4u, vl_Length < size_t{AIR_SPEECH_MAX} ? vl_Length : size_t{AIR_SPEECH_MAX});
    return AIR_VUM_TAKEN;
  }
  // Blocks of other channels get scheme 0 and a fixed length; a PDCH block of a length no scheme
  // has is dropped and counted.
  const u8 vl_Cs = p[12] == AIR_SUB_PDCH ? CodingScheme(vl_Length) : u8{0};
  if (p[12] == AIR_SUB_PDCH && vl_Cs == 0) {
    ++a_Drops[AIR_VUM_LENGTH];
    return AIR_VUM_LENGTH;
  }
  // The ring overwrites its oldest entry whether or not it was read. Receive never frees an entry,
  // since each of the four bursts reads the same block.
  t_air_VumBlock& b = a_Blocks[v_Next];
  v_Next = (v_Next + 1) % VUM_BLOCKS;
  b = {};
  b.v_Used = true;
  b.v_Carrier = vl_Carrier;
  b.v_Tn = p[3];
  b.v_Fn = vl_Fn;
  b.v_Sub = p[12];
  b.v_Cs = vl_Cs;
  b.v_Length = vl_Cs ? static_cast<u8>(vl_Length) : u8{AIR_BLOCK};
  // A PDCH datagram dated to frame 12 or 38 of the 52-multiframe can only be a PTCCH/D block, so
  // it is stored as one and BurstOf spreads it over frames 26 apart.
  if (vl_Cs && PtcchFrame(b.v_Fn)) {
    b.v_Sub = AIR_SUB_PTCCH;
    b.v_Cs = 1;
    b.v_Length = AIR_BLOCK;
  }
  std::memcpy(b.a_Block, p + p[1] * 4u, b.v_Length);
  return AIR_VUM_TAKEN;
}

u32 VirtualUm::Dropped(t_air_VumDrop vp_Why) const { return vp_Why < AIR_VUM_DROPS ? a_Drops[vp_Why] : 0; }

// While v_Heard is false, or on a carrier not configured, the result is noise with cell 0xFFFF. On
// a known carrier the time, frame, level and BSIC are filled in even when no block is found.
t_air_Rx VirtualUm::Receive(u16 vp_Carrier, s64 vp_Qb) {
  t_air_Rx r{};
  r.v_Kind = AIR_NOTHING;
  r.v_LevelDbm = AIR_NOISE_DBM;
  r.v_Cell = 0xFFFF;
  r.v_StartQb = vp_Qb;
  ++v_Reads;
  const t_air_VumCarrier* c = v_Heard ? Find(vp_Carrier) : nullptr;
  if (!c) return r;
  // The timeslot whose start is nearest, on the network's frame clock.
  const s64 vl_Slot = FloorDiv(vp_Qb + AIR_QB_SLOT / 2, AIR_QB_SLOT);
  const s64 vl_Frame = FloorDiv(vl_Slot, 8);
  r.v_Tn = static_cast<u8>(vl_Slot - vl_Frame * 8);
  r.v_Fn = Wrap(vl_Frame + v_FnOffset);
  r.v_StartQb = vl_Slot * AIR_QB_SLOT;
  r.v_LevelDbm = c->v_LevelDbm;
  r.v_Bsic = c->v_Bsic;
  r.v_Cell = static_cast<u16>(c - a_Carriers.data());
  const u8 t = static_cast<u8>(r.v_Fn % 51);
  // FCCH and SCH are made here from the frame number alone, without a datagram: frames 0, 10, 20,
  // 30 and 40 are FCCH, the one after each is SCH, and frame 50 is left out.
  if (r.v_Tn == 0 && t != 50 && t % 10 <= 1) {
    r.v_Kind = t % 10 == 0 ? AIR_FCCH : AIR_SCH;
    return r;
  }
  // A block sent whose four bursts hold this frame: decoded at its last.
  for (const t_air_VumBlock& b : a_Blocks) {
    if (!b.v_Used || b.v_Carrier != vp_Carrier || b.v_Tn != r.v_Tn) continue;
    // A block of frame 102 answers frames 102 to 105 as bursts 0 to 3; for any other frame the
    // search goes on.
    const u32 vl_Burst = BurstOf(b, r.v_Fn);
    if (vl_Burst >= BURSTS) continue;
    ++v_BlockReads;
    r.v_Kind = AIR_NORMAL;
    r.v_Burst = static_cast<u8>(vl_Burst);
    r.v_BlockFn = b.v_Fn;
    r.v_Sub = b.v_Sub;
    r.v_Cs = b.v_Cs;
    // The length is reported only with a coding scheme; for other channels it stays 0, though the
    // block is copied all the same.
    r.v_Length = b.v_Cs ? b.v_Length : u8{0};
    std::memcpy(r.a_Block, b.a_Block, b.v_Length);
    return r;
  }
  return r;
}
