// Packet access permission by radio priority, T3142 and access classes,
// and MAC's request to start a procedure while camped on PCCCH.
#include "rrmpsi.h"

namespace {

using namespace rrmtest;

// Starts from a cell where nothing refuses packet access; each case then changes one condition and
// calls SetUp again to undo the previous one.
class PacketAccess : public PsiCamped {
 protected:
  void SetUp() override {
    PsiCamped::SetUp();
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};  // MCC 001
    v_rrm_MsIdentity.imsi_length = 8;
    std::memcpy(v_rrm_MsIdentity.imsi, imsi, 8);
    // Home PLMN and serving LAI both hold 00 F1 10, matching the IMSI's 001-01, so the handset
    // counts as at home.
    s_rrm_HomePlmn = {{0x00, 0xF1}, 0x10};
    const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};
    std::memcpy(cell->lai, lai, 5);
    v_rrm_AccessControlClass[0] = v_rrm_AccessControlClass[1] = 0;
    a_rrm_MsAccessControlClass[0] = 0;
    a_rrm_MsAccessControlClass[1] = 0x08;  // class 3
    v_rrm_T3142Running = 0;
    v_rrm_PriorityAccessThr = 255;
    v_rrm_MacIsReady = 0;
    rrm_ClearFlag(RRM_RR_ACT_RSP_AWAITED);
    rrm_ClearFlag(RRM_MS_CLASS_NOT_ALLOWED);
  }
};

TEST_F(PacketAccess, PermissionByPriorityT3142AndClass) {
  struct Row {
    const char* what;
    u8 on_ccch, thr, prio;
    bool t3142, only_class_12, abroad;
    bool allowed;
    u8 cause;
  };
  // prio counts from 0: threshold 4 lets 1 pass and refuses 2. The cause is compared only for
  // refused rows.
  const Row rows[] = {
      {"threshold 4, priority 1", 1, 4, 1, false, false, false, true, 0},
      {"threshold 4, priority 2", 1, 4, 2, false, false, false, false, 32},
      {"threshold unknown, priority 3", 1, 255, 3, false, false, false, true, 0},
      {"threshold 2: no packet access", 1, 2, 0, false, false, false, false, 32},
      {"threshold 2 off CCCH", 0, 2, 3, false, false, false, true, 0},
      {"T3142 running", 1, 255, 0, true, false, false, false, 17},
      {"class 12 at home", 1, 255, 0, false, true, false, true, 0},
      {"class 12 abroad", 1, 255, 0, false, true, true, false, 0},
  };
  for (const Row& r : rows) {
    SetUp();
    v_rrm_PriorityAccessThr = r.thr;
    v_rrm_T3142Running = r.t3142;
    if (r.only_class_12) {
      a_rrm_MsAccessControlClass[0] = RRM_ACC_12;
      a_rrm_MsAccessControlClass[1] = 0;
    }
    // Digits are stored low nibble first, so 0x12 followed by 0xF1 reads as MCC 211. Class 12 is
    // valid only in the home country.
    if (r.abroad) cell->lai[0] = 0x12;  // MCC 21x
    // No row expects 0xEE, so a refusal that leaves the cause unwritten fails, even where 0 is
    // expected.
    u8 cause = 0xEE;
    EXPECT_EQ(rrm42_03AccessForTbfAllowed(r.on_ccch, r.prio, &cause), r.allowed) << r.what;
    if (!r.allowed) {
      EXPECT_EQ(cause, r.cause) << r.what;
    }
  }
}

TEST_F(PacketAccess, MacStartWaitsForThePsiAcquisitionInI52) {
  rrm40_25SetAcqFlag(RRM_ACQ_PSI);
  Inject(RAM_START_MAC_PROCEDURE_IND, {0, 1, 0, 0, 0, 20, 0}, PROCESS_MAC);
  const auto err = Of(RAM_START_MAC_PROCEDURE_ERR);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].body[1], 16);
  // The refusal is remembered, so that MAC can be told later that procedures are allowed.
  EXPECT_EQ(v_rrm_SendMacProcedureAllowed, 1);
  EXPECT_EQ(State(), s_rrm_I52);

  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  Inject(RAM_START_MAC_PROCEDURE_IND, {0, 1, 0, 0, 0, 20, 0}, PROCESS_MAC);
  EXPECT_EQ(State(), s_rrm_Ptr);
  EXPECT_EQ(v_rrm_L1aNotYetInPtr, 1);
  // Still the one error from the first request; the second added none.
  EXPECT_EQ(Of(RAM_START_MAC_PROCEDURE_ERR).size(), 1u);

  // Refused by the access classes: MAC hears why.
  SetUp();
  // Class 3 was the only class held, so none is left and access is refused although the cell bars
  // nothing.
  a_rrm_MsAccessControlClass[1] = 0;
  Inject(RAM_START_MAC_PROCEDURE_IND, {0, 1, 0, 0, 0, 20, 0}, PROCESS_MAC);
  ASSERT_EQ(Of(RAM_START_MAC_PROCEDURE_ERR).size(), 1u);
  EXPECT_EQ(Of(RAM_START_MAC_PROCEDURE_ERR)[0].body[1], 0);
  EXPECT_TRUE(rrm_Flag(RRM_MS_CLASS_NOT_ALLOWED));
}

}  // namespace
