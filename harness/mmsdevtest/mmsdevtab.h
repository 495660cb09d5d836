// Tables of the test device layer (content types, file extensions).
#pragma once

#include <cstddef>

#include "mmsdevice.h"

namespace mmsdevtest {

enum : size_t { CONTENT_TYPE_ROWS = 134 };
extern const MIME_S_CONT_TYPE_TABLE kContentTypes[CONTENT_TYPE_ROWS + 1];

struct FileExtension {
  u16 type;
  const char* ext;
};
extern const FileExtension kExtensions[];
extern const size_t EXTENSION_ROWS;

}  // namespace mmsdevtest
