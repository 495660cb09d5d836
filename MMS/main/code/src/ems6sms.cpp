// SMS-SUBMIT and SMS-DELIVER TPDUs to and from the packet record, and the
// storing of a received segment. Received bytes are checked before use.
#include "ems0int.h"

namespace {

// Only bits 2 and 3 decide, so 0x10 counts as seven-bit while 0x19, the value InitialiseSMS_PACKET
// sets, does not.
bool IsSevenBit(MByte dcs) { return (dcs & 0x0C) == 0; }

u32 UserDataBytes(const TPDU& t) {
  // For seven-bit text the length counts septets and already includes any header and its fill
  // bits, hence the 0 header bytes: 160 septets give 140 bytes. Other codings count bytes
  // directly.
  return IsSevenBit(t.iDCS) ? NumBytesForNumSeptets(t.iUserDataLength, 0) : t.iUserDataLength;
}

u32 ValidityBytes(MByte first) {
  switch ((first >> TP_VPF_SHIFT) & 3) {
    case TP_VPF_RELATIVE:
      return 1;
    case TP_VPF_ENHANCED:
    case TP_VPF_ABSOLUTE:
      return 7;
    default:
      return 0;
  }
}

// Reads from a byte range; every read checks that the bytes are there.
struct Reader {
  // Both fields move together: left is the number of bytes still readable from at.
  const MByte* at;
  u32 left;
  bool Take(MByte* out) {
    if (left == 0) return false;
    *out = *at++;
    left--;
    return true;
  }
  // All or nothing: when n is too large, neither the output nor the position changes.
  bool Copy(MByte* out, u32 n) {
    if (n > left) return false;
    MEM_CPY(out, at, n);
    at += n;
    left -= n;
    return true;
  }
};

}  // namespace

void InitialiseSMS_PACKET(SMS_PACKET* p) {
  MEM_SET(p, 0, sizeof *p);
  // Address types need bit 7 set, as GetSMSInfo refuses an originating type below 0x80.
  p->SCAddr.iAddressType = 0x81;
  p->TPDUData.iHeaderByte1 = TP_MTI_SUBMIT;
  p->TPDUData.iOrigAddrType = 0x81;
  p->TPDUData.iDCS = 0x19;
}

void FreeSMS_PACKET_LIST(SMS_PACKET_LIST* list) {
  while (list != nullptr) {
    // The link is read before its node is freed.
    SMS_PACKET_LIST* next = list->next;
    MemMgr_Deallocate(list);
    list = next;
  }
}

// Writes a fixed layout field by field, so struct padding never reaches the output. Address and
// text arrays go in whole, whatever their length fields say. SMS_PACKET_Decode must read the same
// order.
void SMS_PACKET_Encode(const SMS_PACKET* p, MByte out[SMS_PACKET_SIZE]) {
  const SERVICE_CENTER_ADDRESS& a = p->SCAddr;
  const TPDU& t = p->TPDUData;
  MByte* o = out;
  *o++ = a.iAddressLen;
  *o++ = a.iAddressType;
  MEM_CPY(o, a.iAddress, SMS_ADDR_BYTES);
  o += SMS_ADDR_BYTES;
  *o++ = t.iHeaderByte1;
  *o++ = t.iMessRef;
  *o++ = t.iOrigAddrLen;
  *o++ = t.iOrigAddrType;
  MEM_CPY(o, t.iOrigAddr, SMS_ADDR_BYTES);
  o += SMS_ADDR_BYTES;
  *o++ = t.iPID;
  *o++ = t.iDCS;
  MEM_CPY(o, t.iSCTimeStamp, SMS_SCTS);
  o += SMS_SCTS;
  *o++ = t.iUserDataLength;
  MEM_CPY(o, t.iUserData, SMS_USER_DATA);
}

// Mirror of SMS_PACKET_Encode. Length fields are copied as they stand; SmsToBytestream tests them
// again before using them as sizes.
void SMS_PACKET_Decode(const MByte in[SMS_PACKET_SIZE], SMS_PACKET* p) {
  SERVICE_CENTER_ADDRESS& a = p->SCAddr;
  TPDU& t = p->TPDUData;
  const MByte* i = in;
  a.iAddressLen = *i++;
  a.iAddressType = *i++;
  MEM_CPY(a.iAddress, i, SMS_ADDR_BYTES);
  i += SMS_ADDR_BYTES;
  t.iHeaderByte1 = *i++;
  t.iMessRef = *i++;
  t.iOrigAddrLen = *i++;
  t.iOrigAddrType = *i++;
  MEM_CPY(t.iOrigAddr, i, SMS_ADDR_BYTES);
  i += SMS_ADDR_BYTES;
  t.iPID = *i++;
  t.iDCS = *i++;
  MEM_CPY(t.iSCTimeStamp, i, SMS_SCTS);
  i += SMS_SCTS;
  t.iUserDataLength = *i++;
  MEM_CPY(t.iUserData, i, SMS_USER_DATA);
}

// On success the caller owns the buffer in *out; on failure *out stays null and *length is not
// written.
ESTATUS SmsToBytestream(const SMS_PACKET* p, MBool withSCA, MByte** out, MByte* length) {
  *out = nullptr;
  const SERVICE_CENTER_ADDRESS& a = p->SCAddr;
  const TPDU& t = p->TPDUData;
  // The service centre length counts bytes including the type byte, whereas the other address
  // length counts digits.
  if (withSCA && a.iAddressLen > SMS_ADDR_BYTES) return EBadPDU;
  // Two digits share a byte and an odd one takes a whole byte: 11 digits need 6.
  u32 addrBytes = (t.iOrigAddrLen + 1u) / 2;
  u32 udBytes = UserDataBytes(t);
  if (addrBytes > SMS_ADDR_BYTES || udBytes > SMS_USER_DATA) return EBadPDU;
  bool submit = t.iHeaderByte1 & 1;
  // The two PDU kinds differ here: a submit has a validity period of 0, 1 or 7 bytes, a deliver
  // its time stamp.
  u32 middle = submit ? ValidityBytes(t.iHeaderByte1) : SMS_SCTS;
  // A submit without service centre or validity, with 11 digits and 10 septets, takes 1 + 1 + 0 +
  // 2 + 6 + 3 + 9 = 22 bytes. Every write below must be counted here.
  u32 n = (withSCA ? 1u + a.iAddressLen : 0u) + 1 + (submit ? 1 : 0) + middle + 2 + addrBytes + 3 + udBytes;
  MByte* b = static_cast<MByte*>(MemMgr_Allocate(n));
  if (b == nullptr) return EOutOfMemory;
  MByte* o = b;
  if (withSCA) {
    *o++ = a.iAddressLen;
    // An empty address is its zero length byte alone; going on would make the length minus one
    // wrap around.
    if (a.iAddressLen != 0) {
      *o++ = a.iAddressType;
      MEM_CPY(o, a.iAddress, a.iAddressLen - 1u);
      o += a.iAddressLen - 1u;
    }
  }
  *o++ = t.iHeaderByte1;
  if (submit) *o++ = t.iMessRef;
  *o++ = t.iOrigAddrLen;
  *o++ = t.iOrigAddrType;
  MEM_CPY(o, t.iOrigAddr, addrBytes);
  o += addrBytes;
  *o++ = t.iPID;
  *o++ = t.iDCS;
  // The record keeps no validity period, so its bytes go out as zeros to match the format bits in
  // the header.
  if (submit)
    MEM_SET(o, 0, middle);
  else
    MEM_CPY(o, t.iSCTimeStamp, SMS_SCTS);
  o += middle;
  *o++ = t.iUserDataLength;
  MEM_CPY(o, t.iUserData, udBytes);
  *out = b;
  *length = (MByte)n;
  return ENoError;
}

// raw[0] is the optional service centre address, raw[1] the required TPDU. Fields with no source
// bytes keep the caller's values, and a failure may leave p partly filled.
ESTATUS GetSMSInfo(const MByte* const raw[2], const u32 rawLen[2], SMS_PACKET* p) {
  if (raw[0] != nullptr && rawLen[0] != 0 && raw[0][0] != 0) {
    Reader sca{raw[0], rawLen[0]};
    MByte len;
    sca.Take(&len);
    if (len > SMS_ADDR_BYTES) return EBadPDU;
    // len is at least 1 here, so len - 1 cannot wrap.
    if (!sca.Take(&p->SCAddr.iAddressType) || !sca.Copy(p->SCAddr.iAddress, len - 1u)) return EBadPDU;
    p->SCAddr.iAddressLen = len;
  }
  if (raw[1] == nullptr) return EBadPDU;
  Reader r{raw[1], rawLen[1]};
  TPDU& t = p->TPDUData;
  if (!r.Take(&t.iHeaderByte1)) return EBadPDU;
  bool submit = t.iHeaderByte1 & 1;
  if (submit && !r.Take(&t.iMessRef)) return EBadPDU;
  if (!r.Take(&t.iOrigAddrLen) || !r.Take(&t.iOrigAddrType)) return EBadPDU;
  if (t.iOrigAddrType < 0x80) return EBadPDU;
  u32 addrBytes = (t.iOrigAddrLen + 1u) / 2;
  // The size is tested against the array first, since Copy only guards the source.
  if (addrBytes > SMS_ADDR_BYTES || !r.Copy(t.iOrigAddr, addrBytes)) return EBadPDU;
  if (!r.Take(&t.iPID) || !r.Take(&t.iDCS)) return EBadPDU;
  if (submit) {
    // The validity period is stepped over and not kept; the buffer must hold its longest form, 7
    // bytes.
    MByte skipped[SMS_SCTS];
    if (!r.Copy(skipped, ValidityBytes(t.iHeaderByte1))) return EBadPDU;
  } else if (!r.Copy(t.iSCTimeStamp, SMS_SCTS)) {
    return EBadPDU;
  }
  if (!r.Take(&t.iUserDataLength)) return EBadPDU;
  u32 udBytes = UserDataBytes(t);
  if (udBytes > SMS_USER_DATA || !r.Copy(t.iUserData, udBytes)) return EBadPDU;
  // The header length byte does not count itself: with 12 user-data bytes, 11 is accepted and 12
  // refused. PDU_ASM_StoreSMSPacket relies on this when it calls GetConcatInfo.
  if ((t.iHeaderByte1 & TP_UDHI) && (udBytes == 0 || t.iUserData[0] + 1u > udBytes)) return EBadPDU;
  return ENoError;
}

ESTATUS BytestreamToSms(const MByte* bytes, u32 length, MBool withSCA, SMS_PACKET* p) {
  if (bytes == nullptr || length == 0) return EBadPDU;
  const MByte* raw[2] = {nullptr, bytes};
  u32 lens[2] = {0, length};
  if (withSCA) {
    // The address length excludes its own byte, so a value of 7 puts the TPDU at offset 8.
    u32 sca = 1u + bytes[0];
    if (sca > length) return EBadPDU;
    raw[0] = bytes;
    lens[0] = sca;
    raw[1] = bytes + sca;
    lens[1] = length - sca;
  }
  return GetSMSInfo(raw, lens, p);
}

void GetConcatInfo(const MByte* elements, MByte udhl, FileInfo* info) {
  // Elements that overrun the header end the walk. If several valid concatenations occur the last
  // one wins, and with none info is left unchanged.
  for (u32 i = 0; i + 2 <= udhl;) {
    MByte iei = elements[i], len = elements[i + 1];
    const MByte* d = elements + i + 2;
    if (i + 2u + len > udhl) break;
    // A reference with part 0, or a part above the total, is no concatenation.
    if (iei == 0x00 && len >= 3 && d[2] != 0 && d[2] <= d[1]) {
      info->Kind = 2;
      info->Reference = d[0];
      info->Total = d[1];
      info->Sequence = d[2];
    } else if (iei == 0x08 && len >= 4 && d[3] != 0 && d[3] <= d[2]) {
      info->Kind = 2;
      info->Reference = (u16)(d[0] << 8 | d[1]);
      info->Total = d[2];
      info->Sequence = d[3];
    }
    i += 2u + len;
  }
}

ESTATUS PDU_ASM_StoreSMSPacket(const MByte* const raw[2], const u32 rawLen[2], MByte box) {
  SMS_PACKET p;
  MEM_SET(&p, 0, sizeof p);
  ESTATUS r = GetSMSInfo(raw, rawLen, &p);
  if (r != ENoError) return r;
  FileInfo info{};
  info.Type = FS_TYPE_SMS;
  info.Kind = 1;
  info.Sequence = 1;
  info.Total = 1;
  if (p.TPDUData.iHeaderByte1 & TP_UDHI) GetConcatInfo(p.TPDUData.iUserData + 1, p.TPDUData.iUserData[0], &info);
  // GetConcatInfo's Kind of 2 is only a marker, replaced below by the stored kind.
  bool concatenated = info.Kind == 2;
  if (!concatenated) info.Reference = FS_NewMessageReference();
  // The record has one byte for the reference, so 0x1234 is kept as 0x34; info.Reference holds it
  // in full.
  p.TPDUData.iMessRef = (MByte)info.Reference;
  info.Kind = concatenated ? FS_KIND_SEGMENT : FS_KIND_SINGLE;
  MByte bytes[SMS_PACKET_SIZE];
  SMS_PACKET_Encode(&p, bytes);
  info.Size = SMS_PACKET_SIZE;
  // The data pointer refers to a local array and is valid only until this function returns.
  info.pData = bytes;
  info.Mailbox = box;
  r = FS_StoreFile(&info);
  return r == ENotEnoughSpace ? ENotEnoughSpaceForSMS : r;
}

// ---- Header elements and numbers --------------------------------------------
ESTATUS UDHIEICheck(const MByte* elements, MUint udhl) {
  // An empty header passes; a lone trailing byte, an empty element or an overrun fails the whole
  // header.
  for (MUint i = 0; i < udhl;) {
    if (i + 2 > udhl) return EBadPDU;
    MByte len = elements[i + 1];
    if (len == 0 || i + 2 + len > udhl) return EBadPDU;
    i += 2u + len;
  }
  return ENoError;
}

// The result points at the element's data, so its length is the byte just before it.
const MByte* FindTagInfo(const MByte* elements, MUint udhl, MByte iei) {
  for (MUint i = 0; i + 2 <= udhl;) {
    MByte len = elements[i + 1];
    if (len == 0 || i + 2 + len > udhl) return nullptr;
    if (elements[i] == iei) return elements + i + 2;
    i += 2u + len;
  }
  return nullptr;
}

// Digit bytes rounded up, plus two: 11 digits give 8.
MUint AddressByteCopyLen(MUint digits) { return digits / 2 + 2 + (digits & 1); }
MByte swapNibbles(MByte b) { return (MByte)(b << 4 | b >> 4); }

ESTATUS GetASCDecItem(const UCS2* chars, MUint n, MUint* value) {
  MUint v = 0;
  for (MUint i = 0; i < n; i++) {
    // The digits before a bad character are still delivered: "12x" yields 12 with
    // EInvalidCharacters. No characters at all yield 0 without error.
    if (!IsADigit(chars[i])) {
      *value = v;
      return EInvalidCharacters;
    }
    v = v * 10 + (chars[i] - '0');
  }
  *value = v;
  return ENoError;
}
