/*
 * Exercises a driver for two UARTs against simulated UART, DMA and interrupt hardware, checking
 * registers, buffers, interrupt slots, callbacks and defense reports. Opening and closing go
 * through a new task each time, because they take a semaphore; reads and writes are called
 * straight from the test body. Interrupt and DMA transfers then progress while chars() runs
 * simulated time forward. Driver callbacks append short names to g_Events, so a test checks which
 * of them came and in what order. SetUp has to put the shared driver flags, the event list and the
 * report log back first, since several tests end with a UART still open.
 */
#include "duart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "kid.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

// Tests add register offsets to these bases: U1 + 0x0E and U1 + 0x0F, for example, are the high
// and low byte of the UART1 reload value.
constexpr u32 U0 = HOSTUART_UART0_BASE;
constexpr u32 U1 = HOSTUART_UART1_BASE;
constexpr u32 DMA = HOSTUART_DMA_BASE;

alignas(1024) u8 g_Ring[1024];
// Twice the size of the 256-byte ring it serves: offset 128 gives a misaligned ring that must be
// refused, offset 256 an aligned one that still ends exactly at the end of the array.
alignas(256) u8 g_Ring256[512];
u8 g_Out[3000];
u8 g_In[1100];

// Callbacks have no arguments and no result, so this list is the way they reach the test. It grows
// until a test clears it, and later comparisons must include the earlier entries.
std::vector<std::string> g_Events;
u8 g_NextTask;  // task of the next open or close
void note(const char* e) { g_Events.emplace_back(e); }
void cbTx0() { note("tx0"); }
void cbTx1() { note("tx1"); }
void cbRxIrq0() { note("rxirq0"); }
void cbRxFiq0() { note("rxfiq0"); }
void cbRxIrq1() { note("rxirq1"); }
void cbMatch0() { note("match0"); }
void cbMatch1() { note("match1"); }
void cbAlt() { note("alt"); }
void cbError() { note("error"); }

// What the interrupt wrappers do: call the slot of the kind the line has.
void wrap(u8 line, t_din_Routine* irq, t_din_Routine* fiq) {
  // The slot is read when the interrupt arrives, not when it is wired, so handlers that open and
  // close swap in later take effect without wiring again. Without a fiq slot the irq slot serves
  // both kinds, and an empty slot is skipped.
  rtktest_SetInterrupt(line, 1, [=] {
    t_din_Routine r = hostcpu_LineIsFiq(line) && fiq ? *fiq : *irq;
    if (r) r();
  });
}

u32 gdCount(u32 code, u8 level) {
  u32 n = 0;
  // The report counter can run past the log, so the index is held below the log size as well;
  // reports beyond it are not counted.
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Code == code && r.v_Level == level) ++n;
  }
  return n;
}

// Fixture that wires both UARTs to the simulated processor and offers ready configurations plus
// open and close helpers for the tests.
class Duart : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    hostuart_Reset();
    hostuart_AttachCpu();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus());
    ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
    ASSERT_EQ(RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1), RTK_OK);
    din3_GdClearReports();
    g_Events.clear();
    g_NextTask = 10;
    // These driver globals outlive a test. A UART left marked as taken would make the next open
    // return null, and a defense flag left set would make framing errors on UART1 audible.
    v_UartAvailable[0] = v_UartAvailable[1] = true;
    v_dua_U1FEDefenseActivated = false;
    wrap(8, &p_din_Uart0StatInt, nullptr);
    wrap(9, &p_din_TxUart0Int, nullptr);
    wrap(10, &p_din_RxUart0Int, &p_din_FIQ_RxUart0Int);
    wrap(25, &p_din_TxUart0DmaInt, nullptr);
    wrap(26, &p_din_RxUart0DmaInt, &p_din_FIQ_RxUart0DmaInt);
    wrap(5, &p_din_Uart1StatInt, nullptr);
    wrap(6, &p_din_TxUart1Int, nullptr);
    wrap(7, &p_din_AddressUART1RXInt, &p_din_FIQ_RxUart1Int);
    wrap(22, &p_din_TxUart1DmaInt, nullptr);
    wrap(23, &p_din_RxUart1DmaInt, &p_din_FIQ_RxUart1DmaInt);
  }
  void TearDown() override { hostuart_Reset(); }

  // 8N1, 115200, linear DMA both ways, no flow control.
  static t_duart_configuration config(t_duart_UartID id) {
    t_duart_configuration c{};
    c.v_UartID = id;
    c.v_UartConfig = {false, DataBits8, None, One};
    c.v_Speed = 115200;
    c.v_MatchConfig = {0xAA, cbMatch0, cbMatch1};
    c.v_AltMatchConfig = {0x7E, cbAlt};
    c.v_RxMode.v_Mode = DMA_Linear;
    c.v_RxMode.v_RxModeParameter.v_CallBacks = {cbRxFiq0, cbRxIrq0, nullptr, cbRxIrq1};
    c.v_TxMode = {DMA_Linear, cbTx0, cbTx1};
    c.v_FlowControlConfig = {NoFlowControl, 0};
    c.v_ErrorConfig = {true, true, cbError};
    c.v_IO_Config = {0, 0};
    c.v_IT_Stat = {1, 1};
    c.v_IT_Rx = {1, 4};
    c.v_IT_Tx = {1, 1};
    return c;
  }
  static t_duart_configuration ring(t_duart_UartID id, u8* buffer, t_duart_BufferSize size) {
    t_duart_configuration c = config(id);
    c.v_RxMode.v_Mode = DMA_Ring;
    c.v_RxMode.v_RxModeParameter.v_Ring = {size, buffer};
    return c;
  }
  // Open and close run in a task (semaphore 51).
  static u8 task() { return g_NextTask++; }
  // The new task works on references to s and c, so it must finish the open before the spawn
  // returns; a refused open leaves null. Where the opener has to wait for the semaphore, a test
  // spawns its own task with variables that live long enough.
  static t_duart_services* open(const t_duart_configuration& c) {
    t_duart_services* s = nullptr;
    const u8 id = task();
    rtktest_SpawnTask(id, static_cast<u8>(100 + id), [&] { s = dua1Init_1Open(&c); });
    return s;
  }
  static void close(t_duart_services* s) {
    const u8 id = task();
    rtktest_SpawnTask(id, static_cast<u8>(100 + id), [=] { dua1Init_2Close(s); });
  }
  // Runs the time of n characters in the current format plus 1000 ns, so that the interrupt work
  // after the last character also gets done.
  static void chars(u8 uart, u32 n) { rtktest_RunFor(n * hostuart_CharTimeNs(uart) + 1000); }
  // Taking the characters also removes them, so each call returns what was sent since the one
  // before.
  static std::string sent(u8 uart) {
    const std::vector<u8> v = hostuart_TestTake(uart);
    return std::string(v.begin(), v.end());
  }
};

TEST_F(Duart, OpenConfiguresTheLine) {
  struct Case {
    t_duart_UartConfig format;
    u8 uscon1, uscon2, uscon3;
    // Start bit, data bits, parity bit and stop bits together: 8 data bits with even parity and
    // two stop bits make 1 + 8 + 1 + 2 = 12. The 64-bit type keeps the product in the character
    // time check from overflowing.
    u64 bits;
  } const cases[] = {
      {{false, DataBits8, None, One}, 0x40, 0x18, 0x00, 10},
      {{false, DataBits8, Even, Two}, 0xC0, 0x1B, 0x01, 12},
      {{false, DataBits8, Odd, One}, 0xC0, 0x19, 0x00, 11},
      {{false, DataBits9, None, One}, 0xC8, 0x18, 0x00, 11},
      {{true, DataBits8, None, One}, 0x40, 0x18, 0x80, 10},
  };
  for (const Case& k : cases) {
    t_duart_configuration c = config(UART1);
    c.v_UartConfig = k.format;
    t_duart_services* s = open(c);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(hostuart_Peek8(U1 + 0x03), k.uscon1);
    EXPECT_EQ(hostuart_Peek8(U1 + 0x02), k.uscon2);
    EXPECT_EQ(hostuart_Peek8(U1 + 0x07), k.uscon3);
    // 26 MHz / (16 x 115200) = 14
    EXPECT_EQ(hostuart_Peek8(U1 + 0x0E) << 8 | hostuart_Peek8(U1 + 0x0F), 65536 - 14);
    // For 10 bits this is 2240 clocks of 26 MHz, or 86153 ns. Dividing last keeps the rounding
    // below one nanosecond.
    EXPECT_EQ(hostuart_CharTimeNs(1), k.bits * 16 * 14 * 1000000000 / 26000000);
    // The next round opens the same UART with another format, which would be refused while it is
    // still taken.
    close(s);
  }
  t_duart_services* s = open(config(UART0));  // 13 MHz: 7
  ASSERT_NE(s, nullptr);
  // 65536 - 7 is 0xFFF9, and this is its low byte.
  EXPECT_EQ(hostuart_Peek8(U0 + 0x0F), 0xF9);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x0B) & 0x0B, 0x03);  // no flow control
  EXPECT_FALSE(hostcpu_LineIsFiq(8));
  EXPECT_EQ(hostcpu_LineLevel(10), 4);
  EXPECT_EQ(hostcpu_LineLevel(26), 4);
  EXPECT_TRUE(hostcpu_LineEnabled(26));
  EXPECT_EQ(s->p_ReadStatus, nullptr);
  EXPECT_NE(s->p_InputGet, nullptr);
  EXPECT_EQ(s->p_CtsUart0WakeUp, nullptr);
}

TEST_F(Duart, OpenRefusals) {
  t_duart_services* s = open(config(UART1));
  ASSERT_NE(s, nullptr);
  // Puts a value in the reload register that no open would choose here. If the second open wrote
  // any speed before noticing that the UART is taken, the 0x12 would be gone. This refusal is
  // silent, unlike the invalid configurations below.
  hostuart_Write8(U1 + 0x0F, 0x12);  // a taken UART is not touched again
  EXPECT_EQ(open(config(UART1)), nullptr);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x0F), 0x12);
  EXPECT_EQ(din3_GdReportCount(), 0u);

  // Starts from a valid UART0 configuration and spoils one aspect, so each refusal has a single
  // cause.
  auto bad = [](void (*change)(t_duart_configuration&)) {
    t_duart_configuration c = config(UART0);
    change(c);
    return c;
  };
  // At 13 MHz a speed of 1000000 would need a divisor of 13/16, less than one. The ring at offset
  // 128 fails on alignment alone, as the accepted open at the end shows.
  const t_duart_configuration invalid[] = {
      bad([](t_duart_configuration& c) { c.v_UartConfig = {false, DataBits9, Even, One}; }),
      bad([](t_duart_configuration& c) { c.v_UartConfig = {true, DataBits8, None, Two}; }),
      bad([](t_duart_configuration& c) { c.v_UartConfig = {true, DataBits9, None, One}; }),
      bad([](t_duart_configuration& c) { c.v_FlowControlConfig = {Software, 3}; }),  // needs the ring
      bad([](t_duart_configuration& c) { c = ring(UART0, g_Ring256 + 128, Buffer256); }),
      bad([](t_duart_configuration& c) { c.v_Speed = 0; }),
      bad([](t_duart_configuration& c) { c.v_Speed = 1000000; }),
      bad([](t_duart_configuration& c) { c.v_TxMode.v_Mode = DMA_Ring; }),
  };
  for (const t_duart_configuration& c : invalid) EXPECT_EQ(open(c), nullptr);
  EXPECT_EQ(gdCount(0x2B010300, DIN_GD_BLOCKING), std::size(invalid));
  // A refused open must not leave the UART claimed, or the valid open that follows would fail too.
  EXPECT_TRUE(v_UartAvailable[0]);
  // Ring of 256 at a multiple of 256 is accepted.
  EXPECT_NE(open(ring(UART0, g_Ring256 + 256, Buffer256)), nullptr);
}

TEST_F(Duart, OpenAndCloseWaitForSemaphore51) {
  bool opened = false;
  // The holder ends without giving the semaphore back, so it stays taken until the test body
  // produces it.
  rtktest_SpawnTask(3, 50, [] { RtkSemConsume(DUA_SEM_OPEN_CLOSE); });  // holds it
  const t_duart_configuration c = config(UART1);
  rtktest_SpawnTask(5, 100, [&] { opened = dua1Init_1Open(&c) != nullptr; });
  EXPECT_FALSE(opened);
  EXPECT_EQ(RtkSemTest(DUA_SEM_OPEN_CLOSE), 65);  // the opener waits
  RtkSemProduce(DUA_SEM_OPEN_CLOSE);
  rtktest_RunFor(1000);
  EXPECT_TRUE(opened);
}

TEST_F(Duart, CloseRestoresSlotsAndFreesTheUart) {
  // Kept from before the open, because close must put back exactly these handlers and not merely
  // clear the slots.
  const t_din_Routine statBefore = p_din_Uart0StatInt, rxDmaBefore = p_din_RxUart0DmaInt,
                      rxFiqBefore = p_din_FIQ_RxUart0DmaInt, txBefore = p_din_TxUart0Int;
  t_duart_services* s = open(config(UART0));
  ASSERT_NE(s, nullptr);
  EXPECT_NE(p_din_Uart0StatInt, statBefore);
  // Transmission runs by DMA here, so the byte interrupt of the transmitter has nothing to do and
  // its slot gets the handler that reports it.
  EXPECT_EQ(p_din_TxUart0Int, dua4Misc_12BlockingError);
  EXPECT_FALSE(v_UartAvailable[0]);
  close(s);
  EXPECT_EQ(p_din_Uart0StatInt, statBefore);
  EXPECT_EQ(p_din_RxUart0DmaInt, rxDmaBefore);
  EXPECT_EQ(p_din_FIQ_RxUart0DmaInt, rxFiqBefore);
  EXPECT_EQ(p_din_TxUart0Int, txBefore);
  EXPECT_TRUE(v_UartAvailable[0]);
  EXPECT_FALSE(hostcpu_LineEnabled(8));
  EXPECT_FALSE(hostcpu_LineEnabled(10));
  // Bit 0x10 here and bits 0x18 in the next register were set by the open; close must clear them
  // so that the line is really off.
  EXPECT_EQ(hostuart_Peek8(U0 + 0x03) & 0x10, 0);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x02) & 0x18, 0);
  // Open again (a second Set without Restore would be a blocking report).
  s = open(config(UART0));
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  // Closing a null service pointer must simply return.
  close(nullptr);
}

TEST_F(Duart, DmaWriteLongerThanTheLimitCompletesOnce) {
  t_duart_services* s = open(config(UART1));
  // The factor 13 is odd, so the pattern passes through all 256 byte values before it repeats, and
  // a byte lost or doubled where two DMA chunks meet shows in the comparison.
  for (size_t i = 0; i < sizeof g_Out; ++i) g_Out[i] = static_cast<u8>(i * 13 + 1);
  dua3Tx_1Write(s, 2500, g_Out);
  // After 2000 of the 2500 characters no callback may have come: the end of a chunk inside the
  // write is not the end of the write.
  chars(1, 2000);
  EXPECT_TRUE(g_Events.empty());
  chars(1, 600);
  EXPECT_EQ(g_Events, std::vector<std::string>{"tx1"});
  EXPECT_EQ(sent(1), std::string(g_Out, g_Out + 2500));
  EXPECT_FALSE(hostcpu_LinePending(6));

  // A DMA error sends the chunk again and is reported without stopping.
  g_Events.clear();
  dua3Tx_1Write(s, 10, g_Out);
  chars(1, 3);
  // Strikes after about three of the ten characters. The chunk then starts over, so the line
  // carries some characters twice and only the last ten are compared below.
  hostuart_TestDmaError(2);
  chars(1, 20);
  EXPECT_EQ(gdCount(0x2B030800, DIN_GD_NON_BLOCKING), 1u);
  EXPECT_EQ(g_Events, std::vector<std::string>{"tx1"});
  const std::string out = sent(1);
  EXPECT_EQ(out.substr(out.size() - 10), std::string(g_Out, g_Out + 10));
}

TEST_F(Duart, LinearDmaReadCallsTheCallbackOfItsKind) {
  t_duart_services* s = open(config(UART0));
  dua2Rx_2Read(s, 4, g_In);
  hostuart_TestSend(0, "abcdef");
  chars(0, 6);
  EXPECT_EQ(std::string(g_In, g_In + 4), "abcd");
  EXPECT_EQ(g_Events, std::vector<std::string>{"rxirq0"});
  EXPECT_EQ(hostuart_RxWaiting(0), 2u);  // the rest waits for the next read
  ICU1_13EnableIID(10, FAST_INTERRUPT);
  dua2Rx_2Read(s, 2, g_In);
  chars(0, 3);
  EXPECT_EQ(std::string(g_In, g_In + 2), "ef");
  EXPECT_EQ(g_Events, (std::vector<std::string>{"rxirq0", "rxfiq0"}));
  // A byte interrupt has no place in DMA mode.
  rtktest_Interrupt(10);
  EXPECT_EQ(gdCount(0x2B040C00, DIN_GD_BLOCKING), 1u);
  // Linear mode has no read status.
  dua2Rx_1ReadStatus(s);
  EXPECT_EQ(gdCount(0x2B020100, DIN_GD_BLOCKING), 1u);
}

TEST_F(Duart, RingReceptionWithoutFlowControl) {
  t_duart_services* s = open(ring(UART1, g_Ring, Buffer16));
  ASSERT_NE(s->p_ReadStatus, nullptr);
  // The ring holds 16 bytes. These ten fill places 0 to 9, and the read of six leaves the reader
  // at 6 with four unread.
  hostuart_TestSend(1, "0123456789");
  chars(1, 10);
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 10);
  u8 buf[32] = {};
  dua2Rx_2Read(s, 6, buf);
  EXPECT_EQ(std::string(buf, buf + 6), "012345");
  hostuart_TestSend(1, "ABCDEFGHIJ");  // wraps after F
  chars(1, 10);
  // A to F went to places 10 to 15 and G to J to places 0 to 3, so 4 + 10 = 14 bytes are unread
  // across the wrap.
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 14);
  dua2Rx_2Read(s, 10, buf);  // exactly up to the end
  EXPECT_EQ(std::string(buf, buf + 10), "6789ABCDEF");
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 4);
  dua2Rx_2Read(s, 4, buf);
  EXPECT_EQ(std::string(buf, buf + 4), "GHIJ");
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 0);
  EXPECT_EQ(din3_GdReportCount(), 0u);  // half and end handled
  EXPECT_EQ(hostuart_Peek16(DMA + 0x32) & 0x0003, 0);

  // An error on the channel that fills the ring is blocking, whereas the transmit error on channel
  // 2 was reported as non-blocking.
  hostuart_TestDmaError(3);
  rtktest_RunFor(1000);
  EXPECT_EQ(gdCount(0x2B020F01, DIN_GD_BLOCKING), 1u);
}

TEST_F(Duart, RingReadUpToTheEndLeavesTheReaderAtTheBase) {
  t_duart_services* s = open(ring(UART0, g_Ring, Buffer64));
  std::string in(64, 'x');
  // The first byte is zero, which is no problem for the slices sent below because std::string
  // keeps its own length.
  for (int i = 0; i < 64; ++i) in[i] = static_cast<char>(i);
  hostuart_TestSend(0, in.substr(0, 40));
  chars(0, 40);
  u8 buf[64];
  dua2Rx_2Read(s, 40, buf);
  hostuart_TestSend(0, in.substr(40));
  chars(0, 24);
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 24);
  dua2Rx_2Read(s, 24, buf);
  EXPECT_EQ(std::string(buf, buf + 24), in.substr(40));
  // Reader and writer now stand on the same place, and that must count as empty, not as 64 unread
  // bytes.
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 0);
  hostuart_TestSend(0, "z");
  chars(0, 1);
  dua2Rx_2Read(s, 1, buf);
  EXPECT_EQ(buf[0], 'z');
  // Shows that the DMA also went back to the first place, so the read above found its byte where
  // the writer had put it.
  EXPECT_EQ(g_Ring[0], 'z');
}

TEST_F(Duart, SoftwareFlowControlHoldsThePeerAndReleasesIt) {
  t_duart_configuration c = ring(UART0, g_Ring, Buffer64);
  c.v_FlowControlConfig = {Software, 1};  // 1 ms at 115200: 11 bytes
  t_duart_services* s = open(c);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x07) & 0x60, 0x20);
  EXPECT_FALSE(hostuart_RtsFlowOff(0));
  // Nothing read: at the half the reader is at the base, within the margin.
  hostuart_TestSend(0, std::string(40, 'a'));
  // The check comes at half of the 64 bytes. The peer is held after 32, one more character
  // arrives, and the other 7 of the 40 stay with the peer.
  chars(0, 40);
  EXPECT_TRUE(hostuart_RtsFlowOff(0));
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 33);  // one byte was already on the line
  EXPECT_EQ(hostuart_RxWaiting(0), 7u);
  u8 buf[64];
  dua2Rx_2Read(s, 5, buf);  // not enough room yet
  EXPECT_TRUE(hostuart_RtsFlowOff(0));
  // 5 + 20 bytes are now read and 8 of the 33 remain; with the 7 held back characters the status
  // below becomes 15.
  dua2Rx_2Read(s, 20, buf);  // reader 25 bytes on: room made
  EXPECT_FALSE(hostuart_RtsFlowOff(0));
  chars(0, 7);
  EXPECT_EQ(hostuart_RxWaiting(0), 0u);
  EXPECT_EQ(dua2Rx_1ReadStatus(s), 15);
  // RTS is the user's to set while software flow control is selected.
  dua4Misc_4OutputSet(s, RTS, 1);
  EXPECT_TRUE(hostuart_RtsFlowOff(0));
  dua4Misc_4OutputSet(s, RTS, 0);
  // RTS was just put back to 0, so the bit checked next would show whether a set without flow
  // control had got through. It must be ignored.
  dua4Misc_0FlowControl(NoFlowControl);
  dua4Misc_4OutputSet(s, RTS, 1);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x0B) & 0x08, 0);
  dua4Misc_0FlowControl(Hardware);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x07) & 0x60, 0x60);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x0B) & 0x01, 0);
}

TEST_F(Duart, MatchCharactersAndLineErrors) {
  t_duart_services* s0 = open(config(UART0));
  // This read stays open through all the UART0 steps: they bring five characters, fewer than its
  // eight, so no read callback mixes with the events.
  dua2Rx_2Read(s0, 8, g_In);
  hostuart_TestSend(0, "\xAA");
  chars(0, 1);
  EXPECT_TRUE(g_Events.empty());  // detection off until activated
  dua4Misc_1ActivateMatching(s0);
  dua4Misc_2ActivateAltMatching(s0);
  hostuart_TestSend(0, "\xAA\x7E");
  chars(0, 2);
  EXPECT_EQ(g_Events, (std::vector<std::string>{"match0", "alt"}));

  g_Events.clear();
  hostuart_TestSendWithError(0, 1, 5);
  chars(0, 1);
  EXPECT_EQ(g_Events, std::vector<std::string>{"error"});
  EXPECT_EQ(gdCount(0x2B040A00, DIN_GD_NON_BLOCKING), 1u);
  hostuart_TestSendWithError(0, 1, 7);
  chars(0, 1);
  EXPECT_EQ(gdCount(0x2B040A02, DIN_GD_NON_BLOCKING), 1u);

  // UART1: framing errors are silent until the defense flag is set.
  t_duart_services* s1 = open(config(UART1));
  // The UART0 read still owns the first eight bytes of g_In, so this one gets the next eight.
  dua2Rx_2Read(s1, 8, g_In + 8);
  g_Events.clear();
  hostuart_TestSendWithError(1, 1, 5);
  chars(1, 1);
  EXPECT_TRUE(g_Events.empty());
  EXPECT_EQ(hostuart_Peek8(U1 + 0x02) & 0x20, 0);
  EXPECT_EQ(gdCount(0x2B040F00, DIN_GD_NON_BLOCKING), 0u);
  // The same error as before, now with the flag set, must give both the callback and a report.
  v_dua_U1FEDefenseActivated = true;
  hostuart_TestSendWithError(1, 1, 5);
  chars(1, 1);
  EXPECT_EQ(g_Events, std::vector<std::string>{"error"});
  EXPECT_EQ(gdCount(0x2B040F00, DIN_GD_NON_BLOCKING), 1u);
  // A status interrupt without a cause.
  rtktest_Interrupt(5);
  EXPECT_EQ(gdCount(0x2B040F03, DIN_GD_BLOCKING), 1u);
}

// A read that ends on the match character re-arms matching from its
// callback before the status interrupt runs: the match it drops leaves no
// status interrupt without a cause behind, and the next match is served.
t_duart_services* g_Rearmed;
// Callbacks get no arguments, so the services pointer comes from a global that must be set before
// the first read can end.
void cbRxRearm() {
  note("rxirq0");
  dua4Misc_1ActivateMatching(g_Rearmed);
}

TEST_F(Duart, RearmingFromTheReadCallbackDropsTheMatchItClears) {
  t_duart_configuration c = config(UART0);
  c.v_RxMode.v_RxModeParameter.v_CallBacks = {cbRxFiq0, cbRxRearm, nullptr, cbRxIrq1};
  g_Rearmed = open(c);
  dua4Misc_1ActivateMatching(g_Rearmed);
  // A read of one byte makes the same character both the end of the read and a match.
  dua2Rx_2Read(g_Rearmed, 1, g_In);
  hostuart_TestSend(0, "\xAA");
  chars(0, 1);
  EXPECT_EQ(g_Events, std::vector<std::string>{"rxirq0"});
  EXPECT_EQ(gdCount(0x2B040A03, DIN_GD_BLOCKING), 0u);
  // With two bytes the match on the first is served while the read is still open, and only the
  // second ends it. The first rxirq0 in the list below is left from the read before.
  dua2Rx_2Read(g_Rearmed, 2, g_In);
  hostuart_TestSend(0, "\xAA\x55");
  chars(0, 2);
  EXPECT_EQ(g_Events, (std::vector<std::string>{"rxirq0", "match0", "rxirq0"}));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Duart, InterruptAndPollingModes) {
  t_duart_configuration c = config(UART1);
  c.v_RxMode.v_Mode = IT;
  c.v_TxMode.v_Mode = IT;
  t_duart_services* s = open(c);
  static const u8 msg[] = "hello";
  dua3Tx_1Write(s, 5, msg);
  dua2Rx_2Read(s, 3, g_In);
  // Three of these four characters are asked for. The read ends before the five transmitted ones
  // are out, which gives the order rxirq1, tx1.
  hostuart_TestSend(1, "xyz!");
  chars(1, 6);
  EXPECT_EQ(sent(1), "hello");
  EXPECT_EQ(std::string(g_In, g_In + 3), "xyz");
  EXPECT_EQ(g_Events, (std::vector<std::string>{"rxirq1", "tx1"}));
  EXPECT_EQ(hostuart_Peek8(U1 + 0x03) & 0x10, 0);  // receiver off after the count
  EXPECT_EQ(hostuart_RxWaiting(1), 1u);
  close(s);

  c.v_RxMode.v_Mode = Polling;
  c.v_TxMode.v_Mode = Polling;
  // The character still waiting from the interrupt part survives close and open, so the polling
  // read below finds it without any time being run.
  s = open(c);
  g_Events.clear();
  dua3Tx_1Write(s, 5, msg);
  dua2Rx_2Read(s, 1, g_In);
  EXPECT_EQ(g_In[0], '!');
  chars(1, 2);
  EXPECT_EQ(sent(1), "hello");
  dua3Tx_13Uart1WritePolling('#');  // the flag of 'o' was still set: no wait
  chars(1, 1);
  EXPECT_EQ(sent(1), "#");
  EXPECT_TRUE(g_Events.empty());
  EXPECT_EQ(s->p_InputGet, nullptr);  // UART1 has no modem lines
  // Calling the function directly, past the empty service entry, must still return 0.
  EXPECT_EQ(dua4Misc_3InputGet(s, CTS), 0);
}

TEST_F(Duart, ModemLinesAndBreakOfUart0) {
  t_duart_services* s = open(config(UART0));
  hostuart_SetCts(0, true);
  EXPECT_EQ(dua4Misc_3InputGet(s, CTS), 1);
  EXPECT_EQ(dua4Misc_3InputGet(s, DTR), 0);
  // Neither 0 nor 1, so the check proves that the call really writes its result.
  u8 out = 7;
  dua4Misc_18InputGetUart0(CTS, &out);
  EXPECT_EQ(out, 1);
  hostuart_SetCts(0, false);
  dua4Misc_18InputGetUart0(CTS, &out);
  EXPECT_EQ(out, 0);
  dua4Misc_17ControlBreak(true);
  EXPECT_TRUE(hostuart_Break(0));
  dua4Misc_17ControlBreak(false);
  EXPECT_FALSE(hostuart_Break(0));
  // Works although the UART was opened for DMA. No time is run before the check, so the character
  // must be out on the line when the call returns.
  dua3Tx_12Uart0WritePolling('p');
  EXPECT_EQ(sent(0), "p");
}

}  // namespace
