// MMS module: the length of a voice clip, counted from its AMR file (the
// "#!AMR\n" magic, then frames of a header octet whose frame type gives the
// size of the speech bits that follow; 20 ms a frame).
#pragma once

#include "rtkgener.h"

enum t_MmsAmrStatus : u8 {
  MMS_AMR_OK = 0,
  MMS_AMR_NO_MAGIC = 1,        // shorter than the magic, or another magic
  MMS_AMR_BAD_FRAME_TYPE = 2,  // a reserved frame type (12 to 14)
  MMS_AMR_TRUNCATED = 3,       // the last frame's speech bits cut short
};

// Speech octets after the header of each frame type, 255 for a reserved
// type (mms3amrtab.cpp).
enum : u8 { MMS_AMR_FRAME_TYPES = 16, MMS_AMR_RESERVED = 255, MMS_AMR_MAGIC_LEN = 6, MMS_AMR_FRAME_MS = 20 };
extern const u8 ka_MmsAmrFrameOctets[MMS_AMR_FRAME_TYPES];
extern const char ka_MmsAmrMagic[MMS_AMR_MAGIC_LEN + 1];

// The count over a file read in pieces of any size: every octet is looked
// at once, none past what was given.
struct t_MmsAmrScan {
  u8 v_MagicSeen;  // octets of the magic matched so far
  u8 v_Status;     // t_MmsAmrStatus; set, it stays
  u32 v_Skip;      // speech octets of the current frame still to come
  u32 v_Frames;    // whole frames and the one being read
};
void mms3_AmrScanStart(t_MmsAmrScan* pp_Scan);
void mms3_AmrScanFeed(t_MmsAmrScan* pp_Scan, const u8* pp_Data, u32 vp_Size);
// The end of the file: the status, and the whole frames counted.
t_MmsAmrStatus mms3_AmrScanEnd(const t_MmsAmrScan* pp_Scan, u32* pp_Frames);
// The same over one buffer.
t_MmsAmrStatus mms3_AmrCountFrames(const u8* pp_Data, u32 vp_Size, u32* pp_Frames);
// Seconds of a frame count, rounded up so a page keeps the whole clip, at
// most 255.
u8 mms3_AmrSeconds(u32 vp_Frames);
