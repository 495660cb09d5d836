/*
 * Checks how the runner's command line becomes a RunOptions: which values are refused and with
 * what message, what each accepted switch stores, and what stands when a switch is absent. The
 * tests go through one helper that puts a program name before the arguments and calls the real
 * parser, so a row lists just the switches. Refusals are tables of arguments with the start of the
 * expected message; accepted lines are parsed into a RunOptions whose fields are then compared.
 * Some of these objects are parsed into more than once, so the order of the checks in the last
 * test matters.
 */
#include "runopts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runner::DataPeerTarget;
using runner::ParseOutcome;
using runner::RunOptions;
using runner::UartTarget;

// The arguments are taken by value because the program name is put in front of them; a table row
// stays as written. The parser gets the usual argc and argv, with the name counted: two arguments
// give an argc of 3.
ParseOutcome Parse(std::vector<const char*> args, RunOptions* o, std::string* error) {
  args.insert(args.begin(), "handset");
  return runner::ParseRunOptions(static_cast<int>(args.size()), args.data(), o, error);
}

// Many rows sit just past a limit whose last good value is taken in the tests below: port 65536
// against 65535, A0 and A17 against A1 and A16, 4000 Hz against 3999, 22 or 26 hex digits against
// 24. 1e11 seconds would be 1e20 ns, more than 64 bits hold. Other rows are good values in a bad
// combination, such as --pdch without --virtual-um, or --data-loss without --data-peer.
TEST(RunOptions, BadValuesAreRefusedNamingTheSwitchAndTheValue) {
  struct Case {
    std::vector<const char*> args;
    // The start of the message. It names the switch without its value form, so "--seconds=1e11"
    // and "--seconds" "1e11" are reported alike.
    const char* error;
  } const k_Cases[] = {
      {{"--seconds", "-1"}, "--seconds: '-1'"},
      {{"--seconds", "abc"}, "--seconds: 'abc'"},
      {{"--seconds", "1e400"}, "--seconds: '1e400'"},
      {{"--seconds", "inf"}, "--seconds: 'inf'"},
      {{"--seconds", "nan"}, "--seconds: 'nan'"},
      {{"--seconds", "5s"}, "--seconds: '5s'"},
      {{"--seconds", ""}, "--seconds: ''"},
      {{"--resident-every", "0"}, "--resident-every: '0'"},
      {{"--resident-every", "x"}, "--resident-every: 'x'"},
      {{"--seconds=1e11"}, "--seconds: '1e11'"},
      {{"--boot-answer", "zz"}, "--boot-answer: 'zz'"},
      {{"--window-scale", "1"}, "--window-scale: '1'"},
      {{"--window-scale", "5"}, "--window-scale: '5'"},
      {{"--window-scale", "3x"}, "--window-scale: '3x'"},
      {{"--infrared", "0"}, "--infrared: '0'"},
      {{"--infrared", "650x"}, "--infrared: '650x'"},
      {{"--infrared-peer", "localhost"}, "--infrared-peer: 'localhost'"},
      {{"--infrared-peer", ":650"}, "--infrared-peer: ':650'"},
      {{"--infrared-peer", "h:0"}, "--infrared-peer: 'h:0'"},
      {{"--boot-answer", "1ff"}, "--boot-answer: '1ff'"},
      {{"--boot-answer", "-1"}, "--boot-answer: '-1'"},
      {{"--boot-answer", "0x"}, "--boot-answer: '0x'"},
      {{"--ram-fault", "A0:low"}, "--ram-fault: 'A0:low'"},
      {{"--ram-fault", "A17:high"}, "--ram-fault: 'A17:high'"},
      {{"--ram-fault", "A5"}, "--ram-fault: 'A5'"},
      {{"--ram-fault", "A5:up"}, "--ram-fault: 'A5:up'"},
      {{"--ram-fault", "5:low"}, "--ram-fault: '5:low'"},
      {{"--uart0", "tcp:99999"}, "--uart0: 'tcp:99999'"},
      {{"--uart0", "tcp:65536"}, "--uart0: 'tcp:65536'"},
      {{"--uart0", "tcp:abc"}, "--uart0: 'tcp:abc'"},
      {{"--uart0", "tcp:0"}, "--uart0: 'tcp:0'"},
      {{"--uart0", "tcp:-5"}, "--uart0: 'tcp:-5'"},
      {{"--uart0", "tcp:"}, "--uart0: 'tcp:'"},
      {{"--uart1", "file:"}, "--uart1: 'file:'"},
      {{"--uart1", "file:out:"}, "--uart1: 'file:out:'"},
      {{"--uart1", "serial"}, "--uart1: 'serial'"},
      {{"--seconds"}, "--seconds needs a value"},
      {{"--fast=1"}, "--fast takes no value"},
      {{"--image", ""}, "--image: a path is needed"},
      {{"--sim-pcap", ""}, "--sim-pcap: a path is needed"},
      {{"--cells", ""}, "--cells: a path is needed"},
      {{"--gsmtap-pcap"}, "--gsmtap-pcap needs a value"},
      {{"--master-log", ""}, "--master-log: a path is needed"},
      {{"--sim"}, "--sim needs a value"},
      {{"--colour"}, "unknown switch '--colour'"},
      {{"extra"}, "unknown switch 'extra'"},
      {{"--wait-pc", "--uart0", "none"}, "--wait-pc: UART0 must be pty or tcp:PORT"},
      {{"--test-sim-patterns", "8100008200008300008400"}, "--test-sim-patterns: '8100008200008300008400'"},
      {{"--test-sim-patterns", "81000082000083000084000000"}, "--test-sim-patterns: '81000082000083000084000000'"},
      {{"--test-sim-patterns", "81000082000083000084000g"}, "--test-sim-patterns: '81000082000083000084000g'"},
      {{"--test-sim-patterns", "810000820000830000840000", "--read-only"}, "--test-sim-patterns: the patterns are written"},
      {{"--virtual-um"}, "--virtual-um needs a value"},
      {{"--virtual-um", "239.193.23.1"}, "--virtual-um: '239.193.23.1' is not GROUP:PORT"},
      {{"--virtual-um", "127.0.0.1:4729"}, "--virtual-um: '127.0.0.1:4729' is not GROUP:PORT"},
      {{"--virtual-um", "239.193.23.1:0"}, "--virtual-um: '239.193.23.1:0' is not GROUP:PORT"},
      {{"--virtual-um", "239.193.23.1:4729", "--fast"}, "--virtual-um: the network keeps real time"},
      {{"--virtual-um", "239.193.23.1:4729", "--cells", "a"}, "--virtual-um: the network's cell is on the air"},
      {{"--pdch"}, "--pdch needs a value"},
      {{"--pdch", "7"}, "--pdch: the timeslots are the network's; it needs --virtual-um"},
      {{"--virtual-um", "239.193.23.1:4729", "--pdch", ""}, "--pdch: '' is not a list of timeslots"},
      {{"--virtual-um", "239.193.23.1:4729", "--pdch", "0,7"}, "--pdch: '0,7' is not a list of timeslots"},
      {{"--virtual-um", "239.193.23.1:4729", "--pdch", "8"}, "--pdch: '8' is not a list of timeslots"},
      {{"--virtual-um", "239.193.23.1:4729", "--pdch", "4,4"}, "--pdch: '4,4' is not a list of timeslots"},
      {{"--virtual-um", "239.193.23.1:4729", "--pdch", "4,"}, "--pdch: '4,' is not a list of timeslots"},
      {{"--virtual-um", "239.193.23.1:4729", "--pdch", "45"}, "--pdch: '45' is not a list of timeslots"},
      {{"--virtual-um", "239.193.23.1:4729", "--pdch", "4 5"}, "--pdch: '4 5' is not a list of timeslots"},
      {{"--data-peer", "tty"}, "--data-peer: 'tty' is not pty, tcp:PORT"},
      {{"--data-peer", "tcp:0"}, "--data-peer: 'tcp:0'"},
      {{"--data-peer", "pty", "--data-loss", "1001"}, "--data-loss: '1001' is not a per mille"},
      {{"--data-loss", "10"}, "--data-loss: there are no data calls without --data-peer"},
      {{"--data-peer", "loop", "--virtual-um", "239.193.23.1:4729"}, "--data-peer: the network's cell has no data calls"},
      {{"--mic"}, "--mic needs a value"},
      {{"--mic", ""}, "--mic: a WAV file or tone:HZ is needed"},
      {{"--mic", "tone:"}, "--mic: 'tone:' is not tone:HZ"},
      {{"--mic", "tone:0"}, "--mic: 'tone:0' is not tone:HZ"},
      {{"--mic", "tone:4000"}, "--mic: 'tone:4000' is not tone:HZ"},
      {{"--mic", "tone:440.5"}, "--mic: 'tone:440.5' is not tone:HZ"},
      {{"--mic", "tone:-5"}, "--mic: 'tone:-5' is not tone:HZ"},
      {{"--earpiece", ""}, "--earpiece: a path is needed"},
  };
  for (const Case& c : k_Cases) {
    // Fresh options for each row, so that a switch taken in one row cannot meet a switch of the
    // next and change which refusal comes first.
    RunOptions o;
    std::string error;
    EXPECT_EQ(Parse(c.args, &o, &error), ParseOutcome::kError) << c.error;
    // A prefix match: the rows fix the switch and the value named, and leave the rest of the
    // wording free.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// --mic fills one of two fields: a path goes to mic, tone:HZ to mic_tone_hz as a number, with the
// other field left empty or 0. Tones from 1 to 3999 are taken here.
TEST(RunOptions, MicrophoneAndEarpiece) {
  struct Case {
    std::vector<const char*> args;
    std::string mic;
    u16 tone;
    std::string earpiece;
  };
  const Case k_Cases[] = {
      {{}, "", 0, ""},
      {{"--mic", "tone:1000"}, "", 1000, ""},
      {{"--mic=tone:1", "--earpiece", "ear.wav"}, "", 1, "ear.wav"},
      {{"--mic", "tone:3999"}, "", 3999, ""},
      {{"--mic", "speech.wav", "--earpiece=b.wav"}, "speech.wav", 0, "b.wav"},
      {{"--mic", "tone:440", "--mic", "a.wav"}, "a.wav", 0, ""},  // the last one counts
      {{"--mic", "a.wav", "--mic", "tone:440"}, "", 440, ""},
  };
  for (const Case& c : k_Cases) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(Parse(c.args, &o, &error), ParseOutcome::kRun) << error;
    // Both microphone fields are compared in every row, because a later --mic must also clear what
    // an earlier one set: after "tone:440" then "a.wav" the tone has to be 0 again, and the other
    // way round the path has to be empty.
    EXPECT_EQ(o.mic, c.mic);
    EXPECT_EQ(o.mic_tone_hz, c.tone);
    EXPECT_EQ(o.earpiece, c.earpiece);
  }
}

TEST(RunOptions, GoodValuesAreTakenWhole) {
  RunOptions o;
  std::string error;
  // One long line mixes the two ways of giving a value, "--switch value" and "--switch=value",
  // with switches that take none, so a switch that swallowed its neighbour would show up in the
  // fields below.
  ASSERT_EQ(Parse({"--seconds", "2.5", "--boot-answer", "A0", "--uart0", "tcp:65535", "--uart1=file:t.bin:in.bin",
                   "--image", "x.img", "--read-only", "--fast", "--wait-pc", "--no-dtr", "--screen", "none", "--sim", "none", "--new-sim",
                   "--sim-pcap=apdus.pcap", "--cells", "two.cells", "--gsmtap-pcap=air.pcap",
                   "--master-log", "ipc.log", "--infrared=650", "--infrared-peer", "127.0.0.1:651",
                   "--data-peer=tcp:4000", "--data-loss", "10", "--resident-every", "86400"},
                  &o, &error),
            ParseOutcome::kRun)
      << error;
  EXPECT_TRUE(o.has_seconds);
  // Seconds may have a fraction and are kept in nanoseconds: 2.5 becomes 2500000000.
  EXPECT_EQ(o.seconds_ns, 2'500'000'000u);
  EXPECT_EQ(o.resident_every_ns, 86'400'000'000'000u);
  // The boot answer is read as hexadecimal without a prefix: A0 is 160. One digit is enough, as
  // "5" shows below, and "1ff" is refused for not fitting a byte.
  EXPECT_EQ(o.boot_answer, 0xA0);
  EXPECT_EQ(o.uart0.kind, UartTarget::kTcp);
  EXPECT_EQ(o.uart0.port, 65535);
  EXPECT_EQ(o.uart1.kind, UartTarget::kFile);
  // After "file:" comes the output path, then an optional input path after a second colon;
  // "file:out:" with nothing behind that colon is refused above.
  EXPECT_EQ(o.uart1.output, "t.bin");
  EXPECT_EQ(o.uart1.input, "in.bin");
  RunOptions window, scaled;
  ASSERT_EQ(Parse({"--window"}, &window, &error), ParseOutcome::kRun) << error;
  EXPECT_TRUE(window.window);
  // The scale when --window is given alone. --window-scale asks for the window by itself, as the
  // next parse shows.
  EXPECT_EQ(window.window_scale, 3);
  ASSERT_EQ(Parse({"--window-scale=4"}, &scaled, &error), ParseOutcome::kRun) << error;
  EXPECT_TRUE(scaled.window);
  EXPECT_EQ(scaled.window_scale, 4);
  RunOptions plug;
  ASSERT_EQ(Parse({"--uart1", "loop"}, &plug, &error), ParseOutcome::kRun) << error;
  EXPECT_EQ(plug.uart1.kind, UartTarget::kLoop);
  EXPECT_EQ(o.image, "x.img");
  EXPECT_TRUE(o.read_only && o.fast && o.wait_pc && o.no_dtr);
  EXPECT_EQ(o.screen, "none");
  EXPECT_EQ(o.sim, "none");
  EXPECT_TRUE(o.new_sim);
  EXPECT_EQ(o.sim_pcap, "apdus.pcap");
  EXPECT_EQ(o.cells, "two.cells");
  EXPECT_EQ(o.gsmtap_pcap, "air.pcap");
  EXPECT_EQ(o.infrared_port, 650);
  EXPECT_EQ(o.infrared_peer_host, "127.0.0.1");
  EXPECT_EQ(o.infrared_peer_port, 651);
  EXPECT_EQ(o.master_log, "ipc.log");
  EXPECT_EQ(o.data_peer.kind, DataPeerTarget::kTcp);
  EXPECT_EQ(o.data_peer.port, 4000);
  EXPECT_EQ(o.data_loss, 10);

  // Holds few switches, so most of its fields show the defaults. It is looked at again further
  // down, for the test patterns, the IMEI and the RAM fault.
  RunOptions d;
  ASSERT_EQ(Parse({"--seconds", "0", "--boot-answer", "5", "--uart0", "tcp:1"}, &d, &error), ParseOutcome::kRun);
  // Zero seconds is a good value, unlike -1.
  EXPECT_EQ(d.seconds_ns, 0u);
  EXPECT_EQ(d.boot_answer, 0x05);
  EXPECT_EQ(d.uart0.port, 1);
  EXPECT_EQ(d.uart1.kind, UartTarget::kNone);  // no trace is sent yet
  EXPECT_FALSE(d.fast);                      // real time unless asked
  EXPECT_FALSE(d.virtual_um);
  // Help has an outcome of its own, so the caller can tell it from a run and from an error, even
  // beside valid switches.
  EXPECT_EQ(Parse({"--seconds", "1", "--help"}, &d, &error), ParseOutcome::kHelp);

  EXPECT_TRUE(d.test_sim_patterns.empty());  // the stored patterns unless asked
  RunOptions t;
  ASSERT_EQ(Parse({"--test-sim-patterns=810000820000830000840aBc"}, &t, &error), ParseOutcome::kRun) << error;
  // Two hex digits a byte, 24 digits for 12 bytes, upper and lower case alike: "0aBc" at the end
  // gives 0x0A and 0xBC.
  EXPECT_EQ(t.test_sim_patterns, (std::vector<u8>{0x81, 0, 0, 0x82, 0, 0, 0x83, 0, 0, 0x84, 0x0A, 0xBC}));
  EXPECT_TRUE(t.test_pages_version.empty());  // as built unless asked
  ASSERT_EQ(Parse({"--test-pages-version", "120107A2"}, &t, &error), ParseOutcome::kRun) << error;
  EXPECT_EQ(t.test_pages_version, (std::vector<u8>{0x12, 0x01, 0x07, 0xA2}));
  // Eight hex digits are wanted: these have seven, ten, and eight with letters that are not hex.
  for (const char* bad : {"120107a", "120107a2ff", "12010zz2"})
    EXPECT_EQ(Parse({"--test-pages-version", bad}, &t, &error), ParseOutcome::kError) << bad;

  // The IMEI: a test IMEI with its check digit unless asked; 14 digits get
  // theirs; a wrong check digit, a letter or a length off is refused.
  EXPECT_EQ(d.imei, "001010000000016");
  std::string vl_Imei;
  // The default goes through the same parser as a typed IMEI, so a default with a wrong check
  // digit fails here.
  ASSERT_TRUE(runner::ParseImei(d.imei, &vl_Imei));
  ASSERT_EQ(Parse({"--imei", "49015420323751"}, &t, &error), ParseOutcome::kRun) << error;
  // The Luhn digit: every second digit of the 14 is doubled and the digits of the results are
  // added, 30 here, plus 22 for the others. 52 needs 8 to reach a multiple of ten, so 8 is
  // appended.
  EXPECT_EQ(t.imei, "490154203237518");
  // All 15 digits given with the right check digit, which is accepted and not computed onto the
  // end again.
  ASSERT_EQ(Parse({"--imei=356938035643809"}, &t, &error), ParseOutcome::kRun) << error;
  // "none" is the way to ask for no IMEI; an empty value is refused in the list below.
  ASSERT_EQ(Parse({"--imei", "none"}, &t, &error), ParseOutcome::kRun) << error;
  EXPECT_TRUE(t.imei.empty());
  // In turn: check digit 9 where 8 is due, a letter at the end, 13 digits, 16 digits, nothing.
  for (const char* bad : {"490154203237519", "49015420323751x", "4901542032375", "4901542032375180", ""})
    EXPECT_EQ(Parse({"--imei", bad}, &t, &error), ParseOutcome::kError) << bad;
  u8 al_Block[7];
  runner::ImeiBlockBytes("490154203237518", al_Block);
  // Seven bytes hold the first 14 digits, two to a byte with the earlier one in the high half; the
  // check digit 8 is left out.
  EXPECT_EQ(std::vector<u8>(al_Block, al_Block + 7), (std::vector<u8>{0x49, 0x01, 0x54, 0x20, 0x32, 0x37, 0x51}));

  RunOptions r;
  ASSERT_EQ(Parse({"--ram-fault", "A16:high"}, &r, &error), ParseOutcome::kRun) << error;
  EXPECT_EQ(r.ram_fault_line, 16);
  EXPECT_TRUE(r.ram_fault_high);
  // The line letter may be small, and this parse into the same object must turn the earlier "high"
  // back to low.
  ASSERT_EQ(Parse({"--ram-fault=a1:low"}, &r, &error), ParseOutcome::kRun) << error;
  EXPECT_EQ(r.ram_fault_line, 1);
  EXPECT_FALSE(r.ram_fault_high);
  // 0 stands for no fault; it cannot clash with a real line because A0 is refused.
  EXPECT_EQ(d.ram_fault_line, 0);

  RunOptions v;
  ASSERT_EQ(Parse({"--virtual-um=239.193.23.1:4729"}, &v, &error), ParseOutcome::kRun) << error;
  EXPECT_TRUE(v.virtual_um);
  EXPECT_EQ(v.vum_group, "239.193.23.1");
  EXPECT_EQ(v.vum_port, 4729);
  EXPECT_EQ(v.vum_pdch, 0);  // no PDCH unless named
  // --pdch comes before the --virtual-um it depends on, so the dependency has to be judged once
  // the whole line is read.
  ASSERT_EQ(Parse({"--pdch=4,5,6,7", "--virtual-um", "239.193.23.1:4729"}, &v, &error), ParseOutcome::kRun) << error;
  // One bit for each timeslot: 4, 5, 6 and 7 give 0x10 + 0x20 + 0x40 + 0x80 = 0xF0.
  EXPECT_EQ(v.vum_pdch, 0xF0);
  ASSERT_EQ(Parse({"--virtual-um", "239.193.23.1:4729", "--pdch", "7"}, &v, &error), ParseOutcome::kRun) << error;
  // The same object held 0xF0 before; the new list replaces it and is not added to it.
  EXPECT_EQ(v.vum_pdch, 0x80);
}

}  // namespace
