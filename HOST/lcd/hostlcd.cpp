// LCD controller stand-in.
#include "hostlcd.h"

#include <png.h>

#include <cstdio>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

enum : u8 {
  CMD_ROW_WINDOW = 0x42,
  CMD_COL_WINDOW = 0x43,
  CMD_CONTRAST = 0x2A,
  CMD_WAKE = 0x2C,
  CMD_STANDBY = 0x2D,
  CMD_OFF = 0x50,
  CMD_ON = 0x51,
};

// Parameters that follow each command of the controller's set.
u8 ParamCount(u8 vp_Cmd) {
  switch (vp_Cmd) {
    case 0x2E: case CMD_ROW_WINDOW: case CMD_COL_WINDOW:
      return 2;
    case 0x02: case 0x10: case 0x20: case 0x22: case 0x24: case 0x26: case 0x28:
    case CMD_CONTRAST: case 0x30: case 0x32: case 0x34: case 0x36: case 0x40: case 0x53:
    case 0x55:
      return 1;
    default:
      return 0;
  }
}

struct t_Lcd {
  u16 a_Ram[HOSTLCD_RAM][HOSTLCD_RAM];
  t_hostlcd_State s_State{false, false, 0, 0, HOSTLCD_RAM - 1, 0, HOSTLCD_RAM - 1, 0};
  u8 v_Cmd;        // command whose parameters are awaited
  u8 v_Pending;    // parameters still awaited
  u8 a_Param[2];
  u8 v_Got;
  u8 v_X, v_Y;     // write position
  std::vector<u8> a_Log;
  t_hostlcd_ChangeHook p_Hook;
  void* p_HookArg;
  u32 v_NoticeEvent;
  u64 v_NoticeAt;
  u32 v_Changes;
};
t_Lcd g_Lcd;

void Home() {
  g_Lcd.v_X = g_Lcd.s_State.v_Col0;
  g_Lcd.v_Y = g_Lcd.s_State.v_Row0;
}

void Notice(void*) {
  g_Lcd.v_NoticeEvent = 0;
  ++g_Lcd.v_Changes;
  if (g_Lcd.p_Hook) g_Lcd.p_Hook(g_Lcd.p_HookArg);
}

// A notice is pending unless the processor clock was reset under it.
void Changed() {
  const u64 vl_Now = hostcpu_Now();
  const bool vl_Pending = g_Lcd.v_NoticeEvent != 0 && vl_Now <= g_Lcd.v_NoticeAt &&
                          vl_Now + HOSTLCD_SETTLE_NS >= g_Lcd.v_NoticeAt;
  if (vl_Pending) return;
  g_Lcd.v_NoticeAt = vl_Now + HOSTLCD_SETTLE_NS;
  g_Lcd.v_NoticeEvent = hostcpu_ScheduleAt(g_Lcd.v_NoticeAt, Notice, nullptr);
}

void Command(u8 vp_Cmd, const u8* pp_Param) {
  t_hostlcd_State& s = g_Lcd.s_State;
  switch (vp_Cmd) {
    case CMD_COL_WINDOW:
      s.v_Col0 = pp_Param[0];
      s.v_Col1 = pp_Param[1];
      Home();
      break;
    case CMD_ROW_WINDOW:
      s.v_Row0 = pp_Param[0];
      s.v_Row1 = pp_Param[1];
      Home();
      break;
    case CMD_CONTRAST: s.v_Contrast = pp_Param[0]; break;
    case CMD_WAKE: s.v_Standby = false; break;
    case CMD_STANDBY: s.v_Standby = true; break;
    case CMD_OFF: s.v_On = false; break;
    case CMD_ON: s.v_On = true; break;
    default: break;
  }
}

void CommandByte(u8 vp_Byte) {
  g_Lcd.a_Log.push_back(vp_Byte);
  if (g_Lcd.v_Pending > 0) {
    g_Lcd.a_Param[g_Lcd.v_Got++] = vp_Byte;
    if (--g_Lcd.v_Pending == 0) Command(g_Lcd.v_Cmd, g_Lcd.a_Param);
    return;
  }
  g_Lcd.v_Cmd = vp_Byte;
  g_Lcd.v_Got = 0;
  g_Lcd.v_Pending = ParamCount(vp_Byte);
  if (g_Lcd.v_Pending == 0) Command(vp_Byte, g_Lcd.a_Param);
}

void Pixel(u16 vp_Value) {
  t_hostlcd_State& s = g_Lcd.s_State;
  ++s.v_PixelWrites;
  if (g_Lcd.v_X < HOSTLCD_RAM && g_Lcd.v_Y < HOSTLCD_RAM) {
    u16& p = g_Lcd.a_Ram[g_Lcd.v_Y][g_Lcd.v_X];
    if (p != vp_Value) {
      p = vp_Value;
      Changed();
    }
  }
  // A window whose end lies before its start behaves as a single line.
  if (g_Lcd.v_X >= s.v_Col1 || g_Lcd.v_X >= HOSTLCD_RAM - 1) {
    g_Lcd.v_X = s.v_Col0;
    if (g_Lcd.v_Y >= s.v_Row1 || g_Lcd.v_Y >= HOSTLCD_RAM - 1) {
      g_Lcd.v_Y = s.v_Row0;
    } else {
      ++g_Lcd.v_Y;
    }
  } else {
    ++g_Lcd.v_X;
  }
}

}  // namespace

// The change hook is the host's wiring, not the controller's: it stays.
void hostlcd_Reset() {
  g_Lcd.a_Log.clear();
  for (auto& row : g_Lcd.a_Ram)
    for (u16& p : row) p = 0;
  g_Lcd.s_State = t_hostlcd_State{false, false, 0, 0, HOSTLCD_RAM - 1, 0, HOSTLCD_RAM - 1, 0};
  g_Lcd.v_Cmd = 0;
  g_Lcd.v_Pending = 0;
  g_Lcd.v_Got = 0;
  g_Lcd.v_NoticeEvent = 0;
  g_Lcd.v_Changes = 0;
  Home();
}

namespace {
const t_hostbus_Device kDevice{"lcd", nullptr, nullptr, hostlcd_Read16, hostlcd_Write16, hostlcd_Reset, nullptr, nullptr};
}  // namespace

bool hostlcd_AttachBus() { return hostbus_Attach(&kDevice, HOSTLCD_CMD_PORT, HOSTLCD_DATA_PORT + 1); }

void hostlcd_Write16(u32 vp_Address, u16 vp_Value) {
  if (vp_Address == HOSTLCD_CMD_PORT) {
    CommandByte(static_cast<u8>(vp_Value));
  } else if (vp_Address == HOSTLCD_DATA_PORT) {
    Pixel(vp_Value);
  }
}

u16 hostlcd_Read16(u32) { return 0; }

u16 hostlcd_Pixel(int vp_X, int vp_Y) {
  if (vp_X < 0 || vp_Y < 0 || vp_X >= HOSTLCD_W || vp_Y >= HOSTLCD_H) return 0;
  return g_Lcd.a_Ram[vp_Y + HOSTLCD_OFFSET][vp_X + HOSTLCD_OFFSET];
}

std::vector<u16> hostlcd_Frame() {
  std::vector<u16> v;
  v.reserve(HOSTLCD_W * HOSTLCD_H);
  for (int y = 0; y < HOSTLCD_H; ++y)
    for (int x = 0; x < HOSTLCD_W; ++x) v.push_back(hostlcd_Pixel(x, y));
  return v;
}

t_hostlcd_State hostlcd_GetState() { return g_Lcd.s_State; }

const std::vector<u8>& hostlcd_CommandLog() { return g_Lcd.a_Log; }
void hostlcd_ClearCommandLog() { g_Lcd.a_Log.clear(); }

bool hostlcd_WritePng(const std::string& vp_Path) {
  FILE* f = std::fopen(vp_Path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  std::vector<u8> row(HOSTLCD_W * 3);
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    // Snapshots are written at every panel change: fast beats small.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, HOSTLCD_W, HOSTLCD_H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < HOSTLCD_H; ++y) {
      for (int x = 0; x < HOSTLCD_W; ++x) {
        const u16 p = hostlcd_Pixel(x, y);
        const u32 r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        row[3 * x] = static_cast<u8>(r << 3 | r >> 2);
        row[3 * x + 1] = static_cast<u8>(g << 2 | g >> 4);
        row[3 * x + 2] = static_cast<u8>(b << 3 | b >> 2);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

void hostlcd_SetChangeHook(t_hostlcd_ChangeHook pp_Hook, void* pp_Arg) {
  g_Lcd.p_Hook = pp_Hook;
  g_Lcd.p_HookArg = pp_Arg;
}

u32 hostlcd_ChangeCount() { return g_Lcd.v_Changes; }

namespace {

struct t_Snapshots {
  std::string v_Path;
  bool v_Numbered = false;
  u32 v_Next = 1;
  u32 v_Failures = 0;
};
t_Snapshots g_Snapshots;

void WriteSnapshot(void*) {
  std::string vl_Path = g_Snapshots.v_Path;
  if (g_Snapshots.v_Numbered) {
    char vl_Number[16];
    std::snprintf(vl_Number, sizeof vl_Number, "-%04u.png", g_Snapshots.v_Next++);
    vl_Path += vl_Number;
  }
  if (!hostlcd_WritePng(vl_Path)) ++g_Snapshots.v_Failures;
}

}  // namespace

void hostlcd_SnapshotOnChange(const std::string& vp_Path, bool vp_Numbered) {
  g_Snapshots.v_Path = vp_Path;
  g_Snapshots.v_Numbered = vp_Numbered;
  g_Snapshots.v_Next = 1;
  hostlcd_SetChangeHook(vp_Path.empty() ? nullptr : WriteSnapshot, nullptr);
}

u32 hostlcd_SnapshotFailures() { return g_Snapshots.v_Failures; }
