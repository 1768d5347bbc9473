// Runs the built tool for the tests under GoogleTest (see process.h); what differs between
// systems is in system.cpp.
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

// The tests read the tool's English words unless a test asks for another language: every run of
// the tool inherits LANGUAGE=en from here, whatever the machine's locale says (the suite's run
// under Wine in the Japanese code page included).
[[maybe_unused]] const bool kEnglishPinned = [] {
#ifdef _WIN32
    return _putenv_s("LANGUAGE", "en") == 0;
#else
    return setenv("LANGUAGE", "en", 1) == 0;
#endif
}();

}  // namespace

namespace fs = std::filesystem;

namespace {

// Gives a test its own temporary directory, runs the tool inside it with the output streams sent
// to files beside it, and deletes the whole tree afterwards. The directory is named after the
// running test, with characters unfit for a path replaced.
std::string testName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-')
            ch = '_';
    return name;
}

}  // namespace

ScratchDir::ScratchDir(const std::string& workName)
{
    // The process id keeps parallel test processes apart. Two objects alive in one test would
    // share this path, so use one at a time.
    base = (fs::temp_directory_path() / ("d88test-" + testName() + "-" + std::to_string(processId()))).u8string();
    removeTree(base);
    dir = base + "/" + workName;
    fs::create_directories(fs::u8path(dir));
}

ScratchDir::~ScratchDir()
{
    removeTree(base);
}

std::map<std::string, fixture::Bytes> ScratchDir::files() const
{
    return filesIn(dir);
}

std::vector<std::string> ScratchDir::entries() const
{
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : listDirectory(dir))
        names.push_back(entry.name);
    // Sorted so that results do not depend on the order in which the system lists entries.
    std::sort(names.begin(), names.end());
    return names;
}

std::string toolPath()
{
    return D88EXTRACT_PATH;
}

ToolRun runTool(const std::vector<std::string>& args, const ScratchDir& workDir, const std::string& stdoutPath)
{
    Launch tool;
    tool.argv = args;
    tool.program = toolPath();
    tool.workDir = workDir.path();
    // One level above the work directory, so captured output never shows up in files() or
    // entries().
    tool.outPath = stdoutPath.empty() ? workDir.path() + "/../stdout" : stdoutPath;
    tool.outCaptured = stdoutPath.empty();
    tool.errPath = workDir.path() + "/../stderr";
    return launch(tool);
}

ToolRun runToolOn(const std::string& image, const ScratchDir& workDir)
{
    return runTool({toolPath(), image}, workDir);
}

std::string realImagesDir()
{
    const std::string dir = D88_REAL_IMAGES_DIR;
    std::error_code error;
    if (fs::is_directory(fs::u8path(dir), error))
        return dir;
    const std::string line = "the real images are looked for in " + dir +
                             " (D88_REAL_IMAGES_DIR, set when configuring), which is not there";
    const char* ci = std::getenv("CI");
    // An empty CI variable counts as unset.
    if (ci != nullptr && *ci != '\0') {
        ADD_FAILURE() << line << "; CI is set, so they must be";
    } else {
        // GTEST_SKIP returns without a value, which this function cannot do, hence the lambda. It
        // leaves only the lambda, so the caller gets "" and must stop by itself.
        const auto skip = [&line]() { GTEST_SKIP() << line; };
        skip();
    }
    return "";
}

ToolRun runOnTerminal(const ScratchDir& dir, const std::vector<std::string>& args, bool outTerminal, bool errTerminal,
                      const std::vector<std::string>& environment)
{
    Launch tool;
    tool.argv = {toolPath()};
    tool.argv.insert(tool.argv.end(), args.begin(), args.end());
    tool.program = toolPath();
    tool.workDir = dir.path();
    tool.outPath = dir.aside("stdout");
    tool.errPath = dir.aside("stderr");
    tool.outTerminal = outTerminal;
    tool.errTerminal = errTerminal;
    // A terminal's bytes without colour, unless the caller asks otherwise.
    tool.environment = {"NO_COLOR=1"};
    tool.environment.insert(tool.environment.end(), environment.begin(), environment.end());
    return launch(tool);
}

std::string beforeVerdict(const std::string& err)
{
    const std::string lineEnd = textLines("\n");
    const size_t end = err.size() >= lineEnd.size() ? err.size() - lineEnd.size() : 0;
    size_t start = err.rfind(lineEnd, end == 0 ? 0 : end - 1);
    start = start == std::string::npos || end == 0 ? 0 : start + lineEnd.size();
    const std::string last = err.substr(start);
    if (last.rfind("d88extract: ", 0) != 0 || err.compare(end, std::string::npos, lineEnd) != 0) {
        ADD_FAILURE() << "standard error does not end with a verdict: " << err;
        return err;
    }
    // After a folder's closing count, the verdict goes on in the same line: the count stays.
    const std::string count = " with a recognised disk; ";
    const size_t counted = last.find(count);
    if (counted != std::string::npos && last.find(" read, ") != std::string::npos && last.find(" read, ") < counted)
        return err.substr(0, start) + last.substr(0, counted + count.size() - 2) + lineEnd;
    return err.substr(0, start);
}
