// The sync-info file "chg.log" as read from the flash, of any content and
// length: taken only whole and labelled, with at most 30 log entries of a
// known kind; what is taken writes back byte for byte (padding aside), and
// a refused file leaves the state as it was.
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "imc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(a_imc_SyncInfo, 0, sizeof a_imc_SyncInfo);
  a_imc_SyncInfo[1].v_DatabaseId = 0x5A5A;
  const t_imc_SyncInfo before = a_imc_SyncInfo[1];
  if (!imc5_11DecodeSyncFile(data, static_cast<u32>(size))) {
    FUZZ_CHECK(std::memcmp(&before, &a_imc_SyncInfo[1], sizeof before) == 0, "a refused file changes nothing");
    return 0;
  }
  for (const t_imc_SyncInfo& s : a_imc_SyncInfo) FUZZ_CHECK(s.v_DatabaseChangesNb <= IMC_LOG_ENTRIES, "30 entries");
  u8 out[IMC_SYNC_FILE_BYTES];
  imc5_10EncodeSyncFile(out);
  // Each entry's padding byte and the three bytes after the count are not kept.
  std::vector<u8> in(data, data + IMC_SYNC_FILE_BYTES);
  for (int d = 0; d < 2; ++d) {
    u8* p = in.data() + 4 + d * IMC_SYNC_INFO_BYTES;
    const u8 n = p[248];
    for (int i = 0; i < IMC_LOG_ENTRIES; ++i) {
      if (i >= n) std::memset(p + 8 * i, 0, 8);  // entries past the count
      p[8 * i + 7] = 0;
    }
    std::memset(p + 249, 0, 3);
  }
  FUZZ_CHECK(std::memcmp(in.data(), out, IMC_SYNC_FILE_BYTES) == 0, "written back as read");
  // A logged change keeps the log within its 30 entries.
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, size > 8 ? static_cast<u16>(data[7] << 8 | data[8]) : 2, 'M');
  FUZZ_CHECK(a_imc_SyncInfo[0].v_DatabaseChangesNb <= IMC_LOG_ENTRIES, "30 entries after a change");
  return 0;
}
