// The few things the program asks of the operating system beyond files, one
// implementation per system (posix/, win/), chosen by the build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The running program's file; empty when the system cannot tell.
std::filesystem::path ProgramPath();

// Whether a process of that id runs now (under any user).
bool ProcessRunning(uint32_t pid);

// The arguments after the program's name, as UTF-8. On Windows they are read from the
// wide command line: main() gets them in the ANSI code page, which loses what it lacks.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// An environment variable as UTF-8; empty when unset.
std::string Utf8Environment(const char* name);

// Text written to a console shows as UTF-8 (Windows' console otherwise reads its own code
// page; pipes and files get the same bytes on every system).
void UseUtf8Console();

// Whether standard error is a terminal (a progress bar is drawn only there).
bool StderrIsTerminal();

// Faces for Chinese text, best first: the system's own, then those the set-up installs.
std::span<const char* const> ChineseFontFaces();

// A program drawing without a display gets what its windowing library expects of a
// desktop session (on Linux a private runtime folder).
void PrepareHeadlessSession();

} // namespace platform
