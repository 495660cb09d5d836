// The SIM card driver in the whole handset: the power chip's SIM supply
// and card events, the interrupt wrappers, the chip-interface process.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "hostcpu.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "hosttimer.h"
#include "hsmc.h"
#include "rtkmsg.h"

namespace {

// The default card with CHV1 enabled: the test verifies it.
hostsim::SimProfile Chv1Enabled() {
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::DefaultProfileWith({{"chv1 \"1234\" disabled", "chv1 \"1234\""}}, p, err)) << err.text;
  return p;
}

struct Seen {
  t_OperationType op;
  std::vector<u8> body;
};
std::vector<Seen> g_ToSap;
void (*g_Previous)(t_MsgHeader*);

// Every message sent to SIM access, as it is sent.
void Capture(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) == PROCESS_SAP && pp_Msg->s_Transmitter == PROCESS_HSMC) {
    const u8* b = reinterpret_cast<const u8*>(pp_Msg + 1);
    g_ToSap.push_back({pp_Msg->v_OperationType, std::vector<u8>(b, b + (pp_Msg->v_Length - sizeof(t_MsgHeader)))});
  }
  if (g_Previous) g_Previous(pp_Msg);
}

void SendAsSap(t_OperationType vp_Op, const std::vector<u8>& vp_Body) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  m->v_Length = len;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SAP), rtk_MakeIdentity(0, PROCESS_HSMC), vp_Op, m);
}

class HandsetSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ToSap.clear();
    harness::Options o;
    o.before_boot = [this] {
      hostsim_Reset();
      hostsim_AttachCpu();
      hosttimer_Reset();
      hostsim_InsertCard(&card);
      hostpmic_ConnectSimSlot();
    };
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    // The environment's start enables the timer and SIM sources; then the
    // driver's start request, observed from here on.
    ASSERT_TRUE(handset->RunUntil([] { return hostcpu_LineEnabled(HOSTSIM_LINE_STATUS); }, 30'000'000'000ull));
    // SIM access has the card from the start: once it is done, the card is
    // switched off, and what the driver sends SIM access goes to a process
    // that takes nothing (the test plays SIM access).
    handset->RunFor(3'000'000'000ull);
    handset->Inject([] {
      Rtk06_2ReplaceProcess(PROCESS_SAP, PROCESS_MIS);
      SendAsSap(TDA_DISCONNECT_CARD_REQ, {});
    });
    handset->RunFor(100'000'000ull);
    handset->Inject([] { hsi1_50SendTDAInitReq(); });
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
  }
  void TearDown() override {
    p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    hostsim_Reset();
  }

  // Sends a request as SIM access and waits for the driver's message.
  const Seen* Ask(t_OperationType op, const std::vector<u8>& body, t_OperationType answer) {
    const size_t from = g_ToSap.size();
    handset->Inject([op, body] { SendAsSap(op, body); });
    const bool ok = handset->RunUntil(
        [&] {
          for (size_t i = from; i < g_ToSap.size(); ++i)
            if (g_ToSap[i].op == answer) return true;
          return false;
        },
        5'000'000'000ull);
    if (!ok) return nullptr;
    for (size_t i = from; i < g_ToSap.size(); ++i)
      if (g_ToSap[i].op == answer) return &g_ToSap[i];
    return nullptr;
  }
  std::vector<u8> Command(const std::vector<u8>& body, bool send) {
    const Seen* s = Ask(send ? TDA_SEND_DATA_TO_CARD_REQ : TDA_REQ_DATA_FROM_CARD_REQ, body, TDA_ANSWER_FROM_CARD_CNF);
    return s ? s->body : std::vector<u8>{};
  }

  hostsim::SimCard card{Chv1Enabled()};
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(HandsetSimTest, PowerOnActivatesTheCardNegotiatesAndReadsImsi) {
  ASSERT_TRUE(handset->RunUntil([] { return !g_ToSap.empty(); }, 1'000'000'000ull));
  EXPECT_EQ(g_ToSap[0].op, TDA_CARD_PRESENCE_ACTIVE_IND);

  const Seen* cnf = Ask(TDA_RESET_CARD_REQ, {1}, TDA_RESET_CARD_CNF);
  ASSERT_NE(cnf, nullptr);
  EXPECT_EQ(cnf->body[2], 0x3B);
  EXPECT_EQ(card.EtuCycles(), 64u);
  EXPECT_EQ(hostpmic_SimSupply(), HOSTPMIC_SIM_3V);

  EXPECT_EQ(Command({0xA0, 0xA4, 0, 0, 2, 0, 0, 0, 0x7F, 0x20}, true), (std::vector<u8>{0x9F, 0x16}));
  EXPECT_EQ(Command({0xA0, 0xA4, 0, 0, 2, 0, 0, 0, 0x6F, 0x07}, true), (std::vector<u8>{0x9F, 0x0F}));
  EXPECT_EQ(Command({0xA0, 0xC0, 0, 0, 0x0F}, false).size(), 17u);
  EXPECT_EQ(Command({0xA0, 0x20, 0, 1, 8, 0, 0, 0, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}, true),
            (std::vector<u8>{0x90, 0x00}));
  EXPECT_EQ(Command({0xA0, 0xB0, 0, 0, 9}, false),
            (std::vector<u8>{0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x90, 0x00}));
  EXPECT_EQ(card.Stats().timingViolations, 0u);
}

TEST_F(HandsetSimTest, MuteCardIsReportedThroughThePowerChip) {
  card.SetMute(true);
  ASSERT_TRUE(handset->RunUntil([] { return !g_ToSap.empty(); }, 1'000'000'000ull));
  const Seen* err = Ask(TDA_RESET_CARD_REQ, {1}, TDA_ERROR_IND);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->body[0], HSMC_ERR_NO_CARD);
  EXPECT_TRUE(handset->HasGd(0x39020480));
  EXPECT_EQ(hostpmic_SimSupply(), HOSTPMIC_SIM_OFF);
}

}  // namespace
