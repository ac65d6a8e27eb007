// The buffered writer of the vocabulary file and the report.
#include "vok_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

constexpr std::size_t kBuffer = 256 * 1024;
constexpr std::uint64_t kWriteBehind = 8u << 20;

// Starts the writing out of what came since the last start, without waiting for it (a hint:
// a failure, or a descriptor that is no file, changes nothing; the sync at the end decides).
void start_write_behind(VokWriter& w) {
#ifdef SYNC_FILE_RANGE_WRITE
    if (!w.write_behind || w.written - w.started < kWriteBehind) return;
    if (::sync_file_range(w.fd, off64_t(w.started), off64_t(w.written - w.started), SYNC_FILE_RANGE_WRITE) != 0)
        w.write_behind = false;
    w.started = w.written;
#else
    (void)w;
#endif
}

bool write_out(VokWriter& w, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(w.fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            w.err = k < 0 ? errno : EIO;
            return false;
        }
        p += k;
        n -= std::size_t(k);
        w.written += std::uint64_t(k);
    }
    start_write_behind(w);
    return true;
}

}  // namespace

VokWriter::VokWriter(int f)
    : fd(f), buf(new (std::nothrow) char[kBuffer]), data(buf ? buf : small), cap(buf ? kBuffer : sizeof small),
      len(0), err(0), small{} {}

VokWriter::~VokWriter() { delete[] buf; }

int vok_writer_flush(VokWriter& w) {
    if (w.err) return w.err;
    if (w.len > 0 && write_out(w, w.data, w.len)) w.len = 0;
    return w.err;
}

void vok_put_slow(VokWriter& w, const char* bytes, std::size_t n) {
    if (w.err) return;
    if (w.len + n > w.cap) {
        if (vok_writer_flush(w)) return;
        if (n > w.cap) {  // larger than the whole buffer: straight out
            write_out(w, bytes, n);
            return;
        }
    }
    std::memcpy(w.data + w.len, bytes, n);
    w.len += n;
}

void vok_put_number(VokWriter& w, long value) {
    char digits[24];
    int n = 0;
    unsigned long v = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    do {
        digits[sizeof digits - 1 - n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0) digits[sizeof digits - 1 - n++] = '-';
    vok_put(w, digits + sizeof digits - n, std::size_t(n));
}

void vok_put_padded(VokWriter& w, const char* text, std::size_t width) {
    const std::size_t n = std::strlen(text);
    vok_put(w, text, n);
    static const char blanks[] = "                                ";
    for (std::size_t rest = n < width ? width - n : 0; rest > 0;) {
        const std::size_t k = rest < sizeof blanks - 1 ? rest : sizeof blanks - 1;
        vok_put(w, blanks, k);
        rest -= k;
    }
}

int vok_writer_close(VokWriter& w) {
    vok_writer_flush(w);
    if (w.fd >= 0 && ::close(w.fd) != 0 && !w.err) w.err = errno;
    w.fd = -1;
    return w.err;
}
