// Text objects of a slide's text: e-mail addresses, URLs (PVX files among
// them), IP addresses and phone numbers.
#include "ev0int.h"

MBool IsWhiteSpace(UCS2 c) { return (c == 0x20 || c == 0x0A || c == 0x0D || c == 0 || c >= 0x0255) ? MTrue : MFalse; }

MBool IsPhoneDigit(UCS2 c) { return ((c >= '0' && c <= '9') || c == '*' || c == '#') ? MTrue : MFalse; }

UCS2 UcsLower(UCS2 c) { return (c >= 'A' && c <= 'Z') ? static_cast<UCS2>(c + ('a' - 'A')) : c; }

namespace {

bool IsMailChar(UCS2 c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '@';
}
bool IsDigit(UCS2 c) { return c >= '0' && c <= '9'; }

// Moves end back over trailing full stops, never before first.
u32 DropTrailingDots(const UCS2* buf, u32 first, u32 end) {
  while (end > first && buf[end] == '.') --end;
  return end;
}

}  // namespace

namespace {

// The e-mail scan from start. When it fails, *noneBefore is where it stopped
// if no start before that position can match either (the same characters
// stop it without an address); otherwise start + 1.
bool ScanMail(const UCS2* buf, u32 len, u32 start, u32* end, u32* noneBefore) {
  *noneBefore = start + 1;
  if (buf[start] == '.' || buf[start] == '@') return false;
  u32 at = 0, dot = 0;  // positions + 1, 0: not met
  u32 i = start;
  bool secondAt = false;
  for (; i < len && !IsWhiteSpace(buf[i]); ++i) {
    const UCS2 c = buf[i];
    if (!IsMailChar(c)) break;
    if (c == '@') {
      if (at != 0) {
        secondAt = true;
        break;
      }
      at = i + 1;
    } else if (c == '.' && at != 0 && dot == 0) {
      dot = i + 1;
    }
  }
  // One character at least between the @ and the full stop, and after it.
  if (at == 0 || dot == 0 || dot - 1 < at + 1 || dot >= i) {
    if (!secondAt) *noneBefore = i > start ? i : start + 1;
    return false;
  }
  *end = DropTrailingDots(buf, start, i - 1);
  return true;
}

}  // namespace

MBool GetMailId(const UCS2* apBuf, u16 len, u16* upIndex) {
  const u32 start = *upIndex;
  if (apBuf == nullptr || start >= len) return MFalse;
  u32 end = 0, unused = 0;
  if (!ScanMail(apBuf, len, start, &end, &unused)) return MFalse;
  *upIndex = static_cast<u16>(end);
  return MTrue;
}

MBool GetUrl(const UCS2* apBuf, u16 len, u16* upIndex) {
  static const char* const kPrefixes[] = {"www.",  "wap.",    "wap2.",   "ftp://",  "file://",
                                          "gopher://", "news:", "http://", "https://"};
  const u32 start = *upIndex;
  if (apBuf == nullptr || start >= len || IsWhiteSpace(apBuf[start])) return MFalse;
  for (const char* prefix : kPrefixes) {
    u32 i = start;
    const char* p = prefix;
    for (; *p != 0 && i < len && UcsLower(apBuf[i]) == static_cast<UCS2>(*p); ++p, ++i) {
    }
    if (*p != 0) continue;
    if (i < len && apBuf[i] == '.') continue;
    const u32 after = i;
    for (; i < len && !IsWhiteSpace(apBuf[i]); ++i)
      if (apBuf[i] == '.' && apBuf[i - 1] == '.') break;
    if (i - after < 2) return MFalse;
    *upIndex = static_cast<u16>(DropTrailingDots(apBuf, after, i - 1));
    return MTrue;
  }
  return MFalse;
}

MBool GetIpAddress(const UCS2* apBuf, u16 len, u16* upIndex, u16* /*upBeginOfTextObj*/) {
  const u32 start = *upIndex;
  if (apBuf == nullptr || start >= len) return MFalse;
  if (IsWhiteSpace(apBuf[start]) || apBuf[start] == '.') return MFalse;
  u32 dots = 0, group = 0, i = start;
  for (; i < len; ++i) {
    const UCS2 c = apBuf[i];
    // A fourth digit in a group or a sixth dot decides the failure.
    if (IsDigit(c)) {
      if (++group > 3) break;
    } else if (c == '.' && group >= 1 && group <= 3) {
      if (++dots > 5) break;
      group = 0;
    } else {
      break;
    }
  }
  if ((dots != 3 && dots != 5) || group < 1 || group > 3) return MFalse;
  *upIndex = static_cast<u16>(i - 1);
  return MTrue;
}

MBool GetNumber(const UCS2* apBuf, u16 len, u16* upIndex, u16* /*upBeginOfTextObj*/) {
  const u32 start = *upIndex;
  if (apBuf == nullptr || start >= len || IsWhiteSpace(apBuf[start])) return MFalse;
  u32 i = start;
  const bool plus = apBuf[i] == '+';
  if (plus) ++i;
  u32 digits = 0;
  for (; i < len && i - start < EV_MAX_NUMBER_CHARS && IsPhoneDigit(apBuf[i]); ++i) ++digits;
  if (digits == 0) {
    // A lone + leaves its next character out as a starting point.
    if (plus) *upIndex = static_cast<u16>(start + 1);
    return MFalse;
  }
  *upIndex = static_cast<u16>(i - 1);
  return (i - start >= 3) ? MTrue : MFalse;
}

void FreeTextInfo(void* pBlock) {
  auto* info = static_cast<EV_S_TEXT_INFO*>(pBlock);
  if (info == nullptr) return;
  TraceDeviceEnterCriticalSection(evtQueueSync, __LINE__, __FILE__);
  MMS_MemMgr_Deallocate(info->pTextObj);
  info->pTextObj = nullptr;
  MMS_MemMgr_Deallocate(info);
  TraceDeviceLeaveCriticalSection(evtQueueSync, __LINE__, __FILE__);
}

namespace {

// Whether the URL from i to end is a PVX file: ".pvx" within it with a / or
// \ before it (nearer than any full stop).
bool IsPvx(const UCS2* buf, u32 i, u32 end) {
  if (end - i > DeviceConfigMaxPvxUrlLength()) return false;
  static const UCS2 kPvx[] = {'.', 'p', 'v', 'x'};
  for (u32 p = i; p + 3 <= end; ++p) {
    if (buf[p] != kPvx[0] || buf[p + 1] != kPvx[1] || buf[p + 2] != kPvx[2] || buf[p + 3] != kPvx[3]) continue;
    if (p + 4 == end && buf[end] == '?') return false;
    for (u32 k = p; k-- > 1;) {
      if (buf[k] == '/' || buf[k] == '\\') return true;
      if (buf[k] == '.') return false;
    }
    return false;
  }
  return false;
}

}  // namespace

V3_ESTATUS GetTextObj(const UCS2* apBuf, u16 len, EV_S_TEXT_INFO* info) {
  if (info == nullptr) return V3_EBadArgument;
  MMS_MemMgr_Deallocate(info->pTextObj);
  u32 capacity = EV_TEXT_OBJ_BLOCK;
  info->pTextObj = static_cast<EV_S_TEXT_OBJ_DESC*>(MMS_MemMgr_Allocate(capacity * sizeof(EV_S_TEXT_OBJ_DESC)));
  info->NumOfObjects = 0;
  if (info->pTextObj == nullptr) return V3_EOutOfMemory;
  if (apBuf == nullptr || len == 0) return V3_ENoError;
  info->pTextObj[0] = {apBuf, len, EFull};
  info->NumOfObjects = 1;
  u32 mailNoneBefore = 0;
  for (u32 i = 0; i + 1 < len;) {
    u16 end = static_cast<u16>(i);
    EV_E_TEXT_OBJ_TYPE kind = ENoText;
    u16 unused = 0;
    u32 mailEnd = 0;
    // A failed e-mail scan tells how far no later start can match: long
    // words are not scanned again from each of their characters.
    if (i >= mailNoneBefore && ScanMail(apBuf, len, i, &mailEnd, &mailNoneBefore)) {
      end = static_cast<u16>(mailEnd);
      kind = EMail;
    } else if (GetUrl(apBuf, len, &end)) {
      kind = IsPvx(apBuf, i, end) ? EPVXFile : EUrl;
    } else if (GetIpAddress(apBuf, len, &end, &unused)) {
      kind = EIpAddress;
    } else if (GetNumber(apBuf, len, &end, &unused)) {
      kind = ENumber;
    }
    // One spare entry always.
    if (info->NumOfObjects + 1u == capacity) {
      capacity += EV_TEXT_OBJ_BLOCK;
      info->pTextObj = static_cast<EV_S_TEXT_OBJ_DESC*>(
          mms_realloc_or_free(info->pTextObj, capacity * sizeof(EV_S_TEXT_OBJ_DESC)));
      if (info->pTextObj == nullptr) {
        info->NumOfObjects = 0;
        return V3_EOutOfMemory;
      }
    }
    if (kind == ENoText) {
      i = end + 1u;
      continue;
    }
    info->pTextObj[info->NumOfObjects++] = {apBuf + i, static_cast<u16>(end - i + 1), kind};
    if (end - i < EV_MAX_NUMBER_CHARS - 1u) {
      i = end + 1u;
    } else {
      i = end;
      while (i < len && IsPhoneDigit(apBuf[i])) ++i;
    }
  }
  info->pTextObj = static_cast<EV_S_TEXT_OBJ_DESC*>(
      mms_realloc_or_free(info->pTextObj, info->NumOfObjects * sizeof(EV_S_TEXT_OBJ_DESC)));
  if (info->pTextObj == nullptr) {
    info->NumOfObjects = 0;
    return V3_EOutOfMemory;
  }
  return V3_ENoError;
}
