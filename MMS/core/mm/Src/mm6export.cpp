// The portable header record: little-endian integers and UTF-8 texts, for
// the master processor.
#include <cstring>

#include "mm0int.h"

namespace {

// A record without texts takes 97 bytes: 12 single bytes, 6 integers of 4, 5 times of 5 and 9 text
// counts of 4, or 12 + 24 + 25 + 36. A field added to MM_ExportMessageHeader must be added to this
// number too.
enum { EXPORT_FIXED_BYTES = 97, EXPORT_TEXTS = 9 };

// Must predict exactly what ConvertUCS2ToUtf_8 writes, since Writer::Text refuses another length.
// Units 0x41, 0xE9 and 0x20AC take 1 + 2 + 3 = 6 bytes. Null counts as 0.
MDword Utf8Bytes(const UCS2* s) {
  MDword n = 0;
  if (s != nullptr)
    for (; *s != 0; ++s) n += *s < 0x80 ? 1 : *s < 0x800 ? 2 : 3;
  return n;
}

void Texts(const MM_S_MMS_MSG_HDR& m, const UCS2* t[EXPORT_TEXTS]) {
  t[0] = m.pMmsTransactionId;
  t[1] = m.pServerMessageId;
  t[2] = m.pFrom;
  t[3] = m.pToList;
  t[4] = m.pCcList;
  t[5] = m.pBccList;
  t[6] = m.pSubject;
  t[7] = m.pUrl;
  t[8] = m.pReplyChargingID;
}

// Writes the record front to back. Once ok_ is false it stays so and nothing more is written, so
// the exporter can check it once at the end.
class Writer {
 public:
  Writer(MByte* p, MDword cap) : p_(p), left_(cap) {}
  bool ok() const { return ok_; }
  // _MM_WriteByte
  void Byte(u32 v) {
    if (Room(1)) *p_++ = static_cast<MByte>(v), --left_;
  }
  // _MM_WriteLittleEndianDword
  void Dword(u32 v) {
    if (!Room(4)) return;
    for (int i = 0; i < 4; ++i) *p_++ = static_cast<MByte>(v >> (8 * i));
    left_ -= 4;
  }
  // _MM_WriteUtf8String
  void Text(const UCS2* s) {
    // The count is in bytes, not units, and no terminator follows the text. Null and an empty text
    // both become a bare count of 0.
    const MDword n = Utf8Bytes(s);
    Dword(n);
    if (n == 0 || !Room(n)) return;
    MDword size = 0;
    if (ConvertUCS2ToUtf_8(s, MMS_GetStringChars(s), p_, &size, n) != V3_ENoError || size != n) {
      ok_ = false;
      return;
    }
    p_ += n;
    left_ -= n;
  }
  void Time(const MM_S_TIME_STAMP& t, bool withType) {
    if (withType) Byte(t.type);
    TIMESTAMP s = 0;
    TIM_ConvertDateToSeconds(&s, &t);
    Dword(s);
  }

 private:
  bool Room(MDword n) {
    // Running out of room means that the computed size and the fields written disagree, hence the
    // assert. Reader::Need has none, because short input is an ordinary error there.
    if (ok_ && left_ < n) {
      DeviceDebugAssert(0, __FILE__, __LINE__);
      ok_ = false;
    }
    return ok_;
  }
  MByte* p_;
  MDword left_;
  bool ok_ = true;
};

// Keeps the first error in st_. Later reads then yield 0 or null without moving, so the parser can
// read all fields in a row and test the status once.
class Reader {
 public:
  Reader(const MByte* p, MDword n) : p_(p), left_(n) {}
  V3_ESTATUS status() const { return st_; }
  // _MM_ReadByte
  u32 Byte() {
    if (!Need(1)) return 0;
    --left_;
    return *p_++;
  }
  // _MM_ReadLittleEndianDword
  u32 Dword() {
    if (!Need(4)) return 0;
    // Each byte is widened to u32 first; shifted as a signed int, a top byte of 0x80 or more would
    // overflow.
    const u32 v = static_cast<u32>(p_[0]) | static_cast<u32>(p_[1]) << 8 | static_cast<u32>(p_[2]) << 16 |
                  static_cast<u32>(p_[3]) << 24;
    p_ += 4;
    left_ -= 4;
    return v;
  }
  // _MM_ReadUtf8String and _MM_ConvertAndCopyUtf8String: a new UCS-2 string
  // sized to the declared text (null for count 0).
  UCS2* Text() {
    const u32 n = Dword();
    if (n == 0 || !Need(n)) return nullptr;
    // A UTF-8 byte gives at most one unit, so n + 1 units hold the text and its terminator: the 3
    // bytes E2 82 AC fill 1 of 4 units.
    auto* s = static_cast<UCS2*>(MMS_MemMgr_Allocate((n + 1) * 2));
    if (s == nullptr) {
      st_ = V3_EOutOfMemory;
      return nullptr;
    }
    MDword units = 0;
    UTF_8_INFO info{};
    ConvertUTF8ToUCS2(p_, n, s, &units, n, &info);
    s[units] = 0;
    // Moves by the declared count, not by the units produced, so the next field is read from its
    // own place.
    p_ += n;
    left_ -= n;
    if (units == 0) {  // empty text, or one that begins with a zero byte
      MMS_MemMgr_Deallocate(s);
      return nullptr;
    }
    return s;
  }
  void Time(MM_S_TIME_STAMP* t, bool withType) {
    u32 type = 0;
    if (withType) type = Byte();
    const u32 s = Dword();
    if (st_ != V3_ENoError) return;
    TIM_ConvertTimeStamp(t, s);
    t->type = static_cast<Q7_E_TIMESTAMP_VAR>(type);
  }

 private:
  bool Need(MDword n) {
    if (st_ == V3_ENoError && left_ < n) st_ = V3_EHeaderIncomplete;
    return st_ == V3_ENoError;
  }
  const MByte* p_;
  MDword left_;
  V3_ESTATUS st_ = V3_ENoError;
};

}  // namespace

MDword _MM_GetExportHeaderSize(const MM_S_MESSAGE_HEADER* apHdr) {
  DeviceDebugAssert(IsMMS(apHdr->type) ? 1 : 0, __FILE__, __LINE__);
  // A short message uses the sms member of the union, so the mms texts must not be read. It is
  // exported with empty texts, which gives the fixed size.
  if (!IsMMS(apHdr->type)) return EXPORT_FIXED_BYTES;
  const UCS2* t[EXPORT_TEXTS];
  Texts(apHdr->messageTypeHeader.mms, t);
  MDword n = EXPORT_FIXED_BYTES;
  for (const UCS2* s : t) n += Utf8Bytes(s);
  return n;
}

V3_ESTATUS MM_UtilGetExportedMmsHeaderSize(MM_MESSAGE_ID aMessageId, MDword* apSize) {
  MM_LOCK;
  if (apSize == nullptr) return V3_ENullsForbidden;
  const MM_S_MESSAGE_NODE* n = mm_FindNode(aMessageId);
  if (n == nullptr) return V3_EFileNotFound;
  *apSize = _MM_GetExportHeaderSize(&n->header);
  return V3_ENoError;
}

V3_ESTATUS MM_ExportMessageHeader(MM_MESSAGE_ID aMessageId, MByte* apData, MDword* apSize) {
  MM_LOCK;
  if (apData == nullptr || apSize == nullptr) return V3_ENullsForbidden;
  const MM_S_MESSAGE_NODE* n = mm_FindNode(aMessageId);
  if (n == nullptr) return V3_EFileNotFound;
  const MM_S_MESSAGE_HEADER& h = n->header;
  const MDword size = _MM_GetExportHeaderSize(&h);
  // *apSize is just the capacity and is not updated; MM_UtilGetExportedMmsHeaderSize tells the
  // length. The writer below gets the exact size, not the capacity, so a miscount shows even in a
  // large buffer.
  if (*apSize < size) return V3_ENotEnoughSpaceForMMS;
  MM_S_MMS_MSG_HDR none{};
  const MM_S_MMS_MSG_HDR& m = IsMMS(h.type) ? h.messageTypeHeader.mms : none;
  Writer w(apData, size);
  w.Byte(h.type);
  w.Time(h.timestamp, true);
  w.Byte(h.location);
  w.Dword(h.messageFlags);
  w.Byte(h.read);
  w.Byte(h.complete);
  w.Dword(h.userFlag);
  w.Text(m.pMmsTransactionId);
  w.Text(m.pServerMessageId);
  w.Byte(m.mmsClass);
  w.Dword(m.version);
  w.Byte(m.deliveryReport);
  w.Byte(m.readReport);
  w.Dword(m.size);
  w.Time(m.expiryTime, true);
  w.Byte(m.priority);
  w.Text(m.pFrom);
  w.Text(m.pToList);
  w.Text(m.pCcList);
  w.Text(m.pBccList);
  w.Text(m.pSubject);
  w.Text(m.pUrl);
  w.Byte(m.retrieved);
  w.Byte(m.pendingAck);
  w.Byte(m.retrievalType);
  w.Time(m.downloadDate, true);
  w.Time(m.wap209DownloadDate, true);
  w.Text(m.pReplyChargingID);
  w.Byte(m.rplyCharValue);
  w.Time(m.rplyCharDeadline, true);
  w.Dword(m.rplyCharSize);
  w.Dword(0);  // applicationId
  return w.ok() ? V3_ENoError : V3_EOutOfMemory;
}

V3_ESTATUS mm_ParseExportRecord(const MByte* apData, MDword aSize, MM_S_MESSAGE_HEADER** appHdr) {
  *appHdr = nullptr;
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  if (h == nullptr) return V3_EOutOfMemory;
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  // Read as a multimedia header; the type is checked at the end.
  h->type = EMtMms;
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  Reader r(apData, aSize);
  const u32 type = r.Byte();
  r.Time(&h->timestamp, true);
  h->location = static_cast<MM_E_MESSAGE_LOCATION>(r.Byte());
  h->messageFlags = r.Dword();
  h->read = static_cast<MBool>(r.Byte());
  h->complete = static_cast<MBool>(r.Byte());
  h->userFlag = r.Dword();
  m.pMmsTransactionId = r.Text();
  m.pServerMessageId = r.Text();
  m.mmsClass = static_cast<u8>(r.Byte());
  m.version = static_cast<u16>(r.Dword());
  m.deliveryReport = static_cast<MBool>(r.Byte());
  m.readReport = static_cast<MBool>(r.Byte());
  m.size = r.Dword();
  r.Time(&m.expiryTime, true);
  m.priority = static_cast<u8>(r.Byte());
  m.pFrom = r.Text();
  m.pToList = r.Text();
  m.pCcList = r.Text();
  m.pBccList = r.Text();
  m.pSubject = r.Text();
  m.pUrl = r.Text();
  m.retrieved = static_cast<MBool>(r.Byte());
  m.pendingAck = static_cast<MBool>(r.Byte());
  m.retrievalType = static_cast<u8>(r.Byte());
  r.Time(&m.downloadDate, true);
  r.Time(&m.wap209DownloadDate, true);
  m.pReplyChargingID = r.Text();
  m.rplyCharValue = static_cast<u8>(r.Byte());
  r.Time(&m.rplyCharDeadline, true);
  m.rplyCharSize = r.Dword();
  // The exporter writes an integer 0 here, which reads as a text count of 0. A record that does
  // carry a text is accepted and the text dropped.
  UCS2* app = r.Text();
  MMS_MemMgr_Deallocate(app);
  V3_ESTATUS st = r.status();
  if (st == V3_ENoError && !IsMMS(type)) st = V3_EInvalidArgument;
  if (st != V3_ENoError) {
    // h->type is still EMtMms here, even when the record holds another type, so the texts read so
    // far are released as those of a multimedia header.
    MM_FreeMessageHeader(h);
    return st;
  }
  h->type = static_cast<MESSAGE_TYPE>(type);
  *appHdr = h;
  return V3_ENoError;
}

V3_ESTATUS MM_ImportMessageHeaderAsync(MSafeData* apData, EVT_HANDLE aevtHandle) {
  MM_LOCK;
  if (apData == nullptr) return V3_ENullsForbidden;
  // A null handle is noted, not returned at once, so that apData is released on each path past the
  // null check. The release can follow the parsing directly because the parsed texts are copies.
  V3_ESTATUS r = aevtHandle == nullptr ? V3_ENullsForbidden : V3_ENoError;
  MM_S_MESSAGE_HEADER* h = nullptr;
  if (r == V3_ENoError)
    r = apData->pData != nullptr ? mm_ParseExportRecord(apData->pData, apData->size, &h) : V3_EHeaderIncomplete;
  if (apData->memHeader.freeFunc != nullptr) {
    apData->memHeader.freeFunc(apData);
  } else {
    MMS_MemMgr_Deallocate(apData->pData);
    MMS_MemMgr_Deallocate(apData);
  }
  if (r != V3_ENoError) return r;
  return MM_CreateMessageEntryAsync(aevtHandle, h);
}
