// What the host system allows beyond what the end-to-end tests can count on everywhere; the
// differences between systems live here rather than in the tests.
#pragma once

#include <string>

// Whether a file named `name` (bytes, not necessarily UTF-8) can be made in `dir` and then found
// under that name: Linux file systems take any bytes but '/' and NUL; Windows keeps names in
// UTF-16, so a name that is not UTF-8 cannot be given. The file is left empty where it is made.
bool canNameFileAsBytes(const std::string& dir, const std::string& name);

// Runs `python3 -c script` on the host with the file `inputPath` on standard input. Unavailable
// where there is no Python 3, and always on Windows and under Wine, where the tests do not look.
enum class HostCheck { Passed, Failed, Unavailable };
HostCheck runHostPython(const std::string& script, const std::string& inputPath);
