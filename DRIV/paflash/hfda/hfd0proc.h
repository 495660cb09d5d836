// Inside FMM: the services its handlers share, and the handlers that the
// state tables name.
#pragma once

#include "hfd0int.h"

extern const t_OperationDescriptor* v_FmmStateNormal;
extern const t_OperationDescriptor* v_FmmStateBusy;
extern bool v_hfd_WriteBehindRunning;

void* hfd_NewMessage(u16 vp_Length);
void hfd_Send(t_ProcessIdentity vp_To, t_OperationType vp_Op, void* pp_Msg);
void hfd_StartTimer(u16 vp_Operation, u32 vp_Ticks);
void hfd_StopTimer(u16 vp_Operation);
void hfd_RestartWriteBehind();
u8 hfd_TypeIndexOf(u8 vp_Sector);
void hfd_RecordJob(t_ProcessIdentity vp_Requester, u16 vp_Operation, u16 v_BlockName, u8 vp_Reply);
void hfd_EraseAndWatch(u32 vp_Old, u16 vp_Timer);
u8 hfd_CheckErase(u16 vp_Timer);
bool hfd_ValidateNewSector();
bool hfd_WriteRamImage(u16 vp_OldTimer, u16 vp_SpareTimer);
const t_OperationDescriptor* hfd_Flush();
const t_OperationDescriptor* hfd_Normal();

typedef const t_OperationDescriptor* t_hfd_Handler(t_RtkObject* pp_Object);
t_hfd_Handler hfd1_1InitStartMode, hfd1_2InitParam, hfd1_50SaveBlockNameRamFmm, hfd1_4SaveBlockName,
    hfd1_30ReadBlockNameInRamFmm, hfd1_3ReadBlockName, hfd1_5SaveBlockNameRam,
    hfd1_22TimerCleanUpEraseOldSavingSector, hfd1_19TimerCleanSectorWithSection, hfd1_8UpdateSection,
    hfd1_6CleanUpSector, hfd1_7FreeSpace, hfd1_9SwitchOff, hfd1_10RestartAfterSwitchOff,
    hfd1_0ErrorInit, hfd1_0ErrorIdle, hfd1_0ErrorBusy, hfd1_0ErrorTat, hfd1_0ErrorTatBusy,
    hfd1_0ErrorSwitchOff, hfd5_0TatStatusSection, hfd5_1TatRead, hfd5_2TatSave, hfd5_3TatReadBlockName,
    hfd5_4TatSaveBlockName, hfd5_5TatUpdateSection, hfd5_7TatResetSection,
    hfd5_9TimerTatEraseOldSavingSector, hfd5_8TimerTatCleanSectorWithSection,
    hfd5_10TimerTatCleanUpSectorError, hfd2_70ResetSectionsInFlash, hfd2_71ResetFlashSettingsForSAV,
    hfd2_73E2pSectionsResetInFlash, hfd2_731MCE2pSectionCustomResetInFlash;
