// USSD texts packed in 7 bits as libosmocore packs them for USSD (the CR
// filler of a last octet with 7 spare bits included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spvssi.h"

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

namespace {

TEST(SpsPeer, SevenBitUssdAsLibosmocore) {
  for (const char* text : {"123456", "1234567", "12345678", "*#100*2*123456", "*#100*2*1234567", "*#100*2*12345678", "Hello world!",
                           "*#100#"}) {
    SCOPED_TRACE(text);
    u8 ours[3 + 3 + 160];
    u16 n = 0;
    ASSERT_TRUE(sps2_104FormatUssd(0x0F, 0, text, ours, &n));
    uint8_t theirs[160] = {};
    int octets = 0;
    gsm_7bit_encode_n_ussd(theirs, sizeof theirs, text, &octets);
    EXPECT_EQ(std::vector<u8>(ours + 3, ours + n), std::vector<u8>(theirs, theirs + octets));
  }
}

}  // namespace
