#pragma once
// The help window: a top-level window titled "help" that shows the help
// pages compiled into the program (resources/help.qrc, prefix /help), with
// a list of topics on the left and back/forward buttons. It is not modal
// and deletes itself when closed; at most one is open at a time.
//
// A topic is a page name without ".html" ("index", "AttachAdd"). A modal
// dialog blocks every window that is not its own, so a window shown from a
// modal dialog lives under that dialog and moves up to the dialog's parent
// window when the dialog goes away. GUI thread only.

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QListWidget;
class QTextBrowser;
class QToolButton;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The exact window title the program looks for.
    static QString windowTitleText();
    // Every page in the order of the contents list; the first is "index".
    static QStringList topics();
    // The page address of a topic; an empty or unknown topic gives the index.
    static QUrl topicUrl(const QString &topic);
    // The title a page gives itself (<title>), or an empty text.
    static QString topicTitle(const QString &topic);

    // The open help window, or nullptr.
    static HelpWindow *openWindow();
    // Opens the help window, or reuses the open one, at the page of the
    // topic, and raises it. Pass the window the request comes from (the
    // main window or a dialog) as parent.
    static HelpWindow *showTopic(const QString &topic, QWidget *parent = nullptr);

    void setTopic(const QString &topic);
    // The page shown, as a topic name.
    QString currentTopic() const;

    QTextBrowser *browser() const { return m_browser; }
    QListWidget *topicList() const { return m_topics; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HelpWindow(QWidget *parent);
    void adopt(QWidget *owner);
    void followSource(const QUrl &url);
    void openTopicRow(int row);

    QPointer<QWidget> m_owner;
    QListWidget *m_topics = nullptr;
    QTextBrowser *m_browser = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
};
