// The whole Debian dictionary (trans-de-en), when it is installed: entries drawn at random
// from the imported file, each checked against the source lines that hold its word by a
// reading of the line format of its own (not the import's), and the look-up of everyday
// words.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tool_common.h"
#include "tool_run.h"

namespace {

const char kDict[] = "/usr/share/trans/de-en";

// ---------------------------------------------------------------------------------------
// The line format, read plainly.

std::vector<std::string> split_outside(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '{' || c == '[' || c == '(' || c == '<') ++depth;
        else if ((c == '}' || c == ']' || c == ')' || c == '>') && depth > 0) --depth;
        else if (depth == 0 && s.compare(i, sep.size(), sep) == 0) {
            out.push_back(s.substr(start, i - start));
            i += sep.size() - 1;
            start = i + 1;
        }
    }
    out.push_back(s.substr(start));
    return out;
}

struct Syn {
    std::string wort;                  // code page 437, no marks, notes, tags, abbreviations
    std::vector<std::string> abk;      // the abbreviations, code page 437
    std::vector<std::string> marks;    // the contents of {...}, split at ";" and ","
    std::vector<std::string> tags;     // the contents of [...]
};

Syn read_syn(const std::string& text) {
    Syn s;
    std::string outside, inner;
    int depth = 0;
    char open = 0;
    for (char c : text) {
        if (c == '{' || c == '[' || c == '(' || c == '<') {
            if (depth == 0) {
                open = c;
                inner.clear();
                outside += ' ';
            } else {
                inner += c;
            }
            ++depth;
        } else if ((c == '}' || c == ']' || c == ')' || c == '>') && depth > 0) {
            if (--depth == 0) {
                if (open == '{') {
                    std::string cur;
                    for (char m : inner + ";") {
                        if (m == ';' || m == ',') {
                            cur.erase(0, cur.find_first_not_of(' '));
                            cur.erase(cur.find_last_not_of(' ') + 1);
                            if (!cur.empty()) s.marks.push_back(cur);
                            cur.clear();
                        } else {
                            cur += m;
                        }
                    }
                }
                if (open == '[') s.tags.push_back(inner);
            } else {
                inner += c;
            }
        } else if (depth == 0) {
            outside += c == '\t' ? ' ' : c;
        } else {
            inner += c;
        }
    }
    std::string wort;
    for (std::size_t b = 0; b < outside.size();) {
        std::size_t e = outside.find(' ', b);
        if (e == std::string::npos) e = outside.size();
        const std::string w = outside.substr(b, e - b);
        b = e + 1;
        if (w.empty()) continue;
        if (w.size() >= 3 && w.front() == '/' && w.back() == '/') {
            s.abk.push_back(utf8_to_cp437(w.substr(1, w.size() - 2), true).text);
            continue;
        }
        wort += (wort.empty() ? "" : " ") + w;
    }
    s.wort = utf8_to_cp437(wort, true).text;
    return s;
}

const char* artikel_of(const std::vector<std::string>& marks) {
    for (const std::string& m : marks) {
        if (m == "m") return "der";
        if (m == "f" || m == "pl") return "die";
        if (m == "n") return "das";
    }
    return "-";
}

const char* klasse_of(const std::vector<std::string>& marks) {
    static const std::map<std::string, const char*> kKlasse = {
        {"m", "Sub."},  {"f", "Sub."},  {"n", "Sub."},   {"pl", "Sub."},  {"v", "Verb"},     {"vt", "Verb"},
        {"vi", "Verb"}, {"vr", "Verb"}, {"adj", "Eig."}, {"adv", "Adv."}, {"conj", "Kon."},  {"prp", "Pr\204."},
        {"interj", "Idi."}};
    for (const std::string& m : marks) {
        const auto it = kKlasse.find(m);
        if (it != kKlasse.end()) return it->second;
    }
    return "-";
}

// Where a word stands in the dictionary: one synonym of one sub-entry of one line.
struct Stelle {
    long zeile;
    bool eigene;         // the first word of its line
    std::string artikel, klasse;
    std::vector<std::string> bedeutungen;  // the other side's synonyms of that sub-entry
    std::vector<std::string> tags;         // of the whole line
};

// The key of a word in the map of places: letters A to Z in either case are one (the program
// takes "Dau" and "DAU" for the same word; articles and classes keep homographs apart).
std::string folded(std::string w) {
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return w;
}

// Every place of every German word (and abbreviation), by word (folded).
std::map<std::string, std::vector<Stelle>> read_dictionary(const std::string& text) {
    std::map<std::string, std::vector<Stelle>> stellen;
    long nr = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        ++nr;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t sep = line.find(" :: ");
        if (sep == std::string::npos) continue;
        const std::vector<std::string> de = split_outside(line.substr(0, sep), " | ");
        const std::vector<std::string> en = split_outside(line.substr(sep + 4), " | ");
        std::vector<std::string> line_tags;
        std::vector<std::vector<Syn>> links(de.size()), rechts(en.size());
        for (std::size_t i = 0; i < de.size(); ++i)
            for (const std::string& t : split_outside(de[i], ";")) links[i].push_back(read_syn(t));
        for (std::size_t i = 0; i < en.size(); ++i)
            for (const std::string& t : split_outside(en[i], ";")) rechts[i].push_back(read_syn(t));
        for (const auto* side : {&links, &rechts})
            for (const auto& sub : *side)
                for (const Syn& s : sub) line_tags.insert(line_tags.end(), s.tags.begin(), s.tags.end());
        for (std::size_t i = 0; i < links.size(); ++i) {
            std::vector<std::string> bed;
            if (i < rechts.size())
                for (const Syn& b : rechts[i])
                    if (!b.wort.empty()) bed.push_back(b.wort);
            auto has_marks = [](const Syn& s) {
                return std::string(artikel_of(s.marks)) != "-" || std::string(klasse_of(s.marks)) != "-";
            };
            for (std::size_t k = 0; k < links[i].size(); ++k) {
                const Syn& s = links[i][k];
                // Its own marks, else those of the next synonym with marks.
                std::size_t from = k;
                while (from < links[i].size() && !has_marks(links[i][from])) ++from;
                static const std::vector<std::string> kKeine;
                const std::vector<std::string>& m = from < links[i].size() ? links[i][from].marks : kKeine;
                Stelle st{nr, i == 0 && k == 0, artikel_of(m), klasse_of(m), bed, line_tags};
                if (!s.wort.empty()) stellen[folded(s.wort)].push_back(st);
                for (const std::string& a : s.abk) stellen[folded(a)].push_back(st);
            }
        }
    }
    return stellen;
}

std::vector<std::string> fields(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::size_t b = 0;
    for (std::size_t e; (e = line.find(sep, b)) != std::string::npos; b = e + 1) out.push_back(line.substr(b, e - b));
    out.push_back(line.substr(b));
    return out;
}

bool agrees(const std::string& a, const std::string& b) { return a == "-" || b == "-" || a == b; }

// What is wrong with one entry of the imported file against the dictionary; empty if nothing.
std::string fault(const std::vector<std::string>& f, const std::map<std::string, std::vector<Stelle>>& stellen) {
    const std::string& wort = f[0];
    const std::string& artikel = f[1];
    const std::string& klasse = f[5];
    if (wort.find_first_of("{}[]()<>") != std::string::npos) return "a mark in the word";
    for (const std::string& w : fields(wort, ' '))
        if (w.size() >= 3 && w.front() == '/' && w.back() == '/') return "an abbreviation mark in the word";
    // Its places; a word of 59 characters may be a longer one cut to what an entry holds.
    std::vector<Stelle> orte;
    const std::string key = folded(wort);
    const auto it = stellen.find(key);
    if (it != stellen.end()) orte = it->second;
    if (wort.size() >= 50)  // cut at 59, and a blank at the cut taken off
        for (auto l = stellen.lower_bound(key); l != stellen.end() && l->first.compare(0, key.size(), key) == 0; ++l)
            if (l->first.size() > 59) orte.insert(orte.end(), l->second.begin(), l->second.end());
    if (orte.empty()) return "the word stands nowhere in the dictionary";
    // Its places that fit its article and class, the word's own lines first.
    std::vector<Stelle> passend;
    for (int eigene = 1; eigene >= 0; --eigene)
        for (const Stelle& s : orte)
            if (s.eigene == bool(eigene) && agrees(s.artikel, artikel) && agrees(s.klasse, klasse)) passend.push_back(s);
    if (passend.empty()) return "no place in the dictionary gives it this article and class";
    if (artikel != "-" && std::none_of(passend.begin(), passend.end(), [&](const Stelle& s) { return s.artikel == artikel; }))
        return "the article " + artikel + " stands nowhere with it";
    if (klasse != "-" && std::none_of(passend.begin(), passend.end(), [&](const Stelle& s) { return s.klasse == klasse; }))
        return "the class " + klasse + " stands nowhere with it";
    // The meanings in the order of importance; one with a "," in it is two for the program.
    std::vector<std::string> ganze, erwartet;
    for (const Stelle& s : passend)
        for (const std::string& b : s.bedeutungen)
            if (std::find(ganze.begin(), ganze.end(), b) == ganze.end()) ganze.push_back(b);
    for (const std::string& b : ganze)
        for (std::string teil : fields(b, ',')) {
            teil.erase(0, teil.find_first_not_of(' '));
            teil.erase(teil.find_last_not_of(' ') + 1);
            erwartet.push_back(teil);
        }
    std::vector<std::string> bed = fields(f[2], ',');  // as the program reads them: trimmed
    for (std::string& b : bed) {
        b.erase(0, b.find_first_not_of(' '));
        b.erase(b.find_last_not_of(' ') + 1);
        if (b.find_first_of("{}[]") != std::string::npos) return "a mark in the meaning '" + b + "'";
        for (const std::string& w : fields(b, ' '))
            if (w.size() >= 3 && w.front() == '/' && w.back() == '/') return "an abbreviation in the meaning '" + b + "'";
    }
    // The first meaning is the first of its most important place with marks; a place without
    // marks before it may have given it instead (the import gives such a place the marks of
    // the word's own line, this reading cannot tell which).
    std::string erste;
    for (const Stelle& s : passend) {
        if (s.bedeutungen.empty()) continue;
        const std::string b = fields(s.bedeutungen[0], ',')[0];
        const bool unmarked = s.artikel == "-" && s.klasse == "-";
        if (!unmarked || (!bed.empty() && bed[0] == b.substr(0, 79))) {
            erste = b;
            break;
        }
    }
    if (erste.empty() && !erwartet.empty()) erste = erwartet[0];
    std::string erste_cut = erste.substr(0, 79);  // a first meaning alone too long is cut
    erste_cut.erase(erste_cut.find_last_not_of(' ') + 1);
    if (bed.empty() || bed[0] != erste_cut)
        return "the first meaning '" + (bed.empty() ? "" : bed[0]) + "' is not '" + erste + "'";
    std::size_t at = 0;
    for (std::size_t i = 1; i < bed.size(); ++i) {
        // The last may be the front of a meaning cut at the end of the list.
        const bool last = i + 1 == bed.size();
        const auto found = std::find_if(erwartet.begin() + long(at) + 1, erwartet.end(), [&](const std::string& e) {
            return e == bed[i] || (last && e.compare(0, bed[i].size(), bed[i]) == 0);
        });
        if (found == erwartet.end()) return "the meaning '" + bed[i] + "' is out of order or stands nowhere with it";
        at = std::size_t(found - erwartet.begin());
    }
    // A topic holds 9 characters of its tag.
    const std::string& thema = f[4];
    if (thema != "-" && std::none_of(passend.begin(), passend.end(), [&](const Stelle& s) {
            return std::any_of(s.tags.begin(), s.tags.end(), [&](const std::string& t) {
                return utf8_to_cp437(t, true).text.substr(0, 9) == thema;
            });
        }))
        return "the topic " + thema + " stands in none of its lines";
    return "";
}

std::string printable_line(const std::vector<std::string>& f) {
    std::string out;
    for (const std::string& x : f) out += (out.empty() ? "" : "|") + cp437_to_utf8(x);
    return out;
}

class DebianDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kDict, R_OK) != 0)
            GTEST_SKIP() << kDict << " is not installed (apt-get install trans-de-en); the dictionary is not tried";
    }
    static void SetUpTestSuite() {
        if (access(kDict, R_OK) != 0) return;
        dir_ = make_scratch_dir("tool-ding-goal");
        const ToolRun r = tool(dir_, {"import", "--format", "ding", kDict, "-o", "de-en.vok"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static std::string dir_;
};
std::string DebianDictionary::dir_;

TEST_F(DebianDictionary, FortyRandomEntriesAgreeWithTheirSourceLines) {
    const std::map<std::string, std::vector<Stelle>> stellen = read_dictionary(read_file(kDict));
    const std::vector<std::string> lines = lines_of(read_file(dir_ + "/de-en.vok"), "\r\n");
    ASSERT_GT(lines.size(), 300000u);
    std::mt19937 rng(2027);
    int right = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string& line = lines[1 + rng() % (lines.size() - 1)];
        const std::vector<std::string> f = fields(line, '|');
        ASSERT_GE(f.size(), 7u) << line;
        const std::string why = fault(f, stellen);
        EXPECT_EQ(why, "") << printable_line(f);
        right += why.empty();
    }
    EXPECT_EQ(right, 40);
}

// The first line of a look-up: word, article, meanings, class, topic (UTF-8).
std::vector<std::vector<std::string>> lookup(const std::string& dir, const std::string& word) {
    const ToolRun r = tool(dir, {"lookup", "de-en.vok", word});
    std::vector<std::vector<std::string>> out;
    for (const std::string& l : lines_of(r.out, "\n"))
        if (!l.empty()) out.push_back(fields(l, '\t'));
    return out;
}

TEST_F(DebianDictionary, EverydayWordsGiveTheSenseALearnerExpectsFirst) {
    const struct {
        const char* word;
        const char* artikel;
        const char* first_meaning;
        const char* klasse;
    } cases[] = {
        {"essen", "-", "to eat", "Verb"},
        {"gehen", "-", "to go", "Verb"},
        {"Tag", "der", "day", "Sub."},
        {"gut", "-", "good", "Eig."},
        {"Uganda", "das", "Uganda", "Sub."},
        {"UKW", "die", "ultra-short wave", "Sub."},
    };
    for (const auto& c : cases) {
        const auto found = lookup(dir_, c.word);
        ASSERT_FALSE(found.empty()) << c.word;
        ASSERT_EQ(found[0].size(), 5u) << c.word;
        EXPECT_EQ(found[0][0], c.word);
        EXPECT_EQ(found[0][1], c.artikel) << c.word;
        EXPECT_EQ(fields(found[0][2], ',')[0], c.first_meaning) << c.word;
        EXPECT_EQ(found[0][3], c.klasse) << c.word;
    }
    // Stra\341e: one entry, the street and the road first.
    const auto strasse = lookup(dir_, "Stra\xC3\x9F" "e");
    ASSERT_FALSE(strasse.empty());
    const std::vector<std::string> sinne = fields(strasse[0][2], ',');
    ASSERT_GE(sinne.size(), 2u);
    EXPECT_TRUE(std::find(sinne.begin(), sinne.begin() + 2, "street") != sinne.begin() + 2) << strasse[0][2];
    EXPECT_EQ(strasse[0][1], "die");
    // Band: the three words apart, each with its article.
    std::map<std::string, std::string> band;
    for (const auto& l : lookup(dir_, "Band")) band[l[1]] = fields(l[2], ',')[0];
    EXPECT_EQ(band["der"], "volume");
    EXPECT_EQ(band["das"], "ribbon");
    EXPECT_EQ(band["die"], "band");
    // With English first, the street is found under "street".
    const ToolRun r = tool(dir_, {"lookup", "--in", "2", "de-en.vok", "street"});
    bool strasse_da = false;
    for (const std::string& l : lines_of(r.out, "\n")) strasse_da = strasse_da || fields(l, '\t')[0] == "Stra\xC3\x9F" "e";
    EXPECT_TRUE(strasse_da) << r.out;
}

}  // namespace
