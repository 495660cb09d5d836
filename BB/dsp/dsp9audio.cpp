// Audio commands of the DSP: muting, the initial feature set, the
// equalizer, the audio time slot and clock mode, the per-accessory volume
// and voice-clarity parameters, and the per-frame feature activation the
// end-of-frame transfer runs.
#include "din3gd.h"
#include "dsp.h"
#include "dspcal.h"
#include "dspcmd.h"
#include "hostreg.h"
#include "rtkcore.h"

// Builds the DSP's audio jobs and tracks which audio features are switched on. The shared word
// v_dsp_AudioFeature_control holds those features as bits: DSP9_3 resets it, DSP9_8 adds volume
// and mode bits, and DSP9_5 runs once per frame to turn acknowledged downloads into activations.
// Parameter blocks are queued first and activated in a later run, after their bit appears in
// v_dsp_AudioFeatureAckStatus. The counter v_dsp_WaitForAECAudioInit keeps activation jobs some
// frames apart.
t_dsp_audio_ctrl v_dsp_audio_ctrl;
u8 v_dsp_SendAudioInitEvent;
u8 v_dsp_compression_OnOff;
u8 v_dsp_hando_timer;
// The wish for voice clarity; DSP9_5CtrlActivateAudioFeatures carries it into the control word
// when the audio mode allows it.
bool v_ASVCswitch;
// Links to calibration data and callbacks owned elsewhere. The pointers used here are tested for
// null before use.
t_dsp_AudioCalib s_dsp_Audio;

namespace {

enum : u16 { JOB_LOW = 0xA7, WRITE = 0x00BC, WRITE_BLOCK = 0xB44B, COPY = 0x008C, FEATURE = 0x00A4,
             FEATURE_ADDRESS = 0xF26C, FEATURE_JOB = 0x4100, FEATURE_BLOCK = 0xB43F };
// Bits of v_dsp_AudioFeature_control. The whole word is sent with feature jobs, so a bit changed
// here reaches the DSP with the next such job.
enum : u16 { CTRL_ACK = 0x1, CTRL_TRAFFIC = 0x8, CTRL_INIT = 0x10, CTRL_ASVC_ON = 0x100, CTRL_ASVC = 0x200,
             CTRL_VOLUME = 0x400, CTRL_COMPRESSION = 0x800, CTRL_MODE7 = 0x1000 };
enum : u32 { AUDIO_SYSCON = 0xFFFF8002 };
enum : u32 { GD_MODE = 0x19090801, GD_ASVC_MODE = 0x19090A01 };
enum : u8 { WAIT_FRAMES = 3, HANDO_FRAMES = 40 };

u16 Job() { return dsp0_NewJobWord(JOB_LOW); }

// Queues the source's address, not its contents: the source must stay in place and unchanged until
// the job has been carried out.
void Copy(u16 vp_Control, u16 vp_Destination, const void* pp_Source, u16 vp_Words) {
  const u32 a = rtk_PtrToU32(pp_Source);
  dsp_TxJob({0x010A, Job(), COPY, 3, vp_Control, vp_Destination, 0, static_cast<u16>(a >> 16), static_cast<u16>(a),
             vp_Words});
}

// The receive-volume table of an audio mode.
const u8* RxVolume(u8 vp_Mode) {
  switch (vp_Mode) {
    case 1: return s_dsp_Audio.a_RxVol[DSP_RXVOL_HEADSET];
    case 8: return s_dsp_Audio.a_RxVol[DSP_RXVOL_CARKIT];
    case 9: return s_dsp_Audio.a_RxVol[DSP_RXVOL_EARCARKIT];
    case 11: return s_dsp_Audio.a_RxVol[DSP_RXVOL_LOUDSPK];
    default: return s_dsp_Audio.a_RxVol[DSP_RXVOL_NORMAL];
  }
}

// True for an active traffic channel that carries speech and not data.
bool SpeechChannel() { return v_dsp_TchActive == 1 && v_dsp_TchData == 0; }
bool ClarityMode(u8 m) { return m == 0 || m == 1 || m == 9; }

}  // namespace

void DSP9_2MutingAudio(u8 vp_mute_condition, u8 vp_direction) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  // Any direction other than 0 or 1 changes neither flag and just sends the present state again.
  if (vp_direction == 0) v_dsp_audio_ctrl.TX_mute = vp_mute_condition;
  if (vp_direction == 1) v_dsp_audio_ctrl.RX_mute = vp_mute_condition;
  // Both directions share one word, so each change resends the other's state too: transmit is bit
  // 13, receive bit 15, both muted 0xA000. Only the low bit of the condition counts.
  dsp_TxJob({0x0107, Job(), WRITE, WRITE_BLOCK, 8, 1,
             static_cast<u16>((v_dsp_audio_ctrl.TX_mute & 1) << 13 | (v_dsp_audio_ctrl.RX_mute & 1) << 15)});
  mc_rtk_restore_int(vl_Status);
}

void DSP9_3CtrlInitAudioFeatures() {
  // Assigned, not merged: volume, compression and clarity bits drop out, so the next
  // DSP9_8CtrlSetAudioFeatures sends the volume again.
  v_dsp_AudioFeature_control = CTRL_INIT;
  const u8 n = s_dsp_Audio.p_BR_Filter ? *s_dsp_Audio.p_BR_Filter : 0;
  // Three filter rows: an index past them sends no filter.
  const bool vl_Filter = n != 0 && n <= DSP_BR_FILTERS;
  // The stored index counts from 1, so 3 picks row 2. Without a filter, row 0 is still read to
  // fill the job, with the flag word before it at 0.
  const s16* f = a_dsp_BR_Filter[vl_Filter ? n - 1 : 0];
  dsp_TxJob({0x0110, Job(), FEATURE, FEATURE_ADDRESS, 0x0010, 0x0084, 0, 200, 59, 1024, 1079, 62,
             static_cast<u16>(vl_Filter ? 1 : 0), static_cast<u16>(f[0]), static_cast<u16>(f[1]),
             static_cast<u16>(f[2])});
  v_ASVCswitch = s_dsp_Audio.p_AuriSelSwitch && *s_dsp_Audio.p_AuriSelSwitch;
}

void DSP9_4CtrlChangeEqualizer(u16 vp_value) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  // A number outside the table falls back to equalizer 0.
  Copy(0x47E1, 0xB2C2, a_dsp_Bob2_table[vp_value < DSP_EQUALIZERS ? vp_value : 0], DSP_EQUALIZER_WORDS);
  mc_rtk_restore_int(vl_Status);
}

void DSP9_7CtrlChangeDSPAudioTimeslot(u8 vp_slot) {
  const u16 m = vp_slot < 16 ? static_cast<u16>(1u << vp_slot) : u16{0};  // a 16-bit word
  const u32 vl_Status = mc_rtk_save_disable_int();
  dsp_TxJob({0x0108, Job(), WRITE, WRITE_BLOCK, 25, 2, m, m});
  dsp_TxJob({0x0106, Job(), 0x00C0, 36, m, 0});
  dsp_TxJob({0x0106, Job(), 0x00C0, 37, m, 0});
  mc_rtk_restore_int(vl_Status);
}

void DSP9_9CtrlChangeDSPAudioClockMode(u8 vp_mode) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  u16 v = vp_mode;
  // Modes 0 and 1 also change two bits of the host register: mode 0 sets them to 0x40 and sends
  // 11, mode 1 clears them and sends 15. Other values go to the DSP as they are, leaving the
  // register alone. The read and write need the interrupt lock around them.
  if (vp_mode == 0 || vp_mode == 1) {
    v = vp_mode == 0 ? 11 : 15;
    u16 r = static_cast<u16>(hostbus_Read16(AUDIO_SYSCON) & ~0xC0u);
    if (vp_mode == 0) r |= 0x40;
    hostbus_Write16(AUDIO_SYSCON, r);
  }
  dsp_TxJob({0x0107, Job(), WRITE, WRITE_BLOCK, 23, 1, v});
  dsp_TxJob({0x0106, Job(), 0x00C0, 34, v, 0});
  mc_rtk_restore_int(vl_Status);
}

void DSP9_8CtrlSetAudioFeatures(u8 vp_mode, u8 vp_level) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  u16& c = v_dsp_AudioFeature_control;
  // The volume is sent while its bit is clear, thus once after each DSP9_3CtrlInitAudioFeatures. A
  // level outside the table, or a missing table, sends volume 0.
  if (!(c & CTRL_VOLUME)) {
    const u8* t = RxVolume(vp_mode);
    const u16 V = t && vp_level < DSP_RXVOL_LEVELS ? t[vp_level] : 0;
    c |= CTRL_VOLUME;
    // The table value goes in from bit 9 with bit 0 set: 20 gives 0x2801.
    dsp_TxJob({0x0107, Job(), FEATURE, FEATURE_ADDRESS, c, 0x2000, static_cast<u16>((V << 9) + 1)});
  }
  if (vp_mode == 7 && !(c & CTRL_MODE7)) {
    c |= CTRL_MODE7;
    // v_bai_AudioMode still has to hold the mode being left. This function does not update it, so
    // the caller must do that after this call.
    dsp_TxJob({0x0107, Job(), FEATURE, FEATURE_ADDRESS, c, 0x4000, 0x2384});
  } else if (vp_mode != 7 && (v_bai_AudioMode == 7 || v_bai_AudioMode == 10) && (c & CTRL_MODE7)) {
    c &= static_cast<u16>(~CTRL_MODE7);
    dsp_TxJob({0x0107, Job(), FEATURE, FEATURE_ADDRESS, c, 0x4000, 0});
  }
  if (vp_mode != v_bai_AudioMode) {
    switch (vp_mode) {
      case 0: case 1: case 4: case 7: case 9: case 11:
        if (SpeechChannel()) DSP9_10DownloadAuriSelParameters(vp_mode, vp_level);
        break;
      case 2: case 3: case 6: case 8:
        // These modes have no clarity parameters, so the feature is switched off at once. The wait
        // of 2 makes DSP9_5CtrlActivateAudioFeatures hold back its own job for two runs.
        if (c & CTRL_ASVC) {
          c &= static_cast<u16>(~(CTRL_ASVC | CTRL_ASVC_ON));
          dsp_TxJob({0x4106, v_dsp_JobId, FEATURE_BLOCK, 32, c, 0});
          v_dsp_WaitForAECAudioInit = 2;
        }
        break;
      default:
        din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MODE);
        break;
    }
  }
  mc_rtk_restore_int(vl_Status);
}

void DSP9_10DownloadAuriSelParameters(u8 vp_mode, u8 vp_level) {
  // Mode 15 means the current device: organ 5 gives the headset mode 1, anything else the normal
  // mode 0.
  if (vp_mode == 15) vp_mode = s_dsp_Audio.p_CurrentOrgan && *s_dsp_Audio.p_CurrentOrgan == 5 ? 1 : 0;
  // Five gains per table, reused in a cycle: level 7 takes gain 2.
  const u8 k = vp_level % 5;
  // The table count serves as the mark for no gain table; modes 4 and 11 keep it and send their
  // set unpatched.
  u8 vl_Set, vl_Gains = DSP_ASVC_GAIN_TABLES;  // none
  switch (vp_mode) {
    case 0: vl_Set = DSP_ASVC_NORMAL, vl_Gains = DSP_ASVC_GAIN_NORMAL; break;
    case 1: vl_Set = DSP_ASVC_HEADSET, vl_Gains = DSP_ASVC_GAIN_HEADSET; break;
    case 4: vl_Set = DSP_ASVC_CARKIT; break;
    // The earpiece carkit's gain goes with its own set.
    case 7: case 9: vl_Set = DSP_ASVC_EARCARKIT, vl_Gains = DSP_ASVC_GAIN_EARCARKIT; break;
    case 11: vl_Set = DSP_ASVC_LOUDSPK; break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ASVC_MODE);
      return;
  }
  // A missing parameter set ends the call without a job, and activation is then not requested from
  // here.
  u16* pl_Set = s_dsp_Audio.a_AuriSel ? s_dsp_Audio.a_AuriSel[vl_Set] : nullptr;
  if (!pl_Set) return;
  // Patches the shared set in place before its address is queued; the gain stays there until a
  // later call overwrites it.
  if (vl_Gains < DSP_ASVC_GAIN_TABLES && s_dsp_Audio.a_MaxGain[vl_Gains])
    pl_Set[DSP_ASVC_GAIN_WORD] = s_dsp_Audio.a_MaxGain[vl_Gains][k];
  Copy(0x47E5, 0xB59A, pl_Set, DSP_ASVC_WORDS);
}

void DSP9_11ToggleAuriSelVoiceClarity(u8 vp_on) {
  // The stored setting changes and is saved outside a call. During one, just the working switch
  // below changes, so the choice is not kept.
  if ((!s_dsp_Audio.p_MelCallState || s_dsp_Audio.p_MelCallState() == 0) && s_dsp_Audio.p_AuriSelSwitch) {
    *s_dsp_Audio.p_AuriSelSwitch = vp_on;
    if (s_dsp_Audio.p_SaveAudio) s_dsp_Audio.p_SaveAudio();
  }
  v_ASVCswitch = vp_on != 0;
}

void DSP9_12ToggleAuriSelVoiceClarityRestore() {}

void DSP9_5CtrlActivateAudioFeatures() {
  u16& c = v_dsp_AudioFeature_control;
  u16& a = v_dsp_AudioFeatureAckStatus;
  u16 m = 0;
  // Extra words for the activation job. The acknowledgement and compression steps add two each and
  // the clarity step one, so the later two test for room first.
  u16 e[4];
  u8 n = 0;
  // The first acknowledgement sets CTRL_ACK and reports 1 in the mask, later ones report 2. The
  // status bit is cleared so that one acknowledgement is handled once.
  if (a & 0x1) {
    if (c & CTRL_ACK) {
      m = 2;
    } else {
      c |= CTRL_ACK;
      m = 1;
    }
    e[n++] = 0xB2C2;
    e[n++] = 4;
    v_dsp_SendAudioInitEvent = 1;
    a &= static_cast<u16>(~0x1u);
  }
  if (v_dsp_update_compression) {
    Copy(0x47E2, 0xB283, p_dsp_tab_compression, 63);
    v_dsp_update_compression = 0;
  }
  if (v_dsp_stop_compression) {
    c &= static_cast<u16>(~CTRL_COMPRESSION);
    v_dsp_stop_compression = v_dsp_compression_OnOff = 0;
    v_dsp_SendAudioInitEvent = 1;
  }
  // While the wait runs, the bit stays set and is picked up by a later run.
  if ((a & 0x800) && v_dsp_WaitForAECAudioInit == 0) {
    c |= CTRL_COMPRESSION;
    m |= 8;
    if (n + 2 <= 4) {
      e[n++] = 0xB283;
      e[n++] = 1;
    }
    v_dsp_compression_OnOff = 1;
    a &= static_cast<u16>(~0x800u);
    v_dsp_SendAudioInitEvent = 1;
  }
  if (v_dsp_TchData == 0) {
    // The mute command goes out on the change alone: v_dsp_AdvMute_hando_activated remembers what
    // was last sent, so it is not repeated in each frame.
    if (!v_dsp_AdvMute_hando_activated && v_dsp_hando_inprogress == 1) {
      dsp_TxJob({0x0107, Job(), WRITE, 0xB0E4, 0, 1, 1});
      v_dsp_AdvMute_hando_activated = 1;
    } else if (v_dsp_AdvMute_hando_activated && v_dsp_hando_inprogress == 0) {
      dsp_TxJob({0x0107, Job(), WRITE, 0xB0E4, 0, 1, 0});
      v_dsp_AdvMute_hando_activated = 0;
      v_dsp_hando_timer = 0;
    } else if (v_dsp_AdvMute_hando_activated && v_dsp_hando_inprogress != 0) {
      // The handover countdown runs down while the 40-frame timer runs.
      if (v_dsp_hando_timer == 0) {
        // A run that finds the timer at 0 just reloads it; the next 40 runs each take one off both
        // counters.
        v_dsp_hando_timer = HANDO_FRAMES;
      } else {
        --v_dsp_hando_timer;
        --v_dsp_hando_inprogress;
      }
    }
  }
  if ((a & 0x200) && v_dsp_WaitForAECAudioInit == 0) {
    // Clarity is activated for a speech channel alone. The request bit is cleared below either
    // way, so a request arriving without one is dropped, not kept.
    if (v_dsp_TchActive == 1 && v_dsp_tch_control.TCH_mode == 0 && v_dsp_TchData == 0) {
      c |= CTRL_ASVC;
      m |= 0x1000;
      if (n < 4) e[n++] = 0xB59A;
      if (!ClarityMode(v_bai_AudioMode)) c &= static_cast<u16>(~CTRL_ASVC_ON);
      v_dsp_SendAudioInitEvent = 1;
    }
    a &= static_cast<u16>(~0x200u);
  }
  if ((c & CTRL_ASVC) && ClarityMode(v_bai_AudioMode)) {
    // The old state is remembered so that a job is sent when the switch really changed, not in
    // every frame.
    const u16 vl_Was = c & CTRL_ASVC_ON;
    if (v_ASVCswitch)
      c |= CTRL_ASVC_ON;
    else
      c &= static_cast<u16>(~CTRL_ASVC_ON);
    if ((c & CTRL_ASVC_ON) != vl_Was) v_dsp_SendAudioInitEvent = 1;
  }
  if (v_dsp_SendAudioInitEvent && v_dsp_WaitForAECAudioInit == 0) {
    // Six fixed words plus the extra ones, and the head must carry the same sum: two extras give
    // 0x4108.
    u16* w = dsp_TxAppend(6u + n);
    if (w) {
      const u16 vl_Words[6] = {static_cast<u16>(FEATURE_JOB | (n + 6)), Job(), FEATURE_BLOCK, 32, c, m};
      for (u32 k = 0; k < 6; ++k) w[k] = vl_Words[k];
      for (u32 k = 0; k < n; ++k) w[6 + k] = e[k];
    }
    v_dsp_SendAudioInitEvent = 0;
    v_dsp_WaitForAECAudioInit = WAIT_FRAMES;
  }
  // Counts in the same run that set it, so a wait of 3 blocks the next two runs and the third may
  // send again.
  if (v_dsp_WaitForAECAudioInit) --v_dsp_WaitForAECAudioInit;
}
