// Phonebook supervisor: constant tables.
#include "spd0int.h"

// List number -> list code (0 for the satellites and CLIST itself).
const u16 ar_spd_SpvDirListToAppiList[21] = {
    SPD_CODE_ADN, SPD_CODE_FDN, SPD_CODE_MSISDN, SPD_CODE_MBOXN, SPD_CODE_SDN, SPD_CODE_INFNB, SPD_CODE_BDN,
    0, 0, 0, 0, 0, 0, 0, 0,
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000,
};

// List number -> SIM file (0: the parameter store).
const u8 ar_spd_ListTypeToIndexId[SPD_NB_LISTS] = {11, 12, 15, 46, 17, 44, 21, 84, 14, 83, 18, 19, 20, 22, 0};

// Indexed by list number, so the order must follow the list numbers. spd_ReadNext returns the
// entry of the list whose record it has just asked for, and InInitState takes a match with one of
// these pointers as a list read in progress.
const t_OperationDescriptor* const ar_spd_SpvDirListToFSMInitState[SPD_NB_LISTS] = {
    a_spd_InitADN,  a_spd_InitFDN,  a_spd_InitMSISDN, a_spd_InitMBOXN, a_spd_InitSDN,
    a_spd_InitInfnb, a_spd_InitBDN, a_spd_InitCCPE,   a_spd_InitCCP,   a_spd_InitEXTE,
    a_spd_InitEXT1, a_spd_InitEXT2, a_spd_InitEXT3,   a_spd_InitEXT4,  a_spd_InitCLIST,
};

// Bytes of one cached record.
const u16 ka_spd_RamRecordSize[SPD_NB_LISTS] = {236, 236, 236, 236, 236, 35, 236, 9, 9, 13, 13, 13, 13, 13, 4};

const u8 ka_spd_SubListsMaxNumberOfElements[SPD_NB_SUBLISTS] = {20, 20, 0, 20, 0, 0};

// Rows of the services indication.
const t_spd_ServiceRow ka_spd_ServiceRows[16] = {
    {SPD_ADN, 0}, {SPD_ADN, 1}, {SPD_FDN, 0},  {SPD_FDN, 1},   {SPD_MSISDN, 0}, {SPD_MSISDN, 1},
    {SPD_MBOXN, 0}, {SPD_MBOXN, 1}, {SPD_SDN, 0}, {SPD_INFNB, 0}, {SPD_BDN, 0}, {SPD_BDN, 1},
    {SPD_CLIST, 0}, {SPD_CLIST, 1}, {SPD_FDN, 2}, {SPD_BDN, 3},
};

// The third field is the length of the spelling beside it and must change with it: "v" has 1, "zh"
// 2, "ang" 3. One code byte stands for the whole spelling, so the codes must stay distinct.
const t_spd_PinyinSymbol T9_PinYin_Define[14] = {
    {0xE9, "e", 1},  {0xFC, "v", 1},  {0xDF, "zh", 2}, {0xE7, "ch", 2}, {0x9A, "sh", 2},
    {0xE4, "ai", 2}, {0xF6, "ei", 2}, {0xE5, "ao", 2}, {0xFD, "ou", 2}, {0xE3, "an", 2},
    {0xF5, "en", 2}, {0xF8, "er", 2}, {0xE2, "ang", 3}, {0xF4, "eng", 3},
};
