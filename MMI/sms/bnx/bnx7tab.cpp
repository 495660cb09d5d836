// The preset EMS objects' names.
#include "bnx.h"

// Supplies the captions the preset view draws under a picture or animation, found by the same
// index as the bitmap, so a name moved without its bitmap labels the wrong object.
const char* const ka_BnxPictureNames[32] = {
    "Cat",        "Christmas1", "Christmas2", "Dinner",   "Flower",    "Home",         "Kiss",      "Love Letter",
    "Ribbon",     "Star",       "Weather1",   "Weather2", "Ball",      "Beer",         "Cake",      "Girl1",
    "Girl2",      "Lipstick",   "Memo",       "Music box", "Present",  "Rose",         "Wine",      "Heart",
    "Broken Heart", "Butterfly", "Dog",       "Cactus",   "Sunflower", "Cloud",        "Stars",     "Skeleton"};

// Each name covers four consecutive frames of EmsAnimationTable: entry 6, "I Am Winking", goes
// with frames 24 to 27.
const char* const ka_BnxAnimationNames[25] = {
    "I Am Ironic",   "I Am Glad",    "I Am Sceptic",  "I Am Sad",       "WOW",
    "I Am Crying",   "I Am Winking", "I Am Laughing", "I Am Indifferent", "In Love",
    "I Am Confused", "Tongue Hanging Out", "I Am Angry", "Wearing Glasses", "Devil",
    "Birthday",      "Cake",         "Clover",        "Coffee",         "Girl",
    "Heart1",        "Heart2",       "Melody",        "Memo",           "Tree"};
