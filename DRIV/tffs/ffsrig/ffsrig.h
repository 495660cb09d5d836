// Test and benchmark rig of the flash file system: a kernel with the test
// thread as task 0, the NOR stand-in on an image file, volume "app"
// formatted and mounted, and POSIX-style calls on it.
#pragma once

#include <string>

#include "tffs.h"

struct t_ffsr_Config {
  u64 v_EraseNs = 2'000'000;  // short erases keep long walks fast
  bool v_Format = true;
  // Use the kernel and the powered chip that the caller has set up; the
  // calls then run in one of its tasks.
  bool v_Attach = false;
};

// Fresh kernel, fresh image, volume added (and formatted and mounted).
// False when any step fails.
bool ffsr_Boot(const t_ffsr_Config& rp_Config = {});
// Mounts volume "app" again after dropping all RAM state (and, with
// vp_PowerCycle, the chip's power): 1 mounted, -1 failed.
s32 ffsr_Remount(bool vp_PowerCycle = true);
// Drops all RAM state and turns the chip off and on, without mounting.
bool ffsr_PowerCycle();
void ffsr_Shutdown();
FlashGlob* ffsr_Volume();
const std::string& ffsr_ImagePath();

// POSIX-style calls in the root directory. -1 on failure, with ffsr_Errno().
int ffsr_Open(const char* pp_Name, u32 vp_Flags, u32 vp_Mode = 0x1C0);
int ffsr_Close(int vp_Fd);
s32 ffsr_Read(int vp_Fd, void* pp_Buf, u32 vp_Len);
s32 ffsr_Write(int vp_Fd, const void* pp_Buf, u32 vp_Len);
s32 ffsr_Lseek(int vp_Fd, s32 vp_Off, s32 vp_Whence);
s32 ffsr_Ftruncate(int vp_Fd, u32 vp_Len);
s32 ffsr_Fsync(int vp_Fd);
s32 ffsr_Unlink(const char* pp_Name);
s32 ffsr_Rename(const char* pp_Old, const char* pp_New);
s32 ffsr_Errno();
// Whole contents of a file, or false when it cannot be opened or read.
bool ffsr_ReadAll(const char* pp_Name, std::string* pp_Out);
// Names in the root directory.
std::string ffsr_List();
