// File system entry points: their fixed answers in this system.
#include "tfs.h"

// Gives every call a constant answer without touching a volume: most report FFS_MEDIAERR, while
// unmounting and syncing succeed. ffsSeekFile hands back its first argument. No output pointer is
// written, so a caller's variables keep their old values and only the return code tells anything.
s32 ffsFormatVol(s32) { return FFS_MEDIAERR; }
s32 ffsMountVol(s32) { return FFS_MEDIAERR; }
s32 ffsSetDrv(s32) { return FFS_MEDIAERR; }
s32 ffsCheck(s32) { return FFS_MEDIAERR; }
s32 ffsUmountVol(s32) { return FFS_SUCCESS; }
s32 ffsSyncVol() { return FFS_SUCCESS; }
s32 ffsGetDrv(s32*) { return FFS_ERROR; }
s32 ffsGetVolInfo(s32, VOL_INFO*) { return FFS_MEDIAERR; }
s32 ffsGetFileSize(const char*, u32*) { return FFS_MEDIAERR; }
s32 ffsCreateDir(const char*, u32) { return FFS_MEDIAERR; }
s32 ffsOpenDir(u32*, const char*) { return FFS_MEDIAERR; }
s32 ffsReadDir(u32, DIR_ENTRY*) { return FFS_MEDIAERR; }
s32 ffsRewindDir(u32) { return FFS_MEDIAERR; }
s32 ffsCloseDir(u32) { return FFS_MEDIAERR; }
s32 ffsRemoveDir(const char*) { return FFS_MEDIAERR; }
s32 ffsChangeDir(const char*) { return FFS_MEDIAERR; }
s32 ffsPwd(char*) { return FFS_MEDIAERR; }
s32 ffsSeekFile(s32 fid, s32, s32, u32*) { return fid; }

