#pragma once
#include <functional>

namespace plandrel {

// The commands of the pages that the window's own sequences call. Each page's behaviour
// module fills its entries when it is attached (see page_behaviours.cpp); an entry left
// empty does nothing.
struct PageCommands {
    std::function<void()> addTask;              // task editor: "Task hinzufügen"
    std::function<void()> scheduleReactions;    // schedule boxes' reactions, run once at start-up
    std::function<void()> smtpAuthReaction;     // chkSmtpAuth's reaction, run once at start-up
    std::function<void()> loadLogFile;          // log viewer: LoadLogFile
    std::function<void()> checkForUpdate;       // update check: CheckForUpdate
    std::function<void()> showServiceAccount;   // service account window, modal
    std::function<void()> settingsSaved;        // config.xml was written
    std::function<void()> runTaskNow;           // "Jetzt ausführen" for the selected task

    static void run(const std::function<void()>& command) {
        if (command) command();
    }
};

}  // namespace plandrel
