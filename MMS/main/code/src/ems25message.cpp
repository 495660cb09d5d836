// Records of the message screens: the envelope handed to the editor, drafts
// and sent messages stored by segment, the detail line of a vCard or
// vCalendar.
#include "ems0int.h"
#include "emsedit.h"

// An envelope is two blocks: the record and a number buffer whose address sits in
// word[ENV_NUMBER]. Either both exist or neither does, and the clearing makes the number start as
// an empty string.
Envelope* Envelope_New() {
  auto* e = static_cast<Envelope*>(MemMgr_Allocate(sizeof(Envelope)));
  auto* number = static_cast<UCS2*>(MemMgr_Allocate(ENVELOPE_NUMBER_BYTES));
  if (e == nullptr || number == nullptr) {
    MemMgr_Deallocate(e);
    MemMgr_Deallocate(number);
    return nullptr;
  }
  MEM_SET(e, 0, sizeof *e);
  MEM_SET(number, 0, ENVELOPE_NUMBER_BYTES);
  e->word[ENV_NUMBER] = reinterpret_cast<uintptr_t>(number);
  return e;
}

Envelope* Envelope_Copy(const Envelope* from) {
  if (from == nullptr) return nullptr;
  Envelope* e = Envelope_New();
  if (e == nullptr) return nullptr;
  // The new buffer's address is saved because the copy below overwrites it with the source's.
  // Without putting it back, both envelopes would free the same buffer. The other words are copied
  // as they are, so pointers in them are shared.
  UCS2* number = Envelope_Number(e);
  MEM_CPY(e, from, sizeof *e);
  e->word[ENV_NUMBER] = reinterpret_cast<uintptr_t>(number);
  if (const UCS2* n = Envelope_Number(from)) MEM_CPY(number, n, ENVELOPE_NUMBER_BYTES);
  number[ENVELOPE_NUMBER_BYTES / 2 - 1] = 0;
  return e;
}

// Frees the record and its number only; whatever the other words point to is left to its owner.
void Envelope_Delete(Envelope* e) {
  if (e == nullptr) return;
  MemMgr_Deallocate(Envelope_Number(e));
  MemMgr_Deallocate(e);
}

UCS2* Envelope_Number(const Envelope* e) { return reinterpret_cast<UCS2*>(e->word[ENV_NUMBER]); }

u16 NumSMS(const SMS_PACKET_LIST* chain) {
  u16 n = 0;
  for (; chain != nullptr; chain = chain->next) n++;
  return n;
}

// Stores each segment as a file of its own, numbered from 1 in chain order. All of them share one
// new reference and the same total, which ties them together as one message.
ESTATUS StoreMessage(const SMS_PACKET_LIST* chain, MByte mailbox) {
  const u16 n = NumSMS(chain);
  if (n == 0) return ENotSupported;
  if (n > EMS_MAX_SEGMENTS) return EBadArgument;
  FileInfo info{};
  info.Type = FS_TYPE_SMS;
  info.Kind = n == 1 ? FS_KIND_SINGLE : FS_KIND_SEGMENT;
  info.Reference = FS_NewMessageReference();
  info.Total = (MByte)n;
  info.Size = SMS_PACKET_SIZE;
  info.Mailbox = mailbox;
  MByte bytes[SMS_PACKET_SIZE];
  MByte seq = 1;
  for (const SMS_PACKET_LIST* p = chain; p != nullptr; p = p->next, seq++) {
    SMS_PACKET_Encode(&p->SmsPacket, bytes);
    info.Sequence = seq;
    info.pData = bytes;
    const ESTATUS r = FS_StoreFile(&info);
    if (r != ENoError) {
      // No half-stored message: the parts already stored go again.
      if (seq > 1) {
        FileInfo all = info;
        all.Match = 1;
        (void)FS_DeleteAllSMSParts(&all);
      }
      return r == ENotEnoughSpace ? ENotEnoughSpaceForSMS : r;
    }
  }
  return ENoError;
}

// Returns the text after the first ':' on the line where the key is first found. With the key
// "SUMMARY;", the data "SUMMARY;X:Lunch\r\n" gives "Lunch". A line without a colon ends the search
// with null, while an empty value gives an empty string. The caller frees the result.
UCS2* FindAndCopyDataLine(const MByte* data, u32 n, const char* key) {
  if (data == nullptr || key == nullptr) return nullptr;
  u32 k = 0;
  while (key[k] != 0) k++;
  for (u32 at = 0; k != 0 && at + k <= n; at++) {
    // MEM_CMP is used here as a count of equal bytes, so a match is k, not zero.
    if (MEM_CMP(data + at, key, k) != k) continue;
    u32 from = at + k;
    while (from < n && data[from] != ':' && data[from] != '\n') from++;
    if (from >= n || data[from] != ':') return nullptr;
    from++;
    u32 end = from;
    while (end < n && data[end] != '\n') end++;
    if (end > from && data[end - 1] == '\r') end--;
    auto* out = static_cast<UCS2*>(MemMgr_Allocate((end - from + 1) * 2u));
    if (out == nullptr) return nullptr;
    // Each byte becomes one UCS2 unit; no character set is decoded.
    for (u32 i = from; i < end; i++) out[i - from] = data[i];
    out[end - from] = 0;
    return out;
  }
  return nullptr;
}

UCS2* GetVCardDetails(const MByte* data, u32 n) { return FindAndCopyDataLine(data, n, "PREF;"); }
UCS2* GetVCalDetails(const MByte* data, u32 n) { return FindAndCopyDataLine(data, n, "SUMMARY;"); }
