// Traffic-channel commands (start, stop, channel mode change) and the
// packet transfer's start and stop, with the traffic result reader.
#include <cstring>

#include "din3gd.h"
#include "dsm.h"
#include "dspcmd.h"
#include "dsp7tab.h"
#include "dsprf.h"
#include "rtkcore.h"

u8 v_dsp_TchActive, v_dsp_TchData, v_dsp_TCH_TestMode, v_dsp_SpeechCodecInit_HF_Flag;
u16 v_dsp_LastStartTchJobId;
u16 v_dsp_TchIdCounter;
u8 v_dsp_Data_Config;
u8 v_dsp_StopMelPending, v_dsp_AdvMute_hando_activated, v_dsp_WaitForAECAudioInit, v_dsp_hando_inprogress;
u8 v_dsp_Full_PCCCH_Download;

namespace {

enum : u32 {
  F_CODECS = 0x1E,
  F_RATES = 0x60,
  F_LOOP = 0x400,
  F_PACKET = 0x2000,
  F_PACKET16 = 0x40000,
  F_TCH = 0x100000,
  F_SIGNALLING = 0x200000,
};
enum : u8 { TCH_SPEECH = 0, TCH_DATA = 1, TCH_SIGNALLING = 2 };

// Codecs 3 and 4 share a bit. For an unknown codec the full mask is returned, so DSP6_1CtrlStopTch
// then clears the whole codec group.
u32 CodecBit(u8 vp_Codec) {
  switch (vp_Codec) {
    case 0: return 0x08;
    case 1: return 0x10;
    case 2: return 0x04;
    case 3:
    case 4: return 0x02;
    default: return F_CODECS;
  }
}
u32 RateBit(u8 vp_Rate) { return vp_Rate == 1 ? 0x20 : vp_Rate == 2 ? 0x40 : 0x60; }
// The data feature from the data manager's configuration word: 1
// non-transparent, 2 fax, 3 transparent data (neither bit set).
u8 Rate() {
  // Both bits set also give 3, so the result is always 1, 2 or 3.
  const u8 r = (v_dsp_Data_Config >> 5) & 3;
  return r == 0 ? 3 : r;
}

// vp_Last is 1 when a channel or transfer starts and 2 when it stops.
void CodecReset(u16 vp_Last) { dsp_TxJob({0x0107, dsp0_NewJobWord(0xA7), 0x00BC, 0xB44B, 46, 1, vp_Last}); }

// The hands-free flag works once: the first type 7 start after it is set gets 1 and clears it, the
// next gets 3. Calling this twice for one job would therefore change the answer.
u16 InitWord(u8 vp_TchType) {
  if (vp_TchType == 8) return 1;
  if (vp_TchType != 7) return 0;
  if (v_dsp_SpeechCodecInit_HF_Flag == 1) {
    v_dsp_SpeechCodecInit_HF_Flag = 0;
    return 1;
  }
  return 3;
}

u16 Hi(const void* p) { return static_cast<u16>(rtk_PtrToU32(p) >> 16); }
u16 Lo(const void* p) { return static_cast<u16>(rtk_PtrToU32(p)); }

void Download(u8 vp_Type, u16* pp_Tab, const u16* pp_Feature, const u16* pp_Params) {
  v_dsp_Download_Type = vp_Type;
  t_dsp_DwlDSP sl_Dwl = {pp_Tab, pp_Feature, pp_Params};
  DSP7_7DwlDSPModule(&sl_Dwl);
}

void FeaturesOf(const t_dsp_StartTch* p) {
  u32& f = v_dsp_DSPFeaturesConfig;
  // Clearing the three groups first leaves one codec, rate or signalling choice in force, while
  // the loop, packet and channel bits survive. For data, v_dsp_Data_Config must be up to date, as
  // Rate reads it.
  f &= ~(F_CODECS | F_RATES | F_SIGNALLING);
  if (p->TchMode == TCH_DATA)
    f |= RateBit(Rate());
  else if (p->TchMode == TCH_SIGNALLING)
    f |= F_SIGNALLING;
  else
    f |= CodecBit(p->Speech_codec);
}

// The mask clears bits for good in the shared word, and the whole word is then sent: 0xFCFF drops
// bits 8 and 9, 0xFCF7 also bit 3.
void AudioFeatures(u16 vp_Mask) {
  v_dsp_AudioFeature_control &= vp_Mask;
  dsp_TxJob({0x4107, dsp0_NewJobWord(0xA7), 0xB443, 2, 0xF26C, v_dsp_AudioFeature_control, 0});
}

}  // namespace

// The valid tags lie below 0x800, so they can be joined to the channel counter in bits 11-15 of a
// job word. 0xFFFF means there is no tag.
u16 dsp_CodecTag(u8 vp_Codec) {
  switch (vp_Codec) {
    case 0: return 0x003;
    case 2: return 0x103;
    case 3: return 0x30F;
    case 4: return 0x40F;
    default: return 0xFFFF;
  }
}

// Bit 5 is set for data alone: speech (0) and signalling (2) both have a zero low bit and look the
// same here.
u16 dsp_TchControlWord() {
  const t_dsp_tch_control& t = v_dsp_tch_control;
  return static_cast<u16>(t.Speech_codec | (t.TCH_mode & 1) << 5 | t.Volume_info << 6 | t.HF_mode << 9 |
                          t.HF_active << 10 | t.Init_HF_only << 11 | t.Init_Decoder_only << 12 | t.DTX_Flag << 13 |
                          t.Compress_EFR_HR << 14);
}

u16 dsp_TchConfigWord() {
  const t_dsp_tch_control_bis& b = v_dsp_tch_control_bis;
  return static_cast<u16>(b.ConfigType << 11 | b.RateAdaptation << 12 | b.RATSCCH_Enable << 13 |
                          b.HandoverBS_Flag << 14 | b.NoiseSupress << 15);
}

void DSP6_0CtrlStartTch(t_dsp_StartTch* p) {
  if (v_dsp_LlcTiming) din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19060005);
  // The mode and codec are stored before any check, and the later jobs and DSP6_1CtrlStopTch read
  // them from here.
  v_dsp_tch_control.TCH_mode = p->TchMode;
  v_dsp_tch_control.Speech_codec = p->Speech_codec;
  CodecReset(1);
  if (p->TchMode != TCH_DATA) {
    v_dsp_TCH_TestMode = p->TestMode;
    switch (p->TestMode) {
      case 0: {
        if (p->TchMode == TCH_SPEECH) FeaturesOf(p);
        v_dsp_txen = 1;
        v_dsp_current_codec = p->Speech_codec;
        const u16 vl_Tag = dsp_CodecTag(p->Speech_codec);
        // This return skips the end of the function, so the channel is not marked active.
        if (vl_Tag == 0xFFFF) {
          din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19060004);
          return;
        }
        // The counter lives in the top five bits and comes round after 32 starts. From 0x0800 it
        // steps to 0x1000; with codec 2 the job word is 0x1103 and DecodeTchId 0x1000, the value
        // DSP6_5ReadDecodeTch later extracts from v_dsp_MsgId.
        v_dsp_TchIdCounter = static_cast<u16>(v_dsp_TchIdCounter + 0x800);
        const u16 jw = static_cast<u16>(v_dsp_TchIdCounter | vl_Tag);
        v_dsp_JobId = jw;
        v_dsp_LastStartTchJobId = jw;
        p->ProcId = 0x1003;
        p->QueueType = 3;
        p->DecodeTchId = jw & 0xF800;
        // Both fields go into dsp_TchConfigWord, so they must be set before the job is built.
        v_dsp_tch_control_bis.ConfigType = p->ConfigType;
        v_dsp_tch_control_bis.HandoverBS_Flag = p->TchType != 7 ? 1 : 0;
        dsp_TxJob({0x410B, jw, 0xB440, 4, 0xFFF6, dsp_TchControlWord(), dsp_TchConfigWord(), InitWord(p->TchType),
                   p->AMRConfigParams[0], p->AMRConfigParams[1], p->AMRConfigParams[2]});
        // Type 7 ends a pending stop that DSP6_1CtrlStopTch recorded for the same type.
        if (p->TchType == 7) {
          if (RtkSemTest(DSP_SEM_TONE_STOP) == 65) RtkSemProduce(DSP_SEM_TONE_STOP);
          v_dsp_StopMelPending = 0;
        }
        if (p->TchType != 7 && p->TchType != 8) {
          if (p->TchMode != TCH_SIGNALLING) v_bai_AudioMode = 10;
          v_dsp_AudioFeature_control |= 8;
          dsp_TxJob({0x0106, dsp0_NewJobWord(0xA7), 0x00A4, 0xF26C, v_dsp_AudioFeature_control, 64});
          v_dsp_AdvMute_hando_activated = 0;
        }
        break;
      }
      // Stopping with type 3 reverses this: v_dsp_DAI returns to 0 and the audio timeslot is set
      // to 2.
      case 3:
        DSP9_7CtrlChangeDSPAudioTimeslot(4);
        v_dsp_DAI = 1;
        break;
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
      case 9: {
        // Indexed by TestMode: 4 gives 1, 5 and 6 give 0, and 7 to 9 give 2 to 4. Modes 5 and 6
        // differ by the table downloaded, not by the parameter.
        static const u16 k_Loop[10] = {0, 0, 0, 0, 1, 0, 0, 2, 3, 4};
        v_dsp_DSPFeaturesConfig |= F_LOOP;
        v_dsp_AudioFeature_control &= 0xFCFF;
        dsp_TxJob({0x4106, dsp0_NewJobWord(0xA7), 0xB43F, 32, v_dsp_AudioFeature_control, 0});
        v_dsp_WaitForAECAudioInit = 2;
        p->ProcId = 0x1003;
        p->QueueType = 3;
        // Loops do not advance the channel counter; the current job id is kept instead.
        v_dsp_LastStartTchJobId = v_dsp_JobId;
        const u16 al_Param[1] = {k_Loop[p->TestMode]};
        if (p->TestMode == 6)
          Download(9, smem_tchloop_bbb_tmtab, smem_tchloop_feature, al_Param);
        else
          Download(7, smem_tchloop_tmtab, smem_tchloop_feature, al_Param);
        break;
      }
      case 1:
      case 2: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19060006); return;
      default: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19060002); return;
    }
  } else {
    v_dsp_TCH_TestMode = 0;
    v_dsp_DSPFeaturesConfig &= ~u32{F_LOOP};
    // The configuration must be copied before FeaturesOf and Rate, which both read the copy.
    v_dsp_Data_Config = static_cast<u8>(v_dsm_DataConfig);
    FeaturesOf(p);
    const u8 vl_Rate = Rate();
    if (vl_Rate != 1 && vl_Rate != 2 && vl_Rate != 3) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, p->TchType == 7 ? 0x19060001 : 0x19060003);
      return;
    }
    v_dsp_TchIdCounter = static_cast<u16>(v_dsp_TchIdCounter + 0x800);
    const u16 jw = static_cast<u16>(v_dsp_TchIdCounter | (vl_Rate == 1 ? 0x603 : 0x703));
    v_dsp_JobId = jw;
    v_dsp_LastStartTchJobId = jw;
    p->ProcId = 0x1003;
    p->QueueType = 3;
    p->DecodeTchId = jw & 0xF800;
    v_dsp_txen = 1;
    const u16 al_Params[5] = {Hi(DSM_DATA_TX_BUFFER), Lo(DSM_DATA_TX_BUFFER), Hi(DSM_DATA_RX_BUFFER),
                              Lo(DSM_DATA_RX_BUFFER), vl_Rate};
    // Type 7 passes the buffer addresses in one job, while other types download a module with the
    // same five parameters and mark v_dsp_TchData.
    if (p->TchType == 7) {
      dsp_TxJob({0x410B, jw, 0xB441, 4, dsp_TchControlWord(), al_Params[0], al_Params[1], al_Params[2],
                 al_Params[3], vl_Rate, static_cast<u16>(v_dsp_Data_Config & 0x1F)});
    } else {
      if (vl_Rate != 2)  // transparent data exchanges its frames as RLP does
        Download(1, smem_ds_rlp_tmtab, smem_ds_rlp_feature, al_Params);
      else
        Download(2, smem_ds_fax_tmtab, smem_ds_fax_feature, al_Params);
      v_dsp_TchData = 1;
    }
  }
  v_dsp_TchActive = 1;
  v_dsp_DSPFeaturesConfig |= F_TCH;
}

void DSP6_1CtrlStopTch(t_dsp_StopTch* p) {
  const u8 t = p->TchType;
  // Types 1 and 2 end a loop and type 3 ends the DAI test. They may come without an active
  // channel, and they return early, leaving v_dsp_TchActive alone.
  if (!v_dsp_TchActive && t != 1 && t != 2 && t != 3) din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19060101);
  const bool vl_Data = v_dsp_tch_control.TCH_mode == TCH_DATA;
  if (t == 1 || t == 2) {
    if (v_dsp_Tchloop_Mute) {
      DSP9_2MutingAudio(0, 1);
      v_dsp_Tchloop_Mute = 0;
    }
    v_dsp_DSPFeaturesConfig &= ~u32{F_LOOP};
    dsp_TxJob({0x4104, dsp0_NewJobWord(0xA7), 0xB441, 8});
    return;
  }
  if (t == 3) {
    v_dsp_DAI = 0;
    dsp_TxJob({0x0107, dsp0_NewJobWord(0xA7), 0x00BC, 0xB121, 0, 1, 1});
    DSP9_7CtrlChangeDSPAudioTimeslot(2);
    return;
  }
  if (vl_Data) {
    if (t == 7) {
      dsp_TxJob({0x4104, dsp0_NewJobWord(0xA7), 0xB441, 128});
    } else {
      dsp_TxJob({0x4104, dsp0_NewJobWord(0xA7), 0xB441, 2});
      v_dsp_TchData = 0;
      if (t == 0) {
        CodecReset(2);
        // The LLC semaphore is not produced here; the value 4 is left in v_dsp_LlcSemProduce for
        // later handling.
        if (RtkSemTest(DSP_SEM_LLC_HELD) == 65) v_dsp_LlcSemProduce = 4;
      }
    }
  } else if (t == 0 || t == 6) {
    v_dsp_tch_control_bis.ConfigType = p->SaveConfig;
    dsp_TxJob({0x4106, dsp0_NewJobWord(0x07), 0xB440, 2, 0, dsp_TchConfigWord()});
    // The mask removes bit 3, which the start of the channel had set, together with bits 8 and 9.
    AudioFeatures(0xFCF7);
    if (t == 0) CodecReset(2);
  } else if (t == 7 || t == 8) {
    v_dsp_tch_control_bis.ConfigType = p->SaveConfig;
    // The codes 3 and 1 are those InitWord normally gives for types 7 and 8 at the start.
    dsp_TxJob({0x4106, dsp0_NewJobWord(0x07), 0xB440, 2, static_cast<u16>(t == 7 ? 3 : 1), dsp_TchConfigWord()});
    if (t == 7) v_dsp_StopMelPending = 1;
  }
  v_dsp_TchActive = 0;
  u32& f = v_dsp_DSPFeaturesConfig;
  // The bits to clear are worked out from the stored mode, codec and data configuration, so these
  // must still describe the channel being stopped.
  if (vl_Data)
    f &= ~RateBit(Rate());
  else if (v_dsp_tch_control.TCH_mode == TCH_SIGNALLING)
    f &= ~u32{F_SIGNALLING};
  else
    f &= ~CodecBit(v_dsp_tch_control.Speech_codec);
  f &= ~u32{F_TCH};
}

void DSP6_2CtrlChangeChannelMode(t_dsp_StartTch* p) {
  // Read before the overwrite below, since the audio steps at the end compare the old mode with
  // the new one.
  const u8 vl_Previous = v_dsp_tch_control.TCH_mode;
  v_dsp_tch_control.TCH_mode = p->TchMode;
  v_dsp_tch_control.Speech_codec = p->Speech_codec;
  if (p->TchMode == TCH_DATA) v_dsp_Data_Config = static_cast<u8>(v_dsm_DataConfig);
  FeaturesOf(p);
  if (p->TchMode == TCH_DATA) {
    dsp_TxJob({0x4107, dsp0_NewJobWord(0x07), 0xB441, 16, dsp_TchControlWord(), Rate(),
               static_cast<u16>(v_dsp_Data_Config & 0x1F)});
    return;
  }
  const u16 vl_Tag = dsp_CodecTag(p->Speech_codec);
  if (vl_Tag == 0xFFFF) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19060201);
    return;
  }
  // The counter part of the last start is kept and the tag alone changes: 0x1103 with codec 3
  // becomes 0x130F. Results therefore still carry the DecodeTchId handed out at the start.
  const u16 jw = static_cast<u16>((v_dsp_LastStartTchJobId & 0xF800) | vl_Tag);
  v_dsp_JobId = jw;
  dsp_TxJob({0x410C, jw, 0xB440, 32, InitWord(p->TchType), 1, dsp_TchControlWord(), dsp_TchConfigWord(),
             p->AMRConfigParams[0], p->AMRConfigParams[1], p->AMRConfigParams[2], jw});
  if (vl_Previous == TCH_SPEECH && p->TchMode == TCH_SIGNALLING) AudioFeatures(0xFCFF);
  if (vl_Previous == TCH_SIGNALLING && p->TchMode == TCH_SPEECH) v_bai_AudioMode = 10;
}

void DSP6_5ReadDecodeTch(t_dsp_DecodeTch* r) {
  // This swap and the short layout below exclude one another: a FACCH frame with Bfi 0 is put in
  // octet order, while no FACCH or a Bfi of 1 means the bytes hold other fields.
  if (r->FacchFlag == 1 && r->Bfi == 0)
    for (u32 i = 0; i < 24; i += 2) {
      const u8 t = r->FacchData[i];
      r->FacchData[i] = r->FacchData[i + 1];
      r->FacchData[i + 1] = t;
    }
  if (!(r->FacchFlag && r->Bfi != 1)) {
    // The short layout: FrameType .. RATSCCH_ReqMsg follow RxQual directly.
    u16 al_Short[8];
    // The words are copied out first because FacchData is filled with a marker character once they
    // have been moved.
    std::memcpy(al_Short, r->FacchData, sizeof al_Short);
    r->FrameType = al_Short[0];
    r->RX_Flag = al_Short[1];
    r->DLCodecModeIndic = al_Short[2];
    r->ULCodecModeCom = al_Short[3];
    r->RATSCCH_ReqType = al_Short[4];
    for (u32 i = 0; i < 3; ++i) r->RATSCCH_ReqMsg[i] = al_Short[5 + i];
    for (u8& b : r->FacchData) b = '+';
  }
  r->DecodeTchId = v_dsp_MsgId & 0xF800;
  // Bits 15 and 14 have to be taken before the mask removes them: 0xC005 gives Taf 1,
  // EndReportingPeriod 1 and RxQual 5.
  r->Taf = (r->RxQual >> 15) & 1;
  r->EndReportingPeriod = (r->RxQual >> 14) & 1;
  r->RxQual &= 0x1FFF;
}

void DSP6_6CtrlStartPDTCH(t_dsp_StartPacketTransfer* p) {
  if (v_dsp_NextPdtchExecTime < 0xFFFF) v_dsp_PdtchExecTimer = 2;
  if (s_dsp_Consumers.p_CsCallPending && *s_dsp_Consumers.p_CsCallPending)
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19060601);
  // Tests the previous transfer's mode, so it must come before v_dsp_PdchDes is replaced below.
  // Mode 16 has zero low bits and so downloads the module again; a change between modes 1 to 15
  // does not.
  if ((v_dsp_PdchDes.Mode & 0xF) == 0) {
    CodecReset(1);
    v_dsp_JobId = dsp0_NewJobWord(0x03);
    const u16 al_Param[1] = {v_dsp_JobId};
    Download(10, smem_start_pdtch_tmtab, smem_start_pdtch, al_Param);
    if (v_dsp_LlcTiming == 0)
      dsp_TxJob({0x4109, dsp0_NewJobWord(0x03), 0xB445, 64, Hi(a_dsp_PoolParameter), Lo(a_dsp_PoolParameter), 0, 0,
                 50});
  }
  v_dsp_NewGprsFrame = 0;
  v_dsp_PdchDes = {p->TransferMode, static_cast<u16>((p->TransferMode >> 1) & 1), p->TS_USFNb};
  u32& f = v_dsp_DSPFeaturesConfig;
  f &= ~(u32{F_PACKET16} | F_PACKET);
  if (p->TransferMode == 16)
    f |= F_PACKET16;
  else if (p->TransferMode != 0)
    f |= F_PACKET;
  const u16 jw = dsp0_NewJobWord(0xA7);
  const u16 al_Head[7] = {0x3107, jw, 0x8018, p->TransferMode, p->Ttb,
                          static_cast<u16>(3 * p->USF_granularity + 1), p->TS_USFNb};
  if (p->TransferMode & 2) {
    // At most four pairs are sent, however large TS_USFNb is, though the head still carries the
    // full number.
    const u32 vl_Pairs = p->TS_USFNb > 4 ? 4 : p->TS_USFNb;
    u16* w = dsp_TxAppend(7 + 2 * vl_Pairs);
    if (w) {
      for (u32 i = 0; i < 7; ++i) *w++ = al_Head[i];
      // w now stands behind the head, so w[-7] is its first word. The length there is corrected
      // for the pairs: two pairs give 0x310B, eleven words.
      w[-7] = static_cast<u16>(0x3100 | (2 * vl_Pairs + 7));
      for (u32 i = 0; i < vl_Pairs; ++i) {
        // USF alternates value and slot, and the slot is sent as a bit, 3 becoming 0x0008.
        // Shifting by 32 or more would be undefined, so such a slot gives 0.
        const u8 vl_Slot = p->USF[2 * i + 1];
        *w++ = p->USF[2 * i];
        *w++ = static_cast<u16>(vl_Slot >= 32 ? 0 : 1u << vl_Slot);
      }
    }
  } else {
    u16* w = dsp_TxAppend(7);
    if (w)
      for (u16 v : al_Head) *w++ = v;
  }
  v_dsp_GprsTxRamping = 1;
}

void DSP6_7CtrlStopPDTCH(u8) {
  dsp_TxJob({0x4104, dsp0_NewJobWord(0x03), 0xB444, 2});
  CodecReset(2);
  // With the mode back at zero, the next DSP6_6CtrlStartPDTCH resets the codec and downloads its
  // module again.
  v_dsp_PdchDes = {};
  v_dsp_NewGprsFrame = 0;
  v_dsp_DSPFeaturesConfig &= ~(u32{F_PACKET16} | F_PACKET);
}

void DSP6_8CtrlStartFullPCCCH(t_dsp_StartPacketTransfer* p) {
  // Mode 16 is what makes the normal-burst receivers send their block-end job.
  v_dsp_PdchDes = {16, 1, 1};
  v_dsp_NewGprsFrame = 0;
  v_dsp_DSPFeaturesConfig |= F_PACKET16;
  const u16 jw = dsp0_NewJobWord(0x03);
  const u16 al_Param[1] = {jw};
  Download(10, smem_start_pdtch_tmtab, smem_start_pdtch, al_Param);
  v_dsp_Full_PCCCH_Download = 1;
  // The closing 1, 7, 1 take the places where DSP6_6CtrlStartPDTCH puts the count, the USF value
  // and the slot bit: one pair, value 7, slot 0.
  dsp_TxJob({0x3109, dsp0_NewJobWord(0xA7), 24, p->TransferMode, p->Ttb,
             static_cast<u16>(3 * p->USF_granularity + 1), 1, 7, 1});
}
