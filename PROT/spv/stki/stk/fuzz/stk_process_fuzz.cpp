// The toolkit process fed what SIM access, ACC, the SMS and cell-broadcast
// supervisors, the network supervisor and the MMI send it: proactive
// commands of any length and declared length, the MMI's answers to them and
// the call supervisor's to a toolkit call, terminal-response and
// envelope answers with any body, control requests of any kind, downloads
// with any lengths, menu selections and the start-up step; the
// notifications' and REFRESH's services answering with any body. Input: records
// of a kind byte and its bytes (spvrig::Run). STK starts from power-on RAM
// with the proactive, menu and USSD services on the card.
#include "fuzzgd.h"
#include "spc.h"
#include "spn.h"
#include "spvcbi.h"
#include "spvmsgi.h"
#include "spvrig.h"
#include "spvssi.h"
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
    {PROCESS_MMI, STK_MMI_COMMAND_RJT},
    {PROCESS_MMI, STK_MMI_SETUP_MENU_RSP},
    {PROCESS_MMI, STK_MMI_SELECT_ITEM_RSP},
    {PROCESS_MMI, STK_MMI_GET_INKEY_RSP},
    {PROCESS_MMI, STK_MMI_GET_INPUT_RSP},
    {PROCESS_MMI, STK_MMI_DISPLAY_TEXT_RSP},
    {PROCESS_MMI, STK_MMI_SETUP_CALL_RSP},
    {PROCESS_SPC, APPI_CALL_MO_SETUP_CNF},
    {PROCESS_SPC, APPI_CALL_MO_SETUP_ERR},
    {PROCESS_SPC, APPI_CALL_MO_CONNECT_IND},
    {PROCESS_SPC, APPI_CALL_ASYNC_DISCONNECT_IND},
    {PROCESS_SPC, upv_OpWithKind(APPI_CALL_DISCONNECT_CNF, UPV_IND)},
    {PROCESS_MMI, STK_MMI_NOTIFICATION_RSP},
    {PROCESS_MMI, STK_MMI_LAUNCH_BROWSER_RSP},
    {PROCESS_MMI, STK_MMI_REPORT_RSP},
    {PROCESS_SPM, APPI_SMS_SEND_MSG_PDU_CNF},
    {PROCESS_SPM, APPI_SMS_SEND_MSG_PDU_ERR},
    {PROCESS_SPS, sps_Cnf(APPI_SS_INTERROGATION_REQ)},
    {PROCESS_SPS, sps_Err(APPI_SS_INTERROGATION_REQ)},
    {PROCESS_SPS, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ)},
    {PROCESS_SPS, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ)},
    {PROCESS_SPC, APPI_CALL_DTMF_SEND_FINISH_IND},
    {PROCESS_ACC, APPI_ACC_REFRESH_CNF},
    {PROCESS_ACC, APPI_ACC_REFRESH_ERR},
    {PROCESS_ACC, APPI_ACC_RESET_CNF},
    {PROCESS_SPS, APPI_SS_ASN1_NOTIFY_IND},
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
  // A menu of two items, a GET INPUT answered in UCS2, a call placed.
  Bytes m;
  Put(m, 3, {0}, {});
  Put(m, 2, {0}, {0x19, 0x00, 0xD0, 0x17, 0x81, 0x03, 0x01, 0x25, 0x00, 0x82, 0x02, 0x81, 0x82, 0x85, 0x01, 'M',
                  0x8F, 0x03, 0x01, 'a', 'b', 0x8F, 0x04, 0x02, 0x80, 0x00, 0x41});
  Put(m, 2, {15}, {0, 0, 0, 0, 1, 0, 0, 0});
  Put(m, 2, {1}, {0x91});
  Put(m, 2, {0}, {0x13, 0x00, 0xD0, 0x11, 0x81, 0x03, 0x02, 0x23, 0x03, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x02, 0x04,
                  'P', 0x91, 0x02, 0x00, 0x05});
  Put(m, 2, {18}, {0, 0, 0, 0, 2, 0, 0, 0, 2, 0x80, 0x02, 0x00, 0x41, 0x04, 0x10});
  Put(m, 2, {1}, {0x91});
  Put(m, 2, {0}, {0x0F, 0x00, 0xD0, 0x0D, 0x81, 0x03, 0x03, 0x10, 0x00, 0x82, 0x02, 0x81, 0x83, 0x86, 0x02, 0x81,
                  0x21});
  Put(m, 2, {20}, {0, 0, 0, 0, 3, 0, 0, 0});
  Put(m, 2, {21}, {0, 0, 0, 0, 1, 1});
  Put(m, 2, {23}, {0, 0, 0, 0, 1});
  fuzzkit::WriteSeed("menu-input-call", m);
  // SEND SMS sent, SEND USSD answered, SEND SS refused, a file change
  // refresh and a browser launched.
  Bytes n;
  Put(n, 3, {0}, {});
  Put(n, 2, {0}, {0x17, 0x00, 0xD0, 0x15, 0x81, 0x03, 0x01, 0x13, 0x01, 0x82, 0x02, 0x81, 0x83, 0x8B, 0x0A, 0x01,
                  0x00, 0x02, 0x81, 0x21, 0x00, 0x04, 0x02, 'H', 'i'});
  Put(n, 2, {26}, {0, 0, 0, 0, 1, 0, 0, 0});
  Put(n, 2, {29}, {0, 0, 0, 0, 0});
  Put(n, 2, {28}, {0, 0, 0, 0, 0});
  Put(n, 2, {1}, {0x91});
  Put(n, 2, {0}, {0x12, 0x00, 0xD0, 0x10, 0x81, 0x03, 0x02, 0x12, 0x00, 0x82, 0x02, 0x81, 0x83, 0x8A, 0x06, 0x0F,
                  0xAA, 0x18, 0x0C, 0x36, 0x02});
  Put(n, 2, {26}, {0, 0, 0, 0, 2, 0, 0, 0});
  Put(n, 2, {33}, {0, 0, 0, 0, 0, 0x0F, 'O', 'K'});
  Put(n, 2, {1}, {0x91});
  Put(n, 2, {0}, {0x0F, 0x00, 0xD0, 0x0D, 0x81, 0x03, 0x03, 0x11, 0x00, 0x82, 0x02, 0x81, 0x83, 0x89, 0x03, 0xFF,
                  0xBA, 0x12});
  Put(n, 2, {26}, {0, 0, 0, 0, 3, 0, 0, 0});
  Put(n, 2, {32}, {0, 0, 0, 0, 3, 0x0D});
  Put(n, 2, {1}, {0x91});
  Put(n, 2, {0}, {0x14, 0x00, 0xD0, 0x12, 0x81, 0x03, 0x04, 0x01, 0x01, 0x82, 0x02, 0x81, 0x82, 0x92, 0x07, 0x01,
                  0x3F, 0x00, 0x7F, 0x20, 0x6F, 0xAD});
  Put(n, 2, {36}, {0, 0, 0, 0, 0});
  Put(n, 2, {1}, {0x91});
  Put(n, 2, {0}, {0x10, 0x00, 0xD0, 0x0E, 0x81, 0x03, 0x05, 0x15, 0x00, 0x82, 0x02, 0x81, 0x82, 0xB1, 0x03, 'a',
                  '/', 'b'});
  Put(n, 2, {27}, {0, 0, 0, 0, 5, 0, 0, 0});
  Put(n, 2, {1}, {0x90});
  fuzzkit::WriteSeed("notifications-refresh-browser", n);
  // SEND SS confirmed, then the network's result for the card.
  Bytes r;
  Put(r, 3, {0}, {});
  Put(r, 2, {0}, {0x0F, 0x00, 0xD0, 0x0D, 0x81, 0x03, 0x01, 0x11, 0x00, 0x82, 0x02, 0x81, 0x83, 0x89, 0x03, 0xFF,
                  0xBA, 0x12});
  Put(r, 2, {26}, {0, 0, 0, 0, 1, 0, 0, 0});
  Put(r, 2, {31}, {0, 0, 0, 0, 0x21});
  Put(r, 2, {39}, {0, 0, 0, 0, 4, 0x0E, 0x80, 0x01, 0x05});
  Put(r, 2, {1}, {0x90});
  fuzzkit::WriteSeed("send-ss-result", r);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_STK, a_stk_Init), "kernel set-up");
  for (u8 p : {PROCESS_SPM, PROCESS_SPB, PROCESS_SPN, PROCESS_SPS}) rtktest_HostFunction(p, spvrig::Nobody);
  for (u8 r : {STK_ROW_PROACTIVE, STK_ROW_MENU_SELECTION, STK_ROW_USSD_IN_CC}) spvrig::Offer(r);
  stk0_0InitProcess();
  din3_GdClearReports();
  spvrig::Run(PROCESS_STK, in, ka_Events, ka_Steps);
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_STK, 0, &s);
  FUZZ_CHECK(s == a_stk_Init || s == a_stk_Idle || s == a_stk_SIMWait || s == a_stk_MmiWait || s == a_stk_CallWait ||
                 s == a_stk_ServiceWait,
             "one of the toolkit's states");
  u32 vl_Items = 0;
  for (const t_stk_ItemObject* o = p_stk_ItemObjects; o != nullptr && vl_Items <= 32; o = o->p_Next, ++vl_Items)
    FUZZ_CHECK(o->p_Text != nullptr && (o->v_Info & 0xFFFF) <= 255, "an item's text in its chain");
  FUZZ_CHECK(vl_Items <= 32, "at most 32 items in the chain");
  FUZZ_CHECK(s == a_stk_SIMWait || p_stk_SimControl == nullptr, "no control record kept outside an exchange");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
