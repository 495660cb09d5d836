// Manual factory-test rows: MAT plays the PC's part towards TAT and shows
// its answers.
#include <cstring>

#include "bai.h"
#include "hfda.h"
#include "mateng.h"
#include "matkdt.h"
#include "rtke.h"
#include "tatman.h"
#include "tattop.h"
#include "trace.h"

// Turns the parameter of a manual test row into a command message for the TAT process and shows a
// result page when TAT answers. The rows store what they set in the v_MAT_ variables, and the
// answer handlers print those stored values rather than data from the answer. The stored channel
// also selects the band, so it decides which levels are accepted and which level a burst uses; a
// new channel has to be set before its level. v_MAT_LastCMD links the steps: it selects the text
// for an audio answer and the command that stops the running test.
u16 v_MAT_TxChannel = 65;
// One level is kept per band because the ranges differ, 5 to 19 for GSM and 0 to 15 for DCS.
// Changing the channel to the other band and back therefore finds the earlier level again.
u16 v_MAT_TxLevelGSM = 5;
u16 v_MAT_TxLevelDCS = 0;
u16 v_MAT_AfcDac = 0;
u16 v_MAT_ToneType;
u8 v_MAT_RadioTemperature = 55;

namespace {

constexpr t_ProcessIdentity kMat = rtk_MakeIdentity(0, PROCESS_MAT);
constexpr t_ProcessIdentity kTat = rtk_MakeIdentity(0, PROCESS_TAT);

// These numbers are compared with v_MAT_LastCMD, which also indexes a_MAT_ManFunc, so they must
// stay equal to the row positions in that table.
enum : u16 {
  ROW_SIDE_TONE = 11, ROW_MAIN_LO = 12, ROW_TONE = 13, ROW_ACC_LOOP = 14, ROW_TX_BURST = 15, ROW_AFC = 21,
  ROW_TX_LEVEL = 22,
};
// LOOP is written as the command code at byte 8, while the six ON and OFF values go into its
// activate field at byte 10. The RF values are command codes themselves.
enum : u16 {
  LOOP = 0x6B00, ACC_LOOP_ON = 0x6B08, ACC_LOOP_OFF = 0x6B10, SIDE_TONE_ON = 0x6B18, SIDE_TONE_OFF = 0x6B20,
  TONE_ON = 0x6B28, TONE_OFF = 0x6B30, RF_REGISTER = 0x6D08, TX_LEVEL = 0x6D38, TX_CHANNEL = 0x6D40,
  SLOT_PROG = 0x6D90, FRAME_IT = 0x6D98,
};
// Byte offsets of the command bodies (big-endian fields).
enum : u16 {
  // Offsets count from the start of the message. The slot command holds eight parameter blocks of
  // 12 bytes from byte 12, which end at 12 + 8 * 12 = 108, exactly where the eight slot types
  // begin.
  LOOP_LENGTH = 40, LOOP_ACTIVATE = 10, LOOP_BAI = 12, LOOP_TONE_VOL = 30, LOOP_TONE_FREQ = 31, LOOP_SLOTS = 32,
  LOOP_AMP = 36, LOOP_EXP = 37, CHANNEL_LENGTH = 28, CHANNELS = 12, LEVEL_LENGTH = 20, LEVELS = 12,
  RFIC_LENGTH = 20, RFIC_DATA = 12, RFIC_TYPE = 16, RFIC_ADR = 17, SLOT_LENGTH = 128, SLOT_GPRS = 10,
  SLOT_MODE = 11, SLOT_PARAMS = 12, SLOT_PARAM_SIZE = 12, SLOT_TYPES = 108, SLOT_TEMPERATURE = 120,
  IT_LENGTH = 16, IT_START_STOP = 10, IT_GPRS = 11, IT_CHANGE = 12,
};
enum : u8 { TX_SLOT = 3, EXP_VALUE = 16 };
enum : u16 {
  TEXT_AFC_DAC_VAL = 4, TEXT_SIDE_TONE = 7, TEXT_CHANNEL = 9, TEXT_BUZZER = 10, TEXT_EARPIECE = 11, TEXT_LOOP = 12,
  TEXT_TX_BURST = 13, TEXT_AFC_DAC = 15, TEXT_TX_LEVEL = 16, TEXT_STOPPED = 18, TEXT_TONE_MUTE = 19,
  TEXT_HW_TEST = 94,
};
enum : u16 { BLOCK_CALL_SETTINGS = 0x0F06, ENV_HW_MODULE_TEST_REQ = 0x0A2B, MEL_REQ = 0x0C00 };
enum : u8 { MELODY = 2, MELODY_LEVEL = 3 };

// Every channel outside 512 to 885 counts as GSM for the callers, including 975 to 1023.
bool Dcs(u16 vp_Channel) { return vp_Channel >= 512 && vp_Channel <= 885; }

// Takes over the message: a successful send hands it to TAT, a failed one releases it here, so
// callers must not touch it afterwards. Null is accepted, which lets callers skip only the filling
// when the allocation failed.
void Send(t_MsgHeader* pp_Msg, t_OperationType vp_Op, t_ProcessIdentity vp_From = kMat) {
  if (pp_Msg == nullptr) return;
  if (Rtk05_2SendMsgToProcess(vp_From, kTat, vp_Op, pp_Msg) != RTK_OK) RtkReleaseMemory(pp_Msg);
}

t_MsgHeader* Command(u16 vp_Code, u16 vp_Length) {
  t_MsgHeader* m = tattop_NewMsg(vp_Length);
  if (m != nullptr) tattop_Put16(m, 8, vp_Code);
  return m;
}

// Reads bits 15 to 18 of the block's first big-endian word; 0x00028000, for example, gives 5. A
// missing block or a value beyond the level table gives 0, so callers can use the result as an
// index without a check.
u8 EarpieceVolume() {
  const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_CALL_SETTINGS);
  const u8 v = b != nullptr ? static_cast<u8>(rtk_GetBe32(b) >> 15 & 0xF) : 0;
  return v < BAI_RXVOL_LEVELS ? v : 0;
}

// An audio-loop command with the BAI bytes in the order TAT reads them.
void AudioLoop(u16 vp_Activate, const u8 (&ap_Bai)[10], u8 vp_ToneVol, u8 vp_ToneFreq) {
  t_MsgHeader* m = Command(LOOP, LOOP_LENGTH);
  if (m == nullptr) return;
  u8* b = tattop_Bytes(m);
  tattop_Put16(m, LOOP_ACTIVATE, vp_Activate);
  // The parameter is a reference to an array, so sizeof yields 10 and not the size of a pointer.
  // The copy fills bytes 12 to 21.
  std::memcpy(b + LOOP_BAI, ap_Bai, sizeof ap_Bai);
  b[LOOP_TONE_VOL] = vp_ToneVol;
  b[LOOP_TONE_FREQ] = vp_ToneFreq;
  b[LOOP_AMP] = 0;
  b[LOOP_EXP] = EXP_VALUE;
  Send(m, TAT_AUDIO_REQ);
}

// Only mode 1 carries channel, level, type and temperature. The stop path uses mode 3, for which
// just the header fields and the slot types are written.
void SlotProgramming(u8 vp_Mode, u8 vp_Slot3, u16 vp_Channel, u8 vp_Level, u8 vp_Type) {
  t_MsgHeader* m = Command(SLOT_PROG, SLOT_LENGTH);
  if (m == nullptr) return;
  u8* b = tattop_Bytes(m);
  b[SLOT_GPRS] = 0;
  b[SLOT_MODE] = vp_Mode;
  // All eight slots are first marked 0xFF, then slot 3 gets its own type at byte 108 + 3 = 111.
  // The order matters, since the fill would overwrite that type.
  std::memset(b + SLOT_TYPES, 0xFF, 8);
  b[u16{SLOT_TYPES} + u16{TX_SLOT}] = vp_Slot3;
  if (vp_Mode == 1) {
    // For slot 3 this is 12 + 12 * 3 = 48, so the channel lands in bytes 48 and 49 and the level
    // in byte 50.
    const u16 o = static_cast<u16>(u16{SLOT_PARAMS} + u16{SLOT_PARAM_SIZE} * u16{TX_SLOT});
    tattop_Put16(m, o, vp_Channel);
    b[o + 2] = vp_Level;
    b[o + 3] = vp_Type;
    b[o + 4] = 0;
    tattop_Put32(m, SLOT_TEMPERATURE, v_MAT_RadioTemperature);
  }
  Send(m, TAT_RF_REQ);
}

// Returns a pointer into the received message, not a copy, so it must not be kept longer than the
// message. Other objects and messages that are too short give null.
const u8* AnswerBytes(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  return m->v_Length >= TATTOP_ANSWER_LENGTH ? reinterpret_cast<const u8*>(m) : nullptr;
}
// An unusable answer yields 0xFF, so handlers that test for a value other than 0 treat it like an
// error reported by TAT.
u8 AnswerError(t_RtkObject* pp_Object) {
  const u8* b = AnswerBytes(pp_Object);
  return b != nullptr ? b[TATTOP_ERROR] : 0xFF;
}

void ShowNumber(u16 vp_Text, u32 vp_Value) {
  tat71_86DisplayString(tat71_85AddNumStringToResString(vp_Text, tat71_82UnsignedNum2Text(vp_Value)), MAT_PAGE_BYTES);
}

}  // namespace

// ---- Rows --------------------------------------------------------------------------

void tat71_34EnSideTone(s32) {
  // Bytes 4 to 8 hold the transmit gain, receive gain, analog setting, side-tone gain and receive
  // volume. Only this row fills the side-tone byte; the loop and tone rows set it to 0 and fill
  // the volume byte instead.
  const u8 al_Bai[10] = {0, 3, 1, 1, s_bai_AudioParams.s_normal.v_TXPGA, s_bai_AudioParams.s_normal.v_RXPGA,
                         s_bai_AudioParams.s_normal.v_Analog, s_bai_AudioParams.v_bai_SIDEPGA, 0, 0};
  AudioLoop(SIDE_TONE_ON, al_Bai, 0, 0);
}

void tat71_38AccLoopON(s32) {
  const u8 al_Bai[10] = {0, 3, 1, 1, s_bai_AudioParams.s_normal.v_TXPGA, s_bai_AudioParams.s_normal.v_RXPGA,
                         s_bai_AudioParams.s_normal.v_Analog, 0,
                         s_bai_AudioParams.a_bai_RXVOL_level_normal[EarpieceVolume()], 0};
  AudioLoop(ACC_LOOP_ON, al_Bai, 0, 0);
}

void tat71_70MelodyCommand(u8 vp_Command, u8 vp_Melody, u8 vp_Level, u16 vp_Text) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_mateng_StartMelody)));
  if (m != nullptr) {
    // Clears the fields that are not set below. The length has to be written after this, because
    // it lies inside the cleared area.
    std::memset(m, 0, sizeof(t_mateng_StartMelody));
    m->v_Length = sizeof(t_mateng_StartMelody);
    auto* r = reinterpret_cast<t_mateng_StartMelody*>(m);
    r->v_Command = vp_Command;
    r->v_MelodyId = vp_Melody;
    r->v_VolumeLevel = vp_Level;
    if (Rtk05_2SendMsgToProcess(kMat, rtk_MakeIdentity(0, PROCESS_MEL), MEL_REQ, m) != RTK_OK) RtkReleaseMemory(m);
  }
  tat71_88DisplayResultString(vp_Text);
}

// Kind 0 goes to the melody process and shows its text at once. Any other kind goes to TAT as an
// audio command, and its text appears only when tat71_64TAT_AudioMsg handles the answer.
void tat71_37GenTone(s32 vp_Kind) {
  if (vp_Kind == 0) {
    tat71_70MelodyCommand(0, MELODY, MELODY_LEVEL, TEXT_BUZZER);
    return;
  }
  const u8 al_Bai[10] = {0, 3, 1, 0, 0, s_bai_AudioParams.s_normal.v_RXPGA, s_bai_AudioParams.s_normal.v_Analog, 0,
                         s_bai_AudioParams.a_bai_RXVOL_level_normal[EarpieceVolume()], 0};
  AudioLoop(TONE_ON, al_Bai, 2, 4);
  v_MAT_ToneType = 1;
}

void tat71_36ProgramMainLO(s32 vp_Channel) {
  const bool vl_Ok = (vp_Channel >= 0 && vp_Channel <= 124) || (vp_Channel >= 975 && vp_Channel <= 1023) ||
                     Dcs(static_cast<u16>(vp_Channel));
  if (!vl_Ok) {
    v_tat_ParamError = MAT_ParameterOutOfRange;
    return;
  }
  // Stored before sending because the answer handler displays this variable and the level and
  // burst rows derive the band from it. A refused channel such as 200 leaves the old one in force.
  v_MAT_TxChannel = static_cast<u16>(vp_Channel);
  t_MsgHeader* m = Command(TX_CHANNEL, CHANNEL_LENGTH);
  // Each slot has a two-byte channel, so slot 3 is at 12 + 2 * 3 = 18.
  if (m != nullptr) tattop_Put16(m, static_cast<u16>(u16{CHANNELS} + 2 * u16{TX_SLOT}), v_MAT_TxChannel);
  Send(m, TAT_RF_REQ);
}

void tat71_41SetContAFC(s32 vp_Value) {
  // The copy for the answer page keeps the low 16 bits, while the command carries all 32.
  v_MAT_AfcDac = static_cast<u16>(vp_Value);
  t_MsgHeader* m = Command(RF_REGISTER, RFIC_LENGTH);
  if (m != nullptr) {
    tattop_Put32(m, RFIC_DATA, static_cast<u32>(vp_Value));
    tattop_Bytes(m)[RFIC_TYPE] = 1;
    tattop_Bytes(m)[RFIC_ADR] = 16;
  }
  Send(m, TAT_RF_REQ);
}

void tat71_42SetTxLevel(s32 vp_Level) {
  const bool vl_Dcs = Dcs(v_MAT_TxChannel);
  // The band comes from the stored channel: with the initial channel 65 a level of 3 is refused,
  // with channel 600 it is accepted.
  const bool vl_Ok = vl_Dcs ? vp_Level >= 0 && vp_Level <= 15 : vp_Level >= 5 && vp_Level <= 19;
  if (!vl_Ok) {
    v_tat_ParamError = MAT_ParameterOutOfRange;
    return;
  }
  (vl_Dcs ? v_MAT_TxLevelDCS : v_MAT_TxLevelGSM) = static_cast<u16>(vp_Level);
  t_MsgHeader* m = Command(TX_LEVEL, LEVEL_LENGTH);
  if (m != nullptr) tattop_Bytes(m)[LEVELS] = static_cast<u8>(vp_Level);
  Send(m, TAT_RF_REQ);
}

void tat71_39StartTxBurst(s32 vp_Type) {
  const bool vl_Dcs = Dcs(v_MAT_TxChannel);
  const u8 vl_Level = static_cast<u8>(vl_Dcs ? v_MAT_TxLevelDCS : v_MAT_TxLevelGSM);
  // Types up to 1 give slot value 7, types 2 and 3 give 6, and higher ones give 8.
  const u8 vl_Slot = vp_Type <= 1 ? 7 : vp_Type <= 3 ? 6 : 8;
  SlotProgramming(1, vl_Slot, v_MAT_TxChannel, vl_Level, static_cast<u8>(vp_Type));
  // The frame command follows the slot programming, so that the slot contents reach TAT before the
  // start request.
  t_MsgHeader* m = Command(FRAME_IT, IT_LENGTH);
  if (m != nullptr) {
    tattop_Bytes(m)[IT_START_STOP] = 3;
    tattop_Bytes(m)[IT_GPRS] = 0;
    tattop_Bytes(m)[IT_CHANGE] = 3;
  }
  Send(m, TAT_RF_REQ);
}

void tat71_44StopCurCmd(s32) {
  const u8 al_Off[10] = {};
  switch (v_MAT_LastCMD) {
    case ROW_SIDE_TONE: AudioLoop(SIDE_TONE_OFF, al_Off, 0, 0); break;
    case ROW_TONE: AudioLoop(TONE_OFF, al_Off, 0, 0); break;
    case ROW_ACC_LOOP: AudioLoop(ACC_LOOP_OFF, al_Off, 0, 0); break;
    // These three rows share one stop: mode 3 with slot 3 set to 0 and the other slots left at
    // 0xFF.
    case ROW_MAIN_LO:
    case ROW_TX_BURST:
    case ROW_TX_LEVEL: SlotProgramming(3, 0, 0, 0, 0); break;
    // Rows without a stop command end here: nothing is sent and the error page replaces the
    // "Stopped" page.
    default:
      v_MAT_LastCMD = MAT_STOP_ROW;
      tat71_87DisplayError(0);
      return;
  }
  // "Command " with the stopped row's code, then "Stopped".
  char al_Page[MAT_PAGE_BYTES] = {};
  // Needs the row number, so v_MAT_LastCMD may be reset only after this lookup.
  const char* pl_Code = a_MAT_ManFunc[v_MAT_LastCMD].a_Command;
  size_t n = 0;
  for (const char* t : {"Command ", pl_Code}) {
    const size_t k = std::strlen(t);
    // The 1 reserves room for the NUL. "Command " takes 8 of the 15 bytes, so a code of up to 6
    // characters fits; a longer one is left out whole, not cut.
    if (n + k + 1 > MAT_LINE_BYTES) break;
    std::memcpy(al_Page + n, t, k);
    n += k;
  }
  ++n;  // the first line's NUL
  // The 8 bytes include the NUL that ends the second line.
  std::memcpy(al_Page + n, "Stopped", 8);
  n += 8;
  const u16 vl_Length = tat71_84FillUpWithEmptyLines(al_Page, static_cast<u16>(n), 2);
  tat71_86DisplayString(al_Page, vl_Length);
  // With the stop row set, the later answer to an audio OFF command is accepted without a new
  // page, so "Stopped" stays on the display.
  v_MAT_LastCMD = MAT_STOP_ROW;
}

void tat71_73MelodyRow(s32) { tat71_70MelodyCommand(1, MELODY, MELODY_LEVEL, TEXT_TONE_MUTE); }

void tat71_31DisplayAFC_DAC(s32) {
  // Shows the DAC2 value held in the register structure, without asking TAT, whereas
  // tat71_63TAT_AFC_DAC shows the value last entered.
  tat71_86DisplayString(tat71_85AddNumStringToResString(TEXT_AFC_DAC_VAL, tat71_81SignedNum2Text(s_bai_ZMT7740Reg.DAC2)),
                        MAT_PAGE_BYTES);
}

void tat71_77HWModuleTest(s32) {
  tat71_88DisplayResultString(TEXT_HW_TEST);
  // TAT is named as the sender although MAT runs this row.
  rtk_SendMsg(kTat, rtk_MakeIdentity(0, PROCESS_ENV), ENV_HW_MODULE_TEST_REQ);
  if (IsTraceEnable()) tra1_3trace(PROCESS_MAT, "MAT_HWModuleTest ");
}

// ---- Answers of TAT -------------------------------------------------------------------

const t_OperationDescriptor* tat71_64TAT_AudioMsg(t_RtkObject*) {
  switch (v_MAT_LastCMD) {
    case MAT_STOP_ROW: break;
    case ROW_SIDE_TONE: tat71_88DisplayResultString(TEXT_SIDE_TONE); break;
    case ROW_TONE: tat71_88DisplayResultString(TEXT_EARPIECE); break;
    case ROW_ACC_LOOP: tat71_88DisplayResultString(TEXT_LOOP); break;
    default: tat71_87DisplayError(0); break;
  }
  return s_mat_INIT;
}

const t_OperationDescriptor* tat71_60TATmsgUpdateLevel(t_RtkObject* pp_Object) {
  if (AnswerError(pp_Object) != 0)
    tat71_87DisplayError(0);
  else
    ShowNumber(TEXT_TX_LEVEL, Dcs(v_MAT_TxChannel) ? v_MAT_TxLevelDCS : v_MAT_TxLevelGSM);
  return s_mat_INIT;
}

const t_OperationDescriptor* tat71_61TATmsgUpdateChanel(t_RtkObject* pp_Object) {
  if (AnswerError(pp_Object) != 0)
    tat71_87DisplayError(0);
  else
    ShowNumber(TEXT_CHANNEL, v_MAT_TxChannel);
  return s_mat_INIT;
}

const t_OperationDescriptor* tat71_63TAT_AFC_DAC(t_RtkObject* pp_Object) {
  if (AnswerError(pp_Object) != 0)
    tat71_87DisplayError(0);
  else
    ShowNumber(TEXT_AFC_DAC, v_MAT_AfcDac);
  return s_mat_INIT;
}

const t_OperationDescriptor* tat71_62TATmsgTxBurst(t_RtkObject*) {
  tat71_88DisplayResultString(TEXT_TX_BURST);
  return s_mat_INIT;
}

// The answer is accepted but changes nothing on the display.
const t_OperationDescriptor* tat71_65SimMsg(t_RtkObject*) { return s_mat_INIT; }

