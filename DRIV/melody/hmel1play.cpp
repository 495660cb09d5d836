// Playing a melody: the note words interpreted, the DSP's note ring filled
// and refilled, the partials and their level, the volume steps, the
// vibrator's steps and the end of a melody.
#include <algorithm>

#include "bai.h"
#include "din3gd.h"
#include "dpwdata.h"
#include "dsp.h"
#include "hau.h"
#include "hfda.h"
#include "hmel0int.h"
#include "rtke.h"

namespace {

// Turns a melody's 32-bit words into steps of one organ. hmel1_7StartMelody sets the read pointer
// and calls hmel1_3PlayMel, which reads words until OrganActivation tells it to wait: the vibrator
// after one step, the tone once the ring or half of it is filled. A timer step or a played-note
// report then calls hmel1_3PlayMel again. An end word or hmel1_8StopMelody leads to
// hmel1_38MelodyEndingTreatment, which frees the instance and sends on the next request. Filling
// and starting the tone share the slot index, v_mel_buffer_empty and p_hm_KissMelody, so the ring
// is filled before its start is set.
enum : u32 { WORD_OF_TOP = 24, RING_VOLUME_SHIFT = 17, RING_VOLUME_MASK = 7 };
enum : u16 { SETTINGS_BLOCK = 0x0F01, USER_RING_FLAG_BLOCK = 0x0A05, USER_RING_BLOCK = 0x0A02 };

// An index past the table takes the last gain, entry 24.
u32 Gain(u32 vp_Index) { return tone_gain_table[std::min<u32>(vp_Index, HMEL_NB_TONE_GAINS - 1)]; }

bool IsRingMelody(u8 vp_Id) { return vp_Id < 35 || vp_Id == 50; }

void SendToHau(t_OperationType vp_Op, const auto& vp_Body) {
  rtk_SendMsg(hmel_Identity(HMEL_INSTANCE_TONE), rtk_MakeIdentity(0, PROCESS_HAU), vp_Op, vp_Body);
}

void ChangeOrgan(u8 vp_Organ) {
  SendToHau(MOBI_HAU_CHANGE_ORGAN_REQ, t_MOBI_HAU_CHANGE_ORGAN_REQ{{}, HAU_MELODY, vp_Organ});
}

void SetSessionVolume(u8 vp_Volume) { SendToHau(HAU_SET_VOLUME_REQ, t_HAU_SET_VOLUME_REQ{{}, vp_Volume, HAU_MELODY}); }

// hmel1_35AudioActivation
void AudioActivation(t_hmel_melo* pp_Inst) {
  t_MOBI_HAU_OPEN_REQ sl_Req{};
  hau4_1InitOpenConfig(HAU_MELODY, &sl_Req.st_AudioConfig);
  // The session receives the function that starts the tone and the ring's address, so the ring
  // must already hold notes when this request goes out.
  sl_Req.st_AudioConfig.u_Config.s_Mel = {hmel_SessionTone, &s_mel_notes_buf[0].ampl_input,
                                          hmel1_43VolumeLevel(pp_Inst->v_hm_CurrentMelody,
                                                              static_cast<u8>(pp_Inst->v_hm_volume))};
  SendToHau(MOBI_HAU_OPEN_REQ, sl_Req);
  s_hm_MelodyInProgress |= HMEL_KISS | HMEL_AUDIO_ON;
  // The session has its own start function, so a start left pending here would be a second one.
  p_hm_KissMelody = nullptr;
}

// The user's own ring melody from the settings, when it is chosen: copied
// into id 41's words (at most its capacity, an end word always last).
const u32* UserRingMelody() {
  const u8* pl_Flag = hfd2_30ReadBlockNameInRamImage(USER_RING_FLAG_BLOCK);
  const u8* pl_Data = hfd2_30ReadBlockNameInRamImage(USER_RING_BLOCK);
  // Null makes hmel1_7StartMelody keep the built-in words of melody 1.
  if (pl_Flag == nullptr || pl_Flag[0] == 0 || pl_Data == nullptr) return nullptr;
  u32 i = 0;
  // Copies at most 63 words, indexes 0 to 62, stored with the high byte first. If none of them is
  // an end word, index 63 receives one, so playing cannot run past the array.
  for (; i + 1 < HMEL_USER_RING_WORDS; ++i) {
    a_hmel_UserRingMelody[i] = rtk_GetBe32(pl_Data + 4 * i);
    if (a_hmel_UserRingMelody[i] >> WORD_OF_TOP == HMEL_WORD_END) return a_hmel_UserRingMelody;
  }
  a_hmel_UserRingMelody[i] = HMEL_END;
  return a_hmel_UserRingMelody;
}

void ClearSleepVeto() {
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_dpw_SleepBitField &= ~static_cast<u32>(DPW_MELODY_DSP_IN_PROGRESS);
  mc_rtk_restore_int(vl_Status);
}

t_mel_notes_buf& Slot() { return s_mel_notes_buf[v_mel_notes_buf_size]; }

// One unit is 20 ms: 200 ms gives 10, and 10 ms is raised from 0 to 1, because 0 marks the end
// slot. The largest word, 65535 ms, gives 3276 and so cannot touch HMEL_ACK_BIT.
u16 AckUnits(u32 vp_Ms) { return static_cast<u16>(std::max<u32>(1, vp_Ms / 20)); }

// hmel1_37ManageCircularBuffer: true when the next word is to be read now.
bool ManageCircularBuffer() {
  // Slots 4 and 9 carry the acknowledge bit, one for each half of the ring.
  if (v_mel_notes_buf_size == HMEL_ACK_SLOT_1) Slot().ack_tone |= HMEL_ACK_BIT;
  if (v_mel_notes_buf_size < HMEL_ACK_SLOT_2) {
    ++v_mel_notes_buf_size;
    // On the first fill reading goes on through slot 9. Later a call stops after slot 4 or slot 9,
    // so it refills five slots and leaves the other half alone.
    return !(v_mel_notes_buf_size == HMEL_ACK_SLOT_1 + 1 && !v_mel_buffer_empty);
  }
  Slot().ack_tone |= HMEL_ACK_BIT;
  if (v_mel_buffer_empty) {
    // Without an open session nothing is left pending, since AudioActivation hands the start to
    // the session it opens.
    p_hm_KissMelody = (s_hm_MelodyInProgress & HMEL_AUDIO_ON) ? hmel1_32StartTone : nullptr;
    v_mel_buffer_empty = 0;
  }
  v_mel_notes_buf_size = 0;
  return false;
}

enum t_Step : u8 { STEP_NOTE, STEP_REST, STEP_STOP, STEP_END };

// hmel1_0OrganActivation: true when the next word is to be read now.
bool OrganActivation(t_hmel_melo* pp_Inst, t_Step vp_Step, u32 vp_Word) {
  const u32 vl_Ms = vp_Word & 0xFFFF;
  if (pp_Inst->v_hm_DedicatedOrgan == HMEL_ORGAN_VIBRATOR) {
    switch (vp_Step) {
      case STEP_NOTE:
      // The vibrator takes one word at a time: the timer's handler calls hmel1_3PlayMel for the
      // next.
      case STEP_REST: hmel_StartTimer(pp_Inst->v_hm_Instance, HMEL_VIBRATOR_STEP_TIM, hmel_Ticks(vl_Ms)); break;
      case STEP_STOP:
        hmel_StopTimer(pp_Inst->v_hm_Instance, HMEL_VIBRATOR_STEP_TIM);
        hmel1_38MelodyEndingTreatment(pp_Inst, HMEL_END_VIBRATOR);
        break;
      case STEP_END: hmel1_38MelodyEndingTreatment(pp_Inst, HMEL_END_VIBRATOR); break;
    }
    return false;
  }
  if (pp_Inst->v_hm_DedicatedOrgan != HMEL_ORGAN_TONE) {
    hmel_ReportL2(HMEL_GD_ORGAN_NOTE | pp_Inst->v_hm_DedicatedOrgan);
    return false;
  }
  switch (vp_Step) {
    case STEP_REST:
      // Zero amplitudes make the rest silent, but the slot still lasts its time.
      Slot().ampl_1 = Slot().ampl_2 = Slot().ampl_3 = 0;
      Slot().ack_tone = AckUnits(vl_Ms);
      return ManageCircularBuffer();
    case STEP_NOTE:
      // Cleared first, because hmel1_31CtrlSetTones returns without writing when the note number
      // is out of range.
      Slot().ampl_1 = Slot().ampl_2 = Slot().ampl_3 = 0;
      hmel1_31CtrlSetTones(static_cast<u16>(vp_Word >> 16 & 0x7FFF), pp_Inst);
      // Must be set before ManageCircularBuffer, which adds the acknowledge bit to this value and
      // then moves to the next slot.
      Slot().ack_tone = AckUnits(vl_Ms);
      return ManageCircularBuffer();
    case STEP_STOP: DSP9_1CtrlStopTone(); return false;
    case STEP_END:
      Slot().ack_tone = 0;
      v_mel_notes_buf_size = static_cast<u8>((v_mel_notes_buf_size + 1) % HMEL_NB_SLOTS);
      // A melody too short to fill ten slots never reaches the start set in ManageCircularBuffer,
      // so it is set here.
      if (v_mel_buffer_empty && (s_hm_MelodyInProgress & HMEL_AUDIO_ON)) p_hm_KissMelody = hmel1_32StartTone;
      // If the DSP does not report the end in time, SemEndingGuard treats it instead.
      if (!v_mel_EndingtreatTimerstart) {
        hmel_StartTimer(HMEL_INSTANCE_TONE, HMEL_ENDING_GUARD_TIM, HMEL_ENDING_GUARD_TICKS);
        v_mel_EndingtreatTimerstart = 1;
      }
      return false;
  }
  return false;
}

// The melody ends: reset and the end action of its organ.
void EndMelody(t_hmel_melo* pp_Inst) {
  // Set before the reset, which may release a user melody's words: from here on a played-note
  // report or vibrator step reads no more of them.
  pp_Inst->v_hm_EndMelody = true;
  hmel1_2MelodyInitialization(pp_Inst);
  OrganActivation(pp_Inst, STEP_END, 0);
}

}  // namespace

u8 hmel_RingVolume() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(SETTINGS_BLOCK);
  // Bits 17 to 19 of the first word hold the volume; 0x000A0000, for example, gives 5. A missing
  // block counts as volume 0.
  return p != nullptr ? static_cast<u8>(rtk_GetBe32(p) >> RING_VOLUME_SHIFT & RING_VOLUME_MASK) : 0;
}

u8 hmel1_43VolumeLevel(u8 vp_Id, u8 vp_Level) {
  if (vp_Level == 0) return 5;
  // Ring volumes 0 to 7 are limited to 1 to 5 and become 10 to 14. Other melodies add 4, so level
  // 3 becomes 7.
  if (vp_Id == HMEL_ID_IMELODY) return static_cast<u8>(std::clamp<u8>(hmel_RingVolume(), 1, 5) + 9);
  return static_cast<u8>(vp_Level + 4);
}

void hmel1_2MelodyInitialization(t_hmel_melo* pp_Inst) {
  v_hm_CurrentNote = 0;
  pp_Inst->v_hm_CurrentRep = false;
  pp_Inst->v_hm_RepetitionNumber = 0;
  // May run twice for one melody: the mark is cleared after the confirmation and the buffer
  // pointer after its release, so neither is done again. The current melody's id is left for the
  // end treatment to clear.
  if (pp_Inst->v_hm_StkMelody) {
    if (!pp_Inst->v_hm_STKDurationIsDefault) hmel_StopTimer(pp_Inst->v_hm_Instance, HMEL_STK_DURATION_TIM);
    rtk_SendMsg(hmel_Identity(pp_Inst->v_hm_Instance), rtk_MakeIdentity(0, PROCESS_MMI), MOBI_MEL_MELODY_CNF);
    pp_Inst->v_hm_StkMelody = false;
  }
  if (pp_Inst->p_hm_EditBuff != nullptr) {
    if (p_hm_UserMelClusterAddr == pp_Inst->p_hm_EditBuff) p_hm_UserMelClusterAddr = nullptr;
    RtkReleaseMemory(pp_Inst->p_hm_EditBuff);
    pp_Inst->p_hm_EditBuff = nullptr;
  }
  pp_Inst->v_hm_crescendo = false;
}

void hmel1_3PlayMel(t_hmel_melo* pp_Inst) {
  for (;;) {
    const u32 w = *pp_Inst->p_hm_MelPtr;
    const u32 vl_Top = w >> WORD_OF_TOP;
    if (vl_Top == HMEL_WORD_END) {
      if (pp_Inst->v_hm_StkMelody && !pp_Inst->v_hm_STKDurationIsDefault) {
        // Played on until the toolkit's duration ends.
        pp_Inst->p_hm_MelPtr = pp_Inst->p_hm_MelStart;
        // The opening rest is skipped on the tone, so the laps follow each other without that
        // pause.
        if (pp_Inst->v_hm_Instance == HMEL_INSTANCE_TONE && *pp_Inst->p_hm_MelPtr >> WORD_OF_TOP == HMEL_WORD_REST) {
          ++pp_Inst->p_hm_MelPtr;
        }
        // A melody of no note at all would never issue a slot.
        if (*pp_Inst->p_hm_MelPtr >> WORD_OF_TOP == HMEL_WORD_END) return EndMelody(pp_Inst);
        continue;
      }
      return EndMelody(pp_Inst);
    }
    if (vl_Top == HMEL_WORD_REPEAT) {
      const u8 vl_Count = static_cast<u8>(w >> 16);
      const u16 vl_Back = static_cast<u16>(w);
      // The distance counts back from the repeat word itself, so 3 means the third word before it.
      // 0 means the start, and a target before the start is moved up to it.
      const u32* pl_Target = vl_Back == 0 ? pp_Inst->p_hm_MelStart : pp_Inst->p_hm_MelPtr - vl_Back;
      if (pl_Target < pp_Inst->p_hm_MelStart) pl_Target = pp_Inst->p_hm_MelStart;
      if (vl_Count == HMEL_REPEAT_FOREVER) {
        // Without a duration nothing else would end an endless toolkit melody, so it stops here
        // after one pass.
        if (pp_Inst->v_hm_StkMelody && pp_Inst->v_hm_STKDurationIsDefault) {
          hmel1_2MelodyInitialization(pp_Inst);
          hmel1_8StopMelody(pp_Inst, 0);
          return;
        }
        pp_Inst->p_hm_MelPtr = pl_Target;
        // Each endless lap is one volume step, so a crescendo rises with the laps and not with
        // time.
        hmel1_4IncreaseVolume(pp_Inst);
        continue;
      }
      // Count 2 jumps back with 1 left, then with 0 left, then goes on, so the passage sounds
      // three times. Flag and counter exist once per instance, so counted repeats cannot be
      // nested.
      if (!pp_Inst->v_hm_CurrentRep) {
        if (vl_Count == 0) {
          ++pp_Inst->p_hm_MelPtr;
          continue;
        }
        pp_Inst->v_hm_CurrentRep = true;
        pp_Inst->v_hm_RepetitionNumber = static_cast<u8>(vl_Count - 1);
        pp_Inst->p_hm_MelPtr = pl_Target;
      } else if (pp_Inst->v_hm_RepetitionNumber != 0) {
        --pp_Inst->v_hm_RepetitionNumber;
        pp_Inst->p_hm_MelPtr = pl_Target;
      } else {
        pp_Inst->v_hm_CurrentRep = false;
        ++pp_Inst->p_hm_MelPtr;
      }
      continue;
    }
    // Moved on before the word is carried out, as the next call must begin with the word after it.
    ++pp_Inst->p_hm_MelPtr;
    const t_Step vl_Step = vl_Top == HMEL_WORD_STOP ? STEP_STOP : vl_Top == HMEL_WORD_REST ? STEP_REST : STEP_NOTE;
    if (vl_Step == STEP_NOTE) v_hm_CurrentNote = static_cast<u8>(w >> 16);
    if (!OrganActivation(pp_Inst, vl_Step, w)) return;
  }
}

u32 hmel1_GetToneLevel(u8 vp_Organ) {
  const t_bai_AudioParams& a = s_bai_AudioParams;
  switch (vp_Organ) {
    case 2: return Gain(a.a_bai_DTMF_normal);
    case 5: return Gain(a.a_bai_DTMF_headset);
    case 13: return Gain(a.a_bai_DTMF_carkit);
    case 14: return Gain(a.a_bai_DTMF_earcarkit);
    case 15: return Gain(a.a_bai_DTMF_loudspk);
    // Organs not listed take gain 1.
    default: return Gain(1);
  }
}

void hmel1_31CtrlSetTones(u16 vp_Note, t_hmel_melo* pp_Inst) {
  t_mel_notes_buf& s = Slot();
  // Notes count from 1, so note 1 uses row 0 of the table. For note 0 or above 199 the amplitudes
  // cleared by OrganActivation stay at 0.
  if (vp_Note == 0 || vp_Note > HMEL_NB_NOTES) return;  // silent slot
  const u8 vl_Id = pp_Inst->v_hm_CurrentMelody;
  const u8 vl_Organ = v_hau_CurrentOrgan;
  u32 vl_Level;
  if (vl_Id == HMEL_ID_IMELODY) {
    vl_Level = (vl_Organ == 2 || vl_Organ == 13 || vl_Organ == 14) ? Gain(21)
               : vl_Organ == 5                                       ? Gain(5)
                                                                     : hmel1_GetToneLevel(vl_Organ);
  } else {
    vl_Level = hmel1_GetToneLevel(vl_Organ);
  }
  // In a call, or while speech recognition listens on the loudspeaker.
  const bool vl_CallLevels = v_mel_call_state || (vl_Organ == 15 && hau_SpeechRecognitionDownlink());
  // From here on a later match replaces an earlier level, so the order of these tests matters: id
  // 82 first gets 592, then 848.
  if (vl_CallLevels) {
    if (vl_Id >= 65 && vl_Id <= 85) vl_Level = 592;
    if (vl_Id == 82 || vl_Id == 83) vl_Level = 848;
    if (vl_Id == 74) vl_Level = 1280;
    if (vl_Id == 64 || vl_Id == 84) vl_Level = 4096;
    if (vl_Id == HMEL_ID_RINGING_TONE) {
      const u8 vl_Loud = s_bai_AudioParams.a_bai_DTMF_loudspk;
      // Loudspeaker settings 0 to 3 use gains 20 to 23; higher ones use gain 2.
      vl_Level = vl_Organ == 15  ? (vl_Loud < 4 ? Gain(20u + vl_Loud) : Gain(2))
                 : vl_Organ == 2 ? Gain(11)
                 : vl_Organ == 5 ? Gain(6)
                                 : hmel1_GetToneLevel(vl_Organ);
    }
    if ((vl_Id >= 86 && vl_Id <= 97) || vl_Id == 56 || vl_Id == 80) vl_Level = Gain(2);
  }
  if (!v_mel_call_state && vl_Id == 60) vl_Level = 592;
  if (vl_Id == 74 || vl_Id == 75) vl_Level = vl_Organ == 5 ? Gain(12) : Gain(2);
  if (IsRingMelody(vl_Id)) {
    // The low four bits carry the level, so 34 sounds like 2 and 19 like 3. This comes last and
    // replaces the organ and call levels for ring melodies.
    switch (pp_Inst->v_hm_volume & 0x0F) {
      case 2: vl_Level = 2906; break;
      case 3: vl_Level = 7301; break;
      default: vl_Level = 919; break;
    }
  }
  const t_hmel_NotesAudioDescription& n = a_hmel_NotesAudioDescription[vp_Note - 1];
  const s16 c[3] = {n.v_hmel_CoefOfCosinus1, n.v_hmel_CoefOfCosinus2, n.v_hmel_CoefOfCosinus3};
  const s16 si[3] = {n.v_hmel_CoefOfSinus1, n.v_hmel_CoefOfSinus2, n.v_hmel_CoefOfSinus3};
  const u8 r[3] = {n.v_hmel_Ratio1, n.v_hmel_Ratio2, n.v_hmel_Ratio3};
  u16* const ampl[3] = {&s.ampl_1, &s.ampl_2, &s.ampl_3};
  u16* const cs[3] = {&s.cos_omega_1, &s.cos_omega_2, &s.cos_omega_3};
  u16* const sn[3] = {&s.sin_omega_1, &s.sin_omega_2, &s.sin_omega_3};
  // The ratio is a percentage of the level: level 592 with ratio 40 gives 236. A partial without a
  // sine or cosine is muted, and volume 0 mutes all three.
  for (u32 k = 0; k < 3; ++k) {
    *cs[k] = static_cast<u16>(c[k]);
    *sn[k] = static_cast<u16>(si[k]);
    *ampl[k] = (c[k] == 0 || si[k] == 0 || pp_Inst->v_hm_volume == 0)
                   ? u16{0}
                   : static_cast<u16>(vl_Level * r[k] / 100u);
  }
}

void hmel1_4IncreaseVolume(t_hmel_melo* pp_Inst) {
  u16 v = pp_Inst->v_hm_volume;
  // Level 5 is replaced by the ring volume of the settings, which may itself be 4 and begin a
  // crescendo.
  if (v == 5) v = hmel_RingVolume();
  const bool vl_Tone = pp_Inst->v_hm_DedicatedOrgan == HMEL_ORGAN_TONE;
  if (pp_Inst->v_hm_crescendo) {
    if (vl_Tone && v < 3) ++v;
  } else if (v == 4) {
    // Level 4 is no loudness but the request for a crescendo: it begins at 1 and, on the tone,
    // rises to 3 and stays there.
    pp_Inst->v_hm_crescendo = true;
    v = 1;
  } else if ((v == 2 || v == 3) && vl_Tone && IsRingMelody(pp_Inst->v_hm_CurrentMelody)) {
    // 34 and 19 keep 2 and 3 in their low four bits. Being neither 2 nor 3, they keep the next
    // laps from starting the timer again before SemVolumeStep has put the plain value back.
    v = v == 2 ? 34 : 19;
    hmel_StartTimer(HMEL_INSTANCE_TONE, HMEL_VOLUME_STEP_TIM, HMEL_VOLUME_STEP_TICKS);
  }
  pp_Inst->v_hm_volume = v;
}

void hmel1_7StartMelody(t_hmel_melo* pp_Inst, u8 vp_Id, u8 vp_Level) {
  const u32* pl_Words = a_hmel_MelodyDescriber[vp_Id].p_hmel_MelodyPointer;
  if (vp_Id == 1) {
    if (const u32* pl_User = UserRingMelody()) {
      // Stored in the table as well, so that a resume request under this id finds the same words.
      a_hmel_MelodyDescriber[HMEL_ID_USER_RING].p_hmel_MelodyPointer = pl_User;
      pl_Words = pl_User;
      vp_Id = HMEL_ID_USER_RING;
    }
  }
  if (vp_Id == HMEL_ID_USER) pl_Words = reinterpret_cast<const u32*>(pp_Inst->p_hm_EditBuff);
  pp_Inst->v_hm_CurrentMelody = vp_Id;
  pp_Inst->p_hm_MelPtr = pp_Inst->p_hm_MelStart = pl_Words;
  pp_Inst->v_hm_EndMelody = false;
  pp_Inst->v_hm_CurrentRep = false;
  pp_Inst->v_hm_volume = vp_Level;
  if (pp_Inst->v_hm_DedicatedOrgan == HMEL_ORGAN_VIBRATOR) {
    s_hm_MelodyInProgress |= HMEL_VIBRATOR;
    hmel1_3PlayMel(pp_Inst);
    return;
  }
  v_DSP_Melody_ID = vp_Id;
  // The ring restarts as empty before hmel1_3PlayMel, which then fills it from slot 0 and sets the
  // start.
  v_mel_notes_buf_size = 0;
  v_mel_buffer_empty = 1;
  if (vp_Id < 36 || vp_Id == 50) {
    ChangeOrgan(HAU_ORGAN_HANDSFREE);
    v_mel_HandsfreeOnOff = 1;
  } else if (v_mel_HandsfreeOnOff) {
    ChangeOrgan(HAU_ORGAN_DEFAULT);
    v_mel_HandsfreeOnOff = 0;
  }
  hmel1_3PlayMel(pp_Inst);
  if (vp_Id == HMEL_ID_CALL_WAITING) {
    hmel_StartTimer(HMEL_INSTANCE_TONE, HMEL_CALL_WAITING_TIM, HMEL_CALL_WAITING_TICKS);
    v_hm_waitingtone_start = 1;
  }
  // Comes after hmel1_3PlayMel, so the ring is filled before a session opens on it. With a session
  // already open only its volume changes, and the new start waits in p_hm_KissMelody.
  if (!(s_hm_MelodyInProgress & HMEL_AUDIO_ON)) {
    AudioActivation(pp_Inst);
  } else {
    SetSessionVolume(hmel1_43VolumeLevel(vp_Id, vp_Level));
  }
}

void hmel1_8StopMelody(t_hmel_melo* pp_Inst, u8 vp_StopType) {
  const bool vl_Tone = pp_Inst->v_hm_Instance == HMEL_INSTANCE_TONE;
  // Kept now, because the end treatment may set the current melody to 0 before the last test
  // below.
  const u8 vl_Id = pp_Inst->v_hm_CurrentMelody;
  if (vp_StopType == 1 && vl_Tone) v_mel_audio_infinit_stop = 0;
  if (vl_Id == HMEL_ID_CONNECTED) v_mel_connection_played = 0;
  if (vl_Tone) v_DSP_Melody_ID = 0;
  hmel1_2MelodyInitialization(pp_Inst);
  // A type 1 stop also drops the waiting requests and the call waiting timer, so nothing follows.
  // A type 0 stop leaves them, and the next request plays.
  if (vp_StopType == 1) {
    hmel_EmptyQueue(&pp_Inst->p_hm_FiniteMelodyQueue);
    hmel_EmptyQueue(&pp_Inst->p_hm_InfiniteMelodyQueue);
    hmel_StopTimer(HMEL_INSTANCE_TONE, HMEL_CALL_WAITING_TIM);
    v_hm_waitingtone_start = 0;
  }
  if (vl_Id != 0) {
    pp_Inst->v_hm_EndMelody = true;
    if (pp_Inst->v_hm_DedicatedOrgan == HMEL_ORGAN_VIBRATOR) {
      OrganActivation(pp_Inst, STEP_STOP, 0);
    } else if (v_dsp_ToneActive) {
      DSP9_1CtrlStopTone();
    } else {
      // No tone sounds (not started yet): no end will come from the DSP.
      p_hm_KissMelody = nullptr;
      hmel1_38MelodyEndingTreatment(pp_Inst, HMEL_END_TONE);
    }
    // The melody is still current when its end is yet to come from the DSP, and the flag marks
    // that wait.
    if (vp_StopType == 1 && vl_Tone && pp_Inst->v_hm_CurrentMelody != 0) v_mel_audio_infinit_stop = 1;
  }
  if (vl_Id == HMEL_ID_IMELODY) {
    rtk_SendMsg(hmel_Identity(pp_Inst->v_hm_Instance), rtk_MakeIdentity(0, PROCESS_MMSMEDIA),
                MOBI_MEL_MELODY_ENDING_IND);
  }
}

void hmel1_32StartTone() {
  DSP9_0CtrlStartTone(HMEL_NB_SLOTS, &s_mel_notes_buf[0].ampl_input);
  // While this bit is set, hmel1_11SendMelodyParameters holds back a further start.
  s_hm_MelodyInProgress |= HMEL_KISS;
}

void hmel_SessionTone(u8 vp_Code, u16* pp_Notes) {
  // Code 0 is the session's close: the tone, if it sounds, ends by the
  // melody's own stop; nothing is started.
  if (vp_Code != 0) DSP9_0CtrlStartTone(vp_Code, pp_Notes);
}

void hmel1_11SendMelodyParameters() {
  void (*pl_Function)() = p_hm_KissMelody;
  if (pl_Function == nullptr) return;
  // The start stays pending until the end treatment clears HMEL_KISS, so a new tone does not begin
  // over the old one.
  if (pl_Function == hmel1_32StartTone && (s_hm_MelodyInProgress & HMEL_KISS)) return;
  // Cleared before the call, so one pending start runs once.
  p_hm_KissMelody = nullptr;
  pl_Function();
}

void hmel1_34AckNotePlayed(t_hmel_melo* pp_Inst) {
  // A late report after the end must not read words that may already be released.
  if (pp_Inst == nullptr || pp_Inst->v_hm_CurrentMelody == 0 || pp_Inst->v_hm_EndMelody) return;
  hmel1_3PlayMel(pp_Inst);
}

void hmel1_38MelodyEndingTreatment(t_hmel_melo* pp_Inst, u8 vp_Reason) {
  if (pp_Inst == nullptr) return;
  bool vl_SendNext = false;
  switch (vp_Reason) {
    case HMEL_END_TONE: {
      if (v_mel_EndingtreatTimerstart) {
        // The flag says the guard was started, so a timer no longer running means it ran out
        // before the end arrived.
        if (!hmel_TimerRunning(HMEL_INSTANCE_TONE, HMEL_ENDING_GUARD_TIM)) hmel_ReportL2(HMEL_GD_GUARD_EXPIRED);
        hmel_StopTimer(HMEL_INSTANCE_TONE, HMEL_ENDING_GUARD_TIM);
        v_mel_EndingtreatTimerstart = 0;
      }
      // With no current melody the session is closed, but no waiting request is sent on.
      if (v_din_TATInProgress() || pp_Inst->v_hm_CurrentMelody == 0) {
        SendToHau(MOBI_HAU_CLOSE_REQ, t_MOBI_HAU_CLOSE_REQ{{}, HAU_MELODY});
        s_hm_MelodyInProgress &= static_cast<u8>(~HMEL_KISS);
        break;
      }
      // Read before the flag is cleared below, as the sleep bit depends on it.
      const bool vl_StopUnderWay = v_mel_audio_infinit_stop != 0;
      hmel_StopTimer(HMEL_INSTANCE_TONE, HMEL_VOLUME_STEP_TIM);
      s_hm_MelodyInProgress &= static_cast<u8>(~HMEL_KISS);
      v_mel_audio_infinit_stop = 0;
      // A pending start means a new melody has already filled the ring, so the session, the organ
      // and the current melody are left to it.
      if (p_hm_KissMelody != hmel1_32StartTone) {
        if (!vl_StopUnderWay) ClearSleepVeto();
        SendToHau(MOBI_HAU_CLOSE_REQ, t_MOBI_HAU_CLOSE_REQ{{}, HAU_MELODY});
        if (v_mel_HandsfreeOnOff) {
          ChangeOrgan(HAU_ORGAN_DEFAULT);
          v_mel_HandsfreeOnOff = 0;
        }
        s_hm_MelodyInProgress &= static_cast<u8>(~(HMEL_AUDIO_ON | HMEL_DTMF_MELODY_TYPE));
        pp_Inst->v_hm_CurrentMelody = 0;
      }
      vl_SendNext = true;
      break;
    }
    case HMEL_END_VIBRATOR:
      pp_Inst->v_hm_CurrentMelody = 0;
      s_hm_MelodyInProgress &= static_cast<u8>(~HMEL_VIBRATOR);
      vl_SendNext = true;
      break;
    default: hmel_ReportL2(HMEL_GD_END_REASON); break;
  }
  // Still set only if hmel1_2MelodyInitialization has not confirmed this melody; clearing it keeps
  // the confirmation to one.
  if (pp_Inst->v_hm_StkMelody) {
    rtk_SendMsg(hmel_Identity(pp_Inst->v_hm_Instance), rtk_MakeIdentity(0, PROCESS_MMI), MOBI_MEL_MELODY_CNF);
    pp_Inst->v_hm_StkMelody = false;
  }
  if (pp_Inst->v_hm_Instance == HMEL_INSTANCE_TONE) {
    // Must be tested before the id is cleared on the next line. A melody that hmel1_8StopMelody
    // ended has its id cleared there already.
    if (v_DSP_Melody_ID == HMEL_ID_CONNECTED) v_mel_connection_played = 0;
    v_DSP_Melody_ID = 0;
  }
  // Last: the next request may be taken at once.
  if (vl_SendNext) hmel_SendNextWaiting(pp_Inst);
}
