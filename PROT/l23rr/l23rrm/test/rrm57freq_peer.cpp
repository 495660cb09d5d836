// The frequency-list decoder against libosmocore (a black box): random
// ARFCN sets range-coded by its encoder decode to the same set with both
// decoders, and random bit-map elements give the same sets.
extern "C" {
#include <osmocom/gsm/gsm48_arfcn_range_encode.h>
#include <osmocom/gsm/gsm48_ie.h>
}

#include <random>
#include <set>

#include "rrmtest.h"

namespace {

using namespace rrmtest;

class FreqPeer : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  }
};

std::set<u16> Ours(const Bytes& ie, u8 type) {
  T_radio_freq_no l[256];
  std::fill(std::begin(l), std::end(l), RRM_ARFCN_NONE);
  rrm57_22DecodeFreqList(ie.data(), static_cast<u8>(ie.size()), l, 255, type, 0, 0);
  std::set<u16> s;
  for (u16 i = 0; i < 255 && l[i] != RRM_ARFCN_NONE; ++i) s.insert(l[i]);
  return s;
}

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
  const int n = osmo_gsm48_range_enc_filter_arfcns(arfcns.data(), static_cast<int>(arfcns.size()), f0, &f0_included);
  int w[OSMO_GSM48_RANGE_ENC_MAX_ARFCNS] = {};
  if (osmo_gsm48_range_enc_arfcns(static_cast<osmo_gsm48_range>(range), arfcns.data(), n, w, 0) != 0) return {};
  Bytes out(16, 0);
  int rc = -1;
  switch (range) {
    case OSMO_GSM48_ARFCN_RANGE_128: rc = osmo_gsm48_range_enc_128(out.data(), f0, w); break;
    case OSMO_GSM48_ARFCN_RANGE_256: rc = osmo_gsm48_range_enc_256(out.data(), f0, w); break;
    case OSMO_GSM48_ARFCN_RANGE_512: rc = osmo_gsm48_range_enc_512(out.data(), f0, w); break;
    default: rc = osmo_gsm48_range_enc_1024(out.data(), f0, f0_included, w); break;
  }
  if (rc < 0) return {};
  return out;
}

TEST_F(FreqPeer, RangeCodedSets) {
  std::mt19937 rng(20260);
  const int spans[] = {100, 200, 400, 1023};
  int decoded[4] = {};
  for (int n = 0; n < 4000; ++n) {
    const int span = spans[n % 4];
    const int base = std::uniform_int_distribution<int>(0, 1023 - span)(rng);
    const int count = std::uniform_int_distribution<int>(1, span == 1023 ? 12 : 14)(rng);
    std::set<u16> want;
    while (static_cast<int>(want.size()) < count) {
      want.insert(static_cast<u16>(base + std::uniform_int_distribution<int>(0, span)(rng)));
    }
    const Bytes ie = Encode(std::vector<int>(want.begin(), want.end()));
    if (ie.empty()) continue;
    ++decoded[n % 4];
    std::string hex;
    for (u8 b : ie) hex += " " + std::to_string(b);
    ASSERT_EQ(Ours(ie, 0), want) << "#" << n << ":" << hex;
    ASSERT_EQ(Theirs(ie, 0xCE), want) << "#" << n << ":" << hex;
  }
  for (int d : decoded) EXPECT_GT(d, 500);
}

TEST_F(FreqPeer, RandomBitMaps) {
  std::mt19937 rng(20261);
  std::uniform_int_distribution<int> byte(0, 255), len(3, 16);
  for (int n = 0; n < 4000; ++n) {
    const bool variable = n % 2 != 0;
    Bytes ie(variable ? static_cast<size_t>(len(rng)) : 16);
    for (u8& b : ie) b = static_cast<u8>(byte(rng));
    ie[0] = static_cast<u8>(variable ? 0x8E | (ie[0] & 0x01) : ie[0] & 0x0F);
    ASSERT_EQ(Ours(ie, 0), Theirs(ie, 0xCE)) << (variable ? "variable bit map #" : "bit map 0 #") << n;
  }
}

TEST_F(FreqPeer, KnownVectors) {
  // Range 1024 of the test network's cell with F0, range 512 around 1023.
  EXPECT_EQ(Ours({0x87, 0x67}, 0), Theirs({0x87, 0x67}, 0xCE));
  EXPECT_EQ(Ours({0x89, 0xF4, 0x07, 0x80}, 0), (std::set<u16>{6, 1000}));
  EXPECT_EQ(Theirs({0x89, 0xF4, 0x07, 0x80}, 0xCE), (std::set<u16>{6, 1000}));
  EXPECT_EQ(Ours({0x8C, 0x32, 0x0A, 0x14}, 0), Theirs({0x8C, 0x32, 0x0A, 0x14}, 0xCE));
}

}  // namespace
