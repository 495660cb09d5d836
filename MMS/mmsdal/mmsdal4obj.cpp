// Object manager: files of the media folders as numbered objects the
// editor inserts, their attributes and contents.
#include <cstring>

#include "dalrun.h"
#include "mmsdal.h"
#include "rtkpool.h"
#include "unicode.h"

// Keeps a linked list of media files, one record per directory and name, and numbers them so that
// the engine can ask for them by id. OM_Initialise has to come first; EV_InsertObjectByName then
// finds or appends the record and posts its id. OM_GetAttrib and OM_RetrieveObject turn the id
// back into directory and name for the DeviceOM_ functions, which go to the file. Their results
// are separate records carrying their own release function, so OM_Closedown frees the list without
// touching them.
bool Is_OmInitialize;

namespace {

// Null means not initialised; the functions below test this pointer, not Is_OmInitialize.
OM_INFO* gp_OmInfo;

// The size is in bytes, not elements: an array of n UCS2 needs n * sizeof(UCS2). The result can be
// null.
template <typename T>
T* Take(u32 vp_Bytes = sizeof(T)) {
  return static_cast<T*>(mmsdal2_2Take(vp_Bytes));
}

// Names that agree over all MMS_FILE_NAME_CHARS units count as equal even without a terminator.
bool SameName(const UCS2* a, const UCS2* b) {
  for (u8 i = 0; i < MMS_FILE_NAME_CHARS; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

// Cuts the name to MMS_FILE_NAME_CHARS - 1 units and zeroes the rest, so the copy is always
// terminated. A null name becomes the empty name.
void CopyName(UCS2* pp_Out, const UCS2* pp_Name) {
  std::memset(pp_Out, 0, MMS_FILE_NAME_CHARS * sizeof(UCS2));
  for (u8 i = 0; pp_Name != nullptr && i + 1 < MMS_FILE_NAME_CHARS && pp_Name[i] != 0; ++i) pp_Out[i] = pp_Name[i];
}

const OBJECT_INFO* FindId(MDword vp_Id) {
  if (gp_OmInfo == nullptr) return nullptr;
  for (const OBJECT_INFO* o = gp_OmInfo->pHead; o != nullptr; o = o->pNext)
    if (o->objId == vp_Id) return o;
  return nullptr;
}

// Engine records are released by the engine, possibly outside its lock.
void FreeObjectAttrib(void* pp_Record) {
  TraceDeviceEnterCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
  auto* pl_Attrib = static_cast<Q7_S_OBJECT_ATTRIB*>(pp_Record);
  if (pl_Attrib != nullptr) {
    // The name goes first, because its pointer lives in the record released next.
    mmsdal2_3Release(pl_Attrib->objectFile.pFileName);
    mmsdal2_3Release(pl_Attrib);
  }
  TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
}

void FreeObjectItem(void* pp_Record) {
  TraceDeviceEnterCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
  auto* pl_Item = static_cast<Q7_S_OBJECT_ITEM*>(pp_Record);
  if (pl_Item != nullptr) {
    mmsdal2_3Release(pl_Item->pData);
    mmsdal2_3Release(pl_Item);
  }
  TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
}

}  // namespace

// Ids start at 3 and rise by one for each new record: three new files get 3, 4 and 5. A second
// call without OM_Closedown is refused and leaves the list as it is.
V3_ESTATUS OM_Initialise() {
  if (gp_OmInfo != nullptr) return V3_EInvalidState;
  gp_OmInfo = Take<OM_INFO>();
  if (gp_OmInfo == nullptr) return V3_EOutOfMemory;
  *gp_OmInfo = OM_INFO{3, nullptr, nullptr};
  return V3_ENoError;
}

V3_ESTATUS OM_Closedown() {
  if (gp_OmInfo == nullptr) return V3_ENotActive;
  for (OBJECT_INFO* o = gp_OmInfo->pHead; o != nullptr;) {
    // The link is read before the release, since the record is gone afterwards.
    OBJECT_INFO* pl_Next = o->pNext;
    mmsdal2_3Release(o);
    o = pl_Next;
  }
  mmsdal2_3Release(gp_OmInfo);
  gp_OmInfo = nullptr;
  Is_OmInitialize = false;
  return V3_ENoError;
}

// Inserting the same directory and name again reuses the first record and its id, but still posts
// the message.
V3_ESTATUS EV_InsertObjectByName(u8 vp_Location, const UCS2* pp_Name) {
  if (gp_OmInfo == nullptr) return V3_EOutOfMemory;
  UCS2 al_Name[MMS_FILE_NAME_CHARS];
  CopyName(al_Name, pp_Name);
  const OBJECT_INFO* pl_Found = nullptr;
  for (const OBJECT_INFO* o = gp_OmInfo->pHead; o != nullptr && pl_Found == nullptr; o = o->pNext)
    if (o->directoryId == vp_Location && SameName(o->pFileName, al_Name)) pl_Found = o;
  if (pl_Found == nullptr) {
    OBJECT_INFO* o = Take<OBJECT_INFO>();
    if (o == nullptr) return V3_EOutOfMemory;
    *o = OBJECT_INFO{};
    o->directoryId = vp_Location;
    std::memcpy(o->pFileName, al_Name, sizeof o->pFileName);
    o->objId = gp_OmInfo->objId++;
    // Appended at the tail; in an empty list the record becomes head as well.
    o->pPrev = gp_OmInfo->pTail;
    if (gp_OmInfo->pTail != nullptr) gp_OmInfo->pTail->pNext = o;
    else gp_OmInfo->pHead = o;
    gp_OmInfo->pTail = o;
    pl_Found = o;
  }
  // The return value is that of the post. If the post fails, the record stays in the list and a
  // later insert finds it.
  return DVT_TracePostMessage(V3_EBNX_InsertObject, 0, pl_Found->objId, nullptr, __LINE__, __FILE__);
}

// The pointer leads into the list itself and is valid until OM_Closedown.
const OBJECT_INFO* OM_GetFileInfo(MDword vp_Id) { return FindId(vp_Id); }

// An unknown id returns before the output pointer is written.
V3_ESTATUS OM_GetAttrib(MDword aObjectId, Q7_S_OBJECT_ATTRIB** appAttrib) {
  const OBJECT_INFO* o = FindId(aObjectId);
  if (o == nullptr) return V3_EIdNotFound;
  return DeviceOM_GetAttribByName(o->directoryId, o->pFileName, aObjectId, appAttrib);
}

V3_ESTATUS OM_RetrieveObject(Q7_S_OBJECT_ITEM** appItem, MDword aObjectId) {
  const OBJECT_INFO* o = FindId(aObjectId);
  if (o == nullptr) return V3_EIdNotFound;
  return DeviceOM_RetrieveObjectByName(o->directoryId, o->pFileName, appItem);
}

V3_ESTATUS OM_StoreObjectAsync(EVT_HANDLE, void*, void*) { return V3_ENoError; }
V3_ESTATUS OM_ListObjectsByParam(u32, void*) { return V3_EObjectNotFound; }
V3_ESTATUS OM_DeleteObjectAsync(EVT_HANDLE, MDword) { return V3_EObjectNotFound; }

// Takes the low byte of each unit as one UTF-8 byte and writes one '_' for each character longer
// than a byte. The units 61 E4 B8 AD 2E give "a_." and the result 3. The output needs room for
// MMS_FILE_NAME_CHARS units, terminator included.
u8 convertChineseMediaNameToUnderline(const UCS2* pp_Name, UCS2* pp_Out) {
  utf8 al_Narrow[MMS_FILE_NAME_CHARS + 1] = {};
  for (u8 i = 0; i < MMS_FILE_NAME_CHARS && pp_Name[i] != 0; ++i) al_Narrow[i] = static_cast<utf8>(pp_Name[i] & 0xFF);
  u8 n = 0;
  for (const utf8* p = al_Narrow; *p != 0 && n + 1 < MMS_FILE_NAME_CHARS;) {
    u8 vl_Length = 0;
    const utf8* pl_Next = FindNextUTF8(p, &vl_Length);
    if (vl_Length == 0) {
      // A byte that starts no whole character counts as one.
      pp_Out[n++] = *p < 0x80 ? *p : '_';
      ++p;
      continue;
    }
    pp_Out[n++] = vl_Length == 1 ? *p : '_';
    p = pl_Next;
  }
  pp_Out[n] = 0;
  return n;
}

V3_ESTATUS DeviceOM_GetAttribByName(u8 vp_Location, const UCS2* pp_Name, MDword vp_Id, Q7_S_OBJECT_ATTRIB** pp_Out) {
  if (pp_Out == nullptr) return V3_EBadArgument;
  *pp_Out = nullptr;
  MDword vl_Size = 0;
  const V3_ESTATUS vl_Status = FFS_GetFileSize(vp_Location, pp_Name, &vl_Size);
  if (vl_Status != V3_ENoError) return vl_Status;
  auto* a = Take<Q7_S_OBJECT_ATTRIB>();
  if (a == nullptr) return V3_EOutOfMemory;
  *a = Q7_S_OBJECT_ATTRIB{};
  // The engine releases the record through this pointer, so it has to match the way the record was
  // built.
  a->memHdr.freeFunc = FreeObjectAttrib;
  a->objectId = vp_Id;
  a->type = DeviceOM_GetObjectType(pp_Name);
  a->objectSize = vl_Size;
  if (pp_Name != nullptr && pp_Name[0] != 0) {
    UCS2 al_Name[MMS_FILE_NAME_CHARS];
    const u8 vl_Chars = convertChineseMediaNameToUnderline(pp_Name, al_Name);
    // Sized for the converted name and its terminator: 12 characters take 13 units.
    UCS2* pl_Copy = Take<UCS2>((vl_Chars + 1u) * sizeof(UCS2));
    if (pl_Copy == nullptr) {
      mmsdal2_3Release(a);
      return V3_EOutOfMemory;
    }
    std::memcpy(pl_Copy, al_Name, (vl_Chars + 1u) * sizeof(UCS2));
    a->objectFile.fileNameLen = vl_Chars;
    a->objectFile.pFileName = pl_Copy;
  }
  *pp_Out = a;
  return V3_ENoError;
}

// Once the record exists it is handed out even when memory for the contents or the read fails;
// pData is then null while objectSize keeps the file's size. The caller has a record to release in
// those cases too.
V3_ESTATUS DeviceOM_RetrieveObjectByName(u8 vp_Location, const UCS2* pp_Name, Q7_S_OBJECT_ITEM** pp_Out) {
  if (pp_Out == nullptr) return V3_EBadArgument;
  *pp_Out = nullptr;
  MDword vl_Size = 0;
  const V3_ESTATUS vl_Status = FFS_GetFileSize(vp_Location, pp_Name, &vl_Size);
  if (vl_Status != V3_ENoError) return vl_Status;
  auto* i = Take<Q7_S_OBJECT_ITEM>();
  if (i == nullptr) return V3_EOutOfMemory;
  *i = Q7_S_OBJECT_ITEM{};
  i->memHdr.freeFunc = FreeObjectItem;
  i->objectSize = vl_Size;
  *pp_Out = i;
  // An empty file is a success without a data block.
  if (vl_Size == 0) return V3_ENoError;
  i->pData = Take<MByte>(vl_Size);
  if (i->pData == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS vl_Read = FFS_ReadFile(vp_Location, pp_Name, i->pData, vl_Size);
  if (vl_Read != V3_ENoError) {
    // A failed read hands back no stale bytes.
    mmsdal2_3Release(i->pData);
    i->pData = nullptr;
    return vl_Read;
  }
  return V3_ENoError;
}
