// The functions of the messaging applications whose Parts are not built
// yet: the counters and the protocol trace filter, off.
#include "mms.h"
#include "mmsreply.h"

u16 gv_NbMMSVoice, gv_NbMMSImage, gv_NbMelody;
bool gv_ProtoSysTraOn;
u8 a_Mms_ProcessFilter[MMS_PROCESS_FILTER];
u8 gv_ProcessFilterSize;

// The status is kept; no transaction table and no index backup yet.
u16 gv_MmsApiErrStatus;
u8 gv_MmsOutOfMemory;
void mms3_117SetMmsApiErrStatus(u16 vp_Status) {
  gv_MmsApiErrStatus = vp_Status;
  if (vp_Status == 1) {
    gv_MmsOutOfMemory = 1;
    mms3_212SetOutOfMemoryOccur();
  }
}

u8 gv_MmsMsgStatus, gv_MmsDisplayStatus;
u16 gv_MmsScrollPosition, gv_MmsScrollPageSize, gv_MmsScrollViewSize, gv_NumSlide, gv_TotalSlide;

// What the session scheduler reads: the box shown and its redraw flag.
u8 gv_MmsMsgBoxLocation, gv_MsgboxRealTimeUpdate;
u16 gv_SlaveError;
// No browser, no index rebuild and no switch-off sequence yet.
u8 gv_BrowserActivated, gv_MemoryRecovered, gv_MmsIsPowerOff;
// No voice recorder yet: nothing sets its low-battery mark.
u8 gv_voice_lowbat_check;

