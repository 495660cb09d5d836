// Records the phonebook supervisor writes, read back by independent code:
// main and extension digits through libosmocore's BCD decoder, UCS2 names
// against iconv's UCS-2BE.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

#include "sapi.h"
#include "spdtest.h"

extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}

namespace {

using spdtest::Bytes;

// Runs the supervisor on small empty lists and plays SIM access itself. The satellite lists CCP
// and EXT1 are loaded before ADN, whose records refer to them.
class SpdPeer : public spdtest::SpdTest {
 public:
  void SetUp() override {
    SpdTest::SetUp();
    // The triples are index id, number of records and record length. 18 is EXT1 and 14 is CCP.
    Start({{UPV_EF_ADN, 4, 28}, {18, 4, 13}, {14, 2, 14}});
    Load(SPD_CCP, {});
    Load(SPD_EXT1, {});
    Load(SPD_ADN, {});
  }
  // Saves into record 1 and confirms every update; returns the data of
  // the main record and of the extension record written (empty if none).
  std::pair<Bytes, Bytes> SaveAll(const t_spd_AppiSaveReq& q) {
    got.clear();
    // The bytes passed on start after s_Header, so the request's own header is left out.
    const u8* p = reinterpret_cast<const u8*>(&q) + sizeof q.s_Header;
    AppiToProc(APPI_DIR_SAVE_REQ, Bytes(p, p + sizeof q - sizeof q.s_Header));
    Bytes main, ext;
    // Updates() is asked again on every pass, because confirming a satellite record makes the
    // supervisor send the next update, up to the main record.
    for (size_t done = 0; done < Updates().size(); ++done) {
      const Bytes u = Updates()[done];
      // An update request carries the index id, the record number, the data length and then the
      // data.
      const Bytes d(u.begin() + 3, u.begin() + 3 + u[2]);
      if (u[0] == UPV_EF_ADN) main = d;
      // Type 2 marks an extension record being filled. Saving over record 1 can also clear the
      // extension of the round before, and that update begins with 0xFF and is passed over.
      if (u[0] == 18 && d[0] == 2) ext = d;
      Send(PROCESS_SAP, PROCESS_SPD, MOBI_SAP_RECORD_UPDATE_CNF, {u[0], u[1]});
    }
    EXPECT_NE(Last(PROCESS_MMI, APPI_DIR_SAVE_CNF), nullptr);
    return {main, ext};
  }
};

// The request is zeroed first, so a number shorter than its field ends with a zero byte.
t_spd_AppiSaveReq Request(const std::string& vp_Number) {
  t_spd_AppiSaveReq q{};
  q.v_ListTypeOnAppi = SPD_CODE_ADN;
  q.v_RecordIdPhysical = 1;
  q.s_Record.s_PhoneNum.v_TonNpi = UPV_TONNPI_NONE;
  q.s_Record.s_PhoneNum.v_Config = UPV_CONFIG_RECOMPUTE;
  std::copy(vp_Number.begin(), vp_Number.end(), q.s_Record.s_PhoneNum.a_PhoneNumber);
  q.s_Record.v_Alphabet = UPV_ALPHABET_NONE;
  q.s_Record.a_Name[0] = 'N';
  return q;
}

// The lengths run to 40 because the main record takes 20 digits and the one extension record used
// here another 20. The fixed seed lets a failure be repeated.
TEST_F(SpdPeer, SavedDigitsDecodeToTheNumber) {
  std::mt19937 rng(51);
  std::uniform_int_distribution<int> length(1, 40), digit(0, 11);
  for (int i = 0; i < 300; ++i) {
    std::string number;
    const int n = length(rng);
    for (int k = 0; k < n; ++k) number += "0123456789*#"[digit(rng)];
    const auto [main, ext] = SaveAll(Request(number));
    ASSERT_EQ(main.size(), 28u) << number;
    // The main number with its extension digits as one LV, TON/NPI as header.
    Bytes lv(main.begin() + 14, main.begin() + 26);
    ASSERT_EQ(ext.empty(), n <= 20) << number;
    if (!ext.empty()) {
      // With 21 digits the main length is 11 and the extension adds one byte, so the joined length
      // byte becomes 12.
      lv.insert(lv.end(), ext.begin() + 2, ext.begin() + 2 + ext[1]);
      lv[0] = static_cast<u8>(lv[0] + ext[1]);
    }
    char decoded[64] = {};
    // The last argument makes the decoder skip one header byte, the TON/NPI, before the digits.
    ASSERT_EQ(gsm48_decode_bcd_number2(decoded, sizeof decoded, lv.data(), lv.size(), 1), 0) << number;
    EXPECT_EQ(std::string(decoded), number);
  }
}

TEST_F(SpdPeer, Ucs2NamesAreUcs2BigEndian) {
  const std::string texts[] = {"Zoë", "Ελένη", "Мария", "张伟", "Ŝ ĉ"};
  iconv_t cd = iconv_open("UCS-2BE", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (const std::string& t : texts) {
    char in[64], out[64] = {};
    std::copy(t.begin(), t.end(), in);
    char* ip = in;
    char* op = out;
    size_t il = t.size(), ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
    // iconv lowers ol by what it wrote. Two Chinese characters give 4 bytes, so the character
    // count put in the request is 2.
    const size_t bytes = sizeof out - ol;
    t_spd_AppiSaveReq q = Request("1");
    q.s_Record.v_Alphabet = UPV_ALPHABET_UCS2;
    // The request's name is 0x80, the character count and the text. The SIM record keeps 0x80 and
    // the text but not the count.
    q.s_Record.a_Name[0] = static_cast<char>(0x80);
    q.s_Record.a_Name[1] = static_cast<char>(bytes / 2);
    std::copy(out, out + bytes, q.s_Record.a_Name + 2);
    const Bytes main = SaveAll(q).first;
    ASSERT_EQ(main[0], 0x80) << t;
    EXPECT_EQ(Bytes(main.begin() + 1, main.begin() + 1 + static_cast<long>(bytes)), Bytes(out, out + bytes)) << t;
    // The longest texts here have 5 characters, so the filler byte checked is at most at offset
    // 11, inside the 14-byte name.
    EXPECT_EQ(main[1 + bytes], 0xFF) << t;
  }
  iconv_close(cd);
}

}  // namespace
