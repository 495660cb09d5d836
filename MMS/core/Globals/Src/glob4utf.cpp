// UCS-2 to and from UTF-8 and UTF-16 byte streams, chunk by chunk; byte order.
#include <cstring>

#include "glob0int.h"

namespace {

enum : UCS2 { BOM = 0xFEFF, SWAPPED_BOM = 0xFFFE };

// The position moves on only after a successful store, so a full destination keeps its text and
// its count as they were.
V3_ESTATUS Put(UCS2 vp_Unit, UCS2* pp_Out, MDword* pp_Pos, MDword vp_Capacity) {
  if (*pp_Pos >= vp_Capacity) return V3_EOutOfMemory;
  pp_Out[(*pp_Pos)++] = vp_Unit;
  return V3_ENoError;
}

// Decoded text: byte-order marks are left out.
V3_ESTATUS PutText(UCS2 vp_Unit, UCS2* pp_Out, MDword* pp_Pos, MDword vp_Capacity) {
  if (vp_Unit == BOM || vp_Unit == SWAPPED_BOM) return V3_ENoError;
  return Put(vp_Unit, pp_Out, pp_Pos, vp_Capacity);
}

// Length of the sequence a lead byte starts, 1 for a byte that leads
// nothing (stored as its own value). C0 and C1 could only start overlong
// forms.
u16 SequenceLength(MByte b) {
  // F0 and above also give 1, so a four-byte sequence comes out as one unit per byte: F0 9F 98 80
  // becomes 00F0 009F 0098 0080.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  return 1;
}

// Whether b may stand at position vp_Index (1 or 2) after vp_Lead: E0 must
// not start an overlong form, ED not an encoded surrogate.
bool Continues(MByte vp_Lead, u16 vp_Index, MByte b) {
  if (vp_Index == 1 && vp_Lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
  if (vp_Index == 1 && vp_Lead == 0xED) return b >= 0x80 && b <= 0x9F;
  return (b & 0xC0) == 0x80;
}

UCS2 Decode(const MByte* pp_Seq, u16 vp_Length) {
  return vp_Length == 2 ? Extract2ByteUTF8(pp_Seq) : Extract3ByteUTF8(pp_Seq);
}

}  // namespace

// Needs a unit below 0x800; a larger one would spill into the marker bits of the first byte. 00E9
// gives C3 A9.
MDword EncIn2ByteUtf(UCS2 aUnit, MByte* apOut) {
  apOut[0] = static_cast<MByte>(0xC0 | aUnit >> 6);
  apOut[1] = static_cast<MByte>(0x80 | (aUnit & 0x3F));
  return 2;
}

MDword EncIn3ByteUtf(UCS2 aUnit, MByte* apOut) {
  apOut[0] = static_cast<MByte>(0xE0 | aUnit >> 12);
  apOut[1] = static_cast<MByte>(0x80 | (aUnit >> 6 & 0x3F));
  apOut[2] = static_cast<MByte>(0x80 | (aUnit & 0x3F));
  return 3;
}

// Appends at *aSize, which the caller must set before the first call. A zero unit is converted
// like any other and does not end the text. When room runs out, the sequences already written stay
// and *aSize counts them.
V3_ESTATUS ConvertUCS2ToUtf_8(const UCS2* apucs2Data, MDword alUcs2Size, MByte* apOutData, MDword* aSize,
                              MDword aCapacity) {
  if ((apucs2Data == nullptr && alUcs2Size != 0) || apOutData == nullptr || aSize == nullptr) return V3_EBadArgument;
  for (MDword i = 0; i < alUcs2Size; ++i) {
    const UCS2 u = apucs2Data[i];
    const MDword n = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    // The first test keeps the subtraction from wrapping. Room is checked for the whole sequence,
    // so none is ever written in part: with 2 bytes left, a three-byte unit fails.
    if (*aSize > aCapacity || aCapacity - *aSize < n) return V3_EOutOfMemory;
    MByte* p = apOutData + *aSize;
    if (n == 1)
      *p = static_cast<MByte>(u);
    else if (n == 2)
      EncIn2ByteUtf(u, p);
    else
      EncIn3ByteUtf(u, p);
    *aSize += n;
  }
  return V3_ENoError;
}

UCS2 Extract2ByteUTF8(const MByte* apData) { return static_cast<UCS2>((apData[0] & 0x1F) << 6 | (apData[1] & 0x3F)); }

// Checks nothing, so the caller must have validated all three bytes. E2 82 AC gives 2000 + 0080 +
// 002C = 20AC.
UCS2 Extract3ByteUTF8(const MByte* apData) {
  return static_cast<UCS2>((apData[0] & 0x0F) << 12 | (apData[1] & 0x3F) << 6 | (apData[2] & 0x3F));
}

// Appends at *aplUcs2DataSize. *apUtfInfo carries a sequence cut by the chunk's end and must be
// zeroed before a text's first chunk. A cut sequence still answers V3_ENoError, so only a nonzero
// nNumOfBytesTobeRead tells the caller that the text stopped inside a character.
V3_ESTATUS ConvertUTF8ToUCS2(const MByte* apInData, MDword aSize, UCS2* apucs2Data, MDword* aplUcs2DataSize,
                             MDword aCapacity, UTF_8_INFO* apUtfInfo) {
  if ((apInData == nullptr && aSize != 0) || apucs2Data == nullptr || aplUcs2DataSize == nullptr ||
      apUtfInfo == nullptr || apUtfInfo->nNumOfBytesRead > sizeof apUtfInfo->buffer ||
      apUtfInfo->nNumOfBytesTobeRead > sizeof apUtfInfo->buffer)
    return V3_EBadArgument;
  UTF_8_INFO& st = *apUtfInfo;
  MDword i = 0;
  V3_ESTATUS r;
  // A sequence the previous chunk cut.
  if (st.nNumOfBytesTobeRead != 0) {
    while (st.nNumOfBytesRead < st.nNumOfBytesTobeRead && i < aSize) {
      // The byte that does not fit is left unread, and the main loop below treats it as the start
      // of something new.
      if (!Continues(st.buffer[0], st.nNumOfBytesRead, apInData[i])) break;
      st.buffer[st.nNumOfBytesRead++] = apInData[i++];
    }
    // Tested before the end of the chunk, because the chunk's last byte may be the very one that
    // completes the sequence.
    if (st.nNumOfBytesRead == st.nNumOfBytesTobeRead) {
      r = PutText(Decode(st.buffer, st.nNumOfBytesTobeRead), apucs2Data, aplUcs2DataSize, aCapacity);
      st = UTF_8_INFO{};
      if (r != V3_ENoError) return r;
    } else if (i == aSize) {
      return V3_ENoError;
    } else {
      // Broken: the lead byte stands for itself, the bytes after it lead nothing.
      for (u16 k = 0; k < st.nNumOfBytesRead; ++k)
        if ((r = Put(st.buffer[k], apucs2Data, aplUcs2DataSize, aCapacity)) != V3_ENoError) return r;
      // Gives the same units as uncut input: E2 82 at the end of one chunk and 41 in the next
      // become 00E2 0082 here, and the main loop adds 0041.
      st = UTF_8_INFO{};
    }
  }
  // Counts locally from here on. The count is written back after the loop whatever the status, so
  // units stored before a failure stay counted.
  MDword o = *aplUcs2DataSize;
  V3_ESTATUS vl_Status = V3_ENoError;
  while (i < aSize) {
    const MByte b = apInData[i];
    // Whole, valid sequences with room for their unit; ASCII eight at a
    // time while no zero byte comes.
    if (b < 0x80 && b != 0 && o < aCapacity) {
      if (aSize - i >= 8 && aCapacity - o >= 8) {
        u64 w;
        std::memcpy(&w, apInData + i, 8);
        // Finds any byte that is zero or above 7F. Subtracting 1 from each byte turns 00 into FF,
        // whose top bit shows; w itself is ORed in because 80 would become 7F and slip through. A
        // borrow can only occur when a zero byte is present, so eight plain bytes always pass.
        // Byte order does not matter.
        if (((w | (w - 0x0101010101010101ull)) & 0x8080808080808080ull) == 0) {
          for (int k = 0; k < 8; ++k) apucs2Data[o + k] = apInData[i + k];
          o += 8;
          i += 8;
          continue;
        }
      }
      apucs2Data[o++] = b;
      ++i;
      continue;
    }
    // From here the quick path handles complete, valid sequences only. Anything cut or broken, or
    // a full destination, falls through to the general code below, which alone saves state and
    // reports errors.
    if (b >= 0xC2 && o < aCapacity) {
      if (b <= 0xDF) {
        if (aSize - i >= 2 && (apInData[i + 1] & 0xC0) == 0x80) {
          apucs2Data[o++] = Extract2ByteUTF8(apInData + i);
          i += 2;
          continue;
        }
      } else if (b <= 0xEF && aSize - i >= 3) {
        const MByte b1 = apInData[i + 1];
        // The same second-byte limits as in Continues; the two must stay in step, or a sequence
        // would decode differently when a chunk boundary cuts it.
        if (b1 >= (b == 0xE0 ? 0xA0 : 0x80) && b1 <= (b == 0xED ? 0x9F : 0xBF) && (apInData[i + 2] & 0xC0) == 0x80) {
          const UCS2 u = Extract3ByteUTF8(apInData + i);
          if (u != BOM && u != SWAPPED_BOM) apucs2Data[o++] = u;
          i += 3;
          continue;
        }
      }
    }
    // A zero byte ends this chunk's text: the bytes after it are ignored and the status stays
    // V3_ENoError.
    if (b == 0) break;
    const u16 n = SequenceLength(b);
    u16 k = 1;
    while (k < n && i + k < aSize && Continues(b, k, apInData[i + k])) ++k;
    if (k == n) {
      if (n == 1) {
        vl_Status = Put(b, apucs2Data, &o, aCapacity);
      } else {
        // PutText accepts a byte-order mark even when the destination is full, as the mark takes
        // no room.
        vl_Status = PutText(Decode(apInData + i, n), apucs2Data, &o, aCapacity);
      }
      if (vl_Status != V3_ENoError) break;
      i += n;
    } else if (i + k == aSize) {
      // All bytes so far fit but the chunk is over: a chunk ending in E2 82 saves 2 of 3 bytes for
      // the next call.
      st.nNumOfBytesTobeRead = n;
      st.nNumOfBytesRead = k;
      std::memcpy(st.buffer, apInData + i, k);
      break;
    } else {
      // Only the lead byte is used up; the bytes after it are examined afresh, so E2 41 gives 00E2
      // 0041.
      if ((vl_Status = Put(b, apucs2Data, &o, aCapacity)) != V3_ENoError) break;
      ++i;
    }
  }
  *aplUcs2DataSize = o;
  return vl_Status;
}

// For a text in one piece. A byte left over at the end means an odd length and is an error, though
// the whole units before it are already stored and counted.
V3_ESTATUS ConvertUtf_16ToUCS2(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                               MDword* aplUCS2DataSize, MDword aCapacity) {
  UTF_16_INFO st{};
  const V3_ESTATUS r =
      ConvertUtf_16ToUCS2_MultipleParts(ap8BitString, alSize, apUcs2String, aplUCS2DataSize, aCapacity, &st);
  if (r != V3_ENoError) return r;
  return st.nNumOfBytesRead != 0 ? V3_EInvalidCharacters : V3_ENoError;
}

// *apUtf16Info must be zeroed before the first chunk. It keeps an odd last byte and the byte
// order, so FF, then FE 41, then 00 gives 0041 just as the uncut bytes do.
V3_ESTATUS ConvertUtf_16ToUCS2_MultipleParts(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                                             MDword* aplUCS2DataSize, MDword aCapacity,
                                             UTF_16_INFO* apUtf16Info) {
  if ((ap8BitString == nullptr && alSize != 0) || apUcs2String == nullptr || aplUCS2DataSize == nullptr ||
      apUtf16Info == nullptr || apUtf16Info->nNumOfBytesRead > 1)
    return V3_EBadArgument;
  UTF_16_INFO& st = *apUtf16Info;
  for (MDword i = 0; i < alSize; ++i) {
    st.buffer[st.nNumOfBytesRead++] = ap8BitString[i];
    if (st.nNumOfBytesRead < 2) continue;
    st.nNumOfBytesRead = 0;
    // Only the first pair can choose the byte order. Without a mark the text is big-endian and
    // that pair is stored as text; a later FEFF is stored too, unlike in the UTF-8 decoder.
    if (!st.bEndianChecked) {
      st.bEndianChecked = MTrue;
      if (st.buffer[0] == 0xFF && st.buffer[1] == 0xFE) {
        st.bEndianOrder = 1;
        continue;
      }
      st.bEndianOrder = 0;
      if (st.buffer[0] == 0xFE && st.buffer[1] == 0xFF) continue;
    }
    const UCS2 u = st.bEndianOrder ? static_cast<UCS2>(st.buffer[1] << 8 | st.buffer[0])
                                   : static_cast<UCS2>(st.buffer[0] << 8 | st.buffer[1]);
    if (Put(u, apUcs2String, aplUCS2DataSize, aCapacity) != V3_ENoError) return V3_EOutOfMemory;
  }
  return V3_ENoError;
}

MBool IsLittleEndian() {
  const u16 v = 1;
  u8 b;
  std::memcpy(&b, &v, 1);
  return b == 1 ? MTrue : MFalse;
}

// Input and output must not overlap, since a reversal would read bytes it has already overwritten.
// Bytes 12 34 read into a u16 give 0x1234 on either kind of host.
void ReadBigEndianDataToHostOrder(MDword numBytes, const MByte* pInputBuff, void* pOutBuff) {
  auto* out = static_cast<MByte*>(pOutBuff);
  for (MDword i = 0; i < numBytes; ++i) out[i] = IsLittleEndian() ? pInputBuff[numBytes - 1 - i] : pInputBuff[i];
}

void ReadLittleEndianDataToHostOrder(MDword numBytes, const MByte* pInputBuff, void* pOutBuff) {
  auto* out = static_cast<MByte*>(pOutBuff);
  for (MDword i = 0; i < numBytes; ++i) out[i] = IsLittleEndian() ? pInputBuff[i] : pInputBuff[numBytes - 1 - i];
}

MByte GetLsbByte(u16 aValue) { return static_cast<MByte>(aValue); }
MByte GetMsbByte(u16 aValue) { return static_cast<MByte>(aValue >> 8); }

MDword GetAbsVal(const void* aEndAdd, const void* aStartAdd) {
  const uintptr_t e = reinterpret_cast<uintptr_t>(aEndAdd), s = reinterpret_cast<uintptr_t>(aStartAdd);
  return static_cast<MDword>(e > s ? e - s : s - e);
}
