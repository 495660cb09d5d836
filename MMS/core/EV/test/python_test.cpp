// Against Python's email package: every part email finds in a generated
// corpus message is in the extractable list (as attachments), with its size
// and the name email gives it when that name could name a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "evextract.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Pads the row to seven fields because the test reads columns up to w[6]. getline yields no field
// after a trailing separator, so "a\tb\t" splits into two fields and the other five are added as
// empty strings.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> v;
  std::string t;
  std::istringstream in(s);
  while (std::getline(in, t, c)) v.push_back(t);
  while (v.size() < 7) v.emplace_back();
  return v;
}

// Decides whether a name could name a file: "." and ".." are refused, as is a name holding any one
// of the listed characters.
bool Clean(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find_first_of("*/>|<?\\:\"") == std::string::npos;
}

class ExtractAgainstPython : public PpTest {
 protected:
  void SetUp() override {
    // The skip returns before the base SetUp and leaves dir_ empty. GoogleTest still runs TearDown
    // after a skip, so TearDown tests both conditions again.
    if (!HavePython()) GTEST_SKIP() << "python3 not installed";
    PpTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's corpus.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("evcorpus." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) {
      // With an error code, remove_all reports a failed removal without throwing out of TearDown.
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
    if (HavePython()) PpTest::TearDown();
  }
  std::filesystem::path dir_;
};

TEST_F(ExtractAgainstPython, EveryEmailPartIsOfferedWithItsName) {
  const std::string cmd = std::string("python3 ") + PP_MIMEBIN + " corpus --no-tshark --count 12 --out " +
                          dir_.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  size_t named = 0;
  for (int i = 0; i < 12; ++i) {
    char base[8];
    std::snprintf(base, sizeof base, "%03d", i);
    SCOPED_TRACE(std::string("message ") + base);
    std::ifstream bf(dir_ / (std::string(base) + ".bin"), std::ios::binary);
    const pptest::Bytes body((std::istreambuf_iterator<char>(bf)), std::istreambuf_iterator<char>());
    std::ifstream pf(dir_ / (std::string(base) + ".parts"));
    std::vector<std::vector<std::string>> want;
    // One row per expected part. Column 0 is compared as the content type, 2 and 4 as names, and 6
    // holds two characters per byte of content.
    for (std::string l; std::getline(pf, l);) want.push_back(Split(l, '\t'));
    PP_MESSAGE_HANDLE h = 0;
    ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body), &h), V3_ENoError);
    // Every object of the message as an attachment.
    PP_S_LINK_LIST_NODE* list = nullptr;
    PP_S_LINK_LIST_NODE* tail = nullptr;
    for (MIME_S_OBJECT_INFO_TABLE* o : pptest::Objects(h)) {
      PP_S_MIME_OBJECT* m = CreatePPMimeObject(1);
      m->objId = o->objId;
      m->objSource = EMessageParser;
      PP_S_LINK_LIST_NODE* n = CreateLLNode();
      n->pData = m;
      // Appending at the tail keeps the order of Objects(h), which matters because results are
      // compared with the rows by index.
      if (tail == nullptr) {
        list = n;
      } else {
        InsertIntoLLNode(tail, n);
      }
      tail = n;
    }
    const EV_S_EXTRACT_SOURCE src{h, nullptr, list, nullptr, 0};
    EV_S_EXTRACTABLE_IN_MESSAGE out{};
    ASSERT_EQ(ExtractableList(&src, EAllMessage, &out), V3_ENoError);
    // Must be fatal: the loop below indexes the attachment array by the number of rows.
    ASSERT_EQ(out.NumOfAttachments, want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      const EV_S_OBJECT_INFO& a = out.pAttachmentsInMessage[k];
      const std::vector<std::string>& w = want[k];
      const std::string name = mmsdevtest::Utf8(a.pObjectName);
      ASSERT_FALSE(name.empty());
      EXPECT_TRUE(Clean(name)) << name;
      // Column 2 wins and column 4 is the fallback. If the chosen name is not clean, the extracted
      // one need only be non-empty and clean.
      const std::string& given = !w[2].empty() ? w[2] : w[4];
      if (Clean(given)) {
        EXPECT_EQ(name, given);
        ++named;
      }
      // rfind at position 0 is a prefix test. Text and SMIL parts are left out of the size
      // comparison.
      if (w[0].rfind("text/", 0) != 0 && w[0] != "application/smil") {
        EXPECT_EQ(a.ObjectSize, w[6].size() / 2) << w[0];
      }
    }
    out.omh.freeFunc(&out);
    FreeAttachmentList(list);
    Mime_CloseParseSession(h);
  }
  // Guards against a vacuous pass in which hardly any row had a name to compare.
  EXPECT_GT(named, 10u);
}

}  // namespace
