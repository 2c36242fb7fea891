#pragma once
// What the main frame shows of its commands: each command's texts and keys,
// the menu bar in menu order and the toolbar's buttons in their order.
#include "base/bilingualtext.h"

#include <QStringList>
#include <array>
#include <vector>

struct CommandText {
    unsigned id = 0;
    BilingualText text;     // with its '&' mnemonic
    QStringList shortcuts;  // portable key texts ("Ctrl+N"); empty: none
    bool accelOnly = false; // reached by its keys only, never shown in a menu
    bool toolbarMenu = false; // shown in the toolbar's context menu, not the menu bar
};

// One line of a menu: a command, a separator (id 0, no items) or a submenu.
struct MenuEntry {
    unsigned id = 0;
    BilingualText submenu;
    std::vector<unsigned> items;

    bool IsSeparator() const { return id == 0 && items.empty(); }
};

struct MenuLayout {
    BilingualText title;
    std::vector<MenuEntry> entries;
};

constexpr std::size_t kToolbarButtons = 21;

// Every command of the menu bar, the toolbar and the accelerators, each once.
const std::vector<CommandText>& MainCommands();
// Null for an id the frame does not have.
const CommandText* FindCommand(unsigned id);
const std::vector<MenuLayout>& MainMenu();
const std::array<unsigned, kToolbarButtons>& ToolbarCommands();
// The toolbar's window text.
BilingualText ToolbarTitle();
