// The toolkit process fed what SIM access, ACC, the SMS and cell-broadcast
// supervisors, the network supervisor and the MMI send it: proactive
// commands of any length and declared length, terminal-response and
// envelope answers with any body, control requests of any kind, downloads
// with any lengths, menu selections and the start-up step. Input: records
// of a kind byte and its bytes (spvrig::Run). STK starts from power-on RAM
// with the proactive, menu and USSD services on the card.
#include "fuzzgd.h"
#include "spn.h"
#include "spvcbi.h"
#include "spvmsgi.h"
#include "spvrig.h"
#include "stk0int.h"

namespace {

using spvrig::Bytes;
using spvrig::Event;
using spvrig::Put;
using spvrig::StepOp;

constexpr Event ka_Events[] = {
    {PROCESS_SAP, MOBI_SAP_SIM_TOOLKIT_IND},
    {PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_CNF},
    {PROCESS_SAP, sap_Err(MOBI_SAP_TERMINAL_RESPONSE_REQ)},
    {PROCESS_SAP, MOBI_SAP_ENVELOPE_CNF},
    {PROCESS_SAP, sap_Err(MOBI_SAP_ENVELOPE_REQ)},
    {PROCESS_SAP, MOBI_SAP_SMART_CARD_AVAILABLE_INFO_IND},
    {PROCESS_SAP, MOBI_SAP_SMART_CARD_AVAILABLE_INFO_CNF},
    {PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_IND},
    {PROCESS_ACC, APPI_ACC_DEACTIVATE_CARD_IND},
    {PROCESS_SPM, APPI_SMS_PP_DATA_DOWNLOAD_IND},
    {PROCESS_SPB, APPI_CB_DOWNLOAD_IND},
    {PROCESS_SPN, APPI_NET_LOCAL_INFO_IND},
    {PROCESS_MMI, APPI_STK_MENU_SELECTION_REQ},
    {PROCESS_MMI, APPI_STK_SETUP_CALL_TERMINATED_REQ},
};
constexpr StepOp ka_Steps[] = {{STK_START_INIT_REQ, STK_INIT_ID}};

// Seeds: the step, a command answered and confirmed; a call checked and
// answered with a changed number; a download refused by a busy card.
void WriteSeeds() {
  Bytes s;
  Put(s, 3, {0}, {});
  Put(s, 2, {0}, {0x0B, 0x00, 0xD0, 0x09, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02});
  Put(s, 2, {1}, {0x90});
  Bytes call(4 + 2 + 47, 0);
  call[4] = ACC_RESTRICT_CALL, call[5] = 1, call[6] = UPV_TONNPI_UNKNOWN, call[7] = UPV_CONFIG_GIVEN;
  call[8] = '1', call[9] = '2', call[10] = '3';
  Put(s, 2, {7}, call);
  Put(s, 2, {3}, {0x00, 0x90, 0x0A, 0x00, 0x02, 0x08, 0x86, 0x06, 0x91, 0x21, 0x43, 0x65, 0x87, 0xF9});
  fuzzkit::WriteSeed("command-and-control", s);
  Bytes d;
  Put(d, 3, {0}, {});
  Bytes pp(4 + 1 + 12 + 20, 0);
  pp[4] = 3 + 20, pp[5] = 2, pp[6] = 0x91, pp[7] = 0x44;
  Put(d, 2, {9}, pp);
  Put(d, 2, {4}, {0, 0x47, 0x93, 0x00});
  Put(d, 2, {12}, {0, 0, 0, 0, 5, 1});
  Put(d, 2, {3}, {0, 0x91, 0, 0});
  fuzzkit::WriteSeed("download-and-menu", d);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_STK, a_stk_Init), "kernel set-up");
  for (u8 p : {PROCESS_SPM, PROCESS_SPB, PROCESS_SPN}) rtktest_HostFunction(p, spvrig::Nobody);
  for (u8 r : {STK_ROW_PROACTIVE, STK_ROW_MENU_SELECTION, STK_ROW_USSD_IN_CC}) spvrig::Offer(r);
  stk0_0InitProcess();
  din3_GdClearReports();
  spvrig::Run(PROCESS_STK, in, ka_Events, ka_Steps);
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_STK, 0, &s);
  FUZZ_CHECK(s == a_stk_Init || s == a_stk_Idle || s == a_stk_SIMWait, "one of the toolkit's states");
  FUZZ_CHECK(s == a_stk_SIMWait || p_stk_SimControl == nullptr, "no control record kept outside an exchange");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
