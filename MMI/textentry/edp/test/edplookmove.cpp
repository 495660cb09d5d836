#include "edplookmove.h"

#include <cstring>
#include <string>
#include <vector>

#include "lk8input.h"

namespace edptest {

u8 LookLineMove(const char* pp_Text, u16 vp_PerLine, bool vp_Up, u16* pp_Index) {
  // The display copy ends in a space that is no character of the string.
  std::string data = std::string(pp_Text) + " ";
  std::vector<kdxTextLineInfo_t> lines;
  for (u16 at = 0; at < data.size(); at = static_cast<u16>(at + vp_PerLine))
    lines.push_back({at, static_cast<u16>(std::min<size_t>(vp_PerLine, data.size() - at))});
  InputBox_t b{};
  b.DspData.textinfo = {static_cast<u16>(lines.size()), lines.data(), data.data()};
  b.cursor.index = *pp_Index;
  const u8 moved = kcp_CursorMove(&b, vp_Up ? LK_CURSOR_EVENT_UP : LK_CURSOR_EVENT_DOWN);
  *pp_Index = b.cursor.index;
  return moved;
}

}  // namespace edptest
