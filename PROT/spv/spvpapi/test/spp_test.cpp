// The parameter supervisor: status word and its indications, accessories,
// services, measurements, the start-up steps and the three SIM files.
#include <cstring>

#include "din0crash.h"
#include "guf.h"
#include "sapi.h"
#include "settings.h"
#include "smmi.h"
#include "spp0int.h"
#include "spptest.h"
#include "spvneti.h"

namespace {

using spptest::Bytes;
using spvtest::Received;

enum : u16 { BLOCK_SETUP = 0x0700, BLOCK_SETTINGS = 0x0F05, BLOCK_PHONE = 0x0F08, BLOCK_LANGUAGE = 0x0F4F };
// German, English, French and Dutch allowed (codes 00, 01, 03, 05).
const Bytes k_Allowed = {0xD4, 0x00, 0x00, 0x00};

class SppStatusTest : public spptest::SppTest {};

// A status word of all ones shows which fields initialisation clears and which it leaves alone.
// SppTest::InitProcess copies status_before into s_spp_Status before it calls spp0_0InitProcess,
// so the constructor is early enough to set it.
class SppRestartTest : public spptest::SppTest {
 protected:
  SppRestartTest() { status_before = 0xFFFFFFFF; }
};

TEST_F(SppRestartTest, InitModeOneResetsTheStatusWord) {
  // Level, field and type must read 255 after the reset, and low-off, charge and cipher must read
  // 0. Full charge and plugged-at-power-on, bits 2 and 1 of the word, keep the ones they started
  // with.
  EXPECT_EQ(spp_Get(SPP_LEVEL), 255);
  EXPECT_EQ(spp_Get(SPP_FIELD), 255);
  EXPECT_EQ(spp_Get(SPP_TYPE), 255);
  EXPECT_EQ(spp_Get(SPP_LOW_OFF), 0);
  EXPECT_EQ(spp_Get(SPP_CHARGE), 0);
  EXPECT_EQ(spp_Get(SPP_CIPHER), 0);
  EXPECT_EQ(spp_Get(SPP_FULL_CHARGE), 1);  // the other bits stay
  EXPECT_EQ(spp_Get(SPP_PLUGGED_POWER_ON), 1);
}

class SppKeptTest : public SppRestartTest {
 protected:
  // The base constructor runs first, so this case has both the all-ones word and mode 0.
  SppKeptTest() { init_mode = 0; }
};

TEST_F(SppKeptTest, ARestartKeepsTheStatusWord) { EXPECT_EQ(s_spp_Status, 0xFFFFFFFFu); }

TEST_F(SppStatusTest, InitStateKeepsMessagesUntilTheFieldLevelStep) {
  // In the Init state the status request is answered at once, but the battery message is held
  // back. The confirmation therefore still shows the reset level of 255, not 40. The field-level
  // step moves the process to Idle, where the held message is handled and level 40 is indicated.
  ToSpp(MOBI_ENV_BAT_STATUS_IND, {40, 1, 0, 3, 0, 0}, PROCESS_ENV);
  AppiToSpp(APPI_PAP_BAT_FIELD_STATUS_REQ);
  ASSERT_NE(Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_CNF), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_CNF)->appi(0), 255);  // the battery waits
  EXPECT_EQ(State(), a_spp_Init);
  Step(SPV_PAP_START_INIT_FIELDLEV_REQ, SPP_INIT_FIELDLEV);
  const Received* c = Last(PROCESS_ACC, SPV_START_INIT_CNF);
  ASSERT_NE(c, nullptr);
  // The step's confirmation carries the step's identifier, then 255.
  EXPECT_EQ(c->appi(0, 2), (Bytes{SPP_INIT_FIELDLEV, 255}));
  EXPECT_EQ(State(), a_spp_Idle);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_PAP_SERVICES_IND), 0u);
  ASSERT_NE(Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND)->appi(0), 40);
}

TEST_F(SppStatusTest, CipheringAndPluggedAtPowerOnAreReportedOnce) {
  Start();
  // The charge byte 0x06 is masked to its low two bits, giving 2, and the 0x03 for full charge
  // reads as 1. The field strength is still 255, because no field-strength message has arrived.
  ToSpp(MOBI_ENV_BAT_STATUS_IND, {70, 0x06, 1, 9, 0x03, 0x01}, PROCESS_ENV);
  const Received* i = Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND);
  ASSERT_NE(i, nullptr);
  // level, charge (low 2 bits), low-off, field, cipher, type, full, plugged
  EXPECT_EQ(i->appi(0, 8), (Bytes{70, 2, 1, 255, 0, 9, 1, 1}));
  // Ciphering 0x05 reads as 1 and appears in this indication alone; the next one, caused by the
  // field strength, has 0 again. Plugged-at-power-on was used up in the same way by the battery
  // indication before it.
  ToSpp(CAPI_RMI_CIPHER_IND, {0x05}, PROCESS_RR);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND)->appi(0, 8), (Bytes{70, 2, 1, 255, 1, 9, 1, 0}));
  ToSpp(CAPI_RMI_FIELD_STRENGTH_IND, {33}, PROCESS_RR);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND)->appi(0, 8), (Bytes{70, 2, 1, 33, 0, 9, 1, 0}));
  // A low-off byte other than 1 reads 0; the confirmation carries six fields.
  ToSpp(MOBI_ENV_BAT_STATUS_IND, {10, 0, 2, 9, 0, 1}, PROCESS_ENV);
  AppiToSpp(APPI_PAP_BAT_FIELD_STATUS_REQ, {}, PROCESS_ATPCTM);
  const Received* c = Last(PROCESS_ATPCTM, APPI_PAP_BAT_FIELD_STATUS_CNF);
  ASSERT_NE(c, nullptr);
  // The confirmation has no cipher or battery type, so its order is level, charge, low battery,
  // field, full charge, plugged. The field strength 33 is kept from the earlier message.
  EXPECT_EQ(c->appi(0, 6), (Bytes{10, 0, 0, 33, 0, 0}));  // plugged went with the indication
  // A short indication reads as zeros.
  ToSpp(MOBI_ENV_BAT_STATUS_IND, {}, PROCESS_ENV);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND)->appi(0, 8), (Bytes{0, 0, 0, 33, 0, 0, 0, 0}));
}

TEST_F(SppStatusTest, AccessoriesAndSwitchOff) {
  Start();
  ToSpp(MOBI_ENV_PLUG_IN_IND, {0x03, 0, 0, 0}, PROCESS_ENV);
  const Received* i = Last(PROCESS_MMI, APPI_PAP_CONNECTION_STATUS_IND);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->appi(0), 0);
  // The event is one byte, so the 32-bit accessory word is aligned to offset 4. The bytes 03 00 00
  // 00 read as 3.
  EXPECT_EQ(i->appi32(4), 3u);
  ToSpp(MOBI_ENV_PLUG_OUT_IND, {0x01, 0, 0, 0}, PROCESS_ENV);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_CONNECTION_STATUS_IND)->appi(0), 255);
  AppiToSpp(APPI_PAP_CONNECTION_STATUS_REQ);
  // The word in the plug-out message replaces the kept one. After 3 and then 1 the answer is 1;
  // taking bit 0 out of 3 would have given 2.
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_CONNECTION_STATUS_CNF)->appi32(0), 1u);
  ToSpp(MOBI_ENV_SWITCHOFF_IND, {1}, PROCESS_ENV);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_SWITCH_OFF_IND)->appi(0), 1);
}

TEST_F(SppStatusTest, ServicesActivationAndUnexpected) {
  Start();
  // One file is readable and the other is not, yet the CSP must not block the answer to a services
  // request.
  Offer(SPP_EF_PUCT);
  Offer(SPP_EF_CSP, false);
  AppiToSpp(APPI_PAP_SERVICES_REQ);
  const Received* c = Last(PROCESS_MMI, APPI_PAP_SERVICES_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 5);
  EXPECT_EQ(c->appi(1, 6), (Bytes{0x42, 0x42, upv1_13TestAllAccessFiles(SPP_EF_LP),
                                  upv1_13TestAllAccessFiles(u16{SPP_EF_LP} | UPV_ACCESS_WRITE), 1, 1}));
  AppiToSpp(APPI_PAP_ACTIVATION_REQ, {7});
  // The error repeats the identifier 7 from the request, followed by cause selection 16 and cause
  // 0.
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_ACTIVATION_ERR)->appi(0, 3), (Bytes{7, 16, 0}));
  AppiToSpp(0x2970);
  // An unknown operation is reported in one word: 105 in the top byte, 0x81 in the next and the
  // operation in the low 16 bits, which makes 0x69812970. The state does not change.
  EXPECT_EQ(Gd(), (std::vector<u32>{105u << 24 | 0x81u << 16 | 0x2970}));
  EXPECT_EQ(State(), a_spp_Idle);
}

// A CAPI message of variable parameters (length byte, bytes).
Bytes Vars(const std::vector<Bytes>& vp_Params) {
  Bytes b;
  for (const Bytes& p : vp_Params) {
    // The size must stay below 255, because 255 as a length byte introduces the long form tested
    // further down. The parameter {9, 4} becomes 02 09 04, and an empty one becomes a single 00.
    b.push_back(static_cast<u8>(p.size()));
    b.insert(b.end(), p.begin(), p.end());
  }
  return b;
}

TEST_F(SppStatusTest, MeasurementsSkipTheFirstByteAndKeepTheirRoom) {
  Start();
  // The first byte of each list is dropped before the copy, and the rest is cut to the room of the
  // confirmation. {9, 1, 2, 3} gives 3 bytes, 20 bytes give 19 and are cut to 16, and 45 give 44
  // and are cut to 40. An empty list gives length 0, not a length that wrapped below zero.
  struct Case {
    Bytes meas, bcch;
    u8 meas_length, bcch_length;
  } cases[] = {
      {{}, {}, 0, 0},
      {{9, 1, 2, 3}, {9, 4}, 3, 1},
      {Bytes(20, 7), Bytes(45, 8), 16, 40},
  };
  for (const Case& c : cases) {
    AppiToSpp(APPI_PAP_NET_MEASURE_INF_REQ);
    ASSERT_NE(Last(PROCESS_RR, CAPI_RMI_NET_MEASURE_INF_REQ), nullptr);
    ToSpp(CAPI_RMI_NET_MEASURE_INF_CNF, Vars({c.meas, c.bcch}), PROCESS_RR);
    const Received* r = Last(PROCESS_MMI, APPI_PAP_NET_MEASURE_INF_CNF);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->appi(0), c.meas_length);
    // The first length is at 0 and its 16 bytes at 1 to 16. Three gap bytes follow, so the second
    // length is at 20 and its contents start at 21.
    EXPECT_EQ(r->appi(20), c.bcch_length);
    // The whole room is compared, so bytes past the copied length must be zero and not left over
    // from an earlier message.
    Bytes want_meas(16, 0), want_bcch(40, 0);
    for (u8 k = 0; k < c.meas_length; ++k) want_meas[k] = c.meas[k + 1];
    for (u8 k = 0; k < c.bcch_length; ++k) want_bcch[k] = c.bcch[k + 1];
    EXPECT_EQ(r->appi(1, 16), want_meas);
    EXPECT_EQ(r->appi(21, 40), want_bcch);
  }
  // A list that runs past the message answers empty.
  AppiToSpp(APPI_PAP_NET_MEASURE_INF_REQ);
  ToSpp(CAPI_RMI_NET_MEASURE_INF_CNF, {30, 1, 2}, PROCESS_RR);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_NET_MEASURE_INF_CNF)->appi(0), 0);
  // The long length form: its 16-bit length bounds the copy, not 255.
  AppiToSpp(APPI_PAP_NET_MEASURE_INF_REQ);
  // After 255 come two length bytes, 0x0003. Of the three bytes 9, 5, 6 the first is dropped,
  // which leaves 5 and 6 and a length of 2. The last 0 is the empty second list.
  ToSpp(CAPI_RMI_NET_MEASURE_INF_CNF, {255, 0, 3, 9, 5, 6, 0}, PROCESS_RR);
  const Received* l = Last(PROCESS_MMI, APPI_PAP_NET_MEASURE_INF_CNF);
  EXPECT_EQ(l->appi(0), 2);
  EXPECT_EQ(l->appi(1, 3), (Bytes{5, 6, 0}));
  AppiToSpp(APPI_PAP_TIMING_ADVANCE_REQ);
  ASSERT_NE(Last(PROCESS_RR, CAPI_RMI_TIMING_ADVANCE_REQ), nullptr);
  ToSpp(CAPI_RMI_TIMING_ADVANCE_CNF, {2, 17}, PROCESS_RR);
  const Received* t = Last(PROCESS_MMI, APPI_PAP_TIMING_ADVANCE_CNF);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->appi(0), 2);
  // The 16-bit advance follows a single status byte, so alignment puts it at offset 2.
  EXPECT_EQ(t->appi16(2), 17);
}

class SppLanguageTest : public spptest::SppTest {
 protected:
  void SetUp() override {
    SppTest::SetUp();
    // The setup block and the SIM file have to be in place before the LP step, which takes the
    // allowed languages from the block. The 0xD4 at byte 8 becomes the top byte of the word: bits
    // 31, 30, 28 and 26, thus languages 0, 1, 3 and 5.
    Block(BLOCK_SETUP, {0, 0, 0, 0, 0, 0, 0, 0, 0xD4, 0, 0, 0});
    Offer(SPP_EF_LP);  // on the SIM
    Start();
    Step(SPV_PAP_START_INIT_LP_REQ, SPP_INIT_LP, false);
    // The messages of the start-up steps are dropped, so the counts in the tests begin at zero.
    got.clear();
  }
};

TEST_F(SppLanguageTest, StepSetsTheTextLanguage) {
  // Byte 69 of the phone block holds the stored text language. The values 0 and 1 are taken as
  // they are; 2 and 200 fall back to 0.
  for (auto [stored, want] : {std::pair<u8, u8>{1, 1}, {0, 0}, {2, 0}, {200, 0}}) {
    // The block is read and written back with one byte changed, so its other contents stay as they
    // were.
    Bytes b = Stored(BLOCK_PHONE, 70);
    b[69] = stored;
    Block(BLOCK_PHONE, b);
    Step(SPV_PAP_START_INIT_LP_REQ, SPP_INIT_LP);
    EXPECT_EQ(gv_TextLanguage, want) << int(stored);
  }
  EXPECT_EQ(v_spp_AllowedLanguages, 0xD4000000u);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPP_INIT_LP);
  // Each of the four passes of the loop gives one services indication; the one from SetUp was
  // cleared.
  EXPECT_EQ(Count(PROCESS_MMI, APPI_PAP_SERVICES_IND), 4u);
}

TEST_F(SppLanguageTest, ReadGivesTheAllowedCodesOrTheStoredOne) {
  // The four allowed codes come back unchanged, while 0x02 and 0x77 give 255, which means the code
  // is not offered.
  for (auto [s, i] : {std::pair<u8, u8>{0x00, 0}, {0x01, 1}, {0x03, 3}, {0x05, 5}, {0x02, 255}, {0x77, 255}})
    EXPECT_EQ(spp6_100LpConvToMmi(s), i) << int(s);
  AppiToSpp(APPI_PAP_READ_LANGUAGE_REQ);
  EXPECT_EQ(Requested(MOBI_SAP_BINARY_READ_REQ)[0], SPP_EF_LP);
  // The codes 02 and FF are left out and the others keep their order. FF does not end the list,
  // since the 00 after it is still returned. The file size kept in gv_LPsize is the unfiltered 4.
  ReadCnf(SPP_EF_LP, {0x02, 0x05, 0xFF, 0x00}, PROCESS_SMM);
  const Received* c = Last(PROCESS_MMI, APPI_PAP_READ_LANGUAGE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 2);
  EXPECT_EQ(c->appi(4, 2), (Bytes{0x05, 0x00}));
  // The list starts at 4 and has 30 bytes; two gap bytes bring the language word to offset 36.
  EXPECT_EQ(c->appi32(36), 0xD4000000u);
  EXPECT_EQ(gv_LPsize, 4);
  EXPECT_EQ(State(), a_spp_Idle);
  // No allowed code: the stored one, or 1 written back.
  for (auto [stored, want] : {std::pair<u8, u8>{0x03, 0x03}, {0x02, 0x01}}) {
    Block(BLOCK_LANGUAGE, {stored});
    AppiToSpp(APPI_PAP_READ_LANGUAGE_REQ);
    ReadCnf(SPP_EF_LP, {0x02, 0xFF}, PROCESS_SMM);
    c = Last(PROCESS_MMI, APPI_PAP_READ_LANGUAGE_CNF);
    EXPECT_EQ(c->appi(0), 1);
    EXPECT_EQ(c->appi(4), want);
    EXPECT_EQ(Stored(BLOCK_LANGUAGE, 1)[0], want);
  }
  // A file of 40 codes gives its first 30.
  Bytes big(40, 0x01);
  // Index 30 is the first code past the 30 that the confirmation can hold.
  big[30] = 0x05;
  AppiToSpp(APPI_PAP_READ_LANGUAGE_REQ);
  ReadCnf(SPP_EF_LP, big, PROCESS_SMM);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_READ_LANGUAGE_CNF)->appi(0), 30);
  // Not readable (no SIM access): from {1}.
  s_upv_SimAccessRights.v_SimAccess = UPV_SIM_ACCESS_NONE;
  AppiToSpp(APPI_PAP_READ_LANGUAGE_REQ);
  // The answer comes straight after the request, with no read confirmation from the test, so no
  // SIM wait is entered.
  c = Last(PROCESS_MMI, APPI_PAP_READ_LANGUAGE_CNF);
  EXPECT_EQ(c->appi(0), 1);
  EXPECT_EQ(c->appi(4), 0x01);
}

TEST_F(SppLanguageTest, MovingACodeKeepsTheFileLength) {
  // The list never grows. A code already in it moves, as 03 does in the first case. A new code
  // pushes out the last one: 05 put before {01, 00} gives {05, 01}. The position counts in the
  // list before the move, so 0A sent to 2 lands just before 0C, at index 1. A position equal to
  // the count changes nothing.
  struct Case {
    Bytes list;
    u8 code, pos;
    Bytes want;
  } cases[] = {
      {{0x01, 0x00, 0x03, 0x02}, 0x03, 0, {0x03, 0x01, 0x00, 0x02}},
      {{0x01, 0x00}, 0x05, 0, {0x05, 0x01}},
      {{0x0A, 0x0B, 0x0C, 0x0D}, 0x0A, 2, {0x0B, 0x0A, 0x0C, 0x0D}},
      {{0x0A, 0x0B}, 0x0C, 2, {0x0A, 0x0B}},
  };
  // The reference is not const because the function rearranges the list in place.
  for (Case& c : cases) {
    spp6_102UpdLanguagePriority(static_cast<u8>(c.list.size()), c.list.data(), c.code, c.pos);
    EXPECT_EQ(c.list, c.want);
  }
}

TEST_F(SppLanguageTest, SaveWritesTheFileInTheRequestedOrder) {
  // The 34 bytes are the count, three gap bytes and room for 30 codes.
  Bytes req(34, 0);
  req[0] = 1;
  req[4] = 0x03;
  AppiToSpp(APPI_PAP_SAVE_LANGUAGE_REQ, req);
  ASSERT_EQ(State(), a_spp_LANGUAGESIMWait);
  // A save is a read, a change and an update. The old contents are needed because the request
  // names only 03: that code moves to the front, and the codes it does not name follow in their
  // old order.
  ReadCnf(SPP_EF_LP, {0x01, 0x00, 0x03, 0x02}, PROCESS_SMM);
  const Bytes upd = Requested(MOBI_SAP_BINARY_UPDATE_REQ);
  ASSERT_GE(upd.size(), 8u);
  EXPECT_EQ(upd[0], SPP_EF_LP);
  EXPECT_EQ(Bytes(upd.begin() + 4, upd.begin() + 8), (Bytes{0x03, 0x01, 0x00, 0x02}));
  UpdateCnf(SPP_EF_LP, PROCESS_SMM);
  const Received* c = Last(PROCESS_MMI, APPI_PAP_SAVE_LANGUAGE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 1);
  EXPECT_EQ(c->appi(4), 0x03);
  EXPECT_EQ(State(), a_spp_Idle);
  // A code not allowed, or more codes than a request holds: {16, 30}.
  for (u8 n : {u8{1}, u8{31}, u8{255}}) {
    Bytes bad(34, 0x01);
    bad[0] = n;
    // The code 0x02 is used just for the count of 1, to test the code check. For 31 and 255 the
    // codes are allowed ones, so the count alone causes the refusal.
    bad[4] = n == 1 ? 0x02 : 0x01;
    AppiToSpp(APPI_PAP_SAVE_LANGUAGE_REQ, bad);
    EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_SAVE_LANGUAGE_ERR)->appi(0, 2), (Bytes{16, 30})) << int(n);
  }
  // A SIM error on the update is forwarded.
  AppiToSpp(APPI_PAP_SAVE_LANGUAGE_REQ, req);
  ReadCnf(SPP_EF_LP, {0x01, 0x00}, PROCESS_SMM);
  // A failed update has two results: the error to the requester and a separate indication to ACC.
  // The process must also return to Idle, or later SIM requests would stay queued.
  SimErr(MOBI_SAP_BINARY_UPDATE_ERR, SPP_EF_LP);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_SAVE_LANGUAGE_ERR)->appi(0), SAP_CAUSE_STATUS_WORDS);
  EXPECT_NE(Last(PROCESS_ACC, SPV_SIM_ERROR_IND), nullptr);
  EXPECT_EQ(State(), a_spp_Idle);
}

TEST_F(SppLanguageTest, OneSimTransactionAtATime) {
  AppiToSpp(APPI_PAP_READ_LANGUAGE_REQ);
  // While the language read is open, the battery message and the PUCT request are held, and the
  // services request is answered in the waiting state.
  ToSpp(MOBI_ENV_BAT_STATUS_IND, {50, 0, 0, 0, 0, 0}, PROCESS_ENV);
  AppiToSpp(APPI_PAP_READ_PUCT_REQ);
  AppiToSpp(APPI_PAP_SERVICES_REQ);  // common: at once
  EXPECT_EQ(Count(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND), 0u);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_PAP_SERVICES_CNF), 1u);
  EXPECT_EQ(Count(PROCESS_SMM, MOBI_SMM_BINARY_READ_REQ), 1u);
  // The file must be offered before the read ends, because the held PUCT request is handled as
  // soon as the process is back in Idle.
  Offer(SPP_EF_PUCT);
  ReadCnf(SPP_EF_LP, {0x01}, PROCESS_SMM);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_IND), 1u);
  // Both held messages are now handled: the battery is indicated and the PUCT read starts, which
  // opens the next wait. That read goes to SAP, while the language file is read through SMM.
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_BINARY_READ_REQ), 1u);
  EXPECT_EQ(State(), a_spp_PuctReadSIMWait);
}

class SppCspTest : public spptest::SppTest {
 protected:
  void SetUp() override {
    SppTest::SetUp();
    Start();
  }
  // The active line is in bits 10 to 12 of the first settings word; 2 << 10, or 0x800, gives 2.
  static u32 ActiveLine() { return upv0_BlockWord(BLOCK_SETTINGS, 0) >> 10 & 7; }
};

TEST_F(SppCspTest, UnreadableCspAtStartUp) {
  Offer(SPP_EF_CSP, false);
  upv0_SaveBlockBits(BLOCK_SETTINGS, 0, 7u << 10, 1u << 10);
  s_upv_SpvState.v_NewSimCard = true;
  s_upv_SpvState.v_Als = true;
  got.clear();
  Step(SPV_PAP_START_INIT_CSP_REQ, SPP_INIT_CSP);
  ASSERT_EQ(Count(PROCESS_MMI, APPI_PAP_SERVICES_IND), 2u);
  EXPECT_EQ(got.front().op, APPI_PAP_SERVICES_IND);
  // Two indications are expected: the first with the value 1 for the CSP, the second with the real
  // access code of the file.
  EXPECT_EQ(got.front().appi(5), 1);  // the CSP code 1 first
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_SERVICES_IND)->appi(5), upv1_13TestAllAccessFiles(SPP_EF_CSP));
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPP_INIT_CSP);
  EXPECT_FALSE(s_upv_SpvState.v_Als);
  EXPECT_EQ(ActiveLine(), 0u);
}

TEST_F(SppCspTest, CspDecidesAlsTheActiveLineAndThePlmnMode) {
  Offer(SPP_EF_CSP);
  struct Case {
    Bytes csp;
    bool new_sim;
    u32 line_before;
    bool als;
    u32 line;
  } cases[] = {
      {{0x06, 0x80}, false, 0, true, 1},
      {{0x06, 0x80}, false, 2, true, 2},
      {{0x01, 0xFF}, true, 1, false, 0},
      {{0x06, 0x80}, true, 0, true, 1},
      {{0xFF, 0xFF, 0x06, 0x80}, false, 0, false, 0},  // ends at group 255
      {{0x06}, false, 0, false, 0},                     // half a pair
  };
  for (const Case& c : cases) {
    upv0_SaveBlockBits(BLOCK_SETTINGS, 0, 7u << 10, c.line_before << 10);
    s_upv_SpvState.v_NewSimCard = c.new_sim;
    Step(SPV_PAP_START_INIT_CSP_REQ, SPP_INIT_CSP);
    ASSERT_EQ(State(), a_spp_CSPInitSIMWait);
    ReadCnf(SPP_EF_CSP, c.csp);
    EXPECT_EQ(s_upv_SpvState.v_Als, c.als);
    EXPECT_EQ(ActiveLine(), c.line);
    EXPECT_EQ(State(), a_spp_Idle);
  }
  // Group 0xC0 without its PLMN-mode bit: manual selection back to automatic.
  spn_Set(SPN_PLMN_MODE, SPN_MANUAL);
  // The 5 in bits 24 to 26 of the settings word must go back to 0 together with the network mode.
  upv0_SaveBlockBits(BLOCK_SETTINGS, 0, 7u << 24, 5u << 24);
  Step(SPV_PAP_START_INIT_CSP_REQ, SPP_INIT_CSP);
  // 0x7F has each bit set except bit 7, so it is this bit of group 0xC0 that decides.
  ReadCnf(SPP_EF_CSP, {0xC0, 0x7F});
  EXPECT_EQ(spn_Get(SPN_PLMN_MODE), SPN_AUTOMATIC);
  EXPECT_EQ(upv0_BlockWord(BLOCK_SETTINGS, 0) >> 24 & 7, 0u);
  // A read error: the step's error, ALS off.
  Step(SPV_PAP_START_INIT_CSP_REQ, SPP_INIT_CSP);
  SimErr(MOBI_SAP_BINARY_READ_ERR, SPP_EF_CSP);
  const Received* e = Last(PROCESS_ACC, SPV_START_INIT_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(2), SPP_INIT_CSP);
  EXPECT_FALSE(s_upv_SpvState.v_Als);
}

TEST_F(SppCspTest, ReadCspGivesOneBytePerGroup) {
  Offer(SPP_EF_CSP);
  AppiToSpp(APPI_PAP_READ_CSP_REQ);
  // The result slot depends on the group and not on its place in the file: groups 1 to 9 use slots
  // 0 to 8, 0xC0 uses 9 and 0xD5 uses 10. Group 0x42 has no slot, but its pair still counts, which
  // makes the count 5.
  ReadCnf(SPP_EF_CSP, {0x01, 0x11, 0x06, 0x80, 0x42, 0x99, 0xD5, 0xFF, 0xC0, 0x40});
  const Received* c = Last(PROCESS_MMI, APPI_PAP_READ_CSP_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 5);
  EXPECT_EQ(c->appi(4, 11), (Bytes{0x11, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x40, 0xFF}));
  Offer(SPP_EF_CSP, false);
  AppiToSpp(APPI_PAP_READ_CSP_REQ);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_READ_CSP_ERR)->appi(0, 2), (Bytes{16, 1}));
}

class SppPuctTest : public spptest::SppTest {
 protected:
  void SetUp() override {
    SppTest::SetUp();
    Offer(SPP_EF_PUCT);
    Start();
  }
  static double Price(const Received* r) {
    double d;
    // The double starts at byte 20 of the message, after 12 header bytes and 8 of the record.
    // Copying it avoids reading a double from an address that may not be aligned for it.
    std::memcpy(&d, r->bytes.data() + 12 + 8, sizeof d);
    return d;
  }
};

TEST_F(SppPuctTest, PricePerUnit) {
  // The first byte and the low four bits of the second form the number; bits 5 to 7 are the power
  // of ten and bit 4 makes it negative. 01 22 is 0x012, or 18, times 10, which is 180. With 01 32
  // the power is -1 and the price 1.8, and with 01 E2 it is 7.
  for (auto [b4, b5, want] : {std::tuple<u8, u8, double>{0x01, 0x22, 180.0}, {0x01, 0x32, 1.8}, {0x0F, 0x0F, 255.0},
                              {0x00, 0x00, 0.0}, {0x01, 0xE2, 180000000.0}}) {
    const u8 b[2] = {b4, b5};
    EXPECT_DOUBLE_EQ(spp7_104GSMtofloat(b), want);
  }
  AppiToSpp(APPI_PAP_READ_PUCT_REQ);
  ReadCnf(SPP_EF_PUCT, {'E', 'U', 'R', 0x01, 0x32});
  const Received* c = Last(PROCESS_MMI, APPI_PAP_READ_PUCT_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0, 6), (Bytes{'E', 'U', 'R', 0, 0x01, 0x32}));
  EXPECT_DOUBLE_EQ(Price(c), 1.8);
}

TEST_F(SppPuctTest, SaveStagesOnlyWhatTheRequestGives) {
  // A request filled with 0xFF gives neither currency nor price, so the update must write back
  // exactly what was read.
  Bytes keep(16, 0xFF);
  AppiToSpp(APPI_PAP_SAVE_PUCT_REQ, keep);
  ASSERT_EQ(State(), a_spp_PuctSaveSIMWait);
  ReadCnf(SPP_EF_PUCT, {'G', 'B', 'P', 0x01, 0x22});
  Bytes upd = Requested(MOBI_SAP_BINARY_UPDATE_REQ);
  EXPECT_EQ(Bytes(upd.begin() + 4, upd.begin() + 9), (Bytes{'G', 'B', 'P', 0x01, 0x22}));
  UpdateCnf(SPP_EF_PUCT);
  // Nothing staged yet: the zeros read as GSM '@'.
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_SAVE_PUCT_CNF)->appi(0, 6), (Bytes{0x80, 0x80, 0x80, 0, 0, 0}));
  Bytes eur = {'E', 'U', 'R', 0, 0x02, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  AppiToSpp(APPI_PAP_SAVE_PUCT_REQ, eur);
  ReadCnf(SPP_EF_PUCT, {'G', 'B', 'P', 0x01, 0x22});
  upd = Requested(MOBI_SAP_BINARY_UPDATE_REQ);
  EXPECT_EQ(Bytes(upd.begin() + 4, upd.begin() + 9), (Bytes{'E', 'U', 'R', 0x02, 0x12}));
  UpdateCnf(SPP_EF_PUCT);
  const Received* c = Last(PROCESS_MMI, APPI_PAP_SAVE_PUCT_CNF);
  // The confirmation now carries the staged values. The price bytes 02 12 are 0x022, or 34, with
  // power 0.
  EXPECT_EQ(c->appi(0, 6), (Bytes{'E', 'U', 'R', 0, 0x02, 0x12}));
  EXPECT_DOUBLE_EQ(Price(c), 34.0);
  // Not writable: {16, the write code}; nothing read.
  a_upv_StatusOfFile[SPP_EF_PUCT].v_AccessWrite = UPV_AC_NEVER;
  AppiToSpp(APPI_PAP_SAVE_PUCT_REQ, eur);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_SAVE_PUCT_ERR)->appi(0), 16);
  EXPECT_FALSE(upv_AccessGranted(Last(PROCESS_MMI, APPI_PAP_SAVE_PUCT_ERR)->appi(1)));
  EXPECT_EQ(State(), a_spp_Idle);
}

}  // namespace
