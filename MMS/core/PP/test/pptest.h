// Helpers of the MIME layer's tests and fuzz targets: an engine heap, a
// stored message cut into parts (each in a block of its own size), texts.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "mmsdevtest.h"
#include "ppmime.h"

namespace pptest {

typedef std::vector<u8> Bytes;

using mmsdevtest::Utf8;

// A UCS-2 copy of an ASCII text on the engine heap.
inline UCS2* U(const std::string& s) { return GetUcs2String(s.c_str()); }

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

inline Bytes Var(MDword v) {
  MByte t[5];
  const MDword n = EncVarInt(v, t);
  return Bytes(t, t + n);
}

// One entry of a multipart: content type, headers, data.
inline Bytes Entry(const Bytes& type, const Bytes& headers, const Bytes& data) {
  return Cat({Var(static_cast<MDword>(type.size() + headers.size())), Var(static_cast<MDword>(data.size())), type,
              headers, data});
}

// A stored message on the engine heap whose body is `body` cut at the
// given offsets; null without memory.
inline MM_S_MESSAGE* Message(const Bytes& body, std::vector<size_t> cuts = {}) {
  cuts.push_back(body.size());
  auto* m = static_cast<MM_S_MESSAGE*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE)));
  if (m == nullptr) return nullptr;
  m->memHdr.freeFunc = FreeMessage;
  m->pBody.ppMessageParts =
      static_cast<MM_S_MESSAGE_PART_DATA**>(MMS_MemMgr_Callocate(static_cast<MDword>(cuts.size()), sizeof(void*)));
  if (m->pBody.ppMessageParts == nullptr) {
    FreeMessage(m);
    return nullptr;
  }
  size_t from = 0;
  for (size_t k = 0; k < cuts.size(); ++k) {
    const size_t to = cuts[k] < from ? from : cuts[k];
    auto* p = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
    if (p == nullptr) {
      FreeMessage(m);
      return nullptr;
    }
    m->pBody.ppMessageParts[m->pBody.numMessageParts++] = p;
    if (to > from) {
      p->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(static_cast<MDword>(to - from)));
      if (p->pData == nullptr) {
        FreeMessage(m);
        return nullptr;
      }
      std::memcpy(p->pData, body.data() + from, to - from);
      p->size = static_cast<u32>(to - from);
    }
    from = to;
  }
  return m;
}

// The objects of a session in list order.
inline std::vector<MIME_S_OBJECT_INFO_TABLE*> Objects(PP_MESSAGE_HANDLE h) {
  std::vector<MIME_S_OBJECT_INFO_TABLE*> v;
  if (h == 0 || h > MIME_SESSIONS || ParserTable[h - 1].pObjectTable == nullptr) return v;
  for (MIME_S_OBJECT_INFO_TABLE* o = ParserTable[h - 1].pObjectTable->pNext; o != nullptr; o = o->pNext) v.push_back(o);
  return v;
}

inline int Spans(const MIME_S_OBJECT_INFO_TABLE* o) {
  int n = 0;
  for (const MIME_S_OBJ_POINTERS* s = o->pObjData->pNext; s != nullptr; s = s->pNext) ++n;
  return n;
}

// The object's bytes, span by span.
inline Bytes Data(const MIME_S_OBJECT_INFO_TABLE* o) {
  Bytes b;
  for (const MIME_S_OBJ_POINTERS* s = o->pObjData->pNext; s != nullptr; s = s->pNext)
    b.insert(b.end(), s->pStartPtr, s->pEndPtr);
  return b;
}

// Every part of a pack session's body; status of the last call.
inline V3_ESTATUS Pack(PP_MESSAGE_HANDLE h, std::vector<Bytes>* parts, int maxParts = 1000) {
  for (int i = 0; i < maxParts; ++i) {
    MM_S_MESSAGE_PART* p = nullptr;
    const V3_ESTATUS r = Mime_GetMsgPart(h, 7, &p);
    if (p != nullptr) {
      parts->emplace_back(p->pData->pData, p->pData->pData + p->pData->size);
      p->memHdr.freeFunc(p);
    }
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}

}  // namespace pptest

namespace pptest {

// An object as one line: type, how it was sent, charset, name, location,
// Content-ID, disposition, DRM bit, size and data.
inline std::string Describe(const MIME_S_OBJECT_INFO_TABLE* o) {
  std::string s = "type=" + std::to_string(o->contType.eContTypeEnum) + "/" + std::to_string(o->contType.valueType);
  if (o->contType.eContTypeEnum == EMtUnknown)
    s += o->contType.valueType == EStrContType
             ? std::string("[") + (o->contType.contTypeVal.pStrVal ? o->contType.contTypeVal.pStrVal : "") + "]"
             : "#" + std::to_string(o->contType.contTypeVal.assNum);
  s += " cs=" + std::to_string(o->contType.charSet);
  if (o->contType.pucs2Name) s += " name=" + Utf8(o->contType.pucs2Name);
  if (o->contType.pStartParam) s += std::string(" start=") + o->contType.pStartParam;
  if (o->pContLoc) s += " loc=" + Utf8(o->pContLoc);
  if (o->contId.pContIdData) s += " cid=" + Utf8(o->contId.pContIdData);
  s += " disp=" + std::to_string(o->dispInfo) + " drm=" + std::to_string(o->dRMBit) +
       " enc=" + std::to_string(o->contentEnc) + " size=" + std::to_string(o->lObjDataSize) + " data=";
  const Bytes d = Data(o);
  s.append(d.begin(), d.end());
  return s;
}

}  // namespace pptest

namespace pptest {

// A value with its Value-length in front.
inline Bytes Valued(const Bytes& v) {
  if (v.size() < 31) return Cat({{static_cast<u8>(v.size())}, v});
  return Cat({{31}, Var(static_cast<MDword>(v.size())), v});
}

}  // namespace pptest
