// The IrMC process takes the organiser store's change indications into the
// calendar's change log and its sync-info file.
#include <gtest/gtest.h>

#include "imc.h"
#include "imcrig.h"
#include "smbrig.h"
#include "smo.h"

extern const t_OperationDescriptor a_imc_Init[];
extern const t_OperationDescriptor a_imc_Ready[];

namespace {

class CalLog : public smbrig::StoreTest {
 protected:
  void SetUp() override {
    recorded_.erase(std::find(recorded_.begin(), recorded_.end(), PROCESS_IRMC));
    smbrig::StoreTest::SetUp();
  }
  void HostReal() override {
    smbrig::StoreTest::HostReal();
    real_.push_back(PROCESS_IRMC);
    rtktest_HostProcess(PROCESS_IRMC, a_imc_Init);
    imcrig::HostSmo();
    imc1_10CreateInstance();
  }
  static void Load() {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_IRMC), APPI_ACC_SIM_CARD_IN_IND);
    smbrig::StoreTest::Load();
  }
};

TEST_F(CalLog, OrganiserChangesAreLogged) {
  // One change before the start ends waits for it.
  Send(PROCESS_SMO, PROCESS_IRMC, MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND,
       t_smo_MapiSynchroChangeRecordInd{{}, 5, SMO_CHANGE_CREATED});
  Load();
  ASSERT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  const t_imc_SyncInfo& c = a_imc_SyncInfo[IMC_DB_CALENDAR];
  EXPECT_EQ(c.v_ChangeCounter, 1u);
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_DatabaseChangesNb, 0) << "the phonebook's log untouched";
  // A card without LUID is not logged; a list logs each LUID given.
  Send(PROCESS_SMO, PROCESS_IRMC, MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND,
       t_smo_MapiSynchroChangeRecordInd{{}, 0xFFFF, SMO_CHANGE_CREATED});
  t_smo_MapiSynchroChangeRecordListInd l{};
  std::memset(l.a_LuidList, 0xFF, sizeof l.a_LuidList);
  l.a_LuidList[0] = 7, l.a_ChangeList[0] = SMO_CHANGE_DELETED;
  l.a_LuidList[1] = 5, l.a_ChangeList[1] = SMO_CHANGE_MODIFIED;
  Send(PROCESS_SMO, PROCESS_IRMC, MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND, l);
  EXPECT_EQ(c.v_ChangeCounter, 3u);
  ASSERT_EQ(c.v_DatabaseChangesNb, 2) << "LUID 5 moved to the end";
  EXPECT_EQ(c.a_DatabaseChanges[0].v_LUID, 7);
  EXPECT_EQ(c.a_DatabaseChanges[0].v_Change, 'D');
  EXPECT_EQ(c.a_DatabaseChanges[1].v_LUID, 5);
  EXPECT_EQ(c.a_DatabaseChanges[1].v_Change, 'M');
  // The file holds what was logged.
  const std::string f = GetFile(IMC_APPLICATION_ID, "chg.log");
  ASSERT_EQ(f.size(), IMC_SYNC_FILE_BYTES);
  const t_imc_SyncInfo kept = c;
  imc5_00ResetSyncInfo(IMC_DB_CALENDAR);
  ASSERT_TRUE(imc5_11DecodeSyncFile(reinterpret_cast<const u8*>(f.data()), f.size()));
  EXPECT_EQ(c.v_ChangeCounter, kept.v_ChangeCounter);
  EXPECT_EQ(c.v_DatabaseChangesNb, kept.v_DatabaseChangesNb);
}

}  // namespace
