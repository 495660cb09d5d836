// Melodies from files over a mounted volume "app": the MMI's sound files,
// the media box's iMelodies, and the data of the synthesiser's requests by
// melody id. The MMS media process, the iMelody conversion and the trace
// are spies; the synthesiser's requests are seen by the kernel's send hook.
#include <cstring>
#include <string>
#include <vector>

#include "gfltest.h"
#include "hfda.h"
#include "hmel0int.h"
#include "look.h"
#include "mmsmedia.h"
#include "rtkmsg.h"
#include "rtkproc.h"
#include "rtktestcore.h"
#include "sms.h"
#include "st.h"
#include "tfsapp.h"

struct SmafCall {
  u8 v_Sender;
  std::string a_Data;
  u8 v_Midi;
};
std::vector<SmafCall> g_Smaf;
void mmsmedia3_PlaySmafMelody(u8 vp_Sender, const u8* pp_Data, u32 vp_Size, u8 vp_Midi) {
  g_Smaf.push_back({vp_Sender, std::string(reinterpret_cast<const char*>(pp_Data), vp_Size), vp_Midi});
}
std::vector<std::string> g_Imelody;
void BnxMel_conv_kreMel(const u8* pp_Text, u32 vp_Length) {
  g_Imelody.emplace_back(reinterpret_cast<const char*>(pp_Text), vp_Length);
}
std::vector<std::string> g_Traces;
void tra1_2TraceApplOutput(u8, u8, u8, u8* pp_Text, s16 vp_Length, void*) {
  g_Traces.emplace_back(reinterpret_cast<const char*>(pp_Text), strnlen(reinterpret_cast<const char*>(pp_Text), vp_Length));
}

namespace {

enum : u8 { TASK_AUDIO = 5 };

// A slot file of the media box: the 56-byte record, then the melody.
std::string SlotFile(const std::string& vp_Melody) { return std::string(sizeof(kreMelody_t), '\x01') + vp_Melody; }

class MelFile : public GflTest {
 protected:
  void SetUp() override {
    GflTest::SetUp();
    TFFS_100TFFSInitBaseDir();
    v_MbxMsgCountingEnabled = 1;
    ASSERT_EQ(RtkInitMailBox(TASK_AUDIO), RTK_OK);
    rtktest_RouteProcesses();
    p_RtkProcessTracePoint2 = Sent;
    g_Requests.clear();
    g_Smaf.clear();
    g_Imelody.clear();
    g_Traces.clear();
  }
  static bool Traced(const std::string& vp_Text) {
    for (const std::string& t : g_Traces)
      if (t == vp_Text) return true;
    return false;
  }
  // The synthesiser's requests sent since the last call, as the kernel's
  // send hook sees them.
  static std::vector<t_hm_MultiPolyMelodyReq> Requests() { return std::move(g_Requests); }
  static void Sent(t_MsgHeader* pp_Message) {
    if (pp_Message->v_OperationType == MOBI_MEL_MULTIPOLY_MELODY_REQ)
      g_Requests.push_back(*reinterpret_cast<const t_hm_MultiPolyMelodyReq*>(pp_Message));
  }
  static inline std::vector<t_hm_MultiPolyMelodyReq> g_Requests;
  static std::string Path(const char* vp_Name) { return std::string("/app/mms/mmssound/") + vp_Name; }
};

TEST_F(MelFile, SoundFilesAreReadAndOnlyMidiIsHandedToTheMediaProcess) {
  ASSERT_TRUE(Put(Path("tune.mid").c_str(), "MThd-tune"));
  ASSERT_TRUE(Put(Path("song.midi").c_str(), "MThd-song"));
  ASSERT_TRUE(Put(Path("clip.wav").c_str(), "RIFF-clip"));
  Play_MMSSound("tune.mid");
  EXPECT_TRUE(Traced("Play_MMSSound() fileName=[tune.mid]"));
  EXPECT_TRUE(Traced("  melodyFullPath=[/app/mms/mmssound/tune.mid]"));
  Play_MMSSound("clip.wav");  // read, not played
  Play_MMSSound("song.midi");
  ASSERT_EQ(g_Smaf.size(), 2u);
  EXPECT_EQ(g_Smaf[0].v_Sender, PROCESS_MMI);
  EXPECT_EQ(g_Smaf[0].a_Data, "MThd-tune");
  EXPECT_EQ(g_Smaf[0].v_Midi, 1);
  EXPECT_EQ(g_Smaf[1].a_Data, "MThd-song");
}

// Names of another kind are ignored; a name that is not one plain name of
// the sound folder is refused before any file is opened; a missing file is
// traced with the file layer's result.
TEST_F(MelFile, OtherNamesAreIgnoredRefusedOrTraced) {
  ASSERT_TRUE(Put("/app/mms/secret.mid", "MThd-secret"));
  ASSERT_TRUE(Put(Path("notes.txt").c_str(), "text"));
  struct {
    const char* v_Name;
    const char* v_Trace;  // null: nothing traced at all
  } const cases[] = {
      {"notes.txt", nullptr},
      {"../secret.mid", "Play_MMSSound() Open File(../secret.mid) error code = 15\n"},
      {"sub/x.mid", "Play_MMSSound() Open File(sub/x.mid) error code = 15\n"},
      {"missing.mid", "Play_MMSSound() Open File(/app/mms/mmssound/missing.mid) error code = 21\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v_Name);
    g_Traces.clear();
    Play_MMSSound(c.v_Name);
    if (c.v_Trace == nullptr) {
      EXPECT_TRUE(g_Traces.empty());
    } else {
      EXPECT_TRUE(Traced(c.v_Trace)) << (g_Traces.empty() ? "" : g_Traces.back());
    }
  }
  EXPECT_TRUE(g_Smaf.empty());
}

TEST_F(MelFile, UserImelodyIsConvertedWithoutItsRecord) {
  const std::string text = "BEGIN:IMELODY\r\nBEAT:120\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n";
  ASSERT_TRUE(Put(TFS3FsFiles[FM_FN_USER_MELODY_START + 4], SlotFile(text)));
  ASSERT_TRUE(Put(TFS3FsFiles[FM_FN_USER_MELODY_START + 5], SlotFile("")));  // the record only
  UserMelodyList[2].flash_index = 4;
  UserMelodyList[3].flash_index = 7;  // no file
  UserMelodyList[6].flash_index = 5;
  Play_Imelody(2);
  ASSERT_EQ(g_Imelody, std::vector<std::string>{text});
  for (const u8 index : {0, 3, 6, 10, 255}) Play_Imelody(index);
  EXPECT_EQ(g_Imelody.size(), 1u);
  EXPECT_TRUE(Traced("Open File(/app/wap/sounds/Melody08.mmf) error code = 21\n"));
}

// The synthesiser's start carries the data of its id: a media-box slot
// file, the ring file named for the active line, the data given; none for
// the tables a synthesiser would hold.
TEST_F(MelFile, SynthesiserStartsCarryTheDataOfTheirId) {
  ASSERT_TRUE(Put(TFS3FsFiles[FM_FN_USER_MELODY_START + 1], SlotFile("MMMD-slot1")));
  ASSERT_TRUE(Put(Path("ring2.mid").c_str(), "MThd-ring2"));
  u8* pl_Ring = hfd2_30ReadBlockNameInRamImage(0x0F01);
  u8* pl_Line = hfd2_30ReadBlockNameInRamImage(0x0F05);
  ASSERT_NE(pl_Ring, nullptr);
  ASSERT_NE(pl_Line, nullptr);
  std::memset(pl_Ring + 4, 0, 88);
  std::strcpy(reinterpret_cast<char*>(pl_Ring + 4), "../secret.mid");
  std::strcpy(reinterpret_cast<char*>(pl_Ring + 48), "ring2.mid");
  rtk_PutBe32(pl_Line, 2u << 10);  // line 2 active
  u8 given[] = {1, 2, 3, 4, 5};

  struct {
    u8 v_Id;
    u8* p_Given;
    u8 v_Line;
    std::string v_Data;  // "": no data
    u8 v_PlayMode;
  } const cases[] = {
      {7, nullptr, 2, "MMMD-slot1", 1}, {0, nullptr, 2, "MThd-ring2", 5}, {0, nullptr, 1, "", 1},
      {0, given, 2, "\x01\x02\x03\x04\x05", 1},    {16, nullptr, 2, "", 1}, {111, nullptr, 2, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.v_Id});
    rtk_PutBe32(pl_Line, u32{c.v_Line} << 10);
    hmel1_20SendStartMessageExt(c.v_Id, 3, 5, 0, 0, 1, c.p_Given);
    const std::vector<t_hm_MultiPolyMelodyReq> r = Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].v_Command, 1);  // the synthesiser stopped first
    EXPECT_EQ(r[1].v_Command, 0);
    EXPECT_EQ(r[1].v_MelodyId, c.v_Id);
    EXPECT_EQ(r[1].v_PlayMode, c.v_PlayMode);
    if (c.v_Data.empty()) {
      EXPECT_EQ(r[1].p_MelodyData, nullptr);
    } else {
      ASSERT_NE(r[1].p_MelodyData, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r[1].p_MelodyData), c.v_Data.size()), c.v_Data);
    }
  }
}

// The checked start: during a switch-off only 124; with the indicative
// tones off 127-130 only in a toolkit session running PLAY TONE (0x20);
// the rest as the plain start (125 and 126 never).
TEST_F(MelFile, CheckedStartHonoursSwitchOffAndTheIndicativeTones) {
  struct {
    u8 v_Id;
    bool v_SwitchOff;
    u8 v_Indicative;
    bool v_Session;
    u8 v_Command;
    bool v_Starts;
  } const cases[] = {
      {124, true, 1, false, 0, true},     {123, true, 1, false, 0, false},  {127, true, 1, true, 0x20, false},
      {20, true, 1, false, 0, false},     {20, false, 0, false, 0, true},   {123, false, 0, false, 0, true},
      {131, false, 0, false, 0, true},    {127, false, 0, false, 0, false}, {128, false, 0, false, 0, false},
      {129, false, 0, false, 0, false},   {130, false, 0, false, 0, false}, {127, false, 1, false, 0, true},
      {130, false, 1, false, 0, true},    {127, false, 0, true, 0x20, true}, {130, false, 0, true, 0x20, true},
      {128, false, 0, true, 0x21, false}, {129, false, 0, false, 0x20, false}, {126, false, 1, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << int{c.v_Id} << " off " << c.v_SwitchOff << " indicative "
                                    << int{c.v_Indicative} << " session " << c.v_Session << " command "
                                    << int{c.v_Command});
    gs_look.v_flag = (c.v_SwitchOff ? u32{LOOK_FLAG_SWITCH_OFF} : 0u) | (c.v_Session ? u32{LK_FLAG_STK_SESSION} : 0u);
    gv_indicative_tones = c.v_Indicative;
    gv_TypeofCommand = c.v_Command;
    hmel1_20SendStartMessage_chk(c.v_Id, 3, 5, 2000, 1);
    const std::vector<t_hm_MultiPolyMelodyReq> r = Requests();
    if (!c.v_Starts) {
      EXPECT_TRUE(r.empty());
      continue;
    }
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].v_Command, 0);
    EXPECT_EQ(r[1].v_MelodyId, c.v_Id);
    EXPECT_EQ(r[1].v_Priority, 5);
  }
}

}  // namespace
