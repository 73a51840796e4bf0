#pragma once
// The Qt dialogs of opening, creating and logging in to books.

#include "data/books/BookFiles.h"

#include <QPointer>
#include <QWidget>

class QtBookDialogs : public BookDialogs {
public:
    // parent: the main window (dialogs centred on it), may be null.
    explicit QtBookDialogs(QWidget *parent = nullptr);

    OpenChoice chooseBook() override;
    NewBookChoice newBook(const QString &path) override;
    bool login(const QString &hint, const QString &path, const QString &storedPword) override;
    bool changePassword(Db &db) override;
    ServerBookChoice connectServer(const ServerBookChoice &initial) override;

private:
    QPointer<QWidget> m_parent;
};
