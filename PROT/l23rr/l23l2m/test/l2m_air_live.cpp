// A location update recorded on the live network (the lab's virtual Um):
// LAPDm answers the network's frames with the same uplink frames the
// network accepted, delivers its messages, SI5 on the SACCH included, and
// RR accepts its CHANNEL RELEASE.
#include <gtest/gtest.h>

#include "l2m_air_rr.h"
#include "l2mtest.h"

namespace {

using namespace l2mtest;

class Live : public L2mTest {
 protected:
  void SetUp() override {
    L2mTest::SetUp();
    airrr::Start();
  }
  void TearDown() override {
    airrr::Stop();
    L2mTest::TearDown();
  }
  // The next uplink frame, without its fill.
  Bytes Up() {
    Bytes f = Transmit();
    while (!f.empty() && f.back() == 0x2B) f.pop_back();
    return f;
  }
  // The last indication to RR: its operation and layer-3 message.
  std::pair<t_OperationType, Bytes> Delivered() const {
    const Bytes& b = Last().body;
    return {Last().op, b.size() >= 2 ? Bytes(b.begin() + 2, b.begin() + 2 + b[1]) : Bytes{}};
  }
};

TEST_F(Live, ALocationUpdateRecordedOnTheLiveNetwork) {
  const Bytes lu{0x05, 0x08, 0x72, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x33, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  Connect();
  Request(DL_ESTABLISH_REQ, Cat({{L2M_SDCCH << 4, 18}, lu}));
  EXPECT_EQ(Up(), Cat({{0x01, 0x3F, 0x49}, lu}));
  Downlink(Cat({{0x01, 0x73, 0x49}, lu}));  // UA, the message echoed
  EXPECT_EQ(Last().op, DL_ESTABLISH_CNF);

  // SI5 on the SACCH, under the network's layer-1 header 07 00.
  Downlink({0x03, 0x03, 0x49, 0x06, 0x1D, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00},
           L2M_SACCH);
  EXPECT_EQ(Delivered(), (std::pair<t_OperationType, Bytes>{DL_UNIT_DATA_IND, Cat({{0x06, 0x1D, 0x10}, Bytes(15, 0)})}));

  // AUTHENTICATION REQUEST; the response carries the acknowledgement.
  const Bytes auth{0x05, 0x12, 0x00, 0x2C, 0xFA, 0x49, 0x83, 0xFE, 0x23, 0x8C, 0xF2, 0xA9, 0xCD, 0xC4, 0x88, 0x75, 0x6D, 0x6C, 0xB9};
  Downlink(Cat({{0x03, 0x00, 0x4D}, auth}));
  EXPECT_EQ(Delivered(), (std::pair<t_OperationType, Bytes>{DL_DATA_IND, auth}));
  Request(DL_DATA_REQ, {0, 6, 0x05, 0x54, 0x0E, 0x79, 0x6D, 0x40});
  EXPECT_EQ(Up(), (Bytes{0x01, 0x20, 0x19, 0x05, 0x54, 0x0E, 0x79, 0x6D, 0x40}));
  Downlink({0x01, 0x21, 0x01});

  // LOCATION UPDATING ACCEPT, TMSI REALLOCATION COMPLETE.
  Downlink({0x03, 0x22, 0x39, 0x05, 0x02, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x17, 0x05, 0xF4, 0xA4, 0xBE, 0xDC, 0x93});
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x1B});
  EXPECT_EQ(Up(), (Bytes{0x01, 0x42, 0x09, 0x05, 0x1B}));
  Downlink({0x01, 0x41, 0x01});

  // MM INFORMATION in two segments, each acknowledged by RR.
  const Bytes info1{0x05, 0x32, 0x43, 0x08, 0x87, 0xCF, 0x79, 0xFB, 0xCD, 0x0C, 0x8B, 0x01, 0x45, 0x08, 0x87, 0xCF,
                    0x79, 0xFB, 0xCD, 0x0C};
  const Bytes info2{0x8B, 0x01, 0x47, 0x62, 0x21, 0x31, 0x81, 0x72, 0x94, 0x00};
  Downlink(Cat({{0x03, 0x44, 0x53}, info1}));
  EXPECT_EQ(Up(), (Bytes{0x03, 0x61, 0x01}));
  Downlink(Cat({{0x03, 0x46, 0x29}, info2}));
  EXPECT_EQ(Up(), (Bytes{0x03, 0x81, 0x01}));
  EXPECT_EQ(Delivered(), (std::pair<t_OperationType, Bytes>{DL_DATA_IND, Cat({info1, info2})}));

  // CHANNEL RELEASE: accepted by RR, cause 0; the link is released.
  Downlink({0x03, 0x48, 0x0D, 0x06, 0x0D, 0x00});
  const auto [op, release] = Delivered();
  ASSERT_EQ(op, DL_DATA_IND);
  int cause = -1;
  EXPECT_EQ(airrr::Examine(release.data(), static_cast<int>(release.size()), &cause), 1);
  EXPECT_EQ(cause, 0);
  Up();  // the RR response
  Request(DL_RELEASE_REQ, {0, 0});
  EXPECT_EQ(Up(), (Bytes{0x01, 0x53, 0x01}));
  Downlink({0x01, 0x73, 0x01});
  EXPECT_EQ(Last().op, DL_RELEASE_CNF);
  EXPECT_EQ(State(), s_l2m_IDLE);
}

}  // namespace
