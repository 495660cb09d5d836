/*
 * Turns the command line into one RunOptions value, or into an error text that names the switch at
 * fault. The small parsers each take a whole string and write their result only on success, so a
 * caller can rely on the return value alone. ParseRunOptions walks the arguments over a private
 * copy of the options, hands each value to its parser, then checks combinations of switches once
 * the walk is done. Only after those checks does the copy replace the caller's options. Usage
 * builds the help text separately, and its wording has to be kept in step with the switches and
 * defaults by hand.
 */
#include "runopts.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hostvumlink.h"

namespace runner {
namespace {

constexpr double kMaxSeconds = 1.5e10;  // ns still fit in 64 bits
// Four patterns of three bytes, so the switch's value must be exactly 24 hex digits.
constexpr size_t kTestSimPatternBytes = 12;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The callers run this before strtoul, which by itself would accept leading blanks and a sign and
// would stop quietly at the first other character. Empty text is refused, so a conversion that
// follows has at least one digit.
bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Joins the pieces into one sentence, so `why` must start with a verb: --window-scale=5 gives
// "--window-scale: '5' is not 2, 3 or 4".
std::string Bad(const std::string& name, const std::string& value, const char* why) {
  return name + ": '" + value + "' " + why;
}

}  // namespace

// Fractions are allowed and rounded to the nearest nanosecond: "1.5" gives 1500000000. The first
// character is tested by hand because strtod skips leading whitespace and accepts a sign, so " 5",
// "+5" and "-0" would otherwise pass.
bool ParseSeconds(const std::string& text, u64* ns) {
  if (text.empty() || std::strchr("+-", text[0]) != nullptr || std::isspace(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  // strtod sets errno on a range error but does not clear it on success, so an older ERANGE would
  // make a good value fail below.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Comparing `end` with the end of the string refuses trailing text such as "5s". The words "inf"
  // and "nan" parse completely and without ERANGE, which is why the finite test is needed as well.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v) || v < 0 || v > kMaxSeconds) {
    return false;
  }
  *ns = static_cast<u64>(std::llround(v * 1e9));
  return true;
}

// The digits are checked first because strtoul in base 16 would also take a sign, a blank or an
// "0x" prefix. A single digit is the low nibble: "a" gives 0x0A. With two digits at most, the cast
// to a byte loses nothing.
bool ParseHexByte(const std::string& text, u8* byte) {
  if (text.empty() || text.size() > 2) return false;
  for (char c : text)
    if (!IsHexDigit(c)) return false;
  *byte = static_cast<u8>(std::strtoul(text.c_str(), nullptr, 16));
  return true;
}

namespace {
// Reads the first 14 characters only, which must already be known to be digits; a 15th is ignored,
// so the caller can pass either length.
char LuhnDigit(const std::string& d14) {
  unsigned sum = 0;
  for (size_t k = 0; k < 14; ++k) {
    // The digits at odd indexes are doubled. A doubled value above 9 counts as the sum of its own
    // digits, which is the same as subtracting 9: 7 becomes 14, then 5.
    const unsigned d = static_cast<unsigned>(d14[k] - '0'), w = k % 2 != 0 ? 2 * d : d;
    sum += w > 9 ? w - 9 : w;
  }
  // The outer remainder turns 10 into 0 when the sum is a multiple of 10. For 00101000000001 the
  // sum is 1 + 1 + 2 = 4, so the check digit is 6, as in kTestImei.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}
}  // namespace

// Whichever length comes in, the result has 15 digits, so later code need not handle two forms. A
// 15-digit text with a wrong last digit is refused, not corrected.
bool ParseImei(const std::string& text, std::string* digits) {
  if (text.size() != 14 && text.size() != 15) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const char check = LuhnDigit(text);
  if (text.size() == 15 && text[14] != check) return false;
  *digits = text.substr(0, 14) + check;
  return true;
}

// Does no checking: `digits` must hold at least 14 decimal digits, as ParseImei leaves them. The
// check digit at index 14 is not packed. For 001010000000016 the bytes are 00 10 10 00 00 00 01.
void ImeiBlockBytes(const std::string& digits, u8 out[7]) {
  for (size_t k = 0; k < 7; ++k)
    out[k] = static_cast<u8>((digits[2 * k] - '0') << 4 | (digits[2 * k + 1] - '0'));
}

bool ParseHexBytes(const std::string& text, size_t n, std::vector<u8>* bytes) {
  // With the length fixed at 2n, each piece cut below has exactly two characters, so the one-digit
  // form that ParseHexByte accepts cannot slip in and shift the bytes after it.
  if (text.size() != 2 * n) return false;
  // Filled aside and moved out at the end, so a bad digit halfway leaves the caller's vector as it
  // was.
  std::vector<u8> out(n);
  for (size_t i = 0; i < n; ++i)
    if (!ParseHexByte(text.substr(2 * i, 2), &out[i])) return false;
  *bytes = std::move(out);
  return true;
}

bool ParseRamFault(const std::string& text, u8* line, bool* high) {
  const size_t colon = text.find(':');
  // A colon before index 2 would leave no room for a digit after the letter. Empty text has no
  // colon, so the first test ends the check before text[0] matters.
  if (colon == std::string::npos || colon < 2 || (text[0] != 'A' && text[0] != 'a')) return false;
  const std::string digits = text.substr(1, colon - 1), level = text.substr(colon + 1);
  if (!IsDigits(digits) || digits.size() > 2 || (level != "low" && level != "high")) return false;
  const unsigned long n = std::strtoul(digits.c_str(), nullptr, 10);
  if (n < 1 || n > 16) return false;
  *line = static_cast<u8>(n);
  *high = level == "high";
  return true;
}

// Digits sit at even indexes and commas at odd ones, hence the step of two. "4,5" sets bits 4 and
// 5, giving 0x30, and "4,5,6,7" gives 0xF0. Bit 0 is never set, and a successful result is never
// zero.
bool ParseTimeslots(const std::string& text, u8* mask) {
  if (text.empty()) return false;
  u8 m = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    const char c = text[i];
    // The range test comes first so that the shift count is 1 to 7. The mask built so far then
    // serves to refuse a timeslot named twice.
    if (c < '1' || c > '7' || (m >> (c - '0') & 1) != 0) return false;
    // What follows a digit must be a comma, and that comma must not be the last character: "45"
    // and "4," both fail here.
    if (i + 1 < text.size() && (text[i + 1] != ',' || i + 2 == text.size())) return false;
    m = static_cast<u8>(m | 1u << (c - '0'));
  }
  *mask = m;
  return true;
}

bool ParsePort(const std::string& text, u16* port) {
  // Five digits are enough for 65535 and keep the converted number small. Leading zeros count
  // towards the length, so "00080" is port 80 but "000080" is refused.
  if (!IsDigits(text) || text.size() > 5) return false;
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  if (v < 1 || v > 65535) return false;
  *port = static_cast<u16>(v);
  return true;
}

// Works on a local target, so a failure after the kind has been recognised, such as a bad port,
// does not leave the caller's target half changed.
bool ParseUart(const std::string& text, UartTarget* target) {
  UartTarget s;
  if (text == "none") {
    s.kind = UartTarget::kNone;
  } else if (text == "pty") {
    s.kind = UartTarget::kPty;
  } else if (text == "loop") {
    s.kind = UartTarget::kLoop;
  } else if (text.rfind("tcp:", 0) == 0) {
    s.kind = UartTarget::kTcp;
    if (!ParsePort(text.substr(4), &s.port)) return false;
  } else if (text.rfind("file:", 0) == 0) {
    s.kind = UartTarget::kFile;
    const std::string rest = text.substr(5);
    // The first colon ends the output path, so only the input path can contain one. "file:a:b"
    // writes to a and reads from b; "file:a" has no input; "file:a:" and "file::b" are refused
    // because a named part is empty.
    const size_t colon = rest.find(':');
    s.output = rest.substr(0, colon);
    if (colon != std::string::npos) {
      s.input = rest.substr(colon + 1);
      if (s.input.empty()) return false;
    }
    if (s.output.empty()) return false;
  } else {
    return false;
  }
  *target = s;
  return true;
}

// There is no text for kNone: it is what remains when the switch is not given, and the combination
// checks in ParseRunOptions depend on that meaning.
bool ParseDataPeer(const std::string& text, DataPeerTarget* target) {
  DataPeerTarget t;
  if (text == "pty") {
    t.kind = DataPeerTarget::kPty;
  } else if (text == "loop") {
    t.kind = DataPeerTarget::kLoop;
  } else if (text.rfind("tcp:", 0) == 0) {
    t.kind = DataPeerTarget::kTcp;
    if (!ParsePort(text.substr(4), &t.port)) return false;
  } else {
    return false;
  }
  *target = t;
  return true;
}

// Arguments are handled from left to right and the first bad one ends the parse. A switch given
// twice is simply stored twice, so the later value wins.
ParseOutcome ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* error) {
  // Starting from the caller's values keeps them as defaults. The parsers below may write straight
  // into `o`, because it is dropped on an error or on help.
  RunOptions o = *options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    // The first '=' separates name and value, so a value may contain more of them: "--image=a=b"
    // names the path "a=b". Arguments without the double dash are not split.
    const size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    // For switches that are on or off: "--fast=1" is an error, so nobody can believe that
    // "--fast=0" turns it off.
    auto flag = [&](bool* target) {
      if (has_value) {
        *error = arg + " takes no value";
        return false;
      }
      *target = true;
      return true;
    };
    // Gets the value from after the '=' or from the next argument. The loop index is captured by
    // reference, and advancing it keeps the loop from reading that value as a switch. An empty
    // value counts as given here, so a branch that needs text must test for it.
    auto take = [&]() {
      if (has_value) return true;
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      return ParseOutcome::kHelp;
    } else if (arg == "--fast") {
      if (!flag(&o.fast)) return ParseOutcome::kError;
    } else if (arg == "--window") {
      if (!flag(&o.window)) return ParseOutcome::kError;
    } else if (arg == "--window-scale") {
      if (!take()) return ParseOutcome::kError;
      if (value != "2" && value != "3" && value != "4") {
        *error = Bad(arg, value, "is not 2, 3 or 4");
        return ParseOutcome::kError;
      }
      // The exact comparison above leaves a single character from '2' to '4', so subtracting '0'
      // is enough.
      o.window_scale = static_cast<u8>(value[0] - '0');
      o.window = true;
    } else if (arg == "--wait-pc") {
      if (!flag(&o.wait_pc)) return ParseOutcome::kError;
    } else if (arg == "--no-dtr") {
      if (!flag(&o.no_dtr)) return ParseOutcome::kError;
    } else if (arg == "--read-only") {
      if (!flag(&o.read_only)) return ParseOutcome::kError;
    } else if (arg == "--new-sim") {
      if (!flag(&o.new_sim)) return ParseOutcome::kError;
    } else if (arg == "--image" || arg == "--screen" || arg == "--sim" || arg == "--sim-pcap" || arg == "--cells" ||
               arg == "--gsmtap-pcap" || arg == "--master-log" || arg == "--keys") {
      if (!take()) return ParseOutcome::kError;
      // The conditional chain below selects the field to assign, and its last arm, gsmtap_pcap,
      // has no test of its own. A path switch added to the condition above needs its own arm too,
      // or its value would land there.
      if (value.empty()) {
        *error = arg + ": a path is needed";
        return ParseOutcome::kError;
      }
      (arg == "--image"         ? o.image
       : arg == "--screen"      ? o.screen
       : arg == "--sim"         ? o.sim
       : arg == "--sim-pcap"    ? o.sim_pcap
       : arg == "--cells"       ? o.cells
       : arg == "--master-log"  ? o.master_log
       : arg == "--keys"        ? o.keys
                                : o.gsmtap_pcap) = value;
    } else if (arg == "--mic") {
      if (!take()) return ParseOutcome::kError;
      // The prefix alone decides, so "tone:abc" is reported as a bad tone and not opened as a file
      // of that name.
      if (value.rfind("tone:", 0) == 0) {
        if (!ParseTone(value, &o.mic_tone_hz)) {
          *error = Bad(arg, value, "is not tone:HZ (1-3999 Hz)");
          return ParseOutcome::kError;
        }
        // The file and the tone exclude each other. Each branch clears the other's field, so the
        // last --mic on the line decides.
        o.mic.clear();
      } else if (value.empty()) {
        *error = arg + ": a WAV file or tone:HZ is needed";
        return ParseOutcome::kError;
      } else {
        o.mic = value;
        o.mic_tone_hz = 0;
      }
    } else if (arg == "--earpiece") {
      if (!take()) return ParseOutcome::kError;
      if (value.empty()) {
        *error = arg + ": a path is needed";
        return ParseOutcome::kError;
      }
      o.earpiece = value;
    } else if (arg == "--virtual-um") {
      if (!take()) return ParseOutcome::kError;
      if (!hostair_ParseGroup(value, &o.vum_group, &o.vum_port)) {
        *error = Bad(arg, value, "is not GROUP:PORT (an IPv4 multicast group, a port 1-65535)");
        return ParseOutcome::kError;
      }
      o.virtual_um = true;
    } else if (arg == "--pdch") {
      if (!take()) return ParseOutcome::kError;
      if (!ParseTimeslots(value, &o.vum_pdch)) {
        *error = Bad(arg, value, "is not a list of timeslots 1-7 apart by commas (for example 4,5,6,7)");
        return ParseOutcome::kError;
      }
    } else if (arg == "--uart0" || arg == "--uart1") {
      if (!take()) return ParseOutcome::kError;
      if (!ParseUart(value, arg == "--uart0" ? &o.uart0 : &o.uart1)) {
        *error = Bad(arg, value, "is not none, pty, tcp:PORT (1-65535) or file:OUT[:IN]");
        return ParseOutcome::kError;
      }
    } else if (arg == "--data-peer") {
      if (!take()) return ParseOutcome::kError;
      if (!ParseDataPeer(value, &o.data_peer)) {
        *error = Bad(arg, value, "is not pty, tcp:PORT (1-65535) or loop");
        return ParseOutcome::kError;
      }
    } else if (arg == "--data-loss") {
      if (!take()) return ParseOutcome::kError;
      // The length limit is applied before the conversion, so strtoul sees at most 9999 and the
      // cast to 16 bits below cannot cut the number.
      if (!IsDigits(value) || value.size() > 4 || std::strtoul(value.c_str(), nullptr, 10) > 1000) {
        *error = Bad(arg, value, "is not a per mille of frames (0-1000)");
        return ParseOutcome::kError;
      }
      o.data_loss = static_cast<u16>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (arg == "--boot-answer") {
      if (!take()) return ParseOutcome::kError;
      // Parsed into a byte of its own because the option is an int whose -1 means no answer; that
      // leaves 00 usable as a real answer.
      u8 byte = 0;
      if (!ParseHexByte(value, &byte)) {
        *error = Bad(arg, value, "is not one byte in hex (for example a0)");
        return ParseOutcome::kError;
      }
      o.boot_answer = byte;
    } else if (arg == "--test-sim-patterns") {
      if (!take()) return ParseOutcome::kError;
      if (!ParseHexBytes(value, kTestSimPatternBytes, &o.test_sim_patterns)) {
        *error = Bad(arg, value, "is not 12 bytes in hex (four 3-byte EF AD patterns)");
        return ParseOutcome::kError;
      }
    } else if (arg == "--imei") {
      if (!take()) return ParseOutcome::kError;
      // Handled before ParseImei, which would refuse the word. Clearing the field differs from
      // leaving the switch out, which keeps the default test IMEI.
      if (value == "none") {
        o.imei.clear();
      } else if (!ParseImei(value, &o.imei)) {
        *error = Bad(arg, value, "is not an IMEI (14 digits, or 15 ending in their check digit)");
        return ParseOutcome::kError;
      }
    } else if (arg == "--test-pages-version") {
      if (!take()) return ParseOutcome::kError;
      if (!ParseHexBytes(value, 4, &o.test_pages_version)) {
        *error = Bad(arg, value, "is not 4 bytes in hex (for example 120107a2)");
        return ParseOutcome::kError;
      }
    } else if (arg == "--ram-fault") {
      if (!take()) return ParseOutcome::kError;
      if (!ParseRamFault(value, &o.ram_fault_line, &o.ram_fault_high)) {
        *error = Bad(arg, value, "is not an address line A1-A16 and :low or :high (for example A5:low)");
        return ParseOutcome::kError;
      }
    } else if (arg == "--infrared") {
      if (!take()) return ParseOutcome::kError;
      if (!ParsePort(value, &o.infrared_port)) {
        *error = Bad(arg, value, "is not a TCP port (1-65535)");
        return ParseOutcome::kError;
      }
    } else if (arg == "--infrared-peer") {
      if (!take()) return ParseOutcome::kError;
      // The last colon is taken, so the host part may contain colons itself. A colon at index 0
      // would mean an empty host, and an empty host stands for no peer.
      const size_t colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0 || !ParsePort(value.substr(colon + 1), &o.infrared_peer_port)) {
        *error = Bad(arg, value, "is not HOST:PORT (PORT 1-65535)");
        return ParseOutcome::kError;
      }
      o.infrared_peer_host = value.substr(0, colon);
    } else if (arg == "--seconds") {
      if (!take()) return ParseOutcome::kError;
      if (!ParseSeconds(value, &o.seconds_ns)) {
        *error = Bad(arg, value, "is not a number of seconds (0 or more, finite)");
        return ParseOutcome::kError;
      }
      // Kept apart from the time because 0 is a valid value: "--seconds 0" must differ from no
      // limit at all.
      o.has_seconds = true;
    } else if (arg == "--resident-every") {
      if (!take()) return ParseOutcome::kError;
      // Zero is the stored form of "never", so it cannot be asked for. The test is on the rounded
      // value, so a tiny interval such as 1e-10 s, which rounds to 0 ns, is refused too.
      if (!ParseSeconds(value, &o.resident_every_ns) || o.resident_every_ns == 0) {
        *error = Bad(arg, value, "is not a number of seconds (more than 0, finite)");
        return ParseOutcome::kError;
      }
    } else {
      *error = "unknown switch '" + std::string(argv[i]) + "'";
      // The message quotes argv[i] and not `arg`, from which any "=value" has been cut. Plain
      // words without a dash end up here as well, since no positional arguments are taken.
      return ParseOutcome::kError;
    }
  }
  // From here on combinations are checked. Doing it after the loop makes the order of switches
  // irrelevant: --wait-pc may come before or after the --uart0 it depends on. Only the first
  // conflict found is reported.
  if (o.wait_pc && o.uart0.kind != UartTarget::kPty && o.uart0.kind != UartTarget::kTcp) {
    *error = "--wait-pc: UART0 must be pty or tcp:PORT";
    return ParseOutcome::kError;
  }
  if (!o.test_sim_patterns.empty() && o.read_only) {
    *error = "--test-sim-patterns: the patterns are written to the image; --read-only cannot go with it";
    return ParseOutcome::kError;
  }
  if (o.virtual_um && o.fast) {
    *error = "--virtual-um: the network keeps real time; --fast cannot go with it";
    return ParseOutcome::kError;
  }
  // Tests the value and not the presence of the switch, so "--data-loss 0" passes without a data
  // peer.
  if (o.data_loss != 0 && o.data_peer.kind == DataPeerTarget::kNone) {
    *error = "--data-loss: there are no data calls without --data-peer";
    return ParseOutcome::kError;
  }
  if (o.virtual_um && o.data_peer.kind != DataPeerTarget::kNone) {
    *error = "--data-peer: the network's cell has no data calls; --virtual-um cannot go with it";
    return ParseOutcome::kError;
  }
  // A parsed list always has a bit set, so a zero mask can only mean that no list was given.
  if (o.vum_pdch != 0 && !o.virtual_um) {
    *error = "--pdch: the timeslots are the network's; it needs --virtual-um";
    return ParseOutcome::kError;
  }
  if (o.virtual_um && !o.cells.empty()) {
    *error = "--virtual-um: the network's cell is on the air; --cells cannot go with it";
    return ParseOutcome::kError;
  }
  *options = o;
  // The caller's options change only on this path; the returns for help and errors leave them
  // untouched.
  return ParseOutcome::kRun;
}

// The "tone:" prefix is part of the text expected here, and 5 is its length. Leading zeros pass
// within four digits, so "0440" is 440. The upper limit lies just below 4000 Hz, half of the 8 kHz
// sample rate that the microphone file uses.
bool ParseTone(const std::string& text, u16* hz) {
  if (text.rfind("tone:", 0) != 0) return false;
  const std::string d = text.substr(5);
  if (d.empty() || d.size() > 4 || !IsDigits(d)) return false;
  const unsigned long v = std::strtoul(d.c_str(), nullptr, 10);
  if (v < 1 || v > 3999) return false;
  *hz = static_cast<u16>(v);
  return true;
}

// Returns the text and prints nothing; `program` must not be null, as it is appended as a C
// string. The defaults quoted here, such as the test IMEI and the window scale of 3, are typed out
// and not taken from RunOptions, so a changed default must be changed here too.
std::string Usage(const char* program) {
  return std::string("usage: ") + program +
         " [options]\n"
         "Boots the handset's baseband firmware with its host stand-ins.\n\n"
         "  --image PATH        flash image file, 8 MiB (created fresh when missing;\n"
         "                      default [build/]handset-flash.img); one runner per image\n"
         "  --read-only         use the image without ever writing it\n"
         "  --uart0 KIND        PC UART: pty (default), tcp:PORT, file:OUT[:IN], none\n"
         "  --uart1 KIND        trace UART: none (default), pty, tcp:PORT, file:OUT, or\n"
         "                      loop (a loop-back plug: what is sent comes back)\n"
         "  --data-peer KIND    the cells' network takes data calls both ways; the far\n"
         "                      end of the call: pty, tcp:PORT (one client) or loop\n"
         "  --data-loss N       N per mille of the data call's frames lost each way\n"
         "  --infrared PORT     the infrared port: OBEX on TCP 127.0.0.1:PORT, one\n"
         "                      peer at a time (a PC's synchronisation, pushed cards)\n"
         "  --infrared-peer HOST:PORT\n"
         "                      where the handset's infrared sends go: an OBEX\n"
         "                      server on TCP (another handset's --infrared)\n"
         "  --wait-pc           power on once a PC has opened UART0 (pty or tcp)\n"
         "  --no-dtr            the PC's DTR stays off whatever the PC does: UART0\n"
         "                      carries factory-test frames (a PC that opens the pty\n"
         "                      or connects otherwise raises DTR and gets the AT port)\n"
         "  --boot-answer BYTE  answer the boot prompt with BYTE (hex, e.g. a0)\n"
         "  --ram-fault LINE    an external RAM address line stuck, A1-A16 with :low or\n"
         "                      :high (e.g. A5:low): the start-up RAM test finds it\n"
         "  --screen PATH       PNG snapshot of the screen, rewritten at every change\n"
         "                      (default [build/]handset-screen.png); none: no snapshot\n"
         "  --sim PROFILE       SIM card from a card profile file (HOST/sim/README.md);\n"
         "                      default (card-1001): the built-in test card of the test\n"
         "                      network's subscriber 1001; card-1002: its subscriber\n"
         "                      1002; card-toolkit: 1001 with a scripted toolkit\n"
         "                      application (SIM menu); card-test: 1001 with EF AD\n"
         "                      82 00 00 02 (a test card by --test-sim-patterns);\n"
         "                      none: no card. The card is kept beside the image\n"
         "                      (IMAGE.sim) with what the handset wrote to it; a new\n"
         "                      one is made from the profile when there is none or\n"
         "                      it was made from another profile\n"
         "  --new-sim           a new card from the profile in place of the kept one\n"
         "  --test-sim-patterns HEX\n"
         "                      the four 3-byte EF AD patterns of test cards (12\n"
         "                      bytes, e.g. 810000820000830000840000), written to\n"
         "                      the image's parameter store before the start that\n"
         "                      reads the card (the second pattern: keypad test pages)\n"
         "  --imei DIGITS       the IMEI written into a new image's parameter store, as\n"
         "                      the factory writes it (14 digits, or 15 with the check\n"
         "                      digit; default 001010000000016, a test IMEI; none: a\n"
         "                      new image as the flash holds it, its first start the\n"
         "                      run's); an image that exists keeps its own\n"
         "  --test-pages-version HEX\n"
         "                      the low word of the keypad test pages' version pair\n"
         "                      (built: 120107a1; another shows MAT IS UNAVAILABLE)\n"
         "  --sim-pcap PATH     every APDU with its status words as a GSMTAP SIM\n"
         "                      record in a pcap file (CHV codes written as FF)\n"
         "  --cells PATH        the cells on the air, from a cell description file\n"
         "                      (HOST/air/hostair.h); default: one DCS 1800 cell\n"
         "  --gsmtap-pcap PATH  every block delivered to layer 1 as GSMTAP in a pcap file\n"
         "  --master-log PATH   every message the firmware sends the master processor\n"
         "                      over the dual-port RAM, one line each: IPC code, link\n"
         "                      command, length, bytes in hex; and the command words\n"
         "                      of both sides (the handshake, alive checks, causes)\n"
         "  --virtual-um GROUP:PORT\n"
         "                      a network's virtual Um in place of the cells: its\n"
         "                      downlink GSMTAP from GROUP:PORT (239.193.23.1:4729),\n"
         "                      the uplink to 239.193.23.2 on the same port; the\n"
         "                      frame clock locks to the network's (DCS 871, BSIC 63)\n"
         "  --pdch LIST         with --virtual-um: the network cell's PDCH timeslots\n"
         "                      (e.g. 7 or 4,5,6,7; the GPRS network's NETLAB_PDCH_TS):\n"
         "                      uplink blocks there go out as PDTCH/PACCH, not TCH/F\n"
         "  --keys FILE|tty     key presses from a key script (one event a line:\n"
         "                      TIME KEY [long|hold S], TIME in s or +s, FOLDER\n"
         "                      open|close; # starts a comment, but as the key\n"
         "                      it is the hash key), or from this terminal: digits * #,\n"
         "                      arrows, Enter OK, F1/F2 soft keys, Backspace CLEAR,\n"
         "                      s SEND, e END, m MENU, o ON, l makes the next key long,\n"
         "                      E and O hold END and ON 3 s (the power key's long\n"
         "                      press), f closes and F opens the folder; keys typed\n"
         "                      together follow each other, 0.1 s after a release\n"
         "  --mic FILE|tone:HZ  what the microphone hears in calls: an 8 kHz mono 16-bit\n"
         "                      WAV file (played once from the first call on), or a\n"
         "                      tone of HZ (1-3999); default: silence\n"
         "  --earpiece FILE     what the handset plays in calls, written at the stop as\n"
         "                      an 8 kHz mono 16-bit WAV file on the run's clock\n"
         "                      (silence outside calls and for missing speech\n"
         "                      frames; the ring and key tones are not in it)\n"
         "  --window            the live panel and a keypad to click in a window on\n"
         "                      the display (X11 or Wayland); the PC keyboard as\n"
         "                      with --keys tty, the handset's sounds on the PC's\n"
         "                      audio; closing the window stops the runner\n"
         "  --window-scale N    the panel's pixels N x N in the window: 2, 3 (the\n"
         "                      default) or 4; implies --window\n"
         "  --fast              clock as fast as possible (default: real time)\n"
         "  --seconds N         stop when the virtual clock reaches N seconds after\n"
         "                      power-on (default: run until interrupted)\n"
         "  --resident-every N  every N virtual seconds (and at the stop) print the\n"
         "                      process's resident size and the wall time since\n"
         "                      power-on\n"
         "  --help              this text\n";
}

}  // namespace runner
