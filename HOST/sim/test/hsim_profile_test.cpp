// Card profile text: what it builds and how it refuses bad input.
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "hsim_terminal.h"

namespace hostsim::test {
namespace {

TEST(SimProfile, DefaultProfileReads) {
  SimProfile p;
  ProfileError err;
  ASSERT_TRUE(ParseProfile(DefaultProfileText(), p, err)) << err.line << ": " << err.text;
  EXPECT_EQ(p.files.size(), DefaultProfile().files.size());
  EXPECT_EQ(p.chv1.left, 3);
  EXPECT_EQ(p.unblock1.left, 10);
  EXPECT_EQ(p.ki[15], 0x0F);
}

TEST(SimProfile, BuildsFilesCodesAndAnswerToReset) {
  // Covers the optional parts of the syntax: a trailing comment, codes as quoted digits or as hex,
  // and paths with or without the leading 3F00. The order of the df and ef lines matters, because
  // the checks below pick files by index.
  const char* text =
      "convention inverse   # comment\n"
      "classes C\n"
      "clockstop only-low\n"
      "chv1 \"0000\" disabled attempts=2\n"
      "unblock1 3132333435363738 attempts=10\n"
      "df 7F10\n"
      "df 7F10/5F50\n"
      "ef 3F00/7F10/5F50/4F20 transparent 5 read=ALW update=ADM invalidated readable-when-invalidated\n"
      "data 01 \"ab\"\n"
      "data 02\n"
      "ef 7F10/6F44 cyclic 3x2 read=CHV1 update=1 increase=NEV\n"
      "record 2 AABB\n";
  SimProfile p;
  ProfileError err;
  ASSERT_TRUE(ParseProfile(text, p, err)) << err.line << ": " << err.text;
  EXPECT_EQ(p.convention, Convention::Inverse);
  // T0 0x88 announces TD1 and eight historical bytes. There is no TA1, as the text sets no ta1.
  // 0x44 combines clock stop at low level (0x40) with class C (0x04). The last byte is the XOR of
  // everything after TS.
  EXPECT_EQ(p.atr, (Bytes{0x3F, 0x88, 0x80, 0x1F, 0x44, 0x80, 0x66, 'H', 'S', 'I', 'M', '0', '1',
                          0x88 ^ 0x80 ^ 0x1F ^ 0x44 ^ 0x80 ^ 0x66 ^ 'H' ^ 'S' ^ 'I' ^ 'M' ^ '0' ^ '1'}));
  EXPECT_TRUE(p.chv1Disabled);
  EXPECT_EQ(p.chv1.left, 2);
  // A code of fewer than eight digits is filled up with 0xFF.
  EXPECT_EQ(Bytes(p.chv1.value, p.chv1.value + 8), (Bytes{'0', '0', '0', '0', 0xFF, 0xFF, 0xFF, 0xFF}));
  // The hex form gives the eight stored bytes directly, here the ASCII digits 1 to 8.
  EXPECT_EQ(Bytes(p.unblock1.value, p.unblock1.value + 8), (Bytes{'1', '2', '3', '4', '5', '6', '7', '8'}));
  // The MF comes first although the text does not name it, followed by the two directories and the
  // two files in text order.
  ASSERT_EQ(p.files.size(), 5u);
  const SimFile& gr = p.files[3];
  EXPECT_EQ(gr.id, 0x4F20);
  // The parent is an index into files: 0 is the MF, 1 is 7F10 and 2 is 7F10/5F50.
  EXPECT_EQ(gr.parent, 2);
  // The bit for a valid file (0x01) is clear, and the one for access while invalidated (0x04) is
  // set.
  EXPECT_EQ(gr.status, 0x04);
  // Successive data lines append: 01 and "ab", then 02. The byte that no line sets stays 0xFF.
  EXPECT_EQ(gr.data, (Bytes{0x01, 'a', 'b', 0x02, 0xFF}));
  const SimFile& lnd = p.files[4];
  EXPECT_EQ(lnd.structure, kCyclic);
  // Records count from 1, so record 2 of length 2 fills bytes 2 and 3, and the others keep 0xFF.
  EXPECT_EQ(lnd.data, (Bytes{0xFF, 0xFF, 0xAA, 0xBB, 0xFF, 0xFF}));
}

TEST(SimProfile, ErrorsNameTheLine) {
  // `contains` needs to be only a part of the message, so the wording around it may change. In the
  // atr cases the text is too short or too long for its own T0: 3B 02 14 announces two historical
  // bytes and gives one. In the last case the ki line ends the ef above it, so the data line has
  // no file to fill.
  struct Case {
    const char* text;
    unsigned line;
    const char* contains;
  } cases[] = {
      {"bogus 1\n", 1, "unknown keyword"},
      {"\n\nconvention sideways\n", 3, "direct"},
      {"convention direct\nconvention inverse\n", 2, "twice"},
      {"ki 0001\n", 1, "16 bytes"},
      {"ki 0g0102030405060708090a0b0c0d0e0f\n", 1, "not hex"},
      {"ki 000\n", 1, "whole number"},
      {"ta1 F1\n", 1, "speed byte"},
      {"chv1 \"123456789\"\n", 1, "4 to 8 digits"},
      {"chv1 \"123\"\n", 1, "4 to 8 digits"},
      {"chv2 \"12a4\"\n", 1, "4 to 8 digits"},
      {"unblock1 \"1234567\"\n", 1, "8 digits"},
      {"unblock2 0102\n", 1, "8 bytes"},
      {"chv1 \"1234\" attempts=4\n", 1, "above 3"},
      {"chv1 \"1234\" sideways\n", 1, "unknown code option"},
      {"chv2 \"1234\" disabled\n", 1, "unknown code option"},
      {"chv1 \"1234\n", 1, "unterminated"},
      {"atr 3B 90\n", 1, "interface bytes missing"},
      {"atr 3B 02 14\n", 1, "missing"},
      {"atr 3B 00 14\n", 1, "after the check byte"},
      {"atr 3A 00\n", 1, "TS"},
      {"convention inverse\natr 3B 00\n", 0, "convention"},
      {"ta1 94\natr 3B 00\n", 0, "either"},
      {"classes D\n", 1, "A, B and C"},
      {"clockstop sometimes\n", 1, "clockstop"},
      {"atrdelay 99999999999\n", 1, "delay"},
      {"df 6F20\n", 1, "7F"},
      {"df 7F20\ndf 7F20\n", 2, "twice"},
      {"df 7F20/5F01/5F02\n", 1, "no directory"},
      {"df 3F00\n", 1, "MF"},
      {"df 7F2\n", 1, "4 hex"},
      {"ef 7F20/6F07 transparent 9 read=CHV1 update=ADM\n", 1, "no directory"},
      {"ef 6F07 transparent 9 read=CHV1 update=ADM\n", 1, "2F"},
      {"df 7F20\nef 7F20/6F07 transparent 9 read=CHV1\n", 2, "read= and update="},
      {"df 7F20\nef 7F20/6F07 transparent 0 read=ALW update=ALW\n", 2, "at least one byte"},
      {"df 7F20\nef 7F20/6F07 transparent 70000 read=ALW update=ALW\n", 2, "above 65535"},
      {"df 7F20\nef 7F20/6F07 stack 9 read=ALW update=ALW\n", 2, "structure"},
      {"df 7F20\nef 7F20/6F07 linear 9 read=ALW update=ALW\n", 2, "COUNTxLENGTH"},
      {"df 7F20\nef 7F20/6F07 linear 255x3 read=ALW update=ALW\n", 2, "above 254"},
      {"df 7F20\nef 7F20/6F07 linear 2x0 read=ALW update=ALW\n", 2, "above 0"},
      {"df 7F20\nef 7F20/6F07 linear 2x3 read=ALW update=XYZ\n", 2, "access condition"},
      {"df 7F20\nef 7F20/6F07 linear 2x3 read=ALW update=ALW colour=red\n", 2, "attribute"},
      {"data 00\n", 1, "after an 'ef'"},
      {"ef 2FE2 transparent 2 read=ALW update=NEV\ndata 00 01 02\n", 2, "runs past"},
      {"ef 2FE2 transparent 2 read=ALW update=NEV\nrecord 1 00\n", 2, "'data' lines"},
      {"ef 2FE2 linear 2x2 read=ALW update=NEV\ndata 00\n", 2, "'record' lines"},
      {"ef 2FE2 linear 2x2 read=ALW update=NEV\nrecord 3 00\n", 2, "above 2"},
      {"ef 2FE2 linear 2x2 read=ALW update=NEV\nrecord 0 00\n", 2, "from 1"},
      {"ef 2FE2 linear 2x2 read=ALW update=NEV\nrecord 1 000102\n", 2, "longer than 2"},
      {"ef 2FE2 transparent 2 read=ALW update=NEV\nki 000102030405060708090a0b0c0d0e0f\ndata 00\n",
       3, "after an 'ef'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    SimProfile p;
    // A marker value set before the parse. If it is still there afterwards, the failed parse did
    // not write to the profile.
    p.atrDelay = 7;
    ProfileError err;
    EXPECT_FALSE(ParseProfile(k.text, p, err));
    EXPECT_EQ(err.line, k.line);
    EXPECT_NE(err.text.find(k.contains), std::string::npos) << err.text;
    EXPECT_EQ(p.atrDelay, 7u);  // untouched
  }
}

TEST(SimProfile, SizeLimits) {
  std::string text = "df 7F20\n";
  for (int i = 0; i < 17; ++i) {
    char line[80];
    // The index goes into the file id, 6F00 to 6F10, so no file is refused as a duplicate before
    // the size limit is reached.
    std::snprintf(line, sizeof line, "ef 7F20/6F%02X transparent 65535 read=ALW update=ALW\n", i);
    text += line;
  }
  SimProfile p;
  ProfileError err;
  EXPECT_FALSE(ParseProfile(text, p, err));
  EXPECT_EQ(err.line, 18u);
  EXPECT_NE(err.text.find("1 MiB"), std::string::npos);
}

TEST(SimProfile, LoadsFromAFile) {
  // The process id keeps test runs at the same time from sharing a file.
  const std::string path = testing::TempDir() + "hsim_profile." + std::to_string(getpid()) + ".txt";
  {
    // The inner block closes the stream, so the text is on disk before LoadProfile reads it.
    std::ofstream f(path);
    f << "ki 000102030405060708090a0b0c0d0e0f\nbogus\n";
  }
  SimProfile p;
  ProfileError err;
  EXPECT_FALSE(LoadProfile(path, p, err));
  EXPECT_EQ(err.line, 2u);
  EXPECT_FALSE(LoadProfile(path + ".none", p, err));
  EXPECT_EQ(err.line, 0u);
  EXPECT_NE(err.text.find("cannot open"), std::string::npos);
  // Reached even when a check above fails, because EXPECT does not leave the test.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace hostsim::test
