// The EMS tag model and the reading of received segments into it: one text
// and the tag list in gHeadTOp. Every element is checked against its own
// length and the header against the 140 user-data bytes before it is read.
#include "ems0int.h"

// The one static result of a parse. EMSParser clears its pointers without freeing them, so an
// earlier result must go through DestroyEMSTagOps first.
EMSTagOps gHeadTOp = {nullptr, 0, nullptr, 0, 0, 1, 0, nullptr};

namespace {

// Parser state, reset at the start of every parse.
struct ParserState {
  // These flags outlive a segment, because an object or a compressed block may be spread over
  // several headers.
  MBool processingCC, concatPresent, processingEO;
  MByte concatTotalMessages, concatMessageNum;
  u16 concatReference;
  MByte CCInfo;
  // UPICount is how many coming objects still get the flag. An ODICount of 0 sets no limit, so the
  // ODI value then holds for the rest of the message.
  MByte UPICount, ODIEnabled, ODICount, ODIValue;
  // Characters decoded from earlier segments, the base for element positions in the current one.
  u16 TotalVanillaLength;
  u16 currentEOTagLength, CCLength, currentCCLength;
  // The two data buffers belong to the parser until their object is complete.
  MByte* currentCCData;
  MByte* currentTagData;
  // The tag being gathered is owned by the tag list; this pointer only borrows it and must be
  // cleared before the tag is freed.
  TInfo* currentEOTagList;
};
// The state is global, so one parse has to finish before another begins.
ParserState P;

void Free(const void* p) {
  if (p != nullptr) MemMgr_Deallocate(const_cast<void*>(p));
}

MByte* CopyBytes(const MByte* src, MUint n) {
  // Empty data still get one byte, so a null result means only that memory ran out.
  MByte* b = static_cast<MByte*>(MemMgr_Allocate(n == 0 ? 1 : n));
  if (b != nullptr && n != 0) MEM_CPY(b, src, n);
  return b;
}

// Frees the gathered bytes but not the tag, which stays in the list for ReadElement or Abandon to
// remove.
void DropObject() {
  Free(P.currentTagData);
  P.currentTagData = nullptr;
  P.processingEO = 0;
  P.currentEOTagLength = 0;
  P.currentEOTagList = nullptr;
}

void DropGathered() {
  DropObject();
  Free(P.currentCCData);
  P.currentCCData = nullptr;
  P.processingCC = 0;
}

// Flags are added to ControlData, so callers must set that field first. Each call uses up one
// count: with an ODICount of 2, two objects are covered and then ODI switches off.
void SetUPIODIFlag(TInfo* tag) {
  if (P.UPICount != 0) {
    tag->ControlData |= CD_UPI;
    P.UPICount--;
  }
  if (P.ODIEnabled) {
    if (P.ODIValue != 0) tag->ControlData |= CD_ODI;
    if (P.ODICount != 0 && --P.ODICount == 0) P.ODIEnabled = 0;
  }
}

ESTATUS checkConcatenation(u16 ref, MByte total, MByte seq) {
  // Impossible numbers make the element ignorable, while a break in the sequence below is EBadPDU,
  // on which EMSParser stops reading headers.
  if (total == 0 || seq == 0 || seq > total) return EUnableToParseTagStream;
  if (seq == 1 && !P.concatPresent) {
    P.concatPresent = 1;
    P.concatReference = ref;
    P.concatTotalMessages = total;
    P.concatMessageNum = 1;
    return ENoError;
  }
  // Parts must arrive in order from 1 with one reference: after part 2 only part 3 is accepted,
  // and a repeated part 1 fails too.
  if (!P.concatPresent || ref != P.concatReference || seq != P.concatMessageNum + 1) return EBadPDU;
  P.concatMessageNum = seq;
  return ENoError;
}

ESTATUS GetConcat8(const MByte* d, MUint n) {
  if (n != 3) return EUnableToParseTagStream;
  return checkConcatenation(d[0], d[1], d[2]);
}

ESTATUS GetConcat16(const MByte* d, MUint n) {
  if (n != 4) return EUnableToParseTagStream;
  return checkConcatenation(ems_Get16(d), d[2], d[3]);
}

ESTATUS GetFormattedText(const MByte* d, MUint n, TInfo* tag) {
  if (n != 2) return EUnableToParseTagStream;
  tag->BaseType = BT_TEXT;
  // In seven-bit messages this length still counts septets; EMSParser_ParseFromPDUArray turns it
  // into characters later.
  tag->u.FText.Length = d[0];
  tag->u.FText.Format = d[1];
  return ENoError;
}

// A predefined sound from the device, or the pause when it has none.
ESTATUS FillPredefinedSound(MByte number, TInfo* tag) {
  // This base type makes DestroyTInfo leave the sound pointers alone, since they are not the tag's
  // to free.
  tag->BaseType = BT_PREDEFSOUND;
  tag->u.Sound.SoundNo = number;
  MEDIADATA m;
  MEM_SET(&m, 0, sizeof m);
  if (!DeviceGetPredefinedObject(OBJ_SOUND, number, &m)) {
    tag->u.Sound.pNoteMelody = Pause;
    return ENoError;
  }
  ESTATUS r = ENoError;
  if (m.sound.format == EMelodyiMelody) {
    tag->u.Sound.iMelodyData = m.sound.data;
    tag->u.Sound.iMelodyLength = (u16)m.sound.length;
  } else if (m.sound.format == EMelodyPoly) {
    tag->u.Sound.pPolyData = m.sound.data;
    tag->u.Sound.PolyLength = (u16)m.sound.length;
  } else {
    r = EInvalidMediaType;
  }
  DeviceReleasePredefinedObject(OBJ_SOUND, &m);
  return r;
}

ESTATUS FillPredefinedAnim(MByte number, TInfo* tag) {
  tag->BaseType = BT_PREDEFANIM;
  ANIM& a = tag->u.Anim;
  a.AnimNo = number;
  a.repeatCnt = 0;
  MEDIADATA m;
  MEM_SET(&m, 0, sizeof m);
  if (DeviceGetPredefinedObject(OBJ_ANIM, number, &m)) {
    a.frames = m.anim.frames;
    a.bitsPerPixel = m.anim.bitsPerPixel;
    a.HSizePixels = m.anim.width;
    a.VSizePixels = m.anim.height;
    a.Duration = m.anim.duration;
    a.AnimData = m.anim.data;
    DeviceReleasePredefinedObject(OBJ_ANIM, &m);
  } else {
    // The built-in substitute must agree with this geometry: four 16 by 16 frames at one bit are 4
    // * 32 = 128 bytes.
    a.frames = 4;
    a.bitsPerPixel = 1;
    a.HSizePixels = 16;
    a.VSizePixels = 16;
    a.Duration = 500;
    a.AnimData = NotDefinedAnimation;
  }
  return ENoError;
}

// Checks the bitmap's size against the tag's geometry and copies it.
ESTATUS GetPicData(const MByte* d, MUint n, TInfo* tag) {
  // The geometry must be set before the call. Each frame is rounded up to whole bytes, so a 3 by 3
  // one-bit frame takes 2. A mismatch gives EInvalidObject, which ends the parse, whereas
  // EUnableToParseTagStream costs only the tag.
  const ANIM& a = tag->u.Anim;
  if (a.frames == 0 || a.HSizePixels == 0 || a.VSizePixels == 0 ||
      n != PictureSize(a.frames, a.HSizePixels, a.VSizePixels, a.bitsPerPixel))
    return EInvalidObject;
  MByte* b = CopyBytes(d, n);
  if (b == nullptr) return EOutOfMemory;
  tag->u.Anim.AnimData = b;
  return ENoError;
}

ESTATUS GetBasicPicture(const MByte* d, MUint n, TInfo* tag, MByte base, MByte frames, MByte w, MByte h) {
  ANIM& a = tag->u.Anim;
  a.frames = frames;
  a.bitsPerPixel = 1;
  a.HSizePixels = w;
  a.VSizePixels = h;
  a.repeatCnt = 1;
  a.Duration = base == BT_ANIMATION ? 500 : 0;
  // Cleared before SetUPIODIFlag, which only adds bits.
  tag->ControlData = 0;
  SetUPIODIFlag(tag);
  // With the base type set, DestroyTInfo knows to free the copied bitmap.
  tag->BaseType = base;
  return GetPicData(d, n, tag);
}

ESTATUS GetUserdefinedSound(const MByte* d, MUint n, TInfo* tag) {
  tag->BaseType = BT_USERSOUND;
  tag->u.Sound.SoundNo = 255;
  tag->ControlData = 0;
  SetUPIODIFlag(tag);
  // The tag gets its own copy, as the source bytes belong to the packet.
  MByte* b = CopyBytes(d, n);
  if (b == nullptr) return EOutOfMemory;
  tag->u.Sound.iMelodyData = b;
  tag->u.Sound.iMelodyLength = (u16)n;
  return ENoError;
}

// The object of an extended-object element, read from its complete data.
ESTATUS ReadExtendedObject(const MByte* d, MUint n, TInfo* tag) {
  // Control bits above the lowest two make the object unreadable: 0x03 passes, 0x04 does not.
  if (tag->ControlData & 0xFC) return EUnableToParseTagStream;
  MByte t = tag->ExtendedType;
  switch (t) {
    case EO_PREDEFSOUND:
      if (n != 1) return EUnableToParseTagStream;
      return FillPredefinedSound(d[0], tag);
    case EO_PREDEFANIM:
      if (n != 1) return EUnableToParseTagStream;
      return FillPredefinedAnim(d[0], tag);
    case EO_IMELODY:
    case EO_POLYPHONIC: {
      tag->BaseType = BT_USERSOUND;
      tag->u.Sound.SoundNo = 255;
      MByte* b = CopyBytes(d, n);
      if (b == nullptr) return EOutOfMemory;
      if (t == EO_IMELODY) {
        tag->u.Sound.iMelodyData = b;
        tag->u.Sound.iMelodyLength = (u16)n;
      } else {
        tag->u.Sound.pPolyData = b;
        tag->u.Sound.PolyLength = (u16)n;
      }
      return ENoError;
    }
    case EO_BITMAP1:
    case EO_BITMAP2:
    case EO_BITMAP6:
    case EO_ANIM1:
    case EO_ANIM2:
    case EO_ANIM6: {
      static const MByte kBpp[3] = {1, 2, 6};
      // Relies on the animation types being numbered after the bitmap types; the index into kBpp
      // also needs each group to be consecutive.
      const bool anim = t >= EO_ANIM1;
      // Width and height come first; an animation adds a frame count and a byte with repeat count
      // and duration.
      const MUint head = anim ? 4 : 2;
      if (n < head) return EInvalidObject;
      ANIM& a = tag->u.Anim;
      a.HSizePixels = d[0];
      a.VSizePixels = d[1];
      a.bitsPerPixel = kBpp[anim ? t - EO_ANIM1 : t - EO_BITMAP1];
      a.frames = anim ? d[2] : 1;
      a.repeatCnt = anim ? (MByte)(d[3] & 0x0F) : 1;
      // The high half of the byte gives tenths of a second less one: 0x42 means repeat count 2 and
      // (4 + 1) * 100 = 500.
      a.Duration = anim ? (u16)(((d[3] >> 4) + 1) * 100) : 0;
      tag->BaseType = anim ? BT_ANIMATION : BT_PICTURE;
      return GetPicData(d + head, n - head, tag);
    }
    case EO_VCARD:
    case EO_VCALENDAR: {
      MByte* b = CopyBytes(d, n);
      if (b == nullptr) return EOutOfMemory;
      tag->BaseType = t == EO_VCARD ? BT_VCARD : BT_VCALENDAR;
      tag->u.Bin.BlobData = b;
      tag->u.Bin.BlobLength = (u16)n;
      return ENoError;
    }
    default:
      return EUnableToParseTagStream;
  }
}

// Works in two modes. The first part carries a 7-byte head; later parts are bare data appended to
// the buffer until the length named in the head is reached.
ESTATUS GetExtendedObject(const MByte* d, MUint n, TInfo* tag) {
  if (P.processingEO) {
    // Tested before the copy, because the buffer holds exactly tag->Length bytes.
    if ((MUint)P.currentEOTagLength + n > tag->Length) {
      DropObject();
      return EUnableToParseTagStream;
    }
    MEM_CPY(P.currentTagData + P.currentEOTagLength, d, n);
    P.currentEOTagLength = (u16)(P.currentEOTagLength + n);
    if (P.currentEOTagLength < tag->Length) return ENoError;
    // The gathering state is closed before the object is read, so a failure there leaves nothing
    // pending. The buffer can go afterwards because ReadExtendedObject copies what it keeps.
    MByte* whole = P.currentTagData;
    P.currentTagData = nullptr;
    P.processingEO = 0;
    P.currentEOTagLength = 0;
    P.currentEOTagList = nullptr;
    ESTATUS r = ReadExtendedObject(whole, tag->Length, tag);
    Free(whole);
    return r;
  }
  // Reference, two length bytes, control, type and two position bytes; ReadElement has already
  // taken the position.
  if (n < 7) return EUnableToParseTagStream;
  tag->ObjectRefNo = d[0];
  tag->Length = ems_Get16(d + 1);
  tag->ControlData = d[3];
  tag->ExtendedType = d[4];
  // Predefined objects neither receive the flags nor use up a count.
  if (tag->ExtendedType != EO_PREDEFSOUND && tag->ExtendedType != EO_PREDEFANIM) SetUPIODIFlag(tag);
  const MUint have = n - 7;
  // With a length of 200 and an element of 107 bytes, 100 are stored now and the object waits for
  // the other 100.
  if (tag->Length > have) {
    P.currentTagData = static_cast<MByte*>(MemMgr_Allocate(tag->Length));
    if (P.currentTagData == nullptr) return EOutOfMemory;
    MEM_SET(P.currentTagData, 0, tag->Length);
    MEM_CPY(P.currentTagData, d + 7, have);
    P.currentEOTagLength = (u16)have;
    P.processingEO = 1;
    return ENoError;
  }
  if (tag->Length < have) return EUnableToParseTagStream;
  return ReadExtendedObject(d + 7, have, tag);
}

// Turns the tag into a full copy of the first extended object in the list with that reference
// number, kept at the tag's own position.
ESTATUS GetReuseObject(const MByte* d, MUint n, TInfo* tag, EMSTagOps* ops) {
  if (n != 3) return EUnableToParseTagStream;
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    // The tag is already in the list when this runs, so it has to be passed over itself.
    if (t == tag || t->Type != IEI_EXTOBJ || t->ObjectRefNo != d[0]) continue;
    // An object still being gathered has no data to copy yet.
    if (P.processingEO && t == P.currentEOTagList) continue;
    const u16 pos = tag->Position;
    ESTATUS r = CloneEOTag(t, tag);
    tag->Position = pos;
    return r;
  }
  return EUnableToParseTagStream;
}

// Declared early because the calls form a chain: GetCompressionControl expands a block, ParseCC
// walks it and ReadElement reads each object.
ESTATUS ParseCC(const MByte* s, MUint n, EMSTagOps* ops);

// The first part has a 3-byte head, with the algorithm and the total compressed length; later
// parts are data only. A length of 300 with a first element of 123 bytes leaves 180 to come.
ESTATUS GetCompressionControl(const MByte* d, MUint n, EMSTagOps* ops) {
  if (!P.processingCC) {
    if (n < 3) return EBadPDU;
    P.CCInfo = d[0];
    P.CCLength = ems_Get16(d + 1);
    if (n - 3 > P.CCLength) return EUnableToParseTagStream;
    P.currentCCData = static_cast<MByte*>(MemMgr_Allocate(P.CCLength == 0 ? 1 : P.CCLength));
    if (P.currentCCData == nullptr) return EOutOfMemory;
    MEM_SET(P.currentCCData, 0, P.CCLength);
    MEM_CPY(P.currentCCData, d + 3, n - 3);
    P.currentCCLength = (u16)(n - 3);
    P.processingCC = 1;
  } else {
    // Data past the announced length drop the whole block before anything is copied.
    if ((MUint)P.currentCCLength + n > P.CCLength) {
      Free(P.currentCCData);
      P.currentCCData = nullptr;
      P.processingCC = 0;
      return EUnableToParseTagStream;
    }
    MEM_CPY(P.currentCCData + P.currentCCLength, d, n);
    P.currentCCLength = (u16)(P.currentCCLength + n);
  }
  // The block is incomplete, so a later header has to go on with it.
  if (P.currentCCLength < P.CCLength) return ENoError;
  MByte* data = P.currentCCData;
  // The buffer moves to the local pointer and the state is closed, so the next compression element
  // starts a new block whatever happens below.
  P.currentCCData = nullptr;
  P.processingCC = 0;
  ESTATUS r = ENoError;
  // Only LZSS is known; other algorithms and malformed streams are dropped.
  if (P.CCInfo == 0) {
    // The first pass has no output and only yields the size; the second fills a buffer of exactly
    // that size. A count of zero or less drops the block without an error.
    const int count = LZSSExpand(data, nullptr, P.CCLength, 0);
    if (count > 0) {
      MByte* out = static_cast<MByte*>(MemMgr_Allocate((u32)count));
      if (out == nullptr) {
        r = EOutOfMemory;
      } else {
        LZSSExpand(data, out, P.CCLength, 1);
        r = ParseCC(out, (MUint)count, ops);
        // The expanded bytes may be freed, since objects read from them hold copies.
        Free(out);
      }
    }
  }
  Free(data);
  return r;
}

// Reads one element (header or stream) into a tag of the list. An element
// that is ignored loses its tag; other failures end the parse.
ESTATUS ReadElement(MByte iei, const MByte* d, MUint n, EMSTagOps* ops) {
  TInfo* tag;
  // A later part of an extended object goes on with the tag its first part created, so no new tag
  // is made.
  if (P.processingEO && iei == IEI_EXTOBJ) {
    tag = P.currentEOTagList;
  } else {
    tag = CreateTInfo();
    if (tag == nullptr) return EOutOfMemory;
    // Extended and reused objects carry a two-byte position counted from the start of the message.
    // Other elements have one byte counted within their segment, so the earlier text is added.
    // Elements too short for a position get 0.
    if (iei == IEI_EXTOBJ)
      tag->Position = n >= 7 ? ems_Get16(d + 5) : 0;
    else if (iei == IEI_REUSEOBJ)
      tag->Position = n >= 3 ? ems_Get16(d + 1) : 0;
    else
      tag->Position = (u16)(d[0] + P.TotalVanillaLength);
    tag->Type = iei;
    // The tag joins the list before its data are read, so a failure further on leaves it where the
    // list's cleanup finds it.
    InsertTagIntoList(tag, ops);
  }
  ESTATUS r;
  switch (iei) {
    case IEI_TEXTFORMAT:
      // The first data byte was the position, so handlers of basic elements start one byte later.
      r = GetFormattedText(d + 1, n - 1, tag);
      break;
    case IEI_PREDEFSOUND:
      tag->ControlData = 0;
      r = n == 2 ? FillPredefinedSound(d[1], tag) : EUnableToParseTagStream;
      break;
    case IEI_USERSOUND:
      r = GetUserdefinedSound(d + 1, n - 1, tag);
      break;
    case IEI_PREDEFANIM:
      tag->ControlData = 0;
      r = n == 2 ? FillPredefinedAnim(d[1], tag) : EUnableToParseTagStream;
      break;
    case IEI_LARGEANIM:
      r = GetBasicPicture(d + 1, n - 1, tag, BT_ANIMATION, 4, 16, 16);
      break;
    case IEI_SMALLANIM:
      r = GetBasicPicture(d + 1, n - 1, tag, BT_ANIMATION, 4, 8, 8);
      break;
    case IEI_LARGEPIC:
      r = GetBasicPicture(d + 1, n - 1, tag, BT_PICTURE, 1, 32, 32);
      break;
    case IEI_SMALLPIC:
      r = GetBasicPicture(d + 1, n - 1, tag, BT_PICTURE, 1, 16, 16);
      break;
    case IEI_VARPIC:
      // Widths are counted in bytes of 8 pixels, up to 248 pixels.
      r = n >= 3 && d[1] < 32 ? GetBasicPicture(d + 3, n - 3, tag, BT_PICTURE, 1, (MByte)(8 * d[1]), d[2])
                 : (n >= 3 ? EInvalidObject : EUnableToParseTagStream);
      break;
    case IEI_EXTOBJ:
      r = GetExtendedObject(d, n, tag);
      break;
    case IEI_REUSEOBJ:
      r = GetReuseObject(d, n, tag, ops);
      break;
    default:
      r = EUnableToParseTagStream;
      break;
  }
  // The element is ignored: its tag goes, and success is reported so that the walk reaches the
  // next one.
  if (r == EUnableToParseTagStream) {
    // Cleared first, because the tag is freed on the next step.
    if (tag == P.currentEOTagList) P.currentEOTagList = nullptr;
    RemoveTagFromList(tag, ops);
    return ENoError;
  }
  // Only an extended object's own element is its gathering tag: another
  // element between its parts is a tag of its own.
  if (r == ENoError && P.processingEO && iei == IEI_EXTOBJ) P.currentEOTagList = tag;
  return r;
}

ESTATUS ParseUDH(const MByte* udh, MUint udhl, EMSTagOps* ops) {
  // Only the first concatenation element of a header counts; repeats are skipped.
  MBool concatSeen = 0;
  for (MUint i = 0; i + 2 <= udhl;) {
    const MByte iei = udh[i];
    const MUint n = udh[i + 1];
    const MByte* d = udh + i + 2;
    if (n == 0 || i + 2 + n > udhl) return EBadPDU;
    // Advanced before the element is handled, so each continue below moves on to the next one.
    i += 2 + n;
    ESTATUS r = ENoError;
    if (iei == IEI_CONCAT8 || iei == IEI_CONCAT16) {
      if (concatSeen) continue;
      concatSeen = 1;
      r = iei == IEI_CONCAT8 ? GetConcat8(d, n) : GetConcat16(d, n);
      // Only a broken sequence is passed up; a concatenation element of wrong size or with
      // impossible numbers is ignored.
      if (r == EBadPDU) return r;
      continue;
    }
    // Unknown elements are skipped. The test depends on the handled identifiers lying between
    // these two.
    if (iei < IEI_TEXTFORMAT || iei > IEI_ODI) continue;
    if (iei == IEI_UPI) {
      // A new element replaces whatever count was left from an earlier one.
      if (n == 1) P.UPICount = d[0];
      continue;
    }
    if (iei == IEI_ODI) {
      if (n == 2) {
        P.ODIEnabled = 1;
        P.ODICount = d[0];
        P.ODIValue = d[1];
      }
      continue;
    }
    // ReadElement turns an unreadable element into success, but the same error from
    // GetCompressionControl comes back as it is and ends the parse.
    r = iei == IEI_COMPRESSION ? GetCompressionControl(d, n, ops) : ReadElement(iei, d, n, ops);
    if (r != ENoError) return r;
  }
  return ENoError;
}

// The expanded stream: elements without length bytes.
ESTATUS ParseCC(const MByte* s, MUint n, EMSTagOps* ops) {
  for (MUint i = 0; i < n;) {
    const MByte iei = s[i];
    MUint len;
    if (iei == IEI_EXTOBJ) {
      if (P.processingEO) {
        // While an object is pending, its next piece is taken to be all the bytes it still lacks.
        len = (MUint)(P.currentEOTagList->Length - P.currentEOTagLength);
      } else {
        // The reference and both length bytes must be present before the length can be read.
        if (i + 1 + 3 > n) return ENoError;
        // The head is not part of the object's own length: 50 data bytes make an element of 57.
        len = 7u + ems_Get16(s + i + 2);
      }
    } else if (iei == IEI_REUSEOBJ) {
      len = 3;
    } else {
      return EUnableToParseTagStream;
    }
    // A stream cut short ends quietly and keeps the objects read so far.
    if (i + 1 + len > n) return ENoError;
    ESTATUS r = ReadElement(iei, s + i + 1, len, ops);
    if (r != ENoError) return r;
    i += 1 + len;
  }
  return ENoError;
}

// A parse that fails keeps nothing: gathered data, tags and text go.
ESTATUS Abandon(EMSTagOps* ops, ESTATUS r) {
  DropGathered();
  // A tag still being gathered is in this list too, so it is freed here and nowhere else.
  DestroyTList(ops->EMSInfoList);
  Free(ops->VanillaText);
  ResetEMSTagOps(ops);
  return r;
}

// The user-data bytes the packet holds (at most 140).
MUint UserDataBytes(const TPDU& t, bool sevenBit) {
  // Septets are rounded up to whole bytes, so 160 give 140. A larger claimed length is cut to the
  // size of the array.
  MUint n = sevenBit ? ((MUint)t.iUserDataLength * 7 + 7) / 8 : t.iUserDataLength;
  return n > SMS_USER_DATA ? (MUint)SMS_USER_DATA : n;
}

// Header bytes (UDHL and its byte) and the characters a segment's text
// holds within the user data the packet has.
MUint SegmentChars(const TPDU& t, MUint* hdrBytes, MUint* n) {
  // Yields two counts: *n is the septets or bytes to hand to the unpacker, and the return value is
  // the most characters they can produce.
  const bool seven = (t.iDCS & 0x0C) == 0;
  const bool ucs2 = (t.iDCS & 0x08) != 0;
  const MUint udBytes = UserDataBytes(t, seven);
  *hdrBytes = 0;
  if (t.iHeaderByte1 & TP_UDHI) *hdrBytes = (udBytes > 0 ? t.iUserData[0] : 0u) + 1u;
  const MUint h = *hdrBytes;
  if (seven) {
    // The claimed length includes the header. With 160 septets and 6 header bytes, (1120 - 48) / 7
    // leaves 153. The arithmetic is signed, so a header longer than the text gives a negative
    // number and then 0.
    const int septets = h != 0 ? (7 * (int)t.iUserDataLength - 8 * (int)h) / 7 : (int)t.iUserDataLength;
    const int room = h >= SMS_USER_DATA ? 0 : (int)(160 - (8 * h + 6) / 7);
    *n = septets <= 0 ? 0 : (MUint)(septets < room ? septets : room);
    return *n;
  }
  const int bytes = (int)t.iUserDataLength - (int)h;
  const int room = (int)SMS_USER_DATA - (int)h;
  *n = bytes <= 0 || room <= 0 ? 0 : (MUint)(bytes < room ? bytes : room);
  // UCS2 text has two bytes to a character, while *n stays in bytes.
  return ucs2 ? *n / 2 : *n;
}

}  // namespace

// ---- Tag model ----------------------------------------------------------------

u32 PictureSize(MUint frames, MUint w, MUint h, MUint bpp) { return frames * ((w * h * bpp + 7) / 8); }

TInfo* CreateTInfo() {
  TInfo* t = static_cast<TInfo*>(MemMgr_Allocate(sizeof(TInfo)));
  // Zero filling leaves the links and data pointers null, so a tag can be destroyed before it is
  // filled.
  if (t != nullptr) MEM_SET(t, 0, sizeof *t);
  return t;
}

void DestroyTInfo(TInfo* tag) {
  if (tag == nullptr) return;
  // The base type decides what the tag owns. Predefined sounds and animations match no case here,
  // so their data are not freed.
  switch (tag->BaseType) {
    case BT_PICTURE:
    case BT_ANIMATION:
      Free(tag->u.Anim.AnimData);
      break;
    case BT_USERSOUND:
      Free(tag->u.Sound.iMelodyData);
      Free(tag->u.Sound.pNoteMelody);
      Free(tag->u.Sound.pPolyData);
      break;
    case BT_TEXT:
      Free(tag->u.FText.pData);
      break;
    case BT_VCARD:
    case BT_VCALENDAR:
    case BT_BINARY:
      Free(tag->u.Bin.BlobData);
      break;
    default:
      break;
  }
  MemMgr_Deallocate(tag);
}

void DestroyTList(TInfo* head) {
  while (head != nullptr) {
    TInfo* next = head->next;
    DestroyTInfo(head);
    head = next;
  }
}

// Keeps the list ordered by position. A tag goes after those at the same position, so equal ones
// stay in order of arrival.
void InsertTagIntoList(TInfo* tag, EMSTagOps* ops) {
  TInfo* prev = nullptr;
  TInfo* at = ops->EMSInfoList;
  while (at != nullptr && at->Position <= tag->Position) {
    prev = at;
    at = at->next;
  }
  tag->prev = prev;
  tag->next = at;
  if (at != nullptr) at->prev = tag;
  if (prev != nullptr)
    prev->next = tag;
  else
    ops->EMSInfoList = tag;
}

// Looks the tag up before using it, so one that is not in the list, or null, returns 0 untouched.
// A tag that is found is unlinked and destroyed, and the caller's pointer is then invalid.
MBool RemoveTagFromList(TInfo* tag, EMSTagOps* ops) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    if (t != tag) continue;
    if (tag->prev != nullptr)
      tag->prev->next = tag->next;
    else
      ops->EMSInfoList = tag->next;
    if (tag->next != nullptr) tag->next->prev = tag->prev;
    DestroyTInfo(tag);
    return 1;
  }
  return 0;
}

// Only resets the fields; text and tags must have been freed or handed on before.
void ResetEMSTagOps(EMSTagOps* ops) {
  ops->EMSInfoList = nullptr;
  ops->UPIPresent = 0;
  ops->VanillaText = nullptr;
  ops->VTextLen = 0;
  ops->ParagraphCount = 0;
  ops->VTextEncoding = 1;
  ops->boEditorFormat = 0;
  ops->next = nullptr;
}

void DestroyEMSTagOps(EMSTagOps* ops) {
  while (ops != nullptr) {
    EMSTagOps* next = ops->next;
    Free(ops->VanillaText);
    ops->VanillaText = nullptr;
    ops->VTextLen = 0;
    DestroyTList(ops->EMSInfoList);
    ops->EMSInfoList = nullptr;
    // The head is static storage and is only emptied; further nodes are deallocated.
    if (ops == &gHeadTOp)
      ops->next = nullptr;
    else
      MemMgr_Deallocate(ops);
    ops = next;
  }
}

MBool IsUPIMessage(const EMSTagOps* ops) {
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next)
    if (t->ControlData & CD_UPI) return 1;
  return 0;
}

MBool IsODIMessage(const EMSTagOps* ops) {
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next)
    if (t->ControlData & CD_ODI) return 1;
  return 0;
}

// Returns 1 for seven-bit, 2 for UCS2, 3 for eight-bit and 0 for groups 0x8 to 0xC or a reserved
// alphabet: 0x19 gives 2 and 0xF4 gives 3.
MByte DecodeDCS(MByte dcs) {
  const MByte group = dcs >> 4;
  if (group == 0xD) return 1;
  if (group == 0xE) return 2;
  if (group == 0xF) return (dcs & 0x04) ? 3 : 1;
  if (group >= 0x8) return 0;
  switch (dcs & 0x0C) {
    case 0x00:
      return 1;
    case 0x04:
      return 3;
    case 0x08:
      return 2;
    default:
      return 0;
  }
}

// Turns a septet count into a character count, as an escaped character takes two septets: in
// "a€b", 3 septets cover 2 characters.
MUint ConvertGSM7length(const UCS2* text, MUint chars, MUint septets) {
  MUint used = 0, n = 0;
  MByte escaped, code;
  while (used < septets && n < chars) {
    // A count ending inside an escape pair charges one septet and includes the character. This
    // keeps used from passing septets, which would wrap the subtraction below.
    const MUint cost = (IsGSM7Char(text[n], &escaped, &code) && escaped && septets - used >= 2) ? 2 : 1;
    used += cost;
    n++;
  }
  // Septets beyond the text are added unchanged, so a position past the end stays past it.
  return n + (septets - used);
}

// Makes a deep copy of the object. Position and list links are not touched, so the target may
// already be in a list.
ESTATUS CloneEOTag(const TInfo* from, TInfo* to) {
  to->u = from->u;
  to->Type = IEI_EXTOBJ;
  to->ExtendedType = from->ExtendedType;
  to->BaseType = from->BaseType;
  to->ControlData = from->ControlData;
  to->Length = from->Length;
  to->ObjectRefNo = from->ObjectRefNo;
  // Owned data are copied below, never shared.
  switch (to->BaseType) {
    // The pointers copied with the union are cleared before anything is allocated. Otherwise a
    // failed allocation would leave two tags owning the same data, and destroying the list would
    // free them twice.
    case BT_PICTURE:
    case BT_ANIMATION:
      to->u.Anim.AnimData = nullptr;
      break;
    case BT_USERSOUND:
      to->u.Sound.iMelodyData = nullptr;
      to->u.Sound.pNoteMelody = nullptr;
      to->u.Sound.pPolyData = nullptr;
      break;
    case BT_VCARD:
    case BT_VCALENDAR:
    case BT_BINARY:
      to->u.Bin.BlobData = nullptr;
      break;
    default:
      break;
  }
  // Fields of records packed to 4 bytes are set by name, never by address.
  const MByte* src = nullptr;
  MUint n = 0;
  switch (from->ExtendedType) {
    case EO_IMELODY:
      src = from->u.Sound.iMelodyData;
      n = from->u.Sound.iMelodyLength;
      break;
    case EO_POLYPHONIC:
      src = from->u.Sound.pPolyData;
      n = from->u.Sound.PolyLength;
      break;
    case EO_VCARD:
    case EO_VCALENDAR:
      src = from->u.Bin.BlobData;
      n = from->u.Bin.BlobLength;
      break;
    // Predefined data are owned by neither tag, so the copied pointers may stay shared.
    case EO_PREDEFSOUND:
    case EO_PREDEFANIM:
      return ENoError;
    default:
      if (from->BaseType != BT_PICTURE && from->BaseType != BT_ANIMATION) return ENoError;
      src = from->u.Anim.AnimData;
      // Bitmaps have no stored length; their size follows from the geometry that GetPicData
      // checked.
      n = PictureSize(from->u.Anim.frames, from->u.Anim.HSizePixels, from->u.Anim.VSizePixels,
                      from->u.Anim.bitsPerPixel);
      break;
  }
  if (src == nullptr) return ENoError;
  MByte* b = CopyBytes(src, n);
  if (b == nullptr) return EOutOfMemory;
  switch (from->ExtendedType) {
    case EO_IMELODY:
      to->u.Sound.iMelodyData = b;
      break;
    case EO_POLYPHONIC:
      to->u.Sound.pPolyData = b;
      break;
    case EO_VCARD:
    case EO_VCALENDAR:
      to->u.Bin.BlobData = b;
      break;
    default:
      to->u.Anim.AnimData = b;
      break;
  }
  return ENoError;
}

// ---- Parser -------------------------------------------------------------------

ESTATUS EMSParser(SMS_PACKET** packets, MUint count, EMSTagOps** out) {
  EMSTagOps* ops = &gHeadTOp;
  ops->EMSInfoList = nullptr;
  ops->UPIPresent = 0;
  ops->VanillaText = nullptr;
  ops->VTextLen = 0;
  ops->boEditorFormat = 0;
  ops->next = nullptr;
  // Clears leftovers of an earlier parse, including its buffer pointers, before any element is
  // read.
  MEM_SET(&P, 0, sizeof P);
  MBool headersOff = 0;
  MBool sevenBitMessage = 0, first = 1;

  // The text of every segment in one buffer.
  u32 total = 0;
  for (MUint k = 0; packets != nullptr && k < count; k++) {
    MUint h, n;
    if (packets[k] != nullptr) total += SegmentChars(packets[k]->TPDUData, &h, &n);
  }
  // The text length is kept in 16 bits, hence the limit. The two extra bytes are for the
  // terminating zero.
  if (total > 0xFFFF || (ops->VanillaText = static_cast<UCS2*>(MemMgr_Allocate(total * 2 + 2))) == nullptr)
    return EOutOfMemory;
  ops->VanillaText[0] = 0;

  for (MUint k = 0; k < count; k++) {
    if (packets == nullptr || packets[k] == nullptr) continue;
    const TPDU& t = packets[k]->TPDUData;
    const bool seven = (t.iDCS & 0x0C) == 0;
    const bool ucs2 = (t.iDCS & 0x08) != 0;
    // The first packet present decides whether extended object positions count septets.
    if (first) sevenBitMessage = seven;
    first = 0;
    const MUint udBytes = UserDataBytes(t, seven);
    const bool udhi = (t.iHeaderByte1 & TP_UDHI) != 0;
    MUint hdrBytes = 0;
    if (udhi) {
      // A header that does not fit the user data ends the reading of headers.
      const MUint udhl = udBytes > 0 ? t.iUserData[0] : 0;
      hdrBytes = udhl + 1;
      ESTATUS r = EBadPDU;
      if (udBytes > 0 && hdrBytes <= udBytes) {
        if (headersOff) {
          // Once headers are off, later ones are no longer read, but hdrBytes still marks them so
          // that they do not appear as text.
          r = ENoError;
        } else {
          // The whole header is checked for form before any of its elements creates a tag.
          r = UDHIEICheck(t.iUserData + 1, udhl);
          if (r == ENoError) r = ParseUDH(t.iUserData + 1, udhl, ops);
        }
      }
      // A bad header stops header reading for this and all later segments, while tags already made
      // and the text are kept. Any other error discards the whole result.
      if (r == EBadPDU) {
        headersOff = 1;
      } else if (r != ENoError) {
        return Abandon(ops, r);
      }
    }
    MUint n;
    MUint h;
    SegmentChars(t, &h, &n);
    const MUint prev = ops->VTextLen;
    UCS2* text = ops->VanillaText;
    UCS2* at = text + prev;
    // A header longer than the user data leaves no text (and no pointer past it).
    const MByte* src = t.iUserData + (h < SMS_USER_DATA ? h : (MUint)SMS_USER_DATA);
    MUint got;
    if (seven)
      got = UnPack7BitToUCS2(src, &at, h, n);
    else if (ucs2)
      got = UnPack16BitToUCS2(src, &at, h, n);
    else
      got = UnPack8BitToUCS2(src, &at, h, n);
    // Terminated after each segment; the next one overwrites the zero.
    text[prev + got] = 0;
    if (seven) {
      // Basic elements stand at septets of this segment: as characters.
      for (TInfo* tag = ops->EMSInfoList; tag != nullptr; tag = tag->next) {
        // Extended objects are converted after the loop, when the whole text is known. Tags at or
        // before the start of this segment need no conversion.
        if (tag->Type == IEI_EXTOBJ || tag->Position <= P.TotalVanillaLength) continue;
        const MUint excess = tag->Position - P.TotalVanillaLength;
        // With 100 earlier characters and a segment starting with "€", septet 5 becomes character
        // 104, because the escape took one extra.
        tag->Position = (u16)(P.TotalVanillaLength + ConvertGSM7length(text + prev, got, excess));
      }
    }
    ops->VTextLen = (u16)(prev + got);
    // Updated only after the conversion above, which needs the total of the earlier segments.
    P.TotalVanillaLength = ops->VTextLen;
    ops->VTextEncoding = 1;
  }

  if (P.processingEO) {
    // The message ended before the object was complete, so its tag goes along with the gathered
    // bytes.
    TInfo* pending = P.currentEOTagList;
    Free(P.currentTagData);
    P.currentTagData = nullptr;
    P.processingEO = 0;
    RemoveTagFromList(pending, ops);
  }
  Free(P.currentCCData);
  P.currentCCData = nullptr;
  P.processingCC = 0;

  // Extended objects stand at septets of the whole message: as characters.
  // That and the 7-bit segments' own conversions (in a message of any first
  // coding) move tags past each other: the list goes back in order.
  TInfo* list = ops->EMSInfoList;
  bool unordered = false;
  for (TInfo* tag = list; tag != nullptr; tag = tag->next) {
    if (sevenBitMessage && tag->Type == IEI_EXTOBJ)
      tag->Position = (u16)ConvertGSM7length(ops->VanillaText, ops->VTextLen, tag->Position);
    // The previous tag has already been converted, so both positions are in characters here.
    if (tag->prev != nullptr && tag->prev->Position > tag->Position) unordered = true;
  }
  if (unordered) {
    ops->EMSInfoList = nullptr;
    while (list != nullptr) {
      // Read before the insertion, which rewrites the links of the tag.
      TInfo* next = list->next;
      InsertTagIntoList(list, ops);
      list = next;
    }
  }
  ops->UPIPresent = IsUPIMessage(ops);
  // The result is the static head, so it is released with DestroyEMSTagOps and replaced by the
  // next parse. On failure *out is not written.
  if (out != nullptr) *out = ops;
  return ENoError;
}

// Adds one step to EMSParser: in seven-bit messages, text format lengths become characters too.
ESTATUS EMSParser_ParseFromPDUArray(SMS_PACKET** packets, MUint count, EMSTagOps** out) {
  ESTATUS r = EMSParser(packets, count, out);
  if (r != ENoError) return r;
  const SMS_PACKET* first = nullptr;
  for (MUint k = 0; packets != nullptr && k < count && first == nullptr; k++) first = packets[k];
  if (first == nullptr || (first->TPDUData.iDCS & 0x0C) != 0) return ENoError;
  EMSTagOps* ops = &gHeadTOp;
  for (TInfo* tag = ops->EMSInfoList; tag != nullptr; tag = tag->next) {
    if (tag->BaseType != BT_TEXT) continue;
    // Positions are characters by now. One past the end is cut to the text length, so the
    // remaining length cannot wrap.
    const MUint pos = tag->Position < ops->VTextLen ? tag->Position : ops->VTextLen;
    // Counting starts at the tag's own position, as only escapes inside the formatted run matter:
    // 4 septets over "€ab" become 3 characters.
    tag->u.FText.Length =
        (u16)ConvertGSM7length(ops->VanillaText + pos, ops->VTextLen - pos, tag->u.FText.Length);
  }
  return ENoError;
}
