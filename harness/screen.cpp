// Keys, folder and panel of harness::Handset.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "din0state.h"
#include "harness.h"
#include "hkbd.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "hostlcd.h"
#include "rtke.h"
#include "rtkproc.h"

namespace harness {
namespace {

// PressKey lets the handset run on for this long, 200 ms, after the key is released, so the
// firmware can act on it before the caller looks.
constexpr u64 kSettleNs = 200'000'000;
// A person's pause between a key that woke the panel and the next.
constexpr u64 kWakePauseNs = 300'000'000;

// The flip switch as the keyboard driver reports it: the flag the drivers
// read, then a release of the folder key (255: 240 closed, 241 open) to the
// editor process, which hands it to the MMI.
enum : u16 { kKeyReleasedInd = 0x1F04 };
enum : u8 { kFolderKey = 255, kFolderClosed = 240, kFolderOpened = 241 };
struct FolderReport {
  t_MsgHeader s_Header;
  u8 v_KeyInfo;
  u8 v_DigitValue;
};

// Runs as a hostcpu event, whose one argument is a pointer. Here it serves as a yes or no and is
// never followed: null means opened, anything else closed.
void SetFolder(void* arg) {
  const bool closed = arg != nullptr;
  // Set before the message goes out, so whoever handles the report finds a flag that agrees with
  // it.
  Flip_On_Off_Flag = closed ? 0 : 1;
  FolderReport r{};
  r.v_KeyInfo = kFolderKey;
  r.v_DigitValue = closed ? kFolderClosed : kFolderOpened;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, PROCESS_EDP), kKeyReleasedInd, r);
}

// A key the keypad lacks: the keyboard driver's short-press information and
// release, as it sends them for a key code used, to the editor process.
void* OffKeypadArg(u8 vp_Used) { return reinterpret_cast<void*>(static_cast<uintptr_t>(vp_Used)); }
// T must have both v_KeyInfo and v_DigitValue. The key code travels in the pointer value itself,
// so a scheduled event owns no memory; fields particular to one message are set by the caller
// beforehand.
template <class T>
void SendOffKeypad(void* arg, t_OperationType vp_Op, T& rp_Msg) {
  const t_hkbd_EdpKeyDef k = hkbd2_0Translate(static_cast<u8>(reinterpret_cast<uintptr_t>(arg)), false);
  rp_Msg.v_KeyInfo = k.v_LogicalEvent;
  rp_Msg.v_DigitValue = k.v_DigitValue;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, PROCESS_EDP), vp_Op, rp_Msg, HKBD_MSG_LENGTH);
}
void OffKeypadPress(void* arg) {
  t_hkbd_KeyInfoInd m{};
  m.v_TypeOfPress = HKBD_PRESS;
  SendOffKeypad(arg, MOBI_HKBD_KEY_INFO_IND, m);
}
void OffKeypadRelease(void* arg) {
  t_hkbd_KeyReleasedInd m{};
  SendOffKeypad(arg, MOBI_HKBD_KEY_RELEASED_IND, m);
}

// An 8-bit RGB or RGBA PNG of the panel's size, as RGB565; false with why.
bool ReadPng(const std::string& path, std::vector<u16>* pixels, std::string* why) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    *why = path + ": cannot be read";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info covers both failures, since it stays null when png could not be created.
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "out of memory";
    return false;
  }
  bool ok = false;
  std::vector<png_byte> row;
  // libpng reports a read error by jumping back here with a nonzero value, which leads to the last
  // else; ok is then still false.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f.get());
    png_read_info(png, info);
    // These bring palette, grey, 16-bit and alpha pictures to three 8-bit channels.
    // png_read_update_info has to follow them, or the channel count and row size below would
    // describe the untransformed file.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w != HOSTLCD_W || h != HOSTLCD_H || png_get_channels(png, info) != 3) {
      *why = path + ": not a 128 x 128 picture";
    } else {
      row.resize(png_get_rowbytes(png, info));
      pixels->assign(HOSTLCD_W * HOSTLCD_H, 0);
      for (int y = 0; y < HOSTLCD_H; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < HOSTLCD_W; ++x) {
          // Keeps the top 5, 6 and 5 bits: red 255, green 128, blue 0 gives 31 << 11 | 32 << 5 | 0
          // = 0xFC00.
          const png_byte* p = &row[3 * x];
          (*pixels)[y * HOSTLCD_W + x] = static_cast<u16>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
        }
      }
      ok = true;
    }
  } else {
    *why = path + ": not a readable PNG";
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

// Expects three bytes a pixel for the whole panel, row after row; false if the file cannot be
// opened or libpng fails.
bool WriteRgb(const std::string& path, const std::vector<png_byte>& rgb) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // info must be tested first: png_jmpbuf needs a valid png, and a non-null info implies one.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f.get());
    png_set_IHDR(png, info, HOSTLCD_W, HOSTLCD_H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < HOSTLCD_H; ++y) png_write_row(png, &rgb[3 * HOSTLCD_W * y]);
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return ok;
}

// Drops only a final ".png": "a/home.png" gives "a/home", while "a.png.bak" stays whole because
// the match does not end the name.
std::string Stem(const std::string& path) {
  const size_t dot = path.rfind(".png");
  return dot != std::string::npos && dot + 4 == path.size() ? path.substr(0, dot) : path;
}

}  // namespace

// Schedules press and release and returns without running the handset. False when it is switched
// off or the key has no code in either table.
bool Handset::KeyAt(u64 at, Key key, u64 hold_ns) {
  if (!powered_) return false;
  // A time already past becomes the present.
  const u64 when = at < Now() ? Now() : at;
  u8 code;
  if (KeyCode(key, &code)) {
    hostkeypad_KeyAt(when, code, hold_ns);
    // The end key also works the on-key, so both get the same press and release times; KeyDown and
    // KeyUpAt keep the same pairing.
    if (key == Key::kEnd) hostkeypad_KeyAt(when, HOSTKEYPAD_ON_KEY, hold_ns);
    return true;
  }
  if (!KeyOffKeypad(key, &code)) return false;
  hostcpu_ScheduleAt(when, OffKeypadPress, OffKeypadArg(code));
  hostcpu_ScheduleAt(when + hold_ns, OffKeypadRelease, OffKeypadArg(code));
  return true;
}

// Leaves the key held until KeyUpAt releases it.
bool Handset::KeyDown(Key key) {
  if (!powered_) return false;
  u8 code;
  if (KeyCode(key, &code)) {
    hostkeypad_PressAt(Now(), code);
    if (key == Key::kEnd) hostkeypad_PressAt(Now(), HOSTKEYPAD_ON_KEY);
    return true;
  }
  if (!KeyOffKeypad(key, &code)) return false;
  hostcpu_ScheduleAt(Now(), OffKeypadPress, OffKeypadArg(code));
  return true;
}

bool Handset::KeyUpAt(u64 at, Key key) {
  if (!powered_) return false;
  const u64 when = at < Now() ? Now() : at;
  u8 code;
  if (KeyCode(key, &code)) {
    hostkeypad_ReleaseAt(when, code);
    if (key == Key::kEnd) hostkeypad_ReleaseAt(when, HOSTKEYPAD_ON_KEY);
    return true;
  }
  if (!KeyOffKeypad(key, &code)) return false;
  hostcpu_ScheduleAt(when, OffKeypadRelease, OffKeypadArg(code));
  return true;
}

// Switched off, only the end or on key held longer than kPowerKeyNs does anything, and the result
// is PowerOn's. Switched on, a 100 ms press returns after 300 ms of handset time.
bool Handset::PressKey(Key key, u64 hold_ns) {
  if (!powered_) return (key == Key::kEnd || key == Key::kOn) && hold_ns > kPowerKeyNs && PowerOn();
  if (!KeyAt(Now(), key, hold_ns)) return false;
  RunFor(hold_ns + kSettleNs);
  return true;
}

bool Handset::PanelDark() const {
  // The display's standby: its light off, the panel blank.
  return hostlcd_GetState().v_Standby;
}

bool Handset::PressAsPerson(Key key, u64 hold_ns) {
  u8 code;
  const bool off_keypad = KeyOffKeypad(key, &code);
  // Checked before the panel is looked at, so an unknown key does not wake it.
  if (!off_keypad && !KeyCode(key, &code)) return false;
  if (PanelDark()) {
    // Keys the dark display may take, and those the keypad lacks (given to
    // the editor process directly), are not the waking key.
    const bool dark_key = key <= Key::k0 || key == Key::kStar || key == Key::kHash || key == Key::kEnd ||
                          key == Key::kEar || off_keypad;
    // The waking press uses the default hold. With PressKey's 200 ms, the wanted key follows 500
    // ms after its release. The test on k0 above relies on the order of Key's enumerators.
    PressKey(dark_key ? Key::kRight : key);
    RunFor(kWakePauseNs);
  }
  return PressKey(key, hold_ns);
}

void Handset::FolderAt(u64 at, bool closed) {
  hostcpu_ScheduleAt(at < Now() ? Now() : at, SetFolder, closed ? this : nullptr);
}

// Sets the flag at once, so the caller sees the new position before the handset runs; the event
// then sends the message. FolderAt changes nothing until its time comes.
void Handset::Folder(bool closed) {
  Flip_On_Off_Flag = closed ? 0 : 1;
  hostcpu_ScheduleIn(0, SetFolder, closed ? this : nullptr);
}

std::vector<u16> Handset::Screen() const { return hostlcd_Frame(); }

// An empty string means the panel matches; otherwise the text says what went wrong and where the
// pictures are.
std::string Handset::ExpectScreen(const std::string& golden_path,
                                  const std::vector<std::pair<int, int>>& ignored_rows) const {
  const std::vector<u16> actual = Screen();
  std::vector<png_byte> rgb(3 * actual.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const u16 v = actual[i];
    // Widening to 8 bits loses nothing: level 1 of 31 becomes 8, and ReadPng's shift by 3 gives 1
    // again. A golden written here therefore reads back equal.
    rgb[3 * i] = static_cast<png_byte>((v >> 11) * 255 / 31);
    rgb[3 * i + 1] = static_cast<png_byte>((v >> 5 & 63) * 255 / 63);
    rgb[3 * i + 2] = static_cast<png_byte>((v & 31) * 255 / 31);
  }
  const char* update = std::getenv("FW_UPDATE_GOLDENS");
  // Only the exact value "1" rewrites the golden, and then nothing is compared.
  if (update != nullptr && std::string(update) == "1") {
    return WriteRgb(golden_path, rgb) ? "" : golden_path + ": cannot be written";
  }
  std::vector<u16> golden;
  std::string why;
  const bool read = ReadPng(golden_path, &golden, &why);
  size_t differ = 0;
  std::vector<png_byte> diff(rgb.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const int row = static_cast<int>(i / HOSTLCD_W);
    bool ignored = false;
    // Bands include both ends: {0, 9} leaves out ten rows, and pixel 1280, the first of row 10, is
    // compared again.
    for (const auto& band : ignored_rows) ignored = ignored || (row >= band.first && row <= band.second);
    // read comes first because golden is not filled after a failed read and must not be indexed.
    const bool same = read && (ignored || golden[i] == actual[i]);
    differ += same ? 0 : 1;
    // Differences red over a dimmed copy of the actual panel.
    diff[3 * i] = same ? rgb[3 * i] / 4 : 255;
    diff[3 * i + 1] = same ? rgb[3 * i + 1] / 4 : 0;
    diff[3 * i + 2] = same ? rgb[3 * i + 2] / 4 : 0;
  }
  if (read && differ == 0) return "";
  const std::string stem = Stem(golden_path);
  const std::string actual_path = stem + ".actual.png", diff_path = stem + ".diff.png";
  // Without a readable golden there is nothing to compare with, so only the actual panel is
  // written.
  const bool wrote = WriteRgb(actual_path, rgb) && (!read || WriteRgb(diff_path, diff));
  if (!read) why += "; actual panel " + (wrote ? actual_path : "not written");
  else
    why = golden_path + ": " + std::to_string(differ) + " pixels differ; actual " +
          (wrote ? actual_path + ", difference " + diff_path : "not written");
  return why;
}

}  // namespace harness
