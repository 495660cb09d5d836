// The number filter: blocked senders whose messages are not shown.
#include <cstring>

#include "phonebook.h"
#include "rtke.h"
#include "smsint.h"

// Keeps a table of blocked numbers and tests a sender against it. sms2_91SetFilteringNumber
// replaces an entry inside a critical region, and sms2_90IsFilteringNumber looks for one that is
// equal or has the same last digits. sms3_76CmpPhoneNumber_blacklist compares two given numbers
// without the table.
t_SmsPhoneNumber ga_SmsFilteringNumber[SMS_NB_FILTERING];

bool sms2_91SetFilteringNumber(u8 vp_Index, const t_SmsPhoneNumber& rp_Entry) {
  if (vp_Index >= SMS_NB_FILTERING) return false;
  t_SmsPhoneNumber sl_Entry = rp_Entry;
  sl_Entry.a_SmsPhonebookName[SMS_FILTER_NAME - 1] = 0;
  sl_Entry.a_SmsPhonebookPhoneNum[SMS_FILTER_NUMBER - 1] = 0;
  RtkEnterRegion();
  ga_SmsFilteringNumber[vp_Index] = sl_Entry;
  RtkLeaveRegion();
  return true;
}

bool sms2_90IsFilteringNumber(const char* pp_Number) {
  if (pp_Number == nullptr || pp_Number[0] == 0) return false;
  const size_t vl_Length = std::strlen(pp_Number);
  for (const t_SmsPhoneNumber& e : ga_SmsFilteringNumber) {
    const char* pl_Entry = e.a_SmsPhonebookPhoneNum;
    const size_t vl_EntryLength = strnlen(pl_Entry, SMS_FILTER_NUMBER);
    if (vl_EntryLength == 0) continue;
    if (vl_EntryLength == vl_Length && std::memcmp(pp_Number, pl_Entry, vl_Length) == 0) return true;
    const size_t n = dir2_GetNumberCmpLength();
    // A number shorter than the compare length can match only in full. With length 7, "0301234567"
    // matches "+49301234567".
    if (n > vl_Length || n > vl_EntryLength) continue;
    if (std::memcmp(pp_Number + vl_Length - n, pl_Entry + vl_EntryLength - n, n) == 0) return true;
  }
  return false;
}

bool sms3_76CmpPhoneNumber_blacklist(const char* pp_A, const char* pp_B) {
  if (pp_A == nullptr || pp_B == nullptr || pp_A[0] == 0 || pp_B[0] == 0) return false;
  if (pp_A[0] == '+') ++pp_A;
  if (pp_B[0] == '+') ++pp_B;
  const size_t la = std::strlen(pp_A), lb = std::strlen(pp_B);
  if ((la < 11 || lb < 11) && la != lb) return false;
  const size_t m = la < lb ? la : lb;
  size_t k = 0;
  while (k < m && pp_A[la - 1 - k] == pp_B[lb - 1 - k]) ++k;
  if (k == m) return m != 0;
  // Reached when a digit differs. Two numbers of 12 digits need 11 equal trailing ones, so just
  // the first may differ.
  size_t vl_Need = la - 1 > lb - 1 ? la - 1 : lb - 1;
  if (vl_Need < 11) vl_Need = 11;
  return k >= vl_Need;
}
