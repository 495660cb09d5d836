// Constant tables of the device layer's files: engine location to
// application directory.
#include "mmsdal.h"
#include "tfsapp.h"

// Pairs engine location numbers with the application directories that hold their files. The rows
// are not in numeric order (20 comes first, 13 stands before 11), so a location has to be matched
// by value and not used as an index; the MMS_LOCATION_END row closes the list.
const t_mms_DirIdMapping gv_CnvDirIdMappingTable[MMS_LOCATION_PAIRS] = {
    {20, DIR_MMS},
    {1, DIR_MMS_INBOX},
    {2, DIR_MMS_OUTBOX},
    {3, DIR_MMS_DRAFT},
    {4, DIR_MMS_MYFOLDER},
    {5, DIR_MMS_MYFOLDER2},
    {6, DIR_MMS_TEMPLATE},
    {7, DIR_MMS_VOICE},
    {8, DIR_MMS_MMSIMAGE},
    {9, DIR_MMS_TEMP},
    {10, DIR_MMS_MMSSOUND},
    {13, DIR_MMS_CAMERA},
    {11, DIR_MMS_CAMERA_IMAGE},
    {12, DIR_MMS_CAMERA_THUMB},
    {14, DIR_MMS_CAMERA_MYALBUM1},
    {15, DIR_MMS_CAMERA_MYALBUM1_IMAGE},
    {16, DIR_MMS_CAMERA_MYALBUM1_THUMB},
    {17, DIR_MMS_CAMERA_MYALBUM2},
    {18, DIR_MMS_CAMERA_MYALBUM2_IMAGE},
    {19, DIR_MMS_CAMERA_MYALBUM2_THUMB},
    {MMS_LOCATION_END, MMS_DIR_NONE},
};
