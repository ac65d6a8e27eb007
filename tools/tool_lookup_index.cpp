#include "tool_lookup_index.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool_lookup_match.h"
#include "util.h"
#include "vok_file.h"
#include "vok_path.h"
#include "state.h"

namespace {

// The file's layout: the head, the records in file order (offset 8 bytes, length 4, word 4),
// the record numbers in the order of their folded words, the words (each ends with NUL).
constexpr char MAGIC[8] = {'V', 'O', 'K', 'I', 'D', 'X', '1', '\n'};
struct Head {
    char magic[8];
    std::uint64_t dev, ino, size;
    std::int64_t mtime_sec, mtime_nsec;
    std::uint64_t count, words_len;
};
constexpr std::size_t RECORD = 16;

Head head_of(const struct stat& st) {
    Head h{};
    std::memcpy(h.magic, MAGIC, sizeof MAGIC);
    h.dev = std::uint64_t(st.st_dev);
    h.ino = std::uint64_t(st.st_ino);
    h.size = std::uint64_t(st.st_size);
    h.mtime_sec = std::int64_t(st.st_mtim.tv_sec);
    h.mtime_nsec = std::int64_t(st.st_mtim.tv_nsec);
    return h;
}

bool same_file(const Head& a, const Head& b) {
    return !std::memcmp(a.magic, b.magic, sizeof a.magic) && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec;
}

std::string cache_dir() { return vok_user_dir("XDG_CACHE_HOME", ".cache"); }

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// The records of a file as the look-up's scan sees them, in file order.
struct Gesammelt {
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> lens, word_at;
    std::string words, folded;  // the trimmed words, and folded, each ending with NUL
};

// One pass over the file, in blocks that end after a line feed, each split by the reader's
// own splitter (which splits a run of whole lines as it splits the whole file: a block with a
// line feed ends its lines there, and input without any is one block that the splitter
// splits at carriage returns, as it does the whole file); false for a
// file the index cannot address (a line with NUL bytes, whose text the reader copies, or too
// many or too long).
constexpr std::size_t BLOCK = 4 << 20;
bool sammeln(int fd, Gesammelt& g) {
    std::string buf;
    std::uint64_t base = 0;  // the file offset of buf[0]
    bool header = true, eof = false;
    char w[WORT_CAP];
    const char* bar[6];
    while (!eof) {
        const std::size_t have = buf.size();
        buf.resize(have + BLOCK);
        ssize_t n;
        do n = ::pread(fd, &buf[have], BLOCK, off_t(base + have));
        while (n < 0 && errno == EINTR);
        if (n < 0) return false;
        buf.resize(have + std::size_t(n));
        eof = n == 0;
        const std::size_t lf = buf.rfind('\n');
        const std::size_t end = eof ? buf.size() : lf == std::string::npos ? 0 : lf + 1;
        if (end == 0) continue;
        VokLineSplitter lines(buf.data(), end);
        if (!lines.ok()) return false;
        VokLine l;
        while (vok_next_line(lines, &l)) {
            // The header, unless the file has none and its first line is an entry.
            if (header) {
                header = false;
                if (vok_header_line(l)) continue;
            }
            if (l.nul_dropped || l.text < buf.data() || l.text + l.len > buf.data() + end) return false;
            if (!vok_record_bars(l.text, l.len, bar)) continue;
            lookup_word(l, bar, w);
            trim(w);
            if (g.words.size() > UINT32_MAX - sizeof w || g.offsets.size() >= UINT32_MAX) return false;
            g.offsets.push_back(base + std::uint64_t(l.text - buf.data()));
            g.lens.push_back(std::uint32_t(l.len));
            g.word_at.push_back(std::uint32_t(g.words.size()));
            for (const char* c = w; *c; ++c) g.folded += char(lookup_fold(static_cast<unsigned char>(*c)));
            g.folded += '\0';
            g.words.append(w, std::strlen(w) + 1);
        }
        buf.erase(0, end);
        base += end;
    }
    return true;
}

// The record numbers in the order of their folded words (then of their lines): by the
// first eight folded bytes, then by the whole folded word.
std::vector<std::uint32_t> sortiert(const Gesammelt& g) {
    struct Key {
        std::uint64_t first;
        std::uint32_t nr, len;
    };
    const std::size_t n = g.offsets.size();
    std::vector<Key> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char* f = g.folded.data() + g.word_at[i];
        const std::size_t len = std::strlen(g.words.data() + g.word_at[i]);
        std::uint64_t first = 0;
        for (std::size_t k = 0; k < 8; ++k) first = first << 8 | (k < len ? static_cast<unsigned char>(f[k]) : 0u);
        keys[i] = {first, std::uint32_t(i), std::uint32_t(len)};
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.first != b.first) return a.first < b.first;
        const int c = std::memcmp(g.folded.data() + g.word_at[a.nr], g.folded.data() + g.word_at[b.nr],
                                  std::min(a.len, b.len));
        if (c != 0) return c < 0;
        if (a.len != b.len) return a.len < b.len;
        return a.nr < b.nr;
    });
    std::vector<std::uint32_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = keys[i].nr;
    return out;
}

// The index into fd, through a buffer of its own.
bool schreiben(int fd, Head h, const Gesammelt& g, const std::vector<std::uint32_t>& order) {
    h.count = g.offsets.size();
    h.words_len = g.words.size();
    std::string out;
    auto put = [&](const void* v, std::size_t n) {
        out.append(static_cast<const char*>(v), n);
        if (out.size() < (1 << 20)) return true;
        const bool ok = write_all(fd, out.data(), out.size());
        out.clear();
        return ok;
    };
    bool ok = put(&h, sizeof h);
    for (std::size_t i = 0; ok && i < g.offsets.size(); ++i)
        ok = put(&g.offsets[i], 8) && put(&g.lens[i], 4) && put(&g.word_at[i], 4);
    for (std::size_t i = 0; ok && i < order.size(); ++i) ok = put(&order[i], 4);
    return ok && write_all(fd, out.data(), out.size()) && write_all(fd, g.words.data(), g.words.size());
}

// Maps the index at path when it belongs to the file whose head is want.
bool map_index(const std::string& path, const Head& want, LookupIndex& ix) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    Head h;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              std::size_t(st.st_size) >= sizeof h && ::pread(fd, &h, sizeof h, 0) == ssize_t(sizeof h) &&
              same_file(h, want) && h.count < UINT32_MAX && h.words_len > 0 && h.words_len < UINT32_MAX &&
              std::uint64_t(st.st_size) == sizeof h + h.count * (RECORD + 4) + h.words_len;
    void* m = ok ? ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (m == MAP_FAILED) return false;
    // Every word ends inside the map.
    if (static_cast<const char*>(m)[st.st_size - 1] != 0) {
        ::munmap(m, std::size_t(st.st_size));
        return false;
    }
    ix.map = static_cast<const char*>(m);
    ix.map_len = std::size_t(st.st_size);
    ix.count = h.count;
    ix.file_size = h.size;
    ix.path = path;
    ix.records = reinterpret_cast<const unsigned char*>(ix.map + sizeof h);
    ix.sorted = reinterpret_cast<const std::uint32_t*>(ix.map + sizeof h + h.count * RECORD);
    ix.words = ix.map + sizeof h + h.count * (RECORD + 4);
    ix.words_len = h.words_len;
    return true;
}

// Made in one pass over the file open on fd and written to path (a new file renamed into
// place); false when it cannot be made or written, or the file changed meanwhile.
bool build(const std::string& path, int fd, const Head& want) {
    Gesammelt g;
    if (!sammeln(fd, g)) return false;
    const std::vector<std::uint32_t> order = sortiert(g);
    struct stat after;
    if (::fstat(fd, &after) != 0 || !same_file(head_of(after), want)) return false;
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return false;
    const bool ok = schreiben(out, want, g, order);
    if (::close(out) != 0 || !ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

LookupIndex::~LookupIndex() {
    if (map) ::munmap(const_cast<char*>(map), map_len);
}

std::string lookup_index_path(const std::string& resolved) {
    const std::string dir = cache_dir();
    if (dir.empty()) return dir;
    // The whole path, "/" as "%", "%" as "%%"; a path too long for one name keeps its end
    // and a hash of all of it.
    std::string name;
    for (std::size_t i = resolved[0] == '/' ? 1 : 0; i < resolved.size(); ++i) {
        if (resolved[i] == '%') name += '%';
        name += resolved[i] == '/' ? '%' : resolved[i];
    }
    if (name.size() > 200) {
        std::uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : resolved) hash = (hash ^ c) * 1099511628211ull;
        char hex[24];
        std::snprintf(hex, sizeof hex, "%016llx-", static_cast<unsigned long long>(hash));
        name = hex + name.substr(name.size() - 180);
    }
    return dir + "/" + name + ".idx";
}

bool lookup_index_open(const std::string& name, int fd, LookupIndex& ix) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char real[PATH_MAX];
    if (!::realpath(name.c_str(), real)) return false;
    const std::string path = lookup_index_path(real);
    if (path.empty()) return false;
    const Head want = head_of(st);
    if (map_index(path, want, ix)) return true;
    // A file that changed while it was read gets no index of what was read.
    if (!vok_make_dirs(path.substr(0, path.rfind('/'))) || !build(path, fd, want)) return false;
    return map_index(path, want, ix);
}

bool lookup_index_record(const LookupIndex& ix, std::uint64_t i, LookupRecord* out) {
    if (i >= ix.count) return false;
    const unsigned char* r = ix.records + i * RECORD;
    std::uint32_t word;
    std::memcpy(&out->offset, r, 8);
    std::memcpy(&out->len, r + 8, 4);
    std::memcpy(&word, r + 12, 4);
    if (word >= ix.words_len || out->offset > ix.file_size || out->len > ix.file_size - out->offset) return false;
    out->word = ix.words + word;
    return true;
}

void lookup_index_drop(const LookupIndex& ix) {
    if (!ix.path.empty()) ::unlink(ix.path.c_str());
}

bool lookup_index_range(const LookupIndex& ix, const std::string& prefix, bool whole, std::uint64_t* lo,
                        std::uint64_t* hi) {
    std::string p;
    for (char c : prefix) p += char(lookup_fold(static_cast<unsigned char>(c)));
    // -1, 0, 1: the folded word of sorted position k before, at, after the prefix (a word
    // that begins with it counts as at, unless whole).
    bool heil = true;
    auto cmp = [&](std::uint64_t k) {
        LookupRecord r;
        if (!lookup_index_record(ix, ix.sorted[k], &r)) {
            heil = false;
            return 1;
        }
        std::size_t i = 0;
        for (; i < p.size() && r.word[i]; ++i) {
            const unsigned char a = lookup_fold(static_cast<unsigned char>(r.word[i]));
            const unsigned char b = static_cast<unsigned char>(p[i]);
            if (a != b) return a < b ? -1 : 1;
        }
        if (i < p.size()) return -1;  // the word is a shorter prefix
        return whole && r.word[i] ? 1 : 0;
    };
    std::uint64_t a = 0, b = ix.count;
    while (a < b) {
        const std::uint64_t m = a + (b - a) / 2;
        if (cmp(m) < 0) a = m + 1;
        else b = m;
    }
    *lo = a;
    b = ix.count;
    while (a < b) {
        const std::uint64_t m = a + (b - a) / 2;
        if (cmp(m) <= 0) a = m + 1;
        else b = m;
    }
    *hi = a;
    return heil;
}
