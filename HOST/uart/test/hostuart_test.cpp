/*
 * Drives two emulated UARTs through their register addresses and checks the bytes, flags,
 * interrupt requests and timing that result. A test starts from a reset, sets speed and format,
 * switches the receiver on when it expects input, and then moves virtual time forward, because
 * nothing travels on a line until time passes. The outside end is either a test queue that the
 * test fills and empties itself, or a real pseudo-terminal, TCP socket or file. Those real ends
 * also need polling or the reader thread, since the kernel delivers their input in real time, not
 * virtual time.
 */
#include "hostuart.h"

#include "hostcpu.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr u32 U0 = HOSTUART_UART0_BASE;
constexpr u32 U1 = HOSTUART_UART1_BASE;
// Address of a register in a DMA unit: dma(3, 2) is 0xFFFF8200 + 0x30 + 2 = 0xFFFF8232, the
// control register of UART1's receive unit.
constexpr u32 dma(u8 unit, u8 off) { return HOSTUART_DMA_BASE + 0x10 * unit + off; }

// Aligned to the largest ring size, so a ring of any size the control register offers starts on
// its own boundary and wraps back to the first element.
u8 g_RxBuf[1024] __attribute__((aligned(1024)));
u8 g_TxBuf[64];

class HostUart : public ::testing::Test {
 protected:
  // Source numbers in the order they were raised. Nothing empties it during a test, so the counts
  // checked later in a test include the earlier requests.
  std::vector<u8> raised;
  void SetUp() override {
    hostuart_Reset();
    t_hostuart_Platform p;
    p.raise = [this](u8 s) { raised.push_back(s); };
    hostuart_SetPlatform(p);
  }
  void TearDown() override { hostuart_Reset(); }
  // 8N1 with the reload of clock / (16 x speed).
  void configure(u32 base, u32 clock, u32 speed) {
    // The division truncates: 26000000 / (16 * 115200) is 14.1, so the divisor is 14 and the
    // reload 0xFFF2. From 13 MHz the divisor is 7 and the reload 0xFFF9.
    const u16 reload = static_cast<u16>(65536 - clock / (16 * speed));
    // 8-bit frames with the receiver off and both byte flags cleared. A test that receives must
    // write 0x50 afterwards, and calling configure again switches the receiver back off.
    hostuart_Write8(base + 0x03, 0x40);
    hostuart_Write8(base + 0x0E, static_cast<u8>(reload >> 8));
    hostuart_Write8(base + 0x0F, static_cast<u8>(reload));
    hostuart_Write8(base + 0x0B, 0x03);
  }
  // Uses the character time of the present settings, so the UART must be configured first: with
  // the baud generator off the time is 0 and the clock would not move.
  void run_chars(u8 uart, u32 n) { hostuart_RunUntil(hostuart_Now() + n * hostuart_CharTimeNs(uart)); }
  int count(u8 source) const { return static_cast<int>(std::count(raised.begin(), raised.end(), source)); }
};

TEST_F(HostUart, CharacterTimeFollowsReloadFractionFormatAndClock) {
  configure(U1, 26000000, 115200);  // divisor 14
  // Start, 8 data and 1 stop make 10 bits: 10 * 16 * 14 clocks at 26 MHz is 86153 ns after
  // truncation.
  EXPECT_EQ(hostuart_CharTimeNs(1), 10ull * 16 * 14 * 1000000000 / 26000000);
  hostuart_Write8(U1 + 0x0B, 0x83);  // fraction 8/16
  // The divisor becomes 14 + 8/16 = 14.5, and 16 * 14.5 = 232 clocks per bit.
  EXPECT_EQ(hostuart_CharTimeNs(1), 10ull * 232 * 1000000000 / 26000000);
  hostuart_Write8(U1 + 0x0B, 0x03);
  hostuart_Write8(U1 + 0x03, 0xC0);  // 9-bit frames
  hostuart_Write8(U1 + 0x07, 0x01);  // two stops
  // One start, nine data and two stop bits make 12.
  EXPECT_EQ(hostuart_CharTimeNs(1), 12ull * 16 * 14 * 1000000000 / 26000000);
  // Bits 4-5 select the UART1 prescaler. Values 0 and 1 both leave the clock undivided, while
  // value 2 halves it to 13 MHz.
  hostuart_Write16(HOSTUART_CGUC, 0x0010);  // UART1 prescaler 1 -> same table
  EXPECT_EQ(hostuart_CharTimeNs(1), 12ull * 16 * 14 * 1000000000 / 26000000);
  hostuart_Write16(HOSTUART_CGUC, 0x0020);  // prescaler 2 -> half clock
  EXPECT_EQ(hostuart_CharTimeNs(1), 12ull * 16 * 14 * 1000000000 / 13000000);
  configure(U0, 13000000, 115200);  // UART0 runs from 13 MHz at reset
  EXPECT_EQ(hostuart_CharTimeNs(0), 10ull * 16 * 7 * 1000000000 / 13000000);
  hostuart_Write8(U0 + 0x0B, 0x01);  // baud generator off: nothing moves
  EXPECT_EQ(hostuart_CharTimeNs(0), 0u);
}

TEST_F(HostUart, PolledTransmitTakesOneCharacterAndRaisesTransmit) {
  configure(U1, 26000000, 115200);
  hostuart_Write8(U1 + 0x13, 'A');
  hostuart_Write8(U1 + 0x13, 'B');  // into the holding register
  hostuart_Write8(U1 + 0x13, 'C');  // holding register full: lost
  // Peek is used because a read of uscon1 counts as a poll and would move the clock, upsetting the
  // exact times checked next.
  EXPECT_EQ(hostuart_Peek8(U1 + 0x03) & 0x02, 0);
  // The clock is still at 0 here, so the character time is also the absolute time at which 'A'
  // leaves. One nanosecond earlier nothing may be out.
  hostuart_RunUntil(hostuart_CharTimeNs(1) - 1);
  EXPECT_TRUE(hostuart_TestTake(1).empty());
  hostuart_RunUntil(hostuart_CharTimeNs(1));
  EXPECT_EQ(hostuart_Peek8(U1 + 0x03) & 0x02, 0x02);
  EXPECT_EQ(count(6), 1);
  // The sent flag is cleared by writing 0 to bit 1. 'B' moved up from the holding register when
  // 'A' left, so it needs just one more character time.
  hostuart_Write8(U1 + 0x03, 0x40);  // clear sent
  run_chars(1, 1);
  EXPECT_EQ(hostuart_TestTake(1), (std::vector<u8>{'A', 'B'}));
  EXPECT_EQ(count(6), 2);
}

TEST_F(HostUart, LoopPlugReturnsWhatIsSentAndSurvivesPowerOn) {
  EXPECT_FALSE(hostuart_LoopPlug(1));
  hostuart_SetLoopPlug(1, true);
  hostuart_PowerOn();
  EXPECT_TRUE(hostuart_LoopPlug(1));
  hostuart_Reset();  // the processor's platform off again; SetUp's back
  SetUp();
  // The reset also pulled the plug, so it has to go in again.
  hostuart_SetLoopPlug(1, true);
  configure(U1, 26000000, 115200);
  hostuart_Write8(U1 + 0x03, 0x50);  // receiver on
  hostuart_Write8(U1 + 0x13, 0xAA);
  run_chars(1, 1);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x03) & 0x01, 0);  // on the way back
  // The round trip takes two character times, one to send and one to come back.
  run_chars(1, 1);
  EXPECT_EQ(count(7), 1);
  EXPECT_EQ(hostuart_Read8(U1 + 0x13), 0xAA);
  EXPECT_TRUE(hostuart_TestTake(1).empty());  // the back end got nothing
  // UART0 has no plug; pulling UART1's sends to the back end again.
  configure(U0, 13000000, 115200);
  hostuart_Write8(U0 + 0x13, 0x31);
  run_chars(0, 1);
  EXPECT_EQ(hostuart_TestTake(0), std::vector<u8>{0x31});
  hostuart_SetLoopPlug(1, false);
  hostuart_Write8(U1 + 0x13, 0x55);
  // The second character time would let a looped byte arrive, so the empty receive side shows that
  // the plug is really out.
  run_chars(1, 2);
  EXPECT_EQ(hostuart_TestTake(1), std::vector<u8>{0x55});
  EXPECT_EQ(hostuart_RxWaiting(1), 0u);
  hostuart_SetLoopPlug(1, true);
  hostuart_Reset();
  EXPECT_FALSE(hostuart_LoopPlug(1));
}

TEST_F(HostUart, PollingUscon1AdvancesTheOwnClock) {
  configure(U1, 26000000, 115200);
  hostuart_Write8(U1 + 0x13, 0x55);
  int polls = 0;
  while (!(hostuart_Read8(U1 + 0x03) & 0x02)) ++polls;
  // The loop does not count the read that sees the flag, hence the + 1. The right side rounds up:
  // 86153 ns at 1000 ns a poll needs 87 reads.
  EXPECT_EQ(static_cast<u64>(polls + 1), (hostuart_CharTimeNs(1) + HOSTUART_POLL_NS - 1) / HOSTUART_POLL_NS);
  EXPECT_EQ(hostuart_TestTake(1), std::vector<u8>{0x55});
}

TEST_F(HostUart, ReceptionHoldsBytesUntilReceiverOnAndFlagsOverrun) {
  configure(U0, 13000000, 115200);
  hostuart_Write8(U0 + 0x02, 0x08);  // overrun interrupt on
  hostuart_TestSend(0, "xyz");
  run_chars(0, 10);
  EXPECT_EQ(hostuart_RxWaiting(0), 3u);  // receiver off
  // Switching the receiver on releases the waiting bytes; the first still needs a full character
  // time to arrive.
  hostuart_Write8(U0 + 0x03, 0x50);
  run_chars(0, 1);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x03) & 0x01, 0x01);
  EXPECT_EQ(count(10), 1);
  EXPECT_EQ(hostuart_Read8(U0 + 0x13), 'x');
  EXPECT_EQ(hostuart_Peek8(U0 + 0x03) & 0x01, 0);  // reading usbuf takes it
  run_chars(0, 2);                                  // 'y' not taken, 'z' overruns
  EXPECT_EQ(hostuart_Peek8(U0 + 0x02) & 0x40, 0x40);
  EXPECT_EQ(count(8), 1);
  // The overrun leaves the older byte in usbuf, so 'y' is read and not 'z'.
  EXPECT_EQ(hostuart_Read8(U0 + 0x13), 'y');
  // Bit 3 stays set to keep the interrupt enabled, while the zeros in bits 5-7 clear the error
  // flags.
  hostuart_Write8(U0 + 0x02, 0x08);  // writing 0 clears the flag
  EXPECT_EQ(hostuart_Peek8(U0 + 0x02), 0x08);
}

TEST_F(HostUart, LineErrorsAndMatchesRaiseStatus) {
  configure(U1, 26000000, 115200);
  hostuart_Write8(U1 + 0x17, 0xAA);
  hostuart_Write8(U1 + 0x1B, 0x7E);
  // Bits 1 and 5 enable the two matches. Their seen flags are bits 2 and 6, so a match on urm
  // turns 0x22 into 0x26 and one on urma into 0x62.
  hostuart_Write8(U1 + 0x06, 0x22);  // both matches on
  hostuart_Write8(U1 + 0x02, 0x10);  // framing interrupt on
  hostuart_Write8(U1 + 0x03, 0x50);
  const u8 bytes[] = {0x01, 0xAA};
  hostuart_TestSend(1, bytes, 1);
  run_chars(1, 1);
  EXPECT_EQ(hostuart_Read8(U1 + 0x13), 0x01);
  EXPECT_EQ(count(5), 0);
  hostuart_TestSend(1, bytes + 1, 1);
  run_chars(1, 1);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x06), 0x26);
  EXPECT_EQ(count(5), 1);
  // Clears the first match flag, so that the next check sees the second one alone.
  hostuart_Write8(U1 + 0x06, 0x22);
  // Takes the byte, so that the next arrival is not an overrun, which would set a further flag.
  hostuart_Read8(U1 + 0x13);
  hostuart_TestSend(1, std::string("\x7e"));
  run_chars(1, 1);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x06), 0x62);
  hostuart_Read8(U1 + 0x13);
  hostuart_TestSendWithError(1, 0x00, 5);
  run_chars(1, 1);
  EXPECT_EQ(hostuart_Peek8(U1 + 0x02) & 0xE0, 0x20);
  // Two matches and one framing error; the plain byte 0x01 raised no status request.
  EXPECT_EQ(count(5), 3);
}

TEST_F(HostUart, TransmitDmaSendsCountBytesWithOneCompletion) {
  configure(U0, 13000000, 115200);
  for (u8 i = 0; i < 5; ++i) g_TxBuf[i] = static_cast<u8>('a' + i);
  const u32 a = rtk_PtrToU32(g_TxBuf);
  // The address is split into high and low halves, and address and count are in place before the
  // run bit starts the unit.
  hostuart_Write16(dma(0, 8), static_cast<u16>(a >> 16));
  hostuart_Write16(dma(0, 10), static_cast<u16>(a));
  hostuart_Write16(dma(0, 6), 5);
  // Run (bit 9) and memory to UART (bit 10).
  hostuart_Write16(dma(0, 2), 0x0600);
  run_chars(0, 4);
  // The mask picks run, transmission complete and transfer complete. After four of five bytes the
  // unit is still running; after the fifth, run drops and both completion flags are set, yet a
  // single interrupt is raised.
  EXPECT_EQ(hostuart_Read16(dma(0, 2)) & 0x0209, 0x0200);
  run_chars(0, 1);
  EXPECT_EQ(hostuart_Read16(dma(0, 2)) & 0x0209, 0x0009);
  EXPECT_EQ(hostuart_TestTake(0), (std::vector<u8>{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_EQ(count(25), 1);
  EXPECT_EQ(count(9), 0);
  hostuart_Write16(dma(0, 2), 0x0000);
  EXPECT_EQ(hostuart_Read16(dma(0, 2)), 0);
  hostuart_Write8(U0 + 0x13, 'p');  // polled byte in DMA transmission
  run_chars(0, 1);
  EXPECT_EQ(count(9), 0);
  // Writing the reload ends DMA transmission, so 'q' raises the transmit interrupt that 'p' did
  // not.
  configure(U0, 13000000, 115200);  // speed set again: byte interrupts again
  hostuart_Write8(U0 + 0x13, 'q');
  run_chars(0, 1);
  EXPECT_EQ(count(9), 1);
  EXPECT_EQ(hostuart_TestTake(0), (std::vector<u8>{'p', 'q'}));
}

TEST_F(HostUart, LinearAndRingReceiveDma) {
  configure(U1, 26000000, 115200);
  hostuart_Write8(U1 + 0x03, 0x50);
  const u32 a = rtk_PtrToU32(g_RxBuf);
  hostuart_Write16(dma(3, 8), static_cast<u16>(a >> 16));
  hostuart_Write16(dma(3, 10), static_cast<u16>(a));
  hostuart_Write16(dma(3, 6), 3);
  // Run without bit 10, so the direction is UART to memory. The unit stops after its count of
  // three and leaves 'd' on the host side.
  hostuart_Write16(dma(3, 2), 0x0200);
  hostuart_TestSend(1, "abcd");
  run_chars(1, 4);
  EXPECT_EQ(std::string(g_RxBuf, g_RxBuf + 3), "abc");
  EXPECT_EQ(hostuart_Read16(dma(3, 2)) & 0x0201, 0x0001);
  EXPECT_EQ(count(23), 1);
  EXPECT_EQ(hostuart_RxWaiting(1), 1u);  // between transfers the byte waits
  EXPECT_EQ(count(7), 0);
  // The UART stays in DMA reception after the unit stops, so 'd' would wait on; switching the
  // receiver off ends that mode.
  hostuart_Write8(U1 + 0x03, 0x40);  // receiver off and on: byte reception again
  hostuart_Write8(U1 + 0x03, 0x50);
  run_chars(1, 1);
  EXPECT_EQ(hostuart_Read8(U1 + 0x13), 'd');
  EXPECT_EQ(count(7), 1);

  hostuart_Write16(dma(3, 2), 0);
  // The address registers advanced during the first transfer, so the start must be loaded again.
  hostuart_Write16(dma(3, 8), static_cast<u16>(a >> 16));
  hostuart_Write16(dma(3, 10), static_cast<u16>(a));
  // Bit 4 selects the ring and size bits 5-6 are 0, which means 16 bytes. Half is therefore
  // reached after 8.
  hostuart_Write16(dma(3, 2), 0x0210);  // ring of 16
  std::string in;
  for (int i = 0; i < 20; ++i) in += static_cast<char>('A' + i);
  hostuart_TestSend(1, in.substr(0, 8));
  run_chars(1, 8);
  EXPECT_EQ(hostuart_Read16(dma(3, 2)) & 0x0003, 0x0002);
  EXPECT_EQ(hostuart_Read16(dma(3, 10)), static_cast<u16>(a + 8));
  // Writes 0 to the half flag and keeps run and ring set, so reception carries on from the ninth
  // position.
  hostuart_Write16(dma(3, 2), 0x0211);  // clear half
  hostuart_TestSend(1, in.substr(8));
  // Bytes 9 to 16 fill the ring and set transfer complete. The last four, "QRST", wrap round and
  // overwrite "ABCD", leaving the address at a + 4, short of the next half mark.
  run_chars(1, 12);
  EXPECT_EQ(hostuart_Read16(dma(3, 2)) & 0x0003, 0x0001);
  EXPECT_EQ(hostuart_Read16(dma(3, 10)), static_cast<u16>(a + 4));
  EXPECT_EQ(std::string(g_RxBuf, g_RxBuf + 4), "QRST");
  EXPECT_EQ(std::string(g_RxBuf + 4, g_RxBuf + 16), in.substr(4, 12));
  // One request from the linear transfer, one at half and one at the end of the ring.
  EXPECT_EQ(count(23), 3);
  EXPECT_EQ(count(7), 1);

  hostuart_TestDmaError(3);
  EXPECT_EQ(hostuart_Read16(dma(3, 2)) & 0x0004, 0x0004);
  EXPECT_EQ(count(23), 4);
}

TEST_F(HostUart, FlowControlLines) {
  configure(U0, 13000000, 115200);
  hostuart_Write8(U0 + 0x07, 0x20);  // software flow: RTS bit decides
  // Bit 3 sets RTS while bit 1 keeps the baud generator on, so it is flow control and not a
  // stopped clock that holds the bytes.
  hostuart_Write8(U0 + 0x0B, 0x0B);  // RTS set = flow off
  hostuart_Write8(U0 + 0x03, 0x50);
  hostuart_TestSend(0, "hi");
  run_chars(0, 5);
  EXPECT_TRUE(hostuart_RtsFlowOff(0));
  EXPECT_EQ(hostuart_RxWaiting(0), 2u);
  hostuart_Write8(U0 + 0x0B, 0x03);
  run_chars(0, 1);
  EXPECT_EQ(hostuart_Read8(U0 + 0x13), 'h');

  hostuart_Write8(U0 + 0x07, 0x60);  // hardware flow: held while a byte waits
  hostuart_Write8(U0 + 0x0B, 0x02);
  // 'i' arrives and is left in usbuf, which makes hardware flow hold the '!' queued next until 'i'
  // is read.
  run_chars(0, 1);
  hostuart_TestSend(0, "!");
  run_chars(0, 3);
  EXPECT_EQ(hostuart_RxWaiting(0), 1u);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x02) & 0x40, 0);  // no overrun
  EXPECT_EQ(hostuart_Read8(U0 + 0x13), 'i');
  run_chars(0, 1);
  EXPECT_EQ(hostuart_Read8(U0 + 0x13), '!');

  hostuart_SetCts(0, true);
  EXPECT_EQ(hostuart_Peek8(U0 + 0x0B) & 0x04, 0x04);
  hostuart_Write8(U0 + 0x13, 'Z');
  // Three character times pass with CTS set, and 'Z' stays in the UART; it leaves one character
  // time after CTS is released.
  run_chars(0, 3);
  EXPECT_TRUE(hostuart_TestTake(0).empty());
  hostuart_SetCts(0, false);
  run_chars(0, 1);
  EXPECT_EQ(hostuart_TestTake(0), std::vector<u8>{'Z'});

  std::vector<std::pair<u8, bool>> dtr;
  hostuart_OnDtrChange([&](u8 u, bool on) { dtr.emplace_back(u, on); });
  hostuart_SetDtr(0, true);
  hostuart_SetDtr(0, true);
  hostuart_SetDtr(0, false);
  // The repeated switch-on is not reported, because the listener hears changes alone.
  EXPECT_EQ(dtr, (std::vector<std::pair<u8, bool>>{{0, true}, {0, false}}));
  hostuart_Write8(U0 + 0x07, 0x02);
  EXPECT_TRUE(hostuart_Break(0));
}

TEST_F(HostUart, PlatformIsToldTheNextEvent) {
  u64 wake = 0;
  u64 clock = 1000;
  t_hostuart_Platform p;
  p.now = [&] { return clock; };
  p.wake_at = [&](u64 t) { wake = t; };
  hostuart_SetPlatform(p);
  // wake began at 0, so this shows that installing a platform reports the next event at once, even
  // when there is none.
  EXPECT_EQ(wake, HOSTUART_NEVER);
  configure(U1, 26000000, 115200);
  hostuart_Write8(U1 + 0x13, 1);
  // Event times are absolute on the platform's clock: its present 1000 plus one character time.
  EXPECT_EQ(wake, 1000 + hostuart_CharTimeNs(1));
  clock = wake;
  hostuart_RunUntil(clock);
  EXPECT_EQ(wake, HOSTUART_NEVER);
}

// Adds a one-byte exchange in each direction with a real peer descriptor, shared by the
// pseudo-terminal and TCP tests.
class HostUartPeer : public HostUart {
 protected:
  // Reconfigures UART1 and leaves its receiver on. A failed ASSERT in here returns from this
  // helper alone, and the calling test goes on.
  void exchange(int peer) {
    configure(U1, 26000000, 115200);
    hostuart_Write8(U1 + 0x03, 0x50);
    ASSERT_EQ(write(peer, "q", 1), 1);
    pollfd pf{peer, 0, 0};
    poll(&pf, 1, 100);  // let the kernel move the byte
    // Waits in real time, up to about 200 ms, for the kernel to hand the byte over. Virtual time
    // stands still meanwhile, so the byte stays in the waiting count until run_chars delivers it.
    for (int i = 0; i < 200 && hostuart_RxWaiting(1) == 0; ++i) {
      hostuart_PollInput();
      if (hostuart_RxWaiting(1) == 0) usleep(1000);
    }
    run_chars(1, 1);
    EXPECT_EQ(hostuart_Read8(U1 + 0x13), 'q');
    hostuart_Write8(U1 + 0x13, 'r');
    run_chars(1, 3);  // sent, then the line quiet for two characters
    pf = {peer, POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 2000), 1);
    char c = 0;
    ASSERT_EQ(read(peer, &c, 1), 1);
    EXPECT_EQ(c, 'r');
  }
};

// An answer reaches the peer whole: bytes wait until the line has been
// quiet for two characters, and the wait is an event of its own.
TEST_F(HostUart, OutputGoesOutOnceTheLineFallsQuiet) {
  char out[] = "/tmp/hostuart_quietXXXXXX";
  const int fo = mkstemp(out);
  ASSERT_GE(fo, 0);
  close(fo);
  ASSERT_TRUE(hostuart_AttachFile(0, out, nullptr));
  configure(U0, 13000000, 115200);
  // Opens the file afresh on each call, so it sees what has reached the file by then.
  auto Written = [&] {
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  // Each byte is written as soon as the previous one has left, so the line is never quiet for two
  // characters and the file stays empty.
  for (char c : std::string("OK\r\n")) {
    hostuart_Write8(U0 + 0x13, static_cast<u8>(c));
    run_chars(0, 1);
    EXPECT_EQ(Written(), "");
  }
  EXPECT_EQ(hostuart_NextEventTime(), hostuart_Now() + 2 * hostuart_CharTimeNs(0));
  run_chars(0, 2);
  EXPECT_EQ(Written(), "OK\r\n");
  EXPECT_EQ(hostuart_NextEventTime(), HOSTUART_NEVER);
  unlink(out);
}

TEST_F(HostUartPeer, PseudoTerminalCarriesBytesBothWays) {
  std::string path;
  ASSERT_TRUE(hostuart_AttachPty(1, &path));
  // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
  const int peer = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  exchange(peer);
  close(peer);
}

// A PC program raises DTR by opening the terminal side and drops it by
// closing it; two programs (chat's input and output) keep it up together.
TEST_F(HostUartPeer, PseudoTerminalDtrFollowsThePeersOpens) {
  std::string path;
  ASSERT_TRUE(hostuart_AttachPty(1, &path));
  EXPECT_FALSE(hostuart_Dtr(1));
  const int a = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(a, 0);
  // Opens and closes on the terminal side are noticed by polling, so each one is followed by a
  // poll before DTR is checked.
  hostuart_PollInput();
  EXPECT_TRUE(hostuart_Dtr(1));
  const int b = open(path.c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(b, 0);
  close(a);
  hostuart_PollInput();
  EXPECT_TRUE(hostuart_Dtr(1));
  close(b);
  hostuart_PollInput();
  EXPECT_FALSE(hostuart_Dtr(1));
  const int c = open(path.c_str(), O_RDWR | O_NOCTTY);
  hostuart_PollInput();
  EXPECT_TRUE(hostuart_Dtr(1));
  // A tool that keeps DTR low: held off while the peer has the port open.
  hostuart_HoldDtrOff(1, true);
  EXPECT_FALSE(hostuart_Dtr(1));
  // Holding DTR off does not stop the data: bytes still pass both ways.
  exchange(c);
  hostuart_PollInput();
  EXPECT_FALSE(hostuart_Dtr(1));
  hostuart_HoldDtrOff(1, false);
  // No poll is needed here: the peer's state was tracked during the hold and shows again on
  // release.
  EXPECT_TRUE(hostuart_Dtr(1));
  close(c);
}

TEST_F(HostUartPeer, LoopbackTcpPortCarriesBytesAndDrivesDtr) {
  u16 port = 0;
  ASSERT_TRUE(hostuart_AttachTcp(1, 0, &port));
  ASSERT_NE(port, 0);
  const int peer = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  // The kernel completes the connection on the listening socket by itself; DTR rises once a poll
  // inside exchange has picked the peer up.
  EXPECT_FALSE(hostuart_Dtr(1));
  exchange(peer);
  EXPECT_TRUE(hostuart_Dtr(1));
  close(peer);
  // The close reaches the other socket after a delay, so polling repeats for up to about 200 ms.
  for (int i = 0; i < 200 && hostuart_Dtr(1); ++i) {
    usleep(1000);
    hostuart_PollInput();
  }
  EXPECT_FALSE(hostuart_Dtr(1));
}

TEST(HostUartOnCpu, PeerInputReachesTheProcessorClock) {
  hostcpu_Reset();
  hostuart_Reset();
  hostuart_AttachCpu();
  std::string path;
  ASSERT_TRUE(hostuart_AttachPty(0, &path));
  const int peer = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  hostuart_Write8(U0 + 0x03, 0x50);
  // Reload 0xFFF9, a divisor of 7, which is 115200 baud from UART0's 13 MHz.
  hostuart_Write8(U0 + 0x0F, 0xF9);
  hostuart_Write8(U0 + 0x0E, 0xFF);
  hostuart_Write8(U0 + 0x0B, 0x03);
  ASSERT_EQ(write(peer, "k", 1), 1);
  // The reader thread posts the input; the clock then times the byte.
  for (int i = 0; i < 2000 && !(hostuart_Peek8(U0 + 0x03) & 0x01); ++i) {
    // When there is nothing to wait for yet, it sleeps a real millisecond to give the reader
    // thread time to post the byte.
    if (!hostcpu_WaitForInterrupt()) usleep(1000);
  }
  EXPECT_EQ(hostuart_Read8(U0 + 0x13), 'k');
  EXPECT_GE(hostcpu_Now(), hostuart_CharTimeNs(0));
  hostuart_Write8(U0 + 0x13, 'l');
  // Keeps going until nothing is pending, which has to cover both the sending of 'l' and the quiet
  // time before it is passed to the peer.
  while (hostcpu_WaitForInterrupt()) {
  }
  char c = 0;
  pollfd pf{peer, POLLIN, 0};
  ASSERT_EQ(poll(&pf, 1, 2000), 1);
  ASSERT_EQ(read(peer, &c, 1), 1);
  EXPECT_EQ(c, 'l');
  close(peer);
  hostuart_Reset();
}

TEST_F(HostUart, FileBackEndAppendsOutputAndQueuesInput) {
  char out[] = "/tmp/hostuart_outXXXXXX";
  char in[] = "/tmp/hostuart_inXXXXXX";
  const int fo = mkstemp(out), fi = mkstemp(in);
  ASSERT_GE(fo, 0);
  ASSERT_GE(fi, 0);
  ASSERT_EQ(write(fo, "old", 3), 3);
  ASSERT_EQ(write(fi, "in", 2), 2);
  close(fo);
  close(fi);
  ASSERT_TRUE(hostuart_AttachFile(0, out, in));
  // The input file is queued during the attach, without a poll, and stays waiting because the
  // receiver is off.
  EXPECT_EQ(hostuart_RxWaiting(0), 2u);
  configure(U0, 13000000, 115200);
  hostuart_Write8(U0 + 0x13, '!');
  // One character time to send and two of quiet, after which the byte is written behind the
  // existing "old".
  run_chars(0, 3);
  std::ifstream f(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "old!");
  EXPECT_FALSE(hostuart_AttachFile(0, out, "/nonexistent/input"));
  unlink(out);
  unlink(in);
}

}  // namespace
