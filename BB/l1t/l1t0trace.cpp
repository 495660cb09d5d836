// Play-back journal writers.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "l1t.h"
#include "dpw.h"
#include "dsp.h"
#include "rtke.h"

namespace {
// Gives p_l1t_FrameNumber a valid target before the synchronous part's counter is connected; frame
// records written until then carry frame 0.
const s32 kv_NoFrame = 0;

inline void PutBe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void PutBe32(u8* p, u32 v) {
  // The high half goes first: 0x12345678 is stored as 12 34 56 78.
  PutBe16(p, static_cast<u16>(v >> 16));
  PutBe16(p + 2, static_cast<u16>(v));
}

// Longest message recorded: the longest primitive of layer 1 fits.
constexpr u16 L1T_MSG_MAX = 2400;

// Reserves a record of vp_Bytes data bytes: type written, pointer moved,
// end marker written. Returns where the data goes.
inline u8* Reserve(u8 vp_Type, u16 vp_Bytes) {
  // The 2 extra bytes are the type and the end marker, so 4 data bytes need 6. The check may move
  // the write position, so the pointer is read only afterwards.
  l1t0_11CheckTraceCyclic(u32{vp_Bytes} + 2);
  u8* pl_Record = p_l1t_playback;
  pl_Record[0] = vp_Type;
  // The write position rests on the end marker, and the next record's type byte replaces it.
  p_l1t_playback = pl_Record + 1 + vp_Bytes;
  *p_l1t_playback = L1T_END;
  return pl_Record + 1;
}
}  // namespace

u8* p_l1t_playback = l1t_AreaStart();
u16 v_l1t_SetupTrace = 0xFFFF;
u16 v_l1t_FrameInterruptInSleep = 1;
const s32* p_l1t_FrameNumber = &kv_NoFrame;

u8* l1t_AreaStart() { return reinterpret_cast<u8*>(v_dsp_PhysicalTrace) + L1T_AREA_OFFSET; }
u8* l1t_AreaEnd() { return l1t_AreaStart() + L1T_AREA_BYTES; }

u8 l1t_MaskFrameInt() {
  const u8 vl_Saved = din5_Rd8(DIN_REG_ICU_LEVEL);
  const u8 vl_Frame = din1_SourcePriority(DIN_SRC_FRAME);
  // Raising only from at or below the frame priority means a higher level already set is not
  // lowered. The saved level is returned in both cases, so callers can restore it unconditionally.
  if (vl_Saved <= vl_Frame) {
    const u32 vl_Status = mc_rtk_save_disable_all_int();
    din5_Wr8(DIN_REG_ICU_LEVEL, static_cast<u8>(vl_Frame + 1));
    mc_rtk_restore_all_int(vl_Status);
  }
  return vl_Saved;
}

void l1t_RestoreFrameInt(u8 vp_Level) {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  din5_Wr8(DIN_REG_ICU_LEVEL, vp_Level);
  mc_rtk_restore_all_int(vl_Status);
}

void l1t0_11CheckTraceCyclic(u32 vp_Offset) {
  u8* pl_Start = l1t_AreaStart();
  // A record is never split across the end of the area. With 8 bytes needed, offset 32759 still
  // fits, while 32760 gives 32768 and starts again at 17. The first test also moves a pointer
  // still at the area's start behind the start record.
  if (p_l1t_playback < pl_Start + L1T_START_RECORD || p_l1t_playback + vp_Offset >= l1t_AreaEnd())
    p_l1t_playback = pl_Start + L1T_START_RECORD;
}

void l1t0_0PlayBack(u8 vp_Type, u16 vp_Bytes, const void* pp_Msg) {
  if (vp_Bytes > L1T_MSG_MAX) vp_Bytes = L1T_MSG_MAX;
  const u8 vl_Level = l1t_MaskFrameInt();
  u8* pl_Data = Reserve(vp_Type, vp_Bytes);
  // Only the reservation needs the mask. The write position has already moved, so a frame
  // interrupt during the copy below puts its record behind this one.
  l1t_RestoreFrameInt(vl_Level);
  if (!pp_Msg) return;
  const u8* pl_Src = static_cast<const u8*>(pp_Msg);
  // Data shorter than a kernel header is copied as it is, because the subtraction for the rest of
  // the message would wrap below zero.
  if (vp_Type == L1T_MSG && vp_Bytes >= sizeof(t_MsgHeader)) {
    const t_MsgHeader* pl_Header = static_cast<const t_MsgHeader*>(pp_Msg);
    PutBe16(pl_Data, pl_Header->v_Length);
    PutBe16(pl_Data + 2, pl_Header->s_Transmitter);
    PutBe16(pl_Data + 4, pl_Header->s_Receiver);
    PutBe16(pl_Data + 6, pl_Header->v_OperationType);
    std::memcpy(pl_Data + sizeof(t_MsgHeader), pl_Src + sizeof(t_MsgHeader), vp_Bytes - sizeof(t_MsgHeader));
  } else {
    std::memcpy(pl_Data, pl_Src, vp_Bytes);
  }
}

void l1t_PlayBackMsg(u16 vp_Bit, const void* pp_Msg) {
  if (!(v_l1t_SetupTrace & vp_Bit) || !pp_Msg) return;
  // The length comes from the message's own header, so that must be filled in before the call.
  l1t0_0PlayBack(L1T_MSG, static_cast<const t_MsgHeader*>(pp_Msg)->v_Length, pp_Msg);
}

void l1t0_1PlayBackFi() {
  if (!(v_l1t_SetupTrace & L1T_BIT_FI)) return;
  const u32 vl_Fn = static_cast<u32>(*p_l1t_FrameNumber);
  if (v_l1t_FrameInterruptInSleep != 1) {
    // One type byte, 4 for the frame, 2 for the frames slept and 1 for the end marker make 8; the
    // plain record below needs 6.
    l1t0_11CheckTraceCyclic(8);
    u8* p = p_l1t_playback;
    p[0] = L1T_FI_SLEEP;
    PutBe32(p + 1, vl_Fn);
    PutBe16(p + 5, v_l1t_FrameInterruptInSleep);
    p_l1t_playback = p + 7;
  } else {
    l1t0_11CheckTraceCyclic(6);
    u8* p = p_l1t_playback;
    p[0] = L1T_FI;
    PutBe32(p + 1, vl_Fn);
    p_l1t_playback = p + 5;
  }
  // A sleep count serves one record only; later interrupts write the short form until
  // l1t0_3PlaybackSaveNbSleepFrames stores another count.
  v_l1t_FrameInterruptInSleep = 1;
  *p_l1t_playback = L1T_END;
}

void l1t0_2PlayBackShort(u8 vp_Type, u16 vp_Id) {
  u8* pl_Data = Reserve(vp_Type, 1);
  pl_Data[0] = static_cast<u8>(vp_Id);
}

void l1t0_3PlaybackSaveNbSleepFrames() {
  v_l1t_FrameInterruptInSleep = static_cast<u16>(v_dpw_FrameInterruptInSleep);
}

void l1t0_4InitTrace() {
  static constexpr u16 ka_Values[8] = {0, 89, 1, 3, 9, 6, 7, 2};
  const u8 vl_Level = l1t_MaskFrameInt();
  u8* p = l1t_AreaStart();
  p[0] = L1T_INIT;
  // Value i lies at offset 1 + 2 * i, so the last one ends at byte 16 and the record fills exactly
  // 17 bytes.
  for (u32 i = 0; i < 8; ++i) PutBe16(p + 1 + 2 * i, ka_Values[i]);
  p_l1t_playback = p + L1T_START_RECORD;
  *p_l1t_playback = L1T_END;
  l1t_RestoreFrameInt(vl_Level);
}

void l1t0_8PlayBackShort1(u8 vp_Type, u16 vp_Id) {
  // The mask stays up until the data byte is written, so a frame interrupt cannot come between the
  // reservation and the data.
  const u8 vl_Level = l1t_MaskFrameInt();
  u8* pl_Data = Reserve(vp_Type, 1);
  pl_Data[0] = static_cast<u8>(vp_Id);
  l1t_RestoreFrameInt(vl_Level);
}

void l1t0_10Defense(u8 vp_ModuleNumber, u8 vp_FileNumber, u8 vp_ProcedureNumber, u8 vp_ErrorCode) {
  const u8 vl_Level = l1t_MaskFrameInt();
  u8* pl_Data = Reserve(L1T_DEFENSE, 4);
  pl_Data[0] = vp_ModuleNumber;
  pl_Data[1] = vp_FileNumber;
  pl_Data[2] = vp_ProcedureNumber;
  pl_Data[3] = vp_ErrorCode;
  l1t_RestoreFrameInt(vl_Level);
}

void l1t_GeneralDefense(u8 vp_Level, u32 vp_Code) {
  // The code is split from its top byte down: 0x01020304 gives module 1, file 2, procedure 3,
  // error 4. The record comes first, so the journal holds it even if the report does not return.
  l1t0_10Defense(static_cast<u8>(vp_Code >> 24), static_cast<u8>(vp_Code >> 16), static_cast<u8>(vp_Code >> 8),
                 static_cast<u8>(vp_Code));
  din3_0GeneralDefense(vp_Level, vp_Code);
}
