// Card profiles as the runner and the harness read them from files: the
// text is parsed, and a profile that loads makes a card that is powered,
// answers to reset and has every file selected and read.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hostsim.h"

namespace {

using namespace hostsim;

// The terminal's side of the contacts, at the card's speed and spacing.
struct Terminal {
  SimCard& card;
  Convention conv;
  u64 last = 1000;

  std::vector<u8> ReadAll() {
    std::vector<u8> out;
    SimChar c;
    u64 at = 0;
    while (out.size() < 1024 && card.Transmitting(c, at)) {
      u8 v = 0;
      FromLine(c, conv, v);
      last = at;
      card.Sampled(false);
      out.push_back(v);
    }
    return out;
  }

  void Send(const std::vector<u8>& bytes) {
    for (u8 b : bytes) {
      last += 16ull * card.EtuCycles();
      card.Receive(ToLine(b, conv), last, card.EtuCycles());
    }
  }

  // A command; when the card asks for the data, they follow.
  void Command(const std::vector<u8>& header, const std::vector<u8>& data = {}) {
    Send(header);
    const std::vector<u8> got = ReadAll();
    if (!data.empty() && !got.empty() && (got.back() == header[1] || got.back() == (header[1] ^ 0xFF))) {
      Send(data);
      ReadAll();
    }
  }
};

void Exercise(const SimProfile& profile) {
  SimCard card(profile);
  Terminal t{card, profile.convention};
  card.PowerOn(kClassB);
  card.ReleaseReset(t.last);
  t.ReadAll();
  const u8 cla = 0xA0;
  t.Command({cla, 0x20, 0x00, 0x01, 0x08}, {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF});
  for (const SimFile& f : profile.files) {
    // The path from the MF down to the file.
    std::vector<u16> path;
    for (int i = static_cast<int>(&f - profile.files.data()); i >= 0 && path.size() < 8;
         i = profile.files[static_cast<size_t>(i)].parent) {
      path.insert(path.begin(), profile.files[static_cast<size_t>(i)].id);
    }
    for (u16 id : path) t.Command({cla, 0xA4, 0, 0, 2}, {static_cast<u8>(id >> 8), static_cast<u8>(id)});
    t.Command({cla, 0xC0, 0, 0, 0x0F});
    if (f.type != kTypeEF) continue;
    if (f.structure == kTransparent) {
      t.Command({cla, 0xB0, 0, 0, static_cast<u8>(f.size < 255 ? f.size : 255)});
    } else {
      t.Command({cla, 0xB2, 1, 4, f.recordLength});
    }
  }
  card.PowerOff();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SimProfile profile;
  ProfileError err;
  if (!ParseProfile(text, profile, err)) {
    // The error names a line of the text, or the text as a whole.
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (err.line > lines || err.text.empty()) __builtin_trap();
    return 0;
  }
  Exercise(profile);
  return 0;
}
