// DSP result treatment: the DSP-result interrupt reads every waiting
// message from the host port, fills the result slots and calls the result
// handler, and routes read-backs, events, indications and fatal reports.
#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dpwdata.h"
#include "dsm.h"
#include "dsp.h"
#include "hostreg.h"
#include "rtkcore.h"

// Empties the DSP host port on each result interrupt. DSP0_4ResultTreatment loops over waiting
// messages; Message reads two header words (type and length, then identifier) and picks a handler
// by type. The handlers take the rest of a message from the same port, so a miscounted read would
// turn data into the next header. Result words gather in a_Dsp_JobResult at the place kept in
// a_dsp_PtrJobResult, and CallHandler then runs p_din_AddressDspResultInt with v_dsp_QueueId set.
// The interrupt level raised by Message goes back through EndMessage before result handlers or
// consumer callbacks run.
u16 v_dsp_ProcId;
u16 v_dsp_InfoId;
u16 v_dsp_blocking;
bool v_dsp_First_Time;
s16 v_dsp_ToneCounter;
bool v_dsp_ToneActive;
u16 v_dsp_ADC;
u16 v_dsp_BBIRegisterValue;
bool v_dsp_Forbid_Other_ADC_Reading;
u16 v_dsp_ReadRegisterValue;
u16 v_dsp_ReadRegisterNumber;
bool v_dsp_ReadRegisterAck;
u16 v_dsp_AudioFeatureAckStatus;
u8 v_dsp_current_codec;
u16 v_hm_ProductSoftwareVersion;
t_dsp_c_i_amr s_dsp_c_i_amr;

namespace {

// Default target of p_dsp_AddressADCReturn, so ReadBack can call the pointer without a null test.
void NullReturn() {}

enum : u8 { TYPE_RESULT = 0x81, TYPE_RESULT2 = 0x90, TYPE_READBACK = 0x82, TYPE_CI = 0x83, TYPE_EVENT = 0xA0,
            TYPE_INDICATION = 0xC0, TYPE_FATAL = 0xFF };
enum : u16 { KIND_FULL = 0x00, KIND_PART1 = 0x20, KIND_PART2 = 0x40, KIND_ACK = 0xA0 };
enum : u16 { TR_ENTRY = 0xBA02, TR_EXIT = 0xBC02, TR_CALL = 0xAC02, TR_CALLED = 0xAD02, TR_CODEC = 0xA902,
             TR_FATAL = 0xA202 };
enum : u16 { PENDING_CLEAR = 0xDFFF, ACK_VERSION = 0xA8 };
enum : u32 {
  CODE = DSP_CODE_RESULT,
  GD_FATAL = 0x19000400,
  GD_TONE = 0x190004F7,
  GD_KIND = 0x190004FC,
  GD_VERSION = 0x190004FD,
  GD_QUEUE = 0x190004FE,
  GD_READBACK = 0x190004FF,
  // A result whose data would pass its 44-word slot: the words beyond are
  // read and dropped.
  GD_SLOT = 0x190004FB,
};
enum : u32 { SLOT_WORDS = 44, SLEEP_ADC = 1u << 4, SLEEP_TONE = 1u << 5, SLEEP_LLC = 1u << 23,
             SLEEP_AUDIO_OFF = 1u << 26 };

u16 Word() { return dsp0_ReadWord(CODE); }
void Stamp(u16 vp_Record) {
  dsp0_TraceWord(vp_Record);
  dsp0_TraceWord(hostbus_Read16(DSP_TIMEBASE));
}
bool Waiting() { return hostbus_Read8(DSP_PORT_STATUS) & DSP_PORT_WAITING; }

// Lifts the level just above the frame interrupt and returns the old one for RestoreLevel. A level
// already higher stays: with frame priority 5, level 3 becomes 6 but 7 remains 7.
u8 RaiseLevel() {
  const u8 vl_Saved = hostbus_Read8(DIN_REG_ICU_LEVEL);
  const u8 vl_Frame = din1_SourcePriority(DIN_SRC_FRAME);
  if (vl_Saved <= vl_Frame) {
    const u32 vl_Status = mc_rtk_save_disable_all_int();
    hostbus_Write8(DIN_REG_ICU_LEVEL, static_cast<u8>(vl_Frame + 1));
    mc_rtk_restore_all_int(vl_Status);
  }
  return vl_Saved;
}
void RestoreLevel(u8 vp_Level) {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  hostbus_Write8(DIN_REG_ICU_LEVEL, vp_Level);
  mc_rtk_restore_all_int(vl_Status);
}
void ClearPending() { hostbus_Write16(DIN_REG_ICU_PENDING_CLEAR, PENDING_CLEAR); }

// The read-modify-write runs masked because other code changes other bits of the same word; an
// interruption between read and write would lose its change.
void ClearSleepBits(u32 vp_Bits) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_dpw_SleepBitField &= ~vp_Bits;
  mc_rtk_restore_int(vl_Status);
}

// Reads vp_Count data words into queue q's slot from vp_At on; words that
// would pass the slot are read, dropped and reported. Returns the place
// behind the words stored.
u16* Store(u8 q, u16* vp_At, u32 vp_Count) {
  u16* const pl_End = a_Dsp_JobResult[q].words + SLOT_WORDS;
  bool vl_Over = false;
  for (u32 i = 0; i < vp_Count; ++i) {
    // The port is read before the bound test, so surplus words still leave it. With 40 words
    // stored and 6 arriving, 4 are kept and 2 dropped, and the place returned is the slot end,
    // where a following part also drops its words.
    const u16 w = Word();
    if (vp_At < pl_End)
      *vp_At++ = w;
    else
      vl_Over = true;
  }
  if (vl_Over) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SLOT);
  return vp_At;
}
void Drop(u32 vp_Count) {
  for (u32 i = 0; i < vp_Count; ++i) Word();
}

// The result handler, with the level above the frame interrupt.
void CallHandler(u8 q) {
  // Readers such as DSP13_2ReadTSAllocation find their slot through v_dsp_QueueId, so it must be
  // set before the handler runs.
  v_dsp_QueueId = q;
  const u8 vl_Level = RaiseLevel();
  Stamp(TR_CALL);
  dsp0_CommitTrace();
  p_din_AddressDspResultInt();
  Stamp(TR_CALLED);
  dsp0_CommitTrace();
  RestoreLevel(vl_Level);
}

// Ends a message: wrap check (a wrap opens with a context record) and the
// entry level back.
void EndMessage(u8 vp_Level) {
  dsp0_CommitTrace();
  if (dsp0_CheckTraceWrap()) dsp_ContextRecord();
  dsp0_CommitTrace();
  RestoreLevel(vp_Level);
}

// The length counts the whole message: two header words, a third word and the data. Length 10
// means 7 data words; lengths up to 3 give 0 instead of wrapping to a huge count.
u32 Data(u8 n) { return n > 3 ? n - 3u : 0u; }

// The low four bits of the identifier are the queue and bits 5 to 7 the kind: 0x0025 is queue 5,
// KIND_PART1.
void JobResult(u8 n, u16 vp_Id, u8 vp_Level) {
  const u8 q = vp_Id & 0xF;
  if (q >= DSP_NB_QUEUES) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_QUEUE);
    // The third word is still unread here, so it is dropped along with the data: length 5 drops 3
    // words.
    Drop(Data(n) + (n > 2 ? 1 : 0));
    ClearPending();
    EndMessage(vp_Level);
    return;
  }
  v_dsp_QueueId = q;
  const u16 vl_Kind = vp_Id & 0xE0;
  switch (vl_Kind) {
    case KIND_FULL: {
      v_dsp_ProcId = Word();
      a_Dsp_ProcId[q] = v_dsp_ProcId;
      // Data lands behind whatever earlier parts stored, since those advanced the queue's pointer.
      // Ten words from a first part put this data at word 10, and the handler sees one joined
      // result.
      Store(q, a_dsp_PtrJobResult[q], Data(n));
      ClearPending();
      EndMessage(vp_Level);
      CallHandler(q);
      // Rewinding after the handler lets the next result for this queue start at word 0.
      a_dsp_PtrJobResult[q] = a_Dsp_JobResult[q].words;
      return;
    }
    case KIND_PART1:
    case KIND_PART2:
      // Parts carry a third word too, but it is discarded; the final KIND_FULL message supplies
      // the process identifier.
      Word();
      a_dsp_PtrJobResult[q] = Store(q, a_dsp_PtrJobResult[q], Data(n));
      break;
    case KIND_ACK: {
      v_dsp_ProcId = Word();
      u16 vl_Last = 0;
      for (u32 i = 0; i < Data(n); ++i) vl_Last = Word();
      // The version is compared once, on the first acknowledgement with this process identifier.
      // Its last data word is the version; without data, 0 is compared.
      if (v_dsp_First_Time && v_dsp_ProcId == ACK_VERSION) {
        if (vl_Last != DSP_VERSION) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_VERSION);
        v_dsp_First_Time = false;
      }
      break;
    }
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_KIND);
      Drop(Data(n) + 1);
      break;
  }
  ClearPending();
  EndMessage(vp_Level);
}

void AdcValue(u16 a, u16 b) {
  // The value straddles both words: a = 0x0012 and b = 0x3459 give 0x1234. The low byte of b was
  // already examined by ReadBack.
  v_dsp_ADC = static_cast<u16>((a & 0xFF) << 8 | b >> 8);
  const u8 s = v_bai_SciCode & 0x1F;
  const u32 vl_Status = mc_rtk_save_disable_int();
  bool vl_Off = false, vl_Deliver = false;
  // Code s owns two bits of v_bai_ADCState, s and s + 5, and the first takes precedence. The bound
  // of 27 keeps s + 5 below 32.
  if (s < 27 && (v_bai_ADCState & (1u << s))) {
    v_bai_ADCState &= ~(1u << s);
    vl_Off = s == 2;
  } else {
    // Code 4 is the one DSP13_7CtrlTxGPRSNormalBurst queues for a reading inside a transmit burst;
    // its arrival lifts the block on other readings.
    if (s == 4) {
      v_dsp_Forbid_Other_ADC_Reading = false;
      v_bai_ADC_In_Burst_Asked = false;
    }
    if (s < 27 && (v_bai_ADCState & (1u << (s + 5)))) {
      v_bai_ADCState &= ~(1u << (s + 5));
      vl_Deliver = true;
    }
  }
  // Bits 4 and 9 are the pair of code 4 and do not count here; the sleep bit falls once no other
  // request is open.
  if ((v_bai_ADCState & ~(1u << 4 | 1u << 9)) == 0) v_dpw_SleepBitField &= ~SLEEP_ADC;
  mc_rtk_restore_int(vl_Status);
  // Callbacks wait until interrupts are restored; the two flags carry the decision out of the
  // masked section.
  if (vl_Off && s_dsp_Consumers.p_SwitchOffAVDDSS) s_dsp_Consumers.p_SwitchOffAVDDSS();
  if (vl_Deliver) p_BAI_ADC_RESULT(v_dsp_ADC, s);
}

void ReadBack(u16 vp_Id, u8 vp_Level) {
  // Identifier 0 does not name its reading, so the code comes from the FIFO, three bits per entry,
  // oldest lowest: 0x22 yields code 2 and leaves 4. Other identifiers except 5 are the code plus
  // one, as AdcRead sends it.
  if (vp_Id == 0) {
    if (v_bai_ADC_nb2read) --v_bai_ADC_nb2read;
    v_bai_SciCode = static_cast<u8>(v_bai_ADC_fifo2read & 7);
    v_bai_ADC_fifo2read = (v_bai_ADC_fifo2read >> 3) & 0x3FFFF;
  } else if (vp_Id != 5) {
    v_bai_SciCode = static_cast<u8>(vp_Id - 1);
  }
  const u16 a = Word();
  const u16 b = Word();
  ClearPending();
  EndMessage(vp_Level);
  // Both words are read and the message closed before this test, so a bad marker nibble cannot put
  // the port out of step.
  if ((b & 0xF) != 9) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READBACK);
    return;
  }
  if (vp_Id == 5) {
    if (s_dsp_Consumers.p_HwlReadyInd) s_dsp_Consumers.p_HwlReadyInd();
    const u32 vl_Status = mc_rtk_save_disable_int();
    v_dpw_SleepBitField &= ~SLEEP_AUDIO_OFF;
    if (v_dsp_Forbid_All_ADC) --v_dsp_Forbid_All_ADC;
    mc_rtk_restore_int(vl_Status);
    return;
  }
  const u8 c = (b >> 4) & 0xF;
  if (c >= 5 && c <= 9) {
    AdcValue(a, b);
  } else {
    // Bits 8 to 20 of the joined words: a = 0x0012 and b = 0x3409 give 0x1234.
    v_dsp_BBIRegisterValue = static_cast<u16>(((static_cast<u32>(a) << 16 | b) >> 8) & 0x1FFF);
    p_dsp_AddressADCReturn();
  }
}

void Event(u16 vp_Id, u8 vp_Level) {
  ClearPending();
  EndMessage(vp_Level);
  switch (vp_Id & 0x3E0) {
    case 0x120:
      // The event poses as a result of queue 4, with its own number as process identifier; no slot
      // data is written.
      a_Dsp_ProcId[4] = 0x120;
      CallHandler(4);
      break;
    case 0x1C0: dsm4_02DownlinkData(); break;
    case 0x1E0: dsm4_01UplinkData(); break;
    case 0x3E0: {
      static const u16 k_Bits[16] = {0, 0x0001, 0x0800, 0, 0, 0x0200};
      // The low nibble picks the bit to add: 0x3E2 sets 0x0800, while codes without an entry add
      // 0. Bits accumulate here and are not cleared.
      v_dsp_AudioFeatureAckStatus |= k_Bits[vp_Id & 0xF];
      break;
    }
    default: break;
  }
}

// Indications 0x1003, 0x1009 (queue 3) and 0x100E (queue 6).
void QueueIndication(u8 n, u16 vp_Id, u8 q, bool vp_QueueOk, u16 vp_Fault, u8 vp_Level) {
  if (!vp_QueueOk) {
    dsp0_CloseTrace();
    DSP8_23MpFatal(1, vp_Fault);
  }
  v_dsp_QueueId = q;
  // Indications 0x1003 and 0x1009 share queue 3, so the number is stored as process identifier for
  // the handler to tell them apart.
  a_Dsp_ProcId[q] = v_dsp_InfoId;
  Store(q, a_dsp_PtrJobResult[q], Data(n));
  if (v_dsp_InfoId == 0x1003) {
    dsp0_TraceWord(TR_CODEC);
    dsp0_TraceWord(v_dsp_current_codec);
  }
  (void)vp_Id;
  ClearPending();
  EndMessage(vp_Level);
  CallHandler(q);
}

void Indication(u8 n, u16 vp_Id, u8 vp_Level) {
  v_dsp_InfoId = Word();
  const u8 vl_Queue = vp_Id & 0xF;
  switch (v_dsp_InfoId) {
    case 0x1001:
      --v_dsp_ToneCounter;
      if (v_dsp_ToneCounter < 0) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TONE);
      Drop(Data(n));
      ClearPending();
      EndMessage(vp_Level);
      if (s_dsp_Consumers.p_MelodyEnding) s_dsp_Consumers.p_MelodyEnding();
      v_dsp_ToneActive = false;
      v_dsp_DSPFeaturesConfig &= ~0x10000u;
      ClearSleepBits(SLEEP_TONE);
      return;
    case 0x1002:
      Drop(Data(n));
      ClearPending();
      EndMessage(vp_Level);
      if (s_dsp_Consumers.p_NotePlayed) s_dsp_Consumers.p_NotePlayed();
      return;
    case 0x1003:
    case 0x1009: QueueIndication(n, vp_Id, 3, vl_Queue == 3 || vl_Queue == 15, 0x9B, vp_Level); return;
    case 0x100E: QueueIndication(n, vp_Id, 6, vl_Queue == 15, 0x9A, vp_Level); return;
    case 0x1004: {
      u16 vl_Prev = 0, vl_Last = 0;
      for (u32 i = 0; i < Data(n); ++i) {
        vl_Prev = vl_Last;
        vl_Last = Word();
      }
      // The last two data words matter: 0xF161 followed by 0x0012, with identifier 0x0702, gives
      // value 0x0012 for register 7. The flag is set last, when both fields are valid.
      if (Data(n) >= 2 && vl_Prev == 0xF161 && vl_Queue == 2) {
        v_dsp_ReadRegisterValue = vl_Last;
        v_dsp_ReadRegisterNumber = vp_Id >> 8;
        v_dsp_ReadRegisterAck = true;
      }
      break;
    }
    case 0x100C:
      Drop(Data(n));
      ClearPending();
      EndMessage(vp_Level);
      // Wakes the task waiting in DSP13_10CtrlLLCFrameRequest. Zeroing v_dsp_LlcTiming then stops
      // Countdowns from reporting a missing answer.
      RtkSemProduce(DSP_SEM_LLC_DONE);
      v_dsp_LlcTiming = 0;
      v_dsp_DSPFeaturesConfig &= ~0x20000u;
      ClearSleepBits(SLEEP_LLC);
      return;
    default: Drop(Data(n)); break;
  }
  ClearPending();
  EndMessage(vp_Level);
}

void CarrierToInterference(u8 n, u8 vp_Level) {
  Word();
  u16* pl_Fields = &s_dsp_c_i_amr.t2;
  const u32 vl_Fields = sizeof s_dsp_c_i_amr / sizeof(u16);
  for (u32 i = 0; i < Data(n); ++i) {
    const u16 w = Word();
    // Words beyond the structure are read but not stored; a shorter message leaves the previous
    // values in the remaining fields.
    if (i < vl_Fields) pl_Fields[i] = w;
  }
  ClearPending();
  EndMessage(vp_Level);
  if (s_dsp_Consumers.p_TraceApplOutput)
    s_dsp_Consumers.p_TraceApplOutput(89, 0, 0x50, nullptr, 28, &s_dsp_c_i_amr);
}

void Fatal() {
  v_dsp_blocking = Word();
  dsp0_TraceWord(TR_FATAL);
  dsp0_TraceWord(v_hm_ProductSoftwareVersion);
  dsp0_CommitTrace();
  if (dsp0_CheckTraceWrap()) dsp_ContextRecord();
  dsp0_CommitTrace();
  // The low byte of the reason goes into the report code: 0x0112 gives 0x19000412.
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FATAL | (v_dsp_blocking & 0xFF));
}

// Everything the DSP still offers is read; the level stays raised.
void Unknown() {
  while (Waiting()) Word();
  dsp0_CloseTrace();
  DSP8_23MpFatal(1, 0x94);
}

void Message() {
  // Raised before the first read so the frame interrupt cannot cut in while a message is half
  // taken.
  const u8 vl_Level = RaiseLevel();
  const u16 w0 = Word();
  const u16 w1 = Word();
  const u8 n = static_cast<u8>(w0);
  // Kept for readers called later from the result handler, such as DSP13_4bisReadRx_NB_InfoGPRS.
  v_dsp_MsgLen = n;
  v_dsp_MsgId = w1;
  switch (w0 >> 8) {
    case TYPE_RESULT:
    case TYPE_RESULT2: JobResult(n, w1, vl_Level); break;
    case TYPE_READBACK: ReadBack(w1, vl_Level); break;
    case TYPE_CI: CarrierToInterference(n, vl_Level); break;
    case TYPE_EVENT: Event(w1, vl_Level); break;
    case TYPE_INDICATION: Indication(n, w1, vl_Level); break;
    case TYPE_FATAL:
      Fatal();
      RestoreLevel(vl_Level);
      break;
    default: Unknown(); break;
  }
}

}  // namespace

void (*p_dsp_AddressADCReturn)() = NullReturn;

void DSP0_4ResultTreatment() {
  Stamp(TR_ENTRY);
  dsp0_CommitTrace();
  while (Waiting()) Message();
  Stamp(TR_EXIT);
  dsp0_CommitTrace();
}
