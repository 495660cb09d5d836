// The loop-back through the data service: a transparent data call opened
// on the data manager, the module's registration sent to it, and bytes
// received in radio frames coming back in the frames sent.
#include <random>

#include "csdrig.h"
#include "int.h"
#include "rapi.h"

using namespace csdrig;

namespace {

class IntLoopTest : public CsdTest {
 protected:
  void SetUp() override {
    CsdTest::SetUp();
    Host(false);
    int0_0init();
    Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_TRANSPARENT));
    ASSERT_NE(p_dsm, nullptr);
    DSM_DATA_RX_BUFFER[0] = 0x80;
    for (int i = 0; i < 60; ++i) Frame();
    std::memcpy(DSM_DATA_RX_BUFFER, "\x01\x00", 2);
    for (int i = 0; i < 50; ++i) Frame();
    ASSERT_EQ(Of(MOBI_DSM_CONNECT_IND).size(), 1u);
    const t_mcc m = {MCC_BS, SG_INT, INT_REQ_DSM_REGISTER, 0, 0, nullptr, 0};
    int0_1bs(&m);
    Run();
    ASSERT_NE(p_dsm->p_Register, nullptr);
    ASSERT_EQ(p_dsm->p_Register->p_Function, &int1_0DsmRegister);
  }
  // One frame received with vp_Data (at most 48 octets), the data octets
  // of the frame sent appended to rp_Sent.
  static void Exchange(const Bytes& vp_Data, Bytes& rp_Sent) {
    std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
    DSM_DATA_RX_BUFFER[0] = static_cast<u8>(vp_Data.size() + 1);
    if (!vp_Data.empty()) std::memcpy(DSM_DATA_RX_BUFFER + 2, vp_Data.data(), vp_Data.size());
    Frame();
    const u8 n = DSM_DATA_TX_BUFFER[0];
    if (n >= 2 && (DSM_DATA_TX_BUFFER[1] & 1) == 0) rp_Sent.insert(rp_Sent.end(), DSM_DATA_TX_BUFFER + 2, DSM_DATA_TX_BUFFER + 1 + n);
  }
};

TEST_F(IntLoopTest, AThousandRandomBytesComeBackUnchanged) {
  std::mt19937 g(1234);
  Bytes in(1000);
  for (u8& b : in) b = static_cast<u8>(g());
  Bytes out;
  for (size_t i = 0; i < in.size(); i += 20)
    Exchange(Bytes(in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i + 20)), out);
  for (int i = 0; i < 400 && out.size() < in.size(); ++i) Exchange({}, out);
  EXPECT_EQ(out, in);
}

TEST_F(IntLoopTest, EachCallEchoesAtMostFiftyBytes) {
  Bytes in(120);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<u8>(i);
  ASSERT_EQ(dsm3_02WriteData(in.data(), 120, DSM_BUFFER_TYPE_DN), 120);
  Bytes out;
  for (u16 want : {50, 50, 20, 0}) {
    int1_0DsmRegister();
    Bytes piece(100);
    piece.resize(dsm3_01ReadData(piece.data(), 100, DSM_BUFFER_TYPE_UP));
    EXPECT_EQ(piece.size(), want);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(out, in);
}

}  // namespace
