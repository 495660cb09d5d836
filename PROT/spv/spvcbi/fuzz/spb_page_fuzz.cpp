// The cell-broadcast supervisor fed what SIM access, RR, ACC and the
// applications send it: EF CBMI and CBMID of any length and content, SIM
// errors, pages of any length, homezone headers, filter requests with any
// body, and the start-up steps in any order. Input: records of a kind byte
// and its bytes (spvrig::Run); a chunk sent as a page also has each of its
// elements read as the AT side would. SPB starts from power-on RAM with
// both files on the card.
#include "fuzzgd.h"
#include "guf.h"
#include "sapi.h"
#include "spb0int.h"
#include "spvrig.h"

namespace {

using spvrig::Bytes;
using spvrig::Event;
using spvrig::Put;
using spvrig::StepOp;

constexpr Event ka_Events[] = {
    {PROCESS_RR, CAPI_RMI_SMSCB_DATA_IND},      {PROCESS_ACC, SPV_CB_LISTEN_FILTER_REQ},
    {PROCESS_ACC, SPV_NEW_STATUS_IND},          {PROCESS_MMI, APPI_CB_ACTIVE_FILTER_REQ},
    {PROCESS_MMI, APPI_CB_READ_FILTER_REQ},     {PROCESS_MMI, APPI_CB_SAVE_FILTER_REQ},
    {PROCESS_MMI, APPI_CB_SERVICES_REQ},        {PROCESS_MMI, APPI_CB_STATUS_REQ},
    {PROCESS_SPB, SPB_HZ_TIMER},
};
constexpr StepOp ka_Steps[] = {{SPV_CB_START_INIT_CBMI_REQ, SPB_STEP_CBMI},
                               {SPV_CB_START_INIT_CBMID_REQ, SPB_STEP_CBMID}};

Bytes Page(u16 vp_Id, u8 vp_Dcs) {
  Bytes p{SPB_PAGE, 0x40, 0x10, static_cast<u8>(vp_Id >> 8), static_cast<u8>(vp_Id), vp_Dcs, 0x11};
  p.resize(1 + SPB_PAGE, 0x0D);
  p[7] = 0xC8, p[8] = 0x32, p[9] = 0x9B, p[10] = 0xFD, p[11] = 0x06;  // "Hello" packed
  return p;
}

// Seeds: both steps, choice 255 and pages in 7-bit, UCS2 and 8-bit; a
// homezone header and its page; a filter save.
void WriteSeeds() {
  Bytes s;
  Put(s, 3, {0}, {});
  Put(s, 0, {0, 8}, {0x00, 0x32, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  Put(s, 3, {1}, {});
  Put(s, 0, {0, 4}, {0x10, 0xC0, 0xFF, 0xFF});
  Put(s, 2, {3}, {0, 0, 0, 0, SPB_CHOICE_ALL});
  Put(s, 2, {0}, Page(0x0032, 0x0F));
  Put(s, 2, {0}, Page(0x0033, 0x11));
  Put(s, 2, {0}, Page(0x0034, 0x44));
  fuzzkit::WriteSeed("steps-and-pages", s);
  Bytes h;
  Put(h, 3, {0}, {});
  Put(h, 0, {0, 2}, {0x00, 0x32});
  Put(h, 2, {1}, {0, 0, 0, 0, 0x40, 0x10, 0x00, 0xDD, 0x0F, 0x11});
  Put(h, 2, {0}, Page(0x00DD, 0x0F));
  Bytes save(4 + 32 + 10 + 2 + 1, 0);
  save[5] = 2, save[6] = 0x01, save[8] = 0x01, save[9] = 0x02, save[48] = SPB_LIST_CBMI;
  Put(h, 2, {5}, save);
  Put(h, 0, {0, 0}, {});
  fuzzkit::WriteSeed("homezone-and-save", h);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_SPB, a_spb_InitIdle), "kernel set-up");
  spvrig::Offer(SPB_EF_CBMI);
  spvrig::Offer(SPB_EF_CBMID);
  spb0_0InitProcess();
  din3_GdClearReports();
  spvrig::Run(PROCESS_SPB, in, ka_Events, ka_Steps);
  // Elements of the last bytes as an encoded page.
  u8 page[1 + SPB_PAGE] = {};
  for (size_t i = 0; i < size && i < sizeof page; ++i) page[i] = data[size - 1 - i];
  for (u8 e = 0; e < 6; ++e) {
    u16 v = 0;
    spb2_32ExtractElementInEncodedSmsCb(page, &v, e);
  }
  FUZZ_CHECK(s_spb_FilterList.s_MsgIdList.v_NbMsgId <= SPB_NB_MSG_ID, "CBMI list within its array");
  FUZZ_CHECK(s_spb_DataDownloadList.v_NbDataDownloadMsgId <= SPB_NB_DOWNLOAD_ID, "download list within its array");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
