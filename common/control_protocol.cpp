#include "common/control_protocol.h"

#include <cstdio>

#include <QJsonDocument>
#include <QJsonObject>

namespace plandrel {

namespace {

std::string Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<QJsonObject> ObjectOf(std::string_view line) {
    const auto document = QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<std::string> OptionalText(const QJsonObject& object, const char* key) {
    const auto value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString().toStdString();
}

}  // namespace

namespace {

// Task objects are written by hand: a list of 10,000 tasks must not spend its time in a
// general JSON tree. Strings are UTF-8; only what JSON requires is escaped.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendField(std::string& out, const char* key, const std::optional<std::string>& text) {
    out += ",\"";
    out += key;
    out += "\":";
    if (text) AppendJsonString(out, *text);
    else out += "null";
}

}  // namespace

std::string ToJsonLine(const TaskStatus& status) {
    std::string out;
    out.reserve(160 + status.name.size() + status.schedule.size());
    out += "{\"name\":";
    AppendJsonString(out, status.name);
    AppendField(out, "kind", status.kind);
    AppendField(out, "schedule", status.schedule);
    AppendField(out, "next_run", status.nextRun);
    AppendField(out, "last_start", status.lastStart);
    AppendField(out, "last_result", status.lastResult);
    out += ",\"pid\":";
    out += status.pid ? std::to_string(*status.pid) : "null";
    out += '}';
    return out;
}

std::string ToJsonLine(const ControlRequest& request) {
    QJsonObject object;
    object["command"] = QString::fromStdString(request.command);
    if (request.command == "run") object["name"] = QString::fromStdString(request.name);
    return Line(object);
}

std::string ToJsonLine(const ControlReply& reply) {
    QJsonObject object;
    object["ok"] = reply.ok;
    if (!reply.ok) object["error"] = QString::fromStdString(reply.error);
    if (reply.ok && reply.count > 0) object["count"] = static_cast<qint64>(reply.count);
    return Line(object);
}

std::optional<ControlRequest> ParseControlRequest(std::string_view line) {
    const auto object = ObjectOf(line);
    if (!object) return std::nullopt;
    ControlRequest request;
    request.command = object->value("command").toString().toStdString();
    if (request.command == "list") return request;
    if (request.command != "run" || !object->value("name").isString()) return std::nullopt;
    request.name = object->value("name").toString().toStdString();
    return request;
}

std::optional<ControlReplyLine> ParseControlReplyLine(std::string_view line) {
    const auto object = ObjectOf(line);
    if (!object) return std::nullopt;
    ControlReplyLine parsed;
    if (object->contains("ok")) {
        ControlReply reply;
        reply.ok = object->value("ok").toBool();
        reply.error = object->value("error").toString().toStdString();
        reply.count = object->value("count").toInteger();
        parsed.reply = reply;
        return parsed;
    }
    if (!object->value("name").isString()) return std::nullopt;
    TaskStatus status;
    status.name = object->value("name").toString().toStdString();
    status.kind = object->value("kind").toString().toStdString();
    status.schedule = object->value("schedule").toString().toStdString();
    status.nextRun = OptionalText(*object, "next_run");
    status.lastStart = OptionalText(*object, "last_start");
    status.lastResult = OptionalText(*object, "last_result");
    if (object->value("pid").isDouble()) status.pid = object->value("pid").toInteger();
    parsed.task = status;
    return parsed;
}

bool IsTaskLine(std::string_view line) { return line.substr(0, 8) == "{\"name\":"; }

std::string IsoLocalTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char clock[24];
    char offset[8];
    std::strftime(clock, sizeof clock, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local);  // +0100, written +01:00
    const std::string zone = offset;
    return std::string(clock) + zone.substr(0, 3) + ":" + zone.substr(3);
}

std::time_t TimeOfMoment(const LocalMoment& moment) {
    // The day count is of local days; noon of that day in UTC is safely inside it for
    // every offset, and gives its calendar date.
    const std::time_t noon = static_cast<std::time_t>(moment.day) * 86400 + 43200;
    std::tm date{};
    gmtime_r(&noon, &date);
    date.tm_hour = moment.secondOfDay / 3600;
    date.tm_min = moment.secondOfDay / 60 % 60;
    date.tm_sec = moment.secondOfDay % 60;
    date.tm_isdst = -1;
    return std::mktime(&date);
}

}  // namespace plandrel
