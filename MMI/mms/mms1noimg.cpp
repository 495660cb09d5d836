// The "no picture" thumbnail shown in place of a picture that cannot be
// decoded: the pixels of the icon table's first row.
#include <cstring>

#include "lkdraw.h"
#include "mms.h"

void mms1_48GetMmsDecodingErrorImage(u8* pp_Out) {
  if (pp_Out == nullptr) return;
  const IconTable_t* i = mms1_00MmsIcon(ICON_MMS_DEFAULT_NO_IMAGE_THUMB);
  std::memcpy(pp_Out, i->bitmap, i->size);
}
