// The few things the program asks of the operating system beyond files, one
// implementation per system (posix/, win/), chosen by the build.
#pragma once

#include <filesystem>
#include <span>

namespace platform {

// The running program's file; empty when the system cannot tell.
std::filesystem::path ProgramPath();

// Whether standard error is a terminal (a progress bar is drawn only there).
bool StderrIsTerminal();

// Faces for Chinese text, best first: the system's own, then those the set-up installs.
std::span<const char* const> ChineseFontFaces();

// A program drawing without a display gets what its windowing library expects of a
// desktop session (on Linux a private runtime folder).
void PrepareHeadlessSession();

} // namespace platform
