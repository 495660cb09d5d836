// Fixture of the SMS module tests: volume "app" mounted, the dual-port RAM
// attached, the index empty, 100 SIM records; builders of stored records,
// SIM record images and supervisor indications; the test engine.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfltest.h"
#include "smsint.h"
#include "spm0int.h"

namespace smstest {

struct Part {
  u8 ref, total, seq;  // total 0: no concatenation header
};

// A stored record (198 bytes): DELIVER for 1/3/25/27, SUBMIT otherwise.
std::vector<u8> MeRecord(u8 vp_Status, const std::string& rp_Number, Part vp_Part = {0, 0, 0},
                         const std::vector<u8>& rp_Scts = {0x62, 0x21, 0x51, 0x01, 0x20, 0x30, 0x00},
                         const std::string& rp_Text = "hi", bool vp_Marker = true);
// SIM record pos (1-based) in the supervisor's image.
void SimRecord(u8 vp_Pos, u8 vp_Status, const char* pp_Number, Part vp_Part = {0, 0, 0}, u8 vp_Second = 0);
// The whole store file, or empty when it cannot be read.
std::vector<u8> File();
void PutFile(const std::vector<u8>& rp_Bytes);
// A message in static memory, as the framework hands it: its 32-bit address.
u32 Message(const void* pp_Body, u16 vp_Length);
// Numbers of the list in order.
std::vector<std::string> Numbers(u8 vp_List);

// The test engine: what the last play command carried.
struct Played {
  int calls = 0;
  u8 event = 0, count = 0;
  bool refuse = false;
};
extern Played g_Played;

class SmsTest : public GflTest {
 protected:
  void SetUp() override;
};

}  // namespace smstest
