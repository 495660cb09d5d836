// Power and status module inside: what its files share.
#pragma once

#include "pap.h"
#include "spvpapi.h"

extern u8 v_Pre_Incharge, v_newBatt_chk;
extern t_spp_ReadCspCnf gv_CspTable;
// The CSP's access condition that offers the alternate line and asks for
// the profile to be read.
enum : u8 { PAP_CSP_ALS = 0x42, PAP_SERVICES_BYTE = 17 };
enum : u8 { PAP_BS_STATUS = 0, PAP_BS_SWITCH_OFF = 1, PAP_BS_READ_CSP = 2 };
enum : u8 { PAP_RP_CNF = 1, PAP_RP_ERR = 2 };
enum : u8 { PAP_IP_STATUS = 0, PAP_IP_SERVICES = 2, PAP_IP_CONNECTION = 4 };
// Accessory tones.
enum : u8 { PAP_MEL_PLUG_IN = 71, PAP_MEL_PLUG_OUT = 72, PAP_MEL_PRIORITY = 2, PAP_MEL_LEVEL = 4, PAP_MEL_LEVEL_CALL = 1 };
void pap1_2SetCspTable(const t_MsgHeader* pp_Msg);
