// The framework's test rig: process 51 on the kernel fixture with pools,
// test modules in slots 0 (calls), 1 (network) and 5 (phonebook) whose
// entries record their calls, spies in place of the parts not built yet,
// and a device that records the watchdog writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "din3gd.h"
#include "lk9int.h"
#include "rtkmsgtest.h"

namespace looktest {

using Bytes = std::vector<u8>;

// What the test modules and spies saw, in order ("bs 0/3", "rp 0/3 k1",
// "if 1/7", "ip 0/2", "task 5/1", "tone 56", "root 2D81", "store ctx",
// "restore ctx", "idle").
extern std::vector<std::string> g_Calls;
extern bool g_If[64];          // answer of an if entry by function code
extern u8 g_Rout;              // routing's answer (2: pass)
extern u16 g_Widget;           // the widgets' answer (0: not consumed)
extern bool g_ContextStored;   // a context fits the situation
extern std::vector<std::pair<u8, u8>> g_Stores;  // the context stores: type, display kept
extern u8 g_LinkAnswer;        // the processor link's answer
extern std::vector<u16> g_Watchdog;  // values written to the watchdog register
extern std::vector<t_MsgHeader> g_Sent;  // messages sent (headers)
extern void (*g_TaskHook)(u8 vp_Slot, const t_mcc* pp_Mcc);  // runs after a recorded task

// Reply rows of the test calls module (slot 0): row k is 0x2D00 + 8k + 1
// and + 2; the test phonebook (slot 5) row 10 is 0x2A51/0x2A52; the test
// network row 1 0x2C21/0x2C22.
constexpr u16 Cnf(u8 vp_Row) { return static_cast<u16>(0x2D00 + 8 * vp_Row + 1); }
constexpr u16 Err(u8 vp_Row) { return static_cast<u16>(0x2D00 + 8 * vp_Row + 2); }

// Free clusters of all pools.
u32 FreeClusters();
// Every GD report as "level:code" (hex), in order.
std::string Reports();

class LookTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A message from the pools: header and body (body bytes after the 8).
  static t_MsgHeader* Msg(u16 vp_Op, u8 vp_From, const Bytes& vp_Body = {});
  static t_MsgHeader* Key(u8 vp_Key, u8 vp_Digit = 0, u8 vp_Press = 0);
  // Dispatches a message as the kernel does (its reference is given back
  // after the handler) and returns the dispatch's watchdog writes.
  static size_t Dispatch(t_MsgHeader* pp_Msg);
  static size_t DispatchTimer(u32 vp_Id);
  // Starts a script with no message current (a timer object of id 0).
  static void Start(const t_mcc* pp_Script);
  // Task 15 takes whatever is sent to it (editor requests, keyboard
  // configurations, internal events) and releases it.
  static void DrainMmiTask();
  static u32 StoredCount();
  static std::vector<u16> StoredOps();

  u32 v_FreeAtStart = 0;
};

}  // namespace looktest
