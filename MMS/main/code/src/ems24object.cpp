// Objects between the host's own form (media items) and the message's tags.
#include "ems0int.h"
#include "emsedit.h"

namespace {

// A copy the tag owns (null for no bytes).
MByte* Own(const void* from, u32 n) {
  if (n == 0 || from == nullptr) return nullptr;
  MByte* p = static_cast<MByte*>(MemMgr_Allocate(n));
  if (p != nullptr) MEM_CPY(p, from, n);
  return p;
}

// The frame count is passed apart from a.frames so that a picture can be sized as one frame
// whatever its record says.
u32 GetAnimDataSize(const ANIM& a, MUint frames) {
  return PictureSize(frames, a.HSizePixels, a.VSizePixels, a.bitsPerPixel);
}

// Copies the whole record first, then overwrites the fields that must differ. A picture counts as
// one frame even if from.frames says more, and both DataLength and the bytes copied follow that
// count. AnimData must be replaced after the record copy, or the tag would keep the host's
// pointer.
ESTATUS UserAnimFromMediaItem(const ANIM& from, bool picture, TInfo* t) {
  const MUint frames = picture ? 1 : from.frames;
  const u32 n = GetAnimDataSize(from, frames);
  if (n == 0 || from.AnimData == nullptr) return EBadArgument;
  t->BaseType = picture ? BT_PICTURE : BT_ANIMATION;
  t->Type = IEI_EXTOBJ;
  t->u.Anim = from;
  t->u.Anim.AnimNo = 0;
  t->u.Anim.frames = (MByte)frames;
  t->u.Anim.DataLength = n;
  t->u.Anim.Zero = 0;
  t->u.Anim.AnimData = Own(from.AnimData, n);
  return t->u.Anim.AnimData != nullptr ? ENoError : EOutOfMemory;
}

// The iMelody wins when the item carries both forms: pPolyData is looked at only if the iMelody
// pointer is null or its length is zero. With neither form present the item is refused.
ESTATUS MelodyFromMediaItem(const SOUND& from, TInfo* t) {
  t->BaseType = BT_USERSOUND;
  t->Type = IEI_USERSOUND;
  t->u.Sound.SoundNo = 255;
  if (from.iMelodyData != nullptr && from.iMelodyLength != 0) {
    t->u.Sound.iMelodyLength = from.iMelodyLength;
    t->u.Sound.iMelodyData = Own(from.iMelodyData, from.iMelodyLength);
    return t->u.Sound.iMelodyData != nullptr ? ENoError : EOutOfMemory;
  }
  if (from.pPolyData != nullptr && from.PolyLength != 0) {
    t->u.Sound.PolyLength = from.PolyLength;
    t->u.Sound.pPolyData = Own(from.pPolyData, from.PolyLength);
    return t->u.Sound.pPolyData != nullptr ? ENoError : EOutOfMemory;
  }
  return EBadArgument;
}

ESTATUS TextFromMediaItem(const FTEXT& from, MByte sub, TInfo* t) {
  if (from.Length == 0 || from.pData == nullptr) return EBadArgument;
  t->BaseType = BT_TEXT;
  t->Type = IEI_TEXTFORMAT;
  t->SubType = sub;
  t->u.FText.Length = from.Length;
  t->u.FText.Format = from.Format;
  // Length counts UCS2 characters, so the byte count is doubled: 10 characters copy 20 bytes. No
  // terminator is added; readers must go by Length.
  t->u.FText.pData = reinterpret_cast<UCS2*>(Own(from.pData, from.Length * 2u));
  return t->u.FText.pData != nullptr ? ENoError : EOutOfMemory;
}

ESTATUS BlobFromMediaItem(const BINDATA& from, MByte base, TInfo* t) {
  if (from.BlobLength == 0 || from.BlobData == nullptr) return EBadArgument;
  t->BaseType = base;
  t->Type = IEI_EXTOBJ;
  t->u.Bin.BlobLength = from.BlobLength;
  t->u.Bin.BlobData = Own(from.BlobData, from.BlobLength);
  return t->u.Bin.BlobData != nullptr ? ENoError : EOutOfMemory;
}

// Valid indexes run from 0 to count - 1. The copy is shallow: AnimData still points at the table's
// bytes, unlike the user objects above, which get their own through Own.
ESTATUS Builtin(const ANIM* table, MUint count, MByte index, MByte base, MByte iei, TInfo* t) {
  if (index >= count) return EBadArgument;
  t->BaseType = base;
  t->Type = iei;
  t->u.Anim = table[index];
  return ENoError;
}

}  // namespace

// The first group is returned unchanged, so it relies on those BT_ values being usable as media
// types as they stand.
MByte EO_LookupMediaType(MByte base, MByte sub) {
  switch (base) {
    case BT_PREDEFSOUND:
    case BT_PREDEFANIM:
    case BT_BUILTINPIC:
    case BT_PICTURE:
    case BT_USERSOUND:
      return base;
    case BT_ANIMATION:
    case 11:
      return NT_ANIMATION;
    case BT_TEXT:
      // Undoes the subtype numbering of CopyMediaItem: 1 gives NT_PHONENUMBER, 2 the value after
      // it, 3 the one after that. A subtype outside 1 to 3 is reported as binary.
      return sub >= 1 && sub <= 3 ? (MByte)(NT_PHONENUMBER + sub - 1) : (MByte)NT_BINARY;
    case BT_VCARD:
      return NT_VCARD;
    case BT_VCALENDAR:
      return NT_VCALENDAR;
    default:
      return NT_BINARY;
  }
}

// On success the caller owns the new tag; on failure *tag stays null and a half-filled tag is
// destroyed here.
ESTATUS CopyMediaItem(const MEDIAITEM* item, TInfo** tag) {
  *tag = nullptr;
  if (item == nullptr || item->params == nullptr) return ENullsForbidden;
  const TagParams& p = *item->params;
  if (item->type == 0 || item->type > NT_BINARY) return EInvalidArgument;
  TInfo* t = CreateTInfo();
  if (t == nullptr) return EOutOfMemory;
  t->ControlData = item->control;
  ESTATUS r = ENoError;
  switch (item->type) {
    case NT_PREDEFSOUND:
      if (p.Sound.SoundNo >= BUILTIN_SOUNDS) {
        r = EBadArgument;
        break;
      }
      t->BaseType = BT_PREDEFSOUND;
      t->Type = IEI_PREDEFSOUND;
      t->u.Sound.SoundNo = p.Sound.SoundNo;
      // Points into the built-in table; no bytes are copied for a predefined sound.
      t->u.Sound.pNoteMelody = Sounds[p.Sound.SoundNo].data();
      break;
    case NT_PREDEFANIM:
      r = Builtin(Animations, BUILTIN_ANIMS, p.Anim.AnimNo, BT_PREDEFANIM, IEI_PREDEFANIM, t);
      break;
    case NT_BUILTINPIC:
      r = Builtin(UserDefPics, BUILTIN_PICS, p.Anim.AnimNo, BT_BUILTINPIC, IEI_EXTOBJ, t);
      break;
    case NT_PICTURE:
    case NT_ANIMATION:
      r = UserAnimFromMediaItem(p.Anim, item->type == NT_PICTURE, t);
      break;
    case NT_MELODY:
      r = MelodyFromMediaItem(p.Sound, t);
      break;
    case NT_PHONENUMBER:
    case NT_EMAIL:
    case NT_URL:
      r = TextFromMediaItem(p.FText, (MByte)(item->type - NT_PHONENUMBER + 1), t);
      break;
    default:
      // The base type is found by offset, so NT_VCARD gives BT_VCARD and NT_VCARD + 1 gives
      // BT_VCARD + 1. The two enumerations must keep the same order from there on.
      r = BlobFromMediaItem(p.Bin, (MByte)(BT_VCARD + item->type - NT_VCARD), t);
      break;
  }
  if (r != ENoError) {
    DestroyTInfo(t);
    return r;
  }
  *tag = t;
  return ENoError;
}

// Stops at the first item that fails. The tags made so far stay linked in *tags for the caller,
// and *index holds their number, which is also the position of the failing item: if the third item
// fails, *index is 2.
ESTATUS EO_ConvertFromNative(const MEDIAITEMS* list, TInfo** tags, u16* index) {
  *tags = nullptr;
  *index = 0;
  if (list == nullptr || (list->count != 0 && list->items == nullptr)) return ENullsForbidden;
  TInfo* last = nullptr;
  for (MUint k = 0; k < list->count; k++) {
    TInfo* t = nullptr;
    const ESTATUS r = CopyMediaItem(&list->items[k], &t);
    if (r != ENoError) return r;
    if (last == nullptr)
      *tags = t;
    else
      last->next = t;
    t->prev = last;
    last = t;
    *index = (u16)(k + 1);
  }
  return ENoError;
}

// The record is cleared first, so a tag that cannot be extracted leaves valid at 0. For the others
// params points into the tag itself, so the result must not be used after the tag is gone.
void EO_ConvertToNative(const TInfo* tag, NATIVEOBJECT* out) {
  MEM_SET(out, 0, sizeof *out);
  if (!TagAccessor_IsExtractableTag(tag)) return;
  out->valid = 1;
  out->type = EO_LookupMediaType(tag->BaseType, tag->SubType);
  out->control = tag->ControlData;
  out->params = &tag->u;
}
