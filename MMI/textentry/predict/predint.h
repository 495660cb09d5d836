// Inside the predictive-text editor side.
#pragma once

#include "rtkgener.h"

struct st_edp_EditorDef;
// Characters the editor's field was allocated for.
u32 edp4_AllocLength(const st_edp_EditorDef* pp_Ed);
// Characters still fitting a SIM name field of vp_MaxBytes bytes (the text
// is vp_Bytes bytes of 16-bit characters).
s16 edp4_RemainSimLength(const u16* pp_Text, u16 vp_Bytes, u16 vp_MaxBytes);
// The MMI strip's view of the Chinese state.
void edp4_RegisterStrip();
