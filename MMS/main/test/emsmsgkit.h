// Test support of the EMS message tests: received segments built from
// header elements and text, and messages written out as text to compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "emsdevice.h"
#include "emshost.h"
#include "emsui.h"

namespace emskit {

typedef std::vector<MByte> Bytes;
typedef std::u16string Text;

// A pointer field of a record packed to 4 bytes, read by value.
inline const void* Ptr(const void* p) { return p; }

inline Text T(const char* s) {
  Text t;
  for (; *s; s++) t.push_back((UCS2)(unsigned char)*s);
  return t;
}

// A DELIVER with the given header elements (none: no header) and text in
// the alphabet of dcs (7-bit, 8-bit or UCS-2).
inline SMS_PACKET Deliver(const Bytes& elements, const Text& text, MByte dcs = 0x00) {
  SMS_PACKET p;
  InitialiseSMS_PACKET(&p);
  TPDU& t = p.TPDUData;
  t.iHeaderByte1 = (MByte)(TP_MTI_DELIVER | (elements.empty() ? 0 : TP_UDHI));
  t.iDCS = dcs;
  MUint h = 0;
  if (!elements.empty()) {
    t.iUserData[0] = (MByte)elements.size();
    for (size_t i = 0; i < elements.size(); i++) t.iUserData[1 + i] = elements[i];
    h = (MUint)elements.size() + 1;
  }
  if ((dcs & 0x0C) == 0) {
    MUint bits = PackSevenBitsToEight(t.iUserData + h, (const UCS2*)text.data(), h, (MUint)text.size());
    t.iUserDataLength = (MByte)((h * 8 + bits + 6) / 7);
  } else if (dcs & 0x08) {
    t.iUserDataLength = (MByte)(PackUCS2ToEight(t.iUserData + h, (const UCS2*)text.data(), (MUint)text.size()) + h);
  } else {
    for (size_t i = 0; i < text.size(); i++) t.iUserData[h + i] = (MByte)text[i];
    t.iUserDataLength = (MByte)(text.size() + h);
  }
  return p;
}

inline Bytes Concat8(MByte ref, MByte total, MByte seq) { return {0x00, 3, ref, total, seq}; }
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline ESTATUS Parse(std::vector<SMS_PACKET>& segs, EMSTagOps** out = nullptr) {
  std::vector<SMS_PACKET*> ptrs;
  for (auto& s : segs) ptrs.push_back(&s);
  EMSTagOps* ops = nullptr;
  ESTATUS r = EMSParser_ParseFromPDUArray(ptrs.data(), (MUint)ptrs.size(), &ops);
  if (out != nullptr) *out = ops;
  return r;
}

inline Text VText(const EMSTagOps* ops) { return Text((const char16_t*)ops->VanillaText, ops->VTextLen); }

inline std::string Hex(MUint v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

inline std::string Chars(const UCS2* p, MUint n) {
  std::string s;
  for (MUint i = 0; i < n; i++) {
    UCS2 c = p[i];
    if (c == '\n')
      s += "\\n";
    else if (c == '\r')
      s += "\\r";
    else if (c >= 0x20 && c < 0x7F)
      s += (char)c;
    else
      s += "\\u" + Hex(c);
  }
  return s;
}

// An object tag in words: base type, geometry or length, a sum of its data.
inline std::string Object(const TInfo* t) {
  std::string s = "<" + std::to_string(t->BaseType);
  u32 sum = 0;
  auto add = [&](const MByte* d, u32 n) {
    for (u32 i = 0; d != nullptr && i < n; i++) sum = sum * 31 + d[i];
  };
  const ANIM& a = t->u.Anim;
  switch (t->BaseType) {
    case BT_PREDEFSOUND:
      s += " #" + std::to_string(t->u.Sound.SoundNo);
      break;
    case BT_PREDEFANIM:
      s += " #" + std::to_string(a.AnimNo);
      break;
    case BT_PICTURE:
    case BT_ANIMATION:
      s += " " + std::to_string(a.HSizePixels) + "x" + std::to_string(a.VSizePixels) + "x" +
           std::to_string(a.frames) + " bpp" + std::to_string(a.bitsPerPixel);
      if (t->BaseType == BT_ANIMATION)
        s += " " + std::to_string(a.Duration) + "ms r" + std::to_string(a.repeatCnt);
      add(a.AnimData, PictureSize(t->BaseType == BT_ANIMATION ? a.frames : 1, a.HSizePixels, a.VSizePixels,
                                  a.bitsPerPixel));
      break;
    case BT_USERSOUND:
      s += " m" + std::to_string(t->u.Sound.iMelodyLength) + " p" + std::to_string(t->u.Sound.PolyLength);
      add(t->u.Sound.iMelodyData, t->u.Sound.iMelodyLength);
      add(t->u.Sound.pPolyData, t->u.Sound.PolyLength);
      break;
    case BT_VCARD:
    case BT_VCALENDAR:
      s += " " + std::to_string(t->u.Bin.BlobLength);
      add(t->u.Bin.BlobData, t->u.Bin.BlobLength);
      break;
    default:
      break;
  }
  if (sum != 0) s += " s" + std::to_string(sum);
  if (t->ControlData != 0) s += " c" + std::to_string(t->ControlData);
  return s + ">";
}

// The editor form: runs as [format]text (| when the run ends its
// paragraph), objects as <...>.
inline std::string Editor(const EMSTagOps* ops) {
  std::string s;
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    if (t->BaseType == BT_TEXT)
      s += "[" + Hex(t->u.FText.Format) + "]" + Chars(t->u.FText.pData, t->u.FText.Length) +
           (t->u.FText.boLineBreak ? "|" : "");
    else
      s += Object(t);
  }
  return s;
}

// The PDU form: tags at their positions (ranges with length and format).
inline std::string Pdu(const EMSTagOps* ops) {
  std::string s;
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    s += std::to_string(t->Position) + ":";
    if (t->BaseType == BT_TEXT)
      s += "F" + std::to_string(t->u.FText.Length) + "/" + Hex(t->u.FText.Format);
    else
      s += Object(t);
    s += " ";
  }
  return s;
}

// Runs of the given texts and formats, ready for the editor.
inline TInfo* TextRun(const Text& text, MByte format) {
  return TagManager_CreateFormattedTextTag((const UCS2*)text.data(), (MUint)text.size(), format);
}

inline void Append(EMSTagOps* ops, TInfo* t) {
  TInfo* last = ops->EMSInfoList;
  while (last != nullptr && last->next != nullptr) last = last->next;
  TagManager_InsertTagIntoList(ops, last, t);
}

// A picture or animation tag with its own copy of the bitmap.
inline TInfo* Picture(MByte w, MByte h, MByte bpp, MByte frames = 1, u16 duration = 0, MByte repeat = 1,
                      MByte seed = 1) {
  TInfo* t = CreateTInfo();
  t->BaseType = frames > 1 || duration != 0 ? BT_ANIMATION : BT_PICTURE;
  ANIM& a = t->u.Anim;
  a.HSizePixels = w;
  a.VSizePixels = h;
  a.bitsPerPixel = bpp;
  a.frames = frames;
  a.Duration = duration;
  a.repeatCnt = repeat;
  const u32 n = PictureSize(frames, w, h, bpp);
  MByte* d = static_cast<MByte*>(MemMgr_Allocate(n));
  for (u32 i = 0; i < n; i++) d[i] = (MByte)(i * 7 + seed);
  a.AnimData = d;
  return t;
}

inline TInfo* Blob(MByte base, u32 n, MByte seed = 3) {
  TInfo* t = CreateTInfo();
  t->BaseType = base;
  MByte* d = static_cast<MByte*>(MemMgr_Allocate(n));
  for (u32 i = 0; i < n; i++) d[i] = (MByte)(i * 13 + seed);
  t->u.Bin.BlobData = d;
  t->u.Bin.BlobLength = (u16)n;
  return t;
}

inline TInfo* Melody(u32 n, bool poly = false) {
  TInfo* t = CreateTInfo();
  t->BaseType = BT_USERSOUND;
  t->u.Sound.SoundNo = 255;
  MByte* d = static_cast<MByte*>(MemMgr_Allocate(n));
  for (u32 i = 0; i < n; i++) d[i] = (MByte)('A' + i % 26);
  if (poly) {
    t->u.Sound.pPolyData = d;
    t->u.Sound.PolyLength = (u16)n;
  } else {
    t->u.Sound.iMelodyData = d;
    t->u.Sound.iMelodyLength = (u16)n;
  }
  return t;
}

inline TInfo* Predefined(MByte base, MByte number) {
  TInfo* t = CreateTInfo();
  t->BaseType = base;
  if (base == BT_PREDEFSOUND)
    t->u.Sound.SoundNo = number;
  else
    t->u.Anim.AnimNo = number;
  return t;
}

// Segments of a packed chain.
inline std::vector<SMS_PACKET> Segments(const SMS_PACKET_LIST* l) {
  std::vector<SMS_PACKET> v;
  for (; l != nullptr; l = l->next) v.push_back(l->SmsPacket);
  return v;
}

// A packed segment read as a received one.
inline SMS_PACKET AsReceived(SMS_PACKET p) {
  p.TPDUData.iHeaderByte1 = (MByte)((p.TPDUData.iHeaderByte1 & TP_UDHI) | TP_MTI_DELIVER);
  return p;
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE));
    blocks_ = MemMgr_BlockCount();
    ResetEMSTagOps(&gHeadTOp);
  }
  // Nothing of a message stays in the heap once it is destroyed.
  void ExpectHeapClean() { EXPECT_EQ(MemMgr_BlockCount(), blocks_); }
  u16 blocks_ = 0;
};

}  // namespace emskit
