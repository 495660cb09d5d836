// LCD controller stand-in.
#include "hostlcd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostbus.h"
#include "hostcpu.h"
#include "hostlcdtab.h"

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
  std::vector<u8>& rl_Log = g_Lcd.a_Log;
  if (rl_Log.size() == HOSTLCD_LOG_BYTES)
    rl_Log.erase(rl_Log.begin(), rl_Log.begin() + HOSTLCD_LOG_BYTES / 2);
  rl_Log.push_back(vp_Byte);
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

// One pixel at the write position, which moves on; true when it changed the
// memory.
inline bool PutPixel(u16 vp_Value) {
  t_hostlcd_State& s = g_Lcd.s_State;
  ++s.v_PixelWrites;
  bool vl_Changed = false;
  if (g_Lcd.v_X < HOSTLCD_RAM && g_Lcd.v_Y < HOSTLCD_RAM) {
    u16& p = g_Lcd.a_Ram[g_Lcd.v_Y][g_Lcd.v_X];
    vl_Changed = p != vp_Value;
    p = vp_Value;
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
  return vl_Changed;
}

void Pixel(u16 vp_Value) {
  if (PutPixel(vp_Value)) Changed();
}

// As many PutPixel calls, a run of a window's row at a time where the
// position is inside the memory and not past the row's end. The clock stands
// still during a block: one notice check for all of it.
void Pixels(const u16* pp_Values, u32 vp_Count) {
  t_hostlcd_State& s = g_Lcd.s_State;
  bool vl_Changed = false;
  while (vp_Count > 0) {
    const u32 vl_End = s.v_Col1 < HOSTLCD_RAM - 1 ? s.v_Col1 : HOSTLCD_RAM - 1;
    if (g_Lcd.v_Y >= HOSTLCD_RAM || g_Lcd.v_X > vl_End) {
      vl_Changed |= PutPixel(*pp_Values++);
      --vp_Count;
      continue;
    }
    const u32 vl_Run = vl_End - g_Lcd.v_X + 1 < vp_Count ? vl_End - g_Lcd.v_X + 1 : vp_Count;
    u16* pl_Ram = &g_Lcd.a_Ram[g_Lcd.v_Y][g_Lcd.v_X];
    if (!vl_Changed && std::memcmp(pl_Ram, pp_Values, vl_Run * sizeof(u16)) != 0) vl_Changed = true;
    std::memcpy(pl_Ram, pp_Values, vl_Run * sizeof(u16));
    s.v_PixelWrites += vl_Run;
    pp_Values += vl_Run;
    vp_Count -= vl_Run;
    if (g_Lcd.v_X + vl_Run <= vl_End) {
      g_Lcd.v_X = static_cast<u8>(g_Lcd.v_X + vl_Run);
    } else {
      // The row's last pixel: on to the next row, or back to the first.
      g_Lcd.v_X = s.v_Col0;
      g_Lcd.v_Y = g_Lcd.v_Y >= s.v_Row1 || g_Lcd.v_Y >= HOSTLCD_RAM - 1 ? s.v_Row0 : static_cast<u8>(g_Lcd.v_Y + 1);
    }
  }
  if (vl_Changed) Changed();
}

}  // namespace

// The change hook is the host's wiring, not the controller's: it stays.
void hostlcd_Reset() {
  g_Lcd.a_Log.clear();
  g_Lcd.a_Log.reserve(HOSTLCD_LOG_BYTES);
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
const t_hostbus_Device kDevice{"lcd",   nullptr, nullptr, hostlcd_Read16, hostlcd_Write16, hostlcd_Reset,
                               nullptr, nullptr, hostlcd_Write16Block};
}  // namespace

bool hostlcd_AttachBus() { return hostbus_Attach(&kDevice, HOSTLCD_CMD_PORT, HOSTLCD_DATA_PORT + 1); }

void hostlcd_Write16(u32 vp_Address, u16 vp_Value) {
  if (vp_Address == HOSTLCD_CMD_PORT) {
    CommandByte(static_cast<u8>(vp_Value));
  } else if (vp_Address == HOSTLCD_DATA_PORT) {
    Pixel(vp_Value);
  }
}

void hostlcd_Write16Block(u32 vp_Address, const u16* pp_Values, u32 vp_Count) {
  if (vp_Address == HOSTLCD_DATA_PORT) {
    Pixels(pp_Values, vp_Count);
  } else if (vp_Address == HOSTLCD_CMD_PORT) {
    for (u32 i = 0; i < vp_Count; ++i) CommandByte(static_cast<u8>(pp_Values[i]));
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

namespace {

// The PNG of one frame: signature, IHDR, one IDAT, IEND. Rows carry the SUB
// filter, so a run of one colour is a run of zero bytes, and the zlib stream
// is one deflate block of fixed codes whose only matches are runs (distance
// 1): snapshots are written at every panel change, so fast beats small. The
// buffers are kept from frame to frame (the stand-in is one panel, written
// from one thread).
enum : u32 {
  PNG_ROW_BYTES = 1 + HOSTLCD_W * 3,
  PNG_RAW_BYTES = PNG_ROW_BYTES * HOSTLCD_H,
  PNG_HEAD_BYTES = 8 + 25 + 8,  // signature, IHDR, the IDAT's length and type
  PNG_TAIL_BYTES = 4 + 12,      // the IDAT's CRC, IEND
  // zlib header, 9 bits at most a byte with the block's 3-bit header and
  // end, the bit writer's last word, Adler-32.
  PNG_ZLIB_ROOM = 2 + PNG_RAW_BYTES * 9 / 8 + 8 + 4,
};

struct t_PngWriter {
  u8 a_Raw[PNG_RAW_BYTES];
  u8 a_File[PNG_HEAD_BYTES + PNG_ZLIB_ROOM + PNG_TAIL_BYTES];
};
t_PngWriter g_Png;

void PutBe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

// A chunk's CRC over its type and data, written after them.
void PutCrc(u8* pp_Type, u32 vp_DataBytes) {
  const uLong c = crc32(crc32(0L, Z_NULL, 0), pp_Type, 4 + vp_DataBytes);
  PutBe32(pp_Type + 4 + vp_DataBytes, static_cast<u32>(c));
}

// The visible frame as SUB-filtered 8-bit RGB rows.
void FilterRows(u8* pp_Raw) {
  for (int y = 0; y < HOSTLCD_H; ++y) {
    const u16* pl_Src = &g_Lcd.a_Ram[y + HOSTLCD_OFFSET][HOSTLCD_OFFSET];
    u8* pl_Row = pp_Raw + y * PNG_ROW_BYTES;
    *pl_Row++ = 1;  // SUB
    u8 r0 = 0, g0 = 0, b0 = 0;
    for (int x = 0; x < HOSTLCD_W; ++x) {
      const u32 p = pl_Src[x];
      const u32 r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
      const u8 r = static_cast<u8>(r5 << 3 | r5 >> 2);
      const u8 g = static_cast<u8>(g6 << 2 | g6 >> 4);
      const u8 b = static_cast<u8>(b5 << 3 | b5 >> 2);
      pl_Row[0] = static_cast<u8>(r - r0);
      pl_Row[1] = static_cast<u8>(g - g0);
      pl_Row[2] = static_cast<u8>(b - b0);
      pl_Row += 3;
      r0 = r, g0 = g, b0 = b;
    }
  }
}

// Deflate's bits, first bit lowest, a word at a time.
struct t_BitWriter {
  u8* p_Out;
  u64 v_Acc = 0;
  unsigned v_Count = 0;
  void Put(hostlcdtab::t_Code c) {
    v_Acc |= static_cast<u64>(c.v_Bits) << v_Count;
    v_Count += c.v_Len;
    if (v_Count >= 32) {
      PutLe32(static_cast<u32>(v_Acc));
      v_Acc >>= 32;
      v_Count -= 32;
    }
  }
  void PutLe32(u32 v) {
    p_Out[0] = static_cast<u8>(v);
    p_Out[1] = static_cast<u8>(v >> 8);
    p_Out[2] = static_cast<u8>(v >> 16);
    p_Out[3] = static_cast<u8>(v >> 24);
    p_Out += 4;
  }
  u8* Flush() {
    for (; v_Count > 0; v_Count = v_Count > 8 ? v_Count - 8 : 0, v_Acc >>= 8) *p_Out++ = static_cast<u8>(v_Acc);
    return p_Out;
  }
};

// Bytes equal to v from p on, at most vp_Max; eight compared at a time.
u32 RunLength(const u8* p, u32 vp_Max, u8 v) {
  static_assert(std::endian::native == std::endian::little);
  const u64 vl_Eight = 0x0101010101010101ull * v;
  u32 n = 0;
  for (; n + 8 <= vp_Max; n += 8) {
    u64 vl_Word;
    std::memcpy(&vl_Word, p + n, 8);
    if (const u64 vl_Diff = vl_Word ^ vl_Eight) return n + static_cast<u32>(std::countr_zero(vl_Diff) >> 3);
  }
  while (n < vp_Max && p[n] == v) ++n;
  return n;
}

// vp_Bytes of pp_In as a zlib stream at pp_Out; its end.
u8* ZlibRuns(const u8* pp_In, u32 vp_Bytes, u8* pp_Out) {
  const hostlcdtab::t_Tables& t = hostlcdtab::k_Deflate;
  pp_Out[0] = 0x78;  // deflate, 32 KB window
  pp_Out[1] = 0x01;  // fastest, no dictionary; (0x78 << 8 | 0x01) % 31 == 0
  t_BitWriter w{pp_Out + 2};
  w.Put({3, 3});  // the last block, fixed codes
  for (u32 i = 0; i < vp_Bytes;) {
    const u8 v = pp_In[i++];
    w.Put(t.a_Literal[v]);
    const u32 n = RunLength(pp_In + i, vp_Bytes - i < 258 ? vp_Bytes - i : 258, v);
    if (n >= 3) {
      w.Put(t.a_Run[n]);
      i += n;
    }
  }
  w.Put(t.a_Literal[256]);
  u8* pl_End = w.Flush();
  PutBe32(pl_End, static_cast<u32>(adler32(adler32(0L, Z_NULL, 0), pp_In, vp_Bytes)));
  return pl_End + 4;
}

// Encodes the frame into g_Png.a_File; its length.
u32 EncodePng() {
  t_PngWriter& w = g_Png;
  FilterRows(w.a_Raw);
  static const u8 k_Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  u8* p = w.a_File;
  std::memcpy(p, k_Signature, 8);
  PutBe32(p + 8, 13);
  std::memcpy(p + 12, "IHDR", 4);
  PutBe32(p + 16, HOSTLCD_W);
  PutBe32(p + 20, HOSTLCD_H);
  const u8 k_Ihdr[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace
  std::memcpy(p + 24, k_Ihdr, 5);
  PutCrc(p + 12, 13);
  u8* pl_Idat = p + 33;
  std::memcpy(pl_Idat + 4, "IDAT", 4);
  const u32 vl_Data = static_cast<u32>(ZlibRuns(w.a_Raw, PNG_RAW_BYTES, pl_Idat + 8) - (pl_Idat + 8));
  PutBe32(pl_Idat, vl_Data);
  PutCrc(pl_Idat + 4, vl_Data);
  u8* pl_End = pl_Idat + 12 + vl_Data;
  PutBe32(pl_End, 0);
  std::memcpy(pl_End + 4, "IEND", 4);
  PutCrc(pl_End + 4, 0);
  return static_cast<u32>(pl_End + 12 - p);
}

bool WriteAll(int fd, const u8* p, u32 n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<u32>(k);
  }
  return true;
}

}  // namespace

// The file is written over and then cut to the new length, not emptied
// first: emptying a file makes the file system flush it at its close, which
// costs more than the whole encoding.
bool hostlcd_WritePng(const std::string& vp_Path) {
  const u32 vl_Bytes = EncodePng();
  const int fd = ::open(vp_Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, g_Png.a_File, vl_Bytes);
  struct stat st{};
  if (ok && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size != static_cast<off_t>(vl_Bytes))
    ok = ::ftruncate(fd, static_cast<off_t>(vl_Bytes)) == 0;
  if (::close(fd) != 0) ok = false;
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
