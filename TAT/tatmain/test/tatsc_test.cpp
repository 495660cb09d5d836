// The system-control and SIM families on the kernel fixture with the
// processor's registers (chip and interrupt controller) and the UARTs on
// the bus: TAT in task 17, the PC's side (MIS) and SIM access recorders.
#include <gtest/gtest.h>

#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dsp.h"
#include "duart.h"
#include "din5reg.h"
#include "dpwdata.h"
#include "hi2c.h"
#include "hostbus.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "l1s.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "sapi.h"
#include "tatmain.h"
#include "tatrf.h"

namespace {

using Bytes = std::vector<u8>;
using l3proctest::Cat;

// Keeps only the receiver's process number and not its instance, since the tests here check just
// which peer was addressed.
struct Rec {
  t_OperationType op;
  u8 to;
  Bytes msg;
};
std::vector<Rec>* g_Got;
// The answer the recorder gives to the next session request. The SIM test sets it before sending
// its command.
u8 g_SessionOk;
Bytes g_I2cBytes;  // what the last I2C write carried

// More than a recorder: it also plays the I2C driver and SIM access. I2C requests are served but
// not recorded, so Ask still finds a single message in the list.
const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  if (m->v_OperationType == I2C_READ_REQ) {  // the I2C driver reads 0xA0, 0xA1, ...
    const auto* r = reinterpret_cast<const t_hi2c_ReadReq*>(m);
    for (u16 i = 0; i < r->v_Length; ++i) r->p_Data[i] = u8(0xA0 + i);
    *r->p_Status = 1;
    // Data and status are written first. Releasing the semaphore lets the requester go on, and it
    // may read both at once.
    RtkSemProduce(r->v_SemaphoreId);
    return nullptr;
  }
  if (m->v_OperationType == I2C_WRITE_REQ) {
    const auto* r = reinterpret_cast<const t_hi2c_WriteReq*>(m);
    g_I2cBytes.assign(r->p_Data, r->p_Data + r->v_Length);
    *r->p_Status = 1;
    RtkSemProduce(r->v_SemaphoreId);
    return nullptr;
  }
  // Recorded before the confirmation goes out, so the request stands ahead of the answer that TAT
  // sends after it.
  g_Got->push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), Bytes(b, b + m->v_Length)});
  if (m->v_OperationType == MOBI_SAP_SIM_SESSION_REQ) {
    // The confirmation lives in kernel memory because it is handed over to the receiver as a
    // message. The length is set here, before the send.
    auto* c = static_cast<t_sap_SimSessionCnf*>(RtkGetMemory(sizeof(t_sap_SimSessionCnf)));
    c->s_Header.v_Length = sizeof(t_sap_SimSessionCnf);
    c->v_SimSessionOK = g_SessionOk;
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SAP), m->s_Transmitter, MOBI_SAP_SIM_SESSION_CNF,
                            &c->s_Header);
  }
  return nullptr;
}
// The order must match k_Peers in SetUp, where the position becomes the process number within the
// task. The substitution test relies on HSMC being number 2.
const t_ProcessDescriptor g_Peers[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS},
                                       {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_SAP},
                                       {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HSMC},
                                       {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HI2C}};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 4};

Bytes Be16(u16 v) { return {u8(v >> 8), u8(v)}; }
Bytes Be32(u32 v) { return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}; }

// A picture in memory behind the bus, and the display's data port.
constexpr u32 kPicture = 0x10000000;
u8 g_Picture[TATSC_LCD_BYTES];
std::vector<u16>* g_Lcd;
// The device is attached for exactly TATSC_LCD_BYTES addresses from kPicture, which keeps the
// index inside the array.
u8 PictureRead(u32 a) { return g_Picture[a - kPicture]; }
void LcdWrite(u32, u16 v) {
  if (g_Lcd) g_Lcd->push_back(v);
}
// Only a byte read is provided for the picture, and only a 16-bit write for the display port
// below.
const t_hostbus_Device kPictureDevice = {"picture", PictureRead, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const t_hostbus_Device kLcdDevice = {"lcd", nullptr, nullptr, nullptr, LcdWrite, nullptr, nullptr, nullptr};

constexpr u32 kGpio = DIN_REG_GPIO;  // a plain 16-bit register of the chip
constexpr u32 kNowhere = 0x30000000;

class TatSc : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus());
    ASSERT_TRUE(hostbus_Attach(&kPictureDevice, kPicture, kPicture + TATSC_LCD_BYTES - 1));
    ASSERT_TRUE(hostbus_Attach(&kLcdDevice, 0x02000002, 0x02000003));
    tatmain_Reset();
    g_Got = &got;
    g_Lcd = &lcd;
    const u8 k_Peers[] = {PROCESS_MIS, PROCESS_SAP, PROCESS_HSMC, PROCESS_HI2C};
    for (u8 i = 0; i < 4; ++i) s_ProcessImplementationTable[k_Peers[i]] = {&g_PeerTask, i};
    // Starts empty, so whoever waits on it blocks until it is produced.
    RtkInitSem(TAT_SEM_REQUESTER, 0, 1);
    RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1);  // the UART1 loop opens the serial link's driver
    v_UartAvailable[0] = v_UartAvailable[1] = true;
    rtktest_HostProcess(PROCESS_TAT, s_tat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
    // Puts TAT straight into its active state, so the tests here need no activation message.
    l3proctest::SetState(PROCESS_TAT, s_tat_ON);
  }
  void TearDown() override {
    g_Got = nullptr;
    g_Lcd = nullptr;
  }
  void Send(t_OperationType op, const Bytes& body, u8 from = PROCESS_MIS) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_TAT));
    rtktest_RunFor(1'000'000);
  }
  // The one answer to a system-control command.
  Rec Ask(const Bytes& body) {
    // Cleared first so that the count below covers this command alone. The result is returned as a
    // copy and stays valid after the next call.
    got.clear();
    Send(TAT_SC_REQ, body);
    EXPECT_EQ(got.size(), 1u) << std::hex << rtk_GetBe16(body.data());
    return got.empty() ? Rec{} : got.back();
  }
  // 0xEE stands for an answer too short to hold an error byte.
  u8 Error(const Bytes& body) {
    const Rec r = Ask(body);
    return r.msg.size() >= TATTOP_ANSWER_LENGTH ? r.msg[TATTOP_ERROR] : 0xEE;
  }
  // Builds command 0x6F78. As the cases below show, access 0 reads, 1 writes, and 2 writes and
  // waits.
  static Bytes Reg(u8 bits, u8 rw, u32 reg, u32 value) {
    return Cat({Be16(0x6F78), {bits, rw}, Be32(reg), Be32(value)});
  }

  std::vector<Rec> got;
  std::vector<u16> lcd;
};

TEST_F(TatSc, RegisterAccessStaysOnTheChipMap) {
  hostbus_Write16(kGpio, 0x1234);
  struct Case {
    const char* what;
    Bytes cmd;
    u8 error;
    u32 value;
    u16 after;
  };
  // The cases share one register and build on each other, so their order counts: 0x1234 becomes
  // 0xCD34, then 0xBEEF. An 8-bit write takes the low byte of 0xABCD and puts it in the high half,
  // since the bus is big-endian. Of 0x0003BEEF only the low 16 bits reach the register. Error 1 is
  // a bad width or address, error 2 an access that does not fit.
  const Case k_Cases[] = {
      {"width 12", Reg(12, 0, kGpio, 0), 1, 0, 0x1234},
      {"width 12 write", Reg(12, 1, kGpio, 0xFFFF), 1, 0, 0x1234},
      {"outside the map", Reg(16, 1, kNowhere, 0xFFFF), 1, 0, 0x1234},
      {"odd word", Reg(16, 0, kGpio + 1, 0), 1, 0, 0x1234},
      {"read 16", Reg(16, 0, kGpio, 0), 0, 0x1234, 0x1234},
      {"read 8", Reg(8, 0, kGpio + 1, 0), 0, 0x34, 0x1234},
      {"write 8", Reg(8, 1, kGpio, 0xABCD), 0, 0xCD, 0xCD34},
      {"write and wait 16", Reg(16, 2, kGpio, 0x0003BEEF), 0, 0xBEEF, 0xBEEF},
      {"write and wait 32", Reg(32, 2, kGpio, 0x00031111), 2, 0, 0xBEEF},
      {"rw 3", Reg(16, 3, kGpio, 0x1111), 2, 0, 0xBEEF},
  };
  for (const Case& c : k_Cases) {
    const Rec r = Ask(c.cmd);
    // Refused accesses get the full 16-byte answer too, with 0 as the value.
    ASSERT_EQ(r.msg.size(), 16u) << c.what;
    EXPECT_EQ(r.op, 0x6F78) << c.what;
    EXPECT_EQ(r.msg[TATTOP_ERROR], c.error) << c.what;
    EXPECT_EQ(rtk_GetBe32(&r.msg[TATSC_REGISTER_VALUE]), c.value) << c.what;
    EXPECT_EQ(hostbus_Read16(kGpio), c.after) << c.what;
  }
  EXPECT_EQ(s_tatsc_ressources, 0u);
}

TEST_F(TatSc, PortToggleRestoresTheRegisterAndRefusesOtherWidths) {
  hostbus_Write16(kGpio, 0x0100);
  auto Toggle = [](u32 reg, u8 bits) {
    return Cat({Be16(0x6FA0), Be16(5), Be32(reg), Be16(5), {3, 4, bits}});
  };
  EXPECT_EQ(Error(Toggle(kGpio, 12)), 1);
  EXPECT_EQ(Error(Toggle(kNowhere, 16)), 1);
  // Forgets any bus fault of the refused calls, so the count at the end speaks for the accepted
  // toggle alone.
  hostbus_ClearFaults();
  EXPECT_EQ(Error(Toggle(kGpio, 16)), 0);
  EXPECT_EQ(hostbus_Read16(kGpio), 0x0100);
  EXPECT_EQ(hostbus_FaultCount(), 0u);
}

TEST_F(TatSc, DisplayRefreshReadsOnlyMappedMemory) {
  // The step of 7 gives neighbouring bytes different values, so a picture read from a shifted
  // address would not match.
  for (u32 i = 0; i < TATSC_LCD_BYTES; ++i) g_Picture[i] = u8(i * 7);
  EXPECT_EQ(Error(Cat({Be16(0x8048), {0, 0}, Be32(kNowhere)})), 1);
  EXPECT_EQ(Error(Cat({Be16(0x8048), {0, 0}, Be32(kPicture + 1)})), 1);  // its end falls outside
  EXPECT_EQ(Error(Cat({Be16(0x8048), {0, 0}, Be32(0xFFFFFFF0)})), 1);    // wraps
  // The address range is checked as a whole before anything is drawn: even the start that is off
  // by one byte has sent nothing to the display.
  EXPECT_TRUE(lcd.empty());
  // The picture fills the mapped range exactly, so this is the one start address whose last byte
  // is still inside. Each byte arrives as one 16-bit write.
  EXPECT_EQ(Error(Cat({Be16(0x8048), {0, 0}, Be32(kPicture)})), 0);
  ASSERT_EQ(lcd.size(), TATSC_LCD_BYTES);
  for (u32 i = 0; i < TATSC_LCD_BYTES; i += 997) EXPECT_EQ(lcd[i], u8(i * 7)) << i;
}

TEST_F(TatSc, SleepIsRefusedByWhatIsPending) {
  auto Sleep = [](u8 sc, u8 dsp) {
    return Cat({Be16(0x6F20), Be16(2), {sc, dsp}, Bytes(14, 0)});
  };
  struct Case {
    u8 source;   // raised and held off (0xFF: none)
    u32 veto;    // sleep-veto bits
    u8 result;
  };
  // The first three cases have a pending interrupt source, the next two a veto bit, and each gives
  // its own refusal number. The last has neither and is the only one to return 0.
  const Case k_Cases[] = {{3, 0, 19}, {0, 0, 17}, {11, 0, 22}, {0xFF, 1u << 4, 32}, {0xFF, 1u << 6, 25},
                          {0xFF, 0, 0}};
  for (const Case& c : k_Cases) {
    // Each case starts with nothing pending from the one before and with its own veto bits.
    hostbus_Write16(DIN_REG_ICU_PENDING_CLEAR, 0);
    v_dpw_SleepBitField = c.veto;
    if (c.source != 0xFF) {
      // The line is disabled before it is raised, so it stays pending and is not served before the
      // command looks at it.
      hostcpu_EnableLine(c.source, false);
      hostcpu_RaiseLine(c.source);
    }
    EXPECT_EQ(Error(Sleep(9, 9)), c.result) << int(c.source);
    // The family's veto is back.
    EXPECT_TRUE(v_dpw_SleepBitField & (1u << 20));
  }
}

TEST_F(TatSc, ProcessSubstitutionIsUndoneAndUnknownProcessesRefused) {
  const t_ProcessTaskSpecification vl_Sap = s_ProcessImplementationTable[PROCESS_SAP];
  const t_ProcessTaskSpecification vl_Fax = s_ProcessImplementationTable[PROCESS_FAX];
  // An empty table entry makes FAX unknown for one command; the saved entry goes back right after
  // it.
  s_ProcessImplementationTable[PROCESS_FAX] = {};  // a process the system does not have
  EXPECT_EQ(Error(Cat({Be16(0x6F70), Be16(PROCESS_SAP), Be16(PROCESS_FAX)})), 1);
  s_ProcessImplementationTable[PROCESS_FAX] = vl_Fax;
  EXPECT_EQ(Error(Cat({Be16(0x6F70), Be16(PROCESS_SAP), Be16(0x1FF)})), 1);
  EXPECT_EQ(Error(Cat({Be16(0x6F70), Be16(PROCESS_SAP), Be16(PROCESS_HSMC)})), 0);
  EXPECT_EQ(s_ProcessImplementationTable[PROCESS_SAP].v_ProcessNumberInTask, 2);
  // A second substitution without an undo in between. The undo that follows brings back SAP's own
  // entry and not that of HSMC, so the entry from before the first substitution is the one kept.
  EXPECT_EQ(Error(Cat({Be16(0x6F70), Be16(PROCESS_SAP), Be16(PROCESS_MIS)})), 0);
  EXPECT_EQ(Error(Cat({Be16(0x6F80), Be16(PROCESS_SAP)})), 0);
  EXPECT_EQ(s_ProcessImplementationTable[PROCESS_SAP].v_ProcessNumberInTask, vl_Sap.v_ProcessNumberInTask);
  EXPECT_EQ(Error(Cat({Be16(0x6F80), Be16(0x1FF)})), 1);
}

// The factory-test frame routine comes with the DSP transfer of its
// commands, which layer 1's routine made in its place.
TEST_F(TatSc, FrameRoutineOfFactoryTestSendsItsDspCommands) {
  // Must be null beforehand, otherwise the check below could not show that the command set it.
  ASSERT_EQ(p_tatrf_SendDspCommands, nullptr);
  EXPECT_EQ(Error(Cat({Be16(0x6F98), {84}})), 0);
  EXPECT_EQ(p_din_AddressFrameInt, tat1_06Idle);
  EXPECT_EQ(p_tatrf_SendDspCommands, DSP0_3Send);
  // The same command with 19 brings back layer 1's own frame routine.
  EXPECT_EQ(Error(Cat({Be16(0x6F98), {19}})), 0);
  EXPECT_EQ(p_din_AddressFrameInt, l1s58_9TdmaInterrupt);
}

TEST_F(TatSc, ClockIntegerAndVersionCommands) {
  // 3 is refused with error 2, while 1 is accepted and shows in the chip register read below.
  EXPECT_EQ(Error(Cat({Be16(0x6F88), {3}})), 2);
  EXPECT_EQ(Error(Cat({Be16(0x6F88), {1}})), 0);
  EXPECT_EQ(hostbus_Read16(0xFFFF9504), 0x28D0);
  const Rec r = Ask(Be16(0x8050));
  ASSERT_EQ(r.msg.size(), TATSC_CUST_VERSION_LENGTH);
  // The version text starts at offset 9, right behind the error byte at offset 8.
  EXPECT_EQ(Bytes(r.msg.begin() + 9, r.msg.begin() + 20), Bytes(a_tatsc_CustMmiVersion, a_tatsc_CustMmiVersion + 11));
}

TEST_F(TatSc, I2cWritesWhatTheMessageHoldsAndAnswersWhatItReads) {
  // A write longer than its message, an unknown mode, a read beyond 256.
  EXPECT_EQ(Error(Cat({Be16(0x6FD0), Be16(4), {0x40, 0}, {0, 0, 1, 2}})), 1);
  EXPECT_EQ(Error(Cat({Be16(0x6FD0), Be16(1), {0x40, 2}})), 2);
  EXPECT_EQ(Error(Cat({Be16(0x6FD0), Be16(257), {0x40, 1}})), 1);
  Rec r = Ask(Cat({Be16(0x6FD0), Be16(3), {0x40, 0}, {0, 0, 7, 8, 9}}));
  EXPECT_EQ(r.msg.size(), TATTOP_ANSWER_LENGTH);
  EXPECT_EQ(r.msg[TATTOP_ERROR], 0);
  EXPECT_EQ(g_I2cBytes, (Bytes{7, 8, 9}));
  r = Ask(Cat({Be16(0x6FD0), Be16(3), {0x40, 1}}));
  // 12 bytes of header and status plus the 3 bytes read; the data begins at offset 12.
  ASSERT_EQ(r.msg.size(), 15u);
  EXPECT_EQ(r.msg[TATTOP_ERROR], 0);
  EXPECT_EQ(Bytes(r.msg.begin() + 12, r.msg.end()), (Bytes{0xA0, 0xA1, 0xA2}));
  EXPECT_EQ(s_tatsc_ressources, 0u);
}

TEST_F(TatSc, UartLoopAnswersItsTransmitterAndTimesOutToThePc) {
  u8 al_Frame[TATSC_UART_FRAME_LENGTH];
  tatsc_UartTestFrame(al_Frame);
  EXPECT_EQ(Bytes(al_Frame, al_Frame + 4), (Bytes{0xAA, 3, 0, 12}));
  u8 vl_Sum = 0;
  // The sum leaves out the leading 0xAA. The last bytes are chosen so that the rest adds up to 0
  // modulo 256.
  for (u8 i = 1; i < TATSC_UART_FRAME_LENGTH; ++i) vl_Sum = u8(vl_Sum + al_Frame[i]);
  EXPECT_EQ(vl_Sum, 0);
  // A frame that no test waits for ends nothing.
  got.clear();
  // TAT itself is the sender, as when the receive side reports a frame. No loop is running, so the
  // message is dropped without an answer.
  Send(TAT_SC_REQ, Be16(0x6FB8), PROCESS_TAT);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(Error(Be16(0x6FB0)), 0);
  // Bit 0x10 of this UART register is set while the loop runs and must be clear again once the
  // frame has ended it.
  EXPECT_EQ(hostbus_Read8(0xFFFF9107) & 0x10, 0x10);
  got.clear();
  Send(TAT_SC_REQ, Be16(0x6FB8), PROCESS_TAT);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, 0x6FB8);
  EXPECT_EQ(got[0].msg[TATTOP_ERROR], 0);
  EXPECT_EQ(hostbus_Read8(0xFFFF9107) & 0x10, 0);
  // No frame comes back: 21 to the PC after 326 ticks.
  EXPECT_EQ(Error(Be16(0x6FB0)), 0);
  got.clear();
  // The full count passes without an answer; the one-shot timer expires one tick later.
  Tick(TATSC_UART_TIMEOUT_TICKS);
  EXPECT_TRUE(got.empty());
  Tick(1);
  rtktest_RunFor(1'000'000);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, 0x6FB8);
  EXPECT_EQ(got[0].to, PROCESS_MIS);
  EXPECT_EQ(got[0].msg[TATTOP_ERROR], TAT_ERR_TIMEOUT);
}

TEST_F(TatSc, SimTestRestartsTheCardAndReportsTheSession) {
  for (u8 ok : {1, 0}) {
    g_SessionOk = ok;
    got.clear();
    Send(TAT_SIM_REQ, Be16(0x6E00));
    // Only the message to HSMC goes out at first. The session request has to wait for the timer.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, 0x1200);
    EXPECT_EQ(got[0].to, PROCESS_HSMC);
    Tick(TATSIM_TIMER_TICKS + 1);
    rtktest_RunFor(1'000'000);
    // In order: the message to HSMC, the session request and the answer to the PC. The
    // confirmation goes to TAT and so is not recorded.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].op, MOBI_SAP_SIM_SESSION_REQ);
    EXPECT_EQ(got[2].op, 0x6E00);
    EXPECT_EQ(got[2].to, PROCESS_MIS);
    // The sense is reversed: a session flag of 1 becomes error 0, and a flag of 0 becomes error 1.
    EXPECT_EQ(got[2].msg[TATTOP_ERROR], ok ? 0 : 1);
    // Back in the active state after success and failure alike, which is what lets the second pass
    // of the loop start.
    EXPECT_EQ(l3proctest::StateOf(PROCESS_TAT), s_tat_ON);
  }
  got.clear();
  din3_GdClearReports();
  // The next code after 0x6E00 belongs to no SIM command, so it gets the unknown event and a
  // report.
  Send(TAT_SIM_REQ, Be16(0x6E08));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, TAT_UNKNOWN_EVENT_IND);
  EXPECT_TRUE(l3proctest::HasGd(TATSIM_GD_HANDLER));
}

}  // namespace
