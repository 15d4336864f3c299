/*
 * Walks a directory tree with POSIX calls, depth first, and reports file names that match a
 * wildcard pattern. Walker does the recursion and reports through three callbacks. FolderWalk::run
 * connects those callbacks to a mutex-guarded batch that the window drains with take, while
 * FolderWalk::walk collects the same results on the calling thread. start stops and joins any
 * earlier walk before it resets the shared state and launches a new thread. Stopping goes through
 * an atomic flag that the walk checks between entries.
 */
#include "library/folderwalk.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orv {

// Greedy match with backtracking to the last '*'. On a mismatch after a star, the star takes one
// more name character and matching resumes just after it. Tracing "ab.swf" against "*.swf": the
// star first matches nothing and '.' fails against 'a'. The star then takes "a" and fails on 'b',
// then takes "ab", and ".swf" matches.
bool matchesPattern(std::string_view name, std::string_view pattern)
{
    // Only ASCII letters are folded; every other byte, including bytes of multibyte names,
    // compares as it is.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "a" matches "a*".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

namespace {

struct Entry {
    std::string name;
    unsigned char type;
};

// Name order as the original system lists a folder: letters without regard
// to case, then by bytes.
bool nameLess(const Entry &a, const Entry &b)
{
    // Example of the order: "ab" sorts before "ABC" because the shorter name wins on a shared
    // folded prefix. Names equal except for case fall back to byte order, so "A.swf" sorts before
    // "a.swf".
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = a.name[i], y = b.name[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y;
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Walks one tree; found() gets each match, folder() each folder entered,
// stopped() is asked before every entry.
class Walker {
public:
    std::function<void(const std::string &)> found, folder;
    std::function<bool()> stopped;

    void walkTree(const std::string &root, const std::string &pattern)
    {
        pattern_ = pattern;
        // The root is resolved once so that link targets can be compared against its real path. A
        // root that does not resolve gives no results at all.
        char *real = ::realpath(root.c_str(), nullptr);
        if (!real)
            return;
        realRoot_ = real;
        ::free(real);
        walk(root);
    }

private:
    // Whether a link's target lies inside the tree; its stat in st.
    bool insideTree(const std::string &path, struct stat &st) const
    {
        char *real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return false;
        const std::string r(real);
        ::free(real);
        // The prefix must end at a path separator. With the root /m, the target /movies/x is
        // outside and /m/x is inside.
        const bool inside = r == realRoot_ || (r.size() > realRoot_.size() && r.compare(0, realRoot_.size(), realRoot_) == 0
                                               && (realRoot_.back() == '/' || r[realRoot_.size()] == '/'));
        return inside && ::stat(r.c_str(), &st) == 0;
    }

    void walk(const std::string &p)
    {
        // folder is reported before the stop check, so the status shows each folder as soon as it
        // is reached.
        folder(p);
        if (stopped())
            return;
        const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return; // unreadable or gone: skipped
        struct stat st;
        // Folders are recognised by device and inode, so a folder reached under a second path is
        // walked only once, under the first path that reached it.
        if (::fstat(fd, &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return;
        }
        DIR *d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            return;
        }
        std::vector<Entry> entries;
        while (dirent *e = ::readdir(d)) {
            if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
                continue;
            entries.push_back({e->d_name, e->d_type});
        }
        ::closedir(d);
        // Sorting makes results come out in name order whatever order readdir returns.
        std::sort(entries.begin(), entries.end(), nameLess);

        std::vector<std::string> folders;
        for (Entry &e : entries) {
            unsigned char type = e.type;
            struct stat es;
            if (type == DT_UNKNOWN) {
                // p always ends in '/', so p + name is a full path. lstat is used so a link of
                // unknown type is still seen as a link.
                if (::lstat((p + e.name).c_str(), &es) != 0)
                    continue;
                // Anything that is neither a link nor a folder is treated as a regular file and
                // can match.
                type = S_ISLNK(es.st_mode) ? DT_LNK : S_ISDIR(es.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_LNK) {
                // A linked movie counts when it lies inside the tree. A linked
                // folder is never entered: inside the tree it is walked under
                // its own path, outside it is no business of the search.
                if (!matchesPattern(e.name, pattern_) || !insideTree(p + e.name, es) || !S_ISREG(es.st_mode))
                    continue;
                type = DT_REG;
            }
            if (type == DT_DIR) {
                // Folders starting with a full stop are not entered, but files starting with one
                // can still match.
                if (e.name[0] != '.')
                    folders.push_back(std::move(e.name));
            } else if (matchesPattern(e.name, pattern_)) {
                // The stop flag is checked before each report, so no result is reported after stop
                // is asked.
                if (stopped())
                    return;
                found(p + e.name);
            }
        }
        // Sub-folders are walked only after every match in this folder has been reported.
        for (const std::string &f : folders) {
            if (stopped())
                return;
            walk(p + f + '/');
        }
    }

    std::string pattern_, realRoot_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

std::string localBytes(const QString &s)
{
    // Names go to the system in the local file-name encoding and come back through decodeName.
    return QFile::encodeName(s).toStdString();
}

} // namespace

FolderWalk::~FolderWalk()
{
    stop();
}

void FolderWalk::start(const QString &root, const QString &pattern)
{
    // Joining any earlier thread first means only one walker ever writes the shared fields. They
    // are reset under the lock before the new thread exists.
    stop();
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
        folder_.clear();
        count_ = 0;
        finished_ = false;
    }
    stop_ = false;
    running_ = true;
    thread_ = std::thread(&FolderWalk::run, this, localBytes(root), localBytes(pattern));
}

void FolderWalk::stop()
{
    // Setting the flag first lets the walker return at its next check, so join does not wait for
    // the rest of the tree.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    running_ = false;
}

FolderWalk::Progress FolderWalk::take()
{
    std::lock_guard lock(mutex_);
    Progress p;
    // The swap hands over the pending batch and leaves pending_ empty, so each result is delivered
    // exactly once.
    p.found.swap(pending_);
    p.folder = folder_;
    p.count = count_;
    p.finished = finished_;
    return p;
}

void FolderWalk::run(std::string root, std::string pattern)
{
    Walker w;
    w.stopped = [this] { return stop_.load(std::memory_order_relaxed); };
    w.folder = [this](const std::string &f) {
        // Decoding is done before taking the lock, which keeps the lock held only for the
        // assignment.
        const QString name = QFile::decodeName(QByteArray::fromStdString(f));
        std::lock_guard lock(mutex_);
        folder_ = name;
    };
    w.found = [this](const std::string &f) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(f));
        std::lock_guard lock(mutex_);
        pending_ << name;
        ++count_;
    };
    w.walkTree(root, pattern);
    // finished_ is set under the lock after every result was added under the same lock. A take
    // that sees finished has therefore already received the last results.
    std::lock_guard lock(mutex_);
    finished_ = true;
    running_ = false;
}

// The same walk with no thread, no lock and no way to stop.
QStringList FolderWalk::walk(const QString &root, const QString &pattern)
{
    QStringList out;
    Walker w;
    w.stopped = [] { return false; };
    w.folder = [](const std::string &) {};
    w.found = [&out](const std::string &f) { out << QFile::decodeName(QByteArray::fromStdString(f)); };
    w.walkTree(localBytes(root), localBytes(pattern));
    return out;
}

} // namespace orv
