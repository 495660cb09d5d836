// GMM on the kernel, in task 7, with its neighbours replaced by one test
// process in a more urgent task (as LLC's is) that records every message
// sent to them: RR (3), MAC (2), LLC management (15), MM (16), SIM access
// (20), the CM router (21), SMR (26), the network supervisor (44) and SMM
// (47). LLC answers a suspension with the same reference, and for every
// frame GMM sends calls gmm41_05 and gmm41_06 with octets 9 to 11 as LLC
// does, then releases it; SMM answers reads and writes from a card image
// of KcGPRS (35) and LOCIGPRS (36) (an absent file answers with the SIM
// access error); SIM access runs the test card's algorithm (the XOR fold of
// Ki 000102...0F and RAND) and echoes the reference and CKSN, or holds its
// answers, or answers with an error.
//
//   class MyTest : public gmmtest::GmmTest {};
//   TEST_F(MyTest, X) {
//     card[36] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x01};
//     SetState(s_gmm_DeregSimReading);
//     gmm36_01SendMobiSapBinaryReadReq(36);
//     Run();
//     EXPECT_EQ(s_gmm_Ptmsi.a_Ptmsi[1], 0x12);
//   }
#pragma once

#include <map>
#include <vector>

#include "gmm0int.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"

namespace gmmtest {

using l3proctest::Bytes;
using l3proctest::Cat;

struct Received {
  t_OperationType op;
  t_ProcessIdentity to;
  Bytes body;
  Bytes frame;  // LLM_UNITDATA_REQ: the message at the frame's offset
};

class GmmTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // GMM's context and timers as after a context reset, no PLMN forbidden.
  static void Reset();
  static void SetState(const t_OperationDescriptor* pp_State) { l3proctest::SetState(PROCESS_GMM, pp_State); }
  static const t_OperationDescriptor* State() { return l3proctest::StateOf(PROCESS_GMM); }

  // A message to GMM, handled before the call returns.
  void Inject(t_OperationType op, const Bytes& body, u8 from);
  // A timer's expiry delivered to GMM.
  void Expire(t_OperationType vp_Timer);
  // An LLM_UNITDATA_IND with the message in a dynamic-memory frame (at
  // offset 3, behind an LLC header); the frame, for checks of its release.
  void* InjectFrame(const Bytes& l3, u8 ciphering = 1);
  // Makes a message GMM's input for a direct call of its functions.
  T_FsmMsg* Input(t_OperationType op, const Bytes& body, u8 from);
  static void Run() { rtktest_RunFor(1'000'000); }
  static void Ticks(u32 n) { Tick(n); }

  std::vector<Received> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  Bytes Last(t_OperationType op) const { return l3proctest::Last(got, op); }
  // The GMM messages sent to LLC, in order.
  std::vector<Bytes> Frames() const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  // GMM attached in RegNormalService on cell 1 of kRai, as LOCIGPRS holds
  // it (P-TMSI 12345678), after a reset: kind 0 GPRS, 2 combined.
  static void Registered(u8 kind, u8 nmo = GMM_NMO_I);
  // MMGM_CELL_IND's body: RAI, cell, mode, new-camped-cell value, T3212.
  static Bytes Cell(const Bytes& rai, u16 cell = 1, u8 nmo = GMM_NMO_I, u8 camped = 1, u8 t3212 = 10);
  void CellInd(const Bytes& body) { Inject(MMGM_CELL_IND, body, PROCESS_MM); }
  // CAPI_REG_STATE_IND's (state, class, cause), in order.
  std::vector<Bytes> RegStates() const;
  // SIM access's answers to RUN GSM ALGORITHM held back until this call,
  // then sent in order.
  void AnswerHeldAlgorithms();

 public:
  std::vector<Received> got;
  std::map<u8, Bytes> card;
  bool llc_confirms = true;  // LLC reports each GMM frame as sent
  bool sap_holds = false;    // SIM access holds its algorithm answers
  bool sap_fails = false;    // SIM access answers the algorithm with an error
  std::vector<Bytes> sap_held;

 private:
  std::vector<T_FsmMsg*> kept_;
};

// The registered RAI, another one, and LOCIGPRS with the registered RAI.
extern const Bytes kRai, kOtherRai, kLoci;

// The home PLMN 001/01 IMSI 001010000000001 as MM holds it.
void HoldImsi();

// SMR's functions as GMM called them (they take the place of SM's).
struct SmrCalls {
  std::vector<Bytes> data_cnf;  // TI, PD, type
  std::vector<u8> stored;       // TIs held during an update
  bool hold = false;            // smr2_16StoreSmEntity accepts
  bool held = false;
};
extern SmrCalls smr;

}  // namespace gmmtest
