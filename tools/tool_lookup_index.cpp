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

#include "tool_lookup.h"
#include "util.h"
#include "vok_file.h"
#include "vokabel.h"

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

std::string cache_dir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vokabel";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty())
        if (const passwd* pw = ::getpwuid(::geteuid())) h = pw->pw_dir ? pw->pw_dir : "";
    if (h.empty()) return std::string();
    return h + "/.cache/vokabel";
}

bool make_dirs(const std::string& dir) {
    for (std::size_t p = 1; p <= dir.size(); ++p) {
        if (p < dir.size() && dir[p] != '/') continue;
        if (::mkdir(dir.substr(0, p).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool read_all(int fd, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t have = 0;
    while (have < size) {
        const ssize_t n = ::pread(fd, &out[have], size - have, off_t(have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        have += std::size_t(n);
    }
    return true;
}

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

template <class T>
void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// One pass over the file as the look-up's scan makes it; false for a file the index cannot
// address (a line with NUL bytes, whose text the reader copies, or too many or too long).
bool build(int fd, const struct stat& st, std::string& out) {
    std::string file;
    if (!read_all(fd, std::size_t(st.st_size), file)) return false;
    VokLineSplitter lines(file.data(), file.size());
    if (!lines.ok()) return false;
    VokLine l;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> lens, word_at;
    std::string words, folded;
    if (vok_next_line(lines, &l)) {  // the header
        const char* bar[6];
        char w[WORT_CAP];
        while (vok_next_line(lines, &l)) {
            if (l.nul_dropped || l.text < file.data() || l.text + l.len > file.data() + file.size()) return false;
            if (!vok_record_bars(l.text, l.len, bar)) continue;
            lookup_word(l, bar, w);
            trim(w);
            if (words.size() > UINT32_MAX - sizeof w || offsets.size() >= UINT32_MAX) return false;
            offsets.push_back(std::uint64_t(l.text - file.data()));
            lens.push_back(std::uint32_t(l.len));
            word_at.push_back(std::uint32_t(words.size()));
            for (const char* c = w; *c; ++c) folded += char(lookup_fold(static_cast<unsigned char>(*c)));
            folded += '\0';
            words.append(w, std::strlen(w) + 1);
        }
    }
    file = std::string();
    const std::size_t n = offsets.size();
    // Sorted by the first eight folded bytes, then by the whole folded word, then by line.
    struct Key {
        std::uint64_t first;
        std::uint32_t nr;
    };
    std::vector<Key> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t f = 0;
        const char* w = folded.data() + word_at[i];
        const std::size_t len = std::strlen(words.data() + word_at[i]);
        for (std::size_t k = 0; k < 8; ++k) f = f << 8 | (k < len ? static_cast<unsigned char>(w[k]) : 0u);
        keys[i] = {f, std::uint32_t(i)};
    }
    auto word_len = [&](std::uint32_t i) { return std::strlen(words.data() + word_at[i]); };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.first != b.first) return a.first < b.first;
        const std::size_t la = word_len(a.nr), lb = word_len(b.nr);
        const int c = std::memcmp(folded.data() + word_at[a.nr], folded.data() + word_at[b.nr], std::min(la, lb));
        if (c != 0) return c < 0;
        if (la != lb) return la < lb;
        return a.nr < b.nr;
    });
    Head h = head_of(st);
    h.count = n;
    h.words_len = words.size();
    out.clear();
    out.reserve(sizeof h + n * (RECORD + 4) + words.size());
    put(out, h);
    for (std::size_t i = 0; i < n; ++i) {
        put(out, offsets[i]);
        put(out, lens[i]);
        put(out, word_at[i]);
    }
    for (const Key& k : keys) put(out, k.nr);
    out += words;
    return true;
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
    ix.map = static_cast<const char*>(m);
    ix.map_len = std::size_t(st.st_size);
    ix.count = h.count;
    ix.records = reinterpret_cast<const unsigned char*>(ix.map + sizeof h);
    ix.sorted = reinterpret_cast<const std::uint32_t*>(ix.map + sizeof h + h.count * RECORD);
    ix.words = ix.map + sizeof h + h.count * (RECORD + 4);
    ix.words_len = h.words_len;
    // Every word then ends inside the map.
    if (ix.words[ix.words_len - 1] != 0) return false;
    return true;
}

bool write_index(const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write_all(fd, data.data(), data.size());
    if (::close(fd) != 0 || !ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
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
    std::string data;
    if (!make_dirs(path.substr(0, path.rfind('/'))) || !build(fd, st, data)) return false;
    // A file that changed while it was read gets no index of what was read.
    struct stat after;
    if (::fstat(fd, &after) != 0 || !same_file(head_of(after), want) || !write_index(path, data)) return false;
    return map_index(path, want, ix);
}

bool lookup_index_record(const LookupIndex& ix, std::uint64_t i, LookupRecord* out) {
    if (i >= ix.count) return false;
    const unsigned char* r = ix.records + i * RECORD;
    std::uint32_t word;
    std::memcpy(&out->offset, r, 8);
    std::memcpy(&out->len, r + 8, 4);
    std::memcpy(&word, r + 12, 4);
    if (word >= ix.words_len) return false;
    out->word = ix.words + word;
    return true;
}

void lookup_index_range(const LookupIndex& ix, const std::string& prefix, bool whole, std::uint64_t* lo,
                        std::uint64_t* hi) {
    std::string p;
    for (char c : prefix) p += char(lookup_fold(static_cast<unsigned char>(c)));
    // -1, 0, 1: the folded word of sorted position k before, at, after the prefix (a word
    // that begins with it counts as at, unless whole).
    auto cmp = [&](std::uint64_t k) {
        LookupRecord r;
        if (!lookup_index_record(ix, ix.sorted[k], &r)) return 1;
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
}
