// The card kept in a file: what the terminal wrote comes back, a file of
// another profile is told apart, a damaged one is refused and changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "hsim_terminal.h"

namespace hostsim::test {
namespace {

// Bypasses the line: the answer is the data, if any, and then the two status words.
Bytes X(SimCard& c, Bytes h, const Bytes& data = {}) { return c.Exchange(h.data(), data); }

// Returns a reference into the profile, which must outlive it. An unknown identifier gives the
// first file.
const SimFile& File(const SimProfile& p, u16 id) {
  for (const SimFile& f : p.files)
    if (f.id == id) return f;
  return p.files[0];
}

// A card after the terminal wrote to it: a record of EF SMS and EF LOCI
// updated, CHV2 presented wrong once, CHV1 enabled.
SimProfile Written(u32* writes = nullptr) {
  // CHV1 is disabled in the default profile, so the updates below need no code.
  SimCard c(DefaultProfile());
  const Bytes sms(176, 0x5A);
  X(c, {0xA0, 0xA4, 0, 0, 2}, {0x7F, 0x10});
  X(c, {0xA0, 0xA4, 0, 0, 2}, {0x6F, 0x3C});
  // Record 4, by number; P3 is the full record length of 176.
  EXPECT_EQ(X(c, {0xA0, 0xDC, 4, 4, 176}, sms), (Bytes{0x90, 0x00}));
  X(c, {0xA0, 0xA4, 0, 0, 2}, {0x7F, 0x20});
  X(c, {0xA0, 0xA4, 0, 0, 2}, {0x6F, 0x7E});
  EXPECT_EQ(X(c, {0xA0, 0xD6, 0, 0, 11}, {1, 2, 3, 4, 0x00, 0xF1, 0x10, 0x00, 0x01, 0xFF, 0x00}), (Bytes{0x90, 0x00}));
  // A failed try counts as a write, because the number of tries left has to be kept.
  EXPECT_EQ(X(c, {0xA0, 0x20, 0, 2, 8}, {'0', '0', '0', '0', 0xFF, 0xFF, 0xFF, 0xFF}), (Bytes{0x98, 0x04}));
  EXPECT_EQ(X(c, {0xA0, 0x28, 0, 1, 8}, {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}), (Bytes{0x90, 0x00}));
  X(c, {0xA0, 0xB0, 0, 0, 11});  // a read is no write
  if (writes) *writes = c.Writes();
  return c.Profile();
}

TEST(SimCardFile, WhatTheTerminalWroteComesBack) {
  u32 writes = 0;
  const SimProfile written = Written(&writes);
  // The record, EF LOCI, the failed CHV2 try and the enabling of CHV1 make four. SELECT and READ
  // add nothing.
  EXPECT_EQ(writes, 4u);
  const u64 digest = ProfileDigest(DefaultProfile());
  const Bytes file = SaveCard(written, digest);

  SimProfile p = DefaultProfile();
  std::string why;
  // Loading goes into a profile of the same origin, whose digest has to match the one saved in the
  // file.
  ASSERT_EQ(LoadCard(file.data(), file.size(), p, why), CardLoad::Loaded) << why;
  // Record 4 occupies bytes 528 to 703, as 3 * 176 = 528.
  EXPECT_EQ(Bytes(File(p, 0x6F3C).data.begin() + 3 * 176, File(p, 0x6F3C).data.begin() + 4 * 176), Bytes(176, 0x5A));
  EXPECT_EQ(File(p, 0x6F3C).data, File(written, 0x6F3C).data);
  EXPECT_EQ(File(p, 0x6F7E).data, File(written, 0x6F7E).data);
  // One of CHV2's three tries is gone, and CHV1 is no longer disabled.
  EXPECT_EQ(p.chv2.left, 2u);
  EXPECT_FALSE(p.chv1Disabled);
  // The card made from it answers with what was written.
  SimCard again(p);
  X(again, {0xA0, 0xA4, 0, 0, 2}, {0x7F, 0x20});
  X(again, {0xA0, 0xA4, 0, 0, 2}, {0x6F, 0x7E});
  EXPECT_EQ(X(again, {0xA0, 0x20, 0, 1, 8}, {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(X(again, {0xA0, 0xB0, 0, 0, 4}), (Bytes{1, 2, 3, 4, 0x90, 0x00}));
  // Saved again unchanged, the bytes are the same.
  EXPECT_EQ(SaveCard(p, digest), file);
}

TEST(SimCardFile, AnotherProfilesCardIsToldApart) {
  const Bytes file = SaveCard(Written(), ProfileDigest(DefaultProfile()));
  SimProfile other;
  ProfileError e;
  // Only the key differs, which must be enough to change the digest.
  ASSERT_TRUE(DefaultProfileWith({{"ki 000102030405060708090a0b0c0d0e0f", "ki 101112131415161718191a1b1c1d1e1f"}}, other, e));
  const Bytes before = File(other, 0x6F3C).data;
  std::string why;
  // A sound file of another profile has a result of its own, apart from Bad, and must not touch
  // the profile given.
  EXPECT_EQ(LoadCard(file.data(), file.size(), other, why), CardLoad::OtherProfile);
  EXPECT_EQ(File(other, 0x6F3C).data, before);
}

TEST(SimCardFile, DamagedFilesAreRefusedWithTheReason) {
  const u64 digest = ProfileDigest(DefaultProfile());
  const Bytes file = SaveCard(Written(), digest);
  const Bytes fresh = File(DefaultProfile(), 0x6F3C).data;
  // Each try starts from a new default profile, so a partial load would show as a changed EF SMS.
  auto refused = [&](const Bytes& b, const std::string& reason) {
    SimProfile p = DefaultProfile();
    std::string why;
    EXPECT_EQ(LoadCard(b.data(), b.size(), p, why), CardLoad::Bad) << reason;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
    EXPECT_EQ(File(p, 0x6F3C).data, fresh);
  };
  // Every shorter file.
  for (size_t n = 0; n < file.size(); n += n < 100 ? 1 : 97) refused(Bytes(file.begin(), file.begin() + n), n < 8 ? "not a card file" : "cut short");
  Bytes b = file;
  // One flipped bit in the middle leaves the start and the length right, so only the check sum can
  // tell.
  b[file.size() / 2] ^= 0x01;
  refused(b, "check sum wrong");
  b = file;
  // The version follows the first eight bytes. The reason given must be the version, not the check
  // sum.
  b[8] = 2;
  refused(b, "version 2");
  b = file;
  b.push_back(0);
  refused(b, "extended");
  refused(Bytes(file.size(), 0), "not a card file");
}

TEST(SimCardFile, WrittenWholeBesideTheOld) {
  // mkdtemp writes the name it chose over the X's, so this has to be an array that can be changed.
  char dir[] = "/tmp/hsim_cardfile_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/card.sim";
  std::string why;
  // The digest is arbitrary, since only the bytes on disk are compared.
  const Bytes one = SaveCard(DefaultProfile(), 1), two = SaveCard(Written(), 1);
  ASSERT_TRUE(WriteWholeFile(path, one, why)) << why;
  // The second write must replace the first completely.
  ASSERT_TRUE(WriteWholeFile(path, two, why)) << why;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), two);
  struct stat st;
  // The temporary file beside the target must be gone after a successful write.
  EXPECT_NE(stat((path + ".new").c_str(), &st), 0);
  unlink(path.c_str());
  // The directory "no" does not exist, and the reason has to carry the system's own text.
  EXPECT_FALSE(WriteWholeFile(std::string(dir) + "/no/card.sim", one, why));
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
  // rmdir removes only an empty directory, so the card file is unlinked first.
  rmdir(dir);
}

}  // namespace
}  // namespace hostsim::test
