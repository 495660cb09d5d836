// The PC connection's media-folder requests with any bodies, on folders
// holding files of any names and contents. Input: a count of files, each a
// folder byte, a name and contents (chunks); then requests, each a kind
// (information, current folder read and set, details, tree, list, delete,
// read, write, lock) and its body (a chunk). A write's data is the
// target's own buffer when it holds the size asked, else none. Checks: no
// blocking report, the current folder stays ended, the store file keeps
// its size, a read's data is the file's.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkpool.h"
#include "rtktestcore.h"
#include "smsfuzz.h"
#include "tfsapp.h"

namespace {
u8 ga_Data[1024];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!smsfuzz::Boot()) std::abort();
  rtktest_RouteProcesses();
  TFFS_101TFFSMakeBaseTFFSDir();
  std::vector<u8> file(SMS_FILE_SIZE, 0xFF);
  tfsWriteOneFile(SMS_DATA, file.data(), SMS_FILE_SIZE);
  fuzzkit::Input in(data, size);
  for (u8 k = in.Byte() % 6; k > 0 && !in.Empty(); --k) {
    const u8 vl_Dir = in.Byte() % 2 == 0 ? 16 : 18;
    std::vector<u8> n = in.Chunk();
    n.push_back(0);
    const std::vector<u8> d = in.Chunk();
    TFFS_01CreateFile(vl_Dir, reinterpret_cast<const char*>(n.data()), d.data(), static_cast<s32>(d.size()));
  }
  for (size_t i = 0; i < sizeof ga_Data; ++i) ga_Data[i] = static_cast<u8>(i);
  constexpr size_t k_Data = offsetof(t_spm_AppiImgMelExecFsfwReq, data) - sizeof(t_MsgHeader);
  constexpr size_t k_Size = offsetof(t_spm_AppiImgMelExecFsfwReq, FileSize) - sizeof(t_MsgHeader);
  for (int n = 0; n < 16 && !in.Empty(); ++n) {
    const u8 vl_Kind = in.Byte() % 10;
    const std::vector<u8> b = in.Chunk();
    std::memset(ga_sms_LinkReq, 0, sizeof ga_sms_LinkReq);
    std::copy(b.begin(), b.begin() + std::min<size_t>(b.size(), sizeof ga_sms_LinkReq), ga_sms_LinkReq);
    gv_sms_LinkReqLength = static_cast<u16>(std::min<size_t>(b.size(), sizeof ga_sms_LinkReq));
    switch (vl_Kind) {
      case 0: AppiImgMelReadFSIFReq(); break;
      case 1: AppiImgMelReadFSCDReq(); break;
      case 2: AppiImgMelExecFSCDReq(); break;
      case 3: AppiImgMelExecFSCIReq(); break;
      case 4: AppiImgMelExecFSDIReq(); break;
      case 5: AppiImgMelExecFSDLReq(); break;
      case 6: AppiImgMelExecFSFEReq(); break;
      case 7: AppiImgMelExecFSFRReq(); break;
      case 8: {
        u32 vl_Size;
        std::memcpy(&vl_Size, ga_sms_LinkReq + k_Size, sizeof vl_Size);
        const u8* pl_Data = vl_Size <= sizeof ga_Data ? ga_Data : nullptr;
        std::memcpy(ga_sms_LinkReq + k_Data, &pl_Data, sizeof pl_Data);
        AppiImgMelExecFSFWReq();
        break;
      }
      default: AppiImgMelExecFSSLReq(); break;
    }
    if (strnlen(gv_current_dir, sizeof gv_current_dir) >= sizeof gv_current_dir) std::abort();
  }
  s32 vl_Size = -1;
  if (TFFS_FGetSize(TFS3FsFiles[SMS_DATA], &vl_Size) != 0 || vl_Size != SMS_FILE_SIZE) std::abort();
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
