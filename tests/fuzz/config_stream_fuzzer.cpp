// Feeds arbitrary bytes to config.xml's two task list readers: the stream of a service start
// and the whole tree of --check and of files the stream leaves to the tree. Whenever the
// stream reads a file, the tree must read it too, to the same records and the same first
// problem; a difference or a crash is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "common/config_reader.h"
#include "common/xml_document.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool sameProblems(const std::vector<plandrel::ReadProblem>& a, const std::vector<plandrel::ReadProblem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].fault != b[i].fault || a[i].element != b[i].element || a[i].value != b[i].value ||
            a[i].record != b[i].record)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const int fd = ::memfd_create("fuzz-config", MFD_CLOEXEC);
    if (fd < 0) return 0;
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    std::string rest;
    const auto streamed = plandrel::StreamTaskElements("/proc/self/fd/" + std::to_string(fd), rest);
    ::close(fd);
    plandrel::xml::Document restTree;
    if (!streamed || !restTree.loadXML(rest)) return 0;  // the service reads this file as a tree

    plandrel::xml::Document tree;
    require(tree.loadXML(input));
    const plandrel::TaskElementsRead fromTree = plandrel::ReadTaskElements(tree, plandrel::ReadPolicy::Strict);
    require(streamed->tasks == fromTree.tasks);
    require(sameProblems(streamed->problems, fromTree.problems));
    // The rest is the file without its tasks: the settings around them read the same.
    require(restTree.selectNodes("/settings/task_list/task").empty());
    for (const char* path : {"/settings/smtp/servers/sender", "/settings/front_settings/mail_text",
                             "/settings/smtp/recievers/reciever"}) {
        const plandrel::xml::Node a = restTree.selectSingleNode(path);
        const plandrel::xml::Node b = tree.selectSingleNode(path);
        require(a.isNothing() == b.isNothing());
        if (!a.isNothing()) require(a.text() == b.text());
    }
    return 0;
}
