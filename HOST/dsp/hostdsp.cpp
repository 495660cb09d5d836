// DSP stand-in, audio side.
#include "hostdsp.h"

#include <deque>
#include <string>

#include "hostbus.h"
#include "hostcpu.h"
#include "hostdsp9int.h"
#include "hostdspair.h"

namespace {

enum : u16 { BLOCK_WRITE = 0x0200, BLOCK_READ = 0x0208, JOB_BASE = 0x0100, JOB_WRITE = 0x00BC };
enum : u16 { VERSION_CALL = 0x4108, ROUTINE_CALL = 0xB443, VERSION_ROUTINE = 0xF158 };
enum : u16 { READ_MARK = 0x8002 };
enum : u32 { READ_TRAILER = 0x0EA00009, READ_MASK = 0xFFFF0FFF, READ_BASE = 0x0CA00009 };

// Boot states: the boot ROM's loader commands, the loader's firmware
// download, halted until a reset, the ASI words after that reset, the ROM
// again until the program starts, the running program's messages.
enum t_Boot : u8 { BOOT_ROM, BOOT_FIRMWARE, BOOT_HALTED, BOOT_ASI, BOOT_ROM2, BOOT_RUNNING };
enum : u16 { ROM_STATUS = 11, ROM_WRITE = 1, ROM_EXECUTE = 3, ROM_READ = 6, ROM_ANSWER = 0x26, LOADER_AT = 0xDC00 };
enum : u32 { LOADER_WORDS = 77, FIRMWARE_WORDS = 3076, ASI_WORDS = 954 };

struct t_Dsp {
  t_Boot v_Boot = BOOT_RUNNING;
  bool v_LoaderLoaded;
  bool v_FirmwareLoaded;
  std::vector<u16> a_Rom;  // the ROM command being written
  u32 v_Counted;           // words of the firmware or ASI phase taken
  std::vector<u16> a_ResetMsg = {0xFF03, 0x0000, 0x0001};
  u32 v_Patches;
  std::vector<std::string> a_BootLog;
  std::vector<t_hostdsp_Block> a_Blocks;
  std::vector<t_hostdsp_Job> a_Jobs;
  std::vector<std::vector<u16>> a_JobList;
  std::vector<u32> a_SerialWords;
  u32 v_Lists;
  u32 v_Sleeps;
  u16 v_Version = HOSTDSP_VERSION;
  std::deque<u16> a_Out;  // words waiting at the port
  u16 a_In[256];          // the message being written
  u32 v_InCount;
  u8 v_StatusKept;
  u16 a_Converter[8];
  u32 v_Faults;
  u16 v_Fatal;
  std::vector<u32> a_ChipWords[HOSTDSP_CHIPS];
  std::vector<u16> a_Written;
  std::vector<t_hostdsp_DataWrite> a_DataWrites;
  u32 v_Hold;
  u32 v_Silent;
  u32 v_StatusReads;
};
t_Dsp g_Dsp;

u32 Word(const u16* p) { return static_cast<u32>(p[0]) << 16 | p[1]; }

// The records are for tests; a long run keeps only the newest of them. The
// blocks (a few a minute in standby, each with words on the heap) keep
// fewer, so that their ring is full within hours, not days.
enum : size_t { RECORDS_KEPT = 1u << 16, BLOCKS_KEPT = 1u << 12 };
template <size_t KEPT = RECORDS_KEPT, typename T>
void Keep(std::vector<T>& v) {
  if (v.size() >= 2 * KEPT) v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(KEPT));
}

u16 Answer(u32 vp_ReadWord) {
  if ((vp_ReadWord & READ_MASK) != READ_BASE) return 0;  // the audio-off check reads 0
  const u8 vl_Field = static_cast<u8>((vp_ReadWord >> 12) & 0xF);
  return g_Dsp.a_Converter[(vl_Field - 6) & 7];
}

void PostReadBack(u16 vp_Tag, u32 vp_ReadWord) {
  const u32 vl_Serial = static_cast<u32>(Answer(vp_ReadWord)) << 8 | ((vp_ReadWord >> 12) & 0xF) << 4 | 9;
  hostdsp_Queue({u16{HOSTDSP_READBACK_MSG}, vp_Tag, static_cast<u16>(vl_Serial >> 16), static_cast<u16>(vl_Serial)});
}

enum : u32 { MAX_LIST = 0x4000 };  // half-words a buffer message can name
enum : u32 { JOB_LIST_MAX = 235, SCI_LIST_MAX = 47 };

enum : u16 { END_OF_LIST = 0x2101, RAMP_JOB = 0x3106, RAMP_SEL = 0x8004, PACKET_JOB = 0x3104, PACKET_SEL = 0x8008,
             ALLOC_SEL = 0x8010, TEST_ALLOC_SEL = 0x801C };

// A violation: counted, and reported as the program would, with its fatal
// message {0xFF03, job word, code}.
void Fatal(u16 vp_Code, u16 vp_JobWord = 0) {
  ++g_Dsp.v_Faults;
  g_Dsp.v_Fatal = vp_Code;
  hostdsp_Queue({HOSTDSP_FATAL_MSG, vp_JobWord, vp_Code});
}

// The chip a serial word goes to, by bits 23-20 of its 24-bit word.
void KeepSerial(u32 vp_Word) {
  const u8 vl_Chip = static_cast<u8>((vp_Word >> 20) & 0xF);
  std::vector<u32>* pl_Words = vl_Chip == 0x6   ? &g_Dsp.a_ChipWords[HOSTDSP_TRANSCEIVER]
                               : vl_Chip == 0xA ? &g_Dsp.a_ChipWords[HOSTDSP_CODEC]
                                                : nullptr;
  if (!pl_Words) return;
  Keep(*pl_Words);
  pl_Words->push_back(vp_Word);
}

// Acknowledges a job whose job word asks for it (result kind 5): the job
// word and the job's word 2; the boot job 0x00A8 also carries the program's
// version.
void Acknowledge(const u16* j) {
  if ((j[1] & 0xE0) != 0xA0 || (j[0] & 0xFF) < 3) return;
  if (j[2] == HOSTDSP_VERSION_JOB)
    hostdsp_Queue({0x8104, j[1], j[2], g_Dsp.v_Version});
  else
    hostdsp_Queue({0x8103, j[1], j[2]});
}

// A job's layout by its family: true when it holds together.
bool JobFits(const u16* j, u32 n) {
  switch (j[0] >> 8) {
    case 0x01:
      if (n >= 6 && j[2] == JOB_WRITE) return n == 6u + j[5];
      // A GPRS receive position: the block's address and position in burst 3.
      if (n >= 3 && j[2] == 0x5050) return n == ((j[1] & 0x10) ? 14u : 11u);
      return n >= 3;
    case 0x11: return n >= 5;  // procedure, timing, RF words
    case 0x31:
      // Packet frame control: allocation {., ., 0x8010, count | receive map
      // << 8, three words per transmit entry}, ramp, control, PCCCH download.
      if (n < 3) return false;
      switch (j[2]) {
        case 0x8010: return n >= 4 && n == 4u + 3u * (j[3] & 0xFF) && (j[3] & 0xFF) <= 8;
        case 0x8004: return n == 6;
        case 0x8008: return n == 4;
        case 0x8014: return n == 3;
        case TEST_ALLOC_SEL: return n == 4;  // the factory test's allocation
        default: return n >= 4;
      }
    case 0x41:
      // LLC: the parameter-area job and the start job.
      if (n >= 4 && j[2] == 0xB445 && j[3] == 0x0040) return n == 9;
      if (n >= 4 && j[2] == 0xB445 && j[3] == 0x0020) return n == 6;
      return n >= 4;
    default: return false;
  }
}

// What is wrong with a job list (0: nothing), and the job word of the job
// at fault.
u16 ListFault(const u16* p, u32 n, u16* pp_JobWord) {
  if (n > JOB_LIST_MAX) return HOSTDSP_FATAL_LIST_LENGTH;
  u32 i = 0;
  u16 vl_Previous = 0;  // selector of the job before, when of family 0x31
  while (i < n && p[i] != END_OF_LIST) {
    const u32 vl_Length = p[i] & 0xFF;
    if (vl_Length < 2 || vl_Length > n - i) return HOSTDSP_FATAL_LIST;
    *pp_JobWord = p[i + 1];
    if (!JobFits(p + i, vl_Length)) return HOSTDSP_FATAL_LAYOUT;
    // The ramp slot: a ramp job only at the list's head or right behind a
    // timeslot allocation, the packet control job only right behind a
    // ramp job.
    const bool vl_Ramp = p[i] == RAMP_JOB && vl_Length > 2 && p[i + 2] == RAMP_SEL;
    const bool vl_Packet = p[i] == PACKET_JOB && vl_Length > 2 && p[i + 2] == PACKET_SEL;
    const bool vl_AfterAlloc = vl_Previous == ALLOC_SEL || vl_Previous == TEST_ALLOC_SEL;
    if ((vl_Ramp && i != 0 && !vl_AfterAlloc) || (vl_Packet && vl_Previous != RAMP_SEL))
      return HOSTDSP_FATAL_RAMP;
    vl_Previous = p[i] >> 8 == 0x31 && vl_Length > 2 ? p[i + 2] : 0;
    i += vl_Length;
  }
  // The list ends with its end-of-list word and nothing behind it.
  *pp_JobWord = 0;
  return i + 1 == n && p[i] == END_OF_LIST ? 0 : HOSTDSP_FATAL_LIST;
}

void TakeJob(const u16* j, u32 n) {
  Keep(g_Dsp.a_JobList);
  Keep(g_Dsp.a_Jobs);
  g_Dsp.a_JobList.emplace_back(j, j + n);
  hostdsp9_ToneJob(j, n);
  hostdsp9_LoopJob(j, n);
  hostdsp9_LlcJob(j, n);
  hostdsp_RadioJob(j, n);
  if (j[0] >> 8 == 0x01 && n >= 6 && j[2] == JOB_WRITE)
    g_Dsp.a_Jobs.push_back({j[1], j[3], std::vector<u16>(j + 6, j + n)});
  // The version routine answers in place of an acknowledgement.
  if (j[0] == VERSION_CALL && n == 8 && j[2] == ROUTINE_CALL && j[3] == 2 && j[4] == VERSION_ROUTINE) {
    hostdsp_Queue({0xC005, 0x0002, 0x1004, VERSION_ROUTINE, g_Dsp.v_Version});
    return;
  }
  Acknowledge(j);
}

void TakeMessage(const u16* m, u32 n) {
  if (n == 4 && m[1] == HOSTDSP_DATA_MSG) {
    Keep(g_Dsp.a_DataWrites);
    g_Dsp.a_DataWrites.push_back({m[2], m[3]});
    return;
  }
  if (n == 4 && m[1] == HOSTDSP_SERIAL_MSG) {
    Keep(g_Dsp.a_SerialWords);
    g_Dsp.a_SerialWords.push_back(Word(m + 2));
    KeepSerial(Word(m + 2));
    return;
  }
  if (n == 2 && m[1] == HOSTDSP_SLEEP_MSG) {
    ++g_Dsp.v_Sleeps;
    return;
  }
  // An immediate job: its code byte is never 0.
  if (n >= 3 && (m[1] >> 8) != 0 && (m[1] & 0xFF) == n - 1) {
    if (JobFits(m + 1, n - 1))
      TakeJob(m + 1, n - 1);
    else
      Fatal(HOSTDSP_FATAL_LAYOUT, m[2]);
    return;
  }
  if (n != 5 || m[1] != HOSTDSP_BUFFER_MSG) {
    Fatal(HOSTDSP_FATAL_MESSAGE);
    return;
  }
  const u32 vl_Count = m[2] >> 3;
  const u32 vl_Address = static_cast<u32>(m[3]) << 16 | m[4];
  if (vl_Address == 0 || vl_Address % 2 != 0 || vl_Count > MAX_LIST || (m[2] & 7) > 1) {
    Fatal(HOSTDSP_FATAL_MESSAGE);
    return;
  }
  const u16* pl_List = rtk_U32ToPtr<const u16>(vl_Address);
  if (m[2] & 1)
    hostdsp_TakeSerialControl(pl_List, vl_Count);
  else
    hostdsp_TakeCommands(pl_List, vl_Count);
}

void BootFault(const char* pp_What) {
  ++g_Dsp.v_Faults;
  g_Dsp.a_BootLog.push_back(std::string("fault: ") + pp_What);
}

// One word while the DSP is not running its program.
void BootWord(u16 v) {
  t_Dsp& d = g_Dsp;
  switch (d.v_Boot) {
    case BOOT_FIRMWARE:
      // 0x00FA, 0x0602, then the firmware's words.
      if ((d.v_Counted == 0 && v != 0x00FA) || (d.v_Counted == 1 && v != 0x0602)) BootFault("firmware head");
      if (++d.v_Counted == FIRMWARE_WORDS + 2) {
        d.v_FirmwareLoaded = true;
        d.v_Boot = BOOT_HALTED;
        d.a_BootLog.push_back("firmware");
        hostdsp_Queue({0x0000, 0xFFFF});
      }
      return;
    case BOOT_HALTED: BootFault("word while halted"); return;
    case BOOT_ASI:
      if (++d.v_Counted == ASI_WORDS) {
        d.v_Boot = BOOT_ROM2;
        d.a_BootLog.push_back("asi");
      }
      return;
    default: break;
  }
  std::vector<u16>& c = d.a_Rom;
  c.push_back(v);
  switch (c[0]) {
    case ROM_STATUS:
      hostdsp_Queue({ROM_ANSWER});
      c.clear();
      return;
    case ROM_WRITE:
      if (c.size() < 3 || c.size() < 3u + c[2]) return;
      if (d.v_Boot == BOOT_ROM && c[1] == LOADER_AT && c[2] == LOADER_WORDS) {
        d.v_LoaderLoaded = true;
        d.a_BootLog.push_back("loader");
      } else {
        BootFault("block");
      }
      c.clear();
      return;
    case ROM_EXECUTE:
      if (c.size() < 2) return;
      if (d.v_Boot == BOOT_ROM && c[1] == LOADER_AT && d.v_LoaderLoaded) {
        d.v_Boot = BOOT_FIRMWARE;
        d.v_Counted = 0;
        hostdsp_Queue({0x0000, 0xFFFF});
      } else if (d.v_Boot == BOOT_ROM2 && c[1] == 0) {
        d.v_Boot = BOOT_RUNNING;
        d.a_BootLog.push_back("running");
        hostdsp_Queue(d.a_ResetMsg);
      } else {
        BootFault("execute");
      }
      c.clear();
      return;
    case ROM_READ:
      if (c.size() < 3) return;
      hostdsp_Queue(std::vector<u16>(c[2], 0));
      c.clear();
      return;
    default:
      BootFault("command");
      c.clear();
      return;
  }
}

// A program-memory patch {0, 0, count, address, count words}.
bool Patch(u16 v) {
  t_Dsp& d = g_Dsp;
  if (d.v_InCount == 0 && v != 0) return false;
  d.a_In[d.v_InCount++] = v;
  if (d.v_InCount >= 4 && d.v_InCount == 4u + d.a_In[2]) {
    ++d.v_Patches;
    d.v_InCount = 0;
  } else if (d.v_InCount >= sizeof d.a_In / sizeof d.a_In[0]) {
    BootFault("patch");
    d.v_InCount = 0;
  }
  return true;
}

// Walks an SCI list: the words it holds in order, or false at a block that
// does not follow its form. With vp_Take the blocks are recorded and
// read-backs answered.
bool WalkSci(const u16* p, u32 n, bool vp_Take, u16* pp_Tag) {
  u32 i = 0;
  while (i < n) {
    *pp_Tag = i + 1 < n ? p[i + 1] : 0;
    if (n - i < 4) return false;
    const u16 h0 = p[i];
    // A two-word write block has the same first half-word as a read-back;
    // the fourth tells them apart.
    if (h0 == BLOCK_READ && p[i + 3] == READ_MARK) {
      if (n - i < 8 || p[i + 2] != 6 || Word(p + i + 6) != READ_TRAILER) return false;
      if (vp_Take) {
        const u32 vl_Read = Word(p + i + 4);
        Keep<BLOCKS_KEPT>(g_Dsp.a_Blocks);
        g_Dsp.a_Blocks.push_back({p[i + 1], true, {vl_Read, READ_TRAILER}});
        PostReadBack(p[i + 1], vl_Read);
      }
      i += 8;
      continue;
    }
    if (h0 < BLOCK_WRITE + 4 || h0 > BLOCK_WRITE + 0xFF) return false;
    const u32 vl_Data = h0 - BLOCK_WRITE - 4u;
    if (vl_Data % 2 != 0 || vl_Data > n - i - 4 || p[i + 3] != vl_Data / 2 || p[i + 2] != 3 * (vl_Data / 2))
      return false;
    if (vp_Take) {
      t_hostdsp_Block b{p[i + 1], false, {}};
      for (u32 k = 0; k < vl_Data; k += 2) {
        b.a_Words.push_back(Word(p + i + 4 + k));
        KeepSerial(b.a_Words.back());
      }
      Keep<BLOCKS_KEPT>(g_Dsp.a_Blocks);
      g_Dsp.a_Blocks.push_back(std::move(b));
    }
    i += 4 + vl_Data;
  }
  return true;
}

const t_hostbus_Device kDevice{"dsp",           hostdsp_Read8, hostdsp_Write8, hostdsp_Read16,
                               hostdsp_Write16, hostdsp_Reset, nullptr,        hostdsp_Reset};

}  // namespace

void hostdsp_Reset() {
  g_Dsp = t_Dsp{};
  hostdsp_SetBattery(3900000, 25000000);
  hostdsp9_ToneReset();
  hostdsp9_LoopReset();
  hostdsp9_LlcReset();
  hostdsp_RadioReset();
}

bool hostdsp_AttachBus() { return hostbus_Attach(&kDevice, 0xFFFF8300, 0xFFFF830F); }

u8 hostdsp_Read8(u32 a) {
  if (a == HOSTDSP_STATUS) {
    ++g_Dsp.v_StatusReads;
    u8 vl_Status = g_Dsp.v_StatusKept;
    if (g_Dsp.v_Hold > 0)
      --g_Dsp.v_Hold;
    else
      vl_Status |= HOSTDSP_TAKES;
    if (g_Dsp.v_Silent > 0)
      --g_Dsp.v_Silent;
    else if (!g_Dsp.a_Out.empty())
      vl_Status |= HOSTDSP_WAITING;
    return vl_Status;
  }
  return static_cast<u8>(hostdsp_Read16(a & ~1u) >> ((a & 1) ? 0 : 8));
}

void hostdsp_Write8(u32 a, u8 v) {
  if (a == HOSTDSP_STATUS) g_Dsp.v_StatusKept = static_cast<u8>(v & ~(HOSTDSP_TAKES | HOSTDSP_WAITING));
}

u16 hostdsp_Read16(u32 a) {
  if (a == (HOSTDSP_STATUS & ~1u)) return hostdsp_Read8(HOSTDSP_STATUS);
  if (a != HOSTDSP_READ || g_Dsp.a_Out.empty()) return 0;
  const u16 w = g_Dsp.a_Out.front();
  g_Dsp.a_Out.pop_front();
  return w;
}

void hostdsp_Write16(u32 a, u16 v) {
  if (a == (HOSTDSP_STATUS & ~1u)) {
    hostdsp_Write8(HOSTDSP_STATUS, static_cast<u8>(v));
    return;
  }
  if (a != HOSTDSP_WRITE) return;
  Keep(g_Dsp.a_Written);
  g_Dsp.a_Written.push_back(v);
  if (g_Dsp.v_Boot != BOOT_RUNNING) {
    BootWord(v);
    return;
  }
  if (g_Dsp.v_InCount == 0 ? v == 0 : g_Dsp.a_In[0] == 0) {
    Patch(v);
    return;
  }
  // A first word of 0 or beyond what a modelled message holds starts no
  // message: it is a fault on its own.
  if (g_Dsp.v_InCount == 0 && (v == 0 || v > sizeof g_Dsp.a_In / sizeof g_Dsp.a_In[0])) {
    Fatal(HOSTDSP_FATAL_MESSAGE);
    return;
  }
  g_Dsp.a_In[g_Dsp.v_InCount++] = v;
  if (g_Dsp.v_InCount == g_Dsp.a_In[0]) {
    TakeMessage(g_Dsp.a_In, g_Dsp.v_InCount);
    g_Dsp.v_InCount = 0;
  }
}

void hostdsp_Fault(u16 vp_Code) { Fatal(vp_Code); }

void hostdsp_TakeSerialControl(const u16* p, u32 n) {
  u16 vl_Tag = 0;
  if (n > SCI_LIST_MAX)
    Fatal(HOSTDSP_FATAL_SCI_LENGTH);
  else if (!WalkSci(p, n, false, &vl_Tag))
    Fatal(HOSTDSP_FATAL_SCI, vl_Tag);
  else
    WalkSci(p, n, true, &vl_Tag);
}

void hostdsp_TakeCommands(const u16* p, u32 n) {
  ++g_Dsp.v_Lists;
  u16 vl_JobWord = 0;
  const u16 vl_Fault = ListFault(p, n, &vl_JobWord);
  if (vl_Fault) {
    Fatal(vl_Fault, vl_JobWord);
    return;
  }
  for (u32 i = 0; p[i] != END_OF_LIST; i += p[i] & 0xFF) TakeJob(p + i, p[i] & 0xFF);
}

const std::vector<std::vector<u16>>& hostdsp_JobList() { return g_Dsp.a_JobList; }
u32 hostdsp_Lists() { return g_Dsp.v_Lists; }
const std::vector<u32>& hostdsp_SerialWords() { return g_Dsp.a_SerialWords; }
u32 hostdsp_Sleeps() { return g_Dsp.v_Sleeps; }
void hostdsp_SetVersion(u16 vp_Version) { g_Dsp.v_Version = vp_Version; }

const std::vector<t_hostdsp_Block>& hostdsp_Blocks() { return g_Dsp.a_Blocks; }

std::vector<u32> hostdsp_Words() {
  std::vector<u32> v;
  for (const t_hostdsp_Block& b : g_Dsp.a_Blocks)
    if (!b.v_ReadBack) v.insert(v.end(), b.a_Words.begin(), b.a_Words.end());
  return v;
}

const std::vector<t_hostdsp_Job>& hostdsp_Jobs() { return g_Dsp.a_Jobs; }

void hostdsp_ClearRecords() {
  g_Dsp.a_Blocks.clear();
  g_Dsp.a_Jobs.clear();
  g_Dsp.a_JobList.clear();
  g_Dsp.a_SerialWords.clear();
  for (std::vector<u32>& w : g_Dsp.a_ChipWords) w.clear();
}

u32 hostdsp_Faults() { return g_Dsp.v_Faults; }
u16 hostdsp_LastFatal() { return g_Dsp.v_Fatal; }
const std::vector<u32>& hostdsp_ChipWords(t_hostdsp_Chip vp_Chip) { return g_Dsp.a_ChipWords[vp_Chip]; }

void hostdsp_SetConverter(u8 vp_Channel, u16 vp_Value) { g_Dsp.a_Converter[vp_Channel & 7] = vp_Value; }
u16 hostdsp_Converter(u8 vp_Channel) { return g_Dsp.a_Converter[vp_Channel & 7]; }

u16 hostdsp_BatteryRaw(s32 vp_Microvolts) {
  const s64 r = (static_cast<s64>(vp_Microvolts) + 260040 + 3824 / 2) / 3824;
  return static_cast<u16>(r < 0 ? 0 : r > 0xFFF ? 0xFFF : r);
}

u16 hostdsp_TemperatureRaw(s32 vp_MicroDegrees) {
  // The thermistor's curve: raw values falling by 10 degrees from -20.
  static const s32 k_Raw[9] = {815, 759, 681, 580, 491, 371, 267, 190, 127};
  s64 d = vp_MicroDegrees;
  if (d < -20000000) d = -20000000;
  if (d > 60000000) d = 60000000;
  const s64 i = (d + 20000000) / 10000000;
  if (i >= 8) return static_cast<u16>(k_Raw[8]);
  const s64 f = (d + 20000000) - i * 10000000;
  return static_cast<u16>(k_Raw[i] + ((k_Raw[i + 1] - k_Raw[i]) * f - 5000000) / 10000000);
}

void hostdsp_SetBattery(s32 vp_Microvolts, s32 vp_MicroDegrees) {
  g_Dsp.a_Converter[0] = g_Dsp.a_Converter[4] = hostdsp_BatteryRaw(vp_Microvolts);
  g_Dsp.a_Converter[2] = hostdsp_TemperatureRaw(vp_MicroDegrees);
}

bool hostdsp_TakeResult(t_hostdsp_Result* pp_Result) {
  std::deque<u16>& q = g_Dsp.a_Out;
  if (q.size() < 4) return false;
  const u32 vl_Serial = static_cast<u32>(q[2]) << 16 | q[3];
  *pp_Result = {q[1], static_cast<u16>(vl_Serial >> 8)};
  q.erase(q.begin(), q.begin() + 4);
  return true;
}

void hostdsp_Queue(const std::vector<u16>& pp_Words) {
  const bool vl_WasEmpty = g_Dsp.a_Out.empty();
  g_Dsp.a_Out.insert(g_Dsp.a_Out.end(), pp_Words.begin(), pp_Words.end());
  if (vl_WasEmpty && !g_Dsp.a_Out.empty()) hostcpu_RaiseLine(HOSTDSP_RESULT_SOURCE);
}

u32 hostdsp_Waiting() { return static_cast<u32>(g_Dsp.a_Out.size()); }

std::vector<u16> hostdsp_Written() {
  std::vector<u16> v;
  v.swap(g_Dsp.a_Written);
  return v;
}

const std::vector<t_hostdsp_DataWrite>& hostdsp_DataWrites() { return g_Dsp.a_DataWrites; }

void hostdsp_HoldPort(u32 vp_Reads) { g_Dsp.v_Hold = vp_Reads; }

void hostdsp_FallSilent(u32 vp_Reads) { g_Dsp.v_Silent = vp_Reads; }

u32 hostdsp_StatusReads() { return g_Dsp.v_StatusReads; }

void hostdsp_GpioWritten(u16 vp_Old, u16 vp_New) {
  // The DSP runs again when its reset line (bit 11) is released.
  if ((vp_Old & 0x0800) || !(vp_New & 0x0800)) return;
  t_Dsp& d = g_Dsp;
  d.a_Rom.clear();
  d.v_InCount = 0;
  d.v_Counted = 0;
  d.a_Out.clear();
  d.v_Boot = d.v_FirmwareLoaded ? BOOT_ASI : BOOT_ROM;
  d.v_FirmwareLoaded = false;
  d.v_LoaderLoaded = false;
  d.a_BootLog.push_back("reset");
  // Jobs of the run before the reset give no results.
  hostdsp_RadioReset();
}

void hostdsp_SetResetMessage(const std::vector<u16>& pp_Words) { g_Dsp.a_ResetMsg = pp_Words; }
const std::vector<std::string>& hostdsp_BootLog() { return g_Dsp.a_BootLog; }
u32 hostdsp_Patches() { return g_Dsp.v_Patches; }
bool hostdsp_Running() { return g_Dsp.v_Boot == BOOT_RUNNING; }
