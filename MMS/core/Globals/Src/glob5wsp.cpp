// Resumable decoders of the WSP items: each continues the item where the
// previous chunk left it.
#include <cstring>

#include "glob0int.h"

namespace {

enum : MDword { UINTVAR_MAX_BYTES = 5, LONG_INT_MAX_LENGTH = 30 };
enum : MByte { TEXT_QUOTE = 0x7F, STRING_QUOTE = 0x22 };

enum TextKind { TEXT_STRING, QUOTED_STRING, TOKEN_TEXT, TEXT_VALUE };

// The caller keeps *pLongInt, *apIntByteCount and *pIntLen unchanged between chunks. A count of 0
// starts a new item; otherwise it is 1 for the first byte plus the value bytes stored. The value
// keeps its received byte order in an engine heap block, which the caller must release, also when
// the item stays incomplete.
V3_ESTATUS DecodeInteger(const MByte* apStartData, MDword aSize, MByte** pLongInt, MDword* apIntByteCount,
                         MDword* pIntLen, MDword* apBytesCopied, bool vp_ShortAllowed) {
  if ((apStartData == nullptr && aSize != 0) || pLongInt == nullptr || apIntByteCount == nullptr ||
      pIntLen == nullptr || apBytesCopied == nullptr)
    return V3_EBadArgument;
  *apBytesCopied = 0;
  // The three must agree before the item goes on: a count beyond the length would wrap vl_Missing
  // and let the copy run past the block.
  if (*apIntByteCount != 0 &&
      (*pLongInt == nullptr || *pIntLen > LONG_INT_MAX_LENGTH || *apIntByteCount - 1 > *pIntLen))
    return V3_EBadArgument;
  if (aSize == 0) return V3_EEndOfBuffer;
  MDword i = 0;
  if (*apIntByteCount == 0) {
    const MByte b = apStartData[0];
    // Short form: the value is the low seven bits, so 85 gives the single byte 05 and the item is
    // complete at once.
    if (vp_ShortAllowed && (b & 0x80) != 0) {
      auto* v = static_cast<MByte*>(MMS_MemMgr_Allocate(1));
      if (v == nullptr) return V3_EOutOfMemory;
      *v = static_cast<MByte>(b & 0x7F);
      *pLongInt = v;
      *pIntLen = 1;
      *apIntByteCount = 1;
      *apBytesCopied = 1;
      return V3_ENoError;
    }
    if (b > LONG_INT_MAX_LENGTH) return V3_EIntValNot;
    // A zero length still gets one zeroed byte here, so the caller receives a block although
    // *pIntLen is 0.
    const MDword vl_Room = b == 0 && vp_ShortAllowed ? 1 : b;
    auto* v = static_cast<MByte*>(MMS_MemMgr_Callocate(1, vl_Room));
    if (v == nullptr) return V3_EOutOfMemory;
    *pLongInt = v;
    *pIntLen = b;
    *apIntByteCount = 1;
    i = 1;
  }
  // For 02 01 in one chunk and F4 in the next, the first call stores 01 and leaves the count at 2;
  // the second finds 2 - 1 = 1 byte missing, stores F4 and completes the item.
  const MDword vl_Missing = *pIntLen - (*apIntByteCount - 1);
  const MDword vl_Take = vl_Missing < aSize - i ? vl_Missing : aSize - i;
  if (vl_Take != 0) std::memcpy(*pLongInt + (*apIntByteCount - 1), apStartData + i, vl_Take);
  *apIntByteCount += vl_Take;
  *apBytesCopied = i + vl_Take;
  return *apIntByteCount - 1 == *pIntLen ? V3_ENoError : V3_EEndOfBuffer;
}

// The shared text reader. It grows *apOutText with each chunk and keeps it zero-terminated, so the
// caller can read the partial text. For TEXT_STRING the count includes one for that added zero;
// for the other kinds it does not.
V3_ESTATUS DecodeText(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                      MDword* apBytesCopied, TextKind vp_Kind) {
  if ((apStartData == nullptr && aSize != 0) || apOutText == nullptr || apTextByteCount == nullptr ||
      apBytesCopied == nullptr)
    return V3_EBadArgument;
  *apBytesCopied = 0;
  MDword& n = *apTextByteCount;
  // The pointer is tested too: after a chunk holding only the opening quote of a quoted string the
  // count is still 0, and a second quote would otherwise be dropped as well.
  const bool vl_Start = n == 0 && *apOutText == nullptr;
  // Where this chunk's bytes go.
  const MDword vl_At = vp_Kind == TEXT_STRING && n != 0 ? n - 1 : n;
  if (!vl_Start && (*apOutText == nullptr || vl_At >= MMS_MemMgr_BlockSize(*apOutText))) return V3_EBadArgument;
  MDword i = 0;
  if (vl_Start && aSize != 0 &&
      ((vp_Kind == TEXT_STRING && apStartData[0] == TEXT_QUOTE) ||
       (vp_Kind == QUOTED_STRING && apStartData[0] == STRING_QUOTE)))
    i = 1;
  MDword vl_Count;
  bool vl_Ended;
  if (vp_Kind == TEXT_VALUE) {
    vl_Count = 0;
    while (i + vl_Count < aSize && apStartData[i + vl_Count] != 0 && apStartData[i + vl_Count] != ';') ++vl_Count;
    vl_Ended = i + vl_Count < aSize;
    // The ending byte counts as consumed, so the caller goes on after it.
    if (vl_Ended) ++vl_Count;
  } else {
    V3_ESTATUS vl_Flag;
    vl_Count = GetCharCount(apStartData + i, aSize - i, &vl_Flag);
    vl_Ended = vl_Flag == V3_EStringTerminatorFound;
  }
  // Keeps the block size below from wrapping to a small number.
  if (vl_At > 0xFFFFFFF0u - vl_Count) return V3_EOutOfMemory;
  // Nothing came in: the text so far and its count stay as they are.
  if (vl_Count == 0 && i == 0) return V3_EEndOfBuffer;
  // The text so far, zero-terminated (also when only the quote came).
  auto* t = static_cast<MByte*>(mms_realloc_or_free(*apOutText, vl_At + vl_Count + 1));
  *apOutText = t;
  if (t == nullptr) {
    // The pointer is null now, so the count goes back to 0 to match it.
    n = 0;
    return V3_EOutOfMemory;
  }
  if (vl_Count != 0) std::memcpy(t + vl_At, apStartData + i, vl_Count);
  t[vl_At + vl_Count] = 0;
  // Overwrites a stored semicolon: "ab;" becomes "ab" with 3 bytes consumed.
  if (vp_Kind == TEXT_VALUE && vl_Ended) t[vl_At + vl_Count - 1] = 0;
  n = vl_At + vl_Count + (vp_Kind == TEXT_STRING ? 1 : 0);
  *apBytesCopied = i + vl_Count;
  return vl_Ended ? V3_ENoError : V3_EEndOfBuffer;
}

}  // namespace

// *aplLen is both the result and the state between chunks, so it must be 0 before the first one.
// Each byte adds seven bits, and a clear top bit ends the number: 81 00 gives 1 * 128 + 0 = 128.
V3_ESTATUS DecodeUintVar(const MByte* apStartData, MDword aSize, MDword* aplLen, MDword* apBytesRead) {
  if ((apStartData == nullptr && aSize != 0) || aplLen == nullptr || apBytesRead == nullptr) return V3_EBadArgument;
  *apBytesRead = 0;
  for (MDword i = 0; i < aSize; ++i) {
    // Above 0x01FFFFFF, the shift by seven would push bits out of the 32-bit value.
    if (i == UINTVAR_MAX_BYTES || *aplLen > 0x01FFFFFFu) return V3_EIntValNot;
    const MByte b = apStartData[i];
    *aplLen = *aplLen << 7 | (b & 0x7Fu);
    *apBytesRead = i + 1;
    if ((b & 0x80) == 0) return V3_ENoError;
  }
  return V3_EEndOfBuffer;
}

V3_ESTATUS DecodeIntValue(const MByte* apStartData, MDword aSize, MByte** pLongInt, MDword* apIntByteCount,
                          MDword* pIntLen, MDword* apBytesCopied) {
  return DecodeInteger(apStartData, aSize, pLongInt, apIntByteCount, pIntLen, apBytesCopied, true);
}

// Without the short form, a first byte of 80 or more is just a length above 30 and gives
// V3_EIntValNot.
V3_ESTATUS DecodeLongInt(const MByte* apStartData, MDword aSize, MByte** pLongInt, MDword* apIntByteCount,
                         MDword* pIntLen, MDword* apBytesCopied) {
  return DecodeInteger(apStartData, aSize, pLongInt, apIntByteCount, pIntLen, apBytesCopied, false);
}

V3_ESTATUS DecodeTextString(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                            MDword* apBytesCopied) {
  return DecodeText(apStartData, aSize, apOutText, apTextByteCount, apBytesCopied, TEXT_STRING);
}

// Drops the opening quote only; a closing one would stay in the text.
V3_ESTATUS DecodeQuotedString(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                              MDword* apBytesCopied) {
  return DecodeText(apStartData, aSize, apOutText, apTextByteCount, apBytesCopied, QUOTED_STRING);
}

V3_ESTATUS DecodeTokenText(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                           MDword* apBytesCopied) {
  return DecodeText(apStartData, aSize, apOutText, apTextByteCount, apBytesCopied, TOKEN_TEXT);
}

V3_ESTATUS DecodeExtensionMedia(const MByte* apStartData, MDword aSize, MByte** apOutText,
                                MDword* apTextByteCount, MDword* apBytesCopied) {
  return DecodeText(apStartData, aSize, apOutText, apTextByteCount, apBytesCopied, TOKEN_TEXT);
}

V3_ESTATUS DecodeTextValue(const MByte* apStartData, MDword aSize, MByte** apOutText, MDword* apTextByteCount,
                           MDword* apBytesCopied) {
  return DecodeText(apStartData, aSize, apOutText, apTextByteCount, apBytesCopied, TEXT_VALUE);
}

// Counts the zero byte when there is one: "ab" with its zero gives 3. Without one, all aSize bytes
// count and the flag is V3_EMimeError, which DecodeText takes as a request for more. aFlag may be
// null.
MDword GetCharCount(const MByte* apData, MDword aSize, V3_ESTATUS* aFlag) {
  const void* z = apData != nullptr && aSize != 0 ? std::memchr(apData, 0, aSize) : nullptr;
  if (z == nullptr) {
    if (aFlag != nullptr) *aFlag = V3_EMimeError;
    return apData != nullptr ? aSize : 0;
  }
  if (aFlag != nullptr) *aFlag = V3_EStringTerminatorFound;
  return static_cast<MDword>(static_cast<const MByte*>(z) - apData) + 1;
}
