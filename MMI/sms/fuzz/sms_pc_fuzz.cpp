// The PC connection's requests on the phone-memory store, with any bodies,
// on a store of any records. Input: a count of records, each a slot byte
// and up to 198 bytes; then requests, each a kind (status, read, save,
// delete) and its body (a chunk). Checks: no blocking report, the store
// file keeps its size, the used count stays within the places.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtktestcore.h"
#include "smsfuzz.h"
#include "tfsapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!smsfuzz::Boot()) std::abort();
  // The answers queue at ATPCTM's mailbox.
  rtktest_RouteProcesses();
  fuzzkit::Input in(data, size);
  std::vector<u8> file(SMS_FILE_SIZE, 0xFF);
  for (u8 k = in.Byte() % 9; k > 0 && !in.Empty(); --k) {
    const u16 vl_Slot = in.Byte() % SMS_ME_RECORDS;
    const std::vector<u8> r = in.Bytes(SMS_RECORD_SIZE);
    std::copy(r.begin(), r.end(), file.begin() + vl_Slot * SMS_RECORD_SIZE);
  }
  tfsWriteOneFile(SMS_DATA, file.data(), SMS_FILE_SIZE);
  gv_NbSimRecords = 0;
  sms1_3MeInit();
  for (int n = 0; n < 16 && !in.Empty(); ++n) {
    const u8 vl_Kind = in.Byte() % 4;
    const std::vector<u8> b = in.Chunk();
    std::memset(ga_sms_LinkReq, 0, sizeof ga_sms_LinkReq);
    std::copy(b.begin(), b.begin() + std::min<size_t>(b.size(), sizeof ga_sms_LinkReq), ga_sms_LinkReq);
    gv_sms_LinkReqLength = static_cast<u16>(std::min<size_t>(b.size(), sizeof ga_sms_LinkReq));
    switch (vl_Kind) {
      case 0: AppiSmsReadCMGRReq(); break;
      case 1: AppiSmsExecCMGRReq(); break;
      case 2: AppiSmsExecCMGWReq(); break;
      default: AppiSmsExecCMGDReq(); break;
    }
    if (sms2_20GetTotalNumOfMeUsedRecord() > SMS_ME_RECORDS) std::abort();
  }
  std::vector<u8> back(SMS_FILE_SIZE + 1);
  s32 vl_Read = 0;
  t_gfl_FILE* f = nullptr;
  if (TFFS_Fopen(&f, TFS3FsFiles[SMS_DATA], "rb") == 0) {
    TFFS_Fread(&f, back.data(), static_cast<s32>(back.size()), &vl_Read);
    TFFS_Fclose(&f);
    if (vl_Read != SMS_FILE_SIZE) std::abort();
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
