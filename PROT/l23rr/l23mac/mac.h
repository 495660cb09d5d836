// GPRS MAC (process 2, in RR's task): the update functions RR calls in its
// own context. Each decodes the raw 23-octet messages it is given.
#pragma once

#include "rtkgener.h"

typedef struct st_mac_PrachCtrlParam {
  u8 v_MaxRetrans, v_S, v_TxInteger, v_PersLevel;
} t_mac_PrachCtrlParam;

// MAC's acceptance of the procedure it asked RR to start: the PRACH
// parameters, the PSIs (cell with PBCCH) or PSI13/SI13 and cell allocation
// (cell without), the assignments; pointers are null when absent.
void mac06_00RamStartMacProcedureRsp(t_mac_PrachCtrlParam sp_PrachCtrlParam, const u8* pp_PacketSysInfo1,
                                     const u8* pp_PacketSysInfo2_1, const u8* pp_PacketSysInfo2_2,
                                     const u8* pp_PacketSysInfo2_3, const u8* pp_PacketSysInfo2_4,
                                     const u8* pp_PacketSysInfo2_5, const u8* pp_PacketSysInfo2_6,
                                     const u8* pp_PacketSysInfo2_7, const u8* pp_PacketSysInfo2_8,
                                     const u8* pp_PacketSysInfo3, const u8* pp_PacketSysInfo13, const u8* pp_SysInfo13,
                                     const u8* ap_CellChannelDesc, u8 vp_Pmax, const u8* pp_ImmediateAssignment1,
                                     const u8* pp_ImmediateAssignment2, const u8* pp_PdchAssignment,
                                     u8 vp_MacProcedureType, u8 vp_RetryBit, u8 vp_NextMacProcResult,
                                     const u8* ap_TlliArray);
// New persistence levels (four, one per radio priority).
void mac06_01RamUpdatePersistenceLevelReq(const u8* pp_OldPersistenceLevel, const u8* pp_PersistenceLevel);
void mac06_02RamUpdatePsi13Req(const u8* pp_PacketSysInfo13);
void mac06_03RamUpdatePsi1Req(const u8* pp_OldPersistenceLevel, const u8* pp_PacketSysInfo1);
void mac06_04RamUpdatePsi2Req(const u8* pp_PacketSysInfo2_1, const u8* pp_PacketSysInfo2_2,
                              const u8* pp_PacketSysInfo2_3, const u8* pp_PacketSysInfo2_4,
                              const u8* pp_PacketSysInfo2_5, const u8* pp_PacketSysInfo2_6,
                              const u8* pp_PacketSysInfo2_7, const u8* pp_PacketSysInfo2_8);
void mac06_05RamUpdatePsi3Req(const u8* pp_PacketSysInfo3);
