/*
 * Splits the input at newlines into names and feeds each one to the path builders, as 8-bit text
 * and as 16-bit text, and to the sorted list of the template directory. The paths are checked as
 * they come; the list is checked at the end, after all names have gone in. The list record is
 * global, so it is set up before the first name and cleared before returning.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tfsapp.h"
#include "tfsfuzz.h"

namespace {
void check(bool vp_Ok) {
  if (!vp_Ok) std::abort();
}

// A path made of a name stays inside its directory and within 255 characters.
void checkPath(u8 vp_Id, const char* pp_Path) {
  // Null means the name was refused, which is a valid answer for any input.
  if (pp_Path == nullptr) return;
  size_t n = std::strlen(pp_Path);
  size_t d = std::strlen(TFS3FsDirs[vp_Id]);
  // n > d + 1 asks for at least one character after the slash.
  check(n < GFL_PATH_MAX && n > d + 1 && std::strncmp(pp_Path, TFS3FsDirs[vp_Id], d) == 0 && pp_Path[d] == '/');
  const char* pl_Name = pp_Path + d + 1;
  check(std::strchr(pl_Name, '/') == nullptr && std::strcmp(pl_Name, "..") != 0 && std::strcmp(pl_Name, ".") != 0);
}
}  // namespace

int tfs_FuzzNames(const u8* pp_Data, size_t vp_Size) {
  std::vector<std::string> names;
  std::string cur;
  for (size_t i = 0; i < vp_Size; ++i) {
    if (pp_Data[i] == '\n') {
      names.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(pp_Data[i]));
    }
  }
  // The text after the last newline is a name too, so empty input still tests one empty name.
  names.push_back(cur);

  constexpr u32 kCapacity = 16;
  static u8 a_List[kCapacity * MMS_LIST_ENTRY + MMS_LIST_SPARE];
  std::memset(a_List, 0, sizeof a_List);
  gv_MmsDirInfo = {0, 0, DIR_MMS_TEMPLATE, a_List, kCapacity};

  char a_Path[GFL_PATH_MAX];
  for (const std::string& n : names) {
    const char* pl_Name = n.c_str();  // cut at its first zero byte, as a C name
    for (u8 id = 0; id < MAX_NUM_DIRS; id += 7) checkPath(id, TFFSFullFilePath(id, pl_Name, a_Path));
    std::vector<u16> wide;
    // High byte first: 0x00 0x61 becomes 0x0061. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < n.size(); i += 2) wide.push_back(static_cast<u16>(u8(n[i]) << 8 | u8(n[i + 1])));
    wide.push_back(0);
    checkPath(DIR_MMS_DRAFT, TFFSFullFilePathUCS2(DIR_MMS_DRAFT, wide.data(), a_Path));
    checkPath(DIR_MMS_DRAFT, mmscommon0_23TFSCreateFilePath(DIR_MMS_DRAFT, wide.data(), a_Path));
    mmscommon0_38TFSAddFileName(DIR_MMS_TEMPLATE, pl_Name, static_cast<u32>(n.size()));
  }
  // The list: within its buffer, counted, every name terminated.
  u32 vl_Count = mmscommon0_42TFSGetNumOfFiles(DIR_MMS_TEMPLATE);
  check(vl_Count <= kCapacity && (a_List[4] << 8 | a_List[5]) == static_cast<int>(vl_Count));
  for (u32 i = 0; i < vl_Count; ++i) {
    char a_Name[MMS_LIST_NAME];
    check(mmscommon0_35TFSGetAsciiFileName(DIR_MMS_TEMPLATE, i, a_Name) == TFS_SUCCESS);
    check(a_List[MMS_LIST_HEADER + MMS_LIST_ENTRY * i + MMS_LIST_NAME - 1] == 0);
  }
  // The first byte behind the last entry must still be zero, even when more than 16 names were
  // offered.
  check(a_List[MMS_LIST_HEADER + MMS_LIST_ENTRY * kCapacity] == 0);
  gv_MmsDirInfo = {};
  return 0;
}
