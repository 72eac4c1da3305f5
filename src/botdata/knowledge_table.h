#pragma once
// Evaluation knowledge that fades in with Elo: each term rises from the knowledge floor at its
// start Elo to full strength at its full Elo.

#include <array>
#include <string_view>

namespace talvek::botdata {

struct KnowledgeTerm {
  std::string_view name;  // "Group.<name>" or "Material.<piece>"
  int start;
  int full;
};

constexpr int KNOWLEDGE_TERM_COUNT = 18;

extern const std::array<KnowledgeTerm, KNOWLEDGE_TERM_COUNT> KNOWLEDGE_TERMS;

}  // namespace talvek::botdata
