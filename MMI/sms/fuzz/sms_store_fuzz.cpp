// Any store file: loaded, listed, sorted and every entry read. Input: the
// file's bytes (cut or padded with 0xFF to 39,600); a shorter input is
// laid out as records from slot 0, so short inputs reach whole records.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzzgd.h"
#include "smsfuzz.h"
#include "tfsapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!smsfuzz::Boot()) std::abort();
  std::vector<u8> file(SMS_FILE_SIZE, 0xFF);
  std::copy(data, data + std::min<size_t>(size, file.size()), file.begin());
  tfsWriteOneFile(SMS_DATA, file.data(), SMS_FILE_SIZE);
  gv_NbSimRecords = 0;
  sms1_3MeInit();
  if (gv_NbInboxList + gv_NbOutboxList > SMS_ME_RECORDS) std::abort();
  smsfuzz::Walk();
  // Deleting everything leaves an empty store behind.
  sms3_63DeleteAllMeInboxAndOutbox(SMS_LIST_INBOX);
  sms3_63DeleteAllMeInboxAndOutbox(SMS_LIST_OUTBOX);
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
