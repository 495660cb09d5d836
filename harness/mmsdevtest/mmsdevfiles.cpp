// Store files of the test device layer: whole files held in a buffer while
// open, kept in a host directory (one folder per message folder, the file id
// as the decimal name) or, without a directory, in memory.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "dalrun.h"
#include "mmsdevice.h"
#include "mmsdevtest.h"

namespace mmsdevtest {
namespace {

namespace fs = std::filesystem;

// One open file, worked on in memory and stored by NFS_CloseFile. pos stays at or below length,
// and length at or below buf.size(); the reads and writes rely on this when they subtract.
struct OpenFile {
  u8 location = 0;
  FS_MODE_FLAGS mode = ReadOnly;
  std::vector<u8> buf;  // capacity: size() once set
  bool hasBuffer = false;
  MDword length = 0;  // bytes of the file
  MDword pos = 0;
  bool changed = false;  // created, or written since it was opened
};

// Keyed by id alone, without the location, so an id can be open in one place at a time. The stored
// files below are keyed by both.
std::map<FS_FILE_ID, OpenFile> g_Open;
std::map<std::pair<u8, FS_FILE_ID>, std::vector<u8>> g_Memory;

// Counts a planned fault down by one per call. With after at 2, two calls pass, the third fires,
// and the fault is then off; a negative value means no fault is planned.
bool Fire(Fault& f) {
  if (f.after < 0) return false;
  if (f.after-- > 0) return false;
  f.after = -1;
  return true;
}

fs::path PathOf(u8 location, FS_FILE_ID id) {
  return fs::path(Rec().storeDir) / std::to_string(location) / std::to_string(id);
}

// The same choice of store is made in Load, Save, Exists, Remove and Move: the object in
// Rec().files if set, else memory when storeDir is empty, else the host directory. A new operation
// has to follow this order too.
bool Load(u8 location, FS_FILE_ID id, std::vector<u8>* out) {
  if (Rec().files != nullptr) return Rec().files->load(location, id, out);
  if (Rec().storeDir.empty()) {
    auto it = g_Memory.find({location, id});
    if (it == g_Memory.end()) return false;
    *out = it->second;
    return true;
  }
  std::ifstream in(PathOf(location, id), std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Save(u8 location, FS_FILE_ID id, const u8* p, MDword n) {
  if (Rec().files != nullptr) return Rec().files->save(location, id, p, n);
  if (Rec().storeDir.empty()) {
    g_Memory[{location, id}].assign(p, p + n);
    return true;
  }
  const fs::path path = PathOf(location, id);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // The bytes go to a neighbouring name first and are renamed into place, so a write that fails
  // here leaves the earlier file as it was.
  const fs::path tmp = path.string() + ".new";
  {
    // The block ends the stream's life, and so closes the file, before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(p), n);
    if (!out) return false;
  }
  fs::rename(tmp, path, ec);
  return !ec;
}

bool Exists(u8 location, FS_FILE_ID id, MDword* size) {
  if (Rec().files != nullptr) return Rec().files->exists(location, id, size);
  if (Rec().storeDir.empty()) {
    auto it = g_Memory.find({location, id});
    if (it == g_Memory.end()) return false;
    *size = static_cast<MDword>(it->second.size());
    return true;
  }
  std::error_code ec;
  const auto n = fs::file_size(PathOf(location, id), ec);
  if (ec) return false;
  *size = static_cast<MDword>(n);
  return true;
}

bool Remove(u8 location, FS_FILE_ID id) {
  if (Rec().files != nullptr) return Rec().files->remove(location, id);
  if (Rec().storeDir.empty()) return g_Memory.erase({location, id}) == 1;
  std::error_code ec;
  return fs::remove(PathOf(location, id), ec);
}

bool Move(FS_FILE_ID id, u8 from, u8 to) {
  if (Rec().files != nullptr) return Rec().files->move(id, from, to);
  if (Rec().storeDir.empty()) {
    auto it = g_Memory.find({from, id});
    if (it == g_Memory.end()) return false;
    g_Memory[{to, id}] = std::move(it->second);
    g_Memory.erase({from, id});
    return true;
  }
  std::error_code ec;
  // The target folder may not exist yet, and the rename would fail without it.
  fs::create_directories(PathOf(to, id).parent_path(), ec);
  fs::rename(PathOf(from, id), PathOf(to, id), ec);
  return !ec;
}

// Id 0 is refused, and locations run from 1 to 7.
bool GoodPlace(FS_FILE_ID id, u8 location) { return id != 0 && location >= 1 && location <= 7; }

}  // namespace

// Open files are dropped without being stored. Files in the host directory stay.
void ForgetFiles() {
  g_Open.clear();
  g_Memory.clear();
}

bool FileExists(u8 location, FS_FILE_ID id) {
  MDword n = 0;
  return Exists(location, id, &n);
}

// Reads the stored bytes, so changes to a file that is still open do not show until it is closed.
// A missing file and an empty one both give an empty vector; FileExists tells them apart.
std::vector<u8> FileBytes(u8 location, FS_FILE_ID id) {
  std::vector<u8> b;
  Load(location, id, &b);
  return b;
}

void PutFile(u8 location, FS_FILE_ID id, const std::vector<u8>& bytes) {
  Save(location, id, bytes.data(), static_cast<MDword>(bytes.size()));
}

void DropFile(u8 location, FS_FILE_ID id) { Remove(location, id); }

size_t OpenFiles() { return g_Open.size(); }

}  // namespace mmsdevtest

using mmsdevtest::g_Open;
using mmsdevtest::Rec;

V3_ESTATUS NFS_OpenFile(FS_FILE_ID aId, u8 aLocation, const UCS2*, FS_MODE_FLAGS aFlag, FS_FILE_ID* apFileHandle,
                        MDword adwExpectedSizeToWrite) {
  ++Rec().fileOpens;
  if (!mmsdevtest::GoodPlace(aId, aLocation) || aFlag > Append) return V3_EBadArgument;
  if (mmsdevtest::Fire(Rec().failOpen)) return Rec().failOpen.status;
  // The handle is the file id itself. It is set before the lookup, so it is filled in even when
  // the file turns out to be missing.
  if (apFileHandle != nullptr) *apFileHandle = aId;
  auto it = g_Open.find(aId);
  if (it != g_Open.end()) {
    // Opening an open file changes its mode only: buffer, position and location stay as they were.
    it->second.mode = aFlag;
    return V3_ENoError;
  }
  mmsdevtest::OpenFile f;
  f.location = aLocation;
  f.mode = aFlag;
  std::vector<u8> bytes;
  const bool exists = mmsdevtest::Load(aLocation, aId, &bytes);
  // OverWrite and Append go on without a stored file and create it.
  if (!exists && (aFlag == ReadOnly || aFlag == ReadWrite)) return V3_EFileNotFound;
  if (aFlag != OverWrite) {
    f.buf = bytes;
    f.length = static_cast<MDword>(bytes.size());
  }
  if (adwExpectedSizeToWrite != 0) {
    if (adwExpectedSizeToWrite > (64u << 20)) return V3_EOutOfMemory;
    // The expected size fixes the capacity but does not cut existing content: a 500 byte file
    // opened with 100 expected keeps a buffer of 500.
    f.buf.resize(std::max<size_t>(adwExpectedSizeToWrite, f.length));
  }
  f.hasBuffer = !f.buf.empty();
  f.pos = aFlag == Append ? f.length : 0;
  // A created file counts as changed, so closing it unwritten still stores an empty file. An
  // existing file opened with OverWrite keeps its stored bytes unless something is written.
  f.changed = !exists;
  g_Open[aId] = std::move(f);
  return V3_ENoError;
}

V3_ESTATUS NFS_ReadFile(FS_FILE_ID aId, MByte* apData, MDword bytesToRead, MDword* pBytesRead) {
  if (apData == nullptr || pBytesRead == nullptr) return V3_EBadArgument;
  *pBytesRead = 0;
  auto it = g_Open.find(aId);
  if (it == g_Open.end()) return V3_EIdNotFound;
  mmsdevtest::OpenFile& f = it->second;
  if (f.mode == OverWrite || f.mode == Append) return V3_EFSOpenModeDiffer;
  if (mmsdevtest::Fire(Rec().failRead)) return Rec().failRead.status;
  // With length 10 and pos 6, a request for 8 gives 4 bytes and V3_EFSEndOfFile, while a request
  // for exactly 4 gives V3_ENoError.
  MDword n = std::min(bytesToRead, f.length - f.pos);
  // A planned short read halves the count and, for a request above zero, ends with the end-of-file
  // status.
  if (mmsdevtest::Fire(Rec().shortRead)) n /= 2;
  std::copy(f.buf.begin() + f.pos, f.buf.begin() + f.pos + n, apData);
  f.pos += n;
  *pBytesRead = n;
  return n < bytesToRead ? V3_EFSEndOfFile : V3_ENoError;
}

V3_ESTATUS NFS_WriteFile(FS_FILE_ID aId, const MByte* apData, MDword bytesToWrite, MDword* pBytesWritten) {
  if (apData == nullptr || pBytesWritten == nullptr) return V3_EBadArgument;
  *pBytesWritten = 0;
  auto it = g_Open.find(aId);
  if (it == g_Open.end()) return V3_EIdNotFound;
  mmsdevtest::OpenFile& f = it->second;
  if (f.mode == ReadOnly) return V3_EFSOpenModeDiffer;
  if (mmsdevtest::Fire(Rec().failWrite)) return Rec().failWrite.status;
  // Without an expected size the first write sets the capacity. After a first write of 100 bytes,
  // one more byte does not fit and gives V3_EOutOfMemory.
  if (!f.hasBuffer) {
    f.buf.resize(bytesToWrite);
    f.hasBuffer = true;
  }
  // All or nothing: a write that does not fit copies no bytes and leaves the count at 0.
  // Subtracting avoids the overflow that pos + bytesToWrite could have.
  if (bytesToWrite > f.buf.size() - f.pos) return V3_EOutOfMemory;
  std::copy(apData, apData + bytesToWrite, f.buf.begin() + f.pos);
  f.pos += bytesToWrite;
  // Writing over the front does not shorten the file: 10 bytes at position 0 of a 100 byte file
  // leave the length at 100.
  f.length = std::max(f.length, f.pos);
  f.changed = true;
  Rec().bytesWritten += bytesToWrite;
  *pBytesWritten = bytesToWrite;
  return V3_ENoError;
}

V3_ESTATUS NFS_CloseFile(FS_FILE_ID aId) {
  auto it = g_Open.find(aId);
  if (it == g_Open.end()) return V3_EIdNotFound;
  mmsdevtest::OpenFile f = std::move(it->second);
  // Taken off the table before storing, so the file is closed even when the close reports an
  // error; its changes are then lost.
  g_Open.erase(it);
  // An unchanged file returns before Fire, so it does not use up a count of the planned close
  // fault.
  if (!f.changed) return V3_ENoError;
  if (mmsdevtest::Fire(Rec().failClose)) return Rec().failClose.status;
  // Stores f.length bytes, not the whole buffer: 1000 reserved and 300 written gives a file of
  // 300.
  return mmsdevtest::Save(f.location, aId, f.buf.data(), f.length) ? V3_ENoError : V3_EFSWriteError;
}

V3_ESTATUS NFS_CloseFileAsync(EVT_HANDLE ahEvt, FS_FILE_ID aId) {
  const V3_ESTATUS r = NFS_CloseFile(aId);
  // The outcome of the close travels in the message, even for an unknown id; the return value only
  // says that the request was taken.
  DVT_TracePostMessage(V3_EBNX_FileOpDone, 1, r, ahEvt, __LINE__, __FILE__);
  return V3_ENoError;
}

V3_ESTATUS NFS_DeleteFile(FS_FILE_ID aId, u8 aLocation, const UCS2*) {
  if (!mmsdevtest::GoodPlace(aId, aLocation)) return V3_EBadArgument;
  // Checked before the planned fault, so refusing an open file does not use up a count.
  // NFS_MoveFile does the same.
  if (g_Open.count(aId) != 0) return V3_EFSAlreadyOpen;
  if (mmsdevtest::Fire(Rec().failDelete)) return Rec().failDelete.status;
  return mmsdevtest::Remove(aLocation, aId) ? V3_ENoError : V3_EFileNotFound;
}

V3_ESTATUS NFS_MoveFile(FS_FILE_ID aId, u8 aeLocationOld, u8 aeLocationNew) {
  if (!mmsdevtest::GoodPlace(aId, aeLocationOld) || !mmsdevtest::GoodPlace(aId, aeLocationNew))
    return V3_EBadArgument;
  if (g_Open.count(aId) != 0) return V3_EFSAlreadyOpen;
  if (mmsdevtest::Fire(Rec().failMove)) return Rec().failMove.status;
  return mmsdevtest::Move(aId, aeLocationOld, aeLocationNew) ? V3_ENoError : V3_EFileNotFound;
}

V3_ESTATUS NFS_GetFileSize(FS_FILE_ID aId, u8 aLocation, const UCS2*, MDword* apSize) {
  if (apSize == nullptr) return V3_EBadArgument;
  // An open file reports its working length, which includes writes not yet stored, and its
  // location is not checked.
  auto it = g_Open.find(aId);
  if (it != g_Open.end()) {
    *apSize = it->second.length;
    return V3_ENoError;
  }
  if (!mmsdevtest::GoodPlace(aId, aLocation)) return V3_EBadArgument;
  return mmsdevtest::Exists(aLocation, aId, apSize) ? V3_ENoError : V3_EFileNotFound;
}

int NFS_InitialiseMMMasterFile(FS_FILE_ID, u8) {
  ++Rec().masterFileInits;
  return 1;
}

void DeviceNotifyMessageChange(u32 aId) { Rec().notified.push_back(aId); }

MBool DeviceCompareAddresses(const UCS2* apAddress1, const UCS2* apAddress2) {
  if (apAddress1 == nullptr || apAddress2 == nullptr) return MFalse;
  // Stays false until one pair of characters has matched, so an empty address matches nothing. A
  // comma ends an address just as the terminator does.
  bool any = false;
  for (;; ++apAddress1, ++apAddress2) {
    const UCS2 a = *apAddress1, b = *apAddress2;
    if (a == 0 || b == 0 || a == ',' || b == ',') return any ? MTrue : MFalse;
    if (a != b) return MFalse;
    any = true;
  }
}
