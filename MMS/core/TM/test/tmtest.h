// Helpers of the PDU header coder's tests and fuzz targets: a header as text, a PDU fed to the
// decoder in parts (each part in a buffer of its own size, so that a read
// past it is caught), and header records for the encoder.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "mmsdevtest.h"
#include "tmwap209.h"

namespace tmtest {

typedef std::vector<u8> Bytes;

using mmsdevtest::Utf8;

// Gives, for example, "abs 2006-04-01 12:30:00". A type that is neither relative nor absolute is
// shown as "null", still followed by its fields.
inline std::string Stamp(const MM_S_TIME_STAMP& t) {
  char b[64];
  std::snprintf(b, sizeof b, "%s %04u-%02u-%02u %02u:%02u:%02u",
                t.type == ETimestampRelative ? "rel" : t.type == ETimestampAbsolute ? "abs" : "null", t.year,
                t.month, t.day, t.hour, t.min, t.sec);
  return b;
}

// Every present slot, one line each, in the record's order.
inline std::string Describe(const TM_S_WAP209_HEADER& h) {
  std::string s;
  // The lambdas skip a slot whose present flag is not set, so a leftover value in an absent slot
  // never shows up in a comparison.
  auto oct = [&](const char* n, const WAP209_S_OCTET_SLOT& o) {
    if (o.bPres) s += std::string(n) + "=" + std::to_string(o.value) + "\n";
  };
  auto str = [&](const char* n, const WAP209_S_STRING_SLOT& o) {
    // A field that is present without a value is written differently from one with an empty
    // string, because a decoder can produce both.
    if (o.bPres) s += std::string(n) + (o.pValue != nullptr ? "=" + Utf8(o.pValue) : std::string(" (no value)")) + "\n";
  };
  auto dw = [&](const char* n, const WAP209_S_DWORD_SLOT& o) {
    if (o.bPres) s += std::string(n) + "=" + std::to_string(o.value) + "\n";
  };
  auto ts = [&](const char* n, const WAP209_S_TIMESTAMP_SLOT& o) {
    if (o.bPres) s += std::string(n) + "=" + Stamp(o.value) + "\n";
  };
  oct("type", h.msgtypeStruct);
  oct("version", h.verStruct);
  oct("status", h.statusStruct);
  oct("report-allowed", h.rprtAllwdStruct);
  oct("response-status", h.rspStatStruct);
  str("transaction-id", h.tranIdStruct);
  str("message-id", h.svrMsgIdStruct);
  str("response-text", h.rspTxtStruct);
  // The record must have its header list; WAP209HeaderCreate supplies one for the decoder.
  const TM_S_HDRLIST& l = *h.pHdrLst;
  oct("class", l.msgClassStruct);
  oct("priority", l.priorityStruct);
  oct("sender-visibility", l.sndrVisbltyStruct);
  oct("delivery-report", l.dlvryRprtStruct);
  oct("read-reply", l.rdRpyStruct);
  dw("date", l.dateStruct);
  ts("expiry", l.expiryStruct);
  ts("delivery-time", l.dlvryTmStruct);
  dw("size", l.msgSzStruct);
  str("from", l.frmLstStruct);
  str("subject", l.subjectStruct);
  str("to", l.toLstStruct);
  str("cc", l.ccLstStruct);
  str("bcc", l.bccLstStruct);
  str("content-type", l.cntTypeStruct);
  str("content-location", l.cntLocStruct);
  oct("retrieve-status", l.retrieveStatusStruct);
  str("retrieve-text", l.retrieveTextStruct);
  oct("read-status", l.readStatusStruct);
  oct("reply-charging", l.replyChargingStruct);
  ts("reply-charging-deadline", l.replyChargingDeadlineStruct);
  str("reply-charging-id", l.replyChargingIdStruct);
  dw("reply-charging-size", l.replyChargingSizeStruct);
  // The lists have no present flag, their count decides. The sequence number is printed too, since
  // it ties a sender to its date.
  for (MDword i = 0; i < l.previouslySentByStruct.dwEntryCount; ++i)
    s += "previously-sent-by=" + std::to_string(l.previouslySentByStruct.pEntries[i].dwSequenceNumber) + " " +
         Utf8(l.previouslySentByStruct.pEntries[i].pValue) + "\n";
  for (MDword i = 0; i < l.previouslySentDateStruct.dwEntryCount; ++i)
    s += "previously-sent-date=" + std::to_string(l.previouslySentDateStruct.pEntries[i].dwSequenceNumber) + " " +
         Stamp(l.previouslySentDateStruct.pEntries[i].value) + "\n";
  return s;
}

// Result of one decoding run, with the header already turned into text so that nothing of the
// engine's memory outlives the call.
struct Decoded {
  V3_ESTATUS status = V3_ENoError;  // of the last part
  std::vector<V3_ESTATUS> statuses;
  bool complete = false;
  // Stays at -1 when no part reached the start of the body.
  long begin = -1;  // offset of pBeginData in the whole PDU
  std::string header;
};

// Feeds the PDU in parts that end at the given offsets (and at its end)
// until Content-Type ends the header or a status other than V3_ENoError,
// V3_EEndOfBuffer or, before the last part, V3_EWAPMandatoryIeMissing.
inline Decoded Decode(const Bytes& pdu, const std::vector<size_t>& cuts = {}) {
  Decoded out;
  TM_S_WAP209_HEADER* h = WAP209HeaderCreate();
  if (h == nullptr) {
    out.status = V3_EOutOfMemory;
    return out;
  }
  TM_S_DECODER dec{};
  dec.psWap209Hdr = h;
  // One status record serves all parts: it carries an element cut by a part's end over to the next
  // call, so it must not be set up again inside the loop.
  WAP_S_209DECODESTATUSINFO st{};
  WAP209DecoderInit(&st);
  std::vector<size_t> ends = cuts;
  // The end of the PDU is the last cut. With 10 octets and a cut at 3 the parts are 0 to 2 and 3
  // to 9. Cuts must rise and stay within the PDU, because to - from is unsigned.
  ends.push_back(pdu.size());
  size_t from = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    const size_t to = ends[k];
    std::unique_ptr<u8[]> part(new u8[to - from + 1]);
    if (to > from) std::memcpy(part.get(), pdu.data() + from, to - from);
    // Two equal cuts give an empty part, passed as size 0 with a null pointer.
    MM_S_MESSAGE_PART_DATA p{static_cast<u32>(to - from), 0, to > from ? part.get() : nullptr};
    // Cleared for each part, so a pointer found after the call belongs to the current buffer.
    dec.pBeginData = nullptr;
    out.status = WAP209DecodePdu(&p, &dec, &st);
    out.statuses.push_back(out.status);
    // Turns a pointer into this part into an offset in the whole PDU: 4 octets into a part that
    // begins at 10 gives 14. It has to happen here, as the buffer is freed at the end of the
    // round.
    if (dec.pBeginData != nullptr) out.begin = static_cast<long>(from + (dec.pBeginData - part.get()));
    out.complete = dec.bHdrComplete;
    const bool last = k + 1 == ends.size();
    if (dec.pBeginData != nullptr) break;  // the header ended
    if (out.status != V3_ENoError && out.status != V3_EEndOfBuffer &&
        !(out.status == V3_EWAPMandatoryIeMissing && !last))
      break;
    from = to;
  }
  // The text is made before the header is destroyed.
  out.header = Describe(*h);
  WAP209HeaderDestroy(h);
  // An element still incomplete when decoding stopped is held by the status record, not by the
  // header, so it is freed separately.
  MMS_MemMgr_Deallocate(st.pIEData);
  return out;
}

// Octets as hex, 16 to a line, for readable differences.
inline std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(t, sizeof t, "%02x", b[i]);
    s += t;
    // Index 15, 31 and so on end a line; the other octets are followed by a space, the last one
    // included.
    s += i % 16 == 15 ? '\n' : ' ';
  }
  return s;
}

// Cuts for Decode that put each octet in a part of its own. For n = 4 they are 1, 2 and 3, as
// Decode adds the end itself; for 0 or 1 there are none.
inline std::vector<size_t> EveryOctet(size_t n) {
  std::vector<size_t> c;
  for (size_t i = 1; i < n; ++i) c.push_back(i);
  return c;
}

// The text as octets, with the closing 0 of a text field unless zero is false, which allows an
// unterminated one.
inline Bytes Text(const char* s, bool zero = true) {
  Bytes b(s, s + std::strlen(s));
  if (zero) b.push_back(0);
  return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// A UCS-2 copy on the engine heap of a UTF-8 text.
inline UCS2* U(const std::string& s) {
  // Expects well-formed UTF-8 of at most three octets per character, since the continuation octets
  // are read unchecked and one UCS2 unit holds no more. The caller owns the result.
  std::vector<UCS2> u;
  for (size_t i = 0; i < s.size();) {
    const u8 c = static_cast<u8>(s[i]);
    if (c < 0x80) {
      u.push_back(c);
      i += 1;
    } else if (c < 0xE0) {
      // For example 0xC3 0xA9 gives 0x03 << 6 | 0x29 = 0xE9.
      u.push_back(static_cast<UCS2>((c & 0x1F) << 6 | (s[i + 1] & 0x3F)));
      i += 2;
    } else {
      // For example 0xE2 0x82 0xAC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
      u.push_back(static_cast<UCS2>((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F)));
      i += 3;
    }
  }
  u.push_back(0);
  auto* p = static_cast<UCS2*>(MMS_MemMgr_Allocate(static_cast<MDword>(u.size() * sizeof(UCS2))));
  std::memcpy(p, u.data(), u.size() * sizeof(UCS2));
  return p;
}

inline void SetOctet(WAP209_S_OCTET_SLOT& s, MByte code, MOctet v) { s = {MTrue, code, v}; }
// Releases the previous text before the slot is overwritten, so a slot can be set repeatedly. The
// new text lies on the engine heap, where the header's own clean-up expects it.
inline void SetString(WAP209_S_STRING_SLOT& s, MByte code, const std::string& v) {
  MMS_MemMgr_Deallocate(s.pValue);
  s = {MTrue, code, U(v)};
}

// Returns the encoded octets as a copy and frees the encoder's buffer, so the caller has nothing
// to release.
inline Bytes Encode(const TM_S_WAP209_HEADER* h, V3_ESTATUS* apStatus = nullptr) {
  MM_S_MESSAGE_PART_DATA out{};
  const V3_ESTATUS r = WAP209EncodePdu(h, &out);
  if (apStatus != nullptr) *apStatus = r;
  Bytes b;
  // out starts zeroed, so an encoder that produced no buffer gives an empty result; apStatus then
  // tells why.
  if (out.pData != nullptr) b.assign(out.pData, out.pData + out.size);
  MMS_MemMgr_Deallocate(out.pData);
  return b;
}

}  // namespace tmtest
