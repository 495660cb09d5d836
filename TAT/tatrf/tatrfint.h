// Shared by the RF family's command and frame sides; not for other modules.
#pragma once

#include "dsptat.h"
#include "rtkgener.h"

t_dsp_TatRadioProgramming* tatrf_SaveBlock();
void tatrf_AllocateAccumulators();
void tatrf_ReleaseAccumulators();
void tatrf_StartOffsetFrames(u8 vp_Frames);
// Gives each measured slot its last report kind.
void tatrf_MarkLastReports();
// Ends a power measurement: flags cleared, measured slots back to no report.
void tatrf_EndMeasurement();
void tatrf_ClearExpected();
void tatrf_InstallHopping(bool vp_On);
bool tatrf_HoppingInstalled();
void tatrf_NoSlotRoutine(u16 vp_SlotDefinition, u8 vp_Slot);
// Moves a transmitting slot's level one code in vp_Step's direction.
void tatrf_StepLevel(t_dsp_TatTypeRadioResource& pp_Slot, s8 vp_Step);
// The transmitting slot's level and band (false for other types).
bool tatrf_TxLevelBand(const t_dsp_TatTypeRadioResource& pp_Slot, u8* pp_Level, u8* pp_Band);
void tatrf_ResetCommands();
