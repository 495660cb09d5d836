// FMM's state tables.
#include "hfd0proc.h"
#include "hfd12serv.h"
#include "tffsal.h"

// FMM's behaviour is split over six constant tables, one per state, and each ROW ties one
// operation to the handler that serves it. ROW puts RTK_STATE_FROM_HANDLER in its second field, so
// the tables fix no target state and a changed handler can change the state flow. The two busy
// tables serve a few operations and save the rest, while the idle and Tat tables serve a long list
// of requests. Each table ends in an error handler of its own.
#define ROW(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, op}
// The list is null here, where s_FMM_Tat gives k_TatDeferred, so this row singles out no
// operation. It has no handler either: what it catches is put aside, not served.
#define SAVE_ALL {{nullptr}, nullptr, RTK_OP_SAVE}
// Closes every table. The arrays carry no row count of their own, so new rows go above this one.
#define DEFAULT(fn) {{fn}, nullptr, RTK_OP_DEFAULT}

namespace {
// Requests s_FMM_Tat leaves for the normal start.
const t_OperationType k_TatDeferred[] = {MOBI_FMM_CLEAN_SECTOR_REQ, MOBI_FMM_UPDATE_SECTION_REQ,
                                         RTK_OP_LIST_END};
}  // namespace

// One indication is served before the start mode is known; other requests are saved, so work sent
// early is not lost.
const t_OperationDescriptor s_FMM_Init[] = {
    ROW(MOBI_FMM_INIT_START_MODE_IND, hfd1_1InitStartMode),
    SAVE_ALL,
    DEFAULT(hfd1_0ErrorInit),
};

// The one table without a save row: an operation missing here goes to hfd1_0ErrorIdle instead of
// being kept. The clean-sector and update-section requests that s_FMM_Tat defers are served here.
const t_OperationDescriptor s_FMM_Idle[] = {
    ROW(MOBI_FMM_INIT_PARAM_REQ, hfd1_2InitParam),
    ROW(MOBI_FMM_READ_BLOCKNAME_REQ, hfd1_30ReadBlockNameInRamFmm),
    ROW(MOBI_FMM_SAVE_BLOCKNAME_REQ, hfd1_4SaveBlockName),
    ROW(MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ, hfd1_50SaveBlockNameRamFmm),
    ROW(FMM_TIMER_WRITE_BEHIND, hfd1_5SaveBlockNameRam),
    ROW(MOBI_FMM_FREE_SPACE_REQ, hfd1_7FreeSpace),
    ROW(MOBI_FMM_CLEAN_SECTOR_REQ, hfd1_6CleanUpSector),
    ROW(MOBI_FMM_UPDATE_SECTION_REQ, hfd1_8UpdateSection),
    ROW(MOBI_FMM_SWITCH_OFF_REQ, hfd1_9SwitchOff),
    ROW(MOBI_FMM_TAT_STATUS_SECTION_REQ, hfd5_0TatStatusSection),
    ROW(MOBI_FMM_TAT_READ_REQ, hfd5_1TatRead),
    ROW(MOBI_FMM_TAT_SAVE_REQ, hfd5_2TatSave),
    ROW(MOBI_FMM_TAT_READ_BLOCKNAME_REQ, hfd5_3TatReadBlockName),
    ROW(MOBI_FMM_TAT_SAVE_BLOCKNAME_REQ, hfd5_4TatSaveBlockName),
    ROW(MOBI_FMM_TAT_UPDATE_SECTION_REQ, hfd5_5TatUpdateSection),
    ROW(MOBI_FMM_TAT_RESET_SECTION_REQ, hfd5_7TatResetSection),
    ROW(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_REQ, hfd12_0ModifyRow),
    ROW(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_REQ, hfd12_0ReadRow),
    ROW(MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_REQ, hfd12_0ResetRow),
    ROW(MOBI_TFFS_READ_PAGE_REQ, htf0_1ReadPageReqFsm),
    ROW(MOBI_TFFS_WRITE_BYTE_REQ, htf0_2WriteByteReqFsm),
    ROW(MOBI_TFFS_WRITE_PAGE_REQ, htf0_3WritePageReqFsm),
    ROW(MOBI_TFFS_ERASE_BLOCK_REQ, htf0_4EraseBlockReqFsm),
    ROW(MOBI_TFFS_PAGE_ERASE_CHK_REQ, htf0_5EraseCheckReqFsm),
    ROW(MOBI_FMM_RESET_SECTION_IN_FLASH_IND, hfd2_70ResetSectionsInFlash),
    ROW(MOBI_FMM_RESET_SAV_SECTION_IN_FLASH_IND, hfd2_71ResetFlashSettingsForSAV),
    ROW(MOBI_FMM_E2P_SECTION_RESET_IN_FLASH_IND, hfd2_73E2pSectionsResetInFlash),
    ROW(FMM_TIMER_E2P_RESET, hfd2_731MCE2pSectionCustomResetInFlash),
    DEFAULT(hfd1_0ErrorIdle),
};

// The block name handlers are the same functions as in s_FMM_Idle, so they must cope with being
// called in both states. The two erase timers are served here and not in s_FMM_Idle.
const t_OperationDescriptor s_FMM_Busy[] = {
    ROW(MOBI_FMM_SAVE_BLOCKNAME_REQ, hfd1_4SaveBlockName),
    ROW(MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ, hfd1_50SaveBlockNameRamFmm),
    ROW(MOBI_FMM_READ_BLOCKNAME_REQ, hfd1_30ReadBlockNameInRamFmm),
    ROW(FMM_TIMER_SPARE_ERASE, hfd1_19TimerCleanSectorWithSection),
    ROW(FMM_TIMER_OLD_ERASE, hfd1_22TimerCleanUpEraseOldSavingSector),
    SAVE_ALL,
    DEFAULT(hfd1_0ErrorBusy),
};

// MOBI_FMM_READ_BLOCKNAME_REQ goes to hfd1_3ReadBlockName here, not to the hfd1_30 handler of the
// idle and busy tables. The save row keeps just the two operations in k_TatDeferred, so an
// unlisted one ends in hfd1_0ErrorTat.
const t_OperationDescriptor s_FMM_Tat[] = {
    ROW(MOBI_FMM_INIT_PARAM_REQ, hfd1_2InitParam),
    ROW(MOBI_FMM_READ_BLOCKNAME_REQ, hfd1_3ReadBlockName),
    ROW(MOBI_FMM_SAVE_BLOCKNAME_REQ, hfd1_4SaveBlockName),
    ROW(MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ, hfd1_50SaveBlockNameRamFmm),
    ROW(FMM_TIMER_WRITE_BEHIND, hfd1_5SaveBlockNameRam),
    ROW(MOBI_FMM_FREE_SPACE_REQ, hfd1_7FreeSpace),
    ROW(MOBI_FMM_SWITCH_OFF_REQ, hfd1_9SwitchOff),
    ROW(MOBI_FMM_TAT_STATUS_SECTION_REQ, hfd5_0TatStatusSection),
    ROW(MOBI_FMM_TAT_READ_REQ, hfd5_1TatRead),
    ROW(MOBI_FMM_TAT_SAVE_REQ, hfd5_2TatSave),
    ROW(MOBI_FMM_TAT_READ_BLOCKNAME_REQ, hfd5_3TatReadBlockName),
    ROW(MOBI_FMM_TAT_SAVE_BLOCKNAME_REQ, hfd5_4TatSaveBlockName),
    ROW(MOBI_FMM_TAT_UPDATE_SECTION_REQ, hfd5_5TatUpdateSection),
    ROW(MOBI_FMM_TAT_RESET_SECTION_REQ, hfd5_7TatResetSection),
    ROW(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_REQ, hfd12_0ModifyRow),
    ROW(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_REQ, hfd12_0ReadRow),
    ROW(MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_REQ, hfd12_0ResetRow),
    ROW(MOBI_TFFS_READ_PAGE_REQ, htf0_1ReadPageReqFsm),
    ROW(MOBI_TFFS_WRITE_BYTE_REQ, htf0_2WriteByteReqFsm),
    ROW(MOBI_TFFS_WRITE_PAGE_REQ, htf0_3WritePageReqFsm),
    ROW(MOBI_TFFS_ERASE_BLOCK_REQ, htf0_4EraseBlockReqFsm),
    ROW(MOBI_TFFS_PAGE_ERASE_CHK_REQ, htf0_5EraseCheckReqFsm),
    ROW(MOBI_FMM_E2P_SECTION_RESET_IN_FLASH_IND, hfd2_73E2pSectionsResetInFlash),
    ROW(FMM_TIMER_E2P_RESET, hfd2_731MCE2pSectionCustomResetInFlash),
    {{.p_OpTypeToMemorize = k_TatDeferred}, nullptr, RTK_OP_SAVE},
    DEFAULT(hfd1_0ErrorTat),
};

// Narrower than s_FMM_Busy: of the block name requests just the RAM save is served, and the other
// two wait in the save row. The remaining rows are timers.
const t_OperationDescriptor s_FMM_TatBusy[] = {
    ROW(MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ, hfd1_50SaveBlockNameRamFmm),
    ROW(FMM_TIMER_SPARE_ERASE, hfd1_19TimerCleanSectorWithSection),
    ROW(FMM_TIMER_OLD_ERASE, hfd1_22TimerCleanUpEraseOldSavingSector),
    ROW(FMM_TIMER_TAT_OLD_ERASE, hfd5_9TimerTatEraseOldSavingSector),
    ROW(FMM_TIMER_TAT_SPARE_ERASE, hfd5_8TimerTatCleanSectorWithSection),
    ROW(FMM_TIMER_TAT_CLEAN_UP, hfd5_10TimerTatCleanUpSectorError),
    SAVE_ALL,
    DEFAULT(hfd1_0ErrorTatBusy),
};

// The same indication as in s_FMM_Init, but with a restart handler of its own.
const t_OperationDescriptor s_FMM_SwitchOff[] = {
    ROW(MOBI_FMM_INIT_START_MODE_IND, hfd1_10RestartAfterSwitchOff),
    SAVE_ALL,
    DEFAULT(hfd1_0ErrorSwitchOff),
};
