// The engine's image codec interface: measure, decode at a scaled size,
// draw and release pictures of five types (JPEG 8, GIF 9, WBMP 23, PNG 24,
// BMP 201, which is measured and released only), each decoded picture a
// decoded image buffer from the codec allocator; and the SMIL colour texts.
// Calls that use the JPEG state below or the PNG decoder must not overlap
// (the engine's processes call one at a time).
#pragma once

#include "mmstypes.h"

// What the caller keeps per picture: null, a decoder context, or for the one
// progressive JPEG held (pImage) the marker CODEC_PROGRESSIVE_MARKER.
typedef void* M_CODEC_INFO;
#define CODEC_PROGRESSIVE_MARKER (reinterpret_cast<M_CODEC_INFO>(static_cast<uintptr_t>(255)))

// Decoded image buffer: 16 header bytes then the rows.
enum : u16 { CODEC_HEADER_BYTES = 16, CODEC_SIGNATURE = 0x4346 };
// Progressive JPEG and PNG pictures of more pixels are refused (they are
// scaled while read, but reading them takes that long).
enum : u32 { CODEC_MAX_PIXELS = 1600 * 1200 };

// JPEG module state.
extern MBool bProgressiveImage;      // the last JPEG header parse saw SOF2
extern MByte* pImage;                // the progressive picture held, past its header
extern V3_ESTATUS global_error_state;  // recorded by libjpeg's error exit
extern u32 row;                      // last destination row of the scan-line writer

// Measuring: apImageSize is required; the three counts are optional (JPEG:
// 2 in *apNumberOfFrames asks for the embedded thumbnail).
#define CODEC_MEASURE_ARGS                                                                     \
  const MByte *apImageData, Q7_E_OBJECT_TYPE aImageType, V3_MSize *apImageSize, u16 *apDisposal, \
      u16 *apNumberOfFrames, u16 *apRepeatCount, MDword amdwordObjectSize
V3_ESTATUS JPEGImageGetParameters(CODEC_MEASURE_ARGS);
V3_ESTATUS GIFImageGetParameters(CODEC_MEASURE_ARGS);
V3_ESTATUS WBMPImageGetParameters(CODEC_MEASURE_ARGS);
V3_ESTATUS PNGImageGetParameters(CODEC_MEASURE_ARGS);
V3_ESTATUS BMPImageGetParameters(CODEC_MEASURE_ARGS);

// Decoding: apScaledSize, apCodecInfo and appImage are required. A held
// context of another scaled size answers V3_EBadArgument; a failed decoding
// leaves the holder empty (progressive JPEG: see JPEGPImageGet).
#define CODEC_DRAW_ARGS                                                                                 \
  const MByte *apImageData, Q7_E_OBJECT_TYPE aImageType, const V3_MSize *apScaledSize,                  \
      const V3_MPoint *apSourceOffset, const V3_MRegion *apDestinationRegion, u16 aFrameNumber,         \
      MBool aStartRender, MUint *apDuration, V3_MRegion *apRenderedRegion, M_CODEC_INFO *apCodecInfo, \
      MDword aObjSize
V3_ESTATUS JPEGImageGet(CODEC_DRAW_ARGS, MByte** appImage);
// Progressive JPEG through libjpeg. One picture at a time: while one is
// held, another answers V3_ENotSupported. A held marker returns the held
// picture whatever the size; a failure after the buffer was allocated keeps
// it (marker in the holder) until JPEGImageDeallocate.
V3_ESTATUS JPEGPImageGet(CODEC_DRAW_ARGS, MByte** appImage);
V3_ESTATUS GIFImageGet(CODEC_DRAW_ARGS, MByte** appImage);
V3_ESTATUS WBMPImageGet(CODEC_DRAW_ARGS, MByte** appImage);
V3_ESTATUS PNGImageGet(CODEC_DRAW_ARGS, MByte** appImage);

// Drawing through DeviceDrawMMSBitStruct at apDestinationRegion's corner.
// GIF takes two calls: aStartRender 1 decodes and answers
// V3_ECodecInComplete; then any other value draws what the holder holds.
V3_ESTATUS JPEGImageRender(CODEC_DRAW_ARGS);
V3_ESTATUS GIFImageRender(CODEC_DRAW_ARGS);
V3_ESTATUS WBMPImageRender(CODEC_DRAW_ARGS);
V3_ESTATUS PNGImageRender(CODEC_DRAW_ARGS);

// Releases what the holder holds and empties it; a null or empty holder
// does nothing.
V3_ESTATUS JPEGImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType);
V3_ESTATUS GIFImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType);
V3_ESTATUS WBMPImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType);
V3_ESTATUS PNGImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType);
V3_ESTATUS BMPImageDeallocate(M_CODEC_INFO* apCodecInfo, Q7_E_OBJECT_TYPE aImageType);

V3_ESTATUS ImageBufferToBitStruct(MByte* pImageBuf, V3_M_MMS_BitStruct* apBits);

// Decoder statuses to engine statuses.
V3_ESTATUS MapGIFError(int aStatus);
V3_ESTATUS MapJPEGError(int aStatus);
V3_ESTATUS MapPNGError(int aStatus);
V3_ESTATUS MapWBMPError(int aStatus);
V3_ESTATUS MapBMPError(int aStatus);

// "#RRGGBB" (hex digits of either case) or a colour name (either case) to
// RGB565; V3_EInvalidCharacters for anything else.
V3_ESTATUS GetColorFromColorStr(const UCS2* apColorStr, COLOR* apColor);
// RGB565 to a new engine string "#RRGGBB" (upper case) that the caller owns.
V3_ESTATUS GetColorStrFromColor(COLOR aColor, UCS2** appColorStr);
