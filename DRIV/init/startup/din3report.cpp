// General Defense's treatment of a report: non-blocking trace, blocking stop
// with crash dump, diagnostic areas in data flash, fatal cause to the
// master, switch-off.
#include "din3report.h"

#include "din0crash.h"
#include "din1int.h"
#include "din4sys.h"
#include "din5reg.h"
#include "din6cpu.h"
#include "dsp.h"
#include "sl3.h"
#include "tipc.h"
#include "trace.h"
#include "dfd.h"
#include "hfda.h"
#include "kid.h"
#include "rtke.h"

namespace {

// Carries out what a report demands. din3_TreatReport turns a non-blocking one into a trace
// message and returns; a blocking one goes to BlockingReport, which stops the hardware, sends
// frames on UART1, notes the code for the crash record, saves trace and history to flash, and then
// either switches off or starts the RAM dump. din3_BuildFrame makes the frames for both UARTs.
// This counter is nonzero while a blocking report runs and keeps a second one from starting inside
// it.
u8 gv_din_BlockingDepth;

// Running checksum of the dump frame being sent.
void PutUart1(u8 vp_Byte) { UART1_putc(vp_Byte); }

void SendFrame(u16 vp_Operation, const u8* pp_Body, u16 vp_Length) {
  // Room for a 96-byte body. A longer one makes din3_BuildFrame return 0, so nothing is sent
  // although the sequence number still advances.
  u8 al_Frame[5 + 8 + 96];
  u32 vl_Size =
      din3_BuildFrame(2, kidTra01_GetMsgSeq(), vp_Operation, pp_Body, vp_Length, al_Frame, sizeof al_Frame);
  for (u32 i = 0; i < vl_Size; ++i) PutUart1(al_Frame[i]);
  usMsgSeq = static_cast<u16>(usMsgSeq + 1);
}

void AppendDspTrace(u16 vp_Word) {
  u16* pl_End = v_dsp_PhysicalTrace + DSP_TRACE_WORDS;
  // A pointer that is null, outside the buffer or at its end starts again at the first word.
  if (!p_TRA_BuffPtr || p_TRA_BuffPtr < v_dsp_PhysicalTrace || p_TRA_BuffPtr >= pl_End)
    p_TRA_BuffPtr = v_dsp_PhysicalTrace;
  *p_TRA_BuffPtr++ = vp_Word;
}

// Four fixed words show where writing stopped in the wrapped buffer.
void AppendEndMarkers() {
  AppendDspTrace(0xAAAA);
  AppendDspTrace(0xBBBB);
  AppendDspTrace(0xCCCC);
  AppendDspTrace(0xDDDD);
}

// Step 1 and 15 of a blocking report.
void QuiesceHardware() {
  din5_Wr8(DIN_REG_ICU_LEVEL, 7);
  din2_11DisableInterrupt(0xFFFF);
  din5_Wr16(DIN_REG_ICU_PENDING_CLEAR, 0);
  for (u32 u = 0; u < 8; ++u) {
    // Eight register blocks 0x10 apart, from 0xFFFF8200 to 0xFFFF8270, get the same three writes.
    u32 vl_Base = 0xFFFF8200u + 0x10u * u;
    din5_Wr16(vl_Base + 2, 0x0100);
    din5_Wr16(vl_Base + 8, 0);
    din5_Wr16(vl_Base + 10, 0);
  }
  din5_Wr16(DIN_REG_GPIO, static_cast<u16>(din5_Rd16(DIN_REG_GPIO) & ~(1u << 12)));
  din5_Wr8(0xFFFF891F, 0);  // timer unit 0 channels and their interrupts
  din5_Wr16(0xFFFF8902, 0);
  din5_Wr16(0xFFFF8702, 0);
  din5_Wr8(0xFFFF870B, 0xFF);
}

// Codes that suppress the RAM dump even when the stored flag asks for it. The ranges include both
// ends and differ slightly: 0x410249B5 is not listed, 0xF30249B5 is.
bool IsRamDumpCleared(u32 vp_Code) {
  return (vp_Code >= 0x410249A9u && vp_Code <= 0x410249B4u) || vp_Code == 0x410249B6u ||
         (vp_Code >= 0xF30249A9u && vp_Code <= 0xF30249B5u) ||
         (vp_Code >= 0xBC0801A9u && vp_Code <= 0xBC0801BFu) || vp_Code == 0x8A0005B6u ||
         vp_Code == 0x98010800u;
}

// Reports from these modules also leave their code in the DSP trace, so it is saved with the trace
// buffer.
bool IsDspModule(u8 vp_Module) {
  switch (vp_Module) {
    case 0x13: case 0x19: case 0x1B: case 0x35: case 0x36: case 0x37: case 0x3B: case 0x57:
      return true;
    default:
      return false;
  }
}

// vp_Units counts 16-bit words: 0x2000 units are 16 KB, written 256 at a time as big-endian pairs.
void WriteArea(u32 vp_Address, const u16* pp_Words, u32 vp_Units) {
  u8 al_Chunk[512];
  for (u32 vl_Done = 0; vl_Done < vp_Units;) {
    u32 vl_Now = vp_Units - vl_Done < 256 ? vp_Units - vl_Done : 256;
    for (u32 i = 0; i < vl_Now; ++i) rtk_PutBe16(al_Chunk + 2 * i, pp_Words[vl_Done + i]);
    dfd0_1WriteDataFlash(vp_Address + 2 * vl_Done, al_Chunk, vl_Now);
    vl_Done += vl_Now;
  }
}

// Step 16: the diagnostic areas (each erase sector is erased before use).
void SaveDiagnosticAreas() {
  dfd0_4StartAndCheckEraseBlock(DIN_FLASH_DSP_AREA);
  dfd0_4StartAndCheckEraseBlock(DIN_FLASH_L1_AREA);
  // Both parts of the trace must be in flash before the firmware dump, because the DSP area is
  // then written from the same buffer.
  WriteArea(DIN_FLASH_HW_AREA, v_dsp_PhysicalTrace, 0x2000);
  WriteArea(DIN_FLASH_L1_AREA, v_dsp_PhysicalTrace + 0x2000, 0x4000);
  DSP7_11DumpFirmwareToRam();
  WriteArea(DIN_FLASH_DSP_AREA, v_dsp_PhysicalTrace, 0x4800);
  // One flag per area, 0x08 for DSP, 0x40 for L1 and 0x80 for HW; din3_3SendBlockingBufferToPc
  // clears each after sending that area.
  v_din_BlockingTraceAlreadySaved.a_Flags[0] |= 0x08 | 0x40 | 0x80;
  // No erase is requested, as the sectors were erased at the top. IsSaveHistory then stops the
  // crash save from erasing and rewriting this history.
  din0_SaveMessageHistory(false);
  IsSaveHistory = 1;
}

void SwitchOff() { din2_31SetPMUWithPollingI2C(3, 1); }

void SendToMaster(u32 vp_Code) {
  if (v_master_BD == 0) dpram_send_BDCause(vp_Code);
}

void BlockingReport(u32 vp_Code) {
  u8 vl_Module = static_cast<u8>(vp_Code >> 24);
  QuiesceHardware();
  UART2_00Init(UART, 1, 0, &kKidTraceUart_8N1);
  UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, 3);
  if (IsDspModule(vl_Module)) {
    if (vp_Code == 0x19000330u) {
      AppendDspTrace(0);
      AppendDspTrace(0);
    }
    // Code 0x13051234 is logged as 0xBE05, 0x0013, 0x0005, 0x1234, followed by the DSP firmware
    // version.
    AppendDspTrace(0xBE05);
    AppendDspTrace(vl_Module);
    AppendDspTrace(static_cast<u16>(vp_Code >> 16 & 0xFF));
    AppendDspTrace(static_cast<u16>(vp_Code));
    AppendDspTrace(v_dsp_fwm_version);
  }
  AppendEndMarkers();
  sl303_03SetEndBufferFlag();
  // Written before the slow trace output, and again before the flash work below.
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
  for (int i = 0; i < 3; ++i) sendSeperator(TRA_START_ERROR_FRAME);
  kidTra07_EmergencyFlush();
  for (int i = 0; i < 3; ++i) sendSeperator(DIN_SEPARATOR_END);
  // Codes 0x3D010000 to 0x3D0100FF also send the stored exception record.
  if ((vp_Code & 0xFFFFFF00u) == 0x3D010000u) sendIllegalException();
  sendSeperator(DIN_SEPARATOR_END);
  u8 vl_Low = static_cast<u8>(vp_Code);
  bool vl_Kernel = vl_Module == 0x22;
  // For module 0x22 these codes send one program counter; 0x53 and 0x56 send the link counter as
  // well.
  if (vl_Kernel && (vl_Low == 0x52 || vl_Low == 0x54 || vl_Low == 0x55 || vl_Low == 0x57))
    sendProgCounter(s_Rtk_StoreProgCounter.FctProgCounter, TRA_PROG_CNT_SEND_TO_PC);
  if (vl_Kernel && (vl_Low == 0x53 || vl_Low == 0x56)) {
    sendProgCounter(s_Rtk_StoreProgCounter.FctProgCounter, TRA_PROG_CNT_SEND_TO_PC);
    sendProgCounter(s_Rtk_StoreProgCounter.LnkProgCounter, TRA_LNK_CNT_SEND_TO_PC);
  }
  sendSeperator(DIN_SEPARATOR_END);
  t_CodeAll sl_Record = {DIN_GD_BLOCKING, 0, vp_Code};
  sendError(&sl_Record);
  v_din_ErrorCode = vp_Code;
  // Wider than the two tests above: it holds for any low byte with bits 4 and 6 set, so 0x50 and
  // 0x72 pass too.
  if (vl_Kernel && (vl_Low & 0x50) == 0x50) {
    v_din_FctProgCtrInfo = s_Rtk_StoreProgCounter.FctProgCounter;
    v_din_LnkProgCtrInfo = s_Rtk_StoreProgCounter.LnkProgCounter;
    v_din_Rtk_MemoryLengthRequired = static_cast<u16>(v_Rtk_MemoryLengthRequired);
    v_din_RtkPoolErrorInfo = din4_PoolErrorMask();
  }
  sendSeperator(DIN_SEPARATOR_LAST);

  const u8* pl_Flag = hfd2_30ReadBlockNameInRamImage(0x0F7B);
  // A missing block or a zero first byte means no RAM dump.
  bool vl_RamDump = pl_Flag && *pl_Flag;
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
  RtkEnterRegion();
  // Flag and code belong together: without the flag, din0_SaveCrashRecord would replace word 2
  // with the watchdog code.
  ErrorbyMacro = 1;
  din0_CrashRecordUnderConstruction()[2] = vp_Code;
  // Order matters: the list can cancel the stored flag, but the two tests after it can still force
  // a dump.
  if (IsRamDumpCleared(vp_Code)) vl_RamDump = false;
  if (vp_Code == DIN_GD_RAMDUMP_CODE && v_din_RamDumpOn) vl_RamDump = true;
  if (vp_Code == 0x3C000944u) vl_RamDump = true;

  // Repeated because UART1 was set up and the trace flushed since the first call. The end markers
  // are renewed for the same reason, just before the buffer is saved.
  QuiesceHardware();
  AppendEndMarkers();
  SaveDiagnosticAreas();
  if (!vl_RamDump) {
    SendToMaster(vp_Code);
    SwitchOff();
  } else {
    // The session informs the master and switches off by itself, so the two calls of the other
    // branch are not needed here.
    din3_RamDumpSession(vp_Code);
  }
  // The switch-off did not take effect. With the kernel running, activity
  // stays stopped, nothing reloads the watchdog, and its reset saves the
  // crash record; during start-up the report returns to its caller.
  if (v_din_KernelRunning) din6_Halt();
}

}  // namespace

// Builds 0xAA, type, length, then the message (length again, 0x003B, receiver, operation, body)
// and a checksum. A 12-byte body gives a message length of 20 and a frame of 25 bytes. Returns 0
// and writes nothing if the frame does not fit vp_OutSize.
u32 din3_BuildFrame(u8 vp_Type, u16 vp_Receiver, u16 vp_Operation, const u8* pp_Body,
                    u16 vp_BodyLength, u8* pp_Out, u32 vp_OutSize) {
  u32 vl_MsgLength = 8u + vp_BodyLength;
  u32 vl_Size = 1 + 1 + 2 + vl_MsgLength + 1;
  if (vl_MsgLength > 0xFFFF || vl_Size > vp_OutSize) return 0;
  u8* p = pp_Out;
  *p++ = 0xAA;
  *p++ = vp_Type;
  rtk_PutBe16(p, static_cast<u16>(vl_MsgLength));
  p += 2;
  rtk_PutBe16(p, static_cast<u16>(vl_MsgLength));
  rtk_PutBe16(p + 2, 0x003B);
  rtk_PutBe16(p + 4, vp_Receiver);
  rtk_PutBe16(p + 6, vp_Operation);
  p += 8;
  for (u16 i = 0; i < vp_BodyLength; ++i) *p++ = pp_Body[i];
  u8 vl_Sum = 0;
  // The sum skips 0xAA, and its negative is appended, so all bytes after the first add up to 0
  // modulo 256.
  for (u8* q = pp_Out + 1; q < p; ++q) vl_Sum = static_cast<u8>(vl_Sum + *q);
  *p++ = static_cast<u8>(-vl_Sum);
  return vl_Size;
}

// Written byte by byte to a fixed 12-byte big-endian layout, so padding and byte order of the
// struct do not matter.
void din3_EncodeTraceError(const t_tra_TraceError* pp_Error, u8* pp_Out) {
  rtk_PutBe32(pp_Out, pp_Error->v_FrameNumber);
  pp_Out[4] = pp_Error->v_Flag;
  pp_Out[5] = pp_Error->v_FillByte;
  pp_Out[6] = pp_Error->v_Type;
  pp_Out[7] = pp_Error->v_Reserved;
  rtk_PutBe32(pp_Out + 8, pp_Error->v_ErrorCode);
}

// The operation is what tells one separator from another; the body is the same each time.
void sendSeperator(u16 vp_Operation) {
  u8 al_Body[12] = {0, 0, 0, 0, 0x0A, 0x00, 0x00, 0x3B, 0x00, 0x3F, 0x00, 0x00};
  SendFrame(vp_Operation, al_Body, sizeof al_Body);
}

void sendError(const t_CodeAll* pp_Record) {
  t_tra_TraceError sl_Error = {0, 0x0A, 0, pp_Record->v_Type, 0, pp_Record->u_ErrorCode};
  u8 al_Body[12];
  din3_EncodeTraceError(&sl_Error, al_Body);
  SendFrame(TRA_ERR_SEND_TO_PC, al_Body, sizeof al_Body);
}

void sendProgCounter(u32 vp_Value, u16 vp_Operation) {
  u8 al_Body[12] = {0, 0, 0, 0, 0x0A, 0, 0, 0};
  rtk_PutBe32(al_Body + 8, vp_Value);
  SendFrame(vp_Operation, al_Body, sizeof al_Body);
}

void sendIllegalException() {
  // The exception record follows directly after the five leading bytes, so its size may be at most
  // 91 to fit SendFrame's buffer.
  u8 al_Body[5 + DIN_EXCEPTION_RECORD_SIZE] = {0, 0, 0, 0, 0x1C};
  din1_EncodeException(&s_din1_Exception, al_Body + 5);
  SendFrame(TRA_APPL_SEND_TO_PC, al_Body, sizeof al_Body);
}

void trcNonBlckErr(u32 vp_Code) {
  t_tra_TraceError sl_Error = {kidTra07_GetTime(), 0x0A, 0, DIN_GD_NON_BLOCKING, 0, vp_Code};
  u8 al_Message[8 + 12];
  // The message starts with its own total length, 20 bytes, header included.
  rtk_PutBe16(al_Message, sizeof al_Message);
  rtk_PutBe16(al_Message + 2, 0x003B);
  rtk_PutBe16(al_Message + 4, 0);
  rtk_PutBe16(al_Message + 6, TRA_ERR_SEND_TO_PC);
  din3_EncodeTraceError(&sl_Error, al_Message + 8);
  void* pl_Element = kidTra01_AllocateBuffer(sizeof al_Message);
  // With no trace buffer free the report is dropped from the trace; the caller is not told.
  if (!pl_Element) return;
  kidTra01_FillBuffer(pl_Element, al_Message, sizeof al_Message);
  kidTra01_ExecuteBuffer(pl_Element);
}

void TATNonBlckErr(u32 vp_Code) {
  struct {
    t_MsgHeader s_Header;
    u8 a_Error[12];
  } sl_Msg{};
  t_tra_TraceError sl_Error = {kidTra07_GetTime(), 0x0A, 0, DIN_GD_NON_BLOCKING, 0, vp_Code};
  din3_EncodeTraceError(&sl_Error, sl_Msg.a_Error);
  // Goes out as a kernel message instead of a trace buffer, with the same 12 encoded bytes.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_TD_SC), rtk_MakeIdentity(0, PROCESS_MIS), TRA_ERR_SEND_TO_PC, sl_Msg);
}

void TATSndBlckErr(const t_CodeAll* pp_Record) {
  t_tra_TraceError sl_Error = {0, 0x0A, 0, pp_Record->v_Type, 0, pp_Record->u_ErrorCode};
  u8 al_Body[12];
  din3_EncodeTraceError(&sl_Error, al_Body);
  // Exactly the 25 bytes needed for a 12-byte body. This frame has type 3 and goes to UART0,
  // whereas SendFrame uses type 2 on UART1.
  u8 al_Frame[5 + 8 + 12];
  u32 vl_Size = din3_BuildFrame(3, 0, TRA_ERR_SEND_TO_PC, al_Body, sizeof al_Body, al_Frame, sizeof al_Frame);
  for (u32 i = 0; i < vl_Size; ++i) UART0_putc(al_Frame[i]);
}

bool din3_BlockingInProgress() { return gv_din_BlockingDepth != 0; }

void din3_2StopActivity() {
  din5_Wr8(DIN_REG_ICU_LEVEL, 7);
  din5_Wr16(DIN_REG_ICU_PENDING_CLEAR, 0);
  din5_Wr16(0xFFFF8202, 0x0500);
}

void din3_3SendBlockingBufferToPc(u8 vp_Index) {
  u32 vl_Address = 0;
  u32 vl_Bytes = 0;
  u8 vl_Clear = 0;
  bool vl_Known = true;
  switch (vp_Index) {
    // Sizes match what SaveDiagnosticAreas wrote: 0x4000, 0x2000 and 0x4800 units. Index 7 is
    // accepted but has no data, so just the start frame is sent.
    case 5: vl_Address = DIN_FLASH_L1_AREA; vl_Bytes = 32 * 1024; vl_Clear = 0x40; break;
    case 6: vl_Address = DIN_FLASH_HW_AREA; vl_Bytes = 16 * 1024; vl_Clear = 0x80; break;
    case 10: vl_Address = DIN_FLASH_DSP_AREA; vl_Bytes = 36 * 1024; vl_Clear = 0x08; break;
    case 7: break;
    default: vl_Known = false; break;
  }
  if (vl_Known) {
    din3_2StopActivity();
    u8 al_Frame[5 + 8];
    u32 vl_Size = din3_BuildFrame(2, 0x003F, TRA_START_BLOCKING_BUFFER_FRAME, nullptr, 0, al_Frame, sizeof al_Frame);
    for (u32 i = 0; i < vl_Size; ++i) UART0_putc(al_Frame[i]);
    u8 vl_Sum = 0;
    // Reads 32 bytes, or 16 units, per pass, with a watchdog write each time. All the area sizes
    // are multiples of 32.
    for (u32 vl_Off = 0; vl_Off < vl_Bytes; vl_Off += 32) {
      din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
      u8 al_Bytes[32];
      dfs0_4CopyBlockFlashToRAM(vl_Address + vl_Off, al_Bytes, 16);
      for (u8 b : al_Bytes) {
        UART0_putc(b);
        vl_Sum = static_cast<u8>(vl_Sum + b);
      }
    }
    if (vl_Bytes) UART0_putc(static_cast<u8>(-vl_Sum));
    // Cleared after the last byte is out, so the area counts as saved until then.
    v_din_BlockingTraceAlreadySaved.a_Flags[0] &= static_cast<u8>(~vl_Clear);
  }
  // Reached for unknown indexes as well; this function ends in a blocking report in every case.
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D030300);
}

// Each word is written low byte first; a run of 0 or 0xFFFFFFFF is written once, followed by its
// length minus 1. Three zero words and 0x12345678 become 00 00 00 00 02 78 56 34 12. pp_Out needs
// room for five bytes per input word.
u32 din3_CompressBlock(const u32* pp_Words, u32 vp_Words, u8* pp_Out) {
  u8* p = pp_Out;
  for (u32 i = 0; i < vp_Words;) {
    u32 w = pp_Words[i];
    *p++ = static_cast<u8>(w);
    *p++ = static_cast<u8>(w >> 8);
    *p++ = static_cast<u8>(w >> 16);
    *p++ = static_cast<u8>(w >> 24);
    if (w == 0 || w == 0xFFFFFFFFu) {
      // A run stops at 255 words: 300 zeros give two entries, with counts 254 and 44.
      u32 n = 1;
      while (i + n < vp_Words && n < 255 && pp_Words[i + n] == w) ++n;
      *p++ = static_cast<u8>(n - 1);
      i += n;
    } else {
      ++i;
    }
  }
  return static_cast<u32>(p - pp_Out);
}

void din3_TreatReport(u8 vp_Level, u32 vp_Code) {
  if (vp_Level == DIN_GD_BLOCKING) {
    // A pending RACH count replaces the reported code, for blocking reports only, so everything
    // after this sees the RACH code.
    if (RachFlagCount != 0) vp_Code = DIN_GD_RACH_CODE;
    v_dbg_Regs_GPIO = static_cast<u16>(din5_Rd16(DIN_REG_GPIO) & 0x07FF);
    din3ErrorCode = vp_Code;
  }
  if (vp_Level != DIN_GD_BLOCKING) {
    trcNonBlckErr(vp_Code);
    // During TAT or SSITT the error is sent a second time, as a kernel message.
    if (v_din_TATInProgress() || v_din_SSITTInProgress()) TATNonBlckErr(vp_Code);
    return;
  }
  // A blocking report raised inside another one (a failing switch-off
  // write) is kept in the ring and the log only.
  if (gv_din_BlockingDepth || !v_din_HandsetStarted) return;
  // Raised before the stop begins and lowered after it, since during start-up BlockingReport
  // returns and later reports must still be treated.
  ++gv_din_BlockingDepth;
  BlockingReport(vp_Code);
  --gv_din_BlockingDepth;
}
