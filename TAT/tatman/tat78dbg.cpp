// Engineering debug pages: General Defense records, section status, kernel
// statistics, power-saving counters and versions.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cyc.h"
#include "dfd.h"
#include "din0crash.h"
#include "din3gd.h"
#include "din3report.h"
#include "din5reg.h"
#include "din7idle.h"
#include "dpw.h"
#include "dpwdata.h"
#include "dsp.h"
#include "hen.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "heci.h"
#include "hostreg.h"
#include "l1s.h"
#include "rtke.h"
#include "rtkpool.h"
#include "tatmain.h"
#include "tatman.h"
#include "tipc.h"

// Builds small text pages out of live counters, stored status words and flash records, and hands
// them to MAT's display output. The usual path is a Screen, which clears the shared buffer
// a_mat_DisplayScreen, takes a few lines and ends with Send; as that buffer is shared, a page has
// to be sent before the next one is begun. Version texts go through Packed instead, which gathers
// lines in a buffer of its own. The defence list takes two steps: tat71_117ListGenDefense keeps
// the wanted page in v_NumGenDefScreen and asks the parameter store, and tat71_127ShowDefenses
// composes the page from the block. Some handlers also change state: the sleep bit, the counters
// or the crash count.
u8 v_NumGenDefScreen = 1;

namespace {

constexpr t_ProcessIdentity kMat = rtk_MakeIdentity(0, PROCESS_MAT);
enum : u16 { BLOCK_DEFENSES = 0x0E00, TEXT_GD = 35, TEXT_NON_BLOCKING = 22, TEXT_ERASED = 23 };
enum : u16 { TEXT_SLEEP_ALLOWED = 44, TEXT_SLEEP_FORBIDDEN = 45 };
enum : u8 { NB_DEFENSES = 15, DEFENSES_PER_PAGE = 6, NB_SOURCES = 32, SOURCES_PER_PAGE = 6, NB_SECTION_NAMES = 31 };
enum : u32 { GD_NON_BLOCKING_TEST = 0x57476600, GD_BLOCKING_TEST = 0x57476500, SLEEP_FORBIDDEN_BIT = 1u << 12 };
enum : u16 { BLOCK_SETUP = 0x0700 };
// Words the crash handler leaves at the top of RAM.
enum : u32 { RAM_TOP_SYS = 0x17FFFFC, RAM_TOP_FIQ = 0x17FFFF8, RAM_TOP_TASK = 0x17FFFF4 };

// A page of fixed lines in the screen buffer's page 0 (14 characters, "#"
// for a longer text), sent whole.
class Screen {
 public:
  // Clears the buffer before the first line is written, so a line that a page skips shows nothing
  // left over from the page before. Nothing is sent on destruction: each user has to call Send
  // itself.
  Screen() { tat71_91ClrScreenBuffer(0); }
  void Line(u8 vp_Line, const char* pp_Format, ...) __attribute__((format(printf, 3, 4))) {
    // Larger than a line on purpose: tat71_92WriteLine must see that a text is over 14 characters
    // to put "#" in its place, and a 15-byte buffer here would cut it silently.
    char al_Text[64];
    va_list vl_Args;
    va_start(vl_Args, pp_Format);
    std::vsnprintf(al_Text, sizeof al_Text, pp_Format, vl_Args);
    va_end(vl_Args);
    tat71_92WriteLine(0, vp_Line, al_Text);
  }
  // The text cut to its line (as these lines are described).
  void Cut(u8 vp_Line, const char* pp_Text) {
    char al_Text[MAT_LINE_BYTES];
    // At most 14 characters are taken, which leaves room for the NUL: "Reset the number of error"
    // becomes "Reset the numb".
    const std::size_t vl_Len = strnlen(pp_Text, sizeof al_Text - 1);
    std::memcpy(al_Text, pp_Text, vl_Len);
    al_Text[vl_Len] = 0;
    tat71_92WriteLine(0, vp_Line, al_Text);
  }
  void Send() {
    tat71_91ClrScreenBuffer(1);
    tat71_86DisplayString(a_mat_DisplayScreen, MAT_PAGE_BYTES);
  }
};

// The position is the index into a_dpw_SleepBit, so the order of the names has to follow that
// array.
const char* const k_Sources[NB_SOURCES] = {
    "Cali_F", "Cali_P", "Cali_D",  "Cali_O",  "ADC",     "Mel_D", "Mel_B", "Batt", "IIC",   "Sim",   "Speech",
    "Spech",  "String1", "String2", "Uart_TX", "Uart_RX", "Carkit", "Uart1", "Uart1_TX", "Uart2_TX", "TAT", "Ecard",
    "SP",     "LLC",    "Flash",   "Dsp_S",   "Audio",   "Midi",  "DAC1",  "PCM",  "Mel_IC", "Cam_IC",
};
// The position is the entry number that SectionState switches on, so a name added or moved here
// needs its case changed as well. The first names are padded to six characters, which puts their
// states in one column.
const char* const k_Sections[NB_SECTION_NAMES] = {
    "Addr  ", "IMEI  ", "Radio ", "Batt  ", "Audio ", "OandM ", "Sav   ", "Setup ", "SIM   ", "HotKy ", "Mldy  ",
    "Spech ", "ClLst ", "Trace ", "Setng ", "Kybd  ", "Wap   ", "WapEn ", "Gstak ", "Gappl ", "Patrn ", "Dbug  ",
    "Data  ", "RR    ", "Prod  ", "Alarm", "Schedule", "Todolist", "Call", "Anniversary", "Calendar",
};

// The 2-bit load state of a named section (fields from the top bit of
// their word); the IMEI section's error byte is the store's status of
// section 1; the WAP sections and "Calendar" have none (0).
u32 Field(u32 vp_Word, u8 vp_Index) { return vp_Word >> (30 - 2 * vp_Index) & 3u; }
u32 SectionState(u8 vp_Entry) {
  const u32 w0 = s_hee_InitStatus[0], w1 = s_hee_InitStatus[1], b = s_hee_InitStatusBis;
  switch (vp_Entry) {
    // Field counts pairs of bits down from the top: index 0 is bits 31 and 30, index 15 is bits 1
    // and 0. Index 13 shifts by 30 - 26 = 4 and so reads bits 5 and 4. An index above 15 would
    // make the shift count invalid.
    case 0: return Field(w0, 13);                // Addr
    case 1: return hfd2_1GetSectionStatus(1);    // IMEI
    case 2: return Field(w0, 0);                 // Radio
    case 3: return Field(w0, 9);                 // Batt
    case 4: return Field(w0, 8);                 // Audio
    case 5: return Field(w0, 1);                 // OandM
    case 6: return Field(w0, 10);                // Sav
    case 7: return Field(w0, 12);                // Setup
    case 8: return Field(w0, 11);                // SIM (the field without a section of its own)
    case 9: return Field(w0, 5);                 // HotKey
    case 10: return Field(w0, 7);                // Melody
    case 11: return Field(w0, 4);                // CB
    case 12: return Field(w0, 6);                // Call list
    case 13: return Field(w0, 3);                // Trace
    case 14: return Field(w0, 14);               // Setting
    case 15: return Field(w0, 2);                // Keyboard
    case 18: return Field(b, 6);                 // GPRS stack
    case 19: return Field(b, 5);                 // GPRS application
    case 20: return Field(b, 2);                 // Pattern
    case 21: return Field(b, 1);                 // Debug
    case 22: return Field(b, 0);                 // Data
    case 23: return Field(b, 8);                 // RR
    case 24: return Field(b, 7);                 // Prod
    // The last pair of the first word; the organizer entries after it carry on at the top of the
    // second word.
    case 25: return Field(w0, 15);               // Organizer 1
    case 26: return Field(w1, 0);
    case 27: return Field(w1, 1);
    case 28: return Field(w1, 2);
    case 29: return Field(w1, 3);
    default: return 0;
  }
}

// Kernel statistics: group g of numbers (g - 1) * 4 + k.
template <class F>
void Statistics(const char* pp_Title, s32 vp_Group, u8 vp_Groups, u8 vp_Last, const char* pp_Format, F vp_Value) {
  Screen s;
  s.Line(0, "%s", pp_Title);
  s.Line(1, "          %d/%d", static_cast<int>(vp_Group), vp_Groups);
  // A full page has five rows, the last one vp_Last. The group is not checked here, so callers
  // must pass 1 to vp_Groups.
  const u8 vl_Count = vp_Group == vp_Groups ? vp_Last : 5;
  for (u8 k = 0; k < vl_Count; ++k) {
    // Groups advance by four while a page shows five rows, so neighbouring pages share a number:
    // group 1 shows 0 to 4 and group 2 shows 4 to 8. With 6 groups and 3 rows on the last, the
    // final page shows 20 to 22.
    const int n = static_cast<int>((vp_Group - 1) * 4 + k);
    // The format is not a literal here, so the compiler cannot check it against its arguments:
    // each caller's format must take an int and then an unsigned, in that order.
    s.Line(static_cast<u8>(2 + k), pp_Format, n, static_cast<unsigned>(vp_Value(static_cast<u8>(n))));
  }
  s.Send();
}

}  // namespace

// ---- General Defense --------------------------------------------------------------------

void tat71_102GenNoBlockingDefense(s32) {
  // The page after it appears only because this kind of defence returns to its caller.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NON_BLOCKING_TEST);
  tat71_88DisplayResultString(TEXT_NON_BLOCKING);
}

void tat71_103EraseGenDefense(s32) {
  hen5_4ResetDBGErrorInfos();
  tat71_88DisplayResultString(TEXT_ERASED);
}

void tat71_117ListGenDefense(s32 vp_Page) {
  // Kept in a global because the block arrives later as a message that does not carry the page. A
  // second request before the answer replaces the page for both.
  v_NumGenDefScreen = static_cast<u8>(vp_Page);
  // Zeroed first, so the fields not set below go out as 0 and not as stack contents.
  t_fmm_ReadBlockNameReq sl_Req{};
  sl_Req.v_BlockName = BLOCK_DEFENSES;
  rtk_SendMsg(kMat, rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_READ_BLOCKNAME_REQ, sl_Req);
}

// The record block's answer: 15 records of 8 bytes from byte 12 (of the
// block), the count at 8 and the newest index at 9.
void tat71_127ShowDefenses(const u8* pp_Block, u16 vp_Bytes) {
  enum : u16 { COUNT = 8, NEWEST = 9, RECORDS = 12, RECORD = 8 };
  tat71_91ClrScreenBuffer(0);
  // Both header bytes are read only when the block reaches past byte 9; a shorter answer counts as
  // no records.
  const u8 n = vp_Bytes > NEWEST ? pp_Block[COUNT] : 0;
  // 15 records at 6 a page need three pages; any other number falls back to page 1, which also
  // keeps the offset at the end inside the screen buffer.
  const u8 vl_Page = v_NumGenDefScreen >= 1 && v_NumGenDefScreen <= 3 ? v_NumGenDefScreen : 1;
  const char* pl_Title = a_MAT_ResultStrings[TEXT_GD].a_Text;
  // The whole ring of 12 + 15 * 8 = 132 bytes must be there even for a small count, since the
  // records in use can lie anywhere in it.
  if (n == 0 || n > NB_DEFENSES || vp_Bytes < u16{RECORDS} + u16{NB_DEFENSES} * u16{RECORD}) {
    tat71_92WriteLine(0, 0, pl_Title);
  } else {
    // The remainder keeps a damaged index inside the ring.
    u8 i = static_cast<u8>(pp_Block[NEWEST] % NB_DEFENSES);
    for (u8 r = 0; r < n; ++r) {
      const u8 vl_On = static_cast<u8>(r / DEFENSES_PER_PAGE);
      const u8 vl_Line = static_cast<u8>(1 + r % DEFENSES_PER_PAGE);
      if (r % DEFENSES_PER_PAGE == 0) tat71_92WriteLine(vl_On, 0, pl_Title);
      const u8* e = pp_Block + RECORDS + RECORD * i;
      char al_Text[MAT_LINE_BYTES];
      // Byte 0 is shown as a decimal number and bytes 4 to 7 as a big-endian word. The text takes
      // 12 characters, so it fits the line.
      std::snprintf(al_Text, sizeof al_Text, "%-3u %08lX", e[0], static_cast<unsigned long>(rtk_GetBe32(e + 4)));
      tat71_92WriteLine(vl_On, vl_Line, al_Text);
      // Steps back from the newest record and wraps at the start: with newest 2 and count 5 the
      // order is 2, 1, 0, 14, 13.
      i = static_cast<u8>(i == 0 ? NB_DEFENSES - 1 : i - 1);
    }
  }
  tat71_91ClrScreenBuffer(1);
  // Pages lie 105 bytes apart in the buffer, so page 3 starts at offset 210.
  tat71_86DisplayString(a_mat_DisplayScreen + (vl_Page - 1) * MAT_PAGE_BYTES, MAT_PAGE_BYTES);
}

void tat71_118DisplayEEPstatus(s32 vp_Page) {
  Screen s;
  s.Line(0, "EEProm Status:");
  for (u8 k = 0; k < 5; ++k) {
    // Five entries a page, counted from 1: page 2 shows entries 5 to 9, and page 7 holds just
    // entry 30.
    const s32 e = (vp_Page - 1) * 5 + k;
    // Ends the page after the last name; page 0 or below, or one past the end, shows the title
    // alone.
    if (e < 0 || e >= NB_SECTION_NAMES) break;
    s.Line(static_cast<u8>(1 + k), "%s %ld", k_Sections[e], static_cast<long>(SectionState(static_cast<u8>(e))));
  }
  s.Send();
}

// ---- Kernel statistics -----------------------------------------------------------------

void tat71_140MAT_PoolMaxSize(s32 g) { Statistics("Pool max size:", g, 6, 3, "Mbox %02d: %.04X", Rtk50_9MaxSizeUsedClusters); }
void tat71_142MAT_PoolMinSize(s32 g) { Statistics("Pool min size:", g, 6, 3, "Mbox %02d: %.04X", Rtk50_8MinSizeUsedClusters); }
void tat71_143MAT_PoolSize(s32 g) {
  // Cut to 16 bits so that the hex text stays at four digits. A negative result would otherwise
  // print eight, and the line would exceed 14 characters and turn into "#".
  Statistics("Pool size:    ", g, 6, 3, "Pool %02d: %.04X", [](u8 p) { return static_cast<u16>(Rtk50_7UnusedCluster(p)); });
}
void tat71_183MaxMessagesInMailbox(s32 g) { Statistics("Mbox counters ", g, 9, 2, "Mbox %02d: %.04X", Rtk70_11MaxMsgInMailbox); }
void tat71_198DispRTKfreeTaskStack(s32 g) {
  enum : u8 { INTERRUPT_STACK = 255, TASK_GROUPS = 9 };
  // The interrupt stack has number 255, outside the run of task numbers, so it gets a page of its
  // own after the nine task pages.
  if (g == TASK_GROUPS + 1) {
    Screen s;
    s.Line(0, "Unused bytes: ");
    s.Line(1, "          %d/%d", static_cast<int>(g), TASK_GROUPS + 1);
    s.Line(2, "St IT: %d", static_cast<int>(Rtk50_10UnusedStack(INTERRUPT_STACK)));
    s.Send();
    return;
  }
  // Nine groups with two rows on the last, so the task pages end with stacks 32 and 33.
  Statistics("Unused bytes: ", g, TASK_GROUPS, 2, "St %02d: %u", Rtk50_10UnusedStack);
}

// The link's end of the zero-initialised data (the protected RAM's start is
// its owner's).
extern "C" u8 __fw_bss_end[];

namespace {
// A fixed number, not measured at run time: the page shows it whatever the size of the image that
// is running.
enum : u32 { IMAGE_BYTES = 0x507B14 };

// "%d.%03d MB": megabytes, then the kilobytes modulo 1024.
void Megabytes(Screen& s, u8 vp_Line, u32 vp_Bytes) {
  // The digits after the point are whole kilobytes from 0 to 1023, not thousandths: IMAGE_BYTES is
  // 5150 full kilobytes, 5 * 1024 + 30, and shows as "5.030 MB".
  s.Line(vp_Line, "%u.%03u MB", static_cast<unsigned>(vp_Bytes >> 20), static_cast<unsigned>(vp_Bytes >> 10 & 1023));
}
}  // namespace

u32 tatman_RamGap(const void* pp_End, const void* pp_Next) {
  const auto vl_End = reinterpret_cast<std::uintptr_t>(pp_End), vl_Next = reinterpret_cast<std::uintptr_t>(pp_Next);
  // Returning here keeps the unsigned subtraction below from wrapping to a huge size when the two
  // areas are in the other order.
  if (vl_End == 0 || vl_Next <= vl_End) return 0;
  // The limit can matter only where pointers are wider than 32 bits; there it keeps the cast from
  // dropping the upper bits.
  return vl_Next - vl_End > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(vl_Next - vl_End);
}

u32 tatman_UnusedRamBytes() { return tatman_RamGap(__fw_bss_end, din3_ProtectedRamStart()); }

void tat71_MAT_MemPoolSize(s32) {
  const u32 vl_Free = tatman_UnusedRamBytes();
  Screen s;
  s.Line(0, "not used ram ");
  s.Line(1, "0x%X", static_cast<unsigned>(vl_Free));
  Megabytes(s, 2, vl_Free);
  s.Line(4, "binary size");
  s.Line(5, "0x%X", static_cast<unsigned>(IMAGE_BYTES));
  Megabytes(s, 6, IMAGE_BYTES);
  s.Send();
}

// ---- Power saving -------------------------------------------------------------------------

void tat71_126ActDeactSlpMode(s32) {
  // The test and the flip share one region, so that no other user of the region changes the word
  // in between and the text shown matches what this call did.
  RtkEnterRegion();
  const bool vl_WasSet = (v_dpw_SleepBitField & SLEEP_FORBIDDEN_BIT) != 0;
  v_dpw_SleepBitField ^= SLEEP_FORBIDDEN_BIT;
  RtkLeaveRegion();
  // The bit forbids sleep, so finding it set means that the flip has just allowed it.
  tat71_88DisplayResultString(vl_WasSet ? TEXT_SLEEP_ALLOWED : TEXT_SLEEP_FORBIDDEN);
}

void tat71_226DpwsSleepFlag(s32 p) {
  Screen s;
  if (p == 0) {
    s.Cut(0, "Enable DPWS Count");
    s.Cut(1, "Can't Exceed 5 min");
    // The counters are cleared before the flag goes on, so the new count starts from zero.
    std::memset(a_dpw_SleepBit, 0, sizeof a_dpw_SleepBit);
    v_dpw_fncount = 0;
    v_dpw_sleepflagcount = 1;
  } else if (p == 1) {
    s.Cut(0, "Disable DPWS Count");
    // Only the flag goes off; the counters keep their values and can still be ranked with
    // parameters 2 to 6.
    v_dpw_sleepflagcount = 0;
  } else if (p >= 2 && p <= 6) {
    // Only positions are sorted and a_dpw_SleepBit stays as it is, since its index is what ties a
    // counter to its name in k_Sources.
    u8 al_Order[NB_SOURCES];
    for (u8 k = 0; k < NB_SOURCES; ++k) al_Order[k] = k;
    // Stable: a source moves left only past smaller counters.
    for (u8 k = 1; k < NB_SOURCES; ++k) {
      const u8 o = al_Order[k];
      u8 j = k;
      // Insertion sort, largest counter first. The strict comparison keeps equal counters in their
      // order: counters 3, 9, 3 give sources 1, 0, 2.
      for (; j > 0 && a_dpw_SleepBit[al_Order[j - 1]] < a_dpw_SleepBit[o]; --j) al_Order[j] = al_Order[j - 1];
      al_Order[j] = o;
    }
    // The page number shown starts at 1, so parameter 2 reads "Sort DPWS(1)".
    s.Line(0, "Sort DPWS(%d)", static_cast<int>(p - 1));
    s.Line(1, "FN(%lu)", static_cast<unsigned long>(v_dpw_fncount));
    for (u8 k = 0; k < 5; ++k) {
      const u32 r = static_cast<u32>((p - 2) * SOURCES_PER_PAGE + k);
      if (r >= NB_SOURCES) break;
      char al_Text[40];
      // Formatted apart and then cut, so that a long name with a large counter still shows its
      // name, where Line would put "#" instead.
      std::snprintf(al_Text, sizeof al_Text, "%s : %lu ", k_Sources[al_Order[r]],
                    static_cast<unsigned long>(a_dpw_SleepBit[al_Order[r]]));
      s.Cut(static_cast<u8>(2 + k), al_Text);
    }
  }
  s.Send();
}

// The averages of the last samples; none after a reset shows 0.
void tat71_167SleepModeDelta(s32 p) {
  Screen s;
  s.Line(0, "Sleep mode");
  s.Line(1, "Delta:    ");
  // Copied once, so the value tested against zero is the same one used as the divisor.
  const u32 n = v_dpw_NbOfSample;
  if (p == 1) {
    s.Line(2, "NbWakeUp: ");
    s.Line(3, "%lu", static_cast<unsigned long>(v_dpw_WakeUp));
    s.Line(4, "Del FOI Moy: ");
    s.Line(5, "%lu", static_cast<unsigned long>(n != 0 ? v_dpw_CumulDeltaFoi / n : 0));
  } else {
    s.Line(3, "Del TEM Moy: ");
  }
  s.Send();
}

void tat71_168UpdateVarDebugL1CandDPWS(s32) {
  s_l1s_Dbg = {};
  // Just the New set is cleared. After this, tat71_191CalibInfoSinceSwitchedOn shows zeros, while
  // tat71_144DisplayCalibrationInfo still shows the Old set.
  v_dpw_NbCalibrationNew = v_dpw_CalibrationL1New = v_dpw_CalibrationTempNew = v_dpw_CalibrationFOINew = 0;
  v_dpw_SleptTimeNew = v_dpw_SleepTimeRequestNew = v_dpw_WakedUpTimeNew = 0;
  // The sum and its sample count have to be cleared together, or the next average in
  // tat71_167SleepModeDelta would mix old and new samples.
  v_dpw_CumulDeltaFoi = v_dpw_NbOfSample = v_dpw_WakeUp = 0;
  Screen s;
  s.Line(0, "Sleep mode");
  s.Line(1, "RESET     ");
  s.Send();
}

void tat71_185DisplaySleepStatus(s32) {
  Screen s;
  s.Line(0, "Sleep variable");
  // Hex without leading zeros: when the bit flipped by tat71_126ActDeactSlpMode is the only one
  // set, the line reads 1000.
  s.Line(2, "%0lX", static_cast<unsigned long>(v_dpw_SleepBitField));
  s.Send();
}

// ---- Versions -------------------------------------------------------------------------------

void tat71_137DisplaySWversionAndPack(s32) {
  Screen s;
  s.Line(0, "Official");
  s.Line(1, "Software");
  s.Line(2, "Version:");
  s.Line(4, "HIGH=%.08lX", static_cast<unsigned long>(v_hm_HighProductSoftwareVersion));
  s.Line(5, "LOW=%.08lX", static_cast<unsigned long>(v_hm_ProductSoftwareVersion));
  s.Send();
}

// ---- Defences raised on purpose, trace buffers to the PC -------------------------------------

void tat71_101GenBlockingDefense(s32) { din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BLOCKING_TEST); }
// This row and the three after it differ only in the buffer number they pass on; none of them
// composes a page.
void tat71_104DumpDSPBuffer(s32) { din3_3SendBlockingBufferToPc(10); }
void tat71_105DumpHWLBuffer(s32) { din3_3SendBlockingBufferToPc(6); }
void tat71_106DumpL1CBuffer(s32) { din3_3SendBlockingBufferToPc(5); }
void tat71_107DumpTraceBuffer(s32) { din3_3SendBlockingBufferToPc(7); }

// ---- Calibration, sleep times ---------------------------------------------------------------

namespace {
// The four values share one type, so swapped arguments compile without a word. The order is total,
// L1, FOI, temperature, which differs from the order in the reset above.
void CalibrationPage(const char* pp_Title, u32 vp_Total, u32 vp_L1, u32 vp_Foi, u32 vp_Temp) {
  Screen s;
  s.Cut(0, pp_Title);
  // The label and eight hex digits fill the 14 characters exactly; a longer label would turn the
  // line into "#".
  s.Line(2, "Totl: %.08lX", static_cast<unsigned long>(vp_Total));
  s.Line(3, "L1  : %.08lX", static_cast<unsigned long>(vp_L1));
  s.Line(4, "FOI : %.08lX", static_cast<unsigned long>(vp_Foi));
  s.Line(5, "Temp: %.08lX", static_cast<unsigned long>(vp_Temp));
  s.Send();
}
// TDMA frames to minutes.
double Minutes(u32 vp_Frames) { return vp_Frames / 60000.0 * 4615.0 / 1000.0; }
// Fills three lines from vp_First on. Minutes takes a frame as 4.615 ms, so 13000 frames show as
// "1.00". The times share one type, so their order matters: slept, requested, awake.
void SleepTimes(Screen& s, u8 vp_First, u32 vp_Slept, u32 vp_Requested, u32 vp_Awake) {
  s.Line(vp_First, "sleep %.2f", Minutes(vp_Slept));
  s.Line(static_cast<u8>(vp_First + 1), "SMReq %.2f", Minutes(vp_Requested));
  s.Line(static_cast<u8>(vp_First + 2), "awake %.2f", Minutes(vp_Awake));
}
}  // namespace

void tat71_144DisplayCalibrationInfo(s32) {
  CalibrationPage("Calibr.-Info  ", v_dpw_NbCalibrationOld, v_dpw_CalibrationL1Old, v_dpw_CalibrationFOIOld,
                  v_dpw_CalibrationTempOld);
}
void tat71_191CalibInfoSinceSwitchedOn(s32) {
  CalibrationPage("Current CAL:  ", v_dpw_NbCalibrationNew, v_dpw_CalibrationL1New, v_dpw_CalibrationFOINew,
                  v_dpw_CalibrationTempNew);
}
void tat71_153DisplaySleepTimeBeforeLastSwitchoff(s32) {
  Screen s;
  s.Cut(0, "Sleeptime     ");
  s.Cut(1, "since SwitchOf");
  // The New set, which tat71_168UpdateVarDebugL1CandDPWS clears.
  SleepTimes(s, 3, v_dpw_SleptTimeNew, v_dpw_SleepTimeRequestNew, v_dpw_WakedUpTimeNew);
  s.Send();
}
void tat71_162DisplaySleepTimeSinceSwitchOn(s32) {
  Screen s;
  s.Cut(0, "Old time      ");
  // The Old set, which that reset leaves alone.
  SleepTimes(s, 2, v_dpw_SleptTimeOld, v_dpw_SleepTimeRequestOld, v_dpw_WakedUpTimeOld);
  s.Send();
}
void tat71_158DisplayTOIcorrection(s32) {
  Screen s;
  s.Cut(0, "L1 Sleep   ");
  // Both counts belong to s_l1s_Dbg, so they too start again from zero after the reset row.
  s.Line(2, "TOI N: %ld", static_cast<long>(s_l1s_Dbg.NbToiN));
  s.Line(3, "TOI P: %ld", static_cast<long>(s_l1s_Dbg.NbToiP));
  s.Send();
}
void tat71_166SleepModeDebug(s32) {
  Screen s;
  s.Cut(0, "Sleep mode");
  s.Cut(1, "Debug:    ");
  s.Line(2, "Dbg 1: %d", v_dpw_Number10sleep);
  s.Line(3, "Dbg 2: %d", v_dpw_AVDDSSONBitField);
  s.Line(4, "Dbg 3: %d", v_dpw_NbCalibrationOld);
  s.Line(5, "Dbg 4: %d", v_dpw_NbCalibrationOld);
  s.Send();
}

// ---- Fixed pages --------------------------------------------------------------------------------

namespace {
// A page of texts from line vp_First (nullptr leaves a line empty); each
// text cut to its line.
void Fixed(u8 vp_First, std::initializer_list<const char*> vp_Lines) {
  Screen s;
  u8 l = vp_First;
  for (const char* t : vp_Lines) {
    if (t != nullptr) s.Cut(l, t);
    ++l;
  }
  s.Send();
}
// Kept as a literal of its own because a hex escape takes in every hex digit that follows: written
// in one piece with "BATTERY" or "FREQ", it would swallow the first letters of the word.
#define SEP "\x11"
constexpr const char* k_ForDebugBattery[] = {"For Cmd set   ", "DEBUG" SEP "BATTERY ", "in ci" SEP "hard.opt"};
// The first text has 16 characters with its separator and relies on Fixed cutting it to "CMD: Set
// SWITC"; through Line it would appear as "#".
constexpr const char* k_SwitchVolt[] = {"CMD: Set SWITCH" SEP, "VOLT" SEP "FREQ" SEP "FTR", "in ci" SEP "hard.opt"};
}  // namespace

void tat71_145BatteryIconInfo(s32) {
  Fixed(1, {"Batt Icon Info", k_ForDebugBattery[0], k_ForDebugBattery[1], k_ForDebugBattery[2]});
}
void tat71_131TogglePCTraceBatDebug(s32) {
  Fixed(0, {"Databattery", "CMD: Set HBAT" SEP, "DEBUG" SEP "WITH" SEP "PC", "DEBUG" SEP "BATTERY", "in ci" SEP "hard.opt"});
}
void tat71_154StartPermLoopTestIRDA(u32 vp_Rate) {
  // Only 9600 is told apart; any other rate shows the 115200 text.
  Fixed(0, {"External      ", "looptest      ", vp_Rate == 9600 ? "9600 bps      " : "115200 bps    ", "not available ",
            "in QUORV2!    "});
}
void tat71_149StartPermLoopTest9600(s32) { tat71_154StartPermLoopTestIRDA(9600); }
void tat71_155StartPermLoopTest115200(s32) { tat71_154StartPermLoopTestIRDA(115200); }
void tat71_152SetZerotoLowBatteryLevel(s32) {
  Fixed(0, {"BVMC Reg value", "Set BVMC      ", "to 00H        ", k_ForDebugBattery[0], k_ForDebugBattery[1],
            k_ForDebugBattery[2]});
}
void tat71_156DisplayTurnonTime(s32) {
  Fixed(0, {"Time ON       ", nullptr, nullptr, k_ForDebugBattery[0], k_ForDebugBattery[1], k_ForDebugBattery[2]});
}
void tat71_160ToggleVoltageFreqSwitch(s32) {
  Fixed(0, {"Voltage/Freq", nullptr, k_SwitchVolt[0], k_SwitchVolt[1], k_SwitchVolt[2]});
}
void tat71_161ToggleVoltageSwitch(s32) {
  Fixed(0, {"Voltage     ", nullptr, k_SwitchVolt[0], k_SwitchVolt[1], k_SwitchVolt[2]});
}
void tat71_129ActDeactiCallFailureCause(s32) {
  Fixed(0, {"Call failed", "mode:      ", nullptr, "COMMAND    ", "NOT        ", "IMPLEMENTED"});
}
void tat71_130ReasonChargeStopping(s32) {
  Fixed(0, {"End of charge", nullptr, k_ForDebugBattery[0], k_ForDebugBattery[1], k_ForDebugBattery[2]});
}
// Saves the setup block unchanged.
void tat71_169TogglePermRegisterBeep(s32) {
  // When the block is missing only the save is skipped; the page below appears either way.
  if (u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP)) hfd2_31SaveBlockNameInRamImage(BLOCK_SETUP, p);
  Fixed(0, {"Permanent     ", "Registration  ", "Beep:         ", nullptr, "NOT YET    ", "IMPLEMENTED"});
}
void tat71_170DisplayBatteryInfo(s32) {
  Fixed(2, {k_ForDebugBattery[0], k_ForDebugBattery[1], k_ForDebugBattery[2]});
}
void tat71_188DisplayTimesInL1Mode(s32) {
  Fixed(0, {"Time in L1", nullptr, k_SwitchVolt[0], k_SwitchVolt[1], k_SwitchVolt[2]});
}
void tat71_193EvacuateSPYtrace(s32) {
  Fixed(0, {"Dump of      ", "SPY trace:   ", nullptr, "CMD: Set SWITCH" SEP, "RTKE" SEP "TRACE  ", "in ci" SEP "hard.opt"});
}

// Rows 162 to 165: their page with the answer code; the parameter is not used.
namespace {
void DspPage(const char* pp_Title, bool vp_Eotd) {
  Screen s;
  s.Cut(0, pp_Title);
  s.Cut(2, "CMD: Set        ");
  if (vp_Eotd) {
    s.Cut(3, "EOTD" SEP "FTR");
    s.Cut(4, "in ci" SEP "hard.opt");
  } else {
    s.Cut(3, "DSP" SEP "MT" SEP "CV11" SEP);
    s.Cut(4, "MIC" SEP "HDW");
    s.Cut(5, "in ci" SEP "hard.opt");
  }
  // The same clearing step as in Send, but the page leaves through the variant that also gives the
  // answer code. Calling Send here too would send it twice.
  tat71_91ClrScreenBuffer(1);
  tat71_79DisplayStringWithCNF(a_mat_DisplayScreen, MAT_PAGE_BYTES);
}
}  // namespace
void tat71_205DSPGeneralPurposeWrite(s32) { DspPage("DSP write     ", false); }
void tat71_206DSPGeneralPurposeRead(s32) { DspPage("DSP read      ", false); }
void tat71_207TriggerEOTD(s32) { DspPage("Trigger EOTD  ", true); }
void tat71_208SCHresync(s32) { DspPage("SCH resync.   ", false); }
#undef SEP

// ---- Version texts ------------------------------------------------------------------------

const char* const a_MAT_FTATestApprovalVersion[4] = {" S/W Version", "FW 01.00", " H/W Version", "HW 1"};

namespace {
// Packed lines into a 105-byte page; a line that would not fit is left out.
class Packed {
 public:
  void Add(const char* pp_Format, ...) __attribute__((format(printf, 2, 3))) {
    char al_Text[MAT_PAGE_BYTES];
    va_list vl_Args;
    va_start(vl_Args, pp_Format);
    const int n = std::vsnprintf(al_Text, sizeof al_Text, pp_Format, vl_Args);
    va_end(vl_Args);
    // vsnprintf returns the full length even when it had to cut, so a text too long for al_Text is
    // refused here as well. With 90 bytes used, 14 characters and the NUL just fit and 15 do not.
    // A shorter line added later may still go in.
    if (n < 0 || v_Length + n + 1 > MAT_PAGE_BYTES) return;
    // The NUL is copied and counted too, as it is what separates one line from the next.
    std::memcpy(a_Text + v_Length, al_Text, static_cast<size_t>(n) + 1);
    v_Length = static_cast<u16>(v_Length + n + 1);
  }
  // Starts zeroed, so a page sent at its full 105 bytes ends in NULs after the last line.
  char a_Text[MAT_PAGE_BYTES] = {};
  u16 v_Length = 0;
};
// The production section's hardware versions (9 characters each).
void HwVersions(char (&rp_First)[10], char (&rp_Second)[10]) {
  // Set empty first, so that both texts are valid strings when the section cannot be read. The
  // array references keep sizeof at 10; plain pointers would give the size of a pointer.
  rp_First[0] = rp_Second[0] = 0;
  if (const u8* p = hfd2_81ReadSlaveHWVersion()) {
    // The two fields of 9 characters stand side by side, so the precision is what stops the first
    // text from running into the second. The section must offer 18 readable bytes.
    std::snprintf(rp_First, sizeof rp_First, "%.*s", 9, reinterpret_cast<const char*>(p));
    std::snprintf(rp_Second, sizeof rp_Second, "%.*s", 9, reinterpret_cast<const char*>(p + 9));
  }
}
}  // namespace

void tat71_33DisplayDevelopSWV(s32) {
  char al_Hw1[10], al_Hw2[10];
  HwVersions(al_Hw1, al_Hw2);
  Packed p;
  p.Add(" HW: %s", al_Hw1);
  p.Add(" SW:%s", a_MAT_Version[1]);
  p.Add(" %s", a_MAT_Version[2]);
  p.Add(" %s", a_MAT_Version[3]);
  p.Add(" %s", a_MAT_Version[4]);
  p.Add(" DSP F/W : %d", GetDSPFWMVersion());
  // A nonzero answer shows as O, zero as X. This line is added last, so long version texts above
  // can use up its room.
  p.Add(" Rad:%c Bat:%c", hfd2_80IsCalSectionDefaultValue(3) ? 'O' : 'X', hfd2_80IsCalSectionDefaultValue(4) ? 'O' : 'X');
  // Sends the full page, unlike the other version pages, which send only the length in use.
  tat71_86DisplayString(p.a_Text, MAT_PAGE_BYTES);
}
void tat71_97DisplayFTATestApprovalVersion(s32) {
  Packed p;
  for (const char* t : a_MAT_FTATestApprovalVersion) p.Add(" %s", t);
  tat71_86DisplayString(p.a_Text, p.v_Length);
}
void tat71_98DisplayDevelopHWV(s32) {
  char al_Hw1[10], al_Hw2[10];
  HwVersions(al_Hw1, al_Hw2);
  Packed p;
  p.Add(" H/W Version");
  p.Add(" %s", al_Hw1);
  p.Add(" %s", al_Hw2);
  tat71_86DisplayString(p.a_Text, p.v_Length);
}
void tat71_100DisplayHWV(s32) {
  Packed p;
  // Entries 2 and 3 of the table are the hardware title and revision; 0 and 1 are the software
  // pair.
  p.Add(" %s", a_MAT_FTATestApprovalVersion[2]);
  p.Add(" %s", a_MAT_FTATestApprovalVersion[3]);
  tat71_86DisplayString(p.a_Text, p.v_Length);
}

// ---- Crash records ------------------------------------------------------------------------

// 1: the count and the three newest records; 2: the count cleared; 3 the
// words saved at the top of RAM.
void tat71_99DisplayStack(u8 vp_Mode) {
  Screen s;
  if (vp_Mode == 1) {
    u32 al_Words[DIN_CRASH_RECORD_WORDS];
    u32 vl_Count = 0;
    // Record 0 is read only for the count; the records themselves are numbered from 1.
    din0_ReadCrashRecord(0, al_Words, &vl_Count);
    // A count of all ones or above the maximum is taken as no records, so the loop below never
    // starts from a wild number.
    if (vl_Count == 0xFFFFFFFFu || vl_Count > DIN_CRASH_MAX_RECORDS) vl_Count = 0;
    s.Line(0, "Error %02u/99", static_cast<unsigned>(vl_Count));
    u8 l = 1;
    // Newest first: a count of 5 shows records 5, 4 and 3. Three records of two lines plus the
    // title fill all seven lines, so the page has no room for a fourth.
    for (u32 i = vl_Count; i > 0 && vl_Count - i < 3; --i) {
      if (!din0_ReadCrashRecord(i, al_Words, &vl_Count)) break;
      // All ones in this word marks a watchdog record; any other value is shown as it is.
      if (al_Words[2] == 0xFFFFFFFFu)
        s.Line(l++, "%02u: watchdog", static_cast<unsigned>(i));
      else
        s.Line(l++, "%02u: 0x%08X", static_cast<unsigned>(i), static_cast<unsigned>(al_Words[2]));
      // The numbers come from bits 8 to 15, 16 to 23, 24 to 31 and 0 to 7 of word 1 and the top
      // byte of word 0, in decimal. With two digits each the line is exactly 14 characters; one
      // byte of 100 or more would turn it into "#".
      s.Line(l++, "%02u/%02u/%02u %02u:%02u", al_Words[1] >> 8 & 0xFF, al_Words[1] >> 16 & 0xFF,
             al_Words[1] >> 24 & 0xFF, al_Words[1] & 0xFF, al_Words[0] >> 24 & 0xFF);
    }
  } else if (vp_Mode == 2) {
    static constexpr u8 k_Zero[4] = {};
    // Only two bytes are written, so the record contents further on are not touched by this call.
    dfd0_1WriteDataFlash(DIN_FLASH_CRASH_RECORDS, k_Zero, 2);
    s.Cut(0, "Reset the number of error");
  } else if (vp_Mode == 3) {
    // Big-endian words of the bus (0 where nothing answers).
    auto Word = [](u32 a) -> unsigned {
      // All four bytes are checked before either half is read. The half at the lower address is
      // the upper one: 0x1234 followed by 0x5678 gives 0x12345678.
      if (!hostbus_Mapped(a, a + 3)) return 0;
      return static_cast<unsigned>(hostbus_Read16(a)) << 16 | hostbus_Read16(a + 2);
    };
    s.Line(0, "SYS:0x%08X", Word(RAM_TOP_SYS));
    s.Line(1, "FIQ:0x%08X", Word(RAM_TOP_FIQ));
    s.Line(2, "TSK:0x%08X", Word(RAM_TOP_TASK));
  }
  // Reached in every mode, so a mode other than 1 to 3 sends an empty page.
  s.Send();
}
