// Application file helpers over the generic file layer: directories named
// by id under volume "app", files by name, results as TFS_ERROR codes; the
// sorted file lists of the browsers, copies and attributes; the fixed-file
// helpers and their trace.
#pragma once

#include "gfl.h"
#include "rtkproc.h"

// ---- Directories and fixed files --------------------------------------------

enum TFS3DirID : u8 {
  FM_DN_ROOT, FM_DN_SOUNDS, FM_DN_SOUNDS_MELODY, FM_DN_USER, FM_DN_USER_IMAGES,
  FM_DN_USER_SOUNDS, FM_DN_SMS_DATA, FM_DN_TESTMODE, DIR_MMS, DIR_MMS_INBOX, DIR_MMS_OUTBOX,
  DIR_MMS_DRAFT, DIR_MMS_MYFOLDER, DIR_MMS_MYFOLDER2, DIR_MMS_TEMPLATE, DIR_MMS_VOICE,
  DIR_MMS_MMSIMAGE, DIR_MMS_TEMP, DIR_MMS_MMSSOUND, DIR_MMS_CAMERA, DIR_MMS_CAMERA_IMAGE,
  DIR_MMS_CAMERA_THUMB, DIR_MMS_CAMERA_MYALBUM1, DIR_MMS_CAMERA_MYALBUM1_IMAGE,
  DIR_MMS_CAMERA_MYALBUM1_THUMB, DIR_MMS_CAMERA_MYALBUM2, DIR_MMS_CAMERA_MYALBUM2_IMAGE,
  DIR_MMS_CAMERA_MYALBUM2_THUMB, DIR_MMS_OWTEST, DIR_MMS_UPDWLOAD,
  MAX_NUM_DIRS
};
// Entry MAX_NUM_DIRS is the version file.
extern const char* const TFS3FsDirs[MAX_NUM_DIRS + 1];

enum TFS3FileID : u8 {
  FM_FN_VERSIONCODE, FM_FN_SMALL_TESTFILEPARAM, FM_FN_BIG_TESTFILEPARAM,
  FM_FN_USER_IMAGE_START, FM_FN_USER_IMAGE_END = FM_FN_USER_IMAGE_START + 9,
  FM_FN_USER_MELODY_START, FM_FN_USER_MELODY_END = FM_FN_USER_MELODY_START + 9,
  SMS_DATA, FM_FN_USER_WALLPAPER,
  MAX_NUM_FILES
};
extern const char* const TFS3FsFiles[MAX_NUM_FILES];

// ---- Result codes ---------------------------------------------------------------

typedef s32 TFS_ERROR;
enum : TFS_ERROR {
  TFS_SUCCESS = 0, TFS_MOUNTED, TFS_NOT_MOUNTED, TFS_MEDIA_ERROR, TFS_FORMAT_ERROR,
  TFS_MEMORY_ERROR, TFS_ECC_ERROR, TFS_MEMORY_FULL, TFS_INVALID_FILE_ID, TFS_NOT_OPENED,
  TFS_MAX_OPEN, TFS_NOT_FOUND, TFS_POSITION_ERROR, TFS_PERMISSION_ERROR, TFS_FILE_EXIST,
  TFS_INVALID_PATH, TFS_DIR_BUSY, TFS_ALIGNMENT_ERROR, TFS_MAX_FILE, TFS_MAX_DIR, TFS_PANIC,
  TFS_ERROR_ANY, TFS_BUFFER_FULL,
};
extern const char* const ga_TFSErrorCode[23];
extern const char* const ga_TFFSErrorCode[52];
// Text of a file-layer error number (-1 .. 50).
const char* TFFSErrorString(s32 vp_Error);
TFS_ERROR TFFSErrorConvert2TFS(s32 vp_Error);

// Attributes: bit 0 read-only, 0x1000 DRM; file modes 0xFF8 | 2 read-only | 4 DRM.
enum : u32 { TFS_ATTR_READONLY = 0x0001, FM_DRM = 0x1000, TFFS_BASE_MODE = 0xFF8 };
u32 TFFSAttributeConvertTFS2TFFSMode(u32 vp_Attr);
u32 TFFSModeConvertTFFS2TFSAttribute(u32 vp_Mode);

// ---- Layer 1: plain wrappers, 0 or 21 ------------------------------------------

// A directory entry: names of up to 43 characters; longer ones are skipped
// by the readers (a cut name would name another file).
enum : u32 { TFS_ENTRY_NAME = 44 };
struct DIR_ENTRY {
  char name[TFS_ENTRY_NAME];
  u8 status;  // 1 file, 2 directory
  s32 size;
};

s32 TFFS_Opendir(t_gfl_DIR** pp_Dir, const char* pp_Path);
s32 TFFS_Closedir(t_gfl_DIR** pp_Dir);
s32 TFFS_Readdir(t_gfl_DIR** pp_Dir, DIR_ENTRY* pp_Entry);  // 21 at the end
s32 TFFS_RewindDir(t_gfl_DIR** pp_Dir);
s32 TFFS_Mkdir(const char* pp_Path, u32 vp_Mode);
s32 TFFS_Rmdir(const char* pp_Path);
s32 TFFS_Chdir(const char* pp_Path);
s32 TFFS_Fopen(t_gfl_FILE** pp_File, const char* pp_Name, const char* pp_Mode);
s32 TFFS_Fclose(t_gfl_FILE** pp_File);
s32 TFFS_Fread(t_gfl_FILE** pp_File, void* pp_Buffer, s32 vp_Count, s32* pp_Read);
s32 TFFS_Fwrite(t_gfl_FILE** pp_File, const void* pp_Buffer, s32 vp_Count, s32* pp_Written);
s32 TFFS_FRemove(const char* pp_Name);
s32 TFFS_FRename(const char* pp_Old, const char* pp_New);
s32 TFFS_Fseek(t_gfl_FILE** pp_File, s32 vp_Whence, s32 vp_Offset, s32* pp_Pos);
s32 TFFS_Ftell(t_gfl_FILE** pp_File, s32* pp_Pos);
s32 TFFS_FTruncate(const char* pp_Name, s32 vp_Length);
s32 TFFS_FStat(const char* pp_Name, t_gfl_Stat* pp_Stat);
s32 TFFS_FGetSize(const char* pp_Name, s32* pp_Size);

// ---- Layer 2: traced, the file layer's error number (0 on success) -------------

s32 TFFSGetVolInfo(const char* pp_Volume, t_gfl_Vstat* pp_Vstat);
s32 TFFSChangeDir(const char* pp_Path);
s32 TFFSMakeDir(const char* pp_Path, u32 vp_Mode);
s32 TFFSRemoveDir(const char* pp_Path);
t_gfl_DIR* TFFSOpenDir(const char* pp_Path);
s32 TFFSReadDir(t_gfl_DIR* pp_Dir, char* pp_Name);  // pp_Name: 256 bytes; 25 at the end
s32 TFFSRewindDir(t_gfl_DIR* pp_Dir);
s32 TFFSCloseDir(t_gfl_DIR* pp_Dir);
t_gfl_FILE* TFFSFileOpen(const char* pp_Name, const char* pp_Mode);
s32 TFFSFileRead(t_gfl_FILE* pp_File, void* pp_Buffer, s32 vp_Count);
s32 TFFSFileWrite(t_gfl_FILE* pp_File, const void* pp_Buffer, s32 vp_Count);
s32 TFFSFileClose(t_gfl_FILE* pp_File);
s32 TFFSFileSeek(t_gfl_FILE* pp_File, s32 vp_Offset, s32 vp_Whence);
s32 TFFSFileTruncate(const char* pp_Name, s32 vp_Length);
s32 TFFSFileChangeMode(const char* pp_Name, u32 vp_Mode);
s32 TFFSFileStatus(const char* pp_Name, t_gfl_Stat* pp_Stat);
s32 TFFSFileRemove(const char* pp_Name);
s32 TFFSFileRename(const char* pp_Old, const char* pp_New);
s32 TFFSFileExistCheck(const char* pp_Name);  // 11 when it exists

// ---- Layer 3: by directory id and name (UCS-2 twins convert the name) ----------

// "%s/%s" of the directory and the name into pp_Path (256 bytes). Null for
// an unknown id, a name that is not one plain name of its directory (empty,
// ".", "..", or with a "/"), or a path over 255 characters.
char* TFFSFullFilePath(u8 vp_Id, const char* pp_Name, char* pp_Path);
char* TFFSFullFilePathUCS2(u8 vp_Id, const u16* pp_Name, char* pp_Path);

extern t_gfl_Stat gs_TFFSFileStat;  // last status of TFFS_06 and TFFS_07
extern t_gfl_Vstat gs_TFFSVolInfo;  // volume information of "app"

s32 TFFS_01CreateFile(u8 vp_Id, const char* pp_Name, const void* pp_Data, s32 vp_Size);
s32 TFFS_02ReadFile(u8 vp_Id, const char* pp_Name, void* pp_Buffer, s32 vp_Size);
s32 TFFS_03RemoveFile(u8 vp_Id, const char* pp_Name);
s32 TFFS_04ModifyFile(u8 vp_Id, const char* pp_Name, const void* pp_Data, s32 vp_Size);
s32 TFFS_05RenameFile(u8 vp_OldId, u8 vp_NewId, const char* pp_Old, const char* pp_New);
s32 TFFS_06GetFileStatus(u8 vp_Id, const char* pp_Name);
s32 TFFS_07GetFileSize(u8 vp_Id, const char* pp_Name, s32* pp_Size);
s32 TFFS_12ChangeFileMode(u8 vp_Id, const char* pp_Name, u32 vp_Mode);
s32 TFFS_08GetVolumeStatus();
s32 TFFS_09GetVolumeFreeSize(s32* pp_Free);
enum : u32 { TFFS_MAX_DIR_ENTRIES = 1024 };
s32 TFFS_10GetNumberOfFileInDir(u8 vp_Id, s32* pp_Count);
s32 TFFS_11GetSizeOfFileInDir(u8 vp_Id, s32* pp_Total);
// Appends to pp_Text, which holds TFFS_LIST_TEXT bytes in all: entries
// that do not fit are left out, the closing "]" always fits.
enum : u32 { TFFS_LIST_TEXT = 2048 };
s32 TFFS_111GetFileListInDir(u8 vp_Id, char* pp_Text);

s32 TFFS_01CreateFileUCS2(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size);
s32 TFFS_02ReadFileUCS2(u8 vp_Id, const u16* pp_Name, void* pp_Buffer, s32 vp_Size);
s32 TFFS_03RemoveFileUCS2(u8 vp_Id, const u16* pp_Name);
s32 TFFS_04ModifyFileUCS2(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size);
s32 TFFS_05RenameFileUCS2(u8 vp_OldId, u8 vp_NewId, const u16* pp_Old, const u16* pp_New);
s32 TFFS_06GetFileStatusUCS2(u8 vp_Id, const u16* pp_Name);
s32 TFFS_07GetFileSizeUCS2(u8 vp_Id, const u16* pp_Name, s32* pp_Size);
s32 TFFS_12ChangeFileModeUCS2(u8 vp_Id, const u16* pp_Name, u32 vp_Mode);

void TFFS_100TFFSInitBaseDir();
void TFFS_101TFFSMakeBaseTFFSDir();
void TFFS_102TFFSReadBaseTFFSDir();
void TFFS_103TFFSRemoveBaseTFFSDir();
void TFFS_104TFFSPrintAllFileInDir(const char* pp_Path);
s32 TFFS_105TFFSDeleteAllFileInFullDirPathWithSub(const char* pp_Path, u8 vp_WithSub);

// ---- Application layer ---------------------------------------------------------------

struct t_mms_FileInfo {
  u32 v_Mode;
  u32 v_Time;
  s32 v_Size;
  s32 v_Available;  // free space for the applications
};
extern t_mms_FileInfo gs_MmsFileInfo;
extern TFS_ERROR gv_MmsLastStatus;

TFS_ERROR mmscommon0_0TFSCreateFile(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size);
TFS_ERROR mmscommon0_1TFSReadFile(u8 vp_Id, const u16* pp_Name, void* pp_Buffer, s32 vp_Size, s32 vp_Max);
TFS_ERROR mmscommon0_2TFSModifyFile(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size);
TFS_ERROR mmscommon0_3TFSDeleteFile(u8 vp_Id, const u16* pp_Name);
TFS_ERROR mmscommon0_4TFSRenameFile(u8 vp_OldId, u8 vp_NewId, const u16* pp_Old, const u16* pp_New,
                                    u8 vp_Overwrite);
TFS_ERROR mmscommon0_5TFSGetFileStat(u8 vp_Id, const u16* pp_Name);
TFS_ERROR mmscommon0_6TFSGetVolStat();
TFS_ERROR mmscommon0_7TFSGetFileSize(u8 vp_Id, const u16* pp_Name, s32* pp_Size);
TFS_ERROR mmscommon0_22TFSGetTotalMemorySize(s32* pp_Total);
// Free space for the applications: the volume's free bytes with the
// phonebook's reserve added and the system's own 142,592 bytes taken off.
s32 mmscommon0_81TFSAvailable(s32 vp_Free);
TFS_ERROR mmscommon0_8TFSGetFreeSize(s32* pp_Available);  // 7 at 219,136 bytes or less
TFS_ERROR mmscommon0_37TFSGetDirSize(u8 vp_Id, s32* pp_DirSize, s32* pp_Total);
s32 mmscommon0_92TFSGetFileListInDir(u8 vp_Id, char* pp_Text);
void mmscommon0_20TFSErrManagement(TFS_ERROR vp_Status);
// "%s/%s" with the UCS-2 name converted into 44 bytes.
char* mmscommon0_23TFSCreateFilePath(u8 vp_Id, const u16* pp_Name, char* pp_Path);

// ---- File lists ------------------------------------------------------------------------

struct st_MmsDirInfo {
  u32 v_DirectorySize;
  u16 v_NumOfFiles;
  u16 v_CurAppId;
  u8* p_DataBuffer;
  u32 v_FieldSize;
};
extern st_MmsDirInfo gv_MmsImageDirInfo, gv_MmsSoundDirInfo, gv_MmsDirInfo;
enum : u32 { MMS_LIST_HEADER = 10, MMS_LIST_ENTRY = 48, MMS_LIST_NAME = 44, MMS_LIST_SPARE = 59 };
enum : u32 { MMS_GD_LIST_NO_MEMORY = 0xEC052800 };

int mmscommon0_47ReadDirStrCmp(const char* pp_A, const char* pp_B);
// Inserts a name (cut to 43 characters) and its size in sorted place into
// the list of vp_Id; a name already listed, a full buffer or a record that
// holds another directory leave the list as it is.
void mmscommon0_38TFSAddFileName(u8 vp_Id, const char* pp_Name, u32 vp_Size);
TFS_ERROR mmscommon0_32TFSReadDir(u8 vp_Id, u8 vp_Reload);
TFS_ERROR mmscommon0_33TFSReadImageDir(u8 vp_Id, u8 vp_Reload);
TFS_ERROR mmscommon0_48TFSReadSoundDir(u8 vp_Id, u8 vp_Reload);
TFS_ERROR mmscommon0_40TFSSetFileList(u8 vp_Id);
void mmscommon0_31TFSInitDir(u8 vp_Id);
void mmscommon0_41TFSDeleteDir(u8 vp_Id);
void mmscommon0_63TFSFreeSetFileList();
u32 mmscommon0_42TFSGetNumOfFiles(u8 vp_Id);
TFS_ERROR mmscommon0_34TFSGetFileSize(u8 vp_Id, u32 vp_Index, u32* pp_Size);
TFS_ERROR mmscommon0_35TFSGetAsciiFileName(u8 vp_Id, u32 vp_Index, char* pp_Name);
TFS_ERROR mmscommon0_36TFSGetUCS2FileName(u8 vp_Id, u32 vp_Index, u16* pp_Name);
bool mmscommon0_45TFSSearchIndex(u8 vp_Id, const char* pp_Name, u32* pp_Index);
TFS_ERROR mmscommon0_44TFSGetFileIndexByAsciiName(u8 vp_Id, const char* pp_Name, u32* pp_Index);
TFS_ERROR mmscommon0_46TFSDeleteAllFilesInDirectory(u8 vp_Id);
TFS_ERROR mmscommon0_80TFSCopyFile(u8 vp_SrcId, u8 vp_DstId, const u16* pp_Src, const u16* pp_Dst);
TFS_ERROR mmscommon0_49TFSOffsetCopyFile(u8 vp_SrcId, const u16* pp_Src, u8 vp_DstId, const u16* pp_Dst,
                                         s32 vp_Offset, s32 vp_Size);
TFS_ERROR mmscommon0_50TFSSetFileAttr(u8 vp_Id, const u16* pp_Name, u32 vp_Flags);
TFS_ERROR mmscommon0_51TFSGetFileAttr(u8 vp_Id, const u16* pp_Name, u32* pp_Flags);
bool mmscommon0_52TFSReadOnlyCheck(u8 vp_Id, const u16* pp_Name);
bool mmscommon0_53TFSDRMCheck(u8 vp_Id, const u16* pp_Name);
TFS_ERROR mmscommon0_60TFSDeleteFileWithAttrib(u8 vp_Id, const u16* pp_Name, u32 vp_Allowed);
TFS_ERROR mmscommon0_61TFSRenameFileWithAttrib(u8 vp_OldId, u8 vp_NewId, const u16* pp_Old,
                                               const u16* pp_New, u8 vp_Overwrite, u32 vp_Attrib);

// ---- Fixed-file helpers and their trace ------------------------------------------------------

void tfsReadOneFile(u8 vp_FileId, void* pp_Buffer, s32 vp_Count);
void tfsWriteOneFile(u8 vp_FileId, const void* pp_Buffer, s32 vp_Count);
s32 tfsDeleteOneFile(u8 vp_FileId);
s32 delall(const char* pp_DirName);
void tfs_DeleteMmsFiles();
s32 tfs_DeleteSMSFile();
enum : u32 { TFS_TRACE_BUF = 400 };
extern char traceBuf[TFS_TRACE_BUF];
void TFS_trace(const char* pp_Format, ...) __attribute__((format(printf, 1, 2)));
