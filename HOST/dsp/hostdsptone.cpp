// The DSP stand-in's tone generator: plays a ring of note descriptors in
// virtual time, acknowledges marked slots, ends at an empty one and
// renders what it plays at 8 kHz as virtual time passes.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "hostcpu.h"
#include "hostdsp.h"
#include "hostdsp9int.h"

namespace {

// Plays a looping ring of 16-word slots on the virtual clock. A start job schedules the first
// slot; each slot then schedules its own end, which acknowledges it if marked and begins the next,
// until a slot of zero duration or a stop job. Samples are made lazily: a slot change, a stop or a
// reader of the audio first renders the sounding slot up to now. All of this shares one global
// state, whose audio and slot list grow across starts until a reset.
enum : u16 { JOB_START = 0x4108, JOB_STOP = 0x4104, TONE_ADDRESS = 0xB43F, TONE_MARK = 0xFFF6 };
enum : u16 { ACK_BIT = 0x8000, DURATION_MASK = 0x7FFF };
enum : u16 { IND_ENDED = 0x1001, IND_PLAYED = 0x1002 };
constexpr u64 kUnitNs = 20'000'000ull;  // one unit of ack_tone
constexpr u32 kSamplesPerUnit = 160;    // 20 ms at 8 kHz
constexpr size_t kMaxSamples = 8000u * 600u;

struct t_Tone {
  // Non-null exactly while a tone plays.
  const u16* p_Ring = nullptr;
  u8 v_Count = 0;
  u8 v_Slot = 0;
  u32 v_Event = 0;
  u64 v_Starts = 0;
  std::vector<t_hostdsp_ToneSlot> a_Played;
  std::vector<s16> a_Audio;
  double a_Phase[3] = {};  // the partials' oscillators run on across slots
  // The sounding slot, rendered as virtual time passes (a stop cuts it).
  t_hostdsp_ToneSlot s_Sounding{};
  u32 v_SlotSamples = 0;
  u32 v_Rendered = 0;
  u64 v_SlotStart = 0;
};
t_Tone g_Tone;

void Indicate(u16 vp_Id) { hostdsp_Queue({0xC004, 0x0007, vp_Id, 0}); }

constexpr u64 kSampleNs = 125'000;  // 8 kHz

// Renders the sounding slot up to now.
void Render() {
  const t_hostdsp_ToneSlot& s = g_Tone.s_Sounding;
  const u64 vl_Now = hostcpu_Now();
  // Whole samples elapsed: 1 ms into a slot makes 8 due.
  const u64 vl_Due = vl_Now > g_Tone.v_SlotStart ? (vl_Now - g_Tone.v_SlotStart) / kSampleNs : 0;
  const u32 n = static_cast<u32>(std::min<u64>(vl_Due, g_Tone.v_SlotSamples));
  if (g_Tone.v_Rendered >= n) return;
  double w[3];
  // Words 3 and 4 of each four-word group hold a cosine and sine; their angle is the phase step
  // per sample, about 0.334 rad for 425 Hz.
  for (u32 k = 0; k < 3; ++k)
    w[k] = std::atan2(static_cast<double>(static_cast<s16>(s.a_Words[4 + 4 * k])),
                      static_cast<double>(static_cast<s16>(s.a_Words[3 + 4 * k])));
  for (; g_Tone.v_Rendered < n && g_Tone.a_Audio.size() < kMaxSamples; ++g_Tone.v_Rendered) {
    double v = 0;
    for (u32 k = 0; k < 3; ++k) {
      v += s.a_Words[6 + 4 * k] * std::sin(g_Tone.a_Phase[k]);
      g_Tone.a_Phase[k] = std::fmod(g_Tone.a_Phase[k] + w[k], 2 * M_PI);
    }
    // Three partials can add up beyond 16 bits, so the sum is clamped before the cast.
    g_Tone.a_Audio.push_back(static_cast<s16>(std::clamp(v, -32768.0, 32767.0)));
  }
  // Once the audio is full the remaining samples count as rendered and are dropped.
  g_Tone.v_Rendered = n;
}

// Renders first, so a cut slot keeps what it had sounded. An idle generator reports no end.
void Stop(bool vp_Report) {
  Render();
  g_Tone.v_SlotSamples = 0;
  if (g_Tone.v_Event) hostcpu_Cancel(g_Tone.v_Event);
  const bool vl_Was = g_Tone.p_Ring != nullptr;
  g_Tone.v_Event = 0;
  g_Tone.p_Ring = nullptr;
  if (vl_Was && vp_Report) Indicate(IND_ENDED);
}

// A slot begins: read as it stands now (the ring is refilled as it plays).
void PlaySlot(void*) {
  g_Tone.v_Event = 0;
  if (!g_Tone.p_Ring) return;
  Render();  // the slot that ends now
  g_Tone.v_SlotSamples = 0;
  t_hostdsp_ToneSlot s;
  std::copy(g_Tone.p_Ring + 16 * g_Tone.v_Slot, g_Tone.p_Ring + 16 * (g_Tone.v_Slot + 1), s.a_Words);
  s.v_Slot = g_Tone.v_Slot;
  // The ending slot is recorded too, although it makes no sound.
  g_Tone.a_Played.push_back(s);
  const u16 vl_Ack = s.a_Words[15];
  if ((vl_Ack & DURATION_MASK) == 0) {
    Stop(true);
    return;
  }
  g_Tone.s_Sounding = s;
  // A duration of 5 gives 800 samples, or 100 ms.
  g_Tone.v_SlotSamples = (vl_Ack & DURATION_MASK) * kSamplesPerUnit;
  g_Tone.v_Rendered = 0;
  g_Tone.v_SlotStart = hostcpu_Now();
  g_Tone.v_Slot = static_cast<u8>((g_Tone.v_Slot + 1) % g_Tone.v_Count);
  g_Tone.v_Event = hostcpu_ScheduleIn((vl_Ack & DURATION_MASK) * kUnitNs, [](void*) {
    g_Tone.v_Event = 0;
    // v_Slot already points at the next slot, so step back one: with ten slots, 0 gives 9.
    const u8 vl_Done = static_cast<u8>((g_Tone.v_Slot + g_Tone.v_Count - 1) % g_Tone.v_Count);
    // The mark is read from the ring at the slot's end, not from the copy taken at its start.
    if (g_Tone.p_Ring && (g_Tone.p_Ring[16 * vl_Done + 15] & ACK_BIT)) Indicate(IND_PLAYED);
    PlaySlot(nullptr);
  }, nullptr);
}

}  // namespace

bool hostdsp9_ToneJob(const u16* j, u32 n) {
  if (n >= 4 && j[0] == JOB_STOP && j[2] == TONE_ADDRESS && j[3] == 2) {
    Stop(true);
    return true;
  }
  if (n < 8 || j[0] != JOB_START || j[2] != TONE_ADDRESS || j[4] != TONE_MARK) return false;
  // A new start silences the old tone without an end indication, even if its ring is then refused.
  Stop(false);
  const u32 a = static_cast<u32>(j[6]) << 16 | j[7];
  // The count must fit v_Count and, as a divisor, not be zero.
  if (j[5] == 0 || j[5] > 255 || a == 0) return false;
  g_Tone.p_Ring = rtk_U32ToPtr<const u16>(a);
  g_Tone.v_Count = static_cast<u8>(j[5]);
  g_Tone.v_Slot = 0;
  ++g_Tone.v_Starts;
  // The generator starts with the next frame's work.
  g_Tone.v_Event = hostcpu_ScheduleIn(0, PlaySlot, nullptr);
  return true;
}

void hostdsp9_ToneReset() {
  // Cancels the pending event while its handle is still known.
  Stop(false);
  g_Tone = t_Tone{};
}

bool hostdsp_TonePlaying() { return g_Tone.p_Ring != nullptr; }
u64 hostdsp_ToneStarts() { return g_Tone.v_Starts; }
const std::vector<t_hostdsp_ToneSlot>& hostdsp_ToneSlots() { return g_Tone.a_Played; }
const std::vector<s16>& hostdsp_ToneAudio() {
  Render();
  return g_Tone.a_Audio;
}

bool hostdsp_WriteToneWav(const std::string& vp_Path, size_t vp_From, size_t vp_Silence) {
  return hostdsp9_WriteWav(vp_Path, hostdsp_ToneAudio(), vp_From, vp_Silence);
}

bool hostdsp9_WriteWav(const std::string& vp_Path, const std::vector<s16>& a, size_t vp_From, size_t vp_Silence) {
  // A start past the end leaves only the silence.
  const size_t vl_From = vp_From < a.size() ? vp_From : a.size();
  const u32 n = static_cast<u32>((a.size() - vl_From + vp_Silence) * 2);
  std::ofstream f(vp_Path, std::ios::binary);
  auto le = [&f](u32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.put(static_cast<char>(v >> (8 * i)));
  };
  f.write("RIFF", 4), le(36 + n, 4), f.write("WAVEfmt ", 8), le(16, 4), le(1, 2), le(1, 2), le(8000, 4);
  le(16000, 4), le(2, 2), le(16, 2), f.write("data", 4), le(n, 4);
  for (size_t i = 0; i < vp_Silence; ++i) le(0, 2);
  for (size_t i = vl_From; i < a.size(); ++i) le(static_cast<u16>(a[i]), 2);
  // False if the file could not be opened, as the stream then stays failed.
  return static_cast<bool>(f);
}
