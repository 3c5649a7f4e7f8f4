// ovaruz-cli: entry point of the command-line tool; dispatches the commands, reports errors on
// stderr with exit status 1, and ends by the signal that interrupted a command.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Signals.h"
#include "zip/Exceptions.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::HidePasswordArguments(argc, argv);
  try {
    return cli::EndLikeSignal(cli::Run(args, std::cout, std::cerr));
  } catch (const base::Exception& e) {
    std::cerr << "ovaruz-cli: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ovaruz-cli: " << e.what() << "\n";
    return 1;
  }
}
