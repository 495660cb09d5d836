// The card's answers as the card driver hands them to SIM access: a card
// detected, then requests of every kind whose commands the input answers.
// Input: records of a kind byte and its bytes (kind modulo 5):
//   0 the answer to the command sent last: a length byte, then the bytes
//     (response data, SW1, SW2; a length 255 adds the next byte);
//   1 a request: a selector byte (which request), then a length byte and
//     its body;
//   2 a byte: that many kernel ticks;
//   3 the reset's confirmation: a length byte and its body;
//   4 presence detection on and its timer run out (a STATUS; three at most).
// SAP's RAM is at power-on for every input.
#include "fixture.h"
#include "fuzzgd.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "sap0int.h"

void dpram_send_SIM_NO(u8) {}

namespace {

using Bytes = std::vector<u8>;

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

void ToSap(t_ProcessIdentity vp_From, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(vp_From, rtk_MakeIdentity(0, PROCESS_SAP), vp_Op, m);
}

void FromDriver(t_OperationType vp_Op, const Bytes& vp_Body = {}) {
  ToSap(rtk_MakeIdentity(0, PROCESS_HSMC), vp_Op, vp_Body);
}

// The driver's stand-in confirms clock, sleep and disconnection at once;
// the input answers the commands and the resets.
const t_OperationDescriptor* Driver(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  switch (pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType) {
    case TDA_SET_CARD_CLOCK_REQ: FromDriver(TDA_SET_CARD_CLOCK_CNF); break;
    case TDA_SET_CARD_SLEEP_MODE_REQ: FromDriver(TDA_SET_CARD_SLEEP_MODE_CNF); break;
    case TDA_DISCONNECT_CARD_REQ: FromDriver(TDA_DISCONNECT_CARD_CNF); break;
    default: break;
  }
  return nullptr;
}

const t_OperationType ka_Requests[] = {
    MOBI_SAP_BINARY_READ_REQ,     MOBI_SAP_BINARY_UPDATE_REQ,      MOBI_SAP_RECORD_READ_REQ,
    MOBI_SAP_RECORD_UPDATE_REQ,   MOBI_SAP_RECORD_INCREASE_REQ,    MOBI_SAP_RUN_GSM_ALGO_REQ,
    MOBI_SAP_FILE_ENQUIRE_REQ,    MOBI_SAP_FILE_INVALIDATE_REQ,    MOBI_SAP_FILE_REHABILITATE_REQ,
    MOBI_SAP_PIN_VERIFY_REQ,      MOBI_SAP_PIN_CHANGE_REQ,         MOBI_SAP_PIN_UNBLOCK_REQ,
    MOBI_SAP_TERMINAL_PROFILE_REQ, MOBI_SAP_ENVELOPE_REQ,          MOBI_SAP_TERMINAL_RESPONSE_REQ,
    MOBI_SAP_ACTIVATE_CARD_REQ,   MOBI_SAP_PROACTIVE_POLLING_REQ,  MOBI_SAP_SIM_SESSION_REQ,
};

Bytes Answer(fuzzkit::Input& in) {
  size_t n = in.Byte();
  if (n == 255) n += in.Byte();
  return in.Bytes(n);
}

void Put(Bytes& s, u8 kind, const Bytes& bytes) {
  s.push_back(kind);
  s.push_back(static_cast<u8>(bytes.size() < 255 ? bytes.size() : 255));
  if (bytes.size() >= 255) s.push_back(static_cast<u8>(bytes.size() - 255));
  s.insert(s.end(), bytes.begin(), bytes.end());
}

void Request(Bytes& s, u8 which, const Bytes& body) {
  s.push_back(1);
  s.push_back(which);
  s.push_back(static_cast<u8>(body.size()));
  s.insert(s.end(), body.begin(), body.end());
}

// Seeds: the start of the default card, a read of EF IMSI, an enquiry
// counted with SEEK, an envelope answered 9F and a fetch.
void WriteSeeds() {
  const Bytes df = {0, 0, 0, 0, 0x7F, 0x20, 2, 0, 0, 0, 0, 0, 9, 0x31, 0, 0x12, 4, 0, 0x83, 0x8A, 0x83, 0x8A};
  const Bytes ef = {0, 0, 0, 9, 0x6F, 0x07, 4, 0, 0x14, 0, 0x44, 1, 2, 0, 0};
  Bytes start;
  Put(start, 3, Bytes(35, 0));
  Put(start, 0, {0x9F, 22});
  Bytes dfOk = df;
  dfOk.push_back(0x90);
  dfOk.push_back(0x00);
  Put(start, 0, dfOk);
  fuzzkit::WriteSeed("start", start);
  Bytes read = start;
  Request(read, 0, {50});
  Put(read, 0, {0x9F, 15});
  Bytes efOk = ef;
  efOk.push_back(0x90);
  efOk.push_back(0x00);
  Put(read, 0, efOk);
  Put(read, 0, {8, 9, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98, 0x91, 0x10});
  Put(read, 0, Bytes(16, 0xD0));
  fuzzkit::WriteSeed("read-imsi-then-fetch", read);
  Bytes count = start;
  Request(count, 6, {11, 1, 0xFF});
  Put(count, 0, {0x9F, 15});
  Put(count, 0, {0, 0, 0, 30, 0x6F, 0x3A, 4, 0, 0x11, 0, 0x44, 1, 2, 1, 30, 0x90, 0x00});
  Put(count, 0, {0x9F, 1});
  Put(count, 0, {4, 0x90, 0x00});
  Put(count, 0, {0x6B, 0x00});
  fuzzkit::WriteSeed("enquiry-count", count);
  Bytes env = start;
  Request(env, 13, {2, 0xD3, 0x00});
  Put(env, 0, {0x9E, 0x00});
  Put(env, 0, Bytes(258, 0x42));
  fuzzkit::WriteSeed("envelope-more", env);
  Bytes presence = start;
  presence.push_back(4);
  Put(presence, 0, {0, 0, 0, 0, 0x3F, 0x00, 1, 0x90, 0x00});
  fuzzkit::WriteSeed("presence-other-card", presence);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  rap1_7Init();
  rtktest_HostFunction(PROCESS_HSMC, Driver);
  rtktest_HostProcess(PROCESS_SAP, s_sap_CardOff);
  for (u8 p : {PROCESS_ACC, PROCESS_STK, PROCESS_SPE}) rtktest_HostFunction(p, Sink);
  for (u8 t : {11, 14, 15}) rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  rtktest_SpawnTask(8, 150, [] {
    sap0_0Initialisation();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(8));
  });
  din3_GdClearReports();
  FromDriver(TDA_CARD_PRESENCE_ACTIVE_IND);
  int presence_checks = 0;
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    switch (in.Byte() % 5) {
      case 0: FromDriver(TDA_ANSWER_FROM_CARD_CNF, Answer(in)); break;
      case 1: {
        const t_OperationType op = ka_Requests[in.Byte() % std::size(ka_Requests)];
        ToSap(rtk_MakeIdentity(0, PROCESS_SPE), op, in.Chunk());
        break;
      }
      case 2:
        for (u8 n = in.Byte(); n > 0; --n) {
          RtkEnterRegion();
          Rtk8_TimerHandler();
          RtkLeaveRegion();
        }
        break;
      case 3: FromDriver(TDA_RESET_CARD_CNF, in.Chunk()); break;
      default:
        if (++presence_checks > 3) break;
        ToSap(rtk_MakeIdentity(0, PROCESS_ENV), MOBI_SAP_SIM_PRESENCE_DETECTION_REQ, {1});
        for (u32 n = 0; n < SAP_TICKS_PRESENCE + 2; ++n) {
          RtkEnterRegion();
          Rtk8_TimerHandler();
          RtkLeaveRegion();
        }
        break;
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
