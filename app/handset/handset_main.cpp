// The runner: boots the firmware with its stand-ins and connects the
// outside world.
#include <getopt.h>
#include <sys/stat.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "hostcpu.h"
#include "hostlcd.h"
#include "hostuart.h"

namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

void Usage(const char* argv0) {
  std::printf(
      "usage: %s [options]\n"
      "Boots the handset's baseband firmware with its host stand-ins.\n\n"
      "  --image PATH        flash image file (created fresh when missing;\n"
      "                      default [build/]handset-flash.img)\n"
      "  --uart0 KIND        PC UART: pty (default), tcp:PORT, file:OUT[:IN], none\n"
      "  --uart1 KIND        trace UART: file:OUT (default [build/]handset-trace.bin),\n"
      "                      pty, tcp:PORT, none\n"
      "  --boot-answer BYTE  answer the boot prompt with BYTE (hex, e.g. a0)\n"
      "  --screen PATH       PNG snapshot of the screen, rewritten at every change\n"
      "                      (default [build/]handset-screen.png); none: no snapshot\n"
      "  --fast              clock as fast as possible (default: real time)\n"
      "  --seconds N         stop after N virtual seconds (default: run until\n"
      "                      interrupted)\n"
      "  --help              this text\n",
      argv0);
}

bool Attach(u8 uart, const std::string& kind) {
  if (kind == "none") return true;
  if (kind == "pty") {
    std::string path;
    if (!hostuart_AttachPty(uart, &path)) return false;
    std::printf("UART%u on %s\n", uart, path.c_str());
    return true;
  }
  if (kind.rfind("tcp:", 0) == 0) {
    u16 port = 0;
    if (!hostuart_AttachTcp(uart, static_cast<u16>(std::atoi(kind.c_str() + 4)), &port)) return false;
    std::printf("UART%u on 127.0.0.1:%u\n", uart, port);
    return true;
  }
  if (kind.rfind("file:", 0) == 0) {
    std::string rest = kind.substr(5);
    size_t colon = rest.find(':');
    std::string out = rest.substr(0, colon);
    std::string in = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (!hostuart_AttachFile(uart, out.c_str(), in.empty() ? nullptr : in.c_str())) return false;
    std::printf("UART%u to %s%s%s\n", uart, out.c_str(), in.empty() ? "" : " from ", in.c_str());
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Files go to build/ when there is one (the repository's), else here.
  struct stat st;
  const std::string dir = stat("build", &st) == 0 && S_ISDIR(st.st_mode) ? "build/" : "";
  harness::Options options;
  options.image_path = dir + "handset-flash.img";
  std::string uart0 = "pty", uart1 = "file:" + dir + "handset-trace.bin";
  std::string screen = dir + "handset-screen.png";
  bool fast = false;
  double seconds = 0;
  static const option kLong[] = {{"image", required_argument, nullptr, 'i'},
                                 {"uart0", required_argument, nullptr, '0'},
                                 {"uart1", required_argument, nullptr, '1'},
                                 {"boot-answer", required_argument, nullptr, 'b'},
                                 {"screen", required_argument, nullptr, 'p'},
                                 {"fast", no_argument, nullptr, 'f'},
                                 {"seconds", required_argument, nullptr, 's'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "h", kLong, nullptr)) != -1) {
    switch (c) {
      case 'i': options.image_path = optarg; break;
      case '0': uart0 = optarg; break;
      case '1': uart1 = optarg; break;
      case 'b': options.boot_answer = static_cast<int>(std::strtol(optarg, nullptr, 16) & 0xFF); break;
      case 'p': screen = optarg; break;
      case 'f': fast = true; break;
      case 's': seconds = std::atof(optarg); break;
      case 'h': Usage(argv[0]); return 0;
      default: Usage(argv[0]); return 2;
    }
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  harness::Handset handset(options);
  if (!Attach(0, uart0) || !Attach(1, uart1)) {
    std::fprintf(stderr, "cannot attach the UARTs (%s, %s)\n", uart0.c_str(), uart1.c_str());
    return 1;
  }
  if (screen != "none") hostlcd_SnapshotOnChange(screen, false);
  options.real_time = !fast;
  if (!handset.PowerOn()) {
    std::fprintf(stderr, "the handset did not reach its idle loop\n");
    return 1;
  }
  std::printf("handset running (%s clock)\n", fast ? "fast" : "real-time");
  std::fflush(stdout);
  const u64 step = 100'000'000ull;
  u64 end = seconds > 0 ? handset.Now() + static_cast<u64>(seconds * 1e9) : ~0ull;
  while (!g_stop && handset.Powered() && handset.Now() < end) {
    hostuart_PollInput();
    handset.RunFor(step);
  }
  std::printf("handset stopped at %.3f s virtual%s\n", handset.Now() / 1e9,
              handset.Powered() ? "" : " (switched off)");
  return 0;
}
