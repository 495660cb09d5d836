// The runner's window (--window): the live panel scaled, a drawn keypad
// beneath it whose keys the mouse holds, a help line with the PC keyboard's
// map (the keys of --keys tty), and the handset's sounds on the PC's audio.
//
//   runner::Window w;
//   if (!w.Open(3, &error)) ...                // no display, no SDL: why
//   for (;;) {
//     for (const WindowEvent& e : w.Poll()) ... // mouse holds, typed keys, close
//     w.Show(view);                            // redrawn when anything changed
//     w.Play(tone, loop);                      // new samples of the 8 kHz sources
//   }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "keys.h"
#include "ttykeys.h"

namespace runner {

struct WindowEvent {
  enum Kind { kDown, kUp, kTyped, kClose } kind;
  harness::Key key = harness::Key::k0;  // kDown, kUp: the key the mouse holds or lets go
  TtyKey typed{harness::Key::k0, false};  // kTyped: a typed key or the folder key's move
};

// What the window shows: the visible frame (RGB565, 128 x 128), its light.
struct WindowView {
  const std::vector<u16>* frame;
  enum Light { kLit, kDimmed, kDark } light;
  bool folder_closed;
};

// The keypad's drawn keys: a row of the table each (windowtab.cpp).
struct WindowKeyRow {
  const char* label;
  harness::Key key;
  bool folder;   // the folder's key: closes an open folder, opens a closed one
  u8 row, col, span;  // grid place: row, column 0-2, columns wide
};
extern const WindowKeyRow ka_WindowKeys[];
extern const size_t kWindowKeyCount;
extern const u8 ka_WindowFont[95][10];
extern const char kWindowHelp[];

class Window {
 public:
  Window();
  ~Window();
  // A display is named: DISPLAY or WAYLAND_DISPLAY set.
  static bool DisplayNamed();
  // The window at scale 2-4; false with why.
  bool Open(int scale, std::string* error);
  // The input since the last call; never waits. A mouse button held on a
  // key gives kDown, its release kUp (wherever the pointer is then).
  std::vector<WindowEvent> Poll();
  // Redraws what changed (the panel, its light, a held key, the folder);
  // nothing while minimised.
  void Show(const WindowView& view);
  // The sources' samples past those already taken (a shorter source than
  // last time starts again from its beginning); the audio device opens at
  // the first sample and is left unopened when the machine has none.
  void Play(const std::vector<s16>& tone, const std::vector<s16>& loop);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace runner
