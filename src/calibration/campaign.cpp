/*
 * Reads campaign files and job lists, which share one line format, into a Campaign, and turns a
 * campaign into a job list. A Reader handles each line as a directive and, once all lines are in,
 * checks the names that anchors, jobs and pairings refer to; the first problem ends the reading.
 * plan_jobs then cuts the pairings into jobs, and job_list_text writes them in a form
 * load_campaign reads back. The remaining functions answer questions about a loaded campaign, such
 * as a participant's fixed rating or a game's opening.
 */
#include "calibration/campaign.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "bots/bot_catalog.h"

namespace talvek::calibration {

using namespace core;
using namespace match;

namespace {

// Words split at blanks, except that an option value in double quotes (name="a b c") stays one
// word, without its quotes; an unclosed quote keeps its opening quote for the reader to refuse.
std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    const size_t quote = word.find("=\"");
    if (quote != std::string::npos) {
      // The size test keeps the opening quote from counting as the closing one: in name=" the last
      // character is the opening quote itself, while name="" is closed and becomes name= with an
      // empty value.
      const auto closed = [&] { return word.size() > quote + 2 && word.back() == '"'; };
      for (std::string more; !closed() && in >> more;) word += ' ' + more;
      if (closed()) {
        word.erase(quote + 1, 1);
        word.pop_back();
      }
    }
    words.push_back(word);
  }
  return words;
}

// name=value, with the value quoted when it holds a blank.
std::string option_text(const std::string& name, const std::string& value) {
  return name + '=' + (value.find(' ') == std::string::npos ? value : '"' + value + '"');
}

// Calls take(line number, words) for every line that holds words, until it returns false.
template <class Take>
bool eachLine(const std::string& text, Take take) {
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines are skipped but still counted, so the numbers match the lines of the
  // file.
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::vector<std::string> words = words_of(line);
    if (!words.empty() && !take(number, words)) return false;
  }
  return true;
}

// The whole word must be the number, so "20x" is refused, as is a value beyond int range or below
// minimum.
bool read_int(const std::string& text, int& value, int minimum) {
  const char* end = text.data() + text.size();
  const auto [rest, problem] = std::from_chars(text.data(), end, value);
  return problem == std::errc() && rest == end && value >= minimum;
}

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Ids go unescaped into JSON, PGN tags and the SVG plot.
bool valid_id(const std::string& id) {
  // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there,
  // hence below 0x21, and be refused along with blanks and control characters.
  for (char c : id)
    if (std::string_view("\"\\<>&").find(c) != std::string_view::npos ||
        static_cast<unsigned char>(c) < 0x21)
      return false;
  return !id.empty();
}

// Holds the campaign and the error by reference, so both must outlive it. line_ is the line fail
// reports; the three line vectors grow in step with the pairings, jobs and anchors, so that checks
// made after the last line can still name the line an entry came from.
class Reader {
 public:
  Reader(const std::string& fileName, Campaign& campaign, std::string& error)
      : file_(fileName), campaign_(campaign), error_(error) {}

  bool read(const std::string& text) {
    const bool read = eachLine(text, [&](int number, const std::vector<std::string>& words) {
      line_ = number;
      return directive(words);
    });
    if (!read) return false;
    std::set<std::string> anchored;
    for (size_t i = 0; i < campaign_.anchors.size(); ++i) {
      line_ = anchorLines_[i];
      const Anchor& anchor = campaign_.anchors[i];
      if (!find_participant(campaign_, anchor.id))
        return fail("unknown participant '" + anchor.id + "'");
      if (!anchored.insert(anchor.id).second) return fail("'" + anchor.id + "' anchored twice");
    }
    for (size_t i = 0; i < campaign_.jobs.size(); ++i)
      if (!known(campaign_.jobs[i].pairing, jobLines_[i])) return false;
    // The key keeps the order of the two ids, so "a b" and "b a" at one clock count as different
    // pairings, as does the same pair at another clock.
    std::set<std::string> seen;
    for (size_t i = 0; i < campaign_.pairings.size(); ++i) {
      const Pairing& pairing = campaign_.pairings[i];
      if (!known(pairing, pairingLines_[i])) return false;
      // Game keys are the pairing and the game number: a pairing given twice would collide.
      if (!seen.insert(pairing.a + ' ' + pairing.b + ' ' + clock_text(pairing.rules)).second)
        return fail("pairing " + pairing.a + " " + pairing.b + " given twice");
    }
    return true;
  }

 private:
  bool fail(const std::string& problem) {
    error_ = file_ + ":" + std::to_string(line_) + ": " + problem;
    return false;
  }

  bool directive(const std::vector<std::string>& w) {
    const std::string& kind = w[0];
    if (kind == "participant" || kind == "ruler") return participant(w);
    if (kind == "anchor") return anchor(w);
    if (kind == "opening") {
      if (w.size() < 2) return fail("opening line without moves");
      return opening({w.begin() + 1, w.end()});
    }
    if (kind == "book") return w.size() == 2 ? book(w[1]) : fail("usage: book <file>");
    if (kind == "participants")
      return w.size() == 2 ? participants(w[1]) : fail("usage: participants <file>");
    if (kind == "games-per-job") {
      return (w.size() == 2 && read_int(w[1], campaign_.gamesPerJob, 1)) ||
             fail("usage: games-per-job <count of at least 1>");
    }
    if (kind == "max-plies") {
      return (w.size() == 2 && read_int(w[1], campaign_.maxPlies, 1)) ||
             fail("usage: max-plies <count of at least 1>");
    }
    if (kind == "pairing") {
      Pairing pairing;
      if ((w.size() != 5 && w.size() != 6) || !read_int(w[3], pairing.games, 1) ||
          !parse_clock(w[4], pairing.rules) ||
          (w.size() == 6 && !read_int(w[5], pairing.firstGame, 0)))
        return fail("usage: pairing <id> <id> <games> <seconds+increment> [first game]");
      pairing.a = w[1];
      pairing.b = w[2];
      pairingLines_.push_back(line_);
      campaign_.pairings.push_back(pairing);
      return true;
    }
    if (kind == "job") {
      Job job;
      if (w.size() != 6 || !parse_clock(w[3], job.pairing.rules) ||
          !read_int(w[4], job.firstGame, 0) || !read_int(w[5], job.games, 1))
        return fail("usage: job <id> <id> <seconds+increment> <first game> <games>");
      job.pairing.a = w[1];
      job.pairing.b = w[2];
      // A job line carries no total for its pairing, so the number just past its last game is
      // used: first game 40 with 20 games gives 60.
      job.pairing.games = job.firstGame + job.games;
      jobLines_.push_back(line_);
      campaign_.jobs.push_back(job);
      return true;
    }
    return fail("unknown directive '" + kind + "'");
  }

  bool participant(const std::vector<std::string>& w) {
    Participant p;
    p.ruler = w[0] == "ruler";
    if (w.size() < 4 || !read_int(w[2], p.label, -5000))
      return fail("usage: " + w[0] + " <id> <elo> <program> [option=value]...");
    p.id = w[1];
    p.program = w[3];
    if (!valid_id(p.id)) return fail("participant id '" + p.id + "' holds a forbidden character");
    if (find_participant(campaign_, p.id)) return fail("participant '" + p.id + "' defined twice");
    for (size_t i = 4; i < w.size(); ++i) {
      const size_t equals = w[i].find('=');
      if (equals == 0 || equals == std::string::npos || equals + 1 == w[i].size())
        return fail("option '" + w[i] + "' is not name=value");
      // words_of strips the quotes of a closed value, so an unclosed one shows here by the opening
      // quote it kept.
      if (w[i][equals + 1] == '"') return fail("option '" + w[i] + "' has no closing quote");
      const std::string name = w[i].substr(0, equals), value = w[i].substr(equals + 1);
      if (name == GO_LIMITS_OPTION && !valid_go_limits(value))
        return fail("go limits '" + value + "' are not depth, nodes or movetime with a positive number");
      p.options.emplace_back(name, value);
    }
    campaign_.participants.push_back(p);
    return true;
  }

  // Checked after the whole file, like pairings.
  bool anchor(const std::vector<std::string>& w) {
    Anchor a;
    int rating = 0;
    if ((w.size() != 2 && w.size() != 3) || (w.size() == 3 && !read_int(w[2], rating, -5000)))
      return fail("usage: anchor <id> [elo]");
    a.id = w[1];
    if (w.size() == 3) a.rating = rating;
    anchorLines_.push_back(line_);
    campaign_.anchors.push_back(a);
    return true;
  }

  // A file of participant and ruler lines shared by campaigns whose games are fitted together.
  // Its problems name its own lines.
  bool participants(const std::string& name) {
    const std::string path = besideCampaign(name);
    std::string text;
    if (!read_file(path, text)) return fail("cannot read participants " + path);
    // fail builds its text from file_ and line_, so both switch to the inner file while its lines
    // are read. They must go back afterwards, or later errors would name the wrong file and later
    // relative paths would start from the wrong folder.
    const std::string outerFile = file_;
    const int outerLine = line_;
    file_ = path;
    const bool ok = eachLine(text, [&](int number, const std::vector<std::string>& words) {
      line_ = number;
      return words[0] == "participant" || words[0] == "ruler"
                 ? participant(words)
                 : fail("only participant and ruler lines belong in a participants file");
    });
    file_ = outerFile;
    line_ = outerLine;
    return ok;
  }

  // Relative names start at the campaign file's folder, not the working directory. An absolute
  // name is taken as it is, since operator/ then drops the left side.
  std::string besideCampaign(const std::string& name) const {
    return (std::filesystem::path(file_).parent_path() / name).string();
  }

  bool book(const std::string& name) {
    const std::string path = besideCampaign(name);
    std::string text;
    if (!read_file(path, text)) return fail("cannot read book " + path);
    // Each line of the book is a bare opening. fail names the campaign line with the book
    // directive, so the book's own path and line are appended.
    return eachLine(text, [&](int number, const std::vector<std::string>& moves) {
      if (opening(moves)) return true;
      error_ += " (" + path + " line " + std::to_string(number) + ")";
      return false;
    });
  }

  // Checked after the whole file, so participants may follow the pairings that name them.
  bool known(const Pairing& pairing, int line) {
    line_ = line;
    for (const std::string& id : {pairing.a, pairing.b})
      if (!find_participant(campaign_, id)) return fail("unknown participant '" + id + "'");
    if (pairing.a == pairing.b) return fail("'" + pairing.a + "' paired with itself");
    return true;
  }

  bool opening(const std::vector<std::string>& moves) {
    // Plays the moves out on a scratch game, since each one can be judged only in the position the
    // moves before it lead to. The campaign keeps the move texts, not the game.
    GameRecord game = new_game();
    for (const std::string& text : moves) {
      Move legal = NULL_MOVE;
      if (check_move(game.pos, text, legal) != MoveCheck::Legal)
        return fail("opening move '" + text + "' is not legal there");
      play_move(game, legal);
    }
    campaign_.openings.push_back(moves);
    return true;
  }

  std::string file_;
  Campaign& campaign_;
  std::string& error_;
  int line_ = 0;
  std::vector<int> pairingLines_, jobLines_, anchorLines_;
};

}  // namespace

bool parse_campaign(const std::string& text, const std::string& fileName, Campaign& campaign,
                    std::string& error) {
  // Clears the entries of an earlier load. On failure the campaign keeps what was read before the
  // problem, so its contents count only after a true result.
  campaign = Campaign{};
  return Reader(fileName, campaign, error).read(text);
}

bool load_campaign(const std::string& path, Campaign& campaign, std::string& error) {
  std::string text;
  if (!read_file(path, text)) {
    error = path + ": cannot read the file";
    return false;
  }
  return parse_campaign(text, path, campaign, error);
}

// Deals the jobs out in rounds, one slice of each unfinished pairing per round, so the pairings
// advance side by side in list order. With 20 games per job, pairings of 50 and 20 games give
// games 0-19 of both, then 20-39 and 40-49 of the first. The loop ends in the first round that
// finds no games left, which needs gamesPerJob to be at least 1, as the reader enforces for the
// directive.
std::vector<Job> plan_jobs(const Campaign& campaign) {
  std::vector<Job> jobs;
  for (int first = 0;; first += campaign.gamesPerJob) {
    bool any = false;
    for (const Pairing& pairing : campaign.pairings) {
      if (first >= pairing.games) continue;
      any = true;
      jobs.push_back({pairing, pairing.firstGame + first,
                      std::min(campaign.gamesPerJob, pairing.games - first)});
    }
    if (!any) return jobs;
  }
}

// Participants and openings that came from other files are written out in full, so the list can be
// read without those files. Pairings and games-per-job are left out because the job lines already
// carry their result.
std::string job_list_text(const Campaign& campaign, const std::vector<Job>& jobs) {
  std::ostringstream out;
  out << "# calibration job list: " << jobs.size() << " jobs\n";
  for (const Participant& p : campaign.participants) {
    out << (p.ruler ? "ruler " : "participant ") << p.id << ' ' << p.label << ' ' << p.program;
    for (const auto& [name, value] : p.options) out << ' ' << option_text(name, value);
    out << '\n';
  }
  for (const Anchor& anchor : campaign.anchors)
    out << "anchor " << anchor.id << (anchor.rating ? ' ' + std::to_string(*anchor.rating) : "")
        << '\n';
  out << "max-plies " << campaign.maxPlies << '\n';
  for (const std::vector<std::string>& moves : campaign.openings) {
    out << "opening";
    for (const std::string& move : moves) out << ' ' << move;
    out << '\n';
  }
  for (const Job& job : jobs)
    out << "job " << job.pairing.a << ' ' << job.pairing.b << ' ' << clock_text(job.pairing.rules)
        << ' ' << job.firstGame << ' ' << job.games << '\n';
  return out.str();
}

// Reads pairs of a word and a number: "depth 8 nodes 5000" passes, while "depth", "depth 0" and an
// empty text do not.
bool valid_go_limits(const std::string& words) {
  std::istringstream in(words);
  std::string kind, number;
  bool any = false;
  while (in >> kind) {
    int value = 0;
    if ((kind != "depth" && kind != "nodes" && kind != "movetime") || !(in >> number) ||
        !read_int(number, value, 1))
      return false;
    any = true;
  }
  return any;
}

// The pointer leads into campaign.participants and holds only until that vector changes.
const Participant* find_participant(const Campaign& campaign, const std::string& id) {
  for (const Participant& p : campaign.participants)
    if (p.id == id) return &p;
  return nullptr;
}

bool plays_elo_labels(const Participant& participant) {
  if (participant.program != SELF_PROGRAM) return false;
  for (const auto& [name, value] : participant.options) {
    if ((name == "Adaptive" || name == "UCI_LimitStrength") && value == "true") return true;
    if (name == "Bot" && bots::directInternalElo(value) < 0) return true;
  }
  return false;
}

std::optional<int> anchorRating(const Campaign& campaign, const Participant& participant) {
  // Without anchor lines each ruler is fixed at its label and the other participants are free. As
  // soon as one anchor is given, a ruler is fixed only if it is listed too.
  if (campaign.anchors.empty()) return participant.ruler ? std::optional(participant.label) : std::nullopt;
  for (const Anchor& anchor : campaign.anchors)
    if (anchor.id == participant.id) return anchor.rating.value_or(participant.label);
  return std::nullopt;
}

int opening_of_game(const Campaign& campaign, int game) {
  if (campaign.openings.empty()) return -1;
  // Games 2k and 2k+1 share an opening, so a pair of games starts from the same moves. With 3
  // openings, games 0 and 1 take opening 0, and games 6 and 7 take it again.
  return (game / 2) % int(campaign.openings.size());
}

}  // namespace talvek::calibration
