// General Defense core: protected RAM, the ring of blocking codes, the log
// of reports and the hand-over to the installed treatment.
#include "din3gd.h"

// ---- Protected RAM ------------------------------------------------------
DIN_PROTECTED_RAM u8 v_din_RamDumpOn;
DIN_PROTECTED_RAM u8 ErrorInfoBufIndex;
DIN_PROTECTED_RAM bool ErrorInfoBuffer_full;
DIN_PROTECTED_RAM u16 v_dbg_Regs_GPIO;
DIN_PROTECTED_RAM u16 v_din_Rtk_MemoryLengthRequired;
DIN_PROTECTED_RAM u16 usMsgSeq;
DIN_PROTECTED_RAM u32 v_master_BD;
DIN_PROTECTED_RAM u32 v_din_ErrorCode;
DIN_PROTECTED_RAM t_BufferAlreadySavedFlags v_din_BlockingTraceAlreadySaved;
DIN_PROTECTED_RAM u32 v_din_RtkPoolErrorInfo;
DIN_PROTECTED_RAM u32 v_din_FctProgCtrInfo;
DIN_PROTECTED_RAM u32 v_din_LnkProgCtrInfo;
DIN_PROTECTED_RAM u32 din3ErrorCode;
DIN_PROTECTED_RAM u32 ErrorInfoBuf[DIN_ERROR_RING];
DIN_PROTECTED_RAM u32 v_din_IllegalExceptionInfo;
DIN_PROTECTED_RAM u32 v_hee_end_ptr;
DIN_PROTECTED_RAM u8 v_din_NbGeneralDefense;
DIN_PROTECTED_RAM u8 s_din_InitStatus[4];

u8 v_HistoryMsgIdx;
u32 v_HistoryFrame[DIN_HISTORY];
u32 v_HistoryTxRx[DIN_HISTORY];
u32 v_HistoryTypeLen[DIN_HISTORY];
u32 v_HistoryMsgPtr[DIN_HISTORY];
u8 v_din_FrameChecksum;

// Lies outside the ranges that din3_ClearProtectedRam wipes, so clearing them does not uninstall
// the treatment.
DIN_NOINIT_RAM t_din3_Treatment p_din3_Treatment;

extern "C" {
// The linker supplies these bounds for a section with an identifier-like name. Being weak, they
// are null instead of a link error when nothing is placed in the section.
extern u8 __start_fw_protected[] __attribute__((weak));
extern u8 __stop_fw_protected[] __attribute__((weak));
extern u8 __start_fw_secret[] __attribute__((weak));
extern u8 __stop_fw_secret[] __attribute__((weak));
}

namespace {

void ClearRange(u8* pp_Low, u8* pp_High) {
  if (!pp_Low || !pp_High) return;
  // The volatile pointer keeps the compiler from dropping the writes. pp_High itself is not
  // cleared.
  for (volatile u8* p = pp_Low; p < pp_High; ++p) *p = 0;
}

// Reports seen since the process started: kept across restarts.
DIN_NOINIT_RAM t_din_GdReport ga_din_GdLog[DIN_GD_LOG_SIZE];
DIN_NOINIT_RAM u32 gv_din_GdCount;

void LogReport(u8 vp_Level, u32 vp_Code) {
  // The count keeps growing and only its remainder picks the slot, so the 65th report overwrites
  // the first.
  ga_din_GdLog[gv_din_GdCount % DIN_GD_LOG_SIZE] = {vp_Level, vp_Code};
  ++gv_din_GdCount;
}

}  // namespace

const void* din3_ProtectedRamStart() { return __start_fw_protected; }

// Also empties the ring of blocking codes and its full flag, so it accepts codes again. The report
// log stays.
void din3_ClearProtectedRam() {
  ClearRange(__start_fw_protected, __stop_fw_protected);
  ClearRange(__start_fw_secret, __stop_fw_secret);
}

bool din3_IsSecret(const void* pp_Address) {
  const u8* p = static_cast<const u8*>(pp_Address);
  return __start_fw_secret && p >= __start_fw_secret && p < __stop_fw_secret;
}

void din3_0GeneralDefense(u8 vp_Level, u32 vp_Code) {
  LogReport(vp_Level, vp_Code);
  // The ring stops once full and so keeps the first ten blocking codes. Later ones reach only the
  // log and din3ErrorCode.
  if (vp_Level == DIN_GD_BLOCKING && !ErrorInfoBuffer_full) {
    // The remainder keeps the write inside the ring whatever value the retained index holds.
    ErrorInfoBuf[ErrorInfoBufIndex % DIN_ERROR_RING] = vp_Code;
    if (++ErrorInfoBufIndex >= DIN_ERROR_RING) {
      ErrorInfoBufIndex = 0;
      ErrorInfoBuffer_full = true;
    }
  }
  din3ErrorCode = vp_Code;
  // Comes last because a treatment may stop the system, and by then the report is fully recorded.
  if (p_din3_Treatment) p_din3_Treatment(vp_Level, vp_Code);
}

void din4_1RtkException(u8 vp_ErrorType, u32 vp_RtkErrorStatus) {
  // Status 0x12003456 becomes code 0x22341256. Bits 16 to 23 are dropped.
  din3_0GeneralDefense(vp_ErrorType == 1 ? DIN_GD_BLOCKING : DIN_GD_NON_BLOCKING,
                       din4_RtkCode(vp_RtkErrorStatus));
}

u32 din3_GdReportCount() { return gv_din_GdCount; }

t_din_GdReport din3_GdReport(u32 vp_Index) {
  // After 70 reports the oldest kept is number 6, so index 0 reads slot 6, index 63 reads slot 5
  // (69 % 64) and index 64 returns {0, 0}.
  u32 vl_First = gv_din_GdCount > DIN_GD_LOG_SIZE ? gv_din_GdCount - DIN_GD_LOG_SIZE : 0;
  u32 vl_At = vl_First + vp_Index;
  if (vl_At >= gv_din_GdCount) return {0, 0};
  return ga_din_GdLog[vl_At % DIN_GD_LOG_SIZE];
}

// The entries stay in memory but can no longer be read, since din3_GdReport checks against the
// count.
void din3_GdClearReports() { gv_din_GdCount = 0; }
