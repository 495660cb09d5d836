/*
 * Emulates a NAND flash chip and its controller's ECC registers over a memory-mapped image file.
 * Bus writes of commands, address cycles and data drive a state machine in g_Dev; reads return
 * page data, status, ID bytes or ECC according to its mode. Programs and erases change the image
 * at once, then only simulated time makes them look busy, and each is counted so that a chosen one
 * can fail or lose power. The peek, poke and flip functions reach the image beside the command
 * protocol. hostnand_PowerOn must come first, since it resets the counters and whatever was armed.
 */
#include "hostnand.h"

#include "hostbus.h"
#include "hostcpu.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr u64 kArrayBytes = u64{HOSTNAND_PAGES} * HOSTNAND_PAGE_BYTES;
// The UID area follows the page array in the same file, so an image of any other non-zero size is
// refused at power-on.
constexpr u64 kImageBytes = kArrayBytes + HOSTNAND_UID_BYTES;
constexpr u64 kResetNs = 5'000;
constexpr u16 kDeadRead = 0x00C1;  // ready and failed: waits on a dead device end at once

enum class Mode { Idle, Address, Read, Program, Erase, Status, Id };
enum : u8 { ST_FAIL = 0x01, ST_READY = 0x40, ST_NOT_PROTECTED = 0x80 };

// A read error that happens once: startRead applies it to the register and drops it, leaving the
// image as it was.
struct Flip {
  u32 v_Page;
  u32 v_Column;
  u8 v_Bit;
};

struct Device {
  bool v_Powered = false;
  int v_Fd = -1;
  // Inverted storage lets a new, zero-filled file read as erased flash (0xFF) without writing a
  // byte.
  u8* p_Image = nullptr;  // inverted bytes
  t_hostnand_Config s_Config;
  u32 v_Pointer = 0;      // 0, 256 or 512
  // Set by command 0x01: the pointer to 256 serves one read or program, then falls back to 0.
  bool v_OneShotB = false;
  bool v_UidMode = false;
  u8 v_UidStep = 0;       // 0x30 seen
  Mode e_Mode = Mode::Idle;
  u8 v_Command = 0;       // command awaiting its address cycles
  u8 v_Cycles = 0;
  bool v_AddrOpen = false; // address cycles are expected
  u32 v_Column = 0;
  u32 v_Page = 0;
  // Holds true, not inverted, bytes, and is shared: a read fills it from the image and 0x80 clears
  // it to 0xFF for loading.
  u8 a_Register[HOSTNAND_UID_BYTES > HOSTNAND_PAGE_BYTES ? HOSTNAND_UID_BYTES : HOSTNAND_PAGE_BYTES];
  u32 v_RegisterBytes = 0;
  u32 v_LoadStart = 0;    // program: first column loaded, and one past the last
  u32 v_LoadEnd = 0;
  bool v_LoadInOrder = false;
  bool v_EccOn = true;     // programs get the controller's ECC
  u8 v_IdIndex = 0;
  u64 v_BusyUntil = 0;
  bool v_Failed = false;
  u8 a_Ecc[3] = {0xFF, 0xFF, 0xFF};
  u32 v_Programs = 0;
  u32 v_Erases = 0;
  u32 v_Faults = 0;
  u32 v_Refused = 0;
  bool v_CutArmed = false;
  u32 v_CutAt = 0;
  u64 v_CutSeed = 0;
  // Number of the first operation to fail; v_FailLeft says how many fail from there on.
  u32 v_FailAt = 0;
  u32 v_FailLeft = 0;
  std::vector<bool> a_Worn = std::vector<bool>(HOSTNAND_BLOCKS);
  std::vector<u32> a_BlockErases = std::vector<u32>(HOSTNAND_BLOCKS);
  std::vector<Flip> a_Transient;
};

Device g_Dev;
// Kept outside Device so that it survives the reset of g_Dev at power-on.
void (*g_CutHook)() = nullptr;

// The SplitMix64 generator: the same seed gives the same damage, so a cut or failure can be
// replayed exactly.
u64 splitmix(u64& rp_State) {
  u64 z = (rp_State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

u8* pageAt(u32 vp_Page) { return g_Dev.p_Image + u64{vp_Page} * HOSTNAND_PAGE_BYTES; }
u8* uidArea() { return g_Dev.p_Image + kArrayBytes; }

// The counters in g_Dev stay readable after this, until the next power-on. Pointers into the image
// are dead.
void unmapImage() {
  if (g_Dev.p_Image != nullptr) munmap(g_Dev.p_Image, kImageBytes);
  if (g_Dev.v_Fd >= 0) close(g_Dev.v_Fd);
  g_Dev.p_Image = nullptr;
  g_Dev.v_Fd = -1;
  g_Dev.v_Powered = false;
}

bool busy() { return hostcpu_Now() < g_Dev.v_BusyUntil; }

void setBusy(u64 vp_Ns) { g_Dev.v_BusyUntil = hostcpu_Now() + vp_Ns; }

// Clears, in inverted storage, some of the bits a program would clear.
void partialProgram(u8* pp_Stored, const u8* pp_Register, u32 vp_Count, u64 vp_Seed) {
  for (u32 i = 0; i < vp_Count; ++i) {
    // Only bits the register holds as 0 may change. For register 0x0F the candidates are 0xF0; a
    // random byte 0x3C picks 0x30, so an erased byte then reads 0xCF.
    const u8 vl_Clear = static_cast<u8>(~pp_Register[i]);
    pp_Stored[i] = static_cast<u8>(pp_Stored[i] | (vl_Clear & splitmix(vp_Seed)));
  }
}

// An interrupted erase: some bits of the block come back to 1.
void partialErase(u32 vp_Block, u64 vp_Seed) {
  u8* p = pageAt(vp_Block * HOSTNAND_PAGES_PER_BLOCK);
  const u32 n = HOSTNAND_PAGES_PER_BLOCK * HOSTNAND_PAGE_BYTES;
  for (u32 i = 0; i < n; ++i) p[i] = static_cast<u8>(p[i] & splitmix(vp_Seed));
  p[0] |= 0x01;  // never quite erased
}

// The accepted operation about to run: false when the power was cut in it.
bool countOperation(bool vp_Erase, bool* pp_Fail) {
  Device& d = g_Dev;
  // Programs and erases share one sequence, numbered from 1 since power-on.
  const u32 vl_Number = d.v_Programs + d.v_Erases + 1;
  if (vp_Erase) {
    ++d.v_Erases;
  } else {
    ++d.v_Programs;
  }
  *pp_Fail = false;
  // With 2 operations done, hostnand_ArmFailure(1, 2) sets v_FailAt to 4: operation 3 succeeds, 4
  // and 5 fail.
  if (d.v_FailLeft > 0 && vl_Number >= d.v_FailAt) {
    --d.v_FailLeft;
    *pp_Fail = true;
  }
  // Disarmed as it strikes, so one arming cuts once. If the same operation was also due to fail,
  // the callers look at the cut first.
  if (d.v_CutArmed && vl_Number == d.v_CutAt) {
    d.v_CutArmed = false;
    return false;
  }
  return true;
}

void cutNow() {
  // Unmapped before the hook runs, so the hook finds the device off. Callers must return at once,
  // as their page pointers no longer hold.
  unmapImage();
  if (g_CutHook != nullptr) g_CutHook();
}

void finishProgram() {
  Device& d = g_Dev;
  // The controller's ECC goes into spare bytes 6..8 when the data and those
  // bytes were loaded in one sequence from column 0.
  if (d.v_EccOn && d.v_LoadInOrder && d.v_LoadStart == 0 && d.v_LoadEnd >= 521) {
    u8 e[3];
    hostnand_Ecc(d.a_Register, e);
    std::memcpy(d.a_Register + 518, e, 3);
  }
  const u32 vl_Block = d.v_Page / HOSTNAND_PAGES_PER_BLOCK;
  bool vl_Fail = false;
  const bool vl_Powered = countOperation(false, &vl_Fail);
  u8* p = pageAt(d.v_Page);
  if (!vl_Powered) {
    partialProgram(p, d.a_Register, HOSTNAND_PAGE_BYTES, d.v_CutSeed);
    cutNow();
    return;
  }
  if (vl_Fail || d.a_Worn[vl_Block]) {
    // The program count is part of the seed, so a retry on the same page leaves another pattern,
    // yet a repeated run gives the same one.
    partialProgram(p, d.a_Register, HOSTNAND_PAGE_BYTES, d.v_Page * 7919ull + d.v_Programs);
    d.v_Failed = true;
  } else {
    // Programming can turn 1 into 0 but not back, which is an OR in inverted storage: a byte
    // reading 0xF0 programmed with 0x3C reads 0x30 afterwards.
    for (u32 i = 0; i < HOSTNAND_PAGE_BYTES; ++i) p[i] = static_cast<u8>(p[i] | ~d.a_Register[i]);
    d.v_Failed = false;
  }
  setBusy(d.s_Config.v_ProgramNs);
}

void finishErase() {
  Device& d = g_Dev;
  // The page's position within its block is ignored; any page of a block erases the whole block.
  const u32 vl_Block = (d.v_Page / HOSTNAND_PAGES_PER_BLOCK) % HOSTNAND_BLOCKS;
  bool vl_Fail = false;
  const bool vl_Powered = countOperation(true, &vl_Fail);
  // Counted before the outcome is known, so failed and interrupted erases count as wear too.
  ++d.a_BlockErases[vl_Block];
  if (!vl_Powered) {
    partialErase(vl_Block, d.v_CutSeed);
    cutNow();
    return;
  }
  if (vl_Fail || d.a_Worn[vl_Block]) {
    partialErase(vl_Block, vl_Block * 104729ull + d.v_Erases);
    d.v_Failed = true;
  } else {
    // Zero in inverted storage reads as 0xFF.
    std::memset(pageAt(vl_Block * HOSTNAND_PAGES_PER_BLOCK), 0, HOSTNAND_PAGES_PER_BLOCK * HOSTNAND_PAGE_BYTES);
    d.v_Failed = false;
  }
  setBusy(d.s_Config.v_EraseNs);
}

void startRead() {
  Device& d = g_Dev;
  d.e_Mode = Mode::Read;
  if (d.v_UidMode) {
    // In UID mode the address cycles merely start the read: the whole UID area is loaded and
    // streamed from its beginning.
    for (u32 i = 0; i < HOSTNAND_UID_BYTES; ++i) d.a_Register[i] = static_cast<u8>(~uidArea()[i]);
    d.v_RegisterBytes = HOSTNAND_UID_BYTES;
    d.v_Column = 0;
  } else {
    d.v_Page %= HOSTNAND_PAGES;
    const u8* p = pageAt(d.v_Page);
    for (u32 i = 0; i < HOSTNAND_PAGE_BYTES; ++i) d.a_Register[i] = static_cast<u8>(~p[i]);
    d.v_RegisterBytes = HOSTNAND_PAGE_BYTES;
    // After an erase the next entry has moved into slot i, so i advances only when nothing was
    // removed. Two flips of the same bit cancel out.
    for (size_t i = 0; i < d.a_Transient.size();) {
      const Flip& f = d.a_Transient[i];
      if (f.v_Page == d.v_Page) {
        d.a_Register[f.v_Column] ^= static_cast<u8>(1u << f.v_Bit);
        d.a_Transient.erase(d.a_Transient.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
  // Computed after the transient flips, so the code disagrees with the one stored in the spare
  // bytes and the reader can notice the error. Reads from another column, and UID reads, give
  // zeros.
  if (d.v_Column == 0 && !d.v_UidMode) {
    hostnand_Ecc(d.a_Register, d.a_Ecc);  // streamed in order from column 0
  } else {
    d.a_Ecc[0] = d.a_Ecc[1] = d.a_Ecc[2] = 0;
  }
  setBusy(d.s_Config.v_ReadNs);
}

void addressCycle(u8 vp_Byte) {
  Device& d = g_Dev;
  const u8 vl_Cycle = d.v_Cycles++;
  const bool vl_Erase = d.v_Command == 0x60;
  // ID takes one cycle, an erase two for the page, a read or program one for the column and two
  // for the page. Once they are in, further address writes count as faults.
  const u8 vl_Needed = d.v_Command == 0x90 ? 1 : vl_Erase ? 2 : 3;
  if (d.v_Cycles >= vl_Needed) d.v_AddrOpen = false;
  if (d.v_Command == 0x90) {
    d.e_Mode = Mode::Id;
    d.v_IdIndex = 0;
    return;
  }
  if (!vl_Erase && vl_Cycle == 0) {
    // After 0x01 an address byte of 5 gives column 261. After 0x50 only the low four bits count,
    // so 0x15 gives 517.
    d.v_Column = d.v_Pointer == 512 ? 512 + (vp_Byte & 0x0F) : d.v_Pointer + vp_Byte;
    if (d.v_Command == 0x80) d.v_LoadStart = d.v_LoadEnd = d.v_Column;
    return;
  }
  // An erase sends no column, so its first cycle is already the page's low byte.
  const u8 vl_Index = static_cast<u8>(vl_Erase ? vl_Cycle : vl_Cycle - 1);
  if (vl_Index == 0) {
    d.v_Page = vp_Byte;
  } else if (vl_Index == 1) {
    d.v_Page |= u32{vp_Byte} << 8;
    d.v_Page %= HOSTNAND_PAGES;
    // A read starts on its last address cycle; program and erase wait for 0x10 or 0xD0. Commands
    // 0x01 and 0x50 are recorded as 0x00 too, so they also start here.
    if (d.v_Command == 0x00) {
      if (d.v_OneShotB) {
        d.v_OneShotB = false;
        d.v_Pointer = 0;
      }
      startRead();
    }
  }
}

// A command whose address cycles follow.
void expectAddress(Mode vp_Mode, u8 vp_Command) {
  g_Dev.e_Mode = vp_Mode;
  g_Dev.v_Command = vp_Command;
  g_Dev.v_Cycles = 0;
  g_Dev.v_AddrOpen = true;
}

void command(u8 vp_Command) {
  Device& d = g_Dev;
  // A command sent while busy is counted as a fault but still carried out; status and reset are
  // legal at that time.
  if (vp_Command != 0x70 && vp_Command != 0xFF && busy()) ++d.v_Faults;
  // UID mode needs 0x65 directly after 0x30, as any other command forgets the first step. It then
  // lasts until a reset.
  if (d.v_UidStep == 1 && vp_Command == 0x65) {
    d.v_UidMode = true;
    d.v_UidStep = 0;
    return;
  }
  d.v_UidStep = 0;
  switch (vp_Command) {
    case 0x00:
    case 0x01:
    case 0x50:
      d.v_Pointer = vp_Command == 0x00 ? 0 : vp_Command == 0x01 ? 256 : 512;
      d.v_OneShotB = vp_Command == 0x01;
      // A stream being read goes on until the next address starts another.
      expectAddress(d.e_Mode == Mode::Read ? Mode::Read : Mode::Address, 0x00);
      return;
    case 0x80:
      // Columns never loaded stay 0xFF, which leaves the stored bits alone, so part of a page can
      // be programmed. v_Pointer is kept and selects the area the load starts in.
      std::memset(d.a_Register, 0xFF, HOSTNAND_PAGE_BYTES);
      expectAddress(Mode::Program, 0x80);
      d.v_LoadInOrder = true;
      return;
    case 0x10:
      // A program needs 0x80 and all three address cycles first. The mode goes to Idle below, so a
      // second 0x10 is a fault, not a second program.
      if (d.e_Mode != Mode::Program || d.v_Cycles < 3) {
        ++d.v_Faults;
        return;
      }
      if (d.v_OneShotB) {
        d.v_OneShotB = false;
        d.v_Pointer = 0;
      }
      d.e_Mode = Mode::Idle;
      finishProgram();
      return;
    case 0x60:
      expectAddress(Mode::Erase, 0x60);
      return;
    case 0xD0:
      if (d.e_Mode != Mode::Erase || d.v_Cycles < 2) {
        ++d.v_Faults;
        return;
      }
      d.e_Mode = Mode::Idle;
      finishErase();
      return;
    case 0x70:
      d.e_Mode = Mode::Status;
      return;
    case 0x90:
      expectAddress(Mode::Address, 0x90);
      return;
    case 0x30:
      d.v_UidStep = 1;
      return;
    case 0xFF:
      d.e_Mode = Mode::Idle;
      d.v_AddrOpen = false;
      d.v_Pointer = 0;
      d.v_OneShotB = false;
      d.v_UidMode = false;
      // Replaces the time left of a running operation, whose effect on the image is already
      // complete. v_Failed keeps the last outcome.
      setBusy(kResetNs);
      return;
    default:
      ++d.v_Faults;
  }
}

u16 readData() {
  Device& d = g_Dev;
  switch (d.e_Mode) {
    case Mode::Status:
      if (busy()) {
        hostcpu_BusyPoll();
        // Tested again because power may be gone once the poll returns; the dead value reads as
        // ready and failed, which ends a caller's wait loop.
        if (!g_Dev.v_Powered) return kDeadRead;
      }
      // busy() is asked afresh, so the poll that ends the wait already reports ready: 0xC0 after
      // success, 0xC1 after a failure.
      return static_cast<u16>(ST_NOT_PROTECTED | (busy() ? 0 : ST_READY) | (d.v_Failed ? ST_FAIL : 0));
    case Mode::Id:
      return d.s_Config.a_Id[d.v_IdIndex++ % 4];
    case Mode::Read: {
      if (busy()) {
        ++d.v_Faults;
        return 0xFFFF;
      }
      const u32 c = d.v_Column;
      d.v_Column += 2;
      // The byte at the lower column goes into the high half: 0x12 then 0x34 reads as 0x1234. Past
      // the register's end 0xFF comes back, and the stream does not run on into the next page.
      const u8 hi = c < d.v_RegisterBytes ? d.a_Register[c] : 0xFF;
      const u8 lo = c + 1 < d.v_RegisterBytes ? d.a_Register[c + 1] : 0xFF;
      return static_cast<u16>(hi << 8 | lo);
    }
    default:
      ++d.v_Faults;
      return 0xFFFF;
  }
}

void writeData(u16 vp_Value) {
  Device& d = g_Dev;
  if (d.e_Mode != Mode::Program || d.v_Cycles < 3) {
    ++d.v_Faults;
    return;
  }
  const u32 c = d.v_Column;
  if (c != d.v_LoadEnd) d.v_LoadInOrder = false;
  // Bytes past the page's end are dropped, though the column still advances.
  if (c < HOSTNAND_PAGE_BYTES) d.a_Register[c] = static_cast<u8>(vp_Value >> 8);
  if (c + 1 < HOSTNAND_PAGE_BYTES) d.a_Register[c + 1] = static_cast<u8>(vp_Value);
  d.v_Column += 2;
  d.v_LoadEnd = d.v_Column;
}

bool pageRange(u32 vp_Page, u32 vp_Column, u32 vp_Length) {
  // Comparing with the room left, not with column plus length, keeps a huge length from wrapping
  // round and passing.
  return g_Dev.v_Powered && vp_Page < HOSTNAND_PAGES && vp_Column <= HOSTNAND_PAGE_BYTES &&
         vp_Length <= HOSTNAND_PAGE_BYTES - vp_Column;
}

}  // namespace

bool hostnand_PowerOn(const char* pp_ImagePath, const t_hostnand_Config& rp_Config) {
  if (g_Dev.v_Powered) hostnand_PowerOff();
  // Without a path the flash lives in an anonymous memory file and is lost at power-off; with one,
  // the shared mapping keeps its contents in the file.
  int vl_Fd = pp_ImagePath == nullptr ? memfd_create("hostnand", MFD_CLOEXEC)
                                      : open(pp_ImagePath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (vl_Fd < 0) return false;
  struct stat vl_Stat;
  // An empty file is extended with zeros, which is an erased device; a file of another size is
  // turned away untouched.
  if (fstat(vl_Fd, &vl_Stat) != 0 || !S_ISREG(vl_Stat.st_mode) ||
      (vl_Stat.st_size != 0 && static_cast<u64>(vl_Stat.st_size) != kImageBytes) ||
      (vl_Stat.st_size == 0 && ftruncate(vl_Fd, static_cast<off_t>(kImageBytes)) != 0)) {
    close(vl_Fd);
    return false;
  }
  void* p = mmap(nullptr, kImageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, vl_Fd, 0);
  if (p == MAP_FAILED) {
    close(vl_Fd);
    return false;
  }
  // Forgets counters, worn blocks, pending flips and any armed cut or failure, so arm those after
  // power-on.
  g_Dev = Device{};
  g_Dev.v_Fd = vl_Fd;
  g_Dev.p_Image = static_cast<u8*>(p);
  g_Dev.s_Config = rp_Config;
  g_Dev.v_Powered = true;
  return true;
}

void hostnand_PowerOff() {
  if (g_Dev.v_Powered) unmapImage();
}

bool hostnand_IsPowered() { return g_Dev.v_Powered; }

u16 hostnand_Read16(u32 vp_Address) {
  Device& d = g_Dev;
  if (!d.v_Powered) {
    ++d.v_Refused;
    return kDeadRead;
  }
  switch (vp_Address) {
    case HOSTNAND_DATA:
      return readData();
    case HOSTNAND_ECC01:
      return static_cast<u16>(d.a_Ecc[0] << 8 | d.a_Ecc[1]);
    case HOSTNAND_ECC2:
      // The third code byte sits in the high half; the low half is filled with 0xFF.
      return static_cast<u16>(d.a_Ecc[2] << 8 | 0xFF);
    default:
      return 0xFFFF;
  }
}

void hostnand_Write16(u32 vp_Address, u16 vp_Value) {
  Device& d = g_Dev;
  if (!d.v_Powered) {
    ++d.v_Refused;
    return;
  }
  switch (vp_Address) {
    case HOSTNAND_DATA:
      writeData(vp_Value);
      return;
    case HOSTNAND_COMMAND:
      command(static_cast<u8>(vp_Value));
      return;
    case HOSTNAND_ADDRESS:
      if (d.v_AddrOpen) {
        addressCycle(static_cast<u8>(vp_Value));
      } else {
        ++d.v_Faults;
      }
      return;
    case HOSTNAND_ECC_CONTROL:
      d.v_EccOn = (vp_Value & 1) != 0;
      return;
    default:
      return;
  }
}

namespace {
const t_hostbus_Device kDevice{"nand", nullptr, nullptr, hostnand_Read16, hostnand_Write16, nullptr, nullptr, nullptr};
}  // namespace

bool hostnand_AttachBus() { return hostbus_Attach(&kDevice, HOSTNAND_DATA, HOSTNAND_ECC_CONTROL + 1); }

bool hostnand_Peek(u32 vp_Page, u32 vp_Column, u8* pp_Dest, u32 vp_Length) {
  if (!pageRange(vp_Page, vp_Column, vp_Length)) return false;
  const u8* p = pageAt(vp_Page) + vp_Column;
  for (u32 i = 0; i < vp_Length; ++i) pp_Dest[i] = static_cast<u8>(~p[i]);
  return true;
}

bool hostnand_Poke(u32 vp_Page, u32 vp_Column, const u8* pp_Source, u32 vp_Length) {
  if (!pageRange(vp_Page, vp_Column, vp_Length)) return false;
  u8* p = pageAt(vp_Page) + vp_Column;
  // Plain overwrite: unlike a program it can turn 0 back into 1, and it neither takes time nor
  // adds to the counts.
  for (u32 i = 0; i < vp_Length; ++i) p[i] = static_cast<u8>(~pp_Source[i]);
  return true;
}

void hostnand_MarkBad(u32 vp_Block) {
  const u8 z = 0;
  hostnand_Poke(vp_Block * HOSTNAND_PAGES_PER_BLOCK, 517, &z, 1);
}

bool hostnand_PokeUid(u32 vp_Offset, const u8* pp_Source, u32 vp_Length) {
  if (!g_Dev.v_Powered || vp_Offset > HOSTNAND_UID_BYTES || vp_Length > HOSTNAND_UID_BYTES - vp_Offset) return false;
  for (u32 i = 0; i < vp_Length; ++i) uidArea()[vp_Offset + i] = static_cast<u8>(~pp_Source[i]);
  return true;
}

void hostnand_SetUid(const u8 (&ra_Uid)[16], u32 vp_MarkerAt) {
  u8 a[HOSTNAND_UID_BYTES];
  std::memset(a, 0xFF, sizeof a);
  // Eight 32-byte records fill bytes 0 to 255, each the ID followed by its complement; for k = 1
  // the ID lies at 32 to 47 and the complement at 48 to 63.
  for (u32 k = 0; k < 8; ++k) {
    for (u32 i = 0; i < 16; ++i) {
      a[32 * k + i] = ra_Uid[i];
      a[32 * k + 16 + i] = static_cast<u8>(~ra_Uid[i]);
    }
  }
  // Only 0, 2, 4 and 6 place the marker; 2 puts 0x55 at 258 and 0xAA at 259. Any other value
  // leaves it out.
  if (vp_MarkerAt % 2 == 0 && vp_MarkerAt < 8) {
    a[256 + vp_MarkerAt] = 0x55;
    a[256 + vp_MarkerAt + 1] = 0xAA;
  }
  hostnand_PokeUid(0, a, sizeof a);
}

void hostnand_Prepare() {
  for (u32 b = 2008; b < HOSTNAND_BLOCKS; ++b) {
    // Starts as 0 so that a failed peek looks like a marked block and nothing is written.
    u8 vl_Mark = 0;
    hostnand_Peek(b * HOSTNAND_PAGES_PER_BLOCK, 517, &vl_Mark, 1);
    if (vl_Mark != 0xFF) continue;
    u8 a[HOSTNAND_PAGE_BYTES];
    std::memset(a, 0xFF, sizeof a);
    a[0] = 0xFE;
    a[1] = 0xFE;
    a[2] = 0x00;
    a[3] = 0x01;
    u8 e[3];
    hostnand_Ecc(a, e);
    std::memcpy(a + 518, e, 3);
    a[515] = 0xFE;
    hostnand_Poke(b * HOSTNAND_PAGES_PER_BLOCK, 0, a, sizeof a);
    return;
  }
}

void hostnand_Ecc(const u8* pp_Data, u8 (&ra_Ecc)[3]) {
  u32 vl_Odd = 0;   // XOR of the indexes of the bytes of odd parity
  u32 vl_OddNot = 0;
  u8 vl_Column = 0;  // XOR of all bytes
  for (u32 i = 0; i < HOSTNAND_DATA_BYTES; ++i) {
    const u8 b = pp_Data[i];
    vl_Column ^= b;
    if (__builtin_parity(b)) {
      vl_Odd ^= i;
      // Collects the complemented indexes, giving for each index bit the parity of the bytes where
      // that bit is 0.
      vl_OddNot ^= ~i & 0x1FF;
    }
  }
  u32 vl_Code = 0;
  // Each index bit gets a pair of code bits. One wrong bit in byte 5 changes vl_Odd by 0x005 and
  // vl_OddNot by 0x1FA, so exactly one bit of each pair differs and the upper ones spell the
  // index.
  for (u32 k = 0; k < 9; ++k) {
    vl_Code |= ((vl_Odd >> k) & 1u) << (2 * k + 1);
    vl_Code |= ((vl_OddNot >> k) & 1u) << (2 * k);
  }
  auto par = [&](u8 m) { return static_cast<u32>(__builtin_parity(vl_Column & m)); };
  // These six locate the bit within the byte: an error in bit 3 changes the parities for 0xAA,
  // 0xCC and 0x0F, whose upper-of-pair pattern is binary 011.
  vl_Code |= par(0x55) << 18 | par(0xAA) << 19 | par(0x33) << 20 | par(0xCC) << 21 | par(0x0F) << 22 |
             par(0xF0) << 23;
  // Inverted so that data of all 0xFF gives FF FF FF, matching the spare bytes of an erased page.
  vl_Code = ~vl_Code & 0xFFFFFF;
  ra_Ecc[0] = static_cast<u8>(vl_Code >> 16);
  ra_Ecc[1] = static_cast<u8>(vl_Code >> 8);
  ra_Ecc[2] = static_cast<u8>(vl_Code);
}

void hostnand_ArmPowerCut(u32 vp_OpsBefore, u64 vp_Seed) {
  g_Dev.v_CutArmed = true;
  // With 3 operations done and vp_OpsBefore 2, operations 4 and 5 complete and the 6th is cut.
  g_Dev.v_CutAt = g_Dev.v_Programs + g_Dev.v_Erases + vp_OpsBefore + 1;
  g_Dev.v_CutSeed = vp_Seed;
}

void hostnand_DisarmPowerCut() { g_Dev.v_CutArmed = false; }

void hostnand_SetPowerCutHook(void (*pp_Hook)()) { g_CutHook = pp_Hook; }

void hostnand_ArmFailure(u32 vp_OpsBefore, u32 vp_Failures) {
  g_Dev.v_FailAt = g_Dev.v_Programs + g_Dev.v_Erases + vp_OpsBefore + 1;
  g_Dev.v_FailLeft = vp_Failures;
}

void hostnand_SetBlockWorn(u32 vp_Block, bool vp_Worn) {
  // Programs and erases of a worn block fail until the flag is cleared or the device is powered on
  // again.
  if (vp_Block < HOSTNAND_BLOCKS) g_Dev.a_Worn[vp_Block] = vp_Worn;
}

void hostnand_FlipBit(u32 vp_Page, u32 vp_Column, u8 vp_Bit) {
  if (!pageRange(vp_Page, vp_Column, 1)) return;
  // Lasting damage in the image; XOR has the same effect on inverted bytes as on true ones.
  pageAt(vp_Page)[vp_Column] ^= static_cast<u8>(1u << (vp_Bit & 7));
}

void hostnand_FlipOnNextRead(u32 vp_Page, u32 vp_Column, u8 vp_Bit) {
  if (vp_Page < HOSTNAND_PAGES && vp_Column < HOSTNAND_PAGE_BYTES) {
    g_Dev.a_Transient.push_back({vp_Page, vp_Column, static_cast<u8>(vp_Bit & 7)});
  }
}

// Failed and interrupted operations are included.
u32 hostnand_ProgramCount() { return g_Dev.v_Programs; }
u32 hostnand_EraseCount() { return g_Dev.v_Erases; }
u32 hostnand_BlockEraseCount(u32 vp_Block) { return vp_Block < HOSTNAND_BLOCKS ? g_Dev.a_BlockErases[vp_Block] : 0; }
u32 hostnand_ProtocolFaults() { return g_Dev.v_Faults; }
u32 hostnand_RefusedAccessCount() { return g_Dev.v_Refused; }
