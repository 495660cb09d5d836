// The messaging engine joined to the handset: the engine's start on the MMI
// task and the bridge between the engine's display hooks and the device
// layer's. Only plain types here: the engine's and the device layer's
// headers cannot be included together (their event enums share names).
#pragma once

#include "rtkgener.h"

// The engine started: its heap and file-store areas lent, the store's copy
// read from the file system (blank when there is none), the engine's entry
// installed for the device layer and its table for the SMS module. False
// when the engine refused its start (nothing is installed then).
bool Bnx_EngineStart();
// The engine ended: settings and store written, entry and table removed.
void Bnx_EngineStop();
// Where the file store's copy is kept.
extern const char kBnxEmsStoreFile[];

// ---- bridge to the device layer (bnx9bridge.cpp) ----
// The engine's entry as the device layer calls it (same event numbers).
s8 BnxEms_Client(u16 vp_Event, u32 vp_Param, void* pp_Data);
void BnxEms_Install(bool p_On);
u8 BnxEms_EditMode();
void BnxEms_ClientRect(s16* pp_Ltrb);
void BnxEms_Clear(s16 l, s16 t, s16 r, s16 b, u8 vp_Style);
void BnxEms_Invert(s16 l, s16 t, s16 r, s16 b);
void BnxEms_Measure(const u16* pp_Text, u16 vp_N, u16 vp_Font, u16* pp_W, u16* pp_H);
void BnxEms_Text(s16 x, s16 y, const u16* pp_Text, u16 vp_N, u16 vp_Font);
void BnxEms_Line(s16 x0, s16 y0, s16 x1, s16 y1);
void BnxEms_Focus(s16 x0, s16 y0, s16 x1, s16 y1);
void BnxEms_Bits(s16 x, s16 y, u8 vp_Bpp, u16 vp_W, u16 vp_H, const u8* pp_Data, u32 vp_Len);
void BnxEms_ToGsm7(u16* pp_Text, u16 vp_N);
u32 BnxEms_Seconds();  // the handset's clock, seconds since 1970

// ---- inserted objects ----
// An object the device layer built, in plain types: the engine's base type
// (1 predefined sound, 2 predefined animation, 4 picture, 5 animation, 6
// user sound), its number and its data.
struct t_BnxEmsObject {
  u8 v_Kind;
  u16 v_Index;
  u8 v_Format;  // sounds: 0 none, 2 iMelody
  u8 v_Frames, v_Bpp;
  u16 v_Width, v_Height, v_Duration;
  u32 v_Length;
  const u8* p_Data;
};
// The device layer's object (its MEDIAOBJECT) as the engine takes it; false
// for a type or a sound form the engine has no object for.
bool BnxEms_Object(const void* pp_DeviceObject, t_BnxEmsObject* pp_Out);
// The objects of the message in the engine's viewer, each listed once (kind
// as above, 8 vCard, 9 vCalendar, others with no data), at most vp_Max; the
// engine's list is kept (its data with it) until the next call or the stop.
u8 BnxEms_AllObjects(t_BnxEmsObject* pp_Out, u8 vp_Max);
