// System family: the master switches this side off, resets its parameter
// sections, drives debugging and the band, simulates the headset, reads
// and writes this side's audio parameters.
#include <cstring>

#include "din3gd.h"
#include "din6cpu.h"
#include "hacd.h"
#include "hau.h"
#include "hen.h"
#include "hen.h"
#include "hfda.h"
#include "hostreg.h"
#include "mateng.h"
#include "tatman.h"
#include "tipc2fam.h"

namespace {

constexpr u16 k_First = 5001, k_Last = 5010;
// 5005 is accepted and does nothing, so it still counts as taken.
constexpr u16 k_Functional = 5001, k_TestLine = 5004, k_None = 5005, k_AudioRead = 5006, k_AudioWrite = 5008,
              k_EqTuning = 5010;
constexpr u16 k_RamDumpBlock = 0x0F7B;
constexpr u32 k_WatchdogRegister = 0xFFFF940A;
constexpr u16 k_WatchdogReset = 512;
constexpr u8 k_HeadsetAccessory = 2;
constexpr u8 k_TestLineStandby = 8, k_TestLineEnd = 1;
constexpr u16 k_EqTuningAction = 152;
constexpr u8 k_TestLineFunction = 30;
const t_ProcessIdentity k_Link = rtk_MakeIdentity(0, PROCESS_TIPC);

// Posts the answer to the link process itself. Tipc7_01 then finds row 5002 by the operation type
// and builds the link message from it.
void Answer(u8 vp_Function, u8 vp_Type, u8 vp_Param) {
  t_Tipc_Functional_Cnf sl_Cnf{};
  sl_Cnf.v_Function = vp_Function, sl_Cnf.v_Type = vp_Type, sl_Cnf.v_Param = vp_Param;
  rtk_SendMsg(k_Link, k_Link, MOBI_TIPC_FUNCTIONAL_CNF, sl_Cnf);
}

void Reset(u8 vp_Type) {
  switch (vp_Type) {
    case 1: tat71_201FullResetE2PSection(); break;
    case 2: tat71_202CustResEEPsection(); break;
    case 3: tat71_203WapResEEPsection(); break;
    default: break;
  }
}

// The flag goes up before the switch, so the routines called below already find it set. Types 1
// and 2 differ only in the argument they pass.
void PowerOff(u8 vp_Type) {
  v_hen_PWROFFbyMaster = 1;
  switch (vp_Type) {
    case 1: hen3_10SendSPPSwitchOffInd(0); break;
    case 2: hen3_10SendSPPSwitchOffInd(1); break;
    case 3: hen3_30ShutDownPMU(); break;
    case 4: hen3_17SwitchOffTooManyBlockingDefenses(); break;
    default: break;
  }
}

void Debug(u8 vp_Type, u8 vp_Param) {
  switch (vp_Type) {
    case 1:
      // Only the first byte of the block changes, but the block is saved whole. When the block
      // cannot be read the save is skipped, yet the flag in RAM is still set and the master still
      // gets its answer.
      if (u8* pl_Block = hfd2_30ReadBlockNameInRamImage(k_RamDumpBlock)) {
        pl_Block[0] = vp_Param;
        hfd2_31SaveBlockNameInRamImage(k_RamDumpBlock, pl_Block);
      }
      v_din_RamDumpOn = vp_Param;
      Answer(3, 1, vp_Param);
      break;
    case 2:
      // Raises the blocking defence only while the dump flag is on, so type 1 with a non-zero
      // parameter has to come first.
      if (v_din_RamDumpOn != 0) din3_0GeneralDefense(DIN_GD_BLOCKING, DIN_GD_RAMDUMP_CODE);
      break;
    case 3:
      // Nothing reloads the watchdog again: its reset restarts the handset.
      mc_rtk_save_disable_int();
      hostbus_Write16(k_WatchdogRegister, k_WatchdogReset);
      din6_Halt();
    case 4: tat71_76DebugScreenInfo(); break;
    // The answer carries the value the band selection returned, not the parameter the master sent.
    case 5: Answer(3, 5, tat71_220BandSelection(vp_Param)); break;
    default: break;
  }
}

void Functional(const u8* pp_Ipc, u16 vp_Len) {
  if (vp_Len < TIPC_FUNCTIONAL_IPC) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return;
  }
  // The three bytes sit right after the 12-byte IPC header, in the same places that
  // k_FunctionalCnf gives them in the answer 5002.
  const u8 vl_Function = pp_Ipc[12], vl_Type = pp_Ipc[13], vl_Param = pp_Ipc[14];
  switch (vl_Function) {
    case 1: Reset(vl_Type); break;
    case 2: PowerOff(vl_Type); break;
    case 3: Debug(vl_Type, vl_Param); break;
    case 4:
      if (vl_Type == 1) hacd1_37SentPlugInToENV(k_HeadsetAccessory);
      if (vl_Type == 2) hacd1_38SentPlugOutToENV(k_HeadsetAccessory);
      break;
    // The unknown function number is ORed into the defence code, so the report shows which one
    // came.
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_FUNCTION | vl_Function); break;
  }
}

void TestLine(const u8* pp_Ipc, u16 vp_Len) {
  // 13 is the 12-byte header and the one byte read below, at offset 12.
  if (vp_Len < 13) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return;
  }
  t_tipc_PartTestInd sl_Ind{};
  // Any non-zero byte gives step 8 and zero gives step 1.
  sl_Ind.v_Step = pp_Ipc[12] != 0 ? k_TestLineStandby : k_TestLineEnd;
  rtk_SendMsg(rtk_MakeIdentity(0, k_TestLineFunction), rtk_MakeIdentity(0, PROCESS_ENV), PART_TEST_IN_LINE_IND,
              sl_Ind);
}

void AudioWrite(const u8* pp_Ipc, u16 vp_Len) {
  // Braces turn the two enum constants into plain u16 before the sum. The test covers the full
  // parameter run, because the copy below has a fixed length.
  if (vp_Len < u16{TIPC_IPC_HEADER} + u16{TIPC_AUDIO_PARAMS_BYTES}) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return;
  }
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(HAU_AUDIO_SECTION_BLOCK);
  if (pl_Block == nullptr) return;
  // Writes behind the section's own header, which stays as it was read, and the block is then
  // saved whole.
  std::memcpy(pl_Block + HAU_AUDIO_SECTION_HEADER, pp_Ipc + TIPC_IPC_HEADER, TIPC_AUDIO_PARAMS_BYTES);
  hfd2_31SaveBlockNameInRamImage(HAU_AUDIO_SECTION_BLOCK, pl_Block);
}

void EqTuning() {
  t_tatman_DoActionReq sl_Req{};
  sl_Req.v_TablIndex = k_EqTuningAction;
  rtk_SendMsg(k_Link, rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DO_ACTION_REQ, sl_Req);
}

}  // namespace

u8 Tipc7_01MakeL1MsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  return tipc_EncodeByRows(a_tipc_SysRows, v_tipc_NbSysRows, pp_Object, pp_Out);
}

// Returns 1 when a handler took the code, also if that handler reported the message as too short,
// and 0 otherwise. The watchdog is kicked for codes outside the family too.
u8 Tipc7_02L1MsgSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  const u16 vl_Code = tipc_IpcCode(pp_Ipc, vp_Len);
  u8 vl_Taken = 1;
  if (vl_Code < k_First || vl_Code > k_Last) {
    vl_Taken = 0;
  } else {
    switch (vl_Code) {
      case k_Functional: Functional(pp_Ipc, vp_Len); break;
      case k_TestLine: TestLine(pp_Ipc, vp_Len); break;
      case k_None: break;
      case k_AudioRead: hau2_25AudioE2PRead(); break;
      case k_AudioWrite: AudioWrite(pp_Ipc, vp_Len); break;
      case k_EqTuning: EqTuning(); break;
      // Codes inside the range without a handler, such as 5002 and 5009, count as not taken.
      default: vl_Taken = 0; break;
    }
  }
  tipc_KickWatchdog();
  return vl_Taken;
}
