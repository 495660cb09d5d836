// MMS PDU headers: decode time of an m-notification-ind, an m-send-conf and
// an m-retrieve-conf header, whole and in 1-octet parts; encode time of an
// m-send-req with three recipients.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "mmsdevtest.h"
#include "tmwap209.h"

namespace {

typedef std::vector<u8> Bytes;

alignas(16) u8 g_Area[1 << 18];

// Copies the terminating zero too (length + 1), which ends the string inside the PDU.
void Put(Bytes& b, const char* t) { b.insert(b.end(), t, t + std::strlen(t) + 1); }

Bytes Notification() {
  Bytes b = {0x8C, 0x82, 0x98};
  Put(b, "0123456789abcdef");
  b.insert(b.end(), {0x8D, 0x92, 0x89, 0x14, 0x80});
  Put(b, "+4912345/TYPE=PLMN");
  b.insert(b.end(), {0x96, 0x10, 0xEA});
  Put(b, "Holiday photos");
  b.insert(b.end(), {0x8A, 0x80, 0x8E, 0x03, 0x01, 0x86, 0xA0, 0x88, 0x05, 0x81, 0x03, 0x09, 0x3A, 0x80, 0x83});
  Put(b, "http://mmsc.example.com/mms/get/0123456789abcdef");
  return b;
}

Bytes SendConf() {
  Bytes b = {0x8C, 0x81, 0x98};
  Put(b, "0123456789abcdef");
  b.insert(b.end(), {0x8D, 0x92, 0x92, 0x80, 0x8B});
  Put(b, "<20240501123456-0001@mmsc.example.com>");
  return b;
}

Bytes RetrieveConf() {
  Bytes b = {0x8C, 0x84, 0x98};
  Put(b, "0123456789abcdef");
  b.insert(b.end(), {0x8D, 0x92, 0x8B});
  Put(b, "<20240501123456-0001@mmsc.example.com>");
  b.insert(b.end(), {0x85, 0x04, 0x66, 0x5C, 0xB3, 0x80, 0x89, 0x14, 0x80});
  Put(b, "+4912345/TYPE=PLMN");
  b.push_back(0x97);
  Put(b, "+4954321/TYPE=PLMN");
  b.push_back(0x82);
  Put(b, "someone@example.org");
  b.insert(b.end(), {0x96, 0x10, 0xEA});
  Put(b, "Holiday photos");
  b.insert(b.end(), {0x8A, 0x80, 0x8F, 0x81, 0x86, 0x81, 0x84, 0xB3, 0x8A, 0x3C});
  return b;
}

// Decodes the PDU in parts of vp_Part octets (0: whole).
void Decode(benchmark::State& state, const Bytes& pdu, size_t vp_Part) {
  // The memory manager gets its area before the header is created, and each run starts again from
  // the whole area.
  mmsdevtest::Reset();
  MMS_MemMgr_Initialise(g_Area, sizeof g_Area);
  TM_S_WAP209_HEADER* h = WAP209HeaderCreate();
  TM_S_DECODER dec{};
  dec.psWap209Hdr = h;
  WAP_S_209DECODESTATUSINFO st{};
  // The parts point into this writable copy, which must stay unchanged in size while they are in
  // use; the caller's PDU is const.
  Bytes copy = pdu;
  // Part size 0 would never advance the loop, so it is turned into the full length: one part. With
  // 1, each octet becomes its own part.
  const size_t step = vp_Part == 0 ? copy.size() : vp_Part;
  for (auto _ : state) {
    // The header and decoder status carry progress from part to part, so both are reset before
    // each PDU; otherwise an iteration would start from the end state of the one before.
    WAP209HeaderClear(h);
    WAP209DecoderInit(&st);
    V3_ESTATUS r = V3_ENoError;
    dec.pBeginData = nullptr;
    // Stops at the end of the octets or as soon as the decoder sets pBeginData, which is why that
    // pointer is set to null first.
    for (size_t at = 0; at < copy.size() && dec.pBeginData == nullptr; at += step) {
      MM_S_MESSAGE_PART_DATA p{static_cast<u32>(std::min(step, copy.size() - at)), 0, copy.data() + at};
      r = WAP209DecodePdu(&p, &dec, &st);
    }
    // r holds the result of the last part fed, since each call overwrites it; bHdrComplete must
    // also be set for the PDU to count as decoded.
    if (r != V3_ENoError || !dec.bHdrComplete) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(h);
  }
  state.counters["octets"] = static_cast<double>(pdu.size());
  WAP209HeaderDestroy(h);
}

void BM_DecodeNotification(benchmark::State& s) { Decode(s, Notification(), s.range(0)); }
void BM_DecodeSendConf(benchmark::State& s) { Decode(s, SendConf(), s.range(0)); }
void BM_DecodeRetrieveConf(benchmark::State& s) { Decode(s, RetrieveConf(), s.range(0)); }
// The argument is the part size handed to Decode: 0 for the whole PDU, 1 for single octets.
BENCHMARK(BM_DecodeNotification)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeSendConf)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeRetrieveConf)->Arg(0)->Arg(1);

UCS2* Ucs2(const char* t) { return GetUcs2String(t); }

void BM_EncodeSendReq(benchmark::State& state) {
  mmsdevtest::Reset();
  MMS_MemMgr_Initialise(g_Area, sizeof g_Area);
  TM_S_WAP209_HEADER* h = WAP209HeaderCreate();
  TM_S_HDRLIST& l = *h->pHdrLst;
  // The header is filled once, outside the timed loop, so only the encoding is measured. Fields
  // not set here stay as WAP209HeaderCreate left them.
  h->msgtypeStruct = {MTrue, WAP209_MESSAGE_TYPE, ESendReq};
  h->tranIdStruct = {MTrue, WAP209_TRANSACTION_ID, Ucs2("0123456789abcdef")};
  h->verStruct = {MTrue, WAP209_MMS_VERSION, 0x12};
  // The three recipients are given as one comma-separated string.
  l.toLstStruct = {MTrue, WAP209_TO, Ucs2("+4912345,someone@example.org,+4954321")};
  l.subjectStruct = {MTrue, WAP209_SUBJECT, Ucs2("Holiday photos")};
  l.msgClassStruct = {MTrue, WAP209_MESSAGE_CLASS, V3_EPersonal};
  l.dlvryRprtStruct = {MTrue, WAP209_DELIVERY_REPORT, 0x81};
  // The members follow the order type, year, month, day, hour, so this is a relative expiry of
  // seven days.
  l.expiryStruct = {MTrue, WAP209_EXPIRY, {ETimestampRelative, 0, 0, 7, 0, 0, 0}};
  for (auto _ : state) {
    MM_S_MESSAGE_PART_DATA out{};
    if (WAP209EncodePdu(h, &out) != V3_ENoError) state.SkipWithError("not encoded");
    benchmark::DoNotOptimize(out.pData);
    // Each encoding hands back its own buffer. Without this release the 256 KB area would fill up
    // over the iterations.
    MMS_MemMgr_Deallocate(out.pData);
  }
  WAP209HeaderDestroy(h);
}
BENCHMARK(BM_EncodeSendReq);

}  // namespace

BENCHMARK_MAIN();
