// A three-slide message sent through the project's test MMSC (tools/mmsc on
// loopback), pushed back and fetched at once, then opened in the viewer on
// the painting test device: each slide's pixels where the layout put them,
// and a PNG snapshot of each slide in EV_ARTEFACTS.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "evmgr.h"
#include "mm1test.h"
#include "pictools.h"
#include "shell.h"
#include "smiltest.h"

namespace {

using mm1test::Bytes;

// A file that cannot be opened gives an empty string and no error; TakePush then finds no user
// data in it and returns an empty PDU.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The m-notification-ind pushed to the number: its SMS user data (hex
// spool files) joined, the WSP push header dropped.
Bytes TakePush(const std::string& dir, const std::string& msisdn) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // The dash after the number keeps 1002 from matching the files of 10021.
      if (n.rfind(msisdn + "-", 0) == 0 && n.find(".ud") != std::string::npos && n.find(".tmp") == std::string::npos)
        names.push_back(n);
    }
    ::closedir(d);
  }
  // readdir gives names in no set order, and the segments are joined in the order of this list, so
  // the names have to sort as the segments follow each other.
  std::sort(names.begin(), names.end());
  Bytes wsp;
  for (const std::string& n : names) {
    const std::string hex = ReadFile(dir + "/" + n);
    Bytes ud;
    // Two hex digits make a byte; reading ends at the first pair that begins with something else,
    // such as a line end.
    for (size_t i = 0; i + 1 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])); i += 2)
      ud.push_back(static_cast<u8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // The first byte is the length of the user data header, not counting itself: with 6 there, the
    // segment's payload begins at byte 7. One segment too short for its header discards the whole
    // push.
    if (ud.empty() || ud.size() < 1u + ud[0]) return {};
    wsp.insert(wsp.end(), ud.begin() + 1 + ud[0], ud.end());
  }
  // After the transaction id come the PDU type, 0x06 for a push, and the length of the headers,
  // read here as one byte. With a length of 5 the MMS PDU begins at byte 3 + 5 = 8.
  if (wsp.size() < 3 || wsp[1] != 0x06 || wsp.size() < 3u + wsp[2]) return {};
  return Bytes(wsp.begin() + 3 + wsp[2], wsp.end());
}

// Content-Location (0x83) of the notification, without its NUL.
std::string Location(const Bytes& pdu) {
  // Walks field by field: a header name has its high bit set, so the first byte without it ends
  // the walk.
  for (size_t at = 0; at + 1 < pdu.size() && (pdu[at] & 0x80) != 0;) {
    const u8 c = pdu[at++];
    const u8 v = pdu[at];
    // The first value byte tells how far the value goes: below 31 it counts the bytes after it (5
    // at offset 10 ends at 16), up to 127 it begins a text that runs through its NUL, and from 128
    // it is the whole value. A text without a NUL ends past size() and stops the walk, as does 31,
    // whose length stands in later bytes.
    const size_t end =
        v < 31 ? at + 1 + v : v < 128 ? std::find(pdu.begin() + at, pdu.end(), 0) - pdu.begin() + 1 : at + 1;
    if (v == 31 || end > pdu.size()) break;
    if (c == 0x83) return std::string(pdu.begin() + at, pdu.begin() + end - 1);
    at = end;
  }
  return {};
}

// Runs the MMSC as a child process with a spool directory of its own, and points the engine's
// network at the port the child reports.
class MmscScreen : public mm1test::Engine {
 protected:
  void SetUp() override {
    if (!fixture::Have("python3")) GTEST_SKIP() << "python3 not installed";
    Engine::SetUp();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/ev_mmsc_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    server_ = ::fork();
    if (server_ == 0) {
      ::dup2(out[1], 1);
      // Port 0 lets the system pick a free port; the child's standard output, now the pipe, brings
      // the number back.
      std::vector<std::string> args = {"python3", MMSC_TOOL, "--listen", "127.0.0.1:0", "--spool", dir_, "--log",
                                       dir_ + "/log"};
      // The pointers lead into the strings of args, which must stay unchanged until execvp; the
      // list has to end with a null pointer.
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // Reads up to the line feed, a byte at a time. If the child exits without printing, the read
    // meets the end of the pipe, the line stays empty and the port becomes 0, which fails the
    // check below; that needs the parent's own writing end closed first.
    char line[16] = {};
    for (size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
    }
    ::close(out[0]);
    const int port = std::atoi(line);
    ASSERT_NE(port, 0) << "the MMSC did not start";
    Net().peer = "127.0.0.1:" + std::to_string(port);
    Net().set.server = "http://" + Net().peer + "/mms";
    mmsdevtest::Rec().paint = true;
    mmsdevtest::UseProjectFont();
  }
  void TearDown() override {
    if (pEditor != nullptr) EV_Uninitialize();
    mmsdevtest::Pump();
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    // Without python3 SetUp leaves before Engine::SetUp and before the fork, so server_ is still 0
    // and the base has nothing to tear down.
    if (server_ != 0) Engine::TearDown();
  }
  // Moves in steps of 10 ms and runs the queue after each, so that what one timer starts is in
  // place before the next is due. Times are rounded up: 2005 moves the clock by 2010.
  void Advance(MDword ms) {
    for (MDword t = 0; t < ms; t += 10) {
      mmsdevtest::AdvanceClock(10);
      mmsdevtest::Pump();
    }
  }
  // x1 and y1 lie just outside the rectangle, here and in Inked.
  static bool Blank(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (mmsdevtest::ScreenPixel(x, y) != mmsdevtest::WHITE) return false;
    return true;
  }
  static int Inked(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += mmsdevtest::ScreenPixel(x, y) != mmsdevtest::WHITE;
    return n;
  }
  static void Snapshot(const std::string& name) {
    std::filesystem::create_directories(EV_ARTEFACTS);
    EXPECT_TRUE(mmsdevtest::WriteScreenPng((std::filesystem::path(EV_ARTEFACTS) / name).string()));
  }
  std::string dir_;
  // 0 before the fork, -1 after a failed one, otherwise the child that TearDown has to stop and
  // wait for.
  pid_t server_ = 0;
};

TEST_F(MmscScreen, RetrievedMessageOnTheScreen) {
  const pictools::Image picture = pictools::Pattern(40, 24, 5);
  const std::vector<u8> png = pictools::EncodePng(picture, false);
  const Bytes body = smiltest::Body(
      {{"application/smil", "s.smil",
        "<smil><body><par dur=\"2000ms\"><text src=\"a.txt\"/></par>"
        "<par dur=\"2000ms\"><img src=\"p.png\"/></par>"
        "<par dur=\"2000ms\"><img src=\"p.png\"/><text src=\"c.txt\"/></par></body></smil>"},
       {"text/plain", "a.txt", "From the MMSC"},
       {"image/png", "p.png", std::string(png.begin(), png.end())},
       {"text/plain", "c.txt", "Bye"}});
  const MM_MESSAGE_ID sent = Store(EMlOutbox, "+1002", "Slides", body);
  ASSERT_NE(sent, 0u);
  ASSERT_EQ(TM_SendMessageAsync(&spy_.evt, sent), V3_ENoError);
  mmsdevtest::RunAll();
  const Bytes noti = TakePush(dir_, "1002");
  const std::string url = Location(noti);
  ASSERT_FALSE(url.empty()) << "the MMSC pushed to 1002";
  Net().decision = EMmsImmediateDownload;
  auto* part = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
  part->size = static_cast<u32>(noti.size());
  part->pData = static_cast<MByte*>(MMS_MemMgr_Callocate(1, noti.size()));
  std::copy(noti.begin(), noti.end(), part->pData);
  const MM_S_TIME_STAMP ts{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
  ASSERT_EQ(TM_MMSHandlePushMessageAsync(&spy_.evt, part, &ts), V3_ENoError);
  mmsdevtest::RunAll();
  MM_S_MESSAGE_HEADER_LIST* list = nullptr;
  ASSERT_EQ(MM_ListMessagesByParam(&list, 0x20441), V3_ENoError);
  // The retrieved message is recognised by the URL that was pushed, so other messages in the list
  // do no harm.
  MM_MESSAGE_ID got = MM_ID_NOT_FOUND;
  for (MDword i = 0; list != nullptr && i < list->size; ++i) {
    std::string u;
    for (const UCS2* s = list->ppList[i]->messageTypeHeader.mms.pUrl; s != nullptr && *s != 0; ++s)
      u += static_cast<char>(*s);
    if (u == url) got = list->ppList[i]->id;
  }
  if (list != nullptr) list->memHdr.freeFunc(list);
  ASSERT_NE(got, MM_ID_NOT_FOUND) << "retrieved into the inbox";

  ASSERT_EQ(EV_PlayMessage(&spy_.evt, got), V3_ENoError);
  mmsdevtest::Pump();
  ASSERT_NE(pEditor, nullptr);
  EV_EventHandler(V3_EBNX_Resume, 0, 0, nullptr);
  EV_EventHandler(V3_EBNX_PlayMode, 0, EPlayModeRun, nullptr);
  mmsdevtest::Pump();
  auto& rec = mmsdevtest::Rec();
  Snapshot("mmsc-slide1.png");
  EXPECT_GT(Inked(0, 21, 100, 33), 30);  // the text's row
  EXPECT_TRUE(Blank(0, 33, 124, 111));
  EXPECT_EQ(rec.titles.back().numThisSlide, 1);
  EXPECT_EQ(rec.titles.back().numSlides, 3);

  Advance(2000);
  ASSERT_EQ(pEditor->currentSlideNum, 2u);
  Snapshot("mmsc-slide2.png");
  // The region is placed in the slide's own coordinates; taking off the scroll position gives the
  // row on the screen.
  const int top = pEditor->displayInfo.imageRegion.top - pEditor->displayInfo.scrollPosition;
  const int left = (128 - 40) / 2;
  // Matches are counted and compared once, so a wrong picture gives one failure with the number of
  // matching pixels out of 960, not one for each pixel.
  int same = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) same += mmsdevtest::ScreenPixel(left + x, top + y) == pictools::To565(picture, x, y);
  EXPECT_EQ(same, 40 * 24);  // the picture's colours in RGB565
  EXPECT_TRUE(Blank(0, 21, 124, top));  // slide 1's text went
  EXPECT_TRUE(Blank(0, top + 24, 124, 111));

  Advance(2000);
  ASSERT_EQ(pEditor->currentSlideNum, 3u);
  Snapshot("mmsc-slide3.png");
  // The text stands in the top row as on slide 1, although the picture comes first in this slide's
  // SMIL.
  EXPECT_GT(Inked(0, 21, 100, 33), 10);
  EXPECT_EQ(rec.titles.back().numThisSlide, 3);
}

}  // namespace
