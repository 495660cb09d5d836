// Against Python's email package and tshark: a generated corpus of
// multipart/related and multipart/mixed messages (checked by tshark as it is
// made) parses into the parts that email gives; what the engine packs of
// them reads back through email into the same parts, and tshark shows the
// m-send-req carrying it without a malformed mark.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "pptest.h"

namespace {

using pptest::Bytes;

bool Have(const char* p) { return std::system((std::string("command -v ") + p + " >/dev/null 2>&1").c_str()) == 0; }

std::string Shell(const std::string& cmd, int* status) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) {
    *status = -1;
    return out;
  }
  char b[4096];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, f)) != 0) out.append(b, n);
  *status = pclose(f);
  return out;
}

std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> v;
  std::string t;
  std::istringstream in(s);
  while (std::getline(in, t, c)) v.push_back(t);
  return v;
}

std::string Hex(const std::string& s) {
  static const char d[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

Bytes Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AgainstPython : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"python3", "tshark", "text2pcap"})
      if (!Have(p)) GTEST_SKIP() << p << " not installed";
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(area_, sizeof area_));
    Mime_Initialize();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("ppcorpus." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    Mime_UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Tool(const std::string& args, int* st) { return Shell(std::string("python3 ") + PP_MIMEBIN + " " + args, st); }

  // The line of an engine object in the tool's form: type, charset,
  // name, Content-ID, location, disposition, content in hex. Fields the
  // email side leaves empty are taken from it (the engine fills defaults).
  // The packer writes no Content-Disposition: a packed entry has none.
  std::string Line(PP_MESSAGE_HANDLE h, const MIME_S_OBJECT_INFO_TABLE* o, const std::vector<std::string>& want,
                   bool packed = false) {
    std::vector<std::string> f(7);
    // The type: the same object type as the email part's text, or the same
    // text for a type the table does not know.
    const PP_E_CONTENT_TYPE t = GetEnumByContTypeString(want[0].c_str());
    const char* text = nullptr;
    if (o->contType.eContTypeEnum == t && (t != EMtUnknown || (GetContTypeStringbyEnum(&o->contType, &text) == V3_ENoError &&
                                                               ByteStrCaseInSenComp(text, want[0].c_str()))))
      f[0] = want[0];
    else
      f[0] = "engine type " + std::to_string(o->contType.eContTypeEnum);
    f[1] = want[1] == "0" && o->contType.charSet == 4 ? "0" : std::to_string(o->contType.charSet);
    f[2] = pptest::Utf8(o->contType.pucs2Name);
    f[3] = pptest::Utf8(o->contId.pContIdData);
    f[4] = want[4].empty() ? "" : pptest::Utf8(o->pContLoc);
    const int disp = want[5] == "0" && o->dispInfo == (o->contType.eContTypeEnum == EMtSmil ? 130 : 129) ? 0 : o->dispInfo;
    f[5] = std::to_string(packed ? 0 : disp);
    PP_S_OBJECT_DATA* d = nullptr;
    if (Mime_GetObjectByID(h, o->objId, &d) == V3_ENoError) {
      f[6] = Hex(d->dataType == EPPText ? pptest::Utf8(d->objData.pUcsData)
                                        : std::string(d->objData.pByteData, d->objData.pByteData + d->lObjectDataSize));
      d->oms.freeFunc(d);
    } else {
      f[6] = "no data";
    }
    std::string s = f[0];
    for (size_t i = 1; i < 7; ++i) s += "\t" + f[i];
    return s;
  }

  alignas(16) static inline u8 area_[3 << 20];
  std::filesystem::path dir_;
};

TEST_F(AgainstPython, CorpusParsesIntoTheEmailPartsAndPacksBackIntoThem) {
  int st = 0;
  Tool("corpus --count 40 --out " + dir_.string(), &st);
  ASSERT_EQ(st, 0) << "the generator or tshark refused the corpus";
  std::vector<std::string> packedFiles;
  size_t checked = 0;
  for (int i = 0; i < 40; ++i) {
    char base[12];
    std::snprintf(base, sizeof base, "%03d", i);
    SCOPED_TRACE(std::string("message ") + base);
    const Bytes body = Read(dir_ / (std::string(base) + ".bin"));
    std::ifstream pf(dir_ / (std::string(base) + ".parts"));
    std::vector<std::string> want;
    for (std::string l; std::getline(pf, l);) want.push_back(l);
    ASSERT_FALSE(body.empty());
    // Stored as the store keeps it: parts of 5000 octets.
    std::vector<size_t> cuts;
    for (size_t c = MM_BODY_PART_BYTES; c < body.size(); c += MM_BODY_PART_BYTES) cuts.push_back(c);
    PP_MESSAGE_HANDLE h = 0;
    ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body, cuts), &h), V3_ENoError);
    const auto objs = pptest::Objects(h);
    ASSERT_EQ(objs.size(), want.size());
    for (size_t k = 0; k < objs.size(); ++k) {
      const std::vector<std::string> w = Split(want[k], '\t');
      ASSERT_EQ(w.size(), 7u) << want[k];
      EXPECT_EQ(Line(h, objs[k], w), want[k]) << "part " << k;
    }
    // Forward them all into a pack session and pack.
    PP_MESSAGE_HANDLE pk = 0;
    ASSERT_EQ(Mime_OpenPackSession(&pk), V3_ENoError);
    for (const MIME_S_OBJECT_INFO_TABLE* o : objs) {
      UCS2* loc = nullptr;
      ASSERT_EQ(Mime_GetContentLocbyObjID(pk, o->objId, nullptr, EMessageParser, MIME_DISP_ATTACHMENT, &loc), V3_ENoError);
      MMS_MemMgr_Deallocate(loc);
    }
    std::vector<Bytes> parts;
    ASSERT_EQ(pptest::Pack(pk, &parts), V3_EMimePackOver);
    Bytes packed;
    for (const Bytes& p : parts) packed.insert(packed.end(), p.begin(), p.end());
    const std::string file = (dir_ / (std::string(base) + ".packed")).string();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), packed.size());
    packedFiles.push_back(file);
    const std::vector<std::string> back = Split(Tool("parts " + file, &st), '\n');
    ASSERT_EQ(st, 0) << "the tool cannot read the packed body";
    const auto pobjs = pptest::Objects(pk);
    ASSERT_EQ(back.size(), pobjs.size());
    for (size_t k = 0; k < pobjs.size(); ++k) {
      const std::vector<std::string> w = Split(back[k], '\t');
      ASSERT_EQ(w.size(), 7u) << back[k];
      EXPECT_EQ(Line(pk, pobjs[k], w, true), back[k]) << "packed part " << k;
    }
    Mime_ClosePackSession(pk);
    Mime_CloseParseSession(h);
    ++checked;
  }
  EXPECT_EQ(checked, 40u);
  std::string all;
  for (const std::string& f : packedFiles) all += " " + f;
  const std::string out = Tool("tshark --send-req" + all, &st);
  EXPECT_EQ(st, 0) << out;
}

}  // namespace
