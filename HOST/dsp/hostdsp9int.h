// Between the DSP stand-in's port and its tone generator.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "rtkgener.h"

// A tone start or stop job: true when it was one and was taken.
bool hostdsp9_ToneJob(const u16* pp_Job, u32 vp_Words);
void hostdsp9_ToneReset();
// An audio loop start or stop job, or the audio muting write the loop
// follows: true when it was a loop job and was taken.
bool hostdsp9_LoopJob(const u16* pp_Job, u32 vp_Words);
void hostdsp9_LoopReset();
// 8 kHz mono 16-bit WAV of pp_Samples from vp_From on, after vp_Silence
// samples of silence; false when it cannot be written.
bool hostdsp9_WriteWav(const std::string& vp_Path, const std::vector<s16>& pp_Samples, size_t vp_From,
                       size_t vp_Silence);
// An LLC parameter-area or start job: true when it was one and was taken.
bool hostdsp9_LlcJob(const u16* pp_Job, u32 vp_Words);
void hostdsp9_LlcReset();
// The carrier of a job's RF words (R21), and the Hz its R22 pulls the
// crystal by on it: false without RF words.
bool hostdsp9_Carrier(const u16* pp_Job, u32 vp_Words, u16* pp_Carrier, s32* pp_PulledHz);
// A block decoded for layer 1 to the GSMTAP copy and the tap.
void hostdsp9_Tap(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block, u8 vp_Length, s16 vp_Dbm);
// [vp_Address, vp_Address + vp_Bytes) lies in the program's static storage.
bool hostdsp9_InRam(u32 vp_Address, u32 vp_Bytes);

// Jobs handed over in one frame, kept in place so that the frame's work
// takes nothing from the heap: at most N, the oldest giving way; a job
// longer than HOSTDSP9_JOB_WORDS is not kept (Add is false).
enum : u32 { HOSTDSP9_JOB_WORDS = 32 };
struct t_hostdsp9_Job {
  u32 n;
  u16 w[HOSTDSP9_JOB_WORDS];
  size_t size() const { return n; }
  const u16* data() const { return w; }
  u16 operator[](size_t i) const { return w[i]; }
};
template <u32 N>
struct t_hostdsp9_Jobs {
  t_hostdsp9_Job a[N];
  u32 v_Count = 0;
  bool Add(const u16* pp_Job, u32 vp_Words) {
    if (vp_Words > HOSTDSP9_JOB_WORDS) return false;
    if (v_Count == N) {
      std::memmove(a, a + 1, sizeof a[0] * (N - 1));
      --v_Count;
    }
    a[v_Count].n = vp_Words;
    std::memcpy(a[v_Count].w, pp_Job, vp_Words * sizeof(u16));
    ++v_Count;
    return true;
  }
  void Clear() { v_Count = 0; }
  const t_hostdsp9_Job* begin() const { return a; }
  const t_hostdsp9_Job* end() const { return a + v_Count; }
};

// Speech: a speech channel starts with its codec (the control word's) and
// stops; each traffic block's uplink takes the next speech frame (false:
// none for this codec), and each downlink block plays the oldest frame
// received, or silence.
void hostdsp9_SpeechStart(u8 vp_Codec);
void hostdsp9_SpeechStop();
bool hostdsp9_SpeechUplink(u8* pp_Type, u8* pp_Frame, u8* pp_Length);
bool hostdsp9_MicSilent();  // no file nor tone
void hostdsp9_SpeechBlock();
