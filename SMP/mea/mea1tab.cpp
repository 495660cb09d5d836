// The application content-type table and the functions over it.
#include <cstring>

#include "mea.h"

// Holds the table that ties an application id to its MIME type, file extensions, directory and
// owning process, and the lookups over it. Lookups scan from the top and stop at the first match,
// so row order decides which id wins when several rows share a type. Order matters for the
// directories too: they are created from top to bottom, so a parent must stand before its
// children. The last six rows are empty and fill the table up to MEA_NB_ROWS; code that scans it
// has to pass over null fields and id 0. Strings handed out are pool copies, never pointers into
// the table.
const t_mea_ApplicationContentTypeDefinition a_mea_ApplicationContentTypeDefinition[MEA_NB_ROWS] = {
    {nullptr, 0x0501, 1, {"SMS", nullptr, nullptr}, "/app/s2", 51},
    {"text/x-vCard", 0x0901, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb", 84},
    {"text/x-vCard", 0x1101, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb1", 84},
    {"text/x-vCard", 0x1201, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb2", 84},
    {"text/x-vCard", 0x1301, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb3", 84},
    {"text/x-vCard", 0x1401, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb4", 84},
    {"text/x-vCard", 0x1501, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb5", 84},
    {"text/x-vCard", 0x1601, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb6", 84},
    {"text/x-vCard", 0x1701, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb7", 84},
    {"text/x-vCard", 0x1801, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb8", 84},
    {"text/x-vCard", 0x1901, 1, {"VCF", nullptr, nullptr}, "/app/phonebookRecords/sb9", 84},
    {"text/x-vCalendar", 0x0A01, 1, {"VCS", nullptr, nullptr}, "/app/so", 83},
    {nullptr, 0x0B01, 1, {"LOG", nullptr, nullptr}, "/app/ir", 82},
    {"text/plain", 0x0000, 1, {"TXT", nullptr, nullptr}, nullptr, 51},
    {nullptr, 0x0C11, 0, {nullptr, nullptr, nullptr}, "/app/user", 51},
    {nullptr, 0x0C12, 0, {nullptr, nullptr, nullptr}, "/app/user/sounds", 51},
    {nullptr, 0x0C13, 0, {nullptr, nullptr, nullptr}, "/app/images", 51},
    {nullptr, 0x0C14, 0, {nullptr, nullptr, nullptr}, "/app/images/idle", 51},
    {nullptr, 0x0C15, 0, {nullptr, nullptr, nullptr}, "/app/wap", 56},
    {nullptr, 0x0C16, 0, {nullptr, nullptr, nullptr}, "/app/wap/images", 56},
    {nullptr, 0x0C17, 0, {nullptr, nullptr, nullptr}, "/app/wap/sounds", 56},
    {nullptr, 0x0C18, 0, {nullptr, nullptr, nullptr}, "/app/sms", 51},
    {nullptr, 0x0C19, 0, {nullptr, nullptr, nullptr}, "/app/sms/animation", 51},
    {nullptr, 0x0C1A, 0, {nullptr, nullptr, nullptr}, "/app/test", 51},
    {nullptr, 0x0C1B, 0, {nullptr, nullptr, nullptr}, "/app/mms", 79},
    {nullptr, 0x0C1C, 0, {nullptr, nullptr, nullptr}, "/app/mms/inbox", 79},
    {nullptr, 0x0C1D, 0, {nullptr, nullptr, nullptr}, "/app/mms/outbox", 79},
    {nullptr, 0x0C1E, 0, {nullptr, nullptr, nullptr}, "/app/mms/draft", 79},
    {nullptr, 0x0C1F, 0, {nullptr, nullptr, nullptr}, "/app/mms/myfolder", 79},
    {nullptr, 0x0C20, 0, {nullptr, nullptr, nullptr}, "/app/mms/template", 79},
    {nullptr, 0x0C21, 0, {nullptr, nullptr, nullptr}, "/app/mms/voice", 79},
    {nullptr, 0x0C22, 0, {nullptr, nullptr, nullptr}, "/app/mms/mmsimage", 79},
    {nullptr, 0x0C23, 0, {nullptr, nullptr, nullptr}, "/app/mms/temp", 79},
    {nullptr, 0x0C24, 0, {nullptr, nullptr, nullptr}, "/app/mms/mmssound", 79},
    {nullptr, 0x0C25, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera", 79},
    {nullptr, 0x0C26, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/image", 79},
    {nullptr, 0x0C27, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/thumb", 79},
    {nullptr, 0x0C28, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/myalbum1", 79},
    {nullptr, 0x0C29, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/myalbum1/image", 79},
    {nullptr, 0x0C2A, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/myalbum1/thumb", 79},
    {nullptr, 0x0C2B, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/myalbum2", 79},
    {nullptr, 0x0C2C, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/myalbum2/image", 79},
    {nullptr, 0x0C2D, 0, {nullptr, nullptr, nullptr}, "/app/mms/camera/myalbum2/thumb", 79},
    {nullptr, 0x0C2E, 0, {nullptr, nullptr, nullptr}, "/app/mms/owtest", 79},
    {nullptr, 0x0C2F, 0, {nullptr, nullptr, nullptr}, "/app/mms/updwload", 79},
    {nullptr, 0x0000, 0, {nullptr, nullptr, nullptr}, nullptr, 0},
    {nullptr, 0x0000, 0, {nullptr, nullptr, nullptr}, nullptr, 0},
    {nullptr, 0x0000, 0, {nullptr, nullptr, nullptr}, nullptr, 0},
    {nullptr, 0x0000, 0, {nullptr, nullptr, nullptr}, nullptr, 0},
    {nullptr, 0x0000, 0, {nullptr, nullptr, nullptr}, nullptr, 0},
    {nullptr, 0x0000, 0, {nullptr, nullptr, nullptr}, nullptr, 0},
};

namespace {
// True when p is a prefix of s, without regard to case.
bool Prefix(const char* p, const char* s) {
  // Only A to Z are folded. "text/x-vCard" is a prefix of "TEXT/X-VCARD; charset=utf-8", so
  // parameters after the type do no harm. An empty p would match anything, so the table must not
  // hold empty strings.
  for (; *p != 0; ++p, ++s) {
    if (*s == 0) return false;
    char a = *p, b = *s;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The first row wins: "text/x-vCard" gives the row of 0x0901 and not one of 0x1101 to 0x1901,
// which share the type.
const t_mea_ApplicationContentTypeDefinition* ByType(const char* t) {
  if (t == nullptr) return nullptr;
  for (const auto& r : a_mea_ApplicationContentTypeDefinition)
    if (r.p_ContentType != nullptr && Prefix(r.p_ContentType, t)) return &r;
  return nullptr;
}

const t_mea_ApplicationContentTypeDefinition* ByName(const u16* pp_Name) {
  // Word 0 of the name is the character count, so the characters passed on start at pp_Name + 1.
  if (pp_Name == nullptr) return nullptr;
  char* e = mea1_4ExtractFileExtension(pp_Name + 1, pp_Name[0]);
  if (e == nullptr) return nullptr;
  const t_mea_ApplicationContentTypeDefinition* f = nullptr;
  for (const auto& r : a_mea_ApplicationContentTypeDefinition) {
    // The match is by prefix here as well, so the extension "vcfx" is taken for VCF, while "vc"
    // matches nothing.
    for (u8 i = 0; i < r.v_NbExtension && i < 3 && f == nullptr; ++i)
      if (r.p_Extension[i] != nullptr && Prefix(r.p_Extension[i], e)) f = &r;
    if (f != nullptr) break;
  }
  // Both outcomes of the search come through here, so the extracted extension is released once
  // whether or not a row was found.
  RtkReleaseMemory(e);
  return f;
}

// Returns nullptr when the pool has no memory; the callers pass that on.
char* Copy(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* c = static_cast<char*>(RtkGetMemory(static_cast<u16>(n)));
  if (c != nullptr) std::memcpy(c, s, n);
  return c;
}
}  // namespace

t_mea_ContentType* mea1_0CheckContentType(const char* pp_ContentType, const u16* pp_Filename) {
  const t_mea_ApplicationContentTypeDefinition* r = ByType(pp_ContentType);
  // The name is tried only when the type is missing or matches no row, so a known type outranks
  // the extension.
  if (r == nullptr) r = ByName(pp_Filename);
  if (r == nullptr) return nullptr;
  auto* c = static_cast<t_mea_ContentType*>(RtkGetMemory(sizeof(t_mea_ContentType)));
  if (c == nullptr) return nullptr;
  // p_ContentType can be null in a valid result: for a row without a MIME type, such as the one
  // for SMS, or when the copy got no memory. A caller has to test it before use.
  c->p_ContentType = r->p_ContentType != nullptr ? Copy(r->p_ContentType) : nullptr;
  c->v_ApplicationId = r->v_ApplicationId;
  return c;
}

u16 mea1_1GetApplicationId(const u16* pp_Filename, const char* pp_ContentType, u8 vp_Mode) {
  const t_mea_ApplicationContentTypeDefinition* r = vp_Mode == 1 ? ByName(pp_Filename) : ByType(pp_ContentType);
  // The "text/plain" row itself has id 0, so a match on it looks the same as no match.
  return r != nullptr ? r->v_ApplicationId : 0;
}

void mea1_2GetMimeType(u16 vp_ApplicationId, char* pp_Buffer, u8* pp_Length) {
  // The room is read before the length is cleared, so each early return below leaves length 0 and
  // the buffer untouched.
  const u8 vl_Room = *pp_Length;
  *pp_Length = 0;
  // Several rows carry id 0, so it does not identify a type.
  if (vp_ApplicationId == 0) return;
  for (const auto& r : a_mea_ApplicationContentTypeDefinition) {
    if (r.v_ApplicationId != vp_ApplicationId) continue;
    if (r.p_ContentType == nullptr) return;
    const size_t n = std::strlen(r.p_ContentType) + 1;
    // n includes the zero: "text/x-vCalendar" needs 17 bytes, and a room of 16 gives length 0. As
    // n is at most the room, the cast to u8 below loses nothing.
    if (n > vl_Room) return;
    std::memcpy(pp_Buffer, r.p_ContentType, n);
    *pp_Length = static_cast<u8>(n);
    return;
  }
}

char* mea1_3GetVolumeName() { return Copy("app"); }

char* mea1_4ExtractFileExtension(const u16* pp_Chars, u16 vp_Count) {
  if (pp_Chars == nullptr) return nullptr;
  // Searches from the end, so "a.b.vcf" gives "vcf". i is one more than the position looked at,
  // which lets the unsigned counter stop at 0.
  for (u16 i = vp_Count; i > 0; --i) {
    const u16 c = pp_Chars[i - 1];
    if (c == '.') {
      // For "a.vcf" the count is 5 and the dot is found at i 2, so n is 3 and the characters at 2,
      // 3 and 4 are copied. A name that ends in a dot gives an empty string, not nullptr.
      const u16 n = static_cast<u16>(vp_Count - i);
      char* e = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
      if (e == nullptr) return nullptr;
      for (u16 k = 0; k < n; ++k) e[k] = static_cast<char>(pp_Chars[i + k]);
      e[n] = 0;
      return e;
    }
    // Such a character does not fit a char. Stopping here is what makes the narrowing copy above
    // exact.
    if (c > 0xFF) return nullptr;
  }
  return nullptr;
}
