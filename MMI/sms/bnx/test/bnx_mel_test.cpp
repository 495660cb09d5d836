// iMelody decoding, durations, player words and the engine's sound device
// (the melody player's requests recorded).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnxengine.h"
#include "bnxmel.h"
#include "hmel0int.h"
#include "imelodycheck.h"
#include "look.h"
#include "melody.h"
#include "settings.h"

// Of the SMS module (its header clashes with the engine's records).
void BnxMel_conv_kreMel(const u8* pp_Text, u32 vp_Length);
extern u8 gv_ExtractedMelodyLevel;

namespace {
// One recorded start request. The request's pointer and its two other arguments are dropped: the
// tests read the converted notes straight from a_hmel_BNX_IMELODY.
struct Start {
  u8 id, level, priority, mode;
};
std::vector<Start> g_Starts;
std::vector<std::pair<u8, u8>> g_Stops;
std::vector<u8> g_KeyTones;
u8 g_RingVolume = 3;
}  // namespace

void hmel1_20SendStartMessageExt(u8 id, u8 level, u8 priority, u32, u8, u8 mode, u8*) {
  g_Starts.push_back({id, level, priority, mode});
}
void hmel1_21SendStopMessage(u8 target, u8 type) { g_Stops.emplace_back(target, type); }
void generate_key_tone(u8 id) { g_KeyTones.push_back(id); }
// The result points at one static byte that the next call overwrites, so a caller has to use it
// before asking for another item. Items other than the ring volume read as 0.
u8* set1_0read_eeprom(u8 id) {
  static u8 v;
  v = id == SET_ITEM_RING_VOLUME ? g_RingVolume : 0;
  return &v;
}

namespace {

// Wraps a melody body in a complete iMelody text. The head lines go directly before MELODY:, so
// each must bring its own CR LF.
std::string Imy(const std::string& melody, const std::string& head = "") {
  const std::string t =
      "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\n" + head + "MELODY:" + melody + "\r\nEND:IMELODY\r\n";
  // EXPECT rather than ASSERT, because a gtest ASSERT can only stand in a function returning void.
  EXPECT_TRUE(ValidIMelody(t)) << t;
  return t;
}

const IMelody_Type* Parse(const std::string& t, u8* beat) {
  return Conv_IMelody(reinterpret_cast<const u8*>(t.data()), static_cast<u32>(t.size()), beat);
}
// Runs both stages, text to decoded notes and decoded notes to player entries, and copies the n
// entries out so that a later call cannot change them.
std::vector<Melody_t> Notes(const std::string& t) {
  u8 beat = 0;
  const IMelody_Type* d = Parse(t, &beat);
  u16 n = 0;
  const Melody_t* m = Copy2Composer(d, d->decoded_len, beat, &n);
  return {m, m + n};
}

class BnxMel : public ::testing::Test {
 protected:
  // Sound on and flag word 0 are preconditions for a start request: with fBnx_Sound 0 or bit 2 of
  // v_flag set nothing is started.
  void SetUp() override {
    g_Starts.clear(), g_Stops.clear(), g_KeyTones.clear();
    g_RingVolume = 3;
    fBnx_Sound = 1;
    gs_look.v_flag = 0;
    gv_Melody_format = 0;
    bnxengine::Install();
  }
  void TearDown() override { gp_bnx_ClientProcessMessage = nullptr; }
};

TEST_F(BnxMel, HeaderFieldsAndNotes) {
  // The checker itself refuses what the grammar does not hold.
  EXPECT_FALSE(ValidIMelody("BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:c9\r\nEND:IMELODY\r\n"));
  EXPECT_FALSE(ValidIMelody("BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:*9c2\r\nEND:IMELODY\r\n"));
  // The octave prefix holds until the next one: *5 covers the first two notes and the rest, *3
  // covers b and the c in the repeat. The repeated block is entered once, which makes five
  // entries, not six.
  std::string t = Imy("*5#c3.&e2:r1;*3b0ledonvibeoffbackon(c3@2)",
                      "NAME:A name longer than twenty chars\r\nCOMPOSER:" + std::string(40, 'x') +
                          "\r\nBEAT:140\r\nSTYLE:S1\r\n");
  u8 beat = 0;
  const IMelody_Type* d = Parse(t, &beat);
  EXPECT_EQ(beat, 140);
  EXPECT_STREQ(d->imy_name, "A name longer than t");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->imy_composer)), std::string(30, 'x'));  // cut to 30
  EXPECT_EQ(d->imy_style, IMY_STYLE_CONTINUOUS);
  EXPECT_EQ(d->imy_led, 1);
  EXPECT_EQ(d->imy_vibe, 0);
  EXPECT_EQ(d->imy_bklight, 1);
  ASSERT_EQ(d->decoded_len, 5);
  // Pitches count semitones from c = 1 to b = 12, with 0 for a rest, so #c is 2 and &e is 4.
  struct {
    u8 freq, octave, duration, modifier;
  } const want[] = {{2, 5, 3, IMY_SPEC_DOTTED}, {4, 5, 2, IMY_SPEC_DOUBLE}, {0, 5, 1, IMY_SPEC_TRIPLET},
                    {12, 3, 0, 0}, {1, 3, 3, 0}};
  for (int i = 0; i < 5; ++i) {
    const Inote& n = d->imy_note[i];
    EXPECT_EQ(n.note_freq, want[i].freq) << i;
    EXPECT_EQ(n.note_octave, want[i].octave) << i;
    EXPECT_EQ(n.note_duration, want[i].duration) << i;
    EXPECT_EQ(n.note_du_spec, want[i].modifier) << i;
    EXPECT_EQ(n.note_style, IMY_STYLE_CONTINUOUS) << i;
  }
  // Flats and sharps over the whole scale, octave 4 by default.
  d = Parse(Imy("&d2&e2&g2&a2&b2#c2#d2#f2#g2#a2c2d2e2f2g2a2b2"), &beat);
  EXPECT_EQ(beat, IMY_DEFAULT_BEAT);
  // A flat and the sharp below it must give the same number: &d and #c are both 2, &b and #a both
  // 11.
  const u8 semis[] = {2, 4, 7, 9, 11, 2, 4, 7, 9, 11, 1, 3, 5, 6, 8, 10, 12};
  ASSERT_EQ(d->decoded_len, sizeof semis);
  for (size_t i = 0; i < sizeof semis; ++i) {
    EXPECT_EQ(d->imy_note[i].note_freq, semis[i]) << i;
    EXPECT_EQ(d->imy_note[i].note_octave, 4) << i;
  }
}

// Expected units are the duration cut to whole 20 ms steps, times 8. At 120 a quarter is 500 ms,
// 25 steps, 200 units; at 63 it is 952 ms, 47 steps, 376; dotted at 120, 750 ms, 37 steps, 296.
// Codes rise by one a semitone from 110 for c in octave 1 to 181 for b in octave 6; octaves
// outside 1 to 6 become rests of the same length.
TEST_F(BnxMel, DurationsByBeatSpecifierAndStyle) {
  struct Case {
    const char* head;
    const char* melody;
    std::vector<std::pair<u16, u16>> want;  // code, player units
  } const cases[] = {
      {"BEAT:120\r\n", "c2", {{146, 200}}},                 // a quarter of 500 ms
      {"", "c2", {{146, 376}}},                             // no beat: 63
      {"BEAT:0\r\n", "c2", {{146, 376}}},                   // 0 takes the default
      {"BEAT:120\r\n", "c2.", {{146, 296}}},                // dotted: 750 ms
      {"BEAT:120\r\nSTYLE:S2\r\n", "c2", {{146, 100}, {0, 33}}},  // staccato
      {"BEAT:900\r\n", "c2", {{146, 8 * (235 / 20)}}},      // clamped to 255
      {"BEAT:120\r\n", "*1c2*6b2*0c2*7c2*8c2r2", {{110, 200}, {181, 200}, {0, 200}, {0, 200}, {0, 200}, {0, 200}}},
  };
  for (const Case& c : cases) {
    const auto n = Notes(Imy(c.melody, c.head));
    ASSERT_EQ(n.size(), c.want.size()) << c.head << c.melody;
    for (size_t i = 0; i < n.size(); ++i) {
      EXPECT_EQ(n[i].Note, c.want[i].first) << c.head << c.melody << i;
      EXPECT_EQ(n[i].Duration, c.want[i].second) << c.head << c.melody << i;
    }
  }
}

TEST_F(BnxMel, AtMost360NotesAndWordsWithinTheirRoom) {
  std::string m;
  for (int i = 0; i < 400; ++i) m += "c3";
  u8 beat = 0;
  EXPECT_EQ(Parse(Imy(m), &beat)->decoded_len, IMY_MAX_NOTES);
  // Staccato doubles the entries, still 360 at most.
  EXPECT_EQ(Notes(Imy(m, "STYLE:S2\r\n")).size(), IMY_MAX_NOTES);

  // One unit is 2.5 ms: 200 gives 500, 33 gives 82 after truncation and 8 gives 20. The count
  // returned includes the end word, so three notes make four words.
  const Melody_t notes[] = {{146, 200}, {0, 33}, {110, 8}};
  u32 w[5] = {};
  ASSERT_EQ(convert_note_format(w, 5, notes, 3), 4);
  EXPECT_EQ(w[0], (146u | 0x8000) << 16 | 500);  // the player counts milliseconds
  EXPECT_EQ(w[1], 82u);                          // a rest is its duration alone
  EXPECT_EQ(w[2], (110u | 0x8000) << 16 | 20);
  EXPECT_EQ(w[3], 0xFF000000u);
  ASSERT_EQ(convert_note_format_repeat(w, 5, notes, 3), 4);
  // The repeating form sets the top bit on a rest as well and closes with a different end word.
  EXPECT_EQ(w[1], 0x80000000u | 82);
  EXPECT_EQ(w[3], 0xFEFF0000u);
  EXPECT_EQ(convert_note_format(w, 2, notes, 3), 2);  // room for one note and the end
  EXPECT_EQ(w[1], 0xFF000000u);
  EXPECT_EQ(convert_note_format(w, 0, notes, 3), 0);
  // And back.
  ASSERT_EQ(convert_note_format(w, 5, notes, 3), 4);
  Melody_t back[4] = {};
  // The way back has to round: 82 ms is 32.8 units and must come out as the original 33. The end
  // word yields no entry.
  ASSERT_EQ(convert_note2melody_t(w, 4, back, 4), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].Note, notes[i].Note);
    EXPECT_EQ(back[i].Duration, notes[i].Duration);
  }
  EXPECT_EQ(back[3].Note, 0);
}

TEST_F(BnxMel, BadTextStaysInsideItsBytes) {
  u8 beat = 0;
  EXPECT_EQ(Conv_IMelody(nullptr, 100, &beat)->decoded_len, 0);
  // The length ends the text, not a NUL: the note past it is not read.
  const std::string t = "MELODY:c2d2";
  // Nine bytes are "MELODY:c2", so d2 lies beyond the given length.
  EXPECT_EQ(Conv_IMelody(reinterpret_cast<const u8*>(t.data()), 9, &beat)->decoded_len, 1);
  // A prefix cut at the end, a note without duration, odd characters.
  for (const char* s : {"MELODY:c", "MELODY:*", "MELODY:&", "MELODY:#z2", "NAME", ":::", "BEAT:99999999999\r\n"}) {
    // Every call overwrites beat, so the BEAT entry has to stay last in the list for the check
    // after the loop.
    const IMelody_Type* d = Conv_IMelody(reinterpret_cast<const u8*>(s), static_cast<u32>(strlen(s)), &beat);
    EXPECT_EQ(d->decoded_len, 0) << s;
  }
  EXPECT_EQ(beat, 255);  // the last: a huge BEAT is clamped, not wrapped
}

TEST_F(BnxMel, SoundDevicePlaysByFormatAndCancels) {
  const std::string t = Imy("c2d2", "BEAT:120\r\n");
  const auto* p = reinterpret_cast<const u8*>(t.data());
  EXPECT_EQ(DevicePlayMelody(BNX_MEL_FORMAT_IMELODY, p, static_cast<u32>(t.size())), 1);
  ASSERT_EQ(g_Starts.size(), 1u);
  // An iMelody goes out as id 106 in mode 2, at the ring volume the settings stub returns.
  EXPECT_EQ(g_Starts[0].id, 106);
  EXPECT_EQ(g_Starts[0].level, 3);
  EXPECT_EQ(g_Starts[0].mode, 2);
  EXPECT_EQ(a_hmel_BNX_IMELODY[0], (146u | 0x8000) << 16 | 500);
  EXPECT_EQ(a_hmel_BNX_IMELODY[2], 0xFF000000u);  // plain form
  DeviceCancelMelody();
  EXPECT_EQ(g_Stops, (std::vector<std::pair<u8, u8>>{{0, 1}}));
  EXPECT_EQ(gv_Melody_format, 0);

  // For a predefined sound the data is a single byte holding its number; 4 starts id 116 in mode
  // 5, and its cancel uses stop type 3 instead of 1.
  const u8 sound = 4;
  DevicePlayMelody(BNX_MEL_FORMAT_PREDEFINED, &sound, 1);
  ASSERT_EQ(g_Starts.size(), 2u);
  EXPECT_EQ(g_Starts[1].id, 116);
  EXPECT_EQ(g_Starts[1].mode, 5);
  g_Stops.clear();
  DeviceCancelMelody();
  EXPECT_EQ(g_Stops.front(), (std::pair<u8, u8>{0, 3}));

  // Nothing: sound off, a call, formats 0 and 1, no note, a sound past 9.
  g_Starts.clear();
  // Each condition is put back before the next call, so that every refusal has one cause. The
  // final check covers them together.
  fBnx_Sound = 0;
  DevicePlayMelody(BNX_MEL_FORMAT_IMELODY, p, static_cast<u32>(t.size()));
  fBnx_Sound = 1;
  gs_look.v_flag = 0x4;
  DevicePlayMelody(BNX_MEL_FORMAT_IMELODY, p, static_cast<u32>(t.size()));
  gs_look.v_flag = 0;
  DevicePlayMelody(0, p, static_cast<u32>(t.size()));
  DevicePlayMelody(1, p, static_cast<u32>(t.size()));
  // A valid text whose body holds no note, so there is nothing to start.
  const std::string empty = Imy("ledon");
  DevicePlayMelody(BNX_MEL_FORMAT_IMELODY, reinterpret_cast<const u8*>(empty.data()), static_cast<u32>(empty.size()));
  const u8 far = 10;
  DevicePlayMelody(BNX_MEL_FORMAT_PREDEFINED, &far, 1);
  EXPECT_TRUE(g_Starts.empty());
}

TEST_F(BnxMel, RingerConversionRepeatsUnlessMelodiesAreOff) {
  const std::string t = Imy("e3f3");
  BnxMel_conv_kreMel(reinterpret_cast<const u8*>(t.data()), static_cast<u32>(t.size()));
  ASSERT_EQ(g_Starts.size(), 1u);
  EXPECT_EQ(g_Starts[0].id, 106);
  EXPECT_EQ(g_Starts[0].level, 3);
  // After two notes the third word is the end, here the repeating one, unlike the device's plain
  // form.
  EXPECT_EQ(a_hmel_BNX_IMELODY[2], 0xFEFF0000u);
  gs_look.v_flag = 0x4;  // flag-word bit 2
  BnxMel_conv_kreMel(reinterpret_cast<const u8*>(t.data()), static_cast<u32>(t.size()));
  EXPECT_EQ(g_Starts.size(), 1u);
  gs_look.v_flag = 0;
  // The _Vol variant takes its level from this variable, 5, and not from the ring volume, 3.
  gv_ExtractedMelodyLevel = 5;
  EXPECT_TRUE(BnxMel_conv_kreMel_Vol(reinterpret_cast<const u8*>(t.data()), static_cast<u32>(t.size())));
  EXPECT_EQ(g_Starts.back().level, 5);
  PlayEmsMelody(reinterpret_cast<const u8*>(t.data()), static_cast<u32>(t.size()), 1);  // not an iMelody
  EXPECT_EQ(g_Starts.size(), 2u);
}

TEST_F(BnxMel, KeyToneOutsideTheEditorOnly) {
  EXPECT_EQ(DeviceEmsKeyTone(1), 0);
  EXPECT_EQ(DeviceEmsKeyTone(0), 0);
  EXPECT_EQ(g_KeyTones, (std::vector<u8>{56, 80}));
  // With an editor active no tone is made. The call returns 1 and leaves its result in
  // gv_BnxScrollTopBottom: argument 1 clears it, argument 0 sets it.
  bnxengine::g_Engine.active = 2;
  EXPECT_EQ(DeviceEmsKeyTone(1), 1);
  EXPECT_EQ(gv_BnxScrollTopBottom, 0);
  EXPECT_EQ(DeviceEmsKeyTone(0), 1);
  EXPECT_EQ(gv_BnxScrollTopBottom, 1);  // the cursor at the top or bottom
  EXPECT_EQ(g_KeyTones.size(), 2u);
}

}  // namespace
