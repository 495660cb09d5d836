// Posted PDU headers: random header records through WAP209EncodePdu. The
// input chooses the type, which slots are present, their octets, numbers,
// time stamps and texts. A refusal writes nothing; an encoded header,
// given a received type, decodes without error into the same type, version,
// Transaction-Id and subject; nothing stays allocated.
#include "fuzzkit.h"
#include "tm0int.h"
#include "tmtest.h"

namespace {

// Handed to the memory manager afresh for each input, so no block of an earlier run counts in the
// free total.
alignas(16) u8 g_Area[1 << 18];

// The encoder may refuse some of these: the table mixes posted types with ERetrieve, which stands
// in as a received type below, and 0x7F.
const MOctet kTypes[] = {ESendReq, ENotifyRsp, EAcknowledge, EReadRec, EForwardReq, ERetrieve, 0x7F};

// A text of printable characters, commas, digits and non-ASCII letters
// (never a zero, a quote character or a surrogate).
UCS2* Text(fuzzkit::Input& in) {
  // Sixteen entries, and none has a zero low octet, so narrowing to 8 bits cannot cut a text
  // short.
  static const UCS2 kChars[] = {'a', 'Z', '0', '9', '+', ',', '.', ':', '@', '/', ' ', 0xE9, 0x20AC, 0x4E2D, 0x80, 0xFF};
  const std::vector<u8> b = in.Chunk();
  // The block comes from the engine heap because the header slot takes it over;
  // WAP209HeaderDestroy has to release it for the final count to match.
  auto* t = static_cast<UCS2*>(MMS_MemMgr_Allocate(static_cast<MDword>((b.size() + 1) * sizeof(UCS2))));
  if (t == nullptr) return nullptr;
  // Printable octets other than the comma stand for themselves, the rest pick from the table by
  // remainder: 0x05 gives a comma, 0x2C gives 0x20AC and 0x7F gives 0xFF.
  for (size_t i = 0; i < b.size(); ++i)
    t[i] = b[i] >= 0x20 && b[i] < 0x7F && b[i] != ',' ? b[i] : kChars[b[i] % (sizeof kChars / sizeof kChars[0])];
  t[b.size()] = 0;
  return t;
}

// Only the type is brought into range. Month, day and time may be any octet, so the encoder also
// meets dates that do not exist.
MM_S_TIME_STAMP Stamp(fuzzkit::Input& in) {
  MM_S_TIME_STAMP t{};
  t.type = static_cast<Q7_E_TIMESTAMP_VAR>(in.Byte() % 3);
  t.year = in.Word();
  t.month = in.Byte();
  t.day = in.Byte();
  t.hour = in.Byte();
  t.min = in.Byte();
  t.sec = in.Byte();
  return t;
}

// The text narrowed to 8 bits as the decoder gives it back, in UTF-8.
std::string NarrowedUtf8(const UCS2* t) {
  // A null text gives an empty string, and the loop also stops at a unit whose low octet is zero,
  // since the narrowed text would end there.
  std::string s;
  for (; t != nullptr && *t != 0 && (*t & 0xFF) != 0; ++t) {
    // Only the low octet survives: 0x20AC becomes 0xAC, written as C2 AC.
    const u8 c = static_cast<u8>(*t);
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else {
      s += static_cast<char>(0xC0 | c >> 6);
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // V3_EOutOfMemory is not among the statuses accepted below, so the input has to stay small
  // beside the 256 KiB area.
  if (size > 4096) return 0;
  mmsdevtest::Reset();
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  // Taken before the header exists and compared after it is destroyed, so the header itself is
  // covered by the check.
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  fuzzkit::Input in(data, size);
  TM_S_WAP209_HEADER* h = WAP209HeaderCreate();
  FUZZ_CHECK(h != nullptr, "no header");
  TM_S_HDRLIST& l = *h->pHdrLst;
  const u32 vl_Present = static_cast<u32>(in.Word()) << 16 | in.Word();
  const MOctet vl_Type = kTypes[in.Byte() % (sizeof kTypes / sizeof kTypes[0])];
  // The bit is inverted: bit 0 set leaves the type absent, though vl_Type is still drawn from the
  // input.
  h->msgtypeStruct = {static_cast<MBool>(!(vl_Present & 1)), WAP209_MESSAGE_TYPE, vl_Type};
  for (MByte c = 1; c <= WAP209_LAST_FIELD; ++c) {
    // Field codes 32 apart share one bit and are present or absent together.
    const bool on = vl_Present >> (c % 32) & 1;
    if (c == WAP209_MESSAGE_TYPE) continue;
    // Each lookup gives null when the code has no slot of that kind, so at most one slot is filled
    // per code.
    if (WAP209_S_STRING_SLOT* s = StringSlot(h, c)) {
      if (on) *s = {MTrue, c, Text(in)};
    } else if (WAP209_S_OCTET_SLOT* o = OctetSlot(h, c)) {
      if (on) *o = {MTrue, c, in.Byte()};
    } else if (WAP209_S_DWORD_SLOT* d = DwordSlot(&l, c)) {
      if (on) *d = {MTrue, c, static_cast<MDword>(in.Word()) << 16 | in.Word()};
    } else if (WAP209_S_TIMESTAMP_SLOT* t = TimeSlot(&l, c)) {
      if (on) *t = {MTrue, c, Stamp(in)};
    }
  }
  // From is filled apart from the loop and can be present with a null text.
  if (vl_Present >> WAP209_FROM & 1) l.frmLstStruct = {MTrue, WAP209_FROM, in.Byte() & 1 ? Text(in) : nullptr};
  MM_S_MESSAGE_PART_DATA out{};
  const V3_ESTATUS r = WAP209EncodePdu(h, &out);
  FUZZ_CHECK(r == V3_ENoError || r == V3_EWAPInvalidMessageType || r == V3_EWAPMandatoryIeMissing,
             "unexpected status");
  FUZZ_CHECK((r == V3_ENoError) == (out.pData != nullptr), "output without success, or none with it");
  if (r == V3_ENoError) {
    tmtest::Bytes pdu(out.pData, out.pData + out.size);
    FUZZ_CHECK(pdu.size() >= 2 && pdu[0] == 0x8C && pdu[1] == (vl_Type | 0x80), "not led by its type");
    // The decoder refuses posted types, so a received one takes the place of the type octet.
    pdu[1] = ERetrieve;
    const tmtest::Decoded d = tmtest::Decode(pdu);
    FUZZ_CHECK(d.status == V3_ENoError, "the encoded header does not decode");
    std::string e = "type=132\nversion=" + std::to_string(h->verStruct.value | 0x80) + "\n";
    FUZZ_CHECK(d.header.compare(0, e.size(), e) == 0, "type or version differ");
    // The Transaction-Id is compared after narrowing to 8 bits, while the subject below must come
    // back with its full characters.
    if (h->tranIdStruct.bPres) {
      const std::string t = "transaction-id=" + NarrowedUtf8(h->tranIdStruct.pValue) + "\n";
      FUZZ_CHECK(d.header.find(t) != std::string::npos, "Transaction-Id differs");
    }
    if (l.subjectStruct.bPres) {
      const std::string t = "subject=" + tmtest::Utf8(l.subjectStruct.pValue) + "\n";
      FUZZ_CHECK(d.header.find(t) != std::string::npos, "subject differs");
    }
  }
  // The encoded octets belong to the caller and the texts to the header; both must go before the
  // free total is compared.
  MMS_MemMgr_Deallocate(out.pData);
  WAP209HeaderDestroy(h);
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "the encoder kept memory");
  return 0;
}
