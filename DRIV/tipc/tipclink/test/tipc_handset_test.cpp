// The link in the whole handset: the master's handshake at power-on, the
// SIM's MCC and MNC, this side's IMEI and versions in the shared record, a
// blocking report of this side reaching the master as its fatal cause, this
// side's indications at their link lengths, and blocks both ways.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "din3gd.h"
#include "harness.h"
#include "hfda.h"
#include "tipc.h"
#include "hostdpram.h"
#include "hostdsp.h"
#include "hostsim.h"
#include "sms.h"
#include "spvdiri.h"
#include "tipc2fam.h"

namespace {

constexpr u64 S = 1'000'000'000ull;

// The row of an IPC code in the families this side sends.
const t_tipc_FamilyRow* FindRow(u16 vp_Code) {
  const std::pair<const t_tipc_FamilyRow*, u16> families[] = {
      {a_tipc_CallRows, v_tipc_NbCallRows}, {a_tipc_DirRows, v_tipc_NbDirRows}, {a_tipc_SmsRows, v_tipc_NbSmsRows},
      {a_tipc_NetRows, v_tipc_NbNetRows},   {a_tipc_SysRows, v_tipc_NbSysRows}, {a_tipc_BulkRows, v_tipc_NbBulkRows},
      {a_tipc_SsRows, v_tipc_NbSsRows}};
  for (const auto& [rows, n] : families)
    if (const t_tipc_FamilyRow* r = tipc_RowByCode(rows, n, vp_Code)) return r;
  return nullptr;
}

// A link message of the master: header, then the IPC message.
std::vector<u8> Link(u16 vp_Code, std::vector<u8> vp_Body = {}) {
  std::vector<u8> b(12, 0);
  b.insert(b.end(), vp_Body.begin(), vp_Body.end());
  if (b.size() < 16) b.resize(16);
  b[6] = static_cast<u8>(vp_Code >> 8), b[7] = static_cast<u8>(vp_Code);
  std::vector<u8> l = {static_cast<u8>((b.size() + 4) >> 8), static_cast<u8>(b.size() + 4), _eTipcMMI, 0};
  l.insert(l.end(), b.begin(), b.end());
  return l;
}

// What the MMS module got.
std::vector<std::pair<u16, std::vector<u8>>> g_Mms;

class LinkHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
  }
  // The master's next received frame of this code (empty after 5 s).
  std::vector<u8> NextFromLink(u16 vp_Code) {
    hostdpram::Master& m = handset->Master();
    std::vector<u8> got;
    handset->RunUntil(
        [&] {
          for (const auto& r : m.TakeReceived())
            if (got.empty() && r.IpcCode() == vp_Code) got = r.bytes;
          return !got.empty();
        },
        5 * S);
    return got;
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(LinkHandset, HandshakeThenTheSimsNetworkInTheSharedRecord) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  ASSERT_FALSE(m.Words().empty());
  EXPECT_EQ(m.Words()[0], 0xC1);
  // IMSI 001 01...: MCC word 0x00F1, two-digit MNC 0x0010.
  ASSERT_TRUE(handset->RunUntil([&] { return m.Shared8(320 + 33) == 1; }, 60 * S));
  EXPECT_EQ(m.Shared16(320 + 22), 0x00F1);
  EXPECT_EQ(m.Shared16(320 + 20), 0x0010);
  EXPECT_EQ(m.SharedBytes(320 + 24, 3), (std::vector<u8>{0x09, 0x10, 0x10}));
  // The settings' start-up step wrote this side's IMEI record and versions.
  EXPECT_EQ(m.SharedBytes(100, 16), std::vector<u8>(s_hee_ImeiParam + 8, s_hee_ImeiParam + 24));
  EXPECT_EQ(m.SharedText(116, 20), a_MAT_Version[1]);
  EXPECT_EQ(m.SharedText(116 + 64, 16), a_MAT_Version[4]);
  // The security record: the FDN and SDN rows of the card, never the
  // remembered CHV1 (bytes 32 to 43 stay reserved).
  handset->RunFor(10 * S);
  EXPECT_EQ(m.SharedBytes(208 + 44, 2), (std::vector<u8>{0x6F, 0x3B}));
  EXPECT_EQ(m.SharedBytes(208 + 56, 2), (std::vector<u8>{0x6F, 0x49}));
  EXPECT_EQ(m.SharedBytes(208 + 32, 12), std::vector<u8>(12, 0));
  EXPECT_EQ(m.SharedBytes(208 + 28, 2),
            (std::vector<u8>{p_TipcSecInitSharedMemory->gv_Pin1Status_Slave, p_TipcSecInitSharedMemory->gv_Puk1Status_Slave}));
  // No command but the handshake (and the SIM number) while idle; the
  // messages are this side's indications, each at its link length.
  for (u16 w : m.Words()) EXPECT_TRUE(w == 0xC1 || w == 0xC5 || w < 0xC0) << std::hex << w;
  std::vector<u16> codes;
  for (const auto& r : m.Received()) {
    codes.push_back(r.IpcCode());
    // The master's own lengths where it has them, else the family's row.
    if (const u16 n = hostdpram::LinkLength(r.IpcCode())) {
      EXPECT_EQ(r.Len(), n) << r.IpcCode();
      continue;
    }
    const t_tipc_FamilyRow* row = FindRow(r.IpcCode());
    ASSERT_NE(row, nullptr) << r.IpcCode();
    EXPECT_EQ(r.Len(), row->v_LinkLength) << r.IpcCode();
  }
  for (u16 code : {1074, 4015, 4017, 3015}) EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
  for (u32 i = 0; i < handset->GdCount(); ++i) EXPECT_NE(handset->Gd(i).v_Code >> 24, 0xF4u) << std::hex << handset->Gd(i).v_Code;
}

TEST_F(LinkHandset, BlockingReportReachesTheMaster) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(S);
  handset->Inject([] { din3_0GeneralDefense(DIN_GD_BLOCKING, 0x12345678); });
  ASSERT_TRUE(handset->RunUntil([&] { return !m.Causes().empty(); }, 5 * S));
  EXPECT_EQ(m.Causes().front(), 0x12345678u);
  EXPECT_EQ(m.Shared32(308), 0x12345678u);
}

TEST_F(LinkHandset, RegistrationIndicationOfThisSide) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil(
      [&] {
        for (const auto& r : m.Received())
          if (r.IpcCode() == 4005) return true;
        return false;
      },
      120 * S));
  for (const auto& r : m.Received()) {
    if (r.IpcCode() != 4005) continue;
    ASSERT_EQ(r.Len(), 140);
    EXPECT_LE(r.bytes[4 + 20], 3);  // the registration state
    break;
  }
}

TEST_F(LinkHandset, TestBlockReachesTheMasterInSixtyFrames) {
  hostdpram::Master& m = handset->Master();
  m.SetBlockReceiver(true);
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(20 * S);
  m.TakeReceived();
  const u64 t0 = handset->Now();
  m.Send(Link(7002));
  ASSERT_TRUE(handset->RunUntil([&] { return !m.Blocks().empty(); }, 10 * S));
  const u64 elapsed = handset->Now() - t0;
  const hostdpram::Master::Block& block = m.Blocks()[0];
  EXPECT_EQ(block.id, TIPC_BULK_TEST_ID);
  ASSERT_EQ(block.data.size(), TIPC_BULK_TEST_BYTES);
  for (size_t i = 0; i < block.data.size(); ++i) ASSERT_EQ(block.data[i], static_cast<u8>(i)) << i;
  std::vector<u16> frames;
  for (const auto& r : m.Received())
    if (r.IpcCode() == 7007) frames.push_back(static_cast<u16>(r.bytes[4 + 12] << 8 | r.bytes[4 + 13]));
  ASSERT_EQ(frames.size(), 60u);
  for (u16 f = 0; f < 60; ++f) EXPECT_EQ(frames[f], f);
  handset->RunFor(S);
  EXPECT_EQ(s_tipc_Bulk.v_State, TIPC_BULK_IDLE);
  std::printf("test block: %llu us virtual, %.1f MB/s\n", static_cast<unsigned long long>(elapsed / 1000),
              static_cast<double>(TIPC_BULK_TEST_BYTES) / (elapsed / 1e9) / 1e6);
}

TEST_F(LinkHandset, MastersBlockReachesTheMmsModule) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(20 * S);
  g_Mms.clear();
  std::vector<u8> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 31 + 7);
  m.SendBlock(9020, data);
  ASSERT_TRUE(handset->RunUntil([&] { return m.BlockSent(); }, 10 * S));
  ASSERT_EQ(g_Mms.size(), 1u);
  EXPECT_EQ(g_Mms[0].first, 9020);
  EXPECT_EQ(g_Mms[0].second, data);
}

TEST_F(LinkHandset, MastersBlockedNumbersAfterTheHandshake) {
  hostdpram::Master& m = handset->Master();
  m.SetBlocked(3, true, "Spam", "1002");
  m.SetBlocked(9, false, "", "+491701234567");
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  ASSERT_TRUE(handset->RunUntil([] { return ga_SmsFilteringNumber[9].a_SmsPhonebookPhoneNum[0] != 0; }, 5 * S));
  EXPECT_TRUE(ga_SmsFilteringNumber[3].v_SmsPhonebook);
  EXPECT_STREQ(ga_SmsFilteringNumber[3].a_SmsPhonebookName, "Spam");
  EXPECT_STREQ(ga_SmsFilteringNumber[3].a_SmsPhonebookPhoneNum, "1002");
  EXPECT_STREQ(ga_SmsFilteringNumber[9].a_SmsPhonebookPhoneNum, "+491701234567");
  EXPECT_TRUE(sms2_90IsFilteringNumber("1002"));
}

// The master's SMS request is answered to the master: the link counted
// the request, so the filter copies the supervisor's answer to the link.
TEST_F(LinkHandset, MastersSmsRequestIsAnsweredToTheMaster) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(20 * S);
  m.TakeReceived();
  m.Send(Link(3034));  // read the parameters
  auto answered = [&] {
    for (const auto& r : m.Received())
      if (r.IpcCode() == 3035 || r.IpcCode() == 3036) return true;
    return false;
  };
  ASSERT_TRUE(handset->RunUntil(answered, 10 * S));
}

// The master fetches the card's abbreviated-dialling list: 2040 names the
// list, 2043 says it is held, 2044 brings frame 0 and each 2046 the next;
// eight frames, the last of 1,984 bytes, then nothing. The rows hold the
// card's ADN records as the phonebook supervisor has them.
TEST_F(LinkHandset, MasterFetchesTheCardsPhonebookInEightFrames) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(20 * S);
  m.TakeReceived();
  auto next = [&](u16 code) { return NextFromLink(code); };
  m.Send(Link(2040, {0x00, SPD_CODE_ADN, 0, 0}));
  const std::vector<u8> held = next(2043);
  ASSERT_EQ(held.size(), 16u);
  ASSERT_EQ(held[0] << 8 | held[1], hostdpram::LinkLength(2043));

  const u64 t0 = handset->Now();
  std::vector<u8> list;
  for (u16 f = 0; f < 8; ++f) {
    m.Send(Link(f == 0 ? 2044 : 2046));
    const std::vector<u8> frame = next(2045);
    ASSERT_EQ(frame.size(), hostdpram::LinkLength(2045)) << f;
    const u8* ipc = frame.data() + 4;
    EXPECT_EQ(ipc[12] << 8 | ipc[13], f);
    const u16 size = static_cast<u16>(ipc[2062] << 8 | ipc[2063]);
    ASSERT_EQ(size, f < 7 ? 2048 : 1984) << f;
    list.insert(list.end(), ipc + 14, ipc + 14 + size);
  }
  const u64 elapsed = handset->Now() - t0;
  m.Send(Link(2046));
  EXPECT_TRUE(next(2045).empty()) << "a frame after the last";
  ASSERT_EQ(list.size(), 16320u);
  auto text = [&](size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(&list[at]), strnlen(reinterpret_cast<const char*>(&list[at]), n));
  };
  const std::pair<const char*, const char*> cards[] = {{"Alice", "0123456789"}, {"Bob", "447900112233"},
                                                       {"Voicemail", "123"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(text(i * 64, 21), cards[i].first) << i;
    EXPECT_EQ(text(i * 64 + 21, 43), cards[i].second) << i;
  }
  EXPECT_EQ(std::vector<u8>(list.begin() + 3 * 64, list.end()), std::vector<u8>(list.size() - 3 * 64, 0));
  std::printf("phonebook list: %llu us virtual\n", static_cast<unsigned long long>(elapsed / 1000));
}

// The master holds a call this side does not have (its identity minus 7:
// 0, or beyond the table): the real call supervisor answers "unknown
// identity" and the answer goes back to the master.
TEST_F(LinkHandset, MastersRequestForAnUnknownCallIsRefusedBySupervisor) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(20 * S);
  for (u8 id : {7, 3, 13}) {
    m.TakeReceived();
    m.Send(Link(1033, {id, 0, 0, 0}));
    std::vector<u8> err;
    handset->RunUntil(
        [&] {
          for (const auto& r : m.TakeReceived())
            if (r.IpcCode() == 1036 || r.IpcCode() == 1034) err = r.bytes;
          return !err.empty();
        },
        5 * S);
    ASSERT_EQ(err.size(), hostdpram::LinkLength(1036)) << int(id);
    const u8* ipc = err.data() + 4;
    EXPECT_EQ(ipc[6] << 8 | ipc[7], 1036) << int(id);
    EXPECT_EQ(ipc[12], 16) << int(id);
    EXPECT_EQ(ipc[13], 25) << int(id);
  }
}

// The master's debug-screen request is answered with the screen's 152
// bytes, and its band request with the band set.
TEST_F(LinkHandset, MastersDebugScreenAndBandRequestsAreAnswered) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(20 * S);
  auto ask = [&](u8 type, u8 param, u16 code) {
    m.TakeReceived();
    m.Send(Link(5001, {3, type, param, 0}));
    return NextFromLink(code);
  };
  const std::vector<u8> screen = ask(4, 0, 5003);
  EXPECT_EQ(screen.size(), hostdpram::LinkLength(5003));
  EXPECT_EQ(screen.size(), 152u);
  const std::vector<u8> band = ask(5, 0, 5002);
  ASSERT_EQ(band.size(), hostdpram::LinkLength(5002));
  EXPECT_EQ(band[4 + 12], 3);
  EXPECT_EQ(band[4 + 13], 5);
}

// The master's debug request 3 stops this side until the chip's watchdog
// restarts it.
TEST_F(LinkHandset, MastersWatchdogResetRestartsThisSide) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(5 * S);
  ASSERT_EQ(handset->Resets(), 0u);
  m.Send(Link(5001, {3, 3, 0, 0}));
  EXPECT_TRUE(handset->RunUntil([&] { return handset->Resets() == 1; }, 5 * S));
}

// A program's whole output; empty when it could not run.
std::string Output(const std::string& vp_Command) {
  std::string out;
  if (FILE* f = popen((vp_Command + " 2>&1").c_str(), "r")) {
    char b[256];
    while (size_t n = fread(b, 1, sizeof b, f)) out.append(b, n);
    pclose(f);
  }
  return out;
}

// The master's key tones (1088, kind 0, keys 0-11): the tone generator's
// audio, as an 8 kHz WAV, decoded by multimon-ng.
TEST_F(LinkHandset, MastersDtmfToneDecodesWithARealProgram) {
  if (Output("command -v sox && command -v multimon-ng").find("multimon-ng") == std::string::npos)
    GTEST_SKIP() << "sox or multimon-ng is not installed";
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(20 * S);
  const size_t from = hostdsp_ToneAudio().size();
  for (u8 key = 0; key <= 11; ++key) {
    m.Send(Link(1088, {key, 2, 0, 0}));  // level 2, kind 0
    handset->RunFor(3 * S / 10);
  }
  const std::vector<s16>& a = hostdsp_ToneAudio();
  ASSERT_GT(a.size(), from + 800) << "no tone rendered";
  const std::string base = "/tmp/tipc_tone_" + std::to_string(getpid());
  ASSERT_TRUE(hostdsp_WriteToneWav(base + ".wav", from));
  const std::string decoded = Output("sox " + base + ".wav -t raw -r 22050 -e signed -b 16 -c 1 " + base +
                                     ".raw && multimon-ng -q -a DTMF -t raw " + base + ".raw");
  std::remove((base + ".wav").c_str());
  std::remove((base + ".raw").c_str());
  std::string digits;
  for (size_t at = decoded.find("DTMF: "); at != std::string::npos; at = decoded.find("DTMF: ", at + 6))
    digits += decoded[at + 6];
  EXPECT_EQ(digits, "0123456789*#") << decoded;
}

}  // namespace

// The MMS module, recorded.
u8 mms18_73IpcMsgToModule(u16 vp_Code, u16, u16, u16, u32 vp_Size, const u8* pp_Data) {
  g_Mms.emplace_back(vp_Code, std::vector<u8>(pp_Data, pp_Data + vp_Size));
  return 1;
}
