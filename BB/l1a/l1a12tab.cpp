// Order functions of the packet power campaign by multiframe kind (51, 52).
#include "l1a11ncell.h"

const t_l1a_CreatePowerFct a_l1a_CreatePowerOrder[2] = {l1a12_4CreatePowerOrder51, l1a12_5CreatePowerOrder52};
const t_l1a_CellFct a_l1a_SendPowerOrder[2] = {l1a12_6SendPowerOrder51, l1a12_7SendPowerOrder52};
const t_l1a_CnfFct a_l1a_HandlePowerCnf[2] = {l1a12_2PowerCnf51, l1a12_3PowerCnf52};
