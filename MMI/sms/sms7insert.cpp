// A melody into the message being written, built by the device layer and
// handed to the engine's editor (kept apart from the SMS headers, whose
// message types the engine's own headers name differently).
#include "bnxdev.h"
#include "bnxmel.h"

// The editor's engine event that inserts an object (data: the object).
enum : u16 { EVT_INSERT_OBJECT = 29 };

bool sms7_InsertMelody(bool vp_Predefined, u8 vp_Index) {
  MEDIAOBJECT o{};
  if (!Bnx_MakeInsertMelodyObj(vp_Predefined ? BNX_INSERT_PREDEFINED : BNX_INSERT_MBOX_MELODY, vp_Index, &o))
    return false;
  return CLIENTPROCESSMESSAGE2(EVT_INSERT_OBJECT, 0, &o) >= 0;
}
