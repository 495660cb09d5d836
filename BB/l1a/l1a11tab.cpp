// Mode tables of the packet cell sequencers: task mode (PI, PF, PT) by
// multiframe kind (51, 52).
#include "l1a11ncell.h"

// Picks the synchronisation, BSIC and BCCH handlers by task mode and multiframe kind; where 51 and
// 52 variants exist, the PT row takes the 52 variant even in its 51 column.
const t_l1a_ActFct a_l1a_SeqSynchro[3][2] = {
    {l1a11_4ActSync51, l1a11_5ActSync52},
    {l1a11_30NoActivity, l1a11_5ActSync52},
    {l1a11_5ActSync52, l1a11_5ActSync52},
};
const t_l1a_ActFct a_l1a_SeqBsic[3][2] = {
    {l1a11_7ActBsic, l1a11_7ActBsic},
    {l1a11_30NoActivity, l1a11_7ActBsic},
    {l1a11_7ActBsic, l1a11_7ActBsic},
};
const t_l1a_ActFct a_l1a_SeqBcch[3][2] = {
    {l1a11_6ActBcch, l1a11_6ActBcch},
    {l1a11_30NoActivity, l1a11_30NoActivity},
    {l1a11_6ActBcch, l1a11_30NoActivity},
};
// This table and the two below are null exactly where a_l1a_SeqBcch holds l1a11_30NoActivity.
// Enabling BCCH reading in such a slot needs all three filled first.
const t_l1a_CellFct a_l1a_CreateBcchOrder[3][2] = {
    {l1a11_26CreateBcchOrder51, l1a11_28CreateBcchOrder52},
    {nullptr, nullptr},
    {l1a11_28CreateBcchOrder52, nullptr},
};
const t_l1a_CellFct a_l1a_SendBcchOrder[3][2] = {
    {l1a11_27SendBcchOrder51, l1a11_29SendBcchOrder52},
    {nullptr, nullptr},
    {l1a11_29SendBcchOrder52, nullptr},
};
const t_l1a_CnfFct a_l1a_HandleBcchCnf[3][2] = {
    {l1a11_14BcchCnf51, l1a11_15BcchCnf52},
    {nullptr, nullptr},
    {l1a11_15BcchCnf52, nullptr},
};
