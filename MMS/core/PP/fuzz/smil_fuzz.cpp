// SMIL texts from the network: the input as UCS-2 (little-endian pairs)
// through Parser_ParseDoc against a message of a picture, two texts and a
// sound; a tree that comes out is checked, repaired, packed and its text
// parsed again. Nothing may stay allocated.
#include "fuzzkit.h"
#include "smiltest.h"

namespace {

alignas(16) u8 g_Area[1 << 20];

// Running out of memory is an accepted outcome, as the engine has only the fixed g_Area to
// allocate from.
bool Known(V3_ESTATUS r) { return r == V3_ENoError || r == V3_EInvalidSmilDoc || r == V3_EOutOfMemory; }

// Walks the slide list and holds each stored text to its two sizes: numOfChars counts characters
// and bufferSize bytes, so "first" must give 5 and 10. An empty slide list fails, even if
// numOfSlides is 0 as well.
void Check(const PP_S_MESSAGE_TREE* t) {
  const PP_S_SMIL_DOC* d = t->messageDoc.pSmilDoc;
  MDword n = 0;
  for (const PP_S_LINK_LIST_NODE* s = d->pSmilSlide; s != nullptr; s = s->next, ++n) {
    const auto* sl = static_cast<const PP_S_SMIL_SLIDE*>(s->pData);
    if (sl->pText != nullptr && sl->pText->pTxtData != nullptr) {
      FUZZ_CHECK(MMS_GetStringChars(sl->pText->pTxtData) == sl->pText->numOfChars, "text length");
      FUZZ_CHECK(sl->pText->bufferSize == 2u * sl->pText->numOfChars, "text size");
    }
  }
  FUZZ_CHECK(n == d->numOfSlides && n >= 1, "slide count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  mmsdevtest::Reset();
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  Mime_Initialize();
  gObjIdCounter = 0;
  // The baseline is read after Mime_Initialize, so only memory taken from here on counts in the
  // comparison at the end.
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  PP_MESSAGE_HANDLE h = 0;
  const pptest::Bytes body = smiltest::Body({{"application/smil", "s.smil", "x"},
                                             {"#30", "a.jpg", "JPEG"},
                                             {"#3", "t.txt", "first"},
                                             {"#3", "u.txt", "second"},
                                             {"audio/amr", "s.amr", "AMR"},
                                             {"#7", "v.vcf", "VCARD"}});
  FUZZ_CHECK(Mime_OpenParserSession(pptest::Message(body), &h) == V3_ENoError, "the message");
  PP_S_OBJECT_DATA* d = CreatePPObjectData(1);
  d->dataType = EPPText;
  d->contentType = EMtSmil;
  // Two octets make one character and an odd last octet is dropped: 5 octets give n = 2, and 0x41
  // 0x00 becomes 0x0041.
  const size_t n = size / 2;
  d->objData.pUcsData = CreateString(static_cast<MDword>(n));
  for (size_t i = 0; i < n; ++i) d->objData.pUcsData[i] = static_cast<UCS2>(data[2 * i] | data[2 * i + 1] << 8);
  d->lObjectDataSize = static_cast<u32>(n);
  PP_S_MESSAGE_TREE* t = nullptr;
  // The parser frees d whatever it returns, so d must not be touched after this call.
  const V3_ESTATUS r = Parser_ParseDoc(d, h, &t);
  FUZZ_CHECK(Known(r), "unexpected status");
  FUZZ_CHECK((r == V3_ENoError) == (t != nullptr), "a tree without success");
  if (t != nullptr) {
    Check(t);
    // The repair may change the slides, so the same rules are checked again on the repaired tree.
    if (MoveAttachmentsToBadSmilSlides(t, h) == V3_ENoError) Check(t);
    PP_MESSAGE_HANDLE pk = 0;
    FUZZ_CHECK(Mime_OpenPackSession(&pk) == V3_ENoError, "pack session");
    PP_S_OBJECT_DATA* smil = nullptr;
    if (Smil_Pack(t, pk, &smil) == V3_ENoError) {
      PP_S_MESSAGE_TREE* again = nullptr;
      // This call also takes over smil and frees it. Only the status is checked; again may stay
      // null, which FreeMsgTree ignores.
      const V3_ESTATUS r2 = Parser_ParseDoc(smil, h, &again);
      FUZZ_CHECK(Known(r2), "unexpected status of the packed text");
      FreeMsgTree(again);
    }
    Mime_ClosePackSession(pk);
    FreeMsgTree(t);
  }
  // The session owns the message, so it must be closed before the free memory is compared.
  Mime_CloseParseSession(h);
  Mime_UnInitialize();
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "the parser kept memory");
  return 0;
}
