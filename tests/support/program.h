// The real qentool started as a process by a test: its environment (the test's own, with
// some variables set or taken out), its output into a file, its exit status.
#pragma once

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

struct ProgramRun {
    int status = -1;    // the exit status; -signal when a signal ended it
    std::string output; // standard output and error together
};

// The test's environment with the variables of set ("NAME=value") in place of its own and
// those named in removed left out.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string> &set,
                                                const std::vector<std::string> &removed = {}) {
    auto named = [](const std::string &variable, const std::string &name) {
        return variable.rfind(name + "=", 0) == 0;
    };
    std::vector<std::string> env = set;
    for (char **e = environ; *e; ++e) {
        std::string variable = *e;
        bool replaced = false;
        for (const std::string &s : set)
            replaced = replaced || named(variable, s.substr(0, s.find('=')));
        for (const std::string &name : removed)
            replaced = replaced || named(variable, name);
        if (!replaced)
            env.push_back(variable);
    }
    return env;
}

// Starts program with args and env; standard output and error go to outputPath (or
// nowhere when it is ""). Its pid, or -1.
inline pid_t StartProgram(const std::string &program, const std::vector<std::string> &args,
                          std::vector<std::string> env, const std::string &outputPath) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv, envp;
    for (auto &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a program started so to end, and what it said.
inline ProgramRun FinishProgram(pid_t pid, const std::string &outputPath) {
    ProgramRun run;
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    QFile out(QString::fromStdString(outputPath));
    if (out.open(QIODevice::ReadOnly))
        run.output = out.readAll().toStdString();
    return run;
}
