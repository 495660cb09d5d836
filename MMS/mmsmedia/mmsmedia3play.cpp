// The MMS media process: format recognition, play, stop and the end of a
// melody told to the engine.
#include <cstring>

#include "dalrun.h"
#include "look.h"
#include "melody.h"
#include "mmsmedia0int.h"
#include "trace.h"

// Serves three messages, play, stop and the driver's melody ending, and sees that the engine
// learns when its sound is over. A play request stores the engine's handle and the format found in
// the data. A sound that starts keeps the handle until a stop or an ending message posts the
// termination event; one that does not start posts it at once. Stop goes by the stored format to
// choose the driver's stop request.
void* melTerminate_evtHandle;
u16 vl_CurrentMelodyFormat;

namespace {

enum : u8 { MIDI_FLAG = 1, MEL_STOP_ALL = 1, MEL_STOP_SYNTH = 3 };

// The end of the MMS sound told to the engine, once.
void EndOfMelody() {
  // After a sound started for the MMI the transmitter holds another process number, so nothing is
  // posted to the engine.
  if (vl_SoundTransmitter == PROCESS_MMSMEDIA && melTerminate_evtHandle != nullptr) {
    DVT_TracePostMessage(V3_EBNX_MelodyTermination, 0, 0, static_cast<EVT_HANDLE>(melTerminate_evtHandle), __LINE__,
                         __FILE__);
  }
  // Cleared even when nothing was posted, so a second stop or ending message finds no handle and
  // stays silent.
  melTerminate_evtHandle = nullptr;
}

const t_OperationDescriptor* PlayMMSMelody(t_RtkObject* pp_Object) {
  const auto* r = reinterpret_cast<const t_mmsmedia_play_melody_req*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // Stored before the data are examined, because EndOfMelody needs it for a sound that fails to
  // start.
  melTerminate_evtHandle = r->p_EvtHandle;
  vl_CurrentMelodyFormat = r->v_MelodyFormat;
  const u16 vl_Found = mmsmedia3_CheckSoundFormat(r->p_MelodyData, r->v_DataLength);
  bool vl_Known = true;
  // The data win over the announced format: AMR bytes announced as 11 make the current format 10.
  // Unrecognised data pass only when announced as iMelody and beginning with "MELODY".
  if (vl_Found != vl_CurrentMelodyFormat) {
    if (vl_Found != MMSMEDIA_FORMAT_UNKNOWN) {
      vl_CurrentMelodyFormat = vl_Found;
    } else if (!(vl_CurrentMelodyFormat == MMSMEDIA_FORMAT_IMELODY &&
                 mmsmedia3_StartsWith(r->p_MelodyData, r->v_DataLength, "MELODY"))) {
      vl_Known = false;
    }
  }
  bool vl_Started = false;
  if (!vl_Known) {
    tra1_3trace(PROCESS_MMSMEDIA, "mmsmedia: unknown sound format %u, not played", r->v_MelodyFormat);
  } else if (vl_CurrentMelodyFormat == MMSMEDIA_FORMAT_MIDI || vl_CurrentMelodyFormat == MMSMEDIA_FORMAT_MIDI2) {
    vl_Started = mmsmedia3_StartSmaf(PROCESS_MMSMEDIA, r->p_MelodyData, r->v_DataLength, MIDI_FLAG);
  }
  // A sound that does not start ends at once: the engine waits for its end.
  if (!vl_Started) {
    // mmsmedia3_StartSmaf is not called for other formats and returns early on null or very short
    // data, so the transmitter may still name another process; EndOfMelody would then post nothing
    // and the engine would go on waiting.
    vl_SoundTransmitter = PROCESS_MMSMEDIA;
    EndOfMelody();
  }
  return nullptr;
}

const t_OperationDescriptor* StopMMSMelody(t_RtkObject*) {
  switch (vl_CurrentMelodyFormat) {
    case MMSMEDIA_FORMAT_MIDI:
    case MMSMEDIA_FORMAT_MIDI2:
    case MMSMEDIA_FORMAT_SMAF:
      if (!mmi_quiet_mode_onoff) hmel1_21SendStopMessage(0, MEL_STOP_SYNTH);
      break;
    case MMSMEDIA_FORMAT_IMELODY:
      if (!mmi_quiet_mode_onoff) hmel1_21SendStopMessage(0, MEL_STOP_ALL);
      break;
    default:  // MP3 has nothing in the driver to stop
      break;
  }
  EndOfMelody();
  return nullptr;
}

const t_OperationDescriptor* ReceiveMMSMelodyInd(t_RtkObject*) {
  EndOfMelody();
  return nullptr;
}

}  // namespace

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
const t_OperationDescriptor a_mmsmedia_Idle[] = {
    ROW(MMSMEDIA_PLAY_MELODY_REQ, PlayMMSMelody),
    ROW(MMSMEDIA_STOP_MELODY_REQ, StopMMSMelody),
    ROW(MOBI_MEL_MELODY_ENDING_IND, ReceiveMMSMelodyInd),
    ROW(RTK_OP_DEFAULT, nullptr),
};

void mmsmedia0_0Init() {
  vl_SoundTransmitter = 0;
  melTerminate_evtHandle = nullptr;
  vl_CurrentMelodyFormat = MMSMEDIA_FORMAT_UNKNOWN;
  Sizeof_SMAP = Sizeof_MIDI = 0;
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MMSMEDIA, &vl_Instance);
}
