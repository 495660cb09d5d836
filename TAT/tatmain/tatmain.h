// Factory-test process TAT (60, task 17): its state tables, the main
// family, the background-loop report, the factory-test start
// configuration and the RAM test of the start-up.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"
#include "tattop.h"

// Start-up RAM test on the external RAM (run before RAM is initialised).
void tatd1_00RamTest();
bool tatd1_03RamTestChecking();  // true: RAM faulty
// Slots 0 to 46 of the RAM-test area into pp_Results; 0.
u8 tatd1_02MainRamTest(u16* pp_Results);
// The RAM-test area: 48 big-endian half-words; the start-up RAM test leaves
// 0x5555 at its start and at byte 94; the factory-test start checks both.
enum : u16 { TATD_RAM_TEST_MARKER = 0x5555, TATD_RAM_TEST_AREA = 96, TATD_RAM_TEST_SECOND_MARKER = 94 };
enum : u8 { TATD_RAM_SLOTS = 48, TATD_RAM_RESULTS = 47 };
extern u8 a_tatd_RamTestArea[TATD_RAM_TEST_AREA];
// What a healthy board leaves in slots 0 to 46.
extern const u16 v_tat_RamPattern[TATD_RAM_RESULTS];
enum : u32 { TATD_EXT_RAM_BASE = 0x01000000, TATD_WALK_ZERO_TOP = 0x1FFFE };

// Flash family (TAT_FLASH_REQ): checksum, identity, RAM-test result.
enum : u16 { TATFL_CHECKSUM = 0x7000, TATFL_FLASH_TEST = 0x7008, TATFL_RAM_TEST = 0x7010 };
enum : u16 {
  TATFL_COMMAND_LENGTH = 10,
  TATFL_ANSWER_LENGTH = 20,      // 0x7000, 0x7008
  TATFL_CHECKSUM_FIELD = 12,     // v_Checksum
  TATFL_TRUE_CHECKSUM = 16,      // v_TrueChecksum (0x7000)
  TATFL_MANUFACTURER = 10,       // v_ManufacturersID (0x7008)
  TATFL_DEVICE = 16,             // v_DeviceID (0x7008)
  TATFL_RAM_RESULT = 10,         // a_Result (0x7010)
  TATFL_RAM_ANSWER_LENGTH = 104,
};
enum : u32 {
  TATFL_GD_HANDLER = 0x5D000002,  // a code of no flash command (level 2)
  TATFL_FLASH_LIMIT = 0x8BFFFC,
};
// End of the loaded image in the flash: the code area below the data window.
extern u32 v_tatfl_ImageEnd;
const t_OperationDescriptor* tatd0_00SemFLASHMain(t_RtkObject* pp_Object);
// Byte sum of the flash from 0 to the image's end, in both results; 0.
u8 tatd0_01MainChecksum(u32* pp_Checksum, u32* pp_TrueChecksum);
// The chip's identifiers and the sum of the words at the address-line
// pattern; 0.
u8 tatd1_04DriverFlashTest(u16* pp_Manufacturer, u16* pp_Device, u32* pp_Checksum);

void tat0_00InitInstance();
void tat0_05TatConfiguration();
void tat0_07TatModeDisplay();
// Sends the background-loop report from vp_Sender to vp_Receiver (ENV to MIS).
void tat1_02BackGroundLoop(u8 vp_Sender, u8 vp_Receiver);
// Frame routine in factory test: the RF family's frame treatment (audio
// routine, scenario, DSP commands), then the system-control family's routine.
void tat1_06Idle();
// Makes tat1_06Idle the frame routine, with the DSP interface's transfer
// for its commands: in its place layer 1's routine no longer sends them.
void tat1_06InstallIdle();
void tat10_12BackGroundLoopInCustomerMode();
extern void (*p_tatmain_BackgroundLoop)();
// The system-control family's frame routine, run by tat1_06Idle when set.
extern void (*p_tatsc_AddressFrameInt)();
// Task number of the SIM driver, recorded at the factory-test start.
extern u8 v_tat_HsmcTask;

// Software version words of the build. The low byte of
// v_hm_FtaSoftwareVersion holds the two digits of the software version
// number, the first in the high nibble.
extern u32 v_hm_FtaSoftwareVersion;
extern u32 v_hm_HighProductSoftwareVersion;
extern u32 v_hm_LowProductSoftwareVersion;

// ---- Records (byte view, big-endian fields; see tattop.h) ---------------------------

// TAT_INIT_REQ: v_Command (0x3C11 from every sender) at 8, v_Activation at 10.
enum : u16 { TATMAIN_ACTIVATION = 10 };
typedef struct st_tatmain_ActivationPcSc {
  t_MsgHeader s_MsgHeader;
  u8 a_Command[2];
  u8 v_Activation;
  u8 v_Filler;
} t_tatmain_ActivationPcSc;
// Fills a TAT_INIT_REQ as every sender writes it.
inline void tatmain_FillActivation(t_tatmain_ActivationPcSc* pp_Req) {
  pp_Req->a_Command[0] = static_cast<u8>(TAT_ENV_TEST_ACTIVE >> 8);
  pp_Req->a_Command[1] = static_cast<u8>(TAT_ENV_TEST_ACTIVE);
  pp_Req->v_Activation = 1;
}

// Background-loop report: 40 bytes.
enum : u16 {
  TATMAIN_BGL_LENGTH = 40,
  TATMAIN_BGL_IDENTITY = 8,
  TATMAIN_BGL_MODE = 12,
  TATMAIN_BGL_HIGH_VERSION = 16,
  TATMAIN_BGL_LOW_VERSION = 20,
};
enum : u32 { TATMAIN_BGLF = 0x42474C46u, TATMAIN_PAID = 0x50414944u };
typedef struct st_tatmain_BackGroundLoopScPc {
  t_MsgHeader s_MsgHeader;
  u8 a_Body[TATMAIN_BGL_LENGTH - sizeof(t_MsgHeader)];
} t_tatmain_BackGroundLoopScPc;
static_assert(sizeof(t_tatmain_BackGroundLoopScPc) == TATMAIN_BGL_LENGTH);

// Main family (TAT_MAIN_REQ): commands and their answers.
enum : u16 {
  TATMAIN_IGN_RESULT = 0x6908,
  TATMAIN_POWER_MEASURE_RESULT = 0x6910,
  TATMAIN_RX_OFFSET_RESULT = 0x6918,
  TATMAIN_BLOCKING_GD = 0x6920,
  TATMAIN_NON_BLOCKING_GD = 0x6928,
  TATMAIN_WATCHDOG = 0x6930,
  TATMAIN_RECO_RESULT = 0x6938,
  TATMAIN_ALLOCATE_RAM = 0x6940,
  TATMAIN_ALLOCATE_RAM_ANSWER = 0x6948,
  TATMAIN_FREE_RAM = 0x6950,
  TATMAIN_FREE_RAM_ANSWER = 0x6958,
};
enum : t_OperationType {
  TATRF_RX_OFFSET_ANSWER = 0x6D10,
  TATRF_POWER_MEASURE_ANSWER = 0x6D20,
  TATSC_IGN_ANSWER = 0x6F10,
  TATSC_RECO1_ANSWER = 0x7150,
  TATSC_RECO2_ANSWER = 0x7158,
  TATSC_RECO3_ANSWER = 0x8040,
};
// Lengths and offsets of the main family's records.
enum : u16 {
  TATMAIN_RESPONSE_IN = 10,          // 0x6908: v_Response
  TATMAIN_RESPONSE_OUT = 9,          // IGN and RECO answers: v_Response
  TATMAIN_RESULT_IN = 12,            // 0x6910, 0x6918: the result bytes
  TATMAIN_POWER_MEASURE_BYTES = 68,  // t_tatrf_PowerMeasureRfMain
  TATMAIN_POWER_MEASURE_LENGTH = 80,
  TATMAIN_RX_OFFSET_BYTES = 12,      // t_tatrf_RxOffsetRfMain
  TATMAIN_RX_OFFSET_LENGTH = 24,
  TATMAIN_RECO_IDENTITY = 10,        // 0x6938: v_RecoIdentity, then v_Response at 12
  TATMAIN_RECO_RESPONSE = 12,
  TATMAIN_RAM_FIELD = 12,            // 0x6940: v_Size; 0x6950: v_Address
  TATMAIN_RAM_COMMAND_LENGTH = 16,
  TATMAIN_ALLOC_ADDRESS = 8,         // t_tatmain_AllocateRAMScPc
  TATMAIN_ALLOC_SIZE = 12,
  TATMAIN_ALLOC_ERROR = 16,
  TATMAIN_ALLOC_LENGTH = 20,
};
enum : u8 { TATMAIN_NO_EVENT = 2 };  // v_Response of a time-out
// Blocks of 0x6940 that may be released by 0x6950.
enum : u8 { TATMAIN_RAM_BLOCKS = 16 };

// General Defense codes of the main family and the start.
enum : u32 {
  TATMAIN_GD_COMMAND = 0x51000000,
  TATMAIN_GD_HANDLER = 0x51000002,
  TATMAIN_GD_TIMEOUT = 0x51000702,
  TATMAIN_GD_RAM_MARKERS = 0x50000500,
  TATMAIN_GD_SHORT = 0x51000104,  // a command shorter than its family's body (level 2)
};

// ---- Handlers (state tables) ----------------------------------------------------------

const t_OperationDescriptor* tat1_04SemTATActivation(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat10_00SemMain(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat40_00SemADCMain(t_RtkObject* pp_Object);
// System-control family (versions, IGN and RECO line tests, burst mode).
const t_OperationDescriptor* tat90_00SemSCMain(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat10_08SemTimeoutIgnInterruptManagement(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat10_09SemTimeoutReco1InterruptManagement(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat10_10SemTimeoutReco2InterruptManagement(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat10_11SemTimeoutReco3InterruptManagement(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat10_13SemTimeoutOnkeyInterruptManagement(t_RtkObject* pp_Object);
// Time-out of the IGN or a RECO test: answers the stored transmitter.
void tat10_07SemMainTimeoutInterruptManagement(t_ProcessIdentity vp_Receiver, t_OperationType vp_Answer);

extern const t_OperationDescriptor s_tat_INIT[];
extern const t_OperationDescriptor s_tat_ON[];
extern const t_OperationDescriptor s_tat_WAIT_SAP[];

// The kernel start's state of the process (tests start from it).
void tatmain_Reset();

// ---- System-control family ---------------------------------------------------------

// Answer offsets and sizes.
enum : u16 {
  TATSC_DSP_VERSION_AT = 12,     // 0x6F68, 16 bytes
  TATSC_REGISTER_VALUE = 12,     // 0x6F78, 16 bytes
  TATSC_DSP_REGISTER_AT = 10,    // 0x6FE8
  TATSC_CUST_VERSION = 9,        // 0x8050, 0x8058: 11 bytes
  TATSC_CUST_VERSION_LENGTH = 20,
  TATSC_VERSION_BYTES = 11,
  TATSC_I2C_DATA = 16,           // 0x6FD0: write data in the command
  TATSC_I2C_READ_AT = 12,        // read data in the answer
  TATSC_I2C_MAX = 256,
  TATSC_UART_FRAME_LENGTH = 17,
  TATSC_UART_TIMEOUT_TICKS = 326,
};
enum : u32 { TATSC_LCD_BYTES = 112u * 112u };
enum : u16 { TATSC_UART1_SOURCE = 1u << 7 };  // UART1 receive
// The customer MMI and bitmap versions (0x8050, 0x8058).
extern u8 a_tatsc_CustMmiVersion[TATSC_VERSION_BYTES];
extern u8 a_tatsc_CustBitmapVersion[TATSC_VERSION_BYTES];
// A process's entry before its first substitution (0x6F80 puts it back).
struct t_tatsc_SavedProcess {
  t_ProcessTaskSpecification s_Entry;
  bool v_Saved;
};
extern t_tatsc_SavedProcess a_tatsc_Substituted[RTK_NB_PROCESS_IN_SYS];
// A UART loop test waits for its frame.
extern bool v_tatsc_UartTestPending;
// The UART test's serial-link frame of 17 bytes.
void tatsc_UartTestFrame(u8* pp_Frame);
const t_OperationDescriptor* tat97_01SemTimerUART(t_RtkObject* pp_Object);
void tatsc_Reset();

// ---- SIM family ----------------------------------------------------------------------

enum : u16 { TATSIM_TEST = 0x6E00 };
enum : u32 { TATSIM_GD_HANDLER = 0x58500002, TATSIM_TIMER_TICKS = 28 };
const t_OperationDescriptor* tat80_00SemSIMMain(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat80_01SemTimerSIM(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat80_02SemAnswerPC(t_RtkObject* pp_Object);
