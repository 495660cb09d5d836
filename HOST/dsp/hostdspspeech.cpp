// The DSP stand-in's speech path: WAV files, the microphone, the GSM 06.10
// full-rate codec and the earpiece; see hostdsp.h.
#include <gsm.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "hostcpu.h"
#include "hostdsp.h"
#include "hostdsp9int.h"

namespace {

enum : u16 { CODEC_FR = 0 };
// In samples at 8 kHz: EARPIECE_AHEAD is one hour (28,800,000) and EARPIECE_MAX four hours.
enum : u32 { QUEUE = 8, EARPIECE_AHEAD = 8000u * 3600u, EARPIECE_MAX = 4u * EARPIECE_AHEAD };
constexpr u64 kSampleNs = 125'000;  // 8 kHz
constexpr double kTwoPi = 6.283185307179586;
constexpr double kToneLevel = 8192.0;

struct t_Frame {
  u8 a_Data[HOSTDSP_FR_FRAME];
};

// One state serves both directions. Uplink goes from NextMic through the encoder; downlink goes
// from hostdsp_TakeSpeechFrame into the ring a_Queue, and hostdsp9_SpeechBlock decodes it for
// ToEar. hostdsp9_SpeechStart renews the codecs and empties the ring, while the microphone source,
// the earpiece audio and the counts carry on across channels.
struct t_Speech {
  // The microphone.
  enum { SILENCE, SAMPLES, TONE } v_Mic = SILENCE;
  std::vector<s16> a_Mic;
  size_t v_MicAt = 0;
  double v_Step = 0, v_Phase = 0;
  // The seed must not be zero: the shifts and XORs in Noise would then give zero for ever.
  u32 v_Noise = 0x2545F491;
  // The channel.
  bool v_On = false;
  u8 v_Codec = 0;
  gsm p_Enc = nullptr, p_Dec = nullptr;
  bool v_HaveFn = false;
  u32 v_LastFn = 0;
  t_Frame a_Queue[QUEUE];
  u32 v_Head = 0, v_Count = 0;
  // The earpiece and the counts.
  bool v_Keep = false;
  std::vector<s16> a_Ear;
  u32 v_EarLost = 0;
  u32 a_Drops[HOSTDSP_SPEECH_DROPS] = {};
  u32 v_Sent = 0, v_Played = 0;
};
t_Speech g;

// The codec predicts from earlier frames, so a new channel needs new state; the old one is
// destroyed first, as the handle is owned here.
gsm Fresh(gsm p) {
  if (p) gsm_destroy(p);
  return gsm_create();
}

// The microphone's own noise, +-4 of full scale's 32768 (about -80 dBFS):
// without it a tone whose period divides the frame drives the encoder into
// frames that only a decoder which heard the channel from its first frame
// plays at their level.
s16 Noise() {
  g.v_Noise ^= g.v_Noise << 13;
  g.v_Noise ^= g.v_Noise >> 17;
  g.v_Noise ^= g.v_Noise << 5;
  // The remainder 0..8 is moved to -4..4.
  return static_cast<s16>(static_cast<s32>(g.v_Noise % 9) - 4);
}

void NextMic(s16* s) {
  for (u32 i = 0; i < HOSTDSP_SPEECH_SAMPLES; ++i) {
    s32 v = 0;
    switch (g.v_Mic) {
      // Silence skips the noise below, so its samples are exactly zero. Samples that have run out
      // are different: they go on as zero plus noise.
      case t_Speech::SILENCE: s[i] = 0; continue;
      case t_Speech::SAMPLES: v = g.v_MicAt < g.a_Mic.size() ? g.a_Mic[g.v_MicAt++] : 0; break;
      case t_Speech::TONE:
        v = static_cast<s32>(std::lround(kToneLevel * std::sin(g.v_Phase)));
        // Wrapping the phase keeps it small, so a long tone loses no precision and carries on
        // smoothly into the next frame.
        g.v_Phase = std::fmod(g.v_Phase + g.v_Step, kTwoPi);
        break;
    }
    // The sum is formed in 32 bits and then limited, so 32767 + 4 stays 32767 instead of wrapping
    // to a negative sample.
    s[i] = static_cast<s16>(std::clamp<s32>(v + Noise(), -32768, 32767));
  }
}

// The frames go one after another (six a 120 ms multiframe, the channel's
// pace); room for them is made at the channel's start.
void ToEar(const s16* s) {
  if (!g.v_Keep) return;
  // Testing the capacity means the insert never reallocates during the channel. Room comes only
  // from hostdsp9_SpeechStart, so if keeping is switched on in mid-channel with nothing reserved,
  // frames count as lost until the next start.
  if (g.a_Ear.size() + HOSTDSP_SPEECH_SAMPLES > g.a_Ear.capacity()) {
    ++g.v_EarLost;
    return;
  }
  g.a_Ear.insert(g.a_Ear.end(), s, s + HOSTDSP_SPEECH_SAMPLES);
}

// Little-endian, at most four octets: 0x40 0x1F gives 0x1F40, or 8000. The caller must have
// checked that n octets are there.
u32 Le(const u8* b, int n) {
  u32 v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

}  // namespace

// Walks the chunks, skipping unknown ones, and ends at the first data chunk. The samples are
// written only on success, the reason only on failure.
bool hostdsp_ParseWav(const u8* b, size_t n, std::vector<s16>* pp_Samples, std::string* pp_Why) {
  auto fail = [pp_Why](std::string w) {
    *pp_Why = std::move(w);
    return false;
  };
  if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF/WAVE header)");
  bool vl_Format = false;
  for (size_t at = 12; at + 8 <= n;) {
    const u32 vl_Size = Le(b + at + 4, 4);
    // The loop condition guarantees at + 8 <= n, so the subtraction cannot wrap, whereas adding
    // the size to the offset might overflow.
    if (vl_Size > n - at - 8) return fail("cut short (a chunk runs past the end of the file)");
    const u8* c = b + at;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (vl_Size < 16) return fail("bad format chunk (" + std::to_string(vl_Size) + " octets)");
      const u32 vl_Tag = Le(c + 8, 2), vl_Channels = Le(c + 10, 2), vl_Rate = Le(c + 12, 4), vl_Bits = Le(c + 22, 2);
      if (vl_Tag != 1) return fail("not PCM (format " + std::to_string(vl_Tag) + ")");
      if (vl_Rate != 8000 || vl_Channels != 1)
        return fail("not 8 kHz mono (" + std::to_string(vl_Rate) + " Hz, " + std::to_string(vl_Channels) +
                    (vl_Channels == 1 ? " channel)" : " channels)"));
      if (vl_Bits != 16) return fail("not 16-bit (" + std::to_string(vl_Bits) + " bits a sample)");
      vl_Format = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!vl_Format) return fail("no format chunk before the data");
      // An odd last octet is ignored: 321 octets give 160 samples.
      pp_Samples->resize(vl_Size / 2);
      for (size_t i = 0; i < pp_Samples->size(); ++i) (*pp_Samples)[i] = static_cast<s16>(Le(c + 8 + 2 * i, 2));
      return true;
    }
    // Chunks are padded to an even length, so one of 5 octets moves the offset by 8 + 5 + 1 = 14.
    at += 8 + size_t{vl_Size} + (vl_Size & 1);
  }
  return fail(vl_Format ? "no data chunk" : "no format chunk");
}

bool hostdsp_ReadWav(const std::string& vp_Path, std::vector<s16>* pp_Samples, std::string* pp_Why) {
  std::ifstream f(vp_Path, std::ios::binary);
  if (!f) {
    *pp_Why = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) {
    *pp_Why = "cannot be read";
    return false;
  }
  return hostdsp_ParseWav(b.data(), b.size(), pp_Samples, pp_Why);
}

void hostdsp_MicSilence() { g.v_Mic = t_Speech::SILENCE; }
bool hostdsp9_MicSilent() { return g.v_Mic == t_Speech::SILENCE; }

void hostdsp_MicSamples(const std::vector<s16>& pp_Samples) {
  g.v_Mic = t_Speech::SAMPLES;
  g.a_Mic = pp_Samples;
  g.v_MicAt = 0;
}

// The step is the phase advance per sample: 1000 Hz gives an eighth of a turn, so the tone repeats
// every 8 samples.
void hostdsp_MicTone(double vp_Hz) {
  g.v_Mic = t_Speech::TONE;
  g.v_Step = kTwoPi * vp_Hz / 8000.0;
  g.v_Phase = 0;
}

// Shares its encoder with the running channel, so a call from outside in mid-channel changes the
// history the next uplink frame is coded with. The cast is there because the gsm library takes
// non-const pointers.
void hostdsp_FrEncode(const s16* pp_Samples, u8* pp_Frame) {
  if (!g.p_Enc) g.p_Enc = gsm_create();
  gsm_encode(g.p_Enc, const_cast<gsm_signal*>(pp_Samples), pp_Frame);
}

bool hostdsp_FrDecode(const u8* pp_Frame, s16* pp_Samples) {
  if (!g.p_Dec) g.p_Dec = gsm_create();
  return gsm_decode(g.p_Dec, const_cast<gsm_byte*>(pp_Frame), pp_Samples) == 0;
}

// The first check that fails decides the reason counted, and a refused frame leaves v_LastFn
// alone. The length is tested before the first octet is read. Frame numbers compare modulo the
// hyperframe: after 2715640, number 4 is 12 ahead and taken, while 2715636 comes out as 2715644
// ahead, more than half, and is refused.
t_hostdsp_SpeechDrop hostdsp_TakeSpeechFrame(u8 vp_Type, const u8* pp_Data, size_t vp_Length, u32 vp_Fn) {
  t_hostdsp_SpeechDrop vl_Why = HOSTDSP_SPEECH_TAKEN;
  if (!g.v_On)
    vl_Why = HOSTDSP_SPEECH_IDLE;
  else if (g.v_Codec != CODEC_FR || vp_Type != HOSTDSP_VOICE_FR)
    vl_Why = HOSTDSP_SPEECH_CODEC;
  else if (vp_Length != HOSTDSP_FR_FRAME || (pp_Data[0] & 0xF0) != 0xD0)
    vl_Why = HOSTDSP_SPEECH_CUT;
  else if (g.v_HaveFn && ((vp_Fn - g.v_LastFn + 2715648u) % 2715648u == 0 ||
                          (vp_Fn - g.v_LastFn + 2715648u) % 2715648u > 2715648u / 2))
    vl_Why = HOSTDSP_SPEECH_ORDER;  // not after the last frame (within half a hyperframe)
  if (vl_Why != HOSTDSP_SPEECH_TAKEN) {
    ++g.a_Drops[vl_Why];
    return vl_Why;
  }
  g.v_HaveFn = true;
  g.v_LastFn = vp_Fn;
  if (g.v_Count == QUEUE) {  // the oldest was never played
    g.v_Head = (g.v_Head + 1) % QUEUE;
    --g.v_Count;
    ++g.a_Drops[HOSTDSP_SPEECH_LATE];
  }
  // The ring's write slot follows from head and count: head 6 with 3 queued gives slot 1.
  std::memcpy(g.a_Queue[(g.v_Head + g.v_Count) % QUEUE].a_Data, pp_Data, HOSTDSP_FR_FRAME);
  ++g.v_Count;
  return HOSTDSP_SPEECH_TAKEN;
}

void hostdsp9_SpeechStart(u8 vp_Codec) {
  // The earpiece's time is the run's: silence up to now, room for an hour.
  if (g.v_Keep) {
    // Run time becomes a sample index, so two seconds is 16000.
    const u64 vl_Now = std::min<u64>(hostcpu_Now() / kSampleNs, EARPIECE_MAX);
    const u64 vl_Room = std::min<u64>(vl_Now + EARPIECE_AHEAD, EARPIECE_MAX);
    // Reserving before the resize leaves the hour's room that ToEar relies on; the resize then
    // only adds silence for the time between channels.
    if (g.a_Ear.capacity() < vl_Room) g.a_Ear.reserve(vl_Room);
    if (g.a_Ear.size() < vl_Now) g.a_Ear.resize(vl_Now, 0);
  }
  g.v_On = true;
  g.v_Codec = vp_Codec;
  // The first frame of a new channel is thus accepted whatever its number.
  g.v_HaveFn = false;
  g.v_Head = g.v_Count = 0;
  g.p_Enc = Fresh(g.p_Enc);
  g.p_Dec = Fresh(g.p_Dec);
}

void hostdsp9_SpeechStop() {
  g.v_On = false;
  g.v_Count = 0;
}

// When false is returned the outputs are untouched and the microphone does not advance. pp_Frame
// must have room for HOSTDSP_FR_FRAME octets.
bool hostdsp9_SpeechUplink(u8* pp_Type, u8* pp_Frame, u8* pp_Length) {
  if (!g.v_On || g.v_Codec != CODEC_FR) return false;
  s16 s[HOSTDSP_SPEECH_SAMPLES];
  NextMic(s);
  hostdsp_FrEncode(s, pp_Frame);
  *pp_Type = HOSTDSP_VOICE_FR;
  *pp_Length = HOSTDSP_FR_FRAME;
  ++g.v_Sent;
  return true;
}

// Every call on a running channel yields one block for the earpiece, zeros when the queue is empty
// or decoding fails, so the recording keeps pace. Only decoded frames count as played.
void hostdsp9_SpeechBlock() {
  if (!g.v_On) return;
  s16 s[HOSTDSP_SPEECH_SAMPLES] = {};
  if (g.v_Count > 0) {
    const bool ok = hostdsp_FrDecode(g.a_Queue[g.v_Head].a_Data, s);
    g.v_Head = (g.v_Head + 1) % QUEUE;
    --g.v_Count;
    if (ok)
      ++g.v_Played;
    else
      std::memset(s, 0, sizeof s);
  }
  ToEar(s);
}

u32 hostdsp_SpeechDropped(t_hostdsp_SpeechDrop vp_Why) {
  return vp_Why < HOSTDSP_SPEECH_DROPS ? g.a_Drops[vp_Why] : 0;
}
u32 hostdsp_SpeechFramesSent() { return g.v_Sent; }
u32 hostdsp_SpeechFramesPlayed() { return g.v_Played; }
void hostdsp_KeepEarpiece(bool vp_Keep) { g.v_Keep = vp_Keep; }
// This is the live buffer: a later channel start may reallocate it and end references to its
// samples.
const std::vector<s16>& hostdsp_EarpieceAudio() { return g.a_Ear; }
bool hostdsp_WriteEarpieceWav(const std::string& vp_Path) { return hostdsp9_WriteWav(vp_Path, g.a_Ear, 0, 0); }

void hostdsp_SpeechClear() {
  // Clearing keeps the capacity, so a running channel can go on recording without a new start.
  g.a_Ear.clear();
  g.v_EarLost = 0;
  std::memset(g.a_Drops, 0, sizeof g.a_Drops);
  g.v_Sent = g.v_Played = 0;
}
