// Parameter-store test support: boots the kernel with the FMM task on a
// NOR image, talks to FMM as the environment process would, and moves
// kernel ticks and virtual time together.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "din3gd.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "hostnor.h"

struct t_hfdtest_Msg {
  t_OperationType v_Op;
  std::vector<u8> a_Bytes;  // whole message, header included
  template <typename T>
  const T& As() const {
    return *reinterpret_cast<const T*>(a_Bytes.data());
  }
};

// Powers the NOR on (image path, or null for a fresh unnamed image), sets
// up the kernel and starts FMM (task 12) and a collector in task 5 that
// keeps every message sent to the processes it hosts (ENV among them).
void hfdtest_Boot(const char* pp_Image);
// Sends a message to FMM from the environment process.
void hfdtest_Send(t_OperationType vp_Op, const void* pp_Body = nullptr, u16 vp_BodyLength = 0);
template <typename T>
void hfdtest_SendMsg(t_OperationType vp_Op, const T& rp_Msg) {
  hfdtest_Send(vp_Op, reinterpret_cast<const u8*>(&rp_Msg) + sizeof(t_MsgHeader),
               static_cast<u16>(sizeof(T) - sizeof(t_MsgHeader)));
}
// Kernel ticks, each after 9.23 ms of virtual time.
void hfdtest_Tick(u32 vp_Count = 1);
// Start-mode indication, then the load of the sections (normal start:
// section 15, then the others; factory-test start: all at once).
void hfdtest_Start(u8 vp_StartMode = 0);
// The file layer as a started handset has it, for the file calls FMM makes:
// the volume formatted (vp_Format) or found, attached and mounted, the
// routing semaphore free, no process routed yet.
void hfdtest_MountFiles(bool vp_Format);
// Messages collected so far, oldest first, and those of one operation.
std::vector<t_hfdtest_Msg>& hfdtest_Received();
std::vector<t_hfdtest_Msg> hfdtest_ReceivedOf(t_OperationType vp_Op);
// General Defense reports so far.
bool hfdtest_Reported(u8 vp_Level, u32 vp_Code);
std::vector<u32> hfdtest_Reports();

// Flash contents.
std::vector<u8> hfdtest_Peek(u32 vp_Address, u32 vp_Length);
void hfdtest_Poke(u32 vp_Address, const std::vector<u8>& rp_Bytes);

// A named image file that disappears with the object.
struct t_hfdtest_Image {
  std::string v_Path;
  t_hfdtest_Image();
  ~t_hfdtest_Image();
  void CopyTo(const t_hfdtest_Image& rp_Other) const;
};

// Runs pp_Body in a forked process (a fresh firmware state) and returns
// its exit status (0 = success).
int hfdtest_InChild(const std::function<int()>& pp_Body);

class PstoreTest : public ::testing::Test {
 protected:
  void SetUp() override { hfdtest_Boot(nullptr); }
  void TearDown() override { hostnor_PowerOff(); }
};
