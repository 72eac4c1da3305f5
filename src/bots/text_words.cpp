#include "bots/text_words.h"

#include <algorithm>

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(BLANKS);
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
  const size_t end = std::min(text.find_first_of(BLANKS, start), text.size());
  pos = end;
  return text.substr(start, end - start);
}

bool parseInteger(std::string_view word, int& value) {
  size_t i = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
  if (i == word.size() || word.size() - i > 9) return false;
  long long number = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    number = number * 10 + (word[i] - '0');
  }
  value = int(word[0] == '-' ? -number : number);
  return true;
}
