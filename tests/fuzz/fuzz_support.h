#pragma once
// What every fuzz target of the file readers shares: the input as a file in a private temporary
// folder (the readers take paths), a check that ends the run loudly when an invariant breaks, and
// a silent dialogue (the readers' messages are answered with their defaults, nothing is shown).
//
// A target defines LLVMFuzzerTestOneInput.  It is linked either with libFuzzer (RAVLEN_FUZZ) or
// with replay_main.cpp, which feeds it the files of a seed corpus, so that the invariants are
// checked in every build.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A folder of this process under the system's temporary folder, made at the first call and
// removed at exit.
const std::string& WorkFolder();

// Writes bytes to name in the work folder and gives its path.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// Removes every file of the work folder (between inputs).
void ClearWorkFolder();

// The whole content of a file; "" when it cannot be read.
std::string Contents(const std::string& path);
bool Exists(const std::string& path);
// The names in the work folder, sorted.
std::string ListWorkFolder();

// Ends the process with the message when ok is false: libFuzzer keeps the input as a crash.
void Check(bool ok, const char* what);

// Installs the silent dialogue and error-box handler once.
void Quiet();

}  // namespace fuzz
