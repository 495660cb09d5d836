// The flash file system mounted on an arbitrary volume image: control
// information, block headers and sector chains. A volume that mounts is
// walked, every file is read, and a file written; after a remount the
// volume must mount again and hold that file as written.
// Input: the volume's 14 sectors as sparse records (fuzzkit.h).
#include <string>

#include "ffsrig.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hostcpu.h"
#include "hostnor.h"
#include "rtkpool.h"
#include "rtktestcore.h"
#include "tff0glob.h"

namespace {

constexpr u32 kBase = 0x6A0000;
constexpr fuzzkit::SparseImage kShape = {0x10000, 14};
constexpr u32 kMaxFileBytes = 14 * 0x10000;
constexpr int kMaxEntries = 4096;

// A fresh kernel and file system on the chip that stays powered from one
// input to the next (a new image file each time costs more than the run).
bool Boot() {
  static const bool powered = hostnor_PowerOn(nullptr) && hostnor_AttachBus();
  if (!powered) return false;
  fixture_PowerOn();
  rtktest_StartCore(ExcptHandler);
  if (Rtk50_0StartPools() != RTK_OK) return false;
  hostcpu_SetStatus(0);
  din3_GdClearReports();
  t_ffsr_Config config;
  config.v_Format = false;
  config.v_Attach = true;
  return ffsr_Boot(config);
}

std::vector<u8> Volume() {
  std::vector<u8> v(kShape.sector_size * kShape.sectors);
  hostnor_Peek(kBase, v.data(), static_cast<u32>(v.size()));
  return v;
}

// Reads a file of a directory to its end; false when it cannot be opened.
bool ReadFile(FFSEnt* pp_Dir, const char* pp_Name, u32* pp_Bytes) {
  FILE_FFS* f = nullptr;
  for (FILE_FFS& r : FilesFFS) {
    if (r.ioctl == nullptr) {
      f = &r;
      break;
    }
  }
  if (!f) return false;
  *f = {};
  FfsLockVolume(ffsr_Volume());
  const s32 opened = FlashIoctl(f, FFS_OPEN, pp_Name, O_RDONLY_FFS, 0, pp_Dir);
  *pp_Bytes = 0;
  if (opened == 0 && f->read) {
    u8 buf[512];
    for (s32 n; (n = f->read(f, buf, sizeof buf)) > 0;) {
      *pp_Bytes += static_cast<u32>(n);
      FUZZ_CHECK(*pp_Bytes <= kMaxFileBytes, "a file longer than the volume");
    }
  }
  if (f->ioctl) FlashIoctl(f, FFS_FCLOSE);
  FfsUnlockVolume(ffsr_Volume());
  *f = {};
  return opened == 0;
}

void Walk(FFSEnt* pp_Dir, int vp_Depth, int* pp_Entries) {
  for (FFSEnt* e = pp_Dir->entry.dir.first; e; e = e->entry.dir.next) {
    FUZZ_CHECK(++*pp_Entries <= kMaxEntries, "a directory chain that does not end");
    if (e->type == FT_DIR && vp_Depth < 32) {
      Walk(e, vp_Depth + 1, pp_Entries);
    } else if (e->type == FT_FILE) {
      u32 bytes = 0;
      ReadFile(pp_Dir, e->entry.file.name, &bytes);
    }
  }
}

// Seeds: volumes as the file system leaves them.
void WriteSeeds() {
  t_ffsr_Config config;
  FUZZ_CHECK(ffsr_Boot(config), "format");
  fuzzkit::WriteSeed("formatted", fuzzkit::SparseEncode(kShape, Volume()));
  std::string text(1000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  auto write = [](const char* name, const std::string& data) {
    const int fd = ffsr_Open(name, O_CREAT_FFS | O_RDWR_FFS | O_TRUNC_FFS);
    ffsr_Write(fd, data.data(), static_cast<u32>(data.size()));
    ffsr_Close(fd);
  };
  write("a.txt", text);
  write("empty", "");
  write("big", std::string(5000, 'B'));
  write("gone", "removed");
  ffsr_Unlink("gone");
  write("old", "renamed");
  ffsr_Rename("old", "new");
  ffsr_Remount(true);
  fuzzkit::WriteSeed("files", fuzzkit::SparseEncode(kShape, Volume()));
  // Rewritten: sectors of old contents wait for their recycling.
  for (int i = 0; i < 8; ++i) write("a.txt", std::string(3000, static_cast<char>('0' + i)));
  ffsr_Remount(true);
  fuzzkit::WriteSeed("rewritten", fuzzkit::SparseEncode(kShape, Volume()));
  ffsr_Shutdown();
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  std::vector<u8> volume;
  fuzzkit::SparseDecode(kShape, in, volume);

  FUZZ_CHECK(Boot(), "rig start");
  FUZZ_CHECK(hostnor_Poke(kBase, volume.data(), static_cast<u32>(volume.size())), "image");
  if (ffsr_Remount(false) != 1) return 0;  // refused: the mount's error result
  int entries = 0;
  Walk(FfsRootDir(ffsr_Volume()), 0, &entries);

  const std::string text(3000, static_cast<char>('A' + size % 26));
  const int fd = ffsr_Open("fuzz.new", O_CREAT_FFS | O_RDWR_FFS | O_TRUNC_FFS);
  const bool written = fd >= 0 && ffsr_Write(fd, text.data(), static_cast<u32>(text.size())) ==
                                      static_cast<s32>(text.size());
  const bool closed = fd >= 0 && ffsr_Close(fd) == 0;
  FUZZ_CHECK(ffsr_Remount(false) == 1, "a mounted volume does not mount again after a write");
  if (written && closed) {
    std::string back;
    FUZZ_CHECK(ffsr_ReadAll("fuzz.new", &back) && back == text, "a written file lost over a remount");
  }
  entries = 0;
  Walk(FfsRootDir(ffsr_Volume()), 0, &entries);
  fuzzkit_CheckNoBlockingReport();
  ffsr_Remount(false);
  return 0;
}
