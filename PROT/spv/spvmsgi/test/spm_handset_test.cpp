// The SMS supervisor in the whole handset, over cards whose SMS files
// differ from the default card's: the start-up steps through SIM access,
// the records read, and what the files leave in the supervisor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acc0int.h"
#include "accpin.h"
#include "harness.h"
#include "hostsim.h"
#include "spm0int.h"
#include "spvseci.h"

namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

const t_OperationDescriptor* State(u8 vp_Process) {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(vp_Process, 0, &s);
  return s;
}

std::vector<std::vector<u8>> g_Waiting;  // APPI_SMS_WAITING_IND bodies
void (*g_Previous)(t_MsgHeader*);
void Capture(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Transmitter) == PROCESS_SPM && pp_Msg->v_OperationType == APPI_SMS_WAITING_IND) {
    const u8* b = reinterpret_cast<const u8*>(pp_Msg);
    g_Waiting.emplace_back(b + 12, b + pp_Msg->v_Length);
  }
  if (g_Previous) g_Previous(pp_Msg);
}

// "record n 03 <SC> <DELIVER>" lines for records a..b.
std::string Used(int a, int b) {
  std::string s;
  for (int n = a; n <= b; ++n)
    s += "record " + std::to_string(n) + " 03 07914477581006 50 04 0A81103254769800006221318140000005E8329BFD06\n";
  return s;
}

const char k_SmsLine[] = "ef 7F10/6F3C linear 10x176 read=CHV1 update=CHV1\n";
const char k_FreeRecords[] = "record 2 00\nrecord 3 00\nrecord 4 00\nrecord 5 00\nrecord 6 00\nrecord 7 00\n"
                             "record 8 00\nrecord 9 00\nrecord 10 00\n";
const char k_Last[] = "ef 7F10/6F4A linear 5x13 read=CHV1 update=CHV1\n";

// The start-up over one card: EF SMS's record reads, enquiries and the
// virtual time from the first EF SMS command to the last.
struct SmsFileUse {
  int sms_reads = 0, enquiries = 0, apdus = 0;
  u64 first_ns = 0, last_ns = 0;
};

class SpmHandsetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  // Powers the handset with the default card changed by the edits and
  // waits for SIM start-up to end.
  void Start(const Edits& vp_Edits) {
    g_Waiting.clear();
    card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile(vp_Edits));
    u16 vl_File = 0;
    card->OnApdu([this, vl_File](const hostsim::SimCard::Apdu& a) mutable {
      if (a.header[1] == 0xA4 && a.command.size() == 2) vl_File = static_cast<u16>(a.command[0] << 8 | a.command[1]);
      if (vl_File != 0x6F3C) return;
      ++run.apdus;
      if (run.first_ns == 0) run.first_ns = handset->Now();
      run.last_ns = handset->Now();
      run.sms_reads += a.header[1] == 0xB2;
      run.enquiries += a.header[1] == 0xA2;
    });
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
    ASSERT_TRUE(acctest_EnterChv1(*handset));
    handset->RunUntil([] { return State(PROCESS_SPM) == a_spm_InitWithSmsPpMtAndIdle; }, 10'000'000'000ull);
  }

  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  SmsFileUse run;
};

TEST_F(SpmHandsetTest, MessageStoresOfSeveralSizes) {
  struct {
    const char* name;
    Edits edits;
    u8 records, free, to_be_read;
    bool one_by_one;
  } const k_Cases[] = {
      {"10 records", {}, 10, 9, 0, false},
      {"100 records, 10 used",
       {{k_SmsLine, "ef 7F10/6F3C linear 100x176 read=CHV1 update=CHV1\n"}, {k_FreeRecords, Used(2, 10)}},
       100, 90, 9, false},
      {"150 records", {{k_SmsLine, "ef 7F10/6F3C linear 150x176 read=CHV1 update=CHV1\n"}}, 100, 99, 0, true},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.name);
    run = {};
    Start(c.edits);
    EXPECT_EQ(State(PROCESS_SPM), a_spm_InitWithSmsPpMtAndIdle);
    EXPECT_EQ(g_spm.s_Init.v_InitSms, SPM_STEP_DONE);
    EXPECT_EQ(g_spm.v_NbSmsRecords, c.records);
    EXPECT_EQ(g_spm.v_NbFreeSmsRecords, c.free);
    EXPECT_EQ(g_spm.v_NbToBeReadSmsRecords, c.to_be_read);
    EXPECT_EQ(g_spm.v_NbReadSmsRecords, 1);
    EXPECT_EQ(g_spm.v_SapDoNotManageNbMaxSms, c.one_by_one);
    if (c.one_by_one) {
      EXPECT_EQ(run.sms_reads, 100);
    }

    std::printf("[ figure ] %s: %d APDUs on EF SMS (%d record reads, %d enquiries), %.1f virtual ms\n", c.name,
                run.apdus, run.sms_reads, run.enquiries, static_cast<double>(run.last_ns - run.first_ns) / 1e6);
    TearDown();
  }
}

// EF SMSR longer than EF SMS, EF SMSS with a reference, EF VMWI of one and
// two bytes.
TEST_F(SpmHandsetTest, StatusReportsReferenceAndWaitingFlags) {
  struct {
    const char* name;
    const char* vmwi;
    std::vector<std::vector<u8>> waiting;  // {type, icon} of each start-up indication
  } const k_Cases[] = {
      {"VMWI of 1 byte", "ef 7F20/6F11 transparent 1 read=CHV1 update=CHV1\ndata A5\n", {{0, 2}}},
      {"VMWI of 2 bytes", "ef 7F20/6F11 transparent 2 read=CHV1 update=CHV1\ndata 55 A5\n", {{2, 1}}},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.name);
    Start({{"ef 7F10/6F43 transparent 2 read=CHV1 update=CHV1\n",
            "ef 7F10/6F43 transparent 2 read=CHV1 update=CHV1\ndata 05 FF\n"},
           // SST: service 35 (status reports) allocated and activated.
           {"ef 7F20/6F38 transparent 5 read=CHV1 update=ADM\ndata CF 30 C3 03 03\n",
            "ef 7F20/6F38 transparent 9 read=CHV1 update=ADM\ndata CF 30 C3 03 03 00 00 00 30\n"},
           {k_Last, std::string(k_Last) + "ef 7F10/6F47 linear 150x30 read=CHV1 update=CHV1\n" +
                        "ef 7F20/6F16 transparent 3 read=CHV1 update=ADM\ndata 02 00 00\n" + c.vmwi}});
    EXPECT_EQ(g_spm.v_NbSmsrRecords, 10);
    EXPECT_EQ(g_spm.s_Init.v_InitSmsr, SPM_STEP_DONE);
    EXPECT_EQ(g_spm.v_MsgRef, 5);
    EXPECT_EQ(g_spm.s_Init.v_InitVmwi, SPM_STEP_DONE);
    std::vector<std::vector<u8>> waiting;
    for (const auto& w : g_Waiting) waiting.push_back({w[1], w[4]});
    EXPECT_EQ(waiting, c.waiting);
    TearDown();
  }
}

}  // namespace
