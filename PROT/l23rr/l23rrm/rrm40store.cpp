// The packet system information store: decoded PSIs and SI13/PSI13 into
// RR's GPRS working variables, the mobile allocations and PCCCH carriers,
// the PSI4 and PSI5 lists, the idle BA list and neighbour parameters from
// PSI3/PSI3bis, and the suitability of a PBCCH cell.
#include <cstring>

#include "rrm40gprs.h"

u8 v_rrm_PartialChangeField;
u8 v_rrm_Psi1RepeatPeriod;
u8 v_rrm_PsiCountLr;
u8 v_rrm_PsiCountHr;
t_rrm_GprsI52Flags v_rrm_GprsI52Flags;
u8 v_rrm_PrachS, v_rrm_PrachTxInt, v_rrm_PrachMaxRetrans[4];
u8 v_rrm_BsPbcchBlks, v_rrm_BsPagBlksRes, v_rrm_BsPrachBlks;
// Alpha, the averaging values and the measurement channel come from PSI1 as well as from
// SI13/PSI13, so they hold whatever was stored last. The change tests on SI13 and PSI13 compare
// against them.
u8 v_rrm_Alpha, v_rrm_TavgW, v_rrm_TavgT, v_rrm_Pb, v_rrm_PcMeasChan, v_rrm_NavgI;
u8 v_rrm_Si13ChangeMark, v_rrm_NetworkContolOrder, v_rrm_Tsc, v_rrm_ArfcnFlag, v_rrm_MAOI;
// Holds the ARFCN after rrm51_33SetPCS1900Bit, so mask it with 0x3FF before comparing it with a
// received value.
u16 v_rrm_ARFCN;
u8 v_rrm_OldNMO, v_rrm_T3168, v_rrm_T3192, v_rrm_DrxTimerMax, v_rrm_AccessBurstType, v_rrm_ControlAckType,
    v_rrm_BsCvMax, v_rrm_PanValsFlag, v_rrm_PanDec, v_rrm_PanInc, v_rrm_PanMax;
u8 v_rrm_GprsCellReselectHysteresis, v_rrm_C31Hyst, v_rrm_C32Qual, v_rrm_RaReselHysteresis;
// The reference frequency lists, the cell allocation and the PSI2 mobile allocations are working
// tables: they collect the content of several PSI2 instances until rrm40_28UpdateMa resolves them
// into s_rrm_GprsMATable.
t_rrm_Rfl v_rrm_Rfl;
t_rrm_Cellallocation v_rrm_Cellallocation;
t_rrm_Ma v_rrm_Ma;
// Entry 0 belongs to the SI13/PSI13 allocation when its number is RRM_MA_SI13; the PSI2
// allocations then follow from entry 1.
t_GprsMATable s_rrm_GprsMATable;
t_PccchDescList s_rrm_PccchDesc;
t_rrm_Psi4Msg s_rrm_Psi4Msg;
t_rrm_Psi5Msg s_rrm_Psi5Msg;
t_rrm_NcParamStruct s_rrm_NcParamStruct;
t_rrm_ExtParamStruct s_rrm_PackMeasOrder;
// The neighbour stored last, from which the next one inherits parameters that were not sent. It
// has to point to a cell before the neighbour stores run, as they read through it without a test.
T_cell_info* p_rrm_PrevFreqPtr;

namespace {

// The decoder's output is shared by the PSI kinds, so a store function must run directly after the
// successful Decode of its own kind, before another decode changes the content.
const t_PakDLinkMessageType& Msg() { return s_rrm_PakDLinkMsg; }
T_cell_info* Camped() { return p_rrm_CampedCellPtr; }

// Decodes a stored PSI (from its message-type octet); false on failure.
bool Decode(u16 vp_Code, const u8* pp_Raw) { return rrm85_01Csn1InitMsgDecode(vp_Code, pp_Raw, RRM_PSI_SIZE) == 0; }

// ---------------------------------------------------------------- frequency lists of allocations

// Appends the frequencies of one reference frequency list, when carried.
u8 AppendRfl(u8 vp_RflNumber, T_radio_freq_no* pp_List, u8 vp_Count) {
  for (u8 i = 0; i < v_rrm_Rfl.NumEntries && i < RRM_RFL_MAX; ++i) {
    const auto& r = v_rrm_Rfl.S_Rfl[i];
    if (r.RflNumber != vp_RflNumber) continue;
    // One element more than the decoder may fill, preset to RRM_ARFCN_NONE, so that the copy loop
    // finds an end even in a short list.
    T_radio_freq_no al_Part[RRM_MA_FREQS + 1];
    for (T_radio_freq_no& a : al_Part) a = RRM_ARFCN_NONE;
    rrm57_47DecodeFreqListOnly(r.RflContents, r.RflContLen, al_Part, RRM_MA_FREQS, 0, v_rrm_FreqBandInUse);
    // Stops at the first unused element or when the output holds RRM_MA_FREQS entries; further
    // frequencies are dropped. The return behind the loop means that the first list with this
    // number is the one used.
    for (u8 k = 0; k < RRM_MA_FREQS && al_Part[k] != RRM_ARFCN_NONE && vp_Count < RRM_MA_FREQS; ++k) {
      pp_List[vp_Count++] = al_Part[k];
    }
    return vp_Count;
  }
  return vp_Count;
}

// Steps 3 and 4: the frequencies of the allocation's RFLs, or of the cell
// allocation's, sorted, without duplicates, ARFCN 0 last.
u8 AllocationFrequencies(const t_GprsMobileAllocationType& rp_Ma, T_radio_freq_no* pp_List) {
  u8 n = 0;
  if (rp_Ma.RflNumberLen != 0) {
    for (u8 i = 0; i < rp_Ma.RflNumberLen && i < RRM_MA_RFLS; ++i) n = AppendRfl(rp_Ma.RflNumber[i], pp_List, n);
  } else {
    for (u8 i = 0; i < v_rrm_Cellallocation.NumEntries && i < RRM_CA_RFL_MAX; ++i) {
      n = AppendRfl(v_rrm_Cellallocation.Rfl_Number[i], pp_List, n);
    }
  }
  // Writes up to index RRM_MA_FREQS inclusive, so the caller's array needs RRM_MA_FREQS + 1
  // elements.
  for (u8 i = n; i <= RRM_MA_FREQS; ++i) pp_List[i] = RRM_ARFCN_NONE;
  if (n > 1) rrm57_34SortListByIncreasingArfcnOrder(pp_List, n, 0);
  u8 m = 0;
  bool vl_Zero = false;
  // Compacts the sorted list in place; duplicates are adjacent after sorting, so looking at the
  // last kept entry is enough. ARFCN 0 is taken out and put back at the end: 0, 5, 5, 20 becomes
  // 5, 20, 0. The append cannot overrun, because at least one zero was skipped before.
  for (u8 i = 0; i < n; ++i) {
    if (pp_List[i] == 0) {
      vl_Zero = true;
      continue;
    }
    if (m > 0 && pp_List[m - 1] == pp_List[i]) continue;
    pp_List[m++] = pp_List[i];
  }
  if (vl_Zero) pp_List[m++] = 0;
  for (u8 i = m; i <= RRM_MA_FREQS; ++i) pp_List[i] = RRM_ARFCN_NONE;
  return m;
}

// Step 5: the bitmap (last bit received = first frequency) or the index
// list selects the frequencies into the entry.
u8 Select(const t_GprsMobileAllocationType& rp_Ma, const T_radio_freq_no* pp_List, u8 vp_Count, u16* pp_Out) {
  bool al_Keep[RRM_MA_FREQS];
  // Starts with the available frequencies kept; both branches below can only clear entries.
  for (u8 i = 0; i < RRM_MA_FREQS; ++i) al_Keep[i] = i < vp_Count;
  // The indexes name the frequencies to leave out: with four frequencies and the single index 1,
  // entries 0, 2 and 3 remain. Indexes beyond the array are ignored.
  if (rp_Ma.ArfcnIndexPresentFlag) {
    const t_ArfcnIndexListType& l = rp_Ma.u_ArfcnIndex.s_ArfcnIndexListType;
    for (u8 i = 0; i < l.ArfcnIndexLen && i < RRM_ARFCN_INDEXES; ++i) {
      if (l.ArfcnIndex[i] < RRM_MA_FREQS) al_Keep[l.ArfcnIndex[i]] = false;
    }
  } else {
    const t_MaDescriptionType& d = rp_Ma.u_ArfcnIndex.s_MaDescription;
    // MaLength is coded as the number of bits less one.
    const u8 vl_Bits = static_cast<u8>(d.MaLength + 1);
    for (u8 k = 0; k < vl_Bits; ++k) {
      // Bit k received: octet k / 8, the last octet right-aligned.
      const u8 vl_Octet = k / 8;
      // With 10 bits, octet 0 holds 8 and octet 1 the remaining 2, right-aligned. Bit k = 8 is
      // then read with a shift of 2 - 1 - 0 = 1 and belongs to entry 10 - 1 - 8 = 1; k = 0 belongs
      // to entry 9. For a multiple of 8 the short octet is not reached.
      const u8 vl_InOctet = static_cast<u8>(vl_Octet == vl_Bits / 8 ? vl_Bits % 8 : 8);
      const bool vl_Set = (d.MaBitmap[vl_Octet] >> (vl_InOctet - 1 - k % 8)) & 1;
      const u8 vl_Entry = static_cast<u8>(vl_Bits - 1 - k);
      if (!vl_Set && vl_Entry < RRM_MA_FREQS) al_Keep[vl_Entry] = false;
    }
    // Frequencies beyond the end of the bitmap have no bit and are not selected.
    for (u8 i = vl_Bits; i < RRM_MA_FREQS; ++i) al_Keep[i] = false;
  }
  // Keeps the order of the input list, which matters because the MAIO and the hopping sequence
  // index into the allocation. The unused rest is filled with RRM_ARFCN_NONE.
  u8 n = 0;
  for (u8 i = 0; i < vp_Count && i < RRM_MA_FREQS; ++i) {
    if (al_Keep[i]) pp_Out[n++] = pp_List[i];
  }
  for (u8 i = n; i < RRM_MA_FREQS; ++i) pp_Out[i] = RRM_ARFCN_NONE;
  return n;
}

// ---------------------------------------------------------------- PSI parts

void rrm40_38StorePccchOrgParams(const t_PccchOrgParamsType& rp_Org) {
  // The PBCCH block count is stored as received plus one, so a coded 0 means one block.
  v_rrm_BsPbcchBlks = static_cast<u8>(rp_Org.BsPbCchBlks + 1);
  v_rrm_BsPagBlksRes = rp_Org.BsPagBlksRes;
  v_rrm_BsPrachBlks = rp_Org.BsPrachBlks;
}

// Sets the same variables as rrm57_44StoreGprsPwrCtrlParameters and in addition Pb and the flag
// for the interference measurement channel list, which that function leaves as they are.
void rrm40_39StoreGlobPwrCrtlParams(const t_GlobalPowerControlParamsType& rp_Pc) {
  v_rrm_Alpha = rp_Pc.Alpha;
  v_rrm_TavgW = rp_Pc.TAvgW;
  v_rrm_TavgT = rp_Pc.TAvgT;
  v_rrm_Pb = rp_Pc.Pb;
  v_rrm_PcMeasChan = rp_Pc.PcMeasChan;
  v_rrm_GprsI52Flags.v_IntMeasChListAvail = rp_Pc.IntMeasChanListAvail;
  v_rrm_NavgI = rp_Pc.NAvgI;
}

// The location area goes into the camped cell's record, while routing area and cell identity are
// global and are stored even without a camped cell.
void rrm40_40StoreCellId(const t_CellIdentityType& rp_Id) {
  if (Camped() != nullptr) std::memcpy(Camped()->lai, rp_Id.LocAreaIdentity, 5);
  v_rrm_Rac = rp_Id.Rac;
  rtk_PutBe16(v_rrm_CellIdentity, rp_Id.CellIdentity);
}

void rrm40_41StoreNonGprsCellOptions(const t_NonGprsCellOptionsType& o) {
  v_rrm_Attach = o.Att;
  v_rrm_Neci = o.Neci;
  v_rrm_Dtx = o.Dtx;
  // Without the flag the earlier T3212 value stays in force.
  if (o.T3212Flag) v_rrm_T3212Value = o.T3212;
  v_rrm_PowerControl = o.Pwrc;
  v_rrm_BsAgBlksRes = o.BsAgBlksRes;
  v_rrm_CcchConf = o.CcchConf;
  v_rrm_BaPaMfrms = o.BsPaMfrms;
  v_rrm_TxInteger = o.TxInteger;
  v_rrm_MaxRetrans = o.MaxRetrans;
  if (Camped() == nullptr) return;
  // The remaining lines touch the camped cell's record. Just the emergency call bit of the flags
  // and the low five bits of the power octet change: 0xE5 with a received 7 becomes 0xE7.
  Camped()->flags = static_cast<u16>(o.Ec ? Camped()->flags | RRM_CELL_EC_NOT_ALLOWED : Camped()->flags & ~RRM_CELL_EC_NOT_ALLOWED);
  Camped()->ms_txpwr_max_cch = static_cast<u8>((Camped()->ms_txpwr_max_cch & 0xE0) | (o.MsTxPwrMaxCcch & 0x1F));
}

// The temporary tables from the PSI2 just decoded.
void FillTemporaryTables(const t_Psi2MsgType& m) {
  // Appends behind what earlier PSI2 instances left, so the tables must be emptied before the
  // first instance. Entries beyond a table's capacity are dropped without notice.
  for (u8 i = 0; i < m.RefFreqLen && v_rrm_Rfl.NumEntries < RRM_RFL_MAX; ++i) {
    auto& r = v_rrm_Rfl.S_Rfl[v_rrm_Rfl.NumEntries++];
    r.RflNumber = m.s_ReferenceFrequencyList[i].RflNumber;
    r.RflContLen = m.s_ReferenceFrequencyList[i].RflContLen;
    std::memcpy(r.RflContents, m.s_ReferenceFrequencyList[i].RflContents, sizeof r.RflContents);
  }
  for (u8 i = 0; i < m.CellAllocLen && v_rrm_Cellallocation.NumEntries < RRM_CA_RFL_MAX; ++i) {
    v_rrm_Cellallocation.Rfl_Number[v_rrm_Cellallocation.NumEntries++] = m.CellAllocListRflNumber[i];
  }
  for (u8 i = 0; i < m.GprsMALen && v_rrm_Ma.NumEntries < RRM_MA_MAX; ++i) {
    auto& a = v_rrm_Ma.S_Ma[v_rrm_Ma.NumEntries++];
    a.MaNumber = m.s_GprsMobileAllocationList[i].MaNumber;
    a.S_GprsIe = m.s_GprsMobileAllocationList[i].s_GprsMobileAllocation;
  }
  for (u8 i = 0; i < m.PccchDescLen; ++i) {
    const t_PccchDescriptionListType& d = m.s_PccchDescriptionList[i];
    // Both carrier kinds use HCarrierLen as their count. Fixed carriers store an ARFCN; hopping
    // carriers share one allocation number and take MAIO and timeslots from element k.
    for (u8 k = 0; k < d.HCarrierLen && s_rrm_PccchDesc.NumEntries < RRM_PCCCH_MAX; ++k) {
      auto& e = s_rrm_PccchDesc.s_PccchList[s_rrm_PccchDesc.NumEntries++];
      if (d.NonHoppingCarriersFlag) {
        e.Type = 0;
        e.s_PccchElem.s_Fixed.Tsc = d.Tsc;
        e.s_PccchElem.s_Fixed.TimeSlot = d.u_PccchCarrierList.s_NonHoppingCarriersStruct[k].TimeSlotAllocation;
        T_radio_freq_no vl_Arfcn = d.u_PccchCarrierList.s_NonHoppingCarriersStruct[k].Arfcn;
        rrm51_33SetPCS1900Bit(&vl_Arfcn);
        e.s_PccchElem.s_Fixed.Arfcn = vl_Arfcn;
      } else {
        e.Type = 1;
        e.s_PccchElem.s_Hop.Tsc = d.Tsc;
        e.s_PccchElem.s_Hop.MaNumber = d.u_PccchCarrierList.s_HoppingCarriersStruct.MA_Number;
        e.s_PccchElem.s_Hop.Maio = d.u_PccchCarrierList.s_HoppingCarriersStruct.s_HoppingCarrierList[k][0];
        e.s_PccchElem.s_Hop.TimeSlot = d.u_PccchCarrierList.s_HoppingCarriersStruct.s_HoppingCarrierList[k][1];
      }
    }
  }
}

void AppendExtFrequencies(const t_Em1StructType& rp_Em, t_rrm_ExtParamStruct& rp_Out) {
  // Each group yields its start frequency and then NrOfFreq further ones, every difference being
  // added to the previous frequency modulo 1024: a start of 1000 with a difference of 30 gives 6.
  // A full output list ends the whole function, not just the group.
  for (u8 g = 0; g < rp_Em.ExtFreqListLen && g < RRM_EXT_GROUPS; ++g) {
    const t_ExtFreqListType& f = rp_Em.s_ExtFreqList[g];
    u16 vl_Freq = f.StartFreq & 0x3FF;
    for (u8 k = 0; k <= f.NrOfFreq && k <= RRM_FREQ_DIFFS; ++k) {
      if (k > 0) vl_Freq = static_cast<u16>((vl_Freq + f.FreqDiff[k - 1]) % 1024);
      if (rp_Out.NumExtFreq >= RRM_EXT_FREQS) return;
      T_radio_freq_no vl_Marked = vl_Freq;
      rrm51_33SetPCS1900Bit(&vl_Marked);
      rp_Out.ExtFreqList[rp_Out.NumExtFreq++] = vl_Marked;
    }
  }
}

// Frequencies are appended to those of earlier PSI5 instances, so the caller resets NumExtFreq
// before the first one. An order of 0 is stored, but the other fields keep their previous values.
void rrm40_52StoreExtMeasParams(const t_ExtMeasParamsStructType& rp_Ext, t_rrm_ExtParamStruct& rp_Out) {
  rp_Out.ExtMeasOrder = rp_Ext.ExtMeasOrder;
  if (rp_Ext.ExtMeasOrder == 0) return;
  const t_Em1StructType& e = rp_Ext.s_Em1Info;
  rp_Out.ExtRepTypeFlag = e.ExtRepTypeFlag;
  rp_Out.ExtRepType = e.ExtRepType;
  rp_Out.ExtRepPeriodFlag = e.ExtRepPeriodFlag;
  // A report period that was not sent is replaced by the value 5.
  rp_Out.ExtRepPeriod = e.ExtRepPeriodFlag ? e.ExtRepPeriod : 5;
  // The report type decides which member of u is meaningful, so readers must look at ExtRepType
  // first.
  if (e.ExtRepType == 1) rp_Out.u.NccPermitted = e.u_NccIntFreq.NccPermitted;
  if (e.ExtRepType == 2) {
    rp_Out.u.s_Int.IntFreqFlag = e.u_NccIntFreq.s_IntFreqStruct.IntFreqFlag;
    rp_Out.u.s_Int.IntFreq = e.u_NccIntFreq.s_IntFreqStruct.IntFreq;
  }
  AppendExtFrequencies(e, rp_Out);
  // The tail is cleared before unsupported frequencies are removed, because that call gets the
  // full array and returns the new count. The next instance continues from this count.
  for (u8 i = rp_Out.NumExtFreq; i < RRM_EXT_FREQS; ++i) rp_Out.ExtFreqList[i] = RRM_ARFCN_NONE;
  rp_Out.NumExtFreq = rrm57_53RemoveUnsupportedARFCNs(rp_Out.ExtFreqList, RRM_EXT_FREQS);
}

}  // namespace

// ---------------------------------------------------------------- shared with SI13 on BCCH

void rrm57_43StoreGrpsCellOptions(const t_GprsCellOptionsType* pp_Opt) {
  // Shared by PSI1 and by PSI13 without PBCCH, so both sources fill the same variables.
  v_rrm_NMO = pp_Opt->NMO;
  v_rrm_T3168 = pp_Opt->T3168;
  v_rrm_T3192 = pp_Opt->T3192;
  v_rrm_DrxTimerMax = pp_Opt->DrxTimerMax;
  v_rrm_AccessBurstType = pp_Opt->AccessBurstType;
  v_rrm_ControlAckType = pp_Opt->ControlAckType;
  v_rrm_BsCvMax = pp_Opt->BsCvMax;
  v_rrm_PanValsFlag = pp_Opt->PanTimerFlag;
  v_rrm_PanDec = pp_Opt->PanDec;
  v_rrm_PanInc = pp_Opt->PanInc;
  v_rrm_PanMax = pp_Opt->PanMax;
}

void rrm57_44StoreGprsPwrCtrlParameters(const t_GprsPowerControlParamsType* pp_Pc) {
  v_rrm_Alpha = pp_Pc->Alpha;
  v_rrm_TavgW = pp_Pc->TAvgW;
  v_rrm_TavgT = pp_Pc->TAvgT;
  v_rrm_PcMeasChan = pp_Pc->PcMeasChan;
  v_rrm_NavgI = pp_Pc->NAvgI;
}

void rrm57_45StorePbcchDescription(const t_PbcchDescriptionType* pp_Desc) {
  v_rrm_Pb = pp_Desc->Pb;
  v_rrm_Tsc = pp_Desc->Tsc;
  v_rrm_ArfcnFlag = pp_Desc->ArfcnFlag;
  // Just the variable that matches the flag is written; the other keeps an old value. Read
  // v_rrm_ArfcnFlag before using either of them.
  if (pp_Desc->ArfcnFlag == RRM_MAIO_GIVEN) v_rrm_MAOI = pp_Desc->u_ArfcnVal.Maio;
  if (pp_Desc->ArfcnFlag == RRM_ARFCN_GIVEN) {
    v_rrm_ARFCN = pp_Desc->u_ArfcnVal.Arfcn & 0x3FF;
    rrm51_33SetPCS1900Bit(&v_rrm_ARFCN);
  }
  if (Camped() != nullptr) Camped()->pbcch_location = pp_Desc->Tn;
}

// Resolves the allocation against the cell channel description from BCCH. Setting the entry count
// to 1 discards PSI2 allocations stored in the table, so rrm40_28UpdateMa has to run again to
// bring them back.
void rrm57_46StoreGprsMobileAllocation(const t_GprsMobileAllocationType* pp_Ma, u8 vp_Si13ChangeMark) {
  v_rrm_Si13ChangeMark = vp_Si13ChangeMark;
  auto& e = s_rrm_GprsMATable.s_Ma[0];
  s_rrm_GprsMATable.NumEntries = 1;
  e.MaNumber = RRM_MA_SI13;
  e.HSN = pp_Ma->Hsn;
  T_radio_freq_no al_List[RRM_MA_FREQS];
  u8 n = 0;
  // The bound is tested before the element is read, since a full list has no RRM_ARFCN_NONE at its
  // end.
  while (n < RRM_MA_FREQS && s_rrm_CellChannelDesc.rf_cell_channels[n] != RRM_ARFCN_NONE) {
    al_List[n] = s_rrm_CellChannelDesc.rf_cell_channels[n];
    ++n;
  }
  e.NbFreq = Select(*pp_Ma, al_List, n, e.FreqList);
}

// Chooses the frequency source by the camped cell's PBCCH flag: without a PBCCH the cell channel
// description is used, otherwise the reference frequency lists collected from PSI2. The flag must
// therefore be up to date before the call.
void rrm40_76StoreGprsMobileAllocation(const t_GprsMobileAllocationType* pp_Ma, u8 vp_Si13ChangeMark) {
  if (Camped() == nullptr || !Camped()->PbcchPresentFlag) {
    rrm57_46StoreGprsMobileAllocation(pp_Ma, vp_Si13ChangeMark);
    return;
  }
  v_rrm_Si13ChangeMark = vp_Si13ChangeMark;
  auto& e = s_rrm_GprsMATable.s_Ma[0];
  s_rrm_GprsMATable.NumEntries = 1;
  e.MaNumber = RRM_MA_SI13;
  e.HSN = pp_Ma->Hsn;
  T_radio_freq_no al_List[RRM_MA_FREQS + 1];
  const u8 n = AllocationFrequencies(*pp_Ma, al_List);
  e.NbFreq = Select(*pp_Ma, al_List, n, e.FreqList);
}

// ---------------------------------------------------------------- stores of decoded PSIs

void rrm40_37StorePrachControlParams() {
  const t_PrachControlParamsType& p = Msg().s_Psi1Msg.s_PrachControlParams;
  // Stored with the high octet first. Bit 0x0400 is access class 10, which stands for emergency
  // calls, and it is copied into the camped cell's flags.
  v_rrm_AccessControlClass[0] = static_cast<u8>(p.AccControlClass >> 8);
  v_rrm_AccessControlClass[1] = static_cast<u8>(p.AccControlClass);
  if (Camped() != nullptr) {
    const bool vl_EcBarred = (p.AccControlClass & 0x0400) != 0;
    Camped()->flags = static_cast<u16>(vl_EcBarred ? Camped()->flags | RRM_CELL_EC_NOT_ALLOWED
                                                   : Camped()->flags & ~RRM_CELL_EC_NOT_ALLOWED);
  }
  v_rrm_PrachS = p.S;
  v_rrm_PrachTxInt = p.TxInt;
  std::memcpy(v_rrm_PrachMaxRetrans, p.MaxRetrans, 4);
  // Persistence levels are optional in the message; if absent, the previous ones remain.
  if (p.PersistenceLevelFlag) std::memcpy(v_rrm_PrachPersistenceLevel, p.PersistenceLevel, 4);
}

void rrm40_30StorePsi1() {
  const t_Psi1MsgType& m = Msg().s_Psi1Msg;
  v_rrm_PbcchChangeMark = m.PbcchChangeMark;
  v_rrm_PartialChangeField = m.PsiChangeField;
  v_rrm_Psi1RepeatPeriod = m.Psi1RepeatPeriod;
  if (Camped() != nullptr) Camped()->psi1_repeat_period = m.Psi1RepeatPeriod;
  v_rrm_PsiCountLr = m.PsiCountLr;
  // The high repetition rate count is coded less one, so a coded 2 is stored as 3, and 0 is left
  // to mean that no such count was sent.
  v_rrm_PsiCountHr = m.PsiCountHrFlag ? static_cast<u8>(m.PsiCountHr + 1) : 0;
  // The old order is saved before it is overwritten. The check at the end runs on a change and
  // comes last, so that it sees the new cell options and power parameters.
  const u8 vl_OldOrder = v_rrm_GprsI52Flags.v_MeasOrder;
  v_rrm_GprsI52Flags.v_MeasOrder = m.MeasurementOrder;
  v_rrm_GprsI52Flags.v_PsiStatusInd = m.PsiStatusInd;
  rrm57_43StoreGrpsCellOptions(&m.s_GprsCellOptions);
  rrm40_37StorePrachControlParams();
  rrm40_38StorePccchOrgParams(m.s_PccchOrgParams);
  rrm40_39StoreGlobPwrCrtlParams(m.s_GlobalPowerControlParams);
  if (vl_OldOrder != m.MeasurementOrder) rrm83_26CheckMeasurementOrder();
}

// Leaves s_rrm_PccchDesc alone; rrm40_19UpdateGlobalData empties that list separately and keeps it
// filled after the working tables are gone.
void rrm40_ClearPsi2Tables() {
  v_rrm_Rfl.NumEntries = 0;
  v_rrm_Cellallocation.NumEntries = 0;
  v_rrm_Ma.NumEntries = 0;
}

void rrm40_31StorePsi2() {
  const t_Psi2MsgType& m = Msg().s_Psi2Msg;
  if (m.CellIdentificationFlag) rrm40_40StoreCellId(m.s_CellIdentity);
  if (m.NonGprsCellOptionsFlag) rrm40_41StoreNonGprsCellOptions(m.s_NonGprsCellOptions);
  FillTemporaryTables(m);
}

void rrm40_28UpdateMa() {
  t_GprsMATable& t = s_rrm_GprsMATable;
  // Keeps an SI13 entry at position 0 and writes the PSI2 allocations behind it.
  const u8 vl_Start = t.NumEntries > 0 && t.s_Ma[0].MaNumber == RRM_MA_SI13 ? 1 : 0;
  // With no allocation collected, or more than the table can take, the existing table stays as it
  // is instead of being filled in part.
  if (v_rrm_Ma.NumEntries == 0 || v_rrm_Ma.NumEntries + vl_Start >= RRM_MA_TABLE) return;
  for (u8 i = 0; i < v_rrm_Ma.NumEntries; ++i) {
    auto& e = t.s_Ma[vl_Start + i];
    const auto& a = v_rrm_Ma.S_Ma[i];
    e.MaNumber = a.MaNumber;
    e.HSN = a.S_GprsIe.Hsn;
    T_radio_freq_no al_List[RRM_MA_FREQS + 1];
    const u8 n = AllocationFrequencies(a.S_GprsIe, al_List);
    T_radio_freq_no al_Sel[RRM_MA_FREQS];
    Select(a.S_GprsIe, al_List, n, al_Sel);
    // Removing unsupported frequencies changes the count, so NbFreq comes from this call and not
    // from Select.
    e.NbFreq = rrm57_53RemoveUnsupportedARFCNs(al_Sel, RRM_MA_FREQS);
    std::memcpy(e.FreqList, al_Sel, sizeof e.FreqList);
  }
  t.NumEntries = static_cast<u8>(vl_Start + v_rrm_Ma.NumEntries);
}

void rrm40_32StorePsi3() {
  const t_Psi3MsgType& m = Msg().s_Psi3Msg;
  const t_ServingCellParamsType& s = m.s_ServingCellParams;
  if (T_cell_info* c = Camped()) {
    c->cell_bar_access_2 = s.CellBarAccess_2 & 1;
    c->exc_acc = s.ExcAcc & 1;
    // The upper two bits of the octet are kept and the low six replaced: 0xC5 with a received 0x0A
    // becomes 0xCA.
    c->rxlev_access_min = static_cast<u8>((c->rxlev_access_min & 0xC0) | (s.GprsRxlevAccMin & 0x3F));
    c->gprs_ms_txpwr_max_cch = s.GprsMsTxpwrMaxCch;
    // 255 marks priority class and HCS threshold as not sent.
    c->priority_class = s.HcsStructFlag ? s.GprsPrioClass : 255;
    c->hcs_thr = s.HcsStructFlag ? s.GprsHcsThr : 255;
  }
  const t_GenCellSelStructType& g = m.s_GenCellSel;
  v_rrm_GprsCellReselectHysteresis = g.GprsCellReselHyst;
  v_rrm_C31Hyst = g.C31Hyst;
  v_rrm_C32Qual = g.C32Qual;
  v_rrm_TResel = g.TReselFlag ? g.TResel : 0;
  // Without a value of its own the routing area hysteresis takes the cell reselection hysteresis,
  // and the reselection time above falls back to 0.
  v_rrm_RaReselHysteresis = g.RaReselHystFlag ? g.RaReselHyst : g.GprsCellReselHyst;
}

// Stores nothing: the neighbours in PSI3bis are taken from the raw copies by EachNeighbour and
// EachNeighbour2.
void rrm40_33StorePsi3bis() {}

void rrm40_34StorePsi4() {
  const t_Psi4MsgType& m = Msg().s_Psi4Msg;
  t_rrm_Psi4Msg& l = s_rrm_Psi4Msg;
  // Continues behind the entries of earlier PSI4 instances; the caller sets the length to 0 before
  // the first one.
  for (u8 i = 0; i < m.ChannelListLen && l.ChannelListLength < RRM_PSI4_LIST; ++i) {
    const t_ChannelListType& c = m.s_Psi4ChannelList[i];
    auto& e = l.s_rrm_ChannelListStruct[l.ChannelListLength++];
    e.ArfcnFlag = c.ArfcnMaioFlag;
    e.TimeslotAlloc = c.TimeSlotAllocation;
    if (c.ArfcnMaioFlag == RRM_ARFCN_GIVEN) {
      T_radio_freq_no vl_Arfcn = c.u_ArfcnMaioDesc.Arfcn & 0x3FF;
      rrm51_33SetPCS1900Bit(&vl_Arfcn);
      e.u.Arfcn = vl_Arfcn;
    } else {
      e.u.s_Ma.MaNumber = c.u_ArfcnMaioDesc.u_MaioDesc.MaNumber;
      e.u.s_Ma.Maio = c.u_ArfcnMaioDesc.u_MaioDesc.Maio;
    }
  }
}

void rrm40_35StorePsi5() {
  const t_Psi5MsgType& m = Msg().s_Psi5Msg;
  t_rrm_Psi5Msg& s = s_rrm_Psi5Msg;
  v_rrm_Psi5ChangeMark = m.Psi5ChangeMark;
  s.Psi5ChangeMark = m.Psi5ChangeMark;
  // The two flags are only ever set here, so that a later instance lacking a part does not wipe
  // what an earlier one brought. rrm40_19UpdateGlobalData clears them before the first instance.
  if (m.NcMeasFlag) {
    s.NcMeasFlag = 1;
    s.s_rrm_NcParamStruct.NcOrder = m.s_NcMeasParams.NetworkCtlOrder;
    s.s_rrm_NcParamStruct.NcRepPerValid = m.s_NcMeasParams.DrxFlag;
    if (m.s_NcMeasParams.DrxFlag) {
      s.s_rrm_NcParamStruct.NcRepPeriodI = m.s_NcMeasParams.s_NcParamsStruct.NcRepPerI;
      s.s_rrm_NcParamStruct.NcRepPeriodT = m.s_NcMeasParams.s_NcParamsStruct.NcRepPerT;
      s.s_rrm_NcParamStruct.NcNonDrxPeriod = m.s_NcMeasParams.s_NcParamsStruct.NcNonDrxPeriod;
    }
  }
  if (m.ExtMeasFlag) {
    s.ExtMeasFlag = 1;
    rrm40_52StoreExtMeasParams(m.s_ExtMeasParams, s.s_rrm_ExtParamStruct);
  }
}

void rrm40_65SavePsi13() {
  const t_Psi13MsgType& m = Msg().s_Psi13Msg;
  v_rrm_BcchChangeMark = m.BcchChangeMark;
  v_rrm_SiChangeField = m.SiChangeField;
  // Must come before the allocation is stored, because rrm40_76StoreGprsMobileAllocation picks its
  // frequency source by this flag.
  if (Camped() != nullptr) Camped()->PbcchPresentFlag = m.PbcchPresentFlag & 1;
  if (m.Si13ChangeFlag) {
    rrm40_76StoreGprsMobileAllocation(&m.s_ChgMarkGprsMAStructType.s_GprsMobileAllocation,
                                      m.s_ChgMarkGprsMAStructType.Si13ChangeMark);
  }
  if (m.PbcchPresentFlag) {
    // With a PBCCH these values are not in PSI13, and 255 marks them as unknown. A later PSI13
    // without PBCCH then differs from the stored values and is recognised as changed.
    v_rrm_Rac = v_rrm_SpgcCcchSup = v_rrm_PriorityAccessThr = v_rrm_NetworkContolOrder = 255;
    v_rrm_Psi1RepeatPeriod = m.u_PbcchPresence.s_PbcchPresent.PsiRepeatPeriod;
    if (Camped() != nullptr) Camped()->psi1_repeat_period = v_rrm_Psi1RepeatPeriod;
    rrm57_45StorePbcchDescription(&m.u_PbcchPresence.s_PbcchPresent.s_PbcchDescription);
    return;
  }
  const auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
  v_rrm_Rac = n.Rac;
  v_rrm_SpgcCcchSup = 0;
  v_rrm_PriorityAccessThr = n.PriorityAccessThr;
  // The previous order is needed for the comparison at the end. After a period with PBCCH it is
  // 255, so a received order differs from it and triggers the measurement check.
  const u8 vl_OldOrder = v_rrm_NetworkContolOrder;
  v_rrm_NetworkContolOrder = n.NetworkControlOrder;
  rrm57_43StoreGrpsCellOptions(&n.s_GprsCellOptions);
  rrm57_44StoreGprsPwrCtrlParameters(&n.s_GprsPowerControlParams);
  if (vl_OldOrder != n.NetworkControlOrder) rrm83_26CheckMeasurementOrder();
}

// Rebuilds the working variables from the raw PSIs. A message that fails to decode is skipped; for
// PSI1 and PSI3 the earlier values then remain.
void rrm40_19UpdateGlobalData() {
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  if (Decode(RRM_CSN_PSI1, s.a_Psi1)) rrm40_30StorePsi1();
  rrm40_ClearPsi2Tables();
  s_rrm_PccchDesc.NumEntries = 0;
  // The stored count is the index of the last instance, so a count of 2 means instances 0, 1 and
  // 2.
  for (u8 i = 0; i <= s.Psi2Count && i < RRM_PSI2_INST; ++i) {
    if (Decode(RRM_CSN_PSI2, s.a_Psi2[i])) rrm40_31StorePsi2();
  }
  // Runs after the last PSI2, since an allocation may refer to a frequency list sent in another
  // instance. The working tables are emptied just afterwards.
  rrm40_28UpdateMa();
  rrm40_ClearPsi2Tables();
  if (Decode(RRM_CSN_PSI3, s.a_Psi3)) rrm40_32StorePsi3();
  // PSI4 and PSI5 are optional: if not received, the old lists are kept.
  if (s_rrm_PsiRcvFlags.Psi4) {
    s_rrm_Psi4Msg.ChannelListLength = 0;
    for (u8 i = 0; i <= s.Psi4Count && i < RRM_PSI45_INST; ++i) {
      if (Decode(RRM_CSN_PSI4, s.a_Psi4[i])) rrm40_34StorePsi4();
    }
  }
  if (s_rrm_PsiRcvFlags.Psi5) {
    s_rrm_Psi5Msg.NcMeasFlag = s_rrm_Psi5Msg.ExtMeasFlag = 0;
    s_rrm_Psi5Msg.s_rrm_ExtParamStruct.NumExtFreq = 0;
    for (u8 i = 0; i <= s.Psi5Count && i < RRM_PSI45_INST; ++i) {
      if (Decode(RRM_CSN_PSI5, s.a_Psi5[i])) rrm40_35StorePsi5();
    }
  }
}

// ---------------------------------------------------------------- BA list and neighbours

namespace {

// Applies vp_Fn to every neighbour cell of PSI3 and of each PSI3bis.
template <typename F>
void EachNeighbour(F vp_Fn) {
  const t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  if (Decode(RRM_CSN_PSI3, s.a_Psi3)) {
    // Works on a copy, so the loop does not depend on the shared decoder output while the callback
    // runs.
    const t_Psi3MsgType m = Msg().s_Psi3Msg;
    for (u8 i = 0; i < m.NeiCellParamsLen; ++i) vp_Fn(m.s_NeiCellParams[i]);
  }
  for (u8 k = 0; k <= s.Psi3bisCount && k < RRM_PSI3BIS_INST; ++k) {
    // Bit k of the bitmap tells whether instance k was received; gaps are passed over.
    if (!(s.Psi3bisBitMap & (1u << k)) || !Decode(RRM_CSN_PSI3BIS, s.a_Psi3bis[k])) continue;
    const t_Psi3BisMsgType m = Msg().s_Psi3bisMsg;
    for (u8 i = 0; i < m.NeiCellLen; ++i) vp_Fn(m.s_NeiCellParams[i]);
  }
}

template <typename F>
void EachNeighbour2(F vp_Fn) {
  const t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  for (u8 k = 0; k <= s.Psi3bisCount && k < RRM_PSI3BIS_INST; ++k) {
    if (!(s.Psi3bisBitMap & (1u << k)) || !Decode(RRM_CSN_PSI3BIS, s.a_Psi3bis[k])) continue;
    const t_Psi3BisMsgType m = Msg().s_Psi3bisMsg;
    for (u8 e = 0; e < m.NeiCell2Len; ++e) {
      const t_NeiCellParams2Type& p = m.s_NeiCellParams2[e];
      // Entries with another generation bit than 0 are skipped. Each remaining frequency points to
      // one of four parameter sets, and the mask keeps that index within the array.
      if (p.GenerationBit != 0) continue;
      for (u8 c = 0; c < p.NumFreq; ++c) vp_Fn(p.s_params[c], p.s_NeiParamSet[p.s_params[c].CellParamPointer & 3]);
    }
  }
}

// Without location information both the PBCCH flag and the SI13 position flag are cleared, so old
// knowledge is not carried over. The PBCCH location is coded less one: a received 0 is stored as
// timeslot 1.
void SetLocation(T_cell_info* c, u8 vp_Flag, const t_Si13PbcchLocStructType& rp_Loc, bool vp_MarkGprs) {
  if (!vp_Flag) {
    c->PbcchPresentFlag = 0;
    c->Si13PositionKnownFlag = 0;
    return;
  }
  if (vp_MarkGprs) c->Si3GprsIndicatorFlag = c->Si4GprsIndicatorFlag = 1;
  if (rp_Loc.Si13LocPresence) {
    c->Si13PositionKnownFlag = 1;
    c->si13_location = rp_Loc.Si13Location & 1;
  } else {
    c->PbcchPresentFlag = 1;
    c->pbcch_location = static_cast<u8>(rp_Loc.PbcchLocation + 1);
    c->psi1_repeat_period = rp_Loc.Psi1RepeatPeriod;
  }
}

// Neighbour parameters are sent as differences: a missing group is taken from the cell stored
// before, at first the camped cell. Cells without a record and the camped cell itself are passed
// over and do not become the predecessor, so the order of the neighbours in the messages must be
// kept.
void rrm40_49SaveData(const t_NeiCellParamStructType& rp_Nei) {
  T_cell_info* c = rrm_FindCell(rp_Nei.Frequency);
  if (c == nullptr || c == Camped()) return;
  const T_cell_info* p = p_rrm_PrevFreqPtr;
  const t_CellSelMeasOrdType& s = rp_Nei.s_CellSelectParams;
  c->bsic_recieved_from_nw = rp_Nei.Bsic;
  c->cell_bar_access_2 = s.CellBarAccess_2;
  c->exc_acc = s.ExcAcc;
  c->same_ra_as_serving_cell = s.SameRaAsServingCell;
  const u8 vl_RxMin = s.GprsRxFlag ? s.GprsRxLevAccMin : (p->rxlev_access_min & 0x3F);
  c->rxlev_access_min = static_cast<u8>((c->rxlev_access_min & 0xC0) | vl_RxMin);
  c->gprs_ms_txpwr_max_cch = s.GprsRxFlag ? s.GprsMsTxPwrMaxCch : p->gprs_ms_txpwr_max_cch;
  c->temporary_offset = s.GprsPenaltyFlag ? s.GprsTempOffset : p->temporary_offset;
  c->penalty_time = s.GprsPenaltyFlag ? s.GprsPenaltyTime : p->penalty_time;
  // The offset is not inherited like the others; if missing, it is set to 16.
  c->cell_reselect_offset = s.GprsOffsetFlag ? s.GprsReselOffset : 16;
  c->priority_class = s.HcsFlag ? s.GprsPrioClass : p->priority_class;
  c->hcs_thr = s.HcsFlag ? s.GprsHcsThr : p->hcs_thr;
  SetLocation(c, s.Si13PbcchLocFlag, s.s_Si13PbcchLoc, true);
  c->GprsReselParamRecvFlag = 1;
  p_rrm_PrevFreqPtr = c;
}

// Same inheritance as rrm40_49SaveData, but the parameters come partly from the cell entry and
// partly from a set shared by several cells. Offset and penalty values are taken from the set
// without a flag.
void rrm40_55StoreNeiCellData2(const t_MandatoryCellParams& rp_Cell, const t_NeiParamSetType& rp_Set) {
  T_radio_freq_no vl_Arfcn = rp_Cell.Arfcn & 0x3FF;
  rrm51_33SetPCS1900Bit(&vl_Arfcn);
  T_cell_info* c = rrm_FindCell(vl_Arfcn);
  if (c == nullptr) return;
  const T_cell_info* p = p_rrm_PrevFreqPtr;
  // Combines both colour codes into one BSIC: NCC 3 and BCC 5 give 3 * 8 + 5 = 29. Without an NCC
  // the earlier BSIC stays.
  if (rp_Set.NccFlag) c->bsic_recieved_from_nw = static_cast<u8>(rp_Set.Ncc * 8 + rp_Cell.Bcc);
  c->same_ra_as_serving_cell = rp_Cell.SameRaAsServingCell & 1;
  c->cell_bar_access_2 = rp_Cell.CellBarAccess_2 & 1;
  c->exc_acc = rp_Set.ExcAcc & 1;
  const u8 vl_RxMin = rp_Set.GprsRxFlag ? rp_Set.GprsRxLevAccMin : (p->rxlev_access_min & 0x3F);
  c->rxlev_access_min = static_cast<u8>((c->rxlev_access_min & 0xC0) | (vl_RxMin & 0x3F));
  c->gprs_ms_txpwr_max_cch = rp_Set.GprsTxFlag ? rp_Set.GprsMsTxPwrMaxCch : p->gprs_ms_txpwr_max_cch;
  c->priority_class = rp_Set.PriorityFlag ? rp_Set.PriorityClass : p->priority_class;
  c->hcs_thr = rp_Set.HcsFlag ? rp_Set.HcsThr : p->hcs_thr;
  SetLocation(c, rp_Set.Si13PbcchLocFlag, rp_Set.s_Si13PbcchLoc, false);
  c->temporary_offset = rp_Set.GprsTempOffset & 7;
  c->penalty_time = rp_Set.GprsPenaltyTime & 0x1F;
  c->cell_reselect_offset = rp_Set.GprsReselOffset & 0x3F;
  c->GprsReselParamRecvFlag = 1;
  p_rrm_PrevFreqPtr = c;
}

}  // namespace

void rrm40_53UpdateBalist() {
  T_radio_freq_no* ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  for (u8 i = 0; i < RRM_BA_SIZE; ++i) ba[i] = RRM_ARFCN_NONE;
  u8 n = 0;
  // Entries arrive in message order and those beyond RRM_BA_SIZE are dropped, so the PSI3
  // neighbours take precedence over those from PSI3bis.
  auto add = [&](T_radio_freq_no vp_Arfcn) {
    if (n >= RRM_BA_SIZE) return;
    T_radio_freq_no a = vp_Arfcn & 0x3FF;
    rrm51_33SetPCS1900Bit(&a);
    ba[n++] = a;
  };
  EachNeighbour([&](const t_NeiCellParamStructType& c) { add(c.Frequency); });
  EachNeighbour2([&](const t_MandatoryCellParams& c, const t_NeiParamSetType&) { add(c.Arfcn); });
  rrm83_29UpdateBaListPmoPcco();
}

void rrm40_54UpdateCellInfo() {
  if (Camped() == nullptr) return;
  // The inheritance chain has to start at the camped cell, and it runs on from the first pass into
  // the second, so the two passes must not be swapped.
  p_rrm_PrevFreqPtr = Camped();
  Camped()->GprsReselParamRecvFlag = 1;
  EachNeighbour([](const t_NeiCellParamStructType& c) { rrm40_49SaveData(c); });
  EachNeighbour2([](const t_MandatoryCellParams& c, const t_NeiParamSetType& s) { rrm40_55StoreNeiCellData2(c, s); });
  rrm83_30UpdateCellListPmoPcco();
}

// Fills the camped cell's record from the raw PSIs and judges it. The result is 43 for a suitable
// cell; 5 for a barred or exclusive one, 2 for a wrong PLMN and 0 for a failed C1, tested in that
// order. Missing data or an unmet condition of the reselection reason gives 255.
u8 rrm40_26CellSuitable(T_radio_freq_no vp_Arfcn) {
  T_cell_info* c = Camped();
  const t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  bool vl_Found = false;
  // Stops at the first PSI2 instance that carries a cell identity. The location area is written at
  // once, so it stays changed even if PSI3 then fails to decode.
  for (u8 i = 0; i <= s.Psi2Count && i < RRM_PSI2_INST && !vl_Found; ++i) {
    if (Decode(RRM_CSN_PSI2, s.a_Psi2[i]) && Msg().s_Psi2Msg.CellIdentificationFlag) {
      if (c != nullptr) std::memcpy(c->lai, Msg().s_Psi2Msg.s_CellIdentity.LocAreaIdentity, 5);
      vl_Found = true;
    }
  }
  if (!vl_Found || c == nullptr || !Decode(RRM_CSN_PSI3, s.a_Psi3)) return 255;
  const t_Psi3MsgType& m = Msg().s_Psi3Msg;
  // Copied out of the shared decoder output before further functions are called.
  const u8 vl_RandomAccessRetry = m.s_GenCellSel.RandomAccRetry;
  c->bcch_arfcn = vp_Arfcn;
  c->cell_bar_access_2 = m.s_ServingCellParams.CellBarAccess_2 & 1;
  c->exc_acc = m.s_ServingCellParams.ExcAcc & 1;
  c->rxlev_access_min = static_cast<u8>((c->rxlev_access_min & 0xC0) | (m.s_ServingCellParams.GprsRxlevAccMin & 0x3F));
  c->gprs_ms_txpwr_max_cch = m.s_ServingCellParams.GprsMsTxpwrMaxCch;
  // The access level and power limit must be in the record before this call, because the C1 result
  // is read back from the cell's flags.
  rrm81_04CalculateC1Only(c);
  const bool vl_C1Ok = !(c->flags & RRM_CELL_C1_NOT_OK);
  const bool vl_Plmn = rrm60_31SelectedPlmn(c->lai);
  if (vl_C1Ok && vl_Plmn && c->exc_acc == 0 && c->cell_bar_access_2 == 0) {
    // An otherwise suitable cell must still meet a condition for two reselection reasons: 13 needs
    // the target to be allowed, 10 needs the random access retry bit set to 1.
    if (v_rrm_CellReselectReason == 13 && !rrm_PccoTargetAllowed(c)) return 255;
    if (v_rrm_CellReselectReason == 10 && vl_RandomAccessRetry != 1) return 255;
    return 43;
  }
  if (c->exc_acc || c->cell_bar_access_2) return 5;
  if (!vl_Plmn) return 2;
  if (c->flags & RRM_CELL_C1_NOT_OK) return 0;
  return 255;
}
