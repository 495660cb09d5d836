// Content types, file names, screen geometry and the object manager of the
// test device layer. The object manager reads a file of the media
// directory only when the engine retrieves its bytes.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "mmscodecs.h"
#include "mmsdevice.h"
#include "mmsdevtab.h"
#include "mmsdevscreen.h"
#include "mmsdevtest.h"
#include "mmsglobals.h"

namespace {

using mmsdevtest::Rec;

// Folds only the ASCII letters, by adding 32 to A to Z, so the result does not depend on the
// locale. Both texts must end together: a text does not match a longer one that starts with it.
bool SameText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The result points into Rec().media and is good only while that list is left unchanged. With
// duplicate ids the first entry is used.
const mmsdevtest::MediaObject* Find(MDword id) {
  for (const mmsdevtest::MediaObject& m : Rec().media)
    if (m.id == id) return &m;
  return nullptr;
}

std::filesystem::path PathOf(const mmsdevtest::MediaObject& m) { return std::filesystem::path(Rec().mediaDir) / m.file; }

// Installed as the block's freeFunc by OM_GetAttrib. The name goes first because its pointer is
// stored inside the block.
void FreeAttrib(void* p) {
  auto* a = static_cast<Q7_S_OBJECT_ATTRIB*>(p);
  MMS_MemMgr_Deallocate(a->objectFile.pFileName);
  MMS_MemMgr_Deallocate(a);
}

// Counterpart for OM_RetrieveObject: the data is freed before the item that points to it.
void FreeItem(void* p) {
  auto* i = static_cast<Q7_S_OBJECT_ITEM*>(p);
  MMS_MemMgr_Deallocate(i->pData);
  MMS_MemMgr_Deallocate(i);
}

}  // namespace

const MIME_S_CONT_TYPE_TABLE* DeviceDecodeMimeType(const u16* apWellKnown, const u16* apType, const char* apText) {
  const MIME_S_CONT_TYPE_TABLE* t = mmsdevtest::kContentTypes;
  const MIME_S_CONT_TYPE_TABLE* last = &t[mmsdevtest::CONTENT_TYPE_ROWS];
  for (const MIME_S_CONT_TYPE_TABLE* r = t; r != last; ++r) {
    // The first non-null key in the order well-known value, type, text decides alone. A well-known
    // value that is not in the table does not fall back to the type or the text.
    if (apWellKnown != nullptr) {
      if (r->nWellknowValue == *apWellKnown) return r;
    } else if (apType != nullptr) {
      if (r->eContTypeEnum == *apType) return r;
    } else if (apText != nullptr && SameText(r->contStr, apText)) {
      return r;
    }
  }
  // No match is reported as the address at index CONTENT_TYPE_ROWS, not as null, so callers have
  // to compare with that address.
  return last;
}

const char* DeviceGetFileExtension(Q7_E_OBJECT_TYPE aeType) {
  for (size_t i = 0; i < mmsdevtest::EXTENSION_ROWS; ++i)
    if (mmsdevtest::kExtensions[i].type == aeType) return mmsdevtest::kExtensions[i].ext;
  return nullptr;
}

MUint DeviceGetMaxFilenameLength() { return 30; }
void DeviceMMSGetClientRect(V3_MRect* apRect) {
  *apRect = Rec().clientRect;
  // The scroll bar takes 4 off the right edge: a right edge of 176 becomes 172. The answer changes
  // between DeviceEnableScroll and DeviceDisableScroll, so a rectangle fetched earlier can be out
  // of date.
  if (Rec().scrollBar) apRect->bottomRight.uX = static_cast<MInt16>(apRect->bottomRight.uX - 4);
}
V3_ESTATUS DeviceEnableScroll() {
  ++Rec().scrollEnables;
  // Set whatever scrollStatus says, so the client area narrows even when a failure status is
  // returned.
  Rec().scrollBar = true;
  return Rec().scrollStatus;
}
V3_ESTATUS DeviceDisableScroll() {
  Rec().scrollBar = false;
  return Rec().scrollStatus;
}
void DeviceMMSDrawText(const V3_MPoint* apPoint, const UCS2* apText, MUint aCount, u8 aStyle, const COLOR* apColour) {
  if (apPoint == nullptr || apText == nullptr) return;
  const COLOR colour = apColour != nullptr ? *apColour : COLOR{0};
  // Exactly aCount characters are copied, so the text needs no terminator and may be released
  // after the call. Recording does not depend on Rec().paint, which only decides whether pixels
  // are drawn as well.
  Rec().texts.push_back({*apPoint, std::u16string(apText, apText + aCount), aStyle, colour});
  if (Rec().paint) mmsdevtest::PaintText(apPoint->uX, apPoint->uY, apText, aCount, aStyle, colour);
}
void DeviceMMSClearRegion(const V3_MRegion* apRegion) {
  if (apRegion == nullptr) return;
  Rec().clears.push_back(*apRegion);
  if (Rec().paint)
    mmsdevtest::PaintFill(apRegion->pTopLeft.uX, apRegion->pTopLeft.uY, apRegion->uWidth, apRegion->uHeight,
                          mmsdevtest::WHITE);
}
void DeviceMMSClearOffscreenBuffer() {
  ++Rec().bufferClears;
  if (Rec().paint) std::fill(Rec().offscreen.begin(), Rec().offscreen.end(), mmsdevtest::WHITE);
}
void DeviceUpdateScreen() {
  ++Rec().screenUpdates;
  if (Rec().paint) mmsdevtest::ShowRect(0, 0, mmsdevtest::SCREEN_W, mmsdevtest::SCREEN_H);
}
void DeviceUpdateScreenRegion(const V3_MRect* apRect) {
  if (apRect == nullptr) return;
  Rec().regionUpdates.push_back(*apRect);
  if (Rec().paint) mmsdevtest::ShowRect(apRect->topLeft.uX, apRect->topLeft.uY, apRect->bottomRight.uX, apRect->bottomRight.uY);
}
V3_ESTATUS DeviceSetTitle(const EV_S_TITLE_INFO* apTitle) {
  // A null title is accepted and leaves no record; DeviceSetScroll treats null in the same way.
  if (apTitle == nullptr) return V3_ENoError;
  Rec().titles.push_back(*apTitle);
  if (Rec().paint) mmsdevtest::PaintTitle(*apTitle);
  return V3_ENoError;
}
V3_ESTATUS DeviceSetScroll(const EV_S_SCROLL_INFO* apInfo) {
  if (apInfo == nullptr) return V3_ENoError;
  Rec().scrolls.push_back(*apInfo);
  if (Rec().paint) mmsdevtest::PaintScroll(*apInfo);
  return V3_ENoError;
}
V3_ESTATUS DeviceImageRender(const MByte* apData, Q7_E_OBJECT_TYPE aType, const V3_MSize* apScaledSize,
                             const V3_MPoint* apSourceOffset, const V3_MRegion* apDestination, u16 aFrameNumber,
                             MBool aStartRender, MUint* apDuration, V3_MRegion* apRendered, void** apCodecInfo,
                             MDword aObjSize) {
  ++Rec().imageRenders;
  // Models the time a decode takes. DeviceGetSystemTick adds tickExtraMs but AdvanceClock does not
  // look at it, so the tick moves on without making any timer due.
  if (aStartRender) Rec().tickExtraMs += Rec().decodeMs;
  auto* info = reinterpret_cast<M_CODEC_INFO*>(apCodecInfo);
// Keeps the argument list of the four codec calls in one place; info is the local cast made above.
#define FW_RENDER_ARGS                                                                                         \
  apData, aType, apScaledSize, apSourceOffset, apDestination, aFrameNumber, aStartRender, apDuration, apRendered, \
      info, aObjSize
  switch (aType) {
    case EMtMimeJpeg: return JPEGImageRender(FW_RENDER_ARGS);
    case EMtMimeGif: return GIFImageRender(FW_RENDER_ARGS);
    case EMtMimeWbmp: return WBMPImageRender(FW_RENDER_ARGS);
    case EMtMimePng: return PNGImageRender(FW_RENDER_ARGS);
    // BMP ends here as well: it has parameters and a deallocator below, but no render case.
    default: return V3_EInvalidMediaType;
  }
#undef FW_RENDER_ARGS
}
V3_ESTATUS DeviceImageDeallocate(void** apCodecInfo, Q7_E_OBJECT_TYPE aType) {
  auto* info = reinterpret_cast<M_CODEC_INFO*>(apCodecInfo);
  switch (aType) {
    case EMtMimeJpeg: return JPEGImageDeallocate(info, aType);
    case EMtMimeGif: return GIFImageDeallocate(info, aType);
    case EMtMimeWbmp: return WBMPImageDeallocate(info, aType);
    case EMtMimePng: return PNGImageDeallocate(info, aType);
    case EMtMimeBmp: return BMPImageDeallocate(info, aType);
    // A type without a codec has nothing to free, so this counts as success.
    default: return V3_ENoError;
  }
}
V3_ESTATUS DeviceImageStopRendering(const MByte*, Q7_E_OBJECT_TYPE, void*, MDword) {
  ++Rec().renderStops;
  return V3_ENoError;
}
u8 DeviceConfigDefaultFitAttribute() { return Rec().defaultFit; }
MBool DeviceConfigLayoutInPixels() { return Rec().layoutInPixels ? MTrue : MFalse; }
u16 DeviceConfigMaxPvxUrlLength() { return Rec().maxPvxUrlLength; }
V3_ESTATUS DeviceImageGetParameters(const MByte* apData, Q7_E_OBJECT_TYPE aType, V3_MSize* apSize, u16* apDisposal,
                                    u16* apFrames, u16* apRepeat, MDword aObjectSize) {
  if (apData == nullptr) return V3_EBadArgument;
  switch (aType) {
    case EMtMimeJpeg: return JPEGImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize);
    case EMtMimeGif: return GIFImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize);
    case EMtMimeWbmp: return WBMPImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize);
    case EMtMimePng: return PNGImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize);
    case EMtMimeBmp: return BMPImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize);
    default: return V3_ENotSupported;
  }
}
V3_ESTATUS DeviceImageGetScaledSize(const MByte* apData, Q7_E_OBJECT_TYPE aType, V3_MSize aBox, V3_MSize* apSize,
                                    MDword aObjectSize) {
  V3_MSize s{};
  // Only the size is wanted, so the other results are passed as null.
  const V3_ESTATUS r = DeviceImageGetParameters(apData, aType, &s, nullptr, nullptr, nullptr, aObjectSize);
  if (r != V3_ENoError) return r;
  // Zero sides are refused here because the image sides are divisors below.
  if (s.uWidth == 0 || s.uHeight == 0 || aBox.uWidth == 0 || aBox.uHeight == 0) return V3_EBadArgument;
  // Kept in proportion, made smaller only.
  if (s.uWidth > aBox.uWidth || s.uHeight > aBox.uHeight) {
    const u64 byWidth = static_cast<u64>(aBox.uWidth) * s.uHeight;  // compare w/W and h/H
    const u64 byHeight = static_cast<u64>(aBox.uHeight) * s.uWidth;
    // Cross-multiplied to compare the two ratios without fractions. For 640x480 in a 176x144 box,
    // 176 * 480 = 84480 is below 144 * 640 = 92160, so the width sets the scale and the result is
    // 176x132.
    if (byWidth <= byHeight) {
      // The minimum of 1 keeps a very flat image from vanishing: 1000x2 in a 100x100 box would
      // otherwise get the height 2 * 100 / 1000 = 0.
      s.uHeight = static_cast<u16>(std::max<u64>(1, static_cast<u64>(s.uHeight) * aBox.uWidth / s.uWidth));
      s.uWidth = aBox.uWidth;
    } else {
      // For 480x640 in a 176x144 box the height sets the scale: the width is 480 * 144 / 640 =
      // 108, giving 108x144.
      s.uWidth = static_cast<u16>(std::max<u64>(1, static_cast<u64>(s.uWidth) * aBox.uHeight / s.uHeight));
      s.uHeight = aBox.uHeight;
    }
  }
  *apSize = s;
  return V3_ENoError;
}
// Placeholders of one colour each, their pixels 16 bytes after the start
// (low byte first).
const V3_M_MMS_BitStruct* DeviceGetResource(u16 aId) {
  // Static because the caller gets a pointer to them. Each slot has room for the largest side, 24,
  // at two bytes a pixel after the 16 bytes in front.
  static MByte pixels[5][16 + 24 * 24 * 2] = {};
  static V3_M_MMS_BitStruct bits[5] = {};
  // Also guards the arrays: ids 2 to 4 are the only ones that get past this line, and the largest
  // index of five slots is 4.
  if (aId < 2 || aId > 4 || !Rec().placeholder[aId]) return nullptr;
  // Ids 2, 3 and 4 give squares of 16, 20 and 24 pixels.
  const u16 side = static_cast<u16>(8 + 4 * aId);
  const u16 c = mmsdevtest::PlaceholderColour(aId);
  for (u32 k = 0; k < static_cast<u32>(side) * side; ++k) {
    pixels[aId][16 + 2 * k] = static_cast<MByte>(c & 0xFF);
    pixels[aId][17 + 2 * k] = static_cast<MByte>(c >> 8);
  }
  bits[aId] = {CODEC_SIGNATURE, 16, 1, static_cast<u16>(side * 2), side, side, 0, 0, pixels[aId]};
  return &bits[aId];
}
void DeviceHighlightRegion(const V3_MRegion* apRegion, u8) {
  if (apRegion == nullptr) return;
  Rec().highlights.push_back(*apRegion);
  if (Rec().paint) mmsdevtest::PaintInvert(apRegion->pTopLeft.uX, apRegion->pTopLeft.uY, apRegion->uWidth, apRegion->uHeight);
}
void DeviceMMSFocusChange(EV_S_EXTRACTABLE_IN_SLIDE** appSlide, u8 aFocusedObj, u16 aIndex) {
  // Keeps whether a slide was passed, not the pointer, so the record stays usable after the slide
  // is gone.
  Rec().focus.push_back({appSlide != nullptr, aFocusedObj, aIndex});
}
void DeviceMMSTextMeasure(const UCS2* apText, MUint aCount, u8 aStyle, MUint* apWidth, MUint* apHeight) {
  // Returns without touching the results, so a caller that may pass an empty text has to set them
  // beforehand.
  if (apText == nullptr || aCount == 0) return;
  ++Rec().textMeasures;
  MUint w = 0;
  // The width is the plain sum of the character widths, and the height is one line whatever the
  // text holds; line breaks are not looked at.
  for (MUint i = 0; i < aCount; ++i) w += Rec().charWidth(apText[i], aStyle);
  if (apWidth != nullptr) *apWidth = w;
  if (apHeight != nullptr) *apHeight = Rec().lineHeight;
}
void DeviceSetBackgroundColour(COLOR aColour) { Rec().backgrounds.push_back(aColour); }

// Gives the size and name without reading the content. On success the caller owns the block and
// releases it through memHdr.freeFunc; on failure *appAttrib is left alone.
V3_ESTATUS OM_GetAttrib(MDword aObjectId, Q7_S_OBJECT_ATTRIB** appAttrib) {
  const mmsdevtest::MediaObject* m = Find(aObjectId);
  if (m == nullptr) return V3_EIdNotFound;
  std::error_code ec;
  // Asks the file system, so mediaReads still shows which objects had their bytes read.
  const auto size = std::filesystem::file_size(PathOf(*m), ec);
  if (ec) return V3_EFileNotFound;
  auto* a = static_cast<Q7_S_OBJECT_ATTRIB*>(MMS_MemMgr_Callocate(1, sizeof(Q7_S_OBJECT_ATTRIB)));
  // The name is made only if the block was, so the one null test below covers both failures.
  UCS2* name = a != nullptr ? GetUcs2String(m->file.c_str()) : nullptr;
  if (name == nullptr) {
    MMS_MemMgr_Deallocate(a);
    return V3_EOutOfMemory;
  }
  a->memHdr.freeFunc = FreeAttrib;
  a->objectId = aObjectId;
  a->type = static_cast<Q7_E_OBJECT_TYPE>(m->type);
  a->objectSize = static_cast<MDword>(size);
  a->drmInfo = m->drm;
  a->objectFile.fileNameLen = static_cast<MWord>(m->file.size());
  a->objectFile.pFileName = name;
  ++Rec().mediaAttribs;
  *appAttrib = a;
  return V3_ENoError;
}

V3_ESTATUS OM_RetrieveObject(Q7_S_OBJECT_ITEM** appItem, MDword aObjectId) {
  const mmsdevtest::MediaObject* m = Find(aObjectId);
  if (m == nullptr) return V3_EIdNotFound;
  std::ifstream in(PathOf(*m), std::ios::binary);
  if (!in) return V3_EFileNotFound;
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ++Rec().mediaReads;
  auto* i = static_cast<Q7_S_OBJECT_ITEM*>(MMS_MemMgr_Callocate(1, sizeof(Q7_S_OBJECT_ITEM)));
  // An empty file still gets one byte, so a null pointer here means out of memory and nothing
  // else. objectSize stays 0.
  MByte* d = i != nullptr ? static_cast<MByte*>(MMS_MemMgr_Allocate(bytes.empty() ? 1 : static_cast<MDword>(bytes.size())))
                          : nullptr;
  if (d == nullptr) {
    MMS_MemMgr_Deallocate(i);
    return V3_EOutOfMemory;
  }
  // The data pointer of an empty vector may be null, which memcpy must not be given.
  if (!bytes.empty()) std::memcpy(d, bytes.data(), bytes.size());
  i->memHdr.freeFunc = FreeItem;
  i->objectSize = static_cast<MDword>(bytes.size());
  i->pData = d;
  *appItem = i;
  return V3_ENoError;
}
