// Received TPDUs drawn on the test host's screen in the project's fonts: a
// three-part EMS (bold text, a picture, a melody) read by tshark as three
// DELIVERs, played in the view's client area and opened in the edit mode's;
// every text the layer draws stands where its display element's line puts
// it, with the font's glyphs; the picture's bits at its element; the caret
// blinks on the virtual clock; a selection is inverted. PNG snapshots go to
// EMS_ARTEFACTS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dsc0font.h"
#include "dscr.h"
#include "emsedit.h"
#include "emshost.h"
#include "emsmsgkit.h"
#include "l3dissect.h"

using namespace emskit;

namespace {

const Bytes kSca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};

std::string Png(const std::string& name) {
  std::filesystem::create_directories(EMS_ARTEFACTS);
  return (std::filesystem::path(EMS_ARTEFACTS) / name).string();
}

// A DELIVER from +4412345 as the air carries it.
Bytes Tpdu(const Bytes& elements, const char* text) {
  SMS_PACKET p = Deliver(elements, T(text));
  p.TPDUData.iOrigAddrLen = 7;
  p.TPDUData.iOrigAddrType = 0x91;
  const MByte digits[4] = {0x44, 0x21, 0x43, 0xF5};
  MEM_CPY(p.TPDUData.iOrigAddr, digits, 4);
  const MByte scts[7] = {0x62, 0x21, 0x51, 0x32, 0x54, 0x00, 0x00};
  MEM_CPY(p.TPDUData.iSCTimeStamp, scts, 7);
  MByte* out = nullptr;
  MByte len = 0;
  EXPECT_EQ(SmsToBytestream(&p, 0, &out, &len), ENoError);
  Bytes b(out, out + len);
  MemMgr_Deallocate(out);
  return b;
}

// The glyphs of a text in the layer's font, as the font tables hold them:
// the set pixels relative to the text's top-left corner.
std::vector<std::pair<int, int>> Glyphs(const std::u16string& text, u16 font) {
  const u8 size = (font & 12) == 4 ? KRE_FONTSIZE_20 : (font & 12) == 8 ? KRE_FONTSIZE_14 : KRE_FONTSIZE_16;
  const u8 style = (font & 0x10) != 0 ? KRE_FONTSTYLE_BOLD : KRE_FONTSTYLE_NORMAL;
  std::vector<std::pair<int, int>> set;
  int x = 0;
  for (char16_t c : text) {
    t_dsc0_Glyph g;
    Bitmap_t bm{};
    if (dsc0_FindGlyph(kreFontIdTable[size][style], c, &g) && dsc0_GlyphBitmap(g.glyph, g.height, g.bpp, &bm)) {
      std::vector<u16> px((size_t)bm.width * (size_t)bm.height, 0);
      dsc0_BlitBands(px.data(), bm.width, bm.height, 0, 0, bm, t_dsc0_Ink{1, 1, 1});
      for (int y = 0; y < bm.height; y++)
        for (int k = 0; k < bm.width; k++)
          if (px[(size_t)(y * bm.width + k)] != 0) set.emplace_back(x + k, y);
    }
    x += kreGetFontWidthNew(size, style, c);
  }
  return set;
}

class EmsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    emshost::UseProjectFonts();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    // Three parts: bold "Hello", a 16 x 16 picture after "see", a melody.
    const Bytes bold = {IEI_TEXTFORMAT, 3, 0, 5, 0x10};
    Bytes pic = {IEI_SMALLPIC, 33, 3};
    for (int k = 0; k < 32; k++) pic.push_back(k % 4 == 0 ? 0xFF : (MByte)(0x81 + k));
    const Bytes tune = Bytes{IEI_USERSOUND, 12, 4} + Bytes{'B', 'E', 'G', 'I', 'N', ':', 'I', 'M', 'E', 'L', 'O'};
    tpdus_ = {Tpdu(Concat8(0x21, 3, 1) + bold, "Hello world, this is a message"),
              Tpdu(Concat8(0x21, 3, 2) + pic, "see the picture and"),
              Tpdu(Concat8(0x21, 3, 3) + tune, " hear its tune.")};
    picBits_.assign(pic.begin() + 3, pic.end());
  }
  void TearDown() override {
    Navigator_Pop(100);
    emshost::SetClient(nullptr);
  }
  EditorNode* E() { return reinterpret_cast<EditorNode*>(Navigator_Foreground()); }
  // The received bytes as the layer takes them, played or opened for editing.
  void Open(u32 id) {
    std::vector<SMS_PACKET> segs(tpdus_.size());
    std::vector<SMS_PACKET*> ptrs;
    for (size_t k = 0; k < tpdus_.size(); k++) {
      ASSERT_EQ(BytestreamToSms(tpdus_[k].data(), (u32)tpdus_[k].size(), 0, &segs[k]), ENoError);
      ptrs.push_back(&segs[k]);
    }
    PLAYMSG m{ptrs.data(), (MUint)ptrs.size()};
    emshost::Rec().texts.clear();
    ASSERT_EQ(ClientProcessMessage(id, 0, reinterpret_cast<MPARAM>(&m)), ENoError);
  }
  // Every text drawn last stands at a text element of a visible line, at
  // the element's x and its line's y; its glyphs' pixels are set. Answers
  // how many texts were checked.
  int CheckTexts() {
    DisplayView& v = E()->view;
    u32 first = 0;
    EXPECT_EQ(DisplayMgr_GetLinePosition(&v, v.firstVisibleLine, &first), ENoError);
    int checked = 0;
    for (const auto& t : emshost::Rec().texts) {
      const DisplayElement* found = nullptr;
      int y = 0;
      for (u16 k = 1; k < v.capacity && v.list[k].valid && found == nullptr; k++) {
        const DisplayElement& el = v.list[k];
        if (el.type != DE_TEXT || el.charCount == 0 || AvailableRect.topLeft.uX + el.x != t.x) continue;
        u32 at = 0;
        EXPECT_EQ(DisplayMgr_GetLinePosition(&v, el.line, &at), ENoError);
        y = AvailableRect.topLeft.uY + (int)(at - first) - v.firstLineOffset + el.yOffset;
        const std::u16string chars(reinterpret_cast<const char16_t*>(el.tag->u.FText.pData) + el.firstChar,
                                   t.text.size());
        if (y == t.y && chars == t.text) found = &el;
      }
      EXPECT_NE(found, nullptr) << "no element for the text at " << t.x << "," << t.y;
      if (found == nullptr) continue;
      int missing = 0;
      for (const auto& [gx, gy] : Glyphs(t.text, t.font)) missing += emshost::Pixel(t.x + gx, t.y + gy) == 0;
      EXPECT_EQ(missing, 0) << "glyph pixels not set at " << t.x << "," << t.y;
      checked++;
    }
    return checked;
  }
  // The picture's element and its bits on the screen.
  const DisplayElement* Picture() {
    DisplayView& v = E()->view;
    for (u16 k = 1; k < v.capacity && v.list[k].valid; k++)
      if (v.list[k].type == DE_PICTURE) return &v.list[k];
    return nullptr;
  }
  int PictureMismatches(int x0, int y0) {
    int bad = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) bad += emshost::Pixel(x0 + x, y0 + y) != ((picBits_[(size_t)(y * 2 + x / 8)] >> (7 - x % 8)) & 1);
    return bad;
  }
  std::vector<Bytes> tpdus_;
  Bytes picBits_;
};

TEST_F(EmsScreen, TheReceivedPartsAreDissectedAsThreeDelivers) {
  if (std::system("command -v tshark >/dev/null && command -v text2pcap >/dev/null") != 0)
    GTEST_SKIP() << "tshark or text2pcap not installed";
  std::vector<Bytes> rps;
  for (size_t k = 0; k < tpdus_.size(); k++) {
    Bytes rp = {0x01, (MByte)k};
    rp.insert(rp.end(), kSca.begin(), kSca.end());
    rp.push_back(0);
    rp.push_back((MByte)tpdus_[k].size());
    rp.insert(rp.end(), tpdus_[k].begin(), tpdus_[k].end());
    rps.push_back(rp);
  }
  const std::vector<std::string> frames = fixture_SplitFrames(fixture_DissectUserFrames("gsm_a_rp", rps));
  ASSERT_EQ(frames.size(), 3u);
  const char* wants[3] = {"Text formatting", "Small Picture", "User Defined Sound"};
  for (size_t k = 0; k < 3; k++) {
    EXPECT_EQ(frames[k].find("Malformed"), std::string::npos) << frames[k];
    for (const std::string w : {std::string("SMS-DELIVER"), std::string("Message parts: 3"), std::string(wants[k])})
      EXPECT_NE(frames[k].find(w), std::string::npos) << w << "\n" << frames[k];
  }
}

TEST_F(EmsScreen, ThePlayedMessageIsDrawnAtItsLayoutsPlaces) {
  emshost::Rec().editMode = 1;  // the view's client area: below the 39-row header
  Open(MU_PlayMessage);
  ASSERT_EQ(E()->mode, Editor_Mode_View);
  // The hooks' coordinates start at the client area: (0, 0) to its size.
  EXPECT_EQ(AvailableRect.topLeft.uY, 0);
  EXPECT_EQ(AvailableRect.bottomRight.uY, 110 - 39);
  EXPECT_GE(CheckTexts(), 3);
  EXPECT_EQ(emshost::Rec().texts.front().text, u"Hello");  // the bold run, drawn on its own
  EXPECT_EQ(emshost::Rec().texts.front().font & 0x10, 0x10);
  // Nothing above the client area is drawn.
  int above = 0;
  for (int y = -39; y < 0; y++)
    for (int x = 0; x < 128; x++) above += emshost::Pixel(x, y);
  EXPECT_EQ(above, 0);
  // Scrolled down until the picture's line is whole on the screen: in
  // focus (framed) with its bits at its element's place.
  const DisplayElement* pic = Picture();
  ASSERT_NE(pic, nullptr);
  DisplayView& v = E()->view;
  int px = 0, py = 0;
  for (int k = 0; k < 4; k++) {
    u32 at = 0, first = 0;
    ASSERT_EQ(DisplayMgr_GetLinePosition(&v, pic->line, &at), ENoError);
    ASSERT_EQ(DisplayMgr_GetLinePosition(&v, v.firstVisibleLine, &first), ENoError);
    px = AvailableRect.topLeft.uX + pic->x;
    py = AvailableRect.topLeft.uY + (int)(at - first) - v.firstLineOffset + pic->yOffset;
    if (py >= 1 && py + 17 < DL_RectHeight(&AvailableRect)) break;
    emshost::Rec().texts.clear();
    ASSERT_EQ(ClientProcessMessage(MU_ScrollDown, EBNX_Type_DeviceEvent, 0), ENoError);
    pic = Picture();
  }
  EXPECT_GE(CheckTexts(), 2);
  EXPECT_EQ(PictureMismatches(px, py), 0);
  EXPECT_EQ(emshost::Pixel(px - 1, py - 1), 1);  // the focus box's corner
  EXPECT_TRUE(emshost::WritePng(Png("ems_view.png")));
}

TEST_F(EmsScreen, InEditModeTheCaretBlinksAndASelectionIsInverted) {
  emshost::Rec().editMode = 2;
  Open(MU_ModifyMsg);
  ASSERT_EQ(E()->mode, Editor_Mode_Edit);
  EXPECT_EQ(AvailableRect.bottomRight.uY, 110 - 20);
  EXPECT_GE(CheckTexts(), 3);
  // The caret blinks every 500 ms of the virtual clock: one phase differs
  // from the other in one column of pixels only.
  const std::vector<MByte> on = emshost::Rec().screen;
  const int fired = emshost::Rec().timerFired;
  emshost::AdvanceMs(BLINK_MS);
  EXPECT_EQ(emshost::Rec().timerFired, fired + 1);
  const std::vector<MByte> off = emshost::Rec().screen;
  std::vector<int> columns;
  int changed = 0;
  for (size_t k = 0; k < on.size(); k++)
    if (on[k] != off[k]) {
      changed++;
      if (std::find(columns.begin(), columns.end(), (int)(k % 128)) == columns.end()) columns.push_back((int)(k % 128));
    }
  EXPECT_GT(changed, 4);
  EXPECT_EQ(columns.size(), 1u);
  emshost::AdvanceMs(BLINK_MS);
  EXPECT_EQ(emshost::Rec().screen, on);
  EXPECT_TRUE(emshost::WritePng(Png("ems_edit.png")));

  // Select back over the last six characters: they are inverted.
  ASSERT_EQ(ClientProcessMessage(EBNX_BeginCopy, EBNX_Type_DeviceEvent, 0), ENoError);
  for (int k = 0; k < 6; k++) ASSERT_EQ(ClientProcessMessage(MU_ScrollLeft, EBNX_Type_DeviceEvent, 0), ENoError);
  const std::vector<MByte> selected = emshost::Rec().screen;
  int inverted = 0;
  for (size_t k = 0; k < on.size(); k++) inverted += selected[k] != on[k] && selected[k] != off[k];
  EXPECT_GT(inverted, 6 * 8);  // six characters' cells, 16 rows high, less their glyph pixels
  EXPECT_TRUE(emshost::WritePng(Png("ems_selection.png")));
}

}  // namespace
