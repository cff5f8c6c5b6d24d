#pragma once
// What a command line asks for, and the texts every tool prints alike, with no
// Qt header: programs that use Qt only to parse their command line include this.
#include <string>

namespace toolcli {

// What the command line asks for besides a run.
enum class Request { Run, Help, Version, WrongUse };

// "<program> <version>" and a line break.
std::string VersionText(const std::string& program);
// The two lines of a wrong use: "<program>: <what>" and "Try '<program> --help'.".
std::string WrongUseText(const std::string& program, const std::string& what);

} // namespace toolcli
