#include "common/control_protocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QJsonDocument>
#include <QJsonObject>

#include "common/padded_number.h"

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
bool NeedsEscape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        // Plain stretches go in whole.
        std::size_t plain = 0;
        while (plain < text.size() && !NeedsEscape(text[plain])) ++plain;
        out.append(text.substr(0, plain));
        if (plain == text.size()) break;
        const char c = text[plain];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
        }
        text.remove_prefix(plain + 1);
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

namespace {

void AppendJsonObject(std::string& out, const TaskStatus& status) {
    out += "{\"name\":";
    AppendJsonString(out, status.name);
    AppendField(out, "kind", status.kind);
    AppendField(out, "schedule", status.schedule);
    AppendField(out, "next_run", status.nextRun);
    AppendField(out, "last_start", status.lastStart);
    AppendField(out, "last_result", status.lastResult);
    AppendField(out, "last_outcome", status.lastOutcome);
    out += ",\"last_duration\":";
    out += status.lastDuration ? std::to_string(*status.lastDuration) : "null";
    out += ",\"pid\":";
    out += status.pid ? std::to_string(*status.pid) : "null";
    AppendField(out, "last_success", status.lastSuccess);
    AppendField(out, "last_failure", status.lastFailure);
    out += '}';
}

}  // namespace

std::string ToJsonLine(const TaskStatus& status) {
    std::string out;
    out.reserve(160 + status.name.size() + status.schedule.size());
    AppendJsonObject(out, status);
    return out;
}

std::string ToJsonLines(const std::vector<TaskStatus>& tasks) {
    // One string for the whole list: it goes out in one write.
    std::string out;
    out.reserve(tasks.size() * 200);
    for (const TaskStatus& task : tasks) {
        AppendJsonObject(out, task);
        out += '\n';
    }
    return out;
}

std::string ToJsonLine(const ControlRequest& request) {
    QJsonObject object;
    object["command"] = QString::fromStdString(request.command);
    if (request.command == "run") object["name"] = QString::fromStdString(request.name);
    if (request.command == "run" && request.wait) object["wait"] = true;
    return Line(object);
}

std::string ToJsonLine(const ControlReply& reply) {
    QJsonObject object;
    object["ok"] = reply.ok;
    if (!reply.ok && !reply.error.empty()) object["error"] = QString::fromStdString(reply.error);
    if (reply.ok && reply.count > 0) object["count"] = static_cast<qint64>(reply.count);
    if (!reply.outcome.empty()) object["outcome"] = QString::fromStdString(reply.outcome);
    if (!reply.text.empty()) object["text"] = QString::fromStdString(reply.text);
    if (reply.exitStatus) object["exit_status"] = *reply.exitStatus;
    if (!reply.signal.empty()) object["signal"] = QString::fromStdString(reply.signal);
    return Line(object);
}

std::optional<ControlRequest> ParseControlRequest(std::string_view line) {
    const auto object = ObjectOf(line);
    if (!object) return std::nullopt;
    ControlRequest request;
    request.command = object->value("command").toString().toStdString();
    if (request.command == "list" || request.command == "reload" || request.command == "stop") return request;
    if (request.command != "run" || !object->value("name").isString()) return std::nullopt;
    request.name = object->value("name").toString().toStdString();
    request.wait = object->value("wait").toBool();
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
        reply.outcome = object->value("outcome").toString().toStdString();
        reply.text = object->value("text").toString().toStdString();
        if (object->value("exit_status").isDouble()) reply.exitStatus = object->value("exit_status").toInt();
        reply.signal = object->value("signal").toString().toStdString();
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
    status.lastOutcome = OptionalText(*object, "last_outcome");
    if (object->value("last_duration").isDouble()) status.lastDuration = object->value("last_duration").toInteger();
    if (object->value("pid").isDouble()) status.pid = object->value("pid").toInteger();
    status.lastSuccess = OptionalText(*object, "last_success");
    status.lastFailure = OptionalText(*object, "last_failure");
    parsed.task = status;
    return parsed;
}

bool IsTaskLine(std::string_view line) { return line.substr(0, 8) == "{\"name\":"; }

namespace {

// The same text for readings outside four-digit years, place by place as printf pads them.
std::string PaddedIsoText(const std::tm& local, long year, long offsetMinutes) {
    std::string text;
    text.reserve(25);
    AppendPaddedNumber(text, year, 4);
    text += '-';
    AppendPaddedNumber(text, local.tm_mon + 1, 2);
    text += '-';
    AppendPaddedNumber(text, local.tm_mday, 2);
    text += 'T';
    AppendPaddedNumber(text, local.tm_hour, 2);
    text += ':';
    AppendPaddedNumber(text, local.tm_min, 2);
    text += ':';
    AppendPaddedNumber(text, local.tm_sec, 2);
    text += offsetMinutes < 0 ? '-' : '+';
    AppendPaddedNumber(text, std::labs(offsetMinutes) / 60, 2);
    text += ':';
    AppendPaddedNumber(text, std::labs(offsetMinutes) % 60, 2);
    return text;
}

}  // namespace

std::string IsoLocalTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    const long year = local.tm_year + 1900L;
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long offset = std::labs(offsetMinutes);
    if (year < 0 || year > 9999 || offset >= 100 * 60) return PaddedIsoText(local, year, offsetMinutes);
    // By hand, digit by digit into one buffer: strftime reads the time zone file's state
    // again on every call, and each write of the metrics or --list makes thousands of these.
    char text[25];
    const auto two = [&text](int at, long value) {
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    text[4] = '-';
    two(5, local.tm_mon + 1);
    text[7] = '-';
    two(8, local.tm_mday);
    text[10] = 'T';
    two(11, local.tm_hour);
    text[13] = ':';
    two(14, local.tm_min);
    text[16] = ':';
    two(17, local.tm_sec);
    text[19] = offsetMinutes < 0 ? '-' : '+';
    two(20, offset / 60);
    text[22] = ':';
    two(23, offset % 60);
    return std::string(text, sizeof text);
}

std::optional<std::time_t> TimeOfIsoText(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SS+HH:MM": digits at fixed places, the separators between. Read
    // place by place, with the calendar by hand (not timegm, not the checks of std::chrono):
    // the metrics read four of these a task for every write.
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':')
        return std::nullopt;
    unsigned notDigits = 0;
    const auto two = [text, &notDigits](std::size_t at) {
        const unsigned high = static_cast<unsigned char>(text[at]) - unsigned('0');
        const unsigned low = static_cast<unsigned char>(text[at + 1]) - unsigned('0');
        notDigits |= (high > 9) | (low > 9);
        return static_cast<long>(high * 10 + low);
    };
    const long year = two(0) * 100 + two(2), month = two(5), day = two(8);
    const long hour = two(11), minute = two(14), second = two(17);
    const long offset = (two(20) * 60 + two(23)) * 60;
    if (notDigits || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    static constexpr long kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kMonthDays[month - 1] + (month == 2 && leap)) return std::nullopt;
    // Days since 1970-01-01 of the proleptic Gregorian calendar, counted from March on so
    // that the leap day ends the year.
    const long marchYear = year - (month <= 2);
    const long era = (marchYear >= 0 ? marchYear : marchYear - 399) / 400;  // -1 for the start of year 0
    const long yearOfEra = marchYear - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long days = era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
    return static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60 + second - (text[19] == '-' ? -offset : offset));
}

std::time_t TimeOfMoment(const LocalMoment& moment) {
    // Not mktime: it looks at the time zone file again on every call. The local clock
    // reading is counted as if it were UTC; the moment that shows it is that less the offset
    // in force then, the one of a day before unless the offset changed in between. Like
    // mktime, a reading that comes twice (the clock turned back) is its first, and one the
    // clock skipped is read with the offset before the change.
    const std::time_t reading = static_cast<std::time_t>(moment.day) * 86400 + moment.secondOfDay;
    const long before = LocalOffsetAt(reading - 86400);
    const std::time_t early = reading - before;
    if (LocalOffsetAt(early) == before) return early;
    const long after = LocalOffsetAt(reading + 86400);
    const std::time_t late = reading - after;
    return LocalOffsetAt(late) == after ? late : early;
}

}  // namespace plandrel
