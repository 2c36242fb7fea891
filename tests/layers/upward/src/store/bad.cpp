#include "store/jobfile.h"
#include "kora/koraapp.h"
