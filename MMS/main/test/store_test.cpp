// The UI file store on the test host's area: image layout and checksum,
// files by key, defragmentation, concatenated messages, purge, media,
// persistence through the host file, and the settings records kept in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "emshost.h"
#include "emsui.h"

namespace {

// The image keeps its words big-endian whatever the host's byte order, so the tests take them
// apart byte by byte and do not cast.
u32 Be32(const MByte* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }
void PutBe32(MByte* p, u32 v) {
  p[0] = (MByte)(v >> 24);
  p[1] = (MByte)(v >> 16);
  p[2] = (MByte)(v >> 8);
  p[3] = (MByte)v;
}
// The bytes left for file contents once the header is taken off, and so the free space of a blank
// store.
const u32 kData = (u32)emshost::STORE_SIZE - (u32)FS_HEADER_SIZE;

class UiStore : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(emshost::StartLayer(), ENoError);
  }
  // Only a test that called UseFile has a path set. The ".new" file beside the image is removed as
  // well, so a save that was cut short leaves nothing behind.
  void TearDown() override {
    if (!file_.empty()) {
      std::remove(file_.c_str());
      std::remove((file_ + ".new").c_str());
    }
  }
  MByte* image() { return emshost::StoreArea(); }
  // Four 32-bit words come first: checksum, free bytes, contiguous bytes and next offset. Slots of
  // 24 bytes follow, so slot 2 starts at 16 + 48 = 64. Within a slot the tests use byte 0 for the
  // state, 1 for the type, 8 for the time, 12 for the offset and 16 for the size.
  MByte* slot(u16 i) { return image() + 16 + 24 * i; }
  // A file of `size` bytes, every byte `fill`.
  ESTATUS Store(MByte type, u16 ref, u32 size, MByte fill, MByte seq = 1, MByte total = 1, MByte kind = 0,
                MByte mailbox = 0) {
    return emshost::StoreBytes(type, ref, std::vector<MByte>(size, fill), seq, total, kind, mailbox);
  }
  // The file's bytes, empty when it cannot be retrieved.
  std::vector<MByte> Get(MByte type, u16 ref, MByte seq = 1, MByte total = 1, MByte kind = 0) {
    FileInfo f{};
    f.Type = type;
    f.Kind = kind;
    f.Reference = ref;
    f.Sequence = seq;
    f.Total = total;
    if (FS_RetrieveFile(&f) != ENoError) return {};
    std::vector<MByte> v(f.pData, f.pData + f.Size);
    MemMgr_Deallocate(f.pData);
    return v;
  }
  // Counts only the client events that announce a complete message, since the host records other
  // events in the same list.
  size_t Told() {
    size_t n = 0;
    for (const emshost::Event& e : emshost::Rec().events)
      n += e.id == EBNX_ClientEvent && e.type == EBNX_Type_CompleteMessage;
    return n;
  }
  // The process id keeps test runs side by side from sharing an image, and an old file of that
  // name is removed so the store starts without one. Must be called before the store is saved.
  std::string UseFile() {
    file_ = ::testing::TempDir() + "emsstore_" + std::to_string(getpid()) + ".img";
    std::remove(file_.c_str());
    emshost::Rec().storeFile = file_;
    return file_;
  }
  std::string file_;
};

TEST_F(UiStore, BlankImageLayoutAndChecksum) {
  EXPECT_EQ(Be32(image() + 4), kData);   // FreeBytes
  EXPECT_EQ(Be32(image() + 8), kData);   // ContiguousBytes
  EXPECT_EQ(Be32(image() + 12), 0u);     // NextOffset
  // A free slot in a blank image carries 3 in its state byte.
  for (u16 i = 0; i < FS_SLOTS; i++) ASSERT_EQ(slot(i)[0], 3) << i;
  EXPECT_EQ(image()[FS_HEADER_SIZE], 0xFF);
  EXPECT_EQ(image()[emshost::STORE_SIZE - 1], 0xFF);
  u32 sum = 0;
  // The checksum is the 32-bit wrapping sum of the big-endian words after the first. Word 0 is
  // left out because it holds the sum.
  for (u32 at = 4; at < emshost::STORE_SIZE; at += 4) sum += Be32(image() + at);
  EXPECT_EQ(Be32(image()), sum);
  ASSERT_EQ(Store(FS_TYPE_PICTURE + 0, 0, 5, 0xAB), ENoError);
  // Slot fields big-endian: offset 0, size 5.
  EXPECT_EQ(slot(0)[1], FS_TYPE_PICTURE);
  EXPECT_EQ(Be32(slot(0) + 12), 0u);
  EXPECT_EQ(Be32(slot(0) + 16), 5u);
  EXPECT_EQ(Be32(slot(0) + 8), emshost::TIME_BASE);
  EXPECT_EQ(Be32(image() + 4), kData - 5);
  // The next offset moves by the exact size, 5, and is not rounded up to a word.
  EXPECT_EQ(Be32(image() + 12), 5u);
}

TEST_F(UiStore, AChangedImageIsCorruptAndLeftAsItIs) {
  ASSERT_EQ(Store(FS_TYPE_SMS, 1, 10, 1), ENoError);
  // One flipped bit in the data area is enough, since the checksum covers file contents as well as
  // the header.
  image()[FS_HEADER_SIZE + 3] ^= 1;
  std::vector<MByte> before(image(), image() + emshost::STORE_SIZE);
  u16 s = 0;
  FileInfo f{};
  f.Type = FS_TYPE_SMS;
  EXPECT_EQ(FS_FindFile(&f, &s), EFSCorrupt);
  EXPECT_EQ(Store(FS_TYPE_SMS, 2, 10, 1), EFSCorrupt);
  EXPECT_EQ(FS_Defragment(), EFSCorrupt);
  EXPECT_EQ(FS_Purge(), EFSCorrupt);
  EXPECT_EQ(FS_WriteFlash(), EFSCorrupt);
  // This call returns a count and has no room for a status, so a corrupt store looks like an empty
  // one to its caller.
  EXPECT_EQ(FS_HowManyFiles(FS_TYPE_SMS, 3), 0);
  // None of the refused calls may touch the image. Had one of them recomputed the checksum, the
  // damage would pass as valid from then on.
  EXPECT_EQ(std::vector<MByte>(image(), image() + emshost::STORE_SIZE), before);
  // A header that matches its checksum but points past the data area.
  ASSERT_EQ(FS_Blank(), ENoError);
  ASSERT_EQ(Store(FS_TYPE_SMS, 1, 10, 1), ENoError);
  // A 10-byte file at kData - 4 would end 6 bytes past the data area. The checksum is made right
  // again on the next line, so only a check of the slot's own range can catch it.
  PutBe32(slot(0) + 12, kData - 4);
  PutBe32(image(), FS_Checksum());
  EXPECT_TRUE(Get(FS_TYPE_SMS, 1).empty());
  EXPECT_EQ(FS_FindFreeSlot(&s), EFSCorrupt);
}

TEST_F(UiStore, AllZeroHeaderWithChecksumOneIsValidAndFull) {
  std::memset(image(), 0, emshost::STORE_SIZE);
  // The words after the first sum to 0, but the checksum that is accepted is 1, and 0 is refused
  // at the end of this test. Memory that is zero throughout therefore never counts as a valid
  // store.
  PutBe32(image(), 1);
  u16 s = 99;
  EXPECT_EQ(FS_FindFreeSlot(&s), ENoError);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(FS_HowManyFiles(FS_TYPE_SMS, 3), 0);
  // Slot 0 is free here, but the free-byte count is 0, so even one byte is refused for space and
  // not for slots.
  EXPECT_EQ(Store(FS_TYPE_SMS, 1, 1, 1), ENotEnoughSpace);
  PutBe32(image(), 0);
  EXPECT_EQ(FS_FindFreeSlot(&s), EFSCorrupt);
}

TEST_F(UiStore, StoringAnExistingKeyReplacesItAndCountsItsSpace) {
  ASSERT_EQ(Store(FS_TYPE_SMS, 7, 1000, 0x11), ENoError);
  // Leaves 100 bytes free behind the two files.
  ASSERT_EQ(Store(FS_TYPE_PICTURE, 0, kData - 1000 - 100, 0x22), ENoError);
  EXPECT_EQ(FS_FreeBytes(), 100u);
  // 1,100 bytes fit only with the 1,000 of the file replaced.
  ASSERT_EQ(Store(FS_TYPE_SMS, 7, 1100, 0x33), ENoError);
  EXPECT_EQ(FS_FreeBytes(), 0u);
  EXPECT_EQ(Get(FS_TYPE_SMS, 7), std::vector<MByte>(1100, 0x33));
  EXPECT_EQ(Get(FS_TYPE_PICTURE, 0), std::vector<MByte>(kData - 1100, 0x22));
  EXPECT_EQ(Store(FS_TYPE_SMS, 8, 1, 0), ENotEnoughSpace);
  FileInfo f{};
  f.Type = FS_TYPE_SMS;
  f.Match = 3;
  f.Reference = 9;
  f.Sequence = f.Total = 1;
  EXPECT_EQ(FS_DeleteFile(&f), EFileNotFound);
}

TEST_F(UiStore, DefragmentsWhenTheFreeSpaceIsNotInOnePiece) {
  // Despite its name this is a quarter of the data area. Three files leave the last quarter free,
  // and deleting the middle one gives two separate free quarters.
  const u32 third = kData / 4;
  ASSERT_EQ(Store(FS_TYPE_PICTURE, 1, third, 0xA1), ENoError);
  ASSERT_EQ(Store(FS_TYPE_PICTURE, 2, third, 0xB2), ENoError);
  ASSERT_EQ(Store(FS_TYPE_PICTURE, 3, third, 0xC3), ENoError);
  FileInfo f{};
  f.Type = FS_TYPE_PICTURE;
  // Sequence and Total stay 0 although the file was stored as 1 of 1, so Match 1 finds it without
  // those two agreeing.
  f.Match = 1;
  f.Reference = 2;
  ASSERT_EQ(FS_DeleteFile(&f), ENoError);
  const u32 free = FS_FreeBytes();
  // Makes sure the case is the intended one: the new file fits the total free space but not the
  // largest piece, so storing it must defragment first.
  ASSERT_GT(third + 1, FS_ContiguousBytes());
  ASSERT_EQ(Store(FS_TYPE_MELODY, 4, third + 1, 0xD4), ENoError);
  EXPECT_EQ(Get(FS_TYPE_PICTURE, 1), std::vector<MByte>(third, 0xA1));
  EXPECT_EQ(Get(FS_TYPE_PICTURE, 3), std::vector<MByte>(third, 0xC3));
  EXPECT_EQ(Get(FS_TYPE_MELODY, 4), std::vector<MByte>(third + 1, 0xD4));
  EXPECT_TRUE(Get(FS_TYPE_PICTURE, 2).empty());
  EXPECT_EQ(FS_FreeBytes(), free - third - 1);
  EXPECT_EQ(FS_ContiguousBytes(), FS_FreeBytes());
  // Two files of a quarter each and the new one of a quarter plus one byte now lie end to end.
  EXPECT_EQ(FS_NextOffset(), 3 * third + 1);
  // Empty files take part without holding the walk.
  ASSERT_EQ(Store(FS_TYPE_SMS, 5, 0, 0), ENoError);
  ASSERT_EQ(FS_Defragment(), ENoError);
  EXPECT_EQ(Get(FS_TYPE_PICTURE, 3), std::vector<MByte>(third, 0xC3));
}

TEST_F(UiStore, TheSixtyFifthFileFindsNoSlot) {
  for (u16 i = 0; i < FS_SLOTS; i++) ASSERT_EQ(Store(FS_TYPE_PICTURE, i, 10, (MByte)i), ENoError) << i;
  // Plenty of bytes are left, so running out of slots has a status of its own, and the refused
  // file must not reduce the free count.
  EXPECT_EQ(Store(FS_TYPE_PICTURE, 64, 10, 0), ENoMoreSlots);
  EXPECT_EQ(FS_FreeBytes(), kData - 640);
  // Replacing one of them still works.
  EXPECT_EQ(Store(FS_TYPE_PICTURE, 63, 20, 0x77), ENoError);
  EXPECT_EQ(Get(FS_TYPE_PICTURE, 63), std::vector<MByte>(20, 0x77));
}

TEST_F(UiStore, AConcatenatedMessageCompletesWithItsLastPart) {
  auto listed = [] { return FS_HowManyFiles(FS_TYPE_SMS, 3); };
  // The client told reads the store at once.
  int seen = -1;
  // Runs inside the store call that completes the message. Counting from here shows that the image
  // is already consistent and the message listed when the client hears of it, so a client may read
  // the store from its callback.
  emshost::SetClient([&](u32, u32, u32) {
    seen = listed();
    return ENoError;
  });
  // The last part arrives first, so completion has to depend on all parts being present and not on
  // seeing the one with the highest number.
  ASSERT_EQ(Store(FS_TYPE_SMS, 42, 176, 3, 3, 3, FS_KIND_SEGMENT, 1), ENoError);
  ASSERT_EQ(Store(FS_TYPE_SMS, 42, 176, 1, 1, 3, FS_KIND_SEGMENT, 1), ENoError);
  EXPECT_EQ(listed(), 0);
  EXPECT_EQ(Told(), 0u);
  ASSERT_EQ(Store(FS_TYPE_SMS, 42, 176, 2, 2, 3, FS_KIND_SEGMENT, 1), ENoError);
  EXPECT_EQ(listed(), 1);
  EXPECT_EQ(FS_HowManyFiles(FS_TYPE_SMS, 1), 1);  // unread
  EXPECT_EQ(Told(), 1u);
  EXPECT_EQ(seen, 1);
  u16 n = 0;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListSMS(1, &n, &list), ENoError);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0].Reference, 42);
  EXPECT_EQ(list[0].Total, 3);
  // A completed message starts unread. The mark set through one list entry is what the two
  // counting calls below go by, and it applies to the message, not to each part.
  EXPECT_EQ(list[0].Flags, FS_FLAG_UNREAD);
  EXPECT_EQ(FS_GetFileRead(&list[0]), 0);
  ASSERT_EQ(FS_SetFileRead(&list[0], 1), ENoError);
  EXPECT_EQ(FS_GetFileRead(&list[0]), 1);
  EXPECT_EQ(FS_CountReadEMSMessages(), 1);
  EXPECT_EQ(FS_CountUnreadEMSMessages(), 0);
  FS_FreeFileInfo(list, n, 1);
  // A message of the outbox completes without telling the client.
  ASSERT_EQ(Store(FS_TYPE_SMS, 43, 176, 1, 1, 1, FS_KIND_SINGLE, 2), ENoError);
  EXPECT_EQ(Told(), 1u);
  // Mailbox 0 lists messages of every mailbox, here the received one and the one in mailbox 2.
  ASSERT_EQ(FS_ListSMS(0, &n, &list), ENoError);
  EXPECT_EQ(n, 2);
  FS_FreeFileInfo(list, n, 1);
  // Kind and reference are enough to remove all three parts. Only the 176 bytes of message 43 stay
  // in use afterwards.
  FileInfo all{};
  all.Kind = FS_KIND_SEGMENT;
  all.Reference = 42;
  ASSERT_EQ(FS_DeleteAllSMSParts(&all), ENoError);
  EXPECT_EQ(FS_HowManyFiles(FS_TYPE_SMS, 3), 1);
  EXPECT_EQ(FS_FreeBytes(), kData - 176);
}

TEST_F(UiStore, ListsByAgeNewestFirst) {
  for (u16 r = 1; r <= 3; r++) {
    ASSERT_EQ(Store(FS_TYPE_SMS, r, 176, 0, 1, 1, FS_KIND_SINGLE, 1), ENoError);
    // The clock is moved on so each file gets a time of its own; with equal times the order would
    // prove nothing.
    emshost::AdvanceSeconds(60);
  }
  u16 n = 0;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListSMSByAge(1, &n, &list), ENoError);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0].Reference, 3);
  EXPECT_EQ(list[2].Reference, 1);
  EXPECT_GT(list[0].Time, list[1].Time);
  FS_FreeFileInfo(list, n, 1);
  // Out of memory while listing: nothing, and the failure.
  ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), 64));
  ASSERT_EQ(FS_ListSMS(0, &n, &list), EOutOfMemory);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(list, nullptr);
}

TEST_F(UiStore, PurgeDropsDayOldMessagesWithoutTheirFirstPart) {
  ASSERT_EQ(Store(FS_TYPE_SMS, 1, 176, 1, 1, 2, FS_KIND_SEGMENT, 1), ENoError);  // lone part 1 of 2
  ASSERT_EQ(Store(FS_TYPE_SMS, 2, 176, 2, 2, 2, FS_KIND_SEGMENT, 1), ENoError);  // lone part 2 of 2
  ASSERT_EQ(Store(FS_TYPE_SMS, 3, 176, 3, 1, 1, FS_KIND_SINGLE, 1), ENoError);   // complete
  // Puts the first three messages well past a day old. A message goes only if it is both old and
  // incomplete: 1 and 2 go, though 1 does hold its first part, while 3 is complete and 4 is stored
  // after the clock has moved.
  emshost::AdvanceSeconds(2 * 86400);
  ASSERT_EQ(Store(FS_TYPE_SMS, 4, 176, 4, 1, 2, FS_KIND_SEGMENT, 1), ENoError);  // recent
  ASSERT_EQ(FS_Purge(), ENoError);
  EXPECT_TRUE(Get(FS_TYPE_SMS, 1, 1, 2, FS_KIND_SEGMENT).empty());
  EXPECT_TRUE(Get(FS_TYPE_SMS, 2, 2, 2, FS_KIND_SEGMENT).empty());
  EXPECT_FALSE(Get(FS_TYPE_SMS, 3, 1, 1, FS_KIND_SINGLE).empty());
  EXPECT_FALSE(Get(FS_TYPE_SMS, 4, 1, 2, FS_KIND_SEGMENT).empty());
  EXPECT_EQ(FS_FreeBytes(), kData - 2 * 176);
}

TEST_F(UiStore, MediaTakeTheirDescriptorAndKeepTheirSlotNumber) {
  // Two frames of 16 by 2 pixels at one bit each: 4 bytes a frame, 8 in all.
  MByte bits[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
  ANIM pic{};
  pic.frames = 2;
  pic.bitsPerPixel = 1;
  pic.HSizePixels = 16;
  pic.VSizePixels = 2;
  pic.Duration = 300;
  pic.AnimData = bits;
  EXPECT_TRUE(FS_HasSpaceForMedia(FS_TYPE_PICTURE, &pic));
  // An empty file occupies slot 0 without using any data bytes, so the picture lands in slot 1 and
  // its slot number differs from 0.
  ASSERT_EQ(Store(FS_TYPE_SMS, 0, 0, 0), ENoError);  // slot 0
  ASSERT_EQ(FS_StoreNewMedia(FS_TYPE_PICTURE, 9, &pic), ENoError);
  // Each medium is stored as a 20-byte descriptor and its data, so this picture takes 28 bytes.
  EXPECT_EQ(FS_FreeBytes(), kData - 8 - 20);
  EXPECT_EQ(FS_CountMediaObjectsByType(FS_TYPE_PICTURE), 1);
  FileInfo f{};
  f.Type = FS_TYPE_PICTURE;
  // For the media calls the reference is the slot number, not a reference chosen by the caller.
  // The 9 given when storing comes back in Extra.
  f.Reference = 1;
  ANIM back{};
  f.Type = FS_TYPE_MELODY;
  EXPECT_EQ(FS_RetrieveMedia(&f, &back), EFileNotFound);  // a picture is no melody
  f.Type = FS_TYPE_PICTURE;
  ASSERT_EQ(FS_RetrieveMedia(&f, &back), ENoError);
  EXPECT_EQ(f.Type, FS_TYPE_PICTURE);
  EXPECT_EQ(f.Extra, 9);
  EXPECT_EQ(back.frames, 2);
  EXPECT_EQ(back.HSizePixels, 16);
  EXPECT_EQ(back.Duration, 300);
  EXPECT_EQ(back.DataLength, 8u);
  EXPECT_EQ(std::vector<MByte>(back.AnimData, back.AnimData + 8), std::vector<MByte>(bits, bits + 8));
  // The retrieved file is one allocation released through f.pData, so the picture data is compared
  // before this and not used after it.
  MemMgr_Deallocate(f.pData);
  // Another picture replaces it under the same number.
  ANIM small = pic;
  small.frames = 1;
  MByte other[4] = {9, 9, 9, 9};
  small.AnimData = other;
  f = FileInfo{};
  f.Type = FS_TYPE_PICTURE;
  f.Reference = 1;
  EXPECT_EQ(FS_ReplaceMedia(&f, &small), ENoError);
  // One frame is 4 bytes, and the 28 bytes of the old picture have been given back.
  EXPECT_EQ(FS_FreeBytes(), kData - 4 - 20);
  ASSERT_EQ(FS_RetrieveMedia(&f, &back), ENoError);
  EXPECT_EQ(back.frames, 1);
  EXPECT_EQ(std::vector<MByte>(back.AnimData, back.AnimData + back.DataLength), std::vector<MByte>(4, 9));
  MemMgr_Deallocate(f.pData);
  // A melody in a slot of its own.
  MByte tune[5] = {'B', 'E', 'G', 'I', 'N'};
  SOUND s{};
  s.SoundNo = 255;
  s.iMelodyData = tune;
  s.iMelodyLength = 5;
  ASSERT_EQ(FS_StoreNewMedia(FS_TYPE_MELODY, 0, &s), ENoError);
  f = FileInfo{};
  f.Type = FS_TYPE_MELODY;
  // Slots 0 and 1 are taken, so the melody is in slot 2.
  f.Reference = 2;
  SOUND heard{};
  ASSERT_EQ(FS_RetrieveMedia(&f, &heard), ENoError);
  EXPECT_EQ(f.Type, FS_TYPE_MELODY);
  EXPECT_EQ(std::string((const char*)heard.iMelodyData, heard.iMelodyLength), "BEGIN");
  MemMgr_Deallocate(f.pData);
  // Type 2 is neither a picture nor a melody.
  EXPECT_EQ(FS_StoreNewMedia(2, 0, &pic), EFileNotFound);
  // A picture whose size would wrap 16 bits is refused, not stored short.
  pic.frames = 255;
  pic.bitsPerPixel = 6;
  pic.HSizePixels = pic.VSizePixels = 255;
  EXPECT_FALSE(FS_HasSpaceForMedia(FS_TYPE_PICTURE, &pic));
  EXPECT_EQ(FS_StoreNewMedia(FS_TYPE_PICTURE, 0, &pic), ENotEnoughSpace);
  f.Reference = 0;
  EXPECT_EQ(FS_DeleteMedia(&f), EFileNotFound);  // an SMS
  // The slots run from 0 to 63, so 64 is the first number out of range.
  f.Reference = 64;
  EXPECT_EQ(FS_RetrieveMedia(&f, &back), EFileNotFound);
  ASSERT_EQ(FS_DeleteAllMedia(), ENoError);
  EXPECT_EQ(FS_FreeBytes(), kData);
}

TEST_F(UiStore, PersistenceOneOperationAtATime) {
  // SetUp has already started the layer, so the host is reset and only the heap is set up again.
  // The test can then drive each step of starting the store itself.
  emshost::Reset();
  ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE));
  // Refused in turn: no area, an area not on a word boundary, and a size that is not a multiple of
  // 4. The store works in 32-bit words and needs both to be whole words.
  EXPECT_EQ(FS_Initialise(nullptr, 4096, 0), ECriticalError);
  EXPECT_EQ(FS_Initialise(image() + 2, 4096, 0), ECriticalError);
  EXPECT_EQ(FS_Initialise(image(), 4098, 0), ECriticalError);
  // The refusal holds for one request only, so the same call on the next line goes through and
  // stays pending.
  emshost::Rec().refuseRead = true;
  EXPECT_EQ(FS_Initialise(image(), 4096, 0), EFSReadError);
  EXPECT_EQ(FS_Initialise(image(), 4096, 0), EAsyncPending);
  EXPECT_EQ(FS_InProgress(), FS_READING);
  // While a read is under way, a write or erase is turned away without disturbing it.
  EXPECT_EQ(FS_WriteFlash(), ECriticalError);
  EXPECT_EQ(FS_EraseFlash(1), ECriticalError);
  ASSERT_EQ(emshost::Settle(), 1);
  EXPECT_EQ(emshost::Rec().events.back().id, EBNX_OpCompleteFail);  // no file yet
  // Operations are finished by calling the same function again: the first call starts one and
  // returns EAsyncPending, Settle lets it complete, and the repeated call collects the result and
  // sets the store back to idle.
  EXPECT_EQ(FS_ReadFlash(), EFSReadError);                          // zeros: checksum 0
  EXPECT_EQ(FS_InProgress(), FS_IDLE);
  ASSERT_EQ(FS_Blank(), ENoError);
  // With 0 the erase is skipped when the store is already clean; with 1 it is done regardless, as
  // further down.
  EXPECT_EQ(FS_EraseFlash(0), EAsyncPending);  // the blank image is not clean
  ASSERT_EQ(emshost::Settle(), 1);
  EXPECT_EQ(FS_EraseFlash(0), ENoError);
  EXPECT_EQ(FS_EraseFlash(0), ENoError);  // clean now: nothing to do
  EXPECT_EQ(emshost::Rec().erases, 1);
  EXPECT_EQ(FS_EraseFlash(1), EAsyncPending);
  emshost::Settle();
  EXPECT_EQ(FS_EraseFlash(1), ENoError);
  emshost::Rec().refusePersist = true;
  EXPECT_EQ(FS_WriteFlash(), EFSWriteError);
  EXPECT_EQ(FS_WriteFlash(), EAsyncPending);
  EXPECT_EQ(FS_ReadFlash(), ECriticalError);
  emshost::Settle();
  EXPECT_EQ(FS_WriteFlash(), ENoError);
  EXPECT_EQ(FS_WriteFlash(), ENoError);  // saved: nothing written
  EXPECT_EQ(emshost::Rec().persists, 2);
  emshost::Rec().refuseErase = true;
  EXPECT_EQ(FS_EraseFlash(1), EFSEraseError);
  // A read that completes with a failure: blanking ends it.
  EXPECT_EQ(FS_Initialise(image(), 4096, 0), EAsyncPending);
  emshost::Rec().failNext = true;
  ASSERT_EQ(emshost::Settle(), 1);
  EXPECT_EQ(emshost::Rec().events.back().id, EBNX_OpCompleteFail);
  // After a failed read the store is still waiting for its result to be collected. Blanking drops
  // that state, and the new blank image counts as unsaved, so the write below has work to do.
  ASSERT_EQ(FS_Blank(), ENoError);
  EXPECT_EQ(FS_InProgress(), FS_IDLE);
  EXPECT_EQ(FS_WriteFlash(), EAsyncPending);
}

TEST_F(UiStore, WhatWasStoredIsBackAfterARestart) {
  UseFile();
  ASSERT_EQ(Store(FS_TYPE_SMS, 5, 176, 0x5A, 1, 1, FS_KIND_SINGLE, 1), ENoError);
  ASSERT_EQ(Store(FS_TYPE_PICTURE, 0, 300, 0x77), ENoError);
  EXPECT_EQ(IniSettings_MessageReference(), 0);
  EXPECT_EQ(IniSettings_MessageReference(), 1);
  const MByte server[SMS_ADDRESS] = {5, 0x91, 0x44, 0x77, 0x00, 0xF1};
  EXPECT_EQ(IniSettings_AddServer(server), 0);
  IniSettings_SetSystemFlags(0xC0FFEE);
  const UCS2 name[] = {'A', 'n', 'n', 0xE9, 0};
  EXPECT_TRUE(PISettings_SetForename(name));
  // The order matters: both settings records are written into the store as files first, and only
  // then does FS_Terminate save the image. The other way round they would miss the saved copy.
  // FS_WriteFlash at the end collects the result of that save.
  ASSERT_EQ(IniSettings_Terminate(), ENoError);
  ASSERT_EQ(PISettings_Terminate(), ENoError);
  ASSERT_EQ(FS_Terminate(), EAsyncPending);
  ASSERT_EQ(emshost::Settle(), 1);
  ASSERT_EQ(FS_WriteFlash(), ENoError);
  // Power off: RAM is gone; the file stays.
  std::string f = emshost::Rec().storeFile;
  emshost::Reset();
  emshost::Rec().storeFile = f;
  // Puts the settings held in memory back to their defaults, so that values seen after the restart
  // can only have come from the stored records.
  IniSettings_SetDefault();
  PISettings_SetDefault();
  ASSERT_EQ(emshost::StartLayer(), ENoError);
  EXPECT_EQ(Get(FS_TYPE_SMS, 5, 1, 1, FS_KIND_SINGLE), std::vector<MByte>(176, 0x5A));
  EXPECT_EQ(Get(FS_TYPE_PICTURE, 0), std::vector<MByte>(300, 0x77));
  EXPECT_EQ(IniSettings_SystemFlags(), 0xC0FFEEu);
  // References 0 and 1 were used before the restart, and the count goes on from there so that no
  // number is given out twice.
  EXPECT_EQ(IniSettings_MessageReference(), 2);
  EXPECT_EQ(IniSettings_GetServerIndex(server), 0);
  EXPECT_EQ(std::string((const char*)PISettings_Forename()), "Ann\xC3\xA9");
  // A damaged copy: the store starts blank.
  FILE* fp = std::fopen(f.c_str(), "r+b");
  ASSERT_NE(fp, nullptr);
  // A single changed byte breaks the checksum. Zero is written because the stored files are filled
  // with 0x5A and 0x77, so it differs from their contents.
  std::fseek(fp, 2000, SEEK_SET);
  std::fputc(0x00, fp);
  std::fclose(fp);
  emshost::Reset();
  emshost::Rec().storeFile = f;
  ASSERT_EQ(emshost::StartLayer(), ENoError);
  EXPECT_EQ(FS_FreeBytes(), kData);
  // The settings live in the store as files, so they are lost with it and the reference count
  // starts again at 0.
  EXPECT_EQ(IniSettings_MessageReference(), 0);
}

class UiSettings : public UiStore {};

TEST_F(UiSettings, MessageReferencesWrapAt16Bits) {
  EXPECT_EQ(IniSettings_MessageReference(), 0);
  EXPECT_EQ(IniSettings_MessageReference(), 1);
  // The store and the settings draw from one counter, so references from either call do not
  // collide.
  EXPECT_EQ(FS_NewMessageReference(), 2);
  // Uses up 3 to 0xFFFE, which leaves 0xFFFF as the next value and 0 after it.
  for (u32 i = 3; i < 0xFFFF; i++) IniSettings_MessageReference();
  EXPECT_EQ(IniSettings_MessageReference(), 0xFFFF);
  EXPECT_EQ(IniSettings_MessageReference(), 0);
  EXPECT_EQ(IniSettings_LocaleCode(), 255);
  EXPECT_EQ(IniSettings_PhoneNumber(), nullptr);
}

TEST_F(UiSettings, TenServerAddresses) {
  MByte a[SMS_ADDRESS] = {3, 0x81, 0x21, 0xF3};
  for (u16 i = 0; i < INI_SERVERS; i++) {
    // Gives each entry a different digit byte, 0x10 to 0x19, so that a lookup can tell them apart.
    a[2] = (MByte)(0x10 + i);
    EXPECT_EQ(IniSettings_AddServer(a), i);
  }
  EXPECT_EQ(IniSettings_AddServer(a), 0xFFFF);
  EXPECT_EQ(IniSettings_NumberOfServers(), 10);
  EXPECT_EQ(IniSettings_DeleteServer(3), 1);
  // Deleting an entry that is already empty, or index 10 just past the last, returns 0 and changes
  // nothing.
  EXPECT_EQ(IniSettings_DeleteServer(3), 0);
  EXPECT_EQ(IniSettings_DeleteServer(10), 0);
  EXPECT_EQ(IniSettings_GetServerNumber(3), nullptr);
  EXPECT_EQ(IniSettings_NumberOfServers(), 9);
  // This is the entry added at index 5. Finding it there shows that deleting entry 3 left a gap
  // and did not move the later ones down, so an index that a caller has kept stays good.
  a[2] = 0x15;
  EXPECT_EQ(IniSettings_GetServerIndex(a), 5);
  // Only the digits the length covers count.
  a[4] = 0x99;
  EXPECT_EQ(IniSettings_GetServerIndex(a), 5);
  // The type byte is part of the comparison, so the same digits under another type are a different
  // server. Adding it fills the gap at index 3.
  a[1] = 0x91;
  EXPECT_EQ(IniSettings_GetServerIndex(a), 0xFFFF);
  EXPECT_EQ(IniSettings_AddServer(a), 3);
  ASSERT_NE(IniSettings_GetServerNumber(3), nullptr);
  EXPECT_EQ(IniSettings_GetServerNumber(3)[1], 0x91);
}

TEST_F(UiSettings, PersonalFieldsHoldWhatFitsWithTheirZero) {
  auto W = [](const std::u16string& s) { return std::vector<UCS2>(s.begin(), s.end() + 1); };
  struct Case {
    MBool (*set)(const UCS2*);
    const MByte* (*get)();
    std::u16string text;
    bool ok;
  };
  // The limit is in UTF-8 bytes with the closing zero. A forename has 16: fifteen plain characters
  // fit and sixteen do not, and eight accented ones are refused because they take two bytes each.
  // A house number has 5, so four characters fit.
  const Case cases[] = {
      {PISettings_SetForename, PISettings_Forename, u"Fifteen chars!!", true},
      {PISettings_SetForename, PISettings_Forename, u"Sixteen chars!!!", false},
      {PISettings_SetForename, PISettings_Forename, u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", false},
      {PISettings_SetSurname, PISettings_Surname, u"Twenty-five characters ok", true},
      {PISettings_SetHouseNumber, PISettings_HouseNumber, u"12b", true},
      {PISettings_SetHouseNumber, PISettings_HouseNumber, u"1234", true},
      {PISettings_SetHouseNumber, PISettings_HouseNumber, u"12345", false},
      {PISettings_SetPostCode, PISettings_PostCode, u"SW1A 1AA", true},
      {PISettings_SetPostCode, PISettings_PostCode, u"12345678901", false},
  };
  for (const Case& c : cases) {
    // The getters return null for an empty field, so that is turned into an empty string before
    // comparing.
    auto before = c.get() ? std::string((const char*)c.get()) : std::string();
    EXPECT_EQ(c.set(W(c.text).data()), c.ok ? 1 : 0) << (int)c.text.size();
    auto after = c.get() ? std::string((const char*)c.get()) : std::string();
    if (c.ok)
      EXPECT_EQ(after.size(), c.text.size());
    else
      EXPECT_EQ(after, before) << "a refused string changes nothing";
  }
  ASSERT_EQ(PISettings_Write(), ENoError);
  // Clears the copy in memory, so the post code can only return by way of the stored record.
  PISettings_SetDefault();
  EXPECT_EQ(PISettings_PostCode(), nullptr);
  ASSERT_EQ(PISettings_Read(), ENoError);
  EXPECT_EQ(std::string((const char*)PISettings_PostCode()), "SW1A 1AA");
  FileInfo f{};
  f.Type = FS_TYPE_PERSONAL;
  f.Match = 3;
  f.Sequence = f.Total = 1;
  ASSERT_EQ(FS_RetrieveFile(&f), ENoError);
  EXPECT_EQ(f.Size, 58u);
  MemMgr_Deallocate(f.pData);
}

TEST_F(UiSettings, WritingReportsTheStore) {
  // One-byte files take up all the slots but hardly any space, so the settings record, which is a
  // file too, fails for want of a slot.
  for (u16 i = 0; i < FS_SLOTS; i++) ASSERT_EQ(Store(FS_TYPE_PICTURE, i, 1, 0), ENoError);
  EXPECT_EQ(IniSettings_Write(), ENoMoreSlots);
  image()[FS_HEADER_SIZE] ^= 0xFF;
  EXPECT_EQ(PISettings_Write(), EFSCorrupt);
  // Missing or unreadable: defaults.
  IniSettings_SetSystemFlags(5);
  EXPECT_EQ(IniSettings_Initialise(), ENoError);
  EXPECT_EQ(IniSettings_SystemFlags(), 0u);
}

}  // namespace
