// Settings as menu indexes and TPDU values, the counters, the look flags
// and envelope, the header decoder, message kinds, and callback messages
// read from the index.
#include <cstdio>
#include <cstring>

#include "hfda.h"
#include "lk4ind.h"
#include "look.h"
#include "smscburl.h"
#include "smsscan.h"
#include "smstest.h"
#include "tipc.h"

using namespace smstest;

namespace {

// Drives the message routines directly and compares their results with hand-built data. Settings
// go in through the profile globals and the RAM image of settings blocks; messages go in either as
// raw packets handed to the decoders or as SIM records entered in the menu table, from which the
// counters, indicators and callback decoder then work. The tests share this global state, so a
// record must be filled before it is inserted, and the record count must be set before the
// counters are read.
class SmsClass : public SmsTest {
 protected:
  // Stores the word high octet first, so bit 29 lands in the first octet and bit 11 in the third.
  // The ASSERT leaves only this helper when the block is not found; the calling test runs on.
  static void Word(u16 vp_Block, u32 vp_Value) {
    u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
    ASSERT_NE(p, nullptr);
    p[0] = static_cast<u8>(vp_Value >> 24), p[1] = static_cast<u8>(vp_Value >> 16);
    p[2] = static_cast<u8>(vp_Value >> 8), p[3] = static_cast<u8>(vp_Value);
  }
  // Positions count from 1 and the record image from 0, hence the - 1. The insertion comes last
  // because it takes the filled record.
  static void Sim(u8 vp_Pos, u8 vp_Status, Part vp_Part = {0, 0, 0}) {
    SimRecord(vp_Pos, vp_Status, "1002", vp_Part);
    sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[vp_Pos - 1], vp_Pos, 0);
  }
};

// A DELIVER from 1002 with this first octet, DCS and user data (UDL first).
SMS_PACKET Deliver(u8 vp_First, u8 vp_Dcs, std::vector<u8> vp_Ud) {
  SMS_PACKET p;
  std::memset(&p, 0xFF, sizeof p);
  // The sender is 4 digits with swapped nibbles, 01 20 for 1002, followed by a zero PID and the
  // DCS. The time stamp is swapped too: 62 21 61 50 reads 26-12-16, 05 hours. These 14 octets put
  // the UDL at offset 14.
  std::vector<u8> t = {vp_First, 4, 0x81, 0x01, 0x20, 0x00, vp_Dcs, 0x62, 0x21, 0x61, 0x50, 0, 0, 0};
  t.insert(t.end(), vp_Ud.begin(), vp_Ud.end());
  std::memcpy(p.a_Tpdu, t.data(), t.size());
  return p;
}

// 8-bit user data: a header and a text.
std::vector<u8> Ud(std::vector<u8> vp_Header, const std::string& rp_Text = "x") {
  std::vector<u8> u = vp_Header;
  u.insert(u.end(), rp_Text.begin(), rp_Text.end());
  // The length goes in last, so it counts header and text but not itself: a 7-octet port header
  // with "x" gives 8.
  u.insert(u.begin(), static_cast<u8>(u.size()));
  return u;
}

// 7-bit user data without a header (ASCII letters and signs only).
std::vector<u8> Packed(const std::string& rp_Text) {
  // For 7-bit text the length counts characters, not octets: the 13 characters of a callback text
  // take 12 octets but give 13 here.
  std::vector<u8> u = {static_cast<u8>(rp_Text.size())};
  u32 acc = 0;
  int bits = 0;
  for (char c : rp_Text) {
    // Characters are packed from the low bit up. For "//" the accumulator becomes 0x17AF: 0xAF
    // goes out and 0x17 stays as the 6 low bits of the next octet. At most 7 bits are left over
    // between characters.
    acc |= static_cast<u32>(c & 0x7F) << bits;
    bits += 7;
    while (bits >= 8) {
      u.push_back(static_cast<u8>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) u.push_back(static_cast<u8>(acc));
  return u;
}

// The length counts octets, two for a character, with a zero high octet in front of the ASCII
// code.
std::vector<u8> Ucs2(const std::string& rp_Text) {
  std::vector<u8> u = {static_cast<u8>(2 * rp_Text.size())};
  for (char c : rp_Text) u.push_back(0), u.push_back(static_cast<u8>(c));
  return u;
}

TEST_F(SmsClass, SettingsAsMenuIndexesAndValues) {
  // Coded 11 is (11 + 1) * 5 minutes, one hour; 167 is 12 hours plus 24 half hours; 173 is 7 days,
  // sent as one week. A value off the menu, such as 12, falls to index 4 and 63 weeks. The last
  // row repeats 167 with the indicator set, so the indicator must win over the stored value.
  const struct {
    u8 coded;
    bool absent;
    u8 index;
    t_spm_RelativeTime sent;
  } periods[] = {
      {11, false, 0, {0, 1, 0, 0}},   {71, false, 1, {0, 6, 0, 0}},   {167, false, 2, {0, 24, 0, 0}},
      {173, false, 3, {0, 0, 0, 1}},  {12, false, 4, {0, 0, 0, 63}},  {167, true, 4, {0, 0, 0, 63}},
  };
  for (const auto& c : periods) {
    gs_Sms_ProfileInfo.v_SmsValidTimePeriod = c.coded;
    gs_Sms_ProfileInfo.v_ParamIndicators = c.absent ? SPM_PI_VP : 0;
    EXPECT_EQ(sms2_52GetValidityPeriod(), c.index) << int(c.coded);
    // The nines show up in the comparison if the routine leaves a field unwritten.
    t_spm_RelativeTime t{9, 9, 9, 9};
    sms2_3GetRelativeTime(&t);
    EXPECT_EQ(std::memcmp(&t, &c.sent, sizeof t), 0) << int(c.coded);
  }
  // The last two values have no menu entry of their own and must give index 0.
  const std::pair<u8, u8> types[] = {{0x22, 1}, {0x24, 2}, {0x25, 3}, {0x31, 4}, {0x32, 5}, {0x00, 0}, {0x23, 0}};
  for (auto [pid, index] : types) {
    gs_Sms_ProfileInfo.v_PID = pid;
    EXPECT_EQ(sms2_52GetMessageType(), index) << int(pid);
  }
  gs_Sms_ProfileInfo.a_ServCentAdd[0] = 0;
  EXPECT_STREQ(sms2_52GetSericeCenter(), "Empty");
  std::strcpy(gs_Sms_ProfileInfo.a_ServCentAdd, "+4930");
  EXPECT_STREQ(sms2_52GetSericeCenter(), "+4930");
  // The fifth entry is for an index past the four known ones, which must give an empty mask.
  const u8 masks[] = {3, 12, 1, 15, 0};
  for (u8 l = 0; l < 5; ++l) EXPECT_EQ(sms2_2GetListStatus(l), masks[l]);

  // One block has only the tested bit set, the other has all bits but the tested one, and then the
  // two are exchanged. Reading a neighbouring bit or the wrong block would therefore give the
  // opposite answer.
  Word(SMS_BLOCK_SETTINGS_2, 1u << 11);
  Word(SMS_BLOCK_SETTINGS_3, ~(1u << 29));
  EXPECT_EQ(sms2_53GetReplyPath(), 1);
  EXPECT_EQ(sms2_54GetDeliveryReport(), 0);
  Word(SMS_BLOCK_SETTINGS_2, ~(1u << 11));
  Word(SMS_BLOCK_SETTINGS_3, 1u << 29);
  EXPECT_EQ(sms2_53GetReplyPath(), 0);
  EXPECT_EQ(sms2_54GetDeliveryReport(), 1);
  // The octets from the top are tone 5, type 2 and repetition 1; a selector outside these three
  // gives 0.
  Word(SMS_BLOCK_ALERT, 0x05020100);
  EXPECT_EQ(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TONE), 5);
  EXPECT_EQ(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TYPE), 2);
  EXPECT_EQ(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_REPETITION), 1);
  EXPECT_EQ(sms2_41GetSmsAlertInfo(3), 0);
}

TEST_F(SmsClass, CountersOfTheSimAndTheInbox) {
  gv_NbSimRecords = 10;
  Sim(1, SPM_TO_BE_READ);
  Sim(2, SPM_READ);
  Sim(3, SPM_TO_BE_READ, {7, 3, 1});  // 3 parts, 1 missing
  Sim(4, SPM_TO_BE_READ, {7, 3, 2});
  Sim(5, SPM_READ, {8, 2, 1});        // complete, one part unread
  Sim(6, SPM_TO_BE_READ, {8, 2, 2});
  Sim(7, SPM_TO_BE_SENT);
  a_spm_RecordImage[11 - 1].v_Status = SPM_READ;  // beyond the card's records
  EXPECT_EQ(sms2_21GetTotalNumOfSimUsedRecord(), 7);
  EXPECT_EQ(sms2_45GetNumOfSimFreeSlot(), 3);
  // Record 1 and chain 8 count, the latter because one of its parts is unread. Chain 7 is unread
  // too but lacks its third part, so it is left out.
  EXPECT_EQ(sms2_46GetNumOfToReadMsg(), 2);
  // A chain counts once, complete or not: records 1 and 2, chain 7 and chain 8.
  EXPECT_EQ(sms2_40GetTotalNumMsgInbox(), 4);
  EXPECT_EQ(sms2_40GetTotalNumMsgOutbox(), 1);
  Sim(8, SPM_TO_BE_READ, {7, 3, 3});  // the first chain completes
  EXPECT_EQ(sms2_46GetNumOfToReadMsg(), 3);
}

// The look flags and the envelope after a store change: off, on with an
// unread message, flashing when SIM and phone memory are both full.
TEST_F(SmsClass, LookFlagsAndTheEnvelopeFollowTheStore) {
  static u8 s_PhoneImage[TIPC_SMS_ME_RECORDS * TIPC_SMS_ME_RECORD_SIZE];
  // The flags are brought up to date before the icon is set, so one call stands for a whole store
  // change.
  auto Update = [] {
    sms2_54UpdateLookFlag(0);
    sms2_57CtrlMsgIcon();
  };
  gv_NbSimRecords = 2;
  std::memset(s_PhoneImage, 0, sizeof s_PhoneImage);
  Tipc5_03SMSSetNbMeUsedSlot_SharedMemory(s_PhoneImage);
  Update();
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_OFF);
  EXPECT_EQ(gs_look.v_flag & (1u << 30), 0u);
  Sim(1, SPM_TO_BE_READ);
  Update();
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_ON);
  EXPECT_NE(gs_look.v_flag & (1u << 30), 0u) << "a new message";
  EXPECT_EQ(gs_look.v_flag2 & (1u << 3), 0u);
  Sim(2, SPM_READ);  // the SIM full, the phone memory not
  Update();
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_ON);
  // A nonzero first octet is enough to make a phone memory record count as used.
  for (size_t i = 0; i < TIPC_SMS_ME_RECORDS; ++i) s_PhoneImage[i * TIPC_SMS_ME_RECORD_SIZE] = 1;
  Tipc5_03SMSSetNbMeUsedSlot_SharedMemory(s_PhoneImage);
  Update();
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_FLASH) << "both full";
  EXPECT_NE(gs_look.v_flag2 & (1u << 3), 0u);
  // The used count outlives the test, so it is put back to empty for the tests that follow.
  std::memset(s_PhoneImage, 0, sizeof s_PhoneImage);
  Tipc5_03SMSSetNbMeUsedSlot_SharedMemory(s_PhoneImage);
}

TEST_F(SmsClass, HeaderDecoding) {
  // The first octet of a header is its length, then come elements of identifier, length and data.
  // Ports and 16-bit references are high octet first: 0x15 0x81 is 5505. A refused header keeps
  // the flags of elements already taken, as 0x84 shows, where an indication element of length 0
  // ends the decoding. In the overrun case the ports flag stays but the destination is expected to
  // be 0.
  const struct {
    std::vector<u8> header;
    bool ok;
    u16 flags, ref;
    u8 total, seq;
    u16 dest;
  } cases[] = {
      {{5, 0x00, 3, 7, 2, 1}, true, 0x01, 7, 2, 1, 0},
      {{6, 0x05, 4, 0x15, 0x81, 0x00, 0x00}, true, 0x08, 0, 0, 0, 5505},
      {{3, 0x00, 3, 1}, false, 0, 0, 0, 0, 0},
      {{10, 0x05, 4, 0x15, 0x81, 0, 0, 0x08, 4, 1, 2}, false, 0x08, 0, 0, 0, 0},  // second element overruns
      {{6, 0x08, 4, 0x12, 0x34, 3, 2}, true, 0x40, 0x1234, 3, 2, 0},
      {{8, 0x04, 2, 9, 8, 0x09, 0, 0x01, 0}, false, 0x84, 0, 0, 0, 9},
      {{4, 0x01, 2, 0x80, 5}, true, 0x02, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<u8> h = c.header;
    // The zeros give the decoder defined octets behind a short header.
    h.resize(170, 0);
    t_SmsUdhDecode d{};
    EXPECT_EQ(sms2_34DecodeSmsUdh(&d, h.data()), c.ok) << int(c.header[0]);
    EXPECT_EQ(d.v_Flags, c.flags) << int(c.header[0]);
    EXPECT_EQ(d.v_ConcatRef, c.ref);
    EXPECT_EQ(d.v_ConcatTotal, c.total);
    EXPECT_EQ(d.v_ConcatSeq, c.seq);
    EXPECT_EQ(d.v_PortDestination, c.dest) << int(c.header[0]);
  }
  std::vector<u8> big(200, 0);
  // The buffer holds all 161 octets, so the refusal is tested without reading past its end.
  big[0] = 161;
  t_SmsUdhDecode d{};
  EXPECT_FALSE(sms2_34DecodeSmsUdh(&d, big.data()));
}

TEST_F(SmsClass, MessageKindsByPortsIndicationAndContents) {
  auto Ports16 = [](u16 p) { return std::vector<u8>{6, 0x05, 4, static_cast<u8>(p >> 8), static_cast<u8>(p), 0, 0}; };
  auto Ports8 = [](u8 p) { return std::vector<u8>{4, 0x04, 2, p, 0}; };
  // This has no header length octet, as it is only ever joined to a header that has one.
  const std::vector<u8> concat8 = {0x00, 3, 1, 1, 1};
  auto With = [](std::vector<u8> h, const std::vector<u8>& e) {
    h.insert(h.end(), e.begin(), e.end());
    // The length is set anew after joining and leaves itself out: 7 octets of ports and 5 of
    // concatenation give 11.
    h[0] = static_cast<u8>(h.size() - 1);
    return h;
  };
  const std::string cb = "//CBURL #Mhi;";
  // First octet 0x44 has the header indicator (0x40), 0x04 has not. The rows fix which sign wins:
  // an indication beats a WAP port, and a callback text beats a picture port. Without the
  // indicator, a header is still recognised when it has both ports and concatenation, but not for
  // the WAP port. The message type bits of 0x03 are no DELIVER, which gives the error kind and
  // still counts as compatible.
  const struct {
    const char* name;
    SMS_PACKET packet;
    t_SmsMsgType kind;
    bool compatible;
  } cases[] = {
      {"plain", Deliver(0x04, 0x04, Ud({}, "hello")), SMS_TYPE_NORMAL, true},
      {"ringtone", Deliver(0x44, 0x04, Ud(Ports16(5505))), SMS_TYPE_SMT_RINGTONE, false},
      {"logo", Deliver(0x44, 0x04, Ud(Ports16(5506))), SMS_TYPE_SMT_LOGO, false},
      {"cli 5507", Deliver(0x44, 0x04, Ud(Ports16(5507))), SMS_TYPE_SMT_CLI_ICON, false},
      {"cli 9204", Deliver(0x44, 0x04, Ud(Ports16(9204))), SMS_TYPE_SMT_CLI_ICON, false},
      {"url callback", Deliver(0x44, 0x04, Ud(Ports16(5509))), SMS_TYPE_SMT_URLCALLBACK, false},
      {"picture", Deliver(0x44, 0x04, Ud(Ports16(5514))), SMS_TYPE_SMT_PICTURE, false},
      {"icon", Deliver(0x44, 0x04, Ud(Ports16(5515))), SMS_TYPE_SMT_ICON, false},
      {"wap 2948", Deliver(0x44, 0x04, Ud(Ports16(2948))), SMS_TYPE_WAP_PUSH_WITH_DATA, false},
      {"wap 2692", Deliver(0x44, 0x04, Ud(Ports16(2692))), SMS_TYPE_WAP_PUSH_WITH_DATA, false},
      {"wap 4445", Deliver(0x44, 0x04, Ud(Ports16(4445))), SMS_TYPE_WAP_PUSH_WITH_DATA, false},
      {"wap 8-bit port", Deliver(0x44, 0x04, Ud(Ports8(0x84))), SMS_TYPE_NORMAL, true},
      {"wcmp", Deliver(0x44, 0x04, Ud({2, 0x09, 0})), SMS_TYPE_WAP_PUSH_WITH_DATA, false},
      {"other port", Deliver(0x44, 0x04, Ud(Ports16(1234))), SMS_TYPE_NORMAL, true},
      {"indication over port", Deliver(0x44, 0x04, Ud(With(Ports16(2948), {0x01, 2, 0x80, 1}))),
       SMS_TYPE_WAIT_IND_BY_UDH, true},
      {"no UDHI, ports and concat", Deliver(0x04, 0x04, Ud(With(Ports16(5505), concat8))), SMS_TYPE_SMT_RINGTONE,
       false},
      {"no UDHI, ports only", Deliver(0x04, 0x04, Ud(Ports16(5505))), SMS_TYPE_NORMAL, true},
      {"no UDHI, wap port", Deliver(0x04, 0x04, Ud(With(Ports16(2948), concat8))), SMS_TYPE_NORMAL, true},
      {"callback text", Deliver(0x04, 0x04, Ud({}, cb)), SMS_TYPE_CALLBACK_URL, false},
      {"callback over picture", Deliver(0x44, 0x04, Ud(Ports16(5514), cb)), SMS_TYPE_CALLBACK_URL, false},
      {"7-bit callback", Deliver(0x04, 0x00, Packed(cb)), SMS_TYPE_CALLBACK_URL, false},
      {"7-bit text", Deliver(0x04, 0x00, Packed("//CBURX")), SMS_TYPE_NORMAL, true},
      {"UCS2 callback", Deliver(0x04, 0x08, Ucs2(cb)), SMS_TYPE_CALLBACK_URL, false},
      {"not a TPDU", Deliver(0x03, 0x04, Ud({})), SMS_TYPE_MESSAGE_TYPE_ERROR, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sms2_35DecodeMessageType(&c.packet), c.kind) << c.name;
    EXPECT_EQ(sms2_36CheckCompatibleMessage(&c.packet), c.compatible) << c.name;
    // Read after both calls, so the compatibility check must leave the same kind in the global as
    // the decoder returned.
    EXPECT_EQ(gv_SmsMsgType, c.kind) << c.name;
  }
}

TEST_F(SmsClass, TextRoutines) {
  char t[16];
  // Seven characters are taken, "ab c" and three spaces; the trailing spaces go and the inner one
  // stays.
  sms2_1CopyAndDeleteSpace("ab c   xyz", t, 7);
  EXPECT_STREQ(t, "ab c");
  sms2_1CopyAndDeleteSpace("    ", t, 4);
  EXPECT_STREQ(t, "");
  std::memset(t, 'z', sizeof t);
  // A character outside ASCII, 0x0416, becomes a comma, and 0xFFFF ends the text before the "x".
  // The "z" left in fourth place shows that no terminator is written.
  const u8 u[] = {0, 'H', 0x04, 0x16, 0, 'i', 0xFF, 0xFF, 0, 'x'};
  sms2_64ExtractTextUcs2Asc(u, t, sizeof u);
  EXPECT_EQ(std::string(t, 4), "H,iz");
  std::memset(t, 'z', sizeof t);
  sms2_64ExtractTextUcs2Asc(u, t, 3);  // an odd count: the last byte alone is not read
  EXPECT_EQ(std::string(t, 2), "Hz");
  char ext[16] = "pic";
  // The extension is taken from the last dot and appended to the name already there; the result is
  // its length with the dot.
  EXPECT_EQ(getAsciiFileNameExtension(ext, "a.b.gif"), 4);
  EXPECT_STREQ(ext, "pic.gif");
  EXPECT_EQ(getAsciiFileNameExtension(nullptr, "noext"), 0);
}

// A fixed time in place of the clock, so that expiry does not depend on the day the test runs.
void Now(char* pp_Out, size_t vp_Room) { std::snprintf(pp_Out, vp_Room, "2026-12-16T05:00:00Z"); }

TEST_F(SmsClass, CallbackMessagesDecodeFromTheIndex) {
  gp_sms_NowText = Now;
  auto Put = [](u8 vp_Pos, const std::string& rp_Text, Part vp_Part = {0, 0, 0}) {
    SimRecord(vp_Pos, SPM_TO_BE_READ, "1002", vp_Part);
    char* u = a_spm_RecordImage[vp_Pos - 1].u_SmsTPDU.s_Deliver.a_UserData;
    // The text starts at the third octet, behind a zero and its length. It replaces the record's
    // user data before the insertion.
    u[0] = 0, u[1] = static_cast<char>(rp_Text.size());
    std::memcpy(u + 2, rp_Text.data(), rp_Text.size());
    sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[vp_Pos - 1], vp_Pos, 0);
  };
  Put(1, "//CBURL #TJ|#E" + std::string("LJLNqJKqJKgJJoJJoJJm") + "|#M;");  // type 0, expired 2024
  Put(2, "//CBURL #Mnew tune;");
  Put(3, "just text");
  Put(4, "//CBURL #Mpart;", {9, 2, 1});
  Put(5, "//CBURL #TK");  // types 1, 3 and 7, no message
  Put(6, "//CBURL #TM");
  Put(7, "//CBURL #TQ");
  ASSERT_EQ(gv_NbInboxList, 7);
  char text[SMS_CBURL_TEXT];
  t_SmsCallbackUrlFlag f;
  // The decoder takes a list index, not a record position, so the position is looked up first.
  auto Index = [](u8 vp_Pos) { return sms3_66GetMenuIndexByAbsPosLocationListType(vp_Pos, 0, false); };
  ASSERT_EQ(sms5_14DecodeCallbackUrlData(SMS_LIST_INBOX, Index(1), text, &f), 1);
  // With an empty message after #M the name of the type stands in for it, and the expiry note
  // follows.
  EXPECT_STREQ(text, "Callback URL\nMelody\n [ Expired ! ] ");
  ASSERT_EQ(sms5_14DecodeCallbackUrlData(SMS_LIST_INBOX, Index(2), text, &f), 1);
  EXPECT_STREQ(text, "Callback URL\nnew tune");
  EXPECT_EQ(sms5_14DecodeCallbackUrlData(SMS_LIST_INBOX, Index(3), text, &f), 0);
  // An ordinary text also returns 0 but leaves a notice, unlike the refused entries below, which
  // leave an empty text.
  EXPECT_STREQ(text, smscburl::kNotCallback);
  for (const auto& [pos, kind] : {std::pair<u8, const char*>{5, "Image"}, {6, "Java Game"}, {7, "Callback Contents"}}) {
    ASSERT_EQ(sms5_14DecodeCallbackUrlData(SMS_LIST_INBOX, Index(pos), text, &f), 1) << kind;
    EXPECT_EQ(std::string(text), std::string("Callback URL\n") + kind);
  }
  // Refused are a chain with a part missing, index 7 in a list of 7 that starts at 0, a list
  // number that does not exist, and an empty outbox. The "old" shows that the buffer is cleared
  // and not just left alone.
  for (const auto& [box, pos] : {std::pair<u8, u16>{SMS_LIST_INBOX, Index(4)}, {SMS_LIST_INBOX, 7}, {5, 0},
                                 {SMS_LIST_OUTBOX, 0}}) {
    std::strcpy(text, "old");
    EXPECT_EQ(sms5_14DecodeCallbackUrlData(box, pos, text, &f), 0) << int(box) << " " << pos;
    EXPECT_STREQ(text, "") << int(box) << " " << pos;
  }
}

}  // namespace
