// The messaging applications until they are built: the counters and the
// protocol trace filter, off; no link to the master carries trace texts.
#include "mms.h"

u16 gv_NbMMSVoice, gv_NbMMSImage, gv_NbMelody;
bool gv_ProtoSysTraOn;
u8 a_Mms_ProcessFilter[MMS_PROCESS_FILTER];
u8 gv_ProcessFilterSize;

u8 mmsnet3_6UtilGetTransportProtocol() { return 0; }

void mms18_208S2M_Trace(u16, const char*) {}

u8 gv_MmsMsgStatus, gv_MmsDisplayStatus;
u16 gv_MmsScrollPosition, gv_MmsScrollPageSize, gv_MmsScrollViewSize, gv_NumSlide, gv_TotalSlide;
void mms3_104CallMmsctrDalPostMsg(u8) {}

// No picture decoder yet: every conversion fails.
s32 mmsdal1_17ConvertImageToLcd(const u8*, u8*, u16, u8, u32, u16*, u16*, u16*, u8, u8) { return -1; }
