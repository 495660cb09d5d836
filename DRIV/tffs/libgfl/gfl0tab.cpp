// Constant tables of the generic file layer.
#include "gfl.h"

// Flash file system error number -> generic code; -1 where none.
const s16 a_gfl_TffsErrorsTranslation[GFL_NB_TFFS_ERRORS] = {
    GFL_NO_ERROR,  // 0
    GFL_EPERM,     // 1
    GFL_ENOENT,    // 2
    -1,            // 3
    15,            // 4 EINTR
    GFL_EIO,       // 5
    GFL_ENXIO,     // 6
    -1, -1,        // 7, 8
    GFL_EBADF,     // 9
    -1, -1,        // 10, 11
    GFL_ENOMEM,    // 12
    GFL_EACCES,    // 13
    GFL_EFAULT,    // 14
    -1,            // 15
    GFL_EBUSY,     // 16
    GFL_EEXIST,    // 17
    GFL_EXDEV,     // 18
    -1,            // 19
    GFL_ENOTDIR,   // 20
    GFL_EISDIR,    // 21
    GFL_EINVAL,    // 22
    23,            // 23 ENFILE
    GFL_EMFILE,    // 24
    34,            // 25 ENOTTY
    -1,            // 26
    13,            // 27 EFBIG
    GFL_ENOSPC,    // 28
    -1, -1, -1, -1,  // 29 .. 32 (30 EROFS has no generic code)
    10,            // 33 EDOM
    GFL_ERANGE,    // 34
    -1, -1, -1,    // 35 .. 37
    GFL_ENAMETOOLONG,  // 38
    -1, -1,        // 39, 40
    GFL_ENOTEMPTY,  // 41
    -1,            // 42
    44,            // 43 read error
};

const t_gfl_FSSpecificities a_gfl_FSSpecificities[GFL_NB_FS] = {{0, 1}};

const t_gfl_VolCharacteristics a_gfl_VolCharacteristics[GFL_NB_VOLUMES] = {{"app", GFL_FS_TFFS}};

t_gfl_FSCommands* const a_gfl_FSCommands[GFL_NB_FS] = {&s_gfl_TffsCommands};
