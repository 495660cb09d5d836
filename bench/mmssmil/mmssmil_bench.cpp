// SMIL presentations: open a 20-slide message (a picture and a text per
// slide, SMIL first; the body in stored parts of 5000 octets) and build its
// presentation tree; and the SMIL text of that tree written alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "smiltest.h"

namespace {

alignas(16) u8 g_Area[2 << 20];

// The message's buffers belong to the vectors of a Stored and not to the engine's memory manager,
// so the free function must do nothing. The same message can then be opened again in the next
// iteration.
void Keep(void*) {}

// A stored message outside the engine heap that a session close leaves.
struct Stored {
  // Each member points into the one before: parts into body, ptrs into parts, msg into ptrs.
  // Growing an earlier one after a later one is filled would leave dangling pointers.
  std::vector<u8> body;
  std::vector<MM_S_MESSAGE_PART_DATA> parts;
  std::vector<MM_S_MESSAGE_PART_DATA*> ptrs;
  MM_S_MESSAGE msg{};
};

// Builds the message at the first call and returns the same static object afterwards; a body that
// is not empty marks it as built.
Stored& Message20() {
  static Stored s;
  if (!s.body.empty()) return s;
  std::string smil =
      "<smil><head><layout><root-layout width=\"176\" height=\"144\"/><region id=\"Image\" top=\"0\" left=\"0\" "
      "width=\"176\" height=\"100\" fit=\"meet\"/><region id=\"Text\" top=\"100\" left=\"0\" width=\"176\" "
      "height=\"44\"/></layout></head><body>";
  std::vector<smiltest::Obj> objs;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    smil += "<par dur=\"5000ms\"><img src=\"p" + n + ".jpg\" region=\"Image\"/><text src=\"t" + n +
            ".txt\" region=\"Text\"><param name=\"textsize\" value=\"large\"/></text></par>";
    // A picture of 10,000 octets is larger than a stored part, so each one crosses part borders.
    // The names must match the src values written into the SMIL above.
    objs.push_back({"#30", "p" + n + ".jpg", std::string(10000, 'J')});
    objs.push_back({"#3", "t" + n + ".txt", "Slide " + n + ": a line of text for the picture above."});
  }
  smil += "</body></smil>";
  // The SMIL text is complete only after the loop, so it is put in front here. SmilId depends on
  // this place: it takes the first object of the session.
  objs.insert(objs.begin(), {"application/smil", "s.smil", smil});
  s.body = smiltest::Body(objs);
  for (size_t k = 0; k < s.body.size(); k += MM_BODY_PART_BYTES) {
    // The last part holds what is left and may be shorter.
    const size_t len = std::min<size_t>(MM_BODY_PART_BYTES, s.body.size() - k);
    s.parts.push_back({static_cast<u32>(len), 0, s.body.data() + k});
  }
  // Addresses are taken only after all parts are added, since push_back may move the earlier ones.
  for (MM_S_MESSAGE_PART_DATA& p : s.parts) s.ptrs.push_back(&p);
  s.msg.memHdr.freeFunc = Keep;
  s.msg.pBody.numMessageParts = static_cast<MDword>(s.ptrs.size());
  s.msg.pBody.ppMessageParts = s.ptrs.data();
  return s;
}

// The SMIL object's id (ids run on from session to session).
PP_OBJECT_ID SmilId(PP_MESSAGE_HANDLE h) { return pptest::Objects(h).front()->objId; }

// The memory manager must have its area before the presentation layer is initialised. Running this
// per benchmark gives each one a fresh area.
void Start() {
  mmsdevtest::Reset();
  MMS_MemMgr_Initialise(g_Area, sizeof g_Area);
  PP_Initialize();
}

void BM_OpenAndTree20(benchmark::State& state) {
  Stored& m = Message20();
  Start();
  for (auto _ : state) {
    PP_MESSAGE_HANDLE h = 0;
    if (Mime_OpenParserSession(&m.msg, &h) != V3_ENoError) {
      state.SkipWithError("parse");
      return;
    }
    PP_S_MESSAGE_TREE* t = nullptr;
    // The tree is looked at only if the call succeeded, because || stops at the first true
    // condition. The count must equal the 20 par elements written by Message20.
    if (PP_GetMessageDoc(h, SmilId(h), &t) != V3_ENoError || t->messageDoc.pSmilDoc->numOfSlides != 20) {
      state.SkipWithError("tree");
      return;
    }
    // The tree is released while its session is still open, then the session is closed; both
    // happen inside the timed loop.
    FreeMsgTree(t);
    Mime_CloseParseSession(h);
  }
  PP_UnInitialize();
}
BENCHMARK(BM_OpenAndTree20)->Unit(benchmark::kMicrosecond);

void BM_SmilParse20(benchmark::State& state) {
  Stored& m = Message20();
  Start();
  PP_MESSAGE_HANDLE h = 0;
  // The session is opened once outside the loop, so the time covers fetching the SMIL object and
  // parsing it, without the MIME parse that BM_OpenAndTree20 includes.
  Mime_OpenParserSession(&m.msg, &h);
  for (auto _ : state) {
    PP_S_OBJECT_DATA* d = nullptr;
    PP_S_MESSAGE_TREE* t = nullptr;
    Mime_GetObjectByID(h, SmilId(h), &d);
    if (Parser_ParseDoc(d, h, &t) != V3_ENoError) {
      state.SkipWithError("smil");
      return;
    }
    FreeMsgTree(t);
  }
  Mime_CloseParseSession(h);
  PP_UnInitialize();
}
BENCHMARK(BM_SmilParse20)->Unit(benchmark::kMicrosecond);

void BM_SmilPack20(benchmark::State& state) {
  Stored& m = Message20();
  Start();
  PP_MESSAGE_HANDLE h = 0;
  Mime_OpenParserSession(&m.msg, &h);
  PP_S_MESSAGE_TREE* t = nullptr;
  // One tree serves all iterations, so building it is not timed; it is freed after the loop,
  // before its parser session closes.
  PP_GetMessageDoc(h, SmilId(h), &t);
  for (auto _ : state) {
    PP_MESSAGE_HANDLE pk = 0;
    // Each iteration packs into a new session, whose opening and closing are part of the measured
    // time.
    Mime_OpenPackSession(&pk);
    PP_S_OBJECT_DATA* d = nullptr;
    if (Smil_Pack(t, pk, &d) != V3_ENoError) {
      state.SkipWithError("pack");
      return;
    }
    // The packed text is handed back to the caller, who frees it here, before the pack session is
    // closed.
    FreeObjectData(d);
    Mime_ClosePackSession(pk);
  }
  FreeMsgTree(t);
  Mime_CloseParseSession(h);
  PP_UnInitialize();
}
BENCHMARK(BM_SmilPack20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
