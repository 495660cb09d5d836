// The PC connection's requests on the phone-memory store (its status, and
// read, write and delete of place n, store record n - 1) and on the two
// media folders (list, read, write, delete). Each is answered at once to
// ATPCTM, which hands the answer to the AT interpreter.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "rtkpool.h"
#include "settings.h"
#include "smsint.h"
#include "tfsapp.h"

namespace {

// The request copied from the link: its bytes after the kernel header.
template <class T>
T Request() {
  // Zeroed first, so that fields missing from a short request read as 0. A longer one is cut to
  // the structure. T must be plain data that begins with the kernel header, because raw bytes are
  // copied over it.
  T r{};
  constexpr size_t k_Header = sizeof(t_MsgHeader);
  const size_t n = std::min<size_t>(sizeof(T) - k_Header, gv_sms_LinkReqLength);
  std::memcpy(reinterpret_cast<u8*>(&r) + k_Header, ga_sms_LinkReq, n);
  return r;
}

// The result tells whether the message was sent. It matters where an answer carries allocated
// memory, as in AppiImgMelExecFSFRReq.
template <class T>
bool Reply(u16 vp_Op, const T& rp_Body) {
  return rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_ATPCTM), vp_Op, rp_Body);
}

// The four-byte requests and answers (16 bytes with the header).
struct t_Short {
  t_upv_AppiMsgHeader s_Header;
  u8 a_Body[4];
};
// Padding would shift the body bytes that Request copies, so the layout is fixed at build time.
static_assert(sizeof(t_Short) == 16);

// The two MASK values are compared whole, not tested as bits. CAUSE_SELECT goes in the first byte
// of a refused write's answer, and one of the other causes in the second.
enum : u8 { MASK_PLACES = 31, MASK_USED = 15, CAUSE_SELECT = 16, CAUSE_FULL = 91, CAUSE_REFUSED = 0 };

// A status report's TPDU from its record: fo, mr, recipient, time stamps, status.
u16 ReportTpdu(const t_sms_Decode& r, u8* t) {
  // Sized as in sms_ParseTpdu: 11 digits give 8 bytes. Too many digits, or more than the record
  // field holds, returns 0, which ReadPlace takes as unreadable. With 8 address bytes the whole
  // TPDU is 2 + 8 + 14 + 1 = 25 bytes.
  const u8 vl_Addr = static_cast<u8>(2 + (r.a_BCDOaDa[0] + 1) / 2);
  if (r.a_BCDOaDa[0] > 20 || vl_Addr > sizeof r.a_BCDOaDa) return 0;
  u16 i = 0;
  t[i++] = r.v_Mti;
  t[i++] = r.v_Mr;
  std::memcpy(t + i, r.a_BCDOaDa, vl_Addr);
  i = static_cast<u16>(i + vl_Addr);
  std::memcpy(t + i, r.a_VpScts, 7);
  std::memcpy(t + i + 7, r.a_TpDt, 7);
  i = static_cast<u16>(i + 14);
  t[i++] = r.v_TpSt;
  return i;
}

// The message at store record vp_Slot decoded as the supervisor decodes a
// card's record; false for an empty or unreadable place.
bool ReadPlace(u16 vp_Slot, t_spm_Sms* pp_Sms) {
  // The image is asked first, which spares a flash read for an empty place and keeps the index
  // within the store.
  if (vp_Slot >= SMS_ME_RECORDS || ga_sms_PhoneRecordImage[vp_Slot].v_Status == 0) return false;
  u8 al_Bytes[SMS_RECORD_SIZE];
  if (!sms_ReadMeRecord(vp_Slot, al_Bytes) || !sms2_IsUsedRecord(al_Bytes)) return false;
  t_sms_Decode r;
  sms2_FromBytes(al_Bytes, &r);
  const u8 vl_Status = static_cast<u8>(r.v_Status & 0x7F);
  // {SC address, TPDU} as on the card.
  u8 al_Pdu[SPM_RECORD_LENGTH];
  // Whatever the address and TPDU do not cover stays 0xFF.
  std::memset(al_Pdu, 0xFF, sizeof al_Pdu);
  // The stored length excludes its own byte, so 7 means 8 bytes to copy. A length that is 0 or too
  // large for a packet becomes a single zero byte, an empty address, and the TPDU then starts at
  // al_Pdu + 1.
  const u8 vl_Sca = r.a_BCDScad[0] <= SMS_PACKET_SCA - 1 ? static_cast<u8>(r.a_BCDScad[0] + 1) : u8{1};
  if (vl_Sca == 1) al_Pdu[0] = 0;
  else std::memcpy(al_Pdu, r.a_BCDScad, vl_Sca);
  u16 vl_Tpdu;
  if (vl_Status == SPM_SR_READ || vl_Status == SPM_SR_TO_BE_READ) {
    // Reports take their own route because their TPDU has a second time stamp and a status byte,
    // and sms_ParseTpdu does not accept their type.
    vl_Tpdu = ReportTpdu(r, al_Pdu + vl_Sca);
  } else {
    SMS_PACKET sl_Packet;
    if (!sms_ReadMeRecordPacket(vp_Slot, &sl_Packet)) return false;
    // The copy is limited to what is left of the card-sized record after the address.
    vl_Tpdu = std::min<u16>(SMS_PACKET_TPDU, static_cast<u16>(sizeof al_Pdu - vl_Sca));
    std::memcpy(al_Pdu + vl_Sca, sl_Packet.a_Tpdu, vl_Tpdu);
  }
  if (vl_Tpdu == 0) return false;
  spm2_5DecodeSms(al_Pdu, sizeof al_Pdu, pp_Sms, vl_Status, SPM_UD_RAW);
  if (pp_Sms->v_Status == SPM_FREE) return false;
  // The decoder was given the status without its flags. The stored low byte is put back here, lock
  // flag included, so callers must mask with 0x7F before comparing.
  pp_Sms->v_Status = static_cast<u8>(r.v_Status & 0xFF);
  return true;
}

}  // namespace

// Answers with the number of places or of used records, as the second body byte asks. The first
// two bytes are echoed, and another selector leaves the count at 0.
void AppiSmsReadCMGRReq() {
  const auto q = Request<t_Short>();
  t_Short c{};
  c.a_Body[0] = q.a_Body[0];
  c.a_Body[1] = q.a_Body[1];
  if (q.a_Body[1] == MASK_PLACES) c.a_Body[2] = SMS_ME_PLACES;
  else if (q.a_Body[1] == MASK_USED) c.a_Body[2] = sms2_20GetTotalNumOfMeUsedRecord();
  Reply(APPI_SMS_MESTATUS_MSG_LIST_CNF, c);
}

// Reads place v_MsgId and answers with its message. An empty, unreadable or out-of-range place
// still gets a confirmation, with a zero status and no content.
void AppiSmsExecCMGRReq() {
  const auto q = Request<t_spm_AppiReadMsgReq>();
  t_spm_AppiReadMsgCnf c{};
  c.v_MsgId = q.v_MsgId;
  c.v_ListId = q.v_ListId;
  c.v_PosInSim = q.v_MsgId;
  // Places 1 to 200; any other answers empty.
  const u16 vl_Slot = q.v_MsgId >= 1 && q.v_MsgId <= SMS_ME_PLACES ? static_cast<u16>(q.v_MsgId - 1) : SMS_NO_POS;
  t_spm_Sms s;
  if (vl_Slot != SMS_NO_POS && ReadPlace(vl_Slot, &s)) {
    // Copied before the change below, so the PC still sees the message as unread on this first
    // read.
    c.v_MessageStatus = s.v_Status;
    c.s_ServCentAdd = s.s_ServCentAdd;
    c.u_MsgTPDU = s.u_SmsTPDU;
    // An unread message is read now: the index and the icon follow.
    if ((s.v_Status & 0x7F) == SPM_TO_BE_READ) {
      // The search returns 255 when no inbox entry holds the place; then the status is left alone.
      // SPM_TO_BE_READ in the next call is the status to change from.
      const u8 vl_Entry = sms3_66GetMenuIndexByAbsPosLocationListType(static_cast<u8>(vl_Slot), SMS_LOC_ME, false);
      if (vl_Entry != 255) sms3_32ChangeStatusMe(vl_Entry, SMS_LIST_INBOX, SPM_TO_BE_READ);
      sms2_57CtrlMsgIcon();
    }
  }
  Reply(APPI_SMS_MEREAD_MSG_CNF, c);
}

// Encodes the PC's message and stores it in phone memory. vl_Slot decides the answer: it stays
// SMS_NO_POS unless sms3_SaveMePdu succeeds, and vl_Cause then goes out with the error.
void AppiSmsExecCMGWReq() {
  const auto q = Request<t_spm_AppiSaveMsgReq>();
  const u8 s = q.v_MessageStatus;
  u16 vl_Slot = SMS_NO_POS;
  u8 vl_Cause = CAUSE_REFUSED;
  if (s == SPM_READ || s == SPM_TO_BE_READ || s == SPM_SENT || s == SPM_TO_BE_SENT) {
    t_spm_Sms sl_Sms{};
    sl_Sms.v_Status = s;
    sl_Sms.s_ServCentAdd = q.s_ServCentAdd;
    sl_Sms.u_SmsTPDU = q.u_MsgTPDU;
    u8 al_Pdu[SPM_PDU_MAX];
    // Room is checked before encoding so that a full store gets its own cause. An unaccepted
    // status, an encoding failure or a failed save keeps CAUSE_REFUSED.
    if (sms2_6GetNumOfMeFreeSlot() == 0) vl_Cause = CAUSE_FULL;
    else if (spm2_35EncodeSms(&sl_Sms, al_Pdu) != 0) vl_Slot = sms3_SaveMePdu(al_Pdu, s);
  }
  sms2_57CtrlMsgIcon();
  // The full mark is touched only when neither phone memory nor the card has a free place left.
  if (sms2_5IsMeMemoryFull() && sms2_45GetNumOfSimFreeSlot() == 0) sms2_UpdateLookFlag_4smsFull();
  if (vl_Slot == SMS_NO_POS) {
    // Nothing was written: said so rather than a place.
    t_Short e{};
    e.a_Body[0] = CAUSE_SELECT;
    e.a_Body[1] = vl_Cause;
    Reply(APPI_SMS_MESAVE_MSG_ERR, e);
    return;
  }
  t_Short c{};
  // Back from the store's count from 0 to the PC's count from 1: record 0 is place 1.
  c.a_Body[0] = static_cast<u8>(vl_Slot + 1);
  Reply(APPI_SMS_MESAVE_MSG_CNF, c);
}

// Deletes one place and echoes its number. An empty or out-of-range place gets the same
// confirmation, with nothing deleted.
void AppiSmsExecCMGDReq() {
  const auto q = Request<t_Short>();
  const u8 n = q.a_Body[0];
  // Only the place named goes: other parts of a chained message stay.
  if (n >= 1 && n <= SMS_ME_PLACES && ga_sms_PhoneRecordImage[n - 1].v_Status != 0) {
    t_sms_IndexLock sl_Lock;
    const u16 vl_Slot = static_cast<u16>(n - 1);
    // Read before the image is cleared below, because the status decides which list holds the
    // entry: sent and to-be-sent are in the outbox, the rest in the inbox.
    const u8 vl_Status = ga_sms_PhoneRecordImage[vl_Slot].v_Status & 0x7F;
    const bool vl_Outbox = vl_Status == SPM_SENT || vl_Status == SPM_TO_BE_SENT;
    const u8 vl_Entry = sms3_66GetMenuIndexByAbsPosLocationListType(static_cast<u8>(vl_Slot), SMS_LOC_ME, vl_Outbox);
    if (vl_Entry != 255) {
      // The part leaves its entry first; only then can the next test see whether any part remains
      // and the entry itself must go.
      sms3_73DeleteIndexListbyAbsPos(vl_Entry, vl_Outbox, static_cast<u8>(vl_Slot), SMS_LOC_ME);
      if (sms3_69CheckAllConcMsgDeleted(vl_Entry, vl_Outbox)) sms3_02SmsDeleteMsgFromMenuTable(vl_Entry, vl_Outbox);
      // Room again: the network may send what it holds.
      gv_MeMemCapaExceeded = 0;
      spm2_150UpdateMemcapMe();
    }
    // Done even when no list entry was found, so a record missing from the lists can still be
    // deleted.
    ga_sms_PhoneRecordImage[vl_Slot].v_Status = 0;
    // The delete call takes a list ended by SMS_NO_POS, even for a single record.
    const u16 al_Slots[2] = {vl_Slot, SMS_NO_POS};
    sms2_38DeleteMeFlashNew(al_Slots);
    sms2_57CtrlMsgIcon();
  }
  t_Short c{};
  c.a_Body[0] = n;
  Reply(APPI_SMS_MEDELETE_MSG_CNF, c);
}

// ---------------------------------------------------------------- media folders

char gv_current_dir[SMS_FS_CURRENT_DIR];
// SetCurrentDir sets it together with gv_current_dir, and CurrentFolder turns it into the folder
// number for the file functions.
u16 gv_ApplicationId = SMS_FS_APP_NONE;
// The list being paged: its file count and the next position.
u16 gv_TotalNumInDir, gv_CurNumInDir;

namespace {

// The two FS_APP values serve both as application ids and, cast to u8, as folder numbers for the
// file functions.
enum : u16 { FS_APP_IMAGES = 16, FS_APP_SOUNDS = 18, FS_DIR_SIZE = 4096, FS_NAME_MAX = 36 };
enum : u32 { FS_IMAGE_LIMIT = 112640, FS_SOUND_LIMIT = 245760, FS_POOL = 27 };
// FS_UCS2_NAME leaves out the terminating zero, so name arrays are declared one larger.
enum : u8 { FS_UCS2_NAME = 43, LOCK_ALL = 0x01, LOCK_IMAGES = 0x08, LOCK_SOUNDS = 0x10 };
constexpr char k_DirImages[] = "/Downloaded images", k_DirSounds[] = "/Sounds", k_DirMySounds[] = "/Sounds/My sounds";
constexpr char k_TypesImages[] = "106;109;110;112", k_TypesSounds[] = "302;303;306";
// The type of a list's previous file, for a name whose extension is unknown.
u16 gv_LastFileType;

// A text field of a request, ended within it.
template <size_t N>
std::string_view Text(const u8 (&ra_Field)[N]) {
  // This is a view into the request, not a copy, so the request must outlive it. A field without a
  // zero byte gives all N characters, which Ucs2Name uses to detect an unended name.
  const auto* p = reinterpret_cast<const char*>(ra_Field);
  return {p, strnlen(p, N)};
}
template <size_t N>
std::string_view Text(const char (&ra_Field)[N]) {
  return {ra_Field, strnlen(ra_Field, N)};
}
template <size_t N>
void Put(u8 (&ra_Field)[N], std::string_view vp_Text) {
  // Cut to leave room for the zero: a field of N bytes holds at most N - 1 characters.
  const size_t n = std::min(vp_Text.size(), N - 1);
  std::memcpy(ra_Field, vp_Text.data(), n);
  ra_Field[n] = 0;
}

// Matches the whole path exactly, with no folding of case or trailing slash. "/Sounds" names no
// file folder, as it only contains "My sounds".
u16 PcDirToPhoneDir(std::string_view vp_Path) {
  if (vp_Path == k_DirMySounds) return FS_APP_SOUNDS;
  if (vp_Path == k_DirImages) return FS_APP_IMAGES;
  return SMS_FS_APP_NONE;
}
// Stores the path even when it is unknown; the id then becomes SMS_FS_APP_NONE. Callers that must
// keep the old folder have to check first, as AppiImgMelExecFSCDReq does.
void SetCurrentDir(std::string_view vp_Path) {
  const size_t n = std::min(vp_Path.size(), sizeof gv_current_dir - 1);
  std::memcpy(gv_current_dir, vp_Path.data(), n);
  gv_current_dir[n] = 0;
  gv_ApplicationId = PcDirToPhoneDir(vp_Path);
}
// The file-layer folder of the current one; an unknown folder names none,
// and the file functions answer it as an invalid path.
u8 CurrentFolder() {
  return gv_ApplicationId == FS_APP_IMAGES || gv_ApplicationId == FS_APP_SOUNDS ? static_cast<u8>(gv_ApplicationId)
                                                                                : u8{0xFF};
}

// A file name of the PC as UCS2. A name of more than 43 characters (or not
// ended in its field) is refused: cut, it would name another file.
bool Ucs2Name(std::string_view vp_Name, size_t vp_Field, u16 (&ra_Out)[FS_UCS2_NAME + 1]) {
  if (vp_Name.size() > FS_UCS2_NAME || vp_Name.size() >= vp_Field) return false;
  size_t i = 0;
  // The cast prevents sign extension: byte 0xE9 becomes 0x00E9 and not 0xFFE9.
  for (; i < vp_Name.size(); ++i) ra_Out[i] = static_cast<u8>(vp_Name[i]);
  ra_Out[i] = 0;
  return true;
}

u8 LockByte() { return *set1_0read_eeprom(SET_ITEM_PRIVACY); }
// A folder counts as locked when either the general bit or its own bit is set in the privacy
// setting.
u8 FolderLock(u8 vp_Bit) { return (LockByte() & LOCK_ALL) != 0 || (LockByte() & vp_Bit) != 0 ? 1 : 0; }

// Looks up the extension after the last dot, in upper case to match the table. A name with no dot,
// an unlisted extension or one of 12 or more characters gets the type of the last file recognised,
// so the result depends on the order of calls: an unknown name after a type 106 file is also 106.
u16 TypeOfName(std::string_view vp_Name) {
  const size_t vl_Dot = vp_Name.rfind('.');
  if (vl_Dot != std::string_view::npos) {
    char al_Ext[12] = {};
    const std::string_view e = vp_Name.substr(vl_Dot + 1);
    if (e.size() < sizeof al_Ext) {
      for (size_t i = 0; i < e.size(); ++i) al_Ext[i] = static_cast<char>(std::toupper(static_cast<u8>(e[i])));
      for (const auto& t : ga_file_type)
        if (std::strcmp(t.a_Ext, al_Ext) == 0) return gv_LastFileType = t.v_Type;
    }
  }
  return gv_LastFileType;
}

// "yyyy:MM:dd hh:mm:ss" of a file status word.
void FileDate(u32 w, t_spm_FsDate& ra_Out) {
  // The date is in the upper half (year from 1980, month, day) and the time in the lower (hour,
  // minute, seconds halved). For example, 0x495853CE holds 24, 5 and 9, then 14, 30 and 10, and
  // gives "2004:05:09 14:30:20".
  std::snprintf(reinterpret_cast<char*>(ra_Out), sizeof ra_Out, "%04lu:%02lu:%02lu %02lu:%02lu:%02lu",
                static_cast<unsigned long>(((w >> 16) & 0x3F) + 1980), static_cast<unsigned long>((w >> 22) & 0x0F),
                static_cast<unsigned long>((w >> 27) & 0x1F), static_cast<unsigned long>(w & 0x1F),
                static_cast<unsigned long>((w >> 5) & 0x3F), static_cast<unsigned long>(((w >> 11) & 0x1F) * 2));
}

void DirEntry(t_spm_ParamFsdi& r, std::string_view vp_Path, const char* pp_Types, u32 vp_Limit, u8 vp_Attr,
              u8 vp_Lock) {
  Put(r.FullPath, vp_Path);
  r.DirSize = FS_DIR_SIZE;
  r.LimitedSize = vp_Limit;
  Put(r.LimitedFileTypes, pp_Types);
  r.MaxFilenameLength = FS_NAME_MAX;
  r.LockStatus = vp_Lock;
  r.Attribute = vp_Attr;
}

}  // namespace

// The answer is fixed: neither the request nor the file layer is consulted.
void AppiImgMelReadFSIFReq() {
  t_spm_AppiImgMelReadFsifCnf c{};
  c.StartIndex = 1;
  c.TotalSize = 4096000;
  c.BytePerPacket = 512;
  c.filename_len = 256;
  c.CodingSchema = 3;
  c.LockLevle = 1;
  c.DirSeparatorChar = 1;
  c.err = SMS_FS_OK;
  Reply(APPI_IMGMEL_READ_FSIF_CNF, c);
}

void AppiImgMelReadFSCDReq() {
  t_spm_AppiImgMelPath c{};
  // Both known paths fit with their zero: "/Downloaded images" has 18 characters and "/Sounds/My
  // sounds" 17.
  std::memcpy(c.DirectoryPath, gv_current_dir, 22);
  c.err = SMS_FS_OK;
  Reply(APPI_IMGMEL_READ_FSCD_CNF, c);
}

void AppiImgMelExecFSCDReq() {
  const auto q = Request<t_spm_AppiImgMelPath>();
  t_spm_AppiImgMelErr c{};
  // A folder the phone has not is refused and the current one stays.
  const bool vl_Known = PcDirToPhoneDir(Text(q.DirectoryPath)) != SMS_FS_APP_NONE;
  if (vl_Known) SetCurrentDir(Text(q.DirectoryPath));
  c.err = vl_Known ? u16{SMS_FS_OK} : u16{SMS_FS_NO_DIR};
  Reply(APPI_IMGMEL_EXEC_FSCD_CNF, c);
}

// Lists subfolders by path: the root gives images and sounds, "/Sounds" gives "My sounds". Other
// paths answer SMS_FS_OK with no entries.
void AppiImgMelExecFSDIReq() {
  const auto q = Request<t_spm_AppiImgMelPath>();
  const std::string_view p = Text(q.DirectoryPath);
  t_spm_AppiImgMelExecFsdiCnf c{};
  // A path of one character is taken as the root, without looking at which character it is.
  if (p.size() == 1) {
    // The + 1 skips the leading slash, because an entry carries the bare folder name.
    DirEntry(c.p_fsdi[0], k_DirImages + 1, k_TypesImages, FS_IMAGE_LIMIT, 2, FolderLock(LOCK_IMAGES));
    DirEntry(c.p_fsdi[1], k_DirSounds + 1, "", FS_IMAGE_LIMIT, 3, FolderLock(LOCK_SOUNDS));
    c.p_fsdi[1].Reserved1 = 31457920;
    const u16 vl_Reserved = 0x3100;
    std::memcpy(c.p_fsdi[1].Reserved2, &vl_Reserved, sizeof vl_Reserved);
    c.NumOfDir = 2;
  } else if (p == k_DirSounds) {
    DirEntry(c.p_fsdi[0], "My sounds", k_TypesSounds, FS_SOUND_LIMIT, 2, 0);
    c.NumOfDir = 1;
  }
  c.err = SMS_FS_OK;
  Reply(APPI_IMGMEL_EXEC_FSDI_CNF, c);
}

// Lists files in batches, one for each request. The total and the position stay in globals between
// requests, so the PC must set Is_First on the first one and repeat the folder on the following
// ones. With batches of 10, 25 files would go as 10, 10 and 5, the last flagged Is_Last.
void AppiImgMelExecFSDLReq() {
  const auto q = Request<t_spm_AppiImgMelPath>();
  SetCurrentDir(Text(q.DirectoryPath));
  t_spm_AppiImgMelExecFsdlCnf c{};
  c.err = SMS_FS_OK;
  c.Is_Last = 1;
  const u8 vl_Dir = CurrentFolder();
  // An unknown folder is answered as an empty, complete list, and any paging in progress is
  // dropped.
  if (vl_Dir == 0xFF) {
    gv_TotalNumInDir = gv_CurNumInDir = 0;
    Reply(APPI_IMGMEL_EXEC_FSDL_CNF, c);
    return;
  }
  // A new listing reads the folder again and clears the remembered type, so that an unknown
  // extension cannot inherit one from an earlier list. A failed read counts as no files.
  if (q.Is_First != 0) {
    gv_TotalNumInDir = mmscommon0_32TFSReadDir(vl_Dir, 1) == TFS_SUCCESS
                           ? static_cast<u16>(std::min<u32>(mmscommon0_42TFSGetNumOfFiles(vl_Dir), 0xFFFF))
                           : 0;
    gv_CurNumInDir = 0;
    gv_LastFileType = 0;
  }
  while (c.NumofFile < SMS_FS_BATCH && gv_CurNumInDir < gv_TotalNumInDir) {
    char al_Name[MMS_LIST_NAME] = {};
    u32 vl_Size = 0;
    if (mmscommon0_35TFSGetAsciiFileName(vl_Dir, gv_CurNumInDir, al_Name) != TFS_SUCCESS ||
        mmscommon0_34TFSGetFileSize(vl_Dir, gv_CurNumInDir, &vl_Size) != TFS_SUCCESS) {
      gv_CurNumInDir = gv_TotalNumInDir;  // the list is gone: the batch is the last
      break;
    }
    t_spm_ParamFsdl& f = c.p_fsdl[c.NumofFile++];
    Put(f.FileName, al_Name);
    f.FileType = TypeOfName(al_Name);
    f.FileSize = vl_Size;
    u16 al_Ucs2[FS_UCS2_NAME + 1];
    // The date is optional: if the name is too long or its status cannot be had, the file is still
    // listed with an empty date.
    if (Ucs2Name(al_Name, sizeof al_Name, al_Ucs2) && mmscommon0_5TFSGetFileStat(vl_Dir, al_Ucs2) == TFS_SUCCESS)
      FileDate(gs_MmsFileInfo.v_Time, f.CreateDate);
    ++gv_CurNumInDir;
  }
  if (gv_CurNumInDir >= gv_TotalNumInDir) {
    // With both at 0, a further request without Is_First gets an empty last batch.
    gv_TotalNumInDir = gv_CurNumInDir = 0;
  } else {
    c.Is_Last = 0;
  }
  Reply(APPI_IMGMEL_EXEC_FSDL_CNF, c);
}

// Deletes a file of the current folder. A name Ucs2Name refuses is answered as an invalid path
// without calling the file layer; other failures send the file layer's own error number.
void AppiImgMelExecFSFEReq() {
  const auto q = Request<t_spm_AppiImgMelFileReq>();
  u16 al_Name[FS_UCS2_NAME + 1];
  t_spm_AppiImgMelErr c{};
  const TFS_ERROR e = Ucs2Name(Text(q.FileName), sizeof q.FileName, al_Name)
                          ? mmscommon0_3TFSDeleteFile(CurrentFolder(), al_Name)
                          : TFS_INVALID_PATH;
  c.err = e == TFS_SUCCESS ? u16{SMS_FS_OK} : static_cast<u16>(e);
  Reply(APPI_IMGMEL_EXEC_FSFE_CNF, c);
}

void AppiImgMelExecFSFRReq() {
  const auto q = Request<t_spm_AppiImgMelFileReq>();
  t_spm_AppiImgMelExecFsfrCnf c{};
  // Failure is assumed, and the code is replaced only once the whole file has been read.
  c.err = SMS_FS_FAIL;
  u16 al_Name[FS_UCS2_NAME + 1];
  s32 vl_Size = 0;
  if (Ucs2Name(Text(q.FileName), sizeof q.FileName, al_Name) &&
      mmscommon0_7TFSGetFileSize(CurrentFolder(), al_Name, &vl_Size) == TFS_SUCCESS && vl_Size >= 0) {
    u8* pl_Data = nullptr;
    if (vl_Size > 0) {
      // Without RTK_DYN_NO_TRAP the null test below would be pointless; with it, a lack of memory
      // becomes a failed answer. An empty file needs no buffer and succeeds with null data.
      pl_Data = static_cast<u8*>(Rtk50_11GetDynMemory(FS_POOL | RTK_DYN_NO_TRAP, static_cast<u32>(vl_Size)));
      if (pl_Data == nullptr) SMS_DEVFAIL(vl_Size);
    }
    if (vl_Size == 0 ||
        (pl_Data != nullptr &&
         mmscommon0_1TFSReadFile(CurrentFolder(), al_Name, pl_Data, vl_Size, vl_Size) == TFS_SUCCESS)) {
      c.FileType = 106;
      c.FileSize = static_cast<u32>(vl_Size);
      c.data = pl_Data;
      c.err = SMS_FS_OK;
    } else if (pl_Data != nullptr) {
      // The read failed, so the buffer is released here. c.data was not set, which keeps the
      // release after Reply from freeing it twice.
      RtkReleaseMemory(pl_Data);
    }
  }
  Put(c.FileName, Text(q.FileName));
  // The data goes with the answer; an answer that cannot leave gives it back.
  if (!Reply(APPI_IMGMEL_EXEC_FSFR_CNF, c) && c.data != nullptr) RtkReleaseMemory(c.data);
}

void AppiImgMelExecFSFWReq() {
  const auto q = Request<t_spm_AppiImgMelExecFsfwReq>();
  s32 vl_Free = 0;
  const TFS_ERROR vl_Space = mmscommon0_8TFSGetFreeSize(&vl_Free);
  // A size of 0 means the PC is asking for room before sending; COMP_MaxSize is then the amount
  // tested.
  const u32 vl_Need = q.FileSize == 0 ? q.COMP_MaxSize : q.FileSize;
  // The sign is checked before the cast, as a free size of -1 would become 4294967295 and let
  // anything fit.
  const bool vl_Fits = vl_Space != TFS_MEMORY_FULL && vl_Free >= 0 && vl_Need <= static_cast<u32>(vl_Free);
  t_spm_AppiImgMelErr c{};
  // The inquiry writes nothing. With 50000 bytes free, a COMP_MaxSize of 60000 gets SMS_FS_NO_ROOM
  // and 40000 gets SMS_FS_READY.
  if (q.FileSize == 0) {
    c.err = vl_Fits ? u16{SMS_FS_READY} : u16{SMS_FS_NO_ROOM};
  } else if (!vl_Fits) {
    c.err = SMS_FS_NO_ROOM;
  } else if (q.data == nullptr || q.FileSize > 0x7FFFFFFF) {
    // Covers missing data and sizes above 0x7FFFFFFF, which would turn negative in the signed size
    // passed to the create call.
    c.err = SMS_FS_FAIL;
  } else {
    u16 al_Name[FS_UCS2_NAME + 1];
    const TFS_ERROR e = Ucs2Name(Text(q.FileName), sizeof q.FileName, al_Name)
                            ? mmscommon0_0TFSCreateFile(CurrentFolder(), al_Name, q.data, static_cast<s32>(q.FileSize))
                            : TFS_INVALID_PATH;
    c.err = e == TFS_SUCCESS ? u16{SMS_FS_OK} : static_cast<u16>(e);
  }
  Reply(APPI_IMGMEL_EXEC_FSFW_CNF, c);
}

// Acknowledges the request without reading it or changing anything.
void AppiImgMelExecFSSLReq() {
  t_spm_AppiImgMelErr c{};
  c.err = SMS_FS_OK;
  Reply(APPI_IMGMEL_EXEC_FSSL_CNF, c);
}

// Describes one folder by its path. An unknown path still gets SMS_FS_OK, with its name echoed and
// the limits left at 0, so the PC cannot tell from err that the folder is missing.
void AppiImgMelExecFSCIReq() {
  const auto q = Request<t_spm_AppiImgMelExecFsciReq>();
  const std::string_view p = Text(q.DirectoryPath);
  t_spm_AppiImgMelExecFsciCnf c{};
  Put(c.DirName, p);
  if (p == k_DirSounds || p == k_DirMySounds) {
    c.DirSize = FS_DIR_SIZE;
    c.LimitedSize = FS_SOUND_LIMIT;
    c.MaxFilenameLength = FS_NAME_MAX;
    c.LockStatus = (LockByte() & LOCK_SOUNDS) != 0 ? 1 : 0;
    // "/Sounds" itself gets no type list, just as its entry in the root listing has an empty one.
    if (p == k_DirMySounds) Put(c.LimitedFileTypes, k_TypesSounds);
  } else if (p == k_DirImages) {
    c.DirSize = FS_DIR_SIZE;
    c.LimitedSize = FS_IMAGE_LIMIT;
    c.MaxFilenameLength = FS_NAME_MAX;
    c.LockStatus = (LockByte() & LOCK_IMAGES) != 0 ? 1 : 0;
    Put(c.LimitedFileTypes, k_TypesImages);
  }
  c.err = SMS_FS_OK;
  Reply(APPI_IMGMEL_EXEC_FSCI_CNF, c);
}
