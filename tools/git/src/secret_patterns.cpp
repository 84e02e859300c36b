/*
 * Compiles the expressions for secret-shaped text once, on the first call, and gives each caller
 * the same list by reference; initialisation of the static local is thread-safe, and unique_ptr
 * holds the expressions because an RE2 cannot be copied.
 */
#include "secret_patterns.h"

namespace corvane::git {

const std::vector<std::unique_ptr<RE2>>& secretContentPatterns() {
  static const std::vector<std::unique_ptr<RE2>> patterns = [] {
    std::vector<std::unique_ptr<RE2>> out;
    for (const char* p : {
             "-----BEGIN [A-Z ]*PRIVATE KEY-----",
             "\\bgh[pousr]_[A-Za-z0-9]{36,}\\b",
             "\\bgithub_pat_[A-Za-z0-9_]{50,}",
             "\\bglpat-[A-Za-z0-9_\\-]{20,}",
             "\\bnpm_[A-Za-z0-9]{36}\\b",
             "\\bsk-(?:proj-|ant-)?[A-Za-z0-9_\\-]{32,}",
             "\\b(?:sk|rk)_live_[A-Za-z0-9]{20,}",
             "\\bAKIA[0-9A-Z]{16}\\b",
             "\\bAIza[0-9A-Za-z_\\-]{35}\\b",
             "\\bxox[baprs]-[A-Za-z0-9\\-]{10,}",
         }) {
      out.push_back(std::make_unique<RE2>(p));
    }
    return out;
  }();
  return patterns;
}

}  // namespace corvane::git
