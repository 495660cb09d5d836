// DSP boot and module download, the host-port commands outside the lists
// (register read and write, timebase, sleep) and the two dumps of the
// fatal-error path.
#include "din3gd.h"
#include "dspcal.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "dsp7tab.h"
#include "hostreg.h"
#include "rtkcore.h"

namespace {

enum : u32 {
  REG_RESET = 0xFFFF840A,
  REG_LOADER = 0xFFFF940A,
  REG_RUN1 = 0xFFFF9507,
  REG_RUN2 = 0xFFFF950B,
  REG_RUN3 = 0xFFFF950F,
};
enum : u16 { RESET_BIT = 0x0800, LOADER_VALUE = 0x3FFF, STATUS_ANSWER = 0x26 };
enum : u16 { CMD_STATUS = 11, CMD_WRITE = 1, CMD_EXECUTE = 3, CMD_READ = 6, LOADER_BASE = 0xDC00 };
enum : u32 {
  CODE_BOOT = 0x19070000,
  GD_WAIT = 0x190700F6,
  GD_ASI = 0x19070006,
  GD_RESET_MSG = 0x19070007,
  GD_LOADER1 = 0x1907000B,
  GD_LOADER2 = 0x1907000C,
  GD_EXEC0 = 0x1907000F,
  GD_EXEC1 = 0x19070010,
  GD_FIRM0 = 0x19070011,
  GD_FIRM1 = 0x19070012,
  CODE_REGISTER = 0x19040000,
  GD_SLEEP = 0x19040201,
  GD_FIRMWARE_DUMP = 0x19070B01,
  GD_REGISTER_DUMP = 0x19070F01,
};
// These are numbers of polls or dummy reads, not time units, so the real duration depends on how
// fast the host bus is.
enum : u32 { WAIT_LONG = 5000, WAIT_SHORT = 250, WAIT_WORD = 200, RESET_PASSES = 30, START_PASSES = 1000 };
// The frame-position waits of the patch phase are bounded: a timebase that
// never gets there does not hold the start for ever.
enum : u32 { TIMEBASE_POLLS = 40000 };
enum : u16 { TR_TIME = 0xA602, TR_RUN = 0xAC02, TR_PATCHED = 0xAD02, TR_DUMP = 0xBAFE, TR_REGS = 0xEFAB };

const u16 a_dsp_ResetMsg[3] = {0xFF03, 0x0000, 0x0001};
const u16 a_DSP_Debug[14] = {};

// Reads the port anew on each call, as the polling loops need.
u8 Status() { return hostbus_Read8(DSP_PORT_STATUS); }
u16 Timebase() { return hostbus_Read16(DSP_TIMEBASE); }
void Stamp(u16 vp_Record) {
  dsp0_TraceWord(vp_Record);
  dsp0_TraceWord(Timebase());
}

// Loader-phase words go straight to the transmit register.
void Raw(u16 w) {
  dsp0_TraceWord(w);
  hostbus_Write16(DSP_PORT_WRITE, w);
}
void Raw(std::initializer_list<u16> pp_Words) {
  for (u16 w : pp_Words) Raw(w);
}
// Unlike Raw, which writes the port without looking at its status, this goes through
// dsp0_WriteWord, the path used once the DSP program runs.
void Send(std::initializer_list<u16> pp_Words, u32 vp_Code = CODE_BOOT) {
  for (u16 w : pp_Words) dsp0_WriteWord(w, vp_Code);
}

// Clears bit 11, holds it low for 30 dummy reads and sets it again. The other bits are written
// back as first read.
void ResetPulse() {
  const u16 r = hostbus_Read16(REG_RESET);
  hostbus_Write16(REG_RESET, static_cast<u16>(r & ~RESET_BIT));
  for (u32 i = 0; i < RESET_PASSES; ++i) hostbus_Read16(REG_RESET);
  hostbus_Write16(REG_RESET, static_cast<u16>(r | RESET_BIT));
}

// Waits for a word; reports 0x190700F6 when none comes (0 read then).
u16 Answer(u32 vp_Polls) {
  for (u32 i = 0; i < vp_Polls; ++i)
    if (Status() & DSP_PORT_WAITING) {
      const u16 w = hostbus_Read16(DSP_PORT_READ);
      dsp0_TraceWord(w);
      return w;
    }
  // The trace is committed before the blocking report so that the words leading up to the timeout
  // are kept.
  dsp0_CommitTrace();
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_WAIT);
  return 0;
}
// A timeout is reported by Answer as GD_WAIT. As Answer then returns 0, vp_Code follows only if
// another word was wanted.
void Expect(u32 vp_Polls, u16 vp_Want, u32 vp_Code) {
  if (Answer(vp_Polls) != vp_Want) din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code);
}

void LoaderPhase() {
  ResetPulse();
  // Discards a word left from before the reset; otherwise it would be taken for the reply to the
  // status query.
  if (Status() & DSP_PORT_WAITING) hostbus_Read16(DSP_PORT_READ);
  Raw(CMD_STATUS);
  Expect(WAIT_LONG, STATUS_ANSWER, GD_LOADER1);
  // Word 1 of the image is the length, word 2 the offset from LOADER_BASE, and the data starts at
  // word 3.
  const u16 n = pmem_77402_down[1];
  Raw({CMD_WRITE, static_cast<u16>(LOADER_BASE + pmem_77402_down[2]), n});
  for (u32 i = 0; i < n; ++i) Raw(pmem_77402_down[3 + i]);
  Raw(CMD_STATUS);
  Expect(WAIT_LONG, STATUS_ANSWER, GD_LOADER2);
  hostbus_Write16(REG_LOADER, LOADER_VALUE);
  Raw({CMD_EXECUTE, LOADER_BASE});
  Expect(WAIT_SHORT, 0, GD_EXEC0);
  Expect(WAIT_SHORT, 0xFFFF, GD_EXEC1);
  Raw({0x00FA, 0x0602});
  // The voice-band firmware from the parameter store when its flag block says so.
  const u8* pl_Flag = s_dsp_Store.p_ReadBlock ? s_dsp_Store.p_ReadBlock(0x0F9B) : nullptr;
  // A missing reader, flag block or stored block leads to the built-in firmware.
  const u8* pl_Stored = pl_Flag && pl_Flag[0] == 1 ? s_dsp_Store.p_ReadBlock(0x0F9C) : nullptr;
  // The stored image is big-endian bytes, so 0x12, 0x34 is sent as 0x1234. It must hold as many
  // words as the built-in one, since both use the same count.
  for (u32 i = 0; i < DSP_VBFIRM_WORDS; ++i) Raw(pl_Stored ? rtk_GetBe16(pl_Stored + 2 * i) : pmem_vbfirm[i]);
  hostbus_Write16(REG_LOADER, LOADER_VALUE);
  Expect(WAIT_SHORT, 0, GD_FIRM0);
  Expect(WAIT_SHORT, 0xFFFF, GD_FIRM1);
  dsp0_CommitTrace();
}

void ProgramPhase() {
  ResetPulse();
  // The converter bookkeeping starts from zero together with the DSP, so no request from before
  // the reset is still counted as pending.
  v_bai_ADC_nb2read = 0;
  v_bai_ADC_fifo2read = 0;
  v_bai_ADC_nb2send = 0;
  v_bai_ADC_fifo2send = 0;
  v_bai_ADCState = 0;
  v_bai_ADCasked_idle = false;
  v_dsp_waitframe = 2;
  v_dsp_RFinit_frames = 25;
  dsp_StartState();
  if (Status() & DSP_PORT_WAITING) Answer(WAIT_SHORT);
  for (u32 i = 0; i < DSP_ASI_WORDS; ++i) Raw(asi_array[i]);
  Raw(CMD_STATUS);
  Expect(WAIT_LONG, STATUS_ANSWER, GD_ASI);
  Raw({CMD_EXECUTE, 0});
  // The status values are ignored; the reads only give the started program time before its first
  // message is expected.
  for (u32 i = 0; i < START_PASSES; ++i) Status();
  v_pa_TxPower = 5;
  dsp_StartState();
  // The program must announce itself with these three words in this order; each mismatch is
  // reported separately.
  for (u16 w : a_dsp_ResetMsg)
    if (dsp0_ReadWord(CODE_BOOT) != w) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RESET_MSG);
  v_dsp_Forbid_Other_ADC_Reading = false;
  dsp0_CommitTrace();
}

void PatchPhase() {
  u32 i = 0;
  while (i < TIMEBASE_POLLS && Timebase() < 100) ++i;
  // The second wait looks for a position from 2400 to 2800 inclusive. If the polls run out, the
  // patch is sent anyway.
  for (i = 0; i < TIMEBASE_POLLS; ++i) {
    const u16 t = Timebase();
    if (t >= 2400 && t <= 2800) break;
  }
  Stamp(TR_RUN);
  const u16* d = smem_cv5patch_dma;
  // Word 2 is the length of the first block, word 3 its address, and the data starts at word 4.
  // The cap keeps that data inside the array.
  const u16 N = d[2] > DSP_PATCH_DMA - 4 ? u16{DSP_PATCH_DMA - 4} : d[2];
  u16 M = 0;
  if (N + 4u < DSP_PATCH_DMA) {
    M = d[4 + N];
    if (N + M + 8u < DSP_PATCH_DMA || N + M + 8u > DSP_PATCH_DMA) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EXEC0);
    if (N + M + 6u > DSP_PATCH_DMA) M = 0;
  }
  Send({0, 0, N, d[3]});
  for (u32 k = 0; k < N; ++k) dsp0_WriteWord(d[4 + k], CODE_BOOT);
  if (M) {
    Send({0, 0, M, d[5 + N]});
    for (u32 k = 0; k < M; ++k) dsp0_WriteWord(d[6 + N + k], CODE_BOOT);
  }
  // Small patches use the same layout as the blocks above: two zeros, a count, an address, then
  // that many words.
  Send({0, 0, 2, 0xB562, 0xF94C, 0xF94F});
  Send({0, 0, 1, 0xB486, 0xF939});
  Stamp(TR_PATCHED);
  dsp0_CommitTrace();
}

// Splits an address for the 16-bit port: 0x00123456 goes out as 0x0012 and 0x3456.
u16 Hi(const void* p) { return static_cast<u16>(rtk_PtrToU32(p) >> 16); }
u16 Lo(const void* p) { return static_cast<u16>(rtk_PtrToU32(p)); }

// The pattern jobs carry addresses instead of data, so p_RadioPattern must be set before the boot
// gets here.
void FirstJobs() {
  const u8* pl_Pattern = s_dsp_Store.p_RadioPattern;
  dsp_TxJob({0x0107, dsp0_NewJobWord(0x07), 0x00BC, 0xB123, 0, 1, 601});
  dsp_TxJob({0x0106, dsp0_NewJobWord(0xA7), 0x00A8, 0xEFA0, 0, 1});
  v_dsp_First_Time = true;
  dsp_TxJob({0x010A, dsp0_NewJobWord(0xA7), 0x008C, 3, 0x07E0, 0xB497, 0, Hi(pl_Pattern + HEE_PATTERN_INIT),
             Lo(pl_Pattern + HEE_PATTERN_INIT), HEE_PATTERN_INIT_WORDS});
  dsp_TxJob({0x010A, dsp0_NewJobWord(0xA7), 0x008C, 3, 0x07E0, 0xB9C6, 0, Hi(pl_Pattern + HEE_PATTERN_OFFSETS),
             Lo(pl_Pattern + HEE_PATTERN_OFFSETS), HEE_PATTERN_OFFSETS_WORDS});
  dsp_TxJob({0x0107, dsp0_NewJobWord(0xA7), 0x00BC, 0xAC91, 0, 1, 1});
  u16* w = dsp_TxAppend(17);
  if (w) {
    w[0] = 0x0111;
    w[1] = dsp0_NewJobWord(0xA7);
    w[2] = 0x0088;
    for (u32 i = 0; i < 14; ++i) w[3 + i] = a_DSP_Debug[i];
  }
}

// Writes one word at an index of the block at 0xB44B; the count of 1 precedes the value.
void Parameter(u16 vp_Index, u16 vp_Value) {
  dsp_TxJob({0x0107, dsp0_NewJobWord(0xA7), 0x00BC, 0xB44B, vp_Index, 1, vp_Value});
}

// The three phases must run in this order, because the queued jobs and the module download need
// the running, patched program.
void FullBoot() {
  LoaderPhase();
  ProgramPhase();
  PatchPhase();
  const u32* pl_Status = s_dsp_Store.p_InitStatus;
  // Only the top two bits matter: 0x40000000 runs the radio parameter setup, 0x3FFFFFFF skips it,
  // as does a null pointer.
  if (pl_Status && (pl_Status[0] >> 30) != 0) RF0_1InitRAMRadioParameter();
  PA0_2InitHammingValue();
  hostbus_Write8(REG_RUN1, 1);
  hostbus_Write8(REG_RUN2, 0);
  hostbus_Write8(REG_RUN3, 0);
  DSP9_2MutingAudio(1, 1);
  if (s_dsp_Consumers.p_InitCodecRegisters) s_dsp_Consumers.p_InitCodecRegisters();
  // Saved here and put back after the last parameter job, so the jobs in between do not move the
  // pointer for later users.
  u16* const pl_Sci = p_dsp_SciBuffPtr;
  FirstJobs();
  RF1_1CtrlRfsigState(0, 0);
  dsp_LoadTables();
  // The order matters: the download copies these words one after another into the places the table
  // header names.
  u16 al_Params[4] = {Hi(a_dsp_Temp_Store), Lo(a_dsp_Temp_Store), Hi(smem_cv5_ld), Lo(smem_cv5_ld)};
  t_dsp_DwlDSP sl_Main = {smem_cv5tmtab, smem_cv5patch, al_Params};
  DSP7_7DwlDSPModule(&sl_Main);
  Send({0, 0, 1, 0xB45E, 0x0400});
  dsp0_CommitTrace();
  // Sets four parameters in one job: indexes 23 to 26 become 15, 7, 4 and 4.
  dsp_TxJob({0x010A, dsp0_NewJobWord(0xA7), 0x00BC, 0xB44B, 23, 4, 15, 7, 4, 4});
  Parameter(53, 20);
  Parameter(54, 26);
  Parameter(47, 0);
  v_dsp_tch_control.HF_active = 0;
  DSP9_3CtrlInitAudioFeatures();
  DSP9_4CtrlChangeEqualizer(s_dsp_Store.p_Equalizer ? s_dsp_Store.p_Equalizer() : 0xFF);
  Parameter(21, 2243);
  Parameter(46, 2);
  p_dsp_SciBuffPtr = pl_Sci;
  v_dsp_LlcSemProduce = 0;
  v_dsp_LlcTiming = 0;
  v_dsp_DSPFeaturesConfig &= ~0x20000u;
}

// A dump's wait: false (and no further traffic) once one ran out.
bool g_NoBlocking;
// Once one wait has run out, later ones fail at once, so a dead DSP costs the dump a single
// timeout.
bool DumpWait(u8 vp_Bit) {
  if (g_NoBlocking) return false;
  for (u32 i = 0; i < WAIT_WORD; ++i)
    if (Status() & vp_Bit) return true;
  g_NoBlocking = true;
  return false;
}
void DumpSend(std::initializer_list<u16> pp_Words) {
  for (u16 w : pp_Words)
    if (DumpWait(DSP_PORT_TAKES)) Raw(w);
}
// Stores vp_Count words into the trace; words not received repeat the last.
void DumpStore(u32 vp_Count) {
  u16 vl_Last = 0;
  // The trace gets exactly vp_Count words whatever arrives, so its layout stays fixed. If 100 of
  // 178 come, the last is repeated 78 times; if none come, zeros are stored.
  for (u32 i = 0; i < vp_Count; ++i) {
    if (DumpWait(DSP_PORT_WAITING)) vl_Last = hostbus_Read16(DSP_PORT_READ);
    dsp0_TraceWord(vl_Last);
  }
}
bool DrainWord(u32 vp_Code, u16* pp_Word) {
  for (u32 i = 0; i < WAIT_LONG; ++i)
    if (Status() & DSP_PORT_WAITING) {
      *pp_Word = hostbus_Read16(DSP_PORT_READ);
      dsp0_TraceWord(*pp_Word);
      return true;
    }
  dsp0_CommitTrace();
  din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code);
  return false;
}
// Every pending message is drained first.
void Drain(u32 vp_Code) {
  // The low byte of the first word is the message length including that word. Three words are read
  // in any case, so a length of 5 leaves two more.
  while (Status() & DSP_PORT_WAITING) {
    u16 vl_Len, vl_Id, w;
    if (!DrainWord(vp_Code, &vl_Len) || !DrainWord(vp_Code, &vl_Id) || !DrainWord(vp_Code, &w)) return;
    v_dsp_MsgId = vl_Id;
    v_dsp_MsgLen = static_cast<u8>(vl_Len);
    for (u32 i = 3; i < (vl_Len & 0xFFu); ++i)
      if (!DrainWord(vp_Code, &w)) return;
  }
}

}  // namespace

u8 v_dsp_Tchloop_Mute;
bool v_dsp_no_blocking_activated;

// Values 0 and 3 boot the DSP fully; others only reset the ramp and access state below.
void DSP7_0InitAll(u32 vp_SoftReset) {
  if (vp_SoftReset == 0 || vp_SoftReset == 3) FullBoot();
  v_dsp_NewRampSent = 0;
  v_dsp_Power1 = 0;
  v_dsp_CondRach = 0;
  v_dsp_Rachwaitframe = 0;
  for (u32 i = 0; i < 8; ++i) a_pa_OldRamp[i] = a_pa_Ramp[i] = a_pa_NullRamp[i];
  v_dsp_Tchloop_Mute = 0;
}

// Fills the parameters into the module table, then queues a job for the data and, if the header
// asks, one for the trigger words. The table is changed in place, so it must be writable.
void DSP7_7DwlDSPModule(t_dsp_DwlDSP* pp_Dwl) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  u16* t = pp_Dwl->p_tab;
  v_dsp_download = 1;
  u32 i = 0, vl_Params = 0;
  // Entries with bit 15 set name a destination: 0x8A03 means offset 20 and count 3, so the next
  // three parameters go to t[20] to t[22]. The first word without that bit ends the list.
  for (; t[i] & 0x8000; ++i) {
    const u32 vl_Offset = (t[i] >> 7) & 0xFF;
    for (u32 k = 0; k < (t[i] & 0x7Fu); ++k, ++vl_Params) {
      const u16 v = pp_Dwl->p_param_table[vl_Params];
      t[vl_Offset + k] = v;
      if (vl_Params < 8) a_dsp_download_parameters[vl_Params] = v;
    }
  }
  v_dsp_download_param_lenght = static_cast<u8>(vl_Params);
  // This word holds the data count in its high byte, the trigger count in bits 7 to 2, and two
  // flags. 0x0A0D gives 10 data and 3 trigger words sent together, so L is 13 and vl_Own is 0.
  const u16 h = t[i];
  const u16 vl_Data = h >> 8;
  const u16 vl_Trigger = (h >> 2) & 0x3F;
  const bool vl_Together = h & 1;
  const u16 L = static_cast<u16>(vl_Data + (vl_Together ? vl_Trigger : 0));
  const u16 vl_Own = vl_Together ? 0 : vl_Trigger;
  const u16* pl_Data = t + i + 3;
  if (L) {
    dsp_TxJob({0x410A, v_dsp_JobId, 0xB43E, 2, t[i + 1], Hi(pl_Data), Lo(pl_Data), L, Hi(pp_Dwl->p_feature),
               Lo(pp_Dwl->p_feature)});
  }
  // Sent even when the trigger words went along with the data; vl_Own is then 0 and only the fixed
  // words remain.
  if (vl_Own || vl_Together) {
    const bool vl_Address = h & 2;
    const u32 n = 5u + (vl_Address ? 2 : 0) + vl_Own;
    u16* w = dsp_TxAppend(n);
    if (w) {
      *w++ = static_cast<u16>((vl_Address ? 0x4107 : 0x4105) + vl_Own);
      *w++ = v_dsp_JobId;
      *w++ = 0xB43E;
      *w++ = 4;
      *w++ = t[i + 2];
      if (vl_Address) {
        *w++ = Hi(pl_Data + vl_Data);
        *w++ = Lo(pl_Data + vl_Data);
      }
      for (u32 k = 0; k < vl_Own; ++k) *w++ = pl_Data[vl_Data + k];
    }
  }
  mc_rtk_restore_int(vl_Status);
}

void DSP4_0ReadRegister(u16 vp_register, u8 vp_requester) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  // The id packs the register's low byte above the requester: register 0x43 and requester 2 give
  // 0x4302.
  v_dsp_JobId = static_cast<u16>(vp_register << 8 | vp_requester);
  Send({7, 0x4106, v_dsp_JobId, 0xB443, 2, 0xF161, vp_register}, CODE_REGISTER);
  dsp0_CommitTrace();
  mc_rtk_restore_int(vl_Status);
}

void DSP4_1ConfigTBUC(u16 vp_action, u16 vp_value) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  // The first word counts the whole message, itself included. The register number 64 also stands
  // where other messages carry a job id.
  Send({9, 0x4108, 64, 0xB443, 2, 0xF164, 64, vp_value, vp_action}, CODE_REGISTER | 0x100);
  dsp0_NewJobWord(0xA7);
  dsp0_CommitTrace();
  mc_rtk_restore_int(vl_Status);
}

void DSP4_3WriteSQBC_L(u16 vp_value) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  Send({9, 0x4108, 67, 0xB443, 2, 0xF164, 67, vp_value, 0}, CODE_REGISTER | 0x300);
  dsp0_NewJobWord(0xA7);
  dsp0_CommitTrace();
  mc_rtk_restore_int(vl_Status);
}

void DSP4_2SleepDSP() {
  const u16 t = Timebase();
  // Sleep is refused from 1860 to 2200 inclusive; the error is reported and nothing is sent.
  if (t >= 1860 && t <= 2200) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SLEEP);
    return;
  }
  dsp0_NewJobWord(0xA7);
  Send({2, 2}, CODE_REGISTER | 0x200);
  Stamp(TR_TIME);
  dsp0_CommitTrace();
}

void DSP7_13NullProcedure(u16) {}

void DSP7_11DumpFirmwareToRam() {
  // Pending messages must go first, or their words would be stored as dump data.
  Drain(0x19070BF6);
  g_NoBlocking = false;
  dsp0_TraceWord(TR_DUMP);
  DumpSend({6, 0x9800, 10240});
  DumpStore(10240);
  DumpSend({6, 0, 8190});
  DumpStore(8190);
  dsp0_TraceWord(TR_DUMP);
  dsp0_CommitTrace();
  v_dsp_no_blocking_activated = g_NoBlocking;
  // Reported only after the trace is committed, so a partial dump is kept.
  if (g_NoBlocking) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FIRMWARE_DUMP);
}

void DSP7_15DumpDSPRegisterToRam() {
  Drain(0x19070FF6);
  g_NoBlocking = false;
  dsp0_TraceWord(TR_DUMP);
  dsp0_TraceWord(TR_REGS);
  // Writes a small routine to 0xF800, executes it there, then reads back 178 words from address 0.
  DumpSend({1, 0xF800, DSP_RDUMP_WORDS});
  for (u32 i = 0; i < DSP_RDUMP_WORDS; ++i) DumpSend({pmem_rom_rdump[i]});
  DumpSend({3, 0xF800});
  DumpSend({6, 0, 178});
  DumpStore(178);
  dsp0_TraceWord(TR_DUMP);
  dsp0_TraceWord(TR_REGS);
  dsp0_CommitTrace();
  v_dsp_no_blocking_activated = g_NoBlocking;
  if (g_NoBlocking) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_REGISTER_DUMP);
}
