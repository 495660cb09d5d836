// Layer-1 test fixture on the kernel: chosen process names are served by a
// recording test task (task 30), so what layer 1 sends them can be read
// back; General Defense reports and pool use are at hand.
//
//   class MyTest : public l1test::L1Test {};
//   TEST_F(MyTest, X) {
//     Record({PROCESS_L1A});        // the task's place: reports land in got
//     l1s9_15SendErrorInd(7);
//     ASSERT_EQ(got.size(), 1u);
//     EXPECT_EQ(got[0].As<t_l1s_Msg>().error_ind.error, 7);
//   }
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "din3gd.h"
#include "rtkmsgtest.h"

namespace l1test {

struct Received {
  t_ProcessIdentity to;
  t_ProcessIdentity from;
  t_OperationType op;
  std::vector<u8> bytes;  // the whole message, header included
  template <typename T>
  T As() const {
    T v{};
    std::memcpy(&v, bytes.data(), std::min(sizeof v, bytes.size()));
    return v;
  }
};

// A record of the play-back journal: its type and what names it (the
// operation type of a message, the identity of a short record, the code of
// a defence record, the frame of a frame interrupt), and its data.
struct JournalRecord {
  u8 type;
  u32 key;
  std::vector<u8> data;
  bool operator==(const JournalRecord& o) const { return type == o.type && key == o.key; }
};
// Names of the placeholders (the synchronous part's and the traced DSP
// calls) that ran since the previous call; the first call after SetUp
// gives those since SetUp.
std::vector<std::string> Calls();
bool Has(const std::vector<std::string>& pp_Calls, const char* pp_Name);

// The records behind the start record up to the end marker; a record that
// runs past the write position fails the test.
std::vector<JournalRecord> Journal();

class L1Test : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The named processes (at most 5) become the recording test task's.
  void Record(std::initializer_list<u8> pp_Processes);
  static bool HasGd(u8 vp_Level, u32 vp_Code);
  static u32 GdCount();
  // Pool blocks held now.
  static u32 Held();
  std::vector<Received> got;
};

// The synchronous part from its start-up state, the DSP stand-in on the
// bus, the journal started, one frame per frame interrupt.
class L1sTest : public L1Test {
 protected:
  void SetUp() override;
  // Frame counters at the absolute frame vp_Fn.
  static void At(s32 vp_Fn);
};

}  // namespace l1test
