// Message text of any content: the numbers, URLs and e-mail addresses cut
// out of it into their lists, and each scanner over the exact bytes.
// Input: a first byte giving the sender's length (mod 24), the sender,
// then the text (cut at 1,920 bytes; a zero ends it for the cutters).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "smsscan.h"

namespace {
void Check(bool vp_Found, u16 s, u16 e, size_t n) {
  if (vp_Found && (s > e || e >= n)) std::abort();
}

// Every string of a list lies inside it; returns how many there are.
size_t Walk(const char* pp_List) {
  size_t n = 0;
  for (const char* p = sms5_08GetCutURL(0, pp_List); p != nullptr; p = sms5_08GetCutURL(static_cast<u8>(++n), pp_List)) {
    if (p < pp_List || p >= pp_List + SMS_CUT_LIST_SIZE) std::abort();
    if (n > 255) std::abort();
  }
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t vl_Sender = std::min<size_t>(data[0] % 24, size - 1);
  const std::string sender(reinterpret_cast<const char*>(data + 1), vl_Sender);
  const size_t n = std::min<size_t>(size - 1 - vl_Sender, SMS_CUT_TEXT_MAX);
  const char* raw = reinterpret_cast<const char*>(data + 1 + vl_Sender);

  // The scanners over exactly n bytes (no terminator).
  std::unique_ptr<char[]> exact(new char[n == 0 ? 1 : n]);
  std::memcpy(exact.get(), raw, n);
  u16 s = 0, e = 0;
  Check(FindNumberString(exact.get(), static_cast<u16>(n), &s, &e), s, e, n);
  Check(FindURLHeaderString(exact.get(), static_cast<u16>(n), &s, &e), s, e, n);
  Check(FindURLString(exact.get(), static_cast<u16>(n), &s, &e), s, e, n);
  Check(FindEmailString(exact.get(), static_cast<u16>(n), &s, &e), s, e, n);
  IsValidURLString(exact.get(), static_cast<u16>(n));
  InterNumberString(exact.get(), static_cast<u16>(n));

  // The cutters over the text ended by a zero.
  std::unique_ptr<char[]> text(new char[n + 1]);
  std::memcpy(text.get(), raw, n);
  text[n] = 0;
  const u8 vl_Numbers = smsCutNumFromSmsText(text.get(), sender.c_str(), 0);
  if (vl_Numbers > SMS_CUT_NUM_MAX) std::abort();
  for (u8 k = 0; k < vl_Numbers; ++k)
    if (strnlen(ga_CutNumList[k], SMS_CUT_NUM_LEN + 1) > SMS_CUT_NUM_LEN || ga_CutNumList[k][0] == 0) std::abort();
  std::unique_ptr<char[]> list(new char[SMS_CUT_LIST_SIZE]);
  const u8 vl_Urls = sms5_07ExtractUrl(text.get(), list.get());
  if (vl_Urls > SMS_CUT_URL_MAX || Walk(list.get()) != vl_Urls) std::abort();
  const u8 vl_Mails = sms5_07ExtractEmail(text.get(), list.get());
  if (Walk(list.get()) != vl_Mails) std::abort();
  for (u8 k = 0; k < vl_Mails; ++k)
    if (std::strlen(sms5_08GetCutURL(k, list.get())) > SMS_CUT_EMAIL_LEN) std::abort();
  return 0;
}
