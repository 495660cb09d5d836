// The media-type table of file extensions, object classes and display
// strings, and the lookups by type and by file name.
#include <cstring>

#include "mmsdal.h"

namespace {

// Maps content types to file extensions and object classes, and file names back to types, by
// linear search through one constant table. The first matching row wins, so the order of rows
// decides the result wherever a type or an extension is listed twice. A separate lookup finds rows
// of the engine's own content-type table by well-known value, type or text. Lookups that find
// nothing answer with null, 0, EMtUnknown or that table's last row.
struct t_ContInfo {
  u16 eContTypeEnum;
  const char* fileExt;
  u8 objClass;  // 1 image, 2 video, 3 sound, 4 text, 5 multipart, 0 unknown
  const char* displayString;
};

// Several extensions occur more than once, and the row meant for file names must come first:
// ".bmp" gives 201, not 1 or 4, and ".gif" gives 9, not 2 or 5. For a type with two extensions the
// first is the one returned, so 8 gives ".jpg".
const t_ContInfo q7_gContentInfo[] = {
    {8, ".jpg", 1, "JPEG Image(*.jpg)"},
    {8, ".jpeg", 1, "JPEG Image(*.jpeg)"},
    {9, ".gif", 1, "GIF Image(*.gif)"},
    {23, ".wbmp", 1, "WBMP Image(*.wbmp)"},
    {24, ".png", 1, "PNG Image(*.png)"},
    {10, ".amr", 3, "AMR Files(*.amr)"},
    {11, ".mid", 3, "MIDI Files(*.mid)"},
    {6, ".imy", 3, "Melody File(*.imy)"},
    {400, ".mmf", 3, "SMAF Audio File(*.smf)"},
    {13, ".vcf", 1, "Microsoft VCard File(*.vcf)"},
    {14, ".vcs", 1, "Microsoft VCalendar File(*.vcs)"},
    {201, ".bmp", 1, "Windows BMP(*.bmp)"},
    {300, ".mpeg", 2, "MPEG files  (*.mpeg)"},
    {301, ".3gp", 2, "3GGP files  (*.3gp)"},
    {302, ".3g2", 2, "3GGP2 files (*.3g2)"},
    {303, ".mp4", 2, "H.263, MP4 files (*.mp4)"},
    {21, ".wav", 3, "Audio File(*.wav)"},
    {401, ".mp3", 3, "Mp3 Audio File(*.mp3)"},
    {1, ".bmp", 1, ""},
    {2, ".gif", 1, ""},
    {3, ".imy", 3, ""},
    {4, ".bmp", 1, ""},
    {5, ".gif", 1, ""},
    {7, ".imy", 3, ""},
    {12, ".mid", 3, ""},
    {15, ".smil", 4, ""},
    {16, ".rpdu", 4, ""},
    {17, ".txt", 4, ""},
    {18, ".unkwn", 5, ""},
    {19, ".unkwn", 5, ""},
    {20, ".unkwn", 5, ""},
    {22, ".octet", 5, ""},
    {25, ".txt", 4, ""},
    {26, ".txt", 4, ""},
    {27, ".txt", 4, ""},
    {28, ".txt", 4, ""},
    {29, ".unkwn", 0, ""},
    {30, ".unkwn", 0, ""},
    {200, ".unkwn", 4, ""},
    {304, ".mp4", 2, ""},
    {305, ".mp4", 2, ""},
    {410, ".avi", 2, ""},
    {413, ".doc", 4, ""},
    {414, ".xls", 4, ""},
    {415, ".ppt", 4, ""},
    {416, ".pdf", 4, ""},
    {411, ".mht", 4, ""},
    {412, ".htm", 4, ""},
    {408, ".wmf", 1, ""},
    {409, ".emf", 1, ""},
    {404, ".unkwn", 3, ""},
    {405, ".unkwn", 3, ""},
    {406, ".unkwn", 3, ""},
    {407, ".aac", 3, ""},
    {403, "", 1, ""},
    {0, ".unkwn", 0, "All Files"},
};
constexpr size_t k_Rows = sizeof q7_gContentInfo / sizeof q7_gContentInfo[0];
// The lookups treat the last row as the catch-all and leave it out, so a new row belongs above it
// and this count must follow.
static_assert(k_Rows == 56);

const t_ContInfo* RowOf(u16 vp_Type) {
  // The bound stops before the catch-all row, so type 0 gives null like a type not in the table.
  for (size_t i = 0; i + 1 < k_Rows; ++i)
    if (q7_gContentInfo[i].eContTypeEnum == vp_Type) return &q7_gContentInfo[i];
  return nullptr;
}

// Only the letters A to Z are folded, independent of any locale.
bool SameNoCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  // Equal only if both strings ended together: ".mp" against ".mp3" leaves 0 against '3' and
  // fails.
  return *a == *b;
}

}  // namespace

const char* DeviceGetFileExtension(Q7_E_OBJECT_TYPE aeType) {
  const t_ContInfo* r = RowOf(aeType);
  // A row with an empty extension, such as type 403, counts as having none.
  return r != nullptr && r->fileExt[0] != 0 ? r->fileExt : nullptr;
}

u8 DeviceGetObjectClass(Q7_E_OBJECT_TYPE aeType) {
  const t_ContInfo* r = RowOf(aeType);
  return r != nullptr ? r->objClass : 0;
}

Q7_E_OBJECT_TYPE mmsdal1_36GetObjectFileType(const char* pp_Name) {
  if (pp_Name == nullptr) return EMtUnknown;
  // The last dot counts: "a.b.JPG" is looked up as ".JPG" and gives type 8.
  const char* pl_Dot = std::strrchr(pp_Name, '.');
  if (pl_Dot == nullptr) return EMtUnknown;
  for (size_t i = 0; i + 1 < k_Rows; ++i)
    if (q7_gContentInfo[i].fileExt[0] != 0 && SameNoCase(pl_Dot, q7_gContentInfo[i].fileExt))
      return static_cast<Q7_E_OBJECT_TYPE>(q7_gContentInfo[i].eContTypeEnum);
  return EMtUnknown;
}
Q7_E_OBJECT_TYPE GetObjectFileType(const char* pp_Name) { return mmsdal1_36GetObjectFileType(pp_Name); }

u8 mmsdal1_37GetFileExtension(Q7_E_OBJECT_TYPE vp_Type, char* pp_Out) {
  if (pp_Out == nullptr) return 0;
  const char* e = DeviceGetFileExtension(vp_Type);
  if (e == nullptr) e = "";
  const size_t n = std::strlen(e);
  // Copies the terminator too, while the returned length leaves it out. The buffer must hold 7
  // bytes for the longest extensions, such as ".octet". A type without an extension writes an
  // empty string and returns 0.
  std::memcpy(pp_Out, e, n + 1);
  return static_cast<u8>(n);
}
u8 GetFileExtName(Q7_E_OBJECT_TYPE vp_Type, char* pp_Out) { return mmsdal1_37GetFileExtension(vp_Type, pp_Out); }

// Only the first non-null argument is searched, in the order well-known value, type, text. If it
// has no match the default row is returned, and the later arguments are not tried.
const MIME_S_CONT_TYPE_TABLE* DeviceDecodeMimeType(const u16* apWellKnown, const u16* apType, const char* apText) {
  const unsigned n = q7_ContentTypesCount - 1;
  const MIME_S_CONT_TYPE_TABLE* pl_Default = &q7_ContentTypes[n];
  if (apWellKnown != nullptr) {
    // 0xFF goes straight to the default, so a row carrying that value is not picked by the search.
    if (*apWellKnown == 0xFF) return pl_Default;
    for (unsigned i = 0; i < n; ++i)
      if (q7_ContentTypes[i].nWellknowValue == *apWellKnown) return &q7_ContentTypes[i];
  } else if (apType != nullptr) {
    for (unsigned i = 0; i < n; ++i)
      if (q7_ContentTypes[i].eContTypeEnum == *apType) return &q7_ContentTypes[i];
  } else if (apText != nullptr) {
    for (unsigned i = 0; i < n; ++i)
      if (SameNoCase(apText, q7_ContentTypes[i].contStr)) return &q7_ContentTypes[i];
  }
  return pl_Default;
}

// The name's first 44 characters as single bytes (others as '?'), then
// the type of its extension.
Q7_E_OBJECT_TYPE DeviceOM_GetObjectType(const UCS2* apName) {
  if (apName == nullptr) return EMtUnknown;
  char al_Name[45];
  MUint i = 0;
  // The limit of 44 leaves the last of the 45 bytes for the terminator. A '?' in the extension
  // matches no row, so such a name gives EMtUnknown.
  for (; i < 44 && apName[i] != 0; ++i) al_Name[i] = apName[i] < 0x80 ? static_cast<char>(apName[i]) : '?';
  al_Name[i] = 0;
  return GetObjectFileType(al_Name);
}
