// MMS module: a voice clip's duration from its AMR file.
#include <cstdio>
#include <cstring>

#include "mms.h"
#include "mmsamr.h"
#include "mmsedit.h"
#include "tfsapp.h"

namespace {

void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }

constexpr u32 k_Piece = 256;  // octets read at a time

// The frame header: bits 6 to 3 the frame type (the padding and quality
// bits do not change the size).
u8 FrameType(u8 vp_Header) { return static_cast<u8>(vp_Header >> 3 & 0x0F); }

}  // namespace

void mms3_AmrScanStart(t_MmsAmrScan* pp_Scan) {
  if (pp_Scan != nullptr) *pp_Scan = {};
}

void mms3_AmrScanFeed(t_MmsAmrScan* pp_Scan, const u8* pp_Data, u32 vp_Size) {
  if (pp_Scan == nullptr || pp_Data == nullptr) return;
  t_MmsAmrScan& s = *pp_Scan;
  u32 i = 0;
  while (i < vp_Size && s.v_Status == MMS_AMR_OK) {
    if (s.v_MagicSeen < MMS_AMR_MAGIC_LEN) {
      if (pp_Data[i] != static_cast<u8>(ka_MmsAmrMagic[s.v_MagicSeen])) s.v_Status = MMS_AMR_NO_MAGIC;
      else ++s.v_MagicSeen;
      ++i;
    } else if (s.v_Skip > 0) {
      const u32 n = vp_Size - i < s.v_Skip ? vp_Size - i : s.v_Skip;
      s.v_Skip -= n;
      i += n;
    } else {
      const u8 vl_Octets = ka_MmsAmrFrameOctets[FrameType(pp_Data[i])];
      if (vl_Octets == MMS_AMR_RESERVED) {
        s.v_Status = MMS_AMR_BAD_FRAME_TYPE;
      } else {
        s.v_Skip = vl_Octets;
        ++s.v_Frames;
      }
      ++i;
    }
  }
}

t_MmsAmrStatus mms3_AmrScanEnd(const t_MmsAmrScan* pp_Scan, u32* pp_Frames) {
  if (pp_Frames != nullptr) *pp_Frames = 0;
  if (pp_Scan == nullptr) return MMS_AMR_NO_MAGIC;
  if (pp_Scan->v_Status != MMS_AMR_OK) return static_cast<t_MmsAmrStatus>(pp_Scan->v_Status);
  if (pp_Scan->v_MagicSeen < MMS_AMR_MAGIC_LEN) return MMS_AMR_NO_MAGIC;
  if (pp_Scan->v_Skip > 0) return MMS_AMR_TRUNCATED;
  if (pp_Frames != nullptr) *pp_Frames = pp_Scan->v_Frames;
  return MMS_AMR_OK;
}

t_MmsAmrStatus mms3_AmrCountFrames(const u8* pp_Data, u32 vp_Size, u32* pp_Frames) {
  t_MmsAmrScan sl_Scan;
  mms3_AmrScanStart(&sl_Scan);
  mms3_AmrScanFeed(&sl_Scan, pp_Data, vp_Size);
  return mms3_AmrScanEnd(&sl_Scan, pp_Frames);
}

u8 mms3_AmrSeconds(u32 vp_Frames) {
  constexpr u32 k_PerSecond = 1000 / MMS_AMR_FRAME_MS;
  const u32 s = vp_Frames / k_PerSecond + (vp_Frames % k_PerSecond != 0 ? 1 : 0);
  return static_cast<u8>(s > 255 ? 255 : s);
}

// The file is read in pieces; a file that is no whole AMR file gives 0
// (the page keeps its timing) with the reason traced.
u8 mms3_241GetSoundDuration(u16 vp_Folder, const char* pp_Name, u32 vp_Size) {
  char al_Path[256];
  if (pp_Name == nullptr || vp_Folder > 0xFF ||
      TFFSFullFilePath(static_cast<u8>(vp_Folder), pp_Name, al_Path) == nullptr) {
    Trace("mms3_241GetSoundDuration : no such file");
    return 0;
  }
  t_gfl_FILE* pl_File = nullptr;
  TFFS_Fopen(&pl_File, al_Path, "rb");
  if (pl_File == nullptr) {
    Trace("mms3_241GetSoundDuration : no such file");
    return 0;
  }
  t_MmsAmrScan sl_Scan;
  mms3_AmrScanStart(&sl_Scan);
  u8 al_Piece[k_Piece];
  u32 vl_Read = 0;
  // No more than the size the caller knows: a file that grew is not read on.
  while (vl_Read < vp_Size && sl_Scan.v_Status == MMS_AMR_OK) {
    const u32 vl_Want = vp_Size - vl_Read < k_Piece ? vp_Size - vl_Read : k_Piece;
    s32 n = 0;
    TFFS_Fread(&pl_File, al_Piece, static_cast<s32>(vl_Want), &n);
    if (n <= 0) break;
    const u32 vl_Got = static_cast<u32>(n) < vl_Want ? static_cast<u32>(n) : vl_Want;
    mms3_AmrScanFeed(&sl_Scan, al_Piece, vl_Got);
    vl_Read += vl_Got;
  }
  TFFS_Fclose(&pl_File);
  u32 vl_Frames = 0;
  const t_MmsAmrStatus vl_Status = mms3_AmrScanEnd(&sl_Scan, &vl_Frames);
  if (vl_Status != MMS_AMR_OK) {
    char al_Text[80];
    std::snprintf(al_Text, sizeof al_Text, "mms3_241GetSoundDuration : not a whole AMR file (%d)", vl_Status);
    Trace(al_Text);
    return 0;
  }
  return mms3_AmrSeconds(vl_Frames);
}
