// The audio manager on the kernel: sessions of a call, a melody and their
// speech path through the audio interface, as the MMI and the DSP see them.
#include "bai.h"
#include "baitest.h"
#include "bustest.h"
#include "dsp.h"
#include "din3gd.h"
#include "hau.h"
#include "hau0int.h"
#include "hfda.h"
#include "hostdsp.h"
#include "hostuart.h"
#include "kidhw.h"
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

// Runs the audio manager as a real kernel task between a recording MMI task and the host's DSP
// model. A test sends requests in the MMI's name and then checks the indications that came back,
// the manager's state, the interface's trace and DSP calls, and the defence reports. Requests are
// handled before the sending helper returns, so checks can follow directly. Two clocks are moved
// by hand: Tick lets kernel timers expire, and Frame carries blocks to the DSP and its answers
// back. The recordings are globals because the task bodies are lambdas without captures, and SetUp
// empties them before each test.
enum : u8 { TASK_HAU = 5, TASK_MMI = 15, TASK_TIPC = 33 };
// Filled by the receiving task in AudioParametersForTheMaster, which copies the message here
// before releasing it.
t_Tipc_SlaveAudioParams_Read_Cnf g_Tipc;

// A message reduced to its type and the first two bytes after the header, enough to tell session
// and organ in the indications checked here.
struct Seen {
  t_OperationType op;
  u8 b0, b1;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_Mmi;
std::vector<std::pair<u8, u16*>> g_MelodyCalls;
// The tests compare only the array's address, to see that the manager hands on the pointer it was
// given.
u16 g_Notes[4] = {1, 2, 3, 0};

// Takes the place of the DSP function in a melody's open configuration and records how the manager
// calls it.
void Melody(u8 code, u16* notes) { g_MelodyCalls.push_back({code, notes}); }

// Fixture with the manager idle, no session open, call volume 4 and hands-free volume 5.
class HauTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostdsp_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostdsp_AttachBus() && hostuart_AttachBus());
    l1s_AudioReset();
    g_Mmi.clear();
    g_MelodyCalls.clear();
    // The MMI task exists before the manager's, so a receiver is ready for the first indication.
    StartTask(TASK_MMI, 100, [] {
      for (;;) {
        t_RtkObject o;
        RtkReceive(TASK_MMI, &o);
        if (o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
        const u8* b = reinterpret_cast<const u8*>(o.u_ReceivedObj.p_MessageAddress);
        // Offsets 8 and 9 are the first body bytes, as the message header takes 8. They must be
        // read before the release below.
        g_Mmi.push_back({o.u_ReceivedObj.p_MessageAddress->v_OperationType, b[8], b[9]});
        RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
      }
    });
    // The process gets its starting state before its task begins to run the kernel's receive loop.
    rtktest_HostProcess(PROCESS_HAU, s_hau_Idle);
    hau0_0InitProcess();
    StartTask(TASK_HAU, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(TASK_HAU)); });
    BAI0_0InitCodecRegisters();
    // Carries the codec's initial words to the DSP now, so that the clearing below removes them
    // from what a test sees.
    Frame();
    hau_SetCallVolume(4);
    hau_SetHandsfreeVolume(5);
    // Cleared last, so reports and DSP words found later come from the test itself.
    din3_GdClearReports();
    hostdsp_ClearRecords();
  }

  // Posts a copy of the body to the manager with the MMI as sender, which is where the manager's
  // answers then arrive.
  template <typename T>
  static void Send(t_OperationType op, T body) {
    auto* m = static_cast<T*>(RtkGetMemory(sizeof(T)));
    // A failed assertion leaves only this helper; the calling test goes on without the message.
    ASSERT_NE(m, nullptr);
    *m = body;
    // Set after the copy, which overwrites the whole header. The length counts the header too.
    m->s_Header.v_Length = sizeof(T);
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HAU), op,
                            &m->s_Header);
  }
  static void OpenCall() {
    t_MOBI_HAU_OPEN_REQ r{};
    hau4_1InitOpenConfig(HAU_COMMUNICATION, &r.st_AudioConfig);
    Send(MOBI_HAU_OPEN_REQ, r);
  }
  // Unlike the call, whose level comes from the volume setting, the melody brings its own level 7,
  // which reaches the interface unchanged.
  static void OpenMelody() {
    t_MOBI_HAU_OPEN_REQ r{};
    hau4_1InitOpenConfig(HAU_MELODY, &r.st_AudioConfig);
    r.st_AudioConfig.u_Config.s_Mel.p_DSPFunctionToCall = Melody;
    r.st_AudioConfig.u_Config.s_Mel.p_MeloNotes = g_Notes;
    r.st_AudioConfig.u_Config.s_Mel.v_OpenVolumeLevel = 7;
    Send(MOBI_HAU_OPEN_REQ, r);
  }
  // The type is passed on unchecked, so that a test can also name a session that does not exist.
  static void Close(u8 type) { Send(MOBI_HAU_CLOSE_REQ, t_MOBI_HAU_CLOSE_REQ{{}, type}); }
  static void Organ(u8 organ) {
    Send(MOBI_HAU_CHANGE_ORGAN_REQ, t_MOBI_HAU_CHANGE_ORGAN_REQ{{}, HAU_COMMUNICATION, organ});
  }
  // A frame of layer 1: the interface's blocks go to the DSP, its answers come back.
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) l1s_AudioFrameWork();
  }
  static const t_OperationDescriptor* State() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_HAU, 0, &s);
    return s;
  }
  // Codes of the defence reports since SetUp, oldest first; an empty list means the manager met
  // nothing unexpected.
  static std::vector<u32> Gd() {
    std::vector<u32> v;
    for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
    return v;
  }
  // Combines the save buffer's position with its count of full rounds: position 3 after 2 rounds
  // gives 23. Tests only compare two readings to see whether the path was opened in between.
  static u32 Opens() { return BAI_fn_save_buf_cnt + 10u * BAI_fn_save_buf_cnt_full; }
};

TEST_F(HauTest, CallOpensSwitchesRelevelsAndClosesThePath) {
  OpenCall();
  EXPECT_EQ(g_Mmi, (std::vector<Seen>{{MOBI_HAU_OPEN_IND, HAU_COMMUNICATION, HAU_ORGAN_EARPIECE}}));
  EXPECT_STREQ(bai_LastTrace(), "BAI1_0:(0,3,3)");  // earpiece, both ways, volume 4 - 1
  EXPECT_EQ(State(), s_hau_Idle);
  Frame(2);
  const std::vector<u32> words = hostdsp_Words();
  EXPECT_NE(std::find(words.begin(), words.end(), 0x0CA501C9u), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), 0x0CA401C9u), words.end());

  // Headset: the microphone is muted around the switch, the path re-opened.
  g_Mmi.clear();
  Organ(HAU_ORGAN_HEADSET);
  EXPECT_EQ(v_bai_AudioMode, BAI_MODE_HEADSET);
  EXPECT_EQ(g_Mmi, (std::vector<Seen>{{MOBI_HAU_CHANGE_ORGAN_IND, HAU_ORGAN_HEADSET, 0}}));
  EXPECT_EQ(v_hau_ActiveMuteTimer, 1);
  EXPECT_TRUE(v_hau_AudioAccessoryPlugged);
  // One tick more than the timer's length, because a timer has not yet expired after exactly its
  // number of ticks.
  Tick(HAU_MIC_MUTE_TICKS + 1);
  EXPECT_EQ(v_hau_ActiveMuteTimer, 0);
  // The call log is a ring, so the newest entry is at the count less one, modulo its size.
  EXPECT_EQ(a_bai_DspCalls[(v_bai_DspCallCount - 1) % BAI_DSP_CALLS].v_Function, 2);

  // The volume keys: up from 4 to 5; the path gets level 4.
  const t_NewVolume v = hau3_3SetVolume(0, 0);
  EXPECT_EQ(v.v_UserVolumeLevel, 5);
  EXPECT_EQ(v.v_Organ, HAU_ORGAN_HEADSET);
  EXPECT_EQ(v.v_Error, 0);
  EXPECT_EQ(hau_CallVolume(), 5);
  // Level is volume less one, 5 - 1 = 4.
  EXPECT_EQ(v_bai_level, 4);
  Frame(2);

  // Closing: the off request waits for the DSP's confirmation.
  g_Mmi.clear();
  // Leaves only the closing words for the exact comparison below.
  hostdsp_ClearRecords();
  Close(HAU_COMMUNICATION);
  // The MMI hears of the close at once, while the manager itself still waits for the DSP.
  EXPECT_EQ(g_Mmi, (std::vector<Seen>{{MOBI_HAU_CLOSE_IND, HAU_COMMUNICATION, HAU_ORGAN_HEADSET}}));
  EXPECT_EQ(State(), s_hau_Wait);
  Frame(3);  // countdown, second phase, answer
  EXPECT_EQ(State(), s_hau_Idle);
  EXPECT_EQ(hostdsp_Words(), (std::vector<u32>{0x0CA400C9, 0x0CA500C9, 0x0CA200A9}));
  EXPECT_EQ(v_hau_ActiveSessions, 0);
  EXPECT_TRUE(Gd().empty());
}

TEST_F(HauTest, MelodyDuringACallQueuesTheCallAndGivesItBack) {
  OpenCall();
  Frame(2);
  // Changes the setting only. The queued call keeps level 4 - 1 = 3 from its opening, and the
  // restored one gets 6 - 1 = 5.
  hau_SetCallVolume(6);  // the call's volume changes while the melody plays
  OpenMelody();
  EXPECT_STREQ(bai_LastTrace(), "BAI1_0:(0,1,7)");  // the downlink, in the earpiece mode
  ASSERT_EQ(g_MelodyCalls.size(), 1u);
  EXPECT_EQ(g_MelodyCalls[0], (std::pair<u8, u16*>{10, g_Notes}));
  EXPECT_EQ(v_hau_CurrentSession, HAU_MELODY);
  void* cursor = nullptr;
  // A null cursor starts at the head of the list, where the interrupted call must be.
  auto* q = static_cast<t_QueuedSession*>(RtkTopQueue(&s_ActiveSessionsList, &cursor));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->v_AudioType, HAU_COMMUNICATION);
  EXPECT_EQ(q->v_VolumeLevel, 3);
  EXPECT_EQ(g_Mmi.back(), (Seen{MOBI_HAU_OPEN_IND, HAU_MELODY, HAU_ORGAN_EARPIECE}));

  Close(HAU_MELODY);
  EXPECT_EQ(v_hau_CurrentSession, HAU_COMMUNICATION);
  EXPECT_EQ(st_hau_CommConfig.v_VolumeLevel, 5);  // from the settings
  EXPECT_EQ(st_hau_CommConfig.v_MicroStatus, 0);
  EXPECT_STREQ(bai_LastTrace(), "BAI1_0:(0,2,5)");  // the call's uplink again, at its level
  // The call has left the queue on becoming current again; a leftover entry would bring it back a
  // second time.
  EXPECT_EQ(RtkTopQueue(&s_ActiveSessionsList, &cursor), nullptr);
  EXPECT_EQ(g_Mmi.back(), (Seen{MOBI_HAU_CLOSE_IND, HAU_MELODY, HAU_ORGAN_EARPIECE}));
  EXPECT_TRUE(Gd().empty());
}

// The reverse order of the test above: the later call goes to the queue and the interface is not
// opened again.
TEST_F(HauTest, CallOpeningWhileAMelodyPlaysLeavesThePathToTheMelody) {
  OpenMelody();
  EXPECT_STREQ(bai_LastTrace(), "BAI1_0:(0,1,7)");  // downlink only
  const u32 opens = Opens();
  OpenCall();
  EXPECT_EQ(Opens(), opens);
  EXPECT_EQ(v_hau_CurrentSession, HAU_MELODY);
  void* cursor = nullptr;
  auto* q = static_cast<t_QueuedSession*>(RtkTopQueue(&s_ActiveSessionsList, &cursor));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->v_AudioType, HAU_COMMUNICATION);
  // Queued sessions count as active too, here the melody and the call.
  EXPECT_EQ(v_hau_ActiveSessions, 2);
}

TEST_F(HauTest, HandsFreeWaitsSixTicksAndDefersRequests) {
  OpenCall();
  Frame(2);
  Organ(HAU_ORGAN_HANDSFREE);
  EXPECT_EQ(State(), s_hau_Wait);
  EXPECT_EQ(v_bai_AudioMode, BAI_MODE_HANDSFREE);
  EXPECT_EQ(hau_HandsfreeVolume(), 5);
  // The interface's equaliser request for the new mode and the volume
  // request wait for the end of the hands-free switch.
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK_HAU, RTK_COUNT_SAVED), 1);
  // Volume 8 would give level 7, but the request is saved and the level stays at 4, from
  // hands-free volume 5, until the wait ends.
  Send(HAU_SET_VOLUME_REQ, t_HAU_SET_VOLUME_REQ{{}, 8, HAU_COMMUNICATION});
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK_HAU, RTK_COUNT_SAVED), 2);
  EXPECT_EQ(v_bai_level, 4);
  // Exactly the timer's length is not enough; the next single tick ends the wait.
  Tick(HAU_HANDSFREE_POWERED_TICKS);
  EXPECT_EQ(State(), s_hau_Wait);
  Tick(1);
  EXPECT_EQ(State(), s_hau_Idle);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK_HAU, RTK_COUNT_SAVED), 0);
  EXPECT_EQ(v_bai_level, 7);  // the deferred volume request, handled afterwards
  EXPECT_TRUE(Gd().empty());
}

TEST_F(HauTest, VolumeRequestLevels) {
  OpenCall();
  struct Case {
    u8 volume, session, level;
  };
  // Speech recognition takes the volume as it is, while call and melody take one less. The
  // request's session decides, although only the call is open.
  const Case cases[] = {{5, HAU_COMMUNICATION, 4}, {5, HAU_SPEECH_RECOGNITION, 5}, {3, HAU_MELODY, 2}};
  for (const Case& c : cases) {
    Send(HAU_SET_VOLUME_REQ, t_HAU_SET_VOLUME_REQ{{}, c.volume, c.session});
    EXPECT_EQ(v_bai_level, c.level) << int(c.session);
  }
  // Each level is still there after the later requests, so the three sessions do not share
  // storage.
  EXPECT_EQ(st_hau_CommConfig.v_VolumeLevel, 4);
  EXPECT_EQ(st_hau_SRConfig.v_VolumeLevel, 5);
  EXPECT_EQ(st_hau_MelConfig.v_VolumeLevel, 2);
}

TEST_F(HauTest, VolumeKeysStopAtTheLimits) {
  hau_SetCallVolume(1);
  // A refused key must not post a volume request, so the mailbox count is compared again after
  // both limits.
  const u16 before = RtkNumberMsgInMailBox(TASK_HAU, RTK_COUNT_NORMAL);
  t_NewVolume v = hau3_3SetVolume(2, 0);
  EXPECT_EQ(v.v_UserVolumeLevel, 1);
  EXPECT_EQ(v.v_Error, 1);
  EXPECT_EQ(v.v_VolumeStep, 10);
  hau_SetCallVolume(7);  // the top of the call volume's field
  v = hau3_3SetVolume(0, 0);
  EXPECT_EQ(v.v_UserVolumeLevel, 7);
  EXPECT_EQ(v.v_Error, 1);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK_HAU, RTK_COUNT_NORMAL), before);
  v = hau3_3SetVolume(1, 0);
  EXPECT_EQ(v.v_UserVolumeLevel, 5);
  EXPECT_EQ(hau_CallVolume(), 5);
  v = hau3_3SetVolume(4, 0);
  EXPECT_EQ(v.v_UserVolumeLevel, 5);
  // An unknown key code is reported. It is the only report of the test, so reaching a limit is not
  // treated as an error of that kind.
  hau3_3SetVolume(9, 0);
  EXPECT_EQ(Gd(), std::vector<u32>{0x4A030300});
}

// Closes without an open session give a code for each type, with type 7 as an unknown one. The
// operation 0x0D70 has no row in s_hau_Idle and ends in its default row, which gives 0x4A010300.
TEST_F(HauTest, WrongRequestsAreReported) {
  Close(HAU_COMMUNICATION);
  Close(HAU_MELODY);
  Close(7);
  Send(0x0D70, t_MOBI_HAU_HWL_READY_IND{});
  EXPECT_EQ(Gd(), (std::vector<u32>{0x4A010502, 0x4A010505, 0x4A010500, 0x4A010300}));
  // A refused request gets no indication, only the report.
  EXPECT_TRUE(g_Mmi.empty());
}

TEST_F(HauTest, DefaultOrganAndAudioSwitchPath) {
  Send(MOBI_HAU_SET_DEFAULT_ORGAN_REQ, t_MOBI_HAU_SET_DEFAULT_ORGAN_REQ{{}, HAU_ORGAN_HEADSET});
  EXPECT_EQ(g_Mmi, (std::vector<Seen>{{MOBI_HAU_SET_DEFAULT_ORGAN_CNF, HAU_ORGAN_HEADSET, 0}}));
  EXPECT_EQ(v_hau_CurrentOrgan, HAU_ORGAN_HEADSET);  // no session: only stored
  EXPECT_EQ(v_hau_AudioSwitchPath, 1);               // 0 -> 1 on the headset
  Send(MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ, t_MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ{{}, 2, 0, 0, 0});
  EXPECT_EQ(v_hau_AudioSwitchPath, 9);
  Organ(HAU_ORGAN_EARPIECE);
  // The path set by the switch request outlasts an organ change; the next request replaces it.
  EXPECT_EQ(v_hau_AudioSwitchPath, 9);
  Send(MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ, t_MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ{{}, 0, 0x80, 0, 0});
  EXPECT_EQ(v_hau_AudioSwitchPath, 4);
  EXPECT_TRUE(Gd().empty());
}

TEST_F(HauTest, EqualiserFollowsTheInterfaceModeAfterItsTimer) {
  OpenCall();  // the interface asks for the earpiece equaliser
  const u32 calls = v_bai_DspCallCount;
  Tick(HAU_EQUALIZER_TICKS + 1);
  ASSERT_EQ(v_bai_DspCallCount, calls + 1);
  // Indexed with the count taken before the tick, which is the slot of the one call made since.
  const t_bai_DspCall c = a_bai_DspCalls[calls % BAI_DSP_CALLS];
  EXPECT_EQ(c.v_Function, 4);
  EXPECT_EQ(c.v_Arg1, s_hau_AudioParams.v_dsp_equalizer_normal);
  // The same setting again is not re-sent.
  Send(MOBI_HAU_SET_EQUALIZER_REQ, t_MOBI_HAU_SET_EQUALIZER_REQ{{}, BAI_MODE_EARPIECE});
  // The timer runs out again, but the parameter equals the last one sent, so
  // hau3_11SemSetDSPEqualizer makes no call.
  Tick(HAU_EQUALIZER_TICKS + 1);
  EXPECT_EQ(v_bai_DspCallCount, calls + 1);
}

TEST_F(HauTest, AudioParametersForTheMaster) {
  u8* section = hfd2_30ReadBlockNameInRamImage(HAU_AUDIO_SECTION_BLOCK);
  ASSERT_NE(section, nullptr);
  // Multiplying by 7 gives 256 neighbouring bytes different values, so a copy shifted by a byte
  // would show.
  for (u32 i = 0; i < 620; ++i) section[i] = static_cast<u8>(i * 7);
  StartTask(TASK_TIPC, 90, [] {
    t_RtkObject o;
    RtkReceive(TASK_TIPC, &o);
    g_Tipc = *reinterpret_cast<const t_Tipc_SlaveAudioParams_Read_Cnf*>(o.u_ReceivedObj.p_MessageAddress);
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  });
  hau2_25AudioE2PRead();
  EXPECT_EQ(g_Tipc.s_Header.v_OperationType, MOBI_TIPC_SLAVE_AUDIO_E2P_READ_CNF);
  // 8 bytes of header and 610 of parameters.
  EXPECT_EQ(g_Tipc.s_Header.v_Length, 618);
  EXPECT_EQ(g_Tipc.s_Header.s_Transmitter, rtk_MakeIdentity(0, PROCESS_MMI));
  // The copy skips the section's first 8 bytes: parameter 0 is byte 8, value 56, and parameter 609
  // is byte 617, value 4319 mod 256 = 223.
  EXPECT_EQ(g_Tipc.a_Params[0], u8(8 * 7));
  EXPECT_EQ(g_Tipc.a_Params[609], u8(617 * 7));
}

// On this line the open indication is held back until HAU_LINE_SWITCH_TIM, whereas the earpiece
// gets it at once.
TEST_F(HauTest, AccessoryLineAnnouncesTheOpenAfterItsTimer) {
  Organ(HAU_ORGAN_LINE_2);  // no session: only stored
  g_Mmi.clear();
  OpenCall();
  EXPECT_STREQ(bai_LastTrace(), "BAI1_0:(2,3,3)");
  EXPECT_TRUE(g_Mmi.empty());  // the line timer sends the indication
  Tick(HAU_LINE_SWITCH_TICKS + 1);
  EXPECT_EQ(g_Mmi, (std::vector<Seen>{{MOBI_HAU_OPEN_IND, HAU_COMMUNICATION, HAU_ORGAN_LINE_2}}));
  // The control bit is clear while the line is in use and set again by the close below.
  EXPECT_EQ(kid_HwRead8(HAU_ACCESSORY_LINE) & HAU_ACCESSORY_LINE_BIT, 0);
  // Closing on the line sets the control bit.
  Close(HAU_COMMUNICATION);
  EXPECT_EQ(kid_HwRead8(HAU_ACCESSORY_LINE) & HAU_ACCESSORY_LINE_BIT, HAU_ACCESSORY_LINE_BIT);
  EXPECT_TRUE(Gd().empty());
}

TEST_F(HauTest, MuteLeavesTheInterfaceOffUntilTheNextCall) {
  OpenCall();
  Frame(2);
  Send(MOBI_HAU_AUDIO_MUTE_REQ, t_MOBI_HAU_AUDIO_MUTE_REQ{{}, HAU_COMMUNICATION});
  EXPECT_EQ(v_hau_AudioMute, 1);
  EXPECT_EQ(v_hau_StatusBai, 1);
  // The newest entry of the ring, copied before further requests can add calls.
  const t_bai_DspCall last = a_bai_DspCalls[(v_bai_DspCallCount - 1) % BAI_DSP_CALLS];
  EXPECT_EQ(last.v_Function, 2);  // receiver muted
  EXPECT_EQ(last.v_Arg1, 1);
  EXPECT_EQ(last.v_Arg2, 1);
  // While left off, the gates pass nothing to the interface.
  const u32 opens = Opens();
  // With the interface left off, the organ change must not open the path, so the count of opens
  // stays the same.
  Organ(HAU_ORGAN_HEADSET);
  EXPECT_EQ(Opens(), opens);
  EXPECT_EQ(v_bai_AudioClosingRequest, 0);
}

}  // namespace
