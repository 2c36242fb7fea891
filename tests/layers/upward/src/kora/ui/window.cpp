#include "kora/koraapp.h"
#include "sim/devicesimulator.h"
