// The audio family on the kernel fixture: TAT in task 17, the PC's side and
// the power-chip process replaced by a recorder (which frees the requester
// semaphore), the frames run by calling the factory-test frame routine.
// What reaches the DSP is read from its job list, the codec's state and the
// tone descriptor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "bai.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dsp.h"
#include "dsptat.h"
#include "hfda.h"
#include "heci.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "tataudio.h"
#include "tatlcd.h"
#include "tatmain.h"

namespace {

using Bytes = std::vector<u8>;
using Words = std::vector<u16>;

// The message is kept whole, header included, so offsets such as TATTOP_ERROR index it directly.
struct Rec {
  t_OperationType op;
  Bytes msg;
};
struct BitReq {
  u8 reg, mask, set;
  bool operator==(const BitReq&) const = default;
};
// A process function is a plain function and cannot reach the fixture, so these point at its
// vectors from SetUp to TearDown.
std::vector<Rec>* g_Got;
std::vector<BitReq>* g_Bits;

// One function plays both peers and tells them apart by the receiver. Bit requests to the
// power-chip process go to g_Bits, everything else to g_Got, so the count of answers is not
// disturbed by them.
const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  if (rtk_IdentityProcess(m->s_Receiver) == PROCESS_HECI) {
    if (m->v_OperationType == HECI_MODIFY_BIT_REQ) {
      const auto* r = reinterpret_cast<const t_heci_Modify_Bit_Req*>(m);
      g_Bits->push_back({r->v_Register, r->v_NumBit, r->v_SetBit});
      RtkSemProduce(r->v_SemaphoreId);
    }
    return nullptr;
  }
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->v_OperationType, Bytes(b, b + m->v_Length)});
  return nullptr;
}
// The order matters: SetUp enters the processes in the implementation table by index, 0 for
// PROCESS_MIS and 1 for PROCESS_HECI.
const t_ProcessDescriptor g_Peers[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS},
                                       {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HECI}};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 2};

// High byte first: 0x6B08 becomes 6B 08.
Bytes Be16(u16 v) { return {u8(v >> 8), u8(v)}; }

// A 40-byte command body after the header: v_Command, v_Loop_Activate,
// codec parameters, tone, time slots, amplifier.
struct Cmd {
  u16 command = TATAUDIO_LOOP, sub = TATAUDIO_LOOP_ON;
  // Ten bytes in the order in which CodecOn reads them.
  Bytes bai = {1, 3, 1, 1, 8, 9, 7, 4, 0x20, 2};
  s16 cos = 0, sin = 0;
  u16 freq_vol = 0;
  u8 tone_vol = 0, tone_freq = 0;
  Bytes slots = {1, 2, 3, 4};
  u8 amp = 1;
  Bytes Body() const {
    // The pieces add up to 32 bytes, which with the 8 before TATTOP_COMMAND make the 40 of
    // TATAUDIO_COMMAND_LENGTH. The two zeros after the codec bytes are the padding that puts the
    // cosine at offset 24.
    Bytes b = l3proctest::Cat({Be16(command), Be16(sub), bai, {0, 0}, Be16(u16(cos)), Be16(u16(sin)), Be16(freq_vol),
                               {tone_vol, tone_freq}, slots, {amp, 0x10, 0, 0}});
    return b;
  }
};

// A test sends a command with Ask, which lets the tasks run until TAT has answered, and then steps
// the installed routine with Frame. No frame runs by itself, so the state between two frames can
// be checked.
class TatAudio : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    dsp_StartState();
    v_dsp_ToneCounter = 0;
    RtkInitSem(TAT_SEM_REQUESTER, 0, 1);
    tatmain_Reset();
    g_Got = &got;
    g_Bits = &bits;
    s_ProcessImplementationTable[PROCESS_MIS] = {&g_PeerTask, 0};
    s_ProcessImplementationTable[PROCESS_HECI] = {&g_PeerTask, 1};
    rtktest_HostProcess(PROCESS_TAT, s_tat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
    // TAT is put straight into its on state, so no test has to go through the entry to
    // factory-test mode.
    l3proctest::SetState(PROCESS_TAT, s_tat_ON);
  }
  void TearDown() override {
    g_Got = nullptr;
    g_Bits = nullptr;
  }

  // Sends the command and returns v_Error of its one answer (0xFF: none).
  u8 Ask(const Cmd& c) {
    // Only the answers are cleared. The bit requests add up over several commands until a test
    // clears them.
    got.clear();
    Send(c.Body());
    // Two answers or one of the wrong length also give 0xFF, so a check for TAT_ERR_NONE covers
    // these too.
    if (got.size() != 1 || got[0].msg.size() != TATTOP_ANSWER_LENGTH) return 0xFF;
    EXPECT_EQ(got[0].op, c.command);
    return got[0].msg[TATTOP_ERROR];
  }
  void Send(const Bytes& body) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(TAT_AUDIO_REQ, body, PROCESS_MIS, PROCESS_TAT));
    rtktest_RunFor(1'000'000);
  }
  // The first words of the DSP jobs written since the last look; the
  // buffer starts again.
  static Words Jobs() {
    Words heads;
    const u16* p = a_dsp_TxBuffer + DSP_RAMP_SLOT;
    // The low byte of a job's first word is its length in words: 0x4105 is followed by the next
    // job five words on. A length below 3 ends the walk, which also keeps a zero word from holding
    // it in place for ever.
    while (p + 2 < p_dsp_TxBuffPtr && (*p & 0xFF) >= 3) {
      heads.push_back(*p);
      p += *p & 0xFF;
    }
    // Looking uses the jobs up: a second call without new jobs returns an empty list.
    dsp_StartState();
    return heads;
  }
  static bool Has(const Words& w, u16 job) { return std::find(w.begin(), w.end(), job) != w.end(); }
  // Runs one TDMA frame of factory-test mode.
  static Words Frame() {
    // Jobs left from a command are thrown away first, so the result holds this frame's jobs alone.
    Jobs();
    tat1_06Idle();
    return Jobs();
  }
  // Both halves count: the side-tone routine drops its copy one frame before it uninstalls itself.
  static bool Idle() { return p_tataudio_AudioLoop == din0_5NullProcedure && p_tataudio_AudioLoopMessage == nullptr; }

  std::vector<Rec> got;
  std::vector<BitReq> bits;
};

constexpr u16 kStartLoop = 0x4105, kStopLoop = 0x4104, kTimeSlot = 0x0108;
constexpr BitReq kBitOn{TATAUDIO_PM_REGISTER, TATAUDIO_PM_LOOP_BIT, 1}, kBitOff{TATAUDIO_PM_REGISTER,
                                                                                 TATAUDIO_PM_LOOP_BIT, 0};
// Compared as a whole mask, so one direction switched on alone does not pass for the codec being
// on.
constexpr u16 kCodecOn = BAI_IMG_DOWNLINK | BAI_IMG_UPLINK;

TEST_F(TatAudio, TimeSlotPairTakesTheNibblesInTheirOrder) {
  // The high nibbles 3, 0, F and 1 must not show in the results. For the second pair, 0x1C shifted
  // by four and cut to a byte is 0xC0, and the 5 of 0xF5 makes it 0xC5.
  const u8 s[] = {0x31, 0x02, 0xF5, 0x1C};
  EXPECT_EQ(tataudio_FirstTimeSlot(s), 0x21);   // slot 0's low nibble, slot 1 above it
  EXPECT_EQ(tataudio_SecondTimeSlot(s), 0xC5);  // slot 3 above, slot 2's low nibble
}

TEST_F(TatAudio, LoopOnSetsTheChipBitAndStartsTheLoopOnTheSecondFrame) {
  struct Case {
    u16 sub;
    u8 iom2;
  };
  for (Case c : {Case{TATAUDIO_LOOP_ON, 0}, Case{TATAUDIO_LOOP_ON_SIDE_TONE, 1}}) {
    SCOPED_TRACE(c.sub);
    // The loop routine ends with v_tataudio_step at 1, while the next case expects the time slots
    // on its first frame, so the state starts again for each case.
    tatmain_Reset();
    bits.clear();
    v_dsp_audio_ctrl.RX_mute = 0;
    v_bai_AudioManage_state = 0;
    Cmd k;
    k.sub = c.sub;
    EXPECT_EQ(Ask(k), TAT_ERR_NONE);
    EXPECT_EQ(bits, std::vector<BitReq>{kBitOn});
    EXPECT_EQ(v_IOM2Mode, c.iom2);
    EXPECT_EQ(v_dsp_audio_ctrl.RX_mute, c.iom2);  // only the side-tone path mutes
    // No frame has run yet, so the routine is still waiting with its copy.
    EXPECT_EQ(p_tataudio_AudioLoop, tate2_01AudioFrameFunctionForAudioLoop);
    // The resource flag covers the handling of the command only; it is free again while the frame
    // routine still has work to do.
    EXPECT_EQ(s_tataudio_ressources, 0u);
    Jobs();

    Words w = Frame();
    EXPECT_TRUE(Has(w, kTimeSlot));
    EXPECT_FALSE(Has(w, kStartLoop));
    EXPECT_EQ(v_bai_AudioManage_state & kCodecOn, 0);
    w = Frame();
    EXPECT_TRUE(Has(w, kStartLoop));
    EXPECT_EQ(v_bai_AudioManage_state & kCodecOn, kCodecOn);
    EXPECT_TRUE(Idle());
    // The null procedure is back in place, so a third frame writes no job.
    EXPECT_TRUE(Frame().empty());
  }
}

TEST_F(TatAudio, SideToneStartsTheLoopOnTheThirdFrame) {
  Cmd k;
  k.sub = TATAUDIO_SIDE_TONE_ON;
  EXPECT_EQ(Ask(k), TAT_ERR_NONE);
  EXPECT_EQ(bits, std::vector<BitReq>{kBitOn});
  Jobs();
  EXPECT_TRUE(Has(Frame(), kTimeSlot));
  // The second frame only switches the codec on; the start of the loop waits for the third.
  EXPECT_FALSE(Has(Frame(), kStartLoop));
  EXPECT_EQ(p_tataudio_AudioLoopMessage, nullptr);  // released with the codec on
  EXPECT_TRUE(Has(Frame(), kStartLoop));
  EXPECT_TRUE(Idle());
}

TEST_F(TatAudio, LoopOffBeforeTheRoutineEndsLeavesTheLoopOff) {
  for (u16 off : {TATAUDIO_LOOP_OFF, TATAUDIO_LOOP_OFF_MUTE}) {
    SCOPED_TRACE(off);
    tatmain_Reset();
    bits.clear();
    Cmd k;
    ASSERT_EQ(Ask(k), TAT_ERR_NONE);
    Frame();  // the time slots; the loop would start on the next frame
    k.sub = off;
    // Cleared so that the mute seen below comes from the off command. TATAUDIO_LOOP_OFF makes no
    // DSP9_2MutingAudio call of its own, so there the mute comes from the calls in Stop.
    v_dsp_audio_ctrl.RX_mute = 0;
    Jobs();
    EXPECT_EQ(Ask(k), TAT_ERR_NONE);
    EXPECT_TRUE(Has(Jobs(), kStopLoop));
    EXPECT_EQ(v_bai_AudioManage_state & kCodecOn, 0);
    EXPECT_EQ(bits, (std::vector<BitReq>{kBitOn, kBitOff}));
    EXPECT_EQ(v_tataudio_step, 0);
    EXPECT_EQ(v_tataudio_WaitFrame, 1);
    EXPECT_EQ(v_dsp_audio_ctrl.RX_mute, 1);
    EXPECT_TRUE(Idle());
    // Three frames are as many as the longest routine, the side tone's, needs to reach its start
    // job.
    for (int f = 0; f < 3; ++f) EXPECT_FALSE(Has(Frame(), kStartLoop)) << f;
  }
}

TEST_F(TatAudio, ToneTakesTheGeneratorByItsFrequencyAndStops) {
  Cmd k;
  k.sub = TATAUDIO_TONE_ON;
  k.tone_freq = TATAUDIO_COEFFICIENT_TONE;
  k.cos = -1234;
  k.sin = 4321;
  k.freq_vol = 0x2345;
  EXPECT_EQ(Ask(k), TAT_ERR_NONE);
  EXPECT_EQ(s_dsp_tone.cos_omega_1, -1234);
  EXPECT_EQ(s_dsp_tone.sin_omega_1, 4321);
  EXPECT_EQ(s_dsp_tone.ampl_1, 0x2345);
  // A tone asks for no power-chip bit; only the loop and side-tone commands do.
  EXPECT_TRUE(bits.empty());
  EXPECT_EQ(p_tataudio_AudioLoop, tate2_00AudioFrameFunction);

  k.tone_freq = 3;
  k.tone_vol = 2;
  // A second start while the DSP still plays would stop the handset.
  EXPECT_EQ(Ask(k), TAT_ERR_BUSY);
  // The busy check stands before the generator calls, so the playing tone keeps its coefficients.
  EXPECT_EQ(s_dsp_tone.cos_omega_1, -1234);
  EXPECT_EQ(v_dsp_ToneCounter, 1);
  v_dsp_ToneCounter = 0;  // the DSP reported the tone's end
  EXPECT_EQ(Ask(k), TAT_ERR_NONE);
  // Any frequency byte but 255 goes to DSP8_10TATGenerateTone, here as index 3 into the tone
  // table.
  EXPECT_EQ(s_dsp_tone.cos_omega_1, a_dsp_ToneTable[3].cos_omega);
  EXPECT_EQ(s_dsp_tone.ampl_1, 0x3000);
  Jobs();
  // No frame has run since the first tone, so the step is still 0. The second command's copy has
  // replaced the first one, and the routine starts with the time slots.
  EXPECT_TRUE(Has(Frame(), kTimeSlot));
  Frame();
  EXPECT_EQ(v_bai_AudioManage_state & kCodecOn, kCodecOn);
  EXPECT_TRUE(Idle());

  k.sub = TATAUDIO_TONE_OFF;
  EXPECT_EQ(Ask(k), TAT_ERR_NONE);
  EXPECT_EQ(v_bai_AudioManage_state & kCodecOn, 0);
  EXPECT_TRUE(Idle());
}

TEST_F(TatAudio, UpdateTakesOnlyItsThreeSubCommands) {
  Cmd k;
  k.command = TATAUDIO_UPDATE;
  // The state is not reset between the passes: the update routine itself sets the step back to 0
  // when it ends, which the check at the end of each pass holds it to.
  for (u16 sub : {TATAUDIO_UPDATE_1, TATAUDIO_UPDATE_2, TATAUDIO_UPDATE_3}) {
    k.sub = sub;
    EXPECT_EQ(Ask(k), TAT_ERR_NONE) << sub;
    EXPECT_EQ(p_tataudio_AudioLoop, tate2_08AudioFrameFunctionForAudioLoopUpdate);
    Frame();
    Frame();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(v_tataudio_step, 0);
  }
  // Drops the jobs of the accepted updates, so that the empty list below speaks for the refused
  // commands alone.
  Jobs();
  // The update's own command code and two sub-commands that belong to TATAUDIO_LOOP.
  for (u16 sub : {u16{0x6B38}, u16{0x6B58}, u16{TATAUDIO_LOOP_ON}}) {
    k.sub = sub;
    EXPECT_EQ(Ask(k), TAT_ERR_UNKNOWN) << sub;
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(Jobs().empty());
  }
  k.command = TATAUDIO_LOOP;
  k.sub = 0x6B38;
  EXPECT_EQ(Ask(k), TAT_ERR_UNKNOWN);
  EXPECT_TRUE(bits.empty());
}

TEST_F(TatAudio, HeldFlagAnswersBusyAndShortCommandsAreRefused) {
  s_tataudio_ressources = TAT_RES_AUDIO_LOOP;
  EXPECT_EQ(Ask(Cmd{}), TAT_ERR_BUSY);
  EXPECT_TRUE(bits.empty());
  EXPECT_TRUE(Idle());
  // A refused command must leave the flag alone, since it belongs to whoever set it.
  EXPECT_EQ(s_tataudio_ressources, u32{TAT_RES_AUDIO_LOOP});
  // Freed so that the next command is refused for its length and not as busy.
  s_tataudio_ressources = 0;

  Bytes b = Cmd{}.Body();
  // One byte short of the full 32-byte body.
  b.resize(31);
  got.clear();
  // Send and not Ask: the reply is an indication with another operation code, which Ask would
  // report as a failure.
  Send(b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, TAT_UNKNOWN_EVENT_IND);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(s_tataudio_ressources, 0u);
}

// The engineering pages fill the loop command from the audio parameter
// block (here with values of its own) and draw their texts; TAT takes the
// command they fill.
TEST_F(TatAudio, EngineeringPagesFillTheLoopFromTheAudioBlock) {
  // The block and the status word are globals, so both are put back at the end for the tests that
  // follow.
  const t_bai_AudioParams vl_Saved = s_bai_AudioParams;
  s_bai_AudioParams.s_normal = {0x21, 0x22, 0x45};
  // The third value has bits above the low six: 0x86 must come out as 0x06 on page 6, as 0x45 must
  // come out as 0x05 on page 1.
  s_bai_AudioParams.s_handsfree = {0x31, 0x32, 0x86};
  s_bai_AudioParams.v_bai_SIDEPGA = 0x0C;
  s_bai_AudioParams.a_bai_RXVOL_level_normal[11] = 0x1E;
  s_bai_AudioParams.a_bai_RXVOL_level_loudspk[11] = 0x1D;
  s_bai_AudioParams.v_bai_equaliser_normal = 2;
  s_bai_AudioParams.v_bai_equaliser_loudspk = 3;
  s_bai_AudioParams.a_bai_AS_ASVC_gain_lin_max_normal[0] = 0x1234;
  const u32 vl_Status = s_hee_InitStatus[0];
  // Bits 14 and 15 hold 2, which the pages show as "EEPROM 2".
  s_hee_InitStatus[0] = 2u << 14;
  struct Case {
    u8 page;
    Bytes bai;  // in, out, out mode, boost, TX, RX, VBtune, side, RX volume, equaliser
    u8 amp, shown;
    const char* rows[4];  // rows 0, 2, 4, 6
  };
  const Case k_Cases[] = {
      {1, {0, 3, 1, 1, 0x21, 0x22, 0x05, 0x0C, 0x1E, 2}, 1, 0,
       {"AUDIO EEP", "21  22  05  0c", "1e  02  1234", ""}},
      {2, {1, 4, 1, 1, 0x21, 0x22, 7, 0, 0x20, 0}, 1, 0, {"AUDIO TEST", "EEPROM 2", "CAR KIT", ""}},
      {3, {0, 3, 1, 1, 8, 8, 3, 4, 0x20, 2}, 1, 0x10, {"LocalEffect", "08  08  03", "04  20", ""}},
      {4, {0, 3, 1, 0, 0, 0x10, 7, 0, 0x20, 0}, 1, 0, {"TONE", "GENERATION", "EEPROM 2", "00 00"}},
      {5, {0, 4, 1, 0, 0, 0x10, 7, 0, 0x20, 0}, 1, 0, {"EXTERNAL TONE", "GENERATION", "EEPROM 2", "00 00"}},
      {6, {1, 3, 1, 1, 0x31, 0x32, 0x06, 0x0C, 0x1D, 3}, 0, 0, {"HandsFree", "31  32  06", "0c  1d", ""}},
  };
  auto Trim = [](u8 row) {
    std::string r = tatlcd_Row(row);
    // For a row of blanks find_last_not_of returns npos; adding 1 wraps to 0, and the result is
    // the empty string.
    return r.substr(0, r.find_last_not_of(' ') + 1);
  };
  for (const Case& c : k_Cases) {
    // No page writes row 7, so the text can go only if the screen is cleared.
    tatlcd_Write(0, 7, "old");
    alignas(t_MsgHeader) u8 m[TATAUDIO_COMMAND_LENGTH];
    // With 0xEE in every byte, a field the page fails to write shows up in the checks below.
    std::fill(m, m + sizeof m, 0xEE);
    ASSERT_TRUE(tatA7_01DisplayAudioLoopScreen(1, reinterpret_cast<t_MsgHeader*>(m), c.page, 1)) << int(c.page);
    const Bytes b(m + TATTOP_COMMAND, m + TATAUDIO_COMMAND_LENGTH);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0x6B, 0x00, 0x6B, 0x08})) << int(c.page);
    // The copy starts at TATTOP_COMMAND, so index 4 here is TATAUDIO_BAI_PARAM, offset 12 of the
    // message.
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 14), c.bai) << int(c.page);
    EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 24), Bytes(8, 0)) << int(c.page);  // tone
    EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 28), Bytes(4, 2)) << int(c.page);  // time slots
    EXPECT_EQ(b[28], c.amp) << int(c.page);
    EXPECT_EQ(b[29], c.shown) << int(c.page);
    for (u8 r = 0; r < 4; ++r) EXPECT_EQ(Trim(u8(2 * r)), c.rows[r]) << int(c.page) << " row " << 2 * r;
    EXPECT_EQ(Trim(7), "") << "the screen is cleared first";
    got.clear();
    // No frame runs between the pages, so each command replaces the copy that the one before it
    // left waiting.
    Send(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg[TATTOP_ERROR], 0) << int(c.page);
  }
  // The off command; steps and pages that build nothing leave the message.
  alignas(t_MsgHeader) u8 m[TATAUDIO_COMMAND_LENGTH];
  std::fill(m, m + sizeof m, 0xEE);
  // Page 6 is given on purpose: with mode 0 it has no effect, and the codec bytes below carry 0x21
  // and 0x22 of the normal block, not the hands-free values.
  ASSERT_TRUE(tatA7_01DisplayAudioLoopScreen(0, reinterpret_cast<t_MsgHeader*>(m), 6, 3));
  const Bytes b(m + TATTOP_COMMAND, m + TATAUDIO_COMMAND_LENGTH);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 14), (Bytes{0x6B, 0x00, 0x6B, 0x10, 0, 0, 1, 1, 0x21, 0x22, 7, 0, 0x20, 0}));
  EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 28), Bytes(12, 0));
  EXPECT_EQ(b[28], 1);
  // In turn: mode 0 with step 0, a step other than 1, a page above the last and a page below the
  // first.
  for (auto [mode, page, step] : {std::tuple{0, 1, 0}, {1, 1, 2}, {1, 7, 1}, {1, 0, 1}}) {
    std::fill(m, m + sizeof m, 0xEE);
    EXPECT_FALSE(tatA7_01DisplayAudioLoopScreen(u8(mode), reinterpret_cast<t_MsgHeader*>(m), u8(page), u8(step)));
    EXPECT_EQ(Bytes(m, m + sizeof m), Bytes(sizeof m, 0xEE)) << mode << page << step;
  }
  s_bai_AudioParams = vl_Saved;
  s_hee_InitStatus[0] = vl_Status;
}

}  // namespace
