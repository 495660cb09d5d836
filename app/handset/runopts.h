// The runner's switches: parsed whole, checked, and named in every error.
//
//   RunOptions o;
//   std::string error;
//   switch (ParseRunOptions(argc, argv, &o, &error)) {
//     case ParseOutcome::kRun: ...
//     case ParseOutcome::kHelp: ...             // --help
//     case ParseOutcome::kError: puts(error);   // "--seconds: 'abc' is not a number of seconds"
//   }
#pragma once

#include <string>
#include <vector>

#include "rtkgener.h"

namespace runner {

// An outside end of a UART.
struct UartTarget {
  enum Kind { kNone, kPty, kTcp, kFile, kLoop } kind = kNone;  // kLoop: a loop-back plug
  u16 port = 0;        // kTcp
  std::string output;  // kFile
  std::string input;   // kFile, optional
};

// The far end of a data call's interworking function.
struct DataPeerTarget {
  enum Kind { kNone, kPty, kTcp, kLoop } kind = kNone;
  u16 port = 0;  // kTcp
};

// A test IMEI (TAC 00101000, serial 000001, its check digit).
inline constexpr const char kTestImei[] = "001010000000016";

struct RunOptions {
  std::string image;       // empty: the default image
  bool read_only = false;  // the image is never written
  UartTarget uart0{UartTarget::kPty, 0, {}, {}};
  UartTarget uart1{UartTarget::kNone, 0, {}, {}};
  DataPeerTarget data_peer;  // kNone: the small network takes no calls
  u16 data_loss = 0;         // per mille of the data call's frames lost each way
  std::string screen;      // empty: the default; "none": no snapshot
  std::string sim;         // card profile file; empty: the default card; "none": no card
  bool new_sim = false;    // a new card from the profile in place of the one kept beside the image
  std::string sim_pcap;    // every APDU as a GSMTAP SIM record; empty: none
  std::string cells;       // cell description file; empty: the default cell
  std::string gsmtap_pcap; // every block on the air as GSMTAP; empty: none
  std::string master_log;  // every link message the firmware sends the master; empty: none
  std::string keys;        // key script file, or "tty": the terminal's keys; empty: none
  std::string mic;         // what the microphone hears: an 8 kHz mono WAV file; empty: silence or the tone
  u16 mic_tone_hz = 0;     // tone:HZ, 1-3999 Hz; 0: none
  std::string earpiece;    // what the handset plays during calls, as a WAV file; empty: none
  std::vector<u8> test_sim_patterns;  // the four 3-byte EF AD patterns of a test card; empty: as stored
  // The IMEI a new image gets, as the factory writes it: 15 digits, the
  // last the check digit (a test range by default); empty: none.
  std::string imei = kTestImei;
  std::vector<u8> test_pages_version;  // low word of the test pages' version pair, 4 bytes; empty: as built
  bool virtual_um = false;   // a network's virtual Um in place of the cells
  std::string vum_group;     // its downlink group
  u16 vum_port = 0;
  u8 vum_pdch = 0;           // its cell's PDCH timeslots, bit n for timeslot n
  int boot_answer = -1;    // byte answered to the boot prompt, or none
  bool wait_pc = false;    // power on once a PC is on UART0
  bool no_dtr = false;     // the PC's DTR on UART0 stays off (factory test)
  u8 ram_fault_line = 0;   // external RAM address line stuck (1-16), 0: none
  bool ram_fault_high = false;
  std::string infrared_peer_host;  // the peer pushes go to (empty: none)
  u16 infrared_peer_port = 0;
  u16 infrared_port = 0;   // the infrared port's OBEX on 127.0.0.1:PORT; 0: none
  bool window = false;     // the panel and a keypad in a window on the display
  u8 window_scale = 3;     // panel pixels a handset pixel, 2-4
  bool fast = false;
  bool has_seconds = false;
  u64 seconds_ns = 0;      // stop when the virtual clock reaches it
  u64 resident_every_ns = 0;  // print the resident size this often (virtual); 0: never
};

enum class ParseOutcome { kRun, kHelp, kError };

ParseOutcome ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* error);

// Whole-value parsers (false on anything else).
// Seconds: finite, not negative, at most about 500 years.
bool ParseSeconds(const std::string& text, u64* ns);
// pty, tcp:PORT or loop.
bool ParseDataPeer(const std::string& text, DataPeerTarget* target);
// Timeslots 1 to 7 apart by commas ("7", "4,5,6,7"), each once, as a bit
// mask (bit n for timeslot n).
bool ParseTimeslots(const std::string& text, u8* mask);
// One byte in hex: one or two hex digits.
bool ParseHexByte(const std::string& text, u8* byte);
// Exactly n bytes in hex, two digits each.
bool ParseHexBytes(const std::string& text, size_t n, std::vector<u8>* bytes);
// An IMEI: 15 digits whose last is the Luhn check digit of the other 14, or
// 14 digits (the check digit is added).
bool ParseImei(const std::string& text, std::string* digits);
// The IMEI's 14 digits as the parameter store's IMEI block holds them
// (bytes 8-14: two digits a byte, the first in the high nibble).
void ImeiBlockBytes(const std::string& digits, u8 out[7]);
// tone:HZ with HZ 1..3999 (whole hertz).
bool ParseTone(const std::string& text, u16* hz);
// A TCP port, 1..65535.
bool ParsePort(const std::string& text, u16* port);
// An external RAM address line stuck: A1..A16, then :low or :high.
bool ParseRamFault(const std::string& text, u8* line, bool* high);
// none, pty, tcp:PORT, file:OUT[:IN].
bool ParseUart(const std::string& text, UartTarget* target);

// The usage text.
std::string Usage(const char* program);

}  // namespace runner
