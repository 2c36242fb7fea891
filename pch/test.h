// The core tests' common headers.
#include "core.h"
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
