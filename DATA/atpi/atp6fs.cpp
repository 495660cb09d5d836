// The PC companion's file commands (+FSIF ... +FSCI): requests to the MMI's
// media-folder executors, their answers, the file list paged five files at
// a time and the file moved both ways in 512-octet packets with a CRC-32.
#include <cstdio>
#include <cstring>

#include "atp9int.h"
#include "atp9param.h"
#include "atp9pc.h"
#include "din3gd.h"
#include "rtkpool.h"
#include "sms.h"

// Turns the PC's file and folder commands into requests to the MMI and writes its confirmations
// back as text lines. The short commands are one request and one answer. The list, download and
// upload run on as a dialogue: the command sets gv_atp_FileListDownCheck, or
// gv_atp_FileUpDownCheck to 1 (download) or 2 (upload), and atp6_FileData then hands the PC's
// input to the matching routine. These routines share the variables below for buffer, sizes and
// progress. EndTransfer resets that progress state and must run before a new transfer sets its
// own.
u8 gv_atp_FSDLFirstReqFlag, gv_atp_FSDLFirstCnfFlag, gv_atp_FSDLLastCnfFlag;
// gv_atp_LastPacketByte is the remainder after the full 512-octet packets of a download; it is 0
// when the file size is an exact multiple.
u16 gv_atp_BytePerPacket, gv_atp_LastPacketByte;
// The total counts full packets only, so a 1300-octet file has a total of 2 although three packets
// go out.
int gv_atp_NumOfTotalPacket, gv_atp_NumOfPacketSentUpToNow;
// gv_atp_AccumulatedFileSize is the offset of the next octet in the file buffer, sent so far in a
// download and received so far in an upload. gv_atp_CRC holds the value announced by the PC for an
// upload.
u32 gv_atp_FileSize, gv_atp_AccumulatedFileSize, gv_atp_CRC;
// Owned here while a transfer runs: it is either the buffer that came with the MMI's read
// confirmation or one taken from the pool for an upload. A null pointer during an upload means
// that the room is not granted yet.
u8* gp_atp_FileDynamicBuffer;
u16 gv_atp_FileID, gv_atp_FileType;
u8 ga_atp_FileName[50], ga_atp_Comment[10], ga_atp_DirectoryPath[40];
int gv_atp_NumOfReceivedChar;
// Holds no terminating NUL; gv_atp_NumOfReceivedChar tells how much of it is valid.
char ga_atp_ReceivedChar[10];

namespace {

using namespace atpparam;
using namespace atppc;
using atppc::Put;

enum : u16 { PACKET = 512, FS_POOL = 27, ERR_TOO_LONG = 24, ERR_NO_BUFFER = 20, ERR_CRC = 105 };
enum : u32 { GD_FSDL_TEXT = 0x74063701 };
enum : u8 { CONTROL_MIN = 5, CONTROL_MAX = 11 };

u16 Put(u16 pos, const char* pp_Text) { return atp3_PutText(pos, pp_Text); }
u16 Crlf(u16 pos) { return Put(Put(pos, static_cast<char>(atp_S3())), static_cast<char>(atp_S4())); }
u16 Number(u16 pos, u32 v) { return atp3_201IntegerToAscii(v, pos); }
// A fixed text field of the phone, quoted in the PC's character set, up
// to its NUL or its size.
template <size_t N>
u16 Quoted(u16 pos, const u8 (&ra_Field)[N]) {
  // The extra zero octet ends the text even when the field is filled to its last octet and has no
  // NUL of its own.
  u8 al[N + 1] = {};
  std::memcpy(al, ra_Field, N);
  return atp3_212ConvertMEToTE(pos, al, 0);
}
template <size_t N>
u16 QuotedComma(u16 pos, const u8 (&ra_Field)[N]) {
  return Put(Quoted(pos, ra_Field), ',');
}

// 600 is OK; another err value is the extended error.
const t_OperationDescriptor* ByErr(u16 vp_Err) { return vp_Err == SMS_FS_OK ? Done(ATP_OK) : Cme(vp_Err); }


// Decimal parameter k up to vp_Max; an absent one is 0.
bool Value(u8 k, u32 vp_Max, u32* pp_Value) {
  *pp_Value = 0;
  if (!Has(k)) return true;
  // Ten digits are enough for 4294967295, the largest u32, and the u64 sum cannot overflow with
  // them. Leading zeros count too, so an eleven-character number is refused whatever its value.
  if (Param(k).v_ParamLength > 10) return false;
  u64 v = 0;
  for (u8 i = 0; i < Param(k).v_ParamLength; ++i) {
    const u8 c = static_cast<u8>(Param(k).p_Param[i]);
    if (!atp4_103IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  // Compared while still 64 bits wide; after the cast 4294967296 would look like 0 and pass.
  if (v > vp_Max) return false;
  *pp_Value = static_cast<u32>(v);
  return true;
}

// Clearing the pointer makes a second call harmless, and EndTransfer relies on this because it
// also runs when no buffer is held.
void ReleaseFile() {
  if (gp_atp_FileDynamicBuffer != nullptr) RtkReleaseMemory(gp_atp_FileDynamicBuffer);
  gp_atp_FileDynamicBuffer = nullptr;
}

// Every ending of a transfer or a list.
void EndTransfer() {
  ReleaseFile();
  // With both mode flags at 0, atp6_FileData ignores further input and a late list or file
  // confirmation is recognised as unwanted.
  gv_atp_FileUpDownCheck = gv_atp_FileListDownCheck = 0;
  gv_atp_FSDLFirstReqFlag = gv_atp_FSDLFirstCnfFlag = gv_atp_FSDLLastCnfFlag = 0;
  gv_atp_NumOfTotalPacket = gv_atp_NumOfPacketSentUpToNow = 0;
  gv_atp_LastPacketByte = 0;
  gv_atp_FileSize = gv_atp_AccumulatedFileSize = gv_atp_CRC = 0;
  gv_atp_NumOfReceivedChar = 0;
}

// Long data: the transmit buffer, drained by MIS before the next input.
const t_OperationDescriptor* SendLong(u16 n) {
  atp1_153MisDatatoSendReq(n);
  v_atp_ReturnState = ATP_RET_DONE;
  // Once the buffer is drained the machine goes idle, and the PC's next control text starts the
  // following step of the dialogue.
  p_atp_StateAfterOverflow = a_atp_Idle;
  return a_atp_Overflow;
}

// The PC's short control texts ("##>", "#END>"): collected across
// indications; leading line ends are skipped.
enum class Control { More, Next, End, Other };
// Appends the input to ga_atp_ReceivedChar and compares it with both texts. "#" may begin either,
// so it gives More; "##" can only become "##>", and a following ">" gives Next. A result other
// than More empties the collection, except that More also leaves it empty when only line ends
// came.
Control Collect(const u8* pp_Data, u16 vp_Length) {
  // No control text is this long, so such input is not collected and also discards a half-received
  // text.
  if (vp_Length >= CONTROL_MAX) {
    gv_atp_NumOfReceivedChar = 0;
    return Control::Other;
  }
  for (u16 i = 0; i < vp_Length; ++i) {
    const char c = static_cast<char>(pp_Data[i]);
    // This also swallows the line end after a control text when it arrives in an indication of its
    // own: the count is 0 again by then, and the result is More.
    if (gv_atp_NumOfReceivedChar == 0 && (c == '\r' || c == '\n')) continue;
    if (gv_atp_NumOfReceivedChar >= static_cast<int>(sizeof ga_atp_ReceivedChar)) break;
    ga_atp_ReceivedChar[gv_atp_NumOfReceivedChar++] = c;
  }
  const size_t n = static_cast<size_t>(gv_atp_NumOfReceivedChar);
  if (n == 0) return Control::More;
  // 1: the text is there, 0: a start of it so far, -1: another text.
  auto Match = [n](const char* t) {
    const size_t m = std::strlen(t);
    // Only the shorter of the two lengths is compared, so "##>" followed by a line end in the same
    // indication still matches.
    if (std::memcmp(ga_atp_ReceivedChar, t, n < m ? n : m) != 0) return -1;
    return n >= m ? 1 : 0;
  };
  const int vl_Next = Match("##>"), vl_End = Match("#END>");
  // Waits only while neither text is complete and at least one can still be completed.
  if (vl_Next != 1 && vl_End != 1 && (vl_Next == 0 || vl_End == 0)) return Control::More;
  gv_atp_NumOfReceivedChar = 0;
  if (vl_Next == 1) return Control::Next;
  if (vl_End == 1) return Control::End;
  return Control::Other;
}

// ---- File list -----------------------------------------------------------------------

void ListReq(u8 vp_First) {
  // Sends the folder path again with each request, which is why it is kept in
  // ga_atp_DirectoryPath. vp_First is 1 for the command itself and 0 when the PC asks for the next
  // files.
  t_spm_AppiImgMelPath sl_Req{};
  std::memcpy(sl_Req.DirectoryPath, ga_atp_DirectoryPath, sizeof ga_atp_DirectoryPath);
  sl_Req.Is_First = vp_First;
  ToMmi(APPI_IMGMEL_EXEC_FSDL_REQ, sl_Req);
}

// Appends one file's fields after position n. The access date comes last and so is written without
// a comma.
u16 FileLine(u16 n, const t_spm_ParamFsdl& f) {
  n = Put(n, "+FSDL: ");
  n = QuotedComma(NumberComma(n, f.FileID), f.FileName);
  n = QuotedComma(NumberComma(n, f.FileType), f.Comment);
  for (u32 v : {u32{f.Attribute}, u32{f.AllowDupFileName}, f.FileSize, u32{f.LockStatus}}) n = NumberComma(n, v);
  return Quoted(QuotedComma(QuotedComma(n, f.CreateDate), f.ModifyDate), f.AccessDate);
}

// ---- Download ----------------------------------------------------------------------------

// The next packet: prefix, size, number, the raw octets, "#OK#".
const t_OperationDescriptor* SendPacket(u16 vp_Size) {
  char al[16];
  u16 n = Header();
  // The size is padded to six places and the number to four, so both fields keep their width: the
  // first full packet carries "   512,   0,". The modulo keeps the number at four digits by
  // starting again at 0 after 9999.
  std::snprintf(al, sizeof al, "%6d,", static_cast<int>(vp_Size));
  n = Put(n, al);
  std::snprintf(al, sizeof al, "%4d,", gv_atp_NumOfPacketSentUpToNow % 10000);
  n = Put(n, al);
  // Tested before the copy, because the raw octets bypass the Put helpers. The 8 covers the six
  // octets of "#OK#" and the line end.
  if (static_cast<u32>(n) + vp_Size + 8 > ATP_RESULT_SIZE) return Done(ATP_ERROR);
  std::memcpy(a_atp_Result + n, gp_atp_FileDynamicBuffer + gv_atp_AccumulatedFileSize, vp_Size);
  n = static_cast<u16>(n + vp_Size);
  n = Crlf(Put(n, "#OK#"));
  // The offset moves on only after the octets are copied, since it is also the source position of
  // the copy.
  gv_atp_AccumulatedFileSize += vp_Size;
  ++gv_atp_NumOfPacketSentUpToNow;
  Sync();
  return SendLong(n);
}

// ---- Upload ------------------------------------------------------------------------------

void Prompt(bool vp_Leading) {
  // The first prompt goes out without a leading line end; the prompts within the file data start
  // on a new line.
  u16 n = vp_Leading ? Crlf(0) : 0;
  n = Crlf(Put(n, "##>"));
  atp3_200SendDataReq(n);
  Sync();
}

// Serves two steps of an upload. With size 0 and no data it asks whether the announced size fits;
// with the full size and the buffer it has the file saved. COMP_MaxSize carries the announced size
// both times.
void SaveReq(u32 vp_Size, const u8* pp_Data) {
  t_spm_AppiImgMelExecFsfwReq sl_Req{};
  sl_Req.FileID = gv_atp_FileID;
  std::memcpy(sl_Req.FileName, ga_atp_FileName, sizeof ga_atp_FileName);
  sl_Req.FileType = gv_atp_FileType;
  std::memcpy(sl_Req.Comment, ga_atp_Comment, sizeof ga_atp_Comment);
  sl_Req.FileSize = vp_Size;
  sl_Req.data = pp_Data;
  sl_Req.CRC = gv_atp_CRC;
  sl_Req.COMP_MaxSize = gv_atp_FileSize;
  ToMmi(APPI_IMGMEL_EXEC_FSFW_REQ, sl_Req);
}

}  // namespace

u32 atp6_64FileCRCCheck(const u8* pp_Data, u32 vp_Length) {
  // Starts from all ones and complements the result, so an empty file gives 0. With length 0 the
  // pointer is not read and may be null.
  u32 c = 0xFFFFFFFFu;
  for (u32 i = 0; i < vp_Length; ++i) c = atp_crcTable[(c ^ pp_Data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

u8 atp6_46FSIFSetCmdReq() {
  t_upv_AppiMsgHeader sl_Req{};
  ToMmi(APPI_IMGMEL_READ_FSIF_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp6_47FSIFSetCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spm_AppiImgMelReadFsifCnf>(pp_Object);
  // An error is answered before a line is begun; otherwise the limits follow in fixed order, with
  // the two quoted character lists after the fifth number and at the end.
  if (c.err != SMS_FS_OK) return Cme(c.err);
  u16 n = Header();
  for (u32 v : {u32{c.StartIndex}, c.TotalSize, c.BytePerPacket, u32{c.filename_len}, u32{c.filecomment_len}})
    n = NumberComma(n, v);
  n = QuotedComma(n, c.PreventChar);
  for (u32 v : {c.CodingSchema, c.AllowDupFileName, c.LockLevle, c.SupportDir, c.DirSeparatorChar, c.MaxDirDepth})
    n = NumberComma(n, v);
  n = NumberComma(NumberComma(n, c.DirNameLen), c.DirCommentLen);
  return LineAndOk(Quoted(n, c.DirPreventChar));
}

u8 atp6_48FSCDSetCmdReq() {
  t_spm_AppiImgMelPath sl_Req{};
  // Take copies the parameter into the fixed field; when it reports failure the command ends here
  // and nothing goes to the MMI.
  if (!Take(0, sl_Req.DirectoryPath)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  ToMmi(APPI_IMGMEL_EXEC_FSCD_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp6_49FSCDSetCmdCnf(t_RtkObject* pp_Object) {
  // A folder the phone does not have is refused with its error (the
  // current folder stays), not answered OK.
  return ByErr(Body<t_spm_AppiImgMelErr>(pp_Object).err);
}

u8 atp6_50FSCDReadCmdReq() {
  t_upv_AppiMsgHeader sl_Req{};
  ToMmi(APPI_IMGMEL_READ_FSCD_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp6_50FSCDReadCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spm_AppiImgMelPath>(pp_Object);
  return LineAndOk(Quoted(Header(), c.DirectoryPath));
}

u8 atp6_51FSDISetCmdReq() {
  t_spm_AppiImgMelPath sl_Req{};
  if (!Take(0, sl_Req.DirectoryPath)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  ToMmi(APPI_IMGMEL_EXEC_FSDI_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp6_52FSDISetCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spm_AppiImgMelExecFsdiCnf>(pp_Object);
  if (c.err != SMS_FS_OK) return Cme(c.err);
  // Limits the loop to one batch of records, whatever count the confirmation gives.
  const u8 vl_Dirs = c.NumOfDir < SMS_FS_BATCH ? c.NumOfDir : u8{SMS_FS_BATCH};
  for (u8 i = 0; i < vl_Dirs; ++i) {
    const t_spm_ParamFsdi& d = c.p_fsdi[i];
    u16 n = QuotedComma(NumberComma(Header(), d.FileIdentifyType), d.FullPath);
    n = QuotedComma(NumberComma(n, d.FileNum), d.Comment);
    n = QuotedComma(NumberComma(NumberComma(NumberComma(n, d.DirSize), d.LimitedSize), d.LimitedFileNumber),
                    d.LimitedFileTypes);
    for (u32 v : {u32{d.MaxFilenameLength}, u32{d.AllowUpDownload}, u32{d.LockStatus}}) n = NumberComma(n, v);
    n = QuotedComma(QuotedComma(QuotedComma(n, d.CreateDate), d.ModifyDate), d.AccessDate);
    n = Quoted(NumberComma(NumberComma(n, d.Attribute), d.Reserved1), d.Reserved2);
    // Each folder is sent as its own line, so lines already sent stay with the PC when a later one
    // fails and the command ends in an error.
    if (atp3_231CrlfSendString(n) != ATP_OK) return Done(ATP_ERROR);
  }
  return Done(ATP_OK);
}

u8 atp6_53FSDLSetCmdReq() {
  if (!Take(0, ga_atp_DirectoryPath)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  // Has to come before the flags below are set, because it clears them. It does not touch the
  // folder path just stored.
  EndTransfer();
  gv_atp_FileListDownCheck = 1;
  gv_atp_FSDLFirstReqFlag = 1;
  ListReq(1);
  return Wait();
}

const t_OperationDescriptor* atp6_54FSDLSetCmdCnf(t_RtkObject* pp_Object) {
  // The list was ended while the MMI was still working, so its answer is dropped.
  if (gv_atp_FileListDownCheck == 0) return a_atp_Idle;
  const auto c = Body<t_spm_AppiImgMelExecFsdlCnf>(pp_Object);
  gv_atp_FSDLFirstCnfFlag = 1;
  gv_atp_FSDLFirstReqFlag = 0;
  if (c.err != SMS_FS_OK) {
    EndTransfer();
    return Cme(c.err);
  }
  const u8 vl_Files = c.NumofFile < SMS_FS_BATCH ? c.NumofFile : u8{SMS_FS_BATCH};
  if (vl_Files == 0) {
    // Nothing (more) to list: the list ends.
    EndTransfer();
    return Done(ATP_OK);
  }
  u16 n = 0;
  for (u8 i = 0; i < vl_Files; ++i) n = FileLine(Crlf(n), c.p_fsdl[i]);
  n = Crlf(Put(n, "#OK#"));
  // Remembered for the PC's next "##>": with the last batch already sent, that prompt is answered
  // with OK instead of another request.
  gv_atp_FSDLLastCnfFlag = c.Is_Last != 0 ? 1 : 0;
  // A batch that did not fit is not sent in part; the list ends with an error.
  if (v_atp_ResultCut != 0) {
    EndTransfer();
    return Done(ATP_ERROR);
  }
  return SendLong(n);
}

const t_OperationDescriptor* atp6_55ListOfFileDownload(const u8* pp_Data, u16 vp_Length) {
  switch (Collect(pp_Data, vp_Length)) {
    case Control::More: return nullptr;
    case Control::Next:
      if (gv_atp_FSDLLastCnfFlag != 0) {
        EndTransfer();
        return Done(ATP_OK);
      }
      ListReq(0);
      // The machine waits for the MMI again, and the next batch arrives through
      // atp6_54FSDLSetCmdCnf.
      v_atp_ReturnState = ATP_RET_SPV_WAIT;
      return a_atp_SpvWait;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FSDL_TEXT);
      return nullptr;
  }
}

u8 atp6_56FSFESetCmdReq() {
  t_spm_AppiImgMelFileReq sl_Req{};
  u32 vl_Id;
  if (!Value(0, 0xFFFF, &vl_Id)) return ATP_ERROR;
  if (!Take(1, sl_Req.FileName)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  sl_Req.FileID = static_cast<u16>(vl_Id);
  Sync();
  ToMmi(APPI_IMGMEL_EXEC_FSFE_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp6_57FSFESetCmdCnf(t_RtkObject* pp_Object) {
  return ByErr(Body<t_spm_AppiImgMelErr>(pp_Object).err);
}

u8 atp6_58FSFRSetCmdReq() {
  t_spm_AppiImgMelFileReq sl_Req{};
  u32 vl_Id;
  if (!Value(0, 0xFFFF, &vl_Id)) return ATP_ERROR;
  if (!Take(1, sl_Req.FileName)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  sl_Req.FileID = static_cast<u16>(vl_Id);
  // Releases the buffer of an earlier transfer before its pointer is overwritten by the new file,
  // and clears the mode, so it must precede the next line.
  EndTransfer();
  gv_atp_FileUpDownCheck = 1;
  Sync();
  ToMmi(APPI_IMGMEL_EXEC_FSFR_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp6_59FSFRSetCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spm_AppiImgMelExecFsfrCnf>(pp_Object);
  if (gv_atp_FileUpDownCheck != 1) {
    // Nobody waits for this file: its buffer goes back.
    if (c.data != nullptr) RtkReleaseMemory(c.data);
    return nullptr;
  }
  if (c.err != SMS_FS_OK) {
    // The data is not yet held in gp_atp_FileDynamicBuffer, so EndTransfer would not release it.
    if (c.data != nullptr) RtkReleaseMemory(c.data);
    EndTransfer();
    return Cme(c.err);
  }
  gp_atp_FileDynamicBuffer = c.data;
  // Without data the size counts as 0 whatever the confirmation says; the CRC is then 0 and the
  // first "##>" ends the transfer.
  gv_atp_FileSize = c.data != nullptr ? c.FileSize : 0;
  gv_atp_BytePerPacket = PACKET;
  // 1300 octets give 2 full packets and a last one of 276; 1024 octets give 2 and 0.
  gv_atp_NumOfTotalPacket = static_cast<int>(gv_atp_FileSize / PACKET);
  gv_atp_LastPacketByte = static_cast<u16>(gv_atp_FileSize % PACKET);
  gv_atp_NumOfPacketSentUpToNow = 0;
  gv_atp_AccumulatedFileSize = 0;
  u16 n = QuotedComma(NumberComma(Header(), c.FileID), c.FileName);
  n = QuotedComma(NumberComma(n, c.FileType), c.Comment);
  n = NumberComma(NumberComma(NumberComma(n, c.Attribute), gv_atp_FileSize), c.LockStatus);
  n = QuotedComma(QuotedComma(QuotedComma(n, c.CreateDate), c.ModifyDate), c.AccessDate);
  n = Number(n, atp6_64FileCRCCheck(gp_atp_FileDynamicBuffer, gv_atp_FileSize));
  n = Crlf(Put(n, "#OK#"));
  // Only the file's description goes out now. Its octets follow one packet for each "##>" from the
  // PC.
  return SendLong(n);
}

const t_OperationDescriptor* atp6_60FSFRFileDownload(const u8* pp_Data, u16 vp_Length) {
  switch (Collect(pp_Data, vp_Length)) {
    case Control::More: return nullptr;
    case Control::Next:
      if (gv_atp_NumOfPacketSentUpToNow < gv_atp_NumOfTotalPacket) return SendPacket(PACKET);
      // Sends the remainder once. For 1300 octets the offset is 1024 here and 1300 afterwards, so
      // the next "##>" falls through to the end. An exact multiple of 512 never gets in.
      if (gv_atp_AccumulatedFileSize < gv_atp_FileSize) return SendPacket(gv_atp_LastPacketByte);
      [[fallthrough]];
    default:
      // "#END>", the end, or anything else: the PC misses the "#OK#" it waits for.
      EndTransfer();
      return Done(ATP_OK);
  }
}

u8 atp6_61FSFWSetCmdReq() {
  u32 vl_Id, vl_Type, vl_Size, vl_Crc;
  // All numbers are checked before anything is changed, so a refused command leaves a running
  // transfer alone. A size of 0, which is also what a missing parameter gives, is refused.
  if (!Value(0, 0xFFFF, &vl_Id) || !Value(2, 0xFFFF, &vl_Type) || !Value(4, 0xFFFFFFFFu, &vl_Size) ||
      !Value(5, 0xFFFFFFFFu, &vl_Crc) || vl_Size == 0)
    return ATP_ERROR;
  EndTransfer();
  if (!Take(1, ga_atp_FileName) || !Take(3, ga_atp_Comment)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  gv_atp_FileID = static_cast<u16>(vl_Id);
  gv_atp_FileType = static_cast<u16>(vl_Type);
  gv_atp_FileSize = vl_Size;
  gv_atp_CRC = vl_Crc;
  // Set after EndTransfer, which would clear it, and before the request, whose confirmation is
  // ignored in any other mode.
  gv_atp_FileUpDownCheck = 2;
  Sync();
  SaveReq(0, nullptr);  // room for the announced size?
  return Wait();
}

const t_OperationDescriptor* atp6_62FSFWSetCmdCnf(t_RtkObject* pp_Object) {
  const u16 vl_Err = Body<t_spm_AppiImgMelErr>(pp_Object).err;
  if (gv_atp_FileUpDownCheck != 2) return nullptr;
  // Both answers of an upload come through here. The null buffer marks the first one, to the
  // question about room; after that the buffer exists and the answer belongs to the saving.
  if (vl_Err == SMS_FS_READY && gp_atp_FileDynamicBuffer == nullptr) {
    gp_atp_FileDynamicBuffer = static_cast<u8*>(Rtk50_11GetDynMemory(FS_POOL | RTK_DYN_NO_TRAP, gv_atp_FileSize));
    if (gp_atp_FileDynamicBuffer == nullptr) {
      EndTransfer();
      return Cme(ERR_NO_BUFFER);
    }
    gv_atp_AccumulatedFileSize = 0;
    Prompt(false);
    v_atp_ReturnState = ATP_RET_DONE;
    return a_atp_Idle;
  }
  // The buffer is released only now, after the MMI has answered, because the save request passed
  // it a pointer into it.
  EndTransfer();
  // The saving's answer: done, or the file already there.
  if (vl_Err == SMS_FS_OK || vl_Err == 14 || vl_Err == 11) return Done(ATP_OK);
  return Cme(vl_Err);
}

const t_OperationDescriptor* atp6_63FSFWFileUpload(const u8* pp_Data, u16 vp_Length) {
  if (gp_atp_FileDynamicBuffer == nullptr) return nullptr;  // before the room is granted
  if (vp_Length >= 5 && std::memcmp(pp_Data, "#END>", 5) == 0) {
    EndTransfer();
    return Done(ATP_OK);
  }
  const u32 vl_Before = gv_atp_AccumulatedFileSize;
  // Written as a subtraction because the sum could wrap for sizes near the u32 limit; the offset
  // never exceeds the size here. With 1200 of 1300 octets received, 100 more fit and 101 end the
  // upload.
  if (vp_Length > gv_atp_FileSize - vl_Before) {
    // More than announced: nothing is kept.
    EndTransfer();
    return Cme(ERR_TOO_LONG);
  }
  std::memcpy(gp_atp_FileDynamicBuffer + vl_Before, pp_Data, vp_Length);
  gv_atp_AccumulatedFileSize += vp_Length;
  if (gv_atp_AccumulatedFileSize < gv_atp_FileSize) {
    // Prompts when the input crosses a 512-octet boundary: going from 500 to 520 does, from 520 to
    // 1000 does not. Crossing two boundaries at once still gives one prompt, and the completed
    // file gets none.
    if (gv_atp_AccumulatedFileSize / PACKET != vl_Before / PACKET) Prompt(true);
    return nullptr;
  }
  // Checked over the whole buffer once the last octet is in, so a damaged file never reaches the
  // MMI.
  if (atp6_64FileCRCCheck(gp_atp_FileDynamicBuffer, gv_atp_FileSize) != gv_atp_CRC) {
    EndTransfer();
    return Cme(ERR_CRC);
  }
  SaveReq(gv_atp_FileSize, gp_atp_FileDynamicBuffer);
  // The command stays open until the saving is confirmed in atp6_62FSFWSetCmdCnf.
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return a_atp_SpvWait;
}

// Chooses the routine by the mode flags. EndTransfer clears both before a command sets one, so the
// order of the tests does not matter; with no mode set the input is ignored.
const t_OperationDescriptor* atp6_FileData(const u8* pp_Data, u16 vp_Length) {
  if (gv_atp_FileUpDownCheck == 1) return atp6_60FSFRFileDownload(pp_Data, vp_Length);
  if (gv_atp_FileUpDownCheck == 2) return atp6_63FSFWFileUpload(pp_Data, vp_Length);
  if (gv_atp_FileListDownCheck == 1) return atp6_55ListOfFileDownload(pp_Data, vp_Length);
  return nullptr;
}

void atp6_EndFileTransfer() { EndTransfer(); }

u8 atp6_65FSSLSetCmdReq() {
  t_spm_AppiImgMelExecFsslReq sl_Req{};
  u32 vl_Id, vl_Attr, vl_Lock;
  // Attribute and lock status go into one octet each, so values above 255 are refused instead of
  // being cut by the casts below.
  if (!Value(0, 0xFFFF, &vl_Id) || !Value(2, 0xFF, &vl_Attr) || !Value(3, 0xFF, &vl_Lock)) return ATP_ERROR;
  if (!Take(1, sl_Req.FileName) || !Take(4, sl_Req.Password)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  sl_Req.FileID = static_cast<u16>(vl_Id);
  sl_Req.Attribute = static_cast<u8>(vl_Attr);
  sl_Req.LockStatus = static_cast<u8>(vl_Lock);
  ToMmi(APPI_IMGMEL_EXEC_FSSL_REQ, sl_Req);
  std::memset(sl_Req.Password, 0, sizeof sl_Req.Password);
  return Wait();
}

const t_OperationDescriptor* atp6_66FSSLSetCmdCnf(t_RtkObject* pp_Object) {
  return ByErr(Body<t_spm_AppiImgMelErr>(pp_Object).err);
}

u8 atp6_67FSCISetCmdReq() {
  t_spm_AppiImgMelExecFsciReq sl_Req{};
  if (!Take(0, sl_Req.DirectoryPath)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  ToMmi(APPI_IMGMEL_EXEC_FSCI_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp6_68FSCISetCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spm_AppiImgMelExecFsciCnf>(pp_Object);
  if (c.err != SMS_FS_OK) return Cme(c.err);
  // The same order of fields as a folder line of atp6_52FSDISetCmdCnf up to the access date, which
  // ends the line here.
  u16 n = QuotedComma(NumberComma(Header(), c.FileIdentifyType), c.DirName);
  n = QuotedComma(NumberComma(n, c.FileNumber), c.Comment);
  n = QuotedComma(NumberComma(NumberComma(NumberComma(n, c.DirSize), c.LimitedSize), c.LimitedFileNumber),
                  c.LimitedFileTypes);
  for (u32 v : {u32{c.MaxFilenameLength}, u32{c.AllowUpDownload}, u32{c.LockStatus}}) n = NumberComma(n, v);
  return LineAndOk(Quoted(QuotedComma(QuotedComma(n, c.CreateDate), c.ModifyDate), c.AccessDate));
}
