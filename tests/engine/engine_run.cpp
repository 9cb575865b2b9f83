#include "engine_run.h"

#include "lib/files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace engines {

std::string find_program(const char* variable, const char* program)
{
    const char* chosen = std::getenv(variable);
    if (chosen != nullptr && *chosen != '\0')
        return access(chosen, X_OK) == 0 ? chosen : "";
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/games";
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

std::string find_engine()
{
    return find_program("DSDA_DOOM", "dsda-doom");
}

// $DOOMWADDIR, else the folder of Debian's freedoom package.
std::string wad_folder()
{
    const char* dir = std::getenv("DOOMWADDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/usr/share/games/doom";
}

std::string text_after(const std::string& output, const std::string& label)
{
    std::size_t at = output.find(label);
    if (at == std::string::npos)
        return "";
    at += label.size();
    std::string rest = output.substr(at, output.find('\n', at) - at);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' '))
        rest.pop_back();
    return rest;
}

// Run an engine headless in folder home: no window, no sound, HOME there
// so that no user configuration takes part. With interrupt_after > 0 the
// run is interrupted (SIGINT) after that many seconds, the way a player
// ends a recording; any run that hangs is ended after two minutes.
engine_run run_engine(std::vector<std::string> words, const std::string& home, unsigned interrupt_after)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        std::string var = *e;
        if (var.rfind("HOME=", 0) != 0 && var.rfind("SDL_VIDEODRIVER=", 0) != 0 &&
            var.rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.push_back(var);
    }
    env.push_back("HOME=" + home);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> argv, envp;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    for (std::string& v : env)
        envp.push_back(&v[0]);
    envp.push_back(nullptr);

    std::string log = home + "/engine-output";
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    engine_run run;
    if (log_fd < 0) {
        run.output = "cannot create " + log + ": " + std::strerror(errno);
        return run;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(log_fd, 1) < 0 || dup2(log_fd, 2) < 0 ||
            chdir(home.c_str()) != 0)
            _exit(126);
        alarm(120);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(log_fd);
    if (pid < 0) {
        run.output = std::string("fork: ") + std::strerror(errno);
        return run;
    }
    int status = 0;
    if (interrupt_after > 0) {
        unsigned left = interrupt_after;
        while (left > 0)
            left = sleep(left);
        kill(pid, SIGINT);
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = testlib::read_file(log);
    std::string timed = text_after(run.output, "Timed ");
    if (!timed.empty())
        run.tics = std::atoi(timed.c_str());
    run.compatibility = text_after(run.output, "Compatibility: ");
    return run;
}

// Play demo as a timedemo, with the given IWAD or, when iwad is empty,
// with the one the engine finds by itself.
engine_run play(const std::string& engine, const std::string& iwad, const std::string& demo,
                const std::string& home)
{
    std::vector<std::string> words = {engine};
    if (!iwad.empty())
        words.insert(words.end(), {"-iwad", iwad});
    words.insert(words.end(), {"-timedemo", demo, "-nosound", "-nomusic", "-nodraw"});
    return run_engine(words, home);
}

// The count of the report's "Game Tics" line; -1 without that line.
double game_tics(const std::string& report)
{
    std::string value = text_after(report, "Game Tics     : ");
    return value.empty() ? -1 : std::strtod(value.c_str(), nullptr);
}

bool engine_required()
{
    return std::getenv("TAVORIN_ENGINE_REQUIRED") != nullptr;
}

}  // namespace engines
