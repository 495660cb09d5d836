// Received bodies: any octets, cut into stored parts at points the input
// chooses (each part in a block of its own size), through
// Mime_OpenParserSession and every object's data, attributes and src
// lookup; then forwarded into a pack session, packed and parsed again.
// The input is a count of cuts (low 3 bits), two octets per cut, then the
// body. Cut or whole, the parse gives the same objects; every span lies
// inside a stored part; nothing stays allocated.
#include <algorithm>

#include "fuzzkit.h"
#include "pptest.h"

namespace {

alignas(16) u8 g_Area[1 << 20];

bool Known(V3_ESTATUS r) {
  return r == V3_ENoError || r == V3_EParseError || r == V3_EMsgInComplete || r == V3_EOutOfMemory;
}

struct Result {
  V3_ESTATUS status;
  std::vector<std::string> objects;
};

Result Parse(const pptest::Bytes& body, const std::vector<size_t>& cuts, bool deep) {
  Result res{};
  MM_S_MESSAGE* m = pptest::Message(body, cuts);
  if (m == nullptr) return {V3_EOutOfMemory, {}};
  PP_MESSAGE_HANDLE h = 0;
  res.status = Mime_OpenParserSession(m, &h);
  MDword total = 0;
  for (const MIME_S_OBJECT_INFO_TABLE* o : pptest::Objects(h)) {
    res.objects.push_back(pptest::Describe(o));
    u64 n = 0;
    for (const MIME_S_OBJ_POINTERS* s = o->pObjData->pNext; s != nullptr; s = s->pNext) {
      bool inside = false;
      for (MDword k = 0; k < m->pBody.numMessageParts; ++k) {
        const MM_S_MESSAGE_PART_DATA* p = m->pBody.ppMessageParts[k];
        if (p->pData != nullptr && s->pStartPtr >= p->pData && s->pEndPtr <= p->pData + p->size &&
            s->pStartPtr <= s->pEndPtr)
          inside = true;
      }
      FUZZ_CHECK(inside, "a span points outside the stored parts");
      n += static_cast<u64>(s->pEndPtr - s->pStartPtr);
    }
    FUZZ_CHECK(n == o->lObjDataSize, "spans and size differ");
    total += o->lObjDataSize;
    if (!deep) continue;
    PP_S_OBJECT_DATA* d = nullptr;
    if (Mime_GetObjectByID(h, o->objId, &d) == V3_ENoError) d->oms.freeFunc(d);
    PP_S_OBJECT_ATTRIB* a = nullptr;
    if (Mime_GetObjectAttributes(h, o->objId, &a) == V3_ENoError) a->oms.freeFunc(a);
    if (o->pContLoc != nullptr && Mime_GetObjAtrribByObjSrc(h, o->pContLoc, &a) == V3_ENoError) a->oms.freeFunc(a);
  }
  FUZZ_CHECK(total <= body.size(), "objects larger than the body");
  if (deep && res.status == V3_ENoError && !res.objects.empty()) {
    // Forward every object, pack, parse the packed body again.
    PP_MESSAGE_HANDLE pk = 0;
    if (Mime_OpenPackSession(&pk) == V3_ENoError) {
      size_t added = 0;
      for (const MIME_S_OBJECT_INFO_TABLE* o : pptest::Objects(h)) {
        UCS2* loc = nullptr;
        if (Mime_GetContentLocbyObjID(pk, o->objId, nullptr, EMessageParser, MIME_DISP_ATTACHMENT, &loc) ==
            V3_ENoError) {
          ++added;
          MMS_MemMgr_Deallocate(loc);
        }
      }
      std::vector<pptest::Bytes> parts;
      const V3_ESTATUS r = pptest::Pack(pk, &parts);
      FUZZ_CHECK(r == V3_EMimePackOver || r == V3_EPackError || r == V3_EOutOfMemory, "unexpected pack status");
      if (r == V3_EMimePackOver) {
        pptest::Bytes packed;
        for (const pptest::Bytes& p : parts) packed.insert(packed.end(), p.begin(), p.end());
        MM_S_MESSAGE* m2 = pptest::Message(packed);
        PP_MESSAGE_HANDLE h2 = 0;
        if (m2 != nullptr) {
          const V3_ESTATUS r2 = Mime_OpenParserSession(m2, &h2);
          FUZZ_CHECK(r2 == V3_ENoError || r2 == V3_EOutOfMemory, "a packed body does not parse");
          FUZZ_CHECK(r2 != V3_ENoError || pptest::Objects(h2).size() == added, "packed objects lost");
          Mime_CloseParseSession(h2);
        }
      }
      Mime_ClosePackSession(pk);
    }
  }
  if (h != 0) {
    Mime_CloseParseSession(h);
  } else {
    FreeMessage(m);
  }
  return res;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  mmsdevtest::Reset();
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  Mime_Initialize();
  gObjIdCounter = 0;
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  fuzzkit::Input in(data, size);
  const size_t vl_Cuts = in.Byte() & 7;
  std::vector<u16> offsets;
  for (size_t i = 0; i < vl_Cuts; ++i) offsets.push_back(in.Word());
  const pptest::Bytes body = in.Rest();
  std::vector<size_t> cuts;
  for (u16 o : offsets) cuts.push_back(body.empty() ? 0 : o % (body.size() + 1));
  std::sort(cuts.begin(), cuts.end());
  const Result whole = Parse(body, {}, true);
  FUZZ_CHECK(Known(whole.status), "unexpected status");
  gObjIdCounter = 0;
  const Result parts = Parse(body, cuts, false);
  FUZZ_CHECK(parts.status == whole.status, "parts give another status");
  // Generated names depend on the order only; the objects must agree.
  FUZZ_CHECK(parts.objects == whole.objects, "parts give other objects");
  Mime_UnInitialize();
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "the parser kept memory");
  return 0;
}
