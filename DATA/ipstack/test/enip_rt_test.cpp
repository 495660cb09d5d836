// The stack's run time and packets: timers, modules, mutexes, helpers,
// packet pools and their flow control, ports and streams.
#include <gtest/gtest.h>

#include <vector>

#include "ipstacktest.h"

namespace {

using namespace ipstacktest;

// Calls the scheduler, timers, packet pools, streams, parameters and trace records directly and
// compares the state each call leaves behind. The tests share g_Mod and a few plain globals that
// callbacks write to, so a test initialises the module again and resets its counters or lists
// before it relies on them. Time moves through the driver test helpers instead of by waiting.
// Tests that take packets hand them back, because the check for flat pools counts whatever is
// still held.
class RunTime : public IpStack {};

TModule g_Mod;
std::vector<AutoNotification> g_AutoNotes;
// Keeps the notifications in the order of arrival, so a test can compare the whole sequence and
// catch an extra one as well as a missing one.
void NoteAuto(TAuto*, AutoNotification n) { g_AutoNotes.push_back(n); }

TEST_F(RunTime, TimersKeepOrderTiesGoAfterAndTheRunDelayFollowsThem) {
  enip_module_init(&g_Mod, "T", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  enip_module_up(&g_Mod);
  u32 delay = 0;
  enip_module_run(&g_Mod, &delay);
  EXPECT_EQ(delay, 0xFFFFFFFFu);  // no timer linked

  TTimer a, b, c;
  for (TTimer* t : {&a, &b, &c}) enip_timer_init(t, &g_Mod);
  enip_timer_cancel(&a);  // not started: nothing changes
  EXPECT_EQ(g_Mod.itsTimerList.itsHead, nullptr);
  EXPECT_FALSE(a.itsfStarted);

  enip_timer_start(&a, 500);
  enip_timer_start(&b, 200);
  enip_timer_start(&c, 500);  // same time left as a: after it
  std::vector<TTimer*> order;
  // The list links are the timer's own base class, so an element casts straight back to its timer.
  // A timer can therefore be in one such list at a time.
  for (TDLListElem* e = g_Mod.itsTimerList.itsHead; e; e = e->itsNext) order.push_back(static_cast<TTimer*>(e));
  EXPECT_EQ(order, (std::vector<TTimer*>{&b, &a, &c}));
  EXPECT_EQ(g_Mod.itsTimerList.itsTail, &c);

  enip_module_run(&g_Mod, &delay);
  EXPECT_EQ(delay, 200u);
  ipdrvtest::Advance(100);
  enip_module_run(&g_Mod, &delay);
  // 100 of the 200 ms are gone. The 10 ms of slack covers a clock that moves in ticks: by the
  // clock test below a tick is 4615000 / 500000 = 9.23 ms.
  EXPECT_GT(delay, 90u);
  EXPECT_LE(delay, 100u);
  ipdrvtest::Advance(150);
  // 250 ms after the start, b (200) is overdue and a (500) is not. The run must then report 0; an
  // unsigned 200 - 250 would wrap to a huge delay and the overdue timer would wait.
  EXPECT_TRUE(enip_timer_expired(&b));
  EXPECT_FALSE(enip_timer_expired(&a));
  enip_module_run(&g_Mod, &delay);
  EXPECT_EQ(delay, 0u);

  // The timers are locals linked into a module that outlives them, so they must leave its list
  // before the test returns.
  for (TTimer* t : {&a, &b, &c}) enip_timer_cancel(t);
  enip_module_run(&g_Mod, &delay);
  EXPECT_EQ(delay, 0xFFFFFFFFu);
}

// The run procedure is handed a TAuto, so it reaches the module to post through this pointer. It
// must be set before the module runs.
TModule* g_Poster;
void PostingRun(TAuto*) { enip_module_post_run(g_Poster); }

TEST_F(RunTime, ARunPostedDuringTheRunAsksForZeroDelayWithoutPostingItself) {
  int posts = 0;
  // The post callback is passed as a lambda without captures, which can reach only static storage.
  // This pointer leads it to the local counter.
  static int* s_Posts;
  s_Posts = &posts;
  enip_module_init(&g_Mod, "P", nullptr, nullptr, PostingRun, nullptr, [](TModule*) { ++*s_Posts; }, nullptr);
  g_Poster = &g_Mod;
  enip_module_up(&g_Mod);
  // Starts at a value other than 0, so the 0 expected below must have been written by the run.
  u32 delay = 1;
  enip_module_run(&g_Mod, &delay);
  EXPECT_EQ(delay, 0u);
  EXPECT_EQ(posts, 0);  // no post from inside the run
  enip_module_post_run(&g_Mod);
  enip_module_post_run(&g_Mod);
  EXPECT_EQ(posts, 1);  // one post until it has run
  enip_module_change_state(&g_Mod, AUTO_DOWN);
  // The post made above is still pending and would by itself suppress another. Clearing the mark
  // leaves the down state as the only reason for the count to stay at 1.
  g_Mod.itsfRunPosted = false;
  enip_module_post_run(&g_Mod);
  EXPECT_EQ(posts, 1);  // down: no more posts
}

TEST_F(RunTime, ClassChangesNotifyAndStateZeroDropsTimersAndQueuedPackets) {
  g_AutoNotes.clear();
  enip_module_init(&g_Mod, "NAMETOOLONG", nullptr, nullptr, nullptr, NoteAuto, nullptr, nullptr);
  // Eleven characters go in and nine are kept, followed by the terminator.
  EXPECT_STREQ(g_Mod.itsName, "NAMETOOLO");
  TListPort p1, p2;
  enip_listport_init(&p1, &g_Mod);
  enip_listport_init(&p2, &g_Mod);
  enip_module_change_state(&g_Mod, AUTO_STARTING);
  enip_module_change_state(&g_Mod, AUTO_UP);
  enip_module_change_state(&g_Mod, AUTO_UP | 3);  // same class
  TTimer t;
  enip_timer_init(&t, &g_Mod);
  enip_timer_start(&t, 1000);
  // Two packets on p1 and one on p2, so going down has to empty a queue longer than one and visit
  // more than one port.
  for (TListPort* lp : {&p1, &p1, &p2}) enip_port_send(&lp->itsPort, enip_packet_allocate(&g_Mod, 10, PKT_GENERAL));
  EXPECT_EQ(enip_packet_in_use(), 3u);
  enip_module_change_state(&g_Mod, AUTO_STOPPING);
  enip_module_change_state(&g_Mod, AUTO_DOWN);
  // Five state changes give three notifications: entering the starting class gives none, and
  // AUTO_UP | 3 stays in the class of AUTO_UP.
  EXPECT_EQ(g_AutoNotes, (std::vector<AutoNotification>{AUTO_NOTIFY_UP, AUTO_NOTIFY_STOPPING, AUTO_NOTIFY_DOWN}));
  EXPECT_FALSE(t.itsfStarted);
  EXPECT_EQ(g_Mod.itsTimerList.itsHead, nullptr);
  EXPECT_EQ(p1.itsPacketList.itsHead, nullptr);
  EXPECT_EQ(p2.itsPacketList.itsHead, nullptr);
  ExpectPoolsFlat();
  // A port of a module that is down takes nothing: the packet goes back.
  enip_port_send(&p1.itsPort, enip_packet_allocate(&g_Mod, 10, PKT_GENERAL));
  EXPECT_EQ(p1.itsPacketList.itsHead, nullptr);
  ExpectPoolsFlat();
}

TEST_F(RunTime, MutexesRunOutAtTwentyOne) {
  std::vector<TMutex> held;
  // 0 is the failure value, so it never stands for a mutex that was created.
  for (TMutex m; (m = os_create_mutex()) != 0;) held.push_back(m);
  // The stack already holds its own; the table has 21 in all.
  u32 in_use = 0;
  for (bool f : gfSemaphorUse) in_use += f;
  EXPECT_EQ(in_use, 21u);
  EXPECT_EQ(os_create_mutex(), 0u);
  os_destroy_mutex(held.back());
  // With the table full, the entry just given back is the only free one, so the same handle must
  // return.
  EXPECT_EQ(os_create_mutex(), held.back());
  os_get_mutex(held.front());
  os_release_mutex(held.front());
  EXPECT_STRNE(mutexActivityRecord[0], "");
}

TEST(Helpers, ByteOrderAndRandomRange) {
  const u8 b[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(c_read_u16(b), 0x1234);
  EXPECT_EQ(c_read_u32(b), 0x12345678u);
  EXPECT_EQ(c_read_le_u16(b), 0x3412);
  EXPECT_EQ(c_read_le_u32(b), 0x78563412u);
  EXPECT_EQ(c_swap_u16(0x1234), 0x3412);
  EXPECT_EQ(c_swap_u32(0x12345678u), 0x78563412u);
  u8 o[4];
  c_write_u32(o, 0xA1B2C3D4u);
  EXPECT_EQ(std::vector<u8>(o, o + 4), (std::vector<u8>{0xA1, 0xB2, 0xC3, 0xD4}));
  for (int i = 0; i < 200000; ++i) ASSERT_LT(c_xrand_imp(8192), 8192u);
  // The bound is exclusive, so 1 leaves only 0. A bound of 0 has no value below it and yields 0 as
  // well.
  EXPECT_EQ(c_xrand_imp(1), 0u);
  EXPECT_EQ(c_xrand_imp(0), 0u);
}

TEST(Helpers, ListOperations) {
  TDLList l;
  DLL_Init(&l);
  TDLListElem e[3]{};
  DLL_RemElem(&l, &e[0]);  // empty list: nothing
  EXPECT_EQ(DLL_RemHead(&l), nullptr);
  EXPECT_EQ(DLL_RemTail(&l), nullptr);
  DLL_InsTail(&l, &e[0]);
  DLL_InsAfter(&l, &e[0], &e[2]);
  EXPECT_EQ(l.itsTail, &e[2]);
  // The order is now e[1], e[0], e[2]. Taking the tail and then e[1], which is the head, leaves
  // e[0] as both ends, so each removal has to move the list's own pointers too.
  DLL_InsHead(&l, &e[1]);
  EXPECT_EQ(l.itsHead, &e[1]);
  TDLListElem* t = DLL_RemTail(&l);
  EXPECT_EQ(t, &e[2]);
  EXPECT_EQ(t->itsPrev, nullptr);
  DLL_RemElem(&l, &e[1]);
  EXPECT_EQ(l.itsHead, &e[0]);
  EXPECT_EQ(l.itsTail, &e[0]);
}

TEST_F(RunTime, MillisecondClockStaysRightPastSeventyOneMinutes) {
  Rtk80_13SetTickCounterValue(500000);  // 4,615 s
  // 4,615 s is 4,615,000,000 microseconds, more than the 4,294,967,295 that 32 bits hold. A 32-bit
  // product in microseconds would wrap and give about 320,032 ms here.
  EXPECT_EQ(os_get_tick_count(), 4615000u);
}

// ---- Packets ----------------------------------------------------------------

class Packets : public IpStack {};

TEST_F(Packets, UplinkClosedRefusesKind4ButServesKind2AndReopeningTellsTheApplications) {
  ipstack_dmm_gprs_fc(1);
  EXPECT_TRUE(GdHas(0xDB0100F1u));
  EXPECT_EQ(enip_packet_allocate(&gIP.itsModule, 100, PKT_UPLINK), nullptr);
  EXPECT_TRUE(GdHas(0xDB0106E0u));
  TPacket* p = enip_packet_allocate(&gIP.itsModule, 100, PKT_GENERAL);
  ASSERT_NE(p, nullptr);
  // The flags name each kind a packet can serve, not the kind asked for. Both kinds draw on this
  // packet, yet the closed uplink refuses only requests made as PKT_UPLINK.
  EXPECT_EQ(p->itsFlags, PKT_GENERAL | PKT_UPLINK);
  enip_packet_release(p);
  ipstack_dmm_gprs_fc(0);
  Settle();
  EXPECT_TRUE(GdHas(0xDB0100F0u));
  EXPECT_EQ(g_Notes, (std::vector<Note>{{PROCESS_MMSNET, ENIP_SOCKET_NONE, 0, IPSTACK_EV_BUFFERS}}));
  p = enip_packet_allocate(&gIP.itsModule, 100, PKT_UPLINK);
  EXPECT_NE(p, nullptr);
  enip_packet_release(p);
  ExpectPoolsFlat();
}

TEST_F(Packets, InternalKindsKeepToTheirPacketsAndAShortageEndsWithANotice) {
  // Position in the packet table; 99 lies outside it, so a packet from elsewhere fails the check
  // for the first three.
  auto Index = [](TPacket* p) {
    for (u32 i = 0; i < ENIP_NB_TCP_PACKETS; ++i)
      if (p_TcpPackets[i] == p) return i;
    return 99u;
  };
  std::vector<TPacket*> b, a;
  // Kind 16 has to go first. It takes the last packet, index 11, which serves both internal kinds,
  // and so leaves kind 8 exactly the three of its own.
  for (TPacket* p; (p = enip_packet_allocate(&gIP.itsModule, 10, PKT_INTERNAL_B)) != nullptr;) b.push_back(p);
  ASSERT_EQ(b.size(), 9u);
  for (TPacket* p : b) EXPECT_GE(Index(p), 3u) << "kind 16 took one of packets 1-3";
  EXPECT_FALSE(gfOutOfWriteBuf);  // kind 16 fails silently
  for (TPacket* p; (p = enip_packet_allocate(&gIP.itsModule, 10, PKT_INTERNAL_A)) != nullptr;) a.push_back(p);
  ASSERT_EQ(a.size(), 3u);
  for (TPacket* p : a) EXPECT_LT(Index(p), 3u);
  // Set by the kind 8 request that found nothing and ended the loop above.
  EXPECT_TRUE(gfOutOfWriteBuf);
  EXPECT_TRUE(GdHas(0xDB0106F1u));
  EXPECT_EQ(enip_get_tcp_packets_flag(0), PKT_INTERNAL_A);
  // A freed kind-16-only packet ends nothing; one that serves kind 8 does.
  enip_packet_release(b.front());
  EXPECT_TRUE(gfOutOfWriteBuf);
  enip_packet_release(a.front());
  Settle();
  EXPECT_FALSE(gfOutOfWriteBuf);
  EXPECT_TRUE(GdHas(0xDB0108F0u));
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), (std::vector<u8>{IPSTACK_EV_BUFFERS}));
  for (size_t i = 1; i < b.size(); ++i) enip_packet_release(b[i]);
  for (size_t i = 1; i < a.size(); ++i) enip_packet_release(a[i]);
  ExpectPoolsFlat();
  // The packets counted above are 9 + 3 = 12, so index 12 is one past the last and reads as no
  // flags.
  EXPECT_EQ(enip_get_tcp_packets_flag(12), 0);
}

TEST_F(Packets, SecondReleaseAndReferencesAndDuplicates) {
  TPacket* p = enip_packet_allocate(&gIP.itsModule, 3000, PKT_REASSEMBLY);
  ASSERT_NE(p, nullptr);
  std::memset(p->itsBuffer, 0x5A, 3040);
  // Moves the data and the marker off the buffer's start. The duplicate has its own buffer, so it
  // must carry them over as offsets, 4 and 20, and not as pointers.
  p->itsData += 4;
  p->itsMarker = p->itsData + 20;
  TPacket* d = enip_packet_duplicate(&gIP.itsModule, p, PKT_REASSEMBLY);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->itsData - d->itsBuffer, 4);
  EXPECT_EQ(d->itsMarker - d->itsData, 20);
  // The last of the 3,040 octets: the copy covers the whole buffer, not just the 3,000 asked for.
  EXPECT_EQ(d->itsBuffer[3039], 0x5A);
  EXPECT_EQ(enip_packet_duplicate(&gIP.itsModule, p, PKT_GENERAL), nullptr);  // 3,040 octets do not fit
  EXPECT_EQ(enip_packet_allocate(&gIP.itsModule, 10, PKT_REASSEMBLY), nullptr);  // both taken
  // A second holder adds a reference by hand. The first release then only drops one, and the
  // second frees the packet.
  ++p->itsRefCount;
  enip_packet_release(p);
  EXPECT_FALSE(p->itsFlags & PKT_FREE);
  enip_packet_release(p);
  EXPECT_TRUE(p->itsFlags & PKT_FREE);
  enip_packet_release(p);  // no effect
  enip_packet_release(d);
  ExpectPoolsFlat();
  TPacket* again = enip_packet_allocate(&gIP.itsModule, 10, PKT_REASSEMBLY);
  EXPECT_NE(again, nullptr);
  enip_packet_release(again);
}

int g_Frees;
void CountFree(void*) { ++g_Frees; }

TEST_F(Packets, HeaderOnlyPacketsCallTheirFreeProcedureOnlyForAnOutsideBuffer) {
  g_Frees = 0;
  TPacket* own = enip_packet_allocate(&gIP.itsModule, 0, PKT_HEADER_ONLY);
  ASSERT_NE(own, nullptr);
  own->itsFreeProc = CountFree;
  enip_packet_release(own);
  EXPECT_EQ(g_Frees, 0);
  u8 outside[64];
  // 40 octets of data starting 8 into the buffer, so the converted packet reports a buffer length
  // of 8 + 40 = 48.
  TSndcpPacket n{outside, 40, 8};
  TPacket* p = enip_packet_convert(&gIP.itsModule, &n, CountFree);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->itsData, outside + 8);
  EXPECT_EQ(p->itsDataLen, 40u);
  EXPECT_EQ(p->itsBufferLen, 48u);
  enip_packet_release(p);
  EXPECT_EQ(g_Frees, 1);
  ExpectPoolsFlat();
}

TEST_F(Packets, ALengthBeyondTheBufferIsRefusedAndCounted) {
  const struct {
    PacketFlags kind;
    u32 max;
  } cases[] = {{PKT_GENERAL, 1409}, {PKT_UPLINK, 1409}, {PKT_INTERNAL_A, 1409},
               {PKT_INTERNAL_B, 1409}, {PKT_HEADER_ONLY, 2240}, {PKT_REASSEMBLY, 3040}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(enip_packet_maxdatalen(nullptr, c.kind), c.max);
    // A kind is a single bit and its failure counter sits at that bit's position: kind 16 counts
    // in entry 4.
    const u32 before = ga_enip_PacketAllocFailures[__builtin_ctz(c.kind)];
    EXPECT_EQ(enip_packet_allocate(&gIP.itsModule, c.max + 1, c.kind), nullptr);
    EXPECT_EQ(ga_enip_PacketAllocFailures[__builtin_ctz(c.kind)], before + 1);
    TPacket* p = enip_packet_allocate(&gIP.itsModule, c.max, c.kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->itsDataLen, c.max);
    enip_packet_release(p);
  }
  // 3 has two bits set and so names no single kind; it is refused even for one octet.
  EXPECT_EQ(enip_packet_allocate(&gIP.itsModule, 1, 3), nullptr);
  ExpectPoolsFlat();
}

TEST_F(RunTime, PoolsAreGoneBeforeInitAndAfterTerm) {
  enip_packet_term();
  EXPECT_EQ(enip_packet_allocate(&gIP.itsModule, 10, PKT_GENERAL), nullptr);
  EXPECT_EQ(enip_get_tcp_packets_flag(0), 0);
  // The pools must be back before the flags can be read; without them the query above gave 0 even
  // for the first packet.
  EXPECT_TRUE(enip_packet_init());
  EXPECT_EQ(enip_get_tcp_packets_flag(0), PKT_FREE | PKT_INTERNAL_A);
  EXPECT_EQ(enip_get_tcp_packets_flag(4), PKT_FREE | PKT_INTERNAL_B);
  EXPECT_EQ(enip_get_tcp_packets_flag(11), PKT_FREE | PKT_INTERNAL_A | PKT_INTERNAL_B);
}

// ---- Streams ----------------------------------------------------------------

u32 g_Accept;
std::vector<u8> g_Written;
// Stands for a link that takes at most g_Accept octets a call. The returned count tells the stream
// how much has gone; the rest stays pending.
u32 Write(TStream*, u8* b, u32 n) {
  const u32 k = n < g_Accept ? n : g_Accept;
  g_Written.insert(g_Written.end(), b, b + k);
  return k;
}

TEST_F(RunTime, FlushMovesWhatTheLinkTakesAndKeepsTheRestPending) {
  u8 rd[16], wr[16];
  TStream s{};
  s.itsReadBuf = rd;
  s.itsWriteBuf = wr;
  enip_stream_init(&s, nullptr, Write);
  EXPECT_EQ(s.itsFlags, 0x1B);
  ipdrvtest::g_Posted = false;
  enip_module_connect_to_stream(&gIP.itsModule, &s);
  EXPECT_TRUE(ipdrvtest::g_Posted);
  // Cleared here so that finding it set at the end shows that the flush raised it.
  s.itsFlags &= static_cast<u8>(~STREAM_WRITE_EVENT);
  std::memcpy(wr, "abcdef", 6);
  s.itsWriteEnd = wr + 6;
  g_Written.clear();
  g_Accept = 0;
  enip_stream_flush(&s);
  EXPECT_EQ(s.itsWriteEnd - s.itsWriteStart, 6);  // nothing taken: all pending
  EXPECT_TRUE(s.itsFlags & STREAM_WRITABLE);
  EXPECT_TRUE(s.itsFlags & STREAM_FLUSH);
  g_Accept = 4;
  ipdrvtest::Pump();
  ipdrvtest::g_Posted = false;
  enip_stream_do_flush(&s);
  // At 4 octets a call the six need two writes, "abcd" and "ef". Once all is taken, both write
  // pointers return to the buffer's start, which makes its full length usable again.
  EXPECT_EQ(std::string(g_Written.begin(), g_Written.end()), "abcdef");
  EXPECT_EQ(s.itsWriteStart, wr);
  EXPECT_EQ(s.itsWriteEnd, wr);
  EXPECT_FALSE(s.itsFlags & STREAM_FLUSH);
  EXPECT_TRUE(s.itsFlags & STREAM_WRITE_EVENT);
  EXPECT_TRUE(ipdrvtest::g_Posted);
  enip_stream_notify_error(&s);
  EXPECT_EQ(s.itsFlags, 0x23);
}

}  // namespace

namespace {

int g_Queries;
// Only counts and gives no answer, so the parameter stays in the querying state and a second query
// must not call it again.
void Query(TParam*) { ++g_Queries; }

TEST_F(RunTime, ParametersQueryOnceAndWakeTheirModuleOnAnswer) {
  enip_module_init(&g_Mod, "Q", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  enip_module_up(&g_Mod);
  TParam p;
  g_Queries = 0;
  enip_param_init(&p, &g_Mod, 3, Query);
  EXPECT_EQ(enip_param_query(&p), PARAM_QUERYING);
  EXPECT_EQ(enip_param_query(&p), PARAM_QUERYING);
  EXPECT_EQ(g_Queries, 1);
  // Reset by hand before each answer, so the flag shows the effect of that one call.
  g_Mod.itsAuto.itsfRunAgain = false;
  enip_param_set_known(&p);
  EXPECT_TRUE(g_Mod.itsAuto.itsfRunAgain);
  g_Mod.itsAuto.itsfRunAgain = false;
  enip_param_set_known(&p);  // already known: no run
  EXPECT_FALSE(g_Mod.itsAuto.itsfRunAgain);
  enip_param_set_error(&p);
  EXPECT_EQ(p.itsState, PARAM_ERROR);
  EXPECT_TRUE(g_Mod.itsAuto.itsfRunAgain);
}

TEST_F(RunTime, SpyRecordsKeepTheFirstSixtyFourOctets) {
  u8 frame[100];
  // Each octet holds its own index, so a value read back also proves its position.
  for (u8 i = 0; i < 100; ++i) frame[i] = i;
  spy_trace(0x80, 1, frame, 100);
  EXPECT_EQ(o_spy_frame.spy_type, 1);
  EXPECT_EQ(o_spy_frame.spy_itsState, 0x80);
  EXPECT_EQ(o_spy_frame.spy_dummy, -1);
  // The record keeps the true length of 100 although it stores only 64 octets.
  EXPECT_EQ(o_spy_frame.spy_dataLen, 100u);
  EXPECT_EQ(o_spy_frame.spy_buf[63], 63);
  // State 0x40 fills the incoming record, where 0x80 filled the outgoing one. Only three octets
  // are given, and the one after them reads 0.
  spy_trace(0x40, 2, frame, 3);
  EXPECT_EQ(i_spy_frame.spy_type, 2);
  EXPECT_EQ(i_spy_frame.spy_buf[2], 2);
  EXPECT_EQ(i_spy_frame.spy_buf[3], 0);
  EXPECT_EQ(o_spy_frame.spy_itsState, 0x80);  // the outgoing record untouched
}

}  // namespace
