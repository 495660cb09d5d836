// RR's store of system information: a sequence of blocks, each a kind byte
// then 23 octets: a BCCH block of the camped cell or of a cell under
// evaluation, an SI5 or SI6 from the SACCH (with the length octet the
// block gives), a target-cell block moved into the camped store. The
// camped cell, two neighbours and a multiband handset are in place; RAM and
// the kernel start afresh for every input. The first byte chooses the
// camped status; requests to layer 1 are sent to no one.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rrm0int.h"
#include "rtkmsgtest.h"

namespace {

void Cells(u8 vp_Status) {
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  const T_radio_freq_no ka_Arfcn[] = {871, 20, 600};
  for (u8 i = 0; i < 3; ++i) {
    a_rrm_CellList[i].bcch_arfcn = ka_Arfcn[i];
    a_rrm_CellList[i].rx_level = static_cast<u8>(30 + i);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  const u8 ka_Status[] = {RRM_NOT_CAMPED, RRM_DEDICATED, RRM_PACKET_IDLE_CCCH, RRM_PACKET_IDLE_PCCCH};
  v_rrm_CampedStatus = ka_Status[vp_Status & 3];
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  Cells(in.Byte());
  std::vector<u8> raw(sizeof(t_MsgHeader) + sizeof(Ph_CcchInd_t), 0);
  auto* m = reinterpret_cast<T_FsmMsg*>(raw.data());
  m->v_Length = static_cast<u16>(raw.size());
  m->v_OperationType = PH_CCCH_IND;
  auto* ind = rrm_BodyAs<Ph_CcchInd_t>(m);
  for (int k = 0; k < 16 && !in.Empty(); ++k) {
    const u8 vl_Kind = in.Byte();
    std::vector<u8> b = in.Bytes(RRM_SI_SIZE);
    b.resize(RRM_SI_SIZE, 0x2B);
    const T_radio_freq_no ka_Arfcn[] = {871, 20, 600, 700};
    switch (vl_Kind % 6) {
      case 0: case 1:  // BCCH block of a listed (or unlisted) cell
        ind->ChanType = 2;
        ind->Scn = vl_Kind >> 7;
        std::memcpy(ind->Data, b.data(), RRM_SI_SIZE);
        ind->Arfcn = ka_Arfcn[vl_Kind >> 3 & 3];
        p_rrm_InFsmMsgPtr = m;
        rrm57_09StoreSysinfo(vl_Kind % 6 == 0 ? RRM_STORE_CAMPED : RRM_STORE_EVALUATED, vl_Kind >> 6 & 1);
        rrm58_20CellNotBarred();
        break;
      case 2: case 3: {  // SACCH: length octet, then the message from its discriminator
        T_l3_message sl_Msg{};
        sl_Msg.length = b[0];
        std::memcpy(sl_Msg.msg, b.data() + 1, RRM_SI_SIZE - 1);
        if (vl_Kind % 6 == 2) {
          rrm57_15Sysinfo5Changed(&sl_Msg);
        } else {
          rrm57_16Sysinfo6Changed(&sl_Msg);
        }
        break;
      }
      case 4:  // idle-mode SI2 family
        rrm57_12Sysinfo2Changed(b.data());
        break;
      default: {  // a target-cell block, then the move
        const u8 vl_Slot = vl_Kind >> 3 & 7;
        Ph_CcchInd_t& t = vl_Slot < RRM_SI_SLOTS ? a_rrm_TargetSysinfoInCcchInd[vl_Slot] : a_rrm_TargetSI13InCchInd;
        std::memcpy(t.Data, b.data(), RRM_SI_SIZE);
        t.Arfcn = 871;
        v_rrm_TargetSysinfoFlags = static_cast<u16>(b[0] << 8 | b[1]);
        rrm57_48UpdateCampedSysinfo();
        break;
      }
    }
    rrm57_17SysinfoCompleted();
    rrm57_10StoreSysinfo2();
  }
  for (const T_neighbor_cell_data* ba : {&s_rrm_IdleBaCells, &s_rrm_DedicatedBaCells}) {
    for (u8 i = 0; i < RRM_BA_SIZE && ba->rf_nei_cell_channels[i] != RRM_ARFCN_NONE; ++i) {
      FUZZ_CHECK((ba->rf_nei_cell_channels[i] & 0x7FFF) <= 1023, "BA list entry not an ARFCN");
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
