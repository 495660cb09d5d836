// What the PC sends to the AT port: bytes in pieces of any content through
// ATPCTM's accumulation, whole lines as ATPCTM hands them to the parser
// (up to past the line buffer), SMS text after +CMGS or +CMGW opened it,
// the MMI's inhibit masks and time. Input: events: 0 PC bytes (a chunk),
// 1 a line (a chunk), 2 a long line (a length word, then a chunk repeated
// to it), 3 SMS text entry opened, 4 an inhibit mask (a byte), 5 ticks (a
// byte). No blocking report, the buffers within their sizes, and the pools
// back where they were once the line and the store are done.
#include <vector>

#include "atp9int.h"
#include "atprig.h"
#include "din3gd.h"
#include "fuzzkit.h"

namespace {
u8 AcceptText(const char*, u16) { return ATP_RET_SENT; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  atprig::Start();
  p_atp_SmsTextHandler = AcceptText;
  atprig::Ticks(100);
  const u32 vl_Held = atprig::HeldBlocks();
  for (int events = 0; !in.Empty() && events < 48; ++events) {
    switch (in.Byte() % 6) {
      case 0: {
        const std::vector<u8> b = in.Chunk();
        atprig::Pc(b.data(), static_cast<u16>(b.size()));
        break;
      }
      case 1: {
        const std::vector<u8> b = in.Chunk();
        atprig::Line(b.data(), static_cast<u16>(b.size()));
        break;
      }
      case 2: {
        const u16 n = static_cast<u16>(in.Word() % 2200);
        const std::vector<u8> piece = in.Chunk();
        std::vector<u8> b(n, 'E');
        for (u16 i = 0; i < n && !piece.empty(); ++i) b[i] = piece[i % piece.size()];
        if (in.Byte() & 1)
          atprig::Pc(b.data(), n);
        else
          atprig::Line(b.data(), n);
        break;
      }
      case 3:
        v_atp_GetSMSMsg = 1;
        v_atp_SmsCommand = static_cast<u8>(in.Byte() & 1 ? 79 : 80);
        atp1_170SendConfig();
        atprig::Ticks(1);
        break;
      case 4: atprig::SetInhibit(in.Byte()); break;
      case 5: atprig::Ticks(in.Byte()); break;
    }
    FUZZ_CHECK(v_atpctm_ReceivedCommandLength <= ATPCTM_LINE_SIZE, "ATPCTM's line past its buffer");
    FUZZ_CHECK(v_atp_LengthReceivedCommand <= ATP_LINE_SIZE, "the interpreter's line past its buffer");
    FUZZ_CHECK(s_atp_TxBuffer.v_Length <= ATP_TX_SIZE, "transmit buffer past its size");
  }
  // The line, a sequence and the store's write-behind end.
  v_atp_GetSMSMsg = 0;
  const u8 al_End[] = {'\r', 0x1B};
  atprig::Pc(al_End, sizeof al_End);
  atprig::Ticks(300);
  // DTR drops: PPP sessions close; a call still setting up ends with its
  // completion time-out (S7).
  atprig::DtrDrop();
  atprig::Ticks(300);
  if (v_atp_CurrentCallId != ATP_NO_CALL) atprig::Ticks(atp_SReg(ATP_S7) * 1'000'000u / 4615u / 2u + 10u);
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i)
    FUZZ_CHECK(din3_GdReport(i).v_Level != DIN_GD_BLOCKING || din3_GdReport(i).v_Code == 0x7405F5FFu,
               "blocking General Defense report other than AT+BLOCKING's");
  FUZZ_CHECK(atprig::HeldBlocks() == vl_Held, "pool blocks kept");
  atprig::Stop();
  return 0;
}
