// Pictures measured by their headers through the engine's codecs.
#include "mmscodecs.h"
#include "mmsdal.h"

// Translates the MMS image type into the engine's object type and uses it to pick one of five
// codecs, either to measure a picture from its data or to free codec information. Both paths go
// through the same translation, so a new format needs a case here and in each of the two codec
// switches.
Q7_E_OBJECT_TYPE mmsdal5_4ObjectTypeOfImage(u8 vp_Type) {
  switch (vp_Type) {
    case MMS_IMAGE_TYPE_JPG: return EMtMimeJpeg;
    case MMS_IMAGE_TYPE_GIF: return EMtMimeGif;
    case MMS_IMAGE_TYPE_WBMP: return EMtMimeWbmp;
    case MMS_IMAGE_TYPE_PNG: return EMtMimePng;
    case MMS_IMAGE_TYPE_BMP: return EMtMimeBmp;
    default: return static_cast<Q7_E_OBJECT_TYPE>(0);
  }
}

bool mmsda5_0AnalyzeImageHeader(u8 vp_Type, const u8* pp_Data, u32 vp_Size, V3_MSize* pp_Size) {
  if (pp_Data == nullptr || vp_Size == 0 || pp_Size == nullptr) return false;
  // The codec fills a local, so the caller's *pp_Size changes only on success.
  V3_MSize sl_Size{};
  // The codec calls take these outputs as well, but only the size is passed on.
  u16 vl_Disposal = 0, vl_Frames = 1, vl_Repeat = 0;
  const Q7_E_OBJECT_TYPE vl_Object = mmsdal5_4ObjectTypeOfImage(vp_Type);
  V3_ESTATUS vl_Status;
  switch (vp_Type) {
    case MMS_IMAGE_TYPE_JPG:
      vl_Status = JPEGImageGetParameters(pp_Data, vl_Object, &sl_Size, &vl_Disposal, &vl_Frames, &vl_Repeat, vp_Size);
      break;
    case MMS_IMAGE_TYPE_GIF:
      vl_Status = GIFImageGetParameters(pp_Data, vl_Object, &sl_Size, &vl_Disposal, &vl_Frames, &vl_Repeat, vp_Size);
      break;
    case MMS_IMAGE_TYPE_WBMP:
      vl_Status = WBMPImageGetParameters(pp_Data, vl_Object, &sl_Size, &vl_Disposal, &vl_Frames, &vl_Repeat, vp_Size);
      break;
    case MMS_IMAGE_TYPE_PNG:
      vl_Status = PNGImageGetParameters(pp_Data, vl_Object, &sl_Size, &vl_Disposal, &vl_Frames, &vl_Repeat, vp_Size);
      break;
    case MMS_IMAGE_TYPE_BMP:
      vl_Status = BMPImageGetParameters(pp_Data, vl_Object, &sl_Size, &vl_Disposal, &vl_Frames, &vl_Repeat, vp_Size);
      break;
    // An unlisted type ends here before any codec is called, so vl_Status is set whenever it is
    // tested below.
    default: return false;
  }
  if (vl_Status != V3_ENoError) return false;
  *pp_Size = sl_Size;
  return true;
}

void* gp_ImageCodecInfo = nullptr;

V3_ESTATUS mmsdal5_5ImageDeallocate(void** pp_CodecInfo, u16 vp_Type) {
  // Two numberings are accepted: a value up to MMS_IMAGE_TYPE_BMP is an image type and is
  // translated, a larger one is taken as an object type already. This holds only while the object
  // types of the pictures lie above MMS_IMAGE_TYPE_BMP.
  const Q7_E_OBJECT_TYPE vl_Object =
      vp_Type <= MMS_IMAGE_TYPE_BMP ? mmsdal5_4ObjectTypeOfImage(static_cast<u8>(vp_Type))
                                    : static_cast<Q7_E_OBJECT_TYPE>(vp_Type);
  switch (vl_Object) {
    case EMtMimeJpeg: return JPEGImageDeallocate(pp_CodecInfo, vl_Object);
    case EMtMimeGif: return GIFImageDeallocate(pp_CodecInfo, vl_Object);
    case EMtMimeWbmp: return WBMPImageDeallocate(pp_CodecInfo, vl_Object);
    case EMtMimePng: return PNGImageDeallocate(pp_CodecInfo, vl_Object);
    case EMtMimeBmp: return BMPImageDeallocate(pp_CodecInfo, vl_Object);
    default: return V3_ENotSupported;
  }
}
