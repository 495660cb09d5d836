// GPRS MAC until it is built: RR's calls are taken and nothing follows.
#include "mac.h"

// Gives RR's calls empty bodies: the start response and the system information updates return at
// once. Arguments are neither read nor stored, so null pointers are accepted and no state changes.
void mac06_00RamStartMacProcedureRsp(t_mac_PrachCtrlParam, const u8*, const u8*, const u8*, const u8*, const u8*,
                                     const u8*, const u8*, const u8*, const u8*, const u8*, const u8*, const u8*,
                                     const u8*, u8, const u8*, const u8*, const u8*, u8, u8, u8, const u8*) {}
void mac06_01RamUpdatePersistenceLevelReq(const u8*, const u8*) {}
void mac06_02RamUpdatePsi13Req(const u8*) {}
void mac06_03RamUpdatePsi1Req(const u8*, const u8*) {}
void mac06_04RamUpdatePsi2Req(const u8*, const u8*, const u8*, const u8*, const u8*, const u8*, const u8*, const u8*) {}
void mac06_05RamUpdatePsi3Req(const u8*) {}
