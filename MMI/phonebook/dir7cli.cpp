// Caller identification and the duplicate-number check: a call's number or
// a number about to be saved compared by its tail with the SIM entry and
// the phone card the reads found; the caller's name, alert and picture.
#include <cstring>

#include "dirint.h"
#include "hfda.h"

extern char gv_PhoneNumber[42];

namespace {

bool Prefixed(const char* n) { return std::strncmp(n, "*31#", 4) == 0 || std::strncmp(n, "#31#", 4) == 0; }

// A number for the comparison: a pause ends it.
void Cut(char* pp_To, size_t vp_Size, const char* pp_From) {
  dir_CopyNumber(pp_To, vp_Size, pp_From, DIR_NUMBER_SIZE - 1);
  if (char* p = std::strchr(pp_To, 'P'); p != nullptr) *p = 0;
}

bool Same(const char* a, const char* b) { return a[0] != 0 && std::strcmp(a, b) == 0; }

// Common tail of at least L, or the same number.
bool Plain(const char* n, const char* c, u8 L) {
  if (c[0] == 0 || n[0] == 0) return false;
  return MatchingStrlen(n, c) >= L || Same(n, c);
}

bool PrefixedApplies(const char* n, const char* c, u8 L) {
  return Prefixed(n) && std::strlen(c) + 1 >= L && std::strlen(n) >= L + 3u;
}

// The caller's number against a card number (prefixed rule with the
// Hong Kong forms of a number).
bool CardMatch(const char* n, const char* c, u8 L) {
  if (!PrefixedApplies(n, c, L)) return Plain(n, c, L);
  const int m = MatchingStrlen(n, c);
  const size_t ln = std::strlen(n), lc = std::strlen(c);
  if (m > L - 1) return true;
  if (m != L - 1) return false;
  if (ln == L + 3u && static_cast<size_t>(m) == lc) return true;
  if (ln == L + 7u && std::strncmp(n + 4, "+852", 4) == 0) return true;
  if (ln == L + 8u && std::strncmp(n + 4, "00852", 5) == 0) return true;
  return ln == L + 3u && ((lc == L + 3u && std::strncmp(c, "+852", 4) == 0) ||
                          (lc == L + 4u && std::strncmp(c, "00852", 5) == 0));
}

// The caller's number against the SIM entry's.
bool SimMatch(const char* n, const char* c, u8 L) {
  if (!PrefixedApplies(n, c, L)) return Plain(n, c, L);
  const int m = MatchingStrlen(n, c);
  if (m > L - 1) return true;
  if (m == L - 1) return std::strlen(n) == L + 3u && static_cast<size_t>(m) == std::strlen(c);
  return Same(n, c);
}

// A number about to be saved against a stored one.
bool SaveMatch(const char* b, const char* c, u8 L) {
  if (Prefixed(b) && std::strlen(c) + 1 >= L && std::strlen(b) == L + 3u)
    return c[0] != 0 && (MatchingStrlen(b, c) >= L - 1 || Same(b, c));
  return Plain(b, c, L);
}

// Caller group g (1 to 5) as stored: melody, picture, the melody file.
struct Group {
  u8 mel = 255, img = 255;
  u16 mel_app = 0xFFFF;
  char mel_file[DIR_FILE_NAME_SIZE] = {};
};
Group GroupOf(u8 g) {
  Group r;
  if (g < 1 || g > 5) return r;
  const u8* b = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(0x0910 + g - 1));
  if (b == nullptr) return r;
  r.mel = b[0];
  r.img = b[1];
  r.mel_app = static_cast<u16>(b[58] | b[59] << 8);
  const char* f = reinterpret_cast<const char*>(b + 105);
  const size_t n = strnlen(f, 44);
  if (static_cast<u8>(f[0]) != 0xFF) std::memcpy(r.mel_file, f, n);
  return r;
}

// Alert and picture of the card that named the caller.
void CardMedia(const t_DirCard& c) {
  const Group g = GroupOf(c.v_CgId);
  if (c.v_MelId < 255) {
    gv_PBSetAlert = c.v_MelId;
  } else if (c.v_MelodyApplicationId != 0xFFFF) {
    gv_PBSetAlertDirId = c.v_MelodyApplicationId;
    dir_Copy(gv_PBSetAlertFileName, sizeof gv_PBSetAlertFileName, c.a_MelodyFileName);
  } else if (c.v_CgId >= 1 && c.v_CgId <= 5) {
    if (g.mel < 255) {
      gv_PBSetAlert = g.mel;
    } else if (g.mel_file[0] != 0 && dir2_4TFSFileExistCheck(g.mel_app, g.mel_file) == 0) {
      gv_PBSetAlertDirId = g.mel_app;
      dir_Copy(gv_PBSetAlertFileName, sizeof gv_PBSetAlertFileName, g.mel_file);
    }
  }
  if (c.v_GraphicId >= 1 && c.v_GraphicId <= 254)
    gv_PBSetGraphic = static_cast<u8>(c.v_GraphicId + 5);
  else if (c.v_CgId >= 1 && c.v_CgId <= 5)
    gv_PBSetGraphic = g.img;
}

}  // namespace

// Code 61: the name, alert and picture of the other party. The candidate
// just read decides which side is compared: the SIM entry (read kind 1)
// or, after a card read (task 174 with 2), the card's three numbers.
void CaseTASK_DIR_SELECT_PUT_NAME() {
  dir_SetCmpLengthFromServingCell();
  const u8 L = CLI_CMP_PHONENUM_LEN;
  gv_CallByName[0] = 0;
  gv_PBSetGraphic = gv_PBSetAlert = 255;
  gv_PBSetAlertDirId = 0xFFFF;
  gv_PBSetAlertFileName[0] = 0;
  char n[DIR_NUMBER_SIZE];
  Cut(n, sizeof n, gv_PhoneNumber);
  const bool vl_Card = gv_CallRecoardType >= 3;
  if (!vl_Card) {
    char s[DIR_NUMBER_SIZE];
    Cut(s, sizeof s, ga_IncallDirPhoneNb);
    if (ga_IncallDirName[0] != 0 && SimMatch(n, s, L)) {
      dir_Copy(gv_CallByName, sizeof gv_CallByName, ga_IncallDirName);
      gv_nextsearchCallName = 0;
    } else {
      gv_nextsearchCallName = 1;
    }
    // Fixed dialling: only the SIM's list names a caller.
    if (gv_FdnEnable == 1) gv_nextsearchCallName = 0;
  } else if (gv_FdnEnable == 1) {
    gv_nextsearchCallName = 0;
  } else {
    gv_nextsearchCallName = 1;  // no card number matched: the SIM next
    for (const char* c : gs_IncallCard.a_Numbers) {
      char k[DIR_NUMBER_SIZE];
      Cut(k, sizeof k, c);
      if (!CardMatch(n, k, L)) continue;
      dir_Copy(gv_CallByName, sizeof gv_CallByName, gs_IncallCard.a_Name);
      CardMedia(gs_IncallCard);
      gv_nextsearchCallName = 0;
      break;
    }
  }
  gv_IncallSMPBRecordCgId = 255;
}

// Code 221: whether the number about to be saved (ga_PBNumber) is the SIM
// entry's or, on the second pass, one of the card's found for it.
void CaseTASK_DIR_CHECK_PHONE_NUM() {
  dir_SetCmpLengthFromServingCell();
  const u8 L = CLI_CMP_PHONENUM_LEN;
  gv_CallByName[0] = 0;
  gv_alreadyExistNumber = 0;
  char b[DIR_NUMBER_SIZE];
  Cut(b, sizeof b, ga_PBNumber);
  if (gv_nextsearchCallName == 1) {
    for (const char* c : gs_NumCheckCard.a_Numbers) {
      char k[DIR_NUMBER_SIZE];
      Cut(k, sizeof k, c);
      if (SaveMatch(b, k, L)) {
        gv_alreadyExistNumber = 1;
        break;
      }
    }
    gv_nextsearchCallName = 0;
    return;
  }
  char s[DIR_NUMBER_SIZE];
  Cut(s, sizeof s, ga_NumCheckDirPhoneNb);
  if (SaveMatch(b, s, L))
    gv_alreadyExistNumber = 1;
  else
    gv_nextsearchCallName = 1;
}
