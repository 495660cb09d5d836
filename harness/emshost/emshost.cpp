/*
 * Answers the device hooks of the EMS layer from one global record: a test sets the answers
 * beforehand and reads afterwards what the layer asked for. Memory operations are only queued when
 * started; Settle runs them in order and hands each completion to the client as an event. Timer
 * expiries reach the client the same way through AdvanceMs. Drawing hooks write client coordinates
 * into a 128 x 128 screen with one byte per pixel, which can be read back as text or PNG. Reset
 * belongs at the start of a test, as it drops the client and the queue and sets the zero of the
 * device time.
 */
#include "emshost.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include <png.h>

#include "emsdevice.h"
#include "emsnav.h"
#include "hostcpu.h"

namespace emshost {
namespace {

Record g_Rec;
Client g_Client;
alignas(16) MByte g_Heap[HEAP_SIZE];
alignas(16) MByte g_Store[STORE_SIZE];

enum class Op { Read, Persist, Erase };
// The memory is borrowed, not copied: a persist writes what stands at base when Settle runs, not
// when it was started.
struct Pending {
  Op op;
  MByte* base;
  u32 size;
};
std::deque<Pending> g_Pending;
// An erase request carries no size, so it covers as many bytes as the last accepted persist.
u32 g_LastSize = STORE_SIZE;
u64 g_Zero;  // virtual time of the last Reset: TIME_BASE

// Succeeds only if the file holds exactly `size` bytes; the extra fgetc catches a longer one. On
// failure base may already be partly overwritten.
bool ReadFile(MByte* base, u32 size) {
  if (g_Rec.storeFile.empty()) return false;
  FILE* f = std::fopen(g_Rec.storeFile.c_str(), "rb");
  if (f == nullptr) return false;
  size_t n = std::fread(base, 1, size, f);
  bool more = std::fgetc(f) != EOF;
  std::fclose(f);
  return n == size && !more;
}

bool WriteFile(const MByte* base, u32 size) {
  // Without a store file the write counts as done, so tests need no file on disk.
  if (g_Rec.storeFile.empty()) return true;
  // Written beside the old copy and renamed over it, so a failed write leaves the old copy whole.
  std::string tmp = g_Rec.storeFile + ".new";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(base, 1, size, f) == size;
  // fclose stands first so that the file is closed even after a short write, and an error on the
  // last flush counts too.
  ok = std::fclose(f) == 0 && ok;
  return ok && std::rename(tmp.c_str(), g_Rec.storeFile.c_str()) == 0;
}

ESTATUS Hand(u32 id, u32 type, u32 param) {
  // Recorded before the client runs, so the log keeps the order even when the client causes
  // further events.
  g_Rec.events.push_back({id, type, param});
  return g_Client ? g_Client(id, type, param) : ENoError;
}

}  // namespace

void Reset() {
  g_Rec = Record{};
  g_Client = nullptr;
  g_Pending.clear();
  // The virtual clock is not turned back; taking its present value as zero makes DeviceGetTime
  // start at TIME_BASE again.
  g_Zero = hostcpu_Now();
  std::memset(g_Heap, 0, sizeof g_Heap);
  std::memset(g_Store, 0, sizeof g_Store);
}
Record& Rec() { return g_Rec; }
MByte* HeapArea() { return g_Heap; }
MByte* StoreArea() { return g_Store; }
void SetClient(Client client) { g_Client = std::move(client); }

int Settle() {
  int done = 0;
  // The queue is tested afresh each time, so operations that the client starts while handling a
  // completion are run in this same call.
  while (!g_Pending.empty()) {
    Pending p = g_Pending.front();
    g_Pending.pop_front();
    hostcpu_IdleUntil(hostcpu_Now() + 1000000);
    // The flag fails one operation only, and that one does no I/O: the store file and the memory
    // stay as they were.
    bool ok = !g_Rec.failNext;
    g_Rec.failNext = false;
    if (ok) {
      switch (p.op) {
        case Op::Read:
          ok = ReadFile(p.base, p.size);
          break;
        case Op::Persist:
          ok = WriteFile(p.base, p.size);
          break;
        case Op::Erase: {
          std::vector<MByte> erased(g_LastSize, 0xFF);
          ok = WriteFile(erased.data(), g_LastSize);
          break;
        }
      }
    }
    Hand(ok ? EBNX_OpCompleteSuccess : EBNX_OpCompleteFail, 0, 0);
    done++;
  }
  return done;
}

// Widened before the multiplication, as 5 seconds are already 5000000000 ns, more than 32 bits
// hold.
void AdvanceSeconds(u32 seconds) { hostcpu_IdleUntil(hostcpu_Now() + (u64)seconds * 1000000000ull); }

ESTATUS StartLayer() {
  if (!MemMgr_Initialise(g_Heap, HEAP_SIZE)) return ECriticalError;
  ESTATUS r = FS_Initialise(g_Store, STORE_SIZE, 0);
  // The start must leave a read pending. A plain ENoError would mean that no read was begun, so it
  // is turned into an error.
  if (r != EAsyncPending) return r == ENoError ? ECriticalError : r;
  Settle();
  // The last event recorded tells how the read ended, so this must directly follow Settle.
  bool read = !g_Rec.events.empty() && g_Rec.events.back().id == EBNX_OpCompleteSuccess;
  // FS_ReadFlash is tried only on memory that was really read; if either step fails the layer
  // starts with a blanked store.
  if (!read || FS_ReadFlash() != ENoError) FS_Blank();
  r = FS_Purge();
  if (r != ENoError) return r;
  IniSettings_Initialise();
  PISettings_Initialise();
  return ENoError;
}

ESTATUS StoreBytes(MByte type, u16 ref, const std::vector<MByte>& data, MByte seq, MByte total, MByte kind,
                   MByte mailbox) {
  std::vector<MByte> copy(data);
  FileInfo f{};
  f.Type = type;
  f.Kind = kind;
  f.Reference = ref;
  f.Sequence = seq;
  f.Total = total;
  f.Size = static_cast<u32>(copy.size());
  // The copy lives until this function returns, so the pointer is good only during the
  // FS_StoreFile call.
  f.pData = copy.data();
  f.Mailbox = mailbox;
  return FS_StoreFile(&f);
}

}  // namespace emshost

using emshost::g_Pending;
using emshost::g_Rec;

u32 DeviceReadMemoryAsync(void* base, u32 size) {
  // Counted before the refusal, so the counter gives the attempts, not the reads queued. A refusal
  // is used up by one call and answers 1; 0 means queued, with the completion to come from Settle.
  g_Rec.reads++;
  if (g_Rec.refuseRead) {
    g_Rec.refuseRead = false;
    return 1;
  }
  g_Pending.push_back({emshost::Op::Read, static_cast<MByte*>(base), size});
  return 0;
}

u32 DevicePersistMemoryAsync(const void* base, u32 size) {
  g_Rec.persists++;
  if (g_Rec.refusePersist) {
    g_Rec.refusePersist = false;
    return 1;
  }
  // Set only once the persist is accepted; a refused one leaves the erase size alone.
  emshost::g_LastSize = size;
  g_Pending.push_back({emshost::Op::Persist, static_cast<MByte*>(const_cast<void*>(base)), size});
  return 0;
}

u32 DeviceEraseMemoryAsync() {
  g_Rec.erases++;
  if (g_Rec.refuseErase) {
    g_Rec.refuseErase = false;
    return 1;
  }
  g_Pending.push_back({emshost::Op::Erase, nullptr, 0});
  return 0;
}

// Whole seconds, rounded down: 2.9 s after Reset gives TIME_BASE + 2.
u32 DeviceGetTime() { return emshost::TIME_BASE + (u32)((hostcpu_Now() - emshost::g_Zero) / 1000000000ull); }

// The three below are weak: a test that links the whole handset gets its device layer's.
[[gnu::weak]] u16 DeviceGetNextMsgRef16(MUint* is16Bit) {
  enum : u32 { SEED = 0x5A };
  if (is16Bit != nullptr) *is16Bit = g_Rec.ref16 ? 1 : 0;
  // One counter serves both widths. The first reference is 0x5A, or 0x125A with 16 bits; the 8-bit
  // one wraps to 0 at the 167th call.
  const u32 ref = SEED + g_Rec.nextRef++;
  return (u16)(g_Rec.ref16 ? 0x1200 + ref : ref % 256);
}

namespace {
// Predefined sounds: a short iMelody each, one polyphonic, one in notes.
const MByte kMelody[] = "BEGIN:IMELODY\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n";
const MByte kPoly[] = {0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6};
// Predefined animations: 4 frames of 8 x 8, one bit.
const MByte kAnim[32] = {0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18, 0x00, 0x18, 0x3C, 0x7E,
                         0x7E, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x18, 0x3C, 0x3C, 0x18, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00};
}  // namespace

[[gnu::weak]] MBool DeviceGetPredefinedObject(OBJECTTYPE type, MByte index, MEDIADATA* media) {
  if (type == OBJ_SOUND) {
    // Lowering g_Rec.sounds makes the higher indexes answer "no such object".
    if (index >= g_Rec.sounds) return 0;
    if (index == 8) {
      media->sound = {EMelodyPoly, sizeof kPoly, kPoly};
    } else {
      // Index 9 gets the same bytes as the iMelody sounds under another format. The length leaves
      // out the string's closing zero.
      media->sound = {index == 9 ? EMelodyNoteFormat : EMelodyiMelody, sizeof kMelody - 1, kMelody};
    }
    return 1;
  }
  if (type == OBJ_ANIM && index < g_Rec.anims) {
    media->anim = {4, 1, 8, 8, (u16)(200 + 100 * (index % 3)), kAnim};
    return 1;
  }
  return 0;
}

[[gnu::weak]] void DeviceReleasePredefinedObject(OBJECTTYPE, MEDIADATA*) { g_Rec.released++; }

// Weak: a test that links the whole handset gets its device layer's.
[[gnu::weak]] EDataCodingScheme DeviceGetDataCodingScheme() { return g_Rec.dcs; }

// 150 paragraphs still pass; 151 is the first count that answers true.
[[gnu::weak]] MBool DeviceLimitParagraphs(MUint paraCount) { return paraCount > 150; }

ESTATUS DevicePostMessage(u32 eventId, u32 eventType, u32 param) { return emshost::Hand(eventId, eventType, param); }

// The client entry's display hooks, weak: a test that links the whole
// handset gets its device layer's.
[[gnu::weak]] void DeviceGetClientRect(MRect* rect) {
  // The mode's area is copied into g_Rec.client, which At clips against. A changed editMode
  // therefore affects drawing only after the layer has asked for the rectangle again.
  if (g_Rec.editMode >= 0 && g_Rec.editMode < 3) std::copy_n(g_Rec.clientByMode[g_Rec.editMode], 4, g_Rec.client);
  const auto& c = g_Rec.client;
  *rect = MRect{{c[0], c[1]}, {c[2], c[3]}};
}

namespace {
// Client coordinates to the screen, clipped to the client area.
MByte* At(int x, int y) {
  // Right and bottom edges belong to the area. With the area {0, 39, 123, 110}, client point (5,
  // 2) is screen (5, 41), index 5253, while y = 72 lands on row 111 and gives null. Callers must
  // test for null.
  const auto& c = g_Rec.client;
  x += c[0];
  y += c[1];
  if (x < c[0] || x > c[2] || y < c[1] || y > c[3] || x >= 128 || y >= 128) return nullptr;
  return &g_Rec.screen[(size_t)y * 128 + (size_t)x];
}
// A negative value inverts each pixel, any other is stored as it is. Parts of the region outside
// the client area are skipped.
void Fill(const MRegion* g, int value) {
  for (int y = g->pTopLeft.uY; y < g->pTopLeft.uY + g->uHeight; y++)
    for (int x = g->pTopLeft.uX; x < g->pTopLeft.uX + g->uWidth; x++)
      if (MByte* p = At(x, y)) *p = value < 0 ? (MByte)!*p : (MByte)value;
}
}  // namespace

// A point outside the client area reads as 0, the same as a clear pixel.
MByte emshost::Pixel(int x, int y) {
  const MByte* p = At(x, y);
  return p != nullptr ? *p : 0;
}
void emshost::SetPixel(int x, int y, MByte value) {
  if (MByte* p = At(x, y)) *p = value;
}
// Each row ends in a line feed, so 8 x 2 pixels give 18 characters.
std::string emshost::Rows(int x0, int y0, int w, int h) {
  std::string s;
  for (int y = y0; y < y0 + h; y++) {
    for (int x = x0; x < x0 + w; x++) s += Pixel(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

bool emshost::WritePng(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // Either pointer may still be null here; the file is closed on this way out as well.
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  // Created before setjmp, so that a jump back from libpng does not skip its destructor.
  std::vector<MByte> row(128);
  bool ok = false;
  // libpng reports an error by jumping back here with a nonzero value; the block is then skipped,
  // ok stays false and the cleanup below still runs.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, 128, 128, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < 128; y++) {
      for (int x = 0; x < 128; x++) row[(size_t)x] = g_Rec.screen[(size_t)y * 128 + (size_t)x] ? 0 : 255;
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

void emshost::AdvanceMs(u32 ms) {
  const u64 end = hostcpu_Now() + (u64)ms * 1000000ull;
  // timerDue is read anew on each round, as the client may stop or restart the timer in its
  // handler. A periodic timer of 100 ms advanced by 250 fires at 100 and 200 and is next due at
  // 300.
  while (g_Rec.timerDue != 0 && g_Rec.timerDue <= end) {
    // The clock stands at the expiry itself while the client handles the event. The next expiry is
    // set before the event is handed over, so a timer created or killed by the client is not
    // overwritten.
    hostcpu_IdleUntil(g_Rec.timerDue);
    // A one-shot timer stops before the event, a periodic one goes on.
    g_Rec.timerDue = g_Rec.timerPeriodic ? g_Rec.timerDue + (u64)std::max<u32>(g_Rec.timerPeriod, 1) * 1000000ull : 0;
    g_Rec.timerFired++;
    // 25 is the handle that DeviceCreateTimer returns.
    Hand(EBNX_TimerComplete, 0, 25);
  }
  hostcpu_IdleUntil(end);
}

[[gnu::weak]] void DeviceClearOffscreenBuffer() {
  g_Rec.clears++;
  const auto& c = g_Rec.client;
  // The edges are inclusive, hence the + 1: the default area gives 112 rows of 128 pixels. The
  // region starts at 0, 0 because Fill takes client coordinates; the screen outside the area is
  // kept.
  const MRegion all{{0, 0}, (u16)(c[3] - c[1] + 1), (u16)(c[2] - c[0] + 1)};
  Fill(&all, 0);
}
[[gnu::weak]] void DeviceClearRegion(const MRegion* region, MByte style) { Fill(region, style == 1 ? 1 : 0); }
[[gnu::weak]] void DeviceInvertRegion(const MRegion* region) { Fill(region, -1); }
[[gnu::weak]] void DeviceTextMeasure(const UCS2* text, MUint n, u16 font, MUint* width, MUint* height) {
  g_Rec.measures++;
  // Widths simply add up: one Latin letter and one character from U+4E00 on measure 6 + 16 = 22.
  MUint w = 0;
  for (MUint k = 0; k < n; k++) w += text[k] >= 0x4E00 && text[k] <= 0x9FAF ? emshost::TEXT_CJK_WIDTH : emshost::TEXT_WIDTH;
  *width = w;
  *height = 8 + (font & 12);
}
[[gnu::weak]] void DeviceDrawText(const MPoint* point, const UCS2* text, MUint n, u16 font) {
  g_Rec.texts.push_back({point->uX, point->uY, font, std::u16string(reinterpret_cast<const char16_t*>(text), n)});
}
[[gnu::weak]] void DeviceDrawLine(const MPoint* a, const MPoint* b) {
  g_Rec.lines.push_back({a->uX, a->uY, b->uX, b->uY});
  // One point per step along the longer direction, both ends included. From (0, 0) to (4, 2) the
  // rows are 0, 0, 1, 1, 2. Equal ends give n = 0, which must not divide, and draw a single point.
  const int n = std::max(std::abs(b->uX - a->uX), std::abs(b->uY - a->uY));
  for (int k = 0; k <= n; k++) {
    const int x = a->uX + (n == 0 ? 0 : (b->uX - a->uX) * k / n), y = a->uY + (n == 0 ? 0 : (b->uY - a->uY) * k / n);
    if (MByte* p = At(x, y)) *p = 1;
  }
}
[[gnu::weak]] void DeviceDrawRawBits(const MPoint* point, const MBitStruct* bits) {
  if (bits->uBitsPerPixel != 1 || bits->pBytes == nullptr) return;
  const MUint w = bits->uSize.uWidth, h = bits->uSize.uHeight;
  for (MUint y = 0; y < h; y++)
    for (MUint x = 0; x < w; x++) {
      // Bits run on from row to row without padding, highest bit first. At a width of 10, pixel
      // (3, 1) is bit 13: byte 1, shifted right by 2. Clear bits are written too, so the picture
      // covers what was below it.
      const MUint bit = y * w + x;
      if (MByte* p = At(point->uX + (int)x, point->uY + (int)y)) *p = (bits->pBytes[bit >> 3] >> (7 - (bit & 7))) & 1;
    }
}
[[gnu::weak]] void DeviceDrawGUIComponent(MByte type, const void*) { g_Rec.components.push_back(type); }
[[gnu::weak]] MByte DeviceGetMaxBitsPerPixel() { return (MByte)g_Rec.maxBits; }
[[gnu::weak]] bool DeviceIsBreakChar(const UCS2* c) { return *c == 10 || *c == 13 || *c == 32 || *c == 45; }
[[gnu::weak]] u32 DeviceCreateTimer(u32 period, MBool periodic) {
  g_Rec.timerPeriod = period;
  g_Rec.timerCreated++;
  g_Rec.timerPeriodic = periodic != 0;
  // There is one timer only: a new one replaces the expiry of the one before. A period of 0 counts
  // as 1 ms, here and in AdvanceMs, where the loop would otherwise never get past it.
  g_Rec.timerDue = hostcpu_Now() + (u64)std::max<u32>(period, 1) * 1000000ull;
  return 25;
}
[[gnu::weak]] void DeviceKillTimer(u32) {
  g_Rec.timerKilled++;
  g_Rec.timerDue = 0;
}
[[gnu::weak]] s8 DeviceEmsKeyTone(MBool keyValid) {
  g_Rec.tones.push_back(keyValid);
  return 0;
}
void DeviceFocusChange(MBool focus) { g_Rec.focus.push_back(focus); }
[[gnu::weak]] u8 DevicePlayMelody(MELODY_FORMAT format, const MByte*, u32) {
  g_Rec.melodies.push_back(format);
  return 1;
}
[[gnu::weak]] void DeviceCancelMelody() { g_Rec.melodies.push_back(-1); }
[[gnu::weak]] MByte DeviceGetCursorWidth() { return 1; }
[[gnu::weak]] void DeviceDrawFocusLine(const MPoint* a, const MPoint* b) {
  // Draws the outline of the rectangle with a as top left and b as bottom right corner: first the
  // two horizontal edges, then the two vertical ones.
  for (int x = a->uX; x <= b->uX; x++)
    for (int y : {(int)a->uY, (int)b->uY})
      if (MByte* p = At(x, y)) *p = 1;
  for (int y = a->uY; y <= b->uY; y++)
    for (int x : {(int)a->uX, (int)b->uX})
      if (MByte* p = At(x, y)) *p = 1;
}
MBool DeviceSubmitSmsTpdu(const MByte* buffer, u32 length) {
  // A refused TPDU is not recorded.
  if (g_Rec.refuseSubmit) return 0;
  g_Rec.submitted.emplace_back(buffer, buffer + length);
  return 1;
}
void DeviceUpdateLogo(const MBitStruct* b) {
  // Only the pointer to the bits is kept, so a test may read them only while the caller's buffer
  // lives.
  g_Rec.logos.push_back({b->uSize.uHeight, b->uSize.uWidth, b->uBitsPerPixel, b->pBytes});
}
MBool DeviceUpdateRingToneMelody(MELODY_FORMAT format, const MByte* data, u32 length) {
  if (g_Rec.refuseRingTone) return 0;
  g_Rec.ringTones.emplace_back(format, std::vector<MByte>(data, data + length));
  return 1;
}
u32 DevicePhoneBook(u32 op, UCS2* name, MByte* number, u32) {
  auto& book = g_Rec.phoneBook;
  // Works on a copy of the position, which is stored back only when an entry is found. On the last
  // of two entries, op 1 reaches 2, answers 5 and leaves the position at 1. An empty book answers
  // 5 to every op.
  size_t at = g_Rec.phoneAt;
  if (op == 1) at++;
  if (op == 2) {
    if (at == 0) return 5;
    at--;
  }
  if (op > 2 || at >= book.size()) return 5;
  g_Rec.phoneAt = at;
  const auto& [n, d] = book[at];
  // Long names and numbers are cut to leave room for the closing zero.
  const size_t nc = std::min<size_t>(n.size(), ADDRESS_NAME_CHARS - 1);
  for (size_t k = 0; k < nc; k++) name[k] = n[k];
  name[nc] = 0;
  const size_t dc = std::min<size_t>(d.size(), ADDRESS_NUMBER_BYTES - 1);
  std::memcpy(number, d.data(), dc);
  number[dc] = 0;
  return 0;
}
[[gnu::weak]] void DeviceRefreshScreen() { g_Rec.refreshes++; }
[[gnu::weak]] const UCS2* DeviceGetEndOfMessageText() {
  return g_Rec.endText.empty() ? nullptr : reinterpret_cast<const UCS2*>(g_Rec.endText.c_str());
}
// The host's keypad and soft keys: no key timer, no multi-tap letters, no
// soft keys drawn, the notices recorded; weak, so that a test may answer its
// own.
[[gnu::weak]] u32 DeviceGetKeyTimerInterval() { return 0; }
[[gnu::weak]] UCS2 DeviceGetNextChar(UCS2, u32) { return 0; }
[[gnu::weak]] void DeviceDrawSoftKey(const SoftkeyAttr*) {}
[[gnu::weak]] void DeviceSetSoftKeyState(const SoftkeyAttr*, MBool) {}
[[gnu::weak]] void DeviceNotify(const void* record) { g_Rec.notified.push_back(record); }
// The host's clipboard.
u32 DeviceQueryClipboard() { return (u32)g_Rec.clipboard.size() * 2u; }
u32 DeviceCopyFromClipboard(UCS2* out, u32 n) {
  // n counts bytes: 7 bytes take 3 characters. No closing zero is added.
  const u32 chars = std::min<u32>(n / 2u, (u32)g_Rec.clipboard.size());
  for (u32 k = 0; k < chars; k++) out[k] = g_Rec.clipboard[k];
  return 0;
}
u32 DeviceCopyToClipboard(const UCS2* text, u32 n) {
  g_Rec.clipboardCopies++;
  // A null text empties the clipboard, whatever n says.
  g_Rec.clipboard.assign(reinterpret_cast<const char16_t*>(text), text == nullptr ? 0 : n / 2u);
  return 0;
}
[[gnu::weak]] void DeviceDrawScrollbarUpdate(MByte event) { g_Rec.scrollbar.push_back(event); }
[[gnu::weak]] void DeviceConvertToGSM7(UCS2* text, MUint n) {
  for (MUint k = 0; k < n; k++) {
    // Zeros stay as they are; other characters are replaced in place by their index in GSMLookup,
    // the first match winning, or by 32, the space, when there is none. Index 0x1B is passed over
    // because in the GSM alphabet it is the escape to the extension table, not a character.
    if (text[k] == 0) continue;
    UCS2 code = 32;
    for (UCS2 g = 0; g < 128; g++)
      if (GSMLookup[g] == text[k] && g != 0x1B) {
        code = g;
        break;
      }
    text[k] = code;
  }
}
