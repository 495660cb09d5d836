// Factory test, common part: the command and answer heads, the answer
// addressing, the unknown-event answer, the families' resource words and
// the UART0 flow control of factory-test mode. What the factory-test
// families and the engineering mode may call.
//
// Factory-test messages reach TAT from the PC through the medium interface
// switch, which copies the body as the PC sent it: every field after the
// 8-byte kernel header is big-endian, in commands from inside the handset
// as well. The records below give that byte view; tattop_Get16/32 and
// tattop_Put16/32 read and write its fields.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"

// Operation types of the factory-test process.
enum : t_OperationType {
  TAT_AUDIO_REQ = 0x3C00,
  TAT_RF_REQ = 0x3C01,
  TAT_SC_REQ = 0x3C02,
  TAT_ADC_REQ = 0x3C03,
  TAT_SIM_REQ = 0x3C06,
  TAT_INIT_REQ = 0x3C07,
  TAT_BACKGROUND_LOOP_REQ = 0x3C08,
  TAT_LIMITED_BACKGROUND_LOOP_REQ = 0x3C09,
  TAT_MAIN_REQ = 0x3C0B,
  TAT_FLASH_REQ = 0x3C0D,
  TAT_ENV_TEST_ACTIVE = 0x3C11,
  TAT_PMU_REQ = 0x3C17,
  TAT_UNKNOWN_EVENT_IND = 0x3C1E,
  TAT_RF_ANSWER = 0x6D00,
};
// Timers of TAT (operation of the timer identity).
enum : u16 {
  TAT_TIMER_SIM = 0x3C0A,
  TAT_TIMER_UART_TEST = 0x3C0C,
  TAT_TIMER_FLOW_CONTROL = 0x3C16,
  TAT_TIMER_IGN = 0x3C18,
  TAT_TIMER_RECO1 = 0x3C19,
  TAT_TIMER_RECO2 = 0x3C1A,
  TAT_TIMER_RECO3 = 0x3C1B,
  TAT_TIMER_ONKEY = 0x3C20,
  TAT_TIMER_PMU_ONKEY = 0x3C30,
  TAT_TIMER_PMU_RECO1 = 0x3C38,
  TAT_TIMER_PMU_RECO2 = 0x3C40,
};

// v_Error values.
enum : u8 {
  TAT_ERR_NONE = 0,
  TAT_ERR_FAILED = 1,
  TAT_ERR_UNKNOWN = 2,
  TAT_ERR_TIMEOUT = 21,
  TAT_ERR_ALLOC = 41,
  TAT_ERR_RELEASE = 42,
  TAT_ERR_BUSY = 221,
};

// t_tattop_GenericPcSc: header + v_Command (big-endian at 8).
enum : u16 { TATTOP_COMMAND = 8, TATTOP_COMMAND_END = 10 };
typedef struct st_tattop_GenericPcSc {
  t_MsgHeader s_MsgHeader;
  u8 a_Command[2];
} t_tattop_GenericPcSc;
// t_tattop_GenericScPc: header + v_Error; 12 bytes when nothing follows.
enum : u16 { TATTOP_ERROR = 8, TATTOP_ANSWER_LENGTH = 12 };
typedef struct st_tattop_GenericScPc {
  t_MsgHeader s_MsgHeader;
  u8 v_Error;
  u8 a_Body[3];
} t_tattop_GenericScPc;
static_assert(sizeof(t_tattop_GenericScPc) == TATTOP_ANSWER_LENGTH);

inline u16 tattop_Get16(const t_MsgHeader* pp_Msg, u16 vp_Offset) {
  return rtk_GetBe16(reinterpret_cast<const u8*>(pp_Msg) + vp_Offset);
}
inline u32 tattop_Get32(const t_MsgHeader* pp_Msg, u16 vp_Offset) {
  return rtk_GetBe32(reinterpret_cast<const u8*>(pp_Msg) + vp_Offset);
}
inline void tattop_Put16(t_MsgHeader* pp_Msg, u16 vp_Offset, u16 vp_Value) {
  rtk_PutBe16(reinterpret_cast<u8*>(pp_Msg) + vp_Offset, vp_Value);
}
inline void tattop_Put32(t_MsgHeader* pp_Msg, u16 vp_Offset, u32 vp_Value) {
  rtk_PutBe32(reinterpret_cast<u8*>(pp_Msg) + vp_Offset, vp_Value);
}
inline u8* tattop_Bytes(t_MsgHeader* pp_Msg) { return reinterpret_cast<u8*>(pp_Msg); }

// ---- Answers -------------------------------------------------------------------

// A zeroed message of vp_Length bytes (header included) from the pools, its
// length set; nullptr when the pools have none.
t_MsgHeader* tattop_NewMsg(u16 vp_Length);
// Sends an answer to a command: from the command's receiver with the
// instance byte of its transmitter, to its transmitter with instance 0.
// Releases the answer when it cannot be sent.
void tat0_01InstanceManagement(const t_MsgHeader* pp_Command, t_OperationType vp_Operation,
                               t_MsgHeader* pp_Answer);
// Builds and sends a 12-byte answer {v_Error, vp_Response at 9}.
void tattop_Answer12(const t_MsgHeader* pp_Command, t_OperationType vp_Operation, u8 vp_Error,
                     u8 vp_Response = 0);
// An answer to a stored transmitter (asynchronous results), sent from TAT
// with the transmitter's instance byte.
void tattop_AnswerTo(t_ProcessIdentity vp_Transmitter, t_OperationType vp_Operation, t_MsgHeader* pp_Answer);
// TAT_UNKNOWN_EVENT_IND (header only) from TAT to the sender of an
// unexpected message; timers and events get nothing, nor do such answers
// and messages whose transmitter is TAT.
const t_OperationDescriptor* tat1_01SemUnknownEvent(t_RtkObject* pp_Object);
// Does nothing (answers of other processes that TAT ignores).
const t_OperationDescriptor* tat0_03SemIdle(t_RtkObject* pp_Object);

// ---- Resource words --------------------------------------------------------------
// One reservation bit per command, the first member in the most significant
// bit. Each change is one read-modify-write with interrupts masked.

inline constexpr u32 tattop_Bit(u8 vp_Member) { return 0x80000000u >> vp_Member; }
enum : u32 {  // audio
  TAT_RES_AUDIO_LOOP = tattop_Bit(0),
  TAT_RES_AUDIO_UPDATE = tattop_Bit(1),
};
enum : u32 {  // RF
  TAT_RES_RADIO_INIT = tattop_Bit(0),
  TAT_RES_IC_REGISTER = tattop_Bit(1),
  TAT_RES_RX_OFFSET = tattop_Bit(2),
  TAT_RES_RX_BURST = tattop_Bit(3),
  TAT_RES_POWER_MEASURE = tattop_Bit(4),
  TAT_RES_START_TX_BURST = tattop_Bit(5),
  TAT_RES_STOP_TX_BURST = tattop_Bit(6),
  TAT_RES_TX_LEVEL_UPDATE = tattop_Bit(7),
  TAT_RES_TX_CHANNEL_UPDATE = tattop_Bit(8),
  TAT_RES_SYNTHE_CONTINUOUS = tattop_Bit(9),
  TAT_RES_SYNTHE_TDMA = tattop_Bit(10),
  TAT_RES_SYNTHE_HOPPING = tattop_Bit(11),
  TAT_RES_READ_RAMPING = tattop_Bit(12),
  TAT_RES_WRITE_RAMPING = tattop_Bit(13),
  TAT_RES_DEFAULT_PARAM = tattop_Bit(14),
  TAT_RES_PA_IDENTIFICATION = tattop_Bit(15),
  TAT_RES_FOI_INIT = tattop_Bit(16),
  TAT_RES_FRAME_CONFIG = tattop_Bit(17),
  TAT_RES_FRAME_CONFIG_UPDATE = tattop_Bit(18),
  TAT_RES_FRAME_INTERRUPT_CONFIG = tattop_Bit(19),
};
enum : u32 {  // system control
  TAT_RES_CONFIG = tattop_Bit(0),
  TAT_RES_SET_REGISTER = tattop_Bit(1),
  TAT_RES_SET_DSP = tattop_Bit(2),
  TAT_RES_SUBSTITUT_PROCESS = tattop_Bit(3),
  TAT_RES_RESTITUT_PROCESS = tattop_Bit(4),
  TAT_RES_IGN = tattop_Bit(5),
  TAT_RES_SLEEP_MODE = tattop_Bit(6),
  TAT_RES_FREQUENCY = tattop_Bit(7),
  TAT_RES_RESET_DSP_RESULT_INT = tattop_Bit(8),
  TAT_RES_RESET_FRAME_INT = tattop_Bit(9),
  TAT_RES_PMU_CMD = tattop_Bit(10),
  TAT_RES_I2C_CMD = tattop_Bit(11),
  TAT_RES_CHANGE_UART = tattop_Bit(12),
  TAT_RES_CALI_13M_32K = tattop_Bit(13),
  TAT_RES_DSP_READ_REGISTER = tattop_Bit(14),
  TAT_RES_PMU_SWITCH_ALIM = tattop_Bit(15),
  TAT_RES_DATA_PACK_ID = tattop_Bit(16),
  TAT_RES_RECO_PIN_TEST = tattop_Bit(17),
  TAT_RES_RECO_1 = tattop_Bit(18),
  TAT_RES_RECO_2 = tattop_Bit(19),
  TAT_RES_RECO_3 = tattop_Bit(20),
  TAT_RES_LCD_REFRESH = tattop_Bit(21),
  TAT_RES_MMI = tattop_Bit(22),
  TAT_RES_CUST_BIT_MAP = tattop_Bit(23),
  TAT_RES_ONKEY = tattop_Bit(24),
  TAT_RES_BURST_MODE = tattop_Bit(25),
};
enum : u32 {  // power-management chip
  TAT_RES_HECI_READ = tattop_Bit(0),
  TAT_RES_HECI_WRITE = tattop_Bit(1),
  TAT_RES_HECI_ENABLE_INT = tattop_Bit(2),
  TAT_RES_HECI_DISABLE_INT = tattop_Bit(3),
  TAT_RES_PMU_ONKEY = tattop_Bit(4),
  TAT_RES_PMU_RECO_1 = tattop_Bit(5),
  TAT_RES_PMU_RECO_2 = tattop_Bit(6),
};
extern u32 s_tataudio_ressources, s_tatrf_ressources, s_tatsc_ressources, s_tat7702x_ressources;
// Sets the bits of vp_Mask in the word; false (nothing changed) when one of
// them was already set: the command is busy.
bool tattop_Reserve(u32* pp_Word, u32 vp_Mask);
void tattop_Release(u32* pp_Word, u32 vp_Mask);

// ---- Family dispatch -----------------------------------------------------------
// Every family handler: the command's flag is checked (busy: a 12-byte
// answer with v_Error 221 at once), set, the answer of the command's size
// taken and the command run; its result goes to v_Error and the flag is
// cleared, unless the command completes asynchronously (its answer is then
// released and the flag cleared when the asynchronous answer is sent). The
// answer carries the command code as operation type. A code of no command,
// or a message shorter than the command's body, is answered as an unknown
// event and reported at level 2 with the family's code.

// Runs a command; returns v_Error and may fill the answer's other fields.
typedef u8 (*t_tattop_Run)(const t_MsgHeader* pp_Command, t_MsgHeader* pp_Answer);
typedef struct st_tattop_Command {
  u16 v_Code;
  u32 v_Resource;       // its flag in the family's word (0: none)
  u16 v_CommandLength;  // bytes the command needs, header included
  u16 v_AnswerLength;   // bytes of its answer, header included
  bool v_Async;         // its answer comes later
  t_tattop_Run p_Run;
} t_tattop_Command;
typedef struct st_tattop_Family {
  u32* p_Resources;  // the family's resource word (nullptr: none)
  const t_tattop_Command* p_Commands;
  u8 v_NbCommands;
  u32 v_GdCode;      // reported for a code of no command
  const bool* p_Mute;  // while it is true no answer goes out (nullptr: never)
} t_tattop_Family;
const t_OperationDescriptor* tattop_Dispatch(t_RtkObject* pp_Object, const t_tattop_Family& vp_Family);
enum : u32 { TATTOP_GD_SHORT = 0x50000105 };  // a family command shorter than its body

// Transmitters kept for asynchronous answers.
extern t_ProcessIdentity v_tatsc_IgnTransmitter, v_tatsc_Reco1Transmitter, v_tatsc_Reco2Transmitter,
    v_tatsc_Reco3Transmitter, v_tatsc_UartTestTransmitter, v_tatsc_UartChangedTransmitter;
extern t_ProcessIdentity v_tatrf_PowerMeasureTransmitter, v_tatrf_RxOffsetTransmitter,
    v_tatrf_ReadBBIRegTransmitter;
extern t_ProcessIdentity v_tat7702x_OnkeyTransmitter, v_tat7702x_Reco1Transmitter, v_tat7702x_Reco2Transmitter;

// ---- UART0 flow control -----------------------------------------------------------
// The PC acknowledges each frame the handset sends on UART0 by changing the
// level of the handset's CTS input; one frame is in flight at a time.

enum : u8 { TAT_SEM_UART0 = 29, TAT_SEM_REQUESTER = 43 };
enum : u32 { TAT_FLOW_TIMEOUT_TICKS = 196 };
// UART0 ubcon: CTS input (1 = the PC says stop), flow-control output.
enum : u32 { TAT_UART0_UBCON = 0xFFFF900Bu };
enum : u8 { TAT_UBCON_CTS = 0x04, TAT_UBCON_FLOW_OUT = 0x08 };
// External line 1 taken from the CTS wire, its interrupt source.
enum : u16 { TAT_ICU_EXT1 = 1u << 1 };
enum : u32 {
  TAT_GD_FLOW_NO_CHANGE = 0x50001200,  // OR the counter
  TAT_GD_FLOW_TIMEOUT = 0x50001300,    // OR the counter
};

extern bool v_tattop_deactivated;
extern u8 v_tattop_CountCheckCts;
extern u8 v_tattop_TxUart0FlowControlInitialState;

void tat0_12Uart0RxFlowControl();               // each frame received on UART0
void tat0_16TxUart0FlowControlInitialState();   // before each UART0 transmission
void tat0_14Uart0TxFlowControl();               // at the end of each UART0 transmission
void tat0_18Uart0TxFlowControlTreatment();      // external interrupt 1
const t_OperationDescriptor* tat0_19Uart0TxFlowControlTimeout(t_RtkObject* pp_Object);

// The kernel start's state of this part (tests start from it).
void tattop_Reset();
