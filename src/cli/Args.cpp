// The command-line argument scanner.
#include "cli/Args.h"

#include <algorithm>
#include <fstream>

#include "base/Errors.h"

namespace cli {

Args::Args(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
           const std::vector<std::string>& flagOptions) {
  // Option names are found by a linear search; each list holds only a few names.
  auto known = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  bool onlyPositional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and anything not starting with '-' are positional. After "--", every argument is
    // positional, so "--" followed by "-x" yields the positional "-x".
    if (onlyPositional || a.size() < 2 || a[0] != '-') {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    // Only arguments starting with "--" are split at '='. "--sort=name" gives name "--sort" and
    // value "name", while "-s=x" keeps its whole text as the name and is then unknown.
    if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    if (known(valueOptions, name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
        // The next argument is always taken as the value, even if it starts with '-', so "--sort
        // --tsv" gives --sort the value "--tsv".
        value = args[++i];
      }
      values_.emplace_back(name, value);
    } else if (known(flagOptions, name) && !inlineValue) {
      flags_.push_back(name);
    } else {
      throw UsageError("unknown option " + name);
    }
  }
}

std::optional<std::string> Args::Value(const std::string& option) const {
  std::optional<std::string> last;
  // Every value is kept, but this loop keeps overwriting, so the last one given wins: "--sort name
  // --sort date" yields "date".
  for (const auto& [name, value] : values_)
    if (name == option) last = value;
  return last;
}

std::vector<std::string> Args::Values(const std::string& option) const {
  std::vector<std::string> all;
  for (const auto& [name, value] : values_)
    if (name == option) all.push_back(value);
  return all;
}

bool Args::Flag(const std::string& option) const {
  return std::find(flags_.begin(), flags_.end(), option) != flags_.end();
}

void HidePasswordArguments(int argc, char** argv) {
  static const std::string kOption = "--password";
  // The argument is overwritten in place with the same number of characters, so its storage is
  // never resized.
  auto hide = [](char* text) {
    for (; *text != '\0'; ++text) *text = '*';
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A trailing "--password" with nothing after it hides nothing. "--password-file" matches
    // neither test, so the file name stays visible.
    if (arg == kOption && i + 1 < argc) {
      hide(argv[++i]);
    } else if (arg.rfind(kOption + "=", 0) == 0) {
      hide(argv[i] + kOption.size() + 1);
    }
  }
}

std::string PasswordOf(const Args& args) {
  // When both options are given, --password wins and the file is never opened.
  if (auto p = args.Value("--password")) {
    if (p->empty()) throw UsageError("--password is empty: give the password, or leave it out");
    return *p;
  }
  if (auto f = args.Value("--password-file")) {
    std::ifstream in(*f, std::ios::binary);
    if (!in) throw base::EFOpenError("Cannot open password file \"" + *f + "\"");
    std::string line;
    std::getline(in, line);
    // The carriage return is dropped so that a file saved with CRLF line endings, "secret\r\n",
    // gives "secret".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty())
      throw UsageError("the password file \"" + *f + "\" holds no password on its first line");
    return line;
  }
  return {};
}

}  // namespace cli
