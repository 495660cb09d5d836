// What the master writes into the dual-port RAM, after the handshake, in
// any order: interrupt words, its index copies and bytes in the normal
// receive ring. Input: events: 0 an interrupt word (2 bytes), 1 the six
// copies and the primary of an index (which, then 7 words), 2 ring bytes
// (a chunk, the producer moved past them on all copies, then 0x81),
// 3 kernel ticks, 4 the emergency pass's producer and an event for it.
// A blocking report ends the input (the handset would stop there); the
// link never reads or writes outside the area, nor touches what the
// master owns, nor crashes.
#include <cstring>
#include <vector>

#include "fuzzgd.h"
#include "hostbus.h"
#include "tipctest.h"

// The master's cause 0 switches the handset off: here the input just goes on.
void hen3_30ShutDownPMU() {}

namespace {

using namespace tipctest;

// Offsets the master owns: its indices, its ring and its interrupt word.
std::vector<u16> MasterOwned() {
  std::vector<u16> v;
  for (u16 o = DPRAM_FMT_RXQ; o < DPRAM_FMT_RXQ + 2; ++o) v.push_back(o);
  for (u16 o = DPRAM_FMT_RXQ + DPRAM_FQ_A_IN; o < DPRAM_FMT_RXQ + DPRAM_FQ_A_OUT; ++o) v.push_back(o);
  for (u16 o = DPRAM_RAW_RXQ; o < DPRAM_RAW_RXQ + 2; ++o) v.push_back(o);
  for (u16 o = DPRAM_RAW_RXQ + DPRAM_RQ_BUFFER; o < DPRAM_FMT_TXQ; ++o) v.push_back(o);
  for (u16 o = DPRAM_FMT_TXQ + DPRAM_FQ_A_OUT; o < DPRAM_FMT_TXQ + DPRAM_FQ_BUFFER; ++o) v.push_back(o);
  for (u16 o = DPRAM_GET_INTR; o < DPRAM_GET_INTR + 2; ++o) v.push_back(o);
  return v;
}

bool Blocked() {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
  return false;
}

void Raise(u16 vp_Word) {
  hostdpram_Poke16(DPRAM_GET_INTR, vp_Word);
  hostcpu_RaiseLine(LINE_DPRAM);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  StartLink();
  FUZZ_CHECK(Idle(), "the handshake did not complete");
  Master().SetSilent(true);  // from here on the input is the master
  hostbus_ClearFaults();
  static const std::vector<u16> k_Owned = MasterOwned();
  std::vector<u8> owned(k_Owned.size());
  u16 producer = 0, emergency = 0;
  for (int events = 0; !in.Empty() && events < 48 && !Blocked(); ++events) {
    switch (in.Byte() % 5) {
      case 0: Raise(in.Word()); break;
      case 1: {
        const u16 base = (in.Byte() & 1) ? DPRAM_FMT_TXQ : DPRAM_FMT_RXQ;
        const u16 copies = base == DPRAM_FMT_RXQ ? DPRAM_FQ_A_IN : DPRAM_FQ_A_OUT;
        for (u16 i = 0; i < 6; ++i) hostdpram_Poke16(static_cast<u16>(base + copies + 2 * i), in.Word());
        hostdpram_Poke16(static_cast<u16>(base + (base == DPRAM_FMT_RXQ ? DPRAM_FQ_IN : DPRAM_FQ_OUT)), in.Word());
        break;
      }
      case 2: {
        for (u8 b : in.Chunk()) {
          hostdpram_Poke(static_cast<u16>(DPRAM_RAW_RXQ + DPRAM_RQ_BUFFER + producer), b);
          producer = static_cast<u16>((producer + 1) % DPRAM_RAW_RING);
        }
        for (u16 i = 0; i < 6; ++i) hostdpram_Poke16(static_cast<u16>(DPRAM_FMT_RXQ + DPRAM_FQ_A_IN + 2 * i), producer);
        hostdpram_Poke16(DPRAM_FMT_RXQ + DPRAM_FQ_IN, producer);
        Raise(0x81);
        break;
      }
      case 3: rtktest_RunFor(in.Byte() * TICK_NS); break;
      case 4: {
        for (u8 b : in.Chunk()) {
          hostdpram_Poke(static_cast<u16>(DPRAM_FMT_RXQ + DPRAM_FQ_BUFFER + emergency), b);
          emergency = static_cast<u16>((emergency + 1) % DPRAM_FMT_RING);
        }
        hostdpram_Poke16(DPRAM_FMT_RXQ + DPRAM_FQ_IN, emergency);
        Tipc1_05SetEventOverMsg(33, TIPC_EV_EMERG_DATA);
        break;
      }
    }
    for (size_t i = 0; i < k_Owned.size(); ++i) owned[i] = hostdpram_Peek(k_Owned[i]);
    rtktest_RunFor(MS);
    for (size_t i = 0; i < k_Owned.size(); ++i)
      FUZZ_CHECK(hostdpram_Peek(k_Owned[i]) == owned[i], "the link wrote what the master owns");
  }
  FUZZ_CHECK(hostbus_FaultCount() == 0, "an access outside the area");
  return 0;
}
