#include "data/BackgroundSync.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

BackgroundSync::BackgroundSync(const QString &path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        m_error = errno;
    else
        m_thread = std::thread([this] {
            if (::fsync(m_fd) != 0)
                m_error = errno;
        });
}

BackgroundSync::~BackgroundSync() { finish(); }

int BackgroundSync::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return m_error;
}

QString BackgroundSync::errorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
