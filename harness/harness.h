// Test support: the whole handset in-process, in virtual time.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "din3gd.h"
#include "hostair.h"
#include "hostvumlink.h"
#include "keys.h"
#include "rtkgener.h"

namespace hostsim {
class SimCard;
}
namespace hostdpram {
class Master;
}

namespace harness {

struct Options {
  // Flash image file; empty: a fresh image in a temporary file, removed at
  // the end. The image is kept across power cycles of one Handset.
  std::string image_path;
  // The image is never written: what the handset stores stays in memory.
  bool image_read_only = false;
  // Byte a PC answers to the boot prompt (none: a normal start).
  int boot_answer = -1;
  // Virtual time after power-on at which that byte arrives.
  u64 boot_answer_delay_ns = 0;
  // Whether a switch-off request of the power chip takes effect. When it
  // does not, a blocking report ends in a watchdog reset.
  bool switch_off_takes_effect = true;
  // Virtual time never runs ahead of the wall clock.
  bool real_time = false;
  // Runs after the stand-ins' power-on and before the reset entry (to set
  // up a stand-in's behaviour for the start).
  std::function<void()> before_boot;
  // The card in the SIM slot at every power-on (none: the slot is empty).
  // It stays the caller's.
  hostsim::SimCard* sim_card = nullptr;
  // The cells on the air (the DSP stand-in's virtual cells); tests change
  // them while running through hostair_Cell.
  std::vector<t_air_Cell> cells = {hostair_DefaultCell()};
  // Every block delivered to layer 1 as GSMTAP in this pcap file (empty: none).
  std::string gsmtap_pcap;
  // Virtual Um in place of the cells: a network's downlink from its
  // multicast group, the handset's frame clock locked to the network's
  // (wants real_time), the uplink to the network's group. The handset
  // does not start when the sockets cannot be opened.
  bool virtual_um = false;
  t_air_VumConfig vum;
  // The master processor prepares the dual-port RAM at every power-on (the
  // link's handshake then completes).
  bool master_boots = true;
};

// A flash image path of its own under /tmp, for a test that powers a
// handset off and on by making a new one on the same image; the file goes
// with it, with the card and clock files a runner keeps beside it.
class ScratchImage {
 public:
  explicit ScratchImage(const char* stem = "handset");
  ~ScratchImage();
  ScratchImage(const ScratchImage&) = delete;
  ScratchImage& operator=(const ScratchImage&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Handset {
 public:
  explicit Handset(Options options = {});
  ~Handset();
  Handset(const Handset&) = delete;
  Handset& operator=(const Handset&) = delete;

  // Cold start from the flash image: runs until the idle task reaches its
  // loop (false when it did not within the boot limit).
  bool PowerOn();
  bool Powered() const { return powered_; }

  // Runs for a virtual duration, or until the condition holds (checked
  // whenever the processor is idle); false when the limit came first.
  void RunFor(u64 ns);
  bool RunUntil(const std::function<bool()>& condition, u64 max_ns);
  u64 Now() const;

  // Runs fn on the firmware's processor at the next instant (as a hardware
  // event would: a deep sleep ends), then continues.
  void Inject(std::function<void()> fn);

  // UARTs (0: PC UART with the boot handshake, 1: trace UART).
  // Keys and the panel, as a person uses them (keys.h names the keys).
  // PressKey presses the key now, releases it after hold_ns and runs the
  // handset until 200 ms after the release; false (nothing pressed) when
  // the keypad has no such key. KeyAt only schedules (at is not before now).
  // END is the power key (ON names its power-chip side alone): held past
  // kPowerKeyNs it switches a running handset off, and PressKey with such a
  // hold powers a switched-off one on (PowerOn). While off, every other key
  // does nothing (false).
  bool PressKey(Key key, u64 hold_ns = kKeyPressNs);
  bool KeyAt(u64 at, Key key, u64 hold_ns = kKeyPressNs);
  // A key held for as long as the caller holds it: pressed now, released
  // by KeyUpAt (at is not before now); false as KeyAt.
  bool KeyDown(Key key);
  bool KeyUpAt(u64 at, Key key);
  // The panel is dark (in standby), as a person sees it.
  bool PanelDark() const;
  // A key as a person presses it: on a dark panel a first key is swallowed
  // and only wakes the display, so the person presses a key there first
  // (the key itself, or RIGHT before a digit, *, #, END or EAR, which a dark
  // display may take, and before OK or MENU), then the key after a
  // person's pause. False as PressKey.
  bool PressAsPerson(Key key, u64 hold_ns = kKeyPressNs);
  // The folder: closed or open (open at every power-on), now or at a time.
  void Folder(bool closed);
  void FolderAt(u64 at, bool closed);
  // The visible 128 x 128 panel, RGB565 row by row.
  std::vector<u16> Screen() const;
  // Compares the panel with the golden PNG at golden_path: empty when they
  // are equal, else why, naming the actual picture and a difference picture
  // (red where pixels differ) written beside the golden as NAME.actual.png
  // and NAME.diff.png. With FW_UPDATE_GOLDENS=1 in the environment the
  // golden is written from the panel instead (review it like code).
  // Rows inside an ignored band [first, last] are not compared (a real
  // cell's signal bars, a running clock).
  std::string ExpectScreen(const std::string& golden_path,
                           const std::vector<std::pair<int, int>>& ignored_rows = {}) const;

  void UartSend(u8 uart, const std::vector<u8>& bytes);
  std::vector<u8> UartTake(u8 uart);

  // General Defense reports since the process started.
  u32 GdCount() const { return din3_GdReportCount(); }
  t_din_GdReport Gd(u32 index) const { return din3_GdReport(index); }
  bool HasGd(u32 code) const;

  // Power cut during the flash operation that follows n more accepted
  // programs and erases; the handset is then off until PowerOn.
  void CutPowerAtFlashOp(u32 n);
  // Off with the battery kept in (the power key): the firmware stops at
  // once, the power chip's clock and alarm are kept for the next PowerOn.
  void PowerOffKeepingClock();
  // While off: powers on when the chip's alarm is reached (an enabled alarm
  // switches the handset on), the clock then at the alarm, the alarm and
  // interrupt masks kept and the alarm's flag set. False, still off, when
  // no enabled alarm comes within max_off_ns of time off.
  bool PowerOnAtAlarm(u64 max_off_ns);
  u32 Resets() const { return resets_; }       // watchdog resets
  u32 SwitchOffs() const { return switch_offs_; }
  bool RealTime() const { return options_.real_time; }
  // The master processor behind the dual-port RAM.
  hostdpram::Master& Master();
  // The virtual-Um link (null without virtual_um).
  VumLink* Vum() const;

 private:
  static void OnSwitchOff();
  static void OnWatchdog();
  static bool OnIdle();
  static void OnPowerCut();
  void Drive(bool boot);
  void WarmReset();
  void ColdHardware();
  void KeepChip();

  Options options_;
  std::string temp_path_;
  bool powered_ = false;
  bool reset_pending_ = false;
  bool stop_ = false;
  u32 resets_ = 0;
  u32 switch_offs_ = 0;
  u64 deadline_ = 0;
  std::function<bool()> condition_;
  // Applied to the power chip at the next power-on (PowerOnAtAlarm).
  std::function<void()> kept_chip_;
};

}  // namespace harness
