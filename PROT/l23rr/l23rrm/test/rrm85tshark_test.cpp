// CSN.1 messages against tshark, where it is installed: downlink vectors
// decoded by RR and by tshark (RLC/MAC control blocks behind a MAC header,
// SI13 as GSMTAP BCCH blocks) show the same fields; the uplink blocks RR
// encodes, behind the header octet MAC puts in, read back without a
// malformed or expert mark and with the fields RR wrote.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <unistd.h>

#include "rrm85csn1.h"
#include "rrmcsn1.h"
#include "rrmtshark.h"

namespace {

using namespace rrmtest;

using Fields = std::vector<std::pair<std::string, u32>>;

// The wanted values are mostly taken from what RR decoded, so a comparison sets two independent
// decoders against each other. A field that both should show is left unchecked if it isn't listed
// here.
struct Vector {
  Bytes block;   // as the air carries it
  Fields want;   // tshark field names (after the protocol prefix) and values, in order
};

// The wanted fields appear in this order, with these values.
void ExpectFields(const fixture_Fields& got, const Vector& v, const std::string& prefix, size_t index) {
  fixture_ExpectFields(got, v.want, "vector " + std::to_string(index), prefix);
}

class Csn1Tshark : public RrTest {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before the RR state is prepared, and the test body then doesn't run at
    // all.
    if (!HaveTshark()) GTEST_SKIP() << "tshark not installed";
    RrTest::SetUp();
    v_rrm_BandIndicator = 0;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  }
  // Decodes a control block's text (after its MAC header).
  static const t_PakDLinkMessageType& Decode(u16 code, const Bytes& block) {
    // The first octet is the MAC header, which tshark needs and the RR decoder doesn't expect.
    // Pointer and length both step over it, so offsets inside the decoder count from the message
    // type.
    EXPECT_EQ(rrm85_01Csn1InitMsgDecode(code, block.data() + 1, static_cast<u16>(block.size() - 1)), 0);
    return s_rrm_PakDLinkMsg;
  }
  // The acknowledgement type has its own parameter because tshark doesn't name it under the
  // options prefix on the downlink and names it differently again for SI13. The PAN values aren't
  // included, since they are present in just some messages; PSI1 adds them itself.
  static Fields CellOptions(const t_GprsCellOptionsType& o, const std::string& p, const std::string& ack) {
    return {{p + "nmo", o.NMO}, {p + "t3168", o.T3168}, {p + "t3192", o.T3192}, {p + "drx_timer_max", o.DrxTimerMax},
            {p + "access_burst_type", o.AccessBurstType}, {ack, o.ControlAckType}, {p + "bs_cv_max", o.BsCvMax}};
  }
};

// The order is kept and repeated names stay, which matters because a list such as the removed
// frequencies shows the same field name several times.
Fields Join(Fields a, const Fields& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Csn1Tshark, DownlinkMessagesShowTheDecodedFields) {
  // The blocks are collected first and dissected together at the end. Each scope builds one
  // message, lets RR decode it and stores plain numbers, so nothing in the list depends on the
  // global record any more.
  std::vector<Vector> v;
  {  // PSI1
    Bits b;
    b.Put(0x40, 8).Put(0x31, 6).Put(0, 2).Put(3, 3).Put(4, 4).Put(2, 4).Put(5, 6).Put(0, 1).Put(1, 1);
    // Unlike the PSI13 below, this message has its PAN bit set, followed by the three values 1, 2
    // and 7.
    b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(1, 1).Put(1, 3).Put(2, 3).Put(7, 3);
    b.Put(1, 1).Put(20, 6);
    // Length code 20 stands for 21 extension bits. Both decoders have to pass over the same
    // number, or the PRACH and power control fields after it would differ.
    for (int i = 0; i < 21; ++i) b.Put(0, 1);
    b.Put(0x1234, 16).Put(0x1B, 8).Put(5, 4).Put(6, 4).Put(0, 1).Put(0, 1).Put(1, 2).Put(2, 4).Put(3, 4);
    b.Put(5, 4).Put(16, 5).Put(16, 5).Put(3, 4).Put(1, 1).Put(1, 1).Put(8, 4).Put(1, 1).Put(0, 1);
    const Bytes blk = b.Block();
    const t_Psi1MsgType& m = Decode(RRM_CSN_PSI1, blk).s_Psi1Msg;
    const t_GlobalPowerControlParamsType& pc = m.s_GlobalPowerControlParams;
    // The names stand in the order of the bits in the message. A new field has to go in at its
    // place in the block, not simply at the end, because the comparison follows the order.
    v.push_back({blk, Join(Join({{"dl.psi1_pbcch_change_mark", m.PbcchChangeMark}, {"dl.psi1_psi_change_field", m.PsiChangeField},
                               {"dl.psi1_psi1_repeat_period", m.Psi1RepeatPeriod}, {"dl.psi1_psi_count_lr", m.PsiCountLr},
                               {"dl.psi1_measurement_order", m.MeasurementOrder}},
                              CellOptions(m.s_GprsCellOptions, "dl.gprs_cell_options_", "dl.ack_type")),
                          {{"dl.gprs_cell_options_pan_dec", m.s_GprsCellOptions.PanDec},
                           {"dl.gprs_cell_options_pan_inc", m.s_GprsCellOptions.PanInc},
                           {"dl.gprs_cell_options_pan_max", m.s_GprsCellOptions.PanMax},
                           {"dl.prach_s", m.s_PrachControlParams.S}, {"dl.prach_tx_int", m.s_PrachControlParams.TxInt},
                           {"dl.pccch_org_bs_pcc_rel", m.s_PccchOrgParams.BsPccRel},
                           {"dl.pccch_org_pbcch_blks", m.s_PccchOrgParams.BsPbCchBlks},
                           {"dl.pccch_org_pag_blks_res", m.s_PccchOrgParams.BsPagBlksRes},
                           {"dl.pccch_org_prach_blks", m.s_PccchOrgParams.BsPrachBlks}, {"dl.alpha", pc.Alpha},
                           {"dl.t_avg_w", pc.TAvgW}, {"dl.t_avg_t", pc.TAvgT}, {"dl.pb", pc.Pb},
                           {"dl.pc_meas_chan", pc.PcMeasChan}, {"dl.int_meas_channel_list_avail", pc.IntMeasChanListAvail},
                           {"dl.n_avg_i", pc.NAvgI}, {"dl.psi1_psi_status_ind", m.PsiStatusInd}})});
  }
  {  // PSI2: cell identity, a reference frequency list, cell allocation, an allocation, a PCCCH carrier
    Bits b;
    b.Put(0x40, 8).Put(0x32, 6).Put(0, 2).Put(1, 2).Put(0, 3).Put(2, 3).Put(1, 1);
    // The location area is five octets: three for the network, then two for the area code. The
    // last two, 0x00 and 0x01, give the code 1, which is put together again below because RR keeps
    // the octets as they came.
    for (u8 o : {0x00, 0xF1, 0x10, 0x00, 0x01}) b.Put(o, 8);
    b.Put(0, 8).Put(0x1B39, 16).Put(0, 1);
    // List number 1 has length code 0, which is followed by three octets of contents. The first
    // two are compared one by one, under the same field name.
    b.Put(1, 1).Put(1, 4).Put(0, 4).Put(0x87, 8).Put(0x67, 8).Put(0x00, 8).Put(0, 1);
    b.Put(1, 1).Put(1, 4).Put(0, 1);
    // Allocation 2 refers to frequency list 1, closes its references with a zero bit and then
    // gives a bitmap. Length code 7 means the eight bits of 0xA5.
    b.Put(1, 1).Put(2, 4).Put(5, 6).Put(1, 1).Put(1, 4).Put(0, 1).Put(0, 1).Put(7, 6).Put(0xA5, 8).Put(0, 1);
    b.Put(1, 1).Put(3, 3).Put(0, 1).Put(1, 1).Put(871, 10).Put(0x30, 8).Put(0, 1).Put(0, 1);
    const Bytes blk = b.Block();
    const t_Psi2MsgType& m = Decode(RRM_CSN_PSI2, blk).s_Psi2Msg;
    const t_ReferenceFrequencyListType& r = m.s_ReferenceFrequencyList[0];
    const t_GprsMobileAllocationListType& a = m.s_GprsMobileAllocationList[0];
    const t_PccchDescriptionListType& d = m.s_PccchDescriptionList[0];
    // Where the two sides keep a value in different forms, it is converted here: tshark shows the
    // real bitmap size, so MaLength gets one added, 7 + 1 = 8.
    v.push_back({blk,
                 {{"dl.psi2_change_mark", m.Psi2ChangeMark}, {"dl.psi2_INDEX", m.Psi2Index}, {"dl.psi2_COUNT", m.Psi2Count},
                  {"dl.lai_lac", static_cast<u32>(m.s_CellIdentity.LocAreaIdentity[3] << 8 | m.s_CellIdentity.LocAreaIdentity[4])},
                  {"dl.rac", m.s_CellIdentity.Rac}, {"dl.cell_id_cell_identity", m.s_CellIdentity.CellIdentity},
                  {"dl.psi2_ref_freq_number", r.RflNumber}, {"dl.psi2_ref_freq_length", r.RflContLen},
                  {"dl.psi2_ref_freq", r.RflContents[0]}, {"dl.psi2_ref_freq", r.RflContents[1]},
                  {"dl.cell_allocation_rfl_number", m.CellAllocListRflNumber[0]}, {"dl.psi2_ma_number", a.MaNumber},
                  {"dl.hsn", a.s_GprsMobileAllocation.Hsn},
                  {"dl.gprs_mobile_allocation_rfl_number", a.s_GprsMobileAllocation.RflNumber[0]},
                  {"dl.bitlength", a.s_GprsMobileAllocation.u_ArfcnIndex.s_MaDescription.MaLength + 1u}, {"dl.tsc", d.Tsc},
                  {"dl.arfcn", d.u_PccchCarrierList.s_NonHoppingCarriersStruct[0].Arfcn}}});
  }
  {  // PSI3 with a group of three cells
    Bits b;
    b.Put(0x40, 8).Put(0x33, 6).Put(0, 2).Put(1, 2).Put(2, 4).Put(0, 1).Put(1, 1).Put(10, 6).Put(19, 5).Put(0, 1).Put(1, 2);
    b.Put(2, 3).Put(1, 1).Put(0, 1).Put(1, 1).Put(0, 1).Put(0, 1);
    b.Put(1, 1).Put(600, 10).Put(8, 6).Put(0, 8).Put(2, 4).Put(2, 3);
    // Width code 2 above makes these differences three bits wide, so each cell lies 5 above the
    // one before. The set bit after the BSIC is the first one of the cell selection part and says
    // that the cell shares the routing area of the serving cell.
    for (int i = 0; i < 2; ++i) b.Put(5, 3).Put(9 + i, 6).Put(1, 1).Put(0, 7);
    b.Put(0, 1).Put(0, 1);
    const Bytes blk = b.Block();
    const t_Psi3MsgType& m = Decode(RRM_CSN_PSI3, blk).s_Psi3Msg;
    // RR keeps a flat list and no count per group. The number of remaining cells, 3 - 1 = 2, can
    // be derived from its length because there is just one group and it fits into the five places.
    v.push_back({blk,
                 {{"dl.psi3_change_mark", m.Psi3ChangeMark}, {"dl.psi3_bis_count", m.Psi3bisCount},
                  {"dl.exc_acc", m.s_ServingCellParams.ExcAcc},
                  {"dl.psi3_scell_param_gprs_rxlev_access_min", m.s_ServingCellParams.GprsRxlevAccMin},
                  {"dl.psi3_scell_param_ms_txpwr_max_cch", m.s_ServingCellParams.GprsMsTxpwrMaxCch},
                  {"dl.psi3_scell_param_multiband_reporting", m.s_ServingCellParams.MultiBand},
                  {"dl.psi3_gen_cell_sel_resel_hyst", m.s_GenCellSel.GprsCellReselHyst},
                  {"dl.psi3_gen_cell_sel_c31_hyst", m.s_GenCellSel.C31Hyst},
                  {"dl.cell_selection_start_frequency", m.s_NeiCellParams[0].Frequency},
                  {"dl.cell_selection_bsic", m.s_NeiCellParams[0].Bsic},
                  {"dl.cell_selection_nr_of_remaining_cells", m.NeiCellParamsLen - 1u},
                  {"dl.cell_selection_bsic", m.s_NeiCellParams[1].Bsic},
                  {"dl.cell_selection_same_ra_as_serving_cell", m.s_NeiCellParams[1].s_CellSelectParams.SameRaAsServingCell},
                  {"dl.cell_selection_bsic", m.s_NeiCellParams[2].Bsic}}});
  }
  {  // PSI5 with NC parameters
    Bits b;
    // The set bit after the order 2 announces the three period values 1, 2 and 3. They differ from
    // each other, so mixing them up would show.
    b.Put(0x40, 8).Put(0x36, 6).Put(0, 2).Put(3, 2).Put(1, 3).Put(2, 3).Put(1, 1).Put(2, 2).Put(1, 1).Put(1, 3).Put(2, 3).Put(3, 3);
    b.Put(0, 1).Put(0, 1);
    const Bytes blk = b.Block();
    const t_Psi5MsgType& m = Decode(RRM_CSN_PSI5, blk).s_Psi5Msg;
    const t_NcParamsStructType& nc = m.s_NcMeasParams.s_NcParamsStruct;
    v.push_back({blk,
                 {{"dl.psi5_change_mark", m.Psi5ChangeMark}, {"dl.psi5_index", m.Psi5Index}, {"dl.psi5_count", m.Psi5Count},
                  {"dl.nc_measurement_parameters_network_control_order", m.s_NcMeasParams.NetworkCtlOrder},
                  {"dl.nc_measurement_parameters_nc_non_drx_period", nc.NcNonDrxPeriod},
                  {"dl.nc_measurement_parameters_nc_reporting_period_i", nc.NcRepPerI},
                  {"dl.nc_measurement_parameters_nc_reporting_period_t", nc.NcRepPerT}}});
  }
  {  // PSI13 without PBCCH
    Bits b;
    b.Put(0x40, 8).Put(0x37, 6).Put(0, 2).Put(2, 3).Put(3, 4).Put(0, 1).Put(0, 1).Put(5, 8).Put(0, 1).Put(4, 3).Put(1, 2);
    // The two zero bits at the end say that neither PAN values nor an extension follow, so the
    // plain cell options list is enough for the comparison.
    b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(0, 1).Put(0, 1);
    b.Put(0, 4).Put(16, 5).Put(16, 5).Put(0, 1).Put(8, 4).Put(0, 1);
    const Bytes blk = b.Block();
    const t_Psi13MsgType& m = Decode(RRM_CSN_PSI13, blk).s_Psi13Msg;
    const auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
    v.push_back({blk, Join(Join({{"dl.bcch_change_mark", m.BcchChangeMark}, {"dl.si_change_field", m.SiChangeField},
                               {"dl.rac", n.Rac}, {"dl.pbcch_not_present_spgc_ccch_sup", n.SpgcCcchSup},
                               {"dl.pbcch_not_present_priority_access_thr", n.PriorityAccessThr},
                               {"dl.pbcch_not_present_network_control_order", n.NetworkControlOrder}},
                              CellOptions(n.s_GprsCellOptions, "dl.gprs_cell_options_", "dl.ack_type")),
                          {{"dl.alpha", n.s_GprsPowerControlParams.Alpha}, {"dl.t_avg_w", n.s_GprsPowerControlParams.TAvgW},
                           {"dl.t_avg_t", n.s_GprsPowerControlParams.TAvgT},
                           {"dl.pc_meas_chan", n.s_GprsPowerControlParams.PcMeasChan},
                           {"dl.n_avg_i", n.s_GprsPowerControlParams.NAvgI}})});
  }
  {  // PMO for a TLLI: NC parameters with removed and added frequencies
    Bits b;
    b.Put(0x40, 8).Put(0x03, 6).Put(0, 2).Put(2, 2).Put(0xC0000001, 32).Put(0, 3).Put(1, 3).Put(1, 1).Put(2, 2).Put(1, 1);
    b.Put(3, 3).Put(4, 3).Put(5, 3).Put(1, 1).Put(1, 1).Put(1, 5).Put(4, 6).Put(9, 6);
    // One further frequency follows the start, so RR ends up with two entries and tshark's count
    // is the list length minus one. This too holds just for a single group.
    b.Put(1, 1).Put(500, 10).Put(12, 6).Put(0, 1).Put(1, 5).Put(2, 3).Put(3, 3).Put(13, 6).Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1);
    const Bytes blk = b.Block();
    const t_PakMeasOrdType& m = Decode(RRM_CSN_PMO, blk).s_PakMeasOrd;
    const t_NcMeasParamsStructType& nc = m.s_NcMeasParams;
    // The start frequency and the ones after it appear under different names in tshark: the BSIC
    // of the second entry is shown as dl.pcco_bsic.
    v.push_back({blk,
                 {{"dl.id_choice", m.TfiFlag}, {"tlli", m.Tlli}, {"dl.pmo_index", m.PmoIndex}, {"dl.pmo_count", m.PmoCount},
                  {"dl.nc_measurement_parameters_network_control_order", nc.NetworkCtlOrd},
                  {"dl.nc_measurement_parameters_nc_non_drx_period", nc.s_NcParamsStruct.NcNonDrxPeriod},
                  {"dl.nc_measurement_parameters_nc_reporting_period_i", nc.s_NcParamsStruct.NcRepPerI},
                  {"dl.nc_measurement_parameters_nc_reporting_period_t", nc.s_NcParamsStruct.NcRepPerT},
                  {"dl.add_frequency_list_nr_of_removed_freq", nc.s_NcFreqList.NrOfRemFreq},
                  {"dl.removed_freq_index", nc.s_NcFreqList.RemFreqIndex[0]},
                  {"dl.removed_freq_index", nc.s_NcFreqList.RemFreqIndex[1]},
                  {"dl.add_frequency_list_start_frequency", nc.s_NcFreqList.s_AddFreqList[0].Freq},
                  {"dl.add_frequency_list_bsic", nc.s_NcFreqList.s_AddFreqList[0].Bsic},
                  {"dl.add_frequency_list_nr_of_frequencies", nc.s_NcFreqList.AddFreqListLen - 1u},
                  {"dl.pcco_bsic", nc.s_NcFreqList.s_AddFreqList[1].Bsic}}});
  }
  {  // PCCO for a TLLI
    Bits b;
    // The address bits 10 announce a TLLI of 32 bits. The zero after it selects a GSM target,
    // without which RR would stop before the ARFCN.
    b.Put(0x40, 8).Put(0x01, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(0, 1).Put(1, 1).Put(871, 10).Put(63, 6);
    b.Put(1, 2).Put(0, 1).Put(0, 1).Put(0, 1);
    const Bytes blk = b.Block();
    const t_PakCellChgOrdType& m = Decode(RRM_CSN_PCCO, blk).s_PakCellChgOrd;
    v.push_back({blk,
                 {{"dl.packet_cell_change_order_id_choice", m.TfiFlag}, {"tlli", m.u_TfiTlli.Tlli},
                  {"dl.taget_cell_immediate_rel", m.s_CellChgParams.ImmediateRel}, {"dl.arfcn", m.s_CellChgParams.Arfcn},
                  {"dl.taget_cell_gsm_bsic", m.s_CellChgParams.Bsic},
                  {"dl.nc_measurement_parameters_network_control_order", m.s_NcMeasParamsStruct.NetworkCtlOrd}}});
  }
  {  // Packet PRACH Parameters
    Bits b;
    b.Put(0x40, 8).Put(0x24, 6).Put(0, 2).Put(0x1234, 16).Put(0x1B, 8).Put(5, 4).Put(6, 4).Put(1, 1).Put(0x1234, 16);
    const Bytes blk = b.Block();
    // This message has no record of its own: its parameters land in the PRACH part of the PSI1
    // record, so they are read from there.
    const t_Psi1MsgType& m = Decode(RRM_CSN_PRACH, blk).s_Psi1Msg;
    v.push_back({blk,
                 {{"dl.prach_s", m.s_PrachControlParams.S}, {"dl.prach_tx_int", m.s_PrachControlParams.TxInt},
                  {"persistent_level_exist", m.s_PrachControlParams.PersistenceLevelFlag}}});
  }
  std::vector<Bytes> blocks;
  for (const Vector& x : v) blocks.push_back(x.block);
  const auto got = Dissect(blocks, 147, kTsharkDl);
  // This has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(got.size(), v.size());
  for (size_t i = 0; i < v.size(); ++i) ExpectFields(got[i], v[i], "gsm_rlcmac.", i);
}

TEST_F(Csn1Tshark, Si13RestOctetsShowTheDecodedFields) {
  std::vector<Vector> v;
  // This header goes in front of the rest octets for tshark alone. RR decodes the twenty octets
  // without it.
  const Bytes tap = {0x02, 0x04, 0x01, 0x00, 0x03, 0x67, 0x3f, 0x3f, 0, 0, 0x2b, 0x70, 0x01, 0, 0, 0, 0x01, 0x06, 0x00};
  auto add = [&](const Bytes& rest) {
    // The length is fixed at 20 here, so a caller has to pass at least that many octets.
    EXPECT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, rest.data(), 20), 0);
    const t_SI13RestOctetMsgType& m = s_rrm_PakDLinkMsg.s_SI13RestOctetMsg;
    Fields f = {{"bcch_change_mark", m.BcchChangeMark}, {"si_change_field", m.SiChangeField}, {"pbcch", m.PbcchPresentFlag}};
    // The two branches of u_PbcchPresence describe different layouts, and the flag tells which one
    // was decoded. Reading the other would compare values the message never carried.
    if (m.PbcchPresentFlag) {
      const auto& p = m.u_PbcchPresence.s_PbcchPresent;
      f = Join(f, {{"psi1_repeat_period", p.PsiRepeatPeriod}, {"pbcch_pb", p.s_PbcchDescription.Pb},
                  {"pbcch_tsc", p.s_PbcchDescription.Tsc}, {"pbcch_tn", p.s_PbcchDescription.Tn}});
      // The carrier is listed by the form it was given in, so with neither form no carrier field
      // is expected.
      if (p.s_PbcchDescription.ArfcnFlag == RRM_ARFCN_GIVEN) f.push_back({"arfcn", p.s_PbcchDescription.u_ArfcnVal.Arfcn});
      if (p.s_PbcchDescription.ArfcnFlag == RRM_MAIO_GIVEN) f.push_back({"maio", p.s_PbcchDescription.u_ArfcnVal.Maio});
    } else {
      const auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
      f = Join(Join(f, {{"rac", n.Rac}, {"spgc_ccch_sup", n.SpgcCcchSup}, {"priority_access_thr", n.PriorityAccessThr},
                      {"network_control_order", n.NetworkControlOrder}}),
              CellOptions(n.s_GprsCellOptions, "", "control_ack_type"));
      f = Join(f, {{"alpha", n.s_GprsPowerControlParams.Alpha}, {"t_avg_w", n.s_GprsPowerControlParams.TAvgW},
                  {"t_avg_t", n.s_GprsPowerControlParams.TAvgT}, {"n_avg_i", n.s_GprsPowerControlParams.NAvgI}});
    }
    v.push_back({Cat({tap, rest}), f});
  };
  add({0x90, 0x00, 0x18, 0x5a, 0x6f, 0xc9, 0xf1, 0x40, 0x08, 0x41, 0x1b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b});
  Bits a, c;
  // The two messages differ just in the carrier: here the bits 0 1 introduce a ten-bit ARFCN,
  // while a single 1 in the next one introduces a six-bit MAIO. Everything before that is the
  // same.
  a.Put(1, 1).Put(3, 3).Put(2, 4).Put(0, 1).Put(1, 1).Put(9, 4).Put(7, 4).Put(2, 3).Put(5, 3).Put(0, 1).Put(1, 1).Put(700, 10);
  c.Put(1, 1).Put(3, 3).Put(2, 4).Put(0, 1).Put(1, 1).Put(9, 4).Put(7, 4).Put(2, 3).Put(5, 3).Put(1, 1).Put(17, 6);
  add(a.Block(20));
  add(c.Block(20));
  std::vector<Bytes> blocks;
  for (const Vector& x : v) blocks.push_back(x.block);
  const auto got = Dissect(blocks, 0, "");
  ASSERT_EQ(got.size(), v.size());
  for (size_t i = 0; i < v.size(); ++i) ExpectFields(got[i], v[i], "gsm_a.rr.", i);
}

TEST_F(Csn1Tshark, UplinkBlocksReadBackAsWritten) {
  const u8 tlli[4] = {0xC0, 0x12, 0x34, 0x56};
  std::memcpy(v_rrm_MsIdentity.tlli, tlli, 4);
  s_rrm_PsiRcvFlags = {};
  // PSI5 counts as received with mark 2. The PMO flags below then decide report by report: the NC
  // report carries the mark, and the extended one doesn't because its order came from a PMO.
  s_rrm_PsiRcvFlags.Psi5ToBeRcv = s_rrm_PsiRcvFlags.Psi5 = 1;
  v_rrm_Psi5ChangeMark = 2;
  v_rrm_PmoValidForNcMeas = 0;
  v_rrm_PmoValidForExtMeas = 1;
  std::vector<Vector> v;
  // The encoder leaves the first octet at zero for MAC, so the header is put into a copy. The copy
  // is also needed because the next encoding reuses the global array.
  auto block = [] {
    Bytes b(a_rrm_CtrlBlockArray, a_rrm_CtrlBlockArray + RRM_CTRL_BLOCK);
    b[0] = 0x40;
    return b;
  };
  s_rrm_PackCellChFailureRep = {0, 871, 63, 2};
  ASSERT_GT(rrm86_10Csn1EncodMain(RRM_CSN_CELL_CHG_FAIL, 0), 0);
  v.push_back({block(), {{"ul.message_type", 0}, {"tlli", 0xC0123456}, {"dl.arfcn", 871}, {"ul.pccf_bsic", 63},
                         {"ul.pccf_cause", 2}, {"ul.additionsr99_exist", 0}}});

  t_NcMeasRepStructType& nc = s_rrm_PackNcMeasReport;
  // Clearing the report also turns off the interference flag, so each block has room for six more
  // bits than with a value.
  nc = {};
  nc.NcMode = 1;
  nc.RxLevServCell = 40;
  nc.NoOfNcMeas = 7;
  // Frequency, BSIC and level start at 3, 10 and 20, which keeps the three ranges apart: entry 6
  // is 9, 16 and 26.
  for (u8 i = 0; i < 7; ++i) nc.s_NcMeasList[i] = {static_cast<u8>(i + 3), 1, static_cast<u8>(10 + i), static_cast<u8>(20 + i)};
  v_rrm_Csn1EncodInitFlag = 1;
  // The fixed part and the count take 61 bits. Six entries of 19 bits end at 175 and a seventh
  // would end at 194, past 184, so the report needs two rounds.
  for (int k = 0; k < 2; ++k) {
    ASSERT_GT(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC), 0);
    const t_NcExtMeasTrack& t = s_rrm_NcExtMeasTrack;
    Fields f = {{"ul.message_type", 4}, {"tlli", 0xC0123456}, {"ul.pmr_psi5_change_mark", 2}, {"ul.nc_mode", 1},
                {"ul.rxlev_serving_cell", 40}, {"ul.number_of_nc_measurements", t.NoOfNcExtMeasToBeSent}};
    // NoOfNcExtMeasSent runs on over the blocks, while NoOfNcExtMeasToBeSent covers this one.
    // Their difference is the first entry in the block: 6 - 6 = 0 in the first round and 7 - 1 = 6
    // in the second.
    for (u8 i = static_cast<u8>(t.NoOfNcExtMeasSent - t.NoOfNcExtMeasToBeSent); i < t.NoOfNcExtMeasSent; ++i) {
      f = Join(f, {{"ul.frequency_n", nc.s_NcMeasList[i].Frequency_N}, {"ul.bsic_n", nc.s_NcMeasList[i].Bsic_N},
                  {"ul.rxlev_n", nc.s_NcMeasList[i].RxLev_N}});
    }
    v.push_back({block(), f});
    // Clearing the flag makes the next call continue the report. Left at 1, it would start again
    // with the first entry.
    v_rrm_Csn1EncodInitFlag = 0;
  }
  EXPECT_EQ(v_rrm_EntireNcReportSent, 1);

  t_ExtMeasRepStructType& ext = s_rrm_PackExtMeasReport;
  ext = {};
  ext.ExtRepType = 2;
  ext.TnFlag = 1;
  ext.TnFlagArray[3] = 1;
  ext.TnILevelArray[3] = 33;
  ext.NoOfMeas = 2;
  ext.s_NcMeasList[0] = {4, 0, 0, 20};
  ext.s_NcMeasList[1] = {5, 1, 7, 21};
  // The loop above left the flag at 0, so it has to be set again for the new report to start from
  // its first entry.
  v_rrm_Csn1EncodInitFlag = 1;
  ASSERT_GT(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_EXT), 0);
  // The first entry has its BSIC flag at 0, so no BSIC is expected between its frequency and its
  // level. The missing PSI5 mark isn't checked by this list.
  v.push_back({block(), {{"ul.message_type", 4}, {"tlli", 0xC0123456}, {"ul.ext_reporting_type", 2}, {"ul.slot3_i_level", 33},
                         {"ul.number_of_ext_measurements", 2}, {"ul.frequency_n", 4}, {"ul.rxlev_n", 20},
                         {"ul.frequency_n", 5}, {"ul.bsic_n", 7}, {"ul.rxlev_n", 21}}});

  std::vector<Bytes> blocks;
  for (const Vector& x : v) blocks.push_back(x.block);
  const auto got = Dissect(blocks, 148, kTsharkUl);
  ASSERT_EQ(got.size(), v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    ExpectFields(got[i], v[i], "gsm_rlcmac.", i);
    // The field comparison alone could pass on a block that tshark found faulty further on, so an
    // expert mark anywhere in the block fails the test too.
    for (const auto& f : got[i]) EXPECT_EQ(f.first.find("_ws.expert"), std::string::npos) << "block " << i << " " << f.first;
  }
}

}  // namespace
