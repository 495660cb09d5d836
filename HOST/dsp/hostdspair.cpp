// DSP stand-in, radio side; see hostdspair.h.
#include "hostdspair.h"

#include <cstring>

#include "hostcpu.h"
#include "hostdsp.h"
#include "hostdspptx.h"
#include "hostdsp9int.h"
#include "hostdsppdch.h"

namespace {

enum : u16 { POWER = 0x402C, INTERF = 0x4034, DC = 0x4028, FREQ = 0x4024, FCH = 0x4044, FCH_CONT = 0x4048,
             FCH_STOP = 0x404C, SCH = 0x4040, NB = 0x4038, NB_CMI = 0x403C, TOI_JOB = 0x3105, TOI_PROC = 0x800C,
             DRX_JOB = 0x0104, ENCODE_JOB = 0x010F, ENCODE_SEL = 0x005C, TX_NB = 0x606C, FACCH_JOB = 0x0113,
             MEM_WRITE = 0x00BC, FACCH_AT = 0xB0CF, TCH_START = 0x410B, TCH_STOP = 0x4106, TCH_DATA_STOP = 0x4104,
             TCH_SPEECH = 0xB440, TCH_DATA = 0xB441, TCH_IND = 0x1003 };
// A feature download (the full-rate data channel's start): its data hold
// the buffers' addresses and the feature behind the trigger words.
enum : u16 { DOWNLOAD = 0x410A, DOWNLOAD_AT = 0xB43E, DOWNLOAD_PARAMS = 5 };
// Access bursts with 11 bits of data, short and long form; the GPRS normal burst.
enum : u16 { TX_AB11 = 0x6068, TX_AB11_LONG = 0x6074, TX_GPRS = 0x6078, TX_COND = 0x1000 };
// The decoding reception of packet idle's PCCCH (layout of NB_CMI).
enum : u16 { NB_IDLE52 = 0x40CC };
enum : u16 { RADIO = 0x11, SNR_CELL = 8, FOI_RE = 1000 };
enum : u16 { CW_BURST_SHIFT = 3, CW_DECODE = 0x20, CW_COMPARE = 0x40, CW_DTX = 0x100, CW_TAF = 0x200,
             CW_SCH_IMMEDIATE = 0x2000, CW_ERP = 0x4000 };
enum : u16 { RESULT_MSG = 0x8100, INDICATION_MSG = 0xC000 };
enum : u16 { ADC_HIGH = 0x04A0, ADC_LOW = 0x0009, ADZ_HIGH = 0x06A0, ADZ_LOW = 0x0009 };
enum : u8 { ADE_FIELD = 5, BURST_CHANNEL = 4 };
enum : u8 { SUB_TCH_F = 9, SUB_TCH_H = 10 };  // GSMTAP sub-types of the FACCH blocks
enum : u16 { CODEC_HALF = 4, CODEC_HALF_DATA = 5 };
constexpr u64 kFrameNs = 60000000ull / 13ull;
enum : u64 { RESULT_LEAD_NS = 20000 };
enum : size_t { JOBS_KEPT = 1u << 16 };

struct t_Job {
  std::vector<u16> w;  // empty: where the frame's GPRS receive positions stand in the list
};
struct t_Search {
  bool v_Active;
  s64 v_Origin;  // qb of the start of the search's first frame
  s64 v_From;    // scanned up to here
  u16 v_Carrier;
  bool v_Immediate;
  u16 v_JobWord;
  u16 v_ProcId;
  bool v_SchNext;  // an SCH result is due in the next frame
  s64 v_SchAt;
};

struct t_Sending {
  bool v_Valid;
  u8 a_Block[AIR_BLOCK];
  bool v_Speech;  // a speech frame in the block's place
  u8 v_Length;
  u8 a_Speech[1 + HOSTDSP_FR_FRAME];
};

// What the DC-offset job reports.
u16 ga_DcOffset[4];
// Programmed power per timeslot (8 x dBm), in place of the air's level.
s16 ga_SlotPower[8];
u8 gv_SlotPowerSet;  // bit n: slot n programmed
s16 ga_SlotInterference[8];
u8 gv_SlotInterferenceSet;

// The timeslot a job's start (qb in the frame) falls in.
u8 SlotOf(s16 vp_Start) { return static_cast<u8>((vp_Start % 5000 + 5000) % 5000 / 625); }

struct t_Radio {
  Air* p_Air;
  u64 v_Frame;
  bool v_FrameKnown;
  s32 v_Shift;
  std::vector<t_Job> a_Pending;  // handed over in this frame
  std::vector<t_Job> a_Running;  // running in this frame
  bool v_PdchPlaced;             // the receive positions' place is in a_Pending
  std::vector<u16> a_Results;    // words for the port at the frame's end
  std::vector<t_hostdsp_RadioJob> a_Record;
  t_Search s_Search;
  bool v_Drx;
  u16 v_EarlyCarrier;
  u32 v_EarlyBlock;
  bool v_EarlyDone;
  u32 v_EndEvent;
  t_hostdsp_Tap p_Tap;
  u8 a_Uplink[AIR_BLOCK];  // the last block handed to the encoder
  // Blocks waiting for their first burst (CCH encoder, FACCH encoder), and
  // the blocks whose bursts are going out on the control and traffic sides.
  bool v_CchFresh;
  u8 a_Facch[AIR_BLOCK];
  bool v_FacchFresh;
  t_Sending s_Cch;
  t_Sending s_Tch;
  bool v_Tch;        // a traffic channel runs
  bool v_Half;       // on a TCH/H sub-channel (codec 4 or 5)
  u16 v_TchJobWord;  // its start job's word
  bool v_CmiFrame;   // this frame receives into the control buffer (SACCH)
  // A data traffic channel: its feature and the firmware's two 50-octet
  // frame buffers, from the start job.
  u8 v_DataFeature;
  u32 v_DataTx, v_DataRx;
  t_hostdsp_DataPeer p_DataPeer;
  u16 v_AfcCentre = HOSTDSP_AFC_CENTRE;
  u16 a_AfcStep[4];
};
t_Radio g;

s64 FrameQb(u64 vp_Frame) { return static_cast<s64>(vp_Frame) * AIR_QB_FRAME + g.v_Shift; }

// The carrier and AFC value of the job's RF block: R21 (channel in bits
// 6-15, PCS in bit 16) and R22 behind it (AFC value in bits 6-18), each as
// two words.
bool Carrier(const u16* j, size_t n, u16* pp_Carrier, u16* pp_Afc) {
  for (size_t i = 3; i + 3 < n; ++i)
    if ((j[i] & 0xFFFE) == 0x0060 && (j[i + 1] & 0x3F) == 0x21 && (j[i + 2] & 0xFFF8) == 0x0060 &&
        (j[i + 3] & 0x3F) == 0x22) {
      *pp_Carrier = static_cast<u16>((j[i + 1] >> 6) | ((j[i] & 1) ? AIR_PCS : 0));
      *pp_Afc = static_cast<u16>((j[i + 2] & 7) << 10 | j[i + 3] >> 6);
      return true;
    }
  return false;
}
bool Carrier(const std::vector<u16>& j, u16* pp_Carrier, u16* pp_Afc) {
  return Carrier(j.data(), j.size(), pp_Carrier, pp_Afc);
}

// Band of a carrier as the calibration counts them: GSM, DCS, PCS, GSM 850.
u8 BandOf(u16 vp_Carrier) {
  if (vp_Carrier & AIR_PCS) return 2;
  if (vp_Carrier >= 512 && vp_Carrier <= 885) return 1;
  if (vp_Carrier >= 128 && vp_Carrier <= 251) return 3;
  return 0;
}

// Hz the crystal has been pulled by the AFC value on this carrier.
s32 PulledHz(u16 vp_Carrier, u16 vp_Afc) {
  const u16 vl_Step = g.a_AfcStep[BandOf(vp_Carrier)];
  if (vl_Step == 0) return 0;
  return (static_cast<s32>(vp_Afc) - g.v_AfcCentre) * 65536 / vl_Step;
}

// The word of the job's window start, and the offset the builder gave it.
bool StartOf(u16 vp_Proc, const std::vector<u16>& j, s16* pp_Start) {
  u32 at;
  s32 d = 0;
  switch (vp_Proc) {
    case POWER:
    case FREQ: at = 8; break;
    case INTERF: at = 9; break;
    case DC: at = 7; break;
    case FCH: at = 12; break;
    case FCH_CONT:
    case FCH_STOP:
      at = 3;
      d = -344;
      break;
    case SCH:
      at = 7;
      d = 34;
      break;
    case NB: at = 12; break;
    case NB_CMI:
    case NB_IDLE52: at = 13; break;
    default: return false;
  }
  if (at >= j.size()) return false;
  // A 14-bit field: the builders keep Start - 34 and the like to 14 bits.
  s32 v = j[at] & 0x3FFF;
  if (v >= 0x2000) v -= 0x4000;
  *pp_Start = static_cast<s16>(v + d);
  return true;
}

t_air_Rx Receive(u16 vp_Carrier, s64 vp_Qb) {
  if (g.p_Air) return g.p_Air->Receive(vp_Carrier, vp_Qb);
  t_air_Rx r{};
  r.v_LevelDbm = AIR_NOISE_DBM;
  r.v_Cell = 0xFFFF;
  r.v_StartQb = vp_Qb;
  return r;
}

void Post(u16 vp_JobWord, u16 vp_Proc, std::initializer_list<u16> pp_Data, const u16* pp_More = nullptr,
          u32 vp_More = 0, u16 vp_Type = RESULT_MSG) {
  std::vector<u16>& o = g.a_Results;
  o.push_back(static_cast<u16>(vp_Type | (3 + pp_Data.size() + vp_More)));
  o.push_back(vp_JobWord);
  o.push_back(vp_Proc);
  o.insert(o.end(), pp_Data.begin(), pp_Data.end());
  if (pp_More) o.insert(o.end(), pp_More, pp_More + vp_More);
}

u16 Level8(const t_air_Rx& r) { return static_cast<u16>(static_cast<s16>(r.v_LevelDbm * 8)); }
u16 Snr(const t_air_Rx& r) { return r.v_Cell == 0xFFFF ? 0 : SNR_CELL; }
// The frequency error of the burst: the cell's offset less the AFC's pull.
s32 FoiHz(const t_air_Rx& r, s32 vp_Pulled) { return r.v_Cell == 0xFFFF ? 0 : r.v_FreqHz - vp_Pulled; }
u16 FoiIm(s32 vp_Hz) { return static_cast<u16>(static_cast<s16>(vp_Hz * FOI_RE / 869)); }

// SCH data words as the SCH reader takes them apart.
void SchData(u8 vp_Bsic, u32 vp_Fn, u16* d) {
  const u32 t1 = vp_Fn / (26 * 51), t2 = vp_Fn % 26, t3 = vp_Fn % 51, t3p = (t3 - 1) / 10;
  d[0] = static_cast<u16>(((t1 >> 1) & 0xFF) << 8 | (vp_Bsic & 0x3F) << 2 | ((t1 >> 9) & 3));
  d[1] = static_cast<u16>((t1 & 1) << 7 | t2 << 2 | ((t3p >> 1) & 3) | (t3p & 1) << 8);
}

t_hostdsp_RadioJob& Record(u16 vp_Proc, const std::vector<u16>& j, u16 vp_Carrier, s16 vp_Start, u8 vp_Burst,
                           const t_air_Rx& r, bool vp_Tx) {
  if (g.a_Record.size() >= 2 * JOBS_KEPT)
    g.a_Record.erase(g.a_Record.begin(), g.a_Record.begin() + static_cast<std::ptrdiff_t>(JOBS_KEPT));
  g.a_Record.push_back({g.v_Frame, vp_Proc, j[1], vp_Carrier, vp_Start, vp_Burst, r.v_Cell, r.v_Fn, r.v_Tn,
                        r.v_Kind, vp_Tx, 0, {}});
  return g.a_Record.back();
}

// A transmit job: access burst (its data word; one word more when its
// procedure has bit 12) or normal burst (control word at word 5, the block
// last handed to the encoder), with the transmit start word. Each goes on
// the air: an access burst with its data word; a normal burst with the
// block whose first burst started it (a block encoded before burst 0; on a
// running traffic channel, outside the control frames, the FACCH block, or
// nothing for speech). The first burst of a traffic block is answered with
// the uplink report {Txen}: 0 when DTX kept it off the air.
void Transmit(u16 vp_Proc, const std::vector<u16>& j, u16 vp_Carrier) {
  t_air_Rx r{};
  r.v_Cell = 0xFFFF;
  const bool vl_Normal = vp_Proc == TX_NB;
  const u32 c = (vp_Proc >> 12) & 1;
  const u32 vl_StartAt = vl_Normal ? 8 : 6 + c;
  const u16 cw = vl_Normal && j.size() > 5 ? j[5] : 0;
  const u8 vl_Burst = static_cast<u8>((cw >> CW_BURST_SHIFT) & 3);
  const s16 vl_Start = vl_StartAt < j.size() ? static_cast<s16>(j[vl_StartAt] & 0x3FFF) : 0;
  t_hostdsp_RadioJob& t = Record(vp_Proc, j, vp_Carrier, vl_Start, vl_Burst, r, true);
  t_air_Tx x{};
  x.v_Carrier = vp_Carrier;
  x.v_StartQb = FrameQb(g.v_Frame) + vl_Start;
  if (vl_Normal) {
    std::memcpy(t.a_Data, g.a_Uplink, AIR_BLOCK);
    t.v_DataLength = AIR_BLOCK;
    const bool vl_Traffic = g.v_Tch && !g.v_CmiFrame;
    t_Sending& s = vl_Traffic ? g.s_Tch : g.s_Cch;
    if (vl_Burst == 0) {
      bool& vl_Fresh = vl_Traffic ? g.v_FacchFresh : g.v_CchFresh;
      s.v_Valid = vl_Fresh;
      s.v_Speech = false;
      if (vl_Fresh) std::memcpy(s.a_Block, vl_Traffic ? g.a_Facch : g.a_Uplink, AIR_BLOCK);
      vl_Fresh = false;
      // A traffic block without FACCH carries the speech frame; DTX keeps a
      // silent microphone's off the air.
      u8 vl_Type = 0;
      if (vl_Traffic && !s.v_Valid && !((cw & CW_DTX) && hostdsp9_MicSilent()) &&
          hostdsp9_SpeechUplink(&vl_Type, s.a_Speech + 1, &s.v_Length)) {
        s.a_Speech[0] = vl_Type;
        ++s.v_Length;
        s.v_Speech = true;
      }
      if (vl_Traffic) Post(j[1], vp_Proc, {static_cast<u16>(s.v_Valid || s.v_Speech || !(cw & CW_DTX) ? 1 : 0)});
    }
    if (s.v_Speech) {
      // The frame goes once, with the block's first burst.
      if (vl_Burst != 0) return;
      x.v_Burst = 0;
      x.v_Speech = true;
      x.v_Length = s.v_Length;
      std::memcpy(x.a_Data, s.a_Speech, s.v_Length);
      if (g.p_Air) g.p_Air->Transmit(x);
      return;
    }
    if (!s.v_Valid) {
      // No block behind it (a factory test's burst): the burst alone to the
      // copy, in the slot it belongs to (a timing advance starts it up to
      // 252 qb early).
      if (!vl_Traffic)
        hostair_PcapBurst(vp_Carrier, static_cast<u8>((vl_Start + AIR_QB_SLOT / 2) / AIR_QB_SLOT % 8),
                          static_cast<u32>(g.v_Frame % AIR_HYPERFRAME), hostcpu_Now());
      return;
    }
    x.v_Burst = vl_Burst;
    x.v_Length = AIR_BLOCK;
    std::memcpy(x.a_Data, s.a_Block, AIR_BLOCK);
  } else {
    if (4 + c >= j.size()) return;
    const u16 vl_Form = static_cast<u16>(vp_Proc & ~TX_COND);
    x.v_Access11 = vl_Form == TX_AB11 || vl_Form == TX_AB11_LONG;
    t.a_Data[0] = static_cast<u8>(j[4 + c] >> 8);
    t.a_Data[1] = static_cast<u8>(j[4 + c]);
    t.v_DataLength = 2;
    x.v_Access = true;
    x.v_Length = 2;
    std::memcpy(x.a_Data, t.a_Data, 2);
  }
  if (g.p_Air) g.p_Air->Transmit(x);
}

// FCCH search over [from, to): the first FCCH burst that starts there and
// lies at least 1875 qb into the search.
bool ScanFcch(s64 vp_To, s64* pp_At) {
  t_Search& s = g.s_Search;
  for (s64 t = s.v_From; t < vp_To; t += AIR_QB_SLOT) {
    const t_air_Rx r = Receive(s.v_Carrier, t);
    if (r.v_Kind == AIR_FCCH && r.v_StartQb >= s.v_From && r.v_StartQb < vp_To &&
        r.v_StartQb - s.v_Origin >= 1875) {
      *pp_At = r.v_StartQb;
      return true;
    }
  }
  s.v_From = vp_To;
  return false;
}

void Search(u16 vp_Proc, const std::vector<u16>& j, u16 vp_Carrier, s16 vp_Start) {
  t_Search& s = g.s_Search;
  const s64 vl_Frame = FrameQb(g.v_Frame);
  if (vp_Proc == FCH) {
    s = {};
    s.v_Active = true;
    s.v_Origin = vl_Frame;
    s.v_From = vl_Frame + vp_Start;
    s.v_Carrier = vp_Carrier;
    s.v_Immediate = j.size() > 7 && (j[7] & CW_SCH_IMMEDIATE);
  }
  if (!s.v_Active) return;
  s.v_JobWord = j[1];
  s.v_ProcId = vp_Proc;
  const s64 vl_To = vp_Proc == FCH_STOP ? vl_Frame + vp_Start : vl_Frame + AIR_QB_FRAME;
  s64 at;
  if (ScanFcch(vl_To, &at)) {
    const s64 x = at - s.v_Origin;
    // In bits, rounded up: 4 x toi + 1875 falls inside the burst.
    Post(j[1], vp_Proc, {static_cast<u16>(0x0180), static_cast<u16>((x - 1875 + 3) / 4)});
    s.v_Active = false;
    s.v_SchNext = s.v_Immediate;
    s.v_SchAt = at + AIR_QB_FRAME;
  } else if (vp_Proc == FCH_STOP) {
    Post(j[1], vp_Proc, {0x0080, 0});
    s.v_Active = false;
  }
}

void SchImmediate() {
  t_Search& s = g.s_Search;
  if (!s.v_SchNext) return;
  s.v_SchNext = false;
  const t_air_Rx r = Receive(s.v_Carrier, s.v_SchAt);
  u16 d[2] = {0, 0};
  const bool ok = r.v_Kind == AIR_SCH;
  if (ok) SchData(r.v_Bsic, r.v_Fn, d);
  Post(s.v_JobWord, s.v_ProcId,
       {Snr(r), static_cast<u16>(r.v_StartQb - s.v_SchAt + 46), static_cast<u16>(ok ? 0 : 1), d[0], d[1]});
}

void NormalBurst(u16 vp_Proc, const std::vector<u16>& j, u16 vp_Carrier, const t_air_Rx& r, s64 vp_Window,
                 s32 vp_Foi) {
  const u32 vl_CwAt = vp_Proc == NB ? 9 : 10;
  const u16 cw = vl_CwAt < j.size() ? j[vl_CwAt] : 0;
  const bool vl_Cell = r.v_Cell != 0xFFFF;
  if (g.v_EarlyDone && vl_Cell && r.v_Kind == AIR_NORMAL && g.v_EarlyCarrier == vp_Carrier &&
      g.v_EarlyBlock == r.v_BlockFn)
    return;  // the block was decoded early: its remaining bursts give nothing
  const u16 al_Info[5] = {Level8(r), Snr(r), static_cast<u16>(r.v_StartQb - vp_Window + 12), FOI_RE,
                          FoiIm(vp_Foi)};
  if (!(cw & (CW_DECODE | CW_COMPARE))) {
    Post(j[1], vp_Proc, {}, al_Info, 5);
    return;
  }
  u16 d[19] = {};
  for (u32 i = 0; i < 5; ++i) d[i] = al_Info[i];
  const bool vl_Last = r.v_Burst == 3, vl_Early = r.v_EarlyDecode && r.v_Burst >= 1 && r.v_Burst < 3;
  const bool ok = vl_Cell && r.v_Kind == AIR_NORMAL && !r.v_BlockError && (vl_Last || vl_Early);
  d[6] = ok ? 0 : 0x0100;
  if (ok) {
    for (u32 i = 0; i < 12; ++i) {
      const u8 lo = 2 * i + 1 < AIR_BLOCK ? r.a_Block[2 * i + 1] : 0;
      d[7 + i] = static_cast<u16>(r.a_Block[2 * i] << 8 | lo);
    }
    hostair_PcapBlock(vp_Carrier, r.v_Tn, r.v_BlockFn, r.v_Sub, r.a_Block, static_cast<s8>(r.v_LevelDbm), false,
                      hostcpu_Now(), r.v_SubSlot);
    if (g.p_Tap) g.p_Tap(vp_Carrier, r.v_Tn, r.v_BlockFn, r.v_Sub, r.a_Block);
    if (vl_Early && g.v_Drx) {
      g.v_EarlyDone = true;
      g.v_EarlyCarrier = vp_Carrier;
      g.v_EarlyBlock = r.v_BlockFn;
    }
  }
  Post(j[1], vp_Proc, {}, d, 19);
}

// The last burst of a traffic block (full rate: burst 3; half rate: burst
// 1, every second burst of the sub-channel): the indication {0xC0, the
// start job's word, 0x1003} on queue 3. A FACCH block the air ends there
// (FACCH/F at its burst 3, FACCH/H at its burst 5) gives {FacchFlag 1, Bfi
// 0, RxQual, 12 data words}; otherwise the short layout {0, Bfi 1, RxQual,
// FrameType .. RATSCCH_ReqMsg, all 0}.
// RxQual carries TAF in bit 15 and the end of the reporting period in
// bit 14, from the receive job's control word.
// A data channel's block: the uplink frame to the far end, its answer into
// the downlink buffer, then the data events, downlink first.
enum : u16 { EVENT_MSG = 0xA002, EVENT_DATA_DOWN = 0x01C0, EVENT_DATA_UP = 0x01E0, DATA_BYTES = 50 };
void DataBlock() {
  if (g.v_DataFeature == 0 || g.v_DataTx == 0 || g.v_DataRx == 0) return;
  u8 al_Up[DATA_BYTES], al_Down[DATA_BYTES] = {};
  std::memcpy(al_Up, rtk_U32ToPtr<const u8>(g.v_DataTx), DATA_BYTES);
  bool vl_Valid = true;
  if (g.p_DataPeer) {
    if (g.v_DataFeature == 1) {
      // RLP: the 27 octets behind 0x1C, 0x01; the check sequence is ours.
      u8 al_Frame[27] = {};
      g.p_DataPeer(1, al_Up + 2, al_Frame, &vl_Valid);
      al_Down[0] = 0x1C;
      al_Down[1] = vl_Valid ? 1 : 0;
      std::memcpy(al_Down + 2, al_Frame, sizeof al_Frame);
    } else {
      g.p_DataPeer(g.v_DataFeature, al_Up, al_Down, &vl_Valid);
    }
  }
  std::memcpy(rtk_U32ToPtr<u8>(g.v_DataRx), al_Down, DATA_BYTES);
  g.a_Results.insert(g.a_Results.end(), {EVENT_MSG, EVENT_DATA_DOWN, EVENT_MSG, EVENT_DATA_UP});
}

// The speech frames the air holds for the channel go to the codec, which
// plays one a block (a FACCH block steals its frame).
void SpeechBlock(u16 vp_Carrier, s64 vp_Window, s16 vp_Dbm) {
  t_air_Speech f;
  while (g.p_Air && g.p_Air->TakeSpeech(vp_Carrier, vp_Window, &f)) {
    // The codec octet, then the frame; none at all is a cut frame.
    const u8 vl_Type = f.v_Length ? f.a_Data[0] : u8{HOSTDSP_VOICE_FR};
    const size_t n = f.v_Length ? f.v_Length - 1 : 0;
    if (hostdsp_TakeSpeechFrame(vl_Type, f.a_Data + 1, n, f.v_Fn) == HOSTDSP_SPEECH_TAKEN)
      hostair_PcapBlock(vp_Carrier, f.v_Tn, f.v_Fn, f.v_Sub, f.a_Data, static_cast<s8>(vp_Dbm), false, hostcpu_Now(),
                        0, static_cast<u8>(f.v_Length));
  }
  hostdsp9_SpeechBlock();
}

void TrafficBlock(const std::vector<u16>& j, u16 vp_Carrier, const t_air_Rx& r, s64 vp_Window) {
  SpeechBlock(vp_Carrier, vp_Window, r.v_LevelDbm);
  const u16 cw = j.size() > 9 ? j[9] : 0;
  const u16 vl_Qual = static_cast<u16>((cw & CW_TAF ? 0x8000 : 0) | (cw & CW_ERP ? 0x4000 : 0));
  const bool vl_Facch = r.v_Cell != 0xFFFF && r.v_Kind == AIR_NORMAL && !r.v_BlockError &&
                        ((r.v_Sub == SUB_TCH_F && r.v_Burst == 3) || (r.v_Sub == SUB_TCH_H && r.v_Burst == 5));
  u16 d[15] = {};
  d[2] = vl_Qual;
  if (vl_Facch) {
    d[0] = 1;
    for (u32 i = 0; i < 12; ++i) {
      const u8 lo = 2 * i + 1 < AIR_BLOCK ? r.a_Block[2 * i + 1] : 0;
      d[3 + i] = static_cast<u16>(r.a_Block[2 * i] << 8 | lo);
    }
    hostair_PcapBlock(vp_Carrier, r.v_Tn, r.v_BlockFn, r.v_Sub, r.a_Block, static_cast<s8>(r.v_LevelDbm), false,
                      hostcpu_Now(), r.v_SubSlot);
    if (g.p_Tap) g.p_Tap(vp_Carrier, r.v_Tn, r.v_BlockFn, r.v_Sub, r.a_Block);
    Post(g.v_TchJobWord, TCH_IND, {}, d, 15, INDICATION_MSG);
    return;
  }
  d[1] = 1;
  Post(g.v_TchJobWord, TCH_IND, {}, d, 11, INDICATION_MSG);
  DataBlock();
}

// A converter read piggy-backed on a radio job: a serial word
// 0x04A0xx09 right before ADZ (0x06A00009) among the job's words. Its
// field (bits 15-12) is the channel + 6 of a receive job's ADR, or 5 for a
// transmit job's ADE, which reads the battery in the burst (channel 4).
// Answered after the job's result as the read-back {0x8204, 0, a, b}.
void PiggyBack(const std::vector<u16>& j) {
  for (size_t i = 3; i + 3 < j.size(); ++i) {
    if (j[i] != ADC_HIGH || (j[i + 1] & 0x0FFF) != ADC_LOW || j[i + 2] != ADZ_HIGH || j[i + 3] != ADZ_LOW) continue;
    const u8 f = static_cast<u8>(j[i + 1] >> 12);
    const u32 w = static_cast<u32>(hostdsp_Converter(f == ADE_FIELD ? BURST_CHANNEL : (f - 6) & 7)) << 8 | f << 4 | 9;
    g.a_Results.insert(g.a_Results.end(),
                       {u16{HOSTDSP_READBACK_MSG}, 0, static_cast<u16>(w >> 16), static_cast<u16>(w)});
    return;
  }
}

void Run(const std::vector<u16>& j) {
  const u16 vl_Proc = j[2];
  if (j[0] >> 8 != RADIO) return;
  u16 vl_Carrier = 0, vl_Afc = g.v_AfcCentre;
  const bool vl_HasCarrier = Carrier(j, &vl_Carrier, &vl_Afc);
  s16 vl_Start = 0;
  if (!StartOf(vl_Proc, j, &vl_Start)) {
    if ((vl_Proc & 0xE000) == 0x6000 && (vl_Proc & ~TX_COND) != TX_GPRS) Transmit(vl_Proc, j, vl_Carrier);
    return;
  }
  const s64 vl_Window = FrameQb(g.v_Frame) + vl_Start;
  const t_air_Rx r = vl_HasCarrier ? Receive(vl_Carrier, vl_Window) : Receive(0xFFFF, vl_Window);
  const s32 vl_Foi = FoiHz(r, PulledHz(vl_Carrier, vl_Afc));
  const u32 vl_CwAt = vl_Proc == NB ? 9 : vl_Proc == NB_CMI || vl_Proc == NB_IDLE52 ? 10 : 0;
  const u8 vl_Burst = vl_CwAt && vl_CwAt < j.size() ? static_cast<u8>((j[vl_CwAt] >> CW_BURST_SHIFT) & 3) : 0;
  Record(vl_Proc, j, vl_Carrier, vl_Start, vl_Burst, r, false);
  if (j[1] & 0xE0) return;  // an acknowledged job: the port side answered it
  switch (vl_Proc) {
    case POWER: {
      const u8 vl_Tn = SlotOf(vl_Start);
      const bool vl_Set = gv_SlotPowerSet >> vl_Tn & 1;
      Post(j[1], vl_Proc, {vl_Set ? static_cast<u16>(ga_SlotPower[vl_Tn]) : Level8(r)});
      break;
    }
    case INTERF: {
      std::vector<u16> v;
      const u8 vl_Tn = SlotOf(vl_Start);
      for (u32 k = 0; k < (j[1] >> 8u); ++k) {
        const u32 vl_Slot = vl_Tn + k;
        const bool vl_Set = vl_Slot < 8 && (gv_SlotInterferenceSet >> vl_Slot & 1);
        v.push_back(vl_Set ? static_cast<u16>(ga_SlotInterference[vl_Slot])
                           : Level8(Receive(vl_Carrier, vl_Window + k * AIR_QB_SLOT)));
      }
      Post(j[1], vl_Proc, {}, v.data(), static_cast<u32>(v.size()));
      break;
    }
    case DC:
      Post(j[1], vl_Proc, {ga_DcOffset[0], ga_DcOffset[1], ga_DcOffset[2], ga_DcOffset[3]});
      break;
    case FREQ: {
      const bool vl_Found = r.v_Kind == AIR_FCCH;
      Post(j[1], vl_Proc, {static_cast<u16>(vl_Found ? 1 : 0), static_cast<u16>(vl_Found ? vl_Foi : 0)});
      break;
    }
    case FCH:
    case FCH_CONT:
    case FCH_STOP: Search(vl_Proc, j, vl_Carrier, vl_Start); break;
    case SCH: {
      u16 d[2] = {0, 0};
      const s64 vl_Error = r.v_StartQb - vl_Window;
      constexpr s64 vl_Half = AIR_QB_SLOT / 2;
      const bool ok = r.v_Kind == AIR_SCH && vl_Error > -vl_Half && vl_Error < vl_Half;
      if (ok) SchData(r.v_Bsic, r.v_Fn, d);
      Post(j[1], vl_Proc,
           {ok ? Snr(r) : u16{0}, static_cast<u16>(vl_Error + 46), FOI_RE, FoiIm(vl_Foi), static_cast<u16>(ok ? 0 : 1),
            d[0], d[1]});
      break;
    }
    case NB:
    case NB_CMI:
    case NB_IDLE52:
      NormalBurst(vl_Proc, j, vl_Carrier, r, vl_Window, vl_Foi);
      if (vl_Proc == NB && g.v_Tch && vl_Burst == (g.v_Half ? 1 : 3)) TrafficBlock(j, vl_Carrier, r, vl_Window);
      break;
    default: break;
  }
}

void EndEvent(void*) {
  g.v_EndEvent = 0;
  hostdsp_FrameEnd();
}

}  // namespace

void hostdsp_SetAir(Air* pp_Air) { g.p_Air = pp_Air; }
void hostdsp_SetDataPeer(t_hostdsp_DataPeer pp_Peer) { g.p_DataPeer = pp_Peer; }

bool hostdsp9_Carrier(const u16* pp_Job, u32 vp_Words, u16* pp_Carrier, s32* pp_PulledHz) {
  u16 vl_Afc = g.v_AfcCentre;
  if (!Carrier(pp_Job, vp_Words, pp_Carrier, &vl_Afc)) return false;
  *pp_PulledHz = PulledHz(*pp_Carrier, vl_Afc);
  return true;
}

void hostdsp9_Tap(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block, u8 vp_Length, s16 vp_Dbm) {
  hostair_PcapBlock(vp_Carrier, vp_Tn, vp_Fn, vp_Sub, pp_Block, static_cast<s8>(vp_Dbm), false, hostcpu_Now(), 0,
                    vp_Length);
  if (g.p_Tap) g.p_Tap(vp_Carrier, vp_Tn, vp_Fn, vp_Sub, pp_Block);
}

void hostdsp_SetSlotPower(u8 vp_Tn, s16 vp_Level8) {
  if (vp_Tn >= 8) return;
  ga_SlotPower[vp_Tn] = vp_Level8;
  gv_SlotPowerSet = static_cast<u8>(gv_SlotPowerSet | 1u << vp_Tn);
}

void hostdsp_ClearSlotPower() { gv_SlotPowerSet = 0; }

void hostdsp_SetSlotInterference(u8 vp_Tn, s16 vp_Level8) {
  if (vp_Tn >= 8) return;
  ga_SlotInterference[vp_Tn] = vp_Level8;
  gv_SlotInterferenceSet = static_cast<u8>(gv_SlotInterferenceSet | 1u << vp_Tn);
}

void hostdsp_ClearSlotInterference() { gv_SlotInterferenceSet = 0; }

void hostdsp_SetDcOffset(s16 vp_I1, s16 vp_Q1, s16 vp_I2, s16 vp_Q2) {
  ga_DcOffset[0] = static_cast<u16>(vp_I1);
  ga_DcOffset[1] = static_cast<u16>(vp_Q1);
  ga_DcOffset[2] = static_cast<u16>(vp_I2);
  ga_DcOffset[3] = static_cast<u16>(vp_Q2);
}

void hostdsp_RadioReset() {
  if (g.v_EndEvent) hostcpu_Cancel(g.v_EndEvent);
  Air* const pl_Air = g.p_Air;
  const t_hostdsp_Tap pl_Tap = g.p_Tap;
  const t_hostdsp_DataPeer pl_Peer = g.p_DataPeer;
  const u16 vl_Centre = g.v_AfcCentre;
  u16 al_Steps[4];
  std::memcpy(al_Steps, g.a_AfcStep, sizeof al_Steps);
  g = t_Radio{};
  hostdsp9_SpeechStop();
  hostdsp_PtxReset();
  hostdsp_PdchReset();
  g.p_Air = pl_Air;
  g.p_Tap = pl_Tap;
  g.p_DataPeer = pl_Peer;
  hostdsp_SetAfc(vl_Centre, al_Steps);
}

void hostdsp_RadioJob(const u16* p, u32 n) {
  if (n < 3) return;
  if (hostdsp_PtxJob(p, n)) return;
  if (hostdsp_PdchJob(p, n)) {
    // Answered where they stand in the list, as the DSP runs its jobs.
    if (!g.v_PdchPlaced) g.a_Pending.push_back({});
    g.v_PdchPlaced = true;
    return;
  }
  if (p[0] == TOI_JOB && p[2] == TOI_PROC && n >= 5) {
    g.v_Shift += static_cast<s16>(p[4]);
    return;
  }
  if (p[0] == DRX_JOB && n >= 4 && (p[2] & 0x20)) {
    g.v_Drx = p[3] & 1;
    return;
  }
  if (p[0] == ENCODE_JOB && n == 15 && p[2] == ENCODE_SEL) {
    // Eleven byte pairs, first byte in bits 0-7, then the 23rd byte.
    for (u32 i = 0; i < 11; ++i) {
      g.a_Uplink[2 * i] = static_cast<u8>(p[3 + i]);
      g.a_Uplink[2 * i + 1] = static_cast<u8>(p[3 + i] >> 8);
    }
    g.a_Uplink[22] = static_cast<u8>(p[14]);
    g.v_CchFresh = true;
    return;
  }
  if (p[0] == FACCH_JOB && n == 19 && p[2] == MEM_WRITE && p[3] == FACCH_AT) {
    // Twelve byte pairs behind {5, 13, 1}: the frame's 23 octets and a pad.
    for (u32 i = 0; i < AIR_BLOCK; ++i) g.a_Facch[i] = static_cast<u8>(p[7 + i / 2] >> (8 * (i & 1)));
    g.v_FacchFresh = true;
    return;
  }
  if (p[0] == TCH_START && n >= 4 && (p[2] == TCH_SPEECH || p[2] == TCH_DATA)) {
    // The control word (speech: behind the 0xFFF6 mark) names the codec.
    const u32 vl_Cw = p[2] == TCH_SPEECH ? 5 : 4;
    const u16 vl_Codec = vl_Cw < n ? p[vl_Cw] & 0x1F : 0;
    g.v_Tch = true;
    g.v_Half = vl_Codec == CODEC_HALF || vl_Codec == CODEC_HALF_DATA;
    g.v_TchJobWord = p[1];
    g.v_FacchFresh = false;
    g.s_Tch = {};
    if (p[2] == TCH_SPEECH)
      hostdsp9_SpeechStart(static_cast<u8>(vl_Codec));
    else
      hostdsp9_SpeechStop();
    // Data: the uplink and downlink buffers' addresses and the feature.
    const bool vl_Data = p[2] == TCH_DATA && n >= 10;
    g.v_DataTx = vl_Data ? static_cast<u32>(p[5]) << 16 | p[6] : 0;
    g.v_DataRx = vl_Data ? static_cast<u32>(p[7]) << 16 | p[8] : 0;
    g.v_DataFeature = vl_Data && p[9] <= 3 ? static_cast<u8>(p[9]) : 0;
    return;
  }
  if (p[0] == DOWNLOAD && n >= 10 && p[2] == DOWNLOAD_AT && p[3] == 2 && p[7] >= DOWNLOAD_PARAMS) {
    // Data words 0-4: uplink and downlink buffers (high, low), feature 1-3.
    const u16* d = rtk_U32ToPtr<const u16>(static_cast<u32>(p[5]) << 16 | p[6]);
    if (d == nullptr || d[4] < 1 || d[4] > 3) return;
    g.v_Tch = true;
    g.v_Half = false;
    g.v_TchJobWord = p[1];
    g.v_FacchFresh = false;
    g.s_Tch = {};
    g.v_DataTx = static_cast<u32>(d[0]) << 16 | d[1];
    g.v_DataRx = static_cast<u32>(d[2]) << 16 | d[3];
    g.v_DataFeature = static_cast<u8>(d[4]);
    return;
  }
  if ((p[0] == TCH_STOP && n >= 4 && p[2] == TCH_SPEECH && p[3] == 2) ||
      (p[0] == TCH_DATA_STOP && n >= 4 && p[2] == TCH_DATA && (p[3] == 2 || p[3] == 128))) {
    g.v_Tch = false;
    hostdsp9_SpeechStop();
    g.v_DataFeature = 0;
    return;
  }
  if (p[0] >> 8 != RADIO) return;
  if (g.a_Pending.size() >= 256) g.a_Pending.erase(g.a_Pending.begin());
  g.a_Pending.push_back({std::vector<u16>(p, p + n)});
}

void hostdsp_FrameStart(u64 vp_Frame) {
  if (g.v_EndEvent) {  // the last frame's results are still due
    hostcpu_Cancel(g.v_EndEvent);
    hostdsp_FrameEnd();
  }
  g.v_Frame = vp_Frame;
  g.v_FrameKnown = true;
  g.a_Running.swap(g.a_Pending);
  g.a_Pending.clear();
  g.v_PdchPlaced = false;
  SchImmediate();
  // The packet allocations, first in their lists, on the frame's carrier.
  u16 vl_Carrier = 0xFFFF, vl_Afc = 0;
  for (const t_Job& j : g.a_Running)
    if (Carrier(j.w, &vl_Carrier, &vl_Afc)) break;
  hostdsp_PtxRun({vp_Frame, FrameQb(vp_Frame), vl_Carrier, g.p_Air}, g.a_Results);
  g.v_CmiFrame = false;
  for (const t_Job& j : g.a_Running)
    if (j.w.size() > 2 && j.w[2] == NB_CMI) g.v_CmiFrame = true;
  bool vl_Pdch = false;
  for (const t_Job& j : g.a_Running) {
    if (j.w.empty()) {
      if (!vl_Pdch) hostdsp_PdchRun(vp_Frame, FrameQb(vp_Frame), g.p_Air, g.a_Results);
      vl_Pdch = true;
      continue;
    }
    Run(j.w);
    PiggyBack(j.w);
  }
  g.a_Running.clear();
  if (!vl_Pdch) hostdsp_PdchRun(vp_Frame, FrameQb(vp_Frame), g.p_Air, g.a_Results);
  if (!g.a_Results.empty()) g.v_EndEvent = hostcpu_ScheduleIn(kFrameNs - RESULT_LEAD_NS, EndEvent, nullptr);
}

void hostdsp_FrameEnd() {
  if (g.v_EndEvent) {
    hostcpu_Cancel(g.v_EndEvent);
    g.v_EndEvent = 0;
  }
  if (g.a_Results.empty()) return;
  hostdsp_Queue(g.a_Results);
  g.a_Results.clear();
}

const std::vector<t_hostdsp_RadioJob>& hostdsp_RadioJobs() { return g.a_Record; }
void hostdsp_ClearRadioJobs() { g.a_Record.clear(); }
s32 hostdsp_TimeShift() { return g.v_Shift; }
void hostdsp_SetTap(t_hostdsp_Tap pp_Tap) { g.p_Tap = pp_Tap; }
void hostdsp_SetAfc(u16 vp_Centre, const u16 (&rp_Steps)[4]) {
  g.v_AfcCentre = vp_Centre;
  std::memcpy(g.a_AfcStep, rp_Steps, sizeof g.a_AfcStep);
}
