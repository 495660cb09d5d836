// The frequency-list decoder against libosmocore and tshark (black boxes):
// random ARFCN sets range-coded by libosmocore's encoder decode to the same
// set with both decoders, random bit-map elements give the same sets, and
// the same elements in SI1, SI2 and SI2ter blocks as GSMTAP (through
// text2pcap) give the ARFCN lists tshark prints.
extern "C" {
#include <osmocom/gsm/gsm48_arfcn_range_encode.h>
#include <osmocom/gsm/gsm48_ie.h>
}

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "l3dissect.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

class FreqPeer : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    // E-GSM has to be configured because the decoder adds ARFCN 0 for the F0 bit of range 1024
    // only then. Without it, sets containing 0 would differ from libosmocore's.
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  }
};

// Band and indicator are 0, so no entry gets the PCS mark in bit 15 and the values stay plain
// ARFCNs. Going through a set drops order and duplicates, so these comparisons cover membership
// only.
std::set<u16> Ours(const Bytes& ie, u8 type) {
  T_radio_freq_no l[256];
  std::fill(std::begin(l), std::end(l), RRM_ARFCN_NONE);
  rrm57_22DecodeFreqList(ie.data(), static_cast<u8>(ie.size()), l, 255, type, 0, 0);
  std::set<u16> s;
  for (u16 i = 0; i < 255 && l[i] != RRM_ARFCN_NONE; ++i) s.insert(l[i]);
  return s;
}

// The array is indexed by ARFCN, and flag 1 marks the decoded ones. Mask 0xCE keeps the format
// bits of the first octet and leaves out 0x30 and the lowest bit, which carry other information.
std::set<u16> Theirs(Bytes ie, u8 mask) {
  gsm_sysinfo_freq f[1024] = {};
  gsm48_decode_freq_list(f, ie.data(), static_cast<u8>(ie.size()), mask, 1);
  std::set<u16> s;
  for (u16 a = 0; a < 1024; ++a)
    if (f[a].mask & 1) s.insert(a);
  return s;
}

// A 16-octet range element of the ARFCNs (sorted), as libosmocore codes it;
// empty when it cannot.
Bytes Encode(std::vector<int> arfcns) {
  int f0 = 0, f0_included = 0;
  const int range = osmo_gsm48_range_enc_determine_range(arfcns.data(), static_cast<int>(arfcns.size()), &f0);
  if (range == OSMO_GSM48_ARFCN_RANGE_INVALID) return {};
  // The filter rewrites arfcns in place, taking f0 out, and returns how many remain. The next step
  // must therefore use n, not the original size.
  const int n = osmo_gsm48_range_enc_filter_arfcns(arfcns.data(), static_cast<int>(arfcns.size()), f0, &f0_included);
  // Unused W values must stay 0, since a zero W ends the list for a decoder.
  int w[OSMO_GSM48_RANGE_ENC_MAX_ARFCNS] = {};
  if (osmo_gsm48_range_enc_arfcns(static_cast<osmo_gsm48_range>(range), arfcns.data(), n, w, 0) != 0) return {};
  Bytes out(16, 0);
  int rc = -1;
  switch (range) {
    case OSMO_GSM48_ARFCN_RANGE_128: rc = osmo_gsm48_range_enc_128(out.data(), f0, w); break;
    case OSMO_GSM48_ARFCN_RANGE_256: rc = osmo_gsm48_range_enc_256(out.data(), f0, w); break;
    case OSMO_GSM48_ARFCN_RANGE_512: rc = osmo_gsm48_range_enc_512(out.data(), f0, w); break;
    // Only range 1024 needs the F0 flag. In the smaller ranges f0 is sent as the origin ARFCN and
    // is itself a member of the set.
    default: rc = osmo_gsm48_range_enc_1024(out.data(), f0, f0_included, w); break;
  }
  if (rc < 0) return {};
  return out;
}

TEST_F(FreqPeer, RangeCodedSets) {
  std::mt19937 rng(20260);
  // The spans fit under ranges 128, 256, 512 and 1024 in turn. A draw may spread less than its
  // span, so 200 can still end up as range 128.
  const int spans[] = {100, 200, 400, 1023};
  int decoded[4] = {};
  for (int n = 0; n < 4000; ++n) {
    const int span = spans[n % 4];
    const int base = std::uniform_int_distribution<int>(0, 1023 - span)(rng);
    const int count = std::uniform_int_distribution<int>(1, span == 1023 ? 12 : 14)(rng);
    std::set<u16> want;
    // Repeated draws are swallowed by the set. The loop ends because even the smallest span offers
    // 101 values for at most 14 places.
    while (static_cast<int>(want.size()) < count) {
      want.insert(static_cast<u16>(base + std::uniform_int_distribution<int>(0, span)(rng)));
    }
    const Bytes ie = Encode(std::vector<int>(want.begin(), want.end()));
    if (ie.empty()) continue;
    ++decoded[n % 4];
    std::string hex;
    // The octets are printed in decimal.
    for (u8 b : ie) hex += " " + std::to_string(b);
    ASSERT_EQ(Ours(ie, 0), want) << "#" << n << ":" << hex;
    ASSERT_EQ(Theirs(ie, 0xCE), want) << "#" << n << ":" << hex;
  }
  // Sets the encoder refuses are skipped above, so this demands that more than half of the 1000
  // draws per span were really compared.
  for (int d : decoded) EXPECT_GT(d, 500);
}

TEST_F(FreqPeer, RandomBitMaps) {
  std::mt19937 rng(20261);
  std::uniform_int_distribution<int> byte(0, 255), len(3, 16);
  for (int n = 0; n < 4000; ++n) {
    const bool variable = n % 2 != 0;
    Bytes ie(variable ? static_cast<size_t>(len(rng)) : 16);
    for (u8& b : ie) b = static_cast<u8>(byte(rng));
    // For bit map 0 the low four bits stay random, as they stand for ARFCNs 121 to 124. For the
    // variable bit map the low bit is the top bit of the origin ARFCN.
    ie[0] = static_cast<u8>(variable ? 0x8E | (ie[0] & 0x01) : ie[0] & 0x0F);
    ASSERT_EQ(Ours(ie, 0), Theirs(ie, 0xCE)) << (variable ? "variable bit map #" : "bit map 0 #") << n;
  }
}

TEST_F(FreqPeer, TsharkPrintsTheSameLists) {
  if (!fixture_TsharkInstalled()) {
    GTEST_SKIP() << "tshark not installed";
  }
  std::mt19937 rng(20262);
  struct Block {
    u8 type;  // SI1, SI2 or SI2ter
    std::set<u16> ours;
  };
  std::vector<Block> blocks;
  std::vector<Bytes> packets;
  const u8 types[] = {RRM_MT_SI1, RRM_MT_SI2, RRM_MT_SI2TER};
  // The cap on n turns an encoder that refuses too much into a failed count below instead of an
  // endless loop.
  for (int n = 0; blocks.size() < 300 && n < 3000; ++n) {
    Bytes ie;
    if (n % 4 == 3) {  // bit map 0, full or sparse
      ie.assign(16, 0);
      for (u8& b : ie) b = static_cast<u8>(std::uniform_int_distribution<int>(0, 255)(rng) & (n % 8 == 3 ? 0x11 : 0xFF));
      ie[0] &= 0x0F;
    } else {
      const int span = n % 3 == 0 ? 1023 : n % 3 == 1 ? 400 : 120;
      const int base = std::uniform_int_distribution<int>(0, 1023 - span)(rng);
      std::set<u16> want;
      const int count = std::uniform_int_distribution<int>(1, 10)(rng);
      while (static_cast<int>(want.size()) < count) want.insert(static_cast<u16>(base + std::uniform_int_distribution<int>(0, span)(rng)));
      ie = Encode(std::vector<int>(want.begin(), want.end()));
      if (ie.empty()) continue;
    }
    // Counting stored blocks rather than n keeps the types even at 100 apiece, whatever was
    // skipped.
    const u8 type = types[blocks.size() % 3];
    if (type == RRM_MT_SI2TER) ie[0] = static_cast<u8>(ie[0] | 0x40);  // multiband reporting 1
    if (type == RRM_MT_SI2) ie[0] = static_cast<u8>(ie[0] & ~0x30);  // EXT-IND, BA-IND 0
    Bytes block = Cat({{0x59, 0x06, type}, ie});
    if (type == RRM_MT_SI2) block.push_back(0xFF);
    while (block.size() < 23) block.push_back(type == RRM_MT_SI2TER ? 0x2B : 0x00);
    if (type != RRM_MT_SI2TER) block[block.size() - 4] = 0xE5;  // RACH control
    // SI2ter needs type 1 here: with bit 0x40 set, 0x8C becomes 0xCC, which has no format under
    // type 0.
    blocks.push_back({type, Ours(ie, type == RRM_MT_SI2TER ? 1 : 0)});
    // GSMTAP v2, Um, ARFCN 871, BCCH, then the block.
    const Bytes tap = {0x02, 0x04, 0x01, 0x00, 0x03, 0x67, 0x3f, 0x3f, 0, 0, 0x2b, 0x70, 0x01, 0, 0, 0};
    packets.push_back(Cat({tap, block}));
  }
  ASSERT_EQ(blocks.size(), 300u);
  std::istringstream out(fixture_DissectGsmtap(packets));
  std::vector<std::set<u16>> theirs;
  for (std::string line; std::getline(out, line);) {
    // The label is 16 characters long, so the numbers start at offset 16 from it. A label with no
    // numbers still adds an empty set, which keeps the lists aligned with the blocks.
    const size_t at = line.find("List of ARFCNs =");
    if (at == std::string::npos) continue;
    std::istringstream nums(line.substr(at + 16));
    std::set<u16> s;
    for (u16 a; nums >> a;) s.insert(a);
    theirs.push_back(s);
  }
  // Lists and blocks are paired by position alone, so the counts must match before the loop
  // indexes both.
  ASSERT_EQ(theirs.size(), blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].ours, theirs[i]) << "block " << i << " type " << int(blocks[i].type);
}

TEST_F(FreqPeer, KnownVectors) {
  // Range 1024 of the test network's cell with F0, range 512 around 1023.
  EXPECT_EQ(Ours({0x87, 0x67}, 0), Theirs({0x87, 0x67}, 0xCE));
  // The origin is 512 + 2 * 0xF4 = 1000 and W(1) is 30, so the second ARFCN is 1030 modulo 1024 =
  // 6.
  EXPECT_EQ(Ours({0x89, 0xF4, 0x07, 0x80}, 0), (std::set<u16>{6, 1000}));
  EXPECT_EQ(Theirs({0x89, 0xF4, 0x07, 0x80}, 0xCE), (std::set<u16>{6, 1000}));
  EXPECT_EQ(Ours({0x8C, 0x32, 0x0A, 0x14}, 0), Theirs({0x8C, 0x32, 0x0A, 0x14}, 0xCE));
}

}  // namespace
