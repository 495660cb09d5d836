// A file-store image read from persistent memory: the first byte chooses
// whether the checksum is made right (to reach past it), the rest are the
// image's first bytes (the remainder erased). Listing, retrieving, the
// client's queries, purge, defragmentation and a store run on it without
// reading or writing outside the image; a changed image keeps a right
// checksum, and the settings read from it give sound records.
#include <cstring>
#include <vector>

#include "emshost.h"
#include "emsui.h"
#include "fuzzkit.h"

namespace {

enum : u32 { IMAGE = 4096 };

// The checksum is the image's first four bytes, high byte first: 12 34 56 78 reads as 0x12345678.
u32 StoredChecksum() {
  const MByte* b = emshost::StoreArea();
  return (u32)b[0] << 24 | (u32)b[1] << 16 | (u32)b[2] << 8 | b[3];
}

// Builds the images through the store's own calls, once blank and once holding a message, settings
// and a picture, so mutation starts from well-formed data.
void Seeds() {
  emshost::Reset();
  MemMgr_Initialise(emshost::HeapArea(), 16384);
  FS_Initialise(emshost::StoreArea(), IMAGE, 0);
  emshost::Settle();
  FS_ReadFlash();
  FS_Blank();
  IniSettings_SetDefault();
  auto seed = [](const char* name) {
    // The leading 1 is the mode byte that asks for a right checksum. Trailing 0xFF bytes are cut
    // because the run fills the area with 0xFF before copying the input over it.
    std::vector<u8> b(1, 1);
    b.insert(b.end(), emshost::StoreArea(), emshost::StoreArea() + IMAGE);
    while (b.size() > 1 && b.back() == 0xFF) b.pop_back();
    fuzzkit::WriteSeed(name, b);
  };
  seed("blank");
  MByte data[176] = {0x00, 0x91, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 11, 0x91, 0x44, 0x21, 0x43};
  FileInfo f{};
  f.Type = FS_TYPE_SMS;
  f.Kind = FS_KIND_SEGMENT;
  f.Reference = 9;
  f.Total = 2;
  f.Size = sizeof data;
  f.pData = data;
  f.Mailbox = 1;
  // Same reference and total with sequence 1 and 2: two parts of one message.
  for (MByte s = 1; s <= 2; s++) {
    f.Sequence = s;
    FS_StoreFile(&f);
  }
  IniSettings_AddServer(data);
  IniSettings_Write();
  PISettings_Write();
  MByte bits[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ANIM a{};
  a.frames = 1;
  a.bitsPerPixel = 1;
  a.HSizePixels = 8;
  a.VSizePixels = 8;
  a.AnimData = bits;
  FS_StoreNewMedia(FS_TYPE_PICTURE, 3, &a);
  seed("message_settings_picture");
}
FUZZ_SEEDS(Seeds)

void Walk() {
  for (MByte type = 0; type <= 7; type++) {
    u16 n = 0;
    FileInfo* list = nullptr;
    if (FS_ListFiles(type, 3, &n, &list) != ENoError) continue;
    for (u16 i = 0; i < n; i++) {
      // Retrieval works on a copy, so the data pointer freed here is not the one in the list that
      // FS_FreeFileInfo gets later.
      FileInfo f = list[i];
      if (FS_RetrieveFile(&f) == ENoError) MemMgr_Deallocate(f.pData);
      u8 where;
      FS_GetFileLocation(&list[i], &where);
      UCS2 num[8];
      FS_GetPhoneNumber(&list[i], num, 8);
      FS_GetSMSCNumber(&list[i], num, 8);
    }
    FS_FreeFileInfo(list, n, 1);
  }
  for (u16 slot = 0; slot < FS_SLOTS; slot++) {
    for (MByte type = FS_TYPE_PICTURE; type <= FS_TYPE_ANIMATION; type++) {
      FileInfo f{};
      f.Type = type;
      f.Reference = slot;
      ANIM a{};
      SOUND s{};
      // The melody type is read into a SOUND, the other types of the range into an ANIM.
      void* d = type == FS_TYPE_MELODY ? static_cast<void*>(&s) : static_cast<void*>(&a);
      if (FS_RetrieveMedia(&f, d) == ENoError) MemMgr_Deallocate(f.pData);
    }
  }
  u16 n = 0;
  FileInfo* list = nullptr;
  if (FS_ListSMSByAge(0, &n, &list) == ENoError) FS_FreeFileInfo(list, n, 1);
  u16 count;
  FS_MessageCountByLocation(1, &count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emshost::Reset();
  FUZZ_CHECK(MemMgr_Initialise(emshost::HeapArea(), 16384), "heap");
  // The start is asynchronous; Settle must finish it before the area is overwritten with the
  // image.
  FUZZ_CHECK(FS_Initialise(emshost::StoreArea(), IMAGE, 0) == EAsyncPending, "store start");
  emshost::Settle();
  fuzzkit::Input in(data, size);
  const u8 mode = in.Byte();
  const std::vector<u8> image = in.Bytes(IMAGE);
  MByte* area = emshost::StoreArea();
  std::memset(area, 0xFF, IMAGE);
  std::memcpy(area, image.data(), image.size());
  if (mode & 1) {
    const u32 sum = FS_Checksum();
    area[0] = (MByte)(sum >> 24);
    area[1] = (MByte)(sum >> 16);
    area[2] = (MByte)(sum >> 8);
    area[3] = (MByte)sum;
  }
  // A refused image is still walked and stored to; the result decides whether EFSCorrupt is
  // acceptable later.
  const bool read = FS_ReadFlash() == ENoError;
  // Counted after the read, so that what it keeps is part of the baseline.
  const u32 blocks = MemMgr_BlockCount();
  Walk();
  FUZZ_CHECK(MemMgr_BlockCount() == blocks, "a query kept memory");
  IniSettings_Initialise();
  PISettings_Initialise();
  FUZZ_CHECK(IniSettings_NumberOfServers() <= INI_SERVERS, "more servers than entries");
  // A field needs its terminator within 26 bytes, so it has at most 25 characters.
  for (const MByte* f : {PISettings_Forename(), PISettings_Surname(), PISettings_HouseNumber(), PISettings_PostCode()})
    if (f != nullptr) FUZZ_CHECK(std::strlen((const char*)f) < 26, "a personal field runs on");
  FS_Purge();
  FS_Defragment();
  MByte bytes[40] = {};
  FileInfo f{};
  f.Type = FS_TYPE_MELODY;
  f.Sequence = f.Total = 1;
  f.Size = sizeof bytes;
  f.pData = bytes;
  // Failure is accepted here apart from EFSCorrupt on an image that read well; success must renew
  // the checksum and make the file retrievable by type, sequence and total.
  ESTATUS r = FS_StoreFile(&f);
  if (read) FUZZ_CHECK(r != EFSCorrupt, "an image that read well was called corrupt");
  if (r == ENoError) {
    FUZZ_CHECK(StoredChecksum() == FS_Checksum(), "the checksum was not renewed");
    FileInfo g{};
    g.Type = FS_TYPE_MELODY;
    g.Sequence = g.Total = 1;
    FUZZ_CHECK(FS_RetrieveFile(&g) == ENoError && g.Size == sizeof bytes, "a stored file is not there");
    MemMgr_Deallocate(g.pData);
  }
  // Again over the image as purge, defragmentation and the store left it.
  Walk();
  return 0;
}
