// Interactive RAM dump to a PC on UART0 after a blocking report.
#include "din0crash.h"
#include "din3report.h"
#include "din3gd.h"
#include "din5reg.h"
#include "din6cpu.h"
#include "din7idle.h"
#include "tipc.h"
#include "hsc.h"
#include "kid.h"

namespace {

// Lets a PC fetch the RAM contents after a blocking report. The session sets up UART0, shows the
// error code and waits for a request or for the key that ends it. It then sends two header words,
// the version text for the compressed kind, and the RAM window block by block. All of these are
// acknowledged by checksum, and both ways out finish with the same power-chip write.
constexpr u32 kRamStart = 0x01000000u;
constexpr u32 kBlockBytes = 8 * 1024;

// Sends bytes and waits for their sum from the PC; resends on a mismatch.
void SendAcknowledged(const u8* pp_Data, u32 vp_Length) {
  // There is no retry limit or timeout: the loop ends when the PC returns the 8-bit sum. Bytes
  // 0xFF and 0x02 need the answer 0x01; anything else gets 0x44 and the whole piece is sent again.
  for (;;) {
    u8 vl_Sum = 0;
    for (u32 i = 0; i < vp_Length; ++i) {
      UART0_putc(pp_Data[i]);
      vl_Sum = static_cast<u8>(vl_Sum + pp_Data[i]);
    }
    u8 vl_Answer = din0_Uart0ReadPolling();
    bool vl_Ok = vl_Answer == vl_Sum;
    UART0_putc(vl_Ok ? 0x77 : 0x44);
    if (vl_Ok) return;
  }
}

void SendWordAcknowledged(u32 vp_Value) {
  // Low byte first, so kRamStart goes out as 00 00 00 01.
  u8 al_Bytes[4] = {static_cast<u8>(vp_Value), static_cast<u8>(vp_Value >> 8),
                    static_cast<u8>(vp_Value >> 16), static_cast<u8>(vp_Value >> 24)};
  SendAcknowledged(al_Bytes, 4);
}

bool Uart0HasByte() { return (din5_Rd8(0xFFFF9003) & 0x01) != 0; }

u8 Uart0TakeByte() {
  u8 vl_Byte = din5_Rd8(0xFFFF9013);
  din5_Wr8(0xFFFF9003, static_cast<u8>(din5_Rd8(0xFFFF9003) & ~0x01u));
  return vl_Byte;
}

// The screen loop until the PC asks for a dump (its kind: 0xCD or 0xAB), or
// 0 when three presses of key 7 end the session.
u8 WaitForPc(u32 vp_Code) {
  static const u16 ka_Colours[3] = {DIN_DUMP_YELLOW, DIN_DUMP_GREEN, DIN_DUMP_RED};
  din3_FillScreen(DIN_DUMP_WHITE);
  u32 vl_Count = 0;
  u8 vl_Presses = 0;
  for (;;) {
    din5_Wr16(DIN_REG_WATCHDOG, 0x0800);
    u8 vl_Event = din5_Rd8(DIN_REG_KEY_EVENT);
    if (vl_Event != 0) {
      u8 vl_Key = din5_Rd8(DIN_REG_KEY_CODE);
      din5_Wr8(DIN_REG_KEY_EVENT, 0);
      // The increment below brings this to 100000, so the code is redrawn at once in the colour
      // for the new number of presses.
      vl_Count = 99999;
      if (vl_Key == DIN_DUMP_KEY && vl_Event != DIN_KEY_RELEASED && ++vl_Presses >= 3) return 0;
    }
    if (Uart0HasByte()) {
      u8 vl_Kind = Uart0TakeByte();
      // Other bytes are dropped and the wait goes on.
      if (vl_Kind == 0xCD || vl_Kind == 0xAB) return vl_Kind;
    }
    ++vl_Count;
    // The code appears at 100000 passes and is wiped at 200000, which makes it blink. Each long
    // drawing step is followed by a watchdog write.
    if (vl_Count == 100000) {
      din3_DrawCode(vp_Code, ka_Colours[vl_Presses < 3 ? vl_Presses : 2]);
      din5_Wr16(DIN_REG_WATCHDOG, 0x0800);
    } else if (vl_Count >= 200000) {
      din3_FillScreen(DIN_DUMP_WHITE);
      din5_Wr16(DIN_REG_WATCHDOG, 0x0800);
      vl_Count = 0;
    }
    hostbus_BusyPoll();
  }
}

}  // namespace

void din3_FillScreen(u16 vp_Colour) {
  lcd_SetPixelArea(0, 0, 127, 127);
  for (u32 i = 0; i < 128u * 128u; ++i) LCDWriteDatCl(vp_Colour);
}

void din3_DrawCode(u32 vp_Code, u16 vp_Colour) {
  for (u32 d = 0; d < 8; ++d) {
    // Digits go from the highest nibble down: d = 0 shifts by 28, d = 7 by 0.
    const u8* pl_Glyph = dinFont[vp_Code >> (28 - 4 * d) & 0xFu];
    u16 vl_X = static_cast<u16>(DIN_DUMP_X + 8 * d);
    lcd_SetPixelArea(vl_X, DIN_DUMP_Y, static_cast<u16>(vl_X + 7), DIN_DUMP_Y + 15);
    for (u32 vl_Row = 0; vl_Row < 16; ++vl_Row)
      for (u32 vl_Col = 0; vl_Col < 8; ++vl_Col) {
        // A glyph is 16 bytes, one per column, first for the upper eight rows and then for the
        // lower. Row 10, column 3 is bit 2 of byte 11.
        u8 vl_Bits = pl_Glyph[vl_Row < 8 ? vl_Col : 8 + vl_Col];
        bool vl_On = (vl_Bits >> (vl_Row & 7u)) & 1u;
        LCDWriteDatCl(vl_On ? vp_Colour : u16{DIN_DUMP_WHITE});
      }
  }
}

// The firmware's RAM as the dump sees it: the host places it in the fw
// sections; secret fields leave as DIN_SECRET_FILL.
void din3_RamDumpSession(u32 vp_Code) {
  din0_InitUart0Polled();
  UART0_putc(0xFF);
  if (v_master_BD == 0) dpram_send_BDCause(vp_Code);
  u8 vl_Kind = WaitForPc(vp_Code);
  if (vl_Kind == 0) {
    din2_31SetPMUWithPollingI2C(3, 1);
    return;
  }
  bool vl_Compressed = vl_Kind == 0xCD;
  u32 vl_Length = din6_RamWindowSize();
  // The first word differs by kind: the error code for 0xCD, the RAM start address for 0xAB.
  SendWordAcknowledged(vl_Compressed ? vp_Code : kRamStart);
  SendWordAcknowledged(vl_Length);
  if (vl_Compressed) {
    const char* pl_Version = GetSWVername();
    u32 n = 0;
    while (pl_Version[n]) ++n;
    u8 al_Text[64];
    // The text is sent with its zero if it fits in 63 bytes, and is cut there otherwise. The
    // single 0 that follows is not acknowledged.
    u32 vl_TextLength = n + 1 < sizeof al_Text - 1 ? n + 1 : sizeof al_Text - 1;
    for (u32 i = 0; i < vl_TextLength; ++i) al_Text[i] = static_cast<u8>(i < n ? pl_Version[i] : 0);
    SendAcknowledged(al_Text, vl_TextLength);
    UART0_putc(0);
  }
  din5_Wr16(DIN_REG_GPIO, static_cast<u16>(din5_Rd16(DIN_REG_GPIO) & ~(1u << 4)));
  static u8 sa_Block[kBlockBytes];
  // Worst case of din3_CompressBlock: five bytes for each four-byte word, when no two equal fill
  // words are adjacent.
  static u8 sa_Out[kBlockBytes / 4 * 5];
  for (u32 vl_Off = 0; vl_Off < vl_Length; vl_Off += kBlockBytes) {
    u32 vl_Bytes = vl_Length - vl_Off < kBlockBytes ? vl_Length - vl_Off : kBlockBytes;
    din6_RamWindowRead(vl_Off, sa_Block, vl_Bytes, din3_IsSecret, DIN_SECRET_FILL);
    if (vl_Compressed) {
      u32 al_Words[kBlockBytes / 4];
      // Whole words only, so the window size must be a multiple of four for the compressed kind.
      for (u32 i = 0; i < vl_Bytes / 4; ++i)
        al_Words[i] = static_cast<u32>(sa_Block[4 * i]) | static_cast<u32>(sa_Block[4 * i + 1]) << 8 |
                      static_cast<u32>(sa_Block[4 * i + 2]) << 16 | static_cast<u32>(sa_Block[4 * i + 3]) << 24;
      u32 vl_Size = din3_CompressBlock(al_Words, vl_Bytes / 4, sa_Out);
      SendAcknowledged(sa_Out, vl_Size);
    } else {
      SendAcknowledged(sa_Block, vl_Bytes);
    }
  }
  din2_31SetPMUWithPollingI2C(3, 1);
}
