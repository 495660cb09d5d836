// Engine files read back from flash: any bytes as a file of an MMS folder,
// opened in any mode with any initial size, then reads, writes and size
// queries in any order and a close. Every result matches a model of the
// buffer (nothing read or written past it), a close writes back exactly
// the model when something was written and leaves the file alone
// otherwise, and no record stays open. The same file offered as a media
// object gives its own size and bytes.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ffsrig.h"
#include "fuzzkit.h"
#include "gfl.h"
#include "mmsdal.h"
#include "rtkcore.h"
#include "tfsapp.h"

namespace {

constexpr u8 ka_Locations[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 20, 21, 23};
// A non-zero id names the file by its decimal digits, so id 7 is the file "7". PathOf, the null
// name passed to NFS_OpenFile and the UCS2 name of the object check all depend on that match.
constexpr FS_FILE_ID k_Id = 7;

// An empty result means the location has no directory; the target takes it as its test for a valid
// folder.
std::string PathOf(u8 location, const char* name) {
  const u8 dir = GetTfsFileDirIndex(location);
  return dir < MAX_NUM_DIRS ? std::string(TFS3FsDirs[dir]) + "/" + name : std::string();
}

bool ReadFile(const std::string& path, std::vector<u8>* out) {
  out->clear();
  t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  u8 buf[512];
  // A negative count ends the loop just as the end of the file does, so a read error shows up as
  // shorter contents, not as a false result.
  for (s32 n; (n = gfl02_03Fread(buf, 1, sizeof buf, f)) > 0;) out->insert(out->end(), buf, buf + n);
  gfl02_01Fclose(f);
  return true;
}

void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  gfl05_04Remove(path.c_str());
  t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "w");
  FUZZ_CHECK(f != nullptr, "the rig cannot write the file");
  // With no bytes the file is still created, so an existing file of length zero is one of the
  // starting states.
  if (!bytes.empty()) gfl02_04Fwrite(bytes.data(), 1, static_cast<s32>(bytes.size()), f);
  gfl02_01Fclose(f);
}

// Runs once per process. The volume then outlives each input, which is why the target removes its
// file before every run.
void Boot() {
  static bool sv_Up = false;
  if (sv_Up) return;
  FUZZ_CHECK(ffsr_Boot(), "no volume");
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMS};
  TFFS_100TFFSInitBaseDir();
  sv_Up = true;
}

// The buffer as the file interface keeps it.
struct Model {
  std::vector<u8> data;  // data.size() == size
  size_t position = 0;
  // Room of the buffer, never less than data.size(); the write check subtracts the two unsigned
  // values and relies on this.
  size_t allocated = 0;
  bool hasBuffer = false;
  // Also true from the open for a file that did not exist, so a close without any write must still
  // create it.
  bool modified = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  Boot();
  fuzzkit::Input in(data, size);
  const u8 location = ka_Locations[in.Byte() % sizeof ka_Locations];
  const FS_MODE_FLAGS mode = static_cast<FS_MODE_FLAGS>(in.Byte() % 4);
  // 0 to 2040 bytes, while the contents may reach 4095, so the initial size can be smaller than
  // the file as well as larger.
  const MDword initial = in.Byte() * 8u;
  const bool exists = (in.Byte() & 1) != 0;
  const std::vector<u8> contents = in.Bytes(in.Word() % 4096);
  const std::string path = PathOf(location, "7");
  const bool valid = !path.empty();
  if (valid) {
    gfl05_04Remove(path.c_str());
    if (exists) WriteFile(path, contents);
  }
  const bool present = valid && exists;

  const V3_ESTATUS opened = NFS_OpenFile(k_Id, location, nullptr, mode, nullptr, initial);
  if (!present && (mode == ReadOnly || mode == ReadWrite || !valid)) {
    // Only the reading modes must fail here. OverWrite and Append get this far only without a
    // folder, and for them the open may succeed because the file is not made until the close.
    FUZZ_CHECK(opened != V3_ENoError || mode == OverWrite || mode == Append, "a file opened for reading in no folder");
    if (!valid) {
      // Writing opens the file to be made at close, which no folder takes.
      if (opened == V3_ENoError) FUZZ_CHECK(NFS_CloseFile(k_Id) != V3_ENoError, "a file made in no folder");
      FUZZ_CHECK(mmsdal2_1OpenFiles() == 0, "a record left open");
      return 0;
    }
    FUZZ_CHECK(opened == V3_EFileNotFound, "a missing file opened for reading");
    FUZZ_CHECK(mmsdal2_1OpenFiles() == 0, "a record left open");
    return 0;
  }
  FUZZ_CHECK(opened == V3_ENoError, "an open that should succeed failed");

  Model m;
  if (present && mode != OverWrite) m.data = contents;
  m.allocated = initial != 0 ? initial : m.data.size();
  // The larger of the two counts: initial 16 with a 5-byte file gives 16, initial 8 with a
  // 100-byte file gives 100. Both zero leaves no buffer until the first write.
  if (m.allocated < m.data.size()) m.allocated = m.data.size();
  m.hasBuffer = m.allocated != 0;
  m.position = mode == Append ? m.data.size() : 0;
  m.modified = !present;

  for (u8 ops = in.Byte() % 12; ops != 0; --ops) {
    const u8 op = in.Byte() % 3;
    if (op == 0) {
      const MDword want = in.Word() % 5000;
      // One guard byte follows the requested count, which also keeps the pointer valid when
      // nothing is requested.
      std::vector<u8> buf(want + 1, 0xA5);
      MDword got = 0xFFFFFFFF;
      const V3_ESTATUS r = NFS_ReadFile(k_Id, buf.data(), want, &got);
      if (mode == OverWrite || mode == Append) {
        FUZZ_CHECK(r == V3_EFSOpenModeDiffer, "read in a writing mode");
        continue;
      }
      const size_t left = m.data.size() - m.position;
      // With 5 bytes, position 3 and 4 wanted, 2 are expected with V3_EFSEndOfFile. Wanting 0 at
      // the end is still V3_ENoError.
      const size_t expect = want < left ? want : left;
      FUZZ_CHECK(got == expect, "read count differs from the model");
      FUZZ_CHECK(r == (expect < want ? V3_EFSEndOfFile : V3_ENoError), "read status differs");
      FUZZ_CHECK(expect == 0 || std::memcmp(buf.data(), m.data.data() + m.position, expect) == 0, "read bytes differ");
      FUZZ_CHECK(buf[want] == 0xA5, "read past the count");
      m.position += expect;
    } else if (op == 1) {
      const std::vector<u8> bytes = in.Chunk();
      MDword wrote = 0xFFFFFFFF;
      const u8 vl_None = 0;  // an empty write still names its data
      const V3_ESTATUS r =
          NFS_WriteFile(k_Id, bytes.empty() ? &vl_None : bytes.data(), static_cast<MDword>(bytes.size()), &wrote);
      if (mode == ReadOnly) {
        FUZZ_CHECK(r == V3_EFSOpenModeDiffer, "write in ReadOnly");
        continue;
      }
      // The first non-empty write fixes the room at exactly its own length: after 3 bytes into an
      // empty buffer, any further non-empty write is refused.
      if (!m.hasBuffer && !bytes.empty()) {
        m.allocated = bytes.size();
        m.hasBuffer = true;
      }
      // Set before the room check, so even a refused or empty write makes the close write the file
      // back.
      m.modified = true;
      // Room is counted from the end of the data, not from the position. With 4 bytes in a buffer
      // of 16, a write of 13 at position 0 is refused although part of it would overwrite.
      if (m.allocated - m.data.size() < bytes.size()) {
        FUZZ_CHECK(r == V3_EOutOfMemory && wrote == 0, "a write past the room");
        continue;
      }
      FUZZ_CHECK(r == V3_ENoError && wrote == bytes.size(), "a write with room failed");
      // Grows only by what passes the end; a write inside the data keeps the size.
      if (m.position + bytes.size() > m.data.size()) m.data.resize(m.position + bytes.size());
      std::copy(bytes.begin(), bytes.end(), m.data.begin() + static_cast<ptrdiff_t>(m.position));
      m.position += bytes.size();
    } else {
      MDword s = 0;
      FUZZ_CHECK(NFS_GetFileSize(k_Id, location, nullptr, &s) == V3_ENoError && s == m.data.size(),
                 "size differs from the model");
    }
  }
  const V3_ESTATUS closed = NFS_CloseFile(k_Id);
  FUZZ_CHECK(mmsdal2_1OpenFiles() == 0, "a record left open");
  std::vector<u8> after;
  const bool there = ReadFile(path, &after);
  // ReadOnly reaches this point only with a file present, so the old contents are the reference.
  if (mode == ReadOnly || !m.modified) {
    FUZZ_CHECK(closed == V3_ENoError, "a close without writing failed");
    FUZZ_CHECK(there == present && (!there || after == contents), "a close without writing changed the file");
  } else if (closed == V3_ENoError) {
    FUZZ_CHECK(there && after == m.data, "the file is not the buffer written back");
  } else {
    // After a failed write-back an existing file must keep its old bytes; for a new file nothing
    // is required.
    FUZZ_CHECK(!present || (there && after == contents), "a failed write-back lost the old file");
  }

  // The same file as a media object.
  if (there) {
    std::vector<u16> name = {'7', 0};
    Q7_S_OBJECT_ITEM* item = nullptr;
    const V3_ESTATUS r = DeviceOM_RetrieveObjectByName(location, name.data(), &item);
    // A refusal by the object manager is accepted; only a successful answer is compared.
    if (r == V3_ENoError) {
      FUZZ_CHECK(item != nullptr && item->objectSize == after.size(), "object size differs");
      FUZZ_CHECK(after.empty() || std::memcmp(item->pData, after.data(), after.size()) == 0, "object bytes differ");
    }
    if (item != nullptr) {
      // The data goes first because its pointer is read from the item.
      mmsdal2_3Release(item->pData);
      mmsdal2_3Release(item);
    }
  }
  return 0;
}

namespace {
// Seed bytes follow the order the target consumes them: location index, mode, initial size / 8,
// exists, length word, contents, operation count, operations. "readonly" picks location 2 and a
// 5-byte file "hello", then runs 3 operations, the first a read of 3 bytes. Changing that order in
// the target changes what each seed exercises.
void Seeds() {
  fuzzkit::WriteSeed("readonly", {1, 0, 0, 1, 0, 5, 'h', 'e', 'l', 'l', 'o', 3, 0, 0, 3, 2, 0, 9});
  fuzzkit::WriteSeed("readwrite", {2, 2, 2, 1, 0, 4, 'a', 'b', 'c', 'd', 4, 0, 0, 2, 1, 3, 'x', 'y', 'z', 2});
  fuzzkit::WriteSeed("overwrite", {0, 1, 4, 1, 0, 3, 1, 2, 3, 3, 1, 5, 1, 2, 3, 4, 5, 1, 40, 0});
  fuzzkit::WriteSeed("append_new", {5, 3, 0, 0, 0, 0, 2, 1, 2, 7, 7, 1, 1, 8});
  fuzzkit::WriteSeed("no_folder", {10, 3, 1, 1, 0, 1, 9, 1, 1, 1, 6});
}
}  // namespace
FUZZ_SEEDS(Seeds)
