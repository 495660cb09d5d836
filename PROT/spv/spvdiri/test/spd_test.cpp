// The phonebook supervisor: cache layout and start-up reading, requests,
// sort keys and searches, saves and deletes with their satellite records,
// the FDN check.
#include <set>
#include <string>

#include "din3gd.h"
#include "hfdfmm.h"
#include "sapi.h"
#include "spdtest.h"
#include "spvcbi.h"

namespace {

using spdtest::Adn;
using spdtest::AdnUcs2;
using spdtest::Bytes;
using spdtest::Ext;

// Index ids by which the SIM access messages name the satellite files.
constexpr u8 EF_EXT1 = 18, EF_CCP = 14, EF_EXT2 = 19;
// The steps of the other lists are reached from this one in strides of 8: FDN is 8 further on, SDN
// 4 * 8.
constexpr t_OperationType STEP_ADN = SPV_DIR_START_INIT_ADN_REQ;

// The string ends at the first zero byte, so this suits names in an 8-bit alphabet and not UCS2
// text, which may contain zero bytes.
std::string Name(const t_spd_AppiReadCnf& c) { return std::string(c.s_Record.a_Name); }
std::string Number(const t_spd_AppiReadCnf& c) { return std::string(c.s_Record.s_PhoneNum.a_PhoneNumber); }

// Adds phonebook set-ups and short cuts to the shared fixture. The tests act as SIM access, the
// MMI and ACC, send one message at a time and look at what the supervisor sent back.
class SpdTest : public spdtest::SpdTest {
 public:
  // ADN with EXT1 and CCP, records of 28 bytes (14 for the name).
  void Phonebook(const std::vector<Bytes>& vp_Adn, u8 vp_Records = 10, const std::vector<Bytes>& vp_Ext = {},
                 u8 vp_ExtRecords = 4) {
    // The satellites are loaded before ADN so that links in ADN records can be followed. Clearing
    // got at the end leaves a test with just the messages it causes itself.
    Start({{UPV_EF_ADN, vp_Records, 28}, {EF_EXT1, vp_ExtRecords, 13}, {EF_CCP, 4, 14}});
    Load(SPD_CCP, {});
    Load(SPD_EXT1, vp_Ext);
    Load(SPD_ADN, vp_Adn);
    got.clear();
  }
  // The ADN records in the order research type 4 walks them.
  std::vector<u8> AlphabeticalRecords() {
    std::vector<u8> v;
    // Positions in the sorted order count from 1 up to the number of used records, so empty
    // records do not appear in the result.
    for (u16 n = 1; n <= a_spd_ListConfig[SPD_ADN].v_NbFull; ++n) {
      Read(SPD_CODE_ADN, n, 4);
      v.push_back(ReadCnf().v_RecordIdPhysical);
    }
    return v;
  }
  // SIM access confirms a record update.
  void Updated(u8 vp_IndexId, u8 vp_Record) const {
    // A save or delete waits for this answer after an update it sent. A test that leaves it out
    // sees the request stop at that point.
    Send(PROCESS_SAP, PROCESS_SPD, MOBI_SAP_RECORD_UPDATE_CNF, {vp_IndexId, vp_Record});
  }
  // The data of an update request.
  static Bytes Data(const Bytes& vp_Update) {
    // Skips the index id and record number and takes as many bytes as the length in the third byte
    // says.
    return Bytes(vp_Update.begin() + 3, vp_Update.begin() + 3 + vp_Update[2]);
  }
};

// ---------------------------------------------------------------- cache and start-up

TEST_F(SpdTest, CacheSplitKeepsServiceListsWholeAndScalesUserLists) {
  struct Case {
    std::vector<spdtest::File> files;
    u8 adn, sdn;  // visible sizes expected (255: as on the SIM)
  } cases[] = {
      {{{UPV_EF_ADN, 100, 28}, {UPV_EF_SDN, 20, 28}}, 255, 255},
      // 1000 user records of 246 bytes cannot fit: ADN scaled, SDN whole.
      {{{UPV_EF_ADN, 250, 28}, {UPV_EF_FDN, 250, 28}, {15, 250, 28}, {46, 250, 28}, {UPV_EF_SDN, 250, 28},
        {UPV_EF_BDN, 250, 29}, {EF_EXT1, 250, 13}},
       0, 255},
  };
  for (const Case& c : cases) {
    // Each case gets its own SetUp and TearDown, so its layout does not build on the lists of the
    // case before.
    SetUp();
    ListInfo(c.files);
    u32 vl_End = 0;
    for (u8 l = 0; l < SPD_CLIST; ++l) {
      const t_spd_ListConfig& k = a_spd_ListConfig[l];
      EXPECT_LE(k.v_VisibleSize, k.v_RealSize) << int(l);
      // The end of the layout is the highest end of any list: its offset in the cache plus visible
      // records times the RAM size of one. Taking the maximum avoids relying on the order in which
      // lists are placed.
      vl_End = std::max<u32>(vl_End, static_cast<u32>(k.p_RamAddress - a_spd_Phonebook) +
                                         k.v_VisibleSize * ka_spd_RamRecordSize[l]);
    }
    EXPECT_LE(vl_End, SPD_CACHE_SIZE);
    const t_spd_ListConfig& adn = a_spd_ListConfig[SPD_ADN];
    if (c.adn == 255) {
      EXPECT_EQ(adn.v_VisibleSize, adn.v_RealSize);
    } else {
      EXPECT_LT(adn.v_VisibleSize, adn.v_RealSize);
    }
    EXPECT_EQ(a_spd_ListConfig[SPD_SDN].v_VisibleSize, a_spd_ListConfig[SPD_SDN].v_RealSize);
    // ADN and SDN records are sorted together, so the sort table must have room for the visible
    // records of both.
    EXPECT_GE(v_spd_SortCapacity, adn.v_VisibleSize + a_spd_ListConfig[SPD_SDN].v_VisibleSize);
    OrderTable();
    TearDown();
  }
}

// Plays a whole start-up read of four records: a full one, an empty one, one cut short and one
// with a number but no name.
TEST_F(SpdTest, StartUpReadsEachRecordCountsAndConfirms) {
  Start({{UPV_EF_ADN, 4, 28}});
  EXPECT_EQ(State(), a_spd_Ready);
  EXPECT_NE(Last(PROCESS_MMI, APPI_DIR_SERVICES_IND), nullptr);
  // Record 3 is answered short: it counts as empty.
  const u8 id = UPV_EF_ADN;
  Step(STEP_ADN, SPD_ADN);
  RecordCnf(id, 1, Adn("Bob", "123"));
  RecordCnf(id, 2, Bytes(28, 0xFF));
  const Bytes vl_Eve = Adn("Eve", "4");
  RecordCnf(id, 3, Bytes(vl_Eve.begin(), vl_Eve.begin() + 10));
  // A record with a number is in use even when its name is empty. Records 1 and 4 therefore make
  // v_NbFull 2 and set the first and last used record.
  RecordCnf(id, 4, Adn("", "5550"));
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0, 2), (Bytes{SPD_ADN, 255}));
  const t_spd_ListConfig& c = a_spd_ListConfig[SPD_ADN];
  EXPECT_EQ(c.v_InitFlag, SPD_STATE_P);
  EXPECT_EQ(c.v_NbFull, 2);
  EXPECT_EQ(c.v_FirstInList, 1);
  EXPECT_EQ(c.v_LastInList, 4);
  // Records 2 and 3 are both free, and the lower one is kept as the first free.
  EXPECT_EQ(c.v_FirstFreeInList, 2);
  EXPECT_EQ(c.v_NameLength, 14);
  const spvtest::Received* s = Last(PROCESS_MMI, APPI_DIR_LIST_STATUS_IND);
  ASSERT_NE(s, nullptr);
  // The last three bytes, 1, 4 and 2, repeat the first, last and first free record checked above.
  // The 14 is the name length.
  EXPECT_EQ(s->appi(0, 12), (Bytes{1, 0, 4, 4, 2, 0, 21, 14, 0, 1, 4, 2}));
  EXPECT_EQ(State(), a_spd_Ready);
}

TEST_F(SpdTest, ListsThatCannotBeReadEndAtOnce) {
  // No records: "P" without a read. Records too short for a number: "Q".
  // A read error: "Q" and ERR with the SIM's cause.
  Start({{UPV_EF_ADN, 0, 28}, {UPV_EF_FDN, 3, 12}, {UPV_EF_SDN, 2, 28}});
  // Counted after Start, so the comparison below shows that the two steps themselves asked for no
  // record.
  const size_t vl_Reads = Count(PROCESS_SAP, MOBI_SAP_RECORD_READ_REQ);
  Step(STEP_ADN, SPD_ADN);
  Step(static_cast<t_OperationType>(STEP_ADN + 8), SPD_FDN);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_RECORD_READ_REQ), vl_Reads);
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_InitFlag, SPD_STATE_P);
  // A main record needs 14 bytes beside the name, and 12 cannot hold them. The list ends in "Q",
  // yet its step is still answered with a CNF, as the count of 2 below shows.
  EXPECT_EQ(a_spd_ListConfig[SPD_FDN].v_InitFlag, SPD_STATE_Q);
  EXPECT_EQ(Count(PROCESS_ACC, SPV_START_INIT_CNF), 2u);
  Step(static_cast<t_OperationType>(STEP_ADN + 4 * 8), SPD_SDN);
  // SDN has records of a usable size, so a read does go out here and the error answers it.
  SimErr(sap_Err(MOBI_SAP_RECORD_READ_REQ), UPV_EF_SDN, 0x94, 0x02);
  EXPECT_EQ(a_spd_ListConfig[SPD_SDN].v_InitFlag, SPD_STATE_Q);
  const spvtest::Received* e = Last(PROCESS_ACC, SPV_START_INIT_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(0), SPD_CAUSE_SELECT_SIM);
  EXPECT_EQ(e->appi(2), SPD_SDN);
  EXPECT_EQ(State(), a_spd_Ready);
}

TEST_F(SpdTest, SameStepTwiceAbandonsTheFirstAndRestartsFromRecordOne) {
  Start({{UPV_EF_ADN, 2, 28}});
  Step(STEP_ADN, SPD_ADN);
  Step(STEP_ADN, SPD_ADN);
  const spvtest::Received* e = Last(PROCESS_ACC, SPV_START_INIT_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(0, 3), (Bytes{SPD_CAUSE_SELECT, SPD_ERR_REINIT, SPD_ADN}));
  // The second step sends no further read while the first one is unanswered. The request for
  // record 1 is still the one waiting.
  EXPECT_EQ(Requested(MOBI_SAP_RECORD_READ_REQ), (Bytes{UPV_EF_ADN, 1}));
  // The first read's answer is swallowed, then the list is read again.
  RecordCnf(UPV_EF_ADN, 1, Adn("Old", "1"));
  RecordCnf(UPV_EF_ADN, 1, Adn("New", "2"));
  RecordCnf(UPV_EF_ADN, 2, Bytes(28, 0xFF));
  // The abandoned step had its ERR above, so the one CNF belongs to the second step. Had "Old"
  // been kept, the count or the name below would differ.
  EXPECT_EQ(Count(PROCESS_ACC, SPV_START_INIT_CNF), 1u);
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_NbFull, 1);
  Read(SPD_CODE_ADN, 1);
  EXPECT_EQ(Name(ReadCnf()), "New");
}

// A new list of file sizes arrives while the cache is filled. ADN shrinks from six records to two,
// and what still fits must survive the new layout.
TEST_F(SpdTest, RefreshShrinkingAdnKeepsItsFirstRecordsAndTheOthers) {
  Start({{UPV_EF_ADN, 6, 28}, {UPV_EF_SDN, 2, 28}});
  Load(SPD_ADN, {Adn("A1", "1"), Adn("A2", "2"), Adn("A3", "3"), {}, {}, Adn("A6", "6")});
  Load(SPD_SDN, {Adn("S1", "91")});
  ListInfo({{UPV_EF_ADN, 2, 28}});
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_InitFlag, SPD_STATE_S);
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_VisibleSize, 2);
  // Index 1 is record 2, so the second letter of "A2" shows that the record is still in its place.
  EXPECT_EQ(spd_Ram(SPD_ADN, 1)->a_Name[1], '2');
  // The new sizes do not mention SDN at all, and its record must still be read back with name and
  // number.
  Read(SPD_CODE_SDN, 1);
  EXPECT_EQ(Name(ReadCnf()), "S1");
  EXPECT_EQ(Number(ReadCnf()), "91");
}

// ---------------------------------------------------------------- requests

TEST_F(SpdTest, ReadAnswersTheRecordOrTheCause) {
  Phonebook({Adn("Alice", "0123456789"), {}, Adn("Bob", "+4930123")});
  Read(SPD_CODE_ADN, 1);
  t_spd_AppiReadCnf c = ReadCnf();
  EXPECT_EQ(Name(c), "Alice");
  EXPECT_EQ(Number(c), "0123456789");
  EXPECT_EQ(c.v_RecordIdPhysical, 1);
  EXPECT_EQ(c.v_ListTypeNotCombined, SPD_CODE_ADN);
  EXPECT_EQ(c.v_RecordValid, 0);
  EXPECT_EQ(c.v_RecordIdAlpha, 1);
  Read(SPD_CODE_ADN, 2, 12);  // the next non-empty one
  EXPECT_EQ(Name(ReadCnf()), "Bob");
  EXPECT_EQ(Number(ReadCnf()), "+4930123");
  // Each row is a read that must be refused, with its cause. FDN was not loaded here and answers
  // with the letter 'S', while a list code of two combined lists is refused with SPD_ERR_LIST for
  // this research type.
  struct Case {
    u16 code, record;
    u8 type;
    u8 cause;
  } cases[] = {
      {SPD_CODE_ADN, 2, 11, SPD_ERR_EMPTY},   {0x0080, 1, 11, SPD_ERR_LIST},
      {SPD_CODE_ADN, 1, 31, SPD_ERR_RESEARCH}, {SPD_CODE_ADN, 40, 11, SPD_ERR_RANGE},
      {SPD_CODE_FDN, 1, 11, 'S'},              {SPD_CODE_ADN, 4, 13, SPD_ERR_RANGE},
      {SPD_CODE_ADN | SPD_CODE_SDN, 1, 11, SPD_ERR_LIST},
  };
  for (const Case& k : cases) {
    // An answer left from the row before must not satisfy the check, so the messages are cleared
    // first.
    got.clear();
    Read(k.code, k.record, k.type);
    EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), k.cause) << k.code << " " << k.record << " " << int(k.type);
  }
}

TEST_F(SpdTest, ReadsThatWouldStopTheHandsetAreRefused) {
  Phonebook({Adn("Alice", "1")});
  // Read-next goes one up from the client's record and read-previous one down. In 16 bits 0xFFFF
  // would wrap to 0, and 0 would wrap to 0xFFFF, so both ends are refused with SPD_ERR_RANGE.
  Read(SPD_CODE_ADN, 0xFFFF, 11, {}, APPI_DIR_READ_NEXT_REQ);
  EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_RANGE);
  Read(SPD_CODE_ADN, 0, 11, {}, APPI_DIR_READ_PREVIOUS_REQ);
  EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_RANGE);
  Read(SPD_CODE_ADN, 2, 4, "Al", APPI_DIR_READ_PREVIOUS_REQ);
  EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_INCONSISTENT);
  // Each of the three refusals leaves one entry, and none of them is blocking.
  EXPECT_EQ(GdLevels(), (std::vector<u8>{DIN_GD_NON_BLOCKING, DIN_GD_NON_BLOCKING, DIN_GD_NON_BLOCKING}));
  // Read-next steps from the client's record.
  Read(SPD_CODE_ADN, 0, 11, {}, APPI_DIR_READ_NEXT_REQ);
  EXPECT_EQ(Name(ReadCnf()), "Alice");
  // The answer repeats the client's own record 0, although the data is that of record 1.
  EXPECT_EQ(ReadCnf().v_RecordId, 0);
}

TEST_F(SpdTest, ListStatusServicesAndModes) {
  Phonebook({Adn("Alice", "1")});
  struct Case {
    u16 code;
    t_OperationType answer;
    u8 cause;
  } cases[] = {{SPD_CODE_ADN, APPI_DIR_LIST_STATUS_CNF, 0},
               {SPD_CODE_ADN | SPD_CODE_FDN, APPI_DIR_LIST_STATUS_ERR, SPD_ERR_LIST},
               {SPD_CODE_FDN, APPI_DIR_LIST_STATUS_ERR, 'S'},
               {0x0100, APPI_DIR_LIST_STATUS_CNF, 0}};
  for (const Case& k : cases) {
    got.clear();
    // The list code travels as 16 bits with the low byte first.
    AppiToProc(APPI_DIR_LIST_STATUS_REQ, {static_cast<u8>(k.code), static_cast<u8>(k.code >> 8)});
    ASSERT_NE(Last(PROCESS_MMI, k.answer), nullptr) << k.code;
    // Cause 0 marks the rows that expect a CNF, which has no cause to compare.
    if (k.cause != 0) {
      EXPECT_EQ(LastCause(k.answer), k.cause);
    }
  }
  // Services: ADN read allowed, FDN not yet read ("!" only when allowed).
  got.clear();
  AppiToProc(APPI_DIR_SERVICES_REQ, {0});
  const spvtest::Received* s = Last(PROCESS_MMI, APPI_DIR_SERVICES_CNF);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->appi(1), UPV_ACCESS_CHV1_OK);
  EXPECT_EQ(s->appi(1 + 12), UPV_ACCESS_ALLOWED);
  // The mode in force asked again: CNF, nothing to the SIM.
  Offer(UPV_EF_FDN);
  // Remembers how many messages there were, so that the loop below looks just at those sent after
  // the request.
  const size_t vl_Sap = got.size();
  AppiToProc(APPI_DIR_CHANGE_MODE_REQ, {SPD_MODE_FDN, SPD_RESTRICTION_OFF, 255});
  EXPECT_NE(Last(PROCESS_MMI, APPI_DIR_CHANGE_MODE_CNF), nullptr);
  for (size_t i = vl_Sap; i < got.size(); ++i) EXPECT_NE(got[i].process(), PROCESS_SAP);
  // Switching FDN on invalidates EF ADN.
  AppiToProc(APPI_DIR_CHANGE_MODE_REQ, {SPD_MODE_FDN, SPD_RESTRICTION_ON, 255});
  // The mode change is not confirmed yet: the supervisor stays in a_spd_Invalidate until SIM
  // access answers, then goes back to a_spd_Ready and sends the CNF.
  EXPECT_EQ(Last(PROCESS_SAP, MOBI_SAP_FILE_INVALIDATE_REQ)->body(0), UPV_EF_ADN);
  EXPECT_EQ(State(), a_spd_Invalidate);
  Send(PROCESS_SAP, PROCESS_SPD, sap_Cnf(MOBI_SAP_FILE_INVALIDATE_REQ), {UPV_EF_ADN});
  EXPECT_EQ(State(), a_spd_Ready);
  // One CNF for the mode that was already in force and one for the real change.
  EXPECT_EQ(Count(PROCESS_MMI, APPI_DIR_CHANGE_MODE_CNF), 2u);
  AppiToProc(APPI_DIR_RESTRICTION_REQ, {7});
  // An unknown restriction number is answered with a CNF that carries SPD_MODE_UNKNOWN, not with
  // an ERR.
  EXPECT_EQ(Last(PROCESS_MMI, APPI_DIR_RESTRICTION_CNF)->appi(0, 3), (Bytes{7, SPD_MODE_UNKNOWN, 255}));
}

TEST_F(SpdTest, NewSimEmptiesTheCallListsAndTellsTheOthers) {
  Phonebook({});
  AppiToProc(SPV_NEW_SIM_CARD_IN_IND, {}, PROCESS_ACC);
  const spvtest::Received* w = Last(PROCESS_FMM, MOBI_FMM_SAVE_BLOCKNAME_REQ);
  ASSERT_NE(w, nullptr);
  // The block name is a 16-bit value with the low byte first.
  EXPECT_EQ(w->body(0) | w->body(1) << 8, 0x0C01);
  EXPECT_EQ(w->body(4 + 1), 127);
  EXPECT_EQ(gv_FlagNewSIM, 1);
  // Phonebook cleared the messages before, so these six indications all come from the new-card
  // message.
  EXPECT_EQ(Count(PROCESS_MMI, APPI_DIR_LIST_STATUS_IND), 6u);
}

// Even a list that was not loaded gets a CNF. Its row is then 64 zero bytes, so the client must
// judge by the content and not by the answer type.
TEST_F(SpdTest, ListDataIsAnsweredForEveryList) {
  Phonebook({Adn("Alice", "+331")});
  for (u16 code : {u16{SPD_CODE_ADN}, u16{SPD_CODE_FDN}, u16{SPD_CODE_INFNB}, u16{0x4000}}) {
    got.clear();
    AppiToProc(APPI_DIR_LIST_DATA_READ_REQ, {static_cast<u8>(code), static_cast<u8>(code >> 8)}, PROCESS_TIPC);
    const spvtest::Received* r = Last(PROCESS_TIPC, APPI_DIR_LIST_DATA_READ_CNF);
    ASSERT_NE(r, nullptr) << code;
    const Bytes row = r->appi(0, 64);
    if (code == SPD_CODE_ADN) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data())), "Alice");
      // The name starts at 0 and the number at 21, both ending with a zero byte. The '+' of "+331"
      // is not part of the digits.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data() + 21)), "331");
    } else {
      EXPECT_EQ(row, Bytes(64, 0));
    }
  }
}

// ---------------------------------------------------------------- FDN check

class SpdCheckTest : public SpdTest {
 public:
  // Builds a check request: the restriction type, a zero byte and the restriction data. The
  // number's offset in that data depends on the type: 3 for USSD, 46 for SMS and 2 for the rest,
  // which includes the unknown type 9 used below.
  void Check(u8 vp_Type, const std::string& vp_Number, u8 vp_From = PROCESS_ACC, u8 vp_UssdType = 0) const {
    Bytes b{vp_Type, 0};
    Bytes d(sizeof(t_upv_RestrictionData), 0);
    const size_t at = vp_Type == ACC_RESTRICT_USSD ? 3u : vp_Type == ACC_RESTRICT_SMS ? 46u : 2u;
    if (vp_Type == ACC_RESTRICT_USSD) d[0] = vp_UssdType;
    std::copy(vp_Number.begin(), vp_Number.end(), d.begin() + at);
    b.insert(b.end(), d.begin(), d.end());
    // ACC and the other clients use different operation types for the same check, and the answer
    // types differ in the same way.
    AppiToProc(vp_From == PROCESS_ACC ? t_OperationType{SPV_DIR_CHECK_PHONE_NUMBER_REQ}
                                      : t_OperationType{APPI_DIR_CHECK_PHONE_NUMBER_REQ},
               b,
               vp_From);
  }
  // Brings the supervisor into FDN mode. The test that uses it asserts the mode first, because
  // outside it every check would pass and prove nothing.
  void FdnMode() {
    Start({{UPV_EF_ADN, 2, 28}, {UPV_EF_FDN, 4, 28}, {EF_EXT2, 2, 13}});
    a_upv_StatusOfFile[UPV_EF_ADN].v_Invalidation = UPV_STATUS_NO;
    // EXT2 is loaded before FDN, so the entry "Long" gets its last digits "99" from extension
    // record 1 and has 22 digits in all.
    Load(SPD_EXT2, {Ext("99")});
    Load(SPD_FDN, {Adn("Home", "0301234"), Adn("Any", "0?9"), Adn("Long", "01234567890123456789", 14, 0xFF, 1)});
    got.clear();
  }
};

TEST_F(SpdCheckTest, OutsideFdnModeEveryNumberPasses) {
  Phonebook({});
  Check(ACC_RESTRICT_CALL, "999");
  const spvtest::Received* c = Last(PROCESS_ACC, SPV_DIR_CHECK_PHONE_NUMBER_CNF);
  ASSERT_NE(c, nullptr);
  // No entry was compared, and 255 stands where FDN mode reports the matched length.
  EXPECT_EQ(c->appi(1), 255);
}

// A checked number passes when a stored one is its beginning, and the CNF reports how many digits
// matched. "0301234567" passes through "0301234" with 7, while "0302" matches no entry.
TEST_F(SpdCheckTest, InFdnModeAStoredNumberMustBeginTheCheckedOne) {
  FdnMode();
  ASSERT_TRUE(upv1_11FdnRestrictedMode());
  struct Case {
    u8 type;
    std::string number;
    u8 ussd;
    u8 min;  // 0: refused with 84
  } cases[] = {
      {ACC_RESTRICT_CALL, "0301234567", 0, 7}, {ACC_RESTRICT_CALL, "0302", 0, 0},
      {ACC_RESTRICT_CALL, "099", 0, 3},        {ACC_RESTRICT_SMS, "0301234", 0, 7},
      {ACC_RESTRICT_CALL, "0123456789012345678999", 0, 22},
      // Free-text USSD is checked too.
      {ACC_RESTRICT_USSD, "*100#", 1, 0},      {ACC_RESTRICT_USSD, "0301234#", 1, 7},
  };
  // "099" passes with 3 because the '?' in "0?9" stands for any digit. The long number gives 22,
  // which shows that the digits from the extension record take part in the comparison.
  for (const Case& k : cases) {
    got.clear();
    Check(k.type, k.number, PROCESS_ACC, k.ussd);
    if (k.min == 0) {
      EXPECT_EQ(Last(PROCESS_ACC, SPV_DIR_CHECK_PHONE_NUMBER_ERR)->appi(0, 2), (Bytes{16, SPD_ERR_NOT_IN_FDN}))
          << k.number;
    } else {
      const spvtest::Received* c = Last(PROCESS_ACC, SPV_DIR_CHECK_PHONE_NUMBER_CNF);
      ASSERT_NE(c, nullptr) << k.number;
      EXPECT_EQ(c->appi(1), k.min) << k.number;
    }
  }
  // An unknown restriction type is refused, not a stop.
  Check(9, "0301234", PROCESS_MMI);
  EXPECT_EQ(LastCause(APPI_DIR_CHECK_PHONE_NUMBER_ERR), SPD_ERR_INCONSISTENT);
  EXPECT_EQ(GdLevels(), (std::vector<u8>{DIN_GD_NON_BLOCKING}));
}

// ---------------------------------------------------------------- keys and searches

TEST_F(SpdTest, NameKeysOrderNamesAndEmptyNamesSortLast) {
  u8 k[SPD_KEY];
  // The lowest bit of the result is a flag of its own, so it is shifted out before the name
  // information is compared.
  EXPECT_EQ(spd4_61ComputeChecksum(reinterpret_cast<const u8*>("    "), 4, k) >> 1, SPD_NAMEINFO_EMPTY);
  // A key of 0xFF bytes compares above any other key, which puts empty names at the end of the
  // order.
  EXPECT_EQ(Bytes(k, k + SPD_KEY), Bytes(SPD_KEY, 0xFF));
  // Hebrew: the range prefix 0x0110, then the raw characters.
  const u8 h[] = {0x80, 0x05, 0xD0, 0x00, 0x41};
  EXPECT_EQ(spd4_61ComputeChecksum(h, sizeof h, k) & 1, 1);
  EXPECT_EQ(Bytes(k, k + 6), (Bytes{0x01, 0x10, 0x05, 0xD0, 0x00, 0x41}));
  // The names are stored out of order on purpose, so the sorted positions cannot agree with the
  // record numbers by chance.
  Phonebook({Adn("bob", "1"), Adn("   ", "2"), Adn("Al ice", "3"), AdnUcs2({0x05D1}, "4"), AdnUcs2({0x05D0, 0x05D2}, "5"),
             Adn("alice", "6")});
  // Script prefixes sort before the packed weights; the Hebrew names by
  // their raw text (0x05D0... before 0x05D1); the all-space name last.
  const std::vector<u8> v = AlphabeticalRecords();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[1], 4);
  // Case and spaces do not separate "Al ice" from "alice", so either may come first and the two
  // are compared as a set.
  EXPECT_EQ(std::set<u8>(v.begin() + 2, v.begin() + 4), (std::set<u8>{3, 6}));
  EXPECT_EQ(v[4], 1);
  EXPECT_EQ(v[5], 2);
  Read(SPD_CODE_ADN, 1, 5, "bo");
  EXPECT_EQ(ReadCnf().v_RecordIdPhysical, 1);
  Read(SPD_CODE_ADN, 1, 6, "b");
  EXPECT_EQ(Name(ReadCnf()), "bob");
}

TEST_F(SpdTest, PinyinKeysComeFromTheKitAndOrderChineseNames) {
  // zhang, li, wang: li < wang < zhang.
  Phonebook({AdnUcs2({0x5F20}, "1"), AdnUcs2({0x674E}, "2"), AdnUcs2({0x738B}, "3"), Adn("lz", "4")});
  // Index 1 is record 2, the name read as "li".
  const t_spd_RecordRAM& li = *spd_Ram(SPD_ADN, 1);
  // "li" padded to 7 with 0x0001: its packed key is below "lz".
  EXPECT_LT(std::memcmp(li.a_PinyinChecksumWithInsert, spd_Ram(SPD_ADN, 3)->a_PinyinChecksumWithInsert, SPD_KEY), 0);
  std::vector<u8> order;
  for (u16 n = 1; n <= 4; ++n) {
    Read(SPD_CODE_ADN, n, 4);
    order.push_back(ReadCnf().v_RecordIdPhysical);
  }
  // "li", "lz", "wang", "zhang": the Latin name is sorted among the pinyin ones, as record 4
  // between records 2 and 3.
  EXPECT_EQ(order, (std::vector<u8>{2, 4, 3, 1}));
  // The initials key holds the first letters only.
  EXPECT_EQ(li.a_PinyinChecksumAllInitials[1] & 0xF0, spd_Ram(SPD_ADN, 3)->a_PinyinChecksum[1] & 0xF0);
  // Pinyin search for "wa" finds wang.
  Read(SPD_CODE_ADN, 0, 28, "wa");
  EXPECT_EQ(ReadCnf().v_RecordIdPhysical, 3);
  EXPECT_EQ(ReadCnf().v_NbFound, 1);
}

// The search matches digits anywhere in the number. Each longer string narrows the set found
// before, and a shorter one has to widen it again.
TEST_F(SpdTest, NumberSearchNarrowsItsSubsetDigitByDigit) {
  Phonebook({Adn("A", "0301"), Adn("B", "4030"), Adn("C", "777"), Adn("D", ""), Adn("E", "0303")});
  Read(SPD_CODE_ADN, 1, 22, "03");
  // "0301", "0303" and "4030" contain "03". The entry without a number does not match.
  EXPECT_EQ(ReadCnf().v_NbSelectedRecords, 3);
  Read(SPD_CODE_ADN, 1, 22, "030");
  // "4030" contains "030" too, so the third digit removes nothing.
  EXPECT_EQ(ReadCnf().v_NbSelectedRecords, 3);
  Read(SPD_CODE_ADN, 1, 22, "0303");
  EXPECT_EQ(ReadCnf().v_NbSelectedRecords, 1);
  EXPECT_EQ(Name(ReadCnf()), "E");
  // Shorter again: the records dropped are tested again.
  Read(SPD_CODE_ADN, 1, 22, "03");
  EXPECT_EQ(ReadCnf().v_NbSelectedRecords, 3);
  // Read-next walks the subset in number order and wraps.
  std::vector<std::string> names;
  for (u16 n = 1; n <= 4; ++n) {
    // The request names the record before the wanted one and carries no search string, so it walks
    // the subset that the last search left. Position 4 of 3 wraps to the first.
    Read(SPD_CODE_ALL, n - 1, 22, {}, APPI_DIR_READ_NEXT_REQ);
    names.push_back(Name(ReadCnf()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "E", "B", "A"}));
  // 13 digits are too many for this search and are refused with a cause of its own.
  Read(SPD_CODE_ADN, 1, 22, "0123456789012");
  EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_NUMBER_SEARCH);
}

TEST_F(SpdTest, NumberOrderSearchesAndKeypadDigits) {
  Phonebook({Adn("Dan", "5551234"), Adn("Cy", "+33123"), Adn("Bea", "5551"), Adn("Abe", "99")});
  Read(SPD_CODE_ADN, 1, 3, "5551234999");  // shortest stored number beginning the string
  EXPECT_EQ(Name(ReadCnf()), "Bea");
  // "5551" also begins this string, but research type 1 must give the entry that equals it.
  Read(SPD_CODE_ADN, 1, 1, "5551234");
  EXPECT_EQ(Name(ReadCnf()), "Dan");
  // Number order: unknown TON before international, then by digits.
  Read(SPD_CODE_ADN, 1);
  const u16 vl_Dan = ReadCnf().v_RecordIdPhoneNum;
  Read(SPD_CODE_ADN, 3);
  // "5551" sorts before "5551234": a number that is the beginning of another comes first.
  EXPECT_LT(ReadCnf().v_RecordIdPhoneNum, vl_Dan);
  // Keypad: "232" is "Bea" (2 3 2); an odd count checks the high nibble only.
  Read(SPD_CODE_ADN, 1, 21, "232");
  EXPECT_EQ(Name(ReadCnf()), "Bea");
}

TEST_F(SpdTest, InformationNumbersNavigateTheirTree) {
  // Records: alpha length, flags (level), alpha, number, extension id.
  auto Inf = [](const std::string& name, u8 flags, bool folder) {
    Bytes r{static_cast<u8>(name.size()), flags};
    r.insert(r.end(), name.begin(), name.end());
    // A folder is an entry without a number, so nothing is put between its name and the filler.
    if (!folder) {
      const Bytes n = spdtest::Bcd("112", 4);
      r.insert(r.end(), n.begin(), n.end());
    }
    // Fills the record to 23 bytes. The extension id appended after it, 0xFF for none, makes the
    // 24 bytes given to Start.
    r.resize(24 - 1, 0xFF);
    r.push_back(0xFF);
    return r;
  };
  Start({{44, 5, 24}});
  // The low bits of the flags give the level, so "Sub" and "Sub2" lie under "Top", and "Top2"
  // follows "Top" on the first level. Record 5 stays empty.
  Load(SPD_INFNB, {Inf("Top", 0x11, true), Inf("Sub", 0x02, false), Inf("Sub2", 0x02, false), Inf("Top2", 0x01, true)});
  struct Case {
    u8 type;
    u16 record;
    u16 found;   // 0: refused
    u8 cause;
  } cases[] = {
      {23, 0, 1, 0}, {26, 1, 2, 0}, {24, 2, 3, 0}, {24, 3, 2, 0}, {25, 2, 3, 0}, {27, 3, 1, 0},
      {24, 1, 4, 0}, {26, 4, 0, 202}, {27, 1, 0, 203}, {26, 2, 0, 205}, {11, 1, 0, 205}, {24, 5, 0, 204},
  };
  // Type 24 goes to the next entry of the same level and wraps, so 2 leads to 3, 3 back to 2, and
  // 1 to 4 past the children. Type 26 goes down and 27 up. "Top2" has no child (202), "Top" no
  // parent (203), and record 5 is empty (204).
  for (const Case& k : cases) {
    got.clear();
    Read(SPD_CODE_INFNB, k.record, k.type);
    if (k.found == 0) {
      EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), k.cause) << int(k.type) << " " << k.record;
    } else {
      ASSERT_NE(Last(PROCESS_MMI, APPI_DIR_READ_CNF), nullptr) << int(k.type) << " " << k.record;
      EXPECT_EQ(ReadCnf().v_RecordIdPhysical, k.found) << int(k.type) << " " << k.record;
    }
  }
  // The premium flag of "Top" reaches its children.
  Read(SPD_CODE_INFNB, 2, 24);
  // The read moves from record 2 to "Sub2", whose own flags are 0x02. The bit therefore comes from
  // its parent's 0x11.
  EXPECT_EQ(ReadCnf().v_InfNb_Bits & 0x40, 0x40);
}

// ---------------------------------------------------------------- saves and deletes

TEST_F(SpdTest, SaveWritesExtensionThenCcpThenMainRecord) {
  Phonebook({});
  struct Case {
    std::string number;
    bool ext;
  } cases[] = {{"01234567890123456789", false}, {"012345678901234567890", true}};
  u8 vl_Record = 1;
  for (const Case& k : cases) {
    got.clear();
    // The one bearer byte makes a CCP record necessary in both cases. The extension is needed just
    // for the 21-digit number.
    Save(SPD_CODE_ADN, vl_Record, "Zed", k.number, {0xA0});
    std::vector<Bytes> u = Updates();
    ASSERT_EQ(u.size(), k.ext ? 2u : 1u) << k.number;
    // Satellites go first; the main record only once they are confirmed.
    if (k.ext) {
      EXPECT_EQ(u[0][0], EF_EXT1);
      // The 21st digit is a single 0: one byte of digits, with the unused high nibble filled with
      // F.
      EXPECT_EQ(Bytes(u[0].begin() + 3, u[0].begin() + 6), (Bytes{2, 1, 0xF0}));
    }
    EXPECT_EQ(u.back()[0], EF_CCP);
    EXPECT_EQ(Bytes(u.back().begin() + 3, u.back().begin() + 6), (Bytes{1, 0xA0, 0xFF}));
    // Confirms the satellites in the order they were sent. The main record's update appears after
    // the last of these answers.
    for (const Bytes& s : u) Updated(s[0], s[1]);
    u = Updates();
    ASSERT_EQ(u.back()[0], UPV_EF_ADN);
    const Bytes main = u.back();
    EXPECT_EQ(main[1], vl_Record);
    EXPECT_EQ(main[2], 28);
    EXPECT_EQ(Bytes(main.begin() + 3, main.begin() + 6), (Bytes{'Z', 'e', 'd'}));
    EXPECT_EQ(main[3 + 14], 11);  // BCD length: 10 digit bytes and TON/NPI
    Updated(UPV_EF_ADN, vl_Record);
    const spvtest::Received* c = Last(PROCESS_MMI, APPI_DIR_SAVE_CNF);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->appi(2), vl_Record);
    Read(SPD_CODE_ADN, vl_Record);
    // The read joins the main digits with those of the extension, so the 21-digit number comes
    // back whole.
    EXPECT_EQ(Number(ReadCnf()), k.number);
    EXPECT_EQ(ReadCnf().s_Record.s_Bearer.v_Length, 1);
    ++vl_Record;
  }
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_NbFull, 2);
  EXPECT_EQ(State(), a_spd_Ready);
}

TEST_F(SpdTest, SaveRefusals) {
  Phonebook({Adn("Full", "1")}, 1);
  // The list has one record and it is used. Record 0 asks for a free one and gets SPD_ERR_FULL. A
  // save with neither name nor number, or with nine bearer bytes, is refused with
  // SPD_ERR_INCONSISTENT.
  struct Case {
    u8 record;
    std::string name, number;
    Bytes bearer;
    u8 cause;
  } cases[] = {
      {1, "", "", {}, SPD_ERR_INCONSISTENT},
      {0, "New", "2", {}, SPD_ERR_FULL},
      {1, "Big", "2", Bytes(9, 0xA0), SPD_ERR_INCONSISTENT},
  };
  const size_t vl_Updates = Updates().size();
  for (const Case& k : cases) {
    got.clear();
    Save(SPD_CODE_ADN, k.record, k.name, k.number, k.bearer);
    EXPECT_EQ(LastCause(APPI_DIR_SAVE_ERR), k.cause) << k.name;
  }
  EXPECT_EQ(Updates().size(), vl_Updates);
  // A refused save must also release the request slot, or the next request would find the
  // supervisor busy.
  EXPECT_EQ(v_spd_AppiReq, SPD_REQ_NONE);
}

TEST_F(SpdTest, SatelliteErrorLeavesMainRecordUntouched) {
  Phonebook({Adn("Old", "1")});
  Save(SPD_CODE_ADN, 1, "Long", "012345678901234567890123");
  // 24 digits need an extension, and its update is the one message out. The main record has to
  // wait for the answer.
  ASSERT_EQ(Updates().size(), 1u);
  // While the save waits, another save is busy.
  Save(SPD_CODE_ADN, 2, "X", "1");
  // The error ends the first save before its main record is sent, and the waiting save for record
  // 2 then starts by itself.
  Send(PROCESS_SAP, PROCESS_SPD, sap_Err(MOBI_SAP_RECORD_UPDATE_REQ), {EF_EXT1, 0x47, 0x98, 0x04});
  const spvtest::Received* e = Last(PROCESS_MMI, APPI_DIR_SAVE_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(0), SPD_CAUSE_SELECT_SIM);
  // Record 1 was never written; the save kept waiting goes on.
  const std::vector<Bytes> u = Updates();
  // One update for the extension of the failed save and one for main record 2. An update of record
  // 1 would make a third.
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(u[1][0], UPV_EF_ADN);
  EXPECT_EQ(u[1][1], 2);
  Updated(UPV_EF_ADN, 2);
  Read(SPD_CODE_ADN, 1);
  EXPECT_EQ(Name(ReadCnf()), "Old");
}

TEST_F(SpdTest, OverwriteAndDeleteReleaseSatellites) {
  Phonebook({Adn("Ext", "01234567890123456789", 14, 0xFF, 2)}, 10, {{}, Ext("55")});
  Read(SPD_CODE_ADN, 1);
  EXPECT_EQ(Number(ReadCnf()), "0123456789012345678955");
  // The new number fits in the main record, so the old extension record 2 is no longer needed. It
  // is overwritten with 13 bytes of 0xFF first, and the main record follows its confirmation.
  Save(SPD_CODE_ADN, 1, "Short", "12");
  std::vector<Bytes> u = Updates();
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0][0], EF_EXT1);
  EXPECT_EQ(u[0][1], 2);
  EXPECT_EQ(Data(u[0]), Bytes(13, 0xFF));
  Updated(EF_EXT1, 2);
  Updated(UPV_EF_ADN, 1);
  // The cache is cleared along with the SIM. Index 1 is extension record 2.
  EXPECT_EQ(spd_Record(SPD_EXT1, 1)[0], 0xFF);
  got.clear();
  Delete(SPD_CODE_ADN, 1);
  u = Updates();
  // The entry has no satellites left after the save above, so the delete writes just the main
  // record.
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(Data(u[0]), Bytes(28, 0xFF));
  Updated(UPV_EF_ADN, 1);
  const spvtest::Received* d = Last(PROCESS_MMI, APPI_DIR_DELETE_CNF);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->appi16(4), 1);  // its former alphabetical position
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_NbFull, 0);
  // Record 0 means any free record for a save, but a delete needs a definite one.
  Delete(SPD_CODE_ADN, 0);
  EXPECT_EQ(LastCause(APPI_DIR_DELETE_ERR), SPD_ERR_INCONSISTENT);
}

TEST_F(SpdTest, ExtensionPurgeFreesOnlyDanglingChains) {
  const std::string vl_Long = "012345678901234567890";
  // Both extension records used: no place.
  Phonebook({Adn("A", "01234567890123456789", 14, 0xFF, 1), Adn("B", "01234567890123456789", 14, 0xFF, 2)}, 10,
            {Ext("1"), Ext("2")}, 2);
  // 21 digits need an extension record and both are reached from an entry, so the purge finds
  // nothing to free and no update is sent.
  Save(SPD_CODE_ADN, 3, "C", vl_Long);
  EXPECT_EQ(LastCause(APPI_DIR_SAVE_ERR), SPD_ERR_NO_EXT);
  EXPECT_TRUE(Updates().empty());
  // Record 2 is linked only from a chain that no entry starts: purged.
  TearDown();
  SetUp();
  // Extension record 2 links to itself and no ADN entry leads to it. It looks used, but the purge
  // may take it.
  Phonebook({Adn("A", "01234567890123456789", 14, 0xFF, 1)}, 10, {Ext("1"), Ext("2", 2)}, 2);
  Save(SPD_CODE_ADN, 3, "C", vl_Long);
  std::vector<Bytes> u = Updates();
  // Both updates go to extension record 2: first it is cleared, then filled with type 2 for the
  // new number. Neither is confirmed here, so the main record is not sent.
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(u[0][1], 2);  // the purge clears it
  EXPECT_EQ(u[1][1], 2);  // and the save takes it
  EXPECT_EQ(u[1][3], 2);
}

TEST_F(SpdTest, BdnSaveKeepsItsComparisonMethod) {
  Start({{UPV_EF_BDN, 2, 29}});
  a_upv_StatusOfFile[UPV_EF_BDN].v_Invalidation = UPV_STATUS_YES;
  Bytes r = Adn("Bar", "1");
  // A BDN record is one byte longer than an ADN record, and the comparison method is that last
  // byte, at offset 28.
  r.push_back(0x05);
  Load(SPD_BDN, {r});
  AppiToProc(APPI_DIR_COMPAR_METHOD_READ_REQ, {1});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_DIR_COMPAR_METHOD_READ_CNF)->appi(0, 2), (Bytes{1, 5}));
  Save(SPD_CODE_BDN, 1, "Baz", "2");
  // The save request does not give a comparison method, so the 0x05 must come from the old record.
  // The 3 skips the index id, record number and length.
  EXPECT_EQ(Updates().back()[3 + 28], 0x05);
  Updated(UPV_EF_BDN, 1);
  // The list has two records, so 3 is out of range.
  AppiToProc(APPI_DIR_COMPAR_METHOD_READ_REQ, {3});
  EXPECT_EQ(LastCause(APPI_DIR_COMPAR_METHOD_READ_ERR), SPD_ERR_RANGE);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- bad SIM data

TEST_F(SpdTest, BadRecordsAreReadSafely) {
  // Takes the record by value and overwrites some bytes of the copy, so vl_Long can serve as the
  // base of several cases.
  auto With = [](Bytes r, size_t at, std::initializer_list<u8> b) {
    std::copy(b.begin(), b.end(), r.begin() + static_cast<long>(at));
    return r;
  };
  const Bytes vl_Long = Adn("Long", "01234567890123456789", 14, 0xFF, 1);
  // Each row damages one field of an otherwise good record: the length byte at 14, the CCP link at
  // 26 or the extension link at 27. In v_RecordValid, 8 reports a bad extension link and 4 a bad
  // CCP link, while the digits that can be read are still delivered.
  struct Case {
    const char* what;
    Bytes adn, ext1;
    bool empty;
    std::string number;
    u8 valid;
  } cases[] = {
      {"answer shorter than the record", Bytes(vl_Long.begin(), vl_Long.begin() + 20), {}, true, "", 0},
      {"BCD length beyond the record", With(Adn("A", "12345"), 14, {0xFE}), {}, false, "12345", 0},
      {"extension link 0", With(vl_Long, 27, {0}), Ext("5"), false, "01234567890123456789", 8},
      {"extension link beyond the list", With(vl_Long, 27, {9}), Ext("5"), false, "01234567890123456789", 8},
      {"extension data length 0xFF", vl_Long, With(Ext("5"), 1, {0xFF}), false, "01234567890123456789", 0},
      {"extension data length 20", vl_Long, With(Ext("5"), 1, {20}), false, "012345678901234567895", 0},
      {"CCP link beyond the list", With(Adn("C", "1"), 26, {7}), {}, false, "1", 4},
      {"UCS2 81 name with count 255", With(Adn("", "1"), 0, {0x81, 0xFF, 0x10}), {}, false, "1", 0},
      {"UCS2 80 name of one byte", With(Adn("", "1"), 0, {0x80, 0x41, 0xFF}), {}, false, "1", 0},
  };
  for (const Case& c : cases) {
    // Each bad record meets a fresh supervisor with one record per list, so nothing remains from
    // the case before.
    SetUp();
    Start({{UPV_EF_ADN, 1, 28}, {EF_EXT1, 1, 13}, {EF_CCP, 1, 14}});
    Load(SPD_CCP, {});
    Load(SPD_EXT1, {c.ext1});
    Load(SPD_ADN, {c.adn});
    got.clear();
    Read(SPD_CODE_ADN, 1);
    if (c.empty) {
      EXPECT_EQ(LastCause(APPI_DIR_READ_ERR), SPD_ERR_EMPTY) << c.what;
    } else {
      ASSERT_NE(Last(PROCESS_MMI, APPI_DIR_READ_CNF), nullptr) << c.what;
      // An extension length of 0xFF adds no digits. A length of 20 still yields the stored "5",
      // because the filler after it ends the number.
      EXPECT_EQ(Number(ReadCnf()), c.number) << c.what;
      EXPECT_EQ(ReadCnf().v_RecordValid, c.valid) << c.what;
    }
    TearDown();
  }
}

TEST_F(SpdTest, BadInformationNumbersAndListSizes) {
  // An alpha length beyond the record, a number without room.
  Start({{44, 2, 16}});
  // The first record claims a name of 200 bytes in a 16-byte record. The second is sound, and its
  // number fills six bytes up to offset 10.
  Load(SPD_INFNB, {{200, 0x01, 'A', 'B', 'C', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05},
                   {2, 0x02, 'X', 'Y', 6, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
  Read(SPD_CODE_INFNB, 0, 23);
  // The name takes all the room there is, so no number is reported, yet the name still begins with
  // "ABC".
  EXPECT_EQ(ReadCnf().v_InfNb_NumberType, 0);
  EXPECT_EQ(Name(ReadCnf()).substr(0, 3), "ABC");
  Read(SPD_CODE_INFNB, 1, 26);
  // The stored bytes 21 43 65 87 09 have their nibbles swapped and give 1234567890.
  EXPECT_EQ(Number(ReadCnf()), "1234567890");
  // Every list at its largest: the cache still holds the layout.
  std::vector<spdtest::File> all;
  // 255 records of 255 bytes for every list, far more than the cache can hold, so the user lists
  // have to be cut.
  for (u8 l = 0; l < SPD_CLIST; ++l) all.push_back({ar_spd_ListTypeToIndexId[l], 255, 255});
  ListInfo(all);
  u32 vl_End = 0;
  for (u8 l = 0; l < SPD_CLIST; ++l) {
    const t_spd_ListConfig& k = a_spd_ListConfig[l];
    vl_End = std::max<u32>(vl_End, static_cast<u32>(k.p_RamAddress - a_spd_Phonebook) +
                                       k.v_VisibleSize * ka_spd_RamRecordSize[l]);
    // Main lists keep at most 20 bytes of a name, however long the SIM's field is. The other lists
    // report their full record length here.
    EXPECT_EQ(k.v_NameLength, spd_IsMain(l) ? 20 : 255) << int(l);
  }
  EXPECT_LE(vl_End, SPD_CACHE_SIZE);
  EXPECT_EQ(a_spd_ListConfig[SPD_SDN].v_VisibleSize, 255);
  // SDN keeps its 255 records, and the cut falls on ADN and FDN alike.
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_VisibleSize, a_spd_ListConfig[SPD_FDN].v_VisibleSize);
}

}  // namespace
