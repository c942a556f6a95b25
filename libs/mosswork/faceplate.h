#pragma once

// The faceplate records live with the GUI runtime's core, which draws and hit-tests them.
#include "mosswork-core/faceplate.h"
