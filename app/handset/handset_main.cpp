// The runner: boots the firmware with its stand-ins and connects the
// outside world.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "hostdpram.h"
#include "hostcpu.h"
#include "hfda.h"
#include "hostlcd.h"
#include "hostnor.h"
#include "hostsim.h"
#include "hostuart.h"
#include "hostxram.h"
#include "keyscript.h"
#include "matkdt.h"
#include "rtke.h"
#include "datapeer.h"
#include "devhooks.h"
#include "irlink.h"
#include "runopts.h"
#include "bnxems.h"
#include "spn.h"
#include "ttykeys.h"

// The SMS module starts the messaging engine (set before the power-on RAM
// is taken, as data in flash).
extern bool (*gp_sms_EngineStart)();

namespace {

[[maybe_unused]] const bool k_EngineSet = (gp_sms_EngineStart = Bnx_EngineStart, true);

using runner::RunOptions;
using runner::UartTarget;

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

const char* UartName(u8 uart) { return uart == 0 ? "UART0 (PC)" : "UART1 (trace)"; }

bool Attach(u8 uart, const UartTarget& target) {
  bool ok = true;
  switch (target.kind) {
    case UartTarget::kNone:
      return true;
    case UartTarget::kPty: {
      std::string path;
      ok = hostuart_AttachPty(uart, &path);
      if (ok) std::printf("%s on %s\n", UartName(uart), path.c_str());
      break;
    }
    case UartTarget::kTcp: {
      u16 port = 0;
      ok = hostuart_AttachTcp(uart, target.port, &port);
      if (ok) std::printf("%s on 127.0.0.1:%u\n", UartName(uart), port);
      break;
    }
    case UartTarget::kFile:
      ok = hostuart_AttachFile(uart, target.output.c_str(), target.input.empty() ? nullptr : target.input.c_str());
      if (ok) {
        std::printf("%s to %s%s%s\n", UartName(uart), target.output.c_str(), target.input.empty() ? "" : " from ",
                    target.input.c_str());
      }
      break;
    case UartTarget::kLoop:
      hostuart_SetLoopPlug(uart, true);
      std::printf("%s looped back\n", UartName(uart));
      break;
  }
  if (!ok) std::fprintf(stderr, "cannot attach %s: %s\n", UartName(uart), hostuart_AttachError().c_str());
  return ok;
}

// The snapshot path can be written: an existing file stays as it is, a new
// one is removed again.
bool ScreenWritable(const std::string& path) {
  struct stat st;
  const bool existed = stat(path.c_str(), &st) == 0;
  if (existed && (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    std::fprintf(stderr, "--screen: %s: %s\n", path.c_str(), S_ISDIR(st.st_mode) ? "is a directory" : std::strerror(EACCES));
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "--screen: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  close(fd);
  if (!existed) unlink(path.c_str());
  return true;
}

// The last registration indication the MMI framework was given, taken on
// the firmware's processor as its dispatcher takes the object (the block
// goes back to its pool when the dispatch ends, so it is read here) and
// printed by the main loop.
struct Registration {
  bool fresh = false;
  u64 at_ns = 0;
  std::chrono::steady_clock::time_point wall;
  u16 mcc = 0, mnc = 0, lac = 0, cell = 0;
  u8 state = 0;
};
Registration g_registration;
void (*g_previous_dispatch)(t_RtkObject*) = nullptr;
runner::DevHooks g_hooks;

void WatchRegistration(t_RtkObject* o) {
  const t_MsgHeader* m = o->v_TypeOfObj == RTK_OBJ_MESSAGE ? o->u_ReceivedObj.p_MessageAddress : nullptr;
  if (m != nullptr && m->v_OperationType == APPI_NET_REGISTRATION_IND &&
      rtk_IdentityProcess(m->s_Receiver) == PROCESS_MMI && m->v_Length >= sizeof(t_spn_AppiRegistrationInd)) {
    const auto* ind = reinterpret_cast<const t_spn_AppiRegistrationInd*>(m);
    g_registration = {true, hostcpu_Now(), std::chrono::steady_clock::now(), ind->v_MccValue, ind->v_MncValue, ind->v_LacIdentity,
                      ind->v_CellIdentity, ind->v_RegState};
  }
  if (g_previous_dispatch != nullptr) g_previous_dispatch(o);
  g_hooks.OnDispatch(o);
}

// MCC and MNC as digits ("MCC 001 MNC 01"); as the indication's hex
// values where a nibble is no digit (no network: FFFF).
std::string PlmnText(u16 mcc, u16 mnc) {
  const u8 m1 = mcc >> 8 & 0xF, m2 = mcc >> 12 & 0xF, m3 = mcc & 0xF, n3 = mcc >> 4 & 0xF;
  const u8 n1 = mnc & 0xF, n2 = mnc >> 4 & 0xF;
  char b[40];
  if (m1 > 9 || m2 > 9 || m3 > 9 || n1 > 9 || n2 > 9 || (n3 > 9 && n3 != 0xF)) {
    std::snprintf(b, sizeof b, "MCC %04X MNC %04X", mcc, mnc);
  } else if (n3 == 0xF) {
    std::snprintf(b, sizeof b, "MCC %u%u%u MNC %u%u", m1, m2, m3, n1, n2);
  } else {
    std::snprintf(b, sizeof b, "MCC %u%u%u MNC %u%u%u", m1, m2, m3, n1, n2, n3);
  }
  return b;
}

// The keypad test console (a test card): its start and each test a key runs.
void ReportConsole(harness::Handset& handset) {
  static bool s_On;
  static u8 s_Test, s_Page;
  if (!s_On) {
    if (v_mateng_mode != MATENG_MODE_AUTOTEST && v_mateng_mode != MATENG_MODE_SERVICE) return;
    s_On = true;
    s_Test = v_mateng_ActifTestNumber;
    s_Page = v_mateng_SelectedPage;
    std::printf("keypad test console: started (mode %u) at %.3f s virtual\n", v_mateng_mode, handset.Now() / 1e9);
    std::fflush(stdout);
  }
  if (v_mateng_ActifTestNumber == s_Test && v_mateng_SelectedPage == s_Page) return;
  s_Test = v_mateng_ActifTestNumber;
  s_Page = v_mateng_SelectedPage;
  std::printf("keypad test console: page %u test %u at %.3f s virtual\n", s_Page, s_Test, handset.Now() / 1e9);
  std::fflush(stdout);
}

// What the parameter store found, once the start has loaded it; true then.
bool ReportStores() {
  if (v_hfd_LoadedSections == 0) return false;
  // A section never saved is absent from a sound store too. The IMEI section's
  // built-in default never matches its version, so until the IMEI is written it
  // reads as damaged at every start: that is reported apart.
  constexpr u8 k_ImeiSection = 1;
  u32 valid = 0, damaged = 0;
  bool imei_missing = false;
  for (u8 s = 0; s < HEE_NB_SECTIONS; ++s) {
    if (!(v_hfd_LoadedSections >> s & 1u)) continue;
    const u8 status = hfd2_16TatGetSectionStatus(static_cast<u8>(s + 1));
    if (status == HEE_STATUS_VALID) ++valid;
    if (status == HEE_STATUS_CHECKSUM || status == HEE_STATUS_VERSION_OR_SIZE) {
      if (s == k_ImeiSection) imei_missing = true;
      else ++damaged;
    }
  }
  if (valid == 0) {
    std::printf("no valid parameter store found: defaults installed\n");
  } else {
    if (damaged > 0) std::printf("parameter store: %u damaged sections recovered with their defaults\n", damaged);
    if (imei_missing) std::printf("parameter store: no IMEI written\n");
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

// The test-card patterns into the parameter store, which writes them to the
// flash; then a new start, whose card check reads them. False after saying why.
std::vector<u8> g_TestSimPatterns;
bool WriteTestSimPatterns(harness::Handset& handset, const std::vector<u8>& patterns) {
  enum : u16 { BLOCK_TEST_SIM = 0x0702 };
  static bool s_Written;
  s_Written = false;
  g_TestSimPatterns = patterns;
  handset.RunFor(5'000'000'000ull);  // the store's first start (a fresh image) done
  handset.Inject([] {
    u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_TEST_SIM);
    if (p == nullptr) return;
    std::memcpy(p, g_TestSimPatterns.data(), g_TestSimPatterns.size());
    s_Written = hfd2_31SaveBlockNameInRamImage(BLOCK_TEST_SIM, p) != nullptr;
  });
  handset.RunFor(3'000'000'000ull);
  if (!s_Written) {
    std::fprintf(stderr, "--test-sim-patterns: the parameter store did not take block 0x0702\n");
    return false;
  }
  std::printf("test-SIM patterns written; starting again\n");
  if (!handset.PowerOn()) {
    std::fprintf(stderr, "the handset did not reach its idle loop\n");
    return false;
  }
  return true;
}

// The IMEI of a new image, written as the factory writes it before the
// handset leaves: a start of its own on the image (fast, no PC), the IMEI
// section's one block (0x0100: bytes 8-14 the digits, with the section's
// version, which the built-in default lacks) saved, the store's write to
// the flash. The run proper then starts on an image that has it. False
// after saying why.
u8 g_ImeiBytes[7];
bool WriteImei(const std::string& image, const std::string& imei) {
  enum : u16 { BLOCK_IMEI = 0x0100 };
  enum : size_t { IMEI_DIGITS_AT = 8, IMEI_SECTION = 1 };
  static bool s_Written;
  s_Written = false;
  runner::ImeiBlockBytes(imei, g_ImeiBytes);
  harness::Options options;
  options.image_path = image;
  harness::Handset factory(options);
  if (!factory.PowerOn()) {
    std::fprintf(stderr, "--imei: the handset did not reach its idle loop\n");
    return false;
  }
  factory.RunFor(5'000'000'000ull);  // the store's first start done
  factory.Inject([] {
    if (u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_IMEI)) {
      p[HEE_OFF_VERSION] = a_hee_Sections[IMEI_SECTION].v_Version;
      std::memcpy(p + IMEI_DIGITS_AT, g_ImeiBytes, sizeof g_ImeiBytes);
      s_Written = hfd2_31SaveBlockNameInRamImage(BLOCK_IMEI, p) != nullptr;
    }
  });
  factory.RunFor(3'000'000'000ull);
  if (!s_Written) {
    std::fprintf(stderr, "--imei: the parameter store did not take block 0x0100\n");
    return false;
  }
  std::printf("IMEI %s written into the new image\n", imei.c_str());
  return true;
}

// The key script of --keys FILE, or false after saying why.
bool LoadKeyScript(const std::string& path, std::vector<runner::KeyEvent>* events) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "--keys: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  if (!runner::ParseKeyScript(text.str(), events, &error)) {
    std::fprintf(stderr, "--keys: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

int main(int argc, char** argv) {
  RunOptions o;
  std::string error;
  switch (runner::ParseRunOptions(argc, argv, &o, &error)) {
    case runner::ParseOutcome::kHelp:
      std::fputs(runner::Usage(argv[0]).c_str(), stdout);
      return 0;
    case runner::ParseOutcome::kError:
      std::fprintf(stderr, "%s\n\n%s", error.c_str(), runner::Usage(argv[0]).c_str());
      return 2;
    case runner::ParseOutcome::kRun:
      break;
  }
  // Default files go to the directory run.sh names (the repository's
  // build/), else to build/ when there is one here, else here.
  std::string dir;
  if (const char* env = std::getenv("HANDSET_FILES_DIR"); env && *env) {
    dir = std::string(env) + "/";
  } else {
    struct stat st;
    if (stat("build", &st) == 0 && S_ISDIR(st.st_mode)) dir = "build/";
  }
  if (o.image.empty()) o.image = dir + "handset-flash.img";
  if (o.screen.empty()) o.screen = dir + "handset-screen.png";
  if (o.screen == "none") o.screen.clear();

  struct stat image_stat {};
  const bool new_image = !o.read_only && stat(o.image.c_str(), &image_stat) != 0;
  if (!hostnor_ClaimImage(o.image.c_str(), o.read_only, &error)) {
    std::fprintf(stderr, "flash image %s%s\n", error.c_str(),
                 error.find("read-only") != std::string::npos ? " (--read-only runs it without writing it)" : "");
    return 1;
  }
  if (!o.screen.empty() && !ScreenWritable(o.screen)) return 1;

  // The card in the slot, and the capture of its APDUs.
  std::unique_ptr<hostsim::SimCard> card;
  if (o.sim != "none") {
    hostsim::SimProfile profile = hostsim::DefaultProfile();
    hostsim::ProfileError perr;
    bool loaded = true;
    if (o.sim == "card-1002") {
      // The test network's second subscriber: its Ki and IMSI 001010000000002.
      loaded = hostsim::DefaultProfileWith({{"ki 000102030405060708090a0b0c0d0e0f", "ki 101112131415161718191a1b1c1d1e1f"},
                                            {"data 08 09 10 10 00 00 00 00 10", "data 08 09 10 10 00 00 00 00 20"}},
                                           profile, perr);
    } else if (o.sim == "card-test") {
      // Subscriber 1001 whose EF AD starts 82 00 00: a test card by the
      // second pattern of --test-sim-patterns.
      loaded = hostsim::DefaultProfileWith({{"data 00 00 00 02", "data 82 00 00 02"}}, profile, perr);
    } else if (o.sim == "card-toolkit") {
      // Subscriber 1001 with a scripted toolkit application.
      loaded = hostsim::ToolkitProfile(profile, perr);
    } else if (!o.sim.empty() && o.sim != "card-1001") {
      loaded = hostsim::LoadProfile(o.sim, profile, perr);
    }
    if (!loaded) {
      const std::string where = perr.line ? o.sim + ":" + std::to_string(perr.line) + ": " : "";
      std::fprintf(stderr, "--sim: %s%s\n", where.c_str(), perr.text.c_str());
      return 1;
    }
    card = std::make_unique<hostsim::SimCard>(std::move(profile));
  }
  hostsim::ApduPcap pcap;
  if (!o.sim_pcap.empty()) {
    if (!pcap.Open(o.sim_pcap, error)) {
      std::fprintf(stderr, "--sim-pcap: %s: %s\n", o.sim_pcap.c_str(), error.c_str());
      return 1;
    }
    if (card) pcap.Attach(*card, [] { return hostcpu_Now(); });
  }

  // The cells on the air, and the copy of their blocks.
  // The default cell plays a small network: the handset registers there.
  std::vector<t_air_Cell> cells = {hostair_DefaultCell()};
  cells[0].s_Msc.v_On = true;
  if (!o.cells.empty() && !hostair_LoadCells(o.cells, &cells, &error)) {
    std::fprintf(stderr, "--cells: %s\n", error.c_str());
    return 1;
  }
  if (!o.gsmtap_pcap.empty() && !hostair_OpenPcap(o.gsmtap_pcap, &error)) {
    std::fprintf(stderr, "--gsmtap-pcap: %s: %s\n", o.gsmtap_pcap.c_str(), error.c_str());
    return 1;
  }

  std::vector<runner::KeyEvent> key_script;
  runner::TtyKeys tty_keys;
  if (o.keys == "tty") {
    if (!tty_keys.Open(&error)) {
      std::fprintf(stderr, "--keys tty: %s\n", error.c_str());
      return 1;
    }
  } else if (!o.keys.empty() && !LoadKeyScript(o.keys, &key_script)) {
    return 1;
  }
  if (!g_hooks.Load(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  harness::Options options;
  if (o.data_peer.kind != runner::DataPeerTarget::kNone)
    for (t_air_Cell& c : cells) c.s_Msc.v_DataCalls = c.s_Msc.v_On;
  options.cells = cells;
  options.sim_card = card.get();
  options.image_path = o.image;
  options.image_read_only = o.read_only;
  options.boot_answer = o.boot_answer;
  if (o.ram_fault_line != 0)
    options.before_boot = [line = o.ram_fault_line, high = o.ram_fault_high] { hostxram_StuckLine(line, high); };
  options.real_time = !o.fast;
  if (o.virtual_um) {
    options.virtual_um = true;
    options.vum.v_DownGroup = o.vum_group;
    options.vum.v_DownPort = options.vum.v_UpPort = o.vum_port;
    // The network's PDCH timeslots: uplink blocks go there as PDTCH and
    // PACCH, not as TCH/F.
    std::string pdch;
    for (u8 tn = 1; tn < 8; ++tn) {
      if ((o.vum_pdch >> tn & 1) == 0) continue;
      options.vum.a_Carriers[0].a_Ts[tn] = AIR_TS_PDCH;
      pdch += (pdch.empty() ? " " : ",") + std::to_string(tn);
    }
    std::printf("virtual Um: downlink %s:%u, uplink %s:%u\n", o.vum_group.c_str(), o.vum_port,
                options.vum.v_UpGroup.c_str(), o.vum_port);
    if (!pdch.empty()) std::printf("virtual Um: PDCH on timeslots%s\n", pdch.c_str());
  }
  if (new_image && !o.imei.empty() && !WriteImei(o.image, o.imei)) return 1;
  harness::Handset handset(options);
  FILE* master_log = nullptr;
  if (!o.master_log.empty()) {
    master_log = std::fopen(o.master_log.c_str(), "w");
    if (master_log == nullptr) {
      std::fprintf(stderr, "--master-log: %s: %s\n", o.master_log.c_str(), std::strerror(errno));
      return 1;
    }
    handset.Master().SetLog(master_log);
  }
  hostuart_HoldDtrOff(0, o.no_dtr);
  if (!Attach(0, o.uart0) || !Attach(1, o.uart1)) return 1;
  runner::DataPeer data_peer;
  if (o.data_peer.kind != runner::DataPeerTarget::kNone) {
    std::string where, why;
    if (!data_peer.Open(o.data_peer, o.data_loss, &where, &why)) {
      std::fprintf(stderr, "--data-peer: %s\n", why.c_str());
      return 1;
    }
    std::printf("data calls: the far end on %s\n", where.c_str());
    if (o.data_loss) std::printf("data calls: %u per mille of the frames lost each way\n", o.data_loss);
  }
  if (!o.screen.empty()) hostlcd_SnapshotOnChange(o.screen, false);
  std::printf("flash image %s%s\n", o.image.c_str(), o.read_only ? " (read-only: never written)" : "");
  if (o.wait_pc) {
    std::printf("waiting for a PC on UART0\n");
    std::fflush(stdout);
    if (!hostuart_WaitPeer(0, &g_stop)) return 1;
  }
  const auto powered_at = std::chrono::steady_clock::now();
  if (!handset.PowerOn()) {
    std::fprintf(stderr, "the handset did not reach its idle loop\n");
    return 1;
  }
  if (!o.test_sim_patterns.empty() && !WriteTestSimPatterns(handset, o.test_sim_patterns)) return 1;
  if (!o.test_pages_version.empty()) {
    // Before the card is read: the console's start compares the pair.
    static u32 s_Low;
    s_Low = 0;
    for (u8 b : o.test_pages_version) s_Low = s_Low << 8 | b;
    handset.Inject([] { v_tatman_LowProductSoftwareVersionId = s_Low; });
  }
  runner::IrLink ir;
  if (o.infrared_port != 0) {
    std::string why;
    if (!ir.Listen(o.infrared_port, &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    std::printf("infrared: OBEX on 127.0.0.1:%u\n", o.infrared_port);
    ir.Medium();
  }
  if (!o.infrared_peer_host.empty()) {
    std::string why;
    if (!ir.Peer(o.infrared_peer_host, o.infrared_peer_port, &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    std::printf("infrared: sends to %s:%u\n", o.infrared_peer_host.c_str(), o.infrared_peer_port);
  }
  g_previous_dispatch = p_RtkProcessTracePoint1;
  p_RtkProcessTracePoint1 = WatchRegistration;
  for (const runner::KeyEvent& e : key_script) {
    if (e.folder) {
      handset.FolderAt(e.at_ns, e.closed);
    } else {
      handset.KeyAt(e.at_ns, e.key, e.hold_ns);
    }
  }
  if (!key_script.empty()) std::printf("keys: %zu events from %s\n", key_script.size(), o.keys.c_str());
  std::printf("handset running (%s clock)\n", o.fast ? "fast" : "real-time");
  std::fflush(stdout);
  bool stores = ReportStores();
  const u64 step = 100'000'000ull;
  const u64 end = o.has_seconds ? o.seconds_ns : ~0ull;
  bool drawn = false;
  while (!g_stop && handset.Powered() && handset.Now() < end) {
    hostuart_PollInput();
    data_peer.Poll();
    ir.Poll(handset);
    for (const runner::TtyKey& k : tty_keys.Poll())
      handset.KeyAt(handset.Now(), k.key, k.long_press ? harness::kKeyLongNs : harness::kKeyPressNs);
    const u64 slice = end - handset.Now() < step ? end - handset.Now() : step;
    // With the infrared port the run ends early when its sockets have bytes.
    if (ir.Active()) {
      handset.RunUntil([&ir] { return ir.Ready(); }, slice);
    } else {
      handset.RunFor(slice);
    }
    if (!stores) stores = ReportStores();
    ReportConsole(handset);
    g_hooks.Poll(handset);
    if (g_registration.fresh) {
      g_registration.fresh = false;
      const Registration& r = g_registration;
      const double wall = std::chrono::duration<double>(r.wall - powered_at).count();
      std::printf("network: registration state %u, %s LAC %u cell %u, %.3f s virtual, "
                  "%.3f s wall after power-on\n",
                  r.state, PlmnText(r.mcc, r.mnc).c_str(), r.lac, r.cell, r.at_ns / 1e9, wall);
      std::fflush(stdout);
    }
    if (!drawn && !o.screen.empty() && hostlcd_ChangeCount() > 0) {
      drawn = true;
      if (hostlcd_SnapshotFailures() > 0) {
        std::printf("screen: first frame drawn, but %s could not be written\n", o.screen.c_str());
      } else {
        std::printf("screen: first frame drawn to %s\n", o.screen.c_str());
      }
      std::fflush(stdout);
    }
  }
  std::printf("handset stopped at %.3f s virtual%s\n", handset.Now() / 1e9,
              handset.Powered() ? "" : " (switched off)");
  return 0;
}
