/*
 * Renders the compiled-in weights, styles, Elo levels and bots as the text of five data files and
 * writes them to a directory. The text builders only return strings; generateDataFiles checks the
 * style overrides first, then builds and writes one file after another. The text catalog and the
 * JSON file walk the same Elo levels and styles in the same order and share the id and display
 * name functions, so their bots agree.
 */
#include "bots/data_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "botdata/knowledge_table.h"
#include "bots/bot_catalog.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "eval/weights.h"

namespace talvek::bots {

using namespace botdata;
using namespace eval;

namespace {

// Fixes the number of decimals, so 12 becomes "12.0" and the text and JSON files show a percentage
// alike.
std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A JSON string with backslashes and double quotes escaped.
std::string jsonText(std::string_view text) {
  // Other bytes are copied unchanged, so UTF-8 text stays as it is; a name like a"b comes out as
  // "a\"b".
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The parts are views into the caller's characters and must not outlive them. Empty parts are
// kept: "a," gives "a" and an empty part, and an empty input gives one empty part.
std::vector<std::string_view> splitTags(std::string_view tags) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= tags.size()) {
    // After the last comma find returns npos, which the minimum turns into the text's end. For
    // "a,b" the parts start at 0 and 2; start then becomes 4, past the size 3, and the loop ends.
    const size_t comma = std::min(tags.find(',', start), tags.size());
    parts.push_back(tags.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

std::string jsonTags(std::string_view tags) {
  std::string list = "[";
  for (std::string_view tag : splitTags(tags)) {
    // The list already holds "[", so only a length above 1 means that an entry precedes this one.
    if (list.size() > 1) list += ", ";
    list += jsonText(tag);
  }
  return list + "]";
}

// The id and the weight names go in without escaping, so they must hold no quotes or backslashes;
// the name, description and tags pass through jsonText.
std::string jsonStyle(const StyleProfile& style) {
  std::ostringstream out;
  out << "{\"id\": \"" << style.id << "\", \"level\": " << style.level
      << ", \"name\": " << jsonText(style.name) << ", \"desc\": " << jsonText(style.desc)
      << ", \"tags\": " << jsonTags(style.tags) << ", \"weights\": {";
  for (size_t i = 0; i < style.overrides.size(); ++i)
    out << (i ? ", " : "") << '"' << style.overrides[i].name
        << "\": " << style.overrides[i].value;
  out << "}}";
  return out.str();
}

std::string jsonEloLevel(int elo) {
  const EloLevel level = eloLevel(elo);
  std::ostringstream out;
  out << "{\"elo\": " << elo << ", \"MaxDepth\": " << level.maxDepth
      << ", \"NodeLimit\": " << level.nodeLimit << ", \"MoveError\": " << level.moveError
      << ", \"BlunderPct\": " << oneDecimal(level.blunderPct)
      << ", \"NpsTarget\": " << level.npsTarget << ", \"MoveNoise\": " << level.moveNoise
      << "}";
  return out.str();
}

std::string jsonBot(int elo, const StyleProfile& style) {
  std::ostringstream out;
  out << "{\"id\": \"" << botId(elo, style.id) << "\", \"elo\": " << elo << ", \"style\": \""
      << style.id << "\", \"styleLevel\": " << style.level
      << ", \"styleName\": " << jsonText(style.name)
      << ", \"display\": " << jsonText(displayName(elo, style))
      << ", \"tags\": " << jsonTags(style.tags) << "}";
  return out.str();
}

// A JSON list, one entry per line, indented by two spaces.
void writeJsonList(std::ostream& out, const std::vector<std::string>& entries) {
  // JSON allows no comma after the last entry, so that one gets only the line break.
  for (size_t i = 0; i < entries.size(); ++i)
    out << "  " << entries[i] << (i + 1 < entries.size() ? "," : "") << '\n';
}

// The name of the first style override that is not a registry weight, as an error text.
std::string unknownOverride() {
  // A negative index marks a name the registry does not know. An empty result means that every
  // override names a registered weight.
  for (const StyleProfile& style : STYLE_PROFILES)
    for (const WeightOverride& entry : style.overrides)
      if (weight_index(std::string(entry.name)) < 0)
        return "style '" + std::string(style.id) + "' uses unknown weight '" +
               std::string(entry.name) + "'";
  return {};
}

}  // namespace

std::string defaultWeightsText() {
  std::ostringstream out;
  out << "# Talvek weights - every parameter of the engine\n"
      << "# Format: Name = value      (comments start with # or ;)\n"
      << "# Reload at runtime: setoption name ReloadWeights\n\n";
  // Rows come in registry order. The allowed range follows the value behind a "#", which the
  // format line above declares a comment.
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    out << row.name << " = " << row.defaultValue << "   # " << row.minimum << ".."
        << row.maximum << '\n';
  }
  return out.str();
}

std::string stylesText() {
  std::ostringstream out;
  out << "# Talvek style profiles - five levels of boldness\n"
      << "# 1 = Fortress ... 5 = Thunder\n\n";
  // Level, name and description go into "#" lines; only the overrides are written as settings of
  // the section.
  for (const StyleProfile& style : STYLE_PROFILES) {
    out << "[style." << style.id << "]\n"
        << "# level = " << style.level << '\n'
        << "# name  = " << style.name << '\n'
        << "# desc  = " << style.desc << '\n';
    for (const WeightOverride& entry : style.overrides)
      out << entry.name << " = " << entry.value << '\n';
    out << '\n';
  }
  return out.str();
}

std::string eloProfileText() {
  std::ostringstream out;
  out << "# Talvek strength handicap per Elo level\n"
      << "# Knowledge.<term> = start:full  (Elo where the term switches on / is complete)\n\n";
  for (int elo : eloLevels()) {
    const EloLevel level = eloLevel(elo);
    out << "[elo." << elo << "]\n"
        << "MaxDepth = " << level.maxDepth << '\n'
        << "NodeLimit = " << level.nodeLimit << '\n'
        << "MoveError = " << level.moveError << '\n'
        << "BlunderPct = " << oneDecimal(level.blunderPct) << '\n'
        << "NpsTarget = " << level.npsTarget << '\n'
        << "MoveNoise = " << level.moveNoise << '\n';
    // The terms do not depend on the level, so each section repeats the same start and full
    // values.
    for (const KnowledgeTerm& term : KNOWLEDGE_TERMS)
      out << "Knowledge." << term.name << " = " << term.start << ':' << term.full << '\n';
    out << '\n';
  }
  return out.str();
}

std::string botsText() {
  std::ostringstream out;
  out << "# Talvek bot catalog - id elo style \"display name\" tags\n\n";
  // The display name is quoted because it contains a space, as in "Stier 1200"; the tags need no
  // quotes, as the style table keeps them free of spaces. Levels form the outer loop, so all
  // styles of one Elo stand together.
  for (int elo : eloLevels())
    for (const StyleProfile& style : STYLE_PROFILES)
      out << botId(elo, style.id) << ' ' << elo << ' ' << style.id << " \""
          << displayName(elo, style) << "\" " << style.tags << '\n';
  return out.str();
}

// The entries are collected first and the document is put together afterwards, because one pass
// over the levels fills both the profile and the bot list, which stand in different places of the
// output.
std::string botsJson() {
  const std::vector<int> levels = eloLevels();
  std::vector<std::string> styles, profile, bots;
  for (const StyleProfile& style : STYLE_PROFILES) styles.push_back(jsonStyle(style));
  // One bot is added for each pair of level and style, which is why the botCount below can be
  // computed as the product of the two sizes.
  for (int elo : levels) {
    profile.push_back(jsonEloLevel(elo));
    for (const StyleProfile& style : STYLE_PROFILES) bots.push_back(jsonBot(elo, style));
  }

  std::ostringstream out;
  out << "{\n"
      << " \"version\": 1,\n"
      << " \"engine\": \"Talvek\",\n"
      << " \"eloRange\": {\"min\": " << ELO_MIN << ", \"max\": " << ELO_MAX
      << ", \"step\": " << ELO_STEP << "},\n"
      << " \"botCount\": " << levels.size() * STYLE_PROFILES.size() << ",\n"
      << " \"styleCount\": " << STYLE_PROFILES.size() << ",\n"
      << " \"styles\": [\n";
  writeJsonList(out, styles);
  out << " ],\n \"eloProfile\": [\n";
  writeJsonList(out, profile);
  out << " ],\n \"knowledge\": {";
  // Here the terms appear once for all levels, as an object keyed by name, so the names must be
  // unique.
  for (size_t i = 0; i < KNOWLEDGE_TERMS.size(); ++i)
    out << (i ? ", " : "") << '"' << KNOWLEDGE_TERMS[i].name
        << "\": {\"start\": " << KNOWLEDGE_TERMS[i].start
        << ", \"full\": " << KNOWLEDGE_TERMS[i].full << '}';
  out << "},\n \"bots\": [\n";
  writeJsonList(out, bots);
  out << " ]\n}\n";
  return out.str();
}

bool writeDataFile(const std::string& directory, const std::string& name, const std::string& text,
                   std::string& error) {
  const std::string path = directory + "/" + name;
  // Binary mode keeps every line end a single "\n" on any platform, so the same tables give the
  // same bytes. An existing file is replaced, but the directory must already exist, since opening
  // a stream creates none.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A failed open leaves the stream in a failed state, so nothing is written and the next check
  // sets the error text. On success the error is left untouched.
  if (out) out << text;
  if (!out) error = "cannot write " + path;
  return bool(out);
}

// Returns the number of files written, or -1 with the reason in error; on success error is empty.
// A failure midway leaves the files written before it in place.
int generateDataFiles(const std::string& directory, std::string& error) {
  // Checked before anything is written, so a misspelt weight name in a style leaves the existing
  // files as they were.
  error = unknownOverride();
  if (!error.empty()) return -1;

  // The table holds functions, not finished texts, so each text is built only when its turn comes
  // and none is built after a failure.
  const std::pair<const char*, std::string (*)()> files[] = {
      {"weights_default.txt", defaultWeightsText},
      {"styles.txt", stylesText},
      {"elo_profile.txt", eloProfileText},
      {"bots.txt", botsText},
      {"bots.json", botsJson},
  };
  for (const auto& [name, content] : files)
    if (!writeDataFile(directory, name, content(), error)) return -1;
  return int(std::size(files));
}

}  // namespace talvek::bots
