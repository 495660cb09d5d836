// Playing a received message on the virtual clock: object times, pause and
// resume, decoding time, the advance past the last slide, play modes, the
// slide's melodies and an animated picture. The clock moves 10 ms at a time
// and the engine's queue runs after each step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "evmedia.h"
#include "evplay.h"

namespace {

using evplay::Got;
using evplay::kStep;
using evplay::Smil;
using PlayTest = evplay::PlayTest;

// ---- Object times --------------------------------------------------------------------------

TEST_F(PlayTest, TextShowsBetweenItsBeginAndEnd) {
  Play({{"application/smil", "s.smil",
         Smil("<par dur=\"8000ms\"><text src=\"t.txt\" begin=\"2000ms\" end=\"5000ms\"/></par>")},
        {"text/plain", "t.txt", "hello"}});
  EXPECT_FALSE(TextShown());
  EXPECT_TRUE(mmsdevtest::Rec().texts.empty());
  // Until moves the clock on to the condition and gives the clock's reading, not the time waited:
  // 2000, 5000 and 8000 all count from the start of play.
  EXPECT_NEAR(Until(TextShown), 2000, kStep);
  ASSERT_FALSE(mmsdevtest::Rec().texts.empty());
  EXPECT_EQ(mmsdevtest::Rec().texts.back().text, u"hello");
  EXPECT_EQ(mmsdevtest::Rec().titles.back().txtTimeInfo, 1);
  // Counted before the end is due, so that the comparison below shows a clear made by the text's
  // end.
  const size_t clears = mmsdevtest::Rec().clears.size();
  EXPECT_NEAR(Until([] { return pEditor->textVisible == ENotVisible; }), 5000, kStep);
  EXPECT_GT(mmsdevtest::Rec().clears.size(), clears);  // its region cleared
  EXPECT_EQ(mmsdevtest::Rec().titles.back().txtTimeInfo, 2);
  EXPECT_NEAR(Until([this] { return Count(V3_EBNX_PlayComplete) > 0; }), 8000, kStep);
}

TEST_F(PlayTest, PauseMovesTheEndByThePause) {
  Play({{"application/smil", "s.smil",
         Smil("<par dur=\"8000ms\"><text src=\"t.txt\" begin=\"2000ms\" end=\"5000ms\"/></par>")},
        {"text/plain", "t.txt", "hello"}});
  // At 3000 ms the text has 2000 of its 5000 ms left and the slide 5000 of its 8000. These
  // remainders, not the SMIL times, have to run after the pause: resumed at 13000, the text goes
  // at 15000 and the slide ends at 18000.
  Advance(3000);
  ASSERT_TRUE(TextShown());
  Send(V3_EBNX_PlayMode, EPlayModePause);
  EXPECT_EQ(pEditor->playModeState, EPlayModePause);
  // An id of 0 means that no timer is set; pausing takes the timers away and does not let them run
  // out unheeded.
  EXPECT_EQ(pEditor->timer.textEnd.timerId, 0u);
  EXPECT_EQ(pEditor->timer.slideDuration.timerId, 0u);
  Advance(10000);
  EXPECT_TRUE(TextShown());  // nothing moved while paused
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 0);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  const MDword resumed = mmsdevtest::Rec().clockMs;
  EXPECT_NEAR(Until([] { return pEditor->textVisible == ENotVisible; }) - resumed, 2000, kStep);
  EXPECT_NEAR(Until([this] { return Count(V3_EBNX_PlayComplete) > 0; }) - resumed, 5000, kStep);
}

TEST_F(PlayTest, EndTimesAtTheLimits) {
  // 4294967295 is the largest 32-bit number, so adding any time to it would wrap round to a small
  // one; such a begin must still count as after the slide and such an end as past it.
  const struct {
    const char* attrs;
    bool shown;
    MDword complete;  // the slide's end, ms
  } cases[] = {
      {"begin=\"4000ms\" end=\"3000ms\"", false, 4000},  // reversed: never shown
      {"begin=\"2000ms\" end=\"2000ms\"", false, 4000},  // equal: never shown
      {"end=\"9000ms\"", true, 4000},                    // past the slide: to its end
      {"end=\"4000ms\"", true, 4000},                    // at the slide's end
      {"begin=\"0ms\" end=\"0ms\"", true, 4000},         // the whole slide
      {"begin=\"4294967295ms\"", false, 4000},           // begins after the slide
      {"end=\"4294967295ms\"", true, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    // Each case gets a fresh engine, clock and record. The framework's own SetUp and TearDown
    // enclose the whole loop, so the calls stay paired.
    TearDown();
    SetUp();
    Play({{"application/smil", "s.smil",
           Smil(std::string("<par dur=\"4000ms\"><text src=\"t.txt\" ") + c.attrs + "/></par>")},
          {"text/plain", "t.txt", "hello"}});
    EXPECT_EQ(TextShown(), c.shown);
    // Runs 2000 ms past the slide's end, long enough for a second completion or a late removal of
    // the text to show.
    Advance(6000);
    EXPECT_EQ(!mmsdevtest::Rec().texts.empty(), c.shown);
    EXPECT_EQ(TextShown(), c.shown);  // an end at or past the slide's never removes it
    ASSERT_EQ(Count(V3_EBNX_PlayComplete), 1);
    EXPECT_NEAR(spy_.got.back().at, c.complete, kStep);
  }
}

// The text's end lies past the slide's, so the text stays on the screen, yet some title must have
// shown its time as ended (2). All titles are searched because that one need not be the last.
TEST_F(PlayTest, TitleShowsAnEndAtTheSlideEnd) {
  Play({{"application/smil", "s.smil", Smil("<par dur=\"3000ms\"><text src=\"t.txt\" end=\"9000ms\"/></par>")},
        {"text/plain", "t.txt", "hello"}});
  Until([this] { return Count(V3_EBNX_PlayComplete) > 0; });
  bool ended = false;
  for (const auto& t : mmsdevtest::Rec().titles) ended = ended || t.txtTimeInfo == 2;
  EXPECT_TRUE(ended);
}

TEST_F(PlayTest, DecodingTimeStretchesTheSlide) {
  // Has to be set before Play, which already decodes the first slide's picture.
  mmsdevtest::Rec().decodeMs = 2000;
  Play({{"application/smil", "s.smil", Smil("<par dur=\"8000ms\"><img src=\"a.wbmp\"/></par>")},
        {"image/vnd.wap.wbmp", "a.wbmp", evtest::Wbmp(20, 10)}});
  EXPECT_EQ(pEditor->decodeTimer.status, EVFinished);
  EXPECT_EQ(pEditor->decodeTimer.duration, 2000u);
  // The slide's 8000 ms have run out, but its timer was set again for the 2000 ms spent on
  // decoding, so completion comes at 8000 + 2000 = 10000.
  Advance(8000);
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 0);
  EXPECT_NE(pEditor->timer.slideDuration.timerId, 0u);  // extended
  EXPECT_EQ(pEditor->timer.slideDuration.extendTime, 2000u);
  EXPECT_NEAR(Until([this] { return Count(V3_EBNX_PlayComplete) > 0; }), 10000, kStep);
}

TEST_F(PlayTest, TextAndPictureEndingTogetherAreClearedInOnePass) {
  Play({{"application/smil", "s.smil",
         Smil("<par dur=\"4000ms\"><img src=\"a.wbmp\" end=\"2000ms\"/><text src=\"t.txt\" end=\"2000ms\"/></par>")},
        {"image/vnd.wap.wbmp", "a.wbmp", evtest::Wbmp(20, 10)},
        {"text/plain", "t.txt", "hello"}});
  auto& rec = mmsdevtest::Rec();
  ASSERT_TRUE(TextShown());
  // Stops one step short of the common end at 2000 ms, so the counts taken here hold nothing of
  // it; the next two steps take in both ends.
  Advance(1990);
  const size_t clears = rec.clears.size();
  const int updates = rec.screenUpdates;
  Advance(20);
  EXPECT_EQ(pEditor->textVisible, ENotVisible);
  EXPECT_EQ(pEditor->imageVisible, ENotVisible);
  // Clearing the text's and the picture's regions one by one would add two entries and might
  // update the screen twice.
  ASSERT_EQ(rec.clears.size(), clears + 1);  // the client area, once
  const V3_MRegion& c = rec.clears.back();
  EXPECT_EQ(c.pTopLeft.uY, 21);
  EXPECT_EQ(c.uHeight, 90);
  EXPECT_EQ(rec.screenUpdates, updates + 1);
}

// ---- Advance and modes ---------------------------------------------------------------------

std::vector<smiltest::Obj> ThreeSlides() {
  // With 1000 ms a slide, slide n begins at (n - 1) * 1000 and the message ends at 3000. The
  // differing texts tell which slide was drawn.
  return {{"application/smil", "s.smil",
           Smil("<par dur=\"1000ms\"><text src=\"a.txt\"/></par><par dur=\"1000ms\"><text src=\"b.txt\"/></par>"
                "<par dur=\"1000ms\"><text src=\"c.txt\"/></par>")},
          {"text/plain", "a.txt", "one"},
          {"text/plain", "b.txt", "two"},
          {"text/plain", "c.txt", "three"}};
}

TEST_F(PlayTest, AdvancePastTheLastSlideCompletesOnce) {
  Play(ThreeSlides());
  EXPECT_NEAR(Until([] { return pEditor->currentSlideNum == 2; }), 1000, kStep);
  EXPECT_EQ(mmsdevtest::Rec().texts.back().text, u"two");
  EXPECT_NEAR(Until([] { return pEditor->currentSlideNum == 3; }), 2000, kStep);
  // Goes on to about 7000 ms, well past the end at 3000, so that a repeated completion or a return
  // to another slide would be seen.
  Advance(5000);
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 1);
  EXPECT_EQ(pEditor->currentSlideNum, 3u);
  for (const Got& g : spy_.got) {
    if (g.id != V3_EBNX_PlayComplete) continue;
    EXPECT_NEAR(g.at, 3000, kStep);
  }
}

TEST_F(PlayTest, UserNavigationStopsTheAdvance) {
  Play(ThreeSlides());
  // Moving on by hand leaves the mode at Run but turns the automatic advance off: slide 2 would
  // otherwise give way after 1000 ms, and the 5000 ms below would reach the end of the message.
  Send(V3_EBNX_NextSlide);
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_TRUE(pEditor->disableSlideTimer);
  EXPECT_EQ(pEditor->playModeState, EPlayModeRun);
  Advance(5000);
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 0);
}

TEST_F(PlayTest, ResetWhilePausedRestartsTheCurrentSlide) {
  Play(ThreeSlides());
  // Half of slide 2 has been played, which tells a restart (1000 ms to slide 3) from a mere resume
  // (500 ms).
  Advance(1500);
  ASSERT_EQ(pEditor->currentSlideNum, 2u);
  Send(V3_EBNX_PlayMode, EPlayModePause);
  Send(V3_EBNX_PlayMode, EPlayModeReset);
  // A reset during a pause is kept as a state of its own: the slide stays where it is and waits
  // for Run. Without the pause, the reset goes back to slide 1 and plays on.
  EXPECT_EQ(pEditor->playModeState, EPlayModePauseFollowedByReset);
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  Advance(3000);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  const MDword run = mmsdevtest::Rec().clockMs;
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(mmsdevtest::Rec().texts.back().text, u"two");
  // The whole slide again, not the half left before the pause.
  EXPECT_NEAR(Until([] { return pEditor->currentSlideNum == 3; }) - run, 1000, kStep);
}

TEST_F(PlayTest, ResetRewindsToTheFirstSlideAndStopHolds) {
  Play(ThreeSlides());
  Advance(2500);
  ASSERT_EQ(pEditor->currentSlideNum, 3u);
  Send(V3_EBNX_PlayMode, EPlayModeReset);
  EXPECT_EQ(pEditor->currentSlideNum, 1u);
  EXPECT_EQ(mmsdevtest::Rec().texts.back().text, u"one");
  // The reset came at 2500 ms and playing went on at once, so slide 2 follows at 3500.
  EXPECT_NEAR(Until([] { return pEditor->currentSlideNum == 2; }) - 2500, 1000, kStep);
  Send(V3_EBNX_PlayMode, EPlayModeStop);
  EXPECT_EQ(pEditor->playModeState, EPlayModeStop);
  EXPECT_EQ(pEditor->timer.slideDuration.timerId, 0u);
  Advance(3000);
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(mmsdevtest::Rec().titles.back().timerInfo, eTimerManual);
  // 9 is not a play mode. The error arrives as an event whose parameter is 0x08000000 plus the low
  // 11 bits of the status.
  Send(V3_EBNX_PlayMode, 9);
  ASSERT_FALSE(spy_.got.empty());
  EXPECT_EQ(spy_.got.back().id, V3_EBNX_OpError);
  EXPECT_EQ(spy_.got.back().param, 0x08000000u + (V3_EInvalidPlayMode & 0x7FF));
}

TEST_F(PlayTest, TimerAndMemoryFailuresAreReported) {
  for (const V3_ESTATUS want : {V3_ETimerCreationFail, V3_EOutOfMemory}) {
    SCOPED_TRACE(want);
    TearDown();
    SetUp();
    // The message is opened and resumed step by step, not through Play, so that the shortage
    // begins just before Run and the error comes from starting the slide.
    const MM_MESSAGE_ID id = Store(smiltest::Body(ThreeSlides()));
    ASSERT_EQ(EV_PlayMessage(&spy_.evt, id), V3_ENoError);
    mmsdevtest::Pump();
    Send(V3_EBNX_Resume);
    spy_.got.clear();
    std::vector<void*> hog;
    if (want == V3_ETimerCreationFail) {
      mmsdevtest::Rec().timerLimit = 0;
    } else {
      // Takes the largest free block less 128 bytes, again and again, until none above 256 is
      // left; with 10000 free in one piece that is 9872. The blocks of 8 below then use up the
      // remainder, so that even a small request fails.
      for (MDword n; (n = MMS_MemMgr_LargestAvailableMemory()) > 256;) {
        void* p = MMS_MemMgr_Allocate(n - 128);
        if (p == nullptr) break;
        hog.push_back(p);
      }
      for (void* p; (p = MMS_MemMgr_Allocate(8)) != nullptr;) hog.push_back(p);
    }
    Send(V3_EBNX_PlayMode, EPlayModeRun);
    // Given back before the assertions, since a failed one leaves the test at once and the engine
    // would have to be torn down without memory.
    for (void* p : hog) MMS_MemMgr_Deallocate(p);
    ASSERT_EQ(spy_.got.size(), 1u);
    EXPECT_EQ(spy_.got[0].id, V3_EBNX_OpError);
    EXPECT_EQ(spy_.got[0].param, 0x08000000u + want);
    EXPECT_EQ(pEditor->timer.slideDuration.timerId, 0u);
  }
}

TEST_F(PlayTest, VideoFollowsThePlayModeAndIsReleasedBeforeTheNextSlide) {
  Play({{"application/smil", "s.smil",
         Smil("<par dur=\"2000ms\"><video src=\"v.3gp\"/></par><par dur=\"1000ms\"><text src=\"t.txt\"/></par>")},
        {"video/3gpp", "v.3gp", std::string(400, 'V')},
        {"text/plain", "t.txt", "next"}});
  auto& rec = mmsdevtest::Rec();
  ASSERT_TRUE(pEditor->displayInfo.bVideo);
  ASSERT_EQ(rec.videos.size(), 1u);
  EXPECT_EQ(rec.videos[0].mode, EPlayModeRun);
  // The video takes the place on the slide that a picture would have.
  EXPECT_EQ(rec.videos[0].at.pTopLeft.uY, pEditor->displayInfo.imageRegion.top);
  EXPECT_EQ(rec.imageRenders, 0);  // not drawn as a picture
  // Pauses the video alone: the slide's timer runs on, and slide 2 comes although the video is not
  // started again.
  Send(V3_EBNX_VideoPlayMode, EPlayModePause);
  ASSERT_EQ(rec.videos.size(), 2u);
  EXPECT_EQ(rec.videos[1].mode, EPlayModePause);
  // A video runs to its own end: no end timer however the SMIL ends it.
  EXPECT_EQ(pEditor->timer.imageEnd.timerId, 0u);
  Until([] { return pEditor->currentSlideNum == 2; });
  EXPECT_EQ(rec.videoReleases, 1);
  EXPECT_FALSE(pEditor->bVideoDeallocPending);
  ASSERT_FALSE(rec.texts.empty());
  EXPECT_EQ(rec.texts.back().text, u"next");  // drawn once the release was done
}

TEST_F(PlayTest, RefreshShowsTheScreen) {
  Play(ThreeSlides());
  const int updates = mmsdevtest::Rec().screenUpdates;
  Send(V3_EBNX_Refresh);
  EXPECT_EQ(mmsdevtest::Rec().screenUpdates, updates + 1);
}

TEST_F(PlayTest, DrawingErrorsAfterATimerAreNotReported) {
  mmsdevtest::Rec().placeholder[4] = false;  // a corrupt picture cannot be shown at all
  // The begin at 500 ms moves the drawing from Play into a timer. The bytes begin as a JPEG does,
  // but no picture follows; the length 11 is four marker bytes and the seven of " broken".
  Play({{"application/smil", "s.smil", Smil("<par dur=\"2000ms\"><img src=\"p.jpg\" begin=\"500ms\"/></par>")},
        {"image/jpeg", "p.jpg", std::string("\xFF\xD8\xFF\xE0 broken", 11)}});
  // Drops what was reported while opening, so the count below covers the timer's drawing alone.
  spy_.got.clear();
  Advance(600);
  // A picture that failed to draw still counts as visible, and the slide keeps its full 2000 ms.
  EXPECT_EQ(pEditor->imageVisible, EVisible);
  EXPECT_EQ(Count(V3_EBNX_OpError), 0);
  EXPECT_NEAR(Until([this] { return Count(V3_EBNX_PlayComplete) > 0; }), 2000, kStep);
}

TEST_F(PlayTest, PreviewPlaysTheComposedMessage) {
  ASSERT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 77), V3_ENoError);
  Send(V3_EBNX_Resume);
  for (const char16_t* t : {u"first", u"second"}) {
    // The slide data comes from the engine's allocator and carries its own release function,
    // because it is handed over with the event and not freed here. Its address travels as the
    // event's number.
    auto* s = static_cast<EV_S_NEWSLIDE_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_NEWSLIDE_INFO)));
    s->omh.freeFunc = MMS_MemMgr_Deallocate;
    s->slideDuration = 1000;
    Send(V3_EBNX_InsertNewSlide, static_cast<MESSAGE_PARAM>(reinterpret_cast<uintptr_t>(s)));
    // The letters go in one event at a time and land in the slide just inserted, which is the
    // current one.
    for (const char16_t* c = t; *c != 0; ++c) Send(V3_EBNX_Character, *c);
  }
  spy_.got.clear();
  // Editing ended on the second slide, but the preview begins with the first. It reports its end
  // by an event of its own, so PlayComplete must not appear.
  Send(V3_EBNX_Preview);
  EXPECT_EQ(pEditor->eEditorMode, EPreview);
  EXPECT_EQ(pEditor->playModeState, EPlayModeRun);
  EXPECT_EQ(mmsdevtest::Rec().texts.back().text, u"first");
  EXPECT_NEAR(Until([] { return pEditor->currentSlideNum == 2; }), 1000, kStep);
  EXPECT_EQ(mmsdevtest::Rec().texts.back().text, u"second");
  Advance(3000);
  EXPECT_EQ(Count(V3_EBNX_PreviewComplete), 1);
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 0);
  Send(V3_EBNX_Edit);
  EXPECT_EQ(pEditor->eEditorMode, EEditor);
  EXPECT_EQ(pEditor->timer.slideDuration.timerId, 0u);
}

// ---- Melodies ------------------------------------------------------------------------------

std::vector<smiltest::Obj> WithSound(const std::string& audio, MDword dur = 10000) {
  // The caller's attributes go into the first slide's audio element. The melodies differ in size,
  // 300 and 200 bytes, which is how the tests tell the one played.
  return {{"application/smil", "s.smil",
           Smil("<par dur=\"" + std::to_string(dur) + "ms\"><text src=\"t.txt\"/><audio src=\"m.amr\" " + audio +
                "/></par><par dur=\"2000ms\"><audio src=\"n.amr\"/></par>")},
          {"text/plain", "t.txt", "song"},
          {"audio/amr", "m.amr", std::string(300, 'A')},
          {"audio/amr", "n.amr", std::string(200, 'B')}};
}

TEST_F(PlayTest, PauseKeepsTheMelodyAndResumeQueuesItAgain) {
  Play(WithSound(""));
  auto& rec = mmsdevtest::Rec();
  ASSERT_EQ(rec.played.size(), 1u);
  EXPECT_EQ(rec.played[0].type, EMtMimeAmr);
  EXPECT_EQ(rec.played[0].size, 300u);
  Advance(1000);
  // Pausing stops the slide's timers but not the melody, which sounds on to its own end on the
  // device.
  Send(V3_EBNX_PlayMode, EPlayModePause);
  EXPECT_TRUE(rec.melodyCancels.empty());
  EXPECT_EQ(rec.melodies.size(), 1u);
  Advance(1000);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  EXPECT_EQ(rec.played.size(), 1u);  // queued behind the playing one
  EXPECT_NE(pEditor->soundInfo.pNextSoundContext, nullptr);
  // The first melody began at 0 and ends at 3000. Paused at 1000 and resumed at 2000, the slide
  // has queued it once more, and the clock now goes to 3010, where the second playing has begun.
  Advance(1010);
  ASSERT_EQ(rec.played.size(), 2u);
  EXPECT_NEAR(rec.played[1].start, 3000, kStep);
}

TEST_F(PlayTest, MelodyEndedDuringThePauseStartsAgain) {
  Play(WithSound(""));
  auto& rec = mmsdevtest::Rec();
  Advance(1000);
  Send(V3_EBNX_PlayMode, EPlayModePause);
  // The melody ends at 3000, inside the pause from 1000 to 5000. The flag keeps that in mind, so
  // Run finds nothing to queue behind and starts the melody at once.
  Advance(4000);
  EXPECT_TRUE(rec.melodies.empty());
  EXPECT_TRUE(pEditor->pauseInfo.bMelodyPlayComplete);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  ASSERT_EQ(rec.played.size(), 2u);
  EXPECT_EQ(rec.played[1].start, rec.clockMs);
}

TEST_F(PlayTest, SoundThatHadBegunGetsNoNewTimers) {
  Play(WithSound("begin=\"1000ms\" end=\"6000ms\""));
  auto& rec = mmsdevtest::Rec();
  EXPECT_TRUE(rec.played.empty());
  Advance(1010);
  ASSERT_EQ(rec.played.size(), 1u);
  // The id is kept to show that the pause and the resume neither remove this timer nor set a new
  // one, unlike those of the text and the slide.
  const MDword endTimer = pEditor->timer.soundEnd.timerId;
  ASSERT_NE(endTimer, 0u);
  Advance(1000);
  Send(V3_EBNX_PlayMode, EPlayModePause);
  EXPECT_EQ(pEditor->timer.soundEnd.timerId, endTimer);  // the melody ends on time
  Advance(1000);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  EXPECT_EQ(pEditor->timer.soundBegin.timerId, 0u);
  EXPECT_EQ(pEditor->timer.soundEnd.timerId, endTimer);
}

TEST_F(PlayTest, NextSlideCancelsThePlayingMelodyAndDropsTheQueued) {
  Play(WithSound(""));
  auto& rec = mmsdevtest::Rec();
  // Pausing and resuming without moving the clock leaves the first playing going and a second one
  // queued.
  Send(V3_EBNX_PlayMode, EPlayModePause);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  ASSERT_NE(pEditor->soundInfo.pNextSoundContext, nullptr);
  Send(V3_EBNX_NextSlide);
  // One cancellation, for the melody that is sounding; the queued one had not reached the device
  // and is simply dropped.
  EXPECT_EQ(rec.melodyCancels.size(), 1u);
  EXPECT_EQ(pEditor->soundInfo.pNextSoundContext, nullptr);
  // The next slide's melody starts once the cancellation has completed.
  ASSERT_EQ(rec.played.size(), 2u);
  EXPECT_EQ(rec.played[1].size, 200u);
}

TEST_F(PlayTest, UnplayableMelodyIsReportedOnce) {
  mmsdevtest::Rec().melodyEnd = 2;
  Play(WithSound(""));
  Advance(3100);
  int errors = 0;
  // The low part, 0x2C, is the status, added to the same 0x08000000 as in the other errors.
  for (const Got& g : spy_.got) errors += g.id == V3_EBNX_OpError && g.param == 0x0800002Cu;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(mmsdevtest::Rec().titles.back().soundInfo, eSoundCorrupted);
  EXPECT_FALSE(pEditor->pauseInfo.bMelodyPlayComplete);
}

// ---- Animation -----------------------------------------------------------------------------

const char* kGif = R"(screen width 4
screen height 3
screen colors 4
screen background 0
screen map
	rgb 000 000 000 is a
	rgb 255 000 000 is b
	rgb 000 255 000 is c
	rgb 016 032 200 is d
end
netscape loop 1
graphics control
	disposal mode 1
	delay 15
end
image
image left 0
image top 0
image bits 4 by 3
abcd
dcba
bbcc
graphics control
	disposal mode 1
	delay 30
end
image
image left 0
image top 0
image bits 4 by 3
bbbb
cccc
dddd
graphics control
	disposal mode 1
	delay 20
end
image
image left 0
image top 0
image bits 4 by 3
cccc
dddd
aaaa
)";

// The GIF gifbuild makes of the script, and the frame delays (ms) its
// listing ("gifbuild -d") gives.
std::string Gifbuild(const char* script, std::vector<MDword>* delays) {
  // The process id in the name keeps tests running side by side out of each other's files.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("evplay." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // gifbuild reads the script.
  std::ofstream(dir / "a.txt") << script;
  const std::string gifPath = (dir / "a.gif").string(), listPath = (dir / "d.txt").string();
  std::string gif, listing;
  // If either command fails, the GIF stays empty and no delays are added; the callers check for
  // this before they play anything.
  if (std::system(("gifbuild " + (dir / "a.txt").string() + " > " + gifPath).c_str()) == 0 &&
      std::system(("gifbuild -d " + gifPath + " > " + listPath).c_str()) == 0) {
    std::ifstream in(gifPath, std::ios::binary);
    gif.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream lin(listPath);
    listing.assign(std::istreambuf_iterator<char>(lin), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(dir);
  // GIF delays are in hundredths of a second, hence the factor of 10: the script's 15, 30 and 20
  // become 150, 300 and 200 ms.
  const std::regex delay(R"(delay (\d+))");
  for (std::sregex_iterator i(listing.begin(), listing.end(), delay), e; i != e; ++i)
    delays->push_back(static_cast<MDword>(std::stoul((*i)[1])) * 10);
  return gif;
}

TEST_F(PlayTest, AnimationLoopsAtItsDelaysUntilTheSlideEnds) {
  if (std::system("command -v gifbuild > /dev/null") != 0) GTEST_SKIP() << "gifbuild missing";
  std::vector<MDword> delays;
  const std::string gif = Gifbuild(kGif, &delays);
  ASSERT_EQ(delays.size(), 3u);

  Play({{"application/smil", "s.smil", Smil("<par dur=\"3000ms\"><img src=\"a.gif\"/></par>")},
        {"image/gif", "a.gif", gif}});
  auto& rec = mmsdevtest::Rec();
  EXPECT_EQ(pEditor->displayInfo.imageRender.frames, 3u);
  // Each render's time and frame.
  std::vector<std::pair<MDword, u16>> frames{{0, pEditor->animation.curFrameNum}};
  int renders = rec.imageRenders;
  for (MDword t = 0; t < 3000; t += kStep) {
    Advance(kStep);
    // A changed count means that a frame was drawn in this step; the clock is read after the step,
    // so a time may be up to one step late.
    if (rec.imageRenders != renders) frames.push_back({rec.clockMs, pEditor->animation.curFrameNum});
    renders = rec.imageRenders;
  }
  // Past its loop count of 1, to the slide's end.
  ASSERT_GE(frames.size(), 8u);
  // The expected times are summed from 0 and not from the frame before, so small delays may not
  // pile up. One pass takes 150 + 300 + 200 = 650 ms: frames 1, 2, 3 at 0, 150, 450, then frame 1
  // again at 650.
  MDword expect = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(frames[k].second, k % 3 + 1);
    EXPECT_NEAR(frames[k].first, expect, kStep);
    expect += delays[k % 3];
  }
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 1);
}

const char* kMelody = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n";

// Five slides: timed texts (each ending in a line end, as a mail text
// does), the animation on the first and last and an iMelody on the third.
std::vector<smiltest::Obj> FiveSlides(const std::string& gif) {
  // The slides begin at 0, 3000, 5000, 7500 and 9000 ms and the message ends at 11000; the times
  // checked in the playing test are these plus each object's begin or end.
  return {{"application/smil", "s.smil",
           Smil("<par dur=\"3000ms\"><img src=\"a.gif\"/><text src=\"t1.txt\" end=\"2000ms\"/></par>"
                "<par dur=\"2000ms\"><text src=\"t2.txt\" begin=\"500ms\"/></par>"
                "<par dur=\"2500ms\"><text src=\"t3.txt\"/><audio src=\"m.imy\"/></par>"
                "<par dur=\"1500ms\"><text src=\"t4.txt\" begin=\"1000ms\" end=\"1400ms\"/></par>"
                "<par dur=\"2000ms\"><img src=\"a.gif\" begin=\"500ms\"/></par>")},
          {"image/gif", "a.gif", gif},
          {"text/plain", "t1.txt", "Meet at 10.0.0.1\n"},
          {"text/plain", "t2.txt", "mail me: a.b@example.com\n"},
          {"text/plain", "t3.txt", "call +4412345678\n"},
          {"text/plain", "t4.txt", "www.example.org\n"},
          {"text/x-imelody", "m.imy", kMelody}};
}

// The whole message's extractable list: each slide's picture and sound as
// "name size", each slide's whole text, and its text objects as "kind text".
struct Items {
  std::vector<std::string> media, texts, found;
};
Items ListItems() {
  Items it;
  EV_S_EXTRACTABLE_IN_MESSAGE list{};
  EXPECT_EQ(EV_GetExtractableList(EAllMessage, &list), V3_ENoError);
  const auto text = [](const EV_S_TEXT_OBJ_DESC& d) {
    // An object is a stretch of the slide's text given by start and length; the copy supplies the
    // closing NUL that Utf8 needs to find its end.
    const std::u16string u(reinterpret_cast<const char16_t*>(d.StartOfObj), d.LenOfObj);
    return mmsdevtest::Utf8(reinterpret_cast<const UCS2*>(u.c_str()));
  };
  for (u8 k = 0; k < list.NumOfExtractableSlides; ++k) {
    const EV_S_EXTRACTABLE_IN_SLIDE& sl = list.pExtractableInSlide[k];
    // Either pointer is null on a slide without a picture or a sound.
    for (const EV_S_OBJECT_INFO* o : {sl.pImageInfo, sl.pSoundInfo})
      if (o != nullptr) it.media.push_back(mmsdevtest::Utf8(o->pObjectName) + " " + std::to_string(o->ObjectSize));
    if (sl.pTextInfo == nullptr || sl.pTextInfo->NumOfObjects == 0) continue;
    it.texts.push_back(text(sl.pTextInfo->pTextObj[0]));
    // Starts at 1 because object 0 is the whole text, already taken.
    for (u16 o = 1; o < sl.pTextInfo->NumOfObjects; ++o)
      it.found.push_back(std::to_string(sl.pTextInfo->pTextObj[o].TextObjType) + " " + text(sl.pTextInfo->pTextObj[o]));
  }
  // The list itself is a local variable; this releases what the engine attached to it, after the
  // strings have been copied out.
  if (list.omh.freeFunc != nullptr) list.omh.freeFunc(&list);
  return it;
}

// The number is the object's TextObjType. The items come in slide order, without the words before
// them or the line end after them.
const std::vector<std::string> kFound{"16 10.0.0.1", "4 a.b@example.com", "8 +4412345678", "2 www.example.org"};

// Each change at the time the SMIL and gifbuild's listing give (one 10 ms
// step), and the items a user can take out of the message.
TEST_F(PlayTest, FiveSlideMessagePlaysOnTime) {
  if (std::system("command -v gifbuild > /dev/null") != 0) GTEST_SKIP() << "gifbuild missing";
  std::vector<MDword> delays;
  const std::string gif = Gifbuild(kGif, &delays);
  ASSERT_EQ(delays.size(), 3u);
  const std::string melody = kMelody;
  Play(FiveSlides(gif));
  auto& rec = mmsdevtest::Rec();
  // What happens when: slide changes, texts drawn and removed, frames drawn.
  std::vector<std::pair<MDword, std::string>> events;
  // What Play drew at time 0 is the starting point and makes no event, so the first "frame 1"
  // recorded is the start of the animation's second pass, at 650 ms.
  size_t texts = rec.texts.size();
  int renders = rec.imageRenders;
  MDword slide = pEditor->currentSlideNum;
  bool shown = TextShown();
  // Runs 1000 ms past the message's end at 11000, so that a second completion would be counted.
  for (MDword t = 0; t < 12000; t += kStep) {
    Advance(kStep);
    const MDword now = rec.clockMs;
    if (pEditor->currentSlideNum != slide) events.push_back({now, "slide " + std::to_string(pEditor->currentSlideNum)});
    if (rec.imageRenders != renders) events.push_back({now, "frame " + std::to_string(pEditor->animation.curFrameNum)});
    for (; texts < rec.texts.size(); ++texts)
      events.push_back({now, "text " + mmsdevtest::Utf8(reinterpret_cast<const UCS2*>(rec.texts[texts].text.c_str()))});
    // A new slide whose text has yet to begin also ends TextShown, so the text must be inactive as
    // well as not visible to count as ended.
    if (shown && !TextShown() && pEditor->textState == EInactive && pEditor->textVisible == ENotVisible)
      events.push_back({now, "text gone"});
    slide = pEditor->currentSlideNum, renders = rec.imageRenders, shown = TextShown();
  }
  // The first event from `from` on whose label starts with `what`.
  const auto at = [&](const std::string& what, MDword from = 0) -> MDword {
    for (const auto& e : events)
      if (e.first >= from && e.second.compare(0, what.size(), what) == 0) return e.first;
    // A missing event is recorded as a failure without leaving the test, so the other times are
    // still checked; the 0 returned then fails its own comparison too.
    ADD_FAILURE() << "no " << what << " from " << from;
    return 0;
  };
  EXPECT_NEAR(at("text gone"), 2000, kStep);  // slide 1's text ends
  EXPECT_NEAR(at("frame 2"), delays[0], kStep);  // the animation on slide 1
  EXPECT_NEAR(at("frame 3"), delays[0] + delays[1], kStep);
  EXPECT_NEAR(at("frame 1", 1), delays[0] + delays[1] + delays[2], kStep);
  EXPECT_NEAR(at("slide 2"), 3000, kStep);
  EXPECT_NEAR(at("text mail me:"), 3500, kStep);
  EXPECT_NEAR(at("slide 3"), 5000, kStep);
  EXPECT_NEAR(at("text call"), 5000, kStep);
  EXPECT_NEAR(at("slide 4"), 7500, kStep);
  EXPECT_NEAR(at("text www.example.org"), 8500, kStep);
  // Slide 4 begins at 7500 and its text ends 1400 ms later. The search starts at 7510 to pass over
  // the end of slide 1's text at 2000.
  EXPECT_NEAR(at("text gone", 7510), 8900, kStep);
  EXPECT_NEAR(at("slide 5"), 9000, kStep);
  // Slide 5's animation begins at 500 ms; its frames follow the delays.
  const MDword begin5 = at("frame", 9000);
  EXPECT_NEAR(begin5, 9500, kStep);
  // Delays count from the first drawing, not from the slide's start: frame 2 is due at 9500 + 150
  // = 9650.
  EXPECT_NEAR(at("frame 2", 9000) - begin5, delays[0], kStep);
  ASSERT_EQ(Count(V3_EBNX_PlayComplete), 1);
  for (const evplay::Got& g : spy_.got)
    if (g.id == V3_EBNX_PlayComplete) {
      EXPECT_NEAR(g.at, 11000, kStep);
    }
  ASSERT_EQ(rec.played.size(), 1u);
  EXPECT_EQ(rec.played[0].type, EMtEmsMelody);
  EXPECT_NEAR(rec.played[0].start, 5000, kStep);
  EXPECT_EQ(rec.played[0].size, melody.size());

  // The items: each slide's picture and melody by name, and the addresses.
  const Items it = ListItems();
  const std::string g = " " + std::to_string(gif.size());
  EXPECT_EQ(it.media, (std::vector<std::string>{"a.gif" + g, "m.imy " + std::to_string(melody.size()), "a.gif" + g}));
  EXPECT_EQ(it.found, kFound);
}

// The same message built as a mail message and read back by Python's email
// package (tools/mimebin), then stored in its binary form: every picture and
// sound email finds is offered by its name and size, every text as a slide's
// text, and the addresses in the texts are found.
TEST_F(PlayTest, FiveSlideMailMessageOffersWhatEmailFinds) {
  if (std::system("command -v gifbuild > /dev/null && command -v python3 > /dev/null") != 0)
    GTEST_SKIP() << "gifbuild or python3 missing";
  std::vector<MDword> delays;
  const std::string gif = Gifbuild(kGif, &delays);
  ASSERT_FALSE(gif.empty());
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("evmail." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string cmd = std::string("python3 ") + PP_MIMEBIN + " message --out " + (dir / "five").string();
  // The check by tshark is optional; without the program the tool is told to leave it out, and the
  // test still runs.
  if (std::system("command -v tshark > /dev/null") != 0) cmd += " --no-tshark";
  // Each object is written under its SMIL name and passed as type=path, in the order of the
  // slides; the texts are later compared in that order.
  for (const smiltest::Obj& o : FiveSlides(gif)) {
    std::ofstream(dir / o.loc, std::ios::binary) << o.data;
    cmd += " " + o.type + "=" + (dir / o.loc).string();
  }
  const int rc = std::system((cmd + " > /dev/null").c_str());
  std::ifstream bf(dir / "five.bin", std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function.
  const smiltest::Bytes body((std::istreambuf_iterator<char>(bf)), std::istreambuf_iterator<char>());
  std::ifstream pf(dir / "five.parts");
  std::vector<std::string> lines;
  for (std::string l; std::getline(pf, l);) lines.push_back(l);
  // Both results are in memory by now. Removing the files before the first assertion means that a
  // failure leaves none behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(rc, 0) << "mimebin message (or tshark's reading of it) failed";
  // One line for each part: the SMIL, the GIF, four texts and the melody.
  ASSERT_EQ(lines.size(), 7u);

  // What email finds: type, charset, name, Content-ID, location,
  // disposition, content in hex (texts as UTF-8).
  std::set<std::string> wantMedia;
  std::vector<std::string> wantTexts;
  for (const std::string& l : lines) {
    std::vector<std::string> f;
    std::istringstream in(l);
    for (std::string t; std::getline(in, t, '\t');) f.push_back(t);
    // getline gives no field after a final tab, so a part with empty content would have six fields
    // and fail here.
    ASSERT_EQ(f.size(), 7u) << l;
    std::string content;
    // Two hex digits make a byte: "0a" becomes the line feed that ends each text and is compared
    // with it.
    for (size_t i = 0; i + 1 < f[6].size(); i += 2) content += static_cast<char>(std::stoi(f[6].substr(i, 2), nullptr, 16));
    // Texts are kept in order, to be compared slide by slide. The SMIL is left out, being the
    // layout and not an item offered to the user.
    if (f[0] == "text/plain") {
      wantTexts.push_back(content);
    } else if (f[0] != "application/smil") {
      wantMedia.insert(f[2] + " " + std::to_string(content.size()));
    }
  }
  ASSERT_EQ(wantMedia.size(), 2u);

  PlayBody(body);
  const Items it = ListItems();
  // The list names a.gif twice, for slides 1 and 5, while the mail holds it as one part, so the
  // two are compared as sets.
  EXPECT_EQ(std::set<std::string>(it.media.begin(), it.media.end()), wantMedia);
  EXPECT_EQ(it.texts, wantTexts);
  EXPECT_EQ(it.found, kFound);
}

}  // namespace
