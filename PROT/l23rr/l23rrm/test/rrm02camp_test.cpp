// Camping: the reselection decision, selection's answers, page modes, the
// PLMN list search's edges and the supervisors' channel list.
#include <cstring>

#include "dsm.h"
#include "rrm02camp.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

class Camp : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
    v_rrm_LaChangeCounter = 0;
    s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
  }
  static T_cell_info* Cell(u16 arfcn, s16 c2, u8 lac) {
    T_cell_info* c = AddCell(arfcn, 40, c2);
    const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, lac};
    std::memcpy(c->lai, lai, 5);
    c->flags = 0;
    rrm_SetSyncStatus(c, RRM_SYNC_OK);
    return c;
  }
};

TEST_F(Camp, BetterNeighbourChangesAtTheSecondEvaluation) {
  struct Row {
    const char* what;
    s16 c2;
    u8 lac;
    bool second;
  };
  // Serving C2 20, introduced hysteresis 3, CRH 4 (SI3 octet 14).
  const Row rows[] = {
      {"same LA, hi + 1", 24, 1, true},
      {"same LA, hi", 23, 1, false},
      {"other LA, hi + CRH", 27, 2, false},
      {"other LA, hi + CRH + 1", 28, 2, true},
  };
  for (const Row& r : rows) {
    ClearCells();
    T_cell_info* s = Cell(871, 20, 1);
    p_rrm_CampedCellPtr = s;
    Cell(880, r.c2, r.lac);
    a_rrm_CampedSysinfo[RRM_SLOT_SI3][14] = 2 << 5;
    u8 cause = RRM_CR_NONE;
    EXPECT_FALSE(rrm58_18CellChangeNeeded(&cause)) << r.what;
    p_rrm_CampedCellPtr = rrm_FindCell(871);
    EXPECT_EQ(rrm58_18CellChangeNeeded(&cause), r.second) << r.what;
    if (r.second) {
      EXPECT_EQ(cause, RRM_CR_BETTER_CELL) << r.what;
    }
  }
}

TEST_F(Camp, LimitedServiceTakesOnlySynchronisedBetterCells) {
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  p_rrm_CampedCellPtr = Cell(871, 10, 1);
  T_cell_info* n = Cell(880, 30, 2);
  rrm_SetSyncStatus(n, RRM_SYNC_FAILED);
  u8 cause = RRM_CR_NONE;
  for (int i = 0; i < 3; ++i) {
    p_rrm_CampedCellPtr = rrm_FindCell(871);
    EXPECT_FALSE(rrm58_18CellChangeNeeded(&cause));
  }
}

TEST_F(Camp, NewPlmnWithoutItsCellHasNoCandidate) {
  p_rrm_CampedCellPtr = Cell(871, 20, 1);
  Cell(880, 30, 1);
  s_rrm_SelectedPlmn = {{0x00, 0xF2}, 0x20};
  rrm58_25InitCellRes(RRM_CR_NEW_PLMN);
  EXPECT_EQ(rrm58_29ReselectCellLeft(), 0);
}

TEST_F(Camp, EstablishmentDuringSelection) {
  SetState(s_rrm_Sel);
  const Bytes req = {0, 1, 0};
  for (u8 abort : {0, 2, 1}) {
    got.clear();
    v_rrm_Abort = abort;
    Inject(RR_ESTABLISH_REQ, req, PROCESS_MM);
    const auto rel = Of(RR_RELEASE_IND);
    if (abort == 1) {
      EXPECT_TRUE(rel.empty());
    } else {
      ASSERT_EQ(rel.size(), 1u) << int(abort);
      EXPECT_EQ(rel[0].body[1], 3);
    }
    EXPECT_EQ(v_rrm_Abort, abort == 1 ? 0 : 2);  // a release answers the request
    EXPECT_EQ(State(), s_rrm_Sel);
  }
}

TEST_F(Camp, PageModesMoveOnlyBetweenNormalAndReorganisation) {
  SetState(s_rrm_Idl);
  struct Row {
    u8 before, in, after;
  };
  const Row rows[] = {{0, 1, 0}, {1, 2, 2}, {2, 0, 0}, {2, 2, 2}, {0, 2, 2}};
  for (const Row& r : rows) {
    v_rrm_PageMode = r.before;
    v_rrm_PowerCampaignOccur = 1;
    Inject(PH_PAGE_MODE_IND, {r.in});
    EXPECT_EQ(v_rrm_PageMode, r.after) << int(r.before) << "->" << int(r.in);
    EXPECT_EQ(v_rrm_PowerCampaignOccur, r.before == 2 && r.in <= 1 ? 0 : 1);
  }
}

TEST_F(Camp, PlmnAbortOutsideASearchChangesNothing) {
  SetState(s_rrm_Idl);
  Inject(RR_GET_PLMN_ABORT_REQ, {}, PROCESS_MM);
  EXPECT_TRUE(HasGd(0x0C0D0801));
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_TRUE(got.empty());
}

TEST_F(Camp, DeactivationLeavesEveryStateForNull) {
  for (const t_OperationDescriptor* s : {s_rrm_Sel, s_rrm_Idl, s_rrm_Emi, s_rrm_Cch, s_rrm_Gap}) {
    got.clear();
    SetState(s);
    Inject(RR_DEACT_REQ, {}, PROCESS_MM);
    EXPECT_EQ(State(), s_rrm_Null);
    EXPECT_EQ(Of(PH_INIT_REQ).size(), 1u);
    const auto fs = Of(CAPI_RMI_FIELD_STRENGTH_IND);
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].to, rtk_MakeIdentity(0, PROCESS_SPP));
    EXPECT_EQ(fs[0].body, Bytes{0});
    EXPECT_TRUE(Of(RR_GET_PLMN_CNF).empty() && Of(RR_GET_PLMN_REJ).empty());
  }
}

TEST_F(Camp, ChannelListPacksTenBitsPerCarrier) {
  const T_radio_freq_no ba[] = {1, 2, 871, 1023, 512, RRM_ARFCN_NONE};
  u8 out[41];
  EXPECT_EQ(rrm65_04CreBcchChannelListPar(ba, out), 8);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{7, 0x00, 0x40, 0x2D, 0x9F, 0xFF, 0x80, 0x00}));
}

TEST_F(Camp, FieldStrengthWithoutACampedCell) {
  p_rrm_CampedCellPtr = nullptr;
  rrm55_03sendFieldBarInfoToMMI(0);
  rrm55_03sendFieldBarInfoToMMI(1);
  Run();
  const auto fs = Of(CAPI_RMI_FIELD_STRENGTH_IND);
  ASSERT_EQ(fs.size(), 2u);
  EXPECT_EQ(fs[0].body, Bytes{0});
  EXPECT_TRUE(HasGd(0x0C370100));
  EXPECT_EQ(v_rrm_CampedFieldStrength, 255);
}

}  // namespace

namespace {

TEST(DataServices, WithoutADataCallOnlyTheTestCardRefusesItsModes) {
  for (u8 test_card : {0, 1}) {
    v_dsm_TestSimCard = test_card;
    for (u8 mode : {0x03, 0x0B, 0x13, 0xFF}) {
      const bool refused = test_card == 1 && (mode == 0x0B || mode == 0x13);
      EXPECT_EQ(dsm1_05ModifyReq(0x08, mode) == 0, refused) << int(test_card) << " " << int(mode);
    }
  }
  v_dsm_TestSimCard = 0;
}

}  // namespace
