// Objects into the message being written, built by the device layer and
// handed to the engine's editor (kept apart from the SMS headers, whose
// message types the engine's own headers name differently).
#include "bnxdev.h"
#include "bnxmel.h"

// The SMS module's and the media box's (their headers name the SMS packet).
extern u8 gv_SmsPresetObjectIndex;
extern u16 gv_MboxEmsIndex;
enum : u8 { OBJ_PICTURE = 2, OBJ_ANIMATION = 3, OBJ_MELODY = 4, PRESET_ANIMATIONS = 25 };
enum : u8 { SOURCE_PRESET = 0, SOURCE_EMS = 1, SOURCE_LIST = 2 };

// The editor's engine event that inserts an object (data: the object).
enum : u16 { EVT_INSERT_OBJECT = 29 };
// Preset animations 0-14 are the standard ones, 15-24 the small ones the
// device layer converts.
enum : u8 { SMALL_ANIMATIONS_FIRST = BNX_PRE_ANIMS };

namespace {

bool Hand(MEDIAOBJECT* pp_Object) { return CLIENTPROCESSMESSAGE2(EVT_INSERT_OBJECT, 0, pp_Object) >= 0; }

// The object of a kind (picture 2, animation 3) from a source (0 the preset
// one shown, 1 the user's EMS object at the EMS position, 2 the box's
// image list entry).
bool Build(u8 vp_Kind, u8 vp_Source, MEDIAOBJECT* pp_Object) {
  if (vp_Source == SOURCE_EMS) gv_BnxEmsPosition = static_cast<u8>(gv_MboxEmsIndex);
  if (vp_Kind == OBJ_PICTURE) return Bnx_MakeInsertPictureObj(pp_Object, vp_Source);
  if (vp_Kind != OBJ_ANIMATION) return false;
  if (vp_Source != SOURCE_PRESET)
    return Bnx_MakeInsertAnimationObj(BNX_INSERT_ANIMATION, 0, pp_Object, vp_Source);
  const u8 i = gv_SmsPresetObjectIndex;
  if (i >= PRESET_ANIMATIONS) return false;
  if (i >= SMALL_ANIMATIONS_FIRST)
    return Bnx_MakeInsertAnimationObj(BNX_INSERT_ANIMATION, static_cast<u8>(i - SMALL_ANIMATIONS_FIRST), pp_Object,
                                      SOURCE_PRESET);
  MEDIADATA m;
  if (!DeviceGetPredefinedObject(OBJ_ANIM, i, &m)) return false;
  *pp_Object = {};
  pp_Object->type = MO_PREDEFINED_ANIMATION;
  pp_Object->index = i;
  pp_Object->u.anim = {m.anim.frames, m.anim.bitsPerPixel, m.anim.width, m.anim.height, m.anim.duration, m.anim.data};
  return true;
}

// An object of the media box waiting for the new message ("Send").
MEDIAOBJECT s_Pending;
bool s_HasPending;

}  // namespace

bool sms7_InsertMelody(bool vp_Predefined, u8 vp_Index) {
  MEDIAOBJECT o{};
  if (!Bnx_MakeInsertMelodyObj(vp_Predefined ? BNX_INSERT_PREDEFINED : BNX_INSERT_MBOX_MELODY, vp_Index, &o))
    return false;
  return Hand(&o);
}

bool sms7_InsertImage(u8 vp_Kind, u8 vp_Source) {
  MEDIAOBJECT o{};
  return Build(vp_Kind, vp_Source, &o) && Hand(&o);
}

bool sms7_PrepareBoxObject(u8 vp_Kind, u8 vp_MelodySlot) {
  s_HasPending = false;
  s_Pending = {};
  const bool ok = vp_Kind == OBJ_MELODY
                      ? Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, vp_MelodySlot, &s_Pending)
                      : Build(vp_Kind, SOURCE_LIST, &s_Pending);
  s_HasPending = ok;
  return ok;
}

bool sms7_InsertPendingObject() {
  if (!s_HasPending) return true;
  s_HasPending = false;
  return Hand(&s_Pending);
}
