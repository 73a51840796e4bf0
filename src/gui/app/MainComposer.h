#pragma once
// Puts the subsystems' panels into the main window and wires them: the
// group panel on the left, the three lists on the right, the quick search
// in its toolbar, and the start-up signals of the window to the lists.
// GUI thread only; lives as long as the window (a child of it).

#include <QObject>

class ContractLists;
class GroupTreePanel;
class QuickSearchBar;
class MainWindow;
class UpdateCommands;
class DesktopCommands;

class MainComposer : public QObject {
    Q_OBJECT
public:
    explicit MainComposer(MainWindow &window);

    ContractLists *lists() const { return m_lists; }
    GroupTreePanel *groups() const { return m_groups; }
    QuickSearchBar *quickSearch() const { return m_search; }
    UpdateCommands *updates() const { return m_updates; }
    DesktopCommands *desktop() const { return m_desktop; }

private:
    void placeWidgets();
    void buildContractToolBar();
    void placeMenuCommands();
    void wire();

    MainWindow &m_window;
    ContractLists *m_lists = nullptr;
    GroupTreePanel *m_groups = nullptr;
    QuickSearchBar *m_search = nullptr;
    UpdateCommands *m_updates = nullptr;
    DesktopCommands *m_desktop = nullptr;
};
