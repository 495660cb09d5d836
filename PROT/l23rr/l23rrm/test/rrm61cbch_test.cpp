// Cell broadcast reception: listen requests, the schedule, page delivery,
// the page store and its purge, bad blocks.
#include <algorithm>
#include <cstring>

#include "rrm61cbch.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

constexpr u16 kArfcn = 20;
constexpr u16 kId = 0x0132;

class Cbch : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    SetState(s_rrm_Idl);
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
    v_rrm_LastCampedArfcn = 30;
    const u8 lai[5] = {0x32, 0xF4, 0x51, 0x12, 0x34};
    std::memcpy(v_rrm_LastCampedLai, lai, 5);
    // SI4 with a CBCH on SDCCH/4 subchannel 2, timeslot 0, TSC 5, ARFCN 20.
    u8* si4 = a_rrm_CampedSysinfo[RRM_SLOT_SI4];
    si4[2] = RRM_MT_SI4;
    si4[13] = 0x64;
    si4[14] = 0x20 | 2 << 3;
    si4[15] = 5 << 5;
    si4[16] = kArfcn;
  }
  // CAPI_RMI_SMSCB_LISTEN_REQ: mode, the identifiers, two absent parameters.
  void Listen(std::initializer_list<u16> ids, u8 mode = 0) {
    Bytes b = {mode, static_cast<u8>(2 * ids.size())};
    for (u16 id : ids) b.insert(b.end(), {static_cast<u8>(id >> 8), static_cast<u8>(id)});
    b.insert(b.end(), {0, 0});
    Inject(CAPI_RMI_SMSCB_LISTEN_REQ, b, PROCESS_SPB);
  }
  void Block(u8 slot, u8 seq, const u8* info, bool last = false, u8 bfi = 0, u8 lpd = 0x20) {
    Ph_SmscbDataInd_t d{};
    d.Data[0] = static_cast<u8>(lpd | (last ? 0x10 : 0) | seq);
    std::memcpy(d.Data + 1, info, RRM_SMSCB_INFO);
    d.Bfi = bfi;
    d.Arfcn = kArfcn;
    d.SmscbSlotNumber = slot;
    d.Scn = seq & 3;
    Inject(PH_SMSCB_DATA_IND, Rec(d));
  }
  // A schedule message in `slot`: begin, end, new slots, descriptions.
  void Schedule(u8 slot, u8 begin, u8 end, std::initializer_list<u8> news, const Bytes& desc) {
    u8 s[88];
    std::memset(s, 0x40, sizeof s);  // free slots, no reading advised
    s[0] = begin;
    s[1] = end;
    std::memset(s + 2, 0, 6);
    for (u8 n : news) s[2 + (n - 1) / 8] = static_cast<u8>(s[2 + (n - 1) / 8] | 0x80 >> ((n - 1) % 8));
    std::memcpy(s + 8, desc.data(), desc.size());
    for (u8 i = 0; i < 4; ++i) Block(slot, i == 0 ? 8 : i, s + 22 * i, i == 3);
  }
  // A one-block page: serial (scope, code, update), identifier, 1/1.
  void Page(u8 slot, u16 serial, u16 id = kId, u8 param = 0x11) {
    u8 p[22] = {static_cast<u8>(serial >> 8), static_cast<u8>(serial), static_cast<u8>(id >> 8),
                static_cast<u8>(id), 0x0F, param};
    for (u8 i = 6; i < 22; ++i) p[i] = i;
    Block(slot, 0, p, true);
  }
  Ph_SmscbReadReq_t LastRead() const {
    Ph_SmscbReadReq_t r{};
    const std::vector<rrmtest::Received> v = Of(PH_SMSCB_READ_REQ);
    if (!v.empty()) std::memcpy(&r, v.back().body.data(), std::min(sizeof r, v.back().body.size()));
    return r;
  }
  Bytes Slots(const Ph_SmscbReadReq_t& r) const {
    return r.NbSmscbSlot == 255 ? Bytes{255} : Bytes(r.SmscbSlotTable, r.SmscbSlotTable + r.NbSmscbSlot);
  }
  size_t Delivered() const { return Of(CAPI_RMI_SMSCB_DATA_IND).size(); }
};

TEST_F(Cbch, ListenRequestsStartAndStopReading) {
  Listen({kId});
  ASSERT_EQ(Of(PH_SMSCB_READ_REQ).size(), 1u);
  const Ph_SmscbReadReq_t r = LastRead();
  EXPECT_EQ(r.NbSmscbSlot, 255);
  // The CBCH on the combined SDCCH/4 is read as such (bit 1 of MapConf).
  EXPECT_EQ((Bytes{r.MapConf, r.TimeSlot, r.Tsc, r.Scn, r.NbFreq}), (Bytes{2, 0, 5, 2, 1}));
  EXPECT_EQ(r.Ma[0], kArfcn);
  EXPECT_EQ(s_rrm_SmscbControl.last_freq, 30);
  // Nothing to listen to: layer 1 stops.
  Listen({});
  EXPECT_EQ(Of(PH_SMSCB_STOP_REQ).size(), 1u);
  // 27 identifiers: none listened to.
  Listen({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27});
  EXPECT_TRUE(HasGd(0x0C3D0200));
  EXPECT_FALSE(rrm61_01SmscbReqToListen());
  EXPECT_EQ(Of(PH_SMSCB_STOP_REQ).size(), 2u);
  // Listen to all.
  Listen({}, 255);
  EXPECT_EQ(Of(PH_SMSCB_READ_REQ).size(), 2u);
  // On an SDCCH/8, sub-channel 2: bit 1 clear.
  a_rrm_CampedSysinfo[RRM_SLOT_SI4][14] = 0x40 | 2 << 3;
  Listen({kId});
  EXPECT_EQ((Bytes{LastRead().MapConf, LastRead().Scn}), (Bytes{0, 2}));
}

TEST_F(Cbch, ScheduleOrdersTheListedMessageAndTheNextSchedule) {
  Listen({kId});
  // Slots 2 to 10; slot 5 is new and carries the identifier.
  Schedule(1, 2, 10, {5}, {static_cast<u8>(0x80 | kId >> 8), static_cast<u8>(kId)});
  const Ph_SmscbReadReq_t r = LastRead();
  EXPECT_EQ(Slots(r), (Bytes{5, 11}));
  EXPECT_EQ(r.SmscbNextSlotIndex, 2);
  EXPECT_EQ(s_rrm_SmscbControl.schedule_slot_number, 11);
  EXPECT_EQ(s_rrm_SmscbControl.slot_requested[0], 0x08);  // slot 5
  EXPECT_EQ(s_rrm_SmscbControl.smscb_mode & 3, 1);
  // An identifier not listed, and a free slot with reading advised.
  Schedule(11, 12, 20, {13, 14}, {0x80, 0x07, 0x41});
  EXPECT_EQ(Slots(LastRead()), (Bytes{14, 21}));
  EXPECT_EQ(s_rrm_SmscbControl.smscb_mode & 3, 2);
}

TEST_F(Cbch, ScheduleNamingSlotsOutsideTheCycleRestarts) {
  Listen({kId});
  struct Case {
    u8 begin, end;
  } cases[] = {{0, 10}, {2, 50}, {60, 63}};
  for (const Case& c : cases) {
    got.clear();
    rrm61_10ResetSmscbFlags(1);
    Schedule(1, c.begin, c.end, {5}, {static_cast<u8>(0x80 | kId >> 8), static_cast<u8>(kId)});
    ASSERT_FALSE(Of(PH_SMSCB_READ_REQ).empty()) << int(c.begin) << "-" << int(c.end);
    EXPECT_EQ(LastRead().NbSmscbSlot, 255) << int(c.begin) << "-" << int(c.end);
    EXPECT_EQ(s_rrm_SmscbControl.smscb_mode & 3, 0);
  }
}

TEST_F(Cbch, RepeatedPageIsDeliveredOnceUntilResent) {
  Listen({kId});
  Page(3, 0x4011);
  ASSERT_EQ(Delivered(), 1u);
  const Bytes b = Of(CAPI_RMI_SMSCB_DATA_IND)[0].body;
  ASSERT_EQ(b.size(), 23u);
  EXPECT_EQ(b[0], 22);
  EXPECT_EQ(Bytes(b.begin() + 1, b.begin() + 7), (Bytes{0x40, 0x11, 0x01, 0x32, 0x0F, 0x11}));
  Page(4, 0x4011);
  EXPECT_EQ(Delivered(), 1u);
  // The supervisor asks for it again.
  Inject(CAPI_RMI_SMSCB_RESEND_PAGES_REQ, {6, 0x40, 0x11, 0x01, 0x32, 0x0F, 0x11}, PROCESS_SPB);
  Page(5, 0x4011);
  EXPECT_EQ(Delivered(), 2u);
}

TEST_F(Cbch, UpdateNumberAheadReplacesBehindIsIgnored) {
  Listen({kId});
  Page(3, 0x4012);                 // update 2
  Page(4, 0x4015);                 // 3 ahead
  EXPECT_EQ(Delivered(), 2u);
  Page(5, 0x401F);                 // 10 ahead of 5: 6 behind
  EXPECT_EQ(Delivered(), 2u);
  EXPECT_EQ(s_rrm_SmscbControl.nb_smscb_store, 1);
  EXPECT_EQ(a_rrm_SmscbSent[0].a_Header[1], 0x15);
}

TEST_F(Cbch, MultiPageMessageAndFourBlockPage) {
  Listen({kId});
  u8 p[22] = {0x40, 0x10, 0x01, 0x32, 0x0F, 0x12};  // page 1 of 2
  for (u8 i = 0; i < 4; ++i) Block(6, i, p, i == 3);
  ASSERT_EQ(Delivered(), 1u);
  EXPECT_EQ(Of(CAPI_RMI_SMSCB_DATA_IND)[0].body[0], 88);
  p[5] = 0x22;  // page 2 of 2
  for (u8 i = 0; i < 4; ++i) Block(7, i, p, i == 3);
  p[5] = 0x12;  // page 1 again
  for (u8 i = 0; i < 4; ++i) Block(8, i, p, i == 3);
  EXPECT_EQ(Delivered(), 2u);
  EXPECT_EQ(a_rrm_SmscbSent[0].v_Received, 0x03);
  // A block of another slot does not complete a page.
  p[0] = 0x41;  // new message code
  Block(9, 0, p);
  Block(10, 1, p);
  EXPECT_EQ(s_rrm_SmscbControl.smscb_flags & 0xF0, 0);
}

TEST_F(Cbch, ThirtyFirstPageDropsTheOldest) {
  Listen({}, 255);
  for (u16 i = 0; i < 31; ++i) Page(static_cast<u8>(1 + i % 48), 0x4011, static_cast<u16>(100 + i));
  EXPECT_EQ(Delivered(), 31u);
  EXPECT_EQ(s_rrm_SmscbControl.nb_smscb_store, 30);
  EXPECT_EQ(a_rrm_SmscbSent[0].a_Header[3], 101);
  EXPECT_EQ(a_rrm_SmscbSent[29].a_Header[3], 130);
}

TEST_F(Cbch, NewLocationAreaForgetsItsPagesKeepsPlmnWide) {
  Listen({}, 255);
  Page(3, 0x8011, 200);  // location area
  Page(4, 0x4011, 201);  // PLMN
  Page(5, 0x0011, 202);  // cell, immediate
  Page(6, 0xC011, 203);  // cell
  ASSERT_EQ(s_rrm_SmscbControl.nb_smscb_store, 4);
  // Another cell of the same location area: cell pages go.
  v_rrm_LastCampedArfcn = 31;
  rrm61_10ResetSmscbFlags(5);
  ASSERT_EQ(s_rrm_SmscbControl.nb_smscb_store, 2);
  // Another location area.
  v_rrm_LastCampedArfcn = 32;
  v_rrm_LastCampedLai[4] = 0x35;
  rrm61_10ResetSmscbFlags(5);
  ASSERT_EQ(s_rrm_SmscbControl.nb_smscb_store, 1);
  EXPECT_EQ(a_rrm_SmscbSent[0].a_Header[3], 201);
  EXPECT_EQ(s_rrm_SmscbControl.last_freq, 32);
}

TEST_F(Cbch, BadDataBlockOrdersItsAnnouncedRepetition) {
  Listen({kId});
  // New slots 5 (the message) and 7 (its repetition).
  Schedule(1, 2, 10, {5, 7}, {static_cast<u8>(0x80 | kId >> 8), static_cast<u8>(kId), 0x05});
  ASSERT_EQ(Slots(LastRead()), (Bytes{5, 11}));
  const u8 bad[22] = {};
  Block(5, 0, bad, false, 1);
  EXPECT_FALSE(Of(PH_SMSCB_SKIP_REQ).empty());
  const Ph_SmscbReadReq_t r = LastRead();
  EXPECT_EQ(Slots(r), (Bytes{7, 11}));
  EXPECT_EQ(r.SmscbNextSlotIndex, 6);
  // A bad block in the schedule slot restarts the reading.
  Block(11, 8, bad, false, 1);
  EXPECT_EQ(LastRead().NbSmscbSlot, 255);
  EXPECT_EQ(s_rrm_SmscbControl.schedule_slot_number, 0);
}

TEST_F(Cbch, InvalidBlocksAreSkipped) {
  Listen({kId});
  u8 p[22] = {0x40, 0x11, 0x01, 0x32, 0x0F, 0x11};
  Block(3, 0, p, true, 0, 0x40);  // another link protocol
  Block(3, 15, p, true);          // null message
  EXPECT_EQ(Delivered(), 0u);
  EXPECT_EQ(Of(PH_SMSCB_SKIP_REQ).size(), 2u);
  // Not listening: blocks are ignored.
  Listen({});
  got.clear();
  Page(3, 0x4011);
  EXPECT_TRUE(got.empty());
}

TEST_F(Cbch, CbchDescriptionFromSi4) {
  EXPECT_TRUE(rrm61_16CbchChanged());
  EXPECT_EQ(s_rrm_CbchChDesc.channel_type, 3);
  EXPECT_EQ(s_rrm_CbchChDesc.subchannel, 2);
  EXPECT_EQ(s_rrm_CbchChDesc.arfcn, kArfcn);
  EXPECT_FALSE(rrm61_16CbchChanged());
  a_rrm_CampedSysinfo[RRM_SLOT_SI4][13] = 0x2B;  // no CBCH
  EXPECT_TRUE(rrm61_16CbchChanged());
  EXPECT_EQ(s_rrm_CbchChDesc.channel_type, 0);
  EXPECT_FALSE(rrm61_03CreSmscbReadReq(3));
}

}  // namespace
