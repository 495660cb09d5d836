// The SMS supervisor in its task over the supervisor fixture, with a card
// that answers SIM access at once (EF SMS, SMSR, SMSP, SMSS, VMWI) and
// recorders for the CM router, the WAP network process and the MMS process.
// The SMS module's index, the data connection manager and the MMS transport
// are spies the test steers.
//
//   class MyTest : public spmtest::SpmTest {};
//   TEST_F(MyTest, X) {
//     card.sms.assign(10, spmtest::Free());
//     StartUp();                                    // the five steps, then idle
//     Receive(spmtest::Deliver(...));               // CAPI_SMS_RECEIVE_IND from the CM router
//     EXPECT_EQ(Rsp().cause_select, 0);             // RP-ACK
//   }
#pragma once

#include <map>
#include <set>

#include "guf.h"
#include "spm0int.h"
#include "spvtest.h"

namespace spmtest {

using Bytes = std::vector<u8>;

// What the spies answer.
struct Steering {
  bool init_done = true;
  bool me_full = true;
  u8 sim_used = 0;
  bool filtered = false;
  bool callback_url = false;
  u8 gprs = 0;
  u8 mms_transport = 0;
  // One concatenated message in the index (entry 0): its SIM positions and
  // whether parts are kept in phone memory; what left the index.
  std::vector<u16> concat_sim;
  bool concat_in_phone = false;
  bool phone_parts_deleted = false, entry_deleted = false;
};
extern Steering g_Steer;

// The card: records by file, binary files, errors to give.
struct Card {
  std::vector<Bytes> sms, smsr, smsp;
  Bytes smss = {0x00, 0xFF}, vmwi = {0x55, 0x55};
  // Class-2 records are rewritten by the card (byte 1 of the TPDU's text).
  bool rewrite_class2 = false;
  // Answers refused once: {primitive byte, IndexId}.
  std::set<std::pair<u8, u8>> refuse;
  int requests = 0;
};

// An EF SMS record of status s and {SC, TPDU}, padded with 0xFF.
Bytes Record(u8 vp_Status, const Bytes& vp_ScTpdu);
Bytes Free();
// SC +447785016005, then the TPDU.
Bytes WithSc(const Bytes& vp_Tpdu);
// A DELIVER from +3361 (or the originator given) with PID, DCS and user data {UDL, UD}.
Bytes Deliver(u8 vp_Pid, u8 vp_Dcs, const Bytes& vp_Ud, u8 vp_First = 0x04, const Bytes& vp_Oa = {0x04, 0x91, 0x33, 0x16});
// Packed GSM text {UDL, octets}.
Bytes Text(const char* vp_Text);

class SpmTest : public spvtest::SpvProcessTest {
 protected:
  SpmTest() : SpvProcessTest(PROCESS_SPM, a_spm_InitWithoutSmsPpMt) {}
  void SetUp() override;
  void TearDown() override;
  void InitProcess() override;

 public:
  // SPV_LIST_INFO_IND for the card's files (record lengths 176, 30, smsp_length).
  void ListInfo(u8 vp_SmspLength = 40);
  // The five steps with confirmation, in the order of the start-up.
  void StartUp();
  // CAPI_SMS_RECEIVE_IND: bearer, {length, SC, TPDU}.
  void Receive(const Bytes& vp_ScTpdu, u8 vp_Bearer = 0);
  // CAPI_SMS_TRANSMIT_CNF.
  void TransmitCnf(u8 vp_CauseSelect, u8 vp_Cause = 0);
  // The last CAPI_SMS_RECEIVE_RSP: cause select, cause, RP user data.
  struct Rsp {
    u8 cause_select = 0xEE, cause = 0xEE;
    Bytes user_data;
  };
  Rsp LastRsp() const;
  size_t Rsps() const { return Count(PROCESS_CMR, CAPI_SMS_RECEIVE_RSP); }
  // The step answers to ACC: CNF (true) or ERR, by InitId.
  std::map<u8, bool> StepAnswers() const;

  Card card;
};

}  // namespace spmtest
