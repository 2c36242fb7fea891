#pragma once
// The toolbar's button pictures, drawn in code: one small picture per command.
#include <QIcon>

// A picture for the command; a plain mark for an id without a picture of its own.
QIcon ToolbarIcon(unsigned id);
