// DRM messages from the network: the input is a flags byte (bit 0: the
// boundary "XYZ" as the entry's parameter), a count of cuts (low 3 bits of
// the next byte), two octets per cut, then the DRM message, which becomes
// the data of one DRM entry cut into stored parts and goes through
// ParseOmaDrm. Cut or whole, the object is the same; its spans lie inside
// the stored parts; nothing stays allocated.
#include <algorithm>

#include "fuzzkit.h"
#include "pptest.h"

namespace {

alignas(16) u8 g_Area[1 << 20];

struct Result {
  V3_ESTATUS status;
  std::string object;
};

Result Parse(const pptest::Bytes& body, const std::vector<size_t>& cuts) {
  MM_S_MESSAGE* m = pptest::Message(body, cuts);
  if (m == nullptr) return {V3_EOutOfMemory, ""};
  PP_MESSAGE_HANDLE h = 0;
  Result res{Mime_OpenParserSession(m, &h), ""};
  for (const MIME_S_OBJECT_INFO_TABLE* o : pptest::Objects(h)) {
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
    res.object += pptest::Describe(o);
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
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  fuzzkit::Input in(data, size);
  const bool param = (in.Byte() & 1) != 0;
  const size_t vl_Cuts = in.Byte() & 7;
  std::vector<u16> offsets;
  for (size_t i = 0; i < vl_Cuts; ++i) offsets.push_back(in.Word());
  const pptest::Bytes msg = in.Rest();
  using pptest::Text;
  const pptest::Bytes type =
      param ? pptest::Valued(pptest::Cat({Text("application/vnd.oma.drm.message"), Text("boundary"), Text("XYZ")}))
            : Text("application/vnd.oma.drm.message");
  const pptest::Bytes body = pptest::Cat({{0x84, 0xA3, 0x01}, pptest::Entry(type, {}, msg)});
  std::vector<size_t> cuts;
  for (u16 o : offsets) cuts.push_back(o % (body.size() + 1));
  std::sort(cuts.begin(), cuts.end());
  gObjIdCounter = 0;
  const Result whole = Parse(body, {});
  FUZZ_CHECK(whole.status == V3_ENoError || whole.status == V3_EParseError, "unexpected status");
  gObjIdCounter = 0;
  const Result parts = Parse(body, cuts);
  FUZZ_CHECK(parts.status == whole.status, "parts give another status");
  FUZZ_CHECK(parts.object == whole.object, "parts give another object");
  Mime_UnInitialize();
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "the parser kept memory");
  return 0;
}
