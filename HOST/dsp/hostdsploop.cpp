// The DSP stand-in's audio loop: while the loop runs, the microphone input
// is copied to the rendered output at 8 kHz in virtual time, at the codec's
// receive volume, or at its side-tone gain while the DSP's receive path is
// muted (the loop through the side-tone path). Silence otherwise.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "hostcpu.h"
#include "hostdsp.h"
#include "hostdsp9int.h"

namespace {

enum : u16 { JOB_LOOP_START = 0x4105, JOB_LOOP_STOP = 0x4104, LOOP_ADDRESS = 0xB43F, LOOP_MARK = 0xFFF6 };
enum : u16 { JOB_WRITE = 0x00BC, AUDIO_CTRL = 0xB44B, MUTE_OFFSET = 8, RX_MUTE_BIT = 0x8000 };
enum : u8 { CODEC_RXVOL = 4, CODEC_SIDEPGA = 6, CODEC_GAIN_CONTROL = 0xB9 };
constexpr u64 kSampleNs = 125'000;  // 8 kHz
constexpr size_t kMaxSamples = 8000u * 600u;
constexpr double kUnity = 32.0;  // codec gain code 0x20 passes the input unchanged

struct t_Loop {
  std::vector<s16> a_Mic;
  std::vector<s16> a_Out;
  u64 v_Origin = 0;  // virtual time of the microphone input's first sample
  bool v_On = false;
  bool v_RxMuted = false;
  u64 v_Starts = 0;
};
t_Loop g_Loop;

// The codec's last 6-bit gain code of a register, 0x20 when none was sent.
u8 CodecGain(u8 vp_Register) {
  const std::vector<u32>& w = hostdsp_ChipWords(HOSTDSP_CODEC);
  for (auto it = w.rbegin(); it != w.rend(); ++it)
    if ((*it & 0xFF) == CODEC_GAIN_CONTROL && ((*it >> 16) & 0xF) == vp_Register) return (*it >> 8) & 63;
  return 0x20;
}

}  // namespace

// Renders up to the present with the state that held until now.
void hostdsp9_LoopSync() {
  const u64 vl_Now = hostcpu_Now();
  if (vl_Now < g_Loop.v_Origin) return;
  const size_t vl_Target = std::min<u64>((vl_Now - g_Loop.v_Origin) / kSampleNs, kMaxSamples);
  if (g_Loop.a_Out.size() >= vl_Target) return;
  const double vl_Gain = !g_Loop.v_On      ? 0.0
                         : g_Loop.v_RxMuted ? CodecGain(CODEC_SIDEPGA) / kUnity
                                            : CodecGain(CODEC_RXVOL) / kUnity;
  for (size_t i = g_Loop.a_Out.size(); i < vl_Target; ++i) {
    const double v = i < g_Loop.a_Mic.size() ? g_Loop.a_Mic[i] * vl_Gain : 0.0;
    g_Loop.a_Out.push_back(static_cast<s16>(std::clamp(v, -32768.0, 32767.0)));
  }
}

bool hostdsp9_LoopJob(const u16* j, u32 n) {
  if (n >= 5 && j[0] == JOB_LOOP_START && j[2] == LOOP_ADDRESS && j[4] == LOOP_MARK) {
    hostdsp9_LoopSync();
    g_Loop.v_On = true;
    ++g_Loop.v_Starts;
    return true;
  }
  if (n >= 4 && j[0] == JOB_LOOP_STOP && j[2] == LOOP_ADDRESS && j[3] == 4) {
    hostdsp9_LoopSync();
    g_Loop.v_On = false;
    return true;
  }
  if (n >= 7 && j[0] >> 8 == 0x01 && j[2] == JOB_WRITE && j[3] == AUDIO_CTRL && j[4] == MUTE_OFFSET) {
    hostdsp9_LoopSync();
    g_Loop.v_RxMuted = (j[6] & RX_MUTE_BIT) != 0;
  }
  return false;
}

void hostdsp9_LoopReset() { g_Loop = t_Loop{}; }

void hostdsp_SetMicInput(const std::vector<s16>& pp_Samples) {
  hostdsp9_LoopSync();
  g_Loop.a_Mic = pp_Samples;
  g_Loop.a_Out.clear();
  g_Loop.v_Origin = hostcpu_Now();
}

bool hostdsp_LoadMicWav(const std::string& vp_Path) {
  std::ifstream f(vp_Path, std::ios::binary);
  const std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return hostdsp_TakeMicWav(b.data(), b.size());
}

bool hostdsp_TakeMicWav(const u8* b, size_t n) {
  std::vector<s16> s;
  std::string vl_Why;
  if (!hostdsp_ParseWav(b, n, &s, &vl_Why)) return false;
  hostdsp_SetMicInput(s);
  return true;
}

bool hostdsp_LoopOn() { return g_Loop.v_On; }
u64 hostdsp_LoopStarts() { return g_Loop.v_Starts; }

const std::vector<s16>& hostdsp_LoopAudio() {
  hostdsp9_LoopSync();
  return g_Loop.a_Out;
}

bool hostdsp_WriteLoopWav(const std::string& vp_Path, size_t vp_From) {
  return hostdsp9_WriteWav(vp_Path, hostdsp_LoopAudio(), vp_From, 0);
}
