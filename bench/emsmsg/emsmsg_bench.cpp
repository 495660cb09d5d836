// EMS messages: parsing and packing of long 7-bit messages and of a
// 10-segment message with pictures, and LZSS expansion.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "emshost.h"
#include "emsui.h"

namespace {

void StartHeap() {
  emshost::Reset();
  MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE);
  // Reset after the heap is laid out anew, so that gHeadTOp keeps no pointers from an earlier run.
  ResetEMSTagOps(&gHeadTOp);
}

// A message in PDU form: text of n characters, no tags.
EMSTagOps* TextMessage(MUint n) {
  EMSTagOps* ops = static_cast<EMSTagOps*>(MemMgr_Allocate(sizeof(EMSTagOps)));
  ResetEMSTagOps(ops);
  ops->VanillaText = static_cast<UCS2*>(MemMgr_Allocate(n * 2 + 2));
  const char* s = "The quick brown fox jumps over the lazy dog; 0123456789 @$_!? ";
  // 62 is the length of s without its terminator. '@', '$' and '_' have other codes in the GSM
  // alphabet, so packing has to convert and not just copy.
  for (MUint i = 0; i < n; i++) ops->VanillaText[i] = (UCS2)s[i % 62];
  // VTextLen takes 16 bits; the largest call, 60 * 153 = 9,180 characters, fits.
  ops->VTextLen = (u16)n;
  return ops;
}

// A message in editor form: text runs, bold runs and 32 x 32 pictures.
EMSTagOps* PictureMessage() {
  EMSTagOps* ops = static_cast<EMSTagOps*>(MemMgr_Allocate(sizeof(EMSTagOps)));
  ResetEMSTagOps(ops);
  ops->boEditorFormat = 1;
  TInfo* last = nullptr;
  // Appends behind the tag added before; the null in last makes the first tag the head of the
  // list.
  auto add = [&](TInfo* t) {
    TagManager_InsertTagIntoList(ops, last, t);
    last = t;
  };
  UCS2 text[60];
  for (int i = 0; i < 60; i++) text[i] = (UCS2)('a' + i % 26);
  for (int k = 0; k < 5; k++) {
    add(TagManager_CreateFormattedTextTag(text, 60, 3));
    // 0x13 is the 3 of the plain run plus bit 0x10, which makes this run bold.
    add(TagManager_CreateFormattedTextTag(text, 20, 0x13));
    TInfo* p = CreateTInfo();
    p->BaseType = BT_PICTURE;
    p->u.Anim = ANIM{0, 1, 1, 32, 32, 1, 0, nullptr, 0, 0};
    // 32 x 32 pixels at one bit each are 128 bytes; k in the pattern makes the five pictures
    // differ.
    MByte* d = static_cast<MByte*>(MemMgr_Allocate(128));
    for (int i = 0; i < 128; i++) d[i] = (MByte)(i * 7 + k);
    p->u.Anim.AnimData = d;
    add(p);
  }
  return ops;
}

std::vector<SMS_PACKET> Packed(EMSTagOps* ops) {
  SMS_PACKET_LIST* out = nullptr;
  EMS_Packer(ops, &out, 0);
  std::vector<SMS_PACKET> v;
  for (SMS_PACKET_LIST* l = out; l != nullptr; l = l->next) {
    v.push_back(l->SmsPacket);
    // Keeps just the user-data-header flag. The type bits become 0, the value of a DELIVER, so the
    // segments can be parsed like received ones.
    v.back().TPDUData.iHeaderByte1 &= TP_UDHI;
  }
  FreeSMS_PACKET_LIST(out);
  return v;
}

void Parse(benchmark::State& state, std::vector<SMS_PACKET>& segs) {
  std::vector<SMS_PACKET*> ptrs;
  for (auto& s : segs) ptrs.push_back(&s);
  for (auto _ : state) {
    EMSTagOps* ops = nullptr;
    if (EMSParser_ParseFromPDUArray(ptrs.data(), (MUint)ptrs.size(), &ops) != ENoError) state.SkipWithError("parse");
    // The parsed message is held in gHeadTOp, so it is freed through there and not through ops.
    // The free and the reset are part of the measured time.
    DestroyEMSTagOps(&gHeadTOp);
    ResetEMSTagOps(&gHeadTOp);
  }
  state.counters["segments"] = (double)segs.size();
}

void Pack(benchmark::State& state, EMSTagOps* ops) {
  MUint n = 0;
  for (auto _ : state) {
    SMS_PACKET_LIST* out = nullptr;
    if (EMS_Packer(ops, &out, 0) != ENoError) state.SkipWithError("pack");
    n = 0;
    for (SMS_PACKET_LIST* l = out; l != nullptr; l = l->next) n++;
    // Freed in every pass, or the segments would pile up in the heap; the time thus covers packing
    // and release.
    FreeSMS_PACKET_LIST(out);
  }
  state.counters["segments"] = n;
}

// The layer's heap of 64 KiB holds at most about 210 segments of 7-bit text
// for a parse (two bytes a character) and 60 for a pack (text, its copy and
// the segments): a 255-segment text message does not fit it.
void BM_ParseSevenBit(benchmark::State& state) {
  StartHeap();
  const MUint total = (MUint)state.range(0);
  UCS2 text[153];
  for (int i = 0; i < 153; i++) text[i] = (UCS2)('a' + i % 26);
  std::vector<SMS_PACKET> segs(total);
  for (MUint k = 0; k < total; k++) {
    SMS_PACKET& p = segs[k];
    InitialiseSMS_PACKET(&p);
    p.TPDUData.iHeaderByte1 = TP_UDHI;
    p.TPDUData.iDCS = 0;
    // Concatenation header: 5 bytes follow the first, with reference 0x42, the number of parts and
    // this part counted from 1. Both counts must stay within a byte, which the largest argument,
    // 200, does.
    const MByte head[6] = {5, 0, 3, 0x42, (MByte)total, (MByte)(k + 1)};
    std::memcpy(p.TPDUData.iUserData, head, 6);
    const MUint bits = PackSevenBitsToEight(p.TPDUData.iUserData + 6, text, 6, 153);
    // Septets, rounded up over the fill bit behind the 6 header bytes: (48 + 1071 + 6) / 7 = 160,
    // a full segment of 140 bytes.
    p.TPDUData.iUserDataLength = (MByte)((48 + bits + 6) / 7);
  }
  Parse(state, segs);
}
BENCHMARK(BM_ParseSevenBit)->Arg(10)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_PackSevenBit(benchmark::State& state) {
  StartHeap();
  EMSTagOps* ops = TextMessage((MUint)state.range(0) * 153);
  Pack(state, ops);
  DestroyEMSTagOps(ops);
}
BENCHMARK(BM_PackSevenBit)->Arg(10)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_ParsePictures(benchmark::State& state) {
  StartHeap();
  EMSTagOps* ops = PictureMessage();
  std::vector<SMS_PACKET> segs = Packed(ops);
  // segs holds copies outside the layer's heap, so the tags can go first and leave that heap to
  // the parse.
  DestroyEMSTagOps(ops);
  Parse(state, segs);
}
BENCHMARK(BM_ParsePictures)->Unit(benchmark::kMicrosecond);

void BM_PackPictures(benchmark::State& state) {
  StartHeap();
  EMSTagOps* ops = PictureMessage();
  Pack(state, ops);
  DestroyEMSTagOps(ops);
}
BENCHMARK(BM_PackPictures)->Unit(benchmark::kMicrosecond);

void BM_LzssExpand(benchmark::State& state) {
  std::vector<MByte> plain;
  const char* card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;John\r\nTEL;CELL:+441234567890\r\nEND:VCARD\r\n";
  for (int i = 0; i < 60; i++) {
    plain.insert(plain.end(), card, card + std::strlen(card));
    // Taken modulo 256, i * 37 differs for all 60 copies (i = 7 gives 259, stored as 3), so the
    // repeats are broken after each card.
    plain.push_back((MByte)(i * 37));
  }
  // The call without an output buffer and with 0 at the end returns the packed size; the next one,
  // with 1, writes the bytes.
  std::vector<MByte> packed(LZSSCompress(plain.data(), nullptr, (int)plain.size(), 0));
  LZSSCompress(plain.data(), packed.data(), (int)plain.size(), 1);
  std::vector<MByte> out(plain.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(LZSSExpand(packed.data(), out.data(), (int)packed.size(), 1));
    benchmark::ClobberMemory();
  }
  // The rate counts expanded bytes, not packed ones.
  state.SetBytesProcessed(state.iterations() * (int64_t)plain.size());
}
BENCHMARK(BM_LzssExpand);

}  // namespace

BENCHMARK_MAIN();
