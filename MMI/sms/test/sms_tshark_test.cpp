// Packets that the read path builds from SIM and phone records, read by
// tshark's SMS dissector inside RP-DATA: originator, time stamp, coding
// scheme and concatenation as stored, nothing malformed.
#include <cstring>
#include <map>

#include "l3dissect.h"
#include "smstest.h"

using namespace smstest;

namespace {
// RP-DATA from the network carrying a packet's DELIVER.
std::vector<u8> RpData(const SMS_PACKET& p) {
  // Parsing finds where the user data ends, so that only the used octets of the fixed-size TPDU
  // buffer go into the frame. A packet that does not parse gives an empty frame.
  t_sms_Tpdu f;
  if (!sms_ParseTpdu(p.a_Tpdu, SMS_PACKET_TPDU, &f)) return {};
  const size_t n = static_cast<size_t>(f.p_Ud - p.a_Tpdu) + f.v_UdOctets;
  std::vector<u8> rp = {0x01, 0x01};
  const u8 sca = p.a_Sca[0] <= 11 ? p.a_Sca[0] : 0;
  // The length octet goes along with the address: a length of 7 copies eight octets.
  rp.insert(rp.end(), p.a_Sca, p.a_Sca + 1 + sca);
  // The destination address, which is empty in the direction from the network to the handset.
  rp.push_back(0x00);
  rp.push_back(static_cast<u8>(n));
  rp.insert(rp.end(), p.a_Tpdu, p.a_Tpdu + n);
  return rp;
}

std::map<std::string, std::string> Fields(const fixture_Fields& f) {
  std::map<std::string, std::string> m;
  for (const auto& [k, v] : f) m.emplace(k, v);  // first occurrence
  return m;
}
}  // namespace

class SmsTshark : public SmsTest {};

TEST_F(SmsTshark, ReadPathPacketsDissectAsStored) {
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  sms1_3MeInit();
  SimRecord(1, 1, "1002", {}, 42);
  sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[0], 1, 0);
  auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
  // Time stamp octets hold their two digits swapped: 0x62 is year 26, 0x61 day 16, 0x43 minute 34
  // and 0x65 second 56. The second part differs only in 0x75, second 57, which tells the two apart
  // below.
  const auto a = MeRecord(1, "+4917012345", {77, 2, 1}, {0x62, 0x21, 0x61, 0x20, 0x43, 0x65, 0x40}, "part one");
  const auto b = MeRecord(1, "+4917012345", {77, 2, 2}, {0x62, 0x21, 0x61, 0x20, 0x43, 0x75, 0x40}, "part two");
  std::memcpy(&f[0], a.data(), 198);
  std::memcpy(&f[198], b.data(), 198);
  PutFile(f);
  // The second load adds the two parts as one entry and keeps the SIM message, so the list has two
  // entries but three packets.
  sms1_3MeInit();
  ASSERT_EQ(gv_NbInboxList, 2);

  std::vector<std::vector<u8>> frames;
  for (u16 i = 0; i < gv_NbInboxList; ++i) {
    ASSERT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, i, 0), SMS_READ_OK);
    // Each played entry is read from the start of ga_SmsReadBuf, so its packets are copied out
    // before the next entry is played.
    for (u8 k = 0; k < g_Played.count; ++k) frames.push_back(RpData(ga_SmsReadBuf[k]));
  }
  ASSERT_EQ(frames.size(), 3u);
  // With reassembly off, each part is dissected as a message of its own, with its own fields.
  const std::string pdml = fixture_DissectUserFrames("gsm_a_rp", frames, "-o gsm_sms.reassemble:FALSE -T pdml");
  const auto packets = fixture_PdmlFields(pdml);
  ASSERT_EQ(packets.size(), 3u);
  for (const auto& p : packets)
    for (const auto& [k, v] : p) EXPECT_EQ(k.find("malformed"), std::string::npos) << v;
  // The SIM message, then the two phone parts.
  std::map<std::string, std::string> m[3];
  for (int i = 0; i < 3; ++i) m[i] = Fields(packets[static_cast<size_t>(i)]);
  // Which packet is the SIM message depends on the list order.
  int s = 0;
  while (s < 3 && m[s]["gsm_sms.tp-oa"] != "1002") ++s;
  // If no packet has the originator 1002, s ends at 3, past the end of m.
  ASSERT_LT(s, 3);
  const auto& sim = m[s];
  // An entry's packets stay together and in part order, so the SIM message is first or last: s = 0
  // leaves the parts at 1 and 2, s = 2 leaves them at 0 and 1.
  const auto& p1 = m[s == 0 ? 1 : 0];
  const auto& p2 = m[s == 2 ? 1 : 2];
  EXPECT_EQ(sim.at("gsm_sms.tp-oa"), "1002");
  EXPECT_EQ(sim.at("gsm_sms.scts.year"), "26");
  EXPECT_EQ(sim.at("gsm_sms.scts.seconds"), "42");
  // The plus sign is carried by the address type, not by the digits.
  EXPECT_EQ(p1.at("gsm_sms.tp-oa"), "4917012345");
  EXPECT_EQ(p1.at("gsm_sms.scts.day"), "16");
  EXPECT_EQ(p1.at("gsm_sms.scts.minutes"), "34");
  EXPECT_EQ(p1.at("gsm_sms.scts.seconds"), "56");
  EXPECT_EQ(p2.at("gsm_sms.scts.seconds"), "57");
  EXPECT_EQ(p1.at("gsm_sms.tp-dcs"), "4");
  EXPECT_EQ(p1.at("gsm_sms.udh.mm.msg_id"), "77");
  EXPECT_EQ(p1.at("gsm_sms.udh.mm.msg_parts"), "2");
  EXPECT_EQ(p1.at("gsm_sms.udh.mm.msg_part"), "1");
  EXPECT_EQ(p2.at("gsm_sms.udh.mm.msg_part"), "2");
}
