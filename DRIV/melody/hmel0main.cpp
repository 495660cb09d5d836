// The melody process: its instances, the start and stop requests of the
// clients, the arbitration of requests per instance, the timers and the
// synthesiser requests that are built and ignored.
#include "din3gd.h"
#include "dsp.h"
#include "dpwdata.h"
#include "hau.h"
#include "hmel0int.h"
#include "hen0data.h"
#include "look.h"
#include "rtke.h"
#include "rtkpool.h"

// Decides which melody request plays now, which waits and which is dropped, for one tone instance
// and one vibrator instance run by the same handlers. Client calls filter a request by mode,
// level, organ and id, then post it as a message; SemMain receives it and Arbitrate starts it,
// queues it or stops what is playing. When a melody ends, hmel_SendNextWaiting posts a queued
// request back to the same instance, so it passes through Arbitrate again. hmel1_22InstanceMelody
// must run first, as it sets up the instances, the melody table, the note ring and the DSP
// callbacks.
t_hmel_MelodyDescription a_hmel_MelodyDescriber[HMEL_NB_MELODIES];
t_mel_notes_buf s_mel_notes_buf[HMEL_NB_SLOTS];
u8 v_mel_notes_buf_size;
u8 v_mel_buffer_empty;
t_hmel_melo a_hmel_Instances[HMEL_NB_INSTANCES];
u8 s_hm_MelodyInProgress;
t_hmel_melo* v_mel_buffer_audio;
// The tone start waiting for hmel1_11SendMelodyParameters, null when none waits. The end treatment
// also reads it, to tell whether a new melody has already filled the ring.
void (*p_hm_KissMelody)();
u8 v_DSP_Melody_ID;
u8 v_mel_connection_played;
// 1 while a type 1 stop of the tone instance still waits for its end treatment. Meanwhile
// StopCurrent sends no second stop and Arbitrate makes no resume request.
u8 v_mel_audio_infinit_stop;
u8 v_mel_HandsfreeOnOff;
// 1 from the end slot of a tone melody until its end is treated, so the guard timer is not started
// twice.
u8 v_mel_EndingtreatTimerstart;
u8 v_hm_waitingtone_start;
u8* p_hm_UserMelClusterAddr;
u8 v_hm_CurrentNote;
u8 v_hm_LastStartPriority;
u8 v_MelodyVolume_save_for_loud;

namespace {

// A finite request that meets a finite melody waits with 2, preempts with 3 and is dropped with
// other values. Values 4 to 134 are turned to SynthesiserPath before a melody request is built.
enum : u8 { PRIORITY_WAIT = 2, PRIORITY_PREEMPT = 3, PRIORITY_SYNTH_FIRST = 4, PRIORITY_SYNTH_LAST = 134 };
enum : u8 { HEADSET_ORGAN = 5, EAR_ORGAN = 14, LOOK_FLAG_NO_FIXED_MELODY = 0x04 };
enum : u8 { SYNTH_START = 0, SYNTH_STOP = 1, SYNTH_VOLUME = 2, SYNTH_VIBRATOR_ON = 3, SYNTH_VIBRATOR_OFF = 4 };

const t_ProcessIdentity k_Client = rtk_MakeIdentity(0, PROCESS_MMI);

template <typename T>
const T* Body(const t_RtkObject* pp_Object) {
  return reinterpret_cast<const T*>(pp_Object->u_ReceivedObj.p_MessageAddress);
}

// The handlers serve both instances, so they ask the kernel which one is running. A number outside
// the array falls back to instance 0.
t_hmel_melo* RunningInstance() {
  u8 vl_Instance = 0;
  Rtk05_7GetProcessInstance(PROCESS_MEL, &vl_Instance);
  return &a_hmel_Instances[vl_Instance < HMEL_NB_INSTANCES ? vl_Instance : 0];
}

void InitInstance(u8 vp_Instance) {
  t_hmel_melo& m = a_hmel_Instances[vp_Instance];
  // The whole record is wiped here, so the queues and the fields that are not zero at rest must be
  // set after this line.
  m = t_hmel_melo{};
  m.v_hm_Instance = vp_Instance;
  m.v_hm_DedicatedOrgan = vp_Instance == HMEL_INSTANCE_TONE ? HMEL_ORGAN_TONE : HMEL_ORGAN_VIBRATOR;
  m.v_hm_STKDurationIsDefault = true;
  RtkInitQueue(&m.p_hm_FiniteMelodyQueue);
  RtkInitQueue(&m.p_hm_InfiniteMelodyQueue);
}

// The type a request plays with.
u8 RequestType(const t_hm_StartMelodyReq& r) {
  // The toolkit's mark wins over the id: a marked request counts as finite even if the table calls
  // its melody infinite.
  if (r.v_STKMark == 1) return HMEL_TYPE_FINITE;
  if (r.v_MelodyId == HMEL_ID_USER) return r.v_Type;
  return r.v_MelodyId < HMEL_NB_MELODIES ? a_hmel_MelodyDescriber[r.v_MelodyId].v_hmel_MelodyType : u8{HMEL_TYPE_FINITE};
}

// A copy of the request in a block of its own, to wait in a queue.
void Enqueue(t_RtkQueue* pp_Queue, const t_hm_StartMelodyReq& r) {
  auto* pl_Copy = rtk_NewMsg<t_hm_StartMelodyReq>();
  if (pl_Copy == nullptr) return;
  *pl_Copy = r;
  // SemMain checks this length when the copy comes back as a message. A resume request starts with
  // an empty header, and without this line it would be refused.
  pl_Copy->s_Header.v_Length = sizeof(t_hm_StartMelodyReq);
  RtkQueue(pp_Queue, pl_Copy);
}

// hmel1_36TreatMelodyRequest
void TreatMelodyRequest(t_hmel_melo* pp_Inst, const t_hm_StartMelodyReq& r) {
  pp_Inst->v_hm_StkMelody = r.v_STKMark == 1;
  pp_Inst->v_hm_STKDurationIsDefault = true;
  pp_Inst->v_hm_CurrentType = RequestType(r);
  pp_Inst->v_hm_Priority = r.v_Priority;
  // A marked request with duration 0 keeps the default flag, and hmel1_3PlayMel then ends it at
  // its first endless repeat.
  if (pp_Inst->v_hm_StkMelody && r.v_Duration != 0) {
    // For 1000 ms hmel_Ticks gives 1000000 / 4615 = 216, halved to 108, plus 1: 109 ticks. The
    // added 1 keeps a short duration from becoming 0 ticks.
    hmel_StartTimer(pp_Inst->v_hm_Instance, HMEL_STK_DURATION_TIM, hmel_Ticks(r.v_Duration));
    pp_Inst->v_hm_STKDurationIsDefault = false;
  }
  if (r.v_MelodyId == HMEL_ID_USER) {
    // The instance now owns the buffer, and hmel1_2MelodyInitialization releases it when the
    // melody ends or is stopped.
    pp_Inst->p_hm_EditBuff = r.p_EditBuffAddr;
    p_hm_UserMelClusterAddr = r.p_EditBuffAddr;
  }
}

void Take(t_hmel_melo* pp_Inst, const t_hm_StartMelodyReq& r) {
  // Must come before hmel1_7StartMelody, which reads a user melody's words from p_hm_EditBuff.
  TreatMelodyRequest(pp_Inst, r);
  if (pp_Inst->v_hm_Instance == HMEL_INSTANCE_TONE) v_mel_buffer_audio = pp_Inst;
  hmel1_7StartMelody(pp_Inst, r.v_MelodyId, r.v_VolumeLevel);
}

// The current melody stops on its organ (its end treatment follows).
void StopCurrent(t_hmel_melo* pp_Inst) {
  // The stop under way brings its own end treatment, so the DSP gets no second one.
  if (pp_Inst->v_hm_Instance == HMEL_INSTANCE_TONE && v_mel_audio_infinit_stop) return;
  hmel1_8StopMelody(pp_Inst, 0);
}

// hmel0_1SemMain for a start: per instance, what becomes of the request.
const t_OperationDescriptor* Arbitrate(t_hmel_melo* pp_Inst, const t_hm_StartMelodyReq& r) {
  if (pp_Inst->v_hm_CurrentMelody == 0) {
    Take(pp_Inst, r);
    return s_mel_ON;
  }
  const bool vl_Infinite = RequestType(r) == HMEL_TYPE_INFINITE && r.v_STKMark != 1;
  if (pp_Inst->v_hm_CurrentType != HMEL_TYPE_INFINITE) {
    if (vl_Infinite) {
      hmel_ReportL2(HMEL_GD_WAIT_INFINITE);
      // At most one infinite request waits: a newer one replaces it.
      hmel_EmptyQueue(&pp_Inst->p_hm_InfiniteMelodyQueue);
      Enqueue(&pp_Inst->p_hm_InfiniteMelodyQueue, r);
      return nullptr;
    }
    hmel_ReportL2(HMEL_GD_FINITE_REQUEST);
    if (r.v_Priority == PRIORITY_WAIT) {
      hmel_ReportL2(HMEL_GD_WAIT_FINITE);
      Enqueue(&pp_Inst->p_hm_FiniteMelodyQueue, r);
    } else if (r.v_Priority == PRIORITY_PREEMPT) {
      hmel_ReportL2(HMEL_GD_PRIORITY_3);
      hmel_ReportL2(HMEL_GD_PRIORITY_3_STOP);
      // The preempting request must be the next to play, so the finite requests that waited before
      // it are dropped. The infinite queue stays and gets its turn afterwards.
      hmel_EmptyQueue(&pp_Inst->p_hm_FiniteMelodyQueue, true);
      Enqueue(&pp_Inst->p_hm_FiniteMelodyQueue, r);
      StopCurrent(pp_Inst);
    }
    return nullptr;
  }
  if (vl_Infinite) {
    // If the DSP reports the old tone's end only after Take has filled the ring, the end treatment
    // finds the new start pending and keeps the audio session open.
    StopCurrent(pp_Inst);
    Take(pp_Inst, r);
    return s_mel_ON;
  }
  // An infinite melody that is already being stopped by a type 1 stop must not come back, so no
  // resume request is made for it.
  const bool vl_StopUnderWay = pp_Inst->v_hm_Instance == HMEL_INSTANCE_TONE && v_mel_audio_infinit_stop;
  if (!vl_StopUnderWay) {
    t_hm_StartMelodyReq sl_Resume{};
    sl_Resume.v_Command = HMEL_CMD_START;
    sl_Resume.v_MelodyId = pp_Inst->v_hm_CurrentMelody;
    // Level 4 makes hmel1_4IncreaseVolume begin the crescendo anew at 1; the bare step reached so
    // far would lose it.
    sl_Resume.v_VolumeLevel = pp_Inst->v_hm_crescendo ? 4 : static_cast<u8>(pp_Inst->v_hm_volume);
    sl_Resume.v_Priority = PRIORITY_WAIT;
    sl_Resume.v_Type = pp_Inst->v_hm_CurrentType;
    if (pp_Inst->v_hm_CurrentMelody == HMEL_ID_USER) {
      // The buffer moves to the resume request.
      sl_Resume.p_EditBuffAddr = pp_Inst->p_hm_EditBuff;
      // Cleared before StopCurrent below, or hmel1_2MelodyInitialization would release the buffer
      // that the resume request still needs.
      pp_Inst->p_hm_EditBuff = nullptr;
    }
    // hmel_SendNextWaiting reads the finite queue first, so the interrupting melody plays and the
    // infinite one comes back after it.
    Enqueue(&pp_Inst->p_hm_InfiniteMelodyQueue, sl_Resume);
  }
  if (r.v_Priority == PRIORITY_PREEMPT) hmel_EmptyQueue(&pp_Inst->p_hm_FiniteMelodyQueue, true);
  Enqueue(&pp_Inst->p_hm_FiniteMelodyQueue, r);
  if (!vl_StopUnderWay) StopCurrent(pp_Inst);
  return nullptr;
}

const t_OperationDescriptor* SemMain(t_RtkObject* pp_Object) {
  t_hmel_melo* pl_Inst = RunningInstance();
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The command byte follows the header, so a message must hold at least one byte more than the
  // header before it is read. The full length is checked again once the command is known.
  if (pl_Msg->v_Length < sizeof(t_MsgHeader) + 1) return nullptr;
  const u8 vl_Command = reinterpret_cast<const u8*>(pl_Msg)[sizeof(t_MsgHeader)];
  if (vl_Command == HMEL_CMD_STOP && pl_Msg->v_Length >= sizeof(t_hm_StopMelodyReq)) {
    hmel1_8StopMelody(pl_Inst, Body<t_hm_StopMelodyReq>(pp_Object)->v_StopType);
    return s_mel_INIT;
  }
  if (vl_Command != HMEL_CMD_START || pl_Msg->v_Length < sizeof(t_hm_StartMelodyReq)) return nullptr;
  const t_hm_StartMelodyReq& r = *Body<t_hm_StartMelodyReq>(pp_Object);
  // Arbitrate and hmel1_7StartMelody use the id as a table index without a further check.
  if (r.v_MelodyId >= HMEL_NB_MELODIES) return nullptr;
  return Arbitrate(pl_Inst, r);
}

const t_OperationDescriptor* SemTatMelody(t_RtkObject* pp_Object) {
  if (pp_Object->u_ReceivedObj.p_MessageAddress->v_Length < sizeof(t_hm_StartTatMelodyReq)) return nullptr;
  const t_hm_StartTatMelodyReq& r = *Body<t_hm_StartTatMelodyReq>(pp_Object);
  if (r.v_Command == HMEL_CMD_START) {
    hmel1_20SendStartMessageExt(r.v_MelodyId, r.v_VolumeLevel, r.v_Priority, 0, 0, 1, nullptr);
  } else if (r.v_Command == HMEL_CMD_STOP) {
    // The stop type sits where the start's level is.
    hmel1_21SendStopMessage(2, r.v_VolumeLevel);
    hmel1_21SendStopMessage(0, r.v_VolumeLevel);
  }
  return nullptr;
}

const t_OperationDescriptor* SemVibratorStep(t_RtkObject*) {
  t_hmel_melo* pl_Inst = RunningInstance();
  // The timer may still fire after the melody has ended, when its words may already be released,
  // hence both tests.
  if (pl_Inst->v_hm_CurrentMelody != 0 && !pl_Inst->v_hm_EndMelody) hmel1_3PlayMel(pl_Inst);
  return nullptr;
}

const t_OperationDescriptor* SemStkDuration(t_RtkObject*) {
  t_hmel_melo* pl_Inst = RunningInstance();
  // Set first, so that hmel1_2MelodyInitialization does not stop a timer that has run out. That
  // call also sends the toolkit's confirmation and clears its mark, so the stop below does not
  // confirm twice.
  pl_Inst->v_hm_STKDurationIsDefault = true;  // the timer has ended
  hmel1_2MelodyInitialization(pl_Inst);
  hmel1_8StopMelody(pl_Inst, 0);
  return s_mel_INIT;
}

const t_OperationDescriptor* SemVolumeStep(t_RtkObject*) {
  t_hmel_melo& m = a_hmel_Instances[HMEL_INSTANCE_TONE];
  // Drops the high bits that hmel1_4IncreaseVolume added: 34 becomes 2 and 19 becomes 3. The
  // session then gets 6 or 7, the same offset of 4 as in hmel1_43VolumeLevel.
  m.v_hm_volume &= 0x0F;
  rtk_SendMsg(hmel_Identity(HMEL_INSTANCE_TONE), rtk_MakeIdentity(0, PROCESS_HAU), HAU_SET_VOLUME_REQ,
              t_HAU_SET_VOLUME_REQ{{}, static_cast<u8>(m.v_hm_volume + 4), HAU_MELODY});
  return nullptr;
}

const t_OperationDescriptor* SemEndingGuard(t_RtkObject*) {
  // Cleared before the end treatment, which would otherwise look for the timer, find it no longer
  // running and report an expired guard.
  v_mel_EndingtreatTimerstart = 0;
  hmel1_38MelodyEndingTreatment(&a_hmel_Instances[HMEL_INSTANCE_TONE], HMEL_END_TONE);
  if (v_dsp_ToneActive) {
    DSP9_1CtrlStopTone();
    // The field holds other bits too, so it is read, changed and written with interrupts off.
    const u32 vl_Status = mc_rtk_save_disable_int();
    v_dpw_SleepBitField &= ~static_cast<u32>(DPW_MELODY_DSP_IN_PROGRESS);
    mc_rtk_restore_int(vl_Status);
  }
  return nullptr;
}

const t_OperationDescriptor* SemCallWaiting(t_RtkObject*) {
  v_hm_waitingtone_start = 0;
  // Starting this melody arms the same timer again in hmel1_7StartMelody, so the tone repeats
  // until a type 1 stop ends the timer.
  hmel1_20SendStartMessage(HMEL_ID_CALL_WAITING, 2, 2, 0, 0, 0);
  return nullptr;
}

const t_OperationDescriptor* SemCallState(t_RtkObject* pp_Object) {
  if (pp_Object->u_ReceivedObj.p_MessageAddress->v_Length >= sizeof(t_hen_EnvMelCallInd)) {
    v_mel_call_state = Body<t_hen_EnvMelCallInd>(pp_Object)->v_CallState;
  }
  return nullptr;
}

const t_OperationDescriptor* SemSynthVolume(t_RtkObject* pp_Object) {
  (void)pp_Object;
  // SynthesiserPath began the ring at MelodyLevel[1] and put the level really asked for aside in
  // this variable.
  MA3_set_volume(v_MelodyVolume_save_for_loud);
  return nullptr;
}

const t_OperationDescriptor* SemYmaCallback(t_RtkObject*) {
  if (Yma_FlagCheck() == 1) hmel1_51Yamaha_PlayEnd();
  return nullptr;
}

const t_OperationDescriptor* SemUnexpected(t_RtkObject*) {
  hmel_ReportL2(HMEL_GD_UNEXPECTED);
  return s_mel_INIT;
}

void SendSynth(u8 vp_Command, u8 vp_Id, u8 vp_Volume, u8 vp_PlayMode, u8 vp_Priority, u8* pp_Data) {
  rtk_SendMsg(k_Client, hmel_Identity(HMEL_INSTANCE_TONE), MOBI_MEL_MULTIPOLY_MELODY_REQ,
              t_hm_MultiPolyMelodyReq{{}, vp_Command, vp_Id, vp_Volume, vp_PlayMode, vp_Priority, pp_Data});
}

// Ear levels apply on organs 5 and 14, unless bit 0x80 of the priority is set.
bool EarVolume(u8 vp_Priority) {
  return !(vp_Priority & 0x80) && (v_hau_CurrentOrgan == HEADSET_ORGAN || v_hau_CurrentOrgan == EAR_ORGAN);
}

// Priorities 4 to 134: the synthesiser's request, built and sent.
void SynthesiserPath(u8 vp_Id, u8 vp_Level, u8 vp_Priority, u8 vp_PlayMode, u8* pp_Data) {
  // Keeps the index within 0 to 5 for the level tables; level 7, for example, uses entry 1.
  const u8 vl_Index = vp_Level % 6;
  // The flag works once: it is cleared, and the request changes the volume of what plays instead
  // of stopping and starting it.
  if (Flag_For_Yamaha_Play_Continue == 1) {
    Flag_For_Yamaha_Play_Continue = 0;
    SendSynth(SYNTH_VOLUME, vp_Id, MelodyLevel[vl_Index], vp_PlayMode, vp_Priority, nullptr);
    return;
  }
  SendSynth(SYNTH_STOP, vp_Id, 0, 0, vp_Priority, nullptr);
  // The lookup may also replace the play mode, which is passed by address, so it must come before
  // the start is sent.
  if (pp_Data == nullptr) pp_Data = const_cast<u8*>(hmel_SynthData(vp_Id, &vp_PlayMode));
  u8 vl_Volume = (vp_Id >= 123 && vp_Id <= 131) ? PowerMelodyLevel[vl_Index] : MelodyLevel[vl_Index];
  const bool vl_Ring = vp_Id <= 35 || vp_Id == 111 || vp_Id == 149;
  if (vl_Ring && gv_incomingMelody_Playing == 1 && FolderCloseId == 0) {
    gv_incomingMelody_Playing = 0;
    vl_Volume = MelodyLevel[1];
    v_MelodyVolume_save_for_loud = MelodyLevel[vl_Index];
    hmel_StartTimer(HMEL_INSTANCE_TONE, HMEL_SYNTH_VOLUME_TIM, HMEL_SYNTH_VOLUME_TICKS);
  }
  // Comes last on purpose: the ear level replaces the power level and the reduced ring level
  // chosen above.
  if (EarVolume(vp_Priority)) vl_Volume = EarMelodyVol[vl_Index];
  SendSynth(SYNTH_START, vp_Id, vl_Volume, vp_PlayMode, vp_Priority, pp_Data);
}

// Ids that hmel1_20SendStartMessageExt still lets past its quiet mode test.
bool QuietMelody(u8 vp_Id) {
  return (vp_Id >= 64 && vp_Id <= 67) || (vp_Id >= 73 && vp_Id <= 75) || (vp_Id >= 82 && vp_Id <= 84) ||
         vp_Id == 125 || vp_Id == 148;
}

// Both states use these same rows, so a message meets the same handler whether a melody plays or
// not. A new row added here reaches both tables.
#define ROWS                                                    \
  {{SemMain}, RTK_STATE_FROM_HANDLER, MOBI_MEL_MELODY_REQ},     \
      {{SemTatMelody}, nullptr, MOBI_MEL_TAT_MELODY_REQ},       \
      {{nullptr}, nullptr, MOBI_MEL_MULTIPOLY_MELODY_REQ},      \
      {{SemVibratorStep}, nullptr, HMEL_VIBRATOR_STEP_TIM},     \
      {{SemStkDuration}, RTK_STATE_FROM_HANDLER, HMEL_STK_DURATION_TIM}, \
      {{SemSynthVolume}, nullptr, HMEL_SYNTH_VOLUME_TIM},       \
      {{SemCallWaiting}, nullptr, HMEL_CALL_WAITING_TIM},       \
      {{SemVolumeStep}, nullptr, HMEL_VOLUME_STEP_TIM},         \
      {{SemCallState}, nullptr, ENV_MEL_CALL_STATE_IND},        \
      {{SemEndingGuard}, nullptr, HMEL_ENDING_GUARD_TIM},       \
      {{SemYmaCallback}, nullptr, MOBI_YMA_CBFUNC_IND},         \
      {{SemUnexpected}, RTK_STATE_FROM_HANDLER, RTK_OP_DEFAULT}

}  // namespace

const t_OperationDescriptor s_mel_INIT[] = {ROWS};
const t_OperationDescriptor s_mel_ON[] = {ROWS};
#undef ROWS

// ---------------------------------------------------------------- helpers

t_ProcessIdentity hmel_Identity(u8 vp_Instance) { return rtk_MakeIdentity(vp_Instance, PROCESS_MEL); }

void hmel_StartTimer(u8 vp_Instance, t_OperationType vp_Op, u32 vp_Ticks) {
  RtkStartTimer(rtk_TimerIdentity(vp_Instance, PROCESS_MEL, vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_MEL), vp_Ticks,
                RTK_TIMER_ONE_SHOT, 0);
}

void hmel_StopTimer(u8 vp_Instance, t_OperationType vp_Op) {
  RtkStopTimer(rtk_TimerIdentity(vp_Instance, PROCESS_MEL, vp_Op));
}

bool hmel_TimerRunning(u8 vp_Instance, t_OperationType vp_Op) {
  // A timer counts as running while its remaining value is not 0.
  return RtkTimerExtractValue(rtk_TimerIdentity(vp_Instance, PROCESS_MEL, vp_Op)) != 0;
}

void hmel_ReportL2(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

void hmel_EmptyQueue(t_RtkQueue* pp_Queue, bool vp_Report) {
  while (void* p = RtkDeQueue(pp_Queue)) {
    if (vp_Report) hmel_ReportL2(HMEL_GD_QUEUE_DROPPED);
    auto* r = static_cast<t_hm_StartMelodyReq*>(p);
    if (r->v_MelodyId == HMEL_ID_USER && r->p_EditBuffAddr != nullptr) {
      if (r->p_EditBuffAddr == p_hm_UserMelClusterAddr) {
        RtkReleaseMemory(r->p_EditBuffAddr);
        p_hm_UserMelClusterAddr = nullptr;
      } else {
        p_hm_UserMelClusterAddr = r->p_EditBuffAddr;
      }
    }
    RtkReleaseMemory(p);
  }
}

void hmel_SendNextWaiting(t_hmel_melo* pp_Inst) {
  // Finite requests go first, so an interrupted infinite melody resumes once no finite one waits.
  void* p = RtkDeQueue(&pp_Inst->p_hm_FiniteMelodyQueue);
  if (p == nullptr) p = RtkDeQueue(&pp_Inst->p_hm_InfiniteMelodyQueue);
  if (p == nullptr) return;
  const t_ProcessIdentity vl_Self = hmel_Identity(pp_Inst->v_hm_Instance);
  // The queued block itself is sent, not a copy. It is therefore released here only when the send
  // fails.
  if (Rtk05_2SendMsgToProcess(vl_Self, vl_Self, MOBI_MEL_MELODY_REQ, static_cast<t_MsgHeader*>(p)) != RTK_OK) {
    RtkReleaseMemory(p);
  }
}

// ---------------------------------------------------------------- interface

void hmel1_22InstanceMelody() {
  for (u8 i = 0; i < HMEL_NB_INSTANCES; ++i) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_MEL, &vl_Instance);
    if (vl_Instance < HMEL_NB_INSTANCES) InitInstance(vl_Instance);
  }
  // The table is copied to RAM because hmel1_7StartMelody rewrites the row of the user's ring
  // melody.
  for (u32 i = 0; i < HMEL_NB_MELODIES; ++i) a_hmel_MelodyDescriber[i] = a_hmel_MelodyDescriberInit[i];
  for (auto& s : s_mel_notes_buf) {
    // Later notes rewrite only the sine, cosine, amplitude and ack_tone fields, so the attack and
    // decay values set here stay in force.
    s = t_mel_notes_buf{};
    s.ampl_input = 16384, s.start_att = 8192, s.start_att_inc = 16384;
    s.decay_1 = s.decay_2 = s.decay_3 = 16384;
    s.ampl_1 = s.ampl_2 = s.ampl_3 = 8192;
  }
  // An end word in front makes the iMelody end at once if it is started before one has been
  // converted.
  a_hmel_BNX_IMELODY[0] = HMEL_END;
  v_mel_notes_buf_size = 0;
  v_mel_buffer_empty = 1;
  s_hm_MelodyInProgress = 0;
  v_mel_buffer_audio = &a_hmel_Instances[HMEL_INSTANCE_TONE];
  p_hm_KissMelody = nullptr;
  v_DSP_Melody_ID = v_mel_connection_played = v_mel_call_state = v_mel_audio_infinit_stop = 0;
  v_mel_HandsfreeOnOff = v_mel_EndingtreatTimerstart = v_hm_waitingtone_start = 0;
  p_hm_UserMelClusterAddr = nullptr;
  // The callbacks read v_mel_buffer_audio when they are called, so they reach the instance set
  // last by Take.
  s_dsp_Consumers.p_MelodyEnding = [] { hmel1_38MelodyEndingTreatment(v_mel_buffer_audio, HMEL_END_TONE); };
  s_dsp_Consumers.p_NotePlayed = [] { hmel1_34AckNotePlayed(v_mel_buffer_audio); };
}

void hmel1_20SendStartMessage(u8 vp_MelodId, u8 vp_Level, u8 vp_Priority, u8, u32 vp_Duration, u8 vp_STKMark) {
  hmel1_20SendStartMessageExt(vp_MelodId, vp_Level, vp_Priority, vp_Duration, vp_STKMark, 1, nullptr);
}

void hmel1_20SendStartMessage_chk(u8 vp_MelodId, u8 vp_Level, u8 vp_Priority, u32, u8) {
  if ((GetLookFlag() & LOOK_FLAG_SWITCH_OFF) && vp_MelodId != 124) return;
  const bool vl_Indicative = vp_MelodId >= 127 && vp_MelodId <= 130;
  // Ids 127 to 130 need the indicative tones setting, unless the toolkit is playing a tone.
  if (vl_Indicative && lk_Get_Indicative_Tones_State() == 0 && !lk_StkPlayToneActive()) return;
  hmel1_20SendStartMessage(vp_MelodId, vp_Level, vp_Priority, 0, 0, 0);
}

void hmel1_20SendStartMessageExt(u8 vp_MelodId, u8 vp_Level, u8 vp_Priority, u32 vp_Duration, u8 vp_STKMark,
                                 u8 v_PlayMode, u8* p_MelData) {
  const u8 id = vp_MelodId;
  if (mmi_quiet_mode_onoff == 1 && !QuietMelody(id)) return;
  if (v_hau_CurrentOrgan == HEADSET_ORGAN && (vp_Priority & 0x80) &&
      ((CheckInCallState() && id < 36) || (id >= 107 && id <= 111))) {
    // The warning has priority 2, without bit 0x80, so the inner call cannot enter this branch
    // again. The start asked for goes on after it.
    hmel1_20SendStartMessageExt(HMEL_ID_HEADSET_WARNING, 5, 2, 0, 0, 1, nullptr);
  }
  if (id == 125 || id == 126) return;
  if (id >= 112 && id <= 121 && (GetLookFlag() & LOOK_FLAG_NO_FIXED_MELODY)) return;
  // Kept for hmel1_SetMultiPolyMelodyVolume, which picks between ear and normal levels by the last
  // priority.
  v_hm_LastStartPriority = vp_Priority;
  if (vp_Priority >= PRIORITY_SYNTH_FIRST && vp_Priority <= PRIORITY_SYNTH_LAST) {
    SynthesiserPath(id, vp_Level, vp_Priority, v_PlayMode, p_MelData);
    return;
  }
  if (smafplaying2 && id != HMEL_ID_RINGING_TONE) return;
  if (id == 0 || vp_Level == 0) return;
  // Level 5 stands for the ring volume of the settings. When that is 0 the start is refused,
  // except for ids 64 to 99.
  if (vp_Level == 5 && hmel_RingVolume() == 0 && (id < 64 || id > 99)) return;
  // Ids past the melody table are refused as the out-of-range ones are.
  const u8 vl_Organ = hmel1_28GetMelodyOrgan(id);
  if (id >= HMEL_NB_MELODIES) return;
  // A user melody's words come from the caller; for other ids the table must hold a pointer, and a
  // null one refuses the start.
  const u32* pl_Words = id == HMEL_ID_USER ? reinterpret_cast<const u32*>(p_MelData)
                                           : a_hmel_MelodyDescriber[id].p_hmel_MelodyPointer;
  if (pl_Words == nullptr) return;
  u8 vl_Instance;
  if (vl_Organ == HMEL_ORGAN_TONE) {
    vl_Instance = HMEL_INSTANCE_TONE;
  } else if (vl_Organ == HMEL_ORGAN_VIBRATOR) {
    vl_Instance = HMEL_INSTANCE_VIBRATOR;
  } else {
    hmel_ReportL2(HMEL_GD_START_ORGAN);
    return;
  }
  t_hm_StartMelodyReq r{};
  r.v_Command = HMEL_CMD_START;
  r.v_MelodyId = id;
  r.v_VolumeLevel = vp_Level;
  r.v_Priority = vp_Priority;
  r.v_Duration = vp_Duration;
  r.v_STKMark = vp_STKMark;
  r.v_Type = a_hmel_MelodyDescriber[id].v_hmel_MelodyType;
  // The buffer goes over to the melody process, which frees it with RtkReleaseMemory, so it must
  // be a block that call accepts.
  r.p_EditBuffAddr = id == HMEL_ID_USER ? p_MelData : nullptr;
  rtk_SendMsg(k_Client, hmel_Identity(vl_Instance), MOBI_MEL_MELODY_REQ, r);
}

u8 hmel1_28GetMelodyOrgan(u8 vp_Id) {
  if (vp_Id == 0) return HMEL_ORGAN_NONE;
  if (vp_Id >= HMEL_NB_MELODIES) {
    hmel_ReportL2(HMEL_GD_ID);
    return HMEL_ORGAN_NULL;
  }
  return a_hmel_MelodyDescriber[vp_Id].v_hmel_DedicatedOrgan;
}

void hmel1_21SendStopMessage(u8 vp_MelodId, u8 vp_StopType) {
  // Types 2 and 3 go to the synthesiser path and leave both instances playing.
  if (vp_StopType == 2 || vp_StopType == 3) {
    rtk_SendMsg(k_Client, rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ,
                t_MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ{{}, 1, 0, 0, 0});
    SendSynth(SYNTH_STOP, vp_MelodId, 0, 0, 0, nullptr);
    return;
  }
  u8 vl_Instance;
  // Despite the parameter's name these are targets, not melody ids: 0 is the tone instance, 2 the
  // vibrator, and 1 is accepted without effect.
  switch (vp_MelodId) {
    case 0: vl_Instance = HMEL_INSTANCE_TONE; break;
    case 2: vl_Instance = HMEL_INSTANCE_VIBRATOR; break;
    case 1: return;
    default: hmel_ReportL2(HMEL_GD_STOP_TARGET); return;
  }
  rtk_SendMsg(k_Client, hmel_Identity(vl_Instance), MOBI_MEL_MELODY_REQ,
              t_hm_StopMelodyReq{{}, HMEL_CMD_STOP, vp_MelodId, vp_StopType});
}

void hmel1_SetMultiPolyMelodyVolume(u8 vp_Level) {
  const u8 vl_Index = vp_Level % 6;
  const u8 vl_Volume = EarVolume(v_hm_LastStartPriority) ? EarMelodyVol[vl_Index] : MelodyLevel[vl_Index];
  SendSynth(SYNTH_VOLUME, 0, vl_Volume, 0, v_hm_LastStartPriority, nullptr);
}

void hmel1_SetMultiPolyMelodyVibrator(u8 vp_On) {
  SendSynth(vp_On ? SYNTH_VIBRATOR_ON : SYNTH_VIBRATOR_OFF, 0, 0, 0, 0, nullptr);
}

void hmel1_51Yamaha_PlayEnd() {
  Yma_PlayEnd();
  smafplaying2 = 0;
  hmel_StopTimer(HMEL_INSTANCE_TONE, HMEL_SYNTH_VOLUME_TIM);
}

void MA3_set_volume(u8) {}
void Ma3_SpeakerOn() {}
void Ma3_SpeakerOff() {}
u8 Yma_FlagCheck() { return 0; }
void Yma_PlayEnd() {}
