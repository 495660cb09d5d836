// The application file service: one request at a time, a directory path
// held per application id, names stored in their portable form.
#include <cstdio>
#include <cstring>

#include "charset.h"
#include "din3gd.h"
#include "gfl.h"
#include "mea.h"
#include "spa.h"

// Serves file requests by copying each one into a_spa_Request, checking its fields and turning its
// name into the stored form, then running the matching Do function. The directory path comes from
// the area manager and is kept until a request names another application id. While that answer, a
// directory size or the free space is awaited, the process stays in a_spa_Wait and later requests
// are saved. Replies take the operation and the addressee from the held request, so it must stay
// unchanged until the answer is sent.
extern const t_OperationDescriptor a_spa_Ready[];
extern const t_OperationDescriptor a_spa_Wait[];

namespace {
constexpr u8 kModule = 0xE6;

// The application whose path is in a_spa_Path; 0xFFFF means none, which makes the next request for
// another id ask for its path.
u16 v_spa_ApplicationID = 0xFFFF;
char a_spa_Path[GFL_PATH_MAX];
// Number of files found by the last list, adjusted by later creates and deletes. 0xFFFF means not
// known, and the index check in Request is then left out.
u16 v_spa_NbFull = 0xFFFF;
// Stored form of the name in the request being served; for a rename it is the new name.
char a_spa_FilenameInPOSIX[64];
// The request being served while the path or a size is asked.
alignas(8) u8 a_spa_Request[sizeof(t_spa_MapiSaveReq) + 64];

t_ProcessIdentity Me() { return rtk_MakeIdentity(0, PROCESS_SPA); }
const t_MsgHeader* Req() { return reinterpret_cast<const t_MsgHeader*>(a_spa_Request); }
template <typename T>
const T& ReqAs() {
  return *reinterpret_cast<const T*>(a_spa_Request);
}

// The addressee is read from the held request, so replies sent from a later message's handler
// still reach the original requester.
void Send(t_OperationType op, auto body) { rtk_SendMsg(Me(), Req()->s_Transmitter, op, body); }

// Answers the held request with its own error code. The reply type depends on the operation, since
// saves and reads must return the data blocks.
void Fail(u8 vp_Cause) {
  const t_OperationType op = spa_Err(Req()->v_OperationType);
  switch (Req()->v_OperationType) {
    case MAPI_SPA_CREATE_REQ:
    case MAPI_SPA_MODIFY_REQ: {
      const auto& r = ReqAs<t_spa_MapiSaveReq>();
      t_spa_MapiSaveErr e{};
      // Copies the pointers, not the data: the blocks remain the requester's.
      std::memcpy(e.a_DataBlock, r.a_DataBlock, sizeof e.a_DataBlock);
      e.v_NumberOfDataBlock = r.v_NumberOfDataBlock;
      e.v_Cause_Select = SPA_CAUSE_SELECT;
      e.v_Cause = vp_Cause;
      Send(op, e);
      return;
    }
    case MAPI_SPA_READ_REQ: {
      t_spa_MapiReadErr e{};
      e.s_DataBlock = ReqAs<t_spa_MapiReadReq>().s_DataBlock;
      e.v_Cause_Select = SPA_CAUSE_SELECT;
      e.v_Cause = vp_Cause;
      Send(op, e);
      return;
    }
    default: {
      t_spa_MapiErr e{};
      e.v_Cause_Select = SPA_CAUSE_SELECT;
      e.v_Cause = vp_Cause;
      Send(op, e);
    }
  }
}

// Reads the file layer's error number, so it has to be called before another file operation can
// change it.
void FailErrno() { Fail(spa3_05ConvertFSSErrorInSPAError(gfl11_01Errno())); }

// Directory of the request (with "/dt" for sub-directory 1); false when
// it does not fit a path.
bool DirPath(u8 vp_Sub, char* pp_Out) {
  return std::snprintf(pp_Out, GFL_PATH_MAX, "%s%s", a_spa_Path, vp_Sub == 1 ? "/dt" : "") <
         static_cast<int>(GFL_PATH_MAX);
}

// False when the joined path would be cut off, so a shortened path is never used on the volume.
bool FilePath(u8 vp_Sub, const char* pp_Stored, char* pp_Out) {
  char d[GFL_PATH_MAX];
  if (!DirPath(vp_Sub, d)) return false;
  return std::snprintf(pp_Out, GFL_PATH_MAX, "%s/%s", d, pp_Stored) < static_cast<int>(GFL_PATH_MAX);
}

bool IsDir(const char* pp_Dir, const char* pp_Name) {
  char p[GFL_PATH_MAX];
  if (std::snprintf(p, sizeof p, "%s/%s", pp_Dir, pp_Name) >= static_cast<int>(sizeof p)) return false;
  t_gfl_Stat st;
  // An entry whose status cannot be read counts as a file, not as a directory.
  return gfl05_06Stat(p, &st) == 0 && (st.s_gfl_st_mode & GFL_S_IFDIR) != 0;
}

// Walks the files of the directory: the count, or the stored name of the
// file at vp_Index (1-based) or the index of a stored name. -1: the
// directory cannot be opened (errno kept).
s32 WalkFiles(u8 vp_Sub, u16 vp_Index, const char* pp_Name, char* pp_Found, u16* pp_Count) {
  char d[GFL_PATH_MAX];
  // On -1 *pp_Count is left unset, so a caller must test the result before it uses the count.
  if (!DirPath(vp_Sub, d)) return -1;
  t_gfl_DIR* dir = gfl04_02Opendir(d);
  if (dir == nullptr) return -1;
  u16 n = 0;
  s32 r = 0;
  for (t_gfl_dirent* e; (e = gfl04_03Readdir(dir)) != nullptr;) {
    if (std::strcmp(e->v_gfl_d_name, ".") == 0 || std::strcmp(e->v_gfl_d_name, "..") == 0) continue;
    // Sub-directories are skipped before counting. With the entries "a", "dt" (a directory) and
    // "b", file "b" has index 2.
    if (IsDir(d, e->v_gfl_d_name)) continue;
    ++n;
    // Index 0 and a null name switch off their test; with both off, as in DoList, the walk runs to
    // the end and the count is complete. After a match the count covers only the files up to it.
    if ((vp_Index != 0 && n == vp_Index) || (pp_Name != nullptr && std::strcmp(pp_Name, e->v_gfl_d_name) == 0)) {
      if (pp_Found != nullptr) {
        std::memcpy(pp_Found, e->v_gfl_d_name, 63);
        // The callers' buffers hold 64 bytes, so 63 are copied and the last one is always the
        // zero.
        pp_Found[63] = 0;
      }
      r = n;
      break;
    }
  }
  gfl04_01Closedir(dir);
  *pp_Count = n;
  return r;
}

// The stored name of the request's file (by index or by name); false when
// answered with an error.
bool Target(u8 vp_Sub, u16 vp_Index, char* pp_Stored) {
  // A request by name uses the form that Request has already converted. Whether the file exists is
  // not tested here; the operation that follows finds out.
  if (vp_Index == 0) {
    std::memcpy(pp_Stored, a_spa_FilenameInPOSIX, sizeof a_spa_FilenameInPOSIX);
    return true;
  }
  u16 n;
  const s32 r = WalkFiles(vp_Sub, vp_Index, nullptr, pp_Stored, &n);
  if (r < 0) {
    FailErrno();
    return false;
  }
  // The directory was readable but holds fewer files than the index asks for.
  if (r == 0) {
    Fail(SPA_CAUSE_NO_FILE);
    return false;
  }
  return true;
}

// Writes the blocks in order; false on a short write.
bool WriteBlocks(t_gfl_FILE* f, const t_spa_MapiSaveReq& r) {
  // Keeps the loop inside the array whatever count the message carries.
  const u8 n = r.v_NumberOfDataBlock > SPA_MAX_BLOCKS ? u8{SPA_MAX_BLOCKS} : r.v_NumberOfDataBlock;
  for (u8 i = 0; i < n; ++i) {
    const t_spa_DataBlock& b = r.a_DataBlock[i];
    // An empty block is passed over before its pointer is tested, so a null pointer with length 0
    // is accepted, while null with a length fails.
    if (b.v_DataLength == 0) continue;
    if (b.p_Data == nullptr) return false;
    // The element size is 1, so the result is a number of bytes and anything less than the block
    // length is a short write.
    if (gfl02_04Fwrite(b.p_Data, 1, static_cast<s32>(b.v_DataLength), f) != static_cast<s32>(b.v_DataLength))
      return false;
  }
  return true;
}

void Saved() {
  const auto& r = ReqAs<t_spa_MapiSaveReq>();
  t_spa_MapiSaveCnf c{};
  // Hands the block pointers back to the requester; nothing in the save path releases them.
  std::memcpy(c.a_DataBlock, r.a_DataBlock, sizeof c.a_DataBlock);
  c.v_NumberOfDataBlock = r.v_NumberOfDataBlock;
  Send(spa_Cnf(r.s_Header.s_FsmHeader.v_OperationType), c);
}

// Writes a file ("w" for a create, "w+" for a modify); a short write
// (full volume) is answered with cause 15 and leaves no partial file.
void Write(const char* pp_Path, const char* pp_Mode, bool vp_New) {
  t_gfl_FILE* f = gfl02_02Fopen(pp_Path, pp_Mode);
  if (f == nullptr) {
    FailErrno();
    return;
  }
  const bool ok = WriteBlocks(f, ReqAs<t_spa_MapiSaveReq>());
  // Closed before the result is judged, so the file is not left open when a block failed. A failed
  // close counts as a failed write.
  const bool closed = gfl02_01Fclose(f) == 0;
  if (!ok || !closed) {
    // A modified file is removed too, so its earlier content is gone after a failure.
    gfl05_04Remove(pp_Path);
    // A modified file was already in the count and has now been removed. A new one is counted only
    // after success, so there is nothing to take back.
    if (!vp_New && v_spa_NbFull != 0xFFFF && v_spa_NbFull > 0) v_spa_NbFull = static_cast<u16>(v_spa_NbFull - 1);
    Fail(SPA_CAUSE_NO_SPACE);
    return;
  }
  // An unknown count, 0xFFFF, stays unknown and does not wrap to 0.
  if (vp_New && v_spa_NbFull < 0xFFFF) ++v_spa_NbFull;
  Saved();
}

void DoList() {
  const u8 s = ReqAs<t_spa_MapiDirReq>().v_SubDirectory;
  u16 n = 0;
  if (WalkFiles(s, 0, nullptr, nullptr, &n) < 0) return FailErrno();
  // From here on Request can refuse an index beyond this count without walking the directory.
  v_spa_NbFull = n;
  t_spa_MapiGetStatusListCnf c{};
  c.v_NumberOfFile = n;
  Send(MAPI_SPA_GET_STATUS_LIST_REQ + 1, c);
}

void DoCreate() {
  const auto& r = ReqAs<t_spa_MapiSaveReq>();
  char p[GFL_PATH_MAX];
  if (!FilePath(r.v_SubDirectory, a_spa_FilenameInPOSIX, p)) return Fail(SPA_CAUSE_NAME_TOO_LONG);
  // Opening for reading is the test for existence; without it the create would overwrite a file of
  // the same name.
  t_gfl_FILE* f = gfl02_02Fopen(p, "r");
  if (f != nullptr) {
    gfl02_01Fclose(f);
    return Fail(SPA_CAUSE_EXISTS);
  }
  Write(p, "w", true);
}

void DoModify() {
  const auto& r = ReqAs<t_spa_MapiSaveReq>();
  char s[64], p[GFL_PATH_MAX];
  // Target has already answered when it returns false, so a second Fail here would send two
  // replies.
  if (!Target(r.v_SubDirectory, r.v_Index, s)) return;
  if (!FilePath(r.v_SubDirectory, s, p)) return Fail(SPA_CAUSE_NAME_TOO_LONG);
  Write(p, "w+", false);
}

void DoRead() {
  const auto& r = ReqAs<t_spa_MapiReadReq>();
  char s[64], p[GFL_PATH_MAX];
  if (!Target(r.v_SubDirectory, r.v_Index, s)) return;
  if (!FilePath(r.v_SubDirectory, s, p)) return Fail(SPA_CAUSE_NAME_TOO_LONG);
  t_gfl_Stat st;
  if (gfl05_06Stat(p, &st) != 0) return FailErrno();
  const u32 size = static_cast<u32>(st.v_gfl_st_size);
  t_spa_MapiReadCnf c{};
  c.s_DataBlock = r.s_DataBlock;
  // An empty file read by name needs no buffer and is confirmed at once with an empty block.
  if (size == 0 && r.v_Index == 0) {
    c.s_DataBlock = {nullptr, 0};
    return Send(MAPI_SPA_READ_REQ + 1, c);
  }
  // Without a buffer from the requester the service allocates one and is responsible for it until
  // the confirmation is sent.
  const bool vl_Own = r.s_DataBlock.p_Data == nullptr;
  if (vl_Own) {
    const u32 vl_Max = r.v_Index == 0 ? SPA_READ_MAX_BY_NAME : SPA_READ_MAX_BY_INDEX;
    // Tested before allocating, because the size is narrowed to u16 there: 70000 would become 4464
    // while the read still asked for 70000 bytes.
    if (size > vl_Max) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, r.v_Index == 0 ? 0xE601FD00u : 0xE601FD01u);
      return Fail(SPA_CAUSE_TOO_LARGE);
    }
  }
  t_gfl_FILE* f = gfl02_02Fopen(p, "r");
  if (f == nullptr) return FailErrno();
  if (vl_Own) {
    // An empty file read by index gets here with size 0; one byte is requested so that the pool is
    // not asked for a block of none.
    c.s_DataBlock.p_Data = static_cast<u8*>(RtkGetMemory(static_cast<u16>(size == 0 ? 1 : size)));
    if (c.s_DataBlock.p_Data == nullptr) {
      gfl02_01Fclose(f);
      return Fail(SPA_CAUSE_FS);
    }
    // The length reported is the number of bytes read, not the size found earlier.
    c.s_DataBlock.v_DataLength = static_cast<u32>(gfl02_03Fread(c.s_DataBlock.p_Data, 1, static_cast<s32>(size), f));
  } else {
    const u32 n = r.s_DataBlock.v_DataLength;
    const s32 got = gfl02_03Fread(r.s_DataBlock.p_Data, 1, static_cast<s32>(n), f);
    (void)got;
  }
  gfl02_01Fclose(f);
  // Only a block allocated here is released when sending fails; a buffer from the request stays
  // the requester's.
  if (!rtk_SendMsg(Me(), Req()->s_Transmitter, MAPI_SPA_READ_REQ + 1, c) && vl_Own)
    RtkReleaseMemory(c.s_DataBlock.p_Data);
}

void DoRename() {
  const auto& r = ReqAs<t_spa_MapiRenameReq>();
  char s[64], from[GFL_PATH_MAX], to[GFL_PATH_MAX];
  if (r.v_Index != 0) {
    if (!Target(r.v_SubDirectory, r.v_Index, s)) return;
  } else {
    // Request converted only the new name, and Target would return that one for index 0. The old
    // name is therefore checked and converted here.
    if (r.a_FilenameOld[0] == 0 || r.a_FilenameOld[0] > SPA_NAME_CHARS) return Fail(SPA_CAUSE_NAME_TOO_LONG);
    u8* o = nullptr;
    if (strCF_CnvUcs2ToPosix(r.a_FilenameOld, &o) != 1 || o == nullptr) return Fail(SPA_CAUSE_NAME_TOO_LONG);
    // Copied into the local buffer so that the converted block can be released before the paths
    // are built.
    std::snprintf(s, sizeof s, "%s", reinterpret_cast<char*>(o));
    RtkReleaseMemory(o);
  }
  // Both paths lie in the same sub-directory, so a rename changes the name but does not move the
  // file.
  if (!FilePath(r.v_SubDirectory, s, from) || !FilePath(r.v_SubDirectory, a_spa_FilenameInPOSIX, to))
    return Fail(SPA_CAUSE_NAME_TOO_LONG);
  if (gfl05_05Rename(from, to) != 0) return FailErrno();
  Send(MAPI_SPA_RENAME_REQ + 1, t_upv_AppiMsgHeader{});
}

void DoDelete() {
  const auto& r = ReqAs<t_spa_MapiFileReq>();
  char s[64], p[GFL_PATH_MAX];
  // An index is resolved by a fresh walk, so after a delete the files behind the removed one
  // answer to an index one lower.
  if (!Target(r.v_SubDirectory, r.v_Index, s)) return;
  if (!FilePath(r.v_SubDirectory, s, p)) return Fail(SPA_CAUSE_NAME_TOO_LONG);
  if (gfl05_04Remove(p) != 0) return FailErrno();
  if (r.v_Index == 0 && v_spa_NbFull != 0xFFFF && v_spa_NbFull > 0) --v_spa_NbFull;
  Send(MAPI_SPA_DELETE_REQ + 1, t_upv_AppiMsgHeader{});
}

void DoFileSize() {
  const auto& r = ReqAs<t_spa_MapiFileReq>();
  char s[64], p[GFL_PATH_MAX];
  if (!Target(r.v_SubDirectory, r.v_Index, s)) return;
  if (!FilePath(r.v_SubDirectory, s, p)) return Fail(SPA_CAUSE_NAME_TOO_LONG);
  t_gfl_Stat st;
  if (gfl05_06Stat(p, &st) != 0) return FailErrno();
  t_spa_MapiSizeCnf c{};
  c.v_Size = static_cast<u32>(st.v_gfl_st_size);
  Send(MAPI_SPA_GET_FILE_SIZE_REQ + 1, c);
}

void DoFilename() {
  const auto& r = ReqAs<t_spa_MapiGetFilenameReq>();
  char s[64];
  if (!Target(r.v_SubDirectory, r.v_IndexOfFile, s)) return;
  t_spa_MapiGetFilenameCnf c{};
  u16* u = nullptr;
  // The converted name starts with its count, and only up to 16 characters fit the confirmation. A
  // longer name takes the path for unusable names below.
  if (strD0_CnvPosixToUcs2(reinterpret_cast<const u8*>(s), &u) == 1 && u != nullptr && u[0] <= SPA_NAME_CHARS) {
    // The count word is copied along: a name of 7 characters takes 8 words, 16 bytes.
    std::memcpy(c.a_Filename, u, (u[0] + 1u) * sizeof(u16));
    RtkReleaseMemory(u);
    return Send(MAPI_SPA_GET_FILENAME_REQ + 1, c);
  }
  // A conversion can succeed and still be too long, so the block may exist on this path as well.
  if (u != nullptr) RtkReleaseMemory(u);
  // Not a portable name, or one that does not fit: the file takes a
  // generated name.
  spa3_08GenerateFilename(r.v_IndexOfFile, c.a_Filename);
  u8* o = nullptr;
  char from[GFL_PATH_MAX], to[GFL_PATH_MAX];
  // The generated name is converted like one from a request, so that the same name can find the
  // file later.
  if (strCF_CnvUcs2ToPosix(c.a_Filename, &o) != 1 || o == nullptr) return Fail(SPA_CAUSE_FS);
  const bool ok = FilePath(r.v_SubDirectory, s, from) && FilePath(r.v_SubDirectory, reinterpret_cast<char*>(o), to);
  RtkReleaseMemory(o);
  if (!ok) return Fail(SPA_CAUSE_NAME_TOO_LONG);
  // The file is renamed before the answer is sent, so the name reported is one that exists on the
  // volume.
  if (gfl05_05Rename(from, to) != 0) return FailErrno();
  Send(MAPI_SPA_GET_FILENAME_REQ + 1, c);
}

void DoFileIndex() {
  const auto& r = ReqAs<t_spa_MapiFileReq>();
  u16 n;
  // Compares stored names, so the match is exact and depends on case.
  const s32 i = WalkFiles(r.v_SubDirectory, 0, a_spa_FilenameInPOSIX, nullptr, &n);
  if (i < 0) return FailErrno();
  if (i == 0) return Fail(SPA_CAUSE_NO_FILE);
  t_spa_MapiGetFileIndexCnf c{};
  c.v_IndexOfFile = static_cast<u16>(i);
  Send(MAPI_SPA_GET_FILE_INDEX_REQ + 1, c);
}

void DoDirSize() {
  t_mea_GetDirectorySizeReq q{};
  // The message carries a pointer, not the text. a_spa_Path is static and so is still there when
  // the area manager handles the request.
  q.p_DirPath = a_spa_Path;
  // Mode 1 leaves sub-directories out of the walk.
  q.v_Mode = 1;
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_MEA), MAPI_MEA_GET_DIRECTORY_SIZE_REQ, q);
}

// Performs the held request once its directory path is known; true when
// it waits for the area manager.
bool Perform() {
  switch (Req()->v_OperationType) {
    case MAPI_SPA_GET_STATUS_LIST_REQ: DoList(); break;
    case MAPI_SPA_CREATE_REQ: DoCreate(); break;
    case MAPI_SPA_READ_REQ: DoRead(); break;
    case MAPI_SPA_RENAME_REQ: DoRename(); break;
    case MAPI_SPA_DELETE_REQ: DoDelete(); break;
    case MAPI_SPA_MODIFY_REQ: DoModify(); break;
    case MAPI_SPA_GET_FILE_SIZE_REQ: DoFileSize(); break;
    // The one operation that cannot finish here: its answer comes later through DirSizeCnf or
    // MeaErr, so the caller must be in a_spa_Wait.
    case MAPI_SPA_GET_DIRECTORY_SIZE_REQ: DoDirSize(); return true;
    case MAPI_SPA_GET_FILENAME_REQ: DoFilename(); break;
    case MAPI_SPA_GET_FILE_INDEX_REQ: DoFileIndex(); break;
    default: break;
  }
  return false;
}

// The fields common to the requests, filled in by FieldsOf so that Request can check them in one
// place.
struct Fields {
  u16 app;
  u8 sub;
  u16 index;
  // Points into the received message, so it is valid only while that message is being handled.
  const u16* name;  // none: the request has no name field
  // False for the list and the directory size, which name no file; Request then skips the index
  // and name checks.
  bool index_check;
};

bool FieldsOf(const t_MsgHeader* m, Fields* f) {
  switch (m->v_OperationType) {
    case MAPI_SPA_GET_STATUS_LIST_REQ:
    case MAPI_SPA_GET_DIRECTORY_SIZE_REQ: {
      const auto& r = *reinterpret_cast<const t_spa_MapiDirReq*>(m);
      *f = {r.v_ApplicationID, r.v_SubDirectory, 0, nullptr, false};
      return m->v_Length >= sizeof r;
    }
    case MAPI_SPA_CREATE_REQ:
    case MAPI_SPA_MODIFY_REQ: {
      const auto& r = *reinterpret_cast<const t_spa_MapiSaveReq*>(m);
      // A create has no index, so it is set to 0 and the name becomes mandatory.
      const u16 i = m->v_OperationType == MAPI_SPA_MODIFY_REQ ? r.v_Index : 0;
      *f = {r.v_ApplicationID, r.v_SubDirectory, i, r.a_Filename, true};
      return m->v_Length >= sizeof r;
    }
    case MAPI_SPA_READ_REQ: {
      const auto& r = *reinterpret_cast<const t_spa_MapiReadReq*>(m);
      *f = {r.v_ApplicationID, r.v_SubDirectory, r.v_Index, r.a_Filename, true};
      return m->v_Length >= sizeof r;
    }
    case MAPI_SPA_RENAME_REQ: {
      const auto& r = *reinterpret_cast<const t_spa_MapiRenameReq*>(m);
      *f = {r.v_ApplicationID, r.v_SubDirectory, r.v_Index, r.a_FilenameNew, true};
      return m->v_Length >= sizeof r;
    }
    case MAPI_SPA_DELETE_REQ:
    case MAPI_SPA_GET_FILE_SIZE_REQ:
    case MAPI_SPA_GET_FILE_INDEX_REQ: {
      const auto& r = *reinterpret_cast<const t_spa_MapiFileReq*>(m);
      // Here the index is the result being asked for, so the one in the request is ignored and a
      // name is required.
      const u16 i = m->v_OperationType == MAPI_SPA_GET_FILE_INDEX_REQ ? 0 : r.v_Index;
      *f = {r.v_ApplicationID, r.v_SubDirectory, i, r.a_Filename, true};
      return m->v_Length >= sizeof r;
    }
    case MAPI_SPA_GET_FILENAME_REQ: {
      const auto& r = *reinterpret_cast<const t_spa_MapiGetFilenameReq*>(m);
      *f = {r.v_ApplicationID, r.v_SubDirectory, r.v_IndexOfFile, nullptr, true};
      return m->v_Length >= sizeof r;
    }
    default: return false;
  }
}

const t_OperationDescriptor* Request(t_RtkObject* o) {
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  // The held copy is needed because the answer may go out from a later handler. Clearing it first
  // makes the fields beyond a short message read as zero.
  std::memset(a_spa_Request, 0, sizeof a_spa_Request);
  std::memcpy(a_spa_Request, m, m->v_Length < sizeof a_spa_Request ? m->v_Length : sizeof a_spa_Request);
  auto* h = reinterpret_cast<t_MsgHeader*>(a_spa_Request);
  // Set again from the message so that Fail and Send work even when v_Length does not cover the
  // header.
  h->v_OperationType = m->v_OperationType;
  h->s_Transmitter = m->s_Transmitter;
  // Handled before FieldsOf, which knows no such request and would refuse it. The zeroed query
  // asks for mode 0, so no detail block is expected.
  if (m->v_OperationType == MAPI_SPA_GET_FREE_SIZE_REQ) {
    t_mea_GetGlobalMemoryStatusReq q{};
    rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_MEA), MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_REQ, q);
    return a_spa_Wait;
  }
  Fields f{};
  if (!FieldsOf(m, &f)) {
    Fail(SPA_CAUSE_NO_NAME);
    return nullptr;
  }
  // Sub-directory 0 is the application's own directory and 1 is "/dt" below it.
  if (f.sub >= 2) {
    Fail(SPA_CAUSE_SUBDIR);
    return nullptr;
  }
  if (f.index_check) {
    // The count belongs to the application whose path is held, so it is used only for the same id.
    // With 5 files known, index 6 is refused without reading the directory.
    if (f.index != 0 && f.app == v_spa_ApplicationID && v_spa_NbFull != 0xFFFF && f.index > v_spa_NbFull) {
      Fail(SPA_CAUSE_NO_FILE);
      return nullptr;
    }
    if (f.name != nullptr) {
      // The count is checked before the conversion, which reads as many characters as it says.
      if (f.name[0] > SPA_NAME_CHARS) {
        Fail(SPA_CAUSE_NAME_TOO_LONG);
        return nullptr;
      }
      // Either a name or an index must identify the file.
      if (f.name[0] == 0 && f.index == 0) {
        Fail(SPA_CAUSE_NO_NAME);
        return nullptr;
      }
      // Removes the name of the previous request, which would otherwise remain when this one comes
      // with an index only.
      std::memset(a_spa_FilenameInPOSIX, 0, sizeof a_spa_FilenameInPOSIX);
      if (f.name[0] != 0) {
        u8* p = nullptr;
        if (strCF_CnvUcs2ToPosix(f.name, &p) != 1 || p == nullptr) {
          Fail(SPA_CAUSE_NAME_TOO_LONG);
          return nullptr;
        }
        std::snprintf(a_spa_FilenameInPOSIX, sizeof a_spa_FilenameInPOSIX, "%s", reinterpret_cast<char*>(p));
        RtkReleaseMemory(p);
      }
    } else if (f.index == 0) {
      // Only the file name request has no name field but needs an index, so it alone can end up
      // here.
      Fail(SPA_CAUSE_NO_NAME);
      return nullptr;
    }
  }
  // The count and the path belong to the old application and are dropped together. The request
  // stays in a_spa_Request and is performed by PathCnf.
  if (f.app != v_spa_ApplicationID) {
    v_spa_ApplicationID = f.app;
    v_spa_NbFull = 0xFFFF;
    a_spa_Path[0] = 0;
    t_mea_ApplicationIdReq q{};
    q.v_ApplicationId = f.app;
    rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_MEA), MAPI_MEA_GET_APPLICATION_PATH_REQ, q);
    return a_spa_Wait;
  }
  return Perform() ? a_spa_Wait : nullptr;
}

const t_OperationDescriptor* PathCnf(t_RtkObject* o) {
  const auto* c = reinterpret_cast<const t_mea_GetApplicationPathCnf*>(o->u_ReceivedObj.p_MessageAddress);
  if (c->p_DirPath != nullptr) {
    std::snprintf(a_spa_Path, sizeof a_spa_Path, "%s", c->p_DirPath);
    // The block was allocated by the area manager for this reply and belongs to the receiver.
    RtkReleaseMemory(c->p_DirPath);
  }
  // The state is already a_spa_Wait, so a directory size request that now waits for its own answer
  // stays with nullptr.
  return Perform() ? nullptr : a_spa_Ready;
}

const t_OperationDescriptor* PathErr(t_RtkObject* o) {
  const auto* e = reinterpret_cast<const t_mea_MapiErr*>(o->u_ReceivedObj.p_MessageAddress);
  // The id was stored before the answer was known. Taking it back makes the next request ask again
  // and not work with an empty path.
  v_spa_ApplicationID = 0xFFFF;
  Fail(e->v_Cause == 0 ? SPA_CAUSE_PATH : SPA_CAUSE_FS);
  return a_spa_Ready;
}

const t_OperationDescriptor* DirSizeCnf(t_RtkObject* o) {
  const auto* c = reinterpret_cast<const t_mea_GetDirectorySizeCnf*>(o->u_ReceivedObj.p_MessageAddress);
  t_spa_MapiSizeCnf r{};
  // This is the sum for the files directly in the directory, which is what mode 1 asked for.
  r.v_Size = c->v_MemoryUsed;
  Send(MAPI_SPA_GET_DIRECTORY_SIZE_REQ + 1, r);
  return a_spa_Ready;
}

const t_OperationDescriptor* MeaErr(t_RtkObject*) {
  Fail(SPA_CAUSE_FS);
  return a_spa_Ready;
}

const t_OperationDescriptor* FreeCnf(t_RtkObject* o) {
  const auto* c = reinterpret_cast<const t_mea_GetGlobalMemoryStatusCnf*>(o->u_ReceivedObj.p_MessageAddress);
  // The detail block would belong to this process, so it is released if one came; the query made
  // here uses mode 0, which leaves it null.
  if (c->s_DetailledMemoryStatus != nullptr) RtkReleaseMemory(c->s_DetailledMemoryStatus);
  t_spa_MapiGetFreeSizeCnf r{};
  r.v_FreeSizeBeforeGarbage = c->v_GlobalFreeMemoryStatusBeforeGarbage;
  r.v_FreeSizeAfterGarbage = c->v_GlobalFreeMemoryStatusAfterGarbage;
  r.v_BlockFreeSizeMax = c->v_GlobalMemoryStatus;
  Send(MAPI_SPA_GET_FREE_SIZE_REQ + 1, r);
  return a_spa_Ready;
}

const t_OperationDescriptor* FreeErr(t_RtkObject* o) {
  const auto* e = reinterpret_cast<const t_mea_MapiErr*>(o->u_ReceivedObj.p_MessageAddress);
  Fail(e->v_Cause == 0 ? SPA_CAUSE_PATH : SPA_CAUSE_FS);
  return a_spa_Ready;
}

// Declared ahead, since the tables below name both functions and their definitions need the
// tables.
const t_OperationDescriptor* Unexpected(t_RtkObject* o);
const t_OperationDescriptor* UnexpectedWaiting(t_RtkObject* o);

// The operations saved during a_spa_Wait. A request added to a_spa_Ready has to be added here too,
// or it is treated as unexpected while waiting.
const t_OperationType ka_Requests[] = {MAPI_SPA_GET_STATUS_LIST_REQ, MAPI_SPA_CREATE_REQ, MAPI_SPA_READ_REQ,
                                       MAPI_SPA_RENAME_REQ, MAPI_SPA_DELETE_REQ, MAPI_SPA_MODIFY_REQ,
                                       MAPI_SPA_GET_FILE_SIZE_REQ, MAPI_SPA_GET_DIRECTORY_SIZE_REQ,
                                       MAPI_SPA_GET_FILENAME_REQ, MAPI_SPA_GET_FREE_SIZE_REQ,
                                       MAPI_SPA_GET_FILE_INDEX_REQ, RTK_OP_LIST_END};
}  // namespace

#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
#define REQ(op) ROW_TO(op, Request, RTK_STATE_FROM_HANDLER)

const t_OperationDescriptor a_spa_Ready[] = {
    REQ(MAPI_SPA_GET_STATUS_LIST_REQ), REQ(MAPI_SPA_CREATE_REQ),    REQ(MAPI_SPA_READ_REQ),
    REQ(MAPI_SPA_RENAME_REQ),          REQ(MAPI_SPA_DELETE_REQ),    REQ(MAPI_SPA_MODIFY_REQ),
    REQ(MAPI_SPA_GET_FILE_SIZE_REQ),   REQ(MAPI_SPA_GET_DIRECTORY_SIZE_REQ), REQ(MAPI_SPA_GET_FILENAME_REQ),
    REQ(MAPI_SPA_GET_FREE_SIZE_REQ),   REQ(MAPI_SPA_GET_FILE_INDEX_REQ),
    {{Unexpected}, nullptr, RTK_OP_DEFAULT},
};

// Waiting for the area manager: later requests are kept.
const t_OperationDescriptor a_spa_Wait[] = {
    ROW_TO(MAPI_MEA_GET_APPLICATION_PATH_CNF, PathCnf, RTK_STATE_FROM_HANDLER),
    ROW_TO(MAPI_MEA_GET_APPLICATION_PATH_ERR, PathErr, RTK_STATE_FROM_HANDLER),
    ROW_TO(MAPI_MEA_GET_DIRECTORY_SIZE_CNF, DirSizeCnf, RTK_STATE_FROM_HANDLER),
    ROW_TO(MAPI_MEA_GET_DIRECTORY_SIZE_ERR, MeaErr, RTK_STATE_FROM_HANDLER),
    ROW_TO(MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF, FreeCnf, RTK_STATE_FROM_HANDLER),
    ROW_TO(MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_ERR, FreeErr, RTK_STATE_FROM_HANDLER),
    {{.p_OpTypeToMemorize = ka_Requests}, nullptr, RTK_OP_SAVE},
    ROW_TO(RTK_OP_DEFAULT, UnexpectedWaiting, RTK_STATE_FROM_HANDLER),
};

namespace {
const t_upv_FsmTable ar_spa_FsmTable[] = {{a_spa_Ready}, {a_spa_Wait}, {nullptr}};
const t_OperationDescriptor* Unexpected(t_RtkObject* o) {
  upv0_70UnexpectedEvent(kModule, PROCESS_SPA, ar_spa_FsmTable, o);
  return nullptr;
}
const t_OperationDescriptor* UnexpectedWaiting(t_RtkObject* o) {
  Unexpected(o);
  // Leaves the wait after reporting, so that saved and new requests can be served again.
  return a_spa_Ready;
}
}  // namespace

// Maps 28 to 15, the value of SPA_CAUSE_NO_SPACE, and 11 to SPA_CAUSE_EXISTS. A number not listed
// becomes SPA_CAUSE_FS.
u8 spa3_05ConvertFSSErrorInSPAError(s32 e) {
  switch (e) {
    case 11: return SPA_CAUSE_EXISTS;
    case 2: return 12;
    case 22: return 13;
    case 25: return 14;
    case 28: return 15;
    case 31: return 16;
    case 35: return 17;
    default: return SPA_CAUSE_FS;
  }
}

void spa3_08GenerateFilename(u16 vp_Index, u16* n) {
  // The caller's buffer needs at least 7 words, the count and six characters; there is no closing
  // zero.
  n[0] = 6;
  // Takes the last three decimal digits: index 12 gives '0', '1', '2' and so the name "012-00".
  n[1] = static_cast<u16>('0' + vp_Index / 100 % 10);
  n[2] = static_cast<u16>('0' + vp_Index / 10 % 10);
  n[3] = static_cast<u16>('0' + vp_Index % 10);
  n[4] = '-';
  n[5] = '0';
  n[6] = '0';
}

void spa0_0InitInstance() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_SPA, &vl_Instance);
  // With both at 0xFFFF no path and no file count from before are relied on.
  v_spa_ApplicationID = 0xFFFF;
  v_spa_NbFull = 0xFFFF;
  std::memset(a_spa_FilenameInPOSIX, 0, sizeof a_spa_FilenameInPOSIX);
}
