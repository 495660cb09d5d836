// Slide texts of any content through the text-object scan and each
// recogniser at any start and length: nothing is read outside the text,
// every object lies inside it in text order, and the engine heap gets back
// all it lent.
#include <algorithm>
#include <vector>

#include "evextract.h"
#include "fuzzkit.h"
#include "mmsdevtest.h"

namespace {

// Characters the recognisers care about, picked by a byte's low bits; the
// high bit takes the byte (with the next) as a raw UCS-2 character.
const char kChars[] = "0123456789.@/\\:+*# wWpPhHtTvVxX?-_ac\r\n";

alignas(16) u8 g_Area[1 << 18];

struct Obj {
  size_t start, len;
  int kind;  // URLs and PVX files alike
  bool operator==(const Obj&) const = default;
};
int Kind(EV_E_TEXT_OBJ_TYPE k) { return k == EPVXFile ? EUrl : k; }

// The scan done the plain way: every recogniser from every position.
std::vector<Obj> Reference(const UCS2* t, u16 len) {
  std::vector<Obj> out;
  u16 unused = 0;
  for (u32 i = 0; i + 1 < len;) {
    u16 end = static_cast<u16>(i);
    int kind = 0;
    if (GetMailId(t, len, &end)) kind = EMail;
    else if (GetUrl(t, len, &end)) kind = EUrl;
    else if (GetIpAddress(t, len, &end, &unused)) kind = EIpAddress;
    else if (GetNumber(t, len, &end, &unused)) kind = ENumber;
    if (kind == 0) {
      i = end + 1u;
      continue;
    }
    out.push_back({i, static_cast<size_t>(end - i + 1), kind});
    if (end - i < 39) {
      i = end + 1u;
    } else {
      i = end;
      while (i < len && IsPhoneDigit(t[i])) ++i;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  mmsdevtest::Reset();
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  const MDword before = MMS_MemMgr_TotalAvailableMemory();
  fuzzkit::Input in(data, size);
  const u16 maxPvx = in.Byte();
  mmsdevtest::Rec().maxPvxUrlLength = maxPvx;
  const u16 start = in.Word();
  const std::vector<u8> rest = in.Rest();
  std::vector<UCS2> text;
  for (size_t i = 0; i < rest.size(); ++i) {
    const u8 b = rest[i];
    if (b & 0x80) {
      const u8 lo = i + 1 < rest.size() ? rest[++i] : 0;
      text.push_back(static_cast<UCS2>((b & 0x7F) << 8 | lo));
    } else if (b == 0x7F) {
      text.push_back(0x00A0);
    } else {
      text.push_back(static_cast<UCS2>(kChars[b % (sizeof kChars - 1)]));
    }
  }
  // Exactly the text: a read past it is a heap overflow.
  std::vector<UCS2> exact(text);
  exact.shrink_to_fit();
  const u16 len = static_cast<u16>(exact.size());
  const UCS2* t = exact.empty() ? nullptr : exact.data();

  auto* info = static_cast<EV_S_TEXT_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_TEXT_INFO)));
  FUZZ_CHECK(info != nullptr, "no memory for the record");
  info->omh.freeFunc = FreeTextInfo;
  const V3_ESTATUS r = GetTextObj(t, len, info);
  FUZZ_CHECK(r == V3_ENoError, "scan failed with memory to spare");
  FUZZ_CHECK(len == 0 ? info->NumOfObjects == 0 : info->NumOfObjects >= 1, "whole-text entry");
  const UCS2* prev = t;
  std::vector<Obj> found;
  for (u16 k = 0; k < info->NumOfObjects; ++k) {
    const EV_S_TEXT_OBJ_DESC& d = info->pTextObj[k];
    FUZZ_CHECK(d.LenOfObj >= 1 && d.StartOfObj >= t && d.StartOfObj + d.LenOfObj <= t + len, "object outside the text");
    FUZZ_CHECK((k == 0) == (d.TextObjType == EFull), "EFull only as entry 0");
    if (k > 1) FUZZ_CHECK(d.StartOfObj > prev, "objects out of text order");
    if (k > 0) prev = d.StartOfObj;
    if (d.TextObjType == ENumber) FUZZ_CHECK(d.LenOfObj >= 3 && d.LenOfObj <= 40, "number length");
    if (k > 0) found.push_back({static_cast<size_t>(d.StartOfObj - t), d.LenOfObj, Kind(d.TextObjType)});
  }
  FUZZ_CHECK(found == Reference(t, len), "the scan differs from every recogniser at every position");
  info->omh.freeFunc(info);

  // Each recogniser from any start at any length up to the text's.
  if (len != 0) {
    const u16 sublen = static_cast<u16>(1 + start % len);
    u16 unused = 0;
    for (u16 i = 0; i < sublen; ++i) {
      u16 k = i;
      if (GetMailId(t, sublen, &k)) FUZZ_CHECK(k >= i && k < sublen, "mail end");
      k = i;
      if (GetUrl(t, sublen, &k)) FUZZ_CHECK(k >= i && k < sublen, "URL end");
      k = i;
      if (GetIpAddress(t, sublen, &k, &unused)) FUZZ_CHECK(k >= i && k < sublen, "IP end");
      k = i;
      if (GetNumber(t, sublen, &k, &unused)) FUZZ_CHECK(k > i && k < sublen, "number end");
      else FUZZ_CHECK(k >= i && k <= i + 1u, "number stop");
    }
  }
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == before, "engine memory kept");
  return 0;
}
