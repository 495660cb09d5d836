// The device layer's side of the engine's join: its entry and table
// installed, and the engine's display hooks handed to the layer's own.
#include "bnxdev.h"
#include "bnxedit.h"
#include "bnxems.h"
#include "bnxmel.h"
#include "lk4date.h"

// The SMS module's engine table (smssend.h, which names the module's
// packet as the engine's header does).
extern const st_sms_Engine* gp_sms_Engine;

namespace {
// The engine's objects in this layer's form, each with the SMS module's
// kind (2 picture, 3 animation, 4 melody, 8 vCard, 9 vCalendar, 0 others).
s8 AllObjects(u32 vp_Max, t_BnxExtractedList* pp_List) {
  // The list belongs to the caller; without one the event fails with -1 and the engine is not
  // asked.
  if (pp_List == nullptr) return -1;
  t_BnxEmsObject al_Objects[BNX_EXTRACTED_MAX];
  // The room is clamped while still 32 bits wide. Cast to u8 first, a vp_Max of 256 would become 0
  // and list nothing.
  const u8 n = BnxEms_AllObjects(al_Objects, static_cast<u8>(vp_Max < BNX_EXTRACTED_MAX ? vp_Max : BNX_EXTRACTED_MAX));
  pp_List->v_Count = n;
  for (u8 i = 0; i < n; ++i) {
    const t_BnxEmsObject& o = al_Objects[i];
    t_BnxExtracted& x = pp_List->a_Object[i];
    x = {};
    x.v_DataLen = o.v_Length;
    x.s_Object.index = static_cast<MByte>(o.v_Index);
    // The engine numbers kinds differently: its 4, 5 and 6 become 2, 3 and 4 here, while 8 and 9
    // keep their numbers. BnxEms_Object makes the reverse step for objects going in, so the two
    // must agree.
    switch (o.v_Kind) {
      case 4:
        x.v_Kind = 2;
        x.s_Object.type = MO_PICTURE;
        x.s_Object.u.picture = MO_PICTURE_T{o.v_Bpp, o.v_Width, o.v_Height, o.p_Data};
        break;
      case 5:
        x.v_Kind = 3;
        x.s_Object.type = MO_ANIMATION;
        x.s_Object.u.anim = MO_ANIM_T{o.v_Frames, o.v_Bpp, o.v_Width, o.v_Height, o.v_Duration, o.p_Data};
        break;
      case 6:
        x.v_Kind = 4;
        x.s_Object.type = MO_SOUND;
        // Format 2 is the mark BnxEms_Object gives an iMelody; any other format is passed on as
        // sound type 3.
        x.s_Object.u.sound = MO_SOUND_T{static_cast<MByte>(o.v_Format == 2 ? BNX_MEL_FORMAT_IMELODY : 3), o.v_Length,
                                        o.p_Data};
        break;
      case 8:
      // Only kind, length and index are filled; the media type and its union stay zeroed.
      case 9: x.v_Kind = o.v_Kind; break;
      default: break;
    }
  }
  return 0;
}
// Listing objects is answered here because the entries need converting, with vp_Param as the room
// in the list. Every other event goes to the engine unchanged.
s8 Client(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  if (vp_Event == MU_GetAllObjects) return AllObjects(vp_Param, static_cast<t_BnxExtractedList*>(pp_Data));
  return BnxEms_Client(vp_Event, vp_Param, pp_Data);
}
}  // namespace

// Both pointers change together, and both are null while the engine is off, so a user of either
// must test it first.
void BnxEms_Install(bool p_On) {
  gp_bnx_ClientProcessMessage = p_On ? Client : nullptr;
  gp_sms_Engine = p_On ? &g_bnx_SmsEngine : nullptr;
}

u8 BnxEms_EditMode() { return gv_SmsEditMode; }

void BnxEms_ClientRect(s16* pp_Ltrb) {
  MRECT r{};
  DeviceGetClientRect(&r);
  pp_Ltrb[0] = r.left;
  pp_Ltrb[1] = r.top;
  pp_Ltrb[2] = r.right;
  pp_Ltrb[3] = r.bottom;
}

void BnxEms_Clear(s16 l, s16 t, s16 r, s16 b, u8 vp_Style) {
  const MRECT m{l, t, r, b};
  DeviceClearRegion(&m, vp_Style);
}

void BnxEms_Invert(s16 l, s16 t, s16 r, s16 b) {
  const MRECT m{l, t, r, b};
  DeviceInvertRegion(&m);
}

void BnxEms_Measure(const u16* pp_Text, u16 vp_N, u16 vp_Font, u16* pp_W, u16* pp_H) {
  DeviceTextMeasure(pp_Text, vp_N, vp_Font, pp_W, pp_H);
}

void BnxEms_Text(s16 x, s16 y, const u16* pp_Text, u16 vp_N, u16 vp_Font) {
  DeviceDrawText(MPOINT{x, y}, pp_Text, vp_N, vp_Font);
}

void BnxEms_Line(s16 x0, s16 y0, s16 x1, s16 y1) { DeviceDrawLine(MPOINT{x0, y0}, MPOINT{x1, y1}); }

void BnxEms_Focus(s16 x0, s16 y0, s16 x1, s16 y1) { DeviceDrawFocusLine(MPOINT{x0, y0}, MPOINT{x1, y1}); }

void BnxEms_Bits(s16 x, s16 y, u8 vp_Bpp, u16 vp_W, u16 vp_H, const u8* pp_Data, u32 vp_Len) {
  const BNX_RAWBITS b{vp_Bpp, vp_W, vp_H, pp_Data, vp_Len};
  DeviceDrawRawBits(MPOINT{x, y}, &b);
}

void BnxEms_ToGsm7(u16* pp_Text, u16 vp_N) { DeviceConvertToGSM7(pp_Text, vp_N); }

u32 BnxEms_Seconds() {
  Date_t d{};
  Time_t t{};
  RtcGetDate(&d);
  RtcGetTime(&t);
  // Days from 1970-01-01 of the civil date (March-based years).
  const int y = d.year - (d.month <= 2 ? 1 : 0);
  const int era = y / 400, yoe = y - era * 400;
  // Months count from March = 0 to February = 11, which puts the leap day last in the year. April
  // gives (153 + 2) / 5 = 31, the days of March before it.
  const int mp = (d.month + 9) % 12, doy = (153 * mp + 2) / 5 + d.day - 1;
  // 1 March 2000 has era 5, yoe 0 and doy 0: 5 * 146097 - 719468 = 11017 days.
  const int days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  int h = t.hrs;
  // On a 12-hour clock the remainder turns 12 into 0 before the half day is added: 12 AM gives 0,
  // 12 PM gives 12, 1 PM gives 13.
  if (t.hrs_12_24 == 1) h = t.hrs % 12 + (t.hrs_AM_PM == 1 ? 12 : 0);
  // The product is unsigned because from day 24856, in 2038, it no longer fits a signed 32-bit
  // int.
  return static_cast<u32>(days) * 86400u + static_cast<u32>(h * 3600 + t.mins * 60 + t.seconds);
}

// The result is built aside and copied out only on success, so a refused object leaves pp_Out
// untouched. The data is not copied: p_Data points into the caller's object data, which must
// outlive its use.
bool BnxEms_Object(const void* pp_DeviceObject, t_BnxEmsObject* pp_Out) {
  const MEDIAOBJECT& o = *static_cast<const MEDIAOBJECT*>(pp_DeviceObject);
  t_BnxEmsObject r{};
  switch (o.type) {
    case MO_SOUND: {
      const MO_SOUND_T& s = o.u.sound;
      if (s.type == BNX_MEL_FORMAT_PREDEFINED) {
        // A reference: the sound's number is its first byte.
        r.v_Kind = 1;
        // With no data to read the number from, the object's own index serves instead.
        r.v_Index = s.iMelodyData != nullptr && s.iMelodyLength != 0 ? s.iMelodyData[0] : o.index;
      } else if (s.type == BNX_MEL_FORMAT_IMELODY) {
        r.v_Kind = 6;
        r.v_Format = 2;
        r.v_Length = s.iMelodyLength;
        r.p_Data = s.iMelodyData;
      } else {
        return false;
      }
      break;
    }
    case MO_PICTURE:
      r.v_Kind = 4;
      r.v_Frames = 1;
      r.v_Bpp = o.u.picture.bitsPerPixel;
      r.v_Width = o.u.picture.HSizePixels;
      r.v_Height = o.u.picture.VSizePixels;
      r.p_Data = o.u.picture.PictureData;
      break;
    case MO_ANIMATION:
    case MO_PREDEFINED_ANIMATION:
      // Both types use the anim fields, so only the kind tells a user animation (5) from a
      // predefined one (2).
      r.v_Kind = o.type == MO_ANIMATION ? 5 : 2;
      r.v_Index = o.index;
      r.v_Frames = o.u.anim.frames;
      r.v_Bpp = o.u.anim.bitsPerPixel;
      r.v_Width = o.u.anim.HSizePixels;
      r.v_Height = o.u.anim.VSizePixels;
      r.v_Duration = o.u.anim.Duration;
      r.p_Data = o.u.anim.AnimData;
      break;
    default: return false;
  }
  *pp_Out = r;
  return true;
}
