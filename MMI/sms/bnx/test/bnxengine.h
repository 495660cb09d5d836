// A test engine in the messaging engine's place: it records the events it
// is given, answers the client state, the packed size and the scroll bar
// from what the test sets, and on the play command draws the packets' text
// through the device functions as the engine's viewer does (word wrap by
// measure, one line a font height, the end-of-message text last).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bnxdev.h"
#include "look.h"

namespace bnxengine {

struct Event {
  u16 id;
  u32 param;
  u8 watchdog;  // the MMI watchdog's state while the engine ran
  u8 display, sound;
};

// The objects of a packet's header the viewer shows: small (16 x 16) and
// large (32 x 32) pictures, predefined animations.
struct Object {
  u8 kind;  // 1 picture, 2 predefined animation
  u16 w, h;
  std::vector<u8> data;
  u8 anim;
};
inline std::vector<Object> Objects(const SMS_PACKET& p) {
  std::vector<Object> v;
  const TPDU& t = p.TPDUData;
  if ((t.iHeaderByte1 & TP_UDHI) == 0 || t.iUserDataLength == 0) return v;
  const u32 udhl = t.iUserData[0];
  for (u32 i = 1; i + 2 <= udhl + 1 && i + 2 <= SMS_USER_DATA;) {
    const u8 id = t.iUserData[i], len = t.iUserData[i + 1];
    const u8* d = t.iUserData + i + 2;
    if (i + 2 + len > udhl + 1) break;
    if (id == 0x11 && len == 33) v.push_back({1, 16, 16, std::vector<u8>(d + 1, d + 33), 0});
    if (id == 0x10 && len == 129) v.push_back({1, 32, 32, std::vector<u8>(d + 1, d + 129), 0});
    if (id == 0x0D && len == 2) v.push_back({2, 48, 48, {}, d[1]});
    i += 2u + len;
  }
  return v;
}

struct Engine {
  std::vector<Event> events;
  u32 active = 0;
  u8 packed[3] = {1, 1, 0};
  s8 packedResult = 0;
  u16 scroll[3] = {0, 5, 10};
  s8 playResult = 0;
  bool draw = true;
  std::vector<SMS_PACKET> played;
  std::vector<SMS_PACKET_LIST> chain;  // what MU_BuildMessage builds
  u8 builtTotal = 0;
  std::vector<bool> modifyList;    // MU_ModifyMsg: which entries were given
  std::vector<std::string> lines;  // what the viewer drew
  std::string shownText;           // what the viewer shows, for a redraw
  std::vector<Object> shownObjects;
};
inline Engine g_Engine;

// The septets of a 7-bit user data as ASCII (the basic characters).
inline std::string Text7(const SMS_PACKET& p) {
  const TPDU& t = p.TPDUData;
  const u32 octets = (t.iUserDataLength * 7u + 7) / 8;
  u32 skip = 0;
  if ((t.iHeaderByte1 & TP_UDHI) != 0 && octets > 0) skip = ((t.iUserData[0] + 1u) * 8 + 6) / 7;
  std::string s;
  for (u32 i = skip; i < t.iUserDataLength && (i * 7) / 8 < octets; ++i) {
    const u32 bit = i * 7;
    u32 v = t.iUserData[bit / 8] >> (bit % 8);
    if (bit % 8 > 1 && bit / 8 + 1 < octets) v |= static_cast<u32>(t.iUserData[bit / 8 + 1]) << (8 - bit % 8);
    v &= 0x7F;
    s += v == 0 ? '@' : v == 0x0A ? '\n' : static_cast<char>(v);
  }
  return s;
}

inline std::vector<UCS2> Ucs2(const std::string& s) { return std::vector<UCS2>(s.begin(), s.end()); }

// The viewer: the objects in a row at the top, then the text wrapped at
// words to the client width.
inline void View(const std::string& text, const std::vector<Object>& objects = {}) {
  DeviceClearOffscreenBuffer();
  MRECT r;
  DeviceGetClientRect(&r);
  s16 x = 2, top = 2;
  for (const Object& o : objects) {
    if (o.kind == 1) {
      const BNX_RAWBITS b{1, o.w, o.h, o.data.data(), static_cast<u32>(o.data.size())};
      DeviceDrawRawBits(MPOINT{x, 2}, &b);
    } else {
      MEDIADATA m{};
      if (!DeviceGetPredefinedObject(OBJ_ANIM, o.anim, &m)) continue;
      const BNX_RAWBITS b{m.anim.bitsPerPixel, m.anim.width, m.anim.height, m.anim.data, BNX_PRE_FRAME};
      DeviceDrawRawBits(MPOINT{x, 2}, &b);
    }
    x = static_cast<s16>(x + o.w + 2);
    top = std::max<s16>(top, static_cast<s16>(o.h + 4));
  }
  const u16 width = static_cast<u16>(r.right - r.left - 2);
  std::vector<std::string> out;
  std::string para;
  auto Wrap = [&](const std::string& p) {
    std::string line;
    size_t i = 0;
    while (i <= p.size()) {
      size_t j = p.find(' ', i);
      if (j == std::string::npos) j = p.size();
      const std::string word = p.substr(i, j - i);
      const std::string cand = line.empty() ? word : line + " " + word;
      u16 w = 0, h = 0;
      const auto u = Ucs2(cand);
      DeviceTextMeasure(u.data(), static_cast<u16>(u.size()), 0, &w, &h);
      if (w > width && !line.empty()) {
        out.push_back(line);
        line = word;
      } else {
        line = cand;
      }
      i = j + 1;
    }
    out.push_back(line);
  };
  size_t k = 0;
  while (k <= text.size()) {
    size_t n = text.find('\n', k);
    if (n == std::string::npos) n = text.size();
    Wrap(text.substr(k, n - k));
    k = n + 1;
  }
  s16 y = top;
  for (const std::string& l : out) {
    const auto u = Ucs2(l);
    u16 w = 0, h = 0;
    DeviceTextMeasure(u.data(), static_cast<u16>(u.size()), 0, &w, &h);
    DeviceDrawText(MPOINT{2, y}, u.data(), static_cast<u16>(u.size()), 0);
    g_Engine.lines.push_back(l);
    y = static_cast<s16>(y + h);
  }
  DeviceDrawScrollbarUpdate(3);
  DeviceRefreshScreen();
}

inline s8 Process(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  Engine& e = g_Engine;
  e.events.push_back({vp_Event, vp_Param, MMIWatchdogTimer, fBnx_Display, fBnx_Sound});
  switch (vp_Event) {
    case MU_ClientActive: *static_cast<u32*>(pp_Data) = e.active; return 0;
    case MU_PackedSize:
      if (e.packedResult == 0) std::memcpy(pp_Data, e.packed, 3);
      return e.packedResult;
    case MU_Scrollbar: std::memcpy(pp_Data, e.scroll, sizeof e.scroll); return 0;
    case MU_PlayMessage: {
      auto* const* list = static_cast<SMS_PACKET* const*>(pp_Data);
      std::string text;
      std::vector<Object> objects;
      for (u32 i = 0; i < vp_Param; ++i) {
        e.played.push_back(*list[i]);
        text += Text7(*list[i]);
        for (const Object& o : Objects(*list[i])) objects.push_back(o);
      }
      if (e.playResult == 0) {
        e.active = 1;
        if (e.draw) {
          const UCS2* end = DeviceGetEndOfMessageText();
          std::string tail;
          for (; *end != 0; ++end) tail += static_cast<char>(*end);
          e.shownText = text + "\n" + tail;
          e.shownObjects = objects;
          View(e.shownText, e.shownObjects);
        }
      }
      return e.playResult;
    }
    case MU_ExitMessage: e.active = 0; return 0;
    case MU_Redraw:
      if (e.active == 1 && e.draw) {
        e.lines.clear();
        View(e.shownText, e.shownObjects);
      }
      return 0;
    case MU_BuildMessage: {
      if (e.chain.empty()) return -1;
      for (size_t i = 0; i + 1 < e.chain.size(); ++i) e.chain[i].next = &e.chain[i + 1];
      e.chain.back().next = nullptr;
      *static_cast<t_BnxBuilt*>(pp_Data) = {&e.chain[0], e.builtTotal};
      return 0;
    }
    case MU_ModifyMsg: {
      auto* const* list = static_cast<SMS_PACKET* const*>(pp_Data);
      e.modifyList.clear();
      for (u32 i = 0; i < vp_Param; ++i) e.modifyList.push_back(list[i] != nullptr);
      return 0;
    }
    default: return 0;
  }
}

inline void Install() {
  g_Engine = Engine{};
  gp_bnx_ClientProcessMessage = Process;
}

inline std::vector<u16> Ids() {
  std::vector<u16> v;
  for (const Event& e : g_Engine.events) v.push_back(e.id);
  return v;
}

}  // namespace bnxengine
