// Header fields of a received message of any content (UCS-2 subject, sender,
// To, Cc and Bcc lists, sizes and flags) made into the detail lines of both
// detail screens, scrolled, and into a message-box row with string 2 on and
// off. Every line stays terminated within its field, whole UTF-8 characters,
// at most 100 lines; every row text terminated within its array.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "mmsbox.h"
#include "mmsedit.h"
#include "mmsiconlist.h"

// Does nothing, so trace texts raised during a run go nowhere.
void mms18_208S2M_Trace(u16, const char*) {}

namespace {
// Steps from lead byte to lead byte and needs a terminated string. A terminator inside a character
// fails the 10xxxxxx test, so the walk stops there: E2 82 00 expects three bytes, finds 0 at the
// third and gives false.
bool WholeUtf8(const char* s) {
  for (size_t i = 0; s[i] != 0;) {
    const u8 c = static_cast<u8>(s[i]);
    const size_t w = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    for (size_t k = 1; k < w; ++k)
      if ((static_cast<u8>(s[i + k]) & 0xC0) != 0x80) return false;
    i += w;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bytes 0 to 7 fill the fixed header fields; an input of exactly 8 bytes leaves all five texts
  // empty.
  if (size < 8 || size > 16384) return 0;
  MM_S_MESSAGE_HEADER h{};
  MM_S_MMS_MSG_HDR& m = h.messageTypeHeader.mms;
  gv_MmsMsgBoxLocation = static_cast<u8>(1u << (data[0] % 4));
  m.priority = data[1];
  m.mmsClass = data[2];
  // The four masks share no bit, so each flag varies independently of the others.
  m.delivered = data[3] & 0x81, m.expired = data[3] & 0x42, m.setRejected = data[3] & 0x24;
  m.setDeferred = data[3] & 0x18;
  m.size = static_cast<u32>(data[4] | data[5] << 8 | data[6] << 16 | data[7] << 24);
  h.timestamp.type = static_cast<Q7_E_TIMESTAMP_VAR>(data[4] % 3);
  // Reuses the size's bytes. The ranges run past real dates on purpose: month 0 to 13, day 0 to
  // 32.
  h.timestamp.year = static_cast<u16>(1970 + data[5]), h.timestamp.month = data[6] % 14, h.timestamp.day = data[7] % 33;
  // Five fields split at each 0xFFFF unit.
  std::vector<UCS2> units;
  for (size_t i = 8; i + 1 < size; i += 2) units.push_back(static_cast<UCS2>(data[i] | data[i + 1] << 8));
  std::vector<std::vector<UCS2>> fields(5);
  size_t f = 0;
  for (UCS2 u : units) {
    // Once the fifth field is reached, a further 0xFFFF is kept as text.
    if (u == 0xFFFF && f + 1 < fields.size()) {
      ++f;
      continue;
    }
    fields[f].push_back(u);
  }
  // The terminators go in before the pointers are taken, since push_back may move a vector's
  // storage. An empty field thus becomes a lone 0 unit.
  for (auto& v : fields) v.push_back(0);
  m.pSubject = fields[0].data(), m.pFrom = fields[1].data(), m.pToList = fields[2].data();
  m.pCcList = fields[3].data(), m.pBccList = fields[4].data();
  gs_MmsContext.p_MM_SelectedMessageHeader = &h;

  for (int k = 0; k < 2; ++k) {
    t_MmsDetailScreen& d = *gp_MmsDetailScreen;
    if (k == 0) mms1_3InitMultimediaDetail(&d);
    else mms1_7InitMsgNotification(&d);
    FUZZ_CHECK(d.v_MmsDetailTotalLine <= MMS_DETAIL_LINES, "too many lines");
    FUZZ_CHECK(d.v_MmsDetailOnlyTextLineEnd <= d.v_MmsDetailTotalLine, "check-box lines past the end");
    for (u8 i = 0; i < d.v_MmsDetailTotalLine; ++i) {
      const char* s = d.a_MmsDetailScreenString[i];
      FUZZ_CHECK(std::memchr(s, 0, MMS_DETAIL_CHARS + 1) != nullptr, "line not terminated");
      FUZZ_CHECK(WholeUtf8(s), "a character cut");
    }
    // Steps 0 to 60 alternate the flag, then 59 steps keep it true to push against the end.
    for (int s = 0; s < 120; ++s) mms1_4_1ScrollDetail(&d, (s & 1) == 0 || s > 60);
    // With six lines or more, a window of five must fit: for 12 lines the current line is at most
    // 7.
    FUZZ_CHECK(d.v_MmsDetailTotalLine < 6 || d.v_MmsDetailCurrentLine + 5 <= d.v_MmsDetailTotalLine, "scrolled past");
  }

  t_MmsSortingMessageHeaderList sl_Sorted{&h};
  gp_SortingMessageHeaderList = &sl_Sorted;
  gv_SortingMessageHeaderNumber = 1;
  for (u32 s2 = 0; s2 < 2; ++s2) {
    mms1_24IconListMenuInit(gp_MmsMsgBoxList, 0, 1, 5, 1, s2, 1, 1, 0);
    mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX);
    mms1_35MsgBoxIconListMenuInitialize(gp_MmsMsgBoxList);
    const t_MmsIconListMenu& l = *gp_MmsMsgBoxList;
    // Termination is checked first because WholeUtf8 reads up to the zero.
    FUZZ_CHECK(std::memchr(l.v_StringRow1[0], 0, sizeof l.v_StringRow1[0]) != nullptr, "row text not terminated");
    FUZZ_CHECK(std::memchr(l.v_StringRow2[0], 0, sizeof l.v_StringRow2[0]) != nullptr, "row text not terminated");
    FUZZ_CHECK(WholeUtf8(l.v_StringRow1[0]) && WholeUtf8(l.v_StringRow2[0]), "a character cut");
    FUZZ_CHECK(l.v_IconRow[0] != nullptr, "no icon");
  }
  // The globals point at this call's locals, so they are cleared before those go out of scope.
  gp_SortingMessageHeaderList = nullptr;
  gv_SortingMessageHeaderNumber = 0;
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
  return 0;
}
