// The driver-validation builders on the kernel fixture: what each sends
// (receiver, operation, bytes), the two phases and their answers' checks,
// the chunked transfer, the chained builders and the driver builders; the
// flash and RAM builders also against the factory-test process itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "bustest.h"
#include "din3gd.h"
#include "hfdfmm.h"
#include "hkbd.h"
#include "hostnor.h"
#include "hostxram.h"
#include "hsc.h"
#include "l3proctest.h"
#include "mateng.h"
#include "melody.h"
#include "rtkmsgtest.h"
#include "tatmain.h"
#include "tatlcd.h"
#include "tatpmu.h"

namespace {

using Bytes = std::vector<u8>;
using l3proctest::Cat;

// The driver messages are the drivers' records.
constexpr bool Same(t_OperationType a, t_OperationType b) { return a == b; }
// The builders send records of their own types to the drivers, so an operation number that drifted
// from the driver's would send a request the driver does not know. Comparing at compile time stops
// that before a test runs.
static_assert(Same(MATENG_LCD_INIT_REQ, MOBI_LCD_INIT_REQ) && Same(MATENG_LCD_WRITE_REQ, MOBI_LCD_WRITE_REQ) &&
              Same(MATENG_LCD_CLEAR_REQ, MOBI_LCD_CLEAR_REQ) && Same(MATENG_HKBD_CONFIG_REQ, MOBI_HKBD_CONFIG_REQ) &&
              Same(MATENG_MEL_MELODY_REQ, MOBI_MEL_MELODY_REQ));
// Size and the offsets of late fields together catch a field added, removed or resized ahead of
// them. Two neighbours of equal size that changed places would still pass, so a change in either
// record needs a look at both.
static_assert(sizeof(t_mateng_LcdWrite) == sizeof(t_MOBI_LCD_WRITE_REQ) &&
              offsetof(t_mateng_LcdWrite, v_AreaId) == offsetof(t_MOBI_LCD_WRITE_REQ, v_AreaId) &&
              offsetof(t_mateng_LcdWrite, v_format) == offsetof(t_MOBI_LCD_WRITE_REQ, v_format));
static_assert(sizeof(t_mateng_KbdConfig) == sizeof(t_hkbd_ConfigReq) &&
              offsetof(t_mateng_KbdConfig, v_KeyInfo) == offsetof(t_hkbd_ConfigReq, v_KeyInfo));
static_assert(sizeof(t_mateng_StartMelody) == sizeof(t_hm_StartMelodyReq) &&
              offsetof(t_mateng_StartMelody, v_Priority) == offsetof(t_hm_StartMelodyReq, v_Priority) &&
              offsetof(t_mateng_StartMelody, p_EditBuffAddr) == offsetof(t_hm_StartMelodyReq, p_EditBuffAddr));
static_assert(offsetof(t_mateng_StopMelody, v_StopType) == offsetof(t_hm_StopMelodyReq, v_StopType));
// The text screen's panel requests are the display driver's records.
static_assert(Same(TATLCD_DISPLAY_STRING_REQ, MOBI_LCD_DISPLAY_STRING_REQ) && Same(TATLCD_FILL_BOX_REQ, MOBI_LCD_FILL_BOX_REQ) &&
              Same(TATLCD_INVALID_REQ, MOBI_LCD_INVALID_REQ));
static_assert(sizeof(t_tatlcd_DisplayString) == sizeof(t_MOBI_LCD_DISPLAY_STRING_REQ) &&
              offsetof(t_tatlcd_DisplayString, vs_Style) == offsetof(t_MOBI_LCD_DISPLAY_STRING_REQ, vs_Style) &&
              offsetof(t_tatlcd_DisplayString, va_String) == offsetof(t_MOBI_LCD_DISPLAY_STRING_REQ, va_String) &&
              offsetof(t_tatlcd_DisplayString, v_Length) == offsetof(t_MOBI_LCD_DISPLAY_STRING_REQ, v_Length));
static_assert(sizeof(t_tatlcd_FillBox) == sizeof(t_MOBI_LCD_FILL_BOX_REQ) &&
              offsetof(t_tatlcd_FillBox, v_ScreenId) == offsetof(t_MOBI_LCD_FILL_BOX_REQ, v_ScreenId));
static_assert(sizeof(t_tatlcd_Invalid) == sizeof(t_MOBI_LCD_INVALID_REQ) &&
              offsetof(t_tatlcd_Invalid, v_mainsub) == offsetof(t_MOBI_LCD_INVALID_REQ, v_mainsub));

// A copy of one captured message. msg keeps the 8-byte header, so body byte n stands at msg[8 +
// n]; the fixed indexes in the tests below count that way.
struct Rec {
  t_OperationType op;
  t_ProcessIdentity from, to;
  Bytes msg;
};
// Recorder is a plain function in a process descriptor and has no fixture pointer, so it reaches
// the running test's list through this global. Null means no test is listening, and messages are
// then dropped.
std::vector<Rec>* g_Got;

// Stands in for every peer process. It copies all v_Length bytes, so what the tests look at later
// does not depend on how long the kernel keeps the message.
const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->v_OperationType, m->s_Transmitter, m->s_Receiver, Bytes(b, b + m->v_Length)});
  return nullptr;
}
// The processes that SetUp points at g_PeerTask. Keep this list in step with g_Peers: a process
// added here needs its descriptor there as well.
constexpr u8 kPeers[] = {PROCESS_TAT, PROCESS_FMM, PROCESS_HSC, PROCESS_HKBD, PROCESS_MEL, PROCESS_KDT, PROCESS_MIS};
const t_ProcessDescriptor g_Peers[] = {
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_TAT},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_FMM},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HSC},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HKBD},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MEL},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_KDT},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS},
};
// The last number equals the seven entries of g_Peers and has to grow with them; the task number
// 30 is the one SetUp starts.
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 7};

// TAT's fields travel big-endian whatever the host, so 500 is written as 0x01, 0xF4. The parameter
// store's and the drivers' records are in native order and go through Raw, Body or memcpy instead.
Bytes Be16(u16 v) { return {u8(v >> 8), u8(v)}; }
Bytes Be32(u32 v) { return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}; }
template <class T>
Bytes Raw(const T& v) {
  // Takes the object's bytes as they lie in memory, padding and host byte order included, so it
  // suits native records and not TAT's fields.
  const u8* p = reinterpret_cast<const u8*>(&v);
  return Bytes(p, p + sizeof v);
}
// A native answer record without its header.
template <class T>
Bytes Body(const T& v) {
  // Drops the 8 header bytes because Reply passes the operation and the identities to NewMessage
  // separately; leaving them in would shift the whole body by 8.
  const Bytes b = Raw(v);
  return Bytes(b.begin() + 8, b.end());
}

// Fixture for the two-phase builders. A first call with 1 as its first argument sends the request
// and sets v_mateng_RxTxMode to MATENG_CHECK; Reply then places an answer in p_mateng_Msg, and the
// next call of the builder reads it and goes back to MATENG_SEND. Mode, step and answer pointer
// are globals shared by all builders, so a test that leaves an exchange open has to finish it or
// call mateng_Reset before the next one.
class Builders : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    mateng_Reset();
    g_Got = &got;
    // RealTat is virtual and is asked here, not in a constructor, so the derived fixture's
    // override takes effect. When it returns true the table entry of PROCESS_TAT stays free for
    // the real process.
    for (u8 p : kPeers)
      if (p != PROCESS_TAT || !RealTat()) s_ProcessImplementationTable[p] = {&g_PeerTask, 0};
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
  }
  void TearDown() override {
    // Cleared first, so that a message delivered late cannot be written into the list of a test
    // that has ended.
    g_Got = nullptr;
    // The fixture owns the answers: the builders read them through p_mateng_Msg, and the same
    // message may be read by several calls, so they are released here and not after a check.
    for (t_MsgHeader* m : answers) RtkReleaseMemory(m);
  }
  // False records the requests to TAT like those to the other peers; true leaves them to the real
  // process.
  virtual bool RealTat() const { return false; }
  // What the builders sent since the last call.
  std::vector<Rec> Sent() {
    // Builders only queue their messages, and the kernel has to run before Recorder sees them. The
    // swap empties the list, so a bare Sent() in a test also serves to discard a request that is
    // of no interest there.
    rtktest_RunFor(1'000'000);
    std::vector<Rec> r;
    r.swap(got);
    return r;
  }
  Rec One() {
    // Expects exactly one message. With none, the failure is noted and an empty Rec returned, so a
    // test that indexes msg depends on this expectation holding; with several, the first is
    // returned.
    std::vector<Rec> s = Sent();
    EXPECT_EQ(s.size(), 1u);
    return s.empty() ? Rec{} : s[0];
  }
  // The answer the KDT page hands to the next builder call.
  void Reply(t_OperationType op, u8 from, const Bytes& body, u16 to = PROCESS_KDT) {
    // The answer does not pass through the kernel: it is put straight into p_mateng_Msg, where the
    // next builder call looks. That lets a test forge any sender, receiver, operation or length.
    t_MsgHeader* m = l3proctest::NewMessage(op, body, from, static_cast<u8>(to));
    answers.push_back(m);
    p_mateng_Msg = m;
  }
  // A 12-byte TAT answer with its error.
  void ReplyTat(u16 op, u8 error, u8 b9 = 0, u8 b10 = 0) { Reply(op, PROCESS_TAT, {error, b9, b10, 0}); }
  // A wrong answer: the builder's code at level 2, the answer still awaited.
  static bool Refused(u32 code) {
    // Two conditions count together: the report was made, and the mode is still MATENG_CHECK,
    // which lets a later right answer complete the exchange.
    return l3proctest::HasGd(code, DIN_GD_NON_BLOCKING) && v_mateng_RxTxMode == MATENG_CHECK;
  }

  std::vector<Rec> got;
  std::vector<t_MsgHeader*> answers;
};

// Requests towards TAT: every byte after the header, as the PC writes it.
TEST_F(Builders, TatRequestsCarryTheFamilyFieldsBigEndian) {
  // Nearly every argument gets a value of its own, so that two fields swapped on the wire show up
  // as a difference in the byte comparison.
  const u8 slots[4] = {1, 2, 3, 4};
  t_mateng_SlotParamCfg scenario{};
  // The first byte of each slot carries its slot number, 0x10 for slot 0 up to 0x17 for slot 7,
  // which shows a slot written in the wrong place.
  for (u8 s = 0; s < 8; ++s) scenario.a_ResourceParam[s][0] = static_cast<u8>(0x10 + s);
  scenario.a_SlotResource[3] = 6;
  scenario.a_SlotResource[7] = 255;
  scenario.v_CapaCtrl = 0x01020304;
  scenario.v_RadioTemperature = -2;
  scenario.v_NbFrameToMeas = 9;
  u8 gprs = 1, scenarioMode = 0;
  const u16 channels[8] = {1, 2, 3, 0x3FF, 5, 6, 7, 8};
  const u8 levels[8] = {5, 6, 7, 8, 9, 10, 11, 12};
  u32 value = 0xCAFE;
  // The record's order is not the wire's: the bytes 1, 2, 3 stand before the three last halfwords
  // here, but follow them in the expected request.
  const t_mateng_SleepMode sleep{500, 2, 3, 0x1234, 1, 2, 3, 0xAAAA, 0xBBBB, 0xCCCC};
  Bytes frameCfg = Cat({Be16(0x6D90), {1, 2}});
  // Each slot takes twelve bytes. With the 4 bytes before and the 8 + 4 + 4 + 4 after, the body is
  // 4 + 96 + 20 = 120 bytes, 128 with the header, the length that the scenario update test also
  // expects.
  for (u8 s = 0; s < 8; ++s) frameCfg.insert(frameCfg.end(), {u8(0x10 + s), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  frameCfg = Cat({frameCfg, {0, 0, 0, 6, 0, 0, 0, 255}, Be32(0x01020304), Be32(0xFFFFFFFE), {9, 0, 0, 0}});

  struct Case {
    const char* name;
    std::function<u32()> call;
    t_OperationType family;
    Bytes body;  // after the header
  };
  // Where two builders share an operation they fill one layout differently. The plain audio loop
  // spreads its single 5 over the four slot bytes that the A2 variant copies from its array. The
  // one-level builder puts 15 at index 3 of the eight levels and leaves the first byte 0, while
  // the eight-level builder sets that byte to 1.
  const Case k_Cases[] = {
      {"audio loop for A2",
       [&] { return dv31_09AudioLoopForA2(1, 0x6B08, 0x11223344, 0x55667788, slots, 1, 9, 0xA0A1A2A3, 0xB0, 0xC0); },
       TAT_AUDIO_REQ,
       Cat({Be16(0x6B00), Be16(0x6B08), Be32(0xA0A1A2A3), Be32(0xB0), Be32(0xC0), Be32(0x11223344), Be32(0x55667788),
            {1, 2, 3, 4, 1, 9, 0, 0}})},
      {"audio loop", [] { return dv31_00AudioLoop(1, 0x6B10, 7, 3, 5, 0, 0, 0, 0, 0); }, TAT_AUDIO_REQ,
       Cat({Be16(0x6B00), Be16(0x6B10), Bytes(18, 0), {7, 3, 5, 5, 5, 5, 0, 0, 0, 0}})},
      {"start scenario", [] { return dv50_08StartStopScenar(1, nullptr, 0, 3, 1); }, TAT_RF_REQ,
       Cat({Be16(0x6D98), {3, 1, 3, 0, 0, 0}})},
      {"scenario update", [&] { return dv50_09FrameCfgUpdate(1, &scenario, &gprs, &scenarioMode, 2); }, TAT_RF_REQ,
       frameCfg},
      {"power measure", [] { return dv51_06GetPowerMeasureResults(1, nullptr, 20); }, TAT_RF_REQ,
       Cat({Be16(0x6D20), Bytes(11, 0), {20, 0, 0}})},
      {"tx level of slot 3", [] { return dv52_02MainTxLevelUpdate(1, 15); }, TAT_RF_REQ,
       Cat({Be16(0x6D38), {0, 0, 0, 0, 0, 15, 0, 0, 0, 0}})},
      {"tx levels", [&] { return dv52_06MainNewTxLevelUpdate(1, levels, 1); }, TAT_RF_REQ,
       Cat({Be16(0x6D38), {1, 0, 5, 6, 7, 8, 9, 10, 11, 12}})},
      {"tx channels", [&] { return dv52_03MainTxChannelUpdate(1, channels); }, TAT_RF_REQ,
       Cat({Be16(0x6D40), {0, 0}, Be16(1), Be16(2), Be16(3), Be16(0x3FF), Be16(5), Be16(6), Be16(7), Be16(8)})},
      {"register", [&] { return dv91_00SetRegister(1, 0xFFFF840A, &value, 16, 1); }, TAT_SC_REQ,
       Cat({Be16(0x6F78), {16, 1}, Be32(0xFFFF840A), Be32(0xCAFE)})},
      {"sleep", [&] { return dv96_42SleepModeCommand(1, sleep, 1); }, TAT_SC_REQ,
       Cat({Be16(0x6F20), Be16(500), {2, 3}, Be16(0x1234), Be16(0xAAAA), Be16(0xBBBB), Be16(0xCCCC), {1, 2, 3, 1, 0, 0}})},
      {"flash test", [] { return dvd0_00FlashTest(1, nullptr, nullptr, nullptr); }, TAT_FLASH_REQ,
       Cat({Be16(0x7008), {0, 0}})},
      {"RAM test", [] { return dvd0_01RamTest(1, nullptr); }, TAT_FLASH_REQ, Cat({Be16(0x7010), {0, 0}})},
  };
  for (const Case& c : k_Cases) {
    // The call before left its request outstanding. Without the reset the next builder would take
    // itself to be in the check phase and send nothing.
    mateng_Reset();
    EXPECT_EQ(c.call(), 0u) << c.name;
    EXPECT_EQ(v_mateng_RxTxMode, MATENG_CHECK) << c.name;
    const Rec r = One();
    EXPECT_EQ(r.op, c.family) << c.name;
    EXPECT_EQ(r.from, rtk_MakeIdentity(0, PROCESS_KDT)) << c.name;
    EXPECT_EQ(r.to, rtk_MakeIdentity(0, PROCESS_TAT)) << c.name;
    // Guards the iterator begin() + 8 below, which would lie outside the vector if no message had
    // been captured.
    ASSERT_GE(r.msg.size(), 8u);
    EXPECT_EQ(Bytes(r.msg.begin() + 8, r.msg.end()), c.body) << c.name;
  }
}

// Follows both phases: sending without waiting, a right answer, an answer with an error, then
// answers that do not belong to the request.
TEST_F(Builders, CheckPhaseTakesTheAnswerOrStopsOnAWrongOne) {
  // Send only: the mode stays 0.
  EXPECT_EQ(dvd0_00FlashTest(0, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  EXPECT_EQ(One().op, TAT_FLASH_REQ);

  u16 man = 0, dev = 0;
  u32 sum = 0;
  dvd0_00FlashTest(1, &man, &dev, &sum);
  // Throws the request away, so that the empty list after the check shows that the second call
  // sent nothing.
  Sent();
  // The flash answer holds two bytes, the manufacturer, the 32-bit checksum and then the device,
  // so the checksum lies between the two identifiers and not after them.
  Reply(0x7008, PROCESS_TAT, Cat({{0, 0}, Be16(0x0089), Be32(0x12345678), Be16(0x8892), {0, 0}}));
  EXPECT_EQ(dvd0_00FlashTest(1, &man, &dev, &sum), 0u);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  EXPECT_EQ(man, 0x89);
  EXPECT_EQ(dev, 0x8892);
  EXPECT_EQ(sum, 0x12345678u);
  EXPECT_TRUE(Sent().empty());  // the check sends nothing

  // The answer's error in bits 8-15 of the builder's result.
  dv52_02MainTxLevelUpdate(1, 3);
  ReplyTat(0x6D38, 11);
  // The error 11 is 0x0B; shifted left by 8 and joined to this builder's code 0x34060000 it gives
  // 0x34060B00.
  EXPECT_EQ(dv52_02MainTxLevelUpdate(1, 3), 0x34060B00u);

  // Wrong length, transmitter, receiver or operation: the builder's report,
  // and the right answer is still taken after it.
  struct Case {
    const char* name;
    t_OperationType op;
    u8 from;
    u16 to;
    size_t length;
  };
  // Each row departs from the right answer (0x6D40 from TAT to KDT with 4 body bytes) in one
  // point, so a refusal can be put down to that check alone.
  const Case k_Cases[] = {
      {"length", 0x6D40, PROCESS_TAT, PROCESS_KDT, 8},
      {"transmitter", 0x6D40, PROCESS_FMM, PROCESS_KDT, 4},
      {"receiver", 0x6D40, PROCESS_TAT, PROCESS_MAT, 4},
      {"operation", 0x6D38, PROCESS_TAT, PROCESS_KDT, 4},
  };
  const u16 channels[8] = {};
  for (const Case& c : k_Cases) {
    mateng_Reset();
    // Reports left from the row before would satisfy Refused even if this row made none.
    din3_GdClearReports();
    dv52_03MainTxChannelUpdate(1, channels);
    Sent();
    Reply(c.op, c.from, Bytes(c.length, 0), c.to);
    EXPECT_EQ(dv52_03MainTxChannelUpdate(1, channels), 0xA53403C0u) << c.name;
    EXPECT_TRUE(Refused(0xA53403C0)) << c.name;
    ReplyTat(0x6D40, 0);
    EXPECT_EQ(dv52_03MainTxChannelUpdate(1, channels), 0u) << c.name;
    EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  }
  // A builder called while an answer is outstanding does not send.
  mateng_Reset();
  dvd0_01RamTest(1, nullptr);
  Sent();
  u16 results[MATENG_RAM_RESULTS];
  // Twelve bytes cannot be a RAM answer. The report that follows proves that the second call went
  // into the check phase instead of sending again.
  ReplyTat(0x7010, 0);
  din3_GdClearReports();
  dvd0_01RamTest(1, results);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Refused(0xA69601C0));  // 12 bytes where 104 were expected
}

TEST_F(Builders, FlashIdentificationCheck) {
  struct Case {
    u16 manufacturer, device;
    u32 checksum;
    u32 result;
  };
  // Bits 8 to 15 of the result tell the checks apart: 0x22 for a device that does not belong to
  // the manufacturer, 0x23 for an unknown manufacturer, 0x24 for a checksum that differs. The pair
  // 0x20 and 0x22EA shows that devices are looked up per manufacturer.
  const Case k_Cases[] = {
      {0x89, 0x8892, 0x100, 0},
      {0x01, 0x227E, 0x100, 0},
      {0x04, 0x2295, 0x100, 0},
      {0x20, 0x00A2, 0x100, 0},
      {0x20, 0x22EA, 0x100, 0x96022200},  // a device of another maker
      {0x89, 0x8893, 0x100, 0x96022200},
      {0x90, 0x8892, 0x100, 0x96022300},
      {0x89, 0x8892, 0x101, 0x96022400},  // another checksum: the caller's value takes it
  };
  for (const Case& c : k_Cases) {
    mateng_Reset();
    // Input and output at once, so it is set afresh for each row. In the last row the builder
    // compares 0x100 with 0x101, returns the error and still leaves 0x101 here.
    u32 expected = 0x100;
    dvd0_02FlashTestChecking(1, &expected);
    EXPECT_EQ(One().op, TAT_FLASH_REQ);
    Reply(0x7008, PROCESS_TAT, Cat({{0, 0}, Be16(c.manufacturer), Be32(c.checksum), Be16(c.device), {0, 0}}));
    EXPECT_EQ(dvd0_02FlashTestChecking(1, &expected), c.result) << std::hex << c.manufacturer << " " << c.device;
    EXPECT_EQ(expected, c.checksum);
  }
}

TEST_F(Builders, SleepCommandChecksItsStatesAndWaitCallsTheWakeUp) {
  t_mateng_SleepMode sleep{};
  // These state pairs are refused before anything is sent, which is why the mode stays MATENG_SEND
  // and the list is empty after the loop. The pair 4 and 7 further down is accepted.
  for (auto [sc, dsp] : {std::pair<u8, u8>{1, 1}, {0, 0}, {2, 5}, {6, 6}}) {
    sleep.v_SCstate = sc;
    sleep.v_DSPstate = dsp;
    EXPECT_EQ(dv96_26NewSleepMode(1, sleep), 0x602A0100u);
    EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  }
  EXPECT_TRUE(Sent().empty());

  // Static because a lambda converted to a plain function pointer cannot capture a local; the
  // assignment below starts the count again if the test is repeated in one process.
  static u32 s_Woken;
  s_Woken = 0;
  p_dvsc_PowerSavingWakeUp = [](u32 v) {
    ++s_Woken;
    return v;
  };
  sleep.v_SCstate = 4;
  sleep.v_DSPstate = 7;
  EXPECT_EQ(dv96_26NewSleepMode(1, sleep), 0u);
  // Index 25 is body byte 17, the place where the table above expects the 1 given as last argument
  // to dv96_42SleepModeCommand.
  EXPECT_EQ(One().msg[25], 0);  // no interrupt enabled
  ReplyTat(0x6F20, 19);
  // The error 19 is 0x13 and appears in bits 8 to 15. The wake-up routine has to run once even
  // though the answer carries an error.
  EXPECT_EQ(dv96_10WaitSleepModeResult(1), 0x600A1300u);
  EXPECT_EQ(s_Woken, 1u);
}

TEST_F(Builders, RegisterWriteAndWaitIsNotAwaited) {
  // The last argument is the access mode, sent at msg[11]. With 2 the mode stays MATENG_SEND
  // although the first argument asks to wait; with 0 the value in the answer is stored back
  // through the pointer.
  u32 value = 0x30001;
  EXPECT_EQ(dv91_00SetRegister(1, 0xFFFF8408, &value, 16, 2), 0u);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  EXPECT_EQ(One().msg[11], 2);
  dv91_00SetRegister(1, 0xFFFF8408, &value, 16, 0);
  Sent();
  Reply(0x6F78, PROCESS_TAT, Cat({{0, 0, 0, 0}, Be32(0xBEEF)}));
  EXPECT_EQ(dv91_00SetRegister(1, 0xFFFF8408, &value, 16, 0), 0u);
  EXPECT_EQ(value, 0xBEEFu);
}

// Start, then the power measurement it asks for, then its results.
TEST_F(Builders, ScenarioStartReadsThePowerMeasurement) {
  t_mateng_PowerMeasOutput out{};
  // The 07 in the result is an error code and not the argument 7 echoed: an unknown slot type and
  // a bad write target give the same 07 in their own builders' results.
  EXPECT_EQ(dv50_08StartStopScenar(1, &out, 10, 3, 7), 0x32080700u);  // bad GPRS value: still sent
  EXPECT_EQ(One().msg[11], 7);
  ReplyTat(0x6D98, 0);
  // One call does two things here: it takes the answer to the start and sends the power
  // measurement request. So the result is 0 while the mode is MATENG_CHECK again, now for the
  // second answer.
  EXPECT_EQ(dv50_08StartStopScenar(1, &out, 10, 3, 7), 0u);
  Rec r = One();
  EXPECT_EQ(Bytes(r.msg.begin() + 8, r.msg.begin() + 10), Be16(0x6D20));
  // Index 21 is body byte 13, where the number of frames stands in the power measurement request.
  EXPECT_EQ(r.msg[21], 10);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_CHECK);
  Bytes result = {0, 0, 0, 0};
  // Eight bytes per slot: minimum, average, maximum and two unused. Slot 7 gets -7, 70 and 140;
  // the negative values travel as 16-bit two's complement, so reading them back also checks the
  // sign.
  for (u16 s = 0; s < 8; ++s) result = Cat({result, Be16(u16(-s)), Be16(u16(10 * s)), Be16(u16(20 * s)), {0, 0}});
  result = Cat({result, Be16(u16(-77)), {0, 0}});
  Reply(0x6D20, PROCESS_TAT, result);
  EXPECT_EQ(dv50_08StartStopScenar(1, &out, 10, 3, 7), 0u);
  EXPECT_EQ(out.s_Mon[7].v_MinMeas, -7);
  EXPECT_EQ(out.s_Mon[7].v_AverageMeas, 70);
  EXPECT_EQ(out.s_Mon[7].v_MaxMeas, 140);
  EXPECT_EQ(out.v_AveragePower, -77);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  EXPECT_TRUE(Sent().empty());

  // An error, or no frames to measure: no measurement.
  dv50_08StartStopScenar(1, &out, 10, 1, 0);
  Sent();
  ReplyTat(0x6D98, 9);
  EXPECT_EQ(dv50_08StartStopScenar(1, &out, 10, 1, 0), 0x32080900u);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Builders, ScenarioUpdateRefusesUnknownSlotTypesAndWritesBackTheModes) {
  t_mateng_SlotParamCfg scenario{};
  u8 gprs = 0, mode = 0;
  // Slot type 11 is refused before sending. 254 passes here, as 6 and 255 do in the request table,
  // so the accepted values are not one continuous range.
  scenario.a_SlotResource[5] = 11;
  EXPECT_EQ(dv50_09FrameCfgUpdate(1, &scenario, &gprs, &mode, 0), 0x32090700u);
  EXPECT_TRUE(Sent().empty());
  scenario.a_SlotResource[5] = 254;
  EXPECT_EQ(dv50_09FrameCfgUpdate(1, &scenario, &gprs, &mode, 0), 0u);
  EXPECT_EQ(One().msg.size(), 128u);
  // The two bytes after the error are the ones the builder writes back, 1 into gprs and 3 into
  // mode. Both start at 0, so a builder that left them alone would fail.
  ReplyTat(0x6D90, 0, 1, 3);
  EXPECT_EQ(dv50_09FrameCfgUpdate(1, &scenario, &gprs, &mode, 0), 0u);
  EXPECT_EQ(gprs, 1);
  EXPECT_EQ(mode, 3);
}

TEST_F(Builders, ParameterStoreReadsWritesAndSections) {
  // Read: the data bytes after the answer's 12-byte head.
  u8 data[5] = {};
  EXPECT_EQ(dvhfd0_00ReadMemory(1, 0x7A0010, 5, data), 0u);
  Rec r = One();
  EXPECT_EQ(r.op, MOBI_FMM_TAT_READ_REQ);
  EXPECT_EQ(r.to, rtk_MakeIdentity(0, PROCESS_FMM));
  t_fmm_TatReadReq read{};
  // The captured bytes are copied into a record instead of cast, as the vector's storage is bytes
  // and not a t_fmm_TatReadReq object.
  std::memcpy(&read, r.msg.data(), sizeof read);
  EXPECT_EQ(read.v_AddressOfData, 0x7A0010u);
  EXPECT_EQ(read.v_SizeOfData, 5u);
  // The body opens with the length as a native 32-bit word, then the data. Header and length make
  // up the 12 bytes that the builder has to skip.
  Reply(MOBI_FMM_TAT_READ_CNF, PROCESS_FMM, {5, 0, 0, 0, 1, 2, 3, 4, 5});
  EXPECT_EQ(dvhfd0_00ReadMemory(1, 0x7A0010, 5, data), 0u);
  EXPECT_EQ(Bytes(data, data + 5), (Bytes{1, 2, 3, 4, 5}));
  // A range FMM refuses comes back without data: an error, no stop.
  dvhfd0_00ReadMemory(1, 0x900000, 5, data);
  Sent();
  Reply(MOBI_FMM_TAT_READ_CNF, PROCESS_FMM, {0, 0, 0, 0});
  // Cleared so that the zero count below proves that a refused range is passed to the caller as a
  // result and makes no report.
  din3_GdClearReports();
  EXPECT_EQ(dvhfd0_00ReadMemory(1, 0x900000, 5, data), 0x16000100u);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);

  // Write: targets 0 and 1 only; the save answer's operation is the result.
  const u8 src[3] = {7, 8, 9};
  EXPECT_EQ(dvhfd0_01WriteMemory(1, 0x1000, 3, src, 2), 0x16010700u);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(dvhfd0_01WriteMemory(1, 0x1000, 3, src, 1), 0u);
  r = One();
  // 20 bytes come before the data, so three data bytes give 23. The target stands at index 16 and
  // the data starts at 20.
  EXPECT_EQ(r.msg.size(), 23u);
  EXPECT_EQ(r.msg[16], 1);
  EXPECT_EQ(Bytes(r.msg.begin() + 20, r.msg.end()), (Bytes{7, 8, 9}));
  Reply(MOBI_FMM_TAT_SAVE_ERR, PROCESS_FMM, {});
  EXPECT_EQ(dvhfd0_01WriteMemory(1, 0x1000, 3, src, 1), 0x16010100u);
  dvhfd0_01WriteMemory(1, 0x1000, 3, src, 0);
  Sent();
  Reply(MOBI_FMM_TAT_SAVE_CNF, PROCESS_FMM, {});
  EXPECT_EQ(dvhfd0_01WriteMemory(1, 0x1000, 3, src, 0), 0u);

  // Section parameters, converted into separate outputs.
  EXPECT_EQ(dvhfd1_06ConvertGetSctStatus(1, 12, nullptr), 0u);
  r = One();
  EXPECT_EQ(r.op, MOBI_FMM_TAT_STATUS_SECTION_REQ);
  EXPECT_EQ(r.msg.size(), 12u);
  EXPECT_EQ(r.msg[8] | r.msg[9] << 8, 12);  // native order
  t_fmm_TatStatusSectionCnf cnf{};
  cnf.v_SizeOfSection = 300;
  cnf.v_RamAddressOfsection = 0x11223344;
  cnf.v_StatusSection = 2;
  Reply(MOBI_FMM_TAT_STATUS_SECTION_CNF, PROCESS_FMM, Body(cnf));
  u16 size = 0;
  u32 ram = 0;
  // The request was sent by dvhfd1_06ConvertGetSctStatus, and another builder takes its answer.
  // That works because phase and answer are shared globals and both expect the same confirmation.
  EXPECT_EQ(dva0_01ReadSizeAndRamAddress(1, 12, &size, &ram), 0u);
  EXPECT_EQ(size, 300);
  EXPECT_EQ(ram, 0x11223344u);
}

TEST_F(Builders, AllSectionsAreAskedFrom39DownTo0ThenAgain) {
  static t_hfd_AllSectionParam all;
  all = {};
  std::vector<u16> asked;
  // Forty sections plus one more turn, which shows the count starting again at 39. Each section
  // costs two calls, one that sends and one that checks.
  for (int n = 0; n < 41; ++n) {
    EXPECT_EQ(dvhfd1_01AllSectionParam(1, &all), 0u);
    const Rec r = One();
    const u16 section = static_cast<u16>(r.msg[8] | r.msg[9] << 8);
    asked.push_back(section);
    t_fmm_TatStatusSectionCnf cnf{};
    cnf.v_BlockNameSection = section;
    // The size depends on the section, 139 for section 39 and 100 for section 0, so an entry
    // stored under the wrong index is noticed at the end.
    cnf.v_SizeOfSection = static_cast<u16>(100 + section);
    Reply(MOBI_FMM_TAT_STATUS_SECTION_CNF, PROCESS_FMM, Body(cnf));
    EXPECT_EQ(dvhfd1_01AllSectionParam(1, &all), 0u);
  }
  EXPECT_EQ(asked.front(), 39);
  EXPECT_EQ(asked[39], 0);
  EXPECT_EQ(asked[40], 39);
  for (u16 i = 0; i < MATENG_NB_SECTIONS; ++i) EXPECT_EQ(all.a_SectionSize[i], 100 + i);
}

// Every byte of the range moves once, the last piece shorter.
TEST_F(Builders, ChunkedTransferMovesEveryByteOnce) {
  static u8 buffer[600];
  for (u16 i = 0; i < 600; ++i) buffer[i] = 0;
  std::vector<std::pair<u32, u32>> reads;
  u32 calls = 0;
  do {
    ASSERT_EQ(dvhfd0_05RWMemory(1, 0x10000, 256, 600, buffer, 0, 0), 0u);
    const Rec r = One();
    t_fmm_TatReadReq req{};
    std::memcpy(&req, r.msg.data(), sizeof req);
    reads.push_back({req.v_AddressOfData, req.v_SizeOfData});
    Bytes cnf = Cat({Raw(req.v_SizeOfData)});
    for (u32 i = 0; i < req.v_SizeOfData; ++i) cnf.push_back(u8(req.v_AddressOfData - 0x10000 + i));
    Reply(MOBI_FMM_TAT_READ_CNF, PROCESS_FMM, cnf);
    ++calls;
  } while (calls < 10 && (vl_i_u16 != 1));
  EXPECT_EQ(dvhfd0_05RWMemory(1, 0x10000, 256, 600, buffer, 0, 0), 0u);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(vl_i_u16, 0);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  // 600 bytes in pieces of 256 give 256, 256 and 88, at offsets 0, 0x100 and 0x200.
  EXPECT_EQ(reads, (std::vector<std::pair<u32, u32>>{{0x10000, 256}, {0x10100, 256}, {0x10200, 88}}));
  for (u16 i = 0; i < 600; ++i) ASSERT_EQ(buffer[i], u8(i)) << i;

  // Writes without waiting: one piece a call.
  for (u16 i = 0; i < 3; ++i) EXPECT_EQ(dvhfd0_05RWMemory(0, 0x20, 100, 250, buffer, 1, 1), 0u);
  const std::vector<Rec> w = Sent();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[2].msg.size(), 20u + 50u);
  EXPECT_EQ(w[2].msg[20], buffer[200]);
  EXPECT_EQ(vl_i_u16, 0);

  // A piece size or total length of 0 gives 08, a direction other than 0 or 1 gives 07; all three
  // calls are refused before anything is sent.
  EXPECT_EQ(dvhfd0_05RWMemory(1, 0, 0, 10, buffer, 0, 0), 0x16050800u);
  EXPECT_EQ(dvhfd0_05RWMemory(1, 0, 10, 0, buffer, 0, 0), 0x16050800u);
  EXPECT_EQ(dvhfd0_05RWMemory(1, 0, 10, 10, buffer, 0, 2), 0x16050700u);
  EXPECT_TRUE(Sent().empty());
}

// Plays TAT for a chained builder: answers each register request from a
// register file, until the builder has nothing outstanding.
struct RegisterFile {
  // Current register values. A register that was not set first reads as 0, because operator[]
  // creates the entry.
  std::map<u32, u32> regs;
  // Register and value of each write in order, so a test can check the sequence and not just the
  // final state.
  std::vector<std::pair<u32, u32>> writes;
};

TEST_F(Builders, ChainedGpioBuilderReadsAndDrivesBit8) {
  // Calls the builder again after each answer until nothing is outstanding. The result of the last
  // call is the chain's result, and the step has to be back at 1 or the next chain would start in
  // the middle. Ten turns bound a chain that does not end.
  auto Run = [&](RegisterFile& f, const std::function<u32()>& call) {
    u32 result = call();
    for (int turns = 0; turns < 10 && v_mateng_RxTxMode == MATENG_CHECK; ++turns) {
      const Rec r = One();
      const u32 reg = rtk_GetBe32(&r.msg[12]);
      u32 value = rtk_GetBe32(&r.msg[16]);
      // Mode 1 is a write: the register takes the value and the answer repeats it. Any other mode
      // is answered from the register file. Both answers have the same form, with the value after
      // four bytes.
      if (r.msg[11] == 1) {
        f.regs[reg] = value;
        f.writes.push_back({reg, value});
      } else {
        value = f.regs[reg];
      }
      Reply(0x6F78, PROCESS_TAT, Cat({{0, 0, 0, 0}, Be32(value)}));
      result = call();
    }
    EXPECT_EQ(v_mateng_HighLevel_Step, 1);
    return result;
  };
  RegisterFile f;
  f.regs = {{MATENG_REG_GPIO_DIRECTION, 0x0101}, {MATENG_REG_GPIO_DATA, 0x0120}};
  // 9 is neither level of the port, so an output that the builder did not store would be seen.
  u8 state = 9;
  EXPECT_EQ(Run(f, [&] { return dv92_08PortGPIO8(1, &state, 0); }), 0u);
  EXPECT_EQ(state, 1);
  // Reading first makes the pin an input: 0x0101 without bit 8 is 0x0001. Bit 8 of the data 0x0120
  // is set, hence state 1.
  EXPECT_EQ(f.writes, (std::vector<std::pair<u32, u32>>{{MATENG_REG_GPIO_DIRECTION, 0x0001}}));

  f.writes.clear();
  state = 0;
  EXPECT_EQ(Run(f, [&] { return dv91_02PortVIBRATOR(1, &state, 1); }), 0u);
  // Driving sets bit 8 of the direction again, 0x0001 to 0x0101, then clears it in the data,
  // 0x0120 to 0x0020. The other bits survive because the chain reads each register before writing
  // it.
  EXPECT_EQ(f.writes, (std::vector<std::pair<u32, u32>>{{MATENG_REG_GPIO_DIRECTION, 0x0101},
                                                        {MATENG_REG_GPIO_DATA, 0x0020}}));
  EXPECT_EQ(dv92_08PortGPIO8(1, &state, 2), 0x5C080200u);

  // A wrong answer in the middle: reported, the step kept, the chain goes on.
  EXPECT_EQ(dv92_08PortGPIO8(1, &state, 0), 0u);
  Sent();
  ReplyTat(0x6F78, 0);  // 12 bytes where 16 were expected
  EXPECT_EQ(dv92_08PortGPIO8(1, &state, 0), 0xA95B00C0u);
  EXPECT_TRUE(Refused(0xA95B00C0));
  EXPECT_EQ(v_mateng_HighLevel_Step, 1);
  EXPECT_TRUE(Sent().empty());
  Reply(0x6F78, PROCESS_TAT, Cat({{0, 0, 0, 0}, Be32(0x0100)}));
  EXPECT_EQ(dv92_08PortGPIO8(1, &state, 0), 0u);
  EXPECT_EQ(v_mateng_HighLevel_Step, 2);
  EXPECT_EQ(rtk_GetBe32(&One().msg[16]), 0x0000u);  // step 2 writes the direction without bit 8
  // The chain stops here after its second request. Without the reset the next Run would begin in
  // the check phase at step 2.
  mateng_Reset();

  f.writes.clear();
  f.regs[MATENG_REG_CLOCK] = 0xFFFF;
  EXPECT_EQ(Run(f, [] { return dv96_31SetDspFrequency(1, 0x2000); }), 0u);
  f.regs[MATENG_REG_POWER_CONTROL] = 0x0003;
  EXPECT_EQ(Run(f, [] { return dv96_39SwitchOff(1); }), 0u);
  // Both are read, change, write: 0xFFFF with 0x2000 becomes 0xBFFF, bit 14 cleared and bit 13
  // set, and 0x0003 becomes 0x0023, bit 5 added to what was there.
  EXPECT_EQ(f.writes, (std::vector<std::pair<u32, u32>>{{MATENG_REG_CLOCK, 0xBFFF}, {MATENG_REG_POWER_CONTROL, 0x0023}}));
}

// Update the section, ask its size and address, read it in pieces.
TEST_F(Builders, SectionReadChainAndItsBufferLimit) {
  // Plays the parameter store for one request and picks the answer by the operation received. The
  // size it reports is the caller's choice, which is how the second half offers a section that is
  // too large.
  auto Serve = [&](u16 size) {
    const Rec r = One();
    if (r.op == MOBI_FMM_TAT_UPDATE_SECTION_REQ) {
      EXPECT_EQ(r.msg[8], MATENG_SECTION_IMEI);
      Reply(MOBI_FMM_TAT_UPDATE_SECTION_CNF, PROCESS_FMM, {r.msg[8], 0});
    } else if (r.op == MOBI_FMM_TAT_STATUS_SECTION_REQ) {
      t_fmm_TatStatusSectionCnf cnf{};
      cnf.v_SizeOfSection = size;
      cnf.v_RamAddressOfsection = 0x5000;
      Reply(MOBI_FMM_TAT_STATUS_SECTION_CNF, PROCESS_FMM, Body(cnf));
    } else {
      EXPECT_EQ(r.op, MOBI_FMM_TAT_READ_REQ);
      t_fmm_TatReadReq req{};
      std::memcpy(&req, r.msg.data(), sizeof req);
      Bytes cnf = Raw(req.v_SizeOfData);
      // The value follows the distance from the section's address 0x5000, so bytes arriving in the
      // wrong place of the record are seen.
      for (u32 i = 0; i < req.v_SizeOfData; ++i) cnf.push_back(u8(0xA0 + req.v_AddressOfData - 0x5000 + i));
      Reply(MOBI_FMM_TAT_READ_CNF, PROCESS_FMM, cnf);
    }
  };
  t_hee_ImeiParam imei{};
  u32 result = dva8_00ReadImeiParameterFromEeprom(1, &imei);
  for (int turns = 0; turns < 6 && v_mateng_RxTxMode == MATENG_CHECK; ++turns) {
    Serve(MATENG_IMEI_BYTES);
    result = dva8_00ReadImeiParameterFromEeprom(1, &imei);
  }
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(v_mateng_HighLevel_Step, 1);
  for (u8 i = 0; i < MATENG_IMEI_BYTES; ++i) EXPECT_EQ(imei.a_Bytes[i], 0xA0 + i);

  // A section larger than the record is not read.
  result = dva8_00ReadImeiParameterFromEeprom(1, &imei);
  for (int turns = 0; turns < 6 && v_mateng_RxTxMode == MATENG_CHECK; ++turns) {
    Serve(MATENG_IMEI_BYTES + 1);
    result = dva8_00ReadImeiParameterFromEeprom(1, &imei);
  }
  // The reported size is checked before the read, so no byte reaches the record when the section
  // is one byte too long. The chain ends with the error and the step returns to 1, ready for a new
  // start.
  EXPECT_EQ(result, 0x16050800u);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(v_mateng_HighLevel_Step, 1);
}

TEST_F(Builders, DriverBuildersOnlySend) {
  const u8 text[] = {'H', 'E', 'L', 'L', 'O'};
  dv60_21InitMobileScreen(1);
  dv60_23LCDWrite(1, 13, 2, text, 5, 0);
  dv60_00ClearScreen(1);
  dv71_08SetKbdInDTMFMode(1);
  dv90_12StartBuzzerMelodies(1, 61, 4);
  dv90_12StartBuzzerMelodies(1, 62, 1);  // nothing
  dv90_12StartBuzzerMelodies(1, 0, 1);   // nothing
  dv90_13StopBuzzerMelodies(1, 5, 2);
  dvb0_02StartManualAutotest(1, 3);
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_SEND);
  const std::vector<Rec> s = Sent();
  // Nine calls give seven messages, since melodies 62 and 0 send nothing. The mode stays
  // MATENG_SEND although the first argument is 1, as these builders do not wait for an answer.
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[0].op, MOBI_LCD_INIT_REQ);
  EXPECT_EQ(s[0].msg.size(), 8u);

  EXPECT_EQ(s[1].to, rtk_MakeIdentity(0, PROCESS_HSC));
  EXPECT_EQ(s[1].msg.size(), 52u);
  t_MOBI_LCD_WRITE_REQ w{};
  std::memcpy(&w, s[1].msg.data(), sizeof w);
  // Column 13 is made with 13 leading spaces, not with v_StartPos, which stays 0. Three of the
  // five letters fit before the end of the 16 columns, and a 0 closes the string.
  EXPECT_EQ(Bytes(w.a_String, w.a_String + 17), Cat({Bytes(13, ' '), {'H', 'E', 'L', 0}}));  // clipped at 16
  EXPECT_EQ(w.v_AreaId, 2);
  EXPECT_EQ(w.v_StartPos, 0);

  EXPECT_EQ(s[2].op, MOBI_LCD_CLEAR_REQ);
  EXPECT_EQ(s[2].msg.size(), 12u);
  t_hkbd_ConfigReq k{};
  std::memcpy(&k, s[3].msg.data(), sizeof k);
  EXPECT_EQ(s[3].to, rtk_MakeIdentity(0, PROCESS_HKBD));
  EXPECT_EQ(k.v_KeyMode, 1);
  // The events of the list 1 to 23 that a key gives, each one the keypad
  // driver accepts.
  EXPECT_EQ(k.v_Length, 21);
  EXPECT_EQ(k.v_KeyInfo[0], 1);
  EXPECT_EQ(k.v_KeyInfo[20], 21);
  EXPECT_EQ(k.v_KeyInfo[21], 0);
  for (u8 i = 0; i < k.v_Length; ++i) EXPECT_TRUE(hkbd2_1TranslateLogToPhy(k.v_KeyInfo[i])) << int(i);
  t_hm_StartMelodyReq start{};
  std::memcpy(&start, s[4].msg.data(), sizeof start);
  EXPECT_EQ(start.v_Command, HMEL_CMD_START);
  EXPECT_EQ(start.v_MelodyId, 61);
  EXPECT_EQ(start.v_VolumeLevel, 32);
  EXPECT_EQ(start.v_Priority, 1);
  EXPECT_EQ(start.v_Duration, 0u);
  EXPECT_EQ(start.p_EditBuffAddr, nullptr);
  EXPECT_EQ(s[5].msg[8], HMEL_CMD_STOP);
  EXPECT_EQ(s[5].msg[9], 1);
  EXPECT_EQ(s[6].op, MATENG_START_MAT_REQ);
  EXPECT_EQ(s[6].to, rtk_MakeIdentity(0, PROCESS_KDT));
  EXPECT_EQ(s[6].msg[8], 3);

  // The errors are separate bits: 0x10 for the melody number, 0x20 for the last argument, and 0x30
  // when both are out of range. Starting melody 62, in contrast, sends nothing and returns 0.
  EXPECT_EQ(dv90_13StopBuzzerMelodies(1, 62, 1), 0x5A0D1000u);
  EXPECT_EQ(dv90_13StopBuzzerMelodies(1, 3, 0), 0x5A0D2000u);
  EXPECT_EQ(dv90_13StopBuzzerMelodies(1, 0, 4), 0x5A0D3000u);
  EXPECT_EQ(dv90_12StartBuzzerMelodies(1, 62, 1), 0u);

  // While an answer is outstanding they do nothing at all.
  v_mateng_RxTxMode = MATENG_CHECK;
  dv60_21InitMobileScreen(1);
  dv60_23LCDWrite(1, 0, 0, text, 5, 0);
  dv60_27LCDClearZone(1);
  dv71_06SetKbdMode(1, 2);
  dv90_12StartBuzzerMelodies(1, 5, 1);
  dv90_13StopBuzzerMelodies(1, 5, 1);
  dvb0_02StartManualAutotest(1, 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(v_mateng_RxTxMode, MATENG_CHECK);
}

TEST_F(Builders, InterruptMasksAreThoseOfThePowerChipTests) {
  dvb1_00IntZmt7702x();
  // Comparing the combined masks with the source bit shows that the two together cover it and that
  // neither brings in a bit of another source.
  EXPECT_EQ(v_dv7702x_onkeyrm_mask | v_dv7702x_onkeyfm_mask, u32{TATPMU_SRC_ONKEY});
  EXPECT_EQ(v_dv7702x_onkey1sm_mask, u32{TATPMU_SRC_ONKEY_1S});
  EXPECT_EQ(v_dv7702x_rec1fm_mask | v_dv7702x_rec1rm_mask, u32{TATPMU_SRC_RECO1});
  EXPECT_EQ(v_dv7702x_rec2lfm_mask | v_dv7702x_rec2lrm_mask, u32{TATPMU_SRC_RECO2_LOW});
  EXPECT_EQ(v_dv7702x_rec2hfm_mask | v_dv7702x_rec2hrm_mask, u32{TATPMU_SRC_RECO2_HIGH});
  EXPECT_EQ(p_dv7702x_OnkeyActivation(5), 5u);
}

// ---- Against the factory-test process ------------------------------------------------

class BuildersWithTat : public Builders {
 protected:
  // Keeps the recorder out of TAT's place; the requests then go to the real process, and the
  // recorder on KDT catches its answers.
  bool RealTat() const override { return true; }
  void SetUp() override {
    Builders::SetUp();
    bustest_AttachProcessor();
    t_hostnor_Config config;
    // This pair is one that the flash check accepts, so the healthy case can pass; another pair
    // would end in the identification errors instead.
    config.v_ManufacturerId = 0x89;
    config.v_DeviceId = 0x8892;
    ASSERT_TRUE(hostnor_PowerOn(nullptr, config));
    ASSERT_TRUE(hostnor_AttachBus());
    ASSERT_TRUE(hostxram_AttachBus());
    hostxram_Reset();
    tatmain_Reset();
    rtktest_HostProcess(PROCESS_TAT, s_tat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(TAT_INIT_REQ, {0x3C, 0x11, 1, 0}, PROCESS_ACC, PROCESS_TAT));
    // Runs the kernel so that TAT handles its init request before a test begins, and drops
    // anything sent meanwhile so that the first One() sees just the answer it waits for.
    Sent();
    v_tatfl_ImageEnd = 0x10000;
  }
  void TearDown() override {
    Builders::TearDown();
    hostnor_PowerOff();
  }
  // Calls the builder, lets TAT answer KDT, hands the answer over, calls again.
  u32 Exchange(const std::function<u32()>& call) {
    // The request itself is not captured, as the real TAT consumes it; the one message found is
    // TAT's answer to KDT. It is rebuilt without its old header, with the sender kept, because the
    // builder checks who sent it.
    EXPECT_EQ(call(), 0u);
    const Rec r = One();
    EXPECT_EQ(r.to, rtk_MakeIdentity(0, PROCESS_KDT));
    t_MsgHeader* m = l3proctest::NewMessage(r.op, Bytes(r.msg.begin() + 8, r.msg.end()),
                                            rtk_IdentityProcess(r.from), PROCESS_KDT);
    answers.push_back(m);
    p_mateng_Msg = m;
    return call();
  }
};

TEST_F(BuildersWithTat, FlashAndRamChecksPassOnAHealthyHandset) {
  u32 checksum = 0;
  // Starting from 0 the comparison has to fail, and the builder leaves the real checksum in the
  // variable; the same call then passes.
  EXPECT_EQ(Exchange([&] { return dvd0_02FlashTestChecking(1, &checksum); }), 0x96022400u);  // learns it
  EXPECT_NE(checksum, 0u);
  EXPECT_EQ(Exchange([&] { return dvd0_02FlashTestChecking(1, &checksum); }), 0u);

  tatd1_00RamTest();
  EXPECT_EQ(Exchange([] { return dvd0_03RamTestChecking(1); }), 0u);
  ASSERT_TRUE(hostxram_StuckLine(12, true));
  // The memory test is run again after the line is stuck, because the results read before belong
  // to the healthy memory.
  tatd1_00RamTest();
  EXPECT_EQ(Exchange([] { return dvd0_03RamTestChecking(1); }), 0x96030100u);
  u16 results[MATENG_RAM_RESULTS];
  EXPECT_EQ(Exchange([&] { return dvd0_01RamTest(1, results); }), 0u);
  // Entry 12, the index of the stuck line, is 0 while entry 32 is 0xFFFF, so the caller gets
  // values per entry and not just one verdict.
  EXPECT_EQ(results[12], 0x0000);
  EXPECT_EQ(results[32], 0xFFFF);
}

}  // namespace
