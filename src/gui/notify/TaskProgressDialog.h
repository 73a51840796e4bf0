#pragma once
// The window a long piece of work shows while it runs on a thread of its
// own: what it does, a progress bar (moving without end while the amount
// is unknown) and "取消". 取消, Escape and the close box only ask the work
// to stop: the window stays until the work has ended, so nothing it was
// doing is left half done behind the user's back.
//
// Thread-safety: GUI thread only.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TaskProgressDialog : public QDialog {
    Q_OBJECT
public:
    TaskProgressDialog(const QString &caption, const QString &label, QWidget *parent = nullptr);

    // total 0: the amount is not known.
    void setProgress(qint64 done, qint64 total);
    bool cancelRequested() const { return m_cancelRequested; }
    // The work has ended: the window may close.
    void finish();

signals:
    // 取消 (or Escape, or the close box) the first time.
    void cancelPressed();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_cancelRequested = false;
    bool m_finished = false;
};
