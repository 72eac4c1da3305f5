/*
 * Cuts a line into words and reads numbers strictly: a word is taken whole or refused, and the
 * output value is written just before success. nextWord works as a cursor, with the caller keeping
 * pos between calls.
 */
#include "bots/text_words.h"

#include <algorithm>

namespace talvek::bots {

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(BLANKS);
  // substr would throw for a start of npos.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(BLANKS);
  return text.substr(first, last - first + 1);
}

std::string_view nextWord(std::string_view text, size_t& pos) {
  const size_t start = text.find_first_not_of(BLANKS, pos);
  if (start == std::string_view::npos) {
    pos = text.size();
    return {};
  }
  // npos is the largest size_t, so min ends the last word at the end of the text.
  const size_t end = std::min(text.find_first_of(BLANKS, start), text.size());
  pos = end;
  return text.substr(start, end - start);
}

bool parseInteger(std::string_view word, int& value) {
  size_t i = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
  // Refuses an empty word or a lone sign. At most nine digits keep the result within 999999999,
  // which fits an int; leading zeros count too.
  if (i == word.size() || word.size() - i > 9) return false;
  long long number = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    number = number * 10 + (word[i] - '0');
  }
  value = int(word[0] == '-' ? -number : number);
  return true;
}

bool parseLevelNumber(std::string_view word, double& value) {
  const size_t point = word.find('.');
  const std::string_view whole = word.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : word.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 4 || !digits(whole)) return false;
  if (point != std::string_view::npos &&
      (fraction.empty() || fraction.size() > 2 || !digits(fraction)))
    return false;
  int number = 0;
  for (char c : whole) number = number * 10 + (c - '0');
  int hundredths = 0;
  // A missing decimal counts as 0: "727.4" gives 727 * 100 + 40 = 72740, then 727.4.
  for (size_t i = 0; i < 2; ++i)
    hundredths = hundredths * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  value = (number * 100 + hundredths) / 100.0;  // the double nearest the decimal text
  return true;
}

}  // namespace talvek::bots
