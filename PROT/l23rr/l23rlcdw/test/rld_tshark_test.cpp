// The uplink blocks RLD writes against tshark, where it is installed: the
// Packet Downlink Ack/Nack (with and without a channel request) and the
// Packet Control Acknowledgement read back with the fields as written and
// without a malformed mark.
#include <cstdlib>
#include <string>
#include <utility>

#include "rldtest.h"
#include "l3dissect.h"
#include "pdmlexpect.h"

using namespace rldtest;

namespace {

using Packet = std::vector<std::pair<std::string, std::string>>;

// Raw radio blocks carry nothing that names their protocol, so they are written with user link
// type 148 and the option maps that type to the uplink RLC/MAC dissector. The single quotes keep
// the shell from touching the inner double quotes.
std::vector<Packet> Dissect(const std::vector<Bytes>& frames) {
  return fixture_PdmlFields(fixture_DissectFrames(
      148, frames, "-o 'uat:user_dlts:\"User 1 (DLT=148)\",\"gsm_rlcmac_ul\",\"0\",\"\",\"0\",\"\"'", "-T pdml"));
}

void Expect(const Packet& got, const std::vector<std::pair<std::string, u64>>& want, const std::string& what) {
  fixture_ExpectFields(got, want, what);
}

class RldTshark : public RldTest {
 protected:
  void SetUp() override {
    // The skip returns before the kernel is set up. TearDown still runs then, which is harmless as
    // it only clears a pointer.
    if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed";
    RldTest::SetUp();
    Config(kTlli);
    Filter(MAC_FILTER_DW_TFI);
    // This message takes the TLLI low octet first, so the octets are kTlli, 0xC1234567, reversed.
    // The control acknowledgement below must carry it.
    Inject(RLL_UPDATE_TX_TLLI_REQ, {0x67, 0x45, 0x23, 0xC1}, PROCESS_RLU);
  }
  static Blk Whole(u8 bsn, bool fbi, bool sp) {
    // Length 19 with the last-indicator bit set gives 0x4D; with 19 octets of data it fills the 20
    // of CS-1.
    Bytes body = {static_cast<u8>(19 << 2 | 1)};
    body.resize(20, 0x11);
    return Data(bsn, body, 0, false, fbi, sp);
  }
};

TEST_F(RldTshark, UplinkBlocksReadBack) {
  Establish();
  // BSN 1 is left out. The poll then reports SSN 3 and a bitmap whose lowest bit is BSN 2: binary
  // 101, or 5. Once BSN 1 arrives it is 7.
  Pdch({Whole(0, false, false), Whole(2, false, true)});
  // It comes after the first poll, so only the second acknowledgement has the channel request.
  Inject(RAL_DW_TBF_CHANNEL_REQUEST_IND, {1, 2, 9, 0, 0x12, 0x34, 0, 0}, PROCESS_MAC);
  Pdch({Whole(1, true, true)});
  Inject(RAL_DW_TBF_RELEASE_CNF, {}, PROCESS_MAC);
  // In unacknowledged mode the polled final block is answered with a Packet Control
  // Acknowledgement instead of an Ack/Nack.
  Establish(kTlli, RLD_MODE_UNACK);
  Pdch({Whole(0, true, true)});
  ASSERT_EQ(g_Tx.size(), 3u);
  const std::vector<Packet> p = Dissect({TxData(g_Tx[0]), TxData(g_Tx[1]), TxData(g_Tx[2])});
  ASSERT_EQ(p.size(), 3u);
  Expect(p[0],
         {{"gsm_rlcmac.ul.message_type", 2},
          {"gsm_rlcmac.dl.tfi", kDwTfi},
          {"gsm_rlcmac.dl.final_ack_indication", 0},
          {"gsm_rlcmac.dl.starting_sequence_number", 3},
          {"gsm_rlcmac.received_block_bitmap", 5},
          {"gsm_rlcmac.packet_downlink_ack_nack.channel_request_description_exist", 0}},
         "acknowledgement");
  Expect(p[1],
         {{"gsm_rlcmac.ul.message_type", 2},
          {"gsm_rlcmac.dl.final_ack_indication", 1},
          {"gsm_rlcmac.dl.starting_sequence_number", 3},
          {"gsm_rlcmac.received_block_bitmap", 7},
          {"gsm_rlcmac.packet_downlink_ack_nack.channel_request_description_exist", 1},
          {"gsm_rlcmac.ul.channel_request_description_peak_throughput_class", 9},
          {"gsm_rlcmac.ul.channel_request_description_radio_priority", 2},
          {"gsm_rlcmac.dl.rlc_mode", 1},
          {"gsm_rlcmac.ul.channel_request_description_llc_pdu_type", 0},
          {"gsm_rlcmac.ul.channel_request_description_rlc_octet_count", 0x1234}},
         "final acknowledgement with a channel request");
  Expect(p[2],
         {{"gsm_rlcmac.ul.message_type", 1}, {"gsm_rlcmac.tlli", kTlli}, {"gsm_rlcmac.ul.packet_control_ack_ctrl_ack", 3}},
         "control acknowledgement");
}

}  // namespace
