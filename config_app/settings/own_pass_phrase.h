#pragma once
#include <filesystem>

namespace plandrel {

class MainWindow;
struct ConfigModel;

// The save step that gives an installation its own pass phrase: when a password is about
// to be stored, no pass phrase file exists yet and the program runs as root or as the
// service account (the owner of log.xml, which the service writes), the file is made
// before the cipher is. It belongs to the service account so the service can read it.
class OwnPassPhrase {
public:
    OwnPassPhrase(const std::filesystem::path& programDirectory, const ConfigModel& model);

    // After the save: tells the user once about a new file, or takes it back when the save
    // failed (config.xml still holds passwords under the old phrase).
    void Settle(MainWindow& window, bool saved);

private:
    std::filesystem::path file_;
    bool created_ = false;
};

}  // namespace plandrel
