#pragma once
#include <QFrame>

class QLabel;
class QTableView;

namespace plandrel {

class ImageButton;
class PanelBackground;

// The column beside the pages: service state and its start/stop buttons, the save button
// with the one-line button description, and the newest log entry.
class ServicePanelView : public QFrame {
    Q_OBJECT
public:
    explicit ServicePanelView(QWidget* parent = nullptr);

    QLabel* lblServiceOptions;
    PanelBackground* ImgServiceStateBack;
    QLabel* imgServiceState;
    QLabel* lblServiceState;
    ImageButton* ImgBtnStartService;
    ImageButton* ImgBtnStopService;
    ImageButton* ImgBtnSave;
    QLabel* lblBtnDesc;
    QLabel* lblServiceStatus2;
    QTableView* grdMiniLog;
    ImageButton* picMagnifier;
    ImageButton* Image6;

    // The panel's two looks. The background changes only when asked for.
    void showRunningLook(bool withBackground);
    void showStoppedLook(bool withBackground);
    // Start and stop buttons in their stopped-look pictures; lamp and text stay.
    void showStoppedButtons();
    // The status text when it says more than running or stopped (also as its tooltip,
    // since a reason can be longer than the panel is wide).
    void setStateText(const QString& text);
    // The save button's two pictures.
    void showSavePicture(bool changesPending);
};

}  // namespace plandrel
