// Factory-test process: activation, the main family, the asynchronous
// time-outs, the background-loop report and the factory-test start.
#include <cstring>

#include "din0state.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dsp.h"
#include "rtke.h"
#include "rtkpool.h"
#include "sl3.h"
#include "mateng.h"
#include "matkdt.h"
#include "tataudio.h"
#include "tatmain.h"
#include "tatpmu.h"
#include "tatrf.h"

// No start clears it: the RAM test writes it before RAM is initialised.
DIN_NOINIT_RAM u8 a_tatd_RamTestArea[TATD_RAM_TEST_AREA];
void (*p_tatmain_BackgroundLoop)();
// Optional extra work for each frame: tat1_06Idle calls it only while it is set.
void (*p_tatsc_AddressFrameInt)();
u8 v_tat_HsmcTask;

u32 v_hm_FtaSoftwareVersion = 0x01;
// The two 32-bit halves go out as separate fields of the background-loop report.
u32 v_hm_HighProductSoftwareVersion = 0x00010000;
u32 v_hm_LowProductSoftwareVersion = 0x00000001;

namespace {

// Blocks 0x6940 gave out and 0x6950 has not taken back.
u32 a_tatmain_RamBlocks[TATMAIN_RAM_BLOCKS];

const t_MsgHeader* Msg(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// The marker is compared in big-endian byte order, whatever the order of the processor.
bool Marker(u16 vp_Offset) { return rtk_GetBe16(a_tatd_RamTestArea + vp_Offset) == TATD_RAM_TEST_MARKER; }

// A command whose message is too short for its body, or whose code is
// not of its family: answered as an unknown event, reported at level 2.
const t_OperationDescriptor* Refuse(t_RtkObject* pp_Object, u32 vp_Code) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return tat1_01SemUnknownEvent(pp_Object);
}

u16 Length(const t_MsgHeader* m) { return m->v_Length; }

// ---- RAM blocks -----------------------------------------------------------------

// The smallest free block of a pool that RtkGetMemory may use, without
// the pools' trap: none is a refused allocation, not an error of the system.
void* TakeBlock(u16 vp_Size) {
  // A pool is passed over when its bit in v_Rtk_PoolDroit is clear or its clusters are too short.
  // An exhausted pool gives null and the search goes on, so a small request may end in a larger
  // cluster. The first hit is the smallest fit only while a_PoolDescTable runs from short to long
  // clusters.
  for (u8 p = 0; p < RTK_NB_POOL; ++p) {
    if ((v_Rtk_PoolDroit & (1u << p)) == 0 || a_PoolDescTable[p].v_ClusterLength < vp_Size) continue;
    void* pl_Block = RtkGetPoolMemoryNoTrap(p);
    if (pl_Block != nullptr) return pl_Block;
  }
  return nullptr;
}

// Zero marks an unused slot, so FindBlock(0) finds room for a new entry. A caller looking for a
// real block must rule out address 0 first, as FreeRam does.
int FindBlock(u32 vp_Address) {
  for (int i = 0; i < TATMAIN_RAM_BLOCKS; ++i)
    if (a_tatmain_RamBlocks[i] == vp_Address) return i;
  return -1;
}

void AllocateRam(const t_MsgHeader* m) {
  const u32 vl_Requested = tattop_Get32(m, TATMAIN_RAM_FIELD);
  const u16 vl_Size = static_cast<u16>(vl_Requested);
  // The answer is taken before the block: if there is no memory for it, the function leaves
  // without holding a block whose address nobody would learn.
  t_MsgHeader* pl_Answer = tattop_NewMsg(TATMAIN_ALLOC_LENGTH);
  if (pl_Answer == nullptr) return;
  const int vl_Slot = FindBlock(0);
  // Size 0, a full table and the lack of a fitting cluster all end the same way, with
  // TAT_ERR_ALLOC. The slot is checked before TakeBlock runs, so no block is taken that could not
  // be recorded.
  void* pl_Block = vl_Size != 0 && vl_Slot >= 0 ? TakeBlock(vl_Size) : nullptr;
  if (pl_Block != nullptr) {
    const u32 vl_Address = rtk_PtrToU32(pl_Block);
    a_tatmain_RamBlocks[vl_Slot] = vl_Address;
    tattop_Put32(pl_Answer, TATMAIN_ALLOC_ADDRESS, vl_Address);
    tattop_Put32(pl_Answer, TATMAIN_ALLOC_SIZE, vl_Requested);
    tattop_Bytes(pl_Answer)[TATMAIN_ALLOC_ERROR] = TAT_ERR_NONE;
  } else {
    tattop_Bytes(pl_Answer)[TATMAIN_ALLOC_ERROR] = TAT_ERR_ALLOC;
  }
  tat0_01InstanceManagement(m, TATMAIN_ALLOCATE_RAM_ANSWER, pl_Answer);
}

void FreeRam(const t_MsgHeader* m) {
  const u32 vl_Address = tattop_Get32(m, TATMAIN_RAM_FIELD);
  // Only addresses recorded by AllocateRam are released. The slot is cleared on release, so
  // freeing the same address again finds nothing and answers TAT_ERR_RELEASE, unless the block has
  // been given out anew in between.
  const int vl_Slot = vl_Address != 0 ? FindBlock(vl_Address) : -1;
  u8 vl_Error = TAT_ERR_RELEASE;
  if (vl_Slot >= 0) {
    a_tatmain_RamBlocks[vl_Slot] = 0;
    RtkReleaseMemory(rtk_U32ToPtr(vl_Address));
    vl_Error = TAT_ERR_NONE;
  }
  tattop_Answer12(m, TATMAIN_FREE_RAM_ANSWER, vl_Error);
}

// ---- Asynchronous results -----------------------------------------------------

void CopyResult(const t_MsgHeader* m, t_OperationType vp_Answer, u16 vp_Bytes, u16 vp_Length, u32 vp_Flag) {
  // Released before the answer is allocated, so that the resource becomes free again even when
  // there is no memory for the answer.
  tattop_Release(&s_tatrf_ressources, vp_Flag);
  t_MsgHeader* pl_Answer = tattop_NewMsg(vp_Length);
  if (pl_Answer == nullptr) return;
  // The result sits at the same offset in both messages. The caller has to check that the received
  // message holds vp_Bytes from there, and vp_Length must leave room for them in the answer.
  std::memcpy(tattop_Bytes(pl_Answer) + TATMAIN_RESULT_IN,
              reinterpret_cast<const u8*>(m) + TATMAIN_RESULT_IN, vp_Bytes);
  tat0_01InstanceManagement(m, vp_Answer, pl_Answer);
}

// The watchdog test: the watchdog is loaded with its shortest time and the
// task polls until the watchdog restarts the handset.
[[noreturn]] void WatchdogTest() {
  din5_Wr16(DIN_REG_WATCHDOG, 1);
  for (;;) din2_80BusyWait(1);
}

}  // namespace

// ---- Activation ------------------------------------------------------------------

const t_OperationDescriptor* tat1_04SemTATActivation(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  const u8 vl_From = rtk_IdentityProcess(m->s_Transmitter);
  // Requests from TAT, ACC and MAT get no answer; other senders do.
  if (vl_From != PROCESS_TAT && vl_From != PROCESS_ACC && vl_From != PROCESS_MAT) {
    // The answer carries the command word of the request as its operation, or TAT_ENV_TEST_ACTIVE
    // when the message is too short to contain one.
    const t_OperationType vl_Op = Length(m) >= TATTOP_COMMAND_END ? tattop_Get16(m, TATTOP_COMMAND) : t_OperationType{TAT_ENV_TEST_ACTIVE};
    t_MsgHeader* pl_Answer = tattop_NewMsg(TATTOP_ANSWER_LENGTH);
    if (pl_Answer != nullptr)
      tattop_AnswerTo(rtk_MakeIdentity(0, vl_From), vl_Op, pl_Answer);
  }
  return nullptr;
}

// ---- Main family ------------------------------------------------------------------

const t_OperationDescriptor* tat10_00SemMain(t_RtkObject* pp_Object) {
  // The body comes from outside the process, so each case checks the length before it reads its
  // own fields; a short message or an unknown command goes to Refuse. The result commands release
  // their resource and then answer the requester.
  const t_MsgHeader* m = Msg(pp_Object);
  if (Length(m) < TATTOP_COMMAND_END) return Refuse(pp_Object, TATMAIN_GD_SHORT);
  const u16 vl_Command = tattop_Get16(m, TATTOP_COMMAND);
  switch (vl_Command) {
    case TATMAIN_IGN_RESULT:
      if (Length(m) < TATMAIN_RESPONSE_IN + 1) return Refuse(pp_Object, TATMAIN_GD_SHORT);
      tattop_Release(&s_tatsc_ressources, TAT_RES_IGN);
      tattop_Answer12(m, TATSC_IGN_ANSWER, TAT_ERR_NONE, reinterpret_cast<const u8*>(m)[TATMAIN_RESPONSE_IN]);
      return nullptr;
    case TATMAIN_POWER_MEASURE_RESULT:
      if (Length(m) < TATMAIN_RESULT_IN + TATMAIN_POWER_MEASURE_BYTES) return Refuse(pp_Object, TATMAIN_GD_SHORT);
      CopyResult(m, TATRF_POWER_MEASURE_ANSWER, TATMAIN_POWER_MEASURE_BYTES, TATMAIN_POWER_MEASURE_LENGTH,
                 TAT_RES_POWER_MEASURE);
      return nullptr;
    case TATMAIN_RX_OFFSET_RESULT:
      if (Length(m) < TATMAIN_RESULT_IN + TATMAIN_RX_OFFSET_BYTES) return Refuse(pp_Object, TATMAIN_GD_SHORT);
      CopyResult(m, TATRF_RX_OFFSET_ANSWER, TATMAIN_RX_OFFSET_BYTES, TATMAIN_RX_OFFSET_LENGTH, TAT_RES_RX_OFFSET);
      return nullptr;
    case TATMAIN_BLOCKING_GD:
      // Neither General Defense command sends an answer; the report itself is the effect.
      din3_0GeneralDefense(DIN_GD_BLOCKING, TATMAIN_GD_COMMAND);
      return nullptr;
    case TATMAIN_NON_BLOCKING_GD:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATMAIN_GD_COMMAND);
      return nullptr;
    case TATMAIN_WATCHDOG:
      // WatchdogTest does not return, so this case needs no break and cannot run into the next
      // one.
      WatchdogTest();
    case TATMAIN_RECO_RESULT: {
      if (Length(m) < TATMAIN_RECO_RESPONSE + 1) return Refuse(pp_Object, TATMAIN_GD_SHORT);
      // One command serves three inputs: the message names the answer operation, which in turn
      // selects the resource flag. An identity other than the three known ones leaves the flag at
      // 0 and is refused before anything is released or sent, so a message cannot choose a free
      // operation code for the answer.
      const u16 vl_Answer = tattop_Get16(m, TATMAIN_RECO_IDENTITY);
      u32 vl_Flag = 0;
      if (vl_Answer == TATSC_RECO1_ANSWER) vl_Flag = TAT_RES_RECO_1;
      if (vl_Answer == TATSC_RECO2_ANSWER) vl_Flag = TAT_RES_RECO_2;
      if (vl_Answer == TATSC_RECO3_ANSWER) vl_Flag = TAT_RES_RECO_3;
      if (vl_Flag == 0) return Refuse(pp_Object, TATMAIN_GD_HANDLER);
      tattop_Release(&s_tatsc_ressources, vl_Flag);
      tattop_Answer12(m, vl_Answer, TAT_ERR_NONE, reinterpret_cast<const u8*>(m)[TATMAIN_RECO_RESPONSE]);
      return nullptr;
    }
    case TATMAIN_ALLOCATE_RAM:
    case TATMAIN_FREE_RAM:
      // Both commands read the same 32-bit field, a size for one and an address for the other, so
      // one length check covers them.
      if (Length(m) < TATMAIN_RAM_COMMAND_LENGTH) return Refuse(pp_Object, TATMAIN_GD_SHORT);
      if (vl_Command == TATMAIN_ALLOCATE_RAM)
        AllocateRam(m);
      else
        FreeRam(m);
      return nullptr;
    default:
      return Refuse(pp_Object, TATMAIN_GD_HANDLER);
  }
}

// Takes ADC requests without acting on them or answering.
const t_OperationDescriptor* tat40_00SemADCMain(t_RtkObject*) { return nullptr; }

// Ends a wait whose event did not come. There is no request at hand to answer, so the receiver is
// passed in, and the answer operation tells which resource to release. The time-out is not an
// error for the requester: it gets TAT_ERR_NONE with TATMAIN_NO_EVENT as the response.
void tat10_07SemMainTimeoutInterruptManagement(t_ProcessIdentity vp_Receiver, t_OperationType vp_Answer) {
  u32 vl_Flag = 0;
  switch (vp_Answer) {
    case TATSC_IGN_ANSWER: vl_Flag = TAT_RES_IGN; break;
    case TATSC_RECO1_ANSWER: vl_Flag = TAT_RES_RECO_1; break;
    case TATSC_RECO2_ANSWER: vl_Flag = TAT_RES_RECO_2; break;
    case TATSC_RECO3_ANSWER: vl_Flag = TAT_RES_RECO_3; break;
    default:
      // An unknown answer operation has no resource to release, so nothing is released or sent.
      din3_0GeneralDefense(DIN_GD_BLOCKING, TATMAIN_GD_TIMEOUT);
      return;
  }
  tattop_Release(&s_tatsc_ressources, vl_Flag);
  t_MsgHeader* pl_Answer = tattop_NewMsg(TATTOP_ANSWER_LENGTH);
  if (pl_Answer == nullptr) return;
  tattop_Bytes(pl_Answer)[TATTOP_ERROR] = TAT_ERR_NONE;
  tattop_Bytes(pl_Answer)[TATMAIN_RESPONSE_OUT] = TATMAIN_NO_EVENT;
  tattop_AnswerTo(vp_Receiver, vp_Answer, pl_Answer);
}

// This handler and the three after it differ only in the stored requester and the answer operation
// they pass on.
const t_OperationDescriptor* tat10_08SemTimeoutIgnInterruptManagement(t_RtkObject*) {
  tat10_07SemMainTimeoutInterruptManagement(v_tatsc_IgnTransmitter, TATSC_IGN_ANSWER);
  return nullptr;
}
const t_OperationDescriptor* tat10_09SemTimeoutReco1InterruptManagement(t_RtkObject*) {
  tat10_07SemMainTimeoutInterruptManagement(v_tatsc_Reco1Transmitter, TATSC_RECO1_ANSWER);
  return nullptr;
}
const t_OperationDescriptor* tat10_10SemTimeoutReco2InterruptManagement(t_RtkObject*) {
  tat10_07SemMainTimeoutInterruptManagement(v_tatsc_Reco2Transmitter, TATSC_RECO2_ANSWER);
  return nullptr;
}
const t_OperationDescriptor* tat10_11SemTimeoutReco3InterruptManagement(t_RtkObject*) {
  tat10_07SemMainTimeoutInterruptManagement(v_tatsc_Reco3Transmitter, TATSC_RECO3_ANSWER);
  return nullptr;
}
const t_OperationDescriptor* tat10_13SemTimeoutOnkeyInterruptManagement(t_RtkObject*) { return nullptr; }

// ---- Background loop and start ---------------------------------------------------------

void tat1_02BackGroundLoop(u8 vp_Sender, u8 vp_Receiver) {
  t_MsgHeader* pl_Report = tattop_NewMsg(TATMAIN_BGL_LENGTH);
  if (pl_Report == nullptr) return;
  tattop_Put32(pl_Report, TATMAIN_BGL_IDENTITY, TATMAIN_BGLF);
  tattop_Put32(pl_Report, TATMAIN_BGL_MODE, 0);
  tattop_Put32(pl_Report, TATMAIN_BGL_HIGH_VERSION, v_hm_HighProductSoftwareVersion);
  tattop_Put32(pl_Report, TATMAIN_BGL_LOW_VERSION, v_hm_LowProductSoftwareVersion);
  // A message that could not be sent still belongs to this function and has to be released here.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_Sender), rtk_MakeIdentity(0, vp_Receiver),
                              TAT_BACKGROUND_LOOP_REQ, pl_Report) != RTK_OK)
    RtkReleaseMemory(pl_Report);
}

void tat10_12BackGroundLoopInCustomerMode() { tat1_02BackGroundLoop(PROCESS_ENV, PROCESS_MIS); }

void tat0_00InitInstance() {
  // The keypad test pages start with TAT's idle frame routine.
  p_mateng_TatIdleRoutine = tat1_06InstallIdle;
  u8 vl_Instance = 0;
  // The instance number is not used afterwards, so one variable serves both calls.
  Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
  Rtk05_3CreateProcessInstance(PROCESS_KDT, &vl_Instance);
}

void tat0_05TatConfiguration() {
  // Both markers must be in place. If either is missing, the rest of the configuration is skipped:
  // the HSMC task number, the DSP command routine and the flow-control hooks stay as they were.
  if (!Marker(0) || !Marker(TATD_RAM_TEST_SECOND_MARKER)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, TATMAIN_GD_RAM_MARKERS);
    return;
  }
  v_tat_HsmcTask = Rtk06_3DetermineTaskNumber(PROCESS_HSMC);
  p_tatrf_SendDspCommands = DSP0_3Send;
  // Without flow control, the interrupt handler and the three serial-link hooks are not installed.
  if (!v_TatFlowControlActivated) return;
  // The PC's CTS changes reach external interrupt 1; the serial link calls
  // the flow control around each UART0 frame.
  din2_46SetExt1Int(tat0_18Uart0TxFlowControlTreatment);
  p_sl3_RxUart0FlowControl = tat0_12Uart0RxFlowControl;
  p_sl3_TxUart0FlowControlInitialState = tat0_16TxUart0FlowControlInitialState;
  p_sl3_TxUart0FlowControl = tat0_14Uart0TxFlowControl;
}

void tat0_07TatModeDisplay() { dv60_21InitMobileScreen(0); }

// Work of one TDMA frame: the DSP part runs first, then the optional hook. Once installed by
// tat1_06InstallIdle it runs from the frame interrupt, so it has to be short and must not wait.
void tat1_06Idle() {
  tatf0_06DspFrameTreatment();
  if (p_tatsc_AddressFrameInt != nullptr) p_tatsc_AddressFrameInt();
}

void tat1_06InstallIdle() {
  // Set before the frame routine is installed, so that the pointer is valid from the first frame
  // on.
  p_tatrf_SendDspCommands = DSP0_3Send;
  din2_8ResetFrameIntTo(tat1_06Idle);
}

void tatmain_Reset() {
  // Only forgets the addresses and gives no memory back, so this belongs at a start where no block
  // is held; a block recorded before could no longer be released by 0x6950.
  std::memset(a_tatmain_RamBlocks, 0, sizeof a_tatmain_RamBlocks);
  tattop_Reset();
  tataudio_Reset();
  tatpmu_Reset();
  tatrf_Reset();
  tatsc_Reset();
}
