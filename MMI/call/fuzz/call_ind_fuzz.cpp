// The call module's indication and reply entries fed arbitrary bodies of
// the call supervisor's messages, over a table that the input also fills,
// with requests in between. Input: records of a kind byte (modulo 5):
//   0 an indication: code byte (modulo 18), then a length byte and the
//     body after the 12-byte header (the message is header and body);
//   1 an entry: identity (modulo 8), state (modulo 10), kind (modulo 4);
//   2 the operated call: a byte (any value);
//   3 a reply: code byte (modulo 9), kind (bit 0: error), a length word
//     (modulo 400) and that many body bytes after the header, in a pool
//     block as the framework hands it;
//   4 a request: code byte (modulo 13) and its parameter byte.
// After each record the table must hold together: states and kinds in
// range, every text ended within its field, bearer lengths within theirs;
// no report may block, and at the end every pool block is back.
#include <cstring>
#include <iterator>

#include "calint.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "rtkmsgtest.h"

namespace {

alignas(8) u8 a_Msg[12 + 255];

// A task in the call supervisor's place takes what the module sends and
// lets it go.
[[noreturn]] void Spc() {
  for (;;) {
    st_RtkObject o{};
    if (RtkReceive(Rtk06_3DetermineTaskNumber(PROCESS_SPC), &o) != RTK_OK) continue;
    if (o.v_TypeOfObj == RTK_OBJ_MESSAGE) RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

bool Ended(const char* pp_Text, size_t vp_Size) { return std::memchr(pp_Text, 0, vp_Size) != nullptr; }

void CheckTable() {
  for (const t_CallTrackElement& c : ga_CallTrack) {
    FUZZ_CHECK(c.v_State <= CALL_MPTYONHOLD_STATE, "state out of range");
    FUZZ_CHECK(c.v_CallInfo <= CALL_INFO_SPEECH, "kind out of range");
    FUZZ_CHECK(c.s_BCStore.v_Bc.v_Length <= sizeof c.s_BCStore.v_Bc.a_Contents, "bearer longer than its field");
    FUZZ_CHECK(Ended(c.a_PhoneNumber, sizeof c.a_PhoneNumber), "number without its end");
    FUZZ_CHECK(Ended(c.a_CallerName, sizeof c.a_CallerName), "name without its end");
    FUZZ_CHECK(Ended(c.a_DTMFBuffer, sizeof c.a_DTMFBuffer), "DTMF digits without their end");
    FUZZ_CHECK(Ended(c.a_OriginePhoneNumber, sizeof c.a_OriginePhoneNumber), "dial string without its end");
  }
  FUZZ_CHECK(Ended(ga_NotificationString, sizeof ga_NotificationString), "notification without its end");
  FUZZ_CHECK(Ended(ga_PhonenumForRedial, sizeof ga_PhonenumForRedial), "redial number without its end");
  FUZZ_CHECK(Ended(ga_MissedCallNumber, sizeof ga_MissedCallNumber), "missed number without its end");
  FUZZ_CHECK(Ended(ga_MissedCallName, sizeof ga_MissedCallName), "missed name without its end");
  FUZZ_CHECK(Ended(gs_DiscResultDisp.a_DiscResStr, sizeof gs_DiscResultDisp.a_DiscResStr), "result text");
  FUZZ_CHECK(Ended(gs_DiscResultDisp.a_PhoneNumOrCalltime, sizeof gs_DiscResultDisp.a_PhoneNumOrCalltime),
             "result number");
  FUZZ_CHECK(gv_CallHistIndex >= -1 && gv_CallHistIndex < 3 && gv_CallHistMax < 3, "history index");
}

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

// Header and body of one indication.
std::vector<u8> Seed(u8 vp_Code, const std::vector<u8>& rp_Body) {
  std::vector<u8> s = {0, vp_Code, static_cast<u8>(rp_Body.size())};
  s.insert(s.end(), rp_Body.begin(), rp_Body.end());
  return s;
}
std::vector<u8> Cat(std::vector<std::vector<u8>> vp_Parts) {
  std::vector<u8> s;
  for (const auto& p : vp_Parts) s.insert(s.end(), p.begin(), p.end());
  return s;
}

template <typename T>
std::vector<u8> BodyOf(const T& rp_Record) {
  const u8* p = reinterpret_cast<const u8*>(&rp_Record);
  return std::vector<u8>(p + 12, p + sizeof rp_Record);
}

void WriteSeeds() {
  t_spc_AppiSetupInd s{};
  s.v_CallId = 1;
  std::strcpy(s.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, "01234");
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 1;
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CallId = 1;
  d.v_CauseSelect = 0x41;
  d.v_Cause = 43;
  t_spc_AppiNotificationInd n{};
  n.v_CallId = 1;
  n.v_NotificationId = 0x12;
  t_spc_AppiMoConnectInd c{};
  c.v_CallId = 2;
  std::strcpy(c.s_ConnectedNumber.s_PhoneNumber.a_PhoneNumber, "0999");
  fuzzkit::WriteSeed("setup-alert-notify-release",
                     Cat({Seed(IP_CAL_SETUP, BodyOf(s)), Seed(IP_CAL_USER_ALERT, BodyOf(a)),
                          Seed(IP_CAL_NOTIFICATION, BodyOf(n)), Seed(IP_CAL_ASYNC_DISCONNECT, BodyOf(d))}));
  fuzzkit::WriteSeed("dialling-retry-connect",
                     Cat({{1, 2, 1, 3}, Seed(IP_CAL_ASYNC_DISCONNECT, BodyOf(d)), {1, 2, 1, 3},
                          Seed(IP_CAL_MO_CONNECT, BodyOf(c)), Seed(IP_CAL_ECT, BodyOf(c))}));
  t_spc_AppiMoSetupCnf m{};
  m.v_CallId = 3;
  std::strcpy(m.s_CalledNumber.a_PhoneNumber, "+4412");
  t_spc_AppiDisconnectCnf x{};
  x.v_CallId = 3;
  t_spc_AppiMoSetupErr e{};
  e.v_CauseSelect = 0x47;
  e.v_Cause = 12;
  std::strcpy(e.u_RestrictionData.s_CallRestriction.s_CalledNumber.a_PhoneNumber, "+4412");
  e.s_AlphaId.v_Presence = 1;
  std::strcpy(e.s_AlphaId.a_AlphaId, "Changed  ");
  std::vector<u8> err = {3, 0, 1, static_cast<u8>((sizeof e - 12) >> 8), static_cast<u8>((sizeof e - 12) & 0xFF)};
  const std::vector<u8> eb = BodyOf(e);
  err.insert(err.end(), eb.begin(), eb.end());
  fuzzkit::WriteSeed("sim-changed-call-sent-again", Cat({{4, 0, 2}, err, {4, 0, 1}}));
  fuzzkit::WriteSeed("other-application-call",
                     Cat({Seed(IP_CAL_MO_STK, BodyOf(m)), {2, 3}, Seed(IP_CAL_BC_REJECT, {0, 0, 3}),
                          Seed(IP_CAL_MO_STK, BodyOf(m)), Seed(IP_CAL_DISCONNECT, BodyOf(x))}));
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  FUZZ_CHECK(rtktest_SpawnTask(Rtk06_3DetermineTaskNumber(PROCESS_SPC), 170, Spc) == RTK_OK, "supervisor task");
  const u32 vl_UsedAtStart = Used();
  din3_GdClearReports();
  cal0_0init();
  lk3_0InitEditBuffer();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    switch (in.Byte() % 5) {
      case 0: {
        const u8 vl_Code = static_cast<u8>(in.Byte() % 18);
        const std::vector<u8> body = in.Chunk();
        std::memset(a_Msg, 0, sizeof a_Msg);
        if (!body.empty()) std::memcpy(a_Msg + 12, body.data(), body.size());
        auto* m = reinterpret_cast<t_MsgHeader*>(a_Msg);
        m->v_Length = static_cast<u16>(12 + body.size());
        m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPC);
        m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
        const t_mcc mcc = {MCC_IP, SG_CALL, vl_Code, 0, 0, nullptr, 0};
        cal0_3ip(rtk_PtrToU32(a_Msg), &mcc);
        break;
      }
      case 1: {
        const u8 id = in.Byte() % CALL_NB_ENTRIES;
        ga_CallTrack[id].v_State = static_cast<u8>(in.Byte() % 10);
        ga_CallTrack[id].v_CallInfo = static_cast<u8>(in.Byte() % 4);
        break;
      }
      case 2: gv_OperCallId = in.Byte(); break;
      case 3: {
        const u8 vl_Code = static_cast<u8>(in.Byte() % 9);
        const u8 vl_Kind = (in.Byte() & 1) != 0 ? CAL_RP_ERR : CAL_RP_CNF;
        const std::vector<u8> body = in.Bytes(in.Word() % 400);
        const u16 vl_Length = static_cast<u16>(12 + body.size());
        auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
        FUZZ_CHECK(m != nullptr, "pool");
        std::memset(m, 0, vl_Length);
        if (!body.empty()) std::memcpy(reinterpret_cast<u8*>(m) + 12, body.data(), body.size());
        m->v_Length = vl_Length;
        const t_mcc mcc = {MCC_BSRP, SG_CALL, vl_Code, 0, 0, nullptr, 0};
        cal0_2rp(rtk_PtrToU32(m), vl_Kind, &mcc);
        RtkReleaseMemory(m);
        break;
      }
      default: {
        const u8 vl_Code = static_cast<u8>(in.Byte() % 13);
        const t_mcc mcc = {MCC_BSRP, SG_CALL, vl_Code, in.Byte(), 0, nullptr, 0};
        cal0_1bs(&mcc);
        break;
      }
    }
    CheckTable();
  }
  fuzzkit_CheckNoBlockingReport();
  if (gs_AppiMoSetupErr != nullptr) RtkReleaseMemory(gs_AppiMoSetupErr);
  gs_AppiMoSetupErr = nullptr;
  lk3_5RestoreEditBuffer();
  FUZZ_CHECK(Used() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
