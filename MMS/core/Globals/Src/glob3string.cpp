// Safe strings, UCS-2 and 8-bit string handling.
#include <cstring>

#include "glob0int.h"

namespace {

UCS2 LowAscii(UCS2 c) { return c >= 'A' && c <= 'Z' ? static_cast<UCS2>(c + ('a' - 'A')) : c; }
char LowByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

UCS2* NewUnits(MDword aChars) {
  if (aChars >= 0x7FFFFFFFu) return nullptr;
  return static_cast<UCS2*>(MMS_MemMgr_Allocate((aChars + 1) * static_cast<MDword>(sizeof(UCS2))));
}

V3_ESTATUS AppendBytes(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String, MDword* aplUCS2DataSize,
                       MDword aCapacity, MByte vp_Mask) {
  if (ap8BitString == nullptr || apUcs2String == nullptr || aplUCS2DataSize == nullptr) return V3_EBadArgument;
  for (MDword i = 0; i < alSize; ++i) {
    if (*aplUCS2DataSize >= aCapacity) return V3_EOutOfMemory;
    const MByte b = static_cast<MByte>(ap8BitString[i] & vp_Mask);
    apUcs2String[(*aplUCS2DataSize)++] = b;
    if (b == 0) break;
  }
  return V3_ENoError;
}

}  // namespace

MSafeString* MakeSafeString() {
  auto* s = static_cast<MSafeString*>(MMS_MemMgr_Callocate(1, sizeof(MSafeString)));
  if (s != nullptr) s->memHeader.freeFunc = SafeStringDestructor;
  return s;
}

MSafeString* MakeSafeStringFromString(const UCS2* source) {
  MSafeString* s = MakeSafeString();
  if (s == nullptr) return nullptr;
  s->pString = MMS_CreateCopyString(source);
  if (s->pString == nullptr) {
    MMS_MemMgr_Deallocate(s);
    return nullptr;
  }
  s->size = (MMS_GetStringChars(source) + 1) * static_cast<MDword>(sizeof(UCS2));
  return s;
}

void SafeStringDestructor(void* pBuffer) {
  glob_EngineLock l(__LINE__, __FILE__);
  StaticSafeStringDestructor(pBuffer);
  MMS_MemMgr_Deallocate(pBuffer);
}

void StaticSafeStringDestructor(void* pBuffer) {
  auto* s = static_cast<MSafeString*>(pBuffer);
  if (s == nullptr) return;
  MMS_MemMgr_Deallocate(s->pString);
  s->pString = nullptr;
  s->size = 0;
}

MDword MMS_GetStringChars(const UCS2* pText) {
  MDword n = 0;
  if (pText != nullptr)
    while (pText[n] != 0) ++n;
  return n;
}

MWord MMS_GetStringBytes(const UCS2* pText) {
  if (pText == nullptr) return 0;
  return static_cast<MWord>(2 * (MMS_GetStringChars(pText) + 1));
}

int MMS_FindChar(const UCS2* pString, UCS2 ch) {
  if (pString == nullptr) return -1;
  for (int i = 0; pString[i] != 0; ++i)
    if (pString[i] == ch) return i;
  return -1;
}

MBool MMS_StringCompare(const UCS2* pString1, const UCS2* pString2) {
  if (pString1 == nullptr || pString2 == nullptr) return MFalse;
  for (MDword i = 0;; ++i) {
    if (pString1[i] != pString2[i]) return MFalse;
    if (pString1[i] == 0) return MTrue;
  }
}

MBool MMS_StringICompare(const UCS2* pString1, const UCS2* pString2) {
  if (pString1 == nullptr || pString2 == nullptr) return MFalse;
  for (MDword i = 0;; ++i) {
    if (LowAscii(pString1[i]) != LowAscii(pString2[i])) return MFalse;
    if (pString1[i] == 0) return MTrue;
  }
}

UCS2* MMS_AppendString(const UCS2* pString1, const UCS2* pString2) {
  if (pString1 == nullptr && pString2 == nullptr) return nullptr;
  const MDword n1 = MMS_GetStringChars(pString1), n2 = MMS_GetStringChars(pString2);
  UCS2* s = NewUnits(n1 + n2);
  if (s == nullptr) return nullptr;
  if (n1 != 0) std::memcpy(s, pString1, n1 * sizeof(UCS2));
  if (n2 != 0) std::memcpy(s + n1, pString2, n2 * sizeof(UCS2));
  s[n1 + n2] = 0;
  return s;
}

UCS2* MMS_CreateCopyString(const UCS2* pSrc) {
  if (pSrc == nullptr) return nullptr;
  UCS2* s = nullptr;
  return MMS_CreateNullTerminatedString(&s, pSrc, MMS_GetStringChars(pSrc)) == V3_ENoError ? s : nullptr;
}

V3_ESTATUS MMS_CreateNullTerminatedString(UCS2** ppDest, const UCS2* pSrc, MDword aChars) {
  if (ppDest == nullptr || (pSrc == nullptr && aChars != 0)) return V3_EBadArgument;
  UCS2* s = NewUnits(aChars);
  *ppDest = s;
  if (s == nullptr) return V3_EOutOfMemory;
  if (aChars != 0) std::memcpy(s, pSrc, aChars * sizeof(UCS2));
  s[aChars] = 0;
  return V3_ENoError;
}

UCS2* CreateString(MDword aChars) {
  UCS2* s = NewUnits(aChars);
  if (s != nullptr) s[aChars] = 0;
  return s;
}

V3_ESTATUS MMS_SignedWordToString(MInt32 dwValue, UCS2* pString, MDword aCapacity) {
  if (pString == nullptr) return V3_EBadArgument;
  UCS2 al_Digits[MMS_SIGNED_WORD_CHARS];
  MDword n = 0;
  // The magnitude in 64 bits: -2^31 has no 32-bit positive.
  s64 v = dwValue;
  const bool vl_Negative = v < 0;
  if (vl_Negative) v = -v;
  do {
    al_Digits[n++] = static_cast<UCS2>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const MDword vl_Chars = n + (vl_Negative ? 1 : 0);
  if (vl_Chars + 1 > aCapacity) return V3_EOutOfMemory;
  MDword i = 0;
  if (vl_Negative) pString[i++] = '-';
  while (n != 0) pString[i++] = al_Digits[--n];
  pString[i] = 0;
  return V3_ENoError;
}

UCS2 ConvertCharToLowCase(UCS2 aUcs2Char) { return LowAscii(aUcs2Char); }

UCS2* ConvertUcs2StrLowCase(UCS2* apUcs2Str) {
  if (apUcs2Str != nullptr)
    for (UCS2* p = apUcs2Str; *p != 0; ++p) *p = LowAscii(*p);
  return apUcs2Str;
}

V3_ESTATUS ConvertUCS2HexToMByte(const UCS2* apStr, MByte* apValue) {
  if (apStr == nullptr || apValue == nullptr) return V3_EBadArgument;
  const UCS2 c = *apStr;
  if (c >= '0' && c <= '9')
    *apValue = static_cast<MByte>(c - '0');
  else if (c >= 'A' && c <= 'F')
    *apValue = static_cast<MByte>(c - 'A' + 10);
  else if (c >= 'a' && c <= 'f')
    *apValue = static_cast<MByte>(c - 'a' + 10);
  else
    return V3_EInvalidCharacters;
  return V3_ENoError;
}

UCS2 MMS_DetermineHexCharacter(MDword val) { return static_cast<UCS2>(kGlobHexDigits[val < 16 ? val : 15]); }

MWord MMS_GetByteStringLength(const char* pString) {
  return pString != nullptr ? static_cast<MWord>(std::strlen(pString)) : 0;
}

int MMS_GetCharStringLength(const char* pString) {
  return pString != nullptr ? static_cast<int>(std::strlen(pString)) : 0;
}

char* MMS_CreateCopyCharString(const char* pSrc) {
  if (pSrc == nullptr) return nullptr;
  const size_t n = std::strlen(pSrc) + 1;
  if (n > 0xFFFFFFF0u) return nullptr;
  auto* s = static_cast<char*>(MMS_MemMgr_Allocate(static_cast<MDword>(n)));
  if (s != nullptr) std::memcpy(s, pSrc, n);
  return s;
}

V3_ESTATUS STRING_CPY(char* pDest, MDword aCapacity, const char* pSrc) {
  if (pDest == nullptr || pSrc == nullptr) return V3_EBadArgument;
  const size_t n = std::strlen(pSrc) + 1;
  if (n > aCapacity) return V3_EOutOfMemory;
  std::memcpy(pDest, pSrc, n);
  return V3_ENoError;
}

MBool ByteStrCaseInSenComp(const char* apString1, const char* apString2) {
  if (apString1 == nullptr || apString2 == nullptr) return MFalse;
  for (MDword i = 0;; ++i) {
    const char a = apString1[i], b = apString2[i];
    const bool vl_EndA = a == 0 || a == ';', vl_EndB = b == 0 || b == ';';
    if (vl_EndA || vl_EndB) return vl_EndA && vl_EndB ? MTrue : MFalse;
    if (LowByte(a) != LowByte(b)) return MFalse;
  }
}

UCS2* MMS_Convert8BitStringToUcs2(const MByte* p8BitString, MDword uLength, UCS2* pUcs2String,
                                  MDword aCapacity) {
  if (p8BitString == nullptr && uLength != 0) return nullptr;
  UCS2* d = pUcs2String;
  if (d == nullptr) {
    d = NewUnits(uLength);
  } else if (static_cast<u64>(uLength) + 1 > aCapacity) {
    return nullptr;
  }
  if (d == nullptr) return nullptr;
  for (MDword i = 0; i < uLength; ++i) d[i] = p8BitString[i];
  d[uLength] = 0;
  return d;
}

MByte* MMS_ConvertUcs2To8BitString(const UCS2* pUcs2String, MDword uLength, MByte* pBuffer, MDword aCapacity) {
  if (pUcs2String == nullptr && uLength != 0) return nullptr;
  MByte* d = pBuffer;
  if (d == nullptr) {
    if (uLength >= 0xFFFFFFF0u) return nullptr;
    d = static_cast<MByte*>(MMS_MemMgr_Allocate(uLength + 1));
  } else if (static_cast<u64>(uLength) + 1 > aCapacity) {
    return nullptr;
  }
  if (d == nullptr) return nullptr;
  for (MDword i = 0; i < uLength; ++i) d[i] = static_cast<MByte>(pUcs2String[i]);
  d[uLength] = 0;
  return d;
}

char* ConvertUcs2ToSigned8BitString(const UCS2* pUcs2String, MDword uLength, char* pBuffer, MDword aCapacity) {
  return reinterpret_cast<char*>(
      MMS_ConvertUcs2To8BitString(pUcs2String, uLength, reinterpret_cast<MByte*>(pBuffer), aCapacity));
}

UCS2* GetUcs2String(const char* apchString) {
  if (apchString == nullptr) return nullptr;
  const size_t n = std::strlen(apchString);
  if (n >= 0x7FFFFFF0u) return nullptr;
  return MMS_Convert8BitStringToUcs2(reinterpret_cast<const MByte*>(apchString), static_cast<MDword>(n), nullptr, 0);
}

V3_ESTATUS Convert8BitToUCS2AndAppend(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                                      MDword* aplUCS2DataSize, MDword aCapacity) {
  return AppendBytes(ap8BitString, alSize, apUcs2String, aplUCS2DataSize, aCapacity, 0xFF);
}

V3_ESTATUS Convert7BitToUCS2AndAppend(const MByte* ap8BitString, MDword alSize, UCS2* apUcs2String,
                                      MDword* aplUCS2DataSize, MDword aCapacity) {
  return AppendBytes(ap8BitString, alSize, apUcs2String, aplUCS2DataSize, aCapacity, 0x7F);
}

V3_ESTATUS CompareUCS2AndCharStr(const UCS2* apDest, const char* apSrc) {
  if (apDest == nullptr || apSrc == nullptr) return V3_EMatchNotFound;
  for (MDword i = 0;; ++i) {
    if (apDest[i] != static_cast<u8>(apSrc[i])) return V3_EMatchNotFound;
    if (apDest[i] == 0) return V3_EMatchFound;
  }
}

V3_ESTATUS CompareCaseInSensitiveStr(const UCS2* apDest, const char* apSrc) {
  if (apDest == nullptr || apSrc == nullptr) return V3_EMatchNotFound;
  for (MDword i = 0;; ++i) {
    if (LowAscii(apDest[i]) != static_cast<u8>(apSrc[i])) return V3_EMatchNotFound;
    if (apDest[i] == 0) return V3_EMatchFound;
  }
}

V3_ESTATUS StringNCompare(const UCS2* apDest, const UCS2* apSrc, MDword aChars) {
  if (apDest == nullptr || apSrc == nullptr) return V3_EMatchNotFound;
  for (MDword i = 0; i < aChars; ++i) {
    if (apDest[i] != apSrc[i]) return V3_EMatchNotFound;
    if (apDest[i] == 0) break;
  }
  return V3_EMatchFound;
}
