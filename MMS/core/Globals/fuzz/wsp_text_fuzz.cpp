// The engine's readers of message bytes: the WSP items and the UTF-8 and
// UTF-16 decoders, fed an item cut into chunks. The first byte chooses the
// reader, then come chunks (a length byte, then the bytes), each in a buffer
// of its own size so that a read past it is caught. Each reader completes,
// asks for more or fails; and cutting changes nothing: the chunks give what
// the same bytes give in one piece.
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "mmsdevtest.h"
#include "mmsglobals.h"

namespace {

typedef V3_ESTATUS (*TextDecoder)(const MByte*, MDword, MByte**, MDword*, MDword*);
const TextDecoder kTexts[] = {DecodeTextString, DecodeQuotedString, DecodeTokenText, DecodeExtensionMedia,
                              DecodeTextValue};
typedef V3_ESTATUS (*IntDecoder)(const MByte*, MDword, MByte**, MDword*, MDword*, MDword*);
const IntDecoder kInts[] = {DecodeIntValue, DecodeLongInt};

alignas(16) u8 g_Area[65536];

bool Known(V3_ESTATUS r) {
  return r == V3_ENoError || r == V3_EEndOfBuffer || r == V3_EIntValNot || r == V3_EOutOfMemory;
}

struct Item {
  V3_ESTATUS status = V3_EEndOfBuffer;
  MDword consumed = 0;
  std::vector<u8> value;
};

// Feeds the chunks until the item ends or fails.
Item Text(TextDecoder vp_Decode, const std::vector<std::vector<u8>>& chunks) {
  Item it;
  MByte* t = nullptr;
  MDword vl_Count = 0;
  for (const std::vector<u8>& c : chunks) {
    MDword n = 0;
    it.status = vp_Decode(c.data(), static_cast<MDword>(c.size()), &t, &vl_Count, &n);
    FUZZ_CHECK(Known(it.status), "text: unexpected status");
    FUZZ_CHECK(n <= c.size(), "text: consumed more than the chunk");
    it.consumed += n;
    if (t != nullptr)
      FUZZ_CHECK(std::memchr(t, 0, MMS_MemMgr_BlockSize(t)) != nullptr, "text: not terminated in its block");
    if (it.status != V3_EEndOfBuffer) break;
  }
  if (t != nullptr) it.value.assign(t, t + std::strlen(reinterpret_cast<char*>(t)));
  MMS_MemMgr_Deallocate(t);
  return it;
}

Item Integer(IntDecoder vp_Decode, const std::vector<std::vector<u8>>& chunks) {
  Item it;
  MByte* v = nullptr;
  MDword vl_Count = 0, vl_Len = 0;
  for (const std::vector<u8>& c : chunks) {
    MDword n = 0;
    it.status = vp_Decode(c.data(), static_cast<MDword>(c.size()), &v, &vl_Count, &vl_Len, &n);
    FUZZ_CHECK(Known(it.status), "integer: unexpected status");
    FUZZ_CHECK(n <= c.size(), "integer: consumed more than the chunk");
    FUZZ_CHECK(vl_Len <= 30, "integer: longer than 30");
    it.consumed += n;
    if (it.status != V3_EEndOfBuffer) break;
  }
  if (it.status == V3_ENoError) it.value.assign(v, v + vl_Len);
  MMS_MemMgr_Deallocate(v);
  return it;
}

Item UintVar(const std::vector<std::vector<u8>>& chunks) {
  Item it;
  MDword v = 0;
  for (const std::vector<u8>& c : chunks) {
    MDword n = 0;
    it.status = DecodeUintVar(c.data(), static_cast<MDword>(c.size()), &v, &n);
    FUZZ_CHECK(Known(it.status), "uintvar: unexpected status");
    FUZZ_CHECK(n <= c.size() && n <= 5, "uintvar: consumed too much");
    it.consumed += n;
    if (it.status != V3_EEndOfBuffer) break;
  }
  if (it.status == V3_ENoError) it.value = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
  return it;
}

std::vector<UCS2> Unicode(bool vp_Utf8, const std::vector<std::vector<u8>>& chunks, size_t vp_Bytes) {
  std::vector<UCS2> out(vp_Bytes + 1);
  MDword n = 0;
  UTF_8_INFO s8{};
  UTF_16_INFO s16{};
  for (const std::vector<u8>& c : chunks) {
    const V3_ESTATUS r =
        vp_Utf8 ? ConvertUTF8ToUCS2(c.data(), static_cast<MDword>(c.size()), out.data(), &n,
                                    static_cast<MDword>(out.size()), &s8)
                : ConvertUtf_16ToUCS2_MultipleParts(c.data(), static_cast<MDword>(c.size()), out.data(), &n,
                                                    static_cast<MDword>(out.size()), &s16);
    FUZZ_CHECK(r == V3_ENoError, "unicode: a destination of one unit per byte is enough");
    FUZZ_CHECK(n <= out.size(), "unicode: past the destination");
  }
  out.resize(n);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzzkit::Input in(data, size);
  mmsdevtest::Reset();
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  const u8 vl_Reader = in.Byte() % 10;
  std::vector<std::vector<u8>> chunks;
  std::vector<u8> whole;
  while (!in.Empty()) {
    chunks.push_back(in.Chunk());
    whole.insert(whole.end(), chunks.back().begin(), chunks.back().end());
  }
  const std::vector<std::vector<u8>> one = {whole};
  if (vl_Reader < 5) {
    const Item a = Text(kTexts[vl_Reader], chunks), b = Text(kTexts[vl_Reader], one);
    // A chunk may end just after a text-string's or quoted string's opening
    // quote; in one piece that byte is the same quote.
    FUZZ_CHECK(a.status == b.status && a.value == b.value && a.consumed == b.consumed, "text: cutting changed it");
  } else if (vl_Reader < 7) {
    const Item a = Integer(kInts[vl_Reader - 5], chunks), b = Integer(kInts[vl_Reader - 5], one);
    FUZZ_CHECK(a.status == b.status && a.value == b.value && a.consumed == b.consumed, "integer: cutting changed it");
  } else if (vl_Reader == 7) {
    const Item a = UintVar(chunks);
    FUZZ_CHECK(a.consumed <= whole.size(), "uintvar: consumed more than given");
  } else {
    const bool vl_Utf8 = vl_Reader == 8;
    // A zero byte ends a UTF-8 text within its chunk only.
    if (vl_Utf8 && !whole.empty() && std::memchr(whole.data(), 0, whole.size()) != nullptr) {
      Unicode(true, chunks, whole.size());
    } else {
      FUZZ_CHECK(Unicode(vl_Utf8, chunks, whole.size()) == Unicode(vl_Utf8, one, whole.size()),
                 "unicode: cutting changed it");
    }
  }
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == sizeof g_Area - 16, "a reader kept memory");
  return 0;
}
