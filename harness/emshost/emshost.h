// Test host of the SMS application's hooks that the EMS layer's ground calls
// (test support, not firmware): the lent heap and file-store areas, the file
// store's persistent copy in a host file with completions handed to the
// client as events, the time from the virtual clock, and the concatenation
// reference, the character-set setting, the predefined sounds and
// animations. The SMS application supplies the real hooks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "emsui.h"

namespace emshost {

enum : u32 { HEAP_SIZE = 65536, STORE_SIZE = 65536 };
// Seconds at the last Reset (2026-12-15 00:00:00).
enum : u32 { TIME_BASE = 1797292800 };

struct Event {
  u32 id, type, param;
};
// The client entry that events go to (the layer's own once it is built).
typedef std::function<ESTATUS(u32 id, u32 type, u32 param)> Client;

struct Record {
  std::vector<Event> events;  // every event handed to the client, in order
  int reads = 0, persists = 0, erases = 0;
  // The next start of an operation answers "not started".
  bool refuseRead = false, refusePersist = false, refuseErase = false;
  // The next operation completes with EBNX_OpCompleteFail.
  bool failNext = false;
  std::string storeFile;  // persistent copy; none: reads fail, writes vanish
  u32 nextRef = 0;
  bool ref16 = false;  // references of 16 bits
  // The user's character-set setting, and the device's predefined objects:
  // sounds 0-9 (0-7 iMelody, 8 polyphonic, 9 note format), animations 0-14.
  EDataCodingScheme dcs = EAuto;
  int sounds = 10, anims = 15;
  int released = 0;  // predefined objects released after copying
  // The display: the client area (left, top, right, bottom), the screen
  // clears and refreshes, and the scroll-bar updates asked for.
  u16 client[4] = {0, 0, 127, 111};
  // One client area per SMS editing mode (none, view, edit; column 124-127
  // is the host's scroll bar); with editMode 0-2 the layer gets that one.
  int editMode = -1;
  u16 clientByMode[3][4] = {{0, 0, 127, 110}, {0, 39, 123, 110}, {0, 20, 123, 110}};
  int clears = 0, refreshes = 0;
  std::vector<MByte> scrollbar;
  // A 1-bit 128 x 128 screen (1 = text colour), the texts drawn, lines,
  // components, the measures asked and the one UI timer.
  std::vector<MByte> screen = std::vector<MByte>(128 * 128, 0);
  struct Text {
    int x, y;
    u16 font;
    std::u16string text;
  };
  std::vector<Text> texts;
  struct Line {
    int x1, y1, x2, y2;
  };
  std::vector<Line> lines;
  std::vector<MByte> components;
  int measures = 0;
  MUint maxBits = 1;
  u32 timerPeriod = 0, timerCreated = 0, timerKilled = 0;
  // The one UI timer (handle 25) on the virtual clock: its expiry in
  // nanoseconds of the clock (0: stopped), periodic or not, and how often it
  // has fired.
  u64 timerDue = 0;
  bool timerPeriodic = false;
  int timerFired = 0;
  // TPDUs handed to DeviceSubmitSmsTpdu, and its answer.
  std::vector<std::vector<MByte>> submitted;
  bool refuseSubmit = false;
  std::vector<int> tones;  // DeviceEmsKeyTone: 1 valid, 0 not
  std::vector<int> focus;  // DeviceFocusChange
  std::vector<int> melodies;  // formats played; -1 for a cancel
  // The clipboard (bytes as the layer copies them) and the text after a
  // received message.
  std::u16string clipboard;
  int clipboardCopies = 0;
  std::vector<const void*> notified;  // DeviceNotify's control records
  std::u16string endText = u"***END***";
  // Logos saved (height, width, bits per pixel, first data byte) and ring
  // tones saved (format, bytes); refuseRingTone answers false.
  struct Logo {
    u16 height, width;
    MByte bpp;
    const MByte* data;
  };
  std::vector<Logo> logos;
  std::vector<std::pair<int, std::vector<MByte>>> ringTones;
  bool refuseRingTone = false;
  // The phone book (name, number) and the entry DevicePhoneBook stands on.
  std::vector<std::pair<std::u16string, std::string>> phoneBook;
  size_t phoneAt = 0;
};
// Pixel of the screen at client coordinates; a pixel set there (clipped
// to the client area).
MByte Pixel(int x, int y);
void SetPixel(int x, int y, MByte value);
// The whole 128 x 128 screen as a PNG (text colour black on white); false on
// an I/O error.
bool WritePng(const std::string& path);
// The screen's rows from the client area's top as text ('#' set, '.' clear).
std::string Rows(int x0, int y0, int w, int h);
// Moves the virtual clock on by `ms` milliseconds, handing the client
// EBNX_TimerComplete (25) at each expiry of the UI timer on the way.
void AdvanceMs(u32 ms);
// Text measured and drawn in the project's fonts from now on (emshostfont).
void UseProjectFonts();
// Characters: 6 pixels wide (U+4E00 to U+9FAF 16), 8 + (font & 12) high,
// recorded and not drawn; a program that links emshostfont draws them in
// the project's fonts instead.
enum : MUint { TEXT_WIDTH = 6, TEXT_CJK_WIDTH = 16 };

// Forgets everything (store file name included) and clears both areas.
void Reset();
Record& Rec();
MByte* HeapArea();
MByte* StoreArea();
void SetClient(Client client);
// Runs the operations started: each does its I/O and completes, the clock
// moves by a millisecond for each. Returns how many completed.
int Settle();
// Moves the virtual clock on.
void AdvanceSeconds(u32 seconds);
// The layer's start as the client does it: heap, store read (blanked when it
// fails), settings. Returns the first failure.
ESTATUS StartLayer();
// Stores `data` in the file store as the file of that key.
ESTATUS StoreBytes(MByte type, u16 ref, const std::vector<MByte>& data, MByte seq = 1, MByte total = 1,
                   MByte kind = 0, MByte mailbox = 0);

}  // namespace emshost
