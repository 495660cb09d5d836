// The store's files read by the Python tool (tools/mmstore): it lists what
// MM_ListMessagesByParam lists from a host directory, and records made
// with Python's struct import to the same header.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "storetest.h"
#include "shell.h"

namespace storetest {
namespace {

using fixture::Shell;

// Both tests run Python through a shell. The first gives this script the directory of a running
// store and compares the two listings; the second uses the module beside it to build records,
// which the store then imports.
const std::string kTool = std::string(FW_SOURCE_DIR) + "/tools/mmstore/mmstore.py";

class StoreAgainstPython : public Store {
 protected:
  // The base SetUp leaves an engine running, so it is stopped, pointed at a fresh host directory
  // and started again; the directory has to be set before that second start. mkdtemp replaces the
  // X's in place, which is why the template is a writable array and not a pointer to a literal.
  void SetUp() override {
    char tmpl[] = "/tmp/mmstore_py_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Store::SetUp();
    DAL_ApplicationUnInitialise();
    mmsdevtest::Rec().storeDir = dir_;
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  // The base teardown runs first, while the store's files still exist.
  void TearDown() override {
    Store::TearDown();
    Shell("rm -rf '" + dir_ + "'");
  }
  std::string dir_;
};

// "same a" and "same b" share a timestamp, so the tool must also break a tie the way the store
// does. "first" and "same b" are inbox messages without a body, while "gone" loses its body file
// between two runs of the engine.
TEST_F(StoreAgainstPython, TheToolListsWhatTheStoreLists) {
  struct Msg {
    u8 folder;
    MM_S_TIME_STAMP ts;
    const char* subject;
    bool body;
  } const msgs[] = {{EMlInbox, Ts(2024, 1, 1), "first", false}, {EMlInbox, Ts(2024, 6, 1), "newest", true},
                    {EMlDraft, Ts(2025, 1, 1), "draft", true},   {EMlInbox, Ts(2024, 3, 1, 5), "same a", true},
                    {EMlOutbox, Ts(2024, 2, 2), "gone", true},   {EMlInbox, Ts(2024, 3, 1, 5), "same b", false},
                    {EMlSentBox, Ts(2023, 1, 1), "sent", true}};
  MM_MESSAGE_ID gone = 0;
  for (const Msg& m : msgs) {
    const MM_MESSAGE_ID id = Create(Mms(m.folder, m.ts, m.subject));
    if (m.body) Body(id, 300);
    if (std::string(m.subject) == "gone") gone = id;
  }
  // The file is dropped while the engine is down, so the next start finds a message whose body is
  // missing.
  DAL_ApplicationUnInitialise();
  mmsdevtest::DropFile(EMlOutbox, gone);  // the tool repairs as the store does
  ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  for (u32 mask : {0x00000001u, 0xFFFFFFFFu, 0x00020000u}) {
    MM_S_MESSAGE_HEADER_LIST* l = nullptr;
    ASSERT_EQ(MM_ListMessagesByParam(&l, mask), V3_ENoError);
    std::string want;
    for (MDword i = 0; i < l->size; ++i)
      want += std::to_string(l->ppList[i]->id) + " " + A(l->ppList[i]->messageTypeHeader.mms.pSubject) + "\n";
    l->memHdr.freeFunc(l);
    // The mask goes to the tool in decimal: 0x00020000 is passed as 131072.
    std::istringstream got(Shell("python3 " + kTool + " list '" + dir_ + "' " + std::to_string(mask)));
    std::string line, have;
    while (std::getline(got, line)) {
      std::istringstream f(line);
      std::string id, folder, flags, day, time, subject;
      f >> id >> folder >> flags >> day >> time;
      // Five fields are split at blanks and the rest of the line is the subject, which may itself
      // hold blanks, as "same a" does. The rest starts with the separating blank, dropped below;
      // substr(1) on an empty string would throw, hence the test for empty.
      std::getline(f, subject);
      have += id + " " + subject.substr(subject.empty() ? 0 : 1) + "\n";
    }
    EXPECT_EQ(have, want) << "mask " << mask;
    // Without this, a store and a tool that both list nothing would pass.
    EXPECT_FALSE(want.empty()) << "mask " << mask;
  }
}

const char kRecords[] = R"PY(
import sys
sys.path.insert(0, "%s")
import mmstore
cases = [dict(type=3, timestampType=2, timestamp=86400, location=1, subject="ab", toList="+4411,+4422",
              userFlag=0xdeadbeef, bodySize=1234, url="http://x/\u20ac"),
         dict(type=4, location=7, subject="\u00e9t\u00e9", transId="T-9", priority=2, rplyCharSize=77),
         dict(type=8, location=3, subject="q" * 1000, fromAddr=None)]
for c in cases:
    print(mmstore.make_export(c).hex(), c.get("subject", ""), c.get("toList", ""), c.get("bodySize", 0),
          c.get("userFlag", 0), c.get("location"))
)PY";

TEST_F(StoreAgainstPython, RecordsMadeInPythonImportToTheSameHeader) {
  // The 512 extra bytes are room for the directory that replaces the two characters of the
  // conversion.
  char script[sizeof kRecords + 512];
  std::snprintf(script, sizeof script, kRecords, (std::string(FW_SOURCE_DIR) + "/tools/mmstore").c_str());
  std::istringstream out(Shell("python3 -c '" + std::string(script) + "'"));
  std::string line;
  int n = 0;
  while (std::getline(out, line)) {
    std::istringstream f(line);
    std::string hex, subject, to;
    u32 size = 0, user = 0, folder = 0;
    f >> hex >> subject;
    // The lines without a to-list have one field less.
    std::string rest;
    std::getline(f, rest);
    std::istringstream r(rest);
    std::vector<std::string> words;
    // An empty to-list prints as nothing between two blanks and vanishes here, so the numbers are
    // taken from the end. The first record gives "+4411,+4422 1234 3735928559 1", four words; the
    // second gives "0 0 7", three.
    for (std::string w; r >> w;) words.push_back(w);
    ASSERT_GE(words.size(), 3u);
    folder = static_cast<u32>(std::stoul(words[words.size() - 1]));
    user = static_cast<u32>(std::stoul(words[words.size() - 2]));
    size = static_cast<u32>(std::stoul(words[words.size() - 3]));
    if (words.size() == 4) to = words[0];
    std::vector<u8> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<u8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    // The record is built with the store's own allocator and handed over with the import; the test
    // does not free it.
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = static_cast<MDword>(bytes.size());
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
    std::copy(bytes.begin(), bytes.end(), d->pData);
    ASSERT_EQ(MM_ImportMessageHeaderAsync(d, &spy_.evt), V3_ENoError) << line.substr(0, 80);
    const std::vector<Done> got = Store::Run();
    ASSERT_EQ(got.size(), 1u);
    const MM_S_MESSAGE_NODE* node = mm_FindNode(got[0].param);
    ASSERT_NE(node, nullptr);
    const MM_S_MMS_MSG_HDR& m = node->header.messageTypeHeader.mms;
    // The subject in UTF-8 as Python printed it.
    std::vector<UCS2> units;
    UTF_8_INFO info{};
    MDword nu = 0;
    // UTF-8 gives at most one UCS-2 unit per byte, so the byte count is room enough: the second
    // subject has 5 bytes and becomes 3 units.
    units.resize(subject.size() + 1);
    ConvertUTF8ToUCS2(reinterpret_cast<const MByte*>(subject.data()), static_cast<MDword>(subject.size()),
                      units.data(), &nu, static_cast<MDword>(units.size()), &info);
    units.resize(nu);
    EXPECT_EQ(std::vector<UCS2>(m.pSubject, m.pSubject + MMS_GetStringChars(m.pSubject)), units);
    EXPECT_EQ(A(m.pToList), to);
    EXPECT_EQ(m.size, size);
    EXPECT_EQ(node->header.userFlag, user);
    EXPECT_EQ(node->header.location, folder);
    ++n;
  }
  // A script that fails prints no records and would skip the loop, so the count is checked too.
  EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace storetest
