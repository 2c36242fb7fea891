// The frame opens every subsystem's windows.
#include "gamma/ui/history.h"
