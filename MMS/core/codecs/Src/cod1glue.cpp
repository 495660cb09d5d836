// The common pattern of the codec interface: holders, decoding through the
// decoder kit (GIF, WBMP, BMP, baseline JPEG), drawing and releasing.
#include <cstring>

#include "cod0int.h"
#include "mmskit.h"
#include "mmsdevice.h"
#include "mmsglobals.h"

// Gives the image types a common set of calls to measure, decode, draw and release pictures. The
// caller keeps a holder that starts null; the first get creates a decoder in it and decodes to the
// requested size, later gets reuse that buffer, and deallocate frees it and nulls the holder. GIF,
// WBMP, BMP and baseline JPEG share the Kit helpers, PNG has its own context, and a progressive
// JPEG is held as a marker with its pixels in a global. This flag is shared by the JPEG calls:
// parsing a JPEG sets it, and rendering with an empty holder reads it to choose the path.
MBool bProgressiveImage = MFalse;

namespace {

// What a holder holds, read without taking the marker for a pointer.
enum Held { HELD_NONE, HELD_MARKER, HELD_KIT, HELD_PNG };

// The marker is compared before the holder is dereferenced. The first byte then tells the two
// contexts apart: a kit decoder starts with its type, 0 to 3, a PNG context with 0xB0, so both
// structures must keep that byte first.
Held HeldIn(M_CODEC_INFO aInfo) {
  if (aInfo == nullptr) return HELD_NONE;
  if (aInfo == CODEC_PROGRESSIVE_MARKER) return HELD_MARKER;
  return *static_cast<const u8*>(aInfo) == PNG_CONTEXT_TAG ? HELD_PNG : HELD_KIT;
}

// The width limit keeps the row length of a 16-bit picture within the header's two bytes: 2 *
// 32767 = 65534 fits, while 2 * 32768 would wrap to 0.
bool SizeUsable(const V3_MSize* apSize) {
  return apSize != nullptr && apSize->uWidth != 0 && apSize->uHeight != 0 && apSize->uWidth <= 0x7FFF;
}

// Both outputs are optional. The rendered region takes the decoded size, not the destination's,
// and starts at 0,0 when there is no destination.
void FillOutputs(const V3_MRegion* apDestination, V3_MSize aScaled, u16 aDelay, MUint* apDuration,
                 V3_MRegion* apRendered) {
  if (apDuration != nullptr) *apDuration = aDelay;
  if (apRendered != nullptr) {
    apRendered->pTopLeft = apDestination != nullptr ? apDestination->pTopLeft : V3_MPoint{0, 0};
    apRendered->uHeight = aScaled.uHeight;
    apRendered->uWidth = aScaled.uWidth;
  }
}

// Ties an image type to its kit decoder and to the function that turns the kit's int status into a
// V3 status. The helpers below take one of these, so a type and its error map cannot be mixed up.
struct KitKind {
  Q7_E_OBJECT_TYPE type;
  KIT_TYPE kit;
  V3_ESTATUS (*map)(int);
};
const KitKind kGif = {EMtMimeGif, KIT_GIF, MapGIFError};
const KitKind kWbmp = {EMtMimeWbmp, KIT_WBMP, MapWBMPError};
const KitKind kJpeg = {EMtMimeJpeg, KIT_JPEG, MapJPEGError};

// The frame number reaches the JPEG kit alone; a GIF frame is chosen later, in KitDecode. A failed
// create may still leave a decoder in *appDec, so callers release it on error as well.
int KitCreate(const KitKind& aKind, const MByte* apData, MDword aSize, u16 aFrame, KIT_DECODER** appDec) {
  switch (aKind.kit) {
    case KIT_GIF: return KIT_GifCreate(apData, aSize, appDec);
    case KIT_WBMP: return KIT_WbmpCreate(apData, aSize, appDec);
    case KIT_JPEG: {
      const int st = KIT_JpegCreate(apData, aSize, aFrame, appDec);
      // The status is tested first because *appDec is read only after success. A failed parse
      // clears the flag.
      bProgressiveImage = st == 0 && (*appDec)->progressive ? MTrue : MFalse;
      return st;
    }
    default: return KIT_BmpCreate(apData, aSize, appDec);
  }
}

// The default stands for JPEG: KitGet, the one caller, runs with the GIF, WBMP and JPEG kinds but
// not with BMP. A JPEG's frame was already fixed when its decoder was created.
int KitDecode(KIT_DECODER* apDec, const MByte* apData, MDword aSize, u16 aFrame, V3_MSize aScaled) {
  switch (apDec->type) {
    case KIT_GIF: return KIT_GifDecode(apDec, apData, aSize, aFrame, aScaled);
    case KIT_WBMP: return KIT_WbmpDecode(apDec, apData, aSize, aScaled);
    default: return KIT_JpegDecode(apDec, apData, aSize, aScaled);
  }
}

// Decodes on the first call and answers from the held decoder afterwards. The image returned
// belongs to that decoder, so it is gone once the holder is deallocated or a later frame fails to
// decode.
V3_ESTATUS KitGet(const KitKind& aKind, const MByte* apData, Q7_E_OBJECT_TYPE aType, const V3_MSize* apScaled,
                  const V3_MRegion* apDestination, u16 aFrame, MUint* apDuration, V3_MRegion* apRendered,
                  M_CODEC_INFO* apCodecInfo, MDword aObjSize, MByte** appImage) {
  if (aType != aKind.type || apCodecInfo == nullptr || appImage == nullptr || !SizeUsable(apScaled))
    return V3_EBadArgument;
  const Held vl_Held = HeldIn(*apCodecInfo);
  if (vl_Held != HELD_NONE && vl_Held != HELD_KIT) return V3_EBadArgument;
  auto* pl_Dec = static_cast<KIT_DECODER*>(*apCodecInfo);
  if (pl_Dec != nullptr) {
    // A held decoder serves one kind and one size. After a 100 x 80 decode a request for 50 x 40
    // is refused and the holder stays as it was; the caller must deallocate before asking for
    // another size.
    if (pl_Dec->type != aKind.kit || pl_Dec->scaled.uWidth != apScaled->uWidth ||
        pl_Dec->scaled.uHeight != apScaled->uHeight)
      return V3_EBadArgument;
    // A new GIF frame is decoded into the held decoder. The same frame, or a held WBMP or JPEG,
    // skips decoding and does not look at the data again.
    if (aKind.kit == KIT_GIF && aFrame != pl_Dec->frame) {
      const int st = KitDecode(pl_Dec, apData, aObjSize, aFrame, *apScaled);
      if (st != 0) {
        // The holder is nulled with the release, so the next get starts from a new decoder instead
        // of a freed one.
        KIT_Release(&pl_Dec);
        *apCodecInfo = nullptr;
        return aKind.map(st);
      }
    }
  } else {
    int st = KitCreate(aKind, apData, aObjSize, aFrame, &pl_Dec);
    if (st == 0) {
      *apCodecInfo = pl_Dec;
      st = KitDecode(pl_Dec, apData, aObjSize, aFrame, *apScaled);
    }
    // Covers a failed create and a failed decode alike; in the second case the holder already
    // points to the decoder and has to be cleared.
    if (st != 0) {
      KIT_Release(&pl_Dec);
      *apCodecInfo = nullptr;
      return aKind.map(st);
    }
  }
  FillOutputs(apDestination, pl_Dec->scaled, aKind.kit == KIT_GIF ? pl_Dec->delay : 0, apDuration, apRendered);
  *appImage = pl_Dec->pBuffer;
  return V3_ENoError;
}

// Creates a decoder just to read its properties and releases it before returning, so no holder is
// involved and no pixels are decoded through KitDecode.
V3_ESTATUS KitMeasure(const KitKind& aKind, const MByte* apData, Q7_E_OBJECT_TYPE aType, V3_MSize* apSize,
                      u16* apDisposal, u16* apFrames, u16* apRepeat, MDword aSize, u16 aFrame) {
  if (aType != aKind.type || apSize == nullptr) return V3_EBadArgument;
  KIT_DECODER* pl_Dec = nullptr;
  const int st = KitCreate(aKind, apData, aSize, aFrame, &pl_Dec);
  if (pl_Dec != nullptr) *apSize = pl_Dec->source;  // also a GIF whose frames could not be counted
  // The other outputs are written on success alone, so after an error the caller's values for them
  // stand.
  if (st == 0) {
    u16 vl_Frames = 1, vl_Disposal = 0, vl_Repeat = 0;
    if (aKind.kit == KIT_GIF) {
      // A count of 0 is reported as 1, so the caller has at least one frame to show.
      vl_Frames = pl_Dec->frames != 0 ? pl_Dec->frames : 1;
      vl_Disposal = pl_Dec->firstDisposal;
      vl_Repeat = pl_Dec->loopCount;
    } else if (aKind.kit == KIT_JPEG) {
      // An embedded thumbnail counts as a second frame.
      vl_Frames = pl_Dec->hasThumbnail ? 2 : 1;
    }
    if (apDisposal != nullptr) *apDisposal = vl_Disposal;
    if (apFrames != nullptr) *apFrames = vl_Frames;
    if (apRepeat != nullptr) *apRepeat = vl_Repeat;
  }
  KIT_Release(&pl_Dec);
  return aKind.map(st);
}

// Releasing an empty holder succeeds, so a second deallocate does no harm. A marker, a PNG context
// or another kind's decoder is refused and left in place.
V3_ESTATUS KitRelease(const KitKind& aKind, M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aType) {
  if (aType != aKind.type) return V3_EBadArgument;
  if (apCodecInfo == nullptr || *apCodecInfo == nullptr) return V3_ENoError;
  if (HeldIn(*apCodecInfo) != HELD_KIT || static_cast<KIT_DECODER*>(*apCodecInfo)->type != aKind.kit)
    return V3_EBadArgument;
  auto* pl_Dec = static_cast<KIT_DECODER*>(*apCodecInfo);
  KIT_Release(&pl_Dec);
  *apCodecInfo = nullptr;
  return V3_ENoError;
}

u16 Be16(const MByte* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
u32 Be32(const MByte* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// The destination is dereferenced without a test; the render functions check it for null first.
void Draw(const V3_MRegion* apDestination, MByte* apImage) {
  V3_M_MMS_BitStruct vl_Bits;
  ImageBufferToBitStruct(apImage, &vl_Bits);
  DeviceDrawMMSBitStruct(&apDestination->pTopLeft, &vl_Bits);
}

}  // namespace

// Writes big-endian fields at the offsets ImageBufferToBitStruct reads, so the two must change
// together. At depth 16 and width 100 a row is 16 / 8 * 100 = 200 bytes, stored as 0x00 0xC8. The
// memset leaves the reserved field and the transparency colour at 0.
void cod_WriteHeader(MByte* apBuf, u8 aDepth, u16 aWidth, u16 aHeight) {
  const u16 vl_RowBytes = static_cast<u16>(aDepth / 8 * aWidth);
  std::memset(apBuf, 0, CODEC_HEADER_BYTES);
  apBuf[0] = 'C';
  apBuf[1] = 'F';
  apBuf[2] = aDepth;
  apBuf[3] = 1;
  apBuf[4] = static_cast<u8>(vl_RowBytes >> 8);
  apBuf[5] = static_cast<u8>(vl_RowBytes);
  apBuf[6] = static_cast<u8>(aWidth >> 8);
  apBuf[7] = static_cast<u8>(aWidth);
  apBuf[8] = static_cast<u8>(aHeight >> 8);
  apBuf[9] = static_cast<u8>(aHeight);
}

V3_ESTATUS ImageBufferToBitStruct(MByte* pImageBuf, V3_M_MMS_BitStruct* apBits) {
  apBits->FormatSignature = CODEC_SIGNATURE;
  apBits->ColorDepth = pImageBuf[2];
  apBits->ImageFlags = pImageBuf[3];
  apBits->BytesPerPixelRow = Be16(pImageBuf + 4);
  apBits->ImageWidth = Be16(pImageBuf + 6);
  apBits->ImageHeight = Be16(pImageBuf + 8);
  apBits->Reserved = Be16(pImageBuf + 10);
  apBits->TransparencyColor = Be32(pImageBuf + 12);
  // Points at the start of the buffer, header included, and copies nothing, so the buffer must
  // outlive the struct.
  apBits->pBytes = pImageBuf;
  return V3_ENoError;
}

// ---- GIF ----------------------------------------------------------------------

V3_ESTATUS GIFImageGetParameters(CODEC_MEASURE_ARGS) {
  // The frame number 1 has no effect here, as KitCreate hands it on for JPEG alone.
  return KitMeasure(kGif, apImageData, aImageType, apImageSize, apDisposal, apNumberOfFrames, apRepeatCount,
                    amdwordObjectSize, 1);
}

V3_ESTATUS GIFImageGet(CODEC_DRAW_ARGS, MByte** appImage) {
  (void)apSourceOffset;
  (void)aStartRender;
  return KitGet(kGif, apImageData, aImageType, apScaledSize, apDestinationRegion, aFrameNumber, apDuration,
                apRenderedRegion, apCodecInfo, aObjSize, appImage);
}

// Works in two calls. With aStartRender 1 it decodes the frame, draws nothing and returns
// V3_ECodecInComplete on success; a call with another value then draws what the holder has,
// without decoding.
V3_ESTATUS GIFImageRender(CODEC_DRAW_ARGS) {
  if (aStartRender == 1) {
    MByte* pl_Image = nullptr;
    const V3_ESTATUS st = GIFImageGet(apImageData, aImageType, apScaledSize, apSourceOffset, apDestinationRegion,
                                      aFrameNumber, aStartRender, apDuration, apRenderedRegion, apCodecInfo,
                                      aObjSize, &pl_Image);
    return st == V3_ENoError ? V3_ECodecInComplete : st;
  }
  if (aImageType != EMtMimeGif || apCodecInfo == nullptr || HeldIn(*apCodecInfo) != HELD_KIT ||
      apDestinationRegion == nullptr)
    return V3_EBadArgument;
  const auto* pl_Dec = static_cast<const KIT_DECODER*>(*apCodecInfo);
  if (pl_Dec->type != KIT_GIF) return V3_EBadArgument;
  // The caller's rendered size, never more than the buffer holds.
  u16 vl_Width = pl_Dec->scaled.uWidth, vl_Height = pl_Dec->scaled.uHeight;
  // The region is input here and output below: FillOutputs overwrites it with the full decoded
  // size, so the limits have to be taken first.
  if (apRenderedRegion != nullptr) {
    if (apRenderedRegion->uWidth < vl_Width) vl_Width = apRenderedRegion->uWidth;
    if (apRenderedRegion->uHeight < vl_Height) vl_Height = apRenderedRegion->uHeight;
  }
  V3_M_MMS_BitStruct vl_Bits;
  vl_Bits.FormatSignature = CODEC_SIGNATURE;
  vl_Bits.ColorDepth = 16;
  // Flags and transparency colour come from the buffer's own header, at the offsets
  // ImageBufferToBitStruct uses.
  vl_Bits.ImageFlags = pl_Dec->pBuffer[3];
  vl_Bits.ImageWidth = vl_Width;
  vl_Bits.ImageHeight = vl_Height;
  vl_Bits.BytesPerPixelRow = static_cast<u16>(2 * vl_Width);
  vl_Bits.Reserved = 0;
  vl_Bits.TransparencyColor = Be32(pl_Dec->pBuffer + 12);
  vl_Bits.pBytes = pl_Dec->pBuffer;
  DeviceDrawMMSBitStruct(&apDestinationRegion->pTopLeft, &vl_Bits);
  FillOutputs(apDestinationRegion, pl_Dec->scaled, pl_Dec->delay, apDuration, apRenderedRegion);
  return V3_ENoError;
}

V3_ESTATUS GIFImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType) {
  return KitRelease(kGif, apCodecInfo, aImageType);
}

// ---- WBMP ---------------------------------------------------------------------

V3_ESTATUS WBMPImageGetParameters(CODEC_MEASURE_ARGS) {
  return KitMeasure(kWbmp, apImageData, aImageType, apImageSize, apDisposal, apNumberOfFrames, apRepeatCount,
                    amdwordObjectSize, 1);
}

V3_ESTATUS WBMPImageGet(CODEC_DRAW_ARGS, MByte** appImage) {
  (void)apSourceOffset;
  (void)aStartRender;
  // The frame number changes nothing for a WBMP: neither its create nor its decode receives it.
  return KitGet(kWbmp, apImageData, aImageType, apScaledSize, apDestinationRegion, aFrameNumber, apDuration,
                apRenderedRegion, apCodecInfo, aObjSize, appImage);
}

V3_ESTATUS WBMPImageRender(CODEC_DRAW_ARGS) {
  // Tested before decoding, so a call without a destination leaves the holder untouched. Unlike
  // the GIF, this decodes and draws in one call.
  if (apDestinationRegion == nullptr) return V3_EBadArgument;
  MByte* pl_Image = nullptr;
  const V3_ESTATUS st = WBMPImageGet(apImageData, aImageType, apScaledSize, apSourceOffset, apDestinationRegion,
                                     aFrameNumber, aStartRender, apDuration, apRenderedRegion, apCodecInfo,
                                     aObjSize, &pl_Image);
  if (st == V3_ENoError) Draw(apDestinationRegion, pl_Image);
  return st;
}

V3_ESTATUS WBMPImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType) {
  return KitRelease(kWbmp, apCodecInfo, aImageType);
}

// ---- BMP ----------------------------------------------------------------------

V3_ESTATUS BMPImageGetParameters(CODEC_MEASURE_ARGS) {
  static const KitKind kBmp = {EMtMimeBmp, KIT_BMP, MapBMPError};
  return KitMeasure(kBmp, apImageData, aImageType, apImageSize, apDisposal, apNumberOfFrames, apRepeatCount,
                    amdwordObjectSize, 1);
}

V3_ESTATUS BMPImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType) {
  static const KitKind kBmp = {EMtMimeBmp, KIT_BMP, MapBMPError};
  return KitRelease(kBmp, apCodecInfo, aImageType);
}

// ---- JPEG (baseline through the kit; progressive in cod2jpegp.cpp) -------------

V3_ESTATUS JPEGImageGetParameters(CODEC_MEASURE_ARGS) {
  // KitMeasure repeats these checks, but they must come before the flag is reset so that a refused
  // call leaves the last parse's result alone.
  if (aImageType != EMtMimeJpeg || apImageSize == nullptr) return V3_EBadArgument;
  bProgressiveImage = MFalse;
  // The frame count is also an input: 2 asks for the size of the second frame, any other value for
  // the first. The caller must set it before the call, since a 2 left from an earlier measurement
  // selects the second frame.
  const u16 vl_Frame = apNumberOfFrames != nullptr && *apNumberOfFrames == 2 ? 2 : 1;
  return KitMeasure(kJpeg, apImageData, aImageType, apImageSize, apDisposal, apNumberOfFrames, apRepeatCount,
                    amdwordObjectSize, vl_Frame);
}

V3_ESTATUS JPEGImageGet(CODEC_DRAW_ARGS, MByte** appImage) {
  // The progressive picture held answers as JPEGPImageGet does.
  if (aImageType == EMtMimeJpeg && apCodecInfo != nullptr && HeldIn(*apCodecInfo) == HELD_MARKER)
    return JPEGPImageGet(apImageData, aImageType, apScaledSize, apSourceOffset, apDestinationRegion, aFrameNumber,
                         aStartRender, apDuration, apRenderedRegion, apCodecInfo, aObjSize, appImage);
  // KitGet would refuse the marker as a bad argument, which is why that case is answered above.
  return KitGet(kJpeg, apImageData, aImageType, apScaledSize, apDestinationRegion, aFrameNumber, apDuration,
                apRenderedRegion, apCodecInfo, aObjSize, appImage);
}

V3_ESTATUS JPEGImageRender(CODEC_DRAW_ARGS) {
  if (apDestinationRegion == nullptr) return V3_EBadArgument;
  MByte* pl_Image = nullptr;
  // A held context is a baseline picture whatever was parsed since.
  const Held vl_Held = apCodecInfo != nullptr ? HeldIn(*apCodecInfo) : HELD_NONE;
  // With an empty holder the last JPEG parsed decides, so the picture to render must be the one
  // measured last. A held marker or context overrides the flag. A PNG context takes the baseline
  // path, where KitGet refuses it.
  const bool vl_Progressive = vl_Held == HELD_MARKER || (vl_Held == HELD_NONE && bProgressiveImage);
  const V3_ESTATUS st =
      (vl_Progressive ? JPEGPImageGet : JPEGImageGet)(apImageData, aImageType, apScaledSize, apSourceOffset,
                                                      apDestinationRegion, aFrameNumber, aStartRender, apDuration,
                                                      apRenderedRegion, apCodecInfo, aObjSize, &pl_Image);
  if (st == V3_ENoError) Draw(apDestinationRegion, pl_Image);
  return st;
}

V3_ESTATUS JPEGImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType) {
  if (aImageType != EMtMimeJpeg) return V3_EBadArgument;
  // Everything but the marker goes to KitRelease, which also deals with a null or empty holder.
  if (apCodecInfo == nullptr || HeldIn(*apCodecInfo) != HELD_MARKER) return KitRelease(kJpeg, apCodecInfo, aImageType);
  // The marker carries no pointer, so the picture is found through the global pImage. That points
  // behind the header, and the allocation begins CODEC_HEADER_BYTES earlier. Nulling it afterwards
  // prevents a second free.
  if (pImage != nullptr) MMS_Codec_Deallocate(pImage - CODEC_HEADER_BYTES);
  pImage = nullptr;
  *apCodecInfo = nullptr;
  return V3_ENoError;
}

// ---- PNG ----------------------------------------------------------------------

V3_ESTATUS PNGImageGetParameters(CODEC_MEASURE_ARGS) {
  if (aImageType != EMtMimePng || apImageSize == nullptr) return V3_EBadArgument;
  int vl_Status = PNG_OK;
  PNG_IMAGE_INFO* pl_Info = PNG_InitDecoder(apImageData, &vl_Status, amdwordObjectSize);
  // No context means nothing to close; the status says why it failed.
  if (pl_Info == nullptr) return MapPNGError(vl_Status);
  apImageSize->uWidth = static_cast<u16>(pl_Info->width);
  apImageSize->uHeight = static_cast<u16>(pl_Info->height);
  // A PNG is reported as a still picture: one frame, no disposal, no repeats.
  if (apDisposal != nullptr) *apDisposal = 0;
  if (apNumberOfFrames != nullptr) *apNumberOfFrames = 1;
  if (apRepeatCount != nullptr) *apRepeatCount = 0;
  PNG_CloseDecoder(&pl_Info);
  return V3_ENoError;
}

// Same contract as KitGet, with a PNG context in the holder: the first call decodes, later calls
// must ask for the same size and get the same buffer.
V3_ESTATUS PNGImageGet(CODEC_DRAW_ARGS, MByte** appImage) {
  (void)apSourceOffset;
  (void)aStartRender;
  (void)aFrameNumber;
  if (aImageType != EMtMimePng || apCodecInfo == nullptr || appImage == nullptr || !SizeUsable(apScaledSize))
    return V3_EBadArgument;
  const Held vl_Held = HeldIn(*apCodecInfo);
  if (vl_Held != HELD_NONE && vl_Held != HELD_PNG) return V3_EBadArgument;
  auto* pl_Info = static_cast<PNG_IMAGE_INFO*>(*apCodecInfo);
  if (pl_Info != nullptr) {
    if (pl_Info->scaled.uWidth != apScaledSize->uWidth || pl_Info->scaled.uHeight != apScaledSize->uHeight)
      return V3_EBadArgument;
  } else {
    int vl_Status = PNG_OK;
    pl_Info = PNG_InitDecoder(apImageData, &vl_Status, aObjSize);
    if (pl_Info == nullptr) return MapPNGError(vl_Status);
    *apCodecInfo = pl_Info;
    // The height comes first in this initialiser. Source and scaled size must be set before
    // PNG_Decompress, which receives nothing but the context.
    pl_Info->source = {static_cast<u16>(pl_Info->height), static_cast<u16>(pl_Info->width)};
    pl_Info->scaled = *apScaledSize;
    vl_Status = PNG_Decompress(pl_Info);
    if (vl_Status != PNG_OK) {
      // Closing the context and nulling the holder lets the caller try again with a new decoder.
      PNG_CloseDecoder(&pl_Info);
      *apCodecInfo = nullptr;
      return MapPNGError(vl_Status);
    }
  }
  FillOutputs(apDestinationRegion, pl_Info->scaled, 0, apDuration, apRenderedRegion);
  *appImage = pl_Info->pBuffer;
  return V3_ENoError;
}

V3_ESTATUS PNGImageRender(CODEC_DRAW_ARGS) {
  if (apDestinationRegion == nullptr) return V3_EBadArgument;
  MByte* pl_Image = nullptr;
  const V3_ESTATUS st = PNGImageGet(apImageData, aImageType, apScaledSize, apSourceOffset, apDestinationRegion,
                                    aFrameNumber, aStartRender, apDuration, apRenderedRegion, apCodecInfo,
                                    aObjSize, &pl_Image);
  // The pixels belong to the context in the holder, so they stay available for drawing again until
  // PNGImageDeallocate.
  if (st == V3_ENoError) Draw(apDestinationRegion, pl_Image);
  return st;
}

V3_ESTATUS PNGImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType) {
  if (aImageType != EMtMimePng) return V3_EBadArgument;
  if (apCodecInfo == nullptr || *apCodecInfo == nullptr) return V3_ENoError;
  // A kit decoder or the progressive marker is refused here, because PNG_CloseDecoder would take
  // it for a PNG context.
  if (HeldIn(*apCodecInfo) != HELD_PNG) return V3_EBadArgument;
  auto* pl_Info = static_cast<PNG_IMAGE_INFO*>(*apCodecInfo);
  PNG_CloseDecoder(&pl_Info);
  *apCodecInfo = nullptr;
  return V3_ENoError;
}
