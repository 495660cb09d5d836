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
  EXPECT_NEAR(Until(TextShown), 2000, kStep);
  ASSERT_FALSE(mmsdevtest::Rec().texts.empty());
  EXPECT_EQ(mmsdevtest::Rec().texts.back().text, u"hello");
  EXPECT_EQ(mmsdevtest::Rec().titles.back().txtTimeInfo, 1);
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
  Advance(3000);
  ASSERT_TRUE(TextShown());
  Send(V3_EBNX_PlayMode, EPlayModePause);
  EXPECT_EQ(pEditor->playModeState, EPlayModePause);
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
    TearDown();
    SetUp();
    Play({{"application/smil", "s.smil",
           Smil(std::string("<par dur=\"4000ms\"><text src=\"t.txt\" ") + c.attrs + "/></par>")},
          {"text/plain", "t.txt", "hello"}});
    EXPECT_EQ(TextShown(), c.shown);
    Advance(6000);
    EXPECT_EQ(!mmsdevtest::Rec().texts.empty(), c.shown);
    EXPECT_EQ(TextShown(), c.shown);  // an end at or past the slide's never removes it
    ASSERT_EQ(Count(V3_EBNX_PlayComplete), 1);
    EXPECT_NEAR(spy_.got.back().at, c.complete, kStep);
  }
}

TEST_F(PlayTest, TitleShowsAnEndAtTheSlideEnd) {
  Play({{"application/smil", "s.smil", Smil("<par dur=\"3000ms\"><text src=\"t.txt\" end=\"9000ms\"/></par>")},
        {"text/plain", "t.txt", "hello"}});
  Until([this] { return Count(V3_EBNX_PlayComplete) > 0; });
  bool ended = false;
  for (const auto& t : mmsdevtest::Rec().titles) ended = ended || t.txtTimeInfo == 2;
  EXPECT_TRUE(ended);
}

TEST_F(PlayTest, DecodingTimeStretchesTheSlide) {
  mmsdevtest::Rec().decodeMs = 2000;
  Play({{"application/smil", "s.smil", Smil("<par dur=\"8000ms\"><img src=\"a.wbmp\"/></par>")},
        {"image/vnd.wap.wbmp", "a.wbmp", evtest::Wbmp(20, 10)}});
  EXPECT_EQ(pEditor->decodeTimer.status, EVFinished);
  EXPECT_EQ(pEditor->decodeTimer.duration, 2000u);
  Advance(8000);
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 0);
  EXPECT_NE(pEditor->timer.slideDuration.timerId, 0u);  // extended
  EXPECT_EQ(pEditor->timer.slideDuration.extendTime, 2000u);
  EXPECT_NEAR(Until([this] { return Count(V3_EBNX_PlayComplete) > 0; }), 10000, kStep);
}

// ---- Advance and modes ---------------------------------------------------------------------

std::vector<smiltest::Obj> ThreeSlides() {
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
  Advance(1500);
  ASSERT_EQ(pEditor->currentSlideNum, 2u);
  Send(V3_EBNX_PlayMode, EPlayModePause);
  Send(V3_EBNX_PlayMode, EPlayModeReset);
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
  EXPECT_NEAR(Until([] { return pEditor->currentSlideNum == 2; }) - 2500, 1000, kStep);
  Send(V3_EBNX_PlayMode, EPlayModeStop);
  EXPECT_EQ(pEditor->playModeState, EPlayModeStop);
  EXPECT_EQ(pEditor->timer.slideDuration.timerId, 0u);
  Advance(3000);
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(mmsdevtest::Rec().titles.back().timerInfo, eTimerManual);
  Send(V3_EBNX_PlayMode, 9);
  ASSERT_FALSE(spy_.got.empty());
  EXPECT_EQ(spy_.got.back().id, V3_EBNX_OpError);
  EXPECT_EQ(spy_.got.back().param, 0x08000000u + (V3_EInvalidPlayMode & 0x7FF));
}

TEST_F(PlayTest, TimerCreationFailureIsReported) {
  const MM_MESSAGE_ID id = Store(smiltest::Body(ThreeSlides()));
  ASSERT_EQ(EV_PlayMessage(&spy_.evt, id), V3_ENoError);
  mmsdevtest::Pump();
  Send(V3_EBNX_Resume);
  spy_.got.clear();
  mmsdevtest::Rec().timerLimit = 0;
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  ASSERT_EQ(spy_.got.size(), 1u);
  EXPECT_EQ(spy_.got[0].id, V3_EBNX_OpError);
  EXPECT_EQ(spy_.got[0].param, 0x08000000u + V3_ETimerCreationFail);
}

// ---- Melodies ------------------------------------------------------------------------------

std::vector<smiltest::Obj> WithSound(const std::string& audio, MDword dur = 10000) {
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
  Send(V3_EBNX_PlayMode, EPlayModePause);
  EXPECT_TRUE(rec.melodyCancels.empty());
  EXPECT_EQ(rec.melodies.size(), 1u);
  Advance(1000);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  EXPECT_EQ(rec.played.size(), 1u);  // queued behind the playing one
  EXPECT_NE(pEditor->soundInfo.pNextSoundContext, nullptr);
  Advance(1010);
  ASSERT_EQ(rec.played.size(), 2u);
  EXPECT_NEAR(rec.played[1].start, 3000, kStep);
}

TEST_F(PlayTest, MelodyEndedDuringThePauseStartsAgain) {
  Play(WithSound(""));
  auto& rec = mmsdevtest::Rec();
  Advance(1000);
  Send(V3_EBNX_PlayMode, EPlayModePause);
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
  Send(V3_EBNX_PlayMode, EPlayModePause);
  Send(V3_EBNX_PlayMode, EPlayModeRun);
  ASSERT_NE(pEditor->soundInfo.pNextSoundContext, nullptr);
  Send(V3_EBNX_NextSlide);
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

TEST_F(PlayTest, AnimationLoopsAtItsDelaysUntilTheSlideEnds) {
  if (std::system("command -v gifbuild > /dev/null") != 0) GTEST_SKIP() << "gifbuild missing";
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("evplay." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.txt") << kGif;
  ASSERT_EQ(std::system(("gifbuild " + (dir / "a.txt").string() + " > " + (dir / "a.gif").string()).c_str()), 0);
  ASSERT_EQ(std::system(("gifbuild -d " + (dir / "a.gif").string() + " > " + (dir / "d.txt").string()).c_str()), 0);
  std::ifstream in(dir / "a.gif", std::ios::binary);
  const std::string gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream lin(dir / "d.txt");
  const std::string listing((std::istreambuf_iterator<char>(lin)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  std::vector<MDword> delays;
  const std::regex delay(R"(delay (\d+))");
  for (std::sregex_iterator i(listing.begin(), listing.end(), delay), e; i != e; ++i)
    delays.push_back(static_cast<MDword>(std::stoul((*i)[1])) * 10);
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
    if (rec.imageRenders != renders) frames.push_back({rec.clockMs, pEditor->animation.curFrameNum});
    renders = rec.imageRenders;
  }
  // Past its loop count of 1, to the slide's end.
  ASSERT_GE(frames.size(), 8u);
  MDword expect = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(frames[k].second, k % 3 + 1);
    EXPECT_NEAR(frames[k].first, expect, kStep);
    expect += delays[k % 3];
  }
  EXPECT_EQ(Count(V3_EBNX_PlayComplete), 1);
}

}  // namespace
