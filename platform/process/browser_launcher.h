#pragma once
#include <string>

namespace plandrel {

// Opens a web page in the desktop's browser. The update window holds one of these so
// that tests record the page instead of starting a browser.
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    virtual bool OpenPage(const std::string& url) = 0;
};

// xdg-open started directly (no shell), detached, in `workingDirectory`.
class DesktopBrowserLauncher : public BrowserLauncher {
public:
    explicit DesktopBrowserLauncher(std::string workingDirectory) : workingDirectory_(std::move(workingDirectory)) {}
    bool OpenPage(const std::string& url) override;

private:
    std::string workingDirectory_;
};

}  // namespace plandrel
