#include "attachments/FileTransfer.h"

#include "attachments/AttachmentPaths.h"
#include "data/DataHelpers.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMaxCandidates = 100000;
constexpr size_t kChunk = 1 << 20;

QByteArray native(const QString &path) { return QFile::encodeName(path); }
QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// Closes a descriptor on every path out of a scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) { }
    ~Fd() { close(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    int close()
    {
        int rc = 0;
        if (m_fd >= 0)
            rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// Copies all of in into out; 0 or errno. In-kernel copy where the file
// systems allow it, else through a buffer.
int copyAll(int in, int out)
{
    bool kernel = true;
    for (;;) {
        if (kernel) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk * 16, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return errno;
            kernel = false;
        }
        static thread_local QByteArray buffer(qsizetype(kChunk), Qt::Uninitialized);
        const ssize_t n = ::read(in, buffer.data(), kChunk);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

// Copies the open regular file in into out, flushes it and checks that
// out holds as many bytes as in. 0 or errno.
int copyChecked(int in, int out, bool flush)
{
    struct stat src { };
    if (::fstat(in, &src) != 0)
        return errno;
    if (int err = copyAll(in, out))
        return err;
    if (flush && ::fsync(out) != 0)
        return errno;
    struct stat dst { };
    if (::fstat(out, &dst) != 0)
        return errno;
    struct stat now { };
    if (::fstat(in, &now) != 0)
        return errno;
    // A size that moved under us means a half copy.
    if (dst.st_size != src.st_size || now.st_size != src.st_size)
        return EIO;
    return 0;
}

// Fills a newly created file from `in` and closes it; a partial file is
// removed again. 0, or the error.
int fillNewFile(Fd &in, Fd &out, const QString &target, bool flush)
{
    int err = copyChecked(in.get(), out.get(), flush);
    if (out.close() != 0 && !err)
        err = errno;
    if (err)
        ::unlink(native(target).constData());
    return err;
}

int openSource(const QString &source, int *err)
{
    const int fd = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

QString FileTransfer::reason(int err) { return QString::fromLocal8Bit(strerror(err)); }

QString FileTransfer::storedName(const QString &fileName, int n)
{
    // Blanks at the ends would be lost when AttName is trimmed.
    const QString base = fileBaseName(fileName).trimmed();
    const QString ext = AttachmentPaths::extension(fileName).trimmed();
    return n == 0 ? base + ext : base + QString::number(n) + ext;
}

int FileTransfer::createFreeFile(const QString &dir, const QString &fileName, QString *path, int *err)
{
    if (!QDir().mkpath(dir)) {
        const int e = errno ? errno : EACCES;
        *err = QFileInfo(dir).exists() && !QFileInfo(dir).isDir() ? ENOTDIR : e;
        return -1;
    }
    const QString folder = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    for (int n = 0; n < kMaxCandidates; ++n) {
        const QString candidate = folder + storedName(fileName, n);
        const int fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            *err = errno;
            return -1;
        }
    }
    *err = EEXIST;
    return -1;
}

// Opens the source and creates its free name in dir; 0, or the error.
static int openTransfer(const QString &source, const QString &dir, Fd &in, Fd &out, QString *path)
{
    int err = 0;
    in.reset(openSource(source, &err));
    if (in.get() < 0)
        return err;
    out.reset(FileTransfer::createFreeFile(dir, QFileInfo(source).fileName(), path, &err));
    return out.get() < 0 ? err : 0;
}

AttachmentResult FileTransfer::copyInto(const QString &source, const QString &dir, Stored *stored)
{
    const auto failed = [&](int err) {
        return AttachmentResult::failure(
            u"附件没有添加，文件“%1”不能复制到附件文件夹“%2”：%3"_s.arg(shown(source), shown(dir), reason(err)));
    };
    Fd in, out;
    QString path;
    int err = openTransfer(source, dir, in, out, &path);
    if (err != 0)
        return failed(err);
    if ((err = fillNewFile(in, out, path, false)) != 0)
        return failed(err);
    *stored = Stored{source, path, QFileInfo(path).fileName(), false, false};
    return {};
}

AttachmentResult FileTransfer::moveInto(const QString &source, const QString &dir, Stored *stored)
{
    const auto failed = [&](int err) {
        return AttachmentResult::failure(
            u"附件没有添加，文件“%1”不能移动到附件文件夹“%2”：%3"_s.arg(shown(source), shown(dir), reason(err)));
    };
    Fd in, out;
    QString path;
    int err = openTransfer(source, dir, in, out, &path);
    if (err != 0)
        return failed(err);
    *stored = Stored{source, path, QFileInfo(path).fileName(), true, false};

    // Same file system: the rename replaces our own empty placeholder.
    if (::rename(native(source).constData(), native(path).constData()) == 0)
        return {};
    if (errno != EXDEV) {
        err = errno;
        ::unlink(native(path).constData());
        return failed(err);
    }
    if ((err = fillNewFile(in, out, path, true)) != 0)
        return failed(err);
    if (::unlink(native(source).constData()) != 0) {
        stored->originalKept = true;
        return {QString(), u"附件已添加，但原文件“%1”没有删除，仍在原处：%2"_s.arg(shown(source), reason(errno))};
    }
    return {};
}

AttachmentResult FileTransfer::undo(const Stored &stored)
{
    if (!stored.moved || stored.originalKept) {
        if (::unlink(native(stored.path).constData()) != 0 && errno != ENOENT)
            return AttachmentResult::failure(
                u"附件文件夹中的文件“%1”没有删除：%2"_s.arg(shown(stored.path), reason(errno)));
        return {};
    }
    const auto failed = [&](int err) {
        return AttachmentResult::failure(
            u"文件“%1”没有移回原处“%2”：%3"_s.arg(shown(stored.path), shown(stored.source), reason(err)));
    };
    // Never over a file that took the old place in the meantime.
    if (::renameat2(
            AT_FDCWD, native(stored.path).constData(), AT_FDCWD, native(stored.source).constData(), RENAME_NOREPLACE)
        == 0)
        return {};
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return failed(errno);
    int err = 0;
    Fd in(openSource(stored.path, &err));
    if (in.get() < 0)
        return failed(err);
    Fd out(::open(native(stored.source).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return failed(errno);
    if ((err = fillNewFile(in, out, stored.source, true)) != 0)
        return failed(err);
    if (::unlink(native(stored.path).constData()) != 0)
        return AttachmentResult::failure(
            u"附件文件夹中的文件“%1”没有删除：%2"_s.arg(shown(stored.path), reason(errno)));
    return {};
}

AttachmentResult FileTransfer::saveCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return AttachmentResult::failure(u"保存失败，原文件“%1”不能读取：%2"_s.arg(shown(source), in.errorString()));
    return saveWith(target, [&](QIODevice &out) -> QString {
        QByteArray buffer(qsizetype(kChunk), Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n == 0)
                return QString();
            if (n < 0)
                return in.errorString();
            if (out.write(buffer.constData(), n) != n)
                return out.errorString();
        }
    });
}

AttachmentResult FileTransfer::commitSave(const QString &target, QSaveFile &file, const QString &writeError)
{
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        return AttachmentResult::failure(u"保存失败，文件“%1”不能写入：%2"_s.arg(shown(target), writeError));
    }
    if (!file.commit())
        return AttachmentResult::failure(u"保存失败，文件“%1”不能写入：%2"_s.arg(shown(target), file.errorString()));
    return {};
}
