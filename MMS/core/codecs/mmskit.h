// What the image codec interface calls of the platform's decoder kit: GIF87a
// and GIF89a with frames, baseline JPEG with its JFXX thumbnail, WBMP type 0
// and the BMP header (on a PC the kit is HOST/codecs). Every decoder reads
// only the object's bytes, refuses a picture (GIF, WBMP, BMP: also a GIF
// frame) of a dimension 0 or over KIT_MAX_WIDTH x KIT_MAX_HEIGHT before it
// allocates, and delivers a decoded image buffer from the codec allocator: 16
// header bytes ("CF", depth 16, flags 1, bytes per row, width and height
// big-endian, zeros), then RGB565 rows low byte first, top first, at the
// scaled size (nearest neighbour, every pixel written).
#pragma once

#include "mmstypes.h"

enum : u16 { KIT_MAX_WIDTH = 320, KIT_MAX_HEIGHT = 240, KIT_HEADER_BYTES = 16 };
// A JPEG is scaled while decoded; it may be larger, up to this many pixels.
enum : u32 { KIT_MAX_JPEG_PIXELS = 1600 * 1200 };

// Statuses of each decoder (0 is success everywhere).
enum : int {
  KIT_GIF_OK = 0,
  KIT_GIF_NOT_GIF = 3,   // no "GIF" signature, or a version other than 87a/89a
  KIT_GIF_NO_MEMORY = 4,
  KIT_GIF_BAD_FRAME = 7,  // a frame number the file does not have
  KIT_GIF_NO_FRAME = 11,  // no frame in the file
  KIT_GIF_DATA = 13,      // truncated or damaged data
  KIT_GIF_TOO_LARGE = 14, // a dimension 0 or over the limit

  KIT_JPEG_OK = 0,
  KIT_JPEG_DATA = 1,       // not a JPEG, truncated header, damaged data
  KIT_JPEG_NO_THUMBNAIL = 2,
  KIT_JPEG_BAD_SIZE = 3,   // a scaled dimension of 0
  KIT_JPEG_TOO_LARGE = 4,  // more than KIT_MAX_JPEG_PIXELS
  KIT_JPEG_NO_MEMORY = 11,

  KIT_WBMP_OK = 0,
  KIT_WBMP_HEADER = 1,     // not type 0, or a bad header field
  KIT_WBMP_SHORT = 2,      // fewer bytes than the header's pixels
  KIT_WBMP_TOO_LARGE = 3,
  KIT_WBMP_NO_MEMORY = 5,

  KIT_BMP_OK = 0,
  KIT_BMP_ARGUMENT = 1,  // no data
  KIT_BMP_NO_MEMORY = 2,
  KIT_BMP_HEADER = 3,    // not "BM", an unknown header, depth or compression
  KIT_BMP_SHORT = 4,     // the palette or the pixels pass the object's end
  KIT_BMP_TOO_LARGE = 5,
};

enum KIT_TYPE : u8 { KIT_GIF, KIT_JPEG, KIT_WBMP, KIT_BMP };

// One picture being decoded; allocated from the codec allocator. The caller
// reads it and keeps it in its holder.
struct KIT_DECODER {
  KIT_TYPE type;
  V3_MSize source;      // the picture (GIF: the logical screen)
  V3_MSize scaled;      // the size of pBuffer, once decoded
  MByte* pBuffer;       // decoded image buffer, null before the first decoding
  u16 frames;           // GIF: frames in the file (0 when none)
  u16 loopCount;        // GIF: NETSCAPE2.0 loop count, 0 without one
  u16 firstDisposal;    // GIF: the first frame's disposal method
  u16 frame;            // GIF: frame last decoded (1-based), 0 before
  u16 delay;            // GIF: its delay in hundredths of a second
  MBool progressive;    // JPEG: the frame header is SOF2
  MBool hasThumbnail;   // JPEG: an APP0 segment after the first
  u16 jpegFrame;        // JPEG: 2 when the thumbnail is the picture
  u8 depth;             // BMP: bits per pixel
};

// Build a decoder on aSize bytes and read the header (GIF: the whole file,
// counting frames). JPEG aFrame 2 takes the embedded thumbnail. On failure
// *appDec is null, except for a GIF whose screen was read and whose frames
// could not be counted: its decoder (source filled) is left for the caller
// to release.
int KIT_GifCreate(const MByte* apData, MDword aSize, KIT_DECODER** appDec);
int KIT_JpegCreate(const MByte* apData, MDword aSize, u16 aFrame, KIT_DECODER** appDec);
int KIT_WbmpCreate(const MByte* apData, MDword aSize, KIT_DECODER** appDec);
int KIT_BmpCreate(const MByte* apData, MDword aSize, KIT_DECODER** appDec);

// Decodes (GIF: frame aFrame, 1-based, composed over the frames before it
// by their disposal) into the decoder's buffer at aScaled, from the same
// bytes it was built on. The buffer is allocated at the first call and kept
// at that size; another size answers the type's data status.
int KIT_GifDecode(KIT_DECODER* apDec, const MByte* apData, MDword aSize, u16 aFrame, V3_MSize aScaled);
int KIT_JpegDecode(KIT_DECODER* apDec, const MByte* apData, MDword aSize, V3_MSize aScaled);
int KIT_WbmpDecode(KIT_DECODER* apDec, const MByte* apData, MDword aSize, V3_MSize aScaled);

// Releases the buffer and the decoder and clears *appDec; null is accepted.
void KIT_Release(KIT_DECODER** appDec);
