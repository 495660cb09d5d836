// RR's current values, read by other tasks: nothing here writes.
#include <cstring>

#include "rrm.h"
#include "rrm0int.h"
#include "rrm05ded.h"
#include "rrm99.h"

// Answers queries about RR by reading its globals at the moment of the call and turning them into
// integers, cell records or a state string. The C1, C2, LAI and level values asked for by number
// take their cell from Cell(), which chooses it by the active state, so one number may find a cell
// or none. A missing cell gives a filler that depends on the query: 0xFFFF, 0 or, in the LAI
// octets, 0xFF. The state string is found through the state index, which searches a_rrm_StateInfo
// for the active table.
u16 v_rrm_ftm_OldBcchArfcn = RRM_ARFCN_NONE;  // the BCCH before the last handover

namespace {

enum : u32 { NOT_SERVED = 0xFFFF };

bool Selecting() {
  const t_OperationDescriptor* s = rrm_ActiveState();
  return s == s_rrm_Null || s == s_rrm_Sel;
}
// The camped cell; in Null and Sel the cell being measured.
const T_cell_info* Cell(bool vp_Measured) {
  // The camped pointer is ignored in these two states, even if set. The result may be null, so
  // callers test it.
  if (Selecting()) return vp_Measured ? p_rrm_SearchedCellPtr : nullptr;
  return p_rrm_CampedCellPtr;
}
// PLMN digits as three hexadecimal digits.
u32 Mcc(const u8* pp_Plmn) {
  // Digits are stored low nibble first: octets 0x54, 0xF4 give 0x454.
  return static_cast<u32>((pp_Plmn[0] & 0x0F) << 8 | (pp_Plmn[0] >> 4) << 4 | (pp_Plmn[1] & 0x0F));
}
u32 Mnc(const u8* pp_Plmn) {
  // The third digit sits in the high nibble of octet 1, so 0xF4, 0x60 give 0x06F, F marking a
  // two-digit MNC.
  return static_cast<u32>((pp_Plmn[2] & 0x0F) << 8 | (pp_Plmn[2] >> 4) << 4 | (pp_Plmn[1] >> 4));
}
// Frame number of the starting time (GSM 04.08).
u32 StartingFrame() {
  const T_starting_time& t = s_rrm_Assign.starting_time;
  if (t.start_time_present != 1) return NOT_SERVED;
  const u32 t1 = t.n32, t2 = t.n26, t3 = t.n51;
  // Adding 26 before taking off t2 % 26 keeps the unsigned difference from wrapping. With t1 = 1,
  // t2 = 4, t3 = 10: 51 * 6 + 10 + 1326 = 1642, and 1642 leaves 4 modulo 26 and 10 modulo 51.
  return (51 * ((t3 + 26 - t2 % 26) % 26) + t3 + 1326 * t1) % 42432;
}

}  // namespace

u32 rrm99_00ReturnUnsignedValue(u8 vp_Index, u8) {
  const T_cell_info* c = Cell(false);
  const T_assign_data& a = s_rrm_Assign;
  switch (vp_Index) {
    case 2: {
      u32 n = 0;
      // Free rows are skipped rather than ending the count, unlike in rrm99_02FtmCellInfo.
      for (u8 i = 0; i < 6; ++i)
        if (a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE && rrm_CtxStatus(&a_rrm_CellList[i]) == RRM_CTX_NEAR) ++n;
      return n;
    }
    case 3: return v_rrm_ftm_LastReleaseOrAbortType;
    case 4: return v_rrm_ftm_LastReleaseOrAbortCause;
    case 9: return (a_rrm_CampedSysinfo[RRM_SLOT_SI2TER][3] >> 5) & 3;
    case 10: {
      const T_cell_info* m = Cell(true);
      return m != nullptr ? m->bcch_arfcn : NOT_SERVED;
    }
    case 11: {
      const T_cell_info* m = Cell(true);
      return m != nullptr ? m->rx_level : 0;
    }
    case 16: return v_rrm_ftm_EventCounter;
    case 17: return v_rrm_ftm_TypeOfAssignment;
    case 18: return a.sync_ind;
    case 19: return a.channel_mode;
    case 20: return a.channel_description.channel_type;
    case 21: return a.channel_description.subchannel;
    case 22:
      if (v_rrm_ftm_TypeOfAssignment == 3) return v_rrm_ftm_OldBcchArfcn;
      return c != nullptr ? c->bcch_arfcn : NOT_SERVED;
    case 23: return v_rrm_ftm_TypeOfAssignment == 3 ? v_rrm_HandoverArfcn : 255;
    case 24: return a.channel_description.timeslot_no;
    case 25: return StartingFrame();
    case 26: return rrm_ActiveState() == s_rrm_Es0 ? v_rrm_ftm_RXQUAL : 255;
    case 27: return v_rrm_ftm_DEDI_RXLEV;
    case 49: return v_rrm_Attach;
    case 50: return c != nullptr ? static_cast<u32>(c->lai[3] << 8 | c->lai[4]) : 0;
    case 51: return c != nullptr ? Mnc(c->lai) : 0;
    case RRM_VALUE_CAMPED_MCC:
      // Stricter than 50 and 51, which need only the cell pointer.
      if (c == nullptr || v_rrm_CampedStatus == RRM_NOT_CAMPED) return 0;
      return Mcc(c->lai);
    case 53: return Mcc(reinterpret_cast<const u8*>(&s_rrm_SelectedPlmn));
    case 54: return Mnc(reinterpret_cast<const u8*>(&s_rrm_SelectedPlmn));
    case 65: return v_rrm_Rac;
    // 255 and 254 are mapped first; other values move up by one, so 0 reads as 1 and stays
    // distinct from 255's 0.
    case 66: return v_rrm_NMO == 255 ? 0u : v_rrm_NMO == 254 ? 9u : v_rrm_NMO + 1u;
    case 67: return rrm40_09GprsSupported() ? 1 : 0;
    default: return NOT_SERVED;
  }
}

s32 rrm99_01ReturnSignedValue(u8 vp_Index) {
  const T_cell_info* c = Cell(false);
  if (c == nullptr) return 0;
  if (vp_Index == 5) return c->FtmC1;
  if (vp_Index == 6) return c->FtmC2;
  return 0;
}

u8 rrm99_02FtmCellInfo(rrm_FtmCellInfo_t* pp_Out, u8 vp_Max) {
  u8 n = 0;
  auto Put = [&](const T_cell_info& c, u8 vp_Sync) {
    pp_Out[n++] = {c.bcch_arfcn, c.rx_level, static_cast<s8>(c.FtmC1), static_cast<s8>(c.FtmC2), vp_Sync};
  };
  // The first free row ends the list. Testing n before each Put keeps writes within vp_Max
  // records, and a vp_Max of 0 writes nothing.
  for (u8 i = 0; i < RRM_CELL_ROWS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE && n < vp_Max; ++i) {
    const T_cell_info& c = a_rrm_CellList[i];
    if (rrm_IsNear(&c) && rrm_SyncStatus(&c) == RRM_SYNC_OK) Put(c, 1);
  }
  u8 vl_Others = 0;
  // n carries on from the first pass, so these follow the synchronised cells.
  for (u8 i = 0; i < RRM_CELL_ROWS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE && n < vp_Max && vl_Others < 6;
       ++i) {
    const T_cell_info& c = a_rrm_CellList[i];
    if (!rrm_IsNear(&c) || rrm_SyncStatus(&c) == RRM_SYNC_OK) continue;
    Put(c, 0);
    ++vl_Others;
  }
  return n;
}

void rrm99_02SetLaiAndCellId(u8* pp_Out) {
  // Read directly, not through Cell(), so the LAI does not depend on the active state.
  const T_cell_info* c = p_rrm_CampedCellPtr;
  if (c != nullptr) {
    std::memcpy(pp_Out, c->lai, 5);
  } else {
    std::memset(pp_Out, 0xFF, 5);
  }
  pp_Out[5] = v_rrm_CellIdentity[0];
  pp_Out[6] = v_rrm_CellIdentity[1];
}

u8 rrm99_04FtmStateIndex() {
  const t_OperationDescriptor* s = rrm_ActiveState();
  // An unlisted state and a mnemonic out of range both give 0, so the string lookup needs no check
  // of its own.
  for (const t_rrm_StateInfo& i : a_rrm_StateInfo)
    if (i.p_State == s) return i.v_Mnemonic < RRM_NB_MNEMONICS ? i.v_Mnemonic : 0;
  return 0;
}

const char* rrm99_03FtmStateString() { return a_rrm_ftm_StateString[rrm99_04FtmStateIndex()]; }
