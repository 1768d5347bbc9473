// The host's own abilities, for POSIX systems and for Windows.
#include "tests/host.h"

#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32

bool canNameFileAsBytes(const std::string&, const std::string&)
{
    return false;
}

HostCheck runHostPython(const std::string&, const std::string&)
{
    return HostCheck::Unavailable;
}

#else

namespace {

// `text` quoted for the POSIX shell.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char ch : text)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

}  // namespace

bool canNameFileAsBytes(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

HostCheck runHostPython(const std::string& script, const std::string& inputPath)
{
    const int status =
        std::system(("python3 -c " + shellQuoted(script) + " < " + shellQuoted(inputPath) + " 2>&1").c_str());
    if (status == 0)
        return HostCheck::Passed;
    // The shell's status for a command it cannot find or run.
    const bool missing = WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126);
    return missing ? HostCheck::Unavailable : HostCheck::Failed;
}

#endif
