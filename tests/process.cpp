// Process and directory helpers of the end-to-end tests (POSIX).
#include "tests/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path)
{
    const fixture::Bytes bytes = fixture::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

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

ScratchDir::ScratchDir()
{
    base = (fs::temp_directory_path() / ("d88test-" + testName() + "-" + std::to_string(getpid()))).string();
    fs::remove_all(base);
    dir = base + "/work";
    fs::create_directories(dir);
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

std::map<std::string, fixture::Bytes> ScratchDir::files() const
{
    std::map<std::string, fixture::Bytes> result;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file())
            result[entry.path().filename().string()] = fixture::readFile(entry.path().string());
    return result;
}

std::vector<std::string> ScratchDir::entries() const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string toolPath()
{
    return D88EXTRACT_PATH;
}

std::string textLines(const std::string& text)
{
    return text;
}

ToolRun runTool(const std::vector<std::string>& args, const ScratchDir& workDir, const std::string& stdoutPath)
{
    const std::string outPath = stdoutPath.empty() ? workDir.path() + "/../stdout" : stdoutPath;
    const std::string errPath = workDir.path() + "/../stderr";
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string tool = toolPath();

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | (stdoutPath.empty() ? O_TRUNC : 0), 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(workDir.path().c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid)
        throw std::runtime_error("waitpid failed");
    ToolRun run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = stdoutPath.empty() ? readText(outPath) : std::string();
    run.err = readText(errPath);
    return run;
}

ToolRun runToolOn(const std::string& image, const ScratchDir& workDir)
{
    return runTool({toolPath(), image}, workDir);
}
