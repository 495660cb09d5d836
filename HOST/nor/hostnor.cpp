/*
 * Models a NOR flash chip on top of a memory-mapped image file, accepting both AMD-style unlock
 * sequences and Intel-style commands. Bus writes step through a command sequence in command(),
 * which ends in start(); that records one operation with its end time in the virtual clock. The
 * memory changes only when settle() finds that time reached and calls complete(), so accesses
 * settle first and then look at the state. Until then, reads in the bank of the operation give
 * status instead of data. Power cuts and injected failures take the same path but leave a partly
 * changed word or sector. The state lives in the single g_Chip, which a power on replaces as a
 * whole.
 */
#include "hostnor.h"

#include "hostbus.h"
#include "hostcpu.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr u32 kBigSector = 0x10000;
constexpr u32 kSmallSector = 0x8000;
constexpr u32 kSmallStart = 0x7F0000;
// 127 sectors of 64 KiB below 0x7F0000, then two of 32 KiB: 129 in all.
constexpr u32 kSectorCount = kSmallStart / kBigSector + 2;

enum class Mode { Array, Autoselect, Status };
// How far a command of several writes has come. The unlock, program data and erase states belong
// to the AMD-style commands, the last two to the Intel-style ones, and the lock states to the
// sequences that begin with 0x60.
enum class Seq {
  Idle,
  Unlock1,
  Unlock2,
  ProgramData,
  EraseSetup,
  EraseUnlock1,
  EraseUnlock2,
  LockSetup1,
  LockSetup2,
  IntelProgram,
  IntelErase,
};

enum : u8 { SR_READY = 0x80, SR_ERASE_ERR = 0x20, SR_PROGRAM_ERR = 0x10, SR_LOCKED = 0x02 };
// Bits of the AMD-style status: data poll, toggle, failure, erase under way, and toggle within the
// erased sector.
enum : u16 { DQ7 = 0x80, DQ6 = 0x40, DQ5 = 0x20, DQ3 = 0x08, DQ2 = 0x04 };

// The one program or erase in progress. An operation with neither v_Accepted, v_Refused01 nor
// v_Fail set hit a protected sector: it keeps the chip busy for a while, changes nothing and
// reports no error.
struct Op {
  bool v_Active = false;
  bool v_Intel = false;
  bool v_Erase = false;
  bool v_Accepted = false;  // false: refused, nothing will change
  bool v_Refused01 = false; // program refused for a 0 to 1 bit
  bool v_Fail = false;      // injected failure
  u64 v_FailSeed = 0;
  u32 v_Address = 0;
  u16 v_Value = 0;
  u64 v_Start = 0;
  u64 v_End = 0;
};

// Power off clears only the power state, the mapping and the running operation, so the counters
// can still be read afterwards. The next power on resets all of it, including armed cuts and
// failures.
struct Chip {
  bool v_Powered = false;
  int v_Fd = -1;
  u8* p_Image = nullptr;
  t_hostnor_Config s_Config;
  Mode e_Mode = Mode::Array;
  Seq e_Seq = Seq::Idle;
  std::bitset<kSectorCount> a_Locked;
  Op s_Op;
  // Embedded-algorithm failure shown until 0xF0.
  bool v_Failed = false;
  bool v_FailedErase = false;
  u32 v_FailedAddress = 0;
  u16 v_FailedValue = 0;
  u8 v_Sr = 0;  // error bits of the status register
  // Flipped on each AMD-style status read, so that two reads in a row differ while an operation
  // runs.
  u16 v_Toggle = 0;
  u32 v_OpCount = 0;
  u32 v_Refused = 0;
  bool v_CutArmed = false;
  u32 v_CutAt = 0;
  u64 v_CutSeed = 0;
  u32 v_FailLeft = 0;
  u32 v_FailAt = 0;
  u64 v_FailSeed = 0;
};

Chip g_Chip;
void (*g_CutHook)() = nullptr;
// 0 means that no event is scheduled.
u32 g_EndEvent = 0;  // clock event at the end of the running operation

u64 now() { return hostcpu_Now(); }
void busyPoll() { hostcpu_BusyPoll(); }

void cancelEndEvent() {
  if (g_EndEvent != 0) hostcpu_Cancel(g_EndEvent);
  g_EndEvent = 0;
}

// The state advances through the reference, so repeated calls give a sequence; the same seed gives
// the same sequence, which makes the damage in a test repeatable.
u64 splitmix(u64& rp_State) {
  u64 z = (rp_State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them into 0 (included) to 1
// (excluded).
double unit(u64& rp_State) { return static_cast<double>(splitmix(rp_State) >> 11) * 0x1.0p-53; }

// The address must lie inside the device, since the result indexes a_Locked. Example: 0x7F8000
// gives 127 + 1 = 128, the last sector.
u32 sectorIndex(u32 vp_Address) {
  if (vp_Address < kSmallStart) return vp_Address / kBigSector;
  return kSmallStart / kBigSector + (vp_Address - kSmallStart) / kSmallSector;
}

bool inWindow(u32 vp_Address) {
  return vp_Address >= HOSTNOR_WINDOW_START && vp_Address <= HOSTNOR_WINDOW_END;
}

bool sameBank(u32 a, u32 b) { return (a >= HOSTNOR_BANK1_START) == (b >= HOSTNOR_BANK1_START); }

// The image is big-endian: the byte at the even address is the high half of the word. An odd
// address reads the word that contains it.
u16 word(u32 vp_Address) {
  u32 a = vp_Address & ~1u;
  return static_cast<u16>(g_Chip.p_Image[a] << 8 | g_Chip.p_Image[a + 1]);
}

void setWord(u32 vp_Address, u16 vp_Value) {
  u32 a = vp_Address & ~1u;
  g_Chip.p_Image[a] = static_cast<u8>(vp_Value >> 8);
  g_Chip.p_Image[a + 1] = static_cast<u8>(vp_Value);
}

// An interrupted program: some, not always all, of the bits to clear.
void partialProgram(u32 vp_Address, u16 vp_Value, u64 vp_Seed) {
  u16 vl_Old = word(vp_Address);
  // Only bits that are 1 now and 0 in the new value can change; with none of them there is nothing
  // to interrupt.
  u16 vl_Bits = static_cast<u16>(vl_Old & ~vp_Value);
  if (vl_Bits == 0) return;
  u16 vl_Hit = static_cast<u16>(vl_Bits & splitmix(vp_Seed));
  // At least one bit is cleared and, when there are several, at least one is left. With old 0xFFFF
  // and new 0xFF0F the candidates are 0x00F0: no hit becomes 0x0010, and a full hit loses its top
  // bit and becomes 0x0070, leaving 0xFF8F. A single candidate bit is always cleared.
  if (vl_Hit == 0) vl_Hit = static_cast<u16>(vl_Bits & -vl_Bits);
  if (vl_Hit == vl_Bits && (vl_Bits & (vl_Bits - 1)) != 0) {
    vl_Hit = static_cast<u16>(vl_Hit & ~(1u << (31 - __builtin_clz(vl_Hit))));
  }
  setWord(vp_Address, static_cast<u16>(vl_Old & ~vl_Hit));
}

// An interrupted erase, after the fraction f of its time: first the sector is
// pre-programmed to 0 from its start, then its bits come back to 1 unevenly.
// The result is neither erased nor the old contents.
void partialErase(u32 vp_Sector, double f, u64 vp_Seed) {
  u32 vl_Size = hostnor_SectorSize(vp_Sector);
  u32 vl_Words = vl_Size / 2;
  u16 vl_First = word(vp_Sector);
  bool vl_Changed = false;
  // The first third of the time is the pre-program. At f = 0.1 a 64 KiB sector (32,768 words) has
  // its first 9,830 words at 0 and the rest still old.
  if (f < 1.0 / 3) {
    u32 vl_Done = static_cast<u32>(vl_Words * f * 3);
    if (vl_Done == 0) vl_Done = 1;
    for (u32 i = 0; i < vl_Done; ++i) {
      if (word(vp_Sector + 2 * i) != 0) vl_Changed = true;
      setWord(vp_Sector + 2 * i, 0);
    }
  } else {
    // The chance of a bit being back at 1 grows from 0 at one third of the time to 1 at the end;
    // at f = 0.5 it is 0.25.
    double p = (f - 1.0 / 3) * 1.5;
    for (u32 i = 0; i < vl_Words; ++i) {
      u16 w = 0;
      for (u32 b = 0; b < 16; ++b) {
        if (unit(vp_Seed) < p) w = static_cast<u16>(w | 1u << b);
      }
      if (word(vp_Sector + 2 * i) != w) vl_Changed = true;
      setWord(vp_Sector + 2 * i, w);
    }
  }
  // The sector already held what the partial erase wrote, for example all zeros, so the first word
  // is forced to differ from the old contents.
  if (!vl_Changed) setWord(vp_Sector, vl_First == 0 ? 0x0001 : 0x0000);
  // The other extreme: if each word came out as 0xFFFF the sector would pass for erased, so one
  // bit of its last word is cleared.
  bool vl_Erased = true;
  for (u32 i = 0; i < vl_Words && vl_Erased; ++i) vl_Erased = word(vp_Sector + 2 * i) == 0xFFFF;
  if (vl_Erased) setWord(vp_Sector + vl_Size - 2, 0xFFFE);
}

// Shared by injected failures, power cuts and an orderly power off. Operations refused by
// protection or for a 0 to 1 bit leave the memory alone.
void applyPartial(const Op& rp_Op, double f, u64 vp_Seed) {
  if (!rp_Op.v_Accepted) return;
  if (rp_Op.v_Erase) {
    partialErase(hostnor_SectorStart(rp_Op.v_Address), f, vp_Seed);
  } else {
    partialProgram(rp_Op.v_Address, rp_Op.v_Value, vp_Seed);
  }
}

// The end event goes first, so that it cannot fire for a chip without an image. Clearing the
// pointer and the descriptor makes a second call harmless.
void unmapImage() {
  cancelEndEvent();
  if (g_Chip.p_Image != nullptr) munmap(g_Chip.p_Image, HOSTNOR_SIZE);
  if (g_Chip.v_Fd >= 0) close(g_Chip.v_Fd);
  g_Chip.p_Image = nullptr;
  g_Chip.v_Fd = -1;
  g_Chip.v_Powered = false;
}

// Carries out the effect of the operation at its end and records how it went. Intel-style failures
// go into the status register, where they add up until 0x50; AMD-style ones are latched with the
// address and value, which later status reads need.
void complete() {
  Op& s = g_Chip.s_Op;
  s.v_Active = false;
  if (s.v_Fail) {
    u64 vl_Seed = s.v_FailSeed;
    // The damage is that of an operation stopped between 5 and 95 percent of its time.
    applyPartial(s, 0.05 + 0.9 * unit(vl_Seed), vl_Seed);
  } else if (s.v_Accepted) {
    if (s.v_Erase) {
      u32 vl_Start = hostnor_SectorStart(s.v_Address);
      std::memset(g_Chip.p_Image + vl_Start, 0xFF, hostnor_SectorSize(s.v_Address));
    } else {
      // A plain store is enough, because start() has already refused values that would turn a 0
      // into a 1.
      setWord(s.v_Address, s.v_Value);
    }
  }
  bool vl_Failed = s.v_Fail || s.v_Refused01;
  if (s.v_Intel) {
    if (vl_Failed) g_Chip.v_Sr |= s.v_Erase ? SR_ERASE_ERR : SR_PROGRAM_ERR;
  } else if (vl_Failed) {
    g_Chip.v_Failed = true;
    g_Chip.v_FailedErase = s.v_Erase;
    g_Chip.v_FailedAddress = s.v_Address;
    g_Chip.v_FailedValue = s.v_Value;
  }
}

// Called both by the clock event and by the accesses. Whichever comes first completes the
// operation, and the cleared v_Active turns the other call into a no-op.
void settle() {
  if (g_Chip.s_Op.v_Active && now() >= g_Chip.s_Op.v_End) complete();
}

void endEvent(void*) {
  // The event has fired, so its number must be forgotten before a later cancelEndEvent() could use
  // it.
  g_EndEvent = 0;
  settle();
}

// The clock stops at the end of an operation, as at any hardware event.
void setOp(const Op& rp_Op) {
  // Drops the event of the previous operation, which may still be pending, before its number is
  // overwritten.
  cancelEndEvent();
  g_Chip.s_Op = rp_Op;
  g_EndEvent = hostcpu_ScheduleAt(rp_Op.v_End, endEvent, nullptr);
}

// The hook runs last, when the damage is done and the image unmapped, so it finds the chip already
// off.
void cut(double f, u64 vp_Seed) {
  Op& s = g_Chip.s_Op;
  if (s.v_Active) applyPartial(s, f, vp_Seed);
  s.v_Active = false;
  unmapImage();
  if (g_CutHook != nullptr) g_CutHook();
}

double elapsedFraction() {
  const Op& s = g_Chip.s_Op;
  // An operation of zero length would divide by zero; it counts as half done.
  if (s.v_End <= s.v_Start) return 0.5;
  return static_cast<double>(now() - s.v_Start) / static_cast<double>(s.v_End - s.v_Start);
}

// Begins a program or erase after its checks, in this order: protection, then 0 to 1 bits, then
// acceptance. Only accepted operations are counted, so the positions of armed cuts and failures
// skip the refused ones.
void start(bool vp_Intel, bool vp_Erase, u32 vp_Address, u16 vp_Value) {
  const t_hostnor_Config& c = g_Chip.s_Config;
  Op s;
  s.v_Active = true;
  s.v_Intel = vp_Intel;
  s.v_Erase = vp_Erase;
  s.v_Address = vp_Erase ? hostnor_SectorStart(vp_Address) : (vp_Address & ~1u);
  s.v_Value = vp_Value;
  s.v_Start = now();
  u32 vl_Sector = sectorIndex(vp_Address);
  // Sectors outside the window are protected whatever their lock bit says.
  bool vl_Protected = !inWindow(vp_Address) || g_Chip.a_Locked[vl_Sector];
  if (vl_Protected) {
    if (vp_Intel) {
      // The Intel-style refusal is immediate: error bits and no busy time. The AMD-style one below
      // looks busy for a short while and then returns to normal reads without an error.
      g_Chip.v_Sr |= static_cast<u8>(SR_LOCKED | (vp_Erase ? SR_ERASE_ERR : SR_PROGRAM_ERR));
      return;
    }
    s.v_End = s.v_Start + (vp_Erase ? c.v_ProtectedEraseNs : c.v_ProtectedProgramNs);
    setOp(s);
    return;
  }
  // A program can only clear bits. With 0x00F0 stored, the value 0x00F1 asks for bit 0 to rise, so
  // it stays busy for the normal time and then reports a failure.
  if (!vp_Erase && (vp_Value & ~word(vp_Address)) != 0) {
    s.v_Refused01 = true;
    s.v_End = s.v_Start + c.v_WordProgramNs;
    setOp(s);
    return;
  }
  s.v_Accepted = true;
  s.v_End = s.v_Start + (vp_Erase ? c.v_SectorEraseNs : c.v_WordProgramNs);
  ++g_Chip.v_OpCount;
  // At or past the mark rather than exactly at it, so that v_FailLeft operations in a row fail,
  // each with a seed of its own.
  if (g_Chip.v_FailLeft != 0 && g_Chip.v_OpCount >= g_Chip.v_FailAt) {
    --g_Chip.v_FailLeft;
    s.v_Fail = true;
    s.v_FailSeed = g_Chip.v_FailSeed + g_Chip.v_OpCount;
  }
  // The operation must be in g_Chip before the cut below, which applies its damage to s_Op.
  setOp(s);
  if (g_Chip.v_CutArmed && g_Chip.v_OpCount == g_Chip.v_CutAt) {
    g_Chip.v_CutArmed = false;
    u64 vl_Seed = g_Chip.v_CutSeed;
    cut(0.05 + 0.9 * unit(vl_Seed), vl_Seed);
  }
}

// Builds one AMD-style status word. DQ6 toggles on each read, DQ2 only for addresses in the sector
// being erased. During a program DQ7 is the inverse of the data bit, so a value of 0x0080 reads 0
// there until the end; during an erase it reads 0. Each call changes v_Toggle, so call it once per
// bus read.
u16 amdStatus(u32 vp_Address, bool vp_Erase, u32 vp_OpAddress, u16 vp_Value, bool vp_Failed) {
  g_Chip.v_Toggle ^= DQ6 | DQ2;
  u16 v = static_cast<u16>(g_Chip.v_Toggle & DQ6);
  if (vp_Erase) {
    v |= DQ3;
    if (hostnor_SectorStart(vp_Address) == hostnor_SectorStart(vp_OpAddress)) {
      v |= g_Chip.v_Toggle & DQ2;
    }
  } else {
    v |= ~vp_Value & DQ7;
  }
  if (vp_Failed) v |= DQ5;
  return v;
}

u16 autoselect(u32 vp_Address) {
  // The low 8 bits of the word address pick the item, the upper bits the sector. Byte address
  // 0x10004 is item 2, the protection of sector 1.
  switch ((vp_Address >> 1) & 0xFF) {
    case 0: return g_Chip.s_Config.v_ManufacturerId;
    case 1: return g_Chip.s_Config.v_DeviceId;
    case 2: return g_Chip.a_Locked[sectorIndex(vp_Address)] || !inWindow(vp_Address) ? 1 : 0;
    default: return 0;
  }
}

// Compares only 11 bits of the word address, so the unlock cycles work in any sector: the byte
// addresses 0xAAA and 0x10AAA both match 0x555.
bool isUnlockAddress(u32 vp_Address, u32 vp_Word) { return ((vp_Address >> 1) & 0x7FF) == vp_Word; }

void lockCommand(u32 vp_Address, bool vp_Lock) {
  if (!inWindow(vp_Address)) return;
  g_Chip.a_Locked[sectorIndex(vp_Address)] = vp_Lock;
}

// Takes one write as the next step of the current sequence, or as a new command when there is
// none. The address matters too: it carries unlock patterns, the target sector or the word to
// program.
void command(u32 vp_Address, u16 vp_Value) {
  Chip& c = g_Chip;
  u8 vl_Cmd = static_cast<u8>(vp_Value);
  Seq vl_Seq = c.e_Seq;
  // Back to idle before the step is judged, so a wrong cycle drops the sequence without needing
  // code of its own. That cycle is used up; it is not tried again as a first command.
  c.e_Seq = Seq::Idle;
  switch (vl_Seq) {
    // The whole word is data here, so values such as 0xF0 are programmed and not taken as
    // commands.
    case Seq::ProgramData:
      start(false, false, vp_Address, vp_Value);
      return;
    case Seq::IntelProgram:
      start(true, false, vp_Address, vp_Value);
      return;
    case Seq::Unlock1:
      if (vl_Cmd == 0x55 && isUnlockAddress(vp_Address, 0x2AA)) c.e_Seq = Seq::Unlock2;
      return;
    case Seq::Unlock2:
      if (!isUnlockAddress(vp_Address, 0x555)) return;
      if (vl_Cmd == 0xA0) c.e_Seq = Seq::ProgramData;
      if (vl_Cmd == 0x80) c.e_Seq = Seq::EraseSetup;
      if (vl_Cmd == 0x90) c.e_Mode = Mode::Autoselect;
      if (vl_Cmd == 0xF0) c.e_Mode = Mode::Array;
      return;
    case Seq::EraseSetup:
      if (vl_Cmd == 0xAA && isUnlockAddress(vp_Address, 0x555)) c.e_Seq = Seq::EraseUnlock1;
      return;
    case Seq::EraseUnlock1:
      if (vl_Cmd == 0x55 && isUnlockAddress(vp_Address, 0x2AA)) c.e_Seq = Seq::EraseUnlock2;
      return;
    case Seq::EraseUnlock2:
      // The address of this last cycle selects the sector, so it is not compared with an unlock
      // pattern.
      if (vl_Cmd == 0x30) {
        c.e_Mode = Mode::Array;
        start(false, true, vp_Address, 0xFFFF);
      }
      return;
    case Seq::LockSetup1:
      if (vl_Cmd == 0xD0 || vl_Cmd == 0x01) {
        lockCommand(vp_Address, vl_Cmd == 0x01);
        c.e_Mode = Mode::Status;
      } else if (vl_Cmd == 0x60) {
        c.e_Seq = Seq::LockSetup2;
      } else {
        // Both error bits together mark a wrong command sequence, as in the erase confirmation
        // further down.
        c.v_Sr |= SR_ERASE_ERR | SR_PROGRAM_ERR;
        c.e_Mode = Mode::Status;
      }
      return;
    case Seq::LockSetup2: {
      u32 vl_Word = vp_Address >> 1;
      // The second lock form takes its meaning from the word address: the low two bits must be 2,
      // and bit 6 chooses unlock. Byte address 0x10084 is word 0x8042 and unlocks sector 1;
      // 0x10004 is word 0x8002 and locks it.
      if (vl_Cmd == 0x60 && (vl_Word & 3) == 2) lockCommand(vp_Address, (vl_Word & 0x40) == 0);
      c.e_Mode = Mode::Array;
      return;
    }
    case Seq::IntelErase:
      c.e_Mode = Mode::Status;
      if (vl_Cmd == 0xD0) {
        start(true, true, vp_Address, 0xFFFF);
      } else {
        c.v_Sr |= SR_ERASE_ERR | SR_PROGRAM_ERR;
      }
      return;
    case Seq::Idle:
      break;
  }
  switch (vl_Cmd) {
    case 0xAA:
      if (isUnlockAddress(vp_Address, 0x555)) c.e_Seq = Seq::Unlock1;
      break;
    case 0xF0:
    case 0xFF:
      c.e_Mode = Mode::Array;
      break;
    case 0x70:
      c.e_Mode = Mode::Status;
      break;
    case 0x50:
      // Error bits pile up over operations until this command clears them.
      c.v_Sr = 0;
      break;
    case 0x60:
      c.e_Seq = Seq::LockSetup1;
      break;
    case 0x40:
    case 0x10:
      // Status mode is set before the data word arrives, so reads after the program show the
      // status register until an array command.
      c.e_Mode = Mode::Status;
      c.e_Seq = Seq::IntelProgram;
      break;
    case 0x20:
      c.e_Seq = Seq::IntelErase;
      break;
    case 0x90:
      c.e_Mode = Mode::Autoselect;
      break;
    default:
      break;
  }
}

}  // namespace

bool hostnor_PowerOn(const char* pp_ImagePath, const t_hostnor_Config& rp_Config) {
  // A chip that is still on is shut down first, and stays off if the new image cannot be opened.
  if (g_Chip.v_Powered) hostnor_PowerOff();
  const bool vl_ReadOnly = rp_Config.v_ReadOnly && pp_ImagePath != nullptr;
  int vl_Fd = pp_ImagePath == nullptr ? memfd_create("hostnor", MFD_CLOEXEC)
              : vl_ReadOnly           ? open(pp_ImagePath, O_RDONLY | O_CLOEXEC)
                                      : open(pp_ImagePath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (vl_Fd < 0) return false;
  struct stat vl_Stat;
  if (fstat(vl_Fd, &vl_Stat) != 0) {
    close(vl_Fd);
    return false;
  }
  bool vl_Fresh = vl_Stat.st_size == 0;
  // An empty file is grown to the device size, which a read-only one cannot be; any other wrong
  // size is refused and left untouched.
  if (!S_ISREG(vl_Stat.st_mode) || (!vl_Fresh && vl_Stat.st_size != HOSTNOR_SIZE) ||
      (vl_Fresh && (vl_ReadOnly || ftruncate(vl_Fd, HOSTNOR_SIZE) != 0))) {
    close(vl_Fd);
    return false;
  }
  // Read-only images are mapped privately: the chip can still program and erase, but the changes
  // stay in memory and never reach the file.
  void* p = mmap(nullptr, HOSTNOR_SIZE, PROT_READ | PROT_WRITE, vl_ReadOnly ? MAP_PRIVATE : MAP_SHARED, vl_Fd, 0);
  if (p == MAP_FAILED) {
    close(vl_Fd);
    return false;
  }
  void (*vl_Hook)() = g_CutHook;
  // Clears the counters, the command state and any armed cut or failure, so faults must be armed
  // after power on.
  g_Chip = Chip{};
  g_CutHook = vl_Hook;
  g_Chip.v_Fd = vl_Fd;
  g_Chip.p_Image = static_cast<u8*>(p);
  // A newly grown file reads as zeros, while erased flash is all ones.
  if (vl_Fresh) std::memset(g_Chip.p_Image, 0xFF, HOSTNOR_SIZE);
  g_Chip.s_Config = rp_Config;
  // Each sector starts locked; firmware has to unlock one before a program or erase is accepted.
  g_Chip.a_Locked.set();
  g_Chip.v_Powered = true;
  return true;
}

// Checks an image and takes an exclusive lock on it, so that two processes claiming the same path
// cannot both run on it. On failure the reason, led by the path, goes to pp_Why; on success pp_Why
// is left alone.
bool hostnor_ClaimImage(const char* pp_Path, bool vp_ReadOnly, std::string* pp_Why) {
  const std::string vl_Path = pp_Path;
  auto fail = [&](const std::string& why) {
    *pp_Why = vl_Path + ": " + why;
    return false;
  };
  struct stat vl_Stat;
  int vl_Fd = -1;
  if (stat(pp_Path, &vl_Stat) != 0) {
    if (errno != ENOENT || vp_ReadOnly) return fail(std::strerror(errno));
    // O_EXCL makes the creation fail if another process made the file after the stat above.
    vl_Fd = open(pp_Path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (vl_Fd < 0) return fail(std::string("cannot create: ") + std::strerror(errno));
  } else {
    if (S_ISDIR(vl_Stat.st_mode)) return fail("is a directory");
    if (!S_ISREG(vl_Stat.st_mode)) return fail("is not a regular file");
    if (vl_Stat.st_size != 0 && vl_Stat.st_size != HOSTNOR_SIZE) {
      return fail("has " + std::to_string(vl_Stat.st_size) + " bytes; a flash image has " +
                  std::to_string(HOSTNOR_SIZE) + " (8 MiB)");
    }
    if (vl_Stat.st_size == 0 && vp_ReadOnly) return fail("is empty: there is nothing to run read-only");
    // The permission bits are tested as well as the open, since a privileged user can open a file
    // that nobody may write.
    if (!vp_ReadOnly && (vl_Stat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      return fail("is read-only");
    }
    vl_Fd = open(pp_Path, (vp_ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (vl_Fd < 0) return fail(std::strerror(errno));
  }
  // Does not wait for the lock: a holder keeps it until its process ends. Read-only claims are
  // exclusive as well.
  if (flock(vl_Fd, LOCK_EX | LOCK_NB) != 0) {
    const int vl_Error = errno;
    close(vl_Fd);
    return fail(vl_Error == EWOULDBLOCK ? "is in use by another runner" : std::strerror(vl_Error));
  }
  // Held, with the lock, until the process ends.
  return true;
}

void hostnor_PowerOff() {
  if (!g_Chip.v_Powered) return;
  // An operation whose time has passed completes in full; only one still running is cut short
  // below, by the share of its time gone by. The power-cut hook is not called.
  settle();
  if (g_Chip.s_Op.v_Active) applyPartial(g_Chip.s_Op, elapsedFraction(), g_Chip.s_Op.v_Start);
  g_Chip.s_Op.v_Active = false;
  unmapImage();
}

bool hostnor_IsPowered() { return g_Chip.v_Powered; }

namespace {
const t_hostbus_Device kDevice{"nor", nullptr, nullptr, hostnor_Read16, hostnor_Write16, nullptr, nullptr, nullptr};
}  // namespace

bool hostnor_AttachBus() { return hostbus_Attach(&kDevice, 0, HOSTNOR_SIZE - 1); }

u16 hostnor_Read16(u32 vp_Address) {
  Chip& c = g_Chip;
  if (!c.v_Powered) {
    ++c.v_Refused;
    return 0x0000;
  }
  if (vp_Address >= HOSTNOR_SIZE) return 0xFFFF;
  settle();
  const Op& s = c.s_Op;
  // Only the bank of the operation is blocked; the other one falls through and reads normally.
  if (s.v_Active && sameBank(vp_Address, s.v_Address)) {
    busyPoll();
    // The poll moves the clock and may have reached the end of the operation. In that case the
    // same read goes on to the final data or status.
    settle();
    if (s.v_Active) {
      // No ready bit while busy, only error bits kept from earlier.
      if (s.v_Intel) return c.v_Sr;
      return amdStatus(vp_Address, s.v_Erase, s.v_Address, s.v_Value, false);
    }
  }
  // After an AMD-style failure this bank keeps giving toggling status with DQ5 set, which lets a
  // polling loop see the failure, until 0xF0 is written.
  if (c.v_Failed && sameBank(vp_Address, c.v_FailedAddress)) {
    busyPoll();
    return amdStatus(vp_Address, c.v_FailedErase, c.v_FailedAddress, c.v_FailedValue, true);
  }
  switch (c.e_Mode) {
    case Mode::Status:
      return static_cast<u16>(c.v_Sr | (s.v_Active ? 0 : SR_READY));
    case Mode::Autoselect:
      return autoselect(vp_Address);
    case Mode::Array:
      break;
  }
  return word(vp_Address);
}

void hostnor_Write16(u32 vp_Address, u16 vp_Value) {
  Chip& c = g_Chip;
  if (!c.v_Powered) {
    ++c.v_Refused;
    return;
  }
  if (vp_Address >= HOSTNOR_SIZE) return;
  settle();
  if (c.s_Op.v_Active) {
    // Writes to a busy chip are dropped, except that 0x70 may still select status mode during an
    // Intel-style operation.
    if (c.s_Op.v_Intel && static_cast<u8>(vp_Value) == 0x70) c.e_Mode = Mode::Status;
    return;
  }
  if (c.v_Failed) {
    // While a failure is latched, no other command gets through; 0xF0 also abandons any
    // half-entered sequence.
    if (static_cast<u8>(vp_Value) == 0xF0) {
      c.v_Failed = false;
      c.e_Mode = Mode::Array;
      c.e_Seq = Seq::Idle;
    }
    return;
  }
  command(vp_Address, vp_Value);
}

u32 hostnor_SectorStart(u32 vp_Address) {
  if (vp_Address >= HOSTNOR_SIZE) return 0;
  if (vp_Address < kSmallStart) return vp_Address & ~(kBigSector - 1);
  // Rounding down by mask works because both sector sizes are powers of two and 0x7F0000 is a
  // multiple of each: 0x7FABCD gives 0x7F8000.
  return vp_Address & ~(kSmallSector - 1);
}

u32 hostnor_SectorSize(u32 vp_Address) {
  if (vp_Address >= HOSTNOR_SIZE) return 0;
  return vp_Address < kSmallStart ? kBigSector : kSmallSector;
}

bool hostnor_IsSectorLocked(u32 vp_Address) {
  // Addresses past the device count as locked, which also keeps them away from the a_Locked index.
  if (vp_Address >= HOSTNOR_SIZE) return true;
  return !inWindow(vp_Address) || g_Chip.a_Locked[sectorIndex(vp_Address)];
}

void hostnor_ArmPowerCut(u32 vp_OpsBefore, u64 vp_Seed) {
  g_Chip.v_CutArmed = true;
  // With 5 operations accepted so far and vp_OpsBefore 2, the cut hits number 8; 0 means the next
  // one.
  g_Chip.v_CutAt = g_Chip.v_OpCount + vp_OpsBefore + 1;
  g_Chip.v_CutSeed = vp_Seed;
}

// Cuts the power right now, also when nothing is running; the contents then stay intact and only
// the hook and the refused accesses show it.
void hostnor_CutPower() {
  if (!g_Chip.v_Powered) return;
  settle();
  cut(elapsedFraction(), g_Chip.s_Op.v_Start ^ 0x5A5A);
}

void hostnor_SetPowerCutHook(void (*pp_Hook)()) { g_CutHook = pp_Hook; }

void hostnor_ArmFailure(u32 vp_OpsBefore, u32 vp_Failures, u64 vp_Seed) {
  g_Chip.v_FailLeft = vp_Failures;
  g_Chip.v_FailAt = g_Chip.v_OpCount + vp_OpsBefore + 1;
  g_Chip.v_FailSeed = vp_Seed;
}

u32 hostnor_OperationCount() { return g_Chip.v_OpCount; }
u32 hostnor_RefusedAccessCount() { return g_Chip.v_Refused; }

bool hostnor_Peek(u32 vp_Address, u8* pp_Dest, u32 vp_Length) {
  // The length is compared with the space left rather than added to the address, so a huge length
  // cannot wrap around. A length of 0 at the very end is accepted.
  if (!g_Chip.v_Powered || vp_Address > HOSTNOR_SIZE || vp_Length > HOSTNOR_SIZE - vp_Address) {
    return false;
  }
  // Brings in an operation that is due. One still running stays invisible, since its result is
  // written only at its end.
  settle();
  std::memcpy(pp_Dest, g_Chip.p_Image + vp_Address, vp_Length);
  return true;
}

bool hostnor_Poke(u32 vp_Address, const u8* pp_Source, u32 vp_Length) {
  if (!g_Chip.v_Powered || vp_Address > HOSTNOR_SIZE || vp_Length > HOSTNOR_SIZE - vp_Address) {
    return false;
  }
  settle();
  // Goes straight to the image, past locks, command state and the rule that bits only fall, so a
  // test can set up any contents.
  std::memcpy(g_Chip.p_Image + vp_Address, pp_Source, vp_Length);
  return true;
}
