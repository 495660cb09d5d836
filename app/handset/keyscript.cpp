// Key script parser.
#include "keyscript.h"

#include <sstream>

#include "runopts.h"

namespace runner {
namespace {

// A word starting with "#" begins a comment, except a lone "#" after the
// time: the hash key.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    if (w[0] == '#' && !(w == "#" && words.size() == 1)) break;
    words.push_back(w);
  }
  return words;
}

// One line's event, or the reason it is refused.
std::string ParseLine(const std::vector<std::string>& w, u64 previous, KeyEvent* e) {
  const bool relative = w[0][0] == '+';
  u64 t;
  if (!ParseSeconds(relative ? w[0].substr(1) : w[0], &t)) return "'" + w[0] + "' is not a time in seconds";
  if (relative && t > ~0ull - previous) return "time '" + w[0] + "' is too far";
  e->at_ns = relative ? previous + t : t;
  if (e->at_ns < previous) return "time goes back";
  if (w.size() < 2) return "a key or FOLDER is missing";
  if (w[1] == "FOLDER") {
    if (w.size() != 3 || (w[2] != "open" && w[2] != "close")) return "FOLDER takes open or close";
    e->folder = true;
    e->closed = w[2] == "close";
    return "";
  }
  if (!harness::KeyByName(w[1], &e->key)) return "unknown key '" + w[1] + "'";
  u8 code;
  if (!harness::KeyCode(e->key, &code) && !harness::KeyOffKeypad(e->key, &code))
    return "key " + w[1] + " is not on this handset's keypad";
  if (w.size() == 2) return "";
  if (w[2] == "long" && w.size() == 3) {
    e->hold_ns = harness::kKeyLongNs;
    return "";
  }
  if (w[2] == "hold" && w.size() == 4) {
    if (!ParseSeconds(w[3], &e->hold_ns) || e->hold_ns == 0) return "'" + w[3] + "' is not a hold time in seconds";
    return "";
  }
  return "after the key only long or hold SECONDS";
}

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<KeyEvent>* events, std::string* error) {
  std::vector<KeyEvent> out;
  std::vector<bool> kept_hold;  // long or hold written
  std::istringstream in(text);
  u64 previous = 0;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    KeyEvent e;
    const std::string why = ParseLine(w, previous, &e);
    if (!why.empty()) {
      *error = "line " + std::to_string(n) + ": " + why;
      return false;
    }
    previous = e.at_ns;
    out.push_back(e);
    kept_hold.push_back(w.size() > 2);
  }
  // A plain press ends before the next event (half the gap at most): a
  // script of quick keys gives no presses the writer did not overlap.
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    const u64 gap = out[i + 1].at_ns - out[i].at_ns;
    if (!out[i].folder && !kept_hold[i] && gap >= 2 && out[i].hold_ns >= gap) out[i].hold_ns = gap / 2;
  }
  *events = std::move(out);
  return true;
}

}  // namespace runner
