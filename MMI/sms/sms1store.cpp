// Phone-memory store: /app/sms.dat, 200 slots of 198 bytes, loaded once
// into the images and lists, changed by whole-file read-modify-write.
#include <cstring>

#include "dfdbus.h"
#include "rtkpool.h"
#include "smsint.h"
#include "tfsapp.h"

namespace {
// Ends each slot in use; without it a slot counts as free whatever its status says. There is no
// terminator, so it is compared and copied by size.
constexpr char k_Marker[8] = {'D', 'E', 'A', 'D', 'B', 'E', 'E', 'F'};

// Returns a buffer the caller must release, or null after a trace. The 0xFF fill makes unread
// parts look like erased slots: their status gives 0x7F, which sms2_IsUsedRecord turns down.
u8* GetBuffer() {
  auto* p = static_cast<u8*>(Rtk50_11GetDynMemory(SMS_POOL_STORE | RTK_DYN_NO_TRAP, SMS_FILE_SIZE));
  if (p == nullptr) {
    SMS_DEVFAIL(0);
    return nullptr;
  }
  std::memset(p, 0xFF, SMS_FILE_SIZE);
  return p;
}

// Whole file into pp_Buf; the bytes read (what is missing stays 0xFF).
s32 ReadFile(u8* pp_Buf) {
  dfd_ReloadWatchdog();
  const char* pl_Path = TFS3FsFiles[SMS_DATA];
  t_gfl_FILE* f = nullptr;
  s32 e = TFFS_Fopen(&f, pl_Path, "rb");
  if (e != 0) {
    sms_Trace("Open File(%s) error code = %d\n", pl_Path, static_cast<int>(e));
    return -1;
  }
  s32 n = 0;
  e = TFFS_Fread(&f, pp_Buf, SMS_FILE_SIZE, &n);
  TFFS_Fclose(&f);
  if (e != 0 || n != SMS_FILE_SIZE) {
    sms_Trace("Open File(%s) error code = %d\n", pl_Path, static_cast<int>(e));
    // A failed or short read keeps what arrived and blanks the rest: with 396 bytes read, slots 0
    // and 1 stay and slot 2 onward is empty. A count outside the file size is taken as 0 so that
    // the fill stays inside the buffer.
    if (n < 0 || n > SMS_FILE_SIZE) n = 0;
    std::memset(pp_Buf + n, 0xFF, static_cast<size_t>(SMS_FILE_SIZE - n));
  }
  return n;
}

// The whole buffer back; false when any step failed.
bool WriteFile(const u8* pp_Buf) {
  dfd_ReloadWatchdog();
  const char* pl_Path = TFS3FsFiles[SMS_DATA];
  t_gfl_FILE* f = nullptr;
  s32 e = TFFS_Fopen(&f, pl_Path, "wb");
  if (e != 0) {
    sms_Trace("Create File(%s) error code = %d\n", pl_Path, static_cast<int>(e));
    return false;
  }
  s32 n = 0;
  e = TFFS_Fwrite(&f, pp_Buf, SMS_FILE_SIZE, &n);
  // A short write or a failed close counts as a failure even without an error from the write; the
  // first error is the one traced.
  if (e == 0 && n != SMS_FILE_SIZE) e = TFS_ERROR_ANY;
  if (TFFS_Fclose(&f) != 0 && e == 0) e = TFS_ERROR_ANY;
  if (e != 0) sms_Trace("Write File(%s) error code = %d\n", pl_Path, static_cast<int>(e));
  return e == 0;
}

u16 Be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
}  // namespace

// Copying field by field keeps the file layout independent of struct padding and byte order. The
// offsets must match those in sms2_ToBytes.
void sms2_FromBytes(const u8* b, t_sms_Decode* r) {
  r->v_Status = Be16(b);
  std::memcpy(r->a_BCDScad, b + 2, 12);
  r->v_Mti = b[14];
  r->v_Mr = b[15];
  std::memcpy(r->a_BCDOaDa, b + 16, 12);
  r->v_Pid = b[28];
  r->v_Dcs = b[29];
  std::memcpy(r->a_VpScts, b + 30, 7);
  r->v_Udl = b[37];
  std::memcpy(r->v_Ud, b + 38, 140);
  std::memcpy(r->a_TpDt, b + 178, 7);
  r->v_TpSt = b[185];
  r->v_TpPi = b[186];
  std::memcpy(r->v_Pad, b + 187, 3);
  std::memcpy(r->v_Marker, b + 190, 8);
}

// The fields cover bytes 0 to 197 without a gap, so no byte of the slot keeps an old value.
void sms2_ToBytes(const t_sms_Decode* r, u8* b) {
  b[0] = static_cast<u8>(r->v_Status >> 8);
  b[1] = static_cast<u8>(r->v_Status);
  std::memcpy(b + 2, r->a_BCDScad, 12);
  b[14] = r->v_Mti;
  b[15] = r->v_Mr;
  std::memcpy(b + 16, r->a_BCDOaDa, 12);
  b[28] = r->v_Pid;
  b[29] = r->v_Dcs;
  std::memcpy(b + 30, r->a_VpScts, 7);
  b[37] = r->v_Udl;
  std::memcpy(b + 38, r->v_Ud, 140);
  std::memcpy(b + 178, r->a_TpDt, 7);
  b[185] = r->v_TpSt;
  b[186] = r->v_TpPi;
  std::memcpy(b + 187, r->v_Pad, 3);
  std::memcpy(b + 190, r->v_Marker, 8);
}

// Bit 0x80 is masked off before the comparison, so 0x81 is judged as status 1.
bool sms2_IsUsedRecord(const u8* b) {
  switch (Be16(b) & 0x7F) {
    case 1: case 3: case 5: case 7: case 25: case 27: break;
    default: return false;
  }
  return std::memcmp(b + SMS_MARKER_OFS, k_Marker, sizeof k_Marker) == 0;
}

bool sms2_IsSoundRecord(const u8* b) {
  if (!sms2_IsUsedRecord(b)) return false;
  // Address: at most 20 digits in its 12 bytes.
  if (b[16] > 20) return false;
  const u8 vl_Udl = b[37], vl_Dcs = b[29];
  const bool vl_Gsm = sms_IsGsm7(vl_Dcs);
  if (vl_Gsm ? vl_Udl > 160 : vl_Udl > 140) return false;
  // 7-bit lengths count characters, so they are turned into octets: 160 give (1120 + 7) / 8 = 140,
  // and 10 give 77 / 8 = 9.
  const u8 vl_Octets = vl_Gsm ? static_cast<u8>((vl_Udl * 7 + 7) / 8) : vl_Udl;
  // A header must fit the user data.
  if ((b[14] & 0x40) && vl_Octets > 0 && b[38] + 1u > vl_Octets) return false;
  return true;
}

void sms2_SetMarker(t_sms_Decode* r) { std::memcpy(r->v_Marker, k_Marker, sizeof k_Marker); }

u16 sms2_55GetSmsDataFileSize() { return SMS_FILE_SIZE; }

// Counting works on the images and not on the file, so this has to be called again after an image
// status changes.
void sms2_PublishUsed() { Tipc5_03SMSSetNbMeUsedSlot_SharedMemory(reinterpret_cast<const u8*>(ga_sms_PhoneRecordImage)); }

void sms1_3MeInit() {
  t_sms_IndexLock sl_Lock;
  u8* pl_Buf = GetBuffer();
  if (pl_Buf == nullptr) return;
  // A file that cannot be opened is created from the 0xFF buffer; a short one is loaded as far as
  // it goes.
  if (ReadFile(pl_Buf) < 0) tfsWriteOneFile(SMS_DATA, pl_Buf, SMS_FILE_SIZE);
  // Messages of an earlier load leave the lists first.
  for (u8 l = 0; l < 2; ++l)
    for (u16 i = *sms_Count(l); i-- > 0;) {
      // One phone part is enough to remove the whole entry, while pure SIM entries stay. The loop
      // runs backwards because a deletion moves the later entries down.
      t_sms_MenuTable& e = sms_Table(l)[i];
      const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo;
      bool vl_Me = c == nullptr && e.v_Location == SMS_LOC_ME;
      if (c != nullptr)
        for (u8 k = 0; k < c->v_ConcMsgMax; ++k) vl_Me |= c->p_SmsIndexList[k].v_Location == SMS_LOC_ME;
      if (vl_Me) sms3_DeleteEntry(i, l);
    }
  std::memset(ga_sms_PhoneRecordImage, 0xFF, sizeof ga_sms_PhoneRecordImage);
  for (u16 n = 0; n < SMS_ME_RECORDS; ++n) {
    const u8* b = pl_Buf + n * SMS_RECORD_SIZE;
    if (sms2_IsSoundRecord(b)) {
      t_sms_Decode r;
      sms2_FromBytes(b, &r);
      sms3_29ConvDecodeDataToPhoneRecordImage(&r, &ga_sms_PhoneRecordImage[n]);
      sms3_24InsertMeMsg(&r, n);
    } else {
      // The 0xFF fill would read as a status in use, so a slot that is not loaded is set to 0,
      // meaning free.
      ga_sms_PhoneRecordImage[n].v_Status = 0;
    }
  }
  RtkReleaseMemory(pl_Buf);
  // Sorting reads status and time from the images, so it waits until all slots are loaded. The
  // ready flag comes last.
  sms3_04SmsSortMenuTable(3, SMS_LIST_INBOX);
  sms3_04SmsSortMenuTable(5, SMS_LIST_OUTBOX);
  sms2_PublishUsed();
  gv_SmsServiceReadInitEnd = true;
}

namespace {
// One read-modify-write; pp_Records null deletes.
bool Rewrite(const u16* pp_Slots, const u8* pp_Records) {
  t_sms_IndexLock sl_Lock;
  u8* pl_Buf = GetBuffer();
  if (pl_Buf == nullptr) return false;
  // The whole file is written back, so slots not named in the list must first be read to keep
  // their content.
  ReadFile(pl_Buf);
  // The list ends at 65535. Record k belongs to the slot named at place k, not to slot k: {7, 9}
  // puts the second record into slot 9.
  for (u16 k = 0; pp_Slots[k] <= 65534; ++k) {
    const u16 n = pp_Slots[k];
    // A bad slot number gives up before WriteFile, so the file stays as it was even if earlier
    // slots were already changed in the buffer.
    if (n >= SMS_ME_RECORDS) {
      SMS_DEVFAIL(n);
      RtkReleaseMemory(pl_Buf);
      return false;
    }
    u8* d = pl_Buf + n * SMS_RECORD_SIZE;
    if (pp_Records != nullptr) {
      std::memcpy(d, pp_Records + k * SMS_RECORD_SIZE, SMS_RECORD_SIZE);
    } else {
      std::memset(d, 0xFF, SMS_RECORD_SIZE);
    }
  }
  const bool vl_Ok = WriteFile(pl_Buf);
  RtkReleaseMemory(pl_Buf);
  sms2_PublishUsed();
  return vl_Ok;
}
}  // namespace

bool sms2_52WriteMeFlash(const u16* pp_Slots, const u8* pp_Records) { return Rewrite(pp_Slots, pp_Records); }
bool sms2_38DeleteMeFlashNew(const u16* pp_Slots) { return Rewrite(pp_Slots, nullptr); }

u8 sms2_20GetTotalNumOfMeUsedRecord() { return static_cast<u8>(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory()); }
u16 sms2_6GetNumOfMeFreeSlot() {
  const u16 vl_Used = Tipc5_04SMSGetNbMeUsedSlot_SharedMemory();
  // The test keeps the unsigned difference from wrapping: 203 used slots give 0 free.
  return vl_Used >= SMS_ME_RECORDS ? 0 : static_cast<u16>(SMS_ME_RECORDS - vl_Used);
}
bool sms2_5IsMeMemoryFull() { return sms2_6GetNumOfMeFreeSlot() == 0; }
