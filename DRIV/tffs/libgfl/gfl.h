// Generic file layer.
#pragma once

// Initialises the layer; called once by the idle task.
void gfl00_01Initialisations();
