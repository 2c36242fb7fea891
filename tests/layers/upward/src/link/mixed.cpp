#include "decode/decodemodel.h"
#include "link/instrumentlink.h"
#include "kora/ui/window.h"
