#include "update/Upgrader.h"

#include "app/AppEnv.h"
#include "app/Prompts.h"
#include "update/UpdateCheck.h"
#include "update/UpgradeVerifier.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {
const QString kCaption = u"在线更新"_s;

// A name in dir that no file has yet: name, name(1), name(2), ...
QString freeName(const QString &dir, const QString &name)
{
    const QFileInfo fi(name);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    QString candidate = QDir(dir).filePath(name);
    for (int i = 1; QFileInfo::exists(candidate); ++i)
        candidate = QDir(dir).filePath(base + u'(' + QString::number(i) + u')' + suffix);
    return candidate;
}
} // namespace

Upgrader::Upgrader(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this))
{
    m_publicKey = UpgradeVerifier::builtInPublicKey();
    connect(m_net, &QNetworkAccessManager::authenticationRequired, this, &Upgrader::askCredentials);
}

Upgrader::~Upgrader()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    discardDownload();
}

QString Upgrader::unavailableText()
{
    return u"在线更新不可用：这个版本构建时没有写入发布密钥，无法核对下载的新版本。\n请到主页下载新版本。"_s;
}

bool Upgrader::isPortable(const QString &executable)
{
    // The rule that places AppDir: an installed program is the package
    // manager's to replace.
    return AppEnv::isPortable(AppEnv::inspectAppDir(QFileInfo(executable).absolutePath()));
}

QNetworkReply *Upgrader::get(const QUrl &url)
{
    QNetworkRequest request(url);
    // Always the server's copy, and no cookies either way.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    m_reply = m_net->get(request);
    return m_reply;
}

void Upgrader::start()
{
    if (m_reply)
        return;
    m_resultPath.clear();
    m_cancelled = false;
    m_authAsked = false;
    if (m_executable.isEmpty())
        m_executable = QCoreApplication::applicationFilePath();
    if (m_publicKey.size() != UpgradeVerifier::publicKeySize) {
        // Built without the maker's release key: nothing could be verified,
        // so nothing is downloaded.
        QMetaObject::invokeMethod(this, [this] { failWith(unavailableText()); }, Qt::QueuedConnection);
        return;
    }
    if (!m_infoUrl.isValid())
        m_infoUrl = UpdateCheck::serverPath(u"update/f_veskcont.inf"_s);
    QNetworkReply *reply = get(m_infoUrl);
    connect(reply, &QNetworkReply::finished, this, &Upgrader::onInfoFinished);
}

void Upgrader::askCredentials(QNetworkReply *, QAuthenticator *auth)
{
    // One chance per run; a refused login then ends as a failed request.
    if (m_authAsked)
        return;
    m_authAsked = true;
    Prompts &p = Prompts::current();
    const auto user = p.inputText(u"更新服务器登录"_s, u"用户名："_s);
    if (!user)
        return;
    const auto password = p.inputText(u"更新服务器登录"_s, u"密码："_s, QString(), true);
    if (!password)
        return;
    auth->setUser(*user);
    auth->setPassword(*password);
}

void Upgrader::reportNetworkError(QNetworkReply::NetworkError error, bool infoFile)
{
    switch (error) {
    case QNetworkReply::ContentNotFoundError:
        failWith(infoFile ? u"更新服务器上找不到更新信息文件。"_s : u"更新服务器上找不到更新文件。"_s);
        break;
    case QNetworkReply::AuthenticationRequiredError:
        failWith(u"更新服务器要求登录，未能通过验证。"_s);
        break;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        failWith(u"无法连接到更新服务器，请检查网络连接。"_s);
        break;
    default:
        failWith(u"与更新服务器的连接已断开，更新未完成。"_s);
        break;
    }
}

void Upgrader::onInfoFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        reportNetworkError(reply->error(), true);
        return;
    }
    const auto info = UpgradeInfo::parse(reply->read(64 * 1024), m_infoUrl);
    if (!info) {
        failWith(u"更新信息文件的内容无效，无法更新。"_s);
        return;
    }
    m_info = *info;
    Prompts &p = Prompts::current();
    if (m_info.version <= currentVersion) {
        p.message(u"当前已是最新版本，无需更新。"_s, kCaption, PromptIcon::Information);
        finish(NoUpdate);
        return;
    }
    if (!m_info.complete) {
        failWith(u"更新信息文件的内容无效，无法更新。"_s);
        return;
    }
    QString question = u"发现新版本 %1，是否现在下载并更新？"_s.arg(m_info.version);
    if (!m_info.notes.isEmpty())
        question += u"\n\n"_s + m_info.notes;
    if (!p.askYesNo(question, kCaption, PromptIcon::Question)) {
        finish(Declined);
        return;
    }
    startDownload();
}

void Upgrader::startDownload()
{
    // A portable install downloads beside the executable, so the final
    // rename stays on one file system.
    const QString dir = portable() ? QFileInfo(m_executable).absolutePath() : AppEnv::tempDir();
    auto *file = new QTemporaryFile(QDir(dir).filePath(u".veskcont-update-XXXXXX"_s), this);
    file->setAutoRemove(false);
    if (!file->open()) {
        const QString why = file->errorString();
        delete file;
        failWith(Prompts::failureText(u"无法保存下载的更新文件。"_s, why));
        return;
    }
    m_download = file;
    m_received = 0;
    m_tooLong = false;
    m_writeError.clear();
    emit downloadStarted(m_info.size);
    QNetworkReply *reply = get(m_info.url);
    connect(reply, &QNetworkReply::readyRead, this, &Upgrader::onDownloadReadyRead);
    connect(reply, &QNetworkReply::finished, this, &Upgrader::onDownloadFinished);
}

void Upgrader::onDownloadReadyRead()
{
    if (!m_reply || !m_download)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // More than announced can only fail the check: stop filling the disk.
    if (m_received > m_info.size) {
        m_tooLong = true;
        m_reply->abort();
        return;
    }
    if (m_download->write(chunk) != chunk.size()) {
        m_writeError = m_download->errorString();
        m_reply->abort();
        return;
    }
    emit progress(m_received, m_info.size);
}

void Upgrader::cancel()
{
    if (!m_reply)
        return;
    m_cancelled = true;
    m_reply->abort();
}

void Upgrader::onDownloadFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (!m_cancelled && !m_tooLong)
        onDownloadReadyRead();
    m_reply = nullptr;
    reply->deleteLater();
    emit downloadEnded();
    if (m_cancelled) {
        discardDownload();
        finish(Cancelled);
        return;
    }
    if (m_tooLong) {
        discardDownload();
        failWith(u"更新文件校验失败，未安装任何内容，下载的文件已删除。"_s);
        return;
    }
    if (!m_writeError.isEmpty()) {
        discardDownload();
        failWith(Prompts::failureText(u"无法保存下载的更新文件。"_s, m_writeError));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        discardDownload();
        reportNetworkError(reply->error(), false);
        return;
    }
    if (!m_download->flush()) {
        const QString why = m_download->errorString();
        discardDownload();
        failWith(Prompts::failureText(u"无法保存下载的更新文件。"_s, why));
        return;
    }
    m_download->close();
    if (UpgradeVerifier::verify(m_download->fileName(), m_info, m_publicKey) != UpgradeVerifier::Ok) {
        discardDownload();
        failWith(u"更新文件校验失败，未安装任何内容，下载的文件已删除。"_s);
        return;
    }
    install();
}

void Upgrader::install()
{
    Prompts &p = Prompts::current();
    const QString downloaded = m_download->fileName();
    if (portable()) {
        const QString backup = m_executable + u".bak"_s;
        QFile::setPermissions(downloaded, QFile::permissions(m_executable));
        QFile::remove(backup);
        QFile old(m_executable);
        if (!old.rename(backup)) {
            const QString why = old.errorString();
            discardDownload();
            failWith(Prompts::failureText(u"无法安装更新，原程序未作改动。"_s, why));
            return;
        }
        if (!m_download->rename(m_executable)) {
            const QString why = m_download->errorString();
            QFile::rename(backup, m_executable);
            discardDownload();
            failWith(Prompts::failureText(u"无法安装更新，原程序未作改动。"_s, why));
            return;
        }
        delete m_download;
        m_download = nullptr;
        m_resultPath = m_executable;
        if (p.askYesNo(u"更新已安装，重新启动程序后生效。是否立即重新启动？"_s, kCaption, PromptIcon::Question))
            emit restartRequested(m_executable);
        finish(Installed);
        return;
    }

    QString dir = m_downloadsDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    QString name = QFileInfo(m_info.url.path()).fileName();
    if (name.isEmpty())
        name = u"veskcont-%1"_s.arg(m_info.version);
    const QString target = freeName(dir, name);
    // rename() copies when the folders are on different file systems.
    if (!m_download->rename(target)) {
        const QString why = m_download->errorString();
        discardDownload();
        failWith(Prompts::failureText(u"无法把更新文件保存到下载文件夹。"_s, why));
        return;
    }
    delete m_download;
    m_download = nullptr;
    m_resultPath = target;
    p.message(u"新版本已下载到：\n%1\n请关闭本程序后安装。"_s.arg(QDir::toNativeSeparators(target)), kCaption,
        PromptIcon::Information);
    p.openUrl(QUrl::fromLocalFile(dir));
    finish(Saved);
}

void Upgrader::discardDownload()
{
    if (!m_download)
        return;
    m_download->close();
    m_download->remove();
    delete m_download;
    m_download = nullptr;
}

void Upgrader::failWith(const QString &text)
{
    Prompts::current().message(text, kCaption, PromptIcon::Error);
    finish(Failed);
}

void Upgrader::finish(Outcome outcome) { emit finished(outcome); }
