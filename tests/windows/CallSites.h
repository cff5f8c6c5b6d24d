#pragma once
// Routines of two source files that call Trace, for the check that records
// carry the routine, the file and the line of each call. Every record's text
// is "<routine as the map names it>|<file name>|<line of the call>", so the
// receiving side knows what its label must be.
#include <string>

// The text of a call site: expected symbol, this file's name, this line.
#define CALL_SITE(symbol)                                                                          \
    (std::string(symbol) + "|" + callsites::FileName(__FILE__) + "|" + std::to_string(__LINE__))

namespace callsites {

std::string FileName(const char* path);

// CallSitesLink.cpp
void StartDiagnostic(int port); // two calls on two lines
struct Link {
    int polls = 0;
    void Poll(); // a member routine
};
void CheckFrame(bool bad); // and a file-local routine it calls
void KeepAlive(int times); // a call in a loop

// CallSitesFlags.cpp
void ReadFlags();
void WriteFlag(int row, bool on); // the call as the last statement
template <typename T> void Report(T value);
extern template void Report<int>(int);

} // namespace callsites
