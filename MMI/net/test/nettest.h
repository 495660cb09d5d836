// Rig of the network module tests: the kernel with pools, the messages the
// module sends recorded, the parameter blocks it reads and writes, the
// SIM's home network.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "netint.h"
#include "rtkmsgtest.h"

namespace nettest {

using Bytes = std::vector<u8>;

struct Sent {
  u8 v_To;
  u16 v_Op;
  u16 v_Length;
  Bytes v_Body;  // from byte 12
  Bytes v_Raw;   // the whole message
};
extern std::vector<Sent> g_Sent;
extern std::vector<u32> g_Reports;  // General Defense codes
extern std::map<u16, std::array<u8, 12>> g_Blocks;
extern int g_Saves;
extern u16 g_SimMcc, g_SimMnc;  // the SIM's home network

// A message in static memory, header then the body from byte 12.
u32 Msg(u16 vp_Op, const void* pp_Body, size_t vp_Size);
template <typename T>
u32 Msg(const T& rp_Message) {
  return Msg(0, reinterpret_cast<const u8*>(&rp_Message) + 12, sizeof(T) - 12);
}
u32 Word(u16 vp_Block);
void SetWord(u16 vp_Block, u32 vp_Value);
// Edit-buffer entry n (1-based).
std::string Entry(u8 vp_Index);

t_mcc Op(u16 vp_Code, u16 a3 = 0, u16 a4 = 0);
bool If(u16 vp_Code, u16 a3 = 0);
void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0);
void Request(u16 vp_Code, u16 a3 = 0);
// Reply kind 1 confirmation, 2 error.
void Reply(u16 vp_Code, u8 vp_Kind, u32 vp_Msg);
void Ind(u16 vp_Code, u32 vp_Msg);

class NetTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  u32 v_Free = 0;
};

}  // namespace nettest
