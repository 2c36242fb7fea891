#pragma once
// Reading a compensation block file for the tool's subcommands.
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

// The block file's bytes, or what is wrong with it. Only a regular file of the
// block's size is read: a FIFO would block, a huge file would be read whole.
std::variant<std::vector<std::uint8_t>, QString> ReadBlockFile(const QString& path);
