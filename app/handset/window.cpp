// The runner's window on SDL2: a software surface drawn whole by the
// runner (the panel scaled nearest-neighbour by hand, so its pixels are
// exactly the frame's), shown only when something in it changed.
#include "window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostlcd.h"

namespace runner {
namespace {

constexpr int kMargin = 12;   // around the panel and the keypad
constexpr int kGap = 6;       // between keys
constexpr int kRows = 9;      // of the keypad
constexpr int kHelpLine = 12; // the help text's line height
constexpr u32 kBody = 0xFF2B2D30, kBezel = 0xFF000000, kKey = 0xFF50545A, kKeyHeld = 0xFF8FA8C8;
constexpr u32 kSendKey = 0xFF3C6E47, kEndKey = 0xFF7A3A3A, kLabel = 0xFFEDEDED, kHelp = 0xFFB8B8B8;
constexpr double kMaxQueuedS = 0.5;  // audio queued beyond it is dropped (a fast clock)

// Takes a 5-6-5 pixel to opaque ARGB. Shift 1 halves the brightness: white 0xFFFF gives 255 in
// each channel with shift 0, and 127 with shift 1.
u32 Rgb(u16 p, int shift) {
  const u32 r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
  // As the PNG writer widens them.
  const u32 r = (r5 << 3 | r5 >> 2) >> shift, g = (g6 << 2 | g6 >> 4) >> shift, b = (b5 << 3 | b5 >> 2) >> shift;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

// The leak checker of the sanitizer builds: the session bus library keeps
// state that this SDL never shuts down.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// Everything between the calls: Open sets the sizes and the canvas, Poll changes what is held or
// hidden, Show compares that with what was last drawn, and Play keeps its place in the sound. The
// canvas has no memory of its own but lies over pixels, so pixels must not be resized or
// reassigned while the canvas exists.
struct Window::State {
  SDL_Window* window = nullptr;
  SDL_AudioDeviceID audio = 0;
  bool audio_failed = false;
  // How many samples of each source's vector have been used, as indexes into the vectors given to
  // Play.
  size_t tone_taken = 0, loop_taken = 0;
  std::vector<s16> mix;
  int scale = 3, width = 0, height = 0, keys_top = 0, key_w = 0, key_h = 0, label_scale = 1;
  std::vector<u32> pixels;  // ARGB, width x height
  SDL_Surface* canvas = nullptr;
  // What is on the canvas.
  std::vector<u16> shown;
  WindowView::Light shown_light = WindowView::kDark;
  // drawn says the canvas has been painted once; dirty says the window needs the whole canvas
  // copied again, even if nothing on it changed.
  bool shown_folder = false, drawn = false, dirty = true, hidden = false;
  int held = -1;           // the key row the mouse holds
  u8 held_button = 0;
  // -2 equals no value of held, which is -1 for none or a row index.
  int shown_held = -2;
  TtyKeyDecoder decoder;

  // Clips at the right and bottom edges; x and y must not be negative.
  void Fill(int x, int y, int w, int h, u32 c) {
    for (int j = y; j < y + h && j < height; ++j)
      for (int i = x; i < x + w && i < width; ++i) pixels[static_cast<size_t>(j) * width + i] = c;
  }
  // Each character takes a cell of 6 by 10 font dots, a dot being sc pixels square. A character
  // outside printable ASCII draws nothing but still moves x on by one cell.
  void Text(int x, int y, const char* t, int sc, u32 c) {
    for (; *t != '\0'; ++t, x += 6 * sc) {
      const unsigned ch = static_cast<unsigned char>(*t);
      if (ch < 0x20 || ch > 0x7E) continue;
      // Ten bytes a glyph, one for each row, with the leftmost dot in bit 7.
      const u8* g = ka_WindowFont[ch - 0x20];
      for (int r = 0; r < 10; ++r)
        for (int b = 0; b < 6; ++b)
          if (g[r] >> (7 - b) & 1) Fill(x + b * sc, y + r * sc, sc, sc, c);
    }
  }
  // Used for both drawing and hit testing, so a key is clicked where it is seen. A key that spans
  // several columns also covers the gaps between them: span 2 is two key widths and one gap.
  void KeyRect(size_t i, int* x, int* y, int* w) const {
    const WindowKeyRow& k = ka_WindowKeys[i];
    *x = kMargin + k.col * (key_w + kGap);
    *y = keys_top + k.row * (key_h + kGap);
    *w = k.span * key_w + (k.span - 1) * kGap;
  }
  // The row index of the key under the point, or -1 in a gap or outside the keypad.
  int KeyAt(int px, int py) const {
    for (size_t i = 0; i < kWindowKeyCount; ++i) {
      int x, y, w;
      KeyRect(i, &x, &y, &w);
      if (px >= x && px < x + w && py >= y && py < y + key_h) return static_cast<int>(i);
    }
    return -1;
  }
  // The help text's lines, broken at spaces to the window's width.
  std::vector<std::string> HelpLines() const {
    std::vector<std::string> lines;
    // Characters in a line at font scale 1. It is derived from width, so width must be set before
    // this is called.
    const size_t per = static_cast<size_t>((width - 2 * kMargin) / 6);
    std::string text = kWindowHelp;
    while (!text.empty()) {
      // Searching from index per lets a line be exactly per characters long when the space comes
      // right after it.
      size_t cut = text.size() <= per ? text.size() : text.rfind(' ', per);
      // A word longer than the line has no usable space and is cut at per; a cut of 0 would remove
      // nothing and the loop would not end.
      if (cut == std::string::npos || cut == 0) cut = per < text.size() ? per : text.size();
      lines.push_back(text.substr(0, cut));
      text.erase(0, cut);
      while (!text.empty() && text[0] == ' ') text.erase(0, 1);
    }
    return lines;
  }
  void DrawPanel(const WindowView& v) {
    const int x0 = kMargin, y0 = kMargin;
    // Any light but full halves the colours; dark is painted in the bezel's black below.
    const int shift = v.light == WindowView::kLit ? 0 : 1;
    for (int y = 0; y < HOSTLCD_H; ++y) {
      for (int x = 0; x < HOSTLCD_W; ++x) {
        // The size test also keeps the index into the frame within its bounds when the frame is
        // short.
        const u32 c = v.light == WindowView::kDark || v.frame == nullptr || v.frame->size() < HOSTLCD_W * HOSTLCD_H
                          ? kBezel
                          : Rgb((*v.frame)[static_cast<size_t>(y) * HOSTLCD_W + x], shift);
        // Each panel pixel becomes a block of scale by scale, written directly without Fill's
        // clipping; it relies on Open having sized pixels for this scale.
        u32* row = &pixels[static_cast<size_t>(y0 + y * scale) * width + x0 + x * scale];
        for (int j = 0; j < scale; ++j, row += width)
          for (int i = 0; i < scale; ++i) row[i] = c;
      }
    }
  }
  void DrawKeys(bool folder_closed) {
    for (size_t i = 0; i < kWindowKeyCount; ++i) {
      const WindowKeyRow& k = ka_WindowKeys[i];
      int x, y, w;
      KeyRect(i, &x, &y, &w);
      // A folder row carries a key value too, so it is excluded before the send colour is chosen.
      u32 c = k.key == harness::Key::kSend && !k.folder ? kSendKey : k.key == harness::Key::kEnd ? kEndKey : kKey;
      if (static_cast<int>(i) == held) c = kKeyHeld;
      Fill(x, y, w, key_h, c);
      std::string label = k.label;
      if (k.folder) label += folder_closed ? ": closed (click opens)" : ": open (click closes)";
      // The folder label grows with its state text, so each label starts at the common size and
      // shrinks until it fits the key less 4 pixels, or reaches 1.
      int sc = label_scale;
      while (sc > 1 && static_cast<int>(label.size()) * 6 * sc > w - 4) --sc;
      const int tw = static_cast<int>(label.size()) * 6 * sc;
      Text(x + (w - tw) / 2, y + (key_h - 10 * sc) / 2, label.c_str(), sc, kLabel);
    }
  }
};

Window::Window() : s_(new State) {}

// The canvas is released before the window and SDL. Freeing it leaves pixels alone, since that
// memory was supplied to SDL and not allocated by it.
Window::~Window() {
  if (s_->audio != 0) SDL_CloseAudioDevice(s_->audio);
  if (s_->canvas != nullptr) SDL_FreeSurface(s_->canvas);
  if (s_->window != nullptr) {
    SDL_DestroyWindow(s_->window);
    SDL_Quit();
  }
}

// Tells whether X11 or Wayland is named in the environment, an empty variable counting as unset;
// whether the display can be opened shows in Open.
bool Window::DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

// Works out the layout first, since the window, the pixels and the help text all depend on it,
// then starts SDL, makes the canvas and paints the parts that do not change. The panel and the
// keys wait for the first Show.
bool Window::Open(int scale, std::string* error) {
  State& s = *s_;
  s.scale = scale;
  s.label_scale = scale >= 3 ? 2 : 1;
  // Three columns and two gaps fill the panel's width. At scale 3 a key is 12 + 18 = 30 pixels
  // high, room for a 20-pixel label of scale 2.
  s.key_w = (HOSTLCD_W * scale - 2 * kGap) / 3;
  s.key_h = 12 + 6 * scale;
  s.width = HOSTLCD_W * scale + 2 * kMargin;
  s.keys_top = kMargin + HOSTLCD_H * scale + 2 * kMargin;
  const int help_top = s.keys_top + kRows * (s.key_h + kGap) + kMargin / 2;
  // HelpLines wraps to s.width, so the height can be known only after the width is set.
  s.height = help_top + static_cast<int>(s.HelpLines().size()) * kHelpLine + kMargin;
  // The handset is the runner's; SDL takes no signals of it (Ctrl-C stays).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The surface is X11's or Wayland's own shared memory: no GL context (SDL
  // would make the window again for one) and nothing for a GPU to do.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The keypad needs no input method and keeps no screen saver off: SDL
  // then leaves the session bus alone.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The last argument 0 keeps a value already in the environment.
  setenv("SDL_IM_MODULE", "none", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = SDL_GetError();
    return false;
  }
  s.window = SDL_CreateWindow("handset", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, s.width, s.height, 0);
  if (s.window == nullptr) {
    *error = SDL_GetError();
    // The destructor quits SDL only when there is a window, so this path has to do it itself.
    SDL_Quit();
    return false;
  }
  // The last assignment to pixels: the canvas made next keeps the address of this buffer.
  s.pixels.assign(static_cast<size_t>(s.width) * s.height, kBody);
  s.canvas = SDL_CreateRGBSurfaceWithFormatFrom(s.pixels.data(), s.width, s.height, 32, s.width * 4,
                                                SDL_PIXELFORMAT_ARGB8888);
  if (s.canvas == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  // A 2-pixel frame around the panel. It and the help text are painted once, as later drawing
  // touches only the panel and the key rectangles.
  s.Fill(kMargin - 2, kMargin - 2, HOSTLCD_W * scale + 4, HOSTLCD_H * scale + 4, kBezel);
  int y = help_top;
  for (const std::string& line : s.HelpLines()) {
    s.Text(kMargin, y, line.c_str(), 1, kHelp);
    y += kHelpLine;
  }
  // Makes SDL send the typed characters as SDL_TEXTINPUT, which Poll decodes.
  SDL_StartTextInput();
  return true;
}

std::vector<WindowEvent> Window::Poll() {
  State& s = *s_;
  std::vector<WindowEvent> out;
  if (s.window == nullptr) return out;
  // Typed text goes through the terminal's decoder, so the letters, the "l" prefix and the escape
  // sequences mean the same in both, and a prefix can wait for the next Poll.
  auto typed = [&](const char* bytes, size_t n) {
    std::vector<TtyKey> keys;
    s.decoder.Feed(reinterpret_cast<const u8*>(bytes), n, &keys);
    for (const TtyKey& k : keys) out.push_back({WindowEvent::kTyped, k.key, k});
  };
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        out.push_back({WindowEvent::kClose});
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) s.hidden = true;
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
          s.hidden = false;
          // The canvas is still right, but the window may have lost its picture, so the next Show
          // copies all of it.
          s.dirty = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN: {
        if (s.held >= 0) break;  // one key at a time: other buttons meanwhile do nothing
        const int k = s.KeyAt(e.button.x, e.button.y);
        if (k < 0) break;
        const WindowKeyRow& row = ka_WindowKeys[k];
        s.held = k;
        // Remembered so that releasing another button does not end the press.
        s.held_button = e.button.button;
        if (row.folder) {
          // Asks for the opposite of the folder state last drawn. The move is complete at the
          // press, so its release below sends nothing.
          TtyKey t{harness::Key::k0, false, 0, true, !s.shown_folder};
          out.push_back({WindowEvent::kTyped, harness::Key::k0, t});
        } else {
          // Down and up are sent apart, so the press lasts as long as the mouse button is held.
          out.push_back({WindowEvent::kDown, row.key});
        }
        break;
      }
      case SDL_MOUSEBUTTONUP:
        if (s.held < 0 || e.button.button != s.held_button) break;
        if (!ka_WindowKeys[s.held].folder) out.push_back({WindowEvent::kUp, ka_WindowKeys[s.held].key});
        s.held = -1;
        break;
      case SDL_TEXTINPUT:
        typed(e.text.text, std::strlen(e.text.text));
        break;
      // Characters arrive as SDL_TEXTINPUT; only keys without text are translated here, so one
      // stroke is not decoded twice.
      case SDL_KEYDOWN: {
        // Keys that give no text, as the terminal sends them.
        const char* seq = nullptr;
        switch (e.key.keysym.sym) {
          case SDLK_UP: seq = "\x1B[A"; break;
          case SDLK_DOWN: seq = "\x1B[B"; break;
          case SDLK_RIGHT: seq = "\x1B[C"; break;
          case SDLK_LEFT: seq = "\x1B[D"; break;
          case SDLK_F1: seq = "\x1BOP"; break;
          case SDLK_F2: seq = "\x1BOQ"; break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER: seq = "\r"; break;
          case SDLK_BACKSPACE: seq = "\x7F"; break;
          default: break;
        }
        // Auto-repeat of these keys is dropped: holding an arrow gives one key.
        if (seq != nullptr && e.key.repeat == 0) typed(seq, std::strlen(seq));
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// Works in two steps: parts that differ from what was last drawn are repainted on the canvas, then
// copied to the window. The state is compared, not assumed changed, so calling this for each frame
// costs little while the picture stands still.
void Window::Show(const WindowView& v) {
  State& s = *s_;
  if (s.window == nullptr) return;
  // The parts redrawn: the panel, the keypad, or (exposed, resized) all.
  SDL_Rect parts[2];
  int n = 0;
  // Taken before drawn is set below, so the first call copies the whole canvas with its frame and
  // help text.
  const bool all = s.dirty || !s.drawn;
  if (!s.drawn || v.light != s.shown_light || (v.frame != nullptr && *v.frame != s.shown)) {
    s.DrawPanel(v);
    s.shown_light = v.light;
    if (v.frame != nullptr) s.shown = *v.frame;
    parts[n++] = {kMargin, kMargin, HOSTLCD_W * s.scale, HOSTLCD_H * s.scale};
  }
  if (!s.drawn || s.held != s.shown_held || v.folder_closed != s.shown_folder) {
    s.shown_folder = v.folder_closed;
    s.DrawKeys(v.folder_closed);
    s.shown_held = s.held;
    parts[n++] = {0, s.keys_top, s.width, kRows * (s.key_h + kGap)};
  }
  s.drawn = true;
  // While the window is hidden the canvas is still kept up to date; being shown again sets dirty,
  // and the next call copies it.
  if ((n == 0 && !all) || s.hidden) return;
  // Fetched on each call, because SDL makes the old surface invalid when the window is resized.
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (surface == nullptr) return;
  if (all) {
    SDL_BlitSurface(s.canvas, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(s.window);
  } else {
    for (int i = 0; i < n; ++i) {
      // The blit writes the clipped rectangle back into its destination argument, so it gets a
      // copy and parts stays intact for the update call.
      SDL_Rect to = parts[i];
      SDL_BlitSurface(s.canvas, &parts[i], surface, &to);
    }
    SDL_UpdateWindowSurfaceRects(s.window, parts, n);
  }
  s.dirty = false;
}

// Both vectors are the whole sound so far, and each call takes what was added since the last one.
// They are mixed into one mono stream and queued at 8 kHz.
void Window::Play(const std::vector<s16>& tone, const std::vector<s16>& loop) {
  State& s = *s_;
  // A vector shorter than the place reached was started again, so reading begins at 0. This also
  // keeps the subtractions below from wrapping.
  if (tone.size() < s.tone_taken) s.tone_taken = 0;
  if (loop.size() < s.loop_taken) s.loop_taken = 0;
  // What is more than the queue keeps is behind: only its end is played.
  constexpr size_t k_Keep = static_cast<size_t>(kMaxQueuedS * 8000);
  // The limit is 0.5 s at 8000 samples, 4000. With 10000 samples and 1000 taken, 9000 are waiting,
  // so the place moves to 6000.
  if (tone.size() - s.tone_taken > k_Keep) s.tone_taken = tone.size() - k_Keep;
  if (loop.size() - s.loop_taken > k_Keep) s.loop_taken = loop.size() - k_Keep;
  const size_t nt = tone.size() - s.tone_taken, nl = loop.size() - s.loop_taken;
  if (nt == 0 && nl == 0) return;
  // The two 8 kHz sources summed, each from where it stood.
  s.mix.assign(nt > nl ? nt : nl, 0);
  for (size_t i = 0; i < nt; ++i) s.mix[i] = tone[s.tone_taken + i];
  for (size_t i = 0; i < nl; ++i) {
    // Added as int and then limited: 30000 + 10000 gives 32767, where a plain s16 would turn
    // negative.
    const int v = s.mix[i] + loop[s.loop_taken + i];
    s.mix[i] = static_cast<s16>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  // Marked as taken even if nothing is played after all, so leading silence does not pile up
  // before the device opens.
  s.tone_taken = tone.size();
  s.loop_taken = loop.size();
  bool sound = false;
  for (s16 v : s.mix) sound = sound || v != 0;
  if (s.audio == 0 && !s.audio_failed) {
    if (!sound) return;  // the device opens at the first sound
    SDL_AudioSpec want{}, have{};
    want.freq = 8000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    // Audio is started apart from the video, so a host without sound still gets its window.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.audio == 0) {
      // One failure is final for this window: it is reported once and the device is not tried
      // again at each call.
      s.audio_failed = true;
      std::printf("window: no sound (%s)\n", SDL_GetError());
      std::fflush(stdout);
      return;
    }
    // SDL opens a device paused; nothing would be heard without this.
    SDL_PauseAudioDevice(s.audio, 0);
  }
  if (s.audio == 0) return;
  // The queue size is in bytes, so the limit is 0.5 * 8000 * 2 = 8000. Beyond it the waiting sound
  // is thrown away and the new samples start at once.
  if (SDL_GetQueuedAudioSize(s.audio) > kMaxQueuedS * 8000 * sizeof(s16)) SDL_ClearQueuedAudio(s.audio);
  SDL_QueueAudio(s.audio, s.mix.data(), static_cast<Uint32>(s.mix.size() * sizeof(s16)));
}

}  // namespace runner
