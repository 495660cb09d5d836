// Pictures converted for the MMS screens: fitted into a box of the screen
// kind, decoded by the engine's codecs into one 34,816-byte buffer of
// RGB565 pixels; the decoder's data kept in gp_ImageCodecInfo.
#include <cstring>

#include "mms.h"
#include "mmscodecs.h"
#include "mmsdal.h"

// Turns an encoded picture into raw pixels for a screen. mmsdal1_17ConvertImageToLcd checks the
// type and calls the software decoder path, which measures the picture, fits it into the box of
// the conversion type, decodes one frame at that size and copies the pixels out behind the codec
// header. The decoder's image belongs to gp_ImageCodecInfo, which lives on between calls until a
// call with vp_Release set frees it. On a decoding failure the caller gets the error picture
// together with the error status.
u16 gv_RealWidth, gv_RealHeight;

namespace {

struct t_Box {
  u8 v_Type;
  u16 v_W, v_H;
};
// Width comes before height here, whereas V3_MSize takes the height first; BoxOf swaps them.
constexpr t_Box ka_Boxes[] = {
    {MMS_CONVERT_TO_THUMB_40X39, 30, 24},         {WAP_CONVERT_FOR_SAVING, 128, 97},
    {MMI_CONVERT_TO_WALLPAPER, 128, 97},          {MMS_CONVERT_TO_THUMB_40X36, 40, 36},
    {MMS_CONVERT_TO_PREVIEW_WITH_SCROLLBAR, 124, 90},
};

V3_MSize BoxOf(u8 vp_Type) {
  for (const t_Box& b : ka_Boxes)
    if (b.v_Type == vp_Type) return V3_MSize{b.v_H, b.v_W};
  // A conversion type without an entry gets a box 128 wide and 90 high.
  return V3_MSize{90, 128};
}

// Hands back the size and frame count; disposal and repeat are read into locals and dropped.
V3_ESTATUS Measure(const u8* pp_Data, Q7_E_OBJECT_TYPE vp_Type, u32 vp_Size, V3_MSize* pp_Size, u16* pp_Frames) {
  u16 vl_Disposal = 0, vl_Repeat = 0;
  switch (vp_Type) {
    case EMtMimeJpeg: return JPEGImageGetParameters(pp_Data, vp_Type, pp_Size, &vl_Disposal, pp_Frames, &vl_Repeat, vp_Size);
    case EMtMimeGif: return GIFImageGetParameters(pp_Data, vp_Type, pp_Size, &vl_Disposal, pp_Frames, &vl_Repeat, vp_Size);
    case EMtMimeWbmp: return WBMPImageGetParameters(pp_Data, vp_Type, pp_Size, &vl_Disposal, pp_Frames, &vl_Repeat, vp_Size);
    case EMtMimePng: return PNGImageGetParameters(pp_Data, vp_Type, pp_Size, &vl_Disposal, pp_Frames, &vl_Repeat, vp_Size);
    default: return V3_ENotSupported;
  }
}

// Decodes one frame at the size: the decoded image buffer through pp_Image.
V3_ESTATUS DeviceImageGet(const u8* pp_Data, Q7_E_OBJECT_TYPE vp_Type, const V3_MSize& s, u16 vp_Frame, u32 vp_Size,
                          u16* pp_Duration, MByte** pp_Image) {
  // The destination is the whole scaled picture at the origin, so nothing is cropped by position.
  const V3_MRegion vl_Dest{{0, 0}, s.uHeight, s.uWidth};
  MUint vl_Duration = 0;
  V3_MRegion vl_Rendered{};
#define MMSDAL_GET_ARGS                                                                                     \
  pp_Data, vp_Type, &s, nullptr, &vl_Dest, vp_Frame, MTrue, &vl_Duration, &vl_Rendered, &gp_ImageCodecInfo, \
      vp_Size, pp_Image
  V3_ESTATUS r;
  switch (vp_Type) {
    // Progressive JPEGs have a decoder of their own with the same arguments; bProgressiveImage has
    // to be right before this point.
    case EMtMimeJpeg: r = (bProgressiveImage ? JPEGPImageGet : JPEGImageGet)(MMSDAL_GET_ARGS); break;
    case EMtMimeGif: r = GIFImageGet(MMSDAL_GET_ARGS); break;
    case EMtMimeWbmp: r = WBMPImageGet(MMSDAL_GET_ARGS); break;
    case EMtMimePng: r = PNGImageGet(MMSDAL_GET_ARGS); break;
    default: r = V3_ENotSupported; break;
  }
#undef MMSDAL_GET_ARGS
  // Written after a failure too; it is 0 if the decoder set nothing.
  if (pp_Duration != nullptr) *pp_Duration = static_cast<u16>(vl_Duration);
  return r;
}

}  // namespace

// Shrinks to the box with the proportions kept and never enlarges. 320x240 into 128x97 gives 128
// wide and 240 * 128 / 320 = 96 high. 100x200 keeps its width at first, is then too high, and
// becomes 100 * 97 / 200 = 48 wide and 97 high. A picture without a size takes the box itself.
void mmsdal1_23MmsImageScaledSize(V3_MSize vp_Image, V3_MSize vp_Box, V3_MSize* pp_Out) {
  if (pp_Out == nullptr) return;
  if (vp_Image.uWidth == 0 || vp_Image.uHeight == 0) {
    *pp_Out = vp_Box;
    return;
  }
  V3_MSize o = vp_Image;
  if (vp_Image.uWidth > vp_Box.uWidth || vp_Image.uHeight > vp_Box.uHeight) {
    o.uWidth = vp_Image.uWidth < vp_Box.uWidth ? vp_Image.uWidth : vp_Box.uWidth;
    o.uHeight = static_cast<u16>(static_cast<u32>(vp_Image.uHeight) * o.uWidth / vp_Image.uWidth);
    if (o.uHeight > vp_Box.uHeight) {
      o.uHeight = vp_Box.uHeight;
      o.uWidth = static_cast<u16>(static_cast<u32>(vp_Image.uWidth) * vp_Box.uHeight / vp_Image.uHeight);
    }
  }
  // Integer division can reach 0 for very flat or narrow pictures: 320x2 in a 30-wide box has
  // height 2 * 30 / 320 = 0, raised to 1.
  if (o.uWidth == 0) o.uWidth = 1;
  if (o.uHeight == 0) o.uHeight = 1;
  *pp_Out = o;
}

s32 mmsdal1_25ImageConvertUseSoftwareDecoder(const u8* pp_Data, u8* pp_Out, u16 vp_Frame, Q7_E_OBJECT_TYPE vp_Type,
                                             u32 vp_Size, u16* pp_Width, u16* pp_Height, u16* pp_Duration,
                                             u8 vp_ConvType) {
  if (pp_Data == nullptr || pp_Out == nullptr || pp_Width == nullptr || pp_Height == nullptr) return V3_EBadArgument;
  // The full buffer size is cleared whatever the picture's size, so pp_Out has to hold
  // MMS_CONVERT_BUFFER bytes.
  std::memset(pp_Out, 0, MMS_CONVERT_BUFFER);
  V3_MSize vl_Real{};
  u16 vl_Frames = 1;
  const V3_ESTATUS vl_Measured = Measure(pp_Data, vp_Type, vp_Size, &vl_Real, &vl_Frames);
  if (vl_Measured != V3_ENoError) return vl_Measured;
  // Stored ahead of the size limits, so the globals also show the size of a picture refused just
  // below.
  gv_RealWidth = vl_Real.uWidth;
  gv_RealHeight = vl_Real.uHeight;
  if (vl_Real.uWidth == 0 || vl_Real.uHeight == 0 || vl_Real.uWidth > 320 || vl_Real.uHeight > 240)
    return V3_ENotSupported;
  V3_MSize vl_Fit{}, vl_Scaled{};
  mmsdal1_23MmsImageScaledSize(vl_Real, BoxOf(vp_ConvType), &vl_Fit);
  // The second pass scales the original to the fitted size and may round once more: 100x200 fitted
  // to 48x97 comes out as 48x96.
  if (mmsdal5_2ScaleSize(&vl_Scaled, vl_Real, vl_Fit, EScaleFitAll) != V3_ENoError) return V3_ENotSupported;
  MByte* pl_Image = nullptr;
  const V3_ESTATUS r = DeviceImageGet(pp_Data, vp_Type, vl_Scaled, vp_Frame, vp_Size, pp_Duration, &pl_Image);
  // Success without an image counts as a failure too.
  if (r != V3_ENoError || pl_Image == nullptr) {
    std::memset(pp_Out, 0, MMS_CONVERT_BUFFER);
    return r != V3_ENoError ? r : V3_ENotSupported;
  }
  V3_M_MMS_BitStruct b{};
  ImageBufferToBitStruct(pl_Image, &b);
  // Uses the size the decoder reports, not the one requested, so the check below covers what is
  // really copied.
  const u32 vl_Bytes = 2u * b.ImageWidth * b.ImageHeight;
  if (vl_Bytes > MMS_CONVERT_BUFFER) {
    *pp_Width = *pp_Height = MMS_ERROR_PICTURE_SIDE;
    std::memset(pp_Out, 0, MMS_CONVERT_BUFFER);
    return V3_ENotSupported;
  }
  std::memcpy(pp_Out, pl_Image + CODEC_HEADER_BYTES, vl_Bytes);
  if ((b.ImageFlags & MMS_BITS_TRANSPARENT) != 0) {
    // The transparent colour sits in the upper 16 bits; pixels equal to it, read low byte first,
    // turn white (0xFFFF).
    const u16 vl_Key = static_cast<u16>(b.TransparencyColor >> 16);
    for (u32 i = 0; i < vl_Bytes; i += 2)
      if (static_cast<u16>(pp_Out[i] | pp_Out[i + 1] << 8) == vl_Key) pp_Out[i] = pp_Out[i + 1] = 0xFF;
  }
  *pp_Width = b.ImageWidth;
  *pp_Height = b.ImageHeight;
  return V3_ENoError;
}

// Missing pointers zero the sizes that can be written and leave the pixel buffer alone. Later
// failures fill the buffer with the error picture and set its side as both sizes, so there is
// something to show although the result is an error.
s32 mmsdal1_17ConvertImageToLcd(const u8* pp_Data, u8* pp_Out, u16 vp_Frame, u8 vp_ImageType, u32 vp_Size,
                                u16* pp_Width, u16* pp_Height, u16* pp_Duration, u8 vp_ConvType, u8 vp_Release) {
  if (pp_Data == nullptr || pp_Out == nullptr || pp_Width == nullptr || pp_Height == nullptr) {
    if (pp_Width != nullptr) *pp_Width = 0;
    if (pp_Height != nullptr) *pp_Height = 0;
    return V3_ENotSupported;
  }
  const auto vl_Type = static_cast<Q7_E_OBJECT_TYPE>(vp_ImageType);
  s32 r = V3_ENotSupported;
  if (vl_Type == EMtMimeJpeg || vl_Type == EMtMimeGif || vl_Type == EMtMimeWbmp || vl_Type == EMtMimePng) {
    r = mmsdal1_25ImageConvertUseSoftwareDecoder(pp_Data, pp_Out, vp_Frame, vl_Type, vp_Size, pp_Width, pp_Height,
                                                 pp_Duration, vp_ConvType);
    // Runs after a failed decode as well. With vp_Release 0 the decoder's data stays in
    // gp_ImageCodecInfo and is passed to the decoder again by the next call.
    if (vp_Release != 0) mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, vl_Type);
  }
  if (r != V3_ENoError) {
    mms1_48GetMmsDecodingErrorImage(pp_Out);
    *pp_Width = *pp_Height = MMS_ERROR_PICTURE_SIDE;
  }
  return r;
}
