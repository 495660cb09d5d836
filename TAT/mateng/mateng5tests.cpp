// Manual tests of the keypad test pages: each is a step machine over the
// driver-validation builders, drawn on the text screen.
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "matkdt.h"
#include "rtke.h"
#include "tataudio.h"
#include "tatlcd.h"

// Runs manual radio, audio, memory and product checks from the keypad as step machines. A test
// starts with v_mateng_Step at 1; a step that sends a request returns while mateng_Pending() holds
// and is repeated until the answer lets it advance. A call with vp_bool at 0 leaves the test and
// undoes what it switched on. The page functions bind tests to keys, and the TX, power and defense
// tests lay their own keys over these and restore them on leave. Channels and levels per band are
// shared state, so matman_Reset has to fill them before a radio test.
const u16 a_matman_LimitChannelDown[MATMAN_NB_BANDS] = {1, 975, 512, 0x8200, 128};
// Both limits are inclusive. The tables are indexed by band and must keep the same order, since a
// step past one limit lands on the other limit of the same band.
const u16 a_matman_LimitChannelUp[MATMAN_NB_BANDS] = {124, 1023, 885, 0x832A, 251};
// Start values must lie within the limits above, because the step functions only check the value
// they produce, not the one they are given.
const u16 a_matman_InitAllChannel[MATMAN_NB_BANDS] = {55, 1000, 699, 0x82BA, 200};
// Bands 2 and 3 run from level 0 to 15, the others from 5 to 19, so a level valid in one band can
// be out of range in another.
const u8 a_matman_LimitTxLevelDown[MATMAN_NB_BANDS] = {5, 5, 0, 0, 5};
const u8 a_matman_LimitTxLevelUp[MATMAN_NB_BANDS] = {19, 19, 15, 15, 19};
const u8 a_matman_InitAllTxLevel[MATMAN_NB_BANDS] = {10, 15, 10, 10, 15};
// The selection is kept per band, so returning to a band brings back its last channel and levels.
// All three arrays hold zero until mat72_13MatRfInitialization runs.
u16 a_matman_Channel[MATMAN_NB_BANDS];
u8 a_matman_TxLevel[MATMAN_NB_BANDS];
s8 a_matman_RxLevel[MATMAN_NB_BANDS];
// Bit n of v_mateng_FrequencyBand makes band n selectable; 0x1F offers bands 0 to 4.
u8 v_matman_RadioBand, v_mateng_FrequencyBand = 0x1F, v_matman_TxInProgress, v_matman_AudioType;
s8 v_tatman_ChannelStep, v_tatman_LevelStep;
// The Rx, Tx and Mon figures are stored after division by 8, while v_tatman_AveragePower is stored
// as it arrives.
s16 v_tatman_MinRx, v_tatman_MinTx, v_tatman_MinMon, v_tatman_MaxRx, v_tatman_MaxTx, v_tatman_MaxMon,
    v_tatman_AverageRx, v_tatman_AverageTx, v_tatman_AverageMon, v_tatman_AveragePower;
u16 v_tatman_ManufacturerID, v_tatman_DeviceID;
u32 v_tatman_Checksum;
// The index is a position in the ring of stored entries, not a rank among the
// v_tatman_NumberOfErrors counted ones.
u8 v_tatman_ErrorIndex, v_tatman_NumberOfErrors;
u16 v_matman_batteryMeasure, v_matman_batteryMeasure2, v_matman_batteryType, v_matman_RadioTemperature;

namespace {

// The range fits a signed byte; levels are negative, so "up" moves towards -21.
enum : s8 { RX_LEVEL_MIN = -119, RX_LEVEL_MAX = -21, RX_LEVEL_INIT = -90 };
enum : u8 { TX_SLOT = 3, SLOT_UNUSED = 0xFF, SLOT_TX_NORMAL = 6, SLOT_RX = 2, BURST_TYPE = 3, TEMPERATURE = 125 };
// Scenario status of TAT's update answer: 3 running, 4 measuring.
enum : u8 { SCENARIO_RUNNING = 3 };
// GD_MEASURE ends in a zero byte so that the low byte of a failing answer can be ORed into it.
enum : u32 {
  REG_BUZZER_FREQ = 0xFFFF8702, REG_BUZZER_CTRL = 0xFFFF8707, REG_UART0_DIV_LOW = 0xFFFF900E,
  MEASURE_SKIP = 0x3302DD00, GD_MEASURE = 0x57472200, GD_PROD_MODE = 0x57471202,
};
// Bits ORed into v_mateng_TrackTest as tests are started; nothing here clears them, so they add up
// over a session. The melody and the external loop set two bits each, for example 0x2 | 0x40000 =
// 0x40002.
enum : u32 {
  TRACK_BUZZER = 0x1, TRACK_MELODY = 0x2 | 0x40000, TRACK_LOOP = 0x4, TRACK_LOOP_EXTERNAL = 0x1800, TRACK_TX = 0x8,
  TRACK_EEPROM = 0x80, TRACK_IMEI = 0x200, TRACK_POWER = 0x400, TRACK_ADC = 0x2000, TRACK_MEMORY = 0x8000,
  TRACK_GOOD = 0x10000, TRACK_BAD = 0x20000, TRACK_PROD = 0x200000,
};
// The error record of the parameter store: section header, count, newest
// index, then 15 entries {type, 3 reserved, code big-endian}.
enum : u16 { DBG_COUNT = 8, DBG_LAST = 9, DBG_ENTRIES = 12, DBG_ENTRY_SIZE = 8 };

constexpr u32 kWait = MATENG_REQUEST_TIMEOUT;

// Maps an out-of-range band to 0, which keeps the table lookups made through it within bounds.
u8 Band() { return v_matman_RadioBand < MATMAN_NB_BANDS ? v_matman_RadioBand : 0; }

// Starts a test on its first call; false on later calls.
bool First() { return v_mateng_Step == 1; }

// Clears first, so rows left by the previous page cannot show through beneath a shorter one.
void Title(const char* pp_Row0, const char* pp_Row2 = nullptr) {
  tatlcd_Clear();
  tatlcd_Write(0, 0, pp_Row0);
  if (pp_Row2 != nullptr) tatlcd_Write(0, 2, pp_Row2);
}

// A leave with nothing to undo but an outstanding request.
bool LeaveNow(u8 vp_bool) { return mateng_Leave(vp_bool); }

// One register write through TAT; true once its answer is in.
bool WriteRegister(u32 vp_Register, u32 vp_Value, u8 vp_Width) {
  // The request takes a pointer, so the value is copied to a local that is rebuilt each time the
  // step is repeated.
  u32 vl_Value = vp_Value;
  dv91_00SetRegister(kWait, vp_Register, &vl_Value, vp_Width, 1);
  return !mateng_Pending();
}

// Builds a configuration with a single active slot, TX_SLOT, from the current band's channel and
// level. It is a snapshot: later key presses do not alter it.
void ScenarioTx(t_mateng_SlotParamCfg* pp_Cfg) {
  std::memset(pp_Cfg, 0, sizeof *pp_Cfg);
  std::memset(pp_Cfg->a_SlotResource, 0, MATENG_SLOTS);
  pp_Cfg->a_SlotResource[TX_SLOT] = SLOT_TX_NORMAL;
  u8* r = pp_Cfg->a_ResourceParam[TX_SLOT];
  const u16 c = a_matman_Channel[Band()];
  // The channel goes in high byte first: 975 is 0x03CF, giving 0x03 and then 0xCF.
  r[0] = static_cast<u8>(c >> 8);
  r[1] = static_cast<u8>(c);
  r[2] = a_matman_TxLevel[Band()];
  r[3] = BURST_TYPE;
  r[4] = 0;
  pp_Cfg->v_RadioTemperature = TEMPERATURE;
}

// Marks every slot unused; sending this configuration is how the TX burst and the power
// measurement are left.
void ScenarioOff(t_mateng_SlotParamCfg* pp_Cfg) {
  std::memset(pp_Cfg, 0, sizeof *pp_Cfg);
  std::memset(pp_Cfg->a_SlotResource, SLOT_UNUSED, MATENG_SLOTS);
}

// Page tables fill the test-specific entries over the common ones.
void Put(u8 vp_Key, t_mateng_Test pp_Test) { a_mateng_FctArray[vp_Key] = pp_Test; }

}  // namespace

// ---- Channel, level and band steps ---------------------------------------------------

u16 mat71_NextChannel(u8 vp_Band, u16 vp_Channel, s8 vp_Step) {
  // An unknown band has no limits to check against, so the channel is returned unchanged.
  if (vp_Band >= MATMAN_NB_BANDS) return vp_Channel;
  // The sum is signed and wide, so stepping below zero is seen as such and channels above 0x8000
  // stay positive.
  const s32 n = s32{vp_Channel} + vp_Step;
  // An overshoot goes to the opposite limit and the excess is dropped. In band 0, 120 + 10 = 130
  // exceeds 124 and gives 1; 5 - 10 = -5 gives 124.
  if (n > a_matman_LimitChannelUp[vp_Band]) return a_matman_LimitChannelDown[vp_Band];
  if (n < a_matman_LimitChannelDown[vp_Band]) return a_matman_LimitChannelUp[vp_Band];
  return static_cast<u16>(n);
}

// Wraps like the channel step. In band 0, 19 + 1 gives 5 and 5 - 1 gives 19; in band 2, 0 - 1
// gives 15.
u8 mat71_NextTxLevel(u8 vp_Band, u8 vp_Level, s8 vp_Step) {
  if (vp_Band >= MATMAN_NB_BANDS) return vp_Level;
  const s32 n = s32{vp_Level} + vp_Step;
  if (n < a_matman_LimitTxLevelDown[vp_Band]) return a_matman_LimitTxLevelUp[vp_Band];
  if (n > a_matman_LimitTxLevelUp[vp_Band]) return a_matman_LimitTxLevelDown[vp_Band];
  return static_cast<u8>(n);
}

// Unlike the TX steps this one stops at the ends: from -21 a step of 1 would give -20, so the
// level stays at -21 and false is returned.
bool mat71_NextRxLevel(s8* pp_Level, s8 vp_Step) {
  const s32 n = s32{*pp_Level} + vp_Step;
  if (n < RX_LEVEL_MIN || n > RX_LEVEL_MAX) return false;
  *pp_Level = static_cast<s8>(n);
  return true;
}

// Looks for the next band whose mask bit is set, going round past the last one. From band 0 with
// mask 0x05, band 1 is skipped and band 2 is returned.
u8 mat71_NextBand(u8 vp_Band, u8 vp_Mask) {
  // Counting up to and including MATMAN_NB_BANDS brings the search back to the starting band last,
  // so a mask with only that bit set returns it. An empty mask falls through and leaves the band
  // unchanged.
  for (u8 i = 1; i <= MATMAN_NB_BANDS; ++i) {
    const u8 b = static_cast<u8>((vp_Band + i) % MATMAN_NB_BANDS);
    if (vp_Mask >> b & 1) return b;
  }
  return vp_Band;
}

// ---- Screens -----------------------------------------------------------------------

void mat72_13MatRfInitialization() {
  for (u8 b = 0; b < MATMAN_NB_BANDS; ++b) {
    a_matman_Channel[b] = a_matman_InitAllChannel[b];
    a_matman_TxLevel[b] = a_matman_InitAllTxLevel[b];
    a_matman_RxLevel[b] = RX_LEVEL_INIT;
  }
}

void mat72_20DisplayTxTestParameters() {
  tatlcd_Clear();
  tatlcd_Write(0, 0, "ANTENNA TST");
  tatlcd_Printf(0, 2, "CHANNEL %04d", a_matman_Channel[Band()]);
  tatlcd_Printf(0, 4, "Tx Level %02d", a_matman_TxLevel[Band()]);
}

// The top row shows the selection and is redrawn on every call; the measured rows are drawn only
// when vp_Refresh is 1, so a key press leaves the last results on screen.
void mat72_19DisplayRxTestParameters(u8 vp_Refresh) {
  // The minus sign is part of the format, so the level is negated first: channel 55 at -90 shows
  // as "POWER 0055-090".
  tatlcd_Printf(0, 0, "POWER %04d-%03d", a_matman_Channel[Band()], -s32{a_matman_RxLevel[Band()]});
  if (vp_Refresh != 1) return;
  // Widened to s32 because the negation of -32768 does not fit in s16. The remainder by 1000 at
  // the callers keeps each figure to three digits, so the columns stay aligned.
  auto Abs = [](s16 v) { return v < 0 ? -s32{v} : s32{v}; };
  tatlcd_Printf(0, 2, "-%03d -%03d -%03d", Abs(v_tatman_MinRx) % 1000, Abs(v_tatman_MaxRx) % 1000,
                Abs(v_tatman_AverageRx) % 1000);
  tatlcd_Printf(0, 4, "-%03d -%03d -%03d", Abs(v_tatman_MinTx) % 1000, Abs(v_tatman_MaxTx) % 1000,
                Abs(v_tatman_AverageTx) % 1000);
  tatlcd_Printf(0, 6, "-%03d -%03d -%03d", Abs(v_tatman_MinMon) % 1000, Abs(v_tatman_MaxMon) % 1000,
                Abs(v_tatman_AverageMon) % 1000);
}

// ---- TX burst and its keys --------------------------------------------------------

namespace {

// A change of the TX channel, level or band: one request, then the page;
// the running test stays the TX burst.
enum : u8 { CHANGE_CHANNEL = 1, CHANGE_LEVEL = 2, CHANGE_BAND = 3 };
void TxChange(u8 vp_bool, u8 vp_What, s8 vp_Step) {
  if (LeaveNow(vp_bool)) return;
  // The selection is moved only in this first step. Repeats while an answer is outstanding skip
  // it, so one key press moves the value once.
  if (First()) {
    const u8 b = Band();
    if (vp_What == CHANGE_CHANNEL) a_matman_Channel[b] = mat71_NextChannel(b, a_matman_Channel[b], vp_Step);
    if (vp_What == CHANGE_LEVEL) a_matman_TxLevel[b] = mat71_NextTxLevel(b, a_matman_TxLevel[b], vp_Step);
    // The new band brings its own stored channel and level, which is why a band change passes
    // through both requests below.
    if (vp_What == CHANGE_BAND) v_matman_RadioBand = mat71_NextBand(b, v_mateng_FrequencyBand);
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // A level change needs no channel request and goes straight on to step 3.
    if (vp_What != CHANGE_LEVEL) {
      u16 al_Channels[MATENG_SLOTS] = {};
      // The array has an entry per slot; only the transmitting one is filled.
      al_Channels[TX_SLOT] = a_matman_Channel[Band()];
      dv52_03MainTxChannelUpdate(kWait, al_Channels);
      if (mateng_Pending()) return;
    }
    v_mateng_Step = 3;
  }
  if (v_mateng_Step == 3) {
    // A channel change ends here without a level request, since the level in use stays the same.
    if (vp_What != CHANGE_CHANNEL) {
      dv52_02MainTxLevelUpdate(kWait, a_matman_TxLevel[Band()]);
      if (mateng_Pending()) return;
    }
    v_mateng_Step = 4;
  }
  // Reached only when the requests needed have been answered, so the page does not show a new
  // value before its update is done.
  mat72_20DisplayTxTestParameters();
  mateng_KeepRunningTest();
}

// Sends nothing itself: mat71_34PowerMeasure reads the channel, level and band when it builds its
// slots, so a change takes effect with its next pass through step 2.
void RxChange(u8 vp_bool, u8 vp_What, s8 vp_Step) {
  if (LeaveNow(vp_bool)) return;
  const u8 b = Band();
  if (vp_What == CHANGE_CHANNEL) a_matman_Channel[b] = mat71_NextChannel(b, a_matman_Channel[b], vp_Step);
  if (vp_What == CHANGE_LEVEL) mat71_NextRxLevel(&a_matman_RxLevel[b], vp_Step);
  if (vp_What == CHANGE_BAND) v_matman_RadioBand = mat71_NextBand(b, v_mateng_FrequencyBand);
  // With 0 only the top row is rewritten; the figures below still belong to the previous selection
  // until a new result arrives.
  mat72_19DisplayRxTestParameters(0);
  mateng_KeepRunningTest();
}

}  // namespace

void mat71_40TxChannelUpSingle(u8 b, const t_MsgHeader*) { TxChange(b, CHANGE_CHANNEL, 1); }
void mat71_41TxChannelDownSingle(u8 b, const t_MsgHeader*) { TxChange(b, CHANGE_CHANNEL, -1); }
void mat71_01TxChannelUpTen(u8 b, const t_MsgHeader*) { TxChange(b, CHANGE_CHANNEL, 10); }
void mat71_10TxChannelDownTen(u8 b, const t_MsgHeader*) { TxChange(b, CHANGE_CHANNEL, -10); }
void mat71_42TxLevelUp(u8 b, const t_MsgHeader*) { TxChange(b, CHANGE_LEVEL, 1); }
void mat71_43TxLevelDown(u8 b, const t_MsgHeader*) { TxChange(b, CHANGE_LEVEL, -1); }
void mat71_44TxChangeBand(u8 b, const t_MsgHeader*) { TxChange(b, CHANGE_BAND, 0); }
void mat71_35RxChannelUpSingle(u8 b, const t_MsgHeader*) { RxChange(b, CHANGE_CHANNEL, 1); }
void mat71_36RxChannelDownSingle(u8 b, const t_MsgHeader*) { RxChange(b, CHANGE_CHANNEL, -1); }
void mat71_53RxChannelUpTen(u8 b, const t_MsgHeader*) { RxChange(b, CHANGE_CHANNEL, 10); }
void mat71_54RxChannelDownTen(u8 b, const t_MsgHeader*) { RxChange(b, CHANGE_CHANNEL, -10); }
void mat71_37RxLevelUp(u8 b, const t_MsgHeader*) { RxChange(b, CHANGE_LEVEL, 1); }
void mat71_38RxLevelDown(u8 b, const t_MsgHeader*) { RxChange(b, CHANGE_LEVEL, -1); }
void mat71_39RxChangeBand(u8 b, const t_MsgHeader*) { RxChange(b, CHANGE_BAND, 0); }

void mat71_11TxBurst(u8 vp_bool, const t_MsgHeader*) {
  // Static because the same configuration has to be there on each repeat of a step, across
  // separate calls.
  static t_mateng_SlotParamCfg s_Cfg;
  u8 vl_Gprs = 0, vl_Mode = 0;
  if (vp_bool == 0) {
    // The key check applies only until the leave has begun. Once v_mateng_ModeOff is 1, further
    // calls go straight to the request and finish it.
    if (v_mateng_ModeOff == 0 && mateng_KeyRedefined()) return;
    // Leave: every slot unused, then the keys back.
    if (v_mateng_ModeOff == 0) {
      v_mateng_ModeOff = 1;
      ScenarioOff(&s_Cfg);
    }
    dv50_09FrameCfgUpdate(kWait, &s_Cfg, &vl_Gprs, &vl_Mode, 3);
    if (mateng_Pending()) return;
    // Cleared only after the answer, so the flag stays up for as long as the burst may still be
    // running.
    v_matman_TxInProgress = 0;
    mateng_RestoreKeys();
    v_mateng_ModeOff = 0;
    return;
  }
  if (First()) {
    tatlcd_Clear();
    // The keys must be saved before the first Put, or the restore on leave would bring back the
    // burst's own keys.
    mateng_SaveKeys();
    Put(MATENG_KEY_SEND, mat71_41TxChannelDownSingle);
    Put(MATENG_KEY_END, mat71_40TxChannelUpSingle);
    Put(MATENG_KEY_UP, mat71_42TxLevelUp);
    Put(MATENG_KEY_DOWN, mat71_43TxLevelDown);
    Put(MATENG_KEY_LEFT, mat71_43TxLevelDown);
    Put(MATENG_KEY_RIGHT, mat71_42TxLevelUp);
    Put(MATENG_KEY_STAR, mat71_01TxChannelUpTen);
    Put(MATENG_KEY_HASH, mat71_10TxChannelDownTen);
    Put(MATENG_KEY_CLEAR, mat71_44TxChangeBand);
    v_matman_TxInProgress = 1;
    v_mateng_TrackTest |= TRACK_TX;
    // Built once; later channel and level changes reach the running burst through the requests in
    // TxChange, not through this structure.
    ScenarioTx(&s_Cfg);
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    dv50_09FrameCfgUpdate(kWait, &s_Cfg, &vl_Gprs, &vl_Mode, 1);
    if (mateng_Pending()) return;
    v_mateng_Step = 3;
  }
  if (v_mateng_Step == 3) {
    // The start comes only after the frame configuration has been answered, so the scenario runs
    // on the slots just programmed.
    dv50_08StartStopScenar(kWait, nullptr, 0, 3, 0);
    if (mateng_Pending()) return;
    v_mateng_Step = 4;
    mat72_20DisplayTxTestParameters();
  }
}

// Power measurement: one programming-and-read round per call; the page
// shows each round's results.
void mat71_34PowerMeasure(u8 vp_bool, const t_MsgHeader*) {
  static t_mateng_SlotParamCfg s_Cfg;
  static t_mateng_PowerMeasOutput s_Results;
  static bool s_Running;  // the scenario already ran when this round began
  u8 vl_Gprs = 0, vl_Mode = 0;
  if (vp_bool == 0) {
    if (v_mateng_ModeOff == 0 && mateng_KeyRedefined()) return;
    // The structure used for measuring is overwritten once with the all-unused one, then resent on
    // each repeat until answered.
    if (v_mateng_ModeOff == 0) {
      v_mateng_ModeOff = 1;
      ScenarioOff(&s_Cfg);
    }
    dv50_09FrameCfgUpdate(kWait, &s_Cfg, &vl_Gprs, &vl_Mode, 3);
    if (mateng_Pending()) return;
    mateng_RestoreKeys();
    v_mateng_ModeOff = 0;
    return;
  }
  if (First()) {
    tatlcd_Clear();
    mateng_SaveKeys();
    Put(MATENG_KEY_SEND, mat71_36RxChannelDownSingle);
    Put(MATENG_KEY_END, mat71_35RxChannelUpSingle);
    Put(MATENG_KEY_UP, mat71_37RxLevelUp);
    Put(MATENG_KEY_DOWN, mat71_38RxLevelDown);
    Put(MATENG_KEY_LEFT, mat71_37RxLevelUp);
    Put(MATENG_KEY_RIGHT, mat71_38RxLevelDown);
    Put(MATENG_KEY_STAR, mat71_53RxChannelUpTen);
    Put(MATENG_KEY_HASH, mat71_54RxChannelDownTen);
    Put(MATENG_KEY_CLEAR, mat71_39RxChangeBand);
    v_mateng_TrackTest |= TRACK_POWER;
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // Rebuilt from the current selection on each pass, which is how RxChange's new values get in.
    // Slots not named below stay unused.
    std::memset(&s_Cfg, 0, sizeof s_Cfg);
    std::memset(s_Cfg.a_SlotResource, SLOT_UNUSED, MATENG_SLOTS);
    for (u8 s : {0, 3, 5}) {
      s_Cfg.a_SlotResource[s] = SLOT_RX;
      const u16 c = a_matman_Channel[Band()];
      s_Cfg.a_ResourceParam[s][0] = static_cast<u8>(c >> 8);
      s_Cfg.a_ResourceParam[s][1] = static_cast<u8>(c);
      // The signed level is carried as its two's complement byte: -90 becomes 256 - 90 = 166.
      s_Cfg.a_ResourceParam[s][4] = static_cast<u8>(a_matman_RxLevel[Band()]);
    }
    s_Cfg.v_RadioTemperature = TEMPERATURE;
    s_Cfg.v_NbFrameToMeas = 1;
    // Besides taking the configuration, this call fills vl_Mode, which is read only after the
    // answer is in.
    dv50_09FrameCfgUpdate(kWait, &s_Cfg, &vl_Gprs, &vl_Mode, 2);
    if (mateng_Pending()) return;
    // A running scenario (a TX burst left it so) refuses a second start.
    s_Running = vl_Mode >= SCENARIO_RUNNING;
    v_mateng_Step = 3;
  }
  if (v_mateng_Step == 3) {
    // An already running scenario is only asked for its results; otherwise the start request
    // delivers them into the same structure.
    const u32 r = s_Running ? dv51_06GetPowerMeasureResults(kWait, &s_Results, 1)
                            : dv50_08StartStopScenar(kWait, &s_Results, 1, 3, 0);
    if (mateng_Pending()) return;
    // MEASURE_SKIP is not a failure: the round ends without new figures and the screen keeps the
    // old ones. Another nonzero answer raises a blocking defense carrying its low byte, so an
    // answer ending in 07 gives 0x57472207.
    if (r != 0 && r != MEASURE_SKIP) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MEASURE | (r & 0xFF));
      return;
    }
    if (r == 0) {
      // Slots 0, 3 and 5: RX, TX and monitor, in 1/8 dB.
      v_tatman_MinRx = static_cast<s16>(s_Results.s_Mon[0].v_MinMeas / 8);
      // Integer division drops the fraction towards zero: -843 / 8 is -105.375 and is stored as
      // -105.
      v_tatman_MaxRx = static_cast<s16>(s_Results.s_Mon[0].v_MaxMeas / 8);
      v_tatman_AverageRx = static_cast<s16>(s_Results.s_Mon[0].v_AverageMeas / 8);
      v_tatman_MinTx = static_cast<s16>(s_Results.s_Mon[3].v_MinMeas / 8);
      v_tatman_MaxTx = static_cast<s16>(s_Results.s_Mon[3].v_MaxMeas / 8);
      v_tatman_AverageTx = static_cast<s16>(s_Results.s_Mon[3].v_AverageMeas / 8);
      v_tatman_MinMon = static_cast<s16>(s_Results.s_Mon[5].v_MinMeas / 8);
      v_tatman_MaxMon = static_cast<s16>(s_Results.s_Mon[5].v_MaxMeas / 8);
      v_tatman_AverageMon = static_cast<s16>(s_Results.s_Mon[5].v_AverageMeas / 8);
      v_tatman_AveragePower = s_Results.v_AveragePower;
      mat72_19DisplayRxTestParameters(1);
    }
    v_mateng_Step = 4;
  }
}

// ---- Audio -----------------------------------------------------------------------

namespace {
// Sends the loop command the audio page builder filled.
u32 SendLoop(const u8* b) {
  // Reads four bytes, high byte first: 12 34 56 78 gives 0x12345678. Each byte is widened before
  // its shift, so a first byte of 0x80 or more does not run into the sign bit.
  auto Be32 = [b](u16 o) { return u32{b[o]} << 24 | u32{b[o + 1]} << 16 | u32{b[o + 2]} << 8 | b[o + 3]; };
  return dv31_09AudioLoopForA2(kWait, static_cast<u16>(b[TATAUDIO_LOOP_ACTIVATE] << 8 | b[TATAUDIO_LOOP_ACTIVATE + 1]),
                               Be32(TATAUDIO_COS_OMEGA), Be32(TATAUDIO_FREQ_VOL), b + TATAUDIO_TIME_SLOT,
                               b[TATAUDIO_AMP_CTRL], b[TATAUDIO_EXP_VALUE], Be32(TATAUDIO_BAI_PARAM),
                               Be32(TATAUDIO_BAI_PARAM + 4), Be32(TATAUDIO_BAI_PARAM + 8));
}

// The loop page of an audio type (1 loop, 2 car kit, 3 local effect, 6
// hands-free): on (mode 1, first step) or off (mode 0).
u32 LoopPage(u8 vp_Mode) {
  // Aligned because the bytes are handed on as a t_MsgHeader, and zeroed so that fields the
  // builder leaves alone have a known value.
  alignas(t_MsgHeader) u8 al_Msg[TATAUDIO_COMMAND_LENGTH] = {};
  auto* m = reinterpret_cast<t_MsgHeader*>(al_Msg);
  // Switching on passes step 1 whatever the real step is; switching off passes the current one. If
  // the builder returns false, no loop command is sent.
  if (!tatA7_01DisplayAudioLoopScreen(vp_Mode, m, v_matman_AudioType, vp_Mode == 0 ? v_mateng_Step : 1)) return 0;
  return SendLoop(al_Msg);
}

// Shared by the four loop tests, which differ only in audio type and tracking bits.
void AudioLoop(u8 vp_bool, u8 vp_Type, u32 vp_Track) {
  if (vp_bool == 0) {
    v_mateng_ModeOff = 1;
    LoopPage(0);
    if (mateng_Pending()) return;
    // The type is cleared only after the answer, because each repeat of LoopPage(0) needs it to
    // build the matching page.
    v_matman_AudioType = 0;
    v_mateng_ModeOff = 0;
    return;
  }
  if (First()) {
    // Must be set before step 2, where LoopPage passes it to the page builder.
    v_matman_AudioType = vp_Type;
    v_mateng_TrackTest |= vp_Track;
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // Sending and receiving use different calls here: in send mode the page is built and its
    // command sent, in the other mode only the answer is taken, so the page is not built again.
    if (v_mateng_RxTxMode == MATENG_SEND) {
      LoopPage(1);
    } else {
      dv31_00AudioLoop(kWait, TATAUDIO_LOOP_ON, 0, 0, 0, 0, 0, 0, 0, 0);  // checks the answer
    }
    if (mateng_Pending()) return;
    v_mateng_Step = 3;
  }
}
}  // namespace

void mat71_49AudioLoopInternal(u8 b, const t_MsgHeader*) { AudioLoop(b, 1, TRACK_LOOP); }
void mat71_50AudioLoopExternal(u8 b, const t_MsgHeader*) { AudioLoop(b, 2, TRACK_LOOP_EXTERNAL); }
void mat71_51AudioLoopLocalEffect(u8 b, const t_MsgHeader*) { AudioLoop(b, 3, TRACK_LOOP); }
void mat71_74HandsFreeTest(u8 b, const t_MsgHeader*) { AudioLoop(b, 6, TRACK_LOOP); }

void mat71_12BuzzerTest(u8 vp_bool, const t_MsgHeader*) {
  if (vp_bool == 0) {
    v_mateng_ModeOff = 1;
    // Leaving repeats this one write until it is answered; v_mateng_ModeOff stays 1 in the
    // meantime.
    if (!WriteRegister(REG_BUZZER_CTRL, 255, 8)) return;
    v_mateng_ModeOff = 0;
    return;
  }
  if (First()) {
    // Started in the first step only, so repeats of the later steps do not restart the minimum
    // duration. The flag set next records that the timer is running.
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_KDT, MATENG_MIN_DURATION_TIMER), Rtk06_3DetermineTaskNumber(PROCESS_KDT),
                  MATENG_MIN_DURATION_TICKS, 0, 0);
    v_mateng_MinDurationTimerArmed = 1;
    v_mateng_TrackTest |= TRACK_BUZZER;
    Title("BUZZER", "TEST");
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // The frequency register is written and answered before the control register, so the control
    // write finds the new frequency in place.
    if (!WriteRegister(REG_BUZZER_FREQ, 41, 16)) return;
    v_mateng_Step = 3;
  }
  if (v_mateng_Step == 3) {
    if (!WriteRegister(REG_BUZZER_CTRL, 204, 8)) return;
    v_mateng_Step = 4;
  }
}

void mat71_13MelodyTest(u8 vp_bool, const t_MsgHeader*) {
  if (vp_bool == 0) {
    // The flag makes the melody stop happen once, while the vibrator request below may be repeated
    // several times before its answer.
    if (v_mateng_ModeOff == 0) {
      v_mateng_ModeOff = 1;
      // Takes the same arguments as the start call, so both refer to the same melody.
      dv90_13StopBuzzerMelodies(0, 2, 3);
    }
    u8 vl_State = 0;
    dv91_02PortVIBRATOR(kWait, &vl_State, 1);
    if (mateng_Pending()) return;
    v_mateng_ModeOff = 0;
    return;
  }
  if (First()) {
    Title("MELODY", "TEST");
    dv90_12StartBuzzerMelodies(0, 2, 3);
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_KDT, MATENG_MIN_DURATION_TIMER), Rtk06_3DetermineTaskNumber(PROCESS_KDT),
                  MATENG_MIN_DURATION_TICKS, 0, 0);
    v_mateng_MinDurationTimerArmed = 1;
    v_mateng_TrackTest |= TRACK_MELODY;
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // The start passes state 1 and the leave passes 0 through the same call.
    u8 vl_State = 1;
    dv91_02PortVIBRATOR(kWait, &vl_State, 1);
    if (mateng_Pending()) return;
    v_mateng_Step = 3;
  }
}

// ---- Sleep, ADC, memory, identity -----------------------------------------------------

void mat71_02SleepMode(u8 vp_bool, const t_MsgHeader*) {
  if (vp_bool == 0) {
    v_mateng_ModeOff = 1;
    // Undoes the 16384 set on entry; the leave counts as finished only once this is answered.
    dv96_31SetDspFrequency(kWait, 0);
    if (mateng_Pending()) return;
    v_mateng_ModeOff = 0;
    return;
  }
  if (First()) {
    Title("SLEEP MODE");
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // The frequency has to be answered before the sleep request is sent in the next step.
    dv96_31SetDspFrequency(kWait, 16384);
    if (mateng_Pending()) return;
    v_mateng_Step = 3;
  }
  if (v_mateng_Step == 3) {
    const t_mateng_SleepMode sl_Mode{65534, 2, 3, 437, 1, 0, 0, 0x791D, 0x1802, 0x1803};
    const u32 r = dv96_26NewSleepMode(kWait, sl_Mode);
    if (mateng_Pending()) return;
    // Shows the second lowest byte of the answer in decimal: 0x00000C00 shows as 12.
    tatlcd_Printf(0, 2, "%02d", static_cast<int>(r >> 8 & 0xFF));
    v_mateng_Step = 4;
  }
}

void mat71_03ADCMeasure(u8 vp_bool, const t_MsgHeader*) {
  // Draws once and sends no request. The values are those held at that moment and do not follow
  // later changes while the page is up.
  if (LeaveNow(vp_bool) || !First()) return;
  v_mateng_TrackTest |= TRACK_ADC;
  Title("ADC MEASURES");
  tatlcd_Printf(0, 2, "%04x  %04x", v_matman_batteryMeasure, v_matman_batteryMeasure2);
  tatlcd_Printf(0, 4, "%04x  %04x", v_matman_batteryType, v_matman_RadioTemperature);
  v_mateng_Step = 2;
}

void mat71_15DisplayEepromStatus(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveNow(vp_bool) || !First()) return;
  v_mateng_TrackTest |= TRACK_EEPROM;
  // Takes a two-bit entry, counted from the top of the word: entry 0 is bits 31 and 30, entry 12
  // is shifted down by 6, so 0x00000080 gives 2. The number must not exceed 15, or the shift count
  // would be negative.
  auto Field = [](u32 w, u8 n) { return static_cast<unsigned long>(w >> (30 - 2 * n) & 3u); };
  const u32 w0 = s_hee_InitStatus[0], w1 = s_hee_InitStatus[1];
  // Keyboard, hot key, SIM (kept in the setup word), setup, setting,
  // melody, trace and the second word's reserved field.
  Title("EEPROM STAT");
  tatlcd_Printf(0, 2, "L-%0lx%0lx%0lx%0lx-%0lx%0lx-%0lx%0lx", Field(w0, 2), Field(w0, 5), Field(w0, 12),
                Field(w0, 12), Field(w0, 14), Field(w0, 7), Field(w0, 3), Field(w1, 6));
  v_mateng_Step = 2;
}

void mat71_16DisplayMemoryStatus(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveNow(vp_bool)) return;
  if (First()) {
    Title("MEMORY TEST");
    v_mateng_TrackTest |= TRACK_MEMORY;
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // The checksum is written to the shared variable by this call, so it may be shown only after
    // the pending check.
    const u32 r = dvd0_02FlashTestChecking(kWait, &v_tatman_Checksum);
    if (mateng_Pending()) return;
    tatlcd_Printf(0, 2, "%08lX", static_cast<unsigned long>(v_tatman_Checksum));
    tatlcd_Printf(0, 4, "%04x  %04x", v_tatman_ManufacturerID, v_tatman_DeviceID);
    // Another checksum than the one kept is no failure.
    if (r != 0 && (r >> 8 & 0xFF) != MATENG_OTHER_CHECKSUM && p_mateng_LCDInvertScreen != nullptr)
      p_mateng_LCDInvertScreen();
    v_mateng_Step = 3;
  }
  if (v_mateng_Step == 3) {
    // The RAM check runs whatever the flash result was.
    const u32 r = dvd0_03RamTestChecking(kWait);
    if (mateng_Pending()) return;
    tatlcd_Write(0, 6, r == 0 ? "RAM OK" : "RAM BAD");
    // The invert function is optional, so it is tested before the call.
    if (r != 0 && p_mateng_LCDInvertScreen != nullptr) p_mateng_LCDInvertScreen();
    v_mateng_Step = 4;
  }
}

void mat71_14DisplayIMEI(u8 vp_bool, const t_MsgHeader*) {
  // Static so that the buffer given to the read stays the same across the repeated calls.
  static t_hee_ImeiParam s_Imei;
  if (LeaveNow(vp_bool)) return;
  if (First()) {
    Title("IMEI TEST");
    v_mateng_TrackTest |= TRACK_IMEI;
    v_mateng_Step = 2;
  }
  if (v_mateng_Step != 2) return;
  const u32 r = dva8_00ReadImeiParameterFromEeprom(kWait, &s_Imei);
  if (mateng_Pending()) return;
  // The step advances before the result is tested, so a failed read leaves just the title on
  // screen and is not tried again.
  v_mateng_Step = 3;
  if (r != 0) return;
  // The IMEI record after the section header: TAC, FAC, SNR, check digit.
  const u8* b = s_Imei.a_Bytes + 8;
  // The bytes are printed in hexadecimal because each holds two digits: 0x35 shows as 35.
  tatlcd_Printf(0, 2, "%02x%02x%02x  %02x", b[0], b[1], b[2], b[3]);
  // Only the upper half of the last byte is shown: 0x70 gives 7.
  tatlcd_Printf(0, 4, "%02x%02x%02x  %01x", b[4], b[5], b[6], b[7] >> 4);
}

void mat71_18DisplayProdInformations(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveNow(vp_bool) || !First()) return;
  v_mateng_TrackTest |= TRACK_PROD;
  Title("PROD INFO");
  const unsigned long h = v_tatman_HighProductSoftwareVersionId, l = v_tatman_LowProductSoftwareVersionId;
  // Service mode shows one number: the high one if set, otherwise the low one without its last
  // byte, so 0x12345678 shows as 123456. Autotest mode shows the low one in full, with the high
  // one above it if set. Another mode raises a blocking defense.
  if (v_mateng_mode == MATENG_MODE_SERVICE) {
    if (h != 0)
      tatlcd_Printf(0, 4, "%08lX", h);
    else
      tatlcd_Printf(0, 4, "%06lX", l >> 8);
  } else if (v_mateng_mode == MATENG_MODE_AUTOTEST) {
    if (h != 0) tatlcd_Printf(0, 4, "%08lX", h);
    tatlcd_Printf(0, 6, "%08lX", l);
  } else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_PROD_MODE);
  }
  v_mateng_Step = 2;
}

// Together with the bad verdict below, this records the operator's judgement as a bit of its own;
// neither one clears the other's bit.
void mat71_22ManualsTestGood(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveNow(vp_bool) || !First()) return;
  v_mateng_TrackTest |= TRACK_GOOD;
  Title("MANUAL TEST", "  GOOD");
  v_mateng_Step = 2;
}

void mat71_23ManualsTestBad(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveNow(vp_bool) || !First()) return;
  v_mateng_TrackTest |= TRACK_BAD;
  Title("MANUAL TEST", "BAD");
  v_mateng_Step = 2;
}

void mat71_68SwitchOff(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveNow(vp_bool)) return;
  if (First()) {
    Title("SWITCH OFF");
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // Repeated until answered; step 3 then keeps later calls from asking again.
    dv96_39SwitchOff(kWait);
    if (mateng_Pending()) return;
    v_mateng_Step = 3;
  }
}

// ---- General Defense list ----------------------------------------------------------

namespace {
// Owned by the defense test: allocated on its first step, released on leave or by matman_Reset.
// After the first step a non-null pointer also means the keys were saved and must be restored.
t_hee_SysErrorRecord* p_DebugParam;

void ShowDefense() {
  // The remainder keeps the address inside the ring. Index 2 starts at byte 12 + 8 * 2 = 28. The
  // caller must make sure that p_DebugParam is not null.
  const u8* e = p_DebugParam->a_Bytes + DBG_ENTRIES + DBG_ENTRY_SIZE * (v_tatman_ErrorIndex % MATENG_NB_DEFENSES);
  const u32 vl_Code = u32{e[4]} << 24 | u32{e[5]} << 16 | u32{e[6]} << 8 | e[7];
  tatlcd_Clear();
  tatlcd_Write(0, 0, "DEFENSES");
  tatlcd_Printf(0, 2, "%02x", v_tatman_NumberOfErrors);
  // A first byte of 1 selects the blocking label; the second number is the top byte of the code,
  // which the last row shows in full.
  tatlcd_Printf(0, 4, e[0] == 1 ? "Bloc %02x %02X" : "No Bloc %02x %02X", v_tatman_ErrorIndex,
                static_cast<unsigned>(vl_Code >> 24));
  tatlcd_Printf(0, 6, "Bloc %08lX", static_cast<unsigned long>(vl_Code));
}

void Browse(u8 vp_bool, s8 vp_Step) {
  if (LeaveNow(vp_bool)) return;
  // Without a record or with a count of 0, as after a reset, the key does nothing to the screen.
  if (p_DebugParam != nullptr && v_tatman_NumberOfErrors != 0) {
    // Adding the ring size first keeps the sum from going negative: with 15 entries, index 0 and
    // step -1 give 14 % 15 = 14.
    v_tatman_ErrorIndex =
        static_cast<u8>((v_tatman_ErrorIndex + MATENG_NB_DEFENSES + vp_Step) % MATENG_NB_DEFENSES);
    ShowDefense();
  }
  // Keeps the defense list as the running test, so the record it owns is still there for the next
  // key.
  mateng_KeepRunningTest();
}
}  // namespace

void mat71_70GeneralDefenseUp(u8 b, const t_MsgHeader*) { Browse(b, 1); }
void mat71_71GeneralDefenseDown(u8 b, const t_MsgHeader*) { Browse(b, -1); }

void mat71_72ResetGeneralDefense(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveNow(vp_bool)) return;
  if (First()) {
    // The copy in memory is emptied along with the stored section, so browsing cannot bring back
    // entries that were just reset.
    if (p_DebugParam != nullptr) {
      p_DebugParam->a_Bytes[DBG_COUNT] = 0;
      p_DebugParam->a_Bytes[DBG_LAST] = 0;
    }
    v_tatman_NumberOfErrors = 0;
    v_tatman_ErrorIndex = 0;
    v_mateng_Step = 2;
  }
  if (v_mateng_Step == 2) {
    // "NO DEFENSES" is drawn only after this request has been answered.
    dvhfd1_04ResetSection(kWait, MATENG_SECTION_DEBUG);
    if (mateng_Pending()) return;
    v_mateng_Step = 3;
    tatlcd_Clear();
    tatlcd_Write(0, 0, "NO DEFENSES");
  }
  mateng_KeepRunningTest();
}

void mat71_69GeneralDefense(u8 vp_bool, const t_MsgHeader*) {
  if (vp_bool == 0) {
    // A null pointer means there is nothing to undo, so the key check is skipped and only the flag
    // is cleared.
    if (p_DebugParam != nullptr && mateng_KeyRedefined()) return;
    if (p_DebugParam != nullptr) {
      RtkReleaseMemory(p_DebugParam);
      p_DebugParam = nullptr;
      mateng_RestoreKeys();
    }
    v_mateng_ModeOff = 0;
    return;
  }
  if (First()) {
    // A record still held is used again instead of being allocated twice. If no memory is
    // available the step stays at 1, so a further call tries again.
    if (p_DebugParam == nullptr) p_DebugParam = static_cast<t_hee_SysErrorRecord*>(RtkGetMemory(sizeof(t_hee_SysErrorRecord)));
    if (p_DebugParam == nullptr) return;
    std::memset(p_DebugParam, 0, sizeof *p_DebugParam);
    // Saved even if the list turns out empty, because the leave restores the keys whenever a
    // record is held.
    mateng_SaveKeys();
    v_mateng_Step = 2;
  }
  if (v_mateng_Step != 2) return;
  const u32 r = dva14_00ReadDebugParameterFromEeprom(kWait, p_DebugParam);
  if (mateng_Pending()) return;
  v_mateng_Step = 3;
  // A failed read counts as an empty list.
  const u8 n = r == 0 ? p_DebugParam->a_Bytes[DBG_COUNT] : 0;
  // A count of 255 is taken as none and a larger one than the ring holds is cut: with 15 entries,
  // 40 gives 15 and 3 stays 3.
  v_tatman_NumberOfErrors = n == 255 ? 0 : n > MATENG_NB_DEFENSES ? u8{MATENG_NB_DEFENSES} : n;
  // Browsing starts at the newest entry; the remainder brings a stored index beyond the ring back
  // into it, so 17 becomes 2 with 15 entries.
  v_tatman_ErrorIndex = static_cast<u8>(p_DebugParam->a_Bytes[DBG_LAST] % MATENG_NB_DEFENSES);
  if (v_tatman_NumberOfErrors == 0) {
    tatlcd_Clear();
    tatlcd_Write(0, 0, "NO DEFENSES");
    return;
  }
  Put(MATENG_KEY_CLEAR, mat71_72ResetGeneralDefense);
  // The browse keys are bound only if there is more than one entry to move between; a single entry
  // still gets the reset key.
  if (v_tatman_NumberOfErrors > 1) {
    Put(MATENG_KEY_UP, mat71_70GeneralDefenseUp);
    Put(MATENG_KEY_LEFT, mat71_70GeneralDefenseUp);
    Put(MATENG_KEY_DOWN, mat71_71GeneralDefenseDown);
    Put(MATENG_KEY_RIGHT, mat71_71GeneralDefenseDown);
  }
  ShowDefense();
}

// ---- Pages ---------------------------------------------------------------------------

void mat72_00Page0() {
  Put(0, mat71_12BuzzerTest);
  Put(1, mat71_51AudioLoopLocalEffect);
  Put(2, mat71_49AudioLoopInternal);
  Put(7, mat71_15DisplayEepromStatus);
  Put(8, mat71_18DisplayProdInformations);
  Put(MATENG_KEY_0, mat71_03ADCMeasure);
  Put(MATENG_KEY_UP, mat71_13MelodyTest);
  Put(MATENG_KEY_LEFT, mat71_13MelodyTest);
  Put(MATENG_KEY_SEND, mat71_22ManualsTestGood);
  Put(MATENG_KEY_END, mat71_23ManualsTestBad);
  Put(MATENG_KEY_STAR, mat71_14DisplayIMEI);
  // The hash key takes the supplied first test if there is one, otherwise the memory test.
  Put(MATENG_KEY_HASH, p_mateng_FirstTestFunction != nullptr ? p_mateng_FirstTestFunction : mat71_16DisplayMemoryStatus);
  Put(MATENG_KEY_CLEAR, mat71_74HandsFreeTest);
}

// Several keys lead to other tests than on page 0: key 1 plays the melody here and runs the local
// effect loop there.
void mat72_01Page1() {
  Put(1, mat71_13MelodyTest);
  Put(2, mat71_02SleepMode);
  Put(6, mat71_11TxBurst);
  Put(8, mat71_34PowerMeasure);
  Put(MATENG_KEY_0, mat71_50AudioLoopExternal);
  Put(MATENG_KEY_UP, mat71_02SleepMode);
  Put(MATENG_KEY_LEFT, mat71_02SleepMode);
  Put(MATENG_KEY_HASH, mat71_69GeneralDefense);
}

void mat72_03Page3() { Put(MATENG_KEY_END, mat71_68SwitchOff); }

// Puts the selection, the band mask and the defense list back to their start state. It sends no
// request and does not restore keys, so it does not replace leaving a running test.
void matman_Reset() {
  mat72_13MatRfInitialization();
  v_matman_RadioBand = 0;
  v_mateng_FrequencyBand = 0x1F;
  v_matman_TxInProgress = v_matman_AudioType = 0;
  v_tatman_ErrorIndex = v_tatman_NumberOfErrors = 0;
  // The pointer is set to null after the release, so a later defense test allocates afresh instead
  // of using freed memory.
  if (p_DebugParam != nullptr) RtkReleaseMemory(p_DebugParam);
  p_DebugParam = nullptr;
}
