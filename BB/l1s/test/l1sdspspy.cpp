// The traced DSP calls of the synchronous part's orders, recorded by name
// with the fields that decide them (the builders have tests of their own).
#include "l1t.h"

namespace {
void Record(const char* pp_Name, s32 vp_Arg1 = 0, s32 vp_Arg2 = 0) { l1t_RecordPending(pp_Name, vp_Arg1, vp_Arg2); }
}  // namespace

void dsp2_0CtrlStopSearchFch(t_dsp_RxParam* p) { Record("dsp2_0CtrlStopSearchFch", p->Start, p->Freq); }
void dsp6_0CtrlStartTch(t_dsp_StartTch* p) { Record("dsp6_0CtrlStartTch", p->TestMode, p->TchType); }
void dsp6_1CtrlStopTch(t_dsp_StopTch* p) { Record("dsp6_1CtrlStopTch", p->TchType, p->SaveConfig); }
void dsp6_2CtrlChangeChannelMode(t_dsp_StartTch* p) { Record("dsp6_2CtrlChangeChannelMode", p->TchType, p->TchMode); }
void dsp6_7CtrlStopPDTCH(u8 vp_pdtch_type) { Record("dsp6_7CtrlStopPDTCH", vp_pdtch_type); }
void dsp7_1CtrlUseDtx(bool vp_UseDtx) { Record("dsp7_1CtrlUseDtx", vp_UseDtx); }
void dsp7_2CtrlSetTxPower(t_dsp_CtrlSetPower* p) { Record("dsp7_2CtrlSetTxPower", p->PwrInd[0], p->FreqBand); }
void dsp7_3CtrlAdjustToi(s16 vp_Delta) { Record("dsp7_3CtrlAdjustToi", vp_Delta); }
void dsp7_8CtrlCipherInit(t_dsp_CipherInit* p) { Record("dsp7_8CtrlCipherInit", p->CipheringFlag, p->T1); }
void dsp7_4CtrlAdjustFoi(t_dsp_CtrlAdjustFoi* p) { Record("dsp7_4CtrlAdjustFoi", p->Foi, p->FreqBand); }
