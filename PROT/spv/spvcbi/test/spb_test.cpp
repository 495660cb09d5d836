// The cell-broadcast supervisor: filters from EF CBMI, CBMID and the
// parameter store, the listen requests to RR, and pages decoded, filtered
// and passed on to the MMI, the toolkit or ACC.
#include <cstring>

#include "accessi.h"
#include "cb.h"
#include "din3gd.h"
#include "guf.h"
#include "sapi.h"
#include "spb0int.h"
#include "spvneti.h"
#include "spvtest.h"
#include "stki.h"

namespace {

using Bytes = std::vector<u8>;

class SpbTest : public spvtest::SpvProcessTest {
 protected:
  SpbTest() : SpvProcessTest(PROCESS_SPB, a_spb_InitIdle) {}
  void InitProcess() override {
    Offer(SPB_EF_CBMI);
    Offer(SPB_EF_CBMID);
    Block(SPB_BLOCK_CHOICE, {SPB_CHOICE_CBMI});
    Block(SPB_BLOCK_LOCAL, {0xFF, 0xFF});
    gv_FlagNewSIM = 0;
    v_spn_Line1ZonalIndicator = 255;
    s_stk_Profile.a_Profile[0] = 0xDF;
    spb0_0InitProcess();
  }

 public:
  // Big-endian identifiers, then 0xFF up to vp_Length bytes.
  static Bytes File(const std::vector<u16>& vp_Ids, size_t vp_Length) {
    Bytes b;
    for (u16 i : vp_Ids) b.insert(b.end(), {static_cast<u8>(i >> 8), static_cast<u8>(i)});
    b.resize(vp_Length, 0xFF);
    return b;
  }
  // Both start-up steps with the files' contents.
  void Started(const Bytes& vp_Cbmi, const Bytes& vp_Cbmid = File({}, 12)) {
    Step(SPV_CB_START_INIT_CBMI_REQ, SPB_STEP_CBMI);
    ReadCnf(SPB_EF_CBMI, vp_Cbmi);
    Step(SPV_CB_START_INIT_CBMID_REQ, SPB_STEP_CBMID);
    ReadCnf(SPB_EF_CBMID, vp_Cbmid);
    got.clear();
  }
  void Choose(u8 vp_Choice) const { AppiToProc(APPI_CB_ACTIVE_FILTER_REQ, {vp_Choice}); }
  // The identifiers of the last listen request (mode first).
  Bytes Listen() const {
    const spvtest::Received* r = Last(PROCESS_RR, CAPI_RMI_SMSCB_LISTEN_REQ);
    if (r == nullptr) return {};
    Bytes v{r->body(0)};
    for (u8 i = 0; i < r->body(1); ++i) v.push_back(r->body(2 + i));
    return v;
  }
  // A page: serial, identifier, coding, page octet, content padded with CR.
  static Bytes Page(u16 vp_Id, u8 vp_Dcs, u8 vp_PageOctet, const Bytes& vp_Content, u16 vp_Serial = 0x4321) {
    Bytes p{static_cast<u8>(vp_Serial >> 8), static_cast<u8>(vp_Serial), static_cast<u8>(vp_Id >> 8),
            static_cast<u8>(vp_Id), vp_Dcs, vp_PageOctet};
    p.insert(p.end(), vp_Content.begin(), vp_Content.end());
    p.resize(SPB_PAGE, 0x0D);
    return p;
  }
  // 7-bit packing of GSM characters, padded with CR to the 93 of a page.
  static Bytes Pack(std::string vp_Text) {
    vp_Text.resize(93, '\r');
    Bytes o(82, 0);
    for (size_t i = 0; i < vp_Text.size(); ++i) {
      const u32 c = static_cast<u8>(vp_Text[i]) & 0x7F, bit = static_cast<u32>(i * 7);
      o[bit / 8] |= static_cast<u8>(c << (bit % 8));
      if (bit % 8 > 1 && bit / 8 + 1 < o.size()) o[bit / 8 + 1] |= static_cast<u8>(c >> (8 - bit % 8));
    }
    return o;
  }
  // UCS2 content padded with CR characters.
  static Bytes Ucs2(Bytes vp_Content) {
    while (vp_Content.size() < 82) vp_Content.insert(vp_Content.end(), {0x00, 0x0D});
    return vp_Content;
  }
  void Deliver(const Bytes& vp_Page) const {
    Bytes b{static_cast<u8>(vp_Page.size())};
    b.insert(b.end(), vp_Page.begin(), vp_Page.end());
    Send(PROCESS_RR, PROCESS_SPB, CAPI_RMI_SMSCB_DATA_IND, b);
  }
  t_spb_DecodedSmsCb Shown() const {
    t_spb_DecodedSmsCb d{};
    const spvtest::Received* r = Last(PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND);
    if (r != nullptr) std::memcpy(&d, r->bytes.data() + 12, std::min(sizeof d, r->bytes.size() - 12));
    return d;
  }
};

TEST_F(SpbTest, StartUpReadsTheListsAndAsksRrForThem) {
  // CBMI of 40 bytes: 15 identifiers at most; CBMID of 12 keeps the first 10.
  std::vector<u16> many;
  for (u16 i = 0; i < 12; ++i) many.push_back(static_cast<u16>(0x1100 + i));
  Step(SPV_CB_START_INIT_CBMI_REQ, SPB_STEP_CBMI);
  EXPECT_EQ(State(), a_spb_InitCbmi);
  ReadCnf(SPB_EF_CBMI, File({50, 4352}, 40));
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0, 2), (Bytes{SPB_STEP_CBMI, 0}));
  EXPECT_EQ(s_spb_FilterList.v_NbMaxMsgId, 15);
  EXPECT_EQ(Listen(), (Bytes{0, 0, 50, 0x11, 0x00}));
  EXPECT_NE(Last(PROCESS_MMI, APPI_CB_SERVICES_IND), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_CB_STATUS_IND)->appi(0, 4), (Bytes{SPB_CHOICE_CBMI, 1, 2, 15}));
  Step(SPV_CB_START_INIT_CBMID_REQ, SPB_STEP_CBMID);
  ReadCnf(SPB_EF_CBMID, File(many, 24));
  EXPECT_EQ(s_spb_DataDownloadList.v_NbDataDownloadMsgId, 10);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0, 2), (Bytes{SPB_STEP_CBMID, 0}));
  EXPECT_EQ(Listen().size(), 1u + 2 * 12);
  EXPECT_EQ(State(), a_spb_InitIdle);

  // A read error: CBMI failed, ACC told with the SIM's cause.
  got.clear();
  Step(SPV_CB_START_INIT_CBMI_REQ, SPB_STEP_CBMI);
  SimErr(MOBI_SAP_BINARY_READ_ERR, SPB_EF_CBMI);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_ERR)->appi(2), SPB_STEP_CBMI);
  AppiToProc(APPI_CB_READ_FILTER_REQ, {SPB_LIST_CBMI});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_CB_READ_FILTER_ERR)->appi(0, 3), (Bytes{16, SPB_ERR_FAILED, 1}));
}

TEST_F(SpbTest, FilterRequests) {
  // Before the CBMI step: choices and saves refused with 202.
  Choose(SPB_CHOICE_ALL);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_CB_ACTIVE_FILTER_ERR)->appi(1), SPB_ERR_NOT_STARTED);
  Started(File({50}, 8));
  struct Case {
    u8 choice, cause;
  } cases[] = {{7, SPB_ERR_LIST}, {SPB_CHOICE_LOCAL, SPB_ERR_NOT_STARTED}};
  for (const Case& c : cases) {
    Choose(c.choice);
    EXPECT_EQ(Last(PROCESS_MMI, APPI_CB_ACTIVE_FILTER_ERR)->appi(0, 3), (Bytes{16, c.cause, c.choice}));
  }
  // Saving: 16 identifiers, more than the file holds, an unknown list.
  t_spb_AppiSaveFilterReq q{};
  auto Save = [&](u8 vp_List, u8 vp_Count) {
    q.v_FilterList = vp_List;
    q.s_MsgIdList.v_NbMsgId = vp_Count;
    for (u8 i = 0; i < SPB_NB_MSG_ID; ++i) q.s_MsgIdList.a_MsgId[i] = static_cast<u16>(0x100 + i);
    q.s_LocalCode.v_MsgId = 0x0222;
    const u8* p = reinterpret_cast<const u8*>(&q) + 12;
    AppiToProc(APPI_CB_SAVE_FILTER_REQ, Bytes(p, p + sizeof q - 12));
  };
  for (auto [list, count] : {std::pair<u8, u8>{1, 16}, {1, 5}, {3, 1}}) {
    got.clear();
    Save(list, count);
    EXPECT_EQ(Last(PROCESS_MMI, APPI_CB_SAVE_FILTER_ERR)->appi(1), SPB_ERR_LIST) << int(count);
    EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_BINARY_UPDATE_REQ), 0u);
  }
  // Three identifiers: the file's 8 bytes written, the list taken on its confirmation.
  Save(SPB_LIST_CBMI, 3);
  EXPECT_EQ(State(), a_spb_UpdateCbmi);
  const Bytes u = Requested(MOBI_SAP_BINARY_UPDATE_REQ);
  EXPECT_EQ(Bytes(u.begin(), u.begin() + std::min<size_t>(u.size(), 12)),
            (Bytes{SPB_EF_CBMI, 0, 8, 0, 0x01, 0x00, 0x01, 0x01, 0x01, 0x02, 0xFF, 0xFF}));
  UpdateCnf(SPB_EF_CBMI);
  EXPECT_NE(Last(PROCESS_MMI, APPI_CB_SAVE_FILTER_CNF), nullptr);
  EXPECT_EQ(Listen(), (Bytes{0, 0x01, 0x00, 0x01, 0x01, 0x01, 0x02}));
  // The local identifier: stored at once; then choice 4 listens to it.
  Save(SPB_LIST_LOCAL, 0);
  EXPECT_EQ(Stored(SPB_BLOCK_LOCAL, 2), (Bytes{0x02, 0x22}));
  Choose(SPB_CHOICE_LOCAL);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_CB_ACTIVE_FILTER_CNF)->appi(0, 2), (Bytes{SPB_CHOICE_LOCAL, 4}));
  EXPECT_EQ(Stored(SPB_BLOCK_CHOICE, 1), (Bytes{SPB_CHOICE_LOCAL}));
  EXPECT_EQ(Listen(), (Bytes{0, 0x02, 0x22}));
  AppiToProc(APPI_CB_READ_FILTER_REQ, {SPB_LIST_LOCAL});
  t_spb_AppiReadFilterCnf c{};
  const auto* r = Last(PROCESS_MMI, APPI_CB_READ_FILTER_CNF);
  ASSERT_NE(r, nullptr);
  std::memcpy(&c, r->bytes.data(), std::min(sizeof c, r->bytes.size()));
  EXPECT_EQ(c.s_LocalCode.v_MsgId, 0x0222);
  EXPECT_EQ(c.s_MsgIdList.v_NbMsgId, 3);
  EXPECT_EQ(c.v_NbMaxMsgId, 4);
}

TEST_F(SpbTest, PagesAreFilteredByTheActiveChoice) {
  Started(File({50}, 8), File({0x1000 + 0x0C0, 0x2000}, 12));
  const Bytes text = Pack("Hello");
  struct Case {
    u8 choice;
    u16 id;
    bool mmi, stk;
  } cases[] = {
      {SPB_CHOICE_CBMI, 50, true, false},    {SPB_CHOICE_CBMI, 51, false, false},
      {SPB_CHOICE_ALL, 51, true, false},     {SPB_CHOICE_NONE, 50, false, false},
      {SPB_CHOICE_ALL, 0x10C0, false, true},  // data download to the toolkit only
      {SPB_CHOICE_ALL, 0x1005, false, false},
  };
  for (const Case& k : cases) {
    Choose(k.choice);
    got.clear();
    const std::vector<u32> vl_Before = Gd();
    Deliver(Page(k.id, 0x0F, 0x11, text));
    EXPECT_EQ(Count(PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND), k.mmi ? 1u : 0u) << int(k.choice) << " " << k.id;
    EXPECT_EQ(Count(PROCESS_MMI, APPI_CB_RECEIVE_MSG_PDU_IND), k.mmi ? 1u : 0u);
    EXPECT_EQ(Count(PROCESS_STK, APPI_CB_DOWNLOAD_IND), k.stk ? 1u : 0u);
    // Pages no one takes are reported, but those of 0x1000-0x10FF.
    const bool vl_Reported = Gd().size() > vl_Before.size();
    EXPECT_EQ(vl_Reported, !k.mmi && !k.stk && k.id != 0x1005) << k.id;
  }
  // Without the toolkit's profile bit a download page goes nowhere.
  s_stk_Profile.a_Profile[0] = 0;
  got.clear();
  Deliver(Page(0x10C0, 0x0F, 0x11, text));
  EXPECT_EQ(Count(PROCESS_STK, APPI_CB_DOWNLOAD_IND), 0u);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND), 0u);
  // A page under 88 octets is dropped.
  Send(PROCESS_RR, PROCESS_SPB, CAPI_RMI_SMSCB_DATA_IND, {40, 0x43, 0x21, 0, 51, 0x0F, 0x11});
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND), 0u);
}

TEST_F(SpbTest, PagesAreDecoded) {
  Started(File({}, 8));
  Choose(SPB_CHOICE_ALL);
  struct Case {
    u8 dcs, page;
    Bytes content;
    Bytes text;  // a_Data's first bytes
    u8 pages, number;
  } cases[] = {
      // 7-bit with its CR padding cut; page octet 0 reads 1 of 1.
      {0x0F, 0x00, Pack("Traffic"), {'T', 'r', 'a', 'f', 'f', 'i', 'c', 0}, 1, 1},
      // Language prefix "EN" and CR removed.
      {0x10, 0x23, Pack("EN\rNews"), {'N', 'e', 'w', 's', 0}, 3, 2},
      // UCS2 with a language prefix: the APPI form.
      {0x11, 0x12, Ucs2({'e', 'n', 0x4E, 0x2D, 0x00, 0x41}), {0x80, 2, 0x4E, 0x2D, 0x00, 0x41, 0}, 2, 1},
      // 8-bit: a zero byte and its length in front.
      {0x44, 0x11, {1, 2, 3}, {0, 82, 1, 2, 3, 0x0D}, 1, 1},
  };
  for (const Case& k : cases) {
    got.clear();
    Deliver(Page(0x0321, k.dcs, k.page, k.content, 0x4567));
    const t_spb_DecodedSmsCb d = Shown();
    EXPECT_EQ(Bytes(d.a_Data, d.a_Data + k.text.size()), k.text) << int(k.dcs);
    EXPECT_EQ(d.s_Page.v_MaxPages, k.pages);
    EXPECT_EQ(d.s_Page.v_PageNumber, k.number);
    EXPECT_EQ(d.v_MsgId, 0x0321);
    EXPECT_EQ(d.s_SerialNumber.v_GeoScope, 1);
    EXPECT_EQ(d.s_SerialNumber.v_MsgCode, 0x056);
    EXPECT_EQ(d.s_SerialNumber.v_UpdateNumber, 7);
  }
}

TEST_F(SpbTest, HomezonePageGoesToAccOnceOrTimesOut) {
  Started(File({50}, 8));
  const Bytes header{0x40, 0x00, 0x00, 0xDD, 0x0F, 0x11};
  Bytes b = header;
  AppiToProc(SPV_CB_LISTEN_FILTER_REQ, b, PROCESS_ACC);
  EXPECT_EQ(Listen(), (Bytes{0, 0, 50, 0x00, 0xDD}));
  got.clear();
  Deliver(Page(0xDD, 0x0F, 0x11, Pack("Home zone 12345")));
  const spvtest::Received* r = Last(PROCESS_ACC, SPV_CB_SMSCB_DATA_IND);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->appi(0, 6), header);
  EXPECT_EQ(r->appi(6, 13), (Bytes{'H', 'o', 'm', 'e', ' ', 'z', 'o', 'n', 'e', ' ', '1', '2', 0}));
  EXPECT_EQ(Listen(), (Bytes{0, 0, 50}));
  // A second one is any page: not in the CBMI list, reported.
  got.clear();
  Deliver(Page(0xDD, 0x0F, 0x11, Pack("Again")));
  EXPECT_EQ(Count(PROCESS_ACC, SPV_CB_SMSCB_DATA_IND), 0u);

  // No page within the timer: ACC gets the header with an empty text.
  AppiToProc(SPV_CB_LISTEN_FILTER_REQ, b, PROCESS_ACC);
  got.clear();
  Tick(SPB_HZ_TICKS + 2);
  r = Last(PROCESS_ACC, SPV_CB_SMSCB_DATA_IND);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->appi(6), 0);
  EXPECT_EQ(Listen(), (Bytes{0, 0, 50}));
}

TEST_F(SpbTest, ElementsOfAnEncodedPage) {
  u8 page[1 + SPB_PAGE] = {SPB_PAGE, 0x12, 0x34, 0x00, 0x32, 0x0F, 0x03};
  struct Case {
    u8 element;
    u16 value;
  } cases[] = {{0, 0x1234}, {1, 0x0F}, {2, 1}, {3, 3}, {4, SPB_PAGE}};
  for (const Case& c : cases) {
    u16 v = 0xBEEF;
    EXPECT_TRUE(spb2_32ExtractElementInEncodedSmsCb(page, &v, c.element));
    EXPECT_EQ(v, c.value) << int(c.element);
  }
  // An unknown element or a page too short for it: nothing written.
  u16 v = 0xBEEF;
  EXPECT_FALSE(spb2_32ExtractElementInEncodedSmsCb(page, &v, 5));
  page[0] = 4;
  EXPECT_FALSE(spb2_32ExtractElementInEncodedSmsCb(page, &v, 1));
  EXPECT_EQ(v, 0xBEEF);
}

}  // namespace
