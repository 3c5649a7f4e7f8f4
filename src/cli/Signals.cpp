// The stop-signal handlers of ovaruz-cli's commands.
#include "cli/Signals.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace cli {

namespace {

volatile std::sig_atomic_t gCount = 0;
volatile std::sig_atomic_t gFirst = 0;

extern "C" void OnStopSignal(int signal) {
  if (gCount == 0) gFirst = signal;
  if (gCount < 2) gCount = gCount + 1;
}

struct sigaction gOldInt {};
struct sigaction gOldTerm {};

// Catches signal unless it is ignored now; keeps the disposition found in old.
void Catch(int signal, struct sigaction& old) {
  sigaction(signal, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a sleep or a question waiting on the terminal returns at once.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals() {
  gCount = 0;
  gFirst = 0;
  Catch(SIGINT, gOldInt);
  Catch(SIGTERM, gOldTerm);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &gOldInt, nullptr);
  sigaction(SIGTERM, &gOldTerm, nullptr);
}

bool StopSignals::StopAsked() const {
  return gCount >= 1;
}

bool StopSignals::CancelAsked() const {
  return gCount >= 2;
}

int StopSignals::FirstSignal() const {
  return gFirst;
}

int EndLikeSignal(int status) {
  const int signal = status - 128;
  if (signal != SIGINT && signal != SIGTERM) return status;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  return status;  // only when the signal could not end the process
}

}  // namespace cli
