// GPRS commands: the timeslot allocation of a block period, the GPRS
// normal-burst receive and transmit jobs, the signalling-block receive job,
// their readers, and the LLC frame request of LLC's task.
#include <cstring>

#include "din3gd.h"
#include "dpwdata.h"
#include "dspcal.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "hostreg.h"
#include "rtkcore.h"

// Builds the packet-data commands for the DSP and reads back their results.
// DSP13_1CtrlUpdateTSAllocation turns a block's slot tables into an allocation job and fills
// a_dsp_RxAlloc, v_dsp_TxAlloc and the slot counts, which the receive and transmit burst functions
// use, so it must run before them. DSP13_2ReadTSAllocation takes the transmit slots from the DSP's
// answer, and the transmit function needs them to plan an ADC reading. The LLC request writes
// straight to the host port and blocks its task until the result interrupt signals completion.
u8 v_dsp_NbRx_GPRSBlock;
u16 a_dsp_RxAlloc[4];
u8 v_dsp_NbTx_GPRSBlock;
u16 v_dsp_Tsc;
// Advanced before use, so the first receive job carries 16; after 19 it returns to 0.
u16 v_dsp_CtrlxCter_GprsRx = 15;
u8 v_dsp_NbTx;
u8 v_dsp_FirstAllocatedTS;
u16 a_dsp_RachBlock[4];
u16 a_dsp_DummyBlock[29];
// Three-bit reversal by index: 3 (011) gives 6 (110).
const u8 a_dsp_InvertBsic[8] = {0, 4, 2, 6, 1, 5, 3, 7};
u16 a_dsp_PoolParameter[DSP_LLC_POOL_WORDS];
u16 v_dsp_LLCCounter;

namespace {

enum : u16 {
  PROC_ALLOC = 0x8010,
  PROC_RX_GPRS = 0x5050,
  QUEUES_RX_GPRS = 0x0430,
  PROC_RX_SIGNALLING = 0x403C,
  PROC_TX_GPRS = 0x6078,
  TX_ACCESS = 0x8000,
  TX_11BIT = 0x4000,
  TR_LLC = 0xA70F,
};
enum : u32 {
  P0 = 0x04E00000,
  A1 = 0x00A301C9,
  A0 = 0x00A300C9,
  ADE = 0x04A05009,
  ADZ = 0x06A00009,
  GD_RX_BAND = 0x190D0301,
  GD_SIGNALLING_BAND = 0x190D0601,
  GD_TX_BAND = 0x190D0702,
  GD_TX_TRAILER = 0x190D0701,
  GD_TX_ADC_BAND = 0x190D0742,
  GD_LLC_SIZE = 0x190D0A01,
  CODE_LLC = 0x190D0A00,
  FEATURE_LLC = 1u << 17,
  SLEEP_LLC = 1u << 23,
};
enum : u8 { DUMMY_MODE = 16, ALLOC_QUEUE = 5, RAMP_QUEUE = 7, ACK_LOW = 0xA7, DUMMY_RX = 3 };
enum : s16 { DUMMY_START = 670 };

u16 Hi(u32 v) { return static_cast<u16>(v >> 16); }
u16 Lo(u32 v) { return static_cast<u16>(v); }

u8 Usf() { return v_dsp_PdchDes.USF ? 1 : 0; }

// The 6-bit BSIC with its two octal digits each bit-reversed, the digits
// swapped.
u16 ReversedBsic(u8 vp_Bsic) {
  // Together this reverses all six bits: 0x0A (001010) becomes 0x14 (010100).
  return static_cast<u16>(a_dsp_InvertBsic[vp_Bsic & 7] << 3 | a_dsp_InvertBsic[(vp_Bsic >> 3) & 7]);
}

// The ramp job (B) and the packet control job (C) behind the allocation.
void RampAndControl() {
  const s16* pl_Table;
  // Reads v_dsp_CondRach, so the allocation must have settled it first. When set, the AB table is
  // used and the last word of the ramp job is 0 instead of 0x0200.
  if (v_dsp_CondRach) {
    pl_Table = a_pa_PowerRamp_Control_AB;
  } else {
    pl_Table = v_dsp_Power1 ? a_pa_PowerRamp_Control : a_pa_PowerRamp_Control2;
    v_dsp_Forbid_Other_ADC_Reading = v_dsp_Power1 != 0;
    v_dsp_GprsTxRamping = 0;
  }
  const u32 a = rtk_PtrToU32(pl_Table);
  dsp_TxJob({0x3106, dsp0_NewJobWord(RAMP_QUEUE), 0x8004, Hi(a), Lo(a), static_cast<u16>(v_dsp_CondRach ? 0 : 0x0200)});
  // The request is used up by this call; later allocations send the ordinary control job again.
  if (v_dsp_Full_PCCCH_Download == 1) {
    dsp_TxJob({0x3103, dsp0_NewJobWord(ACK_LOW), 0x8014});
    v_dsp_Full_PCCCH_Download = 0;
  } else {
    dsp_TxJob({0x3104, dsp0_NewJobWord(ACK_LOW), 0x8008, 0xF8BA});
  }
}

}  // namespace

void DSP13_1CtrlUpdateTSAllocation(t_dsp_UpdateAllocation* p) {
  v_dsp_USF_Mand_RxAlloc = 0;
  v_dsp_TxAlloc = 0;
  v_dsp_NbRx_GPRSBlock = 0;
  v_dsp_Tsc = p->Tsc;
  u16 al_Entries[3 * 8];
  u8 n = 0;
  u8 vl_RxMap = 0;
  bool vl_Dummy = false;
  // Dummy mode sends a single entry pointing at a_dsp_DummyBlock and leaves both slot maps empty.
  // Setting v_dsp_CondRach to 2 also keeps PacketFrameJobs from repeating the ramp in the next
  // frames.
  if (v_dsp_PdchDes.Mode == DUMMY_MODE) {
    const u32 a = rtk_PtrToU32(a_dsp_DummyBlock);
    al_Entries[0] = 0x0B01;
    al_Entries[1] = Hi(a);
    al_Entries[2] = Lo(a);
    n = 1;
    v_dsp_CondRach = 2;
    v_dsp_LastTxMode = 3;
    v_dsp_TxRamping = 0;
  } else {
    for (u8 k = 0; k < 8; ++k) {
      if (p->BitField_Rx[k]) {
        // Slot 1 is tested whatever k is: DUMMY_RX there turns off reception in all slots of the
        // block, and a dummy pattern is inserted at the end instead.
        if (p->BitField_Rx[1] == DUMMY_RX) {
          vl_Dummy = true;
        } else {
          // The job's map needs bit 0 of the entry, while v_dsp_USF_Mand_RxAlloc takes a non-zero
          // entry. A value of 2 in slot 2 sets bit 2 in the latter alone.
          vl_RxMap = static_cast<u8>(vl_RxMap | (p->BitField_Rx[k] & 1) << k);
          v_dsp_USF_Mand_RxAlloc = static_cast<u8>(v_dsp_USF_Mand_RxAlloc | 1u << k);
          // Receive jobs exist for four slots at most; further slots still appear in the maps.
          if (v_dsp_NbRx_GPRSBlock < 4) a_dsp_RxAlloc[v_dsp_NbRx_GPRSBlock++] = static_cast<u16>(1u << k);
        }
      }
      const u16 t = p->BitField_Tx[k];
      if (!t) continue;
      v_dsp_TxAlloc = static_cast<u8>(v_dsp_TxAlloc | 1u << k);
      u16* e = al_Entries + 3 * n++;
      // The slot number becomes a bit in the entry: 0x0B00 for slot 3 gives 0x0B08. The flag bits
      // above 11 are stripped here and examined separately.
      e[0] = static_cast<u16>((t & 0x0FFE) | 1u << k);
      if (t & TX_ACCESS) {
        const u32 a = rtk_PtrToU32(a_dsp_RachBlock);
        e[1] = Hi(a);
        e[2] = Lo(a);
        a_dsp_RachBlock[0] = 0xFFFF;
        a_dsp_RachBlock[1] = static_cast<u16>(t & 0xC000);
        a_dsp_RachBlock[2] = ReversedBsic(p->Bsic);
        // For an access burst BlkAdr holds the data itself, not an address: 11 bits with TX_11BIT,
        // otherwise 8.
        a_dsp_RachBlock[3] = static_cast<u16>(p->BlkAdr[k] & (t & TX_11BIT ? 0x7FF : 0xFF));
      } else {
        e[1] = static_cast<u16>((p->BlkAdr[k] >> 16) & 0x1FFF);
        e[2] = Lo(p->BlkAdr[k]);
      }
    }
    v_dsp_CondRach = 0;
  }
  v_dsp_NbTx_GPRSBlock = n;
  const u16 jw = dsp0_NewJobWord(ALLOC_QUEUE);
  p->ProcId = PROC_ALLOC;
  p->QueueType = ALLOC_QUEUE;
  // Each entry has three words behind a four-word head: two entries give length 10 and header
  // 0x310A. If there is no room the job is skipped, but the jobs after it are still tried.
  u16* w = dsp_TxAppend(3u * n + 4);
  if (w) {
    *w++ = static_cast<u16>(0x3100 | (3 * n + 4));
    *w++ = jw;
    *w++ = PROC_ALLOC;
    *w++ = static_cast<u16>(n | vl_RxMap << 8);
    for (u32 i = 0; i < 3u * n; ++i) *w++ = al_Entries[i];
  }
  RampAndControl();
  // The count of 4 marks this frame as served; DSP0_3Send repeats the ramp and control jobs in the
  // following three.
  v_dsp_NewGprsFrame = 4;
  if (vl_Dummy) {
    t_dsp_DummyParam d{DUMMY_START};
    DSP1_6CtrlInsertDummyPattern(&d);
  }
}

void DSP13_2ReadTSAllocation(t_dsp_ReadAllocation* r) {
  // The low byte lists transmit slots, the high byte receive slots: 0x0C18 means transmit in 3 and
  // 4, receive in 2 and 3, so the first slot is 3 and the count 2. Without transmit slots the old
  // first slot stays.
  const u16 w = a_Dsp_JobResult[v_dsp_QueueId % DSP_NB_QUEUES].words[0];
  u8 vl_Tx = 0;
  bool vl_First = true;
  for (u8 i = 0; i < 8; ++i) {
    r->RetTxBitField[i] = static_cast<u8>((w >> i) & 1);
    r->RetRxBitField[i] = static_cast<u8>((w >> (8 + i)) & 1);
    if (!r->RetTxBitField[i]) continue;
    ++vl_Tx;
    if (vl_First) v_dsp_FirstAllocatedTS = i;
    vl_First = false;
  }
  v_dsp_NbTx = vl_Tx;
}

void DSP13_3CtrlRxGPRSNormalBurst(t_dsp_RxGPRSParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  st_rf_RxParam rx;
  RF1_0CtrlRxGain(static_cast<s8>(p->Agc / 2), p->Freq, &rx);
  const u8 U = Usf();
  // One radio job tunes the receiver for the burst; the loop below then queues one processing job
  // per allocated slot. With the USF flag the radio job grows by one word and sets bit 12 of its
  // third word.
  u16* w = dsp_TxAppend(0x12u + U);
  if (w) {
    *w++ = static_cast<u16>(0x1100 | (0x12 + U));
    *w++ = dsp0_NewJobWord(ACK_LOW);
    *w++ = static_cast<u16>(0x8054 | U << 12);
    if (U) *w++ = static_cast<u16>(v_dsp_USF_Mand_RxAlloc << 8);
    *w++ = 0x8000;
    w = dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc);
    w = dsp_PutSerial(w, P0);
    w = dsp_PutSerial(w, P0);
    dsp_Trailer(w, vl_Band, GD_RX_BAND);
  }
  // The fourth burst completes the block, so its jobs are three words longer to carry the block
  // address and slot, and their job word has 0x10 set.
  const bool vl_Last = p->BurstNumber == 3;
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  p->ProcId = PROC_RX_GPRS;
  p->QueueType = QUEUES_RX_GPRS;
  const u8 n = v_dsp_NbRx_GPRSBlock > 4 ? 4 : v_dsp_NbRx_GPRSBlock;
  for (u8 k = 0; k < n; ++k) {
    v_dsp_CtrlxCter_GprsRx = static_cast<u16>((v_dsp_CtrlxCter_GprsRx + 1) % 20);
    const u16 jw = static_cast<u16>(v_dsp_CtrlxCter_GprsRx << 8 | (vl_Last ? 0x10 : 0));
    u16* j = dsp_TxAppend(vl_Last ? 14 : 11);
    // A full list ends the loop, so the remaining slots get no job for this burst.
    if (!j) return;
    const u16 al_Job[] = {static_cast<u16>(vl_Last ? 0x010E : 0x010B),
                          jw,
                          PROC_RX_GPRS,
                          static_cast<u16>(a_dsp_RxAlloc[k] << 8),
                          v_dsp_Tsc,
                          static_cast<u16>(rx.Pref),
                          static_cast<u16>(dc.I),
                          static_cast<u16>(dc.Q),
                          0x9E94,
                          298,
                          p->BurstNumber};
    for (u16 v : al_Job) *j++ = v;
    if (vl_Last) {
      *j++ = static_cast<u16>(Hi(p->BLK_adr[k]) & 0x07FF);
      *j++ = Lo(p->BLK_adr[k]);
      *j++ = a_dsp_RxAlloc[k];
    }
  }
}

void DSP13_4ReadRx_NB_InfoGPRS(t_dsp_Rx_NB_Info_GPRS* r) {
  // Avoids a division by zero; the change stays in the caller's record.
  if (r->Foi_Re == 0) r->Foi_Re = 1;
  // The product needs 32 bits. An imaginary part of 10 over a real part of 100 gives 86, the
  // fraction being cut off.
  r->Foi = static_cast<s16>(869 * static_cast<s32>(r->Foi_Im) / r->Foi_Re);
  r->PowerMeasure = static_cast<s16>(r->PowerMeasure >> 2);
  r->Toi = static_cast<s16>(r->Toi - 12);
}

void DSP13_4bisReadRx_NB_InfoGPRS(t_dsp_Rx_NB_InfoBis_GPRS* r) {
  u16 al_Words[8] = {};
  // Words beyond v_dsp_MsgLen read as zero. The length belongs to the latest message, so this must
  // run inside the result handler, before another message arrives.
  const u8 n = v_dsp_MsgLen < 8 ? v_dsp_MsgLen : 8;
  std::memcpy(al_Words, a_Dsp_JobResult[v_dsp_QueueId % DSP_NB_QUEUES].words, 2u * n);
  std::memcpy(r, al_Words, sizeof *r);
}

void DSP13_5ReadDMA() {}
void DSP13_8ReadTx(t_dsp_ReadTxGPRS*) {}

void DSP13_6CtrlRxSignaling(t_dsp_RxParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  st_rf_RxParam rx;
  RF1_0CtrlRxGain(static_cast<s8>(p->Agc / 2), p->Freq, &rx);
  t_dsp_Control_Mode& c = v_dsp_Control_Mode;
  c = {};
  c.RW_Mode = 1;
  c.Toggle_Mode = 1;
  c.Burst_Number = p->BurstNumber;
  c.CCH_Decoder = p->CCH_decoder;
  c.CCH_Compare = p->CCH_compare;
  c.Copy_CCH_CMI_BUFF = p->Copy_CCH_CMI_BUFF;
  c.DTX = v_dsp_tch_control.DTX_Flag;
  // Set before space is requested, so the caller has both values even when the list is full.
  p->ProcId = PROC_RX_SIGNALLING;
  p->QueueType = 0;
  u16* w = dsp_TxAppend(25);
  if (!w) return;
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  // The fourth word steps 29 words per burst from 0xA725: burst 2 gives 0xA75F. The low byte of
  // the header, 0x19, is the total of 25 words.
  const u16 al_Head[] = {0x1119,
                         dsp0_NewJobWord(0x00),
                         PROC_RX_SIGNALLING,
                         static_cast<u16>(29 * p->BurstNumber + 0xA725),
                         0xA725,
                         0,
                         p->Tsc,
                         static_cast<u16>(rx.Pref),
                         static_cast<u16>(dc.I),
                         static_cast<u16>(dc.Q),
                         dsp_ControlWord(),
                         0x9E94,
                         298,
                         static_cast<u16>(p->Start & 0x3FFF),
                         4};
  for (u16 v : al_Head) *w++ = v;
  dsp_Trailer(dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc), vl_Band, GD_SIGNALLING_BAND);
}

void DSP13_7CtrlTxGPRSNormalBurst(t_dsp_TxGPRSParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  const t_hee_RadioView E;
  const u8 b = pa_BandIndex(vl_Band);
  s32 D = 0;
  if (b == 255)
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TX_BAND);
  else
    D = static_cast<s16>(E.Generic16(HEE_G_RADIO_DELAY + 2u * b));
  // The negated delay fills bits 6 to 13 and the timing advance the low six. A delay of 3 and an
  // advance of 5 give 0xFF45. A band without an index keeps delay 0.
  const u16 vl_Timing =
      static_cast<u16>(0xC000 | (static_cast<u32>(-D) << 6 & 0x3FC0) | (p->TimingAdvance & 0x3F));
  const u8 U = Usf();
  const u16 vl_ProcId = static_cast<u16>(PROC_TX_GPRS | U << 12);
  v_dsp_TxRamping = 1;
  PA0_4CtrlFreqTuneVpeak(3, p->Freq, vl_Band);
  const u8 vl_Queue = p->BurstNumber == 0 ? 1 : 7;
  p->ProcId = vl_ProcId;
  p->QueueType = vl_Queue;
  const u16 jw = dsp0_NewJobWord(vl_Queue);
  // Normally the reading is taken in the fourth burst, and v_dsp_NbTx must already come from
  // DSP13_2ReadTSAllocation. v_dsp_Always_ADC1A_in_Tx alone overrides these conditions.
  const bool vl_Adc = (p->BurstNumber == 3 && v_dsp_NbTx && v_bai_ADC_In_Burst_Asked && !v_dsp_Forbid_All_ADC) ||
                      v_dsp_Always_ADC1A_in_Tx;
  u32 vl_Adt = P0;
  if (vl_Adc) {
    // Code 4 goes behind the codes already waiting, for example at bit 6 when two are queued.
    // ReadBack takes it out when a read-back with identifier 0 arrives, so the order here must
    // match the order of the answers.
    if (3u * v_bai_ADC_nb2read < 32) v_bai_ADC_fifo2read |= 4u << (3 * v_bai_ADC_nb2read);
    ++v_bai_ADC_nb2read;
    v_dsp_Forbid_Other_ADC_Reading = true;
    const u8 s = v_dsp_FirstAllocatedTS & 7;
    // With several transmit slots the one after the first is used, held at 7: first slot 3 gives
    // 4, or 3 if it is the sole one.
    const u8 vl_Slot = v_dsp_NbTx > 1 && s < 7 ? static_cast<u8>(s + 1) : s;
    s_bai_Drop_ADC_Current = {static_cast<u8>(p->Freq), a_pa_OldRamp[vl_Slot]};
    if (b == 255) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TX_ADC_BAND);
    vl_Adt = 0x04A00049u | static_cast<u32>(E.Generic16(HEE_G_ADC1A_TIMING) & 0x1FF) << 8;
  }
  u16* w = dsp_TxAppend(0x19u + U);
  if (w) {
    *w++ = static_cast<u16>(0x1100 | (0x19 + U));
    *w++ = jw;
    *w++ = vl_ProcId;
    if (U) *w++ = v_dsp_TxAlloc;
    for (u16 v : {v_dsp_Tsc, u16{0x2000}, u16{p->BurstNumber}, vl_Timing}) *w++ = v;
    // Without a reading, P0 fills the three ADC places, so there are eight serial words either way
    // and the job length stays fixed.
    const u32 al_Serial[] = {dsp_R21(p->Freq, vl_Band), dsp_R22(), dsp_R23(vl_Band), vl_Adt, A1, A0,
                             vl_Adc ? u32{ADE} : u32{P0}, vl_Adc ? u32{ADZ} : u32{P0}};
    for (u32 v : al_Serial) w = dsp_PutSerial(w, v);
    dsp_Trailer(w, vl_Band, GD_TX_TRAILER);
  }
  v_dsp_LastTxMode = 0;
}

void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam* q) {
  // While a call is pending the task waits here, before interrupts are masked, until Countdowns
  // produces DSP_SEM_LLC_HELD.
  if (s_dsp_Consumers.p_CsCallPending && *s_dsp_Consumers.p_CsCallPending) {
    u16 vl_Word = 0x0019;
    if (s_dsp_Consumers.p_TraceApplOutput) s_dsp_Consumers.p_TraceApplOutput(2, 0, 0x68, nullptr, 2, &vl_Word);
    RtkSemConsume(DSP_SEM_LLC_HELD);
  }
  const u32 vl_Status = mc_rtk_save_disable_int();
  // A frame beyond what the DSP can take is reported and not handed over:
  // the frame stays as it is and no answer is awaited.
  if (q->v_NbFrameBytes > DSP_LLC_MAX_BYTES || q->v_NbFCSBytes > DSP_LLC_MAX_BYTES) {
    mc_rtk_restore_int(vl_Status);
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_LLC_SIZE);
    return;
  }
  // Arms the time limit before the DSP gets the request; Countdowns runs it down per frame and the
  // completion indication resets it.
  v_dsp_LlcTiming = 20;
  v_dsp_DSPFeaturesConfig |= FEATURE_LLC;
  const u32 vl_All = mc_rtk_save_disable_all_int();
  v_dpw_SleepBitField |= SLEEP_LLC;
  mc_rtk_restore_all_int(vl_All);
  u16* a = a_dsp_PoolParameter;
  a[0] = v_dsp_LLCCounter++;
  a[1] = Hi(q->v_LLCFrameAdr);
  a[2] = Lo(q->v_LLCFrameAdr);
  a[3] = q->v_NbFrameBytes;
  a[4] = q->v_NbFCSBytes;
  a[5] = q->v_CipherStartOffset;
  // Direction is bit 0 and algorithm bit 1, so 1 and 1 give 3.
  a[6] = static_cast<u16>((q->v_Direction & 1) | (q->v_CipherAlgo & 1) << 1);
  a[7] = Lo(q->v_Input);
  // The input goes low half first, the reverse of the frame address above.
  a[8] = Hi(q->v_Input);
  for (u32 i = 0; i < 4; ++i) a[9 + i] = q->a_Kc[i];
  dsp0_TraceWord(TR_LLC);
  for (u16 v : a_dsp_PoolParameter) dsp0_TraceWord(v);
  dsp0_TraceWord(hostbus_Read16(DSP_TIMEBASE));
  dsp0_CommitTrace();
  // The pool address is sent when the low four bits of the mode are zero, which includes
  // DUMMY_MODE (16). Other modes get the start message alone.
  if ((v_dsp_PdchDes.Mode & 0xF) == 0) {
    const u32 p = rtk_PtrToU32(a_dsp_PoolParameter);
    const u16 al_Params[] = {10, 0x4109, dsp0_NewJobWord(ACK_LOW), 0xB445, 0x0040, Hi(p), Lo(p), 0, 0, 50};
    for (u16 v : al_Params) dsp0_WriteWord(v, CODE_LLC);
  }
  // The first word counts the whole message, 7 words; the low byte of the header counts the 6
  // behind it.
  const u16 al_Start[] = {7, 0x4106, dsp0_NewJobWord(ACK_LOW), 0xB445, 0x0020, 1, 0};
  for (u16 v : al_Start) dsp0_WriteWord(v, CODE_LLC);
  dsp0_CommitTrace();
  // Interrupts must be back before the wait: DSP_SEM_LLC_DONE is produced by the DSP result
  // interrupt, so waiting with it masked would never end.
  mc_rtk_restore_int(vl_Status);
  RtkSemConsume(DSP_SEM_LLC_DONE);
}
