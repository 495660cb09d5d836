// The file-store image read by the Python tool (tools/emsstore, struct):
// after storing, deleting and defragmenting it lists the files the store
// lists, and its offsets hold their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emshost.h"
#include "emsui.h"
#include "shell.h"

namespace {

using fixture::Shell;

// Fills a file store through the layer's own calls, has it written to an image file and runs the
// Python tool on that image. The header figures are compared first, then each listed line field by
// field and byte by byte, and then every slot is walked to catch files the tool left out. Last,
// one byte of the image is changed and the tool must report it.
const std::string kTool = std::string(FW_SOURCE_DIR) + "/tools/emsstore/emsstore.py";

TEST(UiStoreAgainstPython, TheToolListsWhatTheStoreHolds) {
  if (std::system("command -v python3 >/dev/null") != 0) GTEST_SKIP() << "python3 not installed";
  emshost::Reset();
  // The process id keeps test processes running at the same time from sharing one image.
  const std::string file = ::testing::TempDir() + "emsstore_py_" + std::to_string(getpid()) + ".img";
  emshost::Rec().storeFile = file;
  ASSERT_EQ(emshost::StartLayer(), ENoError);
  auto store = [](MByte type, u16 ref, u32 size, MByte seq, MByte total, MByte kind, MByte box) {
    std::vector<MByte> d(size);
    // The pattern starts at ref * 7 and wraps at 256, so reference 2 starts at 14 and reference 3
    // at 21; data taken from another file shows up in the comparison.
    for (u32 i = 0; i < size; i++) d[i] = (MByte)(ref * 7 + i);
    return emshost::StoreBytes(type, ref, d, seq, total, kind, box);
  };
  ASSERT_EQ(store(FS_TYPE_SMS, 1, 176, 1, 2, FS_KIND_SEGMENT, 1), ENoError);
  ASSERT_EQ(store(FS_TYPE_PICTURE, 2, 20000, 1, 1, 0, 0), ENoError);
  ASSERT_EQ(store(FS_TYPE_SMS, 1, 176, 2, 2, FS_KIND_SEGMENT, 1), ENoError);
  ASSERT_EQ(store(FS_TYPE_MELODY, 3, 30000, 1, 1, 0, 0), ENoError);
  FileInfo gone{};
  gone.Type = FS_TYPE_PICTURE;
  gone.Match = 1;
  gone.Reference = 2;
  ASSERT_EQ(FS_DeleteFile(&gone), ENoError);
  // The deleted picture leaves a gap of about 20000 bytes between the two SMS parts, too small for
  // these 25000.
  ASSERT_EQ(store(FS_TYPE_ANIMATION, 4, 25000, 1, 1, 0, 0), ENoError);  // defragments
  ASSERT_EQ(IniSettings_Write(), ENoError);
  // The first call only starts the write and answers pending. The result comes from the second
  // call, once Settle has let the write finish; the tool must not read the image before that.
  ASSERT_EQ(FS_WriteFlash(), EAsyncPending);
  ASSERT_EQ(emshost::Settle(), 1);
  ASSERT_EQ(FS_WriteFlash(), ENoError);

  std::istringstream header(Shell("python3 " + kTool + " header " + file));
  u32 free = 0, contiguous = 0, next = 0;
  header >> free >> contiguous >> next;
  EXPECT_EQ(free, FS_FreeBytes());
  EXPECT_EQ(contiguous, FS_ContiguousBytes());
  EXPECT_EQ(next, FS_NextOffset());

  std::istringstream lines(Shell("python3 " + kTool + " list " + file));
  std::vector<u16> listed;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream l(line);
    unsigned slot, type, kind, ref, flags, mailbox, extra, time, offset, size, seq, total;
    char slash;
    // The part numbers are printed as one field, such as 1/2, so the slash is read into a char
    // between them.
    ASSERT_TRUE(l >> slot >> type >> kind >> ref >> seq >> slash >> total >> flags >> mailbox >> extra >> time >>
                offset >> size)
        << line;
    FileInfo f{};
    ASSERT_EQ(FS_SetFileInfo(&f, (u16)slot), ENoError);
    EXPECT_EQ(f.Type, type) << line;
    EXPECT_EQ(f.Kind, kind) << line;
    EXPECT_EQ(f.Reference, ref) << line;
    EXPECT_EQ(f.Sequence, seq) << line;
    EXPECT_EQ(f.Total, total) << line;
    EXPECT_EQ(f.Flags, flags) << line;
    EXPECT_EQ(f.Mailbox, mailbox) << line;
    EXPECT_EQ(f.Time, time) << line;
    EXPECT_EQ(f.Size, size) << line;
    f.Match = 3;
    ASSERT_EQ(FS_RetrieveFile(&f), ENoError) << line;
    // The tool's offsets count from the end of the store header, hence the added header size.
    const MByte* at = emshost::StoreArea() + FS_HEADER_SIZE + offset;
    EXPECT_EQ(std::vector<MByte>(at, at + size), std::vector<MByte>(f.pData, f.pData + f.Size)) << line;
    MemMgr_Deallocate(f.pData);
    listed.push_back((u16)slot);
  }
  // Both parts, the melody, the animation and the settings; not the picture.
  EXPECT_EQ(listed.size(), 5u);
  // The other direction: a slot in use that the tool did not list fails here, as does a free one
  // that it did.
  for (u16 s = 0; s < FS_SLOTS; s++) {
    FileInfo f{};
    ASSERT_EQ(FS_SetFileInfo(&f, s), ENoError);
    bool live = f.Type != FS_TYPE_FREE;
    EXPECT_EQ(live, std::find(listed.begin(), listed.end(), s) != listed.end()) << s;
  }
  // A damaged image is reported as such.
  FILE* fp = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(fp, nullptr);
  std::fseek(fp, 5000, SEEK_SET);
  std::fputc(0x5A, fp);
  std::fclose(fp);
  EXPECT_NE(Shell("python3 " + kTool + " list " + file + " 2>&1").find("damaged"), std::string::npos);
  std::remove(file.c_str());
}

}  // namespace
