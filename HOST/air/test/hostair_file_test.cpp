// Cell description files (outside input) and the GSMTAP copy of the air.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "hostair.h"
#include "netlab.h"

namespace {

// Checks the parser of cell description files and the GSMTAP capture writer from the outside. The
// parser tests pass text to hostair_ParseCells and compare the resulting cells, or the error and
// the untouched output. The capture tests write a temporary file, close it, then walk its bytes
// record by record rather than rely on the writer's own code. The capture functions take no
// handle, so each test closes the capture it opened before it reads the file.
TEST(HostAirFile, ACellFileGivesItsCellsAndTheirBlocks) {
  // Lines after a "cell" line belong to that cell until the next one, so the network name here
  // goes to the first cell, although it stands just above the second.
  const std::string text =
      "# two cells\n"
      "cell arfcn=871 level=-70 bsic=12 fn=-5 qb=300 combined=0 agblk=2 pagemode=1 cbch=1 errors=5 seed=9\n"
      "si tc=4 01 02 03\n"
      "siext tc=5 2d 06\n"
      "page fn=120 25 06 21\n"
      "cbch " + std::string(176, 'a') + "\n"
      "\n"
      "netname  Lab-Net 2 (test)\n"
      "cell arfcn=600 pcs=1 bsic=0 on=0 net=0 reject=13\n";
  std::vector<t_air_Cell> v;
  std::string error;
  // An assertion, not an expectation: the cells are indexed below and must exist.
  ASSERT_TRUE(hostair_ParseCells(text, &v, &error)) << error;
  ASSERT_EQ(v.size(), 2u);
  const t_air_Cell& c = v[0];
  EXPECT_EQ(c.v_Carrier, 871);
  EXPECT_EQ(c.v_LevelDbm, -70);
  EXPECT_EQ(c.v_Bsic, 12);
  EXPECT_EQ(c.v_FnOffset, -5);
  EXPECT_EQ(c.v_QbOffset, 300);
  EXPECT_FALSE(c.v_Combined);
  EXPECT_EQ(c.v_BsAgBlksRes, 2);
  EXPECT_EQ(c.v_PageMode, 1);
  EXPECT_TRUE(c.v_Cbch);
  EXPECT_EQ(c.v_ErrorsPer1000, 5);
  EXPECT_EQ(c.v_ErrorSeed, 9u);
  // The index is the tc of the "si" line.
  EXPECT_EQ(c.a_Bcch[4], (std::vector<u8>{1, 2, 3}));
  EXPECT_EQ(c.a_Bcch[2], hostair_DefaultCell().a_Bcch[2]);  // the rest as the default cell
  EXPECT_EQ(c.a_BcchExt[5], (std::vector<u8>{0x2D, 0x06}));
  ASSERT_EQ(c.a_Ccch.size(), 1u);
  EXPECT_EQ(c.a_Ccch[0].first, 120u);
  ASSERT_EQ(c.a_CbchMessages.size(), 1u);
  // 176 hex digits pair up into 88 octets, the whole of a CBCH message.
  EXPECT_EQ(c.a_CbchMessages[0], std::vector<u8>(88, 0xAA));
  // Channel number 600 exists in both the 1800 and the 1900 band; pcs=1 settles which, and the
  // flag is kept within the carrier number.
  EXPECT_EQ(v[1].v_Carrier, AIR_PCS | 600);
  EXPECT_FALSE(v[1].v_On);
  // A cell of a file plays its small network unless net=0.
  EXPECT_FALSE(hostair_DefaultCell().s_Msc.v_On);
  EXPECT_TRUE(c.s_Msc.v_On);
  EXPECT_EQ(c.s_Msc.v_Name, "Lab-Net 2 (test)");
  EXPECT_EQ(c.s_Msc.v_Reject, 0);
  EXPECT_FALSE(v[1].s_Msc.v_On);
  // The reject cause is stored even though net=0 switches the network off.
  EXPECT_EQ(v[1].s_Msc.v_Reject, 13);
  // Settings do not carry over from the cell before: without a netname line the default name
  // stays.
  EXPECT_EQ(v[1].s_Msc.v_Name, hostair_DefaultCell().s_Msc.v_Name);
}

TEST(HostAirFile, AGprsCellGivesItsPdchsPsiAndBlocks) {
  const std::string text =
      "cell arfcn=871 pdcharfcn=880 pdchts=33 pbcchts=0 pbcchblks=3 prp=4 usf=3 pdchpagemode=2 pdchlevel=-80\n"
      "psi1 40 c4 01\n"
      "psihr 40 c8\n"
      "psilr 40 cc\n"
      "psilr 40 d0\n"
      "pdch tn=5 fn=1234 cs=4 " + std::string(106, 'f') + "\n"
      "usfcycle 00 07\n";
  std::vector<t_air_Cell> v;
  std::string error;
  ASSERT_TRUE(hostair_ParseCells(text, &v, &error)) << error;
  const t_air_Cell& c = v[0];
  EXPECT_EQ(c.v_PdchCarrier, 880);
  // A bit mask: 33 is 1 + 32, timeslots 0 and 5. The pbcchts setting beside it is a plain timeslot
  // number, and has to be one of those in the mask.
  EXPECT_EQ(c.v_PdchTs, 33);
  EXPECT_EQ(c.v_PbcchTs, 0);
  EXPECT_EQ(c.v_PbcchBlks, 3);
  EXPECT_EQ(c.v_Prp, 4);
  EXPECT_EQ(c.v_Usf, 3);
  EXPECT_EQ(c.v_PdchPageMode, 2);
  EXPECT_EQ(c.v_PdchLevelDbm, -80);
  EXPECT_EQ(c.a_Psi1, (std::vector<u8>{0x40, 0xC4, 0x01}));
  ASSERT_EQ(c.a_PsiHr.size(), 1u);
  // Repeated psilr lines add up in file order, the second ending in D0.
  ASSERT_EQ(c.a_PsiLr.size(), 2u);
  EXPECT_EQ(c.a_PsiLr[1], (std::vector<u8>{0x40, 0xD0}));
  ASSERT_EQ(c.a_Pdch.size(), 1u);
  EXPECT_EQ(c.a_Pdch[0].v_Tn, 5);
  EXPECT_EQ(c.a_Pdch[0].v_Fn, 1234u);
  EXPECT_EQ(c.a_Pdch[0].v_Cs, 4);
  // 106 hex digits make the 53 octets of a CS-4 block.
  EXPECT_EQ(c.a_Pdch[0].a_Octets, std::vector<u8>(53, 0xFF));
  EXPECT_EQ(c.a_UsfCycle, (std::vector<u8>{0, 7}));
}

TEST(HostAirFile, ABadLineIsRefusedWithItsNumberAndNothingIsLoaded) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Each expected text is only the start of the message, so some cases leave out the allowed
  // range. Limits are tried one step outside: frame 2715648 is one past the last of the
  // hyperframe, and 70 digits make 35 octets where CS-2 takes 34. With pdchts=8 only timeslot 3 is
  // a PDCH, so pbcchts=2 names none. The last case has no line number, as the fault lies in the
  // whole text.
  const Case cases[] = {
      {"cell bsic=64", "line 1: bsic out of range 0..63"},
      {"cell\ncell bsic=-1", "line 2: bsic out of range"},
      {"cell arfcn=1024", "line 1: arfcn out of range 0..1023"},
      {"cell arfcn=300", "line 1: channel 300 is in no band"},
      {"cell arfcn=850 pcs=1", "line 1: channel 850 is in no band"},
      {"cell level=-9", "line 1: level out of range -120..-10"},
      {"cell level=abc", "line 1: level out of range"},
      {"cell level=99999999999999", "line 1: level out of range"},
      {"cell colour=red", "line 1: unknown setting \"colour=red\""},
      {"cell combined=1 agblk=3", "line 1: agblk beyond the CCCH blocks"},
      {"si tc=0 01", "line 1: \"si\" before any cell"},
      {"cell\nsi tc=8 01", "line 2: expected tc=0..7"},
      {"cell\nsi tc=1 0g", "line 2: not a hex octet"},
      {"cell\nsi tc=1 012", "line 2: odd number of hex digits"},
      {"cell\nsi tc=1 " "000000000000000000000000000000000000000000000000", "line 2: a block holds at most 23 octets"},
      {"cell\npage fn=2715648 01", "line 2: expected fn=0..2715647"},
      {"cell\npage fn=3", "line 2: a block holds 1 to 23 octets"},
      {"cell\ncbch 0102", "line 2: a CBCH message holds 88 octets"},
      {"cell\nhop on", "line 2: unknown line \"hop\""},
      {"cell pdchts=8 pbcchts=2", "line 1: pbcchts names no PDCH timeslot"},
      {"cell pdchts=8 pbcchts=9", "line 1: pbcchts names no PDCH timeslot"},
      {"cell pdcharfcn=300", "line 1: PDCH channel 300 is in no band"},
      {"cell prp=0", "line 1: prp out of range 1..16"},
      {"cell\npsi1", "line 2: a PSI block holds 1 to 23 octets"},
      {"cell\npdch tn=8 fn=0 cs=1 01", "line 2: expected tn=0..7"},
      {"cell\npdch tn=1 fn=0 cs=5 01", "line 2: expected cs=0..4"},
      {"cell\npdch tn=1 fn=0 cs=0 01", "line 2: expected cs=1..4"},
      {"cell\npdch tn=1 fn=0 cs=2 " + std::string(70, '0'), "line 2: a CS-2 block holds 1 to 34 octets"},
      {"cell\nusfcycle 01 08", "line 2: a USF is 00 to 07"},
      {"cell net=2", "line 1: net out of range 0..1"},
      {"cell reject=256", "line 1: reject out of range 0..255"},
      {"cell\nnetname", "line 2: a network name holds 1 to 24 characters"},
      {"cell\nnetname " + std::string(25, 'a'), "line 2: a network name holds 1 to 24 characters"},
      {"cell\nnetname a_b", "line 2: a network name cannot hold '_'"},
      {"cell\nnetname a$", "line 2: a network name cannot hold '$'"},
      {"# nothing\n", "no cell"},
  };
  for (const Case& c : cases) {
    // Starts with one cell, to show that a refused text neither clears nor extends the caller's
    // list.
    std::vector<t_air_Cell> v = {hostair_DefaultCell()};
    std::string error;
    EXPECT_FALSE(hostair_ParseCells(c.text, &v, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    EXPECT_EQ(v.size(), 1u);  // the caller's cells untouched
  }
  std::vector<t_air_Cell> v;
  std::string error;
  // A file that cannot be opened is reported under its path; the reason after it is left
  // unchecked.
  EXPECT_FALSE(hostair_LoadCells("/nonexistent/cells", &v, &error));
  EXPECT_NE(error.find("/nonexistent/cells: "), std::string::npos);
}

TEST(HostAirFile, TheGsmtapCopyHoldsEachBlockAsTheNetworkSendsIt) {
  // The process number keeps test runs in parallel from writing to the same file.
  const std::string path = ::testing::TempDir() + "hostair_air." + std::to_string(getpid()) + ".pcap";
  std::string error;
  ASSERT_TRUE(hostair_OpenPcap(path, &error)) << error;
  const std::vector<u8> si3 = hostair_DefaultCell().a_Bcch[2];
  // The frame fits the block: 11120 is 218 x 51 + 2, the first BCCH frame of its multiframe, and
  // 218 mod 8 gives TC 2, the index si3 was taken from.
  hostair_PcapBlock(871, 0, 11120, AIR_SUB_BCCH, si3.data(), -60, false, 1'500'000'000);
  u8 b[AIR_BLOCK] = {0x15, 0x06, 0x21};
  // The other extremes: the last frame number of the hyperframe, a PCS channel and the uplink
  // flag.
  hostair_PcapBlock(AIR_PCS | 600, 0, 2715647, AIR_SUB_CCCH, b, -100, true, 2'000'000'000);
  hostair_ClosePcap();
  std::ifstream f(path, std::ios::binary);
  const std::vector<u8> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(d.size(), 24u);
  // The pcap magic number A1B2C3D4 in little-endian order; the record lengths below are read in
  // the same order.
  EXPECT_EQ((std::vector<u8>(d.begin(), d.begin() + 4)), (std::vector<u8>{0xD4, 0xC3, 0xB2, 0xA1}));
  std::vector<netlab::Block> blocks;
  // Past the 24-octet file header, each record has a 16-octet header with the stored length at
  // octet 8, then the frame itself.
  for (size_t at = 24; at + 16 <= d.size();) {
    const u32 n = d[at + 8] | d[at + 9] << 8 | d[at + 10] << 16 | static_cast<u32>(d[at + 11]) << 24;
    ASSERT_LE(at + 16 + n, d.size());
    const u8* frame = d.data() + at + 16;
    // Ethernet, IPv4 and UDP headers take 14 + 20 + 8 = 42 octets. This must hold before the fixed
    // offsets are read and before n - 42 is formed, which would wrap in unsigned arithmetic.
    ASSERT_GE(n, 42u);
    EXPECT_EQ(frame[23], 17);                        // UDP
    EXPECT_EQ(frame[36] << 8 | frame[37], 4729);     // to the GSMTAP port
    netlab::Block blk;
    ASSERT_TRUE(netlab::ParseBlock(frame + 42, n - 42, blk));
    blocks.push_back(blk);
    at += 16 + n;
  }
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].arfcn, 871);
  EXPECT_EQ(blocks[0].fn, 11120u);
  EXPECT_EQ(blocks[0].sub_type, netlab::kBcch);
  EXPECT_EQ(blocks[0].signal_dbm, -60);
  EXPECT_EQ(blocks[0].payload, si3);
  EXPECT_FALSE(blocks[0].uplink);
  EXPECT_EQ(blocks[1].fn, 2715647u);
  EXPECT_EQ(blocks[1].sub_type, netlab::kPch);
  EXPECT_TRUE(blocks[1].uplink);
  // The mask leaves the ten channel bits, without the PCS and uplink flags above them.
  EXPECT_EQ(blocks[1].arfcn & 0x3FF, 600);
  std::remove(path.c_str());
}

// A burst outside any block: a Um burst record, uplink, with no payload; a
// timeslot past 7 writes nothing.
TEST(HostAirFile, TheGsmtapCopyHoldsABurstWithoutABlock) {
  const std::string path = ::testing::TempDir() + "hostair_burst." + std::to_string(getpid()) + ".pcap";
  std::string error;
  ASSERT_TRUE(hostair_OpenPcap(path, &error)) << error;
  hostair_PcapBurst(62, 3, 0x012345, 1'000'000'000);
  hostair_PcapBurst(62, 8, 1, 1'000'000'000);
  hostair_PcapBurst(AIR_PCS | 600, 0, 7, 1'000'000'000);
  hostair_ClosePcap();
  std::ifstream f(path, std::ios::binary);
  const std::vector<u8> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::vector<u8>> gsmtap;
  for (size_t at = 24; at + 16 <= d.size();) {
    const u32 n = d[at + 8] | d[at + 9] << 8 | d[at + 10] << 16 | static_cast<u32>(d[at + 11]) << 24;
    ASSERT_LE(at + 16 + n, d.size());
    ASSERT_GE(n, 42u);
    gsmtap.emplace_back(d.begin() + static_cast<long>(at + 16 + 42), d.begin() + static_cast<long>(at + 16 + n));
    at += 16 + n;
  }
  // Three calls but two records, since timeslot 8 is dropped.
  ASSERT_EQ(gsmtap.size(), 2u);
  // Octet 3 is the timeslot, 0x40 the uplink flag above channel 62, and octets 8 to 11 hold the
  // frame number, highest octet first. The record ends with the 16-octet header.
  EXPECT_EQ(gsmtap[0], (std::vector<u8>{2, 4, 3, 3, 0x40, 62, 0, 0, 0, 1, 0x23, 0x45, 6, 0, 0, 0}));
  EXPECT_EQ(gsmtap[1][4], 0xC2);  // PCS and uplink flags over channel 600
  EXPECT_EQ(gsmtap[1][5], 0x58);
  std::remove(path.c_str());
}

}  // namespace
