/*
 * Turns a FilterCondition into .flt JSON bytes and back, and reads and writes those bytes on disk.
 * toFlt wraps the node tree in an object with a format tag and a version. fromFlt checks the JSON,
 * the tag and the version, then rebuilds the tree through nodeFromJson, which gives up at the
 * first bad node. save writes through QSaveFile. load caps the size and then defers to fromFlt.
 */
#include "views/FilterFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// The version toFlt writes. fromFlt accepts any version from 1 up to this one.
constexpr int kFltVersion = 1;
const auto kFltFormat = u"veskcont-filter"_s;

// isGroup itself is not written. A reader tells a group by its "items" key. Condition values are
// written as strings, whatever their kind.
QJsonObject nodeToJson(const FilterNode &n)
{
    QJsonObject o;
    if (n.isGroup) {
        o.insert(u"join"_s, filterBoolKey(n.join));
        QJsonArray items;
        for (const FilterNode &item : n.items)
            items.append(nodeToJson(item));
        o.insert(u"items"_s, items);
    } else {
        o.insert(u"field"_s, n.field);
        o.insert(u"operator"_s, filterOperatorKey(n.op));
        o.insert(u"values"_s, QJsonArray::fromStringList(n.values));
    }
    return o;
}

// Stops at 64 levels of nesting so a crafted file cannot recurse without bound. Any object with
// "items" is read as a group. A condition needs a known operator key, a non-empty field and an
// array made only of strings. error must not be null; fromFlt passes its own string.
bool nodeFromJson(const QJsonObject &o, FilterNode *n, QString *error, int depth)
{
    if (depth > 64) {
        *error = u"nested too deep"_s;
        return false;
    }
    if (o.contains(u"items"_s)) {
        const auto join = filterBoolFromKey(o.value(u"join"_s).toString());
        if (!join || !o.value(u"items"_s).isArray()) {
            *error = u"bad group"_s;
            return false;
        }
        *n = FilterNode::group(*join);
        for (const QJsonValue &v : o.value(u"items"_s).toArray()) {
            FilterNode child;
            if (!v.isObject() || !nodeFromJson(v.toObject(), &child, error, depth + 1))
                return false;
            n->items.push_back(std::move(child));
        }
        return true;
    }
    const auto op = filterOperatorFromKey(o.value(u"operator"_s).toString());
    const QString field = o.value(u"field"_s).toString();
    if (!op || field.isEmpty() || !o.value(u"values"_s).isArray()) {
        *error = u"bad condition"_s;
        return false;
    }
    QStringList values;
    for (const QJsonValue &v : o.value(u"values"_s).toArray()) {
        if (!v.isString()) {
            *error = u"bad value"_s;
            return false;
        }
        values << v.toString();
    }
    *n = FilterNode::condition(field, *op, values);
    return true;
}
} // namespace

QByteArray FilterFile::toFlt(const FilterCondition &filter)
{
    QJsonObject doc;
    doc.insert(u"format"_s, kFltFormat);
    doc.insert(u"version"_s, kFltVersion);
    doc.insert(u"filter"_s, nodeToJson(filter.root()));
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

std::optional<FilterCondition> FilterFile::fromFlt(const QByteArray &data, QString *error)
{
    // The dummy lets every check below write a reason without testing for a null error pointer.
    QString dummy;
    QString &err = error ? *error : dummy;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        err = u"not a filter file"_s;
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    if (o.value(u"format"_s).toString() != kFltFormat) {
        err = u"not a filter file"_s;
        return std::nullopt;
    }
    // A missing or non-integer version reads as 0 and is refused. A file with version 2 fails with
    // "unsupported filter file version 2".
    const int version = o.value(u"version"_s).toInt(0);
    if (version < 1 || version > kFltVersion) {
        err = u"unsupported filter file version %1"_s.arg(version);
        return std::nullopt;
    }
    FilterNode root;
    if (!o.value(u"filter"_s).isObject() || !nodeFromJson(o.value(u"filter"_s).toObject(), &root, &err, 0))
        return std::nullopt;
    // A root that is a bare condition is refused here, although the FilterCondition constructor
    // could wrap one.
    if (!root.isGroup) {
        err = u"bad group"_s;
        return std::nullopt;
    }
    return FilterCondition(std::move(root));
}

bool FilterFile::save(const FilterCondition &filter, const QString &path, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the path only on commit. A failed open,
    // write or commit leaves any existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toFlt(filter)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<FilterCondition> FilterFile::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // a filter file is small; anything huge is not one of ours
    if (file.size() > 16 * 1024 * 1024) {
        if (error)
            *error = u"not a filter file"_s;
        return std::nullopt;
    }
    return fromFlt(file.readAll(), error);
}
