// The uplink frames of GMM's procedures, as LLC got them, read by tshark:
// attaches, updates of every type with N-PDU numbers, detaches,
// authentication and identity.
#include <gtest/gtest.h>

#include <cstring>

#include "gmmtest.h"
#include "l3dissect.h"

namespace {

using namespace gmmtest;

class GmmUplink : public GmmTest {
 protected:
  void SetUp() override {
    // The base SetUp starts the kernel and the neighbour tasks first; the card files only have to
    // be in place before GMM's first read request, which nothing has sent yet.
    GmmTest::SetUp();
    // KcGPRS holds eight key octets and then the key's sequence number, here 3.
    card[35] = {1, 2, 3, 4, 5, 6, 7, 8, 3};
    card[36] = kLoci;
  }
  // An attach of the service on kRai, answered by the accept given.
  void Attach(u8 service, const Bytes& accept) {
    // Registered writes the requested service and the state itself, so both are set again after
    // it. The cell indication then finds GMM deregistered with no cell and starts the attach.
    Registered(0);
    v_gmm_ReqService = service;
    SetState(s_gmm_DeregNoCellAvailable);
    CellInd(Cell(kRai));
    InjectFrame(accept);
  }
};

TEST_F(GmmUplink, DissectorReadsEveryProcedureAsSent) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  const Bytes rai = kRai;
  // Each accept allocates an identity, a P-TMSI in element 18 here and a TMSI in element 23 for
  // the combined attach, and a new identity is what makes GMM answer with an Attach Complete.
  Attach(0, Cat({{0x08, 0x02, 0x01, 0x49, 0x04}, rai, {0x18, 0x05, 0xF4, 0x0A, 0x0B, 0x0C, 0x0D}}));
  Attach(2, Cat({{0x08, 0x02, 0x03, 0x49, 0x04}, rai, {0x23, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04}}));
  for (u8 type = 0; type <= 3; ++type) {
    Registered(2);
    // The updating state is set by hand because the update is sent by a direct call, while
    // Registered leaves GMM in RegNormalService.
    SetState(s_gmm_RoutingAreaUpdatingInitiated);
    gmm46_03ReattemptRAU(type);
    Run();
    gmm41_03StopTimer(T3330);
    InjectFrame(Cat({{0x08, 0x09, 0x10, 0x49}, rai, {0x26, 0x02, 0x11, 0x22}}));
    // SMR's answer carries the list's length and then its octets. It repeats the 11 22 of the
    // accept's element 26, and the Complete must then show a Receive N-PDU Numbers List.
    Bytes rsp(GMM_NPDU_LIST, 0);
    rsp[0] = 2;
    rsp[1] = 0x11;
    rsp[2] = 0x22;
    Inject(MMSM_SEQ_RSP, rsp, PROCESS_SMR);
  }
  for (u8 type : {u8{1}, u8{2}, u8{3}, u8{4}}) {
    // Registered again for each type, so that every detach starts from RegNormalService and not
    // from what the last one left.
    Registered(2);
    Inject(MMGM_DETACH_REQ, {type, 0, 0}, PROCESS_MM);
  }
  // Puts the P-TMSI back to 12345678 after the accepts above; the answer to identity type 4 is
  // checked against it.
  Registered(0);
  InjectFrame({0x08, 0x12, 0x10, 0x30, 0x21, 0x2C, 0xFA, 0x49, 0x83, 0xFE, 0x23, 0x8C, 0xF2, 0xA9, 0xCD, 0xC4, 0x88,
               0x75, 0x6D, 0x6C, 0xB9, 0x83});
  for (u8 type = 1; type <= 4; ++type) InjectFrame({0x08, 0x15, type});
  const std::vector<Bytes> sent = Frames();
  // Attach request and complete twice; four updates and their completes;
  // four detaches; the A&C response; four identities.
  ASSERT_EQ(sent.size(), 4u + 8u + 4u + 1u + 4u);
  const std::vector<std::string> text = fixture_DissectDtap(sent);
  ASSERT_EQ(text.size(), sent.size());
  for (const std::string& t : text) {
    EXPECT_EQ(t.find("Malformed"), std::string::npos) << t;
    EXPECT_EQ(t.find("Expert Info (Error"), std::string::npos) << t;
  }
  // Places in the list: 0 to 3 the attaches, 4 + 2 x type an update request and 5 + 2 x type its
  // complete, 12 to 15 the detaches, 16 the authentication response, 17 to 20 identity types 1 to
  // 4.
  EXPECT_NE(text[0].find("Attach Request"), std::string::npos) << text[0];
  EXPECT_NE(text[1].find("Attach Complete"), std::string::npos) << text[1];
  EXPECT_NE(text[2].find("Combined GPRS/IMSI attach"), std::string::npos) << text[2];
  const char* kinds[] = {"RA updating (0)", "combined RA/LA updating (1)", "combined RA/LA updating with IMSI attach (2)",
                         "Periodic updating (3)"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(text[4 + 2 * i].find(kinds[i]), std::string::npos) << text[4 + 2 * i];
    EXPECT_NE(text[5 + 2 * i].find("Routing Area Update Complete"), std::string::npos) << text[5 + 2 * i];
    EXPECT_NE(text[5 + 2 * i].find("Receive N-PDU Numbers List"), std::string::npos) << text[5 + 2 * i];
  }
  EXPECT_NE(text[12].find("Detach Request"), std::string::npos) << text[12];
  // Each SRES octet folds four octets of RAND xor Ki. The first takes octets 0, 4, 8 and 12: 2C ^
  // FA ^ A1 ^ 79 = 0E.
  EXPECT_NE(text[16].find("SRES value: 0e796d40"), std::string::npos) << text[16];
  EXPECT_NE(text[17].find("IMSI (001010000000001)"), std::string::npos) << text[17];
  EXPECT_NE(text[20].find("TMSI/P-TMSI (0x12345678)"), std::string::npos) << text[20];
}

}  // namespace
