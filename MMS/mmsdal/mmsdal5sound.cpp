// The engine's melodies handed to the MMS media process, and the one
// "not supported" indication of a confirmed play.
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmsmedia.h"

// Plays and stops melodies by sending requests to the media process, so a call returns before the
// sound is done. Playing sets the shared flag, and a cancel sends its stop request only while the
// flag is set, then clears it.
bool gv_MmsMelodyIsPlaying;

namespace {
u8 s_MelodyId = 1;
}  // namespace

u8 DeviceMMSPlayMelody(Q7_E_OBJECT_TYPE aeType, const MByte* apData, MDword adwSize, EVT_HANDLE ahEvt) {
  gv_MmsMelodyIsPlaying = true;
  u16 vl_Format = aeType;
  // The format found in the data replaces the declared one only for the four types tested here;
  // other types keep the declared format.
  const u16 vl_Found = mmsmedia3_CheckSoundFormat(apData, adwSize);
  if (vl_Found != aeType && (aeType == EMtEmsMelody || aeType == EMtMimeAmr || aeType == EMtMimeMidi ||
                             aeType == EMtSMAF))
    vl_Format = vl_Found;
  // Clearing gv_MmsPlayMessageConfirmed limits this to one indication per confirmation. The play
  // request below is sent all the same.
  if (vl_Format != EMtMimeMidi && gv_MmsPlayMessageConfirmed != 0) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), MAPI_MMSDAL_NOTSUPPORT_SOUNDFILE_IND,
                t_mms_notsupport_soundfile_ind{});
    gv_MmsPlayMessageConfirmed = 0;
  }
  const u8 vl_Id = s_MelodyId;
  // Ids run from 1 to 255 and then start again at 1, so 0 is not handed out.
  s_MelodyId = static_cast<u8>(s_MelodyId == 255 ? 1 : s_MelodyId + 1);
  t_mmsmedia_play_melody_req sl_Req{};
  sl_Req.v_DataLength = adwSize;
  sl_Req.p_MelodyData = apData;
  sl_Req.v_MelodyFormat = vl_Format;
  sl_Req.p_EvtHandle = ahEvt;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSMEDIA), MMSMEDIA_PLAY_MELODY_REQ, sl_Req);
  return vl_Id;
}

void DeviceMMSCancelMelody(u8) {
  if (!gv_MmsMelodyIsPlaying) return;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSMEDIA), MMSMEDIA_STOP_MELODY_REQ,
              t_mmsmedia_stop_melody_req{});
  gv_MmsMelodyIsPlaying = false;
}

MBool DeviceStopMelody() { return MFalse; }
