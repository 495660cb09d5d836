// The index file: record sizes, the writer, the reader with repair, and the
// repair of the list against the body files.
#include <cstring>
#include <initializer_list>

#include "mm0int.h"

namespace {

// Turns the message list into the index file and back. The file is a big-endian count followed by
// records, each a 16-bit length and that many bytes; CalculateNodeSize fixes the length, and the
// write and read functions must name the same fields in the same order. Writer and reader both
// keep a sticky error, so fields are handled without single checks and the result is tested at the
// end. Loading reads leniently, repairs the file if it is damaged and may read again strictly,
// while MM_Recover then matches the list against the body files.
MDword StrBytes(const UCS2* s) { return MMS_GetStringChars(s) * 2; }
// Must agree with Out::Str for a name: "ab" takes 6 bytes with its terminator, an empty name takes
// none.
MDword NameBytes(const UCS2* s) { return s == nullptr || s[0] == 0 ? 0 : (MMS_GetStringChars(s) + 1) * 2; }

// Big-endian writer into a buffer that CalculateNodeSize sized.
class Out {
 public:
  Out(MByte* p, MDword cap) : p_(p), end_(p + cap) {}
  bool ok() const { return ok_; }
  // Bytes written since start, which must be the buffer this writer was given.
  MDword used(const MByte* start) const { return static_cast<MDword>(p_ - start); }
  void U8(u32 v) { Put(&v, 1); }
  void U16(u32 v) { Put(&v, 2); }
  void U32(u32 v) { Put(&v, 4); }
  void Zero(MDword n) {
    if (!Room(n)) return;
    std::memset(p_, 0, n);
    p_ += n;
  }
  // Counted UCS-2, big-endian; with the terminator for a name.
  void Str(const UCS2* s, bool withZero) {
    const MDword chars = MMS_GetStringChars(s);
    const MDword n = (s == nullptr || chars == 0) ? 0 : (chars + (withZero ? 1 : 0)) * 2;
    // The count field has 16 bits: 32767 characters make 65534 bytes and fit, 32768 make 65536 and
    // fail.
    if (n > 0xFFFF) {
      ok_ = false;
      return;
    }
    U16(n);
    // The count is in bytes, the loop in characters. The name "ab" becomes 0006 0061 0062 0000;
    // the last step writes the terminator without reading past the string.
    for (MDword i = 0; i < n / 2; ++i) U16(i < chars ? s[i] : 0);
  }
  void Time(const MM_S_TIME_STAMP& t) {
    // Ten bytes in all, two of them zero filler; the sizes in CalculateNodeSize count on this.
    U8(t.type);
    U8(0);
    U16(t.year);
    U8(t.month);
    U8(t.day);
    U8(t.hour);
    U8(t.min);
    U8(t.sec);
    U8(0);
  }

 private:
  bool Room(MDword n) {
    // Once a write did not fit, all later ones are refused, so no smaller field can slip in after
    // a gap.
    if (!ok_ || static_cast<MDword>(end_ - p_) < n) ok_ = false;
    return ok_;
  }
  void Put(const u32* v, int n) {
    if (!Room(static_cast<MDword>(n))) return;
    // Highest byte first: 0x1234 with n = 2 gives 0x12, then 0x34.
    for (int i = n - 1; i >= 0; --i) *p_++ = static_cast<MByte>(*v >> (8 * i));
  }
  MByte* p_;
  MByte* end_;
  bool ok_ = true;
};

// Big-endian reader that checks every length against the bytes left.
class In {
 public:
  In(const MByte* p, MDword n) : p_(p), end_(p + n) {}
  V3_ESTATUS status() const { return st_; }
  bool ok() const { return st_ == V3_ENoError; }
  u32 U8() { return Get(1); }
  u32 U16() { return Get(2); }
  u32 U32() { return Get(4); }
  MDword Left() const { return static_cast<MDword>(end_ - p_); }
  void Skip(MDword n) {
    if (Need(n)) p_ += n;
  }
  // CopyToAddress: a new zero-terminated string of count + 2 bytes, null
  // for count 0.
  UCS2* Str() {
    const u32 n = U16();
    // A failed read also gives null, so the caller tells it from an empty string by status().
    if (!ok() || n == 0) return nullptr;
    // Two bytes make one character, so an odd count cannot come from the writer.
    if ((n & 1) != 0) {
      st_ = V3_EFSCorrupt;
      return nullptr;
    }
    // Checked before the allocation, so a damaged count cannot ask for more than the record holds.
    if (!Need(n)) return nullptr;
    auto* s = static_cast<UCS2*>(MMS_MemMgr_Allocate(n + 2));
    if (s == nullptr) {
      st_ = V3_EOutOfMemory;
      return nullptr;
    }
    for (u32 i = 0; i < n / 2; ++i) s[i] = static_cast<UCS2>(p_[2 * i] << 8 | p_[2 * i + 1]);
    // A name already ends in a stored zero and gets a second one here; the other strings get their
    // only one.
    s[n / 2] = 0;
    p_ += n;
    return s;
  }
  void Time(MM_S_TIME_STAMP* t) {
    t->type = static_cast<Q7_E_TIMESTAMP_VAR>(U8());
    // Skips the filler byte that Out::Time writes, as does the last read below.
    U8();
    t->year = static_cast<u16>(U16());
    t->month = static_cast<u8>(U8());
    t->day = static_cast<u8>(U8());
    t->hour = static_cast<u8>(U8());
    t->min = static_cast<u8>(U8());
    t->sec = static_cast<u8>(U8());
    U8();
  }
  bool Need(MDword n) {
    // Compares with the bytes left instead of moving the pointer first, so a huge n cannot run
    // past the end.
    if (ok() && Left() < n) st_ = V3_EFSCorrupt;
    return ok();
  }
  void Fail(V3_ESTATUS s) {
    // The first error wins; a later one does not hide a lack of memory behind damage.
    if (ok()) st_ = s;
  }

 private:
  u32 Get(int n) {
    // A failed read gives 0 and does not advance.
    if (!Need(static_cast<MDword>(n))) return 0;
    u32 v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | *p_++;
    return v;
  }
  const MByte* p_;
  const MByte* end_;
  V3_ESTATUS st_ = V3_ENoError;
};

void WriteSMSHeader(Out& o, const MM_S_SMS_MSG_HDR& s) {
  // Same order as ReadSMSHeader. These fields fill 7 bytes plus the address; mm_WriteRecord has
  // zeroed the rest of the record.
  o.U8(s.blUDHPresent);
  o.U8(s.pid);
  o.U8(s.numParts);
  o.U8(s.partNum);
  o.U8(s.encoding);
  o.Str(s.pszAddress, false);
}

void WriteMMSHeader(Out& o, const MM_S_MMS_MSG_HDR& m) {
  o.Str(m.pMmsTransactionId, false);
  o.Str(m.pServerMessageId, false);
  o.U8(m.mmsClass);
  o.U8(m.updateType);
  o.U8(m.retrievalType);
  o.U8(m.sentStatus);
  o.U32(m.size);
  o.U8(m.delivered);
  o.U8(m.setDeferred);
  o.U8(m.setRejected);
  o.U8(m.readRemote);
  o.U8(m.expired);
  o.U8(m.retrieved);
  o.U8(m.pendingAck);
  o.Time(m.expiryTime);
  o.Time(m.currentDate);
  o.U8(m.eReadStatus);
  o.U8(m.rplyCharValue);
  o.U32(m.rplyCharSize);
  o.Time(m.rplyCharDeadline);
  // A null array counts as empty whatever its count says, just as CalculateNodeSize treats it.
  const MDword q = m.previouslySentDate.pEntries != nullptr ? m.previouslySentDate.dwEntryCount : 0;
  const MDword p = m.previouslySentBy.pEntries != nullptr ? m.previouslySentBy.dwEntryCount : 0;
  const MDword d = m.deliveryReports.pEntries != nullptr ? m.deliveryReports.dwEntryCount : 0;
  o.U32(q);
  o.U32(p);
  o.U8(m.priority);
  o.Str(m.pContentType, false);
  o.U16(m.version);
  // Bit 0 is the delivery report and bit 1 the read report, so both together give 3.
  o.U8((m.deliveryReport ? 1u : 0u) | (m.readReport ? 2u : 0u));
  o.Str(m.pFrom, false);
  o.Str(m.pToList, false);
  o.Str(m.pCcList, false);
  o.Str(m.pBccList, false);
  o.Str(m.pSubject, false);
  o.Str(m.pUrl, false);
  o.Time(m.downloadDate);
  o.Time(m.wap209DownloadDate);
  o.U32(d);
  if (d != 0) {
    // The count is repeated in 16 bits only when there are reports. It fits, because the reports
    // are part of a record length of at most 0xFFFF.
    o.U16(d);
    for (MDword i = 0; i < d; ++i) o.U8(m.deliveryReports.pEntries[i]);
  }
  o.U8(m.bProtected);
  o.Str(m.pReplyChargingID, false);
  for (MDword i = 0; i < p; ++i) {
    o.U32(m.previouslySentBy.pEntries[i].dwSequenceNumber);
    o.Str(m.previouslySentBy.pEntries[i].pValue, false);
  }
  // Byte length of the date block, written even when it is 0. Each entry takes 4 + 10 + 2 = 16
  // bytes, so 3 entries give 48.
  o.U16(16 * q);
  for (MDword i = 0; i < q; ++i) {
    o.U32(m.previouslySentDate.pEntries[i].dwSequenceNumber);
    o.Time(m.previouslySentDate.pEntries[i].value);
    o.U16(0);
  }
}

void WriteHeader(Out& o, const MM_S_MESSAGE_NODE& n) {
  const MM_S_MESSAGE_HEADER& h = n.header;
  // The common part takes 35 bytes plus the name, the figure CalculateNodeSize uses for a type
  // that is neither SMS nor MMS.
  o.U32(n.fileHandle);
  o.U32(h.id);
  o.U8(h.type);
  o.U8(h.location);
  o.U32(h.messageFlags);
  o.Time(h.timestamp);
  o.U16(h.reference);
  o.U8(h.read);
  o.U8(h.complete);
  o.U8(h.drmSet);
  o.Str(h.pName, true);
  o.U32(h.userFlag);
  if (IsSMS(h.type))
    WriteSMSHeader(o, h.messageTypeHeader.sms);
  else if (IsMMS(h.type))
    WriteMMSHeader(o, h.messageTypeHeader.mms);
}

void ReadSMSHeader(In& in, MM_S_SMS_MSG_HDR* s) {
  s->blUDHPresent = static_cast<MBool>(in.U8());
  s->pid = static_cast<u8>(in.U8());
  s->numParts = static_cast<u8>(in.U8());
  s->partNum = static_cast<u8>(in.U8());
  s->encoding = static_cast<MM_E_SMS_ENCODING>(in.U8());
  s->pszAddress = in.Str();
}

void ReadMMSHeader(In& in, MM_S_MMS_MSG_HDR* m) {
  // Fields after an error come back as 0 or null, so the header can still be released whatever was
  // reached.
  m->pMmsTransactionId = in.Str();
  m->pServerMessageId = in.Str();
  m->mmsClass = static_cast<u8>(in.U8());
  m->updateType = static_cast<MM_E_UPDATETYPE>(in.U8());
  m->retrievalType = static_cast<u8>(in.U8());
  m->sentStatus = static_cast<MM_E_SENT_STATUS>(in.U8());
  m->size = in.U32();
  m->delivered = static_cast<MBool>(in.U8());
  m->setDeferred = static_cast<MBool>(in.U8());
  m->setRejected = static_cast<MBool>(in.U8());
  m->readRemote = static_cast<MBool>(in.U8());
  m->expired = static_cast<MBool>(in.U8());
  m->retrieved = static_cast<MBool>(in.U8());
  m->pendingAck = static_cast<MBool>(in.U8());
  in.Time(&m->expiryTime);
  in.Time(&m->currentDate);
  m->eReadStatus = static_cast<u8>(in.U8());
  m->rplyCharValue = static_cast<u8>(in.U8());
  m->rplyCharSize = in.U32();
  in.Time(&m->rplyCharDeadline);
  const u32 q = in.U32();
  const u32 p = in.U32();
  m->priority = static_cast<u8>(in.U8());
  m->pContentType = in.Str();
  m->version = static_cast<u16>(in.U16());
  const u32 flags = in.U8();
  m->deliveryReport = (flags & 1) != 0;
  m->readReport = (flags & 2) != 0;
  m->pFrom = in.Str();
  m->pToList = in.Str();
  m->pCcList = in.Str();
  m->pBccList = in.Str();
  m->pSubject = in.Str();
  m->pUrl = in.Str();
  in.Time(&m->downloadDate);
  in.Time(&m->wap209DownloadDate);
  const u32 d = in.U32();
  if (in.ok() && d != 0) {
    // Both counts must agree and the bytes must be there before anything is allocated. Fail keeps
    // an error that is already set.
    if (in.U16() != d || !in.Need(d)) {
      in.Fail(V3_EFSCorrupt);
    } else {
      m->deliveryReports.pEntries = static_cast<MM_E_STATUS*>(MMS_MemMgr_Allocate(d));
      if (m->deliveryReports.pEntries == nullptr) {
        in.Fail(V3_EOutOfMemory);
      } else {
        m->deliveryReports.dwEntryCount = d;
        for (u32 i = 0; i < d; ++i) m->deliveryReports.pEntries[i] = static_cast<u8>(in.U8());
      }
    }
  }
  m->bProtected = static_cast<MBool>(in.U8());
  m->pReplyChargingID = in.Str();
  if (in.ok() && p != 0) {
    // An entry takes at least 6 bytes, a number and an empty string, so 30 bytes left allow 5
    // entries. Dividing avoids the overflow that 6 * p could have.
    if (!in.Need(p) || in.Left() / 6 < p) {
      in.Fail(V3_EFSCorrupt);
    } else {
      // Zeroed, so entries not reached after an error have null strings and can be released.
      m->previouslySentBy.pEntries = static_cast<MM_S_PREV_SENT_BY_ENTRY*>(
          MMS_MemMgr_Callocate(p, sizeof(MM_S_PREV_SENT_BY_ENTRY)));
      if (m->previouslySentBy.pEntries == nullptr) {
        in.Fail(V3_EOutOfMemory);
      } else {
        m->previouslySentBy.dwEntryCount = p;
        for (u32 i = 0; i < p && in.ok(); ++i) {
          m->previouslySentBy.pEntries[i].dwSequenceNumber = in.U32();
          m->previouslySentBy.pEntries[i].pValue = in.Str();
        }
      }
    }
  }
  const u32 qBytes = in.U16();
  // Multiplies in 64 bits: in 32 bits a q of 0x10000000 would wrap to 0 and match an empty block.
  if (in.ok() && (qBytes != 16ull * q || !in.Need(qBytes))) in.Fail(V3_EFSCorrupt);
  if (in.ok() && q != 0) {
    m->previouslySentDate.pEntries = static_cast<MM_S_PREV_SENT_DATE_ENTRY*>(
        MMS_MemMgr_Callocate(q, sizeof(MM_S_PREV_SENT_DATE_ENTRY)));
    if (m->previouslySentDate.pEntries == nullptr) {
      in.Fail(V3_EOutOfMemory);
    } else {
      m->previouslySentDate.dwEntryCount = q;
      for (u32 i = 0; i < q; ++i) {
        m->previouslySentDate.pEntries[i].dwSequenceNumber = in.U32();
        in.Time(&m->previouslySentDate.pEntries[i].value);
        in.U16();
      }
    }
  }
}

// Open, write and close of a whole index; apSkip's record left out.
V3_ESTATUS WriteIndex(const MM_S_MESSAGE_NODE* apSkip, EVT_HANDLE aHandle) {
  MDword vl_Count = 0;
  MDword vl_Size = 4;
  MDword vl_MaxL = 0;
  // The first walk measures. Nothing may change the list before the second walk, which relies on
  // this count and this largest size. Stopping at numMessages bounds the walk.
  for (const MM_S_MESSAGE_NODE* n = mm_message_list.pHead; n != nullptr && vl_Count < mm_message_list.numMessages;
       n = n->pNext) {
    if (n == apSkip) continue;
    const MDword L = CalculateNodeSize(n);
    // The length field has 16 bits; refusing here leaves the index unopened.
    if (L > 0xFFFF) return V3_EInvalidArgument;
    vl_Size += 2 + L;
    if (L > vl_MaxL) vl_MaxL = L;
    ++vl_Count;
  }
  // Taken before the file is opened for overwriting, so lack of memory does not touch the index. A
  // record needs vl_MaxL + 2 bytes, and an empty list still leaves room for the 4-byte count.
  auto* vl_Buf = static_cast<MByte*>(MMS_MemMgr_Allocate(vl_MaxL + 6));
  if (vl_Buf == nullptr) return V3_EOutOfMemory;
  FS_FILE_ID vl_Handle = 0;
  V3_ESTATUS r = NFS_OpenFile(MM_INDEX_FILE_ID, EMlInbox, pMMMasterFilename, OverWrite, &vl_Handle, vl_Size);
  if (r != V3_ENoError) {
    MMS_MemMgr_Deallocate(vl_Buf);
    return r;
  }
  MDword vl_Written = 0;
  {
    Out o(vl_Buf, 4);
    o.U32(vl_Count);
    r = NFS_WriteFile(MM_INDEX_FILE_ID, vl_Buf, 4, &vl_Written);
  }
  MDword vl_Done = 0;
  for (const MM_S_MESSAGE_NODE* n = mm_message_list.pHead;
       r == V3_ENoError && n != nullptr && vl_Done < vl_Count; n = n->pNext) {
    if (n == apSkip) continue;
    const MDword vl_Len = mm_WriteRecord(n, vl_Buf, vl_MaxL + 2);
    // A record whose size grew since the first walk would end up here.
    if (vl_Len == 0) {
      r = V3_EInvalidArgument;
      break;
    }
    r = NFS_WriteFile(MM_INDEX_FILE_ID, vl_Buf, vl_Len, &vl_Written);
    ++vl_Done;
  }
  MMS_MemMgr_Deallocate(vl_Buf);
  if (r != V3_ENoError) {
    // Closes synchronously, so on this path aHandle gets no completion; the caller has only the
    // returned status.
    NFS_CloseFile(MM_INDEX_FILE_ID);
    return r;
  }
  // With a handle the result of the close arrives there later, and the value returned here is only
  // that of the request.
  return aHandle != nullptr ? NFS_CloseFileAsync(aHandle, MM_INDEX_FILE_ID) : NFS_CloseFile(MM_INDEX_FILE_ID);
}

}  // namespace

MDword CalculateNodeSize(const MM_S_MESSAGE_NODE* apNode) {
  const MM_S_MESSAGE_HEADER& h = apNode->header;
  const MDword name = NameBytes(h.pName);
  // Common and SMS fields need 35 + 7 = 42 bytes, so 160 zero bytes end each SMS record. A
  // 5-character address without a name gives 202 + 10 = 212.
  if (IsSMS(h.type)) return 202 + StrBytes(h.messageTypeHeader.sms.pszAddress) + name;
  if (!IsMMS(h.type)) return 35 + name;
  const MM_S_MMS_MSG_HDR& m = h.messageTypeHeader.mms;
  // The fixed fields need 35 + 110 = 145 bytes. Of the 36 left, 2 hold the repeated report count
  // when there are reports; the rest stays zero. A new string field must be added to the sum below
  // as well as to writer and reader.
  MDword n = 181 + name;
  for (const UCS2* s : {m.pContentType, m.pMmsTransactionId, m.pServerMessageId, m.pFrom, m.pToList, m.pCcList,
                        m.pBccList, m.pSubject, m.pUrl, m.pReplyChargingID})
    n += StrBytes(s);
  if (m.previouslySentBy.pEntries != nullptr) {
    // 4 bytes of sequence number and 2 of string count for each entry, the text itself added
    // below.
    n += 6 * m.previouslySentBy.dwEntryCount;
    for (MDword i = 0; i < m.previouslySentBy.dwEntryCount; ++i) n += StrBytes(m.previouslySentBy.pEntries[i].pValue);
  }
  if (m.previouslySentDate.pEntries != nullptr) n += 16 * m.previouslySentDate.dwEntryCount;
  if (m.deliveryReports.pEntries != nullptr) n += m.deliveryReports.dwEntryCount;
  return n;
}

MDword mm_WriteRecord(const MM_S_MESSAGE_NODE* apNode, MByte* apBuf, MDword aCapacity) {
  const MDword L = CalculateNodeSize(apNode);
  if (L > 0xFFFF || aCapacity < L + 2) return 0;
  // Zeroes the whole record, since the fields may end before L and the tail would otherwise carry
  // bytes of an earlier record.
  std::memset(apBuf, 0, L + 2);
  Out o(apBuf, L + 2);
  o.U16(L);
  WriteHeader(o, *apNode);
  // Gives the full length even when the fields end earlier, as the reader steps by L.
  return o.ok() ? L + 2 : 0;
}

// Expects a zeroed node. On an error, strings read so far stay in it, and the caller frees them
// with mm_ReleaseNode. Unread bytes at the end are accepted, as the writer leaves such a tail.
V3_ESTATUS ReadHeader(MM_S_MESSAGE_NODE* apNode, const MByte* apRec, MDword aLen) {
  In in(apRec, aLen);
  MM_S_MESSAGE_HEADER& h = apNode->header;
  apNode->fileHandle = in.U32();
  h.id = in.U32();
  const u32 type = in.U8();
  if (in.ok() && type >= MT_NUM_MESSAGE_TYPES) in.Fail(V3_EFSCorrupt);
  h.type = static_cast<MESSAGE_TYPE>(type);
  h.location = static_cast<MM_E_MESSAGE_LOCATION>(in.U8());
  h.messageFlags = in.U32();
  in.Time(&h.timestamp);
  h.reference = static_cast<u16>(in.U16());
  h.read = static_cast<MBool>(in.U8());
  h.complete = static_cast<MBool>(in.U8());
  h.drmSet = static_cast<u8>(in.U8());
  h.pName = in.Str();
  h.userFlag = in.U32();
  // An empty record has no type part worth reading; ReadPass decides what to do with it.
  if (in.ok() && h.id != MM_EMPTY_RECORD_ID) {
    if (IsSMS(h.type))
      ReadSMSHeader(in, &h.messageTypeHeader.sms);
    else
      ReadMMSHeader(in, &h.messageTypeHeader.mms);
  }
  return in.status();
}

V3_ESTATUS WriteHeaderList() { return WriteIndex(nullptr, nullptr); }

V3_ESTATUS ModifyMessageHeader(MM_S_MESSAGE_NODE* apNode, int aMode, EVT_HANDLE aHandle) {
  if (aMode != MM_MODE_DELETING && apNode->fileHandle != 0 && IsMMS(apNode->header.type)) {
    // Takes the size from the body file before the record is written, so the index and the list
    // agree. If the file cannot be measured, the old size stays.
    MDword vl_Size = 0;
    if (NFS_GetFileSize(apNode->fileHandle, apNode->header.location, nullptr, &vl_Size) == V3_ENoError)
      apNode->header.messageTypeHeader.mms.size = vl_Size;
  }
  // A node being deleted is still linked here and is merely left out of the file; the caller has
  // to unlink it.
  const V3_ESTATUS r = WriteIndex(aMode == MM_MODE_DELETING ? apNode : nullptr, aHandle);
  // Needs the node's id, so the node must not be released before this returns.
  if (r == V3_ENoError) DeviceNotifyMessageChange(apNode->header.id);
  return r;
}

// ---- Reading with repair ---------------------------------------------------------

namespace {

enum Damage { INTACT, FROM_START, PARTLY };

// One reading pass (step 2, or step 5 when strict). Appends to the list.
V3_ESTATUS ReadPass(bool strict, Damage* apDamage) {
  *apDamage = INTACT;
  FS_FILE_ID vl_Handle = 0;
  V3_ESTATUS r = NFS_OpenFile(MM_INDEX_FILE_ID, EMlInbox, pMMMasterFilename, ReadWrite, &vl_Handle, 0);
  if (r != V3_ENoError) {
    *apDamage = FROM_START;
    return r;
  }
  MByte b[4];
  MDword got = 0;
  r = NFS_ReadFile(MM_INDEX_FILE_ID, b, 4, &got);
  if (r != V3_ENoError) {
    NFS_CloseFile(MM_INDEX_FILE_ID);
    *apDamage = FROM_START;
    return r;
  }
  const u32 vl_Count = static_cast<u32>(b[0]) << 24 | static_cast<u32>(b[1]) << 16 | b[2] << 8 | b[3];
  u32 vl_Live = 0;
  bool vl_AnyRead = false;
  // The count covers live records only; empty ones are passed over and do not advance it.
  while (vl_Live < vl_Count) {
    r = NFS_ReadFile(MM_INDEX_FILE_ID, b, 2, &got);
    MM_S_MESSAGE_NODE* n = nullptr;
    if (r == V3_ENoError) {
      n = mm_NewNode();
      if (n == nullptr) {
        // This break skips the damage report, so apDamage can still say INTACT; callers must test
        // for V3_EOutOfMemory first.
        r = V3_EOutOfMemory;
        break;
      }
      const MDword L = static_cast<MDword>(b[0] << 8 | b[1]);
      // Length 0 leaves the node as allocated, with id 0, and it goes through the same test below.
      if (L != 0) {
        auto* rec = static_cast<MByte*>(MMS_MemMgr_Allocate(L));
        if (rec == nullptr) {
          mm_ReleaseNode(n);
          r = V3_EOutOfMemory;
          break;
        }
        r = NFS_ReadFile(MM_INDEX_FILE_ID, rec, L, &got);
        if (r == V3_ENoError) r = ReadHeader(n, rec, L);
        MMS_MemMgr_Deallocate(rec);
        if (r == V3_EOutOfMemory) {
          mm_ReleaseNode(n);
          break;
        }
      }
      if (r == V3_ENoError && n->header.id == MM_EMPTY_RECORD_ID) {
        mm_ReleaseNode(n);
        n = nullptr;
        // The lenient pass skips an empty record, while the strict pass ends there as at damage.
        if (!strict) continue;
        r = V3_EFailNoError;
      }
    }
    if (r != V3_ENoError) {
      // n is null when the length itself could not be read, which mm_ReleaseNode accepts. Nodes
      // appended earlier stay in the list.
      mm_ReleaseNode(n);
      *apDamage = vl_AnyRead ? PARTLY : FROM_START;
      break;
    }
    mm_Append(n);
    ++vl_Live;
    vl_AnyRead = true;
  }
  NFS_CloseFile(MM_INDEX_FILE_ID);
  return r;
}

}  // namespace

// Answers V3_EOutOfMemory when memory stopped the reading (the list then
// holds what was read, and must not be written back), else V3_ENoError once
// the list is what the repair keeps.
V3_ESTATUS ReadMessageHeaderList() {
  // ReadPass only appends, so old nodes would otherwise appear twice.
  MM_EmptyList();
  Damage vl_Damage = INTACT;
  V3_ESTATUS r = ReadPass(false, &vl_Damage);
  if (r == V3_EOutOfMemory) return r;
  if (vl_Damage == INTACT) return V3_ENoError;
  // Records before the damage are worth keeping: on a nonzero answer the list read so far is
  // written as the new index.
  if (vl_Damage == PARTLY && NFS_InitialiseMMMasterFile(MM_INDEX_FILE_ID, EMlInbox) != 0) {
    WriteHeaderList();
    return V3_ENoError;
  }
  if (vl_Damage == FROM_START) NFS_InitialiseMMMasterFile(MM_INDEX_FILE_ID, EMlInbox);
  // Drops what the first pass read, since the strict pass starts again from the first record.
  MM_EmptyList();
  r = ReadPass(true, &vl_Damage);
  if (r == V3_EOutOfMemory) return r;
  // Damage in the second pass is not an error; the list keeps the records read before it.
  return V3_ENoError;
}

MBool MM_Recover() {
  bool vl_Changed = false;
  MM_S_MESSAGE_NODE* n = mm_message_list.pHead;
  while (n != nullptr) {
    // Taken first, because the node may be released below.
    MM_S_MESSAGE_NODE* next = n->pNext;
    MM_S_MESSAGE_HEADER& h = n->header;
    if (IsMMS(h.type) && h.messageTypeHeader.mms.sentStatus == ESsBeingSent) {
      // A message still marked as being sent becomes a failed one, and its flags are rebuilt to
      // match.
      h.messageTypeHeader.mms.sentStatus = ESsSendFailed;
      ConstructMessageFlag(&h);
      vl_Changed = true;
    }
    bool vl_Remove = false;
    if (n->fileHandle != 0) {
      MDword vl_Size = 0;
      if (NFS_GetFileSize(n->fileHandle, h.location, nullptr, &vl_Size) != V3_ENoError) {
        // An inbox entry survives without its body: the handle and cached parts go, and it is
        // marked incomplete and, for MMS, not retrieved. In any other folder the entry is removed.
        if (h.location == EMlInbox) {
          n->fileHandle = 0;
          mm_ReleaseBodyList(n);
          h.complete = MFalse;
          if (IsMMS(h.type)) {
            h.messageTypeHeader.mms.retrieved = MFalse;
            h.messageTypeHeader.mms.readRemote = MFalse;
          }
          ConstructMessageFlag(&h);
          vl_Changed = true;
        } else {
          vl_Remove = true;
        }
      }
    } else if (h.location != EMlInbox) {
      // Handle 0 is normal only in the inbox, where a header may stand without a body.
      vl_Remove = true;
    }
    if (vl_Remove) {
      mm_Unlink(n);
      mm_ReleaseNode(n);
      vl_Changed = true;
    }
    n = next;
  }
  // Also true for an empty list with no change. The index is not written here, so the result has
  // to reach whoever does that.
  return vl_Changed || mm_message_list.numMessages == 0;
}
