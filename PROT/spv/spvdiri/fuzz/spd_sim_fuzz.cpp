// The phonebook supervisor fed what SIM access, the parameter store, ACC
// and the applications send it: dialling-number, information-number,
// extension and capability records of any length and content, SIM errors,
// list information with any sizes, call-list order tables and entries,
// start-up steps in any order, and every client request with any body.
// Input: records of a kind byte and its bytes (kind modulo 5):
//   0 the oldest pending SIM request answered: a 16-bit declared length,
//     then a chunk of data;
//   1 the oldest pending SIM request refused: cause select, SW1, SW2;
//   2 a message to SPD: a selector byte, then a chunk (the body after the
//     kernel header);
//   3 a start-up step: a list byte;
//   4 the call lists' order table: a chunk.
// SPD starts from power-on RAM for every input with every list file on
// the card and a layout of small lists.
#include "fuzzgd.h"
#include "hfdfmm.h"
#include "hostt9.h"
#include "sapi.h"
#include "spd0int.h"
#include "spvrig.h"

namespace {

using spvrig::Bytes;
using spvrig::Event;
using spvrig::Put;

constexpr Event ka_Events[] = {
    {PROCESS_ACC, SPV_LIST_INFO_IND},         {PROCESS_ACC, SPV_NEW_STATUS_IND},
    {PROCESS_ACC, SPV_NEW_SIM_CARD_IN_IND},   {PROCESS_ACC, SPV_DIR_RESTRICT_MODE_CHG_IND},
    {PROCESS_ACC, SPV_DIR_CHECK_PHONE_NUMBER_REQ}, {PROCESS_MMI, APPI_DIR_READ_REQ},
    {PROCESS_MMI, APPI_DIR_READ_NEXT_REQ},    {PROCESS_MMI, APPI_DIR_READ_PREVIOUS_REQ},
    {PROCESS_MMI, APPI_DIR_SAVE_REQ},         {PROCESS_MMI, APPI_DIR_DELETE_REQ},
    {PROCESS_MMI, APPI_DIR_LIST_STATUS_REQ},  {PROCESS_MMI, APPI_DIR_SERVICES_REQ},
    {PROCESS_MMI, APPI_DIR_CHANGE_MODE_REQ},  {PROCESS_MMI, APPI_DIR_RESTRICTION_REQ},
    {PROCESS_MMI, APPI_DIR_CHECK_PHONE_NUMBER_REQ}, {PROCESS_MMI, APPI_DIR_COMPAR_METHOD_READ_REQ},
    {PROCESS_MMI, APPI_DIR_COMPAR_METHOD_UPD_REQ},  {PROCESS_MMI, APPI_DIR_ACTIVATION_REQ},
    {PROCESS_TIPC, APPI_DIR_LIST_DATA_READ_REQ},
    {PROCESS_SAP, MOBI_SAP_RECORD_UPDATE_CNF},     {PROCESS_FMM, MOBI_FMM_READ_BLOCKNAME_CNF},
};
constexpr u8 ka_Files[] = {11, 12, 15, 46, 17, 44, 21, 14, 18, 19, 20, 22};

Bytes Record(const char* pp_Name, Bytes vp_Number, u8 vp_Ext = 0xFF) {
  Bytes r(6, 0xFF);
  for (int i = 0; pp_Name[i] != 0 && i < 6; ++i) r[i] = static_cast<u8>(pp_Name[i]);
  vp_Number.resize(12, 0xFF);
  r.insert(r.end(), vp_Number.begin(), vp_Number.end());
  r.insert(r.end(), {0xFF, vp_Ext});
  return r;
}

// Seeds: ADN read with an extended number, then a read, a save and a
// number check.
void WriteSeeds() {
  Bytes s;
  Put(s, 3, {SPD_EXT1}, {});
  Put(s, 0, {0, 13}, {2, 1, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Put(s, 0, {0, 13}, Bytes(13, 0xFF));
  Put(s, 3, {SPD_ADN}, {});
  Put(s, 0, {0, 20}, Record("Ann", {11, 0x81, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0x32, 0x54, 0x76, 0x98}, 1));
  Put(s, 0, {0, 20}, Record("Bob", {3, 0x81, 0x21, 0xF3}));
  Put(s, 0, {0, 20}, Bytes(20, 0xFF));
  Put(s, 2, {5}, {1, 0, 1, 0, 11, 4});
  Bytes save{1, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  save.insert(save.end(), {'1', '2', '3'});
  save.resize(10 + 42 + 14, 0);
  save.insert(save.end(), {4, 'Z', 'o', 'e'});
  Put(s, 2, {8}, save);
  Put(s, 0, {0, 0}, {});
  Put(s, 2, {4}, {0, 0, 0, 0, 0, 0, '1', '2', '3'});
  fuzzkit::WriteSeed("adn-read-save", s);
  Bytes inf;
  Put(inf, 3, {SPD_INFNB}, {});
  Put(inf, 0, {0, 20}, {3, 0x11, 'T', 'o', 'p', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xFF, 0xFF, 0xFF});
  Put(inf, 0, {0, 20}, {3, 0x02, 'S', 'u', 'b', 3, 0x81, 0x21, 0xF3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xFF, 0xFF, 0xFF});
  Put(inf, 0, {0, 20}, Bytes(20, 0xFF));
  Put(inf, 2, {5}, {0x40, 0, 1, 0, 26, 4});
  Put(inf, 4, {8}, {15, 1, 0xFF, 0xFF, 16, 1, 0xFF, 0xFF});  // the chunk's length in the head
  fuzzkit::WriteSeed("infnb-clist", inf);
  // A call saved into sub-list 0x0100, read back from its block.
  Bytes calls;
  Bytes call{0, 1, 0, 0, 0x20, 0x12, 0x31, 0x01, 0xFF, 0};
  call.insert(call.end(), {'5', '5', '5'});
  call.resize(10 + 42 + 14, 0);
  call.insert(call.end(), {4, 0});
  Put(calls, 2, {8}, call);
  Put(calls, 2, {5}, {0, 1, 1, 0, 11, 4});
  Put(calls, 2, {20}, {0x02, 0x0C, 0, 0, 0x20, 0x12, 0x31, 0x01, 3, 0x81, 0x55, 0xF5});
  fuzzkit::WriteSeed("call-list-entry", calls);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_SPD, a_spd_InitProcess), "kernel set-up");
  rtktest_HostFunction(PROCESS_TIPC, spvrig::Nobody);
  rtktest_SpawnTask(33, 153, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(33)); });
  for (u8 f : ka_Files) spvrig::Offer(f);
  hostt9::Install();
  hostt9::Reset();
  spd0_0InitInstance();
  din3_GdClearReports();
  // Small lists: ADN 3 x 20, INFNB 3 x 20, EXT1 2 x 13, CCP 2 x 14, FDN 2 x 20.
  Bytes info{5, 11, 3, 20, 44, 3, 20, 18, 2, 13, 14, 2, 14, 12, 2, 20};
  info.resize(60, 0);
  spvrig::Send(PROCESS_ACC, PROCESS_SPD, SPV_LIST_INFO_IND, info);
  auto Table = [](const Bytes& rows) {
    Bytes b{0x01, 0x0C, 0, 0};
    b.insert(b.end(), rows.begin(), rows.end());
    spvrig::Send(PROCESS_FMM, PROCESS_SPD, MOBI_FMM_READ_BLOCKNAME_CNF, b);
  };
  Table({});
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 5) {
      case 0: spvrig::AnswerSim(PROCESS_SPD, in); break;
      case 1: spvrig::RefuseSim(PROCESS_SPD, in); break;
      case 2: {
        const Event& e = ka_Events[in.Byte() % std::size(ka_Events)];
        Bytes b = in.Chunk();
        // The parameter store answers only what was asked.
        if (e.from == PROCESS_FMM && !spd_ClistReadPending()) break;
        if (e.from != PROCESS_SAP && e.from != PROCESS_FMM) b.insert(b.begin(), 4, 0);
        spvrig::Send(e.from, PROCESS_SPD, e.op, b);
        break;
      }
      case 3: {
        const u8 l = in.Byte() % SPD_NB_LISTS;
        spvrig::Send(PROCESS_ACC, PROCESS_SPD, static_cast<t_OperationType>(SPV_DIR_START_INIT_ADN_REQ + 8 * l),
                     {0, 0, 0, 0, l, ACC_CONFIRMATION});
        break;
      }
      default: Table(in.Chunk()); break;
    }
  }
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPD, 0, &s);
  FUZZ_CHECK(s != nullptr, "SPD has a state");
  FUZZ_CHECK(v_spd_NbSortRecord <= v_spd_SortCapacity, "sort tables within their region");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
