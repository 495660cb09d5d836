// The SIM card driver in its task on the kernel, over the virtual card in
// the SIM slot, the timer compare and a power chip that answers the
// driver's SIM register accesses. A test task stands in for SIM access:
// it records every message the driver sends it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dsmc.h"
#include "hostsim.h"
#include "hsmc.h"
#include "rtkmsgtest.h"

extern bool g_InCall;  // what the MMI answers when asked for a call

namespace hsmctest {

struct Received {
  t_OperationType op;
  t_ProcessIdentity from;
  std::vector<u8> body;
};

// Power chip registers 2, 34 and 35 as the SIM interface uses them.
struct Chip {
  bool present = true;
  u8 control = 0, status = 0, flags = 0;
  u32 enabled = 0;
  u32 writes34 = 0;
  u32 activations = 0;  // supply switched on
};
extern Chip g_Chip;

// The default card with CHV1 enabled, "from" lines of its profile replaced by "to".
hostsim::SimProfile Profile(std::vector<std::pair<std::string, std::string>> edits = {});

// The driver's rig on a kernel already set up: the card slot, timer
// compare, power chip and interrupts, and task 30 for SIM access. The test
// fixture below is it in a test; a fuzz target uses it alone.
class Driver {
 public:
  void Attach();
  void Detach();

  void Insert(hostsim::SimProfile profile);
  // Starts task 8 with the driver (and its two neighbours' placeholders).
  void StartDriver();

  // Requests as SIM access sends them.
  void Send(t_OperationType op, const std::vector<u8>& body = {}, t_ProcessIdentity from = PROCESS_SAP);
  void Init() { Send(TDA_INIT_REQ); }
  void Reset(u8 type = 1) { Send(TDA_RESET_CARD_REQ, {type}); }
  void Command(u8 cla, u8 ins, u8 p1, u8 p2, u8 p3);
  void Command(u8 cla, u8 ins, u8 p1, u8 p2, const std::vector<u8>& data);

  // Runs until a message with this operation has arrived since the last
  // request or the last message awaited (true), or the limit.
  bool Await(t_OperationType op, u64 max_ns = 5'000'000'000ull);
  void Run(u64 ns);
  // The last answer, and its status words.
  const Received& Last() const { return got[mark - 1]; }
  static u16 Sw(const Received& r) {
    return static_cast<u16>(r.body[r.body.size() - 2] << 8 | r.body[r.body.size() - 1]);
  }
  // Runs a complete exchange and returns the answer's bytes (data, SW1, SW2),
  // or nothing when the driver answered otherwise.
  std::vector<u8> Exchange(u8 cla, u8 ins, u8 p1, u8 p2, u8 p3);
  std::vector<u8> Exchange(u8 cla, u8 ins, u8 p1, u8 p2, const std::vector<u8>& data);
  // Reset request answered by TDA_RESET_CARD_CNF.
  bool PowerUp(u8 type = 1);

  static bool HasGd(u32 code);
  static const t_OperationDescriptor* State();
  // Pool blocks held now, beyond the driver's own process instance.
  int HeldBlocks() const { return Held() - held_at_start; }
  static u16 Held();

  std::unique_ptr<hostsim::SimCard> card;
  std::vector<Received> got;
  size_t mark = 0;
  int held_at_start = 0;  // Await looks at what arrived from here on
};

class DriverTest : public rtkmsgtest::KernelTest, public Driver {
 protected:
  using Driver::Run;
  void SetUp() override {
    KernelTest::SetUp();
    Attach();
  }
  void TearDown() override { Detach(); }
};

}  // namespace hsmctest
