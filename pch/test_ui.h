// The window tests' common headers.
#include "ui.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
