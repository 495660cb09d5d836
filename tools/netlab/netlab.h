// Test support: the GSM network on loopback (tools/netlab) seen from a test that
// runs inside its namespace. The test is declared with fw_network_gtest, which
// starts the network first (a CTest fixture) and runs the test in its namespace
// with NETLAB_* in the environment:
//
//   fw_network_gtest(cell_test SOURCES cell_test.cpp DEPS netlab NETWORK cs)
//
//   TEST(Cell, SendsSystemInformation) {
//     netlab::Network net;
//     ASSERT_TRUE(net.Ready()) << net.Error();
//     netlab::Downlink dl(net);
//     ASSERT_TRUE(dl.Open()) << dl.Error();
//     netlab::Block b;
//     ASSERT_TRUE(dl.Receive(b, 2000));   // the next downlink block
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netlab {

// GSMTAP channel sub-types seen on the virtual air interface.
enum SubType : std::uint8_t {
  kBcch = 1, kCcch = 2, kRach = 3, kAgch = 4, kPch = 5, kSdcch4 = 7, kSdcch8 = 8,
  kSacch = 0x80, kPdtch = 13,
};

// The running network, from the environment its test was started with.
class Network {
 public:
  Network();
  // All of the environment was there and well formed.
  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  std::string ns;            // network namespace
  std::string mode;          // "cs" or "gprs"
  std::string dir;           // logs, capture, configurations
  std::string dl_group;      // the BTS sends the downlink here
  std::string ul_group;      // and takes the uplink from here
  std::uint16_t port = 0;    // GSMTAP port of both groups
  std::uint16_t arfcn = 0;
  std::string subscribers;   // table: IMSI MSISDN algorithm Ki, one a line
  std::uint8_t pdch_ts = 0;  // PDCH timeslots of the cell, bit n for timeslot n
  // VTY port of an element ("bsc", "msc", "hlr", ...), 0 when it is not running.
  std::uint16_t Vty(const std::string& element) const;

 private:
  std::string error_;
};

// Timeslot numbers apart by commas ("4,5,6,7", "" for none) as a bit mask;
// false when the text is not such a list.
bool ParseTimeslots(const std::string& text, std::uint8_t& mask);

// One GSMTAP Um block.
struct Block {
  std::uint8_t timeslot = 0;
  std::uint16_t arfcn = 0;
  bool uplink = false;
  std::int8_t signal_dbm = 0;
  std::int8_t snr_db = 0;
  std::uint32_t fn = 0;        // first TDMA frame of the block
  std::uint8_t sub_type = 0;
  std::uint8_t sub_slot = 0;
  std::vector<std::uint8_t> payload;
};

// Parses one datagram; false (out untouched) unless it is a whole GSMTAP v2 Um packet.
bool ParseBlock(const std::uint8_t* data, std::size_t len, Block& out);

// Receives the downlink group only, never a station's uplink.
class Downlink {
 public:
  explicit Downlink(const Network& net);
  ~Downlink();
  Downlink(const Downlink&) = delete;
  Downlink& operator=(const Downlink&) = delete;

  bool Open() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  // The next downlink block within timeout_ms; false when none came.
  bool Receive(Block& out, int timeout_ms);

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace netlab
