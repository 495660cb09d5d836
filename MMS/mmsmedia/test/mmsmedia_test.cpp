// The MMS media process in task 28 under the kernel, the melody driver's
// requests recorded in its place, the engine's post recorded; and the
// iMelody conversion into the driver's note words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dalrun.h"
#include "hmel0int.h"
#include "lk5menu.h"
#include "lk8screen.h"
#include "look.h"
#include "melody.h"
#include "mmsdal.h"
#include "mmsmedia.h"
#include "rtke.h"
#include "rtkmsgtest.h"

namespace {
// Sends requests to the media process and checks what comes out of it: driver requests are
// gathered in g_Mel and engine events in g_Posted. The fixture puts a recorder in the place of the
// driver's processes and runs the real media process beside it. Each Send lets the kernel run on
// before it returns, so a test can read both lists straight after. The iMelody tests without the
// fixture call the conversion directly and read its result from g_Imy.
struct Posted {
  V3_EVENT_ID id;
  EVT_HANDLE handle;
};
std::vector<Posted> g_Posted;
}  // namespace

// Defined here in place of the engine's own function. Only the event id and the handle are kept,
// as these are what Terminations compares.
V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE aevtHandle, int,
                                const char*) {
  g_Posted.push_back({aeId, aevtHandle});
  return V3_ENoError;
}

// The controller's play confirmation (set by the test).
u8 gv_MmsPlayMessageConfirmed;

namespace {

// What third holds depends on op: the volume level for a multi-poly request, the stop type for a
// plain melody request. mode and data are filled for multi-poly requests only.
struct Req {
  t_OperationType op;
  u8 command, id, third, mode;
  const u8* data;
};
std::vector<Req> g_Mel;

// MEL and HAU in their tasks: what reaches them.
const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  // The union holds a message address only for message objects, so other objects are left before
  // it is read.
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_MEL_MULTIPOLY_MELODY_REQ) {
    const auto* r = reinterpret_cast<const t_hm_MultiPolyMelodyReq*>(m);
    g_Mel.push_back({m->v_OperationType, r->v_Command, r->v_MelodyId, r->v_VolumeLevel, r->v_PlayMode, r->p_MelodyData});
  } else if (m->v_OperationType == MAPI_MMSDAL_NOTSUPPORT_SOUNDFILE_IND) {
    // Only the arrival of this indication is counted, so the other fields stay 0.
    g_Mel.push_back({m->v_OperationType, 0, 0, 0, 0, nullptr});
  } else if (m->v_OperationType == MOBI_MEL_MELODY_REQ) {
    // Plain start requests are read through the stop layout too, so third is a stop type only when
    // command is HMEL_CMD_STOP.
    const auto* r = reinterpret_cast<const t_hm_StopMelodyReq*>(m);
    g_Mel.push_back({m->v_OperationType, r->v_Command, r->v_MelodyId, r->v_StopType, 0, nullptr});
  }
  return nullptr;
}

// Only its address matters: it is the handle that the termination event must bring back.
EVT_STRUCT g_Handle;

class MediaProcess : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Posted.clear();
    g_Mel.clear();
    // These are globals that outlive a test; quiet mode left on by one test would keep the next
    // from starting any sound.
    mmi_quiet_mode_onoff = 0;
    mel_vol = 4;
    std::vector<u8> vl_Tasks;
    for (u8 p : {PROCESS_MEL, PROCESS_HAU, PROCESS_MMI}) {
      rtktest_HostFunction(p, Record);
      const u8 t = Rtk06_3DetermineTaskNumber(p);
      // Processes may share a task, and a task is spawned once however many of its processes are
      // hosted.
      if (std::find(vl_Tasks.begin(), vl_Tasks.end(), t) != vl_Tasks.end()) continue;
      vl_Tasks.push_back(t);
      ASSERT_EQ(rtktest_SpawnTask(t, static_cast<u8>(89 + vl_Tasks.size()), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }), RTK_OK);
    }
    rtktest_HostProcess(PROCESS_MMSMEDIA, a_mmsmedia_Idle);
    ASSERT_EQ(rtktest_SpawnTask(28, 100, [] {
                // The init creates the process instance, so it runs inside the task before the
                // message loop begins.
                mmsmedia0_0Init();
                Rtk05_1RunProcess(rtktest_TaskDescriptor(28));
              }),
              RTK_OK);
    // Lets the tasks start and finish the init before a test sends its first request.
    rtktest_RunFor(1'000'000);
  }
  // The request carries the address of the bytes and not a copy, so a string whose sound starts
  // must live until that sound has ended.
  static void Play(const std::string& data, u16 format) {
    t_mmsmedia_play_melody_req r{};
    r.v_DataLength = static_cast<u32>(data.size());
    r.p_MelodyData = reinterpret_cast<const u8*>(data.data());
    r.v_MelodyFormat = format;
    r.p_EvtHandle = &g_Handle;
    Send(MMSMEDIA_PLAY_MELODY_REQ, r);
  }
  static void Stop() { Send(MMSMEDIA_STOP_MELODY_REQ, t_mmsmedia_stop_melody_req{}); }
  static void Ended() { Send(MOBI_MEL_MELODY_ENDING_IND, t_MsgHeader{}); }
  template <typename T>
  static void Send(t_OperationType op, const T& body) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSMEDIA), op, body);
    rtktest_RunFor(1'000'000);
  }
  // Event and handle must both match, so a termination posted with another handle is not counted.
  static size_t Terminations() {
    size_t n = 0;
    for (const Posted& p : g_Posted) n += p.id == V3_EBNX_MelodyTermination && p.handle == &g_Handle;
    return n;
  }
  // The synthesiser's start requests (command 0 of the multi-poly family).
  static std::vector<Req> Starts() {
    // Starts and stops of the synthesiser share one operation; command 0 tells the starts apart.
    std::vector<Req> v;
    for (const Req& r : g_Mel)
      if (r.op == MOBI_MEL_MULTIPOLY_MELODY_REQ && r.command == 0) v.push_back(r);
    return v;
  }
};

// The length is given because the header holds zero bytes, at which a plain literal would be cut
// to "MThd".
const std::string k_Midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14);

// A bare tag is not enough: the data must be longer than the tag, so "MThd" and "BEGIN:IMELODY"
// alone give 0. "#!AMR-wb" fails on the line feed that belongs to the tag. "MELODY:c2" is unknown
// here, since only the play request accepts such a body.
TEST(MediaFormat, RecognisedFromTheFirstBytes) {
  struct Case {
    std::string data;
    u16 format;
  } cases[] = {
      {"MMMD-smaf", 400},       {"MThd-midi", 11},      {"#!AMR\n-amr", 10},     {"BEGIN:IMELODY\n", 6},
      {"MThd", 0},              {"#!AMR\n", 0},         {"BEGIN:IMELODY", 0},    {"#!AMR-wb", 0},
      {"MELODY:c2", 0},         {"RIFF-wave", 0},       {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mmsmedia3_CheckSoundFormat(reinterpret_cast<const u8*>(c.data.data()), static_cast<u32>(c.data.size())),
              c.format)
        << c.data;
  // The length claims 20 bytes, so the null test has to come before any byte is read.
  EXPECT_EQ(mmsmedia3_CheckSoundFormat(nullptr, 20), 0);
}

TEST_F(MediaProcess, MidiIsPlayedThroughTheDriverAndItsEndToldOnce) {
  Play(k_Midi, 11);
  const std::vector<Req> s = Starts();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].id, 0);
  EXPECT_EQ(s[0].mode, 4);  // MIDI for the MMS
  EXPECT_EQ(s[0].data, reinterpret_cast<const u8*>(k_Midi.data()));  // the requester's data, not a copy
  EXPECT_EQ(Sizeof_MIDI, k_Midi.size());
  EXPECT_EQ(vl_SoundTransmitter, PROCESS_MMSMEDIA);
  // While the sound plays the engine must hear nothing; the event is due only with the driver's
  // ending message.
  EXPECT_EQ(Terminations(), 0u);
  Ended();
  EXPECT_EQ(Terminations(), 1u);
  Ended();  // the handle is forgotten
  EXPECT_EQ(Terminations(), 1u);
}

// Each row gives the announced format, the one that must be current afterwards, and whether the
// driver gets a start. In the last row nothing is recognised, so the announced 12 stays current
// although the sound is refused.
TEST_F(MediaProcess, TheDataDecideTheFormatAndWhatIsPlayed) {
  struct Case {
    std::string data;
    u16 announced, current;
    bool played;
  } cases[] = {
      {"#!AMR\n-amr-frames", 11, 10, false},        // AMR announced as MIDI
      {k_Midi, 400, 11, true},                      // MIDI announced as SMAF
      {"MMMD-smaf-data", 11, 400, false},           // SMAF is not played
      {"MELODY:c2d2e2", 6, 6, false},               // an iMelody body, accepted, not played
      {"BEGIN:IMELODY\r\nMELODY:c2", 11, 6, false},
      {"RIFF-wave-data", 12, 12, false},            // unknown: nothing played
  };
  for (const Case& c : cases) {
    // The rows share one running process, so both lists are emptied to count each row by itself.
    g_Mel.clear();
    g_Posted.clear();
    Play(c.data, c.announced);
    EXPECT_EQ(vl_CurrentMelodyFormat, c.current) << c.data;
    EXPECT_EQ(Starts().size(), c.played ? 1u : 0u) << c.data;
    // A sound that does not start ends at once: the engine is not left waiting.
    EXPECT_EQ(Terminations(), c.played ? 0u : 1u) << c.data;
    EXPECT_EQ(vl_SoundTransmitter, PROCESS_MMSMEDIA);
  }
}

TEST_F(MediaProcess, StopFollowsTheCurrentFormat) {
  Play(k_Midi, 11);
  // Drops the start request, so that the last entry can only come from the stop.
  g_Mel.clear();
  Stop();
  // The synthesiser's stop (stop type 3): its stop request to MEL.
  ASSERT_FALSE(g_Mel.empty());
  EXPECT_EQ(g_Mel.back().op, MOBI_MEL_MULTIPOLY_MELODY_REQ);
  // It is enough that the command is not 0, which would be a start.
  EXPECT_NE(g_Mel.back().command, 0);
  EXPECT_EQ(Terminations(), 1u);

  // This play is accepted but does not start, so its end is posted and the handle cleared before
  // Stop is sent.
  Play("MELODY:c2d2", 6);  // iMelody current: melody 0, stop type 1
  g_Mel.clear();
  g_Posted.clear();
  Stop();
  ASSERT_EQ(g_Mel.size(), 1u);
  EXPECT_EQ(g_Mel[0].op, MOBI_MEL_MELODY_REQ);
  EXPECT_EQ(g_Mel[0].command, HMEL_CMD_STOP);
  EXPECT_EQ(g_Mel[0].third, 1);
  EXPECT_EQ(Terminations(), 0u);  // already told when it did not start
}

TEST_F(MediaProcess, UnknownCurrentFormatOnlyEndsAndQuietModeNeitherStartsNorStops) {
  Play("RIFF-wave-data", 0);
  g_Mel.clear();
  g_Posted.clear();
  // A stop with a handle kept: only the end is told.
  Play(k_Midi, 11);
  // Set by hand, because no play leads here: a sound of unknown format ends at once and gives up
  // its handle. The stop then takes the default branch, which sends the driver nothing.
  vl_CurrentMelodyFormat = 0;
  g_Mel.clear();
  Stop();
  EXPECT_TRUE(g_Mel.empty());
  EXPECT_EQ(Terminations(), 1u);

  mmi_quiet_mode_onoff = 1;
  g_Mel.clear();
  g_Posted.clear();
  Play(k_Midi, 11);
  EXPECT_TRUE(g_Mel.empty());
  // In quiet mode mmsmedia3_StartSmaf returns false, and the process answers that with the
  // termination event.
  EXPECT_EQ(Terminations(), 1u);  // not started: ended at once
  Stop();
  EXPECT_TRUE(g_Mel.empty());
}

// The three pairs of sender and kind not covered by the MIDI test, which checks mode 4. These
// calls go straight to the driver without a play request, so no handle is ever stored and nothing
// can be posted.
TEST_F(MediaProcess, TheMmisSoundsPlayInTheirModesAndTellTheEngineNothing) {
  struct Case {
    u8 sender, midi, mode;
  } cases[] = {{PROCESS_MMI, 1, 5}, {PROCESS_MMI, 0, 1}, {PROCESS_MMSMEDIA, 0, 0}};
  // The same bytes serve for the MIDI row too: the function follows its vp_Midi argument and does
  // not look at the tag.
  const std::string smaf = "MMMD-smaf-data";
  for (const Case& c : cases) {
    g_Mel.clear();
    mmsmedia3_PlaySmafMelody(c.sender, reinterpret_cast<const u8*>(smaf.data()), static_cast<u32>(smaf.size()),
                             c.midi);
    rtktest_RunFor(1'000'000);
    const std::vector<Req> s = Starts();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].mode, c.mode);
    EXPECT_EQ(vl_SoundTransmitter, c.sender);
  }
  EXPECT_EQ(Sizeof_SMAP, smaf.size());
  g_Mel.clear();
  // Four bytes are below the minimum of five, so the call returns before it asks the driver for
  // anything.
  mmsmedia3_PlaySmafMelody(PROCESS_MMI, reinterpret_cast<const u8*>("MThd"), 4, 1);  // shorter than 5
  rtktest_RunFor(1'000'000);
  EXPECT_TRUE(Starts().empty());
  EXPECT_EQ(mmi_melody_level, mel_vol);
  EXPECT_EQ(Terminations(), 0u);
}

// Starts from the device layer's own calls, so the whole way from DeviceMMSPlayMelody to the
// driver and back to the engine is covered.
TEST_F(MediaProcess, TheEnginesMelodiesGoThroughTheProcess) {
  size_t (*NotSupported)() = [] {
    return static_cast<size_t>(std::count_if(g_Mel.begin(), g_Mel.end(), [](const Req& r) {
      return r.op == MAPI_MMSDAL_NOTSUPPORT_SOUNDFILE_IND;
    }));
  };
  const std::string amr = "#!AMR\n-amr-frames";
  // The first play uses this flag up, as the check for 0 below shows; the second play then brings
  // no further indication.
  gv_MmsPlayMessageConfirmed = 1;
  // AMR announced as MIDI: the data decide, one indication per confirmed play.
  const u8 id1 = DeviceMMSPlayMelody(EMtMimeMidi, reinterpret_cast<const u8*>(amr.data()), u32(amr.size()), &g_Handle);
  rtktest_RunFor(1'000'000);
  const u8 id2 = DeviceMMSPlayMelody(EMtMimeAmr, reinterpret_cast<const u8*>(amr.data()), u32(amr.size()), &g_Handle);
  rtktest_RunFor(1'000'000);
  EXPECT_EQ(NotSupported(), 1u);
  EXPECT_EQ(gv_MmsPlayMessageConfirmed, 0);
  // Ids follow one another, with 255 followed by 1. The first id depends on the plays made before,
  // so only the step between the two is checked.
  EXPECT_EQ(id2, static_cast<u8>(id1 == 255 ? 1 : id1 + 1));
  EXPECT_EQ(vl_CurrentMelodyFormat, MMSMEDIA_FORMAT_AMR);
  EXPECT_TRUE(Starts().empty());
  EXPECT_EQ(Terminations(), 2u);  // neither started: each ends at once
  // MIDI is played as given; a cancel stops it once.
  g_Mel.clear();
  gv_MmsPlayMessageConfirmed = 1;
  DeviceMMSPlayMelody(EMtMimeMidi, reinterpret_cast<const u8*>(k_Midi.data()), u32(k_Midi.size()), &g_Handle);
  rtktest_RunFor(1'000'000);
  ASSERT_EQ(Starts().size(), 1u);
  EXPECT_EQ(Starts()[0].data, reinterpret_cast<const u8*>(k_Midi.data()));
  EXPECT_EQ(NotSupported(), 0u);
  EXPECT_TRUE(gv_MmsMelodyIsPlaying);
  // The second cancel must change nothing: the count below rises by one, from the two AMR ends to
  // 3, since g_Posted was not emptied in between.
  DeviceMMSCancelMelody(0);
  DeviceMMSCancelMelody(0);
  rtktest_RunFor(1'000'000);
  EXPECT_FALSE(gv_MmsMelodyIsPlaying);
  EXPECT_EQ(Terminations(), 3u);
  // The ids run 1 to 255 and round again.
  std::vector<u8> ids;
  // 256 plays over 255 ids bring the last one back to the first, and 0 is never given out.
  for (int i = 0; i < 256; ++i) {
    ids.push_back(DeviceMMSPlayMelody(EMtMimeMidi, nullptr, 0, nullptr));
    rtktest_RunFor(100'000);
  }
  EXPECT_EQ(ids[255], ids[0]);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
}

// ---- iMelody --------------------------------------------------------------

t_mmsmedia_IMelody g_Imy;

// The beat starts at 0, which the conversion never returns, so a result of 120 or 90 shows that it
// was written. The notes stay in g_Imy until the next call.
u16 Convert(const std::string& text) {
  u16 beat = 0;
  mmsmedia3_Conv_IMelody(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()), &beat, &g_Imy);
  return beat;
}

TEST(MediaImelody, HeaderFieldsNotesOctavesAndModifiers) {
  const u16 beat = Convert(
      "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Tune\r\n"
      "COMPOSER:A composer whose name runs well past thirty bytes\r\nBEAT:90\r\nSTYLE:S2\r\nVOLUME:V7\r\n"
      "MELODY:c2#d3.&e1:*6b0;r4*2f5ledonvibeoffbackon@xg3\r\nEND:IMELODY\r\n");
  EXPECT_EQ(beat, 90);
  EXPECT_STREQ(g_Imy.imy_name, "Tune");
  // The field is full and has no terminator, so the string is built from its size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Imy.imy_composer), sizeof g_Imy.imy_composer),
            "A composer whose name runs wel");  // cut at 30 bytes
  EXPECT_EQ(g_Imy.imy_led, 1);
  EXPECT_EQ(g_Imy.imy_vibe, 0);
  EXPECT_EQ(g_Imy.imy_bklight, 1);
  // One note for each duration digit: c2, #d3., &e1:, *6b0;, r4, *2f5 and g3. The digits after "*"
  // are octaves, the device words add no notes, and "@x" is skipped as a pair.
  ASSERT_EQ(g_Imy.decoded_len, 7);
  struct N {
    u8 freq, octave, duration, specifier;
  } want[] = {{1, 4, 2, 0}, {4, 4, 3, 1}, {4, 4, 1, 2}, {12, 6, 0, 3}, {0, 6, 4, 0}, {6, 2, 5, 0}, {8, 2, 3, 0}};
  // #d and &e are the same semitone, 4. The first three notes have the default octave 4, and the
  // rest carries the 6 set before it although a rest has no pitch.
  for (u16 i = 0; i < 7; ++i) {
    const t_mmsmedia_Inote& n = g_Imy.imy_note[i];
    EXPECT_EQ(n.note_freq, want[i].freq) << i;
    EXPECT_EQ(n.note_octave, want[i].octave) << i;
    EXPECT_EQ(n.note_duration, want[i].duration) << i;
    EXPECT_EQ(n.note_du_spec, want[i].specifier) << i;
    // The style is kept as the character '2', not as the number.
    EXPECT_EQ(n.note_style, '2') << i;
  }
}

TEST(MediaImelody, BeatDurationsStylesAndWords) {
  EXPECT_EQ(mmsmedia3_MsPerBeat(120), 500u);
  // 6000 / 90 is cut to 66 before it is multiplied by 10, hence 660 and not 666.
  EXPECT_EQ(mmsmedia3_MsPerBeat(90), 660u);
  EXPECT_EQ(Convert("BEAT:0\r\nMELODY:c2\r\n"), 120);  // no division by zero
  EXPECT_EQ(Convert("MELODY:c2\r\n"), 120);

  // Beat 90: a quarter (2) is 660 ms, dotted 990, a whole 2640; units of 20 ms.
  Convert("BEAT:90\r\nMELODY:*1c2*1c2.*6b0r3*7c2\r\nEND:IMELODY");
  t_mmsmedia_Note notes[MMSMEDIA_IMY_NOTES];
  // The beat is handed over as 90 here, since the conversion returns it and does not keep it in
  // g_Imy.
  u16 n = mmsmedia3_Copy2Composer(&g_Imy, g_Imy.decoded_len, 90, notes, MMSMEDIA_IMY_NOTES);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(notes[0].Note, 110);
  EXPECT_EQ(notes[0].Duration, 660);
  // 660 x 8 x 18 / 1920 is 49.5, cut to 49 units of 20 ms.
  EXPECT_EQ(notes[1].Duration, 980);  // 990 cut to 49 units
  EXPECT_EQ(notes[2].Note, 181);
  // A whole note is 660 x 32 x 12 / 1920 = 132 units, or 2640 ms.
  EXPECT_EQ(notes[2].Duration, 2640);
  EXPECT_EQ(notes[3].Note, 0);       // rest
  EXPECT_EQ(notes[4].Note, 0);       // octave 7: no tone
  u32 words[MMSMEDIA_AUDIO_WORDS];
  const u16 w = mmsmedia3_PackRepeat(words, MMSMEDIA_AUDIO_WORDS, notes, n);
  ASSERT_EQ(w, 6);
  EXPECT_EQ(words[0], (110u | 0x8000) << 16 | 660);
  EXPECT_EQ(words[5], 0xFEFF0000u);

  // Style 0 adds a rest of as many ms as the note has units, style 2 one as long.
  Convert("STYLE:S0\r\nMELODY:c2\r\n");
  // The text has no END line, so the melody runs to the end of the text.
  n = mmsmedia3_Copy2Composer(&g_Imy, g_Imy.decoded_len, 120, notes, MMSMEDIA_IMY_NOTES);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(notes[0].Duration, 500);
  EXPECT_EQ(notes[1].Note, 0);
  // 500 x 8 x 12 / 1920 is 25 units; the note lasts 25 x 20 ms and its rest 25 ms.
  EXPECT_EQ(notes[1].Duration, 25);
  Convert("STYLE:S2\r\nMELODY:c2\r\n");
  n = mmsmedia3_Copy2Composer(&g_Imy, g_Imy.decoded_len, 120, notes, MMSMEDIA_IMY_NOTES);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(notes[1].Duration, 500);
}

TEST(MediaImelody, TablesStopWhenFull) {
  std::string melody = "STYLE:S2\r\nMELODY:";
  // 400 notes are more than the 360 of the table, so decoding has to stop before the text does.
  for (int i = 0; i < 400; ++i) melody += "c3";
  melody += "\r\nEND:IMELODY\r\n";
  Convert(melody);
  EXPECT_EQ(g_Imy.decoded_len, MMSMEDIA_IMY_NOTES);
  t_mmsmedia_Note notes[MMSMEDIA_IMY_NOTES];
  // Two records a note: 180 notes, none cut in half.
  EXPECT_EQ(mmsmedia3_Copy2Composer(&g_Imy, g_Imy.decoded_len, 120, notes, MMSMEDIA_IMY_NOTES), 360);
  // Four words hold three notes and the end word, however many notes are offered.
  u32 words[4];
  EXPECT_EQ(mmsmedia3_PackRepeat(words, 4, notes, 360), 4);
  EXPECT_EQ(words[3], 0xFEFF0000u);
}

TEST_F(MediaProcess, ImelodyPlaysAsMelody106) {
  std::memcpy(a_hmel_MelodyDescriber, a_hmel_MelodyDescriberInit, sizeof a_hmel_MelodyDescriber);  // the driver's start
  const std::string text = "BEGIN:IMELODY\r\nBEAT:120\r\nMELODY:*5c2d2\r\nEND:IMELODY\r\n";
  mmsmedia3_PlayEmsMelody(PROCESS_MMI, reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
  rtktest_RunFor(1'000'000);
  // Octave 5 starts at 110 + 4 x 12 = 158, and d lies two semitones above it. A quarter at beat
  // 120 lasts 500 ms.
  EXPECT_EQ(a_hmel_BNX_IMELODY[0], (158u | 0x8000) << 16 | 500);
  EXPECT_EQ(a_hmel_BNX_IMELODY[1], (160u | 0x8000) << 16 | 500);
  EXPECT_EQ(a_hmel_BNX_IMELODY[2], 0xFEFF0000u);
  ASSERT_EQ(g_Mel.size(), 1u);
  EXPECT_EQ(g_Mel[0].op, MOBI_MEL_MELODY_REQ);
  EXPECT_EQ(g_Mel[0].id, HMEL_ID_IMELODY);
  g_Mel.clear();
  // The conversion finds no note, so the player returns before it sends a start request.
  mmsmedia3_PlayEmsMelody(PROCESS_MMI, reinterpret_cast<const u8*>("NAME:x\r\n"), 8);  // no note: nothing
  rtktest_RunFor(1'000'000);
  EXPECT_TRUE(g_Mel.empty());
}

}  // namespace
