// The DSP boot against the stand-in's boot protocol, the download tables,
// the host-port commands and the dumps.
#include "din3gd.h"
#include "dspcmd.h"
#include "dsp7tab.h"
#include "dsprf.h"
#include "dsptest.h"
#include "hostchip.h"
#include "hostdsp.h"

namespace {

class DspBoot : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    hostchip_OnGpioWrite(hostdsp_GpioWritten);
  }
  void TearDown() override {
    hostchip_OnGpioWrite(nullptr);
    DspTest::TearDown();
  }
};

TEST_F(DspBoot, AFullBootFollowsTheProtocolAndQueuesItsFirstJobs) {
  DSP7_0InitAll(0);
  // The whole log is compared, so a missing, extra or reordered step fails. The reset comes twice:
  // before the loader and again once the firmware is in.
  EXPECT_EQ(hostdsp_BootLog(),
            (std::vector<std::string>{"reset", "loader", "firmware", "reset", "asi", "running"}));
  EXPECT_EQ(hostdsp_Patches(), 4u);  // the program's patch, two fixed ones, the start flag
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(v_dsp_RFinit_frames, 25);
  // The boot only queues its jobs. This flag stays set until they have been handed over and the
  // result treatment has read the version.
  EXPECT_TRUE(v_dsp_First_Time);

  DSP0_3Send();
  const std::vector<std::vector<u16>>& j = hostdsp_JobList();
  // Guards the fixed indexes below; the length itself is left open.
  ASSERT_GE(j.size(), 12u);
  EXPECT_EQ(j[0], (std::vector<u16>{0x0107, j[0][1], 0x00BC, 0xB44B, 8, 1, 0x8000}));  // receive path muted
  EXPECT_EQ(j[1], (std::vector<u16>{0x0107, j[1][1], 0x00BC, 0xB123, 0, 1, 601}));
  EXPECT_EQ(j[1][1] & 0xFF, 0x07);
  EXPECT_EQ(j[2], (std::vector<u16>{0x0106, j[2][1], 0x00A8, 0xEFA0, 0, 1}));
  EXPECT_EQ(j[3][9], 8);
  EXPECT_EQ(j[4][9], 50);
  EXPECT_EQ(j[6].size(), 17u);  // the 14 debug words
  EXPECT_EQ(j[7][0], 0x0108);  // RF signal state 0
  // The main program's download: 105 data words, then its trigger job.
  EXPECT_EQ(j[8][0], 0x410A);
  EXPECT_EQ(j[8][7], 105);
  EXPECT_EQ(j[9][0], 0x410B);
  // The initial audio features and the equalizer follow.
  bool vl_Features = false, vl_Equalizer = false;
  // These two are looked for by content, so their place in the list is free. The header is tested
  // first: 0x010A promises ten words, so word 4 exists.
  for (const std::vector<u16>& k : j) {
    vl_Features |= k[0] == 0x0110 && k[2] == 0x00A4;
    vl_Equalizer |= k[0] == 0x010A && k[4] == 0x47E1;
  }
  EXPECT_TRUE(vl_Features && vl_Equalizer);
  EXPECT_EQ(hostdsp_Faults(), 0u);
  // The version comes back with the acknowledgement of the 0x00A8 job.
  DSP0_4ResultTreatment();
  EXPECT_FALSE(v_dsp_First_Time);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspBoot, AWrongVersionOrResetMessageIsReported) {
  hostdsp_SetVersion(0x0C06);
  hostdsp_SetResetMessage({0xFF03, 0x0000, 0x0002});
  DSP7_0InitAll(3);
  // The reset message is judged during the boot, the version only once its result is read, hence
  // the second report further down.
  EXPECT_EQ(Reports(), std::vector<u32>{0x19070007});
  DSP0_3Send();
  DSP0_4ResultTreatment();
  EXPECT_EQ(Reports(), (std::vector<u32>{0x19070007, 0x190004FD}));
}

TEST_F(DspBoot, ASilentPortIsReportedAndASoftResetSendsNothing) {
  hostdsp_FallSilent(6000);
  DSP7_0InitAll(0);
  ASSERT_GE(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0], 0x190700F6u);
  EXPECT_EQ(Reports()[1], 0x1907000Bu);

  // Called to empty the record, so that the check below sees only what the soft reset writes.
  hostdsp_Written();
  // Nonzero values, so that the soft reset's clearing shows.
  v_dsp_CondRach = 2;
  a_pa_Ramp[3] = 7;
  DSP7_0InitAll(2);
  EXPECT_TRUE(hostdsp_Written().empty());
  EXPECT_EQ(v_dsp_CondRach, 0);
  EXPECT_EQ(a_pa_Ramp[3], 0);
}

TEST_F(DspBoot, ATableWhoseTriggerWordsGoWithTheDataHasATriggerJobWithoutThem) {
  dsp_LoadTables();
  // A known id, which the trigger job must carry as its second word.
  v_dsp_JobId = 0x4203;
  const u16 al_Params[5] = {1, 2, 3, 4, 5};
  t_dsp_DwlDSP d = {smem_ds_rlp_tmtab, smem_ds_rlp_feature, al_Params};
  DSP7_7DwlDSPModule(&d);
  // The download starts ten words into the buffer. Its ten-word data job and five-word trigger job
  // then end at 10 + 10 + 5 = 25.
  const u16* w = a_dsp_TxBuffer + 10;
  EXPECT_EQ(w[0], 0x410A);
  EXPECT_EQ(w[4], smem_ds_rlp_tmtab[2]);  // trigger word
  EXPECT_EQ(w[7], 75 + 3);
  EXPECT_EQ((std::vector<u16>(w + 10, w + 15)), (std::vector<u16>{0x4105, 0x4203, 0xB43E, 4, smem_ds_rlp_tmtab[3]}));
  EXPECT_EQ(p_dsp_TxBuffPtr, a_dsp_TxBuffer + 25);
  // The parameters are copied into the table itself, right behind its trigger words 2 and 3.
  EXPECT_EQ((std::vector<u16>(smem_ds_rlp_tmtab + 4, smem_ds_rlp_tmtab + 9)), (std::vector<u16>{1, 2, 3, 4, 5}));
  EXPECT_EQ(v_dsp_download_param_lenght, 5);
  EXPECT_EQ(v_dsp_download, 1);
}

TEST_F(DspBoot, SleepIsRefusedInsideTheTimebaseWindow) {
  struct Case {
    u16 timebase;
    bool sent;
  };
  // Both edges are tested from either side: 1860 to 2200 inclusive refuses sleep with a report.
  for (const Case c : {Case{1859, true}, Case{1860, false}, Case{2200, false}, Case{2201, true}}) {
    din3_GdClearReports();
    hostchip_ScriptTimebase(&c.timebase, 1);
    const u32 vl_Before = hostdsp_Sleeps();
    DSP4_2SleepDSP();
    EXPECT_EQ(hostdsp_Sleeps() - vl_Before, c.sent ? 1u : 0u) << c.timebase;
    EXPECT_EQ(Reports(), c.sent ? std::vector<u32>{} : std::vector<u32>{0x19040201}) << c.timebase;
  }
}

TEST_F(DspBoot, DumpsNeverBlock) {
  // The port stays silent for both dumps, so the test ends only if each gives up by itself, with
  // one report.
  hostdsp_FallSilent(1u << 30);
  DSP7_11DumpFirmwareToRam();
  EXPECT_EQ(Reports(), std::vector<u32>{0x19070B01});
  din3_GdClearReports();
  DSP7_15DumpDSPRegisterToRam();
  EXPECT_EQ(Reports(), std::vector<u32>{0x19070F01});
}

}  // namespace
