#pragma once
// Flushes a file to disk on a thread of its own, so the disk writes while
// the copy is being checked.

#include <QString>
#include <thread>

class BackgroundSync {
public:
    explicit BackgroundSync(const QString &path);
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync &) = delete;
    BackgroundSync &operator=(const BackgroundSync &) = delete;
    // Waits for the flush; 0 or the system's error number.
    int finish();
    // The system's words for an error number.
    static QString errorText(int err);

private:
    int m_fd = -1;
    int m_error = 0;
    std::thread m_thread;
};
