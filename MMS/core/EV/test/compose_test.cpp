// A message composed through the editor's events (three slides: text typed
// with multi-tap keys and directly, a JPEG, a GIF, an AMR sound, a vCard
// attachment), saved into the store: its body passes tshark's MMSE
// dissector as an m-send-req, its SMIL passes xmllint against the DTD of
// the SMIL subset, and Python's email reads every part with the typed text
// and the media's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dalrun.h"
#include "evmgr.h"
#include "mmsdevtest.h"
#include "smildtd.h"

namespace {

// The shell's own lookup decides: its output goes to /dev/null, and exit status 0 means the name
// can be run.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Returns what the command wrote to standard output; error text is included only if the command
// itself redirects it. The status is the raw value of pclose, so 0 means a clean exit, while -1
// also stands for a pipe that never opened.
std::string Shell(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = ::pclose(p);
  return out;
}

// The unsigned loop variable matters: byte 0xFF must print as "ff", and a signed char would be
// widened to a negative int and print eight digits. The case is lower because the result is
// compared as text with the script's output.
std::string Hex(const std::string& s) {
  std::string h;
  char b[3];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    h += b;
  }
  return h;
}

// Takes the digits in pairs, so "6869" becomes "hi"; an odd last digit is dropped, and a pair that
// does not start with a hex digit makes std::stoi throw.
std::string Unhex(const std::string& h) {
  std::string s;
  for (size_t k = 0; k + 1 < h.size(); k += 2) s += static_cast<char>(std::stoi(h.substr(k, 2), nullptr, 16));
  return s;
}

// Empty fields between two tabs are kept, so the column numbers stay right, but an empty field
// after the last tab is not: "a\t\tb" gives three fields, "a\t" one.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> v;
  std::string t;
  std::istringstream in(line);
  while (std::getline(in, t, '\t')) v.push_back(t);
  return v;
}

// Keeps the last outcome in userFlag: the parameter plus 1 on success, so that 0 still means
// nothing has arrived, and -1 on an error. Other events leave the flag alone.
V3_ESTATUS Note(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  if (id == V3_EBNX_FileOpDone) h->userFlag = static_cast<int>(p) + 1;
  if (id == V3_EBNX_OpError) h->userFlag = -1;
  return V3_ENoError;
}

TEST(ComposeAgainstRealPrograms, SavedMessagePassesTsharkXmllintAndEmail) {
  for (const char* t : {"python3", "tshark", "text2pcap", "xmllint"})
    if (!Have(t)) GTEST_SKIP() << t << " not installed";
  mmsdevtest::Reset();
  // The process id in the name keeps two runs at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("evcompose." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(600, 'J') + "\xFF\xD9";
  const std::string gif = "GIF89a" + std::string(300, 'G') + ";";
  const std::string amr = "#!AMR\n" + std::string(200, 'A');
  const std::string vcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ann\r\nEND:VCARD\r\n";
  std::ofstream(dir / "photo.jpg", std::ios::binary) << jpeg;
  std::ofstream(dir / "anim.gif", std::ios::binary) << gif;
  std::ofstream(dir / "tune.amr", std::ios::binary) << amr;
  std::ofstream(dir / "ann.vcf", std::ios::binary) << vcard;
  auto& rec = mmsdevtest::Rec();
  rec.mediaDir = dir.string();
  rec.media.push_back({1, EMtMimeJpeg, "photo.jpg"});
  rec.media.push_back({2, EMtMimeGif, "anim.gif"});
  rec.media.push_back({3, EMtMimeAmr, "tune.amr"});
  rec.media.push_back({4, EMtVCard, "ann.vcf"});
  ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);

  EVT_STRUCT parent{};
  // The rest of the record is zero, so userFlag starts as "nothing arrived".
  parent.handler = Note;
  // The header goes over to the engine with the function that frees it; the test must not free it,
  // and the leak check at the end covers it.
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMmsSmil;
  h->location = EMlDraft;
  ASSERT_EQ(MM_CreateMessageEntryAsync(&parent, h), V3_ENoError);
  mmsdevtest::Pump();
  ASSERT_GT(parent.userFlag, 0);
  // Takes off the 1 that Note added to the new entry's id.
  const MM_MESSAGE_ID out = static_cast<MM_MESSAGE_ID>(parent.userFlag - 1);

  // Each event is pumped to its end before the next is sent. The return value shows just that the
  // event was taken: an error inside a handler arrives at the parent as a message.
  auto send = [](V3_EVENT_ID id, MESSAGE_PARAM p = 0) {
    EXPECT_EQ(EV_EventHandler(id, 0, p, nullptr), V3_ENoError);
    mmsdevtest::Pump();
  };
  auto slide = [] {
    auto* s = static_cast<EV_S_NEWSLIDE_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_NEWSLIDE_INFO)));
    s->omh.freeFunc = MMS_MemMgr_Deallocate;
    s->slideDuration = 4000;
    return static_cast<MESSAGE_PARAM>(reinterpret_cast<uintptr_t>(s));
  };
  ASSERT_EQ(EV_CreateDocument(&parent, EMtMmsSmil, out), V3_ENoError);
  send(V3_EBNX_Resume);
  send(V3_EBNX_InsertNewSlide, slide());
  // "hi" by multi-tap: 4 4, wait, 4 4 4.
  for (u8 k : {'4', '4'}) send(V3_EBNX_KeyPressed, k);
  // Lets the key's timer run out, so the pending character is committed. Without the wait the next
  // 4 would go on cycling the same character instead of starting the "i".
  mmsdevtest::AdvanceClock(1000);
  mmsdevtest::Pump();
  for (u8 k : {'4', '4', '4'}) send(V3_EBNX_KeyPressed, k);
  mmsdevtest::AdvanceClock(1000);
  mmsdevtest::Pump();
  send(V3_EBNX_InsertObject, 1);
  send(V3_EBNX_InsertNewSlide, slide());
  for (char c : std::string("see")) send(V3_EBNX_Character, static_cast<MESSAGE_PARAM>(c));
  send(V3_EBNX_InsertObject, 2);
  send(V3_EBNX_InsertNewSlide, slide());
  send(V3_EBNX_InsertObject, 3);
  for (char c : std::string("bye")) send(V3_EBNX_Character, static_cast<MESSAGE_PARAM>(c));
  send(V3_EBNX_InsertAttachment, 4);
  // The flag still holds the value from creating the entry; cleared here, the 1 expected below can
  // come only from an event after this point.
  parent.userFlag = 0;
  send(V3_EBNX_SaveMsg);
  ASSERT_EQ(parent.userFlag, 1) << "not saved";

  MDword size = 0;
  // With no buffer the call reports the size alone; the second call then fills a buffer of just
  // that size.
  ASSERT_EQ(MM_RetrieveMessageBody(out, nullptr, &size), V3_ENoError);
  std::string body(size, '\0');
  ASSERT_EQ(MM_RetrieveMessageBody(out, reinterpret_cast<MByte*>(body.data()), &size), V3_ENoError);
  const std::filesystem::path bin = dir / "body.bin";
  // The unnamed stream closes at the end of the statement, so the whole body is on disk before the
  // script opens it.
  std::ofstream(bin, std::ios::binary) << body;

  int st = 0;
  const std::string mimebin = std::string("python3 ") + PP_MIMEBIN;
  const std::string shark = Shell(mimebin + " tshark --send-req " + bin.string() + " 2>&1", &st);
  EXPECT_EQ(st, 0) << shark;

  const std::string parts = Shell(mimebin + " parts " + bin.string(), &st);
  ASSERT_EQ(st, 0) << parts;
  std::vector<std::string> texts, types;
  std::string smil;
  bool sawJpeg = false, sawGif = false, sawAmr = false, sawVcard = false;
  std::istringstream lines(parts);
  for (std::string line; std::getline(lines, line);) {
    // Column 0 is the part's content type and column 6 its content in hex; the line is rejected if
    // it is too short for that.
    const std::vector<std::string> f = Fields(line);
    ASSERT_GE(f.size(), 7u) << line;
    types.push_back(f[0]);
    // email's text form ends a text part with a line end.
    std::string content = Unhex(f[6]);
    if (f[0] == "text/plain" && !content.empty() && content.back() == '\n') content.pop_back();
    if (f[0] == "text/plain") texts.push_back(content);
    if (f[0] == "application/smil") smil = content;
    sawJpeg |= f[0] == "image/jpeg" && f[6] == Hex(jpeg);
    sawGif |= f[0] == "image/gif" && f[6] == Hex(gif);
    sawAmr |= f[0] == "audio/amr" && f[6] == Hex(amr);
    sawVcard |= f[0] == "text/x-vcard";
  }
  // The comparison includes the order, so the text parts must follow the order of the slides.
  EXPECT_EQ(texts, (std::vector<std::string>{"hi", "see", "bye"})) << parts;
  EXPECT_TRUE(sawJpeg && sawGif && sawAmr && sawVcard) << parts;

  ASSERT_FALSE(smil.empty()) << parts;
  const std::filesystem::path dtd = dir / "smil.dtd", doc = dir / "msg.smil";
  std::ofstream(dtd) << kSmilDtd;
  std::ofstream(doc) << smil;
  EXPECT_EQ(std::system(("xmllint --noout --dtdvalid " + dtd.string() + " " + doc.string() + " 2>&1").c_str()), 0)
      << smil;
  size_t pars = 0;
  // The space after the name keeps closing tags out of the count.
  for (size_t at = smil.find("<par "); at != std::string::npos; at = smil.find("<par ", at + 1)) ++pars;
  EXPECT_EQ(pars, 3u) << smil;

  EXPECT_EQ(EV_Uninitialize(), V3_ENoError);
  mmsdevtest::Pump();
  // Emptied just before the shutdown, so what the list holds afterwards was reported by the
  // shutdown itself.
  rec.leaked.clear();
  DAL_ApplicationUnInitialise();
  EXPECT_TRUE(rec.leaked.empty());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
