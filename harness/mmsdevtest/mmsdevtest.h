// Test device layer of the messaging engine (test support, not firmware):
// the engine lock, the announcement of queued events to a pump that runs
// them in the place of the MMS process (77) or the MMS network process (86),
// an assertion hook that records and returns, recording memory hooks, and
// the engine's heap area. The MMS application's device layer replaces it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "mmsdevice.h"
#include "mmstypes.h"

namespace mmsdevtest {

enum : u8 { PROCESS_MMS_ID = 77, PROCESS_MMSNET_ID = 86 };
enum : u32 { HEAP_AREA_SIZE = 532480, SYNC_OBJECT = 63 };

struct Announced {
  RTOS_EVENT_ID slot;
  u8 process;  // where the pump runs it
};
struct Block {
  void* block;
  MDword size;
};

// A failure on demand: the call after `after` more succeed answers status
// (-1: none).
struct Fault {
  int after = -1;
  V3_ESTATUS status = V3_EFSWriteError;
};

// Where store files live when neither a host directory nor memory: whole
// files by folder and file id (a test supplies it, e.g. over the flash file
// system).
struct FileBackend {
  bool (*load)(u8 location, FS_FILE_ID id, std::vector<u8>* out);
  bool (*save)(u8 location, FS_FILE_ID id, const u8* data, MDword size);
  bool (*exists)(u8 location, FS_FILE_ID id, MDword* size);
  bool (*remove)(u8 location, FS_FILE_ID id);
  bool (*move)(FS_FILE_ID id, u8 from, u8 to);
};

struct Drawn {
  V3_MPoint at;
  V3_M_MMS_BitStruct bits;
};

// A file of the object manager: its id, type and name in the media
// directory.
struct MediaObject {
  u32 id;
  u16 type;
  std::string file;
  u8 drm = 0;
};

struct Record {
  std::vector<Drawn> drawn;  // DeviceDrawMMSBitStruct
  std::vector<Announced> announced;  // not yet run by the pump
  std::vector<Announced> ran;        // run by the pump, in order
  int asserts = 0;                   // DeviceDebugAssert with a false condition
  std::string assertFile;
  int assertLine = 0;
  std::vector<Block> leaked;  // DeviceMemoryBlock
  std::function<void()> onLeak;  // run inside DeviceMemoryBlock
  int reentered = 0;
  int syncObjects = 0;  // DeviceCreateSyncObject calls
  int lockDepth = 0;
  int maxLockDepth = 0;
  int lockOwner = -1;  // process (running) that holds the lock, -1 none
  int contended = 0;   // a take by another process while the lock is held
  int badLeaves = 0;   // a leave without the lock, or by another process
  bool useDeviceMemForCodecs = false;
  int deviceMallocs = 0;
  int deviceFrees = 0;
  bool keepLog = true;
  std::vector<std::string> log;  // SimLog_AddEntry messages, when kept
  u8 running = 0;                // process of the event the pump runs, 0 outside
  // Store files: a host directory, or memory when empty.
  std::string storeDir;
  const FileBackend* files = nullptr;  // takes the place of both when set
  Fault failOpen, failRead, failWrite, failClose, failDelete, failMove;
  Fault shortRead;  // the read delivers half of what was asked
  int fileOpens = 0;
  u64 bytesWritten = 0;
  int masterFileInits = 0;
  std::vector<u32> notified;  // DeviceNotifyMessageChange
  // Screen and media.
  V3_MRect clientRect{{0, 21}, {127, 110}};
  bool scrollBar = false;  // DeviceEnableScroll narrows the client area by 4
  int scrollEnables = 0;
  V3_ESTATUS scrollStatus = V3_ENoError;  // answer of Device{En,Dis}ableScroll
  int renderStops = 0;                    // DeviceImageStopRendering
  // Drawing of the MMS display, as called (not drawn into pixels).
  struct Text {
    V3_MPoint at;
    std::u16string text;
    u8 style;
    COLOR colour;
  };
  std::vector<Text> texts;                 // DeviceMMSDrawText
  std::vector<V3_MRegion> clears;          // DeviceMMSClearRegion
  int bufferClears = 0;                    // DeviceMMSClearOffscreenBuffer
  int screenUpdates = 0;                   // DeviceUpdateScreen
  std::vector<V3_MRect> regionUpdates;     // DeviceUpdateScreenRegion
  std::vector<EV_S_TITLE_INFO> titles;     // DeviceSetTitle
  std::vector<EV_S_SCROLL_INFO> scrolls;   // DeviceSetScroll
  int imageRenders = 0;                    // DeviceImageRender calls
  u8 defaultFit = 2;  // hidden
  std::string mediaDir;            // the object manager's files
  std::vector<MediaObject> media;  // what it holds
  int mediaReads = 0;              // OM_RetrieveObject calls that read a file
  int mediaAttribs = 0;            // OM_GetAttrib calls answered
  // SMIL presentations.
  bool layoutInPixels = true;  // DeviceConfigLayoutInPixels
  std::vector<COLOR> backgrounds;  // DeviceSetBackgroundColour
  // Extractable items.
  u16 maxPvxUrlLength = 100;  // DeviceConfigMaxPvxUrlLength
  // Text measuring: widths add up character by character.
  std::function<MUint(UCS2 c, u8 style)> charWidth = [](UCS2, u8) -> MUint { return 6; };
  MUint lineHeight = 12;
  int textMeasures = 0;
  std::vector<V3_MRegion> highlights;  // DeviceHighlightRegion
  struct Focus {
    bool slide;  // a slide's items given
    u8 object;
    u16 index;
  };
  std::vector<Focus> focus;  // DeviceMMSFocusChange
  // Placeholder bitmaps (DeviceGetResource) 2, 3, 4: 16, 20, 24 pixels
  // square; a cleared entry is missing.
  bool placeholder[5] = {false, false, true, true, true};
  // Composing: the display, timers on a virtual clock, the clipboard and
  // the multi-tap sequences.
  int displayRequests = 0, displayReleases = 0;
  V3_ESTATUS displayStatus = V3_ENoError;  // answer of DeviceMMSRequestDisplay
  struct Timer {
    MDword id, due, period;  // period 0: one shot
    EVT_HANDLE handle;
  };
  std::vector<Timer> timers;  // running
  MDword clockMs = 0;
  MDword nextTimerId = 1;
  int timerLimit = 8;  // running at once
  MDword keyInterval = 1000;
  std::vector<MDword> firedTimers;  // expiries queued by AdvanceClock
  std::u16string clipboard;
  V3_ESTATUS clipboardStatus = V3_ENoError;
  MDword maxChars = 5120;
  bool alternateLayout = false;
  u8 highlightKinds = 0;
  u8 lastKey = 255;
  size_t keyStep = 0;
  // Slide playback: a melody ends melodyMs after it starts on the virtual
  // clock with melodyEnd (0 played, 2 not playable); a cancel ends it at
  // once (1). Each picture render that starts decoding adds decodeMs to the
  // system tick, as if decoding took that long.
  struct Melody {
    u8 id;
    u16 type;
    MDword size, start, due;
    EVT_HANDLE handle;
    MESSAGE_PARAM end;  // what its termination says
  };
  std::vector<Melody> melodies;  // playing
  std::vector<Melody> played;    // every melody started, in order
  std::vector<u8> melodyCancels;
  MDword melodyMs = 3000;
  MESSAGE_PARAM melodyEnd = 0;
  bool stopMelody = false, stopAnimation = false;  // DeviceStopMelody, DeviceStopAnimation
  MDword decodeMs = 0;
  MDword tickExtraMs = 0;
  struct Video {
    u16 type;
    u8 mode;
    V3_MRegion at;
  };
  std::vector<Video> videos;  // DeviceVideoRender
  int videoReleases = 0;      // DeviceVideoDeallocateAsync
  u8 nextMelodyId = 1;
  // Pixels: with `paint` set the drawing calls paint a 128 x 128 RGB565
  // off-screen buffer (white when clear) that DeviceUpdateScreen, or a
  // region update, copies to the screen. Text is drawn glyph by glyph:
  // `glyph` paints one at (x, y) and answers its width (null: a box of
  // charWidth less one by lineHeight less two for anything but a space).
  // The title bar (rows 0 to 20) shows "slide/slides"; the scroll bar is
  // 4 pixels at the right of the client area.
  bool paint = false;
  std::vector<u16> offscreen = std::vector<u16>(128 * 128, 0xFFFF);
  std::vector<u16> screen = std::vector<u16>(128 * 128, 0xFFFF);
  std::function<MUint(UCS2 c, u8 style, u16 colour, std::vector<u16>* buffer, int x, int y)> glyph;
};


// Forgets everything recorded.
void Reset();
Record& Rec();

enum : int { SCREEN_W = 128, SCREEN_H = 128 };
enum : u16 { WHITE = 0xFFFF, BLACK = 0x0000, SCROLL_THUMB = 0x001F };
// The colour of placeholder bitmap 2 (red), 3 (blue) or 4 (green).
u16 PlaceholderColour(u16 vp_Id);
// A pixel of the screen (what DeviceUpdateScreen last showed).
inline u16 ScreenPixel(int x, int y) { return Rec().screen[static_cast<size_t>(y * SCREEN_W + x)]; }
// Writes the screen as an 8-bit RGB PNG; false on an I/O error.
bool WriteScreenPng(const std::string& vp_Path);
// Text in the project's 12-pixel font (bold and italic styles its bold and
// italic cuts): measuring and painting (links mmsdevfont).
void UseProjectFont();

// The heap area, cleared.
u8* ClearedHeapArea();
// Clears the area and starts the engine on it.
V3_ESTATUS StartEngine();
// Runs announced events in announcement order until none is left or
// vp_Max have run; answers how many ran (DAL_ProcessRTOSMessage true).
int Pump(int vp_Max = 1 << 30);

// Moves the virtual clock on; due timers post their expiry (not run).
void AdvanceClock(MDword vp_Ms);
// The multi-tap characters of a key ('0' to '9', '*', '#').
const char16_t* KeyChars(u8 vp_Key);

// Store files (folder 1 to 7, file id). ForgetFiles closes every open file
// and empties the memory store (a host directory is left as it is).
void ForgetFiles();
bool FileExists(u8 location, FS_FILE_ID id);
std::vector<u8> FileBytes(u8 location, FS_FILE_ID id);
void PutFile(u8 location, FS_FILE_ID id, const std::vector<u8>& bytes);
void DropFile(u8 location, FS_FILE_ID id);
size_t OpenFiles();

// A UCS-2 text (zero-terminated; null reads as empty) as UTF-8.
inline std::string Utf8(const UCS2* t) {
  std::string s;
  for (; t != nullptr && *t != 0; ++t) {
    const UCS2 u = *t;
    if (u < 0x80) {
      s += static_cast<char>(u);
    } else if (u < 0x800) {
      s += static_cast<char>(0xC0 | u >> 6);
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | u >> 12);
      s += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return s;
}

// ---- MM1 transport and MMS settings ------------------------------------------
// The transport records every post and get; the test (or Serve) pulls a
// post's PDU through Q7_MmsRequestPostData and answers through
// Q7_MmsHandleMsgStart, Data and End.

struct NetRequest {
  bool post = false;
  MDword handle = 0;
  std::string url;
  std::string contentType;
  MDword pduSize = 0;
  std::vector<u8> pdu;  // pulled so far
  bool cancelled = false;
  bool served = false;
  V3_ESTATUS status = V3_ENoError;  // the answer given by Answer
  std::vector<u8> response;         // and its body
};
// What Serve answers each request with.
struct NetReply {
  MInt32 room = 1024;  // buffer offered to the PDU supply
  V3_ESTATUS start = V3_ENoError;
  std::vector<u8> body;
  size_t piece = 1000;  // response body pieces
};
struct NetSettings {
  u8 version = 0x10;
  E_TRANSACTION_ID_RULE idRule = EIncrement;
  M_TRISTATE_OPTION hideOrigin = EOptOff;
  bool reportsAllowed = true;
  u8 priority = 129;
  bool deliverReport = false;
  bool readReply = false;
  MM_S_TIME_STAMP expiry{};
  MM_S_TIME_STAMP deliverTime{};
  std::string server = "http://mmsc.test/mms";  // empty: none configured
  V3_ESTATUS serverStatus = V3_ENoError;         // answer of MMS_DeviceConfigDefaultServer
  MM_S_TIME_STAMP now{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
  MDword systemTick = 32823000;
  V3_ESTATUS postStatus = V3_ENoError;  // a refused request answers this
  V3_ESTATUS getStatus = V3_ENoError;
  MDword maxReceived = 100352;
};
// The data connection: every activation and release is recorded
// ("Activate 5", "Deactivate 5"); a refused call answers `refuse`, else the
// answer is posted at once with `outcome` or, with `hold`, kept until
// Bearer().Finish.
struct NetBearer {
  V3_ESTATUS refuseActivate = V3_ENoError;
  V3_ESTATUS refuseDeactivate = V3_ENoError;
  MESSAGE_PARAM outcome = 0;
  bool hold = false;
  std::vector<std::string> calls;
  std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>> held;
  // Posts the oldest held answer; false when none is held.
  bool Finish();
};
struct Net {
  NetSettings set;
  NetReply reply;
  NetBearer bearer;
  u8 decision = 2;  // DeviceCheckMmsRetrievalCondition: deferred
  MDword freeSpace = 8u << 20;
  V3_ESTATUS freeSpaceStatus = V3_ENoError;
  std::vector<NetRequest> requests;
  std::vector<MDword> cancels;        // DeviceCancelRequest
  std::vector<std::string> device;    // "BeginRetrieval 5", "EndAck 5 0", ...
  std::vector<std::pair<u8, u8>> postErrors;  // DevicePostError
  MDword nextHandle = 0x100;
  // "address:port" of an HTTP server on loopback: Serve forwards each
  // request there (POST with the pulled PDU, GET of the URL's path) and
  // answers with what it sent back (200 → 0, 404 → V3_EWAPMessageNotFound,
  // anything else V3_EWAPServerError). Empty: Serve answers with `reply`.
  std::string peer;
};
Net& Network();
NetRequest* Request(MDword handle);
// Pulls a post's PDU in buffers of `room` octets until the supply gives 0.
std::vector<u8> PullPdu(MDword handle, MInt32 room);
// Answers a request: start, the body in pieces, end with status 0 (nothing
// after a refused start).
void Answer(MDword handle, V3_ESTATUS start, const std::vector<u8>& body, size_t piece);
// Every request and the answer Answer gave it as HTTP messages, in the
// hex form text2pcap reads (one packet each, host port 40000 to 80).
std::string Capture();
// Serves every request not served yet with Network().reply; how many.
int Serve();
// Pumps and serves until nothing is left to do.
void RunAll();

}  // namespace mmsdevtest
