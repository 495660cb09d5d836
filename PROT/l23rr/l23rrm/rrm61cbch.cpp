// Cell broadcast reception: the CBCH of the camped cell read for the
// cell-broadcast supervisor, following the schedule messages, with the
// pages already delivered remembered by geographical scope.
#include <cstring>

#include "din3gd.h"
#include "guf.h"
#include "rrm02camp.h"
#include "rrm61cbch.h"
#include "rrm99pending.h"

// Turns the CBCH blocks that layer 1 reports into complete pages for PROCESS_SPB, and tells layer
// 1 which slots to read next. A listen request in idle starts a read of every slot; once a
// schedule message is assembled, its bitmap and descriptions narrow the read to a slot table. Each
// block passes through rrm61_20SmscbDataInd, which classifies it, checks it with Interesting,
// keeps it with Store, then delivers a page or orders a read. The steps share s_rrm_SmscbControl,
// so a read that depends on its slot numbers must be ordered before the reset that clears them.
// The store of page headers filters out repeats.
t_request_smscb v_rrm_RequestSmscb;
t_control_smscb s_rrm_SmscbControl;
u8 a_rrm_ScheduleMsg[4][RRM_SMSCB_INFO];
u8 a_rrm_SmscbMsg[3][RRM_SMSCB_INFO];
t_smscb_info a_rrm_SmscbSent[RRM_SMSCB_STORE];
u8 v_rrm_CurrentSmscb = RRM_SMSCB_NONE;
u8 v_rrm_SmscbNewPageParameter;
T_channel_desc s_rrm_CbchChDesc;
T_mobile_alloc s_rrm_CbchMa;

namespace {

enum : u32 {
  GD_TOO_MANY_IDS = 0x0C3D0200u, GD_STORE_SCHEDULE = 0x0C3D0B00u, GD_STORE_MESSAGE = 0x0C3D0B01u,
  GD_WANT_SCHEDULE = 0x0C3D0C00u, GD_WANT_MESSAGE = 0x0C3D0C01u,
};
enum : u8 { KIND_SCHEDULE = 1, KIND_MESSAGE = 2, KIND_START = 3, KIND_REPEAT = 4, KIND_RESELECTED = 5 };
// LAST_BLOCK and PAGE_COMPLETE have the same value but live in different octets: the first is
// tested in a block's leading octet, the second is kept in smscb_mode.
enum : u8 { SEQ_FIRST_SCHEDULE = 8, SEQ_NULL = 15, LAST_BLOCK = 0x10, PAGE_COMPLETE = 0x10, SLOTS = 48 };
enum : u8 { SCHEDULE_OCTETS = 4 * RRM_SMSCB_INFO, DESCRIPTIONS = 8, FREE_READ = 0x41 };

t_control_smscb& C = s_rrm_SmscbControl;

u8 Seq(const u8* pp_Data) { return pp_Data[0] & 0x0F; }
u8 Period() { return C.smscb_mode & 3; }
// Reads the four 22-octet blocks as one run of 88 octets: octet 24 is block 1, octet 2. The index
// must stay below 88.
u8 SchedOctet(u16 i) { return a_rrm_ScheduleMsg[i / RRM_SMSCB_INFO][i % RRM_SMSCB_INFO]; }
// The bitmap starts at schedule octet 2 with slot 1 in the top bit. Slot 10 gives octet 3 and a
// shift of 6. Slots count from 1, so 0 must not be passed.
bool NewSlot(u8 vp_Slot) { return (SchedOctet(2 + (vp_Slot - 1) / 8) >> (7 - (vp_Slot - 1) % 8) & 1) != 0; }
u8 Begin() { return SchedOctet(0) & 0x3F; }
u8 End() { return SchedOctet(1) & 0x3F; }

u16 Be(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
u16 Serial(const t_smscb_info& e) { return Be(e.a_Header); }
u16 MsgId(const t_smscb_info& e) { return Be(e.a_Header + 2); }
// A page count of 0 is read as 1, so parameters 0x00 and 0x11 both describe one page.
u8 Pages(u8 vp_Param) { return (vp_Param & 0x0F) == 0 ? u8{1} : static_cast<u8>(vp_Param & 0x0F); }
// The received map of one page: bit p - 1, bit 0 for page 0.
u8 PageBit(u8 vp_Param) {
  // The page number is the high half of the parameter: page 3 gives 0x04.
  const u8 p = vp_Param >> 4;
  return p == 0 ? u8{1} : static_cast<u8>(1u << ((p - 1) & 7));
}
// The page and those below it.
u8 PagesUpTo(u8 vp_Param) {
  // Page 3 gives 0x07; from page 8 on the mask is the full octet, 0xFF.
  const u8 p = vp_Param >> 4;
  return p == 0 ? u8{1} : static_cast<u8>((1u << (p > 8 ? 8 : p)) - 1);
}

// Sets the delivery mark of a listed identifier, 255 for delivered or 0 for wanted again. An
// identifier that is not listed is ignored.
void Unlisten(u16 vp_Id, u8 vp_Value) {
  const u8 i = rrm61_19SearchMsgIdInList(vp_Id);
  if (i != RRM_SMSCB_NONE) v_rrm_RequestSmscb.list_smscb[i].received_msg_list = vp_Value;
}

// Closes the gap so that the store stays dense and in order of arrival, which lets AddEntry treat
// entry 0 as the oldest. An index past the last entry does nothing.
void DeleteEntry(u8 vp_Index) {
  if (vp_Index >= C.nb_smscb_store) return;
  std::memmove(&a_rrm_SmscbSent[vp_Index], &a_rrm_SmscbSent[vp_Index + 1],
               (C.nb_smscb_store - vp_Index - 1u) * sizeof(t_smscb_info));
  --C.nb_smscb_store;
  if (v_rrm_CurrentSmscb == vp_Index) {
    v_rrm_CurrentSmscb = RRM_SMSCB_NONE;
  } else if (v_rrm_CurrentSmscb != RRM_SMSCB_NONE && v_rrm_CurrentSmscb > vp_Index) {
    // The current entry has moved down with the others: deleting entry 2 while 5 is current makes
    // it 4.
    --v_rrm_CurrentSmscb;
  }
}

// Appends the current page header as the newest entry.
void AddEntry(const u8* pp_Header) {
  // A full store gives up its oldest entry, so the index used below stays inside the array.
  if (C.nb_smscb_store >= RRM_SMSCB_STORE) DeleteEntry(0);
  t_smscb_info& e = a_rrm_SmscbSent[C.nb_smscb_store];
  std::memcpy(e.a_Header, pp_Header, 6);
  e.v_Received = PageBit(pp_Header[5]);
  e.v_Unused = 0;
  v_rrm_CurrentSmscb = C.nb_smscb_store++;
}

// Restarts an entry in place: the old map is lost and only the page now arriving is marked. The
// entry keeps its position, and so its age, in the store.
void Replace(u8 vp_Index, const u8* pp_Header) {
  std::memcpy(a_rrm_SmscbSent[vp_Index].a_Header, pp_Header, 6);
  a_rrm_SmscbSent[vp_Index].v_Received = PageBit(pp_Header[5]);
  v_rrm_CurrentSmscb = vp_Index;
}

void SendEmpty(t_OperationType vp_Op) { rrm_SendEmpty(vp_Op, RRM_DEST_L1); }

// A slot into the table unless it is there already.
void Add(u8* pp_Table, u8* pp_Count, u8 vp_Slot) {
  for (u8 i = 0; i < *pp_Count; ++i)
    if (pp_Table[i] == vp_Slot) return;
  // A slot that no longer fits is dropped without notice.
  if (*pp_Count < PH_SMSCB_SLOTS) pp_Table[(*pp_Count)++] = vp_Slot;
}

// A walk over the schedule's message descriptions, inside its octets.
struct Descriptions {
  // The descriptions follow the two octets of bounds and the six of bitmap.
  u16 at = DESCRIPTIONS;
  // The next description: false past the schedule's end.
  bool Next(u8* pp_First, u16* pp_Id, bool* pp_Two) {
    if (at >= SCHEDULE_OCTETS) return false;
    *pp_First = SchedOctet(at);
    *pp_Two = (*pp_First & 0x80) != 0;
    // The top bit marks a two-octet description whose other 15 bits are the message identifier:
    // 0x81 0x12 gives 0x0112. Without it the description is a single octet and pp_Id is left
    // untouched.
    if (*pp_Two) {
      // A two-octet description cut off by the end of the schedule counts as no description.
      if (at + 1 >= SCHEDULE_OCTETS) return false;
      *pp_Id = static_cast<u16>((*pp_First & 0x7F) << 8 | SchedOctet(at + 1));
      at = static_cast<u16>(at + 2);
    } else {
      at = static_cast<u16>(at + 1);
    }
    return true;
  }
};

// Begin and End are six-bit values and could be 0 or 63, so both are held to slots 1 to 48 and to
// ascending order.
bool ScheduleBounds() { return Begin() >= 1 && Begin() <= SLOTS && End() >= Begin() && End() <= SLOTS; }

// Kind 2: the slots of the schedule's wanted messages.
void ScheduleTable(u8* pp_Table, u8* pp_Count) {
  // One walk serves both loops: descriptions come first for the slots flagged in the bitmap, then
  // for the unflagged ones, so the second loop must go on exactly where the first stopped.
  Descriptions d;
  u8 vl_Met = 0, b = 0;
  u16 id = 0;
  bool two = false;
  for (u8 s = 1; s <= SLOTS; ++s) {
    if (!NewSlot(s)) continue;
    if (!d.Next(&b, &id, &two)) break;
    ++vl_Met;
    if (two) {
      const u8 i = rrm61_19SearchMsgIdInList(id);
      if (v_rrm_SmscbListenAll == 1 || i != RRM_SMSCB_NONE) Add(pp_Table, pp_Count, s);
      // A new message makes its identifier wanted again, which also lets the second loop pick its
      // repetitions in a following period.
      if (i != RRM_SMSCB_NONE) v_rrm_RequestSmscb.list_smscb[i].received_msg_list = 0;
    } else if (b == FREE_READ) {
      Add(pp_Table, pp_Count, s);
    }
  }
  // Counts the slots the schedule covers, both ends included: 2 to 10 gives 9. Once that many
  // descriptions have been met, none is left for unflagged slots.
  const u8 vl_Slots = static_cast<u8>(End() - Begin() + 1);
  if (Period() == 0 || vl_Met >= vl_Slots) return;
  for (u8 s = Begin(); s <= End() && vl_Met < vl_Slots; ++s) {
    if (NewSlot(s)) continue;
    if (!d.Next(&b, &id, &two)) break;
    ++vl_Met;
    if (two) {
      const u8 i = rrm61_19SearchMsgIdInList(id);
      // In the first period the wanted repetitions are all read. In later ones listen-all takes
      // none of them, and a listed identifier is taken only while it is not marked as delivered.
      if (v_rrm_SmscbListenAll == 1) {
        if (Period() == 1) Add(pp_Table, pp_Count, s);
      } else if (i != RRM_SMSCB_NONE &&
                 (Period() == 1 || v_rrm_RequestSmscb.list_smscb[i].received_msg_list == 0)) {
        Add(pp_Table, pp_Count, s);
      }
    } else if (b == FREE_READ && Period() == 1) {
      Add(pp_Table, pp_Count, s);
    }
  }
}

// Kind 4: the slot announced as the repetition of the bad data slot.
bool RepetitionTable(u8* pp_Table, u8* pp_Count) {
  // Without a schedule there is nothing to look the repetition up in. The caller must have put the
  // bad slot in data_slot_number first.
  if (Period() == 0 || !ScheduleBounds()) return false;
  Descriptions d;
  u8 b = 0;
  u16 id = 0;
  bool two = false;
  for (u8 s = 1; s <= SLOTS; ++s) {
    if (!NewSlot(s)) continue;
    if (!d.Next(&b, &id, &two)) return false;
    // A one-octet description below 0x40 names the slot that this one repeats. With bad slot 5, a
    // flagged slot 20 described by 0x05 is the one to read.
    if (two || b >= 0x40 || (b & 0x3F) != C.data_slot_number) continue;
    Add(pp_Table, pp_Count, s);
    // The new table takes over the slots of the last order that lie after the bad one, so they are
    // still read; the schedule slot is added for the same reason.
    for (u8 r = static_cast<u8>(C.data_slot_number + 1); r <= SLOTS; ++r)
      if (C.slot_requested[(r - 1) / 8] >> (7 - (r - 1) % 8) & 1) Add(pp_Table, pp_Count, r);
    if (C.schedule_slot_number != 0) Add(pp_Table, pp_Count, C.schedule_slot_number);
    rrm61_18SortSmscbTable(*pp_Count, pp_Table);
    return true;
  }
  return false;
}

bool CbchReadable() {
  const T_channel_desc& c = s_rrm_CbchChDesc;
  // A zeroed description fails here, so a cell for which no CBCH was found gets no read order.
  if ((c.channel_type != 3 && c.channel_type != 4) || c.subchannel != 2) return false;
  if (c.hopping_chan == 1 && s_rrm_CellChannelDesc.rf_cell_channels[0] == RRM_ARFCN_NONE) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- request and description

bool rrm61_01SmscbReqToListen() { return v_rrm_SmscbListenAll == 1 || v_rrm_RequestSmscb.type_number != 0; }

void rrm61_02StoreSmscbReq(const T_FsmMsg* pp_Msg) {
  T_capi_decode_table sl_Table{};
  // A message that cannot be decoded leaves the earlier request in force.
  if (!guf3_1CapiDecodeMsg(CAPI_RMI_SMSCB_LISTEN_REQ, pp_Msg, &sl_Table)) return;
  const u8* p1 = guf3_3CapiGetParameter(0, &sl_Table);
  if (p1 != nullptr && p1[0] == 255) {
    v_rrm_SmscbListenAll = 1;
    return;
  }
  v_rrm_SmscbListenAll = 0;
  const u8* p2 = guf3_3CapiGetParameter(1, &sl_Table);
  // The first octet is a length in octets, two for each identifier: 6 means three. A missing
  // parameter gives an empty list, which ends listening.
  const u8 n = p2 != nullptr ? static_cast<u8>(p2[0] / 2) : u8{0};
  // Too long a list is refused as a whole, not cut to the first 26.
  if (n > RRM_SMSCB_IDS) {
    v_rrm_RequestSmscb.type_number = 0;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TOO_MANY_IDS);
    return;
  }
  v_rrm_RequestSmscb.type_number = n;
  for (u8 i = 0; i < n; ++i) v_rrm_RequestSmscb.list_smscb[i].type_list = Be(p2 + 1 + 2 * i);
}

u8 rrm61_19SearchMsgIdInList(u16 vp_Id) {
  // The top bit of the count is masked off and the walk also stops at the array's size, so a
  // returned index other than 255 can be used on the list directly.
  const u8 n = v_rrm_RequestSmscb.type_number & 0x7F;
  for (u8 i = 0; i < n && i < RRM_SMSCB_IDS; ++i)
    if (v_rrm_RequestSmscb.list_smscb[i].type_list == vp_Id) return i;
  return RRM_SMSCB_NONE;
}

bool rrm61_16CbchChanged() {
  T_channel_desc sl_Desc{};
  T_mobile_alloc sl_Ma{};
  const u8* d = a_rrm_CampedSysinfo[RRM_SLOT_SI4];
  // If this test fails, the description stays zeroed and replaces the old one, so a former cell's
  // CBCH is not kept.
  if (d[2] == RRM_MT_SI4 && d[13] == 0x64) {
    rrm56_14ConvChannelDescription(d + 14, &sl_Desc);
    // The CBCH mobile allocation follows, inside the block.
    if (sl_Desc.hopping_chan == 1 && d[17] == 0x72 && 19u + d[18] <= RRM_SI_SIZE) {
      rrm56_17ConvMobileAllocation(d[18], d + 19, &sl_Ma);
    }
  }
  const T_channel_desc& o = s_rrm_CbchChDesc;
  bool vl_Changed = o.channel_type != sl_Desc.channel_type || o.subchannel != sl_Desc.subchannel ||
                    o.timeslot_no != sl_Desc.timeslot_no || o.tsc != sl_Desc.tsc ||
                    o.hopping_chan != sl_Desc.hopping_chan;
  // Only the fields that matter for the channel's kind are compared: hopping parameters and
  // frequency list here, the single frequency otherwise. The list contents are reached only when
  // both counts agree, so the new count bounds both.
  if (sl_Desc.hopping_chan == 1) {
    vl_Changed = vl_Changed || o.maio != sl_Desc.maio || o.hsn != sl_Desc.hsn ||
                 s_rrm_CbchMa.rf_chan_cnt != sl_Ma.rf_chan_cnt ||
                 std::memcmp(s_rrm_CbchMa.rf_chan_no, sl_Ma.rf_chan_no, sl_Ma.rf_chan_cnt * sizeof(T_radio_freq_no)) != 0;
  } else {
    vl_Changed = vl_Changed || o.arfcn != sl_Desc.arfcn;
  }
  // Stored whether or not it changed, so a caller that only wants a refresh may ignore the result.
  s_rrm_CbchChDesc = sl_Desc;
  s_rrm_CbchMa = sl_Ma;
  return vl_Changed;
}

// ---------------------------------------------------------------- layer 1

void rrm61_18SortSmscbTable(u8 vp_Count, u8* pp_Table) {
  // Selection sort in place, ascending. Writing the limit as i + 1 makes counts of 0 and 1 pass
  // straight through.
  for (u8 i = 0; i + 1 < vp_Count; ++i) {
    u8 m = i;
    for (u8 j = static_cast<u8>(i + 1); j < vp_Count; ++j)
      if (pp_Table[j] < pp_Table[m]) m = j;
    const u8 t = pp_Table[i];
    pp_Table[i] = pp_Table[m];
    pp_Table[m] = t;
  }
}

// Builds and sends one read order. Refusals return before the message is built, so false means
// that nothing went to layer 1 and the previous order was not replaced.
bool rrm61_03CreSmscbReadReq(u8 vp_Kind) {
  if (!CbchReadable()) return false;
  u8 al_Table[PH_SMSCB_SLOTS] = {};
  u8 n = 0, vl_Next = 0, vl_Nb = 0;
  if (vp_Kind == KIND_SCHEDULE && !ScheduleBounds()) {
    // A schedule that names slots outside the cycle: read everything again.
    rrm61_10ResetSmscbFlags(KIND_SCHEDULE);
    vp_Kind = KIND_START;
  }
  if (vp_Kind == KIND_START) {
    // A count of 255 with an empty table asks for every slot. The cell and location area noted
    // here are what a later reselection is compared with.
    vl_Nb = 255;
    C.last_freq = v_rrm_LastCampedArfcn;
    std::memcpy(C.last_lai, v_rrm_LastCampedLai, 5);
  } else if (vp_Kind == KIND_SCHEDULE) {
    ScheduleTable(al_Table, &n);
    rrm61_18SortSmscbTable(n, al_Table);
    // The next schedule is expected right after the slots this one covers: End 20 gives 21, and
    // End 48 wraps to slot 1 of the next cycle.
    const u8 vl_Schedule = End() == SLOTS ? u8{1} : static_cast<u8>(End() + 1);
    // Added after the sort so that it stays behind the data slots: with End 48 the table may read
    // 5, 9, 1, because slot 1 belongs to the next cycle.
    Add(al_Table, &n, vl_Schedule);
    C.schedule_slot_number = vl_Schedule;
    vl_Next = Begin();
  } else if (vp_Kind == KIND_REPEAT) {
    if (!RepetitionTable(al_Table, &n)) return false;
    vl_Next = static_cast<u8>(C.data_slot_number + 1);
  } else {
    return false;
  }
  if (vp_Kind != KIND_START) {
    if (n == 0) return false;
    vl_Nb = n;
    std::memset(C.slot_requested, 0, sizeof C.slot_requested);
    // The last entry is left out, since kind 2 puts the schedule's own slot there. Slot 10 becomes
    // index 9 and sets 0x40 in octet 1.
    for (u8 i = 0; i + 1 < n; ++i) {
      const u8 s = static_cast<u8>(al_Table[i] - 1);
      C.slot_requested[s / 8] = static_cast<u8>(C.slot_requested[s / 8] | 0x80 >> (s % 8));
    }
  }
  auto* r = rrm_Build<Ph_SmscbReadReq_t>(PH_SMSCB_READ_REQ, RRM_DEST_L1);
  // Fields not set below, such as the unused end of the slot table, go out as zero.
  std::memset(r, 0, sizeof *r);
  const T_channel_desc& c = s_rrm_CbchChDesc;
  // Bit 1: the combined SDCCH/4 (type 3), as layer 1 reads it; else SDCCH/8.
  r->MapConf = c.channel_type == 3 ? 2 : 0;
  r->TimeSlot = c.timeslot_no;
  r->Tsc = c.tsc;
  r->Scn = c.subchannel;
  if (c.hopping_chan == 1 && s_rrm_CbchMa.rf_chan_cnt != 0) {
    r->Maio = c.maio;
    r->Hsn = c.hsn;
    r->NbFreq = s_rrm_CbchMa.rf_chan_cnt;
    r->FreqBand = s_rrm_CbchMa.frequency_band;
    rrm52_36BuildMobileAllocation(r->Ma, s_rrm_CbchMa);
  } else {
    r->NbFreq = 1;
    r->FreqBand = rrm64_06ArfcnInWhichBand(c.arfcn);
    r->Ma[0] = c.arfcn;
  }
  r->SmscbNextSlotIndex = vl_Next;
  r->NbSmscbSlot = vl_Nb;
  std::memcpy(r->SmscbSlotTable, al_Table, n);
  rrm51_04PutMessageBuffer();
  return true;
}

void rrm61_14CreSmscbStopReq() { SendEmpty(PH_SMSCB_STOP_REQ); }

void rrm61_15CreSmscbSkipReq(u8 vp_Kind, const Ph_SmscbDataInd_t* pp_Ind) {
  // Block 3 is the last a page can have, so no skip is sent for it when Scn is 3 as well.
  // KIND_START bypasses the test and forces the skip.
  if (vp_Kind != KIND_START && Seq(pp_Ind->Data) == 3 && pp_Ind->Scn == 3) return;
  SendEmpty(PH_SMSCB_SKIP_REQ);
}

// ---------------------------------------------------------------- records

void rrm61_10ResetSmscbFlags(u8 vp_Kind) {
  auto Kind1 = [] {
    C.schedule_slot_number = 0;
    C.smscb_flags = 0;
    C.smscb_mode = 0;
  };
  switch (vp_Kind) {
    case KIND_SCHEDULE: Kind1(); break;
    case KIND_MESSAGE:
      // Message bits still set mean the page was not delivered, so its mark is taken back and a
      // repeat will be accepted. DataInd clears these bits after delivery, which is what keeps a
      // delivered page in the store.
      if ((C.smscb_flags & 0xF0) != 0 && v_rrm_CurrentSmscb < C.nb_smscb_store) {
        t_smscb_info& e = a_rrm_SmscbSent[v_rrm_CurrentSmscb];
        // Failing on page 2 clears the bits of pages 1 and 2; an entry with no page left is
        // removed.
        e.v_Received = static_cast<u8>(e.v_Received & ~PagesUpTo(v_rrm_SmscbNewPageParameter));
        if (e.v_Received == 0) DeleteEntry(v_rrm_CurrentSmscb);
      }
      C.smscb_flags &= 0x0F;
      C.data_slot_number = 0;
      break;
    case KIND_START:
      Kind1();
      C.nb_smscb_store = 0;
      v_rrm_CurrentSmscb = RRM_SMSCB_NONE;
      break;
    case KIND_RESELECTED: {
      // A page cut off by the reselection will not be finished, so its entry goes before Kind1
      // clears the flags that show it.
      if ((C.smscb_flags & 0xF0) != 0 && v_rrm_CurrentSmscb < C.nb_smscb_store) DeleteEntry(v_rrm_CurrentSmscb);
      Kind1();
      const bool vl_NewCell = v_rrm_LastCampedArfcn != C.last_freq;
      const bool vl_Found = rrm_Flag(RRM_PLMN_FOUND);
      if (vl_NewCell || vl_Found) {
        // All five octets identify the location area; the first three alone identify the PLMN.
        const bool vl_NewLa = std::memcmp(C.last_lai, v_rrm_LastCampedLai, 5) != 0;
        const bool vl_NewPlmn = std::memcmp(C.last_lai, v_rrm_LastCampedLai, 3) != 0;
        // Walks downwards because DeleteEntry moves later entries down; going up would skip the
        // one after each deletion.
        for (u8 i = C.nb_smscb_store; i-- > 0;) {
          const u8 vl_Scope = Serial(a_rrm_SmscbSent[i]) >> 14;
          // The top two bits of the serial number give the scope. Scope 0 ends with a new cell or
          // a PLMN found, 3 with a new cell, 2 with a new location area and 1 with a new PLMN.
          const bool vl_Purge = (vl_Scope == 0 && (vl_NewCell || vl_Found)) || (vl_Scope == 3 && vl_NewCell) ||
                                (vl_Scope == 2 && vl_NewLa) || (vl_Scope == 1 && vl_NewPlmn);
          if (!vl_Purge) continue;
          // Must come before the deletion, since the identifier is read from the entry itself.
          Unlisten(MsgId(a_rrm_SmscbSent[i]), 0);
          DeleteEntry(i);
        }
        C.last_freq = v_rrm_LastCampedArfcn;
        std::memcpy(C.last_lai, v_rrm_LastCampedLai, 5);
        rrm_ClearFlag(RRM_PLMN_FOUND);
      }
      break;
    }
    default: break;
  }
}

// Makes delivered pages count as new again, so that their next broadcast is delivered. Only the
// first matching entry is treated.
void rrm61_25UpdateSmscbInfoInListStore(const u8* pp_Header) {
  if (C.nb_smscb_store == 0) return;
  const u16 vl_Id = Be(pp_Header + 2);
  // Identifier 0xFFFF stands for the whole store.
  if (vl_Id == 0xFFFF) {
    C.nb_smscb_store = 0;
    v_rrm_CurrentSmscb = RRM_SMSCB_NONE;
    return;
  }
  for (u8 i = 0; i < C.nb_smscb_store; ++i) {
    t_smscb_info& e = a_rrm_SmscbSent[i];
    if (std::memcmp(e.a_Header, pp_Header, 5) != 0 || Pages(e.a_Header[5]) != Pages(pp_Header[5])) continue;
    // Page number 0 drops the whole entry. Otherwise the pages up to the given one are forgotten:
    // 0x23 clears pages 1 and 2 of three.
    if ((pp_Header[5] >> 4) == 0) {
      DeleteEntry(i);
    } else {
      e.v_Received = static_cast<u8>(e.v_Received & ~PagesUpTo(pp_Header[5]));
      if (e.v_Received == 0) DeleteEntry(i);
    }
    Unlisten(vl_Id, 0);
    return;
  }
}

// ---------------------------------------------------------------- blocks

namespace {

// Block 0 of a page: wanted, and the store entry follows it.
bool PageWanted(const u8* pp_Info) {
  // Decides on a page from its header and, when it is accepted, already records it in the store
  // and makes it current. Rejection later on relies on rrm61_10ResetSmscbFlags to undo this.
  const u8 pp = pp_Info[5];
  const u8 vl_Page = pp >> 4, vl_Pages = pp & 0x0F;
  if (vl_Pages != 0 && vl_Page > vl_Pages) return false;
  const u16 vl_Id = Be(pp_Info + 2);
  const u8 vl_Listed = rrm61_19SearchMsgIdInList(vl_Id);
  // The list filters only while no schedule is in use. Under a schedule the slot table has already
  // chosen, and a free-reading slot may carry an identifier that is not listed.
  if (v_rrm_SmscbListenAll != 1 && Period() == 0 && vl_Listed == RRM_SMSCB_NONE) return false;
  v_rrm_SmscbNewPageParameter = pp;
  const u16 vl_Serial = Be(pp_Info);
  bool vl_Want = true;
  u8 vl_Found = RRM_SMSCB_NONE;
  for (u8 i = 0; i < C.nb_smscb_store && vl_Found == RRM_SMSCB_NONE; ++i) {
    const t_smscb_info& e = a_rrm_SmscbSent[i];
    // The low four bits of the serial number are the update number; they are left out here so that
    // a new version finds its older entry.
    if (MsgId(e) == vl_Id && e.a_Header[4] == pp_Info[4] && (Serial(e) & 0xFFF0) == (vl_Serial & 0xFFF0)) vl_Found = i;
  }
  if (vl_Found == RRM_SMSCB_NONE) {
    AddEntry(pp_Info);
  } else {
    t_smscb_info& e = a_rrm_SmscbSent[vl_Found];
    const u8 vl_Old = Serial(e) & 0x0F, vl_New = vl_Serial & 0x0F;
    if (vl_Old != vl_New) {
      // Update numbers wrap at 16. Old 14 and new 2 are 4 ahead, so the page is newer and replaces
      // the entry; old 2 and new 14 are 12 ahead, which counts as older and is refused.
      const u8 vl_Ahead = static_cast<u8>((vl_New - vl_Old) & 0x0F);
      if (vl_Ahead >= 1 && vl_Ahead <= 8) {
        Replace(vl_Found, pp_Info);
      } else {
        vl_Want = false;
      }
    } else if ((e.a_Header[5] & 0x0F) != vl_Pages || vl_Page == 0) {
      Replace(vl_Found, pp_Info);
    } else if (pp == 0x11) {
      vl_Want = false;
    } else if ((e.v_Received & PageBit(pp)) != 0) {
      vl_Want = false;
    } else {
      e.v_Received = static_cast<u8>(e.v_Received | PageBit(pp));
      v_rrm_CurrentSmscb = vl_Found;
    }
  }
  if (!vl_Want) return false;
  // Clears the mark left by the previous page; otherwise the first block of this one would already
  // look complete.
  C.smscb_mode &= static_cast<u8>(~PAGE_COMPLETE);
  if (vl_Listed != RRM_SMSCB_NONE) v_rrm_RequestSmscb.list_smscb[vl_Listed].received_msg_list = 0;
  return true;
}

bool Interesting(u8 vp_Kind, const Ph_SmscbDataInd_t* pp_Ind) {
  const u8* d = pp_Ind->Data;
  const u8 s = Seq(d);
  if (vp_Kind == KIND_SCHEDULE) {
    if (s == SEQ_FIRST_SCHEDULE) {
      // Not while another schedule is being assembled; a complete one
      // gives way to the next.
      const u8 vl_Stored = C.smscb_flags & 0x0F;
      if (vl_Stored != 0 && vl_Stored != 0x0F) return false;
      // The first schedule octet must have its top two bits clear, and the end slot must not lie
      // before the begin slot.
      if ((d[1] >> 6) != 0 || (d[2] & 0x3F) < (d[1] & 0x3F)) return false;
      C.smscb_flags &= 0xF0;
      return true;
    }
    if (s < 1 || s > 3) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_WANT_SCHEDULE);
      return false;
    }
    // Blocks are taken strictly in order and once: block 2 needs bits 0 and 1 set and bit 2 clear.
    const u8 vl_Before = static_cast<u8>((1u << s) - 1);
    return (C.smscb_flags & vl_Before) == vl_Before && (C.smscb_flags & (1u << s)) == 0;
  }
  if (s > 3) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_WANT_MESSAGE);
    return false;
  }
  // The flags are tested first because PageWanted changes the store and must not run while another
  // page is being assembled.
  if (s == 0) return (C.smscb_flags & 0xF0) == 0 && PageWanted(d + 1);
  const u8 vl_Before = static_cast<u8>(((1u << s) - 1) << 4);
  // Later blocks must also come from the slot in which block 0 arrived, so two pages are never
  // mixed.
  return (C.smscb_flags & vl_Before) == vl_Before && (C.smscb_flags & (0x10u << s)) == 0 &&
         pp_Ind->SmscbSlotNumber == C.data_slot_number;
}

void Store(u8 vp_Kind, const Ph_SmscbDataInd_t* pp_Ind) {
  const u8* d = pp_Ind->Data;
  const u8 s = Seq(d);
  const bool vl_Last = (d[0] & LAST_BLOCK) != 0;
  if (vp_Kind == KIND_SCHEDULE) {
    const u8 i = s == SEQ_FIRST_SCHEDULE ? u8{0} : s;
    if (i > 3) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_STORE_SCHEDULE);
      return;
    }
    std::memcpy(a_rrm_ScheduleMsg[i], d + 1, RRM_SMSCB_INFO);
    // Remembers where the schedule started, so that its blocks 1 to 3, whose sequence numbers
    // equal those of message blocks, are recognised by slot.
    if (i == 0) C.schedule_slot_number = pp_Ind->SmscbSlotNumber;
    C.smscb_flags = static_cast<u8>(C.smscb_flags | 1u << i);
    if (vl_Last || i == 3) {
      // A schedule may end before its fourth block; setting all four bits gives the caller one
      // test for completeness.
      C.smscb_flags |= 0x0F;
      const u8 p = Period();
      // The period goes from 0 to 1 with the first complete schedule, then to 2, where it stays
      // until a reset.
      C.smscb_mode = static_cast<u8>((C.smscb_mode & ~3) | (p == 0 ? 1 : 2));
    }
    return;
  }
  if (s > 3) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_STORE_MESSAGE);
    return;
  }
  // Block 3 has no room here; it completes the page at once, and DataInd copies it straight from
  // the indication.
  if (s < 3) std::memcpy(a_rrm_SmscbMsg[s], d + 1, RRM_SMSCB_INFO);
  if (s == 0) C.data_slot_number = pp_Ind->SmscbSlotNumber;
  C.smscb_flags = static_cast<u8>(C.smscb_flags | 0x10u << s);
  if (vl_Last || s == 3) C.smscb_mode |= PAGE_COMPLETE;
}

void DataInd(const Ph_SmscbDataInd_t* pp_Ind) {
  // Under a schedule the identifier is marked as delivered, so ScheduleTable passes over its
  // repetitions in later periods. Listen-all does not use the marks.
  if (Period() != 0 && v_rrm_SmscbListenAll != 1) Unlisten(Be(a_rrm_SmscbMsg[0] + 2), 255);
  u8 n = 0;
  while (n < 4 && (C.smscb_flags & (0x10u << n)) != 0) ++n;
  u8* b = rrm_Build<u8[1 + 4 * RRM_SMSCB_INFO]>(CAPI_RMI_SMSCB_DATA_IND, PROCESS_SPB)[0];
  // The leading octet holds the length of the text that follows: four blocks give 88.
  b[0] = static_cast<u8>(n * RRM_SMSCB_INFO);
  for (u8 i = 0; i < n; ++i)
    std::memcpy(b + 1 + i * RRM_SMSCB_INFO, i < 3 ? a_rrm_SmscbMsg[i] : pp_Ind->Data + 1, RRM_SMSCB_INFO);
  // The message's length: the blocks delivered, not the room.
  p_rrm_OutFsmMsgPtr->v_Length = static_cast<u16>(1 + n * RRM_SMSCB_INFO);
  rrm51_04PutMessageBuffer();
  // Must happen before the caller's reset, which would otherwise take the page for an unfinished
  // one and remove it from the store.
  C.smscb_flags &= 0x0F;
}

}  // namespace

void rrm61_20SmscbDataInd(const Ph_SmscbDataInd_t* pp_Ind) {
  const u8* d = pp_Ind->Data;
  // A slot outside the cycle cannot be placed: the block is passed over.
  if (pp_Ind->SmscbSlotNumber < 1 || pp_Ind->SmscbSlotNumber > SLOTS) {
    rrm61_15CreSmscbSkipReq(KIND_START, pp_Ind);
    return;
  }
  // Slot number 0 means that no schedule slot is known yet.
  const bool vl_ScheduleSlot = C.schedule_slot_number != 0 && pp_Ind->SmscbSlotNumber == C.schedule_slot_number;
  if (pp_Ind->Bfi != 0) {
    // Recorded for RepetitionTable, which looks for a slot announced as the repetition of this
    // one.
    C.data_slot_number = pp_Ind->SmscbSlotNumber;
    rrm61_15CreSmscbSkipReq(KIND_START, pp_Ind);
    if (vl_ScheduleSlot) {
      rrm61_03CreSmscbReadReq(KIND_START);
      rrm61_10ResetSmscbFlags(KIND_SCHEDULE);
    } else {
      // Ordered before the reset, which zeroes data_slot_number. If no repetition is announced,
      // nothing is sent and the earlier order stands.
      rrm61_03CreSmscbReadReq(KIND_REPEAT);
      rrm61_10ResetSmscbFlags(KIND_MESSAGE);
    }
    return;
  }
  // Sequence number 8 starts a schedule anywhere. The test of flag bit 0 covers the later blocks
  // of the very first schedule, while the period is still 0.
  const bool vl_Schedule =
      Seq(d) == SEQ_FIRST_SCHEDULE || ((Period() != 0 || (C.smscb_flags & 1) != 0) && vl_ScheduleSlot);
  // Bits 5 and 6 of the first octet must read 01, and sequence number 15 marks a null block;
  // anything else is dropped along with whatever was being assembled.
  if ((d[0] & 0x60) != 0x20 || Seq(d) == SEQ_NULL) {
    rrm61_15CreSmscbSkipReq(vl_Schedule ? KIND_SCHEDULE : KIND_MESSAGE, pp_Ind);
    if (vl_Schedule) {
      rrm61_03CreSmscbReadReq(KIND_START);
      rrm61_10ResetSmscbFlags(KIND_SCHEDULE);
    } else {
      rrm61_10ResetSmscbFlags(KIND_MESSAGE);
    }
    return;
  }
  if (vl_Schedule) {
    if (Interesting(KIND_SCHEDULE, pp_Ind)) {
      Store(KIND_SCHEDULE, pp_Ind);
      // Until the last block arrives nothing is sent; then the skip goes out before the order for
      // the slots the schedule selects.
      if ((C.smscb_flags & 0x0F) == 0x0F) {
        rrm61_15CreSmscbSkipReq(KIND_SCHEDULE, pp_Ind);
        rrm61_03CreSmscbReadReq(KIND_SCHEDULE);
      }
    } else {
      rrm61_15CreSmscbSkipReq(KIND_SCHEDULE, pp_Ind);
      rrm61_03CreSmscbReadReq(KIND_START);
      rrm61_10ResetSmscbFlags(KIND_SCHEDULE);
    }
    return;
  }
  if (Interesting(KIND_MESSAGE, pp_Ind)) {
    Store(KIND_MESSAGE, pp_Ind);
    // An unfinished page keeps its flags and slot number and waits for its next block, so the
    // reset below must not be reached.
    if ((C.smscb_mode & PAGE_COMPLETE) == 0) return;
    rrm61_15CreSmscbSkipReq(KIND_MESSAGE, pp_Ind);
    DataInd(pp_Ind);
  } else {
    rrm61_15CreSmscbSkipReq(KIND_MESSAGE, pp_Ind);
  }
  // Reached after both delivery and refusal. After delivery the message bits are already clear, so
  // only the slot number is zeroed; after a refusal an unfinished page is also withdrawn from the
  // store.
  rrm61_10ResetSmscbFlags(KIND_MESSAGE);
}

// ---------------------------------------------------------------- handlers

RRM_HANDLER(rr01_07All_CAPI_RMI_SMSCB_LISTEN_REQ) {
  T_FsmMsg* pl_Msg = rrm_Take(pp_Object);
  if (pl_Msg == nullptr) return nullptr;
  rrm61_02StoreSmscbReq(pl_Msg);
  const t_OperationDescriptor* s = rrm_ActiveState();
  // In other states the request is only stored; nothing is ordered from layer 1 here.
  if (s != s_rrm_Idl && s != s_rrm_I51) return nullptr;
  // A new request empties the store, so pages delivered under the old one can be delivered again.
  rrm61_10ResetSmscbFlags(KIND_START);
  if (rrm61_01SmscbReqToListen()) {
    // Refreshes the channel description that the read order below is built from; whether it
    // changed does not matter here.
    rrm61_16CbchChanged();
    rrm61_03CreSmscbReadReq(KIND_START);
  } else {
    rrm61_14CreSmscbStopReq();
  }
  return nullptr;
}

RRM_HANDLER(rr01_50All_CAPI_RMI_SMSCB_RESEND_PAGES_REQ) {
  T_FsmMsg* pl_Msg = rrm_Take(pp_Object);
  if (pl_Msg == nullptr || C.nb_smscb_store == 0) return nullptr;
  T_capi_decode_table sl_Table{};
  if (!guf3_1CapiDecodeMsg(CAPI_RMI_SMSCB_RESEND_PAGES_REQ, pl_Msg, &sl_Table)) return nullptr;
  const u8* p = guf3_3CapiGetParameter(0, &sl_Table);
  // The first octet is the parameter's length, and six octets of page header are read after it.
  if (p == nullptr || p[0] < 6) return nullptr;
  rrm61_25UpdateSmscbInfoInListStore(p + 1);
  return nullptr;
}

RRM_HANDLER(rr15_08Idl_MPH_SMSCB_DATA_IND) {
  T_FsmMsg* pl_Msg = rrm_Take(pp_Object);
  // The length is checked before the copy, so a short message is never read past its end.
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_MsgHeader) + sizeof(Ph_SmscbDataInd_t)) return nullptr;
  // Blocks that still arrive after listening has ended are dropped.
  if (!rrm61_01SmscbReqToListen()) return nullptr;
  Ph_SmscbDataInd_t sl_Ind;
  std::memcpy(&sl_Ind, rrm_Body(pl_Msg), sizeof sl_Ind);
  rrm61_20SmscbDataInd(&sl_Ind);
  return nullptr;
}
