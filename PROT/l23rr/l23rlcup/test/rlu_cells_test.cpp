// The RLC uplink on virtual cells: layer 1, RLU, RLD and LLC management
// real in the whole handset, test processes in the places of MAC, RR and
// GMM (rlccells.h). GMM's frames go through LLM to RLU, which asks MAC's
// place for a TBF; its data blocks go up only in the block periods whose
// USF the cell grants, on one to four timeslots; the cell's Packet Uplink
// Ack/Nacks resolve contention, make RLU resend what their bitmap leaves
// clear, change the coding scheme and end the TBF.
#include <gtest/gtest.h>

#include <map>

#include "llc.h"
#include "rlccells.h"
#include "rlu.h"
#include "rluair.h"

namespace {

using namespace rlccells;
using namespace rluair;

constexpr u8 kUpTfi = 9, kUsf = 2;
// USFs of the cell's blocks B0..B11 of each multiframe: USF 2 on B0, B3,
// B4 and B9 grants B1, B4, B5 and B10.
const std::vector<u8> kUsfCycle = {2, 7, 7, 2, 2, 5, 7, 7, 7, 2, 7, 7};

class RluCells : public RlcCells {
 protected:
  RluCells() { rlu_real = true; }
  // GMM's frame: an LLM_UNITDATA_REQ on SAPI 1, unciphered, protected.
  void SendUi(const Bytes& l3) {
    Inject([l3] { GmmUnitData(l3); });
  }
  // Boots on a cell with PDCHs on timeslots 4 to 7 and the USF cycle;
  // GMM's frame makes RLU ask MAC's place for a TBF, which MAC's place
  // gives on the timeslots of vp_Ts (bit n: timeslot n), USF 2 on each,
  // coding scheme vp_Cs, contention open: layer 1's transfer request, RLD's
  // filter, RLU's confirmation.
  void Establish(u8 vp_Ts, u8 vp_Cs, const Bytes& l3) {
    t_air_Cell c = PdchCell();
    c.v_PdchTs = 0xF0;
    c.a_UsfCycle = kUsfCycle;
    Boot(c);
    if (HasFailure()) return;
    SendUi(l3);
    handset->RunUntil([] { return !StackOf(RAL_UP_TBF_ESTABLISH_REQ).empty(); }, kSecond);
    ASSERT_EQ(StackOf(RAL_UP_TBF_ESTABLISH_REQ).size(), 1u);
    u8 vl_Map = 0, vl_First = 8;
    for (u8 tn = 0; tn < 8; ++tn)
      if (vp_Ts >> tn & 1) {
        vl_Map |= static_cast<u8>(0x80 >> tn);
        vl_First = std::min(vl_First, tn);
      }
    l1aptran::Tbf t;
    t.v_Tn = vl_First;
    t.v_Tfi = kUpTfi;
    t.v_Usf = kUsf;
    t.v_Cs = vp_Cs;
    t_l1a_Macph_PackTransferReq r = l1aptran::TransferReq(t);
    r.UL_Allocation.UL_TimeslotAllocation = vl_Map;
    for (u8 tn = 0; tn < 8; ++tn)
      if (vp_Ts >> tn & 1) r.UL_Allocation.UL_DynamicAllocation.UL_USF[tn] = kUsf;
    r.UL_Allocation.TLLI = kTlli;
    const size_t from = l1aptran::g_Got.size();
    SendMac(MACPH_PACK_TRANSFER_REQ, r);
    handset->RunUntil([from] { return !GotOf(MACPH_PACK_TRANSFER_CNF, from).empty(); }, kSecond);
    ASSERT_EQ(GotOf(MACPH_PACK_TRANSFER_CNF, from).size(), 1u);
    Filter(MAC_FILTER_UP_TFI, 2, kUpTfi, vl_Map);
    const u8 cs = static_cast<u8>(vp_Cs - 1);
    Post(PROCESS_MAC, PROCESS_RLU, RAL_UP_TBF_ESTABLISH_CNF,
         Bytes{15, 255, 255, 255, cs, cs, kUpTfi, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0, 0, vl_Map, 0, 0, 0});
  }
  // Runs until the cell has heard a data block with CV 0 (at most 3 s).
  void UntilCountdownEnds() {
    handset->RunUntil([] {
      for (const Up& u : DataBlocks())
        if (u.cv == 0) return true;
      return false;
    }, 3 * kSecond);
  }
  // The cell sends the Ack/Nack on PACCH of timeslot vp_Tn two multiframes on; its frame.
  u32 SendAckNack(u8 vp_Tn, const Bytes& message, s8 vp_Rrbp = -1) {
    const u32 fn = Later();
    hostair_AddPdch(0, ControlBlock(*hostair_Cell(0), vp_Tn, fn, message, vp_Rrbp));
    return fn;
  }
};

// A 400-octet frame (N201-U of SAPI 1) on one timeslot, CS-1, contention open. Once eight
// blocks are up the cell sends a Packet Uplink Ack/Nack with the TLLI, CS-2
// and a bitmap that leaves BSNs 1 and 3 clear: from then on BSNs 1 and 3
// go up again and no other acknowledged block (with the countdown over,
// RLU repeats what is still unacknowledged), the blocks built after it are
// CS-2 and carry no TLLI, and the last copy of each BSN makes up LLM's
// frame. The final Ack/Nack ends the TBF.
TEST_F(RluCells, AckNackBitmapResendsChangesTheCodingSchemeAndResolvesContention) {
  const Bytes l3 = Seq(0x30, 394);
  Establish(0x80, 1, l3);
  if (HasFailure()) return;
  handset->RunUntil([] { return ByBsn(DataBlocks()).size() >= 8; }, 3 * kSecond);
  const std::map<u8, Up> before = ByBsn(DataBlocks());
  ASSERT_GE(before.size(), 8u);
  const u8 ssn = static_cast<u8>(before.rbegin()->first + 1);
  u64 bitmap = 0;
  for (u8 i = 0; i < ssn; ++i) {
    const u8 bsn = static_cast<u8>(ssn - 1 - i);
    if (bsn != 1 && bsn != 3 && before.count(bsn)) bitmap |= u64{1} << i;
  }
  const u32 fn = SendAckNack(7, AckNack(2, false, ssn, bitmap, kTlli));
  UntilCountdownEnds();
  handset->RunFor(kSecond);
  const std::vector<Up> up = DataBlocks();
  // Blocks already built when it came go up as built; RLU resends BSN 1
  // and 3 first, the blocks it builds next are new.
  std::set<u8> again, fresh, seen;
  std::map<u8, Up> last;
  u32 vl_Resent = 0;
  for (const Up& u : up) {
    last[u.bsn] = u;
    if (u.fn > fn && before.count(u.bsn)) {
      again.insert(u.bsn);
      if (!vl_Resent) vl_Resent = u.fn;
    }
    if (vl_Resent && u.fn > vl_Resent && !seen.count(u.bsn)) fresh.insert(u.bsn);
    seen.insert(u.bsn);
  }
  EXPECT_EQ(again, (std::set<u8>{1, 3})) << "resent after the Ack/Nack";
  ASSERT_FALSE(fresh.empty());
  EXPECT_FALSE(StackOf(RAL_UP_UPLINK_ACKNACK_REQ).empty()) << "the Ack/Nack's MAC part";
  for (const Up& u : up) {
    if (!fresh.count(u.bsn)) continue;
    EXPECT_EQ(u.length, 34) << "BSN " << int{u.bsn} << " not CS-2";
    EXPECT_FALSE(u.tlli) << "BSN " << int{u.bsn} << " with the TLLI after contention";
  }
  for (const auto& [bsn, u] : before) EXPECT_TRUE(u.tlli) << "BSN " << int{bsn} << " without the TLLI in contention";
  Bytes frame;
  u8 vl_Next = 0;
  for (const auto& [bsn, u] : last) {
    EXPECT_EQ(bsn, vl_Next++) << "a BSN missing";
    frame.insert(frame.end(), u.payload.begin(), u.payload.end());
  }
  ExpectFrame(frame, l3);
  // The final Ack/Nack: every block received.
  const u32 vl_Final = SendAckNack(7, AckNack(2, true, vl_Next, ~0ull, kTlli), 1);
  handset->RunFor(kSecond);
  EXPECT_EQ(HeardAt(7, Answer(vl_Final, 1)).size(), 1u) << "no Packet Control Acknowledgement";
  EXPECT_FALSE(StackOf(RAL_UP_TBF_RELEASE_REQ).empty());
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  NothingMalformed();
}

class RluCellsTimeslots : public RluCells, public testing::WithParamInterface<u8> {};

// A 300-octet frame on a TBF of 1 to 4 uplink timeslots (CS-2): its
// blocks go up only on the TBF's timeslots, only in the periods the cell
// grants and in every granted period of each timeslot while RLU has
// blocks (a dummy control block when it has none), every timeslot used;
// they carry the TLLI while contention is open and make up LLM's frame.
// The final Packet Uplink Ack/Nack with the TLLI ends the TBF: the Packet
// Control Acknowledgement at its RRBP, RLU's release to MAC. With four,
// layer 1 transmits over the fourth reception it watches USFs on; RLU
// clears what waits in layer 1 at the end and leaves room for the clear.
TEST_P(RluCellsTimeslots, BlocksGoUpOnlyInTheGrantedPeriodsOfTheTbfsTimeslots) {
  const u8 vl_Ts = GetParam();
  const Bytes l3 = Seq(0x20, 294);
  Establish(vl_Ts, 2, l3);
  if (HasFailure()) return;
  UntilCountdownEnds();
  const std::vector<Up> up = DataBlocks();
  ASSERT_FALSE(up.empty());
  const t_air_Cell& c = *hostair_Cell(0);
  std::set<u8> used;
  for (const t_air_Heard& h : hostair_NetUplink()) {
    if (h.v_Sub != AIR_SUB_PDCH && h.v_Sub != AIR_SUB_PACCH) continue;
    EXPECT_TRUE(vl_Ts >> h.v_Tn & 1) << "timeslot " << int{h.v_Tn};
    EXPECT_TRUE(Granted(c, h.v_Tn, h.v_Fn)) << h.v_Fn << " on " << int{h.v_Tn};
    if (h.v_Sub == AIR_SUB_PDCH) used.insert(h.v_Tn);
  }
  // Layer 1 sends on two timeslots a frame at most (its own limit, that of
  // multislot class 10, the class the handset announces):
  // the TBF's first two.
  std::set<u8> sending;
  for (u8 tn = 0; tn < 8 && sending.size() < 2; ++tn)
    if (vl_Ts >> tn & 1) sending.insert(tn);
  EXPECT_EQ(used, sending);
  // Every granted period of each of them, from the first block to the last, went up.
  for (u8 tn : sending) {
    for (u32 fn = up.front().fn; fn <= up.back().fn; ++fn) {
      const t_air_Slot s = hostair_Pdch(c, tn, fn);
      if (s.v_Sub != AIR_SUB_PDCH || s.v_Burst != 0 || !Granted(c, tn, fn)) continue;
      EXPECT_FALSE(HeardAt(tn, fn).empty() && std::none_of(up.begin(), up.end(), [&](const Up& u) {
        return u.fn == fn && u.tn == tn;
      })) << "granted period " << fn << " on " << int{tn} << " unused";
    }
  }
  Bytes frame;
  for (const auto& [bsn, u] : ByBsn(up)) {
    EXPECT_EQ(u.length, 34) << "CS-2";
    EXPECT_TRUE(u.tlli) << "BSN " << int{bsn};
    frame.insert(frame.end(), u.payload.begin(), u.payload.end());
  }
  ExpectFrame(frame, l3);
  const u8 n = static_cast<u8>(ByBsn(up).size());
  const u32 fn = SendAckNack(static_cast<u8>(__builtin_ctz(vl_Ts)), AckNack(2, true, n, ~0ull, kTlli), 0);
  handset->RunFor(kSecond);
  const std::vector<t_air_Heard> ack = HeardAt(static_cast<u8>(__builtin_ctz(vl_Ts)), Answer(fn, 0));
  ASSERT_EQ(ack.size(), 1u) << "no Packet Control Acknowledgement";
  u32 at = 8;
  EXPECT_EQ(Bits(ack[0].a_Block, &at, 6), 1u);
  EXPECT_EQ(Bits(ack[0].a_Block, &at, 32), kTlli);
  EXPECT_FALSE(StackOf(RAL_UP_TBF_RELEASE_REQ).empty());
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  NothingMalformed();
}
INSTANTIATE_TEST_SUITE_P(Timeslots, RluCellsTimeslots, testing::Values(0x80, 0xC0, 0xE0, 0xF0),
                         [](const testing::TestParamInfo<u8>& i) {
                           return std::to_string(__builtin_popcount(i.param)) + "Timeslots";
                         });

}  // namespace
