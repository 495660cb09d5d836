// Broadcast pages of any content through the cell-broadcast module: the
// area check and the store of the indication script, the lists, joining,
// the idle text and the message texts; saved lists of any bytes from the
// parameter store. Input: records of a kind byte (modulo 4):
//   0 a page: a length byte and that many body bytes after the 12-byte
//     header (serial, coding scheme, page byte pair, identifier, data);
//   1 state: the language mask (word), the network (byte: area network or
//     not), line 1's zonal indicator;
//   2 a reading: the idle text, the newest message, a received and a saved
//     element's text (bytes), a save and a deletion of a received element;
//   3 the saved list's block: offset word (modulo its size), a length byte
//     and the bytes, then loaded and shown.
// After each record every stored page has a page byte a message can have,
// every text ends inside its buffer, and at the end every pool block is
// back and no report blocks.
#include <cstring>

#include "cbint.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hfda.h"
#include "look.h"
#include "net.h"
#include "rtkmsgtest.h"
#include "spvcbi.h"

// The store's save keeps the RAM image the module changed in place; its
// copy to the flash manager is not this target's.
u8* hfd2_31SaveBlockNameInRamImage(u16 v_BlockName, const u8*) { return hfd2_30ReadBlockNameInRamImage(v_BlockName); }

namespace {

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

bool Ended(const char* pp_Text, size_t vp_Size) { return std::memchr(pp_Text, 0, vp_Size) != nullptr; }

void CheckList(const t_hee_smscb_recv_msgs_element* pp_List, u8 n, const char* what) {
  for (u8 i = 0; i < n; ++i) {
    const t_hee_smscb_recv_msgs_element& e = pp_List[i];
    if (e.v_Id == CB_EMPTY_ID) continue;
    const u8 p = e.v_PageNumber >> 4, c = e.v_PageNumber & 0x0F;
    FUZZ_CHECK(p >= 1 && c >= 1 && p <= c, what);
  }
}

void Check() {
  CheckList(gs_RecvCbMsg, CB_RECV, "received page byte");
  CheckList(gs_LatestCbMsg, CB_LATEST, "newest page byte");
  FUZZ_CHECK(Ended(CbTempBuff, sizeof CbTempBuff), "page buffer");
  FUZZ_CHECK(Ended(ga_CBMessageForDisplaying, sizeof ga_CBMessageForDisplaying), "message text");
}

std::vector<u8> Page(u16 id, u8 page, u8 pages, u8 scope, u8 alphabet, u8 language, const char* text) {
  t_spb_AppiReceiveMsgInd m{};
  m.s_Page.s_SerialNumber = {scope, 1, 0x12};
  m.s_Page.s_DataCodingScheme = {alphabet, UPV_NO_CLASS, language, 0};
  m.s_Page.s_Page = {pages, page};
  m.s_Page.v_MsgId = id;
  std::strncpy(m.s_Page.a_Data, text, sizeof m.s_Page.a_Data);
  const u8* b = reinterpret_cast<const u8*>(&m) + 12;
  std::vector<u8> r = {0, static_cast<u8>(sizeof m - 12)};
  r.insert(r.end(), b, b + sizeof m - 12);
  return r;
}

void WriteSeeds() {
  std::vector<u8> s;
  for (const auto& r : {Page(50, 1, 1, 0, 0, 255, "Hello area\r\r"), Page(51, 2, 2, 1, 0, 1, "page two"),
                        Page(51, 1, 2, 1, 0, 1, "page one"), Page(221, 1, 1, 0, 0, 255, "zone")})
    s.insert(s.end(), r.begin(), r.end());
  s.insert(s.end(), {2, 0, 1, 0, 0});
  fuzzkit::WriteSeed("pages-joined", s);
  std::vector<u8> z = {1, 0x02, 0x00, 1, 0x12};
  for (const auto& r : {Page(221, 1, 1, 0, 0, 255, "zone"), Page(60, 1, 3, 0, 2, 0, "\x80\x02\x00\x41\x00\x42"),
                        Page(61, 1, 1, 0, 1, 1, "\x52\xFF xx")})
    z.insert(z.end(), r.begin(), r.end());
  z.insert(z.end(), {3, 0, 0, 8, 50, 0, 0x11, 0, 0, 'o', 'k', 0, 2, 1, 1, 1, 1});
  fuzzkit::WriteSeed("area-languages-saved", z);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  const u32 vl_UsedAtStart = Used();
  din3_GdClearReports();
  lk3_0InitEditBuffer();
  cb0_0init();
  gs_HZInformation.v_Line1ZonalIndicator = 255;
  const t_mcc hz = {MCC_IP, SG_CB, 4, 0, 0, nullptr, 0}, store = {MCC_IP, SG_CB, 0, 0, 0, nullptr, 0};
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 4) {
      case 0: {
        const std::vector<u8> body = in.Bytes(in.Byte());
        const u16 vl_Length = static_cast<u16>(12 + body.size());
        auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
        FUZZ_CHECK(m != nullptr, "pool");
        std::memset(m, 0, vl_Length);
        if (!body.empty()) std::memcpy(reinterpret_cast<u8*>(m) + 12, body.data(), body.size());
        m->v_Length = vl_Length;
        cb0_3ip(rtk_PtrToU32(m), &hz);
        cb0_3ip(rtk_PtrToU32(m), &store);
        RtkReleaseMemory(m);
        break;
      }
      case 1: {
        const u16 mask = in.Word();
        cb1_3write_eeprom(CB_ITEM_LANG, &mask);
        const bool area = (in.Byte() & 1) != 0;
        gv_MccValue = area ? u16{CB_HZ_MCC} : u16{0x0262};
        gv_MncValue = area ? u16{CB_HZ_MNC} : u16{0x0001};
        gs_HZInformation.v_Line1ZonalIndicator = in.Byte();
        break;
      }
      case 2: {
        u32 flags = 0;
        const char* t = cb1_GetReceivedCbMsg(&flags);
        FUZZ_CHECK(t != nullptr && std::strlen(t) < CB_DISPLAY, "idle text");
        cb1_ShowLatest();
        cb1_ShowReceived(in.Byte());
        cb1_ShowSaved(in.Byte());
        const u8 k = in.Byte();
        if ((k & 0x80) != 0) cb1_SaveReceived(k & 0x7F);
        else cb1_DeleteReceived(k);
        break;
      }
      case 3: {
        u8* b = hfd2_30ReadBlockNameInRamImage(CB_BLOCK_SAVED);
        FUZZ_CHECK(b != nullptr, "saved block");
        const u16 at = static_cast<u16>(in.Word() % sizeof(t_hee_smscb_recv_msgs));
        const std::vector<u8> bytes = in.Bytes(in.Byte());
        for (size_t i = 0; i < bytes.size() && at + i < sizeof(t_hee_smscb_recv_msgs); ++i) b[at + i] = bytes[i];
        cb1_LoadSaved();
        CheckList(gs_SavedCbMsg.a_Msg, CB_SAVED, "saved page byte");
        cb1_ShowSaved(0);
        break;
      }
    }
    Check();
  }
  fuzzkit_CheckNoBlockingReport();
  lk3_5RestoreEditBuffer();
  FUZZ_CHECK(Used() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
