// Status maps of the decoders and the colour names of the SMIL layout.
#include "cod0int.h"

namespace {
// Holds the lookup data for Map and GetColorFromColorStr. Each decoder has a file-local array of
// rows, published with its row count as a COD_STATUS_TABLE. A status without a row, such as
// PNG_LIBRARY, comes out of Map as V3_EUnknownError.
const COD_STATUS_MAP kGif[] = {{0, V3_ENoError}, {3, V3_EInvalidMediaType}, {4, V3_EOutOfMemory},
                               {7, V3_EBadCommand}, {11, V3_EFileNotFound}};
const COD_STATUS_MAP kJpeg[] = {{0, V3_ENoError}, {11, V3_EOutOfMemory}};
const COD_STATUS_MAP kPng[] = {{PNG_OK, V3_ENoError}, {PNG_NO_MEMORY, V3_EOutOfMemory}};
const COD_STATUS_MAP kWbmp[] = {{0, V3_ENoError}, {5, V3_EOutOfMemory}};
const COD_STATUS_MAP kBmp[] = {{0, V3_ENoError}, {1, V3_EBadArgument}, {2, V3_EOutOfMemory}};
}  // namespace

// Map counts rows with a u8, so a table has to stay at 255 rows or fewer.
const COD_STATUS_TABLE cod_GifMap = {kGif, sizeof kGif / sizeof kGif[0]};
const COD_STATUS_TABLE cod_JpegMap = {kJpeg, sizeof kJpeg / sizeof kJpeg[0]};
const COD_STATUS_TABLE cod_PngMap = {kPng, sizeof kPng / sizeof kPng[0]};
const COD_STATUS_TABLE cod_WbmpMap = {kWbmp, sizeof kWbmp / sizeof kWbmp[0]};
const COD_STATUS_TABLE cod_BmpMap = {kBmp, sizeof kBmp / sizeof kBmp[0]};

// Each text needs seven characters and a terminator, because GetColorFromColorStr copies eight.
// Its search does not stop at a match, so of two equal names the later row counts.
const COD_COLOUR_NAME cod_ColourNames[COD_COLOUR_NAMES] = {
    {"dark red", "#8B0000"},      {"dark blue", "#00008B"},      {"dark yellow", "#FFD700"},
    {"dark green", "#006400"},    {"dark grey", "#808080"},      {"dark cyan", "#008B8B"},
    {"dark magenta", "#8B008B"},  {"black", "#000000"},          {"grey", "#A9A9A9"},
    {"white", "#FFFFFF"},         {"bright red", "#FF0000"},     {"bright yellow", "#FFFF00"},
    {"bright green", "#008000"},  {"bright cyan", "#00FFFF"},    {"bright blue", "#0000FF"},
    {"bright magenta", "#FF00FF"},
};
