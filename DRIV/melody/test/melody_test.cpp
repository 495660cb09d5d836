// The melody process with the audio manager in task 5, the DSP interface
// and the DSP stand-in's tone generator, frame by frame in virtual time:
// what is played, slot by slot, and what the MMI sees.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "bai.h"
#include "baitest.h"
#include "bustest.h"
#include "din3gd.h"
#include "dpwdata.h"
#include "dsp.h"
#include "hau.h"
#include "hau0int.h"
#include "hmel0int.h"
#include "hostdsp.h"
#include "meltest.h"
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

enum : u8 { TASK_AUDIO = 5, TASK_MMI = 15, TASK_MMSMEDIA = 28 };

// Operation types in order of arrival, appended by the two recorder tasks. Bodies are not kept, so
// a test can check which messages came and in what order, but not their contents.
std::vector<t_OperationType> g_Mmi, g_MmsMedia;
u32 g_Frame;
std::vector<size_t> g_StartsAt;  // index of the first slot played after each tone start

// Body of a task that never returns. The receiver owns each message it takes, so the block is
// released as soon as its operation type is copied. Other kernel objects carry no message address
// and are skipped.
void Recorder(u8 vp_Task, std::vector<t_OperationType>* pp_Seen) {
  for (;;) {
    t_RtkObject o;
    RtkReceive(vp_Task, &o);
    if (o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    pp_Seen->push_back(o.u_ReceivedObj.p_MessageAddress->v_OperationType);
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

// Each test starts from a new kernel, a reset DSP and empty records. Time moves only through
// Frames, so a test sends a request, runs some frames and then reads what was recorded.
class MelTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostdsp_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostdsp_AttachBus());
    l1s_AudioReset();
    g_Mmi.clear();
    g_MmsMedia.clear();
    g_StartsAt.clear();
    g_Frame = 0;
    // A global that outlives a test. It is cleared here because the tests check that the melody's
    // own bit is gone once the tone has ended.
    v_dpw_SleepBitField = 0;
    StartTask(TASK_MMI, 100, [] { Recorder(TASK_MMI, &g_Mmi); });
    StartTask(TASK_MMSMEDIA, 101, [] { Recorder(TASK_MMSMEDIA, &g_MmsMedia); });
    // Both processes are given their state tables and initialised before task 5, which runs them,
    // is started.
    rtktest_HostProcess(PROCESS_HAU, s_hau_Idle);
    rtktest_HostProcess(PROCESS_MEL, s_mel_INIT);
    hau0_0InitProcess();
    hmel1_22InstanceMelody();
    StartTask(TASK_AUDIO, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(TASK_AUDIO)); });
    BAI0_0InitCodecRegisters();
    // Two frames let the start-up traffic pass. Reports and DSP records are cleared only
    // afterwards, so that tests can compare absolute counts, such as one tone start, and index
    // slots from 0.
    Frames(2);
    din3_GdClearReports();
    hostdsp_ClearRecords();
  }

  // Frames of layer 1 in virtual time: the frame hook, the DSP's answers
  // and the transfer; a kernel tick every second frame.
  static void Frames(u32 vp_Count) {
    // The start counter is read before the frame's work and again after it. If it moved, the
    // number of slots recorded so far is the index the new tone's first slot will get.
    for (u32 i = 0; i < vp_Count; ++i) {
      const u64 vl_Starts = hostdsp_ToneStarts();
      // One GSM TDMA frame, 60/13 ms, in nanoseconds and rounded up. A tick every second frame
      // thus comes about every 9.23 ms.
      rtktest_RunFor(4'615'385);
      hmel1_11SendMelodyParameters();
      l1s_AudioFrameWork();
      if (++g_Frame % 2 == 0) Tick();
      if (hostdsp_ToneStarts() != vl_Starts) g_StartsAt.push_back(hostdsp_ToneSlots().size());
    }
  }
  // Truncates and then adds one frame, so at least the asked time passes: 0.1 s is 21.67 frames,
  // run as 22, or 101.5 ms.
  static void Seconds(double s) { Frames(static_cast<u32>(s * 1e9 / 4'615'385) + 1); }
  // Codes of the reports logged since the last clear, oldest first. Comparing the whole vector
  // also catches an unexpected extra report.
  static std::vector<u32> Gd() {
    std::vector<u32> v;
    for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
    return v;
  }
  static size_t Count(const std::vector<t_OperationType>& v, t_OperationType op) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), op));
  }
  static const t_hmel_melo& Tone() { return a_hmel_Instances[HMEL_INSTANCE_TONE]; }
};

TEST_F(MelTest, NetworkTonesPlayTheirCountAndClose) {
  struct Case {
    u8 id;
    u16 units;  // tone and pause, 20 ms each
    u32 times;
  };
  // Busy is 25 units, 500 ms on and 500 ms off, three times. Congestion is 10 units, 200 ms each
  // way, eight times.
  for (const Case c : {Case{HMEL_ID_BUSY, 25, 3}, Case{HMEL_ID_CONGESTION, 10, 8}}) {
    SCOPED_TRACE(c.id);
    g_Mmi.clear();
    // Records are not cleared between the two cases, so the second one is measured from where the
    // first ended.
    const size_t vl_First = hostdsp_ToneSlots().size();
    const u64 vl_Starts = hostdsp_ToneStarts();
    hmel1_20SendStartMessage(c.id, 2, 2, 0, 0, 0);
    // 0.04 s is one unit of tone plus one of pause. Busy gives 0.2 + 3 * 25 * 0.04 + 0.5 = 3.7 s,
    // enough for the lead-in, the tone itself and the closing messages.
    Seconds(0.2 + c.times * c.units * 0.04 + 0.5);
    // A tone opens with 5 units, 100 ms, of silence and ends with a slot of length 0. Busy is
    // therefore 1 + 6 + 1 = 8 slots, and one slot too many fails the comparison.
    std::vector<meltest::Slot> want{{false, 5}};
    for (u32 i = 0; i < c.times; ++i) want.insert(want.end(), {{true, c.units}, {false, c.units}});
    want.push_back({false, 0});
    EXPECT_EQ(meltest::Played(vl_First), want);
    EXPECT_EQ(hostdsp_ToneStarts() - vl_Starts, 1u);
    // The slot after the lead-in silence is the first one that holds partials.
    EXPECT_EQ(meltest::NoteOf(hostdsp_ToneSlots()[vl_First + 1]), 1u);  // 425 Hz
    EXPECT_EQ(g_Mmi, (std::vector<t_OperationType>{MOBI_HAU_OPEN_IND, MOBI_HAU_CLOSE_IND}));
    EXPECT_EQ(Tone().v_hm_CurrentMelody, 0);
    EXPECT_EQ(s_hm_MelodyInProgress, 0);
    EXPECT_EQ(v_dpw_SleepBitField & DPW_MELODY_DSP_IN_PROGRESS, 0u);
    EXPECT_FALSE(hostdsp_TonePlaying());
  }
  EXPECT_TRUE(Gd().empty());
}

TEST_F(MelTest, LongMelodyIsRefilledFiveSlotsPerAcknowledgement) {
  hmel1_20SendStartMessage(1, 2, 2, 0, 0, 0);
  Seconds(6);
  // Expand follows the melody's repeat word back to its beginning, so 30 slots can be asked for
  // even if the melody is shorter. They make three rounds of the ten-slot buffer.
  const std::vector<meltest::Slot> want = meltest::Expand(a_hmel_MelodyDescriber[1].p_hmel_MelodyPointer, 30);
  std::vector<meltest::Slot> got = meltest::Played();
  // Must stop the test when it fails: resize would otherwise pad the list with empty slots, and
  // the loop below would index past the recorded ones.
  ASSERT_GE(got.size(), 30u);
  got.resize(30);
  EXPECT_EQ(got, want);
  // The DSP was asked to acknowledge slots 4 and 9 of every round.
  const auto& s = hostdsp_ToneSlots();
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(s[i].v_Slot, i % 10);
    // Bit 15 of the last word asks for the acknowledgement; the low 15 bits are the length. Asking
    // at slots 4 and 9 lets one half of the buffer be refilled while the other half plays.
    EXPECT_EQ((s[i].a_Words[15] & 0x8000) != 0, i % 10 == 4 || i % 10 == 9) << i;
  }
  // Refills extend the running tone. A second start would mean that the melody had been restarted.
  EXPECT_EQ(hostdsp_ToneStarts(), 1u);
  hmel1_21SendStopMessage(0, 0);
  Seconds(0.1);
  EXPECT_FALSE(hostdsp_TonePlaying());
  EXPECT_EQ(Tone().v_hm_CurrentMelody, 0);
  EXPECT_EQ(Count(g_Mmi, MOBI_HAU_CLOSE_IND), 1u);
}

TEST_F(MelTest, FiniteRequestInterruptsTheRingWhichResumesFromItsStart) {
  hmel1_20SendStartMessage(HMEL_ID_RINGING_TONE, 3, 2, 0, 0, 0);
  // The ring's first note lasts from 0.1 s to 1.1 s, so the busy tone cuts it in the middle.
  Seconds(0.5);
  hmel1_20SendStartMessage(HMEL_ID_BUSY, 2, 2, 0, 0, 0);
  // The busy tone takes 3.1 s, which leaves the ring about 0.9 s to come back.
  Seconds(4);
  ASSERT_EQ(g_StartsAt.size(), 3u);  // ring, busy, ring again
  const auto played = meltest::Played();
  const std::vector<meltest::Slot> busy(played.begin() + g_StartsAt[1], played.begin() + g_StartsAt[1] + 8);
  EXPECT_EQ(busy, (std::vector<meltest::Slot>{{false, 5}, {true, 25}, {false, 25}, {true, 25}, {false, 25},
                                              {true, 25}, {false, 25}, {false, 0}}));
  // The lead-in silence and the full 50-unit note show a new start, not a continuation of the note
  // that was cut. The volume checked below is again the ring's 3, not the busy tone's 2.
  EXPECT_EQ(played[g_StartsAt[2]], (meltest::Slot{false, 5}));
  EXPECT_EQ(played[g_StartsAt[2] + 1], (meltest::Slot{true, 50}));
  EXPECT_EQ(Tone().v_hm_CurrentMelody, HMEL_ID_RINGING_TONE);
  EXPECT_EQ(Tone().v_hm_volume, 3);
  EXPECT_TRUE(Gd().empty());
  hmel1_21SendStopMessage(0, 1);
  Seconds(0.1);
  EXPECT_EQ(Tone().v_hm_CurrentMelody, 0);
}

TEST_F(MelTest, DuringAFiniteMelodyPriorityOneIsDroppedAndPriorityTwoWaits) {
  hmel1_20SendStartMessage(HMEL_ID_BUSY, 2, 2, 0, 0, 0);
  Seconds(0.1);
  hmel1_20SendStartMessage(HMEL_ID_CONGESTION, 2, 1, 0, 0, 0);
  hmel1_20SendStartMessage(HMEL_ID_CONGESTION, 2, 2, 0, 0, 0);
  // Busy needs 3.1 s and congestion 0.1 + 8 * 0.4 = 3.3 s, so both are over within the 7.1 s run.
  Seconds(7);
  ASSERT_EQ(g_StartsAt.size(), 2u);
  const auto played = meltest::Played();
  // Lead-in, eight pairs of tone and pause, end slot. The count runs to the last slot played, so
  // it also proves that nothing followed.
  EXPECT_EQ(played.size() - g_StartsAt[1], 1u + 16u + 1u);  // congestion once, after the busy tone
  EXPECT_EQ(played[g_StartsAt[1] + 1], (meltest::Slot{true, 10}));
  EXPECT_EQ(Gd(), (std::vector<u32>{HMEL_GD_FINITE_REQUEST, HMEL_GD_FINITE_REQUEST, HMEL_GD_WAIT_FINITE}));
  EXPECT_EQ(Tone().v_hm_CurrentMelody, 0);
}

TEST_F(MelTest, CallWaitingToneRepeatsUntilStopped) {
  hmel1_20SendStartMessage(HMEL_ID_CALL_WAITING, 2, 2, 0, 0, 0);
  Seconds(13);
  EXPECT_EQ(hostdsp_ToneStarts(), 4u);  // 0, 4.1, 8.2 and 12.3 s
  hmel1_21SendStopMessage(0, 1);
  // Longer than two of the 4.1 s periods, so a repeat still pending after the stop would show as a
  // fifth start.
  Seconds(10);
  EXPECT_EQ(hostdsp_ToneStarts(), 4u);
  EXPECT_EQ(v_hm_waitingtone_start, 0);
}

TEST_F(MelTest, ToolkitToneLastsItsDurationAndIsConfirmedOnce) {
  hmel1_20SendStartMessage(HMEL_ID_RINGING_TONE, 2, 2, 0, 2000, 1);
  // The two checks bracket the 2000 ms asked for: still playing at 1.9 s, silent by 2.4 s although
  // no stop was sent.
  Seconds(1.9);
  EXPECT_TRUE(hostdsp_TonePlaying());
  Seconds(0.5);
  EXPECT_FALSE(hostdsp_TonePlaying());
  EXPECT_EQ(Count(g_Mmi, MOBI_MEL_MELODY_CNF), 1u);
  EXPECT_EQ(Tone().v_hm_CurrentMelody, 0);
}

// The vibrator has an instance and a progress bit of its own. The pattern ends by itself within
// 1.7 s, with no tone start at the DSP and no message to the MMI.
TEST_F(MelTest, VibratorPatternStepsOnTimersWithoutTheDsp) {
  hmel1_20SendStartMessage(HMEL_ID_VIBRATOR_NEW, 2, 2, 0, 0, 0);
  Seconds(0.2);
  EXPECT_EQ(a_hmel_Instances[HMEL_INSTANCE_VIBRATOR].v_hm_CurrentMelody, HMEL_ID_VIBRATOR_NEW);
  EXPECT_TRUE(s_hm_MelodyInProgress & HMEL_VIBRATOR);
  Seconds(1.5);
  EXPECT_EQ(a_hmel_Instances[HMEL_INSTANCE_VIBRATOR].v_hm_CurrentMelody, 0);
  EXPECT_FALSE(s_hm_MelodyInProgress & HMEL_VIBRATOR);
  EXPECT_EQ(hostdsp_ToneStarts(), 0u);
  EXPECT_TRUE(g_Mmi.empty());
}

TEST_F(MelTest, BadRequestsAreRefusedAndNothingPlays) {
  // Past the table, as the ids of 148 and more.
  for (const u8 id : {109, 147, 148, 200}) {
    // Cleared for each id, so that every refusal is checked to give exactly one report. No frame
    // is run before the check.
    din3_GdClearReports();
    hmel1_20SendStartMessage(id, 2, 2, 0, 0, 0);
    EXPECT_EQ(Gd(), std::vector<u32>{HMEL_GD_ID}) << int{id};
  }
  din3_GdClearReports();
  hmel1_21SendStopMessage(5, 0);
  EXPECT_EQ(Gd(), std::vector<u32>{HMEL_GD_STOP_TARGET});
  hmel1_20SendStartMessage(HMEL_ID_BUSY, 0, 2, 0, 0, 0);  // level 0
  hmel1_20SendStartMessage(0, 2, 2, 0, 0, 0);             // no melody
  hmel1_20SendStartMessage(100, 2, 2, 0, 0, 0);           // an empty entry
  Seconds(0.5);
  EXPECT_EQ(hostdsp_ToneStarts(), 0u);
  EXPECT_TRUE(g_Mmi.empty());
}

TEST_F(MelTest, StoppingTheConvertedMelodyTellsTheMmsMediaProcess) {
  // A single 5 s note, so the melody is still sounding when it is stopped after 0.5 s. The end
  // word must follow it, as the buffer is read word by word.
  a_hmel_BNX_IMELODY[0] = hmel_Note(120, 5000);
  a_hmel_BNX_IMELODY[1] = HMEL_END;
  hmel1_20SendStartMessage(HMEL_ID_IMELODY, 2, 2, 0, 0, 0);
  Seconds(0.5);
  EXPECT_TRUE(hostdsp_TonePlaying());
  hmel1_21SendStopMessage(0, 0);
  Seconds(0.1);
  EXPECT_FALSE(hostdsp_TonePlaying());
  EXPECT_EQ(g_MmsMedia, std::vector<t_OperationType>{MOBI_MEL_MELODY_ENDING_IND});
}

TEST_F(MelTest, SessionCloseCodeStartsNoTone) {
  hmel_SessionTone(0, &s_mel_notes_buf[0].ampl_input);
  EXPECT_EQ(v_dsp_ToneCounter, 0);
  EXPECT_FALSE(v_dsp_ToneActive);
  // The same call with another code does start a tone, which shows that the checks above pass
  // because of code 0.
  hmel_SessionTone(10, &s_mel_notes_buf[0].ampl_input);
  EXPECT_TRUE(v_dsp_ToneActive);
}

// A program's whole output; empty when it could not run.
std::string Output(const std::string& vp_Command) {
  std::string out;
  // Standard error is merged in because sox prints its stat figures there. If the shell cannot be
  // opened the result stays empty.
  if (FILE* f = popen((vp_Command + " 2>&1").c_str(), "r")) {
    char b[256];
    while (size_t n = fread(b, 1, sizeof b, f)) out.append(b, n);
    pclose(f);
  }
  return out;
}


TEST_F(MelTest, KeyTonesDecodeWithRealProgramsAndNoteOneIs425Hz) {
  // The second lookup runs only if the first succeeds, so finding the name multimon-ng in the
  // output means that both programs are there.
  if (Output("command -v sox && command -v multimon-ng").find("multimon-ng") == std::string::npos)
    GTEST_SKIP() << "sox or multimon-ng is not installed";
  // The process number keeps test runs at the same time from overwriting each other's files.
  const std::string base = "/tmp/melody_test_" + std::to_string(getpid());
  for (u8 id = HMEL_ID_DTMF_1; id <= HMEL_ID_DTMF_HASH; ++id) {
    hmel1_20SendStartMessage(id, 2, 2, 0, 0, 0);
    Seconds(0.3);
  }
  hostdsp_WriteToneWav(base + ".wav", 0);
  // multimon-ng takes raw input as signed 16-bit mono at 22050 Hz, hence the conversion.
  const std::string decoded = Output("sox " + base + ".wav -t raw -r 22050 -e signed -b 16 -c 1 " + base +
                                     ".raw && multimon-ng -q -a DTMF -t raw " + base + ".raw");
  std::string digits;
  // The label is six characters long, so the decoded key stands at offset 6, and the search goes
  // on from there.
  for (size_t at = decoded.find("DTMF: "); at != std::string::npos; at = decoded.find("DTMF: ", at + 6))
    digits += decoded[at + 6];
  EXPECT_EQ(digits, "1234567890*#") << decoded;

  // Marks the end of the key tones, so that the second file holds the busy tone alone.
  const size_t vl_From = hostdsp_ToneAudio().size();
  hmel1_20SendStartMessage(HMEL_ID_BUSY, 2, 2, 0, 0, 0);
  Seconds(0.4);  // the first 500 ms tone sounds
  hmel1_21SendStopMessage(0, 0);
  Seconds(0.1);
  hostdsp_WriteToneWav(base + ".wav", vl_From);
  // Keeps 0.15 s to 0.35 s of the recording, which lies after the 100 ms lead-in and before the
  // stop at 0.4 s.
  const std::string stat = Output("sox " + base + ".wav -n trim 0.15 0.2 stat");
  const size_t at = stat.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat;
  // The label has 18 characters, and stod skips the blanks after it. The wide tolerance suits an
  // estimate that sox itself calls rough.
  EXPECT_NEAR(std::stod(stat.substr(at + 18)), 425, 15) << stat;
  std::remove((base + ".wav").c_str());
  std::remove((base + ".raw").c_str());
}

TEST(MelLevels, SessionVolumeAndNoteTable) {
  EXPECT_EQ(hmel1_43VolumeLevel(65, 0), 5);
  EXPECT_EQ(hmel1_43VolumeLevel(65, 3), 7);
  // The level passed, 3, has no part in the expected value: the converted melody follows the ring
  // volume, held to 1..5 and raised by 9, giving 10..14.
  EXPECT_EQ(hmel1_43VolumeLevel(HMEL_ID_IMELODY, 3), std::clamp<u8>(hmel_RingVolume(), 1, 5) + 9);
  // Every partial a unit phasor at 8 kHz; the DTMF pairs at their frequencies.
  for (const t_hmel_NotesAudioDescription& d : a_hmel_NotesAudioDescription) {
    const s16 pairs[3][2] = {{d.v_hmel_CoefOfCosinus1, d.v_hmel_CoefOfSinus1},
                             {d.v_hmel_CoefOfCosinus2, d.v_hmel_CoefOfSinus2},
                             {d.v_hmel_CoefOfCosinus3, d.v_hmel_CoefOfSinus3}};
    // Cosine and sine are scaled by 32767. Rounding moves each by at most 0.5, so the length stays
    // well inside the tolerance. Unused partials must pass as well.
    for (const auto& p : pairs) EXPECT_NEAR(std::hypot(p[0], p[1]), 32767, 1.5);
    // The ratios are percentages of the level, so the partials together never exceed it.
    EXPECT_LE(d.v_hmel_Ratio1 + d.v_hmel_Ratio2 + d.v_hmel_Ratio3, 100);
  }
  // Row i belongs to table entry 181 + i, in the order 0 to 9, A to D, star, hash. Changing the
  // order here or in the table breaks the match.
  const double dtmf[][2] = {{941, 1336}, {697, 1209}, {697, 1336}, {697, 1477}, {770, 1209}, {770, 1336},
                            {770, 1477}, {852, 1209}, {852, 1336}, {852, 1477}, {697, 1633}, {770, 1633},
                            {852, 1633}, {941, 1633}, {941, 1209}, {941, 1477}};
  for (u32 i = 0; i < 16; ++i) {
    const t_hmel_NotesAudioDescription& d = a_hmel_NotesAudioDescription[181 + i];
    EXPECT_EQ(d.v_hmel_CoefOfCosinus1, std::lround(32767 * std::cos(2 * M_PI * dtmf[i][0] / 8000))) << i;
    EXPECT_EQ(d.v_hmel_CoefOfSinus2, std::lround(32767 * std::sin(2 * M_PI * dtmf[i][1] / 8000))) << i;
  }
  // Entry 0 is note 1. At 8000 samples a second, 425 Hz advances 19.125 degrees per sample.
  EXPECT_EQ(a_hmel_NotesAudioDescription[0].v_hmel_CoefOfCosinus1, std::lround(32767 * std::cos(2 * M_PI * 425 / 8000)));
  // A table with fewer initialisers than its size is filled up with null pointers, so a set last
  // entry shows that none is missing at the end.
  EXPECT_NE(a_hmel_MelodyDescriberInit[HMEL_NB_MELODIES - 1].p_hmel_MelodyPointer, nullptr);
}

// The in-call levels hold during a call, and during speech recognition on
// the loudspeaker when it only listens (microphone muted); id 60 outside a
// call in either case.
TEST(MelLevels, InCallLevelsDuringACallOrListeningSpeechRecognition) {
  // The two settings differ so that the expected gain tells which one was used: entry 10 for organ
  // 15, entry 8 for organ 2.
  s_bai_AudioParams.a_bai_DTMF_normal = 8;
  s_bai_AudioParams.a_bai_DTMF_loudspk = 10;
  const u32 loud = tone_gain_table[10], normal = tone_gain_table[8];
  struct Case {
    u8 v_Id, v_Call, v_SR, v_MicMuted, v_Organ;
    u32 v_Level;
  } const cases[] = {
      {66, 0, 0, 0, 15, loud}, {66, 1, 0, 0, 15, 592}, {66, 0, 1, 1, 15, 592},
      {66, 0, 1, 1, 2, normal}, {66, 0, 1, 0, 15, loud}, {60, 0, 1, 1, 15, 592},
      {60, 1, 0, 0, 2, normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.v_Id} << " call " << int{c.v_Call} << " sr " << int{c.v_SR}
                                    << " muted " << int{c.v_MicMuted} << " organ " << int{c.v_Organ});
    v_mel_call_state = c.v_Call;
    v_hau_SRActive = c.v_SR;
    st_hau_SRConfig.v_MicroStatus = c.v_MicMuted;
    st_hau_SRConfig.v_LoudSPKStatus = 0;
    v_hau_CurrentOrgan = c.v_Organ;
    t_hmel_melo m{};
    m.v_hm_CurrentMelody = c.v_Id;
    m.v_hm_volume = 2;
    // Empties the note buffer so that each case writes its slot at index 0, where the result is
    // read.
    v_mel_notes_buf_size = 0;
    hmel1_31CtrlSetTones(1, &m);
    // Note 1 uses table entry 0, whose first ratio scales the level in integer arithmetic; a ratio
    // of 50 would turn 592 into 296.
    EXPECT_EQ(s_mel_notes_buf[0].ampl_1, c.v_Level * a_hmel_NotesAudioDescription[0].v_hmel_Ratio1 / 100);
  }
}

}  // namespace
