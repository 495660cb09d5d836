// CSN.1 decoders of the packet messages RR reads: the dispatcher, the bit
// reader with its bound, one routine per message and per recurring struct.
// Lists stop at the bound and at their array's capacity; an element past
// the capacity is read into a scratch entry so the bits after it stay in
// place, and is reported once.
#include <cstring>

#include "din3gd.h"
#include "lint.h"
#include "rrm85csn1.h"

// Holds the result of one decode at a time. The dispatcher clears it and sets the reading context
// below, then one message routine fills its union member by taking bits in message order from
// v_rrm_Offset. Lengths and flags start from that cleared state. The context is global, so decodes
// must not overlap.
t_PakDLinkMessageType s_rrm_PakDLinkMsg;
const u8* v_rrm_RefId;
u32 v_rrm_Offset;
u32 v_rrm_MaxBits;
s8 v_rrm_Csn1NeiCellIndex;
u8 v_rrm_FirstStartFreqFlag;
u8 v_rrm_MAIndex;
u8 v_rrm_Csn1AddFreqIndex;

namespace {

// Level-2 code of a list cut at its capacity in function vp_Function.
constexpr u32 Full(u8 vp_Function) { return 0x0C570001u | static_cast<u32>(vp_Function) << 8; }
// Cleared at the start of each decode, so one message gives at most one report of a full list.
bool gv_FullReported;

// Only the first full list of a message is reported, with the number of the function that met it;
// later calls return silently.
void ReportFull(u8 vp_Function) {
  if (gv_FullReported) return;
  gv_FullReported = true;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, Full(vp_Function));
}

// Every field read goes through here, so all routines share one position and one bound. Each call
// moves the position, which makes the order of the calls the order of the fields in the message.
u32 Get(u32 vp_Bits) { return rrm87_51GetBitsAndCheckOverflow(v_rrm_RefId, &v_rrm_Offset, vp_Bits, v_rrm_MaxBits); }
// Past the bound this gives 0xFF, whatever the field width. Values used as a count or width are
// therefore masked by the callers: a 4-bit count becomes 15 and not 255.
u8 Get8(u32 vp_Bits) { return static_cast<u8>(Get(vp_Bits)); }
u16 Get16(u32 vp_Bits) { return static_cast<u16>(Get(vp_Bits)); }
// A presence bit: past the bound it reads as present.
bool Flag() { return (Get(1) & 1u) != 0; }
// The bit before a list element: past the bound the list ends.
bool More() { return v_rrm_Offset < v_rrm_MaxBits && Get(1) == 1; }
// Passes over vp_Bits bits (past the bound: nothing moves).
void Skip(u32 vp_Bits) {
  // The skip is all or nothing: with 10 bits left, skipping 12 leaves the position where it is.
  if (v_rrm_Offset + vp_Bits <= v_rrm_MaxBits) v_rrm_Offset += vp_Bits;
}
// The entry to fill: the array's next one, or the scratch entry when full.
template <typename T>
T* Slot(T* pp_Array, u8 vp_Count, u8 vp_Capacity, T& rp_Scratch, u8 vp_Function) {
  if (vp_Count < vp_Capacity) return &pp_Array[vp_Count];
  ReportFull(vp_Function);
  // Cleared for each use, since flags and lengths inside the entry are expected to start from 0.
  rp_Scratch = T{};
  return &rp_Scratch;
}

// Reads one more entry of a bounded list with vp_Read: into the next free
// entry, then counted, or past a full list into a scratch entry that keeps
// the bits after it aligned.
template <typename T, typename N, typename F>
void ReadEntry(T* pp_Array, N& rp_Count, u8 vp_Capacity, u8 vp_Function, F vp_Read) {
  // Lives only for this call, so what is read into it is dropped on return.
  T vl_Scratch;
  T* e = Slot(pp_Array, static_cast<u8>(rp_Count), vp_Capacity, vl_Scratch, vp_Function);
  vp_Read(e);
  // Counted after the read and only for a stored entry, so the count never passes the capacity.
  if (e != &vl_Scratch) ++rp_Count;
}

void SkipTypeAndRead(u8* pp_PageMode) {
  // The first octet is the message type in 6 bits and then the page mode. The type is not checked
  // here; the caller chose the routine by its decoding code.
  Skip(6);
  *pp_PageMode = Get8(2);
}

}  // namespace

u32 rrm87_51GetBitsAndCheckOverflow(const u8* pp_Data, u32* pp_OffsetInData, u32 vp_NbOfBits, u32 vp_MaxNbOfBits) {
  // The sum is made in 64 bits so that a large offset cannot wrap around and pass the test. A
  // field ending exactly on the bound is still read.
  if (static_cast<u64>(*pp_OffsetInData) + vp_NbOfBits > vp_MaxNbOfBits) return 0xFFFFFFFFu;
  // The bound is handed on in octets, rounded up: 184 bits give 23. The position is passed by
  // address, and the callers count on it having moved past the field.
  return lint03_01Get1to32Bits(pp_Data, (vp_MaxNbOfBits + 7) / 8, pp_OffsetInData, vp_NbOfBits);
}

// ---------------------------------------------------------------- shared structs

void rrm87_14GetGprsCellOptions(t_GprsCellOptionsType* pp_Opt) {
  pp_Opt->NMO = Get8(2);
  pp_Opt->T3168 = Get8(3);
  pp_Opt->T3192 = Get8(3);
  pp_Opt->DrxTimerMax = Get8(3);
  pp_Opt->AccessBurstType = Get8(1);
  pp_Opt->ControlAckType = Get8(1);
  pp_Opt->BsCvMax = Get8(4);
  // When the bound is passed this flag reads as 1 and the three values as 0xFF, so a message cut
  // short here shows a timer group of all ones.
  pp_Opt->PanTimerFlag = Flag();
  if (pp_Opt->PanTimerFlag) {
    pp_Opt->PanDec = Get8(3);
    pp_Opt->PanInc = Get8(3);
    pp_Opt->PanMax = Get8(3);
  }
  // An extension of unknown content: its 6-bit length is one less than the number of bits to pass
  // over, so 5 skips 6 bits. Without the skip the fields after the options would be read from the
  // wrong place.
  if (Flag()) Skip(static_cast<u32>(Get8(6) & 0x3F) + 1);
}

void rrm87_39GetGprsCellOptions(t_GprsCellOptionsType* pp_Opt) { rrm87_14GetGprsCellOptions(pp_Opt); }

// Serves two callers: PSI1 passes 0, being past its header already, while the PRACH text passes 1
// and has its type and page mode read here. Both fill the PSI1 record.
void rrm87_15GetPrachControlParameters(u8 vp_MsgFlag) {
  t_Psi1MsgType& m = s_rrm_PakDLinkMsg.s_Psi1Msg;
  if (vp_MsgFlag) SkipTypeAndRead(&m.PageMode);
  t_PrachControlParamsType& p = m.s_PrachControlParams;
  p.AccControlClass = Get16(16);
  for (u8& r : p.MaxRetrans) r = Get8(2);
  p.S = Get8(4);
  p.TxInt = Get8(4);
  p.PersistenceLevelFlag = Flag();
  if (p.PersistenceLevelFlag) {
    for (u8& l : p.PersistenceLevel) l = Get8(4);
  }
}

void rrm87_16GetPccchOrganizationParameters(t_PccchOrgParamsType* pp_Org) {
  pp_Org->BsPccRel = Get8(1);
  pp_Org->BsPbCchBlks = Get8(2);
  pp_Org->BsPagBlksRes = Get8(4);
  pp_Org->BsPrachBlks = Get8(4);
}

// ALPHA, T_AVG_W and T_AVG_T, which both power control structs begin with.
void rrm87_Averaging(u8* pp_Alpha, u8* pp_TAvgW, u8* pp_TAvgT) {
  *pp_Alpha = Get8(4);
  *pp_TAvgW = Get8(5);
  *pp_TAvgT = Get8(5);
}

void rrm87_17GetGlobalPowerControlParameters(t_GlobalPowerControlParamsType* pp_Pc) {
  rrm87_Averaging(&pp_Pc->Alpha, &pp_Pc->TAvgW, &pp_Pc->TAvgT);
  pp_Pc->Pb = Get8(4);
  pp_Pc->PcMeasChan = Get8(1);
  pp_Pc->IntMeasChanListAvail = Get8(1);
  pp_Pc->NAvgI = Get8(4);
}

void rrm87_40GetGprsPowerControlParams(t_GprsPowerControlParamsType* pp_Pc) {
  rrm87_Averaging(&pp_Pc->Alpha, &pp_Pc->TAvgW, &pp_Pc->TAvgT);
  pp_Pc->PcMeasChan = Get8(1);
  pp_Pc->NAvgI = Get8(4);
}

// Reads the hopping number, an optional list of frequency list numbers, and then either a bitmap
// or an index list. The lengths are increased from their present values, so the struct must be
// cleared beforehand.
void rrm87_22GPRSMobileAllocationie(t_GprsMobileAllocationType* pp_Ma) {
  pp_Ma->Hsn = Get8(6);
  // This bit announces the first number and More reads the same kind of bit before each further
  // one, hence the loop that tests at its end.
  if (Flag()) {
    do {
      u8 vl_Rfl = Get8(4);
      if (pp_Ma->RflNumberLen < RRM_MA_RFLS) {
        pp_Ma->RflNumber[pp_Ma->RflNumberLen++] = vl_Rfl;
      } else {
        // The number has already been read, so dropping it leaves the position right for the next
        // element.
        ReportFull(22);
      }
    } while (More());
  }
  // A 0 selects the bitmap. A 1 is followed by a second bit, which tells whether the index list
  // has a first element.
  if (!Flag()) {
    pp_Ma->ArfcnIndexPresentFlag = 0;
    t_MaDescriptionType& d = pp_Ma->u_ArfcnIndex.s_MaDescription;
    d.MaLength = Get8(6) & 0x3F;
    // At most 63 + 1 = 64 bits, so the loop fills no more than the 8 octets of MaBitmap.
    u32 vl_Bits = static_cast<u32>(d.MaLength) + 1;
    for (u8 i = 0; vl_Bits > 0; ++i) {
      const u32 n = vl_Bits < 8 ? vl_Bits : 8;
      // Keeps the n low bits: for a length of 10 bits the first pass stores 8 bits with mask 0xFF
      // and the second stores 2 bits with mask 0x03.
      d.MaBitmap[i] = Get8(n) & static_cast<u8>(0xFFu >> (8 - n));
      vl_Bits -= n;
    }
  } else if (Flag()) {
    pp_Ma->ArfcnIndexPresentFlag = 1;
    t_ArfcnIndexListType& l = pp_Ma->u_ArfcnIndex.s_ArfcnIndexListType;
    do {
      const u8 vl_Index = Get8(6);
      if (l.ArfcnIndexLen < RRM_ARFCN_INDEXES) {
        l.ArfcnIndex[l.ArfcnIndexLen++] = vl_Index;
      } else {
        ReportFull(22);
      }
    } while (More());
  }
}

// The sense is inverted: a 0 bit means that the SI13 location follows, and is recorded as presence
// 1.
void rrm87_47GetSi13PbcchLocStruct(t_Si13PbcchLocStructType* pp_Loc) {
  if (!Flag()) {
    pp_Loc->Si13LocPresence = 1;
    pp_Loc->Si13Location = Get8(1);
  } else {
    pp_Loc->Si13LocPresence = 0;
    pp_Loc->PbcchLocation = Get8(2);
    pp_Loc->Psi1RepeatPeriod = Get8(4);
  }
}

// Reads the optional groups in message order, each behind its flag bit. A group that is absent
// takes no bits, so the struct has no fixed length and must be read in full even for a cell that
// will be dropped.
void rrm87_45GetCellSelStruct(t_CellSelMeasOrdType* pp_Sel) {
  pp_Sel->CellBarAccess_2 = Get8(1);
  pp_Sel->ExcAcc = Get8(1);
  pp_Sel->SameRaAsServingCell = Get8(1);
  pp_Sel->GprsRxFlag = Flag();
  if (pp_Sel->GprsRxFlag) {
    // The masks fit the values to their bit-fields; past the bound the reader gives 0xFF, which
    // ends as 63 here and 31 in the next field.
    pp_Sel->GprsRxLevAccMin = Get8(6) & 0x3F;
    pp_Sel->GprsMsTxPwrMaxCch = Get8(5) & 0x1F;
  }
  pp_Sel->GprsPenaltyFlag = Flag();
  if (pp_Sel->GprsPenaltyFlag) {
    pp_Sel->GprsTempOffset = Get8(3) & 7;
    pp_Sel->GprsPenaltyTime = Get8(5) & 0x1F;
  }
  pp_Sel->GprsOffsetFlag = Flag();
  if (pp_Sel->GprsOffsetFlag) pp_Sel->GprsReselOffset = Get8(5) & 0x1F;
  pp_Sel->HcsFlag = Flag();
  if (pp_Sel->HcsFlag) {
    pp_Sel->GprsPrioClass = Get8(3) & 7;
    pp_Sel->GprsHcsThr = Get8(5) & 0x1F;
  }
  pp_Sel->Si13PbcchLocFlag = Flag();
  if (pp_Sel->Si13PbcchLocFlag) rrm87_47GetSi13PbcchLocStruct(&pp_Sel->s_Si13PbcchLoc);
}

// One neighbour group of PSI3 or PSI3bis into the list of vp_Capacity cells.
void rrm87_34GetNeighbourCellStruct(t_NeiCellParamStructType* pp_List, u8* pp_Len, u8 vp_Capacity) {
  // Takes the cells that do not fit, so their variable-length parameters are still read and the
  // following group starts at the right bit.
  t_NeiCellParamStructType vl_Scratch;
  t_NeiCellParamStructType* c = Slot(pp_List, *pp_Len, vp_Capacity, vl_Scratch, 34);
  c->Frequency = Get16(10) & 0x3FF;
  rrm51_33SetPCS1900Bit(&c->Frequency);
  // Taken after the PCS 1900 call, so the differences below are added to the frequency as that
  // call left it and the later cells of the group follow from it.
  u16 vl_Freq = c->Frequency;
  c->Bsic = Get8(6);
  rrm87_45GetCellSelStruct(&c->s_CellSelectParams);
  // Stores the index of this cell and then raises the length; a scratch cell changes neither.
  if (c != &vl_Scratch) v_rrm_Csn1NeiCellIndex = static_cast<s8>((*pp_Len)++);
  v_rrm_FirstStartFreqFlag = 0;
  const u8 vl_Remaining = Get8(4) & 0x0F;
  // Only a report: the group is still read with the count it gave.
  if (vl_Remaining > 5) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0C572200);
  // The 3-bit field is one less than the width, so differences have 1 to 8 bits.
  const u8 vl_DiffLen = static_cast<u8>((Get8(3) & 7) + 1);
  // The test of the position ends the group once the data is used up, instead of adding cells made
  // of all ones.
  for (u8 i = 0; i < vl_Remaining && v_rrm_Offset < v_rrm_MaxBits; ++i) {
    c = Slot(pp_List, *pp_Len, vp_Capacity, vl_Scratch, 34);
    // Differences add up from cell to cell: a start of 100 with differences 3 and 5 gives 103 and
    // then 108. The running value is kept apart from the entry, so it does not depend on where the
    // cell is stored.
    vl_Freq = static_cast<u16>(vl_Freq + Get16(vl_DiffLen));
    c->Frequency = vl_Freq;
    c->Bsic = Get8(6);
    rrm87_45GetCellSelStruct(&c->s_CellSelectParams);
    if (c != &vl_Scratch) v_rrm_Csn1NeiCellIndex = static_cast<s8>((*pp_Len)++);
  }
}

void rrm87_42NcMeasParamStruct(t_NcMeasParamsStructType* pp_Nc);

// Reads what follows the frequency of an added entry. The frequency is set by the caller, which
// knows whether it was sent whole or as a difference.
void rrm87_46GetOtherFreqStruct(t_AddFreqListType* pp_Entry) {
  pp_Entry->Bsic = Get8(6);
  pp_Entry->CellSelFlag = Flag();
  if (pp_Entry->CellSelFlag) rrm87_45GetCellSelStruct(&pp_Entry->s_CellSelMeasOrd);
}

void rrm87_44GetAddFreqListStruct(t_NcFreqListType* pp_List) {
  t_AddFreqListType vl_Scratch;
  // The first frequency of a group is sent whole and is not part of the count read below, so a
  // count of 4 adds up to 5 entries.
  t_AddFreqListType* e = Slot(pp_List->s_AddFreqList, pp_List->AddFreqListLen, RRM_ADD_FREQ, vl_Scratch, 44);
  u16 vl_Freq = Get16(10) & 0x3FF;
  e->Freq = vl_Freq;
  rrm87_46GetOtherFreqStruct(e);
  if (e != &vl_Scratch) v_rrm_Csn1AddFreqIndex = pp_List->AddFreqListLen++;
  const u8 vl_Count = Get8(5) & 0x1F;
  const u8 vl_DiffLen = static_cast<u8>((Get8(3) & 7) + 1);
  for (u8 i = 0; i < vl_Count && v_rrm_Offset < v_rrm_MaxBits; ++i) {
    e = Slot(pp_List->s_AddFreqList, pp_List->AddFreqListLen, RRM_ADD_FREQ, vl_Scratch, 44);
    // Each difference is added to the frequency before it, also when that one went into the
    // scratch entry, so a full list does not disturb the sum.
    vl_Freq = static_cast<u16>(vl_Freq + Get16(vl_DiffLen));
    e->Freq = vl_Freq;
    rrm87_46GetOtherFreqStruct(e);
    if (e != &vl_Scratch) v_rrm_Csn1AddFreqIndex = pp_List->AddFreqListLen++;
  }
}

void rrm87_43GetNcFreqListStruct(t_NcFreqListType* pp_List) {
  if (Flag()) {
    // The mask keeps the count in 1 to 32, the size of RemFreqIndex, also when the read passes the
    // bound.
    pp_List->NrOfRemFreq = static_cast<u8>((Get8(5) & 0x1F) + 1);
    for (u8 i = 0; i < pp_List->NrOfRemFreq; ++i) pp_List->RemFreqIndex[i] = Get8(6);
  }
  while (More()) rrm87_44GetAddFreqListStruct(pp_List);
}

void rrm87_42NcMeasParamStruct(t_NcMeasParamsStructType* pp_Nc) {
  // Three parts in message order: the control order, the reporting periods behind DrxFlag, and the
  // frequency changes behind NcFreqListFlag. Parts that are absent stay zero.
  pp_Nc->NetworkCtlOrd = Get8(2);
  pp_Nc->DrxFlag = Flag();
  if (pp_Nc->DrxFlag) {
    pp_Nc->s_NcParamsStruct.NcNonDrxPeriod = Get8(3);
    pp_Nc->s_NcParamsStruct.NcRepPerI = Get8(3);
    pp_Nc->s_NcParamsStruct.NcRepPerT = Get8(3);
  }
  pp_Nc->NcFreqListFlag = Flag();
  if (pp_Nc->NcFreqListFlag) rrm87_43GetNcFreqListStruct(&pp_Nc->s_NcFreqList);
}

void rrm87_50GetPmoExtFrequencyListDescription(t_Em1StructType* pp_Em) {
  // The first group has no presence bit, so one is read in any case; More then decides on each
  // further group.
  do {
    t_ExtFreqListType vl_Scratch;
    t_ExtFreqListType* g = Slot(pp_Em->s_ExtFreqList, pp_Em->ExtFreqListLen, RRM_EXT_GROUPS, vl_Scratch, 50);
    g->StartFreq = Get16(10) & 0x3FF;
    g->NrOfFreq = Get8(5) & 0x1F;
    g->FreqDiffLen = Get8(3) & 7;
    // The mask limits the count to 31, which stays inside the 32 entries of FreqDiff. A
    // FreqDiffLen of 2 makes each difference 3 bits wide.
    for (u8 i = 0; i < g->NrOfFreq; ++i) g->FreqDiff[i] = Get8(static_cast<u32>(g->FreqDiffLen) + 1);
    if (g != &vl_Scratch) ++pp_Em->ExtFreqListLen;
  } while (More());
}

void rrm87_49GetPmoEm1Struct(t_Em1StructType* pp_Em) {
  pp_Em->ExtRepTypeFlag = Flag();
  if (pp_Em->ExtRepTypeFlag) {
    pp_Em->ExtRepType = Get8(2) & 3;
    // Types 0 and 3 have no further fields here. Past the bound the type reads as 3, so neither
    // member of the union is written.
    if (pp_Em->ExtRepType == 1) {
      pp_Em->u_NccIntFreq.NccPermitted = Get8(8);
    } else if (pp_Em->ExtRepType == 2) {
      pp_Em->u_NccIntFreq.s_IntFreqStruct.IntFreqFlag = Flag();
      if (pp_Em->u_NccIntFreq.s_IntFreqStruct.IntFreqFlag) pp_Em->u_NccIntFreq.s_IntFreqStruct.IntFreq = Get8(5);
    }
  }
  pp_Em->ExtRepPeriodFlag = Flag();
  if (pp_Em->ExtRepPeriodFlag) pp_Em->ExtRepPeriod = Get8(3);
  rrm87_50GetPmoExtFrequencyListDescription(pp_Em);
}

void rrm87_48GetPmoExtMeasParamStruct(t_ExtMeasParamsStructType* pp_Ext) {
  pp_Ext->ExtMeasOrder = Get8(2);
  // Only order 1 brings the struct. Past the bound the order reads as 0xFF, so the struct is not
  // attempted.
  if (pp_Ext->ExtMeasOrder == 1) rrm87_49GetPmoEm1Struct(&pp_Ext->s_Em1Info);
}

// ---------------------------------------------------------------- messages

void rrm87_02ManCsn1DecodePsi1() {
  t_Psi1MsgType& m = s_rrm_PakDLinkMsg.s_Psi1Msg;
  SkipTypeAndRead(&m.PageMode);
  m.PbcchChangeMark = Get8(3);
  m.PsiChangeField = Get8(4);
  m.Psi1RepeatPeriod = Get8(4);
  m.PsiCountLr = Get8(6);
  m.PsiCountHrFlag = Flag();
  if (m.PsiCountHrFlag) m.PsiCountHr = Get8(4);
  m.MeasurementOrder = Get8(1);
  rrm87_14GetGprsCellOptions(&m.s_GprsCellOptions);
  // The 0 says that type and page mode are already read; with 1 they would be taken a second time
  // and every later field would shift by 8 bits.
  rrm87_15GetPrachControlParameters(0);
  rrm87_16GetPccchOrganizationParameters(&m.s_PccchOrgParams);
  rrm87_17GetGlobalPowerControlParameters(&m.s_GlobalPowerControlParams);
  m.PsiStatusInd = Get8(1);
  if (Flag()) {
    // Two bits of the additional part are passed over because the band indicator lies behind them.
    Skip(2);
    // Stored outside the decoded record, so the dispatcher does not clear it: a PSI1 without this
    // part leaves the earlier value in force.
    v_rrm_BandIndicator = Get8(1) & 1;
  }
}

void rrm87_18CellIdentification(t_CellIdentityType* pp_Id) {
  for (u8& o : pp_Id->LocAreaIdentity) o = Get8(8);
  pp_Id->Rac = Get8(8);
  pp_Id->CellIdentity = Get16(16);
}

void rrm87_19NonGprsCellOptions(t_NonGprsCellOptionsType* pp_Opt) {
  pp_Opt->Att = Get8(1);
  pp_Opt->T3212Flag = Flag();
  if (pp_Opt->T3212Flag) pp_Opt->T3212 = Get8(8);
  pp_Opt->Neci = Get8(1);
  pp_Opt->Pwrc = Get8(1);
  pp_Opt->Dtx = Get8(2);
  pp_Opt->RadioLinkTimeout = Get8(4);
  pp_Opt->BsAgBlksRes = Get8(3);
  pp_Opt->CcchConf = Get8(3);
  pp_Opt->BsPaMfrms = Get8(3);
  pp_Opt->MaxRetrans = Get8(2);
  pp_Opt->TxInteger = Get8(4);
  pp_Opt->Ec = Get8(1);
  pp_Opt->MsTxPwrMaxCcch = Get8(5);
  // Same form of extension as in the GPRS cell options: a length of 0 still stands for 1 bit to
  // pass over.
  if (Flag()) Skip(static_cast<u32>(Get8(6) & 0x3F) + 1);
}

void rrm87_20ReferenceFrequency(t_ReferenceFrequencyListType* pp_Rfl) {
  pp_Rfl->RflNumber = Get8(4);
  // The 4-bit field is masked before 3 is added, so the length is 3 to 18 and the loop fits
  // RflContents. A field of 2 means 5 octets.
  pp_Rfl->RflContLen = static_cast<u8>((Get8(4) & 0x0F) + 3);
  for (u8 i = 0; i < pp_Rfl->RflContLen; ++i) pp_Rfl->RflContents[i] = Get8(8);
}

void rrm87_25PCCCHDescription(t_PccchDescriptionListType* pp_Desc) {
  pp_Desc->Tsc = Get8(3);
  // A 1 selects hopping carriers, which is recorded as NonHoppingCarriersFlag 0. HCarrierLen
  // starts from 0 in the cleared record and counts whichever list is read.
  if (Flag()) {
    pp_Desc->NonHoppingCarriersFlag = 0;
    auto& h = pp_Desc->u_PccchCarrierList.s_HoppingCarriersStruct;
    h.MA_Number = Get8(4);
    while (More()) {
      const u8 vl_Maio = Get8(6);
      const u8 vl_Ts = Get8(8);
      // Tested only after both fields are read, so the 14 bits of a dropped carrier are used up
      // and More finds the next presence bit.
      if (pp_Desc->HCarrierLen >= RRM_PCCCH_HOPPING) {
        ReportFull(25);
        continue;
      }
      // The length is raised in the second assignment, not here, so that both values go to the
      // same entry.
      h.s_HoppingCarrierList[pp_Desc->HCarrierLen][0] = vl_Maio;
      h.s_HoppingCarrierList[pp_Desc->HCarrierLen++][1] = vl_Ts;
    }
  } else {
    pp_Desc->NonHoppingCarriersFlag = 1;
    while (More()) {
      const u16 vl_Arfcn = Get16(10) & 0x3FF;
      const u8 vl_Ts = Get8(8);
      // This list has its own, smaller limit, since its entries also hold a 16-bit ARFCN.
      if (pp_Desc->HCarrierLen >= RRM_PCCCH_FIXED) {
        ReportFull(25);
        continue;
      }
      pp_Desc->u_PccchCarrierList.s_NonHoppingCarriersStruct[pp_Desc->HCarrierLen].Arfcn = vl_Arfcn;
      pp_Desc->u_PccchCarrierList.s_NonHoppingCarriersStruct[pp_Desc->HCarrierLen++].TimeSlotAllocation = vl_Ts;
    }
  }
}

void rrm87_03ManCsn1DecodePsi2() {
  t_Psi2MsgType& m = s_rrm_PakDLinkMsg.s_Psi2Msg;
  SkipTypeAndRead(&m.PageMode);
  m.Psi2ChangeMark = Get8(2);
  m.Psi2Index = Get8(3);
  m.Psi2Count = Get8(3);
  m.CellIdentificationFlag = Flag();
  if (m.CellIdentificationFlag) rrm87_18CellIdentification(&m.s_CellIdentity);
  m.NonGprsCellOptionsFlag = Flag();
  if (m.NonGprsCellOptionsFlag) rrm87_19NonGprsCellOptions(&m.s_NonGprsCellOptions);
  while (More()) ReadEntry(m.s_ReferenceFrequencyList, m.RefFreqLen, RRM_RFL_LISTS, 3, rrm87_20ReferenceFrequency);
  while (More()) {
    // Read before the capacity test, so a number that does not fit still uses up its 4 bits.
    const u8 vl_Rfl = Get8(4);
    if (m.CellAllocLen < RRM_CA_RFLS) {
      m.CellAllocListRflNumber[m.CellAllocLen++] = vl_Rfl;
    } else {
      ReportFull(3);
    }
  }
  // Used as the list's counter below, and not cleared by the dispatcher, so it has to start from 0
  // here for every PSI2.
  v_rrm_MAIndex = 0;
  while (More()) {
    // The allocation number and the allocation are read as one entry; past the seventh they go
    // together into the scratch entry.
    ReadEntry(m.s_GprsMobileAllocationList, v_rrm_MAIndex, RRM_PSI2_MAS, 3, [](t_GprsMobileAllocationListType* a) {
      a->MaNumber = Get8(4);
      rrm87_22GPRSMobileAllocationie(&a->s_GprsMobileAllocation);
    });
  }
  m.GprsMALen = v_rrm_MAIndex;
  while (More()) ReadEntry(m.s_PccchDescriptionList, m.PccchDescLen, RRM_PCCCH_DESCS, 3, rrm87_25PCCCHDescription);
}

void rrm87_04ManCsn1DecodePsi3() {
  t_Psi3MsgType& m = s_rrm_PakDLinkMsg.s_Psi3Msg;
  SkipTypeAndRead(&m.PageMode);
  m.Psi3ChangeMark = Get8(2);
  m.Psi3bisCount = Get8(4);
  t_ServingCellParamsType& s = m.s_ServingCellParams;
  s.CellBarAccess_2 = Get8(1);
  s.ExcAcc = Get8(1);
  s.GprsRxlevAccMin = Get8(6);
  s.GprsMsTxpwrMaxCch = Get8(5);
  s.HcsStructFlag = Flag();
  if (s.HcsStructFlag) {
    s.GprsPrioClass = Get8(3);
    s.GprsHcsThr = Get8(5);
  }
  s.MultiBand = Get8(2);
  t_GenCellSelStructType& g = m.s_GenCellSel;
  g.GprsCellReselHyst = Get8(3);
  g.C31Hyst = Get8(1);
  g.C32Qual = Get8(1);
  g.RandomAccRetry = Get8(1);
  g.TReselFlag = Flag();
  if (g.TReselFlag) g.TResel = Get8(3);
  g.RaReselHystFlag = Flag();
  if (g.RaReselHystFlag) g.RaReselHyst = Get8(3);
  // Both start values belong before the first group: -1 means no cell stored yet, and the flag
  // stays 1 until a group's first cell has been read.
  v_rrm_Csn1NeiCellIndex = -1;
  v_rrm_FirstStartFreqFlag = 1;
  while (More()) rrm87_34GetNeighbourCellStruct(m.s_NeiCellParams, &m.NeiCellParamsLen, RRM_PSI3_CELLS);
}

void rrm87_37GetNeiParamSetStruct(t_NeiParamSetType* pp_Set) {
  // Five optional values and the location each follow their own flag bit, while the last three
  // fields are sent in every set.
  pp_Set->NccFlag = Flag();
  if (pp_Set->NccFlag) pp_Set->Ncc = Get8(3);
  pp_Set->ExcAcc = Get8(1);
  pp_Set->GprsRxFlag = Flag();
  if (pp_Set->GprsRxFlag) pp_Set->GprsRxLevAccMin = Get8(6);
  pp_Set->GprsTxFlag = Flag();
  if (pp_Set->GprsTxFlag) pp_Set->GprsMsTxPwrMaxCch = Get8(5);
  pp_Set->PriorityFlag = Flag();
  if (pp_Set->PriorityFlag) pp_Set->PriorityClass = Get8(3);
  pp_Set->HcsFlag = Flag();
  if (pp_Set->HcsFlag) pp_Set->HcsThr = Get8(5);
  pp_Set->Si13PbcchLocFlag = Flag();
  if (pp_Set->Si13PbcchLocFlag) rrm87_47GetSi13PbcchLocStruct(&pp_Set->s_Si13PbcchLoc);
  pp_Set->GprsTempOffset = Get8(3);
  pp_Set->GprsPenaltyTime = Get8(5);
  pp_Set->GprsReselOffset = Get8(5);
}

void rrm87_36GetNeiCellParams2(t_NeiCellParams2Type* pp_Entry) {
  pp_Entry->GenerationBit = Get8(2);
  // Past the bound the two bits read as 0xFF, so a cut message also leaves here with no cells and
  // no parameter sets.
  if (pp_Entry->GenerationBit != 0) return;
  // The message does not send the number of parameter sets. It follows from the highest pointer
  // used, so this is gathered over all cell lists.
  u8 vl_MaxPointer = 0;
  while (More()) {
    // Remembers where this list begins, because its pointer comes after the cells and has to be
    // written back into them.
    const u8 vl_First = pp_Entry->NumFreq;
    u8 vl_Cells = 0;  // cells of this inner list, stored or not
    while (More()) {
      t_MandatoryCellParams vl_Scratch;
      t_MandatoryCellParams* c = Slot(pp_Entry->s_params, pp_Entry->NumFreq, RRM_NEI2_CELLS, vl_Scratch, 36);
      u16 vl_Arfcn = Get16(10) & 0x3FF;
      c->Arfcn = vl_Arfcn;
      c->SameRaAsServingCell = Get8(1);
      c->CellBarAccess_2 = Get8(1);
      c->Bcc = Get8(3);
      if (c != &vl_Scratch) ++pp_Entry->NumFreq;
      // Dropped cells count too: their pointer still tells how many parameter sets follow.
      ++vl_Cells;
      const u8 vl_Remaining = Get8(4) & 0x0F;
      if (vl_Remaining == 0) break;
      const u8 vl_DiffLen = static_cast<u8>((Get8(3) & 7) + 1);
      for (u8 i = 0; i < vl_Remaining && v_rrm_Offset < v_rrm_MaxBits; ++i) {
        c = Slot(pp_Entry->s_params, pp_Entry->NumFreq, RRM_NEI2_CELLS, vl_Scratch, 36);
        // Each ARFCN is the one before plus the difference, as in the neighbour groups: 50 with
        // differences 2 and 4 gives 52 and 56.
        vl_Arfcn = static_cast<u16>(vl_Arfcn + Get16(vl_DiffLen));
        c->Arfcn = vl_Arfcn;
        c->SameRaAsServingCell = Get8(1);
        c->CellBarAccess_2 = Get8(1);
        c->Bcc = Get8(3);
        if (c != &vl_Scratch) ++pp_Entry->NumFreq;
        ++vl_Cells;
      }
    }
    const u8 vl_Pointer = Get8(2) & 3;
    // A list without cells refers to no set, so its pointer must not raise the number of sets to
    // read.
    if (vl_Cells != 0 && vl_Pointer > vl_MaxPointer) vl_MaxPointer = vl_Pointer;
    // Gives the pointer to the cells stored from this list only; those of earlier lists keep
    // theirs.
    for (u8 i = vl_First; i < pp_Entry->NumFreq; ++i) pp_Entry->s_params[i].CellParamPointer = vl_Pointer;
  }
  // Reads one set more than the highest pointer: pointers 0 and 2 mean three sets, the unused set
  // 1 included. The pointer is at most 3, so the four entries suffice. At least one set is read.
  for (u8 i = 0; i <= vl_MaxPointer; ++i) rrm87_37GetNeiParamSetStruct(&pp_Entry->s_NeiParamSet[i]);
}

void rrm87_05ManCsn1DecodePsi3bis() {
  t_Psi3BisMsgType& m = s_rrm_PakDLinkMsg.s_Psi3bisMsg;
  SkipTypeAndRead(&m.PageMode);
  m.Psi3ChangeMark = Get8(2);
  m.Psi3BisIndex = Get8(4);
  m.Psi3BisCount = Get8(4);
  // Reset as for PSI3, since the group routine is shared and its state would otherwise still be
  // that of the previous message.
  v_rrm_Csn1NeiCellIndex = -1;
  v_rrm_FirstStartFreqFlag = 1;
  while (More()) rrm87_34GetNeighbourCellStruct(m.s_NeiCellParams, &m.NeiCellLen, RRM_PSI3BIS_CELLS);
  while (More()) ReadEntry(m.s_NeiCellParams2, m.NeiCell2Len, RRM_NEI2_ENTRIES, 5, rrm87_36GetNeiCellParams2);
}

void rrm87_06ManCsn1DecodePsi4() {
  t_Psi4MsgType& m = s_rrm_PakDLinkMsg.s_Psi4Msg;
  SkipTypeAndRead(&m.PageMode);
  m.Psi4ChangeMark = Get8(2);
  m.Psi4Index = Get8(3);
  m.Psi4Count = Get8(3);
  // The first channel is read without a presence bit; one stands only before each further channel.
  do {
    ReadEntry(m.s_Psi4ChannelList, m.ChannelListLen, RRM_PSI4_CHANNELS, 6, [](t_ChannelListType* c) {
      // A 0 bit means a 10-bit ARFCN, a 1 bit the MA number and then the MAIO. Both forms take 10
      // bits, and the timeslot octet follows either of them.
      if (!Flag()) {
        c->ArfcnMaioFlag = RRM_ARFCN_GIVEN;
        c->u_ArfcnMaioDesc.Arfcn = Get16(10);
      } else {
        c->ArfcnMaioFlag = RRM_MAIO_GIVEN;
        c->u_ArfcnMaioDesc.u_MaioDesc.MaNumber = Get8(4);
        c->u_ArfcnMaioDesc.u_MaioDesc.Maio = Get8(6);
      }
      c->TimeSlotAllocation = Get8(8);
    });
  } while (More());
}

void rrm87_07ManCsn1DecodePsi5() {
  t_Psi5MsgType& m = s_rrm_PakDLinkMsg.s_Psi5Msg;
  SkipTypeAndRead(&m.PageMode);
  m.Psi5ChangeMark = Get8(2);
  m.Psi5Index = Get8(3);
  m.Psi5Count = Get8(3);
  m.NcMeasFlag = Flag();
  if (m.NcMeasFlag) {
    // PSI5 has the order and the reporting periods but no frequency list, so it is read here and
    // not with the routine of the measurement order.
    t_NcMeasParamsPsi5Type& nc = m.s_NcMeasParams;
    nc.NetworkCtlOrder = Get8(2);
    nc.DrxFlag = Flag();
    if (nc.DrxFlag) {
      nc.s_NcParamsStruct.NcNonDrxPeriod = Get8(3);
      nc.s_NcParamsStruct.NcRepPerI = Get8(3);
      nc.s_NcParamsStruct.NcRepPerT = Get8(3);
    }
  }
  m.ExtMeasFlag = Flag();
  // Shares the extended measurement routine with the Packet Measurement Order, so a change there
  // affects both messages.
  if (m.ExtMeasFlag) rrm87_48GetPmoExtMeasParamStruct(&m.s_ExtMeasParams);
}

// The carrier is coded differently in the two messages, so vp_Psi13 must match the source. PSI13
// uses 0 for the BCCH carrier, 10 for an ARFCN and 11 for a MAIO; SI13 uses 00, 01 and 1 for the
// same three.
void rrm87_41GetPbcchDescription(t_PbcchDescriptionType* pp_Desc, u8 vp_Psi13) {
  pp_Desc->Pb = Get8(4);
  pp_Desc->Tsc = Get8(3);
  pp_Desc->Tn = Get8(3);
  if (vp_Psi13) {
    if (!Flag()) {
      pp_Desc->ArfcnFlag = 0;
    } else if (!Flag()) {
      pp_Desc->ArfcnFlag = RRM_ARFCN_GIVEN;
      pp_Desc->u_ArfcnVal.Arfcn = Get16(10);
    } else {
      pp_Desc->ArfcnFlag = RRM_MAIO_GIVEN;
      pp_Desc->u_ArfcnVal.Maio = Get8(6);
    }
  } else if (Flag()) {
    // In the SI13 form a single 1 bit already selects the MAIO, with no second selector bit to
    // read.
    pp_Desc->ArfcnFlag = RRM_MAIO_GIVEN;
    pp_Desc->u_ArfcnVal.Maio = Get8(6);
  } else if (Flag()) {
    pp_Desc->ArfcnFlag = RRM_ARFCN_GIVEN;
    pp_Desc->u_ArfcnVal.Arfcn = Get16(10);
  } else {
    pp_Desc->ArfcnFlag = 0;
  }
}

// Reads the part that PSI13 and the SI13 rest octets share. They differ in the start, where PSI13
// has its header already read, and in the coding of the PBCCH carrier.
void rrm87_09ManCsn1DecodeSi13(u8 vp_Psi13) {
  t_Psi13MsgType& m = s_rrm_PakDLinkMsg.s_Psi13Msg;
  if (!vp_Psi13) {
    m.PageMode = Flag();  // Si13RestOctetsFlag
    // With the flag at 0 the record stays cleared, and the dispatcher still returns 0. Callers
    // have to look at this flag to know that there is content.
    if (!m.PageMode) return;
  }
  m.BcchChangeMark = Get8(3);
  m.SiChangeField = Get8(4);
  m.Si13ChangeFlag = Flag();
  if (m.Si13ChangeFlag) {
    m.s_ChgMarkGprsMAStructType.Si13ChangeMark = Get8(2);
    rrm87_22GPRSMobileAllocationie(&m.s_ChgMarkGprsMAStructType.s_GprsMobileAllocation);
  }
  m.PbcchPresentFlag = Flag();
  // A 0 brings the cell's own options and power control here; a 1 brings only where the PBCCH is
  // and how often PSI1 repeats.
  if (!m.PbcchPresentFlag) {
    auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
    n.Rac = Get8(8);
    n.SpgcCcchSup = Get8(1);
    n.PriorityAccessThr = Get8(3);
    n.NetworkControlOrder = Get8(2);
    rrm87_39GetGprsCellOptions(&n.s_GprsCellOptions);
    rrm87_40GetGprsPowerControlParams(&n.s_GprsPowerControlParams);
  } else {
    auto& p = m.u_PbcchPresence.s_PbcchPresent;
    p.PsiRepeatPeriod = Get8(4);
    rrm87_41GetPbcchDescription(&p.s_PbcchDescription, vp_Psi13);
  }
}

void rrm87_08ManCsn1DecodePsi13() {
  SkipTypeAndRead(&s_rrm_PakDLinkMsg.s_Psi13Msg.PageMode);
  // The 1 keeps the page mode just read from being overwritten by the SI13 presence flag, and
  // selects the PSI13 coding of the carrier.
  rrm87_09ManCsn1DecodeSi13(1);
}

namespace {
// The address of a PCCO or PMO: its TfiFlag, TLLI and global TFI.
void Address(u8* pp_TfiFlag, u32* pp_Tlli, t_GlobalTfiType* pp_Tfi) {
  // The kind of address is coded as 0 for a global TFI, 10 for a TLLI and 11 for the remaining
  // kind, for which no address bits are read.
  if (!Flag()) {
    *pp_TfiFlag = RRM_ADDR_GLOBAL_TFI;
    // A second 0 means an uplink TFI, and UpLinkFlag holds the inverse of the bit.
    if (!Flag()) {
      pp_Tfi->UpLinkFlag = 1;
      pp_Tfi->UpLinkTfi = Get8(5);
    } else {
      pp_Tfi->UpLinkFlag = 0;
      pp_Tfi->DownLinkTfi = Get8(5);
    }
  } else if (!Flag()) {
    *pp_TfiFlag = RRM_ADDR_TLLI;
    *pp_Tlli = Get(32);
  } else {
    *pp_TfiFlag = RRM_ADDR_OTHER;
  }
}
}  // namespace

void rrm87_10ManCsn1DecodeCellChgOrd() {
  t_PakCellChgOrdType& m = s_rrm_PakDLinkMsg.s_PakCellChgOrd;
  SkipTypeAndRead(&m.PageMode);
  // Read into locals because the record keeps both addresses in one union; only the member that
  // TfiFlag names is then written.
  u32 vl_Tlli = 0;
  t_GlobalTfiType vl_Tfi{};
  Address(&m.TfiFlag, &vl_Tlli, &vl_Tfi);
  if (m.TfiFlag == RRM_ADDR_TLLI) {
    m.u_TfiTlli.Tlli = vl_Tlli;
  } else if (m.TfiFlag == RRM_ADDR_GLOBAL_TFI) {
    m.u_TfiTlli.s_GlobalTfi = vl_Tfi;
  }
  // A 1 ends the decode with CellChgParamsPresence still 0. Past the bound the bit reads as 1 as
  // well, so a message cut off here does not appear to carry a target cell.
  if (Flag()) return;
  m.CellChgParamsPresence = 1;
  m.s_CellChgParams.ImmediateRel = Get8(1);
  m.s_CellChgParams.Arfcn = Get16(10);
  m.s_CellChgParams.Bsic = Get8(6);
  // Reset before the measurement parameters, whose frequency groups update it; the dispatcher does
  // not do so.
  v_rrm_Csn1AddFreqIndex = 0;
  rrm87_42NcMeasParamStruct(&m.s_NcMeasParamsStruct);
}

void rrm87_11ManCsn1DecodePakMeasOrd() {
  t_PakMeasOrdType& m = s_rrm_PakDLinkMsg.s_PakMeasOrd;
  SkipTypeAndRead(&m.PageMode);
  Address(&m.TfiFlag, &m.Tlli, &m.s_GlobalTfi);
  m.PmoIndex = Get8(3);
  // Index and count are only recorded. Each call decodes one message, and joining the parts of a
  // set is left to the caller.
  m.PmoCount = Get8(3);
  m.NcMeasFlag = Flag();
  v_rrm_Csn1AddFreqIndex = 0;
  if (m.NcMeasFlag) rrm87_42NcMeasParamStruct(&m.s_NcMeasParams);
  // Comes after the whole NC part, frequency list included, so its place in the message depends on
  // that list having been read to its end.
  m.ExtMeasFlag = Flag();
  if (m.ExtMeasFlag) rrm87_48GetPmoExtMeasParamStruct(&m.s_ExtMeasParamsStruct);
}

// ---------------------------------------------------------------- dispatcher

s16 rrm85_01Csn1InitMsgDecode(u16 vp_InfoType, const u8* pp_Data, u16 vp_Size) {
  v_rrm_Offset = 0;
  v_rrm_RefId = pp_Data;
  // The decoders rely on this: list lengths are increased from 0, and optional fields that are
  // absent are left as they are.
  std::memset(&s_rrm_PakDLinkMsg, 0, sizeof s_rrm_PakDLinkMsg);
  gv_FullReported = false;
  // Only these two messages may run on to 352 bits; the others stop after one block even when more
  // data is passed.
  const u32 vl_Bound = vp_InfoType == RRM_CSN_PMO || vp_InfoType == RRM_CSN_PCCO ? RRM_CSN_LONG_BITS : RRM_CSN_BLOCK_BITS;
  // The smaller of bound and data counts: 5 octets of a PSI give 40 bits, 30 octets give 184. A
  // null pointer gives 0, so the reads return all ones without touching the data.
  v_rrm_MaxBits = pp_Data == nullptr ? 0 : vl_Bound < 8u * vp_Size ? vl_Bound : 8u * vp_Size;
  switch (vp_InfoType) {
    case RRM_CSN_PSI1: rrm87_02ManCsn1DecodePsi1(); break;
    case RRM_CSN_PSI2: rrm87_03ManCsn1DecodePsi2(); break;
    case RRM_CSN_PSI3: rrm87_04ManCsn1DecodePsi3(); break;
    case RRM_CSN_PSI4: rrm87_06ManCsn1DecodePsi4(); break;
    case RRM_CSN_PSI5: rrm87_07ManCsn1DecodePsi5(); break;
    case RRM_CSN_PSI3BIS: rrm87_05ManCsn1DecodePsi3bis(); break;
    case RRM_CSN_PMO: rrm87_11ManCsn1DecodePakMeasOrd(); break;
    case RRM_CSN_PCCO: rrm87_10ManCsn1DecodeCellChgOrd(); break;
    case RRM_CSN_SI13: rrm87_09ManCsn1DecodeSi13(0); break;
    case RRM_CSN_PRACH: rrm87_15GetPrachControlParameters(1); break;
    case RRM_CSN_PSI13: rrm87_08ManCsn1DecodePsi13(); break;
    // By now the record and the reading context have been reset, so an unknown code also discards
    // the previous result.
    default: return -1;
  }
  // Means that the code was known, not that the message was complete: a decode that ran into the
  // bound also returns 0.
  return 0;
}
