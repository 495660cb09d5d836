// Factory-test RF and DSP family (TAT_RF_REQ): radio initialisation, chip
// registers, single bursts, synthesizer modes, and the eight-slot scenario
// that the DSP runs every frame with its transmit levels, channels and
// measurements. Also the bands of ARFCNs and the transmit levels each band
// accepts. What TAT's state table, its frame routine and the DSP-result
// interrupt call.
#pragma once

#include "dsptat.h"
#include "rtkgener.h"
#include "rtkproc.h"

// Band codes.
enum : u8 {
  TATRF_BAND_GSM900 = 1,
  TATRF_BAND_EGSM900 = 2,
  TATRF_BAND_DCS1800 = 4,
  TATRF_BAND_PCS1900 = 8,
  TATRF_BAND_GSM850 = 16,
  TATRF_NO_BAND = 255,
};
enum : u16 { TATRF_PCS_MARKER = 0x8000 };

// v_Error values of the family.
enum : u8 {
  TATRF_ERR_NONE = 0,
  TATRF_ERR_MODE = 2,
  TATRF_ERR_SCENARIO = 9,
  TATRF_ERR_LEVEL = 11,
  TATRF_ERR_NO_SAVED = 33,
  TATRF_ERR_BUSY = 221,
  TATRF_ERR_NO_BAND = 255,
};

// The band of an ARFCN (the PCS marker in bits 12-15).
u8 tat55_01FillFreqBand(u16 vp_Arfcn);
// 0 when the power-level code is allowed in the band, else 11.
u8 tat55_03CheckTxLevelWithFreqBand(u8 vp_Level, u8 vp_Band);

// ---- Commands ----------------------------------------------------------------------

enum : u16 {
  TATRF_RADIO_INIT = 0x6D00,
  TATRF_IC_REGISTER = 0x6D08,
  TATRF_RX_OFFSET = 0x6D10,
  TATRF_RX_BURSTS = 0x6D18,
  TATRF_POWER_MEASURE = 0x6D20,
  TATRF_START_TX_BURST = 0x6D28,
  TATRF_STOP_TX_BURST = 0x6D30,
  TATRF_TX_LEVEL = 0x6D38,
  TATRF_TX_CHANNEL = 0x6D40,
  TATRF_SYNTHE_CONTINUOUS = 0x6D48,
  TATRF_SYNTHE_TDMA = 0x6D50,
  TATRF_SYNTHE_HOPPING = 0x6D58,
  TATRF_DEFAULT_PARAM = 0x6D78,
  TATRF_PA_IDENTIFICATION = 0x6D80,
  TATRF_FOI_INIT = 0x6D88,
  TATRF_FRAME_CONFIG_UPDATE = 0x6D90,
  TATRF_FRAME_INTERRUPT_CONFIG = 0x6D98,
  TATRF_DYNAMIC_CONFIG_UPDATE = 0x6DA8,
};

// Request and answer offsets (big-endian fields, see tattop.h).
enum : u16 {
  TATRF_FIELD10 = 10,
  TATRF_FIELD11 = 11,
  TATRF_FIELD12 = 12,
  // 0x6D08
  TATRF_IC_DATA = 12, TATRF_IC_TYPE = 16, TATRF_IC_ADR = 17, TATRF_IC_MODE = 18, TATRF_IC_LENGTH = 19,
  TATRF_IC_READ_ADR = 9, TATRF_IC_READ_DATA = 12, TATRF_IC_READ_LENGTH = 16,
  // 0x6D10
  TATRF_OFFSET_AGC = 10, TATRF_OFFSET_BANDS = 12, TATRF_OFFSET_MODE = 20, TATRF_OFFSET_LENGTH = 21,
  // 0x6D18
  TATRF_RX_FREQ = 10, TATRF_RX_TEMPERATURE = 12, TATRF_RX_MON_FREQ = 16, TATRF_RX_MODE = 18,
  TATRF_RX_POWER = 19, TATRF_RX_LENGTH = 20,
  // 0x6D20: t_tatrf_PowerMeasInput at 12
  TATRF_PM_TEMPERATURE = 12, TATRF_PM_FREQ = 16, TATRF_PM_DAC = 18, TATRF_PM_MODE = 20,
  TATRF_PM_ACCURACY = 21, TATRF_PM_POWER = 22, TATRF_PM_LENGTH = 23,
  // 0x6D38, 0x6D40
  TATRF_LEVEL_MODE = 10, TATRF_LEVELS = 12, TATRF_LEVEL_LENGTH = 20,
  TATRF_CHANNELS = 12, TATRF_CHANNEL_LENGTH = 28,
  // 0x6D48, 0x6D50, 0x6D58
  TATRF_SYN_FREQ = 10, TATRF_SYN_WORD = 12, TATRF_SYN_MODE = 16, TATRF_SYN_LENGTH = 17,
  TATRF_TDMA_TX = 10, TATRF_TDMA_RX = 12, TATRF_TDMA_MON = 14, TATRF_TDMA_MODE = 16, TATRF_TDMA_LEVEL = 17,
  TATRF_TDMA_LENGTH = 18,
  TATRF_HOP_TX = 10, TATRF_HOP_RX = 12, TATRF_HOP_MODE = 14, TATRF_HOP_LENGTH = 15,
  // 0x6D80
  TATRF_PA_ID = 9,
  // 0x6D90, 0x6DA8: t_tatdsp_SlotResProgPcSc
  TATRF_CFG_GPRS = 10, TATRF_CFG_MODE = 11, TATRF_CFG_PARAMS = 12, TATRF_CFG_PARAM_SIZE = 12,
  TATRF_CFG_TYPES = 108, TATRF_CFG_CAPA = 116, TATRF_CFG_TEMPERATURE = 120, TATRF_CFG_NB_MEAS = 124,
  TATRF_CFG_LENGTH = 128,
  TATRF_CFG_GPRS_OUT = 9, TATRF_CFG_STATUS_OUT = 10,
  // 0x6D98
  TATRF_IT_START_STOP = 10, TATRF_IT_GPRS = 11, TATRF_IT_CHANGE = 12, TATRF_IT_LENGTH = 13,
};
// Offsets inside one 12-byte slot record of a scenario request.
enum : u8 {
  TATRF_SLOT_RX_FREQ = 0, TATRF_SLOT_RX_DAC = 2, TATRF_SLOT_RX_EXPECTED = 4, TATRF_SLOT_RX_PM_MODE = 5,
  TATRF_SLOT_RX_OFFSET_BAND = 6,
  TATRF_SLOT_TX_FREQ = 0, TATRF_SLOT_TX_LEVEL = 2, TATRF_SLOT_TX_MODE = 3, TATRF_SLOT_TX_TA = 4,
};
// Results sent through the main family (TAT_MAIN_REQ 0x6910, 0x6918).
enum : u16 {
  TATRF_RESULT_AT = 12,
  TATRF_POWER_RESULT_BYTES = 68, TATRF_POWER_RESULT_LENGTH = 80, TATRF_POWER_AVERAGE = 12 + 64,
  TATRF_OFFSET_RESULT_BYTES = 12, TATRF_OFFSET_RESULT_LENGTH = 24,
};

// Slot resource types of a scenario request.
enum : u8 {
  TATRF_SLOT_NONE = 0,
  TATRF_SLOT_DC_OFFSET = 1,
  TATRF_SLOT_POWER = 2,
  TATRF_SLOT_POWER_FIXED = 3,
  TATRF_SLOT_RX_GSM = 4,
  TATRF_SLOT_RX_GPRS = 5,
  TATRF_SLOT_TX_NB = 6,
  TATRF_SLOT_TX_FILLED = 7,
  TATRF_SLOT_TX_AB = 8,
  TATRF_SLOT_INTERFERENCE = 9,
  TATRF_SLOT_RX = 10,
  TATRF_SLOT_RX_POWER = 254,
  TATRF_SLOT_KEEP = 255,
};
// Report kinds (bits 8-11 of a return_id).
enum : u8 {
  TATRF_KIND_OFFSET = 1,
  TATRF_KIND_POWER = 3,
  TATRF_KIND_POWER_LAST = 4,
  TATRF_KIND_NONE = 5,
  TATRF_KIND_RX_GSM = 6,
  TATRF_KIND_RX_GSM_LAST = 7,
  TATRF_KIND_RX_GPRS = 8,
  TATRF_KIND_RX_GPRS_LAST = 9,
  TATRF_KIND_INTERF = 10,
  TATRF_KIND_INTERF_LAST = 11,
};
// Scenario status.
enum : u8 {
  TATRF_STATUS_NONE = 0,
  TATRF_STATUS_STOPPED = 1,
  TATRF_STATUS_IDLE = 2,
  TATRF_STATUS_RUNNING = 3,
  TATRF_STATUS_MEASURING = 4,
};
enum : u8 { TATRF_SLOTS = 8 };

// General Defense codes.
enum : u32 {
  TATRF_GD_HANDLER = 0x55320002,
  TATRF_GD_ACCURACY = 0x55330801,
  TATRF_GD_IC_TYPE = 0x5FF00102,
  TATRF_GD_RESULT_KIND = 0x5FF00200,
  TATRF_GD_RX_MODE = 0x5FF10801,
  TATRF_GD_SYNTHE = 0x5FF10802,
  TATRF_GD_MEASURE_START = 0x5FF10B00,
};

// ---- State -------------------------------------------------------------------------

struct t_tatrf_Flags {
  u8 v_tatrf_RadioWindowsClosed;
  u8 v_tatrf_SyntTXMode;
  bool v_tatrf_OffsetMode;
  bool v_tatrf_OffsetMeasureInProgress;
  bool v_tatrf_RxPowerMeasInProgress;
  bool v_tatrf_InterfMeasInProgress;
  bool v_tatrf_PowerMeasureNotDone;
  bool v_tatrf_PowerMeasureMode;
  bool v_tatrf_PowerMeasureMemAlloc;
  bool v_tatrf_StopTx;
  bool v_tatrf_NewTxLevel;
  bool v_tatrf_FlagAudioLoop;
  bool v_tatrf_Toggle;
  bool v_tatrf_ProdCellActive;
  bool v_tatrf_NoResponsToSend;
  bool v_tatrf_FrameToUpdate;
  bool v_tatrf_TxResourceInPipe;
  bool v_tatrf_TxResourceExists;
};
extern t_tatrf_Flags s_tatrf_Flags;

// The scenario the DSP runs (nullptr before the first RF command) and the
// one a scenario update saved (nullptr when none).
extern t_dsp_TatRadioProgramming* p_tatdsp_SlotResourceSaved;
extern t_dsp_TatRadioProgramming* p_tatdsp_ScenarioSaved;
extern u8 v_tatdsp_SlotCfg_Status;
extern u8 v_tatdsp_PowerMeasSlot, v_tatdsp_RxPowerMeasSlot, v_tatdsp_OffsetMeasSlot, v_tatdsp_InterefenceMeasSlot;
extern s8 v_tatrf_RestNbMeasure;
extern s32 v_tatrf_RadioTemperature;

// Measurement accumulators (allocated with a measurement, released when
// the scenario stops).
struct t_tatrf_Accumulators {
  s16 a_Min[TATRF_SLOTS];
  s16 a_Max[TATRF_SLOTS];
  s32 a_Sum[TATRF_SLOTS];
  u8 a_tatdsp_NbMeasForThisSlot[TATRF_SLOTS];
};
extern t_tatrf_Accumulators* p_tatrf_Accumulators;

// Single-burst test state.
extern u16 v_tatrf_RxFreq, v_tatrf_TxFreq, v_tatrf_MonFreq;
extern s8 v_tatrf_Attenuation;
extern u8 v_tatrf_RxMode, v_tatrf_SynteMode, v_tatrf_TxLevel;
// Frame hooks (the null procedure when idle). The receive routine takes
// the layer 1 slot definition and slot number.
extern void (*p_tatrf_RadioTest)();
extern void (*p_tatrf_RxPowerMeasure)(u16 vp_SlotDefinition, u8 vp_Slot);
extern void (*p_tatrf_TxBurstGeneration)(u16 vp_SlotDefinition, u8 vp_Slot);
extern void (*p_tatrf_TxBurstGenerationSaved)(u16 vp_SlotDefinition, u8 vp_Slot);
extern void (*p_tatrf_MonPowerMeasure)(u16 vp_SlotDefinition, u8 vp_Slot);
// Hands the frame's DSP commands over (step 5 of the frame routine); the
// factory-test start and every install of the factory-test frame routine
// put the DSP interface's transfer here, nothing before.
extern void (*p_tatrf_SendDspCommands)();

// ---- Entry points --------------------------------------------------------------------

const t_OperationDescriptor* tat50_00SemRFMain(t_RtkObject* pp_Object);
// Frame routine of factory-test mode (run by tat1_06Idle).
void tatf0_06DspFrameTreatment();
// DSP-result interrupt routine while the RF family runs: the result of
// queue v_dsp_QueueId, for the next code expected on that queue.
void tatf0_02JobControl();
// Registers a result the scenario waits for (installed as the DSP
// interface's expect callback).
void tatf0_03Expect(t_dsp_TatL1SExpect vp_Expect);
// Codes still expected on a queue (tests, fuzzing).
u8 tatrf_ExpectedCount(u8 vp_Queue);
// The scenario exists (allocated and zeroed, every slot type 0, status 2).
void tatf0_07FrameInitialization();

// The kernel start's state of the family (tests start from it).
void tatrf_Reset();
