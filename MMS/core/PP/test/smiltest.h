// Helpers of the SMIL tests and fuzz target: message bodies with named
// objects, a SMIL text as an object record, a tree as one line.
#pragma once

#include <string>
#include <vector>

#include "pptest.h"

namespace smiltest {

using pptest::Bytes;
using pptest::Cat;
using pptest::Text;

// An object of a body: content type (a well-known number, or a text), its
// location and its data.
struct Obj {
  std::string type;  // "#30" for a number, else the text
  std::string loc;
  std::string data;
};

inline Bytes TypeBytes(const std::string& t) {
  if (!t.empty() && t[0] == '#') return {static_cast<u8>(0x80 | std::stoi(t.substr(1)))};
  return Text(t.c_str());
}

// A multipart/mixed body (as stored: the Content-Type field first).
inline Bytes Body(const std::vector<Obj>& objs) {
  Bytes b = {0x84, 0xA3};
  b = Cat({b, pptest::Var(static_cast<MDword>(objs.size()))});
  for (const Obj& o : objs) {
    Bytes h;
    if (!o.loc.empty()) h = Cat({{0x8E}, Text(o.loc.c_str())});
    b = Cat({b, pptest::Entry(TypeBytes(o.type), h, Bytes(o.data.begin(), o.data.end()))});
  }
  return b;
}

// A SMIL text as the record Parser_ParseDoc takes; null without memory.
inline PP_S_OBJECT_DATA* SmilData(const std::string& s, u16 type = EMtSmil) {
  PP_S_OBJECT_DATA* d = CreatePPObjectData(1);
  UCS2* u = d != nullptr ? CreateString(static_cast<MDword>(s.size()) + 1) : nullptr;
  if (u == nullptr) {
    FreeObjectData(d);
    return nullptr;
  }
  d->dataType = EPPText;
  d->contentType = static_cast<PP_E_CONTENT_TYPE>(type);
  d->objData.pUcsData = u;
  d->objData.pUcsData[s.size()] = 0;
  for (size_t i = 0; i < s.size(); ++i) d->objData.pUcsData[i] = static_cast<unsigned char>(s[i]);
  d->lObjectDataSize = static_cast<u32>(s.size());
  return d;
}

inline std::string Id(u32 id) { return id == 0xFFFFFFFFu ? "broken" : std::to_string(id); }

// Slides as "dur first img/txt/snd", the sequences and the attachments.
inline std::string Describe(const PP_S_MESSAGE_TREE* t) {
  if (t == nullptr) return "null";
  const PP_S_SMIL_DOC* d = t->messageDoc.pSmilDoc;
  std::string s = std::to_string(d->numOfSlides) + " slides:";
  for (const PP_S_LINK_LIST_NODE* n = d->pSmilSlide; n != nullptr; n = n->next) {
    const auto* sl = static_cast<const PP_S_SMIL_SLIDE*>(n->pData);
    s += " [" + std::to_string(sl->dur) + " " + "NTI"[sl->eFirstObject];
    if (sl->pImage) s += " img=" + Id(sl->pImage->imageId);
    if (sl->pText) s += " txt=" + Id(sl->pText->textId) + ":" + pptest::Utf8(sl->pText->pTxtData);
    if (sl->pSound) s += " snd=" + Id(sl->pSound->soundID);
    s += "]";
  }
  s += " seq:";
  for (const PP_S_LINK_LIST_NODE* n = d->pSeqList; n != nullptr; n = n->next) {
    const auto* q = static_cast<const PP_S_SMIL_SEQ_DESCRIPTER*>(n->pData);
    s += " " + std::to_string(q->slideNumber) + "+" + std::to_string(q->numOfSlides) + "x" +
         std::to_string(q->repeatCount);
  }
  s += " att:";
  for (const PP_S_LINK_LIST_NODE* n = t->pAttachment; n != nullptr; n = n->next)
    s += " " + std::to_string(static_cast<const PP_S_MIME_OBJECT*>(n->pData)->objId);
  return s;
}

inline std::string Region(const PP_S_SMIL_REGION& r) {
  auto u = [](u16 v, u8 px) { return std::to_string(v) + (px ? "px" : "%"); };
  return pptest::Utf8(r.regionId) + " " + u(r.width, r.unitWidthInPixel) + " " + u(r.height, r.unitHtInPixel) +
         " " + u(r.top, r.unitTopInPixel) + " " + u(r.left, r.unitLeftInPixel) + " fit" + std::to_string(r.fit);
}

}  // namespace smiltest
