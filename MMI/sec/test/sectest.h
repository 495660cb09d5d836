// Rig of the PIN security and SIM access module tests: the kernel with
// pools; the messages the modules send recorded; the two parameter blocks
// of the phone password and lock in a test section; the call state, the
// settings items, the lock flags, the country code and the other
// processor's fields of the shared record set by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtkmsgtest.h"

namespace sectest {

using Bytes = std::vector<u8>;

struct Sent {
  u8 v_To;
  u16 v_Op;
  u16 v_Length;
  Bytes v_Body;  // from byte 12
};
extern std::vector<Sent> g_Sent;
extern std::vector<u32> g_Reports;  // General Defense codes
extern bool g_CallActive;
extern u8 g_Items[42];
extern u32 g_LockFlag, g_Mcc;
extern bool g_PowerOnTimer;
// What the other processor wrote at bytes 20 to 23 of the shared record.
extern u8 g_Master[4];
// The blocks 0x0804 and 0x080B (12 bytes each); null when absent.
extern u8 g_Settings[12], g_Password[12];
extern bool g_NoSection;
extern int g_Saves;
extern int g_Backlight;  // seconds of the last main-light request

// A message in static memory (header, then the body from byte 12 unless
// vp_Raw), as the framework hands it over: its 32-bit address.
u32 Msg(u16 vp_Op, const Bytes& vp_Body, bool vp_Raw = false);
// Big-endian word of a block.
u32 Word(const u8* pp_Block, u8 vp_Index);
void PutWord(u8* pp_Block, u8 vp_Index, u32 vp_Value);
// Edit-buffer entries 1 and 2.
std::string Entry(u8 vp_Index);
void SetEntry1(const char* pp_Text);

class SecTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  u32 v_Free = 0;
};

}  // namespace sectest
