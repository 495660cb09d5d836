// Builders towards the factory-test process: audio loop, RF scenario and
// levels, registers, sleep mode, flash and RAM tests.
#include <cstring>

#include "mateng0int.h"
#include "matkdt.h"
#include "tattop.h"

using namespace mateng;

// Builds the commands for the TAT process and decodes their answers. In send mode a builder fills
// a message at fixed byte offsets and passes it to SendTat; called again in check mode, it has
// Answer verify the stored reply, then copies out the results and turns the reply's error byte
// into a result code. A request travels under its family's operation type, while the reply carries
// the command code itself as operation type. The checking variants at the end wrap a plain test
// and judge its results.
t_mateng_Procedure p_dvsc_PowerSavingWakeUp = dv0_11NullProcedure;
u32 dv0_11NullProcedure(u32 vp_Argument) { return vp_Argument; }

namespace {

// Result bases (file and function) and the reports of wrong answers.
enum : u16 {
  // Each base fills the upper half of a result: RC_AUDIO with error 41 gives 0x1F092900.
  RC_AUDIO = 0x1F09, RC_SCENARIO = 0x3208, RC_FRAME_CFG = 0x3209, RC_POWER = 0x3306, RC_CHANNEL = 0x3403,
  RC_LEVEL = 0x3406, RC_REGISTER = 0x5B00, RC_SLEEP = 0x602A, RC_SLEEP_WAIT = 0x600A, RC_FLASH = 0x9600,
  RC_RAM = 0x9601, RC_FLASH_CHECK = 0x9602, RC_RAM_CHECK = 0x9603,
};
enum : u32 {
  // The middle bytes repeat a file and function, as in A3 1F09 C0. A builder returns this value as
  // well as reporting it. Its low byte C0 tells it apart from results of Code, whose low byte is
  // 0.
  GD_AUDIO = 0xA31F09C0, GD_SCENARIO = 0xA53208C0, GD_FRAME_CFG = 0xA53209C0, GD_POWER = 0xA53306C0,
  GD_CHANNEL = 0xA53403C0, GD_LEVEL = 0xA53406C0, GD_REGISTER = 0xA95B00C0, GD_SLEEP = 0xA9600AC0,
  GD_FLASH = 0xA69600C0, GD_RAM = 0xA69601C0,
};
// Commands and answers of the families.
enum : u16 {
  AUDIO_LOOP = 0x6B00, POWER_MEASURE = 0x6D20, TX_LEVEL = 0x6D38, TX_CHANNEL = 0x6D40, FRAME_CFG = 0x6D90,
  FRAME_IT_CFG = 0x6D98, SLEEP_MODE = 0x6F20, SET_REGISTER = 0x6F78,
};
enum : u16 {
  // Answer compares lengths exactly, so an answer length here must match the reply to the byte.
  AUDIO_LENGTH = 40, POWER_LENGTH = 24, POWER_ANSWER = 80, LEVEL_LENGTH = 20, CHANNEL_LENGTH = 28,
  FRAME_CFG_LENGTH = 128, FRAME_IT_LENGTH = 16, SLEEP_LENGTH = 28, REGISTER_LENGTH = 20, REGISTER_ANSWER = 16,
  FLASH_LENGTH = 12,
};
enum : u8 { CHG_ALLOC_AND_TX_POWER = 3, RUN = 3 };
// The flash family's commands and answers.
enum : u16 {
  // The RAM results start at byte 10 with two bytes each, so the 104-byte answer holds (104 - 10)
  // / 2 = 47 of them. In the flash answer the checksum lies between the two identifiers.
  FLASH_TEST = 0x7008, RAM_TEST = 0x7010, FLASH_ANSWER = 20, RAM_ANSWER = 104, MANUFACTURER = 10, CHECKSUM = 12,
  DEVICE = 16, RAM_RESULT = 10,
};
// What the start-up RAM test leaves on a healthy board.
const u16 k_RamPattern[MATENG_RAM_RESULTS] = {
    0x5555, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x5555, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x003F, 0x0FC0, 0x71C7, 0xB659, 0xDAAA, 0xED34, 0x0000,
};

u8 Error(const t_MsgHeader* m) { return reinterpret_cast<const u8*>(m)[TATTOP_ERROR]; }
u8* Bytes(t_MsgHeader* m) { return tattop_Bytes(m); }

// Sends a TAT command; the local result when sent, else no memory.
u32 SendTat(u32 vp_TimeOut, t_MsgHeader* m, t_OperationType vp_Family, u16 vp_Base, u32 vp_Local = 0) {
  // A failed allocation and a refused send both end up as ERR_NO_MEMORY, since Send returns false
  // for either.
  return Send(vp_TimeOut, m, PROCESS_TAT, vp_Family) ? vp_Local : Code(vp_Base, ERR_NO_MEMORY);
}

// A 12-byte answer of a TAT command: its error as the builder's result.
u32 Check12(u16 vp_Code, u16 vp_Base, u32 vp_Gd) {
  // A null reply means that the mode is still at check, so the report value goes back and the
  // caller may check again. An error byte of 0 gives the result 0.
  const t_MsgHeader* a = Answer(TATTOP_ANSWER_LENGTH, PROCESS_TAT, vp_Code, vp_Gd);
  return a == nullptr ? vp_Gd : Code(vp_Base, Error(a));
}

bool SleepStates(u8 vp_Sc, u8 vp_Dsp) {
  // Pairs of SC and DSP state that may be asked together: 4 goes with 5 or 7, while 0 goes with 1
  // alone.
  static const u8 k_Pairs[][2] = {{0, 1}, {2, 3}, {4, 5}, {4, 7}, {6, 5}, {6, 7}};
  for (const auto& p : k_Pairs)
    if (p[0] == vp_Sc && p[1] == vp_Dsp) return true;
  return false;
}

u32 SleepAnswer(u16 vp_Base) {
  // The command's own check phase and the waiting builder share this; the base tells them apart,
  // the wrong-answer report does not.
  const t_MsgHeader* a = Answer(TATTOP_ANSWER_LENGTH, PROCESS_TAT, SLEEP_MODE, GD_SLEEP);
  return a == nullptr ? GD_SLEEP : Code(vp_Base, Error(a));
}

// Accepted flash chips: manufacturer, then its devices.
struct Chip {
  u8 v_Manufacturer;
  u16 a_Devices[10];
  // Bounds the search to the filled entries. The rest of a_Devices is zero, so without the count a
  // device number of 0 would match the shorter rows.
  u8 v_NbDevices;
};
const Chip k_Chips[] = {
    {0x01, {0x22EA, 0x224A, 0x22DB, 0x22E4, 0x22E5, 0x22E3, 0x22B7, 0x22B8, 0x227E, 0x2295}, 10},
    {0x04, {0x22EA, 0x224A, 0x22DB, 0x22E4, 0x22E5, 0x22E3, 0x22B7, 0x22B8, 0x227E, 0x2295}, 10},
    {0x20, {0xD8, 0x2293, 0xA1, 0x2295, 0xA0, 0xA2}, 6},
    {0x89, {0x8892}, 1},
};

// The device is compared only within its manufacturer's row: 0x20 with 0x2293 gives 0, 0x89 with
// 0x2293 an unknown device, and 0x05 an unknown manufacturer. A manufacturer must appear in a
// single row, because the first matching row decides.
u8 Identify(u16 vp_Manufacturer, u16 vp_Device) {
  for (const Chip& c : k_Chips) {
    if (c.v_Manufacturer != vp_Manufacturer) continue;
    for (u8 i = 0; i < c.v_NbDevices; ++i)
      if (c.a_Devices[i] == vp_Device) return 0;
    return MATENG_UNKNOWN_DEVICE;
  }
  return MATENG_UNKNOWN_MANUFACTURER;
}

}  // namespace

// ---- Audio loop --------------------------------------------------------------------

u32 dv31_09AudioLoopForA2(u32 vp_TimeOut, u16 vp_SubCommand, u32 vp_Tone0, u32 vp_Tone1, const u8* pp_TimeSlots,
                          u8 vp_Amplifier, u8 vp_ShownValue, u32 vp_Bai0, u32 vp_Bai1, u32 vp_Bai2) {
  if (v_mateng_RxTxMode == MATENG_CHECK) return Check12(AUDIO_LOOP, RC_AUDIO, GD_AUDIO);
  t_MsgHeader* m = TatCommand(AUDIO_LOOP, AUDIO_LENGTH);
  // On a failed allocation the filling is skipped and the null goes on to SendTat, which turns it
  // into the result. The other builders rely on this too.
  if (m != nullptr) {
    tattop_Put16(m, 10, vp_SubCommand);
    tattop_Put32(m, 12, vp_Bai0);
    tattop_Put32(m, 16, vp_Bai1);
    tattop_Put32(m, 20, vp_Bai2);
    tattop_Put32(m, 24, vp_Tone0);
    tattop_Put32(m, 28, vp_Tone1);
    // Takes exactly four bytes, so the caller's array must hold at least that many.
    std::memcpy(Bytes(m) + 32, pp_TimeSlots, 4);
    Bytes(m)[36] = vp_Amplifier;
    Bytes(m)[37] = vp_ShownValue;
  }
  return SendTat(vp_TimeOut, m, TAT_AUDIO_REQ, RC_AUDIO);
}

u32 dv31_00AudioLoop(u32 vp_TimeOut, u16 vp_SubCommand, u8 vp_ToneVolume, u8 vp_ToneFrequency, u8 vp_TimeSlot,
                     u8 vp_Amplifier, u8 vp_ShownValue, u32 vp_Bai0, u32 vp_Bai1, u32 vp_Bai2) {
  // The single time slot is repeated in all four places that the fuller command expects.
  const u8 al_Slots[4] = {vp_TimeSlot, vp_TimeSlot, vp_TimeSlot, vp_TimeSlot};
  // Volume in the high byte, frequency in the low one: volume 2 and frequency 5 give 0x0205.
  const u32 vl_Tone1 = u32{vp_ToneVolume} << 8 | vp_ToneFrequency;
  return dv31_09AudioLoopForA2(vp_TimeOut, vp_SubCommand, 0, vl_Tone1, al_Slots, vp_Amplifier, vp_ShownValue,
                               vp_Bai0, vp_Bai1, vp_Bai2);
}

// ---- RF scenario, levels, channels ------------------------------------------------------

u32 dv50_08StartStopScenar(u32 vp_TimeOut, t_mateng_PowerMeasOutput* pp_Results, u8 vp_Frames, u8 vp_StartStop,
                           u8 vp_Gprs) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    // This builder can run two exchanges in a row, the scenario command and then a power
    // measurement. The flag tells which of the two answers is due.
    if (v_MeasurePending) {
      const u32 vl_Measure = dv51_06GetPowerMeasureResults(vp_TimeOut, pp_Results, vp_Frames);
      // The mode is still at check after a wrong reply, so the flag stays set and the next call
      // looks for the measurement again. A matching reply clears it, even one with an error.
      v_MeasurePending = v_mateng_RxTxMode == MATENG_CHECK;
      return vl_Measure;
    }
    const u32 vl_Result = Check12(FRAME_IT_CFG, RC_SCENARIO, GD_SCENARIO);
    // A wrong reply, an error or a frame count of 0 ends here without a measurement.
    if (vl_Result != 0 || vp_Frames == 0) return vl_Result;
    // Check12 has put the mode back to send, so this call sends the measurement request. If its
    // answer is to be awaited the mode is at check again, which sets the flag.
    const u32 vl_Measure = dv51_06GetPowerMeasureResults(vp_TimeOut, pp_Results, vp_Frames);
    v_MeasurePending = v_mateng_RxTxMode == MATENG_CHECK;
    return vl_Measure;
  }
  // A new scenario command must not inherit the flag from an earlier measurement, or its own
  // answer would be read as power results.
  v_MeasurePending = false;
  const u32 vl_Local = vp_StartStop == RUN && vp_Gprs > 2 ? Code(RC_SCENARIO, MATENG_ERR_ARGUMENT) : 0;
  t_MsgHeader* m = TatCommand(FRAME_IT_CFG, FRAME_IT_LENGTH);
  if (m != nullptr) {
    Bytes(m)[10] = vp_StartStop;
    Bytes(m)[11] = vp_Gprs;
    Bytes(m)[12] = CHG_ALLOC_AND_TX_POWER;
  }
  return SendTat(vp_TimeOut, m, TAT_RF_REQ, RC_SCENARIO, vl_Local);
}

u32 dv50_09FrameCfgUpdate(u32 vp_TimeOut, const t_mateng_SlotParamCfg* pp_Scenario, u8* pp_GprsMode,
                          u8* pp_ScenarioMode, u8 vp_UpdateMode) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    // Both mode pointers are inputs or outputs by phase: the send phase reads *pp_GprsMode, and a
    // matching reply overwrites both, whatever its error byte says.
    const t_MsgHeader* a = Answer(TATTOP_ANSWER_LENGTH, PROCESS_TAT, FRAME_CFG, GD_FRAME_CFG);
    if (a == nullptr) return GD_FRAME_CFG;
    *pp_GprsMode = reinterpret_cast<const u8*>(a)[9];
    *pp_ScenarioMode = reinterpret_cast<const u8*>(a)[10];
    return Code(RC_FRAME_CFG, Error(a));
  }
  for (u8 s = 0; s < MATENG_SLOTS; ++s) {
    const u8 t = pp_Scenario->a_SlotResource[s];
    // Accepts 0 to 10, 254 and 255. The test comes before the allocation, so a refusal leaves no
    // message to release.
    if (t > 10 && t != 254 && t != 255) return Code(RC_FRAME_CFG, MATENG_ERR_ARGUMENT);
  }
  t_MsgHeader* m = TatCommand(FRAME_CFG, FRAME_CFG_LENGTH);
  if (m != nullptr) {
    Bytes(m)[10] = *pp_GprsMode;
    Bytes(m)[11] = vp_UpdateMode;
    // Copied as raw bytes, so the block's memory layout is the message layout. It has the 96 bytes
    // from 12 to 107; more would run into the slot table at 108.
    std::memcpy(Bytes(m) + 12, pp_Scenario->a_ResourceParam, sizeof pp_Scenario->a_ResourceParam);
    std::memcpy(Bytes(m) + 108, pp_Scenario->a_SlotResource, MATENG_SLOTS);
    tattop_Put32(m, 116, pp_Scenario->v_CapaCtrl);
    // The cast keeps the bit pattern of a negative temperature: -5 is sent as 0xFFFFFFFB.
    tattop_Put32(m, 120, static_cast<u32>(pp_Scenario->v_RadioTemperature));
    Bytes(m)[124] = pp_Scenario->v_NbFrameToMeas;
  }
  return SendTat(vp_TimeOut, m, TAT_RF_REQ, RC_FRAME_CFG);
}

u32 dv51_06GetPowerMeasureResults(u32 vp_TimeOut, t_mateng_PowerMeasOutput* pp_Results, u8 vp_Frames) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    const t_MsgHeader* a = Answer(POWER_ANSWER, PROCESS_TAT, POWER_MEASURE, GD_POWER);
    if (a == nullptr) return GD_POWER;
    // With an error in the reply the caller's results stay untouched.
    if (Error(a) == 0) {
      for (u8 s = 0; s < MATENG_SLOTS; ++s) {
        // Eight bytes per slot, of which six are read: slot 2 starts at 28, with minimum, average
        // and maximum at 28, 30 and 32. The eight slots end at 76, where the overall average
        // follows.
        const u16 o = static_cast<u16>(12 + 8 * s);
        // The cast restores the sign: 0xFFF6 is read as -10.
        pp_Results->s_Mon[s].v_MinMeas = static_cast<s16>(tattop_Get16(a, o));
        pp_Results->s_Mon[s].v_AverageMeas = static_cast<s16>(tattop_Get16(a, o + 2));
        pp_Results->s_Mon[s].v_MaxMeas = static_cast<s16>(tattop_Get16(a, o + 4));
      }
      pp_Results->v_AveragePower = static_cast<s16>(tattop_Get16(a, 76));
    }
    return Code(RC_POWER, Error(a));
  }
  t_MsgHeader* m = TatCommand(POWER_MEASURE, POWER_LENGTH);
  if (m != nullptr) Bytes(m)[21] = vp_Frames;  // v_Accuracy
  return SendTat(vp_TimeOut, m, TAT_RF_REQ, RC_POWER);
}

u32 dv52_06MainNewTxLevelUpdate(u32 vp_TimeOut, const u8* pp_Levels, u8 vp_Mode) {
  if (v_mateng_RxTxMode == MATENG_CHECK) return Check12(TX_LEVEL, RC_LEVEL, GD_LEVEL);
  t_MsgHeader* m = TatCommand(TX_LEVEL, LEVEL_LENGTH);
  if (m != nullptr) {
    Bytes(m)[10] = vp_Mode;
    std::memcpy(Bytes(m) + 12, pp_Levels, MATENG_SLOTS);
  }
  return SendTat(vp_TimeOut, m, TAT_RF_REQ, RC_LEVEL);
}

u32 dv52_02MainTxLevelUpdate(u32 vp_TimeOut, u8 vp_Level) {
  // The one level goes to slot index 3 and the other slots get level 0.
  const u8 al_Levels[MATENG_SLOTS] = {0, 0, 0, vp_Level, 0, 0, 0, 0};
  return dv52_06MainNewTxLevelUpdate(vp_TimeOut, al_Levels, 0);
}

u32 dv52_03MainTxChannelUpdate(u32 vp_TimeOut, const u16* pp_Channels) {
  if (v_mateng_RxTxMode == MATENG_CHECK) return Check12(TX_CHANNEL, RC_CHANNEL, GD_CHANNEL);
  t_MsgHeader* m = TatCommand(TX_CHANNEL, CHANNEL_LENGTH);
  // The null test is part of the loop condition, so a failed allocation skips the loop. Slot 3
  // lands at byte 18.
  for (u8 s = 0; m != nullptr && s < MATENG_SLOTS; ++s) tattop_Put16(m, static_cast<u16>(12 + 2 * s), pp_Channels[s]);
  return SendTat(vp_TimeOut, m, TAT_RF_REQ, RC_CHANNEL);
}

// ---- Registers and sleep mode ---------------------------------------------------------

u32 dv91_00SetRegister(u32 vp_TimeOut, u32 vp_Register, u32* pp_Value, u8 vp_Width, u8 vp_ReadWrite) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    const t_MsgHeader* a = Answer(REGISTER_ANSWER, PROCESS_TAT, SET_REGISTER, GD_REGISTER);
    if (a == nullptr) return GD_REGISTER;
    *pp_Value = tattop_Get32(a, 12);
    return Code(RC_REGISTER, Error(a));
  }
  t_MsgHeader* m = TatCommand(SET_REGISTER, REGISTER_LENGTH);
  if (m != nullptr) {
    Bytes(m)[10] = vp_Width;
    Bytes(m)[11] = vp_ReadWrite;
    tattop_Put32(m, 12, vp_Register);
    // The value is read for register reads as well, so the caller must set it to something before
    // either kind of access.
    tattop_Put32(m, 16, *pp_Value);
  }
  // A write-and-wait is not awaited.
  return SendTat(vp_ReadWrite == 2 ? 0 : vp_TimeOut, m, TAT_SC_REQ, RC_REGISTER);
}

u32 dv96_42SleepModeCommand(u32 vp_TimeOut, const t_mateng_SleepMode& rp_Mode, u8 vp_EnableInterrupt) {
  if (v_mateng_RxTxMode == MATENG_CHECK) return SleepAnswer(RC_SLEEP);
  // A refused pair gives 0x602A0100 and nothing is sent, so the mode stays at send.
  if (!SleepStates(rp_Mode.v_SCstate, rp_Mode.v_DSPstate)) return Code(RC_SLEEP, 1);
  t_MsgHeader* m = TatCommand(SLEEP_MODE, SLEEP_LENGTH);
  if (m != nullptr) {
    tattop_Put16(m, 10, rp_Mode.v_SleepTime);
    Bytes(m)[12] = rp_Mode.v_SCstate;
    Bytes(m)[13] = rp_Mode.v_DSPstate;
    tattop_Put16(m, 14, rp_Mode.v_PDCUC);
    tattop_Put16(m, 16, rp_Mode.v_GPIODIR);
    tattop_Put16(m, 18, rp_Mode.v_GPIODAT);
    tattop_Put16(m, 20, rp_Mode.v_GPIOCON);
    Bytes(m)[22] = rp_Mode.v_GPON0;
    Bytes(m)[23] = rp_Mode.v_GPON1;
    Bytes(m)[24] = rp_Mode.v_GPON2;
    Bytes(m)[25] = vp_EnableInterrupt;
  }
  return SendTat(vp_TimeOut, m, TAT_SC_REQ, RC_SLEEP);
}

u32 dv96_26NewSleepMode(u32 vp_TimeOut, const t_mateng_SleepMode& rp_Mode) {
  return dv96_42SleepModeCommand(vp_TimeOut, rp_Mode, 0);
}

u32 dv96_10WaitSleepModeResult(u32) {
  // The hook runs first on every call, even when no sleep answer is awaited; in that case the
  // result is then 0.
  p_dvsc_PowerSavingWakeUp(0);
  if (v_mateng_RxTxMode != MATENG_CHECK) return 0;
  return SleepAnswer(RC_SLEEP_WAIT);
}

// ---- Flash and RAM ----------------------------------------------------------------------

u32 dvd0_00FlashTest(u32 vp_TimeOut, u16* pp_Manufacturer, u16* pp_Device, u32* pp_Checksum) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    // The three outputs are filled from any matching reply, including one with an error byte, so
    // the result must be looked at before they are used.
    const t_MsgHeader* a = Answer(FLASH_ANSWER, PROCESS_TAT, FLASH_TEST, GD_FLASH);
    if (a == nullptr) return GD_FLASH;
    *pp_Manufacturer = tattop_Get16(a, MANUFACTURER);
    *pp_Checksum = tattop_Get32(a, CHECKSUM);
    *pp_Device = tattop_Get16(a, DEVICE);
    return Code(RC_FLASH, Error(a));
  }
  return SendTat(vp_TimeOut, TatCommand(FLASH_TEST, FLASH_LENGTH), TAT_FLASH_REQ, RC_FLASH);
}

u32 dvd0_01RamTest(u32 vp_TimeOut, u16* pp_Results) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    const t_MsgHeader* a = Answer(RAM_ANSWER, PROCESS_TAT, RAM_TEST, GD_RAM);
    if (a == nullptr) return GD_RAM;
    for (u8 i = 0; i < MATENG_RAM_RESULTS; ++i)
      pp_Results[i] = tattop_Get16(a, static_cast<u16>(RAM_RESULT + 2 * i));
    return Code(RC_RAM, Error(a));
  }
  return SendTat(vp_TimeOut, TatCommand(RAM_TEST, FLASH_LENGTH), TAT_FLASH_REQ, RC_RAM);
}

u32 dvd0_02FlashTestChecking(u32 vp_TimeOut, u32* pp_Checksum) {
  // The phase is noted before the call because a matching answer sets the mode back to send.
  // Afterwards a request just sent and a good answer would both look like 0 in send mode.
  const bool vl_Check = v_mateng_RxTxMode == MATENG_CHECK;
  u16 vl_Manufacturer = 0, vl_Device = 0;
  u32 vl_Sum = 0;
  const u32 vl_Result = dvd0_00FlashTest(vp_TimeOut, &vl_Manufacturer, &vl_Device, &vl_Sum);
  if (!vl_Check || vl_Result != 0) return vl_Result;
  // Stored before the chip is identified, so the identifiers of an unknown chip are kept too.
  v_tatman_ManufacturerID = vl_Manufacturer;
  v_tatman_DeviceID = vl_Device;
  u8 vl_Error = Identify(vl_Manufacturer, vl_Device);
  // The checksum is compared only for a known chip. On a difference the caller's expected value is
  // replaced by the one read, so a second check with the same variable would compare against that.
  if (vl_Error == 0 && vl_Sum != *pp_Checksum) {
    vl_Error = MATENG_OTHER_CHECKSUM;
    *pp_Checksum = vl_Sum;
  }
  return Code(RC_FLASH_CHECK, vl_Error);
}

u32 dvd0_03RamTestChecking(u32 vp_TimeOut) {
  const bool vl_Check = v_mateng_RxTxMode == MATENG_CHECK;
  u16 al_Results[MATENG_RAM_RESULTS] = {};
  const u32 vl_Result = dvd0_01RamTest(vp_TimeOut, al_Results);
  if (!vl_Check || vl_Result != 0) return vl_Result;
  // Both arrays hold native 16-bit values of the same count, so a byte comparison is enough. One
  // differing word gives 0x96030100.
  return std::memcmp(al_Results, k_RamPattern, sizeof al_Results) == 0 ? 0 : Code(RC_RAM_CHECK, 1);
}
