// A subsystem window reaching for the frame.
#include "mainframe/ui/mainfrm.h"
