// ovaruz-cli: the program's entry point over the commands' library: hides passwords from the
// process list, runs the command on the standard streams, and ends by the signal that
// interrupted a command.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Signals.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::HidePasswordArguments(argc, argv);
  return cli::EndLikeSignal(cli::Run(args, std::cout, std::cerr));
}
