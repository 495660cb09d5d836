// Delete all and copy all cut by a power loss during a flash operation:
// the handset boots again to a consistent phonebook. Every card is there
// whole or gone (its name one of those stored or copied, none twice), and
// the memory status counts what the lists give back. Also delete all of a
// full 250-entry SIM list, with its virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dir9flow.h"
#include "dirint.h"
#include "handsetboot.h"
#include "harness.h"
#include "hostsim.h"
#include "smbtest.h"
#include "smpb.h"
#include "lk8report.h"
#include "spvdiri.h"

extern const t_OperationDescriptor a_smb_Ready[];
extern const t_mcc mcc_dir_del_all_selected_type_branch[], mcc_dir_all_copy_2phone[], mcc_dir_mgn_memstatus[],
    mcc_acc_pin_status_check[];

namespace {

using namespace dirflow;
using handsetboot::kSecond;

struct Seen {
  t_OperationType op;
  std::vector<u8> bytes;
};
std::vector<Seen> g_Seen;
void Watch(t_MsgHeader* m) {
  const u8 from = rtk_IdentityProcess(m->s_Transmitter);
  if (from != PROCESS_SMPB && from != PROCESS_SPD) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({m->v_OperationType, std::vector<u8>(b, b + m->v_Length)});
}
const Seen* Last(t_OperationType op) {
  for (auto it = g_Seen.rbegin(); it != g_Seen.rend(); ++it)
    if (it->op == op) return &*it;
  return nullptr;
}

// The phone's cards deleted as delete all does once the password is given;
// the SIM's entries copied as copy all does once confirmed.
DIR_SCRIPT(dirtest_delete_cards) = {
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_exit),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Transf(mcc_dir_del_all_selected_type_branch),
};
DIR_SCRIPT(dirtest_delete_sim) = {
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Transf(mcc_dir_del_all_selected_type_branch),
};
DIR_SCRIPT(dirtest_copy_sim) = {
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_exit),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_exit),
    Transf(mcc_dir_all_copy_2phone),
};

// The default card with n ADN entries "Sim001".. in a file of `records`.
hostsim::SimProfile Entries(int n, int records) {
  std::string text(hostsim::DefaultProfileText());
  const size_t a = text.find("ef 7F10/6F3A");
  const size_t b = text.find("ef 7F10/6F3B");
  std::string adn = "ef 7F10/6F3A linear " + std::to_string(records) + "x30 read=CHV1 update=CHV1\n";
  for (int k = 1; k <= n; ++k) {
    char digits[24], bcd[16], line[160];
    std::snprintf(digits, sizeof digits, "0650000%03d", k % 1000);
    for (int i = 0; i < 5; ++i) std::snprintf(bcd + 2 * i, 3, "%c%c", digits[2 * i + 1], digits[2 * i]);
    std::snprintf(line, sizeof line, "record %d \"Sim%03d\" FFFFFFFFFFFFFFFFFFFF 06 81 %s FF FF\n", k, k, bcd);
    adn += line;
  }
  text.replace(a, b - a, adn);
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, e)) << e.line << ": " << e.text;
  return p;
}

class DirPhonebookHandset : public ::testing::Test {
 protected:
  void SetUp() override { card_ = std::make_unique<hostsim::SimCard>(Entries(12, 20)); }
  void TearDown() override {
    if (handset_ && handset_->Powered()) {
      handset_->Inject([] { p_RtkProcessTracePoint2 = nullptr; });
      handset_->RunFor(kSecond / 1000);
    }
    handset_.reset();
    hostsim_InsertCard(nullptr);
  }
  // Powers on the same flash image; the MMI running, the store loaded.
  bool Boot() {
    handset_.reset();
    harness::Options o;
    o.image_path = image_.path();
    o.sim_card = card_.get();
    handset_ = std::make_unique<harness::Handset>(o);
    g_Seen.clear();
    if (!handset_->PowerOn()) return false;
    handset_->Inject([] {
      p_RtkProcessTracePoint2 = Watch;
    });
    if (!handset_->RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond)) return false;
    handset_->Inject([] {
      GreetingStartId = 1;
      lk2_12start_menu_edit_fsm(mcc_acc_pin_status_check, nullptr);
    });
    if (!handset_->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 60 * kSecond)) return false;
    handset_->RunFor(3 * kSecond);
    return handset_->RunUntil(
        [] {
          const t_OperationDescriptor* s = nullptr;
          Rtk05_13GetCurrentInstanceState(PROCESS_SMPB, 0, &s);
          return s == a_smb_Ready;
        },
        60 * kSecond);
  }
  template <typename T>
  const Seen* Ask(t_OperationType op, const T& body, u8 vp_To = PROCESS_SMPB) {
    g_Seen.clear();
    handset_->Inject([op, body, vp_To] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, vp_To), op, body);
    });
    const auto cnf = static_cast<t_OperationType>(op + 1), err = static_cast<t_OperationType>(op + 2);
    handset_->RunUntil([&] { return Last(cnf) != nullptr || Last(err) != nullptr; }, 120 * kSecond);
    return Last(cnf) != nullptr ? Last(cnf) : Last(err);
  }
  void SaveCard(const std::u16string& n) {
    t_smb_MapiSaveReq r{};
    r.v_ListType = SMPB_LT_PHONEBOOK;
    r.v_ResearchType = 2;
    r.s_Record = smbtest::Card(n, "0612345678");
    const Seen* a = Ask(MAPI_SMPB_SAVE_REQ, r);
    ASSERT_TRUE(a != nullptr && a->op == MAPI_SMPB_SAVE_CNF);
  }
  // The store's count and the names it gives back position by position.
  u16 Count() {
    t_smb_MapiListStatusReq r{};
    r.v_ListType = SMPB_LT_PHONEBOOK;
    const Seen* a = Ask(MAPI_SMPB_LIST_STATUS_REQ, r);
    if (a == nullptr || a->op != MAPI_SMPB_LIST_STATUS_CNF) return 0xFFFF;
    t_smb_MapiListStatusCnf c;
    std::memcpy(&c, a->bytes.data(), sizeof c);
    return c.v_NbRecord;
  }
  // After the cut: the count, every card readable with a name from
  // `allowed`, none twice, and the memory status showing the same count.
  void ExpectConsistent(const std::set<std::u16string>& allowed) {
    const u16 n = Count();
    ASSERT_NE(n, 0xFFFF);
    std::vector<std::u16string> names;
    for (u16 i = 1; i <= n; ++i) {
      t_smb_MapiReadReq r{};
      r.v_ListType = SMPB_LT_PHONEBOOK;
      r.v_RecordId = i;
      r.v_ResearchType = 2;
      const Seen* a = Ask(MAPI_SMPB_READ_REQ, r);
      ASSERT_TRUE(a != nullptr && a->op == MAPI_SMPB_READ_CNF) << "position " << i << " of " << n;
      t_smb_MapiReadCnf c;
      std::memcpy(&c, a->bytes.data(), sizeof c);
      names.push_back(smbtest::TextOf(c.s_Record.a_Name));
      EXPECT_EQ(allowed.count(names.back()), 1u) << "a card not stored: position " << i;
      const auto& nb = c.s_Record.a_Number;
      EXPECT_TRUE(nb[0].s_PhoneNum.a_PhoneNumber[0] != 0 || nb[1].s_PhoneNum.a_PhoneNumber[0] != 0 ||
                  nb[2].s_PhoneNum.a_PhoneNumber[0] != 0)
          << "a card without its number: position " << i;
    }
    EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()).size(), names.size()) << "a card twice";
    ASSERT_TRUE(SimListRead());
    Start(mcc_dir_mgn_memstatus);
    ASSERT_TRUE(handset_->RunUntil(
        [] { return gs_look.s_me.p_mcc != nullptr && gs_look.s_me.p_mcc->v_ctrl_code == MCC_GETKEY; }, 30 * kSecond))
        << "the memory status shown";
    EXPECT_EQ(SMPBTotalRecord, n) << "the memory status counts what the list holds";
    EXPECT_EQ(gv_NbFullRecords, 12) << "the SIM's list untouched";
  }
  // The supervisor has read the SIM's list (it answers once it has).
  bool SimListRead(u8 vp_Used = 12) {
    for (int i = 0; i < 60; ++i) {
      t_spd_AppiListStatusReq r{};
      r.v_ListTypeOnAppi = SPD_CODE_ADN;
      const Seen* a = Ask(APPI_DIR_LIST_STATUS_REQ, r, PROCESS_SPD);
      if (a != nullptr && a->op == APPI_DIR_LIST_STATUS_CNF) {
        t_spd_AppiListStatusCnf c;
        std::memcpy(&c, a->bytes.data(), sizeof c);
        if (c.v_NbFullRecordInList == vp_Used) return true;
      }
      handset_->RunFor(2 * kSecond);
    }
    return false;
  }
  void Start(const t_mcc* pp_Script) {
    static const t_mcc* s_Script;
    s_Script = pp_Script;
    handset_->Inject([] { lk2_12start_menu_edit_fsm(s_Script, nullptr); });
  }
  // Runs the script and cuts the power at the n-th flash operation after
  // it started; false when it ended before.
  bool CutDuring(const t_mcc* pp_Script, u32 vp_Op) {
    handset_->RunFor(5 * kSecond);  // what the stores write behind
    Start(pp_Script);
    handset_->CutPowerAtFlashOp(vp_Op);
    handset_->RunFor(60 * kSecond);
    return !handset_->Powered();
  }

  harness::ScratchImage image_{"dir_powercut"};
  std::unique_ptr<hostsim::SimCard> card_;
  std::unique_ptr<harness::Handset> handset_;
};
class DirPowerCut : public DirPhonebookHandset, public ::testing::WithParamInterface<u32> {};

TEST_P(DirPowerCut, DeleteAllOfThePhoneBootsToWholeCardsOrNone) {
  ASSERT_TRUE(Boot());
  std::set<std::u16string> stored;
  for (int i = 0; i < 12; ++i) {
    const std::u16string n = u"Card" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    ASSERT_NO_FATAL_FAILURE(SaveCard(n));
    stored.insert(n);
  }
  ASSERT_EQ(Count(), 12);
  handset_->Inject([] {
    gv_delphoneflag = 1;
    gv_delsimflag = gv_delsimfdnflag = gv_delbothflag = 0;
  });
  if (!CutDuring(dirtest_delete_cards, GetParam())) GTEST_SKIP() << "the deletion took fewer flash operations";
  ASSERT_TRUE(Boot());
  ExpectConsistent(stored);
}

TEST_P(DirPowerCut, CopyAllToThePhoneBootsToWholeCopiesOrNone) {
  ASSERT_TRUE(Boot());
  ASSERT_EQ(Count(), 0);
  ASSERT_TRUE(SimListRead());
  if (!CutDuring(dirtest_copy_sim, GetParam())) GTEST_SKIP() << "the copy took fewer flash operations";
  ASSERT_TRUE(Boot());
  std::set<std::u16string> sim;
  for (int k = 1; k <= 12; ++k) {
    char n[8];
    std::snprintf(n, sizeof n, "Sim%03d", k);
    sim.insert(std::u16string(n, n + 6));
  }
  ExpectConsistent(sim);
}

// Delete all of a full 250-entry SIM list: entry by entry, every one gone;
// the virtual time it takes is recorded (delete_all_sim_ms).
TEST_F(DirPhonebookHandset, DeleteAllOfA250EntrySimList) {
  card_ = std::make_unique<hostsim::SimCard>(Entries(250, 250));
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(SimListRead(250));
  handset_->Inject([] {
    gv_delsimflag = 1;
    gv_delphoneflag = gv_delsimfdnflag = gv_delbothflag = 0;
    ReportStr = nullptr;
  });
  const u64 t0 = handset_->Now();
  Start(dirtest_delete_sim);
  ASSERT_TRUE(handset_->RunUntil([] { return ReportStr != nullptr && std::strcmp(ReportStr, "Deleted") == 0; },
                                 3600 * kSecond));
  const u64 ms = (handset_->Now() - t0) / 1'000'000;
  RecordProperty("delete_all_sim_ms", std::to_string(ms));
  std::printf("delete all of 250 SIM entries: %llu ms of virtual time\n", static_cast<unsigned long long>(ms));
  ASSERT_TRUE(SimListRead(0)) << "the SIM's list empty";
}

INSTANTIATE_TEST_SUITE_P(Ops, DirPowerCut, ::testing::Values(0u, 1000u, 2000u, 3000u, 4000u, 9000u, 15000u));

}  // namespace
