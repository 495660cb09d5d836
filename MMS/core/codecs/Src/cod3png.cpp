// PNG through libpng: a memory reader over the object's bytes, every
// format turned into 8-bit RGB, rows read one at a time and scaled into the
// decoded image buffer. libpng's memory comes from the codec allocator; its
// errors jump back to the call that started the step.
#include <csetjmp>
#include <cstring>

#include "cod0int.h"
#include "mmsglobals.h"

namespace {

// Decodes a PNG into a scaled RGB565 image buffer in two steps that share one PNG_IMAGE_INFO
// context. PNG_InitDecoder checks the signature, reads the header and sets up libpng's
// transformations. PNG_Decompress then writes the pixels, and needs the context's source and
// scaled sizes, which PNG_InitDecoder does not fill. Each step has its own setjmp, to which
// PNG_Error jumps. PNG_CleanUp drops the libpng side and keeps pBuffer, while PNG_CloseDecoder
// frees the whole context and is also needed after a failed PNG_Decompress.
png_voidp PNG_Malloc(png_structp, png_alloc_size_t aBytes) {
  return aBytes > 0xFFFFFFFFu ? nullptr : MMS_Codec_Allocate(static_cast<MDword>(aBytes));
}
void PNG_Free(png_structp, png_voidp apBlock) { MMS_Codec_Deallocate(apBlock); }

void PNG_Error(png_structp apPng, png_const_charp) { png_longjmp(apPng, 1); }
void PNG_Warning(png_structp, png_const_charp) {}

void PNG_Read(png_structp apPng, png_bytep apOut, png_size_t aBytes) {
  auto* r = static_cast<PNG_MEM_READER*>(png_get_io_ptr(apPng));
  // at never passes size, so the subtraction cannot wrap, and png_error does not return.
  if (aBytes > r->size - r->at) png_error(apPng, "read past the data");
  std::memcpy(apOut, r->data + r->at, aBytes);
  r->at += static_cast<MDword>(aBytes);
}

}  // namespace

PNG_IMAGE_INFO* PNG_InitDecoder(const MByte* pInput, int* pStatus, MDword inputSize) {
  if (pInput == nullptr || inputSize == 0) {
    *pStatus = PNG_NO_DATA;
    return nullptr;
  }
  if (inputSize < 8 || png_sig_cmp(pInput, 0, 8) != 0) {
    *pStatus = PNG_BAD_SIGNATURE;
    return nullptr;
  }
  PNG_IMAGE_INFO* const pl_Info = static_cast<PNG_IMAGE_INFO*>(MMS_Codec_Allocate(sizeof(PNG_IMAGE_INFO)));
  if (pl_Info == nullptr) {
    *pStatus = PNG_NO_MEMORY;
    return nullptr;
  }
  // The zeroes let PNG_CloseDecoder run on a half-built context. They also keep info null when png
  // could not be created, so one test below covers both failures.
  std::memset(pl_Info, 0, sizeof *pl_Info);
  pl_Info->tag = PNG_CONTEXT_TAG;
  pl_Info->reader = {pInput, inputSize, 0};
  pl_Info->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, pl_Info, PNG_Error, PNG_Warning, pl_Info,
                                          PNG_Malloc, PNG_Free);
  if (pl_Info->png != nullptr) pl_Info->info = png_create_info_struct(pl_Info->png);
  if (pl_Info->info == nullptr) {
    PNG_IMAGE_INFO* pl_Close = pl_Info;
    PNG_CloseDecoder(&pl_Close);
    *pStatus = PNG_NO_MEMORY;
    return nullptr;
  }
  // Covers the libpng calls from here to the return. pl_Info is const, so its value still holds
  // after the jump; the copy is needed because PNG_CloseDecoder clears the pointer it is given.
  if (setjmp(png_jmpbuf(pl_Info->png)) != 0) {
    PNG_IMAGE_INFO* pl_Close = pl_Info;
    PNG_CloseDecoder(&pl_Close);
    *pStatus = PNG_LIBRARY;
    return nullptr;
  }
  png_structp png = pl_Info->png;
  png_infop info = pl_Info->info;
  png_set_read_fn(png, &pl_Info->reader, PNG_Read);
  png_read_info(png, info);
  if (u64(png_get_image_width(png, info)) * png_get_image_height(png, info) > CODEC_MAX_PIXELS)
    png_error(png, "too many pixels");
  const int vl_Type = png_get_color_type(png, info);
  const int vl_Depth = png_get_bit_depth(png, info);
  if (vl_Depth == 16) png_set_strip_16(png);
  if (vl_Type == PNG_COLOR_TYPE_GRAY && vl_Depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  png_set_packing(png);
  if (vl_Type == PNG_COLOR_TYPE_GRAY || vl_Type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (vl_Type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  double vl_FileGamma = 0;
  if (png_get_gAMA(png, info, &vl_FileGamma) != 0) png_set_gamma(png, 2.2, vl_FileGamma);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  // Transparency is dropped, not blended: tRNS becomes an alpha channel and alpha is then
  // stripped, which leaves the three channels tested below.
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0 || (vl_Type & PNG_COLOR_MASK_ALPHA) != 0) png_set_strip_alpha(png);
  pl_Info->passes = png_set_interlace_handling(png);
  // Applies the transformations, so they must all be requested before it; the channels, depth and
  // row size read afterwards describe the converted rows.
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) png_error(png, "not RGB");
  pl_Info->rowBytes = static_cast<MDword>(png_get_rowbytes(png, info));
  pl_Info->width = png_get_image_width(png, info);
  pl_Info->height = png_get_image_height(png, info);
  pl_Info->pRow = static_cast<MByte*>(MMS_Codec_Allocate(pl_Info->rowBytes));
  if (pl_Info->pRow == nullptr) {
    PNG_IMAGE_INFO* pl_Close = pl_Info;
    PNG_CloseDecoder(&pl_Close);
    *pStatus = PNG_NO_MEMORY;
    return nullptr;
  }
  *pStatus = PNG_OK;
  return pl_Info;
}

int PNG_Decompress(PNG_IMAGE_INFO* pImageInfo) {
  PNG_IMAGE_INFO* const p = pImageInfo;
  const u32 sw = p->scaled.uWidth, sh = p->scaled.uHeight, w = p->source.uWidth, h = p->source.uHeight;
  const u64 vl_Bytes = u64(sw) * sh * 2 + CODEC_HEADER_BYTES;
  if (vl_Bytes > 0xFFFFFFFFu) return PNG_NO_MEMORY;
  p->pBuffer = static_cast<MByte*>(MMS_Codec_Allocate(static_cast<MDword>(vl_Bytes)));
  if (p->pBuffer == nullptr) return PNG_NO_MEMORY;
  std::memset(p->pBuffer, 0, static_cast<size_t>(vl_Bytes));
  cod_WriteHeader(p->pBuffer, 16, static_cast<u16>(sw), static_cast<u16>(sh));
  p->pColumns = static_cast<u16*>(MMS_Codec_Allocate(w * sizeof(u16)));
  if (p->pColumns == nullptr) return PNG_NO_MEMORY;
  // Destination column for each source column: 4 columns going to 2 give 0, 0, 1, 1.
  for (u32 x = 0; x < w; ++x) p->pColumns[x] = static_cast<u16>(u64(x) * sw / w);
  if (setjmp(png_jmpbuf(p->png)) != 0) return PNG_LIBRARY;
  MByte* const pl_Pixels = p->pBuffer + CODEC_HEADER_BYTES;
  const u32 s = sw * 1024 / w;
  for (int vl_Pass = 0; vl_Pass < p->passes; ++vl_Pass) {
    for (u32 y = 0; y < h; ++y) {
      // Several source rows can share a destination row. Without interlacing the last one stays:
      // with 64 rows going to 32, row 1 overwrites row 0.
      MByte* const pl_Dst = pl_Pixels + u64(u64(y) * sh / h) * sw * 2;
      // The row as far as earlier passes made it, back from the destination.
      for (u32 x = 0; x < w; ++x) {
        // In an interlaced picture png_read_row changes only the pixels of the current pass, so
        // pRow must already hold the others. They are rebuilt from RGB565: bytes 0xE0, 0x07 give
        // green 0xFC. The first pass finds the zeroes of the memset.
        const MByte* px = pl_Dst + 2 * static_cast<u32>(u64(x) * s / 1024);
        const u8 lo = px[0], hi = px[1];
        p->pRow[3 * x] = hi & 0xF8;
        p->pRow[3 * x + 1] = static_cast<u8>((hi << 5) | ((lo >> 3) & 0x1C));
        p->pRow[3 * x + 2] = static_cast<u8>(lo << 3);
      }
      png_read_row(p->png, p->pRow, nullptr);
      for (u32 x = 0; x < w; ++x) {
        // Only the first source column of a group is written.
        if (x != 0 && p->pColumns[x] == p->pColumns[x - 1]) continue;
        const MByte* px = p->pRow + 3 * x;
        const u16 c = static_cast<u16>(((px[0] >> 3) << 11) | ((px[1] >> 2) << 5) | (px[2] >> 3));
        pl_Dst[2 * p->pColumns[x]] = static_cast<u8>(c);
        pl_Dst[2 * p->pColumns[x] + 1] = static_cast<u8>(c >> 8);
      }
    }
  }
  png_read_end(p->png, nullptr);
  PNG_CleanUp(p);
  return PNG_OK;
}

// Pointers are cleared as they are freed because PNG_CloseDecoder runs this again after a
// successful PNG_Decompress. The reader is emptied so that the context no longer refers to the
// caller's bytes.
void PNG_CleanUp(PNG_IMAGE_INFO* apReadInfo) {
  MMS_Codec_Deallocate(apReadInfo->pRow);
  apReadInfo->pRow = nullptr;
  MMS_Codec_Deallocate(apReadInfo->pColumns);
  apReadInfo->pColumns = nullptr;
  apReadInfo->reader = {nullptr, 0, 0};
  if (apReadInfo->png != nullptr)
    png_destroy_read_struct(&apReadInfo->png, apReadInfo->info != nullptr ? &apReadInfo->info : nullptr, nullptr);
  apReadInfo->png = nullptr;
  apReadInfo->info = nullptr;
}

void PNG_CloseDecoder(PNG_IMAGE_INFO** ppImageInfo) {
  if (ppImageInfo == nullptr || *ppImageInfo == nullptr) return;
  PNG_CleanUp(*ppImageInfo);
  MMS_Codec_Deallocate((*ppImageInfo)->pBuffer);
  MMS_Codec_Deallocate(*ppImageInfo);
  *ppImageInfo = nullptr;
}
