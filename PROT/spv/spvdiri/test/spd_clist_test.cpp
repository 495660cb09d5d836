// The call lists: entries in parameter-store blocks, the most-recent-first
// order table, sub-list limits and the names shown from the phonebook.
#include <map>

#include "din3gd.h"
#include "hfdfmm.h"
#include "sapi.h"
#include "spdtest.h"

namespace {

using spdtest::Adn;
using spdtest::AdnUcs2;
using spdtest::Bytes;

constexpr u16 DIALLED = 0x0100, RECEIVED = 0x0200, UNUSED17 = 0x0400, MISSED = 0x0800;

class ClistTest : public spdtest::SpdTest {
 public:
  // ADN of 10 records of 28 bytes loaded, the call lists empty.
  void Phonebook(const std::vector<Bytes>& vp_Adn) {
    Start({{UPV_EF_ADN, 10, 28}});
    Load(SPD_ADN, vp_Adn);
    got.clear();
  }
  // A call into a sub-list, its time the call's sequence number.
  void Call(u16 vp_Code, const std::string& vp_Number, const Bytes& vp_Bearer = {}, bool vp_Ucs2 = false) {
    t_spd_AppiSaveReq q{};
    q.v_ListTypeOnAppi = vp_Code;
    const u8 n = static_cast<u8>(++calls);
    const u8 t[4] = {0x20, 0x12, 0x31, n};
    std::memcpy(q.s_Record.a_Datation, t, 4);
    q.s_Record.s_PhoneNum.v_TonNpi = UPV_TONNPI_NONE;
    q.s_Record.s_PhoneNum.v_Config = UPV_CONFIG_RECOMPUTE;
    std::copy(vp_Number.begin(), vp_Number.end(), q.s_Record.s_PhoneNum.a_PhoneNumber);
    q.s_Record.s_Bearer.v_Length = static_cast<u8>(vp_Bearer.size());
    std::copy(vp_Bearer.begin(), vp_Bearer.end(), q.s_Record.s_Bearer.a_Contents);
    q.s_Record.v_Alphabet = vp_Ucs2 ? UPV_ALPHABET_UCS2 : UPV_ALPHABET_NONE;
    if (vp_Ucs2) {
      // One CJK character: needs the large font.
      const char name[] = {static_cast<char>(0x80), 0x4E, 0x2D, 0, 0};
      std::memcpy(q.s_Record.a_Name, name, sizeof name);
    }
    const u8* p = reinterpret_cast<const u8*>(&q) + sizeof q.s_Header;
    AppiToProc(APPI_DIR_SAVE_REQ, Bytes(p, p + sizeof q - sizeof q.s_Header));
    Store();
  }
  // The parameter store: saves kept, block reads answered.
  void Store() {
    for (; seen < got.size(); ++seen) {
      const spvtest::Received& r = got[seen];
      if (r.process() != PROCESS_FMM) continue;
      const u16 b = static_cast<u16>(r.body(0) | r.body(1) << 8);
      if (r.op == MOBI_FMM_SAVE_BLOCKNAME_REQ) {
        saves.push_back(b);
        blocks[b] = Bytes(r.bytes.begin() + sizeof(t_MsgHeader) + 4, r.bytes.end());
      } else if (r.op == MOBI_FMM_READ_BLOCKNAME_REQ && answer) {
        Bytes a{static_cast<u8>(b), static_cast<u8>(b >> 8), 0, 0};
        Bytes d = blocks.count(b) != 0 ? blocks[b] : Bytes(FMM_BLOCK_DATA, 0xFF);
        d.resize(answer_length, 0xFF);
        a.insert(a.end(), d.begin(), d.end());
        Send(PROCESS_FMM, PROCESS_SPD, MOBI_FMM_READ_BLOCKNAME_CNF, a);
      }
    }
  }
  void ReadEntry(u16 vp_Code, u16 vp_N, u8 vp_Type = 11) {
    Read(vp_Code, vp_N, vp_Type);
    Store();
  }
  void DeleteEntry(u16 vp_Code, u8 vp_N) {
    Delete(vp_Code, vp_N);
    Store();
  }
  // The stored order table's rows in use: {sub-list, block}.
  std::vector<std::pair<u8, u8>> Table() {
    std::vector<std::pair<u8, u8>> v;
    const Bytes& t = blocks[0x0C01];
    for (size_t i = 0; i + 1 < t.size() && i < 240; i += 4)
      if ((t[i + 1] & 0x7F) != 127) v.emplace_back(t[i], t[i + 1] & 0x7F);
    return v;
  }
  u8 SubListCount(u16 vp_Code) {
    AppiToProc(APPI_DIR_LIST_STATUS_REQ, {static_cast<u8>(vp_Code), static_cast<u8>(vp_Code >> 8)});
    return Last(PROCESS_MMI, APPI_DIR_LIST_STATUS_CNF)->appi(4);
  }

  std::map<u16, Bytes> blocks;
  std::vector<u16> saves;
  size_t seen = 0;
  int calls = 0;
  bool answer = true;
  size_t answer_length = FMM_BLOCK_DATA;
};

TEST_F(ClistTest, NewCallsGoInFrontAndAFullSubListReusesItsOldestBlock) {
  Phonebook({});
  Call(RECEIVED, "0611");
  for (int i = 0; i < 20; ++i) Call(DIALLED, "07" + std::to_string(10 + i));
  ASSERT_EQ(Last(PROCESS_MMI, APPI_DIR_SAVE_CNF)->appi(0, 3), (Bytes{0x00, 0x01, 1}));
  EXPECT_EQ(SubListCount(DIALLED), 20);
  auto t = Table();
  ASSERT_EQ(t.size(), 21u);
  EXPECT_EQ(t.front(), std::make_pair(u8{15}, u8{21}));
  EXPECT_EQ(t.back(), std::make_pair(u8{16}, u8{1}));
  // Block 2 holds the oldest dialled call: time, number in BCD, no bearer.
  EXPECT_EQ(Bytes(blocks[0x0C03].begin(), blocks[0x0C03].begin() + 35),
            (Bytes{0x20, 0x12, 0x31, 2, 3, 0x81, 0x70, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0xFF, 0xFF, 0xFF}));

  // The 21st dialled call takes the oldest's row and block, in front.
  saves.clear();
  Call(DIALLED, "0899", {0xA0, 0x04});
  EXPECT_EQ(SubListCount(DIALLED), 20);
  t = Table();
  ASSERT_EQ(t.size(), 21u);
  EXPECT_EQ(t.front(), std::make_pair(u8{15}, u8{2}));
  EXPECT_EQ(t[1], std::make_pair(u8{15}, u8{21}));
  EXPECT_EQ(t.back(), std::make_pair(u8{16}, u8{1}));
  EXPECT_EQ(saves, (std::vector<u16>{0x0C01, 0x0C03}));
  EXPECT_EQ(Bytes(blocks[0x0C03].begin() + 26, blocks[0x0C03].begin() + 29), (Bytes{2, 0xA0, 0x04}));
  ReadEntry(DIALLED, 1);
  EXPECT_EQ(std::string(ReadCnf().s_Record.s_PhoneNum.a_PhoneNumber), "0899");
  EXPECT_EQ(ReadCnf().s_Record.s_Bearer.v_Length, 2);
  EXPECT_EQ(ReadCnf().s_Record.a_Datation[3], 22);

  // Sub-list 17 holds nothing; a bearer the entry cannot keep is refused.
  for (auto [code, bearer] : {std::pair{UNUSED17, Bytes{}}, std::pair{MISSED, Bytes(9, 0x11)}}) {
    got.clear();
    seen = 0;
    Call(code, "0612", bearer);
    EXPECT_EQ(LastCause(APPI_DIR_SAVE_ERR), SPD_ERR_INCONSISTENT);
    EXPECT_EQ(Count(PROCESS_FMM, MOBI_FMM_SAVE_BLOCKNAME_REQ), 0u);
  }
}

TEST_F(ClistTest, DeletesLeaveTheBlockAndEmptyASubList) {
  Phonebook({});
  for (const char* n : {"01", "02", "03"}) Call(DIALLED, n);
  Call(MISSED, "09");
  const Bytes vl_Block = blocks[0x0C03];
  saves.clear();
  // Entry 2 of the dialled calls is "02", in block 2.
  DeleteEntry(DIALLED, 2);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_DIR_DELETE_CNF)->appi(0, 6), (Bytes{0x00, 0x01, 2, 0, 0xFF, 0xFF}));
  EXPECT_EQ(saves, (std::vector<u16>{0x0C01}));
  EXPECT_EQ(blocks[0x0C03], vl_Block);
  EXPECT_EQ(Table(), (std::vector<std::pair<u8, u8>>{{18, 4}, {15, 3}, {15, 1}}));
  // An entry past the sub-list; then the whole sub-list.
  DeleteEntry(DIALLED, 3);
  EXPECT_EQ(LastCause(APPI_DIR_DELETE_ERR), SPD_ERR_INCONSISTENT);
  DeleteEntry(DIALLED, 0);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_DIR_DELETE_CNF)->appi(2), 255);
  EXPECT_EQ(Table(), (std::vector<std::pair<u8, u8>>{{18, 4}}));
  EXPECT_EQ(SubListCount(DIALLED), 0);
  EXPECT_EQ(a_spd_ListConfig[SPD_CLIST].v_NbFull, 1);
  // The freed blocks are taken again, lowest first.
  Call(RECEIVED, "05");
  EXPECT_EQ(Table().front(), std::make_pair(u8{16}, u8{1}));
}

TEST_F(ClistTest, ReadsShowThePhonebookNameOfTheNumber) {
  Phonebook({Adn("Bob", "0612345678"), AdnUcs2({0x4E2D}, "0655555555"), Adn("Bobby", "0612345678")});
  Call(DIALLED, "+33612345678");
  Call(MISSED, "0699999999");
  Call(DIALLED, "0655555555");
  // Most recent dialled first; the name of the first best-scoring record.
  ReadEntry(DIALLED, 2);
  t_spd_AppiReadCnf c = ReadCnf();
  EXPECT_EQ(std::string(c.s_Record.a_Name), "Bob");
  EXPECT_EQ(std::string(c.s_Record.s_PhoneNum.a_PhoneNumber), "+33612345678");
  EXPECT_EQ(c.v_ListTypeNotCombined, DIALLED);
  EXPECT_EQ(c.v_RecordIdPhysical, 2);
  EXPECT_EQ(c.v_RecordValid, 0);
  EXPECT_EQ(a_spd_CLIST[2].v_ListType, SPD_ADN);
  EXPECT_EQ(a_spd_CLIST[2].v_RamLink, 0);
  // A large-font name marks the row and counts for the sub-list.
  saves.clear();
  ReadEntry(DIALLED, 1);
  EXPECT_EQ(ReadCnf().s_Record.v_Alphabet, UPV_ALPHABET_UCS2);
  EXPECT_EQ(a_spd_CLIST[0].v_PosInEeprom & 0x80, 0x80);
  EXPECT_EQ(saves, (std::vector<u16>{0x0C01}));
  AppiToProc(APPI_DIR_LIST_STATUS_REQ, {0x00, 0x01});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_DIR_LIST_STATUS_CNF)->appi(5), 1);
  // No record has the number: no name, looked for once.
  ReadEntry(MISSED, 1);
  EXPECT_EQ(ReadCnf().s_Record.a_Name[0], 0);
  EXPECT_EQ(std::string(ReadCnf().s_Record.s_PhoneNum.a_PhoneNumber), "0699999999");
  EXPECT_EQ(a_spd_CLIST[1].v_ListType, SPD_LINK_NONE);

  // The linked record is overwritten: the link goes, and the next read finds Bobby.
  Save(SPD_CODE_ADN, 1, "Bob", "0100");
  Send(PROCESS_SAP, PROCESS_SPD, MOBI_SAP_RECORD_UPDATE_CNF, {UPV_EF_ADN, 1});
  ASSERT_NE(Last(PROCESS_MMI, APPI_DIR_SAVE_CNF), nullptr);
  EXPECT_EQ(a_spd_CLIST[2].v_ListType, 255);
  ReadEntry(DIALLED, 2);
  EXPECT_EQ(std::string(ReadCnf().s_Record.a_Name), "Bobby");
  // The UCS2 record deleted: its row loses link and mark, the count follows.
  Delete(SPD_CODE_ADN, 2);
  Send(PROCESS_SAP, PROCESS_SPD, MOBI_SAP_RECORD_UPDATE_CNF, {UPV_EF_ADN, 2});
  EXPECT_EQ(a_spd_CLIST[0].v_PosInEeprom & 0x80, 0);
  AppiToProc(APPI_DIR_LIST_STATUS_REQ, {0x00, 0x01});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_DIR_LIST_STATUS_CNF)->appi(5), 0);
}

TEST_F(ClistTest, EntriesAreFoundByPositionAndAcrossSubLists) {
  Phonebook({});
  for (const char* n : {"01", "02", "03"}) Call(DIALLED, n);
  Call(RECEIVED, "04");
  struct Case {
    u16 code;
    u16 n;
    u8 type;
    const char* number;
  } cases[] = {
      {DIALLED, 0, 11, "01"},           // 0: the sub-list's last
      {DIALLED, 4, 11, "03"},           // count + 1: its first
      {DIALLED, 2, 13, "02"},           // scans find the entry itself
      {DIALLED | RECEIVED, 1, 16, "04"},  // the order table, most recent first
      {DIALLED | RECEIVED, 0, 16, "01"},
      {DIALLED | RECEIVED, 5, 16, "04"},
      {RECEIVED, 1, 16, "04"},
  };
  for (const Case& k : cases) {
    got.clear();
    seen = 0;
    ReadEntry(k.code, k.n, k.type);
    ASSERT_NE(Last(PROCESS_MMI, APPI_DIR_READ_CNF), nullptr) << k.code << " " << k.n << " " << int(k.type);
    EXPECT_EQ(std::string(ReadCnf().s_Record.s_PhoneNum.a_PhoneNumber), k.number) << k.n << " " << int(k.type);
  }
  // Type 16 outside the call lists, a position past the sub-list.
  ReadEntry(DIALLED | SPD_CODE_ADN, 1, 16);
  EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_INCONSISTENT);
  ReadEntry(RECEIVED, 3);
  EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_RANGE);
}

TEST_F(ClistTest, OneReadAtATimeAndShortBlocksReadAsNoEntry) {
  Phonebook({});
  Call(DIALLED, "01");
  answer = false;
  ReadEntry(DIALLED, 1);
  EXPECT_EQ(State(), a_spd_Read);
  Call(DIALLED, "02");
  EXPECT_EQ(Count(PROCESS_MMI, APPI_DIR_SAVE_CNF), 1u);  // deferred until the read ends
  answer = true;
  answer_length = 20;
  got.clear();
  seen = 0;
  Send(PROCESS_FMM, PROCESS_SPD, MOBI_FMM_READ_BLOCKNAME_CNF, Bytes{0x02, 0x0C, 0, 0, 1, 2, 3});
  EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_EMPTY);
  Store();
  EXPECT_EQ(Count(PROCESS_MMI, APPI_DIR_SAVE_CNF), 1u);
  EXPECT_EQ(State(), a_spd_Ready);
}

TEST_F(ClistTest, AnEntryReadDuringAListReadIsAnsweredAfterIt) {
  Start({{UPV_EF_ADN, 2, 28}});
  Load(SPD_ADN, {});
  Call(DIALLED, "0612");
  got.clear();
  seen = 0;
  // ADN read again; the entry read asked on its first record waits for its block.
  answer = false;
  Step(SPV_DIR_START_INIT_ADN_REQ, SPD_ADN);
  ReadEntry(DIALLED, 1);
  EXPECT_EQ(State(), a_spd_InitADN);
  RecordCnf(UPV_EF_ADN, 1, Adn("Ann", "0612"));
  RecordCnf(UPV_EF_ADN, 2, Bytes(28, 0xFF));
  EXPECT_EQ(State(), a_spd_Read);
  answer = true;
  seen = 0;
  Store();
  EXPECT_EQ(std::string(ReadCnf().s_Record.s_PhoneNum.a_PhoneNumber), "0612");
  EXPECT_EQ(State(), a_spd_Ready);
}

TEST_F(ClistTest, StoredTableDropsBadRowsWithOneReport) {
  Start({{UPV_EF_ADN, 2, 28}});
  // Rows: good, block 0, block 61, a block repeated later, good.
  AppiToProc(APPI_DIR_ACTIVATION_REQ);
  OrderTable({15, 1, 0xFF, 0xFF, 15, 0, 0xFF, 0xFF, 16, 61, 0xFF, 0xFF, 18, 5, 0xFF, 0xFF, 18, 0x85, 0xFF, 0xFF});
  EXPECT_NE(Last(PROCESS_MMI, APPI_DIR_ACTIVATION_CNF), nullptr);
  EXPECT_EQ(a_spd_CLIST[0].v_PosInEeprom, 1);
  EXPECT_EQ(a_spd_CLIST[1].v_PosInEeprom, 0x85);
  EXPECT_EQ(a_spd_CLIST[2].v_PosInEeprom, 127);
  EXPECT_EQ(a_spd_CallsListUcs2Config[3], 1);
  EXPECT_EQ(a_spd_EepromListConfig[0], 1);
  const std::vector<u8> levels = GdLevels();
  EXPECT_EQ(std::count(levels.begin(), levels.end(), DIN_GD_NON_BLOCKING), 1);
}

}  // namespace
