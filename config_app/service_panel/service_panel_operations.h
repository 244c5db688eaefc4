#pragma once

namespace plandrel {

class MainWindow;

// The service panel beside the pages: its buttons and the service operations behind them.
// The window calls these at the fixed points of its start-up and save sequences.
class ServicePanelOperations {
public:
    virtual ~ServicePanelOperations() = default;

    // Start-up: show the look that the current service state gives (with background).
    virtual void setServiceControlButtons() = 0;
    // ImgBtnStartService click; also the menu entry "Einstellungen &Speichern".
    virtual void startServiceCommand() = 0;
    // ImgBtnStopService click.
    virtual void stopServiceCommand() = 0;
    // Last step of every save command: a running service is stopped and started again
    // three seconds later so it rereads config.xml.
    virtual void restartAfterSave() = 0;
    // True when the installed service runs exactly as "LocalSystem".
    virtual bool isServiceOnLocalSystem() = 0;
};

}  // namespace plandrel
