// The layer-1 task (PROCESS_L1A, task 1) as others use it: its body, the
// GSM frame arithmetic shared by the whole of layer 1, LAPDm's
// downlink hook and the engineering cell lock. Its mode and primitives are
// in l1aprim.h.
#pragma once

#include "l1aprim.h"
#include "l1smsg.h"

// Body of task 1; never returns.
[[noreturn]] void l1a0_2AsynchTask();

// Engineering cell lock (0 = none); kept across a restart.
extern u16 v_l1a_LockedCell;

// LAPDm's downlink hook: the instance (0 SAPI 0, 1 SAPI 3) that receives
// a frame, 255 to drop it. Until LAPDm registers it, l1a2_37NullInit.
typedef u8 (*t_l1s_CalcInstance)(Ph_DataInd_t* pp_Frame);
extern t_l1s_CalcInstance p_l1s_CalcInstance;
u8 l1a2_37NullInit(Ph_DataInd_t* pp_Frame);

// ---- Frame arithmetic modulo 42432 ---------------------------------------------
// A value of 42432 or more where one modulo 42432 is expected is a blocking
// report of the function (serial 0 for the first argument, 1 for the second).

void l1a2_22SetGsmTime(t_gsm_time* pp_Time);                 // serving time + 5 frames
void l1a2_24AddToGsmTime(t_gsm_time* pp_Time, u16 vp_Frames);
void l1a2_23SubFromGsmTime(t_gsm_time* pp_Time, u16 vp_Frames);
u16 l1a2_25T1MinusT2Mod42432(u16 vp_T1, u16 vp_T2);
u16 l1a2_26T1PlusT2Mod42432(u16 vp_T1, u16 vp_T2);
// 1 when t1 comes before t2 by at most 20000 frames.
u16 l1a2_27T1LowerT2Mod42432(u16 vp_T1, u16 vp_T2);

// ---- Engineering getters: read only, from any task ------------------------------
// Values of unavailable items: 255 / 0xFFFF. Texts are constant.

u8 l1a14_0State();
u8 l1a14_1LastEvent();
u8 l1a14_2EventCounter();
u16 l1a14_3ServArfcn();     // 0xFFFF in mode W or without a serving cell
u8 l1a14_4ServRxlev();
u8 l1a14_5ServRxqual();     // 255 outside mode D
u8 l1a14_6CipheringFlag();  // 255 outside mode D
u8 l1a14_7HoppingFlag();    // 255 outside mode D
u16 l1a14_8MaLength();      // the carrier on a non-hopping channel, else the MA length
const char* l1a14_9State01();
const char* l1a14_10spchmode();
u8 l1a14_11SdcchComb();
const char* l1a14_12LastEvent();
