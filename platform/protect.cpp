/*
 * A running substitution over a 62-symbol alphabet scrambles the data password, and ProtectCheck
 * asks the protection library's P_Check1 for its answer. The shift of each character is the
 * running sum of the key word's bytes, modulo 62, with the key word repeated; scrambling adds it
 * and unscrambling subtracts it.
 */
#include "platform/protect.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace rendo {

namespace {

constexpr char kAlphabet[] = "qLxcTV1ktJvOFP8MrZQ59YdeXj2ifKa0gIERC6mlGhADopUNyBHs3nb4w7uzWS";
constexpr int kSymbols = 62;
static_assert(sizeof kAlphabet - 1 == kSymbols);

// The null character is checked first because strchr would find the alphabet's terminator and give
// a position.
int Position(char c) {
  const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
  return p ? static_cast<int>(p - kAlphabet) : -1;
}

// Walks the text with the key; shift(k, sum) gives the new alphabet position or -1 to stop.
template <typename Shift>
std::string Substitute(const std::string& text, const std::string& keyWord, std::size_t limit, Shift shift) {
  std::string out;
  if (keyWord.empty()) return out;
  std::size_t keyIndex = 0;
  long sum = 0;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    // The sum keeps growing over the whole text, so the shift changes from position to position,
    // not only with the key word's letter.
    sum = (sum + static_cast<unsigned char>(keyWord[keyIndex])) % kSymbols;
    keyIndex = (keyIndex + 1) % keyWord.size();
    int k = Position(text[i]);
    int to = k < 0 ? -1 : shift(k, static_cast<int>(sum));
    if (to < 0) break;
    out += kAlphabet[to];
  }
  return out;
}

}  // namespace

std::string UnscramblePassword(const std::string& stored, const std::string& keyWord, std::size_t limit) {
  // Adding kSymbols before the second modulo brings a negative difference back into range: k 3 and
  // sum 10 give ((-7) % 62 + 62) % 62 = 55.
  return Substitute(stored, keyWord, limit, [](int k, int sum) { return ((k - sum) % kSymbols + kSymbols) % kSymbols; });
}

std::string ScramblePassword(const std::string& plain, const std::string& keyWord) {
  if (keyWord.empty()) throw std::invalid_argument("empty key word");
  for (char c : plain)
    if (Position(c) < 0) throw std::invalid_argument("a password character outside the alphabet");
  return Substitute(plain, keyWord, plain.size(), [](int k, int sum) { return (k + sum) % kSymbols; });
}

std::string ProtectCheck(const std::string& libraryPath, const std::string& text) {
  using CheckFn = int (*)(const char*, const char*, char*, char*);
  void* lib = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return {};
  std::string result;
  if (auto fn = reinterpret_cast<CheckFn>(dlsym(lib, "P_Check1"))) {
    char out[256] = {}, work[256] = {};
    // The output is taken only up to its first null byte, or 256 bytes at most.
    if (fn(text.c_str(), "161", out, work) == 1) result.assign(out, strnlen(out, sizeof out));
  }
  dlclose(lib);
  return result;
}

}  // namespace rendo
