// The indicator's main loop: one poll over the signals, the operator's stdin and the pty,
// with the frame clock as its timeout.
#pragma once

#include "commands.h"
#include "frames_xk3190.h"
#include "options.h"
#include "pty.h"
#include "weight_model.h"

#include <chrono>
#include <string>

namespace vscale {

class ScaleLoop {
  public:
    ScaleLoop(const Options& options, VirtualPort& port, WeightModel& model);
    // Runs until a signal arrives on signalFd, the operator quits, or stdin ends while it is
    // a terminal; returns the exit code.
    int Run(int signalFd);

  private:
    using Clock = std::chrono::steady_clock;

    void CheckPeer();
    bool LineMatches(std::string& why) const;
    void ReadPort();
    void ReadStdin(bool& quit);
    void HandleOperatorLine(const std::string& line, bool& quit);
    Reading Shown() const;
    void SendFrame(bool byOperator);
    void Send(const std::string& bytes);
    void AnswerNci(const std::string& command);
    void AnswerXk3190(const std::string& request);
    void Flush();
    void Log(const std::string& text) const;

    const Options& o_;
    VirtualPort& port_;
    WeightModel& model_;
    CommandSplitter splitter_;
    Xk3190Requests xkRequests_;
    bool peer_ = false;
    bool stdinOpen_;
    std::string stdinLine_;
    std::string out_;
    Clock::time_point lastAdvance_;
};

} // namespace vscale
