/*
 * Runs the interrupt, DMA, UART and clock drivers against simulated hardware and checks what
 * arrives in the registers, on the line and in the callbacks. Bytes and errors are fed in through
 * the hostuart calls, and simulated time has to be advanced, usually with chars(), before
 * interrupts complete a request. The callbacks append to global vectors that the fixture empties
 * before each test. The driver keeps pointers to the requests, which are locals of the tests, so
 * they must outlive their transfers.
 */
#include "kid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bustest.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "rtktest.h"

namespace {

constexpr u32 U0 = HOSTUART_UART0_BASE;
constexpr u32 U1 = HOSTUART_UART1_BASE;

std::vector<t_IORB*> g_Done;
// Copied at callback time, because the driver may set keStatus again afterwards, to BUSY for a
// restarted request.
std::vector<u16> g_DoneStatus;
std::vector<t_kidError> g_Errors;

t_kidError whenDone(t_IORB* p) {
  g_Done.push_back(p);
  g_DoneStatus.push_back(p->keStatus);
  return KIDERR_OK;
}
// The checks on type and number prove that UART2_00Init stored kdt and kdn in the entry, since the
// handlers pass those two on.
t_kidError onError(u16 type, u16 number, t_kidError e) {
  EXPECT_EQ(type, UART);
  EXPECT_EQ(number, 1);
  g_Errors.push_back(e);
  return KIDERR_OK;
}

u8 g_Big[3000];
u8 g_In[64];
u8 g_In2[64];

class Kid : public RtkTest {
 protected:
  // Order matters: the simulated bus must be attached before the drivers touch registers, and
  // ICU2_00Init must come before UART2_00Init and the ioctl calls, as it empties the routing table
  // they fill.
  void SetUp() override {
    RtkTest::SetUp();
    hostuart_Reset();
    hostuart_AttachCpu();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus());
    g_Done.clear();
    g_DoneStatus.clear();
    g_Errors.clear();
    ASSERT_EQ(ICU2_00Init(ICU, 0, 0, nullptr), KIDERR_OK);
    ASSERT_EQ(DMAU2_00Init(DMAU, 0, 0, nullptr), KIDERR_OK);
    ASSERT_EQ(UART2_00Init(UART, 1, 0, &kKidTraceUart_8N1), KIDERR_OK);
    ASSERT_EQ(UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, 3), KIDERR_OK);
    ICU2_04Ioctl(ICU, 0, 5, UART1_03IST_STAT);
    ICU2_04Ioctl(ICU, 1, 5, DMAU1_01DST_RX);
    ICU2_04Ioctl(ICU, 2, 5, DMAU1_02DST_TX);
    ICU2_04Ioctl(ICU, 0, 6, onError);
    ICU2_04Ioctl(ICU, 1, 6, onError);
    ICU2_04Ioctl(ICU, 2, 6, onError);
    // The UART1 wrappers hand these sources to the routing.
    rtktest_SetInterrupt(5, 3, [] { ICU1_16ExecuteIST(0); });
    rtktest_SetInterrupt(23, 3, [] { ICU1_16ExecuteIST(1); });
    rtktest_SetInterrupt(22, 3, [] { ICU1_16ExecuteIST(2); });
  }
  void TearDown() override { hostuart_Reset(); }
  // ssCount, pucDataWork and the queue link stay zero here; UART2_02Read and UART2_03Write set
  // them through ICU1_17PrepareIORB.
  static t_IORB iorb(u8* data, s16 len, u8 mode = 0) {
    t_IORB p{};
    p.pucDataStart = data;
    p.ssLen = len;
    p.pfnWhenDone = whenDone;
    p.ucMode = mode;
    return p;
  }
  // The extra 1000 leaves time for the interrupt after the last character before the test looks at
  // the result.
  static void chars(u32 n) { rtktest_RunFor(n * hostuart_CharTimeNs(1) + 1000); }
};

TEST_F(Kid, SpeedTableRowsAndEveryValidRowGivesItsSpeed) {
  struct {
    u8 index;
    u16 reload, fraction;
  } const rows[] = {{0, 0xFFFF, 12}, {1, 0xFFFD, 8}, {3, 0xFFF2, 2}, {8, 0xFF57, 4}, {11, 0xFAB6, 3}};
  for (const auto& r : rows) {
    EXPECT_EQ(__U_BDTAB[r.index * KID_ROW + 1], r.reload) << int(r.index);
    EXPECT_EQ(__U_BDTAB[r.index * KID_ROW + 2], r.fraction) << int(r.index);
  }
  static const u32 speeds[KID_SPEEDS] = {921600, 460800, 230400, 115200, 57600, 38400,
                                         19200,  14400,  9600,   4800,   2400,  1200};
  // Tries 4 x 4 x 12 = 192 combinations. Bits 0 and 1 of the clock register choose the table
  // group, bits 4 and 5 hold UART1's prescaler.
  for (u16 opclk = 0; opclk < 4; ++opclk) {
    for (u16 prescaler = 0; prescaler < 4; ++prescaler) {
      hostuart_Write16(HOSTUART_CGUC, static_cast<u16>(opclk | prescaler << 4));
      for (u16 i = 0; i < KID_SPEEDS; ++i) {
        const t_kidError r = UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, i);
        // Some clocks cannot give some speeds; the only refusal allowed is KIDERR_OUT_OF_RANGE.
        if (r != KIDERR_OK) {
          EXPECT_EQ(r, KIDERR_OUT_OF_RANGE);
          continue;
        }
        // A character is ten bits on the line, so 10e9 divided by its time in nanoseconds is the
        // baud rate: 1 ms gives 10000.
        const double actual = 10e9 / static_cast<double>(hostuart_CharTimeNs(1));
        EXPECT_NEAR(actual / speeds[i], 1.0, 0.03) << opclk << " " << prescaler << " " << i;
      }
    }
  }
}

TEST_F(Kid, SpeedSettingEdges) {
  EXPECT_EQ(UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, 11), KIDERR_OK);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x0E) << 8 | hostuart_Peek8(U1 + 0x0F), 0xFAB6);
  // 0x32 is fraction 3 in the high nibble and the generator's on bit, 0x02, in the low one.
  EXPECT_EQ(hostuart_Peek8(U1 + 0x0B), 0x32);
  EXPECT_NEAR(10e9 / static_cast<double>(hostuart_CharTimeNs(1)), 1200.0, 1.0);
  // Index 12 is the first one past the table. The ioctl has switched the generator off by then, so
  // the checks below also show that it comes back on.
  EXPECT_EQ(UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, 12), KIDERR_OUT_OF_RANGE);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x0E) << 8 | hostuart_Peek8(U1 + 0x0F), 0xFAB6);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x0B), 0x32);  // generator on, old values
  EXPECT_EQ(UART2_04Ioctl(UART, 2, KID_UART_SET_SPEED, 3), KIDERR_NO_SUCH_DEVICE);
  EXPECT_EQ(UART2_04Ioctl(UART, 1, 88, 3), KIDERR_INVALID_ARGUMENTS);
  // UART0 at prescaler 0 uses table 1 (13 MHz): 115200 -> 7 + 1/16.
  EXPECT_EQ(UART2_04Ioctl(UART, 0, KID_UART_SET_SPEED, 3), KIDERR_OK);
  // 0xF9 is the low byte of -7: the reload register holds the negative divider.
  EXPECT_EQ(hostuart_Peek8(U0 + 0x0F), 0xF9);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x0B) >> 4, 1);
  // A speed the clock cannot give, and tables past the last group.
  EXPECT_EQ(UART1_01SetSpeed(0, 0, 1), KIDERR_OUT_OF_RANGE);
  // Group 3 is the last: its table 4 still fits, tables 5 and 6 end beyond the array, and 7 fails
  // the range check on the table number itself.
  hostuart_Write16(HOSTUART_CGUC, 3);
  EXPECT_EQ(UART1_01SetSpeed(1, 11, 4), KIDERR_OK);
  EXPECT_EQ(UART1_01SetSpeed(1, 11, 5), KIDERR_OUT_OF_RANGE);
  EXPECT_EQ(UART1_01SetSpeed(1, 11, 6), KIDERR_OUT_OF_RANGE);
  EXPECT_EQ(UART1_01SetSpeed(1, 11, 7), KIDERR_OUT_OF_RANGE);
  hostuart_Write16(HOSTUART_CGUC, 0);
  EXPECT_EQ(UART1_01SetSpeed(1, 11, 5), KIDERR_OK);  // group 0, table 5 = next group's first
}

TEST_F(Kid, ClockFieldsByCode) {
  struct {
    u16 code;
    u32 value;
    u16 cguc;
  } const cases[] = {{3, 5, 0xA000}, {5, 3, 0x1800}, {7, 2, 0x0020}, {9, 1, 0x0004}, {11, 3, 0x0003}};
  for (const auto& c : cases) {
    hostuart_Write16(HOSTUART_CGUC, 0);
    // The extra 0xF0 must be masked away: 0xF5 << 13 cut to the three-bit field leaves 0xA000.
    EXPECT_EQ(CGU2_04Ioctl(CGU, 0, c.code, c.value | 0xF0u), KIDERR_OK);
    EXPECT_EQ(hostuart_Peek16(HOSTUART_CGUC), c.cguc) << c.code;
    u32 out = 0;
    // The even code after each write code reads the same field back, shifted down to bit 0.
    EXPECT_EQ(CGU2_04Ioctl(CGU, 0, static_cast<u16>(c.code + 1), &out), KIDERR_OK);
    EXPECT_EQ(out, c.value);
  }
  EXPECT_EQ(CGU2_04Ioctl(CGU, 0, 1, 0x1234u), KIDERR_OK);
  u32 out = 0;
  CGU2_04Ioctl(CGU, 0, 2, &out);
  EXPECT_EQ(out, 0x1234u);
  EXPECT_EQ(CGU2_04Ioctl(CGU, 0, 0, 0), KIDERR_INVALID_ARGUMENTS);
  EXPECT_EQ(CGU2_04Ioctl(CGU, 0, 13, 0), KIDERR_INVALID_ARGUMENTS);
  EXPECT_EQ(CGU2_04Ioctl(CGU, 0, 2, static_cast<u32*>(nullptr)), KIDERR_INVALID_ARGUMENTS);
}

TEST_F(Kid, InterruptControllerIoctl) {
  u32 v = 0;
  EXPECT_EQ(ICU2_04Ioctl(ICU, 0, 1, 5), KIDERR_OK);
  ICU2_04Ioctl(ICU, 0, 3, &v);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(hostcpu_GetLevel(), 5);
  ICU2_04Ioctl(ICU, 0, 2, 0);
  EXPECT_EQ(ICU2_04Ioctl(ICU, 9, 9, 6), KIDERR_OK);  // source 9 and its DMA line 25
  EXPECT_EQ(hostcpu_LineLevel(9), 6);
  EXPECT_EQ(hostcpu_LineLevel(25), 6);
  ICU2_04Ioctl(ICU, 9, 10, &v);
  EXPECT_EQ(v, 6u);
  EXPECT_EQ(ICU2_04Ioctl(ICU, 10, 7, static_cast<u32>(FAST_INTERRUPT)), KIDERR_OK);
  EXPECT_TRUE(hostcpu_LineEnabled(10));
  EXPECT_TRUE(hostcpu_LineIsFiq(26));
  ICU2_04Ioctl(ICU, 10, 11, &v);
  EXPECT_EQ(v, static_cast<u32>(FAST_INTERRUPT));
  ICU2_04Ioctl(ICU, 10, 7, static_cast<u32>(STD_INTERRUPT));
  EXPECT_FALSE(hostcpu_LineIsFiq(10));
  hostcpu_RaiseLine(10);
  // With both interrupt kinds masked the request stays pending, so the checks can see code 8 drop
  // it.
  hostcpu_SetStatus(HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  hostcpu_RaiseLine(10);
  EXPECT_EQ(ICU2_04Ioctl(ICU, 10, 8, 0), KIDERR_OK);
  EXPECT_FALSE(hostcpu_LineEnabled(10));
  EXPECT_FALSE(hostcpu_LinePending(10));
  hostcpu_SetStatus(0);
  // A null routine disables the routing entry's own source (UART1 status).
  ICU2_04Ioctl(ICU, 0, 7, 1);
  EXPECT_TRUE(hostcpu_LineEnabled(5));
  EXPECT_TRUE(hostcpu_LineEnabled(0));
  EXPECT_EQ(ICU2_04Ioctl(ICU, 0, 5, static_cast<t_kidIST>(nullptr)), KIDERR_OK);
  EXPECT_FALSE(hostcpu_LineEnabled(5));
  EXPECT_TRUE(hostcpu_LineEnabled(0));
  for (u16 code : {0, 12, 40}) EXPECT_EQ(ICU2_04Ioctl(ICU, 0, code, 0), KIDERR_INVALID_ARGUMENTS);
  EXPECT_EQ(ICU2_04Ioctl(ICU, 3, 5, UART1_03IST_STAT), KIDERR_INVALID_ARGUMENTS);
  EXPECT_EQ(ICU2_04Ioctl(ICU, 16, 7, 1), KIDERR_INVALID_ARGUMENTS);
  EXPECT_EQ(ICU2_04Ioctl(ICU, 0x12, 6, onError), KIDERR_OK);  // bit 4 ignored
  EXPECT_EQ(ICU1_02GiveRoutingEntry(0x12), &atICU_RoutingTable[2]);
  EXPECT_EQ(DMAU2_00Init(DMAU, 6, 0, nullptr), KIDERR_NO_SUCH_DEVICE);
}

TEST_F(Kid, TypeRegisterSetBitIsStandard) {
  kid_HwWrite16(0xFFFF812A, 0x77FD);  // the chip's reset value
  // 0x77FD has bits 1, 11 and 15 clear, and a clear bit means fast.
  for (u8 s = 0; s < 16; ++s) EXPECT_EQ(hostcpu_LineIsFiq(s), s == 1 || s == 11 || s == 15) << int(s);
  EXPECT_TRUE(hostcpu_LineIsFiq(27));  // shares source 11's fields
  EXPECT_EQ(kid_HwRead16(0xFFFF812A), 0x77FD);
  EXPECT_EQ(ICU1_18GetInterruptType(11), FAST_INTERRUPT);
  EXPECT_EQ(ICU1_18GetInterruptType(10), STD_INTERRUPT);
}

TEST_F(Kid, InitWithImageQuietsTheController) {
  hostcpu_RaiseLine(3);
  // Each hex digit is one source's level, lowest digit first: 0x0567 gives sources 4 to 7 the
  // levels 7, 6, 5 and 0.
  const t_kidIcuImage image = {{0x1234, 0x0567, 0x0001, 0x7000}, 2};
  ICU2_00Init(ICU, 0, 1, &image);
  for (u8 s = 0; s < 16; ++s) {
    EXPECT_FALSE(hostcpu_LineEnabled(s));
    EXPECT_FALSE(hostcpu_LineIsFiq(s));  // all standard
  }
  EXPECT_FALSE(hostcpu_LinePending(3));
  EXPECT_EQ(hostcpu_LineLevel(1), 3);
  EXPECT_EQ(hostcpu_LineLevel(6), 5);
  EXPECT_EQ(hostcpu_LineLevel(22), 5);
  EXPECT_EQ(hostcpu_LineLevel(15), 7);
  EXPECT_EQ(hostcpu_GetLevel(), 2);
  EXPECT_EQ(atICU_RoutingTable[1].pfnIST, nullptr);
  EXPECT_EQ(atICU_RoutingTable[1].pfnOnError(UART, 1, KIDERR_OK), KIDERR_ABORT);
}

TEST_F(Kid, LongWriteGoesOutInChunksWithOneCompletion) {
  for (size_t i = 0; i < sizeof g_Big; ++i) g_Big[i] = static_cast<u8>(i * 7);
  t_IORB w = iorb(g_Big, 2500);
  EXPECT_EQ(UART2_03Write(UART, 1, &w), KIDERR_OK);
  EXPECT_EQ(ICU1_21CheckWriteIORBState(2), KIDERR_BUSY);
  // After 1024 characters the first chunk is out: the handler has lowered ssCount and started the
  // next, without a callback.
  chars(1024);
  EXPECT_TRUE(g_Done.empty());
  EXPECT_EQ(w.ssCount, 2500 - 1024);
  chars(2500 - 1024);
  ASSERT_EQ(g_Done.size(), 1u);
  EXPECT_EQ(g_DoneStatus[0], KIDERR_OK);
  const std::vector<u8> out = hostuart_TestTake(1);
  EXPECT_EQ(out, std::vector<u8>(g_Big, g_Big + 2500));
  EXPECT_EQ(ICU1_21CheckWriteIORBState(2), KIDERR_NOT_INITIALIZED);
  EXPECT_EQ(atICU_RoutingTable[2].piorbWriteLiC, nullptr);
}

TEST_F(Kid, QueuedWritesAndReadsStartFromTheCompletion) {
  static u8 a[] = "first", b[] = "second";
  t_IORB w1 = iorb(a, 5), w2 = iorb(b, 6);
  UART2_03Write(UART, 1, &w1);
  UART2_03Write(UART, 1, &w2);
  EXPECT_EQ(w2.keStatus, KIDERR_IDLE);
  chars(12);
  EXPECT_EQ(g_Done, (std::vector<t_IORB*>{&w1, &w2}));
  const std::vector<u8> out = hostuart_TestTake(1);
  EXPECT_EQ(std::string(out.begin(), out.end()), "firstsecond");

  g_Done.clear();
  t_IORB r1 = iorb(g_In, 3), r2 = iorb(g_In2, 4);
  EXPECT_EQ(UART2_02Read(UART, 1, &r1), KIDERR_OK);
  EXPECT_EQ(UART2_02Read(UART, 1, &r2), KIDERR_OK);
  EXPECT_EQ(ICU1_20CheckReadIORBState(1), KIDERR_BUSY);
  hostuart_TestSend(1, "abcdefg");
  chars(8);
  EXPECT_EQ(g_Done, (std::vector<t_IORB*>{&r1, &r2}));
  EXPECT_EQ(std::string(g_In, g_In + 3), "abc");
  EXPECT_EQ(std::string(g_In2, g_In2 + 4), "defg");
  EXPECT_EQ(ICU1_20CheckReadIORBState(1), KIDERR_NOT_INITIALIZED);
}

TEST_F(Kid, RestartingAndChainedRequests) {
  t_IORB r = iorb(g_In, 2, KID_IORB_RESTART);
  UART2_02Read(UART, 1, &r);
  hostuart_TestSend(1, "112233");
  // Six characters into a two-byte buffer make three completions, each overwriting the last, so
  // "33" remains.
  chars(7);
  EXPECT_EQ(g_Done.size(), 3u);
  EXPECT_EQ(ICU1_20CheckReadIORBState(1), KIDERR_BUSY);  // waits again
  EXPECT_EQ(std::string(g_In, g_In + 2), "33");

  // A circular chain of two: header then body, for ever.
  ICU2_00Init(ICU, 0, 0, nullptr);
  // The table was just emptied, and with it the restarting read, so the device data and the
  // receive routine must be entered again.
  UART2_00Init(UART, 1, 0, nullptr);
  ICU2_04Ioctl(ICU, 1, 5, DMAU1_01DST_RX);
  // Offset 0x32 is dmcon of unit 3 (3 * 0x10 + 2). Writing 0 stops the receive that is still armed
  // from the restarting request.
  hostuart_Write16(HOSTUART_DMA_BASE + 0x32, 0);
  g_Done.clear();
  t_IORB h = iorb(g_In, 1), m = iorb(g_In2, 2);
  h.ptIorbChain = &m;
  m.ptIorbChain = &h;
  h.pfnWhenDone = nullptr;  // gets the default
  UART2_02Read(UART, 1, &h);
  EXPECT_EQ(h.pfnWhenDone, ICU1_06Default_WhenDone);
  hostuart_TestSend(1, "HmmHnn");
  chars(7);
  // Two rounds of one and two bytes; h has the default callback, which records nothing, so only m
  // shows up.
  EXPECT_EQ(g_Done, (std::vector<t_IORB*>{&m, &m}));
  EXPECT_EQ(std::string(g_In2, g_In2 + 2), "nn");
  EXPECT_EQ(atICU_RoutingTable[1].piorbRead, &h);
}

TEST_F(Kid, ErrorsReachTheErrorCallback) {
  // Status: one report per interrupt, overrun before parity before framing.
  hostuart_Write8(U1 + 0x02, 0x18);
  hostuart_TestSendWithError(1, 0, 5);
  chars(1);
  // Reading usbuf takes the character; otherwise the next one would also cause an overrun.
  hostuart_Read8(U1 + 0x13);
  hostuart_TestSendWithError(1, 0, 7);
  chars(1);
  hostuart_Read8(U1 + 0x13);
  hostuart_TestSend(1, "x");
  hostuart_TestSendWithError(1, 0, 7);  // arrives while x is not taken
  chars(2);
  EXPECT_EQ(g_Errors, (std::vector<t_kidError>{KIDERR_ARBITRATION, KIDERR_FRAME_SEQUENCE, KIDERR_OVERFLOW}));
  EXPECT_EQ(hostuart_Peek8(U1 + 0x02) & 0xE0, 0);

  // Receive DMA without a request, then a DMA error.
  g_Errors.clear();
  // No read is queued, so the missing IORB is reported and the error flag is not looked at.
  hostuart_TestDmaError(3);
  rtktest_RunFor(1000);
  EXPECT_EQ(g_Errors, std::vector<t_kidError>{KIDERR_NOT_INITIALIZED});
  t_IORB r = iorb(g_In, 8);
  UART2_02Read(UART, 1, &r);
  hostuart_TestDmaError(3);
  rtktest_RunFor(1000);
  EXPECT_EQ(g_Errors.back(), KIDERR_ABORTED);
  EXPECT_EQ(r.keStatus, KIDERR_ABORTED);
  EXPECT_EQ(hostuart_Peek16(HOSTUART_DMA_BASE + 0x32) & 0x000F, 0);
  // Bad requests are refused before they are queued.
  t_IORB bad = iorb(g_In, -1);
  EXPECT_EQ(UART2_03Write(UART, 1, &bad), KIDERR_INVALID_ARGUMENTS);
  EXPECT_EQ(UART2_03Write(UART, 1, nullptr), KIDERR_INVALID_ARGUMENTS);
  EXPECT_EQ(UART2_02Read(UART, 0, &r), KIDERR_NO_SUCH_DEVICE);  // UART0 is not routed
}

TEST_F(Kid, PolledOutputWaitsForEachByte) {
  const u64 t0 = hostcpu_Now();
  hostcpu_SetStatus(HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);  // as in a crash dump
  for (u8 c : std::string("dump")) UART1_putc(c);
  hostcpu_SetStatus(0);
  const std::vector<u8> out = hostuart_TestTake(1);
  EXPECT_EQ(std::string(out.begin(), out.end()), "dump");
  // UART1_putc returns only after its byte is sent, so four bytes take at least four character
  // times.
  EXPECT_GE(hostcpu_Now() - t0, 4 * hostuart_CharTimeNs(1));
  EXPECT_EQ(hostuart_Peek8(U1 + 0x03) & 0x02, 0);
  // SetUp initialises only UART1, so UART0 gets its speed and uscon1 here.
  UART2_04Ioctl(UART, 0, KID_UART_SET_SPEED, 3);
  hostuart_Write8(U0 + 0x03, 0x40);
  UART0_putc('!');
  EXPECT_EQ(hostuart_TestTake(0), std::vector<u8>{'!'});
}

}  // namespace
