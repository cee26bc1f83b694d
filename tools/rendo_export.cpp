// rendo-export: writes the linkage file of one data set without any window, on the wizard's road.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "wizard/headless_export.h"

namespace {

constexpr const char* kUsage =
    "usage: rendo-export --operator CODE --data FOLDER --output FILE\n"
    "                    [--server] [--period full|half] [--tax own|inclusive|exclusive]\n"
    "                    [--password-file FILE]\n"
    "\n"
    "Logs on as the operator, connects the data set in FOLDER and marks it in use, checks the\n"
    "operator's authority and the data version, writes the linkage file FILE for the corporate-tax\n"
    "product and releases the data set again. The installation is found through CORVIX_ROOT (or the\n"
    "real locations); --server logs on in client/server mode (default: stand-alone).\n"
    "  --period  full: the whole fiscal year (default); half: the first half (a data set whose books\n"
    "            start during the year always takes the full year)\n"
    "  --tax     own: the data set's own setting (default); inclusive or exclusive amounts\n"
    "The password comes from RENDO_PASSWORD, from the first line of --password-file, or from a prompt\n"
    "on the terminal; never from the command line. Messages are printed on standard error; the path\n"
    "of the written file on standard output. Exit status: 0 written, 1 refused or failed, 3 stopped\n"
    "with an information (the file was not written), 2 wrong usage.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "%s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// Reads a line from the terminal without echo; empty when there is no terminal.
bool PromptPassword(std::string& password) {
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return false;
  std::fputs("パスワード: ", tty);
  std::fflush(tty);
  termios old{};
  bool restore = tcgetattr(fileno(tty), &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
  }
  char buffer[512];
  bool read = std::fgets(buffer, sizeof buffer, tty) != nullptr;
  if (restore) tcsetattr(fileno(tty), TCSAFLUSH, &old);
  std::fputs("\n", tty);
  std::fclose(tty);
  if (!read) return false;
  password = buffer;
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  rendo::wizard::HeadlessOptions o;
  o.executablePath = rendo::ExecutablePath();
  std::string passwordFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--server") {
      o.serverMode = 1;
    } else if (a == "--operator" || a == "--data" || a == "--output" || a == "--period" || a == "--tax" ||
               a == "--password-file") {
      if (!value(v)) return Usage(a + " needs a value");
      if (a == "--operator") o.operatorCode = v;
      else if (a == "--data") o.dataFolder = v;
      else if (a == "--output") o.outputPath = v;
      else if (a == "--password-file") passwordFile = v;
      else if (a == "--period") {
        if (v != "full" && v != "half") return Usage("--period takes full or half");
        o.firstHalf = v == "half";
      } else {
        if (v != "own" && v != "inclusive" && v != "exclusive") return Usage("--tax takes own, inclusive or exclusive");
        o.taxExcluded = v == "own" ? -1 : v == "exclusive" ? 1 : 0;
      }
    } else if (a == "--password") {
      return Usage("the password is never taken from the command line: use RENDO_PASSWORD, --password-file or the prompt");
    } else {
      return Usage("unknown argument: " + a);
    }
  }
  if (o.operatorCode.empty() || o.dataFolder.empty() || o.outputPath.empty())
    return Usage("--operator, --data and --output are needed");

  if (const char* env = std::getenv("RENDO_PASSWORD"); env && *env) {
    o.password = env;
  } else if (!passwordFile.empty()) {
    std::ifstream in(passwordFile);
    if (!in || !std::getline(in, o.password)) return Usage("cannot read the password file " + passwordFile);
    if (!o.password.empty() && o.password.back() == '\r') o.password.pop_back();
  } else if (!PromptPassword(o.password)) {
    return Usage("no password: set RENDO_PASSWORD, give --password-file or run on a terminal");
  }
  // A relative output path is taken from the current folder, not the documents folder.
  o.outputPath = std::filesystem::absolute(o.outputPath).lexically_normal().string();
  o.dataFolder = std::filesystem::absolute(o.dataFolder).lexically_normal().string();
  while (o.dataFolder.size() > 1 && o.dataFolder.back() == '/') o.dataFolder.pop_back();

  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());
  int status = rendo::wizard::RunHeadlessExport(o);
  if (status == 0) std::printf("%s\n", o.outputPath.c_str());
  return status;
}
