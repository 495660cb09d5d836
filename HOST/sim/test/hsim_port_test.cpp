// The SIM interface registers with a card in the slot, driven as the
// interface driver drives them, on the interface's own clock.
#include <vector>

#include "hostcpu.h"

#include "hsim_terminal.h"

namespace hostsim::test {
namespace {

enum : u32 { kDmcon = HOSTSIM_DMA + 2, kDmcount = HOSTSIM_DMA + 6, kAdrh = HOSTSIM_DMA + 8, kAdrl = HOSTSIM_DMA + 10 };

u8 g_Buffer[64];
u8 g_Command[32];

SimProfile Parse(const char* text) {
  SimProfile p;
  ProfileError err;
  EXPECT_TRUE(ParseProfile(text, p, err)) << err.line << ": " << err.text;
  return p;
}

class SimPort : public testing::Test {
 protected:
  std::unique_ptr<SimCard> card = std::make_unique<SimCard>(DefaultProfile());
  std::vector<u8> raised;
  std::vector<u8> timing;

  void SetUp() override {
    hostsim_Reset();
    t_hostsim_Platform p;
    p.raise = [this](u8 line) { raised.push_back(line); };
    hostsim_SetPlatform(std::move(p));
    hostsim_OnAnswerTiming([this](u8 kind) { timing.push_back(kind); });
    hostsim_InsertCard(card.get());
  }
  void TearDown() override { hostsim_Reset(); }

  void Dma(u16 start, void* buffer, u16 count) {
    const u32 a = rtk_PtrToU32(buffer);
    hostsim_Write16(kDmcount, count);
    hostsim_Write16(kAdrh, static_cast<u16>(a >> 16));
    hostsim_Write16(kAdrl, static_cast<u16>(a));
    hostsim_Write16(kDmcon, start);
  }
  // Runs until the interface raises an interrupt; returns its line.
  u8 Wait() {
    raised.clear();
    while (raised.empty()) {
      const u64 next = hostsim_NextEventTime();
      if (next == HOSTSIM_NEVER) return 0xFF;
      hostsim_RunUntil(next);
    }
    return raised.front();
  }
  // A card of another profile in the slot.
  void Replace(const char* profile) {
    auto next = std::make_unique<SimCard>(Parse(profile));
    hostsim_InsertCard(next.get());
    card = std::move(next);
  }
  void Activate(u8 cls = kClassB) {
    hostsim_Write16(HOSTSIM_CONTROL, 0x0066);  // clock, receive
    hostsim_Write8(HOSTSIM_DIVISOR, 186);
    Dma(0x0200, g_Buffer, 2);
    hostsim_Activate(cls);
  }
  // Sends bytes by DMA (the interface's one-byte path for a single one).
  void Send(const Bytes& bytes) {
    // The driver's turnaround delay: 6 ETU after the last reception.
    const u64 etu = 2u * hostsim_Read8(HOSTSIM_DIVISOR);
    hostsim_RunUntil(hostsim_Now() + (6 * etu * 4000 + 12) / 13);
    std::copy(bytes.begin(), bytes.end(), g_Command);
    hostsim_Write16(HOSTSIM_CONTROL, 0x0005);
    if (bytes.size() == 1) {
      hostsim_Write8(HOSTSIM_TRANSMIT, bytes[0]);
      EXPECT_EQ(Wait(), HOSTSIM_LINE_STATUS);
      EXPECT_EQ(hostsim_Read16(HOSTSIM_STATUS) & 0x0001, 0x0001);
      hostsim_Write16(HOSTSIM_STATUS, 0xFFFE);
    } else {
      Dma(0x0600, g_Command, static_cast<u16>(bytes.size()));
      EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
      EXPECT_EQ(hostsim_Read16(kDmcon), 0x0408);
      hostsim_Write16(kDmcon, 0);
    }
    hostsim_Write16(HOSTSIM_CONTROL, 0x0044);
  }
  u8 ReceiveOne() {
    EXPECT_EQ(Wait(), HOSTSIM_LINE_STATUS);
    EXPECT_EQ(hostsim_Read16(HOSTSIM_STATUS) & 0x0002, 0x0002);
    hostsim_Write16(HOSTSIM_STATUS, 0xFFFD);
    return hostsim_Read8(HOSTSIM_RECEIVE);
  }
  void ReadAtr(size_t rest) {
    EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
    hostsim_Write16(kDmcon, 0);
    Dma(0x0200, g_Buffer + 2, static_cast<u16>(rest));
    EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
    EXPECT_EQ(hostsim_Read16(kDmcon), 0x0001);
    hostsim_Write16(kDmcon, 0);
  }
};

TEST_F(SimPort, AnswerToResetByDmaAndACommand) {
  Activate();
  EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
  EXPECT_EQ(hostsim_Read16(kDmcon), 0x0001);
  EXPECT_EQ(hostsim_Read16(kDmcount), 0);
  EXPECT_EQ(g_Buffer[0], 0x3B);
  EXPECT_EQ(g_Buffer[1], 0x98);
  EXPECT_EQ(hostsim_Read16(HOSTSIM_STATUS) & 0x0040, 0x0040);  // TS detected
  // TS starts 2000 clocks after RST, which follows VCC by 500; T0 is
  // complete 12 + 11 ETU later.
  EXPECT_EQ(hostsim_CardCycles(), 500u + 2000 + 23 * 372);
  hostsim_Write16(kDmcon, 0);
  Dma(0x0200, g_Buffer + 2, 13);
  EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
  EXPECT_EQ(Bytes(g_Buffer, g_Buffer + 15), (Bytes{0x3B, 0x98, 0x94, 0x80, 0x1F, 0xC6, 0x80, 0x66,
                                                   0x48, 0x53, 0x49, 0x4D, 0x30, 0x31, 0xAD}));
  hostsim_Write16(kDmcon, 0);
  EXPECT_TRUE(timing.empty());

  // PPS at 372/1, then the command at 0x94 (divisor 32: 64 clocks per ETU).
  Send({0xFF, 0x10, 0x94, 0x7B});
  Dma(0x0200, g_Buffer, 4);
  EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
  EXPECT_EQ(Bytes(g_Buffer, g_Buffer + 4), (Bytes{0xFF, 0x10, 0x94, 0x7B}));
  hostsim_Write16(kDmcon, 0);
  hostsim_Write8(HOSTSIM_DIVISOR, 32);
  EXPECT_EQ(card->EtuCycles(), 64u);

  Send({0xA0, 0xA4, 0x00, 0x00, 0x02});
  EXPECT_EQ(ReceiveOne(), 0xA4);
  Send({0x7F});  // one byte at a time through the transmit register
  Send({0x20});
  EXPECT_EQ(ReceiveOne(), 0x9F);
  EXPECT_EQ(ReceiveOne(), 0x16);
  EXPECT_EQ(card->Stats().timingViolations, 0u);
}

TEST_F(SimPort, InverseConventionIsDetected) {
  Replace("convention inverse\n");
  Activate();
  ReadAtr(card->Profile().atr.size() - 2);
  EXPECT_EQ(g_Buffer[0], 0x03);
  EXPECT_EQ(hostsim_Read16(HOSTSIM_STATUS) & 0x0044, 0x0040);  // TS seen, no parity error
  for (size_t i = 0; i < card->Profile().atr.size(); ++i) {
    EXPECT_EQ(InverseByte(g_Buffer[i]), card->Profile().atr[i]);
  }
  // The interface sends with inverse parity: the card takes the bytes.
  Send({InverseByte(0xA0), InverseByte(0xF2), 0xFF, 0xFF, InverseByte(0x16)});
  EXPECT_EQ(ReceiveOne(), InverseByte(0xF2));
  EXPECT_EQ(card->Stats().parityErrors, 0u);
}

TEST_F(SimPort, ParityErrorsBothWays) {
  Activate();
  ReadAtr(13);
  hostsim_Write16(HOSTSIM_STATUS, 0x0080);
  // The card's character arrives with a wrong parity twice: the interface
  // reports each and signals it; the third is good.
  Send({0xA0, 0xF2, 0x00, 0x00, 0x16});
  card->CorruptNextSent(2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Wait(), HOSTSIM_LINE_STATUS);
    EXPECT_EQ(hostsim_Read16(HOSTSIM_STATUS), 0x0004);
    hostsim_Write16(HOSTSIM_STATUS, 0xFFFB);
  }
  EXPECT_EQ(ReceiveOne(), 0xF2);
  EXPECT_EQ(card->Stats().repeats, 2u);
  Dma(0x0200, g_Buffer, 24);
  EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
  EXPECT_EQ(g_Buffer[22], 0x90);
  hostsim_Write16(kDmcon, 0);

  // The card refuses a character the interface sends: status bit 8, and the
  // interface sends it again.
  card->RefuseNextReceived(1);
  std::copy_n(Bytes{0xA0, 0xF2, 0x00, 0x00, 0x16}.begin(), 5, g_Command);
  hostsim_Write16(HOSTSIM_CONTROL, 0x0005);
  Dma(0x0600, g_Command, 5);
  EXPECT_EQ(Wait(), HOSTSIM_LINE_STATUS);
  EXPECT_EQ(hostsim_Read16(HOSTSIM_STATUS), 0x0100);
  hostsim_Write16(HOSTSIM_STATUS, 0xFEFF);
  EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
  hostsim_Write16(kDmcon, 0);
  hostsim_Write16(HOSTSIM_CONTROL, 0x0044);
  EXPECT_EQ(ReceiveOne(), 0xF2);
}

TEST_F(SimPort, WaitingTimeAndAnswerTiming) {
  Activate();
  ReadAtr(13);
  card->SetMute(true);
  Send({0xA0, 0xF2, 0x00, 0x00, 0x16});
  const u64 sent = hostsim_CardCycles();
  EXPECT_EQ(Wait(), HOSTSIM_LINE_STATUS);
  EXPECT_EQ(hostsim_Read16(HOSTSIM_STATUS) & 0x0010, 0x0010);
  // 9600 ETU from the leading edge of the last character sent.
  EXPECT_EQ(hostsim_CardCycles() - (sent - 12 * 372), 9600u * 372);
  EXPECT_TRUE(timing.empty());

  // A mute card: the power chip hears of it 40000 clocks after RST.
  hostsim_Deactivate();
  Activate();
  EXPECT_EQ(Wait(), HOSTSIM_LINE_STATUS);  // the waiting time runs out too
  EXPECT_EQ(timing, (std::vector<u8>{HOSTSIM_MUTE}));

  // An answer that starts too early.
  Replace("atrdelay 100\n");
  timing.clear();
  Activate();
  EXPECT_EQ(Wait(), HOSTSIM_LINE_DMA);
  EXPECT_EQ(timing, (std::vector<u8>{HOSTSIM_EARLY_ANSWER}));
}

TEST_F(SimPort, ClockStopAndDeactivation) {
  Replace("clockstop only-high\n");
  Activate();
  ReadAtr(card->Profile().atr.size() - 2);
  hostsim_Write16(HOSTSIM_CONTROL, 0x0004);
  hostsim_RunUntil(hostsim_Now() + 1000000);
  hostsim_SetClockStopHigh(true);
  hostsim_Write16(HOSTSIM_CONTROL, 0x0000);
  EXPECT_FALSE(card->ClockRunning());
  const u64 stopped = hostsim_CardCycles();
  hostsim_RunUntil(hostsim_Now() + 1000000);
  EXPECT_EQ(hostsim_CardCycles(), stopped);
  EXPECT_EQ(hostsim_NextEventTime(), HOSTSIM_NEVER);
  hostsim_Write16(HOSTSIM_CONTROL, 0x0044);
  EXPECT_TRUE(card->ClockRunning());
  hostsim_RunUntil(hostsim_Now() + 1000000);
  Send({0xA0, 0xF2, 0x00, 0x00, 0x16});
  EXPECT_EQ(ReceiveOne(), 0xF2);
  EXPECT_EQ(card->Stats().clockViolations, 0u);

  hostsim_Deactivate();
  EXPECT_FALSE(card->Powered());
  hostsim_InsertCard(nullptr);
  hostsim_Activate(kClassB);
  EXPECT_FALSE(hostsim_Active());
}

}  // namespace
}  // namespace hostsim::test

namespace hostsim::test {
namespace {

u32 g_DmaInterrupts = 0;

void DmaHandler(u8) {
  ++g_DmaInterrupts;
  hostsim_Write16(kDmcon, 0);
  if (g_DmaInterrupts == 1) {  // TS and T0 in: the rest of the answer
    const u32 a = rtk_PtrToU32(g_Buffer + 2);
    hostsim_Write16(kDmcount, 13);
    hostsim_Write16(kAdrh, static_cast<u16>(a >> 16));
    hostsim_Write16(kAdrl, static_cast<u16>(a));
    hostsim_Write16(kDmcon, 0x0200);
  }
}

TEST(SimPortOnCpu, InterruptsComeOnTheProcessorsClock) {
  g_DmaInterrupts = 0;
  for (u8& b : g_Buffer) b = 0;
  hostcpu_Reset();
  hostsim_Reset();
  hostsim_AttachCpu();
  SimCard card(DefaultProfile());
  hostsim_InsertCard(&card);
  hostcpu_ConfigureLine(HOSTSIM_LINE_DMA, 2, false, DmaHandler);
  hostcpu_SetStatus(0);
  hostsim_Write16(HOSTSIM_CONTROL, 0x0066);
  const u32 a = rtk_PtrToU32(g_Buffer);
  hostsim_Write16(kDmcount, 2);
  hostsim_Write16(kAdrh, static_cast<u16>(a >> 16));
  hostsim_Write16(kAdrl, static_cast<u16>(a));
  hostsim_Write16(kDmcon, 0x0200);
  hostsim_Activate(kClassB);
  while (g_DmaInterrupts == 0 && hostcpu_WaitForInterrupt()) {
  }
  // T0 complete: 500 + 2000 + 23 x 372 card clocks at 3.25 MHz.
  EXPECT_EQ(hostcpu_Now(), (11056ull * 4000 + 12) / 13);
  while (g_DmaInterrupts == 1 && hostcpu_WaitForInterrupt()) {
  }
  EXPECT_EQ(g_Buffer[14], 0xAD);
  hostsim_Write16(HOSTSIM_CONTROL, 0x0004);   // receiver off: no waiting time
  EXPECT_FALSE(hostcpu_WaitForInterrupt());  // nothing more: the card waits
  hostsim_Reset();
  hostcpu_Reset();
}

}  // namespace
}  // namespace hostsim::test
