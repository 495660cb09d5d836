// The toolkit card: the default card of phase 2+ with the proactive SIM
// and menu selection services and a scripted toolkit application.
#include "hostsim.h"

namespace hostsim {

namespace {

// Builds a toolkit card from the default one. The text gives one proactive command for the start
// and lists of commands for the menu items, tied by number: the 03 after on-menu is item 03 of the
// menu command. ToolkitProfile passes this text with the raised phase to DefaultProfileWith, then
// switches on two services in the result. In each command the byte after D0 counts what follows,
// as in the last one, where 0B covers 5 + 4 + 2 bytes, so editing a text means changing its own
// length and this one.
const char kToolkitApplication[] = R"(# Toolkit application: its menu at start, each item's commands on selection.
# SET UP MENU "Toolkit": 1 Texts, 2 Lists and tones, 3 Call 1002, 4 Services
# (SEND SMS, REFRESH, SEND USSD, SEND SS, LAUNCH BROWSER)
proactive D0 43 81 03 01 25 00 82 02 81 82 85 07 54 6F 6F 6C 6B 69 74 8F 06 01 54 65 78 74 73 8F 10 02 4C 69 73 74 73 20 61 6E 64 20 74 6F 6E 65 73 8F 0A 03 43 61 6C 6C 20 31 30 30 32 8F 09 04 53 65 72 76 69 63 65 73
# 1: DISPLAY TEXT, high priority, until the user clears it
on-menu 01 D0 1E 81 03 02 21 81 82 02 81 02 8D 13 04 54 6F 6F 6C 6B 69 74 20 63 61 72 64 20 72 65 61 64 79
# 1: GET INKEY yes/no
on-menu 01 D0 15 81 03 03 22 04 82 02 81 02 8D 0A 04 43 6F 6E 74 69 6E 75 65 3F
# 1: GET INPUT digits, 4 to 8
on-menu 01 D0 19 81 03 04 23 00 82 02 81 02 8D 0A 04 45 6E 74 65 72 20 50 49 4E 91 02 04 08
# 1: GET INPUT in UCS2, 1 to 10, prompt in UCS2
on-menu 01 D0 22 81 03 05 23 03 82 02 81 02 8D 13 08 00 59 00 6F 00 75 00 72 00 20 00 6E 00 61 00 6D 00 65 91 02 01 0A
# 2: SELECT ITEM "Colour": 1 Red, 2 Green, 3 Blue, default 2
on-menu 02 D0 29 81 03 06 24 00 82 02 81 82 85 06 43 6F 6C 6F 75 72 8F 04 01 52 65 64 8F 06 02 47 72 65 65 6E 8F 05 03 42 6C 75 65 90 01 02
# 2: PLAY TONE positive acknowledgement for 1 s, "Beep"
on-menu 02 D0 16 81 03 07 20 00 82 02 81 03 85 04 42 65 65 70 8E 01 11 84 02 01 01
# 2: SET UP IDLE MODE TEXT
on-menu 02 D0 16 81 03 08 28 00 82 02 81 82 8D 0B 04 54 6F 6F 6C 6B 69 74 20 6F 6E
# 3: SET UP CALL to 1002, only when no other call
on-menu 03 D0 1A 81 03 09 10 00 82 02 81 83 85 0A 43 61 6C 6C 20 31 30 30 32 3F 86 03 81 01 20
# 4: SEND SMS "Hello" to 1002 through SC +44123, packing asked, "Sending SMS"
on-menu 04 D0 2C 81 03 0A 13 01 82 02 81 83 85 0B 53 65 6E 64 69 6E 67 20 53 4D 53 86 04 91 44 21 F3 8B 0E 01 00 04 81 01 20 00 04 05 48 65 6C 6C 6F
# 4: REFRESH, file change of EF AD
on-menu 04 D0 12 81 03 0B 01 01 82 02 81 82 92 07 01 3F 00 7F 20 6F AD
# 4: SEND USSD "*#100#" (the network's own-number service)
on-menu 04 D0 12 81 03 0C 12 00 82 02 81 83 8A 07 0F AA 51 0C 06 1B 01
# 4: SEND SS "*#21#" (call forwarding interrogated)
on-menu 04 D0 0F 81 03 0D 11 00 82 02 81 83 89 04 81 BA 12 FB
# 4: LAUNCH BROWSER, the default URL
on-menu 04 D0 0B 81 03 0E 15 00 82 02 81 82 31 00
)";

}  // namespace

std::string_view ToolkitApplicationText() { return kToolkitApplication; }

bool ToolkitProfile(SimProfile& out, ProfileError& err) {
  // The 6FAE lines as the default card spells them, up to the value, so that both halves of the
  // pair below share one spelling.
  const std::string phase = "ef 7F20/6FAE transparent 1 read=ALW update=ADM\ndata ";
  SimProfile p;
  // The newline after 03 ends the data line, so the application starts on a line of its own. The
  // work is done on p, which leaves out as it was on failure.
  if (!DefaultProfileWith({{phase + "02", phase + "03\n" + std::string(kToolkitApplication)}}, p, err)) return false;
  // Menu selection and proactive SIM.
  for (u8 s : {27, 29})
    if (!SetSimService(p, s, true)) {
      // SetSimService gives back just true or false, so the message is supplied here.
      err = {0, "the default card has no EF SST"};
      return false;
    }
  out = std::move(p);
  return true;
}

}  // namespace hostsim
