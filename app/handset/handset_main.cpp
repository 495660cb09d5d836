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
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "hostdpram.h"
#include "hostcpu.h"
#include "hostdsp.h"
#include "hfda.h"
#include "hostlcd.h"
#include "hostnor.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "hostuart.h"
#include "hostxram.h"
#include "keyscript.h"
#include "matkdt.h"
#include "rtke.h"
#include "datapeer.h"
#include "devhooks.h"
#include "irlink.h"
#include "rtckeep.h"
#include "runopts.h"
#include "bnxems.h"
#include "spn.h"
#include "ttykeys.h"
#include "din0state.h"
#include "hostdsp.h"
#ifdef HANDSET_WINDOW
#include "window.h"
#endif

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
bool Writable(const char* option, const std::string& path) {
  struct stat st;
  const bool existed = stat(path.c_str(), &st) == 0;
  if (existed && (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    std::fprintf(stderr, "%s: %s: %s\n", option, path.c_str(), S_ISDIR(st.st_mode) ? "is a directory" : std::strerror(EACCES));
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", option, path.c_str(), std::strerror(errno));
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

// The watch on every dispatch, again after each power-on (the firmware's
// pointer is reset with its RAM).
void WatchDispatch() {
  if (p_RtkProcessTracePoint1 == WatchRegistration) return;
  g_previous_dispatch = p_RtkProcessTracePoint1;
  p_RtkProcessTracePoint1 = WatchRegistration;
}

// A press of the power key that switches a switched-off handset on.
struct PowerKey {
  u64 at_ns = 0;  // run time
  harness::Key key = harness::Key::kEnd;
  u64 hold_ns = 2 * harness::kPowerKeyNs;
};

bool IsPowerKey(harness::Key k) { return k == harness::Key::kEnd || k == harness::Key::kOn; }

#ifdef HANDSET_WINDOW
// The window's side of the loop: the panel and its light redrawn, the
// sounds played, the mouse's holds given to the keypad. Off, a power key
// held with the mouse past the chip's time comes back as a power-on press.
struct WindowSide {
  runner::Window window;
  bool open = false;
  u32 frame_count = ~0u;
  std::vector<u16> frame;
  // Keys the mouse holds on the running handset, and when each was pressed
  // (a click shorter than a plain press is held as long as one).
  std::vector<std::pair<harness::Key, u64>> down;
  bool power_held = false;         // off: a power key held since power_down
  harness::Key power_key = harness::Key::kEnd;
  std::chrono::steady_clock::time_point power_down;

  void Show(const harness::Handset& h) {
    if (!open) return;
    if (hostlcd_ChangeCount() != frame_count) {
      frame_count = hostlcd_ChangeCount();
      frame = hostlcd_Frame();
    }
    const t_hostlcd_State st = hostlcd_GetState();
    // The light as the driver left it: 1 on, 2 dimmed, 4 off (0: not yet set).
    runner::WindowView::Light light = runner::WindowView::kLit;
    if (!h.Powered() || st.v_Standby || v_din_LcdlightOn == 4) light = runner::WindowView::kDark;
    else if (v_din_LcdlightOn == 2) light = runner::WindowView::kDimmed;
    window.Show({&frame, light, h.Powered() && Flip_On_Off_Flag == 0});
    // The audio loop's output is silence while it is open.
    static const std::vector<s16> k_None;
    if (h.Powered()) window.Play(hostdsp_ToneAudio(), hostdsp_LoopOn() ? hostdsp_LoopAudio() : k_None);
  }
  // Running: holds to the keypad, typed keys to pp_Typed.
  void Take(harness::Handset& h, std::vector<runner::TtyKey>* pp_Typed) {
    if (!open) return;
    for (const runner::WindowEvent& e : window.Poll()) {
      switch (e.kind) {
        case runner::WindowEvent::kClose: g_stop = true; break;
        case runner::WindowEvent::kTyped: pp_Typed->push_back(e.typed); break;
        case runner::WindowEvent::kDown:
          if (h.KeyDown(e.key)) down.emplace_back(e.key, h.Now());
          break;
        case runner::WindowEvent::kUp:
          for (size_t i = 0; i < down.size(); ++i) {
            if (down[i].first != e.key) continue;
            h.KeyUpAt(down[i].second + harness::kKeyPressNs, e.key);
            down.erase(down.begin() + static_cast<long>(i));
            break;
          }
          break;
      }
    }
  }
  // Off: typed keys to pp_Typed, and a power key held past the chip's time
  // as a typed power-key hold.
  void TakeOff(std::vector<runner::TtyKey>* pp_Typed) {
    if (!open) return;
    down.clear();
    for (const runner::WindowEvent& e : window.Poll()) {
      if (e.kind == runner::WindowEvent::kClose) g_stop = true;
      if (e.kind == runner::WindowEvent::kTyped) pp_Typed->push_back(e.typed);
      if (e.kind == runner::WindowEvent::kDown && IsPowerKey(e.key)) {
        power_held = true;
        power_key = e.key;
        power_down = std::chrono::steady_clock::now();
      }
      if (e.kind == runner::WindowEvent::kUp) power_held = false;
    }
    if (power_held && std::chrono::steady_clock::now() - power_down > std::chrono::nanoseconds(harness::kPowerKeyNs)) {
      power_held = false;
      pp_Typed->push_back({power_key, false, 2 * harness::kPowerKeyNs});
    }
  }
};
#else
struct WindowSide {
  bool open = false;
  void Show(const harness::Handset&) {}
  void Take(harness::Handset&, std::vector<runner::TtyKey>*) {}
  void TakeOff(std::vector<runner::TtyKey>*) {}
};
#endif
WindowSide g_window;

// While off: waits (in real time, as the clock would run; at once in fast
// time) for the script's next power key held past the chip's time, or a long
// END or ON typed on the terminal. False at the end of the run (the time it
// ended in at_ns) or on Ctrl-C.
bool WaitForPowerKey(const harness::Handset& pp_Handset, const std::vector<runner::KeyEvent>& pp_Script,
                     runner::TtyKeys& pp_Tty, u64 vp_OffAt, u64 vp_End, bool vp_Fast, bool vp_Tty, PowerKey* pp_On) {
  const runner::KeyEvent* pl_Next = nullptr;
  for (const runner::KeyEvent& e : pp_Script) {
    if (!e.folder && e.at_ns >= vp_OffAt && IsPowerKey(e.key) && e.hold_ns > harness::kPowerKeyNs) {
      pl_Next = &e;
      break;
    }
  }
  const auto vl_Wall = std::chrono::steady_clock::now();
  for (;;) {
    const u64 vl_Elapsed = static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - vl_Wall).count());
    u64 vl_Now = vp_OffAt + vl_Elapsed;
    if (vp_Fast && !vp_Tty) vl_Now = pl_Next != nullptr ? pl_Next->at_ns : vp_End != ~0ull ? vp_End : vp_OffAt;
    if (pl_Next != nullptr && vl_Now >= pl_Next->at_ns) {
      *pp_On = {pl_Next->at_ns, pl_Next->key, pl_Next->hold_ns};
      return true;
    }
    std::vector<runner::TtyKey> vl_Keys = pp_Tty.Poll();
    g_window.TakeOff(&vl_Keys);
    g_window.Show(pp_Handset);
    for (const runner::TtyKey& k : vl_Keys) {
      if (!k.folder && (k.long_press || k.hold_ns > harness::kPowerKeyNs) && IsPowerKey(k.key)) {
        *pp_On = {vl_Now, k.key, k.hold_ns > harness::kPowerKeyNs ? k.hold_ns : 2 * harness::kPowerKeyNs};
        return true;
      }
    }
    if (vl_Now >= vp_End || g_stop || (vp_Fast && !vp_Tty)) {
      pp_On->at_ns = vl_Now < vp_End ? vl_Now : vp_End;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(vp_Tty ? 10 : 20));
  }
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
// Resident set size of this process; 0 when /proc does not tell it.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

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

// The card kept beside the image: loaded at the start, written again
// whenever the firmware has written to the card.
struct CardKeeper {
  std::string path;  // empty: never written
  u64 digest = 0;
  u32 writes = 0;
  std::vector<u8> stored;
  bool failed = false;

  void Save(const hostsim::SimCard& card) {
    if (path.empty() || card.Writes() == writes) return;
    writes = card.Writes();
    std::vector<u8> bytes = hostsim::SaveCard(card.Profile(), digest);
    if (bytes == stored) return;
    std::string why;
    if (!hostsim::WriteWholeFile(path, bytes, why)) {
      if (!failed) std::fprintf(stderr, "SIM card not kept: %s\n", why.c_str());
      failed = true;
      return;
    }
    failed = false;
    stored = std::move(bytes);
  }
};

// The card file IMAGE.sim into the profile, or a new card from the profile
// (written at once) when there is none, when --new-sim asks, or when it was
// made from another profile; one line says which. False after saying why
// the file is refused.
bool KeepCard(const RunOptions& o, hostsim::SimProfile& profile, CardKeeper* keeper) {
  const std::string path = o.image + ".sim";
  const std::string name = o.sim.empty() ? "card-1001" : o.sim;
  const char* never = o.read_only ? " (read-only: never written)" : "";
  keeper->digest = hostsim::ProfileDigest(profile);
  std::ifstream in(path, std::ios::binary);
  const char* why_new = "none was kept";
  if (!in && errno != ENOENT) {
    std::fprintf(stderr, "SIM card %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  if (in) {
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::fprintf(stderr, "SIM card %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
    std::string why;
    hostsim::CardLoad loaded = hostsim::CardLoad::OtherProfile;
    if (!o.new_sim) loaded = hostsim::LoadCard(bytes.data(), bytes.size(), profile, why);
    if (loaded == hostsim::CardLoad::Bad) {
      std::fprintf(stderr, "SIM card %s: %s (--new-sim replaces it with a new card)\n", path.c_str(), why.c_str());
      return false;
    }
    if (loaded == hostsim::CardLoad::Loaded) {
      std::printf("SIM card %s as kept%s\n", path.c_str(), never);
      if (!o.read_only) {
        keeper->path = path;
        keeper->stored = bytes;
      }
      return true;
    }
    why_new = o.new_sim ? "--new-sim" : "the kept one was made from another profile";
  }
  std::printf("SIM card %s: a new card from %s (%s)%s\n", path.c_str(), name.c_str(), why_new, never);
  if (o.read_only) return true;
  std::string why;
  keeper->stored = hostsim::SaveCard(profile, keeper->digest);
  if (!hostsim::WriteWholeFile(path, keeper->stored, why)) {
    std::fprintf(stderr, "SIM card %s\n", why.c_str());
    return false;
  }
  keeper->path = path;
  return true;
}

// The real-time clock kept beside the image (IMAGE.rtc): from the host's
// clock at the first start, then the handset's own, which runs on while the
// runner is stopped.
struct ClockKeeper {
  std::string path;  // empty: never written
  u32 start = 0;     // the chip's counter at power-on
  u64 saved_at_ns = 0;
  std::chrono::steady_clock::time_point saved_wall{};

  // A minute of virtual time since the last save, and (as fast as possible
  // a minute passes in milliseconds) a second of wall time.
  bool Due() const {
    return hostcpu_Now() - saved_at_ns >= 60'000'000'000ull &&
           std::chrono::steady_clock::now() - saved_wall >= std::chrono::seconds(1);
  }

  void Save() {
    if (path.empty()) return;
    const runner::RtcKept kept{hostpmic_RtcCounter(), static_cast<s64>(std::time(nullptr))};
    const std::string text = runner::RtcKeptText(kept);
    std::string why;
    if (!hostsim::WriteWholeFile(path, std::vector<u8>(text.begin(), text.end()), why))
      std::fprintf(stderr, "clock not kept: %s\n", why.c_str());
    saved_at_ns = hostcpu_Now();
    saved_wall = std::chrono::steady_clock::now();
  }
};

// The clock's start from IMAGE.rtc, or from the host's clock when there is
// none; false after saying why the file is refused.
bool KeepClock(const RunOptions& o, ClockKeeper* keeper) {
  const std::string path = o.image + ".rtc";
  const char* never = o.read_only ? " (read-only: never written)" : "";
  const s64 now = static_cast<s64>(std::time(nullptr));
  std::ifstream in(path, std::ios::binary);
  if (!in && errno != ENOENT) {
    std::fprintf(stderr, "clock %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  if (in) {
    // One short line; anything longer is no clock file.
    std::string text(129, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    runner::RtcKept kept;
    std::string why = "longer than a clock line";
    if (text.size() > 128 || !runner::ParseRtcKept(text, &kept, &why)) {
      std::fprintf(stderr, "clock %s: %s (remove it to take the host's clock again)\n", path.c_str(), why.c_str());
      return false;
    }
    keeper->start = runner::RtcCounterAt(kept, now);
    std::printf("clock: the handset's own, kept in %s%s\n", path.c_str(), never);
  } else {
    keeper->start = runner::RtcCounterOfHostTime(now);
    std::printf("clock: from the host's clock, kept in %s%s\n", path.c_str(), never);
  }
  if (!o.read_only) keeper->path = path;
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
  if (o.window) {
#ifdef HANDSET_WINDOW
    if (!runner::Window::DisplayNamed()) {
      std::fprintf(stderr, "--window: no display (DISPLAY and WAYLAND_DISPLAY are unset); under Xvfb: xvfb-run -a ./run.sh --window\n");
      return 1;
    }
    if (!g_window.window.Open(o.window_scale, &error)) {
      std::fprintf(stderr, "--window: %s\n", error.c_str());
      return 1;
    }
    g_window.open = true;
    std::printf("window: the panel at %u x, the keypad beneath it\n", o.window_scale);
#else
    std::fprintf(stderr, "--window: this runner was built without SDL2 (libsdl2-dev)\n");
    return 1;
#endif
  }

  struct stat image_stat {};
  const bool new_image = !o.read_only && stat(o.image.c_str(), &image_stat) != 0;
  if (!hostnor_ClaimImage(o.image.c_str(), o.read_only, &error)) {
    std::fprintf(stderr, "flash image %s%s\n", error.c_str(),
                 error.find("read-only") != std::string::npos ? " (--read-only runs it without writing it)" : "");
    return 1;
  }
  if (!o.screen.empty() && !Writable("--screen", o.screen)) return 1;
  // The microphone and the earpiece of calls.
  if (!o.mic.empty()) {
    std::vector<s16> samples;
    if (!hostdsp_ReadWav(o.mic, &samples, &error)) {
      std::fprintf(stderr, "--mic: %s: %s\n", o.mic.c_str(), error.c_str());
      return 1;
    }
    hostdsp_MicSamples(samples);
    std::printf("microphone: %s, %.1f s\n", o.mic.c_str(), samples.size() / 8000.0);
  } else if (o.mic_tone_hz != 0) {
    hostdsp_MicTone(o.mic_tone_hz);
    std::printf("microphone: a tone of %u Hz\n", o.mic_tone_hz);
  }
  if (!o.earpiece.empty()) {
    if (!Writable("--earpiece", o.earpiece)) return 1;
    hostdsp_KeepEarpiece(true);
  }

  // The card in the slot, and the capture of its APDUs.
  std::unique_ptr<hostsim::SimCard> card;
  CardKeeper card_keeper;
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
    if (!KeepCard(o, profile, &card_keeper)) return 1;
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
  ClockKeeper clock_keeper;
  if (!KeepClock(o, &clock_keeper)) return 1;
  options.before_boot = [&o, &clock_keeper] {
    hostpmic_SetRtcCounter(clock_keeper.start);
    if (o.ram_fault_line != 0) hostxram_StuckLine(o.ram_fault_line, o.ram_fault_high);
  };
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
  auto powered_at = std::chrono::steady_clock::now();
  if (!handset.PowerOn()) {
    std::fprintf(stderr, "the handset did not reach its idle loop\n");
    return 1;
  }
  clock_keeper.Save();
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
  WatchDispatch();
  // The clock restarts at every power-on: base is the run's time at the
  // current one, and the script's events after it are scheduled afresh.
  u64 base = 0;
  auto schedule = [&](u64 vp_After) {
    for (const runner::KeyEvent& e : key_script) {
      if (e.at_ns < vp_After) continue;
      const u64 at = e.at_ns > base ? e.at_ns - base : 0;
      if (e.folder) {
        handset.FolderAt(at, e.closed);
      } else {
        handset.KeyAt(at, e.key, e.hold_ns);
      }
    }
  };
  schedule(0);
  if (!key_script.empty()) std::printf("keys: %zu events from %s\n", key_script.size(), o.keys.c_str());
  std::printf("handset running (%s clock)\n", o.fast ? "fast" : "real-time");
  std::fflush(stdout);
  bool stores = ReportStores();
  // With the window, slices short enough that a key's effect shows at once.
  const u64 step = g_window.open ? 10'000'000ull : 100'000'000ull;
  const u64 end = o.has_seconds ? o.seconds_ns : ~0ull;
  bool drawn = false;
  u64 stopped_at = 0;
  u64 tty_free = 0;  // when the last terminal key is released
  constexpr u64 kTtyKeyGapNs = 100'000'000;
  // The process's resident size, against the virtual and the wall clock.
  u64 resident_next = o.resident_every_ns;
  const auto run_wall = std::chrono::steady_clock::now();
  auto report_resident = [&run_wall](u64 at_ns) {
    std::printf("resident: %.1f MiB at %.0f s virtual, %.1f s wall\n", ResidentBytes() / 1048576.0, at_ns / 1e9,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - run_wall).count());
    std::fflush(stdout);
  };
  while (!g_stop && base + handset.Now() < end) {
    if (o.resident_every_ns != 0 && base + handset.Now() >= resident_next) {
      report_resident(base + handset.Now());
      resident_next += o.resident_every_ns;
    }
    if (!handset.Powered()) {
      const u64 off_at = base + handset.Now();
      std::printf("handset switched off at %.3f s virtual: hold END (or ON) to switch it on\n", off_at / 1e9);
      std::fflush(stdout);
      PowerKey on;
      if (!WaitForPowerKey(handset, key_script, tty_keys, off_at, end, o.fast, o.keys == "tty" || g_window.open, &on)) {
        stopped_at = on.at_ns;
        break;
      }
      base = on.at_ns + on.hold_ns;
      if (!handset.PressKey(on.key, on.hold_ns)) {
        std::fprintf(stderr, "the handset did not reach its idle loop\n");
        return 1;
      }
      powered_at = std::chrono::steady_clock::now();
      WatchDispatch();
      std::printf("handset switched on by its power key at %.3f s virtual\n", base / 1e9);
      std::fflush(stdout);
      schedule(on.at_ns + 1);
      tty_free = 0;
      continue;
    }
    hostuart_PollInput();
    data_peer.Poll();
    ir.Poll(handset);
    // Keys typed together follow each other, each released before the next;
    // a long END or ON (E, O) is the power key held past the chip's time.
    std::vector<runner::TtyKey> typed = tty_keys.Poll();
    g_window.Take(handset, &typed);
    for (const runner::TtyKey& k : typed) {
      const u64 at = tty_free > handset.Now() ? tty_free : handset.Now();
      const u64 hold = k.hold_ns != 0       ? k.hold_ns
                       : !k.long_press      ? harness::kKeyPressNs
                       : IsPowerKey(k.key)  ? 2 * harness::kPowerKeyNs
                                            : harness::kKeyLongNs;
      if (k.folder) {
        handset.FolderAt(at, k.closed);
        tty_free = at + kTtyKeyGapNs;
      } else {
        handset.KeyAt(at, k.key, hold);
        tty_free = at + hold + kTtyKeyGapNs;
      }
    }
    const u64 left = end - base - handset.Now();
    u64 slice = left < step ? left : step;
    if (o.resident_every_ns != 0 && resident_next - (base + handset.Now()) < slice)
      slice = resident_next - (base + handset.Now());
    // With the infrared port the run ends early when its sockets have bytes.
    if (ir.Active()) {
      handset.RunUntil([&ir] { return ir.Ready(); }, slice);
    } else {
      handset.RunFor(slice);
    }
    g_window.Show(handset);
    if (card) card_keeper.Save(*card);
    if (clock_keeper.Due()) clock_keeper.Save();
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
  if (handset.Powered()) stopped_at = base + handset.Now();
  if (o.resident_every_ns != 0) report_resident(stopped_at);
  if (card) card_keeper.Save(*card);
  clock_keeper.Save();
  if (!o.earpiece.empty()) {
    if (hostdsp_WriteEarpieceWav(o.earpiece)) {
      std::printf("earpiece: %.1f s of calls to %s (%u speech frames sent, %u played; dropped: %u cut, %u codec, "
                  "%u out of order, %u late)\n",
                  hostdsp_EarpieceAudio().size() / 8000.0, o.earpiece.c_str(), hostdsp_SpeechFramesSent(),
                  hostdsp_SpeechFramesPlayed(), hostdsp_SpeechDropped(HOSTDSP_SPEECH_CUT),
                  hostdsp_SpeechDropped(HOSTDSP_SPEECH_CODEC), hostdsp_SpeechDropped(HOSTDSP_SPEECH_ORDER),
                  hostdsp_SpeechDropped(HOSTDSP_SPEECH_LATE));
    } else {
      std::fprintf(stderr, "--earpiece: %s: cannot be written\n", o.earpiece.c_str());
    }
  }
  std::printf("handset stopped at %.3f s virtual%s\n", stopped_at / 1e9,
              handset.Powered() ? "" : " (switched off)");
  return 0;
}
