// Runs the vscale program with pipes on its stdio, and opens its port like a serial program.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// What the program's standard input is: a pipe the test writes to, a terminal the test types
// at, or /dev/null as a script or a service gives it.
enum class Input { Pipe, Terminal, DevNull };

class ScaleProcess {
  public:
    ~ScaleProcess();
    // env: extra NAME=VALUE entries for the program's environment.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               Input input = Input::Pipe);
    // The first stdout line (the port path); empty if none came within the time limit.
    std::string FirstLine(int timeoutMs = 5000);
    void Write(const std::string& text);
    void CloseStdin();
    // Ctrl-D at the start of a line, on an Input::Terminal.
    void TypeEndOfInput();
    // The program is still running (has not exited).
    bool Running();
    void Signal(int sig);
    // Exit code, or -1 if it did not end in time (it is then killed).
    int Wait(int timeoutMs = 5000);
    std::string Stderr();

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string outBuf_;
};

class PortOpener {
  public:
    ~PortOpener();
    bool Open(const std::string& path, unsigned baud);
    bool SetBaud(unsigned baud);
    void Close();
    void Send(const std::string& bytes);
    // Everything that arrives within the time.
    std::string ReadFor(int ms);
    // One line ending in LF, waiting at most timeoutMs; empty if none.
    std::string ReadLine(int timeoutMs = 3000);

  private:
    int fd_ = -1;
    std::string buf_;
};
