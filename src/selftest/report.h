#pragma once
// Result lines of the self-tests: "ok    " or "FAIL  " and the description, detail lines
// indented by six blanks, and the count of failed checks.

#include <ostream>
#include <sstream>
#include <string>

namespace talvek::selftest {

struct SelfTestReport {
  std::ostream& out;
  int failures = 0;

  bool check(bool passed, const std::string& description) {
    out << (passed ? "ok    " : "FAIL  ") << description << '\n';
    if (!passed) ++failures;
    return passed;
  }
  void detail(const std::string& text) { out << "      " << text << '\n'; }
  bool allPassed() const { return failures == 0; }
};

// Concatenates values as a stream prints them: describe("perft ", name, " d", 3).
template <typename... Values>
std::string describe(const Values&... values) {
  std::ostringstream text;
  (text << ... << values);
  return text.str();
}

}  // namespace talvek::selftest
