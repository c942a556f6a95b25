#include "factory_sound_fixture.h"
