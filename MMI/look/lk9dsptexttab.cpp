// The text-object styles: rectangle, colours (0xFF00 to 0xFF20 are global
// colour indices), frame, scroll bar, font, alignment, wrap and own number.
#include "lk9dsptext.h"

// Row 9 (the toolkit's prompt over its editors) ends where the editor starts
// (lk2_ChangeEditWindowHeight).
t_DspTextExtInfo ga_DspTextExtInfoTable[LK_NB_DSPTEXT_STYLES] = {
    {{0, 20, 128, 91}, 0, 0xFF1F, 0xFF11, 0, 1, {3, 0, 0, 0x100, 0x002, 0}, 0},  // 0 s_NormalDspTextExtInfo
    {{0, 40, 128, 100}, 0, 0xFFFF, 0x0000, 1, 1, {3, 0, 0, 0x100, 0x002, 0}, 1},  // 1 s_Class0DspTextExtInfo
    {{0, 40, 128, 71}, 0, 0x0000, 0xFFFF, 1, 1, {3, 0, 0, 0x100, 0x002, 0}, 1},  // 2 s_Class0DspTextExtInfo2
    {{0, 20, 128, 90}, 0, 0x0000, 0xFF13, 1, 2, {3, 0, 0, 0x100, 0x002, 0}, 3},  // 3 s_UssdDspTextExtInfo
    {{0, 20, 128, 90}, 0, 0x0000, 0xFF13, 1, 2, {3, 0, 0, 0x100, 0x002, 0}, 3},  // 4 s_UssdDspTextExtInfo
    {{0, 21, 128, 90}, 0, 0xFFFF, 0x2965, 1, 1, {3, 0, 0, 0x100, 0x002, 0}, 5},  // 5 s_CBMsgDspTextExtInfo
    {{0, 21, 128, 90}, 0, 0x0000, 0xFFFF, 1, 1, {3, 0, 0, 0x100, 0x002, 0}, 5},  // 6 s_CBMsgDspTextExtInfo_white
    {{0, 34, 128, 106}, 0, 0xFFFF, 0x2965, 1, 1, {3, 0, 0, 0x100, 0x002, 0}, 7},  // 7 s_CBMsgDspTextExtInfo_with_TwoLineTitle
    {{0, 0, 128, 111}, 0, 0x0000, 0xFF13, 1, 1, {3, 0, 0, 0x100, 0x002, 0}, 8},  // 8 s_SatDspTextExtInfo
    {{0, 0, 128, 140}, 0, 0x0000, 0xFF13, 1, 1, {3, 0, 0, 0x100, 0x002, 0}, 9},  // 9 s_SatInputTextExtInfo
    {{0, 0, 128, 128}, 0, 0x0000, 0xFF13, 1, 1, {3, 0, 0, 0x201, 0x002, 0}, 10},  // 10 s_SatNotifTextExtInfo
    {{4, 67, 120, 64}, 0, 0x0000, 0xFF13, 0, 1, {3, 0, 0, 0x100, 0x001, 0}, 11},  // 11 s_PBEmailDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0xFF06, 0xFF04, 0, 0, {3, 0, 0, 0x200, 0x801, 0}, 12},  // 12 s_PBNameSearch
    {{0, 0, 0, 0}, 0, 0xFF07, 0xFF1E, 0, 0, {3, 0, 0, 0x201, 0x801, 0}, 13},  // 13 s_PBSelectNumer
    {{5, 93, 118, 14}, 0, 0x0000, 0xFF13, 0, 0, {2, 0, 0, 0x101, 0x801, 0}, 0},  // 14 s_PBAlertDspTextExtInfo
    {{5, 77, 118, 16}, 0, 0x0000, 0xFF17, 0, 0, {3, 0, 0, 0x101, 0x801, 0}, 14},  // 15 s_PBTextExtInfo
    {{5, 77, 118, 16}, 0, 0x0000, 0xFF1B, 0, 0, {3, 0, 0, 0x101, 0x801, 0}, 0},  // 16 s_PBTextExtInfo2
    {{5, 29, 118, 16}, 0, 0x0000, 0xFF13, 0, 0, {3, 0, 0, 0x101, 0x801, 0}, 17},  // 17 s_PBGroupViewDspTextExtInfo
    {{23, 22, 96, 16}, 0, 0xFF1F, 0xFF04, 0, 0, {3, 0, 0, 0x100, 0x801, 0}, 18},  // 18 s_PBMEType1DspTextExtInfo
    {{23, 42, 96, 16}, 0, 0xFF1F, 0xFF04, 0, 0, {3, 0, 0, 0x100, 0x801, 0}, 19},  // 19 s_PBMEType2DspTextExtInfo
    {{23, 62, 96, 16}, 0, 0xFF1F, 0xFF04, 0, 0, {3, 0, 0, 0x100, 0x801, 0}, 20},  // 20 s_PBMEType3DspTextExtInfo
    {{23, 82, 96, 16}, 0, 0xFF1F, 0xFF04, 0, 0, {3, 0, 0, 0x100, 0x801, 0}, 21},  // 21 s_PBMEType4DspTextExtInfo
    {{23, 102, 96, 16}, 0, 0xFF1F, 0xFF04, 0, 0, {3, 0, 0, 0x100, 0x801, 0}, 22},  // 22 s_PBMEType5DspTextExtInfo
    {{5, 90, 96, 16}, 0, 0xFF1F, 0xFF04, 0, 0, {3, 0, 0, 0x100, 0x801, 0}, 0},  // 23 s_PBMEType6DspTextExtInfo
    {{4, 22, 120, 16}, 0, 0x0000, 0xFFFF, 0, 0, {3, 0, 0, 0x101, 0x801, 0}, 24},  // 24 s_PBPageViewTypeDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0x0000, 0xFFFF, 0, 0, {3, 0, 0, 0x201, 0x801, 0}, 25},  // 25 s_SmsSendingNameDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0x0000, 0xFF19, 0, 0, {3, 0, 0, 0x201, 0x801, 0}, 26},  // 26 s_OrgMemoSlidingDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0x0000, 0xFF19, 0, 1, {3, 0, 0, 0x200, 0x002, 0}, 27},  // 27 s_OrgMemoDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0x0000, 0x2965, 0, 1, {3, 0, 0, 0x200, 0x002, 0}, 0},  // 28 s_OrgMemoDspTextExtInfoNew1
    {{0, 0, 0, 0}, 0, 0x0000, 0xFEDB, 0, 1, {3, 0, 0, 0x200, 0x002, 0}, 0},  // 29 s_OrgMemoDspTextExtInfoNew2
    {{0, 20, 128, 91}, 0, 0x0000, 0xFFFF, 0, 0, {3, 0, 0, 0x201, 0x002, 0}, 30},  // 30 s_MiddleCenterDspTextExtInfo
    {{5, 110, 118, 16}, 0, 0xFF1C, 0xFF03, 0, 0, {2, 0, 0, 0x102, 0x801, 0}, 31},  // 31 s_MboxDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0xFFFF, 0xFF04, 0, 0, {3, 0, 0, 0x100, 0x801, 0}, 32},  // 32 s_MboxDspTextExtInfo2
    {{5, 110, 118, 16}, 0, 0x0000, 0xFF03, 0, 0, {2, 0, 0, 0x102, 0x801, 0}, 32},  // 33 s_MboxDspTextExtInfo3
    {{0, 0, 0, 0}, 0, 0xFFFF, 0xFF11, 0, 1, {3, 0, 0, 0x201, 0x002, 0}, 34},  // 34 s_PopupScrollDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0x0000, 0xFF11, 0, 1, {3, 0, 0, 0x201, 0x002, 0}, 34},  // 35 s_PopupScrollDspTextExtInfo2
    {{5, 67, 116, 39}, 0, 0x0000, 0xFF13, 0, 1, {3, 0, 0, 0x100, 0x001, 0}, 0},  // 36 s_PBEmailMemoDspTextExtInfo
    {{0, 0, 0, 0}, 0, 0xFF1C, 0xFF11, 0, 0, {1, 0, 0, 0x100, 0x801, 0}, 0},  // 37 s_OneLineSlideDspTextExtInfo
};
