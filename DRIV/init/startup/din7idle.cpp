// Idle task, task 1, IP-stack and file-server task bodies.
#include "din7idle.h"

#include <clocale>

#include "din0crash.h"
#include "din3gd.h"
#include "din5reg.h"
#include "din6cpu.h"
#include "dpw.h"
#include "gfl.h"
#include "ipstack.h"
#include "l1a.h"
#include "rapi.h"
#include "dfd.h"
#include "dmm.h"
#include "rapi.h"
#include "rtke.h"

// Holds the bodies of four tasks and the constants that identify the software. Each body first
// notes its start under its own task number. The idle task completes the kernel start, then loops
// for good, kicking the watchdog and counting its turns. Task 1 and the IP-stack task initialise
// their modules before handing over to a working routine, while the file-server task only drains
// its messages.
u32 v_din_IdleTurns;
bool v_din_KernelRunning;

namespace {
void SendStartRequest() {
  // The environment process is both sender and receiver of this message.
  const t_ProcessIdentity vl_Env = rtk_MakeIdentity(0, PROCESS_ENV);
  rtk_SendMsg(vl_Env, vl_Env, v_din_EnvTypeMsg);
}

constexpr u8 ka_SsittRedirected[] = {PROCESS_RR,  PROCESS_MAC, PROCESS_TD_SC, PROCESS_SAP, PROCESS_CMR,
                                     PROCESS_CC,  PROCESS_SS,  PROCESS_SMS,   PROCESS_MM,  PROCESS_L2M,
                                     PROCESS_MEL, PROCESS_HSC, PROCESS_MMI};
}  // namespace

void Task0() {
  rtk10_NoteStart(0);
  u16 vl_Manufacturer = 0, vl_Device = 0;
  dfd0_5GetFlashInfo(&vl_Manufacturer, &vl_Device);
  std::setlocale(LC_ALL, "C");
  v_din_KernelRunning = true;
  // The idle task takes both kinds: the SIM interface's interrupts are FIQs.
  mc_rtk_enable_int();
  mc_rtk_enable_fiq();
  RtkLeaveRegion();
  rap1_7Init();
  SendStartRequest();
  // Sampled once before the loop, so a test mode that begins later does not change the background
  // work.
  bool vl_Test = v_din_TATInProgress() || v_din_SSITTInProgress();
  if (v_din_SSITTInProgress())
    for (u8 vl_Process : ka_SsittRedirected) Rtk06_2ReplaceProcess(vl_Process, PROCESS_MIS);
  for (;;) {
    // Written once per turn, so a background call that does not return also stops the kicks.
    din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
    ++v_din_IdleTurns;
    if (vl_Test)
      din6_Idle();
    else
      dpw0_0BackgroundLoop();
  }
}

void RtkTask1() {
  rtk10_NoteStart(1);
  dmm0_0Init();
  dmm0_1AssociatePool(23, 30, 70);
  dmm0_1AssociatePool(25, 55, 80);
  dmm0_7LimitAcces(23);
  gfl00_01Initialisations();
  l1a0_2AsynchTask();
}

void RtkTaskIPStack() {
  rtk10_NoteStart(13);
  init_ipstack();
  run_ipstack();
}

void Fs10_00FileServer() {
  rtk10_NoteStart(24);
  for (;;) {
    t_RtkObject sl_Object;
    // Messages are freed unread; failed receives and other object types are passed over.
    if (RtkReceive(24, &sl_Object) == RTK_OK && sl_Object.v_TypeOfObj == RTK_OBJ_MESSAGE)
      RtkReleaseMemory(sl_Object.u_ReceivedObj.p_MessageAddress);
  }
}

// ---- Identification -------------------------------------------------------
u32 GetSoftwareVersion() { return 0x120107A1u; }
const char* GetRevisionId() { return "05/01/2004"; }
const char* GetTcdNumber() { return "VELMORA PLATFORM SW R1.0"; }
const char* GetDeviceLayerVersionId() { return "1.0"; }
const char* GetManufacturerId() { return "VELMORA"; }
const char* GetModelId() { return "VELMORA WVX-Q5N2"; }
// The 8 skips the first word of the model text and its space, so it must change with that text.
const char* GetATModelID() { return GetModelId() + 8; }
const char* GetSWVername() { return "Q5N2JLWM6"; }
const char* GetBuildSoftwareVersion() { return GetSWVername(); }
u16 GetDSPFWMVersion() { return 81; }
