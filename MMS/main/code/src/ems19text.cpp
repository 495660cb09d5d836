// The layer's own English texts, for the resource ids the device does not
// answer: error texts 0-22, soft-key labels 23-33, dialog titles and texts.
#include "ems0int.h"

namespace {

// Supplies a fallback text for each resource id the device has no string for. GetResourceString
// asks the device first and searches the table only when that gives null, so a device string
// overrides the entry here. The table is constant and holds no state, so calls may come in
// whatever order.
struct Text {
  u16 id;
  const char16_t* text;
};
// Entries are found by id, not by position: the ids have gaps, so id 37 sits at index 35. New
// entries may go anywhere, but of two with the same id only the first is ever found.
const Text kTexts[] = {
    {0, u"Error"},
    {1, u"Not enough memory"},
    {2, u"Operation failed"},
    {3, u"Message could not be read"},
    {4, u"Message format not supported"},
    {5, u"Message could not be sent"},
    {6, u"Message is empty"},
    {7, u"Invalid entry"},
    {8, u"Message too long"},
    {9, u"Memory full"},
    {10, u"No more slots"},
    {11, u"File not found"},
    {12, u"Service centre not set"},
    {13, u"End of message"},
    {14, u"Invalid object"},
    {15, u"Menu item not found"},
    {16, u"Duplicate menu item"},
    {17, u"Menu item not added"},
    {18, u"Entry not valid"},
    {19, u"Time not valid"},
    {20, u"Service centre not set"},
    {21, u"Not active"},
    {22, u"Storage corrupt"},
    {23, u""},
    {24, u"No"},
    {25, u"OK"},
    {26, u"Back"},
    {27, u"Menu"},
    {28, u"Open"},
    {29, u"Select"},
    {30, u"Options"},
    {31, u"Edit"},
    {32, u"Save"},
    {33, u"Contacts"},
    {34, u"Inbox"},
    {37, u"Outbox"},
    {38, u"Drafts"},
    {39, u"Draft "},
    {40, u"Sent"},
    {51, u"Message"},
    {52, u"Text options"},
    {54, u"Save"},
    {55, u"Send"},
    {112, u"No messages"},
    {113, u"Delete picture"},
    {114, u"Delete animation"},
    {115, u"Delete melody"},
    {117, u"Delete?"},
    {118, u"Replace picture"},
    {119, u"Replace animation"},
    {120, u"Replace melody"},
    {128, u"Drafts"},
    {129, u"Message saved"},
    {133, u"Error"},
    {134, u"Picture deleted"},
    {135, u"Animation deleted"},
    {136, u"Melody deleted"},
    {137, u"Picture saved"},
    {138, u"Animation saved"},
    {139, u"Melody saved"},
    {140, u"Replace the stored picture?"},
    {141, u"Replace the stored animation?"},
    {142, u"Replace the stored melody?"},
    {143, u"Save picture"},
    {144, u"Save animation"},
    {145, u"Save melody"},
    {146, u"Send"},
    {147, u"Message sent"},
    {148, u"Delete message"},
    {149, u"Message deleted"},
    {150, u"Save contact"},
    {151, u"Contact saved"},
    {152, u"Save event"},
    {153, u"Event saved"},
    {154, u"Ring tone"},
    {155, u"Ring tone saved"},
    {156, u"Melody discarded"},
    {157, u"Logo"},
    {158, u"Logo saved"},
    {159, u"Picture discarded"},
    {160, u"Logo"},
    {161, u"Animation discarded"},
    {162, u"Message not sent"},
    {163, u"Message not saved"},
    {164, u"Outbox is empty"},
    {165, u"No sent messages"},
    {166, u"No drafts"},
    {167, u"Protected content"},
    {168, u"Protected objects will be removed. Go on?"},
    {172, u"Sending"},
};

}  // namespace

// Returns null when neither source knows the id, as with 35, so callers must allow for it. A text
// from the table is a constant literal and must be neither changed nor freed.
const UCS2* GetResourceString(u32 id) {
  const UCS2* device = DeviceGetResourceString(id);
  if (device != nullptr) return device;
  // A plain linear search, enough for a short table. The cast relies on UCS2 being a 16-bit unit
  // like char16_t.
  for (const Text& t : kTexts)
    if (t.id == id) return reinterpret_cast<const UCS2*>(t.text);
  return nullptr;
}
