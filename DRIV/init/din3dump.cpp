// Interactive RAM dump to a PC on UART0 after a blocking report.
#include "din0start.h"
#include "din3gd.h"
#include "din5reg.h"
#include "din7idle.h"
#include "din8absent.h"
#include "dinhost.h"
#include "kid.h"

namespace {

// Runs one dump dialogue with a PC over polled UART 0. The PC's first valid byte picks the
// compressed (0xCD) or raw (0xAB) form, then come two header words, a version text in the
// compressed form only, and the RAM window in blocks of up to 8 KB. Headers, text and blocks all
// pass through SendAcknowledged, so the PC must answer each with its checksum before the next one
// starts.
constexpr u32 kRamStart = 0x01000000u;
constexpr u32 kBlockBytes = 8 * 1024;

// Sends bytes and waits for their sum from the PC; resends on a mismatch.
void SendAcknowledged(const u8* pp_Data, u32 vp_Length) {
  for (;;) {
    // Restarts at 0 for each attempt and wraps at 8 bits: the bytes 0xFF and 0x02 give 0x01.
    u8 vl_Sum = 0;
    for (u32 i = 0; i < vp_Length; ++i) {
      UART0_putc(pp_Data[i]);
      vl_Sum = static_cast<u8>(vl_Sum + pp_Data[i]);
    }
    u8 vl_Answer = din0_Uart0ReadPolling();
    bool vl_Ok = vl_Answer == vl_Sum;
    // Tells the PC whether to keep the data (0x77) or to expect the same bytes again from the
    // start (0x44).
    UART0_putc(vl_Ok ? 0x77 : 0x44);
    if (vl_Ok) return;
  }
}

void SendWordAcknowledged(u32 vp_Value) {
  u8 al_Bytes[4] = {static_cast<u8>(vp_Value), static_cast<u8>(vp_Value >> 8),
                    static_cast<u8>(vp_Value >> 16), static_cast<u8>(vp_Value >> 24)};
  SendAcknowledged(al_Bytes, 4);
}

}  // namespace

// The firmware's RAM as the dump sees it: the host places it in the fw
// sections; secret fields leave as DIN_SECRET_FILL.
void din3_RamDumpSession(u32 vp_Code) {
  din0_InitUart0Polled();
  UART0_putc(0xFF);
  if (v_master_BD == 0) dpram_send_BDCause(vp_Code);
  u8 vl_Kind = 0;
  while (vl_Kind != 0xCD && vl_Kind != 0xAB) {
    din5_Wr16(DIN_REG_WATCHDOG, 0x0800);
    vl_Kind = din0_Uart0ReadPolling();
  }
  bool vl_Compressed = vl_Kind == 0xCD;
  u32 vl_Length = dinhost_RamWindowSize();
  // The first word differs by form: the report code when compressed, the RAM start address when
  // raw.
  SendWordAcknowledged(vl_Compressed ? vp_Code : kRamStart);
  SendWordAcknowledged(vl_Length);
  if (vl_Compressed) {
    const char* pl_Version = GetSWVername();
    u32 n = 0;
    while (pl_Version[n]) ++n;
    u8 al_Text[64];
    // Counts the terminating zero but stops at 63 bytes. A 5-character name sends 6 bytes, while a
    // 70-character one sends 63 characters without a zero.
    u32 vl_TextLength = n + 1 < sizeof al_Text - 1 ? n + 1 : sizeof al_Text - 1;
    for (u32 i = 0; i < vl_TextLength; ++i) al_Text[i] = static_cast<u8>(i < n ? pl_Version[i] : 0);
    SendAcknowledged(al_Text, vl_TextLength);
    UART0_putc(0);
  }
  din5_Wr16(DIN_REG_GPIO, static_cast<u16>(din5_Rd16(DIN_REG_GPIO) & ~(1u << 4)));
  static u8 sa_Block[kBlockBytes];
  // Sized for the worst case, where each 4-byte word needs an extra count byte: 2048 words become
  // 10240 bytes.
  static u8 sa_Out[kBlockBytes / 4 * 5];
  for (u32 vl_Off = 0; vl_Off < vl_Length; vl_Off += kBlockBytes) {
    // The last block may be short: a window of 20000 bytes goes out as 8192, 8192 and 3616.
    u32 vl_Bytes = vl_Length - vl_Off < kBlockBytes ? vl_Length - vl_Off : kBlockBytes;
    // Secret bytes are replaced during the read, so neither form ever has them in its buffers.
    dinhost_RamWindowRead(vl_Off, sa_Block, vl_Bytes, din3_IsSecret, DIN_SECRET_FILL);
    if (vl_Compressed) {
      u32 al_Words[kBlockBytes / 4];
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
