// Messaging applications: the counters of voice clips, MMS pictures and
// melodies, cleared by the file helpers when their directory is empty.
#pragma once

#include "rtkgener.h"

extern u16 gv_NbMMSVoice, gv_NbMMSImage, gv_NbMelody;

// Protocol trace filter of the trace process: switch and process list.
enum : u8 { MMS_PROCESS_FILTER = 23 };
extern bool gv_ProtoSysTraOn;
extern u8 a_Mms_ProcessFilter[MMS_PROCESS_FILTER];
extern u8 gv_ProcessFilterSize;

// 0 when MMS uses the WAP stack, else HTTP through the MMS network process.
u8 mmsnet3_6UtilGetTransportProtocol();

// A trace text of vp_Length bytes to the master processor.
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text);
