// The EMS packer: a message (on a working copy) into SMS-SUBMIT segments.
// Tags go as basic elements where one fits them, else as extended objects
// carried in a stream that fills the headers after the text; text and
// elements are split over concatenated segments.
#include "ems0int.h"

namespace {

// CONTINUATION is the size of a whole text format element: id, length, position, run length and
// format. TOTAL_PLACEHOLDER stands in the concatenation element until PackSegments knows the
// number of segments.
enum : MUint { UD_LIMIT = SMS_USER_DATA, SEPTET_LIMIT = 160, CONTINUATION = 5, TOTAL_PLACEHOLDER = 0x4E };

void Free(const void* p) {
  if (p != nullptr) MemMgr_Deallocate(const_cast<void*>(p));
}

// Relies on the numeric order of the element ids. A tag set to IEI_NONE is thereby passed over by
// NextBasic and not counted in any size.
bool IsBasic(const TInfo* t) { return t->Type >= IEI_TEXTFORMAT && t->Type <= IEI_VARPIC; }
bool IsSent(const TInfo* t, MBool includeProtected) { return includeProtected || !(t->ControlData & CD_ODI); }

// Returns t itself when it is basic, so a caller that wants to move on must pass t->next.
TInfo* NextBasic(TInfo* t) {
  while (t != nullptr && !IsBasic(t)) t = t->next;
  return t;
}

u32 BitmapSize(const TInfo* t) {
  const ANIM& a = t->u.Anim;
  return PictureSize(t->BaseType == BT_ANIMATION ? a.frames : 1, a.HSizePixels, a.VSizePixels, a.bitsPerPixel);
}

// Bytes of a tag's object data.
u32 DataSize(const TInfo* t) {
  switch (t->BaseType) {
    case BT_PREDEFSOUND:
    case BT_PREDEFANIM:
      return 1;
    case BT_BUILTINPIC:
    case BT_PICTURE:
    case BT_ANIMATION:
      return BitmapSize(t);
    case BT_USERSOUND:
      // iMelody data win over polyphonic data when a sound has both. CalcMediaChkSum and
      // FindEMSIEI choose the same way, and the three must agree.
      return t->u.Sound.iMelodyData != nullptr ? t->u.Sound.iMelodyLength : t->u.Sound.PolyLength;
    case BT_TEXT:
      // The run length and the format byte. With the 3 bytes GetTagSize adds, this makes the 5
      // bytes WriteBasic writes.
      return 2;
    default:
      return t->u.Bin.BlobLength;
  }
}

// The object data of an extended object, and where they come from.
ESTATUS ObjectData(const TInfo* t, const MByte** data, u32* n, MUint* head) {
  *head = 0;
  // head is the number of bytes that go before the data: width and height for a picture, and for
  // an animation also the frame count and a timing byte. A predefined object has no data pointer;
  // SetExtendedObject takes its single byte from the tag.
  switch (t->ExtendedType) {
    case EO_PREDEFSOUND:
    case EO_PREDEFANIM:
      *data = nullptr;
      *n = 1;
      return ENoError;
    case EO_IMELODY:
      *data = t->u.Sound.iMelodyData;
      *n = t->u.Sound.iMelodyLength;
      break;
    case EO_POLYPHONIC:
      *data = t->u.Sound.pPolyData;
      *n = t->u.Sound.PolyLength;
      break;
    case EO_BITMAP1:
    case EO_BITMAP2:
    case EO_BITMAP6:
      *head = 2;
      *data = t->u.Anim.AnimData;
      *n = BitmapSize(t);
      break;
    case EO_ANIM1:
    case EO_ANIM2:
    case EO_ANIM6:
      *head = 4;
      *data = t->u.Anim.AnimData;
      *n = BitmapSize(t);
      break;
    case EO_VCARD:
    case EO_VCALENDAR:
      *data = t->u.Bin.BlobData;
      *n = t->u.Bin.BlobLength;
      break;
    default:
      // An ExtendedType of 0xFF, which FindEMSIEI gives for an unsupported colour depth, ends here
      // and makes the whole pack fail.
      return EInvalidDataType;
  }
  if (*data == nullptr && *n != 0) return EInvalidObject;
  return ENoError;
}

// The working state of one pack.
struct Packer {
  // The text pointer is borrowed from the copy, so the copy must outlive the Packer. The eo buffer
  // belongs to the Packer and is freed at the end of EMS_PackWithForwarding.
  EMSTagOps* copy;
  const UCS2* text;
  MUint textLen;
  MBool ucs2;
  MBool includeProtected;
  MByte* eo;
  MUint eoLen;
};

// A tag placed beyond the text counts as standing at its end, so differences between positions
// never run past textLen.
MUint Pos(const Packer& k, const TInfo* t) { return t->Position < k.textLen ? t->Position : k.textLen; }

// Writes a basic element; returns its bytes.
MUint WriteBasic(const TInfo* t, MByte pos, MByte fmtLen, MByte* d) {
  // PackSegments has reserved GetTagSize bytes for the tag, so no case may write more than that.
  // The length byte d[1] leaves out the id and itself but counts the position: 32 bytes of picture
  // data give a length of 33 and 35 bytes in all.
  const ANIM& a = t->u.Anim;
  MUint n = 0;
  switch (t->Type) {
    case IEI_TEXTFORMAT:
      d[0] = IEI_TEXTFORMAT;
      d[1] = 3;
      d[2] = pos;
      d[3] = fmtLen;
      d[4] = t->u.FText.Format;
      return 5;
    case IEI_PREDEFSOUND:
      if (t->u.Sound.SoundNo >= 10) return 0;
      d[0] = IEI_PREDEFSOUND;
      d[1] = 2;
      d[2] = pos;
      d[3] = t->u.Sound.SoundNo;
      return 4;
    case IEI_PREDEFANIM:
      d[0] = IEI_PREDEFANIM;
      d[1] = 2;
      d[2] = pos;
      d[3] = a.AnimNo;
      return 4;
    case IEI_USERSOUND:
      n = t->u.Sound.iMelodyLength;
      d[0] = IEI_USERSOUND;
      d[1] = (MByte)(n + 1);
      d[2] = pos;
      MEM_CPY(d + 3, t->u.Sound.iMelodyData, n);
      return n + 3;
    case IEI_VARPIC:
      n = BitmapSize(t);
      d[0] = IEI_VARPIC;
      d[1] = (MByte)(n + 3);
      d[2] = pos;
      // The width is stored in bytes, which loses nothing because IsR4Tag accepts only widths that
      // are a multiple of 8.
      d[3] = (MByte)(a.HSizePixels / 8);
      d[4] = a.VSizePixels;
      MEM_CPY(d + 5, a.AnimData, n);
      return n + 5;
    case IEI_LARGEANIM:
    case IEI_SMALLANIM:
    case IEI_LARGEPIC:
    case IEI_SMALLPIC:
      n = BitmapSize(t);
      d[0] = t->Type;
      d[1] = (MByte)(n + 1);
      d[2] = pos;
      MEM_CPY(d + 3, a.AnimData, n);
      return n + 3;
    default:
      return 0;
  }
}

// Text bytes of a segment after a header of h bytes, for a septet count.
MUint TextBytes(const Packer& k, MUint chars, MUint septets, MUint h) {
  // In 7-bit coding the text starts on a septet boundary after the header, so its size in bytes
  // depends on h. It must be worked out again whenever the header grows.
  if (chars == 0) return 0;
  return k.ucs2 ? 2 * chars : NumBytesForNumSeptets(septets, h);
}



ESTATUS SetExtendedObject(const Packer& k, const TInfo* t, MUint* size, MByte* dst) {
  const MByte* data;
  u32 n;
  MUint head;
  ESTATUS r = ObjectData(t, &data, &n, &head);
  if (r != ENoError) return r;
  const u32 objLen = head + n;
  // The object length is a 16-bit field in the object header, and it counts the head bytes as well
  // as the data.
  if (objLen > 0xFFFF) return EInvalidObject;
  *size = 8 + objLen;
  // With no destination only the size is wanted; this is the first pass of
  // BuildUncompressedEOBuffer. The 8 bytes added to the size are id, reference, two of length,
  // control, type and two of position.
  if (dst == nullptr) return ENoError;
  const ANIM& a = t->u.Anim;
  dst[0] = IEI_EXTOBJ;
  dst[1] = t->ObjectRefNo;
  ems_Put16(dst + 2, (u16)objLen);
  dst[4] = t->ControlData;
  dst[5] = t->ExtendedType;
  // This position counts from the start of the whole message, unlike that of a basic element,
  // which counts from the start of its segment.
  ems_Put16(dst + 6, (u16)ConvertToGSM7length(k.text, Pos(k, t), k.ucs2));
  MByte* o = dst + 8;
  if (t->ExtendedType == EO_PREDEFSOUND) *o = t->u.Sound.SoundNo;
  if (t->ExtendedType == EO_PREDEFANIM) *o = a.AnimNo;
  if (head >= 2) {
    o[0] = a.HSizePixels;
    o[1] = a.VSizePixels;
  }
  if (head == 4) {
    // The high four bits hold the frame time in steps of 100 ms less one, the low four the repeat
    // count. 500 ms repeated once gives (5 - 1) << 4 | 1 = 0x41. The floor of 100 keeps the
    // subtraction from going below zero.
    const MUint ms = a.Duration < 100 ? 100 : a.Duration;
    o[2] = a.frames;
    o[3] = (MByte)(((ms / 100 - 1) % 16) << 4 | (a.repeatCnt % 16));
  }
  if (data != nullptr) MEM_CPY(o + head, data, n);
  return ENoError;
}

// The stream of extended objects, sized then written.
ESTATUS BuildUncompressedEOBuffer(Packer& k) {
  MUint total = 0;
  // The first pass adds up the sizes and the second writes into a buffer of exactly that total, so
  // both must visit the same tags in the same order. With nothing to send, eo stays null and eoLen
  // 0.
  for (int pass = 0; pass < 2; pass++) {
    MUint at = 0;
    for (const TInfo* t = k.copy->EMSInfoList; t != nullptr; t = t->next) {
      if (t->Type != IEI_EXTOBJ || !IsSent(t, k.includeProtected)) continue;
      MUint size = 0;
      ESTATUS r = SetExtendedObject(k, t, &size, pass == 0 ? nullptr : k.eo + at);
      if (r != ENoError) return r;
      at += size;
    }
    if (pass == 0) {
      total = at;
      if (total == 0) return ENoError;
      k.eo = static_cast<MByte*>(MemMgr_Allocate(total));
      if (k.eo == nullptr) return EOutOfMemory;
    }
  }
  k.eoLen = total;
  return ENoError;
}

void FindMessageIEIs(EMSTagOps* ops, MBool preferBasic) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) FindEMSIEI(t, preferBasic);
}

// Objects at the place of an extended object go as extended objects too.
void CheckColocatedIEIs(EMSTagOps* ops) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    if (t->Type != IEI_EXTOBJ) continue;
    // Looks forward only, and stops at the first tag with another position, so tags at one place
    // must be neighbours in the list. Text formatting stays basic, as FindEMSIEI has no extended
    // form for it.
    for (TInfo* u = t->next; u != nullptr && u->Position == t->Position; u = u->next)
      if (u->Type != IEI_EXTOBJ) FindEMSIEI(u, 0);
  }
}

u32 CalcMediaChkSum(const TInfo* t) {
  const MByte* data = nullptr;
  u32 n = 0;
  switch (t->BaseType) {
    case BT_BUILTINPIC:
    case BT_PICTURE:
    case BT_ANIMATION:
      data = t->u.Anim.AnimData;
      n = BitmapSize(t);
      break;
    case BT_USERSOUND:
      data = t->u.Sound.iMelodyData != nullptr ? t->u.Sound.iMelodyData : t->u.Sound.pPolyData;
      n = t->u.Sound.iMelodyData != nullptr ? t->u.Sound.iMelodyLength : t->u.Sound.PolyLength;
      break;
    case BT_VCARD:
    case BT_VCALENDAR:
    case BT_BINARY:
      data = t->u.Bin.BlobData;
      n = t->u.Bin.BlobLength;
      break;
    default:
      break;
  }
  u32 sum = 0;
  // A plain sum of bytes: the same bytes in another order give the same value, so equal sums do
  // not prove equal data. Tags without media data get 0.
  for (u32 i = 0; data != nullptr && i < n; i++) sum += data[i];
  return sum;
}

void CalcTagChkSums(EMSTagOps* ops) {
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) t->ChkSum = CalcMediaChkSum(t);
}

void RemoveDuplicateTags(EMSTagOps* ops) {
  // Numbers the extended objects from 0 in list order; SetExtendedObject writes the number into
  // the object header. The types must be final by now. Tags that are later held back have taken a
  // number too, so the numbers sent can have gaps.
  MByte ref = 0;
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next)
    if (t->Type == IEI_EXTOBJ) t->ObjectRefNo = ref++;
}

// The segments, with or without concatenation, onto *out; with a scratch
// record they are only counted. A tag that no segment can hold is not sent.
ESTATUS PackSegments(Packer& k, bool concat, u16 ref, bool ref16, SMS_PACKET_LIST** out, MUint* count,
                     SMS_PACKET_LIST* scratch) {
  const bool header = concat || k.eoLen != 0 || NextBasic(k.copy->EMSInfoList) != nullptr;
  SMS_PACKET_LIST* last = nullptr;
  // textPos counts characters of the message and streamPos bytes of the extended object stream.
  // eoRemain is what is left of an object begun but not finished; all three carry over from
  // segment to segment.
  MUint textPos = 0, streamPos = 0, eoRemain = 0, segments = 0;
  MByte eoIEI = 0;
  // End of a formatting run that began in an earlier segment and is still open, as a character
  // position; 0 means no run is open. contMode is its format byte.
  MUint contEnd = 0;
  MByte contMode = 0;
  TInfo* cur = NextBasic(k.copy->EMSInfoList);
  do {
    // The count starts at 1 and doubles as the sequence number in the concatenation element. The
    // loop runs at least once, so an empty message still gives one segment.
    if (++segments > EMS_MAX_SEGMENTS) return ENotEnoughSpace;
    SMS_PACKET_LIST* node = scratch;
    if (node == nullptr) {
      // Each new record is linked in at once, so that the caller can free a chain that was left
      // incomplete.
      node = static_cast<SMS_PACKET_LIST*>(MemMgr_Allocate(sizeof(SMS_PACKET_LIST)));
      if (node == nullptr) return EOutOfMemory;
      // Links of records packed to 4 bytes are set by name, never by address.
      if (last == nullptr)
        *out = node;
      else
        last->next = node;
      last = node;
    }
    InitialiseSMS_PACKET(&node->SmsPacket);
    node->next = nullptr;

    // used is the header size as planned: the length byte, then the 5 or 6 bytes SetConcatTag
    // writes, then what the loop below adds. Text and elements compete for the same bytes, so each
    // step tests both together.
    MUint used = header ? 1 : 0;
    if (concat) used += ref16 ? 6 : 5;
    const MUint segStart = textPos;
    MUint segChars = 0, septets = 0;
    TInfo* first = cur;
    bool contHere = false;
    for (;;) {
      // Elements at or before the current place go in before more text does. The text already
      // taken is measured again with the larger header, since its fill bits may change.
      if (cur != nullptr && Pos(k, cur) <= textPos) {
        const MUint size = GetTagSize(cur);
        if (TextBytes(k, segChars, septets, used + size) + used + size <= UD_LIMIT) {
          used += size;
          cur = NextBasic(cur->next);
          continue;
        }
        // Nothing but the fixed header is in this segment yet, so a later one would offer no more
        // room. Without this step the loop would make empty segments for the tag until the limit.
        if (first == cur && segChars == 0) {
          // Too big for any segment: left out.
          cur->Type = IEI_NONE;
          cur = NextBasic(cur->next);
          first = cur;
          continue;
        }
        break;
      }
      // Text is taken up to the next basic element, or to the end of the text if there is none. It
      // is 0 only when both text and elements are used up.
      const MUint limit = (cur != nullptr ? Pos(k, cur) : k.textLen) - textPos;
      if (limit == 0) break;
      // A run still open from an earlier segment needs its own format element here. The room is
      // set aside once, and only if at least one character fits beside it.
      const MUint reserve = contEnd > textPos && !contHere ? (MUint)CONTINUATION : 0u;
      // The fit is measured from the start of the segment, not from textPos, because the septets
      // of the whole segment are packed as one block. For 200 plain 7-bit characters and a 6-byte
      // header, the first segment takes 153 and the second 47.
      const MUint total = FindFittingChars(k.text + segStart, segChars + limit, used + reserve, k.ucs2);
      const MUint more = total > segChars ? total - segChars : 0;
      if (more == 0) break;
      if (reserve != 0) {
        contHere = true;
        used += reserve;
      }
      septets += k.ucs2 ? more : FindSeptetsInText(k.text + textPos, more);
      segChars += more;
      textPos += more;
      if (more < limit) break;
    }

    // The header: concatenation, continued formatting, basic elements.
    MByte* ud = node->SmsPacket.TPDUData.iUserData;
    // The header is now written in the order it was planned. The first byte is left open until the
    // final length is known.
    MUint off = header ? 1 : 0;
    if (concat) off += SetConcatTag(ud + off, ref, segments, ref16);
    const MUint segEnd = segStart + segChars;
    if (contHere) {
      const MUint upTo = contEnd < segEnd ? contEnd : segEnd;
      MByte* d = ud + off;
      d[0] = IEI_TEXTFORMAT;
      d[1] = 3;
      d[2] = 0;
      d[3] = (MByte)ConvertToGSM7length(k.text + segStart, upTo - segStart, k.ucs2);
      d[4] = contMode;
      off += CONTINUATION;
    }
    // The open run ends within this segment. This must come before the loop below, which may open
    // a new one.
    if (contEnd <= segEnd) contEnd = 0;
    for (TInfo* t = first; t != cur; t = NextBasic(t->next)) {
      const MUint pos = Pos(k, t) > segStart ? Pos(k, t) : segStart;
      MByte fmtLen = 0;
      if (t->Type == IEI_TEXTFORMAT) {
        // A run that crosses the end of the segment is cut there and the rest left to contEnd. In
        // long 7-bit text with a 6-byte header, a run over characters 100 to 200 adds 5 bytes, so
        // the segment ends at 147: the run gets length 47 here and 53 in the next segment.
        MUint end = t->Position + t->u.FText.Length;
        if (end > k.textLen) end = k.textLen;
        const MUint upTo = end < segEnd ? end : segEnd;
        fmtLen = (MByte)ConvertToGSM7length(k.text + pos, upTo > pos ? upTo - pos : 0, k.ucs2);
        if (end > segEnd) {
          contEnd = end;
          contMode = t->u.FText.Format;
        }
      }
      off += WriteBasic(t, (MByte)ConvertToGSM7length(k.text + segStart, pos - segStart, k.ucs2), fmtLen, ud + off);
    }

    // Extended objects after the last text.
    if (cur == nullptr && textPos == k.textLen) {
      while (streamPos < k.eoLen || eoRemain != 0) {
        // An object is begun only if its full header fits, so a header is not split over segments.
        // An object already begun needs just id, length and one byte of data to go on.
        if (eoRemain == 0) {
          const MByte iei = k.eo[streamPos];
          if (!IsSpaceForEOHeader(off + TextBytes(k, segChars, septets, off), iei, UD_LIMIT)) break;
          eoIEI = iei;
          // Bytes that follow the id in the stream: 7 of header, then the object itself. An object
          // length of 10 gives 17. The length is read before streamPos moves past the id.
          eoRemain = iei == IEI_EXTOBJ ? 7u + ems_Get16(k.eo + streamPos + 2) : 3u;
          streamPos++;
        } else if (off + 3 + TextBytes(k, segChars, septets, off + 3) > UD_LIMIT) {
          break;
        }
        ud[off] = eoIEI;
        // The length byte is filled in after the loop, when it is known how many bytes this
        // segment could take.
        const MUint lenAt = off + 1;
        off += 2;
        MUint n = 0;
        // Tested byte by byte, because each header byte can change the fill bits before 7-bit text
        // and so the size of that text.
        while (eoRemain != 0 && off + 1 + TextBytes(k, segChars, septets, off + 1) <= UD_LIMIT) {
          ud[off++] = k.eo[streamPos++];
          eoRemain--;
          n++;
        }
        ud[lenAt] = (MByte)n;
        // The segment is full with the object unfinished. The next one repeats the id from eoIEI
        // and goes on at streamPos.
        if (eoRemain != 0) break;
      }
    }

    TPDU& tp = node->SmsPacket.TPDUData;
    tp.iHeaderByte1 = header ? (MByte)(TP_MTI_SUBMIT | TP_UDHI) : (MByte)TP_MTI_SUBMIT;
    // The header length does not count its own byte.
    if (header) ud[0] = (MByte)(off - 1);
    if (k.ucs2) {
      // The two coding values differ in the alphabet, UCS2 here and 7-bit below. The user data
      // length follows it: bytes for UCS2, septets for 7-bit, header included.
      tp.iDCS = 0x19;
      tp.iUserDataLength = (MByte)(PackUCS2ToEight(ud + off, k.text + segStart, segChars) + off);
    } else {
      tp.iDCS = 0x11;
      const MUint bits = PackSevenBitsToEight(ud + off, k.text + segStart, off, segChars);
      // Header bits and text bits rounded up to whole septets: a header of 6 bytes and 153 septets
      // of text give 160.
      tp.iUserDataLength = (MByte)((off * 8 + bits + 6) / 7);
    }
  } while (cur != nullptr || textPos < k.textLen || streamPos < k.eoLen || eoRemain != 0);

  *count = segments;
  // The total is known only now. It is patched at a fixed offset, so the concatenation element
  // must stay the first in the header. A counting run has no chain and skips this.
  if (concat && scratch == nullptr)
    for (SMS_PACKET_LIST* n = *out; n != nullptr; n = n->next)
      n->SmsPacket.TPDUData.iUserData[ref16 ? 5 : 4] = (MByte)segments;
  return ENoError;
}

// Bytes of everything sent; a message of more than this may need more
// segments than a concatenation can number, and is counted first.
enum : MUint { COUNT_FIRST_BYTES = 8000 };
MUint Payload(const Packer& k) {
  // Segment headers and the splitting of objects are left out, so the real need is somewhat
  // higher. Tags held back must already be IEI_NONE.
  MUint n = CalcBytesForText(k.text, k.textLen, k.ucs2, 0) + k.eoLen;
  for (const TInfo* t = k.copy->EMSInfoList; t != nullptr; t = t->next)
    if (IsBasic(t)) n += GetTagSize(t);
  return n;
}

}  // namespace

// ---- Sizes ------------------------------------------------------------------------

MBool IsConcatenationRequired(const EMSTagOps* ops, MUint eoBytes) {
  // Tests the text alone, then the header alone, then both together. A 0 is not final: eoBytes
  // lacks the length byte each object gets in a segment, so EMS_PackWithForwarding packs again if
  // a second segment turns out to be needed.
  const TInfo* list = ops->EMSInfoList;
  const MBool ucs2 = ops->VTextEncoding != 0;
  const MUint h = list != nullptr ? 1 : 0;
  if (CalcBytesForText(ops->VanillaText, ops->VTextLen, ucs2, h) + h > UD_LIMIT) return 1;
  MUint s = eoBytes;
  for (const TInfo* t = list; t != nullptr; t = t->next)
    if (IsBasic(t)) s += GetTagSize(t);
  if (s > UD_LIMIT - 1) return 1;
  return s != 0 && s + 1 + CalcBytesForText(ops->VanillaText, ops->VTextLen, ucs2, s + 1) >= UD_LIMIT + 1;
}

MBool IsSpaceForEOHeader(MUint used, MByte iei, MUint limit) {
  // For an extended object: id, length and the 7 header bytes that lead the object. PackSegments
  // relies on this to find room for the whole header.
  const MUint need = iei == IEI_EXTOBJ ? 9 : (iei == IEI_REUSEOBJ || iei == IEI_COMPRESSION) ? 5 : 3;
  return used + need <= limit;
}

MUint GetTagSize(const TInfo* tag) {
  const u32 data = DataSize(tag);
  const MByte type = tag->Type;
  // Id, length and position come on top of the data. An animation of 128 data bytes takes 131 this
  // way, but 128 + 9 + 4 = 141 as an extended object.
  if (type >= IEI_TEXTFORMAT && type <= IEI_SMALLPIC) return data + 3;
  if (type == IEI_VARPIC) return data + 5;
  if (type == IEI_REUSEOBJ) return 4;
  if (type == IEI_EXTOBJ) {
    const MByte e = tag->ExtendedType;
    return data + 9 + (e >= EO_BITMAP1 && e <= EO_BITMAP6 ? 2 : 0) + (e >= EO_ANIM1 && e <= EO_ANIM6 ? 4 : 0);
  }
  return data + 2;
}

MUint CalcBytesForText(const UCS2* text, MUint chars, MBool ucs2, MUint headerBytes) {
  if (chars == 0) return 0;
  if (ucs2) return 2 * chars;
  return NumBytesForNumSeptets(FindSeptetsInText(text, chars), headerBytes);
}

MUint FindFittingChars(const UCS2* text, MUint maxChars, MUint headerBytes, MBool ucs2) {
  if (headerBytes >= UD_LIMIT) return 0;
  MUint n = maxChars;
  if (ucs2) {
    // An odd byte left over stays unused, as a UCS2 character is not split: a 6-byte header leaves
    // (140 - 6) / 2 = 67 characters.
    const MUint room = (UD_LIMIT - headerBytes) / 2;
    return n < room ? n : room;
  }
  const MUint room = SEPTET_LIMIT - NumSeptetsInNumBytes(headerBytes);
  // First assumes one septet for each character, which is the most that can fit. The loop then
  // drops characters from the end while the escaped ones, such as the euro sign, make the text too
  // long.
  if (n > room) n = room;
  MUint septets = FindSeptetsInText(text, n);
  MByte escaped, code;
  while (n > 0 && NumBytesForNumSeptets(septets, headerBytes) + headerBytes > UD_LIMIT) {
    n--;
    // An escaped character gives back both its septets, so an escape is never parted from the code
    // after it.
    septets -= (IsGSM7Char(text[n], &escaped, &code) && escaped) ? 2 : 1;
  }
  return n;
}

MUint ConvertToGSM7length(const UCS2* text, MUint chars, MBool ucs2) {
  // Positions and run lengths count septets in 7-bit text, so an escaped character counts as two,
  // and characters in UCS2.
  return ucs2 ? chars : FindSeptetsInText(text, chars);
}

MBool IsR4Tag(const TInfo* tag, MByte* iei) {
  // A basic element has no field for control data, so a tag that carries some must go as an
  // extended object.
  if (tag->ControlData != 0) return 0;
  const ANIM& a = tag->u.Anim;
  switch (tag->BaseType) {
    case BT_BUILTINPIC:
    case BT_PICTURE:
      // The widths must be whole bytes. The two fixed sizes are tried first; other pictures must
      // stay below 128 bytes: 56 x 16 gives 112 and passes, 64 x 16 gives 128 and does not.
      if (a.bitsPerPixel != 1 || a.HSizePixels % 8 != 0 || a.HSizePixels == 0 || a.VSizePixels == 0) return 0;
      if (a.HSizePixels == 16 && a.VSizePixels == 16) {
        *iei = IEI_SMALLPIC;
      } else if (a.HSizePixels == 32 && a.VSizePixels == 32) {
        *iei = IEI_LARGEPIC;
      } else if ((MUint)a.HSizePixels * a.VSizePixels / 8 < 128) {
        *iei = IEI_VARPIC;
      } else {
        return 0;
      }
      return 1;
    case BT_ANIMATION:
      // Basic animations have no field for frame count, time or repeats, so only tags with these
      // fixed values can go that way without loss.
      if (a.bitsPerPixel != 1 || a.frames != 4 || a.Duration != 500 || a.repeatCnt > 1) return 0;
      if (a.HSizePixels == 16 && a.VSizePixels == 16) {
        *iei = IEI_LARGEANIM;
      } else if (a.HSizePixels == 8 && a.VSizePixels == 8) {
        *iei = IEI_SMALLANIM;
      } else {
        return 0;
      }
      return 1;
    case BT_USERSOUND:
      if (tag->u.Sound.pPolyData != nullptr || tag->u.Sound.PolyLength != 0 || tag->u.Sound.iMelodyData == nullptr ||
          tag->u.Sound.iMelodyLength > 128)
        return 0;
      *iei = IEI_USERSOUND;
      return 1;
    case BT_VCARD:
    case BT_VCALENDAR:
      return 0;
    default:
      *iei = tag->Type;
      return tag->Type != IEI_EXTOBJ;
  }
}

MByte FindEMSIEI(TInfo* tag, MBool preferBasic) {
  // Indexed by bits per pixel: 1, 2 and 6 have an object type, and 0xFF marks the depths that have
  // none.
  static const MByte kPicture[7] = {0xFF, EO_BITMAP1, EO_BITMAP2, 0xFF, 0xFF, 0xFF, EO_BITMAP6};
  static const MByte kAnim[7] = {0xFF, EO_ANIM1, EO_ANIM2, 0xFF, 0xFF, 0xFF, EO_ANIM6};
  MByte iei = 0;
  // Has a meaning for pictures and animations only; the other cases must not use it.
  const MByte bpp = tag->u.Anim.bitsPerPixel;
  switch (tag->BaseType) {
    case BT_PREDEFSOUND:
      // Predefined sounds and animations go basic without asking IsR4Tag, so their control data
      // are not looked at here.
      if (preferBasic) return tag->Type = IEI_PREDEFSOUND;
      tag->ExtendedType = EO_PREDEFSOUND;
      break;
    case BT_PREDEFANIM:
      if (preferBasic) return tag->Type = IEI_PREDEFANIM;
      tag->ExtendedType = EO_PREDEFANIM;
      break;
    case BT_BUILTINPIC:
    case BT_PICTURE:
      if (preferBasic && IsR4Tag(tag, &iei)) return tag->Type = iei;
      tag->ExtendedType = bpp < 7 ? kPicture[bpp] : 0xFF;
      break;
    case BT_ANIMATION:
      if (preferBasic && IsR4Tag(tag, &iei)) return tag->Type = iei;
      tag->ExtendedType = bpp < 7 ? kAnim[bpp] : 0xFF;
      break;
    case BT_USERSOUND:
      if (preferBasic && IsR4Tag(tag, &iei)) return tag->Type = iei;
      tag->ExtendedType = tag->u.Sound.iMelodyData != nullptr ? EO_IMELODY : EO_POLYPHONIC;
      break;
    case BT_TEXT:
      return tag->Type = IEI_TEXTFORMAT;
    case BT_VCARD:
      tag->ExtendedType = EO_VCARD;
      break;
    case BT_VCALENDAR:
      tag->ExtendedType = EO_VCALENDAR;
      break;
    default:
      return tag->Type;
  }
  return tag->Type = IEI_EXTOBJ;
}

MUint SetConcatTag(MByte* dst, MUint ref, MUint seq, MBool ref16) {
  if (ref16) {
    dst[0] = IEI_CONCAT16;
    dst[1] = 4;
    ems_Put16(dst + 2, (u16)ref);
    dst[4] = TOTAL_PLACEHOLDER;
    dst[5] = (MByte)seq;
    return 6;
  }
  // The short form keeps the low byte of the reference only: 0x1234 goes out as 0x34.
  dst[0] = IEI_CONCAT8;
  dst[1] = 3;
  dst[2] = (MByte)ref;
  dst[3] = TOTAL_PLACEHOLDER;
  dst[4] = (MByte)seq;
  return 5;
}

// ---- Working copy -----------------------------------------------------------------

EMSTagOps* MakeTagListCopy(const EMSTagOps* ops) {
  EMSTagOps* c = static_cast<EMSTagOps*>(MemMgr_Allocate(sizeof(EMSTagOps)));
  if (c == nullptr) return nullptr;
  *c = *ops;
  // The pointers taken over from the source are cleared before anything can fail, as
  // DestroyTagListCopy would otherwise free the caller's list and text.
  c->EMSInfoList = nullptr;
  c->VanillaText = nullptr;
  c->VTextLen = 0;
  c->ParagraphCount = 0;
  c->next = nullptr;
  // The text of a message in PDU form is copied too.
  if (ops->VanillaText != nullptr) {
    c->VanillaText = static_cast<UCS2*>(MemMgr_Allocate(ops->VTextLen * 2u + 2));
    if (c->VanillaText == nullptr) {
      DestroyTagListCopy(c);
      return nullptr;
    }
    MEM_CPY(c->VanillaText, ops->VanillaText, ops->VTextLen * 2u);
    c->VanillaText[ops->VTextLen] = 0;
    c->VTextLen = ops->VTextLen;
  }
  TInfo* last = nullptr;
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    TInfo* n = static_cast<TInfo*>(MemMgr_Allocate(sizeof(TInfo)));
    if (n == nullptr) {
      DestroyTagListCopy(c);
      return nullptr;
    }
    *n = *t;
    n->next = nullptr;
    n->prev = last;
    if (last != nullptr)
      last->next = n;
    else
      c->EMSInfoList = n;
    last = n;
    if (t->BaseType == BT_TEXT) {
      // The node is already in the list, so its pointer must not be the caller's when an
      // allocation fails. Pictures, sounds and binary data are not copied: those pointers stay
      // shared with the source, which must live until packing ends.
      n->u.FText.pData = nullptr;
      if (t->u.FText.pData != nullptr && t->u.FText.Length != 0) {
        n->u.FText.pData = static_cast<UCS2*>(MemMgr_Allocate(t->u.FText.Length * 2u));
        if (n->u.FText.pData == nullptr) {
          DestroyTagListCopy(c);
          return nullptr;
        }
        MEM_CPY(n->u.FText.pData, t->u.FText.pData, t->u.FText.Length * 2u);
      }
    }
  }
  return c;
}

void DestroyTagListCopy(EMSTagOps* copy) {
  if (copy == nullptr) return;
  for (TInfo* t = copy->EMSInfoList; t != nullptr;) {
    TInfo* next = t->next;
    // Frees just what MakeTagListCopy allocated. Media pointers of other tags are left alone, as
    // they belong to the caller's message.
    if (t->BaseType == BT_TEXT) Free(t->u.FText.pData);
    MemMgr_Deallocate(t);
    t = next;
  }
  Free(copy->VanillaText);
  MemMgr_Deallocate(copy);
}

// ---- Entry ------------------------------------------------------------------------

ESTATUS EMS_Packer(EMSTagOps* ops, SMS_PACKET_LIST** out, MUint unused) {
  return EMS_PackWithForwarding(ops, out, 0, unused);
}

ESTATUS EMS_PackWithForwarding(EMSTagOps* ops, SMS_PACKET_LIST** out, MBool includeProtected, MUint) {
  if (out == nullptr) return ENullsForbidden;
  *out = nullptr;
  if (ops == nullptr) return ENullsForbidden;
  // Types, numbers and encoding are all changed on this copy, so the caller's tags keep their own.
  EMSTagOps* copy = MakeTagListCopy(ops);
  if (copy == nullptr) return EOutOfMemory;
  ESTATUS r = ENoError;
  if (copy->boEditorFormat) {
    // The end-of-message text of the viewer is no part of the message.
    for (TInfo* t = copy->EMSInfoList; t != nullptr;) {
      TInfo* next = t->next;
      if (t->BaseType == BT_TEXT && t->SubType == ST_ENDTEXT) TagManager_RemoveTagFromList(t, copy, 1);
      t = next;
    }
    r = TagManager_PrePack(copy);
  }
  // Set up after the editor branch, so that it takes the text as that branch leaves it. The UCS2
  // flag is provisional until the encoding is settled below.
  Packer k = {copy, copy->VanillaText, copy->VTextLen, 1, includeProtected, nullptr, 0};
  if (r == ENoError) {
    // The order matters: types first, then the change to extended form, then the numbering, which
    // looks at the final types.
    FindMessageIEIs(copy, 1);
    CheckColocatedIEIs(copy);
    CalcTagChkSums(copy);
    RemoveDuplicateTags(copy);
    // Tags that are not sent take no place.
    for (TInfo* t = copy->EMSInfoList; t != nullptr; t = t->next)
      if (!IsSent(t, includeProtected)) t->Type = IEI_NONE;
    // One character outside the 7-bit alphabet, or a device set to Unicode, keeps the encoding as
    // it is. This must be settled before the object stream is built, since the positions in it
    // depend on it.
    if (DeviceGetDataCodingScheme() != EUnicode && IsTextGSM7(k.text, k.textLen)) copy->VTextEncoding = 0;
    k.ucs2 = copy->VTextEncoding != 0;
    r = BuildUncompressedEOBuffer(k);
  }
  bool concat = r == ENoError && IsConcatenationRequired(copy, k.eoLen);
  MUint segments = 0, is16 = 0;
  // A reference is drawn only when it is needed, and its size fixes whether the concatenation
  // element takes 5 or 6 bytes.
  u16 ref = concat ? DeviceGetNextMsgRef16(&is16) : 0;
  if (r == ENoError && concat && Payload(k) > COUNT_FIRST_BYTES) {
    // One record written over and over: more than 255 segments are refused
    // before the chain is built.
    SMS_PACKET_LIST* scratch = static_cast<SMS_PACKET_LIST*>(MemMgr_Allocate(sizeof(SMS_PACKET_LIST)));
    r = scratch == nullptr ? EOutOfMemory : PackSegments(k, true, ref, is16 != 0, out, &segments, scratch);
    Free(scratch);
  }
  if (r == ENoError) r = PackSegments(k, concat, ref, is16 != 0, out, &segments, nullptr);
  // Tags the first run found too big stay IEI_NONE in the copy, so the second run does not meet
  // them again.
  if (r == ENoError && !concat && segments > 1) {
    // A message that needs a second segment goes concatenated.
    FreeSMS_PACKET_LIST(*out);
    *out = nullptr;
    ref = DeviceGetNextMsgRef16(&is16);
    r = PackSegments(k, true, ref, is16 != 0, out, &segments, nullptr);
  }
  if (r == ENotEnoughSpace) {
    FreeSMS_PACKET_LIST(*out);
    *out = nullptr;
  }
  Free(k.eo);
  DestroyTagListCopy(copy);
  return r;
}
