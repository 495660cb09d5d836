// The data manager: services from bearer capabilities, the buffers with
// their breaks and flow control, RA0 frames both ways, the manager's side of
// a non-transparent call (RLP recorded) and the connect indication.
#include <gtest/gtest.h>

#include "csdrig.h"
#include "rapi.h"

using namespace csdrig;

namespace {

// Host(false) makes RLP a recorder, so a test sees what the manager sends it and plays the answers
// itself. Call control, fax and MMI are recorders too; all land in g_Got in order of arrival.
class DsmTest : public CsdTest {
 protected:
  void SetUp() override {
    CsdTest::SetUp();
    Host(false);
  }
  // A transparent 9600 bit/s data call, synchronised and answered.
  void OpenData() {
    Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_TRANSPARENT));
    ASSERT_NE(p_dsm, nullptr);
    // A first octet of 0x80 is the sync frame; 60 of them at 20 ms make the 1200 ms after which
    // the open is confirmed.
    DSM_DATA_RX_BUFFER[0] = 0x80;
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF).size(), 1u);
    ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF)[0].body[1], DSM_RESULT_OK);
    // The network's status all on.
    std::memcpy(DSM_DATA_RX_BUFFER, "\x01\x00", 2);
    for (int i = 0; i < 50; ++i) Frame();
    ASSERT_EQ(Of(MOBI_DSM_CONNECT_IND).size(), 1u);
  }
  // Returns how many octets were taken, which is less than n when the ring fills up. The values
  // count up from first and wrap at 256.
  static u16 Write(u16 n, u8 first = 0) {
    std::vector<u8> v(n);
    for (u16 i = 0; i < n; ++i) v[i] = static_cast<u8>(first + i);
    return dsm3_02WriteData(v.data(), n, DSM_BUFFER_TYPE_UP);
  }
  static Bytes Read(u16 n, t_dsm_BufferType t = DSM_BUFFER_TYPE_UP) {
    Bytes v(n);
    v.resize(dsm3_01ReadData(v.data(), n, t));
    return v;
  }
};

// ---------------------------------------------------------------- services

TEST_F(DsmTest, ServicesByBearerCapability) {
  struct Case {
    Bytes bc;
    // Bit 0x08 swaps the fax buffers: 25 clusters up and 1 down without it, 1 up and 25 down with
    // it.
    u8 ti;
    t_OperationType sent;  // 0: refused with an error answer
    u8 up, dn;
  } ka[] = {
      {Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT), 0, RLP_OPEN_REQ, 20, 6},
      {Bc(DSM_ITC_PLMN_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT), 0, RLP_OPEN_REQ, 20, 6},
      {Bc(DSM_ITC_UDI_DATA, DSM_UR_4800_BPS, DSM_CE_NON_TRANSPARENT), 0, 0, 0, 0},
      {Bc(DSM_ITC_FAX, DSM_UR_9600_BPS, DSM_CE_TRANSPARENT), 0, FAX_OPEN_REQ, 25, 1},
      {Bc(DSM_ITC_FAX, DSM_UR_2400_BPS, DSM_CE_TRANSPARENT), 0x08, FAX_OPEN_REQ, 1, 25},
      {Bc(DSM_ITC_FAX, DSM_UR_1200_BPS, DSM_CE_TRANSPARENT), 0, 0, 0, 0},
      {Bc(DSM_ITC_FAX, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT), 0, 0, 0, 0},
      {Bc(DSM_ITC_UDI_DATA, DSM_UR_300_BPS, DSM_CE_TRANSPARENT), 0, 0xFFFF, 20, 6},
      {Bc(DSM_ITC_UDI_DATA, 7, DSM_CE_TRANSPARENT), 0, 0, 0, 0},
      {Bytes{3, 0xA1, 0x88, 0xA1}, 0, 0, 0, 0},  // ends before octet 6c
  };
  for (const Case& c : ka) {
    g_Got.clear();
    Open(c.bc, c.ti);
    const auto cnf = Of(MOBI_DSM_OPEN_CNF);
    if (c.sent == 0) {
      ASSERT_EQ(cnf.size(), 1u);
      EXPECT_EQ(cnf[0].body[1], DSM_RESULT_ERROR);
    } else {
      EXPECT_TRUE(cnf.empty());
      if (c.sent != 0xFFFF) {
        EXPECT_EQ(Of(c.sent).size(), 1u);
      }
      ASSERT_NE(p_dsm, nullptr);
      EXPECT_EQ(p_dsm->p_BufferUp->v_ClusterCount, c.up);
      EXPECT_EQ(p_dsm->p_BufferDn->v_ClusterCount, c.dn);
    }
    // Closes after refused cases as well, so that each case starts from s_dsm_Close with p_dsm
    // null.
    Send(PROCESS_CMR, PROCESS_DSM, MOBI_DSM_CLOSE_REQ, {c.ti, DSM_CLOSE_ALL});
    Run();
    EXPECT_EQ(p_dsm, nullptr);
    EXPECT_EQ(DsmState(), s_dsm_Close);
  }
}

// The refusal carries the second request's ti, 3, and the first call's context must survive it.
TEST_F(DsmTest, SecondOpenIsReportedAndRefused) {
  Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT));
  t_dsm* first = p_dsm;
  Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_TRANSPARENT), 3);
  ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_OPEN_CNF)[0].body, (Bytes{3, DSM_RESULT_ERROR}));
  EXPECT_TRUE(HasGd(DSM_GD_ALREADY_OPEN));
  EXPECT_EQ(p_dsm, first);
}

TEST_F(DsmTest, DspConfigurationWord) {
  t_dsm_Service s{};
  ASSERT_TRUE(dsm1_20SetService(Bc(DSM_ITC_UDI_DATA, DSM_UR_2400_BPS, DSM_CE_TRANSPARENT, DSM_EVEN_PARITY, false, true).data(), 0, &s));
  // The shifts bind before the ors, so the three words expected in this test are 0x030E, 0x0525
  // and 0x0451.
  EXPECT_EQ(dsm1_19SetDspConfig(s), 0x0300 | 3 << 2 | 2);
  ASSERT_TRUE(dsm1_20SetService(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT).data(), 0, &s));
  EXPECT_EQ(dsm1_19SetDspConfig(s), 0x0500 | 0x20 | 1 << 2 | 1);
  ASSERT_TRUE(dsm1_20SetService(Bc(DSM_ITC_FAX, DSM_UR_4800_BPS, DSM_CE_TRANSPARENT, DSM_1_PARITY).data(), 0, &s));
  EXPECT_EQ(dsm1_19SetDspConfig(s), 0x0400 | 0x40 | 4 << 2 | 1);
  // Set-up presets the uplink frame: an RLP NULL frame, else the idle frame.
  dsm1_21ConfigureDsp(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT).data());
  // The NULL header 0x3DF8 stands low octet first behind the two leading octets, as Put in RLP's
  // frame code writes it.
  EXPECT_EQ(Bytes(DSM_DATA_TX_BUFFER, DSM_DATA_TX_BUFFER + 5), (Bytes{0x1C, 0x01, 0xF8, 0x3D, 0}));
  dsm1_21ConfigureDsp(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_TRANSPARENT).data());
  EXPECT_EQ(Bytes(DSM_DATA_TX_BUFFER, DSM_DATA_TX_BUFFER + 3), (Bytes{0x80, 0x00, 0}));
}

TEST_F(DsmTest, ModifyAnswers) {
  // With the test SIM flag set and no call open, 9600 alone of these three modes is answered with
  // 1.
  v_dsm_TestSimCard = 1;
  EXPECT_EQ(dsm1_05ModifyReq(8, DSM_CHANNEL_MODE_4800), 0);
  EXPECT_EQ(dsm1_05ModifyReq(8, DSM_CHANNEL_MODE_2400), 0);
  EXPECT_EQ(dsm1_05ModifyReq(8, DSM_CHANNEL_MODE_9600), 1);
  v_dsm_TestSimCard = 0;
  EXPECT_EQ(dsm1_05ModifyReq(8, DSM_CHANNEL_MODE_4800), 1);
  Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT));
  EXPECT_EQ(dsm1_05ModifyReq(16, 255), 0);  // not a full-rate traffic channel
  EXPECT_EQ(dsm1_05ModifyReq(8, 255), 1);
  EXPECT_EQ(dsm1_05ModifyReq(8, DSM_CHANNEL_MODE_9600), 1);
  // The open call runs at 9600, so the 4800 that was answered with 1 before the open now gets 0.
  EXPECT_EQ(dsm1_05ModifyReq(8, DSM_CHANNEL_MODE_4800), 0);
  EXPECT_EQ(dsm1_05ModifyReq(8, 7), 0);
  EXPECT_TRUE(HasGd(DSM_GD_BAD_MODE));
}

// ---------------------------------------------------------------- buffers

TEST_F(DsmTest, RingKeepsOneOctetFree) {
  OpenData();
  const u16 cap = 20 * DSM_CLUSTER_BYTES;
  // Leaves 100 octets, of which the next write gets 99: with the last one filled, full and empty
  // would look the same.
  EXPECT_EQ(Write(cap - 100), cap - 100);
  EXPECT_EQ(Write(200), 99);
  EXPECT_EQ(Write(10), 0);
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP), cap - 1);
  // The octets come out in order across the cluster ends and the wrap.
  EXPECT_EQ(Read(600).size(), 600u);
  // Goes into the space the read has freed, across the end of the ring.
  EXPECT_EQ(Write(300, 7), 300);
  Bytes all;
  for (Bytes b; !(b = Read(1000)).empty();) all.insert(all.end(), b.begin(), b.end());
  ASSERT_EQ(all.size(), cap - 1u - 600u + 300u);
  for (u16 i = 0; i < 300; ++i) EXPECT_EQ(all[all.size() - 300 + i], static_cast<u8>(7 + i));
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP), 0);
}

TEST_F(DsmTest, ZeroCopyReservationsCommitOnTheNextCall) {
  OpenData();
  u8* p = nullptr;
  // A reservation stops at the cluster end; it counts once committed.
  Write(500);
  // Moves both positions to 500, so that 12 octets are left to the cluster end and the request for
  // 100 gets those 12.
  Read(500);
  EXPECT_EQ(dsm3_04WriteDataPtr(&p, 100, DSM_BUFFER_TYPE_UP), 12);
  std::memset(p, 0xAB, 12);
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP), 0);
  EXPECT_EQ(dsm3_04WriteDataPtr(&p, 3, DSM_BUFFER_TYPE_UP), 3);
  std::memset(p, 0xCD, 3);
  // A request for 0 reserves nothing and only commits, which brings the total to 12 + 3 = 15.
  EXPECT_EQ(dsm3_04WriteDataPtr(&p, 0, DSM_BUFFER_TYPE_UP), 0);
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP), 15);
  // Reads work alike: 12 up to the cluster end, then 3, and the call that returns 0 releases those
  // last 3.
  EXPECT_EQ(dsm3_03ReadDataPtr(&p, 20, DSM_BUFFER_TYPE_UP), 12);
  EXPECT_EQ(p[11], 0xAB);
  EXPECT_EQ(dsm3_03ReadDataPtr(&p, 20, DSM_BUFFER_TYPE_UP), 3);
  EXPECT_EQ(p[0], 0xCD);
  EXPECT_EQ(dsm3_03ReadDataPtr(&p, 20, DSM_BUFFER_TYPE_UP), 0);
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP), 0);
  // A clear drops what is held and the breaks.
  Write(10);
  t_dsm_StatusParam s{0, 0, 0, 3};
  dsm5_02WriteFlow(&s);
  dsm3_07ClearData(DSM_BUFFER_TYPE_UP);
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP), 0);
  Write(4);
  // The ten octets and the break of length 3 are gone, so the read takes the new four and no break
  // is found.
  EXPECT_EQ(Read(10).size(), 4u);
  EXPECT_EQ(dsm5_03RdFlow()->v_BreakLen, 0);
}

TEST_F(DsmTest, NoContextReadsAndWritesNothing) {
  u8 b[4] = {};
  EXPECT_EQ(dsm3_02WriteData(b, 4, DSM_BUFFER_TYPE_UP), 0);
  EXPECT_EQ(dsm3_01ReadData(b, 4, DSM_BUFFER_TYPE_DN), 0);
  EXPECT_EQ(dsm5_01ReadFlow(), nullptr);
}

TEST_F(DsmTest, PcStoppedAt5120AndReleasedAt2560) {
  OpenData();
  Write(5119);
  // The stop comes with octet 5120. It still holds at 2562 and ends at 2560, so the PC is not
  // switched on and off with each octet near one limit.
  EXPECT_EQ(dsm5_01ReadFlow()->v_X, 0);
  Write(1);
  EXPECT_EQ(dsm5_01ReadFlow()->v_X, 1);
  Read(2558);
  EXPECT_EQ(dsm5_01ReadFlow()->v_X, 1);  // 2562 held
  Read(2);
  EXPECT_EQ(dsm5_01ReadFlow()->v_X, 0);
}

TEST_F(DsmTest, BreakAfterThirtyOctets) {
  OpenData();
  Write(30);
  t_dsm_StatusParam s{0, 0, 0, 7};
  dsm5_02WriteFlow(&s);
  Write(10, 100);
  // 40 octets are held, but the break lies after 30: reads give 20, then 10, then nothing until
  // the break is taken.
  EXPECT_EQ(Read(20).size(), 20u);
  EXPECT_EQ(Read(20).size(), 10u);
  EXPECT_EQ(Read(20).size(), 0u);  // stopped at the break
  EXPECT_EQ(dsm5_03RdFlow()->v_BreakLen, 7);
  EXPECT_EQ(dsm5_03RdFlow()->v_BreakLen, 0);
  EXPECT_EQ(Read(20), (Bytes{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
}

TEST_F(DsmTest, SixthBreakIsLost) {
  OpenData();
  // Each break is tied to the octet before it. Five can be waiting; the sixth is dropped, but its
  // octet is not.
  for (u8 i = 1; i <= 6; ++i) {
    Write(1, i);
    t_dsm_StatusParam s{0, 0, 0, i};
    dsm5_02WriteFlow(&s);
  }
  Write(1, 9);
  Bytes got;
  std::vector<u8> breaks;
  // One read and one look at the status per round take one break. After the fifth, octets 6 and 9
  // come out together; the spare rounds show that nothing more follows.
  for (int k = 0; k < 20; ++k) {
    Bytes b = Read(10);
    got.insert(got.end(), b.begin(), b.end());
    if (const u8 l = dsm5_03RdFlow()->v_BreakLen) breaks.push_back(l);
  }
  EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5, 6, 9}));
  EXPECT_EQ(breaks, (std::vector<u8>{1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------- RA0

TEST_F(DsmTest, Ra0CharactersPerFrame) {
  struct Case {
    t_dsm_Service s;
    // The counts come from rounding up the running total. 9600 bit/s gives 192 bits in 20 ms, at
    // 10 bits a character 19.2: totals of 20, 39, 58, 77, 96 and 116 make 20, 19, 19, 19, 19, 20.
    // The 2400 case has 9.6 characters a frame. At 300 bit/s a character takes 12 bits and a frame
    // 6, hence 1, 0, 1, 0.
    std::vector<u8> counts;
  } ka[] = {
      {{DSM_UR_9600_BPS, 0, 1, DSM_RCR_FR, DSM_ONE_STOP_BIT, DSM_EIGHT_DATA_BITS, DSM_NO_PARITY, 0}, {20, 19, 19, 19, 19, 20}},
      {{DSM_UR_2400_BPS, 0, 1, DSM_RCR_HR, DSM_ONE_STOP_BIT, DSM_SEVEN_DATA_BITS, DSM_EVEN_PARITY, 0}, {10, 10, 9, 10, 9, 10}},
      {{DSM_UR_300_BPS, 0, 1, DSM_RCR_FR, DSM_TWO_STOP_BITS, DSM_EIGHT_DATA_BITS, DSM_ODD_PARITY, 0}, {1, 0, 1, 0, 1, 0}},
  };
  OpenData();
  for (const Case& c : ka) {
    ASSERT_TRUE(dsm6_09RA0Allocate(&c.s, p_dsm->p_RA0));
    dsm3_07ClearData(DSM_BUFFER_TYPE_UP);
    Write(500);
    std::vector<u8> got;
    for (size_t i = 0; i < c.counts.size(); ++i) {
      dsm6_06RA0UplinkData();
      // The length octet counts the status octet too, hence the 1 less.
      got.push_back(static_cast<u8>(DSM_DATA_TX_BUFFER[0] - 1));
    }
    EXPECT_EQ(got, c.counts);
  }
  t_dsm_Service bad{0, 0, 1, 0, 0, 1, 3, 0};
  EXPECT_FALSE(dsm6_09RA0Allocate(&bad, p_dsm->p_RA0));
}

TEST_F(DsmTest, Ra0UplinkStatusAndBreak) {
  OpenData();
  t_dsm_StatusParam s{0, 1, 0, 0};  // the PC's SB off: X follows it
  dsm5_02WriteFlow(&s);
  Write(25);
  s.v_BreakLen = 45;
  dsm5_02WriteFlow(&s);
  Write(3, 200);
  std::vector<Bytes> frames;
  for (int i = 0; i < 6; ++i) {
    dsm6_06RA0UplinkData();
    const u8 n = DSM_DATA_TX_BUFFER[0] == 2 ? 3 : DSM_DATA_TX_BUFFER[0] + 1;
    frames.emplace_back(DSM_DATA_TX_BUFFER, DSM_DATA_TX_BUFFER + n);
  }
  // A length octet, a status octet and 20 characters make 22. The status 0x60 is 0x40 for SB off
  // and 0x20 for X.
  EXPECT_EQ(frames[0].size(), 22u);
  EXPECT_EQ(frames[0][1], 0x60);
  EXPECT_EQ(frames[1][0], 6);  // the five octets before the break
  // The low bits of the status give the place of the break, 1 meaning ahead of any data, and the
  // third octet gives its length. The break is spread over three frames: 20 + 19 + 6 = 45.
  EXPECT_EQ(frames[2], (Bytes{2, 0x61, 20}));  // 45 break characters
  EXPECT_EQ(frames[3], (Bytes{2, 0x61, 19}));
  EXPECT_EQ(frames[4], (Bytes{2, 0x61, 6}));
  EXPECT_EQ(frames[5], (Bytes{4, 0x60, 200, 201, 202}));
}

TEST_F(DsmTest, Ra0Downlink) {
  OpenData();
  auto Rx = [](const Bytes& f) {
    std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
    std::memcpy(DSM_DATA_RX_BUFFER, f.data(), f.size());
    dsm6_07RA0DownlinkData();
  };
  Rx({4, 0x40, 'a', 'b', 'c'});
  EXPECT_EQ(p_dsm->p_DnStatusIn->v_SB, 1);
  EXPECT_EQ(p_dsm->p_DnStatusIn->v_SA, 0);
  EXPECT_EQ(Read(10, DSM_BUFFER_TYPE_DN), (Bytes{'a', 'b', 'c'}));
  // A break at position 3: two octets, the length, the rest.
  Rx({6, 0x03, 'd', 'e', 9, 'f', 'g'});
  // The downlink break is taken with dsm5_01ReadFlow, the uplink one with dsm5_03RdFlow; until
  // then the read stops there.
  EXPECT_EQ(Read(10, DSM_BUFFER_TYPE_DN), (Bytes{'d', 'e'}));
  EXPECT_EQ(dsm5_01ReadFlow()->v_BreakLen, 9);
  EXPECT_EQ(Read(10, DSM_BUFFER_TYPE_DN), (Bytes{'f', 'g'}));
  // A position at or past the length is no break.
  Rx({2, 0x05, 'h'});
  EXPECT_EQ(Read(10, DSM_BUFFER_TYPE_DN), (Bytes{'h'}));
  // Nothing to take, and a length past the buffer: dropped and counted.
  for (const Bytes& f : {Bytes{0, 0, 'x'}, Bytes{128, 0, 'x'}, Bytes{127, 0, 'x'}, Bytes{50, 0, 'x'}}) Rx(f);
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_DN), 0);
  // Lengths 127 and 50 are counted as too long; 0 and 128 carry nothing and are not. 49 is the
  // longest taken: the status octet and 48 characters.
  EXPECT_EQ(v_dsm_LongFrames, 2u);
  Rx({49, 0});
  EXPECT_EQ(dsm3_08ReadDataSize(DSM_BUFFER_TYPE_DN), 48);
}

// ---------------------------------------------------------------- connection and status

TEST_F(DsmTest, TransparentOpenAfterSyncThenConnectOnce) {
  Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_TRANSPARENT));
  EXPECT_EQ(DsmState(), s_dsm_Open);
  // Frames before the sync do not count towards the 60, or the confirmation would come five frames
  // sooner.
  for (int i = 0; i < 5; ++i) Frame();  // no sync frame yet
  DSM_DATA_RX_BUFFER[0] = 0x80;
  for (int i = 0; i < 59; ++i) Frame();
  EXPECT_TRUE(Of(MOBI_DSM_OPEN_CNF).empty());
  Frame();  // 1200 ms of frames
  ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF).size(), 1u);
  EXPECT_EQ(DsmState(), s_dsm_Connect);
  EXPECT_EQ(p_dsm->v_Connect, DSM_CARRIER);
  // The network's SB and X on together: 50 frames for X.
  std::memcpy(DSM_DATA_RX_BUFFER, "\x01\x00", 2);
  for (int i = 0; i < 49; ++i) Frame();
  EXPECT_TRUE(Of(MOBI_DSM_CONNECT_IND).empty());
  Frame();
  EXPECT_EQ(Of(MOBI_DSM_CONNECT_IND).size(), 1u);
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(Of(MOBI_DSM_CONNECT_IND).size(), 1u);
  EXPECT_EQ(dsm5_01ReadFlow()->v_SA, 0);
}

TEST_F(DsmTest, ConnectTenFramesAfterSbWithXOn) {
  Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_TRANSPARENT));
  DSM_DATA_RX_BUFFER[0] = 0x80;
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_EQ(p_dsm->v_Connect, DSM_CARRIER);
  std::memcpy(DSM_DATA_RX_BUFFER, "\x01\x40", 2);  // X on, SB off
  // 80 frames are well past the 50 that X needs, so from here only the 10 frames of SB are waited
  // for.
  for (int i = 0; i < 80; ++i) Frame();
  EXPECT_TRUE(Of(MOBI_DSM_CONNECT_IND).empty());
  DSM_DATA_RX_BUFFER[1] = 0;
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_TRUE(Of(MOBI_DSM_CONNECT_IND).empty());
  Frame();
  EXPECT_EQ(Of(MOBI_DSM_CONNECT_IND).size(), 1u);
}

TEST_F(DsmTest, RegisteredSerialSideIsNotified) {
  OpenData();
  // Static, so that the lambda needs no capture and still converts to a plain function pointer.
  static int s_Calls;
  s_Calls = 0;
  t_dsm_RegisterReq r{};
  r.p_Function = [] { ++s_Calls; };
  r.v_TimeOut = 100;
  r.v_RegisterType = DSM_REGISTER_FUNCTION;
  // Send puts its own header in front, so the body starts behind the one in the struct.
  const u8* b = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  Send(PROCESS_MIS, PROCESS_DSM, MOBI_DSM_REGISTER_REQ, Bytes(b, b + sizeof r - sizeof(t_MsgHeader)));
  Run();
  dsm5_01ReadFlow();  // the terminal has the status
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(s_Calls, 0);
  // Data: told at once, the time-out having run; then not before it runs
  // again, the data being left unread.
  std::memcpy(DSM_DATA_RX_BUFFER, "\x03\x00xy", 4);
  Frame();
  EXPECT_EQ(s_Calls, 1);
  // Status-only frames: the second call must come from the two octets still unread, after 5 x 20 =
  // 100 ms.
  std::memcpy(DSM_DATA_RX_BUFFER, "\x01\x00", 2);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(s_Calls, 1);
  Frame();  // 100 ms on
  EXPECT_EQ(s_Calls, 2);
}

// ---------------------------------------------------------------- the non-transparent side

class DsmRlpTest : public DsmTest {
 protected:
  // Plays RLP's side: the recorder never answers, so each step of the link has to be sent from
  // here.
  static void FromRlp(t_OperationType op, const Bytes& b = {}) {
    Send(PROCESS_RLP, PROCESS_DSM, op, b);
    Run();
  }
  static Bytes Xid(u8 type, u8 version, u8 iws, u8 mws, u8 t1, u8 n2, u8 t2) { return {type, version, iws, mws, t1, n2, t2}; }
  void OpenRlp() {
    Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT));
    FromRlp(RLP_OPEN_CNF);
  }
  void Connect() {
    OpenRlp();
    FromRlp(RLP_CONN_CNF, {1});
    Tick(12);
    Run();
  }
};

TEST_F(DsmRlpTest, DefaultXidGoesStraightToConnection) {
  OpenRlp();
  EXPECT_EQ(Of(RLP_ACTIV_REQ).size(), 1u);
  EXPECT_EQ(Of(RLP_CONN_REQ).size(), 1u);
  EXPECT_TRUE(Of(RLP_XID_REQ).empty());
  EXPECT_EQ(DsmState(), s_dsm_Conn);
  EXPECT_TRUE(v_dsm_Initialised);
}

TEST_F(DsmRlpTest, CrlpChangeNegotiatesFirst) {
  t_dsm_StatusReq q{};
  // The window of 40 differs from the default, which is what makes the manager negotiate before it
  // connects.
  q.s_Xid = {0, 0, 40, 61, 48, 6, 0xFF};
  q.v_StatusType = DSM_STATUS_CRLP;
  const u8* b = reinterpret_cast<const u8*>(&q) + sizeof(t_MsgHeader);
  Send(PROCESS_ATP_PS, PROCESS_DSM, MOBI_DSM_STATUS_REQ, Bytes(b, b + sizeof q - sizeof(t_MsgHeader)));
  Run();
  OpenRlp();
  EXPECT_TRUE(Of(RLP_CONN_REQ).empty());
  EXPECT_EQ(DsmState(), s_dsm_Xid);
  Tick(5);
  Run();
  ASSERT_EQ(Of(RLP_XID_REQ).size(), 1u);
  EXPECT_EQ(Of(RLP_XID_REQ)[0].body[2], 40);
  // The network's response within our values: connection.
  FromRlp(RLP_XID_IND, Xid(DSM_XID_RSP, 0, 40, 61, 50, 6, 8));
  EXPECT_EQ(Of(RLP_CONN_REQ).size(), 1u);
  EXPECT_EQ(DsmState(), s_dsm_Conn);
  EXPECT_EQ(vp_RlpVar, nullptr);  // RLP is a recorder here
}

TEST_F(DsmRlpTest, NetworkXidCommandIsLimited) {
  OpenRlp();
  // Limits applied: version 1 down to 0, both windows 70 down to 61, T1 20 up to 38, T2 2 up to 4.
  // N2 is taken as sent.
  FromRlp(RLP_XID_IND, Xid(DSM_XID_CMD, 1, 70, 70, 20, 1, 2));
  const t_dsm_XidParameters& x = *p_dsm->p_Xid;
  EXPECT_EQ(x.v_Version, 0);
  EXPECT_EQ(x.v_IWFToMS, 61);
  EXPECT_EQ(x.v_MSToIWF, 61);
  EXPECT_EQ(x.v_T1, 38);
  EXPECT_EQ(x.v_N2, 1);
  EXPECT_EQ(x.v_T2, 4);
  ASSERT_EQ(Of(RLP_XID_REQ).size(), 1u);  // answered with the values taken
  EXPECT_EQ(Of(RLP_XID_REQ)[0].body, (Bytes{0, 0, 61, 61, 38, 1, 4}));
}

TEST_F(DsmRlpTest, LinkErrorsResetOnceThenDisconnect) {
  Connect();
  ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_OPEN_CNF)[0].body[1], DSM_RESULT_OK);
  FromRlp(RLP_ERROR_IND);
  EXPECT_EQ(Of(RLP_RESET_REQ).size(), 1u);
  EXPECT_TRUE(v_dsm_RlpInReset);
  EXPECT_EQ(DsmState(), s_dsm_Error);
  // An error during the reset is not met with another reset: the flag is cleared and call control
  // is told.
  FromRlp(RLP_ERROR_IND);
  ASSERT_EQ(Of(MOBI_DSM_DISCONNECT_IND).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_DISCONNECT_IND)[0].body, Bytes{RLP_DISCONNECT});
  EXPECT_FALSE(v_dsm_RlpInReset);
  // After a successful reset the link is back.
  g_Got.clear();
  FromRlp(RLP_RESET_CNF);
  EXPECT_EQ(DsmState(), s_dsm_Connect);
  // A reset asked for by the other side needs an answer, unlike the confirmation of our own.
  FromRlp(RLP_RESET_IND);
  EXPECT_EQ(Of(RLP_RESET_RSP).size(), 1u);
}

TEST_F(DsmRlpTest, ProtocolCloseKeepsTheContext) {
  Connect();
  Send(PROCESS_CMR, PROCESS_DSM, MOBI_DSM_CLOSE_REQ, {4, DSM_CLOSE_PROTOCOL});
  Run();
  EXPECT_EQ(Of(RLP_DISC_REQ).size(), 1u);
  EXPECT_EQ(DsmState(), s_dsm_CloseProtocol);
  // The close is confirmed only once RLP has disconnected, and with the ti 4 of the request.
  EXPECT_TRUE(Of(MOBI_DSM_CLOSE_CNF).empty());
  FromRlp(RLP_DISC_CNF);
  ASSERT_EQ(Of(MOBI_DSM_CLOSE_CNF).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_CLOSE_CNF)[0].body, (Bytes{4, DSM_RESULT_OK}));
  EXPECT_NE(p_dsm, nullptr);
  // Closing all is what frees the context; this second confirmation comes without an answer from
  // RLP.
  Send(PROCESS_CMR, PROCESS_DSM, MOBI_DSM_CLOSE_REQ, {4, DSM_CLOSE_ALL});
  Run();
  EXPECT_EQ(Of(RLP_CLOSE_REQ).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_CLOSE_CNF).size(), 2u);
  EXPECT_EQ(p_dsm, nullptr);
  EXPECT_EQ(DsmState(), s_dsm_Close);
  EXPECT_FALSE(v_dsm_Initialised);
}

TEST_F(DsmRlpTest, ConnectionRefusedUntilStartsRunOut) {
  OpenRlp();
  // Each refusal is followed within 80 ms by a new request: 1 + 6 = 7. The seventh refusal ends
  // the attempts with an error.
  for (int i = 0; i < 6; ++i) {
    FromRlp(RLP_CONN_CNF, {2});
    Tick(8);
    Run();
  }
  EXPECT_EQ(Of(RLP_CONN_REQ).size(), 7u);
  EXPECT_TRUE(Of(MOBI_DSM_OPEN_CNF).empty());
  FromRlp(RLP_CONN_CNF, {2});
  ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_OPEN_CNF)[0].body[1], DSM_RESULT_ERROR);
  EXPECT_EQ(DsmState(), s_dsm_ClosePending);
}

}  // namespace
