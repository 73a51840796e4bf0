#include "records/CsvTable.h"

#include "app/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString CsvTable::decode(const QByteArray &bytes)
{
    QString text = decodeLegacyText(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QChar CsvTable::detectSeparator(QStringView text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n' || c == u'\r')
            break;
        else if (c == u',')
            ++comma;
        else if (c == u';')
            ++semicolon;
        else if (c == u'\t')
            ++tab;
    }
    if (tab > comma && tab >= semicolon)
        return u'\t';
    if (semicolon > comma)
        return u';';
    return u',';
}

bool CsvTable::open(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"不能读取文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    m_name = QFileInfo(path).fileName();
    m_text = decode(file.readAll());
    m_separator = detectSeparator(m_text);
    return true;
}

bool CsvTable::start(int sheet, QString *error)
{
    if (sheet != 0) {
        *error = u"不能读取文件“%1”：CSV 文件只有一个表。"_s.arg(m_name);
        return false;
    }
    m_pos = 0;
    m_line = 0;
    return true;
}

bool CsvTable::next(Row *row, QString *)
{
    const qsizetype size = m_text.size();
    while (m_pos < size) {
        Row current;
        current.number = ++m_line;
        bool hasText = false;
        QString field;
        bool quoted = false;
        bool endOfRecord = false;
        const auto endField = [&] {
            if (!field.isEmpty())
                hasText = true;
            current.cells.append(textCell(std::move(field)));
            field = QString();
        };
        while (m_pos < size && !endOfRecord) {
            const QChar c = m_text.at(m_pos++);
            if (quoted) {
                if (c == u'"') {
                    if (m_pos < size && m_text.at(m_pos) == u'"') {
                        field.append(u'"');
                        ++m_pos;
                    } else {
                        quoted = false;
                    }
                } else {
                    field.append(c);
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == m_separator) {
                endField();
            } else if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && m_pos < size && m_text.at(m_pos) == u'\n')
                    ++m_pos;
                endOfRecord = true;
            } else {
                field.append(c);
            }
        }
        endField();
        if (hasText) {
            *row = std::move(current);
            return true;
        }
    }
    return false;
}
