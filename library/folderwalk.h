#pragma once
// The walk of the local search: a folder tree, depth first, each folder's
// matches before its sub-folders, entries in name order. It runs on its own
// thread and hands what it found to the window in batches; it can be
// stopped at any entry.
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>

namespace orv {

// "*" and "?" over a name, without regard to ASCII letter case.
bool matchesPattern(std::string_view name, std::string_view pattern);

class FolderWalk {
public:
    FolderWalk() = default;
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // Starts walking root (which ends in "/"). Folders whose names begin
    // with a full stop are not entered. Links never lead the walk out of the
    // tree: a linked movie counts only when it lies inside the tree, a linked
    // folder is not entered (the folder itself is walked under its own path),
    // and every folder is walked once.
    void start(const QString &root, const QString &pattern = QStringLiteral("*.swf"));
    // Stops at the next entry and waits for the thread to end.
    void stop();
    bool running() const { return running_.load(); }

    struct Progress {
        QStringList found; // new results since the last call
        QString folder;    // the folder being walked
        qsizetype count = 0; // results so far
        bool finished = false;
    };
    // What happened since the last call.
    Progress take();

    // The whole walk on the calling thread (the benchmark and tests).
    static QStringList walk(const QString &root, const QString &pattern = QStringLiteral("*.swf"));

private:
    struct Sink;
    void run(std::string root, std::string pattern);

    std::thread thread_;
    std::atomic<bool> stop_{false}, running_{false};
    std::mutex mutex_;
    QStringList pending_;
    QString folder_;
    qsizetype count_ = 0;
    bool finished_ = false;
};

} // namespace orv
