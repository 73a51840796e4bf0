#include "data/ServerBookDialog.h"

#include "app/ObjectNames.h"
#include "app/Prompts.h"
#include "data/DialogWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// libpq's sslmode values, shown as they are written in a connection string.
const QStringList kSslModes = {u"disable"_s, u"allow"_s, u"prefer"_s, u"require"_s, u"verify-ca"_s, u"verify-full"_s};
} // namespace

ServerBookDialog::ServerBookDialog(const ServerBookChoice &initial, QWidget *parent) : QDialog(parent)
{
    setObjectName(ObjectNames::dlgServerBook);
    setWindowTitle(u"连接服务器账本"_s);

    m_service = makeEdit(ObjectNames::edtServerService, false, this);
    m_service->setPlaceholderText(u"可不填；填写后按 pg_service.conf 连接"_s);
    m_host = makeEdit(ObjectNames::edtServerHost, false, this);
    m_port = makeEdit(ObjectNames::edtServerPort, false, this);
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_database = makeEdit(ObjectNames::edtServerDatabase, false, this);
    m_user = makeEdit(ObjectNames::edtServerUser, false, this);
    m_password = makeEdit(ObjectNames::edtServerPassword, true, this);
    m_sslMode = new QComboBox(this);
    m_sslMode->setObjectName(ObjectNames::cboServerSslMode);
    m_sslMode->addItems(kSslModes);

    m_service->setText(initial.service);
    m_host->setText(initial.host);
    m_port->setText(initial.port);
    m_database->setText(initial.database);
    m_user->setText(initial.user);
    m_sslMode->setCurrentIndex(std::max<qsizetype>(0, kSslModes.indexOf(initial.sslMode.isEmpty() ? u"prefer"_s : initial.sslMode)));

    auto *form = new QFormLayout;
    const auto row = [this, form](const QString &name, const QString &text, QWidget *field) {
        QLabel *label = makeLabel(name, text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(u"lblServerService"_s, u"服务名(&V)："_s, m_service);
    row(u"lblServerHost"_s, u"服务器(&H)："_s, m_host);
    row(u"lblServerPort"_s, u"端口(&P)："_s, m_port);
    row(u"lblServerDatabase"_s, u"数据库(&D)："_s, m_database);
    row(u"lblServerUser"_s, u"用户名(&U)："_s, m_user);
    row(u"lblServerPassword"_s, u"密码(&W)："_s, m_password);
    row(u"lblServerSslMode"_s, u"SSL 模式(&S)："_s, m_sslMode);

    auto *note = makeLabel(ObjectNames::lblServerNote,
                           u"密码不会保存。不填时按 PostgreSQL 的约定读取 ~/.pgpass，需要时再询问。"
                           "数据库中还没有合同账本时，可以在其中新建。"_s,
                           this);
    note->setWordWrap(true);

    const OkCancelRow buttons = makeOkCancelRow(this);
    buttons.ok->setText(u"连接"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons.layout);
    connect(buttons.ok, &QPushButton::clicked, this, &ServerBookDialog::connectClicked);
}

ServerBookChoice ServerBookDialog::choice() const
{
    ServerBookChoice c;
    c.service = m_service->text().trimmed();
    c.host = m_host->text().trimmed();
    c.port = m_port->text().trimmed();
    c.database = m_database->text().trimmed();
    c.user = m_user->text().trimmed();
    c.password = m_password->text();
    c.sslMode = m_sslMode->currentText();
    return c;
}

void ServerBookDialog::connectClicked()
{
    // A service names everything itself; otherwise the database must be named.
    if (m_service->text().trimmed().isEmpty() && m_database->text().trimmed().isEmpty()) {
        Prompts::current().warn(u"请填写数据库名称，或者填写服务名。"_s, windowTitle());
        m_database->setFocus();
        return;
    }
    accept();
}
