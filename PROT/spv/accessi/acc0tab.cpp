// SIM start-up: the file lists, the start-up steps, the service files,
// the relay table and the start-up files of a SIM initialisation.
#include "acc0int.h"

namespace {
constexpr u8 N = ACC_NONE;
// Ends a file list. Unused a_SubList slots are zero, and 0 is not the end mark, so the list needs
// this entry.
constexpr t_acc_InvPrefSubList E = {255, 0, N};
// Appends E after the files given, so at most ACC_MAX_FILES fit. L(SPC, N, {39, 1, 1}) becomes
// {PROCESS_SPC, 0, 255, {{39, 1, 1}, {255, 0, 255}}}. Row order matters, since the ACC_LIST_
// constants are row numbers: ACC_LIST_CHV1 = 14 is the SPE row.
#define L(p, s, ...) {PROCESS_##p, 0, s, {__VA_ARGS__, E}}
}  // namespace

// File lists: {IndexId, type, step position}. ADN and FDN are read by the
// steps at positions 31 and 32, EF PLMNsel and FPLMN by the PLMN-list step 19.
const t_acc_InvPrefList ar_acc_InvPrefList[ACC_NB_LISTS + 1] = {
    L(SPC, N, {39, 1, 1}),                                                                // 0
    L(SPP, N, {10, 1, 3}, {49, 1, 3}),                                                    // 1
    L(ACC, N, {59, 1, 24}),                                                               // 2
    L(ACC, N, {58, 1, N}),                                                                // 3
    L(ACC, N, {53, 1, N}),                                                                // 4
    L(ACC, N, {40, 1, N}),                                                                // 5
    L(ACC, N, {50, 1, N}, {57, 1, N}, {54, 1, N}, {51, 1, N}, {52, 1, N}, {60, 1, N}),    // 6
    L(SPN, N, {69, 1, 5}),                                                                // 7
    L(SPN, N, {62, 2, 9}, {61, 2, 10}),                                                   // 8
    L(SPD, N, {11, 2, 31}, {12, 2, 32}),                                                  // 9
    L(SPP, N, {41, 1, 6}),                                                                // 10
    L(SPG, 3, {35, 1, N}, {36, 1, N}),                                                    // 11
    L(SPN, N, {33, 1, 7}, {45, 1, 8}, {43, 1, 8}),                                        // 12
    L(SPN, 7, {27, 1, 19}, {56, 1, 19}, {63, 1, 11}, {64, 2, 11}, {65, 2, 11}, {66, 2, 11},
      {67, 2, 11}),                                                                       // 13
    L(SPE, 6, {70, 1, 4}),                                                                // 14
    L(SPM, 1, {13, 2, 15}, {23, 2, 17}, {24, 1, 14}, {16, 2, 16}, {48, 1, 23}),           // 15
    L(SPS, 8, {47, 1, 18}),                                                               // 16
    L(SPB, 9, {32, 1, 21}, {34, 1, 22}),                                                  // 17
    L(SPC, 2, {38, 3, 12}, {37, 1, 12}),                                                  // 18
    L(SPD, N, {14, 2, 25}, {18, 2, 26}, {19, 2, 27}, {20, 2, 28}, {22, 2, 29}),           // 19
    L(SPD, N, {84, 2, 37}, {83, 2, 38}),                                                  // 20
    L(SPD, 0, {17, 2, 33}, {44, 2, 34}, {21, 2, 35}, {15, 2, 30}, {46, 2, 36}),           // 21
    L(SPP, 5, {31, 1, 20}),                                                               // 22
    {255, 0, N, {E}},
};
#undef L

#define S(p, id) {PROCESS_##p, 0, id}
// A step is known by its position, counted from 0, so moving an entry breaks both the third number
// in the file lists and the ACC_STEP_ constants. File 59 in list 2 names step 24, which is S(STK,
// 44) here and ACC_STEP_STK in the header.
const t_acc_SpvInit ar_acc_SpvInitList[ACC_NB_STEPS + 1] = {
    S(SPN, 35), S(SPC, 16), S(SPP, 22), S(SPP, 18), S(SPE, 33), S(SPN, 40), S(SPP, 20), S(SPN, 36),
    S(SPN, 37), S(SPN, 42), S(SPN, 43), S(SPN, 39), S(SPC, 17), S(SPG, 41), S(SPM, 24), S(SPM, 23),
    S(SPM, 26), S(SPM, 25), S(SPS, 30), S(SPN, 34), S(SPP, 19), S(SPB, 28), S(SPB, 29), S(SPM, 27),
    S(STK, 44), S(SPD, 8),  S(SPD, 10), S(SPD, 11), S(SPD, 12), S(SPD, 13), S(SPD, 2),  S(SPD, 0),
    S(SPD, 1),  S(SPD, 4),  S(SPD, 5),  S(SPD, 6),  S(SPD, 3),  S(SPD, 7),  S(SPD, 9),  S(SPD, 14),
    {255, 0, 255},
};
#undef S

// Pairs a service file's own list number with the IndexIds that belong to it, in the numbering of
// ar_acc_InvPrefList. The first row holds 27 files and its 255, filling the array, so one more
// file needs a larger ACC_NB_SST_FILES. The shorter second row is padded with zeros after its 255.
const t_acc_SstFileInfo a_acc_SstFileInfo[2] = {
    {ACC_LIST_SST, UPV_EF_SST, {11, 12, 13, 24, 38, 37, 31, 14, 27, 15, 18, 19, 20, 22, 23, 32, 29, 30, 33, 17, 44,
                                34, 21, 26, 28, 16, 70, 255}},
    {ACC_LIST_CPHS, UPV_EF_CPHS_INFO, {41, 43, 45, 48, 47, 255}},
};

// Each row gives the operation received, the one sent on and its target: a listen filter request
// from the network side goes to SPB under its SPV_CB_ name. Both received operations have an
// acc2_50Relay row in ar_acc_AsynchronousEvents; a further relayed message needs an entry in both
// tables.
const t_acc_MsgConversion ar_acc_MsgConversion[2] = {
    {SPV_NET_LISTEN_FILTER_REQ, SPV_CB_LISTEN_FILTER_REQ, PROCESS_SPB, 0},
    {SPV_CB_SMSCB_DATA_IND, SPV_NET_SMSCB_DATA_IND, PROCESS_SPN, 0},
};

// Uses the same IndexIds as the file lists, for example 59 for ACC_EF_PHASE and 57 for
// ACC_EF_LOCI. There is no 255 at the end, so a loop must stop at ACC_NB_INIT_SIM_FILES.
const u8 arl_InitSimFiles[ACC_NB_INIT_SIM_FILES] = {59, 58, 50, 55, 52, 27, 57, 54, 56, 34, 40, 36, 53};
