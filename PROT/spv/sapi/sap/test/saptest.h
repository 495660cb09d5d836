// SIM access in its task on the kernel fixture, with a test process in the
// card driver's place. The stand-in driver answers every command from a
// virtual card at the APDU level (or with the answers a test queues), and
// confirms resets, clock, sleep and disconnection at once. Test processes
// stand in for ACC, STK, GMM and the requesters; each keeps what it gets.
//
//   class MyTest : public saptest::SapTest {};
//   TEST_F(MyTest, X) {
//     Detect();                                   // card in, brought up
//     Send(MOBI_SAP_BINARY_READ_REQ, {50});       // as SPE
//     const saptest::Msg* c = Last(MOBI_SAP_BINARY_READ_CNF);
//     ASSERT_NE(c, nullptr);
//     EXPECT_EQ(c->body(2), 9);                   // v_LengthData
//   }
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "din3gd.h"
#include "hostsim.h"
#include "rtkmsgtest.h"
#include "sap0int.h"

namespace saptest {

struct Msg {
  t_ProcessIdentity from, to;
  t_OperationType op;
  std::vector<u8> bytes;  // the whole message
  u8 body(size_t i) const { return bytes.at(sizeof(t_MsgHeader) + i); }
  u16 body16(size_t i) const { return static_cast<u16>(body(i) | body(i + 1) << 8); }
  size_t size() const { return bytes.size() - sizeof(t_MsgHeader); }
};

// A command the stand-in driver received.
struct Command {
  u8 ins, p1, p2, p3;
  std::vector<u8> data;
  bool send;  // TDA_SEND_DATA_TO_CARD_REQ
};

// The default card with "from" lines of its profile replaced by "to".
hostsim::SimProfile Profile(const std::vector<std::pair<std::string, std::string>>& edits = {});

extern std::vector<u8> g_SimNo;  // what the master was told of the SIM

class SapTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  void UseCard(hostsim::SimProfile profile);
  // The card is detected and brought up (false when SAP is not Ready).
  bool Detect();
  // A card whose CHV1 is disabled (and the lines of its profile replaced),
  // brought up; what it took is forgotten.
  void Up(std::vector<std::pair<std::string, std::string>> vp_Edits = {});
  // The last command with this INS.
  const Command* LastIns(u8 vp_Ins) const;
  // A request to SAP from a process (SPE unless named).
  void Send(t_OperationType vp_Op, const std::vector<u8>& vp_Body = {}, u8 vp_From = PROCESS_SPE);
  // A message of the card driver to SAP.
  void FromDriver(t_OperationType vp_Op, const std::vector<u8>& vp_Body = {});
  void Answer(const std::vector<u8>& vp_Bytes) { FromDriver(TDA_ANSWER_FROM_CARD_CNF, vp_Bytes); }
  void DriverError(u8 vp_Type, u8 vp_Speed = 1) { FromDriver(TDA_ERROR_IND, {vp_Type, vp_Speed}); }
  void Ticks(u32 vp_Count) { Tick(vp_Count); }
  // Ticks a timer of SAP was armed with (the kernel counts the tick under
  // way too); 0 when it is not running.
  static u32 TimerLeft(t_OperationType vp_Op) {
    const u32 v = RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_SAP, vp_Op));
    return v > 0 ? v - 1 : 0;
  }
  // Answers the commands held so far from the card, one by one, until the
  // condition holds (or none is left).
  void Pump(const std::function<bool()>& vp_Until = [] { return false; });

  // Messages received by the test processes since the last Clear().
  const Msg* Last(t_OperationType vp_Op) const;
  size_t Count(t_OperationType vp_Op) const;
  size_t CountIns(u8 vp_Ins) const;
  void Clear();
  static const t_OperationDescriptor* State();
  static std::vector<u32> Gd();
  static bool HasGd(u32 vp_Code, u8 vp_Level = DIN_GD_NON_BLOCKING);
  int HeldBlocks() const;

  std::unique_ptr<hostsim::SimCard> card;
  std::deque<std::vector<u8>> forced;  // answers of the next commands (data, SW1, SW2)
  bool hold = false;                   // commands wait for Answer()
  bool hold_disconnect = false;        // disconnections wait for their confirmation
  std::vector<Command> commands;
  size_t answered = 0;  // commands answered so far
  std::vector<Msg> driver;  // every message to the driver
  std::vector<Msg> got;     // every message to the other test processes

 private:
  int held_at_start = 0;
};

}  // namespace saptest
