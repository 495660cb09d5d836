// Factory-test RF family, command side: radio initialisation, chip
// registers, single bursts, synthesizer modes, transmit levels and
// channels, scenario updates, start and stop, measurement starts.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "dsp.h"
#include "dspcal.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "hen0data.h"
#include "hostreg.h"
#include "rtke.h"
#include "tatrf.h"
#include "tatrfint.h"
#include "tattop.h"

namespace {

// Answers are muted while a receive test in mode 4 runs.
bool v_Mute;
// The routine that ends a register read of the baseband interface.
void (*p_SavedAdcReturn)();
// Frames until mode 4 of the receive test re-initialises the radio.
u8 v_Mode4Frames;
// The register a baseband-interface read waits for.
u8 v_ReadAdr;

// WaitTicks spends TICK_POLLS polls per tick, so with the value 1 a wait of LEVEL_STEP_TICKS is
// 3060 bus polls. MEASURE_WAIT_POLLS bounds the busy wait in WaitMeasurements, so that wait ends
// even when no frame interrupt arrives.
enum : u32 { TICK_POLLS = 1, LEVEL_STEP_TICKS = 3060, MEASURE_WAIT_POLLS = 200000 };
// RX_MODE_IDLE lies outside the modes RxBursts accepts (0, 4 and 5), so a finished receive test
// cannot be mistaken for a running one.
enum : u8 { OFFSET_FRAMES = 1, RX_MODE_IDLE = 255 };

const u8* Bytes(const t_MsgHeader* m) { return reinterpret_cast<const u8*>(m); }
u8 B(const t_MsgHeader* m, u16 o) { return Bytes(m)[o]; }
u16 W(const t_MsgHeader* m, u16 o) { return tattop_Get16(m, o); }

// The scenario block is reached through a pointer without a null check, so that pointer must be
// set before Slot or any helper built on it is called.
t_dsp_TatRadioProgramming& Scenario() { return *p_tatdsp_SlotResourceSaved; }
// The mask keeps the index within 0 to 7; an index of 8 would land on slot 0 again.
t_dsp_TatTypeRadioResource& Slot(u8 s) { return Scenario().a_dsp_TatTypeRadioResource[s & 7]; }

// Packs the report identifier of a slot: kind in the high byte, the low four bits of the type in
// bits 4 to 7, the slot in bits 0 to 2. Kind 0x0A, type 9 and slot 3 give 0xA93. A type above 15
// loses its upper bits.
u16 Id(u8 vp_Kind, u16 vp_Type, u8 vp_Slot) {
  return static_cast<u16>(vp_Kind << 8 | (vp_Type & 0xF) << 4 | (vp_Slot & 7));
}

// Busy wait that holds up the calling process; its real length depends on how long one bus poll
// takes.
void WaitTicks(u32 vp_Ticks) {
  for (u32 i = 0; i < vp_Ticks * TICK_POLLS; ++i) hostbus_BusyPoll();
}

// Used for bands taken straight from a message. Bands derived from a channel number are compared
// with TATRF_NO_BAND instead.
bool IsBand(u8 b) {
  return b == TATRF_BAND_GSM900 || b == TATRF_BAND_EGSM900 || b == TATRF_BAND_DCS1800 || b == TATRF_BAND_PCS1900 ||
         b == TATRF_BAND_GSM850;
}
bool Transmits(u16 t) { return t == TATRF_SLOT_TX_NB || t == TATRF_SLOT_TX_FILLED || t == TATRF_SLOT_TX_AB; }

// Each transmit type keeps its level in its own member, so type_resource must already be right
// when this is called. Slots of other types stay untouched. The level is not checked here; TxLevel
// does that before it writes.
void SetTxLevel(t_dsp_TatTypeRadioResource& r, u8 vp_Level) {
  switch (r.type_resource) {
    case TATRF_SLOT_TX_NB: r.s_dsp_TatRadioResource.tx.PwrLevel = vp_Level; break;
    case TATRF_SLOT_TX_FILLED: r.s_dsp_TatRadioResource.fill.PwrLevel = vp_Level; break;
    case TATRF_SLOT_TX_AB: r.s_dsp_TatRadioResource.rach.PwrLevel = vp_Level; break;
    default: break;
  }
}
// Channel and band are written together so that they cannot disagree. The caller passes the band
// it looked up for this same channel.
void SetTxChannel(t_dsp_TatTypeRadioResource& r, u16 vp_Arfcn, u8 vp_Band) {
  switch (r.type_resource) {
    case TATRF_SLOT_TX_NB:
      r.s_dsp_TatRadioResource.tx.Freq = vp_Arfcn;
      r.s_dsp_TatRadioResource.tx.FreqBand = vp_Band;
      break;
    case TATRF_SLOT_TX_FILLED:
      r.s_dsp_TatRadioResource.fill.Freq = vp_Arfcn;
      r.s_dsp_TatRadioResource.fill.FreqBand = vp_Band;
      break;
    case TATRF_SLOT_TX_AB:
      r.s_dsp_TatRadioResource.rach.Freq = vp_Arfcn;
      r.s_dsp_TatRadioResource.rach.FreqBand = vp_Band;
      break;
    default: break;
  }
}

// ---- Scenario requests ---------------------------------------------------------------

struct t_SlotRequest {
  // The fields hold the request as sent. Which of them count depends on the slot type: v_Dac
  // matters only to fixed-gain power slots, and v_OffsetBand replaces the band derived from v_Freq
  // in DC offset slots.
  u16 v_Freq;
  u16 v_Dac;
  s8 v_ExpectedPower;
  u8 v_PmMode;
  u8 v_OffsetBand;
  u8 v_TxLevel;
  u8 v_TxMode;
  u8 v_Ta;
};
// Reads the receive and transmit fields alike, whatever the slot type, and checks nothing;
// CheckSlot and FillSlot later pick the ones that matter. The parameter blocks lie one after
// another, TATRF_CFG_PARAM_SIZE bytes each.
t_SlotRequest SlotRequest(const t_MsgHeader* m, u8 s) {
  const u16 o = static_cast<u16>(TATRF_CFG_PARAMS + TATRF_CFG_PARAM_SIZE * s);
  t_SlotRequest r{};
  r.v_Freq = W(m, o + TATRF_SLOT_RX_FREQ);
  r.v_Dac = W(m, o + TATRF_SLOT_RX_DAC);
  // The byte is a signed power: 196 on the wire becomes -60.
  r.v_ExpectedPower = static_cast<s8>(B(m, o + TATRF_SLOT_RX_EXPECTED));
  r.v_PmMode = B(m, o + TATRF_SLOT_RX_PM_MODE);
  r.v_OffsetBand = B(m, o + TATRF_SLOT_RX_OFFSET_BAND);
  r.v_TxLevel = B(m, o + TATRF_SLOT_TX_LEVEL);
  r.v_TxMode = B(m, o + TATRF_SLOT_TX_MODE);
  r.v_Ta = B(m, o + TATRF_SLOT_TX_TA);
  return r;
}

// The slot type a request's type becomes.
u8 EffectiveType(u8 t, bool vp_Gprs) {
  // Only the two request types TATRF_SLOT_RX and TATRF_SLOT_RX_POWER are translated; a type that
  // already names a scenario slot passes through unchanged. CheckSlot and FillSlot must both get
  // the translated type, or the check would not match what is written.
  if (t == TATRF_SLOT_RX) return vp_Gprs ? TATRF_SLOT_RX_GPRS : TATRF_SLOT_RX_GSM;
  if (t == TATRF_SLOT_RX_POWER) return TATRF_SLOT_POWER;
  return t;
}

// Checks a slot of the request before anything is written: 0 or the
// answer that refuses the whole request.
u8 CheckSlot(u8 t, const t_SlotRequest& r, u8 s, bool vp_Gprs) {
  // The band is looked up for all types but judged only where the channel is used, so an empty,
  // kept or DC offset slot may carry a meaningless channel.
  const u8 vl_Band = tat55_01FillFreqBand(r.v_Freq);
  switch (t) {
    case TATRF_SLOT_NONE:
    case TATRF_SLOT_KEEP:
      return 0;
    case TATRF_SLOT_DC_OFFSET:
      return IsBand(r.v_OffsetBand) ? u8{0} : u8{TATRF_ERR_MODE};
    case TATRF_SLOT_POWER:
    case TATRF_SLOT_POWER_FIXED:
    case TATRF_SLOT_RX_GSM:
    case TATRF_SLOT_RX_GPRS:
    case TATRF_SLOT_INTERFERENCE:
      return vl_Band == TATRF_NO_BAND ? u8{TATRF_ERR_NO_BAND} : u8{0};
    case TATRF_SLOT_TX_NB:
    case TATRF_SLOT_TX_FILLED:
    case TATRF_SLOT_TX_AB: {
      // The band has to be known first, because the permitted transmit levels depend on it.
      if (vl_Band == TATRF_NO_BAND) return TATRF_ERR_NO_BAND;
      if (const u8 e = tat55_03CheckTxLevelWithFreqBand(r.v_TxLevel, vl_Band)) return e;
      if (t == TATRF_SLOT_TX_NB && r.v_TxMode > 3) return TATRF_ERR_MODE;
      if (t == TATRF_SLOT_TX_FILLED && r.v_TxMode > 1) return TATRF_ERR_MODE;
      // Packet transmission takes the positions from 3 on.
      if (vp_Gprs && t != TATRF_SLOT_TX_FILLED && s < 3) return TATRF_ERR_SCENARIO;
      return 0;
    }
    default:
      // One slot of unknown type refuses the request as a whole.
      return TATRF_ERR_SCENARIO;
  }
}

// Fills slot s of the scenario from the request (tatf0_09SetFrameConfig).
void FillSlot(u8 t, const t_SlotRequest& r, u8 s) {
  // Expects a type that went through EffectiveType and CheckSlot. It must not be called with
  // TATRF_SLOT_KEEP, since the slot is cleared before anything is filled in.
  t_dsp_TatTypeRadioResource& x = Slot(s);
  const u8 vl_Band = tat55_01FillFreqBand(r.v_Freq);
  // Slots start 625 units apart: slot 3 starts at 1875 and slot 7 at 4375, which still fits the
  // signed 16-bit field.
  const s16 vl_Start = static_cast<s16>(s * 625);
  // The gain field takes twice the requested power, so -60 is stored as -120. The extremes, -256
  // and 254, fit in s16.
  const s16 vl_Expected = static_cast<s16>(r.v_ExpectedPower * 2);
  // Clearing first keeps values of the previous slot type from surviving in fields the new type
  // does not set.
  x = {};
  x.type_resource = t;
  // A freshly filled slot carries the kind TATRF_KIND_NONE. ProgramMeasurements, or RxOffset for
  // DC offset slots, later gives it an identifier with a measurement kind.
  x.return_id = Id(TATRF_KIND_NONE, t, s);
  t_dsp_TatRadioResource& u = x.s_dsp_TatRadioResource;
  switch (t) {
    case TATRF_SLOT_DC_OFFSET:
      u.dc.Start = vl_Start;
      u.dc.FreqBand = r.v_OffsetBand;
      break;
    // The receive types share the layout of the power measurement and are filled by the same code.
    case TATRF_SLOT_POWER:
    case TATRF_SLOT_RX_GSM:
    case TATRF_SLOT_RX_GPRS:
      u.power.Start = vl_Start;
      u.power.Freq = r.v_Freq;
      u.power.FreqBand = vl_Band;
      u.power.Agc = vl_Expected;
      u.power.BurstNumber = 2;
      break;
    case TATRF_SLOT_POWER_FIXED:
      u.power_agc.Start = vl_Start;
      u.power_agc.Freq = r.v_Freq;
      u.power_agc.FreqBand = vl_Band;
      u.power_agc.Agc = vl_Expected;
      u.power_agc.vp_Dac = r.v_Dac;
      break;
    case TATRF_SLOT_TX_NB:
      u.tx.Start = vl_Start;
      u.tx.Freq = r.v_Freq;
      u.tx.FreqBand = vl_Band;
      u.tx.TimingAdvance = r.v_Ta;
      u.tx.Type_data = r.v_TxMode;
      u.tx.PwrLevel = r.v_TxLevel;
      break;
    case TATRF_SLOT_TX_FILLED:
      u.fill.Start = vl_Start;
      u.fill.Freq = r.v_Freq;
      u.fill.FreqBand = vl_Band;
      u.fill.Type_data = r.v_TxMode;
      u.fill.PwrLevel = r.v_TxLevel;
      break;
    case TATRF_SLOT_TX_AB:
      u.rach.Start = vl_Start;
      u.rach.Freq = r.v_Freq;
      u.rach.FreqBand = vl_Band;
      u.rach.PwrLevel = r.v_TxLevel;
      break;
    case TATRF_SLOT_INTERFERENCE:
      u.interf.Start = vl_Start;
      u.interf.Freq = r.v_Freq;
      u.interf.FreqBand = vl_Band;
      u.interf.Agc = vl_Expected;
      break;
    default: break;
  }
}

// Rebuilds the four measurement masks from the slot types, bit s standing for slot s. Power slots
// at positions 1 and 4 give 0x12. A slot enters at most one mask, and transmit or empty slots
// enter none. The masks must be rebuilt after slots change, because ProgramMeasurements and the
// measurement commands rely on them rather than on the types.
void ComputeMasks() {
  v_tatdsp_PowerMeasSlot = v_tatdsp_RxPowerMeasSlot = v_tatdsp_OffsetMeasSlot = v_tatdsp_InterefenceMeasSlot = 0;
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    const u8 b = static_cast<u8>(1u << s);
    switch (Slot(s).type_resource) {
      case TATRF_SLOT_DC_OFFSET: v_tatdsp_OffsetMeasSlot |= b; break;
      case TATRF_SLOT_POWER:
      case TATRF_SLOT_POWER_FIXED: v_tatdsp_PowerMeasSlot |= b; break;
      case TATRF_SLOT_RX_GSM:
      case TATRF_SLOT_RX_GPRS: v_tatdsp_RxPowerMeasSlot |= b; break;
      case TATRF_SLOT_INTERFERENCE: v_tatdsp_InterefenceMeasSlot |= b; break;
      default: break;
    }
  }
}

// Step 4 of start and stop: every measured slot reports.
void ProgramMeasurements() {
  // Works from the masks and rewrites only type and return identifier; start, channel and gain
  // stay as FillSlot left them.
  const bool vl_Gprs = Scenario().GPRSMode;
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    t_dsp_TatTypeRadioResource& r = Slot(s);
    if (v_tatdsp_PowerMeasSlot >> s & 1) {
      // The mode flag chooses between the two power types, so PowerMeasure has to set it before it
      // starts the measurement. A slot configured as one type can change to the other here.
      r.type_resource = s_tatrf_Flags.v_tatrf_PowerMeasureMode ? TATRF_SLOT_POWER_FIXED : TATRF_SLOT_POWER;
      r.return_id = Id(TATRF_KIND_POWER, r.type_resource, s);
    }
    // Offset slots get a reporting identifier only while an offset measurement has been requested
    // through RxOffset.
    if ((v_tatdsp_OffsetMeasSlot >> s & 1) && s_tatrf_Flags.v_tatrf_OffsetMeasureInProgress) {
      r.type_resource = TATRF_SLOT_DC_OFFSET;
      r.return_id = Id(TATRF_KIND_OFFSET, r.type_resource, s);
    }
    if (v_tatdsp_InterefenceMeasSlot >> s & 1) {
      r.type_resource = TATRF_SLOT_INTERFERENCE;
      // Same layout as Id produces: slot 3 gives 0xA93, which is kind 0xA, type digit 9, slot 3.
      r.return_id = static_cast<u16>(0xA90 + s);
    }
    if (v_tatdsp_RxPowerMeasSlot >> s & 1) {
      r.type_resource = vl_Gprs ? TATRF_SLOT_RX_GPRS : TATRF_SLOT_RX_GSM;
      r.return_id = Id(vl_Gprs ? TATRF_KIND_RX_GPRS : TATRF_KIND_RX_GSM, r.type_resource, s);
    }
  }
}

// Mode 0 leaves the packet state as it is, 1 enters packet mode and 2 leaves it. The start and
// stop requests are only raised here, not cleared. Both callers refuse values above 2 beforehand,
// which is why they ignore the result.
u8 ApplyGprs(u8 vp_Mode) {
  t_dsp_TatRadioProgramming& p = Scenario();
  switch (vp_Mode) {
    case 0: return 0;
    case 1: p.GPRSMode = p.StartGPRSMode = true; return 0;
    case 2: p.StopGPRSMode = true; p.GPRSMode = false; return 0;
    default: return TATRF_ERR_MODE;
  }
}

// The mode is a pair of bits: 1 announces a power change, 2 an allocation change, 3 both. Zero
// leaves flags that are already raised alone.
u8 ApplyChange(u8 vp_Mode) {
  t_dsp_TatRadioProgramming& p = Scenario();
  if (vp_Mode > 3) return TATRF_ERR_MODE;
  if (vp_Mode & 1) p.ChangeOneTxPower = true;
  if (vp_Mode & 2) p.ChangeAllocation = true;
  return 0;
}

// Takes the frame hook away first, then ends the measurement and gives back its accumulators.
// FrameInterruptConfig reaches it with interrupts disabled, so no frame interrupt sees the
// half-stopped state.
void StopScenario() {
  p_dsp_McTatExpect = nullptr;
  v_tatdsp_SlotCfg_Status = TATRF_STATUS_STOPPED;
  tatrf_EndMeasurement();
  tatrf_ReleaseAccumulators();
  // Dropping the saved scenario means a later restore request is refused with TATRF_ERR_NO_SAVED
  // until a new one is saved.
  p_tatdsp_ScenarioSaved = nullptr;
  // A measurement still awaited will not report: its command is free again.
  tattop_Release(&s_tatrf_ressources, TAT_RES_POWER_MEASURE | TAT_RES_RX_OFFSET);
  tatrf_StartOffsetFrames(0);
  s_tatrf_Flags.v_tatrf_OffsetMeasureInProgress = false;
}

// Operation 0 turns a stopped scenario idle, 1 stops it, 3 starts it and 4 starts it with its
// measurements programmed. Operation 4 is also accepted while a scenario runs or measures. The
// caller has to disable interrupts, because slots, hook and status change together.
u8 StartStop(u8 vp_StartStop, u8 vp_Gprs, u8 vp_Change) {
  const u8 vl_Status = v_tatdsp_SlotCfg_Status;
  if (vl_Status == TATRF_STATUS_NONE) return TATRF_ERR_SCENARIO;
  // Depends on the numeric order of the status values: TATRF_STATUS_MEASURING must stay at or
  // above TATRF_STATUS_RUNNING.
  if (vl_Status >= TATRF_STATUS_RUNNING && vp_StartStop == 3) return TATRF_ERR_BUSY;
  switch (vp_StartStop) {
    case 0:
      if (vl_Status != TATRF_STATUS_STOPPED) return TATRF_ERR_SCENARIO;
      v_tatdsp_SlotCfg_Status = TATRF_STATUS_IDLE;
      return 0;
    case 1:
      StopScenario();
      return 0;
    case 3:
    case 4: {
      // Both modes are checked before anything changes, so the results of ApplyGprs and
      // ApplyChange below can be ignored.
      if (vp_Gprs > 2 || vp_Change > 3) return TATRF_ERR_MODE;
      // Runs before ApplyGprs, so the receive slots take their type from the packet mode in force
      // before this request.
      if (vp_StartStop == 4) ProgramMeasurements();
      p_dsp_McTatExpect = tatf0_03Expect;
      ApplyGprs(vp_Gprs);
      ApplyChange(vp_Change);
      // StartMeasurement has already set the measuring status; it must not be lowered to running
      // here.
      if (v_tatdsp_SlotCfg_Status != TATRF_STATUS_MEASURING) v_tatdsp_SlotCfg_Status = TATRF_STATUS_RUNNING;
      return 0;
    }
    default:
      return TATRF_ERR_SCENARIO;
  }
}

// Measurement start of 0x6D10 and 0x6D20.
u8 StartMeasurement() {
  // The caller must hold interrupts disabled. Only a running scenario can start measuring, and a
  // second start during a measurement is answered as busy.
  if (v_tatdsp_SlotCfg_Status == TATRF_STATUS_MEASURING) return TATRF_ERR_BUSY;
  if (v_tatdsp_SlotCfg_Status != TATRF_STATUS_RUNNING) return TATRF_ERR_SCENARIO;
  tatrf_AllocateAccumulators();
  v_tatdsp_SlotCfg_Status = TATRF_STATUS_MEASURING;
  // With the status just set and both modes zero, StartStop has no ground to refuse operation 4.
  // An error here would mean this function and StartStop no longer agree, so it is reported as
  // blocking.
  if (const u8 e = StartStop(4, 0, 0)) din3_0GeneralDefense(DIN_GD_BLOCKING, TATRF_GD_MEASURE_START | e);
  return 0;
}

// The measurements running: cut to two more frames and wait for the frame
// interrupt to end them; ended here when no frame comes.
void WaitMeasurements() {
  if (v_tatdsp_SlotCfg_Status != TATRF_STATUS_MEASURING) return;
  // Shortens a long measurement: 40 remaining frames become 2, while 1 stays 1.
  if (v_tatrf_RestNbMeasure > 2) v_tatrf_RestNbMeasure = 2;
  // Must be entered with interrupts enabled. The counter is lowered by the frame interrupt, so
  // with interrupts off the loop would run through all its polls.
  for (u32 i = 0; i < MEASURE_WAIT_POLLS && v_tatrf_RestNbMeasure > 0; ++i) hostbus_BusyPoll();
  if (v_tatrf_RestNbMeasure > 0) tatrf_EndMeasurement();
}

// ---- Commands -------------------------------------------------------------------------

u8 RadioInit(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Soft = B(m, TATRF_FIELD10);
  const u32 vl_Status = mc_rtk_save_disable_int();
  tatrf_ClearExpected();
  mc_rtk_restore_int(vl_Status);
  // One bit per source number. Both sources stay masked during the DSP initialisation, so neither
  // a frame nor a DSP result is handled halfway through it.
  const u16 vl_Sources = static_cast<u16>(1u << DIN_SRC_FRAME | 1u << DIN_SRC_DSP_RESULT);
  din2_11DisableInterrupt(vl_Sources);
  DSP7_0InitAll(vl_Soft);
  din2_2EnableInterrupt(vl_Sources);
  return 0;
}

// Runs in place of the normal return routine when a register value arrives. It first puts the
// saved routine back, so later reports take their usual path.
void BbiReadDone() {
  p_dsp_AddressADCReturn = p_SavedAdcReturn;
  t_MsgHeader* a = tattop_NewMsg(TATRF_IC_READ_LENGTH);
  // Released before the allocation is tested: without memory the answer is lost, but the command
  // can be used again.
  tattop_Release(&s_tatrf_ressources, TAT_RES_IC_REGISTER);
  if (a == nullptr) return;
  tattop_Put32(a, TATRF_IC_READ_DATA, v_dsp_BBIRegisterValue);
  tattop_Bytes(a)[TATRF_IC_READ_ADR] = v_ReadAdr;
  tattop_AnswerTo(v_tatrf_ReadBBIRegTransmitter, TATRF_IC_REGISTER, a);
}

u8 IcRegister(const t_MsgHeader* m, t_MsgHeader*) {
  // Type 1 writes whatever the mode says; type 2 writes with mode 0 and reads with mode 1. Other
  // combinations are reported and refused.
  const u32 vl_Data = tattop_Get32(m, TATRF_IC_DATA);
  const u8 vl_Type = B(m, TATRF_IC_TYPE), vl_Adr = B(m, TATRF_IC_ADR), vl_Mode = B(m, TATRF_IC_MODE);
  if (vl_Type == 1 || (vl_Type == 2 && vl_Mode == 0)) {
    // Only the low 16 bits of the data word reach the register.
    DSP8_3WriteICRegisters(vl_Type, static_cast<u16>(vl_Data), vl_Adr);
    return 0;
  }
  if (vl_Type == 2 && vl_Mode == 1) {
    // Answered when the DSP reports the register.
    v_tatrf_ReadBBIRegTransmitter = m->s_Transmitter;
    v_ReadAdr = vl_Adr;
    // There is a single place for the saved routine, address and requester, so only one read may
    // be pending. A second one would save BbiReadDone itself as the routine to return to.
    p_SavedAdcReturn = p_dsp_AddressADCReturn;
    // Installed before the read is requested, so that even an immediate report finds it.
    p_dsp_AddressADCReturn = BbiReadDone;
    // The address byte is split into two halves: 0x25 is passed as 2 and 5.
    DSP8_25ReadBBIRegister(static_cast<u8>(vl_Adr >> 4), static_cast<u8>(vl_Adr & 0xF));
    // Tells RfAsync to send nothing now and to keep the command reserved; BbiReadDone does both
    // later.
    return 0xFF;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATRF_GD_IC_TYPE);
  return TATRF_ERR_MODE;
}

u8 RxOffset(const t_MsgHeader* m, t_MsgHeader*) {
  // The bands of the offset slots are checked before any slot is changed; bands sent for other
  // slots are ignored.
  for (u8 s = 0; s < TATRF_SLOTS; ++s)
    if ((v_tatdsp_OffsetMeasSlot >> s & 1) && !IsBand(B(m, static_cast<u16>(TATRF_OFFSET_BANDS + s))))
      return TATRF_ERR_MODE;
  if (v_tatdsp_OffsetMeasSlot == 0) return TATRF_ERR_SCENARIO;
  if (v_tatdsp_SlotCfg_Status < TATRF_STATUS_RUNNING) return TATRF_ERR_SCENARIO;
  v_tatrf_RxOffsetTransmitter = m->s_Transmitter;
  // A nonzero mode makes the command finish at once with 0. With mode 0 it returns 0xFF and stays
  // reserved until the result is reported.
  s_tatrf_Flags.v_tatrf_OffsetMode = B(m, TATRF_OFFSET_MODE) != 0;
  // Only the low byte of the gain word is kept.
  const u8 vl_Agc = static_cast<u8>(W(m, TATRF_OFFSET_AGC));
  // The slots, the progress flag and the frame hook change under one lock, so a frame interrupt
  // cannot find some offset slots prepared and others not.
  const u32 vl_Status = mc_rtk_save_disable_int();
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    if (!(v_tatdsp_OffsetMeasSlot >> s & 1)) continue;
    t_dsp_TatTypeRadioResource& r = Slot(s);
    r.type_resource = TATRF_SLOT_DC_OFFSET;
    r.return_id = Id(TATRF_KIND_OFFSET, TATRF_SLOT_DC_OFFSET, s);
    r.s_dsp_TatRadioResource.dc.FreqBand = B(m, static_cast<u16>(TATRF_OFFSET_BANDS + s));
    r.s_dsp_TatRadioResource.dc.AgcOffset = vl_Agc;
    r.s_dsp_TatRadioResource.dc.Start = static_cast<s16>(s * 625);
  }
  s_tatrf_Flags.v_tatrf_OffsetMeasureInProgress = true;
  tatrf_StartOffsetFrames(OFFSET_FRAMES);
  p_dsp_McTatExpect = tatf0_03Expect;
  mc_rtk_restore_int(vl_Status);
  // Without a report the measurement only updates the compensation.
  return s_tatrf_Flags.v_tatrf_OffsetMode ? u8{0} : u8{0xFF};
}

// The receive routine of 0x6D18, each frame.
void RxGeneration(u16, u8) {
  // Installed by RxBursts through p_tatrf_RxPowerMeasure; it stays installed in mode 0 and removes
  // itself in the other modes.
  switch (v_tatrf_RxMode) {
    case 0: {
      st_rf_RxParam g{};
      // The gain is worked out again on each call, from the values RxBursts stored.
      RF1_0CtrlRxGain(v_tatrf_Attenuation, v_tatrf_RxFreq, &g);
      RF2_3TATSwitchRadio(1, v_tatrf_RxFreq, g.Agc);
      return;
    }
    case 4:
      // Mode 4 takes two calls. The first switches the radio with operation 0 and sets the counter
      // to 1; the second resets the counter, removes the routine and requests the initialisation.
      if (v_Mode4Frames == 0) {
        RF2_3TATSwitchRadio(0, v_tatrf_RxFreq, 0);
        v_Mode4Frames = 1;
        return;
      }
      v_Mode4Frames = 0;
      p_tatrf_RxPowerMeasure = tatrf_NoSlotRoutine;
      // The initialisation is posted as a message to the TAT process, not called here, so that it
      // runs as an ordinary command instead of inside this per-frame routine.
      if (t_MsgHeader* m = tattop_NewMsg(12)) {
        tattop_Put16(m, TATTOP_COMMAND, TATRF_RADIO_INIT);
        // If sending fails the message still belongs to this routine and has to be freed here.
        if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_TAT), TAT_RF_REQ,
                                    m) != RTK_OK)
          RtkReleaseMemory(m);
      }
      v_tatrf_RxMode = RX_MODE_IDLE;
      // Cleared even when no message could be allocated or sent, so the command family does not
      // stay silent.
      v_Mute = false;
      return;
    default:
      // Mode 5 receives nothing here: reported, the routine removed.
      p_tatrf_RxPowerMeasure = tatrf_NoSlotRoutine;
      v_tatrf_RxMode = RX_MODE_IDLE;
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATRF_GD_RX_MODE);
      return;
  }
}

u8 RxBursts(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Mode = B(m, TATRF_RX_MODE);
  // Refuses unknown modes before any stored parameter changes. Mode 5 is accepted here and ended
  // by RxGeneration on its first call.
  if (vl_Mode != 0 && vl_Mode != 4 && vl_Mode != 5) return TATRF_ERR_MODE;
  const u16 vl_Freq = W(m, TATRF_RX_FREQ);
  // The routine needs a band to program the receiver.
  if (tat55_01FillFreqBand(vl_Freq) == TATRF_NO_BAND) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATRF_GD_RX_MODE);
    return TATRF_ERR_NO_BAND;
  }
  // The receive routine runs only without a scenario: refused otherwise
  // (mode 4 would mute the family for good).
  if (v_tatdsp_SlotCfg_Status != TATRF_STATUS_NONE && v_tatdsp_SlotCfg_Status != TATRF_STATUS_IDLE)
    return TATRF_ERR_SCENARIO;
  // Parameters, mode and routine are set under one lock, because RxGeneration may run at the next
  // frame and uses them together.
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_tatrf_RadioTemperature = static_cast<s32>(tattop_Get32(m, TATRF_RX_TEMPERATURE));
  v_tatrf_RxFreq = vl_Freq;
  v_tatrf_MonFreq = W(m, TATRF_RX_MON_FREQ);
  v_tatrf_Attenuation = static_cast<s8>(B(m, TATRF_RX_POWER));
  v_tatrf_RxMode = vl_Mode;
  s_tatrf_Flags.v_tatrf_RadioWindowsClosed = 1;
  // Mode 4 must begin with its first step even if an earlier test ended between the two.
  v_Mode4Frames = 0;
  p_tatrf_RxPowerMeasure = RxGeneration;
  // Set before interrupts come back: RxGeneration clears the flag when mode 4 ends, and setting it
  // later could leave it on for good.
  if (vl_Mode == 4) v_Mute = true;
  mc_rtk_restore_int(vl_Status);
  return 0;
}

// Starts the measurement and returns 0xFF, so the results are sent later to the stored requester.
// A refusal is answered at once by RfAsync.
u8 PowerMeasure(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Accuracy = B(m, TATRF_PM_ACCURACY);
  // No frame to measure: refused instead of stopping the handset.
  if (vl_Accuracy == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATRF_GD_ACCURACY);
    return TATRF_ERR_MODE;
  }
  if ((v_tatdsp_PowerMeasSlot | v_tatdsp_RxPowerMeasSlot | v_tatdsp_InterefenceMeasSlot) == 0)
    return TATRF_ERR_SCENARIO;
  const u8 vl_Mode = B(m, TATRF_PM_MODE);
  if (vl_Mode > 1) return TATRF_ERR_MODE;
  const u32 vl_Status = mc_rtk_save_disable_int();
  // Has to precede StartMeasurement, since ProgramMeasurements reads the flag to choose the type
  // of the power slots.
  s_tatrf_Flags.v_tatrf_PowerMeasureMode = vl_Mode == 1;
  v_tatrf_RadioTemperature = static_cast<s32>(tattop_Get32(m, TATRF_PM_TEMPERATURE));
  const u8 e = StartMeasurement();
  if (e == 0) {
    v_tatrf_PowerMeasureTransmitter = m->s_Transmitter;
    s_tatrf_Flags.v_tatrf_PowerMeasureNotDone = v_tatdsp_PowerMeasSlot != 0;
    s_tatrf_Flags.v_tatrf_RxPowerMeasInProgress = v_tatdsp_RxPowerMeasSlot != 0;
    s_tatrf_Flags.v_tatrf_InterfMeasInProgress = v_tatdsp_InterefenceMeasSlot != 0;
    // Only after StartMeasurement do the slots have their final type, so the converter value is
    // written here. The fixed-gain slots all get the same value, replacing the ones from their
    // configuration.
    for (u8 s = 0; s < TATRF_SLOTS; ++s)
      if (Slot(s).type_resource == TATRF_SLOT_POWER_FIXED)
        Slot(s).s_dsp_TatRadioResource.power_agc.vp_Dac = W(m, TATRF_PM_DAC);
    // The counter is signed 8-bit, so larger requests are limited: 200 frames become 127.
    v_tatrf_RestNbMeasure = static_cast<s8>(vl_Accuracy > 127 ? 127 : vl_Accuracy);
    // A single frame reports at once.
    if (v_tatrf_RestNbMeasure == 1) tatrf_MarkLastReports();
  }
  mc_rtk_restore_int(vl_Status);
  return e == 0 ? u8{0xFF} : e;
}

u8 TxLevel(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Mode = B(m, TATRF_LEVEL_MODE);
  if (vl_Mode > 1) return TATRF_ERR_MODE;
  // The wanted levels are copied and checked for all slots before the first change, so a refusal
  // leaves the scenario as it was.
  u8 al_Want[TATRF_SLOTS];
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    al_Want[s] = B(m, static_cast<u16>(TATRF_LEVELS + s));
    u8 vl_Level, vl_Band;
    // Slots that do not transmit, or already have the wanted level, are not checked, so their
    // level bytes may hold anything.
    if (!tatrf_TxLevelBand(Slot(s), &vl_Level, &vl_Band) || vl_Level == al_Want[s]) continue;
    if (const u8 e = tat55_03CheckTxLevelWithFreqBand(al_Want[s], vl_Band)) return e;
  }
  // Mode 1 sets the levels in one pass. Mode 0 moves each slot one step per pass until nothing
  // changes: from 5 to 8 the passes give 6, 7 and 8, each followed by a wait, and a fourth pass
  // finds nothing to do and returns.
  for (;;) {
    bool vl_Changed = false;
    // The lock covers one pass only and is released before the wait, so frame interrupts run
    // between the steps.
    const u32 vl_Status = mc_rtk_save_disable_int();
    for (u8 s = 0; s < TATRF_SLOTS; ++s) {
      u8 vl_Level, vl_Band;
      if (!tatrf_TxLevelBand(Slot(s), &vl_Level, &vl_Band) || vl_Level == al_Want[s]) continue;
      if (vl_Mode == 1)
        SetTxLevel(Slot(s), al_Want[s]);
      else
        tatrf_StepLevel(Slot(s), al_Want[s] > vl_Level ? 1 : -1);
      vl_Changed = true;
    }
    if (vl_Changed) Scenario().ChangeOneTxPower = true;
    mc_rtk_restore_int(vl_Status);
    if (!vl_Changed || vl_Mode == 1) return 0;
    WaitTicks(LEVEL_STEP_TICKS);
  }
}

u8 TxChannel(const t_MsgHeader* m, t_MsgHeader*) {
  // The first loop only checks whether the present level is allowed in the band of the new
  // channel. Nothing is written until all transmitting slots have passed, so a refusal never
  // leaves some slots on the new channels.
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    u8 vl_Level, vl_Band;
    if (!tatrf_TxLevelBand(Slot(s), &vl_Level, &vl_Band)) continue;
    const u8 vl_New = tat55_01FillFreqBand(W(m, static_cast<u16>(TATRF_CHANNELS + 2 * s)));
    if (const u8 e = tat55_03CheckTxLevelWithFreqBand(vl_Level, vl_New)) return e;
  }
  const u32 vl_Status = mc_rtk_save_disable_int();
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    if (!Transmits(Slot(s).type_resource)) continue;
    const u16 vl_Arfcn = W(m, static_cast<u16>(TATRF_CHANNELS + 2 * s));
    SetTxChannel(Slot(s), vl_Arfcn, tat55_01FillFreqBand(vl_Arfcn));
    // Raised only when at least one slot transmits; otherwise the command succeeds without effect.
    Scenario().ChangeOneTxPower = true;
  }
  mc_rtk_restore_int(vl_Status);
  return 0;
}

u8 SyntheContinuous(const t_MsgHeader* m, t_MsgHeader*) {
  const u16 vl_Freq = W(m, TATRF_SYN_FREQ);
  const u8 vl_Mode = B(m, TATRF_SYN_MODE);
  // The channel needs a valid band in all modes, including mode 2.
  if (tat55_01FillFreqBand(vl_Freq) == TATRF_NO_BAND) return TATRF_ERR_NO_BAND;
  if (vl_Mode > 2) return TATRF_ERR_MODE;
  // The request's mode is not the radio's operation number: 0 becomes 1, 1 becomes 2 and 2 becomes
  // 0.
  const u8 vl_Operation = vl_Mode == 0 ? 1 : vl_Mode == 1 ? 2 : 0;
  RF2_3TATSwitchRadio(vl_Operation, vl_Freq, tattop_Get32(m, TATRF_SYN_WORD));
  s_tatrf_Flags.v_tatrf_SyntTXMode = vl_Mode;
  return 0;
}

// Only stores the values; nothing is programmed and no band is checked here.
u8 SyntheTdma(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Mode = B(m, TATRF_TDMA_MODE);
  if (vl_Mode > 1) return TATRF_ERR_MODE;
  v_tatrf_TxFreq = W(m, TATRF_TDMA_TX);
  v_tatrf_RxFreq = W(m, TATRF_TDMA_RX);
  v_tatrf_MonFreq = W(m, TATRF_TDMA_MON);
  v_tatrf_TxLevel = B(m, TATRF_TDMA_LEVEL);
  v_tatrf_SynteMode = vl_Mode;
  return 0;
}

u8 SyntheHopping(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Mode = B(m, TATRF_HOP_MODE);
  if (vl_Mode > 3) return TATRF_ERR_MODE;
  // Mode 0 needs a valid transmit channel, mode 1 a valid receive channel and mode 2 both. Mode 3
  // removes the hopping and accepts any channels.
  const u16 vl_Tx = W(m, TATRF_HOP_TX), vl_Rx = W(m, TATRF_HOP_RX);
  // The bursts need a band (else the DSP interface stops the handset).
  if (vl_Mode != 3 && ((vl_Mode != 1 && tat55_01FillFreqBand(vl_Tx) == TATRF_NO_BAND) ||
                       (vl_Mode != 0 && tat55_01FillFreqBand(vl_Rx) == TATRF_NO_BAND)))
    return TATRF_ERR_NO_BAND;
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_tatrf_TxFreq = vl_Tx;
  v_tatrf_RxFreq = vl_Rx;
  v_tatrf_SynteMode = vl_Mode;
  // Hopping restarts from the same phase each time, whatever the previous run left behind.
  s_tatrf_Flags.v_tatrf_Toggle = false;
  if (vl_Mode == 3) {
    // Removal is skipped when nothing is installed, so mode 3 can be repeated. The frame hook
    // stays as it is.
    if (tatrf_HoppingInstalled()) tatrf_InstallHopping(false);
  } else {
    p_dsp_McTatExpect = tatf0_03Expect;
    tatrf_InstallHopping(true);
  }
  mc_rtk_restore_int(vl_Status);
  return 0;
}

u8 DefaultParam(const t_MsgHeader*, t_MsgHeader*) {
  // Both the working and the default radio parameters must be present before the initialisation
  // may run.
  if (s_dsp_Store.p_Radio == nullptr || s_dsp_Store.p_RadioDefault == nullptr) return TAT_ERR_FAILED;
  RF0_1InitRAMRadioParameter();
  return 0;
}

u8 PaIdentification(const t_MsgHeader*, t_MsgHeader* a) {
  tattop_Bytes(a)[TATRF_PA_ID] = v_hen_PA_TypeSource2;  // found at start
  return 0;
}

// Runs once from the hook that FoiInit sets, then replaces itself with the empty procedure so the
// AFC is not reset again.
void ResetAfcOnce() {
  dsp_ResetAfc();
  p_tatrf_RadioTest = din0_5NullProcedure;
}
u8 FoiInit(const t_MsgHeader*, t_MsgHeader*) {
  p_tatrf_RadioTest = ResetAfcOnce;
  return 0;
}

// Scenario update (tatf0_10FrameConfigUpdate, tatf0_14DynamicFrameConfigUpdate).
u8 ConfigUpdate(const t_MsgHeader* m, t_MsgHeader* a, bool vp_Dynamic) {
  // Mode 1 saves the scenario before overwriting it, mode 3 restores the saved one, and mode 2
  // protects slots being measured. Refusals are decided before the lock is taken, so a refused
  // request changes no slot.
  t_dsp_TatRadioProgramming& p = Scenario();
  const u8 vl_GprsReq = B(m, TATRF_CFG_GPRS), vl_Mode = B(m, TATRF_CFG_MODE);
  if (vl_GprsReq > 2 || vl_Mode > 3) return TATRF_ERR_MODE;
  // Works out the packet mode that will hold after this request, because the types are translated
  // and checked before ApplyGprs runs. Request 0 keeps the current mode.
  const bool vl_Gprs = vl_GprsReq == 1 || (vl_GprsReq == 0 && p.GPRSMode);
  const bool vl_Measuring = v_tatdsp_SlotCfg_Status == TATRF_STATUS_MEASURING;
  const u8 vl_Measured = static_cast<u8>(v_tatdsp_PowerMeasSlot | v_tatdsp_RxPowerMeasSlot | v_tatdsp_OffsetMeasSlot |
                                         v_tatdsp_InterefenceMeasSlot);
  u8 al_Type[TATRF_SLOTS];
  t_SlotRequest al_Req[TATRF_SLOTS];
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    al_Type[s] = B(m, static_cast<u16>(TATRF_CFG_TYPES + s));
    al_Req[s] = SlotRequest(m, s);
    // In mode 2 a measured slot keeps its content if the request would change its type: a transmit
    // request for a slot measuring power becomes TATRF_SLOT_KEEP. With an equal type the new
    // parameters are accepted.
    if (vl_Mode == 2 && vl_Measuring && (vl_Measured >> s & 1) &&
        EffectiveType(al_Type[s], vl_Gprs) != Slot(s).type_resource)
      al_Type[s] = TATRF_SLOT_KEEP;
  }
  // While a saved scenario waits to be restored, slots it occupies may not be reconfigured; the
  // request has to mark them as kept.
  if (p_tatdsp_ScenarioSaved != nullptr && vl_Mode != 3)
    for (u8 s = 0; s < TATRF_SLOTS; ++s)
      if (p_tatdsp_ScenarioSaved->a_dsp_TatTypeRadioResource[s].type_resource != TATRF_SLOT_NONE &&
          al_Type[s] != TATRF_SLOT_KEEP)
        return TATRF_ERR_BUSY;
  if (vl_Mode == 3 && p_tatdsp_ScenarioSaved == nullptr) return TATRF_ERR_NO_SAVED;
  if (vl_Mode != 3)
    for (u8 s = 0; s < TATRF_SLOTS; ++s)
      if (const u8 e = CheckSlot(EffectiveType(al_Type[s], vl_Gprs), al_Req[s], s, vl_Gprs)) return e;
  // Must come before the lock, because the frame interrupt has to count the remaining measurements
  // down.
  WaitMeasurements();
  const u32 vl_Status = mc_rtk_save_disable_int();
  ApplyGprs(vl_GprsReq);
  if (vl_Mode == 1) {
    *tatrf_SaveBlock() = p;
    // The pointer doubles as the sign that a saved scenario exists; mode 3 clears it once the
    // slots are back.
    p_tatdsp_ScenarioSaved = tatrf_SaveBlock();
  }
  if (vl_Mode == 3) {
    for (u8 s = 0; s < TATRF_SLOTS; ++s) {
      const t_dsp_TatTypeRadioResource& r = p_tatdsp_ScenarioSaved->a_dsp_TatTypeRadioResource[s];
      // Slots that were empty when saved are not restored, so what was configured there since then
      // remains.
      if (r.type_resource != TATRF_SLOT_NONE) Slot(s) = r;
    }
    p_tatdsp_ScenarioSaved = nullptr;
  } else {
    // Comparing before decrementing lets the unsigned index reach 0 without wrapping round.
    for (u8 s = TATRF_SLOTS; s-- > 0;) {
      const u8 t = EffectiveType(al_Type[s], vl_Gprs);
      if (t != TATRF_SLOT_KEEP) FillSlot(t, al_Req[s], s);
    }
    v_tatrf_RadioTemperature = static_cast<s32>(tattop_Get32(m, TATRF_CFG_TEMPERATURE));
  }
  // The dynamic variant also starts the scenario, whatever its status was, and resets the burst
  // counter so the sequence begins anew.
  if (vp_Dynamic) {
    p.DynamicTxMode = true;
    p.Modulo5TxBurstCounter = 0;
    v_tatdsp_SlotCfg_Status = TATRF_STATUS_RUNNING;
    p_dsp_McTatExpect = tatf0_03Expect;
  }
  // A measurement in progress keeps the masks it started with.
  if (v_tatdsp_SlotCfg_Status != TATRF_STATUS_MEASURING) ComputeMasks();
  mc_rtk_restore_int(vl_Status);
  tattop_Bytes(a)[TATRF_CFG_GPRS_OUT] = p.GPRSMode ? 1 : 0;
  tattop_Bytes(a)[TATRF_CFG_STATUS_OUT] = v_tatdsp_SlotCfg_Status;
  return 0;
}
u8 FrameConfigUpdate(const t_MsgHeader* m, t_MsgHeader* a) { return ConfigUpdate(m, a, false); }
u8 DynamicConfigUpdate(const t_MsgHeader* m, t_MsgHeader* a) { return ConfigUpdate(m, a, true); }

u8 FrameInterruptConfig(const t_MsgHeader* m, t_MsgHeader*) {
  // Stored because operation 4 can start reporting measurements, which need a receiver.
  v_tatrf_PowerMeasureTransmitter = m->s_Transmitter;
  // StartStop changes slots, status and hook and relies on this lock.
  const u32 vl_Status = mc_rtk_save_disable_int();
  const u8 e = StartStop(B(m, TATRF_IT_START_STOP), B(m, TATRF_IT_GPRS), B(m, TATRF_IT_CHANGE));
  mc_rtk_restore_int(vl_Status);
  return e;
}

// Runs a command after the common steps of every RF command; 0xFF from a
// command: its answer comes later.
template <u8 (*F)(const t_MsgHeader*, t_MsgHeader*)>
u8 Rf(const t_MsgHeader* m, t_MsgHeader* a) {
  // These steps come before the command body, so each command finds the DSP result interrupt
  // routed to tatf0_02JobControl.
  din2_9ResetDspResultIntTo(tatf0_02JobControl);
  tatf0_07FrameInitialization();
  return F(m, a);
}

// Asynchronous commands: the answer now when the command refused.
template <u8 (*F)(const t_MsgHeader*, t_MsgHeader*), u32 Flag>
u8 RfAsync(const t_MsgHeader* m, t_MsgHeader* a) {
  const u8 e = Rf<F>(m, a);
  // Covers refusals as well as commands finished at once, such as RxOffset with a nonzero mode;
  // both must free the command here because no later report will.
  if (e != 0xFF) {
    tattop_Release(&s_tatrf_ressources, Flag);
    if (!v_Mute) tattop_Answer12(m, tattop_Get16(m, TATTOP_COMMAND), e);
  }
  return e;
}

// Entries wrapped in RfAsync carry true in the fifth field and name the same resource flag twice;
// the two must match, or the wrong command would be released. Both configuration updates share one
// flag because they change the same scenario.
const t_tattop_Command a_tatrf_Commands[] = {
    {TATRF_RADIO_INIT, TAT_RES_RADIO_INIT, 11, TATTOP_ANSWER_LENGTH, false, Rf<RadioInit>},
    {TATRF_IC_REGISTER, TAT_RES_IC_REGISTER, TATRF_IC_LENGTH, TATTOP_ANSWER_LENGTH, true,
     RfAsync<IcRegister, TAT_RES_IC_REGISTER>},
    {TATRF_RX_OFFSET, TAT_RES_RX_OFFSET, TATRF_OFFSET_LENGTH, TATTOP_ANSWER_LENGTH, true,
     RfAsync<RxOffset, TAT_RES_RX_OFFSET>},
    {TATRF_RX_BURSTS, TAT_RES_RX_BURST, TATRF_RX_LENGTH, TATTOP_ANSWER_LENGTH, false, Rf<RxBursts>},
    {TATRF_POWER_MEASURE, TAT_RES_POWER_MEASURE, TATRF_PM_LENGTH, TATTOP_ANSWER_LENGTH, true,
     RfAsync<PowerMeasure, TAT_RES_POWER_MEASURE>},
    {TATRF_TX_LEVEL, TAT_RES_TX_LEVEL_UPDATE, TATRF_LEVEL_LENGTH, TATTOP_ANSWER_LENGTH, false, Rf<TxLevel>},
    {TATRF_TX_CHANNEL, TAT_RES_TX_CHANNEL_UPDATE, TATRF_CHANNEL_LENGTH, TATTOP_ANSWER_LENGTH, false, Rf<TxChannel>},
    {TATRF_SYNTHE_CONTINUOUS, TAT_RES_SYNTHE_CONTINUOUS, TATRF_SYN_LENGTH, TATTOP_ANSWER_LENGTH, false,
     Rf<SyntheContinuous>},
    {TATRF_SYNTHE_TDMA, TAT_RES_SYNTHE_TDMA, TATRF_TDMA_LENGTH, TATTOP_ANSWER_LENGTH, false, Rf<SyntheTdma>},
    {TATRF_SYNTHE_HOPPING, TAT_RES_SYNTHE_HOPPING, TATRF_HOP_LENGTH, TATTOP_ANSWER_LENGTH, false, Rf<SyntheHopping>},
    {TATRF_DEFAULT_PARAM, TAT_RES_DEFAULT_PARAM, TATTOP_COMMAND_END, TATTOP_ANSWER_LENGTH, false, Rf<DefaultParam>},
    {TATRF_PA_IDENTIFICATION, TAT_RES_PA_IDENTIFICATION, TATTOP_COMMAND_END, TATTOP_ANSWER_LENGTH, false,
     Rf<PaIdentification>},
    {TATRF_FOI_INIT, TAT_RES_FOI_INIT, TATTOP_COMMAND_END, TATTOP_ANSWER_LENGTH, false, Rf<FoiInit>},
    {TATRF_FRAME_CONFIG_UPDATE, TAT_RES_FRAME_CONFIG_UPDATE, TATRF_CFG_LENGTH, TATTOP_ANSWER_LENGTH, false,
     Rf<FrameConfigUpdate>},
    {TATRF_FRAME_INTERRUPT_CONFIG, TAT_RES_FRAME_INTERRUPT_CONFIG, TATRF_IT_LENGTH, TATTOP_ANSWER_LENGTH, false,
     Rf<FrameInterruptConfig>},
    {TATRF_DYNAMIC_CONFIG_UPDATE, TAT_RES_FRAME_CONFIG_UPDATE, TATRF_CFG_LENGTH, TATTOP_ANSWER_LENGTH, false,
     Rf<DynamicConfigUpdate>},
};
// The mute flag is passed by address, so the dispatcher can see its current value at any time.
const t_tattop_Family s_tatrf_Family = {&s_tatrf_ressources, a_tatrf_Commands,
                                        sizeof a_tatrf_Commands / sizeof a_tatrf_Commands[0], TATRF_GD_HANDLER,
                                        &v_Mute};

}  // namespace

// Adds the step without a range check: level 0 with step -1 would become 255. TxLevel avoids this
// by stepping only towards a level it has already checked.
void tatrf_StepLevel(t_dsp_TatTypeRadioResource& r, s8 vp_Step) {
  u8 vl_Level, vl_Band;
  if (!tatrf_TxLevelBand(r, &vl_Level, &vl_Band)) return;
  SetTxLevel(r, static_cast<u8>(vl_Level + vp_Step));
}

// Returns false for slots that do not transmit and leaves both outputs unset, so callers must test
// the result before reading them.
bool tatrf_TxLevelBand(const t_dsp_TatTypeRadioResource& r, u8* pp_Level, u8* pp_Band) {
  const t_dsp_TatRadioResource& u = r.s_dsp_TatRadioResource;
  switch (r.type_resource) {
    case TATRF_SLOT_TX_NB: *pp_Level = u.tx.PwrLevel; *pp_Band = u.tx.FreqBand; return true;
    case TATRF_SLOT_TX_FILLED: *pp_Level = u.fill.PwrLevel; *pp_Band = u.fill.FreqBand; return true;
    case TATRF_SLOT_TX_AB: *pp_Level = u.rach.PwrLevel; *pp_Band = u.rach.FreqBand; return true;
    default: return false;
  }
}

// Forgets a pending register read and a half-finished mode 4 and lets answers through again. It
// does not touch the DSP return routine itself.
void tatrf_ResetCommands() {
  v_Mute = false;
  p_SavedAdcReturn = nullptr;
  v_Mode4Frames = 0;
  v_ReadAdr = 0;
}

const t_OperationDescriptor* tat50_00SemRFMain(t_RtkObject* pp_Object) {
  return tattop_Dispatch(pp_Object, s_tatrf_Family);
}
