// Progressive JPEG through libjpeg: memory source, DCT scaling, one scan
// line at a time into the one module-wide picture. libjpeg's error exit
// records the status and jumps back here instead of returning into the
// library.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "cod0int.h"
#include "mmsdevice.h"
#include "mmsglobals.h"

// Decodes a progressive JPEG at close to its display size and keeps the result as the single
// picture in pImage. JPEGPImageGet fills the static session, JPEG_InitPOutput allocates the zeroed
// buffer with its header, and j_putRGBScanline places the decoded lines, using row to drop
// repeats. A libjpeg failure leaves through JPEG_ErrorExit, which puts the status in
// global_error_state and jumps to the setjmp in JPEGPImageGet.
MByte* pImage = nullptr;
V3_ESTATUS global_error_state = V3_ENoError;
u32 row = 0;

namespace {

// libjpeg's own working memory for one picture (progressive coefficients).
constexpr long kJpegMemory = 8L << 20;

// pub has to stay the first member: libjpeg passes back only the jpeg_error_mgr pointer, and
// JPEG_ErrorExit casts it to reach the jump buffer.
struct JPEG_ERROR_MGR {
  jpeg_error_mgr pub;
  std::jmp_buf back;
};

// One decompression; static so that nothing on the stack is lost by the jump.
struct JPEG_SESSION {
  jpeg_decompress_struct info;
  JPEG_ERROR_MGR err;
};
JPEG_SESSION g_Jpeg;

// libjpeg requires that this does not return, so it frees the decompressor and then jumps. pImage
// is left alone, which is how a partly decoded picture survives.
void JPEG_ErrorExit(j_common_ptr cinfo) {
  char al_Text[JMSG_LENGTH_MAX + 32] = "Progressive JPEG Error:";
  (*cinfo->err->format_message)(cinfo, al_Text + std::strlen(al_Text));
  SimLog_AddEntry(al_Text, __FILE__, static_cast<u16>(__LINE__), 0, MFalse);
  const int vl_Code = cinfo->err->msg_code;
  jpeg_destroy(cinfo);
  global_error_state =
      vl_Code == JERR_OUT_OF_MEMORY || vl_Code == JERR_NO_BACKING_STORE ? V3_EOutOfMemory : V3_EUnknownError;
  std::longjmp(reinterpret_cast<JPEG_ERROR_MGR*>(cinfo->err)->back, 1);
}

void JPEG_Quiet(j_common_ptr, int) {}

V3_ESTATUS JPEG_InitPOutput(j_decompress_ptr pJInfo, MByte** ppImage, const V3_MSize* apScaledSize) {
  // Worked out in 64 bits, since 32767 x 65535 pixels of 3 bytes do not fit in 32. A 24 x 32 RGB
  // picture gives 2304 bytes.
  const u64 vl_Bytes = u64(apScaledSize->uWidth) * apScaledSize->uHeight * pJInfo->output_components;
  if (vl_Bytes + CODEC_HEADER_BYTES > 0xFFFFFFFFu) return V3_EOutOfMemory;
  auto* pl_Block = static_cast<MByte*>(MMS_Codec_Allocate(static_cast<MDword>(vl_Bytes + CODEC_HEADER_BYTES)));
  if (pl_Block == nullptr) return V3_EOutOfMemory;
  std::memset(pl_Block, 0, static_cast<size_t>(vl_Bytes + CODEC_HEADER_BYTES));
  const u8 vl_Depth = pJInfo->out_color_space == JCS_RGB && !pJInfo->quantize_colors ? 16 : 8;
  cod_WriteHeader(pl_Block, vl_Depth, apScaledSize->uWidth, apScaledSize->uHeight);
  pl_Block[12] = 0xAA;
  if (vl_Depth == 16) pl_Block[13] = 0xAA;
  *ppImage = pl_Block + CODEC_HEADER_BYTES;
  return V3_ENoError;
}

}  // namespace

void j_putRGBScanline(const MByte* jpegline, u32 widthPix, MByte* outBuf, u32 prow, u32 scaledx, u32 heightpix,
                      u32 scaledy, u32 bytespp) {
  const u32 vl_Row = static_cast<u32>(u64(prow) * scaledy / heightpix);
  if (vl_Row == row && prow != 0) return;
  row = vl_Row;
  const u32 vl_Bytes = bytespp == 3 || bytespp == 2 ? bytespp : 1;
  MByte* pl_Out = outBuf + u64(vl_Row) * scaledx * vl_Bytes;
  for (u32 x = 0; x < scaledx; ++x) {
    const MByte* px = jpegline + 3 * static_cast<u32>(u64(x) * widthPix / scaledx);
    const u8 r = px[0], g = px[1], b = px[2];
    if (vl_Bytes == 3) {
      pl_Out[0] = r;
      pl_Out[1] = g;
      pl_Out[2] = b;
    } else if (vl_Bytes == 2) {
      pl_Out[0] = static_cast<u8>(((g << 3) & 0xE0) | (b >> 3));
      pl_Out[1] = static_cast<u8>((r & 0xF8) | (g >> 5));
    } else {
      pl_Out[0] = static_cast<u8>((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
    }
    pl_Out += vl_Bytes;
  }
}

V3_ESTATUS JPEGPImageGet(CODEC_DRAW_ARGS, MByte** appImage) {
  (void)apSourceOffset;
  (void)aFrameNumber;
  (void)aStartRender;
  if (aImageType != EMtMimeJpeg || apCodecInfo == nullptr || appImage == nullptr) return V3_EBadArgument;
  if (*apCodecInfo != nullptr) {
    if (*apCodecInfo != CODEC_PROGRESSIVE_MARKER || pImage == nullptr) return V3_EBadArgument;
  } else {
    if (apScaledSize == nullptr || apScaledSize->uWidth == 0 || apScaledSize->uHeight == 0 ||
        apScaledSize->uWidth > 0x7FFF)
      return V3_EBadArgument;
    if (pImage != nullptr) return V3_ENotSupported;  // one progressive picture at a time
    global_error_state = V3_ENoError;
    JPEG_SESSION& s = g_Jpeg;
    std::memset(&s, 0, sizeof s);
    s.info.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = JPEG_ErrorExit;
    s.err.pub.emit_message = JPEG_Quiet;
    // The jump target is set before jpeg_CreateDecompress because that call can already raise an
    // error. After a jump the code relies on module variables and unchanged parameters, not on
    // locals set since.
    if (setjmp(s.err.back) == 0) {
      jpeg_CreateDecompress(&s.info, 62, sizeof s.info);
      s.info.mem->max_memory_to_use = kJpegMemory;
      jpeg_mem_src(&s.info, apImageData, aObjSize);
      jpeg_read_header(&s.info, TRUE);
      if (u64(s.info.image_width) * s.info.image_height > CODEC_MAX_PIXELS) ERREXIT(&s.info, JERR_IMAGE_TOO_BIG);
      // Grey and RGB pictures come out as RGB too; CMYK stays as it is.
      if (s.info.jpeg_color_space == JCS_GRAYSCALE || s.info.jpeg_color_space == JCS_YCbCr ||
          s.info.jpeg_color_space == JCS_RGB)
        s.info.out_color_space = JCS_RGB;
      // When shrinking, libjpeg picks a DCT reduction that is not below this ratio: a picture 640
      // wide asked for at 100 is decoded at 1/4, 160 wide, and j_putRGBScanline samples it down to
      // 100.
      s.info.scale_num = apScaledSize->uWidth;
      s.info.scale_denom = s.info.image_width;
      jpeg_calc_output_dimensions(&s.info);
      global_error_state = JPEG_InitPOutput(&s.info, &pImage, apScaledSize);
      if (global_error_state == V3_ENoError) {
        jpeg_start_decompress(&s.info);
        const u32 vl_Stride = s.info.output_width * static_cast<u32>(s.info.output_components);
        // Taken from the image pool, so libjpeg frees the line with the picture, on the error path
        // as well.
        JSAMPARRAY pl_Line =
            (*s.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.info), JPOOL_IMAGE, vl_Stride, 1);
        row = 0;
        while (s.info.output_scanline < s.info.output_height) {
          const u32 vl_Row = s.info.output_scanline;
          if (jpeg_read_scanlines(&s.info, pl_Line, 1) != 1) break;
          if (s.info.output_components == 3)
            j_putRGBScanline(pl_Line[0], s.info.output_width, pImage, vl_Row, apScaledSize->uWidth,
                             s.info.output_height, apScaledSize->uHeight, 2);
        }
        jpeg_finish_decompress(&s.info);
      }
      jpeg_destroy_decompress(&s.info);
    }
    // Without a buffer the holder stays empty. Once a buffer exists, even a failed decoding sets
    // the marker, so the caller has to release the picture although the status is an error.
    if (pImage == nullptr) {
      const V3_ESTATUS st = global_error_state;
      global_error_state = V3_ENoError;
      return st;
    }
    *apCodecInfo = CODEC_PROGRESSIVE_MARKER;
  }
  const MByte* pl_Header = pImage - CODEC_HEADER_BYTES;
  // The size comes from the big-endian header fields, not from apScaledSize, which is not looked
  // at for a held picture.
  const V3_MSize vl_Scaled = {static_cast<u16>(pl_Header[8] << 8 | pl_Header[9]),
                              static_cast<u16>(pl_Header[6] << 8 | pl_Header[7])};
  if (apDuration != nullptr) *apDuration = 0;
  if (apRenderedRegion != nullptr) {
    apRenderedRegion->pTopLeft = apDestinationRegion != nullptr ? apDestinationRegion->pTopLeft : V3_MPoint{0, 0};
    apRenderedRegion->uHeight = vl_Scaled.uHeight;
    apRenderedRegion->uWidth = vl_Scaled.uWidth;
  }
  *appImage = pImage - CODEC_HEADER_BYTES;
  // The status is handed over once and reset, so a later call on the held picture returns
  // V3_ENoError.
  const V3_ESTATUS st = global_error_state;
  global_error_state = V3_ENoError;
  return st;
}
