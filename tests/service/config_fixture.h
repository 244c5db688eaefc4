/*
 * Builds settings XML as strings in memory. A task starts out complete, as a map from field path
 * to value; tests change single fields through chained calls and then render what is left.
 * ConfigXml puts any number of such tasks into a fixed frame of mail settings and task list.
 */
#pragma once
// Writes config.xml files for loader and service tests, one <task> per TaskXml.
#include <map>
#include <string>
#include <vector>

namespace plandrel::testing {

struct TaskXml {
    // A key with a slash is a part inside a group: "interval/min" becomes <min> within <interval>.
    // The other keys become direct children of <task>.
    std::map<std::string, std::string> fields{
        {"name", "Backup"}, {"exe", "/bin/true"}, {"param", ""}, {"visible", "0"}, {"type", "0"}, {"flag", "1"},
        {"interval/sec", "0"}, {"interval/min", "10"}, {"interval/hour", "0"},
        {"start/sec", "-1"}, {"start/min", "-1"}, {"start/hour", "-1"},
        {"stop/sec", "-1"}, {"stop/min", "-1"}, {"stop/hour", "-1"}, {"day", "1,1,1,1,1,0,0"}};

    // Returns the task itself so that calls can be chained. A field name that xml() doesn't know
    // is stored but never written.
    TaskXml& set(const std::string& field, const std::string& value) {
        fields[field] = value;
        return *this;
    }
    TaskXml& remove(const std::string& field) {
        fields.erase(field);
        return *this;
    }

    // Walks fixed lists of names, so the element order doesn't follow the map's sorting. Removing
    // "interval/sec" leaves <interval><min>10</min><hour>0</hour></interval>; a group that has
    // lost all three parts is left out altogether.
    std::string xml() const {
        std::string out = "<task>";
        for (const char* leaf : {"name", "exe", "param", "visible", "type", "flag"}) out += element(leaf);
        for (const char* group : {"interval", "start", "stop"}) {
            const std::string prefix = std::string(group) + "/";
            if (!fields.count(prefix + "sec") && !fields.count(prefix + "min") && !fields.count(prefix + "hour")) continue;
            out += "<" + std::string(group) + ">";
            for (const char* part : {"sec", "min", "hour"}) {
                const auto found = fields.find(prefix + part);
                if (found != fields.end()) out += "<" + std::string(part) + ">" + escaped(found->second) + "</" + part + ">";
            }
            out += "</" + std::string(group) + ">";
        }
        return out + element("day") + "</task>";
    }

private:
    // Quotes can stay as they are, because the values are only written as element text and not as
    // attributes.
    static std::string escaped(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '&') out += "&amp;";
            else if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else out += c;
        }
        return out;
    }
    // A removed field leaves no trace, while an empty one is still written, as in <param></param>;
    // tests can tell missing from empty this way.
    std::string element(const std::string& name) const {
        const auto found = fields.find(name);
        return found == fields.end() ? "" : "<" + name + ">" + escaped(found->second) + "</" + name + ">";
    }
};

inline std::string ConfigXml(const std::vector<TaskXml>& tasks) {
    std::string out = "<?xml version=\"1.0\"?>\n<settings><front_settings><mail_subject>s</mail_subject>"
                      "<mail_text>t</mail_text></front_settings><smtp><servers><sender/></servers><recievers/></smtp>"
                      "<task_list>";
    for (const auto& task : tasks) out += "\n  " + task.xml();
    return out + "</task_list></settings>\n";
}

}  // namespace plandrel::testing
