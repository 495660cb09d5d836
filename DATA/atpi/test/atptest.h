// The interpreter and ATPCTM on the kernel with the parameter store started
// on a fresh NOR image. The test plays the medium interface switch (19) and
// the MMI (51): it keeps what reaches them and answers the MMI's
// indications as told (grant, refuse with an inhibit mask, stay silent).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "atp.h"
#include "atpctm.h"
#include "hfdtest.h"

namespace atptest {

struct Seen {
  u8 v_From, v_To;
  t_OperationType v_Op;
  std::vector<u8> a_Msg;  // whole message
};

enum class Mmi { Grant, Silent };

class AtpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the tasks; n kernel ticks first when asked.
  static void Run(u32 vp_Ticks = 0);
  // Bytes from the PC as MIS gives them.
  static void Pc(const std::string& vp_Bytes);
  // A complete line as ATPCTM hands it over (bypassing the accumulation).
  static void Line(const std::string& vp_Line);
  // A message to ATPCTM from a process (body after the header).
  static void To53(u8 vp_From, t_OperationType vp_Op, const std::vector<u8>& vp_Body = {});
  // Everything sent to the PC since the last call, in order.
  static std::string Output();
  // The data requests' control bytes since the start.
  static std::vector<u8> ControlBytes();
  static std::vector<Seen> Sent(u8 vp_To, t_OperationType vp_Op);
  static u8 State();
  // Records what reaches the supervisors and the clock (SPE, SPP, SPD,
  // SPN, SPC, CLK), DCM, the PPP server and DSM for Sent().
  static void Supervisors();
  // Records what reaches these processes too, their tasks run by the test.
  static void Watch(std::initializer_list<u8> vp_Processes);
  static u32 FreeBlocks();
  // Power off once the store has written, and start again on the same
  // image (the one named by g_Image).
  void Restart();

  u32 v_FreeAtStart = 0;

 public:
  static Mmi g_Mmi;
  static u8 g_Inhibit;
  static const char* g_Image;  // null: a fresh unnamed image
  // MIS drains the transmit buffer into the output and confirms.
  static bool g_Drain;
};

}  // namespace atptest
