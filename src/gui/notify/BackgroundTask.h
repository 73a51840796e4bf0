#pragma once
// Runs a long piece of work (an import, a copy to or from a server, a
// backup, an attachment sent to or read from a book) on a thread of its
// own, with a connection of its own opened there, while the GUI thread's
// event loop keeps serving the windows: they repaint, their timers run and
// the lists follow other users' changes. User input goes to the progress
// window only (TaskProgressDialog, shown once the work has run for a
// moment), whose 取消 asks the work to stop and interrupts the statement it
// waits on.
//
// Thread-safety: run() on the GUI thread; Control from any thread.

#include <QString>
#include <functional>
#include <memory>

class Db;
class QWidget;

class BackgroundTask {
public:
    // What the work sees of the window: whether 取消 was pressed, how far it
    // got, and how to stop a statement or program it waits on.
    class Control {
    public:
        bool isCancelled() const;
        // total 0: the amount is not known.
        void setProgress(qint64 done, qint64 total);
        // Called (on the GUI thread) when 取消 is pressed while it is set,
        // and again every little while until the work ends, since a
        // statement's cancel reaches only the statement running at that
        // moment. Set it to {} before what it refers to is gone.
        void setInterrupt(std::function<void()> interrupt);
        // While it lives, 取消 interrupts the statements of `db` (an SQLite
        // or server connection of the work's thread): the one running fails
        // and its transaction rolls back.
        class Interruption {
        public:
            Interruption(Control &control, Db &db);
            ~Interruption();
            Interruption(const Interruption &) = delete;
            Interruption &operator=(const Interruption &) = delete;

        private:
            Control &m_control;
        };

        struct State;
        explicit Control(std::shared_ptr<State> state) : m_state(std::move(state)) { }

    private:
        std::shared_ptr<State> m_state;
    };

    // Runs `work` on a thread of its own and returns when it has ended. True
    // when 取消 was pressed: whether the work stopped before it wrote is for
    // the work to tell. An exception the work throws is thrown again here,
    // except after 取消, where it is the interrupted statement's.
    static bool run(
        QWidget *parent, const QString &caption, const QString &label, const std::function<void(Control &)> &work);
};
