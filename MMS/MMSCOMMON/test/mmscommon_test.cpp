// MMS options and connection profiles in the parameter store's RAM image:
// defaults, setting ids, the profile's texts, address, port and bearer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "din3gd.h"
#include "hfda.h"
#include "lk5menu.h"
#include "mms.h"
#include "mmscommon.h"
#include "rtkmsgtest.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

// The settings section's default image (the parameter store's table).
extern const std::array<u8, 10620> s_hee_DefaultSettingParam;

namespace {

// Exercises the MMS settings and profile records directly in the parameter store's RAM image. Each
// test starts from the default settings section and zeroed profiles, writes through the access
// functions or straight into the record, then checks both the value read back and the raw bytes.
// The helpers take WAP profile numbers 0 to 9, of which 5 to 9 are the MMS ones, while the server
// setting and the profile screen count the same records from 0.
class MmsSettings : public rtkmsgtest::KernelTest {
 protected:
  // The base set-up runs first, then both sections are overwritten. The transport, the change flag
  // and the defence reports live outside those sections, so they are reset separately to keep one
  // test from affecting the next.
  void SetUp() override {
    KernelTest::SetUp();
    std::memcpy(hfd2_30ReadBlockNameInRamImage(0x0F00), s_hee_DefaultSettingParam.data(), 10620);
    std::memset(hfd2_30ReadBlockNameInRamImage(0x1400), 0, 8024);
    mmsnet3_7UtilSetTransportProtocol(0);
    gv_MmsNetChanged = false;
    din3_GdClearReports();
  }
  static u8* Profile(u8 n) { return hfd2_30ReadBlockNameInRamImage(static_cast<u16>(WAP_BLOCK_PROFILE0 + n)); }
  // Copies the result into a string at once, because the returned pointer is valid only until the
  // next read.
  static std::string Text(u8 id, u8 profile) { return reinterpret_cast<const char*>(wap1_0ReadEeprom(id, profile)); }
  static void Write(u8 id, u8 profile, const char* text) {
    wap1_1WriteEeprom(id, profile, reinterpret_cast<const u8*>(text));
  }
  // Both the code and the non-blocking level must match; a report with the right code at another
  // level does not count.
  static bool Reported(u32 code) {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      if (din3_GdReport(i).v_Code == code && din3_GdReport(i).v_Level == DIN_GD_NON_BLOCKING) return true;
    return false;
  }
};

// The expected array is indexed by setting id: alert type 1, validity period 5, priority 1 and
// reception 1 are the non-zero defaults. Id 0 and id 18 read 0 because they are refused, id 16
// because it comes from the zeroed current profile.
TEST_F(MmsSettings, OptionDefaultsByIdAndTheirPlaceInTheSection) {
  const u8 expected[MMS_EEPROM_END] = {0, 0, 1, 0, 5, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (u8 id = 0; id < MMS_EEPROM_END; ++id) EXPECT_EQ(mms4_0read_eeprom(id), expected[id]) << int(id);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_END), 0);
  EXPECT_EQ(mms4_0read_eeprom(255), 0);
  const u8* section = hfd2_30ReadBlockNameInRamImage(0x0F00);
  // The blocks lie end to end, so each offset is the previous one plus that block's size: 3164 + 4
  // = 3168, + 8 = 3176, + 8 = 3184.
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_ALERT), section + 3164);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_SEND), section + 3168);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_RECEIVE), section + 3176);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_SERVER), section + 3184);
  // This field has no setting id, so it can only be checked through its raw offset.
  EXPECT_EQ(section[3168 + 5], 1) << "leave a copy";
  EXPECT_EQ(mms4_3GetCurrentProxy(), 5);
}

TEST_F(MmsSettings, WritesByIdStoreOneByteAndRefuseTheOthers) {
  for (u8 id = 1; id <= MMS_EEPROM_MMS_EDIT_SETTING; ++id) {
    // Id 16 is refused for writing, and id 15 would change the current profile and the transport;
    // both are checked elsewhere.
    if (id == MMS_EEPROM_PROTOCOL_SETTING || id == MMS_EEPROM_CURRENT_SERVER) continue;
    // id + 40 differs from every default, so an ignored write cannot pass unnoticed.
    const u8 value = static_cast<u8>(id + 40);
    mms4_1write_eeprom(id, &value);
    EXPECT_EQ(mms4_0read_eeprom(id), value) << int(id);
  }
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_SEND)[MMS_SEND_LEAVE_A_COPY], 1) << "a field without id stays";
  // Must come before the refused ids below, which add reports of their own.
  EXPECT_EQ(din3_GdReportCount(), 0u);
  const u8 value = 9;
  for (u8 id : {0, 16, 18, 19, 200}) {
    mms4_1write_eeprom(id, &value);
    EXPECT_TRUE(Reported(0x7E040100u | id)) << int(id);
  }
  // The refused write of 9 to id 16 has left the profile's transport at 0.
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_PROTOCOL_SETTING), 0);
}

// A write touches its own block's octets only: the bytes behind the
// four-octet alert block are made unaddressable while its fields are written.
TEST_F(MmsSettings, WritesTouchOnlyTheBlocksOwnOctets) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs AddressSanitizer";
#else
  u8* pl_Behind = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_ALERT) + 4;
  // The poisoned bytes guard the send block only if it starts right behind the alert block, so
  // this adjacency is required before going on.
  ASSERT_EQ(pl_Behind, hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_SEND));
  ASAN_POISON_MEMORY_REGION(pl_Behind, 8);
  const u8 tone = 7;
  mms4_1write_eeprom(MMS_EEPROM_TONE, &tone);
  // Lifted before further reads, so that only the write itself runs against the poisoned bytes.
  ASAN_UNPOISON_MEMORY_REGION(pl_Behind, 8);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_TONE), tone);
#endif
}

TEST_F(MmsSettings, SelectingAServerTakesItsTransport) {
  // The record is prepared before the server is selected, since the write of id 15 reads the
  // transport of the new profile straight away. Server 2 is WAP profile 2 + 5 = 7.
  Profile(7)[WAP_TRANSPORT] = 1;
  Profile(7)[WAP_FEATURES_BIS + 3] = 0x0B;  // bearer 2, other bits set
  const u8 server = 2;
  mms4_1write_eeprom(MMS_EEPROM_CURRENT_SERVER, &server);
  EXPECT_EQ(mms4_3GetCurrentProxy(), 7);
  EXPECT_EQ(mmsnet3_6UtilGetTransportProtocol(), 1);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_PROTOCOL_SETTING), 1);
  EXPECT_TRUE(gv_MmsNetChanged);
  EXPECT_EQ(mms3_125GetMmsCurrentBearer(), 2);
  EXPECT_EQ(gv_MmsCurrentBearer, 2);
  // An index past the five MMS profiles reads as the first.
  const u8 beyond = 9;
  mms4_1write_eeprom(MMS_EEPROM_CURRENT_SERVER, &beyond);
  // The 9 is stored as given; the limit applies when the index is read, where 9 >= 5 becomes 0 and
  // gives profile 5.
  EXPECT_EQ(mms4_3GetCurrentProxy(), 5);
}

// Address parts that are missing, not numeric or above 255 are stored as 0, an empty part between
// two dots is skipped, and a fifth part is ignored. Ports are read up to the first non-digit and
// limited to 65535, even when the digits exceed 32 bits.
TEST_F(MmsSettings, GatewayAddressAndPortTexts) {
  const struct {
    const char* text;
    u8 bytes[4];
  } addresses[] = {
      {"10.0.0", {10, 0, 0, 0}},        {"300.1.2.3", {0, 1, 2, 3}}, {"1.2.3.4.5", {1, 2, 3, 4}},
      {"", {0, 0, 0, 0}},               {"192..168.1", {192, 168, 1, 0}}, {"0.256.255.x", {0, 0, 255, 0}},
      {"99999999999999999999.7", {0, 7, 0, 0}},
  };
  for (const auto& a : addresses) {
    // A non-zero first byte beforehand shows that an expected 0 was really written.
    Profile(6)[WAP_GPRS_LINK] = 0xEE;
    Write(WAP_ID_GPRS_ADDRESS, 6, a.text);
    EXPECT_EQ(std::memcmp(Profile(6) + WAP_GPRS_LINK, a.bytes, 4), 0) << a.text;
  }
  Write(WAP_ID_GPRS_ADDRESS, 6, "10.0.0");
  EXPECT_EQ(Text(WAP_ID_GPRS_ADDRESS, 6), "10.0.0.0");
  const struct {
    const char* text;
    u16 port;
  } ports[] = {{"70000", 65535}, {"8080", 8080}, {"", 0}, {"65535", 65535}, {"123456789012", 65535}, {"80x", 80}};
  for (const auto& p : ports) {
    Write(WAP_ID_GPRS_PORT, 6, p.text);
    // The port is stored high byte first: 8080 is 0x1F, 0x90, or 31 * 256 + 144.
    EXPECT_EQ(Profile(6)[630] << 8 | Profile(6)[631], p.port) << p.text;
    EXPECT_EQ(Text(WAP_ID_GPRS_PORT, 6), std::to_string(p.port));
  }
  // The last port stored was 80, so reading "0" shows that a null value is stored as zero and not
  // ignored.
  wap1_1WriteEeprom(WAP_ID_GPRS_PORT, 6, nullptr);
  EXPECT_EQ(Text(WAP_ID_GPRS_PORT, 6), "0");
}

TEST_F(MmsSettings, TextsKeepTheirTerminatorAndNeverReadPastTheField) {
  // The record was zeroed in the set-up, so the prefix comes from reading an empty URL, which also
  // puts it into the record.
  EXPECT_EQ(Text(WAP_ID_HOME_URL, 5), "http://");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Profile(5) + WAP_HOME_URL)), "http://") << "filled in the image";
  Write(WAP_ID_HOME_URL, 5, "http://mms.example/servlet");
  EXPECT_EQ(Text(WAP_ID_HOME_URL, 5), "http://mms.example/servlet");

  const struct {
    u8 id;
    u16 offset, size;
  } fields[] = {{WAP_ID_PROFILE_NAME, WAP_PROFILE_NAME, 32}, {WAP_ID_GPRS_APN, WAP_GPRS_APN, 101},
                {WAP_ID_GPRS_LOGIN, WAP_GPRS_LOGIN, 33},     {WAP_ID_GPRS_PASSWORD, WAP_GPRS_PASSWORD, 21},
                {WAP_ID_HOME_URL, WAP_HOME_URL, 141}};
  for (const auto& f : fields) {
    // For the 32-byte name, longest has 31 characters and fills the field with its terminator;
    // full has 32 and leaves no room for one.
    const std::string longest(f.size - 1u, 'a'), full(f.size, 'c');
    Profile(8)[f.offset + f.size] = 0x5A;  // the next field's first byte
    EXPECT_TRUE(wap1_1WriteEeprom(f.id, 8, reinterpret_cast<const u8*>(longest.c_str()))) << int(f.id);
    EXPECT_EQ(Text(f.id, 8), longest) << int(f.id);
    EXPECT_EQ(Profile(8)[f.offset + f.size - 1], 0) << int(f.id);
    // A text as long as the field is refused, never cut: the stored one stays.
    EXPECT_FALSE(wap1_1WriteEeprom(f.id, 8, reinterpret_cast<const u8*>(full.c_str()))) << int(f.id);
    EXPECT_EQ(Text(f.id, 8), longest) << int(f.id);
    // The neighbouring byte is checked after both the longest write and the refused one.
    EXPECT_EQ(Profile(8)[f.offset + f.size], 0x5A) << int(f.id);
    // A field an older image wrote full is read whole and no further.
    std::memset(Profile(8) + f.offset, 'b', f.size);
    EXPECT_EQ(Text(f.id, 8), std::string(f.size, 'b')) << int(f.id);
    Write(f.id, 8, "short");
    EXPECT_EQ(Text(f.id, 8), "short");
    // "short" ends with its terminator at offset 5, so offset 6 would still hold 'b' if only the
    // text had been copied.
    EXPECT_EQ(Profile(8)[f.offset + 6], 0) << "the rest of the field is cleared";
  }
}

TEST_F(MmsSettings, BearerProxyAndUnknownIds) {
  Profile(9)[WAP_FEATURES_BIS + 3] = 0xF3;
  const u8 three = 3, six = 6;
  wap1_1WriteEeprom(WAP_ID_BEARER, 9, &six);  // low two bits only
  // 6 & 3 is 2, placed in bits 2-3 as 0x08; 0xF3 has those bits clear, so the result is 0xFB with
  // the other bits kept.
  EXPECT_EQ(Profile(9)[WAP_FEATURES_BIS + 3], 0xFB);
  EXPECT_EQ(*wap1_0ReadEeprom(WAP_ID_BEARER, 9), 2);
  wap1_1WriteEeprom(WAP_ID_BEARER, 9, &three);
  EXPECT_EQ(*wap1_0ReadEeprom(WAP_ID_BEARER, 9), 3);
  wap1_1WriteEeprom(WAP_ID_PROXY_USE, 9, &three);
  // Unlike the bearer, this value takes the whole byte and is not reduced to 0 or 1.
  EXPECT_EQ(*wap1_0ReadEeprom(WAP_ID_PROXY_USE, 9), 3);
  u8 before[WAP_PROFILE_SIZE];
  // Taken after the valid writes, so any later difference comes from an unknown id or profile.
  std::memcpy(before, Profile(9), sizeof before);
  for (u8 id : {0, 5, 21, 29, 47, 255}) {
    wap1_1WriteEeprom(id, 9, &three);
    EXPECT_EQ(*wap1_0ReadEeprom(id, 9), 0) << int(id);
  }
  // Profiles run from 0 to 9, so 10 is the first one refused.
  wap1_1WriteEeprom(WAP_ID_PROXY_USE, 10, &three);  // no profile 10
  EXPECT_EQ(*wap1_0ReadEeprom(WAP_ID_PROXY_USE, 10), 0);
  EXPECT_EQ(std::memcmp(before, Profile(9), sizeof before), 0);
}

}  // namespace

namespace {

// Records are written as WAP profile 6 and shown as MMS profile 1, the same block. Proxy use is
// still 0 in the first round, so the GPRS lines show the two DNS addresses although a gateway is
// stored. The 119-character URL is cut to 58 by the display buffer, and the 40-character APN to
// its own limit of 32.
TEST_F(MmsSettings, ProfileScreenLines) {
  u8* p = Profile(6);  // MMS profile 1
  Write(WAP_ID_PROFILE_NAME, 6, "Operator MMS");
  Write(WAP_ID_HOME_URL, 6, ("http://mms.example/" + std::string(100, 'u')).c_str());
  const u8 csd[6] = {192, 168, 0, 1, 0x23, 0x28};
  std::memcpy(p + WAP_CSD_LINK, csd, 6);
  Write(WAP_ID_GPRS_ADDRESS, 6, "10.1.2.3");
  Write(WAP_ID_GPRS_PORT, 6, "8080");
  const u8 dns[8] = {8, 8, 8, 8, 8, 8, 4, 4};
  std::memcpy(p + WAP_GPRS_DNS1, dns, 8);
  Write(WAP_ID_GPRS_APN, 6, std::string(40, 'a').c_str());
  // 0x0A is binary 1010: bit 1 selects the analogue line, and bits 2-3 hold 2.
  p[WAP_FEATURES_BIS + 3] = 0x0A;  // analogue line, GPRS first
  const struct {
    u8 item, sub, part;
    std::string shown;
  } cases[] = {
      {1, 0, 0, "Operator MMS"},
      {2, 0, 0, ("http://mms.example/" + std::string(100, 'u')).substr(0, 58)},
      {3, 1, 1, "192.168.0.1"},
      {3, 1, 2, "9000"},
      {3, 2, 0, "Analogue"},
      {3, 3, 0, "Empty"},
      {3, 4, 0, "Empty"},
      {4, 1, 0, "8.8.8.8"},
      {4, 2, 0, "8.8.4.4"},
      {4, 3, 0, std::string(32, 'a')},
      {4, 4, 0, "Empty"},
      {5, 0, 0, "GPRS first"},
      {9, 0, 0, ""},
  };
  for (const auto& c : cases) {
    mms_ShowMMMProfileDsp(c.item, c.sub, c.part, 1);
    EXPECT_EQ(std::string(v_DefaultDispText), c.shown) << int(c.item) << "/" << int(c.sub);
  }
  EXPECT_EQ(gs_MMSServerProfile_Index, 1);
  const u8 one = 1;
  // With proxy use at 1, the same two screen lines switch from the DNS addresses to the stored
  // gateway address and port.
  wap1_1WriteEeprom(WAP_ID_PROXY_USE, 6, &one);
  mms_ShowMMMProfileDsp(4, 1, 0, 1);
  EXPECT_STREQ(v_DefaultDispText, "10.1.2.3");
  mms_ShowMMMProfileDsp(4, 2, 0, 1);
  EXPECT_STREQ(v_DefaultDispText, "8080");
  // Clears the line type and the bearer together; bearer 0 has an empty text, which must replace
  // the "ISDN" shown just before.
  p[WAP_FEATURES_BIS + 3] = 0;
  mms_ShowMMMProfileDsp(3, 2, 0, 1);
  EXPECT_STREQ(v_DefaultDispText, "ISDN");
  mms_ShowMMMProfileDsp(5, 0, 0, 1);
  EXPECT_STREQ(v_DefaultDispText, "");
  mms_ShowMMMProfileDsp(1, 0, 0, 5);  // no MMS profile 5
  EXPECT_STREQ(v_DefaultDispText, "");
}

}  // namespace
