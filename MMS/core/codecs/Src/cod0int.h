// Inside the codec interface: the PNG decoder, the progressive writer and
// the tables.
#pragma once

#include <png.h>

#include "mmscodecs.h"

// PNG statuses.
enum : int { PNG_OK = 0, PNG_NO_MEMORY = 2, PNG_BAD_SIGNATURE = 3, PNG_NO_DATA = 4, PNG_LIBRARY = 5 };
// First byte of a PNG context; a kit decoder starts with its type (0 to 3).
enum : u8 { PNG_CONTEXT_TAG = 0xB0 };

struct PNG_MEM_READER {
  const MByte* data;
  MDword size;
  MDword at;
};

struct PNG_IMAGE_INFO {
  u8 tag;
  png_structp png;
  png_infop info;
  PNG_MEM_READER reader;
  MByte* pRow;  // one row of 8-bit RGB
  MDword rowBytes;
  int passes;
  u32 width;  // the picture
  u32 height;
  u16* pColumns;  // destination column of each source column
  V3_MSize source;
  V3_MSize scaled;
  MByte* pBuffer;  // decoded image buffer
};

PNG_IMAGE_INFO* PNG_InitDecoder(const MByte* pInput, int* pStatus, MDword inputSize);
int PNG_Decompress(PNG_IMAGE_INFO* pImageInfo);
void PNG_CloseDecoder(PNG_IMAGE_INFO** ppImageInfo);
void PNG_CleanUp(PNG_IMAGE_INFO* apReadInfo);

// Progressive JPEG: writes source row prow of widthPix x heightpix into
// outBuf (scaledx x scaledy pixels of bytespp bytes: 3 RGB, 2 RGB565 low
// byte first, else RGB332).
void j_putRGBScanline(const MByte* jpegline, u32 widthPix, MByte* outBuf, u32 prow, u32 scaledx, u32 heightpix,
                      u32 scaledy, u32 bytespp);

// Writes a decoded image buffer's header.
void cod_WriteHeader(MByte* apBuf, u8 aDepth, u16 aWidth, u16 aHeight);

struct COD_STATUS_MAP {
  int status;
  V3_ESTATUS result;
};
struct COD_STATUS_TABLE {
  const COD_STATUS_MAP* rows;
  u8 count;
};
extern const COD_STATUS_TABLE cod_GifMap, cod_JpegMap, cod_PngMap, cod_WbmpMap, cod_BmpMap;

struct COD_COLOUR_NAME {
  const char* name;  // lower case
  const char* text;
};
enum { COD_COLOUR_NAMES = 16 };
extern const COD_COLOUR_NAME cod_ColourNames[COD_COLOUR_NAMES];
