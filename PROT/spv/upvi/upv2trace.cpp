// Supervisor trace: one-line records of the data and MMS modules with a
// per-family counter, to the trace output, to a RAM ring kept for memory
// dumps and to the master processor.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "mms.h"
#include "trace.h"
#include "upvi.h"

// Builds trace records in one shared work buffer and passes them to the trace output, the RAM ring
// and the master processor. The argument text is formatted into the upper area and the prefix into
// the lower one, then the two are joined in place before anything is sent. Both record builders
// hold the RTK region throughout, because the buffer, the counters and the ring position are
// shared. upv2_5InitUpvTrace has to run first: the guard bytes it writes are checked for every
// record built, and a mismatch raises a blocking defense.
u16 v_upv_ModuleId;
char a_upv_FileName[UPV_FILE_NAME];
u32 v_upv_LineNumber;
u32 logCount, WNETlogCount, MMSlogCount, MMSPCIlogCount, MMSMEDIAlogCount, MMSSMlogCount, MMSNETlogCount;
u8 gv_UpvBuffer[UPV_TRACE_WORK];
u8 gv_UpvRamBuf[UPV_RAM_BUF];
u32 numberOfRamBuf;
u32 gv_BufPointer[2];
u8 statusFlag, standardFlag;
u8 a_Mms_ModuleFilter[UPV_MODULE_FILTER];
u8 gv_ModuleFilterSize;
char ga_TraceToMaster[UPV_TRACE_MASTER];

namespace {

enum : u32 {
  GD_SHORT_TEXT = 0x66020101, GD_TEXT_MMS = 0x66020200, GD_TEXT_OTHER = 0x66020207, GD_WORK_GUARD = 0x66020600,
  GD_RAM_GUARD = 0x66020700,
};
// The ring data starts at offset 16, behind the size, the write position and a guard.
constexpr u32 GUARD = 8, TEXT_MAX = UPV_TRACE_TEXT - 2, RAM_DATA_AT = 4 + 4 + GUARD;
constexpr u8 GUARD_BYTE = 'U', LF = 10, CR = 13;

u8* Line() { return gv_UpvBuffer + GUARD; }
char* Text() { return reinterpret_cast<char*>(gv_UpvBuffer + GUARD + UPV_TRACE_TEXT); }
u8* RamData() { return gv_UpvRamBuf + RAM_DATA_AT; }

struct t_Family {
  u8 v_Module;
  const char* p_Prefix;
  u32* p_Counter;
};
const t_Family ka_Families[] = {
    {UPV_TRACE_WNET, "<%d WNET-%lu> %s #%d ", &WNETlogCount},
    {UPV_TRACE_MMS, "<%d MMS-%lu> %s #%d ", &MMSlogCount},
    {UPV_TRACE_MMSPCI, "<%d PCI-%lu> %s #%d ", &MMSPCIlogCount},
    {UPV_TRACE_MMSMEDIA, "<%d MEDIA-%lu> %s #%d ", &MMSMEDIAlogCount},
    {UPV_TRACE_MMSSM, "<%d SM-%lu> %s #%d ", &MMSSMlogCount},
    {UPV_TRACE_MMSNET, "<%d MNET-%lu> %s #%d ", &MMSNETlogCount},
};
const t_Family k_Others = {0, "<%d %lu> %s #%d ", &logCount};

const t_Family& FamilyOf(u8 vp_Module) {
  for (const t_Family& f : ka_Families)
    if (f.v_Module == vp_Module) return f;
  return k_Others;
}

bool MmsFamily(u8 vp_Module) {
  return vp_Module == UPV_TRACE_MMS || vp_Module == UPV_TRACE_MMSPCI || vp_Module == UPV_TRACE_MMSMEDIA ||
         vp_Module == UPV_TRACE_MMSSM || vp_Module == UPV_TRACE_MMSNET;
}

// The size is clamped to the array, so a larger gv_ModuleFilterSize cannot lead the search past
// its end; size 0 filters nothing.
bool Filtered(u8 vp_Module) {
  const u8 n = std::min<u8>(gv_ModuleFilterSize, UPV_MODULE_FILTER);
  return std::find(a_Mms_ModuleFilter, a_Mms_ModuleFilter + n, vp_Module) != a_Mms_ModuleFilter + n;
}

// The argument text into its area, cut (level 2) when it reaches 1279
// characters; returns its length.
u32 FormatText(const char* pp_Format, va_list vp_Args, u32 vp_Report) {
  const int n = std::vsnprintf(Text(), UPV_TRACE_TEXT, pp_Format, vp_Args);
  // A formatting error gives an empty text, and the record still goes out with its prefix.
  if (n < 0) {
    Text()[0] = 0;
    return 0;
  }
  if (static_cast<u32>(n) > TEXT_MAX) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Report);
    Text()[TEXT_MAX] = 0;
    return TEXT_MAX;
  }
  return static_cast<u32>(n);
}

// The prefix of vp_Prefix bytes in the line, then the text after it.
u32 Join(u32 vp_Prefix, u32 vp_Text) {
  // A long prefix and text together reach into the text area, so source and target may overlap and
  // memmove is required. The extra byte is the terminator.
  std::memmove(Line() + vp_Prefix, Text(), vp_Text + 1);
  return vp_Prefix + vp_Text;
}

void Output(u16 vp_Module, u32 vp_Length) {
  tra1_2TraceApplOutput(static_cast<u8>(vp_Module), 0, 255, nullptr, static_cast<s16>(vp_Length), Line());
}

bool GuardOk(const u8* pp_At) {
  return std::all_of(pp_At, pp_At + GUARD, [](u8 b) { return b == GUARD_BYTE; });
}

// Leaves the region on each return path, including the early returns for filtered or disabled
// records.
struct t_Region {
  t_Region() { RtkEnterRegion(); }
  ~t_Region() { RtkLeaveRegion(); }
};

}  // namespace

void upv2_5InitUpvTrace() {
  std::memset(gv_UpvBuffer, GUARD_BYTE, GUARD);
  std::memset(gv_UpvBuffer + UPV_TRACE_WORK - GUARD, GUARD_BYTE, GUARD);
  rtk_PutBe32(gv_UpvRamBuf, UPV_RAM_DATA);
  rtk_PutBe32(gv_UpvRamBuf + 4, 0);
  std::memset(gv_UpvRamBuf + 8, GUARD_BYTE, GUARD);
  std::memset(gv_UpvRamBuf + UPV_RAM_BUF - GUARD, GUARD_BYTE, GUARD);
}

void upv2_6CheckUpvBuffer() {
  if (!GuardOk(gv_UpvBuffer) || !GuardOk(gv_UpvBuffer + UPV_TRACE_WORK - GUARD))
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_WORK_GUARD);
}

void upv2_7CheckRamTraceBuffer() {
  if (!GuardOk(gv_UpvRamBuf + 8) || !GuardOk(gv_UpvRamBuf + UPV_RAM_BUF - GUARD))
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RAM_GUARD);
}

// Appends the line in the work buffer to the ring, so the caller must hold the region and have
// joined the record already.
void ramdump_Trace(u32 vp_Length) {
  const u8* l = Line();
  u8* d = RamData();
  // A record whose CR filled the last data byte left the position equal to UPV_RAM_DATA; writing
  // then restarts at 0.
  u32 i = numberOfRamBuf < UPV_RAM_DATA ? numberOfRamBuf : 0;
  for (u32 k = 0; k < vp_Length; ++k) {
    // The first pointer marks the start of the newest record. The second follows it while
    // statusFlag is 0; otherwise it moves only when standardFlag is 1, and that request is used up
    // by one record.
    if (k == 0) {
      gv_BufPointer[0] = i;
      if (statusFlag == 0) {
        gv_BufPointer[1] = i;
      } else if (standardFlag == 1) {
        gv_BufPointer[1] = i;
        standardFlag = 0;
      }
    }
    d[i++] = l[k];
    if (i >= UPV_RAM_DATA) {
      i = 0;
      statusFlag = 0;
    }
  }
  // With a single byte left the LF CR pair would be split, so it goes to offsets 0 and 1 and the
  // last byte keeps its old content.
  if (i >= UPV_RAM_DATA - 1) {
    d[0] = LF;
    d[1] = CR;
    i = 2;
  } else {
    d[i++] = LF;
    d[i++] = CR;
  }
  numberOfRamBuf = i;
  // The position is also stored inside the buffer, so a memory dump shows where the newest data
  // ends.
  rtk_PutBe32(gv_UpvRamBuf + 4, i);
}

void upv2_1SpvTrace(u16 vp_Module, const char* pp_File, u32 vp_Line, const char* pp_Format, ...) {
  const t_Region sl_Region;
  const u8 vl_Module = static_cast<u8>(vp_Module);
  // Only MMS modules can be filtered. Returning before the counter is touched means a filtered
  // record leaves no gap in the numbering.
  if (MmsFamily(vl_Module) && Filtered(vl_Module)) return;
  v_upv_ModuleId = vp_Module;
  std::memset(a_upv_FileName, 0, sizeof a_upv_FileName);
  // One byte less than the array is copied after the clearing, so a long name is cut but stays
  // terminated; a null name prints as empty.
  if (pp_File != nullptr) std::strncpy(a_upv_FileName, pp_File, sizeof a_upv_FileName - 1);
  v_upv_LineNumber = vp_Line;
  const t_Family& f = FamilyOf(vl_Module);
  va_list vl_Args;
  va_start(vl_Args, pp_Format);
  const u32 vl_Text =
      FormatText(pp_Format, vl_Args, MmsFamily(vl_Module) || vl_Module == UPV_TRACE_WNET ? GD_TEXT_MMS : GD_TEXT_OTHER);
  va_end(vl_Args);
  const int p = std::snprintf(reinterpret_cast<char*>(Line()), UPV_TRACE_TEXT, f.p_Prefix, vl_Module,
                              static_cast<unsigned long>(*f.p_Counter), a_upv_FileName,
                              static_cast<int>(v_upv_LineNumber));
  // Counted after printing, so the first record carries the start value, and counted even when the
  // trace output is disabled.
  ++*f.p_Counter;
  upv2_6CheckUpvBuffer();
  // snprintf returns the length it wanted, not the length it wrote, hence the cap before it is
  // used as an offset.
  const u32 vl_Length = Join(p > 0 ? std::min<u32>(static_cast<u32>(p), TEXT_MAX) : 0, vl_Text);
  if (IsTraceEnable()) Output(vp_Module, vl_Length);
  // WNET records only have the ring checked; they are not stored in it. MMSMEDIA and the other
  // modules skip both the ring and the master.
  if (vl_Module == UPV_TRACE_WNET) {
    upv2_7CheckRamTraceBuffer();
  } else if (MmsFamily(vl_Module) && vl_Module != UPV_TRACE_MMSMEDIA) {
    ramdump_Trace(vl_Length);
    upv2_7CheckRamTraceBuffer();
    if (gb_TraceToMaster == 1) {
      // Joining may have overwritten the text area, so the text is taken from the tail of the
      // joined line.
      const char* t = reinterpret_cast<const char*>(Line()) + (vl_Length - vl_Text);
      const int m = std::snprintf(ga_TraceToMaster, sizeof ga_TraceToMaster, "%s #%d : %s", a_upv_FileName,
                                  static_cast<int>(v_upv_LineNumber), t);
      if (m > 0) mms18_208S2M_Trace(static_cast<u16>(std::min<int>(m, sizeof ga_TraceToMaster - 1)), ga_TraceToMaster);
    }
  }
}

void upv2_1SpvTrace2(u16 vp_Module, const char* pp_Format, ...) {
  const t_Region sl_Region;
  const bool vl_On = IsTraceEnable() != 0;
  // With the trace disabled only MMSPCI records continue, and they reach the ring alone.
  if (!vl_On && static_cast<u8>(vp_Module) != UPV_TRACE_MMSPCI) return;
  va_list vl_Args;
  va_start(vl_Args, pp_Format);
  const u32 vl_Text = FormatText(pp_Format, vl_Args, GD_SHORT_TEXT);
  va_end(vl_Args);
  const int p = std::snprintf(reinterpret_cast<char*>(Line()), UPV_TRACE_TEXT, "<0x%x> ", vp_Module);
  upv2_6CheckUpvBuffer();
  // No cap is needed here: the longest prefix, "<0xffff> ", has 9 characters.
  const u32 vl_Length = Join(p > 0 ? static_cast<u32>(p) : 0, vl_Text);
  if (vl_On) Output(vp_Module, vl_Length);
  ramdump_Trace(vl_Length);
  upv2_7CheckRamTraceBuffer();
}

void DumpingBuffer(u16 vp_Module, const u8* pp_Buffer, u32 vp_Length) {
  if (!IsTraceEnable() || pp_Buffer == nullptr || vp_Length == 0) return;
  // Sends the buffer in pieces straight from the caller's memory, without the shared buffer or the
  // region. One piece plus 3 bytes gives two calls, the second with length 3.
  for (u32 k = 0; k < vp_Length; k += UPV_TRACE_PIECE)
    tra1_2TraceApplOutput(static_cast<u8>(vp_Module), 0, 255, nullptr,
                          static_cast<s16>(std::min<u32>(UPV_TRACE_PIECE, vp_Length - k)),
                          const_cast<u8*>(pp_Buffer + k));
}
