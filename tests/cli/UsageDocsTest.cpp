// The usage that `ovaruz-cli --help` prints is the source; README.md, the man page and the bash
// completion repeat it. These tests hold them to it: README's usage lines are the help's command
// lines word for word, and the man page and the completion know every command, option and option
// value the help names (and no option it does not). A failure prints what differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Commands.h"

namespace {

using Lines = std::vector<std::string>;
using Words = std::set<std::string>;

std::string Source(const std::string& path) {
  const std::string text = testsupport::ReadFile(std::string(OVARUZ_SOURCE_DIR) + "/" + path);
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// text with each run of blanks made one blank and none at either end.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Words Matches(const std::string& text, const std::regex& pattern, int group = 0) {
  Words found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    found.insert((*it)[group].str());
  return found;
}

Words OptionsIn(const std::string& text) {
  static const std::regex kOption("--[a-z][a-z0-9-]*");
  return Matches(text, kOption);
}

Words WordsIn(const std::string& text) {
  static const std::regex kWord("[A-Za-z0-9-]+");
  return Matches(text, kWord);
}

std::string Join(const Words& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The words of want that have is lacks, as "what: a b" (empty when none).
std::string Missing(const std::string& what, const Words& want, const Words& have) {
  Words lacking;
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::inserter(lacking, lacking.end()));
  return lacking.empty() ? "" : what + ": " + Join(lacking) + "\n";
}

// The lines of a and b as a diff: "  " both, "- " only in a, "+ " only in b.
std::string Diff(const Lines& a, const Lines& b) {
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::string out;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out += "  " + a[i++] + "\n";
      ++j;
    } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
      out += "- " + a[i++] + "\n";
    } else {
      out += "+ " + b[j++] + "\n";
    }
  }
  return out;
}

// What the help says: each command line (a command and its arguments, continuation lines
// joined), each command's options and the values of options that list them ("a|b|c").
struct Usage {
  Lines forms;
  std::map<std::string, Words> options;                        // by command
  std::map<std::string, std::map<std::string, Words>> values;  // by command, then option
  Words general;  // options before or instead of a command
  Words exitStatuses;
};

// The command of a command line ("[--home DIR] backup PROJECT": backup) and its arguments.
std::pair<std::string, std::string> CommandOf(const std::string& form) {
  std::string rest = form.rfind("[--home DIR] ", 0) == 0 ? form.substr(13) : form;
  const std::size_t blank = rest.find(' ');
  return {rest.substr(0, blank), blank == std::string::npos ? "" : rest.substr(blank + 1)};
}

Usage ReadHelp() {
  std::ostringstream out, err;
  EXPECT_EQ(cli::Run({"--help"}, out, err), 0);
  Usage usage;
  static const std::regex kCommandLine("  (\\[--home DIR\\] )?[a-z]+( .*)?");
  static const std::regex kStatus("  ([0-9]+) .*");
  enum class Part { Commands, Options, ExitStatus } part = Part::Commands;
  bool continues = false;  // the line before is a command line or one of its continuations
  for (const std::string& line : SplitLines(out.str())) {
    if (line == "Options:") part = Part::Options;
    if (line == "Exit status:") part = Part::ExitStatus;
    if (continues && line.rfind("          ", 0) == 0) {
      usage.forms.back() = Squeeze(usage.forms.back() + " " + line);
      continue;
    }
    continues = false;
    std::smatch m;
    if (part == Part::Commands && std::regex_match(line, kCommandLine)) {
      usage.forms.push_back(Squeeze(line));
      continues = true;
    } else if (part == Part::Options) {
      for (const std::string& o : OptionsIn(line)) usage.general.insert(o);
    } else if (part == Part::ExitStatus && std::regex_match(line, m, kStatus)) {
      usage.exitStatuses.insert(m[1]);
    }
  }
  usage.general.insert("--home");
  static const std::regex kValues("(--[a-z-]+) ([a-z0-9]+(\\|[a-z0-9]+)+)");
  for (const std::string& form : usage.forms) {
    const auto [command, arguments] = CommandOf(form);
    Words& options = usage.options[command];
    for (const std::string& o : OptionsIn(arguments)) options.insert(o);
    for (std::sregex_iterator it(arguments.begin(), arguments.end(), kValues), end; it != end;
         ++it) {
      std::string list = (*it)[2].str();
      std::replace(list.begin(), list.end(), '|', ' ');
      usage.values[command][(*it)[1].str()] = WordsIn(list);
    }
  }
  return usage;
}

// Man page roff as plain text: no font changes, "\-" as "-", macro names and quotes left out.
std::string Plain(const std::string& roff) {
  static const std::regex kFont("\\\\f[BIRP]");
  static const std::regex kMacro("^\\.[A-Z]+ ?", std::regex::multiline);
  static const std::regex kMinus("\\\\-");
  std::string text = std::regex_replace(roff, kFont, "");
  text = std::regex_replace(text, kMinus, "-");
  text = std::regex_replace(text, kMacro, "");
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

// The man page's text of each command (both forms of restore together), its general options and
// its exit statuses.
struct ManPage {
  std::map<std::string, std::string> commands;
  std::map<std::string, Words> headedOptions;  // options of a command's head and option items
  std::string general;
  Words exitStatuses;
};

ManPage ReadManPage(const Usage& usage) {
  ManPage page;
  std::string section, command, previous;
  for (const std::string& line : SplitLines(Source("packaging/man/ovaruz-cli.1.in"))) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      command.clear();
    } else if (previous == ".TP" && section.find("COMMANDS") != std::string::npos) {
      const std::string head = Plain(line);
      const std::string word = head.substr(0, head.find(' '));
      if (usage.options.count(word)) command = word;
      if (!command.empty())
        for (const std::string& o : OptionsIn(head)) page.headedOptions[command].insert(o);
    } else if (section == "EXIT STATUS" && previous == ".TP") {
      for (const std::string& w : WordsIn(Plain(line))) page.exitStatuses.insert(w);
    }
    if (!command.empty()) page.commands[command] += Plain(line) + "\n";
    if (section == "GENERAL OPTIONS") page.general += Plain(line) + "\n";
    previous = line;
  }
  return page;
}

}  // namespace

// README's usage blocks (the code blocks of "Using the programs" that are not examples) hold the
// help's command lines, in the same order, wrapped as the page wants and with "# notes" beside.
TEST(UsageDocs, ReadmeRepeatsTheHelpsCommandLines) {
  const Usage usage = ReadHelp();
  ASSERT_GE(usage.forms.size(), 11u);
  Lines readme;
  bool inSection = false, examples = false, continues = false;
  for (const std::string& line : SplitLines(Source("README.md"))) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Using the programs";
    if (!inSection) continue;
    if (!line.empty() && line[0] != ' ') examples = line == "Examples:";
    if (examples) continue;
    const std::string code = line.substr(0, line.find(" # "));
    if (code.rfind("    ovaruz-cli ", 0) == 0) {
      readme.push_back(Squeeze(code.substr(15)));
      continues = true;
    } else if (continues && code.rfind("          ", 0) == 0) {
      readme.back() = Squeeze(readme.back() + " " + code);
    } else {
      continues = false;
    }
  }
  EXPECT_TRUE(readme == usage.forms)
      << "README.md's usage lines (+) against `ovaruz-cli --help` (-):\n"
      << Diff(usage.forms, readme);
}

// The man page has an entry for every command the help names, with every option and option
// value the help gives that command, and names no option in a command's head or option items
// that the help does not; its general options and exit statuses are those of the help.
TEST(UsageDocs, ManPageDocumentsEveryCommandOptionAndStatus) {
  const Usage usage = ReadHelp();
  const ManPage page = ReadManPage(usage);
  std::string problems;
  for (const auto& [command, options] : usage.options) {
    if (!page.commands.count(command)) {
      problems += "no entry for the command " + command + "\n";
      continue;
    }
    const Words documented = OptionsIn(page.commands.at(command));
    problems += Missing(command + ": options of the help missing", options, documented);
    problems += Missing(
        command + ": options not in the help",
        page.headedOptions.count(command) ? page.headedOptions.at(command) : Words{}, options);
  }
  // An option's values are in the entry of a command that takes it (restore takes --overwrite
  // "as extract does").
  std::map<std::string, std::pair<Words, bool>> values;  // listed, found in an entry
  for (const auto& [command, byOption] : usage.values)
    for (const auto& [option, listed] : byOption) {
      auto& [want, found] = values[option];
      want = listed;
      if (page.commands.count(command) &&
          Missing("", listed, WordsIn(page.commands.at(command))).empty())
        found = true;
    }
  for (const auto& [option, entry] : values)
    if (!entry.second)
      problems += option + ": values not all in an entry: " + Join(entry.first) + "\n";
  problems += Missing("general options missing", usage.general, OptionsIn(page.general));
  problems += Missing("exit statuses missing", usage.exitStatuses, page.exitStatuses);
  EXPECT_EQ(problems, "") << "packaging/man/ovaruz-cli.1.in against `ovaruz-cli --help`";
}

// The bash completion offers every command, each command's options and the listed values of
// options, and no option a command does not take.
TEST(UsageDocs, CompletionOffersEveryCommandOptionAndValue) {
  const Usage usage = ReadHelp();
  const std::string script = Source("packaging/completion/ovaruz-cli");
  std::string problems;

  static const std::regex kWordList("compgen -W '([^']*)'");
  Words commands, general;
  for (const std::string& list : Matches(script, kWordList, 1)) {
    const Words words = WordsIn(list);
    if (words.count("projects")) commands = words;
    if (words.count("--version")) general = words;
  }
  Words helpCommands;
  for (const auto& entry : usage.options) helpCommands.insert(entry.first);
  helpCommands.insert("help");
  problems += Missing("commands missing", helpCommands, commands);
  problems += Missing("commands not in the help", commands, helpCommands);
  problems += Missing("general options missing", usage.general, general);

  static const std::regex kOptions("\n +([a-z]+)\\) *(\n +)?options='([^']*)'");
  std::map<std::string, Words> offered;
  for (std::sregex_iterator it(script.begin(), script.end(), kOptions), end; it != end; ++it)
    offered[(*it)[1].str()] = OptionsIn((*it)[3].str());
  for (const auto& [command, options] : usage.options) {
    const Words none;
    const Words& have = offered.count(command) ? offered.at(command) : none;
    problems += Missing(command + ": options missing", options, have);
    problems += Missing(command + ": options not in the help", have, options);
  }

  static const std::regex kValues("\n +(--[a-z-]+)\\)\n +COMPREPLY=\\(\\$\\(compgen -W '([^']*)'");
  std::map<std::string, Words> values;
  for (std::sregex_iterator it(script.begin(), script.end(), kValues), end; it != end; ++it)
    values[(*it)[1].str()] = WordsIn((*it)[2].str());
  for (const auto& [command, byOption] : usage.values)
    for (const auto& [option, listed] : byOption) {
      problems += Missing(option + ": values missing", listed, values[option]);
      problems += Missing(option + ": values not in the help", values[option], listed);
    }
  EXPECT_EQ(problems, "") << "packaging/completion/ovaruz-cli against `ovaruz-cli --help`";
}
