// Stand-in of the suite maker's protection library. P_Protect1 turns a text into its stored form,
// P_Check1 gives it back. Stored form: "QX1", then in hex an 8-byte salt, the text XORed with a
// SHA-256 stream of the salt, and a 4-byte check of salt and text. Both take the mode "161" and
// answer 1 on success with the result in `out` (256 bytes, zero-terminated), else 0.
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kOut = 256, kSalt = 8, kCheck = 4;
constexpr char kPrefix[] = "QX1";

std::string Stream(const unsigned char* salt, std::size_t n) {
  std::string s;
  for (unsigned char block = 0; s.size() < n; ++block) {
    unsigned char in[kSalt + 1], h[SHA256_DIGEST_LENGTH];
    std::memcpy(in, salt, kSalt);
    in[kSalt] = block;
    SHA256(in, sizeof in, h);
    s.append(reinterpret_cast<char*>(h), sizeof h);
  }
  s.resize(n);
  return s;
}

std::string Check(const unsigned char* salt, const std::string& plain) {
  std::string in = "check";
  in.append(reinterpret_cast<const char*>(salt), kSalt);
  in += plain;
  unsigned char h[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(in.data()), in.size(), h);
  return std::string(reinterpret_cast<char*>(h), kCheck);
}

std::string Hex(const std::string& bytes) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

bool Unhex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2) return false;
  auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = v(hex[i]), lo = v(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

bool Put(const std::string& s, char* out) {
  if (s.size() >= kOut) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

bool ValidArgs(const char* text, const char* mode, char* out) {
  return text && mode && out && std::strcmp(mode, "161") == 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int P_Protect1(const char* text, const char* mode, char* out, char* /*work*/) {
  if (!ValidArgs(text, mode, out)) return 0;
  std::string plain = text;
  unsigned char salt[kSalt];
  if (RAND_bytes(salt, kSalt) != 1) return 0;
  std::string cipher = Stream(salt, plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) cipher[i] ^= plain[i];
  std::string saltText(reinterpret_cast<char*>(salt), kSalt);
  return Put(kPrefix + Hex(saltText) + Hex(cipher) + Hex(Check(salt, plain)), out) ? 1 : 0;
}

__attribute__((visibility("default"))) int P_Check1(const char* text, const char* mode, char* out, char* /*work*/) {
  if (!ValidArgs(text, mode, out)) return 0;
  std::string stored = text;
  std::string bytes;
  if (stored.compare(0, 3, kPrefix) != 0 || !Unhex(stored.substr(3), bytes) || bytes.size() < kSalt + kCheck) return 0;
  auto salt = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string plain = bytes.substr(kSalt, bytes.size() - kSalt - kCheck);
  std::string stream = Stream(salt, plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] ^= stream[i];
  if (Check(salt, plain) != bytes.substr(bytes.size() - kCheck)) return 0;
  return Put(plain, out) ? 1 : 0;
}

}
